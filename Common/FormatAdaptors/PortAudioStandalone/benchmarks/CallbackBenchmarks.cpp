// The audio callback of the shell on the wrapper tests' recording effect:
// one block of 1024 frames at 48 kHz on the 128-channel null device with
// four MIDI inputs on the fake PortMidi, against the instrument's own block
// alone; and a minute on JACK's dummy backend counting xruns.
#include <benchmark/benchmark.h>

#include "Application.h"
#include "CPAStandalone.h"
#include "CPluginWrapperLite.h"
#include "AllocationCounter.h"
#include "StderrCapture.h"
#include "VRegistry.h"
#include "WrapperTestSupport.h"
#include "XServerFixture.h"

#include "AudioTestSupport.h"

#include <portaudio.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace AudioTest;

constexpr unsigned long kFrames = 1024;
constexpr int kRate = 48000;
constexpr int kDeviceChannels = 128;

// A HOME of the benchmark's own with the test devices, the recording effect
// as the instrument and the shell's saved choices; false without Xvfb.
bool Prepare(std::string& home, const std::string& output, int rate, int block)
{
    if (!TorvaTest::XvfbServer::Shared().Running()) return false;
    char folder[] = "/tmp/torva-callback-bench-XXXXXX";
    if (!mkdtemp(folder)) return false;
    home = folder;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    const std::string jack = "torvabench" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", jack.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    WriteTestDevices(home, home + "/out.raw");
    WrapperTest::RecordingLibrary& library = WrapperTest::RecordingLibrary::Get();
    if (!library.entry) return false;
    static RecordingConfig config = WrapperTest::DefaultConfig();
    library.reset(&config);
    Application::SetModuleAndManufacturer("Torva2", "Vendrasil");
    CPAStandalone::ms_pluginEntry = library.entry;
    VFoundation::VRegistry settings(VFoundation::VString("com.Vendrasil.Torva2.Standalone"));
    settings.WriteStringForKey("StandaloneInDevice", output);
    settings.WriteStringForKey("StandaloneOutDevice", output);
    settings.WriteIntegerForKey("StandaloneSampleRate", rate);
    settings.WriteIntegerForKey("StandaloneBlockSize", block);
    return true;
}

void Finish(std::unique_ptr<CPAStandalone>& shell, const std::string& home)
{
    shell.reset();
    Pm_Terminate();
    CPAStandalone::ms_pluginEntry = nullptr;
    (void)system(("rm -rf '" + home + "'").c_str());
}

// A block of a busy keyboard on each input: notes, a controller, a SysEx of
// 16 bytes over four events, clock.
std::vector<ScriptedInput> BusyInputs()
{
    std::vector<ScriptedInput> inputs(4);
    for (ScriptedInput& input : inputs)
    {
        input.reads = {"903C64 903E64 B00740 F07E7F09 01020304 05060708 090AF700 F8 803C00 803E00", "F8", "",
                       "E00040 F8"};
        input.loop = true;
    }
    inputs[0].clockSource = true;
    return inputs;
}

// One block of the callback: MIDI reads, de-interleave, the instrument,
// interleave and the zeroing of 128 channels.
void BM_AudioCallback1024Frames128Channels(benchmark::State& state)
{
    std::string home;
    if (!Prepare(home, kNull, kRate, int(kFrames))) return state.SkipWithError("no Xvfb or no recording effect");
    auto shell = std::make_unique<CPAStandalone>();
    TorvaTest::QuietStandardError quiet;
    if (!shell->Initialize() || !OpenMidiInputs(*shell, home, BusyInputs()))
        return state.SkipWithError("the shell did not start");
    // The stream makes the callback's buffers; the blocks are then handed
    // to the callback here, one after the other.
    shell->StartAudioStream();
    shell->StopAudioStream();
    std::vector<float> input(kFrames * kDeviceChannels, 0.25f), output(kFrames * kDeviceChannels);
    PaStreamCallbackTimeInfo time {};
    for (auto _ : state)
    {
        time.currentTime += double(kFrames) / kRate;
        time.outputBufferDacTime = time.currentTime + 0.01;
        shell->ProcessData(input.data(), output.data(), kFrames, &time, 0);
        benchmark::DoNotOptimize(output.data());
    }
    state.counters["period_ms"] = 1000.0 * double(kFrames) / kRate;
    Finish(shell, home);
}
BENCHMARK(BM_AudioCallback1024Frames128Channels)->Unit(benchmark::kMicrosecond);

// The instrument's part of the block above: the wrapper's block alone.
void BM_InstrumentBlockAlone1024Frames(benchmark::State& state)
{
    std::string home;
    if (!Prepare(home, kNull, kRate, int(kFrames))) return state.SkipWithError("no Xvfb or no recording effect");
    auto shell = std::make_unique<CPAStandalone>();
    TorvaTest::QuietStandardError quiet;
    if (!shell->Initialize()) return state.SkipWithError("the shell did not start");
    Vst2Standalone::CPluginWrapperLite* wrapper = shell->GetWrapper();
    const int channels = wrapper->GetNumInputs() + wrapper->GetNumOutputs();
    const std::vector<float> silence(kFrames, 0.0f);
    std::vector<std::vector<float>> buffers(size_t(channels), silence);
    std::vector<float*> pointers;
    for (std::vector<float>& buffer : buffers) pointers.push_back(buffer.data());
    wrapper->StartStreaming();
    for (auto _ : state)
    {
        // The events of the busy block above: 4 inputs of 13 or 14.
        for (int e = 0; e < 54; ++e) wrapper->DoMidi(0x90, 60, 100, 0, e);
        wrapper->ProcessData(pointers.data(), int(kFrames), nullptr);
        benchmark::DoNotOptimize(pointers.data());
    }
    wrapper->StopStreaming();
    Finish(shell, home);
}
BENCHMARK(BM_InstrumentBlockAlone1024Frames)->Unit(benchmark::kMicrosecond);

// One MIDI clock through the clock follower, at a steady 120 BPM.
void BM_ProcessRealtimeMIDIClock(benchmark::State& state)
{
    std::string home;
    if (!Prepare(home, kNull, kRate, int(kFrames))) return state.SkipWithError("no Xvfb or no recording effect");
    auto shell = std::make_unique<CPAStandalone>();
    TorvaTest::QuietStandardError quiet;
    if (!shell->Initialize()) return state.SkipWithError("the shell did not start");
    shell->ProcessRealtimeMIDI(0xFA, 0);
    int32_t t = 0;
    for (auto _ : state)
    {
        // 20.833 ms apart: every third clock 21 ms, the others 20 ms and 21 ms.
        t += (t % 3) ? 21 : 20;
        shell->ProcessRealtimeMIDI(0xF8, t);
        benchmark::DoNotOptimize(shell->ShellTimeInfo().tempo);
    }
    Finish(shell, home);
}
BENCHMARK(BM_ProcessRealtimeMIDIClock)->Unit(benchmark::kNanosecond);

// The instrument's MIDI out of one block: 10,000 notes to the fake library's
// output, two batches.
void BM_ReceiveMidiEvents10000(benchmark::State& state)
{
    std::string home;
    if (!Prepare(home, kNull, kRate, int(kFrames))) return state.SkipWithError("no Xvfb or no recording effect");
    WriteMidiScript(home, {"device out Synth"});
    VFoundation::VRegistry(VFoundation::VString("com.Vendrasil.Torva2.Standalone"))
        .WriteStringForKey("StandaloneMIDIOutputDevice", "Synth");
    auto shell = std::make_unique<CPAStandalone>();
    TorvaTest::QuietStandardError quiet;
    if (!shell->Initialize()) return state.SkipWithError("the shell did not start");
    shell->OpenSelectedMidiStreams();
    if (!shell->MidiOutputStream()) return state.SkipWithError("no output stream");
    constexpr int kEvents = 10000;
    std::vector<VstMidiEvent> notes(kEvents);
    std::vector<unsigned char> block(sizeof(VstEvents) + kEvents * sizeof(VstEvent*));
    auto* events = reinterpret_cast<VstEvents*>(block.data());
    events->numEvents = kEvents;
    for (int i = 0; i < kEvents; ++i)
    {
        notes[size_t(i)].type = kVstMidiType;
        notes[size_t(i)].deltaFrames = i % int(kFrames);
        notes[size_t(i)].midiData[0] = char(0x90);
        notes[size_t(i)].midiData[1] = char(i % 128);
        notes[size_t(i)].midiData[2] = 100;
        events->events[i] = reinterpret_cast<VstEvent*>(&notes[size_t(i)]);
    }
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        // The fake library keeps 65,536 writes; a new scan empties it.
        state.PauseTiming();
        if (FakePortMidi::Get().batches(nullptr, 0) > 8)
        {
            shell->InitMidi();
            shell->OpenSelectedMidiStreams();
        }
        state.ResumeTiming();
        TorvaTest::AllocationCounter counter;
        shell->ReceiveMidiEvents(events);
        allocations += counter.Allocations();
    }
    state.counters["allocations"] = double(allocations);
    Finish(shell, home);
}
BENCHMARK(BM_ReceiveMidiEvents10000)->Unit(benchmark::kMicrosecond);

// A minute on JACK's dummy backend at 48 kHz and 256 frames with the idle
// instrument: the xruns PortAudio reports and the blocks that ran.
void BM_JackDummyMinuteXruns(benchmark::State& state)
{
    std::string home;
    if (!Prepare(home, kJack, kRate, 256)) return state.SkipWithError("no Xvfb or no recording effect");
    // Real-time scheduling where the machine grants it, as a musician runs JACK.
    DummyJack jack(getenv("JACK_DEFAULT_SERVER"), kRate, 256, {"--realtime"});
    if (!jack.Running()) return state.SkipWithError("jackd (dummy backend) did not start");
    auto shell = std::make_unique<CPAStandalone>();
    if (!shell->Initialize() || shell->GetOutputDeviceName() != kJack)
        return state.SkipWithError("the shell did not start on JACK");
    const double seconds = double(state.range(0));
    for (auto _ : state)
    {
        shell->StartAudioStream();
        const uint64_t blocks = shell->CallbackCount(), xruns = shell->XrunCount();
        const auto started = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double ran = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.counters["blocks"] = double(shell->CallbackCount() - blocks);
        state.counters["expected_blocks"] = ran * kRate / 256.0;
        state.counters["xruns"] = double(shell->XrunCount() - xruns);
        shell->StopAudioStream();
        state.SetIterationTime(ran);
    }
    Finish(shell, home);
    jack.Stop();
}
BENCHMARK(BM_JackDummyMinuteXruns)->Arg(60)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
