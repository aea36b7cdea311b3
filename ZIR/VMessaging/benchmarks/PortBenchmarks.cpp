// Speed of the message port and of the lock-free ring under it.
//
// PortRoundTrip: one message taken from its pool, posted to the synth side,
// handled by ProcessSynthMessages and returned to its pool.
// PortAudioSide: what the audio thread pays per message: ProcessSynthMessages
// with a handler that answers every message with a notice to the editor. The
// editor's posting and draining are outside the timed part; "ns_per_message"
// is the audio-side time per message, "clock_ns" what an empty timed window
// costs (at batch 1 it is part of each message's figure).
// Ring*: push and pop of VObjectRingBufferTmpl, one pair or a full ring at a time.
// RingStreamTwoThreads: one thread pushes, another pops, each item once; the
// time per item is the stream's real time. Run it pinned to two cores.
#include "MessagePort.h"
#include "VObjectRingBuffer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

using namespace VMessaging;

namespace {

using MainMessage = TMessage<6, 3>;
using Port = TMessagePort<MainMessage>;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kEditType = 12;
constexpr uint32_t kNoticeType = 13;

struct SumHandler : IMessageHandler
{
    void HandleMessage(Message* message) override
    {
        handled += 1;
        sum += static_cast<uint64_t>(message->GetMessageIndex(0));
    }
    uint64_t handled = 0;
    uint64_t sum = 0;
};

// The synth side: every edit is answered with a notice from the pool, either
// through the port's list form (a temporary value object per notice) or by
// filling the pooled message directly.
struct NoticeHandler : IMessageHandler
{
    NoticeHandler(Port& p, bool fillDirectly) : port(p), direct(fillDirectly) {}
    void HandleMessage(Message* message) override
    {
        const int32_t index = message->GetMessageIndex(0);
        if (!direct)
        {
            if (port.PostMessageToEditor(kNoticeType, {index, 0}, {VValue(0.5)})) ++posted;
            return;
        }
        VObjectRef<Message> notice = port.GetMessage(MainMessage::TheClass());
        if (!notice) return;
        notice->SetMessageType(kNoticeType);
        notice->SetMessageIndex(0, index);
        notice->GetMessageValue(0).SetValueToDouble(0.5);
        if (port.PostMessageToEditor(notice)) ++posted;
    }
    Port& port;
    bool direct;
    uint64_t posted = 0;
};

void BM_PortRoundTrip(benchmark::State& state)
{
    Port port;
    SumHandler synth;
    port.RegisterHandler(MainMessage::TheClass(), &synth, port.SynthHandlers());
    VClass* cls = MainMessage::TheClass();
    int32_t index = 0;
    for (auto _ : state)
    {
        VObjectRef<Message> message = port.GetMessage(cls);
        if (!message)
        {
            state.SkipWithError("pool exhausted");
            break;
        }
        message->SetMessageType(kEditType);
        message->SetMessageIndex(0, index++ & 63);
        port.PostMessageToSynth(message);
        port.ProcessSynthMessages();
    }
    if (synth.handled != static_cast<uint64_t>(state.iterations())) state.SkipWithError("a message was lost");
    benchmark::DoNotOptimize(synth.sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PortRoundTrip);

void BM_PortAudioSide(benchmark::State& state)
{
    const int32_t batch = static_cast<int32_t>(state.range(0));
    Port port;
    port.editorMessagingEnabled = true;
    NoticeHandler synth(port, state.range(1) != 0);
    SumHandler editor;
    port.RegisterHandler(MainMessage::TheClass(), &synth, port.SynthHandlers());
    port.RegisterHandler(MainMessage::TheClass(), &editor, port.EditorHandlers());

    double clockSeconds = 0.0;
    constexpr int kClockSamples = 10000;
    for (int i = 0; i < kClockSamples; ++i)
    {
        const auto start = Clock::now();
        const auto stop = Clock::now();
        clockSeconds += std::chrono::duration<double>(stop - start).count();
    }

    double audioSeconds = 0.0;
    uint64_t messages = 0;
    for (auto _ : state)
    {
        for (int32_t i = 0; i < batch; ++i)
            if (!port.PostMessageToSynth(kEditType, {i}, {VValue(1.0)})) state.SkipWithError("post to synth failed");

        const auto start = Clock::now();
        port.ProcessSynthMessages();
        const auto stop = Clock::now();

        port.ProcessEditorMessages();
        const double seconds = std::chrono::duration<double>(stop - start).count();
        state.SetIterationTime(seconds);
        audioSeconds += seconds;
        messages += static_cast<uint64_t>(batch);
    }
    if (synth.posted != messages || editor.handled != messages) state.SkipWithError("a notice was lost");
    state.SetItemsProcessed(static_cast<int64_t>(messages));
    state.counters["ns_per_message"] = messages ? audioSeconds * 1e9 / static_cast<double>(messages) : 0.0;
    state.counters["clock_ns"] = clockSeconds * 1e9 / kClockSamples;
}
// Arguments: messages per audio block; 1 when the handler fills its notice directly.
BENCHMARK(BM_PortAudioSide)->ArgsProduct({{1, 16, 256}, {0, 1}})->UseManualTime();

void BM_RingPushPop(benchmark::State& state)
{
    VFoundation::VObjectRingBufferTmpl<VObject> ring;
    ring.SetCapacity(1024);
    VObjectRef<VObject> object = VFoundation::MakeRef<VObject>();
    for (auto _ : state)
    {
        ring.PushObject(object);
        ring.PopObject(object);
    }
    if (!object) state.SkipWithError("the object was lost");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RingPushPop);

// Fills the ring to capacity, then drains it: the positions wrap every round.
void BM_RingFillDrain(benchmark::State& state)
{
    const auto count = static_cast<size_t>(state.range(0));
    VFoundation::VObjectRingBufferTmpl<VObject> ring;
    ring.SetCapacity(static_cast<unsigned long>(count));
    std::vector<VObjectRef<VObject>> objects;
    for (size_t i = 0; i < count; ++i) objects.push_back(VFoundation::MakeRef<VObject>());
    for (auto _ : state)
    {
        for (auto& object : objects) ring.PushObject(object);
        for (auto& object : objects) ring.PopObject(object);
    }
    for (const auto& object : objects)
        if (!object) state.SkipWithError("an object was lost");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}
BENCHMARK(BM_RingFillDrain)->Arg(64)->Arg(1024);

// One producer and one consumer on their own threads. The objects are owned by
// the list; the producer lends raw pointers and the consumer drops them without
// a release, so only the ring's own traffic is timed.
VFoundation::VObjectRingBufferTmpl<VObject> g_streamRing;
std::vector<VObjectRef<VObject>> g_streamObjects;

void BM_RingStreamTwoThreads(benchmark::State& state)
{
    constexpr size_t kObjects = 256;
    if (state.thread_index() == 0)
    {
        g_streamRing.SetCapacity(static_cast<unsigned long>(state.range(0)));
        g_streamObjects.clear();
        for (size_t i = 0; i < kObjects; ++i) g_streamObjects.push_back(VFoundation::MakeRef<VObject>());
    }
    // Both threads run the same number of iterations: one push or one pop each.
    const bool producer = state.thread_index() == 0;
    size_t next = 0;
    int64_t wrong = 0;
    for (auto _ : state)
    {
        if (producer)
        {
            VObjectRef<VObject> lent = VObjectRef<VObject>::Adopt(g_streamObjects[next].get());
            while (!g_streamRing.PushObject(lent)) __builtin_ia32_pause();
        }
        else
        {
            VObjectRef<VObject> out;
            while (!g_streamRing.PopObject(out)) __builtin_ia32_pause();
            if (out.Detach() != g_streamObjects[next].get()) ++wrong;
        }
        next = next + 1 == kObjects ? 0 : next + 1;
    }
    if (wrong) state.SkipWithError("an item came out of order");
    if (producer) state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RingStreamTwoThreads)->Arg(64)->Arg(1024)->Threads(2)->UseRealTime();

// Several threads pushing and popping on one ring.
VFoundation::VObjectRingBufferTmpl<VObject> g_sharedRing;

void BM_RingPushPopShared(benchmark::State& state)
{
    if (state.thread_index() == 0) g_sharedRing.SetCapacity(1024);
    VObjectRef<VObject> object = VFoundation::MakeRef<VObject>();
    int64_t failures = 0;
    for (auto _ : state)
    {
        if (!g_sharedRing.PushObject(object)) ++failures;
        if (!g_sharedRing.PopObject(object)) ++failures;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["failures"] = static_cast<double>(failures);
}
BENCHMARK(BM_RingPushPopShared)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();

} // namespace
