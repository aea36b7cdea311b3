// One WriteRegistryEntry for all users with its log row and record entry,
// and one bundle version read, on tmpfs.
#include "BundleVersion.h"
#include "InstallLog.h"
#include "InstallerEngineLibrary.h"
#include "InstallScriptParser.h"
#include "InstructionFactory.h"
#include "PlatformPreferences.h"
#include "TmpfsFolder.h"
#include "VFoundationLibrary.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using InstallerBenchmarks::TmpfsFolder;

// Measures Execute alone; the parser, log and instruction are built once and reused by all
// iterations. The environment is redirected before the library and the parser are set up, and put
// back at the end so that later benchmarks in the process do not inherit it.
void BM_PreferenceWriteWithItsRecordEntry(benchmark::State& state)
{
    const std::string folder = TmpfsFolder() + "/registry";
    std::filesystem::create_directories(folder + "/preferences");
    setenv(VFoundation::Platform::kAllUsersPreferencesVariable, (folder + "/preferences").c_str(), 1);
    // The parser's own folders go under the benchmark's root too.
    const char* root = std::getenv("VENDRASIL_INSTALL_ROOT");
    // Copied into a string because the pointer from getenv may stop being valid once setenv
    // changes the same variable.
    const std::string previousRoot = root ? root : "";
    setenv("VENDRASIL_INSTALL_ROOT", folder.c_str(), 1);
    VFoundation::InitializeLibrary(true);
    InitializeInstallerEngine();
    CInstallScriptParser parser("bench");
    auto log = VFoundation::MakeRef<CInstallLog>(&parser);
    if (!log->Open(folder.c_str(), "Bench")) state.SkipWithError("cannot open the log");
    auto write = CreateInstructionFromLine("WriteRegistryEntry, $COUNT$, com.vendrasil.Bench, Value", &parser);
    // The instruction already exists at this point; what counts is that COUNT is present before
    // the first Execute.
    parser.variables.AddObjectTyped(VFoundation::MakeRef<CInstallerVariable>("COUNT", "0"));
    write->SetLog(log);
    int64_t count = 0;
    for (auto _ : state)
    {
        // A new value each time, so every run really rewrites the file.
        parser.FindVariable("COUNT")->SetValue(std::to_string(++count).c_str());
        if (!write->Execute()) state.SkipWithError("the write failed");
    }
    // Drops the instruction's hold on the log before the locals are destroyed.
    write->SetLog({});
    unsetenv(VFoundation::Platform::kAllUsersPreferencesVariable);
    if (previousRoot.empty())
        unsetenv("VENDRASIL_INSTALL_ROOT");
    else
        setenv("VENDRASIL_INSTALL_ROOT", previousRoot.c_str(), 1);
}
BENCHMARK(BM_PreferenceWriteWithItsRecordEntry)->Unit(benchmark::kMicrosecond);

// The bundle is a folder with just an Info.plist in it, made once outside the timed loop.
void BM_GetBundleVersionAtPath(benchmark::State& state)
{
    const std::string bundle = TmpfsFolder() + "/REX.bundle";
    std::filesystem::create_directories(bundle + "/Contents");
    // The temporary stream closes at the end of this statement, so the whole file is written
    // before the first read.
    std::ofstream(bundle + "/Contents/Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>com.vendrasil.REX</string>"
           "<key>CFBundleVersion</key><string>1.7.12</string></dict></plist>\n";
    BundleVersion version;
    for (auto _ : state)
    {
        if (!GetBundleVersionAtPath(bundle, version)) state.SkipWithError("no version");
        // Keeps the compiler from dropping the result as unused.
        benchmark::DoNotOptimize(version);
    }
}
BENCHMARK(BM_GetBundleVersionAtPath)->Unit(benchmark::kMicrosecond);

} // namespace
