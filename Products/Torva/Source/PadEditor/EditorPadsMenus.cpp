// The pad panel's menus, in the root's shared option menu: a bank's
// clipboard, mute and solo entries, the note-repeat rates, and the options
// menu holding the controls the width or the pad mode hid; and the learn
// prototypes of the panel's six learnable controls. Editor thread.

#include "EditorPads.h"

#include "Binding.h"
#include "Clipboard.h"
#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlEvent.h"
#include "CtrlKnob.h"
#include "CtrlOptionMenu.h"
#include "CtrlOptionMenuSliderItem.h"
#include "CtrlPopupButton.h"
#include "CtrlRoot.h"
#include "CtrlSlider.h"
#include "CtrlStyle.h"
#include "EditorText.h"
#include "EngineState.h"
#include "FileDialog.h"
#include "IEditorDelegate.h"
#include "MessageType.h"
#include "Pad.h"
#include "StepPattern.h"
#include "UndoAllocator.h"

namespace MT = MessageType;
using VCtrl::CtrlEvent;
using VCtrl::CtrlOptionMenu;
using VCtrl::TPoint;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VValue;

namespace {

constexpr float kSliderTrackInset = 0.3f;
constexpr int kSliderWidth = 120;
constexpr int kSliderHeight = 15;

} // namespace

// Sends one message for a pad of the engine that is current at the moment of the call. Without a
// delegate it sends nothing and returns false.
bool EditorPads::PostPad(uint32_t type, int pad, const SValue& value)
{
    return m_delegate && m_delegate->SendMessageToSynth(type, m_delegate->GetCurrentEngineIndex(), pad, -1, -1, -1, -1,
                                                        value, SValue(0), SValue(0));
}

// --- the bank menu

void EditorPads::BankEdit(int bank, const char* undo, uint32_t type, bool value, bool both)
{
    if (!m_delegate) return;
    const int e = m_delegate->GetCurrentEngineIndex();
    // One undo entry is created for the whole bank, ahead of the first message, so that it
    // precedes every change and a single undo step stands for all the pads.
    if (UndoAllocator* undos = m_delegate->GetUndoAllocator()) undos->CreateEngineUndo(SString(undo), e);
    for (int i = 0; i < static_cast<int>(kBankSize); ++i)
    {
        // Banks are consecutive runs of kBankSize pads, so bank 0 starts at pad 0 and bank 2 at
        // twice kBankSize.
        const int pad = static_cast<int>(kBankSize) * bank + i;
        PostPad(type, pad, SValue(value));
        // With both set, the pad gets a solo message carrying the same value after the one of the
        // given type. The entry that clears mute and solo uses this to switch off the two in one
        // pass and under one undo entry.
        if (both) PostPad(MT::e_soloPad, pad, SValue(value));
    }
}

void EditorPads::OpenBankMenu(int bank, const TPoint<int>& point)
{
    // The bank is used as a button index and as a pad offset, so it is checked here against the
    // four banks and below against the buttons that exist.
    if (!m_delegate || bank < 0 || bank > 3 || !m_bank) return;
    VCtrl::CtrlRoot* root = GetRoot();
    const auto& buttons = m_bank->GetButtons();
    if (!root || static_cast<size_t>(bank) >= buttons.size()) return;
    VObjectRef<CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, nullptr);
    if (!menu) return;
    // Read now only to decide whether Paste is enabled. The entries' handlers fetch the clipboard
    // again, since they run when the user picks an entry and its content or the delegate may have
    // changed by then.
    Clipboard* clipboard = m_delegate->GetClipboard();
    menu->AddItem(
        SString("Cut"),
        [this, bank](const CtrlEvent&) {
            Clipboard* board = m_delegate ? m_delegate->GetClipboard() : nullptr;
            if (!board) return;
            // The engine index is taken once, so the copy, the undo entry and the messages all
            // refer to the same engine.
            const int e = m_delegate->GetCurrentEngineIndex();
            // The copy must come first: the loop below frees the pads' samples, and the bank has
            // to be on the clipboard before that happens.
            board->CopyPadBank(m_delegate, e, bank);
            if (UndoAllocator* undos = m_delegate->GetUndoAllocator()) undos->CreateEngineUndo(SString("Cut pad bank"), e);
            // A locked pad keeps its samples.
            for (int i = 0; i < static_cast<int>(kBankSize); ++i)
            {
                const int pad = static_cast<int>(kBankSize) * bank + i;
                const VObjectRef<Pad> target = m_delegate->GetPad(e, pad);
                if (target && target->IsObjectLocked()) continue;
                m_delegate->SendMessageToSynth(MT::e_deallocatePadSamples, e, pad, -1, -1, -1, -1, SValue(0), SValue(0),
                                               SValue(0));
            }
        },
        true, nullptr);
    menu->AddItem(
        SString("Copy"),
        [this, bank](const CtrlEvent&) {
            // Copying changes no pad, so unlike Cut and Paste it creates no undo entry.
            if (Clipboard* board = m_delegate ? m_delegate->GetClipboard() : nullptr)
                board->CopyPadBank(m_delegate, m_delegate->GetCurrentEngineIndex(), bank);
        },
        true, nullptr);
    menu->AddItem(
        SString("Paste"),
        [this, bank](const CtrlEvent&) {
            Clipboard* board = m_delegate ? m_delegate->GetClipboard() : nullptr;
            if (!board) return;
            const Clipboard::PadBank pads = board->GetPasteablePadBank(m_delegate);
            // Checked again although Paste was enabled when the menu opened. Anything but a full
            // bank shows the alert and leaves before an undo entry or message is made; it also
            // keeps the loop's index within the list.
            if (pads.size() != kBankSize)
            {
                VCtrl::FileDialog::AlertBox(this, kPasteFailedText);
                return;
            }
            const int e = m_delegate->GetCurrentEngineIndex();
            if (UndoAllocator* undos = m_delegate->GetUndoAllocator())
                undos->CreateEngineUndo(SString("Pasted pad bank"), e);
            IEditorDelegate::Port* port = m_delegate->GetMessagePort();
            if (!port) return;
            // Pad i of the copied bank goes to position i of the target bank, so the layout is
            // kept when pasting into a different bank.
            for (int i = 0; i < static_cast<int>(kBankSize); ++i)
                port->PostMessageToSynth(MT::e_setPad, {e, static_cast<int>(kBankSize) * bank + i, -1, -1, -1, -1},
                                         {VValue(pads[static_cast<size_t>(i)].get())});
        },
        clipboard && clipboard->HasPasteablePadBank(), nullptr);
    menu->AddDivider();
    // The mute and solo entries differ only in what they hand to BankEdit: undo text, message type
    // and value. The bank is captured by value because the handler runs after this method's
    // arguments are gone.
    menu->AddItem(SString("Mute all"), [this, bank](const CtrlEvent&) { BankEdit(bank, "Muted pad bank", MT::e_mutePad, true, false); },
                  true, nullptr);
    menu->AddItem(SString("Solo all"), [this, bank](const CtrlEvent&) { BankEdit(bank, "Soloed pad bank", MT::e_soloPad, true, false); },
                  true, nullptr);
    menu->AddDivider();
    // The undo texts of the two below are those of muting and soloing.
    menu->AddItem(SString("Unmute all"),
                  [this, bank](const CtrlEvent&) { BankEdit(bank, "Muted pad bank", MT::e_mutePad, false, false); }, true,
                  nullptr);
    menu->AddItem(SString("Unsolo all"),
                  [this, bank](const CtrlEvent&) { BankEdit(bank, "Soloed pad bank", MT::e_soloPad, false, false); }, true,
                  nullptr);
    menu->AddItem(SString("Clear all mute and solo"),
                  [this, bank](const CtrlEvent&) {
                      // The type is the mute message and the last argument adds the solo one, both
                      // with false.
                      BankEdit(bank, "Cleared mute and solo for pad bank", MT::e_mutePad, false, true);
                  },
                  true, nullptr);
    // The index is valid because of the check against the number of buttons at the top.
    menu->Appear(point, buttons[static_cast<size_t>(bank)].get(), 0);
}

// --- the repeat-rate menu

void EditorPads::FillRepeatRates(CtrlOptionMenu& menu)
{
    // Fills whichever menu it is given, so the menu under the repeat control and the submenu of
    // the options menu offer the same entries.
    if (!m_delegate) return;
    const int e = m_delegate->GetCurrentEngineIndex();
    const EngineState* state = m_delegate->GetEngineState(e);
    // Without an engine state the current rate is -1, which equals no entry, so none is ticked.
    const int current = state ? state->GetNoteRepeatBase() : -1;
    // The loop number serves as the resolution to name and as the value posted, so the menu order
    // follows the enumeration.
    for (int rate = 0; rate < StepPattern::kNumberOfResolutions; ++rate)
        menu.AddCheckItem(rate == current,
                          SString(StepPattern::ToString(static_cast<StepPattern::Resolution>(rate)).c_str()),
                          [this, rate](const CtrlEvent&) { Post(MT::e_setNoteRepeatBase, SValue(rate)); }, true);
    menu.AddDivider();
    // The handler sets the opposite of what the menu showed when it was filled; it does not toggle
    // whatever the flag has become since.
    const bool synced = state && state->IsNoteRepeatSynced();
    // Written directly: the flag is the engine state's own, read by the
    // audio side as an atomic.
    menu.AddCheckItem(synced, SString("Sync to next division"),
                      [this, e, synced](const CtrlEvent&) {
                          // The state is looked up again by engine index when the entry is picked,
                          // instead of keeping the pointer found while filling the menu.
                          if (EngineState* now = m_delegate ? m_delegate->GetEngineState(e) : nullptr)
                              now->SetNoteRepeatSyncEnabled(!synced);
                      },
                      true);
}

void EditorPads::OpenRepeatRateMenu()
{
    VCtrl::CtrlRoot* root = GetRoot();
    // All three are used below without further tests: the root supplies the menu, the repeat
    // control its position, and the delegate the rates.
    if (!root || !m_repeatCount || !m_delegate) return;
    VObjectRef<CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, nullptr);
    if (!menu) return;
    menu->SetIsAttachedMenu();
    FillRepeatRates(*menu);
    // The rectangle is taken relative to this panel because the panel is the control handed to
    // Appear. The menu is placed at the lower left corner of the repeat control.
    const VCtrl::TRect<int> r = m_repeatCount->GetRectRelativeToParent(this);
    menu->Appear(TPoint<int>(r.x, r.Bottom()), this, 0);
}

// --- the options menu

void EditorPads::OpenOptionsMenu()
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || !m_options || !m_delegate) return;
    VObjectRef<CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, nullptr);
    if (!menu) return;
    // Makes a handler that stands in for a click on a hidden button. It flips the value and then
    // notifies the listeners itself, so the button's usual listeners carry out the change and the
    // menu needs no logic of its own.
    const auto flip = [](VCtrl::CtrlButton* button) {
        return [button](const CtrlEvent&) {
            button->SetValue(!button->BoolValue());
            button->NotifyListeners(CtrlEvent::eValueChanged);
        };
    };
    // Tells whether an earlier group is already in the menu, so that dividers only come between
    // groups. With Erase visible and Repeat hidden, Repeat opens the menu without a divider above
    // it.
    bool added = false;
    // A control gets an entry only while it exists and is not shown in the panel; the same test
    // guards the Repeat and Full Level groups.
    if (m_erase && !m_erase->IsVisible())
    {
        menu->AddCheckItem(m_erase->BoolValue(), SString("Erase"), flip(m_erase), true);
        added = true;
    }
    if (m_repeat && !m_repeat->IsVisible())
    {
        if (added) menu->AddDivider();
        menu->AddCheckItem(m_repeat->BoolValue(), SString("Repeat"), flip(m_repeat), true);
        auto timing = VFoundation::MakeRef<CtrlOptionMenu>(menu.get(), nullptr);
        FillRepeatRates(*timing);
        menu->AddSubMenu(SString("Pad Repeat Timing"), timing, true, nullptr);
        added = true;
    }
    if (m_fullLevel && !m_fullLevel->IsVisible())
    {
        if (added) menu->AddDivider();
        menu->AddCheckItem(m_fullLevel->BoolValue(), SString("Full Level"), flip(m_fullLevel), true);
        // The slider starts at the knob's value, or at 1.0 if there is no knob.
        const float level = m_fullLevelKnob ? m_fullLevelKnob->FloatValue() : 1.0f;
        auto slider = VFoundation::MakeRef<VCtrl::CtrlOptionMenuSliderItem>(
            SString(), VCtrl::TSize<int>(kSliderWidth, kSliderHeight),
            [this](const CtrlEvent& event) {
                // The slider is taken from the event, not captured, as it does not exist yet when
                // this handler is written. Its value goes through the knob, whose listeners are
                // then notified, so the knob stays the one holder of the level.
                auto* moved = dynamic_cast<VCtrl::CtrlSlider*>(event.GetSender());
                if (!moved || !m_fullLevelKnob) return;
                m_fullLevelKnob->SetValue(moved->FloatValue());
                m_fullLevelKnob->NotifyListeners(CtrlEvent::eValueChanged);
            },
            nullptr, nullptr, level);
        if (VObjectRef<VCtrl::CtrlSlider> inner = slider->GetSlider())
        {
            inner->SetStyle(VCtrl::CtrlStyle::FindStyleWithName(SString("SliderStyle")));
            inner->SetTrackInset(kSliderTrackInset);
        }
        menu->AddItem(slider);
    }
    menu->SetIsAttachedMenu();
    // Here the rectangle is the button's own and the button's parent is handed to Appear, unlike
    // the repeat menu, which measures against the panel. Point and control have to be changed
    // together.
    const VCtrl::TRect<int> r = m_options->GetRect();
    menu->Appear(TPoint<int>(r.x, r.Bottom()), m_options->GetParent(), 0);
}

// --- learning

void EditorPads::GetBindingForControl(VCtrl::Ctrl* control, VObjectRef<Binding>& binding)
{
    binding.reset();
    binding = Binding::NewTyped();
    // A binding is built even without a delegate, using engine 0 and pattern -1.
    const int e = m_delegate ? m_delegate->GetCurrentEngineIndex() : 0;
    const int pattern = m_delegate ? m_delegate->GetCurrentPatternOfCurrentEngineIndex() : -1;
    binding->SetBindingType(Binding::kContinuous);
    binding->SetMin(0.0f);
    binding->SetMax(1.0f);
    binding->SetStuffer(&Binding::StuffToValue0);
    binding->SetGetter(&Binding::GetValueFromValue0);
    // The default path; the rows marked as belonging to an engine replace it below.
    binding->SetPath("Global");
    binding->SetEnterTargetMode(true);
    VObjectRef<VMessaging::Message> prototype = VFoundation::VObjectRefCast<VMessaging::Message>(
        VMessaging::TMessage<6, 3>::NewTyped());
    // Six indices, as in the messages sent by PostPad: the engine comes first and the pattern
    // fourth, and the rest stay at -1.
    prototype->SetMessageIndicies({e, -1, -1, pattern, -1, -1});
    // One learnable control: engine selects the engine's path over the global one, and interpolate
    // set to false turns interpolation off for the binding.
    struct Row
    {
        VCtrl::Ctrl* control;
        const char* name;
        bool engine;
        uint32_t type;
        bool interpolate;
    };
    const Row rows[] = {
        {m_padMode, "Pad Mode", true, MT::e_setEngineMode, false},
        {m_erase, "Erase", false, MT::e_setNoteEraseState, true},
        {m_repeat, "Repeat", false, MT::e_setNoteRepeatState, true},
        {m_fullLevel, "Full level state", true, MT::e_setFullLevelState, true},
        {m_fullLevelKnob, "Full level", true, MT::e_setFullLevelLevel, true},
        {m_repeatCount, "Repeat count", true, MT::e_setNoteRepeatBase, false},
    };
    for (const Row& row : rows)
    {
        // A member of this panel may be null, so a null control is ruled out first; otherwise it
        // would match the row of an absent control.
        if (!control || row.control != control) continue;
        binding->SetName(row.name);
        // The engine number shown counts from one: index 0 gives "Engine 1".
        if (row.engine)
            binding->SetPath(EditorText::CutToBytes(SString::WithFormat<32>("Engine %d", e + 1)).CString());
        prototype->SetMessageType(row.type);
        if (!row.interpolate) binding->SetNeedsIterp(false);
        break;
    }
    // Reached for a control in no row as well; its binding then keeps the global path, and no name
    // or message type is set here.
    binding->SetMessagePrototype(prototype);
}
