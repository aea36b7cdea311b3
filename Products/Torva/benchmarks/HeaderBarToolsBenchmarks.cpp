// The header bar's tools and help menus built from the options, the MIDI
// console's list taking a tick's hundred lines, and the header bar's tick
// with the console hidden (its console step only lowers the flag).
#include "Application.h"
#include "CtrlListBox.h"
#include "CtrlOptionMenu.h"
#include "CtrlPanel.h"
#include "Editor.h"
#include "HeaderBar.h"
#include "HeadlessEditor.h"
#include "QuietStart.h"
#include "Torva.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {


void BuildMenu(benchmark::State& state, void (HeaderBar::*build)(VCtrl::CtrlOptionMenu&))
{
    HeaderBar& header = *TorvaBench::HeadlessEditor::Shared().GetEditor().GetHeaderBar();
    VFoundation::VObjectRef<VCtrl::CtrlOptionMenu> menu = VCtrl::CtrlOptionMenu::NewTyped();
    for (auto _ : state)
    {
        menu->RemoveAllItems();
        (header.*build)(*menu);
        benchmark::DoNotOptimize(menu->Count());
    }
}

void BM_BuildToolsMenu(benchmark::State& state)
{
    BuildMenu(state, &HeaderBar::BuildToolsMenu);
}
BENCHMARK(BM_BuildToolsMenu)->Unit(benchmark::kMicrosecond);

void BM_BuildHelpMenu(benchmark::State& state)
{
    BuildMenu(state, &HeaderBar::BuildHelpMenu);
}
BENCHMARK(BM_BuildHelpMenu)->Unit(benchmark::kMicrosecond);

// What a visible console's tick does with a hundred waiting lines: pushed
// on top of the full list in one batch, then the list scrolled to its first.
void BM_ConsoleTickPushing100Lines(benchmark::State& state)
{
    TorvaBench::HeadlessEditor::Shared();
    VFoundation::VObjectRef<VCtrl::CtrlPanel> panel = VCtrl::CtrlPanel::NewTyped();
    panel->InitializeSkinFromXMLDefinitionFileNamed(
        VFoundation::SString(TORVA2_BUNDLE "/Contents/Resources/Resources/MIDIDisplayPanel.skin"), true, true, false,
        false);
    VCtrl::CtrlListBox* list = nullptr;
    panel->Connect(&list, VFoundation::SString("OutputView"), 0, nullptr);
    if (!list) return state.SkipWithError("no OutputView in the built skin");
    std::vector<VFoundation::SString> lines;
    for (int i = 0; i < HeaderBar::kMIDIConsoleLines; ++i)
        lines.emplace_back(("Control Change  Ch 1  CC 7  Value " + std::to_string(i)).c_str());
    for (const auto& line : lines) list->PushString(line, HeaderBar::kMIDIConsoleLines);
    for (auto _ : state)
    {
        list->PushStrings(lines, HeaderBar::kMIDIConsoleLines);
        list->SetTopItem(0);
    }
}
BENCHMARK(BM_ConsoleTickPushing100Lines)->Unit(benchmark::kMicrosecond);

// The whole header bar tick with the console hidden: an upper bound on its
// console step.
void BM_HeaderTickConsoleHidden(benchmark::State& state)
{
    HeaderBar& header = *TorvaBench::HeadlessEditor::Shared().GetEditor().GetHeaderBar();
    for (auto _ : state) header.ATC_Tick();
}
BENCHMARK(BM_HeaderTickConsoleHidden)->Unit(benchmark::kNanosecond);

} // namespace
