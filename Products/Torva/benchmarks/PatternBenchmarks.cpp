// Loading a bank of 24 full patterns from XML, and writing a large pattern
// as a standard MIDI file.

#include "BindingMap.h"
#include "MIDIMap.h"
#include "SerializationNode.h"
#include "StepPattern.h"
#include "VXMLFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

using VFoundation::MakeRef;
using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VObjectRef;

std::string TempFile(const char* name)
{
    return "/tmp/torva-bench-" + std::to_string(getpid()) + "-" + name;
}

// 64 tracks of n steps, one step in `every` on (all by default), each with a
// velocity and a pan of its own.
VObjectRef<StepPattern> FullPattern(unsigned n, unsigned every = 1)
{
    VObjectRef<StepPattern> p = MakeRef<StepPattern>();
    p->AllocateAllTracks(n);
    for (unsigned t = 0; t < StepPattern::kMaxTracks; ++t)
        for (unsigned s = 0; s < n; s += every)
        {
            Step& step = *p->GetTrackPtr(t)->GetStep(static_cast<int>(s));
            step.SetStepOn();
            step.SetGraphStatus(Step::Volume, 0.3f + (s % 7) * 0.1f);
            step.SetGraphStatus(Step::Pan, (t % 5) * 0.2f);
        }
    return p;
}

// The bank file; range(0) 1 restores the patterns, 0 only parses; one step
// in range(1) is on.
void BM_LoadBankOf24Patterns(benchmark::State& state)
{
    const bool restore = state.range(0) != 0;
    const std::string path = TempFile("bank.xml");
    {
        VObjectRef<StepPattern> p = FullPattern(64, static_cast<unsigned>(state.range(1)));
        SerializationNode root("root", "", 1);
        for (int i = 0; i < 24; ++i) root.AddChildNode(SString(("StepPattern" + std::to_string(i)).c_str()), *p);
        root.RemoveDefaultAttributes(true);
        VFoundation::VXMLFile::Save(SString(path), root);
    }
    for (auto _ : state)
    {
        SerializationNode root;
        VFoundation::VXMLFile::Load(SString(path), root);
        for (int i = 0; restore && i < 24; ++i)
        {
            VObjectRef<StepPattern> p = MakeRef<StepPattern>(nullptr, static_cast<unsigned>(i));
            root.RestoreChildNode(SString(("StepPattern" + std::to_string(i)).c_str()), *p);
            benchmark::DoNotOptimize(p.get());
        }
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_LoadBankOf24Patterns)
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, 4})
    ->Args({0, 4})
    ->Unit(benchmark::kMillisecond);

void BM_WritePatternAsMIDIFile(benchmark::State& state)
{
    VObjectRef<StepPattern> p = FullPattern(256);
    p->SetNumberOfSteps(256, false);
    MIDIMap map;
    BindingMap bindings(nullptr, 128, nullptr, nullptr);
    const std::string path = TempFile("pattern.mid");
    for (auto _ : state)
        benchmark::DoNotOptimize(StepPattern::SaveToMIDIFile(VFoundation::VString(path.c_str()), *p, nullptr, 120.0,
                                                             4, 4, 1.0, nullptr, 0.0, &map, &bindings));
    std::remove(path.c_str());
}
BENCHMARK(BM_WritePatternAsMIDIFile)->Unit(benchmark::kMillisecond);

} // namespace
