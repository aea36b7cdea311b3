#include "VCriticalSection.h"

#include <chrono>

namespace VFoundation {

namespace Platform {

void RecursiveTimedMutex::Lock()
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_depth > 0 && m_owner != self)
    {
        ++m_waiting;
        m_released.wait(lock, [this] { return m_depth == 0; });
        --m_waiting;
    }
    m_owner = self;
    ++m_depth;
}

bool RecursiveTimedMutex::TryLockFor(int ms)
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_depth > 0 && m_owner != self)
    {
        if (ms <= 0) return false;
        // A steady-clock limit, so a change of the wall clock cannot stretch the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        ++m_waiting;
        const bool freed = m_released.wait_until(lock, deadline, [this] { return m_depth == 0; });
        --m_waiting;
        if (!freed) return false;
    }
    m_owner = self;
    ++m_depth;
    return true;
}

void RecursiveTimedMutex::Unlock()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_depth == 0 || m_owner != std::this_thread::get_id()) return;
    if (--m_depth > 0) return;
    m_owner = std::thread::id();
    if (m_waiting > 0)
    {
        lock.unlock();
        m_released.notify_one();
    }
}

} // namespace Platform

V_IMPLEMENT_CLASS(VCriticalSection, VObject)

std::atomic<void*> VCriticalSection::ms_forbiddenObjectCreationThreadID{nullptr};

// Only the record is needed here: the registry builds its own lock through this
// constructor before it exists.
VCriticalSection::VCriticalSection(VClass* cls) : VObject(cls ? cls : VCriticalSection::TheClass()) {}

VCriticalSection::~VCriticalSection() = default;

void VCriticalSection::Enter() const
{
    region.Lock();
}

bool VCriticalSection::TryEnter(int ms) const
{
    return region.TryLockFor(ms);
}

void VCriticalSection::Leave() const
{
    region.Unlock();
}

void VCriticalSection::SetForbiddenObjectCreationThreadID(void* threadID)
{
    ms_forbiddenObjectCreationThreadID.store(threadID, std::memory_order_relaxed);
}

void* VCriticalSection::GetForbiddenObjectCreationThreadID()
{
    return ms_forbiddenObjectCreationThreadID.load(std::memory_order_relaxed);
}

} // namespace VFoundation
