#pragma once
// The modulation source row ("QuellixSelectPanel" in the root skin): one
// button per modulation source, which chooses the current source of the
// whole editor, flashes when its source retriggers and lights up when a
// knob panel asks; and the four macro knobs (value, name, learn). Per-source
// settings without an editor of their own (polarity, removing every depth,
// slot and macro names) live in the buttons' menus. It keeps no copy of the
// model and refreshes only from DoUpdate and its messages. Editor thread.

#include "ConversionFunctions.h"
#include "CtrlPanel.h"
#include "Defines.h"
#include "EditorDelegateUser.h"
#include "ICtrlToolTipProvider.h"
#include "ILearnDelegate.h"
#include "Message.h"
#include "PortRegistration.h"

#include <array>
#include <map>
#include <memory>

namespace VCtrl {
class Animation;
class CtrlButton;
class CtrlKnob;
} // namespace VCtrl

class QuellixButtonPanel : public VCtrl::CtrlPanel,
                           public VMessaging::IMessageHandler,
                           public EditorDelegateUser,
                           public ILearnDelegate,
                           public VCtrl::ICtrlToolTipProvider
{
public:
    V_DECLARE_CLASS(QuellixButtonPanel)

    static constexpr int kSourceCount = Defines::kNumberOfQuellixSources; // 29
    static constexpr int kMacroCount = 4;
    static constexpr int kFirstSlotSource = Defines::Slot1;   // 5
    static constexpr int kFirstMacroSource = Defines::Macro1; // 21
    static constexpr float kFlashMs = 500.0f;
    static constexpr char kRemoveAllQuestion[] =
        "Are you sure you want to remove all modulation from every source? We cannot undo this action";

    // Loads "Quellix/QuellixButtonPanel.skin" and wires its children.
    QuellixButtonPanel();
    ~QuellixButtonPanel() override;

    // Registers with the delegate's port (leaving any earlier one), refreshes
    // and makes the macro knobs learnable.
    void SetDelegate(IEditorDelegate* delegate) override;
    void DoUpdate();
    void HandleMessage(VMessaging::Message* message) override;
    void GetBindingForControl(VCtrl::Ctrl* control, VFoundation::VObjectRef<Binding>& binding) override;
    void GetToolTipText(const VCtrl::CToolTipProviderRequest& request, VFoundation::VString& text,
                        VCtrl::TRect<int>& rect) override;

    // "Amp Envelope", "Channel Press", "Slot1": split before capitals, digits kept.
    static VFoundation::SString DisplayNameOf(int source);
    // A source button's tooltip: its display name, then the slot's or the
    // macro's own name while the button shows one ("Slot3: Drops").
    VFoundation::SString SourceToolTip(int source) const;

    // --- state tests read
    VCtrl::CtrlButton* GetSourceButton(int source) const;
    VCtrl::CtrlButton* GetFlashButton(int source) const;
    VCtrl::CtrlKnob* GetMacroKnob(int macro) const;
    int GetSelectedSource() const { return m_selected; }

private:
    void LoadSkin();
    void SourceClicked(int source);
    void ShowSourceMenu(int source, const VCtrl::TPoint<int>& point);
    void ShowMacroMenu(int macro, const VCtrl::TPoint<int>& point);
    void MacroChanged(int macro);
    void MacroDoubleClicked(int macro);
    void ResetMacro(int macro);
    void EditMacro(int macro);
    void RenameMacro(int macro, VCtrl::Ctrl* centreOn);
    void RenameSlot(int slot);
    void RemoveAllFromSource(int source);
    void RemoveAllFromEverySource();
    void Flash(int source);
    void Highlight(int mask);
    void SelectSource(int source);
    void PostToSynth(uint32_t type, std::initializer_list<VFoundation::VValue> values);

    std::array<VCtrl::CtrlKnob*, kMacroCount> m_macros{};
    std::map<const VCtrl::Ctrl*, ConversionFunctions> m_conversions;
    std::array<VCtrl::CtrlButton*, kSourceCount> m_sources{};
    std::array<VCtrl::CtrlButton*, kSourceCount> m_flashes{};
    std::array<std::weak_ptr<VCtrl::Animation>, kSourceCount> m_flashAnimations{};
    std::array<bool, kSourceCount> m_highlighted{};
    int32_t m_selected = 0;
    PortRegistration m_registration;
};
