/*
 * Converts port values to pitch texts and back, and rounds values onto musical steps. Two
 * converters treat the value as a note number and share NoteFromText, so a written note name reads
 * back as the same number. The other three work with offsets in octaves, shown as semitones (times
 * 12) or as a frequency ratio (2^v). VConvertPitchRelative also holds a snap list, whose unit
 * decides both the text it writes and how it reads a bare number.
 */
#include "VDSPConvertPitch.h"

#include <cmath>

namespace VDSP {

using namespace ConvertDetail;

// Frequency ratio for each semitone step of an octave. The last entry is needed because rounding
// can reach step 12: 0.97 octaves is 11.64 semitones, which rounds to 12.
const double justtable[13] = {1.0,       16.0 / 15.0, 9.0 / 8.0, 6.0 / 5.0, 5.0 / 4.0, 4.0 / 3.0, 7.0 / 5.0,
                              3.0 / 2.0, 8.0 / 5.0,   5.0 / 3.0, 7.0 / 4.0, 15.0 / 8.0, 2.0};

#define VDSP_IMPLEMENT_PITCH_CONVERTER(X, TypeName, Description)                           \
    V_IMPLEMENT_CLASS(X, VDSPPortConvert)                                                   \
    X::~X() = default;                                                                      \
    const char* X::GetTypeName() const { return TypeName; }                                 \
    const char* X::GetTypeDescription() const { return Description; }

VDSP_IMPLEMENT_PITCH_CONVERTER(VConvertPitch, "Pitch", "(0=A4 -1=A3 +1/12=A#4)")
VDSP_IMPLEMENT_PITCH_CONVERTER(VConvertMidiKey, "MidiKey", "(69=A4 57=A3 70=A#4)")
VDSP_IMPLEMENT_PITCH_CONVERTER(VConvertPitchRelative, "Relative Pitch", "1=+12 st -1/12=-1st)")
VDSP_IMPLEMENT_PITCH_CONVERTER(VConvertPitchRelativeInteger, "Relative Pitch Integer", "1=+12 st -1/12=-1st)")
VDSP_IMPLEMENT_PITCH_CONVERTER(VConvertPitchCube, "Relative Pitch", "1=+12 st -1/12=-1st)")

VConvertPitch::VConvertPitch(VClass* cls) : VDSPPortConvert(cls ? cls : VConvertPitch::TheClass()) {}
VConvertMidiKey::VConvertMidiKey(VClass* cls) : VDSPPortConvert(cls ? cls : VConvertMidiKey::TheClass()) {}
VConvertPitchRelativeInteger::VConvertPitchRelativeInteger(VClass* cls)
    : VDSPPortConvert(cls ? cls : VConvertPitchRelativeInteger::TheClass())
{
}
VConvertPitchCube::VConvertPitchCube(VClass* cls) : VDSPPortConvert(cls ? cls : VConvertPitchCube::TheClass()) {}

VConvertPitchRelative::VConvertPitchRelative(VClass* cls)
    : VDSPPortConvert(cls ? cls : VConvertPitchRelative::TheClass())
{
    // These numbers must match the SnapMode values, since GetSnapValue switches on them.
    m_snapList.AppendItem(1, "Just");
    m_snapList.AppendItem(2, "Harmonic");
    m_snapList.AppendItem(3, "Equal");
    m_snapList.SetUnitStart(1);
    m_snapList.Set(kSnapEqual);
}

// --- note names

void VConvertPitch::ConvertToText(float v, char* buffer, int size, float, ConvertType) const
{
    StringFixed<64> text;
    note2s(text, v, false);
    CopyOut(text, buffer, size);
}

namespace {

// The note texts these converters write (" C5", "C#5", " B-1") are their
// stored form, so a note name followed by an octave reads back as its note;
// anything else is a typed number.
float NoteFromText(const char* t)
{
    StringFixed<64> text;
    CopyTextForParsing(text, t, true);
    const char* p = text.CString();
    // Semitones above C; octaves start at C, so A and B come last with 9 and 11.
    static const int kPitchClass[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    const char letter = static_cast<char>(*p >= 'a' && *p <= 'g' ? *p - 'a' + 'A' : *p);
    if (letter >= 'A' && letter <= 'G')
    {
        int pitchClass = kPitchClass[letter - 'A'];
        const char* q = p + 1;
        if (*q == '#')
        {
            ++pitchClass;
            ++q;
        }
        const bool negative = *q == '-';
        if (negative) ++q;
        if (*q >= '0' && *q <= '9')
        {
            // The 100000 limit stops the loop before the int can overflow. Digits left over fail
            // the end-of-text test, and the text goes to the expression parser.
            int octave = 0;
            while (*q >= '0' && *q <= '9' && octave < 100000) octave = octave * 10 + (*q++ - '0');
            if (*q == '\0')
            {
                // Below octave 0 the names count down from C.
                if (negative && octave > 0) return static_cast<float>(-12 * octave - (12 - pitchClass) % 12);
                // "C#5" gives 12 * 5 + 1 = 61, while "B-1" takes the line above and gives -12 - 1
                // = -13.
                return static_cast<float>(12 * octave + pitchClass);
            }
        }
    }
    return ConvertFromTextExpression(text);
}

} // namespace

float VConvertPitch::ConvertFromText(const char* t, float, ConvertType) const { return NoteFromText(t); }

void VConvertMidiKey::ConvertToText(float v, char* buffer, int size, float, ConvertType) const
{
    StringFixed<64> text;
    note2s(text, v, false);
    CopyOut(text, buffer, size);
}

float VConvertMidiKey::ConvertFromText(const char* t, float, ConvertType) const { return NoteFromText(t); }

// --- relative pitch

void VConvertPitchRelative::ConvertToText(float v, char* buffer, int size, float, ConvertType kind) const
{
    StringFixed<64> text;
    const bool exact = kind == kConvertExact;
    if (m_snapList.GetUnit() == kSnapEqual)
    {
        AppendNumber(text, 12.0 * v, exact ? 8 : 2, true);
        text.Append(" st");
    }
    else
    {
        // A ratio below 1 is written through its inverse: -1 octave gives exp2(1) = 2 and the text
        // "1/2 hm". Offsets within 1e-6 of zero get no prefix.
        const double magnitude = std::fabs(static_cast<double>(v));
        if (v < 0 && magnitude >= 1e-6) text.Append("1/");
        double r = std::exp2(magnitude);
        if (kind == kConvertShort)
        {
            const double whole = std::floor(r + 0.5);
            if (std::fabs(r - whole) <= 0.04) r = whole;
        }
        AppendNumber(text, r, (exact ? 8 : 2) + (r < 10.0 ? 1 : 0));
        text.Append(" hm");
    }
    CopyOut(text, buffer, size);
}

float VConvertPitchRelative::ConvertFromText(const char* t, float, ConvertType) const
{
    StringFixed<64> text;
    CopyTextForParsing(text, t, false);
    // The list's unit applies only to a bare number; "hm" or "st" in the text overrides it, so a
    // text keeps its meaning after the unit changes.
    bool ratio = m_snapList.GetUnit() != kSnapEqual;
    int p = FindIgnoringCase(text, "hm");
    if (p >= 0)
    {
        text.Truncate(p);
        ratio = true;
    }
    else if ((p = FindIgnoringCase(text, "st")) >= 0)
    {
        text.Truncate(p);
        ratio = false;
    }
    const double x = ConvertFromTextExpression(text);
    // The lower bound keeps log2 finite for zero or negative input; the least result is about
    // -39.9 octaves.
    if (ratio) return static_cast<float>(std::log2(x > 1e-12 ? x : 1e-12));
    return static_cast<float>(x / 12.0);
}

float VConvertPitchRelative::GetSnapValue(float value) const
{
    const double v = value;
    switch (m_snapList.Get())
    {
    case kSnapEqual: return static_cast<float>(RoundHalfAway(12.0 * v) / 12.0);
    case kSnapHarmonic:
        // Here exp2(v) is at least 1, so the rounded ratio can't be 0. 1.5 octaves is 2.83, rounds
        // to 3 and returns 1.585; negative values mirror this onto 1/n.
        if (v >= 0) return static_cast<float>(std::log2(RoundHalfAway(std::exp2(v))));
        return static_cast<float>(-std::log2(RoundHalfAway(std::exp2(-v))));
    case kSnapJust:
    {
        // Works on the magnitude and restores the sign at the end. The nearest whole ratio h
        // competes with the table interval j, and a tie goes to h. For 0.6 octaves h is log2(2) =
        // 1, but step 7 gives j = log2(3/2) = 0.585, which wins.
        const double w = std::fabs(v);
        const double h = std::log2(RoundHalfAway(std::exp2(w)));
        const double octaves = std::floor(w);
        const int step = static_cast<int>(RoundHalfAway(12.0 * (w - octaves)));
        const double j = std::log2(std::exp2(octaves) * justtable[step]);
        const double nearer = std::fabs(j - w) < std::fabs(h - w) ? j : h;
        return static_cast<float>(v < 0 ? -nearer : nearer);
    }
    default: return value;
    }
}

float VConvertPitchRelative::GetMouseScale(bool) const { return 1.0f / 500.0f; }

// --- whole semitones

void VConvertPitchRelativeInteger::ConvertToText(float v, char* buffer, int size, float, ConvertType kind) const
{
    StringFixed<64> text;
    AppendNumber(text, 12.0 * v, kind == kConvertExact ? 6 : 0, true);
    if (kind != kConvertShort) text.Append(" st");
    CopyOut(text, buffer, size);
}

float VConvertPitchRelativeInteger::ConvertFromText(const char* t, float, ConvertType) const
{
    return ConvertFromTextExpression(t ? t : "") / 12.0f;
}

float VConvertPitchRelativeInteger::GetSnapValue(float value) const
{
    return static_cast<float>(RoundHalfAway(12.0 * value) / 12.0);
}

// --- cubed semitones

void VConvertPitchCube::ConvertToText(float v, char* buffer, int size, float, ConvertType kind) const
{
    StringFixed<64> text;
    // The port value is the cube root of the offset, which gives finer control near zero: 0.5 is
    // 0.125 octaves, or 1.5 st.
    const double c = static_cast<double>(v) * v * v;
    AppendNumber(text, 12.0 * c, kind == kConvertExact ? 8 : 2, true);
    text.Append(" st");
    CopyOut(text, buffer, size);
}

float VConvertPitchCube::ConvertFromText(const char* t, float, ConvertType) const
{
    StringFixed<64> text;
    CopyTextForParsing(text, t, true);
    // cbrt accepts negative input, where pow with a fractional exponent would give NaN: -1.5 st
    // becomes -0.125 octaves and then -0.5.
    return static_cast<float>(std::cbrt(ConvertFromTextExpression(text) / 12.0));
}

} // namespace VDSP
