/*
 * Drives the metronome sample by sample and checks which clicks start, which voice plays them and
 * how long they last. ProgressClick is given a sixteenth position and a sample offset; it may
 * start a click in the VoiceManager, whose probe records the start, and Process then counts the
 * click down to idle. A click can start only from idle, so tests that want several in a row run
 * the countdown out in between. The last test leaves the voices out and looks at a new metronome's
 * defaults and its stored form.
 */
#include "KitTestSupport.h"

#include "IVoiceDelegate.h"
#include "Metronome.h"
#include "ScopedRealtimeCheck.h"
#include "TimeInfo.h"
#include "TorvaVoice.h"
#include "VoiceManager.h"
#include "VoiceManagerProbe.h"
#include "VoicePlaybackTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using VFoundation::VObject;
using VFoundation::VObjectRef;

namespace {

// GetTimeInfo hands out the address of the public member, so a test can change the signature or
// the recording flags between two clicks and the next ProgressClick reads the new values.
class ClickDelegate : public VoicePlaybackTest::FakeVoiceDelegate
{
public:
    const TimeInfo* GetTimeInfo() const noexcept override { return &time; }
    TimeInfo time;
};

class MetronomeClicks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        voices.SetMetronomeSamples(bar, beat);
        voices.SetProbe(&probe);
        metronome.SetVoiceManager(&voices, &delegate);
        metronome.SetMuteStatus(false);
    }

    // Counts samples until the click state is idle again.
    int HoldLength()
    {
        // The count is capped, so a click that never goes idle ends in a failed expectation
        // instead of a hang.
        int n = 0;
        while (metronome.GetClickState() != Metronome::kIdle && n < 100000)
        {
            metronome.Process(1);
            ++n;
        }
        return n;
    }

    VObjectRef<AudioFile> bar = AudioFile::NewTyped();
    VObjectRef<AudioFile> beat = AudioFile::NewTyped();
    // The metronome keeps pointers to voices and delegate, and voices one to probe. Members are
    // destroyed in reverse order, so each pointer's target outlives its user as long as this order
    // stays.
    TorvaTest::VoiceProbe probe;
    VoiceManager voices;
    ClickDelegate delegate;
    Metronome metronome;
};

} // namespace

TEST_F(MetronomeClicks, BarAndBeatStartsHandTheOffsetOn)
{
    metronome.ProgressClick(0, 7.0, 1.0, 0.0);
    EXPECT_EQ(metronome.GetClickState(), Metronome::kBarSounding);
    EXPECT_EQ(metronome.GetClickCountdown(), 7);
    ASSERT_EQ(probe.GetNumberOfClickStarts(), 1);
    const TorvaVoice& barVoice = voices.GetClickVoice(true);
    EXPECT_EQ(barVoice.GetVoiceState(), TorvaVoice::kPendingStart);
    EXPECT_EQ(barVoice.GetStartDelay(), 7.0);
    EXPECT_EQ(barVoice.GetAudioFile(), bar.get()) << "a bar start plays Bar.wav";
    EXPECT_EQ(voices.GetClickVoice(false).GetVoiceState(), TorvaVoice::kFree);

    // The bar click has to run out first: while it sounds, the request at 20 would be ignored.
    HoldLength();
    metronome.ProgressClick(5, 1.0, 1.0, 0.0); // not a beat
    // Sixteenth 20 is one beat into the second 4/4 bar (16 + 4). The fractional offset must reach
    // the voice's start delay unrounded.
    metronome.ProgressClick(20, 3.5, 1.0, 0.0);
    EXPECT_EQ(metronome.GetClickState(), Metronome::kBeatSounding);
    ASSERT_EQ(probe.GetNumberOfClickStarts(), 2);
    const TorvaVoice& beatVoice = voices.GetClickVoice(false);
    EXPECT_EQ(beatVoice.GetVoiceState(), TorvaVoice::kPendingStart);
    EXPECT_EQ(beatVoice.GetStartDelay(), 3.5);
    EXPECT_EQ(beatVoice.GetAudioFile(), beat.get());
}

TEST_F(MetronomeClicks, AClickHoldsItsStateForOffsetPlusItsLength)
{
    struct Case
    {
        int64_t sixteenth;
        int offset;
        int hold;
    };
    // A bar click lasts 50 samples and a beat click 100, each after its offset: 16 is a bar, so 10
    // + 50 = 60; 8 is a beat, so 25 + 100 = 125.
    for (const Case& c : {Case{0, 0, 50}, Case{16, 10, 60}, Case{4, 0, 100}, Case{8, 25, 125}})
    {
        SCOPED_TRACE(c.sixteenth);
        probe.ClearClickStarts();
        metronome.ProgressClick(c.sixteenth, c.offset, 1.0, 0.0);
        // Requests meanwhile start nothing.
        for (int i = 0; i < c.hold - 1; ++i)
        {
            // After hold - 1 single samples exactly one is left. The requests alternate between a
            // beat (36) and a bar (32), so neither kind can interrupt or prolong the click.
            metronome.Process(1);
            metronome.ProgressClick(i % 2 ? 32 : 36, 0.0, 1.0, 0.0);
        }
        EXPECT_NE(metronome.GetClickState(), Metronome::kIdle);
        metronome.Process(1);
        EXPECT_EQ(metronome.GetClickState(), Metronome::kIdle);
        EXPECT_EQ(metronome.GetClickCountdown(), -1);
        EXPECT_EQ(probe.GetNumberOfClickStarts(), 1);
    }
    // A whole block counts down at once and stops at idle.
    metronome.ProgressClick(4, 10.0, 1.0, 0.0);
    // 10 + 100 samples remain, fewer than the 512 of the block, so the countdown must end at idle
    // and not run past it.
    metronome.Process(512);
    EXPECT_EQ(metronome.GetClickState(), Metronome::kIdle);
    metronome.ProgressClick(4, 10.0, 1.0, 0.0);
    metronome.Process(0);
    EXPECT_EQ(metronome.GetClickCountdown(), 10);
}

TEST_F(MetronomeClicks, TheBarFollowsTheTimeSignature)
{
    struct Case
    {
        uint32_t numerator, denominator;
        int64_t barLength;
    };
    // The bar length in sixteenths is numerator * 16 / denominator, so 7/8 gives 14. A zero on
    // either side counts as 4: 0/4 behaves like 4/4 and 5/0 like 5/4, which is 20.
    for (const Case& c : {Case{4, 4, 16}, Case{3, 4, 12}, Case{7, 8, 14}, Case{1, 16, 1}, Case{0, 4, 16}, Case{5, 0, 20}})
    {
        SCOPED_TRACE(::testing::Message() << c.numerator << "/" << c.denominator);
        delegate.time.SetNumerator(c.numerator);
        delegate.time.SetDenominator(c.denominator);
        probe.ClearClickStarts();
        std::vector<int64_t> bars, beats;
        for (int64_t s = 0; s < 48; ++s)
        {
            // The number of starts so far is also the index of the next one, so it picks out the
            // start this sixteenth caused.
            const int before = probe.GetNumberOfClickStarts();
            metronome.ProgressClick(s, 0.0, 1.0, 0.0);
            if (probe.GetNumberOfClickStarts() > before)
                (probe.GetClickStart(before).bar ? bars : beats).push_back(s);
            HoldLength();
        }
        for (int64_t s = 0; s < 48; ++s)
        {
            // The bar wins where both fall together: in 7/8, sixteenth 28 is a bar although it
            // divides by 4. In 1/16 each step is a bar and no beat is left.
            const bool isBar = s % c.barLength == 0;
            EXPECT_EQ(std::count(bars.begin(), bars.end(), s), isBar ? 1 : 0) << s;
            EXPECT_EQ(std::count(beats.begin(), beats.end(), s), !isBar && s % 4 == 0 ? 1 : 0) << s;
        }
    }
}

TEST_F(MetronomeClicks, MutedOrOnlyWhenRecordingStartsNothing)
{
    metronome.SetMuteStatus(true);
    metronome.ProgressClick(0, 0.0, 1.0, 0.0);
    EXPECT_EQ(metronome.GetClickState(), Metronome::kIdle);

    metronome.SetMuteStatus(false);
    delegate.time.SetMetronomeOnlyWhenRecording(true);
    metronome.ProgressClick(0, 0.0, 1.0, 0.0);
    EXPECT_EQ(metronome.GetClickState(), Metronome::kIdle);
    EXPECT_EQ(probe.GetNumberOfClickStarts(), 0);

    delegate.time.SetRecording(true);
    metronome.ProgressClick(0, 0.0, 1.0, 0.0);
    EXPECT_EQ(metronome.GetClickState(), Metronome::kBarSounding);
    EXPECT_EQ(probe.GetNumberOfClickStarts(), 1);

    // Without a voice manager every later click does nothing.
    HoldLength();
    metronome.SetVoiceManager(nullptr, nullptr);
    metronome.ProgressClick(0, 0.0, 1.0, 0.0);
    metronome.ProgressClick(4, 0.0, 1.0, 0.0);
    EXPECT_EQ(metronome.GetClickState(), Metronome::kIdle);
    EXPECT_EQ(probe.GetNumberOfClickStarts(), 1);
}

TEST_F(MetronomeClicks, ClicksAndCountdownOnTheAudioThread)
{
    TorvaTest::ScopedRealtimeCheck check("metronome on the audio thread");
    for (int64_t s = 0; s < 64; ++s)
    {
        metronome.ProgressClick(s, 3.0, 1.0, 0.0);
        metronome.Process(32);
    }
    // 64 sixteenths hold 16 beats. Four steps process 128 samples, more than the 3 + 100 of the
    // longest click, so none is still sounding when the next is due.
    EXPECT_EQ(probe.GetNumberOfClickStarts(), 16);
}

TEST(Metronome, StartsMutedOnTheMasterAndStoresVersionTwoThroughTheMixins)
{
    Metronome metronome;
    EXPECT_TRUE(metronome.IsMuted());
    EXPECT_EQ(metronome.GetOutputLocation(), AudioOutputs::kMaster);
    EXPECT_EQ(metronome.GetClickState(), Metronome::kIdle);
    EXPECT_STREQ(metronome.ClassName(), "Metronome");
    EXPECT_TRUE(metronome.IsKindOfClass(SelfSerializableObject::TheClass()));

    metronome.SetGain(0.25f);
    metronome.SetPan(0.75f);
    metronome.SetMuteStatus(false);
    auto root = KitTest::Store(metronome, "Metronome");
    VFoundation::SerializationNode& node = *KitTest::Child(*root, "Metronome");
    EXPECT_EQ(node.GetVersion(), 2u);
    EXPECT_EQ(node.GetAttributeAsString(VFoundation::SString("OutputLocation")),
              VFoundation::SString(Defines::kMasterBussName));
    EXPECT_TRUE(node.HasAttributeNamed(VFoundation::SString("Gain")));
    EXPECT_FALSE(node.HasAttributeNamed(VFoundation::SString("Mute")));

    Metronome restored;
    restored.Serialize(node, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_EQ(restored.GetGain(), 0.25f);
    EXPECT_EQ(restored.GetPan(), 0.75f);
    // A new metronome is muted and the node holds no Mute attribute, so it is the restore itself
    // that unmutes.
    EXPECT_FALSE(restored.IsMuted());
    EXPECT_EQ(restored.GetOutputLocation(), AudioOutputs::kMaster);
}
