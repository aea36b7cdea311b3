/*
 * Lets one port value stand for either a time or rate or a note length, by handing the work to one
 * of two wrapped converters. When writing, the mode alone decides. When reading, a unit in the
 * text decides first, and the mode settles only texts without one. Mode index 0 is time or rate
 * and 1 is note length in all four classes. ConvertToUnits makes the same choice for a number and
 * returns seconds.
 */
#include "VDSPConvertTimeBeat.h"

#include "FloatingPointRounding.h"

#include <cmath>

namespace VDSP {

using namespace ConvertDetail;

// Each item's value equals its index, which is why ConvertModeIndex can get the index by rounding
// the mode value.
#define VDSP_IMPLEMENT_TB_CONVERTER(X, TypeName, Description, Mode0, Mode1)                \
    V_IMPLEMENT_CLASS(X, VDSPPortConvert)                                                   \
    X::X(VClass* cls) : VDSPPortConvert(cls ? cls : X::TheClass()) {}                       \
    X::~X() = default;                                                                      \
    const char* X::GetTypeName() const { return TypeName; }                                 \
    const char* X::GetTypeDescription() const { return Description; }                       \
    V_IMPLEMENT_CLASS_NAMED(X::ConvertMode, VConvertEnum, #X "::ConvertMode")               \
    X::ConvertMode* X::ConvertMode::s_ConvertMode = nullptr;                                \
    X::ConvertMode::ConvertMode(VClass* cls) : VConvertEnum(cls ? cls : X::ConvertMode::TheClass()) \
    {                                                                                       \
        ClearItems();                                                                       \
        AppendItem(Mode0, 0.0f);                                                            \
        AppendItem(Mode1, 1.0f);                                                            \
    }                                                                                       \
    X::ConvertMode::~ConvertMode() = default;                                               \
    X::ConvertMode* X::ConvertMode::GetConvertor() { return MakeClassWideConvertor(s_ConvertMode); }

VDSP_IMPLEMENT_TB_CONVERTER(VConvertTimeBeat, "Time/Beat", "(seconds or beats)", "Seconds", "BPM")
VDSP_IMPLEMENT_TB_CONVERTER(VConvertTimeBeatCube, "Time/Beat Cube", "(seconds or beats)", "Seconds", "BPM")
VDSP_IMPLEMENT_TB_CONVERTER(VConvertFrequencyBeat, "Time/Beat", "(seconds or beats)", "Freq", "Beats")
VDSP_IMPLEMENT_TB_CONVERTER(VConvertFrequencyBeatCube, "Time/Beat", "(seconds or beats)", "Freq", "Beats")

int ConvertModeIndex(float m, int n)
{
    // Clamps m to 0..n-1 by means of absolute values, then rounds. With n = 2, a mode of 0.7 gives
    // (0.7 + 1 - 0.3) / 2 = 0.7 and index 1, 5 gives (5 + 1 - 4) / 2 = 1, and -3 gives 0.
    const float last = static_cast<float>(n - 1);
    const float limited = (std::fabs(m) + last - std::fabs(m - last)) * 0.5f;
    return static_cast<int>(limited < 0 ? limited - 0.5f : limited + 0.5f);
}

namespace {

int FindSeconds(const StringFixed<64>& text)
{
    // The first s of either case counts, so "20 ms" is cut to "20 m" and the m is left for the
    // time converter.
    for (int p = 0; p < text.Length(); ++p)
        if (text[p] == 's' || text[p] == 'S') return p;
    return -1;
}

int FindNote(const StringFixed<64>& text) { return text.Length() >= 4 ? FindIgnoringCase(text, "note") : -1; }

int FindHertz(const StringFixed<64>& text) { return text.Length() >= 2 ? FindIgnoringCase(text, "HZ") : -1; }

} // namespace

// --- time or note length, logarithmic

float VConvertTimeBeat::ConvertFromText(const char* t, float mode, ConvertType kind) const
{
    StringFixed<64> text;
    CopyTextForParsing(text, t, false);
    int p = FindSeconds(text);
    if (p >= 0)
    {
        text.Truncate(p);
        return VConvertTimeLog::Get()->ConvertFromTextLimit(text, mode);
    }
    if ((p = FindNote(text)) >= 0)
    {
        text.Truncate(p);
        return VConvertBPM::Get()->ConvertFromText(text, mode, kind);
    }
    // With no unit found, the mode picks the converter just as ConvertToText does, so a bare
    // number is read by the converter that would write it.
    if (ConvertModeIndex(mode, ConvertMode::GetConvertor()->EnumCount()) == 1)
        return VConvertBPM::Get()->ConvertFromText(text, mode, kind);
    return VConvertTimeLog::Get()->ConvertFromTextLimit(text, mode);
}

void VConvertTimeBeat::ConvertToText(float v, char* buffer, int size, float mode, ConvertType kind) const
{
    if (ConvertModeIndex(mode, ConvertMode::GetConvertor()->EnumCount()) == 1)
        VConvertBPM::Get()->ConvertToText(v, buffer, size, mode, kind);
    else
        VConvertTimeLog::Get()->ConvertToTextLimit(v, buffer, size, mode, kind);
}

float VConvertTimeBeat::ConvertToUnits(float v, float m, float beat)
{
    ConvertMode* modes = ConvertMode::GetConvertor();
    if (ConvertModeIndex(m, modes->EnumCount()) == 0)
    {
        // At either end of the range the length becomes practically endless or zero. In between,
        // the value is the base-2 logarithm of the seconds plus 1: a value of 1 gives 1 s and 0
        // gives 0.5 s.
        if (std::fabs(v) >= 8.0f) return v > -8.0f ? 1e10f : 1e-10f;
        return std::exp2(v - 1.0f);
    }
    if (std::fabs(v) >= 8.0f) return v >= 8.0f ? 1e10f * beat : 1e-10f * beat;
    // Rounds -v to the nearest whole octave o, then the rest to the nearest third n. An octave
    // halves or doubles the beat; 0.41503751 is log2(4/3), so a third scales it by 3/4 or 4/3. For
    // v = -2/3, o is 1 and n is -1, giving 2^(-1 + 0.415) = 2/3 of a beat, a triplet; v = 2/3
    // gives 1.5 beats, a dotted note.
    const float o = v <= 0.0f ? std::trunc(-v + 0.5f) : std::trunc(-v - 0.5f);
    const float u = 3.0f * (-v - o);
    const float n = u < 0.0f ? std::trunc(u - 0.5f) : std::trunc(u + 0.5f);
    return std::exp2(-o - 0.41503751f * n) * beat;
}

// --- time or note length, cube

float VConvertTimeBeatCube::ConvertFromText(const char* t, float mode, ConvertType kind) const
{
    StringFixed<64> text;
    CopyTextForParsing(text, t, true);
    // Same order of choice as in VConvertTimeBeat: seconds, then "note", then the mode.
    int p = FindSeconds(text);
    if (p >= 0)
    {
        text.Truncate(p);
        return VConvertTimeCube::Get()->ConvertFromText(text, mode, kind);
    }
    if ((p = FindNote(text)) >= 0)
    {
        text.Truncate(p);
        return VConvertBPMCube::Get()->ConvertFromText(text, mode, kind);
    }
    if (ConvertModeIndex(mode, ConvertMode::GetConvertor()->EnumCount()) == 1)
        return VConvertBPMCube::Get()->ConvertFromText(text, mode, kind);
    return VConvertTimeCube::Get()->ConvertFromText(text, mode, kind);
}

void VConvertTimeBeatCube::ConvertToText(float v, char* buffer, int size, float mode, ConvertType kind) const
{
    if (ConvertModeIndex(mode, ConvertMode::GetConvertor()->EnumCount()) == 1)
        VConvertBPMCube::Get()->ConvertToText(v, buffer, size, mode, kind);
    else
        VConvertTimeCube::Get()->ConvertToText(v, buffer, size, mode, kind);
}

// --- rate or note length, logarithmic (a longer note is a slower rate)

float VConvertFrequencyBeat::ConvertFromText(const char* t, float mode, ConvertType kind) const
{
    StringFixed<64> text;
    CopyTextForParsing(text, t, true);
    // The cut keeps a prefix in place: "2 kHz" becomes "2 k".
    int p = FindHertz(text);
    if (p >= 0)
    {
        text.Truncate(p);
        return VConvertFrequencyLog::Get()->ConvertFromText(text, mode, kind);
    }
    if ((p = FindNote(text)) >= 0)
    {
        text.Truncate(p);
        // Negated here and again in ConvertToText; a note text survives the round trip only while
        // both do so.
        return -VConvertBPM::Get()->ConvertFromText(text, mode, kind);
    }
    if (ConvertModeIndex(mode, ConvertMode::GetConvertor()->EnumCount()) == 1)
        return -VConvertBPM::Get()->ConvertFromText(text, mode, kind);
    return VConvertFrequencyLog::Get()->ConvertFromText(text, mode, kind);
}

void VConvertFrequencyBeat::ConvertToText(float v, char* buffer, int size, float mode, ConvertType kind) const
{
    // Has to stay a named local ahead of the calls: it then lasts until the function returns and
    // covers both conversions, whereas an unnamed temporary would be destroyed before either ran.
    const ScopedRoundingDownward downward;
    if (ConvertModeIndex(mode, ConvertMode::GetConvertor()->EnumCount()) == 1)
        VConvertBPM::Get()->ConvertToText(-v, buffer, size, mode, kind);
    else
        VConvertFrequencyLog::Get()->ConvertToText(v, buffer, size, mode, kind);
}

// --- rate or note length, cube

float VConvertFrequencyBeatCube::ConvertFromText(const char* t, float mode, ConvertType kind) const
{
    StringFixed<64> text;
    CopyTextForParsing(text, t, false);
    // The copy serves only the search for a unit; the converter receives the original text with
    // its unit still in it.
    if (FindHertz(text) >= 0) return VConvertFrequencyCube::Get()->ConvertFromText(t, mode, kind);
    if (FindNote(text) >= 0) return VConvertBPMCube::Get()->ConvertFromText(t, mode, kind);
    if (ConvertModeIndex(mode, ConvertMode::GetConvertor()->EnumCount()) == 1)
        return VConvertBPMCube::Get()->ConvertFromText(t, mode, kind);
    return VConvertFrequencyCube::Get()->ConvertFromText(t, mode, kind);
}

void VConvertFrequencyBeatCube::ConvertToText(float v, char* buffer, int size, float mode, ConvertType kind) const
{
    // The note value passes without a sign change, as in ConvertFromText above; the two have to
    // agree.
    if (ConvertModeIndex(mode, ConvertMode::GetConvertor()->EnumCount()) == 1)
        VConvertBPMCube::Get()->ConvertToText(v, buffer, size, mode, kind);
    else
        VConvertFrequencyCube::Get()->ConvertToText(v, buffer, size, mode, kind);
}

} // namespace VDSP
