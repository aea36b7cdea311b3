#pragma once
// Owns every voice of one instance: the pools of 128 normal and 16
// time-stretch voices, the preview voice and the two click voices. Turns a
// pad hit into one voice per chosen layer, steals when a pool is spent,
// applies cut groups when a voice really starts, releases, kills and frees
// voices, and renders them once per sub-block, running each layer, pad and
// engine chain once per group of voices (the sorted list keeps a group's
// voices adjacent; only the group's last voice runs its stages) and routing
// the result to the buses, the master input, the host outputs and the aux
// sends. Construction, destruction and the set-up calls run before the
// audio thread uses the manager; everything marked "audio thread" allocates,
// locks and throws nothing.

#include "AudioFile.h"
#include "AudioFileMarkers.h"
#include "IVoiceHandlerDelegate.h"
#include "Step.h"
#include "VObject.h"
#include "VoiceHandler.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

class AuxSendingObject;
class MixableObject;
class EffectChain;
class Engine;
class IVoiceDelegate;
class EngineState;
class Layer;
class Pad;
class PadState;
class TorvaVoice;

// What a test watches of the manager: each note and click request and each
// sub-block as they arrive, on the audio thread, before the manager acts.
// The instrument installs none.
class VoiceManagerProbe
{
public:
    virtual ~VoiceManagerProbe() = default;
    virtual void NoteRequested(unsigned, unsigned, int, int, bool, unsigned, double, double, double,
                               double) noexcept
    {
    }
    virtual void NoteOffRequested(unsigned, unsigned, double, bool, float) noexcept {}
    virtual void ClickRequested(bool, double) noexcept {}
    virtual void SubBlockStarted(unsigned, unsigned, float**) noexcept {}
    // The edit handlers' requests, as they reach the manager.
    virtual void EngineVoicesKilled(unsigned) noexcept {}
    virtual void FileVoicesKilled(const AudioFile*) noexcept {}
    virtual void PreviewStarted(const AudioFile*, const AudioFileMarkers&, bool, const AudioFileMarkers&) noexcept {}
    virtual void DummyStepGraphSet(Step::StepGraphItems, float, unsigned, unsigned) noexcept {}
    virtual void MuteAndSoloUpdated(int, int, int) noexcept {}
    // The count a query answers: the manager's own unless a test says otherwise.
    virtual int VoicesPlayingLayer(int, int, int, int counted) const noexcept { return counted; }
};

class VoiceManager final : public IVoiceHandlerDelegate
{
public:
    static constexpr unsigned kNumberOfNormalVoices = 128;
    static constexpr unsigned kNumberOfTimeStretchVoices = 16;
    static constexpr unsigned kNumberOfPoolVoices = kNumberOfNormalVoices + kNumberOfTimeStretchVoices;
    static constexpr int kEngines = 8;
    static constexpr int kPads = 64;
    static constexpr int kLayers = 8;
    // Per engine: the engine byte, then per pad its byte and 8 layer bytes.
    static constexpr int kPlayTableEngineStride = 1 + kPads * (1 + kLayers);
    static constexpr int kPlayTableSize = kEngines * kPlayTableEngineStride;
    // A non-sound note's length without a pattern, in samples.
    static constexpr double kNonSoundNoteLength = 1024.0;

    // Reads "ForcedLayersFallThrough". Set-up.
    VoiceManager();
    ~VoiceManager() override;
    VoiceManager(const VoiceManager&) = delete;
    VoiceManager& operator=(const VoiceManager&) = delete;

    // ---- Set-up (before the audio thread runs, or while it is held)
    void InitializeVoices() noexcept;
    void SetSampleRate(float rate) noexcept;
    void SetBlockSize(int32_t size) noexcept;
    void SetVoiceDelegate(IVoiceDelegate* delegate) noexcept;
    IVoiceDelegate* GetVoiceDelegate() const noexcept { return m_delegate; }

    // ---- Time-stretch engines, made on first use
    // A set of engine options: bit 1 << Layer::Default, bit 1 << Layer::Fast.
    // The option a layer stretches with, or none. Any thread.
    static unsigned TimeStretchOptionsOf(const Layer& layer) noexcept;
    // Every layer's. Any thread that owns the object, or while the audio
    // side is held.
    static unsigned TimeStretchOptionsOf(const Pad& pad) noexcept;
    static unsigned TimeStretchOptionsOf(const Engine& engine) noexcept;
    // Makes the engines of these options for all 16 time-stretch voices at
    // the current rate, unless they are made; a rate change makes them
    // anew. The loading side calls it before the audio thread can play the
    // layers that need them. Set-up threads (loading, editor), never the
    // audio thread; a note already playing keeps the engine it started with.
    void PrepareTimeStretch(unsigned options);
    // Asks the editor tick to make them, for a layer switched to stretching
    // on the audio side: its notes play unstretched until then. Nothing when
    // they are made. Audio thread (any thread).
    void RequestTimeStretch(unsigned options) noexcept;
    // Makes what was asked for. Editor thread, once per tick.
    void PrepareRequestedTimeStretch();
    // The options whose engines every time-stretch voice has. Any thread.
    unsigned GetPreparedTimeStretch() const noexcept { return m_preparedStretch.load(std::memory_order_acquire); }

    // Takes the main object's scratch buffers 0 .. 20 (nulls without a delegate).
    void UpdateTemporaryBuffers() noexcept;
    // The bar click voice gets `bar` ("Bar.wav"), the beat click `beat`.
    void SetMetronomeSamples(VFoundation::VObjectRef<AudioFile> bar, VFoundation::VObjectRef<AudioFile> beat) noexcept;

    // ---- Notes and kills (audio thread)
    // One voice per chosen layer of the pad; `start` counts from the current
    // sub-block's first sample, `duration` is the gated length in samples,
    // `step` -1 for a note without a step. Audio thread.
    void NoteOn(unsigned pad, unsigned engine, int step, int pattern, bool live, unsigned velocity, double start,
                double duration, double shift, double pitch) noexcept;
    // A hit of a pad without a playable layer: only MIDI out, the editor's
    // notice and step recording. Audio thread.
    void SendNonSoundNoteAsMIDIOut(unsigned pad, unsigned engine, int step, int pattern, bool live,
                                   unsigned velocity, double start, double duration, double shift,
                                   double pitch) noexcept;
    // Releases the pad's voices at `time` (-1 now). Audio thread.
    void NoteOff(unsigned engine, unsigned pad, double time, bool live, float pitch) noexcept;
    void KillVoicesOnEngine(unsigned engine) noexcept;
    void KillVoiceIfMatchesAudioFile(const VFoundation::VObjectRef<AudioFile>& file) noexcept;
    // Every pool voice, then the preview and click voices. Audio thread (and
    // the main thread at shut-down).
    void KillAllVoices() noexcept;
    void DoPanic() noexcept { KillAllVoices(); }
    // A pending voice's start came: counts it and applies its cut groups.
    // Audio thread.
    void VoiceDidStart(TorvaVoice* voice) noexcept;
    void CutSamples(TorvaVoice* voice) noexcept;
    // The step live notes of a pad use while its engine's pattern is off.
    // Engine 0 .. 7 and pad 0 .. 63 (others ignored). Audio thread.
    void SetDummyStepGraphValue(Step::StepGraphItems item, float value, unsigned engine, unsigned pad) noexcept;
    // The fall-through switch for forced layers. Audio thread.
    void SetForcedLayersFallThrough(bool on) noexcept { m_forcedLayersFallThrough = on; }
    bool GetForcedLayersFallThrough() const noexcept { return m_forcedLayersFallThrough; }

    // ---- IVoiceHandlerDelegate (audio thread)
    void KillVoice(TorvaVoice* voice) noexcept override;
    void RemoveVoiceFromPlayingList(TorvaVoice* voice) noexcept override;
    void KillVoiceWithPrejudice(TorvaVoice* voice) noexcept override;
    bool IsVoiceComputedToPlay(const TorvaVoice* voice) const noexcept override;
    bool IsTheNewestVoiceForPadAndLayer(const TorvaVoice* voice) const noexcept override;
    void SetCurrentEngineAndPadPlaybackPosition(int pad, int layer, double position, void* buffer) noexcept override;
    void SetPreviewVoicePlaybackPosition(double position, void* buffer) noexcept override;
    const VFoundation::VObjectRef<AudioFile>& GetEmptyAudioFile() const noexcept override { return m_emptyFile; }

    // ---- Preview and metronome (audio thread)
    void StartPreviewVoice(const VFoundation::VObjectRef<AudioFile>& file, const AudioFileMarkers& markers, bool loop,
                           const AudioFileMarkers& loopMarkers) noexcept;
    void SetPreviewLoopPoints(const AudioFileMarkers& markers) noexcept;
    void SetPreviewVoiceLoopMode(bool loop) noexcept;
    // Read by the editor through the main object.
    VFoundation::VObjectRef<AudioFile> GetPreviewAudioFile() const noexcept;
    // The preview's cut fade of 32 samples. Audio thread.
    void KillPreviewVoice() noexcept;
    // The bar click (true) or the beat click at `offset` into the sub-block.
    // Audio thread.
    void StartMetronomeVoice(bool bar, double offset) noexcept;

    // ---- Rendering and state (audio thread)
    // Renders the sub-block start .. end (exclusive) into the buses and the
    // 72 channels (64 host outputs, then the four aux pairs). Audio thread.
    void ProcessAllVoices(unsigned start, unsigned end, float** outputs) noexcept;
    // How ProcessSteadyBlock took the block.
    enum SteadyRun : uint8_t
    {
        kSubBlockWalks, // nothing rendered: the sub-block walks take every voice
        kWholeBlock,    // every voice rendered to GetSteadyEnd: the sub-block walks take the rest
        kSteadyPrefix,  // the list's head rendered: the sub-block walks take the rest
    };
    // The frames from .. frames (`from` 0, or a sub-block's start once the
    // walks before it ran), when nothing in them can start a voice or reach
    // a steady one (the caller has seen to the rest of the block). The
    // list's longest head of whole pads whose voices are all steady and
    // whose layer and pad stages pass through or stand idle is rendered in
    // one walk: each voice runs its chunks of `chunk` frames in one call and
    // every stage works over the frames at once. When that head is the
    // whole list and every engine stage in it is a plain pass (no chain,
    // send or ramp), the block is done; otherwise each sub-block walk after
    // it starts behind the head, closing the head's last engine where the
    // walk would, so every sample takes the same adds in the same order as
    // the sub-block walks alone. Where some voice ends or leaves its plain
    // read inside the frames, every voice may instead be rendered over the
    // whole sub-blocks before, when that is more of the block, and the
    // sub-block walks take every voice from there. `wholeOnly`: the block
    // goes on past `frames`, so only a walk of every voice is taken. Asked
    // again in a block a steady walk rendered (after the walks that
    // followed, SteadyMayResume), the head that walk left stands: only
    // every voice behind it is taken, from the state its walk left. Until
    // EndSteadyBlock. Audio thread.
    SteadyRun ProcessSteadyBlock(unsigned from, unsigned frames, unsigned chunk, float** outputs,
                                 bool wholeOnly = false) noexcept;
    // Where kWholeBlock's walk stopped: the sub-block walks render every
    // voice from this frame. Audio thread.
    unsigned GetSteadyEnd() const noexcept { return m_steadyEnd; }
    // Whether the voice that cut the block's last steady walk short (or
    // ruled it out) has moved on since, or the list has: the steady walk
    // may be asked again for the rest of the block, after a sub-block walk.
    // Audio thread.
    bool SteadyMayResume() const noexcept;
    // After the block's last sub-block walk. Audio thread.
    void EndSteadyBlock() noexcept;
    // Off: every block takes the sub-block walks (tests: the path to
    // compare with). Before blocks run.
    void SetSteadyBlocksAllowed(bool allowed) noexcept { m_steadyAllowed = allowed; }
    // Blocks whose voices, all or a head of them, were rendered by
    // ProcessSteadyBlock, and the voices so rendered, block by block
    // (tests: between blocks).
    uint64_t GetSteadyBlockCount() const noexcept { return m_steadyBlocks; }
    uint64_t GetSteadyVoiceCount() const noexcept { return m_steadyVoices; }
    // Frames steady voices rendered in one chunk longer than a sub-block
    // (tests: between blocks).
    uint64_t GetOneChunkFrames() const noexcept { return m_oneChunkFrames; }
    // Of the steady blocks, those where sub-block walks took the rest, those
    // whose steady walk started after the block's first sub-block, and
    // those whose walk stopped short of the block's end for every voice.
    uint64_t GetSteadyPrefixCount() const noexcept { return m_steadyPrefixes; }
    uint64_t GetSteadyTailCount() const noexcept { return m_steadyTails; }
    uint64_t GetSteadySpanCount() const noexcept { return m_steadySpans; }
    // Steady walks after the walks that followed a steady walk of the same
    // block (not counted above).
    uint64_t GetSteadyResumeCount() const noexcept { return m_steadyResumes; }
    // Where the first steady walk of the latest block that had one started
    // (tests: between blocks).
    unsigned GetSteadyFrom() const noexcept { return m_steadyFrom; }
    // Whether the last sub-block rendered anything (false: it wrote no bus,
    // buffer or channel). Audio thread.
    bool WroteLastSubBlock() const noexcept { return m_wroteLastSubBlock; }
    // The host outputs a stage routed into since the last take, bit c for
    // output c (all of them after a probe's sub-block); the take clears
    // them. Audio thread.
    uint64_t TakeOutputsWritten() noexcept { return std::exchange(m_outputsWritten, 0); }
    // Whether the engine, pad and layer meters are measured: they are while
    // someone reads them (checked once a second of frames), and from the
    // first read after a pause. Audio thread.
    bool IsMetering() const noexcept { return m_metering; }
    // Whether a pad group whose layer and pad stages change nothing adds its
    // voices straight into the engine bus (on unless a test compares it
    // with every stage worked through its own bus). Any thread.
    void SetPassThrough(bool on) noexcept { m_passThroughAllowed.store(on, std::memory_order_relaxed); }
    // No voice plays and no probe listens: a sub-block would write nothing.
    // Audio thread.
    bool IsSilent() const noexcept;
    // The preview's position for the editor, after each sub-block. Audio thread.
    void NotifyEditorOfVoicePosition() noexcept;
    // Out-of-range pads or layers read 0 and leave buffer. Any thread (plain
    // values the audio thread overwrites).
    double GetCurrentEngineAndPadVoicePlaybackPosition(int pad, int layer, void*& buffer) const noexcept;
    double GetPreviewVoicePlaybackPosition(void*& buffer) const noexcept;
    // Started, not yet killed voices of the layer; 0 out of range. Any thread.
    int GetNumberOfVoicesPlayingLayer(int engine, int pad, int layer) const noexcept;
    // Recomputes which engines, pads and layers may sound; -1 as the pad
    // stops at engines, -1 as the layer leaves the layer bytes. Audio thread
    // (and set-up).
    void UpdateComputedMuteAndSolo(int engine, int pad, int layer) noexcept;

    // ---- Read by tests and benchmarks (audio thread, or once it stopped)
    // Null removes it. Any thread; the probe must outlive its installation.
    void SetProbe(VoiceManagerProbe* probe) noexcept { m_probe.store(probe, std::memory_order_release); }
    const VoiceHandler& GetNormalPool() const noexcept { return m_normalPool; }
    const VoiceHandler& GetTimeStretchPool() const noexcept { return m_timeStretchPool; }
    const std::vector<TorvaVoice*>& GetSortedVoices() const noexcept { return m_sortedVoices; }
    TorvaVoice& GetPreviewVoice() noexcept { return *m_previewVoice; }
    TorvaVoice& GetClickVoice(bool bar) noexcept { return bar ? *m_barClickVoice : *m_beatClickVoice; }
    const float* GetBusBuffer(int index) const noexcept { return m_buffers[index]; }
    // The play-table byte of an engine (pad -1), a pad (layer -1) or a layer.
    uint8_t GetPlayTableEntry(int engine, int pad, int layer) const noexcept
    {
        return m_playTable[PlayTableIndex(engine, pad, layer)];
    }

private:
    enum Level : int
    {
        kLayerLevel = 0,
        kPadLevel = 1,
        kEngineLevel = 2,
    };

    VoiceHandler& PoolOf(const TorvaVoice* voice) noexcept;
    void AddVoiceToSortedList(TorvaVoice* voice) noexcept;
    // `closesPad`: the group is its pad's last. True when it left its result
    // in the layer bus for the pad stage to take as the pad's bus.
    // `parentBus`: the pad bus, or the engine bus for a pad passed through.
    bool ProcessLayerFX(TorvaVoice* voice, bool closesPad, int parentBus, unsigned start, unsigned end,
                        float** outputs) noexcept;
    // `bus`: the first of the pair the pad's layers were mixed into. The
    // same hand-over to the engine stage, for the engine's last pad group.
    bool ProcessPadFX(TorvaVoice* voice, int bus, bool closesEngine, unsigned start, unsigned end,
                      float** outputs) noexcept;
    void ProcessEngineFX(TorvaVoice* voice, int bus, unsigned start, unsigned end, float** outputs) noexcept;
    // The engine's and the pad's objects and meter switches, looked up once
    // a sub-block for each group of the sorted list, not once a stage.
    // Audio thread, as every stage below.
    void LookUpGroup(int engine, int pad) noexcept;
    // Once a sub-block: meters on at the first read, off (and cleared) after
    // a second of frames without one.
    void UpdateMetering(unsigned n) noexcept;
    // Runs the chain from the bus at start into buffers 15, 16; `out` is the
    // pair the stage goes on with: those, or the bus itself at start when the
    // chain does nothing. `filled`: the chain has an effect in some slot.
    void RunChain(EffectChain& chain, bool filled, float* left, float* right, unsigned start, unsigned n,
                  float* out[2]) noexcept;
    // Adds `out` into where `location` leads; `parent` is the bus a "Parent"
    // location means (null: the master input).
    void Route(const float* const out[2], int location, float* parentLeft, float* parentRight, unsigned start,
               unsigned n, float** outputs) noexcept;
    // Route for a stage worked in place on `bus` with no send after it: the
    // bus is added where `location` leads and cleared in the same pass.
    void RouteAndClear(int bus, int location, float* parentLeft, float* parentRight, unsigned start, unsigned n,
                       float** outputs) noexcept;
    // The pair `location` leads to (nulls: nowhere).
    void Target(int location, float* parentLeft, float* parentRight, float** outputs, float*& left,
                float*& right) noexcept;
    // The end of a layer or pad stage: `out` routed, the post-fader sends,
    // `bus` cleared; or, for the parent's only group and a bus worked in
    // place, none of that routing: true, and the parent stage takes `bus`
    // as its own (it clears it).
    bool PassOn(AuxSendingObject& object, const float* sendLevels, const float* const out[2], int location, int bus,
                int parentBus, bool closesParent, bool& parentWritten, unsigned start, unsigned n,
                float** outputs) noexcept;
    // The sends of one side of the fader whose level is above 0, into their
    // global aux buses.
    void AddSends(AuxSendingObject& object, const float* levels, bool preFade, const float* const out[2],
                  unsigned start, unsigned n) noexcept;
    void DoDetermineKillStatus(TorvaVoice* voice, int level, const float* left, const float* right,
                               unsigned n) noexcept;
    // The tail count of a killed voice moved on: true when its group's
    // output at this level now decides whether it dies.
    bool TailDecides(TorvaVoice* voice, int level, unsigned n) noexcept;
    // Which groups the sorted list's entry i closes, from the entry after it.
    static constexpr uint8_t kClosesLayer = 1, kClosesPad = 2, kClosesEngine = 4;
    uint8_t Closes(std::size_t i) const noexcept;
    // The engine, pad and layer may sound (in range and in the play table).
    bool PlayTableAllows(int engine, int pad, int layer) const noexcept;
    // Pass-through: a group whose stage changes nothing (an idle chain, no
    // send, unity and centre unmodulated, the parent as output) has its
    // voices add into its parent's bus, which then holds what the group's
    // own bus would have passed on, bit for bit, under downward rounding
    // (+0 + x is x): when that bus is still clear, or the group is one
    // voice (p + (0 + x) is p + x). A pad of several layer groups passes
    // into the engine bus only while that is clear. At a pad's and a
    // layer group's first voice.
    void PlanPad(std::size_t first) noexcept;
    void PlanLayer(std::size_t first) noexcept;
    // The layer group of sorted entries first .. last (voices of one layer:
    // the first answers for the group's indices and play state). `lasts`
    // is cleared when the answer hangs on a chain that is asked each time.
    bool LayerPassesThrough(std::size_t first, std::size_t last, bool& lasts) noexcept;
    // The unmetered group's verdict, kept at its first entry while the plan
    // stands.
    bool LayerVerdict(std::size_t first, std::size_t last) noexcept;
    // The pad's stage changes nothing (its memo, mute and the step's sends),
    // kept at the pad's first entry as the layer's verdict is.
    bool PadIdle(std::size_t first) noexcept;
    std::size_t LastOfLayer(std::size_t first) const noexcept;
    // What a layer's or pad's stage was found to be: whether its mix is idle
    // (the parent as output, no send, the fader and the gain and pan rows
    // unmodulated at unity and centre), whether its chain is empty and, for
    // a pad, whether the delegate finds it effectively muted (a verdict drawn
    // from the engines' and pads' effective-mute statuses). Kept for one memo
    // epoch, so a group's verdict reads this and none of its object's lines.
    // Kept beside the sorted entry that closes the group, so the walk finds
    // it on lines read in list order.
    struct StageMemo
    {
        const void* object = nullptr;
        uint32_t epoch = 0;
        bool idle = false;
        bool chainEmpty = false;
        bool muted = false;
    };
    // Whether `memo` still answers for `object`; if not, it is keyed anew
    // and the caller reads the object again.
    bool MemoHolds(StageMemo& memo, const void* object) noexcept;
    // Once a sub-block, before any object is read: an edit since moves the
    // memo epoch (one made during the walk shows at the next sub-block).
    void NoteEdits() noexcept;
    // The walk's plan of the list, made again when the list or the memo
    // epoch moved. Audio thread.
    void RefreshPlan() noexcept;
    // The walk's stage plan run without audio over the first `limit`
    // voices (behind a head, from the head's end, as its walk left the
    // stages): the length of the head of whole pads whose stages pass
    // through or stand idle, and whether that head's last engine stage, if
    // it closes one, is a plain pass. Audio thread.
    std::size_t PlanPassesThrough(std::size_t limit, bool& engineCloses) noexcept;
    // Behind a head: the walks close the head's last engine before the
    // voices behind it (no voice behind is of it, and its stage was theirs
    // to run). Audio thread.
    bool RestClosesEngine() const noexcept;
    // The engine's stage is a plain pass (no chain at work, send or ramp),
    // the same over the block as over its sub-blocks. Audio thread.
    bool EnginePasses(Engine& engine) const noexcept;
    // Counts a stage's fader that came to rest or left it (`wasNeutral`: as
    // it was before the stage): every memo is read again.
    void NoteFaderMove(bool wasNeutral, const MixableObject& fader) noexcept;
    // The written flag of the bus a layer group passes on into.
    bool& TargetWritten() noexcept;
    // The stages of a group passed through: display values and tail checks,
    // no buffer work.
    void PassLayerThrough(TorvaVoice* voice, unsigned start, unsigned n) noexcept;
    // `bus`: the engine bus the pad's voices went into, or the pad's own bus
    // of an idle pad that could not pass through (it is added on here).
    void PassPadThrough(TorvaVoice* voice, int bus, unsigned start, unsigned n, float** outputs) noexcept;
    // The group's output is below the noise floor: read from the bus it was
    // added into (clear before it), or from the peaks its lone voice kept.
    bool IsPassedThroughQuiet(const TorvaVoice& voice, bool peaks, int bus, unsigned start,
                              unsigned n) const noexcept;
    void ClearBus(int first, unsigned start, unsigned n) noexcept;
    // A pad's closing voice shows its layer's play position to the editor
    // when its engine is the current one (asked once a group) and it is its
    // layer's newest voice (the walk's entries tell): no call through the
    // voice's delegates. Audio thread.
    void ShowPosition(const TorvaVoice& voice) noexcept;
    // The walk's entry m_current is its layer's newest voice (the list keeps
    // a layer's voices adjacent, the newest last). Audio thread.
    bool CurrentIsNewest() const noexcept;
    static int PlayTableIndex(int engine, int pad, int layer) noexcept;
    std::atomic<uint8_t>& LayerCount(const TorvaVoice* voice) noexcept;
    static constexpr unsigned kAllStretchOptions = 3;
    // With m_stretchMutex held.
    void PrepareTimeStretchLocked(unsigned options);

    IVoiceDelegate* m_delegate = nullptr;
    VFoundation::VObjectRef<Layer> m_layerScratch[kLayers];
    VoiceHandler m_normalPool;
    VoiceHandler m_timeStretchPool;
    TorvaVoice* m_normalVoices[kNumberOfNormalVoices] = {};
    TorvaVoice* m_timeStretchVoices[kNumberOfTimeStretchVoices] = {};
    // The pool's voices, made in place in one block that came backed (the
    // audio thread writes all of a voice); they go with the manager.
    void* m_voiceBlock = nullptr;
    std::vector<TorvaVoice*> m_sortedVoices;
    bool m_wroteLastSubBlock = false;
    // The steady walk's chunk length (0: the sub-block walk).
    unsigned m_steadyChunk = 0;
    bool m_steadyAllowed = true;
    uint64_t m_steadyBlocks = 0;
    uint64_t m_steadyVoices = 0;
    uint64_t m_oneChunkFrames = 0;
    uint64_t m_steadyPrefixes = 0;
    uint64_t m_steadyTails = 0;
    uint64_t m_steadySpans = 0;
    uint64_t m_steadyResumes = 0;
    unsigned m_steadyFrom = 0;
    // Where the last steady walk stopped.
    unsigned m_steadyEnd = 0;
    // A steady walk rendered voices in this block.
    bool m_blockSteady = false;
    // The voice that cut the last steady check short, its state then and
    // the list's serial then (none: nothing a voice does inside the block
    // would change the check's answer).
    const TorvaVoice* m_resumeVoice = nullptr;
    int m_resumeState = 0;
    uint32_t m_resumeList = 0;
    // The first sub-block's meter update was made by the steady check.
    bool m_meteringDone = false;
    // Meters not read at the steady check: no sub-block walk of the block looks again.
    bool m_meterLookHeld = false;
    // The steady head's walk stops at this entry (the list's size otherwise)...
    std::size_t m_walkEnd = ~std::size_t{0};
    // ... and closes its last voice's engine only when this is set.
    bool m_headClosesEngine = true;
    // Non-zero: the sub-block walks start at this entry, from the walk's
    // state as the head's walk left it.
    std::size_t m_restFrom = 0;
    bool m_restEngineBusWritten = false;
    // The head's last engine stage is left to the sub-block walks.
    bool m_restEngineOpen = false;
    uint64_t m_outputsWritten = 0;
    VFoundation::VObjectRef<TorvaVoice> m_previewVoice;
    VFoundation::VObjectRef<TorvaVoice> m_barClickVoice;
    VFoundation::VObjectRef<TorvaVoice> m_beatClickVoice;
    float m_sampleRate = 44100.0f;
    // Set-up threads only: two loads, the tick and a rate change may meet.
    std::mutex m_stretchMutex;
    // The options ever asked for (made again at a new rate), those made, and
    // those the audio side asked the tick for.
    unsigned m_wantedStretch = 0;
    std::atomic<unsigned> m_preparedStretch{0};
    std::atomic<unsigned> m_requestedStretch{0};
    VFoundation::VObjectRef<AudioFile> m_emptyFile;
    VFoundation::VObjectRef<Step> m_blankStep;
    std::vector<VFoundation::VObjectRef<Step>> m_dummySteps; // [engine * 64 + pad]
    // Written by the audio thread, read by editor timers.
    std::atomic<double> m_padPositions[kPads][kLayers] = {};
    std::atomic<void*> m_padPositionBuffers[kPads][kLayers] = {};
    std::atomic<double> m_previewPosition{0.0};
    std::atomic<void*> m_previewPositionBuffer{nullptr};
    // The preview's file as the editor may read it (the audio-file cache
    // keeps every file alive).
    std::atomic<AudioFile*> m_previewFile{nullptr};
    uint32_t m_startSerial = 0;
    bool m_forcedLayersFallThrough = false;
    bool m_metering = true;
    // Whether a layer stage added into the pad bus since the pad stage last
    // cleared it; and whether this sub-block rounds downward, where +0 + x is
    // x bit for bit (to nearest, +0 + -0 is +0), so a pad whose only layer
    // group is in the layer bus can take that bus as its own.
    bool m_padBusWritten = false;
    bool m_engineBusWritten = false;
    bool m_handOver = false;
    // Pass-through: allowed (tests), possible this sub-block, and chosen for
    // the pad and the layer group being rendered; the bus the layer group
    // passes on into; whether the tail checks read the voice's peaks.
    std::atomic<bool> m_passThroughAllowed{true};
    bool m_passThrough = false;
    bool m_padDirect = false;
    bool m_padPeaks = false;
    bool m_padIdle = false;
    bool m_layerDirect = false;
    bool m_layerPeaks = false;
    int m_padTarget = 0;
    // LayerPassesThrough of the sorted entry PlanPad asked about, for the
    // PlanLayer that follows it at the same entry.
    static constexpr std::size_t kNoVerdict = ~std::size_t{0};
    std::size_t m_layerVerdictAt = kNoVerdict;
    bool m_layerVerdict = false;
    // What the walk asks of each sorted entry, kept beside the list and
    // moved with its voice: a voice's indices, layer and step stay while it
    // is listed, so only its state is read again each sub-block. The walk
    // and a voice asking whether it is its layer's newest read these, not
    // the scattered voices.
    struct Entry
    {
        const Layer* layer = nullptr;
        int engine = -1;
        int pad = -1;
        int layerIndex = -1;
        bool free = false; // when the sub-block's pass read it
        uint8_t closes = 0;
        // The voice's step raises a pad send at 0 (its copy of the step is
        // fixed from its start).
        bool raisesSend = false;
        // The walk's plan: kPlays and the verdicts known so far.
        uint8_t plan = 0;
    };
    static constexpr uint8_t kPlays = 1, kPadKnown = 2, kPadIdle = 4, kLayerKnown = 8, kLayerPasses = 16;
    static Entry EntryOf(const TorvaVoice* voice) noexcept;
    // Moves entry `from` (and its memos) to `to`.
    void MoveEntry(std::size_t from, std::size_t to) noexcept;
    Entry m_entries[kNumberOfPoolVoices] = {};
    // The layer's and the pad's stage for the groups entry i closes, apart
    // from the entries so these stay three to a line.
    struct EntryMemos
    {
        StageMemo layer;
        StageMemo pad;
    };
    EntryMemos m_memos[kNumberOfPoolVoices] = {};
    // The pad a pad group's kept verdict was drawn from, at its first entry.
    const Pad* m_planPads[kNumberOfPoolVoices] = {};
    // Moves on when an edit anywhere moved the generation or the edit count
    // (an effective-mute store raises it too), or a stage's own gain and pan
    // brought its fader to rest or away from it: every memo of an older
    // epoch is read again.
    uint32_t m_memoEpoch = 1;
    uint32_t m_seenGeneration = 0;
    uint32_t m_seenEdits = 0;
    // The entries' free and closing flags, play verdicts and the verdicts
    // they keep were drawn under this list serial (moved by every change of
    // the sorted list) and memo epoch; either moving draws them again.
    uint32_t m_listSerial = 1;
    uint32_t m_planList = 0;
    uint32_t m_planEpoch = 0;
    unsigned m_meterFrames = 0;
    // The sorted list's entry being rendered, so a voice asking whether it
    // is its layer's newest is found without a search; none between walks.
    std::size_t m_current = kNoVerdict;
    // The facts the voices of the group are handed, and the manager's own.
    struct Group : ChunkFacts
    {
        const float* modCompute = nullptr;
        bool padsMetered = false;
        bool layersMetered = false;
        // The engine is the current one: its layers' positions are shown.
        bool positionsShown = false;
    };
    Group m_group;
    // The group as the steady head's walk left it.
    Group m_restGroup;
    bool m_preFade[4] = {};
    float* m_buffers[21] = {};
    // Every one of m_buffers is there, as UpdateTemporaryBuffers found them.
    bool m_buffersComplete = false;
    // The layer, pad and engine buses are +0 over frames 0 .. this (new
    // buffers and a probe's writes make it 0).
    unsigned m_busesClearFrames = 0;
    uint8_t m_playTable[kPlayTableSize];
    std::atomic<uint8_t> m_layerVoiceCounts[kEngines][kPads][kLayers] = {};
    std::atomic<VoiceManagerProbe*> m_probe{nullptr};
};
