#pragma once
/* The exchange library's flat interface: what the bundle Conduvel2 exports
 * and what its clients bind by name. Every handle is opaque. */

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Callback codes. */
enum
{
    CDVL_kProducersChanged = 0,  /* the producer list or a name changed; caller's thread, under the lock */
    CDVL_kConsumersChanged = 1,  /* the consumer list changed; caller's thread, under the lock */
    CDVL_kConnectionChanged = 2, /* this consumer's connection changed; the producer's audio thread */
};

/* Connection result codes. */
enum
{
    CDVL_kRequestQueued = 0,
    CDVL_kProducerNotRegistered = 2,
    CDVL_kConsumerNotRegistered = 3,
    CDVL_kConsumerNotConnected = 4,
    CDVL_kNoFreeRequest = 7,
};

/* Names hold at most this many characters; GetName's buffer holds one more. */
#define CDVL_kNameLength 255

typedef void (*CDVL_Callback)(void* user, int32_t code);

#if defined(__GNUC__)
#define CDVL_EXPORT __attribute__((visibility("default")))
#else
#define CDVL_EXPORT
#endif

/* Main thread: attach and detach at construction and destruction. */
CDVL_EXPORT void* CDVL_Attach(void);
CDVL_EXPORT void CDVL_Detach(void);
/* Main thread, under the registry lock. */
CDVL_EXPORT void* CDVL_CreateConsumer(void* registry, CDVL_Callback callback, void* user);
CDVL_EXPORT void* CDVL_CreateProducer(void* registry, CDVL_Callback callback, void* user);
CDVL_EXPORT void CDVL_DestroyConsumer(void* registry, void* consumer);
CDVL_EXPORT void CDVL_DestroyProducer(void* registry, void* producer);
CDVL_EXPORT void CDVL_SetBlockSize(void* registry, uint32_t blockSize);
CDVL_EXPORT int32_t CDVL_CountConnections(void* registry, void* handle);
/* The producer's own audio thread; no lock. */
CDVL_EXPORT void CDVL_ResyncConsumers(void* registry, void* producer);
CDVL_EXPORT bool CDVL_SetName(void* registry, void* handle, const char* name, bool allowDuplicate);
/* buffer holds CDVL_kNameLength + 1 characters. */
CDVL_EXPORT bool CDVL_GetName(void* registry, void* handle, char* buffer);
CDVL_EXPORT void* CDVL_GetConnectedProducer(void* registry, void* consumer);
CDVL_EXPORT int32_t CDVL_ConnectConsumerToProducer(void* registry, void* consumer, void* producer);
CDVL_EXPORT int32_t CDVL_DisconnectConsumerFromProducer(void* registry, void* consumer);
CDVL_EXPORT void* CDVL_GetProducerByName(void* registry, const char* name);
CDVL_EXPORT int32_t CDVL_GetProducerCount(void* registry);
CDVL_EXPORT void* CDVL_GetProducerByIndex(void* registry, int32_t index);
/* Audio thread (the producer's, the consumer's); no lock, no allocation. */
CDVL_EXPORT void CDVL_PushSamples(void* registry, void* producer, const float* left, const float* right,
                                  int32_t frames);
CDVL_EXPORT int32_t CDVL_PullSamples(void* registry, void* consumer, float* left, float* right, int32_t frames);

#ifdef __cplusplus
}
#endif
