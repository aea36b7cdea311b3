/*
 * Collects damaged areas, draws them through the root into a back buffer and puts them on screen,
 * and passes window events and drops on to the root. SetNeedsDisplayInRect fills the damage list
 * under a mutex; PaintDamage empties it in one swap, converts each rectangle from host to root
 * units, draws, lays the text fields on top and presents. Host rectangles have y growing upwards,
 * while root rectangles and presented pixels have it growing downwards. Events are offered to a
 * text field before the root, and the entry points that need the root check for it, since
 * clearRootControl may have taken it away.
 */
#include "Torva2_RootView.h"

#include "CStaticTimer.h"
#include "CtrlRoot.h"
#include "GraphicsContext.h"
#include "GraphicsContextScopes.h"

#include <cairo.h>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace VCtrl {

namespace X11 = VFoundation::Platform::X11;

namespace {

// A steady clock, so a change of the system time cannot stretch or cut short the quiet time of a
// live resize.
double NowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Flips y and scales down, rounding left and top down and width up. For a host rectangle at x 10,
// y 20, 30 wide and 15 high, with scale 2 and a root 100 high, the scaled height is 7.5: rounded
// it gives 5, 82, 15, 8 and floored 5, 83, 15, 7.
TRect<int> RootRect(const GraphicsRect& host, float scale, int rootHeight, bool roundHeight)
{
    const float k = 1.0f / scale;
    const float h = roundHeight ? std::round(host.height * k) : std::floor(host.height * k);
    const float left = std::floor(host.x * k);
    const float width = std::ceil(host.width * k);
    const float top = std::floor(static_cast<float>(rootHeight) - std::floor(host.y) * k - h);
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(width), static_cast<int>(std::ceil(h))};
}

} // namespace

Torva2_RootView::Torva2_RootView(CtrlRoot* root, const TRect<int>& frame) : m_rootCtrl(root), m_frame(frame) {}

Torva2_RootView::~Torva2_RootView() { clearRootControl(); }

bool Torva2_RootView::AttachToParent(unsigned long parent)
{
    if (m_window) return true;
    // X refuses a window with a zero side, so an empty frame still gets one pixel each way.
    m_window = X11::View::Create(parent, std::max(1, m_frame.width), std::max(1, m_frame.height), this, this);
    if (!m_window) return false;
    SetNeedsDisplay();
    return true;
}

namespace {
Torva2_RootView::ShortcutHook g_shortcutHook = nullptr; // editor thread
} // namespace

void Torva2_RootView::SetShortcutHook(ShortcutHook hook) { g_shortcutHook = hook; }

void Torva2_RootView::clearRootControl() { m_rootCtrl = nullptr; }

void Torva2_RootView::setFrame(const TRect<int>& frame)
{
    m_frame = frame;
    // A frame with a side of 0 or less is remembered but not passed to the window, which keeps its
    // last size.
    if (m_window && frame.width > 0 && frame.height > 0) m_window->SetSize(frame.width, frame.height);
    SetNeedsDisplay();
}

void Torva2_RootView::SetNeedsDisplayInRect(const GraphicsRect& hostRect)
{
    if (hostRect.width <= 0.0f || hostRect.height <= 0.0f) return;
    const auto contains = [](const GraphicsRect& a, const GraphicsRect& b) {
        return a.x <= b.x && a.y <= b.y && a.x + a.width >= b.x + b.width && a.y + a.height >= b.y + b.height;
    };
    std::lock_guard<std::mutex> lock(m_damageMutex);
    // A rectangle inside one already listed would only be drawn twice.
    for (const GraphicsRect& listed : m_damage)
        if (contains(listed, hostRect)) return;
    // The reverse case: the new rectangle replaces the ones it covers, so no listed rectangle
    // contains another.
    std::erase_if(m_damage, [&](const GraphicsRect& listed) { return contains(hostRect, listed); });
    m_damage.push_back(hostRect);
}

void Torva2_RootView::SetNeedsDisplay()
{
    SetNeedsDisplayInRect(
        GraphicsRect(0.0f, 0.0f, static_cast<float>(m_frame.width), static_cast<float>(m_frame.height)));
}

bool Torva2_RootView::HasDamage() const
{
    std::lock_guard<std::mutex> lock(m_damageMutex);
    return !m_damage.empty();
}

TRect<int> Torva2_RootView::RootRectForInvalidRect(const GraphicsRect& host, float scale, int rootHeight)
{
    return RootRect(host, scale, rootHeight, true);
}

TRect<int> Torva2_RootView::RootRectForDirtyRect(const GraphicsRect& host, float scale, int rootHeight)
{
    return RootRect(host, scale, rootHeight, false);
}

std::vector<TRect<int>> Torva2_RootView::KeptRects(const std::vector<TRect<int>>& rects)
{
    std::vector<TRect<int>> kept;
    for (TRect<int> r : rects)
    {
        // From RootRectForInvalidRect, a strip under half a root unit high arrives as 0 and is
        // dropped, while one of exactly half arrives as 1 and is drawn 2 high.
        if (r.height <= 0) continue;
        if (r.height == 1) r.height = 2;
        kept.push_back(r);
    }
    return kept;
}

bool Torva2_RootView::PaintDamage()
{
    // Runs before the early returns, so a resize also ends on an idle with nothing to paint.
    if (m_liveResize.Poll(NowMs()) && m_rootCtrl) m_rootCtrl->SetIsLiveResizing(false);
    if (!m_window || !m_rootCtrl) return false;
    // No pass may change the tree while it is drawn.
    CStaticTimer::PassLock passLock;
    std::vector<GraphicsRect> damage;
    {
        std::lock_guard<std::mutex> lock(m_damageMutex);
        // The swap keeps the lock short: other threads can add damage while this pass draws, and
        // it waits for the next one.
        damage.swap(m_damage);
    }
    if (damage.empty()) return false;
    const float s = m_rootCtrl->GetScalingFactor();
    const int H = m_rootCtrl->Height();
    std::vector<TRect<int>> rects;
    // Grows to the box around all the damage, in host units. It serves only as the dirty rectangle
    // given to BeginDrawing; the drawing itself is clipped to the kept rectangles.
    GraphicsRect dirty = damage.front();
    for (const GraphicsRect& r : damage)
    {
        rects.push_back(RootRectForInvalidRect(r, s, H));
        const float right = std::max(dirty.x + dirty.width, r.x + r.width);
        const float top = std::max(dirty.y + dirty.height, r.y + r.height);
        dirty.x = std::min(dirty.x, r.x);
        dirty.y = std::min(dirty.y, r.y);
        dirty.width = right - dirty.x;
        dirty.height = top - dirty.y;
    }
    std::vector<TRect<int>> kept = KeptRects(rects);
    CtrlRoot::MergeTouchingRects(kept);
    if (kept.empty()) return false;

    cairo_surface_t* buffer = m_window->BackBuffer();
    cairo_t* cr = cairo_create(buffer);
    m_rootCtrl->BeginDrawing(nullptr, cr, m_rootCtrl->GetSize(), RootRectForDirtyRect(dirty, s, H));
    drawInvalidRects(kept);
    m_rootCtrl->EndDrawing();
    cairo_destroy(cr);
    cairo_surface_flush(buffer);

    // Only what was drawn goes on screen, grown to whole pixels.
    std::vector<X11::PixelRect> present;
    for (const TRect<int>& r : kept)
    {
        // Left and top round down, right and bottom up, and all are held inside the window. At
        // scale 1.5 a rectangle from 3 to 6 covers 4.5 to 9 and is presented from 4 to 9.
        const int left = std::max(0, static_cast<int>(std::floor(static_cast<float>(r.x) * s)));
        const int top = std::max(0, static_cast<int>(std::floor(static_cast<float>(r.y) * s)));
        const int right =
            std::min(m_window->Width(), static_cast<int>(std::ceil(static_cast<float>(r.x + r.width) * s)));
        const int bottom =
            std::min(m_window->Height(), static_cast<int>(std::ceil(static_cast<float>(r.y + r.height) * s)));
        if (right > left && bottom > top) present.push_back({left, top, right - left, bottom - top});
    }
    // After the tree and before the present, so the fields lie on top and reach the screen in the
    // same step.
    DrawFields(present);
    m_window->Present(present);
    return true;
}

void Torva2_RootView::drawInvalidRects(const std::vector<TRect<int>>& rects)
{
    GraphicsContext* context = m_rootCtrl->GetGraphicsContext();
    if (!context) return;
    for (const TRect<int>& r : rects)
    {
        ClipRectContext clip(*context, r);
        context->SetAbsoluteUpdateRect(r);
        context->SetLocalUpdateRect(r);
        m_rootCtrl->Draw(*context);
        ++m_drawPasses;
    }
}

bool Torva2_RootView::DoDragOut(const std::vector<std::string>& paths)
{
    if (paths.empty() || !m_rootCtrl || !m_window) return false;
    return m_window->DoDragOut(paths);
}

TPoint<int> Torva2_RootView::scalePoint(int x, int y) const
{
    const X11::ToolkitPoint p = X11::ScaleHostPoint(x, y, m_rootCtrl ? m_rootCtrl->GetScalingFactor() : 1.0f);
    return {p.x, p.y};
}

// Reads the root without a check, so a caller tests m_rootCtrl first. With an offset of 10, a
// scaled x of 50 becomes 40.
TPoint<int> Torva2_RootView::dropPoint(int x, int y) const
{
    const TPoint<int> p = scalePoint(x, y);
    const TPoint<int>& offset = m_rootCtrl->GetOffset();
    return {p.x - offset.x, p.y - offset.y};
}

void Torva2_RootView::OnDragEnter(int x, int y, const std::vector<std::string>& strings, size_t pathCount)
{
    if (!m_rootCtrl) return;
    VFoundation::VObjectArrayTmpl<VFoundation::VString> dropped;
    for (const std::string& text : strings) dropped.AddObjectTyped(VFoundation::MakeRef<VFoundation::VString>(text.c_str()));
    const int count = static_cast<int>(dropped.Count());
    m_rootCtrl->GetDragMapper().OnDragEnter(dropPoint(x, y), dropped, count,
                                            static_cast<int>(std::min<size_t>(pathCount, size_t(count))));
}

void Torva2_RootView::OnDragMove(int x, int y)
{
    if (m_rootCtrl) m_rootCtrl->GetDragMapper().OnDragMove(dropPoint(x, y), m_rootCtrl->GetModifiers());
}

void Torva2_RootView::OnDrop(int x, int y)
{
    if (m_rootCtrl) m_rootCtrl->GetDragMapper().OnDrop(dropPoint(x, y), m_rootCtrl->GetModifiers());
}

void Torva2_RootView::OnDragExit(int x, int y)
{
    if (m_rootCtrl) m_rootCtrl->GetDragMapper().OnDragExit(dropPoint(x, y));
}

// X counts y down from the top, so the rectangle's lower edge becomes its host y: in a frame 200
// high, one at y 30 and 20 high starts at 200 - 50 = 150.
void Torva2_RootView::NoteExpose(const X11::PixelRect& rect)
{
    // Host points grow upwards from the bottom of the view.
    const float y = static_cast<float>(m_frame.height - (rect.y + rect.height));
    SetNeedsDisplayInRect(GraphicsRect(static_cast<float>(rect.x), y, static_cast<float>(rect.width),
                                       static_cast<float>(rect.height)));
}

void Torva2_RootView::OnViewEvent(const X11::ViewEvent& event)
{
    using Kind = X11::ViewEvent::Kind;
    // Destruction and exposure come before the root check, as they concern the window and the
    // damage list alone.
    if (event.kind == Kind::kDestroyed)
    {
        // Gone with the host's window: no more X calls on it.
        m_window.reset();
        return;
    }
    if (event.kind == Kind::kExpose)
    {
        NoteExpose(event.rect);
        return;
    }
    CtrlRoot* root = m_rootCtrl;
    if (!root) return;
    const TPoint<int> p = scalePoint(event.x, event.y);
    // The field has the first claim, so the shortcut hook below is not asked about keys typed
    // while a field is editing.
    if (RouteToField(event, p)) return;
    const int m = event.modifiers;
    switch (event.kind)
    {
    case Kind::kMouse:
        switch (event.action)
        {
        case X11::MouseAction::kLeftDown: root->OnMouseLButtonDown(p, m); break;
        case X11::MouseAction::kLeftUp: root->OnMouseLButtonUp(p, m); break;
        case X11::MouseAction::kLeftDoubleClick: root->OnMouseLButtonDblClick(p, m); break;
        case X11::MouseAction::kRightDown: root->OnMouseRButtonDown(p, m); break;
        case X11::MouseAction::kRightUp: root->OnMouseRButtonUp(p, m); break;
        case X11::MouseAction::kNone: break;
        }
        break;
    case Kind::kMove: root->OnMouseMove(p, m); break;
    case Kind::kEntered: root->OnMouseEntered(); break;
    case Kind::kExited: root->OnMouseExited(); break;
    case Kind::kWheel: root->OnMouseWheel(p, event.wheelStep, m); break;
    case Kind::kKeyDown:
        if (!g_shortcutHook || !g_shortcutHook(root, event.keyCode, m)) root->OnKeyDown(event.keyCode, m);
        break;
    case Kind::kKeyUp: root->OnKeyUp(event.keyCode, m); break;
    case Kind::kModifiersChanged: root->OnModifiersChanged(m); break;
    case Kind::kResized:
        // Only marks the resize as live; PaintDamage clears the mark once the tracker's poll says
        // so.
        if (m_liveResize.NoteSize(event.rect.width, event.rect.height, NowMs())) root->SetIsLiveResizing(true);
        break;
    case Kind::kFocusIn:
    case Kind::kFocusOut:
    case Kind::kExpose:
    case Kind::kDestroyed: break;
    }
}

} // namespace VCtrl
