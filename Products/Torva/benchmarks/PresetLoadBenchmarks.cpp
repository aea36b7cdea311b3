// A native preset of 8 engines, each of 64 pads with 2 sampled layers whose
// samples are already cached, loaded through the hub while a host thread
// plays 512-frame blocks: from queueing to the job's end, and how long the
// audio side stays held (the lock handled to the unlock handled).
#include "AllocationManager.h"
#include "AudioFileManager.h"
#include "ISynthInfo.h"
#include "Layer.h"
#include "MessageType.h"
#include "Pad.h"
#include "SynthInfo.h"
#include "Torva.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Answers the version query with 2400, the same number InitializeSynth is given below, and
// anything else with 0.
intptr_t Host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// A 16-bit mono WAV of a short ramp, different for each seed.
void WriteSound(const std::string& path, int seed)
{
    // At 44,100 Hz this is a tenth of a second. With 2 bytes a frame the data chunk is 8,820
    // bytes, and the RIFF size written below is 36 more, 8,856. The header numbers go out in the
    // machine's own byte order, so the code relies on a little-endian machine.
    constexpr uint32_t kFrames = 4410;
    std::ofstream out(path, std::ios::binary);
    const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + 2 * kFrames);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(44100);
    u32(88200);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(2 * kFrames);
    // The mask keeps samples within 0 to 16383, so the ramp wraps instead of overflowing. With
    // seed 0 it climbs by 7 a frame: frame 2340 gives 16380 and frame 2341 gives 16387, which
    // wraps to 3. Seed 1 climbs by 14.
    for (uint32_t i = 0; i < kFrames; ++i) u16(static_cast<uint16_t>((i * (seed + 1) * 7) & 0x3fff));
}

// When the audio side took the lock and when the unlock was carried out.
class HoldClock : public VMessaging::IMessageHandler
{
public:
    // Runs on the audio side, as the object is registered among the synth handlers, while the
    // benchmark thread reads the times. That is why both are atomics.
    void HandleMessage(VMessaging::Message* message) override
    {
        const auto now = Clock::now().time_since_epoch().count();
        if (message->GetMessageType() == MessageType::e_lockSynthThread) m_locked.store(now);
        if (message->GetMessageType() == MessageType::e_unlockSynthThread) m_unlocked.store(now);
    }
    // Covers the latest pair, since a new lock and unlock overwrite the old times. The value means
    // something only once the latest lock has had its unlock, and it has to be read before the
    // next load starts.
    double HeldSeconds() const
    {
        return std::chrono::duration<double>(Clock::duration(m_unlocked.load() - m_locked.load())).count();
    }

private:
    std::atomic<Clock::rep> m_locked{0};
    std::atomic<Clock::rep> m_unlocked{0};
};

// One instrument with its preset on disk and its own audio thread. The constructor's order
// matters: folders, library, effect, samples, layers, preset file, message handler, and the thread
// last.
class PresetInstance
{
public:
    PresetInstance()
    {
        // mkdtemp fills in the X's in place, so this has to be a writable array and not a pointer
        // to a literal. If it fails, m_folder keeps its default of /tmp.
        char folder[] = "/tmp/torva-preset-bench-XXXXXX";
        if (::mkdtemp(folder)) m_folder = folder;
        ::setenv("XDG_DATA_HOME", m_folder.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
        InitializeSynthInfo();
        ISynthInfo::Get()->InitializeSynth(2400);
        m_effect = ISynthInfo::Get()->NewSynth(&Host)->getAeffect();
        // `object` is a void pointer, so it goes to the effect base class first and from there
        // down to Torva. Neither cast is checked at run time.
        m_torva = static_cast<Torva*>(static_cast<AudioEffectX*>(m_effect->object));
        Dispatch(effOpen, 0, 0);
        // Sample rate and block size are set before effMainsChanged switches processing on. The
        // 512 has to agree with the channel buffers and the processReplacing call below.
        Dispatch(effSetSampleRate, 0, 44100.0f);
        Dispatch(effSetBlockSize, 512, 0.0f);
        Dispatch(effMainsChanged, 1, 0.0f);

        for (int i = 0; i < 16; ++i)
        {
            const std::string path = m_folder + "/Sound" + std::to_string(i) + ".wav";
            WriteSound(path, i);
            m_samples.push_back(m_torva->GetAudioFileManager()->LoadSample(VFoundation::SString(path.c_str())));
        }
        for (int e = 0; e < Torva::kNumEngines; ++e)
            for (int p = 0; p < 64; ++p)
                for (int l = 0; l < 2; ++l)
                {
                    // Pad p takes samples 2p and 2p + 1, modulo 16: pad 0 gets 0 and 1, pad 7 gets
                    // 14 and 15, and pad 8 starts again at 0. The layers therefore share sixteen
                    // files, which m_samples keeps referenced.
                    auto layer = VFoundation::MakeRef<Layer>(e, p, l, m_torva, m_torva->GetSongInfo());
                    layer->SetAudioFile(m_samples[static_cast<size_t>((p * 2 + l) % 16)], true);
                    VFoundation::VObjectRef<Layer> out;
                    m_torva->GetPadPtr(e, p)->SwapLayer(static_cast<unsigned>(l), layer, out);
                }
        m_torva->Serialize(VFoundation::SString(Preset().c_str()), false, false);
        Torva::Port* port = m_torva->GetMessagePort();
        // Registered before the audio thread exists, so the handler list isn't changed while that
        // thread may be going through it.
        port->RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), &m_hold, port->SynthHandlers());
        for (auto& channel : m_channels) channel.assign(512, 0.0f);
        // Taken after the buffers have their final size; resizing a channel later would leave its
        // pointer dangling.
        for (size_t c = 0; c < m_channels.size(); ++c) m_pointers[c] = m_channels[c].data();
        m_audio = std::thread([this] {
            while (!m_stop.load())
            {
                // The same buffers serve as input and output. The pause that follows is far
                // shorter than the 11.6 ms that 512 frames last at 44,100 Hz.
                m_effect->processReplacing(m_effect, m_pointers.data(), m_pointers.data(), 512);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    Torva& Instrument() { return *m_torva; }
    std::string Preset() const { return m_folder + "/Bench.torva"; }
    const HoldClock& Hold() const { return m_hold; }
    // The hub's and the editor's ticks: finished jobs, released objects.
    void Tick()
    {
        m_torva->GetAllocationManager()->ATC_Tick();
        m_torva->RunEditorTick();
    }
    // Made on first use and never deleted. Destroying the object would destroy a thread that is
    // still joinable, which ends the process.
    static PresetInstance& Shared()
    {
        static PresetInstance* instance = new PresetInstance;
        return *instance;
    }

private:
    void Dispatch(int32_t opcode, intptr_t value, float opt)
    {
        m_effect->dispatcher(m_effect, opcode, 0, value, nullptr, opt);
    }

    std::string m_folder = "/tmp";
    AEffect* m_effect = nullptr;
    Torva* m_torva = nullptr;
    std::vector<VFoundation::VObjectRef<AudioFile>> m_samples;
    HoldClock m_hold;
    std::array<std::vector<float>, Torva::kNumOutputs> m_channels;
    std::array<float*, Torva::kNumOutputs> m_pointers{};
    std::atomic<bool> m_stop{false};
    std::thread m_audio; // runs until the process ends
};

void BM_NativePresetLoad(benchmark::State& state)
{
    PresetInstance& instance = PresetInstance::Shared();
    Torva& torva = instance.Instrument();
    AllocationManager& hub = *torva.GetAllocationManager();
    const VFoundation::VString path(instance.Preset().c_str());
    double held = 0.0, longest = 0.0;
    for (auto _ : state)
    {
        torva.SetNeedsSave(false);
        // This queues the load, and the loop below polls the job count every 200 microseconds. The
        // measured time can therefore run past the job's real end by about one such sleep.
        hub.DoLoadFile(path, 0, -1, -1, -1, false, true, false, false);
        while (hub.GetJobServer()->CountJobs() != 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        // Reading the hold times and running the ticks that clear up after the load stay out of
        // the measured time.
        state.PauseTiming();
        held += instance.Hold().HeldSeconds();
        longest = std::max(longest, instance.Hold().HeldSeconds());
        for (int i = 0; i < 4; ++i) instance.Tick();
        state.ResumeTiming();
    }
    // The mean per load: a total of 0.05 s held over 10 loads shows as 5 ms.
    state.counters["held_ms"] = benchmark::Counter(1000.0 * held / static_cast<double>(state.iterations()));
    state.counters["held_max_ms"] = benchmark::Counter(1000.0 * longest);
}
// Real time is used because the load runs on other threads while this one sleeps, and this
// thread's CPU time would miss it.
BENCHMARK(BM_NativePresetLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace
