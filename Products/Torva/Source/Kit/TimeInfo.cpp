/*
 * Holds an instrument's transport state and converts between samples, quarter notes and bars.
 * Tempo and sample rate feed a cached beats-per-sample value, which SetTempo, SetSampleRate and
 * CopyFrom refresh, so code that stores either field directly must refresh it too. Initialize and
 * Reset end by reading the user's settings, while ResetTransport leaves those alone. Fields are
 * stored one at a time, so a reader on another thread can see a mix of old and new values.
 */
#include "TimeInfo.h"

#include "OptionKeys.h"
#include "Options.h"
#include "SerializationNode.h"

#include <bit>
#include <cstdint>

using VFoundation::SerializationNode;
using VFoundation::SString;

V_IMPLEMENT_CLASS(TimeInfo, VFoundation::VObject)

namespace {
constexpr const char kTempoName[] = "Tempo";
constexpr const char kNumeratorName[] = "TSN";
constexpr const char kDenominatorName[] = "TSD";
constexpr const char kMetronomeName[] = "Metro";
constexpr const char kQuantizeName[] = "Quantize";
constexpr unsigned kTempoPrecision = 16;

// Quarter-note length in seconds: 120 gives 0.5. Zero, negative and NaN tempos fail the comparison
// and also give 0.5.
double SecondsPerQuarterNoteAt(double tempo) noexcept { return tempo > 0.0 ? 60.0 / tempo : 0.5; }
double RateOrDefault(double rate) noexcept { return rate > 1.0 ? rate : TimeInfo::kDefaultSampleRate; }
// The ratio is taken in single precision, as the stored sessions were timed with it.
double QuarterNotesPerBeat(uint32_t denominator) noexcept
{
    // Denominator 8 gives 0.5 exactly; for one such as 6 the float quotient differs from the
    // double one, so changing the type would shift bar lengths.
    return denominator == 0 ? 1.0 : static_cast<double>(4.0f / static_cast<float>(denominator));
}
double BeatsOf(uint32_t numerator) noexcept { return numerator == 0 ? 4.0 : static_cast<double>(numerator); }
} // namespace

TimeInfo::TimeInfo() : VObject(TheClass()) { Initialize(); }

TimeInfo::~TimeInfo() = default;

void TimeInfo::Initialize()
{
    SetTempo(kDefaultTempo);
    Store(m_notifiedTempo, kDefaultTempo);
    Store(m_songPosition, 0.0);
    Store(m_subBlockPosition, 0.0);
    Store(m_subBlockStart, 0.0);
    Store(m_subBlockLength, 0.0);
    Store(m_cycleActive, false);
    SetCycle(0.0, 0.0);
    Store(m_cycleChanged, false);
    Store(m_numerator, kDefaultNumerator);
    Store(m_denominator, kDefaultDenominator);
    Store(m_timeSignatureChanged, false);
    Store(m_blockSize, 0);
    // A new object already holds the default tempo, so the SetTempo above returns early; this call
    // is what first fills the beats-per-sample value, from 0 to 1/22050.
    SetSampleRate(kDefaultSampleRate);
    Store(m_recording, false);
    Store(m_playing, false);
    Store(m_transportChanged, false);
    Store(m_metronomeOn, false);
    Store(m_quantize, false);
    Store(m_prerolling, false);
    Store(m_prerollSamplesRemaining, 0);
    Store(m_startRequested, false);
    Store(m_hostPlayingBefore, 0);
    ReadSettings();
}

void TimeInfo::Reset()
{
    ResetTransport();
    ReadSettings();
}

// Leaves sample rate, block size, cycle and pre-roll countdown as they are, and reads no settings,
// unlike Reset.
void TimeInfo::ResetTransport() noexcept
{
    SetTempo(kDefaultTempo);
    Store(m_notifiedTempo, kDefaultTempo);
    Store(m_songPosition, 0.0);
    Store(m_subBlockPosition, 0.0);
    Store(m_numerator, kDefaultNumerator);
    Store(m_denominator, kDefaultDenominator);
    Store(m_timeSignatureChanged, false);
    Store(m_recording, false);
    Store(m_playing, false);
    Store(m_transportChanged, false);
    Store(m_metronomeOn, false);
    Store(m_quantize, false);
    Store(m_startRequested, false);
    Store(m_hostPlayingBefore, 0);
}

void TimeInfo::ReadSettings()
{
    const SString preroll = Options::ReadString(SString(OptionKeys::kOptionKeyPrerollTime),
                                                SString(Defines::ToString(Defines::PrerollOff)));
    // The setting is stored as a name. A text that matches none is kept as kNumberOfPrerolls, so
    // users of GetPreroll must expect 4 as well as 0 to 3.
    SetPreroll(Defines::StringToPreroll(preroll.CString()));
    SetPrerollOnlyWhenRecording(Options::ReadBoolean(SString(OptionKeys::kOptionKeyPrerollOnlyWhenRecording), true));
    SetRecordingWaitsForMIDI(Options::ReadBoolean(SString(OptionKeys::kOptionKeyRecordingWaitsForMIDI), false));
    SetMetronomeOnlyWhenRecording(Options::ReadBoolean(SString(OptionKeys::kOptionKeyMetroOnWhenRecording), false));
}

// Carries the transport-changed flag but not the cycle, signature or position-jump flags, nor the
// pre-roll countdown, bar position or tap counter; those keep this object's values.
void TimeInfo::CopyFrom(const TimeInfo& other) noexcept
{
    Copy(m_tempo, other.m_tempo);
    Copy(m_notifiedTempo, other.m_notifiedTempo);
    Copy(m_inverseTempo, other.m_inverseTempo);
    Copy(m_songPosition, other.m_songPosition);
    Copy(m_subBlockPosition, other.m_subBlockPosition);
    Copy(m_numerator, other.m_numerator);
    Copy(m_denominator, other.m_denominator);
    Copy(m_recording, other.m_recording);
    Copy(m_playing, other.m_playing);
    Copy(m_startRequested, other.m_startRequested);
    Copy(m_transportChanged, other.m_transportChanged);
    Copy(m_metronomeOn, other.m_metronomeOn);
    Copy(m_metronomeOnlyWhenRecording, other.m_metronomeOnlyWhenRecording);
    Copy(m_quantize, other.m_quantize);
    Copy(m_hostPlayingBefore, other.m_hostPlayingBefore);
    Copy(m_blockSize, other.m_blockSize);
    Copy(m_sampleRate, other.m_sampleRate);
    Copy(m_cycleActive, other.m_cycleActive);
    Copy(m_cycleStart, other.m_cycleStart);
    Copy(m_cycleEnd, other.m_cycleEnd);
    Copy(m_subBlockStart, other.m_subBlockStart);
    Copy(m_subBlockLength, other.m_subBlockLength);
    Copy(m_preroll, other.m_preroll);
    Copy(m_prerollOnlyWhenRecording, other.m_prerollOnlyWhenRecording);
    Copy(m_recordingWaitsForMIDI, other.m_recordingWaitsForMIDI);
    // Copy bypasses the setters, so the cached value is derived here, after both tempo and rate
    // have arrived.
    UpdateBeatsPerSample();
}

void TimeInfo::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode))
    {
        node.SetAttribute(SString(kTempoName), GetTempo(), kDefaultTempo, kTempoPrecision);
        node.SetAttribute(SString(kNumeratorName), GetNumerator(), kDefaultNumerator);
        node.SetAttribute(SString(kDenominatorName), GetDenominator(), kDefaultDenominator);
        node.SetAttribute(SString(kMetronomeName), IsMetronomeOn(), false);
        node.SetAttribute(SString(kQuantizeName), IsQuantizeOn(), false);
        return;
    }
    const auto unsignedOr = [&node](const char* name, uint32_t fallback) {
        return node.HasAttributeNamed(SString(name)) ? node.GetAttribute<uint32_t>(SString(name)) : fallback;
    };
    // An absent attribute restores the same default that storing passes along, so a node without
    // tempo and signature gives 120 in 4/4.
    SetTempo(node.HasAttributeNamed(SString(kTempoName)) ? node.GetAttribute<double>(SString(kTempoName))
                                                         : kDefaultTempo);
    SetNumerator(unsignedOr(kNumeratorName, kDefaultNumerator));
    SetDenominator(unsignedOr(kDenominatorName, kDefaultDenominator));
    bool metronome = false;
    node.GetAttributeIfExists(SString(kMetronomeName), metronome);
    SetMetronomeOn(metronome);
    bool quantize = false;
    node.GetAttributeIfExists(SString(kQuantizeName), quantize);
    SetQuantizeOn(quantize);
    SetNotifiedTempo(GetTempo());
}

// Compares bits, not values, so a repeated NaN also counts as unchanged. The new tempo is stored
// before the update because UpdateBeatsPerSample reads it back.
void TimeInfo::SetTempo(double tempo) noexcept
{
    // The host sends its tempo every block; the same bits derive the same.
    if (std::bit_cast<uint64_t>(tempo) == std::bit_cast<uint64_t>(Load(m_tempo))) return;
    Store(m_tempo, tempo);
    Store(m_inverseTempo, 1.0 / tempo);
    UpdateBeatsPerSample();
}

void TimeInfo::SetCycle(double start, double end) noexcept
{
    Store(m_cycleStart, start);
    Store(m_cycleEnd, end);
}

double TimeInfo::SecondsPerQuarterNote() const noexcept { return SecondsPerQuarterNoteAt(GetTempo()); }

double TimeInfo::EffectiveSampleRate() const noexcept { return RateOrDefault(GetSampleRate()); }

// In quarter notes: 6/8 gives 0.5 * 6 = 3.
double TimeInfo::BeatsPerBar() const noexcept { return QuarterNotesPerBeat(GetDenominator()) * BeatsOf(GetNumerator()); }

double TimeInfo::BeatsPerDenominator() const noexcept { return QuarterNotesPerBeat(GetDenominator()); }

double TimeInfo::SamplesPerBar() const noexcept
{
    return SamplesPerBar(GetNumerator(), GetDenominator(), GetTempo(), GetSampleRate());
}

// Tempo 120 in 4/4 at 44100 gives 0.5 * 4 * 1 * 44100 = 88200.
double TimeInfo::SamplesPerBar(uint32_t numerator, uint32_t denominator, double tempo, double sampleRate) noexcept
{
    return SecondsPerQuarterNoteAt(tempo) * BeatsOf(numerator) * QuarterNotesPerBeat(denominator) *
           RateOrDefault(sampleRate);
}

double TimeInfo::SamplesPerBeat() const noexcept { return SecondsPerQuarterNote() * EffectiveSampleRate(); }

void TimeInfo::UpdateBeatsPerSample() noexcept
{
    // The threshold keeps the division away from zero, as with an infinite tempo; the fallback
    // equals 120 at 44100.
    const double samplesPerQuarterNote = SamplesPerBeat();
    Store(m_beatsPerSample,
          samplesPerQuarterNote > static_cast<double>(1e-5f) ? 1.0 / samplesPerQuarterNote : 1.0 / 22050.0);
}

double TimeInfo::SamplesToDeltaQuarterNotes(double samples, double resolution, double multiplier) const noexcept
{
    return samples * resolution * multiplier * BeatsPerSample();
}

double TimeInfo::SamplesPerStep(double tempo, double multiplier, double sampleRate, double resolution) noexcept
{
    // A quarter note holds four sixteenths, hence 60 / 4 = 15: tempo 120 makes 8 steps a second,
    // 5512.5 samples each at 44100. No defaults apply here, so tempo, multiplier and resolution
    // must not be zero.
    return sampleRate / (tempo * multiplier * resolution / 15.0);
}

double TimeInfo::SamplesForTimeBase(double ticks, double ticksPerQuarterNote, double tempo, double sampleRate) noexcept
{
    // 240 ticks of 960 at tempo 120 and 48000 give 48000 * 0.5 * 0.25 = 6000. Tempo and ticks per
    // quarter note must not be zero.
    return sampleRate * (60.0 / tempo) * (ticks / ticksPerQuarterNote);
}
