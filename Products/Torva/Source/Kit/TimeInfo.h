#pragma once
// The transport state of one instrument: tempo, time signature, the song
// position of the block and sub-block, the host's cycle, the transport and
// metronome switches, the pre-roll settings and the tap-tempo counter, with
// the sample, beat and bar conversions every sequencer and voice uses.
// The audio thread writes it each block while editor timers read it, so every
// field is a relaxed atomic behind its accessors.

#include "Preroll.h"
#include "TapTempo.h"
#include "VObject.h"

#include <atomic>
#include <cstdint>

class TimeInfo : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(TimeInfo)

    static constexpr double kDefaultTempo = 120.0;
    static constexpr uint32_t kDefaultNumerator = 4;
    static constexpr uint32_t kDefaultDenominator = 4;
    static constexpr float kDefaultSampleRate = 44100.0f;

    // Creates the tap-tempo counter and runs Initialize. Editor thread.
    TimeInfo();
    ~TimeInfo() override;
    TimeInfo(const TimeInfo&) = delete;
    TimeInfo& operator=(const TimeInfo&) = delete;

    // Every field to its first value, then the pre-roll, pre-roll only when
    // recording, recording waits for MIDI and metronome only when recording
    // from the settings. Editor thread (reads the preference file).
    void Initialize();
    // Before a whole-state restore: ResetTransport, then the four settings
    // read again, so a preset does not override the user's pre-roll. Reads the
    // preference file: never on the audio thread.
    void Reset();
    // Tempo, signature, positions and switches to their first values; the
    // four settings fields stay (their messages keep them equal to the
    // settings). For the reset message on the audio thread.
    void ResetTransport() noexcept;
    // The fields an export saves and restores around itself. Audio side.
    void CopyFrom(const TimeInfo& other) noexcept;

    // "Tempo" (16 digits), "TSN", "TSD", "Metro", "Quantize"; a restore also
    // sets the notified and inverse tempo. Editor and job threads.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    // Conversions. Tempo 0 counts as a quarter note of 0.5 s, a sample rate at
    // or below 1 as 44100 Hz, denominator 0 as quarter-note beats and
    // numerator 0 as 4. Any thread.
    double BeatsPerBar() const noexcept;
    double BeatsPerDenominator() const noexcept;
    double SamplesPerBar() const noexcept;
    static double SamplesPerBar(uint32_t numerator, uint32_t denominator, double tempo, double sampleRate) noexcept;
    // Samples per quarter note.
    double SamplesPerBeat() const noexcept;
    // Quarter notes per sample; 1/22050 when a quarter note is shorter than 1e-5 samples.
    // Kept from the last tempo or rate set: every block asks for it.
    double BeatsPerSample() const noexcept { return Load(m_beatsPerSample); }
    double SamplesToDeltaQuarterNotes(double samples, double resolution, double multiplier) const noexcept;
    // One sixteenth-note step at resolution 1.
    static double SamplesPerStep(double tempo, double multiplier, double sampleRate, double resolution) noexcept;
    static double SamplesForTimeBase(double ticks, double ticksPerQuarterNote, double tempo, double sampleRate) noexcept;

    // Accessors: reads from any thread, writes on the audio side.
    double GetTempo() const noexcept { return Load(m_tempo); }
    // Also sets the inverse tempo.
    void SetTempo(double tempo) noexcept;
    double GetInverseTempo() const noexcept { return Load(m_inverseTempo); }
    double GetNotifiedTempo() const noexcept { return Load(m_notifiedTempo); }
    void SetNotifiedTempo(double tempo) noexcept { Store(m_notifiedTempo, tempo); }
    double GetSongPosition() const noexcept { return Load(m_songPosition); }
    void SetSongPosition(double position) noexcept { Store(m_songPosition, position); }
    double GetSubBlockPosition() const noexcept { return Load(m_subBlockPosition); }
    void SetSubBlockPosition(double position) noexcept { Store(m_subBlockPosition, position); }
    double GetSubBlockStart() const noexcept { return Load(m_subBlockStart); }
    void SetSubBlockStart(double start) noexcept { Store(m_subBlockStart, start); }
    double GetSubBlockLength() const noexcept { return Load(m_subBlockLength); }
    void SetSubBlockLength(double length) noexcept { Store(m_subBlockLength, length); }
    bool IsCycleActive() const noexcept { return Load(m_cycleActive); }
    void SetCycleActive(bool active) noexcept { Store(m_cycleActive, active); }
    double GetCycleStart() const noexcept { return Load(m_cycleStart); }
    double GetCycleEnd() const noexcept { return Load(m_cycleEnd); }
    void SetCycle(double start, double end) noexcept;
    bool HasCycleChanged() const noexcept { return Load(m_cycleChanged); }
    void SetCycleChanged(bool changed) noexcept { Store(m_cycleChanged, changed); }
    uint32_t GetNumerator() const noexcept { return Load(m_numerator); }
    void SetNumerator(uint32_t numerator) noexcept { Store(m_numerator, numerator); }
    uint32_t GetDenominator() const noexcept { return Load(m_denominator); }
    void SetDenominator(uint32_t denominator) noexcept { Store(m_denominator, denominator); }
    bool HasTimeSignatureChanged() const noexcept { return Load(m_timeSignatureChanged); }
    void SetTimeSignatureChanged(bool changed) noexcept { Store(m_timeSignatureChanged, changed); }
    double GetBarStart() const noexcept { return Load(m_barStart); }
    void SetBarStart(double start) noexcept { Store(m_barStart, start); }
    int32_t GetSamplesToNextBar() const noexcept { return Load(m_samplesToNextBar); }
    void SetSamplesToNextBar(int32_t samples) noexcept { Store(m_samplesToNextBar, samples); }
    int32_t GetBlockSize() const noexcept { return Load(m_blockSize); }
    void SetBlockSize(int32_t size) noexcept { Store(m_blockSize, size); }
    float GetSampleRate() const noexcept { return Load(m_sampleRate); }
    void SetSampleRate(float rate) noexcept
    {
        Store(m_sampleRate, rate);
        UpdateBeatsPerSample();
    }
    bool IsRecording() const noexcept { return Load(m_recording); }
    void SetRecording(bool recording) noexcept { Store(m_recording, recording); }
    bool IsPlaying() const noexcept { return Load(m_playing); }
    void SetPlaying(bool playing) noexcept { Store(m_playing, playing); }
    bool HasTransportChanged() const noexcept { return Load(m_transportChanged); }
    void SetTransportChanged(bool changed) noexcept { Store(m_transportChanged, changed); }
    bool IsMetronomeOn() const noexcept { return Load(m_metronomeOn); }
    void SetMetronomeOn(bool on) noexcept { Store(m_metronomeOn, on); }
    bool IsMetronomeOnlyWhenRecording() const noexcept { return Load(m_metronomeOnlyWhenRecording); }
    void SetMetronomeOnlyWhenRecording(bool only) noexcept { Store(m_metronomeOnlyWhenRecording, only); }
    bool IsQuantizeOn() const noexcept { return Load(m_quantize); }
    void SetQuantizeOn(bool on) noexcept { Store(m_quantize, on); }
    bool IsPrerolling() const noexcept { return Load(m_prerolling); }
    void SetPrerolling(bool prerolling) noexcept { Store(m_prerolling, prerolling); }
    // -1 when no pre-roll length is counted.
    int32_t GetPrerollSamplesRemaining() const noexcept { return Load(m_prerollSamplesRemaining); }
    void SetPrerollSamplesRemaining(int32_t samples) noexcept { Store(m_prerollSamplesRemaining, samples); }
    double GetExpectedNextPosition() const noexcept { return Load(m_expectedNextPosition); }
    void SetExpectedNextPosition(double position) noexcept { Store(m_expectedNextPosition, position); }
    bool HasPositionJumped() const noexcept { return Load(m_positionJumped); }
    void SetPositionJumped(bool jumped) noexcept { Store(m_positionJumped, jumped); }
    bool IsStartRequested() const noexcept { return Load(m_startRequested); }
    void SetStartRequested(bool requested) noexcept { Store(m_startRequested, requested); }
    // The host's playing bits (0 or 2) at the previous block.
    int32_t GetHostPlayingBefore() const noexcept { return Load(m_hostPlayingBefore); }
    void SetHostPlayingBefore(int32_t bits) noexcept { Store(m_hostPlayingBefore, bits); }
    Defines::Preroll GetPreroll() const noexcept { return static_cast<Defines::Preroll>(Load(m_preroll)); }
    void SetPreroll(Defines::Preroll preroll) noexcept { Store(m_preroll, static_cast<int32_t>(preroll)); }
    bool IsPrerollOnlyWhenRecording() const noexcept { return Load(m_prerollOnlyWhenRecording); }
    void SetPrerollOnlyWhenRecording(bool only) noexcept { Store(m_prerollOnlyWhenRecording, only); }
    bool DoesRecordingWaitForMIDI() const noexcept { return Load(m_recordingWaitsForMIDI); }
    void SetRecordingWaitsForMIDI(bool waits) noexcept { Store(m_recordingWaitsForMIDI, waits); }

    // The counter of e_tapTempo. Audio thread.
    VCtrl::TapTempo& GetTapTempo() noexcept { return m_tapTempo; }

private:
    template <class T>
    static T Load(const std::atomic<T>& cell) noexcept
    {
        return cell.load(std::memory_order_relaxed);
    }
    template <class T>
    static void Store(std::atomic<T>& cell, T value) noexcept
    {
        cell.store(value, std::memory_order_relaxed);
    }
    template <class T>
    static void Copy(std::atomic<T>& to, const std::atomic<T>& from) noexcept
    {
        Store(to, Load(from));
    }

    void ReadSettings();
    double SecondsPerQuarterNote() const noexcept;
    double EffectiveSampleRate() const noexcept;
    void UpdateBeatsPerSample() noexcept;

    std::atomic<double> m_tempo{kDefaultTempo};
    std::atomic<double> m_inverseTempo{1.0 / kDefaultTempo};
    std::atomic<double> m_notifiedTempo{kDefaultTempo};
    std::atomic<double> m_songPosition{0.0};
    std::atomic<double> m_subBlockPosition{0.0};
    std::atomic<double> m_subBlockStart{0.0};
    std::atomic<double> m_subBlockLength{0.0};
    std::atomic<bool> m_cycleActive{false};
    std::atomic<double> m_cycleStart{0.0};
    std::atomic<double> m_cycleEnd{0.0};
    std::atomic<bool> m_cycleChanged{false};
    std::atomic<uint32_t> m_numerator{kDefaultNumerator};
    std::atomic<uint32_t> m_denominator{kDefaultDenominator};
    std::atomic<bool> m_timeSignatureChanged{false};
    std::atomic<double> m_barStart{0.0};
    std::atomic<int32_t> m_samplesToNextBar{0};
    std::atomic<int32_t> m_blockSize{0};
    std::atomic<float> m_sampleRate{kDefaultSampleRate};
    std::atomic<double> m_beatsPerSample{0.0};
    std::atomic<bool> m_recording{false};
    std::atomic<bool> m_playing{false};
    std::atomic<bool> m_transportChanged{false};
    std::atomic<bool> m_metronomeOn{false};
    std::atomic<bool> m_metronomeOnlyWhenRecording{false};
    std::atomic<bool> m_quantize{false};
    std::atomic<bool> m_prerolling{false};
    std::atomic<int32_t> m_prerollSamplesRemaining{0};
    std::atomic<double> m_expectedNextPosition{0.0};
    std::atomic<bool> m_positionJumped{false};
    std::atomic<bool> m_startRequested{false};
    std::atomic<int32_t> m_hostPlayingBefore{0};
    std::atomic<int32_t> m_preroll{Defines::PrerollOff};
    std::atomic<bool> m_prerollOnlyWhenRecording{true};
    std::atomic<bool> m_recordingWaitsForMIDI{false};
    VCtrl::TapTempo m_tapTempo;
};
