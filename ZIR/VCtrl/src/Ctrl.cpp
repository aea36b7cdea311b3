/*
 * Holds the control tree together: geometry with axis resizing, parent and child links, searches,
 * styles and the handles of cached images. A size change drops the images cached for the old size,
 * lays out the children, repaints and then tells the listeners, and each child's own SetRect
 * carries the layout further down. A tree change has two halves, the child's parent link and the
 * parent's array entry, and the methods keep them in step while the root is still reachable
 * through the link. Style changes gather in an own style on top of the assigned or class style and
 * end in StyleHasChanged. The loops that can call out to listeners or the root walk copies of the
 * child array, and KeepAlive holds a control that its array may be the last to own.
 */
#include "Ctrl.h"
#include "CtrlKeepAlive.h"

#include "Animation.h"

#include <new>
#include <algorithm>
#include <cstdio>
#include <string>

namespace VCtrl {

using VFoundation::SString;

V_IMPLEMENT_CLASS_WITH_HOOKS(Ctrl, VObject)

// Skins name the edges and modes in their short forms.
void Ctrl::InitializeClass()
{
    ReplaceAxisResizeEdge(Top, SString("ARTop"));
    ReplaceAxisResizeEdge(Left, SString("ARLeft"));
    ReplaceAxisResizeEdge(AxisResizeEdge::Bottom, SString("ARBottom"));
    ReplaceAxisResizeEdge(AxisResizeEdge::Right, SString("ARRight"));
    ReplaceAxisResizeMode(FixedNear, SString("FNear"));
    ReplaceAxisResizeMode(FixedFar, SString("FFar"));
    ReplaceAxisResizeMode(LockedNear, SString("LNear"));
    ReplaceAxisResizeMode(LockedFar, SString("LFar"));
}

void Ctrl::UninitializeClass() {}


// A range-for needs begin() and end() from one array, so a view on a null array borrows both from
// this shared empty one.
const CtrlChildren::Array& CtrlChildren::Empty()
{
    // Never destroyed, so it outlives every control; in static storage, so an
    // unloaded module leaves no heap block behind.
    alignas(Array) static unsigned char storage[sizeof(Array)];
    static const Array* empty = new (storage) Array(0);
    return *empty;
}

// --- Construction, copy, destruction ------------------------------------------

Ctrl::Ctrl(VClass* cls) : VObject(cls ? cls : TheClass())
{
    // The default renderer brings no style, so a new control has neither an assigned nor an own
    // style and shows its class's.
    SetRenderer(GraphicsRenderer::DefaultRenderer());
    m_acceptedEventMask = 0;
    m_acceptedEventMask = CtrlEvent::AppendMouseEventsToEventList(m_acceptedEventMask);
}

Ctrl::Ctrl(const VObjectRef<CtrlStyle>& style, VClass* cls) : Ctrl(cls)
{
    // StyleHasChanged is virtual, but during construction the call reaches Ctrl's version, not a
    // subclass's; without a parent there is no root, so no image is dropped.
    if (style) SetStyle(style);
}

// Virtual calls made from here reach Ctrl's own versions, as the derived part is already gone. The
// weak token goes first, so its holders no longer find the control while it is taken apart, and
// listeners and handlers go before the children, so the removal is not reported to them.
Ctrl::~Ctrl()
{
    m_weakSelf.reset();
    ClearCachedImages();
    m_listeners.clear();
    m_handlers.clear();
    if (m_children && !m_children->IsEmpty()) RemoveAllChildren();
    m_children.reset();
    CtrlRoot* root = Ctrl::RootCtrlInterface();
    if (root && static_cast<const Ctrl*>(root) != this) root->CleanupChild(this);
}

// The source's children are collected before anything changes, since RemoveAllChildren may release
// the last reference to them. The rect is set before the new children exist, so the resize cannot
// move the copies away from the rects they bring along.
Ctrl& Ctrl::operator=(const Ctrl& other)
{
    if (&other == this) return *this;
    // The source may live only through this control's children, which go below.
    const KeepAlive keepSource(&other);
    std::vector<VObjectRef<Ctrl>> sourceChildren;
    for (const VObjectRef<Ctrl>& child : other.Children())
    {
        // Never copy a subtree into itself.
        if (child.get() != this && !child->IsADescendent(this)) sourceChildren.push_back(child);
    }

    m_toolTipEnabled = other.m_toolTipEnabled;
    m_enabled = other.m_enabled;
    m_visible = other.m_visible;
    m_spare = other.m_spare;
    m_dynamic = other.m_dynamic;
    std::copy(std::begin(other.m_axisResize), std::end(other.m_axisResize), std::begin(m_axisResize));
    m_alpha = other.m_alpha;
    SetID(other.m_id);
    SetName(other.m_name);
    SetDisplayName(other.m_displayName);
    m_zOrder = other.m_zOrder;
    // The source's effective style, its own style included, becomes this control's assigned style.
    // It is the same style object, not a clone; later changes on this control go into a fresh own
    // style.
    SetStyle(other.GetEffectiveStyle());
    SetRect(other.m_rect);
    m_overloadClass = other.m_overloadClass;
    m_toolTipProvider = other.m_toolTipProvider;
    m_toolTipFunction = other.m_toolTipFunction;
    RemoveAllChildren();
    m_renderer = other.m_renderer; // directly: the style copied above stays
    for (const VObjectRef<Ctrl>& child : sourceChildren)
    {
        if (child->IsDynamicCtrl()) continue;
        VObjectRef<Ctrl> copy = VFoundation::VObjectRefCast<Ctrl>(child->Copy());
        if (!copy) continue;
        // Init attaches the copy to this control, whose array then keeps it alive after the local
        // reference ends.
        copy->Init(copy->ID(), copy->GetRect(), this, nullptr);
        // Copies further down took their listeners earlier, inside child->Copy(), from their own
        // copied parent.
        copy->m_listeners = m_listeners;
    }
    return *this;
}

// The instance is made from the class record, so it has the most derived type, but the assignment
// is Ctrl's own. A subclass with values of its own has to override Copy to carry them over.
VObjectRef<VObject> Ctrl::Copy() const
{
    VObjectRef<Ctrl> copy = VFoundation::VObjectRefCast<Ctrl>(Class()->NewInstance());
    if (!copy) return {};
    *copy = *this;
    return VFoundation::VObjectRefCast<VObject>(copy);
}

// --- Geometry -----------------------------------------------------------------

void Ctrl::SetRect(int x, int y, int width, int height)
{
    const bool sizeChanged = width != m_rect.width || height != m_rect.height;
    // Must run before m_rect changes: the prefix of the cached handles contains the current size,
    // so afterwards the images of the old size would no longer be found.
    if (sizeChanged) ClearCachedImages();
    const TRect<int> old = m_rect;
    m_rect = {x, y, width, height};
    if (sizeChanged)
    {
        // From nothing, the children get their first layout from the new size.
        if (old.width == 0 && old.height == 0)
            AutoResizeChildren(m_rect, m_rect);
        else
            AutoResizeChildren(old, m_rect);
    }
    if (!(old == m_rect))
    {
        // The union covers both the place left and the place taken, in the parent's coordinates.
        // From (0, 0, 10, 10) to (20, 0, 10, 10) it is (0, 0, 30, 10).
        if (m_parent)
            m_parent->Invalidate(old.Union(m_rect), nullptr);
        else
            Invalidate();
    }
    // Sent last, so that listeners find the children already laid out. A plain move repaints but
    // sends nothing.
    if (sizeChanged) SendRectChanged();
}

void Ctrl::SetRect(const TPoint<int>& origin, const TSize<int>& size)
{
    SetRect(origin.x, origin.y, size.width, size.height);
}

void Ctrl::SetRect(const TRect<int>& rect)
{
    SetRect(rect.x, rect.y, rect.width, rect.height);
}

int Ctrl::SetRectAnimated(const TRect<int>& target, float durationMs, std::function<float(float)> curve,
                          std::function<void(Animation const*)> endFunction)
{
    CtrlRoot* root = GetRoot();
    if (!root)
    {
        // Without a root there is nothing to run an animation, so the target applies at once and
        // neither the curve nor endFunction is called.
        SetRect(target);
        return 0;
    }
    auto animation = std::make_shared<CtrlBoundsAnimation>(this, target, durationMs, std::move(curve));
    animation->SetEndFunction(std::move(endFunction));
    root->AddAnimation(animation);
    return 0;
}

void Ctrl::SendRectChanged()
{
    NotifyListeners(CtrlEvent::eRectChanged);
}

void Ctrl::SetPosition(int x, int y)
{
    const TRect<int> old = m_rect;
    m_rect.x = x;
    m_rect.y = y;
    AutoResizeChildren(old, m_rect);
}

// The control's own origin and the topmost control's count too: a button at (5, 5) in a panel at
// (10, 20) under a root at (0, 0) gives (15, 25).
TPoint<int> Ctrl::AbsoluteOffset() const
{
    TPoint<int> p;
    for (const Ctrl* c = this; c; c = c->m_parent)
    {
        p.x += c->m_rect.x;
        p.y += c->m_rect.y;
    }
    return p;
}

TRect<int> Ctrl::AbsRect() const
{
    const TPoint<int> p = AbsoluteOffset();
    return {p.x, p.y, m_rect.width, m_rect.height};
}

TPoint<int> Ctrl::AbsoluteToRelativePoint(const TPoint<int>& p) const
{
    const TPoint<int> offset = AbsoluteOffset();
    return {p.x - offset.x, p.y - offset.y};
}

// The result is in the ancestor's coordinates; for the direct parent it is the rect itself. An
// ancestor that is not in the chain acts like null, so every origin up to the top is added.
TRect<int> Ctrl::GetRectRelativeToParent(const Ctrl* ancestor) const
{
    TRect<int> r = m_rect;
    for (const Ctrl* c = m_parent; c && c != ancestor; c = c->m_parent)
    {
        r.x += c->m_rect.x;
        r.y += c->m_rect.y;
    }
    return r;
}

void Ctrl::SetAxisResizeMode(AxisResizeEdge edge, AxisResizeMode mode, float value)
{
    // The edge is the index into the four modes, so anything outside 0 to 3 is refused here.
    if (edge < Top || edge > AxisResizeEdge::Right) return;
    m_axisResize[edge] = {mode, value};
}

void Ctrl::SetAxisResizeModes(const AxisResizeInfo (&modes)[4])
{
    std::copy(std::begin(modes), std::end(modes), std::begin(m_axisResize));
}

Ctrl::AxisResizeInfo Ctrl::GetAxisResizeMode(AxisResizeEdge edge) const
{
    return edge < Top || edge > AxisResizeEdge::Right ? AxisResizeInfo() : m_axisResize[edge];
}

// A FixedNear edge with value 0 lies flush with the parent's same side, so preset 3 makes the
// child fill its parent: a parent of 200 by 100 gives (0, 0, 200, 100). The modes are stored here
// and take effect at the next layout.
void Ctrl::SetBoundsResizeMode(int mode)
{
    auto set = [this](int top, int left, int bottom, int right) {
        m_axisResize[Top] = {top, 0.0f};
        m_axisResize[Left] = {left, 0.0f};
        m_axisResize[AxisResizeEdge::Bottom] = {bottom, 0.0f};
        m_axisResize[AxisResizeEdge::Right] = {right, 0.0f};
    };
    switch (mode)
    {
    case 0: set(None, None, None, None); break;
    case 1: set(None, FixedNear, None, FixedNear); break;
    case 2: set(FixedNear, None, FixedNear, None); break;
    case 3: set(FixedNear, FixedNear, FixedNear, FixedNear); break;
    default: return;
    }
    m_boundsResizeMode = mode;
}

namespace {

constexpr int kTop = Ctrl::Top;
constexpr int kLeft = Ctrl::Left;
constexpr int kBottom = Ctrl::AxisResizeEdge::Bottom;
constexpr int kRight = Ctrl::AxisResizeEdge::Right;

// Nearest, halves away from zero.
int N(float v)
{
    return static_cast<int>(v >= 0.0f ? v + 0.5f : v - 0.5f);
}

// Used for Opposite values, which drop their fraction where the other modes round: 30.6 gives 30
// here and 31 from N.
int Trunc(float v)
{
    return static_cast<int>(v);
}

// The near edge (Top or Left) along one axis: the new position.
int PlaceNear(int mode, float value, int position, int extent, int newSize, int oldSize)
{
    switch (mode)
    {
    case Ctrl::Center: return newSize / 2 - extent / 2;
    case Ctrl::FixedNear: return N(value);
    case Ctrl::FixedFar: return newSize - N(value);
    case Ctrl::LockedFar: return position + extent + newSize - oldSize; // the old far edge plus the change, as skins expect
    case Ctrl::Relative: return N(static_cast<float>(newSize) * value);
    default: return position; // None, LockedNear, Opposite
    }
}

// The far edge (Bottom or Right): position may move (Center); gives the extent.
int PlaceFar(int mode, float value, int& position, int extent, int extent2, int newSize, int oldSize)
{
    if (mode == Ctrl::Center)
    {
        // Replaces whatever the near edge's mode gave, so a centred far edge decides the position.
        position = newSize / 2 - extent / 2;
        return extent2;
    }
    if (mode == Ctrl::Opposite) return extent2;
    int far = position + extent;
    switch (mode)
    {
    case Ctrl::FixedNear: far = newSize - N(value); break;
    case Ctrl::FixedFar: far = position + N(value); break;
    case Ctrl::LockedNear: far = far + newSize - oldSize; break;
    case Ctrl::LockedFar: far = position + newSize - oldSize; break; // the near edge plus the change, as skins expect
    case Ctrl::Relative: far = N(static_cast<float>(newSize) * value); break;
    default: break;
    }
    // A far edge at or before the near one gives an extent of 0, never a negative one.
    return far > position ? far - position : 0;
}

} // namespace

void Ctrl::AutoResizeChildren(const TRect<int>& oldRect, const TRect<int>& newRect)
{
    // A parent growing from 0 by 0 has no old layout to measure a change against; SetRect then
    // passes the new rect as both arguments, which gets past this check with a change of 0.
    if (!m_children || (oldRect.width == 0 && oldRect.height == 0)) return;
    const int oldW = oldRect.width;
    const int oldH = oldRect.height;
    const int newW = newRect.width;
    const int newH = newRect.height;
    // A child's SetRect may change this array (its listeners run): walk a copy.
    const std::vector<VObjectRef<Ctrl>> children(m_children->begin(), m_children->end());
    for (const VObjectRef<Ctrl>& child : children)
    {
        if (!child) continue; // a layout may keep an empty place
        const AxisResizeInfo* m = child->m_axisResize;
        if (m[kTop].mode == None && m[kLeft].mode == None && m[kBottom].mode == None && m[kRight].mode == None) continue;
        const TRect<int>& r = child->m_rect;
        int x = r.x;
        int y = r.y;
        const int w = r.width;
        const int h = r.height;
        // On each axis the near edge is placed first, since PlaceFar measures the extent from it.
        // With Top and Bottom both FixedNear at 10 in a height of 200, y becomes 10, the far edge
        // 190 and the height 180.
        y = PlaceNear(m[kTop].mode, m[kTop].value, y, h, newH, oldH);
        int h2 = h;
        if (m[kBottom].mode == Opposite) h2 = std::max(0, Trunc(m[kBottom].value));
        x = PlaceNear(m[kLeft].mode, m[kLeft].value, x, w, newW, oldW);
        int w2 = w;
        if (m[kRight].mode == Opposite) w2 = std::max(0, Trunc(m[kRight].value));
        h2 = PlaceFar(m[kBottom].mode, m[kBottom].value, y, h, h2, newH, oldH);
        // An Opposite near edge counts back from the far edge, so it has to wait until the extent
        // is known. With y 10, height 50 and a value of 30 it lands at 10 + 50 - 30 = 30.
        if (m[kTop].mode == Opposite) y = y + h2 - Trunc(m[kTop].value);
        w2 = PlaceFar(m[kRight].mode, m[kRight].value, x, w, w2, newW, oldW);
        if (m[kLeft].mode == Opposite) x = x + w2 - Trunc(m[kLeft].value);
        // A child whose size changes lays out its own children in turn, so the layout runs down
        // the tree from here.
        child->SetRect(TRect<int>(x, y, w2, h2));
    }
}

void Ctrl::LayoutChildrenUsingAutoSizing()
{
    // With the same rect twice the size change is 0, so the fixed, relative and centred edges are
    // worked out again from the current size.
    AutoResizeChildren(m_rect, m_rect);
    Invalidate();
}

// --- Tree ---------------------------------------------------------------------

bool Ctrl::AddChild(Ctrl* child)
{
    if (!child || child == this || IsDescendantOf(child)) return false; // no cycles
    // A child of another control moves: it must never sit in two arrays.
    if (child->m_parent && child->m_parent != this) return child->SetParent(this);
    // The array entry comes first: a child that is already in it is refused before its parent link
    // or the root notices are touched.
    if (!AddChildToArrayOnly(child)) return false;
    child->SetParentWithoutChangingParentArrays(this);
    return true;
}

// Changes the array and leaves the child's parent link alone; the caller sets that. The array is
// made with the first child, and the scan keeps a control from being listed twice.
bool Ctrl::AddChildToArrayOnly(Ctrl* child)
{
    if (!child) return false;
    if (!m_children) m_children = ChildArray::NewTyped();
    for (const VObjectRef<Ctrl>& c : *m_children)
        if (c.get() == child) return false;
    return m_children->AddObjectTyped(VObjectRef<Ctrl>(child));
}

bool Ctrl::RemoveChildFromArrayOnly(Ctrl* child)
{
    // Nothing to remove counts as success; false is kept for a child that is missing from an
    // existing array.
    if (!child || !m_children) return true;
    uint64_t index = 0;
    const uint64_t count = m_children->Count();
    while (index < count && (*m_children)[index].get() != child) ++index;
    if (index == count) return false;
    const KeepAlive keep(child); // the root is told after the entry goes
    Invalidate(child->m_rect, nullptr);
    m_children->RemoveObjectAtIndex(index);
    if (CtrlRoot* root = RootCtrlInterface()) root->CleanupChild(child);
    return true;
}

bool Ctrl::RemoveChild(Ctrl* child)
{
    if (!child) return true;
    // Removing a control that is another's child leaves the tree as it is.
    if (child->m_parent && child->m_parent != this) return false;
    const KeepAlive keep(child);
    // The link goes before the array entry, and clearing it still needs the old parent to reach
    // the root and clean up the child's subtree.
    child->SetParentWithoutChangingParentArrays(nullptr);
    return RemoveChildFromArrayOnly(child);
}

// Focus and modality are cleared here for direct children, while each is still linked. What lies
// deeper is handed to the root by CleanupChildren, when the child's link is cleared.
bool Ctrl::RemoveAllChildren()
{
    if (!m_children || m_children->IsEmpty()) return true;
    CtrlRoot* root = RootCtrlInterface();
    const Ctrl* modal = root ? root->GetModalCtrl() : nullptr;
    const Ctrl* focus = root ? root->GetFocusCtrl() : nullptr;
    const std::vector<VObjectRef<Ctrl>> children(m_children->begin(), m_children->end());
    for (auto it = children.rbegin(); it != children.rend(); ++it)
    {
        Ctrl* child = it->get();
        if (root && child == focus) root->ClearFocusCtrl();
        if (root && child == modal) root->ClearModalCtrl();
        child->SetParentWithoutChangingParentArrays(nullptr);
    }
    // Checked again, since the calls above can run overrides that change this control.
    if (m_children) m_children->RemoveAllObjects();
    Invalidate();
    return true;
}

bool Ctrl::RemoveChildren(const ChildArray* children)
{
    if (!children) return false;
    // The list may be this control's own child array, which shrinks with each removal, so a copy
    // is walked.
    const std::vector<VObjectRef<Ctrl>> list(children->begin(), children->end());
    for (auto it = list.rbegin(); it != list.rend(); ++it) RemoveChild(it->get());
    return true;
}

// Covers what lies below this control but not the control itself. It must run while the parent
// links are in place, since without a root it does nothing.
void Ctrl::CleanupChildren()
{
    CtrlRoot* root = RootCtrlInterface();
    if (!root || !m_children) return;
    const std::vector<VObjectRef<Ctrl>> children(m_children->begin(), m_children->end());
    for (const VObjectRef<Ctrl>& child : children)
    {
        child->CleanupChildren();
        root->CleanupChild(child.get());
    }
}

// The base passes the notice down the tree, so an override that does not call it keeps the notice
// from its children. The same holds for the two disconnect notices below.
void Ctrl::ConnectedToRoot()
{
    for (const VObjectRef<Ctrl>& child : Children()) child->ConnectedToRoot();
}

void Ctrl::AboutToBeDisconnectedFromRoot()
{
    // The last chance to drop the images: once the parent link is gone, ClearCachedImages finds no
    // root and returns.
    ClearCachedImages();
    for (const VObjectRef<Ctrl>& child : Children()) child->AboutToBeDisconnectedFromRoot();
}

void Ctrl::DisconnectedFromRoot()
{
    for (const VObjectRef<Ctrl>& child : Children()) child->DisconnectedFromRoot();
}

// Changes the link alone, for callers that handle the arrays themselves. ConnectedToRoot is sent
// when the root differs, so a move within one tree stays silent.
void Ctrl::SetParentWithoutChangingParentArrays(Ctrl* parent)
{
    if (parent == m_parent) return;
    const KeepAlive keep(this);
    if (parent)
    {
        CtrlRoot* before = RootCtrlInterface();
        m_parent = parent;
        CtrlRoot* after = RootCtrlInterface();
        if (after && after != before) ConnectedToRoot();
        return;
    }
    CleanupChildren();
    if (m_parent)
    {
        // Both notices run with the old parent still linked. They depend on a parent, not on a
        // root, so overrides may find RootCtrlInterface null.
        AboutToBeDisconnectedFromRoot();
        DisconnectedFromRoot();
    }
    m_parent = nullptr;
}

bool Ctrl::SetParent(Ctrl* parent)
{
    if (parent == m_parent) return true;
    if (parent == this || (parent && parent->IsDescendantOf(this))) return false; // no cycles
    // The old parent's array may hold the last reference, and this control is used after it leaves
    // that array.
    const KeepAlive keep(this);
    if (parent)
    {
        CtrlRoot* before = RootCtrlInterface();
        // The old entry goes while m_parent still names the old parent; the new link is in place
        // before the new parent's array takes the control.
        if (m_parent) m_parent->RemoveChildFromArrayOnly(this);
        m_parent = parent;
        const bool added = parent->AddChildToArrayOnly(this);
        CtrlRoot* after = RootCtrlInterface();
        if (after && after != before) ConnectedToRoot();
        return added;
    }
    CleanupChildren();
    if (m_parent)
    {
        AboutToBeDisconnectedFromRoot();
        m_parent->RemoveChildFromArrayOnly(this);
        DisconnectedFromRoot();
    }
    m_parent = nullptr;
    return true;
}

bool Ctrl::IsDescendantOf(const Ctrl* ancestor) const
{
    if (!ancestor) return false;
    for (const Ctrl* c = m_parent; c; c = c->m_parent)
        if (c == ancestor) return true;
    return false;
}

// The parent is set before the rect, so the first repaint request goes to it. The listener comes
// last and so does not hear the rect change made here.
bool Ctrl::Init(int id, const TRect<int>& rect, Ctrl* parent, ICtrlListener* listener)
{
    SetID(id);
    SetParent(parent);
    SetRect(rect);
    if (listener) SetListener(listener, CtrlEvent::GetDefaultEventList());
    return true;
}

// Climbs by recursion and ends in null at the top, so a root is found only where an override
// further up answers.
CtrlRoot* Ctrl::RootCtrlInterface() const
{
    return m_parent ? m_parent->RootCtrlInterface() : nullptr;
}

Ctrl* Ctrl::ParentCtrlWithClass(const VClass* cls) const
{
    if (!cls) return nullptr;
    for (Ctrl* c = m_parent; c; c = c->m_parent)
        if (c->IsKindOfClass(cls)) return c;
    return nullptr;
}

// Compares the class record itself, so a parent of a derived class does not match, unlike in
// ParentCtrlWithClass.
Ctrl* Ctrl::GetParentWithClass(const VClass* cls) const
{
    for (Ctrl* c = m_parent; c; c = c->m_parent)
        if (c->Class() == cls) return c;
    return nullptr;
}

// --- Finding ------------------------------------------------------------------

namespace {

// Tests the children, not the starting control itself.
template <class Match>
Ctrl* FindFirst(const Ctrl& from, const Match& match, bool recursive)
{
    for (const VObjectRef<Ctrl>& child : from.Children())
    {
        if (match(*child)) return child.get();
        if (recursive)
            if (Ctrl* found = FindFirst(*child, match, true)) return found;
    }
    return nullptr;
}

} // namespace

Ctrl* Ctrl::GetChildWithName(const SString& name, bool recursive) const
{
    const std::string& text = name.StdString();
    return FindFirst(*this, [&text](const Ctrl& c) { return c.m_name.StdString() == text; }, recursive);
}

Ctrl* Ctrl::GetChildWithDisplayName(const SString& name, bool recursive) const
{
    const std::string& text = name.StdString();
    return FindFirst(*this, [&text](const Ctrl& c) { return c.m_displayName.StdString() == text; }, recursive);
}

Ctrl* Ctrl::GetChildWithNameAndClass(const SString& name, const VClass* cls, bool recursive) const
{
    Ctrl* found = GetChildWithName(name, recursive);
    // Tests the first control of that name; when it has another class the answer is null, even if
    // a later one of the same name would fit.
    return found && found->IsKindOfClass(cls) ? found : nullptr;
}

void Ctrl::AppendWithClass(const Ctrl& from, const VClass* cls, const std::function<void(Ctrl*)>& add, bool recursive)
{
    for (const VObjectRef<Ctrl>& child : from.Children())
    {
        if (child->IsKindOfClass(cls)) add(child.get());
        if (recursive) AppendWithClass(*child, cls, add, true);
    }
}

void Ctrl::GetChildrenWithClass(const VClass* cls, std::vector<VObjectRef<Ctrl>>& out, bool recursive) const
{
    AppendWithClass(*this, cls, [&out](Ctrl* c) { out.emplace_back(c); }, recursive);
}

void Ctrl::GetChildrenWithClass(const VClass* cls, ChildArray* out, bool recursive) const
{
    if (!out) return;
    AppendWithClass(*this, cls, [out](Ctrl* c) { out->AddObjectTyped(VObjectRef<Ctrl>(c)); }, recursive);
}

// Null entries sort before every control, and equal arguments give false, as a sort's less-than
// needs.
bool Ctrl::CompareFnZOrder(const Ctrl* a, const Ctrl* b)
{
    if (a == b) return false;
    if (!a) return true;
    if (!b) return false;
    return a->m_zOrder < b->m_zOrder;
}

void Ctrl::SortChildrenByZOrder(bool recursive)
{
    if (!m_children) return;
    if (recursive)
        for (const VObjectRef<Ctrl>& child : *m_children) child->SortChildrenByZOrder(true);
    m_children->SortWithComparisonFn(&CompareFnZOrder);
}

// Without out or parent, *out keeps its old value; after a failed search or a wrong class it is
// null. The listener is added to those already there, and the id is changed on success only.
bool Ctrl::Connect(Ctrl** out, Ctrl* parent, const SString& name, int id, const VClass* cls, ICtrlListener* listener,
                   bool)
{
    if (!out || !parent) return false;
    *out = parent->GetChildWithName(name, true);
    if (!*out) return false;
    if (cls && !(*out)->IsKindOfClass(cls))
    {
        *out = nullptr;
        return false;
    }
    if (listener) (*out)->AddListener(listener, CtrlEvent::GetDefaultEventList());
    (*out)->SetID(id);
    return true;
}

// --- Identity, state, style ---------------------------------------------------

void Ctrl::SetDisplayName(const SString& name)
{
    if (name.StdString() == m_displayName.StdString()) return;
    m_displayName = name;
    Invalidate();
}

bool Ctrl::IsHierarchyVisible() const
{
    for (const Ctrl* c = this; c; c = c->m_parent)
        if (!c->m_visible) return false;
    return true;
}

void Ctrl::SetUserEnableState(bool enabled)
{
    SetVisible(enabled);
    SetEnabled(enabled);
}

void Ctrl::SetStyle(const VObjectRef<CtrlStyle>& style)
{
    // A new style replaces what the control had changed of the old one.
    const bool hadOwn = static_cast<bool>(m_ownStyle);
    m_ownStyle = nullptr;
    // Styles are compared by identity. Assigning the same one again matters only when an own style
    // was dropped, since then the look still changes.
    if (m_style.get() == style.get())
    {
        if (hadOwn) StyleHasChanged();
        return;
    }
    m_style = style;
    StyleHasChanged();
}

VObjectRef<CtrlStyle> Ctrl::AllocateNewStyle() const
{
    return VFoundation::MakeRef<CtrlStyle>();
}

void Ctrl::SetRenderer(const VObjectRef<GraphicsRenderer>& renderer)
{
    if (!renderer || renderer.get() == m_renderer.get()) return;
    m_renderer = renderer;
    // The plain and the cached renderer leave the styles alone, so SetDrawingCacheUID can switch
    // between them without changing the look.
    if (renderer.get() == GraphicsRenderer::DefaultRenderer()) return;
    if (renderer.get() == CachedGraphicsRenderer::SharedRenderer()) return;
    // The renderer's look replaces the control's; no redraw of its own.
    m_ownStyle = nullptr;
    VObjectRef<CtrlStyle> style = renderer->NewRendererStyle();
    m_style = style ? style : AllocateNewStyle();
}

void Ctrl::SetDrawingCacheUID(const SString& uid)
{
    const bool cached = m_renderer && m_renderer->IsKindOfClass(CachedGraphicsRenderer::TheClass());
    if (uid.IsEmpty())
    {
        m_drawingCacheUID = SString();
        // A renderer other than the cached one stays when the UID goes, while setting a UID
        // replaces any renderer that is not a cached one.
        if (cached) SetRenderer(GraphicsRenderer::DefaultRenderer());
        return;
    }
    if (uid.StdString() == m_drawingCacheUID.StdString()) return;
    m_drawingCacheUID = uid;
    if (!cached) SetRenderer(CachedGraphicsRenderer::SharedRenderer());
}

SString Ctrl::GetDefaultLayerStateInfoPostfix() const
{
    // Two ints take at most 11 characters each, so the longest text is 24 characters and the
    // terminator. A control of 120 by 24 gives "_120x24".
    char text[32];
    std::snprintf(text, sizeof text, "_%dx%d", m_rect.width, m_rect.height);
    return SString(text);
}

SString Ctrl::GetLayerStateInfoPrefix() const
{
    // Without a UID the prefix has to be empty: the size alone would match images that are not
    // this control's. A UID "knob" at 40 by 40 gives "knob_40x40".
    if (m_drawingCacheUID.IsEmpty()) return SString();
    std::string prefix = m_drawingCacheUID.StdString();
    prefix.append(GetDefaultLayerStateInfoPostfix().StdString());
    return SString(prefix);
}

// Works from the current size and UID, so it has to be called before either changes for the old
// images to be found.
void Ctrl::ClearCachedImages()
{
    CtrlRoot* root = RootCtrlInterface();
    if (!root) return;
    for (const SString& handle : GetAllLayerStateInfo())
        if (!handle.IsEmpty()) root->RemoveCachedImageIfExists(handle);
    const SString prefix = GetLayerStateInfoPrefix();
    if (!prefix.IsEmpty()) root->RemoveCachedImagesWithPrefix(prefix);
}

VObjectRef<CtrlStyle> Ctrl::GetEffectiveStyle() const
{
    if (m_ownStyle) return m_ownStyle;
    if (m_style) return m_style;
    return CtrlStyle::GetClassStyle(Class());
}

CtrlStyle& Ctrl::OwnStyle()
{
    ConstructInheritedStyle();
    return *m_ownStyle;
}

// Does nothing when an own style exists, so earlier changes are kept. The assigned style, or else
// the class's, becomes the parent. It does not call StyleHasChanged; the callers do so after their
// change.
void Ctrl::ConstructInheritedStyle()
{
    if (m_ownStyle) return;
    VObjectRef<CtrlStyle> own = m_renderer ? m_renderer->NewRendererStyle() : VObjectRef<CtrlStyle>();
    if (!own) own = AllocateNewStyle();
    own->AddParentStyle(m_style ? m_style : CtrlStyle::GetClassStyle(Class()));
    m_ownStyle = own;
}

void Ctrl::SetStyleAttributesFromStyle(const VObjectRef<CtrlStyle>& style)
{
    ConstructInheritedStyle();
    m_ownStyle->AppendAttributesFromStyle(style);
    StyleHasChanged();
}

void Ctrl::ClearStyleAttribute(unsigned index)
{
    if (!m_ownStyle) return;
    m_ownStyle->ClearAttribute(index);
    StyleHasChanged();
}

void Ctrl::ClearStyleAttributes(unsigned first, unsigned end)
{
    // The range is half open: first 2 and end 5 clears 2, 3 and 4. StyleHasChanged follows even
    // without an own style, unlike in ClearStyleAttribute.
    if (m_ownStyle)
        for (unsigned i = first; i < end; ++i) m_ownStyle->ClearAttribute(i);
    StyleHasChanged();
}

// The assigned style stays, so the control falls back to it, or to the class's style when none is
// assigned.
void Ctrl::RevertToParentStyle()
{
    m_ownStyle = nullptr;
    StyleHasChanged();
}

} // namespace VCtrl
