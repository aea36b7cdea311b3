// What the layer's parameters look like to the user: the value box texts and
// typed entries, and the ranges of MIDI-learn and automation bindings.
#include "Layer.h"

#include "ConversionFunctions.h"
#include "Convertor.h"
#include "Envelope.h"
#include "VStringTokenizer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

using VFoundation::SString;

namespace {

// CutoffConversion divides natural logarithms by multiples of this, which turns them into octaves.
constexpr double kLn2 = 0.6931472;

// The longest leading decimal number of the text; 0 without one.
double ReadNumber(const SString& text)
{
    const std::string& s = text.StdString();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
    // The sign is taken by hand because std::from_chars refuses a leading plus.
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const size_t first = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i < s.size() && s[i] == '.')
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {}
    double value = 0.0;
    // An empty digit run or a lone "." makes from_chars fail, so "abc" and "-" both read as 0. The
    // scan above stops at any other character: "12 cents" reads as 12 and "1e3" as 1, while ".5"
    // is still a number.
    if (std::from_chars(s.data() + first, s.data() + i, value, std::chars_format::fixed).ec != std::errc()) return 0.0;
    return negative ? -value : value;
}

// The format must take exactly one double. Text beyond 63 characters is cut off, not written past
// the buffer.
SString Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return SString(text);
}

SString FormatInteger(const char* format, int value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return SString(text);
}

double ReadStripped(const SString& text, const char* suffix)
{
    return ReadNumber(ConversionFunctions::RemoveSuffixAndWhiteSpace(text, SString(suffix)));
}

// The length is compared first, so that the pointer into the text never starts before its
// beginning.
bool EndsWithIgnoringCase(const std::string& text, const char* ending)
{
    const size_t n = std::strlen(ending);
    return text.size() >= n && ::strcasecmp(text.c_str() + text.size() - n, ending) == 0;
}

// Strips the same blanks that ReadNumber skips, at both ends; a text of blanks alone becomes
// empty.
std::string Trimmed(const std::string& text)
{
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    size_t a = 0, b = text.size();
    while (a < b && blank(text[a])) ++a;
    while (b > a && blank(text[b - 1])) --b;
    return text.substr(a, b - a);
}

// The order of the entries is the scale of the pre-delay row: entry i stands at i / 15, so "1/16",
// entry 11, is about 0.733. Moving an entry changes what stored values mean.
const SString* NoteLengthTexts()
{
    static const SString texts[16] = {"Off",    "1/128d", "1/128", "1/128t", "1/64d", "1/64", "1/64t", "1/32d",
                                      "1/32",   "1/32t",  "1/16d", "1/16",   "1/16t", "1/8d", "1/8",   "1/8t"};
    return texts;
}

// The longest time of an envelope row in seconds. 0 says that the row is not an envelope time;
// both callers test for a positive result before they use it.
float EnvelopeMaximum(int parameter)
{
    switch (parameter)
    {
    case Layer::AmpEnvAttack:
    case Layer::FreeEnvAttack: return Envelope::kMaxAttackInSeconds;
    case Layer::AmpEnvDecay:
    case Layer::FreeEnvDecay: return Envelope::kMaxDecayInSeconds;
    case Layer::AmpEnvHold:
    case Layer::FreeEnvHold: return Envelope::kMaxHoldInSeconds;
    case Layer::AmpEnvRelease:
    case Layer::FreeEnvRelease: return Envelope::kMaxReleaseInSeconds;
    default: return 0.0f;
    }
}

// Eight octaves spread evenly over 0 .. 1 with no shift at 0.5: a typed "+2" becomes (2 + 4) / 8 =
// 0.75. Typed values beyond four octaves are limited first.
ConversionFunctions OctaveConversion(const SString& name)
{
    return ConversionFunctions(
        [](const SString& text) {
            return static_cast<float>((std::clamp(ReadStripped(text, "octaves"), -4.0, 4.0) + 4.0) / 8.0);
        },
        [](float v) {
            return FormatInteger("%+d", static_cast<int>(Convertor::ConvertNormalisedValueToOctave(v, true)));
        },
        SString("octaves"), name);
}

// Cents run evenly from -100 to 100: a typed 50 becomes 150 * 0.005 = 0.75, which is shown as
// "+050". The display rounds down, so negative fractions move away from zero.
ConversionFunctions FineTuneConversion(const SString& name)
{
    return ConversionFunctions(
        [](const SString& text) {
            return static_cast<float>((std::clamp(ReadStripped(text, "cents"), -100.0, 100.0) + 100.0) * 0.005);
        },
        [](float v) { return FormatInteger("%+.3d", static_cast<int>(std::floor((2.0f * v - 1.0f) * 100.0f))); },
        SString("cents"), name);
}

ConversionFunctions PreDelayConversion(const SString& name)
{
    return ConversionFunctions(
        [](const SString& text) {
            // The milliseconds follow a cube, which gives short delays more of the travel: 125
            // msec has the cube root 5 and is stored as 0.5, 1000 msec as 1.
            if (Convertor::kConvertorPreDelayIsInMsec)
                return static_cast<float>(std::cbrt(std::clamp(ReadStripped(text, "msec"), 0.0, 1000.0)) * 0.1);
            const std::string typed = Trimmed(text.StdString());
            const SString* texts = NoteLengthTexts();
            for (int i = 0; i < 16; ++i)
                if (::strcasecmp(typed.c_str(), texts[i].CString()) == 0) return static_cast<float>(i) * 0.06666667f;
            // A text that matches no note length counts as "Off", the entry at 0.
            return 0.0f;
        },
        [](float v) {
            if (Convertor::kConvertorPreDelayIsInMsec)
                return FormatInteger("%+.3d", Convertor::ConvertNormalisedValueToPreDelayInMsec(v));
            // Rounding down gives each entry the span up to the next one, so 0.5 (7.5) shows entry
            // 7, "1/32d", and the last entry needs the full value 1. The limits keep the index
            // inside the 16 texts for values outside 0 .. 1.
            const int entry = std::clamp(static_cast<int>(std::floor(15.0f * v)), 0, 15);
            return NoteLengthTexts()[entry];
        },
        [](float) { return SString(Convertor::kConvertorPreDelayIsInMsec ? "msec" : ""); }, name);
}

// Twelve octaves centred on 440 Hz: 0 gives 6.875 Hz, 0.5 gives 440 Hz and 1 gives 28160 Hz.
float CutoffHz(float v)
{
    return 440.0f * std::exp2(12.0f * v - 6.0f);
}

ConversionFunctions CutoffConversion(const SString& name)
{
    return ConversionFunctions(
        [](const SString& text) {
            const std::string typed = Trimmed(text.StdString());
            double kHz = 0.0;
            // "KHz" has to be tested before "Hz", because a text ending in "KHz" also ends in "Hz"
            // and would be read a thousand times too low.
            if (EndsWithIgnoringCase(typed, "KHz"))
                kHz = std::clamp(ReadStripped(SString(typed), "KHz"), 1.0, 28.16);
            else if (EndsWithIgnoringCase(typed, "Hz"))
                kHz = std::clamp(ReadStripped(SString(typed), "Hz"), 6.0, 28160.0) / 1000.0;
            else
            {
                // Without a unit the size decides: anything above 28.16, the top of the scale in
                // kHz, is taken as Hz. "440" is therefore 0.44 kHz, while "5" is 5 kHz and "0.5"
                // is raised to 1 kHz.
                const double x = ReadNumber(ConversionFunctions::RemoveNonNumericChars(SString(typed)));
                kHz = x > 28.16 ? std::clamp(x, 6.0, 28160.0) / 1000.0 : std::clamp(x, 1.0, 28.16);
            }
            // The inverse of CutoffHz, with 2.2727273 = 1 / 0.44 relating the kHz to 440 Hz: 0.88
            // kHz is one octave up and gives (6 + 1) / 12, about 0.583.
            return static_cast<float>((6.0 * kLn2 + std::log(kHz * 2.2727273)) / (12.0 * kLn2));
        },
        [](float v) {
            // The number switches to kHz at the same 1000 Hz as the unit function below; the two
            // thresholds must stay equal or the box would pair a number with the wrong unit.
            if (CutoffHz(v) >= 1000.0f) return Format("%0.02f", std::exp2(12.0f * v - 6.0f) * 0.44f);
            return FormatInteger("%d", static_cast<int>(std::floor(CutoffHz(v))));
        },
        [](float v) { return SString(CutoffHz(v) >= 1000.0f ? "KHz" : "Hz"); }, name);
}

// Times follow a fourth power, so half the travel is a sixteenth of the maximum and short times
// get fine steps. Typed text goes back through the fourth root. The maximum is a divisor and must
// be positive; it is captured by value because the converter outlives this call.
ConversionFunctions EnvelopeTimeConversion(const SString& name, float maximum)
{
    return ConversionFunctions(
        [maximum](const SString& text) {
            const double x = std::clamp(ReadStripped(text, "secs"), 0.0, double(maximum));
            return static_cast<float>(std::pow(x / maximum, 0.25));
        },
        [maximum](float v) { return Format("%0.2f", double(v) * v * v * v * maximum); }, SString("secs"), name);
}

// Two straight pieces that meet at 100 % in the middle: 0.25 gives 50 %, 0.75 gives 450 % and 1
// gives 800 %.
double StretchPercent(float v)
{
    return v < 0.5f ? 200.0 * v : 1400.0 * v - 600.0;
}

// The inverse of StretchPercent, with 0.0007142857 = 1 / 1400 for the upper piece: 450 % gives 350
// / 1400 + 0.5 = 0.75.
float StretchValue(double percent)
{
    return static_cast<float>(percent <= 100.0 ? percent * 0.005 : (percent - 100.0) * 0.0007142857 + 0.5);
}

ConversionFunctions TimestretchAmountConversion(const SString& name)
{
    return ConversionFunctions(
        [](const SString& text) { return StretchValue(std::clamp(ReadStripped(text, "%"), 0.0, 1000.0)); },
        [](float v) { return Format("%03.02f", StretchPercent(v)); }, SString("%"), name);
}

bool IsOneOf(int parameter, std::initializer_list<int> set)
{
    return std::find(set.begin(), set.end(), parameter) != set.end();
}

} // namespace

ConversionFunctions Layer::GetLayerParameterConversionFunction(int parameter)
{
    // This check has to come before the name is made, since ToString throws outside the
    // enumeration.
    if (parameter < 0 || parameter >= kNumberOfLayerParameters) return ConversionFunctions::PercentConversion(SString());
    const SString name(
        VFoundation::VStringTokenizer::ConvertFromCamelCase(ToString(static_cast<LayerParameters>(parameter))));
    if (IsOneOf(parameter, {Gain, VoiceGain})) return ConversionFunctions::DecibelsConversion(name);
    if (IsOneOf(parameter, {Pan, VoicePan})) return ConversionFunctions::PanConversion(name);
    if (parameter == Octave) return OctaveConversion(name);
    if (parameter == CoarseTune) return ConversionFunctions::SemitonesConversion(name);
    if (parameter == FineTune) return FineTuneConversion(name);
    if (parameter == PreDelay) return PreDelayConversion(name);
    if (parameter == FilterCutoff) return CutoffConversion(name);
    if (IsOneOf(parameter, {FilterActive, LoopInRelease, AltLoopMode, TimestretchActive, TimestretchTracksBPM,
                            TimestretchMode}))
        return ConversionFunctions::OnOffConversion(name);
    if (const float maximum = EnvelopeMaximum(parameter); maximum > 0.0f) return EnvelopeTimeConversion(name, maximum);
    if (IsOneOf(parameter, {AmpEnvAttackCurve, AmpEnvDecayCurve, AmpEnvReleaseCurve, FreeEnvAttackCurve,
                            FreeEnvDecayCurve, FreeEnvReleaseCurve, XFadeLoopCurve}))
        return ConversionFunctions::DepthConversion(name);
    if (parameter == TimestretchAmount) return TimestretchAmountConversion(name);
    // Rows without a unit of their own, such as the resonance, the sustains and the sample points,
    // are shown as percentages.
    return ConversionFunctions::PercentConversion(name);
}

// For the gains, the cutoff and the stretch amount these are only the end points: the two
// conversions below use a curve for them. The other rows are mapped in a straight line between
// minimum and maximum, so a changed range also changes what their bindings mean.
ParameterRows::Range Layer::GetParameterMinMaxRange(int parameter) noexcept
{
    switch (parameter)
    {
    case Gain:
    case VoiceGain: return {-100.0f, 6.0f, 3.0f};
    case Pan:
    case VoicePan: return {-1.0f, 1.0f, 0.1f};
    case Octave: return {-4.0f, 4.0f, 1.0f};
    case CoarseTune: return {-12.0f, 12.0f, 1.0f};
    case FineTune: return {-100.0f, 100.0f, 5.0f};
    case FilterCutoff: return {6.875f, 28160.0f, 10.0f};
    case FilterResonance:
    case FilterDrive:
    case AmpEnvSustain:
    case FreeEnvSustain:
    case XFadeLoopTime: return {0.0f, 100.0f, 1.0f};
    case TimestretchAmount: return {0.0f, 800.0f, 5.0f};
    default: break;
    }
    if (const float maximum = EnvelopeMaximum(parameter); maximum > 0.0f) return {0.0f, maximum, 1.0f};
    return {0.0f, 1.0f, 0.1f};
}

float Layer::ConvertValueToMinMaxRange(int parameter, float value) noexcept
{
    switch (parameter)
    {
    case Gain:
    // The floor is the minimum that the range reports, so a very quiet gain cannot fall below it.
    case VoiceGain: return std::max(ConversionFunctions::Value01ToDecibels(value), -100.0f);
    case FilterCutoff: return CutoffHz(value);
    case TimestretchAmount: return static_cast<float>(StretchPercent(value));
    default: break;
    }
    const ParameterRows::Range range = GetParameterMinMaxRange(parameter);
    // For the octave row 0.75 gives -4 + 0.75 * 8 = 2.
    return range.minimum + value * (range.maximum - range.minimum);
}

float Layer::ConvertValueFromMinMaxRange(int parameter, float value) noexcept
{
    switch (parameter)
    {
    case Gain:
    case VoiceGain: return ConversionFunctions::DecibelsToValue01(value);
    // The limits also keep zero and negative frequencies away from the logarithm. 440 Hz gives 6 /
    // 12 = 0.5.
    case FilterCutoff: return (6.0f + std::log2(std::clamp(value, 6.0f, 28160.0f) / 440.0f)) / 12.0f;
    case TimestretchAmount: return StretchValue(value);
    default: break;
    }
    const ParameterRows::Range range = GetParameterMinMaxRange(parameter);
    // No range has equal ends, so the division is defined. The result is not limited: a value
    // outside the range comes out outside 0 .. 1. A centred pan of 0 gives 1 / 2 = 0.5.
    return (value - range.minimum) / (range.maximum - range.minimum);
}
