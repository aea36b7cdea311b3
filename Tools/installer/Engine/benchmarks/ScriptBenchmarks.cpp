// Loading a 5,000-line script, and one expansion of a 200-character text
// against 200 variables. The parsers' folders go under a private install root.
#include "InstallScriptParser.h"
#include "InstallerEngineLibrary.h"
#include "VFoundationLibrary.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string BenchmarkFolder()
{
    static const std::string folder = [] {
        std::string pattern = "/tmp/kro-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        // Set before the library, the engine or a parser starts, so whatever they read from the
        // environment is already the private root.
        setenv("VENDRASIL_INSTALL_ROOT", pattern.c_str(), 1);
        VFoundation::InitializeLibrary(true);
        InitializeInstallerEngine();
        // The handler is registered while folder is still being built, so folder is destroyed
        // before it runs; the path is therefore read from the environment, which is still there.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(std::getenv("VENDRASIL_INSTALL_ROOT"), ignored);
        });
        return pattern;
    }();
    return folder;
}

std::string WriteLongScript()
{
    const std::string path = BenchmarkFolder() + "/long.kro";
    std::ofstream out(path);
    out << "{Dorvane}\n{Variables}\n";
    for (int i = 0; i < 1000; ++i) out << "VAR" << i << ", $VST_FOLDER$/value " << i << "\n";
    out << "{GlobalSetup}\nAPPLICATION_NAME, Torva2\nAPPLICATION_LOGPATH, x, $USER_APP_SUPPORT$/Logs\n{Pages}\n";
    for (int i = 0; i < 500; ++i) out << "Page" << i << ", options " << i << "\n";
    out << "{PreRun}\n";
    for (int i = 0; i < 490; ++i) out << "NoOp\n";
    out << "{MainInstall}\n";
    for (int s = 0; s < 30; ++s)
    {
        out << "{Section}, " << s * 1000 << ", Section " << s << ", Description, Optional\n";
        // Indices 0, 3 and so on to 96 give 33 instruction lines, the other 66 are comments the
        // loader drops; with its header line a section has 100 lines.
        for (int i = 0; i < 99; ++i) out << (i % 3 ? "  # comment line\n" : "If NoOp, $VAR1$/a, b\n");
    }
    return path;
}

void BM_LoadFiveThousandLineScript(benchmark::State& state)
{
    const std::string path = WriteLongScript();
    for (auto _ : state)
    {
        // Loading appends to the parser's lists, so each round needs a fresh parser; building and
        // destroying it is part of the measured time.
        CInstallScriptParser parser("tester");
        benchmark::DoNotOptimize(parser.Load(path));
    }
}
BENCHMARK(BM_LoadFiveThousandLineScript)->Unit(benchmark::kMillisecond);

void BM_ExpandAgainstTwoHundredVariables(benchmark::State& state)
{
    BenchmarkFolder();
    CInstallScriptParser parser("tester");
    // The constructor has already added 14 folder variables and UNAME, so these 186 bring the list
    // to 201.
    for (int i = 0; i < 186; ++i) parser.variables.AddObjectTyped(VFoundation::MakeRef<CInstallerVariable>(
        "NAME_" + std::to_string(i), "value" + std::to_string(i)));
    std::string text = "$SYSTEM_APP_SUPPORT$/Vendrasil/$NAME_185$/Content/$NAME_3$\\Kits\\$NAME_99$ and $UNKNOWN$ ";
    while (text.size() < 200) text += "x";
    text.resize(200);
    for (auto _ : state)
    {
        // Expansion works in place, so each round starts from a new copy of the unexpanded text.
        VFoundation::SString work = text;
        parser.ExpandVariables(work, true);
        benchmark::DoNotOptimize(work);
    }
}
BENCHMARK(BM_ExpandAgainstTwoHundredVariables)->Unit(benchmark::kMicrosecond);

} // namespace
