#pragma once
// The receiving side of the exchange: one per receiving plug-in instance. It
// reads the rings of the producer it is connected to, one whole block at a
// time, without locks.

#include "Conduvel2.h"

#include <atomic>
#include <cstdint>

namespace Conduvel2 {

class Producer;

// Frames each producer keeps per channel: two seconds at 44100 Hz.
constexpr int32_t kRingFrames = 88200;

using Callback = CDVL_Callback;
enum CallbackCode : int32_t
{
    kProducersChanged = CDVL_kProducersChanged,
    kConsumersChanged = CDVL_kConsumersChanged,
    kConnectionChanged = CDVL_kConnectionChanged,
};

// Lets the tests read and force the state word; defined by the tests only.
struct ConsumerTestAccess;

class Consumer
{
public:
    // Named "Torva %d" with exactly the number given (the registry chooses it).
    explicit Consumer(int32_t number, Callback callback = nullptr, void* user = nullptr);
    Consumer(const Consumer&) = delete;
    Consumer& operator=(const Consumer&) = delete;

    // Nothing available, reading from `position` of the rings of the producer
    // whose tag is given, in sync. Gives up after 1000 tries and then marks
    // the consumer out of sync. The connected producer's audio thread.
    bool Reset(int32_t position, uint16_t producerTag) noexcept;

    // Counts `frames` more for the producer whose tag is given; a consumer
    // that now belongs to another producer is left alone. An add that would
    // pass a whole ring (the oldest unread frames are being overwritten), or
    // that gives up after 100 tries, marks the consumer out of sync instead.
    // The producer's audio thread.
    void AtomicModifySamples(int32_t frames, uint16_t producerTag) noexcept;

    // Ends this consumer's reading of the producer whose tag is given: nothing
    // available, no producer's tag. The producer's audio thread.
    void Detach(uint16_t producerTag) noexcept;

    // Copies `frames` frames into both outputs and returns frames when a whole
    // block is available; otherwise fills them with silence and returns 0,
    // consuming nothing. Audio thread (the consumer's).
    int32_t Pull(float* left, float* right, int32_t frames) noexcept;

    // The producer whose rings this consumer reads; null when unconnected.
    // Any thread.
    Producer* GetProducer() const noexcept { return m_producer.load(std::memory_order_acquire); }
    // The producer applying a request, or the registry destroying it.
    void SetProducer(Producer* producer) noexcept { m_producer.store(producer, std::memory_order_release); }
    // Forgets the producer only when it is that one. The registry, freeing it.
    void ForgetProducer(const Producer* producer) noexcept
    {
        Producer* expected = const_cast<Producer*>(producer);
        m_producer.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    }

    // Snapshots of the state word. Any thread.
    int32_t GetAvailable() const noexcept;
    int32_t GetReadPosition() const noexcept;
    bool IsOutOfSync() const noexcept;

    // Calls the owner's callback with `code` unless it was cleared. The
    // producer's audio thread (code 2) or the registry lock holder.
    void Notify(int32_t code) noexcept;
    // Clears the callback and then waits until no other thread is inside it:
    // afterwards the owner is never called again. Main thread, outside the
    // registry lock (a producer thread may be waiting for nothing else).
    void ForgetOwner() noexcept;

    // Set when the registry destroys the consumer: producers then drop it
    // from their lists and ignore requests still queued for it. Any thread.
    void MarkDestroyed() noexcept { m_destroyed.store(true, std::memory_order_release); }
    bool IsDestroyed() const noexcept { return m_destroyed.load(std::memory_order_acquire); }

    // The display name (at most 255 characters). Under the registry lock.
    const char* GetName() const noexcept { return m_name; }
    void SetName(const char* name) noexcept;

    // Compare-and-swaps on the state words that lost a race, in the whole
    // process (for the soak benchmark). Any thread.
    static uint64_t CountRetries() noexcept { return ms_retries.load(std::memory_order_relaxed); }

private:
    friend struct ConsumerTestAccess;

    // Available frames, read position, the reading producer's tag and the
    // out-of-sync flag in one word, so that a reset, an add and a pull never
    // see each other half done.
    static constexpr uint64_t kAvailableMask = 0xffffffffull;
    static constexpr int kPositionShift = 32;
    static constexpr uint64_t kPositionMask = 0x1ffffull; // 17 bits hold 0 .. 88199
    static constexpr int kTagShift = 49;
    static constexpr uint64_t kTagMask = 0x3fffull; // 14 bits
    static constexpr uint64_t kOutOfSyncBit = 1ull << 63;

    static uint64_t Pack(int32_t available, int32_t position, uint16_t tag, bool outOfSync) noexcept
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(available)) & kAvailableMask)
               | ((static_cast<uint64_t>(position) & kPositionMask) << kPositionShift)
               | ((static_cast<uint64_t>(tag) & kTagMask) << kTagShift) | (outOfSync ? kOutOfSyncBit : 0);
    }
    static int32_t AvailableOf(uint64_t w) noexcept { return static_cast<int32_t>(static_cast<uint32_t>(w & kAvailableMask)); }
    static int32_t PositionOf(uint64_t w) noexcept { return static_cast<int32_t>((w >> kPositionShift) & kPositionMask); }
    static uint16_t TagOf(uint64_t w) noexcept { return static_cast<uint16_t>((w >> kTagShift) & kTagMask); }
    static bool OutOfSyncOf(uint64_t w) noexcept { return (w & kOutOfSyncBit) != 0; }
    void MarkOutOfSync() noexcept { m_state.fetch_or(kOutOfSyncBit, std::memory_order_acq_rel); }
    // Only on the path of a lost race: the uncontended path stays free of it.
    static void CountRetry() noexcept { ms_retries.fetch_add(1, std::memory_order_relaxed); }
    static std::atomic<uint64_t> ms_retries;

    static constexpr int kResetTries = 1000;
    static constexpr int kModifyTries = 100;

    char m_name[CDVL_kNameLength + 1] = {};
    std::atomic<uint64_t> m_state{0};
    std::atomic<Producer*> m_producer{nullptr};
    std::atomic<Callback> m_callback;
    std::atomic<void*> m_user;
    // Producers inside the callback right now (ForgetOwner waits for 0).
    std::atomic<int32_t> m_callbacksRunning{0};
    std::atomic<bool> m_destroyed{false};
};

// Tags are 14 bits: the tag a producer is made with.
uint16_t MakeProducerTag() noexcept;

} // namespace Conduvel2
