// The editor made in process from the built resource pack, with no window:
// a full redraw of the root, the hit test and dispatch of a click, the
// editor's tick with and without queued notices, the longest editor step
// under the synth lock (the fallback drain of a full queue of edits), the
// header bar's options and undo history menus and its undo refresh, and the
// file menu: building and showing it, a preset save, a mapping load.
#include "Application.h"
#include "CStaticTimer.h"
#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "Editor.h"
#include "HeaderBar.h"
#include "HeadlessEditor.h"
#include "MessagePort.h"
#include "MessageType.h"
#include "OffscreenGraphicsContext.h"
#include "QuietStart.h"
#include "RootControl.h"
#include "RootDriver.h"
#include "ScriptedDialogs.h"
#include "Torva.h"
#include "UndoManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

namespace {

using TorvaBench::HeadlessEditor;

void BM_HeadlessRedraw(benchmark::State& state)
{
    RootControl& root = HeadlessEditor::Shared().Root();
    const VCtrl::TRect<int> was = root.GetRect();
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    root.SetRect(0, 0, width, height);
    VCtrl::OffscreenGraphicsContext offscreen;
    for (auto _ : state)
    {
        if (!offscreen.StartDrawing(width, height, 1.0f, 0, 0)) return state.SkipWithError("no surface");
        root.Ctrl::Draw(*offscreen.GetGraphicsContext());
        offscreen.StopDrawing();
    }
    root.SetRect(was);
}
BENCHMARK(BM_HeadlessRedraw)->Args({1024, 680})->Args({1400, 850})->Unit(benchmark::kMillisecond);

// A click on the tab already shown: the root finds the control under the
// pointer and both halves of the click reach it; nothing else changes.
void BM_ClickHitTestAndDispatch(benchmark::State& state)
{
    HeadlessEditor& editor = HeadlessEditor::Shared();
    VCtrl::TestSupport::RootDriver driver(editor.Root());
    const auto& buttons = editor.GetEditor().GetControls().editorTabButtons->GetButtons();
    const auto shown = std::find_if(buttons.begin(), buttons.end(), [](const auto& b) { return b->ID() == 0; });
    if (shown == buttons.end()) return state.SkipWithError("no pattern tab");
    const VCtrl::TRect<int> r = (*shown)->AbsRect();
    const VCtrl::TPoint<int> p{r.x + r.width / 2, r.y + r.height / 2};
    driver.Click(p);
    for (auto _ : state) benchmark::DoNotOptimize(driver.Click(p));
}
BENCHMARK(BM_ClickHitTestAndDispatch)->Unit(benchmark::kMicrosecond);

// The editor's tick with nothing queued, then with 1,024 notices the audio
// side posted (each reaches every editor handler of its class).
void BM_EditorTick(benchmark::State& state)
{
    HeadlessEditor& editor = HeadlessEditor::Shared();
    Torva::Port* port = editor.Instrument().GetMessagePort();
    const int notices = static_cast<int>(std::min<unsigned long>(state.range(0), port->EditorQueueCapacity()));
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < notices; ++i)
            if (!port->PostMessageToEditor(MessageType::e_switchToEffectPanel, {}, {}))
                return state.SkipWithError("the queue is full");
        state.ResumeTiming();
        editor.GetEditor().ATC_Tick();
    }
    state.counters["notices"] = notices;
}
BENCHMARK(BM_EditorTick)->Arg(0)->Arg(1024)->Unit(benchmark::kMicrosecond);

// The editor's steps take the synth lock only for the fallback drain; its
// hold is the drain of what the editor posted, here a full queue of edits.
void BM_FallbackDrainHold(benchmark::State& state)
{
    HeadlessEditor& editor = HeadlessEditor::Shared();
    Torva::Port* port = editor.Instrument().GetMessagePort();
    const int edits = static_cast<int>(std::min<unsigned long>(1024, port->SynthQueueCapacity()));
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < edits; ++i)
            if (!port->PostGlobalMessageToSynth(MessageType::e_setMetronomeLevel, {VFoundation::VValue(0.5f)}))
                return state.SkipWithError("the queue is full");
        state.ResumeTiming();
        editor.Instrument().RunFallbackDrain();
        state.PauseTiming();
        editor.GetEditor().ATC_Tick(); // messages back to their pools
        state.ResumeTiming();
    }
    state.counters["edits"] = edits;
}
BENCHMARK(BM_FallbackDrainHold)->Unit(benchmark::kMicrosecond);

// The header bar's options menu built and shown on a click, and its undo
// history menu with the most steps it lists.
void BM_OptionsMenuShow(benchmark::State& state)
{
    HeaderBar* header = HeadlessEditor::Shared().GetEditor().GetHeaderBar();
    if (!header) return state.SkipWithError("no header bar");
    for (auto _ : state) header->ShowOptionsMenu();
    HeadlessEditor::Shared().Root().GetOptionMenu(false, true, true, nullptr);
}
BENCHMARK(BM_OptionsMenuShow)->Unit(benchmark::kMillisecond);

void BM_UndoHistoryMenuShow(benchmark::State& state)
{
    HeadlessEditor& editor = HeadlessEditor::Shared();
    HeaderBar* header = editor.GetEditor().GetHeaderBar();
    UndoManager* undo = editor.Instrument().GetUndoManager();
    if (!header || !undo) return state.SkipWithError("no header bar");
    for (int i = 0; i < undo->GetMaxUndoSteps(); ++i)
        undo->AddUndoObject(header, VFoundation::SString("Master channel gain"), MessageType::e_setMasterChannelGain,
                            -1, -1, -1, VFoundation::SValue(0.5f), VFoundation::SValue(0), VFoundation::SValue(0));
    if (undo->GetNumUndoSteps() < HeaderBar::kUndoHistorySteps) return state.SkipWithError("too few steps");
    for (auto _ : state) header->DoShowUndoRedoMenu({0, 0}, false);
    editor.Root().GetOptionMenu(false, true, true, nullptr);
    undo->DoClear();
    state.counters["steps"] = undo->GetMaxUndoSteps() - 1;
}
BENCHMARK(BM_UndoHistoryMenuShow)->Unit(benchmark::kMillisecond);

// The undo controls' share of an idle tick: the enables stay as they are and
// nothing waits.
void BM_UndoRefreshIdleTick(benchmark::State& state)
{
    HeaderBar* header = HeadlessEditor::Shared().GetEditor().GetHeaderBar();
    if (!header) return state.SkipWithError("no header bar");
    header->RefreshUndo(false);
    for (auto _ : state) header->RefreshUndo(false);
}
BENCHMARK(BM_UndoRefreshIdleTick)->Unit(benchmark::kMicrosecond);

// A click's work on the file button: the menu and its sub menus built and
// shown below the button (then closed, outside the timing).
void BM_FileMenuBuildAndShow(benchmark::State& state)
{
    HeadlessEditor& editor = HeadlessEditor::Shared();
    HeaderBar& bar = *editor.GetEditor().GetHeaderBar();
    for (auto _ : state)
    {
        bar.ShowFileMenu();
        state.PauseTiming();
        VFoundation::VObjectRef<VCtrl::CtrlOptionMenu> menu = editor.Root().GetOptionMenu(false, true, false, {});
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FileMenuBuildAndShow)->Unit(benchmark::kMillisecond);

// "Save Preset As..." of the default kit from the dialog's answer to the
// file written.
void BM_PresetSaveFromChoice(benchmark::State& state)
{
    HeadlessEditor& editor = HeadlessEditor::Shared();
    HeaderBar& bar = *editor.GetEditor().GetHeaderBar();
    const std::string folder = "/tmp/torva-bench-presets";
    std::filesystem::create_directories(folder);
    VCtrl::ScriptedDialogs dialogs;
    for (auto _ : state)
    {
        dialogs.QueuePath(folder + "/Bench.torva");
        if (!bar.SavePreset(true)) return state.SkipWithError("not saved");
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PresetSaveFromChoice)->Unit(benchmark::kMillisecond);

// How long "Open Mappings" holds the user-interface thread while the host
// plays no blocks: the lock is answered by its own fallback drain.
void BM_OpenMappingsHostStopped(benchmark::State& state)
{
    HeadlessEditor& editor = HeadlessEditor::Shared();
    HeaderBar& bar = *editor.GetEditor().GetHeaderBar();
    const std::string path = "/tmp/torva-bench-mapping.torvabinding";
    VCtrl::ScriptedDialogs dialogs;
    dialogs.QueuePath(path);
    bar.SaveMappings();
    for (auto _ : state)
    {
        dialogs.QueuePath(path);
        bar.OpenMappings();
        state.PauseTiming();
        editor.GetEditor().ATC_Tick();
        const bool answered = dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert).empty();
        state.ResumeTiming();
        if (!answered) return state.SkipWithError("the lock was not answered");
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_OpenMappingsHostStopped)->Unit(benchmark::kMillisecond);

} // namespace
