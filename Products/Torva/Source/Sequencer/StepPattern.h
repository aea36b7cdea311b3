#pragma once
// One of an engine's 24 step patterns: 64 tracks (one per pad, made when
// first needed), a name, a number of steps, how playback follows the
// transport, the length of one step, mono mode and a lock; with its saved
// form and the road to and from standard MIDI files (StepPatternMIDI.cpp).
// Live patterns change only on the audio thread; the editor reads them
// without locks, so the settings are atomic cells. Patterns built elsewhere
// (loading, pasting, resizing) are handed over whole.

#include "ICopyableObject.h"
#include "LockableObject.h"
#include "SelfSerializableObject.h"
#include "Track.h"
#include "VFixedString.h"
#include "VString.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class BindingMap;
class Engine;
class EnumNames;
class MIDIMap;
class SwingTemplate;

namespace VMusic {
class VPattern;
class VScore;
} // namespace VMusic

class StepPattern : public SelfSerializableObject, public LockableObject, public ICopyableObject<StepPattern>
{
public:
    V_DECLARE_CLASS(StepPattern)

    static constexpr unsigned kMaxTracks = 64;
    static constexpr unsigned kDefaultNumberOfSteps = 16;
    // The longest pattern the system makes; stored counts are held to it.
    static constexpr unsigned kMaxNumberOfSteps = 1024;

    enum SyncMode : int
    {
        Sync = 0,
        Trigger,
        Gate,
        Shot,
        kNumberOfSyncModes,
    };

    enum Resolution : int
    {
        One = 0,
        OneTriplet,
        Two,
        TwoTriplet,
        Fourth,
        FourthTriplet,
        Eighth,
        EighthTriplet,
        Sixteenth,
        SixteenthTriplet,
        ThirtyTwoth,
        ThirtyTwothTriplet,
        SixtyFourth,
        SixtyFourthTriplet,
        kNumberOfResolutions,
    };

    // One usable event of a MIDI file while it is read.
    struct MIDILoadInfo
    {
        bool isNote = true;
        int pad = 0;
        int step = 0;
        float velocity = 0.0f;
        float shift = 0.5f;
        float tail = 0.0f;
        int wholeSteps = 0;
        int graphItem = 0;
        float graphValue = 0.0f;
        bool used = false;
    };

    // No engine, slot 0, the defaults, no tracks.
    StepPattern(Engine* engine = nullptr, unsigned slot = 0);
    // A resized copy (undo, the length control, retro recording): the
    // source's state, `steps` steps, every track made and filled from the
    // source's without size change.
    StepPattern(StepPattern* source, Engine* engine, unsigned slot, unsigned steps);
    ~StepPattern() override;

    // Seats the pattern in a slot; with `reset` also the default sync mode,
    // resolution, 16 steps and the slot's default name (tracks untouched).
    // Audio thread.
    void Initialize(Engine* engine, unsigned slot, bool reset) noexcept;
    unsigned GetIndex() const noexcept { return m_index; }
    Engine* GetEngine() const noexcept { return m_engine; }

    // Editor thread, or the audio thread for a live pattern.
    const VFoundation::VFixedString<64>& GetNameOfPattern() const noexcept { return m_name; }
    void SetNameOfPattern(const VFoundation::VFixedString<64>& name) noexcept;
    // "Pattern %d" with the slot index + 1.
    void SetNameOfPatternToDefault() noexcept;
    bool IsNameDefault() const noexcept;

    // Tracks: slot 0 .. 63. Audio thread.
    const VFoundation::VObjectRef<Track>& GetTrack(unsigned index) const noexcept;
    VFoundation::VObjectRef<Track>& GetTrack(unsigned index) noexcept;
    Track* GetTrackPtr(unsigned index) const noexcept;
    // Brings the 64 slots of out (as last filled, or null) to the pattern's
    // tracks; true when any slot held another. Audio thread.
    bool GetTracks(Track** out) const noexcept;
    // Moves whenever a slot of any pattern may have taken another track, a
    // pattern was made or ended: while it stands still, a copy GetTracks
    // filled from the same pattern still holds its tracks. Any thread (the
    // audio thread each sub-block).
    static uint32_t GetSlotRevision() noexcept { return s_slotRevision.load(std::memory_order_acquire); }
    // Moves on with every write of any pattern's step count or resolution
    // (made, set, copied, exchanged, reset or loaded): a reader that kept
    // both of a pattern keeps them while this stays. Any thread (the audio
    // thread each sub-block).
    static uint32_t GetSettingsRevision() noexcept { return s_settingsRevision.load(std::memory_order_acquire); }
    // Hands the slot's track out and puts the incoming one in. Audio thread.
    void SetTrack(VFoundation::VObjectRef<Track>& incoming, unsigned index,
                  VFoundation::VObjectRef<Track>& outgoing) noexcept;

    // Length. Audio thread (reads and SetNumberOfSteps).
    unsigned GetNumberOfSteps() const noexcept { return m_numberOfSteps.load(std::memory_order_relaxed); }
    // Track lengths that equal the old count or are n or more become n;
    // shorter ones stay. With `tracksFollow` every track uses n steps (as
    // far as it has them allocated).
    void SetNumberOfSteps(int n, bool tracksFollow) noexcept;
    // Makes each missing track with n steps and length n; the pattern takes
    // n steps. Allocates.
    void AllocateAllTracks(unsigned n);
    // Every existing track reallocates to n steps with length n. Allocates.
    void AllocateSteps(unsigned n);
    unsigned GetNumberOfAllocatedSteps() const noexcept;

    // Settings. Audio thread.
    SyncMode GetSyncMode() const noexcept { return static_cast<SyncMode>(m_syncMode.load(std::memory_order_relaxed)); }
    void SetSyncMode(SyncMode mode) noexcept { m_syncMode.store(mode, std::memory_order_relaxed); }
    Resolution GetResolution() const noexcept
    {
        return static_cast<Resolution>(m_resolution.load(std::memory_order_relaxed));
    }
    void SetResolution(Resolution resolution) noexcept
    {
        m_resolution.store(resolution, std::memory_order_relaxed);
        SettingsChanged();
    }
    bool IsMonoModeActive() const noexcept { return m_monoMode.load(std::memory_order_relaxed); }
    void SetMonoModeActive(bool on) noexcept { m_monoMode.store(on, std::memory_order_relaxed); }

    // Steps per sixteenth note, steps per beat and per bar (-1 where a step
    // is longer); 1, 4 and 4 outside the enumeration. Audio thread.
    double GetPatternResolutionFloatingPoint() const noexcept;
    int GetPatternResolutionInStepBeats() const noexcept;
    int GetPatternResolutionInStepCycles() const noexcept;
    static double GetStepsPerSixteenth(Resolution resolution) noexcept;
    double GetPatternLengthIn16ths() const noexcept;
    double GetPatternLengthInQN() const noexcept;

    // Whole-pattern edits: nothing while the pattern is locked; each track
    // applies its own lock. Audio thread.
    void TurnOffAllSteps() noexcept;
    void QuantizeStepPositions(bool selectedOnly) noexcept;
    void QuantizeStepVelocities() noexcept;
    void RevertGraphsToDefault() noexcept;
    void DeleteAllEditorSelectedSteps() noexcept;
    void DeleteAllNonEditorSelectedSteps() noexcept;
    void OffsetEditorSelectedStepVelocitiesBy(float delta) noexcept;
    // Nothing at all when the step storage it may need is short (refused as
    // StepStorage::Covers says).
    void OffsetEditorSelectedGraphBy(float delta, Step::StepGraphItems item) noexcept;
    // Every step of every track unselected, locks or not; true when any was
    // selected. Audio thread.
    bool ClearEditorSelections() noexcept;

    // ---- Selection editing (StepPatternEditing.cpp). A track takes part
    // when it exists, is unlocked and holds a selected step. Audio thread
    // unless said otherwise.

    bool AreStepsSelectedInTheEditor() const noexcept;
    // Selects exactly the steps of that track that are on; a missing track
    // leaves nothing selected.
    void SelectAllStepsOnTrack(int track) noexcept;
    // Moves (or copies) the selection by dx steps and dy tracks, held inside
    // the pattern and tracks 0 .. 63; locked destinations are passed over.
    void ShiftEditorSelectedSteps(int dx, int dy, bool copy) noexcept;
    // dx limited so that the selection stays inside the pattern.
    int GetActualHorizontalShift(int dx) const noexcept;
    // Whole-track nudges rotate the pattern's steps; selected-only nudges
    // move the selected steps one place, wrapping at the ends. The pattern's
    // lock is not asked.
    void NudgeTrack(bool forward, unsigned track, bool selectedOnly) noexcept;
    void NudgeSelected(bool forward) noexcept;
    void NudgePattern(bool forward) noexcept;
    // The track and step of the latest selected note's end (tied steps
    // included), then the first selected note's track and step; all -1 when
    // no selected step is on.
    void GetSelectedStepRange(int& endTrack, int& endStep, int& startTrack, int& startStep) const noexcept;
    // New patterns, editor thread: the selection placed right after itself
    // (this pattern's duplicated steps lose their selection), or the whole
    // pattern twice, up to 1024 steps.
    VFoundation::VObjectRef<StepPattern> DuplicatedSelectedStepsCopy();
    VFoundation::VObjectRef<StepPattern> DuplicatedCopy() const;

    // Forwarded to one track (nothing for a missing one; the pattern's lock
    // is not asked). Audio thread.
    void X2Graphs(unsigned track, Step::StepGraphItems item) noexcept;
    void Div2Graphs(unsigned track, Step::StepGraphItems item) noexcept;
    // The effect-slot graphs of the track follow a moved effect.
    void UpdateGraphToReflectEffectMove(int track, const int* layout) noexcept;
    void SetStepSelectionState(unsigned step, unsigned track, bool select) noexcept;

    // Queries. Audio thread.
    bool IsEmpty(bool strict) const noexcept;
    // What an engine leaves out of its files.
    bool IsDefaulted() const noexcept;

    // Mono mode: at step position p, turns off every other track's step that
    // is on (flagging it in the optional 64 flags), the first of them giving
    // its Shift to the kept track's step. False when none was turned off,
    // mono mode is off or the pattern is locked. Audio thread.
    bool MonoizeSteps(unsigned position, unsigned keptTrack, bool* turnedOff) noexcept;

    // Copies (the lock is never copied or swapped). With `resize` tracks are
    // made, released and reallocated to match (allocates); without it only
    // common tracks are copied into, sizes kept (audio thread), and nothing
    // at all when the step storage it may need is short.
    void CopyFrom(const StepPattern& source, bool resize) override;
    // Settings, name and the common tracks' state; no steps. Audio thread.
    void CopyStateFrom(const StepPattern& source) noexcept;
    // Whether an engine's copy of other (CopyFrom with resize, and the lock)
    // would leave this pattern as it is. Any thread.
    bool HoldsTheSameAs(const StepPattern& other) const noexcept;
    // Settings, name and the common tracks' contents. Audio thread.
    void SwapWith(StepPattern& other, bool resize) noexcept override;
    // Defaults; only the pattern in slot 0 asks its tracks to use 16 steps.
    // Audio thread.
    void ResetState(bool resize) noexcept override;

    // Version 2: "LockState", child "PatternName", "PatternSteps",
    // "MonoModeActive", "Track%d" for the tracks not empty, "SyncMode" and
    // "Resolution" by display name. Loading makes all 64 tracks; a stored
    // count outside 1 .. 1024 is held to that range with an "Error:" trace,
    // and an unknown name saves as "Slave" or "1/16". Editor and job threads.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    // Display names (what files store); throw std::out_of_range outside the
    // enumeration. Any thread after start-up.
    static const std::string& ToString(SyncMode mode);
    static const std::string& ToString(Resolution resolution);
    // The value whose name matches byte for byte; 4 or 14 when none does.
    static SyncMode StringToSyncMode(const std::string& name) noexcept;
    static Resolution StringToResolution(const std::string& name) noexcept;
    // Start-up only.
    static void ReplaceSyncMode(SyncMode mode, const std::string& name);
    static void ReplaceResolution(Resolution resolution, const std::string& name);
    // Makes both name maps with their display names; start-up, before any
    // pattern is saved or loaded.
    static void ReplaceDisplayNames();

    // ---- Standard MIDI files (editor and job threads)

    // Plays the pattern through once into a file: notes on the pads' keys
    // with shift, swing, repeats and ties; graphs as controller changes on
    // bound controllers, with new bindings when "AutoMIDICC" is on. The
    // export length is the least common multiple of N and the shorter track
    // lengths, or N with a warning when that passes kMaxExportSteps.
    static bool SaveToMIDIFile(const VFoundation::VString& path, const StepPattern& pattern, const Engine* engine,
                               double tempo, int numerator, int denominator, double tempoMultiplier,
                               const SwingTemplate* swing, double swingDepth, const MIDIMap* midiMap,
                               BindingMap* bindings);
    // A new pattern from the file's busiest part; "No errors" in the error
    // text on success, the reason on failure (the reference then unchanged).
    static bool LoadFromMIDIFile(const VFoundation::VString& path, VFoundation::VObjectRef<StepPattern>& pattern,
                                 VFoundation::SString& error, const MIDIMap* midiMap, const BindingMap* bindings);

    static constexpr uint64_t kMaxExportSteps = 65536;
    // The export length for N and the track lengths below N.
    static uint64_t ComputeExportLength(unsigned numberOfSteps, const std::vector<unsigned>& shorterLengths,
                                        bool& capped) noexcept;

    // Reading, step by step.
    static void ConvertMIDIFileToMIDILoadInfo(const VMusic::VPattern& events, const MIDIMap* midiMap,
                                              const BindingMap* bindings, std::vector<MIDILoadInfo>& records,
                                              int& highestStep);
    static void ConvertMIDILoadInfoToPattern(std::vector<MIDILoadInfo>& records, StepPattern& pattern);
    static std::vector<MIDILoadInfo> SortMIDILoadInfo(std::vector<MIDILoadInfo>& records);
    static bool CompareLoadInfo(const MIDILoadInfo& a, const MIDILoadInfo& b) noexcept;
    static void ConvertMIDILoadInfoPerTrackToPattern(const std::vector<MIDILoadInfo>& records, Track& track);
    static void ConvertTimingForPatternLoadedFromMIDI(StepPattern& pattern) noexcept;

    // Writing, step by step.
    static void AddNoteToPattern(VMusic::VPattern& events, int key, float velocity, double start, double length);
    static void AddCCToPattern(VMusic::VPattern& events, int controller, float value, double time);
    static void AddStepGraphsToPattern(VMusic::VPattern& events, int engine, int slot, int track, const Step& step,
                                       const Track& owner, double time, bool& warned, BindingMap* bindings,
                                       bool autoAssign);
    static void AddNewBindingOnExport(int channel, int controller, Step::StepGraphItems item, int engine, int slot,
                                      int track, BindingMap& bindings);
    // The graph items that travel as controllers: all but Volume, Repeats,
    // Shift, Duration and Link.
    static bool IsExportedGraphItem(int item) noexcept;

    static constexpr const char kNoFreeControllerAlert[] =
        "Some graphs could not be assigned to MIDI CC's, because all 128 available slots have been used. These graphs "
        "have not been exported";

private:
    static EnumNames& SyncModeNames();
    static EnumNames& ResolutionNames();
    void SetLengthsAfterCountChange(unsigned oldCount, unsigned n) noexcept;
    static void SlotsMayHaveChanged() noexcept { s_slotRevision.fetch_add(1, std::memory_order_release); }
    // After the write, so a reader that sees the count also sees the value.
    static void SettingsChanged() noexcept { s_settingsRevision.fetch_add(1, std::memory_order_release); }
    void StoreNumberOfSteps(unsigned n) noexcept
    {
        m_numberOfSteps.store(n, std::memory_order_relaxed);
        SettingsChanged();
    }

    // Inline: the sequencer reads both every sub-block.
    static inline std::atomic<uint32_t> s_slotRevision{0};
    static inline std::atomic<uint32_t> s_settingsRevision{0};

    Engine* m_engine;
    unsigned m_index;
    std::atomic<unsigned> m_numberOfSteps;
    std::atomic<int> m_syncMode;
    std::atomic<int> m_resolution;
    std::atomic<bool> m_monoMode;
    VFoundation::VFixedString<64> m_name;
    VFoundation::VObjectRef<Track> m_tracks[kMaxTracks];
};
