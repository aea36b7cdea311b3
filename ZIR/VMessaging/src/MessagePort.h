#pragma once

// The two-way lock-free channel between the editor side of one instrument and
// its audio thread. Every message class has a pool of pre-made messages, so the
// audio thread sends notices without allocating; all traffic runs on lock-free
// rings.

#include "Message.h"
#include "MessageLogger.h"
#include "VObjectRingBuffer.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace VMessaging {

using MessageRing = VFoundation::VObjectRingBufferTmpl<Message>;
using HandlerList = std::vector<IMessageHandler*>;
using HandlerMap = std::map<const VClass*, std::unique_ptr<HandlerList>>;

template <class M>
class TMessagePort
{
public:
    explicit TMessagePort(unsigned long poolSize = 1024) : defaultPoolSize(poolSize)
    {
        for (Queue* q : {&editorQueue, &synthQueue, &disposalQueue}) q->SetCapacity(defaultPoolSize);
        RegisterMessageOfType(M::TheClass(), -1);
    }

    TMessagePort(const TMessagePort&) = delete;
    TMessagePort& operator=(const TMessagePort&) = delete;

    ~TMessagePort()
    {
        ClearAllMessages(synthQueue.ring);
        ClearAllMessages(editorQueue.ring);
        synthHandlers.clear();
        editorHandlers.clear();
        messagePools.clear();
        VObjectRef<Message> message;
        while (disposalQueue.ring.PopObject(message)) message.reset();
        logger.StopLogging();
    }

    // --- set-up (before messages flow: growing a queue empties it)

    void RegisterMessageOfType(VClass* cls, int32_t poolSize)
    {
        if (!cls || messagePools.count(cls)) return;
        const unsigned long n = poolSize == -1 ? defaultPoolSize : static_cast<unsigned long>(std::max(poolSize, 0));
        auto pool = std::make_unique<Queue>();
        pool->SetCapacity(3 * n);
        for (Queue* q : {&synthQueue, &editorQueue, &disposalQueue}) q->SetCapacity(q->capacity + n);
        for (unsigned long i = 0; i < 2 * n; ++i)
        {
            VObjectRef<Message> message = VFoundation::VObjectRefCast<Message>(cls->NewInstance());
            if (!message) break;
            pool->ring.PushObject(message); // a failed push leaves it with us, and it goes
        }
        messagePools.emplace(cls, std::move(pool));
    }

    void RegisterHandler(const VClass* cls, IMessageHandler* handler, HandlerMap& map)
    {
        std::unique_ptr<HandlerList>& list = map[cls];
        if (!list) list = std::make_unique<HandlerList>();
        if (std::find(list->begin(), list->end(), handler) == list->end()) list->push_back(handler);
    }

    void DeferEditorHandlerRemoval(const VClass* cls, IMessageHandler* handler)
    {
        pendingEditorHandlerRemovals.emplace_back(cls, handler);
    }

    // --- taking messages

    VObjectRef<Message> GetMessage(const VClass* cls)
    {
        auto it = messagePools.find(cls);
        if (it == messagePools.end()) return {};
        VObjectRef<Message> message;
        if (!it->second->ring.PopObject(message)) return {};
        message->Initialize();
        return message;
    }

    VObjectRef<Message> GetAllocatableMessage(const VClass* cls)
    {
        if (VObjectRef<Message> pooled = GetMessage(cls)) return pooled;
        if (!cls) return {};
        return VFoundation::VObjectRefCast<Message>(cls->NewInstance());
    }

    template <class T>
    VObjectRef<T> GetAllocatableMessageTyped()
    {
        return VFoundation::VObjectRefCast<T>(GetAllocatableMessage(T::TheClass()));
    }

    // --- posting (each takes over the reference it is given)

    // Returns false when the message could not be queued and went back to its
    // pool. The audio thread may ignore the result; the editor and job threads
    // must not, or an edit is lost without anyone knowing.
    bool PostMessageToSynth(VObjectRef<Message>& message)
    {
        if (!message) return false;
        if (logPostsToSynth) logger.LogMessage(message.get());
        if (synthQueue.ring.PushObject(message)) return true;
        message->Uninitialize();
        DisposeOfMessage(message);
        message.reset();
        return false;
    }

    bool PostMessageToEditor(VObjectRef<Message>& message)
    {
        if (!message) return false;
        if (editorMessagingEnabled && editorQueue.ring.PushObject(message)) return true;
        message->Uninitialize();
        DisposeOfMessage(message);
        message.reset();
        return false;
    }

    bool PostMessageToSynth(uint32_t type, std::initializer_list<int32_t> indices, std::initializer_list<VValue> values)
    {
        VObjectRef<Message> message = Prepare(GetMessage(M::TheClass()), type, indices, values);
        return message && PostMessageToSynth(message);
    }

    bool PostMessageToEditor(uint32_t type, std::initializer_list<int32_t> indices, std::initializer_list<VValue> values)
    {
        VObjectRef<Message> message = Prepare(GetMessage(M::TheClass()), type, indices, values);
        return message && PostMessageToEditor(message);
    }

    bool PostGlobalMessageToSynth(uint32_t type, std::initializer_list<VValue> values)
    {
        VObjectRef<Message> message = PrepareGlobal(GetMessage(M::TheClass()), type, values);
        return message && PostMessageToSynth(message);
    }

    bool PostGlobalMessageToEditor(uint32_t type, std::initializer_list<VValue> values)
    {
        VObjectRef<Message> message = PrepareGlobal(GetMessage(M::TheClass()), type, values);
        return message && PostMessageToEditor(message);
    }

    bool PostAllocatableMessageToSynth(uint32_t type, std::initializer_list<int32_t> indices,
                                       std::initializer_list<VValue> values, const VClass* cls)
    {
        VObjectRef<Message> message = Prepare(GetAllocatableMessage(cls), type, indices, values);
        return message && PostMessageToSynth(message);
    }

    bool PostAllocatableMessageToEditor(uint32_t type, std::initializer_list<int32_t> indices,
                                        std::initializer_list<VValue> values, const VClass* cls)
    {
        VObjectRef<Message> message = Prepare(GetAllocatableMessage(cls), type, indices, values);
        return message && PostMessageToEditor(message);
    }

    template <class T>
    bool PostMessageToSynthDerived(VObjectRef<T>& derived)
    {
        VObjectRef<Message> message = VFoundation::VObjectRefCast<Message>(derived);
        derived.reset();
        return PostMessageToSynth(message);
    }

    // --- processing and recycling

    void ProcessMessages(MessageRing& queue, HandlerMap& handlers, bool log)
    {
        VObjectRef<Message> message;
        while (queue.PopObject(message))
        {
            auto it = handlers.find(message->Class());
            if (it != handlers.end() && it->second)
            {
                for (IMessageHandler* handler : *it->second)
                    if (handler) handler->HandleMessage(message.get());
                if (log) logger.LogMessage(message.get());
            }
            Recycle(message);
        }
    }

    void ProcessSynthMessages() { ProcessMessages(synthQueue.ring, synthHandlers, false); }

    void ProcessEditorMessages()
    {
        ProcessMessages(editorQueue.ring, editorHandlers, logEditorMessages);
        for (const auto& [cls, handler] : pendingEditorHandlerRemovals)
        {
            auto it = editorHandlers.find(cls);
            if (it == editorHandlers.end() || !it->second) continue;
            std::erase(*it->second, handler);
        }
        pendingEditorHandlerRemovals.clear();
    }

    // Back to the message's pool, else to the disposal queue; when neither takes
    // it the caller keeps the reference (and releases it).
    void DisposeOfMessage(VObjectRef<Message>& message)
    {
        if (!message) return;
        auto it = messagePools.find(message->Class());
        if (it == messagePools.end()) return;
        if (it->second->ring.PushObject(message)) return;
        disposalQueue.ring.PushObject(message);
    }

    void FlushEditorMessagesToSpecificHandler(IMessageHandler* target)
    {
        VObjectRef<Message> message;
        while (editorQueue.ring.PopObject(message))
        {
            auto it = editorHandlers.find(message->Class());
            if (it != editorHandlers.end() && it->second)
            {
                HandlerList& list = *it->second;
                for (size_t i = 0; i < list.size(); ++i)
                    if (list[i] == target) target->HandleMessage(message.get());
            }
            Recycle(message);
        }
    }

    void ClearAllMessages(MessageRing& queue)
    {
        VObjectRef<Message> message;
        while (queue.PopObject(message)) Recycle(message);
    }

    // Releases what found no room in its pool; the owner calls it on every
    // editor tick, on the editor thread.
    void ReleaseDisposedMessages()
    {
        VObjectRef<Message> message;
        while (disposalQueue.ring.PopObject(message)) message.reset();
    }

    // --- reached directly by the owner

    MessageRing& SynthQueue() { return synthQueue.ring; }
    MessageRing& EditorQueue() { return editorQueue.ring; }
    MessageRing& DisposalQueue() { return disposalQueue.ring; }
    HandlerMap& SynthHandlers() { return synthHandlers; }
    HandlerMap& EditorHandlers() { return editorHandlers; }
    unsigned long SynthQueueCapacity() const { return synthQueue.capacity; }
    unsigned long EditorQueueCapacity() const { return editorQueue.capacity; }
    unsigned long DisposalQueueCapacity() const { return disposalQueue.capacity; }
    unsigned long PoolCapacity(const VClass* cls) const
    {
        auto it = messagePools.find(cls);
        return it == messagePools.end() ? 0 : it->second->capacity;
    }
    MessageRing* Pool(const VClass* cls)
    {
        auto it = messagePools.find(cls);
        return it == messagePools.end() ? nullptr : &it->second->ring;
    }
    MessageLogger& Logger() { return logger; }

    unsigned long defaultPoolSize;
    bool editorMessagingEnabled = false;
    bool logPostsToSynth = false;
    bool logEditorMessages = false;

private:
    struct Queue
    {
        MessageRing ring;
        unsigned long capacity = 0;
        void SetCapacity(unsigned long n)
        {
            ring.SetCapacity(n);
            capacity = n;
        }
    };

    static VObjectRef<Message> Prepare(VObjectRef<Message> message, uint32_t type,
                                       std::initializer_list<int32_t> indices, std::initializer_list<VValue> values)
    {
        if (!message) return message;
        message->SetMessageType(type);
        message->SetMessageIndicies(indices);
        message->SetMessageValues(values);
        return message;
    }

    static VObjectRef<Message> PrepareGlobal(VObjectRef<Message> message, uint32_t type,
                                             std::initializer_list<VValue> values)
    {
        if (!message) return message;
        message->Initialize();
        message->SetMessageType(type);
        message->SetMessageValues(values);
        return message;
    }

    void Recycle(VObjectRef<Message>& message)
    {
        message->Uninitialize();
        DisposeOfMessage(message);
        message.reset();
    }

    Queue editorQueue;
    Queue synthQueue;
    Queue disposalQueue;
    std::map<const VClass*, std::unique_ptr<Queue>> messagePools;
    HandlerMap editorHandlers;
    HandlerMap synthHandlers;
    std::vector<std::pair<const VClass*, IMessageHandler*>> pendingEditorHandlerRemovals;
    MessageLogger logger;
};

} // namespace VMessaging
