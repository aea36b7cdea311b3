// Building, copying, storing and restoring whole engines: what set-up, loads,
// undo snapshots and whole-state restores pay per engine.
#include "Engine.h"
#include "Layer.h"
#include "Pad.h"
#include "Paths.h"
#include "SwingTemplate.h"
#include "SerializationNode.h"
#include "VFoundationLibrary.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VFixedString;
using Q = Defines::QuellixSources;

namespace {

// Runs in a private data folder holding a default swing template, so that
// construction pays for finding and (after the first time) reusing it.
void StartOnce()
{
    // The static runs this once however many benchmarks call StartOnce. XDG_DATA_HOME has to be
    // set before the library starts and the template path is asked for, or the template would not
    // land in the private folder.
    static const bool started = [] {
        // A writable array, because mkdtemp replaces the X's in place.
        char folder[] = "/tmp/torva-kit-bench-XXXXXX";
        if (!::mkdtemp(folder)) return false;
        ::setenv("XDG_DATA_HOME", folder, 1);
        VFoundation::InitializeLibrary(false);
        SwingTemplate swing;
        swing.SetName(VFixedString<64>("Default"));
        swing.SaveToFile(SString(Paths::GetSwingTemplatePath(false).StdString() + "/Default.xml"));
        return true;
    }();
    (void)started;
}

// Every pad changed: a name, a link, a layer mode and all 116 parameter cells.
std::unique_ptr<Engine> MakeChangedEngine()
{
    auto engine = std::make_unique<Engine>(0, nullptr, nullptr);
    for (unsigned i = 0; i < Engine::kNumberOfPads; ++i)
    {
        Pad& pad = *engine->GetPadPtr(i);
        pad.SetName(VFixedString<64>::WithFormat("Hit %u", i));
        // The links form a ring: pad 0 points to 1 and pad 63 back to 0, so no pad links to
        // itself.
        pad.SetLink((i + 1) % 64, true);
        pad.SetLayerMode(Pad::kRoundRobin);
        for (int p = 0; p < Pad::kNumberOfPadParameters; ++p)
            for (int c = 0; c < Defines::kNumberOfQuellixSources; ++c)
                pad.SetParameter(static_cast<Pad::PadParameters>(p), c == 0 ? 0.3f : 0.1f, static_cast<Q>(c));
    }
    return engine;
}

void BM_EngineConstruction(benchmark::State& state)
{
    StartOnce();
    for (auto _ : state)
    {
        // The engine is also destroyed within the iteration, so the figure covers construction and
        // destruction.
        Engine engine(0, nullptr, nullptr);
        benchmark::DoNotOptimize(engine.GetPadPtr(63));
    }
}
BENCHMARK(BM_EngineConstruction)->Unit(benchmark::kMillisecond);

void BM_EngineCopyFrom(benchmark::State& state)
{
    StartOnce();
    // Made after StartOnce, since building an engine looks for the swing template.
    const std::unique_ptr<Engine> source = MakeChangedEngine();
    // One target serves all rounds, so from the second on the copy goes over an engine that
    // already holds the same values.
    Engine target(1, nullptr, nullptr);
    for (auto _ : state)
    {
        target.CopyFrom(*source, true);
        benchmark::DoNotOptimize(target.GetPadPtr(63));
    }
}
BENCHMARK(BM_EngineCopyFrom)->Unit(benchmark::kMillisecond);

void BM_EngineStore64ChangedPads(benchmark::State& state)
{
    StartOnce();
    const std::unique_ptr<Engine> engine = MakeChangedEngine();
    for (auto _ : state)
    {
        // A new tree for each round, as a reused one would gain another Engine child every time.
        // Building and freeing it are both timed.
        SerializationNode root("root", "", 1);
        root.AddChildNode(SString("Engine"), *engine);
        root.RemoveDefaultAttributes(true);
        benchmark::DoNotOptimize(root.GetChildCount());
    }
}
BENCHMARK(BM_EngineStore64ChangedPads)->Unit(benchmark::kMillisecond);

void BM_EngineRestore64ChangedPads(benchmark::State& state)
{
    StartOnce();
    const std::unique_ptr<Engine> engine = MakeChangedEngine();
    SerializationNode root("root", "", 1);
    root.AddChildNode(SString("Engine"), *engine);
    root.RemoveDefaultAttributes(true);
    // Looked up by the name given to AddChildNode above; the two must stay the same. The reference
    // points into root, which therefore has to outlive the loop.
    SerializationNode& node = *root.GetChildWithInstanceName(SString("Engine"));
    Engine target(0, nullptr, nullptr);
    for (auto _ : state)
    {
        // Only the restore is timed: the tree was built and stripped of defaults beforehand, and
        // every round reads the same node.
        target.Serialize(node, VFoundation::ISerializable::kSerializeRestore);
        benchmark::DoNotOptimize(target.GetPadPtr(63));
    }
}
BENCHMARK(BM_EngineRestore64ChangedPads)->Unit(benchmark::kMillisecond);

} // namespace
