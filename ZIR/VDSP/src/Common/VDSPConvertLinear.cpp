/*
 * Converts plain numbers, shares, positions, angles, resistances and levels between a stored value
 * and its text. Writing maps the value to the quantity shown, builds the text in a fixed-size
 * string and copies it to the caller's buffer. Reading cuts off a unit where the converter needs
 * that, evaluates the rest as an expression and applies the inverse mapping; VConvertGain18dB
 * instead scans a plain leading number itself. VConvertDoubleScaled takes its range from
 * SetMinMax, while the other converters hold no settings. The ConvertDetail helpers serve the
 * other converter files as well.
 */
#include "VDSPConvertLinear.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace VDSP {

namespace ConvertDetail {

void AppendNumber(StringFixed<64>& text, double value, int decimals, bool plus)
{
    char number[64];
    f2s(number, sizeof number, value, decimals, plus);
    text.Append(number);
}

// The letter follows the decimal exponent: 4700 has e = 3 and becomes 4.7 k, 0.005 has e = -3 and
// becomes 5 m, and 0.05 with e = -2 stays unscaled. Nothing goes beyond M or below m, so 2e-6 is
// written from 0.002 with m.
bool AppendSIText(StringFixed<64>& text, double x, int decimals, bool zeroRule)
{
    // The added 1e-10 keeps log10 finite for x = 0, which gets e = -10 and takes the milli branch.
    const double e = std::floor(std::log10(std::fabs(x) + 1e-10));
    double scaled = x;
    const char* letter = "";
    if (e >= 6)
    {
        scaled = x * 1e-6;
        letter = "M";
    }
    else if (e >= 3)
    {
        scaled = x * 1e-3;
        letter = "k";
    }
    else if (e <= -3)
    {
        scaled = x * 1000.0;
        letter = "m";
    }
    // This test comes before the first append, so after false the caller can still write a zero
    // text of its own.
    if (zeroRule && std::fabs(scaled) < 1e-24) return false;
    AppendNumber(text, scaled, decimals);
    // The blank is written even when no letter follows, so a unit added by the caller stands apart
    // from the number.
    text.Append(' ');
    text.Append(letter);
    return true;
}

// The result tells whether a level was typed. VConvertFloat uses it to choose decibel arithmetic;
// the level converters only need the cut. A text of just "dB" is left empty.
bool CutAtDecibel(StringFixed<64>& text)
{
    if (text.Length() < 2) return false;
    const int p = FindIgnoringCase(text.CString(), "dB");
    if (p < 0) return false;
    text.Truncate(p);
    return true;
}

// Only the start of the text counts, and "-00" with zeros is taken like "-oo" with letters.
// ContainsMinusInfinityWord accepts either one anywhere.
bool IsMinusInfinityWord(const char* text)
{
    return HasPrefixIgnoringCase(text, "-oo") || HasPrefixIgnoringCase(text, "-00");
}

bool ContainsMinusInfinityWord(const char* text)
{
    return FindIgnoringCase(text, "-oo") >= 0 || FindIgnoringCase(text, "-00") >= 0;
}

} // namespace ConvertDetail

using namespace ConvertDetail;

namespace {

double Cube(double v) { return v * v * v; }

// A NaN fails both comparisons and passes through unchanged.
float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// log2 of a typed number that must be positive: a zero or negative number
// gives the logarithm of the smallest positive float.
double SafeLog2(double x) { return std::log2(x > 1.17549435e-38 ? x : 1.17549435e-38); }

void WriteNumberOrZero(StringFixed<64>& text, double x, int decimals)
{
    if (!AppendSIText(text, x, decimals)) text.Set("0");
}

} // namespace

#define VDSP_IMPLEMENT_CONVERTER(X, TypeName, Description)                                  \
    V_IMPLEMENT_CLASS(X, VDSPPortConvert)                                                   \
    X::X(VClass* cls) : VDSPPortConvert(cls ? cls : X::TheClass()) {}                       \
    X::~X() = default;                                                                      \
    const char* X::GetTypeName() const { return TypeName; }                                 \
    const char* X::GetTypeDescription() const { return Description; }

VDSP_IMPLEMENT_CONVERTER(VConvertFloat, "Decimal", "(decimal number)")
VDSP_IMPLEMENT_CONVERTER(VConvertInt, "Integer", "(integer)")
VDSP_IMPLEMENT_CONVERTER(VConvertCube, "Decimal", "(decimal number)")
VDSP_IMPLEMENT_CONVERTER(VConvertDoubleLog, "Decimal", "(decimal number)")
VDSP_IMPLEMENT_CONVERTER(VConvertDoubleScaled, "Decimal", "(decimal number)")
VDSP_IMPLEMENT_CONVERTER(VConvertResistance, "Resistance", "")
VDSP_IMPLEMENT_CONVERTER(VConvertResistanceLog, "Resistance Log", "")
VDSP_IMPLEMENT_CONVERTER(VConvertPercentage, "Percentage", "(0=0% 0.5f=50% 1=100%)")
VDSP_IMPLEMENT_CONVERTER(VConvertMix, "WetMix", "(0=100/0 0.5f=50/50 1=0/100)")
VDSP_IMPLEMENT_CONVERTER(VConvertPan, "Pan", "(0=L 0.5f=C 1=R)")
VDSP_IMPLEMENT_CONVERTER(VConvertAngle, "Angle", "(0=0 0.5f=180 1=360)")
VDSP_IMPLEMENT_CONVERTER(VConvertDecibel, "Decibels", "(0=0 dB 30=+30 dB)")
VDSP_IMPLEMENT_CONVERTER(VConvertAmp, "dB", "(0=-oodB 1=0dB 2=+18dB)")
VDSP_IMPLEMENT_CONVERTER(VConvertAmpLog, "dB", "()")
VDSP_IMPLEMENT_CONVERTER(VConvertGain18dB, "Gain", "(0=-oo dB 0.5=0 dB 1=+18 dB)")

// --- plain decimal

const char* VConvertFloat::GetName() const { return "Decimal"; }

void VConvertFloat::ConvertToText(float v, char* buffer, int size, float, ConvertType kind) const
{
    StringFixed<64> text;
    if (std::fabs(v) < 1e-8f)
        text.Set("0");
    else
        AppendNumber(text, v, kind == kConvertExact ? 8 : 2);
    CopyOut(text, buffer, size);
}

float VConvertFloat::ConvertFromText(const char* t, float, ConvertType) const
{
    StringFixed<64> text;
    CopyTextForParsing(text, t, true);
    float value;
    const bool minusInfinity = ContainsMinusInfinityWord(text);
    // A typed level becomes a linear factor: "-20dB" gives 10^-1 = 0.1, and a minus infinity word
    // with "dB" gives 0. Without "dB" the text is an ordinary expression.
    if (CutAtDecibel(text))
    {
        if (minusInfinity)
            value = 0.0f;
        else
            value = static_cast<float>(std::pow(10.0, ConvertFromTextExpression(text) / 20.0));
    }
    else
        value = ConvertFromTextExpression(text);
    return Clamp(value, -1e8f, 1e8f);
}

// --- integer

void VConvertInt::ConvertToText(float v, char* buffer, int size, float, ConvertType) const
{
    StringFixed<64> text;
    if (std::fabs(v) < 1e-8f)
        text.Set("0");
    else
        AppendNumber(text, RoundHalfAway(v), 0);
    CopyOut(text, buffer, size);
}

float VConvertInt::ConvertFromText(const char* t, float, ConvertType) const
{
    return static_cast<float>(RoundHalfAway(ConvertFromTextExpression(t ? t : "")));
}

// This is the rounding ConvertToText uses, so a snapped value equals the integer shown for it.
float VConvertInt::GetSnapValue(float v) const { return static_cast<float>(RoundHalfAway(v)); }

// --- cube

void VConvertCube::ConvertToText(float v, char* buffer, int size, float, ConvertType kind) const
{
    StringFixed<64> text;
    WriteNumberOrZero(text, Cube(v), kind == kConvertExact ? 8 : 2);
    CopyOut(text, buffer, size);
}

// cbrt takes negative numbers, so the sign survives in both directions: -0.125 gives -0.5, which
// cubes back to -0.125.
float VConvertCube::ConvertFromText(const char* t, float, ConvertType) const
{
    return static_cast<float>(std::cbrt(static_cast<double>(ConvertFromTextExpression(t ? t : ""))));
}

// --- 2^v

void VConvertDoubleLog::ConvertToText(float v, char* buffer, int size, float, ConvertType kind) const
{
    StringFixed<64> text;
    WriteNumberOrZero(text, std::exp2(static_cast<double>(v)), kind == kConvertExact ? 8 : 2);
    CopyOut(text, buffer, size);
}

float VConvertDoubleLog::ConvertFromText(const char* t, float, ConvertType) const
{
    // 1024 gives 10. Zero and negative numbers give -126, the logarithm of the smallest normal
    // float.
    return static_cast<float>(SafeLog2(ConvertFromTextExpression(t ? t : "")));
}

// --- scaled range with a unit

void VConvertDoubleScaled::SetMinMax(float min, float max, const char* unit, int decimals)
{
    // ConvertFromText divides by the span, so max must differ from min; a max below min reverses
    // the scale. The span is stored beside the limits, so all three have to be set together.
    m_min = min;
    m_max = max;
    m_span = max - min;
    m_decimals = decimals;
    // A null unit keeps the one set before.
    if (unit) m_unit.Set(unit);
}

void VConvertDoubleScaled::ConvertToText(float v, char* buffer, int size, float, ConvertType kind) const
{
    StringFixed<64> text;
    // With a range of 20..20020, v = 0.5 gives 10020, written from 10.02 with "k" and then the
    // unit. The exact form adds six decimals to the configured count.
    const float x = v * m_span + m_min;
    if (AppendSIText(text, x, kind == kConvertExact ? m_decimals + 6 : m_decimals))
        text.Append(m_unit.CString());
    else
    {
        text.Set("0");
        text.Append(m_unit.CString());
    }
    CopyOut(text, buffer, size);
}

float VConvertDoubleScaled::ConvertFromText(const char* t, float, ConvertType) const
{
    StringFixed<64> text;
    CopyTextForParsing(text, t, true);
    if (!m_unit.IsEmpty())
    {
        // The unit is cut off so that its letters don't reach the evaluator; a scale letter in
        // front of it stays. The result is not limited to 0..1.
        const int p = FindIgnoringCase(text.CString(), m_unit.CString());
        if (p >= 0) text.Truncate(p);
    }
    return (ConvertFromTextExpression(text) - m_min) / m_span;
}

// --- resistance

void VConvertResistance::ConvertToText(float v, char* buffer, int size, float, ConvertType kind) const
{
    StringFixed<64> text;
    // With the zero rule off, a number is written for any value, so the return value needs no
    // check.
    AppendSIText(text, v, kind == kConvertExact ? 6 : 0, false);
    CopyOut(text, buffer, size);
}

float VConvertResistance::ConvertFromText(const char* t, float, ConvertType) const
{
    return ConvertFromTextExpression(t ? t : "");
}

void VConvertResistanceLog::ConvertToText(float v, char* buffer, int size, float, ConvertType kind) const
{
    StringFixed<64> text;
    AppendSIText(text, std::exp2(static_cast<double>(v)), kind == kConvertExact ? 6 : 0, false);
    CopyOut(text, buffer, size);
}

float VConvertResistanceLog::ConvertFromText(const char* t, float, ConvertType) const
{
    return static_cast<float>(SafeLog2(ConvertFromTextExpression(t ? t : "")));
}

// --- percentage

void VConvertPercentage::ConvertToText(float v, char* buffer, int size, float, ConvertType kind) const
{
    StringFixed<64> text;
    AppendNumber(text, 100.0 * v, kind == kConvertExact ? 6 : 0);
    text.Append(" %");
    CopyOut(text, buffer, size);
}

float VConvertPercentage::ConvertFromText(const char* t, float, ConvertType) const
{
    StringFixed<64> text;
    CopyTextForParsing(text, t, false);
    // The sign and all that follows it are dropped before evaluating: "50 %" gives 50 * 0.01 =
    // 0.5.
    if (const char* percent = std::strchr(text.CString(), '%')) text.Truncate(static_cast<int>(percent - text.CString()));
    return ConvertFromTextExpression(text) * 0.01f;
}

// --- wet/dry shares

void VConvertMix::ConvertToText(float v, char* buffer, int size, float, ConvertType kind) const
{
    StringFixed<64> text;
    const int d = kind == kConvertExact ? 6 : 0;
    AppendNumber(text, 100.0 - 100.0 * v, d);
    text.Append(':');
    AppendNumber(text, 100.0 * v, d);
    CopyOut(text, buffer, size);
}

float VConvertMix::ConvertFromText(const char* t, float, ConvertType) const
{
    // The number read is the first share of the pair, 100 - 100v: v = 0.25 is written as 75:25,
    // and a typed 75 gives (100 - 75) / 100 = 0.25.
    return (100.0f - ConvertFromTextExpression(t ? t : "")) / 100.0f;
}

// --- pan

void VConvertPan::ConvertToText(float v, char* buffer, int size, float, ConvertType) const
{
    StringFixed<64> text;
    // Rounding comes before the letters are chosen, so values close to the centre or an end also
    // get their letter: 0.501 gives 0.2, rounds to 0 and shows "C". 0.75 gives 50 and is shown as
    // a signed number.
    const double p = RoundHalfAway((static_cast<double>(Clamp(v, 0.0f, 1.0f)) - 0.5) * 200.0);
    if (p >= 100)
        text.Set("R");
    else if (p <= -100)
        text.Set("L");
    else if (p == 0)
        text.Set("C");
    else
        AppendNumber(text, p, 0, true);
    CopyOut(text, buffer, size);
}

float VConvertPan::ConvertFromText(const char* t, float, ConvertType) const
{
    StringFixed<64> text;
    CopyTextForParsing(text, t, false);
    const char* s = text.CString();
    // The order matters: "center" holds an r as well and must match C first. The letters are found
    // anywhere in the text, so they also win over a number beside them.
    if (std::strpbrk(s, "Cc")) return 0.5f;
    if (std::strpbrk(s, "Ll")) return 0.0f;
    if (std::strpbrk(s, "Rr")) return 1.0f;
    // 50 gives 0.25 + 0.5 = 0.75. Typed numbers beyond -100..100 are not limited here.
    return ConvertFromTextExpression(s) / 200.0f + 0.5f;
}

// --- angle

void VConvertAngle::ConvertToText(float v, char* buffer, int size, float, ConvertType kind) const
{
    StringFixed<64> text;
    // The value counts full turns: 0.25 is 90 degrees.
    AppendNumber(text, 360.0 * v, kind == kConvertExact ? 6 : 0);
    text.Append(" deg");
    CopyOut(text, buffer, size);
}

float VConvertAngle::ConvertFromText(const char* t, float, ConvertType) const
{
    return ConvertFromTextExpression(t ? t : "") / 360.0f;
}

// --- decibels

void VConvertDecibel::ConvertToText(float v, char* buffer, int size, float, ConvertType kind) const
{
    StringFixed<64> text;
    // The stored value is the level itself. -144 is its stand for silence, and ConvertFromText
    // returns the same -144 for the minus infinity word.
    if (v <= -144.0f)
        text.Set("-oo dB");
    else
    {
        AppendNumber(text, v, kind == kConvertExact ? 7 : 1);
        text.Append(" dB");
    }
    CopyOut(text, buffer, size);
}

float VConvertDecibel::ConvertFromText(const char* t, float, ConvertType) const
{
    StringFixed<64> text;
    CopyTextForParsing(text, t, true);
    CutAtDecibel(text);
    if (IsMinusInfinityWord(text)) return -144.0f;
    return ConvertFromTextExpression(text);
}

// --- amplitude as v^3

// An amplitude in decibels; at or below 1e-5 it reads as silence.
static void DecibelText(double a, char* buffer, int size, VDSPPortConvert::ConvertType kind)
{
    StringFixed<64> text;
    // 1e-5 is -100 dB. The test also keeps zero and negative amplitudes away from log10.
    if (a <= 1e-5)
        text.Set("-oo dB");
    else
    {
        AppendNumber(text, 20.0 * std::log10(a), kind == VDSPPortConvert::kConvertExact ? 7 : 1);
        text.Append(" dB");
    }
    text.CopyTo(buffer, size);
}

void VConvertAmp::ConvertToText(float v, char* buffer, int size, float, ConvertType kind) const
{
    // v = 1 is 0 dB, v = 2 is an amplitude of 8 or about +18 dB, and v = 0.5 is about -18 dB. A
    // negative v has a negative cube and reads as silence.
    DecibelText(Cube(v), buffer, size, kind);
}

float VConvertAmp::ConvertFromText(const char* t, float, ConvertType) const
{
    StringFixed<64> text;
    CopyTextForParsing(text, t, true);
    CutAtDecibel(text);
    if (IsMinusInfinityWord(text)) return 0.0f;
    // The inverse goes from decibels to amplitude and then to the cube root: -60 dB gives 0.001
    // and so v = 0.1.
    return static_cast<float>(std::cbrt(std::pow(10.0, ConvertFromTextExpression(text) / 20.0)));
}

// --- amplitude as a base-2 logarithm

namespace {
// Added to the amplitude before the logarithm, so that silence has a finite value.
constexpr double kAmpLogOffset = 0.016367754;
// This is log2(kAmpLogOffset), the value at which the amplitude comes out as zero; the two
// constants must change together.
constexpr float kAmpLogSilence = -5.933f;
} // namespace

void VConvertAmpLog::ConvertToText(float v, char* buffer, int size, float, ConvertType kind) const
{
    const double a = std::exp2(static_cast<double>(Clamp(v, -10.0f, 10.0f))) - kAmpLogOffset;
    // Values below kAmpLogSilence give a negative difference, which is raised to 0 and shown as
    // silence. v = 0 gives 1 - 0.0164 = 0.9836, about -0.1 dB.
    DecibelText(a < 0 ? 0 : a, buffer, size, kind);
}

float VConvertAmpLog::ConvertFromText(const char* t, float, ConvertType) const
{
    StringFixed<64> text;
    CopyTextForParsing(text, t, true);
    CutAtDecibel(text);
    if (ContainsMinusInfinityWord(text)) return kAmpLogSilence;
    double a = std::pow(10.0, ConvertFromTextExpression(text) / 20.0);
    if (a < 0) a = 0;
    return Clamp(static_cast<float>(std::log2(a + kAmpLogOffset)), -10.0f, 10.0f);
}

// --- gain up to +18 dB

namespace {
// The literal is split because "d" is a hexadecimal digit: written in one piece, the \x9E escape
// would run on into "dB".
constexpr const char* kMinusInfinityDecibels = "-\xE2\x88\x9E" "dB"; // "-∞dB"
} // namespace

void VConvertGain18dB::ConvertToText(float v, char* buffer, int size, float, ConvertType) const
{
    StringFixed<64> text;
    // v = 1 gives about 7.94, just under 18 dB, and v = 0.5 gives about 0.993, close to 0 dB.
    const double a = 2.0 * Cube(1.5835 * v);
    if (std::fabs(a) < 1e-6)
        text.Set(kMinusInfinityDecibels);
    else
    {
        double g = 20.0 * std::log10(a);
        if (g >= 18.0) g = 18.0;
        // A negative v has no logarithm; the NaN passes the 18 dB cap unchanged and is caught
        // here, so it reads as silence.
        if (g < -100.0 || std::isnan(g))
            text.Set(kMinusInfinityDecibels);
        else
        {
            char number[64];
            // to_chars ignores the locale, so the decimal point is the one ConvertFromText scans
            // for. It writes no terminator, hence the reserved byte; g lies within -100..18, so
            // the number fits easily.
            const auto result = std::to_chars(number, number + sizeof number - 1, g, std::chars_format::fixed, 2);
            *result.ptr = '\0';
            text.Set(number);
            text.Append("dB");
        }
    }
    CopyOut(text, buffer, size);
}

float VConvertGain18dB::ConvertFromText(const char* t, float, ConvertType) const
{
    StringFixed<64> copy;
    CopyTextForParsing(copy, t, false);
    // Only a lower-case "db" matches here. Other spellings may stay, because the scan below stops
    // at the first character that is not part of the number.
    if (copy.Length() >= 2 && std::strcmp(copy.CString() + copy.Length() - 2, "db") == 0)
        copy.Truncate(copy.Length() - 2);
    StringFixed<64> text;
    CopyTextForParsing(text, copy, true);
    double g;
    // The "-∞dB" this converter writes must read back as silence.
    if (std::strncmp(text.CString(), kMinusInfinityDecibels, 4) == 0)
        g = -1000.0;
    else
    {
        // A plain leading number: sign, digits, point, exponent; no expression.
        const char* s = text.CString();
        const char* p = s;
        if (*p == '+' || *p == '-') ++p;
        bool digits = false;
        while (*p >= '0' && *p <= '9') ++p, digits = true;
        if (*p == '.')
        {
            ++p;
            while (*p >= '0' && *p <= '9') ++p, digits = true;
        }
        if (digits && (*p == 'e' || *p == 'E'))
        {
            const char* q = p + 1;
            if (*q == '+' || *q == '-') ++q;
            // The exponent counts only when a digit follows: "3e2" is read as 300, while "3e" ends
            // after the 3.
            if (*q >= '0' && *q <= '9')
            {
                while (*q >= '0' && *q <= '9') ++q;
                p = q;
            }
        }
        StringFixed<64> number;
        number.Set(s, digits ? static_cast<int>(p - s) : 0);
        // A text without leading digits counts as 0 dB, which gives a value of about 0.501, not
        // silence.
        g = digits ? ParseLeadingNumber(number) : 0.0;
    }
    if (g < -1000.0) g = -1000.0;
    if (g > 18.0) g = 18.0;
    // Dividing by 60 joins the 20 of the decibel formula with the cube root, and 1.995085 is
    // 1.5835 times the cube root of 2, so this undoes ConvertToText. Silence at -1000 dB gives
    // about 1e-17, which is shown as silence again.
    double value = std::pow(10.0, g / 60.0) / 1.995085;
    if (value < 0.0) value = 0.0;
    // 18 dB gives 1.99526 / 1.995085, slightly above 1, so the top of the range needs this limit.
    if (value > 1.0) value = 1.0;
    return static_cast<float>(value);
}

} // namespace VDSP
