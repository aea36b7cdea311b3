// Pattern, track and step edits through the road on the real patterns: the
// message in, the model change and the notices out, the objects handed back.
#include "KitTestSupport.h"
#include "MemoryManager.h"
#include "Pad.h"
#include "SongSequencer.h"
#include "Step.h"
#include "StepPattern.h"
#include "StepStorage.h"
#include "TorvaMessageRoad.h"
#include "Track.h"
#include "VFixedString.h"
#include "VoiceManager.h"

#include <functional>

namespace {

using namespace TorvaTest;
using MT = MessageType::EMessageType;
using VFoundation::SValue;
using VFoundation::VObjectRef;

// The fixture gives this pad a gated layer in each engine it sets up. Tests use track 2 for ties
// that count, and track 9, which gets no such layer, for the one-shot side.
constexpr int kTrack = 2; // a pad that holds its notes
// In the layout "...xTTTx" step 5 lies in the middle of the chain 3 to 6, so an edit there shows
// whether it spreads both ways.
constexpr int kStep = 5;

// Fixture with a small language for steps. The helpers default to engine 0, pattern 0 and kTrack,
// so a test body names just what differs. An edit is arranged on the model, sent through Edit or
// Apply, and then checked on the model, on the returned recorder and, for the song, through
// SongHeard.
class PatternMessages : public MessageRoadTest
{
public:
    // Public: the rows of the tables arrange and check through them.
    void SetUp() override
    {
        // The base has to run first, because every line after it goes through m_torva.
        MessageRoadTest::SetUp();
        // What the song recorder hears is recorded, not acted on.
        m_torva->UseDoubleFor(Group::kSong);
        for (int e = 0; e < 8; ++e) HoldNotes(e, kTrack);
        FreshPattern(0, 0);
        // Closes the block of the set-up and drops what it recorded, so the first edit of a test
        // starts from an empty recorder.
        NewBlock();
    }

    // A pattern of 16 sixteenths with all 64 tracks in slot p, put in place
    // while the audio side rests.
    StepPattern& FreshPattern(int e, int p, bool withTracks = true)
    {
        // The new pattern is completed before the swap, so the slot never shows one that is half
        // built. The reference returned is read back from the slot, and a later FreshPattern on
        // the same slot puts another object there, so don't keep the reference across calls. With
        // withTracks false the track pointers stay null, which the pool tests depend on.
        auto pattern = VFoundation::MakeRef<StepPattern>();
        if (withTracks) pattern->AllocateAllTracks(16);
        VObjectRef<StepPattern> old;
        m_torva->GetEngine(e)->SwapPattern(static_cast<unsigned>(p), pattern, old);
        return Pattern(e, p);
    }
    // A pad with a gated layer: its ties count.
    void HoldNotes(int e, int pad)
    {
        Pad& target = *m_torva->GetPadPtr(e, pad);
        KitTest::AddLayer(target, 0).SetLayerPlaybackMode(Layer::Gated);
        // A fatal assertion in a helper ends the helper and not the test that called it. A failure
        // here is reported, but the set-up goes on with the next engine.
        ASSERT_FALSE(target.IsOneShotPad());
    }
    StepPattern& Pattern(int e = 0, int p = 0) { return *m_torva->GetEngine(e)->GetPatternPtr(static_cast<unsigned>(p)); }
    // Dereferences the track pointer, so the pattern must have that track. Tests on patterns
    // without tracks ask GetTrackPtr for the pointer instead.
    Track& TrackOf(int t = kTrack, int e = 0, int p = 0) { return *Pattern(e, p).GetTrackPtr(static_cast<unsigned>(t)); }
    Step& StepOf(int s, int t = kTrack, int e = 0, int p = 0) { return *TrackOf(t, e, p).GetStep(s); }
    // Steps on, and tied to their previous ones where marked 'T' ('x' on, '.' off).
    void Lay(const char* steps, int t = kTrack)
    {
        // The string ends the loop, so a short layout leaves the later steps as they were. A '.'
        // is skipped and not switched off: laying "x.x" over a used track adds steps 0 and 2 and
        // clears nothing. Start from FreshPattern when the whole track matters.
        for (int i = 0; steps[i]; ++i)
        {
            Step& step = StepOf(i, t);
            if (steps[i] == '.') continue;
            step.SetStepOn();
            if (steps[i] == 'T') step.SetTied();
        }
    }
    // The same notation read back from the model.
    std::string Read(int t = kTrack, int count = 16)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
        {
            const Step& step = StepOf(i, t);
            // On is tested before tied, so a step that is off reads '.' even if its tie is still
            // set. To check the tie of a step that is off, ask the step itself.
            text += !step.IsStepOn() ? '.' : step.IsTiedToPrevious() ? 'T' : 'x';
        }
        return text;
    }
    // A block between edits, so each may post its pattern-changed notice.
    void NewBlock()
    {
        // Running a block lets the pattern notice be posted again, and Take then discards what was
        // recorded up to here, so the next recorder holds the coming edit alone.
        m_host.ProcessReplacing(32);
        Take();
    }
    // Sent to engine 0, pattern 0, track kTrack, step kStep unless given.
    const RoadRecorder& Edit(uint32_t type, const SValue& v0 = {}, const SValue& v1 = {}, const SValue& v2 = {},
                             std::initializer_list<int32_t> indices = {0, kTrack, -1, 0, kTrack, kStep})
    {
        // The block comes before the message, which sets Edit apart from a bare Apply. Use Apply
        // when a block must not run between the arranging and the message, or when two edits are
        // meant to share a block. The indices run engine, pad, -1, pattern, track, step.
        NewBlock();
        return Apply(type, indices, v0, v1, v2);
    }
    SongSequencer& Song() { return *m_torva->GetSongEditorDelegate(); }
    // The types of what the song recorder heard, in order.
    std::vector<uint32_t> SongHeard()
    {
        // Reading also empties the record, for the other groups too. Each call therefore returns
        // what came since the last one, and several tests call it without using the result, just
        // to start from nothing.
        std::vector<uint32_t> types;
        for (int i = 0; i < m_torva->ReachedCount(); ++i)
            if (m_torva->ReachedAt(i).group == Group::kSong) types.push_back(m_torva->ReachedAt(i).type);
        m_torva->ClearReached();
        return types;
    }
    // Null means that no notice of this type was posted. Tests check for it before they read the
    // notice, or expect it when silence is the point.
    const SeenMessage* Notice(const RoadRecorder& taken, uint32_t type) { return taken.notices.Find(type); }
};

// A graph write the step pool cannot hold is refused, the step keeps its
// value, and the editor is told; with the pool full again the write lands
// and nothing is told.
TEST_F(PatternMessages, AWriteTheStepPoolCannotHoldTellsTheEditor)
{
    // Keeps each block that was drained, so that all of them can go back to the pool in the second
    // half of the test.
    std::vector<float*> drained;
    {
        // Draining runs until Take returns null. The scope ends with the inner braces, before the
        // edit is sent, so the message itself is not handled inside it.
        const StepStorage::AudioThreadScope audio;
        while (float* block = StepStorage::Take()) drained.push_back(block);
    }
    // The value is read before the edit and compared afterwards, so the check holds whatever the
    // default pan is.
    const float pan = StepOf(kStep).GetGraphStatus(Step::Pan);
    const SeenMessage* error = Notice(Edit(MT::e_setStepGraphState, Step::Pan, 0.875f, false), MT::e_displayErrorMessage);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->value[0], StepStorage::kRefusedEditError);
    EXPECT_EQ(StepOf(kStep).GetGraphStatus(Step::Pan), pan);

    // The blocks go back and the pool is refilled before the same edit is sent again. Without this
    // the second half would meet the empty pool once more.
    for (float* block : drained) StepStorage::Give(block);
    StepStorage::Refill();
    EXPECT_FALSE(Notice(Edit(MT::e_setStepGraphState, Step::Pan, 0.875f, false), MT::e_displayErrorMessage));
    // Exact comparison works here because 0.875 is 7/8, which a float holds without rounding.
    EXPECT_EQ(StepOf(kStep).GetGraphStatus(Step::Pan), 0.875f);
}

// --- every row that edits a whole pattern or one track

TEST_F(PatternMessages, EachPatternAndTrackRowChangesItsPartAndPostsItsNotices)
{
    // One edit and all that should follow from it. A null arrange or check is skipped. The notices
    // are compared as a whole list, so a missing one, an extra one or a changed order fails the
    // row.
    struct Row
    {
        const char* what;
        uint32_t type;
        SValue v0, v1;
        std::function<void(PatternMessages&)> arrange;
        std::function<void(PatternMessages&)> check;
        std::vector<uint32_t> notices;
    };
    auto& self = *this;
    // The lambdas capture nothing and get the fixture as an argument. Two rows send values out of
    // range: a resolution of kNumberOfResolutions leaves the pattern at Sixteenth and posts the
    // pattern notice in place of the setting notice, while a swap with pattern 24 posts nothing at
    // all.
    const std::vector<Row> rows = {
        {"lock", MT::e_lockPattern, {}, {}, nullptr,
         [](PatternMessages& t) { EXPECT_TRUE(t.Pattern().IsObjectLocked()); }, {MT::e_updatePattern}},
        {"clear", MT::e_clearPattern, {}, {}, [](PatternMessages& t) { t.Lay("x.x"); },
         [](PatternMessages& t) { EXPECT_EQ(t.Read(), "................"); },
         {MT::e_updateSelectedPatternChanged, MT::e_updatePattern}},
        {"clear all", MT::e_clearAllPatterns, {}, {},
         [](PatternMessages& t) {
             // Pattern 7 is not the one on view and the step sits on another track, so the row
             // shows that clearing reaches beyond the pattern the message names.
             t.FreshPattern(0, 7).GetTrackPtr(1)->GetStep(3)->SetStepOn();
             t.Lay("x");
         },
         [](PatternMessages& t) {
             EXPECT_FALSE(t.Pattern(0, 7).GetTrackPtr(1)->GetStep(3)->IsStepOn());
             EXPECT_EQ(t.Read(), "................");
         },
         {MT::e_updateSelectedPatternChanged, MT::e_updatePattern}},
        {"clear selected", MT::e_clearSelectedStepsInPattern, {}, {},
         [](PatternMessages& t) {
             t.Lay("xx");
             // Both steps are on but just the second is selected, so "xx" must become "x." and not
             // an empty track.
             t.StepOf(1).SetEditorSelected(true);
         },
         [](PatternMessages& t) { EXPECT_EQ(t.Read(), "x..............."); }, {MT::e_updatePattern}},
        {"step length", MT::e_setPatternStepLength, StepPattern::Eighth, {}, nullptr,
         [](PatternMessages& t) { EXPECT_EQ(t.Pattern().GetResolution(), StepPattern::Eighth); },
         {MT::e_updatePatternSetting}},
        {"step length beyond the table", MT::e_setPatternStepLength, StepPattern::kNumberOfResolutions, {}, nullptr,
         [](PatternMessages& t) { EXPECT_EQ(t.Pattern().GetResolution(), StepPattern::Sixteenth); },
         {MT::e_updatePattern}},
        {"step count", MT::e_setPatternStepCount, 12, {}, nullptr,
         [](PatternMessages& t) {
             EXPECT_EQ(t.Pattern().GetNumberOfSteps(), 12u);
             // A new step count also cuts the tracks: the 16-step track ends up 12 long with the
             // pattern.
             EXPECT_EQ(t.TrackOf().GetTrackLength(), 12u);
         },
         {MT::e_updatePatternSetting, MT::e_updatePattern}},
        {"mono mode", MT::e_setPatternMonoMode, true, {}, nullptr,
         [](PatternMessages& t) { EXPECT_TRUE(t.Pattern().IsMonoModeActive()); }, {MT::e_updatePatternSetting}},
        {"lock all tracks", MT::e_lockAllTracks, {}, {}, nullptr,
         [](PatternMessages& t) {
             for (int q = 0; q < 64; ++q) EXPECT_TRUE(t.TrackOf(q).IsObjectLocked()) << q;
         },
         {MT::e_updatePattern}},
        {"unlock all tracks", MT::e_unlockAllTracks, {}, {},
         [](PatternMessages& t) {
             // The first and the last track are locked, so a loop that stops short at either end
             // would show.
             t.TrackOf(0).Lock();
             t.TrackOf(63).Lock();
         },
         [](PatternMessages& t) {
             EXPECT_FALSE(t.TrackOf(0).IsObjectLocked());
             EXPECT_FALSE(t.TrackOf(63).IsObjectLocked());
         },
         {MT::e_updatePattern}},
        {"clear track", MT::e_clearTrack, {}, {},
         [](PatternMessages& t) {
             t.Lay("xxx");
             // Track 3 is a control: it must keep its step when kTrack is cleared.
             t.Lay("x", 3);
         },
         [](PatternMessages& t) {
             EXPECT_EQ(t.Read(), "................");
             EXPECT_EQ(t.Read(3), "x...............") << "the other tracks keep theirs";
         },
         {MT::e_updateTrack}},
        {"track mute", MT::e_setTrackMuteStatus, true, {}, nullptr,
         [](PatternMessages& t) { EXPECT_TRUE(t.TrackOf().IsMuted()); }, {MT::e_updatePattern}},
        {"track solo", MT::e_setTrackSoloStatus, true, {}, nullptr,
         [](PatternMessages& t) { EXPECT_TRUE(t.TrackOf().IsSoloed()); }, {MT::e_updatePattern}},
        {"one graph of the track back to default", MT::e_clearTrackAutomation, Step::Pan, {},
         [](PatternMessages& t) {
             t.StepOf(4).SetGraphStatus(Step::Pan, 0.9f);
             // A second graph is changed on the same step. It must stay at 0.9 while pan returns
             // to its default, so clearing one graph must not reset the step as a whole.
             t.StepOf(4).SetGraphStatus(Step::Octave, 0.9f);
         },
         [](PatternMessages& t) {
             EXPECT_FLOAT_EQ(t.StepOf(4).GetGraphStatus(Step::Pan), Step::GetDefaultValueOfStepGraphItem(Step::Pan));
             EXPECT_FLOAT_EQ(t.StepOf(4).GetGraphStatus(Step::Octave), 0.9f);
         },
         {MT::e_updateTrack}},
        {"every graph of the pattern back to default", MT::e_clearAllPatternAutomation, {}, {},
         [](PatternMessages& t) { t.StepOf(4, 9).SetGraphStatus(Step::Octave, 0.9f); },
         [](PatternMessages& t) {
             // The step is on track 9 although the message names kTrack, so the clearing has to
             // cover the pattern and not the addressed track.
             EXPECT_FLOAT_EQ(t.StepOf(4, 9).GetGraphStatus(Step::Octave), Step::GetDefaultValueOfStepGraphItem(Step::Octave));
         },
         {MT::e_updatePattern}},
        {"track length", MT::e_setTrackLength, 7, {}, nullptr,
         [](PatternMessages& t) { EXPECT_EQ(t.TrackOf().GetTrackLength(), 7u); }, {MT::e_updateTrack}},
        {"swap with pattern 4", MT::e_swapPatterns, 4, {},
         [](PatternMessages& t) { t.FreshPattern(0, 4).GetTrackPtr(kTrack)->GetStep(0)->SetStepOn(); },
         [](PatternMessages& t) {
             EXPECT_EQ(t.Read(), "x...............");
             // The index belongs to the slot and not to the object: the pattern that came from
             // slot 4 must report 0 once it sits in slot 0.
             EXPECT_EQ(t.Pattern().GetIndex(), 0u);
         },
         {MT::e_updatePatternStates, MT::e_updatePattern}},
        {"swap with pattern 24", MT::e_swapPatterns, 24, {}, nullptr, nullptr, {}},
        {"randomisation", MT::e_setGraphRandomisation, 0.8f, Step::Pan, nullptr,
         [](PatternMessages& t) { EXPECT_FLOAT_EQ(t.TrackOf().GetRandomisationAmount(Step::Pan), 0.8f); },
         {MT::e_updateTrackRandomisationChanged}},
        {"step selection", MT::e_setStepSelectionState, true, {}, [](PatternMessages& t) { t.Lay(".....x"); },
         [](PatternMessages& t) { EXPECT_TRUE(t.StepOf(kStep).IsEditorSelected()); }, {MT::e_updateTrack}},
        {"timing quantised, quietly", MT::e_quantizePatternTiming, false, {}, nullptr, nullptr, {}},
    };
    // Slot 0 is renewed for each row, and arranging comes before Edit, whose NewBlock drops
    // whatever the arranging caused. Slots 4 and 7 are not renewed, so a new row that uses another
    // slot has to put a fresh pattern there itself.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        self.FreshPattern(0, 0);
        if (row.arrange) row.arrange(self);
        const RoadRecorder& taken = Edit(row.type, row.v0, row.v1);
        if (row.check) row.check(self);
        EXPECT_EQ(Types(taken), row.notices);
    }
}

TEST_F(PatternMessages, TrackNoticesNameTheTrackAndItsStepsOnlyForThePatternOnView)
{
    Lay(".....x");
    const SeenMessage* notice = Notice(Edit(MT::e_setStepSelectionState, true), MT::e_updateTrack);
    ASSERT_NE(notice, nullptr);
    // The step index of the notice is -1 because the steps it covers are given in its values
    // instead.
    EXPECT_EQ((std::vector<int32_t>(notice->index, notice->index + 6)), (std::vector<int32_t>{0, kTrack, -1, 0, kTrack, -1}));
    // The values are the graph, the first step and the last step. A selection concerns no graph,
    // so the first value is -1, and one step gives the range 5 to 5.
    EXPECT_EQ((std::vector<double>(notice->value, notice->value + 3)), (std::vector<double>{-1, kStep, kStep}));
    notice = Notice(Edit(MT::e_x2PatternGraph, Step::Pan), MT::e_updateTrack);
    ASSERT_NE(notice, nullptr);
    // An edit of the whole track names its graph and the range 0 to 16. Here the end is the step
    // count, one past the last step 15, whereas the edits of single steps and chains give the last
    // step itself.
    EXPECT_EQ((std::vector<double>(notice->value, notice->value + 3)), (std::vector<double>{Step::Pan, 0, 16}));
    // Another pattern of the engine, and the current pattern of another engine.
    FreshPattern(0, 3);
    // Engine 0 is on view with its pattern 0, so clearing a track of pattern 3 posts nothing. The
    // next case names the current pattern of engine 1, which shows that being current in its own
    // engine is not enough.
    EXPECT_TRUE(Types(Edit(MT::e_clearTrack, {}, {}, {}, {0, kTrack, -1, 3, kTrack, -1})).empty());
    FreshPattern(1, 0);
    EXPECT_TRUE(Types(Edit(MT::e_clearTrack, {}, {}, {}, {1, kTrack, -1, 0, kTrack, -1})).empty());
}

TEST_F(PatternMessages, CarriedObjectsGoInAndWhatTheyReplaceIsHandedBack)
{
    // A new pattern: the running steps fit its length.
    auto incoming = VFoundation::MakeRef<StepPattern>();
    // The incoming pattern has 8 steps and its track 5 has 3, both shorter than the places set
    // below, so each running step has to be wrapped.
    incoming->AllocateAllTracks(8);
    incoming->SetNumberOfSteps(8, true);
    incoming->GetTrackPtr(5)->SetTrackLength(3);
    // Kept for its address alone: it is compared with what is handed back and is not read through
    // after the swap.
    const StepPattern* old = &Pattern();
    State(0).SetCurrentLimitedStep(13);
    State(0).SetCurrentStep(7, 5);
    NewBlock();
    const RoadRecorder& swapped = Apply(MT::e_setPattern, {0, -1, -1, 0}, incoming.get());
    EXPECT_EQ(&Pattern(), incoming.get());
    EXPECT_EQ(swapped.handedBack, std::vector<const VFoundation::VObject*>{old});
    // The pattern was at step 13, and 13 % 8 is 5. Track 5 was at its own step 7, and 7 % 3 is 1.
    // Track 6 had no place set for it here and follows the pattern to 5.
    EXPECT_EQ(State(0).GetCurrentLimitedStep(), 13 % 8);
    EXPECT_EQ(State(0).GetCurrentStep(5), 7 % 3) << "a shorter track keeps its own place";
    EXPECT_EQ(State(0).GetCurrentStep(6), 13 % 8);
    EXPECT_TRUE(State(0).NeedsResync());
    // The order is part of the check: the pattern notice comes both before and after the one for
    // the pattern states.
    EXPECT_EQ(Types(swapped), (std::vector<uint32_t>{MT::e_updatePattern, MT::e_updatePatternStates, MT::e_updatePattern}));

    // A pasted track, a name and a step.
    auto track = VFoundation::MakeRef<Track>(16);
    const Track* replaced = &TrackOf();
    NewBlock();
    const RoadRecorder& pasted = Apply(MT::e_pastePadTrack, {0, kTrack, -1, 0, kTrack}, track.get());
    EXPECT_EQ(&TrackOf(), track.get());
    // For a track, as for a pattern, the object that was sent stays in the model and the one it
    // replaced comes back.
    EXPECT_EQ(pasted.handedBack, std::vector<const VFoundation::VObject*>{replaced});

    auto name = VFoundation::MakeRef<VFoundation::VFixedString<64>>();
    name->SetText("Verse");
    const RoadRecorder& named = Apply(MT::e_setPatternName, {0, -1, -1, 0}, name.get());
    EXPECT_STREQ(Pattern().GetNameOfPattern().CString(), "Verse");
    // A name works the other way round: the pattern takes over the text, and the object handed
    // back is the very one that was sent. The step below behaves the same, its state and graph
    // arriving in the existing step.
    EXPECT_EQ(named.handedBack, std::vector<const VFoundation::VObject*>{name.get()});
    EXPECT_EQ(Types(named), std::vector<uint32_t>{MT::e_updatePatternName});

    auto step = VFoundation::MakeRef<Step>();
    step->SetStepOn();
    step->SetGraphStatus(Step::Pan, 0.25f);
    NewBlock();
    const RoadRecorder& set = Apply(MT::e_setStepState, {0, kTrack, -1, 0, kTrack, kStep}, step.get());
    EXPECT_TRUE(StepOf(kStep).IsStepOn());
    EXPECT_FLOAT_EQ(StepOf(kStep).GetGraphStatus(Step::Pan), 0.25f);
    EXPECT_EQ(set.handedBack, std::vector<const VFoundation::VObject*>{step.get()});
    EXPECT_EQ(Types(set), std::vector<uint32_t>{MT::e_updateTrack});

    // Out of range: nothing changes and the object still goes back.
    auto stray = VFoundation::MakeRef<StepPattern>();
    // The three rows are engine 8, pattern 24 and engine -1. The same object can be sent three
    // times because each refused message gives it back.
    for (std::initializer_list<int32_t> indices :
         {std::initializer_list<int32_t>{8, -1, -1, 0}, {0, -1, -1, 24}, {-1, -1, -1, 0}})
    {
        const RoadRecorder& ignored = Apply(MT::e_setPattern, indices, stray.get());
        EXPECT_EQ(ignored.handedBack, std::vector<const VFoundation::VObject*>{stray.get()});
        EXPECT_TRUE(Types(ignored).empty());
    }
    // Track 64 is one past the last track, 63. The two lines after it try a step below zero and
    // one far beyond the 16 the track has.
    EXPECT_EQ(Apply(MT::e_setStepOn, {0, 64, -1, 0, 64, 0}, 1.0f).notices.Count(), 0);
    EXPECT_EQ(Apply(MT::e_setStepOn, {0, kTrack, -1, 0, kTrack, -1}, 1.0f).notices.Count(), 0);
    EXPECT_EQ(Apply(MT::e_setStepOn, {0, kTrack, -1, 0, kTrack, 999}, 1.0f).notices.Count(), 0);
}

// --- steps and their ties

TEST_F(PatternMessages, TurningAStepOffWithLinkageTakesItsWholeChain)
{
    // Each layout is a whole track before and after one step-off. In "...xTTTx" step 3 heads a
    // chain that runs to step 6, and step 7 is a head of its own.
    struct Case
    {
        const char* what;
        const char* before;
        int step;
        bool linkage;
        const char* after;
    } cases[] = {
        {"from the middle of a chain", "...xTTTx", 5, true, ".......x........"},
        {"a chain without a head", "....TTTx", 5, true, ".......x........"},
        {"without linkage", "...xTTTx", 5, false, "...xT.Tx........"},
        {"the head alone", "...xTTTx", 3, true, ".......x........"},
    };
    // With linkage, step 5 takes steps 3 to 6 and leaves 7. In "....TTTx" the walk back finds no
    // head and stops at the step that is off, so 4 to 6 go. Without linkage step 5 goes alone, and
    // step 6 keeps its tie although the step before it is now off.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FreshPattern(0, 0);
        Lay(c.before);
        const RoadRecorder& taken = Edit(MT::e_setStepOff, c.linkage, {}, {}, {0, kTrack, -1, 0, kTrack, c.step});
        EXPECT_EQ(Read(), c.after);
        EXPECT_EQ(Types(taken), std::vector<uint32_t>{MT::e_updateTrack});
    }
    // On a one-shot pad only the step goes.
    FreshPattern(0, 0);
    // Pad 9 was never given a gated layer. The message asks for linkage, yet the result is the one
    // of the case without linkage above.
    Lay("...xTTTx", 9);
    Edit(MT::e_setStepOff, true, {}, {}, {0, 9, -1, 0, 9, 5});
    EXPECT_EQ(Read(9), "...xT.Tx........");
    // A step selected in the editor takes every selected step with it.
    FreshPattern(0, 0);
    // Steps 0 and 3 are selected and step 1 is not. The edit names step 0, so 0 and 3 go off and
    // ".x" is left.
    Lay("xx.x");
    StepOf(0).SetEditorSelected(true);
    StepOf(3).SetEditorSelected(true);
    Edit(MT::e_setStepOff, true, {}, {}, {0, kTrack, -1, 0, kTrack, 0});
    EXPECT_EQ(Read(), ".x..............");
}

TEST_F(PatternMessages, StepOnTiesOnlyOnPadsThatHoldTheirNotes)
{
    // The three values are volume, duration and tie, in that order.
    Edit(MT::e_setStepOn, 0.6f, 0.3f, true);
    EXPECT_TRUE(StepOf(kStep).IsStepOn());
    EXPECT_FLOAT_EQ(StepOf(kStep).GetGraphStatus(Step::Volume), 0.6f);
    EXPECT_FLOAT_EQ(StepOf(kStep).GetGraphStatus(Step::Duration), 0.3f);
    EXPECT_TRUE(StepOf(kStep).IsTiedToPrevious());
    // Pad 9 has no layer that holds: a one-shot pad.
    StepOf(kStep, 9).SetTied();
    // The duration is noted before the edit, since a one-shot pad must keep its own and not take
    // the 0.3 that is sent.
    const float duration = StepOf(kStep, 9).GetGraphStatus(Step::Duration);
    Edit(MT::e_setStepOn, 0.6f, 0.3f, true, {0, 9, -1, 0, 9, kStep});
    EXPECT_TRUE(StepOf(kStep, 9).IsStepOn());
    EXPECT_FLOAT_EQ(StepOf(kStep, 9).GetGraphStatus(Step::Volume), 0.6f);
    EXPECT_FLOAT_EQ(StepOf(kStep, 9).GetGraphStatus(Step::Duration), duration);
    // The tie was set beforehand, so this shows that the edit removes an existing tie and does not
    // merely decline to add one.
    EXPECT_FALSE(StepOf(kStep, 9).IsTiedToPrevious());
}

TEST_F(PatternMessages, AGraphValueSpreadsAlongTheTieChainButDurationAndLinkStayOnTheStep)
{
    // The fields changed, first and last describe one result twice: the steps that hold the new
    // value in the model, and the range that the notice reports. Pan sent to step 5 covers 3 to 6,
    // while duration stays on 5 even on a pad whose ties count.
    struct Case
    {
        const char* what;
        int graph;
        int track;
        std::vector<int> changed;
        double first, last;
    } cases[] = {
        {"pan along the chain", Step::Pan, kTrack, {3, 4, 5, 6}, 3, 6},
        {"duration on the step", Step::Duration, kTrack, {5}, 5, 5},
        {"a one-shot pad", Step::Pan, 9, {5}, 5, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FreshPattern(0, 0);
        Lay("...xTTTx", c.track);
        const RoadRecorder& taken =
            Edit(MT::e_setStepGraphState, c.graph, 0.125f, true, {0, c.track, -1, 0, c.track, 5});
        // The loop covers every step that was laid, including step 7. That step is on and next to
        // the chain but heads its own, so it must not change.
        for (int i = 0; i < 8; ++i)
        {
            const bool changed = std::find(c.changed.begin(), c.changed.end(), i) != c.changed.end();
            // The equality is exact because 0.125 is 1/8, which a float holds without rounding.
            EXPECT_EQ(StepOf(i, c.track).GetGraphStatus(static_cast<Step::StepGraphItems>(c.graph)) == 0.125f, changed)
                << i;
        }
        const SeenMessage* notice = Notice(taken, MT::e_updateTrack);
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->value[0], c.graph);
        EXPECT_EQ(notice->value[1], c.first);
        EXPECT_EQ(notice->value[2], c.last);
    }
    // Without linkage only the step changes; the notice is the pattern's.
    FreshPattern(0, 0);
    Lay("...xTTTx");
    EXPECT_EQ(Types(Edit(MT::e_setStepGraphState, Step::Pan, 0.125f, false)), std::vector<uint32_t>{MT::e_updatePattern});
    // Step 4 belongs to the same chain as step 5, so its default pan shows that nothing spread.
    EXPECT_FLOAT_EQ(StepOf(4).GetGraphStatus(Step::Pan), Step::GetDefaultValueOfStepGraphItem(Step::Pan));
    // A velocity edit of a selected step moves every selected step by as much.
    FreshPattern(0, 0);
    Lay("x....x");
    for (int i : {0, 5})
    {
        StepOf(i).SetGraphStatus(Step::Volume, 0.5f);
        StepOf(i).SetEditorSelected(true);
    }
    // The two selected steps now differ, which lets the test tell a shared change from a shared
    // value. Step 5 goes from 0.5 to 0.75, a rise of 0.25, so step 0 must go from 0.25 to 0.5 and
    // not to 0.75.
    StepOf(0).SetGraphStatus(Step::Volume, 0.25f);
    Edit(MT::e_setStepVelocity, 0.75f);
    EXPECT_FLOAT_EQ(StepOf(5).GetGraphStatus(Step::Volume), 0.75f);
    EXPECT_FLOAT_EQ(StepOf(0).GetGraphStatus(Step::Volume), 0.5f);
}

TEST_F(PatternMessages, InMonoModeAStepThatComesOnSilencesTheOtherTracksThere)
{
    Pattern().SetMonoModeActive(true);
    // Tracks on both sides of kTrack are on at the same step, and track 9 gets a lock so that it
    // is left out of the silencing.
    for (int t : {1, 7, 9}) StepOf(kStep, t).SetStepOn();
    TrackOf(9).Lock();
    // The shift is changed on track 1 alone. Finding 0.7 on the new step therefore means that it
    // came from the first track silenced and not from track 7.
    StepOf(kStep, 1).SetGraphStatus(Step::Shift, 0.7f);
    const RoadRecorder& taken = Edit(MT::e_setStepOn, 1.0f, 0.5f, false);
    EXPECT_FALSE(StepOf(kStep, 1).IsStepOn());
    EXPECT_FALSE(StepOf(kStep, 7).IsStepOn());
    EXPECT_TRUE(StepOf(kStep, 9).IsStepOn()) << "a locked track keeps its step";
    EXPECT_FLOAT_EQ(StepOf(kStep).GetGraphStatus(Step::Shift), 0.7f) << "the first silenced step's timing";
    std::vector<int> tracks;
    for (int i = 0; i < taken.notices.Count(); ++i) tracks.push_back(taken.notices.At(i).index[4]);
    // There is one notice for each track that changed, in track order, with the edited track in
    // its place between the others. The locked track 9 has none.
    EXPECT_EQ(tracks, (std::vector<int>{1, kTrack, 7}));
}

TEST_F(PatternMessages, LocksRefuseEditsWithAtMostThePatternNotice)
{
    // With patternLock true the pattern is locked, otherwise just kTrack. The answer differs by
    // edit: velocity and mono mode post nothing under a pattern lock, and velocity on a locked
    // track posts the track notice where the others post the pattern's.
    struct Case
    {
        const char* what;
        uint32_t type;
        SValue v0, v1, v2;
        bool patternLock;
        std::vector<uint32_t> notices;
    } cases[] = {
        {"step on, pattern", MT::e_setStepOn, 1.0f, 0.5f, true, true, {MT::e_updatePattern}},
        {"step off, pattern", MT::e_setStepOff, true, {}, {}, true, {MT::e_updatePattern}},
        {"step off, track", MT::e_setStepOff, false, {}, {}, false, {MT::e_updatePattern}},
        {"graph, pattern", MT::e_setStepGraphState, Step::Pan, 0.1f, true, true, {MT::e_updatePattern}},
        {"graph, track", MT::e_setStepGraphState, Step::Pan, 0.1f, true, false, {MT::e_updatePattern}},
        {"velocity, pattern", MT::e_setStepVelocity, 0.1f, {}, {}, true, {}},
        {"velocity, track", MT::e_setStepVelocity, 0.1f, {}, {}, false, {MT::e_updateTrack}},
        {"step count, pattern", MT::e_setPatternStepCount, 32, {}, {}, true, {MT::e_updatePattern}},
        {"step length, pattern", MT::e_setPatternStepLength, StepPattern::Eighth, {}, {}, true, {MT::e_updatePattern}},
        {"sync mode, pattern", MT::e_setPatternSyncMode, StepPattern::Gate, {}, {}, true, {MT::e_updatePattern}},
        {"mono mode, pattern", MT::e_setPatternMonoMode, true, {}, {}, true, {}},
        {"track length, pattern", MT::e_setTrackLength, 3, {}, {}, true, {MT::e_updatePattern}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FreshPattern(0, 0);
        Lay("...xTTTx");
        // Volume is set away from its default and from the values that the rows send, so a write
        // that slipped through would be seen.
        StepOf(kStep).SetGraphStatus(Step::Volume, 0.9f);
        if (c.patternLock)
            Pattern().Lock();
        else
            TrackOf().Lock();
        EXPECT_EQ(Types(Edit(c.type, c.v0, c.v1, c.v2)), c.notices);
        // Every row checks everything that any row could change, not just its own target. The
        // values expected are those of a fresh pattern: 16 steps, Sixteenth, Sync and no mono
        // mode.
        EXPECT_EQ(Read(), "...xTTTx........");
        EXPECT_FLOAT_EQ(StepOf(kStep).GetGraphStatus(Step::Volume), 0.9f);
        EXPECT_FLOAT_EQ(StepOf(kStep).GetGraphStatus(Step::Pan), Step::GetDefaultValueOfStepGraphItem(Step::Pan));
        EXPECT_EQ(Pattern().GetNumberOfSteps(), 16u);
        EXPECT_EQ(Pattern().GetResolution(), StepPattern::Sixteenth);
        EXPECT_EQ(Pattern().GetSyncMode(), StepPattern::Sync);
        EXPECT_FALSE(Pattern().IsMonoModeActive());
        EXPECT_EQ(TrackOf().GetTrackLength(), 16u);
    }
}

TEST_F(PatternMessages, LockTrackFollowsThePadSelectionWhenThePadIsInIt)
{
    // The mask has bits 3 and 5 set. A lock sent to pad 3 finds its bit in the mask and so covers
    // track 5 as well, while pad 6 has no bit there and is locked by itself.
    m_torva->SetPadSelections(0, {3, (1ul << 3) | (1ul << 5)});
    Take();
    Edit(MT::e_lockTrack, true, {}, {}, {0, 3, -1, 0, 3});
    for (int t = 0; t < 8; ++t) EXPECT_EQ(TrackOf(t).IsObjectLocked(), t == 3 || t == 5) << t;
    Edit(MT::e_lockTrack, true, {}, {}, {0, 6, -1, 0, 6});
    EXPECT_TRUE(TrackOf(6).IsObjectLocked());
    EXPECT_FALSE(TrackOf(7).IsObjectLocked()) << "pad 6 is not selected: it alone";
}

// --- tracks from the pool

TEST_F(PatternMessages, MissingTracksComeFromThePoolWithTheirNoticeWhetherOnViewOrNot)
{
    MemoryManager& memory = *m_torva->GetMemoryManager();
    // The pool is filled first, because each of the two patterns will draw 64 tracks from it.
    memory.DoPoolAllocation();
    FreshPattern(0, 5, false);
    FreshPattern(0, 0, false);
    for (int p : {0, 5})
    {
        SCOPED_TRACE(p);
        const RoadRecorder& taken = Edit(MT::e_lockAllTracks, {}, {}, {}, {0, -1, -1, p});
        // The edit names no single track, so it needs all 64, and each one created is announced.
        EXPECT_EQ(taken.notices.CountOf(MT::e_updateTrackAllocated), 64);
        for (int t = 0; t < 64; ++t)
        {
            ASSERT_NE(Pattern(0, p).GetTrackPtr(static_cast<unsigned>(t)), nullptr);
            EXPECT_TRUE(Pattern(0, p).GetTrackPtr(static_cast<unsigned>(t))->IsObjectLocked());
            // The allocation notices take the first 64 places, in track order, so notice t speaks
            // of track t. They name the pattern the tracks went into, also for pattern 5, which is
            // not on view.
            EXPECT_EQ(taken.notices.At(t).index[3], p);
            EXPECT_EQ(taken.notices.At(t).index[4], t);
        }
        // The round just done took 64 tracks. Filling up again gives the next pattern its full
        // set.
        memory.DoPoolAllocation();
    }
    // A pooled track ends with the pattern.
    FreshPattern(0, 0, false);
    // The length is changed while the pattern has no tracks, so the 12 found on the track below
    // must have been applied when it was drawn from the pool.
    Pattern().SetNumberOfSteps(12, false);
    Edit(MT::e_setStepOn, 1.0f, 0.5f, false);
    EXPECT_EQ(TrackOf().GetTrackLength(), 12u);
    EXPECT_EQ(TrackOf().GetNumberOfSteps(), 12u);
}

TEST_F(PatternMessages, AnEmptyPoolSkipsTheTrackUntilTheNextTickRefillsIt)
{
    MemoryManager& memory = *m_torva->GetMemoryManager();
    // The pulled tracks are held here to the end of the test. Pulling goes on until the pool
    // returns a null reference.
    std::vector<VObjectRef<Track>> taken;
    while (VObjectRef<Track> track = memory.PullPatternTrack()) taken.push_back(std::move(track));
    FreshPattern(0, 0, false);
    // One set of values and indices serves all these types, because the point is that each of them
    // copes with a track that is not there: no allocation notice and no track afterwards.
    for (uint32_t type : {MT::e_lockAllTracks, MT::e_setStepOn, MT::e_setStepOff, MT::e_setStepGraphState,
                          MT::e_setStepVelocity, MT::e_setTrackLength, MT::e_clearTrack, MT::e_setTrackMuteStatus,
                          MT::e_lockTrack, MT::e_setGraphRandomisation, MT::e_setInstoMIDIGraphValue})
    {
        SCOPED_TRACE(MessageType::kMessageTypeStrings[type]);
        // Edit runs an audio block before its message, and the pool is still empty afterwards. The
        // explicit DoPoolAllocation below is what makes tracks available again.
        const RoadRecorder& done = Edit(type, 1.0f, 0.5f, true);
        EXPECT_EQ(done.notices.CountOf(MT::e_updateTrackAllocated), 0);
        for (unsigned t = 0; t < 64; ++t) EXPECT_EQ(Pattern().GetTrackPtr(t), nullptr);
    }
    memory.DoPoolAllocation();
    // The same pattern and the same kind of edit as in the loop: the earlier failure leaves
    // nothing behind that keeps the track from being drawn now.
    Edit(MT::e_setStepOn, 1.0f, 0.5f, false);
    EXPECT_TRUE(StepOf(kStep).IsStepOn());
}

// --- starting, stopping, powering and selecting patterns

TEST_F(PatternMessages, PowerOnBetweenStepsSuppressesThePadsOfSyncAndGatePatterns)
{
    // Positions are in quarter notes, so a sixteenth is 0.25 long. 4.125 is halfway through a
    // step, and 4.25 is exactly on one. 4.2501 is 0.05 ms late at tempo 120 and still counts as
    // being on the step.
    struct Case
    {
        StepPattern::SyncMode mode;
        double position;
        bool suppressed;
    } cases[] = {
        {StepPattern::Sync, 4.125, true},   {StepPattern::Gate, 4.125, true},   {StepPattern::Trigger, 4.125, false},
        {StepPattern::Shot, 4.125, false},  {StepPattern::Sync, 4.25, false},   {StepPattern::Sync, 4.2501, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mode << " at " << c.position);
        FreshPattern(0, 0).SetSyncMode(c.mode);
        // Suppression is cleared on all pads, since an earlier case may have left it set and would
        // then pass for the result of this one.
        for (int pad = 0; pad < 64; ++pad) State(0).SetPadSuppressed(0, pad);
        State(0).SetPatternPower(false);
        Time().SetTempo(120.0);
        Time().SetSubBlockPosition(c.position);
        // Apply and not Edit, so that no block runs between setting the position and the message
        // that depends on it.
        const RoadRecorder& taken = Apply(MT::e_setPatternPowerState, {0}, true, false);
        EXPECT_TRUE(State(0).IsPatternPowerOn());
        for (int pad : {0, 31, 63}) EXPECT_EQ(State(0).GetPadSupression(pad), c.suppressed ? 1 : 0) << pad;
        const SeenMessage* power = Notice(taken, MT::e_updateEnginePatternPowerChanged);
        ASSERT_NE(power, nullptr);
        EXPECT_EQ(power->value[0], 1.0);
    }
    // A power that does not change posts only the pattern notice.
    NewBlock();
    // The power is on from the last case, so this message changes nothing. The new block is needed
    // for the pattern notice to be posted again.
    EXPECT_EQ(Types(Apply(MT::e_setPatternPowerState, {0}, true, false)), std::vector<uint32_t>{MT::e_updatePattern});
}

TEST_F(PatternMessages, TheSongRecorderHearsStartsStopsAndPowerInOrder)
{
    FreshPattern(0, 0).SetSyncMode(StepPattern::Gate);
    State(0).SetPatternPower(false);
    State(0).SetGateEnabled(false);
    Time().SetSubBlockPosition(2.0);
    // Empties the record, so that the list checked below starts with the power message.
    SongHeard();
    Apply(MT::e_setPatternPowerState, {0}, true, false);
    Apply(MT::e_startPattern, {0, -1, -1, 0}, false, EngineState::kNoPhaseResync);
    EXPECT_TRUE(State(0).IsGateEnabled());
    // A player's stop stops a Gate pattern.
    Apply(MT::e_stopPattern, {0, -1, -1, 0}, false);
    EXPECT_FALSE(State(0).IsGateEnabled());
    Apply(MT::e_startPattern, {0, -1, -1, 0}, false, EngineState::kNoPhaseResync);
    // The gate is still open when the power goes. The stop has to be heard before the power
    // change, which is why the list ends with stopped and then power.
    Apply(MT::e_setPatternPowerState, {0}, false, false);
    EXPECT_EQ(SongHeard(), (std::vector<uint32_t>{MT::e_updatePatternPower, MT::e_updatePatternStarted,
                                                  MT::e_updatePatternStopped, MT::e_updatePatternStarted,
                                                  MT::e_updatePatternStopped, MT::e_updatePatternPower}));
    // Power off: starts and stops are not heard.
    Apply(MT::e_startPattern, {0, -1, -1, 0}, false, EngineState::kNoPhaseResync);
    EXPECT_TRUE(SongHeard().empty());

    // A player's stop leaves a Sync pattern running; the song's stops it.
    FreshPattern(0, 0).SetSyncMode(StepPattern::Sync);
    // The power was switched off above, and starts and stops are not heard without it. It is put
    // back before the record is emptied.
    Apply(MT::e_setPatternPowerState, {0}, true, false);
    SongHeard();
    State(0).SetGateEnabled(true);
    Apply(MT::e_stopPattern, {0, -1, -1, 0}, false);
    EXPECT_TRUE(State(0).IsGateEnabled());
    EXPECT_TRUE(SongHeard().empty());
    // Same message as before with the flag set: true marks it as the song's, and that is what
    // closes the gate of a Sync pattern.
    Apply(MT::e_stopPattern, {0, -1, -1, 0}, true);
    EXPECT_FALSE(State(0).IsGateEnabled());
    EXPECT_EQ(SongHeard(), std::vector<uint32_t>{MT::e_updatePatternStopped});
}

TEST_F(PatternMessages, StartByModeRestartsTheStepsOrKeepsThePlaceAndAPhaseResyncs)
{
    // The two flags are independent. Trigger and Shot go back to the first step, Gate and Shot are
    // heard by the song recorder, and Sync does neither, though its gate opens like the others.
    struct Case
    {
        StepPattern::SyncMode mode;
        bool restarts;
        bool heard;
    } cases[] = {{StepPattern::Sync, false, false},
                 {StepPattern::Trigger, true, false},
                 {StepPattern::Gate, false, true},
                 {StepPattern::Shot, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        FreshPattern(0, 0).SetSyncMode(c.mode);
        State(0).SetPatternPower(true);
        State(0).SetGateEnabled(false);
        State(0).SetNeedsResync(false);
        State(0).SetCurrentStep(9);
        // Track 4 gets a place and a looping state of its own, so a restart has to reset the
        // tracks too and not just the pattern's step.
        State(0).SetCurrentStep(9, 4);
        State(0).SetTrackLooping(true, 4);
        SongHeard();
        Apply(MT::e_startPattern, {0, -1, -1, 0}, false, EngineState::kNoPhaseResync);
        EXPECT_TRUE(State(0).IsGateEnabled());
        EXPECT_EQ(State(0).NeedsResync(), c.restarts);
        EXPECT_EQ(State(0).GetCurrentStep(), c.restarts ? 0 : 9);
        EXPECT_EQ(State(0).GetCurrentStep(4), c.restarts ? 0 : 9);
        EXPECT_EQ(State(0).IsTrackLooping(4), !c.restarts);
        EXPECT_EQ(SongHeard().size(), c.heard ? 1u : 0u);
        // With a phase the song places the pattern; no resync on top.
        Apply(MT::e_startPattern, {0, -1, -1, 0}, true, 1.5);
        // The expected phase comes from the sequencer's own conversion for engine 0 and pattern 0,
        // so the test checks that the start uses it and does not repeat its arithmetic.
        EXPECT_DOUBLE_EQ(State(0).GetPhaseResync(), Song().ConvertPartPhaseToLastPlayPosition(0, 0, 1.5));
        // After a Trigger or Shot pattern the first start left the resync flag on. The start with
        // a phase must therefore also take it back.
        EXPECT_FALSE(State(0).NeedsResync());
    }
}

TEST_F(PatternMessages, SelectingAPatternFollowsTheModeOfThePatternLeft)
{
    // The mode of the pattern that is left decides, as pattern 3 is a fresh Sync pattern in every
    // case. Leaving Sync or Trigger keeps the gate open, and while playing the stop is followed by
    // a start. Leaving Gate or Shot closes it, so just the stop is heard.
    struct Case
    {
        StepPattern::SyncMode left;
        bool playing;
        bool gate;                  // after
        bool restarts;
        std::vector<uint32_t> heard; // besides the arming of the song
        // Playback stands at 5.5 quarter notes and a bar of 16 sixteenths is 4 long. Leaving Sync
        // or Gate puts the trigger at the start of the running bar, 4.0. Leaving Trigger or Shot
        // puts it at the moment of the selection, 5.5.
        double trigger;
    } cases[] = {
        {StepPattern::Sync, true, true, false, {MT::e_updatePatternStopped, MT::e_updatePatternStarted}, 4.0},
        {StepPattern::Trigger, true, true, true, {MT::e_updatePatternStopped, MT::e_updatePatternStarted}, 5.5},
        {StepPattern::Gate, true, false, false, {MT::e_updatePatternStopped}, 4.0},
        {StepPattern::Shot, true, false, false, {MT::e_updatePatternStopped}, 5.5},
        {StepPattern::Sync, false, true, false, {}, 4.0},
        {StepPattern::Trigger, false, true, true, {}, 5.5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.left << (c.playing ? " playing" : " stopped"));
        FreshPattern(0, 0).SetSyncMode(c.left);
        FreshPattern(0, 3); // 16 sixteenths: one bar
        // The case before ended on pattern 3, so pattern 0 has to be made current again for there
        // to be something to leave.
        State(0).SetCurrentPattern(0);
        State(0).SetPatternPower(true);
        State(0).SetGateEnabled(true);
        State(0).SetNeedsResync(false);
        State(0).SetCurrentStep(9);
        Time().SetPlaying(c.playing);
        Time().SetSubBlockPosition(5.5);
        SongHeard();
        const RoadRecorder& taken = Apply(MT::e_selectPattern, {0, -1, -1, 3}, false);
        EXPECT_EQ(State(0).GetCurrentPattern(), 3);
        EXPECT_EQ(State(0).IsGateEnabled(), c.gate);
        EXPECT_EQ(State(0).NeedsResync(), c.restarts);
        EXPECT_EQ(State(0).GetCurrentStep(), c.restarts ? 0 : 9);
        EXPECT_DOUBLE_EQ(State(0).GetPatternTriggerPPQPos(), c.trigger);
        std::vector<uint32_t> heard = SongHeard();
        // Stops the test before front() and erase() would touch an empty list. The arming comes
        // first in every case and is taken off, so the table lists the rest.
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.front(), MT::e_songArmRecord);
        heard.erase(heard.begin());
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(Types(taken), std::vector<uint32_t>{MT::e_updateSelectedPatternChanged});
    }
    Time().SetPlaying(false);
    // The song's own selection arms nothing; another engine's posts no notice.
    SongHeard();
    EXPECT_TRUE(Types(Apply(MT::e_selectPattern, {2, -1, -1, 1}, true)).empty());
    EXPECT_EQ(State(2).GetCurrentPattern(), 1);
    EXPECT_TRUE(State(2).DidSongTriggerCurrentPattern());
    EXPECT_TRUE(SongHeard().empty());
}

TEST_F(PatternMessages, SyncModeChangesOpenOrCloseTheGate)
{
    // The gate starts closed in every case. Going from Gate or Shot to Sync or Trigger opens it
    // and is heard as a start. Going from Sync to Shot is heard as a stop even though the gate was
    // closed already, and Sync to Trigger changes neither.
    struct Case
    {
        StepPattern::SyncMode from, to;
        bool gate;
        std::vector<uint32_t> heard;
    } cases[] = {
        {StepPattern::Gate, StepPattern::Sync, true, {MT::e_updatePatternStarted}},
        {StepPattern::Shot, StepPattern::Trigger, true, {MT::e_updatePatternStarted}},
        {StepPattern::Sync, StepPattern::Shot, false, {MT::e_updatePatternStopped}},
        {StepPattern::Sync, StepPattern::Trigger, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        FreshPattern(0, 0).SetSyncMode(c.from);
        State(0).SetPatternPower(true);
        State(0).SetGateEnabled(false);
        SongHeard();
        // A change of sync mode posts no notice to the editor, not even the pattern notice that a
        // refused change on a locked pattern gives.
        EXPECT_TRUE(Types(Edit(MT::e_setPatternSyncMode, c.to)).empty());
        EXPECT_EQ(Pattern().GetSyncMode(), c.to);
        EXPECT_EQ(State(0).IsGateEnabled(), c.gate);
        EXPECT_EQ(SongHeard(), c.heard);
    }
}

TEST_F(PatternMessages, TwoPatternEditsInOneBlockPostThePatternNoticeOnce)
{
    NewBlock();
    // Both messages are queued before Drain handles them, so they are sure to fall into one block.
    // Apply drains by itself and would show the same limit, as the next check does.
    Send(MT::e_lockPattern, {0, -1, -1, 0});
    Send(MT::e_quantizePatternVelocity, {0, -1, -1, 0});
    Drain();
    EXPECT_EQ(Types(Take()), std::vector<uint32_t>{MT::e_updatePattern});
    EXPECT_TRUE(Types(Apply(MT::e_lockPattern, {0, -1, -1, 0})).empty()) << "still the same block";
    NewBlock();
    const SeenMessage* notice = Notice(Apply(MT::e_lockPattern, {0, -1, -1, 0}), MT::e_updatePattern);
    ASSERT_NE(notice, nullptr);
    // The pattern notice carries the current pad and pattern of the engine, not the -1 that the
    // message had in the pad's place.
    EXPECT_EQ((std::vector<int32_t>(notice->index, notice->index + 4)),
              (std::vector<int32_t>{0, State(0).GetCurrentPad(), -1, State(0).GetCurrentPattern()}));
}

// --- live graph recording

TEST_F(PatternMessages, LiveGraphValuesGoIntoThePlayingStepOrShapeLiveNotes)
{
    Lay("...xT");
    // Step 4 is the playing one and is tied to step 3, so a recorded value has to reach both.
    State(0).SetCurrentLimitedStep(4);
    State(0).SetGateEnabled(true);
    Time().SetRecording(true);
    Apply(MT::e_setInstoMIDIGraphValue, {0, kTrack, -1, 0, kTrack}, 0.5f, Step::Pan);
    EXPECT_FLOAT_EQ(StepOf(4).GetGraphStatus(Step::Pan), 0.5f);
    EXPECT_FLOAT_EQ(StepOf(3).GetGraphStatus(Step::Pan), 0.5f) << "along the tie";
    // From the editor: the current pad's first automation lane shown.
    m_torva->SelectPad(0, kTrack);
    // Octave is a different graph from the pan used above. The message names neither track nor
    // graph, so a value found in Octave on track 2 shows that both were taken from the selected
    // pad and its visible lane.
    const uint32_t lanes[] = {Step::Octave};
    State(0).SetTrackAutomationType(kTrack, lanes, 1);
    State(0).SetTrackAutomationVisible(true, kTrack);
    Take();
    EXPECT_EQ(Types(Apply(MT::e_setInstoGraphValue, {0, -1, -1, 0}, 0.25f)), std::vector<uint32_t>{MT::e_updateGraphRecord});
    EXPECT_FLOAT_EQ(StepOf(4).GetGraphStatus(Step::Octave), 0.25f);
    // Not recording, pattern power off: the value shapes notes played live.
    Time().SetRecording(false);
    State(0).SetPatternPower(false);
    // The step holds 0.5 from the recording above. It is noted so that the 0.75 sent next can be
    // shown not to reach it.
    const auto before = StepOf(4).GetGraphStatus(Step::Pan);
    Apply(MT::e_setInstoMIDIGraphValue, {0, kTrack, -1, 0, kTrack}, 0.75f, Step::Pan);
    EXPECT_FLOAT_EQ(StepOf(4).GetGraphStatus(Step::Pan), before);
    // The probe stands at the voice side and keeps the last such call, so the value can be seen
    // arriving there with its graph and its pad.
    const auto& dummy = m_probe.GetCalls().lastDummyStepGraph;
    EXPECT_EQ(dummy.item, Step::Pan);
    EXPECT_FLOAT_EQ(dummy.value, 0.75f);
    EXPECT_EQ(dummy.pad, kTrack);
}

// --- the sequencer sees an erased step

TEST_F(PatternMessages, AStepErasedWhilePlayingIsOffWhenThePatternComesRound)
{
    VoiceProbe& voices = m_probe;
    Lay("x...x...x...x...", 1);
    State(0).SetPatternPower(true);
    // Erasing needs both the mode and a pad held down, here pad 1, whose track has steps 0, 4, 8
    // and 12 on.
    State(0).SetNoteEraseEnabled(true);
    State(0).SetNoteState(true, 1);
    VstTimeInfo& host = m_host.TimeInfo();
    // The sequencer follows the host's clock, and the flags tell it that the transport runs and
    // that the position and tempo fields hold valid values.
    host.flags |= kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid;
    host.tempo = 120.0;
    host.ppqPos = 0.0;
    auto play = [&](double quarterNotes) {
        const int32_t frames = 256;
        // Tempo 120 is two quarter notes a second, so 256 frames at 44100 are about 0.0116 quarter
        // notes. Four quarter notes, one round of 16 sixteenths, take 345 blocks.
        const double perBlock = frames * 2.0 / 44100.0;
        for (double done = 0.0; done < quarterNotes; done += perBlock)
        {
            m_host.ProcessReplacing(frames);
            // The position moves on after the block, so each block sees the place where it begins.
            // It is not reset between calls, and the second play goes on where the first one
            // ended.
            host.ppqPos += perBlock;
        }
    };
    play(4.0); // the erase goes round once
    EXPECT_EQ(Read(1), "................") << "every step the held pad passed was erased";
    // Starts from the first round are dropped, because the count below is about the second round
    // alone.
    voices.ClearNoteStarts();
    // The pad is released, so nothing is erased in the second round. Silence there has to come
    // from the steps being off and not from an erase that is still at work.
    State(0).SetNoteState(false, 1);
    play(4.0);
    int onPad1 = 0;
    for (int i = 0; i < voices.GetNumberOfNoteStarts(); ++i) onPad1 += voices.GetNoteStart(i).pad == 1 ? 1 : 0;
    EXPECT_EQ(onPad1, 0);
}

} // namespace
