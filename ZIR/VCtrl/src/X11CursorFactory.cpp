#include "X11CursorFactory.h"

#include "X11Cursor.h"
#include "X11Display.h"

#include <vector>

namespace VCtrl {

namespace X11 = VFoundation::Platform::X11;

namespace {

// Set once the factory is destroyed at exit: nothing makes it again.
bool g_factoryGone = false;

} // namespace

X11CursorFactory* X11CursorFactory::ForSharedDisplay()
{
    if (g_factoryGone || !X11::SharedDisplay()) return nullptr;
    // Made after the connection, so destroyed before it closes.
    static X11CursorFactory factory;
    return &factory;
}

X11CursorFactory::~X11CursorFactory()
{
    g_factoryGone = true;
    // The connection frees what is left when it closes.
    VMouseCursor::ForgetPlatformCursorFactory(this);
}

VMouseCursor::PlatformCursor X11CursorFactory::Keep(VMouseCursor::PlatformCursor cursor)
{
    if (cursor != 0) m_made.insert(cursor);
    return cursor;
}

VMouseCursor::PlatformCursor X11CursorFactory::MakeSystemCursor(VMouseCursor::eCursorType, const char* themeName)
{
    return Keep(X11::ThemeCursor(themeName));
}

VMouseCursor::PlatformCursor X11CursorFactory::MakeImageCursor(const VImage& image, int hotX, int hotY)
{
    const unsigned width = image.GetWidth();
    const unsigned height = image.GetHeight();
    // The image's words are premultiplied already, as X wants them.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) pixels[static_cast<size_t>(y) * width + x] = image.GetPixel(x, y);
    return Keep(X11::ImageCursor(pixels.data(), static_cast<int>(width), static_cast<int>(height), hotX, hotY));
}

void X11CursorFactory::FreeCursor(VMouseCursor::PlatformCursor cursor)
{
    if (m_made.erase(cursor) == 0) return;
    X11::FreeCursor(cursor);
}

} // namespace VCtrl
