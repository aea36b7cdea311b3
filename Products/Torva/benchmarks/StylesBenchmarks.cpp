// What loading the editor's style sheets costs (inside the editor's budget
// for its skins), and one named-colour lookup, on the build's resource pack.
#include "Application.h"
#include "OptionKeys.h"
#include "Options.h"
#include "QuietStart.h"
#include "Styles.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using VFoundation::SString;

// A bundle whose resource folder is the build's pack, a documents folder
// whose "Night" sheet is a full copy of the default sheet, the library started.
struct StyleBench
{
    StyleBench()
    {
        TorvaBench::UsePrivateFolders("/tmp/torva-styles-bench");
        const std::string root = TorvaBench::UseBundleWithBuiltPack("/tmp/torva-styles-bundle");
        TorvaBench::Quietly([] {
            TorvaBench::StartLibrary();
            return 0;
        });
        const std::string documents = root + "/Documents";
        Options::WriteString(SString(OptionKeys::kOptionKeyGlobalLocalPath), SString(documents.c_str()));
        m_chosen = documents + "/Styles/Night.style";
        fs::create_directories(m_chosen);
        for (const char* file : {Styles::kColoursFileName, Styles::kFontsFileName, Styles::kStylesFileName})
            fs::copy_file(Styles::GetDefaultStyleSheetPath().StdString() + "/" + file, m_chosen + "/" + file);
        Styles::InitializeStyles(Styles::GetDefaultStyleSheetPath());
    }
    std::string m_chosen;
};

StyleBench& Bench()
{
    static StyleBench bench;
    return bench;
}

void BM_InitializeStylesDefaultSheet(benchmark::State& state)
{
    Bench();
    const SString path = Styles::GetDefaultStyleSheetPath();
    for (auto _ : state) Styles::InitializeStyles(path);
}
BENCHMARK(BM_InitializeStylesDefaultSheet)->Unit(benchmark::kMillisecond);

void BM_InitializeStylesChosenSheet(benchmark::State& state)
{
    const SString path(Bench().m_chosen.c_str());
    for (auto _ : state) Styles::InitializeStyles(path);
}
BENCHMARK(BM_InitializeStylesChosenSheet)->Unit(benchmark::kMillisecond);

void BM_GetNamedColour(benchmark::State& state)
{
    Bench();
    const SString name("PanelDarkAlpha09");
    for (auto _ : state) benchmark::DoNotOptimize(Styles::GetNamedColour(name));
}
BENCHMARK(BM_GetNamedColour);

} // namespace
