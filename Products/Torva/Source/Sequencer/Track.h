#pragma once
// The steps of one pad in one step pattern: how many are in use, the track's
// own loop length, one randomisation amount per step graph item (0.5 is
// none), a lock flag guarding edits and a mix state whose mute and solo the
// sequencer reads. The audio thread edits tracks through message handlers
// while the pattern editor reads them: counts and amounts are atomic cells.

#include "ICopyableObject.h"
#include "LockableObject.h"
#include "MixableObject.h"
#include "Step.h"
#include "VObject.h"

#include <atomic>
#include <cstdint>
#include <vector>

class Track : public VFoundation::VObject, public LockableObject, public MixableObject, public ICopyableObject<Track>
{
public:
    V_DECLARE_CLASS(Track)

    static constexpr unsigned kDefaultNumberOfSteps = 16;
    static constexpr float kNoRandomisation = 0.5f;
    // The longest graph X2Graphs and Div2Graphs rework.
    static constexpr unsigned kMaxGraphSteps = 1024;

    // n default steps, all in use; gain 1, amounts 0.5, unlocked.
    explicit Track(unsigned numberOfSteps = kDefaultNumberOfSteps);
    // What Track(n) followed by CopyFrom(other, true) gives, the steps
    // copy-constructed rather than made default and then overwritten (undo
    // snapshots make a hundred thousand). Allocates: not on the audio thread.
    Track(const Track& other);
    ~Track() override;

    // Audio thread.
    unsigned GetNumberOfSteps() const noexcept { return m_numberOfSteps.load(std::memory_order_relaxed); }
    unsigned GetNumberOfAllocatedSteps() const noexcept { return static_cast<unsigned>(m_steps.size()); }
    unsigned GetTrackLength() const noexcept { return m_trackLength.load(std::memory_order_relaxed); }
    void SetTrackLength(unsigned length) noexcept;
    // Allocated steps 0 .. count - 1; others give null. Audio thread.
    Step* GetStep(int index) noexcept;
    // The allocated steps in order, GetNumberOfAllocatedSteps() of them.
    // Audio thread.
    Step* GetAllocatedSteps() noexcept { return m_steps.data(); }
    const Step* GetStep(int index) const noexcept;
    // 0 < n <= allocated, otherwise ignored; the length stays. Audio thread.
    void SetNumberOfSteps(unsigned n) noexcept;
    // Resizes the storage to n (new steps default) and uses all of it; the
    // length stays. Allocates: not on the audio thread.
    void AllocateSteps(unsigned n);
    // No range check beyond the item's. Audio thread.
    float GetRandomisationAmount(Step::StepGraphItems item) const noexcept;
    void SetRandomisationAmount(float amount, Step::StepGraphItems item) noexcept;

    // Over the allocated steps; a track without steps is empty. Audio thread.
    bool IsEmpty(bool strict) const noexcept;
    bool HasGraphData(Step::StepGraphItems item) const noexcept;
    // Over the steps in use. Audio thread.
    bool AreStepsSelectedInTheEditor() const noexcept;

    // Each does nothing while the track is locked. Audio thread.
    void TurnOffAllSteps() noexcept;
    void RevertGraphsToDefault() noexcept;
    void RevertGraphsToDefault(Step::StepGraphItems item) noexcept;
    void QuantizeStepPositions(bool selectedOnly) noexcept;
    void QuantizeStepVelocities() noexcept;
    void DeleteAllEditorSelectedSteps() noexcept;
    void DeleteAllNonEditorSelectedSteps() noexcept;
    void OffsetEditorSelectedStepVelocitiesBy(float delta) noexcept;
    void OffsetEditorSelectedGraphBy(float delta, Step::StepGraphItems item) noexcept;
    // The most new step storage blocks OffsetEditorSelectedGraphBy(item) and
    // CopyFromNoSizeChange(other) can take. Audio thread.
    int32_t BlocksToOffsetSelection(Step::StepGraphItems item) const noexcept;
    int32_t BlocksToCopy(const Track& other) const noexcept;

    // Not guarded by the lock. Audio thread.
    // True when any mark was set.
    bool ClearEditorSelections() noexcept;
    // Each step's mark becomes its on flag.
    void SelectAllSteps() noexcept;
    // Marks (or clears) step i, only if on, with the whole tie chain around it.
    void SetStepSelectionState(unsigned index, bool select) noexcept;
    // The item's graph at double and half speed over the steps in use;
    // nothing when the step storage it may need is short.
    void X2Graphs(Step::StepGraphItems item) noexcept;
    void Div2Graphs(Step::StepGraphItems item) noexcept;
    // Effect-slot group i of every step takes the old group sources[i] (0 .. 5).
    void UpdateGraphToReflectEffectMove(const int* sources) noexcept;

    // The 93 amounts only. Audio thread.
    virtual void CopyStateFrom(const Track& other) noexcept;
    // Mix state, lock, amounts and length; with allocate the steps and their
    // number exactly as the source's (allocates), without them into the
    // storage this track has (audio thread).
    void CopyFrom(const Track& other, bool allocate) override;
    // Mix state, lock, amounts, length and the first min(own, source's)
    // steps in use; the number of steps stays. Audio thread.
    void CopyFromNoSizeChange(const Track& other) noexcept;
    // Whether CopyFrom(other, true) would leave this track as it is: mix
    // state, lock, amounts, counts, length and every allocated step. Any
    // thread.
    bool HoldsTheSameAs(const Track& other) const noexcept;
    // Exchanges the step storage itself, no step copies. Audio thread.
    void SwapWith(Track& other, bool allocate) noexcept override;
    // Mix state (gain 0.7937005), lock, steps and amounts to their defaults;
    // the counts stay. Audio thread.
    void ResetState(bool allocate) noexcept override;

    // Version 3000: "LockState", the mix state, "NumberOfSteps",
    // "TrackLength", children "S%d" for the steps that are on and "<item>Rand"
    // for amounts off 0.5. Reads the older forms 2200 and 2100 too; file
    // amounts are clamped to 0 .. 1, damaged ones give 0.5. Editor and job threads.
    void SerializeToData(VFoundation::SerializationNode& node) override;
    void SerializeFromData(VFoundation::SerializationNode& node) override;

    static constexpr unsigned kTrackFormVersion = 3000;

    // Moves on whenever any track is made, or its step storage, step values
    // as a whole or length may have changed: what a reader took of the
    // tracks holds while it stays. Any thread.
    static uint32_t GetLayoutRevision() noexcept { return s_layoutRevision.load(std::memory_order_acquire); }

private:
    // Steps among the first n without a block, for an item kept in one.
    int32_t BlocksToRework(Step::StepGraphItems item, unsigned n) const noexcept;
    // The steps CopyFromNoSizeChange copies.
    unsigned CopiedWithoutResize(const Track& other) const noexcept;
    static void LayoutChanged() noexcept;

    template <class Edit>
    void ForEachAllocatedStep(Edit edit) noexcept;
    void MarkStep(unsigned index, bool select) noexcept;

    // Inline: the sequencer reads it every sub-block.
    static inline std::atomic<uint32_t> s_layoutRevision{0};

    std::atomic<unsigned> m_numberOfSteps;
    std::atomic<unsigned> m_trackLength;
    std::vector<Step> m_steps;
    float m_randomisation[Step::kNumberOfGraphItems];
};
