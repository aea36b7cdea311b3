#include "CStaticTimer.h"

#include "CAutoTimerCallback.h"
#include "PlatformHooks.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <thread>

namespace VCtrl {

namespace {

// Never destroyed: a housekeeping thread of an instance the host never closed
// may still pump while the process exits. In static storage, not on the heap,
// so an unloaded plug-in leaves nothing behind.
template <class T>
T& Immortal()
{
    alignas(T) static unsigned char storage[sizeof(T)];
    static T* object = new (storage) T();
    return *object;
}

std::recursive_mutex& PassMutex()
{
    return Immortal<std::recursive_mutex>();
}

// Guards the list and the instance pointer; never held while a callback
// runs, so a registration never waits for a pass.
std::mutex& ListMutex()
{
    return Immortal<std::mutex>();
}

CStaticTimer* s_timer = nullptr; // under ListMutex
std::atomic<CStaticTimer::Clock> s_clock{nullptr};

// Bounded, so that a caller holding a lock that a running tick waits for (a
// break of the lock order) is not held for ever.
constexpr auto kLongestPassWait = std::chrono::seconds(2);

// Polled, not a timed lock: the sanitizers do not follow timed locks of a
// recursive mutex, and a pass is short.
bool LockPassBounded(std::unique_lock<std::recursive_mutex>& pass)
{
    const auto end = std::chrono::steady_clock::now() + kLongestPassWait;
    while (!pass.try_lock())
    {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

} // namespace

CStaticTimer::CStaticTimer()
{
    m_previousPassStart = m_currentPassStart = Now();
}

CStaticTimer::~CStaticTimer() = default;

CStaticTimer* CStaticTimer::GetLocked()
{
    if (!s_timer) s_timer = new CStaticTimer();
    return s_timer;
}

CStaticTimer* CStaticTimer::Get()
{
    std::lock_guard<std::mutex> list(ListMutex());
    return GetLocked();
}

void CStaticTimer::RegisterCallback(CAutoTimerCallback* callback)
{
    std::lock_guard<std::mutex> list(ListMutex());
    GetLocked()->m_callbacks.push_back(callback);
}

void CStaticTimer::UnregisterCallback(CAutoTimerCallback* callback)
{
    std::unique_lock<std::recursive_mutex> pass(PassMutex(), std::defer_lock);
    (void)LockPassBounded(pass);
    std::lock_guard<std::mutex> list(ListMutex());
    if (!s_timer) return;
    std::replace(s_timer->m_callbacks.begin(), s_timer->m_callbacks.end(), callback,
                 static_cast<CAutoTimerCallback*>(nullptr));
}

double CStaticTimer::GetLastProcessTimeMs()
{
    return Get()->m_lastProcessTime.load(std::memory_order_relaxed);
}

void CStaticTimer::ShutdownTimer()
{
    std::unique_lock<std::recursive_mutex> pass(PassMutex(), std::defer_lock);
    (void)LockPassBounded(pass);
    CStaticTimer* timer = nullptr;
    {
        std::lock_guard<std::mutex> list(ListMutex());
        std::swap(timer, s_timer);
    }
    delete timer;
}

void CStaticTimer::StopAndDispose()
{
    ShutdownTimer();
}

void CStaticTimer::Pause()
{
    Get()->m_paused.store(true, std::memory_order_release);
}

double CStaticTimer::GetCurrentSystemTimeMs()
{
    return VFoundation::Platform::MonotonicMicroseconds();
}

double CStaticTimer::Now()
{
    const Clock clock = s_clock.load(std::memory_order_acquire);
    return clock ? clock() : GetCurrentSystemTimeMs();
}

void CStaticTimer::SetClock(Clock clock)
{
    s_clock.store(clock, std::memory_order_release);
}

size_t CStaticTimer::GetListedCount() const
{
    std::lock_guard<std::mutex> list(ListMutex());
    return m_callbacks.size();
}

bool CStaticTimer::PumpIfDue()
{
    std::unique_lock<std::recursive_mutex> pass(PassMutex(), std::try_to_lock);
    if (!pass.owns_lock()) return false; // a pass or a window entry runs elsewhere
    CStaticTimer* timer = Get();
    // A pass one interval on is due even where the clock's large reading
    // rounds the difference a hair below the interval.
    if (Now() - timer->m_currentPassStart < kPassIntervalMicroseconds - kDueSlackMicroseconds) return false;
    timer->ProcessCallbackList();
    return true;
}

double CStaticTimer::SecondsUntilDue()
{
    std::unique_lock<std::recursive_mutex> pass(PassMutex(), std::try_to_lock);
    if (!pass.owns_lock()) return kPassIntervalMicroseconds / 1e6;
    const double elapsed = Now() - Get()->m_currentPassStart;
    if (elapsed >= kPassIntervalMicroseconds - kDueSlackMicroseconds) return 0.0;
    return (kPassIntervalMicroseconds - elapsed) / 1e6;
}

CStaticTimer::PassLock::PassLock()
{
    PassMutex().lock();
}

CStaticTimer::PassLock::~PassLock()
{
    PassMutex().unlock();
}

void CStaticTimer::ProcessCallbackList()
{
    std::lock_guard<std::recursive_mutex> pass(PassMutex());
    struct Depth
    {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(m_passDepth);

    m_currentPassStart = Now();
    const int32_t count = m_passCount.load(std::memory_order_relaxed);
    if (IsPaused())
    {
        m_previousPassStart = m_currentPassStart;
        m_lastProcessTime.store(0.0, std::memory_order_relaxed);
        m_passCount.store(count + 1, std::memory_order_relaxed);
        return;
    }
    bool sawNull = false;
    std::vector<CAutoTimerCallback*> notifiers;
    // By index, to the end of the list as it stands at each step: a callback
    // appended during the pass is visited in it.
    for (size_t i = 0;; ++i)
    {
        CAutoTimerCallback* callback = nullptr;
        {
            std::lock_guard<std::mutex> list(ListMutex());
            if (i >= m_callbacks.size()) break;
            callback = m_callbacks[i];
        }
        if (!callback)
        {
            sawNull = true;
            continue;
        }
        if (!callback->ATC_IsPaused() && count % callback->m_divider == 0)
        {
            callback->ATC_Tick();
            // One that left the list during its own tick may be gone.
            std::lock_guard<std::mutex> list(ListMutex());
            if (i >= m_callbacks.size() || m_callbacks[i] != callback)
            {
                sawNull = true;
                continue;
            }
        }
        if (CAutoTimerCallback* notifier = callback->m_notifier.load(std::memory_order_relaxed))
            notifiers.push_back(notifier);
    }
    // Volume polling, child reaping and the other Platform tick functions.
    VFoundation::Platform::RunUserInterfaceTick();
    for (CAutoTimerCallback* notifier : notifiers) notifier->ATC_Complete();
    // Not inside a nested pass: the outer one walks the list by index.
    if (sawNull && m_passDepth == 1)
    {
        std::lock_guard<std::mutex> list(ListMutex());
        std::erase(m_callbacks, nullptr);
        if (m_callbacks.empty()) std::vector<CAutoTimerCallback*>().swap(m_callbacks);
    }
    m_previousPassStart = m_currentPassStart;
    m_lastProcessTime.store(Now() - m_currentPassStart, std::memory_order_relaxed);
    m_passCount.store(count + 1, std::memory_order_relaxed);
}

} // namespace VCtrl
