#pragma once
// The sending side of the exchange: one per sending plug-in instance. It keeps
// the last two seconds of stereo audio and hands whole blocks to the consumers
// connected to it. Connections change only on its own audio thread, between
// two blocks: other threads queue requests that its next push applies.

#include "Consumer.h"
#include "RingBuffer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace Conduvel2 {

class Producer
{
public:
    struct ConnectionRequest
    {
        bool connect = false; // false: disconnect
        // Set while queued and until the request has been applied, so that
        // the registry can tell a consumer some request still names.
        std::atomic<Consumer*> consumer{nullptr};
    };

    static constexpr int32_t kMaxConsumers = 16;
    static constexpr int32_t kRequestRecords = 16;
    static constexpr unsigned long kRequestSlots = 32;

    // Named "Flinder %d" with exactly the number given. The block size is
    // not kept. Makes every ring, record and list place the audio path uses.
    Producer(int32_t number, uint32_t blockSize, Callback callback = nullptr, void* user = nullptr);
    Producer(const Producer&) = delete;
    Producer& operator=(const Producer&) = delete;

    // Queues a request for the next push; false when no record is free (the
    // producer has not applied its earlier requests). The registry lock holder.
    bool PushConnectionRequest(bool connect, Consumer* consumer) noexcept;

    // Applies every queued request and a pending resync. Audio thread (this
    // producer's).
    void ProcessConnectionRequests() noexcept;

    // Writes `frames` frames of both channels into the rings and counts them
    // for every connected consumer. Nothing is written while no consumer is
    // connected, nor for a block longer than the rings. Audio thread (this
    // producer's).
    void Push(const float* left, const float* right, int32_t frames) noexcept;

    // Every connected consumer starts again from the write position with
    // nothing available. Audio thread (this producer's).
    void ResyncConsumers() noexcept;

    // The same resync, applied by the next push: the block size is not kept.
    // Any thread.
    void SetBlockSize(uint32_t blockSize) noexcept;

    // The consumer list as the audio thread last left it: possibly stale,
    // always valid. Any thread.
    int32_t CountConsumers() const noexcept { return m_consumerCount.load(std::memory_order_acquire); }
    Consumer* ConsumerAt(int32_t index) const noexcept;
    // Whether the consumer list or a request not yet applied names the
    // consumer. Any thread; exact only once the consumer can no longer be
    // connected (destroyed, and every push since then over).
    bool References(const Consumer* consumer) const noexcept;

    int32_t GetWritePosition() const noexcept { return m_writePosition.load(std::memory_order_relaxed); }
    uint16_t Tag() const noexcept { return m_tag; }
    const float* LeftRing() const noexcept { return m_left.get(); }
    const float* RightRing() const noexcept { return m_right.get(); }

    // The owner's notification; the registry calls it, the producer never does.
    Callback GetCallback() const noexcept { return m_callback; }
    void* GetUser() const noexcept { return m_user; }

    // The display name (at most 255 characters). Under the registry lock.
    const char* GetName() const noexcept { return m_name; }
    void SetName(const char* name) noexcept;

private:
    bool Contains(const Consumer* consumer) const noexcept;
    void Remove(const Consumer* consumer) noexcept;
    void Apply(const ConnectionRequest& request) noexcept;
    void ResetConsumers(int32_t position) noexcept;

    char m_name[CDVL_kNameLength + 1] = {};
    const uint16_t m_tag;
    const Callback m_callback;
    void* const m_user;
    const std::unique_ptr<float[]> m_left;
    const std::unique_ptr<float[]> m_right;
    std::atomic<int32_t> m_writePosition{0};
    std::array<std::atomic<Consumer*>, kMaxConsumers> m_consumers{};
    std::atomic<int32_t> m_consumerCount{0};
    const std::unique_ptr<ConnectionRequest[]> m_records;
    VFoundation::RingBuffer<ConnectionRequest> m_requestPool;
    VFoundation::RingBuffer<ConnectionRequest> m_requestQueue;
    std::atomic<bool> m_resyncRequested{false};
};

} // namespace Conduvel2
