#pragma once
// The frame every modulation-source editor shares. Its skin's controls
// "Control0", "Control1", ... edit parameter 0, 1, ... of the slot's
// modulator: the base value and, while a global source is current, that
// source's depth. Edits go to the audio thread as
// e_setModulationSourceParameter after their undo entry; the answers come
// back through HandleMessage. Also serves the Trigger and Options buttons,
// each control's menu and the plot "DisplayPanel". The header's "Title"
// label shows the display name clear of the two buttons; the controls flow
// into the rows the editor's width allows. Editor thread.

#include "ConversionFunctions.h"
#include "CtrlCollapsePanel.h"
#include "Defines.h"
#include "EditorDelegateUser.h"
#include "EffectParameterLayout.h"
#include "ICtrlToolTipProvider.h"
#include "Modulator.h"

#include <functional>
#include <map>
#include <vector>

namespace VCtrl {
class CtrlButton;
class CtrlEvent;
class CtrlLabel;
} // namespace VCtrl
namespace VMessaging {
class Message;
}

class QuellixDisplayPanel;
class QuellixTriggerPanel;

class QuellixChildPanel : public VCtrl::CtrlCollapsePanel, public EditorDelegateUser, public VCtrl::ICtrlToolTipProvider
{
public:
    V_DECLARE_CLASS(QuellixChildPanel)

    static constexpr unsigned kNoSyncControl = static_cast<unsigned>(-1);

    // Loads the skin of "Quellix" when the name is not empty.
    explicit QuellixChildPanel(const VFoundation::SString& skinName, VFoundation::VClass* cls = nullptr);
    ~QuellixChildPanel() override;

    // The skin below the resource folder's "Quellix", name plus ".skin".
    void LoadSkin(const VFoundation::SString& skinName);

    // index -1 refreshes every control; nothing before the delegate is set.
    void Update(int index);
    void UpdateThisParam(int index);
    void SetQuellixSource(Defines::QuellixSources source);
    // The slot 0..15 (its source is slot + 5).
    void SetID(int id) override;
    // Shown by the header's title label, which elides what does not fit.
    void SetDisplayName(const VFoundation::SString& name) override;
    using VCtrl::CtrlCollapsePanel::SetRect;
    // A new width flows the controls again; folding and unfolding leave them.
    void SetRect(int x, int y, int width, int height) override;

    virtual void HandleMessage(VMessaging::Message* message);
    // The live modulated positions. Allocates nothing.
    virtual void ATC_Tick();
    void SetDelegate(IEditorDelegate* delegate) override;
    void GetToolTipText(const VCtrl::CToolTipProviderRequest& request, VFoundation::VString& text,
                        VCtrl::TRect<int>& rect) override;
    EToolTipPosition GetToolTipPosition() const override;

    // The conversion with a description that names the current global source.
    ConversionFunctions AddQuellixConvert(const ConversionFunctions& conversion);
    // The control's conversion (through AddQuellixConvert first).
    void SetConversion(unsigned control, const ConversionFunctions& conversion);

    // Rate conversions; each reads the sync control as it is called
    // (kNoSyncControl: always synced).
    ConversionFunctions::TextToValue TextToFreq(unsigned syncControl) const;
    ConversionFunctions::ValueToText FreqToText(unsigned syncControl) const;
    ConversionFunctions::ValueToLabel FreqLabel(unsigned syncControl) const;

    // --- state the editors and tests read
    int GetControlCount() const { return static_cast<int>(m_controls.size()); }
    VCtrl::Ctrl* GetControl(int index) const;
    VCtrl::CtrlButton* GetTriggerButton() const { return m_triggerButton; }
    VCtrl::CtrlButton* GetOptionsButton() const { return m_optionsButton; }
    QuellixDisplayPanel* GetDisplayPanel() const { return m_display; }
    VCtrl::CtrlLabel* GetTitleLabel() const { return m_title; }
    const EffectParameterLayout& GetLayout() const { return m_layout; }
    Defines::QuellixSources GetQuellixSource() const { return m_source; }
    bool WasRefreshed() const { return m_refreshed; }
    int GetSlot() const { return ID(); }
    // The modulator of the slot, or null.
    Modulator* GetModulator() const;
    // The trigger popup while it is shown (the root holds it).
    QuellixTriggerPanel* GetTriggerPanel() const;

    // Where a popup of that size opens beside a button, in root coordinates,
    // with the anchor offset of its pointer; root is the root's rect.
    struct Placement
    {
        VCtrl::TRect<int> rect;
        int anchor = 0;
        bool leftOfButton = false;
    };
    static Placement PlaceTriggerPopup(const VCtrl::TRect<int>& button, int width, int height,
                                       const VCtrl::TRect<int>& root);

protected:
    // For a test skin outside the pack: a full path.
    void LoadSkinFile(const VFoundation::SString& path);
    void AddEventHandlers();
    void ResetParameter(int index);
    void StartTypedEntry(VCtrl::Ctrl* control);
    void RemoveAllModulation(int index);
    void ShowContextMenu(VCtrl::Ctrl* control, const VCtrl::TPoint<int>& point);
    void ShowTriggerPanel();
    void ShowOptionsMenu();
    void ReplaceModulator(Modulator::ModulatorType type, bool keepTriggers);
    bool PostParameter(int parameter, int column, float value);
    // For an editor that keeps its own copy of model values.
    void SetRefreshed(bool refreshed) { m_refreshed = refreshed; }
    // Again, once the editor filled its menus: their choices widen the cells.
    void FitControls() { m_layout.Fit(); }

private:
    void ControlChanged(int index, const VCtrl::CtrlEvent& event);
    void RecordUndo(VCtrl::Ctrl* control, const VCtrl::CtrlEvent& event);
    bool IsSyncOn(unsigned syncControl) const;

    std::vector<VCtrl::Ctrl*> m_controls;
    bool m_refreshed = false;
    Defines::QuellixSources m_source = Defines::ActualParameter;
    std::map<const VCtrl::Ctrl*, ConversionFunctions> m_conversions;
    QuellixDisplayPanel* m_display = nullptr;
    VCtrl::CtrlLabel* m_title = nullptr;
    EffectParameterLayout m_layout;
    VCtrl::CtrlButton* m_triggerButton = nullptr;
    VCtrl::CtrlButton* m_optionsButton = nullptr;
};
