// Cursors on a real server: the theme's and the core font's by name, one of
// pixels read back as the server shows it, and what a window shows once its
// cursor is defined or taken away again.
#include "XServerTest.h"

#include "X11Cursor.h"
#include "X11Display.h"

#include <set>
#include <string>
#include <vector>

namespace {

using namespace VFoundation::Platform::X11;
using TorvaTest::DefineAndReadCursor;
using TorvaTest::ShownCursor;
using TorvaTest::XTestClient;

// The names the toolkit's system cursors ask for.
const char* const kNames[] = {"left_ptr", "hand1", "sb_v_double_arrow", "sb_h_double_arrow",
                              "xterm", "crosshair", "bottom_right_corner", "crossed_circle"};

class XServerCursors : public TorvaTest::XServerTest
{
protected:
    void SetUp() override
    {
        TorvaTest::XServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_client = std::make_unique<XTestClient>();
        ASSERT_NE(m_client->GetDisplay(), nullptr);
        ASSERT_NE(SharedDisplay(), nullptr);
        m_window = m_client->MakeWindow(40, 30, 120, 90);
        m_client->MoveTo(100, 70);
        m_client->Sync();
        m_rootCursor = TorvaTest::ReadShownCursor(m_client->GetDisplay());
        ASSERT_GT(m_rootCursor.width, 0) << "XFixes reads the shown cursor";
    }

    ShownCursor Show(CursorId cursor) { return DefineAndReadCursor(m_client->GetDisplay(), m_window, cursor); }

    std::unique_ptr<XTestClient> m_client;
    Window m_window = None;
    ShownCursor m_rootCursor;
};

TEST_F(XServerCursors, EveryNameGivesACursorTheWindowShowsThemedOrFromTheCoreFont)
{
    // Each cursor the server shows is its own (serials are per cursor), with
    // or without a cursor theme installed.
    std::set<unsigned long> serials{m_rootCursor.serial};
    for (const char* name : kNames)
    {
        SCOPED_TRACE(name);
        for (CursorId cursor : {ThemeCursor(name), CoreFontCursor(name)})
        {
            ASSERT_NE(cursor, 0u);
            ErrorTrap trap;
            const ShownCursor shown = Show(cursor);
            EXPECT_FALSE(trap.Failed()) << "a real cursor id";
            EXPECT_GT(shown.width, 0);
            EXPECT_TRUE(serials.insert(shown.serial).second) << "the window shows this very cursor";
            FreeCursor(cursor);
        }
    }
    EXPECT_EQ(CoreFontCursor("no_such_cursor"), 0u);
    EXPECT_EQ(CoreFontCursor(nullptr), 0u);
    EXPECT_EQ(ThemeCursor(nullptr), 0u);
}

TEST_F(XServerCursors, AnImageCursorShowsItsPremultipliedPixelsAndHotSpot)
{
    // Opaque red, half-covering white (premultiplied 0x80808080), clear.
    const int width = 5;
    const int height = 4;
    std::vector<uint32_t> pixels(width * height, 0u);
    for (int x = 0; x < width; ++x) pixels[x] = 0xFFFF0000u;
    pixels[width + 2] = 0x80808080u;
    pixels[width * height - 1] = 0xFF0000FFu;

    struct Case
    {
        int hotX, hotY, shownX, shownY;
    };
    // A hot spot outside the picture is moved to its nearest edge.
    for (const Case& c : {Case{3, 2, 3, 2}, Case{9, -1, 4, 0}, Case{-5, 40, 0, 3}})
    {
        SCOPED_TRACE(c.hotX);
        const CursorId cursor = ImageCursor(pixels.data(), width, height, c.hotX, c.hotY);
        ASSERT_NE(cursor, 0u);
        const ShownCursor shown = Show(cursor);
        EXPECT_EQ(shown.width, width);
        EXPECT_EQ(shown.height, height);
        EXPECT_EQ(shown.hotX, c.shownX);
        EXPECT_EQ(shown.hotY, c.shownY);
        EXPECT_EQ(shown.pixels, pixels);
        FreeCursor(cursor);
    }
    EXPECT_EQ(ImageCursor(nullptr, 4, 4, 0, 0), 0u);
    EXPECT_EQ(ImageCursor(pixels.data(), 0, 4, 0, 0), 0u);
    const std::vector<uint32_t> wide(40000, 0xFF000000u);
    EXPECT_EQ(ImageCursor(wide.data(), 40000, 1, 0, 0), 0u) << "larger than X cursors go";

    // Taken away, the window shows its parent's cursor again.
    EXPECT_EQ(Show(0).serial, m_rootCursor.serial);
}

} // namespace
