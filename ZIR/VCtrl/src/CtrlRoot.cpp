#include "CtrlRoot.h"

#include "Animation.h"
#include "PlatformHooks.h"

#include <algorithm>
#include <cmath>

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlToolTip, VObject)
V_IMPLEMENT_CLASS(CtrlRoot, Ctrl)

// --- CtrlToolTip ----------------------------------------------------------------

CtrlToolTip::CtrlToolTip(VClass* cls) : VObject(cls ? cls : TheClass()) {}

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

void CtrlRoot::AddAnimation(const std::shared_ptr<Animation>& animation)
{
    if (!animation) return;
    m_animations.push_back(animation);
    if (!m_tickID) m_tickID = VFoundation::Platform::AddUserInterfaceTickFunction([this] { Tick(); });
}

void CtrlRoot::RemoveAnimation(const std::shared_ptr<Animation>& animation)
{
    auto it = std::find(m_animations.begin(), m_animations.end(), animation);
    if (it != m_animations.end()) m_animations.erase(it);
}

void CtrlRoot::Tick()
{
    if (m_animations.empty()) return;
    // An end function may add or remove animations: advance a copy, then drop
    // the finished ones.
    const std::list<std::shared_ptr<Animation>> running = m_animations;
    for (const std::shared_ptr<Animation>& animation : running) animation->Advance(static_cast<float>(kTickMs));
    for (const std::shared_ptr<Animation>& animation : running)
        if (animation->IsFinished()) RemoveAnimation(animation);
}

void CtrlRoot::Uninitialize()
{
    m_animations.clear();
    m_focus = nullptr;
    m_modal = nullptr;
    RemoveAllChildren();
}

} // namespace VCtrl
