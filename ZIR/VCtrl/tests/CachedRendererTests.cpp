// The cached renderer, counted: which layers it draws into images, which it
// copies, at what scale, and when it draws directly. Also the golden
// pictures of the standard background and the disabled looks.
#include "Ctrl.h"
#include "GoldenImage.h"
#include "GraphicsContextQuartz.h"
#include "OffscreenGraphicsContext.h"
#include "RecordingGraphicsContext.h"
#include "VCtrlLibrary.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using VCtrl::CachedGraphicsRenderer;
using VCtrl::Ctrl;
using VCtrl::CtrlRoot;
using VCtrl::CtrlStyle;
using VCtrl::GraphicsContext;
using VCtrl::SColour;
using VCtrl::TRect;
using VCtrl::TestSupport::RecordingGraphicsContext;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// Three layers: a cached one, one drawn every time, one of no size.
class LayeredCtrl : public Ctrl
{
public:
    // The rectangles are worked out from the current size on each call, so a resize changes them.
    // The prefix already carries the cache UID and the size: the scale test expects the whole name
    // to read "layered_40x30_face".
    LayerStateInfo GetLayerStateInfo() const override
    {
        const std::string prefix = GetLayerStateInfoPrefix().StdString();
        // With the 40 x 30 control of MakeControl the first layer lies at (2, 3) and is 36 wide
        // and 24 high. The DrawImage log line and the expected image widths rest on these numbers.
        return {{SString(prefix + "_face"), {2, 3, Width() - 4, Height() - 6}},
                {SString(), GetBounds()},
                {SString(prefix + "_none"), {0, 0, 0, 5}}};
    }
    // Counts the call under its layer and paints the same rectangle whichever layer is asked for.
    // The index is not checked, so the layers listed in GetLayerStateInfo and the size of the
    // array must stay in step.
    void DrawLayer(GraphicsContext& context, int layer) override
    {
        ++drawn[layer];
        context.DrawRectSolid(2, 3, Width() - 4, Height() - 6, SColour(200, 40, 30, 255));
    }
    bool WantsRetinaGraphics() const override { return wantsRetina; }
    int drawn[3] = {0, 0, 0};
    bool wantsRetina = true;
};

class Scaling : public CtrlRoot::IScalingFactorDelegate
{
public:
    // The scale is set in MakeControl just before a new root is made, so there is nothing to react
    // to here.
    void ScalingFactorChanged() override {}
};

class CachedRenderer : public testing::Test
{
protected:
    void SetUp() override
    {
        VCtrl::InitializeLibrary();
        // The renderer keeps the answer about the screen from one draw to the next, so an answer
        // left by an earlier test has to be forgotten before this one starts.
        CachedGraphicsRenderer::ResetScreenScaleCheck();
    }
    void TearDown() override
    {
        // The query goes first: the one set in the high-resolution test refers to a local counter
        // of a test body that has already ended.
        CachedGraphicsRenderer::SetScreenScaleQuery(nullptr);
        CachedGraphicsRenderer::ResetScreenScaleCheck();
        // The root is missing in tests that never call MakeControl. In the scale test it was
        // already uninitialized inside the loop, so a second Uninitialize has to do no harm. The
        // root must be let go before the library is.
        if (m_root) m_root->Uninitialize();
        m_root = nullptr;
        VCtrl::UninitializeLibrary();
    }
    // Replaces m_root, so an earlier control's root has to be uninitialized by the caller before a
    // second call. The scale is set before the root is made, so that the root starts out with it.
    VObjectRef<LayeredCtrl> MakeControl(float scale = 1.0f)
    {
        m_scaling.SetScalingFactor(scale);
        m_root = VFoundation::MakeRef<CtrlRoot>(&m_scaling, TRect<int>(0, 0, 200, 200), nullptr);
        VObjectRef<LayeredCtrl> control = VFoundation::MakeRef<LayeredCtrl>();
        control->Init(1, {10, 10, 40, 30}, m_root.get());
        control->SetDrawingCacheUID(SString("layered"));
        return control;
    }
    static int Count(const RecordingGraphicsContext& context, const std::string& start)
    {
        int n = 0;
        // Finding the text at position 0 means the line begins with it, and each such line adds
        // one. "DrawImage(" alone thus counts every copy, while a longer start also pins down the
        // arguments.
        for (const std::string& line : context.GetLog()) n += line.rfind(start, 0) == 0;
        return n;
    }

    // The root is given a pointer to this, so it is declared before m_root and destroyed after it.
    Scaling m_scaling;
    VObjectRef<CtrlRoot> m_root;
};

TEST_F(CachedRenderer, TheFirstPassMakesEachImageAndTheSecondOnlyCopiesIt)
{
    VObjectRef<LayeredCtrl> control = MakeControl();
    // The counts below mean something only if the control really goes through the shared cached
    // renderer, so the test stops here if it does not.
    ASSERT_EQ(control->GetRenderer().get(), CachedGraphicsRenderer::SharedRenderer());
    RecordingGraphicsContext context;
    control->GetRenderer()->Draw(context, control.get());
    EXPECT_EQ(control->drawn[0], 1);
    EXPECT_EQ(control->drawn[1], 1); // drawn directly
    EXPECT_EQ(control->drawn[2], 0); // no size: neither made nor drawn
    EXPECT_EQ(m_root->GetAllCachedImages().size(), 1u);
    // The 36 x 24 image is copied whole, from its own origin to the layer's place at (2, 3).
    EXPECT_EQ(Count(context, "DrawImage(0, 0, 36, 24, 2, 3, 36, 24, 1)"), 1) << testing::PrintToString(context.GetLog());

    // Only the log starts afresh. The counters in the control run on, so an unchanged 1 for layer
    // 0 shows that the second pass did not draw it.
    context.ClearLog();
    control->GetRenderer()->Draw(context, control.get());
    EXPECT_EQ(control->drawn[0], 1) << "copied, not drawn";
    EXPECT_EQ(control->drawn[1], 2);
    EXPECT_EQ(Count(context, "DrawImage("), 1);

    // A resize drops the images of the old size before the new one holds.
    control->SetRect(10, 10, 60, 30);
    EXPECT_TRUE(m_root->GetAllCachedImages().empty());
    control->GetRenderer()->Draw(context, control.get());
    // The wider control needs a face image of 56 x 24, so layer 0 is drawn once more to make it.
    EXPECT_EQ(control->drawn[0], 2);
}

TEST_F(CachedRenderer, ImagesAreMadeAtTheScaleRoundedUp)
{
    // The face is 36 units wide. At 1.25 the scale is rounded up to 2, which gives 72 pixels and
    // not the 45 that 36 x 1.25 would give; 1.5 and 2 end at the same 72.
    for (const auto& [scale, pixels] : {std::pair{1.0f, 36u}, {1.25f, 72u}, {1.5f, 72u}, {2.0f, 72u}})
    {
        VObjectRef<LayeredCtrl> control = MakeControl(scale);
        RecordingGraphicsContext context;
        control->GetRenderer()->Draw(context, control.get());
        const auto images = m_root->GetAllCachedImages();
        ASSERT_EQ(images.size(), 1u) << scale;
        EXPECT_EQ(images[0]->GetWidth(), pixels) << scale;
        // The size in the name is the control's size in units, so the name is the same at all four
        // scales.
        EXPECT_EQ(images[0]->GetName().StdString(), "layered_40x30_face");
        // The next turn replaces m_root, and TearDown reaches only the last one.
        m_root->Uninitialize();
    }
}

TEST_F(CachedRenderer, OnAHighResolutionScreenLayersAreDrawnDirectly)
{
    int asked = 0;
    CachedGraphicsRenderer::SetScreenScaleQuery([&asked]() -> std::optional<bool> {
        ++asked;
        return true;
    });
    VObjectRef<LayeredCtrl> control = MakeControl(2.0f);
    RecordingGraphicsContext context;
    control->GetRenderer()->Draw(context, control.get());
    control->GetRenderer()->Draw(context, control.get());
    EXPECT_EQ(asked, 1) << "once per process";
    EXPECT_EQ(control->drawn[0], 2);
    // The layer of no size is counted too: the direct way calls DrawLayer for each layer without
    // leaving out the empty one, unlike the cached way in the first test.
    EXPECT_EQ(control->drawn[2], 2); // every layer, directly
    EXPECT_TRUE(m_root->GetAllCachedImages().empty());

    // A control that does not want high-resolution graphics is still cached.
    control->wantsRetina = false;
    control->GetRenderer()->Draw(context, control.get());
    EXPECT_EQ(m_root->GetAllCachedImages().size(), 1u);
}

TEST_F(CachedRenderer, AControlWithoutLayersOrRootDrawsAsTheBaseRendererDoes)
{
    // Draw on a control is the base's: its children.
    VObjectRef<Ctrl> plain = Ctrl::NewTyped();
    plain->SetRect(0, 0, 10, 10);
    VObjectRef<LayeredCtrl> child = VFoundation::MakeRef<LayeredCtrl>();
    // The child hangs under a control that itself has no root, so neither of them has a place to
    // keep images.
    child->Init(1, {0, 0, 10, 10}, plain.get());
    RecordingGraphicsContext context;
    CachedGraphicsRenderer::SharedRenderer()->Draw(context, plain.get()); // no layers
    VObjectRef<LayeredCtrl> orphan = VFoundation::MakeRef<LayeredCtrl>();
    orphan->SetRect(0, 0, 10, 10);
    CachedGraphicsRenderer::SharedRenderer()->Draw(context, orphan.get()); // no root
    // LayeredCtrl does not override Draw, so the fallback to Draw never reaches DrawLayer.
    EXPECT_EQ(orphan->drawn[0], 0);
    EXPECT_EQ(Count(context, "DrawImage("), 0);
}

// Copies the bytes out, so the result outlives the image. The flush completes pending drawing
// before memory is read, and stride times height takes in whole rows with any padding at their
// ends. The handle must be an image surface, as cairo gives no data for another kind.
std::vector<unsigned char> Pixels(VCtrl::VImage& image)
{
    cairo_surface_t* surface = image.GetPlatformHandle();
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const size_t size = static_cast<size_t>(cairo_image_surface_get_stride(surface)) *
                        static_cast<size_t>(cairo_image_surface_get_height(surface));
    return std::vector<unsigned char>(data, data + size);
}

TEST_F(CachedRenderer, CachedAndUncachedDrawingArePixelIdentical)
{
    VObjectRef<LayeredCtrl> control = MakeControl();
    // Both ways start from a fresh 40 x 30 image, and drawing is stopped before the image is read.
    // The direct way stops after layer 1, because the cached way leaves out layer 2, which has no
    // size.
    const auto draw = [&](bool cached) {
        VCtrl::OffscreenGraphicsContext offscreen;
        // EXPECT and not ASSERT, since an ASSERT returns without a value and this lambda returns
        // one.
        EXPECT_TRUE(offscreen.StartDrawing(40, 30, 1.0f, 0, 0));
        if (cached)
            control->GetRenderer()->Draw(*offscreen.GetGraphicsContext(), control.get());
        else
            for (int layer = 0; layer < 2; ++layer) control->DrawLayer(*offscreen.GetGraphicsContext(), layer);
        offscreen.StopDrawing();
        return Pixels(*offscreen.GetImage());
    };
    // Draw the cache full first, so the compared pass only copies.
    draw(true);
    const std::vector<unsigned char> cached = draw(true);
    const std::vector<unsigned char> direct = draw(false);
    VCtrl::OffscreenGraphicsContext probe;
    ASSERT_TRUE(probe.StartDrawing(40, 30, 1.0f, 0, 0));
    // Puts the cached image alone on an empty picture. The comparison above could not show an
    // empty image by itself, as layer 1 paints the same rectangle over it.
    probe.GetGraphicsContext()->DrawImage(*m_root->GetAllCachedImages()[0], 0, 0);
    probe.StopDrawing();
    const std::vector<unsigned char> blank(Pixels(*probe.GetImage()).size(), 0);
    // A cached layer that draws as nothing would make the comparison empty.
    ASSERT_NE(Pixels(*probe.GetImage()), blank);
    EXPECT_EQ(cached, direct);
}

// --- Golden pictures -------------------------------------------------------------

void DrawPicture(const std::string& name, unsigned width, unsigned height,
                 const std::function<void(GraphicsContext&)>& draw)
{
    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        VCtrl::OffscreenGraphicsContext offscreen;
        ASSERT_TRUE(offscreen.StartDrawing(width, height, scale, 0, 0));
        // An opaque ground goes down first, so edges and half-transparent parts blend with a known
        // colour.
        offscreen.GetGraphicsContext()->DrawRectSolid(0, 0, static_cast<int>(width), static_cast<int>(height),
                                                      SColour(245, 245, 240, 255));
        draw(*offscreen.GetGraphicsContext());
        ASSERT_TRUE(offscreen.StopDrawing());
        const std::string file = name + (scale == 1.0f ? ".png" : "@2x.png");
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), TORVA_VCTRL_GOLDEN_DIR, file));
    }
}

const SColour kFill(60, 110, 200, 255);
const SColour kBorder(20, 30, 40, 255);

// Draws its background: the picture of its style.
class FillCtrl : public Ctrl
{
public:
    void Draw(GraphicsContext& context) override { DrawDefaultFill(context, kFill, kBorder, false); }
};

// The shape comes from the rounding: 0 leaves a rectangle, and 20 on a 40 x 40 control is half the
// side, which makes a circle. The control has no parent and no root.
VObjectRef<FillCtrl> Shaped(int x, int y, int w, int h, float rounding, float borderWidth, bool topOnly)
{
    VObjectRef<FillCtrl> control = VFoundation::MakeRef<FillCtrl>();
    control->SetRect(x, y, w, h);
    control->SetStyleAttribute(CtrlStyle::optDrawBorder, true);
    control->SetStyleAttribute(CtrlStyle::realCornerRounding, rounding);
    control->SetStyleAttribute(CtrlStyle::realBorderWidth, borderWidth);
    if (topOnly)
    {
        control->SetStyleAttribute(CtrlStyle::optRoundBottomLeft, false);
        control->SetStyleAttribute(CtrlStyle::optRoundBottomRight, false);
    }
    return control;
}

// Moves the offset by the control's origin for the length of the draw, then sets the saved value
// back, so that controls drawn one after another all start from the same offset.
void DrawAt(GraphicsContext& context, Ctrl& control, bool enabled)
{
    const VCtrl::TPoint<int> saved = context.GetOffset();
    context.AddOffset(control.Origin());
    if (enabled)
        control.GetRenderer()->Draw(context, &control);
    else
        control.GetRenderer()->DrawDisabled(context, &control);
    context.SetOffset(saved);
}

TEST(CtrlGoldenPictures, DefaultFills)
{
    DrawPicture("default-fills", 250, 190, [](GraphicsContext& g) {
        // Rows: border widths 1 to 3. Columns: rect, rounded, ellipse, top corners only.
        for (int row = 0; row < 3; ++row)
        {
            const float bw = static_cast<float>(row + 1);
            // Rows start at 10, 70 and 130 and are 40 high, so the last ends at 170 of 190. The
            // last column ends at 240 of 250.
            const int y = 10 + row * 60;
            VObjectRef<FillCtrl> shapes[] = {Shaped(10, y, 50, 40, 0, bw, false), Shaped(70, y, 50, 40, 8, bw, false),
                                             Shaped(130, y, 40, 40, 20, bw, false),
                                             Shaped(180, y, 60, 40, 10, bw, true)};
            for (const auto& shape : shapes) DrawAt(g, *shape, true);
        }
    });
}

TEST(CtrlGoldenPictures, Disabled)
{
    DrawPicture("disabled", 190, 60, [](GraphicsContext& g) {
        const int modes[] = {Ctrl::NormalDrawing, Ctrl::AlphaOut, Ctrl::ColourOverlay};
        for (int i = 0; i < 3; ++i)
        {
            VObjectRef<FillCtrl> control = Shaped(10 + i * 60, 10, 50, 40, 6, 2, false);
            control->SetStyleAttribute(CtrlStyle::enumDisabledDrawMode, static_cast<unsigned char>(modes[i]));
            // Alpha and overlay colour are set for all three modes, so the mode alone makes the
            // pictures differ.
            control->SetStyleAttribute(CtrlStyle::realDisabledAlpha, 0.4f);
            control->SetStyleAttribute(CtrlStyle::colDisabledOverlay, SColour(255, 255, 255, 160));
            control->SetEnabled(false);
            DrawAt(g, *control, false);
        }
    });
}

} // namespace
