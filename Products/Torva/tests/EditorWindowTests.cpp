// The instrument's editor in a host's X window, through the real plug-in in
// the dlopen host: edit open makes our child window in the host's, idle
// paints it, close destroys it, again and again.
#include <gtest/gtest.h>

#include "Options.h"

#include <algorithm>
#include <cstdlib>
#include "GoldenImage.h"
#include <cairo.h>
#include "VST2TestHost.h"
#include "VST2Interface.h"

// Last: the X headers define None.
#include "HostedEditor.h"
#include "XServerTest.h"

namespace {

using TorvaTest::ChildWindows;

// The colours of the part of a window at the origin that the screen shows:
// the default window is wider than the test server's screen.
std::set<uint32_t> ColourSet(Display* display, Window window, int width, int height)
{
    const int screen = DefaultScreen(display);
    return TorvaTest::ColourSet(display, window, std::min(width, DisplayWidth(display, screen)),
                                std::min(height, DisplayHeight(display, screen)));
}

using TorvaTest::WaitFor;

// The editor's size as effEditGetRect answers it; 0 x 0 without an answer.
std::pair<int, int> EditorSize(TorvaTest::VST2TestHost& host)
{
    ERect* rect = nullptr;
    host.Dispatch(effEditGetRect, 0, 0, &rect);
    if (!rect) return {0, 0};
    return {rect->right - rect->left, rect->bottom - rect->top};
}


class XServerEditorWindow : public TorvaTest::XServerTest
{
};

TEST_F(XServerEditorWindow, EditOpenMakesOurChildIdlePaintsItCloseDestroysItTwentyTimesOver)
{
    TorvaTest::VST2TestHost host;
    std::string error;
    ASSERT_TRUE(host.Load(TORVA2_BINARY, &error)) << error;
    ASSERT_NE(host.Instantiate(), nullptr);
    const std::pair<int, int> size = EditorSize(host);
    const int width = size.first, height = size.second;
    ASSERT_GT(width, 0);
    // No stored size: the default, and the server's screen is remembered.
    EXPECT_EQ(width, 1400);
    EXPECT_EQ(height, 850);
    EXPECT_EQ(Options::ReadString("LastEditorResolution", "").StdString(), "1920,1200");

    TorvaTest::XTestClient client;
    const Window parent = client.MakeWindow(0, 0, width, height);
    for (int cycle = 0; cycle < 20; ++cycle)
    {
        SCOPED_TRACE(cycle);
        host.Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent));
        ASSERT_TRUE(WaitFor([&] { return ChildWindows(client.GetDisplay(), parent).size() == 1; }, client));
        const Window child = ChildWindows(client.GetDisplay(), parent).front();
        XWindowAttributes attributes{};
        ASSERT_TRUE(XGetWindowAttributes(client.GetDisplay(), child, &attributes));
        EXPECT_EQ(attributes.width, width);
        EXPECT_EQ(attributes.height, height);
        if (cycle == 0 || cycle == 19)
        {
            // Nothing is drawn before the first idle; the idle paints the
            // editor over what the window showed.
            const std::set<uint32_t> before = ColourSet(client.GetDisplay(), child, width, height);
            EXPECT_TRUE(WaitFor(
                [&] {
                    host.Dispatch(effEditIdle);
                    return ColourSet(client.GetDisplay(), child, width, height) != before;
                },
                client));
        }
        else
            host.Dispatch(effEditIdle);
        host.Dispatch(effEditClose);
        EXPECT_TRUE(WaitFor([&] { return ChildWindows(client.GetDisplay(), parent).empty(); }, client));
    }
    host.Close();
}

TEST_F(XServerEditorWindow, TwoInstancesEditorsShareOneConnectionAndBothPaint)
{
    TorvaTest::VST2TestHost first, second;
    std::string error;
    ASSERT_TRUE(first.Load(TORVA2_BINARY, &error)) << error;
    ASSERT_TRUE(second.Load(TORVA2_BINARY, &error)) << error;
    ASSERT_NE(first.Instantiate(), nullptr);
    ASSERT_NE(second.Instantiate(), nullptr);
    const std::pair<int, int> size = EditorSize(first);
    const int width = size.first, height = size.second;
    ASSERT_GT(width, 0);

    TorvaTest::XTestClient client;
    const Window parents[2] = {client.MakeWindow(0, 0, width, height), client.MakeWindow(0, 0, width, height)};
    first.Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parents[0]));
    second.Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parents[1]));
    Window children[2] = {0, 0};
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE(WaitFor([&] { return ChildWindows(client.GetDisplay(), parents[i]).size() == 1; }, client));
        children[i] = ChildWindows(client.GetDisplay(), parents[i]).front();
    }
    // Window ids carry their connection's resource base in the bits above
    // the server's per-client mask.
    EXPECT_EQ(children[0] & ~0x1FFFFFul, children[1] & ~0x1FFFFFul) << "one connection made both";
    const std::set<uint32_t> before = ColourSet(client.GetDisplay(), children[1], width, height);
    // The first instance's idle alone paints the second's editor too.
    EXPECT_TRUE(WaitFor(
        [&] {
            first.Dispatch(effEditIdle);
            return ColourSet(client.GetDisplay(), children[1], width, height) != before;
        },
        client));
    first.Dispatch(effEditClose);
    second.Dispatch(effEditClose);
    for (Window parent : parents)
        EXPECT_TRUE(WaitFor([&] { return ChildWindows(client.GetDisplay(), parent).empty(); }, client));
    first.Close();
    second.Close();
}

// The colour of one pixel of the window.
uint32_t PixelAt(Display* display, Window window, int x, int y, int width, int height)
{
    cairo_surface_t* shot = TorvaTest::Screenshot(display, window, width, height);
    const unsigned char* data = cairo_image_surface_get_data(shot);
    const uint32_t pixel =
        *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(shot) + 4 * x) & 0xFFFFFFu;
    cairo_surface_destroy(shot);
    return pixel;
}

int Count(const TorvaTest::VST2TestHost& host, int32_t opcode)
{
    int n = 0;
    for (int i = 0; i < host.CallCount(); ++i) n += host.CallAt(i).opcode == opcode;
    return n;
}

// A click on the song tab selects it; the host heard the 128 parameters
// once however often the window opened, and the quirk host not at all.
TEST_F(XServerEditorWindow, AClickOnATabSelectsItAndTheParametersAreAnnouncedOnce)
{
    for (const char* product : {"VST2TestHost", "Reason"})
    {
        SCOPED_TRACE(product);
        TorvaTest::VST2TestHost host;
        std::string error;
        ASSERT_TRUE(host.Load(TORVA2_BINARY, &error)) << error;
        host.SetHostStrings(product, "TorvaTest");
        ASSERT_NE(host.Instantiate(), nullptr);
        const std::pair<int, int> size = EditorSize(host);
        const int width = size.first, height = size.second;
        ASSERT_GT(width, 0);
        TorvaTest::XTestClient client;
        const Window parent = client.MakeWindow(0, 0, width, height);
        const int seenWidth = std::min(width, DisplayWidth(client.GetDisplay(), DefaultScreen(client.GetDisplay())));
        const int seenHeight = std::min(height, DisplayHeight(client.GetDisplay(), DefaultScreen(client.GetDisplay())));
        for (int cycle = 0; cycle < 3; ++cycle)
        {
            host.Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent));
            ASSERT_TRUE(WaitFor([&] { return ChildWindows(client.GetDisplay(), parent).size() == 1; }, client));
            if (cycle == 0)
            {
                const Window child = ChildWindows(client.GetDisplay(), parent).front();
                // Inside the left ends of the pattern and song tabs, clear of
                // their titles: once painted the selected pattern tab differs.
                const int y = 60 + 395 + 6, pattern = 360 + 8, song = 360 + 296 + 8;
                const auto pixel = [&](int x) {
                    return PixelAt(client.GetDisplay(), child, x, y, seenWidth, seenHeight);
                };
                ASSERT_TRUE(WaitFor(
                    [&] {
                        host.Dispatch(effEditIdle);
                        return pixel(pattern) != pixel(song);
                    },
                    client));
                const uint32_t selected = pixel(pattern), unselected = pixel(song);
                client.MoveTo(song, y);
                client.Click(1);
                EXPECT_TRUE(WaitFor(
                    [&] {
                        host.Dispatch(effEditIdle);
                        // The song tab under the pointer may show a hover tint.
                        return pixel(pattern) == unselected && pixel(song) != unselected;
                    },
                    client))
                    << std::hex << selected << " " << pixel(song) << " " << pixel(pattern);
            }
            host.Dispatch(effEditClose);
            ASSERT_TRUE(WaitFor([&] { return ChildWindows(client.GetDisplay(), parent).empty(); }, client));
        }
        const int announced = std::string(product) == "Reason" ? 0 : 128;
        EXPECT_EQ(Count(host, audioMasterBeginEdit), announced);
        EXPECT_EQ(Count(host, audioMasterAutomate), announced);
        EXPECT_EQ(Count(host, audioMasterEndEdit), announced);
        host.Close();
    }
}

// What the host's window shows is what the headless root draws: the first
// window on screen against the golden picture of the off-screen render.
TEST_F(XServerEditorWindow, TheWindowOnScreenMatchesTheHeadlessRender)
{
    // The off-screen render writes the golden; this test only reads it.
    if (VCtrl::TestSupport::UpdatingGoldens()) GTEST_SKIP() << "goldens come from the off-screen render";
    TorvaTest::VST2TestHost host;
    std::string error;
    ASSERT_TRUE(host.Load(TORVA2_BINARY, &error)) << error;
    ASSERT_NE(host.Instantiate(), nullptr);
    TorvaTest::XTestClient client;
    const TorvaTest::HostedEditor editor = TorvaTest::OpenEditorWindow(host, client);
    const int width = editor.width, height = editor.height;
    ASSERT_EQ(width, 1400);
    ASSERT_EQ(height, 850);
    ASSERT_NE(editor.child, 0u);
    const Window child = editor.child;

    cairo_surface_t* golden = cairo_image_surface_create_from_png(TORVA_GOLDEN_DIR "/editor-first-open.png");
    ASSERT_EQ(cairo_surface_status(golden), CAIRO_STATUS_SUCCESS) << "run scripts/update-goldens";
    ASSERT_EQ(cairo_image_surface_get_width(golden), width);
    ASSERT_EQ(cairo_image_surface_get_height(golden), height);
    // Pixels further than the goldens' tolerance from the picture.
    const auto differing = [&] {
        cairo_surface_t* shot = TorvaTest::Screenshot(client.GetDisplay(), child, width, height);
        const unsigned char* a = cairo_image_surface_get_data(shot);
        const unsigned char* b = cairo_image_surface_get_data(golden);
        const int strideA = cairo_image_surface_get_stride(shot), strideB = cairo_image_surface_get_stride(golden);
        int count = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    if (std::abs(int(a[y * strideA + 4 * x + c]) - int(b[y * strideB + 4 * x + c])) > 2)
                    {
                        ++count;
                        break;
                    }
        cairo_surface_destroy(shot);
        return count;
    };
    int left = -1;
    WaitFor(
        [&] {
            host.Dispatch(effEditIdle);
            client.Sync();
            left = differing();
            return left == 0;
        },
        client);
    EXPECT_EQ(left, 0) << "pixels differ between the window and the headless render";
    cairo_surface_destroy(golden);
    host.Dispatch(effEditClose);
    host.Close();
}

} // namespace
