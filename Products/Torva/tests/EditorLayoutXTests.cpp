// The real plug-in in the dlopen host's X window, made smaller by dragging
// its size grip with XTest: the window follows to the minimum and shows the
// header's last button whole at the right edge.
#include <gtest/gtest.h>

#include "GoldenImage.h"
#include "VST2Interface.h"
#include "VST2TestHost.h"

#include <cairo.h>
#include <cstdlib>
#include <vector>

// Last: the X headers define None.
#include "HostedEditor.h"
#include "XServerTest.h"

namespace {

using TorvaTest::WaitFor;

class XServerEditorLayout : public TorvaTest::XServerTest
{
};

std::pair<int, int> EditorSize(TorvaTest::VST2TestHost& host)
{
    ERect* rect = nullptr;
    host.Dispatch(effEditGetRect, 0, 0, &rect);
    if (!rect) return {0, 0};
    return {rect->right - rect->left, rect->bottom - rect->top};
}

std::pair<int, int> WindowSize(Display* display, Window window)
{
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth)) return {0, 0};
    return {static_cast<int>(width), static_cast<int>(height)};
}

// The RGB of the window's pixels, row by row.
std::vector<uint32_t> Picture(Display* display, Window window, int width, int height)
{
    return TorvaTest::Area(display, window, width, height, 0, 0, width, height);
}

// The RGB of a golden picture, row by row; empty when it cannot be read.
std::vector<uint32_t> Golden(const char* path, int width, int height)
{
    cairo_surface_t* golden = cairo_image_surface_create_from_png(path);
    std::vector<uint32_t> pixels;
    if (cairo_surface_status(golden) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(golden) == width &&
        cairo_image_surface_get_height(golden) == height)
    {
        const unsigned char* data = cairo_image_surface_get_data(golden);
        const int stride = cairo_image_surface_get_stride(golden);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(*reinterpret_cast<const uint32_t*>(data + y * stride + 4 * x) & 0xFFFFFFu);
    }
    cairo_surface_destroy(golden);
    return pixels;
}

struct Box
{
    int x, y, w, h;
    bool Holds(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// Pixels further apart than the goldens' tolerance in any channel, outside
// the box left out.
int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width, const Box& leftOut)
{
    if (a.size() != b.size()) return -1;
    int count = 0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (leftOut.Holds(static_cast<int>(i) % width, static_cast<int>(i) / width)) continue;
        for (int shift : {0, 8, 16})
            if (std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)) > 2)
            {
                ++count;
                break;
            }
    }
    return count;
}

TEST_F(XServerEditorLayout, DraggingTheGripToTheMinimumShowsTheHelpButtonWhole)
{
    constexpr int kMinimumWidth = 1150, kMinimumHeight = 650;
    TorvaTest::VST2TestHost host;
    std::string error;
    ASSERT_TRUE(host.Load(TORVA2_BINARY, &error)) << error;
    ASSERT_NE(host.Instantiate(), nullptr);
    TorvaTest::XTestClient client;
    Display* display = client.GetDisplay();
    const TorvaTest::HostedEditor editor = TorvaTest::OpenEditorWindow(host, client);
    const int width = editor.width, height = editor.height;
    ASSERT_EQ(width, 1400);
    ASSERT_EQ(height, 850);
    ASSERT_NE(editor.child, 0u);
    const Window child = editor.child;
    const auto idle = [&](int passes) {
        for (int i = 0; i < passes; ++i)
        {
            client.Sync();
            host.Dispatch(effEditIdle);
        }
    };
    idle(20);

    // The grip sits in the bottom-right corner; the pointer takes it there
    // and walks it up and left in small steps to the minimum.
    int x = width - 5, y = height - 5;
    client.MoveTo(x, y);
    idle(5);
    client.Button(1, true);
    idle(5);
    while (x > kMinimumWidth - 5 || y > kMinimumHeight - 5)
    {
        x = std::max(x - 10, kMinimumWidth - 5);
        y = std::max(y - 8, kMinimumHeight - 5);
        client.MoveTo(x, y);
        idle(3);
    }
    client.Button(1, false);
    idle(5);
    // Away from the window, so that nothing shows a hover.
    client.MoveTo(width - 20, height - 20);
    ASSERT_TRUE(WaitFor(
        [&] {
            host.Dispatch(effEditIdle);
            return WindowSize(display, child) == std::make_pair(kMinimumWidth, kMinimumHeight);
        },
        client))
        << WindowSize(display, child).first << " x " << WindowSize(display, child).second;
    EXPECT_EQ(EditorSize(host), std::make_pair(kMinimumWidth, kMinimumHeight)) << "the host is told the new size";
    idle(10);

    // HELP's rectangle read back from the picture along the header's middle
    // row: the header colour at the right edge, then the button, 34 wide
    // and ending 4 pixels short of the edge, its body drawn 1 pixel inside.
    const std::vector<uint32_t> shown = Picture(display, child, kMinimumWidth, kMinimumHeight);
    const auto at = [&](int px, int py) { return shown[static_cast<size_t>(py * kMinimumWidth + px)]; };
    const int row = 30;
    const uint32_t header = at(kMinimumWidth - 1, row);
    int right = kMinimumWidth - 1;
    while (right > 0 && at(right, row) == header) --right;
    int left = right;
    while (left > 0 && at(left - 1, row) != header) --left;
    EXPECT_EQ(right + 1, kMinimumWidth - 4 - 1) << "HELP's right edge";
    EXPECT_EQ(left, kMinimumWidth - 4 - 34 + 1) << "HELP's left edge";
    // The button's top and bottom edges lie inside the header as well.
    EXPECT_NE(at(right - 2, 19), header);
    EXPECT_NE(at(right - 2, 40), header);

    // The whole window is what the off-screen render draws at that size,
    // but for the row of names, which the golden shows filled in.
    if (!VCtrl::TestSupport::UpdatingGoldens())
    {
        const Box names{812, 4, kMinimumWidth - 812 - 156, 18};
        const std::vector<uint32_t> golden =
            Golden(TORVA_GOLDEN_DIR "/editor-minimum.png", kMinimumWidth, kMinimumHeight);
        ASSERT_FALSE(golden.empty()) << "run scripts/update-goldens";
        int differing = -1;
        WaitFor(
            [&] {
                host.Dispatch(effEditIdle);
                differing = Differing(Picture(display, child, kMinimumWidth, kMinimumHeight), golden, kMinimumWidth, names);
                return differing == 0;
            },
            client);
        EXPECT_EQ(differing, 0) << "pixels differ from the minimum-size golden";
    }
    host.Dispatch(effEditClose);
    host.Close();
}

} // namespace
