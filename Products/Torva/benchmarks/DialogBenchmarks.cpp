// The about box's Show on the editor's dialog layer, and one pick in the
// colour-scheme dialog: the colour registered, the working style written
// and loaded into the editor's root, and the whole editor drawn again. The
// preferences: Show (every key read, the items built), Confirm with ten
// queued changes, and a style-sheet change with the editor drawn again.
#include "AboutPanel.h"
#include "ColoursPanel.h"
#include "CtrlButton.h"
#include "CtrlColourPicker.h"
#include "CtrlPopupButton.h"
#include "Editor.h"
#include "OffscreenGraphicsContext.h"
#include "Options.h"
#include "OptionsPanel.h"
#include "Paths.h"
#include "QuietStart.h"
#include "RootControl.h"
#include "Styles.h"
#include "Torva.h"
#include "VColour.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

// An instance in a bundle whose resource folder is the build's pack, its
// editor opened once (the window built from the root skin).
struct DialogBench
{
    // The private folders and the resource pack are set up before the library starts, and the root
    // is fetched only after the editor has been opened. Later benchmarks share this instance, so
    // each has to leave the editor without its dialog.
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

// The editor drawn whole, as after a full redraw.
void DrawWhole(RootControl& root, VCtrl::OffscreenGraphicsContext& offscreen)
{
    // The surface takes the root's present size, and both update rects cover it, so no control is
    // left out as unchanged.
    const int width = root.Width(), height = root.Height();
    offscreen.StartDrawing(static_cast<unsigned>(width), static_cast<unsigned>(height), 1.0f, 0, 0);
    VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
    g.SetAbsoluteUpdateRect({0, 0, width, height});
    g.SetLocalUpdateRect({0, 0, width, height});
    root.Draw(g);
    offscreen.StopDrawing();
}

void BM_AboutShow(benchmark::State& state)
{
    DialogBench& bench = DialogBench::Shared();
    // One panel serves all passes, so the figure is for Show alone and not for making the panel.
    const VFoundation::VObjectRef<AboutPanel> about = AboutPanel::NewTyped();
    about->SetTorva(bench.m_torva);
    SynthEditorBase* editor = bench.m_torva->GetSynthEditorBase();
    for (auto _ : state)
    {
        about->Show();
        state.PauseTiming();
        // The dialog is taken down off the clock, so that each Show starts from an editor without
        // one.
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
    // With the editor's root as the styled root, a pick restyles the whole editor and not just the
    // panel.
    panel->SetStyledRoot(bench.m_root);
    // Acts as a press on the fourth colour button. The picker is fetched and used right after, so
    // it has to exist by then.
    panel->GetColourButton(3)->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    VCtrl::CtrlColourPicker& picker = *panel->GetColourPicker();
    const VCtrl::SColour colours[] = {VCtrl::SColour(VCtrl::VColour::Red()), VCtrl::SColour(VCtrl::VColour::Blue())};
    VCtrl::OffscreenGraphicsContext offscreen;
    size_t turn = 0;
    for (auto _ : state)
    {
        // Red and blue take turns, so each pass brings a colour other than the last one. The
        // listeners are then notified in a separate call, and that notice sets off the restyling.
        picker.SetColour(colours[turn++ % 2], false);
        picker.NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
        DrawWhole(*bench.m_root, offscreen);
    }
    // The instance is shared, so the picker and the panel are removed and the default sheet is
    // loaded again. Otherwise later benchmarks would run with the picked colours.
    picker.Disappear();
    bench.m_root->RemoveChild(panel.get());
    Styles::InitializeStyles(Styles::GetDefaultStyleSheetPath());
}
BENCHMARK(BM_ColourPickRestylesTheEditor)->Unit(benchmark::kMillisecond);

// Gives a panel tied to the shared instance but not yet shown; showing it and taking it down is up
// to the caller.
VFoundation::VObjectRef<OptionsPanel> BoundPreferences(DialogBench& bench)
{
    const VFoundation::VObjectRef<OptionsPanel> panel = OptionsPanel::NewTyped();
    panel->SetTorva(bench.m_torva);
    return panel;
}

void BM_PreferencesShow(benchmark::State& state)
{
    DialogBench& bench = DialogBench::Shared();
    const VFoundation::VObjectRef<OptionsPanel> panel = BoundPreferences(bench);
    SynthEditorBase* editor = bench.m_torva->GetSynthEditorBase();
    for (auto _ : state)
    {
        panel->Show();
        state.PauseTiming();
        // Off the clock, and needed before the same panel is shown again.
        editor->RemoveDialogControl();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PreferencesShow)->Unit(benchmark::kMillisecond);

void BM_PreferencesConfirmTenChanges(benchmark::State& state)
{
    DialogBench& bench = DialogBench::Shared();
    const VFoundation::VObjectRef<OptionsPanel> panel = BoundPreferences(bench);
    SynthEditorBase* editor = bench.m_torva->GetSynthEditorBase();
    // Ten names for the ten changes. Each has to belong to a child of the panel, as the lookup's
    // result is used at once.
    const char* toggles[] = {"QuantizeREXButton", "PreFadeButton",     "MultiButton",        "KeyboardButton",
                             "ExtendedKeyboardButton", "ForceModeButton", "AutoAssign",    "ResetLayersButton",
                             "ActiveSensingButton",    "YAxisPadVelocityButton"};
    // Looked up once, before the first Show, and used in all passes, so the button has to outlive
    // each showing and removal of the panel.
    VCtrl::Ctrl* confirm = panel->GetChildWithName(VFoundation::SString("ConfirmButton"), true);
    for (auto _ : state)
    {
        state.PauseTiming();
        panel->Show();
        for (const char* name : toggles)
            panel->GetChildWithName(VFoundation::SString(name), true)->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
        state.ResumeTiming();
        // The only timed step: the ten changes were queued off the clock, and this notice applies
        // them.
        confirm->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
        state.PauseTiming();
        editor->RemoveDialogControl();
        // The messages and the editor's tick are run off the clock, so what one Confirm leaves
        // behind does not build up and slow the next pass.
        bench.m_torva->ProcessMessages();
        bench.m_torva->RunEditorTick();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PreferencesConfirmTenChanges)->Unit(benchmark::kMillisecond);

void BM_PreferencesStyleSheetChange(benchmark::State& state)
{
    DialogBench& bench = DialogBench::Shared();
    // A second sheet in the user's style folder to switch to and back.
    const std::string sheet = Paths::GetGlobalStylesPath(true).StdString() + "/Night.style";
    // A style is a folder with the ending ".style" that holds its sheets. It has to be there
    // before Show, which builds the items of the style menu.
    std::filesystem::create_directories(sheet);
    // The sheet sets a single colour. The stream is a temporary, so the file is complete and
    // closed when the statement ends.
    std::ofstream(sheet + "/Colours.stylesheet")
        << "<?xml version=\"1.0\"?>\n<root version=\"1\">\n <VColour name=\"PanelDark\" colour=\"#402010\"/>\n</root>\n";
    const VFoundation::VObjectRef<OptionsPanel> panel = BoundPreferences(bench);
    panel->Show();
    auto* style = dynamic_cast<VCtrl::CtrlPopupButton*>(panel->GetChildWithName(VFoundation::SString("UIStyle"), true));
    // The items are found by title, without the ".style" ending, and only after Show has built
    // them.
    const int sheets[] = {style->GetIndexOfItemWithTitle(VFoundation::SString("Night")),
                          style->GetIndexOfItemWithTitle(VFoundation::SString("Torva2"))};
    VCtrl::OffscreenGraphicsContext offscreen;
    size_t turn = 0;
    for (auto _ : state)
    {
        // Night comes first and Torva2 next, in turn, so each pass is a real change of sheet.
        // Setting the value picks the item, and the notice to the listeners makes the panel act on
        // it.
        style->SetValue(sheets[turn++ % 2]);
        style->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
        DrawWhole(*bench.m_root, offscreen);
        state.PauseTiming();
        // The tick runs off the clock, so work queued by the change is done before the next pass.
        bench.m_torva->RunEditorTick();
        state.ResumeTiming();
    }
    bench.m_torva->GetSynthEditorBase()->RemoveDialogControl();
    // The choice was also stored as an option, so the default name is written back before the
    // default sheet is loaded. With the loading alone, the option could still name the other
    // sheet.
    Options::WriteString(VFoundation::SString("StyleSheet"), Styles::GetDefaultStyleSheetName());
    Styles::InitializeStyles(Styles::GetDefaultStyleSheetPath());
}
BENCHMARK(BM_PreferencesStyleSheetChange)->Unit(benchmark::kMillisecond);

} // namespace
