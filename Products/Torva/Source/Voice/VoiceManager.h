#pragma once
// The owner of every voice. Stand-in: no voices; it holds the two click
// sounds, records the click voices it is asked to start and counts the calls
// the main object makes of it.

#include "AudioFileMarkers.h"
#include "StandInCalls.h"
#include "Step.h"
#include "VObject.h"

#include <cstdint>

class AudioFile;
class IVoiceDelegate;

class VoiceManager
{
public:
    static constexpr int kMaxRecordedClicks = 64;
    static constexpr int kMaxRecordedNotes = 4096;

    // One NoteOn call as it arrived.
    struct NoteStart
    {
        unsigned pad = 0;
        unsigned engine = 0;
        int step = 0;
        int pattern = 0;
        bool live = false;
        unsigned velocity = 0;
        double start = 0.0;
        double duration = 0.0;
        double shift = 0.0;
        double pitch = 0.0;
    };

    struct ClickStart
    {
        bool first = false;
        double offset = 0.0;
        // The sound the started voice plays (the one handed to SetMetronomeSamples).
        const VFoundation::VObject* sample = nullptr;
    };

    VoiceManager();
    ~VoiceManager();
    VoiceManager(const VoiceManager&) = delete;
    VoiceManager& operator=(const VoiceManager&) = delete;

    // The first click voice gets `first` ("Bar.wav"), the second `second`
    // ("Beat.wav"). Editor thread, before the audio thread runs.
    void SetMetronomeSamples(VFoundation::VObjectRef<VFoundation::VObject> first,
                             VFoundation::VObjectRef<VFoundation::VObject> second);
    // Starts the first click voice when `first`, else the second, at the
    // offset in the current block. Audio thread.
    void StartMetronomeVoice(bool first, double offset) noexcept;

    // Set-up and shut-down. Main thread.
    void InitializeVoices() { ++m_calls.initializeVoices; }
    void SetVoiceDelegate(IVoiceDelegate* delegate) { m_delegate = delegate; }
    IVoiceDelegate* GetVoiceDelegate() const { return m_delegate; }
    // The main object's buffer table changed. Main thread.
    void UpdateTemporaryBuffers() { ++m_calls.updateTemporaryBuffers; }
    // Audio thread (and the main thread at shut-down).
    void KillAllVoices() noexcept { ++m_calls.killAllVoices; }
    // -2 everywhere recomputes everything. Audio or main thread.
    void UpdateComputedMuteAndSolo(int engine, int pad, int layer) noexcept
    {
        ++m_calls.updateMuteAndSolo;
        m_calls.lastMuteAndSolo[0] = engine;
        m_calls.lastMuteAndSolo[1] = pad;
        m_calls.lastMuteAndSolo[2] = layer;
    }

    // Adds the test's constant into one channel of the table for every
    // sub-block, standing in for a sounding voice. Audio thread.
    // Also records each sub-block (a = start, b = end, c = the sub-block
    // position; kind = the rounding mode with the control word's flush and
    // denormal bits above bit 16).
    void ProcessAllVoices(unsigned start, unsigned end, float** channels) noexcept
    {
        ++m_calls.processAllVoices;
        RecordSubBlock(start, end);
        if (m_testChannel < 0 || !channels || !channels[m_testChannel]) return;
        for (unsigned i = start; i < end; ++i) channels[m_testChannel][i] += m_testValue;
    }
    void NotifyEditorOfVoicePosition() noexcept { ++m_calls.notifyVoicePosition; }
    // Main thread.
    void SetSampleRate(float rate) noexcept { m_calls.sampleRate = rate; }
    void SetBlockSize(int32_t size) noexcept { m_calls.blockSize = size; }
    // Tests: the channel (of the 72) and the constant ProcessAllVoices adds;
    // -1 adds nothing.
    void SetTestOutput(int channel, float value) noexcept
    {
        m_testChannel = channel;
        m_testValue = value;
    }

    // The transport's and the preview's calls, recorded. Audio thread.
    void DoPanic() noexcept { ++m_calls.panics; }
    void KillPreviewVoice() noexcept { ++m_calls.previewKills; }
    void SetPreviewLoopPoints(const AudioFileMarkers& markers) noexcept
    {
        m_calls.previewLoopStart = markers.GetStartSample();
        m_calls.previewLoopEnd = markers.GetEndSample();
    }
    void SetPreviewVoiceLoopMode(bool loop) noexcept { m_calls.previewLoops = loop; }
    void NoteOff(unsigned engine, unsigned pad, double offset, bool, float pitch) noexcept
    {
        ++m_calls.noteOffs;
        m_calls.lastNoteOff = {static_cast<int>(engine), static_cast<int>(pad), offset, pitch};
    }
    // The edit handlers' stops and the preview start, recorded. Audio thread.
    void KillVoicesOnEngine(int engine) noexcept
    {
        ++m_calls.engineKills;
        m_calls.lastKilledEngine = engine;
    }
    // Nothing for an empty reference.
    void KillVoiceIfMatchesAudioFile(const VFoundation::VObjectRef<AudioFile>& file) noexcept
    {
        if (!file) return;
        if (m_calls.fileKills < Calls::kMaxFileKills) m_calls.killedFiles[m_calls.fileKills] = file.get();
        ++m_calls.fileKills;
    }
    void StartPreviewVoice(VFoundation::VObjectRef<AudioFile>& file, const AudioFileMarkers& region, bool loop,
                           const AudioFileMarkers& secondRegion) noexcept
    {
        ++m_calls.previewStarts;
        m_calls.previewFile = file.get();
        m_calls.previewRegion[0] = region.GetStartSample();
        m_calls.previewRegion[1] = region.GetEndSample();
        m_calls.previewSecondRegion[0] = secondRegion.GetStartSample();
        m_calls.previewSecondRegion[1] = secondRegion.GetEndSample();
        m_calls.previewStartLoops = loop;
    }
    // What tests set with SetVoicesPlayingLayer (no voices play here). Any thread.
    int GetNumberOfVoicesPlayingLayer(int engine, int pad, int layer) const noexcept
    {
        return engine == m_playing[0] && pad == m_playing[1] && layer == m_playing[2] ? m_playing[3] : 0;
    }
    void SetVoicesPlayingLayer(int engine, int pad, int layer, int count) noexcept
    {
        m_playing[0] = engine;
        m_playing[1] = pad;
        m_playing[2] = layer;
        m_playing[3] = count;
    }
    void SetForcedLayersFallThrough(bool on) noexcept { m_forcedLayersFallThrough = on; }
    bool GetForcedLayersFallThrough() const noexcept { return m_forcedLayersFallThrough; }
    // A step-graph value for notes played live on the pad while no pattern
    // plays. Audio thread.
    void SetDummyStepGraphValue(Step::StepGraphItems item, float value, unsigned engine, unsigned pad) noexcept
    {
        ++m_calls.dummyStepGraphs;
        m_calls.lastDummyStepGraph = {static_cast<int>(item), value, static_cast<int>(engine), static_cast<int>(pad)};
    }

    struct NoteOffCall
    {
        int engine = -1;
        int pad = -1;
        double offset = 0.0;
        float pitch = 0.0f;
    };
    struct Calls
    {
        int processAllVoices = 0;
        int notifyVoicePosition = 0;
        float sampleRate = 0.0f;
        int32_t blockSize = 0;
        int initializeVoices = 0;
        int updateTemporaryBuffers = 0;
        int killAllVoices = 0;
        int updateMuteAndSolo = 0;
        int lastMuteAndSolo[3] = {0, 0, 0};
        int panics = 0;
        int previewKills = 0;
        uint32_t previewLoopStart = 0;
        uint32_t previewLoopEnd = 0;
        bool previewLoops = false;
        int noteOffs = 0;
        NoteOffCall lastNoteOff;
        static constexpr int kMaxFileKills = 64;
        int engineKills = 0;
        int lastKilledEngine = -1;
        int fileKills = 0;
        const AudioFile* killedFiles[kMaxFileKills] = {};
        int previewStarts = 0;
        const AudioFile* previewFile = nullptr;
        uint32_t previewRegion[2] = {0, 0};
        uint32_t previewSecondRegion[2] = {0, 0};
        bool previewStartLoops = false;
        int dummyStepGraphs = 0;
        struct
        {
            int item = -1;
            float value = 0.0f;
            int engine = -1;
            int pad = -1;
        } lastDummyStepGraph;
    };
    const Calls& GetCalls() const { return m_calls; }

    // The starts recorded so far (the first kMaxRecordedClicks are kept). Read
    // once the audio side has stopped.
    int GetNumberOfClickStarts() const noexcept { return m_clickCount; }
    const ClickStart& GetClickStart(int i) const noexcept { return m_clicks[i]; }
    void ClearClickStarts() noexcept { m_clickCount = 0; }

    // Records the note (the first kMaxRecordedNotes are kept); the start
    // counts from the current sub-block's first sample. Audio thread.
    void NoteOn(unsigned pad, unsigned engine, int step, int pattern, bool live, unsigned velocity, double start,
                double duration, double shift, double pitch) noexcept
    {
        if (m_noteCount < kMaxRecordedNotes)
            m_notes[m_noteCount] = {pad, engine, step, pattern, live, velocity, start, duration, shift, pitch};
        ++m_noteCount;
    }
    // Every call counts; read once the audio side has stopped.
    int GetNumberOfNoteStarts() const noexcept { return m_noteCount; }
    const NoteStart& GetNoteStart(int i) const noexcept { return m_notes[i]; }
    void ClearNoteStarts() noexcept { m_noteCount = 0; }
    StandInCalls<1024>& SubBlocks() noexcept { return m_subBlocks; }

private:
    void RecordSubBlock(unsigned start, unsigned end) noexcept;

    VFoundation::VObjectRef<VFoundation::VObject> m_firstSample;
    VFoundation::VObjectRef<VFoundation::VObject> m_secondSample;
    ClickStart m_clicks[kMaxRecordedClicks];
    int m_clickCount = 0;
    NoteStart m_notes[kMaxRecordedNotes];
    int m_noteCount = 0;
    StandInCalls<1024> m_subBlocks;
    IVoiceDelegate* m_delegate = nullptr;
    Calls m_calls;
    bool m_forcedLayersFallThrough = false;
    int m_playing[4] = {-1, -1, -1, 0};
    int m_testChannel = -1;
    float m_testValue = 0.0f;
};
