// Converters: their texts, their parsing of typed and stored texts, and the
// round trip value -> text -> value -> text that a stored node depends on.

#include "DSPTestSupport.h"
#include "VDSPConvertEnum.h"
#include "VDSPConvertFrequencyTime.h"
#include "VDSPConvertLinear.h"
#include "VDSPConvertPitch.h"
#include "VDSPConvertTimeBeat.h"
#include "VDSPNode.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace VDSP;
using TorvaTest::Parse;
using TorvaTest::Text;

namespace {

constexpr auto kExact = VDSPPortConvert::kConvertExact;
constexpr auto kShort = VDSPPortConvert::kConvertShort;

// One row for ExpectTexts: a port value and the exact text expected for it, blanks included.
struct TextCase
{
    float value;
    const char* text;
};

void ExpectTexts(const VDSPPortConvert& c, std::initializer_list<TextCase> cases, float mode = 0.0f)
{
    // Text returns a std::string, so the characters are compared and not the pointers.
    for (const TextCase& t : cases) EXPECT_EQ(Text(c, t.value, mode), t.text) << c.ClassName() << " " << t.value;
}

struct ParseCase
{
    const char* text;
    float value;
};

// The tolerance grows with the expected value: 1e-5 allows 1e-5 around 0, but about 1000 around
// 1e8. One absolute limit would be too strict for large floats or too loose for small ones.
void ExpectParses(const VDSPPortConvert& c, std::initializer_list<ParseCase> cases, float tolerance = 1e-5f,
                  float mode = 0.0f)
{
    for (const ParseCase& p : cases)
        EXPECT_NEAR(Parse(c, p.text, mode), p.value, tolerance * (1.0f + std::fabs(p.value)))
            << c.ClassName() << " \"" << p.text << "\"";
}

} // namespace

TEST(LinearConverters, DecimalsIntegersCubesAndLogs)
{
    VConvertFloat decimal;
    // A value too small to show is a bare 0, without decimals. 2.125 is exact in binary and so a
    // true tie, which has to go away from zero to 2.13; rounding ties to even would give 2.12.
    ExpectTexts(decimal, {{1e-9f, "0"}, {0.5f, "0.50"}, {-2.126f, "-2.13"}, {2.125f, "2.13"}});
    EXPECT_EQ(Text(decimal, 0.5f, 0, kExact), "0.50000000");
    // A dB unit turns the number into an amplitude, -6 dB being 10^(-6/20) = 0.501187, while a
    // number without a unit is taken as it is. Input beyond the limit is held at 1e8.
    ExpectParses(decimal, {{"-oo dB", 0}, {"1e9", 1e8f}, {"2", 2}, {"-6dB", 0.501187f}, {"0.5", 0.5f}});

    VConvertInt integer;
    // Halves go away from zero in both directions, in the text as in the parse below.
    ExpectTexts(integer, {{2.5f, "3"}, {-2.5f, "-3"}, {0.0f, "0"}});
    ExpectParses(integer, {{"2.5", 3}, {"-2.5", -3}});
    EXPECT_EQ(integer.GetSnapValue(1.5f), 2.0f);

    VConvertCube cube;
    // The text shows the cube of the value with a metric prefix: 30 gives 27000, "27.00 k", and
    // 0.1 gives 0.001, "1.00 m". Without a prefix the blank after the number remains.
    ExpectTexts(cube, {{2, "8.00 "}, {30, "27.00 k"}, {0, "0"}, {0.1f, "1.00 m"}, {200, "8.00 M"}});
    // The cube root has to keep the sign, since std::pow of a negative number with a fractional
    // exponent is NaN.
    ExpectParses(cube, {{"-8", -2}, {"27.00 k", 30}});

    VConvertDoubleLog log;
    // The value is an exponent of two: 10 reads 1024, "1.02 k", and "8" parses to 3.
    ExpectTexts(log, {{0, "1.00 "}, {10, "1.02 k"}});
    ExpectParses(log, {{"8", 3}});
    // The logarithm of 0 is minus infinity, which must not get into a port.
    EXPECT_TRUE(std::isfinite(Parse(log, "0")));

    VConvertResistance ohms;
    ExpectTexts(ohms, {{0, "0 m"}, {4700, "5 k"}});
    EXPECT_EQ(Text(ohms, 4700, 0, kExact), "4.700000 k");
}

TEST(LinearConverters, ScaledRangesWithUnits)
{
    VConvertDoubleScaled threshold;
    // Arguments are minimum, maximum, unit and decimals. Position 0.35 reads -30 + 0.35 * 50 =
    // -12.5 dB, and the exact style adds six decimals to the three set here.
    threshold.SetMinMax(-30, 20, "dB", 3);
    EXPECT_EQ(Text(threshold, 0.35f), "-12.500 dB");
    EXPECT_EQ(Text(threshold, 0.35f, 0, kExact), "-12.500000000 dB");
    // "0dB" lies at (0 + 30) / 50 = 0.6. The unit is matched in either case, and 40 dB gives 1.4:
    // the parse does not clamp to the range.
    ExpectParses(threshold, {{"0dB", 0.6f}, {"-30dB", 0}, {"20DB", 1}, {"-12.5 dB", 0.35f}, {"40", 1.4f}});

    VConvertDoubleScaled plain;
    plain.SetMinMax(0, 1, nullptr, 4);
    // An empty unit still leaves the blank that separates it from the number.
    EXPECT_EQ(Text(plain, 0.5f), "0.5000 ");
    ExpectParses(plain, {{"0.5", 0.5f}});
    plain.SetMinMax(0, 10, "dB", 2);
    // Zero decibels has a text of its own, without decimals or blank.
    EXPECT_EQ(Text(plain, 0), "0dB");
    plain.SetMinMax(0, 20, nullptr, 2);
    EXPECT_STREQ(plain.GetUnit(), "dB") << "no unit given keeps the unit";

    VConvertDoubleScaled copy;
    // Assignment has to carry the range, the unit and the decimals along, as the text shows all
    // three.
    copy = threshold;
    EXPECT_EQ(Text(copy, 0.35f), "-12.500 dB");
}

TEST(LinearConverters, PercentMixPanAngle)
{
    VConvertPercentage percent;
    ExpectTexts(percent, {{0.5f, "50 %"}, {0.125f, "13 %"}});
    ExpectParses(percent, {{"12.5%", 0.125f}, {"50 %", 0.5f}});

    VConvertMix mix;
    // The first number is the remainder, 100 minus the value in percent. The parse reads that one
    // alone, so "75" and "75:25" both give 0.25.
    ExpectTexts(mix, {{0.25f, "75:25"}, {0, "100:0"}});
    ExpectParses(mix, {{"75", 0.25f}, {"75:25", 0.25f}});

    VConvertPan pan;
    // The number is (value - 0.5) * 200: 0.625 gives +25, and 0.0049 gives -99.02, shown as -99.
    // The ends and the centre have letters, and values past an end keep the letter of that end.
    ExpectTexts(pan, {{0.5f, "C"}, {0.0049f, "-99"}, {0.0f, "L"}, {1.2f, "R"}, {0.625f, "+25"}, {0.375f, "-25"}});
    // An empty text means the centre and not 0, which would be hard left.
    ExpectParses(pan, {{"c", 0.5f}, {"left", 0}, {"R", 1}, {"-50", 0.25f}, {"", 0.5f}, {"+25", 0.625f}});

    VConvertAngle angle;
    ExpectTexts(angle, {{0.5f, "180 deg"}});
    ExpectParses(angle, {{"180 deg", 0.5f}, {"90", 0.25f}});
}

TEST(LevelConverters, DecibelsAmplitudesAndGain)
{
    VConvertDecibel db;
    // -144 is the floor of the scale and reads as minus infinity.
    ExpectTexts(db, {{-144, "-oo dB"}, {-6.02f, "-6.0 dB"}, {12, "12.0 dB"}});
    // The infinity text counts only at the start here, so "x-oo" is no silence but a text without
    // a number, 0 dB.
    ExpectParses(db, {{"-OO", -144}, {"x-oo", 0}, {"-6 dB", -6}, {"3db", 3}});

    VConvertAmp amp;
    // The amplitude is the cube of the value, so the level is 60 * log10(value): 2 gives 18.06 dB.
    ExpectTexts(amp, {{0, "-oo dB"}, {2, "18.1 dB"}, {1, "0.0 dB"}});
    ExpectParses(amp, {{"-00", 0}, {"0 dB", 1}, {"18.0618", 2}});

    VConvertAmpLog ampLog;
    // The texts fit an amplitude of 2^v - 2^-5.933, which reaches silence at -5.933. At 0 that is
    // about 0.984, or -0.1 dB, which is why "0 dB" parses to slightly more than 0.
    ExpectTexts(ampLog, {{0, "-0.1 dB"}, {10, "60.2 dB"}, {-5.933f, "-oo dB"}, {-20, "-oo dB"}});
    // Unlike the plain decibel converter, this one finds "-oo" behind other characters as well.
    // 100 dB is held at 10, the top of the range. The tolerance is wider because the expected
    // values are rounded.
    ExpectParses(ampLog, {{"-oo", -5.933f}, {"5 -oo", -5.933f}, {"100dB", 10}, {"0 dB", 0.02345f}}, 2e-3f);

    VConvertGain18dB gain;
    // The three bytes are the UTF-8 infinity sign. The literal is split because a hex escape takes
    // in every hex digit that follows, and d and B are both hex digits.
    ExpectTexts(gain, {{1, "18.00dB"}, {0.25f, "-18.13dB"}, {0, "-\xE2\x88\x9E" "dB"}});
    // 0 dB lies at 10^(-18/60) = 0.5012, as the level follows the cube of the value with 18 dB at
    // the top. 24 dB is held at 1.
    ExpectParses(gain, {{"0", 0.5012f}, {"18 dB", 1}, {"24", 1}, {"-18.13dB", 0.25f}}, 1e-3f);
    const float silence = Parse(gain, "-1000");
    // A very low level gives a tiny positive value instead of 0, and that value still has to read
    // as silence.
    EXPECT_GT(silence, 0.0f);
    EXPECT_EQ(Text(gain, silence), "-\xE2\x88\x9E" "dB");
    // The silence text this converter writes reads back as silence.
    EXPECT_EQ(Text(gain, Parse(gain, Text(gain, 0).c_str())), "-\xE2\x88\x9E" "dB");
}

TEST(PitchConverters, NoteNamesAndSemitones)
{
    VConvertPitch pitch;
    // Values are rounded to the nearest key, 69.5 to 70, and naturals get a leading blank to match
    // the width of the sharps. Below 0 the octave is the quotient cut towards zero: -1 / 12 gives
    // 0, so -1 reads " B0".
    ExpectTexts(pitch, {{69.5f, "A#5"}, {59.4f, " B4"}, {-1, " B0"}, {60, " C5"}});
    // Note names are read back: they are the stored form of a pitch input.
    ExpectParses(pitch, {{"C5", 60}, {" A5", 69}, {"c#5", 61}, {" B-1", -13}, {" C-1", -12}, {"64", 64}, {"H5", 0}});
    VConvertMidiKey key;
    ExpectTexts(key, {{69, " A5"}});

    VConvertPitchRelativeInteger integer;
    // One unit is an octave, so a semitone is 1/12 and 7/12 reads +7.
    ExpectTexts(integer, {{0, "+0 st"}, {7.0f / 12, "+7 st"}});
    EXPECT_EQ(Text(integer, 7.0f / 12, 0, kShort), "+7");
    ExpectParses(integer, {{"-5", -5.0f / 12}});
    EXPECT_FLOAT_EQ(integer.GetSnapValue(0.56f), 7.0f / 12);

    VConvertPitchCube cube;
    // Semitones are twelve times the cube: 0.5 gives 12 * 0.125 = 1.5.
    ExpectTexts(cube, {{0.5f, "+1.50 st"}});
    ExpectParses(cube, {{"-12", -1}, {"1.5", 0.5f}, {"+1.50 st", 0.5f}});
}

TEST(PitchConverters, RelativePitchSnapsAndShowsByItsLastMode)
{
    VConvertPitchRelative rel;
    EXPECT_EQ(rel.GetSnapModeCount(), 4);
    EXPECT_EQ(rel.GetSnapMode(), VConvertPitchRelative::kSnapEqual);
    EXPECT_FLOAT_EQ(rel.GetMouseScale(false), 1.0f / 500.0f);
    ExpectTexts(rel, {{0.5f, "+6.00 st"}, {1, "+12.00 st"}, {-1.0f / 12, "-1.00 st"}});
    // The unit decides: st are semitones and hm a frequency ratio, whose log2 is the value. "1/2
    // hm" is an octave down. A bare number counts as semitones in this mode.
    ExpectParses(rel, {{"-12", -1}, {"7 st", 7.0f / 12}, {"1/2 hm", -1}, {"3hm", std::log2(3.0f)}});
    // 0.04 is 0.48 semitones and falls to 0, while 0.05 is 0.6 and goes up to one semitone.
    EXPECT_FLOAT_EQ(rel.GetSnapValue(0.04f), 0.0f);
    EXPECT_FLOAT_EQ(rel.GetSnapValue(0.05f), 1.0f / 12);

    rel.SetSnapMode(rel.ConvertModeFromText("harmonic"));
    // 2^1.55 is about 2.93, and the nearest whole ratio is 3. Negative values mirror this to 1/3.
    EXPECT_FLOAT_EQ(rel.GetSnapValue(1.55f), std::log2(3.0f));
    EXPECT_FLOAT_EQ(rel.GetSnapValue(-1.55f), -std::log2(3.0f));
    EXPECT_EQ(Text(rel, std::log2(3.0f)), "3.000 hm");
    // Ratios below 1 are written as "1/" and the inverse, and from 10 on there is one decimal
    // less. -1e-7 is so close to 1 that it must not read "1/1.000".
    ExpectTexts(rel, {{std::log2(1.5f), "1.500 hm"}, {-1, "1/2.000 hm"}, {4, "16.00 hm"}, {-1e-7f, "1.000 hm"}});
    // The short style shows the snapped ratio, here 2.97 as 3.
    EXPECT_EQ(Text(rel, std::log2(2.97f), 0, kShort), "3.000 hm");
    // In this mode a bare number is a ratio, so "2" is one octave up. A written unit still wins
    // over the mode.
    ExpectParses(rel, {{"2", 1}, {"12 st", 1}});

    rel.SetSnapMode(VConvertPitchRelative::kSnapOff);
    EXPECT_EQ(Text(rel, 1), "2.000 hm") << "Off keeps the ratio texts";
    EXPECT_FLOAT_EQ(rel.GetSnapValue(0.123f), 0.123f);

    rel.SetSnapMode(VConvertPitchRelative::kSnapJust);
    // 0.58 is close to the pure fifth, 3/2 or 0.585, and not to the 7/12 of the equal steps.
    EXPECT_NEAR(rel.GetSnapValue(0.58f), std::log2(1.5), 1e-6);
    EXPECT_NEAR(rel.GetSnapValue(-0.58f), -std::log2(1.5), 1e-6);
    EXPECT_FLOAT_EQ(rel.GetSnapValue(1.0f), 1.0f);
}

TEST(EnumConverters, NamesIndexesAndValues)
{
    VConvertEnum modes;
    modes.AppendItem("Digital");
    modes.AppendItem("BBD");
    modes.AppendItem("Tape");
    EXPECT_EQ(modes.EnumCount(), 3);
    // The value is rounded to an index and held within the list: 1.6 gives the third name, and -3
    // and 7 give the ends.
    ExpectTexts(modes, {{1.6f, "Tape"}, {-3, "Digital"}, {7, "Tape"}, {0.5f, "BBD"}});
    // Case and blanks are ignored, and a text that begins with a full name matches it. Anything
    // else is read as a number counted from 1, so "2" is index 1. "Digi" is no full name and no
    // number, which gives 0 - 1 = -1.
    ExpectParses(modes, {{"bbd", 1}, {"Tape Echo", 2}, {"Digi", -1}, {"2", 1}, {"0", -1}, {" t a p e ", 2}});
    EXPECT_FLOAT_EQ(modes.GetDisplayPosition(2, 1), 0.6f);
    EXPECT_FLOAT_EQ(modes.GetMouseScale(false), 1.0f / 120.0f);
    EXPECT_FLOAT_EQ(modes.GetSnapValue(1.5f), 2.0f);

    VConvertEnum ratios;
    ratios.AppendItem("2", 2);
    ratios.AppendItem("4", 4);
    ratios.AppendItem("10", 10);
    // Names go before numbers: "4" is the second item, at index 1. "3" is no name and so means the
    // third item, index 2.
    ExpectParses(ratios, {{"10", 2}, {"4", 1}, {"3", 2}});
    EXPECT_EQ(ratios.Val(2), 10.0f);
    ratios.ClearItems();
    EXPECT_EQ(ratios.EnumCount(), 0);
    // An item added without a value to the emptied list gets 0 again, so clearing also restarts
    // the numbering.
    ratios.AppendItem("first");
    EXPECT_EQ(ratios.Val(0), 0.0f);

    VConvertSwitch onOff;
    // NaN fails every comparison, so it has to end up as off.
    ExpectTexts(onOff, {{0.5f, "on"}, {0.49f, "off"}, {NAN, "off"}});
    // Numbers pass through unrounded, as 0.7 shows; the threshold of 0.5 applies to the text.
    ExpectParses(onOff, {{"on", 1}, {" Off ", 0}, {"xon", 0}, {"1", 1}, {"0.7", 0.7f}, {"On", 1}});
    EXPECT_EQ(onOff.EnumCount(), 2);
    EXPECT_FLOAT_EQ(onOff.GetDisplayPosition(1, 1), 0.55f);
    EXPECT_FLOAT_EQ(onOff.GetMouseScale(true), 1.0f / 60.0f);
    EXPECT_STREQ(onOff.ClassName(), "VConvertSwitch");
    EXPECT_TRUE(onOff.IsKindOfClass(VConvertEnum::TheClass()));
}

TEST(FrequencyTimeConverters, Frequencies)
{
    VConvertFrequency f;
    // The unit is chosen before rounding, so 999.999 stays in Hz and reads 1000.00 instead of 1.00
    // kHz.
    ExpectTexts(f, {{440, "440.00 Hz"}, {1500, "1.50 kHz"}, {999.999f, "1000.00 Hz"}});
    EXPECT_EQ(Text(f, 1500, 0, kExact), "1.50000000 kHz");
    ExpectParses(f, {{"1.23 kHz", 1230}, {"440 Hz", 440}, {"", 0}});

    VConvertFrequencyLog log;
    // The value is log2(f) - 1: 18000 Hz gives 14.1357 - 1. The prefix may be written in either
    // case and apart from the unit.
    ExpectParses(log, {{"20Hz", std::log2(20.0f) - 1}, {"18KHz", 13.1357f}, {"18Khz", 13.1357f}, {"18 K Hz", 13.1357f}});
    ExpectTexts(log, {{0, "2.00 Hz"}, {9, "1.02 kHz"}});
    // Zero and negative frequencies have no logarithm, yet the result has to be finite.
    EXPECT_TRUE(std::isfinite(Parse(log, "0")));
    EXPECT_TRUE(std::isfinite(Parse(log, "-5 Hz")));

    VConvertFrequencyPitch pitch;
    // The value counts octaves from 800 Hz: -4 gives 800 / 16 = 50 Hz.
    ExpectTexts(pitch, {{0, "800.00 Hz"}, {-4, "50.00 Hz"}, {4.5f, "18.10 kHz"}});
    ExpectParses(pitch, {{"800.00 Hz", 0}});
    EXPECT_TRUE(std::isfinite(Parse(pitch, "0")));

    VConvertFrequencyCube cube;
    // The frequency is 0.1 divided by the cube, so it falls as the value rises: 0.1 gives 0.1 /
    // 0.001 = 100 Hz. Zero hertz would need an infinite value.
    ExpectTexts(cube, {{1, "0.10 Hz"}, {0.1f, "100.00 Hz"}});
    ExpectParses(cube, {{"100.00 Hz", 0.1f}});
    EXPECT_TRUE(std::isfinite(Parse(cube, "0")));

    VConvertFrequencyTune tune;
    ExpectTexts(tune, {{440, "440.00"}});
}

TEST(FrequencyTimeConverters, Times)
{
    VConvertTime t;
    ExpectTexts(t, {{0.25f, "250.00 ms"}, {1, "1.00 s"}});
    ExpectParses(t, {{"0.1ms", 0.0001f}, {"0.1 ms", 0.0001f}, {"0", 1e-8f}});

    VConvertTimeLog log;
    // The value is log2(seconds) + 1, so 0.8 ms gives -10.2877 + 1. The plain parse returns it
    // although it is below the range, while the limited one stops at -8.
    ExpectParses(log, {{"0.8ms", -9.2877f}});
    EXPECT_FLOAT_EQ(log.ConvertFromTextLimit("0.8ms", 0), -8.0f);
    ExpectTexts(log, {{1, "1.00 s"}});
    char buffer[64];
    log.ConvertToTextLimit(8, buffer, sizeof buffer, 0, VDSPPortConvert::kConvertPlain);
    // The ends of the range stand for practically endless and practically no time. By the formula
    // alone 8 would be 2^7 = 128 s.
    EXPECT_STREQ(buffer, "10000000000.00 s");
    log.ConvertToTextLimit(-8, buffer, sizeof buffer, 0, VDSPPortConvert::kConvertPlain);
    EXPECT_STREQ(buffer, "0.00 ms");
    VConvertTimeLogFine fine;
    ExpectTexts(fine, {{1, "1.00 s"}});
    EXPECT_FLOAT_EQ(fine.ConvertFromTextLimit("0.8ms", 0), -8.0f);

    VConvertTimeCube cube;
    ExpectTexts(cube, {{1, "10.00 s"}, {0.1f, "10.00 ms"}});
    ExpectParses(cube, {{"10ms", 0.1f}});

    // A caller's buffer of four gets the first three characters.
    t.ConvertToText(0.25f, buffer, 4, 0, VDSPPortConvert::kConvertPlain);
    EXPECT_STREQ(buffer, "250");
}

TEST(FrequencyTimeConverters, NoteLengths)
{
    VConvertBPM bpm;
    // The value is log2 of the length in quarter notes. A triplet is two thirds of its note, so
    // 1/8t is 1/3 of a quarter; a dotted one is one and a half, so 1/8d is 0.75. Text without a
    // number gives the lower end.
    ExpectParses(bpm, {{"1/4 note", 0},
                       {"1/4", 0},
                       {"0.25", 0},
                       {"1/8t note", std::log2(1.0f / 3)},
                       {"1/8d note", std::log2(0.75f)},
                       {"2 note", 3},
                       {"1/64 note", -4},
                       {"no number", -8}});
    ExpectTexts(bpm, {{0, "1/4 note"}, {-8, "0 note"}, {8, "64 note"}, {std::log2(1.0f / 3), "1/8t note"}});
    EXPECT_EQ(Text(bpm, 0, 0, kShort), "1/4");

    VConvertBPMCube cube;
    // The value 1 spans 5 whole notes, as the parse below shows. That length has no name among the
    // plain, dotted and triplet notes, so the text is the close 8t, 8 * 2/3 = 5.33.
    ExpectTexts(cube, {{1, "8t note"}});
    ExpectParses(cube, {{"5 note", 1}});
}

TEST(TempoSyncedConverters, TimeOrNotesByUnitThenByMode)
{
    VConvertTimeBeat tb;
    ExpectParses(tb, {{"1/64 note", -4}}, 1e-5f, 0.0f);
    // Written units are obeyed in either mode. Only a bare number depends on it: "2" is two whole
    // notes here, log2(8) = 3, but two seconds below, log2(2) + 1 = 2.
    ExpectParses(tb, {{"1/64 note", -4}, {"100ms", std::log2(0.1f) + 1}, {"2", 3}}, 1e-5f, 1.0f);
    ExpectParses(tb, {{"2", 2}, {"", -8}}, 1e-5f, 0.0f);
    EXPECT_EQ(Text(tb, 0, 0), "500.00 ms");
    EXPECT_EQ(Text(tb, 0, 1), "1/4 note");
    EXPECT_EQ(Text(tb, 0, 1, kShort), "1/4");
    EXPECT_EQ(Text(tb, 8, 0), "10000000000.00 s");
    EXPECT_EQ(Text(tb, -8, 0), "0.00 ms");
    // The mode port is a float, so it is rounded to an index and held between 0 and count - 1.
    EXPECT_EQ(ConvertModeIndex(0.49f, 2), 0);
    EXPECT_EQ(ConvertModeIndex(0.5f, 2), 1);
    EXPECT_EQ(ConvertModeIndex(-3, 2), 0);
    EXPECT_EQ(ConvertModeIndex(7, 2), 1);

    VConvertTimeBeatCube cube;
    EXPECT_EQ(Text(cube, 1, 0), "10.00 s");
    EXPECT_EQ(Text(cube, 1, 1), "8t note");
    ExpectParses(cube, {{"10ms", 0.1f}}, 1e-5f, 1.0f);

    VConvertFrequencyBeat fb;
    EXPECT_EQ(Text(fb, 0, 0), "2.00 Hz");
    EXPECT_EQ(Text(fb, 0, 1), "1/4 note");
    // A rate runs against a length: 1/8 note is +1 here, twice the rate of a quarter, where the
    // time converter would give -1. The units again win in both modes.
    for (float m : {0.0f, 1.0f})
        ExpectParses(fb, {{"1/8 note", 1}, {"2.5khz", std::log2(2500.0f) - 1}}, 1e-5f, m);

    VConvertFrequencyBeatCube fbc;
    EXPECT_EQ(Text(fbc, 1, 0), "0.10 Hz");
    EXPECT_EQ(Text(fbc, 1, 1), "8t note");
}

TEST(TempoSyncedConverters, RateTextsLeaveTheCallersRoundingAlone)
{
    VConvertFrequencyBeat fb;
    std::fesetround(FE_TONEAREST);
    Text(fb, 3.3f, 0);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    // Rounding upwards is needed as a second case: code that simply left the mode at nearest would
    // pass the first check unnoticed.
    std::fesetround(FE_UPWARD);
    Text(fb, 3.3f, 1);
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
    std::fesetround(FE_TONEAREST);
}

TEST(TempoSyncedConverters, LengthInSecondsForTheAudioCode)
{
    // Columns are value, mode, seconds per beat and expected seconds. In mode 1 the length scales
    // with the beat, so log2(0.75) at 0.5 s gives 0.375 s. In mode 0 the beat is ignored, as the
    // 123 shows.
    const struct
    {
        float v, m, beat, seconds;
    } cases[] = {{0, 1, 0.5f, 0.5f},
                 {1, 1, 0.5f, 1.0f},
                 {std::log2(0.75f), 1, 0.5f, 0.375f},
                 {std::log2(1.0f / 3), 1, 0.5f, 1.0f / 6},
                 {0.5f, 1, 1, 1.125f},
                 {1, 0, 123, 1.0f},
                 {8, 0, 1, 1e10f},
                 {-9, 1, 0.5f, 0.5e-10f}};
    // The tolerance is purely relative, because an absolute one would accept 0 for the tiny last
    // length.
    for (const auto& c : cases)
        EXPECT_NEAR(VConvertTimeBeat::ConvertToUnits(c.v, c.m, c.beat), c.seconds, 1e-5f * c.seconds)
            << c.v << " " << c.m;
    VConvertTimeBeat::ConvertMode* modes = VConvertTimeBeat::ConvertMode::GetConvertor();
    EXPECT_EQ(modes, VConvertTimeBeat::ConvertMode::GetConvertor());
    EXPECT_STREQ(modes->ClassName(), "VConvertTimeBeat::ConvertMode");
    EXPECT_EQ(Text(*modes, 1), "BPM");
    EXPECT_EQ(Text(*VConvertFrequencyBeat::ConvertMode::GetConvertor(), 0), "Freq");
}

// Every converter's parse accepts its own output: value -> text -> value
// gives the same text again, for a spread of values of each.
TEST(ConverterRoundTrip, EveryConverterReadsItsOwnTexts)
{
    VDSPPortArray::TheClass();
    VConvertDoubleScaled scaled;
    scaled.SetMinMax(-30, 20, "dB", 2);
    VConvertDoubleScaled hertz;
    hertz.SetMinMax(20, 20000, "Hz", 1);
    VConvertEnum modes;
    for (const char* name : {"Digital", "BBD", "Tape"}) modes.AppendItem(name);
    // A second relative pitch converter, set to harmonic, so that the ratio texts are tested
    // besides the semitone texts.
    VConvertPitchRelative ratios;
    ratios.SetSnapMode(VConvertPitchRelative::kSnapHarmonic);

    // One converter with its test values and the modes to run them in. The pointer does not own
    // the converter, so the local ones above have to live until the loops end.
    struct Entry
    {
        const VDSPPortConvert* convert;
        std::vector<float> values;
        std::vector<float> modes;
    };
    const std::vector<float> unit = {0.0f, 0.013f, 0.25f, 0.5f, 0.777f, 1.0f};
    // Kept just inside -8 and 8, where the limited texts above switch to their extreme lengths.
    const std::vector<float> logs = {-7.9f, -3.3f, -1.0f, 0.0f, 0.41f, 2.5f, 7.7f};
    const std::vector<float> none = {0.0f};
    // A new converter is covered only once it has a row here. Those whose text depends on a mode
    // port list both modes.
    const std::vector<Entry> entries = {
        {VDSPPortArray::sc_double.get(), {-123.456f, -1, 0, 0.006f, 0.5f, 3.25f, 1e6f}, none},
        {VDSPPortArray::sc_double_log.get(), {-12, -1, 0, 0.5f, 3, 11}, none},
        {VDSPPortArray::sc_int.get(), {-7, -1, 0, 2, 15}, none},
        {VDSPPortArray::sc_cube.get(), {-3, -0.2f, 0, 0.3f, 1, 2.5f, 40}, none},
        {VDSPPortArray::sc_amp.get(), {0, 0.1f, 0.5f, 1, 1.5f, 2}, none},
        {VDSPPortArray::sc_amp_log.get(), {-10, -5.933f, -3, 0, 4, 10}, none},
        {VDSPPortArray::sc_midikey.get(), {0, 36, 60, 61, 127}, none},
        {VDSPPortArray::sc_pitch.get(), {-13, -12, 0, 11, 59.4f, 69.5f}, none},
        {VDSPPortArray::sc_pitch_relative.get(), {-2, -0.5f, 0, 1.0f / 12, 0.58f, 3}, none},
        {&ratios, {-2, -0.5f, 0, 0.58f, 1, 3}, none},
        {VDSPPortArray::sc_pitch_relative_integer.get(), {-1, -7.0f / 12, 0, 5.0f / 12, 2}, none},
        {VDSPPortArray::sc_pitch_cube.get(), {-1, -0.4f, 0, 0.5f, 1.2f}, none},
        {VDSPPortArray::sc_resistance.get(), {10, 470, 4700, 1e6f}, none},
        {VDSPPortArray::sc_resistance_log.get(), {3, 8, 12, 13}, none},
        {VDSPPortArray::sc_switch.get(), {0, 1}, none},
        {VDSPPortArray::sc_decibel.get(), {-144, -96, -6.02f, 0, 12.34f}, none},
        {VDSPPortArray::sc_frequency.get(), {0, 20, 440, 999, 1500, 18000}, none},
        {VDSPPortArray::sc_frequency_tune.get(), {-12.5f, 0, 440}, none},
        {VDSPPortArray::sc_frequency_log.get(), {3.32f, 5, 8.99f, 9, 10.5f, 13.13f}, none},
        {VDSPPortArray::sc_gain_18dB.get(), {0, 0.1f, 0.25f, 0.5f, 0.75f, 1}, none},
        {VDSPPortArray::sc_frequency_pitch.get(), {-4, -1, 0, 1.3f, 4.5f}, none},
        {VDSPPortArray::sc_time.get(), {0.00002f, 0.0008f, 0.25f, 1, 3.5f}, none},
        {VDSPPortArray::sc_time_log.get(), logs, none},
        {VDSPPortArray::sc_time_log_fine.get(), logs, none},
        {VDSPPortArray::sc_time_cube.get(), {0.05f, 0.1f, 0.3f, 0.6f, 1, 1.5f}, none},
        {VDSPPortArray::sc_bpm.get(), {-8, -4, -1.585f, -0.415f, 0, 1, 3, 8}, none},
        {VDSPPortArray::sc_bpm_cube.get(), {0.3f, 0.58f, 0.8f, 1, 1.3f}, none},
        {VDSPPortArray::sc_percentage.get(), {0, 0.125f, 0.5f, 1, 1.5f}, none},
        {VDSPPortArray::sc_mix.get(), {0, 0.25f, 0.5f, 1}, none},
        {VDSPPortArray::sc_pan.get(), {0, 0.2f, 0.5f, 0.625f, 1}, none},
        {VDSPPortArray::sc_angle.get(), {0, 0.25f, 0.5f, 0.99f}, none},
        {VDSPPortArray::sc_time_beat.get(), {-8, -4, -1.585f, 0, 0.41f, 3, 8}, {0, 1}},
        {VDSPPortArray::sc_time_beat_cube.get(), {0.3f, 0.6f, 1, 1.3f}, {0, 1}},
        {VDSPPortArray::sc_frequency_beat.get(), {-7, -3, 0, 1.585f, 4, 10}, {0, 1}},
        {VDSPPortArray::sc_frequency_beat_cube.get(), {0.3f, 0.6f, 1, 1.3f}, {0, 1}},
        {&scaled, unit, none},
        {&hertz, unit, none},
        {&modes, {0, 1, 2}, none},
        {VConvertTimeBeat::ConvertMode::GetConvertor(), {0, 1}, none},
    };
    for (const Entry& e : entries)
    {
        for (float mode : e.modes)
        {
            for (float v : e.values)
            {
                const std::string text = Text(*e.convert, v, mode);
                const float back = Parse(*e.convert, text.c_str(), mode);
                // Texts are compared and not values, since a text rounds: 0.125 reads "13 %",
                // which parses to 0.13, and that reads "13 %" again. What has to hold is that the
                // text no longer changes after the first pass.
                EXPECT_EQ(Text(*e.convert, back, mode), text)
                    << e.convert->ClassName() << " value " << v << " mode " << mode << " read back as " << back;
            }
        }
    }
}
