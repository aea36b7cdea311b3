// The drawn dialogs of the real plug-in in the dlopen host's X window,
// driven with XTest only. The file menu's open dialog: the menu is gone in
// the dialog's first frame, the dialog is drawn inside the editor's window
// while the host's idle call keeps returning at once, and the preset chosen
// in it (saved by the test beforehand) becomes the instrument's state. The
// file-change scan's question: drawn in the window while the idle call
// keeps returning, and Return, once a click has given the window the
// keyboard, answers Yes and reloads the sample another program rewrote.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "TestTiming.h"
#include "ToolRunner.h"
#include "VST2Interface.h"
#include "VST2TestHost.h"

// Last: the X headers define None.
#include "HostedEditor.h"
#include "XServerTest.h"

#include <X11/keysym.h>

namespace {

namespace fs = std::filesystem;

// The slowest of `passes` idle calls, in milliseconds, the display synced
// after each as a host's loop would.
double SlowestIdleCall(TorvaTest::VST2TestHost& host, TorvaTest::XTestClient& client, int passes)
{
    double slowest = 0.0;
    for (int i = 0; i < passes; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        host.Dispatch(effEditIdle);
        slowest = std::max(slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                                        .count());
        client.Sync();
    }
    return slowest;
}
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

    // Where the menu hangs, below the file button, without the menu: taken
    // once the window is drawn there and at rest (a loaded machine can bring
    // the first exposure in after any fixed number of idle calls).
    constexpr int kAreaX = 1290, kAreaY = 50, kAreaW = 80, kAreaH = 100;
    std::vector<uint32_t> bare;
    int samePasses = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            idleAndSync(1);
            std::vector<uint32_t> now = TorvaTest::Area(display, parent, width, height, kAreaX, kAreaY, kAreaW, kAreaH);
            const bool drawn = std::any_of(now.begin(), now.end(), [](uint32_t pixel) { return pixel != 0; });
            samePasses = drawn && now == bare ? samePasses + 1 : 0;
            bare = std::move(now);
            return samePasses >= 5;
        },
        client))
        << "the window was drawn below the file button and came to rest";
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
    const double slowest = SlowestIdleCall(host, client, 40);
    EXPECT_LT(slowest, 50.0 * TorvaTest::kSanitizerTimeScale) << "effEditIdle took " << slowest << " ms with the dialog open";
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

// A sample on a pad, rewritten by another program while the editor is open:
// within the scan's period the question is drawn over the window, the idle
// call keeps returning at once while it is open, and Yes reloads the
// sample in place, which the layer's markers clipped to the new length
// show in the saved state.
TEST_F(XServerFileDialog, AChangedSampleIsAskedAboutInTheWindowWithoutHoldingTheIdleCallAndReturnAnswersYes)
{
    const std::string sample = std::string(std::getenv("HOME")) + "/Kick.wav";
    const auto write = [&](int frames) {
        return TestTools::Run({"/usr/bin/sox", "-r", "44100", "-c", "1", "-n", "-b", "16", sample, "synth",
                               std::to_string(frames) + "s", "sine", "110"}) == 0;
    };
    ASSERT_TRUE(write(4000));
    TorvaTest::VST2TestHost host;
    std::string error;
    ASSERT_TRUE(host.Load(TORVA2_BINARY, &error)) << error;
    ASSERT_NE(host.Instantiate(), nullptr);
    host.Start(44100.0f, 512);
    // The reload holds the audio side: the host's audio thread plays on.
    struct Audio
    {
        explicit Audio(TorvaTest::VST2TestHost& host)
            : thread([this, &host] {
                  while (playing.load())
                  {
                      host.ProcessReplacing(512);
                      std::this_thread::sleep_for(std::chrono::milliseconds(2));
                  }
              })
        {
        }
        ~Audio()
        {
            playing = false;
            thread.join();
        }
        std::atomic<bool> playing{true};
        std::thread thread;
    };
    auto audio = std::make_unique<Audio>(host);

    // The first pad's layer plays the sample.
    const std::string state = "<root version=\"3000\" CurrentEngine=\"0\">\n"
                              " <AudioFileManager name=\"FileManager\" version=\"2\" NumberOfSamples=\"1\">\n"
                              "  <VString name=\"AudioFile0Path\" string=\"" + sample + "\" />\n"
                              " </AudioFileManager>\n <Engine name=\"Engine0\" version=\"3000\">\n"
                              "  <Pad name=\"Pad0\" version=\"2\">\n"
                              "   <Layer name=\"Layer0\" version=\"3300\" AudioFileName=\"" + sample + "\" />\n"
                              "  </Pad>\n </Engine>\n</root>\n";
    ASSERT_EQ(host.SetChunk({state.begin(), state.end()}, false), static_cast<intptr_t>(state.size()));
    // The layer's end marker as the saved state has it.
    const auto endSample = [&] {
        const std::string saved = ChunkText(host);
        const size_t at = saved.find("AudioFileName=\"" + sample + "\"");
        const size_t markers = at == std::string::npos ? at : saved.find("name=\"StartEndMarkers\"", at);
        const size_t end = markers == std::string::npos ? markers : saved.find("EndSample=\"", markers);
        return end == std::string::npos ? std::string("(none)") : saved.substr(end, saved.find('"', end + 11) - end + 1);
    };
    ASSERT_EQ(endSample(), "EndSample=\"4000\"");

    TorvaTest::XTestClient client;
    Display* display = client.GetDisplay();
    const TorvaTest::HostedEditor editor = TorvaTest::OpenEditorWindow(host, client);
    ASSERT_NE(editor.child, 0u);
    const int width = editor.width, height = editor.height;
    const Window parent = editor.parent;
    const auto idleAndSync = [&](int passes) {
        for (int i = 0; i < passes; ++i)
        {
            host.Dispatch(effEditIdle);
            client.Sync();
        }
    };
    idleAndSync(20);
    // A corner the question's dimming covers and its box does not.
    constexpr int kAreaX = 20, kAreaY = 300, kAreaW = 40, kAreaH = 40;
    const std::vector<uint32_t> bare = TorvaTest::Area(display, parent, width, height, kAreaX, kAreaY, kAreaW, kAreaH);
    const auto dimmed = [&] {
        const std::vector<uint32_t> area =
            TorvaTest::Area(display, parent, width, height, kAreaX, kAreaY, kAreaW, kAreaH);
        for (size_t i = 0; i < bare.size(); ++i)
            if (!Near(area[i], Dimmed(bare[i]), 4)) return false;
        return true;
    };

    // Another program writes a shorter take, dated later.
    ASSERT_TRUE(write(2000));
    const timespec later[2] = {{std::time(nullptr) + 5, 0}, {std::time(nullptr) + 5, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, sample.c_str(), later, 0), 0);
    const auto until = [&](const std::function<bool()>& done, int seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end) return false;
            idleAndSync(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    };
    ASSERT_TRUE(until(dimmed, 30)) << "the question is drawn over the window within the scan's period";

    const double slowest = SlowestIdleCall(host, client, 40);
    EXPECT_LT(slowest, 50.0 * TorvaTest::kSanitizerTimeScale) << "effEditIdle took " << slowest << " ms with the question open";
    EXPECT_TRUE(dimmed()) << "the question stays until answered";
    EXPECT_EQ(endSample(), "EndSample=\"4000\"") << "nothing reloads before the answer";

    // Yes, the default button, drawn blue in the box's lower right.
    const std::vector<uint32_t> window = TorvaTest::Area(display, parent, width, height, 0, 0, width, height);
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (Near(window[static_cast<size_t>(y * width + x)], 0x3478F6, 8))
            {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_GT(right, left) << "the default button is drawn";
    EXPECT_GT(left, width / 2) << "right of the window's middle";
    // A click beside the box gives the window the keyboard and answers
    // nothing; Return then presses the default button.
    client.MoveTo(kAreaX + kAreaW / 2, kAreaY + kAreaH / 2);
    client.Sync();
    idleAndSync(3);
    client.Click(1);
    client.Sync();
    idleAndSync(10);
    EXPECT_TRUE(dimmed()) << "a click beside the box leaves the question open";
    EXPECT_EQ(endSample(), "EndSample=\"4000\"");
    client.Tap(XK_Return);
    client.Sync();
    EXPECT_TRUE(until([&] { return endSample() == "EndSample=\"2000\""; }, 10)) << endSample();
    EXPECT_TRUE(until([&] { return !dimmed(); }, 5)) << "the question has gone";
    host.Dispatch(effEditClose);
    audio.reset();
    host.Stop();
    host.Close();
}

} // namespace
