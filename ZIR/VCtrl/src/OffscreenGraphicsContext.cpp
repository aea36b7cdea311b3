/*
 * Runs one drawing at a time from StartDrawing to StopDrawing, which passes the finished cairo
 * surface to a new VImage. The graphics context survives a successful stop, while the bitmap and
 * its cairo context are made anew for each drawing. A failed stop drops all three but keeps the
 * earlier image.
 */
#include "OffscreenGraphicsContext.h"

#include "PlatformCairo.h"

#include <cairo.h>

#include <cmath>

namespace VCtrl {

namespace {

// ceil(side × scale) device pixels, 0 when that is no pixel or too many.
uint32_t DevicePixels(unsigned side, float scale)
{
    const float pixels = std::ceil(static_cast<float>(side) * scale);
    // The negated comparison also rejects NaN. A side of 10 at scale 1.25 gives 12.5 and so 13
    // pixels.
    if (!(pixels >= 1.0f) || pixels > static_cast<float>(VFoundation::Platform::kMaximumOffscreenSide)) return 0;
    return static_cast<uint32_t>(pixels);
}

} // namespace

OffscreenGraphicsContext::OffscreenGraphicsContext() = default;

OffscreenGraphicsContext::~OffscreenGraphicsContext()
{
    StopDrawing();
    Cleanup();
}

bool OffscreenGraphicsContext::StartDrawing(unsigned width, unsigned height, float scale, int x, int y)
{
    // Stopping here turns the interrupted drawing into the current image, even if the new drawing
    // then fails to start.
    if (m_drawing) StopDrawing();
    ReleaseBitmap();
    if (width == 0 || height == 0) return false;
    const uint32_t w = DevicePixels(width, scale);
    const uint32_t h = DevicePixels(height, scale);
    if (w == 0 || h == 0) return false;
    m_bitmap = VFoundation::Platform::CreateOffscreenSurface(w, h);
    if (!m_bitmap) return false;
    m_bitmapContext = cairo_create(m_bitmap);
    // cairo_create reports failure through the status of the context it returns, not through a
    // null pointer.
    if (cairo_status(m_bitmapContext) != CAIRO_STATUS_SUCCESS)
    {
        ReleaseBitmap();
        return false;
    }
    // The context is kept from one drawing to the next, and with it the
    // drawing copies of images and the laid-out texts.
    if (!m_context) m_context = std::make_unique<GraphicsContextQuartz>();
    m_context->SetOffset(0, 0);
    const TSize<int> size(static_cast<int>(w), static_cast<int>(h));
    m_context->Initialize(m_bitmapContext, nullptr, size, scale);
    // Paired with the RestoreState in StopDrawing.
    m_context->SaveState();
    m_context->SetAbsoluteUpdateRect(TRect<int>(x, y, size.width, size.height));
    m_context->SetLocalUpdateRect(TRect<int>(0, 0, size.width, size.height));
    m_drawing = true;
    return true;
}

bool OffscreenGraphicsContext::StopDrawing()
{
    if (!m_drawing || !m_context) return true;
    m_drawing = false;
    m_context->RestoreState();
    m_context->Uninitialize();
    // Pending drawing must reach the pixels before the surface is checked and handed over.
    cairo_surface_flush(m_bitmap);
    if (cairo_surface_status(m_bitmap) != CAIRO_STATUS_SUCCESS || cairo_status(m_bitmapContext) != CAIRO_STATUS_SUCCESS)
    {
        Cleanup();
        return false;
    }
    VFoundation::VObjectRef<VImage> image = VImage::NewTyped();
    if (!image)
    {
        Cleanup();
        return false;
    }
    // The image takes this object's reference to the bitmap, whose buffer
    // goes with the bitmap's last reference.
    image->InitalizeImage(m_bitmap, VFoundation::SString("OFFSCREEN"));
    // With the pointer cleared, ReleaseBitmap destroys just the cairo context and leaves the
    // surface to the image.
    m_bitmap = nullptr;
    m_image = image;
    ReleaseBitmap();
    return true;
}

void OffscreenGraphicsContext::Cleanup()
{
    m_drawing = false;
    m_context.reset();
    ReleaseBitmap();
}

void OffscreenGraphicsContext::ReleaseBitmap()
{
    if (m_bitmapContext)
    {
        cairo_destroy(m_bitmapContext);
        m_bitmapContext = nullptr;
    }
    if (m_bitmap)
    {
        cairo_surface_destroy(m_bitmap);
        m_bitmap = nullptr;
    }
}

} // namespace VCtrl
