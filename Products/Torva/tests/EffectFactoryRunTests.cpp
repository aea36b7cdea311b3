// Every effect type in a slot with its factory default preset, on noise and
// on a drum loop at two rates: sound that stays finite, normal and near the
// input's level, with nothing allocated per block; the compressors' meters
// and the EQ and filter curves.

#include "DSPTestSupport.h"
#include "Effect.h"
#include "EffectFactoryTestSupport.h"
#include "ScopedRealtimeCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace TorvaTest;
using VFoundation::MakeRef;

namespace {

// RunSlot's scratch buffers are this long too, so no call hands Process more frames than they
// hold.
constexpr int kBlock = 512;
// Aggregate initialisation zeroes every element after the first, so the row is 1 for source 0 and
// 0 for all the others.
constexpr float kNoModulation[Defines::kNumberOfQuellixSources] = {1.0f};

// Both channels must have the same length: Rms and RunSlot take the frame count from the left one
// and read the right one by it.
struct Stereo
{
    std::vector<float> left, right;
};

// The fixed seed repeats the same input on every run. Left and right are drawn in turn from one
// generator, so the channels differ. Uniform noise has an RMS of amplitude / sqrt(3): 0.3 gives
// about 0.17, or -15 dB.
Stereo Noise(int frames, float amplitude)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    Stereo s{std::vector<float>(static_cast<size_t>(frames)), std::vector<float>(static_cast<size_t>(frames))};
    for (int i = 0; i < frames; ++i)
    {
        s.left[static_cast<size_t>(i)] = uniform(random);
        s.right[static_cast<size_t>(i)] = uniform(random);
    }
    return s;
}

// Kick on the beats, snare on two and four, closed hats on the eighths, at
// 120 BPM: the sharp attacks and silences between them that drum chains see.
Stereo DrumLoop(int frames, float rate)
{
    Stereo s{std::vector<float>(static_cast<size_t>(frames)), std::vector<float>(static_cast<size_t>(frames))};
    std::mt19937 random(11);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    // At 120 BPM an eighth lasts 0.25 s: 11025 frames at 44100 and 24000 at 96000. Two seconds
    // hold eight steps, 0 to 7.
    const int eighth = static_cast<int>(rate * 0.25f);
    for (int i = 0; i < frames; ++i)
    {
        const int step = i / eighth, at = i % eighth;
        const float t = static_cast<float>(at) / rate;
        float x = 0.3f * noise(random) * std::exp(-t * 120.0f); // hat
        // Even steps are the beats. The pitch factor falls from 130 towards 50, and by the end of
        // the step the envelope is down to exp(-3), about 5 percent.
        if (step % 2 == 0) x += 0.8f * std::sin(2.0f * 3.14159265f * (50.0f + 80.0f * std::exp(-t * 30.0f)) * t) *
                                std::exp(-t * 12.0f);
        // Steps 2 and 6 start at 0.5 s and 1.5 s, which are beats two and four; being even, they
        // carry the kick as well.
        if (step % 4 == 2) x += 0.5f * noise(random) * std::exp(-t * 25.0f);
        s.left[static_cast<size_t>(i)] = x;
        s.right[static_cast<size_t>(i)] = 0.9f * x;
    }
    return s;
}

// One level over both channels, summed in double. An empty pair would divide 0 by 0 and give NaN,
// so callers pass at least one frame.
double Rms(const std::vector<float>& left, const std::vector<float>& right)
{
    double sum = 0;
    for (size_t i = 0; i < left.size(); ++i) sum += double(left[i]) * left[i] + double(right[i]) * right[i];
    return std::sqrt(sum / (2.0 * static_cast<double>(left.size())));
}

struct RunResult
{
    bool finite = true;
    bool normal = true;
    double levelDb = 0;
};

// Runs the slot as the chain does: Update, then Process, per block.
RunResult RunSlot(Effect& slot, const Stereo& input, VDSP::SongInfo& info)
{
    const int frames = static_cast<int>(input.left.size());
    Stereo output{std::vector<float>(input.left.size()), std::vector<float>(input.left.size())};
    std::vector<float> scratch0(kBlock), scratch1(kBlock);
    float* scratch[2] = {scratch0.data(), scratch1.data()};
    {
        // The buffers are allocated before this scope and the output is scanned after it, so the
        // check covers just the block loop.
        ScopedRealtimeCheck check("a slot's Update and Process");
        for (int at = 0; at < frames; at += kBlock)
        {
            // The last block may be short: 88200 frames are 172 full blocks and one of 136, while
            // 192000 are exactly 375 blocks. The length fields of info are rewritten to match
            // before the slot runs.
            const int n = std::min(kBlock, frames - at);
            info.blockLength = n;
            info.overBlockLength = n;
            info.invOverBlockLength = 1.0f / static_cast<float>(n);
            const float* in[2] = {input.left.data() + at, input.right.data() + at};
            float* out[2] = {output.left.data() + at, output.right.data() + at};
            slot.Update(kNoModulation, nullptr, nullptr, nullptr, 0);
            slot.Process(in, out, scratch, n, false, &info);
        }
    }
    RunResult result;
    for (const std::vector<float>* channel : {&output.left, &output.right})
        for (float x : *channel)
        {
            if (!std::isfinite(x)) result.finite = false;
            // Zero is not classed as subnormal, so exact silence passes here and is caught by the
            // level instead.
            if (std::fpclassify(x) == FP_SUBNORMAL) result.normal = false;
        }
    // The 1e-30 keeps the logarithm finite: silent output reads -600 dB and fails the lower bound
    // with a printable number. NaN in the output makes the level NaN, which fails both bounds.
    result.levelDb = 20.0 * std::log10(Rms(output.left, output.right) / Rms(input.left, input.right) + 1e-30);
    return result;
}

// The bundle is a member, so the application path is set before SetUp runs and is reset only after
// the test body has ended.
class EffectDefaults : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartInstrumentOnce();
        ClearUserPresetFolders();
    }
    ScopedBuiltBundle m_bundle;
};

} // namespace

TEST_F(EffectDefaults, EveryTypeRunsWithItsDefaultPresetOnNoiseAndDrums)
{
    for (float rate : {44100.0f, 96000.0f})
    {
        const int frames = static_cast<int>(2.0f * rate);
        const Stereo inputs[2] = {Noise(frames, 0.3f), DrumLoop(frames, rate)};
        for (int t = 1; t < Effect::kNumberOfEffectTypes; ++t)
        {
            const auto type = static_cast<Effect::EEffectType>(t);
            for (int i = 0; i < 2; ++i)
            {
                SCOPED_TRACE(std::string(Effect::EffectTypeToString(type)) + (i ? " on drums" : " on noise") +
                             " at " + std::to_string(static_cast<int>(rate)));
                // A new stream and slot for each input, so no tail or envelope from the noise run
                // reaches the drum run.
                TestStream stream(kBlock, rate);
                Effect slot(&stream.info);
                slot.SetEffect(type, &stream.info, true);
                ASSERT_TRUE(slot.GetNode(0));
                const RunResult result = RunSlot(slot, inputs[i], stream.info);
                EXPECT_TRUE(result.finite);
                EXPECT_TRUE(result.normal);
                // -40 dB is a hundredth of the input's RMS and 12 dB about four times it.
                EXPECT_GE(result.levelDb, -40.0);
                EXPECT_LE(result.levelDb, 12.0);
            }
        }
    }
}

TEST_F(EffectDefaults, CompressorAndLimiterMetersMove)
{
    for (Effect::EEffectType type :
         {Effect::kChannelCompressor, Effect::kBusCompressor, Effect::kVCACompressor, Effect::kLimiter})
    {
        SCOPED_TRACE(Effect::EffectTypeToString(type));
        TestStream stream(kBlock, 44100.0f);
        Effect slot(&stream.info);
        slot.SetEffect(type, &stream.info, true);
        // Read before any audio, so the comparison below needs just a change, whichever way a
        // type's meter moves.
        const float before = slot.GetOutputParameter(0);
        // Hot enough for every default to reduce gain.
        RunSlot(slot, Noise(22050, 1.0f), stream.info);
        EXPECT_NE(slot.GetOutputParameter(0), before);
        EXPECT_TRUE(std::isfinite(slot.GetOutputParameter(0)));
    }
}

TEST_F(EffectDefaults, OnlyTheEQAndFilterTypesDrawCurves)
{
    // A sentinel rather than 0, because a flat curve at 0 must still count as drawn.
    constexpr float kUntouched = -12345.0f;
    for (int t = 1; t < Effect::kNumberOfEffectTypes; ++t)
    {
        const auto type = static_cast<Effect::EEffectType>(t);
        SCOPED_TRACE(Effect::EffectTypeToString(type));
        TestStream stream(kBlock, 44100.0f);
        Effect slot(&stream.info);
        slot.SetEffect(type, &stream.info, true);
        std::vector<std::vector<float>> curves(3, std::vector<float>(64, kUntouched));
        slot.GetVisualization(curves, 0);
        int drawn = 0;
        for (const std::vector<float>& curve : curves)
        {
            bool touched = false;
            for (float y : curve) touched = touched || y != kUntouched;
            drawn += touched ? 1 : 0;
        }
        // Types not named here must leave all three curves alone.
        const int expected = type == Effect::kParametricEQ ? 2
                             : type == Effect::kDJEQ       ? 3
                             : type == Effect::kVariEQ     ? 1
                             : type == Effect::kHiLoBalance ? 2
                             : type == Effect::kFilter      ? 2 // the node has two parts
                                                            : 0;
        EXPECT_EQ(drawn, expected);
    }
}
