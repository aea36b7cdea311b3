#include "VBufferPow2.h"

#include "VAccelerate.h"

#include <sys/mman.h>

namespace VDSP {

VBufferPow2::~VBufferPow2() { Free(); }

namespace {

// The power of two at least minimumSize (at least 1); 0 when out of reach.
std::uint32_t RoundedSize(std::uint32_t minimumSize)
{
    std::uint32_t size = 1;
    while (size < minimumSize)
    {
        if (size >= (1u << 30)) return 0;
        size <<= 1;
    }
    return size;
}

} // namespace

bool VBufferPow2::SetSize(std::uint32_t minimumSize)
{
    const std::uint32_t size = RoundedSize(minimumSize);
    if (size == 0)
    {
        Free();
        return false;
    }
    if (m_data && size == m_size && !m_mapped)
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

bool VBufferPow2::Reserve(std::uint32_t minimumSize)
{
    const std::uint32_t size = RoundedSize(minimumSize);
    if (size == 0)
    {
        Free();
        return false;
    }
    const std::size_t bytes = std::size_t(size) * sizeof(float);
    // Dropped pages read as zeros again and cost nothing until written.
    if (m_data && size == m_size && m_mapped && ::madvise(m_data, bytes, MADV_DONTNEED) == 0) return true;
    Free();
    void* pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) return false;
    m_data = static_cast<float*>(pages);
    m_mapped = true;
    m_size = size;
    m_mask = size - 1;
    m_sizeFloat = static_cast<float>(size);
    return true;
}

bool VBufferPow2::Populate() noexcept
{
    if (!m_data || !m_mapped) return m_data != nullptr;
#ifdef MADV_POPULATE_WRITE
    return ::madvise(m_data, std::size_t(m_size) * sizeof(float), MADV_POPULATE_WRITE) == 0;
#else
    return false;
#endif
}

void VBufferPow2::Free()
{
    if (m_data && m_mapped)
        ::munmap(m_data, std::size_t(m_size) * sizeof(float));
    else if (m_data)
        VFoundation::VAccelerate::DeallocateAlignedMemory(m_data);
    m_data = nullptr;
    m_mapped = false;
    m_size = 0;
    m_mask = 0;
    m_sizeFloat = 0.0f;
}

void VBufferPow2::Clear() noexcept
{
    if (m_data) VFoundation::VAccelerate::SetZero(m_data, m_size);
}

} // namespace VDSP
