#pragma once
// One playing note of one layer: a copy of the note's step, the layer and
// its file, the per-voice envelopes, filter and vintage model, the voice's
// modulation vectors, its timing (start delay, timed release, cut fade) and
// its state. It renders itself sub-block by sub-block into the layer bus
// (the preview voice into the host outputs) through the main object's
// shared scratch buffers 0 to 3, so it holds no audio of its own. The same
// class serves the preview voice. Set-up calls (construction, sample rate,
// block size, delegates) run before the audio thread uses the voice; all
// else runs on the audio thread.

#include "AHREnvelope.h"
#include "AudioFileMarkers.h"
#include "Defines.h"
#include "Envelope.h"
#include "EnvelopeLayerValues.h"
#include "IVoiceHandlerDelegate.h"
#include "Layer.h"
#include "MixableObject.h"
#include "SP1200Model.h"
#include "Step.h"
#include "VObject.h"
#include "VRandom.h"
#include "VoiceFilter.h"
#include "VoicePlaybackInfo.h"

#include <atomic>
#include <cstdint>
#include <random>

class AudioFile;
class Engine;
class EngineState;
class IVoiceDelegate;
class Pad;
class PadState;
struct DiracEngine;

class TorvaVoice : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(TorvaVoice)

    enum VoiceState : int
    {
        kFree = 0,
        kPendingStart = 1,
        kPlaying = 2,
        kKilled = 3,
    };

    // The near-end and cut fade, in samples.
    static constexpr int kCutTime = 32;
    // Filter and vintage model always work in blocks of this many samples.
    static constexpr int kDSPBlockSize = 32;
    static constexpr int kNumBuffers = 21;
    static constexpr int kSources = Defines::kNumberOfQuellixSources;
    static constexpr uint32_t kAllColumns = (1u << kSources) - 1u;
    static constexpr float kInverse127 = 0.007874016f;
    static constexpr int kPreviewIdentifier = 256;

    static constexpr int kBarClickIdentifier = 257;
    static constexpr int kBeatClickIdentifier = 258;

    // Set-up, off the audio thread: seeds the generator, then Initialize().
    // A click voice (metronome) plays its own file into the metronome's output.
    explicit TorvaVoice(bool timeStretchVoice = false, bool preview = false, bool metronome = false);
    ~TorvaVoice() override;

    // Back to free, without layer or file. Audio thread.
    void Initialize() noexcept;
    // A pending note (see the class comment for the arguments' meaning): the
    // start delay is startOffset plus the layer's pre-delay, the release
    // time pre-delay plus duration (-1 for none). Audio thread.
    void Initialize(const Step& step, Layer* layer, AudioFile* file, double startOffset, double pitch,
                    int layerIndex, int pad, int engine, int stepIndex, unsigned pattern, bool live,
                    int velocity, double duration, double shift) noexcept;

    // Set-up: the rate of filter, envelopes, vintage model and playback; a
    // time-stretch voice makes its two stretching engines anew.
    void SetSampleRate(float rate);
    // Set-up: filter and vintage model get 32 whatever n is; takes the 21
    // scratch buffers from the delegate (set it first).
    void SetBlockSize(int n);
    void SetVoiceDelegate(IVoiceDelegate* delegate) noexcept { m_delegate = delegate; }
    void SetOwner(IVoiceHandlerDelegate* owner) noexcept { m_owner = owner; }
    void SetIdentifier(int identifier) noexcept { m_identifier = identifier; }
    // Replaces the file and clears the playback info. Audio thread.
    void SetAudioFile(AudioFile* file) noexcept;
    // The preview voice's region, loop region and loop switch. Audio thread.
    void SetPreviewMarkers(const AudioFileMarkers& region) noexcept { m_previewMarkers = region; }
    void SetPreviewLoopMarkers(const AudioFileMarkers& loop, bool looping) noexcept
    {
        m_previewLoopMarkers = loop;
        m_previewLooping = looping;
    }
    const AudioFileMarkers& GetPreviewLoopMarkers() const noexcept { return m_previewLoopMarkers; }
    bool IsPreviewLooping() const noexcept { return m_previewLooping; }

    // Renders the sub-block start .. end: counts a pending start down, then
    // plays into the layer bus (scratch buffers 7 and 8) or, for the
    // preview, into `outputs`. Audio thread.
    void Process(int start, int end, float** outputs) noexcept;
    // Sure to play on through the next `frames` without a change of state:
    // playing, no start, release, cut or recording ahead, a plain forward
    // read that stays clear of its region's fade, an amplitude envelope that
    // sounds to the end (Envelope::SoundsFor), and no envelope modulating
    // its own parameters. False whenever
    // unsure. Audio thread.
    bool IsSteadyFor(unsigned frames) const noexcept;
    // IsSteadyFor, where a note-off left a release due at the block's first
    // frame: in either walk the first chunk takes it before it renders, and
    // on a voice neither gated nor looping it changes no envelope. Audio
    // thread.
    bool IsSteadyFromItsRelease(unsigned frames) noexcept;
    // A steady voice's frames from .. frames in one call (`from` a sub-block's
    // start): the samples Process would render called once per sub-block of
    // `chunk` frames. Once a chunk's update found every input as the chunk
    // before left it, envelopes that sound to the block's end (held, or
    // moving with nothing modulated by them) and a plain read at step 1, the
    // rest of the block is one chunk (each of its sub-blocks would find the
    // same inputs again and write the same values; its read is theirs). The
    // whole of it is, when the first chunk's update would find the last
    // one's inputs (UpdateWouldStand); else that chunk renders on its own
    // and its update shows it. Returns the frames so rendered. Audio thread.
    unsigned ProcessSteady(unsigned from, unsigned frames, unsigned chunk, float** outputs) noexcept;
    // Gated and looping notes enter their envelopes' release. Audio thread.
    void DoStartReleasePhase() noexcept;
    // A fade of `length` samples from chunk sample startIndex, then the end.
    // Audio thread.
    void DoStartCutPhase(double length, int startIndex) noexcept;
    // The voice's own end: gated and looping layer voices send their MIDI
    // note-off at `time` (from the sub-block's start), then the owner kills it.
    // Audio thread.
    void KillThisVoice(unsigned time) noexcept;

    // Editor notices through the message port and the owner's stored play
    // positions. Audio thread.
    void NotifyEditorOfVoiceStart() noexcept;
    void NotifyEditorOfVoicePosition() noexcept;
    void NotifyEditorOfVoiceStopped() noexcept;
    // The buffer the shown play position is drawn over (the file is read
    // only when its buffer may have changed). Audio thread.
    void* ShownBuffer() const noexcept;

    // Whether this voice is cut by `other`, a new voice whose layer has the
    // cut mode otherMode, under this voice's own layer's cut mode. Audio thread.
    bool IsVoiceCutByOtherVoice(const TorvaVoice& other, int otherMode) const noexcept;
    // Same engine, pad and layer / engine and pad / engine. Audio thread.
    // Inline: the manager asks them of every voice each sub-block.
    bool IsSameLayer(const TorvaVoice& other) const noexcept
    {
        return IsSamePad(other) && m_layerIndex == other.m_layerIndex;
    }
    bool IsSamePad(const TorvaVoice& other) const noexcept { return IsSameEngine(other) && m_pad == other.m_pad; }
    bool IsSameEngine(const TorvaVoice& other) const noexcept { return m_engine == other.m_engine; }

    // The manager's facts for the sub-block (see IVoiceHandlerDelegate),
    // handed before Process and taken back (null) after it. Audio thread.
    using ChunkFacts = IVoiceHandlerDelegate::ChunkFacts;
    // The rounding and flushing the chunk's sums are taken under, as a small
    // number the voice compares. Audio thread.
    static int ChunkRounding() noexcept;
    void HandChunkFacts(const ChunkFacts* facts) noexcept { m_facts = facts; }
    // Written by the manager before each Process: this voice is the last of
    // its layer group and reports display values. Audio thread.
    void SetClosesItsLayer(bool closes) noexcept { m_closesLayer = closes; }
    // Written by the manager before each Process: the pair the voice adds
    // into in place of the layer bus (nulls: the layer bus), and whether it
    // keeps the peak of what it adds, which the layer bus would have held.
    // Audio thread.
    void SetDirectOutput(float* left, float* right, bool keepPeaks) noexcept
    {
        m_directOutput[0] = left;
        m_directOutput[1] = right;
        m_keepDirectPeaks = keepPeaks;
        m_directPeaks[0] = m_directPeaks[1] = 0.0f;
    }
    // The manager's one hand-off before each Process: the sub-block's facts,
    // the layer-closing flag and the direct pair as the three calls above
    // set them (HandChunkFacts(nullptr) after Process). Audio thread.
    void TakeHandOff(const ChunkFacts* facts, bool closesLayer, float* left, float* right, bool keepPeaks) noexcept
    {
        m_facts = facts;
        m_closesLayer = closesLayer;
        SetDirectOutput(left, right, keepPeaks);
    }
    // The largest magnitude added into the channel since then. Audio thread.
    float GetDirectPeak(int channel) const noexcept { return m_directPeaks[channel & 1]; }
    // The manager's state changes (kill, steal, termination). Audio thread.
    void SetVoiceState(VoiceState state) noexcept { m_state = state; }
    VoiceState GetVoiceState() const noexcept { return m_state; }
    // The manager's start order: a started voice takes the counter's value.
    // Audio thread.
    void SetStartSerial(uint32_t serial) noexcept { m_startSerial = serial; }
    uint32_t GetStartSerial() const noexcept { return m_startSerial; }
    // The effect tail, in samples, a killed voice still waits for. Audio thread.
    void SetTailCounter(int samples) noexcept { m_tailCounter = samples; }
    int GetTailCounter() const noexcept { return m_tailCounter; }
    // A note-off's release, `time` samples from the sub-block start. Audio thread.
    void SetReleaseTime(double time) noexcept { m_releaseTime = time; }
    // The layer a freed voice still holds, handed out for release. Audio thread.
    VFoundation::VObjectRef<Layer> TakeLayer() noexcept
    {
        m_layerValues.SetLayer(nullptr);
        m_layerFrontKnown = false;
        return std::move(m_layer);
    }

    // Read by the manager and the tests. Audio thread.
    int GetIdentifier() const noexcept { return m_identifier; }
    int GetEngine() const noexcept { return m_engine; }
    int GetPad() const noexcept { return m_pad; }
    int GetLayerIndex() const noexcept { return m_layerIndex; }
    Layer* GetLayer() const noexcept { return m_layer.get(); }
    AudioFile* GetAudioFile() const noexcept { return m_audioFile.get(); }
    bool IsPreview() const noexcept { return m_preview; }
    bool IsMetronome() const noexcept { return m_metronome; }
    bool IsTimeStretchVoice() const noexcept { return m_timeStretchVoice; }
    bool IsLive() const noexcept { return m_live; }
    double GetLivePitch() const noexcept { return m_livePitch; }
    unsigned GetPattern() const noexcept { return m_pattern; }
    int GetStepIndex() const noexcept { return m_stepIndex; }
    const Step& GetStep() const noexcept { return m_step; }
    bool IsReleased() const noexcept { return m_released; }
    bool IsCutting() const noexcept { return m_cutting; }
    int GetVelocity() const noexcept { return m_velocity; }
    float GetVelocityValue() const noexcept { return m_velocityValue; }
    float GetOutputGain() const noexcept { return m_outputGain; }
    double GetStartDelay() const noexcept { return m_startDelay; }
    double GetReleaseTime() const noexcept { return m_releaseTime; }
    const VoicePlaybackInfo& GetPlaybackInfo() const noexcept { return m_playback; }
    VoicePlaybackInfo& GetPlaybackInfo() noexcept { return m_playback; }
    const float* GetComputedModulation() const noexcept { return m_modComputed; }
    const float* GetRawModulation() const noexcept { return m_modRaw; }
    const Step& GetNoteStep() const noexcept { return m_noteStep; }
    bool IsFreeEnvelopeNeeded() const noexcept { return m_freeEnvelopeNeeded; }
    // The note stretches: its layer asks for it and an engine is ready.
    bool UsesTimeStretch() const noexcept { return m_usesTimeStretch; }
    // The note's engine (null when it does not stretch), and engine A
    // (Default) or B (Fast).
    DiracEngine* GetActiveTimeStretchEngine() const noexcept { return m_activeTimeStretch; }
    DiracEngine* GetTimeStretchEngine(int which) const noexcept
    {
        return m_timeStretchEngines[which & 1].load(std::memory_order_acquire);
    }
    // Makes engine A (Default) or B (Fast) at the voice's rate unless it is
    // there; true when it is there. Set-up thread, never the audio thread:
    // the audio thread sees the engine from its next note on.
    bool PrepareTimeStretch(int which);

private:
    // A layer's envelope values for the envelopes, from its rows.
    class LayerEnvelopeValues final : public EnvelopeLayerValues
    {
    public:
        // The layer and its envelope rows (amplitude, free), which never
        // move while the layer lives. Audio thread.
        void SetLayer(const Layer* layer) noexcept;
        const Layer* m_layer = nullptr;
        const float* m_rows[2][kNumberOfEnvelopeParameters] = {};
        // Every row, for the base reads of each chunk without a call each.
        const float* m_bases[Layer::kNumberOfLayerParameters] = {};
        float GetEnvelopeBaseValue(bool amplitude, EnvelopeParameter which) const noexcept override;
        float GetModulatedEnvelopeValue(bool amplitude, EnvelopeParameter which,
                                        const float* sourceValues) const noexcept override;
        void GetModulatedEnvelopeValues(bool amplitude, const float* sourceValues,
                                        float (&values)[kNumberOfEnvelopeParameters]) const noexcept override;
        int GetEnvelopePlaybackMode() const noexcept override;
        bool GetEnvTracksPitch() const noexcept override;
    };

    // --- set-up (TorvaVoice.cpp)
    double ComputePreDelay(float value) const noexcept;
    void SetupVoiceForPlayback() noexcept;
    void SetupPreviewVoice() noexcept;
    void SetupVelocity() noexcept;
    void SetupNoteOnParameters() noexcept;
    void SetupSamplePlaybackPoints() noexcept;
    void StartEnvelopes() noexcept;
    float MetronomeVolume() const noexcept;

    // --- MIDI out and live recording (TorvaVoiceRecording.cpp)
    // The note-on, the bound graph values as controllers and, for one-shot
    // layers, a note-off one step later.
    void ProcessMIDIOutputSingleStep() noexcept;
    // The start step of a live note on a recording engine; the argument is
    // not used (the live velocity is recorded).
    void DoRecordingProcess(unsigned velocity) noexcept;
    // After each chunk: the further steps a held note covers, and at its
    // release the fraction of its last step.
    void DoDurationRecording(unsigned frames, bool releaseStarted) noexcept;
    // Off, defaults, on; velocity, pitch and octave of the live note.
    void BuildRecordedStep(Step& step) const noexcept;
    void ClearRecording() noexcept;

    // --- rendering (TorvaVoice.cpp)
    void ProcessInnner(int start, int end, float** outputs) noexcept;
    void ProcessBlock(unsigned offset, unsigned n, float** outputs) noexcept;
    void ProcessOutputs(unsigned offset, unsigned n, float** outputs) noexcept;
    bool TakeEmptyFileIfVanished() noexcept;
    // The layer's front (below) read again unless no edit anywhere moved the
    // latest edit generation since it was read. Audio thread.
    void SeeLayer() noexcept;
    // The layer let go of the file: the empty one in its place. Audio thread.
    bool TakeEmptyFile() noexcept;
    // Asks the cache for the frames the next n samples of the read take. Audio thread.
    void PrefetchRead(unsigned n) const noexcept;
    // Whether the next n frames render as one chunk with the bits that
    // chunks of kDSPBlockSize give them (ProcessSteady). Audio thread.
    bool RendersAsOneChunk(unsigned n, float** outputs) const noexcept;

    // --- parameters (TorvaVoiceParameters.cpp)
    void UpdateParameters(int n) noexcept;
    // The update of a chunk whose inputs the manager's facts show standing
    // as the last chunk took them, without the full comparison: false
    // (nothing done) where the full update must look. Audio thread.
    bool UpdateSteadyChunk(int n, const ChunkFacts& facts) noexcept;
    // UpdateSteadyChunk's question of the facts: the owners, no edit since,
    // the rows' write count, rounding, master pitch, mode and where the
    // values go, as the last update took them. Inline in the parameters'
    // file, its one home. Audio thread.
    inline bool FactsStand(const ChunkFacts& facts) const noexcept;
    // The next chunk's update, of the first of n frames, would find every
    // input as the last update left them and set nothing anew: that update
    // settled, the facts handed stand, and the envelopes' levels move no
    // bit the values read (held at the level it took, or moving with
    // nothing modulated by them on a column that keeps their sign). What
    // ProcessSteady's first chunk would prove by its update. Audio thread.
    bool UpdateWouldStand(unsigned n) const noexcept;
    // What a chunk's update does once it knows whether its inputs stand.
    // This, ChunkLevels and UpdateEnvelopeParameters are inline, defined in
    // the parameters' file, their one user.
    inline void UpdateChunkValues(int n, Engine* engine, const Pad* pad, bool same, bool plays) noexcept;
    // The envelopes' peak levels over the chunk, their one-level marks taken.
    inline void ChunkLevels(int n, float& amp, float& free) noexcept;
    // The bits the chunk's values read of the given columns that differ from
    // the last kept, which the columns' bits now replace. Audio thread.
    uint32_t KeptModulationMoved(uint32_t columns) noexcept;
    // The modulation vectors for the chunk; returns the columns of the
    // computed vector that may differ from the last chunk's (0: all made
    // from the same inputs). Audio thread.
    uint32_t UpdateQuellix(int n) noexcept;
    // The same under the rows' write count the chunk was told.
    uint32_t UpdateQuellix(int n, uint32_t generation) noexcept;
    // UpdateQuellix while the main object's rows stand: the voice's own
    // columns (envelope levels amp and free, the velocity) that moved, made
    // again alone.
    uint32_t UpdateOwnColumns(float amp, float free) noexcept;
    // What pitch, filter, envelopes and mix are made from beyond what is
    // fixed for the note: the rows (by their owners' edit generations), the
    // modulation values those rows can read (the sign alone of a value no
    // depth reads, which is all a product with a zero depth keeps), master
    // pitch, rounding and mode, by their bits; and where the display values
    // go (null when another voice writes them) with that state's reset count.
    // The modulation bits are kept apart (m_keptModulation): a steady chunk
    // reads none of them, and the rest fits one line.
    struct ChunkInputs
    {
        const void* owners[3];
        uint32_t generations[3];
        uint32_t masterPitch;
        int rounding;
        int playbackMode;
        const PadState* reportsTo;
        uint32_t padStateResets;
        // The latest edit generation anywhere: while it stands, so do the
        // owners' own.
        uint32_t latestEdit;
    };
    // Takes this chunk's inputs; true when they are the last chunk's of the
    // same note, so the last values stand. movedColumns: those of the
    // computed vector that may differ from the last chunk's; playbackMode:
    // the layer's. Audio thread.
    bool SameChunkInputs(int n, const Engine* engine, const Pad* pad, float masterPitch, uint32_t movedColumns,
                         int playbackMode) noexcept;
    // The modulation columns any row the chunk's values read has a depth in
    // (column 0 always).
    uint32_t DepthColumns(const Engine* engine, const Pad* pad) const noexcept;
    // Pitch, filter and mix worked out anew; a steady chunk keeps what they
    // set.
    void UpdatePitchParameters(Engine* engine, const Pad* pad) noexcept;
    void UpdateFilterParameters(int n) noexcept;
    // True when the envelopes' settings stood (nothing initialised).
    inline bool UpdateEnvelopeParameters(bool same) noexcept;
    void UpdateMixParameters() noexcept;
    // The region at a note's first block, a loop's points at each of its
    // chunks (the caller asks for no other).
    void UpdateSamplePlaybackPoints() noexcept;
    float Modulated(Layer::LayerParameters parameter) const noexcept;
    float Base(Layer::LayerParameters parameter) const noexcept;
    float NoteStep(Step::StepGraphItems item) const noexcept;
    // The note step's values the chunks read but its direction, and whether
    // the note counts its step's pitch (live, or its step on).
    struct NoteValues
    {
        float pitchFine;
        float octave;
        float pitchCoarse;
        float filterAlgorithm;
        float filterCutoff;
        float filterResonance;
        float filterDrive;
        float pan;
        float loopStart;
        float loopEnd;
        bool noted;
    };
    void TakeNoteValues() noexcept;
    // What the pitch sum is made from.
    struct PitchInputs
    {
        float values[13];
        double live;
        int rounding;
    };
    static bool SamePitchInputs(const PitchInputs& a, const PitchInputs& b) noexcept;
    void Report(Layer::LayerParameters parameter, float value) noexcept;
    // Report of count values for the rows from first on.
    void ReportRun(Layer::LayerParameters first, const float* values, int count) noexcept;
    // After every write of m_mix. Audio thread.
    void NoteMix() noexcept { m_mixNeutral = m_mix.IsNeutral(); }
    bool IsLayerLooping() const noexcept;
    bool IsGatedOrLooping() const noexcept;
    bool LoopsNow() const noexcept;

    // --- time stretching (TorvaVoiceTimestretch.cpp)
    // Set-up: both engines destroyed; they are made again on demand.
    void DestroyTimeStretch() noexcept;
    // The note's engine by the layer's option, reset.
    void SetupTimeStretch() noexcept;
    // Time and pitch factor per chunk; the playback increment becomes 1.
    void UpdateTimestretchParameters() noexcept;
    double TimestretchFileTempo() const noexcept;
    // The envelopes' time scale while stretching: the engine's time factor.
    float TimestretchTimeScale() const noexcept;
    // Renders n frames through the engine, which reads through DiracProc.
    unsigned ProcessAudioTimestretch(unsigned n) noexcept;
    // The engine's read callback: the voice's DiracProc. Audio thread.
    static long DiracCallback(float** channels, long count, void* userData) noexcept;
    long DiracProc(float** channels, long count) noexcept;

    // --- reading (TorvaVoicePlayback.cpp)
    // What the read does at loop points and near the end; fixed for a
    // chunk, as the release only starts between chunks.
    struct ReadRules
    {
        bool wrap = false;
        bool alternate = false;
        bool crossfade = false;
        bool nearEndFade = false;
    };
    ReadRules CurrentReadRules() const noexcept;
    unsigned ProcessAudio(unsigned n) noexcept;
    // The samples from here the read can take without any of its checks
    // firing (at most limit), and what those checks leave after such a run.
    unsigned PlainRunLength(const ReadRules& rules, unsigned limit) const noexcept;
    void EndPlainRun(const ReadRules& rules, int64_t lastFrame) noexcept;
    unsigned ProcessAudioVintage(unsigned n) noexcept;
    void ProcessXFade(const ReadRules& rules, int64_t f, unsigned i, float* left, float* right) noexcept;
    void ProcessVintageXFade(const ReadRules& rules, int64_t f, unsigned i) noexcept;
    bool ProcessEndFrameCheckWithLoop(const ReadRules& rules, int64_t f, unsigned i) noexcept;
    void WrapInLoop(const ReadRules& rules, int64_t f) noexcept
    {
        if (rules.wrap) m_playback.AdvancePlaybackInLoop(f, rules.alternate);
    }
    // The 32-sample fade before the region's end (its start, reversed).
    void StartNearEndFade(const ReadRules& rules, int64_t f, unsigned i) noexcept
    {
        if (!rules.nearEndFade || m_cutting) return;
        const bool nearEnd = m_playback.m_reversed
                                 ? f <= static_cast<int64_t>(m_playback.m_regionStart) + kCutTime
                                 : f >= static_cast<int64_t>(m_playback.m_regionLastFrame) - kCutTime;
        if (nearEnd) DoStartCutPhase(kCutTime, static_cast<int>(i));
    }
    // The crossfade's source frame and weights for frame f; false outside a window.
    bool CrossfadeWeights(const ReadRules& rules, int64_t f, unsigned& source, float& sourceWeight,
                          float& ownWeight) noexcept;

    // What every chunk of a playing note reads, together at the front: a
    // chunk whose inputs stand touches these few lines and little else of
    // the voice. The manager's per-voice questions read here too.
    alignas(64) IVoiceDelegate* m_delegate = nullptr;
    IVoiceHandlerDelegate* m_owner = nullptr;
    // The manager's facts for the sub-block being rendered, or null.
    const ChunkFacts* m_facts = nullptr;
    VFoundation::VObjectRef<Layer> m_layer;
    EngineState* m_engineState = nullptr;
    PadState* m_padState = nullptr;
    // The engine and pad the chunk's parameters were worked out from, for
    // the recording that follows it in the same chunk.
    const Engine* m_chunkEngine = nullptr;
    const Pad* m_chunkPad = nullptr;
    // The held file as last found with its samples, and the files' buffer
    // generation then; null once the voice holds another file.
    const AudioFile* m_bufferSeenFile = nullptr;
    uint32_t m_bufferSeenGeneration = 0;
    // That file's buffer then, for the shown play position.
    const void* m_bufferSeen = nullptr;
    // What each chunk reads of the layer, as last read, and the latest edit
    // generation anywhere then: while that stands no layer was written (its
    // phase and synthesis mode move it too), and a chunk reads none of the
    // layer's lines. Known only for the layer held when it was read.
    struct LayerFront
    {
        const AudioFile* file;
        uint32_t generation;
        int playbackMode;
        int synthesisMode;
        float phase;
        bool reversed;
    };
    LayerFront m_layerFront = {};
    uint32_t m_layerFrontEdit = 0;
    bool m_layerFrontKnown = false;
    // Whether the recording pad is one-shot, asked of that pad while the
    // latest edit generation was this one (no writer of its layers, their
    // files or modes ran since): the question after each recorded chunk.
    const Pad* m_oneShotPad = nullptr;
    uint32_t m_oneShotGeneration = 0;
    bool m_oneShot = false;
    int m_engine = 0;
    int m_pad = 0;
    int m_layerIndex = 0;
    VoiceState m_state = kFree;
    float m_outputGain = 1.0f;
    int m_velocity = 127;
    float m_velocityValue = 1.0f;
    int m_chunkMode = 0;
    // The main object's count of writes to its rows when the computed vector
    // last took them: while it stands, only the voice's own columns move.
    uint32_t m_modGeneration = 0;
    int m_modComputedMode = 0;
    double m_pitchTotal = 0.0;
    double m_releaseTime = -1.0;
    double m_startDelay = 0.0;
    // The chunk being rendered starts this many samples into the sub-block:
    // an end found inside it is reported from the sub-block's start.
    unsigned m_chunkStart = 0;
    float m_enginePitch = 0.5f;
    float m_envelopeTimeScale = 0.0f;
    unsigned m_envelopeLength = 0;
    // A steady chunk of the closing voice finds its display values where it
    // left them: the envelopes' stores are skipped (a steady chunk makes no
    // other).
    bool m_reportsStand = false;
    // The last chunk's update found its inputs as the chunk before left
    // them and set nothing anew (the envelopes not initialised): an update
    // with the same inputs again is the same.
    bool m_chunkSettled = false;
    // ProcessSteady renders the rest of its block as one chunk now.
    bool m_longChunk = false;
    // The envelopes' time scale 1 / increment, with the increment's bits and
    // the rounding it was taken under: a division each chunk otherwise.
    double m_scaledIncrement = 0.0;
    float m_incrementScale = 1.0f;
    int m_scaledMode = 0;
    bool m_incrementScaleKnown = false;
    // The note step reverses the layer's direction.
    bool m_noteReversed = false;
    // The layer's filter switch and algorithm and its alternative loop
    // switch, read again only when its rows move (its edit generation): a
    // read of the layer's rows each chunk mostly waits on memory.
    float m_rowFilterAlgorithm = 0.0f;
    bool m_rowFilterActive = false;
    bool m_rowAltLoopMode = false;
    bool m_preview = false;
    bool m_metronome = false;
    bool m_timeStretchVoice = false;
    bool m_routesToLayerBus = true;
    bool m_firstBlock = true;
    bool m_closesLayer = false;
    bool m_live = false;
    // A live note's recording is under way (the rest of its state below):
    // asked after every chunk of every live note, next to m_live.
    bool m_recording = false;
    bool m_released = false;
    bool m_releaseStartedInChunk = false;
    bool m_cutting = false;
    bool m_freeEnvelopeNeeded = true;
    bool m_usesTimeStretch = false;
    bool m_chunkOwnersKnown = false;
    bool m_chunkInputsKnown = false;
    bool m_modulationKeepKnown = false;
    bool m_modComputedKnown = false;
    bool m_pitchKnown = false;
    // The manager's direct pair for this sub-block and the peaks kept there.
    bool m_keepDirectPeaks = false;
    // m_mix.IsNeutral() as its last write left it: the mix sits on a line
    // a plain chunk touches for nothing else.
    bool m_mixNeutral = true;
    float* m_directOutput[2] = {};
    float m_directPeaks[2] = {};
    // The voice's own raw columns the computed vector was last made from
    // (the shared columns are the raw vector's): beside the chunk's inputs,
    // as a steady chunk compares them and writes neither vector.
    float m_modComputedFrom[Defines::Random] = {};
    // The last chunk's inputs and the values the last full update made.
    ChunkInputs m_chunkInputs = {};
    float* m_buffers[kNumBuffers] = {};
    alignas(32) float m_modComputed[kSources] = {};
    alignas(32) float m_modRaw[kSources] = {};
    alignas(32) float m_modGains[kSources] = {};
    alignas(32) float m_modSubtractors[kSources] = {};
    // Per modulation column, the bits of its value the chunk's values can
    // depend on: all where a row has a depth there, else the sign; and those
    // bits of the last chunk's value.
    uint32_t m_modulationKeep[kSources] = {};
    uint32_t m_keptModulation[kSources] = {};
    // The note step's values the chunks read, taken once the note is set
    // up: the step is the voice's own copy, never written while it plays,
    // and its reads wait on the step's storage block.
    NoteValues m_noteValues = {};
    // The pitch sum of the last chunk and what it was made from.
    PitchInputs m_pitchInputs = {};

    // Read by a note's set-up and now and then.
    int m_identifier = 0;
    float m_sampleRate = 1.0f;
    Step m_step;
    LayerEnvelopeValues m_layerValues;
    VoiceFilter m_filter;
    Envelope m_ampEnvelope;
    Envelope m_freeEnvelope;
    AHREnvelope m_ampAHREnvelope;
    AHREnvelope m_freeAHREnvelope;
    VFoundation::VObjectRef<AudioFile> m_audioFile;
    // On lines of its own: every chunk reads it, and unaligned it would
    // span a line more.
    alignas(64) VoicePlaybackInfo m_playback;
    Step m_noteStep;
    double m_startTime = 0.0;
    int m_cutLength = 0;
    float m_cutGain = 1.0f;
    float m_cutStep = 0.0f;
    int m_cutStartIndex = 0;
    // Live recording: the step length fixed at set-up, the step being
    // written (-1 before the first), the note's first recorded step
    // and the samples since its last message.
    double m_samplesPerStep = 1.0;
    int m_recordingStep = -1;
    int m_firstRecordedStep = -1;
    int m_elapsedSamples = 0;
    int m_liveVelocity = 0;
    double m_livePitch = 0.0;
    double m_shift = 0.0;
    int m_stepIndex = -1;
    unsigned m_pattern = 0;
    uint32_t m_startSerial = 0;
    int m_tailCounter = 0;
    bool m_previewLooping = false;
    // The stretched read reached the file's end (or start, reversed): the
    // position is held there, and every later frame is past the region.
    bool m_timestretchReadEnded = false;
    bool m_hasTrack = false;
    unsigned m_setupRegionStart = 0;
    AudioFileMarkers m_previewMarkers;
    AudioFileMarkers m_previewLoopMarkers;
    // The note step's 16 envelope offsets (v x 2 - 1), fixed at the note's set-up.
    float m_envelopeOffsets[16] = {};
    float m_envelopeValues[16] = {};
    unsigned m_outputChannels[2] = {0, 1};
    // Engine A (Default) and B (Fast), made by the set-up side when a layer
    // first stretches with that option, and the one the note uses.
    std::atomic<DiracEngine*> m_timeStretchEngines[2] = {};
    DiracEngine* m_activeTimeStretch = nullptr;
    SP1200Model m_vintage;
    MixableObject m_mix;
    // MT19937 of a drawn seed, as std::mt19937's; seeded in the constructor's
    // body (after the members that draw their own seeds), expanded at the
    // first note.
    VFoundation::VRandMT m_random{0u};

    // The gain the voice's samples go to the bus with, and the bus (false:
    // none this sub-block). Audio thread.
    float OutputGain() const noexcept;
    bool OutputDestinations(float** outputs, float* (&destination)[2]) const noexcept;
    // The chunk read in one plain run straight into the bus when nothing
    // (filter, cut fade, pan) works on the read before the mix; false leaves
    // the chunk to the read and the mix after it. Audio thread.
    bool MixPlainChunk(unsigned offset, unsigned n, float** outputs) noexcept;
};
