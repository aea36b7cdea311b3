// Number texts, the expression language, the general number interfaces and
// the snap-mode lists that every converter builds on.

#include "VDSPConvertLinear.h"
#include "VDSPNumberText.h"
#include "VDSPTempo.h"

#include <gtest/gtest.h>

#include <thread>

#include <clocale>
#include <cmath>
#include <string>

using namespace VDSP;

namespace {

// The size passed to f2s includes the terminator and may not exceed the 64 bytes of the local
// buffer. The length handed back counts the characters without the terminator.
std::string F2s(double value, int decimals, bool plus = false, int size = 64, int* length = nullptr)
{
    char buffer[64] = "untouched";
    const int n = f2s(buffer, size, value, decimals, plus);
    if (length) *length = n;
    return size > 0 ? std::string(buffer) : std::string("untouched");
}

} // namespace

TEST(NumberText, FixedDecimalsRoundHalfUpAndSignFollowsTheRoundedNumber)
{
    EXPECT_EQ(F2s(2.5, 0), "3");
    // Halves go up, not away from zero: -2.5 becomes -2 just as 2.5 becomes 3.
    EXPECT_EQ(F2s(-2.5, 0), "-2");
    EXPECT_EQ(F2s(0.05, 2, true), "+0.05");
    EXPECT_EQ(F2s(0.0, 2), "0.00");
    EXPECT_EQ(F2s(5.0, 2), "5.00");
    // The sign is taken after rounding. -0.004 rounds to zero at two decimals and so loses its
    // minus.
    EXPECT_EQ(F2s(-0.004, 2), "0.00");
    // A negative count of decimals acts as 0, and too large a count is capped.
    EXPECT_EQ(F2s(1.5, -3), "2");
    EXPECT_EQ(F2s(1.0, 40), "1.0000000000000000");
}

TEST(NumberText, FixedDecimalsThatDoNotFitAreBig)
{
    int length = -1;
    // "123.46" needs seven bytes with its terminator. In four bytes even the replacement "+big" is
    // cut, to three characters; five bytes hold "-big" whole.
    EXPECT_EQ(F2s(123.456, 2, false, 4, &length), "+bi");
    EXPECT_EQ(length, 3);
    EXPECT_EQ(F2s(-123.456, 2, false, 5, &length), "-big");
    EXPECT_EQ(F2s(123.456, 2, false, 1, &length), "");
    EXPECT_EQ(length, 0);
    EXPECT_EQ(F2s(1.0, 2, false, 0, &length), "untouched");
    EXPECT_EQ(length, 0);
    // 64 bytes are ample for usual numbers, but 1e300 has some 300 digits before the point.
    EXPECT_EQ(F2s(1e300, 2), "+big");
}

TEST(NumberText, TimesAndNoteNames)
{
    StringFixed<64> t;
    // Here the last argument asks for eight decimals in place of two. Anything below one second is
    // written in milliseconds.
    time2s(t, 1.0, false);
    EXPECT_STREQ(t, "1.00 s");
    time2s(t, 0.999, false);
    EXPECT_STREQ(t, "999.00 ms");
    time2s(t, 0.25, true);
    EXPECT_STREQ(t, "250.00000000 ms");
    time2s(t, 1.5, true);
    EXPECT_STREQ(t, "1.50000000 s");

    // Notes round half up, so 59.5 is 60 and 69.5 is 70. The octave is note / 12 cut towards zero:
    // 60 gives 5, -1 gives 0 and -13 gives -1. Natural notes carry a leading blank, so that they
    // line up with the sharps.
    const std::pair<double, const char*> notes[] = {{60, " C5"}, {59.5, " C5"}, {61.4, "C#5"}, {69, " A5"},
                                                    {-1, " B0"}, {-13, " B-1"}, {69.5, "A#5"}};
    for (const auto& [note, text] : notes)
    {
        StringFixed<64> n;
        note2s(n, note, false);
        EXPECT_STREQ(n, text) << note;
    }
    StringFixed<64> appended("Key");
    // For note names the last argument means append: true keeps the text already there, false
    // replaces it.
    note2s(appended, 60, true);
    EXPECT_STREQ(appended, "Key C5");
}

TEST(NumberText, NumbersWithMultipliers)
{
    int next = -1;
    EXPECT_FLOAT_EQ(NextConvertFromTextSI(0, next, "1.5k"), 1500.0f);
    EXPECT_EQ(next, 4);
    // The "m" is read as the factor 0.001 and reading stops before the "s", hence position 2.
    EXPECT_FLOAT_EQ(NextConvertFromTextSI(0, next, "5ms"), 0.005f);
    EXPECT_EQ(next, 2);
    EXPECT_FLOAT_EQ(NextConvertFromTextSI(0, next, "2e3"), 2000.0f);
    EXPECT_FLOAT_EQ(NextConvertFromTextSI(0, next, "1e-3"), 0.001f);
    EXPECT_FLOAT_EQ(NextConvertFromTextSI(0, next, "50%"), 0.5f);
    EXPECT_FLOAT_EQ(NextConvertFromTextSI(0, next, "abc"), 0.0f);
    EXPECT_FLOAT_EQ(NextConvertFromTextSI(0, next, "?"), 0.0f);
    // Position 0 tells that nothing was read, which the returned 0.0 alone could not.
    EXPECT_EQ(next, 0);
    EXPECT_FLOAT_EQ(NextConvertFromTextSI(0, next, "3e"), 3.0f); // a lone "e" carries no factor
    EXPECT_EQ(next, 1);
    // Blanks before and after the number are passed over as well: 2 blanks, 5 characters and 2
    // blanks lead to the "x" at 9.
    EXPECT_EQ(NextNonNumberPos(0, "  -12.5  x"), 9);
    EXPECT_EQ(NextNonNumberPos(0, ".5"), 2);
    EXPECT_EQ(NextNonNumberPos(0, "x"), 0);
}

TEST(NumberText, ExpressionsReadStrictlyLeftToRight)
{
    // No operator binds tighter than another: 2+3*4 is (2+3)*4 = 20. A "t" multiplies by 2/3 and a
    // "d" by 3/2, so 1/4d is 0.375, but the "d" that begins "deg" or "dB" has no such effect.
    // Dividing by zero leaves the left side, and "*5" starts from 0.
    const std::pair<const char*, float> cases[] = {
        {"1/4", 0.25f},       {"1/8 t", 1.0f / 12.0f}, {"1/8t", 1.0f / 12.0f}, {"1/4d", 0.375f},
        {"2+3*4", 20.0f},     {"10k/4", 2500.0f},      {"-6 dB", -6.0f},       {"4/0", 4.0f},
        {"*5", 0.0f},         {"", 0.0f},              {"2e3", 2000.0f},       {"3 k", 3000.0f},
        {"2^10", 1024.0f},    {"5 deg", 5.0f},         {"12 dB", 12.0f},       {"10 - 3", 7.0f},
        {"1.5 kHz", 1500.0f}, {"  7", 7.0f},           {"1e2e", 100.0f},
    };
    for (const auto& [text, value] : cases) EXPECT_NEAR(ConvertFromTextExpression(text), value, 1e-6f * (1 + std::fabs(value))) << text;
    EXPECT_EQ(ConvertFromTextExpression(nullptr), 0.0f);
}

TEST(NumberText, ParsingIgnoresTheProcessLocale)
{
    // A locale with a decimal comma must not change stored texts.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string, because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale on this machine";
    // A parser that followed the locale would stop at the point and return 2.
    EXPECT_FLOAT_EQ(ConvertFromTextExpression("2.5"), 2.5f);
    char text[16];
    VConvertFloatToText().ConvertToText(0.5f, text, sizeof text);
    EXPECT_STREQ(text, "0.5");
    // The locale belongs to the whole process, so later tests would inherit it. The checks above
    // are EXPECTs, which lets the test reach this line even when one fails.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(TextInterfaces, GeneralNumbersAndDivisions)
{
    VConvertTextToFloat toFloat;
    VConvertTextToDouble toDouble;
    // Only one division is carried out: "1/2/4" gives 0.5, not 0.125 as strict left-to-right
    // reading would. A zero divisor leaves the first number.
    const std::pair<const char*, double> parses[] = {{"3/4", 0.75}, {"1/0", 1},    {"6/ 2", 3}, {"1/2/4", 0.5},
                                                     {"-1.5e2", -150}, {"", 0}, {"abc", 0}};
    for (const auto& [text, value] : parses)
    {
        EXPECT_DOUBLE_EQ(toDouble.ConvertFromText(text), value) << text;
        EXPECT_FLOAT_EQ(toFloat.ConvertFromText(text), static_cast<float>(value)) << text;
    }
    EXPECT_EQ(toDouble.ConvertFromText(nullptr), 0.0);

    VConvertDoubleToText toText;
    VConvertFloatToText floatToText;
    // Six significant digits, with an exponent for very large or small numbers. That also hides
    // the float error in 0.1f below.
    const std::pair<double, const char*> texts[] = {
        {0.5, "0.5"}, {100, "100"}, {1234567, "1.23457e+06"}, {0.00001, "1e-05"}};
    char buffer[32];
    for (const auto& [value, text] : texts)
    {
        toText.ConvertToText(value, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, text);
    }
    floatToText.ConvertToText(0.1f, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "0.1");
    // The size counts the terminator, so 4 leaves three characters. The text is cut, not rounded
    // again.
    toText.ConvertToText(0.333333, buffer, 4);
    EXPECT_STREQ(buffer, "0.3");
    toText.ConvertToText(12.0, buffer, 1);
    EXPECT_STREQ(buffer, "");
}

TEST(TextInterfaces, NoteValueTexts)
{
    const struct
    {
        double power;
        const char* exact;
        // Given false as its fourth argument, the function puts "=" before a text whose note value
        // is met exactly; 2.2 still reads "2t", but without the sign.
        const char* marked;
    } cases[] = {{2, "1", "=1"},           {0, "1/4", "=1/4"},           {3, "2", "=2"},      {-1, "1/8", "=1/8"},
                 {2 + 1.0 / 3, "2t", "=2t"}, {2 - 1.0 / 3, "1/2d", "=1/2d"}, {1.5, "1/2", "1/2"}, {2.2, "2t", "2t"},
                 {7.9, "64", "64"},         {8, "64", "=64"},             {-8, "0", "0"}};
    char buffer[64];
    for (const auto& c : cases)
    {
        VTempo::BeatPowerToString(buffer, 63, c.power, true, 8);
        EXPECT_STREQ(buffer, c.exact) << c.power;
        VTempo::BeatPowerToString(buffer, 63, c.power, false, 8);
        EXPECT_STREQ(buffer, c.marked) << c.power;
    }
    long2string(123, buffer, 2, false, false);
    EXPECT_STREQ(buffer, "la"); // "large", cut to the width
    long2string(123456, buffer, 6, false, false);
    EXPECT_STREQ(buffer, "123456");
    // A width of 0 sets no limit, and the two flags add the leading blanks and the plus sign.
    long2string(42, buffer, 0, true, true);
    EXPECT_STREQ(buffer, "  +42");
}

TEST(SnapList, ItemsIndexesAndUnits)
{
    EnumListUnit list;
    EXPECT_EQ(list.AppendItem(0, "Off"), 0);
    // Items must be appended in order without gaps. With one item in the list only index 1 would
    // be taken, so 2 is refused and the count stays.
    EXPECT_EQ(list.AppendItem(2, "Skip"), -1);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.AppendItem(1, "Equal"), 1);
    list.SetUnitStart(1);
    // Out-of-range choices are clamped to the ends: 5 becomes the last index, 1, and -3 becomes 0.
    list.Set(5);
    EXPECT_EQ(list.Get(), 1);
    EXPECT_EQ(list.GetUnit(), 1);
    list.Set(-3);
    EXPECT_EQ(list.Get(), 0);
    EXPECT_EQ(list.GetUnit(), 1) << "Off keeps the last unit";
    // -2 is neither a valid index nor the -1 for an unknown text, so a call that wrote nothing
    // would be noticed. Upper and lower case are treated alike.
    int index = -2;
    list.ConvertFromText(index, "EQUAL");
    EXPECT_EQ(index, 1);
    list.ConvertFromText(index, "none");
    EXPECT_EQ(index, -1);
    char buffer[8];
    list.ConvertToText(buffer, 3, 1);
    EXPECT_STREQ(buffer, "Eq");
    // An index outside the list is written as "-".
    list.ConvertToText(buffer, 8, 7);
    EXPECT_STREQ(buffer, "-");
    list.UpdateItem(1, "Equal tempered and a very long name that goes on and on beyond sixty-three chars");
    StringFixed<64> name;
    list.ConvertToText(name, 1);
    // The fixed string holds 63 characters and its terminator; the longer name is cut to fit.
    EXPECT_EQ(name.Length(), 63);

    EnumListUnit copy;
    copy = list;
    EXPECT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(copy.GetUnit(), 1);
    EXPECT_EQ(copy.GetUnitStart(), 1);
}

TEST(SnapList, BaseConverterHasOnlyOff)
{
    VConvertFloat convert;
    char buffer[16];
    EXPECT_EQ(convert.GetSnapModeCount(), 1);
    convert.ConvertModeToText(0, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Off");
    convert.ConvertModeToText(1, buffer, 8);
    EXPECT_STREQ(buffer, "-");
    EXPECT_EQ(convert.ConvertModeFromText("OFF"), 0);
    EXPECT_EQ(convert.ConvertModeFromText("Equal"), -1);
    // Clamped to the only mode there is, index 0.
    convert.SetSnapMode(5);
    EXPECT_EQ(convert.GetSnapMode(), 0);
    EXPECT_FLOAT_EQ(convert.GetMouseScale(true), 1.0f / 300.0f);
    EXPECT_EQ(convert.EnumCount(), 0);
    // Through the plain-number interface a converter gives no units.
    convert.ConvertToText(0.25f, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "0.25");
}

TEST(ConvertorList, KeepsClassWideInstancesAndGrows)
{
    CConvertorList list;
    VConvertFloat* objects[20];
    for (int i = 0; i < 20; ++i)
    {
        objects[i] = new VConvertFloat();
        // This reference is the one the list gives up in RemoveAllObjects, so the pointers in
        // objects may not be followed after that call.
        objects[i]->Retain();
        // Append returns the new count, not the index of the entry: the first call gives 1.
        EXPECT_EQ(list.Append(objects[i]), i + 1);
    }
    EXPECT_EQ(list.GetAt(19), objects[19]);
    list.RemoveAllObjects(); // releases every entry
    // Emptying the list sets its slots to null but does not shorten it.
    EXPECT_EQ(list.GetCount(), 20);
    EXPECT_EQ(list.GetAt(0), nullptr);
    EXPECT_NE(GetConvertorList(), nullptr);
    // One list for the process: another thread finds the same one.
    CConvertorList* fromOtherThread = nullptr;
    // Joining at once keeps the captured local alive for the thread and makes its write visible to
    // the comparison below.
    std::thread([&] { fromOtherThread = GetConvertorList(); }).join();
    EXPECT_EQ(fromOtherThread, GetConvertorList());
}
