// The song sequencer's cueing on an instance made in process: 8 tracks of
// 512 parts of 8 ticks each with the internal loop wrapping inside a 256-sample block, and
// the block after it that comes back inside the loop. Each block cues, cuts
// at its changes, carries them out (the pattern handlers' stand-ins do
// nothing) and ends as the main object does.
#include "ISynthInfo.h"
#include "SongSequencer.h"
#include "StderrCapture.h"
#include "SynthInfo.h"
#include "TimeInfo.h"
#include "Torva.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

intptr_t Host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

Torva& SongInstance()
{
    static Torva* instance = [] {
        TorvaTest::QuietStandardError quiet;
        InitializeSynthInfo();
        ISynthInfo::Get()->InitializeSynth(2400);
        AEffect* effect = ISynthInfo::Get()->NewSynth(&Host)->getAeffect();
        Torva* torva = static_cast<Torva*>(static_cast<AudioEffectX*>(effect->object));
        SongSequencer& song = *torva->GetSongEditorDelegate();
        for (unsigned t = 0; t < 8; ++t)
        {
            std::vector<SongPart> parts(SongTrack::kReservedParts);
            for (size_t i = 0; i < parts.size(); ++i)
                parts[i].Init(static_cast<uint32_t>(i % 24), static_cast<double>(i) / 120.0, 1.0 / 120.0, 0.0);
            song.GetSong().GetTrack(t)->CopyPartsFrom(parts);
        }
        song.SetActive(true);
        song.SetInternalLoopRange(0.0, 4.0, false);
        song.SetInternalLoopActive(true);
        TimeInfo& time = const_cast<TimeInfo&>(*torva->GetTimeInfo());
        time.SetSampleRate(44100.0f);
        time.SetTempo(120.0);
        time.SetPlaying(true);
        return torva;
    }();
    return *instance;
}

void Block(SongSequencer& song, double position, unsigned frames)
{
    song.ProcessStartOfBlock(position, frames, 0);
    for (unsigned start = 0; start < frames;)
    {
        const unsigned end = song.ComputeBlockEnd(start, std::min(start + 32, frames));
        song.Process(start, end);
        start = end;
    }
    song.ProcessEndOfBlock(frames);
}

void BM_CueEightFullTracksAcrossTheLoopEnd256(benchmark::State& state)
{
    Torva& torva = SongInstance();
    SongSequencer& song = *torva.GetSongEditorDelegate();
    constexpr unsigned kFrames = 256;
    constexpr double kSpan = kFrames / 22050.0;
    const double beforeEnd = 4.0 - kSpan / 2.0; // the wrap falls mid-block
    for (auto _ : state)
    {
        Block(song, beforeEnd, kFrames);
        Block(song, beforeEnd + kSpan, kFrames); // folded back inside
    }
    state.counters["us_per_block"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 2.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CueEightFullTracksAcrossTheLoopEnd256)->Unit(benchmark::kMicrosecond);

// The cueing alone: the changes are dropped (as a transport stop drops them)
// instead of carried out, so the gates stay closed and every block cues its
// parts again: more cueing than a playing song does.
void BM_CueOnlyEightFullTracksAcrossTheLoopEnd256(benchmark::State& state)
{
    Torva& torva = SongInstance();
    SongSequencer& song = *torva.GetSongEditorDelegate();
    constexpr unsigned kFrames = 256;
    constexpr double kSpan = kFrames / 22050.0;
    const double beforeEnd = 4.0 - kSpan / 2.0;
    for (auto _ : state)
    {
        song.ProcessStartOfBlock(beforeEnd, kFrames, 0);
        benchmark::DoNotOptimize(song.GetNumberOfQueuedChanges());
        song.ProcessTransportChange(false);
        song.ProcessStartOfBlock(beforeEnd + kSpan, kFrames, 0);
        benchmark::DoNotOptimize(song.GetNumberOfQueuedChanges());
        song.ProcessTransportChange(false);
    }
    state.counters["us_per_block"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 2.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CueOnlyEightFullTracksAcrossTheLoopEnd256)->Unit(benchmark::kMicrosecond);

} // namespace
