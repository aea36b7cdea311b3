#pragma once
// The instrument's own sampler, driven off the block: sub-blocks fed from a
// counted test audio thread, messages posted through the real port and handed
// to the sampler there, and an editor side that assembles the streamed takes
// and returns every block to the memory manager's pool.

#include "MemoryManager.h"
#include "SampleBlock.h"
#include "Sampler.h"
#include "TorvaAudioBlockFixture.h"

#include <map>
#include <thread>
#include <vector>

namespace TorvaTest {

// The editor side of the sampler page, as far as the tests need it.
class TakeCollector : public VMessaging::IMessageHandler
{
public:
    struct Take
    {
        std::vector<float> left, right;
        std::vector<uint32_t> blocks; // frames per block, in order
        uint32_t channels = 0;
    };
    explicit TakeCollector(MemoryManager* memory) : m_memory(memory) {}
    void HandleMessage(VMessaging::Message* message) override
    {
        notices.Add(*message);
        if (message->GetMessageType() != MT::e_samplerDataRecorded) return;
        auto* object = message->GetMessageValue(1).ValueAsMutableObject();
        VFoundation::VObjectRef<SampleBlock> block(static_cast<SampleBlock*>(object));
        message->SetMessageValue(1, VFoundation::VValue(0));
        Take& take = takes[message->GetMessageValue(0).ValueAsInt()];
        take.channels = block->Channels();
        take.blocks.push_back(block->Used());
        take.left.insert(take.left.end(), block->ChannelData(0), block->ChannelData(0) + block->Used());
        if (block->Channels() == 2)
            take.right.insert(take.right.end(), block->ChannelData(1), block->ChannelData(1) + block->Used());
        m_memory->ReturnSampleBlock(block);
    }
    void Clear()
    {
        notices.Clear();
        takes.clear();
    }
    MessageRecord notices;
    std::map<int, Take> takes;

private:
    MemoryManager* m_memory;
};

// Records what reaches the audio side besides the sampler.
class SynthRecorder : public VMessaging::IMessageHandler
{
public:
    void HandleMessage(VMessaging::Message* message) override { seen.Add(*message); }
    MessageRecord seen;
};

class SamplerTest : public BlockTest
{
public:
    using SD = ISamplerEditorDelegate;
    static constexpr uint32_t kSub = 32;

    void SetUp() override
    {
        BlockTest::SetUp();
        sampler = m_torva->GetSampler();
        memory = m_torva->GetMemoryManager();
        collector = std::make_unique<TakeCollector>(memory);
        m_synthHandlers.clear();
        m_synthHandlers.FindOrAdd(VMessaging::TMessage<6, 3>::TheClass()).push_back(sampler);
        m_synthHandlers.FindOrAdd(VMessaging::TMessage<6, 3>::TheClass()).push_back(&synthSide);
        Torva::Port* port = m_torva->GetMessagePort();
        port->RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), collector.get(), port->EditorHandlers());
        outputs.assign(Sampler::kNumSourceChannels, std::vector<float>(Sampler::kWorkFrames, 0.0f));
        TakeNotices();
    }
    void TearDown() override
    {
        Torva::Port* port = m_torva->GetMessagePort();
        if (auto* list = port->EditorHandlers().Find(VMessaging::TMessage<6, 3>::TheClass()))
            std::erase(*list, static_cast<VMessaging::IMessageHandler*>(collector.get()));
        BlockTest::TearDown();
    }

public:
    // Runs `body` on a fresh thread whose allocations, locks and system calls
    // fail the test.
    template <class F>
    void OnAudioThread(const char* what, F&& body)
    {
        std::thread audio([&] {
            ScopedRealtimeCheck check(what);
            body();
        });
        audio.join();
    }
    // Posts through the real port and hands the to-synth queue to the
    // sampler on the audio thread.
    void Send(uint32_t type, std::initializer_list<VFoundation::VValue> values = {VFoundation::VValue(0)},
              std::initializer_list<int32_t> indices = {})
    {
        Torva::Port* port = m_torva->GetMessagePort();
        ASSERT_TRUE(port->PostMessageToSynth(type, indices, values));
        OnAudioThread("Sampler::HandleMessage",
                      [&] { port->ProcessMessages(port->SynthQueue(), m_synthHandlers, false); });
    }
    // Feeds left/right in sub-blocks of `sub` frames (starting `from`) from
    // the audio thread; false when a sub-block was refused.
    bool Feed(const std::vector<float>& left, const std::vector<float>& right, uint32_t sub = kSub)
    {
        bool ok = true;
        OnAudioThread("Sampler::ProcessSamples", [&] {
            for (uint32_t at = 0; at < left.size(); at += sub)
            {
                const uint32_t n = std::min<uint32_t>(sub, static_cast<uint32_t>(left.size()) - at);
                float* in[2] = {const_cast<float*>(left.data()) + at, const_cast<float*>(right.data()) + at};
                float* out[Sampler::kNumSourceChannels];
                for (uint32_t c = 0; c < Sampler::kNumSourceChannels; ++c) out[c] = outputs[c].data() + at;
                ok = sampler->ProcessSamples(in, out, n, 2) && ok;
            }
        });
        return ok;
    }
    bool Feed(const std::vector<float>& both) { return Feed(both, both); }
    // The editor side: notices and takes since the last call.
    TakeCollector& Collect()
    {
        collector->Clear();
        m_torva->GetMessagePort()->FlushEditorMessagesToSpecificHandler(collector.get());
        return *collector;
    }
    // A ramp, so every frame is told apart: value (from + i) / 65536.
    static std::vector<float> Ramp(uint32_t n, uint32_t from = 1, float sign = 1.0f)
    {
        std::vector<float> v(n);
        for (uint32_t i = 0; i < n; ++i) v[i] = sign * static_cast<float>(from + i) / 65536.0f;
        return v;
    }
    static std::vector<float> Constant(uint32_t n, float value) { return std::vector<float>(n, value); }
    static std::vector<float> Slice(const std::vector<float>& v, size_t from, size_t n)
    {
        return std::vector<float>(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(from + n));
    }
    void RecordFromInputs()
    {
        Send(MT::e_samplerSetRecordSource, {VFoundation::VValue(Sampler::kRecordSourceExternal)});
    }

protected:
    Sampler* sampler = nullptr;
    MemoryManager* memory = nullptr;
    std::unique_ptr<TakeCollector> collector;
    SynthRecorder synthSide;
    std::vector<std::vector<float>> outputs;

private:
    VMessaging::HandlerMap m_synthHandlers;
};

} // namespace TorvaTest
