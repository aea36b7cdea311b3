// "Save Preset" from the file menu of the real plug-in in the dlopen host's X
// window: the drawn save dialog takes a name typed with XTest and the preset
// lands in the documents folder, where a second instance loads it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "VST2Interface.h"
#include "VST2TestHost.h"

// Last: the X headers define None.
#include "HostWindowProbe.h"
#include "XServerTest.h"

#include <X11/keysym.h>

namespace {

namespace fs = std::filesystem;
using TorvaTest::ChildWindows;
using TorvaTest::WaitFor;

class XServerFileMenu : public TorvaTest::XServerTest
{
};

std::set<Window> TopLevels(Display* display)
{
    const std::vector<Window> all = ChildWindows(display, DefaultRootWindow(display));
    return {all.begin(), all.end()};
}

bool IsShown(Display* display, Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

TEST_F(XServerFileMenu, SavePresetThroughTheDrawnDialogWritesAPresetASecondInstanceLoads)
{
    // With no setting the documents root is the user's Documents folder's.
    const std::string documents = std::string(std::getenv("HOME")) + "/Documents/Vendrasil/Torva2";
    fs::create_directories(documents);
    TorvaTest::VST2TestHost host;
    std::string error;
    ASSERT_TRUE(host.Load(TORVA2_BINARY, &error)) << error;
    ASSERT_NE(host.Instantiate(), nullptr);
    ERect* rect = nullptr;
    host.Dispatch(effEditGetRect, 0, 0, &rect);
    ASSERT_NE(rect, nullptr);
    TorvaTest::XTestClient client;
    const Window parent = client.MakeWindow(0, 0, rect->right - rect->left, rect->bottom - rect->top);
    host.Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent));
    ASSERT_TRUE(WaitFor([&] { return ChildWindows(client.GetDisplay(), parent).size() == 1; }, client));
    for (int i = 0; i < 20; ++i) host.Dispatch(effEditIdle);
    const std::set<Window> before = TopLevels(client.GetDisplay());

    // The dialog runs inside the host's idle call; the typing comes from
    // here, another thread with its own connection.
    std::atomic<bool> typed{false};
    std::thread actor([&] {
        TorvaTest::XTestClient keys;
        Window dialog = 0;
        const bool shown = WaitFor(
            [&] {
                for (Window w : TopLevels(keys.GetDisplay()))
                    if (!before.count(w) && IsShown(keys.GetDisplay(), w)) dialog = w;
                return dialog != 0;
            },
            keys);
        if (!shown) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(keys.GetDisplay(), dialog, keys.Root(), 4, 4, &x, &y, &child);
        keys.MoveTo(x, y);
        keys.Sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The proposed name out, the typed one in.
        for (int i = 0; i < 20; ++i) keys.Tap(XK_BackSpace);
        for (KeySym key : {XK_n, XK_i, XK_g, XK_h, XK_t}) keys.Tap(key);
        keys.Sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        keys.Tap(XK_Return);
        keys.Sync();
        typed = true;
    });

    // The file button, then "Save Preset" (the fifth row below the divider
    // of a menu without recent presets).
    client.MoveTo(1254 + 17, 18 + 12);
    client.Click(1);
    client.Sync();
    ASSERT_TRUE(WaitFor(
        [&] {
            host.Dispatch(effEditIdle);
            return TopLevels(client.GetDisplay()).size() >= before.size();
        },
        client));
    for (int i = 0; i < 10; ++i) host.Dispatch(effEditIdle);
    client.MoveTo(1300, 156);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    client.Click(1);
    client.Sync();
    const std::string saved = documents + "/night.torva";
    const bool written = WaitFor(
        [&] {
            host.Dispatch(effEditIdle);
            return typed.load() && fs::exists(saved);
        },
        client);
    actor.join();
    EXPECT_TRUE(typed.load()) << "the save dialog showed";
    ASSERT_TRUE(written) << "nothing at " << saved;
    host.Dispatch(effEditClose);
    host.Close();

    // A second instance takes the file as its state.
    std::ifstream in(saved, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    TorvaTest::VST2TestHost second;
    ASSERT_TRUE(second.Load(TORVA2_BINARY, &error)) << error;
    ASSERT_NE(second.Instantiate(), nullptr);
    EXPECT_EQ(second.Dispatch(effSetChunk, 0, static_cast<intptr_t>(bytes.size()), bytes.data()),
              static_cast<intptr_t>(bytes.size()));
    second.Close();
}

} // namespace
