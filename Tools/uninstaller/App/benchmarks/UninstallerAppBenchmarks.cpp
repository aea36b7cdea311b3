// The raised run's work before the window shows, without the display: a
// 10,000-line record found, loaded and its window built over an off-screen
// root; and one pass of the window's callback while a removal of 10,000
// files runs.
#include <benchmark/benchmark.h>

#include "Application.h"
#include "CtrlRoot.h"
#include "InstallerEngineLibrary.h"
#include "InstallerStyleSheet.h"
#include "UninstallScriptParser.h"
#include "ScriptedDialogs.h"
#include "UninstallerApp.h"
#include "UninstallerEngineLibrary.h"
#include "UninstallerUI.h"
#include "VCtrlLibrary.h"
#include "VFoundationLibrary.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using VFoundation::SString;

fs::path Product()
{
    // The initialiser runs once, on the first call; later calls get the same folder and do not
    // write the record again.
    static const fs::path folder = [] {
        char pattern[] = "/tmp/quillet-bench-XXXXXX";
        // mkdtemp fills in the X characters in place, so the pattern must be a writable array. On
        // failure it returns null and /tmp itself is used.
        const char* made = mkdtemp(pattern);
        const fs::path product = fs::path(made ? made : "/tmp") / "Vendrasil/Torva2";
        fs::create_directories(product);
        std::ofstream record(product / "Torva2_uninstaller.tuv");
        record << "{Dorvane}\n{UninstallScript}\nAPPLICATION_NAME,Torva2\n\n\n";
        // The "gone" folder is not created here: these lines are there to be found and parsed, not
        // to be removed.
        for (int i = 0; i < 10000; ++i) record << "[File]," << product.string() << "/gone/Sample" << i << ".wav\n";
        return product;
    }();
    return folder;
}

void Start()
{
    static const bool started = [] {
        VFoundation::InitializeLibrary(true);
        VCtrl::InitializeLibrary();
        InitializeInstallerEngine();
        InitializeUninstallerEngine();
        BuildInstallerStyleSheet();
        // GetProductFolder drops four components from this path: Quillet, x86_64-linux, Contents
        // and the .app folder. That leaves Product(), whose name Torva2 matches the record's, so
        // the search succeeds at its first candidate without a dialog.
        const std::string executable = (Product() / "Torva2 Uninstaller.app/Contents/x86_64-linux/Quillet").string();
        Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath, executable.c_str());
        return true;
    }();
    (void)started;
}

void BM_FindLoadAndBuildWindowWithTenThousandLines(benchmark::State& state)
{
    Start();
    for (auto _ : state)
    {
        SString path;
        if (!FindUninstallRecord(path)) state.SkipWithError("no record");
        CUninstallScriptParser parser(SString("nobody"));
        if (!parser.Load(path)) state.SkipWithError("not loaded");
        auto ui = VFoundation::MakeRef<CUninstallerUI>(&parser);
        auto root = VFoundation::MakeRef<VCtrl::CtrlRoot>(nullptr, VCtrl::TRect<int>(0, 0, 500, 148), nullptr);
        ui->BuildInRoot(*root);
        benchmark::DoNotOptimize(ui.get());
        // Taking the controls down lies inside the loop, so its time counts in the result.
        root->Uninitialize();
        root->RemoveAllChildren();
    }
}
BENCHMARK(BM_FindLoadAndBuildWindowWithTenThousandLines)->Unit(benchmark::kMillisecond);

void BM_CallbackPassDuringTheRun(benchmark::State& state)
{
    Start();
    // Unlike the record in Product(), this one names files that exist, so the job has real
    // removals to do while the passes are timed.
    const fs::path items = Product().parent_path() / "items";
    fs::create_directories(items);
    std::ofstream record(items / "run.tuv");
    record << "{Dorvane}\n{UninstallScript}\nAPPLICATION_NAME,Torva2\n\n\n";
    for (int i = 0; i < 10000; ++i)
    {
        const fs::path file = items / ("Sample" + std::to_string(i) + ".wav");
        std::ofstream(file) << "x";
        record << "[File]," << file.string() << "\n";
    }
    // Closing writes out what is still buffered; otherwise the parser could miss the last lines.
    record.close();
    CUninstallScriptParser parser(SString("nobody"));
    if (!parser.Load(SString((items / "run.tuv").c_str()))) state.SkipWithError("not loaded");
    VCtrl::ScriptedDialogs dialogs;
    // Answers the start question that OnMainButton asks; it must be queued before that call.
    dialogs.QueueAnswer(VCtrl::FileDialog::kYes);
    auto ui = VFoundation::MakeRef<CUninstallerUI>(&parser);
    auto root = VFoundation::MakeRef<VCtrl::CtrlRoot>(nullptr, VCtrl::TRect<int>(0, 0, 500, 148), nullptr);
    ui->BuildInRoot(*root);
    ui->OnMainButton();
    for (auto _ : state)
    {
        ui->Tick();
        // After the run's end a tick has almost nothing to do, and its time would pull the average
        // down.
        if (!ui->IsRunning()) state.SkipWithError("the run ended before the passes did");
    }
    // Abort, answered yes, ends the run.
    dialogs.QueueAnswer(VCtrl::FileDialog::kYes);
    ui->OnMainButton();
    root->Uninitialize();
    root->RemoveAllChildren();
}
// The count is fixed because one removal has to outlast the passes: 500 of them against 10,000
// files.
BENCHMARK(BM_CallbackPassDuringTheRun)->Iterations(500)->Unit(benchmark::kMicrosecond);

} // namespace

