#pragma once
// The exchange registry: one per process, the meeting place of every producer
// and consumer. Every call takes its re-entrant lock, so functions may call
// each other under it and callbacks run under it may call back in. Nothing
// here runs on an audio thread.

#include "Consumer.h"
#include "Producer.h"
#include "VCriticalSection.h"

#include <cstdint>
#include <vector>

namespace Conduvel2 {

class Conduvel
{
public:
    Conduvel();
    Conduvel(const Conduvel&) = delete;
    Conduvel& operator=(const Conduvel&) = delete;

    // The process's registry, made by the first attach; null when none.
    // Attach and detach: main thread.
    static Conduvel* Attach();
    static void Detach();
    static Conduvel* Current() noexcept;

    // The rest: main thread, any number of threads, under the lock.
    Consumer* CreateConsumer(Callback callback, void* user);
    Producer* CreateProducer(Callback callback, void* user);
    // Out of the lists at once, freed by a later pass once no audio thread
    // can hold it. A handle not (or no longer) registered is ignored.
    void DestroyConsumer(Consumer* consumer);
    void DestroyProducer(Producer* producer);
    void SetBlockSize(uint32_t blockSize);
    int32_t CountConnections(const void* handle);
    bool SetName(void* handle, const char* name, bool allowDuplicate);
    bool GetName(const void* handle, char* buffer);
    Producer* GetConnectedProducer(const void* consumer);
    int32_t ConnectConsumerToProducer(void* consumer, void* producer);
    int32_t DisconnectConsumerFromProducer(void* consumer);
    Producer* GetProducerByName(const char* name);
    int32_t GetProducerCount();
    Producer* GetProducerByIndex(int32_t index);

    bool IsConsumerValid(const void* handle);
    bool IsProducerValid(const void* handle);
    // Every registered consumer's callback, then every producer's, with code.
    void CallCallbacks(int32_t code);

    uint32_t GetBlockSize();

    // Frees what was destroyed and no audio thread can hold any more; the
    // rest waits for a later pass. Create and destroy run it too. Main thread.
    void Reclaim();
    // Destroyed objects not yet freed, in the whole process.
    static size_t CountRetired();
    int32_t GetAttachCount() const noexcept { return m_attachCount.load(); }

private:
    using Scope = VFoundation::VCriticalSectionScopeTmpl<VFoundation::VCriticalSection>;

    // One more than the largest number after the prefix (0 when none).
    template <class List>
    static int32_t NextNumber(const List& list, const char* prefix);

    // Hands a destroyed object to the passes. Under the lock.
    void Retire(Producer* producer, Consumer* consumer);

    std::atomic<int32_t> m_attachCount{0};
    VFoundation::VObjectRef<VFoundation::VCriticalSection> m_lock;
    std::vector<Producer*> m_producers;
    std::vector<Consumer*> m_consumers;
    uint32_t m_blockSize = 32;
};

} // namespace Conduvel2
