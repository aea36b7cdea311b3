// The whole state of an instance whose 8 engines hold one layer on each of
// their 64 pads (512 layers, no samples, each away from its defaults): preset save and load, getChunk,
// and setChunk with how long it keeps the audio side silent. And a large
// project through the host chunk: every engine's 24 patterns with 16 tracks
// of 256 steps, all on.
#include "ISynthInfo.h"
#include "Layer.h"
#include "Pad.h"
#include "Step.h"
#include "StepPattern.h"
#include "Track.h"
#include "SynthInfo.h"
#include "Torva.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Measures saving and restoring the full state of an instrument, through preset files and through
// host chunks. Two fixtures are built on first use and then kept: LayeredInstance with many
// layers, LargeProject with many steps. Both create the instrument with this callback, which
// answers 2400 to the version question and 0 to everything else. The restoring benchmarks first
// take a save, then restore it repeatedly and run the editor's message handling outside the
// timing. BM_SetChunk adds a second thread that watches the lock flag.
intptr_t Host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

class LayeredInstance
{
public:
    LayeredInstance()
    {
        // mkdtemp rewrites the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char folder[] = "/tmp/torva-state-bench-XXXXXX";
        if (::mkdtemp(folder)) m_folder = folder;
        ::setenv("XDG_DATA_HOME", m_folder.c_str(), 1);
        InitializeSynthInfo();
        ISynthInfo::Get()->InitializeSynth(2400);
        m_effect = ISynthInfo::Get()->NewSynth(&Host)->getAeffect();
        // A cast from void* adjusts no address, so the pointer goes back to AudioEffectX first;
        // the second cast then applies whatever offset that base has inside Torva.
        m_torva = static_cast<Torva*>(static_cast<AudioEffectX*>(m_effect->object));
        auto* delegate = static_cast<ILayerSerializationDelegate*>(m_torva);
        for (int e = 0; e < Torva::kNumEngines; ++e)
            for (int p = 0; p < 64; ++p)
            {
                VFoundation::VObjectRef<Layer> incoming =
                    VFoundation::MakeRef<Layer>(e, p, 0, delegate, m_torva->GetSongInfo());
                // Away from its defaults, so that it is stored.
                incoming->SetGain(0.5f);
                // Declared inside the loop, so whatever reference the swap leaves here is released
                // before the next pad.
                VFoundation::VObjectRef<Layer> outgoing;
                m_torva->GetPadPtr(e, p)->SwapLayer(0, incoming, outgoing);
                m_torva->GetPadPtr(e, p)->SetName(VFoundation::VFixedString<64>("Bench"));
            }
    }
    Torva& Instrument() { return *m_torva; }
    std::string Preset() const { return m_folder + "/Bench.torva"; }
    // What restores hand to the editor side is released here.
    void Drain() { m_torva->GetMessagePort()->ProcessEditorMessages(); }

    static LayeredInstance& Shared()
    {
        // Allocated and never deleted, so no instrument is torn down during static destruction at
        // process exit.
        static LayeredInstance* instance = new LayeredInstance;
        return *instance;
    }

private:
    // Stays /tmp when mkdtemp fails, so Preset() still yields a usable path.
    std::string m_folder = "/tmp";
    AEffect* m_effect = nullptr;
    Torva* m_torva = nullptr;
};

void BM_WholeStateSave(benchmark::State& state)
{
    LayeredInstance& instance = LayeredInstance::Shared();
    const VFoundation::SString path(instance.Preset());
    // The second argument of Serialize picks the direction: false saves, true loads. Each pass
    // overwrites the same file.
    for (auto _ : state)
        if (!instance.Instrument().Serialize(path, false, false)) state.SkipWithError("save failed");
}
// Real time counts waits on the disk and on other threads, which the CPU time of the calling
// thread would leave out.
BENCHMARK(BM_WholeStateSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WholeStateLoad(benchmark::State& state)
{
    LayeredInstance& instance = LayeredInstance::Shared();
    const VFoundation::SString path(instance.Preset());
    // Saving here lets the load benchmark run alone, for instance under a filter, without relying
    // on BM_WholeStateSave having written the file.
    instance.Instrument().Serialize(path, false, false);
    for (auto _ : state)
    {
        if (!instance.Instrument().Serialize(path, true, false)) state.SkipWithError("load failed");
        state.PauseTiming();
        // Runs after each load but off the clock, so the figure is the load alone and posted work
        // does not pile up over the passes.
        instance.Drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WholeStateLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GetChunk(benchmark::State& state)
{
    LayeredInstance& instance = LayeredInstance::Shared();
    int32_t size = 0;
    for (auto _ : state)
    {
        // The instrument supplies the memory behind this pointer; nothing here frees it.
        void* data = nullptr;
        size = instance.Instrument().getChunk(&data, false);
        benchmark::DoNotOptimize(data);
    }
    state.counters["bytes"] = size;
}
BENCHMARK(BM_GetChunk)->Unit(benchmark::kMillisecond)->UseRealTime();

// The longest time the synth-thread-locked flag stayed raised, seen by a
// thread that watches it as an audio block would.
void BM_SetChunk(benchmark::State& state)
{
    LayeredInstance& instance = LayeredInstance::Shared();
    Torva& torva = instance.Instrument();
    void* data = nullptr;
    const int32_t size = torva.getChunk(&data, false);
    // A private copy, so the bytes being restored do not depend on the instrument's own chunk
    // memory while setChunk runs.
    const std::string chunk(static_cast<const char*>(data), static_cast<size_t>(size));
    std::atomic<bool> stop{false};
    std::atomic<double> held{0.0};
    // Spins without sleeping, so it occupies a core for the whole run. It does not know about
    // PauseTiming: a hold during Drain() would count too.
    std::thread watcher([&] {
        double longest = 0.0;
        while (!stop.load(std::memory_order_relaxed))
        {
            if (!torva.IsSynthThreadLocked()) continue;
            // The clock starts when the watcher first sees the flag, so a hold that falls between
            // two polls goes unseen.
            const Clock::time_point start = Clock::now();
            while (torva.IsSynthThreadLocked()) {}
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            // Keeps the maximum: holds of 0.8, 1.3 and 0.9 ms leave 0.8, 1.3 and 1.3 in turn.
            if (ms > longest) longest = ms;
            held.store(longest);
        }
    });
    for (auto _ : state)
    {
        // Any return other than the full size counts as a failed restore. The const_cast is there
        // because setChunk takes a non-const pointer.
        if (torva.setChunk(const_cast<char*>(chunk.data()), size, false) != size) state.SkipWithError("restore failed");
        state.PauseTiming();
        instance.Drain();
        state.ResumeTiming();
    }
    // The join must come before the read of held, so that the last hold is in it, and before the
    // locals captured by reference go out of scope.
    stop = true;
    watcher.join();
    state.counters["held_ms_max"] = held.load();
}
BENCHMARK(BM_SetChunk)->Unit(benchmark::kMillisecond)->UseRealTime();

// 8 engines x 24 patterns x 16 tracks x 256 steps, every step on with two
// graphs set: some 80 MB, past the size cap of ordinary files.
class LargeProject
{
public:
    LargeProject()
    {
        InitializeSynthInfo();
        ISynthInfo::Get()->InitializeSynth(2400);
        m_effect = ISynthInfo::Get()->NewSynth(&Host)->getAeffect();
        m_torva = static_cast<Torva*>(static_cast<AudioEffectX*>(m_effect->object));
        for (int e = 0; e < Torva::kNumEngines; ++e)
            for (int p = 0; p < 24; ++p)
            {
                // Comes before the step loop, which reaches index 255 on each track and so needs
                // 256 steps allocated.
                m_torva->GetPattern(e, p)->AllocateAllTracks(256);
                for (int t = 0; t < 16; ++t)
                    for (unsigned s = 0; s < 256; ++s)
                    {
                        Step* step = m_torva->GetTrackPtr(e, p, t)->GetStep(s);
                        step->SetStepOn();
                        // Volume runs from 0.25 at step 0 to 0.505 at step 255, and pan from 0.75
                        // on track 0 to 0.735 on track 15, so neighbouring steps and tracks store
                        // different values.
                        step->SetGraphStatus(Step::Volume, 0.25f + 0.001f * static_cast<float>(s));
                        step->SetGraphStatus(Step::Pan, 0.75f - 0.001f * static_cast<float>(t));
                    }
            }
    }
    Torva& Instrument() { return *m_torva; }
    static LargeProject& Shared()
    {
        static LargeProject* project = new LargeProject;
        return *project;
    }

private:
    AEffect* m_effect = nullptr;
    Torva* m_torva = nullptr;
};

void BM_LargeProjectGetChunk(benchmark::State& state)
{
    Torva& torva = LargeProject::Shared().Instrument();
    int32_t size = 0;
    for (auto _ : state)
    {
        void* data = nullptr;
        size = torva.getChunk(&data, false);
        benchmark::DoNotOptimize(data);
    }
    state.counters["bytes"] = size;
}
// Five fixed passes replace the library's own search for an iteration count, which keeps the run
// short with a chunk this large.
BENCHMARK(BM_LargeProjectGetChunk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_LargeProjectSetChunk(benchmark::State& state)
{
    Torva& torva = LargeProject::Shared().Instrument();
    void* data = nullptr;
    const int32_t size = torva.getChunk(&data, false);
    // Copied before the loop, so the second large buffer is not part of the measured time.
    const std::string chunk(static_cast<const char*>(data), static_cast<size_t>(size));
    for (auto _ : state)
    {
        if (torva.setChunk(const_cast<char*>(chunk.data()), size, false) != size) state.SkipWithError("restore failed");
        state.PauseTiming();
        // The same step as LayeredInstance::Drain(), also kept off the clock.
        torva.GetMessagePort()->ProcessEditorMessages();
        state.ResumeTiming();
    }
    state.counters["bytes"] = size;
}
BENCHMARK(BM_LargeProjectSetChunk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
