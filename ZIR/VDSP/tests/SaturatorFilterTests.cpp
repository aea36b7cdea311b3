// The soft-saturation curve, the 10 Hz DC blocker, the rate base of the
// blocks and the power-of-two ring.

#include "DCFilter.h"
#include "EffectTestSupport.h"
#include "SampleRateUser.h"
#include "ScopedRealtimeCheck.h"
#include "SoftSaturator.h"
#include "VBufferPow2.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VDSP;
using namespace TorvaTest;

namespace {

// Reference for the saturator, worked in double so that the error measured against it comes from
// the float code. The input is clamped to ±2 first; there the polynomial reaches 2 - 2 + 1 = 1
// with slope 1 - 3 + 2 = 0, so the curve joins its flat part without a corner.
double CurveInDouble(double x)
{
    const double c = std::clamp(x, -2.0, 2.0);
    return c - c * c * c / 4.0 + std::fabs(c) * c * c * c / 16.0;
}

} // namespace

TEST(SoftSaturator, FollowsTheCurveOverADenseSweepAndHitsItsExactPoints)
{
    double worst = 0.0;
    // Steps of 1e-5 from -4 to 4, so half of the sweep lies beyond the clamp at ±2.
    for (int i = -400000; i <= 400000; ++i)
    {
        const float x = static_cast<float>(i) * 1e-5f;
        const float y = SoftSaturator::Saturate(x);
        worst = std::max(worst, std::fabs(y - CurveInDouble(x)));
        ASSERT_EQ(SoftSaturator::Saturate(-x), -y) << x; // odd
        ASSERT_LE(std::fabs(y), 1.0f + 1.2e-7f) << x; // single precision may pass 1 by an ulp
    }
    EXPECT_LT(worst, 3e-7);

    // Exact equality is fair because these inputs and results are binary fractions: 0.5 gives 0.5
    // - 0.03125 + 0.00390625 = 0.47265625. The entries past ±2 must land on exactly ±1.
    const struct
    {
        float x, y;
    } exact[] = {{0.0f, 0.0f}, {0.5f, 0.47265625f}, {1.0f, 0.8125f}, {2.0f, 1.0f},
                 {3.0f, 1.0f}, {1000.0f, 1.0f},     {-3.0f, -1.0f}, {-2.0f, -1.0f}};
    for (const auto& c : exact) EXPECT_EQ(SoftSaturator::Saturate(c.x), c.y) << c.x;
}

TEST(SoftSaturator, BlockFormMatchesTheCurveInPlaceAndOutOfPlace)
{
    // An odd length, so a loop working in groups of two, four or eight samples would also have a
    // remainder to handle.
    const Signal left = SeededNoise(1001, 1, 3.0f), right = SeededNoise(1001, 2, 3.0f);
    Signal outL(left.size()), outR(right.size()), inPlaceL = left, inPlaceR = right;
    SoftSaturator saturator;
    {
        ScopedRealtimeCheck check("SoftSaturator::Process");
        saturator.Process(left.data(), right.data(), outL.data(), outR.data(), 1001);
        // Input and output are the same buffers here, so each sample must be read before its place
        // is overwritten.
        saturator.Process(inPlaceL.data(), inPlaceR.data(), inPlaceL.data(), inPlaceR.data(), 1001);
    }
    for (size_t i = 0; i < left.size(); ++i) ASSERT_EQ(outL[i], SoftSaturator::Saturate(left[i])) << i;
    EXPECT_TRUE(BitExact(outL, inPlaceL));
    EXPECT_TRUE(BitExact(outR, inPlaceR));
}

TEST(SampleRateUser, DefaultsAndDerivedValues)
{
    SampleRateUser user;
    EXPECT_EQ(user.m_overSampleFactor, 1);
    EXPECT_EQ(user.m_sampleRate, 44100.0f);
    EXPECT_EQ(user.m_baseSampleRate, 44100.0f);
    EXPECT_EQ(user.m_invSampleRate, 1.0f / 44100.0f);
    EXPECT_EQ(user.m_halfSampleRate, 22050.0f);
    // The order is running rate, base rate, factor. The inverse and the half rate follow the
    // running rate: 96000 gives a half rate of 48000, not the 24000 of the base.
    user.SetSampleRate(96000.0f, 48000.0f, 2);
    EXPECT_EQ(user.m_overSampleFactor, 2);
    EXPECT_EQ(user.m_sampleRate, 96000.0f);
    EXPECT_EQ(user.m_baseSampleRate, 48000.0f);
    EXPECT_EQ(user.m_invSampleRate, 1.0f / 96000.0f);
    EXPECT_EQ(user.m_halfSampleRate, 48000.0f);
}

TEST(DCFilter, StepDecaysWithTheTenHertzTimeConstant)
{
    DCFilter filter;
    filter.SetSampleRate(44100.0f, 44100.0f, 1);
    // 1 - exp(-2 pi 10 / 44100) = 0.0014237.
    EXPECT_NEAR(filter.m_coefficient, 0.001424, 1e-6);
    const Signal one = Constant(44100, 1.0f);
    Signal out(one.size());
    {
        ScopedRealtimeCheck check("DCFilter::Process");
        filter.Process(one.data(), out.data(), 44100);
    }
    // One pole at 10 Hz: tau = 1 / (2 pi 10) = 15.9 ms.
    for (int n : {0, 100, 701, 2000, 10000, 30000})
        EXPECT_NEAR(out[static_cast<size_t>(n)], std::exp(-2.0 * M_PI * 10.0 * n / 44100.0), 2e-4) << n;
    // 701.87 rounds to 702 samples; that shift changes the expected value by less than 1e-4, well
    // inside the tolerance.
    const int tau = static_cast<int>(std::lround(44100.0 / (2.0 * M_PI * 10.0)));
    EXPECT_NEAR(out[static_cast<size_t>(tau)], std::exp(-1.0), 1e-3);
}

TEST(DCFilter, PassesOneKilohertzAndBothFormsAgree)
{
    DCFilter mono, stereo;
    mono.SetSampleRate(44100.0f, 44100.0f, 1);
    stereo.SetSampleRate(44100.0f, 44100.0f, 1);
    Signal x = Sine(44100, 1000.0, 44100.0), monoOut(x.size()), left(x.size()), right(x.size());
    // A hundred calls of 441 samples, so the state has to carry over from one call to the next.
    for (int at = 0; at < 44100; at += 441)
    {
        mono.Process(x.data() + at, monoOut.data() + at, 441);
        stereo.Process(x.data() + at, x.data() + at, left.data() + at, right.data() + at, 441);
    }
    // Measured from half a second on, some 31 time constants, when the start-up transient has died
    // away.
    const double gain = SettledSineAmplitude(monoOut, 1000.0, 44100.0, 22050);
    EXPECT_NEAR(DecibelsOf(gain), 0.0, 0.01);
    for (size_t i = 0; i < x.size(); ++i)
    {
        // Close but not bit exact, since the two forms apply their tiny offsets differently. The
        // gap grows as blocks shrink, because the stereo state is pushed once per call.
        ASSERT_NEAR(left[i], monoOut[i], 1e-6f);
        ASSERT_NEAR(right[i], monoOut[i], 1e-6f);
    }
    // In place gives the same samples.
    DCFilter again;
    again.SetSampleRate(44100.0f, 44100.0f, 1);
    Signal inPlace = x;
    for (int at = 0; at < 44100; at += 441) again.Process(inPlace.data() + at, inPlace.data() + at, 441);
    EXPECT_TRUE(BitExact(inPlace, monoOut));
}

TEST(DCFilter, OffsetAlternatesInMonoAndPushesTheStatesApartInStereo)
{
    DCFilter filter;
    filter.SetSampleRate(48000.0f, 48000.0f, 1);
    filter.m_stateLeft = 0.25f;
    // With a count of zero no sample is touched, so null pointers will do and only the per-call
    // offset step shows.
    filter.Process(nullptr, nullptr, 0);
    EXPECT_EQ(filter.m_offset, -1e-8f);
    filter.Process(nullptr, nullptr, 0);
    EXPECT_EQ(filter.m_offset, 1e-8f);
    EXPECT_EQ(filter.m_stateLeft, 0.25f);

    // Setting the rate clears the state, even when the rate is unchanged.
    filter.SetSampleRate(48000.0f, 48000.0f, 1);
    EXPECT_EQ(filter.m_stateLeft, 0.0f);
    filter.Process(nullptr, nullptr, nullptr, nullptr, 0);
    filter.Process(nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(filter.m_offset, 1e-8f);
    // Two calls of 1e-8 each, left downwards and right upwards. Nothing decays here as no samples
    // run.
    EXPECT_EQ(filter.m_stateLeft, -2e-8f);
    EXPECT_EQ(filter.m_stateRight, 2e-8f);
}

TEST(DCFilter, SilenceAfterABurstStaysSmallAndNeverSubnormal)
{
    // Subnormals must be able to appear for the count to mean anything; a processor flushing them
    // to zero would hide them.
    ScopedDenormalsOn denormals;
    DCFilter mono, stereo;
    mono.SetSampleRate(44100.0f, 44100.0f, 1);
    stereo.SetSampleRate(44100.0f, 44100.0f, 1);
    Signal burst = SeededNoise(512, 3, 1.0f), out(512), outR(512);
    mono.Process(burst.data(), out.data(), 512);
    stereo.Process(burst.data(), burst.data(), out.data(), outR.data(), 512);
    const Signal silence(512, 0.0f);
    int subnormals = 0;
    double largest = 0.0;
    // About ten seconds. A state decaying freely from 1 would turn subnormal after some 87 time
    // constants, near block 120, so the run goes well past that point.
    for (int block = 0; block < 10 * 44100 / 512; ++block)
    {
        mono.Process(silence.data(), out.data(), 512);
        subnormals += CountSubnormals(out) + CountSubnormals({mono.m_stateLeft});
        // By block 200 the burst has decayed through more than 140 time constants, and what is
        // left comes from the offset.
        if (block > 200) largest = std::max(largest, Peak(out.data(), 512));
        stereo.Process(silence.data(), silence.data(), out.data(), outR.data(), 512);
        subnormals += CountSubnormals(out) + CountSubnormals(outR) +
                      CountSubnormals({stereo.m_stateLeft, stereo.m_stateRight});
    }
    EXPECT_EQ(subnormals, 0);
    EXPECT_LT(largest, 1e-7);
}

TEST(VBufferPow2, SizesToAPowerOfTwoZeroedAndWraps)
{
    const struct
    {
        // Requests round up to the next power of two, exact powers stay as they are, and 0 still
        // gives one element with mask 0.
        std::uint32_t asked, size;
    } cases[] = {{0, 1}, {1, 1}, {3, 4}, {1000, 1024}, {1024, 1024}, {1025, 2048}};
    for (const auto& c : cases)
    {
        VBufferPow2 buffer;
        ASSERT_TRUE(buffer.SetSize(c.asked)) << c.asked;
        EXPECT_EQ(buffer.Size(), c.size);
        EXPECT_EQ(buffer.Mask(), c.size - 1);
        EXPECT_EQ(buffer.SizeAsFloat(), static_cast<float>(c.size));
        for (std::uint32_t i = 0; i < c.size; ++i) ASSERT_EQ(buffer.Data()[i], 0.0f);
    }
    VBufferPow2 ring;
    ASSERT_TRUE(ring.SetSize(8));
    ring[3] = 1.5f;
    // Indices wrap through the mask: 11 & 7 = 3.
    EXPECT_EQ(ring[11], 1.5f);
    {
        ScopedRealtimeCheck check("VBufferPow2::Clear");
        ring.Clear();
    }
    EXPECT_EQ(ring[3], 0.0f);
    ring[5] = 2.0f;
    float* const before = ring.Data();
    ASSERT_TRUE(ring.SetSize(7)); // same size: the storage stays, cleared
    EXPECT_EQ(ring.Data(), before);
    EXPECT_EQ(ring[5], 0.0f);
    // The next power of two would be 2^32, which a 32-bit size can't hold. The failed call also
    // gives up the old storage, leaving a null pointer and size 0.
    EXPECT_FALSE(ring.SetSize(0x80000001u));
    EXPECT_EQ(ring.Data(), nullptr);
    EXPECT_EQ(ring.Size(), 0u);
}
