// The root's input: which control takes each mouse, wheel and key event, in
// which coordinates, the fall-through to parents and the root's listeners,
// modal capture, focus and hover, and the tooltips they ask for.

#include "CToolTipProviderRequest.h"
#include "CtrlKeepAlive.h"
#include "CtrlRoot.h"
#include "VMouse.h"
#include "VMouseCursor.h"

#include <algorithm>

namespace VCtrl {

namespace {
// One hook serves every root, because it sits at file scope; while it is null, GetModifiers
// reports mouse buttons only.
CtrlRoot::KeyModifierHook g_keyModifierHook = nullptr; // filled once by the host layer
} // namespace

void CtrlRoot::SetKeyModifierHook(KeyModifierHook hook) { g_keyModifierHook = hook; }

// The hook supplies the low four bits and the root adds its own record of the held buttons above
// them. The mask keeps a hook result from posing as a button: a hook value of 0x13 with only the
// second button down gives 0x03 | 0x20 = 0x23.
int CtrlRoot::GetModifiers() const
{
    int modifiers = g_keyModifierHook ? (g_keyModifierHook() & 0xF) : 0;
    if (m_mouseButtons.first) modifiers |= 0x10;
    if (m_mouseButtons.second) modifiers |= 0x20;
    if (m_mouseButtons.third) modifiers |= 0x40;
    return modifiers;
}

// Turns a point in the root's coordinates into one in the control's: (120, 50) for a control at
// offset (100, 40) gives (20, 10). It also records the result, which UpdateToolTip replays later,
// so calling it is not free of effect. The control must not be null.
TPoint<int> CtrlRoot::LocalPoint(const TPoint<int>& p, const Ctrl* control)
{
    const TPoint<int> offset = control->AbsoluteOffset();
    m_lastLocalPoint = TPoint<int>(p.x - offset.x, p.y - offset.y);
    return m_lastLocalPoint;
}

// The right and bottom edges are exclusive: with x 0 and width 100, 99 is inside and 100 is
// outside. An empty rect contains no point.
bool CtrlRoot::Outside(const TPoint<int>& p) const
{
    const TRect<int>& r = GetRect();
    return !(p.y >= r.y && p.y < r.y + r.height) || !(p.x >= r.x && p.x < r.x + r.width);
}

void CtrlRoot::HideToolTipIfAny()
{
    if (m_tooltip) m_tooltip->HideToolTip();
}

bool CtrlRoot::HasToolTipSource(const Ctrl* control) const
{
    return control && (control->GetToolTipProvider() || control->GetToolTipFunction());
}

// Whichever control asks gets the same point, as it arrived and before m_offset was taken off.
TPoint<int> CtrlRoot::GetMouseDownPoint(const Ctrl*) const { return m_mouseDownPoint; }

// --- Finding the target ---------------------------------------------------------------

Ctrl* CtrlRoot::DrillDownToChildAtPoint(const TPoint<int>& point, CtrlEvent::eEventID event)
{
    // Each pass first takes off the current control's own position, so its children are tested in
    // its coordinates. With the root at (0, 0) and a panel at (10, 20), the point (35, 50) is
    // tested as (25, 30) among the panel's children. If no child qualifies the result is the root
    // itself, which the callers' walks treat as no target.
    m_hitTestPoint = point;
    Ctrl* current = this;
    while (current->ChildCtrlCount() > 0)
    {
        m_hitTestPoint = TPoint<int>(m_hitTestPoint.x - current->X(), m_hitTestPoint.y - current->Y());
        Ctrl* child = current->ChildAtRelativePoint(m_hitTestPoint);
        // A child that is disabled or does not accept the event ends the descent, so its parent
        // becomes the target and nothing beneath that child is tried.
        if (!child || !child->IsEnabled() || (child->GetAcceptedEventMask() & event) == 0) break;
        current = child;
    }
    return current;
}

bool CtrlRoot::HandleBasicMouseClicksWithFallThru(int event, Ctrl* control, const TPoint<int>& point, int modifiers)
{
    m_lastClickPoint = point;
    // The parent is read while the control is still held: a focus panel
    // takes itself out of the tree on a press and may go with the hold.
    for (Ctrl* c = control; c && c != this;)
    {
        // The handler may release the control, yet focus, tooltip and parent are still needed from
        // it afterwards; the hold lasts until the end of this pass.
        const KeepAlive keep(c);
        const TPoint<int> local = LocalPoint(point, c);
        m_lastModifiers = modifiers;
        bool handled = false;
        switch (event)
        {
        case CtrlEvent::eMouseLButtonDown:
            handled = c->OnMouseLButtonDown(local, modifiers);
            if (handled)
            {
                // Focus follows the control that accepted the press, which may be an ancestor of
                // the one under the pointer. A press nobody accepts leaves the focus as it was.
                SetFocusCtrl(c);
                UpdateToolTipForEvent(c, CtrlEvent::eMouseLButtonDown, local, modifiers);
            }
            break;
        case CtrlEvent::eMouseLButtonUp: handled = c->OnMouseLButtonUp(local, modifiers); break;
        case CtrlEvent::eMouseLButtonDblClick:
            handled = c->OnMouseLButtonDblClick(local, modifiers);
            if (handled)
            {
                SetFocusCtrl(c);
                UpdateToolTipForEvent(c, CtrlEvent::eMouseLButtonDblClick, local, modifiers);
            }
            break;
        case CtrlEvent::eMouseRButtonDown:
            handled = c->OnMouseRButtonDown(local, modifiers);
            if (handled) SetFocusCtrl(c);
            break;
        case CtrlEvent::eMouseRButtonUp: handled = c->OnMouseRButtonUp(local, modifiers); break;
        default: break;
        }
        if (handled) return true;
        c = c->GetParent();
    }
    // Reached when no control took the event, or at once when the target was the root itself.
    // Listeners get the point in root coordinates, and the answer stays false whatever they do.
    NotifyListeners(static_cast<CtrlEvent::eEventID>(event), point, modifiers);
    return false;
}

// --- Mouse ------------------------------------------------------------------------------

bool CtrlRoot::OnMouseMove(const TPoint<int>& point, int modifiers)
{
    // Handlers called below may drop the last reference to the root, whose members are still read
    // after they return.
    const KeepAlive keep(this);
    m_lastMovePoint = point;
    if (m_tooltip) m_tooltip->OnMouseMoveTT(point, modifiers);
    if (Outside(point)) HideToolTipIfAny();
    const TPoint<int> p(point.x - m_offset.x, point.y - m_offset.y);
    bool shown = false;
    // The copy keeps the modal control alive and fixes the choice for this whole event: if its
    // handler ends the modal state, the same move is still not passed on to the tree.
    const VObjectRef<Ctrl> modal = m_modal;
    const bool hasModal = modal && modal.get() != this;
    if (hasModal)
    {
        const TPoint<int> local = LocalPoint(p, modal.get());
        m_lastModifiers = modifiers;
        modal->OnMouseMove(local, modifiers);
        UpdateToolTipForEvent(modal.get(), CtrlEvent::eMouseMove, local, modifiers);
        shown = true;
    }
    // A move the drag mapper takes goes no further, so hover and move handlers in the tree stay
    // quiet during a drag. A modal control has already had it by then.
    if (m_dragMapper.OnDragMoveLL(p, modifiers, !Outside(p))) return false;
    if (!hasModal)
    {
        Ctrl* h = DrillDownToChildAtPoint(p, CtrlEvent::eMouseMove);
        if (h != GetHoverCtrl())
        {
            // The old control is told before the hover changes, so GetHoverCtrl still names it
            // during its exit handler. The arrow is restored so that a cursor it had set does not
            // linger over the next control.
            if (Ctrl* previous = GetHoverCtrl())
            {
                HideToolTipIfAny();
                const KeepAlive keepOld(previous);
                previous->OnMouseExited();
                VMouse::SetCursor(VMouseCursor::SystemCursor(VMouseCursor::kArrowCursor));
            }
            SetHoverCtrl(h);
            if (h)
            {
                Ctrl* hover = h;
                const KeepAlive keepHover(hover);
                hover->OnMouseEntered();
                // Worked out here and not through LocalPoint, so the last recorded local point
                // stays that of the last delivered event.
                const TPoint<int> offset = hover->AbsoluteOffset();
                UpdateToolTipForEvent(hover, CtrlEvent::eMouseEntered, TPoint<int>(p.x - offset.x, p.y - offset.y),
                                      modifiers);
                shown = true;
                if (!HasToolTipSource(hover))
                {
                    HideToolTipIfAny();
                    shown = false;
                }
            }
        }
        // Looked up again because the exit and enter handlers above may have changed the tree.
        Ctrl* first = DrillDownToChildAtPoint(p, CtrlEvent::eMouseMove);
        for (Ctrl* c = first; c && c != this; c = c->GetParent())
        {
            const KeepAlive keepTarget(c);
            const TPoint<int> local = LocalPoint(p, c);
            m_lastModifiers = modifiers;
            const bool handled = c->OnMouseMove(local, modifiers);
            UpdateToolTipForEvent(c, CtrlEvent::eMouseMove, local, modifiers);
            shown = true;
            // The tip is judged anew at each level, so the last control visited decides. For a
            // label without a tip inside a panel with a provider, the label's pass hides the tip
            // and the panel's pass, if the label did not handle the move, sets it again.
            if (!c->GetToolTipProvider() && !(h && h->GetToolTipFunction()))
            {
                HideToolTipIfAny();
                shown = false;
            }
            if (handled) return true;
        }
    }
    // Covers a move that no control was offered, such as one over the bare root.
    if (!shown) HideToolTipIfAny();
    return false;
}

bool CtrlRoot::OnMouseExited()
{
    const KeepAlive keep(this);
    HideToolTipIfAny();
    // While another control is modal the hover is left alone, so a drag that leaves the root does
    // not send the hovered control an exit.
    const bool holding = m_modal && m_modal.get() != this;
    Ctrl* previous = GetHoverCtrl();
    if (!holding && previous && previous != this)
    {
        const KeepAlive keepOld(previous);
        // Cleared before the call, so the exit handler already finds no hovered control.
        SetHoverCtrl(nullptr);
        previous->OnMouseExited();
    }
    return Ctrl::OnMouseExited();
}

// An open edit ends before any control sees a press elsewhere, so a box
// taking the shared field never drops another box's typed text.
bool CtrlRoot::PressGoesToPopupEditBoxes(const TPoint<int>& p, int modifiers)
{
    // The field editor is asked before the password box, and the first to take the press ends the
    // search.
    for (CtrlPopupEditBox* box : {m_fieldEditor.get(), m_passwordBox.get()})
        if (box && box->TakePress(p, modifiers)) return true;
    return false;
}

bool CtrlRoot::OnMouseLButtonDown(const TPoint<int>& point, int modifiers)
{
    const KeepAlive keep(this);
    // Stored ahead of the tests below, so even a press that is then refused for being outside or
    // on a disabled root is remembered.
    m_mouseDownPoint = point;
    m_mouseDownModifiers = modifiers;
    const TPoint<int> p(point.x - m_offset.x, point.y - m_offset.y);
    if (Outside(p) || !IsEnabled()) return false;
    // Open edit boxes come before the modal control as well as before the tree.
    if (PressGoesToPopupEditBoxes(p, modifiers)) return true;
    if (m_modal && m_modal.get() != this)
    {
        // Under a modal control the press goes to its direct child at that point, or to itself if
        // there is none. This branch neither walks up to parents nor sets the focus. The
        // references keep both controls alive for the tooltip update after the handler.
        const VObjectRef<Ctrl> modal = m_modal;
        const TPoint<int> offset = modal->AbsoluteOffset();
        const TPoint<int> local(p.x - offset.x, p.y - offset.y);
        Ctrl* child = modal->ChildAtRelativePoint(local);
        const VObjectRef<Ctrl> target = child ? child : modal.get();
        m_lastLocalPoint = local;
        m_lastModifiers = modifiers;
        const bool handled = target->OnMouseLButtonDown(local, modifiers);
        UpdateToolTipForEvent(target.get(), CtrlEvent::eMouseLButtonDown, local, modifiers);
        return handled;
    }
    return HandleBasicMouseClicksWithFallThru(CtrlEvent::eMouseLButtonDown,
                                              DrillDownToChildAtPoint(p, CtrlEvent::eMouseLButtonDown), p, modifiers);
}

bool CtrlRoot::OnMouseLButtonUp(const TPoint<int>& point, int modifiers)
{
    const KeepAlive keep(this);
    const TPoint<int> p(point.x - m_offset.x, point.y - m_offset.y);
    // The drop is reported before the enabled test, so a drag still ends if the root was disabled
    // in the middle of it. There is no Outside test here: a modal control dragged beyond the
    // root's edge must still hear the release.
    m_dragMapper.OnDropLL(p, modifiers);
    if (!IsEnabled()) return false;
    if (m_tooltip) m_tooltip->HideToolTipDelayed();
    return ToModalOrTree(p, modifiers, CtrlEvent::eMouseLButtonUp, &Ctrl::OnMouseLButtonUp);
}

bool CtrlRoot::OnMouseLButtonDblClick(const TPoint<int>& point, int modifiers)
{
    const KeepAlive keep(this);
    const TPoint<int> p(point.x - m_offset.x, point.y - m_offset.y);
    if (!IsEnabled()) return false;
    if (PressGoesToPopupEditBoxes(p, modifiers)) return true;
    return HandleBasicMouseClicksWithFallThru(
        CtrlEvent::eMouseLButtonDblClick, DrillDownToChildAtPoint(p, CtrlEvent::eMouseLButtonDblClick), p, modifiers);
}

bool CtrlRoot::OnMouseRButtonDown(const TPoint<int>& point, int modifiers)
{
    const KeepAlive keep(this);
    const TPoint<int> p(point.x - m_offset.x, point.y - m_offset.y);
    // A right press cancels a running drag even when the root is disabled, which is why this
    // precedes the test.
    m_dragMapper.OnDragCancelLL(p, modifiers);
    if (!IsEnabled()) return false;
    if (PressGoesToPopupEditBoxes(p, modifiers)) return true;
    return ToModalOrTree(p, modifiers, CtrlEvent::eMouseRButtonDown, &Ctrl::OnMouseRButtonDown);
}

bool CtrlRoot::OnMouseRButtonUp(const TPoint<int>& point, int modifiers)
{
    const KeepAlive keep(this);
    const TPoint<int> p(point.x - m_offset.x, point.y - m_offset.y);
    if (!IsEnabled()) return false;
    return ToModalOrTree(p, modifiers, CtrlEvent::eMouseRButtonUp, &Ctrl::OnMouseRButtonUp);
}

// The modal branch calls the handler, while the tree branch selects one from the event, so both
// arguments must name the same mouse event. A modal control's refusal is final: there is no walk
// to parents and no word to the root's listeners. A modal control that is the root itself counts
// as none.
bool CtrlRoot::ToModalOrTree(const TPoint<int>& p, int modifiers, CtrlEvent::eEventID event,
                             bool (Ctrl::*handler)(const TPoint<int>&, int))
{
    if (m_modal && m_modal.get() != this)
    {
        const VObjectRef<Ctrl> modal = m_modal;
        const TPoint<int> local = LocalPoint(p, modal.get());
        m_lastModifiers = modifiers;
        return (modal.get()->*handler)(local, modifiers);
    }
    return HandleBasicMouseClicksWithFallThru(event, DrillDownToChildAtPoint(p, event), p, modifiers);
}

bool CtrlRoot::OnMouseWheel(const TPoint<int>& point, float step, int modifiers)
{
    const KeepAlive keep(this);
    const TPoint<int> p(point.x - m_offset.x, point.y - m_offset.y);
    if (!IsEnabled()) return false;
    if (m_modal && m_modal.get() != this)
    {
        const VObjectRef<Ctrl> modal = m_modal;
        const TPoint<int> local = LocalPoint(p, modal.get());
        m_lastModifiers = modifiers;
        const bool handled = modal->OnMouseWheel(local, step, modifiers);
        UpdateToolTipForEvent(modal.get(), CtrlEvent::eMouseWheel, local, modifiers);
        return handled;
    }
    // A control that returns false passes the wheel to its parent, in that parent's coordinates.
    // Unlike clicks, a wheel event nobody takes is not reported to the root's listeners.
    for (Ctrl* c = DrillDownToChildAtPoint(p, CtrlEvent::eMouseWheel); c && c != this; c = c->GetParent())
    {
        const KeepAlive keepTarget(c);
        const TPoint<int> local = LocalPoint(p, c);
        m_lastModifiers = modifiers;
        if (c->OnMouseWheel(local, step, modifiers))
        {
            // The tip is refreshed only for the control that took the step, as what lies under a
            // resting pointer may have changed.
            UpdateToolTipForEvent(c, CtrlEvent::eMouseWheel, local, modifiers);
            return true;
        }
    }
    return false;
}

// --- Keys ---------------------------------------------------------------------------------

namespace {

// Every key-event control in order (the answer is true whatever they say),
// else the focus walk up to, never including, the root.
template <class Deliver>
bool DeliverKey(CtrlRoot& root, const std::vector<std::weak_ptr<Ctrl* const>>& keyControls, Deliver deliver)
{
    if (!keyControls.empty())
    {
        // A handler may add to the list or destroy a listed control: walk by
        // index, skip the dead and hold each live one while it runs.
        bool delivered = false;
        for (size_t i = 0; i < keyControls.size(); ++i)
        {
            // The lock shows that the control still exists and yields its address; KeepAlive is
            // what holds the control itself during the call.
            const std::shared_ptr<Ctrl* const> alive = keyControls[i].lock();
            if (!alive) continue;
            Ctrl* control = *alive;
            const KeepAlive keep(control);
            deliver(*control);
            delivered = true;
        }
        // If every listed control has died, the key goes to the focus walk as if the list were
        // empty.
        if (delivered) return true;
    }
    const VObjectRef<Ctrl> focus = root.GetFocusCtrl();
    for (Ctrl* c = focus.get(); c && c != &root; c = c->GetParent())
    {
        const KeepAlive keep(c);
        if (deliver(*c)) return true;
    }
    return false;
}

} // namespace

bool CtrlRoot::OnKeyDown(int key, int modifiers)
{
    // The window hook comes before the keyboard test, so it works with keyboard support off. It is
    // asked about presses only, not releases or characters.
    if (m_windowKeyHook && m_windowKeyHook(key)) return true;
    if (!m_keyboardSupport) return false;
    const KeepAlive keep(this);
    m_lastModifiers = modifiers;
    return DeliverKey(*this, m_keyEventControls, [&](Ctrl& c) { return c.OnKeyDown(key, modifiers); });
}

bool CtrlRoot::OnKeyUp(int key, int modifiers)
{
    if (!m_keyboardSupport) return false;
    const KeepAlive keep(this);
    m_lastModifiers = modifiers;
    return DeliverKey(*this, m_keyEventControls, [&](Ctrl& c) { return c.OnKeyUp(key, modifiers); });
}

bool CtrlRoot::OnChar(unsigned int character)
{
    if (!m_keyboardSupport) return false;
    const KeepAlive keep(this);
    return DeliverKey(*this, m_keyEventControls, [&](Ctrl& c) { return c.OnChar(character); });
}

bool CtrlRoot::OnModifiersChanged(int modifiers)
{
    if (!m_keyboardSupport) return false;
    const KeepAlive keep(this);
    m_lastModifiers = modifiers;
    return DeliverKey(*this, m_keyEventControls, [&](Ctrl& c) { return c.OnModifiersChanged(modifiers); });
}

// Null and already listed controls are ignored, so no control gets a key twice. The list holds
// weak references: a control need not be taken off before it dies, and its dead entry is simply
// skipped. Keys are delivered in the order of adding.
void CtrlRoot::AddKeyEventControl(Ctrl* control)
{
    if (!control) return;
    for (const Ctrl* listed : GetKeyEventControls())
        if (listed == control) return;
    m_keyEventControls.push_back(control->WeakSelf());
}

// Lists the living controls in order. The pointers are plain ones and hold nothing, so they are
// for immediate use.
std::vector<Ctrl*> CtrlRoot::GetKeyEventControls() const
{
    std::vector<Ctrl*> controls;
    for (const std::weak_ptr<Ctrl* const>& entry : m_keyEventControls)
        if (const std::shared_ptr<Ctrl* const> alive = entry.lock()) controls.push_back(*alive);
    return controls;
}

// Hovering the root is kept as a flag with m_hover null, so m_hover does not point back at its
// owner.
void CtrlRoot::SetHoverCtrl(Ctrl* control)
{
    m_hoverIsRoot = control == this;
    m_hover = m_hoverIsRoot ? nullptr : control;
}

// --- Modal, focus ---------------------------------------------------------------------------

void CtrlRoot::SetModalCtrl(Ctrl* control)
{
    // Null ends the modal state. Nobody is notified here.
    if (control != m_modal.get()) m_modal = control;
}

// A repeated press on the focused control returns early and sends no second eFocusGained. The
// focus is stored before the notification, so listeners that ask already see the new one. The
// control losing it is not told here, and null just clears it.
void CtrlRoot::SetFocusCtrl(Ctrl* control)
{
    if (control == m_focus.get()) return;
    m_focus = control;
    if (control) control->NotifyListeners(CtrlEvent::eFocusGained);
}

// --- Tooltips ---------------------------------------------------------------------------------

void CtrlRoot::SetToolTip(CtrlToolTip* tooltip)
{
    // Hidden before the pointer is dropped, because afterwards the root could no longer reach it.
    if (!tooltip && m_tooltip) m_tooltip->HideToolTip();
    m_tooltip = tooltip;
}

// Asks again without a new event, replaying the last point and modifiers as a mouse move. That
// point is local to the control which last received an event.
void CtrlRoot::UpdateToolTip(Ctrl* control)
{
    if (control && control != this) UpdateToolTipForEvent(control, CtrlEvent::eMouseMove, m_lastLocalPoint, m_lastModifiers);
}

void CtrlRoot::UpdateToolTipForEvent(Ctrl* control, CtrlEvent::eEventID event, const TPoint<int>& point,
                                     int modifiers)
{
    if (!control) return;
    // Cleared first, so a source that writes nothing leaves empty text, which SetToolTipText takes
    // as a request to hide. A provider wins over a function. A control with neither changes
    // nothing on screen, so OnMouseMove does its own hiding.
    m_toolTipText = VFoundation::VString();
    m_toolTipRect = TRect<int>(0, 0, 0, 0);
    const CToolTipProviderRequest request(control, point, modifiers, static_cast<int>(event));
    if (ICtrlToolTipProvider* provider = control->GetToolTipProvider())
    {
        provider->GetToolTipText(request, m_toolTipText, m_toolTipRect);
        SetToolTipText(m_toolTipText, control, true, provider->GetToolTipPosition());
    }
    else if (control->GetToolTipFunction())
    {
        // The copy stays callable if the call replaces the control's function. The position is
        // passed by reference and keeps this default unless the function writes to it.
        const ToolTipFunction function = control->GetToolTipFunction();
        unsigned int position = ICtrlToolTipProvider::kToolTipCentredBelow;
        function(&request, m_toolTipText, m_toolTipRect, position);
        SetToolTipText(m_toolTipText, control, true, static_cast<ICtrlToolTipProvider::EToolTipPosition>(position));
    }
}

void CtrlRoot::SetToolTipText(const VFoundation::VString& text, Ctrl* control, bool now,
                              ICtrlToolTipProvider::EToolTipPosition position)
{
    // A modal control without tooltip support silences tips for every control, so it is tested
    // before the control's own support.
    if (m_tooltip && m_modal && !m_modal->SupportsToolTips())
    {
        m_tooltip->HideToolTip();
        return;
    }
    if (control && m_tooltip && !control->SupportsToolTips())
    {
        m_tooltip->HideToolTip();
        return;
    }
    // The tip is anchored to the hovered control, which may be a child of the control that
    // supplied the text. With nothing hovered there is no anchor, and the call leaves the tip as
    // it is.
    Ctrl* hover = GetHoverCtrl();
    if (!m_tooltip || !hover) return;
    if (text.IsEmpty() || text.IsStringAllWhiteSpace())
    {
        m_tooltip->HideToolTip();
        return;
    }
    m_tooltip->Initialise(this);
    TRect<int> anchor = hover->AbsRect();
    // A control squeezed to a negative size, say -4, is passed on as 0.
    anchor.width = std::max(0, anchor.width);
    anchor.height = std::max(0, anchor.height);
    const VFoundation::VString shown = text; // the root's own text may change inside
    m_tooltip->ShowToolTip(anchor, shown, control, now, position, m_toolTipRect);
}

void CtrlRoot::UpdateFocusCtrlToolTip()
{
    // Refreshes a tip that is already on screen; with none visible nothing happens, so this does
    // not open one.
    if (m_focus && m_tooltip && m_tooltip->IsToolTipVisible())
        UpdateToolTipForEvent(m_focus.get(), CtrlEvent::eMouseLButtonDblClick, m_lastClickPoint, 0);
}

bool CtrlRoot::IsShowingToolTipFor(const Ctrl& control) const
{
    // Compares identity only and does not ask whether the tip is visible.
    return m_tooltip && m_tooltip->GetToolTipCtrl() == &control;
}

} // namespace VCtrl
