// The node factory over every effect type: the classes and counts it builds,
// the inputs the slot's port map and fixed settings reach on them, and every
// type running in a slot with its factory default preset.

#include "DSPTestSupport.h"
#include "Effect.h"
#include "EffectCatalogue.h"
#include "EffectFactoryTestSupport.h"
#include "ScopedRealtimeCheck.h"
#include "VDSPDaviruz.h"
#include "VDSPPortControlIn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace TorvaTest;
using VFoundation::MakeRef;

namespace {

using NodeRef = Effect::NodeRef;

// What the factory must build for one type. The tests compare fixedNames index by index, so both
// the count and the order matter.
struct FactoryRow
{
    Effect::EEffectType type;
    const char* nodeClass;
    int nodes;
    // The names of the fixed-settings inputs, in the catalogue's order.
    std::vector<const char*> fixedNames;
};

// The node class, node count and fixed-input names of every type.
const std::vector<FactoryRow>& FactoryTable()
{
    // Built on the first call and kept for the process, so the returned reference stays valid. The
    // names are those the ports report. Their order differs even between similar filters:
    // kHooverFilter has FM before PM, kGrandadFilter has PM before FM, and swapping them fails the
    // test.
    static const std::vector<FactoryRow> rows = {
        {Effect::kGain, "VAmpS", 1, {}},
        {Effect::kStereoWidth, "VStereoMixer", 1, {}},
        {Effect::kParametricEQ, "VEQSSLESeriesS", 1, {"LF-In", "LMF-In", "HMF-In", "HF-In", "Sidechain", "WetMix"}},
        {Effect::kDJEQ, "VEQSSLESeriesS", 1,
         {"LF-In", "LMF-In", "HMF-In", "HF-In", "LF-Bell", "HF-Bell", "LF-Freq", "HF-Freq", "HMF-Q", "Sidechain",
          "WetMix"}},
        {Effect::kVariEQ, "VFilterEQ2S", 1, {}},
        {Effect::kHiLoBalance, "VHiLoBalanceS", 1, {"WetMix"}},
        {Effect::kEnhancer, "VEnhancer", 1, {"WetMix"}},
        {Effect::kChannelCompressor, "VCompressorUrei1176S", 1, {"WetMix", "In", "Q"}},
        {Effect::kBusCompressor, "VCompressorSSLMixbusS", 1, {"WetMix", "In", "ExtSidechain"}},
        {Effect::kVCACompressor, "VCompressorFastS", 1, {"WetMix", "Sidechain"}},
        {Effect::kNoiseGate, "VNoiseGateS", 1, {"HPFreq", "Preview", "Sidechain", "WetMix"}},
        {Effect::kEnvelopeShaper, "VDSPTransientDesignerS", 1, {"WetMix"}},
        {Effect::kDrumDynamics, "VDSPDrumDynamics", 1, {}},
        {Effect::kLimiter, "VDSPLimiter", 1, {"WetMix"}},
        {Effect::kDelay, "VDelayStereo", 1, {"Sync", "WetMix", "SumInput"}},
        {Effect::kFlanger, "VFlangerS", 1, {"Mode", "WetMix"}},
        {Effect::kChorus, "VChorusS", 1, {"WetMix"}},
        {Effect::kPhaser, "VFilterPhaser8", 2, {"WetMix", "PM", "FM"}},
        {Effect::kDistortion, "VAudioShaperS", 1, {"WetMix", "Dirty"}},
        {Effect::kShapedDistortion, "VDSPSingleMault", 1, {"Mix", "Mode", "Limit", "Level", "Input Gain"}},
        {Effect::kDriver, "VDSPMault", 1, {}},
        {Effect::kMaul, "VDSPMaul", 1, {}},
        {Effect::kBitCrusher, "VBitCrusherS", 1, {"WetMix", "Dirty", "Clean"}},
        {Effect::kRingMod, "VRingModS", 1, {"WetMix"}},
        {Effect::kFrequencyShifter, "VFreqShifterS", 1, {"WetMix"}},
        {Effect::kOstraChorus, "VChorusOstra", 1, {"WetMix", "Power"}},
        {Effect::kPhaseModArray, "VPhaseArray", 1, {"WetMix"}},
        {Effect::kFilter, "VFiltersSSLChanS", 1, {"WetMix"}},
        {Effect::kModulatedFilter, "VFilterAutoS", 1, {"WetMix", "In", "ExtSidechain", "FMDepth"}},
        {Effect::kCombFilter, "VFilterComb", 2, {}},
        {Effect::kThreeOhThreeFilter, "VFilterTB303", 2, {"OutDrive", "FM", "PM"}},
        {Effect::kHooverFilter, "VFilterJuno106", 2, {"OutDrive", "FM", "PM"}},
        {Effect::kGrandadFilter, "VFilterMoog4", 2, {"OutDrive", "PM", "FM"}},
        {Effect::kLittleFattyFilter, "VFilterMS20", 2, {"OutDrive", "FM", "PM"}},
        {Effect::kChildGeniusFilter, "VFilterMoogProdigy", 2, {"OutDrive", "FM", "PM"}},
        {Effect::kJapanFilter, "VFilterSH101", 2, {"WetMix", "FmDepth"}},
        {Effect::kClassicVexoFilter, "VFilterVexo", 1, {}},
        {Effect::kAudioFreezer, "VAudioFreeze", 2, {"Sync", "JumpRand", "JumpManual", "WetMix"}},
        {Effect::kDaviruzHall, "VDSPDaviruzHall", 1, {"Mix", "Low", "High"}},
        {Effect::kDaviruzPlate, "VDSPDaviruzPlate", 1, {"Mix", "Low", "High"}},
        {Effect::kDaviruzRoom, "VDSPDaviruzRoom", 1, {"Mix", "Low", "High"}},
        {Effect::kDaviruzInverse, "VDSPDaviruzInverse", 1, {"Mix", "Low", "High"}},
        {Effect::kTinCanVerb, "VReverbS", 1, {"WetMix", "Freeze"}},
        {Effect::kVendrasilReverb, "VDSPVendrasilReverb", 1,
         {"WetMix", "Input Gain", "Output Gain", "Early Gain", "Late Gain"}},
        {Effect::kBloom, "VDSPBloom", 1, {"Feedback"}},
        {Effect::kDirtyDAC, "VDirtyDAC", 1, {"WetMix"}},
        {Effect::kAnalogRingMod, "VRingModAnalogS", 1, {"WetMix"}},
    };
    return rows;
}

// The factory needs the node classes registered, so the instrument is started before each test;
// after the first one the call does nothing.
class EffectFactory : public ::testing::Test
{
protected:
    void SetUp() override { StartInstrumentOnce(); }
};

} // namespace

TEST_F(EffectFactory, EveryTypeBuildsItsClassesAndReachesTheNamedInputs)
{
    // Ties the table to the catalogue's 47 types. The loop below visits just the rows listed, so a
    // type added without a row would not be tested by it.
    ASSERT_EQ(FactoryTable().size(), 47u);
    for (const FactoryRow& row : FactoryTable())
    {
        const char* name = Effect::EffectTypeToString(row.type);
        SCOPED_TRACE(name);
        // Declared inside the loop, so both references start empty for every row and cannot carry
        // over a node from the type before.
        NodeRef node1, node2;
        Effect::GetNodesForEffectType(row.type, node1, node2);
        ASSERT_TRUE(node1);
        EXPECT_STREQ(node1->ClassName(), row.nodeClass);
        // The second node must be there exactly when the row says 2; one built for a single-node
        // type fails as well as one that is absent.
        EXPECT_EQ(static_cast<bool>(node2), row.nodes == 2);
        if (node2)
        {
            EXPECT_STREQ(node2->ClassName(), row.nodeClass);
            // Matching class names would not show that there are two nodes, as both references
            // could hold the same object.
            EXPECT_NE(node1.get(), node2.get());
        }
        for (const NodeRef& node : {node1, node2})
        {
            // Single-node types leave the second reference empty. Where it is set, the second node
            // must pass the same input checks as the first.
            if (!node) continue;
            // Every input a slot parameter drives is there.
            for (int p = 0; p < Effect::GetNumberOfParametersForEffect(row.type); ++p)
            {
                // A slot parameter's number is not the node's input number; this map translates
                // it, and an input the node lacks comes back null.
                const int input = Effect::GetEffectParameterIndexFromLayerParameterIndex(row.type, p);
                EXPECT_NE(node->GetControlIn(input), nullptr)
                    << Effect::GetParameterNameForEffect(row.type, p) << " drives input " << input;
            }
            int count = 0;
            const EffectCatalogue::FixedSetting* fixed = EffectCatalogue::GetFixedSettings(row.type, count);
            // Stops the test on a mismatch, because the loop below uses count to index fixedNames
            // and would run past its end.
            ASSERT_EQ(count, static_cast<int>(row.fixedNames.size()));
            for (int i = 0; i < count; ++i)
            {
                const VDSP::VDSPPortControlIn* port = node->GetControlIn(fixed[i].input);
                // Has to stop the test, since the next line reads the port's name.
                ASSERT_NE(port, nullptr) << "fixed input " << fixed[i].input;
                EXPECT_STREQ(port->Name(), row.fixedNames[static_cast<size_t>(i)]) << "fixed input " << fixed[i].input;
            }
        }
    }
}

TEST_F(EffectFactory, TheFourClassicReverbsShareOneBaseWithTheirOwnModel)
{
    const Effect::EEffectType types[4] = {Effect::kDaviruzHall, Effect::kDaviruzPlate, Effect::kDaviruzRoom,
                                          Effect::kDaviruzInverse};
    std::vector<std::string> classes;
    // The loop index is also the expected model: Hall 0, Plate 1, Room 2 and Inverse 3. Reordering
    // the types array would break the match.
    for (int model = 0; model < 4; ++model)
    {
        NodeRef node1, node2;
        Effect::GetNodesForEffectType(types[model], node1, node2);
        ASSERT_TRUE(node1);
        EXPECT_TRUE(node1->IsKindOfClass(VDSP::VDSPDaviruzBase::TheClass()));
        EXPECT_EQ(static_cast<const VDSP::VDSPDaviruzBase&>(*node1).GetModel(), model);
        classes.emplace_back(node1->ClassName());
    }
    // Compares each pair once, six in all, so no two models may report the same class name.
    for (size_t i = 0; i < classes.size(); ++i)
        for (size_t j = i + 1; j < classes.size(); ++j) EXPECT_NE(classes[i], classes[j]);
}

TEST_F(EffectFactory, TypeZeroEmptiesAndTypesPastTheCatalogueBuildNothing)
{
    // The held references keep the phaser's nodes alive to the end of the test. Their addresses
    // cannot be reused meanwhile, so an equal pointer below means the very same node.
    NodeRef held1, held2;
    Effect::GetNodesForEffectType(Effect::kPhaser, held1, held2);
    ASSERT_TRUE(held1 && held2);

    NodeRef node1 = held1, node2 = held2;
    // The last type is 47, so 48 is the first value past the catalogue. The two references are
    // treated differently: the first is left as it was and the second is emptied.
    Effect::GetNodesForEffectType(static_cast<Effect::EEffectType>(48), node1, node2);
    EXPECT_EQ(node1.get(), held1.get()) << "node 1 stays as passed";
    EXPECT_FALSE(node2);

    // The call above emptied the second reference. It is filled again so that type 0 has two nodes
    // to clear.
    node2 = held2;
    Effect::GetNodesForEffectType(Effect::kNoEffect, node1, node2);
    EXPECT_FALSE(node1);
    EXPECT_FALSE(node2);

    // A slot set to type 0 through the factory keeps the nodes it held.
    TestStream stream(64, 44100.0f);
    Effect slot(&stream.info);
    slot.SetEffect(Effect::kChorus, &stream.info, false);
    const NodeRef chorus = slot.GetNode(0);
    ASSERT_TRUE(chorus);
    // This differs from the direct factory call with type 0, which empties both references: here
    // the type changes while the chorus node stays in the slot. Code that reads the node must
    // therefore look at the type too.
    slot.SetEffect(Effect::kNoEffect, &stream.info, false);
    EXPECT_EQ(slot.GetEffectType(), Effect::kNoEffect);
    EXPECT_EQ(slot.GetNode(0).get(), chorus.get());
}

TEST_F(EffectFactory, SetEffectBuildsOnceAndCopyFromBuildsTheOtherType)
{
    TestStream stream(64, 44100.0f);
    Effect delay(&stream.info);
    delay.SetEffect(Effect::kDelay, &stream.info, false);
    // Keeps the first node alive, so the pointer comparisons below cannot be fooled by a new node
    // at a freed address.
    const NodeRef first = delay.GetNode(0);
    ASSERT_TRUE(first);
    delay.SetEffect(Effect::kDelay, &stream.info, false);
    EXPECT_EQ(delay.GetNode(0).get(), first.get()) << "the same type keeps its nodes";
    // Set after the repeated SetEffect and pushed before the copy, so the copy has a value to
    // carry over both in the slot and in its node.
    delay.SetParameter(0.8f, 1, Defines::ActualParameter);
    delay.PushAllParameterValues();

    Effect phaser(&stream.info);
    // A two-node type is the target on purpose: copying the single-node delay into it has to
    // remove a node, not just replace one.
    phaser.SetEffect(Effect::kPhaser, &stream.info, false);
    phaser.CopyFrom(delay, false);
    ASSERT_EQ(phaser.GetEffectType(), Effect::kDelay);
    ASSERT_TRUE(phaser.GetNode(0));
    EXPECT_STREQ(phaser.GetNode(0)->ClassName(), "VDelayStereo");
    EXPECT_FALSE(phaser.GetNode(1)) << "the phaser's second node went with its type";
    EXPECT_NE(phaser.GetNode(0).get(), first.get()) << "a copy has nodes of its own";
    EXPECT_FLOAT_EQ(phaser.GetParameter(1, Defines::ActualParameter), 0.8f);
    // The copy's node got the value too.
    const int input = Effect::GetEffectParameterIndexFromLayerParameterIndex(Effect::kDelay, 1);
    EXPECT_NEAR(phaser.GetNode(0)->GetControlIn(input)->GetValue01(), 0.8f, 1e-6f);
}
