#pragma once
// A ring of floats whose size is a power of two, so delay blocks wrap their
// indices with the mask. Sized by its owner outside the audio path.

#include <cstdint>

namespace VDSP {

class VBufferPow2
{
public:
    VBufferPow2() = default;
    VBufferPow2(const VBufferPow2&) = delete;
    VBufferPow2& operator=(const VBufferPow2&) = delete;
    virtual ~VBufferPow2();

    // Set-up only: the smallest power of two holding at least `minimumSize`
    // floats (at least 1), zeroed; keeps the storage when the size does not
    // change. False, with no storage, when the size is out of reach or the
    // allocation fails.
    bool SetSize(std::uint32_t minimumSize);
    // Set-up only: as SetSize, but the storage is pages of zeros the system
    // backs only where they are written, so a ring its owner may never use
    // costs no memory; kept (and zeroed again the same way) when the size
    // does not change.
    bool Reserve(std::uint32_t minimumSize);
    // Set-up only, any time after Reserve: has the system back every page now
    // without changing what they hold, so the audio thread's first writes
    // find them backed. False when it cannot.
    bool Populate() noexcept;
    // Set-up only: releases the storage.
    void Free();
    // Audio thread: zeroes the ring.
    void Clear() noexcept;

    float* Data() const noexcept { return m_data; }
    std::uint32_t Size() const noexcept { return m_size; }
    std::uint32_t Mask() const noexcept { return m_mask; }
    float SizeAsFloat() const noexcept { return m_sizeFloat; }
    // Audio thread: the sample at any index, wrapped.
    float& operator[](std::uint32_t i) const noexcept { return m_data[i & m_mask]; }

private:
    float* m_data = nullptr;
    std::uint32_t m_size = 0;
    std::uint32_t m_mask = 0;
    float m_sizeFloat = 0.0f;
    // From Reserve: mapped pages, not the aligned allocator's.
    bool m_mapped = false;
};

} // namespace VDSP
