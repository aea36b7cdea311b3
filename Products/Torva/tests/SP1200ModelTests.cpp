// The vintage sampler model: its hold clock, quantiser, soft clip, output
// ladder coefficient, the filtering of real tones, and the channel
// independence of the stereo path, all on the audio thread's terms.

#include "DSPLibraryOnce.h"
#include "SP1200Model.h"
#include "ScopedRealtimeCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using TorvaTest::ScopedRealtimeCheck;

namespace {

// Checks the sampler model by feeding it ramps and sines and reading either its output or the
// filter and hold state it exposes. The fixture prepares the DSP library and builds models, each
// with its own state, so two models in one test can't disturb each other. MonoTone runs a sine
// through a model under the realtime check, and ToneAmplitude then measures how much of one
// frequency came out. The quantiser and soft clip are static functions and are tested as plain
// curves without a model.
class SP1200ModelTest : public ::testing::Test
{
protected:
    void SetUp() override { TorvaTest::InitializeDSPLibraryOnce(); }

    // Rate and block size are set before Reset, so each test starts from a cleared state with the
    // coefficients already worked out for its rate.
    static std::unique_ptr<SP1200Model> Make(float rate)
    {
        auto model = std::make_unique<SP1200Model>();
        model->SetSampleRate(rate, rate, 1);
        model->SetBlockSize(32);
        model->Reset();
        return model;
    }
};

// Amplitude of one frequency in x by correlation over whole periods.
double ToneAmplitude(const std::vector<float>& x, size_t from, double frequency, double rate)
{
    // The span from `from` to the end must be a whole number of periods, or the correlation leaks:
    // 4410 samples at 44100 Hz hold 100 periods of 1000 Hz and 2000 of 20000 Hz. `from` must stay
    // below the size of x.
    double re = 0.0, im = 0.0;
    for (size_t i = from; i < x.size(); ++i)
    {
        const double p = 2.0 * M_PI * frequency * static_cast<double>(i) / rate;
        re += x[i] * std::cos(p);
        im += x[i] * std::sin(p);
    }
    // hypot drops the phase, so the filters' delay doesn't matter, and 2/N scales a sine of
    // amplitude A back to A.
    return 2.0 * std::hypot(re, im) / static_cast<double>(x.size() - from);
}

std::vector<float> MonoTone(SP1200Model& model, double frequency, double rate, float amplitude, size_t n)
{
    // Allocated before the check starts, so that only the sine and Process run under it.
    std::vector<float> out(n);
    ScopedRealtimeCheck check("SP1200Model::Process (mono)");
    for (size_t i = 0; i < n; ++i)
        out[i] = model.Process(amplitude * static_cast<float>(std::sin(2.0 * M_PI * frequency * i / rate)));
    return out;
}

} // namespace

TEST_F(SP1200ModelTest, HoldClockUpdatesAtTwentySixKilohertz)
{
    struct Case
    {
        float rate;
        int expectedUpdates; // in one second
        int tolerance;
    };
    // At 44100 Hz the clock ticks on about 0.59 of the samples; its starting phase may move one
    // tick across the second's edge, hence the tolerance of 1. At or below 26000 Hz every sample
    // is a new hold, so 22050 Hz gives 22050 updates.
    for (const Case& c : {Case{44100.0f, 26000, 1}, Case{26000.0f, 26000, 0}, Case{22050.0f, 22050, 0}})
    {
        auto model = Make(c.rate);
        // A steep ramp: every new hold value differs from the last by more than
        const int n = static_cast<int>(c.rate);
        // a quantiser step, once the filters have settled on the slope.
        constexpr int settle = 2000;
        for (int i = 0; i < settle; ++i)
            model->Process(0.002f * static_cast<float>(i));
        int updates = 0;
        float last = model->GetChannel(0).m_held;
        {
            ScopedRealtimeCheck check("SP1200Model::Process (ramp)");
            // The ramp goes on from where settling stopped, as a jump would set the filters
            // ringing again.
            for (int i = settle; i < settle + n; ++i)
            {
                model->Process(0.002f * static_cast<float>(i));
                const float held = model->GetChannel(0).m_held;
                // Updates are seen only as changes of value. The input climbs 0.002 a sample,
                // about 8 steps of 1/4096, so two holds in a row don't look like one.
                updates += held != last;
                last = held;
            }
        }
        EXPECT_NEAR(updates, c.expectedUpdates, c.tolerance) << c.rate;
    }
}

TEST_F(SP1200ModelTest, QuantiserFloorsToStepsOfOne4096th)
{
    // 0.5 * 4096 = 2048 whole steps, and 2048 * 0.000244141 = 0.500000768: the rounded step
    // constant shows in the result.
    EXPECT_NEAR(SP1200Model::Quantise(0.5f), 0.5000008f, 1e-7f);
    // -0.00001 * 4096 is about -0.04, which floors to -1; truncation towards zero would give 0.
    EXPECT_FLOAT_EQ(SP1200Model::Quantise(-0.00001f), -0.000244141f);
    EXPECT_EQ(SP1200Model::Quantise(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(SP1200Model::Quantise(0.00024f), 0.0f);
    EXPECT_FLOAT_EQ(SP1200Model::Quantise(-1.0f), -4096.0f * 0.000244141f);
}

TEST_F(SP1200ModelTest, SoftClipMapsTwoToOneWithZeroSlope)
{
    // 1.5 * edge = 2, the point where the curve reaches 1 and stays there.
    const float edge = 2.0f / 1.5f;
    EXPECT_FLOAT_EQ(SP1200Model::SoftClip(edge), 1.0f);
    EXPECT_FLOAT_EQ(SP1200Model::SoftClip(-edge), -1.0f);
    EXPECT_FLOAT_EQ(SP1200Model::SoftClip(50.0f), 1.0f);
    EXPECT_FLOAT_EQ(SP1200Model::SoftClip(-50.0f), -1.0f);
    const float h = 1e-3f;
    // The difference is taken from inside the edge, so it measures the curve and not the flat part
    // beyond.
    EXPECT_NEAR((SP1200Model::SoftClip(edge) - SP1200Model::SoftClip(edge - h)) / h, 0.0f, 0.01f);
    // Near zero the clip is 1.5 x.
    EXPECT_NEAR(SP1200Model::SoftClip(1e-3f), 1.5e-3f, 1e-8f);
}

TEST_F(SP1200ModelTest, OutputLadderCoefficientIsHeldToAQuarter)
{
    // 13000 / 44100 = 0.295 is held to 0.25, while 13000 / 96000 = 0.135 passes unchanged, so both
    // sides of the limit are covered.
    for (float rate : {44100.0f, 96000.0f})
    {
        auto model = Make(rate);
        const auto& ladder = model->GetChannel(0).m_output;
        EXPECT_FLOAT_EQ(ladder.m_g, 1.0f - std::exp(-2.0f * static_cast<float>(M_PI) * std::fmin(13000.0f / rate, 0.25f)));
        EXPECT_FLOAT_EQ(ladder.m_c10, 1.0f - std::exp(-2.0f * static_cast<float>(M_PI) * 10.0f / rate));
    }
    // At the limit 2 * pi * 0.25 is pi / 2. Channel 1 is read here because the loop looked at
    // channel 0 only.
    EXPECT_FLOAT_EQ(Make(44100.0f)->GetChannel(1).m_output.m_g, 1.0f - std::exp(-static_cast<float>(M_PI) / 2.0f));
    EXPECT_NEAR(Make(44100.0f)->GetRingModulator().GetFrequency(), 13000.0f, 0.01f);
}

TEST_F(SP1200ModelTest, PassesLowTonesAndRemovesTheHighest)
{
    constexpr double rate = 44100.0;
    auto low = Make(44100.0f);
    auto high = Make(44100.0f);
    const auto lowOut = MonoTone(*low, 1000.0, rate, 0.25f, 8820);
    const auto highOut = MonoTone(*high, 20000.0, rate, 0.25f, 8820);
    // The first 4410 samples are left out so that the filters' start-up isn't measured.
    const double lowGain = ToneAmplitude(lowOut, 4410, 1000.0, rate) / 0.25;
    const double highGain = ToneAmplitude(highOut, 4410, 20000.0, rate) / 0.25;
    EXPECT_GT(lowGain, 0.3);
    EXPECT_LT(lowGain, 2.0);
    // -40 dB is a ratio of 0.01: with a low gain of 0.3 the high gain must stay under 0.003.
    EXPECT_LT(20.0 * std::log10(highGain / lowGain), -40.0);
}

TEST_F(SP1200ModelTest, StereoChannelsAreIndependentAndLeftMatchesMono)
{
    auto stereo = Make(44100.0f);
    auto mono = Make(44100.0f);
    constexpr int n = 4410;
    std::vector<float> left(n), right(n), single(n);
    {
        ScopedRealtimeCheck check("SP1200Model::Process (stereo)");
        for (int i = 0; i < n; ++i)
        {
            const float x = 0.5f * std::sin(2.0f * static_cast<float>(M_PI) * 440.0f * i / 44100.0f);
            const float in[2] = {x, 0.0f};
            float out[2];
            stereo->Process(in, out);
            left[i] = out[0];
            right[i] = out[1];
            single[i] = mono->Process(x);
        }
    }
    double leftPeak = 0.0, rightPeak = 0.0;
    for (int i = 0; i < n; ++i)
    {
        leftPeak = std::fmax(leftPeak, std::fabs(left[i]));
        rightPeak = std::fmax(rightPeak, std::fabs(right[i]));
        ASSERT_NEAR(left[i], single[i], 1e-6f) << i;
    }
    // Without this, a model that puts out silence would pass the comparison with mono.
    EXPECT_GT(leftPeak, 0.1);
    EXPECT_LT(rightPeak, 1e-6); // only the denormal guard's trace
}

TEST_F(SP1200ModelTest, ResetSilencesTheTailButKeepsTheDesign)
{
    auto model = Make(44100.0f);
    // Fills the filters and the hold, so that the zeros checked after Reset mean something.
    MonoTone(*model, 700.0, 44100.0, 0.5f, 2000);
    {
        ScopedRealtimeCheck check("SP1200Model::Reset");
        model->Reset();
    }
    EXPECT_EQ(model->GetChannel(0).m_held, 0.0f);
    EXPECT_EQ(model->GetChannel(0).m_biquads[0].m_y1, 0.0f);
    // m_y1 is running state and must go, but m_b0 is part of the design: clearing it too would
    // mute the model until the rate is set again.
    EXPECT_NE(model->GetChannel(0).m_biquads[0].m_b0, 0.0f);
    const auto silence = MonoTone(*model, 700.0, 44100.0, 0.0f, 200);
    for (size_t i = 0; i < silence.size(); ++i)
        ASSERT_LT(std::fabs(silence[i]), 1e-5f) << i; // -100 dB: the ring's DC filter keeps its state
    // And the design still passes the tone.
    const auto again = MonoTone(*model, 1000.0, 44100.0, 0.25f, 8820);
    EXPECT_GT(ToneAmplitude(again, 4410, 1000.0, 44100.0), 0.3 * 0.25);
}
