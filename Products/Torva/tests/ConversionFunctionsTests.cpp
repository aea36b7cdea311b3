/*
 * Checks the converters between a control's value in 0 to 1 and its text with a unit, in both
 * directions. Two tables pair a converter's factory with inputs and expected results, and a
 * parameterised test walks them once for each locale, building the converters after the locale is
 * set. The decibel curve is checked as numbers under the same locales. The remaining tests need no
 * locale of their own and cover how description, number and suffix are joined, what copies carry
 * and how entered text is cleaned.
 */
#include "ConversionFunctions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

using VFoundation::SString;

namespace {

using Factory = ConversionFunctions (*)(const SString&);

// One value to text case. The unit only names the case in a failure message; the factory decides
// what is built.
struct TextCase
{
    const char* unit;
    Factory factory;
    float value;
    const char* text; // GetString without description
};

// One text to value case. The expected value may be rounded, as it is compared with a tolerance.
struct ReadCase
{
    const char* unit;
    Factory factory;
    const char* entered;
    float expected;
};

const TextCase kTextCases[] = {
    {"percent", &ConversionFunctions::PercentConversion, 0.0f, "000 %"},
    {"percent", &ConversionFunctions::PercentConversion, 0.5f, "050 %"},
    {"percent", &ConversionFunctions::PercentConversion, 1.0f, "100 %"},
    {"depth", &ConversionFunctions::DepthConversion, 0.5f, "+00 %"},
    {"depth", &ConversionFunctions::DepthConversion, 0.0f, "-100 %"},
    {"depth", &ConversionFunctions::DepthConversion, 0.75f, "+50 %"},
    {"depth", &ConversionFunctions::DepthConversion, 1.0f, "+100 %"},
    {"on/off", &ConversionFunctions::OnOffConversion, 0.5f, "On "},
    {"on/off", &ConversionFunctions::OnOffConversion, 0.49f, "Off "},
    {"degrees", &ConversionFunctions::DegreesConversion, 1.0f, "360 \xC2\xB0"},
    {"degrees", &ConversionFunctions::DegreesConversion, 0.0f, "000 \xC2\xB0"},
    {"pan", &ConversionFunctions::PanConversion, 0.5f, "C "},
    {"pan", &ConversionFunctions::PanConversion, 0.5000005f, "C "},
    {"pan", &ConversionFunctions::PanConversion, 0.75f, "+50 "},
    {"pan", &ConversionFunctions::PanConversion, 0.25f, "-50 "},
    {"pan", &ConversionFunctions::PanConversion, 0.0f, "L "},
    {"pan", &ConversionFunctions::PanConversion, 1.0f, "R "},
    {"decibels", &ConversionFunctions::DecibelsConversion, 1.0f, "6.00 dB"},
    {"decibels", &ConversionFunctions::DecibelsConversion, 0.5f, "-12.04 dB"},
    {"decibels", &ConversionFunctions::DecibelsConversion, 0.7937005f, "0.00 dB"},
    {"decibels", &ConversionFunctions::DecibelsConversion, 0.0f, "-\xE2\x88\x9E dB"},
    {"decibels", &ConversionFunctions::DecibelsConversion, 0.017f, "-\xE2\x88\x9E dB"},
    {"semitones", &ConversionFunctions::SemitonesConversion, 0.5f, "+0 semitones"},
    {"semitones", &ConversionFunctions::SemitonesConversion, 0.52f, "+0 semitones"},
    {"semitones", &ConversionFunctions::SemitonesConversion, 0.521f, "+1 semitones"},
    {"semitones", &ConversionFunctions::SemitonesConversion, 0.0f, "-12 semitones"},
    {"semitones", &ConversionFunctions::SemitonesConversion, 1.0f, "+12 semitones"},
};

// Numbers outside the unit's range are limited before they become a value: 400 degrees counts as
// 360 and gives 1. Semitones read as (n + 12) / 24, so +3 gives 0.625. Entering 12 dB counts as 6
// dB and gives 0.99921, not 1, because the curve reaches 6.02 dB at its end.
const ReadCase kReadCases[] = {
    {"percent", &ConversionFunctions::PercentConversion, "150", 1.0f},
    {"percent", &ConversionFunctions::PercentConversion, "-5", 0.0f},
    {"percent", &ConversionFunctions::PercentConversion, "45%", 0.45f},
    {"percent", &ConversionFunctions::PercentConversion, "45 %", 0.45f},
    {"percent", &ConversionFunctions::PercentConversion, "12.5", 0.125f},
    {"depth", &ConversionFunctions::DepthConversion, "+50 %", 0.75f},
    {"depth", &ConversionFunctions::DepthConversion, "-300", 0.0f},
    {"on/off", &ConversionFunctions::OnOffConversion, "oN", 1.0f},
    {"on/off", &ConversionFunctions::OnOffConversion, "On ", 0.0f},
    {"on/off", &ConversionFunctions::OnOffConversion, "yes", 0.0f},
    {"degrees", &ConversionFunctions::DegreesConversion, "400\xC2\xB0", 1.0f},
    {"degrees", &ConversionFunctions::DegreesConversion, "90", 0.25f},
    {"pan", &ConversionFunctions::PanConversion, "r", 1.0f},
    {"pan", &ConversionFunctions::PanConversion, "l", 0.0f},
    {"pan", &ConversionFunctions::PanConversion, "c", 0.5f},
    {"pan", &ConversionFunctions::PanConversion, "250", 1.0f},
    {"pan", &ConversionFunctions::PanConversion, "-50", 0.25f},
    {"decibels", &ConversionFunctions::DecibelsConversion, "-\xE2\x88\x9E dB", 0.0f},
    {"decibels", &ConversionFunctions::DecibelsConversion, "12", 0.99921f},
    {"decibels", &ConversionFunctions::DecibelsConversion, "6", 0.99921f},
    {"decibels", &ConversionFunctions::DecibelsConversion, "-3", 0.7074f},
    {"decibels", &ConversionFunctions::DecibelsConversion, "-inf", 0.0f},
    {"decibels", &ConversionFunctions::DecibelsConversion, "-3.5 dB", 0.6939f},
    {"semitones", &ConversionFunctions::SemitonesConversion, "+3 semitones", 0.625f},
    {"semitones", &ConversionFunctions::SemitonesConversion, "-20", 0.0f},
    // Text without a number reads as 0 in the unit.
    {"percent", &ConversionFunctions::PercentConversion, "abc", 0.0f},
    {"depth", &ConversionFunctions::DepthConversion, "abc", 0.5f},
    {"degrees", &ConversionFunctions::DegreesConversion, "abc", 0.0f},
    {"pan", &ConversionFunctions::PanConversion, "abc", 0.5f},
    {"decibels", &ConversionFunctions::DecibelsConversion, "abc", 0.7937005f},
    {"semitones", &ConversionFunctions::SemitonesConversion, "abc", 0.5f},
    // A NaN entered never becomes the control's value.
    {"percent", &ConversionFunctions::PercentConversion, "nan", 0.0f},
    {"decibels", &ConversionFunctions::DecibelsConversion, "nan", 0.7937005f},
};

// Runs the converter table under the C locale and under one with a decimal comma.
class ConversionFunctionsUnderLocale : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        // A null locale only asks for the current one. The answer is copied at once, since the
        // next setlocale call may overwrite that storage.
        m_saved = std::setlocale(LC_ALL, nullptr);
        // On failure setlocale returns null and changes nothing. TearDown also runs after a skip,
        // so the saved name has to be stored before this.
        if (!std::setlocale(LC_ALL, GetParam())) GTEST_SKIP() << "locale " << GetParam() << " is not installed";
    }
    // The locale belongs to the whole process; without this, later tests would run with the
    // decimal comma.
    void TearDown() override { std::setlocale(LC_ALL, m_saved.c_str()); }

private:
    std::string m_saved;
};

} // namespace

TEST_P(ConversionFunctionsUnderLocale, StandardConvertersWriteAndReadTheirTexts)
{
    for (const TextCase& c : kTextCases)
    {
        const ConversionFunctions converter = c.factory(SString(""));
        // The match is exact, so "-12,04 dB" under the comma locale would fail.
        EXPECT_EQ(converter.GetString(c.value, false).StdString(), c.text) << c.unit << " of " << c.value;
    }
    for (const ReadCase& c : kReadCases)
    {
        const ConversionFunctions converter = c.factory(SString(""));
        // The tolerance covers the rounded table values but not a lost fraction: "12.5" cut at the
        // point would give 0.12 instead of 0.125. A NaN result fails too, as it is near nothing.
        EXPECT_NEAR(converter.ConvertTextToValue(SString(c.entered)), c.expected, 2e-4f)
            << c.unit << " of '" << c.entered << "'";
    }
}

TEST_P(ConversionFunctionsUnderLocale, DecibelCurveAtAndBeyondItsLimits)
{
    EXPECT_NEAR(ConversionFunctions::Value01ToDecibels(0.7937005f), 0.0f, 1e-4f);
    EXPECT_NEAR(ConversionFunctions::Value01ToDecibels(0.5f), -12.04f, 0.01f);
    // The formula would give 20 * log10(2) = 6.02 here, so this pins the cap at 6.
    EXPECT_FLOAT_EQ(ConversionFunctions::Value01ToDecibels(1.0f), 6.0f);
    // Zero has no logarithm; -1000 stands for silence in its place.
    EXPECT_FLOAT_EQ(ConversionFunctions::Value01ToDecibels(0.0f), -1000.0f);
    EXPECT_NEAR(ConversionFunctions::DecibelsToValue01(6.0f), 0.99921f, 1e-5f);
    EXPECT_FLOAT_EQ(ConversionFunctions::DecibelsToValue01(60.0f), ConversionFunctions::DecibelsToValue01(6.0f));
    EXPECT_NEAR(ConversionFunctions::DecibelsToValue01(0.0f), 0.7937005f, 1e-6f);
    // The inverse is the cube root of half the gain: -100 dB is 0.00001, half of it 0.000005, its
    // root 0.0171.
    EXPECT_NEAR(ConversionFunctions::DecibelsToValue01(-100.0f), 0.0171f, 1e-4f);
    EXPECT_GE(ConversionFunctions::DecibelsToValue01(-5000.0f), 0.0f);
    // The bound leaves room for a floor at -1000 dB, which would give about 1.7e-17, as well as
    // for plain zero.
    EXPECT_LT(ConversionFunctions::DecibelsToValue01(-5000.0f), 1e-15f);
    // The pair inverts within the range.
    for (float d : {-90.0f, -24.0f, -3.0f, 0.0f, 5.5f})
        EXPECT_NEAR(ConversionFunctions::Value01ToDecibels(ConversionFunctions::DecibelsToValue01(d)), d, 1e-3f) << d;
}

// The second locale is skipped where it isn't installed.
INSTANTIATE_TEST_SUITE_P(Locales, ConversionFunctionsUnderLocale, ::testing::Values("C", "de_DE.utf8"));

TEST(ConversionFunctions, DescriptionAndSuffixLayout)
{
    ConversionFunctions level = ConversionFunctions::DecibelsConversion(SString("Level"));
    const float minus3 = ConversionFunctions::DecibelsToValue01(-3.0f);
    // The ": " is added by the converter, not part of the description.
    EXPECT_EQ(level.GetString(minus3, true).StdString(), "Level: -3.00 dB");
    EXPECT_EQ(level.GetString(minus3, false).StdString(), "-3.00 dB");

    // An empty description brings no separator either.
    EXPECT_EQ(ConversionFunctions::DecibelsConversion(SString("")).GetString(1.0f, true).StdString(), "6.00 dB");
    EXPECT_EQ(ConversionFunctions::PercentConversion(SString("Amount:\n")).GetString(0.5f, true).StdString(),
              "Amount:\n050 %");
    // A colon anywhere in the description, not just at its end, keeps the separator out.
    EXPECT_EQ(ConversionFunctions::PercentConversion(SString("a:b")).GetString(0.5f, true).StdString(), "a:b050 %");

    // A description function replaces the fixed one and is asked with 0.
    float asked = -1.0f;
    // The lambda writes to a local by reference, so level must not be asked for its description
    // after this test ends. Starting at -1 tells a call with 0 from no call.
    level.SetGetDescriptionFun([&asked](float v) {
        asked = v;
        return SString("Slot1 -> Level");
    });
    EXPECT_EQ(level.GetString(1.0f, true).StdString(), "Slot1 -> Level: 6.00 dB");
    EXPECT_EQ(asked, 0.0f);

    // A suffix function follows the value; copies carry every member.
    ConversionFunctions plural(ConversionFunctions::TextToPercent(), ConversionFunctions::PercentToText(),
                               [](float v) { return SString(v >= 0.5f ? "many" : "few"); }, SString("N"));
    const ConversionFunctions copy(plural);
    ConversionFunctions assigned = ConversionFunctions::OnOffConversion(SString("x"));
    // The target held an on/off converter before, so a member the assignment missed would show in
    // its texts.
    assigned = plural;
    // Assigning to itself must leave the functions and the description intact, which the checks on
    // assigned below rely on.
    assigned = assigned;
    // 0.75 is at or above 0.5 and picks "many", 0.25 picks "few".
    EXPECT_EQ(copy.GetString(0.75f, true).StdString(), "N: 075 many");
    EXPECT_EQ(assigned.GetString(0.25f, true).StdString(), "N: 025 few");
    EXPECT_FLOAT_EQ(assigned.ConvertTextToValue(SString("30 %")), 0.3f);
}

TEST(ConversionFunctions, TextCleaning)
{
    // The suffix is looked for at the very end before white space goes: "-3 dB " ends in a space,
    // so its dB stays and the result is "-3dB". A repeated suffix goes completely. The suffix "dB"
    // also matches "db" but not "DB".
    struct Case
    {
        const char* text;
        const char* suffix;
        const char* expected;
    } cases[] = {
        {"1 2 3 dB", "dB", "123"}, {"3DB", "dB", "3DB"},     {"-3 dB ", "dB", "-3dB"},
        {"3db", "dB", "3"},        {"\t4\n", "", "4"},       {"5 semitones", "semitones", "5"},
        {"7%%", "%", "7"},        {"", "dB", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConversionFunctions::RemoveSuffixAndWhiteSpace(SString(c.text), SString(c.suffix)).StdString(),
                  c.expected)
            << "'" << c.text << "'";
    EXPECT_EQ(ConversionFunctions::RemoveNonNumericChars(SString("1.5 kHz")).StdString(), "1.5 ");
    // Letters go, while sign, digits, comma and the two-byte degree sign stay. The space in the
    // line above stays as well.
    EXPECT_EQ(ConversionFunctions::RemoveNonNumericChars(SString("x-2,5\xC2\xB0Zz")).StdString(), "-2,5\xC2\xB0");
}
