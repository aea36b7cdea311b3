// The "Bloom" node: its port table, converters and catalogue entry, the
// model thresholds, the stereo offset and the 5 to 4000 ms hold, echoes on
// time in every model, each model's character (the digital hold, the
// bucket brigade's staircase, tape darkening on the first echo and the
// repeats), wow once per block, inverted repeats, freeze, reverse segments,
// ping-pong order, and silence after a burst.

#include "DelayAnalyticDesigns.h"
#include "EffectTestSupport.h"
#include "ScopedRealtimeCheck.h"
#include "VDSPBloom.h"
#include "VDSPNodeCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

using namespace VDSP;
using namespace TorvaTest;

namespace {

constexpr int kBloom = 45;
constexpr float kRate = 48000.0f; // 48 samples a millisecond
constexpr int kMs = 48;

// A Bloom node at 120 BPM with a note-valued time (-2: a sixteenth, 125 ms).
struct BloomRig
{
    explicit BloomRig(float model = 0.0f, float tone = 1.0f) : runner(kBloom, kRate, 512)
    {
        runner.Info().tempo = 120.0f;
        runner.Info().secondsPerBeat = 0.5f;
        runner.Set(VDSPBloom::kDelayModel, model);
        runner.Set(VDSPBloom::kDelayTone, tone);
        runner.Set(VDSPBloom::kTime, -2.0f);
    }
    VDSPBloom::Voice& Voice() { return runner.VoiceOf<VDSPBloom::Voice>(); }
    // A few silent blocks so the line's delay arrives from its 5 ms start.
    void Settle(int blocks = 8)
    {
        for (int b = 0; b < blocks; ++b) runner.Process(Signal(512, 0.0f), Signal(512, 0.0f));
    }
    StereoSignal Run(const Signal& l, const Signal& r) { return runner.Process(l, r); }
    StereoSignal Run(const Signal& both) { return runner.Process(both, both); }

    EffectRunner runner;
};

size_t PeakIndex(const float* x, size_t n)
{
    return size_t(std::max_element(x, x + n, [](float a, float b) { return std::fabs(a) < std::fabs(b); }) - x);
}
size_t PeakIndex(const Signal& x) { return PeakIndex(x.data(), x.size()); }


} // namespace

TEST(BloomNode, PortTableConvertersAndCatalogueEntry)
{
    const VDSPNodeCatalogue::Entry* entry = VDSPNodeCatalogue::Find(kBloom);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->nodeClass, VDSPBloom::TheClass());
    EXPECT_EQ(entry->nodeCount, 1);
    EffectRunner runner(kBloom);
    ExpectPortTable(runner.Node(), "VDSPBloom", "FX/A-Bloom",
                    {{"Delay Model", 0, 0, 1, "VDSPBloom::ConvertDelayMode"},
                     {"Slew Amount", 0, 0, 1, "VConvertPercentage"},
                     {"Ping Pong mode", 0, 0, 1, "VDSPBloom::ConvertPingPong"},
                     {"Time", -4, -4, 3, "VConvertTimeBeat"},
                     {"Sync", 1, 0, 1, "VConvertTimeBeat::ConvertMode"},
                     {"Delay Time Offset", 0.5f, 0, 1, "VConvertPercentage"},
                     {"Delay Width", 1, 0, 1, "VConvertPercentage"},
                     {"Feedback", 0, 0, 1, "VConvertPercentage"},
                     {"X-Feedback", 0, 0, 1, "VConvertPercentage"},
                     {"Feedback Phase", 0.5f, 0, 1, "VConvertPercentage"},
                     {"Feedback FX position", 0.5f, 0, 1, "VConvertPercentage"},
                     {"Delay Tone", 0, 0, 1, "VConvertPercentage"},
                     {"Freeze", 0, 0, 1, "VDSPBloom::ConvertFreeze"},
                     {"Playback Direction", 0, 0, 1, "VDSPBloom::ConvertDirection"}},
                    {"In1", "In2"}, {"Out1", "Out2"});
    EXPECT_EQ(runner.Node().GetVoiceCount(), 1);
    VDSPNode& node = runner.Node();
    EXPECT_EQ(node.GetControlIn(VDSPBloom::kTime)->GetModePtr(), node.GetControlIn(VDSPBloom::kSync)->GetValuePtr());
    VObjectRef<VObject> copied = node.Copy();
    auto* copy = static_cast<VDSPBloom*>(copied.get());
    EXPECT_EQ(copy->GetControlIn(VDSPBloom::kTime)->GetModePtr(), copy->GetControlIn(VDSPBloom::kSync)->GetValuePtr());

    // The model's texts follow the thresholds, with no item count, so the
    // port keeps its 0..1 range; names read back into their ranges.
    VDSPPortControlIn* model = node.GetControlIn(VDSPBloom::kDelayModel);
    EXPECT_EQ(model->EnumCount(), 0);
    const std::pair<float, const char*> texts[] = {
        {0.0f, "Digital"}, {0.2f, "Digital"}, {0.25f, "BBD"}, {0.74f, "BBD"}, {0.75f, "Tape"}, {1.0f, "Tape"}};
    for (auto [v, name] : texts)
    {
        char text[64];
        model->ConvertToText(v, text, sizeof text);
        EXPECT_STREQ(text, name) << v;
    }
    EXPECT_EQ(model->ConvertFromText("Tape"), 1.0f);
    EXPECT_EQ(model->ConvertFromText("bbd"), 0.5f);
    EXPECT_EQ(model->ConvertFromText("Digital"), 0.0f);
    EXPECT_EQ(model->ConvertFromText("0.3"), 0.3f);
    EXPECT_EQ(VDSPBloom::ConvertDelayMode::GetConvertor()->GetSnapValue(0.6f), 0.5f);

    // The three switches read their own words as 0 and 1.
    const struct
    {
        int port;
        const char *off, *on;
    } switches[] = {{VDSPBloom::kPingPong, "Stereo", "Pong"},
                    {VDSPBloom::kFreeze, "Liquid", "Freeze"},
                    {VDSPBloom::kPlaybackDirection, "Forward", "Reverse"}};
    for (const auto& s : switches)
    {
        VDSPPortControlIn* port = node.GetControlIn(s.port);
        EXPECT_EQ(port->ConvertFromText(s.off), 0.0f) << s.off;
        EXPECT_EQ(port->ConvertFromText(s.on), 1.0f) << s.on;
        char text[64];
        port->ConvertToText(1.0f, text, sizeof text);
        EXPECT_STREQ(text, s.on);
    }
}

TEST(BloomNode, ModelThresholdsPickTheActivePath)
{
    const struct
    {
        float value;
        VDSPBloom::Model model;
    } cases[] = {{0.0f, VDSPBloom::kDigital}, {0.2f, VDSPBloom::kDigital}, {0.25f, VDSPBloom::kBBD},
                 {0.74f, VDSPBloom::kBBD},    {0.75f, VDSPBloom::kTape},   {1.0f, VDSPBloom::kTape}};
    for (const auto& c : cases)
    {
        BloomRig rig(c.value);
        rig.Settle(1);
        auto& voice = rig.Voice();
        EXPECT_EQ(voice.m_model, c.model) << c.value;
        const DelayProcessor* expected = c.model == VDSPBloom::kDigital ? static_cast<DelayProcessor*>(&voice.m_digital)
                                         : c.model == VDSPBloom::kBBD   ? static_cast<DelayProcessor*>(&voice.m_bbd)
                                                                        : static_cast<DelayProcessor*>(&voice.m_tape);
        EXPECT_EQ(voice.m_active, expected) << c.value;
        // The main models share the line; the feedback processors have none.
        EXPECT_EQ(voice.m_digital.m_delayBuffer, &voice.m_buffer);
        EXPECT_EQ(voice.m_bbd.m_delayBuffer, &voice.m_buffer);
        EXPECT_EQ(voice.m_tape.m_delayBuffer, &voice.m_buffer);
        EXPECT_EQ(voice.m_digitalFeedback.m_delayBuffer, nullptr);
        EXPECT_EQ(voice.m_bbdFeedback.m_delayBuffer, nullptr);
        EXPECT_EQ(voice.m_buffer.m_feedbackProcessor, &voice);
        EXPECT_EQ(voice.m_buffer.m_feedbackProcessorPosition, DelayBuffer::kFeedbackOnly);
    }
}

TEST(BloomNode, OffsetSpreadsTheSidesAndTimesHoldToFiveToFourThousandMs)
{
    const struct
    {
        float sync, time, bpm, offset, left, right;
    } cases[] = {
        {1, -2, 120, 0.5f, 125, 125},   {1, -2, 120, 1.0f, 150, 100},  {1, -2, 120, 0.0f, 100, 150},
        {1, -2, 120, 0.51f, 126, 124},  {1, -2, 120, 0.49f, 124, 126}, // halves away from zero
        {1, -4, 200, 0.0f, 5, 43.75f},  // 18.75 ms - 25 ms is held at 5
        {1, 3, 20, 0.5f, 4000, 4000},   // 24 s
        {0, 3, 120, 1.0f, 4000, 3975},  // 4 s + 25 ms
        {0, -4, 120, 0.5f, 31.25f, 31.25f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "time " << c.time << " at " << c.bpm << ", offset " << c.offset);
        BloomRig rig;
        rig.runner.Info().secondsPerBeat = 60.0f / c.bpm;
        rig.runner.Set(VDSPBloom::kSync, c.sync);
        rig.runner.Set(VDSPBloom::kTime, c.time);
        rig.runner.Set(VDSPBloom::kDelayTimeOffset, c.offset);
        rig.Settle(1);
        EXPECT_FLOAT_EQ(rig.Voice().m_timeLeftMs, c.left);
        EXPECT_FLOAT_EQ(rig.Voice().m_timeRightMs, c.right);
        EXPECT_NEAR(rig.Voice().m_buffer.m_targetDelay[0], c.left * kMs, 0.01);
        EXPECT_NEAR(rig.Voice().m_buffer.m_targetDelay[1], c.right * kMs, 0.01);
    }
}

TEST(BloomNode, EveryModelEchoesOnTimeWithTheOffsetAndFeedbackZeroEchoesOnce)
{
    for (float model : {0.0f, 0.5f, 1.0f})
    {
        SCOPED_TRACE(testing::Message() << "model " << model);
        BloomRig rig(model, 1.0f);
        rig.runner.Set(VDSPBloom::kDelayTimeOffset, 1.0f); // left 150 ms, right 100 ms
        rig.Settle();
        const int n = 400 * kMs;
        const StereoSignal out = rig.Run(Impulse(n, 0.5f, 100), Impulse(n, 0.5f, 100));
        const long tolerance = model == 1.0f ? 2 : 0; // the tape's filters smear a click
        EXPECT_NEAR(double(PeakIndex(out.left)), 100 + 150 * kMs, tolerance);
        EXPECT_NEAR(double(PeakIndex(out.right)), 100 + 100 * kMs, tolerance);
        EXPECT_GT(Peak(out.left.data() + 100 + 150 * kMs - 5, 10), 0.15);
        // Feedback 0: nothing after the one echo.
        EXPECT_LT(Peak(out.left.data() + 100 + 250 * kMs, n - 100 - 250 * kMs), 0.01);
        EXPECT_LT(Peak(out.right.data() + 100 + 150 * kMs, n - 100 - 150 * kMs), 0.01);
    }
}

TEST(BloomNode, DigitalToneSetsTheHoldOfItsSteps)
{
    // Tone 0: 11025 Hz, tone 0.5: about 33521 Hz, tone 1: the stream's rate.
    // The hold counter restarts at 0, so a value is held for the whole
    // number of samples at or above rate / reduced rate.
    const struct
    {
        float tone;
        double run;
    } cases[] = {{0.0f, std::ceil(48000.0 / 11025.0)}, {0.5f, std::ceil(48000.0 / 33521.0)}, {1.0f, 1.0}};
    for (const auto& c : cases)
    {
        BloomRig rig(0.0f, c.tone);
        rig.Settle();
        // Noise: two held values in a row are almost never close.
        const StereoSignal out = rig.Run(SeededNoise(12000, 4, 0.5f));
        // Within a hold only the slow DC blockers move the value.
        int runs = 1;
        const int from = 125 * kMs + 500, to = 12000;
        for (int i = from + 1; i < to; ++i)
            runs += std::fabs(out.left[size_t(i)] - out.left[size_t(i - 1)]) > 2e-3f ? 1 : 0;
        EXPECT_NEAR(double(to - from) / runs, c.run, c.run * 0.05) << c.tone;
    }
}

TEST(BloomNode, BucketBrigadeEchoIsAStaircaseOfItsHoldPeriod)
{
    // Tone 0 is 256 stages: a 500 ms delay holds for 32 samples at any rate.
    BloomRig rig(0.5f, 0.0f);
    rig.runner.Set(VDSPBloom::kTime, 0.0f); // a quarter, 500 ms
    rig.Settle(60);
    const StereoSignal out = rig.Run(Sine(24000 + 9600, 200.0, kRate, 0.3));
    EXPECT_EQ(rig.Voice().m_bbd.m_holdPeriod[0], 32u);
    // Each new hold jumps; in between the output moves smoothly.
    std::map<int, int> jumpsByPhase;
    int jumps = 0;
    for (int i = 24000 + 1000; i < 24000 + 9600; ++i)
    {
        if (std::fabs(out.left[size_t(i)] - out.left[size_t(i - 1)]) > 0.02f)
        {
            ++jumpsByPhase[i % 32];
            ++jumps;
        }
    }
    ASSERT_GT(jumps, 8600 / 32 / 2);
    int most = 0;
    for (auto [phase, count] : jumpsByPhase) most = std::max(most, count);
    EXPECT_GE(most, jumps * 9 / 10);
}

TEST(BloomNode, TapeDarkensTheEchoAndDarkensEveryRepeatMore)
{
    // Tone 0 is the most worn tape: a 5 kHz low-pass on the output and a
    // 1 kHz one in the loop; tone 1 is clean: 15 kHz and 7.5 kHz.
    for (float tone : {0.0f, 1.0f})
    {
        SCOPED_TRACE(testing::Message() << "tone " << tone);
        const double age = 1.0 - tone;
        const double outputCutoff = std::pow(1.0 - age, 3.0) * 10000.0 + 5000.0;
        const double loopCutoff = 6500.0 * (1.0 - age) + 1000.0;
        for (double f : {2000.0, 6000.0})
        {
            BloomRig rig(1.0f, tone);
            rig.runner.Set(VDSPBloom::kDelayTimeOffset, 0.5f);
            rig.runner.Set(VDSPBloom::kFeedback, 0.8f);
            rig.runner.Set(VDSPBloom::kTime, -1.0f); // 250 ms
            // The wow stands still, so its pitch bend leaves the measure alone.
            rig.Settle(1);
            rig.Voice().m_tape.m_wowIncrement = 0.0f;
            rig.Settle(100);
            ASSERT_EQ(rig.Voice().m_buffer.m_feedbackFilter.m_currentCutoff, float(loopCutoff));
            const int d = 250 * kMs;
            const StereoSignal out = rig.Run(Concatenate(Sine(100 * kMs, f, kRate, 0.05), Signal(size_t(3 * d), 0.0f)));
            // The wow moves the echoes by at most 5 ms: measure inside them.
            const auto echo = [&](int k)
            { return SettledSineAmplitude(Signal(out.left.begin() + k * d + 10 * kMs, out.left.begin() + k * d + 85 * kMs),
                                          f, kRate, 0); };
            const double dark = Magnitude(Analytic(outputCutoff, 0.0, IIRFilter::LowPass, kRate), f, kRate);
            const double loop = Magnitude(Analytic(loopCutoff, 0.0, IIRFilter::LowPass, kRate), f, kRate);
            EXPECT_NEAR(DecibelsOf(echo(1) / 0.05), DecibelsOf(dark), 0.3) << f << " Hz";
            EXPECT_NEAR(DecibelsOf(echo(2) / echo(1)), DecibelsOf(0.8 * 0.8 * 1.5 * loop), 0.3) << f << " Hz";
        }
    }
}

TEST(BloomNode, TapeWowIsDrawnOncePerBlockAndRestsWhileFrozenOrReversed)
{
    BloomRig rig(1.0f, 0.0f); // the most worn tape: 1 to 5 ms of wow
    rig.Settle(1);
    auto& tape = rig.Voice().m_tape;
    tape.m_wowIncrement = 1.0f / kRate; // 1 Hz
    for (int block : {512, 64, 200})
    {
        rig.runner.SetBlockLength(block);
        for (int b = 0; b < 40; ++b)
        {
            const float before = tape.m_wowPhase;
            rig.Run(Signal(size_t(block), 0.0f));
            const float moved = tape.m_wowPhase - before;
            EXPECT_NEAR(moved < 0.0f ? moved + 1.0f : moved, float(block) / kRate, 1e-5f) << block;
            const float wow = rig.Voice().m_timeLeftMs - 125.0f;
            EXPECT_GE(wow, 1.0f);
            EXPECT_LE(wow, 5.0f);
            EXPECT_EQ(rig.Voice().m_timeRightMs, rig.Voice().m_timeLeftMs);
        }
    }
    for (int port : {VDSPBloom::kFreeze, VDSPBloom::kPlaybackDirection})
    {
        rig.runner.Set(port, 1.0f);
        const float before = tape.m_wowPhase;
        rig.Run(Signal(2048, 0.0f));
        EXPECT_EQ(tape.m_wowPhase, before);
        EXPECT_EQ(rig.Voice().m_timeLeftMs, 125.0f);
        rig.runner.Set(port, 0.0f);
    }
}

TEST(BloomNode, FeedbackPhaseBelowHalfInvertsEveryRepeat)
{
    for (float phase : {0.0f, 0.49f, 0.5f, 1.0f})
    {
        BloomRig rig(0.0f, 1.0f);
        rig.runner.Set(VDSPBloom::kFeedback, 0.7f);
        rig.runner.Set(VDSPBloom::kFeedbackPhase, phase);
        rig.Settle();
        const int d = 125 * kMs;
        const StereoSignal out = rig.Run(Impulse(4 * d, 0.5f, 100));
        const float sign = phase >= 0.5f ? 1.0f : -1.0f;
        for (int k = 1; k <= 3; ++k)
        {
            const size_t at = 100 + size_t(k) * size_t(d);
            const size_t peak = at - 10 + PeakIndex(out.left.data() + at - 10, 20);
            const float expected = k == 2 ? sign : 1.0f; // echo k carries sign^(k - 1)
            EXPECT_GT(out.left[peak] * expected, 0.01f)
                << "phase " << phase << ", echo " << k;
        }
    }
}

TEST(BloomNode, FreezeIgnoresTheInputAndKeepsTheLoopLevel)
{
    // Two nodes fill their lines alike, freeze, then hear different inputs.
    BloomRig a(0.0f, 1.0f), b(0.0f, 1.0f);
    for (BloomRig* rig : {&a, &b})
    {
        rig->runner.Set(VDSPBloom::kFeedback, 0.5f);
        rig->runner.Set(VDSPBloom::kTime, -1.0f); // 250 ms
        rig->Settle();
        rig->Run(SeededNoise(48000, 21, 0.5f), SeededNoise(48000, 22, 0.5f));
        rig->runner.Set(VDSPBloom::kFreeze, 1.0f);
    }
    const int n = 5 * 48000;
    const StereoSignal quiet = a.Run(Signal(size_t(n), 0.0f), Signal(size_t(n), 0.0f));
    const StereoSignal loud = b.Run(SeededNoise(n, 5, 1.0f), Sine(n, 440.0, kRate, 0.9));
    EXPECT_TRUE(BitExact(quiet.left, loud.left));
    EXPECT_TRUE(BitExact(quiet.right, loud.right));
    // The loop's level stays within 1 dB over five seconds.
    const double first = Rms(quiet.left.data(), 24000);
    ASSERT_GT(first, 0.05);
    for (int at = 24000; at + 24000 <= n; at += 24000)
        EXPECT_NEAR(DecibelsOf(Rms(quiet.left.data() + at, 24000) / first), 0.0, 1.0) << at;
    // A reset keeps the frozen loop; leaving freeze lets the input in again.
    {
        ScopedRealtimeCheck check("VDSPBloom reset");
        a.runner.Reset();
    }
    EXPECT_GT(Rms(a.Run(Signal(24000, 0.0f)).left.data(), 24000), 0.05);
    a.runner.Set(VDSPBloom::kFreeze, 0.0f);
    a.runner.Set(VDSPBloom::kFeedback, 0.0f);
    const StereoSignal after = a.Run(Impulse(24000, 0.5f, 100));
    EXPECT_EQ(PeakIndex(after.left.data() + 250 * kMs, 2000) + 250 * kMs, size_t(100 + 250 * kMs));
}

TEST(BloomNode, ReversePlaysEachSegmentBackwards)
{
    // Two clicks, a small then a large one, half-way back in the first
    // reverse segment's window come out large first.
    BloomRig rig(0.0f, 1.0f);
    rig.runner.Set(VDSPBloom::kTime, -3.0f); // 62.5 ms: 3000 samples
    rig.Settle();
    const int d = 3000, gap = 400, start = 20 * 512; // reverse begins at a block start
    Signal x(size_t(start), 0.0f);
    x[size_t(start - 3 * d / 2)] = 0.2f;
    x[size_t(start - 3 * d / 2 + gap)] = 0.6f;
    rig.Run(x);
    rig.runner.Set(VDSPBloom::kPlaybackDirection, 1.0f);
    const StereoSignal out = rig.Run(Signal(size_t(d), 0.0f));
    EXPECT_TRUE(rig.Voice().m_buffer.m_backwards);
    const size_t large = PeakIndex(out.left);
    EXPECT_NEAR(double(large), d / 2 - gap, 1.0);
    EXPECT_GT(out.left[large], 0.5f);
    const size_t small = large + 100 + PeakIndex(out.left.data() + large + 100, size_t(d) - large - 100);
    EXPECT_NEAR(double(small), d / 2, 1.0);
    EXPECT_NEAR(out.left[small], 0.2f, 0.02f);
}

TEST(BloomNode, PingPongSendsEchoesLeftThenRightThenLeft)
{
    BloomRig rig(0.0f, 1.0f);
    rig.runner.Set(VDSPBloom::kPingPong, 1.0f);
    rig.runner.Set(VDSPBloom::kFeedback, 0.8f);
    rig.Settle();
    const int d = 125 * kMs;
    const StereoSignal out = rig.Run(Impulse(4 * d, 0.8f, 100), Signal(size_t(4 * d), 0.0f));
    const auto at = [&](const Signal& s, int k) { return Peak(s.data() + 100 + k * d - 5, 10); };
    EXPECT_GT(at(out.left, 1), 0.3);
    EXPECT_LT(at(out.right, 1), 0.01);
    EXPECT_GT(at(out.right, 2), 0.3);
    EXPECT_LT(at(out.left, 2), 0.01);
    EXPECT_GT(at(out.left, 3), 0.1);
    EXPECT_LT(at(out.right, 3), 0.01);
}

TEST(BloomNode, SilenceAfterABurstHasNoSubnormalsInAnyModel)
{
    for (float model : {0.0f, 0.5f, 1.0f})
    {
        for (float tone : {0.0f, 1.0f})
        {
            EffectRunner runner(kBloom);
            runner.Set(VDSPBloom::kDelayModel, model);
            runner.Set(VDSPBloom::kDelayTone, tone);
            runner.Set(VDSPBloom::kFeedback, 0.8f);
            runner.Set(VDSPBloom::kCrossFeedback, 0.3f);
            EXPECT_EQ(DenormalRun(runner), 0) << "model " << model << ", tone " << tone;
            const DelayBuffer& line = runner.VoiceOf<VDSPBloom::Voice>().m_buffer;
            int ringSubnormals = 0;
            for (std::uint32_t i = 0; i < line.m_ring[0].Size(); ++i)
                ringSubnormals += IsSubnormal(line.m_ring[0][i]) + IsSubnormal(line.m_ring[1][i]);
            EXPECT_EQ(ringSubnormals, 0) << "model " << model << ", tone " << tone;
            EXPECT_EQ(CountSubnormals({line.m_feedbackFilter.m_outputHistory[0], line.m_feedbackFilter.m_outputHistory[1],
                                       line.m_feedbackFilter.m_outputHistory[2], line.m_feedbackFilter.m_outputHistory[3]}),
                      0);
        }
    }
}
