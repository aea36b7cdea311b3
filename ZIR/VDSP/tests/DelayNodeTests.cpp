// The "Delay" node: its port table and catalogue entry, echoes landing on
// the sample that tempo, note value and rate give, swing, the constant-ratio
// retime glide, the loop's decay and cuts against their one-pole responses,
// the bound at full feedback, the sum mode, the mix, and silence after a
// burst.

#include "EffectTestSupport.h"
#include "ScopedRealtimeCheck.h"
#include "VDSPNodeCatalogue.h"
#include "VDelayStereo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>

using namespace VDSP;
using namespace TorvaTest;

namespace {

constexpr int kDelay = 15;
constexpr float kRate = 44100.0f;

// Turns Hz into the value the frequency ports take, the inverse of 2^(v + 1): 400 Hz gives about
// 7.64.
float FrequencyV(double hz) { return float(std::log2(hz) - 1.0); }

// A delay node with the echo alone: no dry signal, no repeats, taps level,
// cuts wide open.
struct DelayRig
{
    // Time and Sync keep their defaults here, so tests that depend on the delay's length set them,
    // and the tempo, before calling Settle.
    explicit DelayRig(float rate = kRate, int block = 512) : runner(kDelay, rate, block)
    {
        runner.Set(VDelayStereo::kWetMix, 1.0f);
        runner.Set(VDelayStereo::kFeedback, 0.0f);
        runner.Set(VDelayStereo::kSwing, 0.0f);
        runner.Set(VDelayStereo::kLowCut, FrequencyV(20.0));
        runner.Set(VDelayStereo::kHighCut, FrequencyV(18000.0));
    }
    // Tempo and beat length are two separate fields of the stream's info and must agree, so they
    // are written together: 120 BPM is 0.5 s per beat.
    void SetTempo(float bpm)
    {
        runner.Info().tempo = bpm;
        runner.Info().secondsPerBeat = 60.0f / bpm;
    }
    VDelayStereo::Voice& Voice() { return runner.VoiceOf<VDelayStereo::Voice>(); }
    // Silence until the glide from the reset's 5 samples has arrived.
    void Settle()
    {
        // A zero increment alone is not enough, as it may also mean that the glide has not begun;
        // a delay other than the reset's 5 shows that it has. The guard ends the loop after 400
        // rounds without reporting anything, and a target of exactly 5 samples would use up all of
        // them.
        for (int guard = 0; guard < 400 && (Voice().m_delayIncrement != 0.0f || Voice().m_currentDelay == 5.0f);
             ++guard)
            runner.Process(Signal(8192, 0.0f), Signal(8192, 0.0f));
        runner.Process(Signal(1024, 0.0f), Signal(1024, 0.0f));
    }
    StereoSignal Run(const Signal& l, const Signal& r) { return runner.Process(l, r); }
    StereoSignal Run(const Signal& both) { return runner.Process(both, both); }

    EffectRunner runner;
};

// Works on magnitudes, so the inverted click on the right side is found as well. The first of
// equal peaks is returned.
size_t PeakIndex(const Signal& x)
{
    return size_t(std::max_element(x.begin(), x.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }) -
                  x.begin());
}

// The loop's two one-poles at a frequency: the high cut c / (1 - (1 - c) z^-1)
// and the low cut (1 - c) (1 - z^-1) / (1 - (1 - c) z^-1).
double LoopResponse(double lowHz, double highHz, double f, double rate)
{
    // z1 is the one-sample delay on the unit circle. At frequency 0 it is 1, where the high cut
    // passes everything and the low cut nothing. For a 500 Hz high cut and a 5 kHz tone at 44.1
    // kHz, c is 0.0688 and about 0.10 of the tone is left.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / rate);
    const double ch = 1.0 - std::exp(-2.0 * M_PI * highHz / rate), cl = 1.0 - std::exp(-2.0 * M_PI * lowHz / rate);
    return std::abs(ch / (1.0 - (1.0 - ch) * z1)) * std::abs((1.0 - cl) * (1.0 - z1) / (1.0 - (1.0 - cl) * z1));
}

} // namespace

TEST(DelayNode, PortTableDescriptorAndCatalogueEntry)
{
    const VDSPNodeCatalogue::Entry* entry = VDSPNodeCatalogue::Find(kDelay);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->nodeClass, VDelayStereo::TheClass());
    EXPECT_EQ(entry->nodeCount, 1);
    EffectRunner runner(kDelay);
    ExpectPortTable(runner.Node(), "VDelayStereo", "Vendrasil/Delay/A-DelayStereo",
                    {{"Time", -4, -4, 3, "VConvertTimeBeat"},
                     {"Sync", 1, 0, 1, "VConvertTimeBeat::ConvertMode"},
                     {"Feedback", 0.5f, 0, 0.99f, "VConvertPercentage"},
                     {"Swing", 1, -1, 1, "VConvertPercentage"},
                     {"SumInput", 0, 0, 1, "VConvertSwitch"},
                     {"LowCut", FrequencyV(400.0), FrequencyV(20.0), FrequencyV(18000.0), "VConvertFrequencyLog"},
                     {"HighCut", FrequencyV(4000.0), FrequencyV(20.0), FrequencyV(18000.0), "VConvertFrequencyLog"},
                     {"WetMix", 0.3f, 0, 1, "VConvertPercentage"}},
                    {"In1", "In2"}, {"Out1", "Out2"});
    EXPECT_EQ(runner.Node().GetVoiceCount(), 1);

    // Time reads its mode from Sync: the same value shows as a note or seconds.
    VDSPPortControlIn* time = runner.Node().GetControlIn(VDelayStereo::kTime);
    // Compares addresses, not values: Time has to read the live value of this node's Sync, so that
    // a later change of mode takes effect without any further wiring.
    EXPECT_EQ(time->GetModePtr(), runner.Node().GetControlIn(VDelayStereo::kSync)->GetValuePtr());
    char beat[64], seconds[64];
    time->ConvertToText(-2.0f, beat, sizeof beat);
    runner.Set(VDelayStereo::kSync, 0.0f);
    time->ConvertToText(-2.0f, seconds, sizeof seconds);
    EXPECT_STRNE(beat, seconds);

    // A copy's Time follows its own Sync.
    VObjectRef<VObject> copied = runner.Node().Copy();
    auto* copy = static_cast<VDelayStereo*>(copied.get());
    // The copy holds its own ports. A pointer carried over unchanged would still lead to the
    // original node's Sync, and the copy's own switch would do nothing.
    EXPECT_EQ(copy->GetControlIn(VDelayStereo::kTime)->GetModePtr(),
              copy->GetControlIn(VDelayStereo::kSync)->GetValuePtr());

    // Rings of eight seconds at the stream's highest rate, zeroed.
    auto& voice = runner.VoiceOf<VDelayStereo::Voice>();
    EXPECT_EQ(voice.m_maxDelay, 8.0f * runner.Info().maxSampleRate);
    // Together the two bounds ask for a ring that holds the longest delay but is less than twice
    // as long, which the smallest sufficient power of two satisfies.
    EXPECT_GE(float(voice.m_ring[0].Size()), voice.m_maxDelay);
    EXPECT_LT(float(voice.m_ring[0].Size()) / 2.0f, voice.m_maxDelay);
    // The state after a reset is neither 1, which is seen with summing on, nor 0, which is seen
    // after it is switched off.
    EXPECT_EQ(voice.m_sumState, 2);
}

TEST(DelayNode, EchoLandsOnTheSampleOfTempoNoteAndRate)
{
    const struct
    {
        // Synced, a time of t is 2^t beats for the plain notes: -1 at 90 BPM is half of 0.667 s,
        // or 16000 samples at 48 kHz. The triplet at -5/3 is a true third of a beat, not 2^(-5/3)
        // = 0.315. Unsynced, the time is 2^(t - 1) seconds and the tempo has no effect.
        float sync, time, bpm, rate;
        long samples;
    } cases[] = {
        {1, 0, 120, 44100, 22050},                                     // a quarter at 120 BPM
        {1, -1, 90, 48000, 16000},                                     // an eighth
        {1, -2, 133, 44100, std::lround(0.25 * 60.0 / 133.0 * 44100)}, // a sixteenth
        {1, -5.0f / 3.0f, 100, 96000, std::lround(60.0 / 3 / 100 * 96000)}, // an eighth triplet
        {0, 0, 120, 44100, 22050},                                     // 2^-1 s
        {0, 1.5f, 77, 96000, std::lround(std::sqrt(2.0) * 96000)},     // 2^0.5 s
        {0, -20, 120, 44100, 2},                                       // held at 2 samples
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "sync " << c.sync << " time " << c.time << " at " << c.bpm << " BPM, "
                                        << c.rate << " Hz");
        DelayRig rig(c.rate);
        rig.SetTempo(c.bpm);
        rig.runner.Set(VDelayStereo::kSync, c.sync);
        rig.runner.Set(VDelayStereo::kTime, c.time);
        rig.Settle();
        EXPECT_EQ(std::lround(rig.Voice().m_currentDelay), c.samples);
        const int n = int(c.samples) + 2048;
        // The right click is inverted, so swapped or mixed sides would show in the signs below.
        const StereoSignal out = rig.Run(Impulse(n, 0.5f, 100), Impulse(n, -0.5f, 100));
        EXPECT_EQ(PeakIndex(out.left), size_t(100 + c.samples));
        EXPECT_EQ(PeakIndex(out.right), size_t(100 + c.samples));
        // The open 18 kHz cut already shrinks a single-sample click. At 96 kHz it passes about
        // 0.69 of it, so 0.35 of the 0.5 sent in, which is why the threshold sits as low as 0.3.
        EXPECT_GT(out.left[size_t(100 + c.samples)], 0.3f);
        EXPECT_LT(out.right[size_t(100 + c.samples)], -0.3f);
    }
}

TEST(DelayNode, SwingMovesOneSidesTapTowardsHalfTheDelay)
{
    // One tap moves to 1 - |swing| / 2 of the delay while the other stays: a positive swing moves
    // the right tap, a negative one the left. A swing of -0.3 puts the left tap at 0.85 * 11025,
    // rounded to 9371 samples.
    const struct
    {
        float swing;
        double left, right;
    } cases[] = {{1.0f, 1.0, 0.5}, {-1.0f, 0.5, 1.0}, {0.5f, 1.0, 0.75}, {-0.3f, 0.85, 1.0}, {0.0f, 1.0, 1.0}};
    for (const auto& c : cases)
    {
        DelayRig rig;
        rig.SetTempo(120.0f);
        rig.runner.Set(VDelayStereo::kTime, -1.0f); // 11025 samples
        rig.runner.Set(VDelayStereo::kSwing, c.swing);
        rig.Settle();
        const StereoSignal out = rig.Run(Impulse(14000, 0.5f, 10));
        EXPECT_EQ(PeakIndex(out.left), size_t(10 + std::lround(c.left * 11025))) << c.swing;
        EXPECT_EQ(PeakIndex(out.right), size_t(10 + std::lround(c.right * 11025))) << c.swing;
    }
}

TEST(DelayNode, RetimeGlidePlaysAtTheConstantRatioForAsLongAsTheLawSays)
{
    // 500 ms to 250 ms: twice the speed for 250 ms; back: half the speed for 500 ms.
    const struct
    {
        float from, to;
        double ratio;
        int samples;
    } cases[] = {{0.0f, -1.0f, 2.0, 11025}, {-1.0f, 0.0f, 0.5, 22050}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        // The block is 64 samples and the tone is fed in pieces of the same size, so the delay can
        // be read after each block.
        DelayRig rig(kRate, 64);
        rig.SetTempo(120.0f);
        rig.runner.Set(VDelayStereo::kTime, c.from);
        rig.Settle();
        const double f = 441.0;
        // One second of tone fills the line, so the glide has tone to read from its first sample.
        rig.Run(Sine(44100, f, kRate, 0.3));
        rig.runner.Set(VDelayStereo::kTime, c.to);
        // Read after the port is set but before any processing, so it is still the old delay.
        const float start = rig.Voice().m_currentDelay;
        // The last argument continues the phase from the second already played, so no click enters
        // the line where the two tones join.
        const Signal tone = Sine(c.samples + 8192, f, kRate, 0.3, 2.0 * M_PI * f * 44100.0 / kRate);
        Signal out;
        std::vector<float> delays;
        for (int at = 0; at < int(tone.size()); at += 64)
        {
            const Signal piece(tone.begin() + at, tone.begin() + std::min<int>(at + 64, int(tone.size())));
            const StereoSignal o = rig.Run(piece, piece);
            out.insert(out.end(), o.left.begin(), o.left.end());
            delays.push_back(rig.Voice().m_currentDelay);
        }
        // The delay moves by 1 - start/target per sample until it arrives.
        const double increment = 1.0 - start / (start * (c.ratio == 2.0 ? 0.5 : 2.0));
        // Entry b is the delay after (b + 1) * 64 samples. The tolerance grows with b, as the
        // rounding of each added step builds up.
        for (size_t b = 0; b + 1 < size_t(c.samples) / 64; ++b)
            ASSERT_NEAR(delays[b], start + increment * double((b + 1) * 64), 0.05 + 1e-6 * (b + 1) * 64) << b;
        // Still moving in the last whole block before the law's end, there after it.
        EXPECT_NE(delays[size_t(c.samples) / 64 - 1], start * (c.ratio == 2.0 ? 0.5f : 2.0f));
        EXPECT_EQ(delays[size_t(c.samples) / 64], start * (c.ratio == 2.0 ? 0.5f : 2.0f));
        // 200 samples are left out on both sides of the glide's end, so each stretch holds a
        // single pitch.
        const Signal during(out.begin() + 200, out.begin() + c.samples - 200);
        const Signal after(out.begin() + c.samples + 200, out.end());
        EXPECT_NEAR(kRate / Period(during, 0), f * c.ratio, f * c.ratio * 0.002);
        EXPECT_NEAR(kRate / Period(after, 0), f, f * 0.002);
    }
}

TEST(DelayNode, RepeatsDecayByTheLoopGainThatFeedbackAndCutsGive)
{
    // In the row with a 500 Hz high cut and a 5 kHz tone each pass keeps about 0.10, and with 0.6
    // feedback each repeat is about 0.06 of the one before.
    const struct
    {
        float feedback;
        double lowHz, highHz, f;
    } cases[] = {{0.3f, 20, 18000, 1000}, {0.6f, 400, 4000, 1000}, {0.9f, 20, 18000, 3000},
                 {0.6f, 2000, 18000, 300}, {0.6f, 20, 500, 5000}, {0.8f, 100, 8000, 2000}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "feedback " << c.feedback << ", cuts " << c.lowHz << "/" << c.highHz << ", "
                                        << c.f << " Hz");
        DelayRig rig;
        rig.SetTempo(120.0f);
        rig.runner.Set(VDelayStereo::kTime, -1.0f); // 11025 samples
        rig.runner.Set(VDelayStereo::kFeedback, c.feedback);
        rig.runner.Set(VDelayStereo::kLowCut, FrequencyV(c.lowHz));
        rig.runner.Set(VDelayStereo::kHighCut, FrequencyV(c.highHz));
        rig.Settle();
        // A 100 ms burst, quiet enough for the read's saturation to stay linear.
        const Signal burst = Concatenate(Sine(4410, c.f, kRate, 0.02), Signal(11025 * 4, 0.0f));
        const StereoSignal out = rig.Run(burst);
        const double loop = LoopResponse(c.lowHz, c.highHz, c.f, kRate);
        // The window runs from 1000 to 4000 samples into echo k, inside the 4410 of the burst, so
        // the filters' settling and the burst's end are both left out.
        const auto echo = [&](int k) { return SettledSineAmplitude(Signal(out.left.begin() + k * 11025 + 1000,
                                                                          out.left.begin() + k * 11025 + 4000),
                                                                   c.f, kRate, 0); };
        // The first echo has been through the cuts but not yet through the feedback gain. From the
        // second one on, each repeat is multiplied by both.
        EXPECT_NEAR(DecibelsOf(echo(1) / 0.02), DecibelsOf(loop), 0.1);
        EXPECT_NEAR(DecibelsOf(echo(2) / echo(1)), DecibelsOf(c.feedback * loop), 0.1);
        EXPECT_NEAR(DecibelsOf(echo(3) / echo(2)), DecibelsOf(c.feedback * loop), 0.1);
    }
}

TEST(DelayNode, FullFeedbackKeepsRepeatingWithinTheSaturationsBound)
{
    DelayRig rig;
    rig.SetTempo(120.0f);
    rig.runner.Set(VDelayStereo::kTime, -2.0f);
    // 0.99 is the most the Feedback port allows, so repeats shrink by at least one hundredth per
    // pass and must die away in the end.
    rig.runner.Set(VDelayStereo::kFeedback, 0.99f);
    rig.runner.Set(VDelayStereo::kHighCut, FrequencyV(18000.0));
    rig.runner.Set(VDelayStereo::kLowCut, FrequencyV(20.0));
    rig.Settle();
    rig.Run(SeededNoise(44100, 3, 4.0f), SeededNoise(44100, 4, 4.0f));
    const StereoSignal out = rig.Run(Signal(10 * 44100, 0.0f), Signal(10 * 44100, 0.0f));
    // The first echoes carry the loud input; the loop's own repeats stay bounded.
    const int n = 9 * 44100;
    // The check starts one second in. At a delay of about 5512 samples the sound has then gone
    // round the loop some eight times.
    EXPECT_LE(Peak(out.left.data() + 44100, n), 1.5);
    EXPECT_LE(Peak(out.right.data() + 44100, n), 1.5);
    // Still echoing after ten seconds, and decaying slowly.
    const double early = Rms(out.left.data(), 44100), late = Rms(out.left.data() + 9 * 44100, 44100);
    EXPECT_GT(late, 0.01);
    EXPECT_LT(late, early);
}

TEST(DelayNode, SumModeFeedsOneLineAndLeavingItKeepsBothSidesEchoing)
{
    DelayRig rig;
    rig.SetTempo(120.0f);
    rig.runner.Set(VDelayStereo::kTime, -1.0f);
    rig.runner.Set(VDelayStereo::kFeedback, 0.7f);
    rig.runner.Set(VDelayStereo::kSumInput, 1.0f);
    rig.Settle();
    EXPECT_EQ(rig.Voice().m_sumState, 1);
    // A click in the left input alone comes back on both sides at half level.
    StereoSignal out = rig.Run(Impulse(12000, 0.8f, 10), Signal(12000, 0.0f));
    EXPECT_EQ(PeakIndex(out.left), size_t(10 + 11025));
    EXPECT_EQ(PeakIndex(out.right), size_t(10 + 11025));
    // The mean of 0.8 and silence is 0.4. The factor 0.92 is what the 18 kHz cut passes of a
    // one-sample click at 44.1 kHz: 1 - exp(-2 pi * 18000 / 44100) = 0.923.
    EXPECT_NEAR(out.left[10 + 11025], 0.4f * 0.92f, 0.05f);
    EXPECT_EQ(out.left, out.right);

    // Off: the right line takes over the one line's echoes.
    rig.runner.Set(VDelayStereo::kSumInput, 0.0f);
    out = rig.Run(Signal(3 * 11025, 0.0f), Signal(3 * 11025, 0.0f));
    EXPECT_EQ(rig.Voice().m_sumState, 0);
    for (const Signal* side : {&out.left, &out.right})
    {
        // In this run the repeats fall at samples 10060, 21085 and 32110. The first window is
        // skipped, so the two that are checked were written after the switch, and the right line
        // has to carry on by itself.
        EXPECT_GT(Peak(side->data() + 11025, 11025), 0.1);
        EXPECT_GT(Peak(side->data() + 2 * 11025, 11025), 0.05);
    }
}

TEST(DelayNode, LeavingSumModeCopiesWhatLaterReadsCanReach)
{
    // Against a node whose whole left ring is copied by hand, while the time
    // then grows fourfold and the taps swing.
    DelayRig live, whole;
    for (DelayRig* rig : {&live, &whole})
    {
        rig->SetTempo(120.0f);
        rig->runner.Set(VDelayStereo::kTime, -1.0f);
        rig->runner.Set(VDelayStereo::kFeedback, 0.8f);
        rig->runner.Set(VDelayStereo::kSumInput, 1.0f);
        rig->Settle();
        rig->Run(SeededNoise(30000, 13, 0.5f), SeededNoise(30000, 14, 0.5f));
        rig->runner.Set(VDelayStereo::kSumInput, 0.0f);
        rig->runner.Set(VDelayStereo::kTime, 1.0f);
        // These settings take effect in the next run, so the hand copy below comes after the
        // summed input and before anything is processed with summing off.
        rig->runner.Set(VDelayStereo::kSwing, -0.7f);
    }
    auto& v = whole.Voice();
    std::copy_n(v.m_ring[0].Data(), v.m_ring[0].Size(), v.m_ring[1].Data());
    // Marks summing as already left, so this node does not make its own copy over the one made by
    // hand.
    v.m_sumState = 0;
    const Signal x = SeededNoise(5 * 44100, 15, 0.3f), y = SeededNoise(5 * 44100, 16, 0.3f);
    const StereoSignal a = live.Run(x, y), b = whole.Run(x, y);
    EXPECT_TRUE(BitExact(a.left, b.left));
    EXPECT_TRUE(BitExact(a.right, b.right));
    // Two beats at 120 BPM are 44100 samples. Reaching that length makes the reads go back far
    // into what was copied, and a copy that was too short would break the bit-exact match above.
    EXPECT_EQ(live.Voice().m_currentDelay, 4.0f * 11025.0f);
}

TEST(DelayNode, WetMixSetsDryAndWetGains)
{
    const struct
    {
        // Each gain is twice its share, held at 1: dry is 2 * (1 - mix) and wet is 2 * mix. At 0.3
        // the dry stays at 1 and the wet is 0.6; at 0.75 they are 0.5 and 1.
        float mix, dry, wet;
    } cases[] = {{0.0f, 1.0f, 0.0f}, {0.3f, 1.0f, 0.6f}, {0.5f, 1.0f, 1.0f}, {0.75f, 0.5f, 1.0f}, {1.0f, 0.0f, 1.0f}};
    for (const auto& c : cases)
    {
        DelayRig rig;
        rig.SetTempo(120.0f);
        rig.runner.Set(VDelayStereo::kTime, -1.0f);
        rig.runner.Set(VDelayStereo::kWetMix, c.mix);
        rig.Settle();
        EXPECT_EQ(rig.Voice().m_dry, c.dry) << c.mix;
        EXPECT_FLOAT_EQ(rig.Voice().m_wet, c.wet) << c.mix;
        // Before the echo the output is the dry input; the echo at the wet level.
        const Signal x = Concatenate(Sine(2000, 700.0, kRate, 0.02), Signal(11025, 0.0f));
        const StereoSignal out = rig.Run(x, x);
        // The echo starts 11025 samples in, so the first 2000 hold the dry signal alone.
        for (int i = 0; i < 2000; ++i)
            ASSERT_NEAR(out.left[size_t(i)], c.dry * x[size_t(i)], 1e-7f) << c.mix << " at " << i;
        const double echo = SettledSineAmplitude(Signal(out.left.begin() + 11025 + 200, out.left.begin() + 11025 + 1800),
                                                 700.0, kRate, 0);
        // The wet level is not the mix gain alone, since even the first echo passes both cuts,
        // open as they are here.
        EXPECT_NEAR(echo, 0.02 * c.wet * LoopResponse(20, 18000, 700, kRate), 2e-4) << c.mix;
    }
}

TEST(DelayNode, ResetClearsTheLineAndSilenceStaysFreeOfSubnormals)
{
    DelayRig rig;
    rig.runner.Set(VDelayStereo::kFeedback, 0.9f);
    rig.runner.Set(VDelayStereo::kTime, -3.0f);
    rig.Settle();
    rig.Run(SeededNoise(20000, 9, 0.5f), SeededNoise(20000, 10, 0.5f));
    {
        ScopedRealtimeCheck check("VDelayStereo reset");
        rig.runner.Reset();
    }
    EXPECT_EQ(rig.Voice().m_currentDelay, 5.0f);
    EXPECT_EQ(rig.Voice().m_sumState, 2);
    // Looks at every 97th sample to keep the check short. The odd step does not keep hitting the
    // same place in blocks of even length.
    for (std::uint32_t i = 0; i < rig.Voice().m_ring[0].Size(); i += 97)
        ASSERT_EQ(rig.Voice().m_ring[0][i], 0.0f);

    // The default cuts and a fast pair, each after a burst and ten seconds of silence.
    for (auto [low, high] : {std::pair{400.0, 4000.0}, {18000.0, 18000.0}, {20.0, 20.0}})
    {
        // A plain runner is used in place of the rig, so Swing and WetMix keep their port defaults
        // and the taps are uneven.
        EffectRunner runner(kDelay);
        runner.Set(VDelayStereo::kLowCut, FrequencyV(low));
        runner.Set(VDelayStereo::kHighCut, FrequencyV(high));
        runner.Set(VDelayStereo::kTime, -4.0f);
        runner.Set(VDelayStereo::kFeedback, 0.9f);
        EXPECT_EQ(DenormalRun(runner), 0) << low << "/" << high;
        auto& voice = runner.VoiceOf<VDelayStereo::Voice>();
        // Subnormal values are much slower to compute with on many processors. The filters and the
        // rings are checked besides the output, because a decaying loop could keep such values
        // going round inside.
        EXPECT_EQ(CountSubnormals({voice.m_highCut[0], voice.m_highCut[1], voice.m_lowCut[0], voice.m_lowCut[1]}), 0);
        int ringSubnormals = 0;
        for (std::uint32_t i = 0; i < voice.m_ring[0].Size(); ++i)
            ringSubnormals += IsSubnormal(voice.m_ring[0][i]) + IsSubnormal(voice.m_ring[1][i]);
        EXPECT_EQ(ringSubnormals, 0) << low << "/" << high;
    }
}
