// Selection, recorded steps, bindings, the preview and host automation
// through the road.
#include "Binding.h"
#include "BindingMap.h"
#include "Pad.h"
#include "Sampler.h"
#include "StepPattern.h"
#include "Track.h"
#include "TorvaMessageRoad.h"
#include "TorvaVoice.h"
#include "VoiceManager.h"
#include "VObjectWrapper.h"

namespace {

using namespace TorvaTest;
using MT = MessageType::EMessageType;
using SelectionWrapper = VFoundation::VObjectWrapper<std::pair<int, unsigned long>>;

// Fixture that keeps two kinds of news apart: Types gives the notices without the sampler's target
// change, and TakeTargets tells where the target went. A test can so expect an exact list of
// notices and check the target on its own.
class SelectionMessages : public MessageRoadTest
{
protected:
    // Where the sampler's automatic target moved since the last look, if it
    // moved: the target is parked where no selection can put it, and the
    // parking notice is dropped.
    std::vector<std::array<int, 3>> TakeTargets()
    {
        // The tests use engines and pads far below this value, so a target that still reads 999
        // three times has not been set since the last call.
        constexpr uint32_t kParked = 999;
        Sampler& sampler = *m_torva->GetSampler();
        const Sampler::Target target = sampler.GetAutoSamplerTarget();
        std::vector<std::array<int, 3>> targets;
        // One differing field is enough to count as moved, and the whole triple is returned. The
        // result holds one entry at most; an empty one means no retarget, even to the same pad.
        if (target.engine != kParked || target.pad != kParked || target.layer != kParked)
            targets.push_back({static_cast<int>(target.engine), static_cast<int>(target.pad),
                               static_cast<int>(target.layer)});
        // Parking again arms the next look. Drain and Take then clear whatever else is waiting
        // too, so tests check the notices of a message before they call this.
        sampler.SetAutoSamplerTarget({kParked, kParked, kParked});
        Drain();
        Take();
        return targets;
    }
    // The notices taken but the sampler's own news of its new target, which
    // TakeTargets looks at.
    static std::vector<uint32_t> Types(const RoadRecorder& taken)
    {
        // The base version has to be named in full, since this function hides it and would
        // otherwise call itself.
        std::vector<uint32_t> types = MessageRoadTest::Types(taken);
        std::erase(types, static_cast<uint32_t>(MT::e_samplerAutoTargetChanged));
        return types;
    }
    // Builds the payload of the set-selections messages: the anchor, then one bit per selected
    // item. Pair(2, 0b1100) selects items 2 and 3 with 2 as the anchor. The caller keeps the
    // returned reference while the message carries the bare pointer.
    static VFoundation::VObjectRef<SelectionWrapper> Pair(int anchor, unsigned long items)
    {
        auto wrapper = SelectionWrapper::NewTyped();
        wrapper->value = {anchor, items};
        return wrapper;
    }
    // The type and indices of the prototype say which messages the binding stands for. Stuffer and
    // getter stay as Binding sets them up; tests that depend on a particular value slot set them
    // afterwards.
    static VFoundation::VObjectRef<Binding> MakeBinding(uint32_t type, std::initializer_list<int32_t> indices)
    {
        auto binding = VFoundation::MakeRef<Binding>();
        binding->GetMessagePrototype()->SetMessageType(type);
        binding->GetMessagePrototype()->SetMessageIndicies(indices);
        return binding;
    }
};

TEST_F(SelectionMessages, NextAndPreviousPadWrapAndRetargetTheSampler)
{
    // Both ends of the 64 pads and one step each way from the middle: 63 goes on to 0, 0 goes back
    // to 63, 5 goes to 6 or 4.
    const struct
    {
        uint32_t type;
        unsigned from;
        int to;
    } rows[] = {{MT::e_selectNextPad, 63, 0}, {MT::e_selectPreviousPad, 0, 63}, {MT::e_selectNextPad, 5, 6},
                {MT::e_selectPreviousPad, 5, 4}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.from);
        // The start pad is set by a direct call, and its notices and target are cleared away, so
        // what is checked below comes from the message alone.
        m_torva->SelectPad(0, row.from);
        Take();
        TakeTargets();
        const RoadRecorder& taken = Apply(row.type, {0});
        EXPECT_EQ(State(0).GetCurrentPad(), row.to);
        // The step also collapses the selection to the new pad: it is both the anchor and the one
        // selected item.
        EXPECT_EQ(State(0).GetPadSelection(), SelectionPair::SelectionWithAnchor(row.to));
        EXPECT_EQ(Types(taken), std::vector<uint32_t>{MT::e_updatePadSelectionChanged});
        EXPECT_EQ(TakeTargets(), (std::vector<std::array<int, 3>>{{0, row.to, 0}}));
    }
    EXPECT_FALSE(m_torva->NeedsSave()) << "a selection is no edit";
}

TEST_F(SelectionMessages, TheCurrentPadAgainOnlyRetargetsTheSampler)
{
    m_torva->SelectPad(0, 9);
    Take();
    TakeTargets();
    // Pad 9 is already current, so no notice is due, yet the target has to leave its parked place
    // for engine 0, pad 9, layer 0.
    const RoadRecorder& taken = Apply(MT::e_selectPad, {0, 9});
    EXPECT_TRUE(Types(taken).empty()) << "no selection changed";
    EXPECT_EQ(TakeTargets(), (std::vector<std::array<int, 3>>{{0, 9, 0}}));
    // A pad of another engine changes that engine's selection and retargets nothing.
    Apply(MT::e_selectPad, {3, 2});
    // Engine 0 is still the current one here, which is why engine 3 can change its pad without the
    // sampler following.
    EXPECT_EQ(State(3).GetCurrentPad(), 2);
    EXPECT_TRUE(TakeTargets().empty());
    // Valid pads are 0 to 63. The raw count is used instead of Types, so a sampler target notice
    // would fail this as well.
    EXPECT_EQ(Apply(MT::e_selectPad, {0, 64}).notices.Count(), 0) << "pad 64 does not exist";
}

TEST_F(SelectionMessages, EngineAndPatternSelectionWaitWhileTheSlicerIsOpen)
{
    m_torva->UseDoubleFor(Group::kPattern); // none of these is a pattern edit
    m_torva->SetSlicerOpen(true);
    EXPECT_EQ(Apply(MT::e_selectEngine, {4}).notices.Count(), 0);
    EXPECT_EQ(m_torva->GetCurrentEngine(), 0);
    // The engine is at index 0 and the pattern at index 3; the slots between are unused and hold
    // -1.
    Apply(MT::e_selectPattern, {0, -1, -1, 3});
    EXPECT_EQ(m_torva->patternSelections, 0);
    m_torva->SetSlicerOpen(false);
    Apply(MT::e_selectPattern, {0, -1, -1, 3});
    Apply(MT::e_selectPattern, {0, -1, -1, 24});
    // The selection refused while the slicer was open does not turn up later: of the two sent
    // since closing, pattern 3 counts and 24 does not, which makes 1.
    EXPECT_EQ(m_torva->patternSelections, 1) << "pattern 24 does not exist";
    EXPECT_EQ(State(0).GetCurrentPattern(), 3);
    // Step selections of the engine left behind are cleared.
    StepPattern& pattern = *m_torva->GetEngine(0)->GetPatternPtr(3);
    // The tracks get their steps first, because the next line reaches into track 2 for step 1.
    pattern.AllocateAllTracks(pattern.GetNumberOfSteps());
    pattern.GetTrackPtr(2)->GetStep(1)->SetEditorSelected(true);
    // Parks the target before the engine changes, so that the look further down sees the move made
    // by that change.
    TakeTargets();
    EXPECT_EQ(Types(Apply(MT::e_selectEngine, {4})), std::vector<uint32_t>{MT::e_updateEngineSelectionChanged});
    // Selecting a single engine leaves it as anchor and only item: bit 4 alone, which is 16.
    EXPECT_EQ(m_torva->GetEngineSelections(), (SelectionPair{4, 1u << 4}));
    EXPECT_FALSE(pattern.GetTrackPtr(2)->GetStep(1)->IsEditorSelected());
    // The target follows to the pad and layer current in the new engine, both still 0 here.
    EXPECT_EQ(TakeTargets(), (std::vector<std::array<int, 3>>{{4, 0, 0}}));
    EXPECT_EQ(Apply(MT::e_selectEngine, {9}).notices.Count(), 0);
    EXPECT_EQ(m_torva->GetCurrentEngine(), 4);
}

TEST_F(SelectionMessages, PairsAreSetAndTheirWrappersHandedBack)
{
    // These references stay alive through the whole test: the rows refer to them, and the pointers
    // handed back are compared with them.
    const auto engines = Pair(2, 0b1100);
    const auto pads = Pair(7, 0b10000001);
    const auto layers = Pair(1, 0b11);
    // Anchor 70 lies beyond the last pad, 63, so a pad message with this pair must be refused.
    const auto outside = Pair(70, 1);
    // A notice of 0 marks a row that must change nothing. The rows run in order on the same state,
    // with the refused ones last.
    const struct
    {
        uint32_t type;
        std::initializer_list<int32_t> indices;
        const VFoundation::VObjectRef<SelectionWrapper>& pair;
        uint32_t notice;
    } rows[] = {{MT::e_setEngineSelections, {}, engines, MT::e_updateEngineSelectionChanged},
                {MT::e_setPadSelections, {2}, pads, MT::e_updatePadSelectionChanged},
                {MT::e_setLayerSelections, {2, 7}, layers, MT::e_updateLayerSelectionChanged},
                {MT::e_setPadSelections, {2}, outside, 0},
                {MT::e_setPadSelections, {8}, outside, 0}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(MessageType::kMessageTypeStrings[row.type]);
        TakeTargets();
        const RoadRecorder& taken = Apply(row.type, row.indices, row.pair.get());
        EXPECT_EQ(Types(taken), row.notice ? std::vector<uint32_t>{row.notice} : std::vector<uint32_t>{});
        // Accepted or refused, the message gives its wrapper back exactly once, and it is the same
        // object that was sent.
        ASSERT_EQ(taken.handedBack.size(), 1u);
        EXPECT_EQ(taken.handedBack[0], row.pair.get());
    }
    EXPECT_EQ(m_torva->GetEngineSelections(), (SelectionPair{2, 0b1100}));
    // Read after the refused rows, so this also shows that anchor 70 did not overwrite the pair
    // set for engine 2 before.
    EXPECT_EQ(State(2).GetPadSelection(), (SelectionPair{7, 0b10000001}));
    EXPECT_EQ(State(2).GetPadState(7).GetLayerSelection(), (SelectionPair{1, 0b11}));
}

// Adds one fixed recorded step and access to the place in the pattern where it would land, so each
// test varies only the conditions around it.
class RecordedSteps : public SelectionMessages
{
protected:
    // A recorded step for engine 1, pattern 0, track 4, step 2, on at volume 0.8.
    void Record()
    {
        auto message = m_torva->GetMessagePort()->GetAllocatableMessageTyped<StepRecordMessage>();
        message->SetMessageType(MT::e_setStepState);
        // Index 0 is the engine, 3 the pattern, 4 the track and 5 the step. These must agree with
        // Target, or the test would look at another step.
        message->SetMessageIndicies({1, 4, -1, 0, 4, 2});
        message->GetStep().SetStepOn();
        message->GetStep().SetGraphStatus(Step::Volume, 0.8f);
        // A failed assertion leaves only this helper: the drain is skipped and the calling test
        // goes on.
        ASSERT_TRUE(m_torva->GetMessagePort()->PostMessageToSynthDerived(message));
        Drain();
    }
    // Looks the step up afresh on each call. The pattern's tracks must have been allocated before.
    Step& Target() { return *m_torva->GetEngine(1)->GetPatternPtr(0)->GetTrackPtr(4)->GetStep(2); }
};

TEST_F(RecordedSteps, StepsGoIntoUnlockedPatternsWhileRecordingAndAlwaysToTheEditor)
{
    StepPattern& pattern = *m_torva->GetEngine(1)->GetPatternPtr(0);
    pattern.AllocateAllTracks(pattern.GetNumberOfSteps());
    // The expected rule: when not recording, the step is copied but not written, whatever the
    // locks say. When recording, it is written and copied together, and a locked pattern, a locked
    // track or an x0x engine stops both.
    const struct
    {
        const char* name;
        bool recording;
        bool patternLocked;
        bool trackLocked;
        Engine::PadMode mode;
        bool written;
        int copies;
    } rows[] = {
        {"not recording", false, true, true, Engine::Normal, false, 1},
        {"recording", true, false, false, Engine::Normal, true, 1},
        {"locked pattern", true, true, false, Engine::Normal, false, 0},
        {"locked track", true, false, true, Engine::Normal, false, 0},
        {"x0x engine", true, false, false, Engine::x0x, false, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The step, the locks and the pad mode are set anew for each row, since a step written by
        // the recording row would otherwise still be on in the rows after it.
        Target().SetStepOff();
        m_torva->GetTransportTimeInfo().SetRecording(row.recording);
        pattern.SetLockState(row.patternLocked);
        pattern.GetTrackPtr(4)->SetLockState(row.trackLocked);
        m_torva->GetEngine(1)->SetPadMode(row.mode);
        Record();
        const RoadRecorder& taken = Take();
        EXPECT_EQ(Target().IsStepOn(), row.written);
        if (row.written) { EXPECT_FLOAT_EQ(Target().GetGraphStatus(Step::Volume), 0.8f); }
        EXPECT_EQ(taken.stepCopies, row.copies);
        EXPECT_TRUE(m_torva->NeedsSave());
        // Cleared so that the next row has to raise the flag itself; it is expected even where no
        // step was written.
        m_torva->SetNeedsSave(false);
    }
}

// Adds nothing to its base; it gives the binding tests a suite name of their own.
class Bindings : public SelectionMessages
{
};

TEST_F(Bindings, ThePendingLearnBindingGoesBackWhenReplacedClearedOrUsed)
{
    const auto first = MakeBinding(MT::e_setEngineParameter, {0});
    const auto second = MakeBinding(MT::e_setEngineParameter, {1});
    // Nothing was pending, so nothing comes back, and the new binding is itself kept as the
    // pending one.
    EXPECT_TRUE(Apply(MT::e_setTargetLearnBinding, {}, first.get()).handedBack.empty());
    EXPECT_EQ(m_torva->GetPendingLearnBinding().get(), first.get());
    EXPECT_EQ(Apply(MT::e_setTargetLearnBinding, {}, second.get()).handedBack,
              std::vector<const VFoundation::VObject*>{first.get()});
    EXPECT_EQ(Apply(MT::e_clearTargetLearnBinding, {}).handedBack,
              std::vector<const VFoundation::VObject*>{second.get()});
    EXPECT_FALSE(m_torva->GetPendingLearnBinding());
    EXPECT_TRUE(m_torva->NeedsSave());

    // A bind drops the pending one first; the map keeps its own share of the new one.
    Apply(MT::e_setTargetLearnBinding, {}, first.get());
    const auto cc = MakeBinding(MT::e_setEngineParameter, {2});
    // Channel 2, controller 74. Two shares come back in order: the pending binding dropped first,
    // then the one this message carried.
    const RoadRecorder& bound = Apply(MT::e_bindToMIDICC, {}, 2, 74, cc.get());
    EXPECT_EQ(bound.handedBack, (std::vector<const VFoundation::VObject*>{first.get(), cc.get()}));
    EXPECT_EQ(Types(bound), (std::vector<uint32_t>{MT::e_updateBindingChanged, MT::e_updateParameterNameChanged}));
    const BindingMap& map = *m_torva->GetBindingMap();
    ASSERT_EQ(map.GetMIDICCBindings(2, 74).size(), 1u);
    EXPECT_EQ(map.GetMIDICCBindings(2, 74)[0].get(), cc.get());
    const BindingMap::BindingVector listed = map.GetAllCCBindingsFor(2, 74);
    ASSERT_EQ(listed.size(), 1u);
    // Compared by value here, while the check on GetMIDICCBindings above wants the very same
    // object.
    EXPECT_TRUE(*listed[0] == *cc);
    EXPECT_TRUE(map.GetAllCCBindingsFor(74, 2).empty()) << "channel first, then controller";
}

// The pattern MIDI export hands its graph bindings to the audio side this way.
TEST_F(Bindings, APostedCCBindingEndsUpInTheMapAndItsOutputList)
{
    BindingMap& map = *m_torva->GetBindingMap();
    const auto graph = MakeBinding(MT::e_setInstoMIDIGraphValue, {1, 3, -1, 2, 3});
    graph->SetStuffer(&Binding::StuffToValue0);
    graph->SetGetter(&Binding::GetValueFromValue0);
    // The call only posts the binding; the map holds it once Drain has run, so nothing is checked
    // before that.
    ASSERT_TRUE(map.PostMIDICCBinding(4, 21, graph));
    Drain();
    const RoadRecorder& taken = Take();
    EXPECT_EQ(Types(taken), (std::vector<uint32_t>{MT::e_updateBindingChanged, MT::e_updateParameterNameChanged}));
    ASSERT_EQ(map.GetMIDICCBindings(4, 21).size(), 1u);
    EXPECT_EQ(map.GetMIDICCBindings(4, 21)[0].get(), graph.get());
    ASSERT_EQ(map.GetOutputCCList().size(), 1u);
    EXPECT_EQ(map.GetOutputCCList()[0].channel, 4);
    EXPECT_EQ(map.GetOutputCCList()[0].controller, 21);
    EXPECT_EQ(map.GetOutputCCList()[0].binding, graph.get());
    // Channels run from 0 to 15, and the call itself reports the refusal.
    EXPECT_FALSE(map.PostMIDICCBinding(16, 21, graph)) << "channel 16 does not exist";
}

TEST_F(Bindings, HostBindingsAreAddedChangedRemovedAndLocked)
{
    BindingMap& map = *m_torva->GetBindingMap();
    const auto binding = MakeBinding(MT::e_setEngineParameter, {0, -1, -1, -1, -1, -1});
    const RoadRecorder& added = Apply(MT::e_bindToVSTParameter, {}, 5, binding.get());
    ASSERT_EQ(map.GetHostBindings(5).size(), 1u);
    EXPECT_EQ(map.GetHostBindings(5)[0].get(), binding.get());
    EXPECT_EQ(Types(added), (std::vector<uint32_t>{MT::e_updateBindingChanged, MT::e_updateParameterNameChanged}));
    EXPECT_EQ(Apply(MT::e_bindToVSTParameter, {}, 128, binding.get()).handedBack.size(), 1u)
        << "parameter 128 does not exist: the binding goes back";

    // A changed copy of the same host binding updates the map's binding in place.
    const auto changed = MakeBinding(MT::e_setEngineParameter, {0, -1, -1, -1, -1, -1});
    changed->SetMIDI(false);
    changed->SetMax(0.5f);
    EXPECT_EQ(Types(Apply(MT::e_bindingChanged, {}, changed.get())),
              (std::vector<uint32_t>{MT::e_updateBindingChanged, MT::e_updateParameterNameChanged}));
    ASSERT_EQ(map.GetHostBindings(5).size(), 1u);
    EXPECT_FLOAT_EQ(map.GetHostBindings(5)[0]->GetMax(), 0.5f);

    const RoadRecorder& removed = Apply(MT::e_removeBinding, {}, binding.get());
    EXPECT_TRUE(map.GetHostBindings(5).empty());
    EXPECT_EQ(removed.handedBack.size(), 2u) << "the map's share and the message's";
    EXPECT_EQ(Types(removed), (std::vector<uint32_t>{MT::e_updateBindingChanged, MT::e_updateParameterNameChanged}));

    // One host binding and one controller binding are put in, so the single remove-all message has
    // to empty both kinds.
    Apply(MT::e_bindToVSTParameter, {}, 6, binding.get());
    // The temporary reference lives until the end of this statement, which covers the whole Apply
    // call; after that the map's share keeps the binding.
    Apply(MT::e_bindToMIDICC, {}, 0, 7, MakeBinding(MT::e_setEngineParameter, {1}).get());
    // Unlike adding or removing one binding, this sends no parameter name notice.
    EXPECT_EQ(Types(Apply(MT::e_removeAllBindings, {})), std::vector<uint32_t>{MT::e_updateBindingChanged});
    EXPECT_TRUE(map.GetHostBindings(6).empty());
    EXPECT_TRUE(map.GetAllCCBindingsFor(0, 7).empty());
    Apply(MT::e_lockBindings, {}, true);
    EXPECT_TRUE(map.IsLocked());
    Apply(MT::e_lockBindings, {}, false);
    EXPECT_FALSE(map.IsLocked());
}

TEST_F(Bindings, OnlyUnmarkedPlainMessagesMatchingAHostBindingReachTheHost)
{
    // Index 5 repeats the 7 of index 1. The message posted below leaves index 5 at -1 and matches
    // only because the road fills in 7 first.
    auto binding = MakeBinding(MT::e_setEngineParameter, {3, 7, -1, -1, -1, 7});
    binding->SetStuffer(&Binding::StuffToValue0);
    binding->SetGetter(&Binding::GetValueFromValue0);
    Apply(MT::e_bindToVSTParameter, {}, 9, binding.get());
    // Collects parameter index and value of each automation call to the host, then clears the
    // record, so every look covers only what came since the last one.
    auto automations = [this] {
        std::vector<std::pair<int32_t, float>> sent;
        for (int i = 0; i < m_host.CallCount(); ++i)
            if (m_host.CallAt(i).opcode == audioMasterAutomate)
                sent.emplace_back(m_host.CallAt(i).index, m_host.CallAt(i).opt);
        m_host.ClearCalls();
        return sent;
    };
    // Drops the calls left over from setting up the binding.
    automations();
    // Index 5 is rewritten from index 1 before the match.
    ASSERT_TRUE(Post(MT::e_setEngineParameter, {3, 7, -1, -1, -1, -1}, {0.25f}));
    Drain();
    EXPECT_EQ(automations(), (std::vector<std::pair<int32_t, float>>{{9, 0.25f}}));
    // The map also remembers the value last sent for the parameter.
    EXPECT_FLOAT_EQ(m_torva->GetBindingMap()->GetVSTParameter(9), 0.25f);

    // Each row departs from the matching message in one respect: the mark, index 1 being 8 instead
    // of 7, or a message class with four indices. The type stays the same.
    const struct
    {
        const char* why;
        // The post is wrapped in a function so that it happens inside the loop, where each message
        // is drained and judged alone.
        std::function<bool()> post;
    } silent[] = {
        {"marked", [this] { return Post(MT::e_setEngineParameter, {3, 7, -1, -1, -1, -1}, {0.5f}, true); }},
        {"no match", [this] { return Post(MT::e_setEngineParameter, {3, 8, -1, -1, -1, -1}, {0.5f}); }},
        {"effect class", [this] {
             using Effect = VMessaging::TMessage<4, 4>;
             return Post<Effect>(MT::e_setEngineParameter, {3, 7, -1, -1}, {0.5f});
         }},
    };
    for (const auto& row : silent)
    {
        SCOPED_TRACE(row.why);
        ASSERT_TRUE(row.post());
        Drain();
        EXPECT_TRUE(automations().empty());
    }
}

TEST_F(SelectionMessages, PreviewLocationAndVolume)
{
    EXPECT_EQ(Apply(MT::e_setPreviewOutputLocation, {}, 4).notices.Count(), 0);
    EXPECT_EQ(m_torva->GetPreviewOutputLocation(), 4);
    const RoadRecorder& taken = Apply(MT::e_setPreviewVolume, {}, 0.3f);
    EXPECT_FLOAT_EQ(m_torva->GetPreviewOutputVolume(), 0.3f);
    // An assertion, because the next line reads the first notice and needs it to exist.
    ASSERT_EQ(Types(taken), std::vector<uint32_t>{MT::e_updatePreviewVolume});
    // The tolerance is needed because 0.3f widened to double is about 0.30000001, not 0.3.
    EXPECT_NEAR(taken.notices.At(0).value[0], 0.3, 1e-6);
    Apply(MT::e_setPreviewLoopPoints, {}, 100, 900);
    Apply(MT::e_setPreviewLoopMode, {}, true);
    TorvaVoice& preview = m_torva->GetVoiceManager()->GetPreviewVoice();
    EXPECT_EQ(preview.GetPreviewLoopMarkers().GetStartSample(), 100u);
    EXPECT_EQ(preview.GetPreviewLoopMarkers().GetEndSample(), 900u);
    EXPECT_TRUE(preview.IsPreviewLooping());
    // Checked before the stop as well, so that the cutting seen afterwards must come from the stop
    // message.
    EXPECT_FALSE(preview.IsCutting());
    Apply(MT::e_stopPreview, {});
    EXPECT_TRUE(preview.IsCutting()) << "the preview fades out";
    // None of the preview messages above counts as an edit.
    EXPECT_FALSE(m_torva->NeedsSave());
}

} // namespace
