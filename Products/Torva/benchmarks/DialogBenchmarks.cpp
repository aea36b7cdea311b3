// The about box's Show on the editor's dialog layer, and one pick in the
// colour-scheme dialog: the colour registered, the working style written
// and loaded into the editor's root, and the whole editor drawn again.
#include "AboutPanel.h"
#include "ColoursPanel.h"
#include "CtrlButton.h"
#include "CtrlColourPicker.h"
#include "Editor.h"
#include "OffscreenGraphicsContext.h"
#include "QuietStart.h"
#include "RootControl.h"
#include "Styles.h"
#include "Torva.h"
#include "VColour.h"

#include <benchmark/benchmark.h>

namespace {

// An instance in a bundle whose resource folder is the build's pack, its
// editor opened once (the window built from the root skin).
struct DialogBench
{
    DialogBench()
    {
        TorvaBench::UsePrivateFolders("/tmp/torva-dialogs-bench");
        TorvaBench::UseBuiltResourcePack("/tmp/torva-dialogs-bundle");
        m_effect = TorvaBench::Quietly([] {
            TorvaBench::StartLibrary();
            return ISynthInfo::Get()->NewSynth(&TorvaBench::Host)->getAeffect();
        });
        m_torva = static_cast<Torva*>(static_cast<AudioEffectX*>(m_effect->object));
        TorvaBench::Quietly([this] { return m_effect->dispatcher(m_effect, effEditOpen, 0, 0, &m_window, 0.0f); });
        m_root = m_torva->GetEditor()->GetRoot();
    }
    static DialogBench& Shared()
    {
        static DialogBench* bench = new DialogBench; // kept: the library starts once
        return *bench;
    }
    AEffect* m_effect = nullptr;
    Torva* m_torva = nullptr;
    RootControl* m_root = nullptr;
    int m_window = 0;
};

void BM_AboutShow(benchmark::State& state)
{
    DialogBench& bench = DialogBench::Shared();
    const VFoundation::VObjectRef<AboutPanel> about = AboutPanel::NewTyped();
    about->SetTorva(bench.m_torva);
    SynthEditorBase* editor = bench.m_torva->GetSynthEditorBase();
    for (auto _ : state)
    {
        about->Show();
        state.PauseTiming();
        editor->RemoveDialogControl();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AboutShow)->Unit(benchmark::kMicrosecond);

void BM_ColourPickRestylesTheEditor(benchmark::State& state)
{
    DialogBench& bench = DialogBench::Shared();
    const VFoundation::VObjectRef<ColoursPanel> panel = ColoursPanel::NewTyped();
    panel->Init(0, {0, 0, 700, 400}, bench.m_root);
    panel->SetStyledRoot(bench.m_root);
    panel->GetColourButton(3)->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    VCtrl::CtrlColourPicker& picker = *panel->GetColourPicker();
    const VCtrl::SColour colours[] = {VCtrl::SColour(VCtrl::VColour::Red()), VCtrl::SColour(VCtrl::VColour::Blue())};
    VCtrl::OffscreenGraphicsContext offscreen;
    const int width = bench.m_root->Width(), height = bench.m_root->Height();
    size_t turn = 0;
    for (auto _ : state)
    {
        picker.SetColour(colours[turn++ % 2], false);
        picker.NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
        offscreen.StartDrawing(static_cast<unsigned>(width), static_cast<unsigned>(height), 1.0f, 0, 0);
        VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
        g.SetAbsoluteUpdateRect({0, 0, width, height});
        g.SetLocalUpdateRect({0, 0, width, height});
        bench.m_root->Draw(g);
        offscreen.StopDrawing();
    }
    picker.Disappear();
    bench.m_root->RemoveChild(panel.get());
    Styles::InitializeStyles(Styles::GetDefaultStyleSheetPath());
}
BENCHMARK(BM_ColourPickRestylesTheEditor)->Unit(benchmark::kMillisecond);

} // namespace
