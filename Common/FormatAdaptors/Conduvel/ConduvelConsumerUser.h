#pragma once
// A consumer client of the exchange library: the producers it lists, the one
// it is connected to, and the audio it pulls from that producer.
//
// Without the library (this form never loads it) the list stays empty,
// connecting answers 5 and PullSamples delivers nothing. Tests fill the list
// and the connected producer through the ForTesting calls.

#include "ConduvelUser.h"

#include <atomic>
#include <cstdint>
#include <vector>

class ConduvelConsumerUser : public ConduvelUser
{
public:
    // A producer of the library; opaque.
    using ProducerHandle = const void*;

    // Result codes.
    enum EResult : int
    {
        kOK = 0,
        kBadIndex = 2,
        kNotConnectedToProducer = 4,
        kNotConnectedToLibrary = 5,
    };

    ConduvelConsumerUser();
    ~ConduvelConsumerUser() override;

    // Up to `frames` stereo frames from the connected producer; the frames
    // delivered, 0 when not connected. Audio thread: no lock, no allocation.
    uint32_t PullSamples(float* left, float* right, uint32_t frames) noexcept;

    // Rebuilds the producer handles and names from the library. Editor thread.
    void UpdateProducerList();
    // kOK, kBadIndex, kNotConnectedToLibrary or the library's code. Editor thread.
    int ConnectToProducerByIndex(int index);
    // kOK or kNotConnectedToProducer. Editor thread.
    int DisconnectFromProducer();
    // Connects to the producer whose name a restored state remembered and
    // forgets the name: kOK, or kBadIndex when no producer has it. Editor thread.
    int ConnectDeferredProducer();
    // kOK when the current producer is connected again. Editor thread.
    int ReconnectToProducer();
    // The connected producer, or null. Any thread.
    ProducerHandle GetConnectedProducer() const noexcept { return m_connectedProducer.load(std::memory_order_acquire); }
    // Destroys the consumer and leaves the library. Editor thread.
    void DisconnectFromCDVL();

    // The list of the last UpdateProducerList, handles and names by index.
    // Editor thread, or the thread of a Callback.
    const std::vector<ProducerHandle>& GetProducers() const noexcept { return m_producers; }
    const std::vector<VFoundation::SString>& GetProducerNames() const noexcept { return m_producerNames; }
    // Index of the producer in the list, or -1.
    int IndexOfProducer(ProducerHandle producer) const noexcept;
    const VFoundation::SString& GetDeferredProducerName() const noexcept { return m_deferredName; }
    void SetDeferredProducerName(const VFoundation::SString& name) { m_deferredName = name; }

    // Tests stand in for the library here. Test thread.
    void SetProducersForTesting(std::vector<ProducerHandle> producers, std::vector<VFoundation::SString> names);
    void SetConnectedProducerForTesting(ProducerHandle producer) noexcept
    {
        m_connectedProducer.store(producer, std::memory_order_release);
    }

private:
    std::vector<ProducerHandle> m_producers;
    std::vector<VFoundation::SString> m_producerNames;
    std::atomic<ProducerHandle> m_connectedProducer{nullptr};
    VFoundation::SString m_deferredName;
};
