// The header bar in a host's X window, through the real plug-in in the
// dlopen host: a click on the Learn button puts the learn overlay over the
// learnable controls on screen, a second click takes it away.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cairo.h>
#include <cstdint>
#include <vector>
#include "VST2TestHost.h"
#include "VST2Interface.h"

// Last: the X headers define None.
#include "HostWindowProbe.h"
#include "XServerTest.h"

namespace {

using TorvaTest::Area;
using TorvaTest::ChildWindows;
using TorvaTest::WaitFor;

class XServerHeaderBar : public TorvaTest::XServerTest
{
};

TEST_F(XServerHeaderBar, TheLearnButtonShowsAndHidesTheLearnOverlayOnScreen)
{
    TorvaTest::VST2TestHost host;
    std::string error;
    ASSERT_TRUE(host.Load(TORVA2_BINARY, &error)) << error;
    ASSERT_NE(host.Instantiate(), nullptr);
    ERect* rect = nullptr;
    host.Dispatch(effEditGetRect, 0, 0, &rect);
    ASSERT_NE(rect, nullptr);
    const int width = rect->right - rect->left, height = rect->bottom - rect->top;
    TorvaTest::XTestClient client;
    const Window parent = client.MakeWindow(0, 0, width, height);
    const int seenWidth = std::min(width, DisplayWidth(client.GetDisplay(), DefaultScreen(client.GetDisplay())));
    const int seenHeight = std::min(height, DisplayHeight(client.GetDisplay(), DefaultScreen(client.GetDisplay())));
    host.Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent));
    ASSERT_TRUE(WaitFor([&] { return ChildWindows(client.GetDisplay(), parent).size() == 1; }, client));
    const Window child = ChildWindows(client.GetDisplay(), parent).front();

    // The Play button, a learnable control, as the skin places it.
    const auto play = [&] { return Area(client.GetDisplay(), child, seenWidth, seenHeight, 306, 18, 36, 24); };
    ASSERT_TRUE(WaitFor(
        [&] {
            host.Dispatch(effEditIdle);
            const std::vector<uint32_t> p = play();
            return std::adjacent_find(p.begin(), p.end(), std::not_equal_to<>()) != p.end();
        },
        client))
        << "the button is painted";
    const std::vector<uint32_t> plain = play();

    // The Learn button's centre.
    client.MoveTo(652 + 24, 18 + 12);
    client.Click(1);
    EXPECT_TRUE(WaitFor(
        [&] {
            host.Dispatch(effEditIdle);
            return play() != plain;
        },
        client))
        << "the overlay covers the learnable control";

    // Past the double-click time, so the second click is a click of its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    client.Click(1);
    EXPECT_TRUE(WaitFor(
        [&] {
            host.Dispatch(effEditIdle);
            return play() == plain;
        },
        client))
        << "learn mode off: the control shows as before";
    host.Dispatch(effEditClose);
    host.Close();
}

} // namespace
