#include "CtrlRoot.h"

#include "OffscreenGraphicsContext.h"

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

std::shared_ptr<OffscreenGraphicsContext> CtrlRoot::GetOffscreenGraphicsContext() const
{
    return std::make_shared<OffscreenGraphicsContext>();
}

void CtrlRoot::SetCachedImage(const VFoundation::SString& handle, const VObjectRef<VImage>& image)
{
    m_imageCache[handle.StdString()] = image;
}

void CtrlRoot::RemoveCachedImageIfExists(const VFoundation::SString& handle)
{
    m_imageCache.erase(handle.StdString());
}

void CtrlRoot::RemoveCachedImagesWithPrefix(const VFoundation::SString& prefix)
{
    const std::string& text = prefix.StdString();
    for (auto it = m_imageCache.lower_bound(text); it != m_imageCache.end() && it->first.starts_with(text);)
        it = m_imageCache.erase(it);
}

std::vector<VObjectRef<VImage>> CtrlRoot::GetCachedImagesForHandles(
    const std::vector<std::pair<VFoundation::SString, TRect<int>>>& handles) const
{
    std::vector<VObjectRef<VImage>> images;
    images.reserve(handles.size());
    for (const auto& entry : handles)
    {
        const auto found = entry.first.IsEmpty() ? m_imageCache.end() : m_imageCache.find(entry.first.StdString());
        images.push_back(found == m_imageCache.end() ? VObjectRef<VImage>() : found->second);
    }
    return images;
}

std::vector<VObjectRef<VImage>> CtrlRoot::GetAllCachedImages() const
{
    std::vector<VObjectRef<VImage>> images;
    images.reserve(m_imageCache.size());
    for (const auto& entry : m_imageCache) images.push_back(entry.second);
    return images;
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
