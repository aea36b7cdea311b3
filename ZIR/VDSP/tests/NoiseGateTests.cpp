// The noise gate: its port table, open and closed gates on steady sines,
// the wet share, the band-limited preview, the hold counter, the meter and
// the sidechain fallback, through the catalogue and the node adaptor.

#include "EffectTestSupport.h"
#include "ScopedRealtimeCheck.h"
#include "VDSPNodeCatalogue.h"
#include "VNoiseGateS.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VDSP;
using namespace TorvaTest;

namespace {

constexpr int kNoiseGate = 11;
constexpr double kRate = 44100.0;

// Times sit on a log2 scale with 1 second at 1: half a second is 0, and 0.001 s is about -8.97.
float TimePort(double seconds) { return static_cast<float>(std::log2(seconds) + 1.0); }
// Levels are stored as the cube root of the amplitude: -40 dB is 0.01, which gives about 0.215,
// and 0 dB gives 1.
float AmpPort(double dB) { return static_cast<float>(std::cbrt(std::pow(10.0, dB / 20.0))); }
// Frequencies are log2(hertz) - 1, so 1 Hz is -1 and 100000 Hz is about 15.61.
float FrequencyPort(double hertz) { return static_cast<float>(std::log2(hertz) - 1.0); }
// The level is that of the sine's peak, not its RMS: -30 dB gives an amplitude of about 0.0316.
// The default length is one second at kRate.
Signal SineAt(double dB, int n = 44100, double frequency = 1000.0)
{
    return Sine(n, frequency, kRate, std::pow(10.0, dB / 20.0));
}
// Reads the voice's control output as the last processed block left it, so the value changes with
// each Process call.
float Meter(EffectRunner& runner) { return *runner.VoiceOf<VNoiseGateS::Voice>().GetControlOutPtr(0); }

} // namespace

TEST(VNoiseGateS, PortTableAndCatalogueEntry)
{
    EffectRunner runner(kNoiseGate);
    // Each row gives name, default, minimum, maximum and converter. The numbers are on the port's
    // own scale, which is why they pass through the helpers above.
    ExpectPortTable(runner.Node(), "VNoiseGateS", "Vendrasil/FX/A-NoiseGateS",
                    {
                        {"Attack", TimePort(0.001), TimePort(0.0001), TimePort(1.0), "VConvertTimeLog"},
                        {"Hold", TimePort(0.01), TimePort(0.0001), TimePort(1.0), "VConvertTimeLog"},
                        {"Release", TimePort(0.1), TimePort(0.001), TimePort(10.0), "VConvertTimeLog"},
                        {"Threshold", AmpPort(-40), AmpPort(-96), AmpPort(0), "VConvertAmp"},
                        {"Sidechain", 0.0f, 0.0f, 1.0f, "VConvertSwitch"},
                        {"WetMix", 1.0f, 0.0f, 1.0f, "VConvertPercentage"},
                        {"Hysteresis", AmpPort(-6), AmpPort(-12), AmpPort(0), "VConvertAmp"},
                        {"LPFreq", FrequencyPort(100000), FrequencyPort(1), FrequencyPort(100000), "VConvertFrequencyLog"},
                        {"HPFreq", FrequencyPort(1), FrequencyPort(1), FrequencyPort(100000), "VConvertFrequencyLog"},
                        {"Preview", 0.0f, 0.0f, 1.0f, "VConvertSwitch"},
                    },
                    {"In1", "In2", "SideIn1", "SideIn2"}, {"Out1", "Out2"});
    ASSERT_EQ(runner.Node().GetControlOutCount(), 1);
    EXPECT_STREQ(runner.Node().GetControlOut(0)->Name(), "GateEnv");
    ASSERT_NE(VDSPNodeCatalogue::Find(kNoiseGate), nullptr);
    EXPECT_EQ(VDSPNodeCatalogue::Find(kNoiseGate)->nodeCount, 1);
}

TEST(VNoiseGateS, DefaultThresholdsOpenOnLoudSinesAndMuteQuietOnes)
{
    {
        EffectRunner runner(kNoiseGate);
        // At -30 dB both signals lie above the default threshold of -40 dB. The two frequencies
        // differ so that swapped or mixed channels would be noticed.
        const Signal loud = SineAt(-30), other = SineAt(-30, 44100, 700.0);
        const StereoSignal out = runner.Process(loud, other);
        // 2000 frames are about 45 ms, far longer than the default attack of 1 ms, so the gate is
        // fully open and should pass the input at unity gain.
        const int settled = 2000;
        double worst = 0;
        for (int i = settled; i < 44100; ++i)
            worst = std::max({worst, std::fabs(double(out.left[i]) - loud[i]), std::fabs(double(out.right[i]) - other[i])});
        EXPECT_LT(worst, 1e-6);
        EXPECT_NEAR(Meter(runner), 1.0f, 1e-6);
    }
    // A fresh runner, so that no open gate carries over from the loud part.
    EffectRunner runner(kNoiseGate);
    const Signal quiet = SineAt(-50);
    const StereoSignal out = runner.Process(quiet, quiet);
    for (int i = 0; i < 44100; ++i)
    {
        // Exactly zero from the very first frame, not merely small: at -50 dB the gate must never
        // start to open. ASSERT stops at the first wrong frame instead of reporting thousands.
        ASSERT_EQ(out.left[i], 0.0f) << i;
        ASSERT_EQ(out.right[i], 0.0f) << i;
    }
    EXPECT_EQ(Meter(runner), 0.0f);
}

TEST(VNoiseGateS, WetMixZeroPassesTheInputOpenOrClosed)
{
    for (double dB : {-30.0, -50.0})
    {
        EffectRunner runner(kNoiseGate);
        runner.Set(VNoiseGateS::kWetMix, 0.0f);
        // Zeros follow the sine so that in the -30 dB run the level also falls away under the
        // gate. With no wet share neither movement may alter a single bit.
        const Signal left = Concatenate(SineAt(dB, 10000), Constant(10000, 0.0f)), right = SeededNoise(20000, 2, 0.01f);
        const StereoSignal out = runner.Process(left, right);
        EXPECT_TRUE(BitExact(out.left, left)) << dB;
        EXPECT_TRUE(BitExact(out.right, right)) << dB;
    }
    // Half wet: a closed gate halves the signal.
    EffectRunner runner(kNoiseGate);
    runner.Set(VNoiseGateS::kWetMix, 0.5f);
    const Signal quiet = SineAt(-50, 4096);
    const StereoSignal out = runner.Process(quiet, quiet);
    // The wet half is silent, so what remains is the dry half: 0.5 * 0 + 0.5 * input.
    EXPECT_FLOAT_EQ(out.left[1000], 0.5f * quiet[1000]);
}

TEST(VNoiseGateS, PreviewPlaysTheBandLimitedDetector)
{
    struct Case
    {
        double lowPass, highPass, frequency, minRatio, maxRatio;
    };
    // The bounds follow from one-pole slopes. A 200 Hz low-pass leaves about 200 / 5000 = 0.04 of
    // a 5 kHz sine, and a 5 kHz high-pass about 0.02 of a 100 Hz one. Inside the 50 to 2000 Hz
    // band, 400 Hz keeps roughly 0.97.
    const Case cases[] = {
        {100000, 1, 1000, 0.999, 1.001}, // the defaults leave the detector close to its input
        {100000, 1, 60, 0.99, 1.001},
        {200, 1, 5000, 0.0, 0.05},       // the one-pole low-pass
        {100000, 5000, 100, 0.0, 0.05},  // the one-pole high-pass
        {2000, 50, 400, 0.8, 1.0},       // inside the band
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.frequency);
        EffectRunner runner(kNoiseGate);
        runner.Set(VNoiseGateS::kPreview, 1.0f);
        runner.Set(VNoiseGateS::kLPFreq, FrequencyPort(c.lowPass));
        runner.Set(VNoiseGateS::kHPFreq, FrequencyPort(c.highPass));
        // An amplitude of 0.001 is -60 dB, under the default threshold. The gate is closed, so
        // whatever is heard comes from the preview and not from the gated path.
        const Signal in = Sine(44100, c.frequency, kRate, 0.001);
        const StereoSignal out = runner.Process(in, in);
        // Dividing by the input amplitude turns the measured level into the gain of the detector's
        // filters.
        const double ratio = SettledSineAmplitude(out.left, c.frequency, kRate, 22050) / 0.001;
        EXPECT_GE(ratio, c.minRatio);
        EXPECT_LE(ratio, c.maxRatio);
        EXPECT_TRUE(BitExact(out.left, out.right));
    }
}

TEST(VNoiseGateS, ReleaseStartsHalfTheHoldLengthAfterTheLevelFalls)
{
    // The counter falls by 2 a frame: a hold of H samples releases after H/2.
    struct Case
    {
        double holdSeconds;
        int expectedFrames;
    };
    // At 44100 Hz, 0.01 s is 441 samples and half of that, rounded up, is 221 frames; 0.02 s gives
    // 882 / 2 = 441; 0.0001 s gives 4.41 / 2, rounded up to 3.
    for (const Case c : {Case{0.01, 221}, Case{0.02, 441}, Case{0.0001, 3}})
    {
        SCOPED_TRACE(c.holdSeconds);
        EffectRunner runner(kNoiseGate, 44100.0f, 1);
        runner.Set(VNoiseGateS::kHold, TimePort(c.holdSeconds));
        // The shortest release in the port's range, so the gate's first step down is easy to see.
        runner.Set(VNoiseGateS::kRelease, TimePort(0.001));
        const Signal in = Concatenate(SineAt(-20, 4000), Constant(4000, 0.0f));
        auto& voice = runner.VoiceOf<VNoiseGateS::Voice>();
        // The gate closes below threshold times hysteresis: -40 dB is 0.01, and -6 dB is about
        // 0.501, which makes 0.00501.
        const float lower = std::pow(10.0f, -2.0f) * std::pow(10.0f, -0.3f);
        int below = -1, released = -1;
        float previous = 0.0f;
        for (int i = 0; i < 8000 && released < 0; ++i)
        {
            // One frame per call, so the voice's peak and gate can be read after every single
            // sample.
            runner.Process(Signal{in[i]}, Signal{in[i]});
            // Frames before 4000 are skipped, because the detector also starts from a low level
            // there. This test comes before the next one, so a release on the very same frame
            // would count as a distance of 0.
            if (i >= 4000 && below < 0 && voice.m_peak <= lower) below = i;
            if (below >= 0 && voice.m_gate < previous) released = i;
            previous = voice.m_gate;
        }
        // If the level never fell, below is still -1 and the difference would mean nothing. A
        // release that never came leaves released at -1, which fails the comparison.
        ASSERT_GE(below, 4000);
        EXPECT_NEAR(released - below, c.expectedFrames, 1);
    }
}

TEST(VNoiseGateS, MeterIsTheLargestGateValueOfTheBlockItsStartIncluded)
{
    EffectRunner runner(kNoiseGate);
    // 5 ms are about 220 frames, so a block of 64 ends while the gate is still opening.
    runner.Set(VNoiseGateS::kAttack, TimePort(0.005));
    runner.Set(VNoiseGateS::kHold, TimePort(0.0001));
    runner.Set(VNoiseGateS::kRelease, TimePort(0.001));
    auto& voice = runner.VoiceOf<VNoiseGateS::Voice>();
    runner.Process(SineAt(-20, 64), SineAt(-20, 64));
    // Opening: the gate rises through the block, the meter is its end.
    EXPECT_GT(voice.m_gate, 0.0f);
    EXPECT_LT(voice.m_gate, 1.0f);
    EXPECT_EQ(Meter(runner), voice.m_gate);
    runner.Process(SineAt(-20, 4096), SineAt(-20, 4096));
    // Closing: the gate falls from its value at the block's start.
    const float open = voice.m_gate;
    // 512 frames are about 11.6 ms against a release of 1 ms, long enough for the gate to drop
    // well below half.
    const Signal silence(512, 0.0f);
    runner.Process(silence, silence);
    EXPECT_LT(voice.m_gate, 0.5f * open);
    // Every later value of this block is smaller, so the meter can only equal open if the value at
    // the block's start takes part in the maximum.
    EXPECT_EQ(Meter(runner), open);
}

TEST(VNoiseGateS, SidechainFallsBackToTheMainInputs)
{
    const Signal quiet = SineAt(-50, 2048), loud = SineAt(-20, 2048, 300.0);
    enum Side { kNone, kSilent, kLoud };
    // Drives the voice directly, because the test has to choose what the two side inputs point to.
    // Each call builds its own runner, so no gate state passes between the cases.
    auto run = [&](float sidechain, Side side) {
        EffectRunner runner(kNoiseGate);
        runner.Set(VNoiseGateS::kSidechain, sidechain);
        auto& voice = runner.VoiceOf<VNoiseGateS::Voice>();
        StereoSignal out{Signal(2048), Signal(2048)};
        for (int at = 0; at < 2048; at += 512)
        {
            // The loud key moves along with the block, while the silent buffer is the stream
            // record's own and is handed over from its start each time. Null stands for an input
            // that is not connected.
            const float* s = side == kLoud ? loud.data() + at : side == kSilent ? runner.Info().silentBuffer : nullptr;
            voice.SetAudioIn(0, quiet.data() + at);
            voice.SetAudioIn(1, quiet.data() + at);
            voice.SetAudioIn(2, s);
            voice.SetAudioIn(3, s);
            voice.SetAudioOut(0, out.left.data() + at);
            voice.SetAudioOut(1, out.right.data() + at);
            // Built after the pointers are set and destroyed at the end of each turn, so the check
            // spans the processing of one block.
            ScopedRealtimeCheck check("VNoiseGateS");
            voice.ProcessBuffer(&runner.Info());
        }
        return out;
    };
    // With the switch off, a loud key must not open the gate: the main signal at -50 dB stays
    // muted.
    const StereoSignal off = run(0.0f, kLoud);
    EXPECT_EQ(Peak(off.left.data(), 2048), 0.0);
    // Switched on, but with a missing or silent key, the detector listens to the main inputs again
    // and gives the same output as with the switch off.
    EXPECT_TRUE(BitExact(run(1.0f, kNone).left, off.left));
    EXPECT_TRUE(BitExact(run(1.0f, kSilent).left, off.left));
    // A loud key opens the gate on the quiet main signal.
    EXPECT_GT(Peak(run(1.0f, kLoud).left.data() + 1024, 1024), 0.9 * Peak(quiet.data(), 2048));
}

TEST(VNoiseGateS, MonoSlotAndSilenceAfterABurst)
{
    // The drop from -30 to -60 dB takes the gate through open and closing, so mono and stereo are
    // compared in both states.
    const Signal in = Concatenate(SineAt(-30, 5000), SineAt(-60, 5000));
    EffectRunner mono(kNoiseGate), stereo(kNoiseGate);
    EXPECT_TRUE(BitExact(mono.ProcessMono(in), stereo.Process(in, in).left));

    EffectRunner runner(kNoiseGate);
    EXPECT_EQ(DenormalRun(runner), 0);
    // Half wet mixes the dry signal with the gated one, a second path in which tiny values could
    // linger.
    runner.Set(VNoiseGateS::kWetMix, 0.5f);
    EXPECT_EQ(DenormalRun(runner), 0);
}
