#pragma once
// Values the audio thread writes while editor timers read them, kept in plain
// (often aligned, vector-read) storage: every access from another thread goes
// through an atomic view of the cell. Any thread.

#include <atomic>

template <class T>
inline T LoadRelaxed(const T& cell) noexcept
{
    return std::atomic_ref<T>(const_cast<T&>(cell)).load(std::memory_order_relaxed);
}

template <class T>
inline void StoreRelaxed(T& cell, T value) noexcept
{
    std::atomic_ref<T>(cell).store(value, std::memory_order_relaxed);
}
