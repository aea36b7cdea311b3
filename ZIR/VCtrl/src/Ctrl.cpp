#include "Ctrl.h"

#include "PlatformHooks.h"

#include <algorithm>
#include <cmath>

namespace VCtrl {

V_IMPLEMENT_CLASS(Ctrl, VObject)
V_IMPLEMENT_CLASS(CtrlToolTip, VObject)
V_IMPLEMENT_CLASS(CtrlBoundsAnimation, VObject)
V_IMPLEMENT_CLASS(CtrlRoot, Ctrl)

// --- Ctrl ----------------------------------------------------------------------

Ctrl::Ctrl(VClass* cls) : VObject(cls ? cls : TheClass()) {}

Ctrl::~Ctrl()
{
    for (const VObjectRef<Ctrl>& child : m_children) child->m_parent = nullptr;
}

void Ctrl::Init(int id, const TRect<int>& rect, Ctrl* parent, void* listener)
{
    m_id = id;
    m_rect = rect;
    m_listener = listener;
    if (m_parent != parent)
    {
        VObjectRef<Ctrl> keep(this); // the old parent may hold the only reference
        if (m_parent) m_parent->RemoveChild(this);
        if (parent) parent->AddChild(this);
    }
}

bool Ctrl::IsVisibleWithParents() const
{
    for (const Ctrl* c = this; c; c = c->m_parent)
        if (!c->m_visible) return false;
    return true;
}

void Ctrl::SetListener(ICtrlListener* listener, int eventMask)
{
    m_eventListener = listener;
    m_eventMask = listener ? eventMask : 0;
}

void Ctrl::SetListener(int eventMask, EventFunction function)
{
    m_eventFunction = std::move(function);
    m_eventFunctionMask = m_eventFunction ? eventMask : 0;
}

bool Ctrl::SendEvent(CtrlEvent event)
{
    event.sender = this;
    bool heard = false;
    if (m_eventListener && (event.eventID & m_eventMask) != 0)
    {
        m_eventListener->CtrlEventReceived(event);
        heard = true;
    }
    if ((event.eventID & m_eventFunctionMask) != 0)
    {
        // The function may replace itself: run a copy.
        const EventFunction function = m_eventFunction;
        function(event);
        heard = true;
    }
    return heard;
}

SValue Ctrl::GetStyleAttribute(int index) const
{
    const auto found = m_style.find(index);
    return found == m_style.end() ? SValue() : found->second;
}

CtrlRoot* Ctrl::GetRoot()
{
    return m_parent ? m_parent->GetRoot() : nullptr;
}

void Ctrl::AddChild(Ctrl* child)
{
    if (!child || child->m_parent == this) return;
    VObjectRef<Ctrl> keep(child);
    if (child->m_parent) child->m_parent->RemoveChild(child);
    child->m_parent = this;
    m_children.push_back(keep);
}

void Ctrl::RemoveChild(Ctrl* child)
{
    for (auto it = m_children.begin(); it != m_children.end(); ++it)
    {
        if (it->get() == child)
        {
            child->m_parent = nullptr;
            m_children.erase(it);
            return;
        }
    }
}

void Ctrl::RemoveAllChildren()
{
    std::vector<VObjectRef<Ctrl>> children;
    children.swap(m_children);
    for (const VObjectRef<Ctrl>& child : children) child->m_parent = nullptr;
}

Ctrl* Ctrl::GetChildWithName(const std::string& name, bool deep) const
{
    for (const VObjectRef<Ctrl>& child : m_children)
    {
        if (child->m_name == name) return child.get();
        if (deep)
            if (Ctrl* found = child->GetChildWithName(name, true)) return found;
    }
    return nullptr;
}

void Ctrl::GetChildrenWithClass(const VClass* cls, std::vector<VObjectRef<Ctrl>>& out, bool deep) const
{
    for (const VObjectRef<Ctrl>& child : m_children)
    {
        if (child->IsKindOfClass(cls)) out.push_back(child);
        if (deep) child->GetChildrenWithClass(cls, out, true);
    }
}

void Ctrl::Invalidate()
{
    if (CtrlRoot* root = GetRoot()) root->Invalidate();
}

// --- CtrlToolTip -------------------------------------------------------------------

CtrlToolTip::CtrlToolTip(VClass* cls) : VObject(cls ? cls : TheClass()) {}

// --- CtrlBoundsAnimation -------------------------------------------------------------

CtrlBoundsAnimation::CtrlBoundsAnimation(Ctrl* control, const TRect<int>& end, float durationMs, Curve curve)
    : VObject(TheClass()), m_control(control), m_endRect(end), m_durationMs(durationMs), m_curve(curve)
{
    if (control) m_startRect = control->GetRect();
}

bool CtrlBoundsAnimation::Step(double tickMs)
{
    if (m_finished) return true;
    if (!m_control)
    {
        m_finished = true;
        return true;
    }
    m_elapsedMs += tickMs;
    const double linear = m_durationMs > 0.0f ? std::min(1.0, m_elapsedMs / m_durationMs) : 1.0;
    if (linear >= 1.0)
    {
        m_control->SetRect(m_endRect);
        m_control->Invalidate();
        m_finished = true;
        if (m_end) m_end(this);
        return true;
    }
    const double t = m_curve ? m_curve(static_cast<float>(linear)) : linear;
    auto lerp = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    m_control->SetRect({lerp(m_startRect.x, m_endRect.x), lerp(m_startRect.y, m_endRect.y),
                        lerp(m_startRect.width, m_endRect.width), lerp(m_startRect.height, m_endRect.height)});
    m_control->Invalidate();
    return false;
}

// --- CtrlRoot ------------------------------------------------------------------------

CtrlRoot::CtrlRoot(VClass* cls) : Ctrl(cls ? cls : TheClass()) {}

CtrlRoot::CtrlRoot(IScalingFactorDelegate* delegate, const TRect<int>& rect, VClass* cls)
    : Ctrl(cls ? cls : TheClass()), m_delegate(delegate)
{
    SetRect(rect);
}

CtrlRoot::~CtrlRoot()
{
    if (m_tickID) VFoundation::Platform::RemoveUserInterfaceTickFunction(m_tickID);
}

void CtrlRoot::AddAnimation(CtrlBoundsAnimation* animation)
{
    if (!animation) return;
    m_animations.emplace_back(animation);
    if (!m_tickID) m_tickID = VFoundation::Platform::AddUserInterfaceTickFunction([this] { Tick(); });
}

void CtrlRoot::Tick()
{
    // An end function may add or remove animations: step a copy.
    std::vector<VObjectRef<CtrlBoundsAnimation>> running = m_animations;
    for (const VObjectRef<CtrlBoundsAnimation>& animation : running)
    {
        if (animation->Step(kTickMs))
        {
            auto it = std::find(m_animations.begin(), m_animations.end(), animation);
            if (it != m_animations.end()) m_animations.erase(it);
        }
    }
}

void CtrlRoot::Uninitialize()
{
    m_animations.clear();
    m_focus = nullptr;
    RemoveAllChildren();
}

} // namespace VCtrl
