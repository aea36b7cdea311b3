// The control's side of drawing: renderers and styles it takes, and the
// images of it that the root's cache holds.
#include "Ctrl.h"
#include "RecordingGraphicsContext.h"
#include "VCtrlLibrary.h"
#include "VImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using VCtrl::Ctrl;
using VCtrl::CtrlRoot;
using VCtrl::CtrlStyle;
using VCtrl::TRect;
using VCtrl::VImage;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

using Log = std::vector<std::string>;
using VCtrl::SColour;
using VCtrl::TestSupport::RecordingGraphicsContext;

// The two colours share no red, green or blue value, so a fill and a border drawn with swapped
// colours cannot produce the expected log.
const SColour kFill(10, 20, 30, 255);
const SColour kBorder(200, 100, 50, 255);

// One control shape with the exact drawing calls it should produce. A negative rounding or border
// width means the attribute is never set, so the case also covers the style's defaults.
struct FillCase
{
    const char* what;
    int width;
    int height;
    float rounding; // < 0: not held
    float borderWidth; // < 0: not held
    bool drawBorder;
    bool topOnly; // only the two top corners rounded
    Log expected;
};

TEST(DefaultFill, EachShapeAndBorderDrawsItsPrimitives)
{
    // The border is moved in by half its width so that the stroke stays inside the control: width
    // 3 on 30 by 20 draws at 1.5, 1.5 with size 27 by 17. A square whose radius is half its side
    // becomes an ellipse, but 19.5 on a side of 40 is still a rounded rectangle. Rounding only
    // some corners needs a path, and the number in the log says which recorded path was drawn.
    const FillCase cases[] = {
        {"plain rect, border 1", 30, 20, -1, -1, true, false,
         {"DrawRectSolid(0, 0, 30, 20) rgba(10,20,30,255)", "DrawRect(0.5, 0.5, 29, 19) rgba(200,100,50,255) w=1 s=0"}},
        {"rect, border 2", 30, 20, 0, 2, true, false,
         {"DrawRectSolid(0, 0, 30, 20) rgba(10,20,30,255)", "DrawRect(1, 1, 28, 18) rgba(200,100,50,255) w=2 s=0"}},
        {"rect, border 3", 30, 20, 0, 3, true, false,
         {"DrawRectSolid(0, 0, 30, 20) rgba(10,20,30,255)",
          "DrawRect(1.5, 1.5, 27, 17) rgba(200,100,50,255) w=3 s=0"}},
        {"no border option", 30, 20, 0, 2, false, false, {"DrawRectSolid(0, 0, 30, 20) rgba(10,20,30,255)"}},
        {"border width 0", 30, 20, 0, 0, true, false, {"DrawRectSolid(0, 0, 30, 20) rgba(10,20,30,255)"}},
        {"square with half-width radius", 40, 40, 20, 1, true, false,
         {"DrawEllipseSolid(0, 0, 40, 40) rgba(10,20,30,255)",
          "DrawEllipse(0.5, 0.5, 39, 39) rgba(200,100,50,255) w=1 s=0"}},
        {"square with radius 19.5", 40, 40, 19.5f, 2, true, false,
         {"DrawRoundedRectSolid(0, 0, 40, 40, 19.5) rgba(10,20,30,255)",
          "DrawRoundedRect(1, 1, 38, 38, 19.5) rgba(200,100,50,255) w=2 s=0"}},
        {"top corners, border 1", 40, 30, 4, 1, true, true,
         {"DrawPathSolid(0) rgba(10,20,30,255)", "DrawPath(0) rgba(200,100,50,255) w=1 s=0"}},
        {"top corners, border 3: an inset path", 40, 30, 4, 3, true, true,
         {"DrawPathSolid(0) rgba(10,20,30,255)", "DrawPath(1) rgba(200,100,50,255) w=3 s=0"}},
    };
    for (const FillCase& c : cases)
    {
        VObjectRef<Ctrl> control = Ctrl::NewTyped();
        control->SetRect(0, 0, c.width, c.height);
        control->SetStyleAttribute(CtrlStyle::optDrawBorder, c.drawBorder);
        // Left out for negative values, because setting 0 would test an explicit attribute and not
        // the default.
        if (c.rounding >= 0) control->SetStyleAttribute(CtrlStyle::realCornerRounding, c.rounding);
        if (c.borderWidth >= 0) control->SetStyleAttribute(CtrlStyle::realBorderWidth, c.borderWidth);
        if (c.topOnly)
        {
            // Switching off two of the corners takes the fill from the rounded rectangle call to a
            // path.
            control->SetStyleAttribute(CtrlStyle::optRoundBottomLeft, false);
            control->SetStyleAttribute(CtrlStyle::optRoundBottomRight, false);
        }
        RecordingGraphicsContext context;
        control->DrawDefaultFill(context, kFill, kBorder, false);
        // Compares the whole log in order, so an extra call, or a border drawn before its fill,
        // fails as well.
        EXPECT_EQ(context.GetLog(), c.expected) << c.what;
        if (c.topOnly && c.borderWidth > 1)
        {
            // A wide border needs an inset path of its own beside the fill's path, while a border
            // of width 1 draws the fill's path again.
            ASSERT_EQ(context.GetPaths().size(), 2u) << c.what;
        }
    }
}

TEST(DefaultFill, TheIndexFormLooksBothColoursUp)
{
    VObjectRef<Ctrl> control = Ctrl::NewTyped();
    control->SetRect(0, 0, 10, 10);
    control->SetStyleAttribute(CtrlStyle::optDrawBorder, true);
    control->SetStyleAttribute(CtrlStyle::colFill, kFill);
    control->SetStyleAttribute(CtrlStyle::colBorder, kBorder);
    RecordingGraphicsContext context;
    // Takes style indexes in place of colours and must end in the same calls as the form with
    // colours. No border width is set, so the default of 1 gives the inset of 0.5.
    control->DrawDefaultFill(context, CtrlStyle::colFill, CtrlStyle::colBorder, false);
    EXPECT_EQ(context.GetLog(), (Log{"DrawRectSolid(0, 0, 10, 10) rgba(10,20,30,255)",
                                     "DrawRect(0.5, 0.5, 9, 9) rgba(200,100,50,255) w=1 s=0"}));
}

// One disabled look with the calls it should leave. The alpha matters to the mode that fades, the
// rounding and corners to the one that lays a colour on top.
struct DisabledCase
{
    const char* what;
    int mode;
    float alpha;
    float rounding;
    bool topOnly;
    Log expected;
};

// Draws a fill of its own, so the log shows where its drawing lands.
class FilledCtrl : public Ctrl
{
public:
    void Draw(VCtrl::GraphicsContext& context) override { context.DrawRectSolid(0, 0, 1, 1, kFill); }
};

TEST(DisabledDrawing, EachModeDrawsItsLook)
{
    const std::string own = "DrawRectSolid(0, 0, 1, 1) rgba(10,20,30,255)";
    // Fading puts the control's own drawing inside a layer, and skips the layer at alpha 1, where
    // it would change nothing. The overlay comes after the control's drawing, so that it covers
    // it, and follows the same outline: rectangle, rounded rectangle or path. A mode that is not
    // known, such as 9, draws the control as normal.
    const DisabledCase cases[] = {
        {"normal", Ctrl::NormalDrawing, 0.5f, 0, false, {own}},
        {"alpha out", Ctrl::AlphaOut, 0.5f, 0, false, {"BeginLayer(0.5)", own, "EndLayer(0.5)"}},
        {"alpha out at 1: no layer", Ctrl::AlphaOut, 1.0f, 0, false, {own}},
        {"overlay, square", Ctrl::ColourOverlay, 0.5f, 0, false, {own, "DrawRectSolid(0, 0, 30, 20) rgba(255,255,255,128)"}},
        {"overlay, rounded", Ctrl::ColourOverlay, 0.5f, 4, false,
         {own, "DrawRoundedRectSolid(0, 0, 30, 20, 4) rgba(255,255,255,128)"}},
        {"overlay, top corners", Ctrl::ColourOverlay, 0.5f, 4, true, {own, "DrawPathSolid(0) rgba(255,255,255,128)"}},
        {"unknown mode", 9, 0.5f, 0, false, {own}},
    };
    for (const DisabledCase& c : cases)
    {
        VObjectRef<FilledCtrl> control = VFoundation::MakeRef<FilledCtrl>();
        control->SetRect(0, 0, 30, 20);
        control->SetStyleAttribute(CtrlStyle::enumDisabledDrawMode, static_cast<unsigned char>(c.mode));
        control->SetStyleAttribute(CtrlStyle::realDisabledAlpha, c.alpha);
        control->SetStyleAttribute(CtrlStyle::realCornerRounding, c.rounding);
        control->SetStyleAttribute(CtrlStyle::colDisabledOverlay, SColour(255, 255, 255, 128));
        if (c.topOnly)
        {
            control->SetStyleAttribute(CtrlStyle::optRoundBottomLeft, false);
            control->SetStyleAttribute(CtrlStyle::optRoundBottomRight, false);
        }
        RecordingGraphicsContext context;
        // Calls the renderer directly, so the control does not have to be disabled for its
        // disabled look to be drawn.
        VCtrl::GraphicsRenderer::DefaultRenderer()->DrawDisabled(context, control.get());
        Log log;
        // Saving and restoring state paints nothing, so those lines are dropped and the cases list
        // only what affects the picture.
        for (const std::string& line : context.GetLog())
            if (line != "SaveState()" && line != "RestoreState()") log.push_back(line);
        EXPECT_EQ(log, c.expected) << c.what;
    }
}

TEST(ChildDrawing, ChildrenDrawInOrderEnabledOrDisabledAndHiddenOnesNot)
{
    VObjectRef<Ctrl> parent = Ctrl::NewTyped();
    parent->SetRect(0, 0, 100, 100);
    VObjectRef<FilledCtrl> first = VFoundation::MakeRef<FilledCtrl>();
    first->Init(1, {10, 10, 20, 20}, parent.get());
    VObjectRef<FilledCtrl> hidden = VFoundation::MakeRef<FilledCtrl>();
    hidden->Init(2, {0, 0, 20, 20}, parent.get());
    // Had this child been drawn, the count below would be 3 fills and not 2.
    hidden->SetVisible(false);
    VObjectRef<FilledCtrl> disabled = VFoundation::MakeRef<FilledCtrl>();
    disabled->Init(3, {50, 50, 20, 20}, parent.get());
    disabled->SetEnabled(false);
    // The overlay mode leaves the child's own fill in the log and adds one rectangle of its full
    // size, so the disabled child counts once in each total.
    disabled->SetStyleAttribute(CtrlStyle::enumDisabledDrawMode, static_cast<unsigned char>(Ctrl::ColourOverlay));
    disabled->SetStyleAttribute(CtrlStyle::colDisabledOverlay, SColour(255, 255, 255, 128));
    RecordingGraphicsContext context;
    parent->Draw(context);
    int fills = 0;
    int overlays = 0;
    for (const std::string& line : context.GetLog())
    {
        // The logged coordinates are the child's own, starting at 0, 0 although the children sit
        // at 10, 10 and 50, 50. Each comparison adds 0 or 1.
        fills += line == "DrawRectSolid(0, 0, 1, 1) rgba(10,20,30,255)";
        overlays += line == "DrawRectSolid(0, 0, 20, 20) rgba(255,255,255,128)";
    }
    EXPECT_EQ(fills, 2);
    EXPECT_EQ(overlays, 1);
}

TEST(Invalidation, ChainsStopAtHiddenControlsAndAreClippedByEveryAncestor)
{
    VObjectRef<CtrlRoot> root = CtrlRoot::NewTyped();
    root->SetRect(0, 0, 500, 500);
    VObjectRef<Ctrl> panel = Ctrl::NewTyped();
    panel->Init(1, {100, 100, 50, 50}, root.get());
    VObjectRef<Ctrl> child = Ctrl::NewTyped();
    child->Init(2, {30, 30, 40, 40}, panel.get()); // partly outside the panel
    // Taking the rectangle also clears it, so what the set-up invalidated does not mix with the
    // first check.
    root->TakeInvalidRect();

    child->Invalidate();
    // In root coordinates the child covers 130 to 170, but the panel ends at 150, which leaves 20
    // by 20.
    EXPECT_EQ(root->TakeInvalidRect(), TRect<int>(130, 130, 20, 20));
    child->Invalidate(TRect<int>(-5, -5, 10, 10), nullptr);
    // The part left of and above the child is cut off by the child itself: 125 to 135 shrinks to
    // 130 to 135, or 5 by 5.
    EXPECT_EQ(root->TakeInvalidRect(), TRect<int>(130, 130, 5, 5));
    // 130 + 25 is 155, already beyond the panel's edge at 150, so nothing reaches the root.
    child->Invalidate(25, 25, 10, 10, nullptr); // outside the panel
    EXPECT_TRUE(root->TakeInvalidRect().IsEmpty());

    // A shadowed control invalidates its shadow's rect (its own, for now).
    child->SetDrawShadow(true);
    EXPECT_EQ(child->GetInvalidateRect(), TRect<int>(30, 30, 40, 40));
    // These queries only translate and do not clip: the size stays 40 by 40 although part of it
    // lies outside the panel.
    EXPECT_EQ(child->GetAbsInvalidateRect(), TRect<int>(130, 130, 40, 40));
    EXPECT_EQ(child->GetInvalidateBounds(), TRect<int>(0, 0, 40, 40));

    // Hiding invalidates before, showing after; a hidden control stops the chain.
    panel->SetVisible(false);
    EXPECT_EQ(root->TakeInvalidRect(), TRect<int>(100, 100, 50, 50));
    child->Invalidate();
    EXPECT_TRUE(root->TakeInvalidRect().IsEmpty());
    panel->SetVisible(true);
    EXPECT_EQ(root->TakeInvalidRect(), TRect<int>(100, 100, 50, 50));

    // Alpha, style and renderer changes do not invalidate.
    const int before = root->InvalidationCount();
    child->SetAlpha(0.5f);
    child->SetStyleAttribute(CtrlStyle::colFill, kFill);
    child->SetRenderer(VCtrl::CachedGraphicsRenderer::SharedRenderer());
    EXPECT_EQ(root->InvalidationCount(), before);
    child->SetEnabled(false);
    EXPECT_EQ(root->InvalidationCount(), before + 1);
    root->Uninitialize();
}

// Counts the style changes it hears of.
class StyleCounter : public Ctrl
{
public:
    void StyleHasChanged() override
    {
        // Counts first and then passes the call on, so the base class still does its work for a
        // style change.
        ++changes;
        Ctrl::StyleHasChanged();
    }
    int changes = 0;
};

TEST(ControlStyles, OwnStyleParentsTheAssignedOneAndRevertsOrClears)
{
    auto assigned = VFoundation::MakeRef<CtrlStyle>();
    assigned->SetAttribute(CtrlStyle::realBorderWidth, 4.0f);
    VObjectRef<StyleCounter> control = VFoundation::MakeRef<StyleCounter>();
    control->SetStyle(assigned);
    EXPECT_EQ(control->changes, 1);
    control->SetStyle(assigned); // no own style, same style: nothing
    EXPECT_EQ(control->changes, 1);

    // The first attribute set on the control itself creates its own style on top of the assigned
    // one. The assigned style stays untouched, and values not set here, such as the border width
    // of 4, are still found through it.
    control->SetStyleAttribute(CtrlStyle::realCornerRounding, 3.0f);
    ASSERT_TRUE(control->GetOwnStyle());
    EXPECT_EQ(control->GetStyle().get(), control->GetOwnStyle().get());
    EXPECT_FLOAT_EQ(control->GetStyle()->GetFloatAttribute(CtrlStyle::realBorderWidth), 4.0f); // through the parent
    EXPECT_EQ(control->changes, 2);

    control->SetStyleAttribute(CtrlStyle::realShadowSize, 2.0f);
    control->changes = 0;
    // The end of the range is exclusive, so the + 1 is needed to include realShadowSize. Clearing
    // the whole range is reported as one change, not one for each attribute.
    control->ClearStyleAttributes(CtrlStyle::realCornerRounding, CtrlStyle::realShadowSize + 1);
    EXPECT_EQ(control->changes, 1);
    EXPECT_FALSE(control->GetOwnStyle()->HasAttribute(CtrlStyle::realCornerRounding));
    control->ClearStyleAttributes(3, 3); // empty range: still one change
    EXPECT_EQ(control->changes, 2);

    // Drops the control's own style altogether, so the assigned style is in force again, and
    // reports that as one change.
    control->RevertToParentStyle();
    EXPECT_FALSE(control->GetOwnStyle());
    EXPECT_EQ(control->GetStyle().get(), assigned.get());
    EXPECT_EQ(control->changes, 3);
}

VObjectRef<VImage> Picture()
{
    // Each call makes a new object, so two pictures of equal size can still be told apart by
    // pointer.
    return VFoundation::MakeRef<VImage>(2u, 2u);
}

TEST(RootImageCache, AnswersByHandleAndDropsByPrefix)
{
    VObjectRef<CtrlRoot> root = CtrlRoot::NewTyped();
    const VObjectRef<VImage> a = Picture();
    const VObjectRef<VImage> b = Picture();
    root->SetCachedImage(SString("knob_10x10_on"), a);
    root->SetCachedImage(SString("knob_10x10_off"), b);
    root->SetCachedImage(SString("knob_10x100"), b);
    root->SetCachedImage(SString("knoc"), a);
    root->SetCachedImage(SString("Knob_10x10_on"), a);

    // Gives one answer for each handle, in the order asked. An empty or unknown handle gets an
    // empty reference and is not skipped, so a caller can match the results by index.
    const auto found = root->GetCachedImagesForHandles(
        {{SString(), {}}, {SString("knob_10x10_on"), {}}, {SString("knob_10x10_mid"), {}}});
    ASSERT_EQ(found.size(), 3u);
    EXPECT_FALSE(found[0]);
    EXPECT_EQ(found[1].get(), a.get());
    EXPECT_FALSE(found[2]);

    // A plain comparison of leading text: it removes the "on" and "off" images and also
    // "knob_10x100", which belongs to another size. "knoc" does not match, and "Knob_10x10_on"
    // stays because case counts.
    root->RemoveCachedImagesWithPrefix(SString("knob_10x10"));
    const auto left = root->GetAllCachedImages(); // in handle order: Knob_10x10_on, knoc
    ASSERT_EQ(left.size(), 2u);
    root->RemoveCachedImageIfExists(SString("knoc"));
    // Removing a handle that is not cached does nothing, so the count below falls by one and not
    // two.
    root->RemoveCachedImageIfExists(SString("none"));
    ASSERT_EQ(root->GetAllCachedImages().size(), 1u);
    EXPECT_EQ(root->GetScalingFactor(), 1.0f);
    EXPECT_TRUE(root->GetOffscreenGraphicsContext());
}

// A control with two states, each one image.
class TwoStateCtrl : public Ctrl
{
public:
    LayerStateInfo GetLayerStateInfo() const override { return {{Handle("on"), GetBounds()}}; }
    std::vector<SString> GetAllLayerStateInfo() const override { return {Handle("on"), Handle("off"), SString()}; }
    SString Handle(const char* state) const
    {
        // The description already holds the cache id and the size, so the handle for a 10 by 10
        // control comes out as "meter_10x10_on".
        return SString(GetDefaultLayerStateInfoDescription().StdString() + "_" + state);
    }
};

TEST(ControlImages, ResizingDropsTheImagesOfTheOldSizeOnly)
{
    VCtrl::InitializeLibrary();
    VObjectRef<CtrlRoot> root = CtrlRoot::NewTyped();
    root->SetRect(0, 0, 100, 100);
    VObjectRef<TwoStateCtrl> control = VFoundation::MakeRef<TwoStateCtrl>();
    control->Init(1, {0, 0, 10, 10}, root.get());
    // Without a cache id the prefix is empty. An empty prefix would match each handle in the
    // root's cache, so it must not be taken as a real one.
    EXPECT_EQ(control->GetLayerStateInfoPrefix().StdString(), "");
    control->SetDrawingCacheUID(SString("meter"));
    EXPECT_EQ(control->GetLayerStateInfoPrefix().StdString(), "meter_10x10");
    EXPECT_EQ(control->GetDefaultLayerStateInfoPostfix().StdString(), "_10x10");
    root->SetCachedImage(SString("meter_10x10_on"), Picture());
    root->SetCachedImage(SString("meter_10x10_glow"), Picture()); // by prefix only
    root->SetCachedImage(SString("meter_20x20_on"), Picture()); // another control's size
    // The images to drop are those under the old size, "meter_10x10", although the control is 20
    // by 20 when the call returns. The image stored for 20 by 20 stays and fits the new size.
    control->SetRect(0, 0, 20, 20);
    EXPECT_EQ(root->GetAllCachedImages().size(), 1u);

    // A style change drops them too; so does leaving the tree.
    root->SetCachedImage(SString("meter_20x20_off"), Picture());
    // This time the images of the current size go, as they were drawn with the old style.
    control->SetStyle(VFoundation::MakeRef<CtrlStyle>());
    EXPECT_TRUE(root->GetAllCachedImages().empty());
    root->SetCachedImage(SString("meter_20x20_on"), Picture());
    // The images have to be dropped while the control can still reach its root, since the cache
    // belongs to the root and not to the control.
    control->SetParent(nullptr);
    EXPECT_TRUE(root->GetAllCachedImages().empty());
    root->Uninitialize();
    VCtrl::UninitializeLibrary();
}

} // namespace
