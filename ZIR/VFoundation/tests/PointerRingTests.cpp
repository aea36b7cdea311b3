// The pointer ring the object ring stands on: counts, limits and the pass
// limit of its slot search.

#include "RingBuffer.h"
#include "ScopedRealtimeCheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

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
    template <class T>
    static T** Slots(const RingBuffer<T>& ring) { return ring.slots; }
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

// How many pages of the range are resident.
size_t ResidentPages(const void* start, size_t bytes)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<uintptr_t>(start) / page * page;
    const size_t pages = (reinterpret_cast<uintptr_t>(start) + bytes - first + page - 1) / page;
    std::vector<unsigned char> resident(pages);
    if (mincore(reinterpret_cast<void*>(first), pages * page, resident.data()) != 0) return pages + 1;
    size_t count = 0;
    for (const unsigned char flag : resident) count += flag & 1;
    return count;
}

TEST(PointerRing, ALargeRingTouchesOnlyThePagesItUses)
{
    // Heap memory used and given back just before must not come back
    // cleared, every page of it resident, as the slots of a ring that uses a
    // few. (Freeing a large block first keeps the next ones on the heap.)
    constexpr unsigned long kSlots = 65536;
    std::free(std::calloc(kSlots * 3, sizeof(int*)));
    void* used = std::malloc(kSlots * 2 * sizeof(int*));
    ASSERT_NE(used, nullptr);
    std::memset(used, 1, kSlots * 2 * sizeof(int*));
    std::free(used);
    RingBuffer<int> ring;
    ring.SetCapacity(kSlots);
    int items[3] = {};
    for (int& item : items) ASSERT_TRUE(ring.Push(&item));
    EXPECT_LE(ResidentPages(Access::Slots(ring), kSlots * sizeof(int*)), 2u);
    for (int& item : items) EXPECT_EQ(ring.Pop(), &item);
    ring.SetCapacity(4); // a drained ring is freed without reading its slots
    EXPECT_TRUE(ring.IsDrained());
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
