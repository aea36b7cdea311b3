// The song page of the real plug-in in the dlopen host's X window, driven
// with XTest as a musician would: the SONG tab shows the page, and its zoom
// button doubles the zoom the song keeps. What the instrument holds is read
// from its state (the host's chunk), what the window shows from its pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VST2Interface.h"
#include "VST2TestHost.h"

// Last: the X headers define None.
#include "HostedEditor.h"
#include "XServerTest.h"

namespace {

using TorvaTest::WaitFor;

class XServerSongPage : public TorvaTest::XServerTest
{
};

std::string ChunkText(TorvaTest::VST2TestHost& host)
{
    const std::vector<unsigned char> bytes = host.GetChunk(false);
    return std::string(bytes.begin(), bytes.end());
}

// The zoom the song keeps in the state: the default when left out.
double SongZoom(TorvaTest::VST2TestHost& host)
{
    const std::string text = ChunkText(host);
    const std::string key = "SongEditorZoom=\"";
    const size_t at = text.find(key);
    return at == std::string::npos ? 16.0 : std::stod(text.substr(at + key.size()));
}

// Points of the 1400 x 850 window: the tab (the third of the strip at 360,
// 455), the page at 360, 479 with its tool row along the top (the zoom-in
// button 32 px from the page's right edge), its track view from 492, 511.
constexpr int kSongTabX = 360 + 296 + 74, kSongTabY = 455 + 12;
constexpr int kPageX = 360, kPageY = 479, kPageW = 1040, kPageH = 371;
constexpr int kZoomInX = 360 + 1008 + 12, kZoomInY = 479 + 6 + 10;

TEST_F(XServerSongPage, TheSongTabShowsThePageAndItsZoomButtonDoublesTheSongsZoom)
{
    TorvaTest::VST2TestHost host;
    std::string error;
    ASSERT_TRUE(host.Load(TORVA2_BINARY, &error)) << error;
    ASSERT_NE(host.Instantiate(), nullptr);
    TorvaTest::XTestClient client;
    Display* display = client.GetDisplay();
    const TorvaTest::HostedEditor editor = TorvaTest::OpenEditorWindow(host, client);
    ASSERT_NE(editor.child, 0u);
    ASSERT_EQ(editor.width, 1400);
    ASSERT_EQ(editor.height, 850);
    const auto idle = [&](int passes) {
        for (int i = 0; i < passes; ++i)
        {
            host.Dispatch(effEditIdle);
            client.Sync();
        }
    };
    const auto click = [&](int x, int y) {
        client.MoveTo(x, y);
        client.Sync();
        idle(2);
        client.Click(1);
        client.Sync();
        idle(3);
    };
    const auto page = [&] {
        return TorvaTest::Area(display, editor.parent, editor.width, editor.height, kPageX, kPageY, kPageW, kPageH);
    };
    const auto zoomButton = [&] {
        return TorvaTest::Area(display, editor.parent, editor.width, editor.height, kZoomInX - 12, kZoomInY - 10, 24,
                               20);
    };
    idle(20);
    const std::vector<uint32_t> before = page();
    ASSERT_EQ(SongZoom(host), 16.0) << "the new song's zoom";

    click(kSongTabX, kSongTabY);
    ASSERT_TRUE(WaitFor([&] { idle(1); return page() != before; }, client)) << "the song page shows";
    idle(5);
    const std::vector<uint32_t> shown = page();
    // Its tool row: the zoom-in button is drawn, not the pattern page's ground.
    const std::vector<uint32_t> button = zoomButton();
    bool drawn = false;
    for (uint32_t p : button) drawn = drawn || (p & 0xFFFFFFu) != (button.front() & 0xFFFFFFu);
    EXPECT_TRUE(drawn) << "the zoom-in button with its label";

    click(kZoomInX, kZoomInY);
    ASSERT_TRUE(WaitFor([&] { idle(1); return SongZoom(host) == 32.0; },
                        client))
        << "the zoom reached the song the instrument keeps";
    click(kZoomInX, kZoomInY);
    EXPECT_TRUE(WaitFor([&] { idle(1); return SongZoom(host) == 64.0; },
                        client))
        << "and doubled again";
    // The zoom reaches the state at the click; the page draws it at a later idle.
    EXPECT_TRUE(WaitFor([&] { idle(1); return page() != shown; }, client)) << "the page drew the new zoom";
    host.Dispatch(effEditClose);
    host.Close();
}

} // namespace
