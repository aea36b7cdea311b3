#pragma once
// The runtime state of one engine: where its sequencer stands, its
// performance switches, meters, pad selection, visible pads, pattern views,
// the modulated pad display values and the 64 pad states held inside it. The
// audio thread writes the sequencer, note, level, switch and selection fields
// while editor timers read them without locks: those fields are atomic. The
// pattern views are the editor thread's alone.

#include "PadState.h"
#include "VObject.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class EngineState : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(EngineState)

    static constexpr int kNumberOfPads = 64;
    static constexpr int kNumberOfTracks = 64;
    static constexpr int kNumberOfPatterns = 24;
    static constexpr int kNumberOfLayers = 8;
    static constexpr int kNumberOfPadParameters = 4;
    static constexpr int kNumberOfAuxSends = 4;
    static constexpr uint32_t kAllVisiblePads = 4;
    static constexpr double kNoPhaseResync = -999.0;

    struct Rect
    {
        int32_t x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Rect&) const = default;
    };
    struct PatternScrollViewState
    {
        int32_t verticalZoom = 5;
        int32_t zoom = 1;
        Rect verticalScroll;
        Rect horizontalScroll;
        bool operator==(const PatternScrollViewState&) const = default;
        // "P%dZR", "P%dVZR", "P%dVScoll", "P%dHScoll".
        void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode, int pattern);
    };

    EngineState();
    ~EngineState() override;
    // The audio thread writes all over a state, so every page of it must be
    // backed: it comes backed in one call, not a fault at a time.
    static void* operator new(std::size_t size);
    static void operator delete(void* memory, std::size_t size) noexcept;
    EngineState(const EngineState&) = delete;
    EngineState& operator=(const EngineState&) = delete;

    // Every field to its initial value. Audio thread.
    void Initialize() noexcept;
    // Every field; the pad modulated values too. Off the audio thread.
    void CopyFrom(const EngineState& other);

    // What CopyFrom takes, held compactly (about 40 KB where a state takes
    // about 40 pages): the export's copy of each engine while it renders.
    struct Saved
    {
        bool needsResync = false;
        double phaseResync = 0.0;
        bool gateEnabled = false;
        double processOffset = 0.0;
        double lastPlayPosition = 0.0;
        int32_t lastNumberOf16ths = 0;
        bool songTriggered = false;
        int32_t recordingStep = 0;
        double patternTriggerPosition = 0.0;
        int32_t noteRepeatBase = 0;
        float level[2] = {};
        float layerLevels[kNumberOfLayers][2] = {};
        PadState::Saved pads[kNumberOfPads];
        float padValues[kNumberOfPads][kNumberOfPadParameters] = {};
        float padAuxValues[kNumberOfPads][kNumberOfAuxSends] = {};
        int32_t trackSteps[kNumberOfTracks] = {};
        bool trackLooping[kNumberOfTracks] = {};
        uint64_t suppressedPads = 0;
        int32_t currentLimitedStep = 0;
        bool patternPower = false;
        int32_t currentPattern = 0;
        int32_t currentStep = 0;
        bool fullLevelEnabled = false;
        int32_t fullLevelVelocity = 0;
        bool noteEraseEnabled = false;
        bool noteRepeatEnabled = false;
        bool noteRepeatSynced = false;
        PatternScrollViewState views[kNumberOfPatterns];
        uint32_t visiblePads = 0;
        SelectionPair padSelection{0, 0};
    };
    // Off the audio thread, as CopyFrom.
    void SaveTo(Saved& saved) const;
    // What CopyFrom from the state saved gives.
    void RestoreFrom(const Saved& saved);
    // Every field but the pad modulated values, which each side keeps.
    void SwapWith(EngineState& other);
    bool IsInDefaultState() const noexcept;
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    PadState& GetPadState(unsigned pad) noexcept { return m_padStates[pad]; }
    // Moves on after each Initialize, once every pad's display values are
    // wiped: a voice that saw the same number twice finds its own values
    // where it wrote them. Audio thread.
    uint32_t GetPadStateResets() const noexcept { return m_padStateResets.load(std::memory_order_acquire); }
    const PadState& GetPadState(unsigned pad) const noexcept { return m_padStates[pad]; }

    // Levels (audio thread raises, editor thread reads and clears).
    void ClearLevels() noexcept;
    void ClearLayerLevels() noexcept;
    // Each from a voice's (min left, max left, min right, max right): the
    // left meter holds the larger magnitude of the first pair, the right of
    // the second.
    void UpdateLevels(float minLeft, float maxLeft, float minRight, float maxRight) noexcept;
    // A pad above 63 is ignored.
    void UpdateLevelsPad(float minLeft, float maxLeft, float minRight, float maxRight, int pad) noexcept;
    // A layer outside 0 .. 7 is ignored.
    void UpdateLevelsLayer(float minLeft, float maxLeft, float minRight, float maxRight, int layer) noexcept;
    float GetLevel(int channel) const noexcept { return m_level[channel].load(std::memory_order_relaxed); }
    float GetPadLevel(int channel, int pad) const noexcept { return m_padStates[pad].GetLevel(channel); }
    float GetLayerLevel(int channel, int layer) const noexcept;

    // Notes: setters ignore a pad outside 0 .. 63; getters give false and 0.
    void DoNoteOn(int pad, uint32_t velocity, double pitch) noexcept;
    void SetNoteState(bool on, int pad) noexcept;
    void SetLastVelocity(uint32_t velocity, int pad) noexcept;
    bool IsNoteOn(int pad) const noexcept;
    uint32_t GetLastVelocity(int pad) const noexcept;

    // Steps and patterns; tracks 0 .. 63 unchecked.
    void SetCurrentPattern(int32_t pattern) noexcept { m_currentPattern.store(pattern, std::memory_order_relaxed); }
    int32_t GetCurrentPattern() const noexcept { return m_currentPattern.load(std::memory_order_relaxed); }
    void SetCurrentStep(int32_t step) noexcept { m_currentStep.store(step, std::memory_order_relaxed); }
    int32_t GetCurrentStep() const noexcept { return m_currentStep.load(std::memory_order_relaxed); }
    void SetCurrentStep(int32_t step, int track) noexcept { m_trackSteps[track].store(step, std::memory_order_relaxed); }
    int32_t GetCurrentStep(int track) const noexcept { return m_trackSteps[track].load(std::memory_order_relaxed); }
    void SetTrackLooping(bool looping, int track) noexcept { m_trackLooping[track].store(looping, std::memory_order_relaxed); }
    bool IsTrackLooping(int track) const noexcept { return m_trackLooping[track].load(std::memory_order_relaxed); }
    void SetCurrentLimitedStep(int32_t step) noexcept { m_currentLimitedStep.store(step, std::memory_order_relaxed); }
    int32_t GetCurrentLimitedStep() const noexcept { return m_currentLimitedStep.load(std::memory_order_relaxed); }
    int32_t GetCurrentPad() const noexcept { return m_padSelection.Load().anchor; }

    // Sequencer bookkeeping. Audio thread.
    void SetNeedsResync(bool needs) noexcept { m_needsResync.store(needs, std::memory_order_relaxed); }
    bool NeedsResync() const noexcept { return m_needsResync.load(std::memory_order_relaxed); }
    void SetPhaseResync(double phase) noexcept { m_phaseResync.store(phase, std::memory_order_relaxed); }
    double GetPhaseResync() const noexcept { return m_phaseResync.load(std::memory_order_relaxed); }
    bool NeedsPhaseResync() const noexcept { return GetPhaseResync() != kNoPhaseResync; }
    void SetGateEnabled(bool enabled) noexcept { m_gateEnabled.store(enabled, std::memory_order_relaxed); }
    bool IsGateEnabled() const noexcept { return m_gateEnabled.load(std::memory_order_relaxed); }
    void SetProcessOffset(double offset) noexcept { m_processOffset.store(offset, std::memory_order_relaxed); }
    double GetProcessOffset() const noexcept { return m_processOffset.load(std::memory_order_relaxed); }
    void SetLastPlayPosition(double position) noexcept { m_lastPlayPosition.store(position, std::memory_order_relaxed); }
    double GetLastPlaybackPosition() const noexcept { return m_lastPlayPosition.load(std::memory_order_relaxed); }
    void SetLastNumberOf16ths(int32_t n) noexcept { m_lastNumberOf16ths.store(n, std::memory_order_relaxed); }
    int32_t GetLastNumberOf16ths() const noexcept { return m_lastNumberOf16ths.load(std::memory_order_relaxed); }
    void SetSongTriggeredCurrentPattern(bool song) noexcept { m_songTriggered.store(song, std::memory_order_relaxed); }
    bool DidSongTriggerCurrentPattern() const noexcept { return m_songTriggered.load(std::memory_order_relaxed); }
    void SetIndexOfRecordingStep(int32_t step) noexcept { m_recordingStep.store(step, std::memory_order_relaxed); }
    int32_t GetIndexOfRecordingStep() const noexcept { return m_recordingStep.load(std::memory_order_relaxed); }
    void SetPatternTriggerPPQPos(double position) noexcept { m_patternTriggerPosition.store(position, std::memory_order_relaxed); }
    double GetPatternTriggerPPQPos() const noexcept { return m_patternTriggerPosition.load(std::memory_order_relaxed); }

    // Suppression: setters ignore a pad outside 0 .. 63; the getter is unchecked.
    // Set and counted down here, not on the pad state, so the mask follows.
    void SetPadSuppressed(int32_t count, int pad) noexcept;
    void DecrementPadSupression(int pad) noexcept;
    int32_t GetPadSupression(int pad) const noexcept { return m_padStates[pad].GetPadSupression(); }
    // Bit p set while pad p's count is above 0: the sequencer's countdown
    // at every sixteenth visits these pads alone, not 64 pad states. Audio
    // thread.
    uint64_t GetSuppressedPads() const noexcept { return m_suppressedPads.load(std::memory_order_relaxed); }

    // Switches. Audio thread (note repeat synced: editor thread).
    void SetPatternPower(bool on) noexcept { m_patternPower.store(on, std::memory_order_relaxed); }
    bool IsPatternPowerOn() const noexcept { return m_patternPower.load(std::memory_order_relaxed); }
    void SetFullLevelEnabled(bool on) noexcept { m_fullLevelEnabled.store(on, std::memory_order_relaxed); }
    bool IsFullLevelEnabled() const noexcept { return m_fullLevelEnabled.load(std::memory_order_relaxed); }
    void SetFullLevelVelocity(int32_t velocity) noexcept { m_fullLevelVelocity.store(velocity, std::memory_order_relaxed); }
    int32_t GetFullLevelVelocity() const noexcept { return m_fullLevelVelocity.load(std::memory_order_relaxed); }
    void SetNoteEraseEnabled(bool on) noexcept { m_noteEraseEnabled.store(on, std::memory_order_relaxed); }
    bool IsNoteEraseEnabled() const noexcept { return m_noteEraseEnabled.load(std::memory_order_relaxed); }
    void SetNoteRepeatEnabled(bool on) noexcept { m_noteRepeatEnabled.store(on, std::memory_order_relaxed); }
    bool IsNoteRepeatEnabled() const noexcept { return m_noteRepeatEnabled.load(std::memory_order_relaxed); }
    void SetNoteRepeatSyncEnabled(bool on) noexcept { m_noteRepeatSynced.store(on, std::memory_order_relaxed); }
    bool IsNoteRepeatSynced() const noexcept { return m_noteRepeatSynced.load(std::memory_order_relaxed); }
    void SetNoteRepeatBase(int32_t base) noexcept { m_noteRepeatBase.store(base, std::memory_order_relaxed); }
    int32_t GetNoteRepeatBase() const noexcept { return m_noteRepeatBase.load(std::memory_order_relaxed); }

    // Views. Pattern views: editor thread, a pattern above 23 ignored by the setter.
    void SetPatternScrollViewState(const PatternScrollViewState& state, int pattern) noexcept;
    // A copy read field by field (the audio thread resets views). Any thread.
    PatternScrollViewState GetPatternScrollViewState(int pattern) const noexcept;
    void SetNumVisiblePads(uint32_t n) noexcept { m_visiblePads.store(n, std::memory_order_relaxed); }
    uint32_t GetNumVisiblePads() const noexcept { return m_visiblePads.load(std::memory_order_relaxed); }
    void SetTrackAutomationVisible(bool visible, int pad) noexcept;
    bool IsTrackAutomationVisible(int pad) const noexcept;
    // Editor thread; a pad outside 0 .. 63 ignored.
    void SetTrackAutomationType(int pad, const uint32_t* types, unsigned count) noexcept;
    TrackAutomationTypes& GetTrackAutoType(int pad) noexcept { return m_padStates[pad].GetTrackAutoType(); }
    uint32_t GetCurrentLayer(int pad) const noexcept;

    // Graph recording: pad outside 0 .. 63 ignored; -1 clears all 64 pads.
    void SetGraphRecordLastCC(int pad, int graph, int32_t value) noexcept;
    void ClearGraphRecordLastCC(int pad) noexcept;

    // Modulated display values; pad, parameter and aux unchecked; -1.0 means none.
    // Inline: the pad stage writes them every sub-block.
    void SetPadQuellixValue(int pad, int parameter, float value) noexcept
    {
        m_padValues[pad][parameter].store(value, std::memory_order_relaxed);
    }
    float GetPadQuellixValue(int pad, int parameter) const noexcept
    {
        return m_padValues[pad][parameter].load(std::memory_order_relaxed);
    }
    void SetPadQuellixValueAux(int pad, int aux, float value) noexcept
    {
        m_padAuxValues[pad][aux].store(value, std::memory_order_relaxed);
    }
    float GetPadQuellixValueAux(int pad, int aux) const noexcept
    {
        return m_padAuxValues[pad][aux].load(std::memory_order_relaxed);
    }

    void SetPadSelection(SelectionPair selection) noexcept { m_padSelection.Store(selection); }
    SelectionPair GetPadSelection() const noexcept { return m_padSelection.Load(); }

private:
    // A pad's bit after its count changed.
    void MarkSuppressed(int pad) noexcept;

    // What the sequencer reads of every engine each sub-block, and what every
    // voice of the engine reads each chunk, on one line of its own at the
    // front, not behind the pad states.
    alignas(64) std::atomic<int32_t> m_currentPattern;
    std::atomic<bool> m_patternPower;
    std::atomic<bool> m_needsResync;
    std::atomic<bool> m_gateEnabled;
    std::atomic<bool> m_noteEraseEnabled;
    std::atomic<int32_t> m_currentLimitedStep;
    std::atomic<uint32_t> m_padStateResets{0};
    std::atomic<int32_t> m_lastNumberOf16ths;
    std::atomic<uint64_t> m_suppressedPads;
    std::atomic<double> m_phaseResync;
    std::atomic<double> m_processOffset;
    std::atomic<double> m_lastPlayPosition;

    std::atomic<bool> m_songTriggered;
    std::atomic<int32_t> m_recordingStep;
    std::atomic<double> m_patternTriggerPosition;
    std::atomic<int32_t> m_noteRepeatBase;
    std::atomic<float> m_level[2];
    std::atomic<float> m_layerLevels[kNumberOfLayers][2];
    PadState m_padStates[kNumberOfPads];
    std::atomic<float> m_padValues[kNumberOfPads][kNumberOfPadParameters];
    std::atomic<float> m_padAuxValues[kNumberOfPads][kNumberOfAuxSends];
    std::atomic<int32_t> m_trackSteps[kNumberOfTracks];
    std::atomic<bool> m_trackLooping[kNumberOfTracks];
    std::atomic<int32_t> m_currentStep;
    std::atomic<bool> m_fullLevelEnabled;
    std::atomic<int32_t> m_fullLevelVelocity;
    std::atomic<bool> m_noteRepeatEnabled;
    std::atomic<bool> m_noteRepeatSynced;
    PatternScrollViewState m_viewStates[kNumberOfPatterns];
    std::atomic<uint32_t> m_visiblePads;
    AtomicSelection m_padSelection;
};
