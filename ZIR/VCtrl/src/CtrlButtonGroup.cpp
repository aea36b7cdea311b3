/*
 * Numbers the buttons among the children and keeps them in step with one int value. Changes to the
 * child list end in RescanButtons, which rebuilds the sorted m_buttons, makes the group the
 * listener of each member and applies the value again. A click then comes back through
 * HandleControlEvent, which turns the button into its number, calls SetValue to switch the others
 * off, and only then notifies the group's own listeners. SetValue on a button tells no listener,
 * so switching members from here does not loop back.
 */
#include "CtrlButtonGroup.h"

#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlKeepAlive.h"
#include "CtrlRoot.h"
#include "SerializationNode.h"
#include "VColour.h"

#include <algorithm>

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlButtonGroup, CtrlLayoutBox)

using VFoundation::SString;

CtrlButtonGroup::CtrlButtonGroup(const VObjectRef<CtrlStyle>& style, VClass* cls)
    : CtrlLayoutBox(style, cls ? cls : TheClass())
{
    SetSpacing(0, 0, 0, 0, 0, false);
}

CtrlButtonGroup::~CtrlButtonGroup()
{
    for (const VObjectRef<CtrlButton>& button : m_buttons) button->RemoveListener(this);
    m_buttons.clear();
}

// The group draws nothing of its own: clear fills, no border, no shadow.
VObjectRef<CtrlStyle> CtrlButtonGroup::GetClassStyle()
{
    auto s = VFoundation::MakeRef<CtrlStyle>();
    s->SetAttribute(CtrlStyle::colFill, static_cast<const SColour&>(VColour::Transparent()));
    s->SetAttribute(CtrlStyle::colAltFill, static_cast<const SColour&>(VColour::Transparent()));
    s->SetAttribute(CtrlStyle::optDrawBorder, false);
    s->SetAttribute(CtrlStyle::optDrawShadow, false);
    return s;
}

void CtrlButtonGroup::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    CtrlLayoutBox::Serialize(node, mode);
    node.SerializeAttribute(SString("optUseChildID"), m_useChildIDs, mode, false);
    node.SerializeAttribute(SString("optAllOffAllowed"), m_allOffAllowed, mode, false);
    // The children came in before the numbering flag: number them by it.
    if (mode == VFoundation::ISerializable::kSerializeRestore) RescanButtons();
}

bool CtrlButtonGroup::Init(int id, const TRect<int>& rect, Ctrl* parent, ICtrlListener* listener)
{
    RescanButtons();
    const bool done = CtrlLayoutBox::Init(id, rect, parent, listener);
    SetRect(rect);
    return done;
}

// The answer is the base's, but the rescan runs on failure too: it rebuilds from the child array
// as it stands.
bool CtrlButtonGroup::AddChild(Ctrl* child)
{
    const bool done = CtrlLayoutBox::AddChild(child);
    RescanButtons();
    return done;
}

bool CtrlButtonGroup::RemoveChild(Ctrl* child)
{
    const bool done = CtrlLayoutBox::RemoveChild(child);
    RescanButtons();
    return done;
}

bool CtrlButtonGroup::RemoveAllChildren()
{
    const bool done = CtrlLayoutBox::RemoveAllChildren();
    RescanButtons();
    return done;
}

bool CtrlButtonGroup::AddChildToArrayOnly(Ctrl* child)
{
    const bool done = CtrlLayoutBox::AddChildToArrayOnly(child);
    RescanButtons();
    return done;
}

bool CtrlButtonGroup::RemoveChildFromArrayOnly(Ctrl* child)
{
    const bool done = CtrlLayoutBox::RemoveChildFromArrayOnly(child);
    RescanButtons();
    return done;
}

void CtrlButtonGroup::SetEnabled(bool enabled)
{
    CtrlLayoutBox::SetEnabled(enabled);
    for (const VObjectRef<CtrlButton>& button : m_buttons) button->SetEnabled(enabled);
}

size_t CtrlButtonGroup::RescanButtons()
{
    // The old list holds references, so a button just taken out of the child array is still alive
    // when it is told below to drop the group.
    std::vector<VObjectRef<CtrlButton>> former;
    former.swap(m_buttons);
    // The sort key is the ID, or x + y as it is at this scan. A row at x = 0, 50, 100 and y = 0
    // gets places 0, 1, 2, and a column works the same through y. Buttons at (50, 0) and (0, 50)
    // tie at 50.
    struct Keyed
    {
        int key;
        VObjectRef<CtrlButton> button;
    };
    std::vector<Keyed> keyed;
    if (const ChildArray* children = GetChildCtrlArray())
        for (const VObjectRef<Ctrl>& child : *children)
            if (child && child->IsKindOfClass(CtrlButton::TheClass()))
                keyed.push_back({m_useChildIDs ? child->ID() : child->X() + child->Y(),
                                 VObjectRef<CtrlButton>(static_cast<CtrlButton*>(child.get()))});
    // Equal keys keep the order of the child array.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    for (Keyed& k : keyed) m_buttons.push_back(std::move(k.button));

    // A button that left the group stops reporting to it.
    for (const VObjectRef<CtrlButton>& button : former)
        if (std::find(m_buttons.begin(), m_buttons.end(), button) == m_buttons.end()) button->RemoveListener(this);
    for (const VObjectRef<CtrlButton>& button : m_buttons)
    {
        // Replaces every other listener of the button.
        button->SetListener(this, CtrlEvent::GetDefaultEventList());
        // Members are toggles, so the chosen one stays on after the click.
        button->SetIsMomentary(false);
    }
    // Applied even when unchanged, so that newly added buttons take their on or off state. By
    // place, value 4 with three buttons becomes 2, while -1 stays -1. An emptied group keeps its
    // value until a button returns.
    if (!m_buttons.empty()) SetValue(std::min(m_value, static_cast<int>(m_buttons.size()) - 1));
    return m_buttons.size();
}

void CtrlButtonGroup::SetUseChildIDs(bool use)
{
    m_useChildIDs = use;
    RescanButtons();
}

void CtrlButtonGroup::SetValue(int value)
{
    const int old = m_value;
    m_value = value;
    // Runs for an equal value too, since RescanButtons relies on it to set new members. Value 1
    // with three places gives off, on, off. A number that matches no button turns them all off,
    // and m_value still keeps it.
    for (size_t i = 0; i < m_buttons.size(); ++i)
    {
        const bool on = value != -1 && (m_useChildIDs ? m_buttons[i]->ID() == value : static_cast<int>(i) == value);
        m_buttons[i]->SetValue(on);
    }
    SortChildrenByZOrder(false);
    if (value != old) Invalidate();
}

void CtrlButtonGroup::SetButtonStyle(const VObjectRef<CtrlStyle>& style)
{
    for (const VObjectRef<CtrlButton>& button : m_buttons) button->SetStyle(style);
}

void CtrlButtonGroup::HandleControlEvent(const CtrlEvent& event)
{
    if (event.GetEventID() != CtrlEvent::eValueChanged)
    {
        // Only the event ID is passed on here, not the button's point or user value.
        NotifyListeners(event.GetEventID());
        return;
    }
    Ctrl* sender = event.GetSender();
    if (!sender || !sender->IsKindOfClass(CtrlButton::TheClass())) return;
    auto* button = static_cast<CtrlButton*>(sender);
    const KeepAlive keep(this); // a listener may drop the last other reference

    int number = button->ID();
    if (!m_useChildIDs)
    {
        const auto found = std::find_if(m_buttons.begin(), m_buttons.end(),
                                        [button](const VObjectRef<CtrlButton>& b) { return b.get() == button; });
        // A button that is not in the list has no place to report, so its event is dropped.
        if (found == m_buttons.end()) return;
        number = static_cast<int>(found - m_buttons.begin());
    }
    // The copy keeps the rest of the button's event; sender, point and user value are replaced by
    // the group's.
    CtrlEvent out = event;
    out.SetSender(this);
    // From button to group coordinates: a click at (10, 5) in a button at (50, 0) is reported at
    // (60, 5).
    out.SetPoint({event.GetPoint().x + button->X(), event.GetPoint().y + button->Y()});
    if (button->BoolValue())
        SetValue(number);
    else if (!m_allOffAllowed)
    {
        // The chosen button cannot be switched off: back on, silently.
        button->SetValue(true);
        CtrlRoot* root = RootCtrlInterface();
        if (root && root->IsShowingToolTipFor(*button)) root->UpdateFocusCtrlToolTip();
        return;
    }
    else
    {
        SetValue(-1);
        number = -1;
    }
    // SetValue has already run, so a listener finds the same number in the event and in
    // IntValue().
    out.SetUserValue(VFoundation::SValue(number));
    NotifyListeners(out);
}

} // namespace VCtrl
