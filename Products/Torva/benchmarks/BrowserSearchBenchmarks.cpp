// Searches as the search thread runs them, on warm trees: "File name",
// "File size" and "File type" over 100,000 entries (100 folders of 1,000
// files, three levels, one in ten a match) beside the bare listing of the
// same folders; "Audio length" over 10,000 small WAVs; one header read of a
// 50 MB WAV against a small one; the abort's latency on the real server; and
// saving and loading 100,000 matches.
#include "BrowserSearchController.h"
#include "BrowserSearchJob.h"
#include "QuietStart.h"
#include "VAudioLibrary.h"
#include "VFileManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

namespace fs = std::filesystem;
using Options = BrowserSearchOptions;

// Times searches by running the job directly on the benchmark's thread; only the abort benchmark
// goes through the controller and its thread. The files are made on disk once, by the first
// benchmark that asks for them, and that step also sets the private folders and starts the audio
// library, so each benchmark calls MadeTrees before anything else. Job packs one place and one
// criterion into a search, and RunScan gives the name, size and type searches the same warm-up and
// repeat loop. The save and load benchmarks use matches made in memory instead of scanned ones.
void Write(const std::string& path, const void* bytes, size_t length)
{
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) return;
    if (length && ::write(descriptor, bytes, length) != static_cast<ssize_t>(length)) std::perror(path.c_str());
    ::close(descriptor);
}

// A 16-bit mono WAV at 44.1 kHz of `frames` frames of silence.
std::vector<char> Wav(uint32_t frames)
{
    // One 16-bit mono frame is two bytes, so 441 frames give 882 bytes of data and a file of 926
    // with the 44-byte header.
    const uint32_t data = frames * 2;
    // The buffer starts zeroed, which already is the silence, so only the header has to be filled
    // in.
    std::vector<char> bytes(44 + data, 0);
    // The values are copied in the machine's own byte order, so the header is right on a
    // little-endian machine, as RIFF stores its numbers that way.
    auto put32 = [&](size_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); };
    auto put16 = [&](size_t at, uint16_t value) { std::memcpy(&bytes[at], &value, 2); };
    std::memcpy(&bytes[0], "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file: 36 bytes of header remain, plus the
    // data, so 918 for 441 frames.
    put32(4, 36 + data);
    std::memcpy(&bytes[8], "WAVEfmt ", 8);
    put32(16, 16);
    // Format 1 is plain PCM, and the next field is the channel count.
    put16(20, 1);
    put16(22, 1);
    put32(24, 44100);
    // Bytes per second: 44,100 frames of 2 bytes. The two fields after it, 2 bytes a frame and 16
    // bits a sample, have to agree with this.
    put32(28, 88200);
    put16(32, 2);
    put16(34, 16);
    std::memcpy(&bytes[36], "data", 4);
    put32(40, data);
    return bytes;
}

struct Trees
{
    std::string entries; // 100 folders of 1,000 files, three levels
    // The hundred innermost folders, so that the bare listing can visit them without walking the
    // tree.
    std::vector<std::string> folders;
    std::string sounds; // 10,000 small WAVs
    std::string small, large;
};

// The static is filled by the first call and only read afterwards. Callers ask for it ahead of
// their loops, so the cost of writing the trees stays out of the timings.
const Trees& MadeTrees()
{
    static const Trees trees = [] {
        TorvaBench::UsePrivateFolders("/tmp/torva-search-bench-");
        VAudio::InitializeLibrary();
        Trees made;
        // The variable has to be set by now, since a std::string cannot be built from a null
        // pointer. That is why the private folders come first.
        const std::string root = std::string(std::getenv("XDG_DATA_HOME")) + "/search";
        made.entries = root + "/entries";
        for (int a = 0; a < 10; ++a)
            for (int b = 0; b < 10; ++b)
            {
                const std::string folder =
                    made.entries + "/Bank " + std::to_string(a) + "/Set " + std::to_string(b);
                fs::create_directories(folder);
                made.folders.push_back(folder);
                for (int i = 0; i < 1000; ++i)
                {
                    // Entries 0, 10, 20 and so on are kicks, which makes 100 in each folder and
                    // 10,000 in the whole tree.
                    const std::string name = (i % 10 == 0 ? "Kick " : "Snare ") + std::to_string(i) + ".wav";
                    // One byte is enough here: this tree serves the name, size and type searches
                    // and the listing, not the audio length search.
                    Write(folder + "/" + name, "x", 1);
                }
            }
        made.sounds = root + "/sounds";
        // 441 frames at 44.1 kHz last 0.01 seconds.
        const std::vector<char> sound = Wav(441);
        for (int f = 0; f < 10; ++f)
        {
            const std::string folder = made.sounds + "/Folder " + std::to_string(f);
            fs::create_directories(folder);
            for (int i = 0; i < 1000; ++i)
                Write(folder + "/Hit " + std::to_string(i) + ".wav", sound.data(), sound.size());
        }
        made.small = root + "/Small.wav";
        Write(made.small, sound.data(), sound.size());
        made.large = root + "/Large.wav";
        // 25 * 1024 * 1024 frames of 2 bytes come to 52,428,800 bytes of sound data.
        const std::vector<char> large = Wav(25 * 1024 * 1024);
        Write(made.large, large.data(), large.size());
        return made;
    }();
    return trees;
}

VObjectRef<BrowserSearchJob> Job(const std::string& place, Options::ESearchTypes type, const char* subOption,
                                 const char* term)
{
    auto job = BrowserSearchJob::NewTyped();
    auto places = BrowserSearchJob::LocationArray::NewTyped();
    auto location = BrowserSearchLocations::NewTyped();
    location->Location = place.c_str();
    // The files lie one or two folders below the place given, so without this the search would not
    // get down to them.
    location->Recursive = true;
    places->AddObjectTyped(location);
    auto criteria = BrowserSearchJob::OptionArray::NewTyped();
    auto option = BrowserSearchOptions::NewTyped();
    option->SearchType = type;
    option->SubOption = subOption;
    option->SearchFor = term;
    criteria->AddObjectTyped(option);
    job->SetLocations(places);
    job->SetOptions(criteria);
    return job;
}

void RunScan(benchmark::State& state, Options::ESearchTypes type, const char* subOption, const char* term)
{
    const Trees& trees = MadeTrees();
    auto job = Job(trees.entries, type, subOption, term);
    job->DoJob(); // warms the cache
    for (auto _ : state)
    {
        // The same job is run again, and making it ready for that is inside the clock, so its cost
        // is part of each figure.
        job->PrepareForRepeat();
        job->DoJob();
    }
    state.counters["matches"] = static_cast<double>(job->GetSearch().MatchedItems->Count());
    state.SetItemsProcessed(state.iterations() * 100100);
}

// The term is lower case while the files are named "Kick", so the one match in ten relies on case
// being ignored.
void BM_SearchFileNameContains(benchmark::State& state) { RunScan(state, Options::kSearchTypeFileName, "Contains", "kick"); }
// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long StatusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    // The colon must follow the name directly, so a longer field with the same beginning is not
    // taken by mistake. From a line such as "VmRSS:    5120 kB" the number is read past the blanks
    // and up to the unit, giving 5120.
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::atol(line.c_str() + length + 1);
    return 0;
}

// The most the first "File name" search with one match in ten adds to the
// process while it runs and holds its matches: the peak mark is reset first.
// Only the first counts (later ones reuse the blocks it freed); the trees
// were just written, so the listing is warm all the same. Run it alone.
void BM_SearchFileNamePeakMemory(benchmark::State& state)
{
    // Made before the first reading, so building the trees is not counted as growth.
    const Trees& trees = MadeTrees();
    double growth = 0;
    for (auto _ : state)
    {
        // Writing 5 here makes Linux set the peak back to the present size. The stream is a
        // temporary, so it is flushed and closed before the next line reads the status.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = StatusKilobytes("VmRSS");
        auto job = Job(trees.entries, Options::kSearchTypeFileName, "Contains", "kick");
        job->DoJob();
        // Read while the job is still alive and holding its matches. Both values are in kB, so a
        // peak 51,200 above the start is reported as 50.
        growth = std::max(growth, static_cast<double>(StatusKilobytes("VmHWM") - before) / 1024.0);
        benchmark::DoNotOptimize(job->GetSearch().MatchedItems->Count());
    }
    state.counters["peak_growth_MB"] = growth;
}

// 0.0000001 Mb is about a tenth of a byte, below the one byte each file holds, so the files are
// tested but should not match.
void BM_SearchFileSize(benchmark::State& state) { RunScan(state, Options::kSearchTypeFileSize, "Less than (Mb)", "0.0000001"); }
void BM_SearchFileType(benchmark::State& state) { RunScan(state, Options::kSearchTypeFileType, "Folder", ""); }

// The listing alone: what the scan costs beyond our own code.
void BM_SearchListingOnly(benchmark::State& state)
{
    const Trees& trees = MadeTrees();
    for (auto _ : state)
    {
        size_t count = 0;
        // Each innermost folder is listed on its own, and the sum is handed to DoNotOptimize so
        // the work cannot be dropped.
        for (const std::string& folder : trees.folders)
            count += VFoundation::VFileManager::DirectoryContentsAtPath(folder.c_str(), nullptr, true, true, true, false)
                         ->Count();
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

void BM_SearchAudioLength(benchmark::State& state)
{
    const Trees& trees = MadeTrees();
    // The sounds last 0.01 seconds, ten times the limit, so all 10,000 should match and every
    // header has to be read.
    auto job = Job(trees.sounds, Options::kSearchTypeAudioLength, "Greater than (sec)", "0.001");
    job->DoJob();
    for (auto _ : state)
    {
        job->PrepareForRepeat();
        job->DoJob();
    }
    state.counters["matches"] = static_cast<double>(job->GetSearch().MatchedItems->Count());
}

// One "Audio length" test of one file: a header read, whatever the size.
void BM_SearchAudioLengthOfOneFile(benchmark::State& state)
{
    const Trees& trees = MadeTrees();
    // Argument 0 picks the small file and 1 the large one.
    const std::string& path = state.range(0) ? trees.large : trees.small;
    VFoundation::VFileInfo entry;
    // Only the name is filled in, so the length has to come from the file itself.
    entry.filename = path.c_str();
    auto option = Options::NewTyped();
    option->SearchType = Options::kSearchTypeAudioLength;
    option->SubOption = "Greater than (sec)";
    option->SearchFor = "0.001";
    for (auto _ : state) benchmark::DoNotOptimize(option->MatchesFile(entry));
}

// Turns the search's report, which arrives on another thread, into a call that blocks. The flag
// remembers a report that comes before Wait is reached, and a completed search ends the wait just
// as an aborted one does, so a scan that finishes too early cannot hang the benchmark.
class Waiter : public IBrowserSearchDelegate
{
public:
    void SearchCompleted(VObjectRef<BrowserSearchJob>&) override { Ended(); }
    void SearchAborted(VObjectRef<BrowserSearchJob>&) override { Ended(); }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_ended; });
        // Cleared under the same lock, so the one waiter can serve the next pass.
        m_ended = false;
    }

private:
    void Ended()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ended = true;
        m_changed.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ended = false;
};

// From AbortSearch to the report, with the scan under way.
void BM_SearchAbortLatency(benchmark::State& state)
{
    const Trees& trees = MadeTrees();
    auto controller = BrowserSearchController::NewTyped();
    Waiter waiter;
    for (auto _ : state)
    {
        state.PauseTiming();
        // This job is never run. It only lends its paths and options to the controller's search.
        auto prototype = Job(trees.sounds, Options::kSearchTypeAudioLength, "Greater than (sec)", "0.001");
        controller->StartSearch(prototype->GetSearch().SearchPaths, prototype->GetSearch().SearchOptions, false,
                                &waiter);
        // Gives the search thread time to get into the scan, so the abort meets a search at work
        // and not one still starting.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        state.ResumeTiming();
        controller->AbortSearch();
        waiter.Wait();
    }
}

// Builds 100,000 matches without touching the disk. Entry 12345 is "/music/Library/Bank 12/Kick
// 12345.wav" with a length of 13,345 bytes.
VObjectRef<BrowserSearchObject> ManyMatches()
{
    auto search = BrowserSearchObject::NewTyped();
    search->SearchOptions = BrowserSearchObject::OptionArray::NewTyped();
    search->SearchPaths = BrowserSearchObject::LocationArray::NewTyped();
    for (int i = 0; i < 100000; ++i)
    {
        auto entry = VFoundation::VFileInfo::NewTyped();
        entry->filename = ("/music/Library/Bank " + std::to_string(i / 1000) + "/Kick " + std::to_string(i) + ".wav").c_str();
        entry->lengthInBytes = 1000 + static_cast<uint64_t>(i);
        search->MatchedItems->AddObjectTyped(entry);
    }
    return search;
}

void BM_SearchSave100000Matches(benchmark::State& state)
{
    // Called for its side effects, the private folders and the started library; the trees
    // themselves are not used here.
    MadeTrees();
    const auto search = ManyMatches();
    const SString path((std::string(std::getenv("XDG_DATA_HOME")) + "/Many.searchcache").c_str());
    for (auto _ : state) benchmark::DoNotOptimize(search->SaveToFile(path));
}

void BM_SearchLoad100000Matches(benchmark::State& state)
{
    MadeTrees();
    const SString path((std::string(std::getenv("XDG_DATA_HOME")) + "/Many.searchcache").c_str());
    // Writes its own file, so loading can be run without the save benchmark.
    ManyMatches()->SaveToFile(path);
    for (auto _ : state)
    {
        // A fresh object for each pass, so a load never meets matches from the one before. Its
        // release at the end of the pass is timed too.
        auto loaded = BrowserSearchObject::NewTyped();
        benchmark::DoNotOptimize(loaded->LoadFromFile(path));
    }
}

} // namespace

BENCHMARK(BM_SearchFileNameContains)->Unit(benchmark::kMillisecond);
// One iteration, because only the first search shows the growth.
BENCHMARK(BM_SearchFileNamePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SearchFileSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchFileType)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchListingOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchAudioLength)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchAudioLengthOfOneFile)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
// The count is fixed because the library picks its own from the timed part alone, and a short
// abort would then repeat the untimed 20 ms sleep a great many times.
BENCHMARK(BM_SearchAbortLatency)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SearchSave100000Matches)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchLoad100000Matches)->Unit(benchmark::kMillisecond)->Iterations(3);
