// The installer's style sheet: every style's own attributes, class and parent
// read back through the registry, values inherited through parents, a second
// build that updates the registered objects, and the lookups.
#include "ButtonRenderers.h"
#include "CtrlStyle.h"
#include "CtrlTableViewPanelStyle.h"
#include "GradientPanelStyle.h"
#include "InstallerStyleSheet.h"
#include "VColour.h"
#include "VCtrlLibrary.h"
#include "VFont.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

using VCtrl::CtrlStyle;
using VCtrl::SColour;
using VCtrl::TPoint;
using VCtrl::VColour;
using VFoundation::SString;

namespace {

// The face name is not part of the value because ExpectOwnValue requires the same one for every
// font.
struct FontValue
{
    int size;
    bool bold;
};
using Value = std::variant<bool, unsigned char, float, SColour, TPoint<int>, FontValue>;

// The index counts within the attribute table of the row's style class, so an index taken from a
// derived class fits only rows of that class.
struct Attribute
{
    unsigned index;
    // The type held here decides which getter reads the attribute. That is why literals need their
    // exact type: 3.0f is read as a float, and a 0 meant as an enum is cast to unsigned char.
    Value value;
};

// A row must list every attribute the style holds itself, because the number of entries is
// compared as well as their values. Inherited attributes do not belong here.
struct StyleRow
{
    const char* name;
    const char* className;
    const char* parent; // null: none
    std::vector<Attribute> attributes;
};

// The colours are written out as numbers and not read from the sheet, so a change on one side
// alone makes a comparison fail.
const SColour kTransparent(0, 0, 0, 0);
const SColour kWhite(255, 255, 255, 255);
const SColour kLightGrey(192, 192, 192, 255);
const SColour kDarkGrey(64, 64, 64, 255);
const SColour kRed(220, 22, 22, 255);
const SColour kGreen(82, 202, 82, 255);
const SColour kBlue(37, 112, 226, 255);

// The order of the rows matters: the test of the second build addresses LabelStyle as row 0 and
// WarningLabelStyle as row 8. A row inserted before them shifts those positions.
std::vector<StyleRow> ExpectedSheet()
{
    using S = CtrlStyle;
    using Tick = VCtrl::CheckBoxButtonRendererStyle;
    using Table = VCtrl::CtrlTableViewPanelStyle;
    // Computed with the library's own function, so the test checks which colour and factor the
    // sheet uses, not the darkening itself.
    const SColour darkText = kDarkGrey.GetDarkerCopy(0.4f);
    // Typed as unsigned char so that the variant stores them as enum values.
    const unsigned char left = 0, centre = 1, right = 2;
    return {
        {"LabelStyle", "CtrlStyle", "ApplicationStyle",
         {{S::font, FontValue {12, false}}, {S::colFill, kTransparent}, {S::enumTextHorizontalAlign, left},
          {S::optDrawBorder, false}}},
        {"SmallLabelStyle", "CtrlStyle", "LabelStyle", {{S::font, FontValue {10, false}}}},
        {"TinyLabelStyle", "CtrlStyle", "LabelStyle", {{S::font, FontValue {8, false}}}},
        {"BoldLabelStyle", "CtrlStyle", "LabelStyle", {{S::font, FontValue {12, true}}}},
        {"RightLabelStyle", "CtrlStyle", "LabelStyle", {{S::enumTextHorizontalAlign, right}}},
        {"BoldRightLabelStyle", "CtrlStyle", "BoldLabelStyle", {{S::enumTextHorizontalAlign, right}}},
        {"CenterLabelStyle", "CtrlStyle", "LabelStyle", {{S::enumTextHorizontalAlign, right}}},
        {"BoldCenterLabelStyle", "CtrlStyle", "BoldLabelStyle", {{S::enumTextHorizontalAlign, centre}}},
        {"WarningLabelStyle", "CtrlStyle", "LabelStyle", {{S::colText, kRed}}},
        {"BoldWarningLabelStyle", "CtrlStyle", "BoldLabelStyle", {{S::colText, kRed}}},
        {"CAWarningLabelStyle", "CtrlStyle", "WarningLabelStyle", {{S::enumTextHorizontalAlign, centre}}},
        {"CABoldWarningLabelStyle", "CtrlStyle", "BoldWarningLabelStyle", {{S::enumTextHorizontalAlign, centre}}},
        {"ListBoxStyle", "CtrlStyle", "LabelStyle",
         {{S::optDrawBorder, true}, {S::realCornerRounding, 3.0f}, {S::colFill, kWhite}}},
        {"ButtonStyle", "CtrlStyle", "ApplicationStyle",
         {{S::optDrawBorder, false}, {S::font, FontValue {12, false}}, {S::enumTextHorizontalAlign, centre},
          {S::colFill, kLightGrey}, {S::colAltFill, kBlue}, {S::colText, darkText}, {S::colAltText, kLightGrey},
          {S::realCornerRounding, 3.0f}}},
        {"TextBoxStyle", "CtrlStyle", "ApplicationStyle",
         {{S::optDrawBorder, false}, {S::font, FontValue {12, false}}, {S::enumTextHorizontalAlign, left},
          {S::colBorder, kDarkGrey}, {S::colFill, kLightGrey}, {S::colText, darkText},
          {S::realCornerRounding, 3.0f}, {S::realTextOffset, 5.0f}}},
        {"CompleteTickStyle", "CheckBoxButtonRendererStyle", "ApplicationStyle",
         {{S::enumDisabledDrawMode, static_cast<unsigned char>(0)}, {S::colFill, kGreen}, {S::colAltFill, kGreen},
          {S::colText, kWhite}, {S::colAltText, kWhite}, {S::optDrawBorder, false}, {Tick::colTick, kWhite},
          {S::realCornerRounding, 75.0f}, {Tick::realTickLineWidth, 15.0f}}},
        {"RootStyle", "GradientPanelStyle", "ApplicationStyle",
         {{VCtrl::GradientPanelStyle::pntStart, TPoint<int>(45, 0)},
          {VCtrl::GradientPanelStyle::pntEnd, TPoint<int>(65, 100)},
          {S::colAltFill, SColour(237, 237, 237, 255)}, {S::colFill, SColour(250, 250, 250, 255)}}},
        {"ScrollbarStyle", "CtrlStyle", "ApplicationStyle",
         {{S::optDrawBorder, false}, {S::colFill, kDarkGrey}, {S::realCornerRounding, 3.0f}}},
        {"TableViewStyle", "CtrlTableViewPanelStyle", nullptr,
         {{Table::optDrawColDividers, true}, {Table::colColSelection, SColour(0, 228, 161, 255)},
          {Table::colColDivider, kTransparent}, {Table::colRowDivider, SColour(100, 100, 100, 255)},
          {Table::colRowSelection, SColour(255, 200, 200, 255)}, {S::colAltFill, kLightGrey.GetAlphaCopy(0.2f)},
          {Table::optColourAlternate, true}, {S::realCornerRounding, 3.0f}}},
        {"SlideShowStyle", "CtrlStyle", "ApplicationStyle", {{S::optDrawBorder, false}, {S::realCornerRounding, 3.0f}}},
        {"ProgressBarStyle", "CtrlStyle", "ApplicationStyle",
         {{S::optDrawBorder, true}, {S::realCornerRounding, 3.0f}, {S::colFill, kTransparent},
          {S::colAltFill, kBlue}}},
    };
}

// The style's own value at the index matches.
void ExpectOwnValue(const CtrlStyle& style, const Attribute& attribute)
{
    SCOPED_TRACE("attribute " + std::to_string(attribute.index));
    // The getters below also answer inherited values, so a missing attribute could pass when a
    // parent happens to hold the same value. Asking for the own attribute first rules that out and
    // ends the check when there is none.
    ASSERT_NE(style.GetOwnAttribute(attribute.index), nullptr);
    // The lambda is instantiated once for each type in the variant. The constexpr branches are
    // needed because a bool, for instance, has no x or size to compile against.
    std::visit(
        [&](const auto& expected) {
            using T = std::decay_t<decltype(expected)>;
            if constexpr (std::is_same_v<T, bool>)
                EXPECT_EQ(style.GetBoolAttribute(attribute.index), expected);
            else if constexpr (std::is_same_v<T, unsigned char>)
                EXPECT_EQ(style.GetEnumAttribute(attribute.index), expected);
            else if constexpr (std::is_same_v<T, float>)
                EXPECT_FLOAT_EQ(style.GetFloatAttribute(attribute.index), expected);
            else if constexpr (std::is_same_v<T, SColour>)
                EXPECT_TRUE(style.GetColourAttribute(attribute.index) == expected);
            else if constexpr (std::is_same_v<T, TPoint<int>>)
            {
                EXPECT_EQ(style.GetPointAttribute(attribute.index).x, expected.x);
                EXPECT_EQ(style.GetPointAttribute(attribute.index).y, expected.y);
            }
            else
            {
                const auto font = style.GetFontAttribute(attribute.index);
                // Leaves only the lambda, before the empty reference would be used. The caller
                // goes on with the next attribute.
                ASSERT_TRUE(font);
                EXPECT_EQ(font->GetFontName().StdString(), "Tahoma");
                EXPECT_EQ(font->GetSize(), expected.size);
                EXPECT_EQ(font->IsBold(), expected.bold);
            }
        },
        attribute.value);
}

// Starts the library but leaves building the sheet to each test, since the lookup test needs the
// state before it. That check also relies on TearDown dropping the styles of earlier tests when
// they share a process.
class InstallerStyleSheet : public testing::Test
{
protected:
    void SetUp() override { VCtrl::InitializeLibrary(); }
    void TearDown() override { VCtrl::UninitializeLibrary(); }
};

// A null style gets a readable name, so a failed lookup appears as a mismatch in the output and
// does not end in a null dereference.
std::string NameOf(const CtrlStyle* style)
{
    return style ? style->GetObjectName().StdString() : std::string("(none)");
}

TEST_F(InstallerStyleSheet, EveryStyleHoldsItsClassParentAndAttributes)
{
    BuildInstallerStyleSheet();
    for (const StyleRow& row : ExpectedSheet())
    {
        SCOPED_TRACE(row.name);
        const auto style = CtrlStyle::FindStyleWithName(SString(row.name));
        // A missing style ends the whole test, so the rows after it are not checked in that run.
        ASSERT_TRUE(style);
        // Attribute getters alone would not notice a style made as the base class, so the class
        // name is compared too.
        EXPECT_STREQ(style->ClassName(), row.className);
        const auto& parents = style->GetParentStyles();
        if (row.parent)
        {
            ASSERT_EQ(parents.size(), 1u);
            EXPECT_EQ(NameOf(parents[0].get()), row.parent);
            if (std::string(row.parent) == "ApplicationStyle")
            {
                // An equal name could belong to another object, so the parent must also be the
                // very object that GetApplicationStyle answers.
                EXPECT_EQ(parents[0].get(), CtrlStyle::GetApplicationStyle().get());
            }
        }
        else
            EXPECT_TRUE(parents.empty());
        // Counts the slots the style fills itself. Together with the value checks, an equal count
        // means there is no attribute beyond the row, provided the row names no index twice.
        // SmallLabelStyle, for example, must hold exactly 1 and LabelStyle 4.
        size_t held = 0;
        for (unsigned index = 0; index < style->GetAttributeTableSize(); ++index)
            held += style->GetOwnAttribute(index) ? 1 : 0;
        EXPECT_EQ(held, row.attributes.size()) << "the style holds only the attributes of its row";
        for (const Attribute& attribute : row.attributes) ExpectOwnValue(*style, attribute);
    }
}

TEST_F(InstallerStyleSheet, InheritedValuesComeThroughTheParents)
{
    BuildInstallerStyleSheet();
    const auto small = GetSmallLabelStyle();
    ASSERT_TRUE(small);
    // The small label holds nothing but a font, so fill and alignment are answered by LabelStyle.
    EXPECT_TRUE(small->GetColourAttribute(CtrlStyle::colFill) == kTransparent);
    EXPECT_EQ(small->GetEnumAttribute(CtrlStyle::enumTextHorizontalAlign), 0);
    // Its own font hides the parent's size of 12.
    EXPECT_EQ(small->GetFontAttribute(CtrlStyle::font)->GetSize(), 10);

    // Red from the warning label, centred by itself.
    const auto caWarning = GetCAWarningLabelStyle(false);
    EXPECT_TRUE(caWarning->GetColourAttribute(CtrlStyle::colText) == kRed);
    EXPECT_EQ(caWarning->GetEnumAttribute(CtrlStyle::enumTextHorizontalAlign), 1);
    const auto caBold = GetCAWarningLabelStyle(true);
    // The red comes from the direct parent, BoldWarningLabelStyle. The bold font comes from one
    // level further up, BoldLabelStyle, so this also covers a chain of two steps.
    EXPECT_TRUE(caBold->GetColourAttribute(CtrlStyle::colText) == kRed);
    EXPECT_TRUE(caBold->GetFontAttribute(CtrlStyle::font)->IsBold());

    EXPECT_EQ(GetCenterLabelStyle(false)->GetEnumAttribute(CtrlStyle::enumTextHorizontalAlign), 2);
    EXPECT_EQ(GetCenterLabelStyle(true)->GetEnumAttribute(CtrlStyle::enumTextHorizontalAlign), 1);
    EXPECT_TRUE(GetCenterLabelStyle(true)->GetFontAttribute(CtrlStyle::font)->IsBold());

    // Without a parent the table style answers its class defaults.
    const auto table = GetTableViewStyle();
    CtrlStyleAttribute fallback;
    // The default is asked of the class and not written here, so the check does not depend on what
    // it is. The row of this style does not list the attribute, so nothing of its own can answer
    // instead.
    table->GetAttributeInformation(VCtrl::CtrlTableViewPanelStyle::optDrawRowDividers, nullptr, &fallback);
    EXPECT_EQ(table->GetBoolAttribute(VCtrl::CtrlTableViewPanelStyle::optDrawRowDividers), fallback.GetBoolAttribute());
}

TEST_F(InstallerStyleSheet, ASecondBuildUpdatesTheObjectsControlsHold)
{
    BuildInstallerStyleSheet();
    // The references keep the first build's objects alive. Otherwise a new object could get the
    // address of a freed one and the pointer comparison below would prove nothing.
    std::vector<InstallerStyleRef> held;
    for (const StyleRow& row : ExpectedSheet()) held.push_back(CtrlStyle::FindStyleWithName(SString(row.name)));
    // A control's later change to its style is undone by the next build.
    held[0]->SetAttribute(CtrlStyle::colFill, kRed);
    held[8]->SetAttribute(CtrlStyle::colText, kBlue);
    // Taken between the two builds, so a style registered anew instead of updated would raise the
    // count.
    const size_t registered = CtrlStyle::GetAllRegisteredObjects().GetCount();

    BuildInstallerStyleSheet();
    EXPECT_EQ(CtrlStyle::GetAllRegisteredObjects().GetCount(), registered);
    const auto rows = ExpectedSheet();
    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE(rows[i].name);
        // The name must still lead to the same object. Controls keep references to it and would
        // not see the values of a replacement.
        EXPECT_EQ(CtrlStyle::FindStyleWithName(SString(rows[i].name)).get(), held[i].get());
        for (const Attribute& attribute : rows[i].attributes) ExpectOwnValue(*held[i], attribute);
        // Fails only when a parent is expected and the list is empty, which would make the access
        // to element 0 below invalid. TableViewStyle has neither and passes.
        ASSERT_FALSE(held[i]->GetParentStyles().empty() && rows[i].parent);
        if (rows[i].parent)
        {
            // The parent link must lead to the object now registered under that name, not merely
            // to one with equal values.
            EXPECT_EQ(held[i]->GetParentStyles()[0].get(),
                      CtrlStyle::FindStyleWithName(SString(rows[i].parent)).get());
        }
    }
    // The loop has already compared every attribute. These two lines name the changed ones again,
    // so a failure points straight at them.
    EXPECT_TRUE(held[0]->GetColourAttribute(CtrlStyle::colFill) == kTransparent);
    EXPECT_TRUE(held[8]->GetColourAttribute(CtrlStyle::colText) == kRed);
}

TEST_F(InstallerStyleSheet, LookupsAnswerTheirNamesOrNothing)
{
    // Must run before the build, as it checks that a lookup without a registered style answers an
    // empty reference.
    EXPECT_FALSE(GetButtonStyle()) << "nothing before the sheet is built";
    BuildInstallerStyleSheet();
    // The lookups run while this list is filled, so the sheet has to be built by then. Where a
    // function takes a bool, true selects the bold variant.
    const std::vector<std::pair<InstallerStyleRef, const char*>> lookups = {
        {GetLabelStyle(false), "LabelStyle"},
        {GetLabelStyle(true), "BoldLabelStyle"},
        {GetCenterLabelStyle(false), "CenterLabelStyle"},
        {GetCenterLabelStyle(true), "BoldCenterLabelStyle"},
        {GetWarningLabelStyle(false), "WarningLabelStyle"},
        {GetWarningLabelStyle(true), "BoldWarningLabelStyle"},
        {GetCAWarningLabelStyle(false), "CAWarningLabelStyle"},
        {GetCAWarningLabelStyle(true), "CABoldWarningLabelStyle"},
        {GetSmallLabelStyle(), "SmallLabelStyle"},
        {GetTinyLabelStyle(), "TinyLabelStyle"},
        {GetListBoxStyle(), "ListBoxStyle"},
        {GetButtonStyle(), "ButtonStyle"},
        {GetTextBoxStyle(), "TextBoxStyle"},
        {GetCompleteTickStyle(), "CompleteTickStyle"},
        {GetRootStyle(), "RootStyle"},
        {GetScrollbarStyle(), "ScrollbarStyle"},
        {GetTableViewStyle(), "TableViewStyle"},
        {GetSlideShowStyle(), "SlideShowStyle"},
        {GetProgressBarStyle(), "ProgressBarStyle"},
    };
    // Comparing names shows that each function reaches its own style. An empty result appears as
    // "(none)".
    for (const auto& [style, name] : lookups) EXPECT_EQ(NameOf(style.get()), name);
    // The two right-aligned styles are not in the list above, so they are looked up by name.
    EXPECT_TRUE(CtrlStyle::FindStyleWithName(SString("RightLabelStyle")));
    EXPECT_TRUE(CtrlStyle::FindStyleWithName(SString("BoldRightLabelStyle")));
    // An unknown name gives an empty reference; it neither throws nor creates a style.
    EXPECT_FALSE(CtrlStyle::FindStyleWithName(SString("NoSuchStyle")));
}

} // namespace
