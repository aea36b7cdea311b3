// The Vendrasil Reverb, Tin Can Verb and Audio Freezer nodes through the
// catalogue and the node adaptor: port tables, the formulas of their
// lengths, gains and timing evaluated here, determinism and subnormals.

#include "EffectTestSupport.h"
#include "ScopedRealtimeCheck.h"
#include "VAudioFreeze.h"
#include "VDSPNodeCatalogue.h"
#include "VDSPVendrasilReverb.h"
#include "VRandom.h"
#include "VReverbS.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VDSP;
using namespace TorvaTest;

namespace {

// Effect type numbers: the key for VDSPNodeCatalogue::Find and the slot an EffectRunner is built
// with.
constexpr int kFreezer = 38, kTinCan = 43, kVendrasil = 44;

// Fixes the seed source for the test's scope, so wobble rates and jumps
// repeat.
struct FixedSeeds
{
    // The base seed is global state, so the guard has to be declared before the runner. It is then
    // in force when the nodes are built, and is destroyed after them.
    explicit FixedSeeds(std::uint32_t base) { VFoundation::VSeedSource::FixBaseSeed(base); }
    // Goes back to the clock, not to the source that was active before. Guards must therefore not
    // be nested: the end of an inner one would also end the outer one's fixed seed.
    ~FixedSeeds() { VFoundation::VSeedSource::UseClock(); }
};

// Returns the index of the first sample whose magnitude is strictly above level, searching from
// the given index. For {0, 0.5, -1} and level 0.5 that is 2, since 0.5 itself does not count.
int FirstAbove(const Signal& x, double level, int from = 0)
{
    for (size_t i = static_cast<size_t>(from); i < x.size(); ++i)
        if (std::fabs(x[i]) > level) return static_cast<int>(i);
    // -1 cannot pass for an arrival in the reverb test, where the earliest expected index is about
    // 504, so a silent output fails there.
    return -1;
}

} // namespace

// --- tables and catalogue

TEST(ReverbFreezerNodes, PortTablesDescriptorsConvertersAndCatalogueEntries)
{
    // The expected count is the number of nodes a slot needs. The freezer has one input and one
    // output per node and so takes two for stereo, while each reverb handles both channels in one
    // node.
    const struct
    {
        int effectType;
        VClass* cls;
        int count;
    } entries[] = {{kFreezer, VAudioFreeze::TheClass(), 2},
                   {kTinCan, VReverbS::TheClass(), 1},
                   {kVendrasil, VDSPVendrasilReverb::TheClass(), 1}};
    for (const auto& e : entries)
    {
        // Find may give a null pointer for an unknown type. The ASSERT ends the test before the
        // entry is dereferenced.
        const VDSPNodeCatalogue::Entry* entry = VDSPNodeCatalogue::Find(e.effectType);
        ASSERT_NE(entry, nullptr) << e.effectType;
        EXPECT_EQ(entry->nodeClass, e.cls);
        EXPECT_EQ(entry->nodeCount, e.count);
    }

    EffectRunner vendrasil(kVendrasil), tinCan(kTinCan), freezer(kFreezer);
    // Each row holds name, default, minimum, maximum and converter. The row order is also the port
    // index, which is why GetControlIn(2) further down is GrainLength and GetControlIn(3) is Sync.
    ExpectPortTable(vendrasil.Node(), "VDSPVendrasilReverb", "FX/A-QVReverb",
                    {{"WetMix", 0.5f, 0, 1, "VConvertPercentage"},
                     {"Room Size", 0.5f, 0, 1, "VConvertPercentage"},
                     {"Decay", 0.5f, 0, 1, "VConvertPercentage"},
                     {"Density", 0.5f, 0, 1, "VConvertPercentage"},
                     {"Damping Gain", 0.5f, 0, 1, "VConvertPercentage"},
                     {"Damping Freq", 0.5f, 0, 1, "VConvertPercentage"},
                     {"Input Gain", 0.5f, 0, 1, "VConvertPercentage"},
                     {"Output Gain", 0.5f, 0, 1, "VConvertPercentage"},
                     {"Predelay", 0.5f, 0, 1, "VConvertPercentage"},
                     {"Early Gain", 0.5f, 0, 1, "VConvertPercentage"},
                     {"Late Gain", 0.5f, 0, 1, "VConvertPercentage"}},
                    {"In1", "In2"}, {"Out1", "Out2"});
    ExpectPortTable(tinCan.Node(), "VReverbS", "Vendrasil/FX/A-ReverbS",
                    {{"Size", 1, 0, 1, "VConvertPercentage"},
                     {"Decay-Time", 0.5f, 0, 1, "VConvertPercentage"},
                     {"Damp", 0.1f, 0, 1, "VConvertPercentage"},
                     {"Pinch", 0, 0, 1, "VConvertPercentage"},
                     {"Squeeze", 0, 0, 1, "VConvertPercentage"},
                     {"Freeze", 0, 0, 1, "VConvertSwitch"},
                     {"WetMix", 0.25f, 0, 1, "VConvertPercentage"}},
                    {"AudIn1", "AudIn2"}, {"AudOut1", "AudOut2"});
    // Both nodes of the pair must show the same table, or left and right would react differently
    // to one setting.
    for (int which : {0, 1})
        ExpectPortTable(freezer.Node(which), "VAudioFreeze", "Vendrasil/FX/A-AudioFreeze",
                        {{"Gate", 0, 0, 1, "VConvertSwitch"},
                         {"LoopLength", 1, 0, 15, "VAudioFreeze::ConvertLoopLength"},
                         {"GrainLength", 0, -8, 2, "VConvertTimeBeat"},
                         {"Sync", 1, 0, 1, "VConvertTimeBeat::ConvertMode"},
                         {"Smooth", 0.1f, 0, 1, "VConvertPercentage"},
                         {"Scratch", 1, -1, 1, "VConvertFloat"},
                         {"Speed", 0, 0, 1, "VConvertPercentage"},
                         {"JumpManual", 0, 0, 16, "VConvertInt"},
                         {"JumpRand", 0, 0, 16, "VConvertInt"},
                         {"WetMix", 1, 0, 1, "VConvertPercentage"}},
                        {"In"}, {"Out"});
    for (VDSPNode* node : {&vendrasil.Node(), &tinCan.Node(), &freezer.Node()})
        EXPECT_EQ(node->GetVoiceCount(), 1);

    // Each freezer holds its own grain converter; the loop-length list is
    // shared and keeps the items' beat values.
    EXPECT_NE(freezer.Node(0).GetControlIn(2)->GetConvert(), freezer.Node(1).GetControlIn(2)->GetConvert());
    // The node's converter must not be the library-wide time-beat converter either.
    EXPECT_NE(freezer.Node(0).GetControlIn(2)->GetConvert(), VDSPPortArray::sc_time_beat.get());
    EXPECT_EQ(freezer.Node(0).GetControlIn(1)->GetConvert(), VAudioFreeze::ConvertLoopLength::GetConvertor());
    const char* items[] = {"1/64T", "1/64", "1/32T", "1/32", "1/16T", "1/16", "1/8T", "1/8",
                           "1/4T",  "1/4",  "1/2",   "1",    "2",     "3",    "4",    "8"};
    for (int i = 0; i < 16; ++i) EXPECT_STREQ(VAudioFreeze::ConvertLoopLength::GetConvertor()->ItemName(i), items[i]);
    // These values are in beats and set the length of the loop. Item 11 is 3 beats, which at 120
    // BPM makes 1.5 s or 66150 samples, the number the loop length test expects.
    EXPECT_EQ(VAudioFreeze::sc_loopBeats[11], 3.0f);
    EXPECT_EQ(VAudioFreeze::sc_loopBeats[13], 8.0f);
    EXPECT_EQ(Text(*freezer.Node().GetControlIn(3)->GetConvert(), 1), "BPM");

    // GrainLength reads its node's own Sync, also in a copy.
    VObjectRef<VDSPNode> copy = VFoundation::VObjectRefCast<VDSPNode>(freezer.Node().Copy());
    ASSERT_TRUE(copy);
    // Compares addresses, not values: the mode pointer of GrainLength must be the address of
    // Sync's value in the same node. A copy that kept the original's pointer would follow the
    // wrong Sync and be left dangling once the original is gone.
    EXPECT_EQ(freezer.Node().GetControlIn(2)->GetModePtr(), freezer.Node().GetControlIn(3)->GetValuePtr());
    EXPECT_EQ(copy->GetControlIn(2)->GetModePtr(), copy->GetControlIn(3)->GetValuePtr());
}

// --- Vendrasil Reverb

namespace {

// The reverb with the slot's fixed settings, wet only, decay and late as
// given; the first block is silence so the early taps have settled.
struct VendrasilFixture
{
    EffectRunner runner{kVendrasil};
    explicit VendrasilFixture(float early, float late, float size = 0.5f, float predelay = 0.0f)
    {
        // With any dry signal in the output, an impulse would show up at index 0 and hide the
        // first arrival from the taps.
        runner.Set(VDSPVendrasilReverb::kWetMix, 1.0f);
        runner.Set(VDSPVendrasilReverb::kEarlyGain, early);
        runner.Set(VDSPVendrasilReverb::kLateGain, late);
        runner.Set(VDSPVendrasilReverb::kRoomSize, size);
        runner.Set(VDSPVendrasilReverb::kPredelay, predelay);
        runner.Set(VDSPVendrasilReverb::kDecay, 0.0f);
        const Signal zero(512, 0.0f);
        runner.Process(zero, zero);
    }
};

} // namespace

TEST(VendrasilReverbNode, EarlyAndLateAtZeroAreSilenceAndTheFirstArrivalSitsOnTheTapTable)
{
    VendrasilFixture silent(0.0f, 0.0f);
    const Signal noise = SeededNoise(44100, 2);
    const StereoSignal quiet = silent.runner.Process(noise, noise);
    // Compared with exactly 0, without a tolerance: gains of zero must leave no residue, even with
    // a second of noise going in.
    EXPECT_EQ(Peak(quiet.left.data(), 44100), 0.0);
    EXPECT_EQ(Peak(quiet.right.data(), 44100), 0.0);

    // Predelay p gives p^2 x 119.9 + 0.1 ms on top of the room's first tap.
    for (float size : {0.0f, 0.5f, 1.0f})
        for (float predelay : {0.0f, 0.5f, 1.0f})
        {
            // A new fixture for each pair, so no tail or gliding delay from the previous setting
            // can cross the threshold early.
            VendrasilFixture early(1.0f, 0.0f, size, predelay);
            const StereoSignal y = early.runner.Process(Impulse(40000), Signal(40000, 0.0f));
            // Predelay 0.5 gives 0.25 x 119.9 + 0.1 = 30.075 ms, or about 1326 samples at 44.1
            // kHz.
            const double ms = predelay * predelay * 119.9 + 0.1;
            // The room term is already in samples. Size 0.5 gives 5250, and with predelay 0.5 the
            // arrival is near 6576. The latest case, both at 1, is 10000 + 5292 = 15292, well
            // inside the 40000 samples processed.
            const double expected = 1000.0 * (size * 9.5 + 0.5) + ms * 44.1;
            EXPECT_NEAR(FirstAbove(y.left, 1e-4), expected, 1.01) << size << " " << predelay;
            // The right input is silent here, so anything on the right has come from the left
            // channel's tap.
            EXPECT_NEAR(FirstAbove(y.right, 1e-4), expected, 1.01) << "the left tap feeds both sides";
        }
}

TEST(VendrasilReverbNode, DensitySetsTheAllPassGainOfDiffusersAndTank)
{
    for (auto [density, gain] : {std::pair{0.0f, 0.3f}, std::pair{0.5f, 0.5f}, std::pair{1.0f, 0.7f}})
    {
        EffectRunner runner(kVendrasil);
        runner.Set(VDSPVendrasilReverb::kDensity, density);
        // A block has to be processed between setting the port and reading the engine's gains.
        // Silence is enough for that.
        runner.Process(Signal(512, 0.0f), Signal(512, 0.0f));
        const VendrasilReverb& engine = runner.VoiceOf<VDSPVendrasilReverb::Voice>().m_engine;
        EXPECT_FLOAT_EQ(engine.m_allPassGain, gain);
        EXPECT_FLOAT_EQ(engine.m_diffuserL1.m_gain, gain);
        EXPECT_FLOAT_EQ(engine.m_diffuserR2.m_gain, gain);
        EXPECT_EQ(engine.m_diffuserL2.m_firstLength, 247) << "fixed in samples";
        EXPECT_FLOAT_EQ(engine.m_late.m_stageB2.m_gain, gain);
    }
}

// Run 0 is the reference without a reset, run 1 does the same and then resets. With equal seeds
// the two tails match sample for sample, so their quotient is the fade-in alone.
TEST(VendrasilReverbNode, ResetKeepsTheTailAndFadesTheWetShareInOverOneBlock)
{
    StereoSignal out[2];
    for (int run = 0; run < 2; ++run)
    {
        FixedSeeds seeds(21);
        EffectRunner runner(kVendrasil);
        runner.Set(VDSPVendrasilReverb::kWetMix, 1.0f);
        runner.Set(VDSPVendrasilReverb::kDecay, 0.8f);
        runner.Process(SeededNoise(22050, 1), SeededNoise(22050, 2));
        if (run == 1)
        {
            // The inner scope puts just the Reset call under the check and leaves the processing
            // around it out.
            ScopedRealtimeCheck check("Reset");
            runner.Reset();
        }
        out[run] = runner.Process(Signal(512, 0.0f), Signal(512, 0.0f));
    }
    // Measured in the second half of the block, where the fade is already above one half. Cleared
    // delay lines would give zero here, as the input is silent.
    EXPECT_GT(Rms(out[1].left.data() + 256, 256), 1e-3) << "the tail survives";
    // The first step of the ramp is 1/512, about 0.002, and so below the 0.01 allowed. The 1e-9
    // keeps the strict comparison from failing if the reference sample happens to be 0.
    EXPECT_LT(std::fabs(out[1].left[0]), std::fabs(out[0].left[0]) * 0.01 + 1e-9);
    for (int i = 0; i < 512; i += 37)
    {
        const double ramp = out[1].left[static_cast<size_t>(i)] / out[0].left[static_cast<size_t>(i)];
        // At i = 37 the expected quotient is 38/512, about 0.074. The ramp counts from 1, so it
        // reaches unity on the last sample of the block.
        EXPECT_NEAR(ramp, (i + 1) / 512.0, 0.01) << i;
    }
}

TEST(VendrasilReverbNode, TwoRunsWithTheFixedSeedAreIdentical)
{
    StereoSignal out[2];
    for (StereoSignal& o : out)
    {
        // Made anew in each pass, so both runners start from the same point of the seed sequence.
        // One guard around the loop would let the second run carry on where the first stopped.
        FixedSeeds seeds(5);
        EffectRunner runner(kVendrasil);
        runner.Set(VDSPVendrasilReverb::kDecay, 0.9f);
        o = runner.Process(SeededNoise(30000, 3), SeededNoise(30000, 4));
    }
    EXPECT_TRUE(BitExact(out[0].left, out[1].left));
    EXPECT_TRUE(BitExact(out[0].right, out[1].right));
}

// --- Tin Can Verb

TEST(TinCanVerbNode, LengthsFollowSizePinchAndSqueeze)
{
    struct Case
    {
        float size, pinch, squeeze, fs;
    } cases[] = {{1, 0, 0, 44100}, {0, 0, 0, 44100}, {0, 0.7f, 0.3f, 44100}, {0.6f, 0.5f, 0, 48000},
                 {0.8f, 0, 1, 44100}, {0.9f, 0.2f, 0.6f, 96000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        EffectRunner runner(kTinCan, c.fs);
        runner.Set(VReverbS::kSize, c.size);
        runner.Set(VReverbS::kPinch, c.pinch);
        runner.Set(VReverbS::kSqueeze, c.squeeze);
        // The lengths are worked out while processing, so a short silent block must run before
        // they are read.
        runner.Process(Signal(64, 0.0f), Signal(64, 0.0f));
        const VReverbS::Voice& voice = runner.VoiceOf<VReverbS::Voice>();
        // Size is cubed and scaled to at most 3 seconds: 0.6 gives 0.216 x 3 = 0.648 s. The factor
        // 0.98 keeps p and q below 1, so full pinch still leaves 2 % of the comb length and full
        // squeeze 2 % of the spread between tunings.
        const float s = c.size * c.size * c.size * 3, p = c.pinch * 0.98f, q = c.squeeze * 0.98f;
        // D is the full length in samples, E the length after pinch. For size 0.6, pinch 0.5 and
        // 48 kHz, D is 31104 and E is 0.51 of that, about 15863.
        const float D = s * c.fs, E = (1 - p) * D;
        for (int j = 0; j < 16; ++j)
            EXPECT_NEAR(voice.m_combLengths[j], std::round((VReverbS::sc_combTuning[j] * (1 - q) + 0.03175f * q) * E + 5), 0.5) << j;
        // The all-passes scale with D, so pinch shortens the combs but leaves these alone. Squeeze
        // draws their tunings towards 0.0091, as it draws the comb tunings towards 0.03175.
        for (int j = 0; j < 8; ++j)
            EXPECT_NEAR(voice.m_allPassLengths[j], std::round((VReverbS::sc_allPassTuning[j] * (1 - q) + 0.0091f * q) * D + 5), 0.5) << j;
        if (c.size == 1 && c.fs == 44100)
        {
            EXPECT_EQ(voice.m_combLengths[0], 3353);
            EXPECT_EQ(voice.m_combLengths[7], 4676);
            EXPECT_EQ(voice.m_combLengths[5], voice.m_combLengths[6]);
        }
        if (c.size == 0)
        {
            // At size 0 both D and E vanish and the added 5 is what remains, whatever pinch and
            // squeeze say. It keeps the delays from reaching length zero.
            for (int j = 0; j < 16; ++j) EXPECT_EQ(voice.m_combLengths[j], 5) << "the first block computes them";
        }
        // At q = 0.98 the common part is 0.03175 x 0.98 = 0.0311, and each comb adds 2 % of its
        // own tuning. Comb 0, tuned near 0.0253, lands at about 0.0316, the lower bound; the extra
        // sample on either side covers rounding.
        if (c.squeeze == 1)
        {
            for (int j = 0; j < 8; ++j)
            {
                EXPECT_GE(voice.m_combLengths[j], 0.0316 * E + 5 - 1);
                EXPECT_LE(voice.m_combLengths[j], 0.0319 * E + 5 + 1);
            }
        }
    }
}

TEST(TinCanVerbNode, AnImpulseArrivesAtTheShortestCombWithTheGainsItPredicts)
{
    EffectRunner runner(kTinCan);
    runner.Set(VReverbS::kWetMix, 1.0f);
    runner.Set(VReverbS::kSize, 0.7f);
    const StereoSignal y = runner.Process(Impulse(8192), Signal(8192, 0.0f));
    // Read after processing, as the length for this size does not exist before the first block.
    const int shortest = runner.VoiceOf<VReverbS::Voice>().m_combLengths[0];
    EXPECT_LT(Peak(y.left.data(), shortest), 1e-6) << "nothing before the shortest comb";
    // Left comb 0 gives 0.8, four all-passes -0.5 each, the cross-mix 0.8
    // and 0.2, the wet gain 0.125.
    EXPECT_NEAR(y.left[static_cast<size_t>(shortest)], 0.8 * 0.0625 * 0.8 * 0.125, 1e-6);
    // 0.8 x 0.0625 = 0.05 leaves the all-passes, positive because four sign changes cancel. The
    // cross-mix and wet gain turn this into 0.005 on the left and 0.00125 on the right.
    EXPECT_NEAR(y.right[static_cast<size_t>(shortest)], 0.8 * 0.0625 * 0.2 * 0.125, 1e-6);
}

TEST(TinCanVerbNode, MixLawAtTheDefaultWetMix)
{
    const Signal l = SeededNoise(20000, 8), r = SeededNoise(20000, 9);
    StereoSignal out[2];
    const float mixes[2] = {0.25f, 0.5f};
    for (int k = 0; k < 2; ++k)
    {
        EffectRunner runner(kTinCan);
        runner.Set(VReverbS::kWetMix, mixes[k]);
        out[k] = runner.Process(l, r);
    }
    // Both keep the dry cross-mix at 1; the wet share at 0.25 is half the
    // share at 0.5 (0.0625 against 0.125).
    for (size_t i = 0; i < l.size(); i += 97)
    {
        const float dryL = 0.8f * l[i] + 0.2f * r[i], dryR = 0.2f * l[i] + 0.8f * r[i];
        // Taking off the dry cross-mix leaves the wet part alone. Twice the part at 0.25 must
        // equal the part at 0.5, which holds only if the dry gain is the same at both mixes.
        EXPECT_NEAR((out[0].left[i] - dryL) * 2, out[1].left[i] - dryL, 1e-5) << i;
        EXPECT_NEAR((out[0].right[i] - dryR) * 2, out[1].right[i] - dryR, 1e-5) << i;
    }
}

TEST(TinCanVerbNode, FreezeHoldsTheTailForTenSecondsAndResetClearsIt)
{
    EffectRunner runner(kTinCan);
    runner.Set(VReverbS::kWetMix, 1.0f);
    runner.Process(SeededNoise(44100, 1), SeededNoise(44100, 2));
    // Set after a second of noise, so there is a tail to hold. Freezing an empty reverb would
    // leave nothing to measure.
    runner.Set(VReverbS::kFreeze, 1.0f);
    const int n = 44100 * 10;
    const Signal noise = SeededNoise(n, 3);
    const StereoSignal y = runner.Process(noise, noise); // the input is cut
    // The first half second still holds the input's last comb round trip.
    const double reference = Rms(y.left.data() + 22050, 22050);
    // The reference is a divisor below. Near silence the decibel differences would mean nothing,
    // so the test stops here.
    ASSERT_GT(reference, 1e-3);
    // Half-second windows up to the end, the first being the reference itself. The level may
    // neither sink nor build up by more than 1 dB, though noise is still fed in.
    for (int at = 22050; at + 22050 <= n; at += 22050)
        EXPECT_NEAR(DecibelsOf(Rms(y.left.data() + at, 22050) / reference), 0.0, 1.0) << at;

    {
        ScopedRealtimeCheck check("Reset");
        runner.Reset();
    }
    // Freeze is released only after the reset. The output must then be below 1e-6 at once, which a
    // tail of more than 1e-3 could not reach by decaying within 4096 samples.
    runner.Set(VReverbS::kFreeze, 0.0f);
    const StereoSignal after = runner.Process(Signal(4096, 0.0f), Signal(4096, 0.0f));
    EXPECT_LT(Peak(after.left.data(), 4096), 1e-6);
}

// --- Audio Freezer

namespace {

// A freezer pair at 120 BPM with the song running; x goes to both sides.
struct FreezerFixture
{
    EffectRunner runner{kFreezer, 44100.0f, 64};
    FreezerFixture()
    {
        // An armed Gate waits for a position in the song, so playback would not begin with the
        // song stopped.
        runner.m_songRuns = true;
        // Replaces the default of 0.1, so the tests can compare grains sample by sample. The
        // random jump test sets its own value.
        runner.Set(VAudioFreeze::kSmooth, 0.0f);
    }
    // Hands back the left output alone, which goes with voice 0 below.
    Signal Run(const Signal& x) { return runner.Process(x, x).left; }
    VAudioFreeze::Voice& Voice() { return runner.VoiceOf<VAudioFreeze::Voice>(0); }
    void SetPhase(double quarters) { runner.Info().songPhase = quarters; }
};

} // namespace

TEST(AudioFreezerNode, PlaybackStartsOnTheNextSixteenthNotBefore)
{
    // Sixteenths lie 0.25 quarter notes apart: 0.3 waits for 0.5 and 0.6 for 0.75. At 0.51 the
    // boundary has just passed and playback starts at once, whereas 0.3, which is 0.05 past its
    // boundary, has to wait.
    struct Case
    {
        double openAt; // quarter notes
        bool songRuns;
        double startAt; // quarter notes; < 0: never within the run
    } cases[] = {{0.3, true, 0.5}, {0.51, true, 0.51}, {0.6, true, 0.75}, {0.3, false, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.openAt);
        FreezerFixture f;
        f.runner.m_songRuns = c.songRuns;
        f.SetPhase(c.openAt);
        f.runner.Set(VAudioFreeze::kGate, 1.0f);
        double started = -1;
        // 400 blocks of 64 samples are about 1.16 quarter notes at 120 BPM. The longest wait among
        // the cases is 0.2, so a start that is due falls well within the run.
        for (int block = 0; block < 400 && started < 0; ++block)
        {
            // Taken before Run, which moves the song on, so this is the position at which the
            // block begins.
            const double before = f.runner.Info().songPhase;
            f.Run(Signal(64, 0.1f));
            if (!f.Voice().m_armed) started = before;
        }
        if (c.startAt < 0)
        {
            EXPECT_LT(started, 0);
        }
        else
        {
            EXPECT_GE(started, c.startAt - 1e-9);
            EXPECT_LT(started, c.startAt + 64.0 * 2 / 44100 + 1e-9) << "the first block at or past the boundary";
        }
    }
}

TEST(AudioFreezerNode, SpeedZeroRepeatsWithTheGrainPeriod)
{
    FreezerFixture f;
    f.runner.Set(VAudioFreeze::kLoopLength, 9); // one beat: 22050 samples
    f.runner.Set(VAudioFreeze::kGrainLength, -3); // an eighth of a beat in BPM mode
    // Fills the recording before the Gate opens. The noise fed in afterwards has another seed, so
    // live input leaking through would break the repetition.
    f.Run(SeededNoise(44100, 4));
    f.runner.Set(VAudioFreeze::kGate, 1.0f);
    const Signal y = f.Run(SeededNoise(44100 * 3, 5));
    const double grain = 0.0625 * 44100; // 2756.25 samples
    // A grain of 2756.25 samples repeats after 2757, the first whole sample past its end.
    const int period = static_cast<int>(std::floor(grain)) + 1;
    // Two seconds after the Gate, clear of the wait for the sixteenth and of the fade. The last
    // index compared is 88200 + 6 x 2757 - 1 = 104741, inside the 132300 samples of output.
    const int from = 44100 * 2;
    double worst = 0;
    for (int i = from; i < from + 3 * period; ++i)
        worst = std::max(worst, std::fabs(static_cast<double>(y[static_cast<size_t>(i)] - y[static_cast<size_t>(i + period)])));
    EXPECT_LT(worst, 1e-5);
    // Silence would also repeat perfectly, so the level is checked as well.
    EXPECT_GT(Rms(y.data() + from, period), 0.1);
    EXPECT_EQ(f.Voice().m_recording, false) << "the loop is frozen";
}

TEST(AudioFreezerNode, ScratchMinusOnePlaysBackwardsAndZeroHolds)
{
    // A slow ramp recorded; grains read it backwards at -1 and hold at 0.
    Signal ramp(44100 * 4);
    // Starts again each second and climbs by 1/44100, about 2.3e-5, per sample. That slope is what
    // the counters below look for.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i % 44100) / 44100.0f;
    for (float scratch : {-1.0f, 0.0f})
    {
        FreezerFixture f;
        f.runner.Set(VAudioFreeze::kLoopLength, 9);
        f.runner.Set(VAudioFreeze::kGrainLength, -2);
        f.runner.Set(VAudioFreeze::kScratch, scratch);
        Signal in(ramp.begin(), ramp.begin() + 44100);
        f.Run(in);
        f.runner.Set(VAudioFreeze::kGate, 1.0f);
        const Signal y = f.Run(Signal(ramp.begin() + 44100, ramp.end()));
        const int from = 44100 * 2;
        int falling = 0, still = 0;
        for (int i = from; i < from + 20000; ++i)
        {
            const double d = y[static_cast<size_t>(i + 1)] - y[static_cast<size_t>(i)];
            // Counts steps of exactly minus the recorded slope, with the comparison adding 0 or 1.
            // The tolerance of 1e-6 is far smaller than the slope, so a held or rising sample is
            // not counted.
            falling += std::fabs(d + 1.0 / 44100) < 1e-6;
            still += std::fabs(d) < 1e-7;
        }
        if (scratch < 0)
        {
            // A grain is a quarter beat, about 5513 samples, so the range holds a few seams where
            // the output jumps. The 1000 steps of slack are for those.
            EXPECT_GT(falling, 19000);
        }
        else
        {
            // No slack here: each grain holds the same recorded value, so even the seams must not
            // show.
            EXPECT_EQ(still, 20000);
        }
    }
}

TEST(AudioFreezerNode, AClosedGateFadesToTheInputOneSampleLate)
{
    FreezerFixture f;
    f.runner.Set(VAudioFreeze::kGate, 1.0f);
    f.Run(SeededNoise(44100, 6));
    f.runner.Set(VAudioFreeze::kGate, 0.0f);
    const Signal x = SeededNoise(44100, 7);
    const Signal y = f.Run(x);
    // The float one-pole settles within 3e-5 of unity.
    for (int i = 30000; i < 44100; i += 11)
        EXPECT_NEAR(y[static_cast<size_t>(i)], x[static_cast<size_t>(i - 1)], 3e-5) << i;
    // So soon after closing, the frozen sound must still be audible in the mix.
    EXPECT_GT(std::fabs(y[100] - x[99]), 1e-3) << "a fade, not a jump";

    // After a reset the output is the delayed input at once.
    f.runner.Set(VAudioFreeze::kGate, 1.0f);
    f.Run(SeededNoise(44100, 8));
    {
        ScopedRealtimeCheck check("Reset");
        f.runner.Reset();
    }
    // The Gate is closed before the next block is processed, so the freezer meets this input
    // without having been opened again after the reset.
    f.runner.Set(VAudioFreeze::kGate, 0.0f);
    const Signal z = f.Run(x);
    // The one-sample delay is empty after the reset. Old sound left in it would come out here.
    EXPECT_EQ(z[0], 0.0f);
    // Exact equality, since the dry gain must stand at unity straight away and not approach it.
    // ASSERT stops at the first mismatch instead of reporting up to 999.
    for (int i = 1; i < 1000; ++i) ASSERT_EQ(z[static_cast<size_t>(i)], x[static_cast<size_t>(i - 1)]) << i;
}

TEST(AudioFreezerNode, LoopLengthFollowsTempoAndItemAndIsHeldToTheBuffer)
{
    // Length is beats x seconds per beat x sample rate. Item 13 at 90 BPM is 8 x 0.6667 x 44100 =
    // 235200 samples. Item 15 at 60 BPM would exceed the buffer and is held to 1048576.
    struct Case
    {
        int item;
        float bpm;
        float samples;
    } cases[] = {{9, 120, 22050}, {11, 120, 66150}, {0, 100, 0.041666877f * 0.6f * 44100}, {15, 60, 1048576},
                 {13, 90, 8 * 44100 * 60 / 90.0f}};
    for (const Case& c : cases)
    {
        FreezerFixture f;
        f.runner.Info().secondsPerBeat = 60.0f / c.bpm;
        f.runner.Set(VAudioFreeze::kLoopLength, static_cast<float>(c.item));
        f.Run(Signal(64, 0.0f));
        EXPECT_FLOAT_EQ(f.Voice().m_loopLength, c.samples) << c.item;
        // The fractional length is kept beside a rounded whole number, and both have to agree.
        EXPECT_EQ(f.Voice().m_loopLengthSamples, static_cast<int>(std::round(c.samples)));
    }
    // Frozen at the Gate's opening.
    FreezerFixture f;
    f.runner.Set(VAudioFreeze::kGate, 1.0f);
    f.Run(Signal(64, 0.0f));
    f.runner.Info().secondsPerBeat = 1.0f;
    f.Run(Signal(64, 0.0f));
    // The default item is 0.0625 beats, so 1378.125 samples at 120 BPM. Had the slower tempo been
    // taken up with the Gate open, the length would have doubled to 2756.25.
    EXPECT_FLOAT_EQ(f.Voice().m_loopLength, 0.0625f * 0.5f * 44100);
}

TEST(AudioFreezerNode, TwoRunsWithTheFixedSeedAreIdenticalWithRandomJumps)
{
    Signal out[2];
    for (Signal& o : out)
    {
        // Has to come before the fixture, whose nodes draw their seeds when they are built or run.
        FixedSeeds seeds(9);
        FreezerFixture f;
        f.runner.Set(VAudioFreeze::kLoopLength, 10);
        f.runner.Set(VAudioFreeze::kGrainLength, -4);
        f.runner.Set(VAudioFreeze::kJumpRand, 8);
        f.runner.Set(VAudioFreeze::kSmooth, 0.3f);
        f.runner.Set(VAudioFreeze::kSpeed, 0.5f);
        f.runner.Set(VAudioFreeze::kGate, 1.0f);
        o = f.Run(SeededNoise(44100 * 3, 10));
    }
    EXPECT_TRUE(BitExact(out[0], out[1]));
}

// --- all three

TEST(ReverbFreezerNodes, NoSubnormalOutputOrStateInTenSecondsOfSilence)
{
    {
        EffectRunner runner(kVendrasil);
        // The longest decay keeps the tail sinking slowly through very small values, the hardest
        // case for subnormals.
        runner.Set(VDSPVendrasilReverb::kDecay, 1.0f);
        runner.Set(VDSPVendrasilReverb::kWetMix, 1.0f);
        EXPECT_EQ(DenormalRun(runner), 0);
        const VendrasilReverb& e = runner.VoiceOf<VDSPVendrasilReverb::Voice>().m_engine;
        const ThalverbCore& core = e.m_late;
        // Feedback state can be subnormal while the output is already zero, so it is inspected
        // apart from the output.
        EXPECT_EQ(CountSubnormals({core.m_loopSample, core.m_highShelfA.m_y1, core.m_highShelfA.m_y2,
                                   core.m_lowShelfB.m_y1, core.m_lowShelfB.m_y2, e.m_early.m_feedbackLeft}),
                  0);
        // Samples one buffer each from both tank stages, a diffuser and the early section, over
        // their full size.
        for (const VBufferPow2* b : {&core.m_stageA1.m_first.m_buffer, &core.m_stageB2.m_delay.m_buffer,
                                     &e.m_diffuserL2.m_secondBuffer, &e.m_early.m_rightBuffer})
            EXPECT_EQ(CountSubnormals(b->Data(), static_cast<int>(b->Size())), 0);
    }
    {
        EffectRunner runner(kTinCan);
        runner.Set(VReverbS::kDecayTime, 1.0f);
        EXPECT_EQ(DenormalRun(runner), 0);
        const VReverbS::Voice& v = runner.VoiceOf<VReverbS::Voice>();
        for (float s : v.m_combStates) EXPECT_EQ(CountSubnormals({s}), 0);
        EXPECT_EQ(CountSubnormals(v.m_allPassBuffers[3].Data(), static_cast<int>(v.m_allPassBuffers[3].Size())), 0);
    }
    {
        EffectRunner runner(kFreezer);
        // Without a running song the Gate would stay armed and the grain playback would not be
        // exercised.
        runner.m_songRuns = true;
        runner.Set(VAudioFreeze::kGate, 1.0f);
        EXPECT_EQ(DenormalRun(runner), 0);
        // The gains move by a one-pole and so approach their targets in ever smaller steps. One is
        // taken from each node of the pair.
        EXPECT_EQ(CountSubnormals({runner.VoiceOf<VAudioFreeze::Voice>().m_wetGain,
                                   runner.VoiceOf<VAudioFreeze::Voice>(1).m_dryGain}),
                  0);
    }
}
