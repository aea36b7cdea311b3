// The audio block of the bundle through the tests' host at 44.1 kHz: the
// mean, 99.9th percentile and worst of 100,000 blocks of an empty
// instrument, the fixed cost per 32-sample sub-block, the first pass of a
// full MIDI list, and the allocations after warm-up.
#include "AllocationCounter.h"
#include "StderrCapture.h"
#include "VST2TestHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

using TorvaTest::QuietStandardError;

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
    // block (64 plain, 16 on pads meant to be filtered) while all 8 engines
    // sequence. Until voices and the step sequencer are built, this measures
    // the block's own share of that load.
    kWholeInstrument,
    // The same in song mode: 8 tracks of 64 parts under a 4-QN internal loop,
    // so the block also cues part starts, stops and loop wraps.
    kWholeInstrumentSong,
};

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
    TorvaTest::VST2TestHost host;
    {
        QuietStandardError quiet;
        if (!host.Load(TORVA2_BINARY) || !host.Instantiate()) return state.SkipWithError("no bundle");
        host.Start(44100.0f, frames);
    }
    constexpr int kBlocks = 100000;
    std::vector<double> micros(kBlocks);
    if (midi == Midi::kWholeInstrumentSong && !EnterSongMode(host)) return state.SkipWithError("no song mode");
    const bool whole = midi == Midi::kWholeInstrument || midi == Midi::kWholeInstrumentSong;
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
                host.AddMidiEvent(i * frames / 80, 0x90 + i % 8, static_cast<unsigned char>(36 + i % 64), 100);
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
            const Clock::time_point start = Clock::now();
            fill();
            host.ProcessReplacing(frames);
            micros[static_cast<size_t>(b)] = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        }
        allocations = counter.Allocations() + counter.Frees();
    }
    std::vector<double> sorted = micros;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0.0;
    for (double m : micros) sum += m;
    const double mean = sum / kBlocks;
    state.counters["mean_us"] = mean;
    state.counters["median_us"] = sorted[kBlocks / 2];
    state.counters["p99.9_us"] = sorted[static_cast<size_t>(kBlocks * 0.999)];
    state.counters["worst_us"] = sorted.back();
    state.counters["per_subblock_us"] = mean / ((frames + 31) / 32);
    state.counters["allocations_and_frees"] = static_cast<double>(allocations);
    state.counters["worst_of_period"] = sorted.back() / (frames * 1e6 / 44100.0);
    host.Stop();
    host.Close();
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
