// The file menu's open dialog of the real plug-in in the dlopen host's X
// window, driven with XTest only: the menu is gone in the dialog's first
// frame, the dialog is drawn inside the editor's window while the host's idle
// call keeps returning at once, and the preset chosen in it (saved by the
// test beforehand) becomes the instrument's state.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "VST2Interface.h"
#include "VST2TestHost.h"

// Last: the X headers define None.
#include "HostedEditor.h"
#include "XServerTest.h"

namespace {

namespace fs = std::filesystem;
using TorvaTest::WaitFor;

class XServerFileDialog : public TorvaTest::XServerTest
{
};

// The drawn dialogs' dimming over the window (alpha 150 of 16, 16, 18).
uint32_t Dimmed(uint32_t rgb)
{
    const auto mix = [](uint32_t c, uint32_t over) {
        return static_cast<uint32_t>(std::lround((static_cast<double>(c) * 105.0 + static_cast<double>(over) * 150.0) /
                                                 255.0));
    };
    return mix((rgb >> 16) & 0xFF, 16) << 16 | mix((rgb >> 8) & 0xFF, 16) << 8 | mix(rgb & 0xFF, 18);
}

bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

std::string ChunkText(TorvaTest::VST2TestHost& host)
{
    const std::vector<unsigned char> bytes = host.GetChunk(false);
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(XServerFileDialog, OpenPresetDrawsTheDialogInTheWindowWithoutHoldingTheIdleCallAndLoadsTheChoice)
{
    const std::string documents = std::string(std::getenv("HOME")) + "/Documents/Vendrasil/Torva2";
    fs::create_directories(documents);
    TorvaTest::VST2TestHost host;
    std::string error;
    ASSERT_TRUE(host.Load(TORVA2_BINARY, &error)) << error;
    ASSERT_NE(host.Instantiate(), nullptr);

    // The preset to choose: this instance's state with the metronome on.
    std::string chunk = ChunkText(host);
    const char kTimeInfo[] = "<TimeInfo name=\"TimeInfo\"";
    const size_t time = chunk.find(kTimeInfo);
    ASSERT_NE(time, std::string::npos);
    ASSERT_EQ(chunk.find("Metro=\"true\""), std::string::npos);
    chunk.insert(time + std::strlen(kTimeInfo), " Metro=\"true\"");
    std::ofstream(documents + "/night.torva", std::ios::binary) << chunk;

    TorvaTest::XTestClient client;
    Display* display = client.GetDisplay();
    const TorvaTest::HostedEditor editor = TorvaTest::OpenEditorWindow(host, client);
    ASSERT_NE(editor.child, 0u);
    const int width = editor.width, height = editor.height;
    const Window parent = editor.parent;
    for (int i = 0; i < 20; ++i) host.Dispatch(effEditIdle);
    const auto idleAndSync = [&](int passes) {
        for (int i = 0; i < passes; ++i)
        {
            host.Dispatch(effEditIdle);
            client.Sync();
        }
    };

    // Where the menu hangs, below the file button, without the menu.
    constexpr int kAreaX = 1290, kAreaY = 50, kAreaW = 80, kAreaH = 100;
    const std::vector<uint32_t> bare = TorvaTest::Area(display, parent, width, height, kAreaX, kAreaY, kAreaW, kAreaH);
    client.MoveTo(1254 + 17, 18 + 12);
    client.Click(1);
    client.Sync();
    ASSERT_TRUE(WaitFor(
        [&] {
            idleAndSync(1);
            return TorvaTest::Area(display, parent, width, height, kAreaX, kAreaY, kAreaW, kAreaH) != bare;
        },
        client))
        << "the file menu showed";
    idleAndSync(5);

    // "Open Preset", the first row. The dialog's panel is centred in the
    // window; its face is light grey.
    const int panelX = (width - 560) / 2, panelY = (height - 420) / 2;
    const auto dialogShown = [&] {
        const std::vector<uint32_t> face =
            TorvaTest::Area(display, parent, width, height, panelX + 540, panelY + 6, 4, 4);
        for (uint32_t pixel : face)
            if (!Near(pixel, 0xECECEC, 2)) return false;
        return true;
    };
    ASSERT_FALSE(dialogShown());
    client.MoveTo(1300, 56);
    client.Sync();
    idleAndSync(3);
    client.Click(1);
    client.Sync();
    // Frame by frame: the first frame with the dialog has no menu left,
    // only the dimmed window under where it hung.
    std::vector<uint32_t> firstFrame;
    const bool shown = WaitFor(
        [&] {
            host.Dispatch(effEditIdle);
            client.Sync();
            const std::vector<uint32_t> area =
                TorvaTest::Area(display, parent, width, height, kAreaX, kAreaY, kAreaW, kAreaH);
            if (!dialogShown()) return false;
            firstFrame = area;
            return true;
        },
        client);
    ASSERT_TRUE(shown) << "the open dialog is drawn in the editor's window";
    ASSERT_EQ(firstFrame.size(), bare.size());
    size_t off = 0;
    for (size_t i = 0; i < bare.size(); ++i)
        if (!Near(firstFrame[i], Dimmed(bare[i]), 4)) ++off;
    EXPECT_EQ(off, 0u) << "pixels of the menu still drawn in the dialog's first frame";

    // The host's idle call returns at once while the dialog is open.
    double slowest = 0.0;
    for (int i = 0; i < 40; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        host.Dispatch(effEditIdle);
        slowest = std::max(slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                                        .count());
        client.Sync();
    }
    EXPECT_LT(slowest, 50.0) << "effEditIdle took " << slowest << " ms with the dialog open";
    EXPECT_TRUE(dialogShown()) << "the dialog stays until answered";
    EXPECT_EQ(ChunkText(host).find("Metro=\"true\""), std::string::npos);

    // The preset, the only row of the list, then "Open".
    client.MoveTo(panelX + 20 + 260, panelY + 72 + 10);
    client.Sync();
    idleAndSync(2);
    client.Click(1);
    client.Sync();
    idleAndSync(3);
    client.MoveTo(panelX + 560 - 20 - 45, panelY + 420 - 20 - 12);
    client.Sync();
    idleAndSync(2);
    client.Click(1);
    client.Sync();
    const bool loaded = WaitFor(
        [&] {
            idleAndSync(1);
            return ChunkText(host).find("Metro=\"true\"") != std::string::npos;
        },
        client);
    EXPECT_TRUE(loaded) << "the chosen preset is the instrument's state";
    EXPECT_FALSE(dialogShown());
    host.Dispatch(effEditClose);
    host.Close();
}

} // namespace
