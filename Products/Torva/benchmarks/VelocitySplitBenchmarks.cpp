// The velocity split panel's costs on a headless editor from the built
// pack: one drag step of a range editor and its redraw, the eight editors
// drawn with their grids, and the panel's full refresh from an update.
#include "AudioFile.h"
#include "CtrlLayoutBox.h"
#include "HeadlessEditor.h"
#include "Layer.h"
#include "Message.h"
#include "MessageType.h"
#include "OffscreenGraphicsContext.h"
#include "Pad.h"
#include "VelocitySplitEditor.h"
#include "VelocitySplitPanel.h"

#include <benchmark/benchmark.h>

namespace {

using VFoundation::VObjectRef;

// The panel on the editor's root over a pad with three loaded layers in
// Velocity split mode, made once.
class SplitBench
{
public:
    SplitBench() : m_editor(TorvaBench::HeadlessEditor::Shared())
    {
        Torva& torva = m_editor.Instrument();
        Pad& pad = *torva.GetPadPtr(torva.GetCurrentEngineIndex(), torva.GetCurrentPadOfCurrentEngineIndex());
        for (unsigned slot = 0; slot < 3; ++slot)
        {
            auto sound = VFoundation::MakeRef<VAudio::VSound>();
            sound->Init(VAudio::VAudioBuffer::kAudioFormatFloat, 32, 1000, 1, 44100.0f);
            auto file = AudioFile::NewTyped();
            file->SetSource(VFoundation::SString("/memory/Bench.wav"), std::move(sound));
            auto layer = VFoundation::MakeRef<Layer>(pad.GetEngineIndex(), pad.GetPadIndex(), slot, &torva, nullptr);
            layer->SetAudioFile(file, true);
            VObjectRef<Layer> old;
            // No audio thread runs in this process.
            pad.SwapLayer(slot, layer, old);
        }
        pad.SetLayerMode(Pad::kVelocitySplit);
        pad.AutoVelocityCross(0.25f);
        m_panel = VelocitySplitPanel::NewTyped();
        m_panel->SetRect(0, 0, 520, 395);
        m_editor.Root().AddChild(m_panel.get());
        m_panel->SetDelegate(&torva);
        m_panel->Update();
        m_update = VFoundation::VObjectRefCast<VMessaging::Message>(VMessaging::TMessage<6, 3>::NewTyped());
        m_update->SetMessageType(MessageType::e_updatePad);
        m_update->SetMessageIndicies({torva.GetCurrentEngineIndex(), torva.GetCurrentPadOfCurrentEngineIndex()});
    }
    static SplitBench& Shared()
    {
        static SplitBench* bench = new SplitBench; // kept with the shared editor
        return *bench;
    }
    VelocitySplitPanel& Panel() { return *m_panel; }
    VMessaging::Message& Update() { return *m_update; }

private:
    TorvaBench::HeadlessEditor& m_editor;
    VObjectRef<VelocitySplitPanel> m_panel;
    VObjectRef<VMessaging::Message> m_update;
};

void Draw(VCtrl::Ctrl& control, VCtrl::OffscreenGraphicsContext& offscreen)
{
    const int w = control.Width();
    const int h = control.Height();
    if (!offscreen.StartDrawing(static_cast<unsigned>(w), static_cast<unsigned>(h), 1.0f, 0, 0)) return;
    VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
    g.SetAbsoluteUpdateRect({0, 0, w, h});
    g.SetLocalUpdateRect({0, 0, w, h});
    control.Draw(g);
    offscreen.StopDrawing();
}

// Target: 20 us a step.
void BM_VelocitySplitDragStep(benchmark::State& state)
{
    VelocitySplitEditor& editor = *SplitBench::Shared().Panel().GetEditor(1);
    const int y = editor.Height() / 2;
    editor.OnMouseLButtonDown({editor.Width() / 2, y}, 0);
    int x = editor.Width() / 2;
    int step = 1;
    for (auto _ : state)
    {
        x += step;
        step = -step;
        editor.OnMouseMove({x, y}, 0);
    }
    editor.OnMouseLButtonUp({x, y}, 0);
}
BENCHMARK(BM_VelocitySplitDragStep)->Unit(benchmark::kMicrosecond);

// Target: 0.2 ms for the step with the editor's redraw.
void BM_VelocitySplitDragStepWithRedraw(benchmark::State& state)
{
    VelocitySplitEditor& editor = *SplitBench::Shared().Panel().GetEditor(1);
    VCtrl::OffscreenGraphicsContext offscreen;
    const int y = editor.Height() / 2;
    editor.OnMouseLButtonDown({editor.Width() / 2, y}, 0);
    int x = editor.Width() / 2;
    int step = 1;
    for (auto _ : state)
    {
        x += step;
        step = -step;
        editor.OnMouseMove({x, y}, 0);
        Draw(editor, offscreen);
    }
    editor.OnMouseLButtonUp({x, y}, 0);
}
BENCHMARK(BM_VelocitySplitDragStepWithRedraw)->Unit(benchmark::kMicrosecond);

// Target: 1 ms for the eight editors with their grids.
void BM_VelocitySplitDrawEightEditors(benchmark::State& state)
{
    VelocitySplitPanel& panel = SplitBench::Shared().Panel();
    VCtrl::Ctrl* box = panel.GetEditor(0)->GetParent();
    VCtrl::OffscreenGraphicsContext offscreen;
    for (auto _ : state) Draw(*box, offscreen);
}
BENCHMARK(BM_VelocitySplitDrawEightEditors)->Unit(benchmark::kMicrosecond);

// Target: 1 ms: knob, popup, 64 link buttons and the eight editors from an e_updatePad.
void BM_VelocitySplitPanelFullRefresh(benchmark::State& state)
{
    SplitBench& bench = SplitBench::Shared();
    for (auto _ : state) bench.Panel().HandleMessage(&bench.Update());
}
BENCHMARK(BM_VelocitySplitPanelFullRefresh)->Unit(benchmark::kMicrosecond);

} // namespace
