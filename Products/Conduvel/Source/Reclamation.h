#pragma once
// When a destroyed producer or consumer may be freed. Every audio entry
// (a push, a pull, a resync) runs inside a section: it adds one to the counter
// of the global epoch's parity on the way in and takes it away on the way
// out, nothing more, so the audio side never waits. The registry retires what
// it destroyed with the epoch of that moment and moves the epoch on only when
// no section of the parity it is about to reuse is open; once it has moved
// on twice, every section that could have seen the object has ended.

#include <atomic>
#include <cstdint>

namespace Conduvel2::Reclamation {

class AudioSection
{
public:
    // Audio thread (any of them); nests.
    AudioSection() noexcept;
    ~AudioSection();
    AudioSection(const AudioSection&) = delete;
    AudioSection& operator=(const AudioSection&) = delete;

private:
    unsigned m_side;
};

// The epoch now. Any thread.
uint64_t CurrentEpoch() noexcept;

// Moves the epoch on by one when no section of the parity it would reuse is
// open; false, changing nothing, when one is. The registry lock holder.
bool TryAdvance() noexcept;

// True once the epoch has moved on twice since `retired`.
inline bool HasPassed(uint64_t retired) noexcept
{
    return CurrentEpoch() >= retired + 2;
}

} // namespace Conduvel2::Reclamation
