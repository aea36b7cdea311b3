#include "Consumer.h"

#include "Producer.h"
#include "Reclamation.h"
#include "RingSamples.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace Conduvel2 {

namespace {

// The consumer whose callback this thread is inside, so that an owner that
// destroys its consumer from that very callback does not wait for itself.
thread_local const Consumer* t_notifying = nullptr;

void Silence(float* left, float* right, int32_t frames) noexcept
{
    std::memset(left, 0, sizeof(float) * static_cast<size_t>(frames));
    std::memset(right, 0, sizeof(float) * static_cast<size_t>(frames));
}

} // namespace

std::atomic<uint64_t> Consumer::ms_retries{0};

uint16_t MakeProducerTag() noexcept
{
    // 0 means "no producer". Two live producers share a tag only after 16383
    // more were made in one process.
    static std::atomic<uint32_t> s_next{0};
    return static_cast<uint16_t>(s_next.fetch_add(1, std::memory_order_relaxed) % 16383u + 1u);
}

Consumer::Consumer(int32_t number, Callback callback, void* user) : m_callback(callback), m_user(user)
{
    std::snprintf(m_name, sizeof(m_name), "Torva %d", number);
}

void Consumer::SetName(const char* name) noexcept
{
    std::snprintf(m_name, sizeof(m_name), "%s", name ? name : "");
}

bool Consumer::Reset(int32_t position, uint16_t producerTag) noexcept
{
    // Acquire: the reads of this consumer's last pulls happen before the
    // producer writes over those frames again.
    uint64_t w = m_state.load(std::memory_order_acquire);
    const uint64_t fresh = Pack(0, position, producerTag, false);
    for (int tries = 0; tries < kResetTries; ++tries)
    {
        if (m_state.compare_exchange_strong(w, fresh, std::memory_order_acq_rel, std::memory_order_acquire))
            return true;
        CountRetry();
    }
    MarkOutOfSync();
    return false;
}

void Consumer::AtomicModifySamples(int32_t frames, uint16_t producerTag) noexcept
{
    uint64_t w = m_state.load(std::memory_order_acquire);
    for (int tries = 0; tries < kModifyTries; ++tries)
    {
        if (TagOf(w) != (producerTag & kTagMask) || OutOfSyncOf(w))
            return; // another producer's now, or silent until its next reset
        const int64_t sum = static_cast<int64_t>(AvailableOf(w)) + frames;
        // More than a ring behind: the frames it would read next are gone.
        const uint64_t next = sum > kRingFrames ? (w | kOutOfSyncBit)
                                                : Pack(static_cast<int32_t>(sum), PositionOf(w), TagOf(w), false);
        if (m_state.compare_exchange_strong(w, next, std::memory_order_acq_rel, std::memory_order_acquire))
            return;
        CountRetry();
    }
    MarkOutOfSync();
}

void Consumer::Detach(uint16_t producerTag) noexcept
{
    uint64_t w = m_state.load(std::memory_order_acquire);
    for (int tries = 0; tries < kResetTries; ++tries)
    {
        if (TagOf(w) != (producerTag & kTagMask))
            return;
        if (m_state.compare_exchange_strong(w, Pack(0, PositionOf(w), 0, OutOfSyncOf(w)), std::memory_order_acq_rel,
                                            std::memory_order_acquire))
            return;
    }
    MarkOutOfSync();
}

int32_t Consumer::Pull(float* left, float* right, int32_t frames) noexcept
{
    const Reclamation::AudioSection section;
    if (frames <= 0 || !left || !right)
        return 0;
    if (frames > kRingFrames)
    {
        Silence(left, right, frames);
        return 0;
    }
    // The word first, then the producer: a count of this producer's frames
    // was added after it became this consumer's producer.
    uint64_t w = m_state.load(std::memory_order_acquire);
    const Producer* producer = m_producer.load(std::memory_order_acquire);
    if (!producer || OutOfSyncOf(w) || AvailableOf(w) < frames || TagOf(w) != (producer->Tag() & kTagMask))
    {
        Silence(left, right, frames);
        return 0;
    }
    // Copy, then claim: the claim publishes the reads, so the producer writes
    // over these frames only after they were read.
    const int32_t position = PositionOf(w);
    const uint16_t tag = TagOf(w);
    const int32_t tail = kRingFrames - position;
    if (tail < frames)
    {
        LoadFromRing(left, producer->LeftRing() + position, tail);
        LoadFromRing(right, producer->RightRing() + position, tail);
        LoadFromRing(left + tail, producer->LeftRing(), frames - tail);
        LoadFromRing(right + tail, producer->RightRing(), frames - tail);
    }
    else
    {
        LoadFromRing(left, producer->LeftRing() + position, frames);
        LoadFromRing(right, producer->RightRing() + position, frames);
    }
    int32_t next = position + frames;
    if (next >= kRingFrames)
        next -= kRingFrames;
    for (int tries = 0; tries < kModifyTries; ++tries)
    {
        if (m_state.compare_exchange_strong(w, Pack(AvailableOf(w) - frames, next, tag, false),
                                            std::memory_order_acq_rel, std::memory_order_acquire))
            return frames;
        CountRetry();
        // A producer's add only raises the count; a reset, a detach or a
        // lost sync voids what was copied.
        if (PositionOf(w) != position || TagOf(w) != tag || OutOfSyncOf(w) || AvailableOf(w) < frames)
        {
            m_state.fetch_or(0, std::memory_order_release); // the reads still happen before any rewrite
            Silence(left, right, frames);
            return 0;
        }
    }
    MarkOutOfSync();
    Silence(left, right, frames);
    return 0;
}

int32_t Consumer::GetAvailable() const noexcept
{
    return AvailableOf(m_state.load(std::memory_order_acquire));
}

int32_t Consumer::GetReadPosition() const noexcept
{
    return PositionOf(m_state.load(std::memory_order_acquire));
}

bool Consumer::IsOutOfSync() const noexcept
{
    return OutOfSyncOf(m_state.load(std::memory_order_acquire));
}

void Consumer::Notify(int32_t code) noexcept
{
    // Entry is counted before the callback is read (both sequentially
    // consistent): ForgetOwner either sees this entry or this read sees null.
    m_callbacksRunning.fetch_add(1);
    const Consumer* outer = t_notifying;
    t_notifying = this;
    const Callback callback = m_callback.load();
    void* const user = m_user.load();
    // The producer's notice needs both; the registry's only the callback.
    if (callback && (user || code != kConnectionChanged))
        callback(user, code);
    t_notifying = outer;
    m_callbacksRunning.fetch_sub(1);
}

void Consumer::ForgetOwner() noexcept
{
    m_callback.store(nullptr);
    m_user.store(nullptr);
    const int32_t own = t_notifying == this ? 1 : 0;
    while (m_callbacksRunning.load() > own)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

} // namespace Conduvel2
