// The browser's current path and items on a real tree: the history over
// folders and pseudo paths, the filter, the display switches, the last
// location, and whom each rebuild tells.

#include "ApplicationFolders.h"
#include "BrowserController.h"
#include "BrowserTestHome.h"
#include "BrowserTestTree.h"
#include "Defines.h"
#include "OptionKeys.h"
#include "Options.h"
#include "PlatformVolumes.h"
#include "ScratchFiles.h"
#include "StderrCapture.h"
#include "VDiskInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TorvaTest::BrowserTestTree;
using Observer = TorvaTest::BrowserChangeLog;
using VFoundation::SString;
using Strings = std::vector<std::string>;

// Drives a BrowserController over folders built on disk and checks its current path, back and
// forward history, listed items, stored last location and notifications. Each test builds its own
// BrowserTestTree and controller. Where notifications matter, a registered observer appends words
// such as "Path" to a Strings log, and clearing that log before an action leaves just what the
// action told. Pseudo paths for search results and shortlists take the place of a folder path, and
// the tests pin down where they behave differently.
class BrowserNavigation : public TorvaTest::BrowserHomeTest
{
protected:
    BrowserNavigation() : BrowserHomeTest("navigation-mountinfo") {}
    void SetUp() override
    {
        BrowserHomeTest::SetUp();
        // Controllers write this key while they show folders and again when destroyed, so each
        // test starts from an empty value whatever ran before it.
        Options::WriteString(SString(OptionKeys::kOptionKeyBrowserLastPath), SString());
        // Documents is the fallback for vanished folders and for locations that cannot be
        // restored, so it has to exist before a test lands there.
        fs::create_directories(Documents());
    }
    static std::string Documents() { return VFoundation::ApplicationFolders::GetUserDocumentsFolder().StdString(); }
    // Keeps the controller's own order, so comparing against a list checks the sorting as well as
    // which items are present.
    static Strings Names(BrowserController& controller)
    {
        Strings names;
        for (const auto& item : controller.GetCurrentPathData())
            names.push_back(item->filename.GetLastPathComponent().StdString());
        return names;
    }
    static Strings Of(const std::vector<SString>& paths)
    {
        Strings out;
        for (const SString& path : paths) out.push_back(path.StdString());
        return out;
    }
    static std::string LastLocation()
    {
        // The default "<absent>" tells a key that was never written from one that holds an empty
        // path.
        return Options::ReadString(SString(OptionKeys::kOptionKeyBrowserLastPath), SString("<absent>")).StdString();
    }
};

// One controller runs through the whole table, so each row starts from the state the row above
// left. Inserting or moving a row changes what the later rows must expect.
TEST_F(BrowserNavigation, HistoryOverFoldersAndPseudoPaths)
{
    BrowserTestTree tree("history");
    const std::string one = tree.Folder("One"), two = tree.Folder("Two"), three = tree.Folder("Three");
    const std::string four = tree.Folder("Four"), root = tree.Root();
    tree.Wav("Four/kick.wav", 100);
    tree.Wav("Four/snare.wav", 100);
    auto controller = BrowserController::NewTyped();
    controller->CreateNewShortlist(SString("Picks"));
    Strings log;
    Observer observer(log);
    controller->RegisterChangeDelegate(&observer);
    // The name follows the prefix with no separator, which gives "Shortlist-PathPicks".
    const std::string shortlistPath = std::string(Defines::kPathShortlistPath) + "Picks";

    struct Step
    {
        const char* action;
        // Empty for the actions that take no argument.
        std::string arg;
        std::string current;
        // Both lists end with the location nearest to the current one, the one that the next step
        // back or forward would show.
        Strings back, forward;
        // The exact notifications of this step, in order; an extra or repeated one fails the row.
        Strings told;
    };
    // A pseudo path is never pushed when it is left, but the folder it replaced is. Showing the
    // shortlist from Four turns back {One, Two} into {One, Two, Four} and empties forward; going
    // on to Three leaves back as it was, so stepping back from Three returns to Four and skips the
    // shortlist.
    const Step steps[] = {
        {"go", one, one, {}, {}, {"Path"}},
        {"go", two, two, {one}, {}, {"Path"}},
        {"go", three, three, {one, two}, {}, {"Path"}},
        {"back", "", two, {one}, {three}, {"Path"}},
        {"go", four, four, {one, two}, {}, {"Path"}}, // navigating after back empties forward
        {"parent", "", root, {one, two, four}, {}, {"Path"}},
        {"back", "", four, {one, two}, {root}, {"Path"}}, // up recorded the folder once
        {"forward", "", root, {one, two, four}, {}, {"Path"}},
        {"back", "", four, {one, two}, {root}, {"Path"}},
        {"filter", "kick", four, {one, two}, {root}, {"Path", "SearchFilter"}},
        {"parent", "", four, {one, two}, {root}, {"Path", "SearchFilter"}}, // only clears the filter
        {"shortlist", "Picks", shortlistPath, {one, two, four}, {}, {"Path"}},
        {"refresh", "", shortlistPath, {one, two, four}, {}, {"Path"}},
        {"parent", "", four, {one, two}, {}, {"Path"}}, // steps back, forward stays empty
        {"search", "", "Search-Path", {one, two, four}, {}, {"Path"}},
        {"parent", "", four, {one, two}, {}, {"Path"}},
        {"shortlist", "Picks", shortlistPath, {one, two, four}, {}, {"Path"}},
        {"go", three, three, {one, two, four}, {}, {"Path"}}, // the shortlist is not recorded
        {"back", "", four, {one, two}, {three}, {"Path"}},
    };
    for (const Step& step : steps)
    {
        const std::string what = std::string(step.action) + " " + step.arg;
        log.clear();
        const std::string action = step.action;
        if (action == "go") controller->NavigateToPath(SString(step.arg), false);
        if (action == "back") controller->MoveToPreviousLocation();
        if (action == "forward") controller->MoveToNextLocation();
        if (action == "parent") controller->NavigateToParentOfPath();
        if (action == "filter") controller->SetSearchFilter(SString(step.arg));
        if (action == "shortlist") controller->DisplayShortlist(SString(step.arg));
        if (action == "refresh") controller->RefreshCurrentPath();
        if (action == "search")
        {
            auto results = IBrowserDelegate::FileInfoArray::NewTyped();
            controller->DisplaySearchResults(results);
        }
        EXPECT_EQ(controller->GetCurrentPath().StdString(), step.current) << what;
        EXPECT_EQ(Of(controller->GetBackHistory()), step.back) << what;
        EXPECT_EQ(Of(controller->GetForwardHistory()), step.forward) << what;
        EXPECT_EQ(log, step.told) << what;
        EXPECT_EQ(controller->HasPreviousLocations(), !step.back.empty()) << what;
        // An empty history gives an empty string. The test for empty must come first, since
        // calling back() on an empty vector is undefined.
        EXPECT_EQ(controller->GetPreviousLocation().StdString(), step.back.empty() ? "" : step.back.back()) << what;
        EXPECT_EQ(controller->GetNextLocation().StdString(), step.forward.empty() ? "" : step.forward.back()) << what;
    }
    // The filter listed only the kick, and clearing it both again.
    controller->NavigateToPath(SString(four), false);
    controller->SetSearchFilter(SString("kick"));
    EXPECT_EQ(Names(*controller), Strings{"kick.wav"});
    controller->NavigateToParentOfPath();
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(Names(*controller), (Strings{"kick.wav", "snare.wav"}));
}

TEST_F(BrowserNavigation, FilterIgnoresLetterCaseAndBlanks)
{
    BrowserTestTree tree("filter");
    const std::string folder = tree.Folder("Mixed");
    for (const char* name : {"snare_kick.wav", "KICK 808.wav", "hat.wav"}) tree.Wav(std::string("Mixed/") + name, 50);
    // A folder whose name holds the word too, so the cases show that the filter applies to folders
    // as well as files.
    tree.Folder("Mixed/Kicks");
    auto controller = BrowserController::NewTyped();
    controller->NavigateToPath(SString(folder), false);
    // Folders come first, then files with capitals before small letters: "KICK 808.wav" stands
    // before "hat.wav". Matching ignores case, but sorting does not. A blank inside the word
    // counts, so "kick 8" finds only "KICK 808.wav", while a filter of nothing but blanks hides
    // nothing.
    const struct
    {
        const char* filter;
        Strings names;
    } cases[] = {
        {"KICK", {"Kicks", "KICK 808.wav", "snare_kick.wav"}},
        {"kick 8", {"KICK 808.wav"}},
        {"   ", {"Kicks", "KICK 808.wav", "hat.wav", "snare_kick.wav"}},
        {"\t \n", {"Kicks", "KICK 808.wav", "hat.wav", "snare_kick.wav"}},
        {"zzz", {}},
        {"", {"Kicks", "KICK 808.wav", "hat.wav", "snare_kick.wav"}},
    };
    // The cases share one controller, so the empty filter after "zzz" must bring back all four
    // items: each filter works on the full listing, not on what the previous one left.
    for (const auto& c : cases)
    {
        controller->SetSearchFilter(SString(c.filter));
        // The text comes back exactly as set, even when it is only blanks and filters nothing.
        EXPECT_EQ(controller->GetSearchFilter().StdString(), c.filter);
        EXPECT_EQ(Names(*controller), c.names) << '"' << c.filter << '"';
    }
}

TEST_F(BrowserNavigation, EachDisplaySwitchHidesItsKindAlone)
{
    BrowserTestTree tree("switches");
    const std::string folder = tree.Folder("All");
    const Strings files = {"a.wav", "b.mid",  "c.torvapattern", "d.torvabank", "e.V01", "f.V24", "g.torvapad",
                           "h.torvakit", "i.torvaengine", "j.torva", "k.KIT", "l.VXO", "notes.txt"};
    // Every file holds the same single letter, so its kind can come only from its name.
    for (const std::string& name : files) tree.Text("All/" + name, "x");
    tree.Folder("All/Sub");
    // Counts both as a folder and as a sample folder, so either of those two switches hides it.
    tree.Folder("All/Loops.samples");
    tree.Text("All/.hidden.wav", "x");
    auto controller = BrowserController::NewTyped();
    Strings log;
    Observer observer(log);
    controller->RegisterChangeDelegate(&observer);
    controller->NavigateToPath(SString(folder), false);

    const Strings everything = {"Loops.samples", "Sub", "a.wav", "b.mid", "c.torvapattern", "d.torvabank", "e.V01",
                                "f.V24", "g.torvapad", "h.torvakit", "i.torvaengine", "j.torva", "k.KIT", "l.VXO",
                                "notes.txt"};
    EXPECT_EQ(Names(*controller), everything) << "all on: an unknown kind stays, hidden entries never show";

    // What each switch hides when it alone is off; an unknown kind goes with any.
    const std::set<std::string> hides[IBrowserDelegate::kNumberOfViewTypes] = {
        {"a.wav"}, {"j.torva"}, {"i.torvaengine"}, {"h.torvakit"}, {"g.torvapad"}, {"c.torvapattern"},
        {"d.torvabank"}, {"b.mid"}, {"k.KIT"}, {"e.V01"}, {"f.V24"}, {"l.VXO"}, {"Sub", "Loops.samples"},
        {"Loops.samples"}};
    for (int index = 0; index < IBrowserDelegate::kNumberOfViewTypes; ++index)
    {
        bool flags[IBrowserDelegate::kNumberOfViewTypes];
        std::fill(std::begin(flags), std::end(flags), true);
        flags[index] = false;
        log.clear();
        controller->SetDisplayFilteringOptions(flags);
        // With the first switch off, "a.wav" and "notes.txt" drop out of the 15 names and 13
        // remain, still in listing order.
        Strings expected;
        for (const std::string& name : everything)
            if (!hides[index].count(name) && name != "notes.txt") expected.push_back(name);
        const std::string name =
            controller->DisplayTypeToString(static_cast<IBrowserDelegate::EBrowserViewTypes>(index)).StdString();
        EXPECT_EQ(Names(*controller), expected) << name;
        // Changing a switch rebuilds the list and reports it once as a path change, though the
        // path stays the same.
        EXPECT_EQ(log, Strings{"Path"}) << name;
    }
    // Sample folders with "Folders" off too: both folders go.
    bool flags[IBrowserDelegate::kNumberOfViewTypes];
    std::fill(std::begin(flags), std::end(flags), true);
    flags[IBrowserDelegate::kViewFolders] = false;
    flags[IBrowserDelegate::kViewSampleFolders] = false;
    controller->SetDisplayFilteringOptions(flags);
    const Strings noFolders = Names(*controller);
    EXPECT_EQ(std::count(noFolders.begin(), noFolders.end(), "Sub"), 0);
    // The 13 files less "notes.txt" leave 12, so this also proves that neither folder is counted.
    EXPECT_EQ(noFolders.size(), files.size() - 1);

    // Search results are hidden by the switches but not filtered by the word.
    controller->SetSearchFilter(SString("zzz"));
    auto results = IBrowserDelegate::FileInfoArray::NewTyped();
    for (const char* name : {"a.wav", "b.mid", "notes.txt"})
    {
        auto info = VFoundation::MakeRef<VFoundation::VFileInfo>();
        // Entries carry the full path; Names() cuts it down to the last component.
        info->filename = SString(tree.At(std::string("All/") + name));
        results->AddObjectTyped(info);
    }
    flags[IBrowserDelegate::kViewFolders] = true;
    // Hides "b.mid" by its own switch and "notes.txt" because a switch is off, which leaves one of
    // the three results.
    flags[IBrowserDelegate::kViewMIDI] = false;
    controller->SetDisplayFilteringOptions(flags);
    controller->DisplaySearchResults(results);
    EXPECT_EQ(Names(*controller), Strings{"a.wav"});
    // Hiding two entries must not shorten the array the caller passed in.
    EXPECT_EQ(results->Count(), 3u) << "shown as a copy";
}

TEST_F(BrowserNavigation, FailuresLogAndTellNobody)
{
    BrowserTestTree tree("failures");
    const std::string locked = tree.Folder("Locked");
    const std::string gone = tree.Folder("Gone");
    tree.Wav("Locked/a.wav", 10);
    // Done after the sound is written, because nothing can be created in the folder once its
    // permissions are gone.
    chmod(locked.c_str(), 0);
    auto controller = BrowserController::NewTyped();
    Strings log;
    Observer observer(log);
    controller->RegisterChangeDelegate(&observer);

    // An unreadable folder: the Part's line, empty items, nobody told (root
    // reads every folder, so only another user can see it).
    if (getuid() != 0)
    {
        TorvaTest::StderrCapture capture;
        controller->NavigateToPath(SString(locked), false);
        const std::string trace = capture.Finish();
        EXPECT_NE(trace.find("GetCurrentPathContents, Failed to aquire directory contents for path " + locked),
                  std::string::npos)
            << trace;
        // The path moves to the folder even though its listing failed; only the items stay empty.
        EXPECT_EQ(controller->GetCurrentPath().StdString(), locked);
        EXPECT_EQ(controller->GetCurrentPathData().Count(), 0u);
        EXPECT_TRUE(log.empty());
    }
    // Restores access so that the folder and the sound in it can be read and removed again.
    chmod(locked.c_str(), 0755);

    // A folder that vanished shows Documents.
    fs::remove(gone);
    controller->NavigateToPath(SString(gone), false);
    EXPECT_EQ(controller->GetCurrentPath().StdString(), Documents());
    // The log was not cleared since the observer registered, so this single entry also relies on
    // the locked folder having told nobody.
    EXPECT_EQ(log, Strings{"Path"});

    // The filter or the switches while search results show: the listing of a
    // pseudo path fails and tells nobody of a path change.
    controller->DisplaySearchResults(IBrowserDelegate::FileInfoArray::NewTyped());
    // Drops the "Path" entry that showing the results has just added.
    log.clear();
    TorvaTest::StderrCapture second;
    controller->SetSearchFilter(SString("x"));
    bool flags[IBrowserDelegate::kNumberOfViewTypes];
    controller->GetDisplayFilteringOptions(flags);
    // Setting the same flags again still rebuilds the list, which is enough to reach the failing
    // listing.
    controller->SetDisplayFilteringOptions(flags);
    const std::string pseudo = second.Finish();
    // On a real folder this filter change would log "Path" and then "SearchFilter"; here only the
    // filter's own notice remains, and the switches add nothing.
    EXPECT_EQ(log, Strings{"SearchFilter"});
    EXPECT_NE(pseudo.find("path Search-Path"), std::string::npos) << pseudo;

    // A saved search that does not load changes nothing.
    log.clear();
    controller->DisplaySearchResults(SString(tree.Text("broken.searchcache", "not xml")));
    EXPECT_EQ(controller->GetCurrentPath().StdString(), "Search-Path");
    // The path was "Search-Path" before the call as well, so the empty log is what shows that
    // nothing was rebuilt.
    EXPECT_TRUE(log.empty());
}

TEST_F(BrowserNavigation, LastLocationForEachKindOfPath)
{
    BrowserTestTree tree("last");
    const std::string folder = tree.Folder("Kept");
    struct Case
    {
        const char* what;
        std::string stored;
        std::string shows;
    };
    const Case cases[] = {
        {"a folder", folder, folder},
        {"empty", "", Documents()},
        {"vanished", tree.At("Vanished"), Documents()},
        {"search results", "Search-Path", Documents()},
        {"a shortlist", "Shortlist-PathPicks", Documents()},
        {"no path", "No-Path", Documents()},
    };
    for (const Case& c : cases)
    {
        // Written anew for each case, because the controller of the case before stored its own
        // path when it was destroyed.
        Options::WriteString(SString(OptionKeys::kOptionKeyBrowserLastPath), SString(c.stored));
        auto controller = BrowserController::NewTyped();
        controller->NavigateToLastRegistryLocation();
        EXPECT_EQ(controller->GetCurrentPath().StdString(), c.shows) << c.what;
        // Read while the controller is still alive, so the value comes from showing the folder and
        // not from its destruction. For every case but the first, Documents has replaced what was
        // stored.
        EXPECT_EQ(LastLocation(), c.shows) << c.what << ": written when shown";
    }
    // Shown search results and shortlists are written only at destruction,
    // unchanged.
    {
        auto controller = BrowserController::NewTyped();
        controller->NavigateToPath(SString(folder), false);
        controller->DisplayShortlist(SString("Picks"));
        // The shortlist is on show, yet the stored value is still the last real folder.
        EXPECT_EQ(LastLocation(), folder);
    }
    // The block above has ended and destroyed the controller, which is when the pseudo path is
    // stored.
    EXPECT_EQ(LastLocation(), "Shortlist-PathPicks");
}

} // namespace
