/*
 * Pins how colours clamp, parse, print and convert, how the named standard colours live in a
 * shared registry, and how colour elements survive a trip through an XML file. Plain value tests
 * work on SColour alone, while tests that look names up run in a fixture that rebuilds the
 * registry before and after, because that table is shared by the whole process. Text parsing asks
 * the registry first and falls back to numbers, so the result for a word like "Red" depends on
 * whether the table is built. Nearly all expected values rest on one rule: floats are scaled by
 * 255 and truncated, not rounded.
 */
#include "SColour.h"
#include "VColour.h"

#include "SerializationNode.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

using VCtrl::SColour;
using VCtrl::VColour;
using VFoundation::SString;

namespace {

// Uses EXPECT, so one call reports each channel that differs instead of stopping at the first.
// Failures point into this helper, which is why the looping tests add a SCOPED_TRACE to name the
// case.
void ExpectComponents(const SColour& colour, int red, int green, int blue, int alpha)
{
    EXPECT_EQ(colour.iRed(), red);
    EXPECT_EQ(colour.iGreen(), green);
    EXPECT_EQ(colour.iBlue(), blue);
    EXPECT_EQ(colour.iAlpha(), alpha);
}

// The standard colours as the class builds them, whatever a test before did.
class Colours : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Uninitialising comes first so that names registered by an earlier test are gone before
        // the standard table is built again.
        VColour::UninitializeClass();
        VColour::InitializeClass();
    }
    void TearDown() override
    {
        // Leaves a freshly built table behind, since a test may have emptied it or added names of
        // its own.
        VColour::UninitializeClass();
        VColour::InitializeClass();
    }
};

std::string TempPath(const char* name)
{
    // The process id keeps test processes running side by side from writing to the same file.
    // Within one process the same name gives the same path again.
    return (std::filesystem::temp_directory_path() / (std::string("w-colour-") + std::to_string(::getpid()) + name))
        .string();
}

} // namespace

TEST(SColour, ComponentsStayWithinAByte)
{
    ExpectComponents(SColour(), 0, 0, 0, 255);
    // Integers are clamped, not wrapped: -5 becomes 0, 256 and 1000 become 255. Keeping the low
    // byte would have turned 256 into 0.
    ExpectComponents(SColour(-5, 256, 128, 1000), 0, 255, 128, 255);
    // 0.999 * 255 is 254.745 and gives 254, so only a float of 1.0 or more reaches 255.
    ExpectComponents(SColour(0.999f, 1.0f, -0.5f, 2.0f), 254, 255, 0, 255);
    // A packed number holds red in its lowest byte: 0x99 is red, 0x66 green, 0x33 blue. Alpha
    // comes out as 255 although the top byte is 0.
    ExpectComponents(SColour(0x336699u), 0x99, 0x66, 0x33, 255);
    SColour colour;
    colour.iSetRGBA(1, 2, 3, -9);
    ExpectComponents(colour, 1, 2, 3, 0);
    colour.iSetAlpha(300);
    EXPECT_EQ(colour.iAlpha(), 255);
    EXPECT_FLOAT_EQ(SColour(255, 0, 51, 0).fRed(), 1.0f);
    EXPECT_FLOAT_EQ(SColour(255, 0, 51, 0).fBlue(), 0.2f);
}

TEST(SColour, TextFormsReadBackUnchanged)
{
    const SColour colour(220, 22, 7, 128);
    EXPECT_EQ(colour.GetAsString(true), SString("220, 22, 7, 128"));
    // The hex form puts blue highest and red lowest, 7, 0x16, 0xdc, without padding and without
    // alpha. Hex text is read with red highest, so this form does not read back as the same
    // colour; the decimal form does.
    EXPECT_EQ(colour.GetAsString(false), SString("0x716dc"));
    EXPECT_EQ(SColour(colour.GetAsString(true)), colour);
    EXPECT_EQ(SColour(0, 0, 0, 0).GetAsString(true), SString("0, 0, 0, 0"));
    // A fully transparent black checks that a written alpha of 0 is kept and not taken for a
    // missing one, which would default to 255.
    EXPECT_EQ(SColour(SColour(0, 0, 0, 0).GetAsString(true)), SColour(0, 0, 0, 0));
}

TEST_F(Colours, ColourTexts)
{
    struct Case
    {
        const char* text;
        int red, green, blue, alpha;
    };
    // Numbers are split at commas, or at labels such as "g:", and spaces alone do not separate: "2
    // 2 0" reads as 220, and "10 20 30" reads as 102030, clamped to 255, with green and blue 0.
    // Missing colour channels become 0 and a missing alpha 255. Hex text uses its low 24 bits, so
    // "0x11223344" drops the 0x11 and stays opaque.
    const Case cases[] = {
        {"220, 22, 22", 220, 22, 22, 255},
        {"(220,22,22,255)", 220, 22, 22, 255},
        {"[220, 22, 22]", 220, 22, 22, 255},
        {"{220,22,22,128}", 220, 22, 22, 128},
        {"r:220 g:22 b:22 a:255", 220, 22, 22, 255},
        {"2 2 0, 1, 2", 220, 1, 2, 255},
        {"300, -4, 12abc, 7", 255, 0, 12, 7},
        {"10", 10, 0, 0, 255},
        {"", 0, 0, 0, 255},
        {"junk", 0, 0, 0, 255},
        {"1, 2, 3, 4, 5", 1, 2, 3, 4},
        {"#FF8000", 255, 128, 0, 255},
        {"0x102030", 16, 32, 48, 255},
        {"0x11223344", 0x22, 0x33, 0x44, 255},
        {"#", 0, 0, 0, 255},
        {"0xFFFFFFFFFFFF", 255, 255, 255, 255},
        {"#ff8000", 255, 128, 0, 255},
        {"0xFF8000", 255, 128, 0, 255},
        {"#80FF8000", 255, 128, 0, 255},
        {"#zz", 0, 0, 0, 255},
        // Registered names first, whole text, case-sensitive.
        {"Red", 220, 22, 22, 255},
        {"Transparent", 0, 0, 0, 0},
        {"red", 0, 0, 0, 255},
        {" Red", 0, 0, 0, 255},
        {"StandardControlHighlight", 0, 228, 161, 255},
        {"10 20 30", 255, 0, 0, 255},
        {"r:10 g:20 b:30", 10, 20, 30, 255},
        {"10, -5, 300", 10, 0, 255, 255},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Starts from 9 in each channel, so a channel that the parser leaves unwritten shows up as
        // 9 and not as a plausible 0 or 255.
        SColour colour(9, 9, 9, 9);
        colour.SetWithString(SString(c.text));
        ExpectComponents(colour, c.red, c.green, c.blue, c.alpha);
    }
}

TEST(SColour, GetAsStringReadsBackUnchanged)
{
    for (const SColour& colour : {SColour(0, 0, 0, 0), SColour(255, 255, 255, 255), SColour(1, 2, 3, 4),
                                  SColour(220, 22, 7, 128), SColour(0, 228, 161, 255), SColour(255, 0, 255, 0)})
    {
        SCOPED_TRACE(colour.GetAsString(true).CString());
        EXPECT_EQ(SColour(colour.GetAsString(true)), colour);
    }
}

TEST(SColour, LightenDarkenAlphaAndFloats)
{
    ExpectComponents(SColour(1.0f, 0.5f, 0.0f, 1.0f), 255, 127, 0, 255);
    SColour colour(0, 100, 255, 40);
    colour.Lighten(1.0f);
    // At 1.0 each channel goes half the way to 255: 100 + 155 / 2 is 177.5, truncated to 177.
    // Alpha stays at 40.
    ExpectComponents(colour, 127, 177, 255, 40);
    colour = SColour(255, 100, 1, 40);
    colour.Darken(1.0f);
    // Darkening divides by one plus the amount, so 1.0 halves: 255 gives 127 and 1 gives 0.
    ExpectComponents(colour, 127, 50, 0, 40);
    colour = SColour(10, 20, 30, 40);
    colour.Lighten(0.0f);
    ExpectComponents(colour, 10, 20, 30, 40);

    const SColour base(100, 200, 50, 77);
    ExpectComponents(base.GetLighterCopy(1.0f), 177, 227, 152, 77);
    // With an amount of 3 the divisor is 4: 100 gives 25, 200 gives 50, and 50 gives 12.5,
    // truncated to 12.
    ExpectComponents(base.GetDarkerCopy(3.0f), 25, 50, 12, 77);
    // The amount replaces the alpha and does not scale it: 0.5 * 255 gives 127, where half of the
    // old 77 would have been 38.
    ExpectComponents(base.GetAlphaCopy(0.5f), 100, 200, 50, 127);
    ExpectComponents(base.GetAlphaCopy(2.0f), 100, 200, 50, 255);
    // The copies must leave their source as it was.
    ExpectComponents(base, 100, 200, 50, 77);

    // Truncated before clamping.
    colour.fSetAlpha(0.999f);
    EXPECT_EQ(colour.iAlpha(), 254);
    colour.fSetAlpha(-1.0f);
    EXPECT_EQ(colour.iAlpha(), 0);
}

TEST(SColour, HueAndSaturationOnTheCircleOf359)
{
    struct Case
    {
        SColour start;
        char op; // h: HueShift, s: fSetS
        float amount;
        int red, green, blue, alpha;
    };
    // Both operations leave the result opaque, as the starts with alpha 128 and 9 show. Saturation
    // works against the largest channel: 0.5 on pure red keeps 255 and lifts the others to 127.
    // Grey counts as hue 0, so full saturation turns 128 grey into a dark red, while a hue change
    // does nothing to grey or black, which have no saturation to show it.
    const Case cases[] = {
        // 120 degrees falls just short of the green sector's start.
        {SColour(255, 0, 0, 128), 'h', 120.0f, 1, 255, 0, 255},
        {SColour(128, 128, 128, 255), 'h', 200.0f, 128, 128, 128, 255},
        {SColour(255, 0, 0, 255), 'h', 0.0f, 255, 0, 0, 255},
        // The hue is set, not added.
        {SColour(0, 0, 255, 255), 'h', 0.0f, 255, 0, 0, 255},
        {SColour(0, 0, 0, 255), 'h', 90.0f, 0, 0, 0, 255},
        {SColour(255, 0, 0, 255), 's', 0.5f, 255, 127, 127, 255},
        {SColour(255, 0, 0, 9), 's', 0.0f, 255, 255, 255, 255},
        {SColour(128, 128, 128, 255), 's', 1.0f, 128, 0, 0, 255},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.start.GetAsString(true).CString()) + " " + c.op + std::to_string(c.amount));
        SColour colour = c.start;
        if (c.op == 'h')
        {
            // The copying and the in-place form are held to the same expected numbers, so they
            // cannot drift apart.
            ExpectComponents(c.start.GetHueShiftedCopy(c.amount), c.red, c.green, c.blue, c.alpha);
            colour.HueShift(c.amount);
        }
        else
        {
            colour.fSetS(c.amount);
        }
        ExpectComponents(colour, c.red, c.green, c.blue, c.alpha);
    }
}

TEST(SColour, HLSConversions)
{
    // Starting at -1, outside the valid range, exposes an output that the conversion fails to
    // write.
    float h = -1, l = -1, s = -1;
    SColour::ConvertRGBToHLS(SColour(255, 0, 0, 255), h, l, s);
    EXPECT_FLOAT_EQ(h, 0.0f);
    EXPECT_FLOAT_EQ(l, 0.5f);
    EXPECT_FLOAT_EQ(s, 1.0f);
    SColour::ConvertRGBToHLS(SColour(0, 128, 128, 255), h, l, s);
    // Hue is a fraction of the full circle, so cyan, halfway round, is 0.5. Lightness is the mean
    // of the largest and smallest channel: (128 + 0) / 2 / 255, or 128 / 510.
    EXPECT_NEAR(h, 0.5f, 1e-6f);
    EXPECT_NEAR(l, 128.0f / 510.0f, 1e-6f);
    EXPECT_NEAR(s, 1.0f, 1e-6f);
    SColour::ConvertRGBToHLS(SColour(40, 40, 40, 255), h, l, s);
    EXPECT_FLOAT_EQ(h, 0.0f);
    EXPECT_FLOAT_EQ(s, 0.0f);

    SColour grey(1, 2, 3, 44);
    float hh = 0.3f, ll = 0.5f, ss = 0.0f;
    SColour::ConvertHLSToRGB(grey, hh, ll, ss);
    // With no saturation the hue of 0.3 has no effect, and lightness 0.5 gives 127.5, truncated to
    // 127. The alpha of 44 already in the target is kept.
    ExpectComponents(grey, 127, 127, 127, 44);

    // Back and forth over a spread of colours, alpha untouched.
    for (const SColour& colour : {SColour(220, 22, 22, 255), SColour(0, 228, 161, 10), SColour(37, 112, 226, 255),
                                  SColour(255, 255, 255, 255), SColour(109, 1, 175, 0), SColour(0, 0, 0, 255)})
    {
        SCOPED_TRACE(colour.GetAsString(true).CString());
        SColour::ConvertRGBToHLS(colour, h, l, s);
        // The target gets the alpha beforehand because the conversion back writes only red, green
        // and blue.
        SColour back(0, 0, 0, colour.iAlpha());
        SColour::ConvertHLSToRGB(back, h, l, s);
        // Truncation on the way back can cost one step, so a difference of 1 is accepted.
        EXPECT_NEAR(back.iRed(), colour.iRed(), 1);
        EXPECT_NEAR(back.iGreen(), colour.iGreen(), 1);
        EXPECT_NEAR(back.iBlue(), colour.iBlue(), 1);
        EXPECT_EQ(back.iAlpha(), colour.iAlpha());
    }
}

TEST_F(Colours, TheStandardTableIsSharedNamedAndRegistered)
{
    const auto& all = VColour::GetStandardColours();
    // An ASSERT, because the lines below index into the table. The count must change along with
    // the enumeration when a standard colour is added.
    ASSERT_EQ(all.size(), 47u);
    EXPECT_EQ(VColour::ToString(VColour::kAqua), SString("Aqua"));
    EXPECT_EQ(VColour::ToString(VColour::kStandardControlMenuFill), SString("StandardControlMenuFill"));
    // 47 is one past the last index, the first value that has no name.
    EXPECT_THROW(VColour::ToString(static_cast<VColour::StandardColours>(47)), std::out_of_range);
    for (unsigned i = 0; i < all.size(); ++i)
    {
        const SString& name = VColour::ToString(static_cast<VColour::StandardColours>(i));
        EXPECT_EQ(all[i]->GetObjectName(), name);
        // Compares pointers: the registry must hand out the very object in the table, not an equal
        // copy.
        EXPECT_EQ(VColour::FindNamedColour(name).get(), all[i].get()) << name.CString();
    }
    ExpectComponents(VColour::Blue(), 22, 101, 220, 255);
    ExpectComponents(VColour::StandardControlHighlightDarker(), 18, 180, 132, 255);
    ExpectComponents(VColour::Transparent(), 0, 0, 0, 0);
    ExpectComponents(*all[VColour::kMorvellViolet], 109, 1, 175, 255);
    EXPECT_EQ(&VColour::Red(), all[VColour::kRed].get());
    // Equality ignores names.
    EXPECT_TRUE(VColour::Cyan() == VColour::Aqua());
    EXPECT_TRUE(VColour::LightGrey() == VColour::Silver());

    VFoundation::VObjectRef<VColour> made = VColour::NewTyped();
    ASSERT_TRUE(made);
    ExpectComponents(*made, 0, 0, 0, 255);
    EXPECT_TRUE(made->GetObjectName().IsEmpty());
    // A copy is a separate object that still carries the name "Red", so a name alone does not
    // identify the registered instance.
    const auto copy = VFoundation::VObjectRefCast<VColour>(VColour::Red().Copy());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), &VColour::Red());
    EXPECT_EQ(copy->GetObjectName(), SString("Red"));
    ExpectComponents(*copy, 220, 22, 22, 255);
}

TEST_F(Colours, UninitialiseEmptiesTheRegistryAndAStartBuildsItAgain)
{
    auto own = VFoundation::MakeRef<VColour>(1, 2, 3, 4, "MyColour");
    // Registers a colour outside the standard table, to show that uninitialising empties the whole
    // registry and not just the standard names.
    VColour::RegisterObject(own, VColour::kNameClashReplace);
    ASSERT_TRUE(VColour::FindNamedColour(SString("MyColour")));
    VColour::UninitializeClass();
    EXPECT_FALSE(VColour::FindNamedColour(SString("MyColour")));
    EXPECT_FALSE(VColour::FindNamedColour(SString("Red")));
    EXPECT_TRUE(VColour::GetStandardColours().empty());
    // The named accessors read from the table, so calling one while it is empty throws instead of
    // giving a default colour.
    EXPECT_THROW(VColour::Red(), std::out_of_range);
    // Without the table "Red" is no name.
    ExpectComponents(SColour(SString("Red")), 0, 0, 0, 255);
    VColour::InitializeClass();
    EXPECT_EQ(VColour::GetStandardColours().size(), 47u);
    ExpectComponents(VColour::Red(), 220, 22, 22, 255);
}

TEST_F(Colours, ElementsRoundTripThroughARealFile)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> attributes;
        int red, green, blue, alpha;
    };
    // A modifier applies to the colour named beside it, with its amount clamped first: lighter=5
    // acts as 1 (22 + 233 / 2 gives 138), darker=-3 as 0, and darker=0.5 divides 228 by 1.5 to get
    // 152. Hue 400 is clamped too, as wrapping round to 40 would have given green and no blue.
    // Without a "colour" attribute the modifier is ignored, so blue stays 7.
    const Case cases[] = {
        {"Components", {{"colour", "12, 34, 56, 78"}}, 12, 34, 56, 78},
        {"NamedBase", {{"colour", "StandardControlHighlight"}}, 0, 228, 161, 255},
        {"Lighter", {{"colour", "Red"}, {"modifier", "lighter=1"}}, 237, 138, 138, 255},
        {"LighterClamped", {{"colour", "Red"}, {"modifier", "lighter=5"}}, 237, 138, 138, 255},
        {"Darker", {{"colour", "StandardControlHighlight"}, {"modifier", "darker=0.5"}}, 0, 152, 107, 255},
        {"DarkerClamped", {{"colour", "Red"}, {"modifier", "darker=-3"}}, 220, 22, 22, 255},
        {"Alpha", {{"colour", "Red"}, {"modifier", "alpha=0.5"}}, 220, 22, 22, 127},
        {"AlphaClamped", {{"colour", "Red"}, {"modifier", "alpha=2"}}, 220, 22, 22, 255},
        {"Hue", {{"colour", "255, 0, 0, 128"}, {"modifier", "hue=120"}}, 1, 255, 0, 255},
        {"HueClamped", {{"colour", "255, 0, 0, 128"}, {"modifier", "hue=400"}}, 255, 0, 4, 255},
        {"OtherModifier", {{"colour", "Red"}, {"modifier", "shade=1"}}, 220, 22, 22, 255},
        {"Misspelt", {{"colour", "Rde"}}, 0, 0, 0, 255},
        {"Integers", {{"green", "128"}}, 0, 128, 0, 255},
        {"IntegersAll", {{"red", "300"}, {"green", "-2"}, {"blue", "7"}, {"alpha", "9"}}, 255, 0, 7, 9},
        {"ModifierWithoutColour", {{"blue", "7"}, {"modifier", "lighter=1"}}, 0, 0, 7, 255},
    };
    const std::string path = TempPath("-elements.xml");
    {
        // This root lives only in its block, so the load below can draw on nothing but the file.
        VFoundation::SerializationNode root("Colours");
        for (const Case& c : cases)
        {
            VFoundation::SerializationNode* child = root.AddChildNode(SString("VColour"), SString(c.name), 1);
            for (const auto& [key, value] : c.attributes) child->SetAttribute(SString(key), SString(value));
        }
        ASSERT_TRUE(VFoundation::VXMLFile::Save(SString(path.c_str()), root));
    }
    std::vector<VFoundation::VObjectRef<VColour>> restored;
    {
        VFoundation::SerializationNode root("Colours");
        ASSERT_TRUE(VFoundation::VXMLFile::Load(SString(path.c_str()), root));
        ASSERT_EQ(root.GetChildCount(), std::size(cases));
        for (size_t i = 0; i < root.GetChildCount(); ++i)
        {
            // The object is made from the class name stored in the node, so this also depends on
            // VColour being known to the class registry under that name.
            auto colour = VFoundation::VObjectRefCast<VColour>(
                VFoundation::VClass::ClassForClassName(root.GetChildAtIndex(i)->GetClassName().CString())->NewInstance());
            ASSERT_TRUE(colour);
            colour->Serialize(*root.GetChildAtIndex(i), VFoundation::ISerializable::kSerializeRestore);
            // Holding a reference keeps the colour alive after the node tree it was read from has
            // gone.
            restored.push_back(colour);
        }
    }
    for (size_t i = 0; i < restored.size(); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(restored[i]->GetObjectName(), SString(cases[i].name));
        ExpectComponents(*restored[i], cases[i].red, cases[i].green, cases[i].blue, cases[i].alpha);
    }

    // Stored again, each reads back as the components it holds, name included.
    {
        VFoundation::SerializationNode root("Colours");
        // "x" differs from the colours' own names, and the check below expects those names back,
        // so the stored name comes from the object.
        for (const auto& colour : restored) root.AddChildNode(SString("x"), colour.get());
        ASSERT_TRUE(VFoundation::VXMLFile::Save(SString(path.c_str()), root));
    }
    VFoundation::SerializationNode root("Colours");
    ASSERT_TRUE(VFoundation::VXMLFile::Load(SString(path.c_str()), root));
    ASSERT_EQ(root.GetChildCount(), restored.size());
    for (size_t i = 0; i < restored.size(); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        VColour again;
        again.Serialize(*root.GetChildAtIndex(i), VFoundation::ISerializable::kSerializeRestore);
        EXPECT_EQ(again.GetObjectName(), SString(cases[i].name));
        EXPECT_TRUE(again == *restored[i]);
        // The result is stored as plain components, with the modifier already worked in: "Lighter"
        // is written as "237, 138, 138, 255". Reading it again therefore does not lighten it
        // twice.
        EXPECT_EQ(root.GetChildAtIndex(i)->GetAttributeAsString("colour"), restored[i]->GetAsString(true));
    }
    std::remove(path.c_str());
}
