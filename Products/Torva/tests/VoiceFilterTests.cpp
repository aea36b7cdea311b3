// The voice filter as the voice runs it: the choice of algorithm, the
// resonance curve, models that keep their state while another runs, the
// drive's gains and ramps on both instruction sets, the names after start-up,
// the audio-thread guard, and what every model does with DC, with huge or
// endless loud input and when ringing out into silence.

#include "FloatingPointRounding.h"
#include "Layer.h"
#include "ScopedDenormalsOn.h"
#include "ScopedRealtimeCheck.h"
#include "SynthInfo.h"
#include "VAccelerate.h"
#include "VoiceFilter.h"
#include "VoiceFilterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace VoiceFilterTest;
using TorvaTest::ScopedRealtimeCheck;

namespace {

constexpr float kRate = 48000.0f;
constexpr int kBlock = 32;

std::unique_ptr<VoiceFilter> MakeVoiceFilter()
{
    TorvaTest::InitializeDSPLibraryOnce();
    auto filter = std::make_unique<VoiceFilter>();
    filter->SetSampleRate(kRate, kRate, 1);
    filter->SetBlockSize(kBlock);
    filter->Reset();
    return filter;
}

// Both channels through the filter in voice blocks, every block initialised
// with the same five values.
StereoSignal RunVoiceFilter(VoiceFilter& filter, const Signal& left, const Signal& right, const float (&values)[5])
{
    StereoSignal out{left, right};
    const int total = static_cast<int>(left.size());
    for (int at = 0; at < total; at += kBlock)
    {
        const int n = std::min(kBlock, total - at);
        filter.Initialize(values[0], values[1], values[2], values[3], values[4]);
        filter.ProcessStereo(out.left.data() + at, out.right.data() + at, static_cast<unsigned>(n),
                             1.0f / static_cast<float>(n));
    }
    return out;
}

float AlgorithmValue(MultiTypeFilter::FilterType type) { return static_cast<float>(type) / 3.0f; }

float AlgorithmValue(Model model)
{
    switch (model)
    {
    case Model::Ladder: return AlgorithmValue(MultiTypeFilter::Japan);
    case Model::StateVariable: return AlgorithmValue(MultiTypeFilter::SVF);
    case Model::Diode: return AlgorithmValue(MultiTypeFilter::MS20);
    default: return AlgorithmValue(MultiTypeFilter::Comb);
    }
}

// The models and modes the whole-filter checks run through.
struct Setting
{
    Model model;
    float type;
};
const Setting kSettings[] = {
    {Model::StateVariable, 0.0f},         {Model::StateVariable, 3.0f / 9.0f}, {Model::StateVariable, 1.0f},
    {Model::Ladder, 1.0f / 21.0f},        {Model::Ladder, 5.0f / 21.0f},       {Model::Ladder, 16.0f / 21.0f},
    {Model::Diode, 0.0f},                 {Model::Diode, 2.0f / 3.0f},         {Model::Diode, 1.0f},
    {Model::Comb, 0.0f},                  {Model::Comb, 1.0f},
};

} // namespace

TEST(VoiceFilter, AlgorithmValueChoosesTheModelsToInitialise)
{
    struct Case
    {
        float algorithm;
        int chosen;
    };
    const Case cases[] = {{0.0f, MultiTypeFilter::Japan}, {0.16f, MultiTypeFilter::Japan}, {0.17f, MultiTypeFilter::SVF},
                          {1.0f / 6.0f, MultiTypeFilter::SVF}, {0.49f, MultiTypeFilter::SVF},  {0.5f, MultiTypeFilter::MS20},   {0.83f, MultiTypeFilter::MS20},
                          {0.84f, MultiTypeFilter::Comb}, {1.0f, MultiTypeFilter::Comb},   {-0.2f, -1},
                          {1.2f, 4}};
    for (const Case& c : cases)
    {
        auto filter = MakeVoiceFilter();
        MultiTypeFilter& multi = filter->GetFilter();
        // Type 1 is each model's last mode; after the reset every model sits at its first.
        multi.Initialize(0.7f, 0.5f, 1.0f, c.algorithm);
        EXPECT_EQ(multi.GetAlgorithm(), c.chosen) << c.algorithm;
        EXPECT_EQ(multi.GetSH101Filter().GetMode(), c.chosen == MultiTypeFilter::Japan ? SH101Filter::N2N2BT : 0);
        EXPECT_EQ(multi.GetStateVariableFilter().GetMode(), c.chosen == MultiTypeFilter::SVF ? StateVariableFilter::P4 : 0);
        EXPECT_EQ(multi.GetMS20Filter(1).GetMode(), c.chosen == MultiTypeFilter::MS20 ? MS20Filter::Notch : 0);
        EXPECT_EQ(multi.GetCombFilter(0).IsPositive(), c.chosen == MultiTypeFilter::Comb) << "reset leaves type 0";

        // An algorithm outside the four passes the block through.
        if (c.chosen < 0 || c.chosen > 3)
        {
            Signal l = TorvaTest::SeededNoise(kBlock, 9), r = TorvaTest::SeededNoise(kBlock, 10);
            const Signal l0 = l, r0 = r;
            multi.Process(l.data(), r.data(), l.data(), r.data(), kBlock, 1.0f / kBlock);
            EXPECT_TRUE(TorvaTest::BitExact(l, l0));
            EXPECT_TRUE(TorvaTest::BitExact(r, r0));
        }
    }
}

TEST(VoiceFilter, ResonanceFollowsTheFlattenedSCurve)
{
    struct Case
    {
        float in, out;
    };
    for (const Case& c : {Case{0.0f, 0.0f}, Case{0.1f, 0.31020f}, Case{0.25f, 0.46071f}, Case{0.5f, 0.5f},
                          Case{0.75f, 0.53929f}, Case{1.0f, 1.0f}, Case{-1.0f, 0.0f}, Case{2.0f, 1.0f}})
        EXPECT_NEAR(MultiTypeFilter::ShapeResonance(c.in), c.out, 1e-5f) << c.in;
    // The ladder receives the shaped value: its feedback target is 4.03 x 1.01 x r.
    auto filter = MakeVoiceFilter();
    Signal l(kBlock, 0.0f), r(kBlock, 0.0f);
    RunVoiceFilter(*filter, l, r, {0.5f, 0.25f, 0.0f, 0.0f, 0.0f});
    EXPECT_NEAR(filter->GetFilter().GetSH101Filter().GetFeedback(), 4.03f * 1.01f * 0.46071f, 1e-4f);
}

// A model that is not chosen keeps its state and carries on from it when
// chosen again, as if the other algorithm's blocks had never happened.
TEST(VoiceFilter, SwitchingAlgorithmsResumesTheOldState)
{
    const float svf = AlgorithmValue(MultiTypeFilter::SVF), ms20 = AlgorithmValue(MultiTypeFilter::MS20);
    auto switching = MakeVoiceFilter();
    auto steady = MakeVoiceFilter();
    const Signal a = TorvaTest::SeededNoise(640, 11), b = TorvaTest::SeededNoise(640, 12);
    const Signal c = TorvaTest::SeededNoise(640, 13);
    // Drive 1/3 is unity, so the drive's ramp state is the same in both.
    RunVoiceFilter(*switching, a, b, {0.6f, 0.8f, 1.0f / 9.0f, 1.0f / 3.0f, svf});
    RunVoiceFilter(*steady, a, b, {0.6f, 0.8f, 1.0f / 9.0f, 1.0f / 3.0f, svf});
    RunVoiceFilter(*switching, c, c, {0.3f, 0.2f, 1.0f, 1.0f / 3.0f, ms20});
    const StereoSignal resumed = RunVoiceFilter(*switching, b, a, {0.6f, 0.8f, 1.0f / 9.0f, 1.0f / 3.0f, svf});
    const StereoSignal reference = RunVoiceFilter(*steady, b, a, {0.6f, 0.8f, 1.0f / 9.0f, 1.0f / 3.0f, svf});
    EXPECT_TRUE(TorvaTest::BitExact(resumed.left, reference.left));
    EXPECT_TRUE(TorvaTest::BitExact(resumed.right, reference.right));
}

// The drive's target (1.5 drive + 0.5)^3, a ramp that starts from silence
// after construction and from the last gain later, the same on the SSE and
// AVX paths, in blocks longer than the ramp buffer and without one.
TEST(VoiceFilter, DriveRampsToItsGain)
{
    TorvaTest::InitializeDSPLibraryOnce();
    struct Case
    {
        float drive, gain;
    };
    const Case gains[] = {{0.0f, 0.125f}, {1.0f / 3.0f, 1.0f}, {0.5f, 1.953125f}, {1.0f, 8.0f}};
    for (const std::uint32_t set : {0u, 1u})
    {
        if (!VFoundation::VAccelerate::SelectInstructionSetForTesting(set)) continue;
        SCOPED_TRACE(set == 1 ? "AVX" : "SSE");
        for (const Case& c : gains)
        {
            for (const int capacity : {32, 0, 7})
            {
                BasicDrive drive;
                drive.SetBlockSize(capacity);
                drive.Initialize(c.drive);
                EXPECT_FLOAT_EQ(drive.GetTargetGain(), c.gain);
                float l[100], r[100];
                std::fill(l, l + 100, 1.0f);
                std::fill(r, r + 100, -2.0f);
                {
                    ScopedRealtimeCheck check("BasicDrive::Process");
                    drive.Process(l, r, 100, 1.0f / 100.0f);
                }
                for (int i = 0; i < 100; ++i)
                {
                    const float expected = c.gain * static_cast<float>(i + 1) / 100.0f;
                    ASSERT_NEAR(l[i], expected, 1e-5f * c.gain) << i << " capacity " << capacity;
                    ASSERT_NEAR(r[i], -2.0f * expected, 2e-5f * c.gain) << i << " capacity " << capacity;
                }
                EXPECT_NEAR(drive.GetGain(), c.gain, 1e-5f * c.gain);

                // The next block ramps from there to the new target.
                drive.Initialize(1.0f);
                float m[32], s[32];
                std::fill(m, m + 32, 1.0f);
                std::fill(s, s + 32, 1.0f);
                drive.Process(m, s, 32, 1.0f / 32.0f);
                EXPECT_NEAR(m[0], c.gain + (8.0f - c.gain) / 32.0f, 1e-4f);
                EXPECT_NEAR(m[31], 8.0f, 1e-4f);
            }
        }
    }
    VFoundation::VAccelerate::Initialize();
    // Reset clears the filters but keeps the drive's gain.
    auto filter = MakeVoiceFilter();
    Signal l(kBlock, 1.0f), r(kBlock, 1.0f);
    RunVoiceFilter(*filter, l, r, {0.5f, 0.0f, 0.0f, 1.0f, 0.0f});
    filter->Reset();
    EXPECT_FLOAT_EQ(filter->GetDrive().GetGain(), 8.0f);
}

TEST(VoiceFilter, NamesAfterStartUp)
{
    InitializeSynthInfo();
    ASSERT_NE(ISynthInfo::Get(), nullptr);
    ISynthInfo::Get()->InitializeSynth(2400);
    EXPECT_EQ(SH101Filter::ToString(SH101Filter::NP2), "1N + 2P");
    EXPECT_EQ(SH101Filter::ToString(SH101Filter::N2N2BT), "2N + 2N (-8ve)");
    EXPECT_EQ(StateVariableFilter::ToString(StateVariableFilter::L2), "LPF 2 pole");
    EXPECT_EQ(StateVariableFilter::ToString(StateVariableFilter::P4), "Peak 4 pole");
    EXPECT_EQ(MS20Filter::ToString(MS20Filter::BPF), "Band pass");
    EXPECT_EQ(MS20Filter::ToString(MS20Filter::HPF), "High pass");
    EXPECT_EQ(MS20Filter::ToString(MS20Filter::Notch), "Notch");
    EXPECT_EQ(MultiTypeFilter::ToString(MultiTypeFilter::Japan), "Japan");
    EXPECT_EQ(MultiTypeFilter::ToString(MultiTypeFilter::Comb), "Comb");
    EXPECT_THROW(SH101Filter::ToString(SH101Filter::kNumberOfFilterModes), std::out_of_range);
    EXPECT_THROW(MultiTypeFilter::ToString(static_cast<MultiTypeFilter::FilterType>(-1)), std::out_of_range);
    EXPECT_THROW(MS20Filter::ReplaceFilterMode(MS20Filter::kNumberOfFilterModes, "x"), std::out_of_range);
    ISynthInfo::Get()->UninitializeSynth();
}

// The lists the layer page offers, in its order: every display name of the
// three mode sets and of the filter types, and the layer's cut and play modes.
TEST(VoiceFilter, TheLayerPagesModeListsWhole)
{
    InitializeSynthInfo();
    ASSERT_NE(ISynthInfo::Get(), nullptr);
    ISynthInfo::Get()->InitializeSynth(2400);
    const std::vector<std::string> sh101 = {
        "LPF 2 pole", "LPF 4 pole", "BPF 2 pole", "BPF 4 pole", "HPF 2 pole", "HPF 4 pole",
        "Peak 2 pole", "1N + 2P", "2N + 2P (8ve)", "2N + 2L (8ve)", "2N + 1H + 1L (8ve)", "2P + 2N (8ve)",
        "2H + 2N (8ve)", "1H + 1L + 2N (8ve)", "2N + 2P + 2N (8ve)", "Notch 2 pole", "Notch 4 pole", "2N + 2L",
        "2H + 2N", "1H + 2N + 1L (8ve)", "2N + 2N (+8ve)", "2N + 2N (-8ve)"};
    const std::vector<std::string> svf = {"LPF 2 pole", "LPF 4 pole", "HPF 2 pole",   "HPF 4 pole",   "BPF 2 pole",
                                          "BPF 4 pole", "Notch 2 pole", "Notch 4 pole", "Peak 2 pole", "Peak 4 pole"};
    const std::vector<std::string> ms20 = {"Low pass", "Band pass", "High pass", "Notch"};
    const std::vector<std::string> types = {"Japan", "SVF", "MS20", "Comb"};
    ASSERT_EQ(int(SH101Filter::kNumberOfFilterModes), 22);
    ASSERT_EQ(int(StateVariableFilter::kNumberOfFilterModes), 10);
    ASSERT_EQ(int(MS20Filter::kNumberOfFilterModes), 4);
    ASSERT_EQ(int(MultiTypeFilter::kNumberOfFilterTypes), 4);
    for (int i = 0; i < 22; ++i) EXPECT_EQ(SH101Filter::ToString(SH101Filter::FilterMode(i)), sh101[i]) << i;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(StateVariableFilter::ToString(StateVariableFilter::FilterMode(i)), svf[i]) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(MS20Filter::ToString(MS20Filter::FilterMode(i)), ms20[i]) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(MultiTypeFilter::ToString(MultiTypeFilter::FilterType(i)), types[i]) << i;

    const std::vector<std::string> cuts = {"Not cut",        "Self",           "Pad",            "By other pads",
                                           "Self + Other",   "Pad type",       "Engine group 1", "Engine group 2",
                                           "Global group 1", "Global group 2", "Global group 3", "Global group 4",
                                           "Global group 5", "Global group 6", "Global group 7", "Global group 8"};
    const std::vector<std::string> plays = {"One shot", "Length bound", "Gated", "Looping"};
    ASSERT_EQ(int(Layer::kNumberOfCutModes), 16);
    ASSERT_EQ(int(Layer::kNumberOfPlaybackModes), 4);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Layer::ToString(Layer::LayerCutMode(i)), cuts[i]) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Layer::ToString(Layer::LayerPlaybackMode(i)), plays[i]) << i;
    ISynthInfo::Get()->UninitializeSynth();
}

// Editors read the names from several threads at once; the maps are built
// once, whichever thread asks first.
TEST(VoiceFilter, NamesReadFromManyThreads)
{
    auto readAll = [] {
        std::string all;
        for (int i = 0; i < 200; ++i)
        {
            all.clear();
            for (int m = 0; m < SH101Filter::kNumberOfFilterModes; ++m)
                all += SH101Filter::ToString(static_cast<SH101Filter::FilterMode>(m));
            for (int m = 0; m < StateVariableFilter::kNumberOfFilterModes; ++m)
                all += StateVariableFilter::ToString(static_cast<StateVariableFilter::FilterMode>(m));
            for (int m = 0; m < MS20Filter::kNumberOfFilterModes; ++m)
                all += MS20Filter::ToString(static_cast<MS20Filter::FilterMode>(m));
            for (int t = 0; t < MultiTypeFilter::kNumberOfFilterTypes; ++t)
                all += MultiTypeFilter::ToString(static_cast<MultiTypeFilter::FilterType>(t));
        }
        return all;
    };
    std::string results[4];
    std::vector<std::thread> threads;
    for (std::string& r : results) threads.emplace_back([&r, &readAll] { r = readAll(); });
    for (std::thread& t : threads) t.join();
    for (const std::string& r : results) EXPECT_EQ(r, results[0]);
    EXPECT_NE(results[0].find("Comb"), std::string::npos);
}

// Every audio-thread entry of the voice filter, for every algorithm.
TEST(VoiceFilter, AudioThreadEntriesNeitherAllocateNorLock)
{
    for (int algorithm = 0; algorithm < MultiTypeFilter::kNumberOfFilterTypes; ++algorithm)
    {
        auto filter = MakeVoiceFilter();
        Signal l = TorvaTest::SeededNoise(kBlock * 64, 20), r = TorvaTest::SeededNoise(kBlock * 64, 21);
        ScopedRealtimeCheck check("VoiceFilter (Reset, Initialize, ProcessStereo)");
        filter->Reset();
        for (int b = 0; b < 64; ++b)
        {
            filter->Initialize(0.6f, 0.8f, static_cast<float>(b % 7) / 6.0f, 0.5f,
                               AlgorithmValue(static_cast<MultiTypeFilter::FilterType>(algorithm)));
            filter->ProcessStereo(l.data() + b * kBlock, r.data() + b * kBlock, kBlock, 1.0f / kBlock);
        }
        filter->ProcessStereo(l.data(), r.data(), 0, 0.0f);
    }
}

// The DC blockers: a constant input is gone within 0.2 s. The comb removes DC
// only from its feedback, so its output settles on the feed-forward of the
// constant and stays there.
TEST(VoiceFilter, ConstantInputSettles)
{
    for (const Setting& s : kSettings)
    {
        SCOPED_TRACE(std::string(Name(s.model)) + " type " + std::to_string(s.type));
        for (const float resonance : {0.0f, 0.8f})
        {
            Rig rig(s.model);
            rig.Set(0.6f, resonance, s.type);
            const Signal x = TorvaTest::Constant(static_cast<int>(kRate * 0.3f), 0.5f);
            const StereoSignal y = rig.Run(x, x);
            const int from = static_cast<int>(kRate * 0.2f);
            const int n = static_cast<int>(y.left.size()) - from;
            if (s.model == Model::Comb)
            {
                const CombFilter& comb = rig.m_comb[0];
                const double expected =
                    (comb.GetWet() + comb.GetDry()) * CombFilter::ShapeLoop(CombFilter::ShapeInput(0.5f));
                EXPECT_NEAR(TorvaTest::Mean(y.left.data() + from, n), expected, 1e-3);
                EXPECT_LT(TorvaTest::Peak(y.left.data() + from, n) - std::fabs(expected), 1e-3);
            }
            else
            {
                EXPECT_LT(TorvaTest::Peak(y.left.data() + from, n), 1e-3) << resonance;
                EXPECT_LT(TorvaTest::Peak(y.right.data() + from, n), 1e-3) << resonance;
            }
        }
    }
}

// Resonance 1 and +-1000 into the drive at full: the table-limited models
// stay within their limiters (3.3, or the OTA curve's -3.63) plus the swing of
// their output DC blockers; the comb, once its mix gains have left their reset
// values, within the loop limit 0.6875 times its gains and the cubic read's
// overshoot; the ladder's mixes of its input scale with it but stay finite.
TEST(VoiceFilter, HugeInputStaysBounded)
{
    for (const Setting& s : kSettings)
    {
        SCOPED_TRACE(std::string(Name(s.model)) + " type " + std::to_string(s.type));
        auto filter = MakeVoiceFilter();
        const int n = static_cast<int>(kRate);
        Signal x(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = (i / 240) % 2 ? 1000.0f : -1000.0f;
        const StereoSignal y = RunVoiceFilter(*filter, x, x, {0.6f, 1.0f, s.type, 1.0f, AlgorithmValue(s.model)});
        double peak = 0.0;
        for (size_t i = 0; i < y.left.size(); ++i)
        {
            ASSERT_TRUE(std::isfinite(y.left[i]));
            if (s.model != Model::Comb || i >= y.left.size() / 2) peak = std::max(peak, double(std::fabs(y.left[i])));
        }
        const double bound = s.model == Model::Comb ? 0.4 : s.model == Model::Ladder ? 1e6 : 4.2;
        EXPECT_LE(peak, bound);
        EXPECT_GT(peak, 0.1);
    }
}

// A minute of full-scale noise at full drive and resonance, the type moving
// through the modes every two seconds: never a NaN or an infinity.
TEST(VoiceFilter, NoiseAtFullDriveAndResonanceStaysFinite)
{
    for (int algorithm = 0; algorithm < MultiTypeFilter::kNumberOfFilterTypes; ++algorithm)
    {
        SCOPED_TRACE(MultiTypeFilter::ToString(static_cast<MultiTypeFilter::FilterType>(algorithm)));
        auto filter = MakeVoiceFilter();
        const Signal noise = TorvaTest::SeededNoise(static_cast<int>(kRate) * 2, 30 + static_cast<std::uint32_t>(algorithm));
        for (int second = 0; second < 60; second += 2)
        {
            StereoSignal y{noise, noise};
            std::reverse(y.right.begin(), y.right.end());
            const float type = static_cast<float>(second % 22) / 21.0f;
            y = RunVoiceFilter(*filter, y.left, y.right,
                               {0.3f + 0.01f * static_cast<float>(second), 1.0f, type, 1.0f,
                                AlgorithmValue(static_cast<MultiTypeFilter::FilterType>(algorithm))});
            for (size_t i = 0; i < y.left.size(); ++i)
                ASSERT_TRUE(std::isfinite(y.left[i]) && std::isfinite(y.right[i])) << second << " s";
        }
    }
}

// A loud note, then ten seconds of silence: no model's state holds a
// subnormal number under the audio block's floating-point guard, nor, for
// the models that guard themselves, with flushing off.
TEST(VoiceFilter, RingingOutLeavesNoSubnormalState)
{
    for (const bool flushing : {true, false})
    {
        for (const Setting& s : kSettings)
        {
            if (!flushing && s.model == Model::StateVariable) continue; // guarded by the block only
            SCOPED_TRACE(std::string(Name(s.model)) + " type " + std::to_string(s.type) +
                         (flushing ? " flushing" : " denormals on"));
            Rig rig(s.model);
            rig.Set(0.6f, 0.9f, s.type);
            const int second = static_cast<int>(kRate);
            const Signal note = TorvaTest::SeededNoise(second, 40, 8.0f);
            const Signal silence(static_cast<size_t>(second), 0.0f);
            int subnormalOutputs = 0;
            {
                std::unique_ptr<VDSP::ScopedAudioFloatingPoint> guard;
                std::unique_ptr<TorvaTest::ScopedDenormalsOn> denormals;
                if (flushing)
                    guard = std::make_unique<VDSP::ScopedAudioFloatingPoint>();
                else
                    denormals = std::make_unique<TorvaTest::ScopedDenormalsOn>();
                rig.Run(note, note);
                for (int i = 0; i < 10; ++i)
                {
                    const StereoSignal y = rig.Run(silence, silence);
                    subnormalOutputs += TorvaTest::CountSubnormals(y.left) + TorvaTest::CountSubnormals(y.right);
                }
            }
            EXPECT_EQ(TorvaTest::CountSubnormals(rig.State()), 0);
            EXPECT_EQ(subnormalOutputs, 0);
        }
    }
}
