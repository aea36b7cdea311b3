// The ring modulator's square as the vintage sampler model drives it (one
// sample at a time, square mode): a band-limited square whose odd harmonics
// fall as 1/n and whose even harmonics are absent.

#include "EffectTestSupport.h"
#include "RingModulator.h"
#include "ScopedRealtimeCheck.h"

#include <gtest/gtest.h>

using namespace VDSP;
using namespace TorvaTest;

TEST(RingModulatorSquare, OddHarmonicsFallAsOneOverNWithoutEvenOnes)
{
    constexpr double kRate = 48000.0, kFrequency = 1000.0;
    RingModulator ring;
    ring.SetSampleRate(static_cast<float>(kRate), static_cast<float>(kRate), 1);
    ring.Initialize(static_cast<float>(kFrequency), RingModulator::kSquare);
    ring.Reset();
    constexpr int kSkip = 4800, kN = 32768;
    Signal out(kSkip + kN);
    {
        ScopedRealtimeCheck check("RingModulator::Process (one sample)");
        for (float& v : out)
            v = ring.Process(1.0f);
    }
    const Spectrum spectrum(out, kSkip, kN, kRate);
    const double fundamental = spectrum.AmplitudeAt(kFrequency);
    ASSERT_GT(fundamental, 0.1);
    for (int n = 2; n <= 15; ++n)
    {
        const double ratio = spectrum.AmplitudeAt(kFrequency * n) / fundamental;
        // The band-limited step of the oscillator rolls the square off above
        // about 10 kHz (-1.6 dB at the 11th, -4.2 dB at the 15th): below 1/n,
        // never above it.
        if (n % 2 == 1 && n > 9)
            EXPECT_LT(DecibelsOf(ratio), DecibelsOf(1.0 / n) + 0.5) << "harmonic " << n;
        else if (n % 2 == 1)
            EXPECT_NEAR(DecibelsOf(ratio), DecibelsOf(1.0 / n), 0.5) << "harmonic " << n;
        else
            EXPECT_LT(DecibelsOf(ratio), -60.0) << "harmonic " << n;
    }
}
