// The slot types' vocabulary: their names, parameter lists, defaults, value
// converters and the tempo-sync table.

#include "Modulator.h"

#include "EnumNames.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

using VFoundation::SString;

namespace {

// Looks up what a slot type is called, which parameters it has, where they start and how they read
// as text, all from constant tables indexed by type number and parameter index. The static methods
// go through Info, which turns a type number into its s_types row or null, so an unknown type ends
// in an empty name, a count of 0 or the percent converter. A row's Display picks the text
// converter of a parameter's value box. The rate functions at the end are separate: they turn a
// 0..1 rate into Hz, by a curve or by the tempo-sync table.
enum Display
{
    kPercent,
    kOnOff,
    kDegrees,
    kDepth,
    kSeconds,
    kSteps,
};

// A row refers to its name list and arrays instead of owning them, so they need static storage.
struct TypeInfo
{
    const char* shortName;
    const char* longName;
    // The one bound on defaults and displays, which are bare pointers: both arrays need at least
    // this many entries, in the order of the type's parameter enum.
    int count;
    // Returned for a known type when the index is negative or past the list.
    float pastListDefault;
    const EnumNames& names;
    const float* defaults;
    const Display* displays;
};

// List positions must follow ModulatorType. These are also the texts StringToModulatorType looks
// up, so renaming one changes which names it recognises.
const EnumNames s_typeNames("LFO, MorphingLFO, SampleAndHold, ADEnvelope, MiniSequencer, Maths, Constant, BouncingBall");
const EnumNames s_lfoNames("Sync, Rate, Shape, Phase, Gain");
const EnumNames s_morphingNames("Sync, Rate, Asymmetry, Phase, Swing, Gain");
const EnumNames s_sAndHNames("Sync, Rate, Slew, Phase, Gain");
const EnumNames s_adNames("Attack, Decay, AttackCurve, DecayCurve, Gain");
const EnumNames s_sequencerNames("Rate, NumberOfSteps, Slew, Drunk, Reverse, Trig, Step1, Step2, Step3, Step4, Step5, "
                                 "Step6, Step7, Step8, Step9, Step10, Step11, Step12, Step13, Step14, Step15, Step16, "
                                 "Gain");
const EnumNames s_mathNames("Operator, SourceA, SourceB, Gain");
const EnumNames s_constNames("Constant, Gain");
const EnumNames s_ballNames("Gravity, Speed, Gain");

// Sync 1 selects the tempo-sync table and rate 0.67 gives floor(33.5) = entry 33, 8 cycles per
// whole note: an eighth note per cycle, 4 Hz at 120 beats per minute.
const float kLFODefaults[] = {1.0f, 0.67f, 0.0f, 0.0f, 1.0f};
const Display kLFODisplays[] = {kOnOff, kPercent, kPercent, kDegrees, kPercent};
const float kMorphingDefaults[] = {1.0f, 0.67f, 0.5f, 0.0f, 0.5f, 1.0f};
const Display kMorphingDisplays[] = {kOnOff, kPercent, kPercent, kDegrees, kDepth, kPercent};
const float kSAndHDefaults[] = {1.0f, 0.67f, 0.0f, 0.0f, 1.0f};
const Display kSAndHDisplays[] = {kOnOff, kPercent, kPercent, kDegrees, kPercent};
const float kADDefaults[] = {0.05f, 0.5f, 0.5f, 0.5f, 1.0f};
const Display kADDisplays[] = {kSeconds, kSeconds, kDepth, kDepth, kPercent};
// Step count 1.0 means 16 steps. Step n starts at (n - 1) / 16, so a new sequencer plays a rising
// staircase from 0 to 0.9375; the last entry is the gain.
const float kSequencerDefaults[] = {0.67f,   1.0f,   0.0f,    0.0f,   0.0f,    0.0f,   0.0f,    0.0625f,
                                    0.125f,  0.1875f, 0.25f,  0.3125f, 0.375f, 0.4375f, 0.5f,   0.5625f,
                                    0.625f,  0.6875f, 0.75f,  0.8125f, 0.875f, 0.9375f, 1.0f};
const Display kSequencerDisplays[] = {kPercent, kSteps,   kPercent, kOnOff,   kOnOff,   kOnOff,   kPercent, kPercent,
                                      kPercent, kPercent, kPercent, kPercent, kPercent, kPercent, kPercent, kPercent,
                                      kPercent, kPercent, kPercent, kPercent, kPercent, kPercent, kPercent};
const float kMathDefaults[] = {0.0f, 0.0f, 0.0f, 1.0f};
const Display kMathDisplays[] = {kPercent, kPercent, kPercent, kPercent};
const float kConstDefaults[] = {0.5f, 1.0f};
const Display kConstDisplays[] = {kPercent, kPercent};
const float kBallDefaults[] = {0.5f, 0.5f, 1.0f};
const Display kBallDisplays[] = {kPercent, kPercent, kPercent};

static_assert(std::size(kSequencerDefaults) == Modulator::kNumberOfSequencerParams);
static_assert(std::size(kSequencerDisplays) == Modulator::kNumberOfSequencerParams);

// Indexed directly by ModulatorType, so the rows must stay in enum order.
const TypeInfo s_types[Modulator::kNumberOfModulatorTypes] = {
    {"LFO", "LFO", Modulator::kNumberOfLFOParams, 0.0f, s_lfoNames, kLFODefaults, kLFODisplays},
    {"MLFO", "Morphing LFO", Modulator::kNumberOfMorphingLFOParams, 0.0f, s_morphingNames, kMorphingDefaults,
     kMorphingDisplays},
    {"S&H", "Sample And Hold", Modulator::kNumberOfSAndHParams, 0.0f, s_sAndHNames, kSAndHDefaults, kSAndHDisplays},
    {"AD Env", "Ad Envelope", Modulator::kNumberOfADEnvelopeParams, 0.5f, s_adNames, kADDefaults, kADDisplays},
    {"Seq", "Mini Sequencer", Modulator::kNumberOfSequencerParams, 0.0f, s_sequencerNames, kSequencerDefaults,
     kSequencerDisplays},
    {"Maths", "Maths", Modulator::kNumberOfMathParams, 0.0f, s_mathNames, kMathDefaults, kMathDisplays},
    {"Constant", "Constant", Modulator::kNumberOfConstModParams, 0.5f, s_constNames, kConstDefaults, kConstDisplays},
    {"Bounce", "Bouncing Ball", Modulator::kNumberOfBouncingBallParams, 0.5f, s_ballNames, kBallDefaults,
     kBallDisplays},
};

// kTypeNone (8) is outside the table and gives null like any other unknown number, so callers test
// the pointer and not the type.
const TypeInfo* Info(int type) noexcept
{
    return type >= 0 && type < Modulator::kNumberOfModulatorTypes ? &s_types[type] : nullptr;
}

// Paired with the factor 0.18181819 (1 / 5.5) in the text reader; changing one without the other
// makes typed and displayed times disagree.
constexpr float kLongestStageSeconds = 5.5f;
constexpr char kSecondsSuffix[] = "secs";

ConversionFunctions SecondsConversion(const SString& description)
{
    return ConversionFunctions(
        [](const SString& text) {
            const double n = ConversionFunctions::ReadNumber(
                ConversionFunctions::RemoveSuffixAndWhiteSpace(text, SString(kSecondsSuffix)));
            // The clamp comes before the scaling, so the stored value stays within 0..1: 2.75
            // becomes 0.5, and 11 is held at 5.5 and becomes 1.0.
            return static_cast<float>(std::clamp(n, 0.0, double(kLongestStageSeconds))) * 0.18181819f;
        },
        [](float value) { return ConversionFunctions::FixedText(kLongestStageSeconds * value, 2); },
        SString(kSecondsSuffix), description);
}

ConversionFunctions StepsConversion(const SString& description)
{
    return ConversionFunctions(
        [](const SString& text) {
            const double n = ConversionFunctions::ReadNumber(ConversionFunctions::RemoveSuffixAndWhiteSpace(text, SString("")));
            // Steps 1..16 spread over 0..1 in fifteenths: 4 becomes 3 / 15 = 0.2, and the text
            // side returns floor(15 x 0.2 + 1) = 4.
            return (static_cast<float>(std::clamp(n, 1.0, 16.0)) - 1.0f) * 0.06666667f;
        },
        [](float value) {
            char buffer[16];
            // Floor, not rounding: 0.99 gives 15.85 and shows 15, so 16 appears only at the very
            // top of the range.
            std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(std::floor(15.0f * value + 1.0f)));
            return SString(buffer);
        },
        SString(""), description);
}

} // namespace

// Three rates per note length, from 256 whole notes down to 1/256.
const double Modulator::kDivisions[kNumberOfDivisions] = {
    0.00390625, 0.005859375, 0.0026041666666666665,
    0.0078125, 0.01171875, 0.005208333333333333,
    0.015625, 0.0234375, 0.010416666666666666,
    0.03125, 0.046875, 0.020833333333333332,
    0.0625, 0.09375, 0.041666666666666664,
    0.125, 0.1875, 0.08333333333333333,
    0.25, 0.375, 0.16666666666666666,
    0.5, 0.75, 0.3333333333333333,
    1.0, 1.5, 0.6666666666666666,
    2.0, 3.0, 1.3333333333333333,
    4.0, 6.0, 2.6666666666666665,
    8.0, 12.0, 5.333333333333333,
    16.0, 24.0, 10.666666666666666,
    32.0, 48.0, 21.333333333333332,
    64.0, 96.0, 42.666666666666664,
    128.0, 192.0, 85.33333333333333,
    256.0, 384.0, 170.66666666666666,
};

int Modulator::GetNumberOfParametersForSource(int type) noexcept
{
    const TypeInfo* info = Info(type);
    return info ? info->count : 0;
}

// An unknown type gives 0, while a bad index of a known type gives that type's own fallback, such
// as 0.5 for the AD envelope.
float Modulator::GetDefaultParameterValue(int type, int index) noexcept
{
    const TypeInfo* info = Info(type);
    if (!info) return 0.0f;
    return index >= 0 && index < info->count ? info->defaults[index] : info->pastListDefault;
}

const char* Modulator::GetShortNameForModulator(int type) noexcept
{
    const TypeInfo* info = Info(type);
    return info ? info->shortName : "";
}

SString Modulator::GetLongNameForModulator(int type, bool upper)
{
    const TypeInfo* info = Info(type);
    std::string name = info ? info->longName : "";
    // The cast to unsigned char is required: std::toupper is undefined for negative values other
    // than EOF, which a plain char can hold.
    if (upper)
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return SString(name.c_str());
}

const char* Modulator::GetParameterName(int type, int index) noexcept
{
    const TypeInfo* info = Info(type);
    return info ? info->names.ToString(index).c_str() : "";
}

ConversionFunctions Modulator::GetParameterConversionFunction(int type, int index)
{
    const SString name(GetParameterName(type, index));
    const TypeInfo* info = Info(type);
    // An unknown type or index falls back to percent, which keeps the displays array from being
    // read out of bounds.
    const Display display = info && index >= 0 && index < info->count ? info->displays[index] : kPercent;
    switch (display)
    {
    case kOnOff: return ConversionFunctions::OnOffConversion(name);
    case kDegrees: return ConversionFunctions::DegreesConversion(name);
    case kDepth: return ConversionFunctions::DepthConversion(name);
    case kSeconds: return SecondsConversion(name);
    case kSteps: return StepsConversion(name);
    case kPercent: break;
    }
    return ConversionFunctions::PercentConversion(name);
}

Modulator::ModulatorType Modulator::StringToModulatorType(const SString& name) noexcept
{
    // The cast checks nothing, so the promised kTypeNone for an unknown name rests on FromString
    // answering 8, the length of the list.
    return static_cast<ModulatorType>(s_typeNames.FromString(name.CString()));
}

const char* Modulator::ToString(int32_t type) noexcept { return s_typeNames.ToString(type).c_str(); }
// The argument's enum type alone picks the list, as the values overlap: kLFOSync and kMathOperator
// are both 0. A plain int selects the int32_t overload and yields a slot type's name instead.
const char* Modulator::ToString(LFOParams value) noexcept { return s_lfoNames.ToString(value).c_str(); }
const char* Modulator::ToString(MorphingLFOParams value) noexcept { return s_morphingNames.ToString(value).c_str(); }
const char* Modulator::ToString(SAndHParams value) noexcept { return s_sAndHNames.ToString(value).c_str(); }
const char* Modulator::ToString(ADEnvelopeParams value) noexcept { return s_adNames.ToString(value).c_str(); }
const char* Modulator::ToString(SequencerParams value) noexcept { return s_sequencerNames.ToString(value).c_str(); }
const char* Modulator::ToString(MathParams value) noexcept { return s_mathNames.ToString(value).c_str(); }
const char* Modulator::ToString(ConstModParams value) noexcept { return s_constNames.ToString(value).c_str(); }
const char* Modulator::ToString(BouncingBallParams value) noexcept { return s_ballNames.ToString(value).c_str(); }

float Modulator::GetFrequencyInHertz(float rate, float sync, float tempo) noexcept
{
    // The fifth power gives slow rates most of the range: 0.5 is about 7.8 Hz and 1.0 is 250 Hz.
    // The added 0.00001 keeps the frequency above zero at rate 0.
    if (sync < 0.5f) return 249.99998f * std::pow(rate, 5.0f) + 0.00001f;
    const int entry = GetSyncRateIndex(rate);
    // 4 / division is the cycle length in quarter notes and 60 / tempo the seconds per quarter.
    // For 8 cycles per whole note at 120: 0.5 x 0.5 = 0.25 s, so 4 Hz.
    return static_cast<float>(1.0 / ((4.0 / kDivisions[entry]) * (60.0 / double(tempo))));
}

// A higher entry is not always a faster one, because the table goes in threes: entries 33, 34 and
// 35 are 8, 12 and 5.33 cycles per whole note. Rate 1.0 lands on entry 50 (170.67), not on the
// fastest, entry 49 (384).
int Modulator::GetSyncRateIndex(float rate) noexcept
{
    // Single precision on purpose: k / 50 read back in double lands on
    // entry k - 1 for about half the entries, and the editor's texts must
    // name the entry the audio plays.
    return std::clamp(static_cast<int>(std::floor(50.0f * rate)), 0, kNumberOfDivisions - 1);
}
