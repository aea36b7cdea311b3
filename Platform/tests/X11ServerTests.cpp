// The X view on a real server (an Xvfb of the test's own): a child of a
// window the test made, its back buffer on screen damaged rectangle by
// damaged rectangle, XTest input arriving as the toolkit's records, drops
// from a source the test plays, drags out to a target the test plays, and
// one connection for every view.
#include "XServerTest.h"
#include "XdndPeers.h"

#include "PlatformHooks.h"
#include "X11Atoms.h"
#include "X11Display.h"
#include "X11DropData.h"
#include "X11EventLoop.h"
#include "X11View.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <cairo.h>
#include <dirent.h>

#include <cstdlib>
#include <filesystem>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace VFoundation::Platform;
using namespace VFoundation::Platform::X11;
using TorvaTest::PumpUntil;
using TorvaTest::XTestClient;

// Records are kept in arrival order and nothing removes them but a test's own clear, so a wait on
// a kind that has been seen before ends at once unless events was cleared first.
class RecordingListener : public ViewListener
{
public:
    void OnViewEvent(const ViewEvent& event) override { events.push_back(event); }
    // The input records only: no exposures, crossings or focus changes.
    std::vector<ViewEvent> Input() const
    {
        // Every call builds a fresh copy, so the result stays valid while later pumping appends to
        // events.
        std::vector<ViewEvent> input;
        for (const ViewEvent& event : events)
        {
            switch (event.kind)
            {
            // Plain pointer motion is kMove and falls to the default. A MoveTo therefore does not
            // shift the indices or the counts that tests compare.
            case ViewEvent::Kind::kMouse:
            case ViewEvent::Kind::kWheel:
            case ViewEvent::Kind::kKeyDown:
            case ViewEvent::Kind::kKeyUp:
            case ViewEvent::Kind::kModifiersChanged:
                input.push_back(event);
                break;
            default:
                break;
            }
        }
        return input;
    }
    bool Has(ViewEvent::Kind kind) const
    {
        for (const ViewEvent& event : events)
            if (event.kind == kind) return true;
        return false;
    }
    std::vector<ViewEvent> events;
};

struct DropCall
{
    std::string what;
    int x = 0;
    int y = 0;
    std::vector<std::string> strings;
};

// Clearing calls between two drags leaves paths as it was; the next OnDragEnter overwrites it.
class RecordingDropListener : public DropListener
{
public:
    void OnDragEnter(int x, int y, const std::vector<std::string>& strings, size_t pathCount) override
    {
        // Only an enter carries strings. Move, drop and exit store an empty list, so tests look
        // for the texts in the enter's record.
        calls.push_back({"enter", x, y, strings});
        paths = pathCount;
    }
    void OnDragMove(int x, int y) override { calls.push_back({"move", x, y, {}}); }
    void OnDrop(int x, int y) override { calls.push_back({"drop", x, y, {}}); }
    void OnDragExit(int x, int y) override { calls.push_back({"exit", x, y, {}}); }
    std::string Sequence() const
    {
        std::string text;
        // The separator goes before each name but the first, so a whole drag reads "enter move
        // drop exit" with no space at the end.
        for (const DropCall& call : calls) text += (text.empty() ? "" : " ") + call.what;
        return text;
    }
    std::vector<DropCall> calls;
    size_t paths = 0;
};

// Counts the entries of the process's descriptor folder. The total includes "." and ".." and the
// descriptor that opendir itself uses, so the number means something only when compared with
// another call's. It is 0 if the folder can't be opened.
int OpenDescriptors()
{
    int count = 0;
    if (DIR* folder = opendir("/proc/self/fd"))
    {
        while (readdir(folder)) ++count;
        closedir(folder);
    }
    return count;
}

// Changes the surface in memory only; a view's window shows the colour after Present.
void Fill(cairo_surface_t* surface, double red, double green, double blue)
{
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, red, green, blue);
    cairo_paint(cr);
    cairo_destroy(cr);
}

// Reads one pixel as 0xRRGGBB from an image surface with 32 bits per pixel. The top byte is masked
// off because it may hold alpha or nothing of meaning, and would make equal colours differ.
uint32_t PixelAt(cairo_surface_t* surface, int x, int y)
{
    // Cairo may hold back drawing, so the surface is flushed before its memory is read directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // The stride is in bytes and may be wider than the row, so y steps over the byte pointer
    // before the cast, and x then counts whole pixels.
    return reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface))[x] & 0xFFFFFF;
}

// Works with two connections to one server: m_client's, which owns the parent window and sends the
// input, and SharedDisplay, which the views use. The server keeps no order between the two, which
// is why the tests sync one or pump until a record arrives before they look.
class XServerView : public TorvaTest::XServerTest
{
protected:
    void SetUp() override
    {
        TorvaTest::XServerTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function only, so it has
        // to be asked for here before a client is made.
        if (IsSkipped() || HasFatalFailure()) return;
        m_client = std::make_unique<XTestClient>();
        ASSERT_NE(m_client->GetDisplay(), nullptr);
        m_parent = m_client->MakeWindow(0, 0, 400, 300);
    }

    // A view at (10, 20) of the test's parent window, shown and exposed.
    std::unique_ptr<View> MakeView(ViewListener* listener, DropListener* drops = nullptr, int width = 300,
                                   int height = 200)
    {
        // A failed creation is handed back as null for the test's own ASSERT to report.
        std::unique_ptr<View> view = View::Create(m_parent, width, height, listener, drops);
        if (!view) return view;
        // The move goes out on the views' connection. Without the XSync, pointer input sent on the
        // test's connection could reach the server first and land at other coordinates.
        XMoveWindow(SharedDisplay(), Window(view->WindowId()), 10, 20);
        XSync(SharedDisplay(), False);
        // The cast holds because the tests pass either a RecordingListener or null here. With null
        // there is nothing to watch, and the wait ends at once. Running out of the five seconds is
        // not reported from here.
        PumpUntil([&] { return !listener || static_cast<RecordingListener*>(listener)->Has(ViewEvent::Kind::kExpose); },
                  5.0);
        return view;
    }

    std::unique_ptr<XTestClient> m_client;
    Window m_parent = None;
};

TEST_F(XServerView, IsAChildOfTheHostsWindowInHostPixelsAndGoesWhenClosed)
{
    RecordingListener listener;
    std::unique_ptr<View> view = MakeView(&listener, nullptr, 320, 180);
    ASSERT_TRUE(view);
    // The questions go over the test's connection, so the answers are the server's state and not
    // what the toolkit believes about its window.
    Display* display = m_client->GetDisplay();
    const Window window = Window(view->WindowId());
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    ASSERT_TRUE(XQueryTree(display, window, &root, &parent, &children, &count));
    // The list belongs to the caller, and is null when the window has no children.
    if (children) XFree(children);
    EXPECT_EQ(parent, m_parent);
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
    EXPECT_EQ(attributes.width, 320);
    EXPECT_EQ(attributes.height, 180);
    // IsViewable needs the ancestors mapped too, not just the view.
    EXPECT_EQ(attributes.map_state, IsViewable);
    const long wanted = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                        LeaveWindowMask | KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask;
    // all_event_masks joins what all clients selected on the window. Masking with wanted lets
    // further bits pass and fails on a missing one.
    EXPECT_EQ(attributes.all_event_masks & wanted, wanted);
    EXPECT_EQ(cairo_image_surface_get_width(view->BackBuffer()), 320);
    EXPECT_EQ(cairo_image_surface_get_height(view->BackBuffer()), 180);

    // XdndAware version 5 is on the view itself.
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, window, XInternAtom(display, "XdndAware", False), 0, 1, False, XA_ATOM, &type, &format,
                       &items, &after, &data);
    ASSERT_NE(data, nullptr);
    // Xlib hands out property items of format 32 as an array of long, even where long has 64 bits,
    // so the version is read as a long.
    EXPECT_EQ(*reinterpret_cast<long*>(data), 5);
    XFree(data);

    // Nothing is pumped or synced before the next question, so SetSize must have brought the new
    // size to the server by the time it returns.
    view->SetSize(200, 100);
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
    EXPECT_EQ(attributes.width, 200);
    EXPECT_EQ(cairo_image_surface_get_width(view->BackBuffer()), 200);

    // A host that resizes our window itself: the buffer follows, with the
    // new size told to the listener.
    XResizeWindow(display, window, 250, 150);
    m_client->Sync();
    // The resize came from another connection, so the view learns of it only when its events are
    // pumped.
    ASSERT_TRUE(PumpUntil([&] { return listener.Has(ViewEvent::Kind::kResized); }, 5.0));
    EXPECT_EQ(view->Width(), 250);
    EXPECT_EQ(cairo_image_surface_get_height(view->BackBuffer()), 150);
    // Every resize record must carry 250 by 150, so the SetSize(200, 100) above may not have been
    // reported to the listener: a record with 200 by 100 would fail here.
    for (const ViewEvent& event : listener.events)
    {
        if (event.kind != ViewEvent::Kind::kResized) continue;
        EXPECT_EQ(event.rect, (PixelRect{0, 0, 250, 150}));
    }

    // The window id was copied out at the start, as the view can't be asked for it after this.
    view.reset();
    EXPECT_FALSE(m_client->WindowExists(window));
    // A parent that is no window gives no view.
    EXPECT_FALSE(View::Create(0x7FFFFFF, 10, 10, nullptr, nullptr));
}

TEST_F(XServerView, OnlyTheDamagedRectanglesReachTheScreenExactly)
{
    RecordingListener listener;
    std::unique_ptr<View> view = MakeView(&listener);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->UsesSharedMemory()); // a local server offers MIT-SHM
    Display* display = m_client->GetDisplay();

    // A picture with every kind of pixel: gradients in all three channels.
    cairo_surface_t* buffer = view->BackBuffer();
    {
        // The drawing context is destroyed before Present, so the picture is complete when it is
        // sent.
        cairo_t* cr = cairo_create(buffer);
        cairo_pattern_t* across = cairo_pattern_create_linear(0, 0, 300, 0);
        cairo_pattern_add_color_stop_rgb(across, 0, 1, 0, 0.2);
        cairo_pattern_add_color_stop_rgb(across, 1, 0, 1, 0.8);
        cairo_set_source(cr, across);
        cairo_paint(cr);
        cairo_pattern_destroy(across);
        cairo_set_source_rgba(cr, 0, 0, 1, 0.5);
        cairo_arc(cr, 150, 100, 60, 0, 6.2832);
        cairo_fill(cr);
        cairo_destroy(cr);
    }
    view->Present({{0, 0, 300, 200}});
    cairo_surface_t* shot = TorvaTest::Screenshot(display, Window(view->WindowId()), 300, 200);
    int differing = 0;
    // All 60000 pixels are compared and no rounding is tolerated, so a swapped channel or a row
    // off by one shows up as a count above 0.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) differing += PixelAt(shot, x, y) != PixelAt(buffer, x, y);
    EXPECT_EQ(differing, 0);
    cairo_surface_destroy(shot);

    // Now the whole buffer turns blue, but only one 40 × 40 rectangle is
    // presented, and one that reaches past the edge is clipped.
    Fill(buffer, 0, 0, 1);
    // The second rectangle would reach to (330, 240). In a view of 300 by 200 it is cut to 20 by
    // 10 pixels.
    view->Present({{20, 30, 40, 40}, {280, 190, 50, 50}});
    shot = TorvaTest::Screenshot(display, Window(view->WindowId()), 300, 200);
    int blueInside = 0;
    int blueOutside = 0;
    for (int y = 0; y < 200; ++y)
    {
        for (int x = 0; x < 300; ++x)
        {
            // Pure blue marks the second picture beyond doubt: the first one has red or green in
            // every pixel, since one rises as the other falls and the disc only halves them.
            const bool inside = (x >= 20 && x < 60 && y >= 30 && y < 70) || (x >= 280 && y >= 190);
            const bool blue = PixelAt(shot, x, y) == 0x0000FF;
            (inside ? blueInside : blueOutside) += blue;
        }
    }
    // 1600 pixels of the first rectangle and 200 of the clipped one, 1800 in all. Fewer means a
    // rectangle was cut short, and any blue outside means too much was copied.
    EXPECT_EQ(blueInside, 40 * 40 + 20 * 10);
    EXPECT_EQ(blueOutside, 0);
    cairo_surface_destroy(shot);
}

TEST_F(XServerView, PointerAndKeysArriveAsTheToolkitsRecords)
{
    RecordingListener listener;
    std::unique_ptr<View> view = MakeView(&listener);
    ASSERT_TRUE(view);
    // The view sits at (10, 20) of a parent at the origin.
    m_client->MoveTo(60, 60);
    ASSERT_TRUE(PumpUntil([&] { return listener.Has(ViewEvent::Kind::kMove); }, 5.0));
    // A reference into events, good only until the next record is appended, so it is used up
    // before anything is pumped again.
    const ViewEvent& move = listener.events.back();
    EXPECT_EQ(move.kind, ViewEvent::Kind::kMove);
    // Positions are relative to the view: 60 - 10 = 50 across and 60 - 20 = 40 down.
    EXPECT_EQ(move.x, 50);
    EXPECT_EQ(move.y, 40);
    EXPECT_TRUE(listener.Has(ViewEvent::Kind::kEntered));

    // count is the total of input records since the test began, not the number still to come.
    auto waitFor = [&](size_t count) {
        return PumpUntil([&] { return listener.Input().size() >= count; }, 5.0);
    };
    // A click gives the keyboard focus to the view; then a double click.
    m_client->Click(1);
    ASSERT_TRUE(waitFor(2));
    ASSERT_TRUE(PumpUntil([&] { return listener.Has(ViewEvent::Kind::kFocusIn); }, 5.0));
    // Taking the keyboard from the pointer's focus is no loss of it.
    EXPECT_FALSE(listener.Has(ViewEvent::Kind::kFocusOut));
    // The pause keeps the next click from joining the one before it into a double click.
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
    m_client->Click(1);
    m_client->Click(1);
    // Two records each for the first two clicks and one for the third press, which is the double
    // click: 2 + 2 + 1 = 5.
    ASSERT_TRUE(waitFor(5));
    // Super with button 1 is the right button; wheel buttons give steps.
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
    m_client->Key(XK_Super_L, true);
    // Super goes up while the button is still down. The release must still be the right button's,
    // so what the press was turned into has to outlast the modifier.
    m_client->Button(1, true);
    m_client->Key(XK_Super_L, false);
    m_client->Button(1, false);
    for (unsigned int button : {4u, 5u, 6u, 7u}) m_client->Click(button);
    // Keys: a letter, Shift and the same letter, a function key, keypad 5.
    m_client->Tap(XK_a);
    m_client->Key(XK_Shift_L, true);
    m_client->Tap(XK_a);
    m_client->Key(XK_Shift_L, false);
    m_client->Tap(XK_F5);
    m_client->Tap(XK_KP_Begin);
    // In the order sent: 5 for the clicks, 4 for Super and its button, 4 wheel steps, 2 for the
    // letter, 1 + 2 + 1 for Shift around the letter, 2 for F5 and 2 for the keypad key, which
    // makes 23. A new input above needs its share here and its rows in wanted.
    const size_t expected = 5 + 4 + 4 + 2 + 1 + 2 + 1 + 2 + 2;
    ASSERT_TRUE(waitFor(expected)) << listener.Input().size();

    using K = ViewEvent::Kind;
    using A = MouseAction;
    // One expected record. The action is compared for mouse rows only and the key code for key
    // rows only; the -1 elsewhere is a filler.
    struct Want
    {
        K kind;
        A action;
        int modifiers;
        float step;
        bool horizontal;
        int keyCode;
    };
    // In these rows Shift is 1 and Super is 2, and a button press does not add itself to the
    // modifiers. The letter keeps code 65 with and without Shift, since the code names the key and
    // not the character.
    const std::vector<Want> wanted = {
        {K::kMouse, A::kLeftDown, 0, 0, false, -1},
        {K::kMouse, A::kLeftUp, 0, 0, false, -1},
        {K::kMouse, A::kLeftDown, 0, 0, false, -1},
        {K::kMouse, A::kLeftUp, 0, 0, false, -1},
        {K::kMouse, A::kLeftDoubleClick, 0, 0, false, -1}, // and nothing for its release
        {K::kModifiersChanged, A::kNone, 2, 0, false, -1},
        {K::kMouse, A::kRightDown, 2, 0, false, -1},
        {K::kModifiersChanged, A::kNone, 0, 0, false, -1},
        {K::kMouse, A::kRightUp, 0, 0, false, -1}, // Super was released first
        {K::kWheel, A::kNone, 0, 1.0f, false, -1},
        {K::kWheel, A::kNone, 0, -1.0f, false, -1},
        {K::kWheel, A::kNone, 0, 1.0f, true, -1},
        {K::kWheel, A::kNone, 0, -1.0f, true, -1},
        {K::kKeyDown, A::kNone, 0, 0, false, 65},
        {K::kKeyUp, A::kNone, 0, 0, false, 65},
        {K::kModifiersChanged, A::kNone, 1, 0, false, -1},
        {K::kKeyDown, A::kNone, 1, 0, false, 65},
        {K::kKeyUp, A::kNone, 1, 0, false, 65},
        {K::kModifiersChanged, A::kNone, 0, 0, false, -1},
        {K::kKeyDown, A::kNone, 0, 0, false, 116},
        {K::kKeyUp, A::kNone, 0, 0, false, 116},
        {K::kKeyDown, A::kNone, 0, 0, false, 101},
        {K::kKeyUp, A::kNone, 0, 0, false, 101},
    };
    const std::vector<ViewEvent> input = listener.Input();
    // Must be fatal: the loop indexes both lists by the same i. It also catches surplus records,
    // which waitFor lets through.
    ASSERT_EQ(input.size(), wanted.size());
    for (size_t i = 0; i < wanted.size(); ++i)
    {
        // Names the failing row, as all rows share the same checks.
        SCOPED_TRACE(i);
        EXPECT_EQ(input[i].kind, wanted[i].kind);
        if (wanted[i].kind == K::kMouse)
        {
            EXPECT_EQ(input[i].action, wanted[i].action);
            // The pointer has not moved since the first MoveTo, so every button record carries
            // that one position.
            EXPECT_EQ(input[i].x, 50);
            EXPECT_EQ(input[i].y, 40);
        }
        EXPECT_EQ(input[i].modifiers, wanted[i].modifiers);
        EXPECT_EQ(input[i].wheelStep, wanted[i].step);
        EXPECT_EQ(input[i].horizontal, wanted[i].horizontal);
        if (wanted[i].kind == K::kKeyDown || wanted[i].kind == K::kKeyUp)
        {
            EXPECT_EQ(input[i].keyCode, wanted[i].keyCode);
        }
    }
    // The server's own view of the buttons and keys, as GetModifiers wants.
    m_client->Key(XK_Control_L, true);
    m_client->Button(1, true);
    // No events are pumped after the press, so the answer can't come from records already handled.
    // Control is 8 and the held left button 0x10, together 24.
    EXPECT_EQ(view->CurrentModifiers(), 8 | 0x10);
    m_client->Button(1, false);
    // Both are let go again, as XTest input stays down on the server until it is released.
    m_client->Key(XK_Control_L, false);
}

// An earlier ask before any server was up (a cursor, the pointer) must not
// keep the process without a display once one is there.
// A child window of the view (an edit box's) is still the view: the pointer
// moving into it and back is no leave and no entry, while leaving the whole
// view, straight from the child too, is.
TEST_F(XServerView, APointerInAChildWindowOfTheViewHasNotLeftIt)
{
    RecordingListener listener;
    std::unique_ptr<View> view = MakeView(&listener);
    ASSERT_TRUE(view);
    Display* shared = SharedDisplay();
    // At (50, 50) of the view, which sits at (10, 20): (60, 70) to (160, 150) on screen.
    const Window child = XCreateSimpleWindow(shared, Window(view->WindowId()), 50, 50, 100, 80, 0, 0, 0);
    // The child selects no events of its own, so the server passes pointer motion over it up to
    // the view.
    XMapWindow(shared, child);
    XSync(shared, False);
    // Writes the crossings as words with a space after each, so leaving and coming back reads "out
    // in ".
    const auto crossings = [&] {
        std::string text;
        for (const ViewEvent& event : listener.events)
            if (event.kind == ViewEvent::Kind::kEntered || event.kind == ViewEvent::Kind::kExited)
                text += event.kind == ViewEvent::Kind::kEntered ? "in " : "out ";
        return text;
    };
    // The condition is never true, so this pumps for the full 0.3 seconds. A record that must not
    // come can't be waited for; it can only be given time to show up.
    const auto settle = [] { PumpUntil([] { return false; }, 0.3); };
    m_client->MoveTo(30, 40);
    ASSERT_TRUE(PumpUntil([&] { return listener.Has(ViewEvent::Kind::kMove); }, 5.0));
    settle();
    // Forgets the first entry and the first move, so the checks below see only what the child
    // causes.
    listener.events.clear();

    m_client->MoveTo(100, 100); // into the child
    settle();
    m_client->MoveTo(30, 40); // back
    ASSERT_TRUE(PumpUntil([&] { return listener.Has(ViewEvent::Kind::kMove); }, 5.0));
    settle();
    // The server does report a crossing to the view when the pointer goes to or from its child,
    // marked as concerning an inferior. Those must be dropped on the way to the listener.
    EXPECT_EQ(crossings(), "");

    m_client->MoveTo(100, 100);
    settle();
    // Inside the parent, which is 400 by 300, but past the view's far corner at (310, 220).
    m_client->MoveTo(380, 280); // out of the view from the child
    ASSERT_TRUE(PumpUntil([&] { return listener.Has(ViewEvent::Kind::kExited); }, 5.0));
    m_client->MoveTo(100, 100); // straight into the child from outside
    ASSERT_TRUE(PumpUntil([&] { return listener.Has(ViewEvent::Kind::kEntered); }, 5.0));
    settle();
    EXPECT_EQ(crossings(), "out in ");
    // The child goes before the view does. Destroying the view's window would take it along, and
    // this id would then name no window.
    XDestroyWindow(shared, child);
    XSync(shared, False);
}

TEST_F(XServerView, AFailedOpenIsTriedAgainOnceTheDisplayNamesAServer)
{
    // The failed first open can only be staged while no connection exists, so the test is skipped
    // when an earlier one in the same process has opened it.
    if (OpenedDisplay()) GTEST_SKIP() << "the connection is open already in this process";
    // Copied into a string, because the pointer from getenv need not survive the unsetenv that
    // follows.
    const std::string server = std::getenv("DISPLAY");
    unsetenv("DISPLAY");
    EXPECT_EQ(SharedDisplay(), nullptr);
    setenv("DISPLAY", server.c_str(), 1);
    Display* display = SharedDisplay();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(OpenedDisplay(), display);
    // The view is a temporary and closes again at the end of this statement.
    EXPECT_NE(MakeView(nullptr), nullptr);
}

TEST_F(XServerView, TwoViewsShareOneConnectionAndGetTheirOwnEvents)
{
    // Starts at x = 500, past the first parent's 400 pixels, so no point lies in both windows.
    const Window secondParent = m_client->MakeWindow(500, 0, 300, 300);
    RecordingListener first;
    RecordingListener second;
    std::unique_ptr<View> one = MakeView(&first);
    // Created directly, as MakeView would put it into m_parent. It stays at its parent's origin,
    // so the screen point (550, 50) is (50, 50) in it.
    std::unique_ptr<View> two = View::Create(secondParent, 200, 200, &second, nullptr);
    ASSERT_TRUE(one && two);
    Display* shared = SharedDisplay();
    EXPECT_EQ(SharedDisplay(), shared);
    ASSERT_TRUE(PumpUntil([&] { return second.Has(ViewEvent::Kind::kExpose); }, 5.0));
    m_client->MoveTo(550, 50);
    m_client->Click(1);
    ASSERT_TRUE(PumpUntil([&] { return second.Input().size() >= 2; }, 5.0));
    EXPECT_TRUE(first.Input().empty());
    EXPECT_EQ(second.Input()[0].x, 50);
    m_client->MoveTo(40, 40);
    m_client->Click(3);
    ASSERT_TRUE(PumpUntil([&] { return first.Input().size() >= 2; }, 5.0));
    EXPECT_EQ(first.Input()[0].action, MouseAction::kRightDown);
    EXPECT_EQ(first.Input()[1].action, MouseAction::kRightUp);
    // The second view still has just its own two records, so the click on the first did not reach
    // it as well.
    EXPECT_EQ(second.Input().size(), 2u);
}

TEST_F(XServerView, OpenAndCloseTwentyTimesLeavesNothingBehind)
{
    RecordingListener warmUp;
    // What is opened once and kept, such as the shared connection, has to be open before the
    // descriptors are counted, or it would look like a leak of the rounds.
    MakeView(&warmUp).reset();
    const int descriptors = OpenDescriptors();
    for (int round = 0; round < 20; ++round)
    {
        RecordingListener listener;
        // A different width each round, 300 to 319, so that no round can reuse a buffer merely
        // because the size is the same.
        std::unique_ptr<View> view = MakeView(&listener, nullptr, 300 + round, 200);
        ASSERT_TRUE(view) << round;
        Fill(view->BackBuffer(), 0.5, 0.5, 0.5);
        view->Present({{0, 0, 300 + round, 200}});
    }
    DrainEvents();
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    ASSERT_TRUE(XQueryTree(m_client->GetDisplay(), m_parent, &root, &parent, &children, &count));
    if (children) XFree(children);
    // Counted by the server: a view window left behind in any round would still be a child of
    // m_parent.
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

TEST_F(XServerView, AHostThatDestroysItsWindowFirstDoesNotEndTheProcess)
{
    RecordingListener listener;
    std::unique_ptr<View> view = MakeView(&listener);
    ASSERT_TRUE(view);
    // The server destroys child windows along with their parent, so the view loses its window
    // without having closed it.
    XDestroyWindow(m_client->GetDisplay(), m_parent);
    m_client->Sync();
    // The record must have arrived before the calls below, which test a view that knows its window
    // is gone.
    ASSERT_TRUE(PumpUntil([&] { return listener.Has(ViewEvent::Kind::kDestroyed); }, 5.0));
    view->Present({{0, 0, 10, 10}});
    view.reset(); // would be a fatal BadWindow under the default handler
    DrainEvents();
    // Getting here is the result: Xlib's default error handler ends the process on a protocol
    // error.
    SUCCEED();
}

TEST_F(XServerView, TheLoopWakesForXInputAndEndsWhenAsked)
{
    RecordingListener listener;
    std::unique_ptr<View> view = MakeView(&listener);
    ASSERT_TRUE(view);
    // Let the window's first events come and go.
    PumpUntil([] { return false; }, 0.2);
    // Clearing makes the kMove check at the end speak of the thread's move alone.
    listener.events.clear();
    // Idle asks for ten seconds; a pointer move must wake the wait.
    int idles = 0;
    // The return value is the number of seconds until the idle wants to run again.
    const LoopIdle idle = [&] {
        ++idles;
        return 10.0;
    };
    const auto start = std::chrono::steady_clock::now();
    // The thread uses m_client's connection while the main thread waits on the shared one. The
    // test doesn't touch m_client again before the join, so the connection is not used from two
    // threads at once.
    std::thread user([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        m_client->MoveTo(100, 100);
    });
    RunLoopPass(idle, 10.0); // waits in poll until the move arrives
    const auto woken = std::chrono::steady_clock::now() - start;
    user.join();
    DrainEvents();
    // The lower bound shows that the pass really waited for the move, sent after 100 ms; the upper
    // one that the move ended the wait and not the ten seconds running out.
    EXPECT_GE(woken, std::chrono::milliseconds(90));
    EXPECT_LT(woken, std::chrono::seconds(2));
    EXPECT_TRUE(listener.Has(ViewEvent::Kind::kMove));

    // The hooks: runFor returns after its time with the idle run about every
    // 1/30 s; end from inside stops run.
    InstallEventLoop([&] {
        ++idles;
        // The limit of 40 lies well above what runFor can reach in 0.3 seconds, so only run is
        // ended by it.
        if (idles >= 40) GetEventLoopHooks().end();
        return 1.0 / 30.0;
    });
    idles = 0;
    const auto before = std::chrono::steady_clock::now();
    GetEventLoopHooks().runFor(0.3);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    EXPECT_GE(seconds, 0.29);
    EXPECT_LT(seconds, 1.0);
    // 0.3 seconds at 30 a second is about 9 idles. The bounds of 8 and 13 leave room for timer
    // slack but catch an idle that runs on every pass.
    EXPECT_GE(idles, 8);
    EXPECT_LE(idles, 13);
    // The count goes on from the runFor above, so run needs about 30 more idles, roughly a second.
    // It would not come back if end had no effect from inside the idle.
    GetEventLoopHooks().run();
    EXPECT_GE(idles, 40);
    // The installed idle refers to this function's idles, so the hooks are emptied before that
    // variable is gone.
    SetEventLoopHooks({});
}

using TorvaTest::XdndTestSource;
using TorvaTest::XdndTestTarget;

class XServerDrop : public XServerView
{
};

TEST_F(XServerDrop, FilesComeFirstDecodedAndOtherUrisStayTexts)
{
    RecordingListener listener;
    RecordingDropListener drops;
    std::unique_ptr<View> view = MakeView(&listener, &drops);
    ASSERT_TRUE(view);
    const Window window = Window(view->WindowId());
    XdndTestSource source(m_client->GetDisplay());
    // The view sits at (10, 20): the root point (110, 70) is (100, 50) in it.
    ASSERT_TRUE(source.DragOver(window, 110, 70,
                                {{"text/uri-list", "file:///tmp/My%20Kit/kick.wav\r\nfile://localhost/tmp/snare.wav\r\n"},
                                 {"UTF8_STRING", "a text"}}));
    // Source and view share this thread, so the last argument lets the source work between the
    // view's passes. The enter carries the strings, which the source has to hand over first.
    ASSERT_TRUE(PumpUntil([&] { return !drops.calls.empty(); }, 5.0, [&] { source.Pump(); }));
    // A second move, so that the acceptance read next is an answer given with the strings already
    // known.
    ASSERT_TRUE(source.MoveTo(120, 80));
    EXPECT_TRUE(source.m_accepted);
    EXPECT_EQ(source.m_action, XInternAtom(m_client->GetDisplay(), "XdndActionCopy", False));
    ASSERT_TRUE(source.Drop());
    EXPECT_TRUE(source.m_finishedAccepted);
    EXPECT_EQ(drops.Sequence(), "enter move drop exit");
    EXPECT_EQ(drops.calls[0].strings,
              (std::vector<std::string>{"/tmp/My Kit/kick.wav", "/tmp/snare.wav", "a text"}));
    // The first two strings are the file paths; the one after them is plain text.
    EXPECT_EQ(drops.paths, 2u);
    EXPECT_EQ(drops.calls[0].x, 100);
    EXPECT_EQ(drops.calls[0].y, 50);
    // The second move, less the view's position: 120 - 10 = 110 across and, for the drop at the
    // same point, 80 - 20 = 60 down.
    EXPECT_EQ(drops.calls[1].x, 110);
    EXPECT_EQ(drops.calls[2].y, 60);

    // A remote file and a web address are texts, not paths; more than three
    // types travel in XdndTypeList, and text/plain serves when UTF8_STRING
    // is not offered.
    drops.calls.clear();
    XdndTestSource remote(m_client->GetDisplay());
    ASSERT_TRUE(remote.DragOver(window, 60, 60,
                                {{"image/png", "x"},
                                 {"text/uri-list", "file://far/tmp/x.wav\r\nhttp://example.com/a.wav\r\n"},
                                 {"application/x-other", "y"},
                                 {"text/plain", "plain words"}}));
    ASSERT_TRUE(PumpUntil([&] { return !drops.calls.empty(); }, 5.0, [&] { remote.Pump(); }));
    EXPECT_EQ(drops.calls[0].strings,
              (std::vector<std::string>{"file://far/tmp/x.wav", "http://example.com/a.wav", "plain words"}));
    EXPECT_EQ(drops.paths, 0u);
    // A leave ends it without a drop.
    remote.Leave();
    ASSERT_TRUE(PumpUntil([&] { return drops.calls.size() >= 2; }, 5.0, [&] { remote.Pump(); }));
    EXPECT_EQ(drops.Sequence(), "enter exit");
}

TEST_F(XServerDrop, NothingUsableIsRefusedAndTheDropFinishesUnaccepted)
{
    RecordingListener listener;
    RecordingDropListener drops;
    std::unique_ptr<View> view = MakeView(&listener, &drops);
    ASSERT_TRUE(view);
    XdndTestSource source(m_client->GetDisplay());
    ASSERT_TRUE(source.DragOver(Window(view->WindowId()), 60, 60, {{"image/png", "x"}}));
    // An image type alone is refused on the first answer, with no pumping in between.
    EXPECT_FALSE(source.m_accepted);
    ASSERT_TRUE(source.Drop());
    EXPECT_FALSE(source.m_finishedAccepted);
    // An empty list is nothing too.
    XdndTestSource empty(m_client->GetDisplay());
    ASSERT_TRUE(empty.DragOver(Window(view->WindowId()), 60, 60, {{"text/uri-list", "# only a comment\r\n"}}));
    // Refusal makes no listener call to wait for, so a fixed 0.1 seconds is given for the list to
    // be asked for and sent. The move after it fetches an up-to-date answer.
    PumpUntil([&] { return false; }, 0.1, [&] { empty.Pump(); });
    ASSERT_TRUE(empty.MoveTo(61, 61));
    EXPECT_FALSE(empty.m_accepted);
    ASSERT_TRUE(empty.Drop());
    EXPECT_FALSE(empty.m_finishedAccepted);
    EXPECT_TRUE(drops.calls.empty());

    // Drop data is capped at 1 MiB: up to it is read, beyond it refused.
    auto listOfBytes = [](size_t bytes) {
        // The padding goes behind the '#', into a comment line, so the list has exactly the wanted
        // size but always yields the one path.
        std::string list = "file:///tmp/big.wav\r\n#";
        list.resize(bytes, 'x');
        return list;
    };
    XdndTestSource atCap(m_client->GetDisplay());
    ASSERT_TRUE(atCap.DragOver(Window(view->WindowId()), 60, 60, {{"text/uri-list", listOfBytes(kMaxDropBytes)}}));
    ASSERT_TRUE(PumpUntil([&] { return !drops.calls.empty(); }, 5.0, [&] { atCap.Pump(); }));
    EXPECT_EQ(drops.calls[0].strings, std::vector<std::string>{"/tmp/big.wav"});
    // Ends this drag and clears its calls, so that the emptiness check at the end speaks of the
    // oversized list only.
    atCap.Leave();
    ASSERT_TRUE(PumpUntil([&] { return drops.calls.size() >= 2; }, 5.0, [&] { atCap.Pump(); }));
    drops.calls.clear();
    XdndTestSource overCap(m_client->GetDisplay());
    ASSERT_TRUE(
        overCap.DragOver(Window(view->WindowId()), 60, 60, {{"text/uri-list", listOfBytes(kMaxDropBytes + 1)}}));
    // Waits until the data has been asked for. Otherwise the refusal below could mean just that
    // nothing had arrived yet.
    PumpUntil([&] { return overCap.m_requests > 0; }, 5.0, [&] { overCap.Pump(); });
    ASSERT_TRUE(overCap.MoveTo(61, 61));
    EXPECT_FALSE(overCap.m_accepted);
    EXPECT_TRUE(drops.calls.empty());
}

TEST_F(XServerDrop, DragOutDeliversTheFileUrisAndRefusesWithoutPaths)
{
    RecordingListener listener;
    std::unique_ptr<View> view = MakeView(&listener);
    ASSERT_TRUE(view);
    // The space here and the '#' in a file name both have to be escaped in a URI: a bare '#' would
    // cut the path off as a fragment.
    const std::string folder = std::string(std::getenv("HOME")) + "/drag out";
    std::filesystem::create_directories(folder);
    const std::vector<std::string> paths = {folder + "/a b.wav", folder + "/c#1.wav"};
    for (const std::string& path : paths) std::ofstream(path) << "RIFF";
    // Covers (600, 100) to (800, 300) on the screen, so both moves of the drag below end inside
    // it.
    XdndTestTarget target(m_client->GetDisplay(), 600, 100, 200, 200);

    EXPECT_FALSE(view->DoDragOut({}));
    m_client->MoveTo(60, 60);
    m_client->Button(1, true);
    // The view must have handled the press before the drag starts from it.
    ASSERT_TRUE(PumpUntil([&] { return !listener.Input().empty(); }, 5.0));
    // Returns while the drag is still under way. The rest happens as events are pumped, which is
    // why IsDraggingOut is true right after.
    ASSERT_TRUE(view->DoDragOut(paths));
    EXPECT_TRUE(view->IsDraggingOut());
    EXPECT_FALSE(view->DoDragOut(paths)); // one drag at a time
    m_client->MoveTo(650, 150);
    m_client->MoveTo(700, 200);
    ASSERT_TRUE(PumpUntil([&] { return target.m_entered; }, 5.0, [&] { target.Pump(); }));
    m_client->Button(1, false);
    // Waits for both ends: the target having the data, and the view having finished its side. A
    // new drag would be refused while the old one is running.
    ASSERT_TRUE(PumpUntil([&] { return target.m_receivedAll && !view->IsDraggingOut(); }, 5.0, [&] { target.Pump(); }));
    EXPECT_TRUE(target.m_dropped);
    ASSERT_FALSE(target.m_types.empty());
    EXPECT_EQ(target.m_types[0], XInternAtom(m_client->GetDisplay(), "text/uri-list", False));
    EXPECT_EQ(target.m_received, UriListOfPaths(paths));
    DroppedStrings back;
    // Reads the list back with the parser for incoming drops, so escaping and unescaping must undo
    // each other.
    AddUriList(target.m_received, back);
    EXPECT_EQ(back.paths, paths);

    // A target that names no property gets the list in the one its target names.
    target.m_namesNoProperty = true;
    // The target is used a second time. Left true from the first drag, this flag would let the
    // wait below end before the new data came.
    target.m_receivedAll = false;
    target.m_received.clear();
    m_client->MoveTo(60, 60);
    m_client->Button(1, true);
    ASSERT_TRUE(view->DoDragOut({paths[1]}));
    m_client->MoveTo(700, 200);
    m_client->MoveTo(701, 201);
    m_client->Button(1, false);
    ASSERT_TRUE(PumpUntil([&] { return target.m_receivedAll && !view->IsDraggingOut(); }, 5.0, [&] { target.Pump(); }));
    EXPECT_EQ(target.m_received, UriListOfPaths({paths[1]}));

    // A target behind a proxy gets the messages at the proxy, addressed to
    // itself.
    XdndTestTarget proxied(m_client->GetDisplay(), 600, 400, 200, 200, true);
    m_client->MoveTo(60, 60);
    m_client->Button(1, true);
    ASSERT_TRUE(view->DoDragOut({paths[0]}));
    // Inside the proxied target, which covers (600, 400) to (800, 600) and does not overlap the
    // first one.
    m_client->MoveTo(700, 500);
    ASSERT_TRUE(PumpUntil([&] { return proxied.m_entered; }, 5.0, [&] { proxied.Pump(); }));
    m_client->Button(1, false);
    ASSERT_TRUE(
        PumpUntil([&] { return proxied.m_receivedAll && !view->IsDraggingOut(); }, 5.0, [&] { proxied.Pump(); }));
    EXPECT_EQ(proxied.m_addressed, proxied.m_window);
    EXPECT_EQ(proxied.m_received, UriListOfPaths({paths[0]}));

    // Released over no target: the drag ends and nothing is dropped.
    XdndTestTarget other(m_client->GetDisplay(), 900, 600, 100, 100);
    m_client->MoveTo(60, 60);
    m_client->Button(1, true);
    ASSERT_TRUE(view->DoDragOut(paths));
    // Outside the areas of all three targets, so no window there takes part in the drag.
    m_client->MoveTo(1200, 50);
    m_client->Button(1, false);
    // With no target there is nobody to report the end, so the view has to finish the drag by
    // itself on the release.
    ASSERT_TRUE(PumpUntil([&] { return !view->IsDraggingOut(); }, 5.0, [&] { other.Pump(); }));
    EXPECT_FALSE(other.m_entered);
}

} // namespace
