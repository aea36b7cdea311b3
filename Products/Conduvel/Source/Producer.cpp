/*
 * Writes stereo blocks into two rings and counts them for the connected consumers. Requests made
 * on other threads wait as records: PushConnectionRequest takes one from a pool and queues it, and
 * the next Push hands it to Apply and gives it back. The consumer list, its count and the write
 * position change just on the producer's audio thread, which therefore reads them relaxed, while
 * release stores show the list to other threads. A push applies requests first, writes the samples
 * next and adds to the consumers' counts last, so a consumer it has just connected receives the
 * block.
 */
#include "Producer.h"

#include "Reclamation.h"
#include "RingSamples.h"

#include <cstdio>
#include <cstring>

namespace Conduvel2 {

Producer::Producer(int32_t number, uint32_t blockSize, Callback callback, void* user)
    : m_tag(MakeProducerTag()), m_callback(callback), m_user(user), m_left(new float[kRingFrames]()),
      m_right(new float[kRingFrames]()), m_records(new ConnectionRequest[kRequestRecords])
{
    (void)blockSize;
    std::snprintf(m_name, sizeof(m_name), "Flinder %d", number);
    m_requestPool.SetCapacity(kRequestSlots);
    m_requestQueue.SetCapacity(kRequestSlots);
    for (int32_t i = 0; i < kRequestRecords; ++i)
        m_requestPool.Push(&m_records[i]);
}

void Producer::SetName(const char* name) noexcept
{
    // The name goes through "%s" so that a percent sign in it is plain text. Longer names are cut
    // to the 255 characters that fit before the terminator; null gives an empty name.
    std::snprintf(m_name, sizeof(m_name), "%s", name ? name : "");
}

Consumer* Producer::ConsumerAt(int32_t index) const noexcept
{
    if (index < 0 || index >= kMaxConsumers)
        return nullptr;
    return m_consumers[static_cast<size_t>(index)].load(std::memory_order_acquire);
}

bool Producer::References(const Consumer* consumer) const noexcept
{
    for (const auto& slot : m_consumers)
        if (slot.load(std::memory_order_acquire) == consumer)
            return true;
    for (int32_t i = 0; i < kRequestRecords; ++i)
        if (m_records[i].consumer.load(std::memory_order_acquire) == consumer)
            return true;
    return false;
}

bool Producer::PushConnectionRequest(bool connect, Consumer* consumer) noexcept
{
    ConnectionRequest* record = m_requestPool.Pop();
    if (!record)
        return false;
    record->connect = connect;
    record->consumer.store(consumer, std::memory_order_release);
    if (m_requestQueue.Push(record))
        return true;
    // Cleared before the record goes back; otherwise References would go on finding the consumer
    // in a record that nobody is going to apply.
    record->consumer.store(nullptr, std::memory_order_release);
    m_requestPool.Push(record);
    return false;
}

bool Producer::Contains(const Consumer* consumer) const noexcept
{
    const int32_t count = m_consumerCount.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < count; ++i)
        if (m_consumers[static_cast<size_t>(i)].load(std::memory_order_relaxed) == consumer)
            return true;
    return false;
}

void Producer::Remove(const Consumer* consumer) noexcept
{
    const int32_t count = m_consumerCount.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < count; ++i)
    {
        if (m_consumers[static_cast<size_t>(i)].load(std::memory_order_relaxed) != consumer)
            continue;
        // Closes the gap and keeps the order: removing A from A, B, C gives B, B, C, then B, C, C;
        // the last place is then emptied and the count drops to 2.
        for (int32_t j = i + 1; j < count; ++j)
            m_consumers[static_cast<size_t>(j - 1)].store(m_consumers[static_cast<size_t>(j)].load(std::memory_order_relaxed),
                                                         std::memory_order_release);
        m_consumers[static_cast<size_t>(count - 1)].store(nullptr, std::memory_order_release);
        m_consumerCount.store(count - 1, std::memory_order_release);
        return;
    }
}

void Producer::Apply(const ConnectionRequest& request) noexcept
{
    Consumer* consumer = request.consumer.load(std::memory_order_acquire);
    if (request.connect && consumer->IsDestroyed())
        return; // its owner has gone: nobody to connect or to tell
    if (request.connect)
    {
        // A repeated connect adds no second entry, which would count each block twice for the
        // consumer; it does still reset and notify it.
        if (!Contains(consumer))
        {
            const int32_t count = m_consumerCount.load(std::memory_order_relaxed);
            if (count < kMaxConsumers)
            {
                // The entry goes in before the count that covers it, so a thread that sees the new
                // count finds the consumer there.
                m_consumers[static_cast<size_t>(count)].store(consumer, std::memory_order_release);
                m_consumerCount.store(count + 1, std::memory_order_release);
            }
        }
        // A full list leaves the consumer as it was: connected it would
        // never be counted and would pull only silence.
        if (Contains(consumer))
        {
            // The word before the pointer: a pull that sees this producer's
            // count also sees this producer.
            consumer->Reset(m_writePosition.load(std::memory_order_relaxed), m_tag);
            consumer->SetProducer(this);
        }
    }
    else if (Contains(consumer))
    {
        // After a switch the consumer may already point to its new producer; then it just leaves
        // this list and keeps the new connection.
        if (consumer->GetProducer() == this)
        {
            consumer->SetProducer(nullptr);
            consumer->Detach(m_tag);
        }
        Remove(consumer);
    }
    // Reached too when the list was full or a disconnect found no entry, so the owner has to ask
    // for the connection instead of assuming that it changed.
    consumer->Notify(kConnectionChanged);
}

void Producer::ProcessConnectionRequests() noexcept
{
    while (ConnectionRequest* request = m_requestQueue.Pop())
    {
        if (request->consumer.load(std::memory_order_acquire))
            Apply(*request);
        // Only now may the registry find the consumer unnamed here.
        request->consumer.store(nullptr, std::memory_order_release);
        m_requestPool.Push(request);
    }
    // Destroyed consumers give their places back, even when no disconnect
    // could be queued for them.
    for (int32_t i = m_consumerCount.load(std::memory_order_relaxed) - 1; i >= 0; --i)
    {
        Consumer* consumer = m_consumers[static_cast<size_t>(i)].load(std::memory_order_relaxed);
        if (consumer && consumer->IsDestroyed())
        {
            if (consumer->GetProducer() == this)
            {
                consumer->SetProducer(nullptr);
                consumer->Detach(m_tag);
            }
            // Remove moves later entries down by one, and the walk from the end has already looked
            // at those: with three entries, removing index 1 moves index 2 there and the walk goes
            // on at 0.
            Remove(consumer);
        }
    }
    if (m_resyncRequested.exchange(false, std::memory_order_acq_rel))
        ResyncConsumers();
}

void Producer::Push(const float* left, const float* right, int32_t frames) noexcept
{
    // Opened before the requests, since applying them already touches consumers that the registry
    // may be waiting to free.
    const Reclamation::AudioSection section;
    ProcessConnectionRequests();
    const int32_t count = m_consumerCount.load(std::memory_order_relaxed);
    if (count == 0 || frames <= 0 || frames > kRingFrames || !left || !right)
        return;
    const int32_t position = m_writePosition.load(std::memory_order_relaxed);
    const int32_t tail = kRingFrames - position;
    int32_t next = position + frames;
    if (tail < frames)
    {
        // At position 88000 a block of 512 puts 200 frames at the end and 312 at the start; the
        // next write begins at 312.
        StoreToRing(m_left.get() + position, left, tail);
        StoreToRing(m_right.get() + position, right, tail);
        StoreToRing(m_left.get(), left + tail, frames - tail);
        StoreToRing(m_right.get(), right + tail, frames - tail);
        next = frames - tail;
    }
    else
    {
        StoreToRing(m_left.get() + position, left, frames);
        StoreToRing(m_right.get() + position, right, frames);
        // A block that ends exactly at the ring's end, such as 512 frames from 87688, sets the
        // position to 0, so it stays within 0 to 88199.
        if (next == kRingFrames)
            next = 0;
    }
    m_writePosition.store(next, std::memory_order_relaxed);
    // The block is in the rings before any consumer counts it (the adds release).
    for (int32_t i = 0; i < count; ++i)
        if (Consumer* consumer = m_consumers[static_cast<size_t>(i)].load(std::memory_order_relaxed))
            consumer->AtomicModifySamples(frames, m_tag);
}

void Producer::ResetConsumers(int32_t position) noexcept
{
    const int32_t count = m_consumerCount.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < count; ++i)
    {
        Consumer* consumer = m_consumers[static_cast<size_t>(i)].load(std::memory_order_relaxed);
        // Reset writes this producer's tag, so a consumer that has moved to another producer must
        // be passed over.
        if (consumer && consumer->GetProducer() == this)
            consumer->Reset(position, m_tag);
    }
}

void Producer::ResyncConsumers() noexcept
{
    const Reclamation::AudioSection section;
    // The write position stays: moving it back would overwrite the frames
    // a consumer may be copying at this moment.
    ResetConsumers(m_writePosition.load(std::memory_order_relaxed));
}

void Producer::SetBlockSize(uint32_t blockSize) noexcept
{
    (void)blockSize;
    m_resyncRequested.store(true, std::memory_order_release);
}

} // namespace Conduvel2
