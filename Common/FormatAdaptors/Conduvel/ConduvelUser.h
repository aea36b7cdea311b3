#pragma once
// The base of the exchange-library clients: loads the Conduvel2 bundle by
// path (or shares the copy already loaded in the process), binds its 19
// functions by name, attaches to the process's one registry and keeps the
// handle of this client's own producer or consumer.
//
// A failure leaves a text in GetErrorText and the client without exchange:
// every wrapper checks each pointer it uses, so a library that bound only
// some functions keeps those working.

#include "SString.h"

#include <cstdint>

class ConduvelUser
{
public:
    // Callback codes of the library.
    enum ECallback : int
    {
        kProducersChanged = 0,
        kConsumersChanged = 1,
        kConnectionChanged = 2,
    };
    // Names hold at most 255 characters; GetName's buffer holds 256.
    static constexpr int kNameBufferSize = 256;

    ConduvelUser();
    // Leaves the library when still attached.
    virtual ~ConduvelUser();
    ConduvelUser(const ConduvelUser&) = delete;
    ConduvelUser& operator=(const ConduvelUser&) = delete;

    // <system application support>/Vendrasil/Conduvel/Conduvel2.bundle. Any thread.
    static VFoundation::SString GetConduvelLibraryPath();

    // Loads the bundle's executable, binds every function and attaches. True
    // when attached with all 19 bound; else false with GetErrorText set (a
    // missing function after the attach leaves the client attached). Main thread.
    virtual bool ConnectToCDVL(const VFoundation::SString& path);
    // Detaches and drops this client's reference on the executable; the last
    // reference unloads it. Nothing when not attached. Main thread.
    virtual void DisconnectFromCDVL();
    // A library notification for this client's object. The base ignores it.
    virtual void Callback(int code) { (void)code; }

    // The library's answer to renaming this client's object; true when it
    // could not be asked. Main thread.
    bool SetName(const char* name, bool allowDuplicate);
    // Fills buffer (kNameBufferSize characters) with the object's name and
    // answers the library's result; true, buffer untouched, when it could not
    // be asked. Main thread.
    bool GetName(char* buffer);

    // Attached to the registry. Any thread (set only before blocks run).
    bool IsConnectedToCDVL() const noexcept { return m_registry != nullptr; }
    const VFoundation::SString& GetErrorText() const noexcept { return m_errorText; }

protected:
    using Callback_t = void (*)(void* user, int32_t code);
    // One pointer per exported function, null until bound.
    struct Functions
    {
        void* (*CDVL_Attach)() = nullptr;
        void (*CDVL_Detach)() = nullptr;
        void* (*CDVL_CreateConsumer)(void*, Callback_t, void*) = nullptr;
        void* (*CDVL_CreateProducer)(void*, Callback_t, void*) = nullptr;
        void (*CDVL_DestroyConsumer)(void*, void*) = nullptr;
        void (*CDVL_DestroyProducer)(void*, void*) = nullptr;
        void (*CDVL_SetBlockSize)(void*, uint32_t) = nullptr;
        int32_t (*CDVL_CountConnections)(void*, void*) = nullptr;
        void (*CDVL_ResyncConsumers)(void*, void*) = nullptr;
        bool (*CDVL_SetName)(void*, void*, const char*, bool) = nullptr;
        bool (*CDVL_GetName)(void*, void*, char*) = nullptr;
        void* (*CDVL_GetConnectedProducer)(void*, void*) = nullptr;
        int32_t (*CDVL_ConnectConsumerToProducer)(void*, void*, void*) = nullptr;
        int32_t (*CDVL_DisconnectConsumerFromProducer)(void*, void*) = nullptr;
        void* (*CDVL_GetProducerByName)(void*, const char*) = nullptr;
        int32_t (*CDVL_GetProducerCount)(void*) = nullptr;
        void* (*CDVL_GetProducerByIndex)(void*, int32_t) = nullptr;
        void (*CDVL_PushSamples)(void*, void*, const float*, const float*, int32_t) = nullptr;
        int32_t (*CDVL_PullSamples)(void*, void*, float*, float*, int32_t) = nullptr;
    };

    // The library's callback: forwards to the virtual Callback.
    static void ForwardCallback(void* user, int32_t code);

    Functions m_cdvl;
    void* m_library = nullptr;  // our reference on the loaded executable
    void* m_registry = nullptr; // CDVL_Attach's handle
    void* m_object = nullptr;   // this client's producer or consumer
    VFoundation::SString m_errorText;
};
