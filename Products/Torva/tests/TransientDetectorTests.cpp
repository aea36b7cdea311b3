// Transient detection on hits written by sox and by the test.

#include "LayerTestSupport.h"
#include "ToolRunner.h"
#include "TransientDetector.h"
#include "VAudioBuffer.h"
#include "VFloatVector.h"
#include "VSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using Point = TransientDetector::TransientPoint;

namespace {

// A float buffer of `channels` x `frames`, every channel given by fill(channel, frame).
template <class Fill>
const VAudio::VAudioBuffer& MakeBuffer(unsigned channels, unsigned frames, Fill fill)
{
    // Kept for the whole test program: tests hold only references.
    static std::vector<VFoundation::VObjectRef<VAudio::VAudioBuffer>> made;
    // The vector may reallocate as it grows, but it holds references to heap objects, so buffers
    // handed out earlier stay where they are.
    made.push_back(VFoundation::MakeRef<VAudio::VAudioBuffer>());
    VAudio::VAudioBuffer& buffer = *made.back();
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
    // this function returns a reference.
    EXPECT_TRUE(buffer.Init(VAudio::VAudioBuffer::kAudioFormatFloat, channels, frames, 44100.0f, 32, false, 0, true));
    for (unsigned c = 0; c < channels; ++c)
    {
        float* data = buffer.MutableChanDataAsFloat32s(c);
        // Frames are filled in ascending order, one channel after another, which matters to a fill
        // with state of its own, such as the random generator below.
        for (unsigned i = 0; i < frames; ++i) data[i] = fill(c, i);
    }
    return buffer;
}

// Decaying noise bursts, as drum hits, starting at the given frames.
float Hits(const std::vector<unsigned>& starts, unsigned i, float level = 0.8f)
{
    // Overlapping hits add up. With starts 4000 and 4300, frame 4300 gets the first hit at
    // exp(-0.5), about 0.61 of its level, plus the second at full level.
    float value = 0.0f;
    for (unsigned start : starts)
        if (i >= start && i < start + 4000)
        {
            // Noise fixed by the frame, so that two channels can cancel.
            const uint32_t hash = (i + 1) * 2654435761u;
            // The top 16 bits of the hash give 0 to 65535, so the noise runs from -1 to just under
            // 1. By the cut at 4000 frames the envelope has fallen to about 0.0013.
            value += level * std::exp(-static_cast<float>(i - start) / 600.0f) *
                     (static_cast<float>(hash >> 16) / 32768.0f - 1.0f);
        }
    return value;
}

// Without a detector each call starts from a fresh one. A detector passed in is initialised again
// here but remains the same object, which lets a test see what carries over from an earlier run.
std::vector<Point> Detect(const VAudio::VAudioBuffer& buffer, TransientDetector* detector = nullptr)
{
    TransientDetector own;
    TransientDetector& d = detector ? *detector : own;
    d.Initialize(1.0f, 1024, 12.5f, 100, 0.0025f, 3.0f, 0.0014f);
    std::vector<Point> points;
    d.Process(buffer, points, AudioFileMarkers());
    return points;
}

void ExpectOnsetsNear(const std::vector<Point>& points, const std::vector<unsigned>& truth)
{
    // A failed ASSERT leaves only this helper, not the calling test. It guards the indexing of
    // points below.
    ASSERT_EQ(points.size(), truth.size());
    // For a hit at 11025 the grid frame is 86 * 128 = 11008, so positions from 10880 to 11136
    // pass.
    for (size_t i = 0; i < truth.size(); ++i)
    {
        // Positions lie on the hop grid: within one hop of the hit's grid frame.
        EXPECT_NEAR(points[i].position, static_cast<double>(truth[i] / 128 * 128), 128.0) << "onset " << i;
        if (i > 0)
        {
            EXPECT_GT(points[i].position, points[i - 1].position);
        }
        EXPECT_GT(points[i].strength, 0.0f);
    }
}

class CountingDetector : public TransientDetector
{
public:
    // Records the arguments, then runs the real detection, so Process still gets genuine values
    // and its points can be checked too.
    void DoOnsetDetection(const VAudio::VAudioBuffer& buffer, VFoundation::VFloatVector& odf, int frames,
                          bool flag) override
    {
        counted = frames;
        length = static_cast<int>(odf.GetLength());
        TransientDetector::DoOnsetDetection(buffer, odf, frames, flag);
    }
    int counted = -1, length = -1;
};

} // namespace

TEST(TransientDetector, TheHopAndTheNumberOfDetectionValuesFollowTheSettings)
{
    CountingDetector detector;
    detector.Initialize(1.0f, 1024, 12.5f, 100, 0.0025f, 3.0f, 0.0014f);
    EXPECT_EQ(detector.GetHop(), 128);
    for (unsigned frames : {0u, 1u, 1000u, 44100u})
    {
        SCOPED_TRACE(frames);
        std::vector<Point> points;
        detector.Process(MakeBuffer(1, frames, [](unsigned, unsigned) { return 0.0f; }), points, AudioFileMarkers());
        // The division rounds down: 0 and 1 frames both give 16 values, 1000 gives 23 and 44100
        // gives 360.
        EXPECT_EQ(detector.counted, static_cast<int>((frames + 2048) / 128));
        EXPECT_EQ(detector.length, detector.counted);
        EXPECT_TRUE(points.empty()) << "silence has no onsets";
    }
    TransientDetector noHop;
    noHop.Initialize(1.0f, 4, 12.5f, 100, 0.0025f, 3.0f, 0.0014f); // 4 x 0.125 = 0.5: hop 0
    std::vector<Point> points;
    // The buffer holds a real hit at frame 0, so the empty result comes from the zero hop and not
    // from silence.
    noHop.Process(MakeBuffer(1, 5000, [](unsigned, unsigned i) { return Hits({0}, i); }), points, AudioFileMarkers());
    EXPECT_TRUE(points.empty());
}

TEST(TransientDetector, HitsAreFoundInOrderWithinAHop)
{
    // The closest pair, 22050 and 30000, is 7950 frames apart, longer than a 4000-frame burst, so
    // no two hits overlap.
    const std::vector<unsigned> truth = {0, 11025, 22050, 30000, 44100};
    const auto& buffer = MakeBuffer(1, 60000, [&](unsigned, unsigned i) { return Hits(truth, i); });
    ExpectOnsetsNear(Detect(buffer), truth);
    // ExpectOnsetsNear would accept a position up to 128 here; this asks for exactly 0.
    EXPECT_EQ(Detect(buffer).front().position, 0) << "a hit at sample 0 is reported at 0";
}

TEST(TransientDetector, StereoIsTheMeanOfTheFirstTwoChannels)
{
    const std::vector<unsigned> truth = {5000, 20000};
    // Cancelling channels: nothing.
    EXPECT_TRUE(Detect(MakeBuffer(2, 30000, [&](unsigned c, unsigned i) {
                    const float v = Hits(truth, i);
                    return c == 0 ? v : -v;
                })).empty());
    // Four channels: the third and fourth are ignored, however loud.
    const auto& four = MakeBuffer(4, 30000, [&](unsigned c, unsigned i) {
        // A mix that let in the later channels would add an onset near 12000, and the count check
        // would fail.
        return c < 2 ? Hits(truth, i) : Hits({12000}, i, 1.0f);
    });
    ExpectOnsetsNear(Detect(four), truth);
    // Noise whose detection function stays below the normalising floor: nothing.
    std::mt19937 random(5);
    EXPECT_TRUE(Detect(MakeBuffer(1, 30000, [&](unsigned, unsigned) {
                    // Samples lie between 0 and 2e-11. The generator's fixed seed makes the buffer
                    // the same on every run.
                    return static_cast<float>(random() % 2001) / 1000.0f * 1e-11f;
                })).empty());
}

TEST(TransientDetector, CloseHitsMergeAndTheMemoryFadesBetweenRuns)
{
    // 300 frames apart: the first hit's raised threshold hides the second.
    const auto& close = MakeBuffer(1, 20000, [](unsigned, unsigned i) { return Hits({4000, 4300}, i); });
    EXPECT_EQ(Detect(close).size(), 1u);

    TransientDetector detector;
    // The loud hit starts 1000 frames before the end, so it is still at about a fifth of its level
    // when the run stops, and anything remembered is recent.
    const auto& loud = MakeBuffer(1, 20000, [](unsigned, unsigned i) { return Hits({19000}, i, 1.0f); });
    Detect(loud, &detector);
    const std::vector<unsigned> truth = {3000, 12000};
    const auto& quiet = MakeBuffer(1, 20000, [&](unsigned, unsigned i) { return Hits(truth, i, 0.3f); });
    const auto fresh = Detect(quiet);
    const auto again = Detect(quiet, &detector);
    ASSERT_EQ(again.size(), fresh.size());
    // Only positions are compared with the fresh run, not strengths.
    for (size_t i = 0; i < fresh.size(); ++i) EXPECT_EQ(again[i].position, fresh[i].position);
}

// A suite of its own, since GoogleTest does not let TEST and TEST_F share a suite name.
class TransientDetectorFiles : public LayerTest::AudioTest
{
};

TEST_F(TransientDetectorFiles, AClickTrainWrittenBySox)
{
    // Four 10 ms bursts, one every half second.
    const std::string path = TestTools::TempPath("clicks.wav");
    // Padding comes before repeating, so each period is 441 frames of tone and 21609 of silence,
    // 22050 in all. Three repeats after the first pass give four bursts.
    ASSERT_EQ(TestTools::Run({"/usr/bin/sox", "-n", "-r", "44100", "-c", "1", "-b", "16", path, "synth", "0.01",
                              "square", "1000", "pad", "0", "0.49", "repeat", "3"}),
              0);
    VAudio::VSound sound;
    ASSERT_TRUE(sound.LoadFromFile(path.c_str(), VAudio::VAudioBuffer::kAudioFormatFloat, 32, 0));
    ExpectOnsetsNear(Detect(*sound.GetAudioBuffer()), {0, 22050, 44100, 66150});
}

TEST(TransientDetector, EvaluateOnsetIsStrictAndFloorsTheMean)
{
    // The numbers fit a threshold of 1.0 * 0.1 + 0.3 = 0.4, which 0.5 exceeds. In the next call
    // 0.2 + 0.3 only equals 0.5.
    EXPECT_TRUE(TransientDetector::EvaluateOnset(1.0f, 0.1f, 0.5f, 0.3f, 1.0f, 0.0025f));
    EXPECT_FALSE(TransientDetector::EvaluateOnset(1.0f, 0.2f, 0.5f, 0.3f, 1.0f, 0.0025f)) << "equal is not above";
    // With a mean of 0 the floor of 0.0025 takes its place: 2.0 * 0.0025 = 0.005, which 0.006
    // exceeds and 0.005 does not.
    EXPECT_TRUE(TransientDetector::EvaluateOnset(2.0f, 0.0f, 0.006f, 0.0f, 1.0f, 0.0025f));
    EXPECT_FALSE(TransientDetector::EvaluateOnset(2.0f, 0.0f, 0.005f, 0.0f, 1.0f, 0.0025f)) << "the floor counts";
}
