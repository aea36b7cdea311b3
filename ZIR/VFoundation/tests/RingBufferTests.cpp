#include "AllocationCounter.h"
#include "VObjectRingBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace VFoundation;

namespace {

class Token : public VObject
{
public:
    explicit Token(int id_, std::atomic<int>* destroyed_ = nullptr) : id(id_), destroyed(destroyed_) {}
    ~Token() override
    {
        if (destroyed) destroyed->fetch_add(1);
    }
    int id;
    std::atomic<int>* destroyed;
};

using Ring = VObjectRingBufferTmpl<Token>;

std::vector<VObjectRef<Token>> MakeTokens(int n, std::atomic<int>* destroyed = nullptr)
{
    std::vector<VObjectRef<Token>> tokens;
    tokens.reserve(n);
    for (int i = 0; i < n; ++i) tokens.push_back(MakeRef<Token>(i, destroyed));
    return tokens;
}

bool Expired(std::chrono::steady_clock::time_point deadline)
{
    return std::chrono::steady_clock::now() > deadline;
}

} // namespace

TEST(RingBuffer, CapacityZeroRefusesPushAndPop)
{
    Ring ring;
    VObjectRef<Token> token = MakeRef<Token>(1);
    EXPECT_FALSE(ring.PushObject(token));
    EXPECT_TRUE(token);
    ring.SetCapacity(0);
    EXPECT_FALSE(ring.PushObject(token));
    VObjectRef<Token> out;
    EXPECT_FALSE(ring.PopObject(out));
    EXPECT_FALSE(out);
    EXPECT_EQ(ring.availableCount.load(), 0);
    EXPECT_EQ(ring.freeCount.load(), 0);
}

TEST(RingBuffer, FullRingRefusesAndKeepsCallersReference)
{
    Ring ring;
    ring.SetCapacity(4);
    auto tokens = MakeTokens(5);
    for (int i = 0; i < 4; ++i)
    {
        VObjectRef<Token> ref = tokens[i];
        ASSERT_TRUE(ring.PushObject(ref));
        EXPECT_FALSE(ref);
    }
    VObjectRef<Token> extra = tokens[4];
    EXPECT_FALSE(ring.PushObject(extra));
    EXPECT_EQ(extra.get(), tokens[4].get());
    EXPECT_EQ(tokens[4]->RetainCount(), 2);
    EXPECT_EQ(ring.availableCount.load(), 4);
    EXPECT_EQ(ring.freeCount.load(), 0);

    VObjectRef<Token> out;
    ASSERT_TRUE(ring.PopObject(out));
    EXPECT_EQ(out->id, 0);
    EXPECT_TRUE(ring.PushObject(extra));
    EXPECT_EQ(ring.availableCount.load(), 4);
}

TEST(RingBuffer, PopFromEmptyLeavesCounts)
{
    Ring ring;
    ring.SetCapacity(3);
    VObjectRef<Token> out;
    EXPECT_FALSE(ring.PopObject(out));
    EXPECT_FALSE(out);
    EXPECT_EQ(ring.availableCount.load(), 0);
    EXPECT_EQ(ring.freeCount.load(), 3);
}

TEST(RingBuffer, ObjectsPassWithoutRetainOrRelease)
{
    Ring ring;
    ring.SetCapacity(2);
    VObjectRef<Token> keep = MakeRef<Token>(7);
    VObjectRef<Token> ref = keep;
    ASSERT_EQ(keep->RetainCount(), 2);
    ASSERT_TRUE(ring.PushObject(ref));
    EXPECT_EQ(keep->RetainCount(), 2); // the ring holds the count the caller gave up
    VObjectRef<Token> out;
    ASSERT_TRUE(ring.PopObject(out));
    EXPECT_EQ(out.get(), keep.get());
    EXPECT_EQ(keep->RetainCount(), 2);
}

TEST(RingBuffer, ReleasesObjectsItAloneHolds)
{
    enum Way { kRemoveAll, kSetCapacity, kDestroy };
    for (Way way : {kRemoveAll, kSetCapacity, kDestroy})
    {
        SCOPED_TRACE(way);
        std::atomic<int> destroyed{0};
        auto ring = std::make_unique<Ring>();
        ring->SetCapacity(4);
        for (int i = 0; i < 3; ++i)
        {
            VObjectRef<Token> ref = MakeRef<Token>(i, &destroyed);
            ASSERT_TRUE(ring->PushObject(ref));
        }
        ASSERT_EQ(destroyed.load(), 0);
        switch (way)
        {
        case kRemoveAll:
            EXPECT_TRUE(ring->RemoveAllObjects());
            EXPECT_EQ(ring->availableCount.load(), 0);
            EXPECT_EQ(ring->freeCount.load(), 4);
            break;
        case kSetCapacity: ring->SetCapacity(2); break;
        case kDestroy: ring.reset(); break;
        }
        EXPECT_EQ(destroyed.load(), 3);
    }
}

TEST(RingBuffer, SetCapacityEmptiesAndRewindsPositions)
{
    Ring ring;
    ring.SetCapacity(4);
    auto tokens = MakeTokens(3);
    for (auto& t : tokens)
    {
        VObjectRef<Token> ref = t;
        ASSERT_TRUE(ring.PushObject(ref));
    }
    VObjectRef<Token> out;
    ASSERT_TRUE(ring.PopObject(out));
    out.reset();
    ASSERT_NE(ring.readPosition.load(), ring.slots);

    ring.SetCapacity(6);
    EXPECT_EQ(ring.capacity, 6u);
    EXPECT_EQ(ring.availableCount.load(), 0);
    EXPECT_EQ(ring.freeCount.load(), 6);
    EXPECT_EQ(ring.readPosition.load(), ring.slots);
    EXPECT_EQ(ring.writePosition.load(), ring.slots);
    EXPECT_EQ(ring.slotsEnd, ring.slots + 6);
    for (auto& t : tokens) EXPECT_EQ(t->RetainCount(), 1);
}

TEST(RingBuffer, SearchThatFindsNothingGivesReservationBack)
{
    // Counts that promise more than the slots hold force the search to wrap
    // until it gives up; the reservation must come back and the caller keep
    // its reference.
    Ring ring;
    ring.SetCapacity(3);
    auto tokens = MakeTokens(4);
    for (int i = 0; i < 3; ++i)
    {
        VObjectRef<Token> ref = tokens[i];
        ASSERT_TRUE(ring.PushObject(ref));
    }
    ring.freeCount.store(1);
    VObjectRef<Token> extra = tokens[3];
    EXPECT_FALSE(ring.PushObject(extra));
    EXPECT_TRUE(extra);
    EXPECT_EQ(ring.freeCount.load(), 1);
    ring.freeCount.store(0);

    ASSERT_TRUE(ring.RemoveAllObjects());
    ring.availableCount.store(1);
    VObjectRef<Token> out;
    EXPECT_FALSE(ring.PopObject(out));
    EXPECT_FALSE(out);
    EXPECT_EQ(ring.availableCount.load(), 1);
    ring.availableCount.store(0);
}

TEST(RingBuffer, SingleProducerSingleConsumerKeepsOrderWithoutAllocating)
{
    constexpr int kCount = 50000;
    Ring ring;
    ring.SetCapacity(7);
    auto tokens = MakeTokens(kCount);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    long producerAllocations = -1;
    long consumerAllocations = -1;
    int outOfOrder = 0;
    int received = 0;

    std::thread producer([&] {
        TorvaTest::AllocationCounter counter;
        for (int i = 0; i < kCount && !Expired(deadline); ++i)
        {
            VObjectRef<Token> ref = tokens[i];
            while (!ring.PushObject(ref) && !Expired(deadline)) std::this_thread::yield();
        }
        producerAllocations = static_cast<long>(counter.Allocations());
    });
    std::thread consumer([&] {
        TorvaTest::AllocationCounter counter;
        VObjectRef<Token> out;
        while (received < kCount && !Expired(deadline))
        {
            if (!ring.PopObject(out))
            {
                std::this_thread::yield();
                continue;
            }
            if (out->id != received) ++outOfOrder;
            ++received;
            out.reset();
        }
        consumerAllocations = static_cast<long>(counter.Allocations());
    });
    producer.join();
    consumer.join();

    EXPECT_EQ(received, kCount);
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(producerAllocations, 0);
    EXPECT_EQ(consumerAllocations, 0);
    EXPECT_EQ(ring.availableCount.load(), 0);
    EXPECT_EQ(ring.freeCount.load(), 7);
}

TEST(RingBuffer, ManyProducersManyConsumersSeeEveryObjectOnce)
{
    constexpr int kThreads = 4;
    constexpr int kPerProducer = 10000;
    constexpr int kTotal = kThreads * kPerProducer;
    Ring ring;
    ring.SetCapacity(16);
    auto tokens = MakeTokens(kTotal);
    std::vector<std::atomic<int>> seen(kTotal);
    std::atomic<int> consumed{0};
    std::atomic<int> wrongCount{0};
    std::atomic<long> allocations{0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);

    std::vector<std::thread> threads;
    for (int p = 0; p < kThreads; ++p)
    {
        threads.emplace_back([&, p] {
            // References are made before counting: a copy of a reference allocates nothing,
            // but building the list does.
            std::vector<VObjectRef<Token>> mine(tokens.begin() + p * kPerProducer,
                                                tokens.begin() + (p + 1) * kPerProducer);
            TorvaTest::AllocationCounter counter;
            for (auto& ref : mine)
                while (!ring.PushObject(ref) && !Expired(deadline)) std::this_thread::yield();
            allocations += static_cast<long>(counter.Allocations());
        });
    }
    for (int c = 0; c < kThreads; ++c)
    {
        threads.emplace_back([&] {
            TorvaTest::AllocationCounter counter;
            VObjectRef<Token> out;
            while (consumed.load() < kTotal && !Expired(deadline))
            {
                if (!ring.PopObject(out))
                {
                    std::this_thread::yield();
                    continue;
                }
                // The test's list and the popped reference: nothing else may count it.
                if (out->RetainCount() != 2) wrongCount.fetch_add(1);
                seen[out->id].fetch_add(1);
                consumed.fetch_add(1);
                out.reset();
            }
            allocations += static_cast<long>(counter.Allocations());
        });
    }
    for (auto& t : threads) t.join();

    ASSERT_EQ(consumed.load(), kTotal);
    int notOnce = 0;
    for (auto& s : seen)
        if (s.load() != 1) ++notOnce;
    EXPECT_EQ(notOnce, 0);
    EXPECT_EQ(wrongCount.load(), 0);
    EXPECT_EQ(allocations.load(), 0);
    for (auto& t : tokens) ASSERT_EQ(t->RetainCount(), 1);
    EXPECT_EQ(ring.availableCount.load(), 0);
    EXPECT_EQ(ring.freeCount.load(), 16);
}
