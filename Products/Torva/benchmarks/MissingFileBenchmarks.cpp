// The file-change scan of 1000 cached files with nothing changed (the editor
// runs it every 10 seconds), and the folder search of a tree of 10,000 files
// for 50 requests that match none of them (the walk and the comparisons,
// without loads).
#include "AudioFileManager.h"
#include "FileFindJob.h"
#include "Layer.h"
#include "ScriptedDialogs.h"
#include "VAudioLibrary.h"
#include "VFoundationLibrary.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

std::string TempFolder()
{
    // Runs once, on the first call from either benchmark, so each also works when run alone.
    // Anything that uses the audio library must come after this call. The name is a writable array
    // because mkdtemp replaces the X characters in place.
    static const std::string folder = [] {
        char name[] = "/tmp/torva-missing-bench-XXXXXX";
        if (!::mkdtemp(name)) std::abort();
        VFoundation::InitializeLibrary(false);
        VAudio::InitializeLibrary();
        return std::string(name);
    }();
    return folder;
}

void BM_ScanOf1000UnchangedFiles(benchmark::State& state)
{
    // The benchmark function may be entered several times while the iteration count is being
    // settled; the static keeps the thousand files from being written and loaded again.
    static AudioFileManager* manager = [] {
        auto* m = new AudioFileManager;
        const std::string folder = TempFolder() + "/Kit";
        ::mkdir(folder.c_str(), 0700);
        VAudio::VSound sound;
        sound.Init(VAudio::VAudioBuffer::kAudioFormatFloat, 32, 64, 1, 44100.0f);
        // Static, so the references outlive the setup and every loaded file stays alive during the
        // scans.
        static std::vector<VObjectRef<AudioFile>> held;
        for (int i = 0; i < 1000; ++i)
        {
            const std::string path = folder + "/Hit " + std::to_string(i) + ".wav";
            sound.SaveToFile(path.c_str(), VAudio::VAudioBuffer::kAudioFormatInt, 16);
            held.push_back(m->LoadSample(SString(path.c_str())));
            // A file that fails to load ends the program, since the scan would otherwise be timed
            // over fewer than 1000 files.
            if (!held.back()) std::abort();
        }
        return m;
    }();
    VCtrl::ScriptedDialogs dialogs; // never asked: nothing changed
    for (auto _ : state) manager->ScanForFileChanges();
    // Any recorded dialog call means the scan did not take the quiet path, so the timing is
    // rejected.
    if (!dialogs.Calls().empty()) state.SkipWithError("a question was asked");
}
BENCHMARK(BM_ScanOf1000UnchangedFiles)->Unit(benchmark::kMillisecond);

void BM_SearchOf10000FilesFor50Requests(benchmark::State& state)
{
    static const std::string root = [] {
        const std::string tree = TempFolder() + "/Tree";
        ::mkdir(tree.c_str(), 0700);
        // 100 folders of 100 files make the 10,000. File names repeat from folder to folder, and
        // only the folder part of the path tells them apart.
        for (int f = 0; f < 100; ++f)
        {
            const std::string folder = tree + "/Folder " + std::to_string(f);
            ::mkdir(folder.c_str(), 0700);
            for (int i = 0; i < 100; ++i)
            {
                // The files are created empty, which is enough because no name matches and so no
                // content is needed.
                const int fd = ::open((folder + "/Sample " + std::to_string(i) + ".wav").c_str(),
                                      O_CREAT | O_WRONLY | O_TRUNC, 0600);
                if (fd < 0) std::abort();
                ::close(fd);
            }
        }
        return tree;
    }();
    // The names run from Missing 0.wav to Missing 49.wav while the tree holds only Sample names,
    // so all 50 requests stay open to the end of the walk. They are built outside the timed loop.
    std::vector<AudioFileLoadRequest> requests;
    for (int r = 0; r < 50; ++r)
        requests.emplace_back(SString(("/gone/Missing " + std::to_string(r) + ".wav").c_str()),
                              VFoundation::MakeRef<Layer>(0, 0, 0, nullptr, nullptr), AudioFileMarkers(),
                              AudioFileMarkers(), false);
    for (auto _ : state)
    {
        // Each pass gets a new job, so no progress or results carry over from the one before.
        // DoJob is called directly, which puts the search itself inside the timing.
        auto job = VFoundation::MakeRef<FileFindJob>();
        job->SetSearchRoot(SString(root.c_str()));
        job->SetRequests(requests);
        job->DoJob();
        benchmark::DoNotOptimize(job->JobProgress());
    }
}
BENCHMARK(BM_SearchOf10000FilesFor50Requests)->Unit(benchmark::kMillisecond);

} // namespace
