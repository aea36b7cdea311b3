// The engine mixer page in a host's X window, through the real plug-in in
// the dlopen host: a click on the mixer's tab shows it, a click on an engine
// strip selects that engine once the audio side has answered, and the page
// on screen is the picture the headless editor draws of the same state
// (MixerPanelTests' engine-mixer-window.png).
#include <gtest/gtest.h>

#include <cairo.h>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>
#include "GoldenImage.h"
#include "VImage.h"
#include "VST2Interface.h"
#include "VST2TestHost.h"

// Last: the X headers define None.
#include "HostWindowProbe.h"
#include "XServerTest.h"

namespace {

using TorvaTest::ChildWindows;
using TorvaTest::WaitFor;

struct Box
{
    int x, y, w, h;
};
// Where the skins place them, in the window (the root's pages lie below
// the 60-pixel header bar).
constexpr Box kPlay{306, 18, 36, 24};
constexpr Box kMixerTab{360 + 740, 60 + 395, 148, 24};
constexpr Box kPage{360, 60 + 395 + 24, 1040, 371};
// The strip row starts right of the mode column; strips are 84 wide, 1 apart.
constexpr int kRowLeft = kPage.x + 150;
constexpr int kStripPitch = 85;
constexpr int kGripSize = 20;
// The name label of engine e's strip.
constexpr Box NameOf(int e) { return {kRowLeft + kStripPitch * e + 4, kPage.y + 4, 76, 14}; }

class XServerMixerPage : public TorvaTest::XServerTest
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
    void Open()
    {
        m_host.Start(44100.0f, 512);
        m_host.ProcessReplacing(512);
        ERect* rect = nullptr;
        m_host.Dispatch(effEditGetRect, 0, 0, &rect);
        ASSERT_NE(rect, nullptr);
        const int width = rect->right - rect->left, height = rect->bottom - rect->top;
        m_client = std::make_unique<TorvaTest::XTestClient>();
        Display* display = m_client->GetDisplay();
        m_client->MoveTo(200, 200);
        const Window parent = m_client->MakeWindow(0, 0, width, height);
        m_width = std::min(width, DisplayWidth(display, DefaultScreen(display)));
        m_height = std::min(height, DisplayHeight(display, DefaultScreen(display)));
        ASSERT_GE(m_width, kPage.x + kPage.w);
        ASSERT_GE(m_height, kPage.y + kPage.h);
        m_host.Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent));
        m_open = true;
        ASSERT_TRUE(WaitFor([&] { return ChildWindows(display, parent).size() == 1; }, *m_client));
        m_child = ChildWindows(display, parent).front();
        ASSERT_TRUE(Until([&] {
            const std::vector<uint32_t> p = Area(kPlay);
            return std::adjacent_find(p.begin(), p.end(), std::not_equal_to<>()) != p.end();
        })) << "the editor is painted";
        Idle(std::chrono::milliseconds(500));
    }
    std::vector<uint32_t> Area(const Box& box) const
    {
        return TorvaTest::Area(m_client->GetDisplay(), m_child, m_width, m_height, box.x, box.y, box.w, box.h);
    }
    // Idles the editor, playing a block each time, until done.
    bool Until(const std::function<bool()>& done)
    {
        return WaitFor(
            [&] {
                m_host.ProcessReplacing(512);
                m_host.Dispatch(effEditIdle);
                return done();
            },
            *m_client);
    }
    void Idle(std::chrono::milliseconds time)
    {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end)
        {
            m_host.ProcessReplacing(512);
            m_host.Dispatch(effEditIdle);
            m_client->Sync();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    void ClickAt(int x, int y)
    {
        m_client->MoveTo(x, y);
        m_client->Click(1);
    }
    ::testing::AssertionResult PageMatches(const char* golden) const
    {
        VFoundation::VObjectRef<VCtrl::VImage> image =
            VFoundation::MakeRef<VCtrl::VImage>(unsigned(kPage.w), unsigned(kPage.h));
        cairo_surface_t* surface = image->GetPlatformHandle();
        cairo_surface_flush(surface);
        unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const std::vector<uint32_t> pixels = Area(kPage);
        for (int y = 0; y < kPage.h; ++y)
            for (int x = 0; x < kPage.w; ++x)
            {
                // The window's size grip covers the page's far corner: both pictures leave it black.
                const bool grip = x >= kPage.w - kGripSize && y >= kPage.h - kGripSize;
                reinterpret_cast<uint32_t*>(data + y * stride)[x] = grip ? 0xFF000000u : 0xFF000000u | pixels[size_t(y * kPage.w + x)];
            }
        cairo_surface_mark_dirty(surface);
        return VCtrl::TestSupport::MatchesGolden(*image, TORVA_GOLDEN_DIR, golden);
    }

    TorvaTest::VST2TestHost m_host;
    std::unique_ptr<TorvaTest::XTestClient> m_client;
    Window m_child = 0;
    int m_width = 0, m_height = 0;
    bool m_open = false;
};

TEST_F(XServerMixerPage, AClickOnAnEngineStripSelectsItAfterTheEchoAndThePageIsTheHeadlessPicture)
{
    Open();
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<uint32_t> before = Area(kPage);
    ClickAt(kMixerTab.x + kMixerTab.w / 2, kMixerTab.y + kMixerTab.h / 2);
    if (!Until([&] { return Area(kPage) != before; }))
    {
        cairo_surface_t* shot = TorvaTest::Screenshot(m_client->GetDisplay(), m_child, m_width, m_height);
        cairo_surface_write_to_png(shot, "mixer-page-window.png");
        cairo_surface_destroy(shot);
        FAIL() << "the mixer page shows (see mixer-page-window.png)";
    }
    Idle(std::chrono::milliseconds(300));
    const std::vector<uint32_t> unselected = Area(NameOf(3));
    const std::vector<uint32_t> first = Area(NameOf(0));
    // The strip's own surface, at its top left corner.
    ClickAt(kRowLeft + kStripPitch * 3 + 1, kPage.y + 1);
    // Away from the page, so no hover look or tooltip lands on it.
    m_client->MoveTo(200, 200);
    EXPECT_TRUE(Until([&] { return Area(NameOf(3)) != unselected; })) << "engine 4 marked after the answer";
    EXPECT_TRUE(Until([&] { return Area(NameOf(0)) != first; })) << "engine 1 no longer marked";
    Idle(std::chrono::milliseconds(500));
    EXPECT_TRUE(PageMatches("engine-mixer-window.png"));
}

} // namespace
