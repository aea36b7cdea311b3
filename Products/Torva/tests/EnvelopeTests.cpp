// The layer envelope: stage lengths in samples, one-shot and gated paths, the
// zero-sustain fade, the preview form, idle blocks, pitch-tracked time, the
// curve law, mid-note initialisation, the editor's picture and the held
// counter's shortcut.

#include "Envelope.h"
#include "EnvelopeCounter.h"
#include "EnvelopeTestLayer.h"
#include "ScopedRealtimeCheck.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

using TorvaTest::EnvelopeTestLayer;
using TorvaTest::ScopedRealtimeCheck;

namespace {

constexpr float kRate = 44100.0f;

struct Trace
{
    std::vector<float> out;
    std::vector<Envelope::State> states; // the state after each sample
};

// Runs in blocks of 32 until idle or n samples, noting each sample's state.
Trace Render(Envelope& e, size_t n)
{
    Trace r;
    r.out.assign(n, -1.0f);
    r.states.assign(n, Envelope::Idle);
    ScopedRealtimeCheck check("Envelope::Process");
    for (size_t at = 0; at < n; ++at)
    {
        e.Process(&r.out[at], 1);
        r.states[at] = e.GetState();
    }
    return r;
}

// Samples spent with the state after them equal to s.
int Count(const Trace& r, Envelope::State s)
{
    int n = 0;
    for (auto v : r.states)
        n += v == s;
    return n;
}

Envelope Make(const EnvelopeTestLayer* layer, unsigned length = 1000, float timeScale = 1.0f)
{
    Envelope e;
    e.SetSampleRate(kRate, kRate, 1);
    {
        ScopedRealtimeCheck check("Envelope::Initialize");
        e.Initialize(layer, length, true, timeScale);
        e.DoNoteOn();
    }
    return e;
}

} // namespace

TEST(Envelope, StageLengthsInSamples)
{
    struct Case
    {
        float attack, decay, hold, release;
        float attackEnd, decayEnd, releaseLength;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f, 4.0f, 4.0f, 32.0f},               // the floors
        {1.0f, 0.0f, 0.0f, 1.0f, 441000.0f, 441000.0f, 661500.0f}, // the maxima
        // 0.1^4 of 10 s is 44.1 samples, 0.5^4 of 10 s 27562.5, 0.1^4 of 15 s 66.15.
        {0.1f, 0.5f, 0.0f, 0.1f, 44.0f, 44.0f + 27562.0f, 66.0f},
    };
    for (const Case& c : cases)
    {
        EnvelopeTestLayer layer;
        layer.amp[0] = c.attack, layer.amp[1] = c.decay, layer.amp[3] = c.hold, layer.amp[4] = c.release;
        layer.amp[2] = 0.5f;
        Envelope e = Make(&layer);
        EXPECT_FLOAT_EQ(e.GetAttackEnd(), c.attackEnd) << c.attack;
        EXPECT_FLOAT_EQ(e.GetDecayEnd(), c.decayEnd) << c.decay;
        EXPECT_FLOAT_EQ(e.GetReleaseLength(), c.releaseLength) << c.release;
        EXPECT_FLOAT_EQ(e.GetHoldEnd(), c.decayEnd) << "hold 0";
    }

    // Hold is not floored.
    EnvelopeTestLayer layer;
    layer.amp[3] = 0.3f; // 0.0081 x 60 s
    Envelope e = Make(&layer);
    EXPECT_NEAR(e.GetHoldEnd() - e.GetDecayEnd(), 0.0081 * 60 * 44100, 0.05);
    EXPECT_NE(e.GetHoldEnd(), std::floor(e.GetHoldEnd()));
}

TEST(Envelope, AttackZeroTakesFourSamplesAndDecayZeroJumpsToSustain)
{
    EnvelopeTestLayer layer;
    layer.amp[2] = 0.5f;
    layer.mode = 2; // gated: sustain until the note off
    Envelope e = Make(&layer);
    const Trace r = Render(e, 8);
    const float expected[] = {0.25f, 0.5f, 0.75f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(r.out[i], expected[i]) << i;
    EXPECT_EQ(e.GetState(), Envelope::Sustain);
}

TEST(Envelope, OneShotHoldsThenReleasesWhileGatedWaitsForTheNoteOff)
{
    for (int mode : {0, 1, 2, 3})
    {
        SCOPED_TRACE(mode);
        EnvelopeTestLayer layer;
        layer.amp[2] = 0.8f;
        layer.amp[3] = 0.1f; // 0.0001 x 60 s = 264.6 samples
        layer.mode = mode;
        Envelope e = Make(&layer);
        const bool oneShot = mode <= 1;
        EXPECT_EQ(e.IsOneShot(), oneShot);
        const Trace r = Render(e, 2000);
        if (oneShot)
        {
            EXPECT_EQ(Count(r, Envelope::Sustain), 0);
            EXPECT_NEAR(Count(r, Envelope::Hold), 265, 1);
            // The hold's last sample turns to the release, then 31 falling samples;
            // the 32nd is silent and idle.
            EXPECT_EQ(Count(r, Envelope::Release), 32);
            EXPECT_EQ(e.GetState(), Envelope::Idle);
            continue;
        }
        EXPECT_EQ(Count(r, Envelope::Hold), 0);
        EXPECT_EQ(e.GetState(), Envelope::Sustain);
        {
            ScopedRealtimeCheck check("Envelope::DoNoteOff");
            e.DoNoteOff();
        }
        const Trace tail = Render(e, 40);
        for (int i = 0; i < 31; ++i)
            EXPECT_NEAR(tail.out[i], 0.8f * (31 - i) / 32.0f, 1e-5f) << i;
        EXPECT_EQ(tail.states[31], Envelope::Idle);
    }
}

// The mark that spares the voice its scan of a block: set exactly when the
// block is one positive level throughout, held or sustained, and gone once
// taken or at a note-on, for blocks of every size across the stages, a note-off in the
// sustain and a sustain level modulated to zero mid-hold.
TEST(Envelope, OneLevelMarkOnlyForABlockOfOneHeldLevel)
{
    struct Case
    {
        int mode;
        unsigned block;
        float sustainLater; // written mid-hold when not negative
    };
    const Case cases[] = {{0, 32, -1.0f}, {0, 7, -1.0f}, {0, 1, -1.0f}, {0, 100, -1.0f},
                          {2, 32, -1.0f}, {2, 5, -1.0f}, {0, 32, 0.0f},  {2, 32, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " block " << c.block << " later " << c.sustainLater);
        EnvelopeTestLayer layer;
        layer.amp[0] = 0.1f;
        layer.amp[1] = 0.15f;
        layer.amp[2] = 0.7f;
        layer.amp[3] = 0.15f;
        layer.amp[4] = 0.15f;
        layer.mode = c.mode;
        Envelope e = Make(&layer);
        std::vector<float> out(c.block);
        int marked = 0;
        for (unsigned at = 0, blocks = 0; blocks < 6000 / c.block + 2; ++blocks, at += c.block)
        {
            if (c.sustainLater >= 0.0f && at >= 1500 && at < 1500 + c.block)
            {
                layer.amp[2] = c.sustainLater;
                e.Initialize(&layer, 1000, true, 1.0f);
            }
            if (c.mode == 2 && at >= 4000 && at < 4000 + c.block) e.DoNoteOff();
            const auto held = [](Envelope::State s) { return s == Envelope::Hold || s == Envelope::Sustain; };
            const bool heldBefore = held(e.GetState());
            bool one;
            {
                ScopedRealtimeCheck check("Envelope::TakeOneLevel");
                e.Process(out.data(), c.block);
                one = e.TakeOneLevel();
                EXPECT_FALSE(e.TakeOneLevel()) << "the mark outlives its taking";
            }
            bool level = out[0] > 0.0f;
            for (float v : out) level = level && v == out[0];
            if (one) { EXPECT_TRUE(level) << at; }
            if (level && heldBefore && held(e.GetState())) { EXPECT_TRUE(one) << at; }
            marked += one;
        }
        EXPECT_GT(marked, 0);
        // A mark the last note's held block left untaken never speaks for
        // the next note's first block.
        if (c.sustainLater >= 0.0f) continue;
        e.DoNoteOn();
        bool standing = false;
        for (int blocks = 0; blocks < 20000 && !standing; ++blocks)
        {
            const bool heldBefore = e.GetState() == Envelope::Hold || e.GetState() == Envelope::Sustain;
            e.Process(out.data(), c.block);
            standing = heldBefore && (e.GetState() == Envelope::Hold || e.GetState() == Envelope::Sustain);
        }
        ASSERT_TRUE(standing);
        {
            ScopedRealtimeCheck check("Envelope::DoNoteOn");
            e.DoNoteOn();
            EXPECT_FALSE(e.TakeOneLevel()) << "a mark outlives the note-on";
        }
    }
}

// A block that starts held runs outside the stages' loop and hands over to
// it where the hold ends: any block size renders what one-sample blocks
// render, bit for bit, with the hold ending inside a block and under a
// tracked pitch's counter step, up to the silence (a block that finds the
// envelope idle writes zeros, one that goes idle inside keeps its last
// output), the note-off on every block size's edge.
TEST(Envelope, AHoldEndingInsideABlockRendersAsOneSampleBlocks)
{
    struct Case
    {
        const char* name;
        int mode;
        float timeScale;
    };
    const Case cases[] = {{"one-shot", 0, 1.0f}, {"one-shot, tracked pitch", 0, 0.37f}, {"gated", 2, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EnvelopeTestLayer layer;
        layer.amp[0] = 0.05f;
        layer.amp[1] = 0.1f;
        layer.amp[2] = 0.6f;
        layer.amp[3] = 0.12f;
        layer.amp[4] = 0.1f;
        layer.mode = c.mode;
        layer.tracksPitch = c.timeScale != 1.0f;
        const auto render = [&](unsigned block) {
            Envelope e = Make(&layer, 1000, c.timeScale);
            std::vector<float> out(6000, -1.0f);
            ScopedRealtimeCheck check("Envelope::Process");
            for (unsigned at = 0; at < out.size(); at += block)
            {
                if (c.mode == 2 && at == 3072) e.DoNoteOff();
                e.Process(out.data() + at, std::min<unsigned>(block, static_cast<unsigned>(out.size()) - at));
            }
            return out;
        };
        const std::vector<float> single = render(1);
        const size_t silent = static_cast<size_t>(std::find(single.begin() + 1, single.end(), 0.0f) - single.begin());
        ASSERT_LT(silent, single.size());
        for (unsigned block : {8u, 32u, 96u, 512u})
        {
            SCOPED_TRACE(block);
            const std::vector<float> blocked = render(block);
            EXPECT_EQ(std::memcmp(blocked.data(), single.data(), silent * sizeof(float)), 0);
        }
    }
}

TEST(Envelope, NoteOffReleasesFromTheLastOutput)
{
    EnvelopeTestLayer layer;
    layer.amp[0] = 0.2f; // 0.0016 x 441000 = 705 samples
    layer.amp[2] = 0.9f;
    layer.amp[4] = 0.2f; // 0.0016 x 661500 = 1058 samples
    layer.mode = 3;
    Envelope e = Make(&layer);
    Render(e, 300);
    const float level = e.GetLastOutput();
    ASSERT_GT(level, 0.3f);
    ASSERT_LT(level, 0.5f);
    e.DoNoteOff();
    const Trace r = Render(e, 1100);
    EXPECT_NEAR(r.out[0], level * (1.0f - 1.0f / 1058.0f), 1e-5f);
    EXPECT_NEAR(Count(r, Envelope::Release), 1057, 1);
    EXPECT_EQ(e.GetState(), Envelope::Idle);
}

TEST(Envelope, ZeroSustainFadesOutOverThirtyTwoSamplesAndNeverHolds)
{
    EnvelopeTestLayer layer;
    layer.amp[2] = 0.0f;
    layer.amp[3] = 1.0f;
    layer.mode = 0;
    Envelope e = Make(&layer);
    const Trace r = Render(e, 100);
    EXPECT_EQ(Count(r, Envelope::Hold), 0);
    EXPECT_EQ(r.states[4], Envelope::FadeOut);
    // The fade starts from the first decay output and falls by 1/32 of it.
    for (int i = 5; i < 4 + 32; ++i)
        EXPECT_NEAR(r.out[i], r.out[4] * (1.0f - (i - 4) / 32.0f), 1e-5f) << i;
    EXPECT_EQ(r.states[4 + 31], Envelope::FadeOut);
    EXPECT_EQ(r.states[4 + 32], Envelope::Idle);
    EXPECT_LT(std::fabs(r.out[99]), 0.000001f);
}

TEST(Envelope, PreviewWithoutALayer)
{
    Envelope e = Make(nullptr, 1000);
    EXPECT_TRUE(e.IsOneShot());
    EXPECT_FLOAT_EQ(e.GetSustainLevel(), 1.0f);
    EXPECT_FLOAT_EQ(e.GetAttackEnd(), 4.0f);
    EXPECT_FLOAT_EQ(e.GetDecayEnd(), 4.0f);
    EXPECT_FLOAT_EQ(e.GetHoldEnd(), 1004.0f);
    EXPECT_FLOAT_EQ(e.GetReleaseLength(), std::floor(0.15f * kRate));
    const Trace r = Render(e, 8000);
    EXPECT_FLOAT_EQ(r.out[3], 1.0f);
    EXPECT_NEAR(Count(r, Envelope::Hold), 1000, 1);
    EXPECT_NEAR(Count(r, Envelope::Release), 6615, 1);

    // A longer sample holds no more than 60 s.
    EXPECT_FLOAT_EQ(Make(nullptr, 10000000).GetHoldEnd(), 4.0f + 60.0f * kRate);
}

TEST(Envelope, IdleAndEmptyCallsWriteZerosAndReturnFalse)
{
    Envelope e;
    e.SetSampleRate(kRate, kRate, 1);
    std::vector<float> out(64, 7.0f);
    {
        ScopedRealtimeCheck check("Envelope::Process (idle)");
        EXPECT_FALSE(e.Process(out.data(), 64));
        EXPECT_FALSE(e.Process(nullptr, 64));
        EXPECT_FALSE(e.Process(out.data(), 0));
    }
    for (float v : out)
        EXPECT_EQ(v, 0.0f);

    // Reaching idle inside a block repeats the last (silent) value.
    EnvelopeTestLayer layer;
    Envelope short_ = Make(&layer); // release 0 from sustain 1, one-shot, hold 0
    std::vector<float> block(128, 7.0f);
    EXPECT_FALSE(short_.Process(block.data(), 128));
    for (size_t i = 40; i < block.size(); ++i)
        EXPECT_EQ(block[i], block[39]) << i;
    EXPECT_LT(std::fabs(block[127]), 0.000001f);
}

TEST(Envelope, TrackedPitchAtHalfTimeScaleHalvesEveryStage)
{
    EnvelopeTestLayer layer;
    layer.amp[0] = 0.15f, layer.amp[1] = 0.2f, layer.amp[2] = 0.6f, layer.amp[3] = 0.12f, layer.amp[4] = 0.18f;
    layer.mode = 0;
    layer.tracksPitch = true;
    Envelope normal = Make(&layer, 1000, 1.0f);
    Envelope fast = Make(&layer, 1000, 0.5f);
    EXPECT_FLOAT_EQ(fast.GetCounterStep(), 2.0f);
    // The lengths stay; the counter runs twice as fast.
    EXPECT_EQ(fast.GetHoldEnd(), normal.GetHoldEnd());
    const Trace a = Render(normal, 6000), b = Render(fast, 6000);
    for (auto s : {Envelope::Attack, Envelope::Decay, Envelope::Hold, Envelope::Release})
        EXPECT_NEAR(Count(b, s), Count(a, s) / 2.0, 1.0) << s;
    // Without tracking the time scale changes nothing.
    layer.tracksPitch = false;
    EXPECT_FLOAT_EQ(Make(&layer, 1000, 0.5f).GetCounterStep(), 1.0f);
}

TEST(Envelope, CurvesMeetTheirEndsAndBulgeByPointSixTimesTheirBend)
{
    for (float curve : {0.0f, 0.1f, 0.3f, 0.5f, 0.7f, 0.9f, 1.0f})
    {
        for (bool invert : {false, true})
        {
            float a, b, c;
            Envelope::CalculateQuadtraticCoefficients(curve, a, b, c, invert);
            EXPECT_NEAR(Envelope::CalculateCurve(a, b, c, 0.0f, false, curve), 0.0f, 1e-5f) << curve;
            EXPECT_NEAR(Envelope::CalculateCurve(a, b, c, 1.0f, true, curve), 1.0f, 1e-5f) << curve;
            // The point at distance d off the middle of the diagonal.
            const float d = 0.6f * (curve - 0.5f) * (invert ? -1.0f : 1.0f);
            const float x = 0.5f - d / std::sqrt(2.0f);
            EXPECT_NEAR(Envelope::CalculateCurve(a, b, c, x, false, curve), 0.5f + d / std::sqrt(2.0f), 2e-4f)
                << curve << " " << invert;
        }
    }
    float a, b, c;
    Envelope::CalculateQuadtraticCoefficients(0.5f, a, b, c, false);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 1.0f);
    EXPECT_EQ(Envelope::CalculateCurve(a, b, c, 0.37f, false, 0.5f), 0.37f);
    Envelope::CalculateQuadtraticCoefficients(1.0f, a, b, c, false);
    EXPECT_NEAR(b, -std::sqrt(2.0f) * a, 1e-6f);
    EXPECT_EQ(Envelope::CalculateCurve(a, b, c, std::nanf(""), false, 1.0f), 0.0f);
}

TEST(Envelope, BentAttackRisesFastAndEndsWithoutAJump)
{
    EnvelopeTestLayer layer;
    layer.amp[0] = 0.2f; // 705 samples
    layer.amp[2] = 0.7f;
    layer.amp[5] = 1.0f;
    layer.mode = 2;
    Envelope e = Make(&layer);
    const Trace r = Render(e, 720);
    float a, b, c;
    Envelope::CalculateQuadtraticCoefficients(1.0f, a, b, c, false);
    for (int i = 0; i < 705; ++i)
    {
        const float phase = std::fmin((i + 1) / 705.0f, 1.0f);
        EXPECT_NEAR(r.out[i], Envelope::CalculateCurve(a, b, c, phase, false, 1.0f), 1e-4f) << i;
        EXPECT_GE(r.out[i], phase - 1e-4f) << i;
    }
    // The attack end turns to the decay at exactly 1.
    EXPECT_NEAR(r.out[704], 1.0f, 1e-5f);
    EXPECT_EQ(r.out[705], 1.0f);
}

TEST(Envelope, InitializeInMidNoteKeepsTheRunningState)
{
    EnvelopeTestLayer layer;
    layer.amp[2] = 0.5f;
    layer.amp[3] = 0.2f;
    Envelope e = Make(&layer);
    Render(e, 100);
    ASSERT_EQ(e.GetState(), Envelope::Hold);
    const float last = e.GetLastOutput();
    const float sources[29] = {1.0f, 0.25f};
    const float offsets[8] = {0, 0, 0.1f, 0, 0, 0, 0, 0};
    float values[8];
    layer.depth[2] = 0.4f; // sustain 0.5 + 0.4 x 0.25 + 0.1 = 0.7
    layer.depth[4] = 5.0f; // release clamped to 1
    {
        ScopedRealtimeCheck check("Envelope::Initialize (modulated)");
        e.Initialize(layer, 1000, true, sources, offsets, values, 1.0f);
    }
    EXPECT_EQ(e.GetState(), Envelope::Hold);
    EXPECT_EQ(e.GetLastOutput(), last);
    EXPECT_FLOAT_EQ(values[2], 0.7f);
    EXPECT_FLOAT_EQ(values[4], 1.0f);
    EXPECT_FLOAT_EQ(e.GetReleaseLength(), 15.0f * kRate);
    const Trace r = Render(e, 1);
    EXPECT_FLOAT_EQ(r.out[0], 0.7f);
    // The free set is read when asked for.
    layer.free[2] = 0.25f;
    e.Initialize(layer, 1000, false, sources, offsets, values, 1.0f);
    EXPECT_FLOAT_EQ(values[2], 0.45f); // 0.25 + 0.4 x 0.25 + 0.1
}

TEST(Envelope, VisualizationDrawsTheStagesAndStopsAtAZeroRelease)
{
    const float params[8] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    std::vector<float> out(100, 0.0f);
    Envelope::GetVisualization(out, 100, params);
    // Attack over 10 points, decay over 10 to 0.5, 15 hold points, release over 15.
    EXPECT_NEAR(out[4], 0.5f, 1e-5f);
    EXPECT_NEAR(out[9], 1.0f, 0.1f);
    EXPECT_NEAR(out[25], 0.5f, 1e-5f);
    EXPECT_NEAR(out[30], 0.5f, 1e-5f);
    for (int i = 36; i < 50; ++i)
        EXPECT_LT(out[i], out[i - 1] + 1e-6f) << i;
    EXPECT_EQ(out[99], 0.0f);

    // A curve of 0 is an exponent of 4, of 1 an exponent of 0.25.
    const float bent[8] = {0.5f, 0, 1, 0, 0.5f, 0.0f, 0.5f, 0.5f};
    Envelope::GetVisualization(out, 100, bent);
    EXPECT_NEAR(out[4], std::pow(0.5f, 4.0f), 1e-4f);

    const float noRelease[8] = {0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f};
    std::vector<float> marked(100, -1.0f);
    Envelope::GetVisualization(marked, 100, noRelease);
    int firstZero = -1;
    for (int i = 0; i < 100 && firstZero < 0; ++i)
        if (marked[i] == 0.0f)
            firstZero = i;
    ASSERT_GT(firstZero, 30);
    EXPECT_NEAR(marked[firstZero - 1], 0.5f, 1e-5f);
    for (int i = firstZero + 1; i < 100; ++i)
        EXPECT_EQ(marked[i], -1.0f) << i;

    std::vector<float> empty;
    Envelope::GetVisualization(empty, 0, params);
    EXPECT_TRUE(empty.empty());
}

namespace {

// The hold's counting as the sample loop does it.
unsigned AdvanceByLoop(float& counter, float step, float end, unsigned n, bool& reached)
{
    reached = false;
    for (unsigned i = 0; i < n; ++i)
    {
        reached = counter >= end;
        counter += step;
        if (reached) return i + 1;
    }
    return n;
}

} // namespace

// The counter's shortcut gives the loop's steps and bits: pitch-tracked
// steps, steps that tie half a unit (at 2^20 the unit is 1/8: 1.0625 and
// 0.9375 tie and round to even), steps below half a unit, sums crossing
// powers of two, ends never met, met at once or not numbers, under each
// rounding; in one call, and in blocks with the known run carried over.
TEST(Envelope, HeldCounterStepsAsTheSampleLoop)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float counter, step, end;
        unsigned n;
    };
    std::vector<Case> cases = {
        {0.0f, 1.0f, 40.0f, 64},
        {0.0f, 0.8408964f, 20.0f, 32},
        {1000.0f, 1.189207f, 1010.5f, 32},
        {1048576.0f, 1.0625f, 1048590.0f, 64},
        {1048576.0f, 0.9375f, 1048600.0f, 64},
        {1048576.125f, 0.9375f, 1048600.0f, 64},
        {1048576.0f, 0.0625f, 1048590.0f, 64},
        {1048576.0f, 0.03f, 2e6f, 32},
        {1020.0f, 0.75f, 1030.0f, 64},
        {16777000.0f, 1.0f, 2e7f, 512},
        {5.0f, 1.0f, nan, 32},
        {5.0f, 1.0f, -inf, 32},
        {5.0f, 1.0f, 5.0f, 32},
        {3.0f, 1.3f, inf, 4096},
        {1e-3f, 1e-4f, 0.002f, 64},
        {7.0f, 0.0f, 8.0f, 16},
        {7.0f, 1e-40f, 8.0f, 16},
    };
    std::mt19937 generator(11);
    std::uniform_real_distribution<float> start(0.0f, 300000.0f), pitch(-24.0f, 24.0f), ahead(-10.0f, 300.0f);
    for (int i = 0; i < 300; ++i)
    {
        const float c = std::floor(start(generator)) * (i % 3 == 0 ? 1.0f : 0.37f);
        const float step = 1.0f / std::exp2(pitch(generator) / 12.0f);
        cases.push_back({c, step, c + ahead(generator), 256});
    }
    for (const int rounding : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO})
    {
        const int saved = std::fegetround();
        std::fesetround(rounding);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.counter << " by " << c.step << " to " << c.end << " rounding "
                                            << rounding);
            float expected = c.counter, actual = c.counter;
            bool expectedReached = false, actualReached = false;
            const unsigned steps = AdvanceByLoop(expected, c.step, c.end, c.n, expectedReached);
            unsigned taken;
            {
                ScopedRealtimeCheck check("EnvelopeCounter::Advance");
                taken = EnvelopeCounter::Advance(actual, c.step, c.end, c.n, actualReached);
            }
            EXPECT_EQ(taken, steps);
            EXPECT_EQ(actualReached, expectedReached);
            EXPECT_EQ(std::bit_cast<uint32_t>(actual), std::bit_cast<uint32_t>(expected));

            // In blocks, with the run carried from call to call, and the end,
            // the step (to one that ties at 2^20) or the rounding changed on
            // the way.
            for (const unsigned block : {1u, 7u, 32u})
                for (int change = 0; change < 4; ++change)
                {
                    SCOPED_TRACE(testing::Message() << "block " << block << " change " << change);
                    float looped = c.counter, run = c.counter, step = c.step, end = c.end;
                    EnvelopeCounter::Run known;
                    for (unsigned at = 0, k = 0; at < c.n; at += block, ++k)
                    {
                        if (k == 3 && change == 1) end = looped + 2.5f * step;
                        if (k == 3 && change == 2) step = 1.0625f;
                        if (k == 3 && change == 3) std::fesetround(rounding == FE_UPWARD ? FE_DOWNWARD : FE_UPWARD);
                        bool loopReached = false, runReached = false;
                        const unsigned want = AdvanceByLoop(looped, step, end, block, loopReached);
                        unsigned got;
                        {
                            ScopedRealtimeCheck check("EnvelopeCounter::Advance");
                            got = EnvelopeCounter::Advance(run, step, end, block, runReached, known);
                        }
                        ASSERT_EQ(got, want) << at;
                        ASSERT_EQ(runReached, loopReached) << at;
                        ASSERT_EQ(std::bit_cast<uint32_t>(run), std::bit_cast<uint32_t>(looped)) << at;
                        if (loopReached) break;
                    }
                    std::fesetround(rounding);
                }
        }
        std::fesetround(saved);
    }
}

// The steady walk's promise. Where SoundsFor(count) holds, the next count
// samples never fall silent, and one Process over them writes the bits of
// the 32-sample calls it stands for and leaves the same state behind; it is
// made in every moving stage that can keep it (across stage changes too),
// never while a note-off waits for its Initialize, and never for a bent
// release, a level at silence or a fade, under both roundings the
// instrument runs in.
TEST(Envelope, SoundsForPromisesOnlyWhatOneLongCallKeeps)
{
    using S = Envelope::State;
    struct Case
    {
        const char* name;
        float values[8]; // attack, decay, sustain, hold, release, three curves
        int mode;
        std::vector<S> promised; // the stages some promise is made in
    };
    const Case cases[] = {
        {"straight stages", {0.3f, 0.3f, 0.6f, 0.2f, 0.4f, 0.5f, 0.5f, 0.5f}, 0,
         {S::Attack, S::Decay, S::Hold, S::Release}},
        {"bent attack and decay", {0.3f, 0.3f, 0.6f, 0.2f, 0.4f, 0.9f, 0.2f, 0.5f}, 0,
         {S::Attack, S::Decay, S::Hold, S::Release}},
        {"a bent release", {0.2f, 0.2f, 0.6f, 0.2f, 0.4f, 0.5f, 0.5f, 0.8f}, 0, {S::Attack, S::Decay, S::Hold}},
        // Promised from the hold across into the release, never within it.
        {"the shortest release", {0.0f, 0.0f, 0.8f, 0.1f, 0.0f, 0.5f, 0.5f, 0.5f}, 0, {S::Attack, S::Hold}},
        {"a level at silence's edge", {0.2f, 0.2f, 0.0000015f, 0.1f, 0.4f, 0.5f, 0.5f, 0.5f}, 0,
         {S::Attack, S::Decay, S::Hold}},
        {"no level: the decay fades out", {0.2f, 0.2f, 0.0f, 0.1f, 0.4f, 0.5f, 0.5f, 0.5f}, 0, {}},
        {"gated, released by a note-off", {0.2f, 0.2f, 0.6f, 0.0f, 0.4f, 0.5f, 0.5f, 0.5f}, 2,
         {S::Attack, S::Decay, S::Sustain, S::Release}},
    };
    const int roundings[] = {FE_TONEAREST, FE_DOWNWARD};
    const int before = std::fegetround();
    for (const int rounding : roundings)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (rounding == FE_DOWNWARD ? ", rounding down" : ", to nearest"));
            std::fesetround(rounding);
            EnvelopeTestLayer layer;
            std::copy(std::begin(c.values), std::end(c.values), layer.amp);
            layer.mode = c.mode;
            Envelope e = Make(&layer);
            std::vector<S> promised;
            bool crossed = false;
            std::vector<float> one, cut, scratch(64);
            for (unsigned at = 0; at < 60000 && e.GetState() != S::Idle; at += 37)
            {
                if (c.mode == 2 && at == 20017)
                {
                    e.DoNoteOff();
                    EXPECT_FALSE(e.SoundsFor(31)) << "a note-off's release promised before its Initialize";
                    e.Initialize(&layer, 1000, true, 1.0f);
                }
                for (const unsigned count : {31u, 480u, 4064u})
                {
                    if (!e.SoundsFor(count)) continue;
                    if (std::find(promised.begin(), promised.end(), e.GetState()) == promised.end())
                        promised.push_back(e.GetState());
                    Envelope a = e, b = e;
                    one.assign(count, -1.0f);
                    cut.assign(count, -2.0f);
                    bool sounding;
                    {
                        ScopedRealtimeCheck check("Envelope::Process");
                        sounding = a.Process(one.data(), count);
                        for (unsigned k = 0; k < count; k += 32)
                            ASSERT_TRUE(b.Process(cut.data() + k, std::min(32u, count - k))) << at << " + " << k;
                    }
                    ASSERT_TRUE(sounding) << "silent within " << count << " at " << at;
                    ASSERT_EQ(std::memcmp(one.data(), cut.data(), sizeof(float) * count), 0) << count << " at " << at;
                    ASSERT_EQ(a.GetState(), b.GetState());
                    crossed = crossed || a.GetState() != e.GetState();
                    // The state left behind: the next samples alike.
                    std::vector<float> next(64), nextCut(64);
                    a.Process(next.data(), 64);
                    b.Process(nextCut.data(), 64);
                    ASSERT_EQ(std::memcmp(next.data(), nextCut.data(), sizeof(float) * 64), 0) << count << " at " << at;
                }
                e.Process(scratch.data(), 37);
            }
            EXPECT_EQ(e.GetState(), S::Idle);
            for (const S stage : {S::Attack, S::Decay, S::Sustain, S::Hold, S::Release})
            {
                const bool expected = std::find(c.promised.begin(), c.promised.end(), stage) != c.promised.end();
                const bool made = std::find(promised.begin(), promised.end(), stage) != promised.end();
                EXPECT_EQ(made, expected) << "stage " << static_cast<int>(stage);
            }
            if (!c.promised.empty())
            {
                EXPECT_TRUE(crossed) << "no promise spanned a stage change";
            }
        }
    std::fesetround(before);
}
