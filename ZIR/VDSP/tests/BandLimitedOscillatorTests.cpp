// The band-limited oscillator: its correction tables, its warm-up and event
// pool, the levels and periods of the waveforms its owners use, and its
// alias rejection against the naive waveforms.

#include "EffectTestSupport.h"
#include "RingModulator.h"
#include "ScopedRealtimeCheck.h"
#include "VBLStep.h"
#include "VBLStepFill.h"
#include "VOscSingle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

using namespace VDSP;
using namespace TorvaTest;

namespace {

using Tick = std::function<float(VOscSingle&, float)>;

// Runs n ticks at a fixed increment. The live events are counted after every tick, so the caller
// can learn the highest number seen and not just the final one.
Signal RunTicks(VOscSingle& osc, const Tick& tick, float f, int n, int* mostActive = nullptr)
{
    Signal out(static_cast<size_t>(n));
    int most = 0;
    for (float& v : out)
    {
        v = tick(osc, f);
        most = std::max(most, osc.Pool().ActiveCount());
    }
    if (mostActive) *mostActive = most;
    return out;
}

float Sawtooth(VOscSingle& o, float f) { return o.tickSaw(f); }
// The width of 0.5 is fixed here so that the square fits the same two-argument Tick signature as
// the other waveforms.
float Square(VOscSingle& o, float f) { return o.tickSqrPwm(f, 0.5f); }
float Triangle(VOscSingle& o, float f) { return o.tickTri(f); }
float Parabola(VOscSingle& o, float f) { return o.tickPrb(f); }

} // namespace

// The tables the build wrote are the ones the computation gives, bit for bit:
// a generator built with other flags or a changed kernel shows here.
TEST(BandLimitedSteps, TheBuiltTablesAreTheComputedOnesBitForBit)
{
    float step[VBLStep::kTableSize], ramp[VBLStep::kTableSize], sinc[VBLStep::kTableSize];
    // The first call fills the step and the impulse together. The ramp call passes null because no
    // second impulse table is wanted.
    BLStepFill::FillStep(step, sinc, 0.0);
    BLStepFill::FillStep(ramp, nullptr, BLStepFill::kRampStart);
    const struct
    {
        const char* name;
        const float* built;
        const float* computed;
    } tables[] = {{"step", VBLStep::ms_step, step}, {"ramp", VBLStep::ms_ramp, ramp}, {"sinc", VBLStep::ms_sinc, sinc}};
    for (const auto& table : tables)
        for (int j = 0; j < VBLStep::kTableSize; ++j)
        {
            // The bits are compared as integers because a float comparison would take -0 and +0 as
            // equal.
            uint32_t built = 0, computed = 0;
            std::memcpy(&built, &table.built[j], sizeof built);
            std::memcpy(&computed, &table.computed[j], sizeof computed);
            EXPECT_EQ(built, computed) << table.name << " entry " << j;
        }
}

// The tables hold 16 entries per sample, so entry 64 is four samples in and entry 128 is the end,
// eight samples in. The last entry must be exactly 1, while its neighbour only has to be close.
TEST(BandLimitedSteps, TablesStartAtZeroPassOneHalfAtFourSamplesAndEndAtOne)
{
    EXPECT_EQ(VBLStep::ms_step[0], 0.0f);
    EXPECT_EQ(VBLStep::ms_step[64], 0.5f);
    EXPECT_NEAR(VBLStep::ms_step[127], 1.0f, 1e-4f);
    EXPECT_EQ(VBLStep::ms_step[128], 1.0f);
    // The ramp table is the narrower one: it is still at 0 for the whole first sample, up to entry
    // 16, and has already settled at 1 by entry 111.
    for (int j = 0; j <= 16; ++j) EXPECT_NEAR(VBLStep::ms_ramp[j], 0.0f, 1e-7f) << j;
    EXPECT_EQ(VBLStep::ms_ramp[64], 0.5f);
    for (int j = 111; j < VBLStep::kTableSize; ++j) EXPECT_NEAR(VBLStep::ms_ramp[j], 1.0f, 1e-6f) << j;
    for (int j = 1; j < 64; ++j)
    {
        // Odd about the half-way point, as a step centred there must be.
        EXPECT_NEAR(VBLStep::ms_step[64 - j] + VBLStep::ms_step[64 + j], 1.0f, 1e-6f) << j;
        EXPECT_NEAR(VBLStep::ms_ramp[64 - j] + VBLStep::ms_ramp[64 + j], 1.0f, 1e-6f) << j;
    }
    // The impulse's samples one apart sum to one at every sub-sample phase.
    for (int phase = 0; phase < 16; ++phase)
    {
        double sum = 0.0;
        // Each phase adds eight entries, for example 3, 19, 35 and so on up to 115 for phase 3. A
        // sum other than one would make the level depend on where between two samples an edge
        // falls.
        for (int j = phase; j < 128; j += 16) sum += VBLStep::ms_sinc[j];
        EXPECT_NEAR(sum, 1.0, 2e-3) << phase;
    }
}

TEST(BandLimitedOscillator, ZeroIncrementWithoutWarmUpHoldsTheStartLevels)
{
    VOscSingle osc;
    osc.init(VOscSingle::kSaw, 0.0f, false);
    // With an increment of 0 the phase never wraps, so no event starts and the level must be
    // exactly -0.5, with no tolerance.
    for (int i = 0; i < 50; ++i) ASSERT_EQ(osc.tickSaw(0.0f), -0.5f);
    osc.init(VOscSingle::kSquare, 0.0f, false);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(osc.tickSqrPwm(0.0f, 0.5f), -0.5f);
    EXPECT_EQ(osc.Pool().ActiveCount(), 0);
}

TEST(BandLimitedOscillator, WarmUpRunsFiveTicksAtTheStartIncrement)
{
    VOscSingle osc;
    osc.init(VOscSingle::kSaw, 0.01f, true);
    // Five ticks of 0.01 move the phase to 0.05, but the accumulator has gained just one
    // increment, from -0.5 to -0.49. It runs four ticks behind the phase, which is half the
    // eight-sample span of a correction.
    EXPECT_NEAR(osc.m_sawPhase, 0.05f, 1e-7f);
    EXPECT_NEAR(osc.m_sawAccumulator, -0.49f, 1e-7f);
    EXPECT_EQ(osc.m_historyIndex, 1);

    // The first real tick continues the waveform: six ticks from a cold start
    // give the same sample.
    VOscSingle cold;
    cold.init(VOscSingle::kTriangle, 0.02f, false);
    float sync = 0.0f;
    // The count must equal the number of warm-up ticks in init, or the two oscillators stand at
    // different points when compared.
    for (int i = 0; i < 5; ++i) cold.tickTri(0.02f, 0.0f, sync);
    VOscSingle warm;
    warm.init(VOscSingle::kTriangle, 0.02f, true);
    EXPECT_EQ(warm.tickTri(0.02f), cold.tickTri(0.02f));

    // Types without a warm-up tick and unknown types stay idle.
    osc.init(VOscSingle::kSine, 0.3f, true);
    // The saw phase stood at 0.05 before, so 0 also shows that init clears what an earlier type
    // left behind.
    EXPECT_EQ(osc.m_sawPhase, 0.0f);
    osc.init(99, 0.3f, true);
    EXPECT_EQ(osc.m_sawPhase, 0.0f);
    // The unknown number is kept as given and not replaced by a default.
    EXPECT_EQ(osc.m_type, 99);
}

TEST(BandLimitedOscillator, SquareAtAQuarterStartsAnEventEverySecondTickAndKeepsFewAlive)
{
    VOscSingle osc;
    osc.init(VOscSingle::kSquare, 0.25f, false);
    float sync = 0.0f;
    int most = 0;
    for (int tick = 1; tick <= 200; ++tick)
    {
        // A change of polarity across the tick marks an edge; no other sign of it is needed from
        // the pool.
        const float before = osc.m_polarity;
        const int activeBefore = osc.Pool().ActiveCount();
        osc.tickSqr(0.25f, sync);
        const bool edge = osc.m_polarity != before;
        // Half a period at 0.25 is two ticks, so the edges fall on the even ticks.
        ASSERT_EQ(edge, tick % 2 == 0) << tick;
        if (!edge)
        {
            // Without an edge the number of live events can only stay or fall, as old ones run
            // out.
            ASSERT_LE(osc.Pool().ActiveCount(), activeBefore) << tick;
        }
        most = std::max(most, osc.Pool().ActiveCount());
    }
    // An event lasts about eight ticks and a new one comes every second tick, which gives four or
    // five at once. The lower bound catches events that end too early.
    EXPECT_LE(most, 5);
    EXPECT_GE(most, 4);
}

TEST(BandLimitedOscillator, EventsComeFromTheFreeStackLastFreedFirst)
{
    VOscSingle osc;
    osc.init(VOscSingle::kSaw, 0.3f, false);
    std::vector<int> taken;
    std::vector<int> freed; // the free stack as the test sees it
    // Pushed from 31 down to 0, so slot 0 lies on top and is the first to be taken.
    for (int s = 31; s >= 0; --s) freed.push_back(s);
    std::vector<int> active;
    for (int tick = 0; tick < 200; ++tick)
    {
        osc.tickSaw(0.3f);
        std::vector<int> now;
        // The slots are copied in list order, because both the order of freeing and the position
        // of a new event are checked.
        for (int i = 0; i < osc.Pool().ActiveCount(); ++i) now.push_back(osc.Pool().ActiveSlot(i));
        // Slots that left, in list order, go on the stack; a new one is the top.
        for (int slot : active)
            if (std::find(now.begin(), now.end(), slot) == now.end()) freed.push_back(slot);
        for (size_t i = 0; i < now.size(); ++i)
        {
            // A slot that was already live on the previous tick is not a new event.
            if (std::find(active.begin(), active.end(), now[i]) != active.end()) continue;
            ASSERT_EQ(i, now.size() - 1) << "a new event joins the end of the list";
            // The new event must have taken the slot freed last. The test's own stack is then
            // popped to stay in step with the pool.
            ASSERT_EQ(now[i], freed.back()) << tick;
            freed.pop_back();
            taken.push_back(now[i]);
        }
        active = now;
    }
    // Makes sure the loop saw events at all; otherwise its checks could pass without having
    // compared anything.
    ASSERT_GE(taken.size(), 3u);
    EXPECT_EQ(taken[0], 0);
    // At 0.3 the second wrap comes three or four ticks after the first, while slot 0 is still
    // busy, so slot 1 is next.
    EXPECT_EQ(taken[1], 1);
}

TEST(BandLimitedOscillator, OwnersWaveformsSettleToTheirLevelsAndPeriod)
{
    const struct
    {
        const char* name;
        int type;
        Tick tick;
        float low, high; // settled extremes, before band-limiting ripple
        double ripple;
        bool checkLevels;
    } cases[] = {
        {"saw", VOscSingle::kSaw, Sawtooth, -0.5f, 0.5f, 0.06, true},
        {"square", VOscSingle::kSquare, Square, -0.5f, 0.5f, 0.06, true},
        {"triangle", VOscSingle::kTriangle, Triangle, -0.5f, 0.5f, 0.02, true},
        {"parabola", VOscSingle::kParabola, Parabola, 0.0f, 0.0f, 0.0, false},
    };
    for (const auto& c : cases)
    {
        for (const float f : {0.01f, 0.0037f, 0.05f})
        {
            SCOPED_TRACE(::testing::Message() << c.name << " at " << f);
            // A new oscillator for each increment, so no phase or live event carries over from the
            // case before.
            VOscSingle osc;
            osc.init(c.type, f, true);
            const Signal out = RunTicks(osc, c.tick, f, 40000);
            // The first half is left for settling. Even at 0.0037, a period of about 270 samples,
            // the second half holds some 74 periods.
            const int skip = 20000;
            // The tolerance is one percent of the period: one sample for the period of 100 at
            // 0.01.
            EXPECT_NEAR(Period(out, skip), 1.0 / f, 0.01 / f);
            EXPECT_NEAR(Mean(out.data() + skip, 20000), 0.0, 0.01);
            if (!c.checkLevels)
            {
                // No levels are set for the parabola; it only has to swing visibly around its zero
                // mean.
                EXPECT_GT(Peak(out.data() + skip, 20000), 0.1);
                continue;
            }
            const auto [lo, hi] = std::minmax_element(out.begin() + skip, out.end());
            // The margin grows with the increment, because a sampled waveform can miss its extreme
            // by up to a step: the saw at 0.05 is allowed 0.06 + 0.1 = 0.16.
            EXPECT_NEAR(*lo, c.low, c.ripple + 2.0 * f);
            EXPECT_NEAR(*hi, c.high, c.ripple + 2.0 * f);
        }
    }
}

TEST(BandLimitedOscillator, SawAndSquareAliasAtLeastThirtyDecibelsBelowTheNaiveForms)
{
    const double rate = 44100.0;
    const int n = 16384;
    // Neither frequency divides the rate, so folded partials land between the harmonics, where
    // they can be told apart from them.
    for (const double frequency : {3001.7, 5123.3})
    {
        const float f = static_cast<float>(frequency / rate);
        SCOPED_TRACE(frequency);
        // The extra 512 samples are the start that the spectrum skips, which leaves n samples to
        // analyse.
        Signal naiveSaw(n + 512), naiveSquare(n + 512);
        double phase = 0.0;
        for (size_t i = 0; i < naiveSaw.size(); ++i)
        {
            // Uses the same single-precision increment as the oscillators, so both versions have
            // the same pitch and their spectra can be compared.
            phase += f;
            phase -= std::floor(phase);
            naiveSaw[i] = static_cast<float>(phase - 0.5);
            naiveSquare[i] = phase < 0.5 ? -0.5f : 0.5f;
        }
        VOscSingle saw, square;
        saw.init(VOscSingle::kSaw, f, true);
        square.init(VOscSingle::kSquare, f, true);
        const Signal bandLimitedSaw = RunTicks(saw, Sawtooth, f, n + 512);
        const Signal bandLimitedSquare = RunTicks(square, Square, f, n + 512);

        auto alias = [&](const Signal& x) {
            // Whatever power is not close to a harmonic counts as alias.
            const Spectrum s(x, 512, n, rate);
            return s.TotalPower() - s.PowerNearHarmonics(frequency, 6);
        };
        // These are ratios of power, so the decibels take a factor of 10, and -30 dB means at most
        // a thousandth of the naive alias.
        const double sawRatio = alias(bandLimitedSaw) / alias(naiveSaw);
        const double squareRatio = alias(bandLimitedSquare) / alias(naiveSquare);
        EXPECT_LT(10.0 * std::log10(sawRatio), -30.0);
        EXPECT_LT(10.0 * std::log10(squareRatio), -30.0);
        // And the harmonics themselves are kept.
        EXPECT_NEAR(SettledSineAmplitude(bandLimitedSaw, frequency, rate, 512), 1.0 / M_PI, 0.01);
    }
}

TEST(BandLimitedOscillator, LiveEventsStayWithinTheBoundAtEveryOwnerIncrement)
{
    const Tick ticks[] = {Sawtooth, Square, Triangle, Parabola};
    const int types[] = {VOscSingle::kSaw, VOscSingle::kSquare, VOscSingle::kTriangle, VOscSingle::kParabola};
    for (int k = 0; k < 4; ++k)
    {
        // The increments run up to 0.5, where the square changes level on every tick and the pool
        // is under the greatest load.
        for (const float f : {0.001f, 0.1f, 0.3337f, 0.4999f, 0.5f})
        {
            VOscSingle osc;
            osc.init(types[k], f, true);
            int most = 0;
            // Allocated before the check opens, because an allocation inside its scope would fail
            // the test.
            Signal out(4096);
            {
                ScopedRealtimeCheck check("oscillator ticks");
                for (float& v : out)
                {
                    v = ticks[k](osc, f);
                    most = std::max(most, osc.Pool().ActiveCount());
                }
            }
            // With an event lasting about eight ticks and a new one possible on each tick, nine is
            // the most that should overlap.
            EXPECT_LE(most, 9) << types[k] << " at " << f;
            for (float v : out) ASSERT_TRUE(std::isfinite(v));
        }
    }
}

TEST(BandLimitedOscillator, AFullPoolStartsNothingButTheStepStillReachesTheNaivePart)
{
    auto osc = std::make_unique<VOscSingle>();
    osc->init(VOscSingle::kSaw, 0.3f, false);
    // Takes every slot by hand, in the order 0, 1, 2 and so on, without starting an event in any.
    // The next request must answer -1.
    for (int i = 0; i < VOscSingle::kSlots; ++i) ASSERT_EQ(osc->Pool().TakeSlot(), i);
    EXPECT_EQ(osc->Pool().TakeSlot(), -1);
    // The first ticks before the wrap only ramp; the wrap cannot start an event.
    float last = 0.0f;
    // The phase goes 0.3, 0.6, 0.9 and then past 1, so the wrap falls on the fourth and last tick.
    for (int i = 0; i < 4; ++i)
    {
        ScopedRealtimeCheck check("tick with a full pool");
        last = osc->tickSaw(0.3f);
    }
    // Nothing was given back, so the wrap found the pool empty.
    EXPECT_EQ(osc->Pool().FreeCount(), 0);
    // The ramp is still held back by its four-tick delay, so the accumulator shows the start level
    // of -0.5 and the whole downward step of 1, without any correction to smooth it.
    EXPECT_NEAR(osc->m_sawAccumulator, -0.5f - 1.0f, 1e-6f); // the step went straight in
    EXPECT_TRUE(std::isfinite(last));
    EXPECT_LE(osc->Pool().ActiveCount(), VOscSingle::kSlots);
}
