// The retro recorder: cycles swap only when something was played, the grab
// copies only played steps inside the pattern, clears, and indices from a
// message that do not fit the buffers.
#include "RetroRecorder.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

namespace {

// A played step: on, its velocity telling it apart.
Step Played(float volume)
{
    Step step;
    step.SetStepOn();
    step.SetGraphStatus(Step::Volume, volume);
    return step;
}

bool IsOn(const StepPattern& pattern, unsigned track, int step)
{
    const Track* owner = pattern.GetTrackPtr(track);
    const Step* found = owner ? owner->GetStep(step) : nullptr;
    return found && found->IsStepOn();
}

} // namespace

TEST(RetroRecorder, BuffersAreMadeOnFirstUseAndSwapOnlyAfterPlaying)
{
    RetroRecorder recorder;
    EXPECT_EQ(recorder.GetFrontPattern().GetTrackPtr(0), nullptr);

    // A cycle without any played step leaves both buffers.
    recorder.SwapFrontAndBackPatterns(0);
    EXPECT_FALSE(recorder.HasRecorded());

    recorder.RecordStep(3, 5, Played(0.25f));
    const Track* made = recorder.GetFrontPattern().GetTrackPtr(5);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetNumberOfAllocatedSteps(), 1024u);
    EXPECT_FLOAT_EQ(made->GetStep(3)->GetGraphStatus(Step::Volume), 0.25f);
    recorder.RecordStep(1023, 63, Played(1.0f)); // the last step of the last track fits
    EXPECT_TRUE(IsOn(recorder.GetFrontPattern(), 63, 1023));

    // Cycle 1 done: it becomes the back buffer.
    recorder.SwapFrontAndBackPatterns(0);
    EXPECT_TRUE(IsOn(recorder.GetBackPattern(), 5, 3));
    EXPECT_FALSE(recorder.HasRecorded());
    // A quiet cycle 2 keeps cycle 1 there.
    recorder.SwapFrontAndBackPatterns(0);
    EXPECT_TRUE(IsOn(recorder.GetBackPattern(), 5, 3));

    // Cycle 3 with playing replaces it; the new front starts empty.
    recorder.RecordStep(7, 2, Played(0.5f));
    recorder.SwapFrontAndBackPatterns(0);
    EXPECT_TRUE(IsOn(recorder.GetBackPattern(), 2, 7));
    EXPECT_FALSE(IsOn(recorder.GetBackPattern(), 5, 3));
    EXPECT_FALSE(IsOn(recorder.GetFrontPattern(), 2, 7));
    EXPECT_FALSE(IsOn(recorder.GetFrontPattern(), 5, 3));
}

TEST(RetroRecorder, ApplyCopiesOnlyPlayedStepsInsideThePattern)
{
    RetroRecorder recorder;
    recorder.RecordStep(2, 0, Played(0.25f));
    recorder.RecordStep(20, 0, Played(0.75f)); // beyond a 16-step pattern
    recorder.RecordStep(4, 9, Played(0.5f));   // the pattern has no track 9
    recorder.SwapFrontAndBackPatterns(0);
    recorder.RecordStep(6, 0, Played(1.0f)); // still in the front buffer

    StepPattern pattern;
    pattern.AllocateAllTracks(32);
    pattern.SetNumberOfSteps(16, false);
    VFoundation::VObjectRef<Track> none, out;
    pattern.SetTrack(none, 9, out);
    pattern.GetTrackPtr(0)->GetStep(5)->SetStepOn();
    pattern.GetTrackPtr(0)->GetStep(2)->SetGraphStatus(Step::Duration, 0.5f);

    recorder.ApplyToPattern(pattern);
    const Track& track = *pattern.GetTrackPtr(0);
    EXPECT_TRUE(track.GetStep(2)->IsStepOn());
    EXPECT_FLOAT_EQ(track.GetStep(2)->GetGraphStatus(Step::Volume), 0.25f);
    EXPECT_FLOAT_EQ(track.GetStep(2)->GetGraphStatus(Step::Duration), 1.0f); // the played step whole
    EXPECT_TRUE(track.GetStep(5)->IsStepOn()); // nothing played there
    EXPECT_FALSE(track.GetStep(20)->IsStepOn());
    EXPECT_FALSE(track.GetStep(6)->IsStepOn());
    EXPECT_EQ(pattern.GetTrackPtr(9), nullptr);

    // Something was recorded: both buffers are empty afterwards.
    EXPECT_FALSE(recorder.HasRecorded());
    EXPECT_FALSE(IsOn(recorder.GetBackPattern(), 0, 20));
    EXPECT_FALSE(IsOn(recorder.GetFrontPattern(), 0, 6));
}

TEST(RetroRecorder, PresetLoadClearsTheCurrentPatternsStepsOnlyAfterPlaying)
{
    RetroRecorder recorder;
    recorder.RecordStep(3, 0, Played(0.5f));
    recorder.SwapFrontAndBackPatterns(0);
    // Nothing recorded since the swap: the clear does nothing.
    recorder.ClearAllBuffers(16);
    EXPECT_TRUE(IsOn(recorder.GetBackPattern(), 0, 3));

    recorder.RecordStep(1, 0, Played(0.5f));
    recorder.RecordStep(17, 0, Played(0.5f));
    recorder.ClearAllBuffers(16);
    EXPECT_FALSE(recorder.HasRecorded());
    EXPECT_FALSE(IsOn(recorder.GetBackPattern(), 0, 3));
    EXPECT_FALSE(IsOn(recorder.GetFrontPattern(), 0, 1));
    EXPECT_TRUE(IsOn(recorder.GetFrontPattern(), 0, 17)); // past the pattern's count
}

TEST(RetroRecorder, StepsOutsideTheBuffersAreDroppedWithATrace)
{
    RetroRecorder recorder;
    for (auto [step, track] : {std::pair{5000u, 0u}, std::pair{1024u, 0u}, std::pair{0u, 70u}, std::pair{0u, 64u}})
    {
        SCOPED_TRACE(std::to_string(step) + "/" + std::to_string(track));
        TorvaTest::StderrCapture capture;
        recorder.RecordStep(step, track, Played(0.5f));
        EXPECT_NE(capture.Finish().find("Error: RetroRecorder::RecordStep"), std::string::npos);
        EXPECT_FALSE(recorder.HasRecorded());
    }
    for (unsigned t = 0; t < StepPattern::kMaxTracks; ++t) EXPECT_EQ(recorder.GetFrontPattern().GetTrackPtr(t), nullptr);
}
