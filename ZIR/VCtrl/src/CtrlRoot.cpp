/*
 * Forms the top of a control tree: it collects the invalid rectangles, runs the animations and
 * paints the tree for a host view. JoinTheTick starts a timer pass that advances the animations
 * first and then hands the collected rectangles to the view, converted by HostRectForRootRect to
 * scaled coordinates counted from the bottom. A paint runs as BeginDrawing, Draw and EndDrawing
 * over one graphics context that is kept between paints. Image cache, option menu and edit boxes
 * are shared by the whole tree; a change of scale drops the images and the edit boxes.
 */
#include "CtrlRoot.h"

#include "Animation.h"
#include "CStaticTimer.h"
#include "CocoaConvert.h"
#include "CtrlKeepAlive.h"
#include "GraphicsContextQuartz.h"
#include "GraphicsContextScopes.h"
#include "OffscreenGraphicsContext.h"
#include "VColour.h"

#include <algorithm>
#include <cmath>

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlRoot, Ctrl)

namespace {
constexpr float kFactorEpsilon = 1e-6f;
} // namespace

CtrlRoot::CtrlRoot(VClass* cls) : CtrlRoot(nullptr, TRect<int>(0, 0, 100, 100), cls) {}

// The delegate is set before SetRect, which divides by the scaling factor. It is asked again
// whenever the factor is needed, so it has to stay alive as long as the root is used.
CtrlRoot::CtrlRoot(IScalingFactorDelegate* delegate, const TRect<int>& rect, VClass* cls)
    : Ctrl(cls ? cls : TheClass()), CAutoTimerCallback(1), m_delegate(delegate)
{
    m_dragMapper.SetOwner(this);
    m_animationStart = CStaticTimer::ReadClock();
    m_animationClockRunning = true;
    SetToolTipEnabled(true);
    SetZOrder(0);
    SetRect(rect);
}

void CtrlRoot::JoinTheTick()
{
    // Not from the constructor: a pass on a housekeeping thread would find a
    // subclass half built. The tick serves animations and the host view, so
    // the root joins with the first of them.
    if (m_ticking) return;
    // Set once and tested above, so hosting the root and adding animations can both call this
    // without starting the timer twice.
    m_ticking = true;
    // Time spent outside the tick is no animation time: without this the
    // first animation of a root made long before would jump to its end.
    m_animationStart = CStaticTimer::ReadClock();
    // Comes last, as a pass may run on another thread at once and must find the new start time.
    StartTimerCallbacks();
}

CtrlRoot::~CtrlRoot()
{
    // First, not last: a pass may run on a housekeeping thread, and one that
    // reached a root half destroyed would free it twice. A running pass is
    // waited for.
    m_closing.store(true, std::memory_order_release);
    StopTimerCallbacks();
    // Still needs the tree: it sends OnMouseExited to the hovered control, so it runs before the
    // children go.
    Uninitialize();
    // The menu may still hang under a parent, which would keep it in its list after the root lets
    // go.
    if (m_optionMenu && m_optionMenu->GetParent()) m_optionMenu->GetParent()->RemoveChild(m_optionMenu.get());
    m_optionMenu = nullptr;
    // Focus, modal and hover are cleared while the children still exist, so no pointer to a
    // removed control is left behind.
    SetFocusCtrl(nullptr);
    SetModalCtrl(nullptr);
    SetHoverCtrl(nullptr);
    RemoveAllChildren();
    if (m_context)
    {
        m_imageCache.clear();
        m_context->ClearAllCaches();
        m_context.reset();
    }
}

// --- Hosting --------------------------------------------------------------------------

void CtrlRoot::InitializeWithNSView(void* parentView, const TRect<int>& rect)
{
    JoinTheTick();
    m_hostView = CocoaConvert::CreateNSView(this, rect);
    // Without a view the root still ticks, but ATC_Tick flushes nothing and the invalid rectangles
    // stay in the list.
    if (!m_hostView) return;
    CocoaConvert::AddSubview(parentView, m_hostView);
    // In a flipped parent the requested origin is dropped: (10, 20, 300, 200) becomes (0, 0, 300,
    // 200). Otherwise the frame given to CreateNSView stands.
    if (CocoaConvert::IsViewFlipped(parentView))
        CocoaConvert::SetFrame(m_hostView, TRect<int>(0, 0, rect.width, rect.height));
}

void CtrlRoot::Initialize(void* parentView, int x, int y, int width, int height)
{
    InitializeWithNSView(parentView, TRect<int>(x, y, width, height));
}

// Can run more than once, as the destructor calls it again: the view pointer is cleared, so a
// second call destroys nothing. The tick is not left here, and animations go on without a view.
void CtrlRoot::Uninitialize()
{
    DropPopupEditBoxes();
    // The window goes and the pointer with it: a control lit under it must
    // not come back lit in the next window.
    if (Ctrl* previous = GetHoverCtrl(); previous && previous != this)
    {
        // The handler may drop the last other reference to the control, so it is held until the
        // call returns. Hover is cleared first, so the control no longer finds itself hovered.
        const KeepAlive keepOld(previous);
        SetHoverCtrl(nullptr);
        previous->OnMouseExited();
    }
    HideToolTipIfAny();
    if (m_hostView)
    {
        CocoaConvert::DestroyNSView(m_hostView);
        m_hostView = nullptr;
    }
    if (m_tooltip) m_tooltip->Uninitialise();
}

void CtrlRoot::SetRect(int x, int y, int width, int height) { SetRectAndResizeParent(x, y, width, height); }

void CtrlRoot::SetRect(const TPoint<int>& origin, const TSize<int>& size)
{
    SetRectAndResizeParent(origin.x, origin.y, size.width, size.height);
}

void CtrlRoot::SetRect(const TRect<int>& rect) { SetRectAndResizeParent(rect.x, rect.y, rect.width, rect.height); }

void CtrlRoot::SetRectAndResizeParent(int x, int y, int width, int height)
{
    if (m_hostView)
    {
        // The autoresizing mask is zero while the frame is set and is put back afterwards, so no
        // automatic resizing mixes with the explicit one.
        const unsigned mask = CocoaConvert::GetAutoresizingMask(m_hostView);
        CocoaConvert::SetAutoresizingMask(m_hostView, 0);
        CocoaConvert::SetFrame(m_hostView, TRect<int>(x, y, width, height));
        CocoaConvert::SetAutoresizingMask(m_hostView, mask);
        CocoaConvert::SetNeedsDisplay(m_hostView);
    }
    // The view takes the size as given, the tree the size divided by the factor and rounded up, so
    // it covers the last partial unit: 301 by 200 at 1.5 becomes 201 by 134. The origin is not
    // scaled.
    const float s = GetScalingFactor();
    Ctrl::SetRect(x, y, static_cast<int>(std::ceil(static_cast<float>(width) / s)),
                  static_cast<int>(std::ceil(static_cast<float>(height) / s)));
}

// --- Scaling --------------------------------------------------------------------------

bool CtrlRoot::IsRunningWithFractionalScaling() const
{
    if (!m_delegate) return false;
    const float f = m_delegate->GetScalingFactor();
    // 1.5 counts as fractional, 2.0 does not. A factor just under a whole number does, since 1.999
    // has the floor 1.
    return std::fabs(f - std::floor(f)) >= kFactorEpsilon;
}

// Holds for whole factors such as 2.0, not for 1.5, and also when there is no delegate.
bool CtrlRoot::IsRunningWithRationalScaling() const
{
    if (!m_delegate) return true;
    const float f = m_delegate->GetScalingFactor();
    return std::fabs(f - std::floor(f)) <= kFactorEpsilon;
}

void CtrlRoot::SetScalingFactor(float factor)
{
    if (!m_delegate) return;
    const float before = m_delegate->GetScalingFactor();
    if (std::fabs(factor - before) >= kFactorEpsilon)
    {
        m_delegate->SetScalingFactor(factor);
        m_delegate->ScalingFactorChanged();
    }
    // The factor is read back because the delegate has the last word: if it kept 1.0 when asked
    // for 1.5, nothing was rendered at a wrong scale and the caches stay.
    if (std::fabs(m_delegate->GetScalingFactor() - before) < kFactorEpsilon) return;
    if (m_context) m_context->ClearAllCaches();
    DropPopupEditBoxes();
    m_imageCache.clear();
    Invalidate();
}

// --- Invalid rectangles ----------------------------------------------------------------

void CtrlRoot::Invalidate()
{
    // The list holds rectangles in root space, so the offset is the absolute one.
    const TPoint<int> offset = AbsoluteOffset();
    Invalidate(offset.x, offset.y, Width(), Height(), this);
}

void CtrlRoot::Invalidate(const TRect<int>& rect, Ctrl* sender) { Invalidate(rect.x, rect.y, rect.width, rect.height, sender); }

// Does not treat empty input specially: (0, 0, 0, 0) with (50, 50, 10, 10) gives (0, 0, 60, 60).
// Callers that may meet empty rectangles have to sort them out first.
TRect<int> CtrlRoot::UnionOfRects(const TRect<int>& a, const TRect<int>& b)
{
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    const int right = std::max(a.x + a.width, b.x + b.width);
    const int bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

void CtrlRoot::Invalidate(int x, int y, int width, int height, Ctrl*)
{
    ++m_invalidations;
    const TRect<int> r(x, y, width, height);
    const TRect<int> whole(0, 0, Width(), Height());
    if (r == whole)
    {
        // The whole area makes the other entries pointless, so it replaces them and stands alone
        // in the list.
        m_invalidRects.assign(1, r);
        return;
    }
    if (m_invalidRects.empty())
    {
        m_invalidRects.push_back(r);
        return;
    }
    // The whole area is already listed, so nothing can be added to it.
    if (m_invalidRects.size() == 1 && m_invalidRects.front() == whole) return;
    // Branch-free tests: a tick may see a thousand invalidations over a
    // list of a hundred rectangles.
    const int right = r.x + r.width;
    const int bottom = r.y + r.height;
    for (TRect<int>& listed : m_invalidRects)
    {
        const bool inside = (listed.x >= r.x) & (listed.y >= r.y) & (listed.x + listed.width <= right) &
                            (listed.y + listed.height <= bottom);
        if (inside)
        {
            // Only the first entry that r covers is replaced. Others it covers stay, which may
            // repaint an area twice but loses none.
            listed = r;
            return;
        }
    }
    // With a fractional factor FlushInvalidRects joins everything into one box anyway, so growing
    // a touching entry costs nothing there and keeps the list short. Shared edges count as
    // touching.
    if (IsRunningWithFractionalScaling())
    {
        for (TRect<int>& listed : m_invalidRects)
        {
            const bool apart = listed.x > r.x + r.width || r.x > listed.x + listed.width ||
                               listed.y > r.y + r.height || r.y > listed.y + listed.height;
            if (apart) continue;
            listed = UnionOfRects(listed, r);
            return;
        }
    }
    m_invalidRects.push_back(r);
}

void CtrlRoot::MergeTouchingRects(std::vector<TRect<int>>& rects)
{
    std::erase_if(rects, [](const TRect<int>& r) { return r.IsEmpty(); });
    const auto covers = [](const TRect<int>& a, const TRect<int>& b) {
        return a.x <= b.x && a.y <= b.y && a.x + a.width >= b.x + b.width && a.y + a.height >= b.y + b.height;
    };
    // Joins only where the union covers no area outside the two: one contains the other, or they
    // share a full side's span and touch or overlap. (0, 0, 100, 20) and (0, 20, 100, 20) become
    // (0, 0, 100, 40); with the second at y 21 they stay apart.
    const auto joinable = [&covers](const TRect<int>& a, const TRect<int>& b) {
        if (covers(a, b) || covers(b, a)) return true;
        if (a.x == b.x && a.width == b.width) return a.y <= b.y + b.height && b.y <= a.y + a.height;
        if (a.y == b.y && a.height == b.height) return a.x <= b.x + b.width && b.x <= a.x + a.width;
        return false;
    };
    // A union may join a rectangle passed over before: repeat until none
    // joins. The lists are short; a column of rows folds in one sweep.
    for (bool joined = true; joined;)
    {
        joined = false;
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size();)
            {
                if (!joinable(rects[i], rects[j]))
                {
                    ++j;
                    continue;
                }
                rects[i] = UnionOfRects(rects[i], rects[j]);
                // The next rectangle slides into slot j, so j is not advanced. Each join shortens
                // the list by one, which also bounds the outer loop.
                rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                joined = true;
            }
    }
}

TRect<int> CtrlRoot::TakeInvalidRect()
{
    TRect<int> all;
    // The first rectangle with an area is taken as it is, since a union with the empty start value
    // would stretch the result to the origin. With nothing invalid the result is empty.
    for (const TRect<int>& r : m_invalidRects)
        if (!r.IsEmpty()) all = all.IsEmpty() ? r : UnionOfRects(all, r);
    m_invalidRects.clear();
    return all;
}

// Turns a rectangle counted from the top into one counted from the bottom and scales it. For (10,
// 20, 21, 11) in a root 100 high at 1.5, left is 15 and width 31; the raw bottom 103.5 goes down
// to 103 and the height is 17, reaching up to 120.
GraphicsRect CtrlRoot::HostRectForRootRect(const TRect<int>& rect, float s, int rootHeight)
{
    const float x = static_cast<float>(rect.x);
    const float w = static_cast<float>(rect.width);
    const float h = static_cast<float>(rect.height);
    const float fromBottom = static_cast<float>(rootHeight - rect.y - rect.height);
    const float left = std::ceil(x * s);
    const float width = std::floor((x + w) * s - left);
    const float rawBottom = fromBottom * s;
    const float bottom = std::floor(rawBottom);
    float height = std::floor((fromBottom + h) * s - rawBottom);
    // The bottom edge was moved down by a fraction, so one more unit keeps the top edge covered.
    if (std::fabs(bottom - rawBottom) >= 1e-6f) height += 1.0f;
    return {left, bottom, width, height};
}

// Needs a host view and at least one listed rectangle, as the fractional branch reads front();
// ATC_Tick checks both.
void CtrlRoot::FlushInvalidRects()
{
    const float s = GetScalingFactor();
    const int H = Height();
    if (IsRunningWithRationalScaling())
    {
        for (const TRect<int>& r : m_invalidRects)
        {
            const GraphicsRect host = HostRectForRootRect(r, s, H);
            if (host.width <= 0.0f || host.height <= 0.0f) continue;
            CocoaConvert::SetNeedsDisplayInRect(m_hostView, host);
        }
    }
    else
    {
        // HostRectForRootRect rounds left edges up and right edges down. At 1.5, two neighbours
        // meeting at x 11 would end at 16 and start at 17, leaving a strip unpainted; one box has
        // no inner edges. It starts from the first entry, not from an empty rectangle, which would
        // pull in the origin.
        TRect<int> all = m_invalidRects.front();
        for (const TRect<int>& r : m_invalidRects) all = UnionOfRects(all, r);
        CocoaConvert::SetNeedsDisplayInRect(m_hostView, HostRectForRootRect(all, s, H));
    }
    m_invalidRects.clear();
}

// --- The tick ---------------------------------------------------------------------------

void CtrlRoot::ATC_Tick()
{
    // No count is taken here: the pass may run on another thread than the
    // one that owns the root.
    if (m_closing.load(std::memory_order_acquire)) return;
    if (m_timing) m_tickStopWatch.StartTimer();
    // Before the flush, so that what the animations invalidate reaches the view in the same pass.
    RunAnimations();
    // Without a host view the list is kept, and TakeInvalidRect can collect it.
    if (!m_invalidRects.empty() && m_hostView) FlushInvalidRects();
    if (m_timing) m_lastTickTime = m_tickStopWatch.GetElapsedTime();
}

void CtrlRoot::RunAnimations()
{
    const double now = CStaticTimer::ReadClock();
    // With the clock stopped, this pass only sets the start time, so the pause is not counted as
    // animation time.
    if (!m_animationClockRunning)
    {
        m_animationClockRunning = true;
        m_animationStart = now;
        return;
    }
    // A test clock set after the root was made may read behind it.
    const double elapsedSeconds = std::max(0.0, now - m_animationStart) / 1e6;
    m_animationStart = now;
    const float ms = static_cast<float>(elapsedSeconds * 1000.0);
    // Animations added meanwhile wait for the next tick; hold each one, as
    // an end function may remove it.
    size_t count = m_animations.size();
    for (auto it = m_animations.begin(); count > 0 && it != m_animations.end(); --count)
    {
        const std::shared_ptr<Animation> animation = *it;
        // Stepped on before Advance, so an animation that removes itself does not leave the
        // iterator on an erased node.
        ++it;
        animation->Advance(ms);
    }
    // Finished ones go after the loop, when no iterator is in use any more.
    m_animations.remove_if([](const std::shared_ptr<Animation>& a) { return a->IsFinished(); });
}

void CtrlRoot::AddAnimation(const std::shared_ptr<Animation>& animation)
{
    if (!animation) return;
    // Joined before the animation is listed, so the first pass finds a fresh start time. A later
    // call changes nothing. The list is not searched for duplicates: an animation added twice
    // advances twice per tick.
    JoinTheTick();
    m_animations.push_back(animation);
}

void CtrlRoot::RemoveAnimation(const std::shared_ptr<Animation>& animation)
{
    const auto it = std::find(m_animations.begin(), m_animations.end(), animation);
    if (it != m_animations.end()) m_animations.erase(it);
}

// --- Drawing ---------------------------------------------------------------------------

void CtrlRoot::BeginDrawing(void* window, void* nativeContext, const TSize<int>&, const TRect<int>& updateRect)
{
    if (!nativeContext) return;
    // Made at the first paint and kept, so its caches serve the following ones until
    // ReleaseGraphicsContext.
    if (!m_context) m_context = std::make_unique<GraphicsContextQuartz>();
    const float s = GetScalingFactor();
    // Rounded up to cover a partial pixel: 201 units at 1.5 give 302. The size passed by the
    // caller is not used.
    const TSize<int> pixels(static_cast<int>(std::ceil(static_cast<float>(Width()) * s)),
                            static_cast<int>(std::ceil(static_cast<float>(Height()) * s)));
    m_context->Initialize(nativeContext, window, pixels, s);
    // Paired with RestoreState in EndDrawing.
    m_context->SaveState();
    // The root is the top of the tree, so its absolute and local update rectangles start out the
    // same.
    m_context->SetAbsoluteUpdateRect(updateRect);
    m_context->SetLocalUpdateRect(updateRect);
}

void CtrlRoot::Draw(GraphicsContext& context)
{
    if (m_timing) m_drawStopWatch.StartTimer();
    {
        const TRect<int> update = context.GetAbsoluteUpdateRect();
        // Keeps the fill and the children inside the update area, and ends with this block before
        // the draw time is read.
        ClipRectContext clip(context, update);
        const VObjectRef<CtrlStyle> style = GetStyle();
        // The style's own default for "colFill" is the standard background.
        const SColour fill = style ? style->GetColourAttribute(colFill)
                                   : static_cast<const SColour&>(VColour::StandardControlBackground());
        context.DrawRectSolid(update, fill);
        Ctrl::Draw(context);
    }
    if (m_timing) m_lastDrawTime = m_drawStopWatch.GetElapsedTime();
}

void CtrlRoot::EndDrawing()
{
    if (!m_context) return;
    // Ends the paint but not the context, which BeginDrawing initialises again next time.
    m_context->RestoreState();
    m_context->Uninitialize();
}

void CtrlRoot::ReleaseGraphicsContext()
{
    if (!m_context) return;
    m_imageCache.clear();
    m_context->ClearAllCaches();
    m_context.reset();
}

std::shared_ptr<OffscreenGraphicsContext> CtrlRoot::GetOffscreenGraphicsContext() const
{
    // A new context on each call; the root keeps no reference to it.
    return std::make_shared<OffscreenGraphicsContext>();
}

// --- Image cache ------------------------------------------------------------------------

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
    // The map is sorted, so the matches lie side by side from lower_bound on and the loop stops at
    // the first other key. An empty prefix matches every key and clears the cache.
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
        // An empty or unknown handle yields a null image instead of being skipped, so results line
        // up with the handles by index. The rectangles are not read.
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

// --- Shared popups and the sizer ---------------------------------------------------------

VObjectRef<CtrlOptionMenu> CtrlRoot::GetOptionMenu(bool create, bool dismiss, bool removeItems,
                                                   const VObjectRef<CtrlStyle>& style)
{
    // Without create, a root that has made no menu yet returns null.
    if (!m_optionMenu && create) m_optionMenu = CtrlOptionMenu::NewTyped();
    if (m_optionMenu)
    {
        if (style) m_optionMenu->SetStyle(style);
        // Closed before its items go, and while the last user's listeners are still attached.
        if (dismiss && m_optionMenu->GetParent()) m_optionMenu->Disappear();
        if (removeItems) m_optionMenu->RemoveAllItems();
        m_optionMenu->SetTokenise(false);
        // One menu serves all callers, so each starts without the listeners of the one before and
        // adds its own after this call.
        m_optionMenu->RemoveAllListeners();
        m_optionMenu->SetIsPopupMenu(true);
    }
    return m_optionMenu;
}

bool CtrlRoot::OptionMenuIsVisible() const
{
    return m_optionMenu && m_optionMenu->GetParent() && m_optionMenu->RootCtrlInterface() &&
           m_optionMenu->IsVisible();
}

CtrlPopupEditBox* CtrlRoot::GetPopupEditBox(bool password)
{
    // A reference to the slot, so the box made below is stored in the root. The root may release
    // it at a change of scale or in Uninitialize; callers should fetch it anew and not keep the
    // pointer.
    VObjectRef<CtrlPopupEditBox>& box = password ? m_passwordBox : m_fieldEditor;
    if (!box)
    {
        box = CtrlPopupEditBox::NewTyped();
        box->CreatePlatformEditBox(TRect<int>(0, 0, 100, 20), this, password);
    }
    box->RemoveAllListeners();
    return box.get();
}

void CtrlRoot::HidePopupEditBox(bool password)
{
    if (CtrlPopupEditBox* box = (password ? m_passwordBox : m_fieldEditor).get()) box->HideEditBox();
}

bool CtrlRoot::IsPopupEditBoxVisible(bool password) const
{
    const CtrlPopupEditBox* box = (password ? m_passwordBox : m_fieldEditor).get();
    return box && box->IsEditBoxVisible();
}

void CtrlRoot::SetEditBoxRect(bool password, const TRect<int>& rect)
{
    if (CtrlPopupEditBox* box = (password ? m_passwordBox : m_fieldEditor).get()) box->SetEditBoxRect(rect);
}

void CtrlRoot::DropPopupEditBoxes()
{
    m_fieldEditor = nullptr;
    m_passwordBox = nullptr;
}

void CtrlRoot::SetHasWindowSizer(bool has)
{
    if (has && !m_windowSizer)
    {
        m_windowSizer = CtrlWindowSizer::NewTyped();
        m_windowSizer->SetZOrder(999);
        m_windowSizer->SetName(VFoundation::SString("WindowSizer"));
        // A square of 15 in the bottom right corner: (285, 185) in a root of 300 by 200. The
        // children are sorted afterwards so that its z-order of 999 takes effect, and the axis
        // modes tie it to that corner.
        m_windowSizer->Init(-555, TRect<int>(Width() - 15, Height() - 15, 15, 15), this, nullptr);
        SortChildrenByZOrder(false);
        m_windowSizer->SetAxisResizeMode(Top, FixedFar, 15.0f);
        m_windowSizer->SetAxisResizeMode(Left, FixedFar, 15.0f);
        m_windowSizer->SetAxisResizeMode(Bottom, FixedNear, 0.0f);
        m_windowSizer->SetAxisResizeMode(Right, FixedNear, 0.0f);
    }
    else if (!has && m_windowSizer)
    {
        RemoveChild(m_windowSizer.get());
        m_windowSizer = nullptr;
    }
}

// --- Tree ---------------------------------------------------------------------------------

bool CtrlRoot::RemoveChild(Ctrl* child)
{
    if (m_tooltip) m_tooltip->HideToolTip(child);
    // While the child is still in the tree, so that hover, focus and modal no longer point to it
    // once the base lets it go.
    CleanupChild(child);
    const bool removed = Ctrl::RemoveChild(child);
    Invalidate();
    return removed;
}

bool CtrlRoot::CleanupChild(Ctrl* control)
{
    if (!control) return true;
    if (GetHoverCtrl() == control) SetHoverCtrl(nullptr);
    // Cleared directly, not through SetModalCtrl or SetFocusCtrl, so their side effects do not run
    // for a control on its way out.
    if (m_modal.get() == control) m_modal = nullptr;
    if (m_focus.get() == control) m_focus = nullptr;
    std::erase_if(m_keyEventControls, [control](const std::weak_ptr<Ctrl* const>& entry) {
        const std::shared_ptr<Ctrl* const> alive = entry.lock();
        // Entries whose control has already gone are swept out along with the one asked for.
        return !alive || *alive == control;
    });
    return true;
}

void CtrlRoot::AutoResizeChildren(const TRect<int>& oldRect, const TRect<int>& newRect)
{
    if (m_suspendAutoResize) return;
    Ctrl::AutoResizeChildren(oldRect, newRect);
}

bool CtrlRoot::StartDragFromSourceWithObject(ICtrlDragSource* source, VObject* object)
{
    if (!object) return false;
    m_dragMapper.DoMappedDrag(source, object);
    // No dragged object after the call means that the drag is already over or never began, so the
    // modal state must not outlast it. The result is still true; false only means there was no
    // object.
    if (!m_dragMapper.GetDraggedObject()) SetModalCtrl(nullptr);
    return true;
}

} // namespace VCtrl
