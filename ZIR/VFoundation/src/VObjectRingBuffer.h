#pragma once
// A fixed-capacity ring through which any number of threads hand object
// references to each other without locks. Push and pop never block, allocate
// or free, so the audio thread may use them. The slots, counts and search are
// the pointer ring's (RingBuffer.h); this adds who owns the reference.

#include "RingBuffer.h"
#include "VObject.h"

#include <atomic>
#include <cstdint>

namespace VFoundation {

// Lets the ring's tests reach its private fields; defined by the tests only.
struct VObjectRingBufferTestAccess;

template <class T>
class VObjectRingBufferTmpl : private RingBuffer<T>
{
    using Base = RingBuffer<T>;

public:
    using typename Base::Slot;
    using Base::kCacheLine;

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
        if (this->slots)
        {
            RemoveAllObjects();
            DeleteRingBufferMemory();
        }
        this->AllocateSlots(n);
    }

    // Takes over the caller's reference: on success ref is empty and the
    // object's count is untouched; on failure (full, or the search gave up)
    // ref still holds it. Any thread, the audio thread included.
    bool PushObject(VObjectRef<T>& ref) noexcept
    {
        T* object = ref.get();
        if (!object || !this->PushPointer(object))
            return false;
        ref.Detach();
        return true;
    }

    // Hands the ring's reference to the caller (no retain). False when empty
    // or the search gave up, with ref left as it was. Any thread, the audio
    // thread included.
    bool PopObject(VObjectRef<T>& ref) noexcept
    {
        T* object = this->PopPointer();
        if (!object)
            return false;
        ref = VObjectRef<T>::Adopt(object);
        return true;
    }

    // Pops and releases as many objects as were available when it started.
    bool RemoveAllObjects()
    {
        const int32_t n = availableCount.load(std::memory_order_relaxed);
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
        this->DeleteSlots([](T* object) { static_cast<const VObject*>(object)->Release(); });
    }

    // The fields' lines are the pointer ring's (RingBuffer.h).
    // `capacity` and `availableCount` may be read directly, as a snapshot.
    using Base::capacity;
    using Base::availableCount;
    using Base::IsDrained;
    using Base::MakeResident;

private:
    friend struct VObjectRingBufferTestAccess;
};

} // namespace VFoundation
