// The toolbar's two other roads to its controls: MIDI-learned bindings and
// the options menu of the compact layout. Both set the control's state and
// fire its value-changed event, so its own handler runs with the undo
// entries and messages of a click.

#include "PatternEditorToolBar.h"

#include "Binding.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlKnob.h"
#include "CtrlOptionMenu.h"
#include "CtrlPopupButton.h"
#include "CtrlRoot.h"
#include "CtrlTextBox.h"
#include "CtrlValueBox.h"
#include "MessageType.h"

#include <cmath>

using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using MainMessage = VMessaging::TMessage<6, 3>;

namespace {

// Null passes straight through, so the group getters below can be asked about a control the
// toolbar does not have. The answer is the direct parent, which may be the toolbar itself when a
// control sits in no group.
VCtrl::Ctrl* ParentOf(VCtrl::Ctrl* control)
{
    return control ? control->GetParent() : nullptr;
}

// The control's rectangle in the toolbar's coordinates.
VCtrl::TRect<int> RectIn(const VCtrl::Ctrl& toolbar, const VCtrl::Ctrl& control)
{
    // Starts from the rectangle in the control's own parent and adds the origin of each ancestor
    // below the toolbar; width and height stay as they are. A button at x 4 in a group at x 200
    // comes out at 204. The toolbar must be an ancestor, or the sum runs up to the outermost
    // control.
    VCtrl::TRect<int> r = control.GetRect();
    for (const VCtrl::Ctrl* p = control.GetParent(); p && p != &toolbar; p = p->GetParent())
    {
        r.x += p->X();
        r.y += p->GetRect().y;
    }
    return r;
}

// At or left of S's left edge, and not reaching into it.
bool Clears(const VCtrl::TRect<int>& r, const VCtrl::TRect<int>& s)
{
    // Touching counts as clear: a control at x 100 and 50 wide clears an edge at 150, one 51 wide
    // does not.
    return r.x <= s.x && r.x + r.width <= s.x;
}

// A missing control makes this a no-op, so the callers need no null checks of their own.
void Fire(VCtrl::Ctrl* control)
{
    if (control) control->NotifyListeners(CtrlEvent::eValueChanged);
}

// The value is flipped before the event goes out, so a listener that reads the button finds its
// new state.
void ToggleAndFire(VCtrl::CtrlButton* button)
{
    if (!button) return;
    button->SetValue(!button->BoolValue());
    Fire(button);
}

} // namespace

VCtrl::Ctrl* PatternEditorToolBar::GetSwingGroup() const
{
    return ParentOf(m_swing);
}
VCtrl::Ctrl* PatternEditorToolBar::GetQuantizeGroup() const
{
    return ParentOf(m_quantize);
}
VCtrl::Ctrl* PatternEditorToolBar::GetViewGroup() const
{
    return ParentOf(m_view);
}
VCtrl::Ctrl* PatternEditorToolBar::GetGateGroup() const
{
    return ParentOf(m_gated);
}

// The pointers go in as they are, null ones included. The list must match the table in
// GetBindingForControl: a control named here without a row there would get an empty binding.
std::vector<VCtrl::Ctrl*> PatternEditorToolBar::LearnableControls() const
{
    return {m_length, m_stepLength, m_minus, m_plus, m_repeat, m_quantize, m_swing,
            m_tempoNum, m_tempoDenom, m_gated, m_restart, m_remix, m_instoGraph, m_copyToNext};
}

// --- MIDI learn

void PatternEditorToolBar::GetBindingForControl(VCtrl::Ctrl* control, VObjectRef<Binding>& binding)
{
    // Emptied first, so a control without a row hands back no binding instead of whatever the
    // caller passed in.
    binding = {};
    // The table may hold null controls, and a null argument would match one of those rows.
    if (!control) return;
    struct Row
    {
        VCtrl::Ctrl* control;
        const char* name;
        Binding::BindingType type;
        uint32_t message;
        // The editorOnly rows use the "FromBinding" messages that HandleBindingMessage turns into
        // control events; the other four name engine or graph messages directly.
        bool targetMode, needsIterp, editorOnly;
    };
    const Row rows[] = {
        {m_swing, "Swing Depth", Binding::kContinuous, MessageType::e_setEngineSwingTemplateDepth, false, true, false},
        {m_tempoNum, "Tempo numerator", Binding::kContinuous, MessageType::e_setEngineTempoNum, false, false, false},
        {m_tempoDenom, "Tempo denominator", Binding::kContinuous, MessageType::e_setEngineTempoDenom, false, false, false},
        {m_instoGraph, "Graph record", Binding::kContinuous, MessageType::e_setInstoGraphValue, true, true, false},
        {m_length, "Pattern Length", Binding::kContinuous, MessageType::e_updatePatternLengthFromBinding, false, true, true},
        {m_stepLength, "Step Length", Binding::kContinuous, MessageType::e_updateStepLengthFromBinding, false, true, true},
        {m_minus, "Decrease number of steps", Binding::kGated, MessageType::e_updateDecreasePatternLengthFromBinding,
         false, true, true},
        {m_plus, "Increase number of steps", Binding::kGated, MessageType::e_updateIncreasePatternLengthFromBinding,
         false, true, true},
        {m_repeat, "Duplicate", Binding::kGated, MessageType::e_updateDuplicatePatternFromBinding, false, true, true},
        {m_quantize, "Pattern quantize", Binding::kGated, MessageType::e_updateQuantizeFromBinding, false, true, true},
        {m_gated, "Pattern gated", Binding::kGated, MessageType::e_updatePatternGateFromBinding, false, true, true},
        {m_restart, "Pattern restart", Binding::kGated, MessageType::e_updatePatternRestartFromBinding, false, true, true},
        {m_remix, "Remix", Binding::kGated, MessageType::e_updatePatternRemixFromBinding, false, true, true},
        {m_copyToNext, "Copy to next", Binding::kTrigger, MessageType::e_updatePatternCopyToNextFromBinding, false, true,
         true},
    };
    const Row* row = nullptr;
    for (const Row& r : rows)
        if (r.control == control) row = &r;
    if (!row) return;

    // The engine is the one current while the binding is made, and it is written into both path
    // and message. The path counts from 1, the message index from 0: engine 0 reads "Engine 1".
    const int engine = CurrentEngine();
    binding = Binding::NewTyped();
    binding->SetPath(SString::WithFormat<32>("Engine %d", engine + 1).CString());
    binding->SetName(row->name);
    // Bound values run from 0 to 1 for all rows; HandleBindingMessage scales the length from that
    // range.
    binding->SetMin(0.0f);
    binding->SetMax(1.0f);
    binding->SetBindingType(row->type);
    binding->SetStuffer(&Binding::StuffToValue0);
    binding->SetGetter(&Binding::GetValueFromValue0);
    binding->SetTargetMode(row->targetMode);
    binding->SetEnterTargetMode(true);
    binding->SetEditorOnly(row->editorOnly);
    binding->SetNeedsIterp(row->needsIterp);
    VObjectRef<VMessaging::Message> prototype = VFoundation::VObjectRefCast<VMessaging::Message>(MainMessage::NewTyped());
    prototype->SetMessageType(row->message);
    // All six indices start at -1, so those not filled in below stay marked as unset.
    for (unsigned long i = 0; i < 6; ++i) prototype->SetMessageIndex(i, -1);
    prototype->SetMessageIndex(0, engine);
    // The graph value belongs to a pad and a pattern, so it alone needs indices 1 and 3 besides
    // the engine.
    if (control == m_instoGraph)
    {
        prototype->SetMessageIndex(1, CurrentPad());
        prototype->SetMessageIndex(3, CurrentPattern());
    }
    binding->SetMessagePrototype(prototype);
}

// True means the message type belongs here, even if its control is missing and nothing happened;
// false leaves the message to the caller.
bool PatternEditorToolBar::HandleBindingMessage(VMessaging::Message& message)
{
    switch (message.GetMessageType())
    {
    case MessageType::e_updatePatternLengthFromBinding:
        if (m_length)
        {
            const float v = message.GetMessageValue(0).ValueAsFloat();
            // Maps 0 to 1 onto 1 to 1024 steps: 0 gives 1, 0.5 gives 512.5 and so 512, 1 gives
            // 1024. The added 1 keeps the length from ever reaching 0 in that range.
            m_length->SetValue(static_cast<int>(std::floor(v * 1023.0f + 1.0f)));
            Fire(m_length);
        }
        return true;
    case MessageType::e_updateStepLengthFromBinding:
        if (m_stepLength)
        {
            m_stepLength->SelectItemWithNormalizedFloat(message.GetMessageValue(0).ValueAsFloat());
            Fire(m_stepLength);
        }
        return true;
    // Plain actions just fire. Gate, restart and remix hold a state, so they are flipped first;
    // the message's value is not read, and each message turns them over.
    case MessageType::e_updateDecreasePatternLengthFromBinding: Fire(m_minus); return true;
    case MessageType::e_updateIncreasePatternLengthFromBinding: Fire(m_plus); return true;
    case MessageType::e_updateDuplicatePatternFromBinding: Fire(m_repeat); return true;
    case MessageType::e_updateQuantizeFromBinding: Fire(m_quantize); return true;
    case MessageType::e_updatePatternGateFromBinding: ToggleAndFire(m_gated); return true;
    case MessageType::e_updatePatternRestartFromBinding: ToggleAndFire(m_restart); return true;
    case MessageType::e_updatePatternRemixFromBinding: ToggleAndFire(m_remix); return true;
    case MessageType::e_updatePatternCopyToNextFromBinding: Fire(m_copyToNext); return true;
    default: return false;
    }
}

// --- the compact layout

void PatternEditorToolBar::DoShowOptionsMenu()
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || !m_options) return;
    const VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, nullptr);
    if (!menu) return;
    auto edits = VFoundation::MakeRef<VCtrl::CtrlOptionMenu>(menu.get(), nullptr);
    // The item is captured by value, because the loop variable is gone by the time the user picks
    // an entry.
    for (Step::StepGraphItems item : DragEditItems())
        edits->AddItem(SString(Step::ToString(item).c_str()),
                       [this, item](const CtrlEvent&) { SendRequest(kDragEditRequest, static_cast<int>(item)); }, true,
                       nullptr);
    menu->AddSubMenu(SString("Drag Edits..."), edits, true, nullptr);
    menu->AddDivider();
    // The check mark is the state while the menu is built; the callback flips whatever state the
    // button has when the entry is chosen.
    menu->AddCheckItem(m_view && m_view->BoolValue(), SString("Single Track View"),
                       [this](const CtrlEvent&) { ToggleAndFire(m_view); }, true);
    const VCtrl::Ctrl* quantize = GetQuantizeGroup();
    const VCtrl::Ctrl* gate = GetGateGroup();
    // A group that does not exist does not count as hidden, so its entries are not offered.
    const bool quantizeHidden = quantize && !quantize->IsVisible();
    const bool gateHidden = gate && !gate->IsVisible();
    if (quantizeHidden)
    {
        menu->AddDivider();
        menu->AddItem(SString("Quantize"), [this](const CtrlEvent&) { Fire(m_quantize); }, true, nullptr);
        menu->AddItem(SString("Duplicate"), [this](const CtrlEvent&) { Fire(m_repeat); }, true, nullptr);
        menu->AddCheckItem(m_remix && m_remix->BoolValue(), SString("Remix"),
                           [this](const CtrlEvent&) { ToggleAndFire(m_remix); }, true);
    }
    if (gateHidden)
    {
        menu->AddDivider();
        if (quantizeHidden) menu->AddDivider();
        menu->AddCheckItem(m_gated && m_gated->BoolValue(), SString("Gated"),
                           [this](const CtrlEvent&) { ToggleAndFire(m_gated); }, true);
        menu->AddCheckItem(m_restart && m_restart->BoolValue(), SString("Restart"),
                           [this](const CtrlEvent&) { ToggleAndFire(m_restart); }, true);
    }
    menu->SetIsAttachedMenu();
    // The button's rectangle is in its parent's coordinates, so the menu is placed relative to
    // that parent, at the button's lower left corner: y 4 and height 20 put it at 24.
    const VCtrl::TRect<int> r = m_options->GetRect();
    menu->Appear(VCtrl::TPoint<int>(r.x, r.y + r.height), m_options->GetParent(), 0);
}

// Decides what still fits to the left of the swing group and hides the rest. The name box gets its
// width first, because the fit tests below measure that new width.
void PatternEditorToolBar::UpdateCompactLayout()
{
    if (m_name)
    {
        VCtrl::TRect<int> r = m_name->GetRect();
        const int width = Width() < kWideThreshold ? kNarrowNameWidth : kWideNameWidth;
        if (r.width != width)
        {
            r.width = width;
            m_name->SetRect(r);
        }
    }
    VCtrl::Ctrl* swing = GetSwingGroup();
    // With no group around the swing knob there is no left edge to measure against, so the
    // visibility of everything stays as it is.
    if (!swing || swing == this) return;
    const VCtrl::TRect<int> s = RectIn(*this, *swing);
    // A missing control never clears, which the calls below rely on to pass null freely.
    const auto clears = [this, &s](VCtrl::Ctrl* c) { return c && Clears(RectIn(*this, *c), s); };

    // Has to be read before the enable state changes, since the last step compares it with the new
    // state.
    const bool wasShown = m_options && m_options->IsVisible();
    // The options button stands in for the drag-edit control as soon as that no longer fits. The
    // view group shows the opposite way, because the menu carries "Single Track View"; without a
    // drag-edit control the button stays hidden.
    const bool optionsShown = m_dragEdit && !clears(m_dragEdit);
    if (m_options) m_options->SetUserEnableState(optionsShown);
    if (VCtrl::Ctrl* view = GetViewGroup(); view && view != this) view->SetUserEnableState(!optionsShown);
    if (m_name)
    {
        // A shown name box still follows the pattern's lock.
        const bool shown = clears(m_name);
        m_name->SetUserEnableState(shown);
        if (shown) m_name->SetEnabled(IsPatternEditable());
    }
    if (m_dragEdit) m_dragEdit->SetUserEnableState(clears(m_dragEdit));
    // The gate group folds by the same rule: the options menu carries it too.
    for (VCtrl::Ctrl* group : {GetQuantizeGroup(), GetGateGroup()})
        if (group && group != this) group->SetUserEnableState(clears(group));
    // The parent is repainted just when the button appears or vanishes, not on each layout pass.
    if (m_options && wasShown != optionsShown)
        if (VCtrl::Ctrl* parent = m_options->GetParent())
        {
            parent->ClearCachedImages();
            parent->Invalidate();
        }
}
