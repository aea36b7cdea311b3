// The package scan over a tree on tmpfs: bytes measured per second (size,
// CRC-32 and SHA-256 of every file) and the growth of the peak resident
// memory, which must not follow the files' sizes.
#include "ScanJob.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

long PeakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

fs::path MakeTree(int files, size_t bytes)
{
    char pattern[] = "/dev/shm/scanjob-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    const fs::path root = pattern;
    // Written in 1 MiB pieces, so making the tree raises no peak of its own.
    std::string piece(std::min(bytes, size_t(1) << 20), '\0');
    for (size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (int i = 0; i < files; ++i)
    {
        const fs::path folder = root / ("Folder " + std::to_string(i / 100));
        if (i % 100 == 0) fs::create_directories(folder);
        std::ofstream out(folder / (std::to_string(i) + ".wav"), std::ios::binary);
        for (size_t left = bytes; left > 0; left -= std::min(left, piece.size()))
            out.write(piece.data(), static_cast<std::streamsize>(std::min(left, piece.size())));
    }
    return root;
}

void Scan(benchmark::State& state, int files, size_t bytes)
{
    const fs::path tree = MakeTree(files, bytes);
    const std::string package = tree.string() + ".qvfdownload";
    const long before = PeakResidentKiB();
    for (auto _ : state)
    {
        auto job = VFoundation::MakeRef<ScanJob>();
        job->Initialize(tree.c_str(), package.c_str(), "https://dl.example.com/kit", "Kit", "Kit", "", "", "");
        if (!job->DoJob()) state.SkipWithError("the scan wrote no package");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * files * static_cast<int64_t>(bytes));
    state.counters["peak_rss_growth_MiB"] = static_cast<double>(PeakResidentKiB() - before) / 1024.0;
    fs::remove_all(tree);
    fs::remove(package);
}

// Eight files of 256 MiB first, so no earlier peak hides this one's growth.
void BM_ScanJobLargeFiles(benchmark::State& state)
{
    Scan(state, 8, size_t(256) << 20);
}
BENCHMARK(BM_ScanJobLargeFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// 10,000 files in 100 folders.
void BM_ScanJob10000Files(benchmark::State& state)
{
    Scan(state, 10000, static_cast<size_t>(state.range(0)));
}
BENCHMARK(BM_ScanJob10000Files)->Arg(16 << 10)->Arg(100 << 10)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
