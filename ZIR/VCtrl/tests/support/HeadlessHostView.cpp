/*
 * Draws the rectangles a root has asked its host to repaint into an in-memory Cairo image, so a
 * test can read single pixels. Display and DisplayAll both pick the last view, turn down one that
 * is destroyed or has no root, and end in DrawRects, which decides whether the surface can be
 * reused or must be made anew. Pixel reads that same surface, so a display must come first.
 */
#include "HeadlessHostView.h"

#include "Ctrl.h"
#include "CtrlRoot.h"
#include "GraphicsContext.h"

#include <cairo.h>
#include <algorithm>
#include <cmath>

namespace VCtrl::TestSupport {

// Flips y and divides by the scale, rounding outwards so that a partly covered root unit is drawn
// whole. With a root of 100 by 50 at scale 2, host {11, 20, 30, 40} has its top at 100 - 60 = 40
// and becomes {5, 20, 16, 20}.
TRect<int> HeadlessHostView::RootRectForHostRect(const GraphicsRect& host, float s, const TSize<int>& size)
{
    const float hostHeight = static_cast<float>(size.height) * s;
    const float topDown = hostHeight - (host.y + host.height);
    const int left = std::max(0, static_cast<int>(std::floor(host.x / s)));
    const int top = std::max(0, static_cast<int>(std::floor(topDown / s)));
    const int right = std::min(size.width, static_cast<int>(std::ceil((host.x + host.width) / s)));
    const int bottom = std::min(size.height, static_cast<int>(std::ceil((topDown + host.height) / s)));
    // A rectangle wholly outside the root would give a negative size, hence the clamp to zero.
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

void HeadlessHostView::DrawRects(CtrlRoot& root, const std::vector<TRect<int>>& rects)
{
    const float s = root.GetScalingFactor();
    const int w = static_cast<int>(std::ceil(static_cast<float>(root.Width()) * s));
    const int h = static_cast<int>(std::ceil(static_cast<float>(root.Height()) * s));
    cairo_surface_t* surface = m_image ? m_image->GetPlatformHandle() : nullptr;
    if (!surface || cairo_image_surface_get_width(surface) != w || cairo_image_surface_get_height(surface) != h)
    {
        m_image = VFoundation::MakeRef<VImage>();
        m_image->SetPlatformHandle(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
        surface = m_image->GetPlatformHandle();
    }
    cairo_t* cr = cairo_create(surface);
    for (const TRect<int>& r : rects)
    {
        if (r.IsEmpty()) continue;
        root.BeginDrawing(nullptr, cr, root.GetSize(), r);
        if (GraphicsContext* context = root.GetGraphicsContext())
        {
            context->SetAbsoluteUpdateRect(r);
            context->SetLocalUpdateRect(r);
            root.Draw(*context);
        }
        root.EndDrawing();
    }
    cairo_destroy(cr);
    // Pixel reads the memory directly, and Cairo asks for a flush before that.
    cairo_surface_flush(surface);
}

bool HeadlessHostView::Display()
{
    View* view = LastView();
    if (!view || !view->root || view->destroyed) return false;
    const std::vector<GraphicsRect> host = TakeRects();
    if (host.empty()) return false;
    CtrlRoot& root = *view->root;
    std::vector<TRect<int>> rects;
    for (const GraphicsRect& r : host)
        rects.push_back(RootRectForHostRect(r, root.GetScalingFactor(), root.GetSize()));
    CtrlRoot::MergeTouchingRects(rects);
    DrawRects(root, rects);
    return true;
}

void HeadlessHostView::DisplayAll()
{
    View* view = LastView();
    if (!view || !view->root || view->destroyed) return;
    TakeRects();
    DrawRects(*view->root, {view->root->GetBounds()});
}

uint32_t HeadlessHostView::Pixel(int x, int y) const
{
    cairo_surface_t* surface = m_image->GetPlatformHandle();
    const unsigned char* data = cairo_image_surface_get_data(surface);
    return *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface) + 4 * x);
}

} // namespace VCtrl::TestSupport
