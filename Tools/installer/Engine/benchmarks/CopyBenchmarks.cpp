// A 256 MiB file copied by "CopyFile" on tmpfs (bytes per second), and a
// folder of small files copied by "CopyDirectory" with its log rows and
// record entries.
#include "CopyDirectoryInstruction.h"
#include "CopyFileInstruction.h"
#include "InstallLog.h"
#include "TmpfsFolder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using InstallerBenchmarks::TmpfsFolder;

// Times CopyFile alone: the source is made once before the loop, and each copy is deleted with the
// clock stopped.
void BM_CopyFileOnTmpfs(benchmark::State& state)
{
    const std::string folder = TmpfsFolder();
    const std::string source = folder + "/big.bin";
    // 256 shifted left by 20 is 268,435,456 bytes, written below as 256 blocks of 1 MiB. The
    // braces close the stream, so the data is flushed before the first copy starts.
    const size_t size = size_t(256) << 20;
    {
        std::vector<char> block(size_t(1) << 20, 'k');
        std::ofstream out(source, std::ios::binary);
        for (size_t done = 0; done < size; done += block.size()) out.write(block.data(), std::streamsize(block.size()));
    }
    for (auto _ : state)
    {
        CCopyFileInstruction copy((source + ", " + folder + "/copy.bin, 644").c_str());
        if (!copy.Execute()) state.SkipWithError("copy failed");
        // Removing the copy here means the next iteration creates its target afresh instead of
        // meeting an existing file.
        state.PauseTiming();
        std::filesystem::remove(folder + "/copy.bin");
        state.ResumeTiming();
    }
    // Total bytes are iterations times size, so 4 iterations count as 1 GiB.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
    std::filesystem::remove(source);
}
BENCHMARK(BM_CopyFileOnTmpfs)->Unit(benchmark::kMillisecond);

void BM_SmallFilesWithRows(benchmark::State& state)
{
    const std::string folder = TmpfsFolder();
    const std::string source = folder + "/small";
    const int count = int(state.range(0));
    std::filesystem::create_directories(source);
    // Each stream is a temporary that closes at the end of its statement, so no more than one file
    // is open at a time.
    for (int i = 0; i < count; ++i) std::ofstream(source + "/f" + std::to_string(i) + ".txt") << "sample";
    for (auto _ : state)
    {
        {
            // The inner scope ends before the clock stops, so tearing down the instruction and
            // letting go of the log are part of the measured time.
            auto log = VFoundation::MakeRef<CInstallLog>();
            if (!log->Open(folder.c_str(), "Bench")) state.SkipWithError("cannot open the log");
            CCopyDirectoryInstruction copy((source + ", " + folder + "/out, [justcopy]").c_str());
            copy.SetLog(log);
            copy.PrepareWeight();
            if (!copy.Execute()) state.SkipWithError("copy failed");
            copy.SetLog({});
        }
        state.PauseTiming();
        std::filesystem::remove_all(folder + "/out");
        std::filesystem::remove(folder + "/Bench_installLog.log");
        std::filesystem::remove(folder + "/Bench_uninstaller.tuv");
        state.ResumeTiming();
    }
    std::filesystem::remove_all(source);
}
// One iteration with 100,000 files, since the setup and the copy are both long.
BENCHMARK(BM_SmallFilesWithRows)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
