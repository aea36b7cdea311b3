// Pad and layer edits through the road on the real kit: who a selection
// makes the target, relative moves, each row's change and notices, and whole
// pads and layers swapped in with the old ones handed back.
#include "EngineState.h"
#include "MasterChannel.h"
#include "PadState.h"
#include "TorvaKitMessageRoad.h"
#include "VColour.h"
#include "VFixedString.h"

#include <atomic>
#include <functional>
#include <thread>

namespace {

using namespace TorvaTest;
using MT = MessageType::EMessageType;
using Name = VFoundation::VFixedString<64>;
using VFoundation::VObjectRef;

// The engine is not 0, so an edit or notice that fell back to a zero index would fail the
// comparisons.
constexpr int kEngine = 2;

// The helpers read the Seen tuple by position: 0 is the notice type, 1 the engine, 2 the pad, 3
// the layer and 5 a detail such as the causing edit, the parameter or the aux. An index that does
// not apply is -1. Changing the tuple's layout means changing each std::get here and in the tests.
class PadMessages : public KitMessageRoadTest
{
protected:
    // The notices but those of the mute and solo recalculation.
    static std::vector<Seen> Own(const RoadRecorder& taken)
    {
        // Erasing from this copy keeps the order of what remains, so results can be compared with
        // exact lists.
        std::vector<Seen> seen = Seens(taken);
        // The cache's memory notices come from the files the test loads.
        std::erase_if(seen, [](const Seen& s) {
            // A test that must prove that neither of these two types was sent has to compare Seens
            // directly, as some below do.
            return std::get<0>(s) == MT::e_updateEngineMuteSoloState || std::get<0>(s) == MT::e_updateMemoryUsage;
        });
        return seen;
    }
    // Order and duplicates are kept: the colour row below expects {4, 6, 4}, which a set would
    // reduce to two pads. A type that did not occur gives an empty list.
    std::vector<int> PadsIn(const RoadRecorder& taken, uint32_t type)
    {
        std::vector<int> pads;
        for (const Seen& s : Seens(taken))
            if (std::get<0>(s) == type) pads.push_back(std::get<2>(s));
        return pads;
    }
    // Builds a selection mask with one bit per pad, so {3, 9} gives 8 + 512 = 520. Naming a pad
    // twice changes nothing, because the bits are or-ed.
    static uint64_t Bits(std::initializer_list<int> pads)
    {
        uint64_t mask = 0;
        // The 64-bit one is needed because pads run to 63, and shifting a plain int that far is
        // undefined. For the same reason p must stay within 0 .. 63.
        for (int p : pads) mask |= 1ull << p;
        return mask;
    }
};

// Every row addresses pad 5 and varies the selection, the automation flag and the modifier. The
// selection counts when pad 5 belongs to it and the edit is not automation; the edit-all modifier
// reaches all 64 pads even though pad 5 is not selected.
TEST_F(PadMessages, TheSelectionWidensAnEditUnlessItIsAutomation)
{
    // Ascending order matters, since the list is compared element by element with the order in
    // which the notices arrive.
    std::vector<int> every(64);
    for (int p = 0; p < 64; ++p) every[static_cast<size_t>(p)] = p;
    // Locks for the whole engine: mutes would bring the recalculation's
    // notices for every pad as well.
    const struct
    {
        const char* name;
        uint32_t type;
        uint64_t selected;
        bool automation;
        bool editAllPads;
        // Must be ascending and not empty: it is compared with the order of the notices, and its
        // last entry is taken as the pad of the last recalculation.
        std::vector<int> changed;
    } rows[] = {
        {"pad 5 outside the selection", MT::e_mutePad, Bits({3, 9}), false, false, {5}},
        {"pad 5 inside it", MT::e_mutePad, Bits({3, 5, 9}), false, false, {3, 5, 9}},
        {"automation", MT::e_mutePad, Bits({3, 5, 9}), true, false, {5}},
        {"edit all pads", MT::e_lockPad, Bits({3}), false, true, every},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const bool mute = row.type == MT::e_mutePad;
        // The rows share one kit, so the mutes of the row before are cleared directly, without a
        // message. Locks are not cleared; the single lock row comes last, and another row checking
        // locks would have to undo them first.
        for (int p = 0; p < 64; ++p) PadAt(kEngine, p).SetMuteStatus(false);
        // Set for every row, so that a modifier does not carry over into the next one. The first
        // flag widens to all layers, the second to all pads.
        m_torva->SetModifiers(false, row.editAllPads);
        SelectPads(kEngine, row.selected, 3);
        // Post is used here because it takes the automation flag. The edit has its effect in
        // Drain, and Take then yields the answers, so the three calls must stay in this order.
        ASSERT_TRUE(Post(row.type, {kEngine, 5}, {VFoundation::VValue(true)}, row.automation));
        Drain();
        const RoadRecorder& taken = Take();
        // A mute answers with a setting notice, while a lock answers with a notice for the whole
        // pad.
        EXPECT_EQ(PadsIn(taken, mute ? MT::e_updatePadSetting : MT::e_updatePad), row.changed);
        for (int p = 0; p < 64; ++p)
        {
            // All 64 pads are compared, so a pad that changed without sending a notice fails as
            // well.
            const bool changed = std::count(row.changed.begin(), row.changed.end(), p) == 1;
            EXPECT_EQ(mute ? PadAt(kEngine, p).IsMuted() : PadAt(kEngine, p).IsObjectLocked(), changed) << p;
        }
        if (!mute) continue;
        // The three values are engine, pad and layer of the latest recalculation. For pads 3, 5
        // and 9 they end as {2, 9, -1}, where -1 says that a pad and not one layer was edited.
        const int* last = Voices().GetCalls().lastMuteAndSolo;
        EXPECT_EQ((std::vector<int>{last[0], last[1], last[2]}), (std::vector<int>{kEngine, row.changed.back(), -1}));
        EXPECT_EQ(std::get<5>(Own(taken)[0]), MT::e_mutePad) << "a setting notice names its edit";
    }
}

// The rows run in order on the same two pads and are not undone between rows, so later checks may
// rest on earlier rows: the output of 3 is still expected on pad 6 after the table.
TEST_F(PadMessages, EachRowChangesItsTargetsAndAnswers)
{
    // Pad 4 is addressed by each row and lies in the selection, so pad 6 follows wherever the
    // message honours it. Pad 5 between them serves as the untouched neighbour in the lock row.
    SelectPads(kEngine, Bits({4, 6}), 4);
    // This reference and the one to the colour live to the end of the test, so the pointers
    // compared as handed back still name live objects.
    const auto longName = Name::NewTyped();
    longName->SetText(std::string(80, 'k').c_str());
    const auto colour = VFoundation::MakeRef<VCtrl::VColour>(10, 20, 30, 255);
    Pad& four = PadAt(kEngine, 4);
    Pad& six = PadAt(kEngine, 6);
    // The velocity split row needs two layers: the upper one must start above 0 once the range is
    // divided. Pad 6 has no layers here and still answers as a target.
    AddLayer(kEngine, 4, 0, SoundFile("a", 1000));
    AddLayer(kEngine, 4, 1, SoundFile("b", 1000));
    const struct
    {
        const char* name;
        uint32_t type;
        VFoundation::SValue v0, v1;
        std::vector<int> notices; // the pads answered, in order
        // Rows that expect no answer put 0 here; together with the empty pad list, the count check
        // then proves that no notice of another type came either.
        uint32_t notice;
        // The lambdas capture by reference and run after the row's edit, so they read the pads as
        // they are then, not as they were when the table was built.
        std::function<bool()> done;
        const VFoundation::VObject* handedBack;
    } rows[] = {
        {"name, cut to 63", MT::e_setPadName, longName.get(), {}, {4}, MT::e_updatePadSetting,
         [&] { return four.GetName() == std::string(63, 'k').c_str() && six.IsNameDefault(); }, longName.get()},
        {"name without a string", MT::e_setPadName, {}, {}, {}, 0, [&] { return true; }, nullptr},
        {"colour, then pad p again", MT::e_setPadColour, colour.get(), {}, {4, 6, 4}, MT::e_updatePadSetting,
         [&] { return six.GetPadColour() == VCtrl::SColour(10, 20, 30, 255) && four.GetPadColour() == VCtrl::SColour(10, 20, 30, 255); },
         colour.get()},
        {"lock", MT::e_lockPad, true, {}, {4, 6}, MT::e_updatePad,
         [&] { return four.IsObjectLocked() && six.IsObjectLocked() && !PadAt(kEngine, 5).IsObjectLocked(); }, nullptr},
        {"solo", MT::e_soloPad, true, {}, {4, 6}, MT::e_updatePadSetting, [&] { return six.IsSoloed(); }, nullptr},
        {"output", MT::e_setPadOutput, 3, {}, {4, 6}, MT::e_updatePadSetting,
         [&] { return six.GetOutputLocation() == 3; }, nullptr},
        {"layer mode", MT::e_setPadLayerMode, 3, {}, {4, 6}, MT::e_updatePadSetting,
         [&] { return six.GetLayerMode() == Pad::kRoundRobinReset; }, nullptr},
        {"layer mode 0.6 is round robin", MT::e_setPadLayerMode01, 0.6f, {}, {4, 6}, MT::e_updatePadSetting,
         [&] { return four.GetLayerMode() == Pad::kRoundRobin; }, nullptr},
        {"link", MT::e_setPadLinkage, 7, true, {4, 6}, MT::e_updatePadSetting,
         [&] { return four.IsLinked(7) && six.IsLinked(7); }, nullptr},
        {"link to pad 64", MT::e_setPadLinkage, 64, true, {}, 0, [&] { return true; }, nullptr},
        {"velocity split", MT::e_autoVelocitySplitPad, {}, {}, {4, 6}, MT::e_updatePad,
         [&] { return four.GetLayerPtr(1)->GetVelocitySplit().GetLowestVelocityValue() > 0; }, nullptr},
        {"velocity cross", MT::e_autoVelocityCross, 0.5f, {}, {4, 6}, MT::e_updatePad, [&] { return true; },
         nullptr},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const RoadRecorder& taken = Apply(row.type, {kEngine, 4}, row.v0, row.v1);
        EXPECT_EQ(PadsIn(taken, row.notice), row.notices);
        // The check before it looks at one type; the total rules out additional notices of a
        // different type.
        EXPECT_EQ(Own(taken).size(), row.notices.size());
        EXPECT_TRUE(row.done());
        // A null pointer means that the row carries no object to follow; it does not assert that
        // nothing came back.
        if (row.handedBack)
        {
            EXPECT_TRUE(HandedBack(taken, row.handedBack));
        }
    }
    // The form without a selection changes pad p alone and answers as the selection form.
    const RoadRecorder& taken = Apply(MT::e_setPadOutputNoSelection, {kEngine, 4}, 5);
    // The detail is e_setPadOutput although another message was sent, so a listener need not know
    // the second form. Seens instead of Own also shows that no recalculation notice came.
    EXPECT_EQ(Seens(taken), (std::vector<Seen>{{MT::e_updatePadSetting, kEngine, 4, -1, -1, MT::e_setPadOutput}}));
    EXPECT_EQ(four.GetOutputLocation(), 5);
    // 3 is what the output row of the table left on pad 6, which is still selected.
    EXPECT_EQ(six.GetOutputLocation(), 3);
    // Unlocking names no pad and answers for all 64.
    EXPECT_EQ(PadsIn(Apply(MT::e_unlockAllPads, {kEngine}), MT::e_updatePad).size(), 64u);
    // Pad 6 was locked by the table's lock row, so this shows a real change of state and not just
    // 64 notices.
    EXPECT_FALSE(six.IsObjectLocked());
    // A pad that does not exist hands back what the edit carried.
    const auto stray = Name::NewTyped();
    // Pads are 0 .. 63, so 64 is the first index past the end. The edit is dropped without a
    // notice, but the object it carried must still return to the sender.
    const RoadRecorder& missing = Apply(MT::e_setPadName, {kEngine, 64}, stray.get());
    EXPECT_EQ(missing.notices.Count(), 0);
    EXPECT_TRUE(HandedBack(missing, stray.get()));
}

// The addressed pad takes the value itself; the others move by its change and are then limited.
// For gain, 0.6 to 0.8 is +0.2, so 0.9 would reach 1.1 and stops at 1.0, while 0.1 becomes 0.3.
// The depth moves by -0.3, taking -0.8 to the limit -1.0. The send moves by -0.2, and the pad at
// 0.0 stays there.
TEST_F(PadMessages, RelativeEditsMoveTheOtherTargetsByTheSameAmount)
{
    SelectPads(kEngine, Bits({0, 1, 2}), 0);
    const struct
    {
        const char* name;
        uint32_t type;
        // Column 0 is the parameter's own value, limited to 0 .. 1; the other columns are
        // modulation depths with a signed range.
        int column;
        float start[3];
        float value;
        float expected[3];
    } rows[] = {
        {"gain", MT::e_setPadParameter, 0, {0.6f, 0.9f, 0.1f}, 0.8f, {0.8f, 1.0f, 0.3f}},
        // Depths move within -1 .. 1, as the addressed pad's own depth does.
        {"a gain depth", MT::e_setPadParameter, 3, {-0.2f, -0.8f, 0.4f}, -0.5f, {-0.5f, -1.0f, 0.1f}},
        {"aux send 2", MT::e_setPadSendLevel, 0, {0.5f, 0.95f, 0.0f}, 0.3f, {0.3f, 0.75f, 0.0f}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const bool send = row.type == MT::e_setPadSendLevel;
        const auto column = static_cast<Defines::QuellixSources>(row.column);
        auto cell = [&](int p) {
            return send ? PadAt(kEngine, p).GetAuxSend(2, column) : PadAt(kEngine, p).GetParameter(Pad::Gain, column);
        };
        // The starting values are written straight to the pads, so they cause no messages and the
        // move is measured from exactly these numbers.
        for (int p = 0; p < 3; ++p)
            if (send)
                PadAt(kEngine, p).SetAuxSend(2, row.start[p], column);
            else
                PadAt(kEngine, p).SetParameter(Pad::Gain, row.start[p], column);
        // The two messages order their values differently: a send takes aux, value, column, while
        // a pad parameter takes value, parameter, column.
        const RoadRecorder& taken = send ? Apply(row.type, {kEngine, 0}, 2, row.value, row.column)
                                         : Apply(row.type, {kEngine, 0}, row.value, Pad::Gain, row.column);
        // The moved values are float sums and differences, so they are compared with a tolerance.
        for (int p = 0; p < 3; ++p) EXPECT_NEAR(cell(p), row.expected[p], 1e-6) << p;
        const uint32_t notice = send ? MT::e_updatePadSends : MT::e_updatePadParameter;
        // Each target sends a notice of its own, in ascending pad order, and the detail names the
        // aux or the parameter that moved.
        EXPECT_EQ(Seens(taken), (std::vector<Seen>{{notice, kEngine, 0, -1, -1, send ? 2 : Pad::Gain},
                                                   {notice, kEngine, 1, -1, -1, send ? 2 : Pad::Gain},
                                                   {notice, kEngine, 2, -1, -1, send ? 2 : Pad::Gain}}));
    }
}

TEST_F(PadMessages, APadSwapStopsTheWholeEngineAndHandsTheOldPadBack)
{
    // Holding a reference keeps the old pad alive after it leaves the slot, so its address can
    // still be compared below.
    const VObjectRef<Pad> old = m_torva->GetPad(kEngine, 9);
    PadState& state = State(kEngine).GetPadState(9);
    // These display settings belong to the slot's state and not to the pad. Non-default values are
    // set so that the reset by the swap can be seen.
    state.SetLayerWaveDisplaySettings(3, {0.25f, 0.5f});
    // Built with indices 0 and 0, so the later 9 and 2 can have come only from the seating.
    auto incoming = VFoundation::MakeRef<Pad>(0u, 0u, m_torva, m_torva->GetSongInfo());
    // Copied as a baseline, because the recorder goes on counting through the test.
    const int kills = Voices().GetCalls().engineKills;
    const RoadRecorder& taken = Apply(MT::e_setPad, {kEngine, 9}, incoming.get());
    EXPECT_EQ(Voices().GetCalls().engineKills, kills + 1);
    EXPECT_EQ(Voices().GetCalls().lastKilledEngine, kEngine);
    EXPECT_EQ(m_torva->GetPadPtr(kEngine, 9), incoming.get());
    EXPECT_EQ(incoming->GetPadIndex(), 9u) << "the new pad is seated in its slot";
    EXPECT_EQ(incoming->GetEngineIndex(), static_cast<unsigned>(kEngine));
    EXPECT_TRUE(HandedBack(taken, old.get()));
    EXPECT_EQ(state.GetLayerWaveDisplaySettings(3), PadState::LayerWaveDisplaySettings{});
    // The order is part of the check: the pad first, then its effect chain, both with detail 0.
    EXPECT_EQ(Own(taken), (std::vector<Seen>{{MT::e_updatePad, kEngine, 9, -1, -1, 0},
                                             {MT::e_updateEffectChain, kEngine, 9, -1, -1, 0}}));
    // Without a pad the voices still stop, and the slot keeps its pad.
    const RoadRecorder& empty = Apply(MT::e_setPad, {kEngine, 9});
    EXPECT_EQ(Voices().GetCalls().engineKills, kills + 2);
    // This differs from e_setLayer, where a message without an object does empty the slot.
    EXPECT_EQ(m_torva->GetPadPtr(kEngine, 9), incoming.get());
    EXPECT_EQ(empty.notices.Count(), 0);
}

// --- layers

class LayerMessages : public PadMessages
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the layers are added to the kit it prepares.
        PadMessages::SetUp();
        // Pads 1 and 3 with three layers each; the road addresses pad 1.
        for (int p : {1, 3})
        {
            // Slots 0, 2 and 5 are filled and 1, 3 and 4 stay empty, so tests can address slot 4
            // as a hole. The length of 44,100 frames is what the play point numbers are worked out
            // from. Pad 3 is a twin of pad 1, which lets the edit-all-pads row hit the same slots
            // there.
            AddLayer(kEngine, p, 0, SoundFile("zero", 44100));
            AddLayer(kEngine, p, 2, SoundFile("two", 44100));
            AddLayer(kEngine, p, 5, SoundFile("five", 44100));
        }
    }
    // Gives pad and layer pairs in the order of arrival; a pair that was sent twice appears twice.
    std::vector<std::pair<int, int>> LayersIn(const RoadRecorder& taken, uint32_t type)
    {
        std::vector<std::pair<int, int>> layers;
        for (const Seen& s : Seens(taken))
            if (std::get<0>(s) == type) layers.emplace_back(std::get<2>(s), std::get<3>(s));
        return layers;
    }
};

// Layers follow the pad rule with two differences: some automated edits go to the selection even
// when the addressed layer is outside it, and empty slots drop out of the targets.
TEST_F(LayerMessages, TheLayerSelectionAndTheModifiersMakeTheTargets)
{
    using Targets = std::vector<std::pair<int, int>>;
    const struct
    {
        const char* name;
        uint32_t type;
        // Bit n stands for layer n: 0b100001 is layers 0 and 5, 0b100101 is 0, 2 and 5.
        uint64_t layers; // selected on pad 1
        int addressed;
        bool automation, editAllLayers, editAllPads;
        Targets expected;
    } rows[] = {
        {"layer 2 outside the selection", MT::e_setLayerReverseStatus, 0b100001, 2, false, false, false, {{1, 2}}},
        {"layer 2 inside it", MT::e_setLayerReverseStatus, 0b100101, 2, false, false, false, {{1, 0}, {1, 2}, {1, 5}}},
        {"edit all layers", MT::e_setLayerReverseStatus, 0b1, 2, false, true, false, {{1, 0}, {1, 2}, {1, 5}}},
        {"edit all pads", MT::e_setLayerReverseStatus, 0b100100, 2, false, false, true,
         {{1, 2}, {1, 5}, {3, 2}, {3, 5}}},
        {"automated modes take the selection", MT::e_setLayerReverseStatus, 0b100001, 2, true, false, false,
         {{1, 0}, {1, 5}}},
        {"other automation layer l alone", MT::e_setLayerVelocitySplitMin, 0b100101, 2, true, false, false, {{1, 2}}},
        {"an empty slot alone is no target", MT::e_setLayerReverseStatus, 0b100001, 4, false, false, false, {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_torva->SetModifiers(row.editAllLayers, row.editAllPads);
        // The selection is made on pad 1 alone, yet with edit-all-pads it also picks the layers on
        // pad 3: 0b100100 gives slots 2 and 5 on both pads.
        SelectLayers(kEngine, 1, row.layers, 0);
        // The same true serves both message types: it reverses a layer, and as a lowest velocity
        // it arrives as 1, which is what the check below reads.
        ASSERT_TRUE(Post(row.type, {kEngine, 1, row.addressed}, {VFoundation::VValue(true)}, row.automation));
        Drain();
        const RoadRecorder& taken = Take();
        EXPECT_EQ(LayersIn(taken, MT::e_updateLayerSetting), row.expected);
        for (const auto& [p, l] : row.expected)
        {
            Layer& layer = *LayerAt(kEngine, p, l);
            EXPECT_TRUE(row.type == MT::e_setLayerReverseStatus ? layer.IsReversed()
                                                                 : layer.GetVelocitySplit().GetLowestVelocityValue() == 1);
            // Undone directly on the layer, so a later row cannot pass on a reversal left over
            // from this one.
            layer.SetReversed(false);
        }
    }
    // Automation sends a cut mode as 0 .. 1: 0.5 is mode 8 on every selected layer.
    m_torva->SetModifiers(false, false);
    // Layer 2 is addressed below but not selected, so layers 0 and 5 must change while the
    // addressed layer keeps its mode.
    SelectLayers(kEngine, 1, 0b100001, 0);
    const int before = LayerAt(kEngine, 1, 2)->GetLayerCutMode();
    ASSERT_TRUE(Post(MT::e_setLayerCutMode, {kEngine, 1, 2}, {VFoundation::VValue(0.5f)}, true));
    Drain();
    Take();
    EXPECT_EQ(LayerAt(kEngine, 1, 0)->GetLayerCutMode(), Layer::ByGlobalGroup1);
    EXPECT_EQ(LayerAt(kEngine, 1, 5)->GetLayerCutMode(), Layer::ByGlobalGroup1);
    EXPECT_EQ(LayerAt(kEngine, 1, 2)->GetLayerCutMode(), before);
}

// Rows build on one another: after the output row has put 4 on both layers, the form without the
// selection sets 6 on layer 0 and must leave layer 2 at 4. The velocity rows keep 20 < 30 < 100 <
// 110, with the turnovers inside the range. Reset stands last because it undoes the others.
TEST_F(LayerMessages, EachRowChangesItsTargetsAndAnswers)
{
    SelectLayers(kEngine, 1, 0b101, 0); // layers 0 and 2
    Layer& zero = *LayerAt(kEngine, 1, 0);
    Layer& two = *LayerAt(kEngine, 1, 2);
    // Layer 5 is not selected, so it shows edits that reach too far, and its untouched cut mode is
    // the reference for the reset row.
    Layer& five = *LayerAt(kEngine, 1, 5);
    const auto name = Name::NewTyped();
    name->SetText(std::string(70, 'n').c_str());
    using Targets = std::vector<std::pair<int, int>>;
    const Targets both{{1, 0}, {1, 2}};
    const struct
    {
        const char* name;
        uint32_t type;
        VFoundation::SValue v0;
        uint32_t notice;
        Targets targets;
        std::function<bool()> done;
    } rows[] = {
        {"name, cut to 63, layer l alone", MT::e_setLayerName, name.get(), MT::e_updateLayerSetting, {{1, 0}},
         [&] { return zero.GetName() == std::string(63, 'n').c_str() && two.GetName() == "two"; }},
        {"cut mode", MT::e_setLayerCutMode, 3, MT::e_updateLayerSetting, both,
         [&] { return two.GetLayerCutMode() == Layer::ByOtherPads && five.GetLayerCutMode() != Layer::ByOtherPads; }},
        {"play mode", MT::e_setLayerPlayMode, 3, MT::e_updateLayerSetting, both,
         [&] { return two.GetLayerPlaybackMode() == Layer::Looping; }},
        {"synthesis mode", MT::e_setLayerSynthesisMode, 1, MT::e_updateLayerSetting, both,
         [&] { return two.GetLayerSynthesisMode() == Layer::VintageSampler; }},
        {"output", MT::e_setLayerOutput, 4, MT::e_updateLayerSetting, both,
         [&] { return two.GetOutputLocation() == 4; }},
        {"output without the selection", MT::e_setLayerOutputNoSelection, 6, MT::e_updateLayerSetting, {{1, 0}},
         [&] { return zero.GetOutputLocation() == 6 && two.GetOutputLocation() == 4; }},
        {"phase", MT::e_setLayerPhasePosition, true, MT::e_updateLayerSetting, both,
         [&] { return two.GetPhasePosition() == Layer::kPhaseInverted; }},
        {"modulation depth does nothing", MT::e_setLayerModulationDepth, 1, 0, {}, [&] { return true; }},
        {"lock", MT::e_setLayerLock, true, MT::e_updateLayer, both, [&] { return two.IsObjectLocked(); }},
        {"mute", MT::e_setLayerMute, true, MT::e_updateLayerSetting, both,
         [&] { return two.IsMuted() && !five.IsMuted() && Voices().GetCalls().lastMuteAndSolo[2] == 2; }},
        {"solo", MT::e_setLayerSolo, true, MT::e_updateLayerSetting, both, [&] { return zero.IsSoloed(); }},
        {"lowest velocity", MT::e_setLayerVelocitySplitMin, 20, MT::e_updateLayerSetting, both,
         [&] { return two.GetVelocitySplit().GetLowestVelocityValue() == 20; }},
        {"low turnover", MT::e_setLayerVelocitySplitMinTurnover, 30, MT::e_updateLayerSetting, both,
         [&] { return two.GetVelocitySplit().GetLowTurnOverVelocityValue() == 30; }},
        {"highest velocity", MT::e_setLayerVelocitySplitMax, 110, MT::e_updateLayerSetting, both,
         [&] { return two.GetVelocitySplit().GetHighestVelocityValue() == 110; }},
        {"high turnover", MT::e_setLayerVelocitySplitMaxTurnover, 100, MT::e_updateLayerSetting, both,
         [&] { return two.GetVelocitySplit().GetHighTurnOverVelocityValue() == 100; }},
        {"tune to the tempo", MT::e_tuneLayer, {}, MT::e_updateLayer, both, [&] { return true; }},
        {"reset", MT::e_resetLayer, {}, MT::e_updateLayer, both,
         [&] { return two.GetLayerCutMode() == five.GetLayerCutMode() && two.IsWaveformValid(); }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const RoadRecorder& taken = Apply(row.type, {kEngine, 1, 0}, row.v0);
        EXPECT_EQ(LayersIn(taken, row.notice), row.targets);
        EXPECT_EQ(Own(taken).size(), row.targets.size());
        // The guard keeps rows without targets from reading the first entry of an empty list.
        // Notices for a whole layer are left out because they do not name the edit.
        if (!row.targets.empty() && row.notice != MT::e_updateLayer)
        {
            // Unlike the pad's output message, the layer form without a selection is named as
            // itself, not as e_setLayerOutput.
            EXPECT_EQ(std::get<5>(Own(taken)[0]), row.type) << "a setting notice names its edit";
        }
        EXPECT_TRUE(row.done());
    }
    EXPECT_TRUE(HandedBack(Apply(MT::e_setLayerName, {kEngine, 1, 4}, name.get()), name.get()))
        << "the name for an empty slot goes back too";
}

// A sounding voice keeps its chunk's values while the layer's generation
// stands: the direction and the pitch tracking must move it on every target.
TEST_F(LayerMessages, DirectionAndPitchTrackingMoveTheTargetsGeneration)
{
    SelectLayers(kEngine, 1, 0b101, 0); // layers 0 and 2
    Layer* targets[] = {LayerAt(kEngine, 1, 0), LayerAt(kEngine, 1, 2)};
    for (const uint32_t type : {MT::e_setLayerReverseStatus, MT::e_setLayerEnvelopeTracking})
    {
        // Switching off must move the generation just as switching on does, or a sounding voice
        // would keep the old setting.
        for (const bool on : {true, false})
        {
            SCOPED_TRACE(testing::Message() << (type == MT::e_setLayerReverseStatus ? "reverse " : "tracking ") << on);
            // Read again for each edit. The check asks just for a different number, so it does not
            // depend on how far an edit moves the generation.
            const uint32_t before[] = {targets[0]->GetEditGeneration(), targets[1]->GetEditGeneration()};
            Apply(type, {kEngine, 1, 0}, on);
            for (int i = 0; i < 2; ++i)
            {
                EXPECT_NE(targets[i]->GetEditGeneration(), before[i]);
                EXPECT_EQ(type == MT::e_setLayerReverseStatus ? targets[i]->IsReversed()
                                                               : targets[i]->GetEnvTracksPitch(),
                          on);
            }
        }
    }
}

TEST_F(LayerMessages, RelativeParametersAndSendsWithTheGainRampRule)
{
    SelectLayers(kEngine, 1, 0b100101, 0);
    Layer* layers[] = {LayerAt(kEngine, 1, 0), LayerAt(kEngine, 1, 2), LayerAt(kEngine, 1, 5)};
    // Layer 0 goes from 0.4 to 0.6, a move of +0.2: 0.9 would become 1.1 and is limited to 1.0,
    // and 0.05 becomes 0.25.
    const float start[] = {0.4f, 0.9f, 0.05f};
    for (int i = 0; i < 3; ++i)
    {
        layers[i]->SetLayerParameter(Layer::Gain, start[i], Defines::ActualParameter);
        // The mixer's ramp has yet to go from unity to half.
        layers[i]->SetGain(MixableObject::kDefaultGain);
        // The order of the three calls makes the pending ramp: unity is set, taken over as the
        // last gain, and then half is set as the new goal. Without the reset in between, the last
        // gain would not be known to be unity.
        layers[i]->ResetLastGain();
        layers[i]->SetGain(0.5f);
    }
    // Layer 5 sounds: its ramp keeps going from where it was.
    Voices().SetVoicesPlayingLayer(kEngine, 1, 5, 1);
    // Here the parameter comes before the value, the reverse of the pad message.
    const RoadRecorder& taken = Apply(MT::e_setLayerParameter, {kEngine, 1, 0}, Layer::Gain, 0.6f, 0);
    const float expected[] = {0.6f, 1.0f, 0.25f};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(layers[i]->GetLayerParameter(Layer::Gain, Defines::ActualParameter), expected[i], 1e-6) << i;
    EXPECT_EQ(LayersIn(taken, MT::e_updateLayerParameter),
              (std::vector<std::pair<int, int>>{{1, 0}, {1, 2}, {1, 5}}));
    // The first sample of a ramp uses the last gain (amplitude 2 g^3): the
    // silent layers start at the new one, the sounding one goes on from unity.
    auto firstSample = [](Layer& layer) {
        // With an input of 1.0 the first output sample equals the gain factor. The outputs start
        // at zero, so the result is the same whether the layer adds to them or overwrites them.
        const float mono[2] = {1.0f, 1.0f};
        float left[2] = {}, right[2] = {};
        layer.ProcessLinearGain(left, right, mono, 2);
        return left[0];
    };
    // Half gain gives 2 x 0.5 x 0.5 x 0.5 = 0.25, the level of the new gain with no ramp left.
    EXPECT_NEAR(firstSample(*layers[0]), 0.25f, 1e-5);
    EXPECT_NEAR(firstSample(*layers[1]), 0.25f, 1e-5);
    EXPECT_NEAR(firstSample(*layers[2]), 1.0f, 1e-5);
    // Clears the sounding layer, so the edits that follow are not affected by it.
    Voices().SetVoicesPlayingLayer(-1, -1, -1, 0);

    // An empty addressed slot moves the others by nothing.
    const RoadRecorder& empty = Apply(MT::e_setLayerParameter, {kEngine, 1, 4}, Layer::Gain, 0.1f, 0);
    EXPECT_TRUE(LayersIn(empty, MT::e_updateLayerParameter).empty()) << "slot 4 is not selected: layer l alone";
    // Bit 4 now puts the empty slot into the selection, so layers 0, 2 and 5 are targets again.
    // With no old value in slot 4 there is no difference to apply, and layer 2 stays at 1.0.
    SelectLayers(kEngine, 1, 0b110101, 0);
    Apply(MT::e_setLayerParameter, {kEngine, 1, 4}, Layer::Gain, 0.1f, 0);
    EXPECT_NEAR(layers[1]->GetLayerParameter(Layer::Gain, Defines::ActualParameter), 1.0f, 1e-6);

    // Sends are limited by the handler.
    SelectLayers(kEngine, 1, 0b100101, 0);
    // The addressed send goes from 0.5 to 0.1, a move of -0.4, which would take layer 2 from 0.2
    // to -0.2; it must stop at 0.
    layers[0]->SetAuxSend(1, 0.5f, Defines::ActualParameter);
    layers[1]->SetAuxSend(1, 0.2f, Defines::ActualParameter);
    const RoadRecorder& sends = Apply(MT::e_setLayerSendDepth, {kEngine, 1, 0}, 1, 0.1f, 0);
    EXPECT_NEAR(layers[1]->GetAuxSend(1, Defines::ActualParameter), 0.0f, 1e-6);
    EXPECT_EQ(Seens(sends)[0], (Seen{MT::e_updateLayerSends, kEngine, 1, 0, -1, 1}));
    EXPECT_EQ(Apply(MT::e_setLayerSendDepth, {kEngine, 1, 4}, 1, 0.1f, 0).notices.Count(), 0)
        << "a send on an empty slot changes nothing";

    // Resets: a hold row is derived again, value 1 ignored; modulation goes to 0.
    layers[0]->SetLayerParameter(Layer::AmpEnvHold, 0.123f, Defines::ActualParameter);
    Apply(MT::e_resetLayerParameter, {kEngine, 1, 0}, Layer::AmpEnvHold, 0.9f, 0);
    const float derived = layers[0]->GetLayerParameter(Layer::AmpEnvHold, Defines::ActualParameter);
    EXPECT_NE(derived, 0.9f);
    // The hold is spoiled once more so that the layer's own ResetHoldTime has to compute it
    // afresh. Comparing the two results avoids a fixed expected number.
    layers[0]->SetLayerParameter(Layer::AmpEnvHold, 0.123f, Defines::ActualParameter);
    layers[0]->ResetHoldTime(false, true, false);
    EXPECT_FLOAT_EQ(layers[0]->GetLayerParameter(Layer::AmpEnvHold, Defines::ActualParameter), derived);
    // The depth is set on slot 2 while slot 0 is addressed, so the check also shows that this
    // reset follows the selection.
    layers[1]->SetLayerParameter(Layer::FilterCutoff, 0.5f, static_cast<Defines::QuellixSources>(4));
    Apply(MT::e_resetParameterModulation, {kEngine, 1, 0}, Layer::FilterCutoff, 4);
    EXPECT_EQ(layers[1]->GetLayerParameter(Layer::FilterCutoff, static_cast<Defines::QuellixSources>(4)), 0.0f);
}

// The rows are cumulative, and each lists all four markers. The 0 .. 1 forms fit a scale of
// 44,099, the last frame: 0.5 gives 22,049.5 and rounds to 22,050, and 0.75 gives 33,074.25 and
// becomes 33,074. In the last row 0.25 lies below the start, so the end stops at 22,050; the loop
// start is pulled back there and the loop end lands 16 frames later.
TEST_F(LayerMessages, PlayPointsAreLimitedByTheFileAndRounded)
{
    Layer& layer = *LayerAt(kEngine, 1, 2); // 44,100 frames
    AddLayer(kEngine, 1, 6);                 // no audio
    const struct
    {
        const char* name;
        uint32_t type;
        VFoundation::SValue v0;
        int slot;
        uint32_t start, end, loopStart, loopEnd;
    } rows[] = {
        {"end beyond the file", MT::e_setLayerAudioFileEndSample, 1000000, 2, 0, 44100, 0, 44100},
        {"start", MT::e_setLayerAudioFileStartSample, 100, 2, 100, 44100, 100, 44100},
        {"start 0.5 rounds half away", MT::e_setLayerAudioFileStartSample01, 0.5f, 2, 22050, 44100, 22050, 44100},
        {"loop start, unlimited", MT::e_setLayerAudioFileLoopStartSample, 30000, 2, 22050, 44100, 30000, 44100},
        {"loop end 0.75", MT::e_setLayerAudioFileLoopEndSample01, 0.75f, 2, 22050, 44100, 30000, 33074},
        {"end 0.25 goes no lower than the start", MT::e_setLayerAudioFileEndSample01, 0.25f, 2, 22050, 22050,
         22050, 22066},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const RoadRecorder& taken = Apply(row.type, {kEngine, 1, row.slot}, row.v0);
        // All four markers are read after each row, because moving one may drag others along:
        // setting the start to 100 also lifts the loop start from 0 to 100.
        EXPECT_EQ(layer.GetStartEndMarkers().GetStartSample(), row.start);
        EXPECT_EQ(layer.GetStartEndMarkers().GetEndSample(), row.end);
        EXPECT_EQ(layer.GetLoopMarkers().GetStartSample(), row.loopStart);
        EXPECT_EQ(layer.GetLoopMarkers().GetEndSample(), row.loopEnd);
        EXPECT_EQ(Own(taken), (std::vector<Seen>{{MT::e_updateLayerPlayPoints, kEngine, 1, row.slot, -1, row.type}}));
    }
    // Without audio the point stays, and the markers are still brought in order.
    Layer& silent = *LayerAt(kEngine, 1, 6);
    // A copy, not a reference, since the edit works on the live markers and a reference would
    // compare them with themselves.
    const AudioFileMarkers before = silent.GetStartEndMarkers();
    // A layer without audio still answers with one notice, while the empty slot below answers with
    // none.
    EXPECT_EQ(Apply(MT::e_setLayerAudioFileStartSample01, {kEngine, 1, 6}, 0.5f).notices.Count(), 1);
    EXPECT_EQ(silent.GetStartEndMarkers(), before);
    EXPECT_EQ(Apply(MT::e_setLayerAudioFileStartSample, {kEngine, 1, 4}, 5).notices.Count(), 0) << "empty slot";
}

TEST_F(LayerMessages, ReplacementsCopiesAndResetsOfOneLayer)
{
    // A voice plays the old layer: it holds it, and nothing stops it.
    VObjectRef<Layer> sounding = LayerAt(kEngine, 1, 2);
    PadState& state = State(kEngine).GetPadState(1);
    // Set to something other than the default, so the reset that comes with the swap is visible.
    state.SetLayerWaveDisplaySettings(2, {0.1f, 0.2f});
    auto incoming = VFoundation::MakeRef<Layer>(0u, 0u, 0u, m_torva, m_torva->GetSongInfo());
    // Read before the layer goes into the kit; it is the default that the single reset is measured
    // against further down.
    const int freshCutMode = incoming->GetLayerCutMode();
    const int kills = Voices().GetCalls().engineKills;
    const RoadRecorder& taken = Apply(MT::e_setLayer, {kEngine, 1, 2}, incoming.get());
    EXPECT_EQ(LayerAt(kEngine, 1, 2), incoming.get());
    EXPECT_EQ(incoming->GetLayerIndex(), 2u);
    EXPECT_EQ(incoming->GetPadIndex(), 1u);
    EXPECT_TRUE(HandedBack(taken, sounding.get()));
    EXPECT_TRUE(sounding->IsWaveformValid()) << "the sounding layer lives on with its sample";
    // Swapping a layer stops no voices, whereas swapping a pad stops the whole engine. The old
    // layer can sound on because whoever plays it holds a reference.
    EXPECT_EQ(Voices().GetCalls().engineKills, kills);
    EXPECT_EQ(state.GetLayerWaveDisplaySettings(2), PadState::LayerWaveDisplaySettings{});
    EXPECT_EQ(Own(taken), (std::vector<Seen>{{MT::e_updateLayer, kEngine, 1, 2, -1, 0},
                                             {MT::e_updatePad, kEngine, 1, -1, -1, 0}}));
    // A swap leaves -2 in the first value, not the engine index that a mute edit leaves there.
    EXPECT_EQ(Voices().GetCalls().lastMuteAndSolo[0], -2);

    // No layer empties the slot.
    const RoadRecorder& emptied = Apply(MT::e_setLayer, {kEngine, 1, 2});
    EXPECT_EQ(LayerAt(kEngine, 1, 2), nullptr);
    EXPECT_TRUE(HandedBack(emptied, incoming.get()));

    // A copy takes the settings, not the sample; its source goes back.
    sounding->m_cutMode = Layer::ByPad;
    const RoadRecorder& copied = Apply(MT::e_copyLayer, {kEngine, 1, 0}, sounding.get());
    EXPECT_EQ(LayerAt(kEngine, 1, 0)->GetLayerCutMode(), Layer::ByPad);
    EXPECT_TRUE(HandedBack(copied, sounding.get()));
    // Checked with Seens, so a copy may bring neither a recalculation notice nor a memory notice.
    EXPECT_EQ(Seens(copied), (std::vector<Seen>{{MT::e_updateLayer, kEngine, 1, 0, -1, 0},
                                                {MT::e_updatePad, kEngine, 1, -1, -1, 0}}));
    // Slot 2 was emptied above, so there is nothing to copy into; the source has to come back all
    // the same.
    const RoadRecorder& nowhere = Apply(MT::e_copyLayer, {kEngine, 1, 2}, sounding.get());
    EXPECT_EQ(nowhere.notices.Count(), 0);
    EXPECT_TRUE(HandedBack(nowhere, sounding.get()));

    // The single reset touches layer l, whatever is selected.
    SelectLayers(kEngine, 1, 0b100001, 0);
    // Layer 5 is selected and given a non-default mode, so a reset that followed the selection
    // would show here.
    LayerAt(kEngine, 1, 5)->m_cutMode = Layer::ByPad;
    const RoadRecorder& reset = Apply(MT::e_resetSingleLayer, {kEngine, 1, 0});
    EXPECT_EQ(LayerAt(kEngine, 1, 0)->GetLayerCutMode(), freshCutMode);
    EXPECT_EQ(LayerAt(kEngine, 1, 5)->GetLayerCutMode(), Layer::ByPad);
    // A reset answers for the layer alone, without the pad notice that a swap or a copy adds.
    EXPECT_EQ(Seens(reset), (std::vector<Seen>{{MT::e_updateLayer, kEngine, 1, 0, -1, 0}}));
    // The hold reset recomputes both holds of layer l.
    Layer& zero = *LayerAt(kEngine, 1, 0);
    zero.SetLayerParameter(Layer::FreeEnvHold, 0.01f, Defines::ActualParameter);
    Apply(MT::e_resetLayerHoldTime, {kEngine, 1, 0});
    EXPECT_NE(zero.GetLayerParameter(Layer::FreeEnvHold, Defines::ActualParameter), 0.01f);
}

TEST_F(LayerMessages, EditsLandWhileAnEditorThreadReadsThem)
{
    // What the panels poll, read on a thread of their own while the audio
    // side drains a stream of edits.
    SelectPads(kEngine, Bits({1, 3}), 1);
    // Relaxed order is enough because the flag just ends the loop and publishes no other data; the
    // join below provides the ordering for the final checks.
    std::atomic<bool> done{false};
    // The thread captures locals by reference, so it must be joined before this function returns.
    std::thread editor([&] {
        double sum = 0.0;
        while (!done.load(std::memory_order_relaxed))
        {
            for (int p : {1, 3})
            {
                // The pointers are fetched anew on each pass. The stream below changes values but
                // swaps no pad or layer, so the objects stay in place while they are read.
                const Pad& pad = *m_torva->GetPadPtr(kEngine, p);
                const Layer& layer = *pad.GetLayerPtr(0);
                sum += pad.GetParameter(Pad::Gain, Defines::ActualParameter) + (pad.IsMuted() ? 1.0 : 0.0) +
                       layer.GetLayerCutMode() + layer.GetAuxSend(1, Defines::ActualParameter) +
                       layer.GetVelocitySplit().GetLowestVelocityValue();
            }
            sum += m_torva->GetGlobalAux(1)->GetGain() + m_torva->GetMasterChannel()->GetPitch();
        }
        // The sum gives the values read a use, so the reads are not idle. Its terms are not
        // expected to be negative, which makes this a weak but valid check.
        EXPECT_GE(sum, 0.0);
    });
    for (int round = 0; round < 100; ++round)
    {
        // Runs through 0.0 .. 0.9 in tenths; round 99 ends on 0.9, the value checked after the
        // join.
        const float v = static_cast<float>(round % 10) / 10.0f;
        // Sent to pad 1; pad 3 follows through the selection by the same difference, and the
        // values stay within 0 .. 1, so no limit pulls the two apart.
        Send(MT::e_setPadParameter, {kEngine, 1}, v, Pad::Gain, 0);
        Send(MT::e_mutePad, {kEngine, 1}, round % 2 == 0);
        Send(MT::e_setLayerCutMode, {kEngine, 1, 0}, round % 16);
        Send(MT::e_setLayerSendDepth, {kEngine, 1, 0}, 1, v, 0);
        Send(MT::e_setLayerVelocitySplitMin, {kEngine, 1, 0}, round);
        Send(MT::e_setGlobalAuxGain, {1}, v);
        Send(MT::e_setMasterChannelTune, {}, v);
        Drain();
        Take();
    }
    done.store(true, std::memory_order_relaxed);
    // Joining comes before the last checks, and a std::thread destroyed while still joinable would
    // end the program.
    editor.join();
    // Pad 3 was not addressed by any message, so its gain and mute state show that the selection
    // carried the edits to the end. Round 99 is odd, which leaves it unmuted.
    EXPECT_FLOAT_EQ(PadAt(kEngine, 3).GetParameter(Pad::Gain, Defines::ActualParameter), 0.9f);
    EXPECT_FALSE(PadAt(kEngine, 3).IsMuted());
    // 99 % 16 is 3, the mode sent in the last round.
    EXPECT_EQ(LayerAt(kEngine, 1, 0)->GetLayerCutMode(), 99 % 16);
    EXPECT_FLOAT_EQ(m_torva->GetMasterChannel()->GetPitch(), 0.9f);
}

} // namespace
