// The hi-lo balance node: the catalogue entries and port tables of the three
// tone nodes, the split against a one-pole computed here, equal power, the
// glide from dry after a reset, the empty block and the schematic curves.

#include "EffectTestSupport.h"
#include "ScopedRealtimeCheck.h"
#include "VDSPNodeCatalogue.h"
#include "VEnhancer.h"
#include "VFiltersSSLChanS.h"
#include "VHiLoBalanceS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

using namespace VDSP;
using namespace TorvaTest;

namespace {

// Each balance test builds an EffectRunner for node type 6, sets ports, runs blocks and compares
// the result with values worked out here. Audio checks read the returned signals or the voice's
// glides and states through VoiceOf. Gains, coefficient and wet level ramp across a block, so a
// test either skips the start, waits for the ramp to end or predicts it. Curve checks ask the node
// for its display data, once while a second thread processes. The first test also covers node
// types 7 and 28.
constexpr int kHiLo = 6;
constexpr double kRate = 44100.0;
using HiLo = VHiLoBalanceS;

// One octave is one unit: 20 Hz gives 3.3219, 1000 Hz gives 8.9658 and 20000 Hz gives 13.2877. The
// argument must be above zero.
float LogFrequency(double hertz) { return static_cast<float>(std::log2(hertz) - 1.0); }

} // namespace

TEST(ToneNodes, CatalogueEntriesPortTablesAndTheSharedModeConverter)
{
    const struct
    {
        int type;
        const char* className;
    } entries[] = {{6, "VHiLoBalanceS"}, {7, "VEnhancer"}, {28, "VFiltersSSLChanS"}};
    for (const auto& e : entries)
    {
        const VDSPNodeCatalogue::Entry* entry = VDSPNodeCatalogue::Find(e.type);
        // A null entry has to end the test here, because the next lines dereference it.
        ASSERT_NE(entry, nullptr) << e.type;
        EXPECT_STREQ(entry->nodeClass->Name(), e.className);
        EXPECT_EQ(entry->nodeCount, 1);
    }
    // The second enhancer is there to show further down that two nodes of one type use the same
    // mode converter.
    EffectRunner hilo(6), enhancer(7), enhancer2(7), filters(28);
    ExpectPortTable(hilo.Node(), "VHiLoBalanceS", "Vendrasil/Filter/A-HiLoBalanceS",
                    {{"Balance", 0.5f, 0, 1, "VConvertPercentage"},
                     {"Crossover", LogFrequency(1000), LogFrequency(20), LogFrequency(20000), "VConvertFrequencyLog"},
                     {"WetMix", 1, 0, 1, "VConvertPercentage"}},
                    {"In1", "In2"}, {"Out1", "Out2"});
    // The default lies at (8.9658 - 3.3219) / (13.2877 - 3.3219) = 0.5663 of the port's
    // logarithmic range.
    EXPECT_NEAR(hilo.Node().GetControlIn(HiLo::kCrossover)->GetValue01(), 0.5663f, 1e-4f);
    ExpectPortTable(enhancer.Node(), "VEnhancer", "Vendrasil/FX/A-Enhancer",
                    {{"Frequency", 5000, 1000, 10000, "VConvertFrequency"},
                     {"Mode", 0, 0, 3, "VEnhancer::ConvertMode"},
                     {"Amount", 0.02342251f, -3.653564f, 3.987803f, "VConvertAmpLog"},
                     {"WetMix", 1, 0, 1, "VConvertPercentage"}},
                    {"In1", "In2"}, {"Out1", "Out2"});
    // Here (0.02342251 + 3.653564) / (3.987803 + 3.653564) = 0.4812.
    EXPECT_NEAR(enhancer.Node().GetControlIn(VEnhancer::kAmount)->GetValue01(), 0.48119f, 1e-4f);
    ExpectPortTable(filters.Node(), "VFiltersSSLChanS", "Vendrasil/FXAnalog/A-FiltersSSLChanS",
                    {{"HPIn", 0, 0, 1, "VConvertSwitch"},
                     {"HPFreq", LogFrequency(20), LogFrequency(20), LogFrequency(1000), "VConvertFrequencyLog"},
                     {"LPIn", 0, 0, 1, "VConvertSwitch"},
                     {"LPFreq", LogFrequency(18000), LogFrequency(500), LogFrequency(18000), "VConvertFrequencyLog"},
                     {"WetMix", 1, 0, 1, "VConvertPercentage"}},
                    {"In1", "In2"}, {"Out1", "Out2"});
    EXPECT_TRUE(hilo.Node().HasDisplayVisualisation());
    EXPECT_FALSE(enhancer.Node().HasDisplayVisualisation());
    EXPECT_FALSE(filters.Node().HasDisplayVisualisation());

    // The cast is unchecked, so the item checks below rely on this converter being a VConvertEnum.
    auto* modes = static_cast<VConvertEnum*>(VEnhancer::ConvertMode::GetConvertor());
    const char* items[] = {"I", "II", "III", "IV"};
    ASSERT_EQ(modes->EnumCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(modes->ItemName(i), items[i]);
    int listed = 0;
    // Pointer matches are summed instead of stopping at the first, so a missing converter gives 0
    // and one listed twice gives 2.
    for (int i = 0; i < GetConvertorList()->GetCount(); ++i) listed += GetConvertorList()->GetAt(i) == modes;
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(enhancer2.Node().GetControlIn(VEnhancer::kMode)->GetConvert(), modes);

    // A copy carries the settings.
    enhancer.Set(VEnhancer::kFrequency, 2500);
    VObjectRef<VObject> copy = enhancer.Node().Copy();
    // This pointer is borrowed from the reference above and is used while that reference is in
    // scope.
    auto* node = static_cast<VEnhancer*>(copy.get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetControlIn(VEnhancer::kFrequency)->GetValue(), 2500.0f);
}

TEST(HiLoBalance, AConstantPassesAtTheMiddleOnceSettled)
{
    EffectRunner runner(kHiLo);
    // At balance 0.5 both gains are 1. On a constant the low state settles at the input and the
    // high part falls to 0, so the sum is the input. The first 2048 samples leave time for the
    // ramp and the state to settle.
    const StereoSignal out = runner.Process(Constant(4096, 0.5f), Constant(4096, -0.25f));
    for (int i = 2048; i < 4096; ++i)
    {
        ASSERT_NEAR(out.left[i], 0.5f, 1e-6f) << i;
        ASSERT_NEAR(out.right[i], -0.25f, 1e-6f) << i;
    }
    // But noise does not pass unchanged: the high part is the input minus
    // the previous low state.
    const Signal noise = SeededNoise(4096, 3);
    // The low part is taken after the state update and the high part before it, so their sum is x
    // + k * high. At the default 1000 Hz k is about 0.248, which is far more than the 0.01 asked
    // for. The runner still holds states from the constants, hence the skipped start.
    const StereoSignal mixed = runner.Process(noise, noise);
    double error = 0.0;
    for (int i = 1024; i < 4096; ++i) error = std::max(error, std::fabs(double(mixed.left[i]) - noise[i]));
    EXPECT_GT(error, 0.01);
}

TEST(HiLoBalance, TheEndsGiveRootTwoTimesOnePartOfAOnePoleSplit)
{
    const struct
    {
        float balance;
        double crossover;
    } cases[] = {{0, 200}, {0, 1000}, {0, 6000}, {1, 200}, {1, 1000}, {1, 6000}};
    // Different seeds per channel make swapped or shared channel states show up as errors.
    const Signal left = SeededNoise(8192, 11), right = SeededNoise(8192, 12);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "balance " << c.balance << " at " << c.crossover << " Hz");
        EffectRunner runner(kHiLo);
        runner.Set(HiLo::kBalance, c.balance);
        runner.Set(HiLo::kCrossover, LogFrequency(c.crossover));
        const StereoSignal out = runner.Process(left, right);
        // The split as a plain one-pole in double, at 4 pi f / fs.
        const double k = 1.0 - std::exp(-4.0 * M_PI * c.crossover / kRate);
        for (int ch = 0; ch < 2; ++ch)
        {
            const Signal& x = ch == 0 ? left : right;
            const Signal& y = ch == 0 ? out.left : out.right;
            double s = 0.0, worst = 0.0;
            for (int i = 0; i < 8192; ++i)
            {
                // The order matters: the high part uses the state from the previous sample, and
                // the low part is the state after this update.
                const double high = x[i] - s;
                s += k * high;
                // At balance 0 the gains are root two and 0, at balance 1 the reverse, so one part
                // alone reaches the output.
                const double expected = std::sqrt(2.0) * (c.balance == 0 ? s : high);
                // The first block glides in; its state differences die out
                // well within the second.
                if (i >= 1024) worst = std::max(worst, std::fabs(y[i] - expected));
            }
            EXPECT_LT(worst, 2e-5) << "channel " << ch;
        }
    }
}

TEST(HiLoBalance, GainsKeepEqualPowerAtEveryBalance)
{
    // The last two values lie outside the range and must act as 0 and 1: -0.5 gives gains of root
    // two and 0.
    for (const float balance : {0.0f, 0.1f, 0.25f, 0.5f, 0.8f, 1.0f, -0.5f, 1.7f})
    {
        SCOPED_TRACE(balance);
        float gl = 0, gh = 0;
        HiLo::Gains(balance, gl, gh);
        // At balance 0.25 the gains are about 1.3066 and 0.5412, and their squares 1.7071 and
        // 0.2929 add up to 2.
        EXPECT_NEAR(gl * gl + gh * gh, 2.0f, 1e-6f);
        const double held = std::clamp(double(balance), 0.0, 1.0);
        EXPECT_NEAR(gl, std::sqrt(2.0) * std::cos(held * M_PI / 2), 1e-6);
        EXPECT_NEAR(gh, std::sqrt(2.0) * std::sin(held * M_PI / 2), 1e-6);
        // The node glides to them over one block, in single-precision steps.
        EffectRunner runner(kHiLo);
        runner.Set(HiLo::kBalance, balance);
        // Silence is enough here, since the glides advance with the sample count and not with the
        // signal.
        runner.Process(Constant(512, 0.0f), Constant(512, 0.0f));
        const auto& v = runner.VoiceOf<HiLo::Voice>();
        EXPECT_NEAR(v.m_glide[HiLo::kLowGain], gl, 2e-5f);
        EXPECT_NEAR(v.m_glide[HiLo::kHighGain], gh, 2e-5f);
    }
    float gl = 0, gh = 0;
    HiLo::Gains(0.5f, gl, gh);
    EXPECT_NEAR(gl, 1.0f, 1e-6f);
    EXPECT_NEAR(gh, 1.0f, 1e-6f);
}

TEST(HiLoBalance, TheFirstBlockAfterAResetRisesFromDry)
{
    EffectRunner runner(kHiLo, 44100.0f, 256);
    runner.Set(HiLo::kBalance, 1.0f);
    runner.Set(HiLo::kWetMix, 0.8f);
    // Noise first moves the glides and states away from their reset values, so the checks after
    // Reset have something to detect.
    runner.Process(SeededNoise(1024, 5), SeededNoise(1024, 6));
    runner.Reset();
    // This is a reference, so the reads after the next Process see the ramped values. The
    // coefficient restarts at 0.1, not at 0 like the wet level.
    const auto& v = runner.VoiceOf<HiLo::Voice>();
    EXPECT_EQ(v.m_glide[HiLo::kCoeff], 0.1f);
    EXPECT_EQ(v.m_glide[HiLo::kWet], 0.0f);
    EXPECT_EQ(v.m_state[0], 0.0f);

    // The signal is exactly one block of 256 samples, so the glides reach their targets at its
    // end.
    const Signal x = Constant(256, 0.5f);
    const StereoSignal out = runner.Process(x, x);
    // w = 0.8 / 256 at the first sample, the state still 0 so the high part
    // is the input: out = x (1 - w) + x gh w, gh = sqrt 2 / 256.
    const double w = 0.8 / 256, gh = std::sqrt(2.0) / 256;
    // In numbers w = 0.003125 and gh is about 0.005524, which gives about 0.498446 for an input of
    // 0.5.
    EXPECT_NEAR(out.left[0], 0.5 * (1 - w) + 0.5 * gh * w, 1e-6);
    const float k = 1.0f - std::exp(-12.566371f * 1000.0f / 44100.0f);
    EXPECT_NEAR(v.m_glide[HiLo::kCoeff], k, 1e-5f);
    EXPECT_NEAR(v.m_glide[HiLo::kWet], 0.8f, 1e-5f);
    EXPECT_NEAR(v.m_glide[HiLo::kHighGain], std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(v.m_glide[HiLo::kLowGain], 0.0f, 1e-5f);
}

TEST(HiLoBalance, AnEmptyBlockKeepsGlidesAndStates)
{
    EffectRunner runner(kHiLo);
    runner.Process(SeededNoise(700, 1), SeededNoise(700, 2)); // ends inside a glide
    // A new target is now pending, so an empty block that moved or jumped its glides would differ
    // from the copies taken below.
    runner.Set(HiLo::kBalance, 0.9f);
    auto& v = runner.VoiceOf<HiLo::Voice>();
    float glide[4], state[2];
    std::copy(v.m_glide, v.m_glide + 4, glide);
    std::copy(v.m_state, v.m_state + 2, state);
    runner.SetBlockLength(0);
    {
        // The braces limit the check to the ProcessBuffer call; the expectations run after it has
        // ended.
        ScopedRealtimeCheck check("empty block");
        v.ProcessBuffer(&runner.Info());
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v.m_glide[i], glide[i]) << i;
    EXPECT_EQ(v.m_state[0], state[0]);
    EXPECT_EQ(v.m_state[1], state[1]);
}

TEST(HiLoBalance, SchematicCurvesCrossAtTheCrossover)
{
    for (const double crossover : {20.0, 1000.0, 20000.0})
    {
        SCOPED_TRACE(crossover);
        EffectRunner runner(kHiLo);
        auto& node = static_cast<HiLo&>(runner.Node());
        runner.Set(HiLo::kCrossover, LogFrequency(crossover));
        runner.Set(HiLo::kBalance, 0.25f);
        // Position is ln f / ln 20000: 20 Hz falls at 0.302, 1000 Hz at 0.698 and 20000 Hz at 1.
        // The minimum stops rounding from passing 1.
        const double xc = std::min(1.0, std::log(crossover) / std::log(20000.0));
        // Balance 0.25 gives plateaus of about 0.9146 for the low curve and 0.3788 for the high
        // one, the gains times 0.7.
        const double gl = std::cos(M_PI / 8) * std::sqrt(2.0) * 0.7, gh = std::sin(M_PI / 8) * std::sqrt(2.0) * 0.7;
        constexpr int N = 200;
        std::vector<float> low(N), high(N);
        ASSERT_TRUE(node.GetDisplayVisualisationPart(0, low));
        ASSERT_TRUE(node.GetDisplayVisualisationPart(1, high));
        for (int i = 0; i < N; ++i)
        {
            const double x = double(i) / N;
            // The small margins send points on a seam to the fade branch, which has the same
            // values there: phase 0 gives gl and 0, phase pi / 2 gives 0 and gh. At 20000 Hz the
            // upper plateau would begin at 1.1, so the fade is cut off by the end of the axis.
            if (x < xc - 0.1 - 1e-6)
            {
                EXPECT_NEAR(low[i], gl, 1e-6) << i;
                EXPECT_EQ(high[i], 0.0f) << i;
            }
            else if (x > xc + 0.1 + 1e-6)
            {
                EXPECT_NEAR(low[i], 0.0, 1e-6) << i;
                EXPECT_NEAR(high[i], gh, 1e-6) << i;
            }
            else
            {
                // A quarter-wave fade across 0.2 of the axis around xc.
                const double phase = (x - xc + 0.1) * M_PI / 0.4;
                EXPECT_NEAR(low[i], gl * std::cos(phase), 1e-5) << i;
                EXPECT_NEAR(high[i], gh * std::sin(phase), 1e-5) << i;
            }
        }
        std::vector<float> none(N, -1.0f);
        EXPECT_FALSE(node.GetDisplayVisualisationPart(2, none));
        EXPECT_EQ(node.GetDisplayVisualisationCount(), 2);

        // The array forms take the voice's gains after the block's glide.
        runner.Process(Constant(512, 0.0f), Constant(512, 0.0f));
        // Row 0 receives the positions and row 1 the levels, which is why an array with one row is
        // refused at the end.
        VArray2<float> lowRows(2, N), highRows(2, N), whole(2, N);
        ASSERT_TRUE(node.GetDisplayVisualisationPart(0, lowRows));
        ASSERT_TRUE(node.GetDisplayVisualisationPart(1, highRows));
        ASSERT_TRUE(node.GetDisplayVisualisation(whole));
        for (int i = 0; i < N; ++i)
        {
            EXPECT_FLOAT_EQ(lowRows(0, i), i / float(N));
            EXPECT_NEAR(lowRows(1, i), low[i], 1e-5) << i;
            EXPECT_NEAR(highRows(1, i), high[i], 1e-5) << i;
            // Row 1 of the whole picture is the low curve, and it must be identical to part 0.
            EXPECT_EQ(whole(1, i), lowRows(1, i));
        }
        VArray2<float> oneRow(1, N);
        EXPECT_FALSE(node.GetDisplayVisualisationPart(0, oneRow));
    }
}

TEST(HiLoBalance, CurvesAreDrawnWhileTheAudioThreadProcesses)
{
    EffectRunner runner(kHiLo);
    runner.Set(HiLo::kBalance, 0.0f);
    auto& node = static_cast<HiLo&>(runner.Node());
    const Signal noise = SeededNoise(2048, 9);
    // This run brings the low gain to its target before the thread starts; otherwise the first
    // draws could see it still rising.
    runner.Process(noise, noise);
    std::atomic<bool> stop{false};
    // The thread captures by reference, so the runner, the noise and the flag must outlive it.
    std::thread audio([&] {
        while (!stop.load()) runner.Process(noise, noise);
    });
    VArray2<float> rows(2, 64);
    for (int i = 0; i < 50; ++i)
    {
        ASSERT_TRUE(node.GetDisplayVisualisationPart(0, rows));
        // The first column lies on the low plateau, so at balance 0 it stays at about 0.98995
        // however the draws and blocks interleave.
        ASSERT_NEAR(rows(1, 0), std::sqrt(2.0f) * 0.7f, 1e-5f);
    }
    // The flag must be set before the join, because the thread's loop ends on nothing else.
    stop.store(true);
    audio.join();
}

TEST(HiLoBalance, SilenceAfterALoudBurstLeavesNoSubnormalOutput)
{
    // The three balances let the low part alone, both parts and the high part alone reach the
    // output.
    for (const float balance : {0.0f, 0.5f, 1.0f})
    {
        SCOPED_TRACE(balance);
        EffectRunner runner(kHiLo);
        runner.Set(HiLo::kBalance, balance);
        EXPECT_EQ(DenormalRun(runner), 0);
    }
}
