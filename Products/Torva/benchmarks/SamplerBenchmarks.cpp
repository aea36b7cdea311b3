// The sampler's cost per 32-frame sub-block at 44.1 kHz, idle, armed and
// recording stereo from the inputs, as the median of 20,000 timed calls (the
// editor side drains the streamed blocks between timed calls), and the
// sample blocks a second of stereo recording takes from the pool.
#include "ISynthInfo.h"
#include "StderrCapture.h"
#include "MemoryManager.h"
#include "MessageType.h"
#include "SampleBlock.h"
#include "Sampler.h"
#include "Torva.h"
#include "VST2TestHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

extern void InitializeSynthInfo();

namespace {

using Clock = std::chrono::steady_clock;

using TorvaTest::QuietStandardError;

// The page's share: every streamed block back to the pool.
class Drain : public VMessaging::IMessageHandler
{
public:
    // The memory manager is borrowed, not owned, and has to outlive this object.
    explicit Drain(MemoryManager* memory) : m_memory(memory) {}
    void HandleMessage(VMessaging::Message* message) override
    {
        if (message->GetMessageType() != MessageType::e_samplerDataRecorded) return;
        // The pointer is taken into a reference of its own before the message's slot is
        // overwritten with 0; the other way round it would be lost. After that the block can go
        // back to the pool without the message still naming it.
        VFoundation::VObjectRef<SampleBlock> block(
            static_cast<SampleBlock*>(message->GetMessageValue(1).ValueAsMutableObject()));
        message->SetMessageValue(1, VFoundation::VValue(0));
        ++blocks;
        m_memory->ReturnSampleBlock(block);
    }
    uint64_t blocks = 0;

private:
    MemoryManager* m_memory;
};

// Built on the first call and shared by the runs, so sampler settings carry over from one to the
// next. Standard error is silenced just while the start-up lambda runs.
Torva* Instrument()
{
    static Torva* torva = [] {
        QuietStandardError quiet;
        InitializeSynthInfo();
        ISynthInfo::Get()->InitializeSynth(2400);
        auto* effect = ISynthInfo::Get()->NewSynth(TorvaTest::VST2TestHost::Callback());
        return static_cast<Torva*>(effect);
    }();
    return torva;
}

void BM_SamplerSubBlock(benchmark::State& state)
{
    Torva* torva = Instrument();
    Sampler* sampler = torva->GetSampler();
    Torva::Port* port = torva->GetMessagePort();
    port->editorMessagingEnabled.store(true);
    Drain drain(torva->GetMemoryManager());
    port->RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), &drain, port->EditorHandlers());
    std::vector<float> left(32, 0.25f), right(32, -0.25f);
    std::vector<std::vector<float>> channels(Sampler::kNumSourceChannels, std::vector<float>(32, 0.0f));
    // Raw pointers into the vectors above, which therefore must not be resized while the sampler
    // is being called.
    float* in[2] = {left.data(), right.data()};
    float* out[Sampler::kNumSourceChannels];
    for (uint32_t c = 0; c < Sampler::kNumSourceChannels; ++c) out[c] = channels[c].data();

    const int mode = static_cast<int>(state.range(0)); // 0 idle, 1 armed, 2 recording
    sampler->SetRecordSource(Sampler::kRecordSourceExternal);
    // Clears whatever the previous run left on the shared sampler before the new mode is set.
    sampler->DisarmRecord();
    sampler->SetStartMode(mode == 1 ? ISamplerEditorDelegate::kStartMIDI : ISamplerEditorDelegate::kStartImmediate);
    if (mode == 2) sampler->SetStartMode(ISamplerEditorDelegate::kStartThreshold); // free length
    // Mode 1 stays armed, as its start mode is MIDI and no notes are sent here. Mode 2 is armed in
    // threshold mode and then started directly, without waiting for the input level.
    if (mode >= 1) sampler->ArmRecord();
    if (mode == 2) sampler->StartRecording(false);

    constexpr int kCalls = 20000;
    std::vector<double> nanos(kCalls);
    for (auto _ : state)
    {
        drain.blocks = 0;
        for (int i = 0; i < kCalls; ++i)
        {
            // Each call is timed on its own, so the draining below never enters the figures.
            const auto start = Clock::now();
            sampler->ProcessSamples(in, out, 32, 2);
            nanos[i] = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
            // Drains after every 64 calls, or 2,048 frames. As 20,000 isn't a multiple of 64, the
            // last 32 calls are left for the flush after the loop, without which their blocks
            // would go uncounted.
            if (i % 64 == 63) port->FlushEditorMessagesToSpecificHandler(&drain);
        }
        port->FlushEditorMessagesToSpecificHandler(&drain);
    }
    // Sorting turns ranks into positions: the median is entry 10,000 and the 99th percentile entry
    // 19,800.
    std::sort(nanos.begin(), nanos.end());
    state.counters["median_ns"] = nanos[kCalls / 2];
    state.counters["p99_ns"] = nanos[kCalls * 99 / 100];
    // 20,000 calls of 32 frames are 640,000 frames, about 14.5 s of audio. 100 blocks would show
    // as roughly 6.9 a second.
    state.counters["blocks_per_s"] = static_cast<double>(drain.blocks) / (kCalls * 32.0 / 44100.0);
    // How many seconds the pool would last at that rate if no block came back. With no blocks
    // streamed it reports 0 instead of dividing by zero.
    state.counters["pool_s"] =
        drain.blocks ? MemoryManager::kSampleBlockPoolSize / (static_cast<double>(drain.blocks) / (kCalls * 32.0 / 44100.0)) : 0.0;
    sampler->DisarmRecord();
    // `drain` is a local while the port lives on, so its pointer has to leave the handler list
    // before this function returns. The list is there to be found because the handler was
    // registered above.
    std::erase(*port->EditorHandlers().Find(VMessaging::TMessage<6, 3>::TheClass()),
               static_cast<VMessaging::IMessageHandler*>(&drain));
}
// One iteration is enough, as it holds 20,000 timed calls; a further one would overwrite the
// stored times.
BENCHMARK(BM_SamplerSubBlock)->ArgName("state")->Arg(0)->Arg(1)->Arg(2)->Iterations(1);

} // namespace
