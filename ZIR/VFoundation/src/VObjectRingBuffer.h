#pragma once
// A fixed-capacity ring through which any number of threads hand object
// references to each other without locks. Push and pop never block, allocate
// or free, so the audio thread may use them.

#include "VObject.h"

#include <atomic>
#include <cstdint>

namespace VFoundation {

template <class T>
class VObjectRingBufferTmpl
{
public:
    using Slot = std::atomic<T*>;

    VObjectRingBufferTmpl() = default;
    VObjectRingBufferTmpl(const VObjectRingBufferTmpl&) = delete;
    VObjectRingBufferTmpl& operator=(const VObjectRingBufferTmpl&) = delete;

    ~VObjectRingBufferTmpl()
    {
        RemoveAllObjects();
        DeleteRingBufferMemory();
    }

    // Drops the content (releasing every object held) and makes n empty slots.
    // n must stay below 2^31: the counts are signed 32-bit. Not thread-safe.
    void SetCapacity(unsigned long n)
    {
        if (slots)
        {
            RemoveAllObjects();
            DeleteRingBufferMemory();
        }
        capacity = n;
        freeCount.store(static_cast<int32_t>(n));
        if (n > 0)
        {
            slots = new Slot[n];
            for (unsigned long i = 0; i < n; ++i)
                slots[i].store(nullptr, std::memory_order_relaxed);
        }
        slotsEnd = slots ? slots + n : nullptr;
        readPosition.store(slots);
        writePosition.store(slots);
    }

    // Takes over the caller's reference: on success ref is empty and the
    // object's count is untouched; on failure (full, or the search gave up)
    // ref still holds it.
    bool PushObject(VObjectRef<T>& ref)
    {
        T* object = ref.get();
        if (!object)
            return false;
        if (freeCount.fetch_sub(1) <= 0)
        {
            freeCount.fetch_add(1);
            return false;
        }
        for (;;)
        {
            Slot* slot = Search(writePosition, /*wantEmpty*/ true);
            if (!slot)
            {
                freeCount.fetch_add(1); // give the reservation back
                return false;
            }
            T* expected = nullptr;
            if (slot->compare_exchange_strong(expected, object))
                break;
        }
        Advance(writePosition);
        availableCount.fetch_add(1);
        ref.Detach();
        return true;
    }

    // Hands the ring's reference to the caller (no retain). False when empty
    // or the search gave up, with ref left as it was.
    bool PopObject(VObjectRef<T>& ref)
    {
        if (availableCount.fetch_sub(1) <= 0)
        {
            availableCount.fetch_add(1);
            return false;
        }
        T* object = nullptr;
        for (;;)
        {
            Slot* slot = Search(readPosition, /*wantEmpty*/ false);
            if (!slot)
            {
                availableCount.fetch_add(1); // give the reservation back
                return false;
            }
            object = slot->load();
            if (object && slot->compare_exchange_strong(object, nullptr))
                break;
        }
        Advance(readPosition);
        freeCount.fetch_add(1);
        ref = VObjectRef<T>::Adopt(object);
        return true;
    }

    // Pops and releases as many objects as were available when it started.
    bool RemoveAllObjects()
    {
        const int32_t n = availableCount.load();
        for (int32_t i = 0; i < n; ++i)
        {
            VObjectRef<T> ref;
            if (!PopObject(ref))
                return false;
        }
        return true;
    }

    // Releases whatever is still in a slot and frees the slots. The ring is
    // left without slots, refusing every push and pop until SetCapacity.
    void DeleteRingBufferMemory()
    {
        if (slots)
        {
            for (Slot* slot = slotsEnd; slot != slots;)
            {
                --slot;
                if (T* object = slot->exchange(nullptr))
                    static_cast<const VObject*>(object)->Release();
            }
            delete[] slots;
            slots = nullptr;
        }
        slotsEnd = nullptr;
        readPosition.store(nullptr);
        writePosition.store(nullptr);
        capacity = 0;
        availableCount.store(0);
        freeCount.store(0);
    }

    unsigned long capacity = 0;
    std::atomic<int32_t> availableCount{0};
    std::atomic<int32_t> freeCount{0};
    Slot* slots = nullptr;
    Slot* slotsEnd = nullptr;
    std::atomic<Slot*> readPosition{nullptr};
    std::atomic<Slot*> writePosition{nullptr};

private:
    static constexpr int kWrapAllowance = 100;

    // From the slot that `position` names, finds the first slot that is empty
    // (or holds an object), wrapping from the last slot to the first at most
    // kWrapAllowance times; null when it gives up.
    Slot* Search(const std::atomic<Slot*>& position, bool wantEmpty) const
    {
        Slot* slot = position.load();
        if (!slot)
            return nullptr;
        if ((slot->load() == nullptr) == wantEmpty)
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
            if ((slot->load() == nullptr) == wantEmpty)
                return slot;
        }
    }

    // Moves a position on by one slot from wherever it stands now.
    void Advance(std::atomic<Slot*>& position)
    {
        Slot* current = position.load();
        for (;;)
        {
            Slot* next = current + 1;
            if (next == slotsEnd)
                next = slots;
            if (position.compare_exchange_weak(current, next))
                return;
        }
    }
};

} // namespace VFoundation
