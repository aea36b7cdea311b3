// The process-wide seed source: clock seeds by default, one fixed sequence
// once a base is fixed, from any thread.

#include "VRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

using namespace VFoundation;

namespace {

// Every generator kind, created in one order, and some of each one's output.
std::vector<std::uint32_t> CreateAndDraw()
{
    std::vector<std::uint32_t> out;
    VRand rand;
    rand.seed();
    Randomiser randomiser;
    VRandMT twister;
    VRand reseeded;
    reseeded.seed();
    reseeded.seed();
    for (int i = 0; i < 50; ++i)
    {
        out.push_back(std::bit_cast<std::uint32_t>(rand.white()));
        out.push_back(std::bit_cast<std::uint32_t>(randomiser.GetPink(-1.0f, 1.0f)));
        out.push_back(twister());
        out.push_back(std::bit_cast<std::uint32_t>(reseeded.pink()));
    }
    return out;
}

struct ClockAfterwards
{
    ~ClockAfterwards() { VSeedSource::UseClock(); }
};

} // namespace

TEST(SeedSource, SameBaseAndOrderGiveTheSameOutputAndOtherBasesOrTheClockDoNot)
{
    ClockAfterwards restore;
    EXPECT_FALSE(VSeedSource::IsFixed());
    VSeedSource::FixBaseSeed(1234);
    EXPECT_TRUE(VSeedSource::IsFixed());
    const int firstRand = std::rand();
    const std::vector<std::uint32_t> first = CreateAndDraw();
    VSeedSource::FixBaseSeed(1234);
    EXPECT_EQ(std::rand(), firstRand); // fixing a base reseeds rand() too
    EXPECT_EQ(CreateAndDraw(), first);
    VSeedSource::FixBaseSeed(1235);
    EXPECT_NE(CreateAndDraw(), first);

    // The seeds are the sequence's values in the order drawn.
    VSeedSource::FixBaseSeed(99);
    VRand a, b;
    a.seed();
    b.seed();
    Randomiser c;
    EXPECT_EQ(a.m_seed, VSeedSource::SequenceValue(99, 0));
    EXPECT_EQ(b.m_seed, VSeedSource::SequenceValue(99, 1));
    EXPECT_EQ(c.seed, VSeedSource::SequenceValue(99, 2));

    VSeedSource::UseClock();
    const std::vector<std::uint32_t> clocked = CreateAndDraw();
    EXPECT_NE(CreateAndDraw(), clocked);
}

TEST(SeedSource, ThreadsDrawEachSeedOfTheSequenceOnce)
{
    ClockAfterwards restore;
    constexpr int kThreads = 4, kEach = 2000;
    std::vector<std::vector<std::uint32_t>> seeds(kThreads);
    auto draw = [&](int t) {
        for (int i = 0; i < kEach; ++i)
        {
            VRand rand;
            rand.seed();
            seeds[static_cast<size_t>(t)].push_back(rand.m_seed);
            VRandMT twister; // seeds itself; draws one value of the sequence too
            Randomiser randomiser;
            (void)twister();
            (void)randomiser.GetWhite(0.0f, 1.0f);
        }
    };

    VSeedSource::FixBaseSeed(5);
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) threads.emplace_back(draw, t);
        for (std::thread& thread : threads) thread.join();
    }
    // Every value of the first 3 x 8000 of the sequence went to exactly one
    // generator; the VRand ones among them are all distinct.
    std::set<std::uint32_t> all;
    for (const auto& list : seeds) all.insert(list.begin(), list.end());
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
    std::set<std::uint32_t> sequence;
    for (std::uint32_t i = 0; i < 3u * kThreads * kEach; ++i) sequence.insert(VSeedSource::SequenceValue(5, i));
    for (std::uint32_t s : all) ASSERT_TRUE(sequence.count(s)) << s;

    // Clock seeds from several threads at once: no race, and they differ.
    VSeedSource::UseClock();
    for (auto& list : seeds) list.clear();
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) threads.emplace_back(draw, t);
        for (std::thread& thread : threads) thread.join();
    }
    all.clear();
    for (const auto& list : seeds) all.insert(list.begin(), list.end());
    EXPECT_GE(all.size(), static_cast<size_t>(kThreads * kEach - 2));
}
