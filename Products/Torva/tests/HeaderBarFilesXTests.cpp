// "Save Preset" from the file menu of the real plug-in in the dlopen host's X
// window: the save dialog, drawn in the editor's window, takes a name typed
// with XTest and the preset lands in the documents folder, where a second
// instance loads it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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
    const auto idle = [&](int passes) {
        for (int i = 0; i < passes; ++i)
        {
            host.Dispatch(effEditIdle);
            client.Sync();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };

    // The file button, then "Save Preset" (the fifth row below the divider
    // of a menu without recent presets).
    client.MoveTo(1254 + 17, 18 + 12);
    client.Click(1);
    client.Sync();
    idle(10);
    client.MoveTo(1300, 156);
    client.Sync();
    idle(5);
    client.Click(1);
    client.Sync();
    // The dialog is drawn in the editor's window (no window of its own),
    // its name field editing: the keys go to the window under the pointer.
    const int panelX = (rect->right - rect->left - 560) / 2, panelY = (rect->bottom - rect->top - 420) / 2;
    const bool shown = WaitFor(
        [&] {
            idle(1);
            const std::vector<uint32_t> face = TorvaTest::Area(client.GetDisplay(), parent, rect->right - rect->left,
                                                               rect->bottom - rect->top, panelX + 540, panelY + 6, 1, 1);
            return !face.empty() && face[0] == 0xECECEC;
        },
        client);
    ASSERT_TRUE(shown) << "the save dialog shows in the editor's window";
    // The proposed name out, the typed one in.
    for (int i = 0; i < 20; ++i) client.Tap(XK_BackSpace);
    for (KeySym key : {XK_n, XK_i, XK_g, XK_h, XK_t}) client.Tap(key);
    client.Sync();
    idle(10);
    client.Tap(XK_Return);
    client.Sync();
    const std::string saved = documents + "/night.torva";
    const bool written = WaitFor(
        [&] {
            idle(1);
            return fs::exists(saved);
        },
        client);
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
