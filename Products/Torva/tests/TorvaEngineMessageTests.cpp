// Engine edits through the road on the real engines: the selection and
// relative rules across several selected engines, pad modes, engine swaps,
// reset and the locks, with their notices and hand-backs.
#include "Engine.h"
#include "MemoryManager.h"
#include "Pad.h"
#include "Sampler.h"
#include "StepPattern.h"
#include "SwingTemplate.h"
#include "TorvaMessageRoad.h"
#include "VFixedString.h"
#include "VoiceManager.h"

#include <algorithm>
#include <functional>

namespace {

using namespace TorvaTest;
using MT = MessageType::EMessageType;
using VFoundation::SValue;
using VFoundation::VObjectRef;

// Shared set-up for the engine edits. A test puts the engines in a known state by direct calls,
// sends one message, then reads both the engines and the record of what that message gave back.
// The road's thread work is done inside the helpers, so by the time a record is returned the edit
// has been applied.
class EngineMessages : public MessageRoadTest
{
protected:
    // Bit e of the mask stands for engine e, so 0b101001 selects engines 0, 3 and 5. The anchor is
    // the current engine and should be one of the selected ones.
    void Select(int anchor, uint64_t mask)
    {
        m_torva->SetEngineSelections({anchor, mask});
        // Drops the notices the new selection raised, so that the next record holds only what the
        // tested edit caused.
        Take();
    }
    // Looks the slot up at every call. A swap puts another object in the slot, so a reference kept
    // across one would name the old engine.
    Engine& E(int e) { return *m_torva->GetEngine(e); }
    // The engine index of each notice of that type, in order.
    static std::vector<int> EnginesOf(const RoadRecorder& taken, uint32_t type)
    {
        std::vector<int> engines;
        // Keeps repeats and order, so a comparison with a list fails on a doubled notice as well
        // as on a wrong order.
        for (int i = 0; i < taken.notices.Count(); ++i)
            if (taken.notices.At(i).type == type) engines.push_back(taken.notices.At(i).index[0]);
        return engines;
    }
    // Sends the message as a binding would, with the last argument of Post set to true. The engine
    // is index 0 of the message, and the values follow in the order the message type expects.
    const RoadRecorder& ApplyAutomation(uint32_t type, int engine, std::initializer_list<VFoundation::VValue> values)
    {
        // A refused post fails the test here, before the empty record could be mistaken for an
        // edit that had no effect.
        EXPECT_TRUE(Post(type, {engine}, values, true));
        Drain();
        return Take();
    }
    // The counters run on through a test, so a test copies the number it cares about first and
    // compares against that copy plus the expected calls.
    const VoiceProbe::Calls& Voices() { return m_probe.GetCalls(); }
    // The notices but the mixer's mute and solo news and the sampler's, which
    // their own tests follow.
    static std::vector<uint32_t> Types(const RoadRecorder& taken)
    {
        // The base class must be named: this method hides the base's Types, and the bare name
        // would call itself without end.
        std::vector<uint32_t> types = MessageRoadTest::Types(taken);
        // The remaining types keep their order, which the exact list comparisons in the tests
        // depend on.
        std::erase_if(types, [](uint32_t type) {
            return type == MT::e_updateEngineMuteSoloState || type == MT::e_updateSamplerState ||
                   type == MT::e_samplerAutoTargetChanged;
        });
        return types;
    }
};

// Runs each edit against each selection, always addressed to engine 2. If engine 2 is selected the
// whole selection follows, and otherwise it changes alone.
TEST_F(EngineMessages, AbsoluteEditsApplyToTheEngineAloneOrToTheWholeSelectionInOrder)
{
    struct Case
    {
        const char* what;
        uint64_t mask;
        std::vector<int> engines;
    } cases[] = {
        {"engine 2 not selected", 0b00000011, {2}},
        {"engine 2 among 1 and 2", 0b00000110, {1, 2}},
        {"engine 2 among 0, 2 and 7", 0b10000101 | 0b100, {0, 2, 7}},
    };
    struct Edit
    {
        uint32_t type;
        SValue value;
        uint32_t notice;
        // Must be false for the values set before each run and true after the edit, or the check
        // on the eight engines proves nothing.
        std::function<bool(Engine&)> changed;
    };
    const Edit edits[] = {
        {MT::e_muteEngine, true, MT::e_updateEngineMixer, [](Engine& e) { return e.IsMuted(); }},
        {MT::e_soloEngine, true, MT::e_updateEngineMixer, [](Engine& e) { return e.IsSoloed(); }},
        {MT::e_setEngineOutput, AudioOutputs::kSubOutput1 + 3, MT::e_updateEngineMixer,
         [](Engine& e) { return e.GetOutputLocation() == AudioOutputs::kSubOutput1 + 3; }},
        {MT::e_setEngineTempoNum, 3, MT::e_updateEngineMultiplier, [](Engine& e) { return e.GetTempoNumerator() == 3; }},
        {MT::e_setEngineTempoDenom, 5, MT::e_updateEngineMultiplier,
         [](Engine& e) { return e.GetTempoDenominator() == 5; }},
    };
    for (const Edit& edit : edits)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << MessageType::kMessageTypeStrings[edit.type] << ", " << c.what);
            // The anchor is always a selected engine and never engine 2: it is 0, 1 and 0 for the
            // three cases. The edit thus depends on engine 2 being in the mask, not on it being
            // current.
            Select(c.engines.front() == 2 ? 0 : c.engines.front(), c.mask);
            for (int e = 0; e < 8; ++e)
            {
                // All eight engines go back, not just the selected ones, since the previous run
                // may have changed any of them. The values differ from those in the edits, for
                // example tempo 1 against 3 and 5.
                m_torva->SetEngineMuteStatus(e, false);
                m_torva->SetEngineSoloStatus(e, false);
                E(e).SetOutputLocation(AudioOutputs::kMaster);
                E(e).SetTempoNumerator(1);
                E(e).SetTempoDenominator(1);
            }
            // The direct calls above may raise notices of their own, which must not be counted
            // with the edit's.
            Take();
            const RoadRecorder& taken = Apply(edit.type, {2}, edit.value);
            EXPECT_EQ(EnginesOf(taken, edit.notice), c.engines);
            // Looks at the engines outside the selection too, so an edit that spreads too far
            // fails just as one that misses an engine.
            for (int e = 0; e < 8; ++e)
                EXPECT_EQ(edit.changed(E(e)), std::find(c.engines.begin(), c.engines.end(), e) != c.engines.end())
                    << e;
        }
}

TEST_F(EngineMessages, RelativeEditsMoveTheOtherSelectedEnginesByAsMuchWithinZeroAndOne)
{
    // Engines 0, 3 and 5. Engine 1 stays out and shows that unselected engines keep their value.
    Select(0, 0b101001);
    const auto gain = Engine::Gain;
    const auto base = Defines::QuellixSources(0);
    // Called again before each gain edit, because every edit moves the values the next sum starts
    // from.
    auto arrange = [&] {
        E(0).SetParameter(gain, 0.5f, base);
        E(3).SetParameter(gain, 0.9f, base);
        E(5).SetParameter(gain, 0.2f, base);
        E(1).SetParameter(gain, 0.3f, base);
    };
    arrange();
    // Engine 0 goes from 0.5 to 0.7, a step of +0.2. Engine 5 follows from 0.2 to 0.4, and engine
    // 3 would reach 1.1 from 0.9 but stops at 1.0.
    const RoadRecorder& taken = Apply(MT::e_setEngineParameter, {0}, 0.7f, static_cast<int>(gain), 0);
    EXPECT_FLOAT_EQ(E(0).GetParameter(gain, base), 0.7f);
    EXPECT_FLOAT_EQ(E(3).GetParameter(gain, base), 1.0f);
    EXPECT_FLOAT_EQ(E(5).GetParameter(gain, base), 0.4f);
    EXPECT_FLOAT_EQ(E(1).GetParameter(gain, base), 0.3f) << "not selected";
    // The edited engine and its followers are told apart: engine 0 gets the parameter notice,
    // while 3 and 5 get a mixer notice each.
    EXPECT_EQ(EnginesOf(taken, MT::e_updateEngineParameter), std::vector<int>{0});
    EXPECT_EQ(EnginesOf(taken, MT::e_updateEngineMixer), (std::vector<int>{3, 5}));

    // From a binding: engine 0 alone.
    arrange();
    // The same step as before, but gain from a binding does not spread, so engines 3 and 5 stay at
    // the values arrange gave them.
    const RoadRecorder& bound = ApplyAutomation(MT::e_setEngineParameter, 0, {0.7f, static_cast<int>(gain), 0});
    EXPECT_FLOAT_EQ(E(0).GetParameter(gain, base), 0.7f);
    EXPECT_FLOAT_EQ(E(3).GetParameter(gain, base), 0.9f);
    EXPECT_FLOAT_EQ(E(5).GetParameter(gain, base), 0.2f);
    EXPECT_TRUE(EnginesOf(bound, MT::e_updateEngineMixer).empty());

    // Swing depth and the aux sends spread for bindings too.
    for (int e : {0, 3, 5}) E(e).SetSwingTemplateDepth(0.5f);
    // All three start at 0.5, so the step of -0.25 brings them all to 0.25. Equal starts cannot
    // tell a relative edit from an absolute one; the send below, with unequal starts, can.
    const RoadRecorder& swing = ApplyAutomation(MT::e_setEngineSwingTemplateDepth, 0, {0.25f});
    for (int e : {0, 3, 5}) EXPECT_FLOAT_EQ(E(e).GetSwingTemplateDepth(), 0.25f) << e;
    EXPECT_EQ(EnginesOf(swing, MT::e_updateEngineSwing), (std::vector<int>{0, 3, 5}));
    // Gives engine 5 a start of its own. Engine 0 moves by 0.4, so engine 5 ends at 0.45 and not
    // at the 0.4 that was sent.
    E(5).SetAuxSend(2, 0.05f, base);
    // The values are the send number, the level and the column, in that order.
    const RoadRecorder& send = ApplyAutomation(MT::e_setEngineSendLevel, 0, {2, 0.4f, 0});
    EXPECT_FLOAT_EQ(E(0).GetAuxSend(2, base), 0.4f);
    EXPECT_FLOAT_EQ(E(3).GetAuxSend(2, base), 0.4f);
    EXPECT_FLOAT_EQ(E(5).GetAuxSend(2, base), 0.45f);
    EXPECT_EQ(EnginesOf(send, MT::e_updateEngineMixer), (std::vector<int>{0, 3, 5}));

    // Engine 0 outside the selection moves alone.
    Select(3, 0b101000);
    arrange();
    Apply(MT::e_setEngineParameter, {0}, 0.7f, static_cast<int>(gain), 0);
    EXPECT_FLOAT_EQ(E(3).GetParameter(gain, base), 0.9f);
    // A parameter or column outside the rows changes nothing.
    EXPECT_EQ(Apply(MT::e_setEngineParameter, {0}, 0.1f, 3, 0).notices.Count(), 0);
    EXPECT_EQ(Apply(MT::e_setEngineParameter, {0}, 0.1f, 0, 29).notices.Count(), 0);
}

TEST_F(EngineMessages, AutomationValuesMapOntoPadModesAndTempoFields)
{
    struct Case
    {
        uint32_t type;
        float value;
        int expected;
    } cases[] = {
        {MT::e_setEngineMode, 0.5f, Engine::MuteAndSolo}, {MT::e_setEngineMode, 1.0f, Engine::x0x},
        {MT::e_setEngineMode, 0.0f, Engine::Normal},      {MT::e_setEngineTempoNum, 0.5f, 8},
        {MT::e_setEngineTempoNum, 1.0f, 16},              {MT::e_setEngineTempoDenom, 0.0f, 1},
        {MT::e_setEngineTempoDenom, 0.5f, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << MessageType::kMessageTypeStrings[c.type] << " " << c.value);
        ApplyAutomation(c.type, 1, {c.value});
        // The three getters return different types, so each is brought to int to share one
        // comparison.
        const int got = c.type == MT::e_setEngineMode        ? E(1).GetPadMode()
                        : c.type == MT::e_setEngineTempoNum ? static_cast<int>(E(1).GetTempoNumerator())
                                                             : static_cast<int>(E(1).GetTempoDenominator());
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(EngineMessages, PadModeChangesStopChromaticVoicesAndOnlyOneEngineSamples)
{
    // A copy of the number, not a reference, since the counter itself moves on with each kill.
    const int kills = Voices().engineKills;
    const RoadRecorder& chromatic = Apply(MT::e_setEngineMode, {2}, Engine::Chromatic);
    EXPECT_EQ(Voices().engineKills, kills) << "into Chromatic nothing stops";
    EXPECT_EQ(Types(chromatic), (std::vector<uint32_t>{MT::e_updateAllPads, MT::e_updatePadModeChanged}));
    Apply(MT::e_setEngineMode, {2}, Engine::Normal);
    // Voices stop on the way out of Chromatic and not on the way in, so the whole round trip adds
    // exactly one kill.
    EXPECT_EQ(Voices().engineKills, kills + 1);
    EXPECT_EQ(Voices().lastKilledEngine, 2);
    EXPECT_EQ(E(2).GetPreviousPadMode(), Engine::Chromatic);

    // Engine 3 takes Sampler mode from engine 1, which hears nothing of it.
    m_torva->SelectPad(3, 6);
    Take();
    Apply(MT::e_setEngineMode, {1}, Engine::Sampler);
    // A marker: an ordinary mode change would overwrite it with Sampler. Finding Velocity again
    // shows that engine 1 was set back to Normal without its previous mode being recorded.
    E(1).SetPreviousPadMode(Engine::Velocity);
    // Starts from a target unlike the expected engine 3, pad 6, layer 0, so the checks below show
    // that the mode change itself moved it.
    m_torva->GetSampler()->SetAutoSamplerTarget({0, 0, 5});
    const RoadRecorder& sampler = Apply(MT::e_setEngineMode, {3}, Engine::Sampler);
    EXPECT_EQ(E(3).GetPadMode(), Engine::Sampler);
    EXPECT_EQ(E(1).GetPadMode(), Engine::Normal);
    EXPECT_EQ(E(1).GetPreviousPadMode(), Engine::Velocity);
    EXPECT_EQ(Types(sampler), (std::vector<uint32_t>{MT::e_updateAllPads, MT::e_updatePadModeChanged}));
    // Engine 1 also changed, from Sampler to Normal, but no pad notice names it.
    EXPECT_EQ(EnginesOf(sampler, MT::e_updateAllPads), std::vector<int>{3});
    const Sampler::Target target = m_torva->GetSampler()->GetAutoSamplerTarget();
    EXPECT_EQ(target.engine, 3u);
    EXPECT_EQ(target.pad, 6u);
    EXPECT_EQ(target.layer, 0u);
    EXPECT_EQ(Apply(MT::e_setEngineMode, {3}, 6).notices.CountOf(MT::e_updatePadModeChanged), 0) << "no mode 6";
}

// The slot's running state lives outside the engine object, so a swap must leave pad, pattern,
// power and visible pads as they were, while the sound data comes from the new object. The three
// message types share these rules and run through the same checks.
TEST_F(EngineMessages, AnEngineSwapKeepsTheRunningStateAndHandsTheOldEngineBack)
{
    for (uint32_t type : {MT::e_loadKit, MT::e_loadEngine, MT::e_pasteEngine})
    {
        SCOPED_TRACE(MessageType::kMessageTypeStrings[type]);
        m_torva->SelectPad(1, 17);
        State(1).SetCurrentPattern(6);
        State(1).SetPatternPower(true);
        State(1).SetNumVisiblePads(2);
        Select(1, 0b10);
        // Kept for its address only, to recognise the object in the hand-back; nothing reads
        // through it after the swap.
        Engine* old = &E(1);
        // Built with index 5 on purpose. After the swap it must report 1, the slot it was put in.
        auto incoming = VFoundation::MakeRef<Engine>(5u, m_torva, m_torva->GetSongInfo());
        const int kills = Voices().engineKills;
        const RoadRecorder& taken = Apply(type, {1}, incoming.get());
        EXPECT_EQ(&E(1), incoming.get());
        EXPECT_EQ(E(1).GetIndex(), 1u);
        EXPECT_EQ(Voices().engineKills, kills + 1);
        EXPECT_EQ(State(1).GetCurrentPad(), 17);
        EXPECT_EQ(State(1).GetCurrentPattern(), 6);
        EXPECT_TRUE(State(1).IsPatternPowerOn());
        // Exactly one object comes back, the replaced engine. The incoming one stays in the slot
        // and must not be handed back as well.
        EXPECT_EQ(taken.handedBack, std::vector<const VFoundation::VObject*>{old});
        // The song recorder hears the patterns restart; its part notices are its own.
        std::vector<uint32_t> types = Types(taken);
        std::erase_if(types, [](uint32_t t) { return t == MT::e_songPatternStarted || t == MT::e_songPatternStopped; });
        // The order matters as well as the content. The pattern notice stands in the list twice,
        // before and after the pad selection.
        EXPECT_EQ(types,
                  (std::vector<uint32_t>{MT::e_updateSelectedPatternChanged, MT::e_updateEnginePatternPowerChanged,
                                         MT::e_updatePadSelectionChanged, MT::e_updateSelectedPatternChanged,
                                         MT::e_updateEngineSwing, MT::e_updateAllPads, MT::e_updatePresetLoaded,
                                         MT::e_updateNumVisiblePadsChanged}));
        const SeenMessage* selected = taken.notices.Find(MT::e_updateSelectedPatternChanged);
        // Index 1 carries the current pad and index 3 the pattern, both with the values set before
        // the swap.
        EXPECT_EQ(selected->index[1], 17);
        EXPECT_EQ(selected->index[3], 6);
        EXPECT_EQ(taken.notices.Find(MT::e_updateNumVisiblePadsChanged)->value[0], 2.0);
    }
    // Without an engine the voices still stop and the slot keeps its engine.
    Engine* kept = &E(1);
    // Taken afresh, since the loop has added a kill for each of its three swaps.
    const int kills = Voices().engineKills;
    EXPECT_EQ(Apply(MT::e_loadKit, {1}).notices.Count(), 0);
    EXPECT_EQ(&E(1), kept);
    EXPECT_EQ(Voices().engineKills, kills + 1);
    // Another class of object, or a slot that does not exist: handed back untouched.
    auto stray = VFoundation::MakeRef<Engine>(8u, m_torva, m_torva->GetSongInfo());
    EXPECT_EQ(Apply(MT::e_loadKit, {8}, stray.get()).handedBack, std::vector<const VFoundation::VObject*>{stray.get()});
    auto pattern = VFoundation::MakeRef<StepPattern>();
    EXPECT_EQ(Apply(MT::e_loadKit, {1}, pattern.get()).handedBack,
              std::vector<const VFoundation::VObject*>{pattern.get()});
    // The slot still holds the engine from the last swap, which neither stray object has
    // displaced.
    EXPECT_EQ(&E(1), kept);
}

TEST_F(EngineMessages, ResetInitialisesEverySelectedEngineWithItsNotices)
{
    // Engines 4 and 5, with 4 current. Engine 6 gets the same preparation below but is not
    // selected, so it must come through with Velocity.
    Select(4, 0b110000);
    for (int e : {4, 5, 6})
    {
        E(e).SetPadMode(Engine::Velocity);
        State(e).SetNumVisiblePads(1);
    }
    const RoadRecorder& taken = Apply(MT::e_resetEngine, {4});
    EXPECT_EQ(E(4).GetPadMode(), Engine::Normal);
    EXPECT_EQ(E(5).GetPadMode(), Engine::Normal);
    EXPECT_EQ(E(6).GetPadMode(), Engine::Velocity) << "not selected";
    EXPECT_EQ(EnginesOf(taken, MT::e_updateEngineMixer), (std::vector<int>{4, 5}));
    EXPECT_EQ(EnginesOf(taken, MT::e_updateEffectChain), (std::vector<int>{4, 5}));
    const SeenMessage* visible = taken.notices.Find(MT::e_updateNumVisiblePadsChanged);
    // Stops the test here if the notice is absent, since the next lines read through the pointer.
    ASSERT_NE(visible, nullptr);
    EXPECT_EQ(visible->index[0], 4) << "only for the current engine";
    EXPECT_EQ(visible->value[0], 0.0);
    EXPECT_EQ(taken.notices.CountOf(MT::e_updateNumVisiblePadsChanged), 1);
}

TEST_F(EngineMessages, NamesTemplatesLocksPadSwapsAndVisiblePads)
{
    auto name = VFoundation::MakeRef<VFoundation::VFixedString<64>>("Break kit");
    const RoadRecorder& named = Apply(MT::e_setKitName, {3}, name.get());
    EXPECT_STREQ(E(3).GetKitName().CString(), "Break kit");
    // The text is copied into the engine, and the string object itself returns to the sender.
    EXPECT_EQ(named.handedBack, std::vector<const VFoundation::VObject*>{name.get()});
    EXPECT_EQ(Types(named), (std::vector<uint32_t>{MT::e_updateEngineSelectionChanged, MT::e_updateEngineMixer}));
    EXPECT_EQ(Apply(MT::e_setEngineName, {3}).notices.Count(), 0) << "no string, no change";

    Select(2, 0b1100);
    SwingTemplate swing = E(0).GetSwingTemplate();
    auto carried = VFoundation::MakeRef<SwingTemplate>(swing);
    // Picks a step count the engines do not have: 8 becomes 4, anything else becomes 8. Without a
    // real difference the check that engine 1 stayed as it was could not hold.
    carried->SetNumberOfSteps(swing.GetNumberOfSteps() == 8 ? 4 : 8);
    const RoadRecorder& swung = Apply(MT::e_setEngineSwingTemplate, {2}, carried.get());
    EXPECT_TRUE(E(2).GetSwingTemplate() == *carried);
    EXPECT_TRUE(E(3).GetSwingTemplate() == *carried);
    EXPECT_FALSE(E(1).GetSwingTemplate() == *carried);
    // Two engines took the template, yet the carried object returns once.
    EXPECT_EQ(swung.handedBack, std::vector<const VFoundation::VObject*>{carried.get()});

    const RoadRecorder& locked = Apply(MT::e_lockAllPads, {2});
    // 64 notices are one engine's pads, 0 to 63. Engine 3 is selected too but is not locked along
    // with engine 2.
    EXPECT_EQ(locked.notices.CountOf(MT::e_updatePad), 64);
    EXPECT_TRUE(E(2).GetPadPtr(0)->IsObjectLocked());
    EXPECT_TRUE(E(2).GetPadPtr(63)->IsObjectLocked());
    // The same message again works as a toggle, and the state of the pads decides its direction.
    Apply(MT::e_lockAllPads, {2});
    EXPECT_FALSE(E(2).GetPadPtr(0)->IsObjectLocked()) << "all locked: all unlock";

    // Unlike the pads, the patterns are reported with one notice of each type, not one for each
    // pattern.
    EXPECT_EQ(Types(Apply(MT::e_lockAllPatterns, {2})),
              (std::vector<uint32_t>{MT::e_updatePatternStates, MT::e_updatePattern}));
    EXPECT_TRUE(E(2).GetPatternPtr(23)->IsObjectLocked());

    // The pads are compared by address: the swap exchanges the objects between their places and
    // does not copy their contents.
    const Pad* a = E(2).GetPadPtr(4);
    const Pad* b = E(2).GetPadPtr(9);
    EXPECT_EQ(Types(Apply(MT::e_swapPads, {2, 4}, 9)), (std::vector<uint32_t>{MT::e_updateAllPads, MT::e_updateAll}));
    EXPECT_EQ(E(2).GetPadPtr(4), b);
    EXPECT_EQ(E(2).GetPadPtr(9), a);
    // One past the last pad, 63, so nothing is swapped and nothing reported.
    EXPECT_EQ(Apply(MT::e_swapPads, {2, 4}, 64).notices.Count(), 0);

    // This type serves both as the request and as the notice that answers it.
    const SeenMessage* visible = Apply(MT::e_updateNumVisiblePadsChanged, {2}, 3).notices.Find(
        MT::e_updateNumVisiblePadsChanged);
    ASSERT_NE(visible, nullptr);
    EXPECT_EQ(State(2).GetNumVisiblePads(), 3u);
    EXPECT_EQ(visible->value[0], 3.0);

    // Pad 7 lies outside this selection, so its unmuting shows that the message reaches the
    // engine's pads whether selected or not.
    State(2).SetPadSelection({0, 1});
    E(2).GetPadPtr(7)->SetMuteStatus(true);
    const RoadRecorder& unmuted = Apply(MT::e_unMuteEngine, {2});
    EXPECT_FALSE(E(2).GetPadPtr(7)->IsMuted());
    EXPECT_EQ(Types(unmuted),
              (std::vector<uint32_t>{MT::e_updateEngineSelectionChanged, MT::e_updatePadSelectionChanged}));
}

} // namespace
