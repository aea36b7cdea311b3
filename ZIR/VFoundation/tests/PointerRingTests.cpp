// The pointer ring the object ring stands on: counts, limits and the pass
// limit of its slot search.

#include "RingBuffer.h"
#include "ScopedRealtimeCheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace VFoundation {

struct RingBufferTestAccess
{
    template <class T>
    static int32_t FreeCount(const RingBuffer<T>& ring) { return ring.freeCount.load(); }
    template <class T>
    static void ForceCounts(RingBuffer<T>& ring, int32_t available, int32_t free)
    {
        ring.availableCount.store(available);
        ring.freeCount.store(free);
    }
};

} // namespace VFoundation

using VFoundation::RingBuffer;
using Access = VFoundation::RingBufferTestAccess;

TEST(PointerRing, FailsWhenFullOrEmptyAndKeepsOrder)
{
    RingBuffer<int> ring;
    int items[5] = {0, 1, 2, 3, 4};
    EXPECT_FALSE(ring.Push(&items[0])); // no capacity yet
    EXPECT_EQ(ring.Pop(), nullptr);
    ring.SetCapacity(4);
    EXPECT_EQ(ring.Pop(), nullptr);
    EXPECT_FALSE(ring.Push(nullptr)); // null marks an empty slot
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(ring.Push(&items[i]));
    EXPECT_FALSE(ring.Push(&items[4]));
    EXPECT_EQ(ring.availableCount.load(), 4);
    EXPECT_EQ(Access::FreeCount(ring), 0);
    EXPECT_EQ(ring.Pop(), &items[0]);
    ASSERT_TRUE(ring.Push(&items[4])); // wraps into the freed slot
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(ring.Pop(), &items[i]);
    EXPECT_EQ(ring.Pop(), nullptr);
    EXPECT_EQ(Access::FreeCount(ring), 4);
}

TEST(PointerRing, GivesUpAfterItsPassLimit)
{
    // Counts that promise what the slots do not hold make the search wrap
    // until it gives up; the reservation comes back.
    RingBuffer<int> ring;
    ring.SetCapacity(3);
    int items[4] = {};
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(ring.Push(&items[i]));
    Access::ForceCounts(ring, 3, 1);
    EXPECT_FALSE(ring.Push(&items[3]));
    EXPECT_EQ(Access::FreeCount(ring), 1);
    for (int i = 0; i < 3; ++i) ASSERT_NE(ring.Pop(), nullptr);
    Access::ForceCounts(ring, 1, 3);
    EXPECT_EQ(ring.Pop(), nullptr);
    EXPECT_EQ(ring.availableCount.load(), 1);
    Access::ForceCounts(ring, 0, 3);
}

TEST(PointerRing, DrainedOnlyWhenNoItemIsHeldAndNoPushIsUnderWay)
{
    // Two pushers finish out of slot order: the first has claimed slot 0 but
    // not yet published it when the second publishes slot 1. A pop taken on
    // the second's count finds the first's item, and the ring then looks
    // empty while the second's item still waits.
    RingBuffer<int> ring;
    ring.SetCapacity(4);
    EXPECT_TRUE(ring.IsDrained());
    int first = 1, second = 2;
    ASSERT_TRUE(ring.Push(&first));
    Access::ForceCounts(ring, 0, 3); // claimed, not published
    ASSERT_TRUE(ring.Push(&second));
    EXPECT_FALSE(ring.IsDrained());
    EXPECT_EQ(ring.Pop(), &first);
    EXPECT_EQ(ring.Pop(), nullptr);
    EXPECT_FALSE(ring.IsDrained());
    Access::ForceCounts(ring, 1, 3); // the first push publishes
    EXPECT_EQ(ring.Pop(), &second);
    EXPECT_TRUE(ring.IsDrained());
}

TEST(PointerRing, SetCapacityDropsWhatItHeld)
{
    RingBuffer<int> ring;
    ring.SetCapacity(2);
    int a = 1, b = 2;
    ASSERT_TRUE(ring.Push(&a));
    ASSERT_TRUE(ring.Push(&b));
    ring.SetCapacity(3);
    EXPECT_EQ(ring.capacity, 3u);
    EXPECT_EQ(ring.availableCount.load(), 0);
    EXPECT_EQ(Access::FreeCount(ring), 3);
    EXPECT_EQ(ring.Pop(), nullptr);
}

TEST(PointerRing, TwoThreadsPassEveryItemOnceWithoutAllocating)
{
    constexpr int kCount = 20000;
    RingBuffer<int> ring;
    ring.SetCapacity(8);
    std::vector<int> items(kCount);
    for (int i = 0; i < kCount; ++i) items[static_cast<size_t>(i)] = i;
    std::atomic<bool> clean{true};
    int outOfOrder = 0;
    std::thread producer([&] {
        TorvaTest::AllocationCounter allocations;
        for (int i = 0; i < kCount; ++i)
            while (!ring.Push(&items[static_cast<size_t>(i)])) std::this_thread::yield();
        if (allocations.Allocations() != 0) clean = false;
    });
    {
        TorvaTest::AllocationCounter allocations;
        for (int expected = 0; expected < kCount;)
        {
            int* item = ring.Pop();
            if (!item)
            {
                std::this_thread::yield();
                continue;
            }
            if (*item != expected) ++outOfOrder;
            ++expected;
        }
        if (allocations.Allocations() != 0) clean = false;
    }
    producer.join();
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_TRUE(clean.load());
}
