// Searches run through the real "SearchServer" on its own thread: the walk's
// exact order over real trees (hidden entries, links, loops, bind mounts,
// unreadable folders and bad sounds), abort and replacement with their
// reports, saving and repeating, and the controller's end during a scan.

#include "BrowserController.h"
#include "BrowserSearchController.h"
#include "BrowserSearchPane.h"
#include "BrowserTestTree.h"
#include "IBrowserChangeDelegate.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Paths.h"
#include "PlatformVolumes.h"
#include "ScratchFiles.h"
#include "ScriptedDialogs.h"
#include "VAudioLibrary.h"
#include "TestTiming.h"
#include "VDiskInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <sys/mount.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using TorvaTest::BrowserTestTree;
using TorvaTest::WriteWholeFile;
using VFoundation::SString;
using VFoundation::VObjectRef;
using Options = BrowserSearchOptions;
using LocationArray = BrowserSearchController::LocationArray;
using OptionArray = BrowserSearchController::OptionArray;

// Every outcome with its job, its thread and when it came; callers wait for them.
class Recorder : public IBrowserSearchDelegate
{
public:
    // One report as it looked at the moment it came. Time and thread are taken where the report is
    // made, not where the test later reads them.
    struct Outcome
    {
        bool completed;
        VObjectRef<BrowserSearchJob> job;
        std::thread::id thread;
        Clock::time_point when;
        // Stays false when the recorder was given no controller to ask.
        bool searchingThen;
    };

    // Asked, during each report, whether the controller is searching.
    BrowserSearchController* controller = nullptr;
    // Run on the reporting thread at each completion, before it is noted;
    // set before the search starts.
    std::function<void()> duringCompletion;

    void SearchCompleted(VObjectRef<BrowserSearchJob>& job) override { Note(true, job); }
    void SearchAborted(VObjectRef<BrowserSearchJob>& job) override { Note(false, job); }

    // Waits for at least `count` outcomes in total, counted from the recorder's creation and not
    // from this call. The condition is tested before sleeping, so a report that came earlier is
    // not missed; false means the time ran out.
    bool WaitFor(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return m_outcomes.size() >= count; });
    }
    // Returns a copy made under the lock, so a test can read it while further reports arrive. The
    // jobs in it are still the shared objects.
    std::vector<Outcome> Outcomes() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_outcomes;
    }

private:
    // Runs on whichever thread reports: the search thread for a scan that ran, the caller's own
    // for a search aborted while queued.
    void Note(bool completed, VObjectRef<BrowserSearchJob>& job)
    {
        // Called before the lock is taken, because the callback may block for long. Holding the
        // lock would block WaitFor and Outcomes on the test's thread as well.
        if (completed && duringCompletion) duringCompletion();
        // Also asked without the lock, so that the controller is never called while the recorder's
        // own mutex is held.
        const bool searching = controller && controller->IsSearching();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_outcomes.push_back({completed, job, std::this_thread::get_id(), Clock::now(), searching});
        // Notified with the lock still held: a waiter cannot leave WaitFor, and so cannot destroy
        // a local recorder, before this call has returned.
        m_changed.notify_all();
    }

    // Mutable, because the const Outcomes has to lock it too.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Outcome> m_outcomes;
};

// Gives all places the same recursion. An empty list of paths makes an empty array, which is not
// the same as passing no array.
VObjectRef<LocationArray> Places(const std::vector<std::string>& paths, bool recursive)
{
    auto places = LocationArray::NewTyped();
    for (const std::string& path : paths)
    {
        auto place = BrowserSearchLocations::NewTyped();
        place->Location = path.c_str();
        place->Recursive = recursive;
        places->AddObjectTyped(place);
    }
    return places;
}

// A row holds type, operator and, if it needs one, a term. {"File type", "Audio"} gets the empty
// term; the first two texts must be there, as they are read unchecked.
VObjectRef<OptionArray> Criteria(std::vector<std::vector<const char*>> rows)
{
    auto criteria = OptionArray::NewTyped();
    for (const auto& row : rows)
    {
        auto option = Options::NewTyped();
        option->SearchType = Options::SearchTypeFromString(SString(row[0]));
        option->SubOption = row[1];
        option->SearchFor = row.size() > 2 ? row[2] : "";
        criteria->AddObjectTyped(option);
    }
    return criteria;
}

// The matches as paths below the root.
std::vector<std::string> Relative(const BrowserSearchJob& job, const std::string& root)
{
    std::vector<std::string> paths;
    for (const auto& entry : *job.GetSearch().MatchedItems)
    {
        const std::string path = entry->filename.StdString();
        // The slash is part of the comparison: below /t/walk, "/t/walk/Kicks/Kick 1.wav" becomes
        // "Kicks/Kick 1.wav", while "/t/walkway/x" stays whole. A match outside the root therefore
        // shows up as a full path in the failed comparison.
        paths.push_back(path.compare(0, root.size() + 1, root + "/") == 0 ? path.substr(root.size() + 1) : path);
    }
    return paths;
}

// `folders` folders of `perFolder` files each, named like sounds but no
// sounds: "Audio length" opens every one of them.
std::string ManyFiles(const BrowserTestTree& tree, const std::string& relative, int folders, int perFolder)
{
    const std::string root = tree.Folder(relative);
    for (int f = 0; f < folders; ++f)
    {
        // Starting at 1000 keeps the names equally long, so that order by name is also order by
        // number.
        const std::string folder = root + "/Folder " + std::to_string(1000 + f);
        fs::create_directory(folder);
        for (int i = 0; i < perFolder; ++i)
        {
            const std::string path = folder + "/Hit " + std::to_string(10000 + i) + ".wav";
            const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            // A file that cannot be created is left out without a failure; the tree is then only
            // smaller.
            if (descriptor < 0) continue;
            // A RIFF header whose size field of 4 covers just the word "WAVE", with no chunk after
            // it: 4 + 4 + 4 = 12 bytes. The length is written out because the text holds zero
            // bytes, at which a string function would stop after five.
            EXPECT_EQ(::write(descriptor, "RIFF\x04\0\0\0WAVE", 12), 12);
            ::close(descriptor);
        }
    }
    return root;
}

// Works on the controller directly, without pane or page, so reports are seen as they arrive on
// their thread. Each test gets a controller of its own and an empty folder of saved searches.
class BrowserSearch : public testing::Test
{
protected:
    void SetUp() override
    {
        VAudio::InitializeLibrary();
        // Left-over files would change the names given to new saves, as "snare" turns into "snare
        // 1" when the first name is taken.
        fs::remove_all(Paths::GetSearchesPath().StdString());
    }

    // Runs one search to its end (at most 5 s) and gives the job.
    VObjectRef<BrowserSearchJob> Run(const VObjectRef<LocationArray>& places, const VObjectRef<OptionArray>& criteria,
                                     bool matchAll = false)
    {
        // The recorder is a local that the search thread calls, so the search has to be over
        // before this method returns.
        Recorder recorder;
        const size_t before = 0;
        m_controller->StartSearch(places, criteria, matchAll, &recorder);
        EXPECT_TRUE(recorder.WaitFor(before + 1)) << "the search ended within 5 s";
        const auto outcomes = recorder.Outcomes();
        // After a timeout there is no outcome to read. The caller gets a null job and has to test
        // for it.
        if (outcomes.empty()) return {};
        EXPECT_TRUE(outcomes[0].completed);
        EXPECT_NE(outcomes[0].thread, std::this_thread::get_id()) << "reported on the search thread";
        EXPECT_TRUE(SearchingEnds());
        return outcomes[0].job;
    }

    // The flag falls just after the report: true once it has.
    bool SearchingEnds()
    {
        // Needed because a report is made while the controller still counts as searching; asking
        // once, right after the report, could give either answer.
        const auto limit = Clock::now() + std::chrono::seconds(1);
        while (m_controller->IsSearching() && Clock::now() < limit) std::this_thread::yield();
        // Asked again after the loop, so that running out of time gives false.
        return !m_controller->IsSearching();
    }

    // Waits until the controller's last job is being scanned.
    void WaitUntilRunning()
    {
        // Polls for the running state. A scan that starts and ends between two looks would be
        // missed, so this suits only trees large enough to keep the search busy.
        const auto limit = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < limit)
        {
            // Null until a search has been started.
            const auto job = m_controller->GetLastJob();
            if (job && job->GetState() == VFoundation::VJob::kStateRunning) return;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ADD_FAILURE() << "the search never started";
    }

    VObjectRef<BrowserSearchController> m_controller = BrowserSearchController::NewTyped();
};

// A tree of every kind of entry the walk meets.
struct WalkTree
{
    // Puts matches at several depths and beside them what the walk must leave out or must not
    // follow. The lengths are chosen for the 0.5 second limit of the test: 30000 and 44100 lie
    // above it, 10 and 100 below.
    explicit WalkTree(const BrowserTestTree& tree) : root(tree.Folder("walk"))
    {
        tree.Wav("walk/A/Inner/Kick Inner.wav", 30000);
        tree.Wav("walk/A/Kick A.wav", 44100);
        // One and a half times 1024 * 1024 bytes, which is above the limit of 1 Mb used by the
        // size case. The other big file has twice that.
        tree.Text("walk/A/Inner/Big.bin", std::string(1536 * 1024, 'b'));
        tree.Wav("walk/Kicks/Kick 1.wav", 10);
        tree.Wav("walk/Kick Top.wav", 44100);
        tree.Wav("walk/Snare.wav", 100);
        tree.Text("walk/Big Top.bin", std::string(2 * 1024 * 1024, 't'));
        // The name contains the search word, as does the file in the hidden folder below, so
        // either would appear if hidden entries were not skipped.
        tree.Wav("walk/.Hidden Kick.wav", 44100);
        tree.Wav("walk/.HiddenFolder/Kick Secret.wav", 44100);
        // A link to a folder. The link's own name matches, but a walk that followed it would find
        // "Kick 1.wav" a second time.
        EXPECT_EQ(symlink((root + "/Kicks").c_str(), (root + "/Kick Link").c_str()), 0);
        // Leads from A back up to the root, so following it would never end. The link after it
        // points to itself and cannot be resolved at all.
        EXPECT_EQ(symlink("..", (root + "/A/Back").c_str()), 0);
        EXPECT_EQ(symlink((root + "/Loop").c_str(), (root + "/Loop").c_str()), 0);
        // The file has to be written before the folder loses its rights in the next line.
        tree.Wav("walk/Locked/Kick Locked.wav", 44100);
        chmod((root + "/Locked").c_str(), 0);
        // The super-user reads a folder without rights all the same.
        DIR* probe = opendir((root + "/Locked").c_str());
        // Asked by trying, not by looking at the user, so the expected matches fit whatever this
        // process can really read.
        lockedReadable = probe != nullptr;
        if (probe) closedir(probe);
    }
    // Gives the rights back so that the folder can be emptied. A WalkTree is declared after its
    // BrowserTestTree and is therefore destroyed first, before the tree is removed.
    ~WalkTree() { chmod((root + "/Locked").c_str(), 0755); }

    std::string root;
    bool lockedReadable = false;
};

TEST_F(BrowserSearch, EachTypeFindsItsEntriesInDepthFirstOrderInnerMatchesFirst)
{
    BrowserTestTree tree("search-walk");
    WalkTree walk(tree);
    using Paths = std::vector<std::string>;
    // The one match that depends on the user running the test; it is spliced into the expected
    // lists where the walk reaches the folder.
    const Paths locked = walk.lockedReadable ? Paths{"Locked/Kick Locked.wav"} : Paths{};
    // Joins three lists in order: the matches before the locked folder, those in it, and those
    // after it.
    auto with = [](Paths a, const Paths& b, Paths c) {
        a.insert(a.end(), b.begin(), b.end());
        a.insert(a.end(), c.begin(), c.end());
        return a;
    };
    struct Case
    {
        const char* label;
        std::vector<const char*> criterion;
        bool recursive;
        Paths expected;
    };
    // The lists show the order: sub-folders come before the files beside them, and a folder's
    // contents before the folder itself, as in "Kicks/Kick 1.wav", then "Kicks". A link to a
    // folder is matched by name among the files, after "Locked", and does not count as a folder.
    // "Locked" itself is found even when it cannot be read.
    const Case cases[] = {
        {"names, recursive",
         {"File name", "Contains", "kick"},
         true,
         with({"A/Inner/Kick Inner.wav", "A/Kick A.wav", "Kicks/Kick 1.wav", "Kicks"}, locked,
              {"Kick Link", "Kick Top.wav"})},
        {"names, this folder only", {"File name", "Contains", "kick"}, false, {"Kicks", "Kick Link", "Kick Top.wav"}},
        {"audio length",
         {"Audio length", "Greater than (sec)", "0.5"},
         true,
         with({"A/Inner/Kick Inner.wav", "A/Kick A.wav"}, locked, {"Kick Top.wav"})},
        {"file size", {"File size", "Greater than (Mb)", "1"}, true, {"A/Inner/Big.bin", "Big Top.bin"}},
        {"folders", {"File type", "Folder"}, true, {"A/Inner", "A", "Kicks", "Locked"}},
        {"audio files",
         {"File type", "Audio"},
         true,
         with({"A/Inner/Kick Inner.wav", "A/Kick A.wav", "Kicks/Kick 1.wav"}, locked, {"Kick Top.wav", "Snare.wav"})},
    };
    for (const Case& c : cases)
    {
        const auto job = Run(Places({walk.root}, c.recursive), Criteria({c.criterion}));
        ASSERT_TRUE(job) << c.label;
        EXPECT_EQ(Relative(*job, walk.root), c.expected) << c.label;
    }
}

// "Kick.txt" has the name but is no sound and "Snare.wav" is a sound with another name, so only
// "Kick.wav" meets both criteria, while all three files meet at least one.
TEST_F(BrowserSearch, PlacesInOrderMatchAllAgainstAnyAndAMissingPlace)
{
    BrowserTestTree tree("search-terms");
    const std::string flat = tree.Folder("flat"), other = tree.Folder("other");
    tree.Text("flat/Kick.txt", "words");
    tree.Wav("flat/Kick.wav", 10);
    tree.Wav("flat/Snare.wav", 10);
    tree.Wav("other/Kick Other.wav", 10);
    // Used for both runs, so the only thing that differs between them is how the criteria are
    // joined.
    const auto both = Criteria({{"File name", "Contains", "kick"}, {"File type", "Audio"}});
    auto all = Run(Places({flat}, false), both, true);
    ASSERT_TRUE(all);
    EXPECT_EQ(Relative(*all, flat), (std::vector<std::string>{"Kick.wav"}));
    auto any = Run(Places({flat}, false), both, false);
    ASSERT_TRUE(any);
    EXPECT_EQ(Relative(*any, flat), (std::vector<std::string>{"Kick.txt", "Kick.wav", "Snare.wav"}));

    // The missing place stands between two real ones, to show that it is passed over without
    // ending the search. The matches follow the order of the places given, "other" before "flat",
    // and not their names.
    auto places = Run(Places({other, tree.At("missing"), flat}, true), Criteria({{"File name", "Contains", "kick"}}));
    ASSERT_TRUE(places);
    EXPECT_EQ(Relative(*places, tree.Root()), (std::vector<std::string>{"other/Kick Other.wav", "flat/Kick.txt",
                                                                         "flat/Kick.wav"}));
    // With nothing but a missing place the search still completes, and its list of matches is
    // present but empty.
    auto missing = Run(Places({tree.At("missing")}, true), Criteria({{"File name", "Contains", ""}}));
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->GetSearch().MatchedItems->IsEmpty());
}

TEST_F(BrowserSearch, BadSoundsAndLoopsEndTheSearchWithoutMatches)
{
    BrowserTestTree tree("search-bad");
    tree.BadFiles("bad");
    // A folder without rights can be read by the super-user, so what is expected has to be found
    // out by trying to open it.
    const bool lockedReadable = [&] {
        DIR* probe = opendir(tree.At("bad/Locked").c_str());
        if (probe) closedir(probe);
        return probe != nullptr;
    }();
    // Time is part of the check: opening a FIFO for reading waits until somebody writes to it, so
    // a scan that did so would hang.
    const auto started = Clock::now();
    auto job = Run(Places({tree.At("bad")}, true), Criteria({{"Audio length", "Greater than (sec)", "0.0001"}}));
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));
    ASSERT_TRUE(job);
    // The FIFO, the truncated WAV and the WAV claiming a huge chunk have no
    // length; hidden entries are never found.
    EXPECT_EQ(Relative(*job, tree.At("bad")),
              lockedReadable ? std::vector<std::string>{"Locked/Inside.wav"} : std::vector<std::string>{});
}

// The walk as a user without rights to the locked folder sees it: the
// super-user reads every folder, so the scan runs in a child process that
// has given its rights up, and hands its matches back through a pipe.
TEST_F(BrowserSearch, AnUnreadableFolderAddsNothingButIsStillTested)
{
    BrowserTestTree tree("search-locked");
    WalkTree walk(tree);
    // The job is used without controller or server. After a fork only the calling thread exists in
    // the child, so a search thread could not run there; DoJob is called directly instead.
    auto job = BrowserSearchJob::NewTyped();
    job->SetLocations(Places({walk.root}, true));
    job->SetOptions(Criteria({{"File name", "Contains", "lock"}}));
    // The variable must be set, since a string cannot be built from a null pointer.
    const std::string testRoot = std::getenv("TORVA_TEST_ROOT");
    struct stat rootStatus {};
    ASSERT_EQ(stat(testRoot.c_str(), &rootStatus), 0);
    chmod(testRoot.c_str(), rootStatus.st_mode | S_IXOTH); // others may pass through to the tree
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    if (child == 0)
    {
        close(pipeEnds[0]);
        // The order is needed: groups first, the user last, because after the user is changed the
        // process may no longer change its groups. A process that is not the super-user has no
        // such rights and skips all three.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                               setresuid(65534, 65534, 65534) != 0))
            _exit(2);
        // Fills the child's own copy of the job. The parent's copy stays empty, hence the pipe.
        job->DoJob();
        std::string found;
        for (const std::string& path : Relative(*job, walk.root)) found += path + "\n";
        // _exit skips destructors and exit handlers, which would otherwise delete the tree that
        // the parent still uses. The codes tell failures apart: 2 when the rights could not be
        // given up, 3 when the matches were not written in full.
        _exit(write(pipeEnds[1], found.data(), found.size()) == static_cast<ssize_t>(found.size()) ? 0 : 3);
    }
    // The parent has to close its writing end, or the loop below would never see the end of the
    // data.
    close(pipeEnds[1]);
    std::string found;
    char buffer[256];
    // Reads to the end before waiting for the child: a child blocked on a full pipe could not
    // exit, and the wait would not return.
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) found.append(buffer, size_t(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Put back before the checks, so that a failed ASSERT cannot leave the folder open to others.
    chmod(testRoot.c_str(), rootStatus.st_mode);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // "Kick Locked.wav" contains the word as well, so its absence shows that the folder was tested
    // by name but not read.
    EXPECT_EQ(found, "Locked\n") << "the folder matches; nothing inside it is seen";
}

TEST_F(BrowserSearch, AFolderReachedAgainThroughABindMountIsNotEntered)
{
    BrowserTestTree tree("search-bind");
    const std::string root = tree.Folder("top");
    tree.Wav("top/Kick.wav", 10);
    const std::string mount = tree.Folder("top/Sub/Mount");
    // Mounting needs rights that a normal user lacks, so the test is skipped there instead of
    // failing.
    if (::mount(root.c_str(), mount.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "no bind mounts here";
    // Undoes the mount however the test ends. It is declared after the tree and so runs before the
    // tree is removed, which would otherwise reach the same files through the mount. A detaching
    // unmount works even when something in it is still open.
    struct Unmount
    {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{mount};
    auto names = Run(Places({root}, true), Criteria({{"File name", "Contains", "kick"}}));
    ASSERT_TRUE(names);
    // The mount shows the whole of "top" again, so entering it would add "Sub/Mount/Kick.wav" and
    // then go on into itself.
    EXPECT_EQ(Relative(*names, root), (std::vector<std::string>{"Kick.wav"}));
    auto folders = Run(Places({root}, true), Criteria({{"File type", "Folder"}}));
    ASSERT_TRUE(folders);
    // The mount point is still reported as a folder; only its contents are left out.
    EXPECT_EQ(Relative(*folders, root), (std::vector<std::string>{"Sub/Mount", "Sub"}));
}

TEST_F(BrowserSearch, AbortEndsALargeScanAtOnce)
{
    BrowserTestTree tree("search-abort");
    // 100 folders of 200 files, thus 20,000 files, each of which the length criterion has to open.
    const std::string root = ManyFiles(tree, "many", 100, 200);
    Recorder recorder;
    // The same tree fifty times over: a scan of a million entries, which no
    // pause of a loaded machine lets finish before the abort is asked.
    m_controller->StartSearch(Places(std::vector<std::string>(50, root), true),
                              Criteria({{"Audio length", "Greater than (sec)", "1"}}), false, &recorder);
    // Without this the abort could reach a job that is still queued, which is a different path
    // with a test of its own.
    WaitUntilRunning();
    // Compared with the time noted on the search thread, so a late wake-up of this thread does not
    // count as a slow abort.
    const auto asked = Clock::now();
    m_controller->AbortSearch();
    ASSERT_TRUE(recorder.WaitFor(1));
    const auto outcome = recorder.Outcomes()[0];
    EXPECT_FALSE(outcome.completed);
    EXPECT_LE(outcome.when - asked, std::chrono::milliseconds(50) * TorvaTest::kSanitizerTimeScale);
    // An aborted job remains the controller's last job.
    EXPECT_EQ(outcome.job, m_controller->GetLastJob());
    EXPECT_TRUE(SearchingEnds());
}

TEST_F(BrowserSearch, ASecondSearchReplacesTheFirstAndEachHearsItsOwnJob)
{
    BrowserTestTree tree("search-replace");
    const std::string many = ManyFiles(tree, "many", 100, 200);
    tree.Wav("small/Kick.wav", 10);
    Recorder first, second, third;
    // Lets each recorder note whether the controller was searching during its report; the first
    // one's answer is checked below.
    first.controller = second.controller = third.controller = m_controller.get();
    const auto slow = Criteria({{"Audio length", "Greater than (sec)", "1"}});
    m_controller->StartSearch(Places({many}, true), slow, false, &first);
    WaitUntilRunning();
    // Kept now, because the next StartSearch makes another job the last one.
    const auto firstJob = m_controller->GetLastJob();
    // Started without an abort in between, so StartSearch itself has to end the running scan.
    m_controller->StartSearch(Places({tree.At("small")}, true), Criteria({{"File name", "Contains", "kick"}}), false,
                              &second);
    const auto secondJob = m_controller->GetLastJob();
    EXPECT_NE(firstJob, secondJob);
    // True at once, whether the second job is already running or still waiting behind the first.
    EXPECT_TRUE(m_controller->IsSearching());
    ASSERT_TRUE(first.WaitFor(1));
    ASSERT_TRUE(second.WaitFor(1));
    const auto aborted = first.Outcomes(), completed = second.Outcomes();
    ASSERT_EQ(aborted.size(), 1u);
    EXPECT_FALSE(aborted[0].completed);
    EXPECT_EQ(aborted[0].job, firstJob) << "the first hears of its own job";
    EXPECT_TRUE(aborted[0].searchingThen) << "the end of a replaced job leaves the new search running";
    // Exactly one report, for the second job: the abort of the first must not be sent to the
    // delegate of its successor.
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_TRUE(completed[0].completed);
    EXPECT_EQ(completed[0].job, secondJob);
    EXPECT_EQ(Relative(*secondJob, tree.At("small")), (std::vector<std::string>{"Kick.wav"}));
    EXPECT_TRUE(SearchingEnds());

    // Abort still reaches the next search.
    m_controller->StartSearch(Places({many}, true), slow, false, &third);
    WaitUntilRunning();
    m_controller->AbortSearch();
    ASSERT_TRUE(third.WaitFor(1, std::chrono::seconds(1)));
    EXPECT_FALSE(third.Outcomes()[0].completed);
    // Both counts are still 1, so the third search and its abort reported to neither of the
    // earlier delegates.
    EXPECT_EQ(first.Outcomes().size(), 1u);
    EXPECT_EQ(second.Outcomes().size(), 1u);
}

TEST_F(BrowserSearch, AKilledQueuedSearchEndsAbortedAtOnceAndEmptyAsksStartNothing)
{
    BrowserTestTree tree("search-queued");
    tree.Wav("small/Kick.wav", 10);
    Recorder recorder;
    // Nothing starts, nothing is reported.
    m_controller->StartSearch(Places({tree.At("small")}, true), Criteria({{"File name", "Contains", "k"}}), false,
                              nullptr);
    // The call above lacks a delegate. This one and the next two lack, in turn, any place, any
    // criterion and the array of places itself.
    m_controller->StartSearch(Places({}, true), Criteria({{"File name", "Contains", "k"}}), false, &recorder);
    m_controller->StartSearch(Places({tree.At("small")}, true), OptionArray::NewTyped(), false, &recorder);
    m_controller->StartSearch({}, Criteria({{"File name", "Contains", "k"}}), false, &recorder);
    EXPECT_FALSE(m_controller->GetLastJob());
    EXPECT_FALSE(m_controller->IsSearching());
    EXPECT_TRUE(recorder.Outcomes().empty());

    // A job holds the one worker, so the search waits in the queue.
    m_controller->StartServer();
    // Read by the worker and set by this thread, hence atomic. The blocker holds it by reference,
    // so it has to outlive that job.
    std::atomic<bool> release{false};
    auto blocker = VFoundation::MakeRef<VFoundation::VLambdaJob<int>>(
        nullptr, [&](int&, std::atomic<float>&, std::atomic<bool>&) {
            while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return true;
        });
    // Has to come before the search, which would otherwise start at once and not be waiting when
    // it is aborted.
    ASSERT_TRUE(m_controller->GetJobServer()->AddJobBlocking(blocker, true));
    m_controller->StartSearch(Places({tree.At("small")}, true), Criteria({{"File name", "Contains", "k"}}), false,
                              &recorder);
    // A search that only waits in the queue already counts as searching.
    EXPECT_TRUE(m_controller->IsSearching());
    m_controller->AbortSearch();
    // Read without waiting: the worker is still held by the blocker, so the report can only have
    // been made on this thread, inside AbortSearch.
    const auto outcomes = recorder.Outcomes();
    ASSERT_EQ(outcomes.size(), 1u) << "told before AbortSearch returned";
    EXPECT_FALSE(outcomes[0].completed);
    EXPECT_FALSE(m_controller->IsSearching());
    // Must come before the reset, since the blocker loops until it sees this flag.
    release.store(true);
    m_controller.reset(); // the blocker ends before `release` goes
}

TEST_F(BrowserSearch, RepeatGivesTheSameMatchesOnceAndStartsThePanesSpinner)
{
    BrowserTestTree tree("search-repeat");
    tree.Wav("small/Kick.wav", 10);
    tree.Wav("small/Deep/Kick Deep.wav", 10);
    auto pane = BrowserSearchPane::NewTyped();
    pane->SetSearchController(m_controller.get());
    // The links go both ways: the pane starts searches on the controller, and the controller tells
    // the pane when one is repeated.
    m_controller->SetPane(pane.get());
    m_controller->RepeatLastSearch(); // no last job: nothing
    EXPECT_EQ(pane->GetState(), BrowserSearchPane::kIdle);

    m_controller->StartSearch(Places({tree.At("small")}, true), Criteria({{"File name", "Contains", "kick"}}), false,
                              pane.get());
    const auto limit = Clock::now() + std::chrono::seconds(20);
    // The same job object is expected to run again, so it is kept to follow its state and to
    // compare it later.
    const auto job = m_controller->GetLastJob();
    // Told its end before it is out of flight: a repeat before that is a new job.
    while ((pane->GetState() != BrowserSearchPane::kCompleted || job->IsInFlight()) && Clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The pane stays at completed because nothing ticks here; a tick would take the result and
    // make it idle.
    ASSERT_EQ(pane->GetState(), BrowserSearchPane::kCompleted);
    ASSERT_FALSE(job->IsInFlight());
    const std::vector<std::string> first = Relative(*job, tree.At("small"));
    EXPECT_EQ(first, (std::vector<std::string>{"Deep/Kick Deep.wav", "Kick.wav"}));
    // Holds the list object of the first run, as a page showing the matches would, in order to see
    // what the repeat does to it.
    const auto shown = job->GetSearch().MatchedItems;

    // The first run's end is still held (no tick took it), and a job holds
    // the one worker, so the repeat waits in the queue.
    std::atomic<bool> release{false};
    auto blocker = VFoundation::MakeRef<VFoundation::VLambdaJob<int>>(
        nullptr, [&](int&, std::atomic<float>&, std::atomic<bool>&) {
            while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return true;
        });
    // The server is already running from the first search, so here the blocker can be added
    // straight away.
    ASSERT_TRUE(m_controller->GetJobServer()->AddJobBlocking(blocker, true));
    m_controller->RepeatLastSearch();
    EXPECT_EQ(pane->GetState(), BrowserSearchPane::kSearching)
        << "the spinner started, and the earlier run's end is not taken for the repeat's";
    // Only now can the repeat run; until here the pane could not have heard of a new end.
    release.store(true);
    const auto again = Clock::now() + std::chrono::seconds(20);
    while (pane->GetState() != BrowserSearchPane::kCompleted && Clock::now() < again)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(pane->GetState(), BrowserSearchPane::kCompleted);
    EXPECT_EQ(m_controller->GetLastJob(), job) << "the same job ran again";
    // Two matches again. Had the repeat added to the old list, there would be four.
    EXPECT_EQ(Relative(*job, tree.At("small")), first) << "emptied first, not appended to";
    EXPECT_EQ(shown->Count(), 2u) << "a list already shown is left as it was";
    // The pane is a local and goes before the controller, which must not keep a pointer to it.
    m_controller->SetPane(nullptr);
}

TEST_F(BrowserSearch, RepeatDuringAScanRunsTheSearchAgainAndReportsOnlyThatRun)
{
    BrowserTestTree tree("search-repeat-running");
    const std::string many = ManyFiles(tree, "many", 20, 100);
    // The only file with a length among 2,000 that have none, and long enough for the limit of one
    // second, so the repeated run has exactly one match.
    tree.Wav("many/Folder 1000/Kick.wav", 44100 * 2);
    Recorder recorder;
    m_controller->StartSearch(Places({many}, true), Criteria({{"Audio length", "Greater than (sec)", "1"}}), false,
                              &recorder);
    WaitUntilRunning();
    const auto running = m_controller->GetLastJob();
    // The scan under way is given up without a report, and a new job takes its place; an idle job
    // would have been run again itself.
    m_controller->RepeatLastSearch();
    ASSERT_TRUE(recorder.WaitFor(1));
    // Gives a stray second report time to arrive before the outcomes are counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto outcomes = recorder.Outcomes();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].completed);
    // The report belongs to the new job, so the replaced scan was not the one that completed.
    EXPECT_NE(outcomes[0].job, running);
    EXPECT_EQ(Relative(*outcomes[0].job, many), (std::vector<std::string>{"Folder 1000/Kick.wav"}));
    EXPECT_TRUE(SearchingEnds());
}

// Counts how often the list of saved searches is said to have changed; the interface demands the
// other methods, which do nothing.
struct SavesObserver : IBrowserChangeDelegate
{
    void BrowserPathDidChange() override {}
    void CurrentShortlistDidChange() override {}
    void ContentPacksDidChange() override {}
    void FavouritesDidChange() override {}
    void SearchesDidChange() override { ++searches; }
    void ShortlistsDidChange() override {}
    void SearchFilterDidChange() override {}
    int searches = 0;
};

TEST_F(BrowserSearch, SavesGetUniqueSafeNamesInTheSearchesFolder)
{
    BrowserTestTree tree("search-save");
    tree.Wav("small/Snare.wav", 10);
    VCtrl::ScriptedDialogs dialogs;
    // No search has run yet, so there is nothing to save: an empty path comes back and one alert
    // is raised.
    EXPECT_EQ(m_controller->SaveLastSearch().StdString(), "");
    const auto alerts = dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, "Unable to save the search results as the search job is NULL!\n");

    const std::string folder = Paths::GetSearchesPath().StdString();
    struct Case
    {
        std::vector<std::vector<const char*>> criteria;
        const char* file;
    };
    // The cases build on each other, because each leaves its file behind: the second and third
    // "snare" get a number since the name is taken. A blank term is passed over for the next one,
    // and a search without a term gets a general name. Slashes and leading dots turn into
    // underscores, later dots stay: "../../escape" becomes "___.._escape".
    const Case cases[] = {
        {{{"File name", "Contains", "  "}, {"File name", "Contains", "snare"}}, "snare.searchcache"},
        {{{"File name", "Contains", "snare"}}, "snare 1.searchcache"},
        {{{"File name", "Contains", "snare"}}, "snare 2.searchcache"},
        {{{"File name", "Contains", "../../escape"}}, "___.._escape.searchcache"},
        {{{"File name", "Contains", ".."}}, "__.searchcache"},
        {{{"File name", "Contains", ".hidden"}}, "_hidden.searchcache"},
        {{{"File name", "Contains", "a/b"}}, "a_b.searchcache"},
        {{{"File type", "Audio"}}, "New Search.searchcache"},
    };
    for (const Case& c : cases)
    {
        auto job = Run(Places({tree.At("small")}, false), Criteria(c.criteria));
        ASSERT_TRUE(job);
        const std::string path = m_controller->SaveLastSearch().StdString();
        EXPECT_EQ(path, folder + "/" + c.file);
        // Checked apart from the name, because a slash left in a term would put the file into
        // another folder.
        EXPECT_EQ(fs::path(path).parent_path().string(), folder);
        auto loaded = BrowserSearchObject::NewTyped();
        // Reads the file back, to show that the matches were saved and not just a file created.
        ASSERT_TRUE(loaded->LoadFromFile(SString(path))) << path;
        EXPECT_EQ(loaded->MatchedItems->Count(), job->GetSearch().MatchedItems->Count());
    }
    EXPECT_EQ(dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert).size(), 1u) << "no more alerts";
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        files += entry.path().extension() == ".searchcache" ? 1 : 0;
    // One file for each case, so no save has overwritten an earlier one.
    EXPECT_EQ(files, std::size(cases)) << "nothing written outside the folder or over another save";
    EXPECT_FALSE(fs::exists(tree.At("escape.searchcache")));
}

TEST_F(BrowserSearch, SavingDuringAScanIsRefusedAndASavedSearchJoinsTheSearches)
{
    BrowserTestTree tree("search-save-join");
    const std::string many = ManyFiles(tree, "many", 50, 200);
    tree.Wav("small/Kick.wav", 10);
    // Removes data kept from earlier runs, since the test later expects exactly one saved search
    // in the browser.
    fs::remove_all(std::string(std::getenv("XDG_DATA_HOME")) + "/Vendrasil");
    // A fixed table with a single mount, so the browser does not depend on the disks of the
    // machine running the test.
    const std::string mounts = tree.Text("mountinfo", "28 1 254:0 / / rw - ext4 /dev/vda1 rw\n");
    VFoundation::Platform::SetMountInfoPath(mounts);
    VCtrl::ScriptedDialogs dialogs;
    {
        auto browser = BrowserController::NewTyped();
        BrowserSearchController* controller = browser->GetSearchController();
        ASSERT_NE(controller, nullptr);
        // Through this delegate the browser learns of a new save, which the observer and the list
        // of searches are checked for below.
        controller->SetBrowserDelegate(browser.get());
        SavesObserver observer;
        browser->RegisterChangeDelegate(&observer);

        Recorder recorder;
        controller->StartSearch(Places({many}, true), Criteria({{"Audio length", "Greater than (sec)", "1"}}), false,
                                &recorder);
        // The scan has just been started over 10,000 files and its matches are not complete, so
        // saving gives an empty path and one alert.
        EXPECT_EQ(controller->SaveLastSearch().StdString(), "");
        const auto alerts = dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].text, "Failed to save the search results to 1. More information can be found in the "
                                  "run time log");
        controller->AbortSearch();
        // The aborted search is outcome 1; the completed one below is therefore waited for as
        // outcome 2.
        ASSERT_TRUE(recorder.WaitFor(1));

        // Saved while the end is being reported, as the page saves once it
        // hears of it: the matches are whole by then.
        std::promise<void> reporting, answered;
        std::future<void> saved = answered.get_future();
        // Two signals hold the report open: the first tells the test that the report has begun,
        // the second lets it go on once the save is done. Setting this only now does no harm, as
        // an abort does not call it.
        recorder.duringCompletion = [&] {
            reporting.set_value();
            saved.wait();
        };
        std::future<void> inReport = reporting.get_future();
        controller->StartSearch(Places({tree.At("small")}, true), Criteria({{"File name", "Contains", "kick"}}), false,
                                &recorder);
        ASSERT_EQ(inReport.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        const std::string path = controller->SaveLastSearch().StdString();
        // Releases the search thread. Until then the recorder has not noted the outcome, so
        // waiting for it any earlier would time out.
        answered.set_value();
        ASSERT_TRUE(recorder.WaitFor(2));
        EXPECT_EQ(path, Paths::GetSearchesPath().StdString() + "/kick.searchcache");
        // One save, one notice; the refused save before it gave none.
        EXPECT_EQ(observer.searches, 1);
        IBrowserDelegate::BrowserObjectArray searches;
        browser->GetSearchBrowserObjects(searches);
        ASSERT_EQ(searches.Count(), 1u);
        EXPECT_EQ(searches[0]->GetPath().StdString(), path);
        // The observer is declared after the browser and so ends first; it has to be unregistered
        // before that.
        browser->UnRegisterChangeDelegate(&observer);
    }
    // Ends the use of the test's mount table, after the browser that read it is gone.
    VFoundation::Platform::SetMountInfoPath("");
    VFoundation::VDiskInfo::UninitializeClass();
}

TEST_F(BrowserSearch, DestroyingTheControllerDuringAScanIsQuickAndSilent)
{
    BrowserTestTree tree("search-destroy");
    const std::string many = ManyFiles(tree, "many", 100, 200);
    Recorder recorder;
    m_controller->StartSearch(Places({many}, true), Criteria({{"Audio length", "Greater than (sec)", "1"}}), false,
                              &recorder);
    WaitUntilRunning();
    const auto started = Clock::now();
    // Drops the controller with the scan under way, so its destructor has to stop the scan and
    // wait for it within the limit below.
    m_controller.reset();
    EXPECT_LE(Clock::now() - started, std::chrono::milliseconds(100));
    // Leaves time for a late report, which would show up in the recorder.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(recorder.Outcomes().empty()) << "no delegate is called once the controller goes";
}

} // namespace
