/*
 * Keeps one consumer in the Conduvel2 registry and turns its C functions into calls for the
 * instrument's audio and editor sides. Connecting runs the base connect and then creates the
 * consumer; disconnecting undoes this in reverse. UpdateProducerList takes a snapshot of handles
 * and names, and ConnectToProducerByIndex and IndexOfProducer work on that snapshot, so it must be
 * refreshed before indexes mean anything. Library notifications travel through one atomic word:
 * RaiseCallback sets bits in it, TakePendingCallbacks empties it.
 */
#include "ConduvelConsumerUser.h"

#include <utility>

using VFoundation::SString;

ConduvelConsumerUser::ConduvelConsumerUser() = default;

ConduvelConsumerUser::~ConduvelConsumerUser()
{
    // Must happen here: once the base destructor runs, its own version would detach without
    // destroying the consumer.
    ConduvelConsumerUser::DisconnectFromCDVL();
}

void ConduvelConsumerUser::RaiseCallback(void* user, int32_t code)
{
    // The range keeps the shift below within the 32 bits of the word.
    if (!user || code < 0 || code > 31) return;
    // Code 2 sets bit value 4. Repeats before the next take merge into one bit, so a burst gives a
    // single Callback.
    static_cast<ConduvelConsumerUser*>(user)->m_pending.fetch_or(1u << code, std::memory_order_acq_rel);
}

bool ConduvelConsumerUser::ConnectToCDVL(const SString& path)
{
    if (!ConduvelUser::ConnectToCDVL(path)) return false;
    if (!m_registry || !m_cdvl.CDVL_CreateConsumer) return false;
    m_object = m_cdvl.CDVL_CreateConsumer(m_registry, &RaiseCallback, this);
    if (!m_object) m_errorText = SString("Failed to create consumer\n");
    return m_object != nullptr;
}

void ConduvelConsumerUser::DisconnectFromCDVL()
{
    // Has to precede the base call, which clears both the registry handle and the function table
    // used here.
    if (m_registry && m_object && m_cdvl.CDVL_DestroyConsumer) m_cdvl.CDVL_DestroyConsumer(m_registry, m_object);
    m_object = nullptr;
    ConduvelUser::DisconnectFromCDVL();
}

uint32_t ConduvelConsumerUser::PullSamples(float* left, float* right, uint32_t frames) noexcept
{
    if (!m_registry || !m_object || !m_cdvl.CDVL_PullSamples || !left || !right) return 0;
    const int32_t pulled = m_cdvl.CDVL_PullSamples(m_registry, m_object, left, right, static_cast<int32_t>(frames));
    // A negative answer would turn into a huge frame count when cast, so it becomes 0.
    return pulled > 0 ? static_cast<uint32_t>(pulled) : 0;
}

void ConduvelConsumerUser::UpdateProducerList()
{
    // Cleared before the checks, so a client without a library ends up with an empty list, not a
    // stale one.
    m_producers.clear();
    m_producerNames.clear();
    if (!m_registry || !m_cdvl.CDVL_GetProducerCount || !m_cdvl.CDVL_GetProducerByIndex || !m_cdvl.CDVL_GetName)
        return;
    const int32_t count = m_cdvl.CDVL_GetProducerCount(m_registry);
    for (int32_t i = 0; i < count; ++i)
    {
        void* producer = m_cdvl.CDVL_GetProducerByIndex(m_registry, i);
        // Skipping adds to neither vector, which keeps handles and names aligned. If library index
        // 1 of 0 to 2 is gone, index 2 lands at list index 1.
        if (!producer) continue;
        char name[kNameBufferSize] = {};
        if (!m_cdvl.CDVL_GetName(m_registry, producer, name)) continue;
        name[kNameBufferSize - 1] = '\0';
        m_producers.push_back(producer);
        m_producerNames.emplace_back(name);
    }
}

int ConduvelConsumerUser::ConnectToProducerByIndex(int index)
{
    // Checked before the library, so an empty list answers kBadIndex even when nothing is
    // attached.
    if (index < 0 || static_cast<size_t>(index) >= m_producers.size()) return kBadIndex;
    if (!m_registry || !m_object || !m_cdvl.CDVL_ConnectConsumerToProducer) return kNotConnectedToLibrary;
    return m_cdvl.CDVL_ConnectConsumerToProducer(m_registry, m_object,
                                                 const_cast<void*>(m_producers[static_cast<size_t>(index)]));
}

int ConduvelConsumerUser::DisconnectFromProducer()
{
    if (!m_registry || !m_object || !m_cdvl.CDVL_DisconnectConsumerFromProducer) return kNotConnectedToLibrary;
    return m_cdvl.CDVL_DisconnectConsumerFromProducer(m_registry, m_object);
}

ConduvelConsumerUser::ProducerHandle ConduvelConsumerUser::GetConnectedProducer() const noexcept
{
    if (!m_registry) return m_connectedForTesting;
    if (!m_object || !m_cdvl.CDVL_GetConnectedProducer) return nullptr;
    return m_cdvl.CDVL_GetConnectedProducer(m_registry, m_object);
}

int ConduvelConsumerUser::ConnectDeferredProducer()
{
    if (m_deferredName.IsEmpty()) return kOK;
    if (!m_registry || !m_object || !m_cdvl.CDVL_GetProducerByName || !m_cdvl.CDVL_ConnectConsumerToProducer)
        return kNotConnectedToLibrary;
    // Asks the library by name and not the snapshot, so no UpdateProducerList is needed first.
    void* producer = m_cdvl.CDVL_GetProducerByName(m_registry, m_deferredName.CString());
    if (!producer) return kBadIndex;
    const int code = m_cdvl.CDVL_ConnectConsumerToProducer(m_registry, m_object, producer);
    if (code == kOK) m_deferredName = SString();
    return code;
}

int ConduvelConsumerUser::ReconnectToProducer()
{
    if (!m_registry || !m_object || !m_cdvl.CDVL_GetConnectedProducer) return kOK;
    // Fetched before the disconnect, because the handle is needed again for the connect request.
    void* producer = m_cdvl.CDVL_GetConnectedProducer(m_registry, m_object);
    if (!producer) return kOK;
    const int disconnected = DisconnectFromProducer();
    if (disconnected != kOK && disconnected != kNotConnectedToLibrary) return disconnected;
    if (!m_cdvl.CDVL_ConnectConsumerToProducer) return kNotConnectedToLibrary;
    return m_cdvl.CDVL_ConnectConsumerToProducer(m_registry, m_object, producer);
}

void ConduvelConsumerUser::TakePendingCallbacks()
{
    // Reading and clearing in one step loses no code: one raised after it waits for the next call.
    // A value of 5 runs Callback(0), then Callback(2).
    const uint32_t pending = m_pending.exchange(0, std::memory_order_acq_rel);
    for (int code : {kProducersChanged, kConsumersChanged, kConnectionChanged})
        if (pending & (1u << code)) Callback(code);
}

int ConduvelConsumerUser::IndexOfProducer(ProducerHandle producer) const noexcept
{
    if (!producer) return -1;
    for (size_t i = 0; i < m_producers.size(); ++i)
        if (m_producers[i] == producer) return static_cast<int>(i);
    return -1;
}

void ConduvelConsumerUser::SetProducersForTesting(std::vector<ProducerHandle> producers, std::vector<SString> names)
{
    m_producers = std::move(producers);
    m_producerNames = std::move(names);
}
