// The label and the multi-line label: what they draw where, the lines a
// layout makes with exact text extents, the line under a point and the item
// each line came from, their cached layers, and skins read and written.
#include "CtrlLabel.h"
#include "CtrlMultiLineLabel.h"
#include "GoldenImage.h"
#include "OffscreenGraphicsContext.h"
#include "RecordingGraphicsContext.h"
#include "ToolRunner.h"
#include "VCtrlLibrary.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using VCtrl::CtrlLabel;
using VCtrl::CtrlMultiLineLabel;
using VCtrl::CtrlRoot;
using VCtrl::CtrlStyle;
using VCtrl::GraphicsContext;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TestSupport::RecordingGraphicsContext;
using VCtrl::TestSupport::ScopedFixedWidthMeasure;
using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

using Log = std::vector<std::string>;

// Holds a root of 300 x 200 and a fixed text measure. As a member, the measure is in place before
// SetUp and lasts until after TearDown, so layouts made in these tests see the same extents
// whatever fonts are installed.
class Labels : public testing::Test
{
protected:
    void SetUp() override
    {
        VCtrl::InitializeLibrary();
        m_root = VFoundation::MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 300, 200), nullptr);
    }
    void TearDown() override
    {
        // Uninitialize comes while the root is still referenced, and the library goes last, once
        // the root has been released.
        m_root->Uninitialize();
        m_root = nullptr;
        VCtrl::UninitializeLibrary();
    }

    // 10 pixels a character and 14 high, for layouts and drawing alike.
    ScopedFixedWidthMeasure m_measure;
    VObjectRef<CtrlRoot> m_root;
};

// --- Label --------------------------------------------------------------------------

TEST_F(Labels, TheTextIsAlignedInTheTextRectAndTurnedAboutTheCentre)
{
    // The arithmetic for 100 x 20 with an offset of 4: the bounds are (0.5, 0.5, 99, 19). Left and
    // centred text start at 0.5 + 4 = 4.5 and are 99 - 4 = 95 wide. Right-aligned text keeps the
    // width of 95 but starts at 0.5 - 4 = -3.5, so it ends at 91.5, which is 8 short of the
    // bounds' end at 99.5.
    struct Case
    {
        const char* what;
        int width, height;
        float rotation;
        int align; // -1: the class style's centre
        const char* text;
        Log expected;
    };
    const std::string colour = "rgba(0,0,0,255)";
    // The turned rectangle has width and height swapped and is placed so that the rotation carries
    // it onto the upright one. At -90 on 20 x 100 the upright text rectangle has its centre at
    // (12, 50) and the control at (10, 50). The logged one has its centre at (10, 52), and a turn
    // of -90 about (10, 50) brings that to (12, 50). At +90 it must lie at (10, 48) instead, hence
    // 40.5 in place of 44.5.
    const Case cases[] = {
        // The pixel-aligned bounds (0.5, 0.5, w - 1, h - 1) moved in by the offset.
        {"centred by the class style", 100, 20, 0.0f, -1, "Gain",
         {"DrawText(4.5, 0.5, 95, 19, 1, 1) " + colour + " \"Gain\""}},
        {"left", 100, 20, 0.0f, 0, "Gain", {"DrawText(4.5, 0.5, 95, 19, 0, 1) " + colour + " \"Gain\""}},
        {"right ends twice the offset in", 100, 20, 0.0f, 2, "Gain",
         {"DrawText(-3.5, 0.5, 95, 19, 2, 1) " + colour + " \"Gain\""}},
        {"shortened to the width", 60, 20, 0.0f, -1, "Frequency",
         {"DrawText(4.5, 0.5, 55, 19, 1, 1) " + colour + " \"Freq\xE2\x80\xA6\""}},
        // Reading upwards along a strip 100 high: shortened to the height of
        // 99, not the width of 15, and drawn in the text rectangle turned
        // onto it, as the drawing clips to its rectangle.
        {"-90 on a narrow strip", 20, 100, -90.0f, -1, "Frequency",
         {"SaveState()", "SetRotation(-90, 10, 50)", "DrawText(-39.5, 44.5, 99, 15, 1, 1) " + colour + " \"Frequency\"",
          "RestoreState()"}},
        {"+90", 20, 100, 90.0f, -1, "Frequency response",
         {"SaveState()", "SetRotation(90, 10, 50)", "DrawText(-39.5, 40.5, 99, 15, 1, 1) " + colour + " \"Frequenc\xE2\x80\xA6\"",
          "RestoreState()"}},
        {"90.7", 30, 60, 90.7f, -1, "Pan", {"SaveState()", "SetRotation(90.7, 15, 30)",
                                            "DrawText(-14.524434, 15.500149, 59, 25, 1, 1) " + colour + " \"Pan\"", "RestoreState()"}},
        {"below 1e-6 is no rotation", 60, 20, 1e-7f, -1, "Frequency",
         {"DrawText(4.5, 0.5, 55, 19, 1, 1) " + colour + " \"Freq\xE2\x80\xA6\""}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        VObjectRef<CtrlLabel> label = CtrlLabel::NewTyped();
        label->Init(0, {0, 0, c.width, c.height}, m_root.get());
        // The expected rectangles in the table are worked out with this offset of 4; changing it
        // moves every one of them.
        label->SetStyleAttribute(CtrlStyle::realTextOffset, 4.0f);
        label->SetStyleAttribute(CtrlStyle::colText, VCtrl::SColour(0, 0, 0, 255));
        // Shortening at the end keeps the start of the text and closes it with an ellipsis, which
        // counts as one character. In a width of 55 five characters of 10 fit, so "Frequency"
        // becomes four letters and the ellipsis; in 99 nine fit, so "Frequency" stays whole and
        // the longer text keeps eight letters.
        label->SetStyleAttribute(CtrlStyle::enumTextShortenAlgorithm,
                                 static_cast<unsigned char>(GraphicsContext::kReductionEnd));
        // For -1 the attribute is left unset, so the case sees the alignment of the class style,
        // which logs as 1.
        if (c.align >= 0) label->SetStyleAttribute(CtrlStyle::enumTextHorizontalAlign, static_cast<unsigned char>(c.align));
        label->SetRotation(c.rotation);
        label->SetValue(SString(c.text));
        RecordingGraphicsContext context;
        // Layer 1 is the text alone. The background and border belong to layer 0, so they stay out
        // of these logs.
        label->DrawLayer(context, 1);
        EXPECT_EQ(context.GetLog(), c.expected);
        // A turned label saves the state and must restore it, or the rotation would carry on into
        // whatever is drawn next.
        EXPECT_EQ(context.GetStateDepth(), 0);
        // The root holds its children, so without this the labels of earlier cases would pile up
        // in it.
        m_root->RemoveChild(label.get());
    }
}

TEST_F(Labels, TheBackgroundIsTransparentWithoutBorderUnlessTheStyleSaysOtherwise)
{
    VObjectRef<CtrlLabel> label = CtrlLabel::NewTyped();
    label->Init(0, {0, 0, 40, 20}, m_root.get());
    RecordingGraphicsContext context;
    label->DrawLayer(context, 0);
    // The fill is issued even at alpha 0, so the log has an entry for a background nobody can see.
    EXPECT_EQ(context.GetLog(), Log{"DrawRectSolid(0, 0, 40, 20) rgba(0,0,0,0)"});
    label->SetStyleAttribute(CtrlStyle::optDrawBorder, true);
    label->SetStyleAttribute(CtrlStyle::colBorder, VCtrl::SColour(255, 0, 0, 255));
    // Without this the entry from the layer drawn above would stand at the head of the next log.
    context.ClearLog();
    label->Draw(context);
    // Draw runs both layers in turn: fill, border, then text. The border is set in by 0.5 and is
    // one less in width and height, which puts a line of width 1 on whole pixels. With no text
    // offset the text gets the same rectangle, and an empty text still makes its call.
    EXPECT_EQ(context.GetLog(), (Log{"DrawRectSolid(0, 0, 40, 20) rgba(0,0,0,0)",
                                     "DrawRect(0.5, 0.5, 39, 19) rgba(255,0,0,255) w=1 s=0",
                                     "DrawText(0.5, 0.5, 39, 19, 1, 1) rgba(0,0,0,255)"}));
}

TEST_F(Labels, LayerNamesCarryTheTextAndTheRotationRoundedDown)
{
    VObjectRef<CtrlLabel> label = CtrlLabel::NewTyped();
    label->Init(0, {0, 0, 40, 20}, m_root.get());
    EXPECT_TRUE(label->GetLayerStateInfo().empty()) << "no cache name: drawn directly";
    label->SetDrawingCacheUID(SString("Cap"));
    // Gathers the layer names in order and checks on the way that each layer covers the whole
    // control, measured from its own corner and not from its place in the parent.
    const auto names = [&] {
        Log out;
        for (const auto& [name, rect] : label->GetLayerStateInfo())
        {
            EXPECT_EQ(rect, TRect<int>(0, 0, 40, 20));
            out.push_back(name.StdString());
        }
        return out;
    };
    EXPECT_EQ(names(), (Log{"Cap_40x20", "Cap_40x20_text_"})) << "an empty text still has its layer";
    label->SetValue(SString("Pan"));
    // The text is part of the second name alone, so changing it gives the text layer a new name
    // while the background keeps its own.
    EXPECT_EQ(names(), (Log{"Cap_40x20", "Cap_40x20_text_Pan"}));
    label->SetRotation(90.7f);
    // The angle goes into both names as a whole number, 90.7 becoming 90.
    EXPECT_EQ(names(), (Log{"Cap_40x20_90", "Cap_40x20_90_text_Pan"}));
    label->SetRotation(-90.2f);
    // Rounded down and not towards zero: -90.2 gives -91, where cutting off the fraction would
    // give -90.
    EXPECT_EQ(names(), (Log{"Cap_40x20_-91", "Cap_40x20_-91_text_Pan"}));
    label->SetRotation(1e-7f);
    // An angle this small counts as no rotation, as it does in drawing, so the names lose the
    // angle altogether instead of carrying a 0.
    EXPECT_EQ(names(), (Log{"Cap_40x20", "Cap_40x20_text_Pan"}));
}

TEST_F(Labels, AnUnchangedTextNeitherClearsNorInvalidates)
{
    VObjectRef<CtrlLabel> label = CtrlLabel::NewTyped();
    label->Init(0, {10, 10, 40, 20}, m_root.get());
    label->SetValue(SString("Gain"));
    // Read after the first value is set, so that the invalidations of Init and of that first text
    // are already in the baseline.
    const auto before = m_root->InvalidationCount();
    label->SetValue(SString("Gain"));
    EXPECT_EQ(m_root->InvalidationCount(), before);
    label->SetValue(SString("Pan"));
    // Asks for a rise and not for an exact number, as how many invalidations one change makes is
    // not part of the rule.
    EXPECT_GT(m_root->InvalidationCount(), before);
    EXPECT_EQ(label->StringValue().StdString(), "Pan");
}

// --- Multi-line label -----------------------------------------------------------

TEST_F(Labels, LayoutSplitsWrapsAndPointsFindTheirLines)
{
    // One layout with what it must give. A boundary of -1 wraps at the control's own width, a
    // positive one at that many pixels; valign runs from 0 for top through 1 for centre to 2 for
    // bottom. Points are given by y alone, and -1 as the line means that none lies there.
    struct Case
    {
        const char* what;
        int width, height;
        bool wraps;
        int boundary;
        int valign;
        std::vector<const char*> items;
        Log lines;
        float drawWidth;
        std::vector<std::pair<int, int>> pointToLine; // y, line
    };
    // Wrapping builds a line from words, each followed by a blank, and the blank counts towards
    // the width. At 60, "aa bb " is exactly 60 and fits, but "aa  bb " would be 70, so that line
    // ends after "aa  ". The last word gets a blank too, giving "dd ee ", while a text that fits
    // whole is left as it is. A word wider than the limit is not split: it ends the line before
    // it, even an empty one, and stands alone.
    const Case cases[] = {
        {"line feeds keep empty pieces", 200, 100, false, -1, 0, {"one\n\ntwo", "end\n"},
         {"one", "", "two", "end", ""}, 30.0f, {{0, 0}, {19, 0}, {20, 1}, {99, 4}, {100, -1}, {-1, -1}}},
        {"the longest by characters gives the width", 200, 100, false, -1, 0, {"ab", "abcd", "wxyz"},
         {"ab", "abcd", "wxyz"}, 40.0f, {{39, 1}, {60, -1}}},
        {"wrapped at the width keeps each blank", 100, 100, true, -1, 0, {"aa bb cc dd ee"},
         {"aa bb cc ", "dd ee "}, 100.0f, {}},
        {"a line that fits stays whole", 100, 100, true, -1, 0, {"aa bb"}, {"aa bb"}, 100.0f, {}},
        {"wrapped at a boundary", 300, 100, true, 60, 0, {"aa bb cc dd"}, {"aa bb ", "cc dd "}, 60.0f, {}},
        {"an over-wide first word ends the empty line", 100, 100, true, -1, 0, {"abcdefghijkl x"},
         {"", "abcdefghijkl ", "x "}, 100.0f, {}},
        {"two blanks give an empty word", 60, 100, true, -1, 0, {"aa  bb cc"}, {"aa  ", "bb cc "}, 60.0f, {}},
        {"centred: (100 - 60) / 2 = 20 down", 200, 100, false, -1, 1, {"a\nb\nc"}, {"a", "b", "c"}, 10.0f,
         {{19, -1}, {20, 0}, {79, 2}, {80, -1}}},
        {"bottom: 40 down", 200, 100, false, -1, 2, {"a\nb\nc"}, {"a", "b", "c"}, 10.0f,
         {{39, -1}, {40, 0}, {99, 2}, {100, -1}}},
        {"no lines: the control's width", 200, 100, false, -1, 0, {}, {}, 200.0f, {{0, -1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        VObjectRef<CtrlMultiLineLabel> label = CtrlMultiLineLabel::NewTyped();
        label->Init(0, {0, 0, c.width, c.height}, m_root.get());
        label->SetStyleAttribute(CtrlStyle::enumTextVerticalAlign, static_cast<unsigned char>(c.valign));
        // Set before the items are added, so they are laid out under the case's own wrapping.
        label->SetWrapsText(c.wraps, c.boundary);
        for (const char* item : c.items) label->AppendString(SString(item));
        Log lines;
        for (const SString& line : label->GetLines()) lines.push_back(line.StdString());
        EXPECT_EQ(lines, c.lines);
        // Unwrapped, this is the extent of the line with the most characters, "abcd" giving 40.
        // Wrapped, it is the boundary or the control's width, however short the lines turn out.
        // With no lines at all it falls back to the control's width.
        EXPECT_FLOAT_EQ(label->GetDrawDimensions().width, c.drawWidth);
        // 20 is the line height of a label made in code. The height follows the number of lines
        // and is not cut to the control.
        EXPECT_FLOAT_EQ(label->GetDrawDimensions().height, 20.0f * static_cast<float>(c.lines.size()));
        for (const auto& [y, line] : c.pointToLine)
            EXPECT_EQ(label->ConvertPointToLineIndex({1000, y}), line) << "y " << y;
        m_root->RemoveChild(label.get());
    }
}

TEST_F(Labels, EachDrawnLineKnowsTheItemItCameFrom)
{
    VObjectRef<CtrlMultiLineLabel> label = CtrlMultiLineLabel::NewTyped();
    // At a width of 60 the third item, 80 wide, has to wrap, while each piece of the others fits
    // on its line.
    label->Init(0, {0, 0, 60, 200}, m_root.get());
    label->SetStyleAttribute(CtrlStyle::enumTextVerticalAlign, static_cast<unsigned char>(GraphicsContext::kAlignTop));
    label->AppendString(SString("kick"));
    label->AppendString(SString("snare\ntop"));
    label->AppendString(SString("aa bb cc"));
    label->AppendString(SString("hat"));
    Log lines;
    for (const SString& line : label->GetLines()) lines.push_back(line.StdString());
    EXPECT_EQ(lines, (Log{"kick", "snare", "top", "aa bb ", "cc ", "hat"}));
    // An item can take several lines for two reasons, a line feed in it, as in item 1, or
    // wrapping, as in item 2. Both kinds of extra line must point back to the item.
    const std::vector<int> items = {0, 1, 1, 2, 2, 3};
    for (int line = 0; line < 6; ++line) EXPECT_EQ(label->GetItemIndexForLine(line), items[static_cast<size_t>(line)]);
    // A line past the end or below 0 has no item. Since -1 is also what a point beside the lines
    // gives, the two lookups can be chained without a check between them.
    EXPECT_EQ(label->GetItemIndexForLine(6), -1);
    EXPECT_EQ(label->GetItemIndexForLine(-1), -1);
    // A click on the wrapped tail still selects its item.
    EXPECT_EQ(label->GetItemIndexForLine(label->ConvertPointToLineIndex({5, 85})), 2);
    // The search compares whole items, line feeds included. "snare" is a drawn line but not an
    // item, so it is not found.
    EXPECT_EQ(label->GetIndexOfItemWithText(SString("snare\ntop")), 1);
    EXPECT_EQ(label->GetIndexOfItemWithText(SString("snare")), -1);
}

// Two labels start alike; one gets the lines singly, the other as a batch, and both must end with
// the same items in the same order.
TEST_F(Labels, PushStringsEndsAsOnePushAfterAnotherWouldWithOneLayout)
{
    VObjectRef<CtrlMultiLineLabel> one = CtrlMultiLineLabel::NewTyped();
    VObjectRef<CtrlMultiLineLabel> batch = CtrlMultiLineLabel::NewTyped();
    one->Init(0, {0, 0, 100, 100}, m_root.get());
    batch->Init(0, {0, 0, 100, 100}, m_root.get());
    one->PushString(SString("old"), 4);
    batch->PushString(SString("old"), 4);
    std::vector<SString> lines;
    // Five lines against a limit of 4, so the batch alone overfills the label. Each push goes to
    // the front, which leaves e, d, c, b; "old" and then "a" drop off the end.
    for (const char* s : {"a", "b", "c", "d", "e"}) lines.push_back(SString(s));
    for (const SString& line : lines) one->PushString(line, 4);
    batch->PushStrings(lines, 4);
    ASSERT_EQ(batch->GetItemCount(), 4u);
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(batch->GetStringAtIndex(i).StdString(), one->GetStringAtIndex(i).StdString()) << i;
    EXPECT_EQ(batch->GetStringAtIndex(0).StdString(), "e");
    EXPECT_EQ(batch->GetLines().size(), one->GetLines().size());
    // An empty batch must leave the items alone and not be taken for a clear.
    batch->PushStrings({}, 4);
    EXPECT_EQ(batch->GetItemCount(), 4u);
}

TEST_F(Labels, PushStringDropsTheLastItemOnceOverTheLimitAndClearKeepsTheDrawSize)
{
    VObjectRef<CtrlMultiLineLabel> label = CtrlMultiLineLabel::NewTyped();
    label->Init(0, {0, 0, 100, 100}, m_root.get());
    label->SetWrapsText(false, -1);
    // Pushed in this order the items read a, b, c. The next push puts "new" in front and drops
    // "c", the oldest, leaving "b" at index 2.
    for (const char* s : {"c", "b", "a"}) label->PushString(SString(s), 3);
    label->PushString(SString("new"), 3);
    ASSERT_EQ(label->GetItemCount(), 3u);
    EXPECT_EQ(label->GetStringAtIndex(0).StdString(), "new");
    EXPECT_EQ(label->GetStringAtIndex(2).StdString(), "b");
    // A limit of 0 means none, so this push adds a fourth item instead of emptying the label.
    label->PushString(SString("more"), 0);
    EXPECT_EQ(label->GetItemCount(), 4u) << "no limit";
    // Replaces all items by one and lays out again, which sets the draw height to a single line of
    // 20.
    label->SetString(SString("only"));
    EXPECT_EQ(label->GetItemCount(), 1u);
    label->Clear();
    EXPECT_EQ(label->GetItemCount(), 0u);
    EXPECT_TRUE(label->GetLines().empty());
    // The items and lines are gone, but the draw height is still that of the last layout. Code
    // that needs the present height must not read it straight after Clear.
    EXPECT_FLOAT_EQ(label->GetDrawDimensions().height, 20.0f) << "Clear does not lay out";
    // Asking for the rectangle of a line that no longer exists still gets an answer.
    EXPECT_EQ(label->GetDrawRectForLine(2).y, 40.0f);
}

TEST_F(Labels, AZeroSizedLabelTakesTheSizeOfItsText)
{
    // Neither label is given to Init or a size, which is the state in which a label takes its size
    // from its text.
    VObjectRef<CtrlMultiLineLabel> unwrapped = CtrlMultiLineLabel::NewTyped();
    unwrapped->SetWrapsText(false, -1);
    unwrapped->SetString(SString("abc\nabcdef"));
    // Unwrapped, the longest line sets the width: "abcdef" gives 60, and two lines of 20 give 40.
    EXPECT_EQ(unwrapped->GetRect(), TRect<int>(0, 0, 60, 40));

    VObjectRef<CtrlMultiLineLabel> wrapped = CtrlMultiLineLabel::NewTyped();
    wrapped->SetWrapsText(true, 60);
    // Set before the text, as the label takes its size when the text is laid out: "aa bb cc" is 80
    // wide, so a boundary of 60 makes two lines, and 2 x 15 = 30.
    wrapped->SetLineHeight(15);
    wrapped->SetString(SString("aa bb cc"));
    EXPECT_EQ(wrapped->GetRect(), TRect<int>(0, 0, 60, 30)) << "the wrap width by lines x line height";

    // A new width lays out again.
    wrapped->SetWrapsText(true, -1);
    // With the boundary at -1 the control's width counts, and the text of 80 fits in 90 on one
    // line. The text is not set again, so the change of width itself has to bring on the layout.
    wrapped->SetRect(0, 0, 90, 30);
    EXPECT_EQ(wrapped->GetLines().size(), 1u);
}

TEST_F(Labels, MultiLineDrawingFollowsTheAlignmentInStripsOfTheLineHeight)
{
    VObjectRef<CtrlMultiLineLabel> label = CtrlMultiLineLabel::NewTyped();
    label->Init(0, {0, 0, 80, 50}, m_root.get());
    label->SetStyleAttribute(CtrlStyle::realTextOffset, 2.0f);
    // The boundary of 60, not the control's 80, sets the drawn width: the offset of 2 moves the
    // text in and leaves 60 - 2 = 58. Each line is a strip of its own, 20 high, with the text
    // centred in it from top to bottom.
    label->SetWrapsText(true, 60);
    label->SetString(SString("aa bb cc"));
    RecordingGraphicsContext context;
    label->Draw(context);
    // Centred: (50 - 40) / 2 = 5 down; the wrap boundary is the text width.
    EXPECT_EQ(context.GetLog(), (Log{"DrawRectSolid(0, 0, 80, 50) rgba(0,0,0,0)",
                                     "DrawText(2, 5, 58, 20, 0, 1) rgba(0,0,0,255) \"aa bb \"",
                                     "DrawText(2, 25, 58, 20, 0, 1) rgba(0,0,0,255) \"cc \""}));
    // Without a cache name there are no layers to offer, and the label is drawn directly.
    EXPECT_TRUE(label->GetLayerStateInfo().empty());
    label->SetDrawingCacheUID(SString("List"));
    const auto layers = label->GetLayerStateInfo();
    // The background and the text share one layer here, where the single-line label has a layer
    // for each.
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].first.StdString(), "List_80x50");
    label->SetString(SString("other"));
    // The name is made of the cache name and the size alone, so unlike the single-line label's
    // text layer it stays the same when the text changes.
    EXPECT_EQ(label->GetLayerStateInfo()[0].first.StdString(), "List_80x50") << "the text does not name it";
}

// --- Skins ------------------------------------------------------------------------

TEST_F(Labels, BothAreMadeByNameFromASkinAndWrittenBack)
{
    // Each class appears twice, once with its own attributes and once without, so one skin checks
    // both the values read and the defaults used where a key is absent.
    const std::string skin = "<root>\n"
                             "  <CtrlLabel name=\"Caption\" rect=\"0, 0, 20, 100\" text=\"Gain\" rotation=\"-90\"/>\n"
                             "  <CtrlLabel name=\"Plain\" rect=\"0, 0, 40, 20\"/>\n"
                             "  <CtrlMultiLineLabel name=\"Notes\" rect=\"0, 0, 100, 60\" optWrapAtBorder=\"false\""
                             " intWrapBoundry=\"80\"/>\n"
                             "  <CtrlMultiLineLabel name=\"Bare\" rect=\"0, 0, 100, 60\"/>\n"
                             "</root>\n";
    SerializationNode node;
    ASSERT_TRUE(VFoundation::VXMLFile::LoadFromText(skin.data(), skin.size(), node));
    VObjectRef<VCtrl::CtrlPanel> panel = VCtrl::CtrlPanel::NewTyped();
    panel->InitializeSkinFromSerializationNode(node, false, false, false, true);
    // The element name decides the class that is made and the name attribute finds it again; the
    // cast gives null if either went wrong.
    auto* caption = dynamic_cast<CtrlLabel*>(panel->GetChildWithName(SString("Caption"), false));
    auto* plain = dynamic_cast<CtrlLabel*>(panel->GetChildWithName(SString("Plain"), false));
    auto* notes = dynamic_cast<CtrlMultiLineLabel*>(panel->GetChildWithName(SString("Notes"), false));
    auto* bare = dynamic_cast<CtrlMultiLineLabel*>(panel->GetChildWithName(SString("Bare"), false));
    ASSERT_TRUE(caption && plain && notes && bare);
    EXPECT_EQ(caption->StringValue().StdString(), "Gain");
    EXPECT_FLOAT_EQ(caption->GetRotation(), -90.0f);
    EXPECT_FLOAT_EQ(plain->GetRotation(), 0.0f);
    EXPECT_FALSE(notes->WrapsTextAtBorder());
    EXPECT_EQ(notes->GetWrapBoundry(), 80);
    // The line height has two starting values: 15 where a skin leaves the key out and 20 for a
    // label made in code. Changing either one moves the lines of labels that never set a height.
    EXPECT_EQ(bare->GetLineHeight(), 15u) << "a skin without the key gets 15";
    EXPECT_TRUE(bare->WrapsTextAtBorder());
    EXPECT_EQ(bare->GetWrapBoundry(), -1);
    EXPECT_EQ(CtrlMultiLineLabel::NewTyped()->GetLineHeight(), 20u) << "one made in code starts with 20";

    // Stores a control in a fresh node and lists what is left once values equal to their defaults
    // are removed. The rect and name are left out because they belong to each control's place in
    // the skin, not to the attributes compared here.
    const auto written = [](VFoundation::VObject& control) {
        SerializationNode node(SString("x"), SString());
        control.Serialize(node, VFoundation::ISerializable::kSerializeStore);
        node.RemoveDefaultAttributes(true);
        std::vector<std::string> out;
        for (const auto& [name, value] : node.GetAttributes())
            if (name.StdString() != "rect" && name.StdString() != "name")
                out.push_back(name.StdString() + "=" + value.first.StdString());
        return out;
    };
    EXPECT_EQ(written(*caption), (Log{"rotation=-90", "text=Gain"}));
    EXPECT_EQ(written(*plain), Log{});
    EXPECT_EQ(written(*notes), (Log{"intWrapBoundry=80", "optWrapAtBorder=false"}));
    // The height of 15 that came from the missing key is not written back, so a skin read and
    // stored again gains no attributes.
    EXPECT_EQ(written(*bare), Log{}) << "15 is dropped against its default";
    notes->SetLineHeight(20);
    // 20 has to be written although it is what a label in code starts with, since a skin without
    // the key would be read back as 15.
    EXPECT_EQ(written(*notes), (Log{"intLineHeight=20", "intWrapBoundry=80", "optWrapAtBorder=false"}));

    // Read back from what was written.
    SerializationNode stored(SString("CtrlMultiLineLabel"), SString());
    // Stored without removing the defaults this time, so the node carries the full set of values
    // for the copy to read.
    notes->Serialize(stored, VFoundation::ISerializable::kSerializeStore);
    VObjectRef<CtrlMultiLineLabel> copy = CtrlMultiLineLabel::NewTyped();
    copy->Serialize(stored, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_EQ(copy->GetLineHeight(), 20u);
    EXPECT_EQ(copy->GetWrapBoundry(), 80);
    EXPECT_FALSE(copy->WrapsTextAtBorder());
}

// Widths are remembered between layouts, but never across a font change.
TEST(LabelPictures, ALargerFontWrapsIntoMoreLines)
{
    VCtrl::InitializeLibrary();
    {
        // The inner braces release the label and its font before the library is shut down. This
        // test stands outside the fixture, so it measures with real fonts.
        VObjectRef<CtrlMultiLineLabel> label = CtrlMultiLineLabel::NewTyped();
        label->SetRect(0, 0, 160, 100);
        label->SetString(SString("one two three four five six"));
        // The count under the default font, kept as a baseline instead of a fixed number because
        // it depends on the real extents.
        const size_t small = label->GetLines().size();
        label->SetStyleAttribute(CtrlStyle::font, VFoundation::MakeRef<VCtrl::VFont>(SString("Tahoma"), 30, false));
        label->SetWrapsText(true, -1);
        // If widths remembered from the smaller font were used again, the text would break at the
        // same places and the count would not rise.
        EXPECT_GT(label->GetLines().size(), small);
    }
    VCtrl::UninitializeLibrary();
}

// --- The picture ------------------------------------------------------------------

// A round control for the tooltip to hang below.
class Dial : public VCtrl::Ctrl
{
public:
    // Draws from its own corner at (0, 0); the picture test sets the context's offset to the
    // control's position before it calls Draw.
    void Draw(GraphicsContext& context) override
    {
        context.DrawEllipseSolid(VCtrl::GraphicsRect(0, 0, static_cast<float>(Width()), static_cast<float>(Height())),
                                 VCtrl::SColour(70, 80, 100, 255));
    }
};

// Drawn in the real fonts: captions in each alignment, one turned up a strip,
// a wrapped multi-line label and a two-line tooltip below a dial.
TEST(LabelPictures, GoldenLabelsAndTooltip)
{
    VCtrl::InitializeLibrary();
    {
        const VCtrl::SColour ink(30, 30, 40, 255);
        VObjectRef<CtrlRoot> root = VFoundation::MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 320, 170), nullptr);
        // The order in this list is the order of painting. The tooltip is added last and so lies
        // over anything it overlaps.
        std::vector<VObjectRef<VCtrl::Ctrl>> drawn;
        // One label for each horizontal alignment, 0 to 2, at x = 10, 110 and 210. At 96 wide they
        // stay 4 apart, so their borders do not touch.
        for (int align = 0; align < 3; ++align)
        {
            VObjectRef<CtrlLabel> label = CtrlLabel::NewTyped();
            label->Init(0, {10 + 100 * align, 8, 96, 22}, root.get());
            label->SetStyleAttribute(CtrlStyle::optDrawBorder, true);
            label->SetStyleAttribute(CtrlStyle::colBorder, VCtrl::SColour(150, 150, 160, 255));
            label->SetStyleAttribute(CtrlStyle::colText, ink);
            label->SetStyleAttribute(CtrlStyle::realTextOffset, 4.0f);
            label->SetStyleAttribute(CtrlStyle::enumTextHorizontalAlign, static_cast<unsigned char>(align));
            label->SetValue(SString(align == 0 ? "Kick" : align == 1 ? "Snare" : "Hi-hat"));
            drawn.push_back(label);
        }
        VObjectRef<CtrlLabel> caption = CtrlLabel::NewTyped();
        // A strip of 22 x 120, upright in the layout; turned by -90, its text runs along the 120.
        caption->Init(0, {10, 40, 22, 120}, root.get());
        caption->SetStyleAttribute(CtrlStyle::colFill, VCtrl::SColour(220, 225, 235, 255));
        caption->SetStyleAttribute(CtrlStyle::colText, ink);
        caption->SetRotation(-90.0f);
        caption->SetValue(SString("Overheads"));
        drawn.push_back(caption);

        VObjectRef<CtrlMultiLineLabel> notes = CtrlMultiLineLabel::NewTyped();
        notes->Init(0, {44, 40, 130, 120}, root.get());
        notes->SetStyleAttribute(CtrlStyle::colText, ink);
        // Set because a multi-line label otherwise centres its lines in its height, and the
        // picture is meant to have them at the top.
        notes->SetStyleAttribute(CtrlStyle::enumTextVerticalAlign, static_cast<unsigned char>(GraphicsContext::kAlignTop));
        notes->SetLineHeight(16);
        notes->SetString(SString("The quick brown fox jumps over the lazy dog\nand back"));
        drawn.push_back(notes);

        VObjectRef<Dial> dial = VFoundation::MakeRef<Dial>();
        dial->Init(0, {230, 44, 40, 40}, root.get());
        drawn.push_back(dial);

        VObjectRef<VCtrl::CtrlToolTip> tip = VCtrl::CtrlToolTip::NewTyped();
        root->SetToolTip(tip.get());
        tip->Initialise(root.get());
        tip->SetStyleAttribute(CtrlStyle::colFill, VCtrl::SColour(40, 44, 52, 235));
        tip->SetStyleAttribute(CtrlStyle::colBorder, VCtrl::SColour(10, 10, 12, 255));
        tip->SetStyleAttribute(CtrlStyle::optDrawBorder, true);
        // Placed from the dial's rectangle in root coordinates, below it and centred. The line
        // feed makes the tooltip two lines high.
        tip->ShowToolTip(dial->AbsRect(), VFoundation::VString("Gain\n-12.04dB"), dial.get(), true,
                         VCtrl::ICtrlToolTipProvider::kToolTipCentredBelow, {});
        // Asserted before drawing, so that a tooltip that failed to show is reported as such and
        // not as a picture that differs.
        ASSERT_TRUE(tip->IsToolTipVisible());
        drawn.push_back(tip);

        VCtrl::OffscreenGraphicsContext offscreen;
        // The same size as the root and a scale of 1, so one unit of the layout is one pixel of
        // the picture.
        ASSERT_TRUE(offscreen.StartDrawing(320, 170, 1.0f, 0, 0));
        VCtrl::GraphicsContextQuartz& g = *offscreen.GetGraphicsContext();
        // An opaque ground comes first because the labels' own fill is transparent unless set, and
        // their text needs a known colour beneath it.
        g.DrawRectSolid(VCtrl::GraphicsRect(0, 0, 320, 170), VCtrl::SColour(244, 244, 240, 255));
        for (const VObjectRef<VCtrl::Ctrl>& control : drawn)
        {
            // Controls draw from their own corner, so the offset must be set anew for each;
            // otherwise they would all land on one spot.
            g.SetOffset(control->X(), control->Y());
            control->Draw(g);
        }
        // Drawing has to be ended before the image is taken for the comparison below.
        ASSERT_TRUE(offscreen.StopDrawing());
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), TORVA_VCTRL_GOLDEN_DIR,
                                                      "labels-and-tooltip.png"));
        // The tooltip is hidden while the root and the dial it was shown for are still there.
        tip->HideToolTip();
        root->Uninitialize();
    }
    VCtrl::UninitializeLibrary();
}

// --- Text files ---------------------------------------------------------------------

// Files as an install package may carry them, written by another program.
constexpr const char* kMakeTextFiles = R"PY(
import os, sys
d = sys.argv[1]
def put(name, data):
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)
put("crlf.txt", "Licence\r\n\r\nTerms \u00fcber alles\r\nLast".encode("utf-8"))
put("lf.txt", b"one\ntwo\n")
put("empty.txt", b"")
put("latin1.txt", "Geb\u00fchr\n".encode("latin-1"))
put("nul.txt", b"one\x00two\n")
put("huge.txt", b"line\n" * (1024 * 1024))
os.mkdir(os.path.join(d, "folder"))
os.symlink("lf.txt", os.path.join(d, "link.txt"))
os.mkfifo(os.path.join(d, "fifo"))
)PY";

TEST_F(Labels, ATextFileLoadsOneItemPerLineAndAnythingElseLeavesTheLabelEmpty)
{
    const std::string folder = TestTools::TempPath("w-labeltext-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The files are written by a separate process. A failure there stops the test, since missing
    // files would make the cases that expect a refusal pass for the wrong reason.
    ASSERT_EQ(TestTools::Run({"/usr/bin/python3", "-c", kMakeTextFiles, folder}), 0);
    struct Case
    {
        std::string path;
        bool loads;
        std::vector<std::string> items;
    };
    // Lines are split at the line feed, so the carriage return stays in the item. A line feed at
    // the end adds no empty item, unlike in AppendString, and a last line without one still
    // counts. Refused are bytes that are not UTF-8, a zero byte, a file of 5 x 1048576 = 5242880
    // bytes, anything that is not a regular file, a link, and a path with ".." even though it
    // leads to lf.txt. Opening the fifo for reading in the ordinary way would wait for a writer.
    const std::vector<Case> cases = {
        {folder + "/crlf.txt", true, {"Licence\r", "\r", "Terms \xC3\xBC" "ber alles\r", "Last"}},
        {folder + "/lf.txt", true, {"one", "two"}},
        {folder + "/empty.txt", true, {}},
        {folder + "/latin1.txt", false, {}},
        {folder + "/nul.txt", false, {}},
        {folder + "/huge.txt", false, {}},
        {folder + "/missing.txt", false, {}},
        {folder + "/folder", false, {}},
        {folder + "/link.txt", false, {}},
        {folder + "/fifo", false, {}},
        {folder + "/folder/../lf.txt", false, {}},
        {"", false, {}},
    };
    VObjectRef<CtrlMultiLineLabel> label = CtrlMultiLineLabel::NewTyped();
    label->Init(1, {0, 0, 400, 40}, m_root.get());
    // With wrapping off an item stays on one line however wide it is, which the comparison of
    // lines with items below depends on.
    label->SetWrapsText(false, CtrlMultiLineLabel::kWrapAtWidth);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // Gives the label something to lose: a refused file must empty it as well, and not leave
        // the earlier text standing as if it had been loaded.
        label->SetString(SString("left over"));
        EXPECT_EQ(label->LoadTextFile(SString(c.path)), c.loads);
        std::vector<std::string> items;
        for (size_t i = 0; i < label->GetItemCount(); ++i)
            items.push_back(label->GetStringAtIndex(static_cast<unsigned>(i)).StdString());
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(label->GetLines().size(), c.items.size()) << "one drawn line per unwrapped item";
        // Zero for a refused or empty file, so the layout has followed the items here; Clear on
        // its own would have left the old height.
        EXPECT_EQ(label->GetDrawDimensions().height, 20.0f * static_cast<float>(c.items.size()));
    }
    // A file the kernel reports with no size is still read to its end.
    EXPECT_TRUE(label->LoadTextFile(SString("/proc/self/status")));
    // Asserted before index 0 is read, and high enough to show that more than the first line came
    // through.
    ASSERT_GT(label->GetItemCount(), 3u);
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // test for the prefix.
    EXPECT_EQ(label->GetStringAtIndex(0).StdString().rfind("Name:", 0), 0u);
    std::filesystem::remove_all(folder);
}

} // namespace
