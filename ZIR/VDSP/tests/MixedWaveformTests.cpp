// The oscillator's mixed forms (types 6 to 9): each keeps the harmonics of
// its naive shape, aliases far below that shape, carries no DC and stays
// level while its width moves.

#include "EffectTestSupport.h"
#include "ScopedRealtimeCheck.h"
#include "VOscSingle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>

using namespace VDSP;
using namespace TorvaTest;

namespace {

constexpr double kRate = 44100.0;

// Pairs an oscillator tick with the plain shape it should follow. The settings are written into
// both functions, so a change to one must be made in the other.
struct MixedForm
{
    const char* name;
    int type;
    float width;
    float mix;
    // The tick at increment f.
    std::function<float(VOscSingle&, float)> tick;
    // The naive shape at phase 0..1.
    std::function<double(double)> naive;
};

double Saw(double phase) { return phase - 0.5; }
double Square(double phase) { return phase < 0.5 ? -0.5 : 0.5; }
double Pulse(double phase, double width) { return phase < width ? width - 1.0 : width; }
// The four levels are -0.375, -0.125, 0.125 and 0.375, which also average to zero.
double Stairs(double phase) { return std::floor(4.0 * phase) / 4.0 - 0.375; }
double Triangle(double phase) { return phase < 0.5 ? 0.5 - 2.0 * phase : 2.0 * phase - 1.5; }

// A mix of m stands for (1 - m) of the first shape plus m of the second. In the stairs form the
// tick's width of 0.5 corresponds to a naive pulse of only 0.5 / 8 = 0.0625 of the period.
std::vector<MixedForm> Forms()
{
    return {
        {"saw and square", VOscSingle::kSawSquare, 0.5f, 0.5f,
         [](VOscSingle& o, float f) { return o.tickSawSqr(f, 0.5f); },
         [](double p) { return 0.5 * Saw(p) + 0.5 * Square(p); }},
        {"saw and square, mostly square", VOscSingle::kSawSquare, 0.5f, 0.8f,
         [](VOscSingle& o, float f) { return o.tickSawSqr(f, 0.8f); },
         [](double p) { return 0.2 * Saw(p) + 0.8 * Square(p); }},
        {"saw and pulse", VOscSingle::kSawPulse, 0.3f, 0.5f,
         [](VOscSingle& o, float f) { return o.tickSawSqrPwm(f, 0.0f, 0.3f, 0.5f); },
         [](double p) { return 0.5 * Saw(p) + 0.5 * Pulse(p, 0.3); }},
        {"stairs and pulse", VOscSingle::kSawPulse4, 0.5f, 0.5f,
         [](VOscSingle& o, float f) { return o.tickSawSqrPwm4(f, 0.0f, 0.5f, 0.5f); },
         [](double p) { return 0.5 * Stairs(p) + 0.5 * Pulse(p, 0.5 / 8.0); }},
        {"stairs alone", VOscSingle::kSawPulse4, 0.5f, 0.0f,
         [](VOscSingle& o, float f) { return o.tickSawSqrPwm4(f, 0.0f, 0.5f, 0.0f); },
         [](double p) { return Stairs(p); }},
        {"triangle and pulse", VOscSingle::kTrianglePulse, 0.5f, 0.5f,
         [](VOscSingle& o, float f) { return o.tickTriSqrPwm(f, 0.5f, 0.5f); },
         [](double p) { return 0.5 * Triangle(p) + 0.5 * Pulse(p, 0.5); }},
        {"triangle and narrow pulse", VOscSingle::kTrianglePulse, 0.2f, 0.3f,
         [](VOscSingle& o, float f) { return o.tickTriSqrPwm(f, 0.2f, 0.3f); },
         [](double p) { return 0.7 * Triangle(p) + 0.3 * Pulse(p, 0.2); }},
    };
}

// |c_k| x 2 of the shape's Fourier series, summed on a fine grid.
double HarmonicAmplitude(const std::function<double(double)>& shape, int k)
{
    const int n = 1 << 16;
    std::complex<double> sum = 0.0;
    for (int j = 0; j < n; ++j)
    {
        // Sampling at the middle of the grid cells keeps the points off the jumps at phase 0 and
        // 0.5.
        const double phase = (j + 0.5) / n;
        sum += shape(phase) * std::polar(1.0, -2.0 * M_PI * k * phase);
    }
    // The factor 2 adds the matching negative frequency. Taking the magnitude drops the phase, so
    // the oscillator and the shape need not start at the same point. The first harmonic of Saw
    // comes out as 1 / pi = 0.318.
    return 2.0 * std::abs(sum) / n;
}

Signal Ticks(const MixedForm& form, float f, int n)
{
    VOscSingle osc;
    osc.init(form.type, f, true);
    // The buffer is allocated before the realtime check begins, which leaves only the ticks inside
    // it.
    Signal out(static_cast<size_t>(n));
    ScopedRealtimeCheck check("mixed oscillator ticks");
    for (float& v : out) v = form.tick(osc, f);
    return out;
}

Signal Naive(const MixedForm& form, float f, int n)
{
    Signal out(static_cast<size_t>(n));
    double phase = 0.0;
    for (float& v : out)
    {
        // The phase moves before the shape is read, so the first sample lies at f and not at 0.
        phase += f;
        phase -= std::floor(phase);
        v = static_cast<float>(form.naive(phase));
    }
    return out;
}

} // namespace

TEST(MixedWaveforms, KeepTheHarmonicsOfTheirShapeAndCarryNoDC)
{
    const double frequency = 220.3;
    const float f = static_cast<float>(frequency / kRate);
    for (const MixedForm& form : Forms())
    {
        SCOPED_TRACE(form.name);
        const Signal out = Ticks(form, f, 60000);
        const int skip = 20000;
        // The 40000 samples span about 199.8 periods, so the unfinished last period adds very
        // little to the mean.
        EXPECT_NEAR(Mean(out.data() + skip, 40000), 0.0, 0.005);
        for (int k = 1; k <= 8; ++k)
        {
            const double expected = HarmonicAmplitude(form.naive, k);
            const double got = SettledSineAmplitude(out, k * frequency, kRate, skip);
            // The fixed part of the tolerance is needed for harmonics whose expected amplitude is
            // zero, such as the even ones of a square.
            EXPECT_NEAR(got, expected, 0.02 * expected + 0.002) << "harmonic " << k;
        }
    }
}

TEST(MixedWaveforms, AliasAtLeastTwentyFiveDecibelsBelowTheirNaiveShapes)
{
    const int n = 16384;
    // Neither frequency divides the sample rate, so folded harmonics land between the true ones,
    // where they can be told apart.
    for (const double frequency : {3001.7, 5123.3})
    {
        const float f = static_cast<float>(frequency / kRate);
        for (const MixedForm& form : Forms())
        {
            SCOPED_TRACE(::testing::Message() << form.name << " at " << frequency);
            auto alias = [&](const Signal& x) {
                // The first 512 samples are left out, which is why both signals are made 512
                // longer than the analysed length.
                const Spectrum s(x, 512, n, kRate);
                return s.TotalPower() - s.PowerNearHarmonics(frequency, 6);
            };
            const double ratio = alias(Ticks(form, f, n + 512)) / alias(Naive(form, f, n + 512));
            // The ratio is one of powers while DecibelsOf works on amplitudes, hence the halving.
            // The limit of -25 dB is a power ratio of about 0.0032.
            EXPECT_LT(DecibelsOf(ratio) / 2.0, -25.0);
        }
    }
}

TEST(MixedWaveforms, AMovingWidthKeepsThePulseBalancedAndThePoolBounded)
{
    // A width swept faster than the phase can follow would, if an edge were
    // skipped, leave the pulse drifting by a whole step each period.
    for (const int type : {VOscSingle::kSawPulse, VOscSingle::kSawPulse4, VOscSingle::kTrianglePulse})
    {
        SCOPED_TRACE(type);
        for (const float f : {0.003f, 0.05f, 0.13f})
        {
            VOscSingle osc;
            osc.init(type, f, true);
            double sum = 0.0;
            int most = 0;
            float lo = 1e9f, hi = -1e9f;
            ScopedRealtimeCheck check("mixed oscillator with a moving width");
            for (int i = 0; i < 40000; ++i)
            {
                // The width swings between 0.01 and 0.99 once every 17 samples or so. At f = 0.003
                // a period lasts 333 samples, so the edge passes the phase many times within it.
                const float width = 0.5f + 0.49f * std::sin(0.37f * static_cast<float>(i));
                float v = 0.0f;
                // A mix of 1 leaves the pulse alone, so the saw, stairs or triangle cannot hide a
                // drift.
                if (type == VOscSingle::kSawPulse) v = osc.tickSawSqrPwm(f, 0.0f, width, 1.0f);
                if (type == VOscSingle::kSawPulse4) v = osc.tickSawSqrPwm4(f, 0.0f, width, 1.0f);
                if (type == VOscSingle::kTrianglePulse) v = osc.tickTriSqrPwm(f, width, 1.0f);
                ASSERT_TRUE(std::isfinite(v)) << i;
                if (i >= 20000)
                {
                    sum += v;
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
                // The pool is watched from the first tick, while the output range is only taken
                // from the second half.
                most = std::max(most, osc.Pool().ActiveCount());
            }
            EXPECT_LE(most, 24) << f;
            // The ideal pulse stays within +-0.99 at these widths. The rest is room for overshoot
            // at the edges, and a drift by repeated whole steps would soon use it up.
            EXPECT_GT(lo, -1.6f) << f;
            EXPECT_LT(hi, 1.6f) << f;
        }

    }
}

TEST(MixedWaveforms, TheStaircaseStaysFiniteAtIncrementsBeyondWhatOwnersUse)
{
    // Five edges a period: at these increments the pool runs full and the
    // steps go straight into the accumulators.
    for (const float f : {0.49f, 1.0f})
    {
        VOscSingle osc;
        osc.init(VOscSingle::kSawPulse4, f, true);
        for (int i = 0; i < 4000; ++i)
        {
            const float width = 0.5f + 0.49f * std::sin(0.37f * static_cast<float>(i));
            ASSERT_TRUE(std::isfinite(osc.tickSawSqrPwm4(f, 0.0f, width, 0.5f))) << f;
        }
        // Slots may all be in use here, so the limit is the pool's full size and not the 24 of the
        // test above.
        EXPECT_LE(osc.Pool().ActiveCount(), VOscSingle::kSlots);
    }
}

TEST(MixedWaveforms, WarmUpRunsFiveTicksOfEachMixedForm)
{
    for (const int type : {VOscSingle::kSawSquare, VOscSingle::kSawPulse, VOscSingle::kSawPulse4})
    {
        VOscSingle osc;
        osc.init(type, 0.01f, true);
        // Five ticks of 0.01 put the phase at 0.05 before the caller asks for a sample.
        EXPECT_NEAR(osc.m_sawPhase, 0.05f, 1e-6f) << type;
        EXPECT_EQ(osc.m_historyIndex, 1) << type;
    }
    // The triangle form is tested apart from the others because its progress is read from
    // m_squarePhase.
    VOscSingle triangle;
    triangle.init(VOscSingle::kTrianglePulse, 0.01f, true);
    EXPECT_NEAR(triangle.m_squarePhase, 0.05f, 1e-6f);
}
