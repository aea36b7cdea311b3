#pragma once
// The blocks that hold a step's rarely written graph items. Nearly every step
// keeps all of them at their defaults and so holds no block; the first value
// off its default takes one, and the step keeps it for its life. A thread
// inside an AudioThreadScope takes blocks only from a lock-free pool, which
// the editor tick keeps at what the largest single audio-thread edit could
// take (Promised), and is refused (counted) when the pool is dry; other
// threads take from the pool only above the promise and allocate beyond it,
// so loading never eats what the audio thread needs.

#include <cstdint>

namespace StepStorage {

// Floats in a block, one per graph item (the inline items' places unused).
constexpr int kBlockFloats = 93;
// Blocks for single-step writes and one-track reworks (every step of a
// 1024-step track), with room for a few single-step writes besides.
constexpr int32_t kReserve = 1024 + 128;
// Over the promise, for the other threads, which allocate once it is used.
constexpr int32_t kSlack = 128;
// A pool this far over its fill is trimmed back to it.
constexpr int32_t kTrimAbove = 1024;
// The steps of the largest pattern (64 tracks of 1024): no copy or offset
// takes more new blocks than one pattern has steps.
constexpr int32_t kPatternSteps = 64 * 1024;
// The e_displayErrorMessage code for an edit the pool could not hold in full.
constexpr int kRefusedEditError = 6;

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
    // The flag's address, looked up once: the dynamic TLS lookup is a call.
    bool* m_flag;
    bool m_outer;
};

// True inside an AudioThreadScope. Any thread.
bool OnAudioThread() noexcept;

// A block holding every item's default, or null when none can be had (the
// refusal is counted). Any thread; never allocates inside an AudioThreadScope.
float* Take() noexcept;
// Puts a block back; off the audio thread a pool over its promise releases
// it. Any thread.
void Give(float* block) noexcept;
// Selected track steps came (+) or went (-). Any thread.
void NoteSelected(int32_t change) noexcept;

// What the pool holds for the audio thread: the reserve, plus one block for
// every block out (no copy needs more new blocks than its source holds), plus
// one for every selected track step (a graph offset over the selection),
// each of the two at most kPatternSteps. Any thread.
int32_t Promised() noexcept;
// Whether the pool can give `blocks` now: always off the audio thread; on it,
// a shortfall counts as a refusal, so an edit can refuse itself whole rather
// than land in part. Any thread.
bool Covers(int32_t blocks) noexcept;
// Tops the pool up to the promise and kSlack, or trims it back there when it
// is more than kTrimAbove over. Editor thread (or any thread but the audio
// thread).
void Refill();

// The pool's blocks, read without a lock. Any thread.
int32_t Available() noexcept;
// Blocks out of the pool, held by steps (or by a caller of Take). Any thread.
int32_t Held() noexcept;
// Selected track steps. Any thread.
int32_t Selected() noexcept;
// Writes refused for want of a block since start. Any thread.
uint64_t Refused() noexcept;
// True once for each run of refusals since the last call. Audio thread.
bool TakeUnreportedRefusals() noexcept;

} // namespace StepStorage
