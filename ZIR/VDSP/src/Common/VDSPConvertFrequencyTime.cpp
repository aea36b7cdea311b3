/*
 * Turns the stored values of frequency, time and note-length inputs into text and typed text back
 * into values. Writing maps the value to hertz, seconds or a power of two and hands it to a shared
 * text helper; reading copies the text into a fixed-size buffer, evaluates it as an expression and
 * applies the inverse formula. The texts also serve as storage, so both directions of a converter
 * must change together. Floors in front of the logarithms and divisions take the place of zero
 * input. The converters hold no settings, and the Get methods keep one static pointer per class.
 */
#include "VDSPConvertFrequencyTime.h"

#include "VDSPTempo.h"

#include <cfloat>
#include <cmath>

namespace VDSP {

using namespace ConvertDetail;

namespace {

// The single-precision forms the stored texts were made with.
float CubeRoot(float x) { return std::pow(x, 0.33333334f); }
// Maximum without a branch: half of |a - b| + (a + b) is the larger of the two, here with b =
// 1e-16. For a = 0 it gives (1e-16 + 1e-16) / 2 = 1e-16, so a division by the result stays finite.
float MaxTiny(float a) { return (std::fabs(a - 1e-16f) + (a + 1e-16f)) * 0.5f; }
float Log2(float x) { return std::log(x) * 1.442695f; }
// The cube scale gives small quantities finer steps: 0.1 stands for 0.01, 0.5 for 1.25 and 1 for
// 10. CubeRoot of a tenth undoes it.
float TenCubed(float v) { return 10.0f * v * v * v; }

int Decimals(VDSPPortConvert::ConvertType kind) { return kind == VDSPPortConvert::kConvertExact ? 8 : 2; }

// The text is emptied first because AppendNumber only appends. From 1000 up the number is divided
// for kHz, so 1500 is written from 1.5; a negative frequency stays in Hz whatever its size.
void FrequencyText(StringFixed<64>& text, float f, VDSPPortConvert::ConvertType kind)
{
    text.Clear();
    if (f >= 1000.0f)
    {
        AppendNumber(text, f / 1000.0f, Decimals(kind));
        text.Append(" kHz");
    }
    else
    {
        AppendNumber(text, f, Decimals(kind));
        text.Append(" Hz");
    }
}

void TimeText(StringFixed<64>& text, float t, VDSPPortConvert::ConvertType kind)
{
    time2s(text, t, kind == VDSPPortConvert::kConvertExact);
}

// Both note converters pass e as log2 of four times the length in whole notes, so a quarter note
// is 0 and a whole note is 2.
void NoteText(StringFixed<64>& text, float e, bool withUnit)
{
    char note[64];
    VTempo::BeatPowerToString(note, 63, e, true, 8.0);
    text.Set(note);
    if (withUnit) text.Append(" note");
}

// A number with a "kHz" unit is read in kilohertz.
float FrequencyByKilohertzRule(StringFixed<64>& text)
{
    if (text.Length() >= 3)
    {
        const int p = FindIgnoringCase(text, "KHZ");
        // At least one character must stand before the unit: "2.5kHz" is cut to "2.5" and gives
        // 2500, while a text that starts with "kHz" goes to the evaluator whole.
        if (p >= 1)
        {
            text.Truncate(p);
            return ConvertFromTextExpression(text) * 1000.0f;
        }
    }
    return ConvertFromTextExpression(text);
}

// "note" is cut off before evaluating: its "n" would scale the number.
float NotesByNoteRule(StringFixed<64>& text)
{
    if (text.Length() >= 4)
    {
        const int p = FindIgnoringCase(text, "note");
        if (p >= 0) text.Truncate(p);
    }
    return ConvertFromTextExpression(text);
}

// The smallest positive frequency stands in for zero and below.
float PositiveFrequency(float f) { return f > 0.0f ? f : FLT_TRUE_MIN; }

// Inverse of exp2(v - 1): 0.5 s gives -1 + 1 = 0 and 2 s gives 2. Zero, negative and NaN results
// fail the comparison and become 1e-10 s, which is about -32.2.
float TimeLogFromText(const char* t)
{
    StringFixed<64> text;
    CopyTextForParsing(text, t, true);
    const float seconds = ConvertFromTextExpression(text);
    return Log2(seconds > 1e-10f ? seconds : 1e-10f) + 1.0f;
}

float LimitTo8(float v) { return v < -8.0f ? -8.0f : (v > 8.0f ? 8.0f : v); }

// Strictly inside -8..8 the real time is shown, from about 2 ms (2^-9 s) to just under 128 s (2^7
// s). The ends are written as 1e10 and 1e-10 s, so they don't show the times the formula would
// give.
void TimeLogLimitText(StringFixed<64>& text, float v, VDSPPortConvert::ConvertType kind)
{
    if (std::fabs(v) < 8.0f)
        TimeText(text, std::exp2(v - 1.0f), kind);
    else if (v >= 8.0f)
        TimeText(text, 1e10f, kind);
    else
        TimeText(text, 1e-10f, kind);
}

template <class T>
T* SharedInstance(T*& slot)
{
    return MakeClassWideConvertor(slot);
}

} // namespace

// A derived class can pass its own VClass up through the constructor; with none given, the
// converter's own TheClass() is used.
#define VDSP_IMPLEMENT_FT_CONVERTER(X, TypeName, Description)                              \
    V_IMPLEMENT_CLASS(X, VDSPPortConvert)                                                   \
    X::X(VClass* cls) : VDSPPortConvert(cls ? cls : X::TheClass()) {}                       \
    X::~X() = default;                                                                      \
    const char* X::GetTypeName() const { return TypeName; }                                 \
    const char* X::GetTypeDescription() const { return Description; }

// The static pointer sits inside each Get, so every class has its own slot. It goes on by
// reference, so a pointer stored there lasts until the next call.
#define VDSP_IMPLEMENT_GET(X)                                                               \
    X* X::Get()                                                                             \
    {                                                                                       \
        static X* s_conv = nullptr;                                                         \
        return SharedInstance(s_conv);                                                      \
    }

// The type name does not identify a converter: the linear, log, cube and pitch forms all report
// "Frequency".
VDSP_IMPLEMENT_FT_CONVERTER(VConvertFrequency, "Frequency", "(0=0 Hz 100=100 Hz)")
VDSP_IMPLEMENT_FT_CONVERTER(VConvertFrequencyTune, "Frequency Tune", "(0=0 Hz 100=100 Hz)")
VDSP_IMPLEMENT_FT_CONVERTER(VConvertFrequencyLog, "Frequency", "(0=0 Hz 100=100 Hz)")
VDSP_IMPLEMENT_FT_CONVERTER(VConvertFrequencyCube, "Frequency", "(0=0 Hz 100=100 Hz)")
VDSP_IMPLEMENT_FT_CONVERTER(VConvertFrequencyPitch, "Frequency", "(0=0 Hz 100=100 Hz)")
VDSP_IMPLEMENT_FT_CONVERTER(VConvertTime, "Time", "(0.001=1ms 1=1sec)")
VDSP_IMPLEMENT_FT_CONVERTER(VConvertTimeLog, "Time", "(0.001=1ms 1=1sec)")
VDSP_IMPLEMENT_FT_CONVERTER(VConvertTimeLogFine, "Time", "(0.001=1ms 1=1sec)")
VDSP_IMPLEMENT_FT_CONVERTER(VConvertTimeCube, "Time", "(0.001=1ms 1=1sec)")
VDSP_IMPLEMENT_FT_CONVERTER(VConvertBPM, "Note", "(0=1 Note -1=1/2 Note)")
VDSP_IMPLEMENT_FT_CONVERTER(VConvertBPMCube, "Note", "(0=1 Note -1=1/2 Note)")

VDSP_IMPLEMENT_GET(VConvertFrequencyLog)
VDSP_IMPLEMENT_GET(VConvertFrequencyCube)
VDSP_IMPLEMENT_GET(VConvertTimeLog)
VDSP_IMPLEMENT_GET(VConvertTimeCube)
VDSP_IMPLEMENT_GET(VConvertBPM)
VDSP_IMPLEMENT_GET(VConvertBPMCube)

// --- frequency

void VConvertFrequency::ConvertToText(float v, char* buffer, int size, float, ConvertType kind) const
{
    StringFixed<64> text;
    FrequencyText(text, v, kind);
    CopyOut(text, buffer, size);
}

// There is no kilohertz cut and no lower limit here: the evaluated number is the value, zero and
// negatives included.
float VConvertFrequency::ConvertFromText(const char* t, float, ConvertType) const
{
    StringFixed<64> text;
    CopyTextForParsing(text, t, true);
    return ConvertFromTextExpression(text);
}

void VConvertFrequencyTune::ConvertToText(float v, char* buffer, int size, float, ConvertType kind) const
{
    StringFixed<64> text;
    AppendNumber(text, v, Decimals(kind));
    CopyOut(text, buffer, size);
}

float VConvertFrequencyTune::ConvertFromText(const char* t, float, ConvertType) const
{
    StringFixed<64> text;
    CopyTextForParsing(text, t, true);
    return ConvertFromTextExpression(text);
}

// f = 2^(v + 1), so a step of 1 is an octave: v = 0 is 2 Hz and v = 9 is 1024 Hz.
void VConvertFrequencyLog::ConvertToText(float v, char* buffer, int size, float, ConvertType kind) const
{
    StringFixed<64> text;
    FrequencyText(text, std::exp2(v + 1.0f), kind);
    CopyOut(text, buffer, size);
}

float VConvertFrequencyLog::ConvertFromText(const char* t, float, ConvertType) const
{
    StringFixed<64> text;
    CopyTextForParsing(text, t, true);
    // The positive floor keeps the logarithm finite: a zero frequency gives about -150 instead of
    // minus infinity.
    return Log2(PositiveFrequency(FrequencyByKilohertzRule(text))) - 1.0f;
}

// The value follows the period, so a larger v means a lower frequency: v = 0.1 is 10 * 0.001 =
// 0.01 s, shown as 100 Hz. At v = 0, MaxTiny keeps the division finite.
void VConvertFrequencyCube::ConvertToText(float v, char* buffer, int size, float, ConvertType kind) const
{
    StringFixed<64> text;
    FrequencyText(text, 1.0f / MaxTiny(TenCubed(v)), kind);
    CopyOut(text, buffer, size);
}

float VConvertFrequencyCube::ConvertFromText(const char* t, float, ConvertType) const
{
    StringFixed<64> text;
    CopyTextForParsing(text, t, true);
    float period = 1.0f / ConvertFromTextExpression(text);
    // A zero frequency is an endless period: take the longest finite one.
    if (!std::isfinite(period)) period = FLT_MAX;
    return CubeRoot(MaxTiny(0.1f * period));
}

void VConvertFrequencyPitch::ConvertToText(float v, char* buffer, int size, float, ConvertType kind) const
{
    StringFixed<64> text;
    FrequencyText(text, 400.0f * std::exp2(v + 1.0f), kind);
    CopyOut(text, buffer, size);
}

float VConvertFrequencyPitch::ConvertFromText(const char* t, float, ConvertType) const
{
    StringFixed<64> text;
    CopyTextForParsing(text, t, true);
    // The floor comes after the division by 400, so a quotient that underflows to zero is caught
    // too. 1600 Hz gives log2(4) - 1 = 1.
    return Log2(PositiveFrequency(FrequencyByKilohertzRule(text) / 400.0f)) - 1.0f;
}

// --- time

void VConvertTime::ConvertToText(float v, char* buffer, int size, float, ConvertType kind) const
{
    StringFixed<64> text;
    TimeText(text, v, kind);
    CopyOut(text, buffer, size);
}

float VConvertTime::ConvertFromText(const char* t, float, ConvertType) const
{
    StringFixed<64> text;
    CopyTextForParsing(text, t, true);
    const float seconds = ConvertFromTextExpression(text);
    // A NaN fails the comparison and also becomes 1e-8 s. ConvertToText applies no such limit.
    return seconds > 1e-8f ? seconds : 1e-8f;
}

// The log-time converters share their texts.
static void TimeLogToText(float v, char* buffer, int size, VDSPPortConvert::ConvertType kind)
{
    StringFixed<64> text;
    TimeText(text, std::exp2(v - 1.0f), kind);
    text.CopyTo(buffer, size);
}

static void TimeLogLimitToText(float v, char* buffer, int size, VDSPPortConvert::ConvertType kind)
{
    if (!buffer || size < 1) return;
    StringFixed<64> text;
    TimeLogLimitText(text, v, kind);
    text.CopyTo(buffer, size);
}

void VConvertTimeLog::ConvertToText(float v, char* buffer, int size, float, ConvertType kind) const
{
    TimeLogToText(v, buffer, size, kind);
}

float VConvertTimeLog::ConvertFromText(const char* t, float, ConvertType) const { return TimeLogFromText(t); }

// From 128 s up the result is the upper end, since log2(128) + 1 = 8; a zero time, about -32.2,
// lands on -8. ConvertFromText keeps the unlimited value.
float VConvertTimeLog::ConvertFromTextLimit(const char* t, float) const { return LimitTo8(TimeLogFromText(t)); }

void VConvertTimeLog::ConvertToTextLimit(float v, char* buffer, int size, float, ConvertType kind) const
{
    TimeLogLimitToText(v, buffer, size, kind);
}

void VConvertTimeLogFine::ConvertToText(float v, char* buffer, int size, float, ConvertType kind) const
{
    TimeLogToText(v, buffer, size, kind);
}

float VConvertTimeLogFine::ConvertFromText(const char* t, float, ConvertType) const { return TimeLogFromText(t); }

float VConvertTimeLogFine::ConvertFromTextLimit(const char* t, float) const { return LimitTo8(TimeLogFromText(t)); }

void VConvertTimeLogFine::ConvertToTextLimit(float v, char* buffer, int size, float, ConvertType kind) const
{
    TimeLogLimitToText(v, buffer, size, kind);
}

void VConvertTimeCube::ConvertToText(float v, char* buffer, int size, float, ConvertType kind) const
{
    StringFixed<64> text;
    TimeText(text, MaxTiny(TenCubed(v)), kind);
    CopyOut(text, buffer, size);
}

float VConvertTimeCube::ConvertFromText(const char* t, float, ConvertType) const
{
    StringFixed<64> text;
    CopyTextForParsing(text, t, true);
    // 1.25 s gives 0.125 and so v = 0.5. A zero time is raised to 1e-16 before the root and gives
    // about 4.6e-6, not 0.
    return CubeRoot(MaxTiny(0.1f * ConvertFromTextExpression(text)));
}

// --- note lengths

void VConvertBPM::ConvertToText(float v, char* buffer, int size, float, ConvertType kind) const
{
    StringFixed<64> text;
    // Only the short form leaves off " note"; NotesByNoteRule reads the text with or without it.
    NoteText(text, v, kind != kConvertShort);
    CopyOut(text, buffer, size);
}

float VConvertBPM::ConvertFromText(const char* t, float, ConvertType) const
{
    StringFixed<64> text;
    CopyTextForParsing(text, t, false); // the parser skips blanks itself
    const float x = NotesByNoteRule(text);
    // The 1e-10 floor keeps log2 finite, then the limit sets the range: a zero length gives about
    // -31 and ends at -8, and 64 whole notes or more give 8.
    return LimitTo8(Log2(4.0f * (x > 1e-10f ? x : 1e-10f)));
}

void VConvertBPMCube::ConvertToText(float v, char* buffer, int size, float, ConvertType) const
{
    StringFixed<64> text;
    // The cube holds twice the length in whole notes, and doubling it again gives the log2(4x)
    // that NoteText expects: for a quarter note 10v^3 is 0.5 and log2(1) is 0.
    NoteText(text, Log2(2.0f * MaxTiny(TenCubed(v))), true);
    CopyOut(text, buffer, size);
}

float VConvertBPMCube::ConvertFromText(const char* t, float, ConvertType) const
{
    StringFixed<64> text;
    CopyTextForParsing(text, t, true);
    const float x = NotesByNoteRule(text);
    // One whole note gives 0.2, whose cube root is about 0.585. The -8..8 limit of VConvertBPM
    // does not apply here.
    return CubeRoot(MaxTiny(2.0f * x * 0.1f));
}

} // namespace VDSP
