#pragma once

// The two-way lock-free channel between the editor side of one instrument and
// its audio thread. Every message class has a pool of pre-made messages, so the
// audio thread sends notices without allocating; all traffic runs on lock-free
// rings.

#include "Message.h"
#include "MessageLogger.h"
#include "VObjectRingBuffer.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace VMessaging {

using MessageRing = VFoundation::VObjectRingBufferTmpl<Message>;
using HandlerList = std::vector<IMessageHandler*>;

// Entries by exact class record, filled at registration. A port knows a
// handful of classes, so a flat list searched in order finds one in a few
// compares, touches no tree nodes and allocates nothing to read.
template <class Entry>
class ClassTable
{
public:
    // Audio thread too: reads only.
    Entry* Find(const VClass* cls) const noexcept
    {
        for (const auto& [key, entry] : m_entries)
            if (key == cls) return entry.get();
        return nullptr;
    }

    // Set-up only (or, for editor handlers, the editor thread).
    Entry& FindOrAdd(const VClass* cls)
    {
        if (Entry* entry = Find(cls)) return *entry;
        m_entries.emplace_back(cls, std::make_unique<Entry>());
        return *m_entries.back().second;
    }

    void Add(const VClass* cls, std::unique_ptr<Entry> entry) { m_entries.emplace_back(cls, std::move(entry)); }
    void clear() { m_entries.clear(); }
    size_t size() const { return m_entries.size(); }

private:
    std::vector<std::pair<const VClass*, std::unique_ptr<Entry>>> m_entries;
};

using HandlerMap = ClassTable<HandlerList>;

// The threads that play the audio side right now (a host block, an export's
// render): what they post to the synth is not logged, since the logger
// formats, allocates and calls out. A fixed set of slots, so marking takes
// no lock, no allocation and no thread-local storage (which a loaded plug-in
// would get from the loader on first use). Audio thread.
class UnloggedThreads
{
public:
    static constexpr int kSlots = 8;

    class Scope
    {
    public:
        explicit Scope(UnloggedThreads* threads) noexcept : m_threads(threads)
        {
            if (m_threads) m_slot = m_threads->Raise(VFoundation::VThread::GetCurrentThreadID());
        }
        ~Scope()
        {
            if (m_threads) m_threads->Lower(m_slot);
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        UnloggedThreads* m_threads;
        int m_slot = -1;
    };

    // The one thread that holds the audio side's lock for a block: marked
    // and cleared by that holder alone, so a store marks it where a slot
    // takes a locked exchange. Audio thread.
    class HolderScope
    {
    public:
        HolderScope(UnloggedThreads* threads, const void* thread) noexcept : m_threads(threads)
        {
            if (m_threads) m_threads->m_holder.store(thread, std::memory_order_relaxed);
        }
        ~HolderScope()
        {
            if (m_threads) m_threads->m_holder.store(nullptr, std::memory_order_relaxed);
        }
        HolderScope(const HolderScope&) = delete;
        HolderScope& operator=(const HolderScope&) = delete;

    private:
        UnloggedThreads* m_threads;
    };

    // Relaxed is exact: a thread asks about itself, and only it marked and
    // cleared itself; another's mark never holds its id.
    bool Contains(const void* thread) const noexcept
    {
        if (m_holder.load(std::memory_order_relaxed) == thread) return true;
        // More audio-side threads than slots: none of them is logged.
        if (m_overflow.load(std::memory_order_relaxed) > 0) return true;
        for (const std::atomic<const void*>& slot : m_slots)
            if (slot.load(std::memory_order_relaxed) == thread) return true;
        return false;
    }

private:
    int Raise(const void* thread) noexcept
    {
        for (int i = 0; i < kSlots; ++i)
        {
            const void* expected = nullptr;
            if (m_slots[i].compare_exchange_strong(expected, thread, std::memory_order_relaxed)) return i;
        }
        m_overflow.fetch_add(1, std::memory_order_relaxed);
        return -1;
    }
    void Lower(int slot) noexcept
    {
        if (slot < 0)
            m_overflow.fetch_sub(1, std::memory_order_relaxed);
        else
            m_slots[slot].store(nullptr, std::memory_order_relaxed);
    }

    std::atomic<const void*> m_holder{nullptr};
    std::atomic<const void*> m_slots[kSlots] = {};
    std::atomic<int> m_overflow{0};
};

template <class M>
class TMessagePort
{
public:
    explicit TMessagePort(unsigned long poolSize = 1024) : defaultPoolSize(poolSize), mainClass(M::TheClass())
    {
        for (Queue* q : {&editorQueue, &synthQueue, &disposalQueue}) q->SetCapacity(defaultPoolSize);
        RegisterMessageOfType(mainClass, -1);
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

    // The queues grow by poolSize and the class gets twice poolSize messages.
    // All are made now, or only `premade` of them (0 or more): the rest are
    // made one at a time by the GetMessage that finds the pool empty, so at
    // most as many exist as the pool promised, and taking the last one fails
    // as it would have. Premake fewer only for a class no audio-thread code
    // takes (an editor's undo copies), or one whose every road to the audio
    // side makes the pool whole first (MakePoolWhole) and which the audio
    // side takes with GetMadeMessage: elsewhere a take may allocate.
    void RegisterMessageOfType(VClass* cls, int32_t poolSize, int32_t premade = -1)
    {
        if (!cls || messagePools.Find(cls)) return;
        const unsigned long n = poolSize == -1 ? defaultPoolSize : static_cast<unsigned long>(std::max(poolSize, 0));
        auto pool = std::make_unique<Queue>();
        pool->SetCapacity(3 * n);
        for (Queue* q : {&synthQueue, &editorQueue, &disposalQueue}) q->SetCapacity(q->capacity + n);
        const unsigned long made = premade < 0 ? 2 * n : std::min(2 * n, static_cast<unsigned long>(premade));
        for (unsigned long i = 0; i < made; ++i)
        {
            VObjectRef<Message> message = VFoundation::VObjectRefCast<Message>(cls->NewInstance());
            if (!message) break;
            pool->ring.PushObject(message); // a failed push leaves it with us, and it goes
        }
        pool->unmade.store(2 * n - made, std::memory_order_relaxed);
        messagePools.Add(cls, std::move(pool));
    }

    void RegisterHandler(const VClass* cls, IMessageHandler* handler, HandlerMap& map)
    {
        HandlerList& list = map.FindOrAdd(cls);
        if (std::find(list.begin(), list.end(), handler) == list.end()) list.push_back(handler);
    }

    void DeferEditorHandlerRemoval(const VClass* cls, IMessageHandler* handler)
    {
        pendingEditorHandlerRemovals.emplace_back(cls, handler);
    }

    // Editor thread (the thread that drains the editor queue). The handler
    // gets no further message of the class from the moment of the call, also
    // when called from a handler inside a (nested) drain: there its slot is
    // emptied at once (the drains skip empty slots) and the list is
    // compacted when the outermost drain ends. A handler that is being
    // destroyed calls it, so nothing reaches it afterwards.
    void UnregisterHandler(const VClass* cls, IMessageHandler* handler)
    {
        HandlerList* list = editorHandlers.Find(cls);
        if (!list || !handler) return;
        if (editorDrainDepth == 0)
        {
            std::erase(*list, handler);
            return;
        }
        std::replace(list->begin(), list->end(), handler, static_cast<IMessageHandler*>(nullptr));
        pendingEditorHandlerRemovals.emplace_back(cls, nullptr);
    }

    // --- taking messages

    // A pooled message, or empty when the class has none left. Audio thread
    // too, for a class registered with all its messages made.
    VObjectRef<Message> GetMessage(const VClass* cls) noexcept
    {
        Queue* pool = messagePools.Find(cls);
        if (!pool) return {};
        VObjectRef<Message> message;
        if (!pool->ring.PopObject(message))
        {
            if (!(message = MakeUnmade(*pool, cls))) return {};
            DoneMaking(*pool); // taken: it is the caller's
        }
        message->Initialize();
        return message;
    }

    // A pooled message that is already made, or empty: never makes one, so
    // it neither allocates nor calls out. For the audio thread's takes from a
    // pool whose messages are made on demand (MakePoolWhole).
    VObjectRef<Message> GetMadeMessage(const VClass* cls) noexcept
    {
        Queue* pool = messagePools.Find(cls);
        VObjectRef<Message> message;
        if (!pool || !pool->ring.PopObject(message)) return {};
        message->Initialize();
        return message;
    }

    // Makes every message the class's pool still owes and puts it in the
    // pool; returns once none is owed or being made by another thread, so
    // that the audio thread may take from the pool from then on. True when
    // the pool is whole (at once when it is). Editor, job and restoring
    // threads, any number at once; never the audio thread.
    bool MakePoolWhole(const VClass* cls) noexcept
    {
        Queue* pool = messagePools.Find(cls);
        if (!pool) return false;
        while (VObjectRef<Message> message = MakeUnmade(*pool, cls))
        {
            if (!pool->ring.PushObject(message)) disposalQueue.ring.PushObject(message);
            DoneMaking(*pool);
        }
        // A message another thread is making for the pool lands there soon
        // (seen through the count it took off the owed ones).
        (void)pool->unmade.load(std::memory_order_acquire);
        while (pool->making.load(std::memory_order_acquire) > 0) std::this_thread::yield();
        return pool->unmade.load(std::memory_order_acquire) == 0;
    }

    // Called with every message posted to the synth before it is queued, on
    // the posting thread: an owner makes ready there what the audio side's
    // handling of it will take (a pool made whole). Null: none. Set-up only.
    using SynthPostHook = void (*)(void* context, TMessagePort& port, const Message& message) noexcept;
    void SetSynthPostHook(SynthPostHook hook, void* context) noexcept
    {
        synthPostHook = hook;
        synthPostContext = context;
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
        if (synthPostHook) synthPostHook(synthPostContext, *this, *message);
        if (logPostsToSynth.load(std::memory_order_relaxed) &&
            !unloggedThreads.Contains(VFoundation::VThread::GetCurrentThreadID()))
            logger.LogMessage(message.get());
        if (synthQueue.ring.PushObject(message))
        {
            // Counted once queued: whoever reads this count finds the message
            // in the queue (or already handled).
            postedToSynth.fetch_add(1, std::memory_order_release);
            return true;
        }
        // Its objects go now, on the posting thread: left in the pool they
        // would be freed by the next user of the message, the audio thread too.
        DropObjects(*message);
        message->Uninitialize();
        DisposeOfMessage(message);
        message.reset();
        return false;
    }

    // Audio thread: a notice towards the editor; false (and the message back
    // in its pool) while editor messaging is off or the queue is full.
    bool PostMessageToEditor(VObjectRef<Message>& message) noexcept
    {
        if (!message) return false;
        // Relaxed: the flag orders nothing; the queue's own push publishes the message.
        if (editorMessagingEnabled.load(std::memory_order_relaxed) && editorQueue.ring.PushObject(message))
            return true;
        message->Uninitialize();
        DisposeOfMessage(message);
        message.reset();
        return false;
    }

    bool PostMessageToSynth(uint32_t type, std::initializer_list<int32_t> indices, std::initializer_list<VValue> values)
    {
        VObjectRef<Message> message = Prepare(GetMessage(mainClass), type, indices, values);
        return message && PostMessageToSynth(message);
    }

    // Audio thread: a pooled notice of class M.
    bool PostMessageToEditor(uint32_t type, std::initializer_list<int32_t> indices,
                             std::initializer_list<VValue> values) noexcept
    {
        VObjectRef<Message> message = Prepare(GetMessage(mainClass), type, indices, values);
        return message && PostMessageToEditor(message);
    }

    bool PostGlobalMessageToSynth(uint32_t type, std::initializer_list<VValue> values)
    {
        VObjectRef<Message> message = PrepareGlobal(GetMessage(mainClass), type, values);
        return message && PostMessageToSynth(message);
    }

    // Audio thread: a pooled notice of class M with every index -1.
    bool PostGlobalMessageToEditor(uint32_t type, std::initializer_list<VValue> values) noexcept
    {
        VObjectRef<Message> message = PrepareGlobal(GetMessage(mainClass), type, values);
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

    // Audio thread (with synthQueue, synthHandlers, false), or any thread that
    // drains a queue while the audio thread does not: hands every queued
    // message to the handlers of its exact class, then back to its pool.
    void ProcessMessages(MessageRing& queue, HandlerMap& handlers, bool log) noexcept
    {
        if (&queue == &synthQueue.ring)
            DrainSynthQueue(handlers, log, &Always);
        else
            Drain(queue, handlers, log);
    }

    // Audio thread, at the start of every block and sub-block.
    void ProcessSynthMessages() noexcept { DrainSynthQueue(synthHandlers, false, &Always); }
    // The same, asking `keepGoing()` before each message: a handler may hand
    // the audio side to another thread, which then drains the rest itself.
    template <class KeepGoing>
    void ProcessSynthMessagesWhile(const KeepGoing& keepGoing) noexcept
    {
        DrainSynthQueue(synthHandlers, false, keepGoing);
    }

    // Audio thread, or the one drainer: when the to-synth ring holds nothing
    // and no post is under way, raises the handled mark as a drain that
    // found nothing would, and returns true; else false (drain it).
    bool MarkSynthHandledIfEmpty() noexcept
    {
        const uint64_t posted = postedToSynth.load(std::memory_order_acquire);
        // Nothing counted since a check found the ring empty: the mark
        // stands, and the ring's own count is not read. A post under way is
        // counted after its push, so a later drain takes it.
        if (posted == emptyAtPosted.load(std::memory_order_relaxed)) return true;
        if (!synthQueue.ring.IsDrained()) return false;
        RaiseHandledMark(posted);
        emptyAtPosted.store(posted, std::memory_order_relaxed);
        return true;
    }

    // How many messages the to-synth queue has taken so far. Any thread.
    uint64_t SynthMessagesPosted() const noexcept { return postedToSynth.load(std::memory_order_acquire); }
    // True once the audio side has handled every message counted in `posted`
    // (a value of SynthMessagesPosted): what those messages did to the model
    // is then seen by the caller. Any thread.
    bool HasSynthSideHandled(uint64_t posted) const noexcept
    {
        return handledBySynth.load(std::memory_order_acquire) >= posted;
    }

    // Raised by the main object while it drains the to-synth ring. Any thread.
    void SetSynthSideProcessing(bool processing) noexcept
    {
        synthSideProcessing.store(processing, std::memory_order_release);
    }
    bool IsSynthSideProcessing() const noexcept { return synthSideProcessing.load(std::memory_order_acquire); }

    // Editor thread. An editor handler may throw; the audio side never does.
    // A handler may drain again from inside (the retro grab does): the
    // nested drain takes the messages after its own, one at a time, and the
    // deferred removals wait for the outermost drain to end, so no list is
    // changed under a drain that is still walking it.
    void ProcessEditorMessages()
    {
        struct Depth
        {
            int& depth;
            explicit Depth(int& d) : depth(d) { ++depth; }
            ~Depth() { --depth; }
        };
        {
            Depth nested(editorDrainDepth);
            Drain(editorQueue.ring, editorHandlers, logEditorMessages.load(std::memory_order_relaxed), &Always, true);
        }
        if (editorDrainDepth != 0) return;
        for (const auto& [cls, handler] : pendingEditorHandlerRemovals)
            if (HandlerList* list = editorHandlers.Find(cls)) std::erase(*list, handler);
        pendingEditorHandlerRemovals.clear();
    }

    // Back to the message's pool, else to the disposal queue; when neither takes
    // it the caller keeps the reference (and releases it). Audio thread too.
    void DisposeOfMessage(VObjectRef<Message>& message) noexcept
    {
        if (!message) return;
        Queue* pool = messagePools.Find(message->Class());
        if (!pool) return;
        if (pool->ring.PushObject(message)) return;
        disposalQueue.ring.PushObject(message);
    }

    void FlushEditorMessagesToSpecificHandler(IMessageHandler* target)
    {
        VObjectRef<Message> message;
        while (editorQueue.ring.PopObject(message))
        {
            if (HandlerList* list = editorHandlers.Find(message->Class()))
                for (size_t i = 0; i < list->size(); ++i)
                    if ((*list)[i] == target) target->HandleMessage(message.get());
            DropObjects(*message);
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
        const Queue* pool = messagePools.Find(cls);
        return pool ? pool->capacity : 0;
    }
    // The pool's messages still to be made (see RegisterMessageOfType).
    unsigned long UnmadeCount(const VClass* cls) const
    {
        const Queue* pool = messagePools.Find(cls);
        return pool ? pool->unmade.load(std::memory_order_relaxed) : 0;
    }
    MessageRing* Pool(const VClass* cls)
    {
        Queue* pool = messagePools.Find(cls);
        return pool ? &pool->ring : nullptr;
    }
    MessageLogger& Logger() { return logger; }

    unsigned long defaultPoolSize;
    // Set by the owner on the editor thread while the audio and job threads
    // read them; plain assignment stores them.
    std::atomic<bool> editorMessagingEnabled{false};
    std::atomic<bool> logPostsToSynth{false};
    std::atomic<bool> logEditorMessages{false};
    // The audio side's threads, whose posts to the synth are not logged.
    UnloggedThreads unloggedThreads;

private:
    std::atomic<bool> synthSideProcessing{false};
    // The count of messages posted to the synth, and the part of it the
    // audio side is known to have handled: a drain that empties the queue
    // has handled every message counted when it began (whatever order the
    // ring gave them in), and stores that count with release.
    std::atomic<uint64_t> postedToSynth{0};
    std::atomic<uint64_t> handledBySynth{0};
    // The count at which an empty check last found the ring empty (and
    // raised the mark to it).
    std::atomic<uint64_t> emptyAtPosted{0};
    struct Queue
    {
        MessageRing ring;
        unsigned long capacity = 0;
        // The audio thread runs every slot of the queues and pools in turn:
        // their pages are backed here, not by its first lap.
        void SetCapacity(unsigned long n)
        {
            ring.SetCapacity(n);
            ring.MakeResident();
            capacity = n;
        }
        // A pool's messages not made yet (RegisterMessageOfType's premade),
        // and those being made right now.
        std::atomic<unsigned long> unmade{0};
        std::atomic<unsigned long> making{0};
    };

    // One of the pool's messages not made yet; empty when all were made.
    // Editor and job threads only (see RegisterMessageOfType).
    static VObjectRef<Message> MakeUnmade(Queue& pool, const VClass* cls) noexcept
    {
        unsigned long left = pool.unmade.load(std::memory_order_relaxed);
        if (left == 0) return {};
        // Counted as being made before it stops being owed, so that a thread
        // waiting for the pool to be whole sees it one way or the other.
        pool.making.fetch_add(1, std::memory_order_relaxed);
        while (left > 0 && !pool.unmade.compare_exchange_weak(left, left - 1, std::memory_order_acq_rel))
        {
        }
        VObjectRef<Message> message;
        if (left > 0)
        {
            try
            {
                message = VFoundation::VObjectRefCast<Message>(cls->NewInstance());
            }
            catch (...)
            {
            }
            if (!message) pool.unmade.fetch_add(1, std::memory_order_relaxed); // still owed
        }
        // A message made stays counted as being made until the caller has
        // it where it goes (DoneMaking).
        if (!message) DoneMaking(pool);
        return message;
    }

    static void DoneMaking(Queue& pool) noexcept { pool.making.fetch_sub(1, std::memory_order_release); }

    static VObjectRef<Message> Prepare(VObjectRef<Message> message, uint32_t type,
                                       std::initializer_list<int32_t> indices,
                                       std::initializer_list<VValue> values) noexcept
    {
        if (!message) return message;
        message->SetMessageType(type);
        message->SetMessageIndicies(indices);
        message->SetMessageValues(values);
        ClearValuesAfter(*message, values.size());
        return message;
    }

    static VObjectRef<Message> PrepareGlobal(VObjectRef<Message> message, uint32_t type,
                                             std::initializer_list<VValue> values) noexcept
    {
        if (!message) return message;
        message->Initialize();
        message->SetMessageType(type);
        message->SetMessageValues(values);
        ClearValuesAfter(*message, values.size());
        return message;
    }

    // A pooled message keeps the values of its last use; those past the ones
    // given now go, so no reader sees another notice's value. Objects are
    // left for the editor side, which releases them (never the audio thread).
    static void ClearValuesAfter(Message& message, size_t given) noexcept
    {
        for (unsigned long i = given; i < message.GetNumberOfMessageValues(); ++i)
        {
            VValue& value = message.GetMessageValue(i);
            const auto type = value.GetValueType();
            if (type != VFoundation::SValue::kValueObject && type != VFoundation::SValue::kValueString)
                value = VFoundation::SValue();
        }
    }

    static bool Always() noexcept { return true; }

    // An object a notice carried and no editor handler took is released
    // here, on the editor thread: back in the pool it would be freed by
    // whoever takes the message next, the audio thread too.
    static void DropObjects(Message& message) noexcept
    {
        for (unsigned long i = 0; i < message.GetNumberOfMessageValues(); ++i)
            if (message.GetMessageValue(i).GetValueType() == VFoundation::SValue::kValueObject)
                message.GetMessageValue(i).SetValueToBool(false);
    }

    // True when it stopped on an empty queue; false when keepGoing stopped it
    // (or the ring's search gave up with messages left).
    template <class KeepGoing = decltype(&Always)>
    bool Drain(MessageRing& queue, HandlerMap& handlers, bool log, const KeepGoing& keepGoing = &Always,
               bool dropObjects = false)
    {
        VObjectRef<Message> message;
        for (;;)
        {
            if (!keepGoing()) return false;
            if (!queue.PopObject(message)) return queue.availableCount.load(std::memory_order_relaxed) <= 0;
            if (HandlerList* list = handlers.Find(message->Class()))
            {
                // By index: a handler may register another, which can move
                // the list's storage; one registered now starts with the
                // next message.
                const size_t count = list->size();
                for (size_t i = 0; i < count && i < list->size(); ++i)
                    if (IMessageHandler* handler = (*list)[i]) handler->HandleMessage(message.get());
                if (log) logger.LogMessage(message.get());
            }
            if (dropObjects) DropObjects(*message);
            Recycle(message);
        }
    }

    // One drainer at a time (the synth side's own rule); the store only
    // ever raises the mark. An empty pop is not enough: with several posters
    // a message claimed but not yet counted can be taken in place of one
    // counted in `posted`, which then still waits in its slot. The mark is
    // raised only when the ring holds nothing and no post is under way.
    template <class KeepGoing>
    void DrainSynthQueue(HandlerMap& handlers, bool log, const KeepGoing& keepGoing) noexcept
    {
        const uint64_t posted = postedToSynth.load(std::memory_order_acquire);
        if (!Drain(synthQueue.ring, handlers, log, keepGoing) || !synthQueue.ring.IsDrained()) return;
        RaiseHandledMark(posted);
    }

    void RaiseHandledMark(uint64_t posted) noexcept
    {
        uint64_t handled = handledBySynth.load(std::memory_order_relaxed);
        while (handled < posted &&
               !handledBySynth.compare_exchange_weak(handled, posted, std::memory_order_release,
                                                     std::memory_order_relaxed))
        {
        }
    }

    void Recycle(VObjectRef<Message>& message) noexcept
    {
        message->Uninitialize();
        DisposeOfMessage(message);
        message.reset();
    }

    VClass* const mainClass;
    SynthPostHook synthPostHook = nullptr;
    void* synthPostContext = nullptr;
    Queue editorQueue;
    Queue synthQueue;
    Queue disposalQueue;
    ClassTable<Queue> messagePools;
    HandlerMap editorHandlers;
    HandlerMap synthHandlers;
    std::vector<std::pair<const VClass*, IMessageHandler*>> pendingEditorHandlerRemovals;
    int editorDrainDepth = 0;
    MessageLogger logger;
};

} // namespace VMessaging
