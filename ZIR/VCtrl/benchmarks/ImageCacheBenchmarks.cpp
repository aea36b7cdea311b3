// A skin's image found again in a cache of 500 images: the last one loaded,
// so the whole cache is searched.
#include "VImage.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using VCtrl::VImage;
using VFoundation::SString;

namespace {

void BM_LoadImageCacheHit(benchmark::State& state)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("w-imagecache-bench-" + std::to_string(::getpid()));
    // The folder carries the process id, so runs side by side do not share files.
    std::filesystem::create_directories(folder);
    auto picture = VFoundation::MakeRef<VImage>(8, 8);
    const std::string first = (folder / "image-0.png").string();
    VImage::SaveImage(SString(first.c_str()), picture);
    // The cache must be on before the first load, or the 500 images would not be there to search.
    // It is switched off again at the end.
    VImage::SetCacheEnabled(true);
    // Holds a reference to each image, so all of them stay in use while the loop runs.
    std::vector<VFoundation::VObjectRef<VImage>> held;
    SString last;
    for (int i = 0; i < 500; ++i)
    {
        const std::string path = (folder / ("image-" + std::to_string(i) + ".png")).string();
        // One picture is encoded and the rest are copies of its file under other paths. Image 0 is
        // the source itself, and copy_file would throw on a target that exists.
        if (i > 0) std::filesystem::copy_file(first, path);
        last = SString(path.c_str());
        held.push_back(VImage::LoadImage(last));
    }
    for (auto _ : state) benchmark::DoNotOptimize(VImage::LoadImage(last));
    held.clear();
    VImage::SetCacheEnabled(false);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoadImageCacheHit);

} // namespace
