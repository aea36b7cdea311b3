// 10,000 recorded files removed by the removal job on tmpfs (each a move to
// the Trash with its info file), and the load of a 10,000-line record with
// the trust check and its seal (as root, raised for nobody).
#include "InstallLog.h"
#include "InstallScriptParser.h"
#include "InstallerEngineLibrary.h"
#include "UninstallScriptParser.h"
#include "UninstallerEngineLibrary.h"
#include "UninstallerThread.h"
#include "VFoundationLibrary.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Measures two long jobs of the uninstaller's engine, each over kEntries entries: the removal of
// real files and the load of a sealed record. Both take their folder from BenchFolder, whose first
// call also sets the environment and starts the libraries, so it has to come before any parser,
// log or job is made. Files and records are prepared outside the timed part, and a failed load or
// removal marks the run as an error.
constexpr int kEntries = 10000;

// One private folder on tmpfs, the install root and the Trash inside it.
const std::string& BenchFolder()
{
    // Static, because the exit handler captures nothing and needs storage that outlives this call.
    // mkdtemp fills in the X's in place.
    static char s_path[64] = {};
    static const std::string folder = [] {
        // mkdtemp makes the folder for its owner alone, and the shared folder above it is usually
        // sticky, so a record in here can pass the trust check's look at its folders.
        std::strcpy(s_path, std::filesystem::exists("/dev/shm") ? "/dev/shm/tuv-bench-XXXXXX" : "/tmp/tuv-bench-XXXXXX");
        if (!mkdtemp(s_path)) std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(s_path, ignored);
        });
        // The environment is complete before the libraries start. Clearing the two elevation
        // variables lets the first benchmark load its unsealed record even as root.
        setenv("VENDRASIL_INSTALL_ROOT", s_path, 1);
        setenv("XDG_DATA_HOME", (std::string(s_path) + "/data").c_str(), 1);
        unsetenv("SUDO_UID");
        unsetenv("PKEXEC_UID");
        VFoundation::InitializeLibrary(true);
        InitializeInstallerEngine();
        InitializeUninstallerEngine();
        return std::string(s_path);
    }();
    return folder;
}

// Silences the removal's per-entry lines on standard error while it lives.
class QuietErrors
{
public:
    QuietErrors() : m_saved(dup(2))
    {
        // Text still buffered goes to the real standard error before descriptor 2 is switched.
        std::fflush(stderr);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        close(null);
    }
    ~QuietErrors()
    {
        // Flushed while descriptor 2 is still the null device; otherwise silenced text could come
        // out after the restore.
        std::fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
    }

private:
    int m_saved;
};

void BM_TenThousandFilesRemoved(benchmark::State& state)
{
    const std::string base = BenchFolder() + "/product";
    const std::string record = BenchFolder() + "/remove.tuv";
    for (auto _ : state)
    {
        state.PauseTiming();
        // Leftovers of the round before go first, or the Trash would grow by another 10,000 files
        // each round.
        std::filesystem::remove_all(base);
        std::filesystem::remove_all(BenchFolder() + "/data/Trash");
        std::filesystem::create_directories(base);
        std::string text = "{Dorvane}\n{UninstallScript}\nAPPLICATION_NAME,Bench\n\n\n";
        for (int i = 0; i < kEntries; ++i)
        {
            const std::string path = base + "/Sample " + std::to_string(i) + ".wav";
            std::ofstream(path) << "x";
            text += "[File]," + path + "\n";
        }
        std::ofstream(record) << text;
        CUninstallScriptParser parser("bench");
        if (!parser.Load(record.c_str())) state.SkipWithError("the record does not load");
        CUninstallerThread job(nullptr, &parser);
        state.ResumeTiming();
        {
            QuietErrors quiet;
            if (!job.DoJob() || !job.GetFailures().IsEmpty()) state.SkipWithError("removal failed");
        }
    }
}
// The count is fixed because every round also writes 10,000 files outside the timing, which an
// automatic count could repeat far more often.
BENCHMARK(BM_TenThousandFilesRemoved)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TenThousandLineRecordLoadedWithItsSeal(benchmark::State& state)
{
    const std::string folder = BenchFolder() + "/logs";
    std::filesystem::create_directories(folder);
    std::filesystem::remove(folder + "/Sealed_uninstaller.tuv");
    {
        // The inner block ends the log and its parser before the record is read back.
        CInstallScriptParser installer("nobody");
        CInstallLog log(&installer);
        if (!log.Open(folder.c_str(), "Sealed")) state.SkipWithError("cannot open the record");
        for (int i = 0; i < kEntries; ++i)
            log.AddUninstallEntry(("/opt/Torva2/Kits/Acoustic/Kick " + std::to_string(i) + ".wav").c_str(),
                                  UninstallEntryKind::File);
    }
    // As root the check runs in full: raised for nobody, the seal must match.
    if (geteuid() == 0) setenv("SUDO_UID", "65534", 1);
    // Without root the process never counts as raised, so the loop then times only reading and
    // parsing.
    const std::string record = folder + "/Sealed_uninstaller.tuv";
    for (auto _ : state)
    {
        CUninstallScriptParser parser("nobody");
        // Load drops refused lines without failing, so only the exact count shows that every entry
        // was taken.
        if (!parser.Load(record.c_str()) || parser.GetOptions().Count() != kEntries)
            state.SkipWithError("the record does not load");
    }
    unsetenv("SUDO_UID");
}
BENCHMARK(BM_TenThousandLineRecordLoadedWithItsSeal)->Unit(benchmark::kMillisecond);

} // namespace
