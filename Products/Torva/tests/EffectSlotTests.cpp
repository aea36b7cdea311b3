// The effect slot with probe nodes: the port map and fixed settings of every
// type, installing a type, the block against a reference computed here, the
// tails, and the rows with their modulation and the step graphs.

#include "Convertor.h"
#include "DSPLibraryOnce.h"
#include "Effect.h"
#include "EffectProbeNode.h"
#include "ScopedRealtimeCheck.h"
#include "Step.h"
#include "Track.h"
#include "VDSPConvertTimeBeat.h"
#include "VFilterEQ2S.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using namespace TorvaTest;
using VFoundation::MakeRef;
using VFoundation::VObjectRef;

// --- the probe node

V_IMPLEMENT_CLASS(VEffectProbe, VDSPNode)

namespace {

// A control input that behaves like its base class with a range of 0 to 2 and a default of 0, and
// in addition writes each value it is given to the probe's log. Tests read that log to see which
// inputs were driven, with what value and in what order.
class RecordingControlIn : public VDSP::VDSPPortControlIn
{
public:
    RecordingControlIn(const char* name, ProbeLog* log, int input)
        : VDSPPortControlIn(name, 0.0f, 0.0f, 2.0f, VDSPPortControlIn::sc_double.get(), nullptr, false)
        , m_log(log)
        , m_input(input)
    {
    }
    // The base call comes first so the port really holds the value; texts, enumerations and tails
    // are read back from the node later. The log gets the normalised value exactly as passed in,
    // before any mapping to 0 .. 2, so tests can compare it without rounding.
    void SetValue01(float value01) override
    {
        VDSPPortControlIn::SetValue01(value01);
        m_log->Record(m_input, value01);
    }

private:
    // Not owned. It points at the log member of the node that created the port, so the port must
    // not be written to after that node is gone.
    ProbeLog* m_log;
    int m_input;
};

} // namespace

namespace TorvaTest {

// Builds the ports from the node's current settings, so channels has to be set before the call;
// MakeProbe keeps that order.
void VEffectProbe::InitializePorts()
{
    // Indexed by port number. A larger kControlInputs would still compile and leave null names at
    // the end, so extend this list together with the constant.
    static const char* const kNames[kControlInputs] = {"P0",  "P1",  "P2",  "P3",  "P4",  "P5",
                                                       "P6",  "P7",  "P8",  "P9",  "P10", "P11",
                                                       "P12", "P13", "P14", "P15", "P16", "P17"};
    // The port number and the index stored in the log are the same i, which is what lets a log
    // entry be compared directly with the input numbers in the port map.
    for (int i = 0; i < kControlInputs; ++i)
        AddPort(i, VObjectRef<VDSP::VDSPPortControlIn>(MakeRef<RecordingControlIn>(kNames[i], &log, i)));
    AddPort(0, MakeRef<VDSP::VDSPPortControlOut>("Meter", false));
    AddPort(0, MakeRef<VDSP::VDSPPortAudioIn>("InL", false));
    AddPort(0, MakeRef<VDSP::VDSPPortAudioOut>("OutL", false));
    // A mono probe stops at the left pair. Pair types use two such mono nodes, one per channel,
    // while the other types use a single stereo node.
    if (channels == 2)
    {
        AddPort(1, MakeRef<VDSP::VDSPPortAudioIn>("InR", false));
        AddPort(1, MakeRef<VDSP::VDSPPortAudioOut>("OutR", false));
    }
}

// Multiplies each channel by the node's gain, so the wet path has a result the tests can compute
// by hand. Channels are limited to the smaller of the input and output counts, so neither pointer
// list is read past its end.
void VEffectProbe::Voice::ProcessBuffer(VDSP::SongInfo* info)
{
    VEffectProbe* node = GetNode();
    for (int c = 0; c < GetAudioOutCount() && c < GetAudioInCount(); ++c)
    {
        const float* in = GetAudioInPtr(c);
        float* out = GetAudioOutPtr(c);
        for (int i = 0; i < info->blockLength; ++i) out[i] = in[i] * node->gain;
    }
    // Counts calls, not frames. Comparing the count before and after a Process call shows whether
    // the slot ran its node at all.
    ++node->blocks;
}

ProbeRef MakeProbe(int channels, float gain)
{
    ProbeRef probe = MakeRef<VEffectProbe>();
    // Must precede InitializePorts, which reads channels to decide on the right-hand ports. The
    // gain is read only while processing, so it could also be changed later.
    probe->channels = channels;
    probe->gain = gain;
    probe->InitializePorts();
    return probe;
}

ProbeSlot::ProbeSlot(int type, VDSP::SongInfo* info, float gain, bool loadDefault)
    : effect(MakeRef<Effect>(info))
{
    // The node layout depends on the type: a pair type gets two one-channel probes, any other type
    // one two-channel probe, and second then stays null. Tests that walk both nodes therefore
    // check for null first.
    const bool pair = IsPairType(type);
    first = MakeProbe(pair ? 1 : 2, gain);
    if (pair) second = MakeProbe(1, gain);
    // The slot is handed separate references, so first and second still reach the probes whatever
    // SetEffect does with n1 and n2. old1 and old2 take the nodes the slot held before, which for
    // a new slot is none.
    Effect::NodeRef n1(first), n2(second), old1, old2;
    effect->SetEffect(static_cast<Effect::EEffectType>(type), n1, n2, old1, old2, info, loadDefault);
}

} // namespace TorvaTest

namespace {

constexpr int kFrames = 32;
// Element 0 weights the base value column and the rest are zero-initialised. A row with modulation
// thus sums to its base value alone.
const float kNoModulation[Defines::kNumberOfQuellixSources] = {1.0f};

class EffectSlotTest : public ::testing::Test
{
protected:
    // Googletest builds a new fixture for each test, so this runs before every test body. The
    // stream member is constructed before the constructor's body is entered.
    EffectSlotTest() { InitializeDSPLibraryOnce(); }
    TestStream m_stream{kFrames, 44100.0f};
};

// --- the port map and the fixed settings

struct TypeCase
{
    int type;
    std::vector<int> map;                         // control input of parameters 0, 1, ...
    std::vector<std::pair<int, float>> settings;  // in order, exact floats
};

// The single-precision values the fixed settings carry, bit for bit.
constexpr float k03 = 0.300000011920928955078125f;
constexpr float k06 = 0.60000002384185791015625f;
constexpr float kOutDrive = 0.33262002468109130859375f;
constexpr float kGrandadOutDrive = 0.60103881359100341796875f;

// Expected values by type. The position in map is the parameter and the number there is the
// control input: for type 3 parameter 3 drives input 8, not 3. The table is built on the first
// call and shared afterwards.
const std::vector<TypeCase>& TypeCases()
{
    static const std::vector<TypeCase> cases = {
        {1, {0}, {}},
        {2, {0, 1}, {}},
        {3, {4, 5, 6, 8, 9, 10}, {{3, 0}, {7, 1}, {11, 1}, {15, 0}, {16, 0}, {17, 1}}},
        {4, {2, 10, 9, 14},
         {{3, 1}, {7, 0}, {11, 1}, {15, 1}, {0, 0}, {12, 0}, {1, k03}, {13, 0.75f}, {8, 0.5f}, {16, 0}, {17, 1}}},
        {5, {0, 1, 2, 3}, {}},
        {6, {0, 1}, {{2, 1}}},
        {7, {0, 1, 2}, {{3, 1}}},
        {8, {0, 1, 2, 5, 6}, {{7, 1}, {8, 1}, {3, 0.5f}}},
        {9, {0, 1, 2, 3, 4, 9}, {{5, 1}, {6, 1}, {7, 0}}},
        {10, {0, 1, 2, 3, 4, 6}, {{5, 1}, {7, 0}}},
        {11, {0, 1, 2, 3, 4, 5}, {{8, 0}, {9, 0}, {4, 0}, {5, 1}}},
        {12, {1, 2, 3, 4, 5}, {{0, 1}}},
        {13, {0, 1, 2, 3}, {}},
        {14, {1, 2, 3}, {{0, 1}}},
        {15, {0, 2, 5, 6, 3, 1}, {{1, 1}, {7, 1}, {4, 0}}},
        {16, {0, 1, 2, 3, 4, 5}, {{6, 0}, {7, 1}}},
        {17, {0, 1, 2}, {{3, 1}}},
        {18, {0, 1, 2, 3, 4, 5}, {{6, 1}, {7, 0}, {8, 0}}},
        {19, {0, 1, 2, 3, 6, 5}, {{7, 1}, {4, 1}}},
        {20, {3, 0, 6, 2, 4, 8}, {{11, 1}, {5, k03}, {9, 0}, {10, k06}, {1, k06}}},
        {21, {2, 0, 1, 3, 4, 5}, {}},
        {22, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {}},
        {23, {0, 1, 2, 3, 4, 7}, {{8, 1}, {5, 1}, {6, 0}}},
        {24, {0, 1, 2}, {{3, 1}}},
        {25, {0, 1}, {{2, 1}}},
        {26, {1, 2, 3, 4}, {{5, 1}, {0, 1}}},
        {27, {1, 2, 3, 4, 5, 8}, {{0, 1}}},
        {28, {0, 1, 2, 3}, {{4, 1}}},
        {29, {1, 2, 3, 8, 9, 10}, {{5, 1}, {6, 1}, {7, 0}, {11, 0}}},
        {30, {0, 1, 2, 3}, {}},
        {31, {0, 1, 2, 3}, {{4, kOutDrive}, {6, 0}, {5, 0}}},
        {32, {0, 1, 2, 3}, {{4, kOutDrive}, {6, 0}, {5, 0}}},
        {33, {0, 1, 2, 3}, {{4, kGrandadOutDrive}, {5, 0}, {6, 0}}},
        {34, {0, 1, 2, 3}, {{4, kOutDrive}, {6, 0}, {5, 0}}},
        {35, {0, 1, 2, 3}, {{4, kOutDrive}, {6, 0}, {5, 0}}},
        {36, {0, 1, 2, 3}, {{5, 1}, {4, 0}}},
        {37, {0, 1, 2}, {}},
        {38, {0, 1, 2, 4, 5, 6}, {{3, 1}, {8, 0}, {7, 0}, {9, 1}}},
        {39, {1, 2, 3, 6, 7, 8}, {{0, 1}, {4, 0.5f}, {5, 0.5f}}},
        {40, {1, 2, 3, 6, 7}, {{0, 1}, {4, 0.5f}, {5, 0.5f}}},
        {41, {1, 2, 3, 6, 7}, {{0, 1}, {4, 0.5f}, {5, 0.5f}}},
        {42, {1, 2, 3}, {{0, 1}, {4, 0.5f}, {5, 0.5f}}},
        {43, {0, 1, 2, 3, 4}, {{6, 1}, {5, 0}}},
        {44, {1, 2, 8, 3, 5, 4}, {{0, 1}, {6, 0.5f}, {7, 0.5f}, {9, 0.5f}, {10, 0.5f}}},
        {45, {0, 3, 7, 11, 4, 12, 2, 13}, {{7, 1}}},
        {46, {0, 1}, {{2, 1}}},
        {47, {1, 0, 2, 3}, {{4, 1}}},
    };
    return cases;
}

// Copies the used part of the log, the first count entries, into a vector so that it can be
// compared by size and position with the expected sequence.
std::vector<std::pair<int, float>> Entries(const ProbeLog& log)
{
    std::vector<std::pair<int, float>> entries;
    for (int i = 0; i < log.count; ++i) entries.emplace_back(log.entries[static_cast<size_t>(i)].input,
                                                              log.entries[static_cast<size_t>(i)].value01);
    return entries;
}

TEST_F(EffectSlotTest, EveryTypeSetsItsFixedInputsThenPushesThroughItsPortMap)
{
    // Catches a type that is missing from the table. Without it the loop would simply skip that
    // type and still pass.
    ASSERT_EQ(TypeCases().size(), 47u);
    for (const TypeCase& c : TypeCases())
    {
        SCOPED_TRACE("type " + std::to_string(c.type));
        const auto type = static_cast<Effect::EEffectType>(c.type);
        // Asserted, not just expected, because the loops below use the map's size as the parameter
        // count for indexing and pushing.
        ASSERT_EQ(static_cast<int>(c.map.size()), Effect::GetNumberOfParametersForEffect(type));
        for (size_t i = 0; i < c.map.size(); ++i)
            EXPECT_EQ(Effect::GetEffectParameterIndexFromLayerParameterIndex(type, static_cast<int>(i)), c.map[i]);
        // Past the table a parameter drives its own index.
        EXPECT_EQ(Effect::GetEffectParameterIndexFromLayerParameterIndex(type, 11), 11);

        ProbeSlot slot(c.type, &m_stream.info);
        // Installing: the fixed settings in order with their exact floats, then
        // every parameter's base value (0) through the map, which overwrites a
        // fixed input that a parameter also drives.
        std::vector<std::pair<int, float>> expected = c.settings;
        // Order matters here. For type 6 the expected log is (2, 1), (0, 0), (1, 0). For type 11
        // input 5 is first set to 1 and then driven to 0 by parameter 5, so both writes must
        // appear and the last one wins.
        for (int input : c.map) expected.emplace_back(input, 0.0f);
        // For a pair type both mono nodes must have received the identical sequence, since each
        // one handles a single channel of the same effect.
        for (const ProbeRef& node : {slot.first, slot.second})
        {
            if (!node) continue;
            const auto entries = Entries(node->log);
            // Stops here on a length mismatch, because the loop below indexes entries by the
            // expected size.
            ASSERT_EQ(entries.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i)
            {
                EXPECT_EQ(entries[i].first, expected[i].first) << "entry " << i;
                // Comparing bit patterns is stricter than comparing floats: it also tells 0.0 from
                // -0.0, which compare equal.
                EXPECT_EQ(std::bit_cast<std::uint32_t>(entries[i].second),
                          std::bit_cast<std::uint32_t>(expected[i].second))
                    << "entry " << i;
            }
        }
        EXPECT_EQ(static_cast<bool>(slot.second), IsPairType(c.type));

        // Each push reaches exactly its mapped input of both nodes, and nothing else.
        for (const ProbeRef& node : {slot.first, slot.second})
            if (node) node->log.Clear();
        for (size_t i = 0; i < c.map.size(); ++i)
        {
            // Each parameter gets its own value, 0.05, 0.1, 0.15 and so on, so a value that
            // arrives from a neighbouring parameter is noticed even when the input number is
            // right.
            const float value = 0.05f * static_cast<float>(i + 1);
            slot.effect->PushParameterValue(value, static_cast<unsigned>(i));
            for (const ProbeRef& node : {slot.first, slot.second})
            {
                if (!node) continue;
                ASSERT_EQ(node->log.count, 1) << "parameter " << i;
                EXPECT_EQ(node->log.entries[0].input, c.map[i]) << "parameter " << i;
                EXPECT_EQ(node->log.entries[0].value01, value);
                // Cleared after each parameter so that the count of 1 holds for the next push, and
                // so that the check after the loop starts from an empty log.
                node->log.Clear();
            }
        }
        // Past the type's count nothing is pushed.
        slot.effect->PushParameterValue(0.5f, static_cast<unsigned>(c.map.size()));
        EXPECT_EQ(slot.first->log.count, 0);
    }
}

// --- installing a type

TEST_F(EffectSlotTest, SettingATypeInstallsOnceKeepsTheFirstSongInfoAndCapturesDefaults)
{
    // A second song info with another rate, used below to show that later calls do not replace the
    // record the slot took first.
    TestStream other(kFrames, 96000.0f);
    auto effect = MakeRef<Effect>(nullptr);
    EXPECT_EQ(effect->GetEffectType(), Effect::kNoEffect);
    // Mix, level and trim are set before a type is installed, so that there are values other than
    // the initial ones for the default capture to pick up.
    effect->SetMix(0.3f, Defines::ActualParameter);
    effect->SetOutputLevel(0.7f, Defines::ActualParameter);
    effect->SetInputTrim(0.9f, Defines::ActualParameter);

    ProbeRef first = MakeProbe(2);
    Effect::NodeRef n1(first), n2, old1, old2;
    // A slot without a song info takes the one given, with the default values.
    effect->SetEffect(Effect::kDelay, n1, n2, old1, old2, &m_stream.info, true);
    EXPECT_EQ(effect->GetSongInfo(), &m_stream.info);
    EXPECT_EQ(effect->GetNode(0).get(), first.get());
    EXPECT_FALSE(old1);
    // The parameter defaults are 0, while the three special values keep what was set above. They
    // live at their own indices next to the parameters.
    for (int i = 0; i < Effect::kMaxParameters; ++i) EXPECT_EQ(effect->GetDefaultValue(i), 0.0f);
    EXPECT_EQ(effect->GetDefaultValue(Effect::kMixIndex), 0.3f);
    EXPECT_EQ(effect->GetDefaultValue(Effect::kOutputLevelIndex), 0.7f);
    EXPECT_EQ(effect->GetDefaultValue(Effect::kInputTrimIndex), 0.9f);
    EXPECT_EQ(effect->GetCurrentValue(Effect::kOutputLevelIndex), 0.7f);

    // The same type again installs nothing: the new nodes are left to the caller.
    ProbeRef unused = MakeProbe(2);
    Effect::NodeRef u1(unused), u2, o1, o2;
    effect->SetEffect(Effect::kDelay, u1, u2, o1, o2, &other.info, false);
    EXPECT_EQ(effect->GetNode(0).get(), first.get());
    EXPECT_FALSE(o1);
    // An empty log shows that neither fixed settings nor parameter values were pushed into the
    // rejected node.
    EXPECT_EQ(unused->log.count, 0);

    // Another type hands the held node back; the slot keeps its first record.
    ProbeRef next = MakeProbe(2);
    Effect::NodeRef x1(next), x2, y1, y2;
    effect->SetEffect(Effect::kChorus, x1, x2, y1, y2, &other.info, false);
    // The previous node comes back through the third reference, so the caller decides when it is
    // released.
    EXPECT_EQ(y1.get(), first.get());
    EXPECT_EQ(effect->GetSongInfo(), &m_stream.info);
    // The new node is given the slot's own record too, although this call passed the 96 kHz one.
    EXPECT_EQ(next->GetSongInfo(), &m_stream.info);

    // Type 0 keeps the nodes and stops processing.
    Effect::NodeRef z1, z2, w1, w2;
    effect->SetEffect(Effect::kNoEffect, z1, z2, w1, w2, &m_stream.info, false);
    EXPECT_EQ(effect->GetNode(0).get(), next.get());
    EXPECT_FALSE(w1);
    // The output starts at 9, a value the input never has, so reading 0.25 afterwards proves that
    // the slot copied the input and did not just leave the buffer alone.
    std::vector<float> in(kFrames, 0.25f), out(kFrames, 9.0f), s0(kFrames), s1(kFrames);
    const float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {out.data(), out.data()};
    float* scratch[2] = {s0.data(), s1.data()};
    // Taken before Process so that the comparison below shows the held node was not run.
    const int blocks = next->blocks;
    effect->Process(ins, outs, scratch, kFrames, false, &m_stream.info);
    EXPECT_EQ(next->blocks, blocks);
    EXPECT_EQ(out[kFrames - 1], 0.25f);
    // Parameters of a slot without a type are not stored.
    effect->SetParameter(0.5f, 0, Defines::ActualParameter);
    EXPECT_EQ(effect->GetParameter(0, Defines::ActualParameter), 0.0f);
}

// --- processing one block

struct ProcessCase
{
    const char* name;
    bool active;
    // mix is the wet share, level multiplies the sum of wet and dry, and trim is the gain in front
    // of the node, reached by a ramp across the first block.
    float mix, level, trim;
    bool mono;
    bool inPlace;
};

TEST_F(EffectSlotTest, ProcessMatchesASampleBySampleReference)
{
    const ProcessCase cases[] = {
        {"wet and dry with trim ramp and level", true, 0.7f, 0.5f, 0.25f, false, false},
        {"all wet, unity", true, 1.0f, 1.0f, 1.0f, false, false},
        {"mix 0 still applies the level", true, 0.0f, 0.5f, 0.25f, false, false},
        {"inactive passes through, no level", false, 0.7f, 0.5f, 0.25f, false, false},
        {"mono leaves the right channel", true, 0.6f, 0.8f, 0.5f, true, false},
        {"in place keeps the dry signal", true, 0.4f, 0.9f, 0.75f, false, true},
        {"in place mono", true, 0.4f, 0.9f, 0.75f, true, true},
        {"inactive in place", false, 0.4f, 0.9f, 0.75f, false, true},
    };
    // The node gain differs from 1 so that wet and dry signals are distinguishable; with a unity
    // node a wrong mix would give the same sum.
    constexpr float kNodeGain = 3.0f;
    for (const ProcessCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProbeSlot slot(Effect::kDelay, &m_stream.info, kNodeGain);
        Effect& e = *slot.effect;
        e.SetActive(c.active);
        e.SetMix(c.mix, Defines::ActualParameter);
        e.SetOutputLevel(c.level, Defines::ActualParameter);
        e.SetInputTrim(c.trim, Defines::ActualParameter);
        // Process works with the values of the last Update, not with the rows just set. Leaving
        // this out would test the initial unity level and trim in every case.
        e.Update(kNoModulation, nullptr, nullptr, nullptr, 0);
        ASSERT_EQ(e.IsCurrentlyActive(), c.active);

        // Declared outside the block loop because the gain carries over: the first block ramps
        // from 1 to the target and the second finds it already there.
        float trimGain = 1.0f; // the trim's gain at construction
        // Two blocks are needed to see both the ramp and the steady state after it.
        for (int block = 0; block < 2; ++block)
        {
            std::vector<float> inL(kFrames), inR(kFrames), outL(kFrames, 7.0f), outR(kFrames, 7.0f), s0(kFrames),
                s1(kFrames);
            for (int i = 0; i < kFrames; ++i)
            {
                // The left signal runs on across the two blocks and the right one is a falling
                // line, so swapped channels or a repeated block would show.
                inL[i] = std::sin(0.3f * static_cast<float>(i + block * kFrames));
                inR[i] = 0.5f - 0.03f * static_cast<float>(i);
            }
            // Copied before processing, since the in-place cases write their output over inL and
            // inR and the reference needs the untouched input.
            const std::vector<float> dryL = inL, dryR = inR;
            const float* ins[2] = {inL.data(), inR.data()};
            float* outs[2] = {c.inPlace ? inL.data() : outL.data(), c.inPlace ? inR.data() : outR.data()};
            float* scratch[2] = {s0.data(), s1.data()};
            {
                ScopedRealtimeCheck check("the slot's block");
                e.Process(ins, outs, scratch, kFrames, c.mono, &m_stream.info);
            }
            const float step = (c.trim - trimGain) / static_cast<float>(kFrames);
            // The threshold applies to the change per frame. With 32 frames a total trim
            // difference below about 3.2e-5 counts as no ramp, and the gain stays where it is.
            const bool ramps = std::fabs(step) >= 1e-6f;
            for (int i = 0; i < kFrames; ++i)
            {
                float expectL = dryL[i], expectR = dryR[i];
                // With mix 0 the wet path is left out altogether, so the trim has no effect and
                // its gain does not move. The level below still applies.
                if (c.active && c.mix != 0.0f)
                {
                    // The step is added before the gain is used, so the first frame is already one
                    // step along. For trim 0.25 the step is -0.75 / 32 = -0.0234375 and frame 0
                    // uses 0.9765625.
                    if (ramps) trimGain += step;
                    expectL = kNodeGain * dryL[i] * trimGain * c.mix + dryL[i] * (1.0f - c.mix);
                    // First case, frame 0, right input 0.5: 3 x 0.5 x 0.9765625 x 0.7 + 0.5 x 0.3
                    // = 1.17539, and the level 0.5 then makes it 0.58770.
                    expectR = kNodeGain * dryR[i] * trimGain * c.mix + dryR[i] * (1.0f - c.mix);
                }
                // Within 1e-6 of unity the level is treated as 1 and no multiplication is
                // expected. An inactive slot ignores the level.
                if (c.active && std::fabs(c.level - 1.0f) > 1e-6f)
                {
                    expectL *= c.level;
                    expectR *= c.level;
                }
                EXPECT_NEAR(outs[0][i], expectL, 1e-5f) << "block " << block << " frame " << i;
                // In mono the right output must not be written. It then still holds the fill value
                // 7, or in place the right input itself, hence the exact comparison.
                if (c.mono)
                    EXPECT_EQ(outs[1][i], c.inPlace ? dryR[i] : 7.0f) << "frame " << i;
                else
                    EXPECT_NEAR(outs[1][i], expectR, 1e-5f) << "block " << block << " frame " << i;
            }
        }
    }
}

TEST_F(EffectSlotTest, AFreshSlotCopiesItsInputAndBlocksBeforeTheFirstUpdateAreAtUnity)
{
    // Fresh: type 0, nothing processed.
    auto fresh = MakeRef<Effect>(&m_stream.info);
    std::vector<float> in(kFrames, 0.5f), out(kFrames, 0.0f), s0(kFrames), s1(kFrames);
    const float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {out.data(), out.data()};
    float* scratch[2] = {s0.data(), s1.data()};
    fresh->Process(ins, outs, scratch, kFrames, false, &m_stream.info);
    EXPECT_EQ(out[3], 0.5f);
    // A typed slot before any update: mix 0.5 of a unity wet path at unity
    // level and trim, so the input comes out unchanged, not at half level.
    ProbeSlot slot(Effect::kGain, &m_stream.info);
    slot.effect->Process(ins, outs, scratch, kFrames, false, &m_stream.info);
    // Wet and dry each contribute half of the input: 0.5 x 0.5 + 0.5 x 0.5 = 0.5.
    EXPECT_FLOAT_EQ(out[kFrames - 1], 0.5f);
}

// --- tails

double LevelDb(double x)
{
    // A logarithmic level that is 0 at x = 0.8, because 1.25 x 0.8 = 1. For 0.6 it gives about
    // -7.74 and for 0.45 about -15.47. The lower bound keeps zero and negative input away from the
    // logarithm and returns -1000 instead.
    return x > 5.64045724672641e-17 ? 26.888343811035156 * std::log(1.25 * x) : -1000.0;
}

TEST_F(EffectSlotTest, TailOfEveryTypeFollowsItsFormulaAtThreeRates)
{
    for (float rate : {44100.0f, 48000.0f, 96000.0f})
    {
        TestStream stream(kFrames, rate);
        // Kept as double while rate stays float. The formulas below mix the two on purpose of
        // precision: the result is truncated to int and compared exactly, so a rounding difference
        // could shift it by one sample.
        const double sr = stream.info.overSampleRate;
        for (int type = 1; type < Effect::kNumberOfEffectTypes; ++type)
        {
            SCOPED_TRACE("type " + std::to_string(type) + " at " + std::to_string(rate));
            ProbeSlot slot(type, &stream.info);
            Effect& e = *slot.effect;
            const float b0 = 0.3f, b1 = 0.6f;
            // Delay: time 0.3, feedback 0.6, sync 0.7 (parameters 0, 1, 5);
            // Bloom: time 0.6, feedback 0.45, sync 0.2 (parameters 1, 2, 4).
            const float values[Effect::kMaxParameters] = {b0, b1, 0.45f, 0.1f, 0.2f, 0.7f, 0.8f, 0.9f, 0.15f};
            for (int p = 0; p < e.GetNumberOfParameters(); ++p)
                e.SetParameter(values[p], static_cast<unsigned>(p), Defines::ActualParameter);
            // The tail depends on the values pushed into the nodes; the pole test below changes it
            // with pushes alone.
            e.PushAllParameterValues();
            double expected = 0.0;
            switch (type)
            {
                case Effect::kDelay:
                case Effect::kBloom:
                {
                    const bool delay = type == Effect::kDelay;
                    const float time = delay ? values[0] : values[1];
                    const float sync = delay ? values[5] : values[4];
                    const double feedback = delay ? values[1] : values[2];
                    const double t =
                        VDSP::VConvertTimeBeat::ConvertToUnits(time, sync, stream.info.secondsPerBeat) * sr;
                    // One delay time plus as many repeats as the feedback needs to fall to the
                    // level of 5e-5. With feedback 0.6 the ratio is about 260.3 / 7.74 = 33.6, so
                    // the tail is about 34.6 delay times.
                    expected = t + std::fabs(LevelDb(static_cast<double>(5e-5f)) / LevelDb(feedback)) * t;
                    break;
                }
                case Effect::kFlanger: expected = sr * 0.01; break;
                case Effect::kChorus: expected = sr * 0.015; break;
                case Effect::kAudioFreezer: expected = rate * 2.0f * b0; break;
                case Effect::kDaviruzHall:
                case Effect::kDaviruzPlate:
                case Effect::kDaviruzRoom:
                // With 0.3 and 0.6 this is 5.82 + 0.6 + 0.3 = 6.72 seconds, turned into samples by
                // the rate.
                case Effect::kDaviruzInverse: expected = (b0 * 19.400002f + 0.6f + b1 * 0.5f) * rate; break;
                case Effect::kTinCanVerb: expected = (b0 * 49.751003f + 0.249f) * rate; break;
                // Types not listed have no tail, so expected stays 0.
                default: break;
            }
            EXPECT_EQ(e.GetLengthOfTail(), static_cast<int>(expected));
            e.SetActive(false);
            // No Update lies between SetActive and this query, so switching the slot off takes
            // effect on the tail at once.
            EXPECT_EQ(e.GetLengthOfTail(), 0);
        }
    }
    TestStream at48(kFrames, 48000.0f);
    // A fixed number, 48000 x 0.015 = 720, that does not depend on the formulas above. The
    // temporary slot lives until the end of the statement, so the pointer is valid for the call.
    EXPECT_EQ(ProbeSlot(Effect::kChorus, &at48.info).effect->GetLengthOfTail(), 720);
}

TEST_F(EffectSlotTest, DelayTailAtTheFeedbackPoleIsTheOneMinuteCap)
{
    for (int type : {Effect::kDelay, Effect::kBloom})
    {
        ProbeSlot slot(type, &m_stream.info);
        // Feedback 0.8: its level is 0 dB and the ratio is unbounded.
        slot.effect->PushParameterValue(0.8f, type == Effect::kDelay ? 1u : 2u);
        {
            ScopedRealtimeCheck check("the tail");
            // Sixty seconds at 44.1 kHz, that is 2646000 samples.
            EXPECT_EQ(slot.effect->GetLengthOfTail(), 60 * 44100);
        }
        // Just off the pole the tail is huge but still capped.
        slot.effect->PushParameterValue(0.79999f, type == Effect::kDelay ? 1u : 2u);
        // At 0.79999 the ratio is about 774000, so even a delay of one millisecond would last for
        // some 774 seconds without the cap.
        EXPECT_EQ(slot.effect->GetLengthOfTail(), 60 * 44100);
    }
}

// --- rows, modulation and the per-block values

TEST_F(EffectSlotTest, ModulationFlagsAndBitFieldsFollowTheThreshold)
{
    ProbeSlot slot(Effect::kMaul, &m_stream.info);
    Effect& e = *slot.effect;
    e.SetParameter(0.5f, 2, Defines::Velocity);
    EXPECT_TRUE(e.DoesParameterHaveModulation(2));
    // The bit field has one bit for each source, at the position of the source's number.
    EXPECT_EQ(e.GetParameterModulationBitField(2), 1u << Defines::Velocity);
    EXPECT_TRUE(e.DoAnyParameterHaveModulationFromSource(Defines::Velocity));
    e.SetParameter(0.0f, 2, Defines::Velocity);
    EXPECT_FALSE(e.DoesParameterHaveModulation(2));
    EXPECT_EQ(e.GetParameterModulationBitField(2), 0u);
    // Below 1e-6 counts as none.
    e.SetParameter(9e-7f, 3, Defines::Slot1);
    EXPECT_FALSE(e.DoesParameterHaveModulation(3));
    EXPECT_FALSE(e.DoAnyParameterHaveModulationFromSource(Defines::Slot1));
    EXPECT_EQ(e.GetParameterModulationBitField(3), 0u);
    // The special rows have bit fields but are not asked by the source query,
    // nor is a row past the type's count.
    e.SetMix(0.3f, Defines::ModWheel);
    // A negative depth counts as modulation as well; the threshold is on the magnitude.
    e.SetOutputLevel(-0.2f, Defines::Transport);
    e.SetInputTrim(0.1f, Defines::AmpEnvelope);
    e.SetParameter(0.4f, 10, Defines::Macro1);
    EXPECT_EQ(e.GetParameterModulationBitField(Effect::kMixRow), 1u << Defines::ModWheel);
    EXPECT_EQ(e.GetParameterModulationBitField(Effect::kOutputLevelRow), 1u << Defines::Transport);
    EXPECT_EQ(e.GetParameterModulationBitField(Effect::kInputTrimRow), 1u << Defines::AmpEnvelope);
    EXPECT_FALSE(e.DoAnyParameterHaveModulationFromSource(Defines::ModWheel));
    EXPECT_FALSE(e.DoAnyParameterHaveModulationFromSource(Defines::Macro1));
    EXPECT_FALSE(e.DoesParameterHaveModulation(10));
    EXPECT_EQ(e.GetParameterModulationBitField(0), 0u);

    // Removing a source clears that column everywhere; the flags stay.
    e.SetParameter(0.5f, 1, Defines::Random);
    // A second source on the same parameter, so that removing Random can be shown to leave the
    // Velocity depth alone.
    e.SetParameter(0.25f, 1, Defines::Velocity);
    e.SetMix(0.5f, Defines::Random);
    {
        ScopedRealtimeCheck check("removing a source");
        e.RemoveAllModulation(Defines::Random);
    }
    EXPECT_EQ(e.GetParameter(1, Defines::Random), 0.0f);
    EXPECT_EQ(e.GetMix(Defines::Random), 0.0f);
    EXPECT_EQ(e.GetParameter(1, Defines::Velocity), 0.25f);
    EXPECT_FALSE(e.DoAnyParameterHaveModulationFromSource(Defines::Random));
    EXPECT_TRUE(e.DoesParameterHaveModulation(1));

    // A whole set: rows, current values and flags, pushed when asked; the
    // special rows lose their depths either way.
    EffectParams params;
    // Column 0 holds the base value; the other columns hold the depths of their sources.
    params.rows[0][0] = 0.6f;
    params.rows[4][Defines::Slot2] = 0.5f;
    slot.first->log.Clear();
    e.SetParameters(params, true);
    EXPECT_EQ(e.GetCurrentValue(0), 0.6f);
    EXPECT_TRUE(e.DoesParameterHaveModulation(4));
    // Parameter 1 was still flagged before the call. Flags are worked out again from the new rows,
    // which have no depth there.
    EXPECT_FALSE(e.DoesParameterHaveModulation(1));
    EXPECT_EQ(e.GetMix(Defines::ModWheel), 0.0f);
    // The depths of the mix row are gone but its base value stays, because the set does not
    // replace it.
    EXPECT_EQ(e.GetMix(Defines::ActualParameter), 0.5f);
    // One push for each of the nine parameters. The fixed settings are not sent again.
    EXPECT_EQ(slot.first->log.count, 9);
    EXPECT_EQ(slot.first->log.entries[0].value01, 0.6f);

    auto empty = MakeRef<Effect>(&m_stream.info);
    empty->SetMix(0.2f, Defines::Velocity);
    empty->SetParameters(params, true);
    EXPECT_EQ(empty->GetParameter(0, Defines::ActualParameter), 0.0f);
    // Even without a type, where the rows themselves are not stored, the special rows lose their
    // depths.
    EXPECT_EQ(empty->GetMix(Defines::Velocity), 0.0f);
}

// A step track with randomisation and its stored draws.
struct StepFixture
{
    Track track{1};
    // Refers to a step inside the track above, so track must stay declared first. A copied fixture
    // would still point into the original's track.
    Step& step = *track.GetStep(0);
    // Holds the stored random draws in the same graph layout as a normal step.
    Step draws;
};

TEST_F(EffectSlotTest, UpdateSumsFlaggedRowsAndScalesByTheStepGraphs)
{
    constexpr int kPosition = 2;
    // Start of this slot's graphs. From here +0 is the active graph, +1 the mix, +2 the level and
    // +3 to +8 parameters 0 to 5; +9 already belongs to the next slot.
    const int first = Step::Fx1Active + Step::kGraphItemsPerFXSlot * kPosition;
    ProbeSlot slot(Effect::kMaul, &m_stream.info);
    Effect& e = *slot.effect;
    e.SetParameter(0.2f, 0, Defines::ActualParameter);
    e.SetParameter(0.5f, 0, Defines::Velocity);       // flagged: 0.2 + 0.5 x 0.5
    e.SetParameter(0.4f, 1, Defines::ActualParameter);
    e.SetParameter(5e-7f, 1, Defines::Slot1);         // below the threshold: the base
    e.SetParameter(1.4f, 7, Defines::ActualParameter); // unflagged: not clamped
    e.SetParameter(0.9f, 5, Defines::ActualParameter);
    e.SetParameter(0.3f, 6, Defines::ActualParameter);
    e.SetMix(0.8f, Defines::ActualParameter);
    e.SetMix(0.4f, Defines::Velocity);                // 0.8 + 0.2, clamped to 1
    e.SetOutputLevel(0.5f, Defines::ActualParameter);
    e.SetInputTrim(0.9f, Defines::ActualParameter);
    float values[Defines::kNumberOfQuellixSources] = {1.0f};
    values[Defines::Velocity] = 0.5f;
    values[Defines::Slot1] = 1.0f;

    // Returns the last value logged for an input, or -1 if it was not driven. Input and parameter
    // numbers can be used interchangeably here because this type maps each parameter to the input
    // of the same index.
    auto pushed = [&](int parameter) {
        float last = -1.0f;
        for (int i = 0; i < slot.first->log.count; ++i)
            if (slot.first->log.entries[static_cast<size_t>(i)].input == parameter)
                last = slot.first->log.entries[static_cast<size_t>(i)].value01;
        return last;
    };

    // No step.
    slot.first->log.Clear();
    {
        ScopedRealtimeCheck check("the slot's update");
        e.Update(values, nullptr, nullptr, nullptr, kPosition);
    }
    EXPECT_FLOAT_EQ(pushed(0), 0.45f);
    // Exact, since a row without a flag passes its base value on with no arithmetic. Adding the
    // tiny depth would give 0.4000005 and fail.
    EXPECT_EQ(pushed(1), 0.4f);
    EXPECT_EQ(pushed(7), 1.4f);
    EXPECT_FLOAT_EQ(e.GetCurrentMix(), 1.0f);
    EXPECT_EQ(e.GetCurrentOutputLevel(), 0.5f);
    EXPECT_FLOAT_EQ(e.GetCurrentInputTrim(), 0.9f);
    EXPECT_FLOAT_EQ(e.GetCurrentValue(Effect::kMixIndex), 1.0f);
    EXPECT_EQ(e.GetCurrentValue(7), 1.4f);
    EXPECT_TRUE(e.IsCurrentlyActive());

    // A step with raw graphs: mix, level and parameters 0 .. 5 scaled; 6 .. 8 and the trim not.
    StepFixture f;
    f.step.SetGraphStatus(static_cast<Step::StepGraphItems>(first + 1), 0.5f);
    f.step.SetGraphStatus(static_cast<Step::StepGraphItems>(first + 2), 0.25f);
    f.step.SetGraphStatus(static_cast<Step::StepGraphItems>(first + 3), 0.5f);  // parameter 0
    f.step.SetGraphStatus(static_cast<Step::StepGraphItems>(first + 8), 0.5f);  // parameter 5
    // Set so that an index running one too far shows: read as parameter 6's graph it would halve
    // 0.3 to 0.15.
    f.step.SetGraphStatus(static_cast<Step::StepGraphItems>(first + 9), 0.5f);  // slot 3's active graph
    slot.first->log.Clear();
    e.Update(values, &f.step, nullptr, nullptr, kPosition);
    // The graph scales the modulated sum, not the base: 0.45 x 0.5 = 0.225.
    EXPECT_FLOAT_EQ(pushed(0), 0.225f);
    EXPECT_FLOAT_EQ(pushed(5), 0.45f);
    EXPECT_FLOAT_EQ(pushed(6), 0.3f);
    EXPECT_EQ(pushed(7), 1.4f);
    EXPECT_FLOAT_EQ(e.GetCurrentMix(), 0.5f);
    // 0.5 x 0.25 = 0.125.
    EXPECT_FLOAT_EQ(e.GetCurrentOutputLevel(), 0.125f);
    EXPECT_FLOAT_EQ(e.GetCurrentInputTrim(), 0.9f);

    // With the track but without the draws the graphs stay raw; with both the
    // track's randomisation takes the draws.
    f.track.SetRandomisationAmount(0.0f, static_cast<Step::StepGraphItems>(first + 1));
    f.draws.SetGraphStatus(static_cast<Step::StepGraphItems>(first + 1), 0.25f);
    e.Update(values, &f.step, &f.track, nullptr, kPosition);
    EXPECT_FLOAT_EQ(e.GetCurrentMix(), 0.5f);
    e.Update(values, &f.step, &f.track, &f.draws, kPosition);
    // The expected value comes from the shared conversion routine, so this checks that the slot
    // passes it the right step, track, graph index and draws.
    const float g = Convertor::ConvertGraphValueToSynthesisVariantWithPrecomputedRandom(&f.step, &f.track, first + 1,
                                                                                         &f.draws);
    // Guards the next check: if randomisation left the graph at 0.5, the raw value would pass as
    // well.
    EXPECT_NE(g, 0.5f);
    // The modulated mix is 1 here, so the current mix equals the converted graph value itself.
    EXPECT_FLOAT_EQ(e.GetCurrentMix(), g);
}

TEST_F(EffectSlotTest, TheActiveGraphKeepsForcesOnOrForcesOff)
{
    constexpr int kPosition = 1;
    const auto active = static_cast<Step::StepGraphItems>(Step::Fx1Active + Step::kGraphItemsPerFXSlot * kPosition);
    // A graph of 0 keeps the slot's own setting, 0.5 to 0.99 switches it on, and 1 switches it off
    // even if the slot itself is on. 0.49 lies just under the point where forcing on begins.
    const struct
    {
        float graph;
        bool own;
        bool expected;
    } cases[] = {
        {0.0f, true, true},   {0.0f, false, false}, {0.49f, false, false}, {0.5f, false, true},
        {0.6f, false, true},  {0.99f, false, true}, {1.0f, true, false},
    };
    ProbeSlot slot(Effect::kGain, &m_stream.info);
    for (const auto& c : cases)
    {
        // A new step for each case, so no graph value carries over. The slot is shared, which
        // works because SetActive is called anew each time.
        Step step;
        step.SetGraphStatus(active, c.graph);
        slot.effect->SetActive(c.own);
        slot.effect->Update(kNoModulation, &step, nullptr, nullptr, kPosition);
        EXPECT_EQ(slot.effect->IsCurrentlyActive(), c.expected) << "graph " << c.graph << " own " << c.own;
    }
}

TEST_F(EffectSlotTest, SwapAndCopyMoveValuesWithTheirNodes)
{
    ProbeSlot delay(Effect::kDelay, &m_stream.info);
    ProbeSlot flanger(Effect::kFlanger, &m_stream.info);
    delay.effect->SetParameter(0.11f, 0, Defines::ActualParameter);
    flanger.effect->SetParameter(0.22f, 0, Defines::ActualParameter);
    // Cleared so that entry 0 in the checks below is the first push made by the swap, not one from
    // installation.
    delay.first->log.Clear();
    flanger.first->log.Clear();
    delay.effect->SwapWith(*flanger.effect, false);
    EXPECT_EQ(delay.effect->GetEffectType(), Effect::kFlanger);
    // The node moves along with the type and its values, so the processing state stays with the
    // effect it belongs to.
    EXPECT_EQ(delay.effect->GetNode(0).get(), flanger.first.get());
    // Each node hears the values of the slot that now holds it.
    EXPECT_EQ(flanger.first->log.entries[0].value01, 0.22f);
    EXPECT_EQ(delay.first->log.entries[0].value01, 0.11f);

    // A copy of the same type pushes the other's values into its own nodes.
    ProbeSlot copy(Effect::kFlanger, &m_stream.info);
    copy.effect->CopyFrom(*delay.effect, false);
    EXPECT_EQ(copy.effect->GetParameter(0, Defines::ActualParameter), 0.22f);
    EXPECT_EQ(copy.effect->GetNode(0).get(), copy.first.get());
    // This log still contains the pushes from installation, so the entry is counted from the end:
    // the type has six parameters and parameter 0 is the first of the last six pushes.
    EXPECT_EQ(copy.first->log.entries[copy.first->log.count - 6].value01, 0.22f);

    // Reset: inactive, type 0, default rows, the shared default name.
    Effect::PresetNameRef name = MakeRef<VFoundation::VFixedString<260>>("Mine"), old;
    copy.effect->SetNameOfCurrentPreset(name, old);
    copy.effect->ResetState(false);
    EXPECT_FALSE(copy.effect->IsActive());
    EXPECT_EQ(copy.effect->GetEffectType(), Effect::kNoEffect);
    EXPECT_EQ(copy.effect->GetMix(Defines::ActualParameter), 0.5f);
    EXPECT_STREQ(copy.effect->GetNameOfCurrentPreset().CString(), "Default");
}

TEST_F(EffectSlotTest, VisualizationDrawsFromTheFirstNodeOfTheEQTypesOnly)
{
    // Filled with -1, which lies outside the 0 .. 1 range of a drawn curve, so an untouched curve
    // can be told from a written one.
    std::vector<std::vector<float>> curves(2, std::vector<float>(16, -1.0f));
    ProbeSlot enhancer(Effect::kEnhancer, &m_stream.info);
    enhancer.effect->GetVisualization(curves, 0);
    EXPECT_EQ(curves[0], std::vector<float>(16, -1.0f));

    // A real filter is used because the curve is drawn by the node, which the probe cannot do. Its
    // ports are created before SetEffect, which drives them while installing the type.
    auto eq = MakeRef<VDSP::VFilterEQ2S>();
    eq->InitializePorts();
    auto slot = MakeRef<Effect>(&m_stream.info);
    Effect::NodeRef n1(eq), n2, o1, o2;
    slot->SetEffect(Effect::kVariEQ, n1, n2, o1, o2, &m_stream.info, false);
    slot->GetVisualization(curves, 0);
    EXPECT_GE(curves[0][0], 0.0f);
    EXPECT_LE(curves[0][15], 1.0f);
    EXPECT_EQ(curves[1], std::vector<float>(16, -1.0f)); // one curve for this type
}

TEST_F(EffectSlotTest, TextsAndEnumerationsReadTheMappedInputOfTheFirstNode)
{
    // Type 47: parameter 0 drives input 1, parameter 1 input 0.
    ProbeSlot slot(Effect::kAnalogRingMod, &m_stream.info);
    slot.effect->PushParameterValue(0.75f, 0);
    // 0.75 of the range is 1.5, and the enumeration is cut down to 1; rounding would give 2.
    EXPECT_EQ(slot.effect->GetEnumParameter(0), 1); // 0.75 of 0 .. 2
    // Input 0 was not driven since installation and still holds 0. With the map ignored, the two
    // results would be exchanged.
    EXPECT_EQ(slot.effect->GetEnumParameter(1), 0);
    VFoundation::SString text;
    // The text is made for the value passed in, 1.0, which is 2 in the port's range, and not for
    // the 1.5 the input currently holds.
    slot.effect->GetStringParameter(0, text, 1.0f);
    EXPECT_NE(std::string(text.CString()).find('2'), std::string::npos) << text.CString();
    // Converting the text back has to return the normalised value, so the two directions agree on
    // the range.
    EXPECT_NEAR(slot.effect->StringToValue01(0, text.CString()), 1.0f, 1e-6f);
    EXPECT_EQ(slot.effect->GetOutputParameter(0), 0.0f); // the probe has no control output

    // Without nodes: empty texts and zeros.
    auto fresh = MakeRef<Effect>(&m_stream.info);
    fresh->GetStringParameter(0, text, 0.5f);
    // text still held the string from above, so an empty result shows that the call clears it.
    EXPECT_STREQ(text.CString(), "");
    EXPECT_EQ(fresh->StringToValue01(0, "1"), 0.0f);
    EXPECT_EQ(fresh->GetEnumParameter(0), 0);
    EXPECT_EQ(fresh->GetOutputParameter(0), 0.0f);
}

} // namespace
