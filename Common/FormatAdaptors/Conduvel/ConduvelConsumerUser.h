#pragma once
// The receiving side of the exchange for the instrument: one consumer in the
// registry, the producers it can offer (a snapshot of names and handles), the
// connection to one of them, and one pulled stereo block per audio block.
//
// The library calls back on foreign threads (code 2 on the sender's audio
// thread, codes 0 and 1 under the registry's lock), so its callback only
// raises flags; TakePendingCallbacks hands them to Callback on the owner's
// editor side.

#include "ConduvelUser.h"

#include <atomic>
#include <cstdint>
#include <vector>

class ConduvelConsumerUser : public ConduvelUser
{
public:
    // A producer of the library; opaque.
    using ProducerHandle = const void*;

    // Result codes: the library's connection codes and 5 of this client.
    enum EResult : int
    {
        kOK = 0,
        kBadIndex = 2, // also: the producer is not registered
        kConsumerNotRegistered = 3,
        kNotConnectedToProducer = 4,
        kNotConnectedToLibrary = 5,
        kNoFreeRequest = 7,
    };

    ConduvelConsumerUser();
    ~ConduvelConsumerUser() override;

    // The base connect, then the consumer. True only when a consumer exists;
    // "Failed to create consumer\n" when the library gives none. Main thread.
    bool ConnectToCDVL(const VFoundation::SString& path) override;
    // Destroys the consumer (no disconnect request first), then leaves the
    // library. Main thread.
    void DisconnectFromCDVL() override;

    // Up to `frames` stereo frames from the connected producer: the frames
    // delivered. 0 with the buffers untouched without library or consumer.
    // Audio thread: no lock, no allocation.
    uint32_t PullSamples(float* left, float* right, uint32_t frames) noexcept;

    // Rebuilds the producer handles and names from the library; a producer
    // that disappears meanwhile is skipped. Editor thread.
    void UpdateProducerList();
    // kBadIndex past the list, kNotConnectedToLibrary, else the library's
    // code. Editor thread.
    int ConnectToProducerByIndex(int index);
    // kNotConnectedToLibrary or the library's code. Editor thread.
    int DisconnectFromProducer();
    // Connects to the producer a restored state remembered: kOK at once when
    // none is; kBadIndex while no producer has the name (it stays
    // remembered); on kOK the name is forgotten. Editor thread.
    int ConnectDeferredProducer();
    // A fresh stream from the connected producer: a disconnect and a connect
    // request. kOK when nothing is connected. Editor thread.
    int ReconnectToProducer();
    // The library's connected producer, null without it. Editor thread.
    ProducerHandle GetConnectedProducer() const noexcept;

    // Runs Callback on the caller's thread for each code the library raised
    // since the last call (0, then 1, then 2). Editor side.
    void TakePendingCallbacks();
    bool HasPendingCallbacks() const noexcept { return m_pending.load(std::memory_order_acquire) != 0; }

    // The list of the last UpdateProducerList, handles and names by index. Editor thread.
    const std::vector<ProducerHandle>& GetProducers() const noexcept { return m_producers; }
    const std::vector<VFoundation::SString>& GetProducerNames() const noexcept { return m_producerNames; }
    // Index of the producer in the list, or -1.
    int IndexOfProducer(ProducerHandle producer) const noexcept;
    const VFoundation::SString& GetDeferredProducerName() const noexcept { return m_deferredName; }
    void SetDeferredProducerName(const VFoundation::SString& name) { m_deferredName = name; }

    // Tests of the owner stand in for the library here; without a library
    // GetConnectedProducer answers the value set. Test thread.
    void SetProducersForTesting(std::vector<ProducerHandle> producers, std::vector<VFoundation::SString> names);
    void SetConnectedProducerForTesting(ProducerHandle producer) noexcept { m_connectedForTesting = producer; }

private:
    // The library's callback: raises the code's flag. Foreign threads.
    static void RaiseCallback(void* user, int32_t code);

    std::vector<ProducerHandle> m_producers;
    std::vector<VFoundation::SString> m_producerNames;
    VFoundation::SString m_deferredName;
    ProducerHandle m_connectedForTesting = nullptr;
    // One bit per callback code.
    std::atomic<uint32_t> m_pending{0};
};
