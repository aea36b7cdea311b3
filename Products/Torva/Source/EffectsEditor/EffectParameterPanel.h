#pragma once
// The body of an effect slot: up to twelve controls of the type's skin named
// "Control1".."Control12", control n bound to parameter n - 1 of the slot's
// effect. Edits go to the audio thread as e_setFXParameter after their undo
// entry; the answers come back through UpdateToMatchEffect. Modulatable
// knobs show the current source's depth and the live modulated position.
// The base of the curve displays and the dynamics editors. Editor thread.

#include "ConversionFunctions.h"
#include "CtrlPanel.h"
#include "Defines.h"
#include "Effect.h"
#include "EditorDelegateUser.h"
#include "EffectParameterLayout.h"
#include "ICtrlToolTipProvider.h"
#include "ILearnDelegate.h"

#include <array>
#include <map>

namespace VCtrl {
class CtrlEvent;
}

class EffectParameterPanel : public VCtrl::CtrlPanel,
                             public EditorDelegateUser,
                             public ILearnDelegate,
                             public VCtrl::ICtrlToolTipProvider
{
public:
    V_DECLARE_CLASS(EffectParameterPanel)

    static constexpr int kMaxControls = 12;

    // For subclasses: no skin yet.
    explicit EffectParameterPanel(VFoundation::VClass* cls);
    EffectParameterPanel(const VFoundation::SString& skinName, unsigned effectType, VFoundation::VClass* cls = nullptr);
    ~EffectParameterPanel() override;

    // The file below the resource folder's "Effects"/"FX"; binds the controls.
    virtual void LoadSkin(const VFoundation::VString& skinName, unsigned parameterCount, unsigned effectType);

    using VCtrl::CtrlPanel::SetRect;
    // A new size flows the controls into the rows that fit it.
    void SetRect(int x, int y, int width, int height) override;
    const EffectParameterLayout& GetLayout() const { return m_layout; }

    void SetIdentity(Defines::GUIEffectType kind, int engine, int pad, int layer, unsigned slot);
    // Registers every bound control as a learn target when the editor has a
    // registry.
    void SetDelegate(IEditorDelegate* delegate) override;
    virtual void RemoveBoundControls();
    virtual void RebindControls();

    VFoundation::VObjectRef<Effect> GetEffect() const;
    // which: a parameter index, or -1 for all. fromSynth: the audio side's
    // answer, which may move a control the user is operating.
    virtual void UpdateToMatchEffect(const VFoundation::VObjectRef<Effect>& effect, bool fromSynth, int which);
    // False when no message could be had or posted (the edit is dropped and
    // the next refresh shows the model again).
    bool DoSendEffectFloatMessageChange(float value, unsigned parameter, unsigned source);

    void SetQuellixSource(Defines::QuellixSources source);
    void QuellixSourceEntered(Defines::QuellixSources source);
    void QuellixSourceExited();
    // Every editor tick: the live modulated positions. Allocates nothing.
    virtual void ATC_Tick();

    void GetBindingForControl(VCtrl::Ctrl* control, VFoundation::VObjectRef<Binding>& binding) override;
    VFoundation::SString GetStringIdentifier(bool separators, bool newline) const;
    void GetToolTipText(const VCtrl::CToolTipProviderRequest& request, VFoundation::VString& text,
                        VCtrl::TRect<int>& rect) override;

    // --- state the editors and tests read
    VCtrl::Ctrl* GetBoundControl(int index) const;
    int GetBoundControlCount() const;
    int GetParameterCount() const { return m_parameterCount; }
    unsigned GetEffectType() const { return m_effectType; }
    Defines::QuellixSources GetQuellixSource() const { return m_source; }
    bool NeedsRefresh() const { return m_refresh; }
    void ClearRefresh() { m_refresh = false; }
    void SetNeedsRefresh() { m_refresh = true; }
    // Whether the source reaches this chain (sources 1..4 act per voice).
    bool CanModulateChain(Defines::QuellixSources source) const;

protected:
    void ResetParameter(int index);
    void RemoveAllModulation(int index);
    void StartTypedEntry(VCtrl::Ctrl* control);
    void ShowContextMenu(VCtrl::Ctrl* control, const VCtrl::TPoint<int>& point);

private:
    void BindControl(int index);
    void UpdateParam(const Effect& effect, bool fromSynth, int index);
    void KnobValueChanged(const VCtrl::CtrlEvent& event);
    void RecordUndo(int index);
    void PostHighlight(uint32_t bits);
    VFoundation::SString ParameterName(int index) const;

    std::array<VCtrl::Ctrl*, kMaxControls> m_controls{};
    int m_parameterCount = 0;
    unsigned m_effectType = 0;
    bool m_refresh = true;
    Defines::GUIEffectType m_kind = Defines::kLayerEffectChain;
    int m_layer = 0;
    int m_pad = 0;
    int m_engine = 0;
    unsigned m_slot = 0;
    Defines::QuellixSources m_source = Defines::ActualParameter;
    std::map<const VCtrl::Ctrl*, ConversionFunctions> m_converters;
    EffectParameterLayout m_layout;
};
