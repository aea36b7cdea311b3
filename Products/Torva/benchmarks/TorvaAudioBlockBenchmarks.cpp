// The audio block of the bundle through the tests' host at 44.1 kHz: the
// mean, 99.9th percentile and worst of 100,000 blocks of an empty
// instrument, the fixed cost per 32-sample sub-block, the first pass of a
// full MIDI list, the whole instrument, and the allocations after warm-up;
// beside them the idle block's look at its outputs, kernel by kernel.
// Each block's wall time stands beside the thread's own CPU time, its page
// faults and its involuntary context switches: a wall spike with no CPU
// behind it is the machine taking the core away, not the instrument.
#include "AllocationCounter.h"
#include "AudioFileManager.h"
#include "ISynthInfo.h"
#include "Layer.h"
#include "Modulator.h"
#include "Pad.h"
#include "PositiveZero.h"
#include "RenderLoop.h"
#include "StderrCapture.h"
#include "StepPattern.h"
#include "ToolRunner.h"
#include "Torva.h"
#include "Track.h"
#include "VAccelerate.h"
#include "VoiceManager.h"
#include "VST2TestHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

using TorvaTest::QuietStandardError;

// The calling thread's CPU time in microseconds.
double ThreadMicros() noexcept
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) * 1e-3;
}

// The calling thread's page faults and involuntary context switches so far.
struct ThreadEvents
{
    long faults = 0;
    long preemptions = 0;

    static ThreadEvents Now() noexcept
    {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return {usage.ru_minflt + usage.ru_majflt, usage.ru_nivcsw};
    }
};

// One block's measures, and the counters a run of them reports.
struct BlockTimes
{
    double wall = 0.0;
    double cpu = 0.0;
    long faults = 0;
    long preemptions = 0;
};

void ReportBlocks(benchmark::State& state, const std::vector<BlockTimes>& blocks, int32_t frames)
{
    const size_t n = blocks.size();
    const auto quantiles = [&](const char* prefix, double BlockTimes::* field) {
        std::vector<double> sorted(n);
        for (size_t i = 0; i < n; ++i) sorted[i] = blocks[i].*field;
        std::sort(sorted.begin(), sorted.end());
        const std::string name(prefix);
        state.counters[name + "median_us"] = sorted[n / 2];
        state.counters[name + "p99.9_us"] = sorted[static_cast<size_t>(static_cast<double>(n) * 0.999)];
        state.counters[name + "worst_us"] = sorted.back();
        return sorted.back();
    };
    double sum = 0.0;
    double faults = 0.0;
    double faultBlocks = 0.0;
    double preemptedBlocks = 0.0;
    for (const BlockTimes& b : blocks)
    {
        sum += b.wall;
        faults += static_cast<double>(b.faults);
        faultBlocks += b.faults > 0 ? 1.0 : 0.0;
        preemptedBlocks += b.preemptions > 0 ? 1.0 : 0.0;
    }
    const double mean = sum / static_cast<double>(n);
    state.counters["mean_us"] = mean;
    const double worst = quantiles("", &BlockTimes::wall);
    quantiles("cpu_", &BlockTimes::cpu);
    state.counters["preempted_blocks"] = preemptedBlocks;
    state.counters["page_faults"] = faults;
    state.counters["fault_blocks"] = faultBlocks;
    state.counters["per_subblock_us"] = mean / ((frames + 31) / 32);
    state.counters["worst_of_period"] = worst / (frames * 1e6 / 44100.0);
}

enum class Midi
{
    kNone,
    // 511 events: 256 controllers and 255 notes, spread over the block (so
    // the controllers cut it into 256 sub-blocks).
    kFullList,
    // The same 511 events on the block's first sample: the first pass with
    // the usual 16 sub-blocks.
    kFullListAtOnce,
    // The whole-instrument case: the host plays, and 80 pad notes start each
    // block on pads without layers, while all 8 engines sequence ten tracks
    // each onto sounding pads (64 plain and 16 filtered voices) and the 16
    // slots run, eight of them moving the filters.
    kWholeInstrument,
    // The same in song mode: 8 tracks of 64 parts under a 4-QN internal loop,
    // so the block also cues part starts, stops and loop wraps.
    kWholeInstrumentSong,
};

// The whole instrument, built in place on a linked instance (its samples
// load at once) and handed back through the chunk: every engine's pattern 0
// plays ten tracks in sixteenths on pads holding a tenth of a second of
// noise (pads 0 and 1 filtered), and the 16 slots alternate LFOs and mini
// sequencers with every row modulated.
bool BuildWholeInstrument(TorvaRender::RenderLoop& loop)
{
    auto& torva = *static_cast<Torva*>(static_cast<AudioEffectX*>(loop.Host().Effect()->object));
    const std::string path = TestTools::TempPath("whole-instrument.wav");
    TestTools::Run({"/usr/bin/sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "0.1", "pinknoise",
                    "vol", "0.3"});
    const VFoundation::VObjectRef<AudioFile> file =
        torva.GetAudioFileManager()->LoadSample(VFoundation::SString(path.c_str()), true, false);
    if (!file) return false;
    constexpr int kTracks = 10;
    for (int e = 0; e < 8; ++e)
    {
        StepPattern& pattern = *torva.GetPatternPtr(e, 0);
        pattern.AllocateAllTracks(16);
        for (int pad = 0; pad < kTracks; ++pad)
        {
            Track& track = *pattern.GetTrackPtr(static_cast<unsigned>(pad));
            for (int k = 0; k < 16; ++k) track.GetStep(k)->SetStepOn();
            auto layer = VFoundation::MakeRef<Layer>(e, pad, 0, static_cast<ILayerSerializationDelegate*>(&torva),
                                                     torva.GetSongInfo());
            layer->SetAudioFile(file, true);
            if (pad < 2)
            {
                layer->SetLayerParameter(Layer::FilterActive, 1.0f, Defines::ActualParameter);
                layer->SetLayerParameter(Layer::FilterCutoff, 0.4f, Defines::ActualParameter);
                layer->SetLayerParameter(Layer::FilterResonance, 0.7f, Defines::ActualParameter);
                layer->SetLayerParameter(Layer::FilterCutoff, 0.3f,
                                         static_cast<Defines::QuellixSources>(Defines::Slot1 + 2 * (e % 8)));
            }
            VFoundation::VObjectRef<Layer> out;
            torva.GetPadPtr(e, pad)->SwapLayer(0, layer, out);
        }
    }
    const int sources[] = {Defines::Macro1, Defines::ModWheel, Defines::PitchWheel, Defines::Slot1, Defines::Random};
    for (int k = 0; k < 16; ++k)
    {
        const Modulator::ModulatorType type = k % 2 ? Modulator::kMiniSequencer : Modulator::kLFO;
        VFoundation::VObjectRef<Modulator> slot = Modulator::AllocateModulator(type);
        slot->SetSampleRate(44100.0f, 44100.0f, 1);
        const int rows = Modulator::GetNumberOfParametersForSource(type);
        for (int i = 0; i < rows; ++i)
            for (int source : sources) slot->SetParameter(i, source, 0.05f * static_cast<float>(1 + (i + k) % 7));
        torva.SetModulator(k, slot);
    }
    std::string error;
    return loop.SetState(loop.Host().GetChunk(false), &error);
}

// The instance's state with its song sequencer's node put in its place.
bool EnterSongMode(TorvaTest::VST2TestHost& host)
{
    const std::vector<unsigned char> chunk = host.GetChunk(false);
    std::string text(chunk.begin(), chunk.end());
    const size_t from = text.find("<SongSequencer");
    const std::string close = "</SongSequencer>";
    const size_t to = text.find(close, from);
    if (from == std::string::npos || to == std::string::npos) return false;
    std::string song = "<SongSequencer name=\"Song\" version=\"1\" SongActive=\"true\" SongLoopEnabled=\"true\" "
                       "SongLoopEnd=\"4\"><Song name=\"Song\" version=\"1\">";
    for (int t = 0; t < 8; ++t)
    {
        song += "<SongTrack name=\"Track" + std::to_string(t) + "\" version=\"1\">";
        for (int i = 0; i < 64; ++i)
            song += "<SongPart name=\"Part" + std::to_string(i) + "\" version=\"1\" starttime=\"" +
                    std::to_string(0.0625 * i) + "\" length=\"0.0625\" patt=\"" + std::to_string(i % 24) +
                    "\" phase=\"0\"/>";
        song += "</SongTrack>";
    }
    song += "</Song></SongSequencer>";
    text.replace(from, to + close.size() - from, song);
    if (host.SetChunk(std::vector<unsigned char>(text.begin(), text.end()), false) <= 0) return false;
    const std::vector<unsigned char> back = host.GetChunk(false);
    return std::string(back.begin(), back.end()).find("SongActive=\"true\"") != std::string::npos;
}

void RunBlocks(benchmark::State& state, int32_t frames, Midi midi)
{
    const bool whole = midi == Midi::kWholeInstrument || midi == Midi::kWholeInstrumentSong;
    // The whole instrument is the linked one, whose model the benchmark
    // fills; the other cases drive the bundle.
    TorvaTest::VST2TestHost bundle;
    std::unique_ptr<TorvaRender::RenderLoop> linked;
    {
        QuietStandardError quiet;
        if (whole)
        {
            static const bool s_started = [] {
                InitializeSynthInfo();
                ISynthInfo::Get()->InitializeSynth(2400);
                return true;
            }();
            (void)s_started;
            TorvaRender::RenderSettings settings;
            settings.sampleRate = 44100;
            settings.blockSize = frames;
            linked = std::make_unique<TorvaRender::RenderLoop>(settings);
            std::string error;
            if (!linked->OpenLinked(&error) || !BuildWholeInstrument(*linked))
                return state.SkipWithError("no whole instrument");
        }
        else
        {
            if (!bundle.Load(TORVA2_BINARY) || !bundle.Instantiate()) return state.SkipWithError("no bundle");
            bundle.Start(44100.0f, frames);
        }
    }
    TorvaTest::VST2TestHost& host = linked ? linked->Host() : bundle;
    constexpr int kBlocks = 100000;
    std::vector<BlockTimes> blocks(kBlocks);
    if (midi == Midi::kWholeInstrumentSong && !EnterSongMode(host)) return state.SkipWithError("no song mode");
    if (whole) host.TimeInfo().flags |= kVstTransportPlaying;
    const auto fill = [&] {
        if (midi == Midi::kNone) return;
        host.ClearEvents();
        if (midi == Midi::kFullList || midi == Midi::kFullListAtOnce)
            for (int i = 0; i < 511; ++i)
                host.AddMidiEvent(midi == Midi::kFullList ? i * frames / 511 : 0, i % 2 ? 0x90 : 0xB0, static_cast<unsigned char>(36 + i % 64),
                                  static_cast<unsigned char>(1 + i % 126));
        else
            for (int i = 0; i < 80; ++i)
                host.AddMidiEvent(i * frames / 80, 0x90 + i % 8, static_cast<unsigned char>(36 + 10 + i % 54), 100);
        host.SendEvents();
        host.TimeInfo().ppqPos += frames * 2.0 / 44100.0;
    };
    for (int i = 0; i < 100; ++i)
    {
        fill();
        host.ProcessReplacing(frames); // warm-up
    }
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        TorvaTest::AllocationCounter counter;
        for (int b = 0; b < kBlocks; ++b)
        {
            const ThreadEvents before = ThreadEvents::Now();
            const double cpu = ThreadMicros();
            const Clock::time_point start = Clock::now();
            fill();
            host.ProcessReplacing(frames);
            const Clock::time_point end = Clock::now();
            BlockTimes& times = blocks[static_cast<size_t>(b)];
            times.cpu = ThreadMicros() - cpu;
            const ThreadEvents after = ThreadEvents::Now();
            times.wall = std::chrono::duration<double, std::micro>(end - start).count();
            times.faults = after.faults - before.faults;
            times.preemptions = after.preemptions - before.preemptions;
        }
        allocations = counter.Allocations() + counter.Frees();
    }
    ReportBlocks(state, blocks, frames);
    state.counters["allocations_and_frees"] = static_cast<double>(allocations);
    if (linked)
    {
        auto& torva = *static_cast<Torva*>(static_cast<AudioEffectX*>(host.Effect()->object));
        state.counters["voices"] = static_cast<double>(torva.GetVoiceManager()->GetSortedVoices().size());
        return;
    }
    bundle.Stop();
    bundle.Close();
}

void BM_EmptyBlock512(benchmark::State& state)
{
    RunBlocks(state, 512, Midi::kNone);
}
BENCHMARK(BM_EmptyBlock512)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_EmptyBlock32(benchmark::State& state)
{
    RunBlocks(state, 32, Midi::kNone);
}
BENCHMARK(BM_EmptyBlock32)->Iterations(1)->Unit(benchmark::kMillisecond);

// The idle block back to back, timed by the benchmark's own loop (the block
// medians above pay four clock and usage calls around each block). Range 1:
// the host keeps buffers of its largest block (0, 4,096 frames, so the 64
// outputs share cache sets) or of the block size (1).
void BM_IdleBlock(benchmark::State& state)
{
    const auto frames = static_cast<int32_t>(state.range(0));
    TorvaTest::VST2TestHost host(state.range(1) ? frames : TorvaTest::VST2TestHost::kMaxFrames);
    {
        QuietStandardError quiet;
        if (!host.Load(TORVA2_BINARY) || !host.Instantiate()) return state.SkipWithError("no bundle");
        host.Start(44100.0f, frames);
    }
    for (int i = 0; i < 1000; ++i) host.ProcessReplacing(frames);
    TorvaTest::AllocationCounter counter;
    for (auto _ : state) host.ProcessReplacing(frames);
    state.counters["allocations_and_frees"] = static_cast<double>(counter.Allocations() + counter.Frees());
    host.Stop();
    host.Close();
}
BENCHMARK(BM_IdleBlock)->ArgsProduct({{32, 512}, {0, 1}})->Repetitions(5)->ReportAggregatesOnly(true);

// What no idle block can skip, on the same host: the one pass over its 64
// outputs and 2 inputs that proves them +0, turning as the block turns where
// the outputs share cache sets. The block's cost above this is its own.
void BM_IdleBlockPassAlone(benchmark::State& state)
{
    const auto frames = static_cast<unsigned>(state.range(0));
    // The kernels the bundle picks on a processor with AVX.
    VFoundation::VAccelerate::SelectInstructionSetForTesting(1);
    TorvaTest::VST2TestHost host(state.range(1) ? static_cast<int>(frames) : TorvaTest::VST2TestHost::kMaxFrames);
    const float* outputs[64];
    const float* inputs[2] = {host.Input(0), host.Input(1)};
    for (int c = 0; c < 64; ++c) outputs[c] = host.Output(c);
    const bool share = ShareCacheSets(outputs, 64);
    const bool shareInputs = ShareCacheSets(inputs, 2);
    bool backward = false;
    bool all = true;
    for (auto _ : state)
    {
        backward = share && !backward;
        if (backward) all &= AllPositiveZero(inputs, 2, frames, true, shareInputs);
        all &= AllPositiveZero(outputs, 64, frames, backward, share);
        if (!backward) all &= AllPositiveZero(inputs, 2, frames, false, shareInputs);
        benchmark::DoNotOptimize(all);
        benchmark::ClobberMemory();
    }
    if (!all) state.SkipWithError("the buffers were not +0");
    state.counters["set"] = VFoundation::VAccelerate::GetSupportedInstructionSet().instructionSet;
    state.counters["share"] = share;
}
BENCHMARK(BM_IdleBlockPassAlone)->ArgsProduct({{32, 512}, {0, 1}})->Repetitions(5)->ReportAggregatesOnly(true);

// The idle block's look at its 64 outputs, laid out as the tests' host lays
// them (16 KiB apart, so they share cache sets): one output at a time (0),
// or one call over all with the SSE (1) or the AVX kernel (2), which on this
// layout read the outputs in turn below 64 samples and in pairs above;
// beside them the clear the look saves, one output at a time (3).
void BM_LookAtIdleOutputs(benchmark::State& state)
{
    const auto kernel = state.range(0);
    const auto frames = static_cast<unsigned>(state.range(1));
    if (kernel == 2 && !VFoundation::VAccelerate::SelectInstructionSetForTesting(1))
        return state.SkipWithError("no AVX");
    constexpr size_t kStride = 4096;
    std::vector<float> storage(64 * kStride + 16, 0.0f);
    float* outputs[64];
    for (size_t c = 0; c < 64; ++c) outputs[c] = storage.data() + c * kStride;
    bool all = true;
    for (auto _ : state)
    {
        if (kernel == 0)
            for (const float* output : outputs) all &= IsPositiveZero(output, frames);
        else if (kernel == 3)
            for (float* output : outputs) std::memset(output, 0, sizeof(float) * frames);
        else
            all &= kernel == 1 ? AllPositiveZeroSSE(outputs, 64, frames) : AllPositiveZeroAVX(outputs, 64, frames);
        benchmark::DoNotOptimize(all);
        benchmark::ClobberMemory();
    }
    if (!all) state.SkipWithError("the outputs were not +0");
}
BENCHMARK(BM_LookAtIdleOutputs)->ArgsProduct({{0, 1, 2, 3}, {16, 32, 64, 512}});

void BM_Block512With511Events(benchmark::State& state)
{
    RunBlocks(state, 512, Midi::kFullList);
}
BENCHMARK(BM_Block512With511Events)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Block512With511EventsAtOnce(benchmark::State& state)
{
    RunBlocks(state, 512, Midi::kFullListAtOnce);
}
BENCHMARK(BM_Block512With511EventsAtOnce)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WholeInstrument256(benchmark::State& state)
{
    RunBlocks(state, 256, Midi::kWholeInstrument);
}
BENCHMARK(BM_WholeInstrument256)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WholeInstrumentSong256(benchmark::State& state)
{
    RunBlocks(state, 256, Midi::kWholeInstrumentSong);
}
BENCHMARK(BM_WholeInstrumentSong256)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
