#pragma once
// Values the audio thread writes while editor timers read them, kept in plain
// (often aligned, vector-read) storage: every access from another thread goes
// through an atomic view of the cell. Any thread.

#include "VObject.h"

#include <atomic>
#include <type_traits>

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

// A counted reference one thread re-seats while others read it: the pointer
// is read and exchanged whole. A reader that keeps the object retains it; the
// writer's thread releases what it replaced. Any thread.
template <class T>
std::atomic_ref<T*> SharedCell(const VFoundation::VObjectRef<T>& ref) noexcept
{
    static_assert(sizeof(VFoundation::VObjectRef<T>) == sizeof(T*) &&
                  std::is_standard_layout_v<VFoundation::VObjectRef<T>>);
    return std::atomic_ref<T*>(*reinterpret_cast<T**>(const_cast<VFoundation::VObjectRef<T>*>(&ref)));
}

template <class T>
T* LoadShared(const VFoundation::VObjectRef<T>& ref) noexcept
{
    return SharedCell(ref).load(std::memory_order_acquire);
}

// `ref` takes `incoming`'s count; the old one comes back.
template <class T>
VFoundation::VObjectRef<T> ExchangeShared(VFoundation::VObjectRef<T>& ref, VFoundation::VObjectRef<T> incoming) noexcept
{
    return VFoundation::VObjectRef<T>::Adopt(SharedCell(ref).exchange(incoming.Detach(), std::memory_order_acq_rel));
}
