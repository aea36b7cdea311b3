/*
 * Holds one observer in an atomic; Record loads it once, so the null test and the call use the
 * same pointer.
 */
#include "LifecycleTrace.h"

#include <atomic>

namespace {
std::atomic<LifecycleTrace::Observer> g_observer{nullptr};
}

void LifecycleTrace::SetObserver(Observer observer) noexcept
{
    g_observer.store(observer, std::memory_order_release);
}

void LifecycleTrace::Record(const char* event) noexcept
{
    if (Observer observer = g_observer.load(std::memory_order_acquire)) observer(event);
}
