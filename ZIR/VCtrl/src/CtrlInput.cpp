// The control's input side: listeners and events, the default handlers,
// hit testing, the focus and modal requests, tooltips and drag and drop.

#include "Ctrl.h"
#include "CtrlKeepAlive.h"
#include "VMouseCursor.h"

namespace VCtrl {

// --- Listeners ----------------------------------------------------------------

void Ctrl::SetListener(ICtrlListener* listener, uint64_t eventMask)
{
    // A listener that is already registered just gets more events in its mask, and the others
    // stay. A new one replaces the others. Functions set per event are left alone in both cases.
    if (!listener) return;
    if (uint64_t* mask = GetEventListForListener(listener))
    {
        *mask |= eventMask;
        return;
    }
    m_listeners.clear();
    m_listeners.emplace_back(listener, eventMask);
}

void Ctrl::AddListener(ICtrlListener* listener, uint64_t eventMask)
{
    if (!listener) return;
    // Keeps one entry per listener, so it is called once per event: masks 1 and then 4 become 5.
    if (uint64_t* mask = GetEventListForListener(listener))
        *mask |= eventMask;
    else
        m_listeners.emplace_back(listener, eventMask);
}

void Ctrl::RemoveListener(const ICtrlListener* listener)
{
    std::erase_if(m_listeners, [listener](const auto& entry) { return entry.first == listener; });
}

// There is one function per event; a second call for the same event replaces the first.
void Ctrl::SetListener(int eventID, EventFunction function)
{
    m_handlers[static_cast<uint32_t>(eventID)] = std::move(function);
}

void Ctrl::RemoveListener(int eventID) { m_handlers.erase(static_cast<uint32_t>(eventID)); }

void Ctrl::RemoveAllListeners()
{
    m_listeners.clear();
    m_handlers.clear();
}

ICtrlListener* Ctrl::GetListenerAtIndex(size_t index) const
{
    return index < m_listeners.size() ? m_listeners[index].first : nullptr;
}

// The result points into the vector, so it must be used before a listener is added or removed.
uint64_t* Ctrl::GetEventListForListener(const ICtrlListener* listener)
{
    for (auto& entry : m_listeners)
        if (entry.first == listener) return &entry.second;
    return nullptr;
}

Ctrl::EventFunction Ctrl::GetListenerForEvent(int eventID) const
{
    const auto found = m_handlers.find(static_cast<uint32_t>(eventID));
    return found == m_handlers.end() ? EventFunction() : found->second;
}

void Ctrl::NotifyListeners(const CtrlEvent& event)
{
    const KeepAlive keep(this); // a handler may drop the last other reference
    // The event's function runs before the listeners. It is found by the exact id, whereas
    // listeners are matched by bits, so one mask can cover several events.
    const auto found = m_handlers.find(event.GetEventID());
    if (found != m_handlers.end() && found->second)
    {
        // The function may replace itself: run a copy.
        const EventFunction function = found->second;
        function(event);
    }
    const uint64_t id = event.GetEventID();
    // The entry is copied and the size read again on each turn, because a listener may change the
    // list and move its storage. One added meanwhile is still reached in this pass if its mask
    // fits.
    for (size_t i = 0; i < m_listeners.size(); ++i)
    {
        const auto entry = m_listeners[i];
        if (entry.second & id) entry.first->HandleControlEvent(event);
    }
}

void Ctrl::NotifyListeners(CtrlEvent::eEventID id) { NotifyListeners(CtrlEvent(this, id)); }

void Ctrl::NotifyListeners(CtrlEvent::eEventID id, const TPoint<int>& point, int modifiers)
{
    NotifyListeners(CtrlEvent(this, id, point, modifiers));
}

void Ctrl::NotifyListeners(CtrlEvent::eEventID id, const SValue& userValue, int modifiers)
{
    CtrlEvent event(this, id, {}, modifiers);
    event.SetUserValue(userValue);
    NotifyListeners(event);
}

void Ctrl::SetIsLiveResizing(bool live)
{
    // Set before notifying, so that listeners can read the new state; the event does not carry it.
    m_liveResizing = live;
    NotifyListeners(CtrlEvent::eLiveResize);
}

// The shared cell is made on first use and held by the control, so the weak pointer can expire
// with it. Locking keeps the cell alive, not the control.
std::weak_ptr<Ctrl* const> Ctrl::WeakSelf()
{
    if (!m_weakSelf) m_weakSelf = std::make_shared<Ctrl* const>(this);
    return m_weakSelf;
}

// --- Default input handlers ------------------------------------------------------

bool Ctrl::OnMouseLButtonDown(const TPoint<int>& point, int modifiers)
{
    // Tells the listeners and returns false, which leaves the event unclaimed. A subclass that
    // uses the press calls this and returns true itself, as CtrlHistogram does.
    NotifyListeners(CtrlEvent::eMouseLButtonDown, point, modifiers);
    return false;
}

bool Ctrl::OnMouseLButtonUp(const TPoint<int>& point, int modifiers)
{
    NotifyListeners(CtrlEvent::eMouseLButtonUp, point, modifiers);
    return false;
}

bool Ctrl::OnMouseRButtonDown(const TPoint<int>& point, int modifiers)
{
    NotifyListeners(CtrlEvent::eMouseRButtonDown, point, modifiers);
    return false;
}

bool Ctrl::OnMouseRButtonUp(const TPoint<int>& point, int modifiers)
{
    NotifyListeners(CtrlEvent::eMouseRButtonUp, point, modifiers);
    return false;
}

bool Ctrl::OnMouseLButtonDblClick(const TPoint<int>& point, int modifiers)
{
    NotifyListeners(CtrlEvent::eMouseLButtonDblClick, point, modifiers);
    return false;
}

bool Ctrl::OnMouseMove(const TPoint<int>& point, int modifiers)
{
    NotifyListeners(CtrlEvent::eMouseMove, point, modifiers);
    // Tested after the event: a disabled or hidden control still notifies but asks for no tooltip,
    // and a flag changed by a listener counts at once.
    if (!m_enabled || !m_visible) return false;
    if (m_toolTipEnabled) UpdateToolTip(nullptr);
    return true;
}

bool Ctrl::OnMouseEntered()
{
    NotifyListeners(CtrlEvent::eMouseEntered);
    return m_enabled && m_visible;
}

bool Ctrl::OnMouseExited()
{
    NotifyListeners(CtrlEvent::eMouseExited);
    return m_enabled && m_visible;
}

bool Ctrl::OnMouseWheel(const TPoint<int>&, float delta, int modifiers)
{
    // The delta travels as the user value; listeners get an empty point, since that overload takes
    // none.
    NotifyListeners(CtrlEvent::eMouseWheel, SValue(delta), modifiers);
    return false;
}

bool Ctrl::OnKeyDown(int key, int modifiers)
{
    NotifyListeners(CtrlEvent::eKeyDown, SValue(key), modifiers);
    return false;
}

bool Ctrl::OnKeyUp(int key, int modifiers)
{
    NotifyListeners(CtrlEvent::eKeyUp, SValue(key), modifiers);
    return false;
}

bool Ctrl::OnChar(unsigned int character)
{
    NotifyListeners(CtrlEvent::eChar, SValue(static_cast<int>(character)), 0);
    return false;
}

bool Ctrl::OnModifiersChanged(int modifiers)
{
    NotifyListeners(CtrlEvent::eModifiersChanged, TPoint<int>(), modifiers);
    return false;
}

// --- Hit testing ------------------------------------------------------------------

bool Ctrl::PointInActiveZone(const TPoint<int>& p) const
{
    // The point is in the control's own coordinates and the far edges lie outside: a width of 100
    // covers x 0 to 99. A disabled control is not hit, so one beneath it can be.
    return m_enabled && p.x >= 0 && p.x < m_rect.width && p.y >= 0 && p.y < m_rect.height;
}

// Runs from the last child to the first and replaces the find only for a higher z-order, so among
// equals the later child wins: orders 1, 2, 2 give the third. Children with an order of 0 or less
// are skipped. The search covers direct children and does not descend.
Ctrl* Ctrl::ChildAtRelativePoint(const TPoint<int>& p) const
{
    Ctrl* found = nullptr;
    const size_t count = ChildCtrlCount();
    for (size_t i = count; i-- > 0;)
    {
        Ctrl* child = (*m_children)[i].get();
        if (!child->m_visible || child->m_zOrder <= 0) continue;
        if (found && child->m_zOrder <= found->m_zOrder) continue;
        if (child->PointInActiveZone(TPoint<int>(p.x - child->m_rect.x, p.y - child->m_rect.y))) found = child;
    }
    return found;
}

// Passes the question up through the parents together with the control first asked, which stays
// the same on the way. Without a parent the answer is an empty point.
TPoint<int> Ctrl::GetMouseDownPoint(const Ctrl* control) const
{
    return m_parent ? m_parent->GetMouseDownPoint(control ? control : this) : TPoint<int>();
}

// --- Focus and modality ------------------------------------------------------------

void Ctrl::BecomeModal()
{
    // Outside a root there is nowhere to register, so the request is dropped.
    if (CtrlRoot* root = RootCtrlInterface()) root->SetModalCtrl(this);
}

void Ctrl::ClearModalCtrl()
{
    if (CtrlRoot* root = RootCtrlInterface()) root->SetModalCtrl(nullptr);
}

void Ctrl::ResignModal()
{
    // ClearModalCtrl clears whichever control is modal, so this test keeps one control from ending
    // another's modal state.
    if (IsModal()) ClearModalCtrl();
}

bool Ctrl::IsModal() const
{
    const CtrlRoot* root = RootCtrlInterface();
    return root && root->GetModalCtrl() == this;
}

void Ctrl::MakeMeTheFocusCtrl()
{
    if (CtrlRoot* root = RootCtrlInterface()) root->SetFocusCtrl(this);
}

void Ctrl::ClearFocusCtrl()
{
    // Clears the focus whoever holds it; a caller giving up only its own asks IsFocused first.
    if (CtrlRoot* root = RootCtrlInterface()) root->SetFocusCtrl(nullptr);
}

bool Ctrl::IsFocused() const
{
    const CtrlRoot* root = RootCtrlInterface();
    return root && root->GetFocusCtrl() == this;
}

// --- Tooltips -------------------------------------------------------------------------

void Ctrl::UpdateToolTip(Ctrl* control)
{
    if (m_parent) m_parent->UpdateToolTip(control ? control : this);
}

// Reaches the subtree as it stands now; children added afterwards do not get the provider from
// this call.
void Ctrl::SetToolTipProviderRecursive(ICtrlToolTipProvider* provider)
{
    m_toolTipProvider = provider;
    for (const VObjectRef<Ctrl>& child : Children()) child->SetToolTipProviderRecursive(provider);
}

// --- Drag and drop ------------------------------------------------------------------

bool Ctrl::CanAcceptDraggedObject(ICtrlDragSource*, VObject*) { return false; }

bool Ctrl::StartDragFromSourceWithObject(ICtrlDragSource* source, VObject* object)
{
    CtrlRoot* root = RootCtrlInterface();
    // Comparing with this stops endless recursion: a root running this default for itself would
    // forward to itself again.
    return root && root != this && root->StartDragFromSourceWithObject(source, object);
}

namespace {

// A drag event with the object as its value; false while the permission is off.
bool SendDragEvent(Ctrl& control, CtrlEvent::eEventID id, VObject* object, const TPoint<int>& point, int modifiers)
{
    // The result says whether drag events are allowed, not whether a listener took the object.
    if (!control.AllowedToHandleDragEvents()) return false;
    CtrlEvent event(&control, id, point, modifiers);
    event.SetUserValue(SValue(object));
    control.NotifyListeners(event);
    return true;
}

} // namespace

bool Ctrl::DragEnter(ICtrlDragSource*, VObject* object, const TPoint<int>& point, int modifiers)
{
    return SendDragEvent(*this, CtrlEvent::eDragEntered, object, point, modifiers);
}

bool Ctrl::DragMove(ICtrlDragSource*, VObject* object, const TPoint<int>& point, int modifiers)
{
    return SendDragEvent(*this, CtrlEvent::eDragMoved, object, point, modifiers);
}

bool Ctrl::DragExit(ICtrlDragSource*, VObject* object)
{
    // No position is passed in when a drag leaves, so listeners get an empty point and no
    // modifiers.
    return SendDragEvent(*this, CtrlEvent::eDragExited, object, {}, 0);
}

bool Ctrl::DragCancelled(ICtrlDragSource*, VObject* object)
{
    return SendDragEvent(*this, CtrlEvent::eDragCancelled, object, {}, 0);
}

bool Ctrl::OnDroppedObject(const TPoint<int>& point, int modifiers, VObject* object, ICtrlDragSource*)
{
    return SendDragEvent(*this, CtrlEvent::eObjectDropped, object, point, modifiers);
}

VMouseCursor* Ctrl::GetDragCursor(ICtrlDragSource*, VObject*)
{
    return VMouseCursor::SystemCursor(VMouseCursor::kHandCursor);
}

} // namespace VCtrl
