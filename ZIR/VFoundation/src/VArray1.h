#pragma once
// A plain array of values: a block of T with a count in use and a capacity,
// which either owns its storage (optionally 16-byte aligned) or only looks at
// storage that belongs to someone else. Users read and write data, size and
// capacity directly; to append, call Expand(0) when size == capacity.

#include "VArrayBase.h"
#include "VLog.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

namespace VFoundation {

template <class T>
class VArray1 : public VArrayBase
{
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "over-aligned element types are not supported");

public:
    enum : uint32_t
    {
        kArrayOwnsStorage = 1u << 0,
        kArrayAligned = 1u << 1,
    };

    VArray1() : VArrayBase() {}
    VArray1(const VArray1& other) : VArrayBase() { *this = other; }

    ~VArray1() override
    {
        if (data && (flags & kArrayOwnsStorage))
            aligned_delete(data, static_cast<unsigned long>(capacity), StorageAlignment());
        flags = kArrayOwnsStorage;
        size = 0;
        capacity = 0;
        data = nullptr;
    }

    // Owns unaligned storage of exactly count elements, all equal to value.
    void init(int32_t count, const T& value) { Initialize(count, false, &value); }
    void init_aligned(int32_t count, const T& value) { Initialize(count, true, &value); }
    // Owns storage of count default elements.
    void internal_init(int32_t count, bool aligned) { Initialize(count, aligned, nullptr); }

    // Empties the array and gives it unaligned storage for count elements.
    // Keeps the storage when it already is unaligned storage of that size.
    void reserve(int32_t count)
    {
        count = std::max<int32_t>(count, 0);
        if ((flags & kArrayOwnsStorage) && !(flags & kArrayAligned) && size == count)
        {
            size = 0;
            return;
        }
        ReleaseOwnedStorage();
        capacity = count;
        flags = kArrayOwnsStorage;
        size = 0;
        if (count > 0)
        {
            VObject__CheckIsNotForbiddenThreadID_Release();
            data = AllocateDefaultSlots(count, false);
            if (!data)
            {
                capacity = 0;
                VLog::Trace("VArray1::reserve: cannot allocate %d elements\n", count);
            }
        }
    }

    // Grows the storage by growth slots (doubling it, or 16 slots from empty,
    // when growth is not positive), keeping the elements. False and unchanged
    // when the storage cannot be had.
    bool Expand(int32_t growth)
    {
        int64_t wanted = growth > 0 ? int64_t(capacity) + growth : (capacity == 0 ? 16 : int64_t(capacity) * 2);
        if (wanted <= 0 || wanted > INT32_MAX)
            return false;
        const int32_t newCapacity = static_cast<int32_t>(wanted);
        const bool aligned = (flags & kArrayAligned) != 0;
        VObject__CheckIsNotForbiddenThreadID_Release();
        T* newData = AllocateDefaultSlots(newCapacity, aligned);
        if (!newData)
            return false;
        for (int32_t i = 0; i < size; ++i)
            newData[i] = data[i];
        if (flags & kArrayOwnsStorage)
            aligned_delete(data, static_cast<unsigned long>(capacity), StorageAlignment());
        // A view that grows owns its new copy; the storage it looked at stays untouched.
        flags |= kArrayOwnsStorage;
        data = newData;
        capacity = newCapacity;
        return true;
    }

    // Destroys the slots, last first, and frees the storage; alignment is 16 for
    // aligned storage and 0 otherwise.
    static void aligned_delete(T* storage, unsigned long slotCount, unsigned long alignment)
    {
        if (slotCount == 0 || !storage)
            return;
        for (unsigned long i = slotCount; i-- > 0;)
            storage[i].~T();
        if (alignment > 0)
            ::operator delete(static_cast<void*>(storage), std::align_val_t(AlignedStorageAlignment()));
        else
            ::operator delete(static_cast<void*>(storage));
    }

    // From an owning array: copies its elements (keeping this array's storage
    // when it has the same size and kind). From a view: becomes a view of the
    // same storage; nothing is copied.
    VArray1& operator=(const VArray1& other)
    {
        if (this == &other)
            return *this;
        if (other.flags & kArrayOwnsStorage)
        {
            internal_init(other.size, (other.flags & kArrayAligned) != 0);
            const int32_t n = std::min(size, other.size);
            for (int32_t i = 0; i < n; ++i)
                data[i] = other.data[i];
        }
        else
        {
            ReleaseOwnedStorage();
            data = other.data;
            size = other.size;
            capacity = 0;
            flags = 0;
        }
        return *this;
    }

    T* data = nullptr;
    int32_t size = 0;
    int32_t capacity = 0;
    uint32_t flags = kArrayOwnsStorage;

private:
    static constexpr std::size_t AlignedStorageAlignment() { return std::max<std::size_t>(16, alignof(T)); }
    unsigned long StorageAlignment() const { return (flags & kArrayAligned) ? 16 : 0; }

    void Initialize(int32_t count, bool aligned, const T* value)
    {
        count = std::max<int32_t>(count, 0);
        const bool haveAligned = (flags & kArrayAligned) != 0;
        if (!((flags & kArrayOwnsStorage) && size == count && haveAligned == aligned))
        {
            ReleaseOwnedStorage();
            size = count;
            capacity = count;
            flags = kArrayOwnsStorage | (aligned ? kArrayAligned : 0u);
            if (count > 0)
            {
                VObject__CheckIsNotForbiddenThreadID_Release();
                data = AllocateDefaultSlots(count, aligned);
                if (!data)
                {
                    size = 0;
                    capacity = 0;
                    VLog::Trace("VArray1::init: cannot allocate %d elements\n", count);
                    return;
                }
            }
        }
        if (value)
            for (int32_t i = 0; i < size; ++i)
                data[i] = *value;
    }

    // Releases storage this array owns; a view's storage is never freed.
    void ReleaseOwnedStorage()
    {
        if (data && capacity != 0 && (flags & kArrayOwnsStorage))
            aligned_delete(data, static_cast<unsigned long>(capacity), StorageAlignment());
        data = nullptr;
    }

    // count value-initialised slots (zero bytes for plain types, empty
    // references for references); null when the storage cannot be had.
    static T* AllocateDefaultSlots(int32_t count, bool aligned)
    {
        const std::size_t bytes = sizeof(T) * static_cast<std::size_t>(count);
        void* raw = nullptr;
        try
        {
            raw = aligned ? ::operator new(bytes, std::align_val_t(AlignedStorageAlignment()))
                          : ::operator new(bytes);
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
        T* slots = static_cast<T*>(raw);
        int32_t made = 0;
        try
        {
            for (; made < count; ++made)
                new (slots + made) T();
        }
        catch (...)
        {
            while (made-- > 0)
                slots[made].~T();
            if (aligned)
                ::operator delete(raw, std::align_val_t(AlignedStorageAlignment()));
            else
                ::operator delete(raw);
            throw;
        }
        return slots;
    }
};

} // namespace VFoundation
