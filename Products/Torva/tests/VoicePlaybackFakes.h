/*
 * Answers the questions a playing voice asks of its surroundings from public fields that a test
 * sets beforehand, and records what the voice reports back. Engine index 0 is the one that can
 * exist: the pointer getters go from m_engine to its state, pads, patterns and tracks, and give
 * null for another index. Tests read the results afterwards from the scratch buffers, the MIDI
 * lists, the counters and the last positions. A fixture calls Reset, points m_engine at an engine
 * it keeps alive, and hands both fakes to the voice before starting it.
 */
#pragma once
// The main object and the voice manager as a voice sees them, for the voice
// tests and benchmarks: one engine, scratch buffers, settable tempo, pitch,
// selection and global rows, a message port when given, and an owner that
// marks voices killed.

#include "AudioFile.h"
#include "Engine.h"
#include "EngineState.h"
#include "IVoiceDelegate.h"
#include "IVoiceHandlerDelegate.h"
#include "Metronome.h"
#include "StepPattern.h"
#include "TimeInfo.h"
#include "TorvaVoice.h"

#include <cstring>
#include <vector>

namespace VoicePlaybackTest {

// Stands in for the main object: one engine, scratch buffers, settable
// tempo, current engine and pad, a real message port, the global rows.
class FakeVoiceDelegate : public IVoiceDelegate
{
public:
    // Samples in each scratch buffer. The buffers are sized once and not grown, so a sub-block
    // rendered through them may hold at most 64 samples.
    static constexpr int kBufferLength = 64;

    FakeVoiceDelegate()
    {
        for (auto& buffer : m_buffers) buffer.assign(kBufferLength, 0.0f);
        // Also gives m_gains and m_subtractors their first values, as their declarations have no
        // initialisers.
        Reset();
    }

    // Neutral tempo, pitch, selection and rows.
    void Reset()
    {
        for (int i = 0; i < Defines::kNumberOfQuellixSources; ++i)
        {
            // The voice computes value x gain - subtractor, so 1 and 0 pass a value through
            // unchanged. A value of 0.5 with gain 2 and subtractor 0.5 gives 1 - 0.5 = 0.5.
            m_gains[i] = 1.0f;
            m_subtractors[i] = 0.0f;
            // m_values holds two rows end to end; this clears the same source in both.
            m_values[i] = m_values[i + Defines::kNumberOfQuellixSources] = 0.0f;
        }
        // Must follow the loop, which has just zeroed this entry. Entry 0 of the second row stays
        // 0.
        m_values[0] = 1.0f;
        m_tempo = 120.0;
        // The middle of the range adds no transposition: a file at the voice's own rate then plays
        // at an increment of exactly 1.
        m_masterPitch = 0.5f;
        m_currentEngine = m_currentPad = 0;
        m_tracks = false;
        m_gate = false;
        m_currentStep = 0;
        m_engineState = nullptr;
        m_bindings = nullptr;
        // Clearing keeps the vector's capacity, so room reserved earlier survives. m_noteOffs,
        // m_started, m_engine, m_port, the preview fields and m_counting keep what they held;
        // VoiceRig::SetUp sets m_engine and clears m_noteOffs itself.
        m_midi.clear();
    }

    const TimeInfo* GetTimeInfo() const noexcept override { return &m_time; }
    void DeleteLayer(VFoundation::VObjectRef<Layer>& layer) noexcept override { layer.reset(); }
    Engine* GetEnginePtr(int engine) const noexcept override { return engine == 0 ? m_engine : nullptr; }
    EngineState* GetEngineStatePtr(int engine) const noexcept override
    {
        if (engine != 0) return nullptr;
        // A state set in m_engineState wins even without an engine; with neither set the answer is
        // null.
        return m_engineState ? m_engineState : m_engine ? &m_engine->GetEngineState() : nullptr;
    }
    Pad* GetPadPtr(int engine, int pad) const noexcept override
    {
        // The range is tested while pad is still signed: -1 cast first would become a huge index.
        // Pads run from 0 to 63.
        return engine == 0 && m_engine && pad >= 0 && pad < 64 ? m_engine->GetPadPtr(static_cast<unsigned>(pad))
                                                               : nullptr;
    }
    StepPattern* GetPatternPtr(int engine, int pattern) const noexcept override
    {
        return engine == 0 && m_engine && pattern >= 0 && pattern < 24
                   ? m_engine->GetPatternPtr(static_cast<unsigned>(pattern))
                   : nullptr;
    }
    Track* GetTrackPtr(int engine, int pattern, int pad) const noexcept override
    {
        // With m_tracks off, as Reset leaves it, the voice finds no track even where the pattern
        // exists.
        StepPattern* owner = m_tracks ? GetPatternPtr(engine, pattern) : nullptr;
        return owner ? owner->GetTrackPtr(static_cast<unsigned>(pad)) : nullptr;
    }
    float* GetTemporaryAudioBuffer(int index) const noexcept override
    {
        // The voice writes through this pointer although the getter is const, so the delegate
        // object itself must not be const. The index must be below TorvaVoice::kNumBuffers.
        // VoiceRig reads the layer bus back from buffers 7 and 8.
        return const_cast<float*>(m_buffers[index].data());
    }
    double GetTempo() const noexcept override { return m_tempo; }
    float GetMasterPitch() const noexcept override { return m_masterPitch; }
    bool IsEngineTheCurrentEngine(int engine) const noexcept override { return engine == m_currentEngine; }
    bool IsPadTheCurrentPadOfTheCurrentEngine(int pad, int engine) const noexcept override
    {
        return engine == m_currentEngine && pad == m_currentPad;
    }
    Port* GetMessagePort() const noexcept override { return m_port; }
    int32_t GetPreviewOutputLocation() const noexcept override { return m_previewLocation; }
    float GetPreviewOutputVolume() const noexcept override { return m_previewVolume; }
    void VoiceDidStart(TorvaVoice*) noexcept override { ++m_started; }
    // The vectors are reserved by the rig before the checked scope.
    bool SendVoiceMIDINote(double time, unsigned engine, unsigned pad, unsigned velocity, unsigned,
                           bool noteOn) noexcept override
    {
        // A note-off lands in both lists: its time alone here, the whole event in m_midi below.
        if (!noteOn) m_noteOffs.push_back(time);
        m_midi.push_back({noteOn ? MIDIEvent::kNoteOn : MIDIEvent::kNoteOff, time, engine, pad, velocity});
        return true;
    }
    bool SendVoiceMIDICC(double time, unsigned channel, unsigned controller, unsigned value) noexcept override
    {
        m_midi.push_back({MIDIEvent::kController, time, channel, controller, value});
        return true;
    }
    BindingMap* GetBindingMap() const noexcept override { return m_bindings; }
    bool IsEngineGateEnabled(int engine) const noexcept override { return engine == 0 && m_gate; }
    unsigned GetCurrentStep(int engine) const noexcept override { return engine == 0 ? m_currentStep : 0; }
    float* GetModValues() noexcept override { return m_values; }
    const float* GetModGain() const noexcept override { return m_gains; }
    const float* GetModSubtractor() const noexcept override { return m_subtractors; }
    // Counts writes as the main object does, by finding them: the tests
    // write the rows directly. kNone answers 0; kFixed, for the benchmarks
    // that never write them, one count throughout.
    uint32_t GetModGeneration() const noexcept override
    {
        if (m_counting == Counting::kNone) return 0;
        if (m_counting == Counting::kFixed) return 1;
        // Covers the first row of m_values; a write to the second row alone does not move the
        // count.
        constexpr size_t kBytes = sizeof(float) * Defines::kNumberOfQuellixSources;
        // Compares bits, not numbers: changing 0 to -0 counts as a write, while storing the same
        // bits again does not. Several writes between two calls count once.
        if (std::memcmp(m_seen[0], m_values, kBytes) != 0 || std::memcmp(m_seen[1], m_gains, kBytes) != 0 ||
            std::memcmp(m_seen[2], m_subtractors, kBytes) != 0)
        {
            // All three rows are remembered together, or a change already counted would be found
            // again on the next call.
            std::memcpy(m_seen[0], m_values, kBytes);
            std::memcpy(m_seen[1], m_gains, kBytes);
            std::memcpy(m_seen[2], m_subtractors, kBytes);
            // Skips 0 on overflow, since 0 is the answer of kNone. The first call finds gains of 1
            // against remembered zeros and returns 1; a macro written after that makes the next
            // call return 2.
            if (++m_generation == 0) m_generation = 1;
        }
        return m_generation;
    }

    // What went to the host's MIDI out: a note (engine, pad, velocity) or a
    // controller (channel, controller, value).
    struct MIDIEvent
    {
        enum Kind
        {
            kNoteOn,
            kNoteOff,
            kController,
        };
        Kind kind;
        double time;
        unsigned a, b, c;
    };
    // What a lone voice never asks.
    Metronome& GetMetronome() noexcept override { return m_metronome; }
    VFoundation::VObjectRef<Layer> GetLayer(int, int, int) const noexcept override { return {}; }
    Engine* GetEngine(int engine) const noexcept override { return GetEnginePtr(engine); }
    EngineState* GetEngineState(int engine) const noexcept override { return GetEngineStatePtr(engine); }
    VFoundation::VObjectRef<Pad> GetPad(int, int) const noexcept override { return {}; }
    StepPattern* GetPattern(int engine, int pattern) const noexcept override { return GetPatternPtr(engine, pattern); }
    Layer* GetLayerPtr(int, int, int) const noexcept override { return nullptr; }
    VFoundation::VObjectRef<Track> GetTrack(int, int, int) const noexcept override { return {}; }
    float** GetGlobalAuxBuffer(int) noexcept override { return nullptr; }
    bool IsGlobalAuxPreFade(int) const noexcept override { return false; }
    bool IsGlobalAuxSoloed() const noexcept override { return false; }
    bool IsEngineEffectivelyMuted(int) const noexcept override { return false; }
    bool IsPadEffectivelyMuted(int, int) const noexcept override { return false; }
    VDSP::SongInfo* GetSongInfo() noexcept override { return nullptr; }
    bool IsPatternTheCurrentPattern(int, int) const noexcept override { return false; }
    void SuppressStep(int, int) noexcept override {}
    void SetEngineOutputLevel(float, float, float, float, unsigned) noexcept override {}
    void SetPadOutputLevel(float, float, float, float, unsigned, unsigned) noexcept override {}
    void SetLayerOutputLevel(float, float, float, float, unsigned, unsigned, unsigned) noexcept override {}
    bool IsPadMetered(unsigned) const noexcept override { return true; }
    bool IsLayerMetered(unsigned, unsigned) const noexcept override { return true; }
    IQuellixHost* GetTorvaAsQuellixHost() noexcept override { return nullptr; }
    // Hands out the raw rows, with neither gain nor subtractor applied.
    const float* GetModCompute() const noexcept override { return m_values; }
    const float* GetModValues() const noexcept override { return m_values; }
    VoiceManager* GetVoiceManager() const noexcept override { return nullptr; }
    int GetCurrentEngineIndex() const noexcept override { return m_currentEngine; }
    bool IsInPreroll() const noexcept override { return false; }

    Metronome m_metronome;

    // Not owned: the fixture holds the reference and must keep the engine alive while a voice can
    // ask for it.
    Engine* m_engine = nullptr;
    // Handed in place of the engine's own state when set, as after a swap.
    EngineState* m_engineState = nullptr;
    BindingMap* m_bindings = nullptr;
    bool m_gate = false;
    unsigned m_currentStep = 0;
    std::vector<MIDIEvent> m_midi;
    bool m_tracks = false;
    TimeInfo m_time;
    std::vector<float> m_buffers[TorvaVoice::kNumBuffers];
    double m_tempo = 120.0;
    float m_masterPitch = 0.5f;
    int m_currentEngine = 0;
    int m_currentPad = 0;
    Port* m_port = nullptr;
    int32_t m_previewLocation = 0;
    float m_previewVolume = 1.0f;
    int m_started = 0;
    std::vector<double> m_noteOffs;
    float m_values[2 * Defines::kNumberOfQuellixSources] = {};
    float m_gains[Defines::kNumberOfQuellixSources];
    float m_subtractors[Defines::kNumberOfQuellixSources];
    enum class Counting
    {
        kFinds,
        kNone,
        kFixed,
    };
    Counting m_counting = Counting::kFinds;
    // Mutable because GetModGeneration is const yet has to remember what it last saw.
    mutable float m_seen[3][Defines::kNumberOfQuellixSources] = {};
    mutable uint32_t m_generation = 0;
};

// Stands in for the voice manager.
class FakeVoiceOwner : public IVoiceHandlerDelegate
{
public:
    // Made once, so that GetEmptyAudioFile can return a reference and tests can recognise this
    // very file in a voice that lost its own.
    FakeVoiceOwner() : m_empty(AudioFile::NewTyped()) {}
    void KillVoice(TorvaVoice* voice) noexcept override
    {
        // Counts calls, not voices, so a test expecting 1 also catches a second kill of the same
        // voice.
        ++m_kills;
        // Set before the release phase starts, so DoStartReleasePhase runs on a voice already
        // marked killed. VoiceRig::RenderUntilEnd stops on this state.
        voice->SetVoiceState(TorvaVoice::kKilled);
        voice->DoStartReleasePhase();
    }
    void RemoveVoiceFromPlayingList(TorvaVoice*) noexcept override {}
    void KillVoiceWithPrejudice(TorvaVoice*) noexcept override {}
    bool IsVoiceComputedToPlay(const TorvaVoice*) const noexcept override { return m_mayPlay; }
    bool IsTheNewestVoiceForPadAndLayer(const TorvaVoice* voice) const noexcept override
    {
        // With m_newest left null no voice counts as the newest; a test names one to change that.
        return voice == m_newest;
    }
    void SetCurrentEngineAndPadPlaybackPosition(int pad, int layer, double position, void* buffer) noexcept override
    {
        m_padPosition = {pad, layer, position, buffer};
    }
    void SetPreviewVoicePlaybackPosition(double position, void* buffer) noexcept override
    {
        // Pad and layer of -1 mark a preview report, apart from the -2 of a Position nobody has
        // written.
        m_previewPosition = {-1, -1, position, buffer};
    }
    const VFoundation::VObjectRef<AudioFile>& GetEmptyAudioFile() const noexcept override { return m_empty; }

    struct Position
    {
        int pad = -2;
        int layer = -2;
        double position = -1.0;
        void* buffer = nullptr;
    };
    VFoundation::VObjectRef<AudioFile> m_empty;
    int m_kills = 0;
    bool m_mayPlay = true;
    const TorvaVoice* m_newest = nullptr;
    // Each report overwrites the one before, so the last position is what a test sees.
    Position m_padPosition;
    Position m_previewPosition;
};

} // namespace VoicePlaybackTest
