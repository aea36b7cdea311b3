#pragma once
// A count raised by the edits that can wake an idle instrument: a chain's
// slots filled, emptied or moved, a chain swapped in, a modulator slot set;
// and by each effective-mute store, which the voice manager's memos key on.
// The audio block keeps what it derived from them while the count stays, so
// an idle block reads one word instead of asking every chain and slot. One
// count for the process: the objects need no way back to their instrument,
// and an edit in another instance only makes this one look again. Any thread.

#include <atomic>
#include <cstdint>

namespace EditNotice {

inline std::atomic<uint32_t> g_edits{0};

inline void Raise() noexcept
{
    g_edits.fetch_add(1, std::memory_order_acq_rel);
}

inline uint32_t Count() noexcept
{
    return g_edits.load(std::memory_order_acquire);
}

} // namespace EditNotice
