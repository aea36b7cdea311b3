// Drop and inner shadow maps refreshed from styles: the rings and their
// translations, the colours of both styles, when Update recomputes, the
// rectangle a shadowed control invalidates, and style sheets with absurd
// or broken shadow values.
#include "Ctrl.h"
#include "CtrlButton.h"
#include "RecordingGraphicsContext.h"
#include "ShadowMap.h"
#include "VCtrlLibrary.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <limits>

using VCtrl::CtrlStyle;
using VCtrl::GraphicsPoint;
using VCtrl::InnerShadowMap;
using VCtrl::ShadowMap;
using VCtrl::TRect;
using VFoundation::VObjectRef;

namespace {

struct ShadowValues
{
    float opacity = 1.0f;
    float angle = 135.0f;
    float size = 3.0f;
    float distance = 3.0f;
    float blur = 0.25f;
};

VObjectRef<CtrlStyle> Style(const ShadowValues& v, bool drawShadow = true)
{
    auto style = VFoundation::MakeRef<CtrlStyle>();
    style->SetAttribute(CtrlStyle::optDrawShadow, drawShadow);
    style->SetAttribute(CtrlStyle::realShadowOpacity, v.opacity);
    style->SetAttribute(CtrlStyle::realShadowAngle, v.angle);
    style->SetAttribute(CtrlStyle::realShadowSize, v.size);
    style->SetAttribute(CtrlStyle::realShadowDistance, v.distance);
    style->SetAttribute(CtrlStyle::realShadowBlur, v.blur);
    return style;
}

// Sorted by x then y, and no two within 1e-6 on both axes.
void ExpectSortedAndDistinct(const std::vector<GraphicsPoint>& points)
{
    for (size_t i = 1; i < points.size(); ++i)
    {
        const GraphicsPoint& a = points[i - 1];
        const GraphicsPoint& b = points[i];
        EXPECT_TRUE(a.x < b.x || (a.x == b.x && a.y <= b.y)) << i;
        EXPECT_FALSE(std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f) << i;
    }
}

TEST(ShadowMap, ANewMapHoldsTheMarkerValuesUntilItsFirstUpdate)
{
    ShadowMap map;
    EXPECT_EQ(map.GetOpacity(), -1.0f);
    EXPECT_EQ(map.GetSize(), -5.0f);
    EXPECT_EQ(map.GetBlur(), -0.25f);
    EXPECT_EQ(map.GetStyle(), ShadowMap::Solid);
    EXPECT_EQ(map.GetShadowColour(), VCtrl::SColour(0, 0, 0, 255));
    EXPECT_TRUE(map.GetTranslations().empty());
    EXPECT_FALSE(map.Update(nullptr));
}

TEST(ShadowMap, TheDefaultStyleGivesTwoRingsAboutTheOffsetInFaintBlurredColour)
{
    // A plain style: every shadow value is the class default.
    const auto style = VFoundation::MakeRef<CtrlStyle>();
    ShadowMap map;
    ASSERT_TRUE(map.Update(style.get()));
    EXPECT_EQ(map.GetStyle(), ShadowMap::Blurred);
    EXPECT_EQ(map.GetShadowColour().iAlpha(), 9);
    EXPECT_NEAR(map.GetOffset().first, 2.1213f, 1e-4f);
    EXPECT_NEAR(map.GetOffset().second, 2.1213f, 1e-4f);
    const auto& t = map.GetTranslations();
    ASSERT_FALSE(t.empty());
    EXPECT_LE(t.size(), 8u);
    ExpectSortedAndDistinct(t);
    // Radii are r (1.25) plus a deviate kept within L (5.75) of 0.
    for (const GraphicsPoint& p : t)
        EXPECT_LE(std::hypot(p.x - 2.1213f, p.y - 2.1213f), 7.0f * std::sqrt(2.0f) + 1e-3f);

    // Solid paints once, at twice the opacity's share.
    style->SetAttribute(CtrlStyle::enumShadowStyle, static_cast<unsigned char>(ShadowMap::Solid));
    ShadowMap solid;
    solid.Update(style.get());
    EXPECT_EQ(solid.GetShadowColour().iAlpha(), 127);
    EXPECT_EQ(solid.GetTranslations(), t) << "the style does not change the offsets";
}

TEST(ShadowMap, UpdateRecomputesOnlyWhenAShadowValueMoves)
{
    ShadowValues v;
    auto style = Style(v);
    ShadowMap map;
    EXPECT_TRUE(map.Update(style.get()));
    EXPECT_FALSE(map.Update(style.get()));

    // The style alone is stored, the colour stays as computed before.
    style->SetAttribute(CtrlStyle::enumShadowStyle, static_cast<unsigned char>(ShadowMap::Solid));
    EXPECT_FALSE(map.Update(style.get()));
    EXPECT_EQ(map.GetStyle(), ShadowMap::Solid);
    EXPECT_EQ(map.GetShadowColour().iAlpha(), 9);

    // Below 1e-6 is no move; above it each of the five values counts.
    style->SetAttribute(CtrlStyle::realShadowBlur, 0.25f + 5e-8f);
    EXPECT_FALSE(map.Update(style.get()));
    for (unsigned index : {CtrlStyle::realShadowOpacity, CtrlStyle::realShadowAngle, CtrlStyle::realShadowSize,
                           CtrlStyle::realShadowDistance, CtrlStyle::realShadowBlur})
    {
        SCOPED_TRACE(index);
        style->SetAttribute(index, style->GetFloatAttribute(index) + 0.01f);
        EXPECT_TRUE(map.Update(style.get()));
        EXPECT_FALSE(map.Update(style.get()));
    }
}

TEST(ShadowMap, EqualValuesGiveEqualTranslationsAndCopiesKeepThem)
{
    ShadowValues v;
    v.blur = 0.9f;
    v.angle = 40.0f;
    ShadowMap a;
    ShadowMap b;
    a.Update(Style(v).get());
    b.Update(Style(v).get());
    EXPECT_EQ(a.GetTranslations(), b.GetTranslations());
    EXPECT_GT(a.GetTranslations().size(), 8u);
    EXPECT_LE(a.GetTranslations().size(), 36u);
    ExpectSortedAndDistinct(a.GetTranslations());

    ShadowMap copy;
    copy = a;
    EXPECT_EQ(copy.GetTranslations(), a.GetTranslations());
    EXPECT_EQ(copy.GetShadowColour(), a.GetShadowColour());
    EXPECT_EQ(copy.GetSize(), a.GetSize());

    // A colour given directly survives the copy the graphics context makes.
    ShadowMap given;
    given.SetShadowData({{1, 1}}, 4.0f, ShadowMap::Blurred, VCtrl::SColour(10, 20, 30, 40));
    copy = given;
    EXPECT_EQ(copy.GetShadowColour(), VCtrl::SColour(10, 20, 30, 40));
}

TEST(ShadowMap, TranslationsAreWorkedOutOncePerBlurAndOffset)
{
    ShadowValues v;
    v.blur = 0.7f;
    v.angle = 25.0f;
    ShadowMap first;
    first.Update(Style(v).get());
    const size_t computed = ShadowMap::GetTranslationComputations();

    // A map made anew for the same values (as every shadowed fill makes
    // one) reuses them; opacity and size do not move them.
    ShadowValues faint = v;
    faint.opacity = 0.3f;
    faint.size = 9.0f;
    ShadowMap again;
    again.Update(Style(faint).get());
    EXPECT_EQ(ShadowMap::GetTranslationComputations(), computed);
    EXPECT_EQ(again.GetTranslations(), first.GetTranslations());
    EXPECT_NE(again.GetShadowColour(), first.GetShadowColour());

    // Blur, angle or distance changed: worked out anew, and after more
    // values than are kept, the first are worked out again as they were.
    for (int i = 1; i <= 20; ++i)
    {
        ShadowValues moved = v;
        moved.blur = v.blur + 0.01f * static_cast<float>(i);
        moved.angle = v.angle + static_cast<float>(i % 3);
        ShadowMap other;
        other.Update(Style(moved).get());
        EXPECT_EQ(ShadowMap::GetTranslationComputations(), computed + static_cast<size_t>(i));
        EXPECT_NE(other.GetTranslations(), first.GetTranslations());
    }
    ShadowMap late;
    late.Update(Style(v).get());
    EXPECT_EQ(ShadowMap::GetTranslationComputations(), computed + 21);
    EXPECT_EQ(late.GetTranslations(), first.GetTranslations());
}

TEST(ShadowMap, ABlurAtOrBelowZeroGivesOneRingOfFour)
{
    for (float blur : {0.0f, -0.0f, -1.0f, 0.05f})
    {
        SCOPED_TRACE(blur);
        ShadowValues v;
        v.blur = blur;
        ShadowMap map;
        map.Update(Style(v).get());
        EXPECT_EQ(map.GetTranslations().size(), 4u);
    }
}

TEST(ShadowMap, HugeOrBrokenValuesFromAStyleSheetFinishAtOnce)
{
    // At most twenty rings of four, every offset finite.
    for (float blur : {2.0f, 50.0f, 1e30f, FLT_MAX})
    {
        SCOPED_TRACE(blur);
        ShadowValues v;
        v.blur = blur;
        ShadowMap map;
        const auto start = std::chrono::steady_clock::now();
        map.Update(Style(v).get());
        // The ring count below bounds the work; the clock only catches a runaway
        // loop, with room for a loaded machine under the thread checker.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_LE(map.GetTranslations().size(), 80u);
        EXPECT_GT(map.GetTranslations().size(), 40u);
        for (const GraphicsPoint& p : map.GetTranslations()) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    }

    // A value that is not finite reads as the class default.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    ShadowMap reference;
    reference.Update(Style(ShadowValues()).get());
    for (const ShadowValues& broken : {ShadowValues{nan, 135, 3, 3, 0.25f}, ShadowValues{1, inf, 3, 3, 0.25f},
                                       ShadowValues{1, 135, -inf, 3, 0.25f}, ShadowValues{1, 135, 3, nan, 0.25f},
                                       ShadowValues{1, 135, 3, 3, nan}, ShadowValues{1, 135, 3, 3, inf}})
    {
        ShadowMap map;
        ASSERT_TRUE(map.Update(Style(broken).get()));
        EXPECT_EQ(map.GetTranslations(), reference.GetTranslations());
        EXPECT_EQ(map.GetShadowColour(), reference.GetShadowColour());
        EXPECT_FALSE(map.Update(Style(broken).get())) << "a NaN must not count as a move every time";
        EXPECT_EQ(ShadowMap::GetRectForShadowing(Style(broken).get(), {0, 0, 100, 20}), TRect<int>(0, 0, 104, 24));
    }
}

TEST(ShadowMap, TheRectForShadowingIsTheUnionWithTheShadowsRect)
{
    struct Case
    {
        const char* what;
        bool drawShadow;
        ShadowValues values;
        TRect<int> rect;
        TRect<int> expected;
    };
    const Case cases[] = {
        {"shadow off", false, {}, {0, 0, 100, 20}, {0, 0, 100, 20}},
        {"defaults", true, {}, {0, 0, 100, 20}, {0, 0, 104, 24}},
        {"moved rect", true, {}, {30, 40, 10, 10}, {30, 40, 14, 14}},
        {"up and left", true, {1, 315, 3, 3, 0.25f}, {0, 0, 100, 20}, {-2, -2, 102, 22}},
        {"no blur or size", true, {1, 90, 0, 4, 0}, {0, 0, 10, 10}, {0, 0, 14, 10}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ShadowMap::GetRectForShadowing(Style(c.values, c.drawShadow).get(), c.rect), c.expected);
    }
    EXPECT_EQ(ShadowMap::GetRectForShadowing(nullptr, {1, 2, 3, 4}), TRect<int>(1, 2, 3, 4));

    // A distance far past the integers saturates instead of wrapping.
    ShadowValues far;
    far.distance = 1e30f;
    const TRect<int> r = ShadowMap::GetRectForShadowing(Style(far).get(), {0, 0, 100, 20});
    EXPECT_EQ(r.x, 0);
    EXPECT_GE(r.width, 100);
    EXPECT_GE(r.height, 20);
}

TEST(ShadowMap, AShadowedControlInvalidatesAndDrawsItsShadow)
{
    VCtrl::InitializeLibrary();
    {
        VObjectRef<VCtrl::Ctrl> control = VCtrl::Ctrl::NewTyped();
        control->Init(1, {30, 30, 40, 40}, nullptr);
        control->SetStyle(Style(ShadowValues()));
        EXPECT_EQ(control->GetInvalidateRect(), TRect<int>(30, 30, 40, 40)) << "the flag is off";
        control->SetDrawShadow(true);
        EXPECT_EQ(control->GetInvalidateRect(), TRect<int>(30, 30, 44, 44));
        EXPECT_EQ(control->GetInvalidateBounds(), TRect<int>(0, 0, 44, 44));
        // A button sets the flag itself.
        VObjectRef<VCtrl::CtrlButton> button = VCtrl::CtrlButton::NewTyped();
        button->Init(2, {0, 0, 100, 20}, nullptr);
        button->SetStyle(Style(ShadowValues()));
        EXPECT_EQ(button->GetInvalidateRect(), TRect<int>(0, 0, 104, 24));

        // The default fill hands the context the map computed from the style.
        VCtrl::TestSupport::RecordingGraphicsContext context;
        control->DrawDefaultFill(context, VCtrl::SColour(200, 0, 0, 255), VCtrl::SColour(0, 0, 0, 255), true);
        const std::vector<std::string> log = context.GetLog();
        ASSERT_GE(log.size(), 3u);
        EXPECT_EQ(log[0], "BeginShadow()");
        EXPECT_EQ(log[2], "EndShadow()");
        const ShadowMap& used = context.GetCurrentShadow();
        EXPECT_EQ(used.GetStyle(), ShadowMap::Blurred);
        EXPECT_EQ(used.GetShadowColour().iAlpha(), 9);
        EXPECT_FALSE(used.GetTranslations().empty());
    }
    VCtrl::UninitializeLibrary();
}

TEST(InnerShadowMap, GradientAndTheEdgePointsOfItsDirection)
{
    ShadowValues v;
    v.angle = 90.0f;
    v.blur = 2.0f;
    InnerShadowMap map;
    ASSERT_TRUE(map.Update(Style(v).get()));
    EXPECT_TRUE(map.GetTranslations().empty());
    const auto& stops = map.GetGradient();
    ASSERT_EQ(stops.size(), 3u);
    EXPECT_FLOAT_EQ(stops[0].first, 0.0f);
    EXPECT_EQ(stops[0].second, VCtrl::SColour(0, 0, 0, 76));
    EXPECT_FLOAT_EQ(stops[1].first, 0.3f);
    EXPECT_EQ(stops[1].second, VCtrl::SColour(0, 0, 0, 38));
    EXPECT_FLOAT_EQ(stops[2].first, 0.6f);
    EXPECT_EQ(stops[2].second.iAlpha(), 0);
    EXPECT_EQ(map.GetShadowColour().iAlpha(), 76);

    map.UpdateStartAndEndPoint({0, 0, 100, 20});
    EXPECT_NEAR(map.GetStartPoint().x, 100.0f, 1e-4f);
    EXPECT_NEAR(map.GetStartPoint().y, 10.0f, 1e-4f);
    EXPECT_NEAR(map.GetEndPoint().x, 0.0f, 1e-4f);
    EXPECT_NEAR(map.GetEndPoint().y, 10.0f, 1e-4f);

    // Straight down leaves through the bottom edge; an empty rect or a zero
    // vector stays at the centre instead of reaching a NaN.
    const GraphicsPoint down = InnerShadowMap::ComputePointForVector({0.0f, 1.0f}, {0, 0, 100, 20});
    EXPECT_FLOAT_EQ(down.x, 50.0f);
    EXPECT_FLOAT_EQ(down.y, 20.0f);
    const GraphicsPoint still = InnerShadowMap::ComputePointForVector({0.0f, 0.0f}, {0, 0, 0, 0});
    EXPECT_FLOAT_EQ(still.x, 0.0f);
    EXPECT_FLOAT_EQ(still.y, 0.0f);

    // A copy recomputes its gradient from its values.
    InnerShadowMap copy;
    copy = map;
    EXPECT_EQ(copy.GetGradient().size(), 3u);
    EXPECT_EQ(copy.GetGradient()[1].second.iAlpha(), 38);
    EXPECT_NEAR(copy.GetStartPoint().x, 100.0f, 1e-4f);
}

} // namespace
