// The modulation source editors on the headless editor: drawing the mini
// sequencer off-screen (at most 0.3 ms; the whole editor and its step
// cells alone), and one tick of the eight editors
// of the eight types with their plots (at most 0.3 ms, no allocation). The
// editors stand in slots 9..16, which get their LFOs back afterwards.
#include "AllocationCounter.h"
#include "HeadlessEditor.h"
#include "MessageType.h"
#include "Modulator.h"
#include "OffscreenGraphicsContext.h"
#include "QuellixDisplayPanel.h"
#include "QuellixSequencerPanel.h"
#include "QuellixSourcePanels.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using VFoundation::VObjectRef;

constexpr int kFirstSlot = 8;

void Fill(Torva& torva, int slot, Modulator::ModulatorType type)
{
    VObjectRef<Modulator> modulator = Modulator::AllocateModulator(type);
    torva.SendMessageToSynth(MessageType::e_setModulationSource, -1, -1, -1, -1, -1, -1, VFoundation::SValue(slot),
                             VFoundation::SValue(modulator.get()), {});
}

void Settle(Torva& torva)
{
    torva.ProcessMessages();
    torva.RunEditorTick();
}

VObjectRef<QuellixChildPanel> Make(Modulator::ModulatorType type)
{
    switch (type)
    {
    case Modulator::kLFO: return VFoundation::VObjectRefCast<QuellixChildPanel>(VFoundation::MakeRef<QuellixLFOPanel>());
    case Modulator::kMorphingLFO: return VFoundation::VObjectRefCast<QuellixChildPanel>(VFoundation::MakeRef<QuellixMorphLFOPanel>());
    case Modulator::kSampleAndHold:
        return VFoundation::VObjectRefCast<QuellixChildPanel>(VFoundation::MakeRef<QuellixSampleAndHoldPanel>());
    case Modulator::kADEnvelope: return VFoundation::VObjectRefCast<QuellixChildPanel>(VFoundation::MakeRef<QuellixEnvPanel>());
    case Modulator::kMiniSequencer:
        return VFoundation::VObjectRefCast<QuellixChildPanel>(VFoundation::MakeRef<QuellixSequencerPanel>());
    case Modulator::kMaths: return VFoundation::VObjectRefCast<QuellixChildPanel>(VFoundation::MakeRef<QuellixMathPanel>());
    case Modulator::kConstant: return VFoundation::VObjectRefCast<QuellixChildPanel>(VFoundation::MakeRef<QuellixConstantPanel>());
    default: return VFoundation::VObjectRefCast<QuellixChildPanel>(VFoundation::MakeRef<QuellixBouncingBallPanel>());
    }
}

// The eight editors stacked on the root, on their slots.
struct Stack
{
    Stack()
        : torva(TorvaBench::HeadlessEditor::Shared().Instrument()), root(TorvaBench::HeadlessEditor::Shared().Root())
    {
        for (int type = 0; type < Modulator::kNumberOfModulatorTypes; ++type)
            Fill(torva, kFirstSlot + type, static_cast<Modulator::ModulatorType>(type));
        Settle(torva);
        int y = 0;
        for (int type = 0; type < Modulator::kNumberOfModulatorTypes; ++type)
        {
            VObjectRef<QuellixChildPanel> editor = Make(static_cast<Modulator::ModulatorType>(type));
            editor->Init(kFirstSlot + type, VCtrl::TRect<int>(0, y, editor->Width(), editor->Height()), &root);
            editor->SetDelegate(&torva);
            editor->SetID(kFirstSlot + type);
            y += editor->Height();
            editors.push_back(editor);
        }
    }
    ~Stack()
    {
        for (auto& editor : editors)
        {
            editor->SetDelegate(nullptr);
            root.RemoveChild(editor.get());
        }
        for (int slot = kFirstSlot; slot < kFirstSlot + Modulator::kNumberOfModulatorTypes; ++slot)
            Fill(torva, slot, Modulator::kLFO);
        Settle(torva);
    }
    void Tick()
    {
        for (auto& editor : editors)
        {
            editor->ATC_Tick();
            if (QuellixDisplayPanel* plot = editor->GetDisplayPanel(); plot && !plot->ATC_IsPaused()) plot->ATC_Tick();
        }
    }
    Torva& torva;
    VCtrl::CtrlRoot& root;
    std::vector<VObjectRef<QuellixChildPanel>> editors;
};

void BM_QuellixEightEditorsTick(benchmark::State& state)
{
    Stack stack;
    for (int i = 0; i < 3; ++i) stack.Tick();
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        TorvaTest::AllocationCounter counter;
        stack.Tick();
        allocations += counter.Allocations();
    }
    state.counters["allocs_per_tick"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    // The ticks did their work: the editors are shown and the maths plot was fed.
    state.counters["shown"] = stack.editors[0]->IsHierarchyVisible() ? 1 : 0;
    state.counters["maths_plot_paused"] = stack.editors[Modulator::kMaths]->GetDisplayPanel()->ATC_IsPaused() ? 1 : 0;
}
BENCHMARK(BM_QuellixEightEditorsTick)->Unit(benchmark::kMicrosecond);

// range 0: the whole editor; 1: the step cells alone.
void BM_QuellixSequencerDraw(benchmark::State& state)
{
    Stack stack;
    QuellixChildPanel& seq = *stack.editors[Modulator::kMiniSequencer];
    stack.Tick();
    // One surface for the run: the editor's drawing is timed, not making and
    // reading back an image.
    VCtrl::OffscreenGraphicsContext offscreen;
    const int w = seq.Width();
    const int h = seq.Height();
    if (!offscreen.StartDrawing(static_cast<unsigned>(w), static_cast<unsigned>(h), 1.0f, 0, 0))
    {
        state.SkipWithError("no off-screen context");
        return;
    }
    VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
    g.SetAbsoluteUpdateRect({0, 0, w, h});
    g.SetLocalUpdateRect({0, 0, w, h});
    auto& steps = static_cast<QuellixSequencerPanel&>(seq);
    if (state.range(0) == 0)
        for (auto _ : state) seq.Draw(g);
    else
        for (auto _ : state) steps.DrawSteps(g);
    offscreen.StopDrawing();
}
BENCHMARK(BM_QuellixSequencerDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
