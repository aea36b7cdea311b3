// 10,000 log rows written and flushed (one run of an install's table) on
// tmpfs, and the wizard's progress read while the installer thread runs.
#include "InstallLog.h"
#include "InstallScriptParser.h"
#include "InstallerThread.h"
#include "TmpfsFolder.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using InstallerBenchmarks::TmpfsFolder;

void BM_TenThousandRowsWrittenAndFlushed(benchmark::State& state)
{
    const std::string folder = TmpfsFolder();
    const VFoundation::SString text("CopyFile. Src=/opt/source/Torva2/Kits/Acoustic/Kick 01.wav Dst=/opt/Torva2/Kick 01.wav");
    for (auto _ : state)
    {
        {
            // The log lives in its own scope so that its destruction falls inside the timed part.
            CInstallLog log;
            if (!log.Open(folder.c_str(), "Bench")) state.SkipWithError("cannot open the log");
            // The result is false when the low three bits of i are zero, at 0, 8, 16 and so on,
            // which makes 1,250 of the 10,000 rows failures.
            for (int i = 0; i < 10000; ++i) log.WriteRow(text, (i & 7) != 0);
        }
        state.PauseTiming();
        std::filesystem::remove(folder + "/Bench_installLog.log");
        std::filesystem::remove(folder + "/Bench_uninstaller.tuv");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TenThousandRowsWrittenAndFlushed)->Unit(benchmark::kMillisecond);

// Holds the installer thread on one instruction whose progress moves.
class Spinning : public IInstallerInstruction
{
public:
    // Runs until another thread sets stop. Relaxed order is enough because the flag carries no
    // other data with it.
    bool Execute() override
    {
        while (!stop.load(std::memory_order_relaxed)) AddProgress(1);
        return true;
    }
    bool PrepareWeight() override
    {
        // 1 << 30 is 1,073,741,824, which still fits a 32-bit int and leaves room for very many
        // single steps.
        m_weight = 1 << 30;
        return true;
    }
    std::atomic<bool> stop {false};
};

void BM_GetProgressWhileTheThreadRuns(benchmark::State& state)
{
    CInstallScriptParser parser("bench");
    auto section = VFoundation::MakeRef<CInstallerSection>("Main", "Main", false);
    auto spinning = VFoundation::MakeRef<Spinning>();
    section->instructions.AddObjectTyped(spinning);
    parser.sections.AddObjectTyped(section);
    CInstallerThread job(nullptr, &parser, {});
    // The worker uses job by reference, so it must be joined before this function returns. The
    // wait that follows keeps the timed loop from starting before progress has moved.
    std::thread worker([&] { job.DoJob(); });
    while (job.GetProgress() == 0.0f) std::this_thread::yield();
    for (auto _ : state) benchmark::DoNotOptimize(job.GetProgress());
    // Has to come before the join: Execute does not return until it sees the flag, and the join
    // would wait forever.
    spinning->stop = true;
    worker.join();
}
BENCHMARK(BM_GetProgressWhileTheThreadRuns);

} // namespace
