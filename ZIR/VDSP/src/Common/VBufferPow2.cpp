#include "VBufferPow2.h"

#include "VAccelerate.h"

#include <cstddef>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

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

// Rings from Reserve are carved out of shared mappings of kChunkBytes: an
// instance reserves one ring per voice, and one mmap for all of them costs a
// fraction of one each. A ring owns its whole pages, so it is unmapped on its
// own as before. Set-up roads only (under the mutex); the state is trivially
// destructible, so a ring freed during the module's teardown finds it intact.
constexpr std::size_t kChunkBytes = std::size_t(16) << 20;

std::mutex s_carveMutex;
char* s_chunkRest = nullptr;
std::size_t s_chunkRestBytes = 0;

// Unmaps the unused rest of the last chunk when the module goes.
struct ChunkRestRelease
{
    ~ChunkRestRelease()
    {
        std::lock_guard<std::mutex> lock(s_carveMutex);
        if (s_chunkRest) ::munmap(s_chunkRest, s_chunkRestBytes);
        s_chunkRest = nullptr;
        s_chunkRestBytes = 0;
    }
} s_chunkRestRelease;

// Pages of zeros the system backs only where written; null on failure.
void* MapZeroPages(std::size_t bytes)
{
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t whole = (bytes + page - 1) / page * page;
    if (whole > kChunkBytes / 8)
    {
        void* pages = ::mmap(nullptr, whole, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return pages == MAP_FAILED ? nullptr : pages;
    }
    std::lock_guard<std::mutex> lock(s_carveMutex);
    if (s_chunkRestBytes < whole)
    {
        void* chunk = ::mmap(nullptr, kChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (chunk == MAP_FAILED) return nullptr;
        if (s_chunkRest) ::munmap(s_chunkRest, s_chunkRestBytes);
        s_chunkRest = static_cast<char*>(chunk);
        s_chunkRestBytes = kChunkBytes;
    }
    void* pages = s_chunkRest;
    s_chunkRest += whole;
    s_chunkRestBytes -= whole;
    if (s_chunkRestBytes == 0) s_chunkRest = nullptr;
    return pages;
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
    void* pages = MapZeroPages(bytes);
    if (!pages) return false;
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
