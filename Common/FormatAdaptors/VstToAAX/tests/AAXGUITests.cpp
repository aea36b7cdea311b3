// The GUI object opens, sizes, idles, draws and closes the plug-in's own
// editor in the host's view container: call by call with a recording plug-in
// whose editor records them, and with the real instrument's editor in X
// windows the host makes under Xvfb.
#include "AAXTestHost.h"
#include "RecordingPlugIn.h"
#include "VST2AAX.h"

#include <gtest/gtest.h>

#include <optional>
// Last: the X headers define None.
#include "HostWindowProbe.h"
#include "XServerTest.h"

namespace {

using namespace AAXPort;
using TorvaTest::AAXTestHost;
using TorvaTest::AAXTestInstance;
using TorvaTest::TestViewContainer;

// A host that exists but has no parameters object to give. Initialize gets past its check for a
// missing host and fails one step later, with kNullObject instead of kNotInitialized.
class NoParametersHost final : public IGUIHost
{
public:
    EffectParameters* QueryEffectParameters() override { return nullptr; }
};

// One recording plug-in, its instance and its GUI per test, without a display. The view containers
// carry plain numbers as window handles, which the tests compare with the pointer recorded for
// effEditOpen.
class AAXGUI : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The configuration is shared state that the next plug-in is built from, so it is put back
        // to the defaults first. Otherwise settings left by an earlier test would shape this one.
        RecordingTest::NextConfig() = RecordingTest::Config {};
        ASSERT_EQ(m_host.Describe(&VST2AAX_SetPlugInEntry, &GetEffectDescriptions, &RecordingTest::Main), kSuccess);
        m_instance = m_host.NewInstance();
        ASSERT_NE(m_instance, nullptr);
        m_plugIn = RecordingTest::Last();
        // Starts as a failure code, so kSuccess below must have been written by NewGUI.
        Result result = kNotInitialized;
        m_gui = m_instance->NewGUI(&result);
        ASSERT_NE(m_gui, nullptr);
        ASSERT_EQ(result, kSuccess);
        // Drops the calls made while the instance and the GUI were set up, so that a test sees
        // only what it causes itself.
        m_plugIn->calls.clear();
    }
    void TearDown() override
    {
        // The GUI goes first because its destruction can still close an open editor, and that call
        // needs the instance's effect.
        m_gui.reset();
        m_instance.reset();
    }
    // The editor calls since the last look, as opcode and pointer.
    std::vector<std::pair<int32_t, uintptr_t>> EditorCalls()
    {
        std::vector<std::pair<int32_t, uintptr_t>> out;
        for (const RecordingTest::Call& c : m_plugIn->calls)
            if (c.opcode == effEditOpen || c.opcode == effEditClose)
                out.emplace_back(c.opcode, reinterpret_cast<uintptr_t>(c.ptr));
        // Empties the whole log, not only the editor calls, so the next look starts from here. A
        // test may also call this just to discard what came before.
        m_plugIn->calls.clear();
        return out;
    }

    AAXTestHost m_host;
    std::unique_ptr<AAXTestInstance> m_instance;
    // Not owned. It is fetched after NewInstance, since Last() names the newest recording plug-in.
    RecordingTest::PlugIn* m_plugIn = nullptr;
    std::unique_ptr<EffectGUI> m_gui;
};

using Calls = std::vector<std::pair<int32_t, uintptr_t>>;

// Each check compares the complete list since the last look, so an extra open or a missing close
// fails just as a wrong order does.
TEST_F(AAXGUI, ReplacingTheViewContainerClosesTheOldEditorBeforeOpeningTheNew)
{
    TestViewContainer first(kViewContainerTypeX11Window, 0x1234);
    TestViewContainer second(kViewContainerTypeX11Window, 0x5678);
    // The handle is not null, so it must be the container's type that keeps the editor from
    // opening.
    TestViewContainer other(kViewContainerTypeNull, 0x9abc);
    EXPECT_EQ(m_gui->SetViewContainer(&first), kSuccess);
    // The view's handle arrives as the pointer of effEditOpen; a close carries a null pointer,
    // written as 0 in the lists.
    EXPECT_EQ(EditorCalls(), (Calls {{effEditOpen, 0x1234}}));
    EXPECT_EQ(m_gui->SetViewContainer(&second), kSuccess);
    EXPECT_EQ(EditorCalls(), (Calls {{effEditClose, 0}, {effEditOpen, 0x5678}}));
    EXPECT_EQ(m_gui->SetViewContainer(&other), kSuccess);
    EXPECT_EQ(EditorCalls(), (Calls {{effEditClose, 0}})) << "no X window, no editor";
    // The container before this one left no editor open, so the next list begins with an open and
    // has no close in front of it.
    EXPECT_EQ(m_gui->SetViewContainer(&first), kSuccess);
    EXPECT_EQ(m_gui->SetViewContainer(nullptr), kSuccess);
    EXPECT_EQ(EditorCalls(), (Calls {{effEditOpen, 0x1234}, {effEditClose, 0}}));

    // A GUI that goes with its editor open closes it.
    EXPECT_EQ(m_gui->SetViewContainer(&second), kSuccess);
    EditorCalls();
    m_gui.reset();
    EXPECT_EQ(EditorCalls(), (Calls {{effEditClose, 0}}));
}

TEST_F(AAXGUI, SizesRectanglesIdleAndTheHighlightCall)
{
    ViewSize size {};
    EXPECT_EQ(m_gui->GetViewSize(&size), kSuccess);
    EXPECT_EQ(size.horz, 300.0f) << "right - left";
    EXPECT_EQ(size.vert, 100.0f) << "bottom - top";
    // An ERect is ordered top, left, bottom, right: the width is 420 - 20 = 400 and the height 110
    // - 10 = 100. The second request must show the change, so the size may not be remembered from
    // the first.
    m_plugIn->config.editorRect = {10, 20, 110, 420};
    EXPECT_EQ(m_gui->GetViewSize(&size), kSuccess);
    EXPECT_EQ(size.horz, 400.0f);
    EXPECT_EQ(size.vert, 100.0f);

    // The plug-in asks for a new window size: the container gets the editor's.
    TestViewContainer container(kViewContainerTypeX11Window, 0x77);
    m_gui->SetViewContainer(&container);
    // The width travels in the index and the height in the value. The answer is 0 even though the
    // container is resized, so the test looks at the container's own record.
    EXPECT_EQ(audioMaster(&m_plugIn->effect, audioMasterSizeWindow, 400, 100, nullptr, 0.0f), 0);
    ASSERT_EQ(container.sizes.size(), 1u);
    EXPECT_EQ(container.sizes[0].horz, 400.0f);
    EXPECT_EQ(container.sizes[0].vert, 100.0f);

    // A host Rect is ordered top, left, width, height, unlike an ERect, which holds the bottom and
    // right edges.
    const Rect host {10.7f, 20.2f, 50.0f, 30.0f};
    const ERect vst = VST2AAX_HostRectToVST(host);
    EXPECT_EQ(vst.top, 10);
    EXPECT_EQ(vst.left, 20);
    EXPECT_EQ(vst.bottom, 40) << "10.7 + 30, truncated";
    EXPECT_EQ(vst.right, 70) << "20.2 + 50, truncated";
    // Draw must hand the plug-in the same conversion as above, so the same four numbers come back.
    EXPECT_EQ(m_gui->Draw(&host), kSuccess);
    EXPECT_EQ(m_plugIn->drawn.top, 10);
    EXPECT_EQ(m_plugIn->drawn.left, 20);
    EXPECT_EQ(m_plugIn->drawn.bottom, 40);
    EXPECT_EQ(m_plugIn->drawn.right, 70);

    m_plugIn->calls.clear();
    EXPECT_EQ(m_gui->TimerWakeup(), kSuccess);
    ASSERT_EQ(m_plugIn->calls.size(), 1u);
    EXPECT_EQ(m_plugIn->calls[0].opcode, effEditIdle);

    m_plugIn->calls.clear();
    // The digit in the identifier comes out as the parameter index in value. The highlight state
    // and the colour share opt: true with 3 gives 256 + 3 = 259, false with 2 gives just 2.
    EXPECT_EQ(m_gui->SetControlHighlightInfo("ctl2", true, 3), kSuccess);
    EXPECT_EQ(m_gui->SetControlHighlightInfo("ctl1", false, 2), kSuccess);
    ASSERT_EQ(m_plugIn->calls.size(), 2u);
    // The four characters are packed with the first in the highest byte.
    const int32_t v2a0 = ('v' << 24) | ('2' << 16) | ('a' << 8) | '0';
    EXPECT_EQ(m_plugIn->calls[0].opcode, effVendorSpecific);
    EXPECT_EQ(m_plugIn->calls[0].index, v2a0);
    EXPECT_EQ(m_plugIn->calls[0].value, 2);
    EXPECT_EQ(m_plugIn->calls[0].ptr, nullptr);
    EXPECT_EQ(m_plugIn->calls[0].opt, 259.0f);
    EXPECT_EQ(m_plugIn->calls[1].value, 1);
    EXPECT_EQ(m_plugIn->calls[1].opt, 2.0f);

    std::string label;
    EXPECT_EQ(m_gui->GetCustomLabel("ctl1", &label), kNullObject);
    EXPECT_EQ(m_gui->NotificationReceived(1, nullptr, 0), kSuccess);
    EXPECT_EQ(m_gui->ParameterUpdated("ctl1"), kSuccess);
}

TEST_F(AAXGUI, InitializeRefusesMissingHostsAndUninitializeLetsTheInstanceGo)
{
    auto& adaptor = *static_cast<VST2AAX_Parameters*>(m_instance->Parameters());
    EXPECT_EQ(adaptor.GUI(), m_gui.get());
    EXPECT_EQ(m_gui->Uninitialize(), kSuccess);
    // Uninitialize also clears the adaptor's pointer back to the GUI. If it stayed, a later size
    // request from the plug-in would reach a GUI that has let go of its effect.
    EXPECT_EQ(adaptor.GUI(), nullptr);
    ViewSize size {};
    EXPECT_EQ(m_gui->GetViewSize(&size), kNullObject) << "no effect any more";
    // The size-window answer finds no GUI and does nothing.
    EXPECT_EQ(audioMaster(&m_plugIn->effect, audioMasterSizeWindow, 1, 1, nullptr, 0.0f), 0);

    // This GUI is never attached to an instance, which shows how each method answers without an
    // effect.
    std::unique_ptr<EffectGUI> fresh(VST2AAX_GUI::Create());
    EXPECT_EQ(fresh->Initialize(nullptr), kNotInitialized);
    NoParametersHost none;
    // The same object is initialized again after a failure, so the result depends on the host
    // given this time.
    EXPECT_EQ(fresh->Initialize(&none), kNullObject);
    EXPECT_EQ(fresh->GetViewSize(&size), kNullObject);
    // Unlike GetViewSize, a timer tick without an effect is a success with nothing to do.
    EXPECT_EQ(fresh->TimerWakeup(), kSuccess);
}

// The view size is right - left by bottom - top of the plug-in's own edit
// rectangle, whose width and height come back.
void ExpectTheViewSizeIsTheEditRectangle(AAXTestInstance& instance, EffectGUI& gui, int* width, int* height)
{
    AEffect* effect = static_cast<VST2AAX_Parameters*>(instance.Parameters())->Effect();
    // effEditGetRect stores a pointer to the plug-in's own rectangle here, so there is nothing to
    // free.
    ERect* rectangle = nullptr;
    effect->dispatcher(effect, effEditGetRect, 0, 0, &rectangle, 0.0f);
    // A failed assertion leaves only this function and not the test that called it, and width and
    // height then keep the caller's values.
    ASSERT_NE(rectangle, nullptr);
    *width = rectangle->right - rectangle->left;
    *height = rectangle->bottom - rectangle->top;
    ViewSize size {};
    ASSERT_EQ(gui.GetViewSize(&size), kSuccess);
    EXPECT_EQ(size.horz, static_cast<float>(*width));
    EXPECT_EQ(size.vert, static_cast<float>(*height));
}

// The real instrument's editor rectangle gives the view size, without a window.
TEST(AAXInstrumentGUI, TheViewSizeIsTheEditorRectangle)
{
    AAXTestHost host;
    std::string error;
    ASSERT_TRUE(host.Load(TORVA2_BINARY, &error)) << error;
    ASSERT_EQ(host.Describe(&VST2AAX_SetPlugInEntry, &GetEffectDescriptions), kSuccess);
    auto instance = host.NewInstance(44100.0f);
    ASSERT_NE(instance, nullptr);
    auto gui = instance->NewGUI();
    ASSERT_NE(gui, nullptr);
    int width = 0, height = 0;
    ExpectTheViewSizeIsTheEditRectangle(*instance, *gui, &width, &height);
    // Two empty rectangles would also match each other, so the width must be a real one.
    EXPECT_GT(width, 0);
    gui.reset();
}

// The real instrument's editor in views the host makes on the display.
class XServerAAXEditor : public TorvaTest::XServerTest
{
protected:
    void SetUp() override
    {
        TorvaTest::XServerTest::SetUp();
        // A skip or a fatal failure in the base class returns only from the base SetUp. Without
        // this check the set-up would go on with no display to use.
        if (IsSkipped() || HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(m_host.Load(TORVA2_BINARY, &error)) << error;
        ASSERT_EQ(m_host.Describe(&VST2AAX_SetPlugInEntry, &GetEffectDescriptions), kSuccess);
        m_instance = m_host.NewInstance(44100.0f);
        ASSERT_NE(m_instance, nullptr);
        m_gui = m_instance->NewGUI();
        ASSERT_NE(m_gui, nullptr);
        m_client.emplace();
    }
    void TearDown() override
    {
        m_gui.reset();
        m_instance.reset();
    }
    std::vector<Window> Children(const TorvaTest::TestX11ViewContainer& view)
    {
        return TorvaTest::ChildWindows(m_client->GetDisplay(), view.XWindow());
    }
    bool WaitForChildren(const TorvaTest::TestX11ViewContainer& view, size_t count)
    {
        // Polls, because window changes reach the server some time after the call that causes
        // them. The count must match exactly, so 0 waits for the editor to leave.
        return TorvaTest::WaitFor([&] { return Children(view).size() == count; }, *m_client);
    }

    AAXTestHost m_host;
    std::unique_ptr<AAXTestInstance> m_instance;
    std::unique_ptr<EffectGUI> m_gui;
    // Optional because the fixture's members are built before SetUp runs, while the client needs
    // the display that the base SetUp provides.
    std::optional<TorvaTest::XTestClient> m_client;
};

TEST_F(XServerAAXEditor, OpensAsTheViewsChildAtTheViewSizeIdlesOnTheTimerAndMovesToANewView)
{
    Display* display = m_client->GetDisplay();
    AEffect* effect = static_cast<VST2AAX_Parameters*>(m_instance->Parameters())->Effect();
    int width = 0, height = 0;
    // Stops the test here if the helper fails; its own assertions would only end the helper,
    // leaving width and height at 0.
    ASSERT_NO_FATAL_FAILURE(ExpectTheViewSizeIsTheEditRectangle(*m_instance, *m_gui, &width, &height));

    // The host's first view is too small; the plug-in's size request gives
    // it the editor's size.
    TorvaTest::TestX11ViewContainer first(display, 200, 100);
    ASSERT_EQ(first.GetType(), kViewContainerTypeX11Window);
    ASSERT_EQ(m_gui->SetViewContainer(&first), kSuccess);
    ASSERT_TRUE(WaitForChildren(first, 1));
    // Kept to recognise this very window later, in the destroy event and when the second view's
    // child is compared with it.
    const Window editor = Children(first).front();
    XWindowAttributes attributes {};
    ASSERT_TRUE(XGetWindowAttributes(display, editor, &attributes));
    EXPECT_EQ(attributes.width, width);
    EXPECT_EQ(attributes.height, height);
    EXPECT_EQ(audioMaster(effect, audioMasterSizeWindow, width, height, nullptr, 0.0f), 0);
    ASSERT_EQ(first.sizes.size(), 1u);
    EXPECT_TRUE(TorvaTest::WaitFor(
        [&] {
            return XGetWindowAttributes(display, first.XWindow(), &attributes) && attributes.width == width &&
                   attributes.height == height;
        },
        *m_client));

    // Nothing is painted before the first idle: the timer's idle paints.
    const std::set<uint32_t> before = TorvaTest::ColourSet(display, editor, width, height);
    // Each poll runs one idle and then compares the colours, since the first tick need not be the
    // one that paints.
    EXPECT_TRUE(TorvaTest::WaitFor(
        [&] {
            EXPECT_EQ(m_gui->TimerWakeup(), kSuccess);
            return TorvaTest::ColourSet(display, editor, width, height) != before;
        },
        *m_client));
    // The fractions are chosen to truncate to the whole editor: top 0.9 and left 0.5 become 0,
    // right is 0.5 + width - 0.5 = width, and bottom is 0.9 + height - 0.1 = height + 0.8, cut to
    // height.
    const Rect dirty {0.9f, 0.5f, static_cast<float>(width) - 0.5f, static_cast<float>(height) - 0.1f};
    EXPECT_EQ(m_gui->Draw(&dirty), kSuccess);

    // A new view: the server sees the editor leave the old one before it
    // appears in the new one.
    TorvaTest::TestX11ViewContainer second(display, width, height);
    for (Window view : {first.XWindow(), second.XWindow()})
        XSelectInput(display, view, StructureNotifyMask | SubstructureNotifyMask);
    // Both selections must have reached the server before the editor moves, or its first events
    // would not be reported.
    m_client->Sync();
    ASSERT_EQ(m_gui->SetViewContainer(&second), kSuccess);
    ASSERT_TRUE(WaitForChildren(second, 1));
    ASSERT_TRUE(WaitForChildren(first, 0));
    EXPECT_NE(Children(second).front(), editor) << "a new editor window";
    int left = -1, entered = -1;
    // Both views report to one connection, so the queue keeps the server's order. The counter
    // advances on unrelated events too and is therefore a position in that queue.
    for (int order = 0; XPending(display) > 0; ++order)
    {
        XEvent event;
        XNextEvent(display, &event);
        // The event field is the view the report was selected on, the window field the one
        // destroyed; both must match.
        if (event.type == DestroyNotify && event.xdestroywindow.event == first.XWindow() &&
            event.xdestroywindow.window == editor)
            left = order;
        // Only the first window created in the new view counts, so later ones cannot move the
        // position.
        if (event.type == CreateNotify && event.xcreatewindow.parent == second.XWindow() && entered < 0)
            entered = order;
    }
    ASSERT_GE(left, 0) << "the old view's editor was destroyed";
    ASSERT_GE(entered, 0);
    EXPECT_LT(left, entered);

    // The GUI goes with its editor open: the editor leaves the view.
    m_gui.reset();
    EXPECT_TRUE(WaitForChildren(second, 0));
}

} // namespace
