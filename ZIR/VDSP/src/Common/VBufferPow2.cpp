#include "VBufferPow2.h"

#include "VAccelerate.h"

namespace VDSP {

VBufferPow2::~VBufferPow2() { Free(); }

bool VBufferPow2::SetSize(std::uint32_t minimumSize)
{
    std::uint32_t size = 1;
    while (size < minimumSize)
    {
        if (size >= (1u << 30))
        {
            Free();
            return false;
        }
        size <<= 1;
    }
    if (m_data && size == m_size)
    {
        Clear();
        return true;
    }
    Free();
    m_data = VFoundation::VAccelerate::AllocateAlignedMemory(size);
    if (!m_data) return false;
    m_size = size;
    m_mask = size - 1;
    m_sizeFloat = static_cast<float>(size);
    return true;
}

void VBufferPow2::Free()
{
    if (m_data) VFoundation::VAccelerate::DeallocateAlignedMemory(m_data);
    m_data = nullptr;
    m_size = 0;
    m_mask = 0;
    m_sizeFloat = 0.0f;
}

void VBufferPow2::Clear() noexcept
{
    if (m_data) VFoundation::VAccelerate::SetZero(m_data, m_size);
}

} // namespace VDSP
