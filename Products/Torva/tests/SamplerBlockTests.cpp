// The pooled sample block: appending after the used part, one array per
// channel, and the refusals that keep a broken call from copying anything.
#include "SampleBlock.h"
#include "ScopedRealtimeCheck.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks how a block of fixed capacity takes in audio and which calls it refuses. Init comes
// first: it sets the rate and channel count for this use and empties the block. Append then copies
// from an offset in each source channel to the end of the used part, and its channel count and
// rate must match those given to Init. The ramps, positive on the left and negative on the right,
// let each stored value tell its source frame and channel.
TEST(SamplerBlock, AppendFillsEachChannelAfterTheUsedPartFromItsOffset)
{
    SampleBlock block(64, 2);
    std::vector<float> left(100), right(100);
    for (int i = 0; i < 100; ++i)
    {
        left[i] = static_cast<float>(i);
        right[i] = -static_cast<float>(i);
    }
    const float* channels[2] = {left.data(), right.data()};
    {
        TorvaTest::ScopedRealtimeCheck check("SampleBlock::Init and Append");
        ASSERT_TRUE(block.Init(48000.0f, 2));
        ASSERT_TRUE(block.Append(channels, 10, 40, 2, 48000.0f));
        ASSERT_TRUE(block.Append(channels, 90, 10, 2, 48000.0f));
        // 40 and 10 frames are used, so 14 more reach the capacity of 64.
        EXPECT_TRUE(block.Append(channels, 0, 14, 2, 48000.0f)) << "exactly full";
    }
    EXPECT_EQ(block.Used(), 64u);
    EXPECT_EQ(block.Channels(), 2u);
    EXPECT_EQ(block.GetSampleRate(), 48000.0f);
    EXPECT_EQ(block.ChannelData(0)[0], 10.0f);
    EXPECT_EQ(block.ChannelData(0)[39], 49.0f);
    EXPECT_EQ(block.ChannelData(0)[40], 90.0f);
    // Frame 49 is the last of the second append: source frame 90 + 9 = 99, negated on the right.
    // Frame 63 is source frame 13 of the third.
    EXPECT_EQ(block.ChannelData(1)[49], -99.0f);
    EXPECT_EQ(block.ChannelData(1)[63], -13.0f);

    // Mono use of a stereo block: one channel, the second refused.
    ASSERT_TRUE(block.Init(44100.0f, 1));
    EXPECT_EQ(block.Used(), 0u);
    ASSERT_TRUE(block.Append(channels, 0, 5, 1, 44100.0f));
    EXPECT_EQ(block.ChannelData(0)[4], 4.0f);
    EXPECT_EQ(block.ChannelData(1), nullptr);
    block.Reset();
    EXPECT_EQ(block.Used(), 0u);

    auto empty = VFoundation::VObjectRefCast<SampleBlock>(SampleBlock::New());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetNumberOfFrames(), 0u);
    EXPECT_EQ(empty->GetNumberOfChannels(), 0u);
}

// Each case starts with 10 used frames and breaks one rule: 10 + 60 is more than 64, or the
// channel count or the rate differs from Init.
TEST(SamplerBlock, ABrokenAppendIsRefusedWithoutCopying)
{
    std::vector<float> samples(128, 1.0f);
    const float* channels[2] = {samples.data(), samples.data()};
    struct Case
    {
        const char* name;
        uint32_t count, channelCount;
        float rate;
    } cases[] = {{"past the capacity", 60, 2, 44100.0f},
                 {"another channel count", 4, 1, 44100.0f},
                 {"another rate", 4, 2, 48000.0f}};
    for (const Case& c : cases)
    {
        SampleBlock block(64, 2);
        ASSERT_TRUE(block.Init(44100.0f, 2));
        ASSERT_TRUE(block.Append(channels, 0, 10, 2, 44100.0f));
        // The source holds only ones, so a zero in the first free frame shows any copy.
        block.ChannelData(0)[10] = 0.0f;
        [[maybe_unused]] bool accepted = true;
        // In a debug build the call dies in a child process and the block here stays untouched.
        // With NDEBUG it runs in place and must return false.
        EXPECT_DEBUG_DEATH(accepted = block.Append(channels, 0, c.count, c.channelCount, c.rate), "") << c.name;
#ifdef NDEBUG
        EXPECT_FALSE(accepted) << c.name;
#endif
        EXPECT_EQ(block.Used(), 10u) << c.name;
        EXPECT_EQ(block.ChannelData(0)[10], 0.0f) << c.name;
    }
    SampleBlock block(64, 1);
    [[maybe_unused]] bool initialised = true;
    EXPECT_DEBUG_DEATH(initialised = block.Init(44100.0f, 2), "");
#ifdef NDEBUG
    EXPECT_FALSE(initialised);
#endif
    EXPECT_EQ(block.Channels(), 1u);
}

} // namespace
