// The style table: base attributes and their defaults, lookup through
// parents, growth, enumeration texts and what controls read through the
// class helpers.
#include "Ctrl.h"
#include "CtrlStyle.h"
#include "RecordingGraphicsContext.h"
#include "SerializationNode.h"
#include "VColour.h"
#include "VCtrlLibrary.h"

#include <gtest/gtest.h>

#include <string>

using VCtrl::Ctrl;
using VCtrl::CtrlStyle;
using VCtrl::GraphicsContext;
using VCtrl::GraphicsRect;
using VCtrl::SColour;
using VCtrl::TPoint;
using VCtrl::VColour;
using VCtrl::VFont;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VString;
using StyleRef = VObjectRef<CtrlStyle>;

namespace {

StyleRef NewStyle()
{
    return VFoundation::MakeRef<CtrlStyle>();
}

// A style class with two attributes of its own after the base ones.
class GradientStyle : public CtrlStyle
{
public:
    V_DECLARE_CLASS(GradientStyle)
    explicit GradientStyle(VFoundation::VClass* cls = nullptr) : CtrlStyle(cls ? cls : TheClass()) {}
    // Answers the two indices that follow the base ones and hands every other index to the base
    // class. Both out parameters may be null, so each is tested before it is written.
    const char* GetAttributeInformation(unsigned index, Type* type = nullptr,
                                        CtrlStyleAttribute* value = nullptr) const override
    {
        if (index != 32 && index != 33) return CtrlStyle::GetAttributeInformation(index, type, value);
        if (type) *type = CtrlStyleAttribute::kPoint;
        if (value) value->SetAttribute(TPoint<int>(0, 0));
        return index == 32 ? "pntStart" : "pntEnd";
    }
    // The range is half open and covers this class's own attributes: 32 and 33, with 34 as the
    // end.
    void GetAttributeRange(unsigned& first, unsigned& end) const override
    {
        first = 32;
        end = 34;
    }
};

// Brings the library up before every test and takes it down afterwards, so styles and controls may
// be created inside the test bodies but not before SetUp has run.
class StyleTable : public testing::Test
{
protected:
    void SetUp() override { VCtrl::InitializeLibrary(); }
    void TearDown() override { VCtrl::UninitializeLibrary(); }
};

// The text the stored form gives a value: one way to compare every type.
std::string TextOf(const CtrlStyleAttribute& value, CtrlStyle& style, unsigned index)
{
    // Stores the value under a throwaway key in a fresh node and reads it back as text, so that
    // flags, colours, numbers and enumerations can be compared in one table.
    VFoundation::SerializationNode node("CtrlStyle");
    value.Store(node, SString("k"), index, &style);
    return node.GetAttributeAsString(SString("k")).StdString();
}

} // namespace

V_IMPLEMENT_CLASS(GradientStyle, CtrlStyle)

TEST_F(StyleTable, ANewStyleAnswersEveryBaseDefault)
{
    using A = CtrlStyleAttribute;
    struct Row
    {
        const char* key;
        A::ECtrlStyleAttributeType type;
        std::string text; // the default as stored, or empty for a font
    };
    // Takes the expected text from the same colour functions, so the table follows a changed
    // standard colour. The real defaults are literal: 0.699999988079071 is what 0.7 becomes as a
    // float, printed in full.
    auto colour = [](const SColour& c) { return c.GetAsString(true).StdString(); };
    const Row rows[] = {
        {"optDrawShadow", A::kBool, "false"},
        {"optDrawBorder", A::kBool, "true"},
        {"optDrawText", A::kBool, "true"},
        {"optRoundTopLeft", A::kBool, "true"},
        {"optRoundTopRight", A::kBool, "true"},
        {"optRoundBottomLeft", A::kBool, "true"},
        {"optRoundBottomRight", A::kBool, "true"},
        {"colBorder", A::kColour, colour(VColour::StandardControlBorder())},
        {"colAltBorder", A::kColour, colour(VColour::StandardControlBorderDarker())},
        {"colFill", A::kColour, colour(VColour::StandardControlBackground())},
        {"colAltFill", A::kColour, colour(VColour::StandardControlHighlight())},
        {"colFillHighlight", A::kColour, colour(VColour::StandardControlHighlightDarker())},
        {"colText", A::kColour, colour(VColour::StandardControlText())},
        {"colAltText", A::kColour, colour(VColour::StandardControlText())},
        {"colDisabledOverlay", A::kColour, colour(VColour::StandardControlBackground().GetAlphaCopy(0.5f))},
        {"realDisabledAlpha", A::kReal, "0.699999988079071"},
        {"realCornerRounding", A::kReal, "0"},
        {"realBorderWidth", A::kReal, "1"},
        {"realTextOffset", A::kReal, "0"},
        {"realShadowOpacity", A::kReal, "1"},
        {"realShadowAngle", A::kReal, "135"},
        {"realShadowSize", A::kReal, "3"},
        {"realShadowDistance", A::kReal, "3"},
        {"realShadowBlur", A::kReal, "0.25"},
        {"realMacroValueScalar", A::kReal, "200"},
        {"realMicroValueScaler", A::kReal, "2000"},
        {"font", A::kFont, ""},
        {"enumDisabledDrawMode", A::kEnum, "AlphaOut"},
        {"enumTextHorizontalAlign", A::kEnum, "center"},
        {"enumTextVerticalAlign", A::kEnum, "center"},
        {"enumTextShortenAlgorithm", A::kEnum, "none"},
        {"enumShadowStyle", A::kEnum, "Blurred"},
    };
    // A row's position is its attribute index. An attribute added to the base stops the build here
    // until it has a row.
    static_assert(std::size(rows) == CtrlStyle::kNumBaseAttributes);
    StyleRef style = NewStyle();
    for (unsigned i = 0; i < std::size(rows); ++i)
    {
        SCOPED_TRACE(rows[i].key);
        // Starts as a type that no row uses, so a call that leaves it unwritten fails the
        // comparison below.
        A::ECtrlStyleAttributeType type = A::kInt;
        A value;
        const char* key = style->GetAttributeInformation(i, &type, &value);
        // Must stop the test, since building a string from a null key is undefined.
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(std::string(key), rows[i].key);
        EXPECT_EQ(type, rows[i].type);
        EXPECT_EQ(value.GetType(), rows[i].type);
        // A font default has no text in the table; its name and size are checked through the
        // getter further down.
        if (type != A::kFont)
        {
            EXPECT_EQ(TextOf(value, *style, i), rows[i].text);
        }
    }
    EXPECT_EQ(style->GetAttributeInformation(32), nullptr);
    // 9 is neither of the expected bounds, so both have to be written.
    unsigned first = 9, end = 9;
    style->GetAttributeRange(first, end);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(end, 32u);

    // The getters reach the same defaults with no parent to ask.
    EXPECT_EQ(style->GetFloatAttribute(CtrlStyle::realShadowAngle), 135.0f);
    EXPECT_EQ(style->GetColourAttribute(CtrlStyle::colDisabledOverlay),
              VColour::StandardControlBackground().GetAlphaCopy(0.5f));
    // Half of 255 is 127.5, which is cut down and not rounded up.
    EXPECT_EQ(style->GetColourAttribute(CtrlStyle::colDisabledOverlay).iAlpha(), 127);
    EXPECT_TRUE(style->GetBoolAttribute(CtrlStyle::optDrawBorder));
    EXPECT_EQ(style->GetEnumAttribute(CtrlStyle::enumDisabledDrawMode), 1);
    VObjectRef<VFont> font = style->GetFontAttribute(CtrlStyle::font);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetFontName(), SString("Tahoma"));
    EXPECT_EQ(font->GetSize(), 12);
    // The first font is still held here, so the second cannot turn up at a freed address and look
    // equal by chance.
    EXPECT_NE(style->GetFontAttribute(CtrlStyle::font).get(), font.get()) << "a new default font each time";
    // A default is an answer for the getters but not a held value; HasAttribute looks at the style
    // and its parents.
    EXPECT_FALSE(style->HasAttribute(CtrlStyle::colFill));

    // An index without a key answers the empty values.
    EXPECT_EQ(style->GetIntAttribute(50), 0);
    EXPECT_EQ(style->GetRectAttribute(50), CtrlStyle::ms_nullRect);
    EXPECT_EQ(style->GetPointAttribute(50), CtrlStyle::ms_nullPoint);
    EXPECT_EQ(style->GetColourAttribute(50), CtrlStyle::ms_nullColour);
    EXPECT_FALSE(style->GetImageAttribute(50));
    EXPECT_FALSE(style->GetFontAttribute(50));
}

TEST_F(StyleTable, LookupsTakeTheFirstParentThatHoldsTheValue)
{
    const SColour red(255, 0, 0, 255), blue(0, 0, 255, 255), green(0, 255, 0, 255);
    StyleRef lacking = NewStyle();
    // Gives this parent a table of its own in which the text colour is empty. The search has to go
    // on past such a slot to the next parent.
    lacking->SetAttribute(CtrlStyle::realBorderWidth, 2.0f);
    StyleRef holdsRed = NewStyle();
    holdsRed->SetAttribute(CtrlStyle::colText, red);
    StyleRef holdsBlue = NewStyle();
    holdsBlue->SetAttribute(CtrlStyle::colText, blue);

    StyleRef style = NewStyle();
    style->AddParentStyle(StyleRef()); // null parents are skipped
    style->AddParentStyle(lacking);
    style->AddParentStyle(holdsRed);
    style->AddParentStyle(holdsBlue);
    // The null parent is kept in the list, so a walk over the parents has to expect it.
    EXPECT_EQ(style->GetParentStyles().size(), 4u);
    EXPECT_EQ(style->GetColourAttribute(CtrlStyle::colText), red);
    EXPECT_EQ(style->GetFloatAttribute(CtrlStyle::realBorderWidth), 2.0f);

    // A grandparent's value is found, and the style's own value wins.
    StyleRef grandparent = NewStyle();
    grandparent->SetAttribute(CtrlStyle::colFill, green);
    // Linked in after lacking became a parent itself. The value is found all the same, because a
    // lookup walks the parents when it is asked and nothing is copied at linking time.
    lacking->AddParentStyle(grandparent);
    EXPECT_TRUE(style->HasAttribute(CtrlStyle::colFill));
    EXPECT_EQ(style->GetColourAttribute(CtrlStyle::colFill), green);
    style->SetAttribute(CtrlStyle::colFill, blue);
    EXPECT_EQ(style->GetColourAttribute(CtrlStyle::colFill), blue);
    // Clearing removes the style's own value, and the inherited one shows through again.
    style->ClearAttribute(CtrlStyle::colFill);
    EXPECT_EQ(style->GetColourAttribute(CtrlStyle::colFill), green);

    // The getters return copies, not the stored values.
    SColour copy = style->GetColourAttribute(CtrlStyle::colText);
    copy.iSetRGBA(1, 1, 1, 1);
    EXPECT_EQ(holdsRed->GetColourAttribute(CtrlStyle::colText), red);

    // A value found in a parent is read as the getter's type, unchecked.
    EXPECT_FALSE(style->GetBoolAttribute(CtrlStyle::colText));
}

TEST_F(StyleTable, TheTableGrowsInStepsOf32AndClearingKeepsItsSize)
{
    struct Case
    {
        unsigned before; // an index set first, or 0 for none
        // Needed beside the index because 0 is a valid index and cannot itself mean that none is
        // set.
        bool setBefore;
        unsigned index;
        size_t size;
    };
    // The size is the next multiple of 32 above the index: 31 fits in 32, 32 needs 64, and 100
    // needs (100/32 + 1) * 32 = 128. The second case sets index 0 first and so grows an existing
    // table instead of making a new one.
    const Case cases[] = {
        {0, false, 5, 32}, {0, true, 32, 64}, {0, false, 40, 64}, {0, false, 31, 32}, {0, false, 100, 128},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        StyleRef style = NewStyle();
        if (c.setBefore) style->SetAttribute(c.before, 1);
        style->SetAttribute(c.index, 7);
        EXPECT_EQ(style->GetAttributeTableSize(), c.size);
        EXPECT_EQ(style->GetIntAttribute(c.index), 7);
    }
    StyleRef style = NewStyle();
    style->SetAttribute(40, 3);
    // Growing leaves the other 63 slots empty; a slot without a value answers null.
    for (unsigned i = 0; i < 64; ++i) EXPECT_EQ(style->GetOwnAttribute(i) != nullptr, i == 40) << i;
    style->ClearAttribute(40);
    EXPECT_EQ(style->GetAttributeTableSize(), 64u);
    EXPECT_FALSE(style->HasAttribute(40));
    style->ClearAttribute(500); // past the table: nothing
    EXPECT_EQ(style->GetAttributeTableSize(), 64u);
}

TEST_F(StyleTable, EnumerationTextsInEveryMode)
{
    StyleRef style = NewStyle();
    // Indices 27 to 31 are the enumerations that close the base table, and a text's place in its
    // list is its stored value.
    const struct
    {
        unsigned index;
        std::vector<std::string> texts;
    } enums[] = {
        {27, {"NormalDrawing", "AlphaOut", "ColourOverlay"}},
        {28, {"left", "center", "right"}},
        {29, {"top", "center", "bottom"}},
        {30, {"none", "lessUsed", "middle", "end"}},
        {31, {"Blurred", "Solid"}},
    };
    for (const auto& e : enums)
    {
        SCOPED_TRACE(e.index);
        unsigned char value = 9;
        VString text("untouched");
        // The last argument asks for the count alone. The one before it picks the direction
        // otherwise: true turns the value into text, false the text into a value.
        EXPECT_EQ(style->GetEnumAndStringMapping(e.index, value, text, false, true), e.texts.size());
        EXPECT_EQ(value, 9);
        EXPECT_EQ(text.StdString(), "untouched");
        for (size_t i = 0; i < e.texts.size(); ++i)
        {
            value = static_cast<unsigned char>(i);
            EXPECT_EQ(style->GetEnumAndStringMapping(e.index, value, text, true, false), 0u);
            EXPECT_EQ(text.StdString(), e.texts[i]);
            // Larger than any value in the lists, so the old number cannot pass for the result of
            // the lookup.
            value = 9;
            VString name(e.texts[i].c_str());
            style->GetEnumAndStringMapping(e.index, value, name, false, false);
            EXPECT_EQ(value, i);
        }
        // Past the list the text stays as it was.
        value = static_cast<unsigned char>(e.texts.size());
        text = VString("kept");
        style->GetEnumAndStringMapping(e.index, value, text, true, false);
        EXPECT_EQ(text.StdString(), "kept");
    }
    // Byte-exact: "Center" is no "center", and the value stays.
    unsigned char value = 2;
    VString text("Center");
    style->GetEnumAndStringMapping(28, value, text, false, false);
    EXPECT_EQ(value, 2);
    // An index that is no enumeration counts 0 and changes nothing.
    text = VString("center");
    EXPECT_EQ(style->GetEnumAndStringMapping(7, value, text, false, true), 0u);
    style->GetEnumAndStringMapping(7, value, text, false, false);
    style->GetEnumAndStringMapping(7, value, text, true, false);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(text.StdString(), "center");

    EXPECT_EQ(Ctrl::ToString(Ctrl::ColourOverlay), SString("ColourOverlay"));
    EXPECT_EQ(Ctrl::CreateDisabledDrawModeMap().size(), 3u);
}

TEST_F(StyleTable, ASubclassAnswersItsOwnIndicesAndDefaults)
{
    StyleRef base = NewStyle();
    base->SetAttribute(CtrlStyle::colFill, SColour(1, 2, 3, 255));
    VObjectRef<GradientStyle> gradient = GradientStyle::NewTyped();
    gradient->AddParentStyle(base);
    unsigned first = 0, end = 0;
    // The subclass reports its own two indices alone, although it still answers the base keys, as
    // index 9 shows below.
    gradient->GetAttributeRange(first, end);
    EXPECT_EQ(first, 32u);
    EXPECT_EQ(end, 34u);
    EXPECT_STREQ(gradient->GetAttributeInformation(33), "pntEnd");
    EXPECT_STREQ(gradient->GetAttributeInformation(9), "colFill");
    // The default comes from the style first asked, though its parent has none.
    EXPECT_EQ(gradient->GetPointAttribute(32), TPoint<int>(0, 0));
    // The base style has no key for index 32, so it falls back to the null point.
    EXPECT_EQ(base->GetPointAttribute(32), CtrlStyle::ms_nullPoint);
    EXPECT_EQ(gradient->GetColourAttribute(CtrlStyle::colFill), SColour(1, 2, 3, 255));
}

TEST_F(StyleTable, AppendingTakesOnlyTheOthersOwnValues)
{
    StyleRef parent = NewStyle();
    parent->SetAttribute(CtrlStyle::colText, SColour(9, 9, 9, 255));
    StyleRef other = NewStyle();
    other->AddParentStyle(parent);
    other->SetAttribute(CtrlStyle::realCornerRounding, 4.0f);
    // Index 40 lies past the 32 entries the receiver has so far, so appending has to grow its
    // table as well.
    other->SetAttribute(40, 12);
    StyleRef style = NewStyle();
    style->SetAttribute(CtrlStyle::realCornerRounding, 1.0f);
    style->SetAttribute(CtrlStyle::optDrawBorder, false);
    // A value the other holds replaces the receiver's, 4.0 over 1.0. One it lacks, the border
    // flag, stays. The other's parent list is not taken over either.
    style->AppendAttributesFromStyle(other);
    style->AppendAttributesFromStyle(StyleRef());
    EXPECT_EQ(style->GetFloatAttribute(CtrlStyle::realCornerRounding), 4.0f);
    EXPECT_FALSE(style->GetBoolAttribute(CtrlStyle::optDrawBorder));
    EXPECT_EQ(style->GetIntAttribute(40), 12);
    EXPECT_FALSE(style->HasAttribute(CtrlStyle::colText)) << "the other's parents are not asked";
    EXPECT_TRUE(style->GetParentStyles().empty());
}

TEST_F(StyleTable, AParentThatWouldCloseACycleIsRefused)
{
    StyleRef a = NewStyle();
    StyleRef b = NewStyle();
    StyleRef c = NewStyle();
    EXPECT_FALSE(a->AddParentStyle(a));
    EXPECT_TRUE(b->AddParentStyle(a));
    EXPECT_TRUE(c->AddParentStyle(b));
    // c leads to b and b to a, so this link would close the ring a, c, b, a, and a lookup for a
    // value nobody holds would never end. The refusal is the false result, and the list stays
    // unchanged.
    EXPECT_FALSE(a->AddParentStyle(c)) << "a is c's grandparent";
    EXPECT_FALSE(a->AddParentStyle(b));
    EXPECT_TRUE(a->GetParentStyles().empty());
    EXPECT_TRUE(c->AddParentStyle(a)) << "a second path to an ancestor is no cycle";
    EXPECT_TRUE(c->AddParentStyle(StyleRef()));
    // The lookups end.
    EXPECT_FALSE(a->HasAttribute(CtrlStyle::colFill));
    EXPECT_FALSE(c->HasAttribute(CtrlStyle::colFill));
    EXPECT_EQ(c->GetFloatAttribute(CtrlStyle::realShadowAngle), 135.0f);
}

TEST_F(StyleTable, WhatControlsReadThroughTheHelpers)
{
    const SColour fallback(5, 6, 7, 8);
    VObjectRef<Ctrl> bare = Ctrl::NewTyped(); // no style: the class style, the application style
    VObjectRef<Ctrl> empty = Ctrl::NewTyped();
    StyleRef emptyStyle = NewStyle(); // no parents: holds nothing
    // A style of its own, even an empty one, keeps the control from the class style, so the
    // helpers end at the caller's fallback.
    empty->SetStyle(emptyStyle);
    VObjectRef<Ctrl> styled = Ctrl::NewTyped();
    StyleRef style = NewStyle();
    style->SetAttribute(CtrlStyle::colText, SColour(1, 2, 3, 4));
    style->SetAttribute(CtrlStyle::realCornerRounding, 6.0f);
    style->SetAttribute(CtrlStyle::optRoundTopRight, false);
    style->SetAttribute(CtrlStyle::optRoundBottomLeft, false);
    style->SetAttribute(CtrlStyle::realBorderWidth, 2.5f);
    style->SetAttribute(CtrlStyle::enumTextHorizontalAlign, static_cast<unsigned char>(2));
    style->SetAttribute(CtrlStyle::enumTextVerticalAlign, static_cast<unsigned char>(0));
    auto titleFont = VFoundation::MakeRef<VFont>(SString("DejaVu Sans"), 9, false);
    style->SetAttribute(CtrlStyle::font, titleFont);
    // Holds a null font on purpose: present as an attribute, empty as a font. The font checks at
    // the end use it.
    style->SetAttribute(40, VObjectRef<VFont>());
    styled->SetStyle(style);

    struct Row
    {
        const char* label;
        const Ctrl* control;
        SColour colour;
        // Negative in some rows to show that the fallback is raised to 0, while 4.0 passes
        // through. A held rounding, 6.0, wins over it.
        float roundingFallback;
        float rounding;
        float border;
        int hAlign, vAlign;
    };
    const SColour appText = VColour::StandardControlText();
    const Row rows[] = {
        {"no control", nullptr, fallback, 4.0f, 4.0f, 1.0f, 0, 2},
        {"no control, negative fallback", nullptr, fallback, -3.0f, 0.0f, 1.0f, 0, 2},
        {"class style", bare.get(), appText, -3.0f, 0.0f, 1.0f, 1, 1},
        {"style holding nothing", empty.get(), fallback, -3.0f, 0.0f, 1.0f, 0, 2},
        {"style holding all", styled.get(), SColour(1, 2, 3, 4), 4.0f, 6.0f, 2.5f, 2, 0},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.label);
        // The class default plays no part in GetColour.
        EXPECT_EQ(CtrlStyle::GetColour(r.control, CtrlStyle::colText, fallback), r.colour);
        EXPECT_EQ(CtrlStyle::GetRounding(r.control, r.roundingFallback), r.rounding);
        // The negative fallback never comes out: without a held width the result is 1, and the
        // styled control gives its own 2.5.
        EXPECT_EQ(CtrlStyle::GetBorderWidth(r.control, -1.0f), r.border);
        EXPECT_EQ(CtrlStyle::GetHorizontalTextAlignment(r.control, GraphicsContext::kAlignLeft), r.hAlign);
        EXPECT_EQ(CtrlStyle::GetVerticalTextAlignment(r.control, GraphicsContext::kAlignBottom), r.vAlign);
    }
    // Starts all false, so the call without a control has to write every corner. The order is top
    // left, top right, bottom left, bottom right.
    bool corners[4] = {false, false, false, false};
    CtrlStyle::GetRoundingOptions(nullptr, corners);
    EXPECT_TRUE(corners[0] && corners[1] && corners[2] && corners[3]);
    CtrlStyle::GetRoundingOptions(styled.get(), corners);
    EXPECT_TRUE(corners[0]);
    EXPECT_FALSE(corners[1]);
    EXPECT_FALSE(corners[2]);
    EXPECT_TRUE(corners[3]);

    // Fonts: the held one, else the shared default font.
    VFont* shared = static_cast<VFont*>(VFoundation::VClass::Singleton(VFont::TheClass()));
    EXPECT_EQ(CtrlStyle::GetFont(styled.get(), CtrlStyle::font).get(), titleFont.get());
    EXPECT_EQ(CtrlStyle::GetFont(styled.get(), 40).get(), shared) << "a held null font";
    EXPECT_EQ(CtrlStyle::GetFont(empty.get(), CtrlStyle::font).get(), shared);
    EXPECT_EQ(CtrlStyle::GetFont(nullptr, CtrlStyle::font).get(), shared);
}

TEST_F(StyleTable, TheTextRectMovesByTheOffset)
{
    struct Case
    {
        float offset; // negative: no offset held
        int align;
        GraphicsRect expected;
    };
    // An offset of 5 moves a left or centred text to x = 5 and a right one to x = -5, and takes 5
    // off the width both times. With 120 the width stops at 0 but x still moves the whole way.
    // Alignment 3 is none of the three and gives an empty rect.
    const Case cases[] = {
        {-1.0f, 0, {0, 0, 100, 20}},  {5.0f, 0, {5, 0, 95, 20}},   {5.0f, 1, {5, 0, 95, 20}},
        {5.0f, 2, {-5, 0, 95, 20}},   {120.0f, 0, {120, 0, 0, 20}}, {120.0f, 2, {-120, 0, 0, 20}},
        {5.0f, 3, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.offset << " align " << c.align);
        VObjectRef<Ctrl> control = Ctrl::NewTyped();
        StyleRef style = NewStyle();
        // A negative offset leaves the attribute unset, so that case covers a style that holds no
        // offset.
        if (c.offset >= 0.0f) style->SetAttribute(CtrlStyle::realTextOffset, c.offset);
        style->SetAttribute(CtrlStyle::enumTextHorizontalAlign, static_cast<unsigned char>(c.align));
        control->SetStyle(style);
        const GraphicsRect r = CtrlStyle::ComputeTextRect(control.get(), GraphicsRect(0, 0, 100, 20));
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
    }
    const GraphicsRect none = CtrlStyle::ComputeTextRect(nullptr, GraphicsRect(1, 2, 3, 4));
    EXPECT_EQ(none.x, 1.0f);
    EXPECT_EQ(none.width, 3.0f);
}

TEST_F(StyleTable, TextIsShortenedOnlyByAHeldAlgorithm)
{
    VCtrl::TestSupport::RecordingGraphicsContext context; // 10 units a character
    // 19 characters at 10 units make 190, well over both the 50 passed below and the control's own
    // 60.
    const SString text("Kick drum long name");
    VObjectRef<Ctrl> control = Ctrl::NewTyped();
    control->SetRect(0, 0, 60, 20);
    StyleRef style = NewStyle();
    control->SetStyle(style);
    EXPECT_EQ(CtrlStyle::ShortenStringUsingTextAttributes(control.get(), text, context, 50.0f), text)
        << "no algorithm held";
    EXPECT_EQ(CtrlStyle::ShortenStringUsingTextAttributes(nullptr, text, context, 50.0f), text);
    style->SetAttribute(CtrlStyle::enumTextShortenAlgorithm, static_cast<unsigned char>(0));
    EXPECT_EQ(CtrlStyle::ShortenStringUsingTextAttributes(control.get(), text, context, 50.0f), text)
        << "\"none\" even when it does not fit";
    style->SetAttribute(CtrlStyle::enumTextShortenAlgorithm, static_cast<unsigned char>(GraphicsContext::kReductionEnd));
    // The expected text comes from the context itself, so the test does not depend on how a
    // shortened text looks.
    const SString expected = context.ReduceStringToFillTextArea(50.0f, text, VFont(), GraphicsContext::kReductionEnd);
    // Makes sure that something was cut; otherwise the next comparison would also hold for the
    // unchanged text.
    EXPECT_LT(expected.GetLength(), text.GetLength());
    EXPECT_EQ(CtrlStyle::ShortenStringUsingTextAttributes(control.get(), text, context, 50.0f), expected);
    // A negative width is the control's own.
    const SString own = context.ReduceStringToFillTextArea(60.0f, text, VFont(), GraphicsContext::kReductionEnd);
    EXPECT_EQ(CtrlStyle::ShortenStringUsingTextAttributes(control.get(), text, context, -1.0f), own);
}
