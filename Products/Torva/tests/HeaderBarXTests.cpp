// The header bar in a host's X window, through the real plug-in in the
// dlopen host: its picture, the learn overlay, Play lit only by the audio
// side's answer, the MIDI light from the audio thread, the error look of
// audio that stopped coming, and a pointer that leaves the window from a
// button.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cairo.h>
#include <cstdint>
#include <memory>
#include <vector>
#include "GoldenImage.h"
#include "VImage.h"
#include "VST2TestHost.h"
#include "VST2Interface.h"

// Last: the X headers define None.
#include "HostWindowProbe.h"
#include "XServerTest.h"

namespace {

using TorvaTest::ChildWindows;
using TorvaTest::WaitFor;

// Where the skin places them, in the window.
struct Box
{
    int x, y, w, h;
};
constexpr Box kHeader{0, 0, 1400, 60};
constexpr Box kPlay{306, 18, 36, 24};
constexpr Box kLearn{652, 18, 48, 24};
constexpr Box kMIDIIndi{1346, 2, 14, 14};

class XServerHeaderBar : public TorvaTest::XServerTest
{
protected:
    void SetUp() override
    {
        TorvaTest::XServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(m_host.Load(TORVA2_BINARY, &error)) << error;
        ASSERT_NE(m_host.Instantiate(), nullptr);
    }
    void TearDown() override
    {
        if (m_open) m_host.Dispatch(effEditClose);
        if (m_host.IsLoaded()) m_host.Close();
    }
    // The editor in a window of the test's own, once the header is painted;
    // the pointer waits at the given place of the screen.
    void Open(int pointerX = kHeader.w / 2, int pointerY = 400)
    {
        ERect* rect = nullptr;
        m_host.Dispatch(effEditGetRect, 0, 0, &rect);
        ASSERT_NE(rect, nullptr);
        const int width = rect->right - rect->left, height = rect->bottom - rect->top;
        m_client = std::make_unique<TorvaTest::XTestClient>();
        Display* display = m_client->GetDisplay();
        // Away from the header, so nothing shows its hover look.
        m_client->MoveTo(pointerX, pointerY);
        const Window parent = m_client->MakeWindow(0, 0, width, height);
        m_width = std::min(width, DisplayWidth(display, DefaultScreen(display)));
        m_height = std::min(height, DisplayHeight(display, DefaultScreen(display)));
        ASSERT_GE(m_width, kHeader.w);
        m_host.Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent));
        m_open = true;
        ASSERT_TRUE(WaitFor([&] { return ChildWindows(display, parent).size() == 1; }, *m_client));
        m_child = ChildWindows(display, parent).front();
        ASSERT_TRUE(Until([&] {
            const std::vector<uint32_t> p = Area(kPlay);
            return std::adjacent_find(p.begin(), p.end(), std::not_equal_to<>()) != p.end();
        })) << "the header is painted";
    }
    // The same with the plug-in resumed and blocks playing. A slow first
    // open (a loaded machine) can outlast the three seconds after which the
    // MIDI light shows the audio as stalled; the blocks after it take that
    // look back before the test looks.
    void OpenResumed()
    {
        m_host.Start(44100.0f, 512);
        m_host.ProcessReplacing(512);
        Open();
        if (HasFatalFailure()) return;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < end)
        {
            m_host.ProcessReplacing(512);
            m_host.Dispatch(effEditIdle);
            m_client->Sync();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // The pixels of one box of the window, row by row.
    std::vector<uint32_t> Area(const Box& box) const
    {
        return TorvaTest::Area(m_client->GetDisplay(), m_child, m_width, m_height, box.x, box.y, box.w, box.h);
    }
    // The header as an opaque picture, to compare with a golden one.
    ::testing::AssertionResult HeaderMatches(const char* golden) const
    {
        VFoundation::VObjectRef<VCtrl::VImage> image =
            VFoundation::MakeRef<VCtrl::VImage>(unsigned(kHeader.w), unsigned(kHeader.h));
        cairo_surface_t* surface = image->GetPlatformHandle();
        cairo_surface_flush(surface);
        unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const std::vector<uint32_t> pixels = Area(kHeader);
        for (int y = 0; y < kHeader.h; ++y)
            for (int x = 0; x < kHeader.w; ++x)
                reinterpret_cast<uint32_t*>(data + y * stride)[x] = 0xFF000000u | pixels[size_t(y * kHeader.w + x)];
        cairo_surface_mark_dirty(surface);
        return VCtrl::TestSupport::MatchesGolden(*image, TORVA_GOLDEN_DIR, golden);
    }
    // Idles the editor (and, when asked, plays a block first) until done.
    bool Until(const std::function<bool()>& done, bool playing = false)
    {
        return WaitFor(
            [&] {
                if (playing) m_host.ProcessReplacing(512);
                m_host.Dispatch(effEditIdle);
                return done();
            },
            *m_client);
    }
    // Idles for a while: every first paint and tick done.
    void Idle(std::chrono::milliseconds time)
    {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end)
        {
            m_host.Dispatch(effEditIdle);
            m_client->Sync();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Idles for a while, answering whether the box kept its look throughout.
    bool Keeps(const Box& box, const std::vector<uint32_t>& look, std::chrono::milliseconds time, bool playing)
    {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end)
        {
            if (playing) m_host.ProcessReplacing(512);
            m_host.Dispatch(effEditIdle);
            m_client->Sync();
            if (Area(box) != look) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    void ClickAt(const Box& box)
    {
        m_client->MoveTo(box.x + box.w / 2, box.y + box.h / 2);
        m_client->Click(1);
    }

    TorvaTest::VST2TestHost m_host;
    std::unique_ptr<TorvaTest::XTestClient> m_client;
    Window m_child = 0;
    int m_width = 0, m_height = 0;
    bool m_open = false;
};

// The pointer goes straight from a hovered button out of the window: the
// button loses its hover look and its tooltip goes, and a window closed and
// opened again under a lit button shows neither.
TEST_F(XServerHeaderBar, APointerThatLeavesTheWindowFromAHoveredButtonLeavesNoHighlightOrTooltip)
{
    Open();
    ASSERT_FALSE(HasFatalFailure());
    // Where the tooltip of Play shows, centred below it.
    const Box below{kPlay.x - 16, kPlay.y + kPlay.h + 2, kPlay.w + 32, 12};
    const std::vector<uint32_t> restPlay = Area(kPlay);
    const std::vector<uint32_t> restBelow = Area(below);
    const auto hover = [&] {
        m_client->MoveTo(kPlay.x + kPlay.w / 2, kPlay.y + kPlay.h / 2);
        ASSERT_TRUE(Until([&] { return Area(kPlay) != restPlay; })) << "the hover look";
        ASSERT_TRUE(Until([&] { return Area(below) != restBelow; })) << "the tooltip";
    };
    hover();
    ASSERT_FALSE(HasFatalFailure());
    // Below the window's bottom edge in one move: no move inside comes first.
    m_client->MoveTo(kPlay.x + kPlay.w / 2, 1100);
    EXPECT_TRUE(Until([&] { return Area(kPlay) == restPlay && Area(below) == restBelow; }))
        << "hover look and tooltip gone";
    EXPECT_TRUE(Keeps(kPlay, restPlay, std::chrono::milliseconds(500), false));
    EXPECT_TRUE(Keeps(below, restBelow, std::chrono::milliseconds(100), false)) << "no tooltip comes back";

    // Closed while lit, opened again with the pointer outside the window.
    hover();
    ASSERT_FALSE(HasFatalFailure());
    m_host.Dispatch(effEditClose);
    m_open = false;
    Open(kPlay.x + kPlay.w / 2, 1100);
    ASSERT_FALSE(HasFatalFailure());
    Idle(std::chrono::milliseconds(300));
    EXPECT_EQ(Area(kPlay), restPlay) << "the new window shows Play at rest";
    EXPECT_EQ(Area(below), restBelow) << "and no tooltip";
}

TEST_F(XServerHeaderBar, TheLearnButtonShowsAndHidesTheLearnOverlayOnScreen)
{
    Open();
    ASSERT_FALSE(HasFatalFailure());
    // Play is a learnable control.
    const std::vector<uint32_t> plain = Area(kPlay);
    ClickAt(kLearn);
    EXPECT_TRUE(Until([&] { return Area(kPlay) != plain; })) << "the overlay covers the learnable control";

    // Past the double-click time, so the second click is a click of its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    m_client->Click(1);
    EXPECT_TRUE(Until([&] { return Area(kPlay) == plain; })) << "learn mode off: the control shows as before";
}

// The bar as the editor first shows it, the plug-in not yet resumed.
TEST_F(XServerHeaderBar, HeaderBarGolden)
{
    Open();
    ASSERT_FALSE(HasFatalFailure());
    Idle(std::chrono::milliseconds(500));
    EXPECT_TRUE(HeaderMatches("header-bar.png"));
}

// A click asks the audio side; only its answer, after the next block,
// lights the button.
TEST_F(XServerHeaderBar, PlayLightsOnlyAfterTheAudioSidesEcho)
{
    OpenResumed();
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<uint32_t> off = Area(kPlay);
    ClickAt(kPlay);
    // Moved off, so the hover look does not count as a change.
    m_client->MoveTo(kHeader.w / 2, 400);
    EXPECT_TRUE(Keeps(kPlay, off, std::chrono::milliseconds(400), false)) << "lit before the audio side answered";
    EXPECT_TRUE(Until([&] { return Area(kPlay) != off; }, true)) << "the answer lights it";
    const std::vector<uint32_t> on = Area(kPlay);
    EXPECT_TRUE(Keeps(kPlay, on, std::chrono::milliseconds(300), true)) << "and it stays lit";
}

// A note into processReplacing lights the MIDI light; without more MIDI it
// goes out after its ticks while the blocks go on.
TEST_F(XServerHeaderBar, MIDIIntoTheAudioThreadLightsTheIndicatorUntilItsTicksRunOut)
{
    OpenResumed();
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<uint32_t> dark = Area(kMIDIIndi);
    EXPECT_TRUE(Keeps(kMIDIIndi, dark, std::chrono::milliseconds(200), true)) << "dark while no MIDI comes";
    m_host.ClearEvents();
    m_host.AddMidiEvent(0, 0x90, 36, 100);
    m_host.SendEvents();
    m_host.ProcessReplacing(512);
    m_host.ClearEvents();
    m_host.SendEvents();
    EXPECT_TRUE(Until([&] { return Area(kMIDIIndi) != dark; }, true)) << "lit by the note";
    EXPECT_TRUE(Until([&] { return Area(kMIDIIndi) == dark; }, true)) << "out again after its ticks";
}

// Three seconds without a block while resumed: the MIDI light takes the
// error look; the next blocks take it back.
TEST_F(XServerHeaderBar, AudioPausedThreeSecondsShowsTheStalledLookGolden)
{
    OpenResumed();
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<uint32_t> normal = Area(kMIDIIndi);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_TRUE(Until([&] { return Area(kMIDIIndi) != normal; })) << "the error look";
    Idle(std::chrono::milliseconds(300));
    EXPECT_TRUE(HeaderMatches("header-stalled.png"));
    EXPECT_TRUE(Until([&] { return Area(kMIDIIndi) == normal; }, true)) << "audio again: the normal look";
}

} // namespace
