// The engine strip of engine 1 on the headless editor: one drag event to
// its posted message (target at most 10 us), "Remove all modulation" as one
// burst of 28 messages that all reach the audio side, and the tick with the
// modulation positions (at most 20 us). The burst's time includes the audio
// side's handling of it and the return of the messages to their pool.
#include "CtrlEvent.h"
#include "CtrlQuellixKnob.h"
#include "Defines.h"
#include "EditorMixerEngineChannel.h"
#include "Engine.h"
#include "HeadlessEditor.h"
#include "IEditorDelegate.h"
#include "Paths.h"
#include "SerializationNode.h"
#include "VXMLFile.h"

#include <benchmark/benchmark.h>

namespace {

using VFoundation::SString;
using VFoundation::VObjectRef;

VObjectRef<EditorMixerEngineChannel> BuildStrip()
{
    Torva& torva = TorvaBench::HeadlessEditor::Shared().Instrument();
    SString path = Paths::GetResourcePath();
    path.AppendPathComponent("Mixer");
    path.AppendPathComponent("MixerChannel.skin");
    VFoundation::SerializationNode node(SString("root"), SString(), 1);
    if (!VFoundation::VXMLFile::Load(path, node)) return {};
    auto strip = VFoundation::MakeRef<EditorMixerEngineChannel>();
    strip->LoadSkin(node);
    strip->SetID(0);
    strip->SetDelegate(&torva);
    strip->SetRect(0, 0, 84, 360);
    return strip;
}

// The audio side's share: what the strip posted is handled, so the pool
// never runs dry.
uint64_t Drain(Torva& torva)
{
    IEditorDelegate::Port* port = torva.GetMessagePort();
    const uint64_t before = port->SynthMessagesPosted();
    port->ProcessSynthMessages();
    port->ProcessEditorMessages();
    return before;
}

void BM_EngineStripDragToPost(benchmark::State& state)
{
    Torva& torva = TorvaBench::HeadlessEditor::Shared().Instrument();
    VObjectRef<EditorMixerEngineChannel> strip = BuildStrip();
    if (!strip || !strip->GetPanKnob())
    {
        state.SkipWithError("the strip skin did not load");
        return;
    }
    VCtrl::CtrlQuellixKnob* pan = strip->GetPanKnob();
    float value = 0.5f;
    int pass = 0;
    for (auto _ : state)
    {
        value = value > 0.9f ? 0.1f : value + 0.001f;
        pan->SetValue(value, VCtrl::QuellixBase::ePartPrimary);
        pan->NotifyListeners(VCtrl::CtrlEvent::eValueChanged, VFoundation::SValue(VCtrl::QuellixBase::ePartPrimary), 0);
        if (++pass % 256 == 0)
        {
            state.PauseTiming();
            Drain(torva);
            state.ResumeTiming();
        }
    }
    Drain(torva);
}
BENCHMARK(BM_EngineStripDragToPost)->Unit(benchmark::kMicrosecond);

void BM_EngineStripRemoveAllModulation(benchmark::State& state)
{
    Torva& torva = TorvaBench::HeadlessEditor::Shared().Instrument();
    VObjectRef<EditorMixerEngineChannel> strip = BuildStrip();
    if (!strip || !strip->GetSendKnob(1))
    {
        state.SkipWithError("the strip skin did not load");
        return;
    }
    IEditorDelegate::Port* port = torva.GetMessagePort();
    uint64_t reached = 0;
    for (auto _ : state)
    {
        const uint64_t before = port->SynthMessagesPosted();
        strip->RemoveAllQuellixFromControl(strip->GetSendKnob(1));
        reached += port->SynthMessagesPosted() - before;
        // The audio side handles the burst and the editor side returns the
        // messages to their pool, as a block and a tick would.
        port->ProcessSynthMessages();
        port->ProcessEditorMessages();
    }
    state.counters["messages_per_burst"] =
        benchmark::Counter(static_cast<double>(reached) / static_cast<double>(state.iterations()));
    Drain(torva);
}
BENCHMARK(BM_EngineStripRemoveAllModulation)->Unit(benchmark::kMicrosecond);

void BM_EngineStripTickWithModulation(benchmark::State& state)
{
    TorvaBench::HeadlessEditor& editor = TorvaBench::HeadlessEditor::Shared();
    VObjectRef<EditorMixerEngineChannel> strip = BuildStrip();
    if (!strip)
    {
        state.SkipWithError("the strip skin did not load");
        return;
    }
    editor.Root().AddChild(strip.get());
    Engine* engine = editor.Instrument().GetEngine(0);
    engine->SetQuellixValueParameter(Engine::Gain, 0.4f);
    engine->SetQuellixValueParameter(Engine::Pan, -1.0f);
    float position = 0.0f;
    for (auto _ : state)
    {
        position = position > 0.9f ? 0.0f : position + 0.01f;
        engine->SetQuellixValueParameter(Engine::Pitch, position);
        strip->ATC_Tick();
    }
    editor.Root().RemoveChild(strip.get());
}
BENCHMARK(BM_EngineStripTickWithModulation)->Unit(benchmark::kMicrosecond);

} // namespace
