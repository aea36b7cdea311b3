// The five button renderers on a recording context at the sizes whose
// numbers are known, their two style classes, the looks as pictures, and
// renderers and styles made by name from a skin and written back.
#include "ButtonRenderers.h"
#include "CtrlButton.h"
#include "GoldenImage.h"
#include "OffscreenGraphicsContext.h"
#include "RecordingGraphicsContext.h"
#include "SkinLint.h"
#include "ToolRunner.h"
#include "VColour.h"
#include "VCtrlLibrary.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using VCtrl::CheckBoxButtonRenderer;
using VCtrl::CheckBoxButtonRendererStyle;
using VCtrl::Ctrl;
using VCtrl::CtrlButton;
using VCtrl::CtrlStyle;
using VCtrl::GraphicsRenderer;
using VCtrl::IconButtonRenderer;
using VCtrl::IconButtonRendererStyle;
using VCtrl::SColour;
using VCtrl::VImage;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

using Log = std::vector<std::string>;
using VCtrl::TestSupport::RecordingGraphicsContext;

// Fetches the shared instance of R through its class object, so the caller gets a borrowed pointer
// and must not free it. The cast is unchecked: R has to derive from GraphicsRenderer. Since each
// call yields the same singleton, later tests can compare renderer pointers for identity.
template <class R>
GraphicsRenderer* Renderer()
{
    return static_cast<GraphicsRenderer*>(VFoundation::VClass::Singleton(R::TheClass()));
}

// The colour is packed as alpha, red, green, blue from the top byte down, so 0xFF00FF00 is opaque
// green. Sizes are chosen per image so that a recorded DrawImage call tells which one was used.
VObjectRef<VImage> Image(unsigned w, unsigned h, uint32_t argb)
{
    auto image = VFoundation::MakeRef<VImage>(w, h);
    image->FillRect(0, 0, w, h, argb);
    return image;
}

class ButtonRenderers : public testing::Test
{
protected:
    // The library is started and shut down around each test, so the class singletons and named
    // styles one test sees are not carried over from another.
    void SetUp() override { VCtrl::InitializeLibrary(); }
    void TearDown() override { VCtrl::UninitializeLibrary(); }

    // A button of that size with the renderer set, so it holds the
    // renderer's style.
    static VObjectRef<CtrlButton> Button(GraphicsRenderer* renderer, int w, int h, bool on)
    {
        // The order matters for callers: SetRenderer replaces the button's style, so attributes
        // have to be set on the returned button, not before. A null renderer skips that step and
        // leaves the button with no assigned style, which the scaling test and the plain buttons
        // of the picture rely on.
        VObjectRef<CtrlButton> button = CtrlButton::NewTyped();
        button->Init(1, {0, 0, w, h}, nullptr);
        if (renderer) button->SetRenderer(renderer);
        button->SetValue(on);
        return button;
    }
    // Each call records into a fresh context and returns the log by value, so the calls of one
    // drawing cannot mix with another and the result outlives the context. A null control is
    // passed on as it is, because drawing nothing for null is one of the tested cases.
    static Log Draw(GraphicsRenderer* renderer, Ctrl* control)
    {
        RecordingGraphicsContext context;
        renderer->Draw(context, control);
        return context.GetLog();
    }
};

// One row of the drawing table: a renderer, a button size and state, optional styling and the
// exact calls expected in order.
struct DrawCase
{
    const char* what;
    // A function rather than a pointer to the renderer, so the singleton is looked up when the row
    // runs. &Renderer<X> fits this type directly.
    GraphicsRenderer* (*renderer)();
    int width;
    int height;
    bool on;
    // Runs after the renderer is set, so it edits the style the renderer brought along. Null means
    // the row draws with the defaults.
    std::function<void(CtrlButton&)> setUp;
    Log expected;
};

TEST_F(ButtonRenderers, EachDrawsItsPrimitivesAtTheKnownSizes)
{
    const SColour red(200, 10, 10, 255);
    // The two images differ in size so the logged source rectangle identifies them. The 8 by 6
    // image in a 20 by 20 button lands at ((20 - 8) / 2, (20 - 6) / 2) = (6, 7).
    const auto up = Image(8, 6, 0xFF00FF00u);
    const auto down = Image(4, 4, 0xFFFF0000u);
    // Expected strings are compared character by character, including call order. In the 30 by 20
    // rows the arrow is a 10 by 10 triangle around the centre (15, 10). In the popup rows the
    // arrow sits in a square as wide as the button is high: at 100 by 20 the divider is at 80.5,
    // the arrow is centred on x = 90, and the caption gets 80 - 2 = 78 units.
    const DrawCase cases[] = {
        {"increment, off: base at the top", &Renderer<VCtrl::IncButtonRenderer>, 30, 20, false, nullptr,
         {"DrawPolyLineSolid(10, 5, 20, 5, 15, 15) rgba(0,0,0,255)"}},
        {"increment, on: the highlight", &Renderer<VCtrl::IncButtonRenderer>, 30, 20, true, nullptr,
         {"DrawPolyLineSolid(10, 5, 20, 5, 15, 15) rgba(0,228,161,255)"}},
        {"decrement, on, its own text colour: apex at the top", &Renderer<VCtrl::DecButtonRenderer>, 30, 20, true,
         [&](CtrlButton& b) { b.SetStyleAttribute(CtrlStyle::colAltText, red); },
         {"DrawPolyLineSolid(20, 15, 10, 15, 15, 5) rgba(200,10,10,255)"}},
        {"popup field with its caption", &Renderer<VCtrl::PopupButtonRenderer>, 100, 20, false,
         [](CtrlButton& b) { b.SetText(SString("Kit")); },
         {"DrawRectSolid(0, 0, 100, 20) rgba(255,255,255,255)",
          "DrawRect(0.5, 0.5, 99, 19) rgba(100,100,100,255) w=1 s=0",
          "DrawText(2, 0, 78, 20, 1, 1) rgba(0,0,0,255) \"Kit\"",
          "DrawPolyLineSolid(86, 6, 94, 6, 90, 14) rgba(0,0,0,255)",
          "DrawLine(80.5, 0.5, 80.5, 19.5) rgba(100,100,100,255) w=1 s=0"}},
        {"popup field, right-aligned and shortened, border 2", &Renderer<VCtrl::PopupButtonRenderer>, 60, 20, false,
         [&](CtrlButton& b) {
             // At width 60 the divider moves to 40.5 and the caption has 40 - 2 = 38 units, too
             // few for ten letters, so the log shows two letters and an ellipsis, spelled as its
             // three UTF-8 bytes.
             b.SetText(SString("Abcdefghij"));
             // Enum attributes are passed as unsigned char, reals as float, switches as bool and
             // offsets as int; the cast keeps the literal in the type used for enums. The value 2
             // comes back as the fifth number of the DrawText call, where the row above has 1.
             b.SetStyleAttribute(CtrlStyle::enumTextHorizontalAlign, static_cast<unsigned char>(2));
             b.SetStyleAttribute(CtrlStyle::enumTextShortenAlgorithm, static_cast<unsigned char>(3));
             // The outline is pulled in by half its width so the stroke stays inside the button:
             // width 2 gives (1, 1, 58, 18), where width 1 gave an inset of 0.5. The caption's
             // left edge stays at 2 either way.
             b.SetStyleAttribute(CtrlStyle::realBorderWidth, 2.0f);
             b.SetStyleAttribute(CtrlStyle::colText, red);
         },
         {"DrawRectSolid(0, 0, 60, 20) rgba(255,255,255,255)", "DrawRect(1, 1, 58, 18) rgba(100,100,100,255) w=2 s=0",
          "DrawText(2, 0, 38, 20, 2, 1) rgba(200,10,10,255) \"Ab\xE2\x80\xA6\"",
          "DrawPolyLineSolid(46, 6, 54, 6, 50, 14) rgba(200,10,10,255)",
          "DrawLine(40.5, 0.5, 40.5, 19.5) rgba(100,100,100,255) w=2 s=0"}},
        {"check box off: box and border, no tick", &Renderer<CheckBoxButtonRenderer>, 20, 20, false, nullptr,
         {"DrawRoundedRectSolid(0, 0, 20, 20, 0) rgba(255,255,255,255)",
          "DrawRoundedRect(0, 0, 20, 20, 0) rgba(100,100,100,255) w=1 s=0"}},
        {"check box on: the tick of inset 2 and width 2", &Renderer<CheckBoxButtonRenderer>, 20, 20, true, nullptr,
         {"DrawRoundedRectSolid(0, 0, 20, 20, 0) rgba(0,0,0,0)",
          "DrawRoundedRect(0, 0, 20, 20, 0) rgba(100,100,100,255) w=1 s=0",
          "DrawPolyLine(4, 11.6, 7.8, 15.8, 16.4, 3.6) rgba(100,100,100,255) w=2 s=0"}},
        {"check box on, styled: rounding, no border, inset 4, width 3", &Renderer<CheckBoxButtonRenderer>, 20, 20,
         true,
         [&](CtrlButton& b) {
             // The expected tick follows from the inner side s = 20 - 2 * inset. Here s = 12: the
             // start is (4 + s / 8, 4 + 0.6 s) = (5.5, 11.2), the corner is (4 + 0.3 s + 1.5, 4 +
             // 0.8 s + 1.5) = (9.1, 15.1), with 1.5 being half the line width, and the end is (4 +
             // 0.9 s, 4 + 0.1 s) = (14.8, 5.2). The log prints raw floats such as 11.200001, so
             // even reordering the arithmetic in the renderer can change the text.
             b.SetStyleAttribute(CtrlStyle::realCornerRounding, 3.0f);
             // Turning the border off removes the DrawRoundedRect call altogether, which is why
             // this row expects two calls and the row before it three.
             b.SetStyleAttribute(CtrlStyle::optDrawBorder, false);
             b.SetStyleAttribute(CheckBoxButtonRendererStyle::realTickInset, 4.0f);
             b.SetStyleAttribute(CheckBoxButtonRendererStyle::realTickLineWidth, 3.0f);
             b.SetStyleAttribute(CheckBoxButtonRendererStyle::colTick, red);
             // The button is on, so it is the alternate fill that must show up behind the tick;
             // the renderer's own style has it fully transparent, as the row before shows.
             b.SetStyleAttribute(CtrlStyle::colAltFill, SColour(1, 2, 3, 255));
         },
         {"DrawRoundedRectSolid(0, 0, 20, 20, 3) rgba(1,2,3,255)",
          "DrawPolyLine(5.5, 11.200001, 9.1, 15.1, 14.799999, 5.2) rgba(200,10,10,255) w=3 s=0"}},
        {"check box with a plain style: nothing", &Renderer<CheckBoxButtonRenderer>, 20, 20, true,
         [](CtrlButton& b) { b.SetStyle(VFoundation::MakeRef<CtrlStyle>()); }, {}},
        // Over the button's own background, in the application style's colours.
        {"icon, off: the up image centred", &Renderer<IconButtonRenderer>, 20, 20, false,
         [&](CtrlButton& b) { b.SetStyleAttribute(IconButtonRendererStyle::imgIconUp, up); },
         {"DrawRectSolid(0, 0, 20, 20) rgba(255,255,255,255)", "DrawRect(0.5, 0.5, 19, 19) rgba(100,100,100,255) w=1 s=0",
          "DrawImage(0, 0, 8, 6, 6, 7, 8, 6, 1)"}},
        {"icon, on, only the up image set: the background alone", &Renderer<IconButtonRenderer>, 20, 20, true,
         [&](CtrlButton& b) { b.SetStyleAttribute(IconButtonRendererStyle::imgIconUp, up); },
         {"DrawRectSolid(0, 0, 20, 20) rgba(0,228,161,255)", "DrawRect(0.5, 0.5, 19, 19) rgba(80,80,80,255) w=1 s=0"}},
        {"icon, on, moved by the offsets", &Renderer<IconButtonRenderer>, 21, 21, true,
         [&](CtrlButton& b) {
             // An odd button size makes the centring uneven: (21 - 4) / 2 = 8.5. With the offsets
             // 3 and -2 added, the image is expected at the whole position (11, 6), so the half
             // unit is dropped and the icon stays on whole coordinates.
             b.SetStyleAttribute(IconButtonRendererStyle::imgIconDown, down);
             b.SetStyleAttribute(IconButtonRendererStyle::intIconOffsetX, 3);
             b.SetStyleAttribute(IconButtonRendererStyle::intIconOffsetY, -2);
         },
         {"DrawRectSolid(0, 0, 21, 21) rgba(0,228,161,255)", "DrawRect(0.5, 0.5, 20, 20) rgba(80,80,80,255) w=1 s=0",
          "DrawImage(0, 0, 4, 4, 11, 6, 4, 4, 1)"}},
    };
    for (const DrawCase& c : cases)
    {
        // Names the row in a failure message; without it, each mismatch would point at the same
        // line of the loop.
        SCOPED_TRACE(c.what);
        GraphicsRenderer* renderer = c.renderer();
        VObjectRef<CtrlButton> button = Button(renderer, c.width, c.height, c.on);
        // An empty std::function throws when called, so rows without styling have to be skipped
        // here.
        if (c.setUp) c.setUp(*button);
        EXPECT_EQ(Draw(renderer, button.get()), c.expected);
    }
}

TEST_F(ButtonRenderers, ACheckBoxWithoutAStyleScalesItsTickWithTheBox)
{
    // Never given the renderer, so the button holds no style of its own:
    // inset 0.1 w, width max(inset, 2), colours from the class style.
    VObjectRef<CtrlButton> button = Button(nullptr, 40, 40, true);
    // The precondition of the whole test: with an assigned style the tick would take its inset and
    // width from that style and the fallback would not be reached.
    ASSERT_FALSE(button->GetAssignedStyle());
    // For a width of 40 the inset is 4 and the line width max(4, 2) = 4. The inner side is then 40
    // - 8 = 32, which puts the start at 4 + 32 / 8 = 8 and 4 + 0.6 * 32 = 23.2. Fill and border
    // come out in the on-state colours of the class style, unlike the transparent fill a check box
    // gets from its renderer's style.
    EXPECT_EQ(Draw(Renderer<CheckBoxButtonRenderer>(), button.get()),
              (Log{"DrawRoundedRectSolid(0, 0, 40, 40, 0) rgba(0,228,161,255)",
                   "DrawRoundedRect(0, 0, 40, 40, 0) rgba(80,80,80,255) w=1 s=0",
                   "DrawPolyLine(8, 23.2, 15.6, 31.6, 32.8, 7.2) rgba(100,100,100,255) w=4 s=0"}));
}

TEST_F(ButtonRenderers, OnlyButtonsAreDrawnAndTwoLooksBringTheirStyles)
{
    // A control that is not a button, used to show that a renderer handed the wrong kind of
    // control draws nothing instead of treating it as a button.
    VObjectRef<Ctrl> plain = Ctrl::NewTyped();
    plain->Init(1, {0, 0, 20, 20}, nullptr);
    struct Row
    {
        GraphicsRenderer* renderer;
        // Null marks a renderer that brings no style of its own.
        VFoundation::VClass* styleClass;
    };
    const Row rows[] = {
        {Renderer<VCtrl::IncButtonRenderer>(), nullptr},
        {Renderer<VCtrl::DecButtonRenderer>(), nullptr},
        {Renderer<VCtrl::PopupButtonRenderer>(), nullptr},
        {Renderer<IconButtonRenderer>(), IconButtonRendererStyle::TheClass()},
        {Renderer<CheckBoxButtonRenderer>(), CheckBoxButtonRendererStyle::TheClass()},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.renderer->ClassName());
        EXPECT_EQ(row.renderer->Class()->Parent(), GraphicsRenderer::TheClass());
        EXPECT_TRUE(row.renderer->CanRenderClass(CtrlButton::TheClass()));
        // The base class has to be refused although CtrlButton derives from it: being able to draw
        // a button says nothing about its parent class.
        EXPECT_FALSE(row.renderer->CanRenderClass(Ctrl::TheClass()));
        EXPECT_FALSE(row.renderer->CanRenderClass(nullptr));
        EXPECT_TRUE(Draw(row.renderer, plain.get()).empty());
        EXPECT_TRUE(Draw(row.renderer, nullptr).empty());
        const VObjectRef<CtrlStyle> style = row.renderer->NewRendererStyle();
        // The conditional keeps a missing style from being dereferenced, so "no style" and "null
        // class in the row" compare as equal.
        EXPECT_EQ(style ? style->Class() : nullptr, row.styleClass);

        // A renderer's style replaces the button's; without one it gets a plain style.
        VObjectRef<CtrlButton> button = Button(row.renderer, 20, 20, false);
        // Fatal on purpose, since the next line dereferences the style.
        ASSERT_TRUE(button->GetAssignedStyle());
        EXPECT_EQ(button->GetAssignedStyle()->Class(), row.styleClass ? row.styleClass : CtrlStyle::TheClass());
    }
}

TEST_F(ButtonRenderers, TheStyleClassesAddTheirAttributesAfterTheBaseOnes)
{
    using A = CtrlStyleAttribute;
    // One attribute to look up: the style to ask, the index, and the key and type that index must
    // report.
    struct Row
    {
        VObjectRef<CtrlStyle> style;
        unsigned index;
        const char* key;
        A::ECtrlStyleAttributeType type;
    };
    const auto icon = VFoundation::MakeRef<IconButtonRendererStyle>();
    const auto tick = VFoundation::MakeRef<CheckBoxButtonRendererStyle>();
    // Index 31 is the last base attribute and 32 the first one a subclass adds, so both style
    // classes number their own from 32. Index 9 on the icon style shows that base attributes stay
    // reachable at their old places. Inserting an attribute in the base class would shift all the
    // added ones and fail here.
    const Row rows[] = {
        {icon, 32, "imgIconUp", A::kImage},       {icon, 33, "imgIconDown", A::kImage},
        {icon, 34, "intIconOffsetX", A::kInt},    {icon, 35, "intIconOffsetY", A::kInt},
        {icon, 9, "colFill", A::kColour},         {tick, 32, "realTickInset", A::kReal},
        {tick, 33, "realTickLineWidth", A::kReal}, {tick, 34, "colTick", A::kColour},
        {tick, 31, "enumShadowStyle", A::kEnum},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.key);
        A::ECtrlStyleAttributeType type = A::kInt;
        // EXPECT_STREQ accepts a null pointer, so an index the style does not know is reported as
        // a failure instead of crashing the test.
        EXPECT_STREQ(row.style->GetAttributeInformation(row.index, &type, nullptr), row.key);
        EXPECT_EQ(type, row.type);
    }
    // One past the last added attribute has to answer null; this is how the end of the table shows
    // itself to a caller that walks the indices.
    EXPECT_EQ(icon->GetAttributeInformation(36), nullptr);
    EXPECT_EQ(tick->GetAttributeInformation(35), nullptr);
    unsigned first = 0;
    unsigned end = 0;
    // The range covers only what the class itself adds and is half open: 32 up to but not
    // including 36 gives four icon attributes, and 32 to 35 gives three for the tick.
    icon->GetAttributeRange(first, end);
    EXPECT_EQ(first, 32u);
    EXPECT_EQ(end, 36u);
    tick->GetAttributeRange(first, end);
    EXPECT_EQ(first, 32u);
    EXPECT_EQ(end, 35u);
    // The class defaults answer where nothing is held.
    EXPECT_FLOAT_EQ(tick->GetFloatAttribute(CheckBoxButtonRendererStyle::realTickInset), 2.0f);
    EXPECT_EQ(tick->GetColourAttribute(CheckBoxButtonRendererStyle::colTick), SColour(100, 100, 100, 255));
    EXPECT_EQ(icon->GetIntAttribute(IconButtonRendererStyle::intIconOffsetY), 0);
    // An image has no class default, so an unset one reads as null, and asking for it does not
    // make the style hold it.
    EXPECT_FALSE(icon->GetImageAttribute(IconButtonRendererStyle::imgIconUp));
    EXPECT_FALSE(icon->HasAttribute(IconButtonRendererStyle::imgIconUp));
}

} // namespace

namespace {

// Each look at its size, off and on, and the button's own drawing in its
// states and text alignments, in one picture at scales 1 and 2.
TEST_F(ButtonRenderers, GoldenPicture)
{
    const auto up = VFoundation::MakeRef<VImage>(10u, 10u);
    up->FillRect(0, 0, 10, 10, 0xFF3060C0u);
    // A white 4 by 4 square with 3 units left on each side, so the up image differs from the plain
    // down image in shape as well as colour.
    up->FillRect(3, 3, 4, 4, 0xFFFFFFFFu);
    const auto down = VFoundation::MakeRef<VImage>(10u, 10u);
    down->FillRect(0, 0, 10, 10, 0xFFC03030u);

    // One button in the picture. The styling functions are run later, in the drawing loop, so
    // whatever they capture by reference must live until the end of the test.
    struct Placed
    {
        GraphicsRenderer* renderer;
        // The position is applied as a drawing offset; the button itself is created at (0, 0).
        int x, y, w, h;
        bool on;
        std::function<void(CtrlButton&)> setUp;
    };
    const SColour tick(20, 120, 60, 255);
    const std::vector<Placed> placed = {
        {Renderer<CheckBoxButtonRenderer>(), 6, 6, 20, 20, false, nullptr},
        {Renderer<CheckBoxButtonRenderer>(), 32, 6, 20, 20, true, nullptr},
        {Renderer<CheckBoxButtonRenderer>(), 58, 6, 20, 20, true,
         [&](CtrlButton& b) {
             b.SetStyleAttribute(CtrlStyle::realCornerRounding, 4.0f);
             b.SetStyleAttribute(CheckBoxButtonRendererStyle::colTick, tick);
             b.SetStyleAttribute(CtrlStyle::colAltFill, SColour(230, 240, 230, 255));
         }},
        {Renderer<IconButtonRenderer>(), 90, 6, 20, 20, false,
         [&](CtrlButton& b) {
             b.SetStyleAttribute(IconButtonRendererStyle::imgIconUp, up);
             b.SetStyleAttribute(IconButtonRendererStyle::imgIconDown, down);
         }},
        {Renderer<IconButtonRenderer>(), 116, 6, 20, 20, true,
         [&](CtrlButton& b) {
             b.SetStyleAttribute(IconButtonRendererStyle::imgIconUp, up);
             b.SetStyleAttribute(IconButtonRendererStyle::imgIconDown, down);
             b.SetStyleAttribute(IconButtonRendererStyle::intIconOffsetX, 3);
         }},
        {Renderer<VCtrl::IncButtonRenderer>(), 142, 6, 30, 20, false, nullptr},
        {Renderer<VCtrl::DecButtonRenderer>(), 176, 6, 30, 20, true, nullptr},
    };
    std::vector<Placed> all = placed;
    // Three popup fields, one per alignment, stacked at y = 34, 60 and 86. The lambda copies align
    // because the loop variable is gone by the time the lambda runs.
    for (unsigned char align = 0; align < 3; ++align)
        all.push_back({Renderer<VCtrl::PopupButtonRenderer>(), 6, 34 + 26 * align, 110, 20, false,
                       [align](CtrlButton& b) {
                           b.SetText(SString("Kit 1"));
                           b.SetStyleAttribute(CtrlStyle::enumTextHorizontalAlign, align);
                       }});
    all.push_back({Renderer<VCtrl::PopupButtonRenderer>(), 122, 34, 84, 20, false, [](CtrlButton& b) {
                       b.SetText(SString("A long kit name"));
                       b.SetStyleAttribute(CtrlStyle::enumTextShortenAlgorithm, static_cast<unsigned char>(3));
                       b.SetStyleAttribute(CtrlStyle::realCornerRounding, 5.0f);
                   }});

    // The plain button: toggle off, on, hovered, a momentary one held down.
    const auto plain = [](CtrlButton& b) {
        b.SetStyleAttribute(CtrlStyle::optDrawBorder, true);
        b.SetStyleAttribute(CtrlStyle::realCornerRounding, 4.0f);
        b.SetStyleAttribute(CtrlStyle::colFill, SColour(70, 90, 130, 200));
        b.SetStyleAttribute(CtrlStyle::colAltFill, SColour(220, 150, 40, 255));
        b.SetStyleAttribute(CtrlStyle::colBorder, SColour(40, 50, 80, 255));
        b.SetStyleAttribute(CtrlStyle::colAltBorder, SColour(140, 80, 20, 255));
        b.SetStyleAttribute(CtrlStyle::colText, SColour(240, 240, 240, 255));
        b.SetStyleAttribute(CtrlStyle::colAltText, SColour(30, 30, 30, 255));
        b.SetText(SString("Mute"));
    };
    all.push_back({nullptr, 6, 114, 46, 20, false, plain});
    all.push_back({nullptr, 58, 114, 46, 20, true, plain});
    all.push_back({nullptr, 110, 114, 46, 20, false, [&](CtrlButton& b) {
                       plain(b);
                       // The hover state is brought about by the same event the control gets in
                       // use, sent after styling and before drawing.
                       b.OnMouseEntered();
                   }});
    all.push_back({nullptr, 162, 114, 46, 20, false, [&](CtrlButton& b) {
                       plain(b);
                       // Set before the press, so the button already counts as momentary when the
                       // mouse goes down. No release follows, which leaves it held while it is
                       // drawn.
                       b.SetIsMomentary(true);
                       b.OnMouseLButtonDown({5, 5}, 0);
                   }});
    // Buttons at x = 6, 74 and 142; the middle one is on, so the row covers the alignments and
    // both states.
    for (unsigned char align = 0; align < 3; ++align)
        all.push_back({nullptr, 6 + 68 * align, 140, 64, 20, align == 1, [&, align](CtrlButton& b) {
                           plain(b);
                           b.SetText(SString("Solo"));
                           b.SetStyleAttribute(CtrlStyle::realTextOffset, 4.0f);
                           b.SetStyleAttribute(CtrlStyle::enumTextHorizontalAlign, align);
                       }});

    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        VCtrl::OffscreenGraphicsContext offscreen;
        // The canvas just holds the layout: the lowest row ends at 140 + 20 = 160 of 166 and the
        // rightmost button at 162 + 46 = 208 of 212. A new row or a wider button needs a larger
        // canvas and new reference pictures.
        ASSERT_TRUE(offscreen.StartDrawing(212, 166, scale, 0, 0));
        VCtrl::GraphicsContextQuartz& g = *offscreen.GetGraphicsContext();
        // An opaque backdrop, so translucent fills such as the plain button's alpha of 200 blend
        // with a known colour.
        g.DrawRectSolid(VCtrl::GraphicsRect(0, 0, 212, 166), SColour(236, 236, 232, 255));
        for (const Placed& p : all)
        {
            // Buttons are made anew for each scale, so a hover or press sent in the first pass
            // does not leak into the second.
            VObjectRef<CtrlButton> button = Button(p.renderer, p.w, p.h, p.on);
            if (p.setUp) p.setUp(*button);
            g.SetOffset(p.x, p.y);
            // Goes through the button's renderer instead of p.renderer, which is null for the
            // plain buttons; those are drawn by the renderer they have by default.
            button->GetRenderer()->Draw(g, button.get());
        }
        // Drawing has to be finished before the image is taken from the context and compared.
        ASSERT_TRUE(offscreen.StopDrawing());
        const std::string file = std::string("buttons") + (scale == 1.0f ? ".png" : "@2x.png");
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), TORVA_VCTRL_GOLDEN_DIR, file));
    }
}

} // namespace

namespace {

// The styles stand before the panel whose buttons refer to them by name. Values such as inset 3
// and offset -1 differ from the class defaults 2 and 0, so reading them back proves that they came
// from the skin. The two pictures are the files SetUp writes beside it.
const char kSkin[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<root>
 <CheckBoxButtonRendererStyle name="BRTick" realTickInset="3" realTickLineWidth="1.5" colTick="10, 20, 30, 255" optDrawBorder="false"/>
 <IconButtonRendererStyle name="BRIcon" imgIconUp="up.png" imgIconDown="down.png" intIconOffsetX="2" intIconOffsetY="-1"/>
 <CtrlPanel name="P" rect="0, 0, 200, 100">
  <CtrlButton name="Tick" rect="0, 0, 20, 20" renderer="CheckBoxButtonRenderer" style="BRTick" text="Loop" optIsMomentary="true"/>
  <CtrlButton name="Icon" rect="30, 0, 20, 20" renderer="IconButtonRenderer" style="BRIcon" optSendOnMouseDown="true"/>
  <CtrlButton name="Up" rect="60, 0, 30, 20" renderer="IncButtonRenderer"/>
  <CtrlButton name="Down" rect="90, 0, 30, 20" renderer="DecButtonRenderer"/>
  <CtrlButton name="Field" rect="0, 30, 100, 20" renderer="PopupButtonRenderer" text="Kit"/>
 </CtrlPanel>
</root>
)";

// Adds a scratch folder with two small pictures to the library setup, for tests that load and save
// skins on disk.
class RendererSkins : public ButtonRenderers
{
protected:
    void SetUp() override
    {
        ButtonRenderers::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // folder. Clearing it first removes what an aborted run with the same id may have left.
        m_folder = TestTools::TempPath("renderer-skins-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        for (const char* name : {"up.png", "down.png"})
        {
            auto image = VFoundation::MakeRef<VImage>(6u, 4u);
            image->FillRect(0, 0, 6, 4, 0xFF804020u);
            // A fatal failure in SetUp makes the test framework skip the test body, so no skin is
            // loaded without its pictures; TearDown still runs.
            ASSERT_TRUE(VImage::SaveImage(SString(m_folder + "/" + name), image));
        }
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_folder);
        ButtonRenderers::TearDown();
    }
    VObjectRef<VCtrl::CtrlPanel> Load(const std::string& path)
    {
        VObjectRef<VCtrl::CtrlPanel> panel = VCtrl::CtrlPanel::NewTyped();
        // EXPECT and not ASSERT, because the fatal form returns without a value and does not
        // compile in a function that returns one. After a failed load the caller still gets the
        // panel, and its own checks report what is absent.
        EXPECT_TRUE(panel->InitializeSkinFromXMLDefinitionFileNamed(SString(path), false, false, false, false));
        return panel;
    }

    // Everything the skin set, read back from the loaded buttons.
    static void ExpectTheSkinsValues(VCtrl::CtrlPanel& panel)
    {
        // The cast gives null both for a child that is not there and for one of another class, so
        // the single check below covers both. The pointers are borrowed and valid only while the
        // panel lives.
        auto* tick = dynamic_cast<CtrlButton*>(panel.GetChildWithName(SString("Tick"), false));
        auto* icon = dynamic_cast<CtrlButton*>(panel.GetChildWithName(SString("Icon"), false));
        auto* up = dynamic_cast<CtrlButton*>(panel.GetChildWithName(SString("Up"), false));
        auto* down = dynamic_cast<CtrlButton*>(panel.GetChildWithName(SString("Down"), false));
        auto* field = dynamic_cast<CtrlButton*>(panel.GetChildWithName(SString("Field"), false));
        // A fatal check in a helper leaves only the helper; the calling test carries on.
        ASSERT_TRUE(tick && icon && up && down && field);
        EXPECT_EQ(tick->GetRenderer().get(), Renderer<CheckBoxButtonRenderer>());
        EXPECT_EQ(icon->GetRenderer().get(), Renderer<IconButtonRenderer>());
        EXPECT_EQ(up->GetRenderer().get(), Renderer<VCtrl::IncButtonRenderer>());
        EXPECT_EQ(down->GetRenderer().get(), Renderer<VCtrl::DecButtonRenderer>());
        EXPECT_EQ(field->GetRenderer().get(), Renderer<VCtrl::PopupButtonRenderer>());
        EXPECT_EQ(tick->GetText().StdString(), "Loop");
        EXPECT_TRUE(tick->IsMomentary());
        EXPECT_TRUE(icon->GetSendOnMouseDown());
        EXPECT_FALSE(field->IsMomentary());
        EXPECT_EQ(field->GetText().StdString(), "Kit");

        const VObjectRef<CtrlStyle> tickStyle = tick->GetStyle();
        ASSERT_TRUE(tickStyle && tickStyle->IsKindOfClass(CheckBoxButtonRendererStyle::TheClass()));
        EXPECT_EQ(tickStyle->GetObjectName().StdString(), "BRTick");
        EXPECT_FLOAT_EQ(tickStyle->GetFloatAttribute(CheckBoxButtonRendererStyle::realTickInset), 3.0f);
        EXPECT_FLOAT_EQ(tickStyle->GetFloatAttribute(CheckBoxButtonRendererStyle::realTickLineWidth), 1.5f);
        EXPECT_EQ(tickStyle->GetColourAttribute(CheckBoxButtonRendererStyle::colTick), SColour(10, 20, 30, 255));
        EXPECT_FALSE(tickStyle->GetBoolAttribute(CtrlStyle::optDrawBorder));

        const VObjectRef<CtrlStyle> iconStyle = icon->GetStyle();
        ASSERT_TRUE(iconStyle && iconStyle->IsKindOfClass(IconButtonRendererStyle::TheClass()));
        EXPECT_EQ(iconStyle->GetIntAttribute(IconButtonRendererStyle::intIconOffsetX), 2);
        EXPECT_EQ(iconStyle->GetIntAttribute(IconButtonRendererStyle::intIconOffsetY), -1);
        for (unsigned index : {IconButtonRendererStyle::imgIconUp, IconButtonRendererStyle::imgIconDown})
        {
            const VObjectRef<VImage> image = iconStyle->GetImageAttribute(index);
            ASSERT_TRUE(image) << index;
            // The width of 6 matches the pictures written by SetUp, so the attribute holds the
            // loaded file and not an empty image.
            EXPECT_EQ(image->GetWidth(), 6u);
        }
        // The loaded look draws: the tick in the skin's colour and width.
        tick->SetValue(true);
        const Log log = Draw(tick->GetRenderer().get(), tick);
        // Fill and tick only, because the skin turns the border off. Checking the count first also
        // protects the access to log[1].
        ASSERT_EQ(log.size(), 2u);
        // Inset 3 leaves an inner side of 14, so the tick starts at 3 + 14 / 8 = 4.75 and 3 + 0.6
        // * 14 = 11.4, and its end is at 3 + 0.9 * 14 = 15.6.
        EXPECT_EQ(log[1], "DrawPolyLine(4.75, 11.400001, 7.9500003, 14.95, 15.599999, 4.4) rgba(10,20,30,255) w=1.5 s=0");
    }

    std::string m_folder;
};

TEST_F(RendererSkins, RenderersAndTheirStylesAreMadeByNameAndWrittenBack)
{
    const std::string path = m_folder + "/Buttons.skin";
    TestTools::WriteText(path, kSkin);
    EXPECT_TRUE(SkinLint::CheckFile(path).empty());
    VObjectRef<VCtrl::CtrlPanel> panel = Load(path);
    ExpectTheSkinsValues(*panel);

    // Written out as a skin is: the named styles, then the panel.
    VFoundation::SerializationNode root(SString("root"), SString());
    for (const char* name : {"BRTick", "BRIcon"})
    {
        VObjectRef<CtrlStyle> style = CtrlStyle::FindStyleWithName(SString(name));
        // The named styles are found in the library's registry, where loading the skin has put
        // them; they are not reached through the panel.
        ASSERT_TRUE(style);
        root.AddChildNode(style->GetObjectName(), style.get());
    }
    root.AddChildNode(panel->GetName(), panel.get());
    // Has to come before saving, as it strips from the tree the attributes that still have their
    // default value. The search for optSendOnMouseDown="false" further down depends on it.
    root.RemoveDefaultAttributes(true);
    const std::string written = m_folder + "/Written.skin";
    ASSERT_TRUE(VFoundation::VXMLFile::Save(SString(written), root));
    const std::string text = TestTools::ReadText(written);
    for (const char* key : {"renderer=\"CheckBoxButtonRenderer\"", "renderer=\"PopupButtonRenderer\"",
                            "<IconButtonRendererStyle", "intIconOffsetY=\"-1\"", "realTickLineWidth=\"1.5\"",
                            "optIsMomentary=\"true\"", "text=\"Kit\""})
        EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;
    EXPECT_EQ(text.find("optSendOnMouseDown=\"false\""), std::string::npos) << "defaults are dropped";

    // Read back into a fresh registry.
    panel = nullptr;
    VCtrl::UninitializeLibrary();
    VCtrl::InitializeLibrary();
    // Proves that the registry was emptied, so the values checked next can only come from the
    // written file.
    EXPECT_FALSE(CtrlStyle::FindStyleWithName(SString("BRTick")));
    EXPECT_TRUE(SkinLint::CheckFile(written).empty());
    // The temporary reference returned by Load lives until the end of the whole expression, which
    // keeps the panel alive during the check.
    ExpectTheSkinsValues(*Load(written));
}

TEST_F(RendererSkins, TheLintCatchesAPlainStyleThatTurnsALookOff)
{
    const std::string path = m_folder + "/Plain.skin";
    TestTools::WriteText(path, R"(<root>
 <CtrlStyle name="BRPlain" colFill="1, 2, 3, 255"/>
 <CtrlPanel name="P" rect="0, 0, 200, 100">
  <CtrlButton name="Tick" rect="0, 0, 20, 20" renderer="CheckBoxButtonRenderer" style="BRPlain"/>
  <CtrlButton name="Icon" rect="30, 0, 20, 20" renderer="IconButtonRenderer" style="BRPlain"/>
  <CtrlButton name="Field" rect="0, 30, 100, 20" renderer="PopupButtonRenderer" style="BRPlain"/>
  <CtrlButton name="Own" rect="0, 60, 20, 20" renderer="CheckBoxButtonRenderer"/>
 </CtrlPanel>
</root>
)");
    // Two of the four buttons are reported. Field passes with the same plain style because the
    // popup renderer has no style class of its own, and Own passes because it names no style.
    const std::vector<std::string> problems = SkinLint::CheckFile(path);
    // Fatal, since the lines below index both entries.
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("Tick is drawn by CheckBoxButtonRenderer but its style is a CtrlStyle, not a "
                               "CheckBoxButtonRendererStyle"),
              std::string::npos)
        << problems[0];
    EXPECT_NE(problems[1].find("Icon is drawn by IconButtonRenderer"), std::string::npos) << problems[1];

    // What the lint guards against: the check box draws nothing at all.
    VObjectRef<VCtrl::CtrlPanel> panel = Load(path);
    // A button is not needed here, so the child is used as a plain Ctrl; the panel owns it and
    // stays in scope until after the drawing.
    Ctrl* tick = panel->GetChildWithName(SString("Tick"), false);
    ASSERT_TRUE(tick);
    EXPECT_TRUE(Draw(tick->GetRenderer().get(), tick).empty());
}

} // namespace
