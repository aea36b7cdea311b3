// The pad strip of pad 1 and the layer strip of layer 1 of the current pad
// on the headless editor: the pad strip's tick with modulation positions (at
// most 20 us) and "Output sequentially" as one undo entry and 36 posts that
// all reach the audio side (at most 1 ms, the audio side's handling
// included); the layer strip's refresh and tick (each at most 20 us).
#include "CtrlEvent.h"
#include "CtrlQuellixKnob.h"
#include "CtrlQuellixSlider.h"
#include "Defines.h"
#include "EditorMixerLayerChannel.h"
#include "EditorMixerPadChannel.h"
#include "EngineState.h"
#include "HeadlessEditor.h"
#include "IEditorDelegate.h"
#include "ILayerSerializationDelegate.h"
#include "Layer.h"
#include "MessageType.h"
#include "Pad.h"
#include "PadState.h"
#include "Paths.h"
#include "SerializationNode.h"
#include "UndoManager.h"
#include "UndoObject.h"
#include "VXMLFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using VFoundation::SString;
using VFoundation::VObjectRef;

// Makes one strip of the given kind from the mixer channel skin, which pad and layer strips share.
// The skin file is parsed into a node tree, the strip takes its look from that tree, and only then
// gets its id, delegate and rect. The strip is not put on the root here; a caller that needs it in
// the hierarchy adds and removes it itself.
template <class Kind>
VObjectRef<Kind> BuildStrip(int id)
{
    Torva& torva = TorvaBench::HeadlessEditor::Shared().Instrument();
    SString path = Paths::GetResourcePath();
    path.AppendPathComponent("Mixer");
    path.AppendPathComponent("MixerChannel.skin");
    VFoundation::SerializationNode node(SString("root"), SString(), 1);
    // An unreadable skin gives a null reference, so callers test the result and skip the run
    // before touching the strip.
    if (!VFoundation::VXMLFile::Load(path, node)) return {};
    auto strip = VFoundation::MakeRef<Kind>();
    strip->LoadSkin(node);
    strip->SetID(id);
    strip->SetDelegate(&torva);
    strip->SetRect(0, 0, 84, 360);
    return strip;
}

// Empties both queues on the calling thread. The synth side goes first, so notices it posts to the
// editor while handling its messages are taken in the same call.
void Drain(Torva& torva)
{
    IEditorDelegate::Port* port = torva.GetMessagePort();
    port->ProcessSynthMessages();
    port->ProcessEditorMessages();
}

void BM_PadStripTickWithModulation(benchmark::State& state)
{
    TorvaBench::HeadlessEditor& editor = TorvaBench::HeadlessEditor::Shared();
    VObjectRef<EditorMixerPadChannel> strip = BuildStrip<EditorMixerPadChannel>(0);
    if (!strip)
    {
        state.SkipWithError("the strip skin did not load");
        return;
    }
    // The root belongs to the shared editor and outlives this run, so the strip has to be removed
    // again after the loop.
    editor.Root().AddChild(strip.get());
    state.counters["visible"] = strip->IsHierarchyVisible() ? 1 : 0;
    EngineState* engine = editor.Instrument().GetEngineState(editor.Instrument().GetCurrentEngineIndex());
    // These values stay fixed during the run; only the pitch position moves.
    engine->SetPadQuellixValue(0, Pad::Gain, 0.4f);
    engine->SetPadQuellixValue(0, Pad::Pan, -1.0f);
    engine->SetPadQuellixValueAux(0, 2, 0.3f);
    float position = 0.0f;
    for (auto _ : state)
    {
        // Climbs by 0.01 a pass and returns to 0 after passing 0.9, so two passes in a row never
        // carry the same position and the tick has a change to handle each time.
        position = position > 0.9f ? 0.0f : position + 0.01f;
        engine->SetPadQuellixValue(0, Pad::Pitch, position);
        strip->ATC_Tick();
    }
    editor.Root().RemoveChild(strip.get());
}
BENCHMARK(BM_PadStripTickWithModulation)->Unit(benchmark::kMicrosecond);

void BM_PadStripOutputSequentially(benchmark::State& state)
{
    Torva& torva = TorvaBench::HeadlessEditor::Shared().Instrument();
    VObjectRef<EditorMixerPadChannel> strip = BuildStrip<EditorMixerPadChannel>(0);
    if (!strip)
    {
        state.SkipWithError("the strip skin did not load");
        return;
    }
    IEditorDelegate::Port* port = torva.GetMessagePort();
    UndoManager* undo = torva.GetUndoManager();
    uint64_t reached = 0;
    int64_t entries = 0;
    for (auto _ : state)
    {
        // Read before the routing, so the difference taken after both queues are handled counts
        // this pass's posts alone.
        const uint64_t before = port->SynthMessagesPosted();
        // The stack is bounded, so its size stops growing: a new entry is a new top.
        VObjectRef<UndoObject> previous;
        // Held across the routing to compare the top before and after.
        undo->Peek(previous);
        strip->RouteSequentially();
        // The audio side handles every post; the editor side takes the notices.
        port->ProcessSynthMessages();
        port->ProcessEditorMessages();
        reached += port->SynthMessagesPosted() - before;
        VObjectRef<UndoObject> top;
        undo->Peek(top);
        // Counts at most one entry a pass: the top must exist, differ from the earlier one and
        // carry this action's description.
        if (top && top != previous && top->GetDescription().StdString() == "Routed pads to sequential") ++entries;
    }
    // An average over the passes: 36 posts in each of 1000 passes give 36000 / 1000 = 36.
    state.counters["posts_per_run"] =
        benchmark::Counter(static_cast<double>(reached) / static_cast<double>(state.iterations()));
    state.counters["undo_entries_per_run"] =
        benchmark::Counter(static_cast<double>(entries) / static_cast<double>(state.iterations()));
    Drain(torva);
}
BENCHMARK(BM_PadStripOutputSequentially)->Unit(benchmark::kMicrosecond);

// A layer in slot 1 of the current pad, seated by the audio side, so the
// refresh reads a real layer.
void SeatLayer(Torva& torva)
{
    const int engine = torva.GetCurrentEngineIndex();
    // A negative current pad index falls back to pad 0.
    const int pad = std::max(torva.GetCurrentPadOfCurrentEngineIndex(), 0);
    auto layer = VFoundation::MakeRef<Layer>(static_cast<unsigned>(engine), static_cast<unsigned>(pad), 0u,
                                             static_cast<ILayerSerializationDelegate*>(&torva), nullptr);
    // The indices match those the layer was built with. The local reference lasts until after the
    // drain, so the layer is alive while the message is handled.
    torva.GetMessagePort()->PostMessageToSynth(MessageType::e_setLayer, {engine, pad, 0}, {VFoundation::VValue(layer.get())});
    Drain(torva);
}

// The layer is seated before the strip is built. The strip stays off the root, as the refresh is
// called directly.
void BM_LayerStripRefresh(benchmark::State& state)
{
    Torva& torva = TorvaBench::HeadlessEditor::Shared().Instrument();
    SeatLayer(torva);
    VObjectRef<EditorMixerLayerChannel> strip = BuildStrip<EditorMixerLayerChannel>(0);
    if (!strip)
    {
        state.SkipWithError("the strip skin did not load");
        return;
    }
    // Read before the first timed refresh, so it shows the state the strip was built in.
    state.counters["layer_shown"] = strip->GetGainSlider()->IsEnabled() ? 1 : 0;
    for (auto _ : state) strip->UpdateChannel();
}
BENCHMARK(BM_LayerStripRefresh)->Unit(benchmark::kMicrosecond);

void BM_LayerStripTickWithModulation(benchmark::State& state)
{
    TorvaBench::HeadlessEditor& editor = TorvaBench::HeadlessEditor::Shared();
    Torva& torva = editor.Instrument();
    VObjectRef<EditorMixerLayerChannel> strip = BuildStrip<EditorMixerLayerChannel>(0);
    if (!strip)
    {
        state.SkipWithError("the strip skin did not load");
        return;
    }
    editor.Root().AddChild(strip.get());
    state.counters["visible"] = strip->IsHierarchyVisible() ? 1 : 0;
    const int pad = std::max(torva.GetCurrentPadOfCurrentEngineIndex(), 0);
    // Taken once for the current engine and pad, so the values written in the loop go to that
    // pad's layer 0 without a lookup in the timed part.
    PadState& padState = torva.GetEngineState(torva.GetCurrentEngineIndex())->GetPadState(static_cast<unsigned>(pad));
    padState.SetLayerQuellixValue(0, Layer::Gain, 0.4f);
    padState.SetLayerQuellixValueAux(0, 1, -1.0f);
    float position = 0.0f;
    for (auto _ : state)
    {
        position = position > 0.9f ? 0.0f : position + 0.01f;
        // Pan is the one value that moves; gain and the aux value keep what was set before the
        // loop.
        padState.SetLayerQuellixValue(0, Layer::Pan, position);
        strip->ATC_Tick();
    }
    editor.Root().RemoveChild(strip.get());
}
BENCHMARK(BM_LayerStripTickWithModulation)->Unit(benchmark::kMicrosecond);

} // namespace
