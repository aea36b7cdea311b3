#pragma once
// The blocks that hold a step's rarely written graph items. Nearly every step
// keeps all of them at their defaults and so holds no block; the first value
// off its default takes one, and the step keeps it for its life. A thread
// inside an AudioThreadScope takes blocks only from a lock-free pool, which
// the editor tick refills, and is refused (counted) when the pool is dry;
// other threads take from the pool only above its reserve and allocate
// beyond that, so loading never eats what the audio thread needs.

#include <cstdint>

namespace StepStorage {

// Floats in a block, one per graph item (the inline items' places unused).
constexpr int kBlockFloats = 93;
// The largest burst of new blocks one audio-thread edit makes: every step of
// a 1024-step track, with room for a few single-step writes besides.
constexpr int32_t kReserve = 1024 + 128;
// What a refill tops the pool up to: the reserve for the audio thread and a
// little for the other threads, which allocate once it is used.
constexpr int32_t kFill = kReserve + 128;

// Marks the calling thread as the audio thread while it lives; nests.
class AudioThreadScope
{
public:
    // Audio thread.
    AudioThreadScope() noexcept;
    ~AudioThreadScope();
    AudioThreadScope(const AudioThreadScope&) = delete;
    AudioThreadScope& operator=(const AudioThreadScope&) = delete;

private:
    bool m_outer;
};

// True inside an AudioThreadScope. Any thread.
bool OnAudioThread() noexcept;

// A block holding every item's default, or null when none can be had (the
// refusal is counted). Any thread; never allocates inside an AudioThreadScope.
float* Take() noexcept;
// Puts a block back; off the audio thread a full pool releases it. Any thread.
void Give(float* block) noexcept;
// Tops the pool up to kFill. Editor thread (or any thread but the audio thread).
void Refill();

// The pool's blocks, read without a lock. Any thread.
int32_t Available() noexcept;
// Writes refused for want of a block since start. Any thread.
uint64_t Refused() noexcept;

} // namespace StepStorage
