// Top-level windows, screens, the pointer and the drawn menu bar under
// Xvfb: the hints a window manager reads, sizes, the picture against the
// headless render, the close question, the delegate's notices, modal hints,
// no X window left behind, the pointer, and menus chosen by click and
// shortcut.
#include <gtest/gtest.h>

#include "CocoaConvert.h"
#include "CocoaConvertX11.h"
#include "CtrlRoot.h"
#include "CtrlPopupEditBox.h"
#include "CtrlStyle.h"
#include "FieldClipboardX11.h"
#include "GoldenImage.h"
#include "HeadlessHostView.h"
#include "Torva2_EditBox.h"
#include "Torva2_MenuHandler.h"
#include "Torva2_RootView.h"
#include "VAppMenu.h"
#include "VAppMenuBar.h"
#include "VCtrlLibrary.h"
#include "VKeyCodes.h"
#include "VMouse.h"
#include "VMouseCursor.h"
#include "VScreen.h"
#include "VWindow.h"
#include "VWindowDelegate.h"
#include "X11Display.h"
#include "X11Selection.h"
#include "X11Window.h"
// Last: the X headers define None.
#include "XToolkitTest.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using VCtrl::CocoaConvertX11;
using VCtrl::Ctrl;
using VCtrl::CtrlRoot;
using VCtrl::SColour;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TSize;
using VCtrl::VAppMenu;
using VCtrl::VWindow;
using VCtrl::VWindowAttributes;
using VFoundation::VObjectRef;

namespace {

// Turns the window's notices into text that a test can wait for. One delegate serves all windows
// of a test and does not record which window spoke, so the log has to be cleared before waiting
// for a notice that has already come once.
class RecordingDelegate : public VCtrl::VWindowDelegate
{
public:
    void GainedFocus(VWindow*) override { m_log.push_back("focus"); }
    void LostFocus(VWindow*) override { m_log.push_back("unfocus"); }
    void WindowSized(const TSize<int>& size, VWindow*) override
    {
        // The size is part of the entry, so a test waits for one exact size and is not satisfied
        // by another that arrives on the way.
        m_log.push_back("sized " + std::to_string(size.width) + "x" + std::to_string(size.height));
    }
    void WindowMoved(const TPoint<int>&, VWindow*) override { m_log.push_back("moved"); }
    bool WindowClosed(VWindow*) override
    {
        m_log.push_back("close?");
        // The answer decides whether the window goes away: false keeps it open.
        return m_mayClose;
    }
    void WindowOpened(VWindow*) override { m_log.push_back("opened"); }
    void WindowHidden(VWindow*) override { m_log.push_back("hidden"); }
    void WindowMinimised(VWindow*) override { m_log.push_back("minimised"); }
    void WindowMaximised(VWindow*) override { m_log.push_back("maximised"); }
    // Commands are kept out of the log so that tests can compare their exact number and order.
    void WindowCommand(int command, VWindow*) override { m_commands.push_back(command); }

    // Matches whole entries at any place in the log and says nothing about their order or number.
    bool Saw(const std::string& entry) const
    {
        return std::find(m_log.begin(), m_log.end(), entry) != m_log.end();
    }

    bool m_mayClose = true;
    std::vector<std::string> m_log;
    std::vector<int> m_commands;
};

class Pane : public Ctrl
{
public:
    void Draw(VCtrl::GraphicsContext& context) override
    {
        // The fill goes down before the base class draws, so it covers nothing the base puts on
        // top.
        DrawDefaultFill(context, Ctrl::colFill, VCtrl::CtrlStyle::colBorder, false);
        Ctrl::Draw(context);
    }
};

// Two coloured panes, the same in the window and off-screen.
class TwoPaneWindow : public VWindow
{
public:
    bool CreateControls() override
    {
        CtrlRoot* root = GetRootControl();
        // The off-screen root in the render test sets the same colour by hand, because it does not
        // go through CreateControls. The two have to be changed together.
        root->SetStyleAttribute(Ctrl::colFill, SColour(30, 60, 90, 255));
        AddPanes(*root);
        return true;
    }
    // Static and given its root, so that the window and the bare off-screen root get the same
    // tree. The panes do not overlap: the left one ends at x 70 and the right one starts at 90.
    static void AddPanes(CtrlRoot& root)
    {
        VObjectRef<Pane> left = VFoundation::MakeRef<Pane>();
        // Init ties the pane to the root; nothing else here holds on to it once the local
        // reference ends.
        left->Init(0, TRect<int>(10, 10, 60, 40), &root);
        left->SetStyleAttribute(Ctrl::colFill, SColour(200, 40, 40, 255));
        VObjectRef<Pane> right = VFoundation::MakeRef<Pane>();
        right->Init(0, TRect<int>(90, 20, 50, 50), &root);
        right->SetStyleAttribute(Ctrl::colFill, SColour(240, 200, 80, 255));
        right->SetStyleAttribute(Ctrl::optDrawBorder, true);
    }
};

// Shared ground for the tests that need a real X server. It keeps the process-wide menu state from
// passing between tests and offers helpers that ask the server itself, not only the toolkit's own
// record.
class XServerWindows : public TorvaTest::XToolkitTest
{
protected:
    void SetUp() override
    {
        TorvaTest::XToolkitTest::SetUp();
        // A skip or a fatal failure in the base returns only from the base's SetUp, so it has to
        // be checked here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        VAppMenu::ResetMainMenu();
    }
    void TearDown() override
    {
        VAppMenu::ResetMainMenu();
        // These flags are static and outlive the test. The menu bar fixture clears the first one,
        // so it is put back here for whichever test runs next.
        VAppMenu::s_isRunningAsPlugin = true;
        VAppMenu::s_isShowingModalDialog = false;
        TorvaTest::XToolkitTest::TearDown();
    }

    // Creates the window without showing it. The delegate is set before creation, so notices sent
    // while the window is being made are recorded too. The check is an EXPECT because gtest's
    // ASSERT cannot be used in a function that returns a value.
    template <class W = VWindow>
    VObjectRef<W> Make(int type, const TRect<int>& rect, int flags = 0, TSize<int> minimum = {-1, -1},
                       const char* title = "Torva2")
    {
        VObjectRef<W> window = VFoundation::MakeRef<W>();
        window->SetWindowDelegate(&m_delegate);
        EXPECT_TRUE(window->CreateVWindow(VWindowAttributes(title, type, rect, flags, minimum)));
        return window;
    }

    // X answers later than the call that asks, so tests wait here for a state instead of reading
    // it at once. The result has to be checked, since false means the state was not reached.
    bool Pump(const std::function<bool()>& done) { return PumpWindows(done); }
    // Lets what is on its way arrive.
    void Settle()
    {
        // The condition is never true, so this runs for its whole time limit, syncing and painting
        // on each turn. It is meant for checks that nothing happened, where there is no event to
        // wait for.
        TorvaTest::PumpUntil([] { return false; }, 0.3, [this] {
            m_client->Sync();
            CocoaConvertX11::Shared().PaintAll();
        });
    }
    // Takes the X window id and asks through the client connection. IsWindowVisible is the
    // toolkit's own answer, and the two may differ until the server has caught up.
    bool Mapped(unsigned long window) { return m_client->IsShown(window); }
    // Reads a property of 32-bit items, at most 64 of them. A missing property, or one of another
    // type, gives an empty list, so callers check the size before they index.
    std::vector<long> Longs(unsigned long window, const char* property, Atom type)
    {
        Display* d = m_client->GetDisplay();
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<long> values;
        if (XGetWindowProperty(d, window, XInternAtom(d, property, False), 0, 64, False, type, &actual, &format,
                               &count, &after, &data) == Success &&
            data)
        {
            // Xlib hands 32-bit items over as an array of C longs, also where a long is 64 bits
            // wide. Reading them as 32-bit integers would go wrong there.
            const long* longs = reinterpret_cast<const long*>(data);
            values.assign(longs, longs + count);
        }
        // Xlib may return a buffer even when it holds no items, so it is freed whenever it is not
        // null.
        if (data) XFree(data);
        return values;
    }
    // Asks the window to close, which the delegate may refuse; it does not destroy the window.
    void SendDelete(unsigned long window) { m_client->AskToClose(window); }

    RecordingDelegate m_delegate;
};

TEST_F(XServerWindows, TypesCarryTheirSizeAndBorderHintsAndTheTitleReadsBack)
{
    const struct
    {
        int type;
        bool resizable;
        // Type 0 alone can be resized. Types 1 and 2 are fixed with a border, types 3 and 4 are
        // fixed without one.
        bool borderless;
    } cases[] = {{0, true, false}, {1, false, false}, {2, false, false}, {3, false, true}, {4, false, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        // All types are given the minimum of 100 by 80, but only the resizable one may show it.
        // The title's literal is split after the accented letter because the d that follows is a
        // hex digit and would be read as part of the escape.
        VObjectRef<VWindow> window =
            Make(c.type, TRect<int>(30, 40, 200, 120), 0, TSize<int>(100, 80), "Kit \xC3\xA9" "diteur");
        const unsigned long id = window->GetWindowId();
        XSizeHints hints{};
        long supplied = 0;
        ASSERT_TRUE(XGetWMNormalHints(m_client->GetDisplay(), id, &hints, &supplied));
        // A fixed size is told to the window manager as a minimum equal to the maximum, here 200
        // wide for both, and the minimum passed in is left aside.
        if (!c.resizable)
        {
            EXPECT_TRUE(hints.flags & PMaxSize);
            EXPECT_EQ(hints.min_width, 200);
            EXPECT_EQ(hints.max_width, 200);
            EXPECT_EQ(hints.max_height, 120);
        }
        else
        {
            EXPECT_FALSE(hints.flags & PMaxSize);
            EXPECT_TRUE(hints.flags & PMinSize);
            EXPECT_EQ(hints.min_width, 100);
            EXPECT_EQ(hints.min_height, 80);
        }
        const Atom motif = XInternAtom(m_client->GetDisplay(), "_MOTIF_WM_HINTS", False);
        const std::vector<long> decorations = Longs(id, "_MOTIF_WM_HINTS", motif);
        if (c.borderless)
        {
            // The Motif hints are five longs: flags, functions, decorations, input mode and
            // status. Bit 2 of the flags says that the decorations field counts, and 0 in that
            // field asks for no border. Without the bit the 0 would be ignored.
            ASSERT_EQ(decorations.size(), 5u);
            EXPECT_EQ(decorations[0] & 2, 2);
            EXPECT_EQ(decorations[2], 0);
        }
        else EXPECT_TRUE(decorations.empty());
        EXPECT_EQ(window->GetWindowTitle().StdString(), "Kit \xC3\xA9" "diteur");
        // The UTF-8 title as a window manager reads it.
        Display* d = m_client->GetDisplay();
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        ASSERT_EQ(XGetWindowProperty(d, id, XInternAtom(d, "_NET_WM_NAME", False), 0, 64, False,
                                     XInternAtom(d, "UTF8_STRING", False), &actual, &format, &count, &after, &data),
                  Success);
        ASSERT_NE(data, nullptr);
        // The property holds bytes, so the count is the length in bytes: 12 for these 11 letters,
        // since the accented one takes two.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data), count), "Kit \xC3\xA9" "diteur");
        XFree(data);
        // The close button asks, and the window takes drops.
        Atom* protocols = nullptr;
        int protocolCount = 0;
        ASSERT_TRUE(XGetWMProtocols(d, id, &protocols, &protocolCount));
        // Only the number of protocols is checked here; the test of the close button shows that
        // the request works.
        EXPECT_EQ(protocolCount, 1);
        if (protocols) XFree(protocols);
        EXPECT_EQ(Longs(id, "XdndAware", XA_ATOM).size(), 1u);
    }
    // One member at -1 is enough to drop the whole minimum, so the 300 has no effect either.
    VObjectRef<VWindow> none = Make(0, TRect<int>(0, 0, 50, 50), 0, TSize<int>(-1, 300));
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(m_client->GetDisplay(), none->GetWindowId(), &hints, &supplied));
    EXPECT_FALSE(hints.flags & PMinSize) << "-1 in either member: no minimum";
}

// Follows one fixed window through a resize by the program and looks at the places that have to
// agree afterwards: the content size, the root control, the view's X window, the delegate and the
// size hints.
TEST_F(XServerWindows, SetSizeKeepsTheTopEdgeAndResizesTheRootAndScreensEndWithMinusOne)
{
    VObjectRef<VWindow> window = Make(1, TRect<int>(50, 60, 200, 100));
    ASSERT_TRUE(window->ShowVWindow());
    ASSERT_TRUE(Pump([&] { return Mapped(window->GetWindowId()); }));
    // A second initialisation returns true but changes nothing: neither the title nor, as the
    // later checks show, the origin or the fixed type.
    EXPECT_TRUE(window->InitialiseWindow(VWindowAttributes("Other", 0, TRect<int>(0, 0, 9, 9), 0, {-1, -1}), true));
    EXPECT_EQ(window->GetWindowTitle().StdString(), "Torva2") << "a created window stays as it is";
    window->SetSize(260, 180);
    ASSERT_TRUE(Pump([&] { return window->GetContentSize() == TSize<int>(260, 180); }));
    EXPECT_EQ(window->GetOrigin(), TPoint<int>(50, 60)) << "the top edge holds";
    EXPECT_EQ(window->GetRootControl()->GetRect(), TRect<int>(0, 0, 260, 180));
    // The view is looked up from the root's host view handle. It has an X window of its own, which
    // has to follow the new size along with the control.
    VCtrl::Torva2_RootView* view = CocoaConvertX11::Shared().Find(window->GetRootControl()->GetHostView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetWindow()->Width(), 260);
    EXPECT_TRUE(m_delegate.Saw("sized 260x180"));
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(m_client->GetDisplay(), window->GetWindowId(), &hints, &supplied));
    // The hints that fix the size have to be written again on a resize. Left at 200, they would
    // tell the window manager to hold the old width.
    EXPECT_EQ(hints.max_width, 260) << "a fixed window stays fixed at its new size";

    const int screens = VCtrl::VScreen::GetScreenCount();
    ASSERT_GE(screens, 1);
    // Screens are numbered from 0, so the count itself is one past the last and gives -1 by -1.
    // The index -1 means the main screen: with a single screen, -1 and 0 give its size and 1 gives
    // the end mark.
    EXPECT_EQ(VCtrl::VScreen::GetScreenSize(screens), TSize<int>(-1, -1));
    const TSize<int> main = VCtrl::VScreen::GetScreenSize(-1);
    EXPECT_GT(main.width, 0);
    EXPECT_EQ(VCtrl::VScreen::GetScreenSize(0), main);
    EXPECT_DOUBLE_EQ(VCtrl::VScreen::GetScreenScale(), 1.0);
    window->CenterWindow();
    ASSERT_TRUE(Pump([&] {
        // On a screen of 1280 by 1024 this would be 510, 422: half of what the 260 by 180 window
        // leaves free.
        return window->GetOrigin() == TPoint<int>((main.width - 260) / 2, (main.height - 180) / 2);
    }));
}

// Draws the same panes in a real window and off-screen and compares them pixel by pixel, then
// holds the window's picture against a golden one. The first check ties the two ways of drawing
// together; the second catches a change that alters both alike.
TEST_F(XServerWindows, AFixedWindowWithARootShowsTheHeadlessRender)
{
    constexpr int kWidth = 160, kHeight = 90;
    VObjectRef<TwoPaneWindow> window = Make<TwoPaneWindow>(1, TRect<int>(0, 0, kWidth, kHeight));
    ASSERT_TRUE(window->ShowVWindow());
    ASSERT_TRUE(Pump([&] { return Mapped(window->GetWindowId()); }));
    VCtrl::Torva2_RootView* view = CocoaConvertX11::Shared().Find(window->GetRootControl()->GetHostView());
    ASSERT_NE(view, nullptr);
    window->GetRootControl()->ATC_Tick();
    // Marks the view for a full repaint; Settle then paints it and syncs with the server, so the
    // screenshot does not catch an unfinished window.
    view->SetNeedsDisplay();
    Settle();

    // The same tree drawn off-screen.
    VCtrl::TestSupport::HeadlessHostView host;
    // The root is given this object's address, so it is declared before the root and outlives it.
    // It has nothing to do when the scale changes.
    struct Scaling : CtrlRoot::IScalingFactorDelegate
    {
        void ScalingFactorChanged() override {}
    } scaling;
    // Only the address of this int is passed on, as the handle of the parent view.
    int parent = 0;
    VObjectRef<CtrlRoot> root = VFoundation::MakeRef<CtrlRoot>(&scaling, TRect<int>(0, 0, 1, 1), nullptr);
    root->InitializeWithNSView(&parent, TRect<int>(0, 0, kWidth, kHeight));
    root->SetRectAndResizeParent(0, 0, kWidth, kHeight);
    // Repeats the colour from CreateControls; with another one, all the ground around the panes
    // would count as different.
    root->SetStyleAttribute(Ctrl::colFill, SColour(30, 60, 90, 255));
    TwoPaneWindow::AddPanes(*root);
    host.DisplayAll();

    cairo_surface_t* shot = TorvaTest::Screenshot(m_client->GetDisplay(), window->GetWindowId(), kWidth, kHeight);
    // Cairo has to finish any pending drawing before its pixels are read directly.
    cairo_surface_flush(shot);
    const unsigned char* data = cairo_image_surface_get_data(shot);
    // A row may be longer in memory than 4 bytes times the width, so both surfaces are addressed
    // by their own stride.
    const int stride = cairo_image_surface_get_stride(shot);
    size_t differing = 0;
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    unsigned char* out = cairo_image_surface_get_data(argb);
    const int outStride = cairo_image_surface_get_stride(argb);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            uint32_t p;
            std::memcpy(&p, data + y * stride + 4 * x, 4);
            // The top byte is set on both sides, so only the colours are compared: 0x00C82828 and
            // 0xFFC82828 count as the same red.
            p |= 0xFF000000u;
            differing += p != (host.Pixel(x, y) | 0xFF000000u);
            std::memcpy(out + y * outStride + 4 * x, &p, 4);
        }
    // Tells cairo that the pixels were written behind its back; it might otherwise go on using
    // what it had cached.
    cairo_surface_mark_dirty(argb);
    // The screenshot is finished with here. The copy stays alive, because the image below is made
    // from it.
    cairo_surface_destroy(shot);
    // There is no tolerance: one pixel that differs fails the test.
    EXPECT_EQ(differing, 0u);
    VObjectRef<VCtrl::VImage> image = VFoundation::MakeRef<VCtrl::VImage>();
    image->SetPlatformHandle(argb);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*image, TORVA_VCTRL_GOLDEN_DIR, "window.png"));
    // Takes the root down while the host view, the scaling delegate and the parent it was given
    // are still in scope.
    root->Uninitialize();
}

// Asks twice, first with a no and then with a yes, and checks both the server's and the toolkit's
// idea of whether the window is up.
TEST_F(XServerWindows, TheCloseButtonAsksAndOnlyAYesUnmaps)
{
    VObjectRef<VWindow> window = Make(0, TRect<int>(10, 10, 120, 80));
    ASSERT_TRUE(window->ShowVWindow());
    EXPECT_TRUE(m_delegate.Saw("opened"));
    ASSERT_TRUE(Pump([&] { return Mapped(window->GetWindowId()); }));
    m_delegate.m_mayClose = false;
    SendDelete(window->GetWindowId());
    ASSERT_TRUE(Pump([&] { return m_delegate.Saw("close?"); }));
    // The question has been asked by now, but a wrong unmap could still be on its way, so this
    // waits before looking.
    Settle();
    EXPECT_TRUE(Mapped(window->GetWindowId()));
    EXPECT_TRUE(window->IsWindowVisible());
    m_delegate.m_mayClose = true;
    // The first round has already logged the question; without the clear, the check after the
    // second request would pass on that old entry.
    m_delegate.m_log.clear();
    SendDelete(window->GetWindowId());
    ASSERT_TRUE(Pump([&] { return !Mapped(window->GetWindowId()); }));
    EXPECT_TRUE(m_delegate.Saw("close?"));
    EXPECT_FALSE(window->IsWindowVisible());
}

// Makes the changes from the X side and not through VWindow, so the notices have to come from the
// events the server sends back.
TEST_F(XServerWindows, ResizeFocusAndIconicNoticesReachTheDelegate)
{
    VObjectRef<VWindow> window = Make(0, TRect<int>(10, 10, 120, 80));
    ASSERT_TRUE(window->ShowVWindow());
    ASSERT_TRUE(Pump([&] { return Mapped(window->GetWindowId()); }));
    Display* d = m_client->GetDisplay();
    // What a window manager or the user does.
    XResizeWindow(d, window->GetWindowId(), 150, 95);
    // Xlib holds requests in a buffer, so they are flushed before the wait for their effect.
    XFlush(d);
    ASSERT_TRUE(Pump([&] { return m_delegate.Saw("sized 150x95"); }));
    EXPECT_EQ(window->GetContentSize(), TSize<int>(150, 95));
    XMoveWindow(d, window->GetWindowId(), 40, 30);
    XFlush(d);
    ASSERT_TRUE(Pump([&] { return m_delegate.Saw("moved"); }));
    EXPECT_EQ(window->GetStoredOrigin(), TPoint<int>(40, 30));
    // X refuses the focus to a window that is not viewable, which is one reason for the wait until
    // it is mapped.
    XSetInputFocus(d, window->GetWindowId(), RevertToParent, CurrentTime);
    XFlush(d);
    ASSERT_TRUE(Pump([&] { return m_delegate.Saw("focus"); }));
    // Moves the focus off the window to whatever is under the pointer, so that the window loses
    // it.
    XSetInputFocus(d, PointerRoot, RevertToParent, CurrentTime);
    XFlush(d);
    ASSERT_TRUE(Pump([&] { return m_delegate.Saw("unfocus"); }));
    const Atom wmState = XInternAtom(d, "WM_STATE", False);
    // The window manager's state: iconic, then normal again.
    for (const auto& [state, notice] : {std::pair<long, const char*>{3, "minimised"}, {1, "maximised"}})
    {
        // WM_STATE is two items, the state and an icon window, passed as longs because of the
        // format 32. State 3 is iconic and 1 is normal. The order matters, as the second notice
        // reports the return from iconic, and that return is what reaches WindowMaximised.
        const long value[2] = {state, 0};
        XChangeProperty(d, window->GetWindowId(), wmState, wmState, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(value), 2);
        XFlush(d);
        ASSERT_TRUE(Pump([&] { return m_delegate.Saw(notice); })) << notice;
    }
}

// Checks the two hints a window manager uses to keep a dialog with its parent, then the way back
// down, and last what a window that was never created answers.
TEST_F(XServerWindows, AModalWindowIsTransientForItsParentAndMarkedModal)
{
    VObjectRef<VWindow> parent = Make(0, TRect<int>(10, 10, 300, 200));
    VObjectRef<VWindow> sheet = Make(1, TRect<int>(40, 40, 120, 60));
    ASSERT_TRUE(parent->ShowVWindow());
    // The parent's own opening is in the shared log, so it is cleared to make the next one the
    // sheet's.
    m_delegate.m_log.clear();
    ASSERT_TRUE(sheet->ShowModalVWindow(parent.get()));
    EXPECT_TRUE(m_delegate.Saw("opened"));
    ASSERT_TRUE(Pump([&] { return Mapped(sheet->GetWindowId()); }));
    Window transient = 0;
    ASSERT_TRUE(XGetTransientForHint(m_client->GetDisplay(), sheet->GetWindowId(), &transient));
    EXPECT_EQ(transient, parent->GetWindowId());
    const std::vector<long> state = Longs(sheet->GetWindowId(), "_NET_WM_STATE", XA_ATOM);
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(Atom(state[0]), XInternAtom(m_client->GetDisplay(), "_NET_WM_STATE_MODAL", False));
    ASSERT_TRUE(sheet->HideModalVWindow(parent.get()));
    EXPECT_TRUE(m_delegate.Saw("hidden"));
    // The toolkit reports the sheet as hidden at once, while the unmap has to be waited for below.
    EXPECT_FALSE(sheet->IsWindowVisible());
    ASSERT_TRUE(Pump([&] { return !Mapped(sheet->GetWindowId()); }));
    // Not created: nothing, false.
    VObjectRef<VWindow> empty = VFoundation::MakeRef<VWindow>();
    // Without a created window the calls do not fail hard: showing gives false, the origin is 0, 0
    // and the title is empty.
    EXPECT_FALSE(empty->ShowVWindow());
    EXPECT_FALSE(empty->ShowModal(nullptr));
    EXPECT_EQ(empty->GetOrigin(), TPoint<int>(0, 0));
    EXPECT_TRUE(empty->GetWindowTitle().StdString().empty());
}

// The ids are copied out because the window is destroyed at the end of the inner block and can no
// longer be asked for them.
TEST_F(XServerWindows, ADestroyedWindowLeavesNoXWindowBehind)
{
    unsigned long top = 0, content = 0;
    {
        VObjectRef<VWindow> window = Make(0, TRect<int>(10, 10, 120, 80));
        ASSERT_TRUE(window->ShowVWindow());
        ASSERT_TRUE(Pump([&] { return Mapped(window->GetWindowId()); }));
        top = window->GetWindowId();
        VCtrl::Torva2_RootView* view = CocoaConvertX11::Shared().Find(window->GetRootControl()->GetHostView());
        ASSERT_NE(view, nullptr);
        // The view's X window is noted as well as the top-level one, so that both can be looked
        // for afterwards.
        content = view->GetWindow()->WindowId();
        EXPECT_TRUE(m_client->WindowExists(top));
    }
    // Makes sure the server has dealt with the destroy requests before it is asked about the
    // windows.
    m_client->Sync();
    EXPECT_FALSE(m_client->WindowExists(top));
    EXPECT_FALSE(m_client->WindowExists(content));
    // The shared list of views has to be empty too; an entry left in it would outlast its window.
    EXPECT_EQ(CocoaConvertX11::Shared().ViewCount(), 0u);
}

TEST_F(XServerWindows, ThePointerReadsBackAndItsHidesNeverPileUp)
{
    // The window starts at the screen's corner, so the pointer at 37, 41 lies inside it and a
    // cursor set on the window is the one shown.
    VObjectRef<VWindow> window = Make(0, TRect<int>(0, 0, 120, 80));
    ASSERT_TRUE(window->ShowVWindow());
    ASSERT_TRUE(Pump([&] { return Mapped(window->GetWindowId()); }));
    m_client->MoveTo(37, 41);
    m_client->Sync();
    EXPECT_EQ(VCtrl::VMouse::GetPosition(), TPoint<int>(37, 41));

    // At program start the pointer counts as not shown by us (an earlier test
    // of this process may have shown it): from there a hide does nothing.
    if (VCtrl::VMouse::IsCursorShown()) VCtrl::VMouse::HideCursor();
    ASSERT_FALSE(VCtrl::VMouse::IsCursorShown());
    VCtrl::VMouse::HideCursor();
    EXPECT_FALSE(VCtrl::VMouse::IsCursorShown());
    VCtrl::VMouse::SetCursor(nullptr);
    EXPECT_FALSE(VCtrl::VMouse::IsCursorShown()) << "null does nothing";

    // A cursor goes on every toolkit window: the pointer over the root's view shows it.
    VCtrl::VMouseCursor* cross = VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kCrossHairsCursor);
    ASSERT_NE(cross, nullptr);
    ASSERT_TRUE(cross->HasPlatformCursor());
    // The picture of the cursor is read before and after, because the server's pixels are what
    // prove that the crosshair really came up.
    const TorvaTest::ShownCursor before = TorvaTest::ReadShownCursor(m_client->GetDisplay());
    VCtrl::VMouse::SetCursor(cross);
    m_client->Sync();
    VFoundation::Platform::X11::DrainEvents();
    const TorvaTest::ShownCursor after = TorvaTest::ReadShownCursor(m_client->GetDisplay());
    // An empty picture would also differ from the one before, so a width is asked for first.
    ASSERT_GT(after.width, 0);
    EXPECT_NE(after.pixels, before.pixels) << "the crosshair shows over the window";
    EXPECT_TRUE(VCtrl::VMouse::IsCursorShown());
    EXPECT_EQ(VCtrl::VMouse::GetCursor(), cross);

    VCtrl::VMouse::HideCursor();
    EXPECT_FALSE(VCtrl::VMouse::IsCursorShown());
    // The second hide must not add up. If hides were counted, two hides and one show would leave
    // the count at -1 and the pointer still hidden.
    VCtrl::VMouse::HideCursor();
    VCtrl::VMouse::ShowCursor();
    EXPECT_TRUE(VCtrl::VMouse::IsCursorShown()) << "one show undoes the one hide that was made";
    VCtrl::VMouse::ShowCursor();
    EXPECT_TRUE(VCtrl::VMouse::IsCursorShown());
}

// The standalone's bar over a window: the File menu with a greyed item and
// an Edit menu, its handler reaching the delegate.
class XServerMenuBar : public XServerWindows
{
protected:
    // Builds the menus, ties the handler to them and to the bar, and only then shows the window.
    // The numbers after the titles are the tags that arrive as commands: 1 to 3 in File, 10 for
    // Undo.
    void SetUp() override
    {
        XServerWindows::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        VAppMenu::s_isRunningAsPlugin = false;
        m_file = std::make_unique<VAppMenu>("File", 0, nullptr, true);
        m_file->AppendMenuItem("Open", 1, false, 79, false, false, false, true);
        // The key is given as a character code: 83 is S, so Ctrl+S has to send the tag 2. Revert
        // has -1 and no shortcut.
        m_file->AppendMenuItem("Save", 2, false, 83, false, false, false, true);
        m_file->AppendMenuItem("Revert", 3, false, -1, false, false, false, false);
        // The item is named by its tag 3, not by its place; its row in the popup is 2.
        m_file->SetItemEnabled(3, false);
        m_edit = std::make_unique<VAppMenu>("Edit", 0, nullptr, true);
        m_edit->AppendMenuItem("Undo", 10, false, 90, false, false, false, true);
        m_window = Make(0, TRect<int>(0, 0, 300, 150));
        m_handler.reset(VCtrl::CocoaConvert::CreateCocoaMenuHandler(m_window.get()));
        VCtrl::CocoaConvert::RegisterMenuHandler(m_handler.get(), m_file.get());
        VCtrl::CocoaConvert::RegisterMenuHandler(m_handler.get(), m_edit.get());
        // The bar has to exist before the handler can be set on it in the next line.
        ASSERT_TRUE(m_window->ShowMainMenuBar());
        m_window->GetMenuBar()->SetMenuHandler(m_handler.get());
        ASSERT_TRUE(m_window->ShowVWindow());
        ASSERT_TRUE(Pump([&] { return Mapped(m_window->GetWindowId()); }));
    }
    void TearDown() override
    {
        // The window goes first, because its bar holds the handler, then the handler and the menus
        // it was registered with. This is done here and not left to the members' destructors,
        // which run only after the base's TearDown. After a skipped SetUp these are all empty and
        // nothing happens.
        m_window = nullptr;
        m_handler.reset();
        m_file.reset();
        m_edit.reset();
        XServerWindows::TearDown();
    }
    // Root coordinates of an item's middle in the open popup.
    TPoint<int> ItemPoint(int item)
    {
        // Works only while a menu is open, since the index of the open menu selects the submenu.
        // The item is a row counted from 0, not a tag.
        VCtrl::VAppMenuBar* bar = m_window->GetMenuBar();
        const TRect<int> popup = bar->PopupRect(0);
        const auto& menu = *VAppMenu::MainMenu().m_items[size_t(bar->OpenMenuIndex())].m_submenu;
        const TRect<int> row = VCtrl::VAppMenuBar::LayoutItems(menu)[size_t(item)];
        return {popup.x + row.x + 20, popup.y + row.y + row.height / 2};
    }
    void ClickTitle(int index)
    {
        const TRect<int> title = VCtrl::VAppMenuBar::LayoutTitles(VAppMenu::MainMenu())[size_t(index)];
        const TPoint<int> origin = m_window->GetOrigin();
        // Aims at the middle of the title and 10 below the window's top edge, where the bar lies.
        m_client->MoveTo(origin.x + title.x + title.width / 2, origin.y + 10);
        m_client->Click(1);
        ASSERT_TRUE(Pump([&] { return m_window->GetMenuBar()->OpenMenuIndex() == index; }));
        // The bar may know about the open menu before its popup is on the screen. A click on an
        // item in between would land on whatever lies below.
        ASSERT_TRUE(Pump([&] { return Mapped(m_window->GetMenuBar()->PopupWindowId(0)); }));
    }
    void ClickItem(int item)
    {
        const TPoint<int> p = ItemPoint(item);
        m_client->MoveTo(p.x, p.y);
        m_client->Sync();
        // Gives the popup time to take in the pointer's move before the button goes down on the
        // row.
        Settle();
        m_client->Click(1);
    }

    std::unique_ptr<VAppMenu> m_file;
    std::unique_ptr<VAppMenu> m_edit;
    VObjectRef<VWindow> m_window;
    std::unique_ptr<VCtrl::Torva2_MenuHandler> m_handler;
};

// Runs the three ways to choose an item: by click, by arrow keys and by shortcut. The number of
// commands is checked after each, so a stray or doubled one would show.
TEST_F(XServerMenuBar, AClickAndAShortcutReachWindowCommandWithTheItemsTag)
{
    EXPECT_EQ(m_window->GetContentSize(), TSize<int>(300, 150)) << "the bar sits above the content";
    ClickTitle(0);
    ClickItem(2); // greyed: nothing, the menu stays
    Settle();
    EXPECT_TRUE(m_delegate.m_commands.empty());
    // Uses the popup left open by the click on the greyed item; ItemPoint would have no open menu
    // to look in if that click had closed it. Row 1 is Save, and the command that comes is its tag
    // 2.
    ClickItem(1);
    ASSERT_TRUE(Pump([&] { return !m_delegate.m_commands.empty(); }));
    EXPECT_EQ(m_delegate.m_commands, std::vector<int>{2});
    EXPECT_FALSE(m_window->GetMenuBar()->IsMenuOpen());

    // Keys: down twice over the greyed item wraps to Open; Escape closes.
    ClickTitle(0);
    m_client->Tap(XK_Escape);
    ASSERT_TRUE(Pump([&] { return !m_window->GetMenuBar()->IsMenuOpen(); }));
    ClickTitle(0);
    // The first press lands on Open, the second on Save, and the third passes over Revert and
    // wraps round to Open, which Return then chooses.
    m_client->Tap(XK_Down);
    m_client->Tap(XK_Down);
    m_client->Tap(XK_Down);
    m_client->Tap(XK_Return);
    // The count of two also shows that closing the menu with Escape sent no command.
    ASSERT_TRUE(Pump([&] { return m_delegate.m_commands.size() == 2; }));
    EXPECT_EQ(m_delegate.m_commands.back(), 1) << "Open, past the greyed Revert";

    // Ctrl+S anywhere in the window: over the root's view.
    const TPoint<int> origin = m_window->GetOrigin();
    m_client->MoveTo(origin.x + 150, origin.y + 100);
    m_client->Sync();
    // With the focus at PointerRoot, keys go to the window under the pointer, which was put over
    // the content just before.
    XSetInputFocus(m_client->GetDisplay(), PointerRoot, RevertToParent, CurrentTime);
    m_client->Key(XK_Control_L, true);
    m_client->Tap(XK_s);
    // Control is released by hand; left down, it would alter the keys sent after it.
    m_client->Key(XK_Control_L, false);
    ASSERT_TRUE(Pump([&] { return m_delegate.m_commands.size() == 3; }));
    EXPECT_EQ(m_delegate.m_commands.back(), 2);
}

// The sizes a program gives are the content's: the minimum the window
// manager is told and the centring count the bar above it too.
TEST_F(XServerMenuBar, TheMinimumAndTheCentringCountTheBarAboveTheContent)
{
    const int bar = m_window->GetMenuBar()->Height();
    ASSERT_GT(bar, 0);
    m_window->SetMinSize(200, 100);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(m_client->GetDisplay(), m_window->GetWindowId(), &hints, &supplied));
    EXPECT_TRUE(hints.flags & PMinSize);
    EXPECT_EQ(hints.min_width, 200);
    // The width stays as given, since the bar takes up height only. With a bar of 22, a minimum of
    // 100 would be told as 122.
    EXPECT_EQ(hints.min_height, 100 + bar);

    const TSize<int> main = VCtrl::VScreen::GetScreenSize(-1);
    m_window->CenterWindow();
    EXPECT_TRUE(Pump([&] {
        // The bar's height is part of what is centred: on a screen 1024 high, with a bar of 22,
        // the top would be at (1024 - 150 - 22) / 2 = 426.
        return m_window->GetOrigin() == TPoint<int>((main.width - 300) / 2, (main.height - 150 - bar) / 2);
    })) << m_window->GetOrigin().x << ", " << m_window->GetOrigin().y;
}

// Watches two ways out of the menus at once: the hook, which gets the edit actions, and the
// delegate, which must get no command at all.
TEST_F(XServerMenuBar, DuringAModalDialogOnlyCutCopyAndPasteRespond)
{
    std::vector<VAppMenu::StandardAction> edits;
    // The hook is static and holds a reference to the local list, so it is emptied again at the
    // end of the test.
    VCtrl::Torva2_MenuHandler::SetEditActionHook([&](VAppMenu::StandardAction a) { edits.push_back(a); });
    {
        // The modal state lasts as long as this object, hence the inner block. While it lives, the
        // Edit menu also has Cut, Copy and Paste below Undo.
        VAppMenu::VAppMenuModalDialogContext context;
        const TPoint<int> origin = m_window->GetOrigin();
        m_client->MoveTo(origin.x + 150, origin.y + 100);
        XSetInputFocus(m_client->GetDisplay(), PointerRoot, RevertToParent, CurrentTime);
        m_client->Key(XK_Control_L, true);
        // Sent ahead of Ctrl+C on purpose: once the copy has arrived, the earlier key has been
        // handled too, and the list holding only the copy shows that it did nothing.
        m_client->Tap(XK_s);
        m_client->Tap(XK_c);
        m_client->Key(XK_Control_L, false);
        ASSERT_TRUE(Pump([&] { return !edits.empty(); }));
        EXPECT_EQ(edits, std::vector<VAppMenu::StandardAction>{VAppMenu::StandardAction::kCopy});
        ClickTitle(1);
        ClickItem(0); // Undo: not during the dialog
        Settle();
        // The click on Undo did nothing and left the menu open, so there is no second click on the
        // title here.
        ClickItem(1); // Cut, added by the context
        ASSERT_TRUE(Pump([&] { return edits.size() == 2; }));
        EXPECT_EQ(edits.back(), VAppMenu::StandardAction::kCut);
    }
    // Neither Ctrl+S nor the click on Undo got through as a command.
    EXPECT_TRUE(m_delegate.m_commands.empty());
    VCtrl::Torva2_MenuHandler::SetEditActionHook({});
}

// Runs Copy, Cut and Paste from the menu against a real text field. The steps build on each other:
// Cut needs the selection that Copy left alone, and Paste needs what Cut put on the clipboard.
TEST_F(XServerMenuBar, DuringAModalDialogTheMenusEditItemsEditTheFieldOfTheKeyWindow)
{
    namespace X11 = VFoundation::Platform::X11;
    // The field's clipboard is set for the whole class, so it is set back to null at the end.
    VCtrl::Torva2_TextField::SetClipboard(&VCtrl::FieldClipboardX11::Shared());
    CtrlRoot* root = m_window->GetRootControl();
    VCtrl::Torva2_RootView* view = CocoaConvertX11::Shared().Find(root->GetHostView());
    ASSERT_NE(view, nullptr);
    VCtrl::CtrlPopupEditBox* box = root->GetPopupEditBox(false);
    box->ShowEditBox({20, 30, 120, 22}, nullptr, VFoundation::SString("kick snare"), nullptr);
    // Puts the focus on the top-level window directly, because the menu's edit items act on the
    // field of the window that has it.
    XSetInputFocus(m_client->GetDisplay(), m_window->GetWindowId(), RevertToParent, CurrentTime);
    m_client->Sync();
    Settle();
    VCtrl::Torva2_TextField* field = VCtrl::Torva2_TextField::EditingIn(view);
    ASSERT_NE(field, nullptr);
    // Copy and Cut work on the selection, so without one the steps below would have nothing to act
    // on.
    ASSERT_TRUE(field->HasSelection()) << "shown with all its text selected";
    {
        VAppMenu::VAppMenuModalDialogContext context;
        ClickTitle(1);
        ClickItem(2); // Copy
        // Copy changes nothing in the field, so the sign to wait for is that this program now owns
        // the clipboard selection.
        ASSERT_TRUE(Pump([&] { return X11::OwnsSelection(X11::Selection::kClipboard); }));
        EXPECT_EQ(X11::ReadSelection(X11::Selection::kClipboard), std::optional<std::string>("kick snare"));
        ASSERT_EQ(VCtrl::Torva2_TextField::EditingIn(view), field) << "the menu's grab ends no editing";
        // Choosing an item closes the menu, so the title is clicked again before each step.
        ClickTitle(1);
        ClickItem(1); // Cut
        ASSERT_TRUE(Pump([&] { return field->Text().empty(); }));
        ClickTitle(1);
        ClickItem(3); // Paste
        ASSERT_TRUE(Pump([&] { return field->Text() == "kick snare"; }));
    }
    // The edits were handled in the field and did not reach the delegate as commands as well.
    EXPECT_TRUE(m_delegate.m_commands.empty());

    // The key window is the one with the focus: another top-level has none of our views.
    EXPECT_EQ(CocoaConvertX11::Shared().FocusedView(), view);
    // A bare X window of the test client, unknown to the toolkit. With the focus there, no view
    // may be reported, although the edit box is still open in the other window.
    const Window other = m_client->MakeWindow(400, 300, 50, 50);
    XSetInputFocus(m_client->GetDisplay(), other, RevertToParent, CurrentTime);
    m_client->Sync();
    EXPECT_EQ(CocoaConvertX11::Shared().FocusedView(), nullptr);
    box->HideEditBox();
    VCtrl::Torva2_TextField::SetClipboard(nullptr);
}

} // namespace
