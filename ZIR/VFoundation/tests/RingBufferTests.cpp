/*
 * Exercises a fixed-capacity ring of reference-counted objects, first on one thread and then under
 * contention. A push that succeeds takes over the caller's reference and leaves it null, and a
 * refused push changes nothing, so the tests follow retain counts as well as contents. The access
 * struct reads or forces the private counts and positions, which may be done only while no other
 * thread uses the ring. The threaded tests stamp a plain field before each push and check it after
 * the pop, then compare counts, slots and retain counts once all threads have joined.
 */
#include "ScopedRealtimeCheck.h"
#include "VObjectRingBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace VFoundation;

namespace VFoundation {

// The ring's private fields, for the tests that check or force them.
struct VObjectRingBufferTestAccess
{
    template <class T>
    static int32_t FreeCount(const VObjectRingBufferTmpl<T>& ring)
    {
        return ring.freeCount.load();
    }
    // The two stores are separate, so another thread could see one new count beside one old one.
    // Call it only on a ring that a single thread is using, and put true counts back before the
    // ring is used normally again.
    template <class T>
    static void ForceCounts(VObjectRingBufferTmpl<T>& ring, int32_t available, int32_t free)
    {
        ring.availableCount.store(available);
        ring.freeCount.store(free);
    }
    template <class T>
    static auto Slots(const VObjectRingBufferTmpl<T>& ring) { return ring.slots; }
    template <class T>
    static auto SlotsEnd(const VObjectRingBufferTmpl<T>& ring) { return ring.slotsEnd; }
    template <class T>
    static auto ReadPosition(const VObjectRingBufferTmpl<T>& ring) { return ring.readPosition.load(); }
    template <class T>
    static auto WritePosition(const VObjectRingBufferTmpl<T>& ring) { return ring.writePosition.load(); }

    // The cache line of each field, counted from the ring's start.
    template <class T>
    static std::vector<size_t> Lines(const VObjectRingBufferTmpl<T>& ring)
    {
        const auto base = reinterpret_cast<uintptr_t>(&ring);
        auto line = [base](const void* field) {
            return static_cast<size_t>((reinterpret_cast<uintptr_t>(field) - base) / 64);
        };
        return {line(&ring.capacity), line(&ring.availableCount), line(&ring.freeCount), line(&ring.slots),
                line(&ring.slotsEnd), line(&ring.readPosition), line(&ring.writePosition)};
    }
};

} // namespace VFoundation

using Access = VObjectRingBufferTestAccess;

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
    int payload = 0;
    // Not owned and may be null. The counter has to outlive every token that points to it, because
    // the destructor writes through it.
    std::atomic<int>* destroyed;
};

using Ring = VObjectRingBufferTmpl<Token>;

// Each token's id equals its index, which lets later checks use the id as an expected position or
// as an index into a tally. The returned list holds one reference per token, so a count of 1 at
// the end of a test means nobody else kept one.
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
    // This push meets a ring that never had a capacity set; the one after SetCapacity(0) meets an
    // explicit zero. Both have to refuse and leave the token with the caller.
    EXPECT_FALSE(ring.PushObject(token));
    EXPECT_TRUE(token);
    ring.SetCapacity(0);
    EXPECT_FALSE(ring.PushObject(token));
    VObjectRef<Token> out;
    EXPECT_FALSE(ring.PopObject(out));
    EXPECT_FALSE(out);
    EXPECT_EQ(ring.availableCount.load(), 0);
    EXPECT_EQ(Access::FreeCount(ring), 0);
}

TEST(RingBuffer, FullRingRefusesAndKeepsCallersReference)
{
    Ring ring;
    ring.SetCapacity(4);
    auto tokens = MakeTokens(5);
    for (int i = 0; i < 4; ++i)
    {
        // Pushing a copy leaves the list's own reference in place, since a successful push nulls
        // the reference it is given.
        VObjectRef<Token> ref = tokens[i];
        ASSERT_TRUE(ring.PushObject(ref));
        EXPECT_FALSE(ref);
    }
    VObjectRef<Token> extra = tokens[4];
    EXPECT_FALSE(ring.PushObject(extra));
    EXPECT_EQ(extra.get(), tokens[4].get());
    // The two counts are the list's reference and extra. A refused push that had kept a reference
    // would show 3, and one that had dropped the caller's would show 1.
    EXPECT_EQ(tokens[4]->RetainCount(), 2);
    EXPECT_EQ(ring.availableCount.load(), 4);
    EXPECT_EQ(Access::FreeCount(ring), 0);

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
    EXPECT_EQ(Access::FreeCount(ring), 3);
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
        // Declared before the ring so that it is destroyed after it. If an ASSERT leaves the test
        // early, the ring's destructor still releases tokens that write to this counter.
        std::atomic<int> destroyed{0};
        auto ring = std::make_unique<Ring>();
        ring->SetCapacity(4);
        for (int i = 0; i < 3; ++i)
        {
            // The push takes the only reference, so from here on the ring alone keeps the token
            // alive and destroyed can rise only when the ring lets go.
            VObjectRef<Token> ref = MakeRef<Token>(i, &destroyed);
            ASSERT_TRUE(ring->PushObject(ref));
        }
        ASSERT_EQ(destroyed.load(), 0);
        switch (way)
        {
        case kRemoveAll:
            EXPECT_TRUE(ring->RemoveAllObjects());
            EXPECT_EQ(ring->availableCount.load(), 0);
            EXPECT_EQ(Access::FreeCount(*ring), 4);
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
    // One pop moves the read position off the first slot. Without it, the rewind checks below
    // would pass for the read position even if SetCapacity left it alone.
    ASSERT_TRUE(ring.PopObject(out));
    out.reset();
    ASSERT_NE(Access::ReadPosition(ring), Access::Slots(ring));

    ring.SetCapacity(6);
    EXPECT_EQ(ring.capacity, 6u);
    EXPECT_EQ(ring.availableCount.load(), 0);
    EXPECT_EQ(Access::FreeCount(ring), 6);
    EXPECT_EQ(Access::ReadPosition(ring), Access::Slots(ring));
    EXPECT_EQ(Access::WritePosition(ring), Access::Slots(ring));
    EXPECT_EQ(Access::SlotsEnd(ring), Access::Slots(ring) + 6);
    // The popped token was released by out.reset() and the two still queued by SetCapacity, which
    // leaves the list's reference alone.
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
    // All three slots are full, yet one is claimed to be free. The push can reserve that place but
    // finds no empty slot, so the free count has to return to 1.
    Access::ForceCounts(ring, 3, 1);
    VObjectRef<Token> extra = tokens[3];
    EXPECT_FALSE(ring.PushObject(extra));
    EXPECT_TRUE(extra);
    EXPECT_EQ(Access::FreeCount(ring), 1);
    // Restores the true counts, three held and none free, before RemoveAllObjects relies on them.
    Access::ForceCounts(ring, 3, 0);

    ASSERT_TRUE(ring.RemoveAllObjects());
    // The mirror case for popping: every slot is empty while one object is promised, so the pop
    // reserves it, finds nothing and has to return the count to 1.
    Access::ForceCounts(ring, 1, 3);
    VObjectRef<Token> out;
    EXPECT_FALSE(ring.PopObject(out));
    EXPECT_FALSE(out);
    EXPECT_EQ(ring.availableCount.load(), 1);
    Access::ForceCounts(ring, 0, 3);
}

TEST(RingBuffer, PushAndPopAreRealtimeSafe)
{
    Ring ring;
    ring.SetCapacity(3);
    auto tokens = MakeTokens(4);
    // Both vectors are built before the check's scope opens, because their own allocations would
    // otherwise fall inside the measured region.
    std::vector<VObjectRef<Token>> refs(tokens.begin(), tokens.end());
    std::vector<VObjectRef<Token>> out(4);
    {
        TorvaTest::ScopedRealtimeCheck check("ring push and pop");
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(ring.PushObject(refs[i]));
        EXPECT_FALSE(ring.PushObject(refs[3])); // full
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(ring.PopObject(out[i]));
        EXPECT_FALSE(ring.PopObject(out[3])); // empty
    }
    EXPECT_EQ(out[2].get(), tokens[2].get());
}

TEST(RingBuffer, EachPositionAndTheCountsHaveALineOfTheirOwn)
{
    // capacity | availableCount, freeCount | slots, slotsEnd | readPosition |
    // writePosition: what the threads write never shares a line with the
    // fixed fields, and the pusher's and the popper's positions never meet.
    Ring ring;
    EXPECT_EQ(Access::Lines(ring), (std::vector<size_t>{0, 1, 1, 2, 2, 3, 4}));
    EXPECT_EQ(sizeof(Ring) % 64, 0u); // nothing after the ring shares its last line
}

namespace {

// A producer writes it before the push, the consumer reads it after the pop:
// a plain field, so a push or pop that publishes too weakly is a race to TSan.
struct Stamp
{
    // The added 1 keeps a stamp distinct from the initial payload of 0 even for id 0, which gets
    // 1; id 5 gets 16.
    static void Write(Token& token) { token.payload = token.id * 3 + 1; }
    static bool Check(const Token& token) { return token.payload == token.id * 3 + 1; }
};

// No allocation, free or lock on a thread that only pushes and pops (the
// tests' own yields are not counted).
class LockFreeSection
{
public:
    bool Clean() const { return m_allocations.Allocations() == 0 && m_allocations.Frees() == 0 && m_locks.Locks() == 0; }

private:
    TorvaTest::AllocationCounter m_allocations;
    TorvaTest::ScopedLockCounter m_locks;
};

// Loads one slot after another, so the total is meaningful only when no thread is pushing or
// popping. The caller uses it after the joins.
int NonNullSlots(const Ring& ring)
{
    int n = 0;
    for (auto* slot = Access::Slots(ring); slot != Access::SlotsEnd(ring); ++slot)
        if (std::atomic_ref(*slot).load()) ++n;
    return n;
}

} // namespace

TEST(RingBuffer, SingleProducerSingleConsumerKeepsOrderWithoutAllocatingOrLocking)
{
    constexpr int kCount = 50000;
    Ring ring;
    ring.SetCapacity(7);
    auto tokens = MakeTokens(kCount);
    // A second reference to each token, made before the threads start so that the copying is not
    // counted in either section. Each successful push nulls its entry.
    std::vector<VObjectRef<Token>> lent(tokens.begin(), tokens.end());
    // Bounds every wait loop, so a ring that stops making progress ends in failed expectations
    // rather than a hung test run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Plain variables are enough here and below: each is written by one thread and read by the
    // main thread only after join().
    bool producerClean = false;
    bool consumerClean = false;
    int outOfOrder = 0;
    int unstamped = 0;
    int received = 0;

    std::thread producer([&] {
        LockFreeSection section;
        for (int i = 0; i < kCount && !Expired(deadline); ++i)
        {
            // The stamp has to come before the push. Afterwards lent[i] is null and the token may
            // already belong to the consumer.
            Stamp::Write(*lent[i]);
            while (!ring.PushObject(lent[i]) && !Expired(deadline)) std::this_thread::yield();
        }
        producerClean = section.Clean();
    });
    std::thread consumer([&] {
        LockFreeSection section;
        VObjectRef<Token> out;
        while (received < kCount && !Expired(deadline))
        {
            if (!ring.PopObject(out))
            {
                std::this_thread::yield();
                continue;
            }
            // Ids are pushed as 0, 1, 2 and so on, so the number received so far is also the id
            // expected next.
            if (out->id != received) ++outOfOrder;
            if (!Stamp::Check(*out)) ++unstamped;
            ++received;
            out.reset(); // the count that the producer's reference gave up
        }
        consumerClean = section.Clean();
    });
    producer.join();
    consumer.join();

    EXPECT_EQ(received, kCount);
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(unstamped, 0);
    EXPECT_TRUE(producerClean);
    EXPECT_TRUE(consumerClean);
    EXPECT_EQ(ring.availableCount.load(), 0);
    EXPECT_EQ(Access::FreeCount(ring), 7);
    for (auto& t : tokens) ASSERT_EQ(t->RetainCount(), 1);
}

TEST(RingBuffer, ManyProducersManyConsumersSeeEveryObjectOnce)
{
    constexpr int kThreads = 4;
    constexpr int kPerProducer = 10000;
    constexpr int kTotal = kThreads * kPerProducer;
    // Must not exceed kCapacity. The producers can finish only because the objects that no
    // consumer takes still fit in the ring.
    constexpr int kLeftAtRest = 5;
    constexpr int kCapacity = 16;
    Ring ring;
    ring.SetCapacity(kCapacity);
    auto tokens = MakeTokens(kTotal);
    std::vector<std::atomic<int>> seen(kTotal);
    // fetch_add returns the old value, so tickets 0 to 39994 each grant one pop, and a consumer
    // stops at its first higher ticket. Exactly 40000 - 5 objects are claimed however the threads
    // interleave.
    std::atomic<int> tickets{0};
    std::atomic<int> wrongCount{0};
    std::atomic<int> unstamped{0};
    std::atomic<int> unclean{0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);

    auto take = [&](VObjectRef<Token>& out) {
        // The test's list and the popped reference: nothing else may count it.
        if (out->RetainCount() != 2) wrongCount.fetch_add(1);
        if (!Stamp::Check(*out)) unstamped.fetch_add(1);
        seen[out->id].fetch_add(1);
        out.reset();
    };

    std::vector<std::thread> threads;
    for (int p = 0; p < kThreads; ++p)
    {
        // p is captured by value because the loop changes it while earlier threads are still
        // picking their range.
        threads.emplace_back([&, p] {
            // References are made before counting: a copy of a reference allocates nothing,
            // but building the list does.
            std::vector<VObjectRef<Token>> mine(tokens.begin() + p * kPerProducer,
                                                tokens.begin() + (p + 1) * kPerProducer);
            LockFreeSection section;
            for (auto& ref : mine)
            {
                Stamp::Write(*ref);
                while (!ring.PushObject(ref) && !Expired(deadline)) std::this_thread::yield();
            }
            // Read while mine is still alive. The vector was declared before the section, so its
            // storage is freed after the counters are gone and is not counted.
            if (!section.Clean()) unclean.fetch_add(1);
        });
    }
    for (int c = 0; c < kThreads; ++c)
    {
        threads.emplace_back([&] {
            LockFreeSection section;
            VObjectRef<Token> out;
            // A ticket per pop: together the consumers take all but kLeftAtRest.
            while (tickets.fetch_add(1) < kTotal - kLeftAtRest)
            {
                while (!ring.PopObject(out) && !Expired(deadline)) std::this_thread::yield();
                // take() leaves out null each round, so a null here means that the deadline ended
                // the wait without a pop, and there is nothing to dereference.
                if (!out) break;
                take(out);
            }
            if (!section.Clean()) unclean.fetch_add(1);
        });
    }
    for (auto& t : threads) t.join();

    // At rest the counts are the slots: what is held and what is free.
    EXPECT_EQ(ring.availableCount.load(), kLeftAtRest);
    EXPECT_EQ(NonNullSlots(ring), kLeftAtRest);
    EXPECT_EQ(Access::FreeCount(ring), kCapacity - kLeftAtRest);
    VObjectRef<Token> out;
    while (ring.PopObject(out)) take(out);

    // Counts tokens that were lost (0) as well as tokens delivered twice (2).
    int notOnce = 0;
    for (auto& s : seen)
        if (s.load() != 1) ++notOnce;
    EXPECT_EQ(notOnce, 0);
    EXPECT_EQ(wrongCount.load(), 0);
    EXPECT_EQ(unstamped.load(), 0);
    EXPECT_EQ(unclean.load(), 0);
    for (auto& t : tokens) ASSERT_EQ(t->RetainCount(), 1);
    EXPECT_EQ(ring.availableCount.load(), 0);
    EXPECT_EQ(NonNullSlots(ring), 0);
    EXPECT_EQ(Access::FreeCount(ring), kCapacity);
}
