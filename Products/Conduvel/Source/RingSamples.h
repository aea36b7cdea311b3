#pragma once
// A producer never waits for its consumers, so it may write over frames that
// a consumer a whole ring behind is still copying; that consumer then finds
// itself out of sync and drops the copy. The rings' samples are moved as
// relaxed atomics (plain moves on x86-64), so that overlap is defined where a
// memcpy would be a data race.

#include <atomic>
#include <cstdint>

namespace Conduvel2 {

// Audio thread.
inline void StoreToRing(float* ring, const float* from, int32_t frames) noexcept
{
    for (int32_t i = 0; i < frames; ++i) std::atomic_ref<float>(ring[i]).store(from[i], std::memory_order_relaxed);
}

// Audio thread. The ring is the producer's own storage, never const.
inline void LoadFromRing(float* to, const float* ring, int32_t frames) noexcept
{
    for (int32_t i = 0; i < frames; ++i)
        to[i] = std::atomic_ref<float>(const_cast<float&>(ring[i])).load(std::memory_order_relaxed);
}

} // namespace Conduvel2
