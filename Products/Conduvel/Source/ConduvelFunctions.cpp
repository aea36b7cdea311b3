// The 19 exported functions: each checks the registry handle and goes to the
// registry, or, on the audio path, straight to the producer or consumer.

#include "Conduvel.h"
#include "Conduvel2.h"

#include <cstdio>

using Conduvel2::Conduvel;
using Conduvel2::Consumer;
using Conduvel2::Producer;

namespace {

// A handle that is not the live registry (null, or one a detach has ended)
// answers as a null registry does.
Conduvel* Live(void* registry)
{
    // The passed pointer is only compared, not dereferenced, so a handle left over from an ended
    // registry can still be tested here.
    Conduvel* current = Conduvel::Current();
    return registry && registry == current ? current : nullptr;
}

} // namespace

extern "C" {

// Every call adds one to the attach count and needs its own detach: after two attaches and one
// detach the count is 1 and the registry stays.
void* CDVL_Attach(void)
{
    return Conduvel::Attach();
}

void CDVL_Detach(void)
{
    Conduvel::Detach();
}

// The new consumer is already listed when the callbacks run, so its own callback gets
// kConsumersChanged before the caller has the returned handle.
void* CDVL_CreateConsumer(void* registry, CDVL_Callback callback, void* user)
{
    Conduvel* live = Live(registry);
    return live ? live->CreateConsumer(callback, user) : nullptr;
}

void* CDVL_CreateProducer(void* registry, CDVL_Callback callback, void* user)
{
    Conduvel* live = Live(registry);
    return live ? live->CreateProducer(callback, user) : nullptr;
}

// Waits until this consumer's callback has finished on other threads, so a caller must not hold a
// lock which that callback needs.
void CDVL_DestroyConsumer(void* registry, void* consumer)
{
    if (Conduvel* live = Live(registry); live && consumer)
        live->DestroyConsumer(static_cast<Consumer*>(consumer));
}

void CDVL_DestroyProducer(void* registry, void* producer)
{
    if (Conduvel* live = Live(registry); live && producer)
        live->DestroyProducer(static_cast<Producer*>(producer));
}

// The size only grows: 64 followed by 32 leaves 64.
void CDVL_SetBlockSize(void* registry, uint32_t blockSize)
{
    if (Conduvel* live = Live(registry))
        live->SetBlockSize(blockSize);
}

int32_t CDVL_CountConnections(void* registry, void* handle)
{
    Conduvel* live = Live(registry);
    return live ? live->CountConnections(handle) : 0;
}

void CDVL_ResyncConsumers(void* registry, void* producer)
{
    // The registry is only tested for null here; the producer is used without a lookup in the
    // lists, so the handle must still be a live one.
    if (registry && producer)
        static_cast<Producer*>(producer)->ResyncConsumers();
}

bool CDVL_SetName(void* registry, void* handle, const char* name, bool allowDuplicate)
{
    Conduvel* live = Live(registry);
    return live && live->SetName(handle, name, allowDuplicate);
}

bool CDVL_GetName(void* registry, void* handle, char* buffer)
{
    if (Conduvel* live = Live(registry))
        return live->GetName(handle, buffer);
    // The text tells the two failures apart: a live registry writes "Not found" for an unknown
    // handle.
    if (buffer)
        std::snprintf(buffer, CDVL_kNameLength + 1, "%s", "Error");
    return false;
}

void* CDVL_GetConnectedProducer(void* registry, void* consumer)
{
    Conduvel* live = Live(registry);
    return live ? live->GetConnectedProducer(consumer) : nullptr;
}

// A consumer that already has a producer gets a disconnect queued first, then the connect. Zero
// means queued, not yet connected.
int32_t CDVL_ConnectConsumerToProducer(void* registry, void* consumer, void* producer)
{
    Conduvel* live = Live(registry);
    // With no registry nothing is registered.
    return live ? live->ConnectConsumerToProducer(consumer, producer) : CDVL_kConsumerNotRegistered;
}

int32_t CDVL_DisconnectConsumerFromProducer(void* registry, void* consumer)
{
    Conduvel* live = Live(registry);
    return live ? live->DisconnectConsumerFromProducer(consumer) : CDVL_kConsumerNotRegistered;
}

void* CDVL_GetProducerByName(void* registry, const char* name)
{
    Conduvel* live = Live(registry);
    return live ? live->GetProducerByName(name) : nullptr;
}

int32_t CDVL_GetProducerCount(void* registry)
{
    Conduvel* live = Live(registry);
    return live ? live->GetProducerCount() : 0;
}

// The index is a place in the current list: once producer 0 is destroyed, the former 1 answers to
// 0.
void* CDVL_GetProducerByIndex(void* registry, int32_t index)
{
    Conduvel* live = Live(registry);
    return live ? live->GetProducerByIndex(index) : nullptr;
}

void CDVL_PushSamples(void* registry, void* producer, const float* left, const float* right, int32_t frames)
{
    if (registry && producer)
        static_cast<Producer*>(producer)->Push(left, right, frames);
}

int32_t CDVL_PullSamples(void* registry, void* consumer, float* left, float* right, int32_t frames)
{
    if (registry && consumer)
        return static_cast<Consumer*>(consumer)->Pull(left, right, frames);
    // The buffers stay untouched here, whereas a pull that finds too few frames fills them with
    // silence and also returns 0.
    return 0;
}

} // extern "C"
