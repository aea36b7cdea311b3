// The sender's editor as a host shows it: the built Flinder2.so in the
// tests' VST 2 host, its editor a child of a real X window under Xvfb,
// typed into with XTest. An instrument's consumer client in the test process
// shares the sender's library and registry.
#include <gtest/gtest.h>

#include "ConduvelConsumerUser.h"
#include "ConduvelInstall.h"
#include "VST2Interface.h"
#include "VST2TestHost.h"

#include <algorithm>
#include <string>
#include <vector>

// Last: the X headers define None.
#include "HostWindowProbe.h"
#include "XServerTest.h"

#include <X11/keysym.h>

namespace {

using TorvaTest::ChildWindows;
using TorvaTest::VST2TestHost;
using TorvaTest::WaitFor;

// Where the name box and the status label sit in the editor.
constexpr int kNameX = 77, kNameY = 12, kStatusX = 77, kStatusY = 37, kBoxW = 211, kBoxH = 20;

class XServerSenderEditor : public TorvaTest::XServerTest
{
protected:
    static std::vector<std::string> Names(ConduvelConsumerUser& instrument)
    {
        instrument.UpdateProducerList();
        std::vector<std::string> names;
        for (const VFoundation::SString& name : instrument.GetProducerNames()) names.emplace_back(name.CString());
        return names;
    }

    // The pixels of a rectangle of the window.
    static std::vector<uint32_t> Pixels(Display* display, Window window, int x, int y, int w, int h)
    {
        cairo_surface_t* shot = TorvaTest::Screenshot(display, window, 300, 100);
        const unsigned char* data = cairo_image_surface_get_data(shot);
        const int stride = cairo_image_surface_get_stride(shot);
        std::vector<uint32_t> pixels;
        for (int row = y; row < y + h; ++row)
            for (int column = x; column < x + w; ++column)
                pixels.push_back(*reinterpret_cast<const uint32_t*>(data + row * stride + 4 * column) & 0xFFFFFFu);
        cairo_surface_destroy(shot);
        return pixels;
    }

    // Idles the editor until the rectangle shows something other than before.
    static bool IdleUntilChanged(VST2TestHost& host, TorvaTest::XTestClient& client, Window window, int x, int y,
                                 const std::vector<uint32_t>& before)
    {
        return WaitFor(
            [&] {
                host.Dispatch(effEditIdle);
                return Pixels(client.GetDisplay(), window, x, y, kBoxW, kBoxH) != before;
            },
            client);
    }

    // One child of the parent, once the server shows it.
    static Window OnlyChild(TorvaTest::XTestClient& client, Window parent)
    {
        if (!WaitFor([&] { return ChildWindows(client.GetDisplay(), parent).size() == 1; }, client)) return 0;
        return ChildWindows(client.GetDisplay(), parent).front();
    }
};

TEST_F(XServerSenderEditor, TypingANameRenamesTheProducerIdleKeepsTheCountAndReopeningKeepsTheControls)
{
    TestTools::InstallConduvelBundle(CONDUVEL2_BUNDLE);
    VST2TestHost host;
    std::string error;
    ASSERT_TRUE(host.Load(FLINDER2_BINARY, &error)) << error;
    ASSERT_NE(host.Instantiate(), nullptr);
    host.Start(44100.0f, 512);
    ConduvelConsumerUser instrument;
    ASSERT_TRUE(instrument.ConnectToCDVL(ConduvelUser::GetConduvelLibraryPath()));
    ASSERT_EQ(Names(instrument).size(), 1u);

    ERect* rect = nullptr;
    ASSERT_EQ(host.Dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 300);
    EXPECT_EQ(rect->bottom - rect->top, 100);

    TorvaTest::XTestClient client;
    Display* display = client.GetDisplay();
    const Window parent = client.MakeWindow(0, 0, 300, 100);
    host.Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent));
    Window child = OnlyChild(client, parent);
    ASSERT_NE(child, 0u) << "our window in the host's";
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display, child, &attributes));
    EXPECT_EQ(attributes.width, 300);
    EXPECT_EQ(attributes.height, 100);

    // The first idles paint the count ("No connections"); a connected
    // instrument changes it on a later idle.
    const std::vector<uint32_t> unpainted = Pixels(display, child, kStatusX, kStatusY, kBoxW, kBoxH);
    ASSERT_TRUE(IdleUntilChanged(host, client, child, kStatusX, kStatusY, unpainted));
    for (int i = 0; i < 5; ++i) host.Dispatch(effEditIdle);
    client.Sync();
    const std::vector<uint32_t> none = Pixels(display, child, kStatusX, kStatusY, kBoxW, kBoxH);
    ASSERT_EQ(instrument.ConnectToProducerByIndex(0), 0);
    host.ProcessReplacing(64); // the sender applies the connect
    EXPECT_TRUE(IdleUntilChanged(host, client, child, kStatusX, kStatusY, none)) << "the count follows";

    // The host's window has the keyboard, as a window manager gives it; click
    // into the name box, clear it, type and commit with Return.
    XSetInputFocus(display, parent, RevertToParent, CurrentTime);
    int originX = 0, originY = 0;
    Window through = 0;
    XTranslateCoordinates(display, child, client.Root(), 0, 0, &originX, &originY, &through);
    client.MoveTo(originX + kNameX + kBoxW / 2, originY + kNameY + kBoxH / 2);
    client.Click(1);
    client.Sync();
    for (int i = 0; i < 5; ++i) host.Dispatch(effEditIdle);
    client.Sync();
    client.Tap(XK_End);
    for (int i = 0; i < 20; ++i) client.Tap(XK_BackSpace);
    for (KeySym key : {XK_s, XK_n, XK_a, XK_r, XK_e, XK_space, XK_t, XK_o, XK_p}) client.Tap(key);
    client.Sync();
    for (int i = 0; i < 5; ++i) host.Dispatch(effEditIdle);
    client.Sync();
    client.Tap(XK_Return);
    EXPECT_TRUE(WaitFor(
        [&] {
            host.Dispatch(effEditIdle);
            const std::vector<std::string> names = Names(instrument);
            return names.size() == 1 && names.front() == "snare top";
        },
        client))
        << (Names(instrument).empty() ? "" : Names(instrument).front());
    for (int i = 0; i < 5; ++i) host.Dispatch(effEditIdle);
    client.Sync();
    const std::vector<uint32_t> named = Pixels(display, child, kNameX, kNameY, kBoxW, kBoxH);

    cairo_surface_t* shot = TorvaTest::Screenshot(display, child, 300, 100);
    EXPECT_EQ(cairo_surface_write_to_png(shot, "sender-editor-xvfb.png"), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(shot);

    // Close and open again: the same name in the box, drawn the same.
    host.Dispatch(effEditClose);
    EXPECT_TRUE(WaitFor([&] { return ChildWindows(display, parent).empty(); }, client));
    host.Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent));
    child = OnlyChild(client, parent);
    ASSERT_NE(child, 0u);
    EXPECT_TRUE(WaitFor(
        [&] {
            host.Dispatch(effEditIdle);
            return Pixels(display, child, kNameX, kNameY, kBoxW, kBoxH) == named;
        },
        client))
        << "the name shown before the close";
    host.Dispatch(effEditClose);
    instrument.DisconnectFromCDVL();
    host.Close();
}

TEST_F(XServerSenderEditor, TheSenderAndTheInstrumentInOneProcessEachOpenTheirOwnEditor)
{
    TestTools::InstallConduvelBundle(CONDUVEL2_BUNDLE);
    VST2TestHost sender, instrument;
    std::string error;
    ASSERT_TRUE(sender.Load(FLINDER2_BINARY, &error)) << error;
    ASSERT_TRUE(instrument.Load(TORVA2_BINARY, &error)) << error;
    ASSERT_NE(sender.Instantiate(), nullptr);
    ASSERT_NE(instrument.Instantiate(), nullptr);
    sender.Start(44100.0f, 512);

    TorvaTest::XTestClient client;
    VST2TestHost* hosts[2] = {&sender, &instrument};
    Window parents[2] = {0, 0}, children[2] = {0, 0};
    int widths[2] = {0, 0}, heights[2] = {0, 0};
    // As a host does: one editor opened and shown, then the other.
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        ERect* rect = nullptr;
        hosts[i]->Dispatch(effEditGetRect, 0, 0, &rect);
        ASSERT_NE(rect, nullptr);
        widths[i] = rect->right - rect->left;
        heights[i] = rect->bottom - rect->top;
        // One above the other: a screenshot of a covered window shows what covers it.
        parents[i] = client.MakeWindow(0, i == 0 ? 0 : 110, widths[i], heights[i]);
        const std::set<uint32_t> unopened = TorvaTest::ColourSet(client.GetDisplay(), parents[i], widths[i], heights[i]);
        hosts[i]->Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parents[i]));
        children[i] = OnlyChild(client, parents[i]);
        ASSERT_NE(children[i], 0u);
        XWindowAttributes attributes{};
        ASSERT_TRUE(XGetWindowAttributes(client.GetDisplay(), children[i], &attributes));
        EXPECT_EQ(attributes.width, widths[i]);
        EXPECT_EQ(attributes.height, heights[i]);
        EXPECT_TRUE(WaitFor(
            [&] {
                hosts[i]->Dispatch(effEditIdle);
                return TorvaTest::ColourSet(client.GetDisplay(), children[i], widths[i], heights[i]) != unopened;
            },
            client))
            << "each paints its own window";
    }
    EXPECT_EQ(widths[0], 300);
    EXPECT_EQ(heights[0], 100);
    EXPECT_NE(widths[1], 300) << "the instrument's own editor";
    // Both idle on; the sender's panel still shows its own skin's colours.
    for (int round = 0; round < 5; ++round)
        for (VST2TestHost* host : hosts) host->Dispatch(effEditIdle);
    client.Sync();
    const std::set<uint32_t> colours = TorvaTest::ColourSet(client.GetDisplay(), children[0], 300, 100);
    EXPECT_TRUE(colours.count(0x282E2Du)) << "the sender's back panel";
    EXPECT_TRUE(colours.count((237u << 16) | (241u << 8) | 242u)) << "the sender's inner panel";
    for (int i = 0; i < 2; ++i)
    {
        hosts[i]->Dispatch(effEditClose);
        EXPECT_TRUE(WaitFor([&] { return ChildWindows(client.GetDisplay(), parents[i]).empty(); }, client));
    }
    sender.Close();
    instrument.Close();
}

} // namespace
