#include "CtrlRoot.h"

#include "PlatformHooks.h"

#include <algorithm>
#include <cmath>

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlToolTip, VObject)
V_IMPLEMENT_CLASS(CtrlBoundsAnimation, VObject)
V_IMPLEMENT_CLASS(CtrlRoot, Ctrl)

// --- CtrlToolTip ----------------------------------------------------------------

CtrlToolTip::CtrlToolTip(VClass* cls) : VObject(cls ? cls : TheClass()) {}

// --- CtrlBoundsAnimation ----------------------------------------------------------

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
    m_control->SetRect(TRect<int>(lerp(m_startRect.x, m_endRect.x), lerp(m_startRect.y, m_endRect.y),
                                  lerp(m_startRect.width, m_endRect.width), lerp(m_startRect.height, m_endRect.height)));
    m_control->Invalidate();
    return false;
}

// --- CtrlRoot -----------------------------------------------------------------------

CtrlRoot::CtrlRoot(VClass* cls) : Ctrl(cls ? cls : TheClass()) {}

CtrlRoot::CtrlRoot(IScalingFactorDelegate* delegate, const TRect<int>& rect, VClass* cls)
    : Ctrl(cls ? cls : TheClass()), m_delegate(delegate)
{
    SetRect(rect);
}

CtrlRoot::~CtrlRoot()
{
    if (m_tickID) VFoundation::Platform::RemoveUserInterfaceTickFunction(m_tickID);
    m_focus = nullptr;
    m_modal = nullptr;
    m_animations.clear();
}

void CtrlRoot::Invalidate(const TRect<int>& rect, Ctrl*)
{
    ++m_invalidations;
    if (rect.IsEmpty()) return;
    m_invalid = m_invalid.IsEmpty() ? rect : m_invalid.Union(rect);
}

TRect<int> CtrlRoot::TakeInvalidRect()
{
    const TRect<int> taken = m_invalid;
    m_invalid = {};
    return taken;
}

void CtrlRoot::CleanupChild(const Ctrl* control)
{
    if (!control) return;
    if (m_focus.get() == control) m_focus = nullptr;
    if (m_modal.get() == control) m_modal = nullptr;
}

void CtrlRoot::AutoResizeChildren(const TRect<int>& oldRect, const TRect<int>& newRect)
{
    if (m_suspendAutoResize) return;
    Ctrl::AutoResizeChildren(oldRect, newRect);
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
    m_modal = nullptr;
    RemoveAllChildren();
}

} // namespace VCtrl
