#pragma once
// Draws into a fresh bitmap through a GraphicsContextQuartz and turns the
// result into a VImage named "OFFSCREEN". The context lives from one drawing
// to the next (until Cleanup), so its image copies and text layouts do too. The bitmap is width × height
// drawing units at the scale, ceil(width·s) × ceil(height·s) device pixels,
// premultiplied ARGB32, rows 16-byte aligned, zeroed. The image outlives
// this object when the caller keeps a reference. Editor thread only.

#include "GraphicsContextQuartz.h"
#include "VImage.h"

#include <memory>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace VCtrl {

class OffscreenGraphicsContext
{
public:
    OffscreenGraphicsContext();
    ~OffscreenGraphicsContext();
    OffscreenGraphicsContext(const OffscreenGraphicsContext&) = delete;
    OffscreenGraphicsContext& operator=(const OffscreenGraphicsContext&) = delete;

    // False, with nothing allocated, for a zero side, a scale that gives no
    // pixels, or a bitmap above 16,384 pixels a side or 256 MiB; (x, y) is
    // where the drawing sits in its window, for the update rectangles. A
    // drawing still running is stopped first.
    bool StartDrawing(unsigned width, unsigned height, float scale, int x, int y);
    // The context to draw with while drawing, else null.
    GraphicsContextQuartz* GetGraphicsContext() const { return m_drawing ? m_context.get() : nullptr; }
    // True and nothing done when not drawing. On success the bitmap becomes
    // the image; on failure the previous image stays.
    bool StopDrawing();
    // A new reference to the last image made; null if none.
    VFoundation::VObjectRef<VImage> GetImage() const { return m_image; }
    // Releases the drawing context and the bitmap, each only if present.
    void Cleanup();
    bool IsDrawing() const { return m_drawing; }

private:
    void ReleaseBitmap();

    std::unique_ptr<GraphicsContextQuartz> m_context;
    VFoundation::VObjectRef<VImage> m_image;
    bool m_drawing = false;
    cairo_t* m_bitmapContext = nullptr;
    cairo_surface_t* m_bitmap = nullptr;
};

} // namespace VCtrl
