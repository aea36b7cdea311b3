// The toolbar's swing templates on the headless editor with 100 template
// files in the folders (the factory set and the rest in the user's): building the template menu (the target is 5 ms) and
// choosing a template, which lists the folders, loads the file and posts it
// (2 ms).
#include "CtrlOptionMenu.h"
#include "Engine.h"
#include "HeadlessEditor.h"
#include "PatternEditMessages.h"
#include "PatternEditorToolBar.h"
#include "Paths.h"
#include "SwingTemplate.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using VFoundation::VObjectRef;

struct SwingBench
{
    TorvaBench::HeadlessEditor& editor = TorvaBench::HeadlessEditor::Shared();
    VObjectRef<PatternEditorToolBar> bar;
    std::vector<std::string> written;

    SwingBench()
    {
        // The factory folder is the built bundle's, read only here: the user
        // folder (private to the benchmarks) makes up the hundred.
        const size_t factory = SwingTemplate::GetSwingTemplatePaths().size();
        const std::string folder = Paths::GetSwingTemplatePath(false).StdString();
        for (size_t i = factory; i < 100; ++i)
        {
            SwingTemplate swing;
            swing.SetNumberOfSteps(16);
            for (unsigned s = 1; s < 16; s += 2) swing.SetStepValue(s, 0.005 * static_cast<double>(i));
            const std::string name = "User " + std::to_string(i);
            swing.SetName(VFoundation::VFixedString<64>(name.c_str()));
            written.push_back(folder + "/" + name + ".swingtemplate");
            swing.SaveToFile(VFoundation::SString(written.back()));
        }
        bar = PatternEditorToolBar::NewTyped();
        bar->Init(0, VCtrl::TRect<int>(0, 0, 1400, bar->Height()), &editor.Root());
        bar->SetDelegate(&editor.Instrument());
    }
    ~SwingBench()
    {
        editor.Root().RemoveChild(bar.get());
        std::error_code error;
        for (const std::string& path : written) std::filesystem::remove(path, error);
    }
};

void BM_SwingMenuBuildWith100Templates(benchmark::State& state)
{
    SwingBench bench;
    size_t rows = 0;
    for (auto _ : state)
    {
        bench.bar->DoShowSwingMenu({4, 4}, true);
        const VObjectRef<VCtrl::CtrlOptionMenu>& menu = bench.editor.Root().PeekOptionMenu();
        rows = menu ? menu->Count() : 0;
        benchmark::ClobberMemory();
    }
    state.counters["rows"] = static_cast<double>(rows);
    if (const VObjectRef<VCtrl::CtrlOptionMenu>& menu = bench.editor.Root().PeekOptionMenu()) menu->Disappear();
}
BENCHMARK(BM_SwingMenuBuildWith100Templates)->Unit(benchmark::kMillisecond);

void BM_SwingChooseTemplate(benchmark::State& state)
{
    SwingBench bench;
    Torva& torva = bench.editor.Instrument();
    const int engine = torva.GetCurrentEngineIndex();
    int k = 0;
    for (auto _ : state)
    {
        bench.bar->SetSwingTemplate(k, engine);
        k = (k + 37) % 100;
        state.PauseTiming();
        PatternEditMessages::ApplyPendingEditsIfIdle(&torva);
        bench.editor.GetEditor().ATC_Tick();
        state.ResumeTiming();
    }
    state.counters["applied"] = torva.GetEngine(engine)->GetSwingTemplate().GetNumberOfSteps() == 16 ? 1 : 0;
}
BENCHMARK(BM_SwingChooseTemplate)->Unit(benchmark::kMillisecond);

} // namespace
