#pragma once
// One step of a pad's track: whether a note starts there and the 93 graph
// values that shape it, with the static vocabulary of those items (names,
// defaults, styles, quantisation, randomisation, compression centres).
// Values written through SetGraphStatus lie in 0 .. 1 and switches hold
// exactly 0 or 1. The audio thread edits steps while the pattern editor
// reads them, so every cell goes through an atomic view. The items the walk
// reads live in the step; the rest only in a block from StepStorage once one
// of them leaves its default, so a pattern of empty steps costs little.

#include "RelaxedCell.h"
#include "SString.h"
#include "VObject.h"

#include <atomic>
#include <cstdint>
#include <string>

// Not an ICopyableObject: nothing copies steps through that interface, and
// without its second table pointer the fields sit in VObject's tail, 56
// bytes a step, not 72 (a pattern holds up to 65,536).
class Step : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(Step)

    static constexpr int kNumberOfGraphItems = 93;
    static constexpr int kNumberOfFXSlots = 6;
    static constexpr int kGraphItemsPerFXSlot = 9;
    static constexpr int kParamsPerFXSlot = 6;

    enum StepGraphItems : int
    {
        Volume = 0,
        Pan,
        Repeats,
        Shift,
        Reverse,
        Octave,
        PitchCoarse,
        PitchFine,
        StartPoint,
        Duration,
        Link,
        FilterCutoff,
        FilterResonance,
        FilterAlgorithm,
        FilterDrive,
        ForcedLayer,
        Probability,
        LoopStart,
        LoopEnd,
        Send1,
        Send2,
        Send3,
        Send4,
        AmpEnvelopeAttack,
        AmpEnvelopeDecay,
        AmpEnvelopeSustain,
        AmpEnvelopeHold,
        AmpEnvelopeRelease,
        AmpEnvelopeAttackCurve,
        AmpEnvelopeDecayCurve,
        AmpEnvelopeReleaseCurve,
        FreeEnvelopeAttack,
        FreeEnvelopeDecay,
        FreeEnvelopeSustain,
        FreeEnvelopeHold,
        FreeEnvelopeRelease,
        FreeEnvelopeAttackCurve,
        FreeEnvelopeDecayCurve,
        FreeEnvelopeReleaseCurve,
        // Six blocks of nine, one per effect slot s: Active, Mix, OutputLevel,
        // Param1 .. Param6 at 39 + 9 s.
        Fx1Active,
        Fx1Mix,
        Fx1OutputLevel,
        Fx1Param1,
        Fx1Param2,
        Fx1Param3,
        Fx1Param4,
        Fx1Param5,
        Fx1Param6,
        Fx2Active,
        Fx2Mix,
        Fx2OutputLevel,
        Fx2Param1,
        Fx2Param2,
        Fx2Param3,
        Fx2Param4,
        Fx2Param5,
        Fx2Param6,
        Fx3Active,
        Fx3Mix,
        Fx3OutputLevel,
        Fx3Param1,
        Fx3Param2,
        Fx3Param3,
        Fx3Param4,
        Fx3Param5,
        Fx3Param6,
        Fx4Active,
        Fx4Mix,
        Fx4OutputLevel,
        Fx4Param1,
        Fx4Param2,
        Fx4Param3,
        Fx4Param4,
        Fx4Param5,
        Fx4Param6,
        Fx5Active,
        Fx5Mix,
        Fx5OutputLevel,
        Fx5Param1,
        Fx5Param2,
        Fx5Param3,
        Fx5Param4,
        Fx5Param5,
        Fx5Param6,
        Fx6Active,
        Fx6Mix,
        Fx6OutputLevel,
        Fx6Param1,
        Fx6Param2,
        Fx6Param3,
        Fx6Param4,
        Fx6Param5,
        Fx6Param6,
        kNumberOfStepGraphItems, // what StringToStepGraphItems gives for an unknown name
    };
    static_assert(kNumberOfStepGraphItems == kNumberOfGraphItems && Fx6Param6 == 92);

    enum GraphStyle : int
    {
        Unipolar = 0,
        Bipolar,
        Switch,
        Count,
        BipolarSteps,
    };

    Step() noexcept;
    Step(const Step& other) noexcept;
    Step& operator=(const Step& other) noexcept;
    ~Step() override;

    // Off, not selected, defaults. Audio thread.
    void Initialize() noexcept;
    // Audio thread.
    bool IsStepOn() const noexcept { return LoadRelaxed(m_on); }
    void SetStepOn() noexcept;
    // Clears on, the selection and Link; the other values stay. Audio thread.
    void SetStepOff() noexcept;
    // Link is exactly 1. Audio thread.
    bool IsTiedToPrevious() const noexcept { return LoadRelaxed(m_inline[InlineSlot(Link)]) == 1.0f; }
    // Link 1 and Repeats 0. Audio thread.
    void SetTied() noexcept;
    void SetUnTied() noexcept;
    // Editor selection; never saved. Audio thread.
    bool IsEditorSelected() const noexcept;
    void SetEditorSelected(bool selected) noexcept;

    // Clamped to 0 .. 1 (NaN gives 0); a switch snaps to 0 below 0.5, else 1;
    // a Repeats other than 0 clears Link. Items outside 0 .. 92 are ignored.
    // False when the value could not be kept for want of storage (the item
    // keeps its old value; StepStorage::Refused counts it). Audio thread.
    bool SetGraphStatus(StepGraphItems item, float value) noexcept;
    // 0 for an item outside 0 .. 92. Audio thread.
    float GetGraphStatus(StepGraphItems item) const noexcept
    {
        return item >= 0 && item < kNumberOfGraphItems ? Load(item) : 0.0f;
    }
    // Whether the item lives in a block rather than in the step. Any thread.
    static bool IsKeptInStorage(StepGraphItems item) noexcept { return item >= 0 && item < kNumberOfGraphItems && InlineSlot(item) < 0; }
    // Whether the step holds a block for its rarely written items. Any thread.
    bool HoldsStorage() const noexcept { return m_extra.load(std::memory_order_acquire) != nullptr; }
    // Volume: the on flag; others: the value is 1e-6 or more off its default.
    // Audio thread.
    bool HasGraphData(StepGraphItems item) const noexcept;
    // On and selection stay. Audio thread.
    void RevertGraphsToDefault() noexcept;
    void RevertGraphsToDefault(StepGraphItems item) noexcept;
    // An on step is never empty; strictly an off step is empty only with every
    // value exactly at its default. Audio thread.
    bool IsEmpty(bool strict) const noexcept;
    // Counts the writes anywhere of a Shift off the grid (0.5): a reader that
    // knows the extent of a pattern's shifts keeps it while this stays, since
    // a step on the grid is inside every extent. Any thread.
    static uint32_t GetShiftRevision() noexcept { return s_shiftRevision.load(std::memory_order_acquire); }
    // Counts the times a track's step came on (set, copied, exchanged or
    // loaded on): a reader that knows which tracks hold an on step keeps
    // that while this stays, since a step going off leaves it true enough.
    // Any thread.
    static uint32_t GetOnRevision() noexcept { return s_onRevision.load(std::memory_order_acquire); }
    // A step no track holds (a voice's copy, a stand-in for a missing step):
    // its writes never move that count, so notes copied into voices leave
    // the walk's extents alone. Copies and exchanges keep each step's own
    // mark, so a track's step never takes it. Such a step takes its block
    // now, so copies into it never draw on the pool. Set before any use, off
    // the audio thread.
    void SetOutsideTracks() noexcept;
    // Shift, and Volume, back to their defaults. Audio thread.
    void QuantizeStepPosition() noexcept;
    void QuantizeStepVelocity() noexcept;
    // The nine items of effect slot 0 .. 5 in block order; another slot is
    // ignored. Writes refused for want of storage are counted as
    // SetGraphStatus's are. Audio thread.
    void CopyGraphStateForFX(int slot, float* out) const noexcept;
    void SetGraphStateForFX(int slot, const float* in) noexcept;

    // On, selection and values; the flag is ignored. A copy that finds no
    // storage for the rarely written items keeps theirs at their defaults
    // (counted as SetGraphStatus's refusals). An exchange moves the blocks
    // themselves. Audio thread.
    void CopyFrom(const Step& other, bool allocate) noexcept;
    void SwapWith(Step& other, bool allocate) noexcept;
    // Takes other's content, then resets other. Audio thread.
    void MoveFrom(Step& other, bool allocate) noexcept
    {
        CopyFrom(other, allocate);
        other.ResetState(allocate);
    }
    // Whether a copy of other would hold what this step holds: on, selection
    // and every value bit for bit (an absent block reads as its defaults).
    // Any thread.
    bool HoldsTheSameAs(const Step& other) const noexcept;
    void ResetState(bool allocate) noexcept;

    // "State" always, then each item off its default by more than 1e-6 under
    // its saved name (16 digits). Loading starts from the defaults and takes
    // file values as outside input: clamped, damaged or NaN as the default.
    // Editor and job threads.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    // The display name (the list name where it has none); throws
    // std::out_of_range outside the enumeration. Any thread after start-up.
    static const std::string& ToString(StepGraphItems item);
    // The item whose current name equals the text; 93 when none does.
    static StepGraphItems StringToStepGraphItems(const std::string& name);
    // Start-up only; throws as ToString does.
    static void ReplaceStepGraphItems(StepGraphItems item, const std::string& name);
    // The display name without white space, built once. Any thread.
    static const VFoundation::SString& GetSavedNameOfStepGraphItem(StepGraphItems item);

    // Items 0 .. 92. Any thread.
    static float GetDefaultValueOfStepGraphItem(StepGraphItems item) noexcept;
    // Unipolar outside 1 .. 84.
    static GraphStyle GetStyleOfStepGraphItem(StepGraphItems item) noexcept;
    // Levels the editors use; -1 for none and for items outside 0 .. 92.
    static int GetGraphQuantization(StepGraphItems item) noexcept;
    // The style's compression centre: 0.5 for the bipolar styles, else 1.
    static float GetCompressionTarget(StepGraphItems item) noexcept;
    static bool CanGraphItemBeRandomised(StepGraphItems item) noexcept;
    // For a Param item of a slot: the slot 0 .. 5 and the parameter 0 .. 5;
    // otherwise both stay.
    static void ConvertFXIndex(StepGraphItems item, int& slot, int& parameter) noexcept;

private:
    static void ReplaceDisplayNames();

    void NoteShift(float value) const noexcept;
    // Moves the on count for a track's step turned on. Any thread.
    void NoteOn() const noexcept;

    // Where an item the walk or the note start reads lives in the step; -1
    // for an item kept in the block.
    static constexpr int InlineSlot(int item) noexcept
    {
        switch (item)
        {
        case Volume: return 0;
        case Repeats: return 1;
        case Shift: return 2;
        case Duration: return 3;
        case Link: return 4;
        case Probability: return 5;
        default: return -1;
        }
    }
    static constexpr int kInlineItems = 6;

    float Load(int item) const noexcept
    {
        const int slot = InlineSlot(item);
        return slot >= 0 ? LoadRelaxed(m_inline[slot]) : LoadStored(item);
    }
    float LoadStored(int item) const noexcept;
    // False when the value needs a block and none can be had.
    bool Store(int item, float value) noexcept;
    // The step's block, taken now if it has none; null when refused.
    float* Grow() noexcept;
    void CopyStoredFrom(const Step& other) noexcept;
    // Sets the selection and keeps StepStorage's count of selected track steps.
    void WriteSelected(bool selected) noexcept;

    // Inline: the sequencer reads both every sub-block.
    static inline std::atomic<uint32_t> s_shiftRevision{0};
    static inline std::atomic<uint32_t> s_onRevision{0};

    bool m_on;
    bool m_selected;
    bool m_outsideTracks = false;
    float m_inline[kInlineItems];
    // Written once by Grow (a compare-exchange) and moved only by exchanges;
    // the block goes back to StepStorage with the step.
    std::atomic<float*> m_extra{nullptr};
};
