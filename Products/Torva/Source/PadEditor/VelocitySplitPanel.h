#pragma once
// How the current pad's layers share the velocity range: the pad's layer
// mode, its velocity-to-amplitude amount (V2A), the automatic split and
// overlap menu, one range editor per layer and the pad's 64 link buttons.
// Every edit records its undo entry (links record none) and then posts its
// message; the panel shows the model again when the update comes back. The
// pad inspector creates it from its skin, hands it the delegate and
// registers it as an editor-side handler. Editor thread.

#include "ConversionFunctions.h"
#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "ICtrlToolTipProvider.h"
#include "ILearnDelegate.h"
#include "Message.h"
#include "Pad.h"

#include <array>
#include <map>
#include <vector>

class VelocitySplitEditor;
namespace VCtrl {
class CtrlButton;
class CtrlKnob;
class CtrlMatrix;
class CtrlPopupButton;
} // namespace VCtrl

class VelocitySplitPanel : public VCtrl::CtrlPanel,
                           public VMessaging::IMessageHandler,
                           public EditorDelegateUser,
                           public ILearnDelegate
{
public:
    V_DECLARE_CLASS(VelocitySplitPanel)

    static constexpr int kLayers = static_cast<int>(Pad::kNumberOfLayers);
    static constexpr int kLinks = static_cast<int>(Pad::kNumberOfPads);

    // Below this width the layer mode menu and "Insert" close up and the
    // knob's label gives way (the knob's tooltip still names it).
    static constexpr int kWideFormWidth = 394;

    explicit VelocitySplitPanel(VFoundation::VClass* cls = nullptr);
    ~VelocitySplitPanel() override;

    using VCtrl::CtrlPanel::SetRect;
    void SetRect(int x, int y, int width, int height) override;
    bool IsNarrowForm() const { return m_narrowForm; }

    // Keeps the delegate; the knob and then the popup become learnable.
    void SetDelegate(IEditorDelegate* delegate) override;
    void HandleMessage(VMessaging::Message* message) override;
    void GetBindingForControl(VCtrl::Ctrl* control, VFoundation::VObjectRef<Binding>& binding) override;
    // The range editors and "Insert" from the current pad and its layer mode.
    void Update();
    // The host's part before the panel goes: its controls leave the learn registry.
    void RemoveLearnableControls();

    // --- what the host and tests reach
    VelocitySplitEditor* GetEditor(int layer) const;
    VCtrl::CtrlKnob* GetV2AKnob() const { return m_v2a; }
    VCtrl::CtrlPopupButton* GetLayerModePopup() const { return m_layerMode; }
    VCtrl::CtrlMatrix* GetLinkMatrix() const { return m_linkMatrix; }
    VCtrl::CtrlButton* GetLinkButton(int pad) const;
    // The knob's tooltip text, as its provider answers.
    VFoundation::SString GetV2AToolTipText() const;

private:
    // The knob's tooltip: the panel's bases are fixed, so a small member answers.
    class V2AToolTip : public VCtrl::ICtrlToolTipProvider
    {
    public:
        explicit V2AToolTip(VelocitySplitPanel& panel) : m_panel(panel) {}
        void GetToolTipText(const VCtrl::CToolTipProviderRequest& request, VFoundation::VString& text,
                            VCtrl::TRect<int>& rect) override;

    private:
        VelocitySplitPanel& m_panel;
    };

    void CreateEditors();
    void ConnectV2A();
    void ConnectLinks();
    // The current pad of the current engine, read now; empty without one.
    VFoundation::VObjectRef<Pad> CurrentPad(int& engine, int& pad) const;
    void RefreshKnob();
    void RefreshLayerMode();
    void RefreshLinks();
    void FullRefresh();
    void EditorPressed(int layer);
    void EditorChanged(int layer);
    void ShowAutoSplitMenu();
    void LayerModeChanged();
    void PostV2A(float value);
    void ResetV2A();
    void StartV2AEntry();
    void ShowV2AMenu(const VCtrl::TPoint<int>& point);
    void PostHighlight(uint32_t bits);
    // The narrow or the wide form's modes, then the layout in place.
    void ApplyForm(bool narrow);

    std::array<VFoundation::VObjectRef<VelocitySplitEditor>, kLayers> m_editors{};
    VCtrl::CtrlPopupButton* m_layerMode = nullptr;
    VCtrl::CtrlKnob* m_v2a = nullptr;
    std::map<VCtrl::Ctrl*, ConversionFunctions> m_converters;
    VCtrl::CtrlMatrix* m_linkMatrix = nullptr;
    std::array<VCtrl::CtrlButton*, kLinks> m_links{};
    V2AToolTip m_v2aToolTip{*this};
    // The skin's modes of the two top-row controls the narrow form moves.
    struct FormModes
    {
        VCtrl::Ctrl* control;
        AxisResizeInfo wide[4];
        AxisResizeInfo narrow[4];
    };
    std::vector<FormModes> m_formModes;
    VCtrl::Ctrl* m_v2aLabel = nullptr;
    bool m_narrowForm = false;
};
