/*
 * Closes an open pop-up when a press lands outside the panel's children. Both press handlers test
 * for a child first and otherwise go through PressOutside, which announces the lost focus and then
 * calls RemoveFocusedCtrlFromRoot to detach the held control and the panel itself. Listeners and
 * removals can release either object midway, so both are kept referenced until the work is done.
 */
#include "CtrlFocusPanel.h"

#include "CtrlKeepAlive.h"
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "CtrlStyle.h"

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlFocusPanel, CtrlPanel)

CtrlFocusPanel::CtrlFocusPanel(VClass* cls) : CtrlPanel(VObjectRef<CtrlStyle>(), cls ? cls : TheClass())
{
    auto style = VFoundation::MakeRef<CtrlStyle>();
    style->SetAttribute(CtrlStyle::optDrawShadow, false);
    style->SetAttribute(CtrlStyle::optDrawBorder, false);
    style->SetAttribute(CtrlStyle::colBorder, SColour(0, 0, 0, 0));
    style->SetAttribute(CtrlStyle::colFill, SColour(0, 0, 0, 0));
    SetStyle(style);
}

CtrlFocusPanel::~CtrlFocusPanel() = default;

void CtrlFocusPanel::SetFocusedCtrl(Ctrl* control)
{
    if (control == m_focused.get()) return;
    m_focused = VObjectRef<Ctrl>(control);
}

void CtrlFocusPanel::SetVisible(bool visible, bool propagate)
{
    if (propagate)
        CtrlPanel::SetVisible(visible);
    else
        SetVisibleFlag(visible);
}

bool CtrlFocusPanel::PressOutside(const TPoint<int>& point, int modifiers, bool tellHeld)
{
    const KeepAlive keep(this);
    if (m_focused) {
        // A second reference, so the control outlives a listener that clears or replaces
        // m_focused.
        const VObjectRef<Ctrl> held = m_focused;
        // Listeners are told before anything is detached, so they still find the control in its
        // tree.
        NotifyListeners(CtrlEvent(held.get(), CtrlEvent::eFocusLost, point, modifiers));
        if (tellHeld) held->NotifyListeners(CtrlEvent::eFocusLost, point, modifiers);
    }
    RemoveFocusedCtrlFromRoot();
    return false;
}

bool CtrlFocusPanel::OnMouseLButtonDown(const TPoint<int>& point, int modifiers)
{
    if (ChildAtRelativePoint(point)) return CtrlPanel::OnMouseLButtonDown(point, modifiers);
    return PressOutside(point, modifiers, true);
}

bool CtrlFocusPanel::OnMouseRButtonDown(const TPoint<int>& point, int modifiers)
{
    if (ChildAtRelativePoint(point)) return CtrlPanel::OnMouseRButtonDown(point, modifiers);
    return PressOutside(point, modifiers, false);
}

void CtrlFocusPanel::RemoveFocusedCtrlFromRoot()
{
    const KeepAlive keep(this);
    if (m_focused) {
        const VObjectRef<Ctrl> held = m_focused;
        if (auto* menu = dynamic_cast<CtrlOptionMenu*>(held.get())) {
            menu->Disappear();
        } else {
            // The whole root is invalidated while the panel can still reach it.
            if (CtrlRoot* root = GetRoot()) root->Invalidate();
            if (Ctrl* parent = held->GetParent()) {
                parent->RemoveChild(held.get());
                parent->Invalidate();
            }
        }
        m_focused = nullptr;
    }
    // Must come last: the parent may hold the final reference besides keep, and GetRoot above
    // relies on the panel still being attached.
    if (Ctrl* parent = GetParent()) parent->RemoveChild(this);
}

} // namespace VCtrl
