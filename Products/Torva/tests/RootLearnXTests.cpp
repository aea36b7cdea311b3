// MIDI learn on screen, through the real plug-in in the dlopen host: the
// header bar's Learn button, a click on a tab button and a controller sent
// into the audio thread give the tab its caption; a right click on the master
// level opens the learn menu and "Bind to Host" binds it; outside learn mode
// a drag on that slider is one host edit gesture in the host's call log.
#include <gtest/gtest.h>

#include "CtrlStyle.h"
#include "Styles.h"
#include "VCtrlLibrary.h"
#include "VST2Interface.h"
#include "VST2TestHost.h"

#include <algorithm>
#include <atomic>
#include <cairo.h>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Last: the X headers define None.
#include "HostWindowProbe.h"
#include "XServerTest.h"

namespace {

using TorvaTest::ChildWindows;
using TorvaTest::VST2TestHost;

// Where the skins put the controls, in window pixels.
struct Box
{
    int x, y, width, height;
    int CentreX() const { return x + width / 2; }
    int CentreY() const { return y + height / 2; }
};
constexpr Box kLearnButton{652, 18, 48, 24};
constexpr Box kMasterLevel{130, 23, 100, 14};
// The editor's tab group at (360, 455) insets each button by 2.
constexpr Box kSongTab{360 + 296 + 2, 60 + 395 + 2, 148 - 4, 24 - 4};
// The learn menu's rows: the menu's margin, then rows of 20.
constexpr int kMenuMargin = 4;
constexpr int kMenuRow = 20;

// One screenshot of the editor's window.
class Shot
{
public:
    Shot(Display* display, Window window, int width, int height)
        : m_surface(TorvaTest::Screenshot(display, window, width, height))
    {
        cairo_surface_flush(m_surface);
    }
    ~Shot() { cairo_surface_destroy(m_surface); }
    Shot(const Shot&) = delete;
    Shot& operator=(const Shot&) = delete;

    uint32_t Pixel(int x, int y) const
    {
        const unsigned char* data = cairo_image_surface_get_data(m_surface);
        return *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(m_surface) + 4 * x) &
               0xFFFFFFu;
    }
    std::vector<uint32_t> Area(const Box& box) const
    {
        std::vector<uint32_t> pixels;
        for (int y = box.y; y < box.y + box.height; ++y)
            for (int x = box.x; x < box.x + box.width; ++x) pixels.push_back(Pixel(x, y));
        return pixels;
    }
    bool Write(const char* name) const { return cairo_surface_write_to_png(m_surface, name) == CAIRO_STATUS_SUCCESS; }

private:
    cairo_surface_t* m_surface;
};

// The host's audio thread: a block every two milliseconds, each with the
// controller message queued for it, if any.
class AudioThread
{
public:
    explicit AudioThread(VST2TestHost& host) : m_host(host), m_thread([this] { Run(); }) {}
    ~AudioThread() { Stop(); }
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;

    void SendController(int status, int controller, int value)
    {
        m_pending.store(status << 16 | controller << 8 | value, std::memory_order_release);
    }
    int Blocks() const { return m_blocks.load(std::memory_order_acquire); }
    void Stop()
    {
        m_stop.store(true);
        if (m_thread.joinable()) m_thread.join();
    }

private:
    void Run()
    {
        while (!m_stop.load())
        {
            m_host.ClearEvents();
            const int message = m_pending.exchange(-1, std::memory_order_acq_rel);
            if (message >= 0)
                m_host.AddMidiEvent(0, static_cast<unsigned char>(message >> 16),
                                    static_cast<unsigned char>(message >> 8 & 0x7F),
                                    static_cast<unsigned char>(message & 0x7F));
            m_host.SendEvents();
            m_host.ProcessReplacing(512);
            m_blocks.fetch_add(1, std::memory_order_acq_rel);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    VST2TestHost& m_host;
    std::atomic<int> m_pending{-1};
    std::atomic<int> m_blocks{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class XServerRootLearn : public TorvaTest::XServerTest
{
protected:
    void SetUp() override
    {
        TorvaTest::XServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The colour the shipped sheet gives the learn marks, read as the
        // plug-in reads it (the plug-in keeps a toolkit of its own).
        VCtrl::InitializeLibrary();
        const bool loaded = VCtrl::CtrlStyle::LoadStyleSheet(
            VFoundation::VString(TORVA_PACK_FOLDER "/Styles/Torva2.style/Colours.stylesheet"));
        const VCtrl::SColour target = Styles::GetNamedColour(VFoundation::SString("LearnTargetColour"));
        VCtrl::UninitializeLibrary();
        ASSERT_TRUE(loaded);
        m_targetColour = static_cast<uint32_t>(target.iRed() << 16 | target.iGreen() << 8 | target.iBlue());
        ASSERT_NE(m_targetColour, 0xFFFFFFu) << "the sheet names the colour";

        // After the server started: it names the display.
        m_client = std::make_unique<TorvaTest::XTestClient>();
        std::string error;
        ASSERT_TRUE(m_host.Load(TORVA2_BINARY, &error)) << error;
        ASSERT_NE(m_host.Instantiate(), nullptr);
        ERect* rect = nullptr;
        m_host.Dispatch(effEditGetRect, 0, 0, &rect);
        ASSERT_NE(rect, nullptr);
        m_width = rect->right - rect->left;
        m_height = rect->bottom - rect->top;
        const Window parent = m_client->MakeWindow(0, 0, m_width, m_height);
        m_host.Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent));
        ASSERT_TRUE(Wait([&] { return ChildWindows(Dpy(), parent).size() == 1; }));
        m_window = ChildWindows(Dpy(), parent).front();
        m_host.Start(44100.0f, 512);
    }
    void TearDown() override
    {
        m_audio.reset();
        if (m_host.IsLoaded())
        {
            m_host.Dispatch(effEditClose);
            m_host.Close();
        }
        m_client.reset();
    }

    Display* Dpy() const { return m_client->GetDisplay(); }
    // Asked while the host idles the editor, for up to 20 s: a sanitizer
    // build on a loaded machine paints slowly.
    bool Wait(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end)
        {
            m_client->Sync();
            if (m_host.IsLoaded() && m_host.Effect()) m_host.Dispatch(effEditIdle);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    std::unique_ptr<Shot> Take() const { return std::make_unique<Shot>(Dpy(), m_window, m_width, m_height); }
    void ClickAt(int x, int y, unsigned button = 1)
    {
        m_client->MoveTo(x, y);
        m_client->Click(button);
    }
    // A click of its own, not the second half of a double click.
    void ClickAfterAPause(int x, int y)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        ClickAt(x, y);
    }
    int CountCalls(int32_t opcode) const
    {
        int count = 0;
        for (int i = 0; i < m_host.CallCount(); ++i) count += m_host.CallAt(i).opcode == opcode;
        return count;
    }

    std::unique_ptr<TorvaTest::XTestClient> m_client;
    VST2TestHost m_host;
    std::unique_ptr<AudioThread> m_audio;
    Window m_window = 0;
    int m_width = 0;
    int m_height = 0;
    uint32_t m_targetColour = 0;
};

TEST_F(XServerRootLearn, LearnsByClickBindsThroughTheMenuAndADragIsOneHostGesture)
{
    // Painted, and the master level's corner as it is outside learn mode.
    // (Probes sit one pixel along a mark: its lines start at the corner
    // pixel's centre, so that pixel is only partly covered.)
    ASSERT_TRUE(Wait([&] {
        const std::vector<uint32_t> p = Take()->Area(kSongTab);
        return std::adjacent_find(p.begin(), p.end(), std::not_equal_to<>()) != p.end();
    }));
    const uint32_t plainCorner = Take()->Pixel(kMasterLevel.x + 1, kMasterLevel.y);
    ASSERT_NE(plainCorner, m_targetColour);
    m_audio = std::make_unique<AudioThread>(m_host);

    // Learn on: every learnable control gets its corner marks.
    ClickAt(kLearnButton.CentreX(), kLearnButton.CentreY());
    ASSERT_TRUE(Wait([&] { return Take()->Pixel(kMasterLevel.x + 1, kMasterLevel.y) == m_targetColour; }))
        << "the marks show";

    // The Song tab becomes the target: its outline runs along the whole top edge.
    const auto outlined = [&] { return Take()->Pixel(kSongTab.CentreX(), kSongTab.y) == m_targetColour; };
    EXPECT_FALSE(outlined());
    ClickAt(kSongTab.CentreX(), kSongTab.CentreY());
    ASSERT_TRUE(Wait(outlined)) << "the tab is the learn target";
    const Box inside{kSongTab.x + 2, kSongTab.y + 2, kSongTab.width - 4, kSongTab.height - 4};
    const std::vector<uint32_t> marksOnly = Take()->Area(inside);

    // Channel 3, controller 21, once the audio side has had a block or two
    // to take the learn request.
    const int blocks = m_audio->Blocks();
    ASSERT_TRUE(Wait([&] { return m_audio->Blocks() >= blocks + 3; }));
    m_audio->SendController(0xB2, 21, 64);
    ASSERT_TRUE(Wait([&] { return Take()->Area(inside) != marksOnly; })) << "the caption is drawn";
    {
        const std::unique_ptr<Shot> shot = Take();
        EXPECT_TRUE(shot->Write("learn-overlay.png"));
        EXPECT_EQ(shot->Pixel(kSongTab.x + 1, kSongTab.y), m_targetColour) << "the target's corner mark";
        EXPECT_EQ(shot->Pixel(kMasterLevel.x + kMasterLevel.width - 2, kMasterLevel.y), m_targetColour);
    }

    // A right click on the master level opens the learn menu at the pointer.
    const int menuX = kMasterLevel.CentreX(), menuY = kMasterLevel.CentreY();
    // Inside the marks and the target's outline.
    const Box levelInside{kMasterLevel.x + 2, kMasterLevel.y + 2, kMasterLevel.width - 4, kMasterLevel.height - 4};
    const std::vector<uint32_t> levelMarks = Take()->Area(levelInside);
    const Box hostRow{menuX + kMenuMargin, menuY + kMenuMargin + kMenuRow, 120, kMenuRow};
    const std::vector<uint32_t> underMenu = Take()->Area(hostRow);
    ClickAt(menuX, menuY, 3);
    ASSERT_TRUE(Wait([&] { return Take()->Area(hostRow) != underMenu; })) << "the menu opens";

    // "Bind to Host" opens its parameters beside the menu, "Param 1" level
    // with it. The parameters run on below the menu, where only they change
    // the picture: their column is found there.
    const std::unique_ptr<Shot> before = Take();
    m_client->MoveTo(hostRow.x + 30, hostRow.CentreY());
    const int rowY = hostRow.CentreY();
    const int belowMenu = rowY + 4 * kMenuRow;
    int subLeft = -1, subRight = -1;
    ASSERT_TRUE(Wait([&] {
        const std::unique_ptr<Shot> now = Take();
        subLeft = subRight = -1;
        for (int x = menuX; x < std::min(m_width, menuX + 600); ++x)
            if (now->Pixel(x, belowMenu) != before->Pixel(x, belowMenu))
            {
                if (subLeft < 0) subLeft = x;
                subRight = x;
            }
        return subLeft > hostRow.x + 40 && subRight - subLeft > 40;
    })) << "the host parameters open";
    EXPECT_TRUE(Take()->Write("learn-menu.png"));
    ClickAt((subLeft + subRight) / 2, rowY);

    // Bound: after the audio side's announcement the slider shows the host
    // caption over its marks.
    ASSERT_TRUE(Wait([&] { return Take()->Area(hostRow) == underMenu; })) << "the menu closes";
    ASSERT_TRUE(Wait([&] { return Take()->Area(levelInside) != levelMarks; })) << "the caption H 1 is drawn";

    // Learn off, then a press, three moves and a release on the slider.
    ClickAfterAPause(kLearnButton.CentreX(), kLearnButton.CentreY());
    ASSERT_TRUE(Wait([&] { return Take()->Pixel(kMasterLevel.x + 1, kMasterLevel.y) == plainCorner; }))
        << "learn mode ends";
    m_audio->Stop();
    m_host.ClearCalls();
    const int y = kMasterLevel.CentreY();
    m_client->MoveTo(kMasterLevel.x + 20, y);
    m_client->Button(1, true);
    ASSERT_TRUE(Wait([&] { return CountCalls(audioMasterBeginEdit) == 1; })) << "the gesture begins";
    for (int i = 1; i <= 3; ++i)
    {
        m_client->MoveTo(kMasterLevel.x + 20 + 15 * i, y);
        ASSERT_TRUE(Wait([&] { return CountCalls(audioMasterAutomate) >= i; })) << "move " << i;
    }
    m_client->Button(1, false);
    ASSERT_TRUE(Wait([&] { return CountCalls(audioMasterEndEdit) == 1; })) << "the gesture ends";

    std::vector<int32_t> opcodes, indices;
    for (int i = 0; i < m_host.CallCount(); ++i)
    {
        const TorvaTest::HostCall& call = m_host.CallAt(i);
        if (call.opcode != audioMasterBeginEdit && call.opcode != audioMasterEndEdit &&
            call.opcode != audioMasterAutomate)
            continue;
        opcodes.push_back(call.opcode);
        indices.push_back(call.index);
    }
    EXPECT_EQ(opcodes, (std::vector<int32_t>{audioMasterBeginEdit, audioMasterAutomate, audioMasterAutomate,
                                             audioMasterAutomate, audioMasterEndEdit}));
    EXPECT_EQ(indices, std::vector<int32_t>(opcodes.size(), 0)) << "all for host parameter 1";
}

} // namespace
