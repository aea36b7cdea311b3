#pragma once
// A count raised after each store of any engine's, pad's or layer's
// effective-mute status: while it stands, no effective mute moved, so the
// voice manager keeps a pad's mute verdict instead of asking it per group.
// One count for the process, as the edit count. Any thread.

#include <atomic>
#include <cstdint>

namespace MuteNotice {

inline std::atomic<uint32_t> g_moves{0};

inline void Raise() noexcept
{
    g_moves.fetch_add(1, std::memory_order_acq_rel);
}

inline uint32_t Count() noexcept
{
    return g_moves.load(std::memory_order_acquire);
}

} // namespace MuteNotice
