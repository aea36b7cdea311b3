#include "Conduvel.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "Reclamation.h"

namespace Conduvel2 {

namespace {

// The process's registry. Attach and detach come from the hosts' main
// threads; the mutex only keeps two of them from making two registries.
std::atomic<Conduvel*> g_registry{nullptr};
std::mutex& AttachMutex()
{
    static std::mutex s_mutex;
    return s_mutex;
}

// Every producer and consumer not yet freed, for as long as the process runs:
// one the registry still lists outlives the registry itself (another side's
// audio thread may hold it), and one it destroyed waits here until no audio
// thread can. Kept reachable, so that nothing looks leaked.
struct Kept
{
    std::mutex mutex;
    std::unordered_set<const void*> objects;
    struct Retired
    {
        Producer* producer = nullptr;
        Consumer* consumer = nullptr;
        uint64_t epoch = 0;
        // 0: sections that may have seen it are open; 1: unreachable, freed
        // once the sections open when that was found have ended.
        int stage = 0;
    };
    std::vector<Retired> retired;
};

Kept& TheKept()
{
    static auto* s_kept = new Kept;
    return *s_kept;
}

template <class T>
T* KeepForTheProcess(T* object)
{
    Kept& kept = TheKept();
    std::lock_guard<std::mutex> guard(kept.mutex);
    kept.objects.insert(object);
    return object;
}

constexpr const char* kConsumerPrefix = "Torva ";
constexpr const char* kProducerPrefix = "Flinder ";

// The first 255 characters of name.
void CopyName(char (&to)[CDVL_kNameLength + 1], const char* name)
{
    std::strncpy(to, name ? name : "", CDVL_kNameLength);
    to[CDVL_kNameLength] = '\0';
}

} // namespace

Conduvel::Conduvel() : m_lock(VFoundation::MakeRef<VFoundation::VCriticalSection>()) {}

Conduvel* Conduvel::Attach()
{
    std::lock_guard<std::mutex> guard(AttachMutex());
    Conduvel* registry = g_registry.load();
    if (!registry)
    {
        registry = new Conduvel;
        g_registry.store(registry);
    }
    registry->m_attachCount.fetch_add(1);
    return registry;
}

void Conduvel::Detach()
{
    std::lock_guard<std::mutex> guard(AttachMutex());
    Conduvel* registry = g_registry.load();
    if (!registry)
        return;
    if (registry->m_attachCount.fetch_sub(1) - 1 <= 0)
    {
        // The producers and consumers it still lists stay: another side's
        // audio thread may still hold them. The destroyed ones go if they can.
        registry->Reclaim();
        g_registry.store(nullptr);
        delete registry;
    }
}

Conduvel* Conduvel::Current() noexcept
{
    return g_registry.load();
}

template <class List>
int32_t Conduvel::NextNumber(const List& list, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    int64_t largest = 0;
    for (const auto* object : list)
    {
        const char* name = object->GetName();
        if (std::strncmp(name, prefix, length) != 0)
            continue;
        errno = 0;
        const long long number = std::strtoll(name + length, nullptr, 10);
        largest = std::max<int64_t>(largest, number);
    }
    // A name that claims the largest integer keeps the next one from
    // overflowing: the number then repeats.
    return static_cast<int32_t>(std::min<int64_t>(largest + 1, INT32_MAX));
}

bool Conduvel::IsConsumerValid(const void* handle)
{
    Scope scope(m_lock);
    return handle && std::find(m_consumers.begin(), m_consumers.end(), handle) != m_consumers.end();
}

bool Conduvel::IsProducerValid(const void* handle)
{
    Scope scope(m_lock);
    return handle && std::find(m_producers.begin(), m_producers.end(), handle) != m_producers.end();
}

void Conduvel::CallCallbacks(int32_t code)
{
    Scope scope(m_lock);
    // By index: a callback may change the lists.
    for (size_t i = 0; i < m_consumers.size(); ++i)
        m_consumers[i]->Notify(code);
    for (size_t i = 0; i < m_producers.size(); ++i)
        if (Callback callback = m_producers[i]->GetCallback())
            callback(m_producers[i]->GetUser(), code);
}

Consumer* Conduvel::CreateConsumer(Callback callback, void* user)
{
    Scope scope(m_lock);
    auto* consumer = KeepForTheProcess(new Consumer(NextNumber(m_consumers, kConsumerPrefix), callback, user));
    m_consumers.push_back(consumer);
    CallCallbacks(kConsumersChanged);
    Reclaim();
    return consumer;
}

Producer* Conduvel::CreateProducer(Callback callback, void* user)
{
    Scope scope(m_lock);
    auto* producer =
        KeepForTheProcess(new Producer(NextNumber(m_producers, kProducerPrefix), m_blockSize, callback, user));
    m_producers.push_back(producer);
    CallCallbacks(kProducersChanged);
    Reclaim();
    return producer;
}

void Conduvel::DestroyConsumer(Consumer* consumer)
{
    {
        Scope scope(m_lock);
        auto found = std::find(m_consumers.begin(), m_consumers.end(), consumer);
        if (found == m_consumers.end())
            return;
        // Free its place at its producer; the consumer itself is freed later,
        // once no audio thread can hold it.
        consumer->MarkDestroyed();
        Producer* producer = consumer->GetProducer();
        if (producer && IsProducerValid(producer))
            producer->PushConnectionRequest(false, consumer);
        m_consumers.erase(found);
        CallCallbacks(kConsumersChanged);
    }
    // Outside the lock: a producer inside the consumer's callback may be
    // calling into the registry. Retired only afterwards, so that no pass
    // frees it while this waits.
    consumer->ForgetOwner();
    Scope scope(m_lock);
    Retire(nullptr, consumer);
    Reclaim();
}

void Conduvel::DestroyProducer(Producer* producer)
{
    if (!producer)
        return;
    Scope scope(m_lock);
    // Found first: a handle destroyed before may already be freed.
    auto found = std::find(m_producers.begin(), m_producers.end(), producer);
    if (found == m_producers.end())
        return;
    const int32_t count = producer->CountConsumers();
    for (int32_t i = 0; i < count; ++i)
    {
        Consumer* consumer = producer->ConsumerAt(i);
        // Only those that read this producer: one that has moved on keeps
        // its new connection.
        if (consumer && consumer->GetProducer() == producer)
            consumer->SetProducer(nullptr);
    }
    m_producers.erase(found);
    CallCallbacks(kProducersChanged);
    Retire(producer, nullptr);
    Reclaim();
}

void Conduvel::Retire(Producer* producer, Consumer* consumer)
{
    Kept& kept = TheKept();
    std::lock_guard<std::mutex> guard(kept.mutex);
    kept.retired.push_back({producer, consumer, Reclamation::CurrentEpoch(), 0});
}

void Conduvel::Reclaim()
{
    Scope scope(m_lock);
    Kept& kept = TheKept();
    std::lock_guard<std::mutex> guard(kept.mutex);
    if (kept.retired.empty())
        return;
    Reclamation::TryAdvance();
    Reclamation::TryAdvance();
    // A retired producer may still be named by consumers (its audio thread
    // may have connected one as it was destroyed) and a retired consumer by
    // any producer's list or requests, the retired ones' too.
    const auto namesConsumer = [&](const Consumer* consumer) {
        for (const Producer* producer : m_producers)
            if (producer->References(consumer))
                return true;
        for (const Kept::Retired& other : kept.retired)
            if (other.producer && other.producer->References(consumer))
                return true;
        return false;
    };
    const auto forgetProducer = [&](const Producer* producer) {
        for (Consumer* consumer : m_consumers)
            consumer->ForgetProducer(producer);
        for (const Kept::Retired& other : kept.retired)
            if (other.consumer)
                other.consumer->ForgetProducer(producer);
    };
    for (Kept::Retired& item : kept.retired)
    {
        if (item.stage != 0 || !Reclamation::HasPassed(item.epoch))
            continue;
        if (item.producer)
            forgetProducer(item.producer);
        else if (namesConsumer(item.consumer))
            continue;
        item.stage = 1;
        item.epoch = Reclamation::CurrentEpoch();
    }
    std::vector<Kept::Retired> waiting;
    waiting.reserve(kept.retired.size());
    for (const Kept::Retired& item : kept.retired)
    {
        if (item.stage == 0 || !Reclamation::HasPassed(item.epoch))
        {
            waiting.push_back(item);
            continue;
        }
        kept.objects.erase(item.producer ? static_cast<const void*>(item.producer) : item.consumer);
        delete item.producer;
        delete item.consumer;
    }
    kept.retired.swap(waiting);
}

size_t Conduvel::CountRetired()
{
    Kept& kept = TheKept();
    std::lock_guard<std::mutex> guard(kept.mutex);
    return kept.retired.size();
}

void Conduvel::SetBlockSize(uint32_t blockSize)
{
    Scope scope(m_lock);
    if (blockSize <= m_blockSize)
        return;
    for (Producer* producer : m_producers)
        producer->SetBlockSize(blockSize);
    m_blockSize = blockSize;
}

uint32_t Conduvel::GetBlockSize()
{
    Scope scope(m_lock);
    return m_blockSize;
}

int32_t Conduvel::CountConnections(const void* handle)
{
    Scope scope(m_lock);
    if (IsConsumerValid(handle))
        return static_cast<const Consumer*>(handle)->GetProducer() ? 1 : 0;
    if (IsProducerValid(handle))
        return static_cast<const Producer*>(handle)->CountConsumers();
    return 0;
}

bool Conduvel::SetName(void* handle, const char* name, bool allowDuplicate)
{
    Scope scope(m_lock);
    char cut[CDVL_kNameLength + 1];
    CopyName(cut, name);
    if (!allowDuplicate)
        for (const Producer* producer : m_producers)
            if (std::strcmp(producer->GetName(), cut) == 0)
                return false;
    if (IsProducerValid(handle))
        static_cast<Producer*>(handle)->SetName(cut);
    else if (IsConsumerValid(handle))
        static_cast<Consumer*>(handle)->SetName(cut);
    else
        return false;
    CallCallbacks(kProducersChanged);
    return true;
}

bool Conduvel::GetName(const void* handle, char* buffer)
{
    Scope scope(m_lock);
    const char* name = nullptr;
    if (IsProducerValid(handle))
        name = static_cast<const Producer*>(handle)->GetName();
    else if (IsConsumerValid(handle))
        name = static_cast<const Consumer*>(handle)->GetName();
    if (buffer)
        std::snprintf(buffer, CDVL_kNameLength + 1, "%s", name ? name : "Not found");
    return name != nullptr;
}

Producer* Conduvel::GetConnectedProducer(const void* consumer)
{
    Scope scope(m_lock);
    return IsConsumerValid(consumer) ? static_cast<const Consumer*>(consumer)->GetProducer() : nullptr;
}

int32_t Conduvel::ConnectConsumerToProducer(void* consumerHandle, void* producerHandle)
{
    Scope scope(m_lock);
    if (!IsConsumerValid(consumerHandle))
        return CDVL_kConsumerNotRegistered;
    if (!IsProducerValid(producerHandle))
        return CDVL_kProducerNotRegistered;
    auto* consumer = static_cast<Consumer*>(consumerHandle);
    if (consumer->GetProducer())
        if (const int32_t code = DisconnectConsumerFromProducer(consumer); code != CDVL_kRequestQueued)
            return code;
    return static_cast<Producer*>(producerHandle)->PushConnectionRequest(true, consumer) ? CDVL_kRequestQueued
                                                                                          : CDVL_kNoFreeRequest;
}

int32_t Conduvel::DisconnectConsumerFromProducer(void* consumerHandle)
{
    Scope scope(m_lock);
    if (!IsConsumerValid(consumerHandle))
        return CDVL_kConsumerNotRegistered;
    auto* consumer = static_cast<Consumer*>(consumerHandle);
    Producer* producer = consumer->GetProducer();
    if (!producer)
        return CDVL_kConsumerNotConnected;
    if (!IsProducerValid(producer))
        return CDVL_kProducerNotRegistered;
    return producer->PushConnectionRequest(false, consumer) ? CDVL_kRequestQueued : CDVL_kNoFreeRequest;
}

Producer* Conduvel::GetProducerByName(const char* name)
{
    Scope scope(m_lock);
    if (!name)
        return nullptr;
    for (Producer* producer : m_producers)
        if (std::strcmp(producer->GetName(), name) == 0)
            return producer;
    return nullptr;
}

int32_t Conduvel::GetProducerCount()
{
    Scope scope(m_lock);
    return static_cast<int32_t>(m_producers.size());
}

Producer* Conduvel::GetProducerByIndex(int32_t index)
{
    Scope scope(m_lock);
    if (index < 0 || static_cast<size_t>(index) >= m_producers.size())
        return nullptr;
    return m_producers[static_cast<size_t>(index)];
}

} // namespace Conduvel2
