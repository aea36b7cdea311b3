// The sampler on the audio thread: starts, pre-roll, timed and looped takes,
// quiet stops, streaming in pooled blocks, meters, thru and error codes. Every
// sub-block is fed from a counted test audio thread.
#include "SamplerTestSupport.h"

#include <sys/resource.h>

#include <cmath>

namespace TorvaTest {
namespace {

using VFoundation::VValue;

// These tests share a pattern: messages set the mode, Feed plays frames in sub-blocks, and Collect
// hands over the takes and notices that arrived since the collect before it.
class SamplerRecording : public SamplerTest
{
protected:
    void SetUp() override
    {
        SamplerTest::SetUp();
        RecordFromInputs();
        // Takes away what the setup itself posted, so a test that counts notices begins at zero.
        Collect();
    }
    // Sets a take length in seconds that stands for a whole number of frames. The extra half frame
    // guards against float rounding: 100 frames become 100.5 / 44100 s, which truncates back to
    // 100, where a bare 100 / 44100 could come out as 99.
    void SecondsTake(uint32_t frames)
    {
        Send(MT::e_samplerSetBeatsMode, {VValue(false)});
        Send(MT::e_samplerSetRecordTimeSecs, {VValue((static_cast<float>(frames) + 0.5f) / 44100.0f)});
    }
    // The last `m` frames before the start, faded in by the pre-roll law:
    // gain 0.99999 at the newest frame, 1 - g multiplied by c for the next h
    // older frames, then g divided by c, with c^h = 50000.
    static std::vector<float> Faded(const std::vector<float>& before, uint32_t m)
    {
        // Needs m of at least 2, since h divides below, and a `before` of at least m frames, since
        // its index is unsigned and would wrap.
        std::vector<float> out(m);
        const uint32_t h = m / 2;
        // For m = 44, h is 22 and c about 1.635. Twenty-two steps take 1 - g from 0.00001 to 0.5,
        // so the two halves of the curve meet at gain 0.5. The oldest frame, 43 back, ends near
        // 0.000016.
        const double c = std::pow(50000.0, 1.0 / h);
        for (uint32_t d = 0; d < m; ++d)
        {
            // d is the age of a frame, 0 for the newest. The gain starts over at the newest frame
            // for each d and takes d steps back, so d = 22 has seen just the first branch and d =
            // 23 is the first to see a division.
            double g = 0.99999;
            for (uint32_t k = 0; k < d; ++k) g = k < h ? 1.0 - (1.0 - g) * c : g / c;
            out[m - 1 - d] = static_cast<float>(before[before.size() - 1 - d] * g);
        }
        return out;
    }
    // The margin grows with the wanted value; a wanted 0 must match exactly unless a tolerance is
    // given. A failed assertion leaves this helper at the first bad frame, but the calling test
    // goes on.
    static void ExpectFrames(const std::vector<float>& got, const std::vector<float>& want, double tolerance = 0.0)
    {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], want[i], tolerance + 1e-6 * std::fabs(want[i])) << "frame " << i;
    }
    TimeInfo& Time() { return m_torva->GetTransportTimeInfo(); }
};

TEST_F(SamplerRecording, ImmediateTakesStartWithTheFadedPreRollButTheVeryFirstHasNone)
{
    Send(MT::e_samplerSetStartMode, {VValue(SD::kStartMIDI)}); // then back: a free take
    Send(MT::e_samplerSetStartMode, {VValue(SD::kStartImmediate)});
    Send(MT::e_samplerSetTimedMode, {VValue(SD::kTimedFree)});
    const std::vector<float> left = Ramp(96), right = Ramp(96, 1, -1.0f);
    // Nothing has been fed yet, so there are no earlier frames to fade in and the take is exactly
    // the 64 fed below.
    Send(MT::e_samplerSetArmed);
    Feed(Slice(left, 0, 64), Slice(right, 0, 64));
    Send(MT::e_samplerStopRecord);
    TakeCollector& first = Collect();
    ASSERT_EQ(first.takes.size(), 1u);
    ExpectFrames(first.takes[0].left, Slice(left, 0, 64));
    ExpectFrames(first.takes[0].right, Slice(right, 0, 64));
    EXPECT_EQ(first.notices.Find(MT::e_samplerTakeStopped)->value[1], 64.0);

    Send(MT::e_samplerSetArmed);
    // The pre-roll of this take comes from the sub-block fed during the first one: frames 20 to 63
    // of the ramp, the 44 before frame 64.
    Feed(Slice(left, 64, 32), Slice(right, 64, 32));
    EXPECT_EQ(sampler->GetRecorded(), 32u) << "the pre-roll does not count";
    Send(MT::e_samplerStopRecord);
    TakeCollector& second = Collect();
    ASSERT_EQ(second.takes.count(1), 1u);
    const TakeCollector::Take& take = second.takes[1];
    ASSERT_EQ(take.left.size(), 44u + 32u) << "44 frames of pre-roll at 44.1 kHz, then the sub-block";
    EXPECT_EQ(take.blocks, (std::vector<uint32_t>{64, 12})) << "blocks fill up; the last goes at the stop";
    ExpectFrames(Slice(take.left, 0, 44), Faded(Slice(left, 0, 64), 44));
    ExpectFrames(Slice(take.right, 0, 44), Faded(Slice(right, 0, 64), 44));
    ExpectFrames(Slice(take.left, 44, 32), Slice(left, 64, 32));
    // The newest frame keeps almost full gain.
    EXPECT_NEAR(take.left[43], left[63] * 0.99999f, 1e-9);
}

TEST_F(SamplerRecording, AThresholdCrossingInsideASubBlockStartsTheTakeThere)
{
    Send(MT::e_samplerSetStartMode, {VValue(SD::kStartThreshold)});
    Send(MT::e_samplerSetArmed);
    std::vector<float> signal = Constant(96, 0.01f);
    // 0.01 lies under the start threshold and 0.5 over it, so the crossing is at frame 74 and 96 -
    // 74 = 22 frames are recorded.
    for (uint32_t i = 64 + 10; i < 96; ++i) signal[i] = 0.5f;
    Feed(signal);
    EXPECT_EQ(sampler->GetRecorded(), 22u);
    Send(MT::e_samplerStopRecord);
    TakeCollector& seen = Collect();
    ASSERT_TRUE(seen.notices.Find(MT::e_samplerStartThresholdCrossed));
    EXPECT_EQ(seen.notices.Find(MT::e_samplerStartThresholdCrossed)->value[0], 0.0);
    ASSERT_EQ(seen.takes.size(), 1u);
    const auto& take = seen.takes[0];
    ASSERT_EQ(take.left.size(), 44u + 22u);
    // The pre-roll is frames 30 to 73, which reaches back into audio fed before frame 64. The
    // sampler therefore has to keep a history while it is armed and not yet recording.
    ExpectFrames(Slice(take.left, 0, 44), Faded(Slice(signal, 0, 74), 44));
    ExpectFrames(Slice(take.left, 44, 22), Slice(signal, 74, 22));
}

TEST_F(SamplerRecording, TimedTakesEndInsideTheSubBlockAndLoopsStartTheNextOneThere)
{
    SecondsTake(100);
    Send(MT::e_samplerSetArmed);
    const std::vector<float> signal = Ramp(128);
    Feed(signal);
    TakeCollector& timed = Collect();
    ASSERT_EQ(timed.takes.size(), 1u);
    // The take ends at frame 100 though 128 were fed. The other 28 belong to no take, as this mode
    // does not loop.
    ExpectFrames(timed.takes[0].left, Slice(signal, 0, 100));
    ASSERT_TRUE(timed.notices.Find(MT::e_samplerTakeStopped));
    EXPECT_EQ(timed.notices.Find(MT::e_samplerTakeStopped)->value[1], 100.0);
    EXPECT_EQ(sampler->GetState(), Sampler::kIdle);
    EXPECT_EQ(sampler->GetTakeCount(), 1u);

    Send(MT::e_samplerSetTimedMode, {VValue(SD::kTimedLoop)});
    Send(MT::e_samplerSetArmed);
    // 256 frames split into takes of 100, 100 and 56, numbered 1 to 3 because the timed take above
    // was 0.
    const std::vector<float> next = Ramp(256, 1000);
    Feed(next);
    EXPECT_EQ(sampler->GetState(), Sampler::kRecording);
    // Stopped early, a timed take still reports its full length.
    Send(MT::e_samplerStopRecord);
    TakeCollector& loop = Collect();
    ASSERT_EQ(loop.notices.CountOf(MT::e_samplerTakeStopped), 3);
    EXPECT_EQ(loop.notices.At(loop.notices.Count() - 2).value[1], 100.0);
    ASSERT_EQ(loop.takes.count(1), 1u);
    ASSERT_EQ(loop.takes.count(3), 1u);
    ExpectFrames(Slice(loop.takes[1].left, 44, 100), Slice(next, 0, 100));
    // No pre-roll: each take follows on.
    ExpectFrames(loop.takes[2].left, Slice(next, 100, 100));
    ExpectFrames(loop.takes[3].left, Slice(next, 200, 56));
}

TEST_F(SamplerRecording, HostModeStartsAtTheNextBarAndEndsWithTheTransport)
{
    Send(MT::e_samplerSetStartMode, {VValue(SD::kStartHost)});
    Send(MT::e_samplerSetTimedMode, {VValue(SD::kTimedFree)});
    Send(MT::e_samplerSetArmed);
    Time().SetPlaying(true);
    Time().SetTransportChanged(false);
    Time().SetSubBlockStart(0.0);
    // The bar line falls 40 frames into the feed, so of the 64 frames the last 24 are recorded.
    Time().SetSamplesToNextBar(40);
    const std::vector<float> signal = Ramp(64);
    Feed(signal);
    EXPECT_EQ(sampler->GetState(), Sampler::kRecording);
    EXPECT_EQ(sampler->GetRecorded(), 24u);

    Time().SetPlaying(false);
    Time().SetTransportChanged(true);
    // These 32 frames arrive with the transport already stopped. They are not added to the take,
    // whose length stays 24.
    Feed(Ramp(32));
    EXPECT_EQ(sampler->GetState(), Sampler::kArmed) << "stopped and armed for the next bar";
    TakeCollector& seen = Collect();
    EXPECT_EQ(seen.notices.Find(MT::e_samplerTakeStopped)->value[1], 24.0);
    ASSERT_EQ(seen.takes.size(), 1u);
    // No pre-roll at a bar line.
    ExpectFrames(seen.takes[0].left, Slice(signal, 40, 24));
    Time().SetTransportChanged(false);
}

TEST_F(SamplerRecording, ANoteOnStartsAMIDITakeAtItsOffsetEvenWithVelocityZero)
{
    Send(MT::e_samplerSetStartMode, {VValue(SD::kStartMIDI)});
    Send(MT::e_samplerSetArmed);
    const std::vector<float> signal = Ramp(64);
    // The last argument is the offset in the block. Neither the controller (0xB0) nor the note-off
    // (0x80) leaves a pending start, and -1 stands for none.
    OnAudioThread("Sampler::ProcessMIDI", [&] {
        sampler->ProcessMIDI(0xB0, 0, 7, 100, 2); // a controller changes nothing
        sampler->ProcessMIDI(0x80, 0, 60, 0, 3);
    });
    EXPECT_EQ(sampler->GetPendingStart(), -1);
    OnAudioThread("Sampler::ProcessMIDI", [&] {
        // MIDI convention reads a note-on with velocity 0 as a note-off, yet here it starts the
        // take. The first note wins: the start stays at 37 although another note follows at 50.
        sampler->ProcessMIDI(0x90, 9, 61, 0, 37);
        sampler->ProcessMIDI(0x90, 0, 62, 90, 50); // a later note of the same block
    });
    Feed(signal);
    Send(MT::e_samplerStopRecord);
    TakeCollector& seen = Collect();
    ASSERT_EQ(seen.takes.size(), 1u);
    // The size check also shows that no pre-roll was put in front: 64 - 37 = 27 frames.
    ExpectFrames(seen.takes[0].left, Slice(signal, 37, 27));
}

TEST_F(SamplerRecording, AQuarterSecondOfQuietEndsAThresholdTakeAndRearmsUnlessTheStopThresholdIsZero)
{
    Send(MT::e_samplerSetStartMode, {VValue(SD::kStartThreshold)});
    for (const float stop : {0.00562f, 0.0f})
    {
        SCOPED_TRACE(stop);
        Send(MT::e_samplerSetStopThreshold02, {VValue(stop)});
        Send(MT::e_samplerSetArmed);
        // A quarter second at 44.1 kHz is 11025 frames and the quiet tail has 11100, 75 more than
        // needed. Its level of 0.001 is below the stop threshold of the first pass but above the
        // zero of the second, which therefore finds no quiet.
        std::vector<float> signal = Constant(16 + 100 + 11100, 0.001f);
        for (uint32_t i = 16; i < 116; ++i) signal[i] = 0.5f;
        Feed(signal);
        TakeCollector& seen = Collect();
        if (stop > 0.0f)
        {
            EXPECT_EQ(sampler->GetState(), Sampler::kArmed);
            ASSERT_TRUE(seen.notices.Find(MT::e_samplerTakeStopped));
            EXPECT_EQ(seen.notices.Find(MT::e_samplerTakeStopped)->value[1], 100.0)
                << "the quiet tail is not part of the take";
        }
        else
        {
            EXPECT_EQ(sampler->GetState(), Sampler::kRecording);
            EXPECT_EQ(seen.notices.CountOf(MT::e_samplerTakeStopped), 0);
            Send(MT::e_samplerStopRecord);
        }
        Collect();
    }
}

TEST_F(SamplerRecording, FramesStreamIn64FrameBlocksWithTheirTakeIndex)
{
    Send(MT::e_samplerSetTimedMode, {VValue(SD::kTimedFree)});
    Send(MT::e_samplerSetArmed);
    const std::vector<float> signal = Ramp(400);
    // Sub-blocks of 200 frames do not line up with the 64-frame blocks, so they have to be split:
    // 400 = 6 x 64 + 16, and the 16 stay in the open block.
    Feed(signal, signal, 200);
    EXPECT_EQ(Collect().takes[0].blocks, (std::vector<uint32_t>{64, 64, 64, 64, 64, 64})) << "full blocks only";
    // These 16 join the 16 that are waiting, which makes the block of 32 sent at the stop.
    Feed(Slice(signal, 0, 16));
    Send(MT::e_samplerStopRecord);
    EXPECT_EQ(Collect().takes[0].blocks, (std::vector<uint32_t>{32})) << "the rest at the stop";
    Send(MT::e_samplerSetArmed);
    Feed(signal, signal, 200);
    Send(MT::e_samplerStopRecord);
    TakeCollector& seen = Collect();
    ASSERT_EQ(seen.takes.size(), 1u);
    ASSERT_EQ(seen.takes.count(1), 1u) << "the second take's index";
    // 44 frames of pre-roll and 400 fed make 444 = 6 x 64 + 60.
    EXPECT_EQ(seen.takes[1].blocks, (std::vector<uint32_t>{64, 64, 64, 64, 64, 64, 60}));
    EXPECT_EQ(seen.takes[1].channels, 2u);
    ExpectFrames(Slice(seen.takes[1].left, 44, 400), signal);
    EXPECT_EQ(memory->GetAvailableSampleBlocks(), SampleBlock::TheClass()->ExistingCount()) << "every block came back";

    // Mono: one channel per block, the right input in the second-channel mode.
    Send(MT::e_samplerSetMonoMode, {VValue(SD::kChannelSecond)});
    Send(MT::e_samplerSetArmed);
    Feed(Constant(32, 0.1f), Ramp(32));
    Send(MT::e_samplerStopRecord);
    TakeCollector& mono = Collect();
    // The change of channel mode starts the take index again at 0. It does not drop the history,
    // since this take still has its 44 frames of pre-roll.
    ASSERT_EQ(mono.takes.count(0), 1u);
    EXPECT_EQ(mono.takes[0].channels, 1u);
    ASSERT_EQ(mono.takes[0].left.size(), 44u + 32u);
    ExpectFrames(Slice(mono.takes[0].left, 44, 32), Ramp(32));
}

TEST_F(SamplerRecording, MetersFollowTheChannelModeAndTheInputGain)
{
    struct Case
    {
        SD::SamplerChannelMode mode;
        float gain;
        float wantLeft, wantRight;
    } cases[] = {{SD::kChannelStereo, 1.0f, 0.0f, 0.5f},
                 {SD::kChannelStereo, 0.5f, 0.0f, 0.25f},
                 {SD::kChannelFirst, 1.0f, 0.0f, 0.0f},
                 {SD::kChannelSecond, 2.0f, 1.0f, 1.0f}};
    std::vector<float> right = Constant(32, 0.0f);
    // A negative peak, so the meter has to work on the magnitude. Halves and quarters are exact in
    // float, which lets the levels be compared with no margin.
    right[7] = -0.5f;
    for (const Case& c : cases)
    {
        Send(MT::e_samplerSetMonoMode, {VValue(c.mode)});
        Send(MT::e_samplerSetInputGain01, {VValue(c.gain)});
        // The levels hold their peak, so without this the 0.5 of the first row would hide the 0.25
        // of the second.
        sampler->ClearMeters();
        Feed(Constant(32, 0.0f), right);
        float left = -1, rightLevel = -1;
        bool start = true, stop = true;
        sampler->GetMeterLevels(left, rightLevel, start, stop);
        EXPECT_EQ(left, c.wantLeft) << c.mode << " " << c.gain;
        EXPECT_EQ(rightLevel, c.wantRight) << c.mode << " " << c.gain;
        // The two flags tell whether the level is over the start threshold (0.1) and the stop
        // threshold (0.00562). The right level can stand for both channels because it is not below
        // the left one in these rows.
        EXPECT_EQ(start, c.wantRight > 0.1f);
        EXPECT_EQ(stop, c.wantRight > 0.00562f);
    }
    Feed(Constant(32, 0.0f));
    float left = 0, rightLevel = 0;
    bool start = false, stop = false;
    sampler->GetMeterLevels(left, rightLevel, start, stop);
    EXPECT_EQ(left, 1.0f) << "held until cleared";
}

TEST_F(SamplerRecording, ThruAddsTheRecordedSignalToTheMainOutputsButNeverWhenRecordingMaster)
{
    struct Case
    {
        int32_t source;
        SD::SamplerChannelMode mode;
        float want0, want1;
    } cases[] = {{38, SD::kChannelStereo, 0.25f, -0.125f},
                 {38, SD::kChannelFirst, 0.25f, 0.25f},
                 {38, SD::kChannelSecond, -0.125f, -0.125f},
                 {2, SD::kChannelStereo, 0.0f, 0.0f}, // sub output 1 is silent here
                 {1, SD::kChannelStereo, 0.0f, 0.0f}};
    Send(MT::e_samplerSetThruMode, {VValue(true)});
    // Thru is the recorded signal times this gain: inputs of 0.5 and -0.25 give 0.25 and -0.125.
    // The single-channel modes put their one channel on both outputs.
    Send(MT::e_samplerSetOutputGain01, {VValue(0.5f)});
    for (const Case& c : cases)
    {
        Send(MT::e_samplerSetMonoMode, {VValue(c.mode)});
        Send(MT::e_samplerSetRecordSource, {VValue(c.source)});
        // Thru adds to what an output already holds, so the buffers go back to zero for each row;
        // otherwise the row before would be counted in.
        for (auto& channel : outputs) std::fill(channel.begin(), channel.begin() + 32, 0.0f);
        Feed(Constant(32, 0.5f), Constant(32, -0.25f));
        EXPECT_EQ(outputs[0][5], c.want0) << c.source << " " << c.mode;
        EXPECT_EQ(outputs[1][5], c.want1) << c.source << " " << c.mode;
    }
    // Sub output 1 carries sound: its thru reaches the main pair.
    Send(MT::e_samplerSetMonoMode, {VValue(SD::kChannelStereo)});
    Send(MT::e_samplerSetRecordSource, {VValue(2)});
    for (auto& channel : outputs) std::fill(channel.begin(), channel.begin() + 32, 0.0f);
    std::fill(outputs[2].begin(), outputs[2].begin() + 32, 0.5f);
    Feed(Constant(32, 0.0f));
    EXPECT_EQ(outputs[0][5], 0.25f);
    EXPECT_EQ(outputs[2][5], 0.5f) << "the source itself is untouched";
}

TEST_F(SamplerRecording, BadSubBlocksAndAnEmptyPoolPostTheirCodesAndTheTakeGoesOn)
{
    float* in[2] = {outputs[0].data(), outputs[1].data()};
    float* out[Sampler::kNumSourceChannels];
    for (uint32_t c = 0; c < Sampler::kNumSourceChannels; ++c) out[c] = outputs[c].data();
    bool results[3] = {true, true, true};
    OnAudioThread("Sampler::ProcessSamples", [&] {
        // A refused call returns false and posts one notice with its code: three channels, or one
        // frame more than kWorkFrames, give 2, and zero frames give 3.
        results[0] = sampler->ProcessSamples(in, out, 32, 3);
        results[1] = sampler->ProcessSamples(in, out, Sampler::kWorkFrames + 1, 2);
        results[2] = sampler->ProcessSamples(in, out, 0, 2);
    });
    EXPECT_FALSE(results[0] || results[1] || results[2]);
    const MessageRecord& errors = Collect().notices;
    ASSERT_EQ(errors.Count(), 3);
    EXPECT_EQ(errors.At(0).value[0], 2.0);
    EXPECT_EQ(errors.At(1).value[0], 2.0);
    EXPECT_EQ(errors.At(2).value[0], 3.0);

    Send(MT::e_samplerSetTimedMode, {VValue(SD::kTimedFree)});
    Send(MT::e_samplerSetArmed);
    Feed(Ramp(32));
    // The references in this vector keep the blocks away from the sampler until they are returned
    // below.
    std::vector<VFoundation::VObjectRef<SampleBlock>> taken;
    while (VFoundation::VObjectRef<SampleBlock> block = memory->PullSampleBlock()) taken.push_back(block);
    Feed(Ramp(64, 33)); // the first half fills the open block, the second finds none
    for (auto& block : taken) memory->ReturnSampleBlock(block);
    // The ramp goes on at 97, so lost frames show as a jump in the values: 33 to 64 filled the
    // open block and 65 to 96 found no block.
    Feed(Ramp(32, 97));
    EXPECT_EQ(sampler->GetState(), Sampler::kRecording);
    // The counter goes by the frames that passed, 32 + 64 + 32 = 128, not by the 96 that reached
    // the take.
    EXPECT_EQ(sampler->GetRecorded(), 128u);
    Send(MT::e_samplerStopRecord);
    TakeCollector& seen = Collect();
    ASSERT_TRUE(seen.notices.Find(MT::e_displayErrorMessage));
    EXPECT_EQ(seen.notices.Find(MT::e_displayErrorMessage)->value[0], 1.0);
    ASSERT_EQ(seen.takes[0].left.size(), 96u) << "a gap where the pool was empty";
    ExpectFrames(Slice(seen.takes[0].left, 0, 64), Ramp(64));
    ExpectFrames(Slice(seen.takes[0].left, 64, 32), Ramp(32, 97));
}

// The work buffers take pages only as far as the block size reaches, and
// those are backed before the audio thread gets there: a sub-block past the
// backed frames faults (the count sees it), one within them never does.
TEST_F(SamplerRecording, ASubBlockWithinTheBlockSizeFaultsNoPage)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory takes first-touch faults of its own";
#endif
    const auto faultsFor = [&](uint32_t frames) {
        // Built before the first count, so the fresh pages of the ramp itself are not charged to
        // the sampler.
        const std::vector<float> ramp = Ramp(frames);
        float* in[2] = {const_cast<float*>(ramp.data()), const_cast<float*>(ramp.data())};
        float* out[Sampler::kNumSourceChannels];
        for (uint32_t c = 0; c < Sampler::kNumSourceChannels; ++c) out[c] = outputs[c].data();
        // Counted on this thread, whose stack is long in use (a fresh
        // thread's stack would fault of its own), and outside the real-time
        // guard, which would take the count's system call for the block's.
        rusage before{}, after{};
        getrusage(RUSAGE_THREAD, &before);
        const bool processed = sampler->ProcessSamples(in, out, frames, 2);
        getrusage(RUSAGE_THREAD, &after);
        EXPECT_TRUE(processed);
        return (after.ru_minflt + after.ru_majflt) - (before.ru_minflt + before.ru_majflt);
    };
    // The control for the check below: it shows that the count does see a fault when frames beyond
    // the backed ones are touched.
    EXPECT_GT(faultsFor(16384), 0) << "frames past the backed ones are fresh pages";
    // The kernel may move a page now and then: each attempt backs frames no
    // block has reached yet.
    long faults = -1;
    for (uint32_t attempt = 0; attempt < 3 && faults != 0; ++attempt)
    {
        // 32768, 49152, then 65536: each try is larger than what was processed before, so its
        // upper frames were backed by SetBlockSize but not yet touched by a call. Trying the same
        // size again would pass even if nothing had been backed.
        const uint32_t frames = 32768 + 16384 * attempt;
        sampler->SetBlockSize(static_cast<int32_t>(frames));
        faults = faultsFor(frames);
    }
    EXPECT_EQ(faults, 0);
}

TEST_F(SamplerRecording, TheEditorReadsAndRefillsWhileATakeRecords)
{
    Send(MT::e_samplerSetTimedMode, {VValue(SD::kTimedFree)});
    Send(MT::e_samplerSetArmed);
    std::atomic<bool> done{false};
    // A plain integer is enough: the editor thread alone adds to it until it is joined, and the
    // test adds the rest afterwards.
    uint64_t frames = 0;
    std::thread editor([&] {
        while (!done.load())
        {
            float left, right;
            bool start, stop;
            sampler->GetMeterLevels(left, right, start, stop);
            (void)sampler->GetState();
            (void)sampler->GetRecordSource();
            (void)sampler->GetTakeCount();
            // Emptied before each flush, so the frames of a block enter the sum once.
            collector->Clear();
            m_torva->GetMessagePort()->FlushEditorMessagesToSpecificHandler(collector.get());
            for (auto& [index, take] : collector->takes) frames += take.left.size();
            memory->DoPoolAllocation();
            if (sampler->GetRecorded() > 100000) sampler->ClearMeters();
        }
    });
    const std::vector<float> signal = Constant(32, 0.25f);
    std::thread audio([&] {
        ScopedRealtimeCheck check("recording beside the editor");
        float* in[2] = {const_cast<float*>(signal.data()), const_cast<float*>(signal.data())};
        float* out[Sampler::kNumSourceChannels];
        for (uint32_t c = 0; c < Sampler::kNumSourceChannels; ++c) out[c] = outputs[c].data();
        for (int i = 0; i < 20000; ++i) sampler->ProcessSamples(in, out, 32, 2);
    });
    // The audio thread ends first, so the editor keeps emptying the port and refilling the pool
    // for as long as frames come. The Collect below picks up what its last flush missed.
    audio.join();
    done.store(true);
    editor.join();
    Collect();
    for (auto& [index, take] : collector->takes) frames += take.left.size();
    EXPECT_EQ(sampler->GetRecorded(), 640000u);
    // The sum may be smaller than the 20000 x 32 frames processed, because frames are lost
    // whenever the pool is empty as a new block is needed. The recorded count stays exact even
    // then.
    EXPECT_LE(frames, 640000u);
    EXPECT_GT(frames, 0u);
}

} // namespace
} // namespace TorvaTest
