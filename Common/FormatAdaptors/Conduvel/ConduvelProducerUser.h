#pragma once
// The sending side of the exchange for the sender plug-in: one producer in
// the registry, the host's block size announced to the library, and one
// pushed stereo block per audio block.

#include "ConduvelUser.h"

#include <cstdint>

class ConduvelProducerUser : public ConduvelUser
{
public:
    static constexpr uint32_t kDefaultBlockSize = 32;

    ConduvelProducerUser();
    ~ConduvelProducerUser() override;

    // The base connect, the stored block size announced, then the producer.
    // True when a producer exists; "Failed to create producer\n" when the
    // library gives none. Main thread.
    bool ConnectToCDVL(const VFoundation::SString& path) override;
    // Destroys the producer (it leaves every instrument's list), then leaves
    // the library. Main thread.
    void DisconnectFromCDVL() override;

    // Stores the size and announces it; a size above every one before in the
    // process resyncs every producer. Main thread.
    void SetBlockSize(uint32_t size);
    uint32_t GetBlockSize() const noexcept { return m_blockSize; }
    // The consumers connected to the producer, 0 without it. Main thread.
    int32_t CountConnections();
    bool HasProducer() const noexcept { return m_object != nullptr; }

    // Hands one block to the connected consumers. Audio thread: no lock, no
    // allocation.
    void PushSamples(const float* left, const float* right, int32_t frames) noexcept;
    // Every connected consumer starts a fresh stream. Audio thread.
    void ResyncConsumers() noexcept;

private:
    uint32_t m_blockSize = kDefaultBlockSize;
};
