#pragma once
// What a host sees of a plug-in's editor in its X window, read on the test's
// own connection: the parent's children, the colours and pixels shown, and a wait that
// syncs with the server while a plug-in's connection catches up. Include it
// after gtest (the X headers define None).

#include "TestTiming.h"
#include "XServerFixture.h"

#include <X11/Xlib.h>
#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <thread>
#include <vector>

namespace TorvaTest {

inline std::vector<Window> ChildWindows(Display* display, Window parent)
{
    Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    std::vector<Window> out;
    if (XQueryTree(display, parent, &root, &up, &children, &count))
    {
        out.assign(children, children + count);
        XFree(children);
    }
    return out;
}

// The colours in the window, every third pixel, a few hundred at most.
inline std::set<uint32_t> ColourSet(Display* display, Window window, int width, int height)
{
    cairo_surface_t* shot = Screenshot(display, window, width, height);
    std::set<uint32_t> colours;
    const unsigned char* data = cairo_image_surface_get_data(shot);
    const int stride = cairo_image_surface_get_stride(shot);
    for (int y = 0; y < height && colours.size() < 200; y += 3)
        for (int x = 0; x < width; x += 3)
            colours.insert(*reinterpret_cast<const uint32_t*>(data + y * stride + 4 * x) & 0xFFFFFFu);
    cairo_surface_destroy(shot);
    return colours;
}

// The pixels of one rectangle of the window, row by row.
inline std::vector<uint32_t> Area(Display* display, Window window, int width, int height, int x, int y, int w, int h)
{
    cairo_surface_t* shot = Screenshot(display, window, width, height);
    const unsigned char* data = cairo_image_surface_get_data(shot);
    const int stride = cairo_image_surface_get_stride(shot);
    std::vector<uint32_t> pixels;
    for (int row = y; row < y + h; ++row)
        for (int column = x; column < x + w; ++column)
            pixels.push_back(*reinterpret_cast<const uint32_t*>(data + row * stride + 4 * column) & 0xFFFFFFu);
    cairo_surface_destroy(shot);
    return pixels;
}

// Answers done's last answer, asked until true or five seconds have passed
// (ten times that under the sanitizers, where opening an editor or loading a
// preset on a busy machine can take longer).
inline bool WaitFor(const std::function<bool()>& done, XTestClient& client)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5 * kSanitizerTimeScale);
    while (std::chrono::steady_clock::now() < end)
    {
        client.Sync();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

} // namespace TorvaTest
