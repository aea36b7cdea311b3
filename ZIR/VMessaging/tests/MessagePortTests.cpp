#include "MessagePort.h"
#include "MessageTestTable.h"
#include "ScopedRealtimeCheck.h"
#include "VString.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace VMessaging;

namespace porttest {

using MainMessage = TMessage<6, 3>;

class DerivedMessage : public MainMessage
{
public:
    V_DECLARE_CLASS(DerivedMessage)
    explicit DerivedMessage(VClass* cls = nullptr) : MainMessage(cls ? cls : DerivedMessage::TheClass()) {}
};
V_IMPLEMENT_CLASS(DerivedMessage, MainMessage)

struct CountingHandler : IMessageHandler
{
    void HandleMessage(Message* message) override
    {
        ++calls;
        lastType = message->GetMessageType();
    }
    int calls = 0;
    uint32_t lastType = 0;
};

} // namespace porttest

using namespace porttest;
using Port = TMessagePort<MainMessage>;

namespace {

size_t DrainCount(MessageRing& ring, std::vector<VObjectRef<Message>>& keep)
{
    size_t n = 0;
    VObjectRef<Message> m;
    while (ring.PopObject(m))
    {
        keep.push_back(std::move(m));
        ++n;
    }
    return n;
}

void Refill(MessageRing& ring, std::vector<VObjectRef<Message>>& keep)
{
    for (auto& m : keep) ring.PushObject(m);
    keep.clear();
}

} // namespace

TEST(MessagePort, PoolAndQueueSizes)
{
    Port port(8);
    EXPECT_EQ(port.PoolCapacity(MainMessage::TheClass()), 24u);
    EXPECT_EQ(port.SynthQueueCapacity(), 16u);
    EXPECT_EQ(port.EditorQueueCapacity(), 16u);
    EXPECT_EQ(port.DisposalQueueCapacity(), 16u);
    std::vector<VObjectRef<Message>> keep;
    EXPECT_EQ(DrainCount(*port.Pool(MainMessage::TheClass()), keep), 16u);
    Refill(*port.Pool(MainMessage::TheClass()), keep);

    port.RegisterMessageOfType(DerivedMessage::TheClass(), 4);
    port.RegisterMessageOfType(DerivedMessage::TheClass(), 4); // a second time changes nothing
    EXPECT_EQ(port.PoolCapacity(DerivedMessage::TheClass()), 12u);
    EXPECT_EQ(port.SynthQueueCapacity(), 20u);
    EXPECT_EQ(DrainCount(*port.Pool(DerivedMessage::TheClass()), keep), 8u);
    Refill(*port.Pool(DerivedMessage::TheClass()), keep);

    port.RegisterMessageOfType(TMessage<4, 4>::TheClass(), 0);
    EXPECT_FALSE(port.GetMessage(TMessage<4, 4>::TheClass()));
    EXPECT_TRUE(port.GetAllocatableMessage(TMessage<4, 4>::TheClass()));
}

// A class registered with few premade makes the rest as they are taken: the
// queues are sized as for a full pool, a take fails only once all it promised
// are out, and what comes back is taken again before anything new is made.
// Two threads taking at once never make more than the promise.
TEST(MessagePort, APoolMadeOnDemandKeepsItsPromise)
{
    Port port(8);
    port.RegisterMessageOfType(DerivedMessage::TheClass(), 4, 1);
    EXPECT_EQ(port.PoolCapacity(DerivedMessage::TheClass()), 12u);
    EXPECT_EQ(port.SynthQueueCapacity(), 20u);
    std::vector<VObjectRef<Message>> keep;
    EXPECT_EQ(port.UnmadeCount(DerivedMessage::TheClass()), 7u);
    EXPECT_EQ(DrainCount(*port.Pool(DerivedMessage::TheClass()), keep), 1u) << "one made now";
    Refill(*port.Pool(DerivedMessage::TheClass()), keep);

    std::vector<VObjectRef<Message>> taken;
    while (VObjectRef<Message> m = port.GetMessage(DerivedMessage::TheClass()))
    {
        EXPECT_TRUE(m->IsKindOfClass(DerivedMessage::TheClass()));
        taken.push_back(std::move(m));
    }
    EXPECT_EQ(taken.size(), 8u) << "twice the pool size, as a full pool holds";
    EXPECT_EQ(port.UnmadeCount(DerivedMessage::TheClass()), 0u);
    const Message* first = taken.front().get();
    port.DisposeOfMessage(taken.front());
    EXPECT_EQ(port.GetMessage(DerivedMessage::TheClass()).get(), first) << "a returned one comes back";
    EXPECT_FALSE(port.GetMessage(DerivedMessage::TheClass()));
    taken.clear();

    Port shared(8);
    shared.RegisterMessageOfType(DerivedMessage::TheClass(), 64, 0);
    std::atomic<int> made{0};
    const auto take = [&] {
        std::vector<VObjectRef<Message>> mine;
        while (VObjectRef<Message> m = shared.GetMessage(DerivedMessage::TheClass())) mine.push_back(std::move(m));
        made.fetch_add(static_cast<int>(mine.size()));
    };
    std::thread editor(take), job(take);
    editor.join();
    job.join();
    EXPECT_EQ(made.load(), 128);
}

// A pool made on demand that the audio side takes from: the audio side's
// take never makes a message, and the threads that need the pool make it
// whole before their post (the post hook sees each message first), so the
// audio side, once it has their posts, finds every message the pool
// promised, while an editor thread goes on taking and making at once.
TEST(MessagePort, APoolMadeWholeBeforeAPostIsWholeForTheAudioSide)
{
    VClass* const cls = DerivedMessage::TheClass();
    Port port(8);
    port.RegisterMessageOfType(cls, 64, 0);
    {
        TorvaTest::ScopedRealtimeCheck check("an audio-side take from a pool still owed");
        EXPECT_FALSE(port.GetMadeMessage(cls)) << "nothing is made, and the take makes nothing";
    }
    EXPECT_EQ(port.UnmadeCount(cls), 128u);

    struct Hooked
    {
        std::atomic<int> seen{0};
        VClass* cls;
    } hooked{{0}, cls};
    port.SetSynthPostHook(
        [](void* context, Port& p, const Message& message) noexcept {
            auto* h = static_cast<Hooked*>(context);
            if (message.GetMessageType() == 7 && p.MakePoolWhole(h->cls)) h->seen.fetch_add(1);
        },
        &hooked);
    CountingHandler audio;
    port.RegisterHandler(MainMessage::TheClass(), &audio, port.SynthHandlers());

    std::atomic<bool> go{false};
    std::vector<VObjectRef<Message>> editorHeld;
    std::thread editor([&] {
        while (!go.load()) std::this_thread::yield();
        for (int i = 0; i < 20; ++i)
            if (VObjectRef<Message> m = port.GetMessage(cls)) editorHeld.push_back(std::move(m));
    });
    const auto poster = [&] {
        while (!go.load()) std::this_thread::yield();
        EXPECT_TRUE(port.PostMessageToSynth(7, {}, {}));
    };
    std::thread first(poster), second(poster);
    go = true;
    size_t taken = 0;
    std::thread audioThread([&] {
        // Bounded: two posts arrive long before this runs out.
        for (int spin = 0; spin < 50'000'000 && audio.calls < 2; ++spin)
        {
            port.ProcessSynthMessages();
            std::this_thread::yield();
        }
        std::vector<VObjectRef<Message>> mine(128);
        TorvaTest::ScopedRealtimeCheck check("the audio side's takes once the pool is whole");
        while (taken < mine.size() && (mine[taken] = port.GetMadeMessage(cls))) ++taken;
        for (size_t i = 0; i < taken; ++i) port.DisposeOfMessage(mine[i]);
    });
    first.join();
    second.join();
    audioThread.join();
    editor.join();
    EXPECT_EQ(hooked.seen.load(), 2) << "each post found the pool whole before it was queued";
    EXPECT_EQ(audio.calls, 2);
    EXPECT_EQ(port.UnmadeCount(cls), 0u);
    // What the editor held when the audio side took, and what it took after
    // the audio side handed its share back, add up to the promise.
    EXPECT_GE(taken + editorHeld.size(), 128u);
    EXPECT_LE(editorHeld.size(), 20u);
    for (VObjectRef<Message>& m : editorHeld) port.DisposeOfMessage(m);
    EXPECT_EQ(port.Pool(cls)->availableCount.load(), 128) << "no message more than the promise was made";
    port.SetSynthPostHook(nullptr, nullptr);
}

TEST(MessagePort, ExhaustedPoolDropsAndFullQueueReportsFailure)
{
    Port port(2);
    CountingHandler synth;
    port.RegisterHandler(MainMessage::TheClass(), &synth, port.SynthHandlers());
    std::vector<VObjectRef<Message>> taken;
    while (VObjectRef<Message> m = port.GetMessage(MainMessage::TheClass())) taken.push_back(std::move(m));
    EXPECT_EQ(taken.size(), 4u);
    EXPECT_FALSE(port.PostMessageToSynth(3, {1}, {VValue(1.0)})); // nothing to post with
    port.ProcessSynthMessages();
    EXPECT_EQ(synth.calls, 0);

    // The to-synth queue holds 2n = 4; the fifth post fails and its message goes home.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(port.PostMessageToSynth(taken[i]));
    VObjectRef<Message> extra = port.GetAllocatableMessage(MainMessage::TheClass());
    ASSERT_TRUE(extra);
    const VObjectRef<VFoundation::VString> carried = VFoundation::VString::NewString("snapshot");
    extra->SetMessageValue(1, VValue(carried.get()));
    ASSERT_EQ(carried->RetainCount(), 2);
    EXPECT_FALSE(port.PostMessageToSynth(extra));
    EXPECT_FALSE(extra);
    EXPECT_EQ(carried->RetainCount(), 1) << "the failed post let go of its object on the posting thread";
    port.ProcessSynthMessages();
    EXPECT_EQ(synth.calls, 4);
    std::vector<VObjectRef<Message>> keep;
    EXPECT_EQ(DrainCount(*port.Pool(MainMessage::TheClass()), keep), 5u); // the extra joined the pool
}

TEST(MessagePort, EditorPostsWaitForEditorMessaging)
{
    Port port(4);
    CountingHandler editor;
    port.RegisterHandler(MainMessage::TheClass(), &editor, port.EditorHandlers());
    EXPECT_FALSE(port.PostMessageToEditor(7, {}, {VValue(1)}));
    std::vector<VObjectRef<Message>> keep;
    EXPECT_EQ(DrainCount(*port.Pool(MainMessage::TheClass()), keep), 8u); // back in its pool
    Refill(*port.Pool(MainMessage::TheClass()), keep);

    port.editorMessagingEnabled = true;
    EXPECT_TRUE(port.PostGlobalMessageToEditor(7, {VValue(1)}));
    port.ProcessEditorMessages();
    EXPECT_EQ(editor.calls, 1);
    EXPECT_EQ(editor.lastType, 7u);
}

// An object a notice carries that no editor handler takes is released by the
// editor's drain: the pooled message must not keep it for whoever, the audio
// thread too, takes that message next and so frees it.
TEST(MessagePort, TheEditorDrainReleasesObjectsNoHandlerTook)
{
    Port port(4);
    port.editorMessagingEnabled = true;
    CountingHandler editor;
    port.RegisterHandler(MainMessage::TheClass(), &editor, port.EditorHandlers());
    for (bool flush : {false, true})
    {
        SCOPED_TRACE(flush);
        VFoundation::VObjectRef<VFoundation::VString> carried = VFoundation::MakeRef<VFoundation::VString>("copy");
        EXPECT_TRUE(port.PostMessageToEditor(9, {0}, {VValue(carried.get())}));
        EXPECT_EQ(carried->RetainCount(), 2);
        if (flush)
            port.FlushEditorMessagesToSpecificHandler(&editor);
        else
            port.ProcessEditorMessages();
        EXPECT_EQ(carried->RetainCount(), 1) << "only ours is left";
    }
    EXPECT_EQ(editor.calls, 2);
}

TEST(MessagePort, HandlersByExactClassAndDeferredRemoval)
{
    Port port(4);
    port.RegisterMessageOfType(DerivedMessage::TheClass(), 4);
    port.editorMessagingEnabled = true;
    CountingHandler base, derived, removed;
    port.RegisterHandler(MainMessage::TheClass(), &base, port.EditorHandlers());
    port.RegisterHandler(MainMessage::TheClass(), &base, port.EditorHandlers()); // once only
    port.RegisterHandler(DerivedMessage::TheClass(), &derived, port.EditorHandlers());
    port.RegisterHandler(DerivedMessage::TheClass(), &removed, port.EditorHandlers());

    EXPECT_TRUE(port.PostMessageToEditor(1, {}, {}));
    EXPECT_TRUE(port.PostAllocatableMessageToEditor(2, {}, {}, DerivedMessage::TheClass()));
    port.DeferEditorHandlerRemoval(DerivedMessage::TheClass(), &removed);
    port.ProcessEditorMessages();
    EXPECT_EQ(base.calls, 1); // not called for the derived class
    EXPECT_EQ(derived.calls, 1);
    EXPECT_EQ(removed.calls, 1); // still served in the call that removes it

    EXPECT_TRUE(port.PostAllocatableMessageToEditor(2, {}, {}, DerivedMessage::TheClass()));
    port.ProcessEditorMessages();
    EXPECT_EQ(derived.calls, 2);
    EXPECT_EQ(removed.calls, 1);
}

// A handler that drains from inside a drain (the retro grab does): every
// message reaches every handler once, in order; handlers registered inside
// (which move the list) and a removal deferred inside leave the outer walk
// intact, and the removal waits for the outermost drain.
TEST(MessagePort, AHandlerThatDrainsAgainFromInside)
{
    Port port(16);
    port.editorMessagingEnabled = true;
    std::vector<std::pair<char, uint32_t>> seen;
    struct Named : IMessageHandler
    {
        std::function<void(Message*)> on;
        void HandleMessage(Message* message) override { on(message); }
    };
    Named draining, after, late[8];
    after.on = [&](Message* m) { seen.emplace_back('a', m->GetMessageType()); };
    for (Named& handler : late) handler.on = [&](Message* m) { seen.emplace_back('l', m->GetMessageType()); };
    draining.on = [&](Message* m) {
        seen.emplace_back('d', m->GetMessageType());
        if (m->GetMessageType() != 1) return;
        for (Named& handler : late) port.RegisterHandler(MainMessage::TheClass(), &handler, port.EditorHandlers());
        port.DeferEditorHandlerRemoval(MainMessage::TheClass(), &after);
        port.ProcessEditorMessages();
        EXPECT_EQ(port.EditorHandlers().Find(MainMessage::TheClass())->size(), 10u) << "removal waits";
    };
    port.RegisterHandler(MainMessage::TheClass(), &draining, port.EditorHandlers());
    port.RegisterHandler(MainMessage::TheClass(), &after, port.EditorHandlers());
    for (uint32_t type : {1u, 2u, 3u}) ASSERT_TRUE(port.PostMessageToEditor(type, {}, {}));
    port.ProcessEditorMessages();

    std::vector<std::pair<char, uint32_t>> expected{{'d', 1}};
    for (uint32_t type : {2u, 3u})
    {
        expected.emplace_back('d', type);
        expected.emplace_back('a', type);
        for (int i = 0; i < 8; ++i) expected.emplace_back('l', type);
    }
    // Back in the outer walk: the rest of message 1's handlers, not those
    // registered while it was being handled.
    expected.emplace_back('a', 1);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(port.EditorHandlers().Find(MainMessage::TheClass())->size(), 9u) << "removed after the outer drain";

    seen.clear();
    ASSERT_TRUE(port.PostMessageToEditor(4, {}, {}));
    port.ProcessEditorMessages();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), std::pair<char, uint32_t>('a', 4)), 0);
    EXPECT_EQ(seen.size(), 9u);
}

// A page that unregisters and is destroyed from inside a handler (a nested
// drain, as a closing page's own notice can cause) gets nothing more: not
// the rest of the inner drain, not the rest of the outer walk. Freed
// handlers make any later call a use after free under ASan.
TEST(MessagePort, AnUnregisteredHandlerIsNeverReachedAgainEvenInsideADrain)
{
    Port port(16);
    port.editorMessagingEnabled = true;
    struct Named : IMessageHandler
    {
        std::function<void(Message*)> on;
        void HandleMessage(Message* message) override { on(message); }
    };
    std::vector<std::pair<char, uint32_t>> seen;
    auto* page = new Named;
    page->on = [&](Message* m) { seen.emplace_back('p', m->GetMessageType()); };
    Named closer, after;
    after.on = [&](Message* m) { seen.emplace_back('a', m->GetMessageType()); };
    closer.on = [&](Message* m) {
        seen.emplace_back('c', m->GetMessageType());
        if (m->GetMessageType() != 1) return;
        port.ProcessEditorMessages(); // nested: 2 and 3 reach the page
        port.UnregisterHandler(MainMessage::TheClass(), page);
        delete page;
        page = nullptr;
        ASSERT_TRUE(port.PostMessageToEditor(4, {}, {}));
        port.ProcessEditorMessages(); // nested again, after the removal
    };
    port.RegisterHandler(MainMessage::TheClass(), &closer, port.EditorHandlers());
    port.RegisterHandler(MainMessage::TheClass(), page, port.EditorHandlers());
    port.RegisterHandler(MainMessage::TheClass(), &after, port.EditorHandlers());
    for (uint32_t type : {1u, 2u, 3u}) ASSERT_TRUE(port.PostMessageToEditor(type, {}, {}));
    port.ProcessEditorMessages();
    const std::vector<std::pair<char, uint32_t>> expected{{'c', 1}, {'c', 2}, {'p', 2}, {'a', 2}, {'c', 3},
                                                          {'p', 3}, {'a', 3}, {'c', 4}, {'a', 4}, {'a', 1}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(port.EditorHandlers().Find(MainMessage::TheClass())->size(), 2u) << "compacted after the outer drain";

    // Outside a drain the handler leaves the list at once; unknown ones and
    // classes are no fault.
    port.UnregisterHandler(MainMessage::TheClass(), &after);
    port.UnregisterHandler(MainMessage::TheClass(), &after);
    port.UnregisterHandler(nullptr, &after);
    EXPECT_EQ(port.EditorHandlers().Find(MainMessage::TheClass())->size(), 1u);
}

TEST(MessagePort, FlushToOneHandler)
{
    Port port(4);
    port.editorMessagingEnabled = true;
    CountingHandler memoryManager, other;
    port.RegisterHandler(MainMessage::TheClass(), &other, port.EditorHandlers());
    port.RegisterHandler(MainMessage::TheClass(), &memoryManager, port.EditorHandlers());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(port.PostMessageToEditor(9, {}, {}));
    port.FlushEditorMessagesToSpecificHandler(&memoryManager);
    EXPECT_EQ(memoryManager.calls, 3);
    EXPECT_EQ(other.calls, 0);
    VObjectRef<Message> left;
    EXPECT_FALSE(port.EditorQueue().PopObject(left));
}

TEST(MessagePort, SurplusMessagesGoToTheDisposalQueue)
{
    Port port(1); // pool ring of 3 holding 2
    std::vector<VObjectRef<Message>> extras;
    for (int i = 0; i < 3; ++i) extras.push_back(port.GetAllocatableMessage(MainMessage::TheClass()));
    extras.push_back(VFoundation::VObjectRefCast<Message>(MainMessage::New()));
    for (auto& m : extras) port.DisposeOfMessage(m);
    std::vector<VObjectRef<Message>> keep;
    EXPECT_EQ(DrainCount(*port.Pool(MainMessage::TheClass()), keep), 3u);
    EXPECT_EQ(DrainCount(port.DisposalQueue(), keep), 1u);
}

TEST(MessagePort, AudioSideIsRealtimeSafe)
{
    Port port(4);
    struct Answering : IMessageHandler
    {
        Port* port = nullptr;
        void HandleMessage(Message* message) override
        {
            port->PostMessageToEditor(message->GetMessageType() + 100, {message->GetMessageIndex(0)}, {VValue(0.5)});
            port->PostGlobalMessageToEditor(message->GetMessageType() + 200, {});
        }
    } synth;
    synth.port = &port;
    CountingHandler editor;
    port.RegisterHandler(MainMessage::TheClass(), &synth, port.SynthHandlers());
    port.RegisterHandler(MainMessage::TheClass(), &editor, port.EditorHandlers());
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(port.PostMessageToSynth(1, {i}, {}));

    {
        TorvaTest::ScopedRealtimeCheck check("the message port's audio side");
        port.ProcessSynthMessages(); // answers recycled at once: editor messaging is off
        port.editorMessagingEnabled = true;
        VObjectRef<Message> notice = port.GetMessage(MainMessage::TheClass());
        EXPECT_TRUE(port.PostMessageToEditor(notice));
        EXPECT_TRUE(port.PostMessageToEditor(2, {}, {}));
        VObjectRef<Message> taken = port.GetMessage(MainMessage::TheClass());
        port.DisposeOfMessage(taken);
        EXPECT_FALSE(taken);
    }
    port.ProcessEditorMessages();
    EXPECT_EQ(editor.calls, 2);

    // The same handler answering while editor messaging is on.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(port.PostMessageToSynth(1, {i}, {}));
    {
        TorvaTest::ScopedRealtimeCheck check("the message port's audio side");
        port.ProcessSynthMessages();
    }
    port.ProcessEditorMessages();
    EXPECT_EQ(editor.calls, 8);
    EXPECT_EQ(editor.lastType, 201u);
}

namespace {

// The calling thread's page faults so far.
long ThreadFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

} // namespace

TEST(MessagePort, TheAudioSidesFirstLapFindsEveryQueueAndPoolPageBacked)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory takes first-touch faults of its own";
#endif
    // Queues this large come straight from the system, each page unbacked
    // until written: the audio side's first lap through them would fault.
    // The kernel may also move a page now and then (a fault on any page):
    // an unbacked lap faults on every fresh port, a moved page on few.
    struct Lap
    {
        long post = 0, drain = 0;
    };
    const auto firstLap = [] {
        Port port(8192);
        port.editorMessagingEnabled = true;
        const int lap = static_cast<int>(port.EditorQueueCapacity());
        EXPECT_GT(lap * sizeof(void*), 64u * 1024);
        Lap faults;
        long before = ThreadFaults();
        int posted = 0;
        while (port.PostGlobalMessageToEditor(1, {})) ++posted;
        EXPECT_EQ(posted, lap);
        faults.post = ThreadFaults() - before;
        port.ProcessEditorMessages();

        for (int i = 0; i < lap; ++i) EXPECT_TRUE(port.PostMessageToSynth(1, {i}, {}));
        before = ThreadFaults();
        port.ProcessSynthMessages(); // every message goes back to its pool
        faults.drain = ThreadFaults() - before;
        return faults;
    };
    Lap faults;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        faults = firstLap();
        if (faults.post == 0 && faults.drain == 0) break;
    }
    EXPECT_EQ(faults.post, 0) << "posting a lap to the editor";
    EXPECT_EQ(faults.drain, 0) << "draining a lap from the editor";
}

TEST(MessagePort, FlagsTurnWhileTheAudioAndJobThreadsPost)
{
    // The editor turns editor messaging (and logging) on and off while the
    // audio thread sends notices and a job thread posts edits.
    constexpr int kPosts = 20000;
    Port port(64);
    CountingHandler editor, synth;
    port.RegisterHandler(MainMessage::TheClass(), &editor, port.EditorHandlers());
    port.RegisterHandler(MainMessage::TheClass(), &synth, port.SynthHandlers());
    std::atomic<int> noticesQueued{0};
    std::atomic<bool> audioDone{false};
    std::atomic<bool> jobDone{false};
    std::atomic<int> turns{0};

    std::thread audio([&] {
        TorvaTest::ScopedRealtimeCheck check("notices from the audio thread");
        for (int i = 0; i < kPosts || turns.load(std::memory_order_relaxed) < 8; ++i)
        {
            if (port.PostMessageToEditor(5, {i}, {})) noticesQueued.fetch_add(1, std::memory_order_relaxed);
            if ((i & 15) == 0) port.ProcessSynthMessages();
        }
        audioDone = true;
    });
    std::thread job([&] {
        for (int i = 0; i < kPosts; ++i) port.PostMessageToSynth(6, {i}, {});
        jobDone = true;
    });
    for (int turn = 0; !audioDone.load() || !jobDone.load(); ++turn)
    {
        port.editorMessagingEnabled = (turn & 1) != 0;
        port.logPostsToSynth = (turn & 2) != 0;
        port.logEditorMessages = (turn & 2) != 0;
        port.ProcessEditorMessages();
        turns.store(turn + 1, std::memory_order_relaxed);
    }
    audio.join();
    job.join();
    port.ProcessSynthMessages();
    port.ProcessEditorMessages();

    EXPECT_EQ(editor.calls, noticesQueued.load());
    std::vector<VObjectRef<Message>> keep;
    EXPECT_EQ(DrainCount(*port.Pool(MainMessage::TheClass()), keep), 128u); // none lost
}

TEST(MessagePort, TwoThreadsMillionMessagesNoLossNoAudioAllocation)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const int total = 100000;
#else
    const int total = 1000000;
#endif
    Port port(1024);
    port.editorMessagingEnabled = true;

    struct SynthSide : IMessageHandler
    {
        Port* port = nullptr;
        int received = 0;
        int noticesSent = 0;
        void HandleMessage(Message* message) override
        {
            ++received;
            // Every edit gets a notice back, from the pool.
            if (port->PostMessageToEditor(message->GetMessageType(), {message->GetMessageIndex(0)}, {}))
                ++noticesSent;
        }
    } synth;
    synth.port = &port;
    CountingHandler editor;
    port.RegisterHandler(MainMessage::TheClass(), &synth, port.SynthHandlers());
    port.RegisterHandler(MainMessage::TheClass(), &editor, port.EditorHandlers());

    std::atomic<bool> editorDone{false};
    bool audioClean = false;
    std::thread audio([&] {
        TorvaTest::ScopedRealtimeCheck check("the audio thread's message processing");
        while (!editorDone.load() || synth.received < total) port.ProcessSynthMessages();
        port.ProcessSynthMessages();
        audioClean = check.Clean();
    });

    int posted = 0;
    while (posted < total)
    {
        if (port.PostMessageToSynth(1, {posted}, {})) ++posted;
        else port.ProcessEditorMessages(); // queue full: let the audio side catch up
        if ((posted & 255) == 0) port.ProcessEditorMessages();
    }
    editorDone = true;
    audio.join();
    port.ProcessEditorMessages();

    EXPECT_EQ(synth.received, total);
    EXPECT_EQ(editor.calls, synth.noticesSent);
    EXPECT_GT(synth.noticesSent, 0);
    EXPECT_TRUE(audioClean);
    std::vector<VObjectRef<Message>> keep;
    EXPECT_EQ(DrainCount(*port.Pool(MainMessage::TheClass()), keep), 2048u); // none lost
}

TEST(MessagePort, TheHandledMarkCoversWhatWasQueuedWhenADrainThatEmptiedTheQueueBegan)
{
    Port port(4);
    CountingHandler synth;
    port.RegisterHandler(MainMessage::TheClass(), &synth, port.SynthHandlers());
    EXPECT_TRUE(port.HasSynthSideHandled(port.SynthMessagesPosted())) << "nothing posted";
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(port.PostMessageToSynth(1, {i}, {}));
    const uint64_t three = port.SynthMessagesPosted();
    EXPECT_EQ(three, 3u);
    EXPECT_FALSE(port.HasSynthSideHandled(three));

    // A drain stopped before the queue is empty proves nothing of the rest.
    int allowed = 2;
    port.ProcessSynthMessagesWhile([&allowed]() noexcept { return allowed-- > 0; });
    EXPECT_EQ(synth.calls, 2);
    EXPECT_FALSE(port.HasSynthSideHandled(three));
    port.ProcessEditorMessages();
    EXPECT_FALSE(port.HasSynthSideHandled(three)) << "the editor's queue is not the synth side's";
    port.ProcessSynthMessages();
    EXPECT_EQ(synth.calls, 3);
    EXPECT_TRUE(port.HasSynthSideHandled(three));

    // Posts the queue refuses are not counted: nobody waits for them.
    int queued = 0;
    while (port.PostAllocatableMessageToSynth(2, {}, {}, MainMessage::TheClass())) ++queued;
    EXPECT_EQ(port.SynthMessagesPosted(), three + static_cast<uint64_t>(queued));
    EXPECT_FALSE(port.HasSynthSideHandled(port.SynthMessagesPosted()));
    port.ProcessSynthMessages();
    EXPECT_TRUE(port.HasSynthSideHandled(port.SynthMessagesPosted()));
}

TEST(MessagePort, TheEmptyCheckRaisesTheMarkADrainLeftAndLeavesQueuedMessagesAlone)
{
    Port port(4);
    CountingHandler synth;
    port.RegisterHandler(MainMessage::TheClass(), &synth, port.SynthHandlers());
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(port.PostMessageToSynth(1, {i}, {}));
    const uint64_t two = port.SynthMessagesPosted();
    int allowed = 1;
    port.ProcessSynthMessagesWhile([&allowed]() noexcept { return allowed-- > 0; });
    EXPECT_FALSE(port.MarkSynthHandledIfEmpty()) << "one still queued";
    EXPECT_EQ(synth.calls, 1);
    EXPECT_FALSE(port.HasSynthSideHandled(two));

    // Stopped right after taking the last one: the queue is empty, the mark
    // not raised. A waiter must not wait past the next empty check.
    allowed = 1;
    port.ProcessSynthMessagesWhile([&allowed]() noexcept { return allowed-- > 0; });
    EXPECT_EQ(synth.calls, 2);
    EXPECT_FALSE(port.HasSynthSideHandled(two));
    EXPECT_TRUE(port.MarkSynthHandledIfEmpty());
    EXPECT_TRUE(port.HasSynthSideHandled(two));
    EXPECT_TRUE(port.MarkSynthHandledIfEmpty()) << "and again, with nothing new";
    EXPECT_EQ(synth.calls, 2);

    // A check that passed over the ring on the count alone still finds the
    // next post, and the mark waits for its drain.
    ASSERT_TRUE(port.PostMessageToSynth(1, {2}, {}));
    const uint64_t three = port.SynthMessagesPosted();
    EXPECT_FALSE(port.MarkSynthHandledIfEmpty()) << "the new post is queued";
    EXPECT_FALSE(port.HasSynthSideHandled(three));
    port.ProcessSynthMessages();
    EXPECT_EQ(synth.calls, 3);
    EXPECT_TRUE(port.MarkSynthHandledIfEmpty());
    EXPECT_TRUE(port.HasSynthSideHandled(three));
}

// Out of line: inlined into a thread's body, GCC 12 takes the atomic loads
// for writes past the end of the object.
namespace {
[[gnu::noinline]] bool Marked(const UnloggedThreads& threads, const void* thread)
{
    return threads.Contains(thread);
}
} // namespace

// The thread that holds the audio side for a block is left out of the log
// for that block alone: after it, and on every other thread, posts are
// logged again. Beside it another thread asks about itself throughout.
TEST(MessagePort, TheBlocksHolderIsUnloggedOnlyWhileItHoldsTheBlock)
{
    const auto owned = std::make_unique<UnloggedThreads>();
    UnloggedThreads& threads = *owned;
    const void* self = VFoundation::VThread::GetCurrentThreadID();
    {
        const UnloggedThreads::HolderScope holder(&threads, self);
        EXPECT_TRUE(threads.Contains(self));
    }
    EXPECT_FALSE(threads.Contains(self)) << "a post after the block is logged";
    {
        const UnloggedThreads::Scope slot(&threads);
        const UnloggedThreads::HolderScope holder(&threads, self);
        EXPECT_TRUE(threads.Contains(self));
    }
    EXPECT_FALSE(threads.Contains(self)) << "slot and holder both lowered";

    constexpr int kBlocks = 20000;
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread other([&done, &wrong, set = owned.get()] {
        const void* me = VFoundation::VThread::GetCurrentThreadID();
        while (!done.load(std::memory_order_relaxed))
            if (Marked(*set, me)) wrong.fetch_add(1);
    });
    std::thread audio([&done, &wrong, set = owned.get()] {
        const void* me = VFoundation::VThread::GetCurrentThreadID();
        for (int b = 0; b < kBlocks; ++b)
        {
            {
                const UnloggedThreads::HolderScope holder(set, me);
                if (!Marked(*set, me)) wrong.fetch_add(1);
            }
            if (Marked(*set, me)) wrong.fetch_add(1);
        }
        done = true;
    });
    audio.join();
    other.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(MessagePort, APosterThatSeesItsEditHandledSeesWhatTheHandlerWrote)
{
    // Threads post edits and each waits for the mark before it reads the
    // plain field its edit set on the audio side: the mark orders the two
    // (the thread sanitizer checks), whatever order the ring hands them in.
    constexpr int kPosters = 3;
    constexpr int kRounds = 400;
    // Plain drains, and drains as a block makes them: the empty check first,
    // which passes over the ring on the count alone while nothing new was
    // counted.
    for (const bool checkFirst : {false, true})
    {
        SCOPED_TRACE(checkFirst ? "empty check first" : "plain drains");
        Port port(16);
        struct Slots : IMessageHandler
        {
            int values[kPosters] = {};
            void HandleMessage(Message* message) override
            {
                values[message->GetMessageIndex(0)] = message->GetMessageIndex(1);
            }
        } synth;
        port.RegisterHandler(MainMessage::TheClass(), &synth, port.SynthHandlers());
        std::atomic<bool> stop{false};
        std::thread audio([&] {
            while (!stop.load())
            {
                if (!checkFirst || !port.MarkSynthHandledIfEmpty()) port.ProcessSynthMessages();
                std::this_thread::yield();
            }
        });
        std::atomic<int> stale{0};
        std::vector<std::thread> posters;
        for (int p = 0; p < kPosters; ++p)
            posters.emplace_back([&, p] {
                for (int round = 1; round <= kRounds; ++round)
                {
                    while (!port.PostMessageToSynth(1, {p, round}, {})) std::this_thread::yield();
                    const uint64_t posted = port.SynthMessagesPosted();
                    while (!port.HasSynthSideHandled(posted)) std::this_thread::yield();
                    if (synth.values[p] != round) stale.fetch_add(1);
                }
            });
        for (std::thread& poster : posters) poster.join();
        stop = true;
        audio.join();
        EXPECT_EQ(stale.load(), 0);
    }
}
