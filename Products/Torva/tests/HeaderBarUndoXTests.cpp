// Undo from the header bar in a host's X window, through the real plug-in in
// the dlopen host with a host audio thread: a drag of the master level, then
// a click on Undo, shows the undo notice over the window and puts the level
// slider back where it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cairo.h>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>
#include "VST2TestHost.h"
#include "VST2Interface.h"

// Last: the X headers define None.
#include "HostedEditor.h"
#include "XServerTest.h"

namespace {

using TorvaTest::Area;
using TorvaTest::WaitFor;

class XServerHeaderUndo : public TorvaTest::XServerTest
{
};

TEST_F(XServerHeaderUndo, AMasterLevelDragThenUndoShowsTheNoticeAndTheSliderReturns)
{
    TorvaTest::VST2TestHost host;
    std::string error;
    ASSERT_TRUE(host.Load(TORVA2_BINARY, &error)) << error;
    ASSERT_NE(host.Instantiate(), nullptr);
    host.Start(44100.0f, 512);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        while (!stop.load())
        {
            host.ProcessReplacing(512);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    TorvaTest::XTestClient client;
    const TorvaTest::HostedEditor editor = TorvaTest::OpenEditorWindow(host, client);
    ASSERT_NE(editor.child, 0u);
    const int width = editor.width, height = editor.height;
    const int seenWidth = std::min(width, DisplayWidth(client.GetDisplay(), DefaultScreen(client.GetDisplay())));
    const int seenHeight = std::min(height, DisplayHeight(client.GetDisplay(), DefaultScreen(client.GetDisplay())));
    const Window child = editor.child;
    const auto idleUntil = [&](auto done) {
        return WaitFor(
            [&] {
                host.Dispatch(effEditIdle);
                return done();
            },
            client);
    };

    // GlobalGain and the window's centre (where the notice shows), as the
    // skin and the default size place them.
    const auto slider = [&] { return Area(client.GetDisplay(), child, seenWidth, seenHeight, 130, 23, 100, 14); };
    const int cx = seenWidth / 2, cy = seenHeight / 2;
    const auto centre = [&] { return Area(client.GetDisplay(), child, seenWidth, seenHeight, cx - 40, cy - 6, 80, 12); };
    ASSERT_TRUE(idleUntil([&] {
        const std::vector<uint32_t> p = slider();
        return std::adjacent_find(p.begin(), p.end(), std::not_equal_to<>()) != p.end();
    })) << "the slider is painted";
    const std::vector<uint32_t> level = slider();
    const std::vector<uint32_t> plainCentre = centre();

    client.MoveTo(150, 30);
    client.Button(1, true);
    for (int x = 155; x <= 210; x += 5)
    {
        client.MoveTo(x, 30);
        host.Dispatch(effEditIdle);
    }
    client.Button(1, false);
    client.Sync();
    ASSERT_TRUE(idleUntil([&] { return slider() != level; })) << "the drag moved the level";

    // Past the double-click time, then Undo's centre.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    client.MoveTo(704 + 18, 18 + 12);
    client.Click(1);
    client.Sync();
    EXPECT_TRUE(idleUntil([&] { return centre() != plainCentre; })) << "the undo notice shows";
    EXPECT_TRUE(idleUntil([&] { return slider() == level; })) << "the slider is back where it was";
    EXPECT_NE(centre(), plainCentre) << "the notice is still up";
    // Kept in the working folder for a look.
    cairo_surface_t* shot = TorvaTest::Screenshot(client.GetDisplay(), child, seenWidth, seenHeight);
    EXPECT_EQ(cairo_surface_write_to_png(shot, "undo-after-master-drag.png"), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(shot);

    host.Dispatch(effEditClose);
    stop = true;
    audio.join();
    host.Close();
}

} // namespace
