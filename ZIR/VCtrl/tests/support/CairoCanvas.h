#pragma once

// A Cairo context drawing into an image surface of its own, for tests and
// benchmarks that read the pixels back. Cairo's pixels are native-endian
// 32-bit premultiplied ARGB: compare whole values, never bytes.

#include "GraphicsContextQuartz.h"

#include <cairo.h>
#include <cstdint>
#include <vector>

namespace VCtrlTest {

struct CairoCanvas
{
    CairoCanvas(int w, int h, float scale = 1.0f, bool traced = false) : width(w), height(h)
    {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cr = cairo_create(surface);
        if (traced) context.SetTrace(&trace);
        context.Initialize(cr, nullptr, VCtrl::TSize<int>(w, h), scale);
    }
    ~CairoCanvas()
    {
        context.Uninitialize();
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    CairoCanvas(const CairoCanvas&) = delete;
    CairoCanvas& operator=(const CairoCanvas&) = delete;

    uint32_t Pixel(int x, int y)
    {
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        return *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface) + 4 * x);
    }
    int Alpha(int x, int y) { return static_cast<int>(Pixel(x, y) >> 24); }
    int Red(int x, int y) { return static_cast<int>((Pixel(x, y) >> 16) & 0xFF); }
    int Blue(int x, int y) { return static_cast<int>(Pixel(x, y) & 0xFF); }

    int width;
    int height;
    cairo_surface_t* surface;
    cairo_t* cr;
    VCtrl::GraphicsContextQuartz context;
    std::vector<VFoundation::Platform::CairoTraceEntry> trace;
};

} // namespace VCtrlTest
