// The logo that meters the master output: its ballistics in single
// precision and where they stop moving, the level layer's opacity, the layer
// descriptions the root's cache reads, the base layer drawn once per size,
// and the picture at three levels.
#include "HeadlessRootTestSupport.h"

#include "CtrlPanel.h"
#include "CtrlStyle.h"
#include "GoldenImage.h"
#include "SColour.h"
#include "TorvaLogo.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using TorvaTest::HeadlessRootTest;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VObjectRef;

// Counts what the toolkit asks of the logo.
class CountingLogo : public TorvaLogo
{
public:
    using TorvaLogo::Invalidate;
    // An override hides the base class's other functions of the same name, so the
    // using-declaration above is what keeps any further overloads callable on this type.
    void Invalidate() override
    {
        ++invalidations;
        TorvaLogo::Invalidate();
    }
    void DrawLayer(VCtrl::GraphicsContext& context, int layer) override
    {
        // Slot 0 counts layer 0, the base. Every other index falls into slot 1, so an unexpected
        // layer number inflates the level count instead of writing past the array.
        ++draws[layer == 0 ? 0 : 1];
        TorvaLogo::DrawLayer(context, layer);
    }
    int invalidations = 0;
    int draws[2] = {0, 0};
};

class Logo : public HeadlessRootTest
{
};

TEST_F(Logo, IsMadeByNameFromTheStartUpTable)
{
    VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName("TorvaLogo");
    ASSERT_NE(cls, nullptr);
    EXPECT_STREQ(cls->Parent()->Name(), "Ctrl");
    VObjectRef<VFoundation::VObject> made = cls->NewInstance();
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->IsKindOfClass(TorvaLogo::TheClass()));
    // A new logo reports -1, below the 0 of silence, so a level that was never set can be told
    // from one set to 0.
    EXPECT_EQ(static_cast<TorvaLogo*>(made.get())->GetShownLevel(), -1.0f);
}

TEST_F(Logo, ARiseShowsAtOnceAndAFallDecaysUntilAStepIsTooSmallToShow)
{
    VObjectRef<CountingLogo> made = VFoundation::MakeRef<CountingLogo>();
    CountingLogo& logo = *made;
    logo.SetLevel(1.0f);
    EXPECT_EQ(logo.GetShownLevel(), 1.0f) << "the first level shows at once";
    EXPECT_EQ(logo.invalidations, 1);

    std::vector<float> shown;
    // shown[n] holds the level after n + 1 falling calls, so shown[0] is already one decay step
    // below 1.0 and shown[59] is the result of the sixtieth call.
    for (int tick = 0; tick < 100; ++tick)
    {
        logo.SetLevel(0.0f);
        shown.push_back(logo.GetShownLevel());
    }
    // Exact in single precision: 0.001 ^ (1 / 33.75) per call.
    EXPECT_EQ(shown[0], 0.814912736f);
    EXPECT_EQ(shown[1], 0.664082766f);
    EXPECT_EQ(shown[2], 0.541169524f);
    // Sixty calls move it; the next step would be below 0.000001, so the
    // level rests there and the logo stops redrawing.
    EXPECT_EQ(shown[59], 4.6415862e-06f);
    // The sixtieth call went from about 5.70e-06 to 4.64e-06, a step of 1.05e-06. The next factor
    // of 0.8149 would take off only 0.86e-06, which is under the limit.
    for (int tick = 60; tick < 100; ++tick) ASSERT_EQ(shown[tick], shown[59]) << tick;
    // One redraw for the first level and one for each of the sixty calls that moved it; the forty
    // resting calls add none.
    EXPECT_EQ(logo.invalidations, 1 + 60);

    logo.SetLevel(0.5f);
    EXPECT_EQ(logo.GetShownLevel(), 0.5f) << "a rise shows at once again";
    logo.SetLevel(0.5f);
    EXPECT_EQ(logo.invalidations, 62) << "the same level again does not redraw";
}

TEST_F(Logo, TheLevelLayersOpacityIsThreeQuartersOfTheLevelAtMostOne)
{
    struct Case
    {
        float level;
        float opacity;
    };
    // 2.0 would give 1.5 and is cut to 1. All these values are exact in binary, so plain equality
    // works. Each case takes a new logo, whose first level shows at once, so no decay from an
    // earlier case enters.
    for (const Case& c : {Case{0.5f, 0.375f}, Case{1.0f, 0.75f}, Case{2.0f, 1.0f}})
    {
        VObjectRef<TorvaLogo> logo = TorvaLogo::NewTyped();
        logo->SetLevel(c.level);
        EXPECT_EQ(logo->GetLevelOpacity(), c.opacity) << c.level;
    }
}

TEST_F(Logo, TheBaseIsCachedPerSizeAndStyleAndTheLevelIsNot)
{
    VObjectRef<TorvaLogo> made = TorvaLogo::NewTyped();
    TorvaLogo& logo = *made;
    // Width and height differ so that swapping them in the cache name would be noticed.
    logo.SetRect(0, 0, 50, 40);
    EXPECT_TRUE(logo.GetLayerStateInfo().empty()) << "no style name: nothing cached";
    logo.SetDrawingCacheUID(SString("TorvaLogo"));
    const VCtrl::Ctrl::LayerStateInfo layers = logo.GetLayerStateInfo();
    ASSERT_EQ(layers.size(), 2u);
    // The name joins the style name, the size and a suffix. It holds no colour, so logos that
    // share a style name and size also share this key.
    EXPECT_EQ(layers[0].first.StdString(), "TorvaLogo_50x40back");
    EXPECT_EQ(layers[0].second, TRect<int>(0, 0, 50, 40));
    // An empty name marks the level layer as one that is not cached, though its rectangle is still
    // listed.
    EXPECT_TRUE(layers[1].first.IsEmpty());
    EXPECT_EQ(layers[1].second, TRect<int>(0, 0, 50, 40));
}

TEST_F(Logo, AMovingLevelRedrawsOnlyTheLevelLayerUntilTheSizeChanges)
{
    VCtrl::CtrlRoot& root = MakeRoot(100, 100);
    VObjectRef<CountingLogo> logo = VFoundation::MakeRef<CountingLogo>();
    // Without a style name the layer list stays empty, as the test before this one shows, and
    // there would be no cached base to count.
    logo->SetDrawingCacheUID(SString("TorvaLogo"));
    logo->Init(0, TRect<int>(10, 10, 50, 50), &root);
    for (int tick = 0; tick < 100; ++tick)
    {
        logo->SetLevel(static_cast<float>(tick % 10) / 10.0f);
        ASSERT_TRUE(Picture());
    }
    EXPECT_EQ(logo->draws[0], 1) << "the base comes from the cache after the first draw";
    EXPECT_EQ(logo->draws[1], 100);
    logo->SetRect(10, 10, 60, 60);
    ASSERT_TRUE(Picture());
    // The second picture has no change of size or level behind it. The base count must stay at 2
    // while the uncached level layer is drawn again, 100 + 2.
    ASSERT_TRUE(Picture());
    EXPECT_EQ(logo->draws[0], 2) << "a new size draws the base once more";
    EXPECT_EQ(logo->draws[1], 102);
}

TEST_F(Logo, MeterAtThreeLevelsGolden)
{
    VCtrl::CtrlRoot& root = MakeRoot(170, 60);
    VObjectRef<VCtrl::CtrlPanel> backing = VCtrl::CtrlPanel::NewTyped();
    backing->Init(0, TRect<int>(0, 0, 170, 60), &root);
    backing->SetStyleAttribute(VCtrl::CtrlStyle::colFill, VCtrl::SColour(30, 32, 36, 255));
    backing->SetStyleAttribute(VCtrl::CtrlStyle::optDrawBorder, false);
    std::vector<VObjectRef<TorvaLogo>> logos;
    const float levels[] = {0.0f, 0.5f, 1.0f};
    for (int i = 0; i < 3; ++i)
    {
        logos.push_back(VFoundation::MakeRef<TorvaLogo>());
        TorvaLogo& logo = *logos.back();
        // All three logos have the same name and size and so the same base key, which is why they
        // must also be given the same colours below.
        logo.SetDrawingCacheUID(SString("TorvaLogoGolden"));
        // Colours of its own: the picture does not follow a loaded sheet.
        logo.SetStyleAttribute(VCtrl::CtrlStyle::colFill, VCtrl::SColour(90, 96, 104, 255));
        logo.SetStyleAttribute(VCtrl::CtrlStyle::colAltFill, VCtrl::SColour(120, 255, 140, 255));
        // The logos start at x = 5, 60 and 115. The last ends at 165, which leaves the same margin
        // of 5 on the right of the 170 wide panel.
        logo.Init(0, TRect<int>(5 + 55 * i, 5, 50, 50), backing.get());
        // As the first level each logo gets, it shows without decay, so the level layers have
        // opacities 0, 0.375 and 0.75 when the picture is taken.
        logo.SetLevel(levels[i]);
    }
    const VObjectRef<VCtrl::VImage> image = Picture();
    ASSERT_TRUE(image);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*image, TORVA_GOLDEN_DIR, "logo-meter.png"));
}

} // namespace
