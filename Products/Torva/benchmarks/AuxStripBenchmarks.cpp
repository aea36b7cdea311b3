// The aux strip of bus 1 on the headless editor: building one undo entry
// (target at most 5 us), the meter tick (at most 10 us) and a layout applied
// on a height change across a threshold (at most 0.3 ms).
#include "CtrlSlider.h"
#include "EditorMixerAuxChannel.h"
#include "CtrlMultiChannelDBMeter.h"
#include "HeadlessEditor.h"
#include "Paths.h"
#include "SerializationNode.h"
#include "UndoObject.h"
#include "VXMLFile.h"

#include <benchmark/benchmark.h>

namespace {

using VFoundation::SString;
using VFoundation::VObjectRef;

VObjectRef<EditorMixerAuxChannel> BuildStrip()
{
    Torva& torva = TorvaBench::HeadlessEditor::Shared().Instrument();
    SString path = Paths::GetResourcePath();
    path.AppendPathComponent("Mixer");
    path.AppendPathComponent("AuxChannel.skin");
    VFoundation::SerializationNode node(SString("root"), SString(), 1);
    if (!VFoundation::VXMLFile::Load(path, node)) return {};
    auto strip = VFoundation::MakeRef<EditorMixerAuxChannel>();
    strip->LoadSkin(node);
    strip->SetID(0);
    strip->SetDelegate(&torva);
    strip->SetRect(0, 0, 84, 260);
    return strip;
}

void BM_AuxStripUndoEntry(benchmark::State& state)
{
    VObjectRef<EditorMixerAuxChannel> strip = BuildStrip();
    if (!strip || !strip->GetGainSlider())
    {
        state.SkipWithError("the strip skin did not load");
        return;
    }
    for (auto _ : state)
    {
        VObjectRef<UndoObject> entry = strip->GetUndoObject(strip->GetGainSlider());
        benchmark::DoNotOptimize(entry.get());
    }
}
BENCHMARK(BM_AuxStripUndoEntry)->Unit(benchmark::kMicrosecond);

void BM_AuxStripTick(benchmark::State& state)
{
    TorvaBench::HeadlessEditor& editor = TorvaBench::HeadlessEditor::Shared();
    VObjectRef<EditorMixerAuxChannel> strip = BuildStrip();
    if (!strip)
    {
        state.SkipWithError("the strip skin did not load");
        return;
    }
    editor.Root().AddChild(strip.get());
    for (auto _ : state) strip->ATC_Tick();
    // 2 when the ticks fed the meter (the strip counted as shown).
    state.counters["meter_channels"] = benchmark::Counter(static_cast<double>(strip->GetMeter()->GetChannels().size()));
    editor.Root().RemoveChild(strip.get());
}
BENCHMARK(BM_AuxStripTick)->Unit(benchmark::kMicrosecond);

void BM_AuxStripLayoutApplied(benchmark::State& state)
{
    VObjectRef<EditorMixerAuxChannel> strip = BuildStrip();
    if (!strip)
    {
        state.SkipWithError("the strip skin did not load");
        return;
    }
    bool tall = false;
    for (auto _ : state)
    {
        tall = !tall;
        strip->SetRect(0, 0, 84, tall ? 600 : 260);
    }
}
BENCHMARK(BM_AuxStripLayoutApplied)->Unit(benchmark::kMicrosecond);

} // namespace
