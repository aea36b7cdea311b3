#pragma once
// A fixed-capacity ring through which any number of threads hand pointers to
// each other without locks. The ring does not own what it carries. Push and
// pop never block, allocate or free, so the audio thread may use them; only
// SetCapacity and destruction allocate and free.
//
// This is the one slot-scan algorithm of the foundation: the object ring
// (VObjectRingBuffer.h) is this ring with reference counting on top.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace VFoundation {

// Lets the ring's tests reach its private fields; defined by the tests only.
struct RingBufferTestAccess;

template <class T>
class RingBuffer
{
public:
    // Plain pointers reached atomically: zeroed memory is a ring of empty
    // slots without a store to each, so a large ring's untouched pages stay
    // untouched (not resident) until its slots are used.
    using Slot = T*;
    static_assert(alignof(Slot) >= std::atomic_ref<T*>::required_alignment);
    static constexpr size_t kCacheLine = 64;

    RingBuffer() = default;
    RingBuffer(const RingBuffer&) = delete;
    RingBuffer& operator=(const RingBuffer&) = delete;

    ~RingBuffer() { DeleteSlots(); }

    // Drops every pointer still held and makes n empty slots. n must stay
    // below 2^31: the counts are signed 32-bit. Not thread-safe.
    void SetCapacity(unsigned long n)
    {
        if (slots)
        {
            const int32_t held = availableCount.load(std::memory_order_relaxed);
            for (int32_t i = 0; i < held && Pop(); ++i)
            {
            }
            DeleteSlots();
        }
        AllocateSlots(n);
    }

    // False when full or when the slot search gave up; the item is then not
    // stored. A null item is refused (null marks an empty slot). Any thread.
    bool Push(T* item) noexcept { return item && PushPointer(item); }

    // The oldest item found, or null when empty or the search gave up. Any thread.
    T* Pop() noexcept { return PopPointer(); }

    // Set-up only, on an empty ring nothing else uses yet: has every slot's
    // page backed now, so a thread that must not fault (the audio thread)
    // finds them on its first lap. Each slot is written the empty mark it
    // already holds.
    void MakeResident() noexcept
    {
        for (Slot* slot = slots; slot != slotsEnd; ++slot) At(slot).store(nullptr, std::memory_order_relaxed);
    }

    // True when no slot holds an item and no push is under way. With one
    // popper, read after its pops: every push that finished before them has
    // then been taken, even when several pushers finished out of slot order.
    // Any thread.
    bool IsDrained() const noexcept
    {
        return freeCount.load(std::memory_order_acquire) == static_cast<int32_t>(capacity);
    }

    // Each side's position sits on a line of its own, apart from the fields
    // that stay fixed while the ring is in use. The two counts share one line:
    // every push and every pop writes both (a reservation on one, a release on
    // the other), so splitting them would make each item move two lines
    // between the threads instead of one.
    // `capacity` and `availableCount` may be read directly, as a snapshot.
    unsigned long capacity = 0;
    alignas(kCacheLine) std::atomic<int32_t> availableCount{0};

protected:
    friend struct RingBufferTestAccess;

    static constexpr int kWrapAllowance = 100;

    std::atomic<int32_t> freeCount{0};
    alignas(kCacheLine) Slot* slots = nullptr;
    Slot* slotsEnd = nullptr;
    alignas(kCacheLine) std::atomic<Slot*> readPosition{nullptr};
    alignas(kCacheLine) std::atomic<Slot*> writePosition{nullptr};

    void AllocateSlots(unsigned long n)
    {
        capacity = n;
        freeCount.store(static_cast<int32_t>(n));
        if (n > 0)
        {
            slots = ZeroedSlots(n);
            if (!slots)
                throw std::bad_alloc();
        }
        slotsEnd = slots ? slots + n : nullptr;
        readPosition.store(slots);
        writePosition.store(slots);
    }

    // Frees the slots, handing whatever is still in one to `leftover` first
    // (last slot first). The ring is left without slots, refusing every push
    // and pop until it gets a capacity again.
    template <class Leftover>
    void DeleteSlots(Leftover leftover)
    {
        if (slots)
        {
            // A drained ring holds nothing: its slots are not read, so the
            // pages a large ring never used are not faulted in to be freed.
            for (Slot* slot = IsDrained() ? slots : slotsEnd; slot != slots;)
            {
                --slot;
                // Looked at before it is written: an unused slot's page is not dirtied.
                if (At(slot).load(std::memory_order_relaxed) != nullptr)
                    if (T* item = At(slot).exchange(nullptr))
                        leftover(item);
            }
            FreeSlots(slots, static_cast<size_t>(slotsEnd - slots));
            slots = nullptr;
        }
        slotsEnd = nullptr;
        readPosition.store(nullptr);
        writePosition.store(nullptr);
        capacity = 0;
        availableCount.store(0);
        freeCount.store(0);
    }
    void DeleteSlots()
    {
        DeleteSlots([](T*) {});
    }

    // A large ring's slots come straight from the system: calloc would hand
    // back recycled heap memory and clear all of it, touching every page of
    // a ring that may only ever use a few.
    static constexpr size_t kMappedBytes = 64 * 1024;
    static Slot* ZeroedSlots(size_t n)
    {
        if (n > kMappedBytes / sizeof(Slot))
        {
            void* memory = ::mmap(nullptr, n * sizeof(Slot), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            return memory == MAP_FAILED ? nullptr : static_cast<Slot*>(memory);
        }
        return static_cast<Slot*>(std::calloc(n, sizeof(Slot)));
    }
    static void FreeSlots(Slot* memory, size_t n)
    {
        if (n > kMappedBytes / sizeof(Slot))
            ::munmap(memory, n * sizeof(Slot));
        else
            std::free(memory);
    }

    bool PushPointer(T* item) noexcept
    {
        // A full ring fails on a read alone, without taking the counts' line
        // away from the other side. A stale read only fails or tries a little
        // early, as a call made a moment sooner or later would.
        if (freeCount.load(std::memory_order_relaxed) <= 0)
            return false;
        // Reserve. Acquire: pairs with the release of the pop that freed a
        // slot, so its emptied slot is seen empty by the search.
        if (freeCount.fetch_sub(1, std::memory_order_acquire) <= 0)
        {
            freeCount.fetch_add(1, std::memory_order_relaxed); // nothing was published
            return false;
        }
        for (;;)
        {
            Slot* slot = Search(writePosition, /*wantEmpty*/ true);
            if (!slot)
            {
                freeCount.fetch_add(1, std::memory_order_relaxed); // give the reservation back
                return false;
            }
            // Claim. Release: a pop that finds the item through this slot
            // (not through the count, with several pushers) sees what the
            // caller wrote into it.
            T* expected = nullptr;
            if (At(slot).compare_exchange_strong(expected, item, std::memory_order_release,
                                                 std::memory_order_relaxed))
                break;
        }
        Advance(writePosition);
        // Publish. Release: a pop whose reservation reads this count sees the
        // claimed slot filled.
        availableCount.fetch_add(1, std::memory_order_release);
        return true;
    }

    T* PopPointer() noexcept
    {
        // An empty ring fails on a read alone, as a full one does for a push.
        if (availableCount.load(std::memory_order_relaxed) <= 0)
            return nullptr;
        // Reserve. Acquire: pairs with the push's release of the count, so the
        // item it stored is found by the search.
        if (availableCount.fetch_sub(1, std::memory_order_acquire) <= 0)
        {
            availableCount.fetch_add(1, std::memory_order_relaxed); // nothing was taken
            return nullptr;
        }
        T* item = nullptr;
        for (;;)
        {
            Slot* slot = Search(readPosition, /*wantEmpty*/ false);
            if (!slot)
            {
                availableCount.fetch_add(1, std::memory_order_relaxed); // give the reservation back
                return nullptr;
            }
            // Claim. Acquire: pairs with the release of the push that stored
            // this item, so its contents are seen whoever's count we took.
            item = At(slot).load(std::memory_order_relaxed);
            if (item && At(slot).compare_exchange_strong(item, nullptr, std::memory_order_acquire,
                                                         std::memory_order_relaxed))
                break;
        }
        Advance(readPosition);
        // Free the slot. Release: a push whose reservation reads this count
        // sees the slot empty.
        freeCount.fetch_add(1, std::memory_order_release);
        return item;
    }

private:
    static std::atomic_ref<T*> At(Slot* slot) noexcept { return std::atomic_ref<T*>(*slot); }

    // From the slot that `position` names, finds the first slot that is empty
    // (or holds an item), wrapping from the last slot to the first at most
    // kWrapAllowance times; null when it gives up.
    // The positions are hints and the slots are only looked at here: the claim
    // that follows is the compare-and-swap, so relaxed reads are enough, and
    // the reservation's acquire makes the awaited slot visible.
    Slot* Search(const std::atomic<Slot*>& position, bool wantEmpty) const noexcept
    {
        Slot* slot = position.load(std::memory_order_relaxed);
        if (!slot)
            return nullptr;
        if ((At(slot).load(std::memory_order_relaxed) == nullptr) == wantEmpty)
            return slot;
        int allowance = kWrapAllowance;
        for (;;)
        {
            ++slot;
            if (slot == slotsEnd)
            {
                if (allowance == 0)
                    return nullptr;
                --allowance;
                slot = slots;
            }
            if ((At(slot).load(std::memory_order_relaxed) == nullptr) == wantEmpty)
                return slot;
        }
    }

    // Moves a position on by one slot from wherever it stands now. Relaxed: a
    // position publishes nothing, it only says where the next search begins.
    void Advance(std::atomic<Slot*>& position) noexcept
    {
        Slot* current = position.load(std::memory_order_relaxed);
        for (;;)
        {
            Slot* next = current + 1;
            if (next == slotsEnd)
                next = slots;
            if (position.compare_exchange_weak(current, next, std::memory_order_relaxed))
                return;
        }
    }
};

} // namespace VFoundation
