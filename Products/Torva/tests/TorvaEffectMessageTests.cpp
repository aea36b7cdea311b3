// Effect, aux-bus and master edits through the road: chains found by their
// owner, parameters reaching the slot's nodes only while stopped, slot moves
// carrying bindings and step graphs with them, replaced chains, effects and
// names handed back.
#include "BindingMap.h"
#include "BindingTestSupport.h"
#include "EffectChain.h"
#include "EffectParams.h"
#include "EffectProbeNode.h"
#include "GlobalAux.h"
#include "MasterChannel.h"
#include "StepPattern.h"
#include "TorvaKitMessageRoad.h"
#include "Track.h"
#include "VFixedString.h"
#include "VObjectWrapper.h"

#include <functional>

namespace {

using namespace TorvaTest;
using MT = MessageType::EMessageType;
using VFoundation::VObjectRef;
using FX = VMessaging::TMessage<4, 4>;

// Each test posts an edit, lets the road drain, then checks the state of the object and the exact
// list of notices sent in answer. A Seen row holds the notice type, four address indices (the
// fourth is the effect slot, or -1) and a value. Recorders come back by reference, so every test
// finishes reading one before it posts again.
class EffectMessages : public KitMessageRoadTest
{
protected:
    void SetUp() override
    {
        KitMessageRoadTest::SetUp();
        // Layer 3 on pad 7 of engine 1 is the layer the tests address. Slots 4 and 5 of that pad
        // stay empty, and the tests use them as addresses without an owner.
        AddLayer(1, 7, 3);
    }
    // The reference from GetEffectChain ends with this expression, so the raw pointer is good only
    // while the owner keeps that chain. Callers dereference it unchecked and must name an owner
    // that exists. Take a VObjectRef instead when the chain is about to be replaced.
    EffectChain* Chain(int i0, int i1, int i2) { return m_torva->GetEffectChain(i0, i1, i2).get(); }
    // A probe effect of the gain type, put into the slot of the chain.
    ProbeSlot& Place(EffectChain& chain, int slot)
    {
        // Probes live on the heap behind unique_ptr, so the reference returned here survives later
        // growth of the vector.
        m_probes.push_back(std::make_unique<ProbeSlot>(Effect::kGain, m_torva->GetSongInfo()));
        VObjectRef<Effect> effect = m_probes.back()->effect, old;
        chain.SetEffect(slot, effect, old);
        return *m_probes.back();
    }
    // Searches the log of the probe's first node for exactly this value, compared without
    // tolerance. The log keeps earlier entries, so clear it before the edit under test, or an old
    // push could match.
    static bool Logged(const ProbeSlot& probe, float value)
    {
        for (int i = 0; i < probe.first->log.count; ++i)
            if (probe.first->log.entries[static_cast<size_t>(i)].value01 == value) return true;
        return false;
    }
    std::vector<std::unique_ptr<ProbeSlot>> m_probes;
};

TEST_F(EffectMessages, ChainsAreFoundByTheirOwner)
{
    // The first index picks the kind of owner: -3 is the master, -4 an aux bus whose number
    // follows in i1, and 0 or more an engine, narrowed by pad in i1 and layer in i2. Unused
    // indices are -1. A null chain marks an address that must find nobody.
    const struct
    {
        const char* name;
        int i0, i1, i2;
        EffectChain* chain;
    } rows[] = {
        {"master", -3, -1, -1, &m_torva->GetMasterChannel()->GetEffectChain()},
        {"aux 2", -4, 2, -1, &m_torva->GetGlobalAux(2)->GetEffectChain()},
        {"engine", 1, -1, -1, &m_torva->GetEngine(1)->GetEffectChain()},
        {"pad", 1, 7, -1, &PadAt(1, 7).GetEffectChain()},
        {"layer", 1, 7, 3, &LayerAt(1, 7, 3)->GetEffectChain()},
        {"no engine 8", 8, -1, -1, nullptr},
        {"no aux 4", -4, 4, -1, nullptr},
        {"an empty layer slot", 1, 7, 4, nullptr},
        {"a layer without its pad", 1, -1, 3, nullptr},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const RoadRecorder& taken = Apply(MT::e_setFXChainMix, {row.i0, row.i1, row.i2}, 0.25f);
        if (!row.chain)
        {
            // An edit without an owner is dropped silently: no notice at all, rather than a notice
            // with a bad address.
            EXPECT_EQ(taken.notices.Count(), 0);
            continue;
        }
        EXPECT_FLOAT_EQ(row.chain->GetChainMix(), 0.25f);
        EXPECT_EQ(Seens(taken), (std::vector<Seen>{{MT::e_updateEffectChain, row.i0, row.i1, row.i2, 0, 0}}));
    }
}

TEST_F(EffectMessages, AParameterReachesTheNodeOnlyWhileTheTransportIsStopped)
{
    // The stored value and the node are checked apart. With the transport stopped, 0.3 reaches
    // both; while it plays, 0.6 is stored in the effect and announced, but must not show up in the
    // node's log.
    ProbeSlot& probe = Place(*Chain(1, -1, -1), 2);
    const struct
    {
        bool running;
        float value;
        bool pushed;
    } rows[] = {{false, 0.3f, true}, {true, 0.6f, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.running);
        Time().SetPlaying(row.running);
        // Cleared for each row so that only a push caused by this row's message can count.
        probe.first->log.Clear();
        // The edited value travels third; the two zeros before it address parameter 0 and its
        // actual value, which GetParameter reads back below. Post is used directly because the
        // slot needs a fourth index.
        ASSERT_TRUE(Post<FX>(MT::e_setFXParameter, {1, -1, -1, 2},
                             {VFoundation::VValue(0), VFoundation::VValue(0), VFoundation::VValue(row.value)}));
        Drain();
        const RoadRecorder& taken = Take();
        EXPECT_FLOAT_EQ(probe.effect->GetParameter(0, Defines::ActualParameter), row.value);
        EXPECT_EQ(Logged(probe, row.value), row.pushed);
        EXPECT_EQ(Seens(taken), (std::vector<Seen>{{MT::e_updateEffectParameter, 1, -1, -1, 2, 0}}));
    }
    // The last row leaves the transport playing.
    Time().SetPlaying(false);
}

TEST_F(EffectMessages, SlotEditsAndTheProcessingFlag)
{
    // Both probes sit in slot 1 of engine 0, one in the chain of pad 3 and one in the engine's own
    // chain, so i1 alone (3 or -1) decides which of them a row edits.
    ProbeSlot& padSlot = Place(*Chain(0, 3, -1), 1);
    ProbeSlot& engineSlot = Place(*Chain(0, -1, -1), 1);
    auto params = VFoundation::VObjectWrapper<EffectParams>::NewTyped();
    params->value.rows[0][0] = 0.7f;
    // Rows build on each other: the first turns the pad effect's stored flag off and the third
    // turns it on again, so keep their order. The last number of a notice tells which setting
    // changed: -1 mix, -2 output level, -3 input trim, -4 the active flag, while an ordinary
    // parameter gives its index.
    const struct
    {
        const char* name;
        uint32_t type;
        int i1;
        bool running;
        VFoundation::SValue v1, v2;
        Seen notice;
        // Evaluated only after the message has drained; the lambdas capture the probes by
        // reference and so see the new state.
        std::function<bool()> done;
    } rows[] = {
        {"pad chain playing: stored flag only", MT::e_setFXActive, 3, true, false, {},
         {MT::e_updateEffectParameter, 0, 3, -1, 1, -4},
         [&] { return !padSlot.effect->IsActive() && padSlot.effect->IsCurrentlyActive(); }},
        {"engine chain playing: at once", MT::e_setFXActive, -1, true, false, {},
         {MT::e_updateEffectParameter, 0, -1, -1, 1, -4},
         [&] { return !engineSlot.effect->IsActive() && !engineSlot.effect->IsCurrentlyActive(); }},
        {"pad chain stopped: at once", MT::e_setFXActive, 3, false, true, {},
         {MT::e_updateEffectParameter, 0, 3, -1, 1, -4},
         [&] { return padSlot.effect->IsActive() && padSlot.effect->IsCurrentlyActive(); }},
        {"mix", MT::e_setFXMix, 3, false, 0.4f, 0, {MT::e_updateEffectParameter, 0, 3, -1, 1, -1},
         [&] { return padSlot.effect->GetMix(Defines::ActualParameter) == 0.4f; }},
        {"level, a depth", MT::e_setFXLevel, 3, false, 0.2f, 5, {MT::e_updateEffectParameter, 0, 3, -1, 1, -2},
         [&] { return padSlot.effect->GetOutputLevel(static_cast<Defines::QuellixSources>(5)) == 0.2f; }},
        {"trim", MT::e_setFXTrim, 3, false, 0.6f, 0, {MT::e_updateEffectParameter, 0, 3, -1, 1, -3},
         [&] { return padSlot.effect->GetInputTrim(Defines::ActualParameter) == 0.6f; }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        Time().SetPlaying(row.running);
        // v1 carries the new value and v2 the source it belongs to: 0 is the actual parameter, and
        // the level row uses 5 to set the depth of source 5 instead.
        ASSERT_TRUE(Post<FX>(row.type, {0, row.i1, -1, 1}, {VFoundation::VValue(0), VFoundation::VValue(row.v1), VFoundation::VValue(row.v2)}));
        Drain();
        EXPECT_EQ(Seens(Take()), std::vector<Seen>{row.notice});
        EXPECT_TRUE(row.done());
    }
    // The rows happen to end stopped already; setting it here keeps the push checked below
    // independent of their order.
    Time().SetPlaying(false);
    // A whole parameter set is pushed while stopped; its wrapper goes back.
    padSlot.first->log.Clear();
    // The message carries a bare pointer. The local handle keeps the wrapper alive, so its address
    // can still be compared when it comes back.
    ASSERT_TRUE(Post<FX>(MT::e_setAllFXParameters, {0, 3, -1, 1}, {VFoundation::VValue(params.get())}));
    Drain();
    const RoadRecorder& all = Take();
    EXPECT_FLOAT_EQ(padSlot.effect->GetParameter(0, Defines::ActualParameter), 0.7f);
    EXPECT_TRUE(Logged(padSlot, 0.7f));
    EXPECT_TRUE(HandedBack(all, params.get()));
    EXPECT_EQ(Seens(all), (std::vector<Seen>{{MT::e_updateEffectChain, 0, 3, -1, 1, 0}}));
    // An empty slot changes nothing and still answers.
    ASSERT_TRUE(Post<FX>(MT::e_setFXMix, {0, 3, -1, 4}, {VFoundation::VValue(0), VFoundation::VValue(0.9f)}));
    Drain();
    // The notice is the same one a filled slot gets for its mix, so a listener can't tell from it
    // that nothing was stored.
    EXPECT_EQ(Seens(Take()), (std::vector<Seen>{{MT::e_updateEffectParameter, 0, 3, -1, 4, -1}}));
}

TEST_F(EffectMessages, ChainSettingsAndReplacementsHandTheOldObjectsBack)
{
    EffectChain& chain = *Chain(1, 7, 3);
    using ChainName = VFoundation::VFixedString<260>;
    const auto first = ChainName::NewTyped();
    first->SetText("Crunch");
    const auto second = ChainName::NewTyped();
    second->SetText("Air");
    EXPECT_EQ(Seens(Apply(MT::e_setFXChainActive, {1, 7, 3}, false)),
              (std::vector<Seen>{{MT::e_updateEffectChain, 1, 7, 3, -1, 0}}));
    EXPECT_FALSE(chain.IsActive());
    // Installs a first name so that the next message has one to replace.
    Apply(MT::e_setFXChainName, {1, 7, 3}, first.get());
    const RoadRecorder& renamed = Apply(MT::e_setFXChainName, {1, 7, 3}, second.get());
    EXPECT_EQ(chain.GetNameOfCurrentPreset(), "Air");
    // The chain keeps the wrapper it is given and returns the previous one, so "Crunch" comes back
    // when "Air" arrives. The aux bus differs: it returns the very wrapper that was sent.
    EXPECT_TRUE(HandedBack(renamed, first.get()));
    EXPECT_EQ(Seens(renamed), (std::vector<Seen>{{MT::e_updateEffectChain, 1, 7, 3, -1, 0}}));
    // A message without a name is answered with a parameter notice for slot -1 instead of the
    // chain notice.
    EXPECT_EQ(Seens(Apply(MT::e_setFXChainName, {1, 7, 3})),
              (std::vector<Seen>{{MT::e_updateEffectParameter, 1, 7, 3, -1, 0}}))
        << "without a name";

    // One effect into slot 3; the one it replaces goes back.
    ProbeSlot& held = Place(chain, 3);
    ProbeSlot incoming(Effect::kGain, m_torva->GetSongInfo());
    // Here the slot travels as the first value, not as the fourth index. That is why both notices
    // have -1 in the slot place and e_effectInserted reports slot 3 as its value.
    const RoadRecorder& inserted = Apply(MT::e_setEffect, {1, 7, 3}, 3, incoming.effect.get());
    EXPECT_EQ(chain.GetEffect(3), incoming.effect.get());
    EXPECT_TRUE(HandedBack(inserted, held.effect.get()));
    EXPECT_EQ(Seens(inserted), (std::vector<Seen>{{MT::e_updateEffectChain, 1, 7, 3, -1, 0},
                                                  {MT::e_effectInserted, 1, 7, 3, -1, 3}}));

    // A whole chain: the owner takes it with the old one's identity.
    auto replacement = VFoundation::MakeRef<EffectChain>(m_torva->GetSongInfo());
    // Held by reference before the swap, because the owner lets go of this chain and its pad and
    // layer indices are still needed for the comparison.
    const VObjectRef<EffectChain> old = m_torva->GetEffectChain(1, 7, 3);
    const RoadRecorder& swapped = Apply(MT::e_setEffectChain, {1, 7, 3}, replacement.get());
    EXPECT_EQ(Chain(1, 7, 3), replacement.get());
    EXPECT_EQ(replacement->GetPadIndex(), old->GetPadIndex());
    EXPECT_EQ(replacement->GetLayerIndex(), old->GetLayerIndex());
    EXPECT_TRUE(HandedBack(swapped, old.get()));
    EXPECT_EQ(Seens(swapped), (std::vector<Seen>{{MT::e_updateEffectChain, 1, 7, 3, -1, 0}}));
    // A chain for no owner goes back whole.
    auto stray = VFoundation::MakeRef<EffectChain>(m_torva->GetSongInfo());
    // Layer slot 5 is empty. No notice goes out, yet the chain must still be returned, since
    // otherwise the sender would never get it back.
    const RoadRecorder& nowhere = Apply(MT::e_setEffectChain, {1, 7, 5}, stray.get());
    EXPECT_EQ(nowhere.notices.Count(), 0);
    EXPECT_TRUE(HandedBack(nowhere, stray.get()));
}

TEST_F(EffectMessages, SlotMovesCarryBindingsAndOnlyPadAndLayerChainsMoveStepGraphs)
{
    BindingMap& bindings = *m_torva->GetBindingMap();
    StepPattern& pattern = *m_torva->GetEngine(0)->GetPatternPtr(0);
    // Tracks must be allocated before track 3 is dereferenced on the next line.
    pattern.AllocateAllTracks(pattern.GetNumberOfSteps());
    Step& step = *pattern.GetTrackPtr(3)->GetStep(0);
    float marked[Step::kGraphItemsPerFXSlot];
    std::fill(std::begin(marked), std::end(marked), 0.75f);
    // Track 3 belongs to pad 3, so only the pad row may move the step's graph. The master row runs
    // the same move and must leave the graph where it was.
    const struct
    {
        const char* name;
        int i0, i1, i2;
        bool graphs;
    } rows[] = {{"master", -3, -1, -1, false}, {"pad", 0, 3, -1, true}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        EffectChain& chain = *Chain(row.i0, row.i1, row.i2);
        ProbeSlot& moved = Place(chain, 1);
        // The fourth index of the binding's message is the effect slot, 1 here. The move has to
        // rewrite it to 4, or the controller would go on addressing the slot the effect has left.
        auto binding = MakeBinding("FX", "Slot 2", MT::e_setFXParameter, {row.i0, row.i1, row.i2, 1},
                                   Binding::kContinuous, true);
        bindings.AddMIDICCBinding(0, 20, binding);
        float cleared[Step::kGraphItemsPerFXSlot] = {};
        // Both rows share this step, so all slots are zeroed before slot 1 is marked with 0.75.
        // After the move from 1 to 4, slot 4 reads 0.75 for the pad and 0 for the master.
        for (int s = 0; s < Step::kNumberOfFXSlots; ++s) step.SetGraphStateForFX(s, cleared);
        step.SetGraphStateForFX(1, marked);

        // A move onto itself moves nothing.
        EXPECT_EQ(Seens(Apply(MT::e_swapFXSlots, {row.i0, row.i1, row.i2}, 2, 2)),
                  (std::vector<Seen>{{MT::e_updateEffectParameter, row.i0, row.i1, row.i2, -1, 0}}));

        const RoadRecorder& taken = Apply(MT::e_swapFXSlots, {row.i0, row.i1, row.i2}, 1, 4);
        EXPECT_EQ(chain.GetEffect(4), moved.effect.get());
        EXPECT_EQ(binding->GetMessagePrototype()->GetMessageIndex(3), 4) << "the binding follows its effect";
        float graph[Step::kGraphItemsPerFXSlot];
        step.CopyGraphStateForFX(4, graph);
        EXPECT_EQ(graph[0], row.graphs ? 0.75f : 0.0f);
        // Order matters in this comparison. The pad gets six notices, with the graph change first;
        // the master gets the same list without it, five in all. The chain notice comes twice,
        // before the slot notices and again after the binding notice.
        std::vector<Seen> expected;
        if (row.graphs) expected.push_back({MT::e_updatePatternGraphChanged, row.i0, row.i1, row.i2, -1, row.i1});
        const Seen chainNotice{MT::e_updateEffectChain, row.i0, row.i1, row.i2, -1, 0};
        expected.insert(expected.end(), {chainNotice,
                                         {MT::e_updateEffect, row.i0, row.i1, row.i2, -1, 1},
                                         {MT::e_updateEffect, row.i0, row.i1, row.i2, -1, 4},
                                         {MT::e_updateBindingChanged, -1, -1, -1, -1, 0},
                                         chainNotice});
        EXPECT_EQ(Seens(taken), expected);
        if (row.graphs)
        {
            // Seen has no place for the fifth index, so it is read from the notice itself, which
            // is the first one in the pad row.
            EXPECT_EQ(taken.notices.At(0).index[4], row.i1) << "the track of the pad";
        }
        // The next row binds the same controller again and must not find this row's binding still
        // there.
        bindings.RemoveAllBindings();
    }
}

TEST_F(EffectMessages, AuxBusAndMasterEdits)
{
    GlobalAux& aux = *m_torva->GetGlobalAux(2);
    using AuxName = VFoundation::VFixedString<64>;
    const auto name = AuxName::NewTyped();
    // 70 characters are more than the 64-character buffer can hold. With one place taken by the
    // terminating zero, 63 remain, which is the length expected of the bus name below.
    name->SetText(std::string(70, 'a').c_str());
    const Seen busNotice{MT::e_updateGlobalAux, 2, -1, -1, -1, 0};
    const struct
    {
        const char* name;
        uint32_t type;
        VFoundation::SValue v0;
        std::function<bool()> done;
    } rows[] = {
        {"gain", MT::e_setGlobalAuxGain, 0.3f, [&] { return aux.GetGain() == 0.3f; }},
        {"mute", MT::e_muteGlobalAux, true, [&] { return aux.IsMuted(); }},
        {"solo", MT::e_soloGlobalAux, true, [&] { return aux.IsSoloed(); }},
        {"output", MT::e_setGlobalAuxOutput, 5, [&] { return aux.GetOutputLocation() == 5; }},
        {"pre-fade", MT::e_setGlobalAuxPrePost, true, [&] { return aux.IsPreFade(); }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::vector<Seen> seen = Seens(Apply(row.type, {2}, row.v0));
        // Stops the test before back() is called on an empty list, which would be undefined.
        ASSERT_FALSE(seen.empty());
        // Only the last notice is fixed, as mute and solo may send others ahead of it.
        EXPECT_EQ(seen.back(), busNotice) << "after the mute and solo recalculation, if any";
        EXPECT_TRUE(row.done());
    }
    const RoadRecorder& named = Apply(MT::e_setGlobalAuxName, {2}, name.get());
    EXPECT_EQ(aux.GetName(), std::string(63, 'a').c_str());
    EXPECT_TRUE(HandedBack(named, name.get()));
    EXPECT_EQ(Seens(named), (std::vector<Seen>{{MT::e_updateGlobalAuxNameChanged, 2, -1, -1, -1, 0}, busNotice}));
    // Without a name the bus still answers, but no name change is announced.
    EXPECT_EQ(Seens(Apply(MT::e_setGlobalAuxName, {2})), std::vector<Seen>{busNotice});
    EXPECT_EQ(Apply(MT::e_setGlobalAuxGain, {4}, 0.1f).notices.Count(), 0) << "no aux 4";

    MasterChannel& master = *m_torva->GetMasterChannel();
    // Master edits have no address, so every index is -1 and the new setting itself is the
    // notice's value. 0.25 and 0.5 are exact in binary floating point, which lets them be compared
    // without tolerance.
    EXPECT_EQ(Seens(Apply(MT::e_setMasterChannelTune, {}, 0.25f)),
              (std::vector<Seen>{{MT::e_updateMasterPitch, -1, -1, -1, -1, 0.25}}));
    EXPECT_FLOAT_EQ(master.GetPitch(), 0.25f);
    EXPECT_EQ(Seens(Apply(MT::e_setMasterChannelGain, {}, 0.5f)),
              (std::vector<Seen>{{MT::e_updateMasterGain, -1, -1, -1, -1, 0.5}}));
    EXPECT_FLOAT_EQ(master.GetGain(), 0.5f);
}

} // namespace
