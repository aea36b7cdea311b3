#pragma once
// The instrument heard through the render host: a test builds its state on
// the render loop's own instance, hands it back through the host chunk and
// plays MIDI events in one render. WAV fixtures are written at test time:
// constants, and impulses whose every note is one sample to find.

#include "AudioFileManager.h"
#include "ISynthInfo.h"
#include "ILayerSerializationDelegate.h"
#include "Layer.h"
#include "MessageType.h"
#include "Pad.h"
#include "RenderLoop.h"
#include "ScopedRealtimeCheck.h"
#include "SynthInfo.h"
#include "Torva.h"
#include "VoiceManager.h"
#include "VoicePlaybackTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace TorvaTest {

constexpr int kRenderRate = 48000;
// A live note of velocity 127 plays at full scale through the pad's
// velocity-to-amplitude curve at its default: the velocity comes back whole.
constexpr float kFullVelocity = 1.0f;

// Counts the editor notices of one type, on whichever thread drains them.
class NoticeCounter : public VMessaging::IMessageHandler
{
public:
    explicit NoticeCounter(uint32_t type) : m_type(type) {}
    void HandleMessage(VMessaging::Message* message) override
    {
        if (message && message->GetMessageType() == m_type) count.fetch_add(1);
    }
    std::atomic<int> count{0};

private:
    uint32_t m_type;
};

// The real-time guard around every block the host drives.
class RealtimeGuard final : public TorvaRender::BlockGuard
{
public:
    explicit RealtimeGuard(const char* what) : m_what(what) {}
    void BlockStarts() noexcept override { m_check.emplace(m_what); }
    void BlockEnded() noexcept override
    {
        m_check.reset();
        ++blocks;
    }
    int blocks = 0;

private:
    const char* m_what;
    std::optional<ScopedRealtimeCheck> m_check;
};

// An editor thread's reads between every two blocks: each block's end waits
// until a pass of the reader that began after it has finished. Passes also
// run beside the blocks, as the editor's do.
class EditorPassGuard final : public TorvaRender::BlockGuard
{
public:
    void BlockStarts() noexcept override {}
    void BlockEnded() noexcept override
    {
        const int ended = m_ended.fetch_add(1, std::memory_order_acq_rel) + 1;
        while (m_read.load(std::memory_order_acquire) < ended && !m_stopped.load(std::memory_order_acquire))
            std::this_thread::yield();
    }
    // The reader's loop, on its own thread, until Stop.
    template <class Pass>
    void Read(Pass pass)
    {
        while (!m_stopped.load(std::memory_order_acquire))
        {
            const int ended = m_ended.load(std::memory_order_acquire);
            pass();
            m_read.store(ended, std::memory_order_release);
        }
    }
    void Stop() noexcept { m_stopped.store(true, std::memory_order_release); }

private:
    std::atomic<int> m_ended{0};
    std::atomic<int> m_read{-1};
    std::atomic<bool> m_stopped{false};
};

// The editor's lock held for each block, as the test's render thread drives
// it: the editor's watchdog drain takes the synth lock only under it, so no
// block of a render finds the lock busy and goes silent when the machine is
// slow. Between blocks the editor's tick runs as it would.
class EditorHold final : public TorvaRender::BlockGuard
{
public:
    explicit EditorHold(Torva& torva) : m_mutex(torva.EditorMutex()) {}
    void BlockStarts() noexcept override { m_mutex.lock(); }
    void BlockEnded() noexcept override { m_mutex.unlock(); }

private:
    std::recursive_mutex& m_mutex;
};

class RenderTest : public ::testing::Test
{
protected:
    // The loop's settings at the tests' rate.
    static TorvaRender::RenderSettings Settings(int64_t length, int block = 256)
    {
        TorvaRender::RenderSettings settings;
        settings.sampleRate = kRenderRate;
        settings.blockSize = block;
        settings.length = length;
        return settings;
    }

    void Open(int64_t length, int block = 256, std::optional<uint32_t> seed = std::nullopt)
    {
        TorvaRender::RenderSettings settings = Settings(length, block);
        settings.seed = seed;
        Open(settings);
    }
    void Open(const TorvaRender::RenderSettings& settings)
    {
        // The libraries stay up for the process: each loop then opens and
        // closes only its own instance.
        static const bool s_started = [] {
            InitializeSynthInfo();
            ISynthInfo::Get()->InitializeSynth(2400);
            return true;
        }();
        (void)s_started;
        m_loop.reset();
        m_hold.reset();
        m_rate = settings.sampleRate;
        m_loop = std::make_unique<TorvaRender::RenderLoop>(settings);
        std::string error;
        ASSERT_TRUE(m_loop->OpenLinked(&error)) << error;
        m_torva = static_cast<Torva*>(static_cast<AudioEffectX*>(m_loop->Host().Effect()->object));
        m_hold = std::make_unique<EditorHold>(*m_torva);
        m_loop->SetBlockHold(m_hold.get());
    }
    void TearDown() override
    {
        m_loop.reset();
        m_hold.reset();
    }

    Torva& T() { return *m_torva; }
    VoiceManager& Voices() { return *m_torva->GetVoiceManager(); }

    // A mono float WAV of these frames at the loop's rate, loaded.
    VFoundation::VObjectRef<AudioFile> Fixture(const std::string& name, const std::vector<float>& frames)
    {
        const std::string path = VoicePlaybackTest::MakeFloatWav(name, frames, 1, m_rate);
        VFoundation::VObjectRef<AudioFile> file =
            T().GetAudioFileManager()->LoadSample(VFoundation::SString(path.c_str()), true, false);
        EXPECT_TRUE(file && file->HasAudioBuffer());
        return file;
    }
    // `frames` frames at `value`.
    VFoundation::VObjectRef<AudioFile> Wav(int frames, float value)
    {
        return Fixture("voice.wav", VoicePlaybackTest::Constant(frames, value));
    }
    // Its first frame at `value`, the rest silent: a note is one sample.
    VFoundation::VObjectRef<AudioFile> Impulse(float value = 1.0f, int frames = 64)
    {
        std::vector<float> samples(static_cast<size_t>(frames), 0.0f);
        samples[0] = value;
        return Fixture("impulse.wav", samples);
    }

    // A layer in the slot, playing the file whole, its envelope flat and
    // instant, routed to `location`.
    Layer& AddLayer(int engine, int pad, int slot, const VFoundation::VObjectRef<AudioFile>& file,
                    AudioOutputs::EAudioOutputs location = AudioOutputs::kParent)
    {
        VFoundation::VObjectRef<Layer> layer = VFoundation::MakeRef<Layer>(
            engine, pad, slot, static_cast<ILayerSerializationDelegate*>(m_torva), m_torva->GetSongInfo());
        layer->SetAudioFile(file, true);
        layer->SetLayerParameter(Layer::AmpEnvAttack, 0.0f, Defines::ActualParameter);
        layer->SetLayerParameter(Layer::AmpEnvDecay, 0.0f, Defines::ActualParameter);
        layer->SetLayerParameter(Layer::AmpEnvSustain, 1.0f, Defines::ActualParameter);
        layer->SetLayerParameter(Layer::AmpEnvHold, 1.0f, Defines::ActualParameter);
        layer->SetLayerParameter(Layer::AmpEnvRelease, 0.0f, Defines::ActualParameter);
        layer->SetOutputLocation(location);
        Layer& held = *layer;
        VFoundation::VObjectRef<Layer> outgoing;
        T().GetPadPtr(engine, pad)->SwapLayer(static_cast<unsigned>(slot), layer, outgoing);
        return held;
    }

    // The state through the host chunk (unless the test's own objects must
    // stay in place), then one render.
    TorvaRender::RenderResult Render(std::vector<TorvaRender::MidiEvent> events = {}, bool throughChunk = true)
    {
        TorvaRender::RenderResult result;
        std::string error;
        if (throughChunk)
        {
            const std::vector<unsigned char> chunk = m_loop->Host().GetChunk(false);
            EXPECT_TRUE(m_loop->SetState(chunk, &error)) << error;
        }
        m_loop->SetEvents(std::move(events));
        EXPECT_TRUE(m_loop->Render(result, &error)) << error;
        return result;
    }

    // The editor's tick drains notices while the loop renders: the counter
    // listens beside the editor's handlers, and takes what is left at the end.
    void Listen(NoticeCounter& counter)
    {
        std::lock_guard<std::recursive_mutex> lock(T().EditorMutex());
        Torva::Port& port = *T().GetMessagePort();
        port.RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), &counter, port.EditorHandlers());
    }
    void StopListening(NoticeCounter& counter)
    {
        std::lock_guard<std::recursive_mutex> lock(T().EditorMutex());
        Torva::Port& port = *T().GetMessagePort();
        port.FlushEditorMessagesToSpecificHandler(&counter);
        if (auto* list = port.EditorHandlers().Find(VMessaging::TMessage<6, 3>::TheClass()))
            std::erase(*list, static_cast<VMessaging::IMessageHandler*>(&counter));
    }

    std::unique_ptr<TorvaRender::RenderLoop> m_loop;
    std::unique_ptr<EditorHold> m_hold;
    Torva* m_torva = nullptr;
    int m_rate = kRenderRate;
};

// The largest magnitude of a channel over [from, to); 0 for a silent channel.
inline float Peak(const TorvaRender::RenderResult& r, int channel, int64_t from, int64_t to)
{
    const std::vector<float>& samples = r.channels[static_cast<size_t>(channel)];
    float peak = 0.0f;
    for (int64_t i = std::max<int64_t>(from, 0); i < to && i < static_cast<int64_t>(samples.size()); ++i)
        peak = std::max(peak, std::fabs(samples[static_cast<size_t>(i)]));
    return peak;
}

struct Onset
{
    int64_t sample;
    float level;
};

// Every sample of the channel above the threshold after one at or below it:
// with impulse fixtures, one per note.
inline std::vector<Onset> Onsets(const TorvaRender::RenderResult& r, int channel, float threshold = 1e-4f)
{
    std::vector<Onset> onsets;
    const std::vector<float>& samples = r.channels[static_cast<size_t>(channel)];
    bool above = false;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const bool now = std::fabs(samples[i]) > threshold;
        if (now && !above) onsets.push_back({static_cast<int64_t>(i), samples[i]});
        above = now;
    }
    return onsets;
}

inline std::vector<int64_t> OnsetSamples(const std::vector<Onset>& onsets)
{
    std::vector<int64_t> samples;
    samples.reserve(onsets.size());
    for (const Onset& o : onsets) samples.push_back(o.sample);
    return samples;
}

// The last sample of the channel above the threshold; -1 for none.
inline int64_t LastSounding(const TorvaRender::RenderResult& r, int channel, float threshold = 1e-4f)
{
    const std::vector<float>& samples = r.channels[static_cast<size_t>(channel)];
    for (size_t i = samples.size(); i-- > 0;)
        if (std::fabs(samples[i]) > threshold) return static_cast<int64_t>(i);
    return -1;
}

inline AudioOutputs::EAudioOutputs Sub(int n)
{
    return static_cast<AudioOutputs::EAudioOutputs>(AudioOutputs::kSubOutput1 + n - 1);
}

inline AudioOutputs::EAudioOutputs Aux(int n)
{
    return static_cast<AudioOutputs::EAudioOutputs>(AudioOutputs::kAux1 + n - 1);
}

// A live note on engine 0's channel (or another engine's).
inline TorvaRender::MidiEvent Note(int64_t at, int pad, int velocity = 127, int engine = 0)
{
    return {at, static_cast<unsigned char>(0x90 + engine), static_cast<unsigned char>(36 + pad),
            static_cast<unsigned char>(velocity)};
}

} // namespace TorvaTest
