#pragma once
// The platform cursors of the process-wide X connection: the theme's by name
// and ones made of an image's pixels. It frees only the cursors it made, and
// takes itself out of VMouseCursor before the connection closes at the end
// of the process or plug-in. Editor thread.

#include "VMouseCursor.h"

#include <unordered_set>

namespace VCtrl {

class X11CursorFactory final : public VMouseCursor::IPlatformCursorFactory
{
public:
    // The one factory, made when the Display opens; null without a Display
    // or once the process is ending.
    static X11CursorFactory* ForSharedDisplay();

    VMouseCursor::PlatformCursor MakeSystemCursor(VMouseCursor::eCursorType type, const char* themeName) override;
    VMouseCursor::PlatformCursor MakeImageCursor(const VImage& image, int hotX, int hotY) override;
    void FreeCursor(VMouseCursor::PlatformCursor cursor) override;

    // How many of its cursors are alive, for the tests.
    size_t LiveCursors() const { return m_made.size(); }

    ~X11CursorFactory() override;

private:
    X11CursorFactory() = default;
    VMouseCursor::PlatformCursor Keep(VMouseCursor::PlatformCursor cursor);

    std::unordered_set<VMouseCursor::PlatformCursor> m_made;
};

} // namespace VCtrl
