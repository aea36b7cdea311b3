#include "ConduvelConsumerUser.h"

#include <utility>

ConduvelConsumerUser::ConduvelConsumerUser() = default;

ConduvelConsumerUser::~ConduvelConsumerUser() { DisconnectFromCDVL(); }

uint32_t ConduvelConsumerUser::PullSamples(float* left, float* right, uint32_t frames) noexcept
{
    // No library, no audio: the caller's buffers stay as they are.
    (void)left;
    (void)right;
    (void)frames;
    return 0;
}

void ConduvelConsumerUser::UpdateProducerList()
{
    if (!IsConnectedToCDVL()) return; // the list is the library's; without it, it stays as it is
}

int ConduvelConsumerUser::ConnectToProducerByIndex(int index)
{
    if (!IsConnectedToCDVL()) return kNotConnectedToLibrary;
    if (index < 0 || static_cast<size_t>(index) >= m_producers.size()) return kBadIndex;
    return kNotConnectedToLibrary;
}

int ConduvelConsumerUser::DisconnectFromProducer()
{
    if (!GetConnectedProducer()) return kNotConnectedToProducer;
    m_connectedProducer.store(nullptr, std::memory_order_release);
    Callback(kConnectionChanged);
    return kOK;
}

int ConduvelConsumerUser::ConnectDeferredProducer()
{
    int index = -1;
    for (size_t i = 0; i < m_producerNames.size(); ++i)
        if (m_producerNames[i] == m_deferredName) index = static_cast<int>(i);
    m_deferredName = VFoundation::SString();
    if (index < 0) return kBadIndex;
    return ConnectToProducerByIndex(index);
}

int ConduvelConsumerUser::ReconnectToProducer()
{
    if (!IsConnectedToCDVL()) return kNotConnectedToLibrary;
    return GetConnectedProducer() ? kOK : kNotConnectedToProducer;
}

void ConduvelConsumerUser::DisconnectFromCDVL()
{
    m_connectedProducer.store(nullptr, std::memory_order_release);
    m_connected.store(false, std::memory_order_release);
}

int ConduvelConsumerUser::IndexOfProducer(ProducerHandle producer) const noexcept
{
    if (!producer) return -1;
    for (size_t i = 0; i < m_producers.size(); ++i)
        if (m_producers[i] == producer) return static_cast<int>(i);
    return -1;
}

void ConduvelConsumerUser::SetProducersForTesting(std::vector<ProducerHandle> producers,
                                                  std::vector<VFoundation::SString> names)
{
    m_producers = std::move(producers);
    m_producerNames = std::move(names);
}
