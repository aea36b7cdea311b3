// The root's host view on X: the damaged-rectangle conversions, and under
// Xvfb the child window's pixels against the off-screen render, painting
// only what was invalidated, and X input reaching the tree through the root.
#include <gtest/gtest.h>

#include "CDragMapper.h"
#include "CocoaConvertX11.h"
#include "CtrlRoot.h"
#include "CtrlStyle.h"
#include "GoldenImage.h"
#include "HeadlessHostView.h"
#include "Torva2_RootView.h"
#include "VAppMenu.h"
#include "VAppMenuBar.h"
#include "VCtrlLibrary.h"
#include "VWindow.h"
#include "CStaticTimer.h"
#include "PlatformHooks.h"
#include "X11Display.h"
#include "X11DropData.h"
#include "X11Window.h"
// Last: the X headers define None.
#include "XServerTest.h"
#include "XdndPeers.h"

#include <X11/keysym.h>
#include <cairo.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using VCtrl::CocoaConvertX11;
using VCtrl::Ctrl;
using VCtrl::CtrlRoot;
using VCtrl::GraphicsRect;
using VCtrl::SColour;
using VCtrl::Torva2_RootView;
using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::VObjectRef;

namespace {

// The two conversions round the height differently, and y moves with it so that the bottom edge
// stays put: 3, 3, 3, 3 at 2 has a height of 1.5, which gives 2 for the invalid rectangle at y 96
// and 1 for the dirty one at y 97, both ending at 98. The y axis flips as well: at scale 1 the
// first case gives 100 - 20 - 40 = 40.
TEST(RootViewRects, DamagedRectanglesBecomeRootRectanglesAtWholeAndFractionalScales)
{
    struct Case
    {
        GraphicsRect host;
        float scale;
        int rootHeight;
        TRect<int> invalid; // height rounded, halves away from zero
        TRect<int> dirty;   // height floored
    };
    const Case cases[] = {
        {{10, 20, 30, 40}, 1.0f, 100, {10, 40, 30, 40}, {10, 40, 30, 40}},
        {{0, 0, 200, 200}, 2.0f, 100, {0, 0, 100, 100}, {0, 0, 100, 100}},
        {{20, 50, 40, 30}, 2.0f, 100, {10, 60, 20, 15}, {10, 60, 20, 15}},
        {{3, 3, 3, 3}, 2.0f, 100, {1, 96, 2, 2}, {1, 97, 2, 1}},
        {{15, 15, 15, 15}, 1.5f, 80, {10, 60, 10, 10}, {10, 60, 10, 10}},
        {{1.5f, 1.5f, 2.25f, 2.25f}, 1.5f, 80, {1, 77, 2, 2}, {1, 78, 2, 1}},
        {{0, 10.7f, 10, 0.4f}, 1.0f, 50, {0, 40, 10, 0}, {0, 40, 10, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.host.x << "," << c.host.y << " " << c.host.width << "x"
                                        << c.host.height << " at " << c.scale);
        EXPECT_EQ(Torva2_RootView::RootRectForInvalidRect(c.host, c.scale, c.rootHeight), c.invalid);
        EXPECT_EQ(Torva2_RootView::RootRectForDirtyRect(c.host, c.scale, c.rootHeight), c.dirty);
    }
    // Heights of zero or below are dropped and a height of one grows to two, so 1, 1, 5, 1 is kept
    // as 1, 1, 5, 2, while 7 passes unchanged.
    const std::vector<TRect<int>> kept =
        Torva2_RootView::KeptRects({{0, 0, 5, 0}, {1, 1, 5, 1}, {2, 2, 5, -3}, {3, 3, 5, 7}});
    EXPECT_EQ(kept, (std::vector<TRect<int>>{{1, 1, 5, 2}, {3, 3, 5, 7}}));
}

class Scaling : public CtrlRoot::IScalingFactorDelegate
{
public:
    void ScalingFactorChanged() override {}
};

using Log = std::vector<std::string>;

// Fills itself, counts its draws and logs the input it is given.
class Box : public Ctrl
{
public:
    // The log is borrowed and may be null; a box without one turns its input down.
    explicit Box(Log* log) : m_log(log) {}
    void Draw(VCtrl::GraphicsContext& context) override
    {
        // Counted per call, so a test can tell whether a paint pass reached this box. It is a
        // plain int, which is why the threaded test reads it under the pass lock.
        ++draws;
        DrawDefaultFill(context, Ctrl::colFill, VCtrl::CtrlStyle::colBorder, false);
        Ctrl::Draw(context);
    }
    bool OnMouseLButtonDown(const TPoint<int>& p, int m) override { return Note("down", p, m); }
    bool OnMouseLButtonUp(const TPoint<int>& p, int m) override { return Note("up", p, m); }
    bool OnMouseLButtonDblClick(const TPoint<int>& p, int m) override { return Note("double", p, m); }
    bool OnMouseRButtonDown(const TPoint<int>& p, int m) override { return Note("rdown", p, m); }
    bool OnMouseRButtonUp(const TPoint<int>& p, int m) override { return Note("rup", p, m); }
    bool OnMouseWheel(const TPoint<int>& p, float step, int m) override
    {
        return Note(step > 0 ? "wheel+" : "wheel-", p, m);
    }
    // A key has no position, and -1, -1 tells Note to leave it out: key 37 with modifier 1 becomes
    // "key37 m1".
    bool OnKeyDown(int key, int m) override { return Note(std::string("key").append(std::to_string(key)), {-1, -1}, m); }
    int draws = 0;

private:
    bool Note(const std::string& what, const TPoint<int>& p, int m)
    {
        if (!m_log) return false;
        std::string line = what;
        if (p.x >= 0) line.append(" ").append(std::to_string(p.x)).append(",").append(std::to_string(p.y));
        // The low four bits of the modifiers are logged and anything above them is masked off, so
        // other state bits cannot upset the expected lines.
        if (m & 0xF) line.append(" m").append(std::to_string(m & 0xF));
        m_log->push_back(line);
        return true;
    }
    Log* m_log;
};

// These references keep the boxes alive apart from the root, so they are cleared before the root
// is released to let the whole tree go with it.
struct Tree
{
    VObjectRef<Box> left;
    VObjectRef<Box> right;
};

// root 120 x 80: a dark fill, two boxes with borders.
Tree BuildTree(CtrlRoot& root, Log* log)
{
    root.SetStyleAttribute(Ctrl::colFill, SColour(40, 44, 52, 255));
    Tree tree;
    tree.left = VFoundation::MakeRef<Box>(log);
    // Left covers x 8 to 58 and right 66 to 112, both y 8 to 72, with a strip of the root's fill
    // between. The pixels checked at 30, 40 and 90, 40 lie well inside, away from the borders.
    tree.left->Init(0, {8, 8, 50, 64}, &root);
    tree.left->SetStyleAttribute(Ctrl::colFill, SColour(90, 120, 160, 255));
    tree.left->SetStyleAttribute(Ctrl::optDrawBorder, true);
    tree.right = VFoundation::MakeRef<Box>(log);
    tree.right->Init(0, {66, 8, 46, 64}, &root);
    tree.right->SetStyleAttribute(Ctrl::colFill, SColour(240, 200, 80, 255));
    tree.right->SetStyleAttribute(Ctrl::optDrawBorder, true);
    return tree;
}

constexpr int kWidth = 120;
constexpr int kHeight = 80;

class XServerRootView : public TorvaTest::XServerTest
{
protected:
    void SetUp() override
    {
        TorvaTest::XServerTest::SetUp();
        // A skip or fatal failure in the base set-up returns from the base method alone, so it is
        // checked here before anything touches the display.
        if (IsSkipped() || HasFatalFailure()) return;
        VCtrl::InitializeLibrary();
        ASSERT_NE(VFoundation::Platform::X11::SharedDisplay(), nullptr);
        m_client = std::make_unique<TorvaTest::XTestClient>();
    }
    void TearDown() override
    {
        // The order matters: the boxes, then the root, whose view is destroyed through the X
        // backend, and after that the backend is put back. Restoring it earlier would leave the
        // view to a backend that did not make it.
        m_tree = {};
        m_root = nullptr;
        if (m_previous) VCtrl::CocoaConvert::SetBackend(m_previous), m_previous = nullptr;
        m_client.reset();
        VCtrl::UninitializeLibrary();
    }

    // The tree in a child of a parent window of the test's, painted once.
    Torva2_RootView& Open(float scale, Log* log = nullptr)
    {
        m_previous = VCtrl::CocoaConvert::GetBackend();
        // The backend is swapped before the root is hosted, because hosting makes the view through
        // whichever backend is set at that moment.
        VCtrl::CocoaConvert::SetBackend(&CocoaConvertX11::Shared());
        const int w = static_cast<int>(kWidth * scale), h = static_cast<int>(kHeight * scale);
        m_parent = m_client->MakeWindow(0, 0, w, h);
        m_scaling.SetScalingFactor(scale);
        m_root = VFoundation::MakeRef<CtrlRoot>(&m_scaling, TRect<int>(0, 0, 1, 1), nullptr);
        // The parent's window id travels as the pointer value itself, not as the address of
        // something.
        m_root->InitializeWithNSView(reinterpret_cast<void*>(m_parent), TRect<int>(0, 0, w, h));
        m_root->SetRectAndResizeParent(0, 0, w, h);
        m_root->EnabledKeyboardSupport(true);
        m_tree = BuildTree(*m_root, log);
        Torva2_RootView* view = CocoaConvertX11::Shared().Find(m_root->GetHostView());
        EXPECT_NE(view, nullptr);
        EXPECT_NE(view->GetWindow(), nullptr);
        m_root->ATC_Tick();
        // Two rounds come before a test may count: the whole view is marked and painted, then the
        // exposures the server sent for the new window are drained and painted. Without the second
        // round the view could still hold damage when Open returns.
        view->SetNeedsDisplay();
        CocoaConvertX11::Shared().PaintAll();
        m_client->Sync();
        // The first exposures, painted before the test counts anything.
        VFoundation::Platform::X11::DrainEvents();
        CocoaConvertX11::Shared().PaintAll();
        m_client->Sync();
        return *view;
    }

    // The headless render of the same tree, as opaque ARGB.
    static std::vector<uint32_t> HeadlessPixels(float scale)
    {
        VCtrl::TestSupport::HeadlessHostView host;
        Scaling scaling;
        scaling.SetScalingFactor(scale);
        int parent = 0;
        VObjectRef<CtrlRoot> root = VFoundation::MakeRef<CtrlRoot>(&scaling, TRect<int>(0, 0, 1, 1), nullptr);
        root->InitializeWithNSView(&parent, TRect<int>(0, 0, kWidth, kHeight));
        root->SetRectAndResizeParent(0, 0, static_cast<int>(kWidth * scale), static_cast<int>(kHeight * scale));
        Tree tree = BuildTree(*root, nullptr);
        host.DisplayAll();
        std::vector<uint32_t> pixels;
        const int w = static_cast<int>(kWidth * scale), h = static_cast<int>(kHeight * scale);
        // The top byte is forced to full here and in ScreenPixels, so alpha cannot make two pixels
        // of the same colour differ.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) pixels.push_back(host.Pixel(x, y) | 0xFF000000u);
        tree = {};
        root = nullptr;
        return pixels;
    }

    // Leaves the screenshot in m_shot as well; the calling test destroys it and clears the pointer
    // before another is taken.
    std::vector<uint32_t> ScreenPixels(Torva2_RootView& view)
    {
        const int w = view.GetWindow()->Width(), h = view.GetWindow()->Height();
        m_shot = TorvaTest::Screenshot(m_client->GetDisplay(), view.GetWindow()->WindowId(), w, h);
        cairo_surface_flush(m_shot);
        std::vector<uint32_t> pixels;
        const unsigned char* data = cairo_image_surface_get_data(m_shot);
        const int stride = cairo_image_surface_get_stride(m_shot);
        // Rows lie stride bytes apart, which may be more than 4 * w, so the offset is worked out
        // from the stride and the four bytes are copied without assuming alignment.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                uint32_t p;
                std::memcpy(&p, data + y * stride + 4 * x, 4);
                pixels.push_back(p | 0xFF000000u);
            }
        return pixels;
    }

    // Waits up to 3 seconds for the condition and returns whether it came true, so a lost event
    // fails the test instead of hanging it.
    bool Pump(const std::function<bool()>& done)
    {
        return TorvaTest::PumpUntil(done, 3.0, [this] { m_client->Sync(); });
    }

    std::unique_ptr<TorvaTest::XTestClient> m_client;
    VCtrl::CocoaConvert::Backend* m_previous = nullptr;
    unsigned long m_parent = 0;
    Scaling m_scaling;
    VObjectRef<CtrlRoot> m_root;
    Tree m_tree;
    cairo_surface_t* m_shot = nullptr;
};

TEST_F(XServerRootView, TheWindowShowsTheOffscreenRenderPixelForPixelAtScalesOneAndTwo)
{
    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        // The headless render is finished and its host gone before Open puts the X backend in
        // place, so the two hosts do not meet.
        const std::vector<uint32_t> expected = HeadlessPixels(scale);
        Torva2_RootView& view = Open(scale);
        const std::vector<uint32_t> shown = ScreenPixels(view);
        ASSERT_EQ(shown.size(), expected.size());
        size_t differing = 0;
        for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != expected[i];
        EXPECT_EQ(differing, 0u);
        if (scale == 1.0f)
        {
            // The picture, opaque, through the golden mechanism.
            cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
            unsigned char* data = cairo_image_surface_get_data(argb);
            const int stride = cairo_image_surface_get_stride(argb);
            // Copied row by row because the surface's stride may differ from 4 * kWidth. Indexing
            // by kWidth holds at scale 1, the one scale this branch runs at.
            for (int y = 0; y < kHeight; ++y) std::memcpy(data + y * stride, &shown[size_t(y) * kWidth], 4 * kWidth);
            // Cairo has to be told that the pixels were written directly, or it may go on using
            // what it had cached.
            cairo_surface_mark_dirty(argb);
            VObjectRef<VCtrl::VImage> image = VFoundation::MakeRef<VCtrl::VImage>();
            image->SetPlatformHandle(argb);
            EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*image, TORVA_VCTRL_GOLDEN_DIR, "x11-editor.png"));
        }
        cairo_surface_destroy(m_shot);
        m_shot = nullptr;
        m_tree = {};
        m_root = nullptr;
        EXPECT_EQ(CocoaConvertX11::Shared().ViewCount(), 0u) << "the view went with its root";
    }
}

TEST_F(XServerRootView, AfterOneInvalidationOnlyThatRectangleIsPainted)
{
    Torva2_RootView& view = Open(1.0f);
    EXPECT_GE(m_tree.left->draws, 1);
    EXPECT_FALSE(view.HasDamage());
    m_tree.left->draws = m_tree.right->draws = 0;
    const int passes = view.DrawPassCount();

    m_tree.right->SetStyleAttribute(Ctrl::colFill, SColour(30, 160, 60, 255));
    m_tree.right->Invalidate();
    // Neither the invalidation nor the tick draws: the tick turns the listed rectangle into damage
    // on the view, and PaintAll does the drawing. It answers 1 for the damaged view and 0 once
    // that is painted.
    EXPECT_EQ(m_tree.left->draws, 0);
    m_root->ATC_Tick();
    EXPECT_EQ(m_tree.left->draws, 0);
    EXPECT_TRUE(view.HasDamage());
    EXPECT_EQ(CocoaConvertX11::Shared().PaintAll(), 1);
    EXPECT_EQ(m_tree.right->draws, 1);
    EXPECT_EQ(m_tree.left->draws, 0) << "the other box is outside the damage";
    EXPECT_EQ(view.DrawPassCount(), passes + 1);
    EXPECT_EQ(CocoaConvertX11::Shared().PaintAll(), 0) << "nothing left to paint";
    m_client->Sync();
    const std::vector<uint32_t> shown = ScreenPixels(view);
    // Row 40, column 90 lies in the right box, at index 40 * 120 + 90 = 4890. The mask drops
    // alpha, and 0x1EA03C is 30, 160, 60.
    EXPECT_EQ(shown[size_t(40) * kWidth + 90] & 0xFFFFFFu, 0x1EA03Cu) << "the new fill is on screen";
    EXPECT_EQ(shown[size_t(40) * kWidth + 30] & 0xFFFFFFu, 0x5A78A0u);
    cairo_surface_destroy(m_shot);
    m_shot = nullptr;
}

TEST_F(XServerRootView, ClicksDoubleClicksWheelAndKeysReachTheTreeThroughTheRoot)
{
    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        Log log;
        Open(scale, &log);
        // Root 20, 30 is sent as window pixel 40, 60 at scale 2. The left box starts at 8, 8, so
        // both scales log 12,22 and one expectation serves for both.
        const auto at = [scale](int x, int y) { return std::make_pair(int(x * scale), int(y * scale)); };
        auto [x, y] = at(20, 30);
        m_client->MoveTo(x, y);
        m_client->Click(1);
        // The second press at the same spot arrives as a double click instead of a down, and its
        // release logs no "up". Buttons 4 and 5 are the X wheel, up and down.
        m_client->Click(1);
        m_client->Click(4);
        m_client->Click(5);
        m_client->Sync();
        Log expected = {"down 12,22", "up 12,22", "double 12,22", "wheel+ 12,22", "wheel- 12,22"};
        // Keys go to the X focus, which our press sets: the press is handled
        // before the keys are sent.
        Pump([&] { return log.size() >= expected.size(); });
        m_client->Tap(XK_a);
        m_client->Key(XK_Shift_L, true);
        m_client->Tap(XK_Left);
        m_client->Key(XK_Shift_L, false);
        // XK_a arrives as 65, the code of the capital, and XK_Left as 37. Pressing Shift logs no
        // line of its own but shows in the modifier of the arrow.
        expected.insert(expected.end(), {"key65", "key37 m1"});
        Pump([&] { return log.size() >= expected.size(); });
        EXPECT_EQ(log, expected);
        m_tree = {};
        m_root = nullptr;
        // The parent is the test's own window and does not go with the root, so it is removed here
        // before the next scale opens one at the same place.
        XDestroyWindow(m_client->GetDisplay(), m_parent);
        m_client->Sync();
    }
}

TEST_F(XServerRootView, ATickPassElsewhereOnlyAppendsAndTheIdlePaintsEveryInvalidation)
{
    Torva2_RootView& view = Open(1.0f);
    constexpr int kRounds = 300;
    const SColour fills[2] = {SColour(200, 40, 40, 255), SColour(40, 200, 40, 255)};
    std::atomic<bool> done{false};
    std::atomic<int> unpainted{0};
    // As a pass on a housekeeping thread: the tree is changed and flushed to
    // the view under the pass mutex, then the round waits for the editor
    // thread's idle to draw it.
    std::thread pass([&] {
        for (int i = 0; i < kRounds; ++i)
        {
            // Even rounds take the left box and odd ones the right, and (i / 2) % 2 switches the
            // colour per pair of rounds, so a box changes colour each time its turn comes.
            Box* box = (i % 2) ? m_tree.right.get() : m_tree.left.get();
            int before = 0;
            {
                VCtrl::CStaticTimer::PassLock lock;
                box->SetStyleAttribute(Ctrl::colFill, fills[(i / 2) % 2]);
                box->Invalidate();
                m_root->ATC_Tick();
                // Read under the same lock as the invalidation, so no draw can slip in between.
                // Taken after unlocking, the count might already include the awaited draw, and the
                // wait would run into its deadline.
                before = box->draws;
            }
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (true)
            {
                {
                    // Taken anew for each look at the count and released before yielding, so the
                    // editor thread gets its chance to draw.
                    VCtrl::CStaticTimer::PassLock lock;
                    if (box->draws > before) break;
                }
                if (std::chrono::steady_clock::now() > deadline)
                {
                    // A missed paint is counted and the next round begins, so the thread still
                    // reaches its end and the idle loop outside can stop.
                    ++unpainted;
                    break;
                }
                std::this_thread::yield();
            }
        }
        done = true;
    });
    while (!done) CocoaConvertX11::Shared().Idle();
    pass.join();
    // One more idle after the thread has ended clears any damage that is left before the view is
    // asked about it.
    CocoaConvertX11::Shared().Idle();
    EXPECT_EQ(unpainted.load(), 0) << "every invalidated box was drawn by an idle";
    EXPECT_FALSE(view.HasDamage());
    m_client->Sync();
    // The last round of each box left its last fill on screen.
    const std::vector<uint32_t> shown = ScreenPixels(view);
    const uint32_t rgb[2] = {0xC82828u, 0x28C828u};
    // The left box was last filled in round 298 and the right in 299; halved, both give 149, which
    // is odd, so both show the second colour.
    EXPECT_EQ(shown[size_t(40) * kWidth + 30] & 0xFFFFFFu, rgb[((kRounds - 2) / 2) % 2]);
    EXPECT_EQ(shown[size_t(40) * kWidth + 90] & 0xFFFFFFu, rgb[((kRounds - 1) / 2) % 2]);
    cairo_surface_destroy(m_shot);
    m_shot = nullptr;
}

TEST_F(XServerRootView, DragOutThroughTheRootDeliversTheFileUrisAndRefusesWithoutPaths)
{
    Log log;
    Open(1.0f, &log);
    const std::string folder = std::string(std::getenv("HOME")) + "/root drag out";
    std::filesystem::create_directories(folder);
    // The folder and the names hold spaces and a percent sign, which a URI list has to escape;
    // plain names would pass without it.
    const std::vector<std::string> paths = {folder + "/kick 1.wav", folder + "/snare%2.wav"};
    for (const std::string& path : paths) std::ofstream(path) << "RIFF";
    TorvaTest::XdndTestTarget target(m_client->GetDisplay(), 600, 100, 200, 200);
    void* hostView = m_root->GetHostView();

    EXPECT_FALSE(VCtrl::CocoaConvert::DoDragOut({}, hostView, {20, 30}));
    m_client->MoveTo(20, 30);
    // The order counts: the tree has to handle the press, which the log shows, before the drag
    // starts with the button still held. Releasing it over the target is the drop.
    m_client->Button(1, true);
    ASSERT_TRUE(Pump([&] { return !log.empty(); }));
    ASSERT_TRUE(VCtrl::CocoaConvert::DoDragOut(paths, hostView, {20, 30}));
    // The target spans 600 to 800 across and 100 to 300 down, so both moves land inside it.
    m_client->MoveTo(650, 150);
    m_client->MoveTo(700, 200);
    ASSERT_TRUE(TorvaTest::PumpUntil([&] { return target.m_entered; }, 5.0, [&] { target.Pump(); }));
    m_client->Button(1, false);
    ASSERT_TRUE(TorvaTest::PumpUntil([&] { return target.m_receivedAll; }, 5.0, [&] { target.Pump(); }));
    EXPECT_TRUE(target.m_dropped);
    ASSERT_FALSE(target.m_types.empty());
    EXPECT_EQ(target.m_types[0], XInternAtom(m_client->GetDisplay(), "text/uri-list", False));
    EXPECT_EQ(target.m_received, VFoundation::Platform::X11::UriListOfPaths(paths));
    std::filesystem::remove_all(folder);
}

TEST_F(XServerRootView, TheInstalledLoopRunForAFixedTimeTicksAndPaintsAPendingInvalidation)
{
    Torva2_RootView& view = Open(1.0f);
    const VFoundation::Platform::EventLoopHooks previous = VFoundation::Platform::GetEventLoopHooks();
    CocoaConvertX11::InstallEventLoop();
    m_tree.right->draws = 0;
    m_tree.right->SetStyleAttribute(Ctrl::colFill, SColour(30, 160, 60, 255));
    m_tree.right->Invalidate();
    const int passes = VCtrl::CStaticTimer::Get()->GetPassCount();
    const auto start = std::chrono::steady_clock::now();
    // Several ticks run in this time, yet the box is drawn once, since the later ones find nothing
    // invalidated.
    VFoundation::Platform::GetEventLoopHooks().runFor(0.3);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int ticked = VCtrl::CStaticTimer::Get()->GetPassCount() - passes;
    // The hooks are process-wide, so the earlier ones go back as soon as the run has been
    // measured.
    VFoundation::Platform::SetEventLoopHooks(previous);
    EXPECT_NEAR(took, 0.3, 0.1);
    EXPECT_GE(ticked, 6) << "about 9 passes at 30 a second";
    EXPECT_LE(ticked, 10);
    EXPECT_EQ(m_tree.right->draws, 1);
    EXPECT_FALSE(view.HasDamage());
    m_client->Sync();
    const std::vector<uint32_t> shown = ScreenPixels(view);
    EXPECT_EQ(shown[size_t(40) * kWidth + 90] & 0xFFFFFFu, 0x1EA03Cu);
    cairo_surface_destroy(m_shot);
    m_shot = nullptr;
}

TEST_F(XServerRootView, TwoRootsOnTheSharedBackendAndTheProcessStillTicksThirtyTimesASecond)
{
    Open(1.0f);
    const unsigned long otherParent = m_client->MakeWindow(0, 100, kWidth, kHeight);
    // Both roots share one delegate and hence one factor. The second parent starts at y 100, below
    // the first one's 80, so the windows do not overlap.
    VObjectRef<CtrlRoot> other = VFoundation::MakeRef<CtrlRoot>(&m_scaling, TRect<int>(0, 0, 1, 1), nullptr);
    other->InitializeWithNSView(reinterpret_cast<void*>(otherParent), TRect<int>(0, 0, kWidth, kHeight));
    other->SetRectAndResizeParent(0, 0, kWidth, kHeight);
    EXPECT_EQ(CocoaConvertX11::Shared().ViewCount(), 2u);
    // Each editor's idle calls the one backend; the tick counts passes for the
    // whole process.
    const int passes = VCtrl::CStaticTimer::Get()->GetPassCount();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < end)
    {
        // Two calls per round, as from two editors. With 2 ms of sleep a second holds up to some
        // 500 rounds, far more calls than the passes allowed below, so the count shows that time
        // and not the number of calls sets the tick's rate.
        CocoaConvertX11::Shared().Idle();
        CocoaConvertX11::Shared().Idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const int ticked = VCtrl::CStaticTimer::Get()->GetPassCount() - passes;
    // Not twice as often for two roots; a loaded machine (or a sanitizer
    // build) misses passes, so the floor only proves it still ticks.
    EXPECT_GE(ticked, 10);
    EXPECT_LE(ticked, 31);
    other = nullptr;
    EXPECT_EQ(CocoaConvertX11::Shared().ViewCount(), 1u);
}

// Takes any drop and writes down what came, in its own coordinates.
class DropCatcher : public Ctrl
{
public:
    bool CanAcceptDraggedObject(VCtrl::ICtrlDragSource*, VFoundation::VObject*) override { return true; }
    bool DragEnter(VCtrl::ICtrlDragSource*, VFoundation::VObject*, const TPoint<int>&, int) override
    {
        ++entries;
        return true;
    }
    bool OnDroppedObject(const TPoint<int>& p, int, VFoundation::VObject* object, VCtrl::ICtrlDragSource*) override
    {
        std::string line = std::to_string(p.x) + "," + std::to_string(p.y) + " ";
        // What arrives is either one string or an array of paths, and the logged line tells them
        // apart: an array gets the word "paths" in front of its entries.
        if (auto* text = dynamic_cast<VFoundation::VString*>(object)) line += text->StdString();
        else if (auto* list = dynamic_cast<VFoundation::VObjectArrayTmpl<VFoundation::VCopyableObject>*>(object))
        {
            line += "paths";
            for (const auto& element : *list)
                if (auto* path = dynamic_cast<const VFoundation::VString*>(element.get())) line += " " + path->StdString();
        }
        drops.push_back(line);
        return true;
    }
    int entries = 0;
    Log drops;
};

class SampleImporter : public VCtrl::IFileImportMapper
{
public:
    VObjectRef<VFoundation::VObject> CreateObjectFromFile(Ctrl*, const VFoundation::VString& path) override
    {
        asked.push_back(path.StdString());
        // The word in front of the path marks the object as the importer's own; a raw path would
        // be logged without it.
        return VFoundation::VObjectRefCast<VFoundation::VObject>(
            VFoundation::MakeRef<VFoundation::VString>(("sample " + path.StdString()).c_str()));
    }
    Log asked;
};

TEST_F(XServerRootView, FilesDroppedByAnotherProgramReachTheDragMapperAsObjects)
{
    Torva2_RootView& view = Open(1.0f);
    // In the left box (8, 8): root (20, 20) is (10, 10) in the catcher.
    VObjectRef<DropCatcher> catcher = VFoundation::MakeRef<DropCatcher>();
    catcher->Init(0, {2, 2, 40, 40}, m_tree.left.get());
    SampleImporter importer;
    // Registered as "wav", yet the first file dropped ends in ".WAV": the lookup ignores case.
    m_root->GetDragMapper().RegisterFileImportMapper(&importer, VFoundation::VString("wav"), nullptr, nullptr);
    Display* display = m_client->GetDisplay();
    const Window window = Window(view.GetWindow()->WindowId());
    int x = 0, y = 0;
    Window child = 0;
    // A drag source works in screen coordinates, so the point 20, 20 of the view is translated to
    // the X root window first.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 20, 20, &x, &y, &child);

    TorvaTest::XdndTestSource source(display);
    ASSERT_TRUE(source.DragOver(window, x, y, {{"text/uri-list", "file:///tmp/Drum%20Kit/Kick.WAV\r\n"}}));
    ASSERT_TRUE(TorvaTest::PumpUntil([&] { return catcher->entries > 0; }, 5.0, [&] { source.Pump(); }));
    // One pixel further than where the drag came in, so the drop at 11,11 proves that the last
    // position is used and not that of the entry.
    ASSERT_TRUE(source.MoveTo(x + 1, y + 1));
    EXPECT_TRUE(source.m_accepted);
    ASSERT_TRUE(source.Drop());
    EXPECT_TRUE(source.m_finishedAccepted);
    EXPECT_EQ(catcher->drops, (Log{"11,11 sample /tmp/Drum Kit/Kick.WAV"})) << "the importer's object, decoded path";
    EXPECT_EQ(importer.asked, (Log{"/tmp/Drum Kit/Kick.WAV"}));
    EXPECT_EQ(m_root->GetDragMapper().GetDraggedFileCount(), 0) << "the exit after the drop ends the operation";

    // Two files and a web address: the array of all three, and the address
    // never goes to the importer as a file.
    TorvaTest::XdndTestSource second(display);
    ASSERT_TRUE(second.DragOver(window, x, y,
                                {{"text/uri-list", "file:///tmp/a.wav\r\nfile:///tmp/b.wav\r\nhttp://example.com/c.wav\r\n"}}));
    ASSERT_TRUE(TorvaTest::PumpUntil([&] { return catcher->entries > 1; }, 5.0, [&] { second.Pump(); }));
    ASSERT_TRUE(second.Drop());
    ASSERT_EQ(catcher->drops.size(), 2u);
    EXPECT_EQ(catcher->drops[1], "10,10 paths /tmp/a.wav /tmp/b.wav http://example.com/c.wav");
    // Still the one from the first drop: with several entries in the list the importer is not
    // asked, not even for the two wav files.
    EXPECT_EQ(importer.asked.size(), 1u);
}

// A standalone window: the source sees only the top-level (it is the one
// XdndAware window on the way down), and the root's view below the menu bar
// gets the drop.
class DropWindow : public VCtrl::VWindow
{
public:
    bool CreateControls() override
    {
        m_catcher = VFoundation::MakeRef<DropCatcher>();
        // The catcher sits at 10, 10 in the window's root control, so 20, 20 there is 10, 10 in
        // the catcher, with the menu bar not counted.
        m_catcher->Init(0, {10, 10, 60, 40}, GetRootControl());
        return true;
    }
    VObjectRef<DropCatcher> m_catcher;
};

TEST_F(XServerRootView, FilesDroppedOnATopLevelWindowReachItsRootsDragMapper)
{
    m_previous = VCtrl::CocoaConvert::GetBackend();
    VCtrl::CocoaConvert::SetBackend(&CocoaConvertX11::Shared());
    VCtrl::VAppMenu::ResetMainMenu();
    VCtrl::VAppMenu::s_isRunningAsPlugin = false;
    VObjectRef<DropWindow> window = VFoundation::MakeRef<DropWindow>();
    ASSERT_TRUE(window->CreateVWindow(VCtrl::VWindowAttributes("Drops", 0, TRect<int>(30, 30, 160, 100), 0, {-1, -1})));
    ASSERT_TRUE(window->ShowMainMenuBar()) << "a second child, above the root's view, that takes no drops";
    // The flag is static, so it is raised again once the window and its menu bar have been created
    // with it down.
    VCtrl::VAppMenu::s_isRunningAsPlugin = true;
    SampleImporter importer;
    window->GetRootControl()->GetDragMapper().RegisterFileImportMapper(&importer, VFoundation::VString("wav"), nullptr,
                                                                      nullptr);
    ASSERT_TRUE(window->ShowVWindow());
    Display* display = m_client->GetDisplay();
    const Window top = Window(window->GetWindowId());
    // Showing the window does not mean it is mapped yet: events are drained until the server
    // reports it viewable, because a drag sent earlier could find no visible window.
    ASSERT_TRUE(Pump([&] {
        VFoundation::Platform::X11::DrainEvents();
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display, top, &attributes) && attributes.map_state == IsViewable;
    }));
    Torva2_RootView* view = CocoaConvertX11::Shared().Find(window->GetRootControl()->GetHostView());
    ASSERT_NE(view, nullptr);
    int x = 0, y = 0;
    Window child = 0;
    // Translated from the view and not from the top-level, so the menu bar's height is already in
    // y, while the drag itself is addressed to the top-level.
    XTranslateCoordinates(display, Window(view->GetWindow()->WindowId()), DefaultRootWindow(display), 20, 20, &x, &y,
                          &child);

    // The test source, like real ones, takes only answers naming the top-level.
    TorvaTest::XdndTestSource source(display);
    ASSERT_TRUE(source.DragOver(top, x, y, {{"text/uri-list", "file:///tmp/Kick.wav\r\n"}}));
    ASSERT_TRUE(TorvaTest::PumpUntil([&] { return window->m_catcher->entries > 0; }, 5.0, [&] { source.Pump(); }));
    ASSERT_TRUE(source.MoveTo(x, y));
    EXPECT_TRUE(source.m_accepted);
    ASSERT_TRUE(source.Drop());
    EXPECT_TRUE(source.m_finishedAccepted);
    EXPECT_EQ(window->m_catcher->drops, (Log{"10,10 sample /tmp/Kick.wav"})) << "in the root's coordinates, below the bar";
    EXPECT_EQ(importer.asked, (Log{"/tmp/Kick.wav"}));
    // The catcher's reference goes before the window, and the window goes before the importer,
    // which its drag mapper was given by address, leaves scope.
    window->m_catcher = nullptr;
    window = nullptr;
    VCtrl::VAppMenu::ResetMainMenu();
}

} // namespace
