// The master strip on the headless editor: its meter tick (target at most
// 10 us) and building an undo entry with its description (at most 5 us).
#include "CtrlKnob.h"
#include "EditorMixerMasterChannel.h"
#include "CtrlMultiChannelDBMeter.h"
#include "HeadlessEditor.h"
#include "UndoObject.h"

#include <benchmark/benchmark.h>

namespace {

using VFoundation::VObjectRef;

void BM_MasterStripTick(benchmark::State& state)
{
    TorvaBench::HeadlessEditor& editor = TorvaBench::HeadlessEditor::Shared();
    auto strip = VFoundation::MakeRef<EditorMixerMasterChannel>();
    strip->SetDelegate(&editor.Instrument());
    strip->SetRect(0, 0, 84, 260);
    editor.Root().AddChild(strip.get());
    for (auto _ : state) strip->ATC_Tick();
    // 2 when the ticks fed the meter (the strip counted as shown).
    state.counters["meter_channels"] = benchmark::Counter(static_cast<double>(strip->GetMeter()->GetChannels().size()));
    editor.Root().RemoveChild(strip.get());
}
BENCHMARK(BM_MasterStripTick)->Unit(benchmark::kMicrosecond);

void BM_MasterStripUndoEntry(benchmark::State& state)
{
    auto strip = VFoundation::MakeRef<EditorMixerMasterChannel>();
    strip->SetDelegate(&TorvaBench::HeadlessEditor::Shared().Instrument());
    if (!strip->GetPitchKnob())
    {
        state.SkipWithError("the strip skin did not load");
        return;
    }
    float value = 0.0f;
    for (auto _ : state)
    {
        value = value > 0.99f ? 0.0f : value + 0.01f;
        VObjectRef<UndoObject> entry = strip->GetUndoObject(strip->GetPitchKnob(), value);
        benchmark::DoNotOptimize(entry.get());
    }
}
BENCHMARK(BM_MasterStripUndoEntry)->Unit(benchmark::kMicrosecond);

} // namespace
