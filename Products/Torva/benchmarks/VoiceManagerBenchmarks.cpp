// The voice manager through the linked instrument at 48 kHz, block by block
// through processReplacing: the worst and the 99.9th-percentile block time
// over 100,000 blocks against the period, for 64 plain and 16 filtered
// voices, the two grouping extremes, a cut every 7 samples, the tails of
// released filtered voices, and the allocations after warm-up. The sounds are
// written by sox at start-up.
#include "AllocationCounter.h"
#include "AudioFileManager.h"
#include "Engine.h"
#include "EngineState.h"
#include "ISynthInfo.h"
#include "Layer.h"
#include "Pad.h"
#include "RenderLoop.h"
#include "StderrCapture.h"
#include "ToolRunner.h"
#include "Torva.h"
#include "VoiceManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using VFoundation::MakeRef;
using VFoundation::VObjectRef;

constexpr int kRate = 48000;

std::string Sound(const std::string& name, const std::string& seconds)
{
    const std::string path = TestTools::TempPath(name);
    TestTools::Run({"/usr/bin/sox", "-n", "-r", std::to_string(kRate), "-c", "2", "-b", "16", path, "synth", seconds,
                    "pinknoise", "vol", "0.3"});
    return path;
}

struct Layout
{
    int engines = 1;
    int pads = 64;
    int layersPerPad = 1;
    int filtered = 16; // of the pads, the last ones
    int cutMode = Layer::BySelf;
    // Off: the host plays while no engine's pattern is powered.
    bool patternsPowered = true;
};

// Per block: the events of the block (first sample of the block given).
using Events = std::function<void(TorvaTest::VST2TestHost&, int64_t, int32_t)>;

void RunBlocks(benchmark::State& state, int32_t frames, int rate, const Layout& layout, const Events& events,
               int blocks = 100000)
{
    TorvaRender::RenderSettings settings;
    settings.sampleRate = rate;
    settings.blockSize = frames;
    // The libraries stay up for the process: each loop opens and closes only
    // its own instance.
    static const bool s_started = [] {
        InitializeSynthInfo();
        ISynthInfo::Get()->InitializeSynth(2400);
        return true;
    }();
    (void)s_started;
    TorvaRender::RenderLoop loop(settings);
    {
        TorvaTest::QuietStandardError quiet;
        std::string error;
        if (!loop.OpenLinked(&error)) return state.SkipWithError(error.c_str());
    }
    auto& torva = *static_cast<Torva*>(static_cast<AudioEffectX*>(loop.Host().Effect()->object));
    static const std::string path = Sound("bench-voice.wav", "4");
    const VObjectRef<AudioFile> file = torva.GetAudioFileManager()->LoadSample(VFoundation::SString(path.c_str()), true, false);
    if (!file) return state.SkipWithError("no sound");
    for (int e = 0; e < layout.engines; ++e)
        for (int p = 0; p < layout.pads; ++p)
            for (int l = 0; l < layout.layersPerPad; ++l)
            {
                VObjectRef<Layer> layer = MakeRef<Layer>(e, p, l, static_cast<ILayerSerializationDelegate*>(&torva),
                                                         torva.GetSongInfo());
                layer->SetAudioFile(file, true);
                layer->SetLayerCutMode(layout.cutMode);
                // Held for the whole sound, so voices overlap as the cases count them.
                layer->SetLayerParameter(Layer::AmpEnvSustain, 1.0f, Defines::ActualParameter);
                layer->SetLayerParameter(Layer::AmpEnvHold, 1.0f, Defines::ActualParameter);
                if (p >= layout.pads - layout.filtered)
                {
                    layer->SetLayerParameter(Layer::FilterActive, 1.0f, Defines::ActualParameter);
                    layer->SetLayerParameter(Layer::FilterCutoff, 0.4f, Defines::ActualParameter);
                    layer->SetLayerParameter(Layer::FilterResonance, 0.7f, Defines::ActualParameter);
                }
                VObjectRef<Layer> out;
                torva.GetPadPtr(e, p)->SwapLayer(static_cast<unsigned>(l), layer, out);
            }
    std::string error;
    if (!loop.SetState(loop.Host().GetChunk(false), &error)) return state.SkipWithError(error.c_str());
    if (!layout.patternsPowered)
        for (int e = 0; e < 8; ++e) torva.GetEngine(e)->GetEngineState().SetPatternPower(false);
    // TORVA_STEADY_OFF=1: every block walks its voices sub-block by sub-block, to compare.
    if (const char* off = std::getenv("TORVA_STEADY_OFF"); off && *off == '1')
        torva.GetVoiceManager()->SetSteadyBlocksAllowed(false);

    TorvaTest::VST2TestHost& host = loop.Host();
    int64_t position = 0;
    const auto block = [&] {
        // The host plays at 120 BPM.
        VstTimeInfo& info = host.TimeInfo();
        info.sampleRate = rate;
        info.samplePos = static_cast<double>(position);
        info.tempo = 120.0;
        info.ppqPos = info.samplePos * 2.0 / rate;
        info.timeSigNumerator = 4;
        info.timeSigDenominator = 4;
        info.flags = kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid | kVstTransportPlaying;
        host.ClearEvents();
        events(host, position, frames);
        host.SendEvents();
        host.ProcessReplacing(frames);
        position += frames;
    };
    for (int i = 0; i < 2 * kRate / frames + 100; ++i) block(); // warm-up: every pool used once
    std::vector<double> micros(static_cast<size_t>(blocks));
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        TorvaTest::AllocationCounter counter;
        for (int b = 0; b < blocks; ++b)
        {
            const Clock::time_point start = Clock::now();
            block();
            micros[static_cast<size_t>(b)] = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        }
        allocations = counter.Allocations() + counter.Frees();
    }
    std::vector<double> sorted = micros;
    std::sort(sorted.begin(), sorted.end());
    const double period = frames * 1e6 / rate;
    state.counters["median_us"] = sorted[sorted.size() / 2];
    state.counters["p99.9_us"] = sorted[static_cast<size_t>(static_cast<double>(sorted.size()) * 0.999)];
    state.counters["worst_us"] = sorted.back();
    state.counters["p99.9_of_period"] = state.counters["p99.9_us"] / period;
    state.counters["worst_of_period"] = sorted.back() / period;
    state.counters["voices"] = static_cast<double>(torva.GetVoiceManager()->GetSortedVoices().size());
    state.counters["steady_blocks"] = static_cast<double>(torva.GetVoiceManager()->GetSteadyBlockCount());
    state.counters["allocations_and_frees"] = static_cast<double>(allocations);
}

// Every pad of every engine hit once a second, spread over the second.
Events EveryPadEachSecond(const Layout& layout, int rate)
{
    return [layout, rate](TorvaTest::VST2TestHost& host, int64_t at, int32_t frames) {
        const int notes = layout.engines * layout.pads;
        const int64_t spacing = rate / notes;
        for (int n = 0; n < notes; ++n)
        {
            const int64_t when = n * spacing;
            const int64_t offset = (when - at % rate + rate) % rate;
            if (offset < frames)
                host.AddMidiEvent(static_cast<int32_t>(offset), static_cast<unsigned char>(0x90 + n / layout.pads),
                                  static_cast<unsigned char>(36 + n % layout.pads), 100);
        }
    };
}

// Each pad retriggered every 2 s (its 4 s sound cut by its next hit), and 16
// plain pads hit again in between: 64 plain, 16 filtered.
void HitSixtyFourPads(TorvaTest::VST2TestHost& host, int64_t at, int32_t frames)
{
        for (int n = 0; n < 80; ++n)
        {
            const int64_t when = n < 64 ? n * (2 * kRate / 64) : (n - 64) * (2 * kRate / 64) + kRate;
            const int64_t offset = (when - at % (2 * kRate) + 2 * kRate) % (2 * kRate);
            if (offset < frames)
                host.AddMidiEvent(static_cast<int32_t>(offset), 0x90, static_cast<unsigned char>(36 + (n < 64 ? n : n - 64)), 100);
        }
}

void BM_Plain64Filtered16At256(benchmark::State& state)
{
    // Engine 0's 64 pads: 48 plain, 16 filtered; 16 of the plain ones doubled.
    const Layout layout{1, 64, 1, 16, Layer::BySelf};
    RunBlocks(state, 256, kRate, layout, HitSixtyFourPads);
}
BENCHMARK(BM_Plain64Filtered16At256)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same with no pattern powered, so the blocks between hits are steady.
void BM_Plain64Filtered16At256Unpowered(benchmark::State& state)
{
    Layout layout{1, 64, 1, 16, Layer::BySelf};
    layout.patternsPowered = false;
    RunBlocks(state, 256, kRate, layout, HitSixtyFourPads);
}
BENCHMARK(BM_Plain64Filtered16At256Unpowered)->Iterations(1)->Unit(benchmark::kMillisecond);

// Sixteen pads hit once, then ringing their 4 s with no pattern powered.
void BM_SixteenVoicesRingingUnpowered(benchmark::State& state)
{
    Layout layout{1, 16, 1, 0, Layer::BySelf};
    layout.patternsPowered = false;
    RunBlocks(state, 512, kRate, layout, [](TorvaTest::VST2TestHost& host, int64_t at, int32_t) {
        if (at % (4 * kRate) < 512)
            for (int p = 0; p < 16; ++p) host.AddMidiEvent(p, 0x90, static_cast<unsigned char>(36 + p), 100);
    }, 20000);
}
BENCHMARK(BM_SixteenVoicesRingingUnpowered)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_GroupingOneLayer128Voices(benchmark::State& state)
{
    const Layout layout{1, 1, 1, 0, Layer::NotCut};
    RunBlocks(state, 256, kRate, layout, [](TorvaTest::VST2TestHost& host, int64_t at, int32_t frames) {
        // A note every 1,500 samples: 128 voices of 4 s overlap, the oldest stolen.
        for (int64_t s = (1500 - at % 1500) % 1500; s < frames; s += 1500) host.AddMidiEvent(static_cast<int32_t>(s), 0x90, 36, 100);
    }, 20000);
}
BENCHMARK(BM_GroupingOneLayer128Voices)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Grouping128LayerAndPadStages(benchmark::State& state)
{
    const Layout layout{2, 64, 1, 0, Layer::BySelf};
    RunBlocks(state, 256, kRate, layout, EveryPadEachSecond(layout, kRate), 20000);
}
BENCHMARK(BM_Grouping128LayerAndPadStages)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ACutEvery7Samples(benchmark::State& state)
{
    const Layout layout{1, 4, 1, 0, Layer::ByPad};
    RunBlocks(state, 256, kRate, layout, [](TorvaTest::VST2TestHost& host, int64_t at, int32_t frames) {
        for (int64_t s = (7 - at % 7) % 7; s < frames; s += 7)
            host.AddMidiEvent(static_cast<int32_t>(s), 0x90, 36, 100);
    }, 20000);
}
BENCHMARK(BM_ACutEvery7Samples)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same 16 filtered voices with signal, and after they all released while
// their filters ring into silence (denormals are flushed in the block).
void BM_FilteredVoicesWithSignal(benchmark::State& state)
{
    const Layout layout{1, 16, 1, 16, Layer::BySelf};
    RunBlocks(state, 256, kRate, layout, EveryPadEachSecond(layout, kRate), 20000);
}
BENCHMARK(BM_FilteredVoicesWithSignal)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FilteredVoicesRingingOut(benchmark::State& state)
{
    const Layout layout{1, 16, 1, 16, Layer::BySelf};
    // One hit each at the start, then nothing: the samples end after 4 s and
    // the blocks after that run the emptied buses.
    RunBlocks(state, 256, kRate, layout, [](TorvaTest::VST2TestHost& host, int64_t at, int32_t) {
        if (at == 0)
            for (int p = 0; p < 16; ++p) host.AddMidiEvent(p, 0x90, static_cast<unsigned char>(36 + p), 100);
    }, 20000);
}
BENCHMARK(BM_FilteredVoicesRingingOut)->Iterations(1)->Unit(benchmark::kMillisecond);

// No allocation at any block size and rate (counted, not timed).
void BM_AllocationsAcrossBlockSizesAndRates(benchmark::State& state)
{
    const auto frames = static_cast<int32_t>(state.range(0));
    const auto rate = static_cast<int>(state.range(1));
    const Layout layout{1, 64, 2, 16, Layer::BySelf};
    RunBlocks(state, frames, rate, layout, EveryPadEachSecond(layout, rate), std::max(200, 48000 / frames));
}
BENCHMARK(BM_AllocationsAcrossBlockSizesAndRates)
    ->ArgsProduct({{1, 32, 256, 4096}, {44100, 96000, 192000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
