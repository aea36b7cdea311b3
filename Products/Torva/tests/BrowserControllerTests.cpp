// The browser controller's observers and its edits of entries: what each
// edit writes and whom it tells, the confinement of deletions to the
// browser's own folders, the name sanitiser and the entry tests.

#include "BrowserController.h"
#include "BrowserNames.h"
#include "BrowserSearchController.h"
#include "BrowserTestHome.h"
#include "BrowserTestTree.h"
#include "Defines.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Paths.h"
#include "PlatformVolumes.h"
#include "ScratchFiles.h"
#include "StderrCapture.h"
#include "TorvaTestSupport.h"
#include "VDiskInfo.h"
#include "VRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TorvaTest::BrowserTestTree;
using TorvaTest::Env;
using TorvaTest::ReadWholeFile;
using TorvaTest::WriteWholeFile;
using VFoundation::SString;
using List = VFoundation::VObjectArrayTmpl<BrowserObject>;

// Writes down every notice, by observer, in the order they arrive.
struct Observer : IBrowserChangeDelegate
{
    // The log is held by reference and shared by several observers, which makes the order between
    // them visible. It has to outlive the observers.
    Observer(std::vector<std::string>& log, const char* name) : log(log), name(name) {}
    void Note(const char* what) { log.push_back(name + ":" + what); }
    void BrowserPathDidChange() override { Note("Path"); }
    void CurrentShortlistDidChange() override { Note("CurrentShortlist"); }
    void ContentPacksDidChange() override { Note("ContentPacks"); }
    void FavouritesDidChange() override
    {
        Note("Favourites");
        // Runs while the controller is still handing out the notice, so a test can change the
        // registrations in the middle of it.
        if (onFavourites) onFavourites();
    }
    void SearchesDidChange() override { Note("Searches"); }
    void ShortlistsDidChange() override { Note("Shortlists"); }
    void SearchFilterDidChange() override { Note("SearchFilter"); }
    std::vector<std::string>& log;
    std::string name;
    std::function<void()> onFavourites;
};

// Adds to the home fixture what the edit tests need: path lists in the form the controller takes,
// and a way to see whether a database file was written.
class BrowserEdits : public TorvaTest::BrowserHomeTest
{
protected:
    BrowserEdits() : BrowserHomeTest("edits-mountinfo") {}
    static VFoundation::VObjectArrayTmpl<VFoundation::VString> Strings(const std::vector<std::string>& texts)
    {
        VFoundation::VObjectArrayTmpl<VFoundation::VString> strings;
        for (const std::string& text : texts) strings.AddObjectTyped(VFoundation::VString::NewString(text.c_str()));
        return strings;
    }
    static std::string Database(const char* name) { return Paths::GetUserLocalSystemPath().StdString() + "/" + name; }
    // Changes whenever the file is replaced by a new one (another inode) or written in place
    // (another modification time). It is meant only for comparing before with after. A missing
    // file gives -1, so creating it counts as a change too. The factor is larger than any
    // nanosecond count, which keeps the two parts apart.
    static int64_t Stamp(const char* name)
    {
        struct stat st {};
        if (stat(Database(name).c_str(), &st) != 0) return -1;
        return static_cast<int64_t>(st.st_ino) * 1000000007LL + st.st_mtim.tv_nsec;
    }
};

// Registering returns the observer's position. Registering again gives the existing position and
// adds no second entry, so an observer is still told only once.
TEST_F(BrowserEdits, ObserversAreToldOnceInOrderFromACopy)
{
    BrowserTestTree tree("observers");
    auto controller = BrowserController::NewTyped();
    std::vector<std::string> log;
    Observer first(log, "first"), second(log, "second"), third(log, "third");
    EXPECT_EQ(controller->RegisterChangeDelegate(&first), 0);
    EXPECT_EQ(controller->RegisterChangeDelegate(&second), 1);
    EXPECT_EQ(controller->RegisterChangeDelegate(&first), 0) << "one registration";
    EXPECT_EQ(controller->RegisterChangeDelegate(&third), 2);
    controller->UnRegisterChangeDelegate(&third);
    controller->UnRegisterChangeDelegate(&third); // not registered: nothing changes
    // Position 2 is free again, and the second removal has taken nobody else out of the list.
    EXPECT_EQ(controller->RegisterChangeDelegate(&third), 2);

    // The first unregisters the third while it is told: the third hears nothing.
    first.onFavourites = [&] { controller->UnRegisterChangeDelegate(&third); };
    // The second observer still gets its notice although the list shrinks while it is being worked
    // through. The third gets none although it was registered when the notice began, so an
    // observer may be destroyed as soon as it has been unregistered.
    controller->AddItemsToBrowserObjectArrays(SString("Favourites"), Strings({tree.Folder("A")}));
    EXPECT_EQ(log, (std::vector<std::string>{"first:Favourites", "second:Favourites"}));
}

// The rows run in order on one controller and build on each other: the second Content row and the
// second Shortlists row repeat a path that the rows before them have already added.
TEST_F(BrowserEdits, EachCategoryWritesItsFileAndTellsItsObservers)
{
    BrowserTestTree tree("categories");
    const std::string folder = tree.Folder("Folder"), other = tree.Folder("Other");
    const std::string file = tree.Wav("Kick.wav", 10);
    const std::string shortlist = Paths::GetShortlistsPath(false).StdString() + "/Mine.shortlist";
    // A path that does not exist is dropped, so the shortlist has to be on disk before it is
    // added.
    WriteWholeFile(shortlist, "<root/>");
    auto controller = BrowserController::NewTyped();
    std::vector<std::string> log;
    Observer observer(log, "o");
    controller->RegisterChangeDelegate(&observer);
    struct Case
    {
        const char* category;
        std::vector<std::string> paths;
        const char* file;   // the database written, "" none
        const char* notice; // "" none
        // How many entries the category gains, which can be fewer than the paths given.
        size_t added;
    };
    // Content and Favourites take folders only, so the first row adds one of its three paths.
    // Searches takes whatever exists, which makes two and drops the missing one. Shortlists drops
    // a path it already has, even within one call. For Drives, Places and Recent the call returns
    // true but adds, writes and tells nothing.
    const Case cases[] = {
        {"Content", {folder, file, tree.At("Gone")}, "ContentPacks.xml", "o:ContentPacks", 1},
        {"Content", {folder}, "ContentPacks.xml", "o:ContentPacks", 1}, // no duplicate test here
        {"Favourites", {folder, file}, "Favourites.xml", "o:Favourites", 1},
        {"Searches", {file, folder, tree.At("Gone.searchcache")}, "Searches.xml", "o:Searches", 2},
        {"Shortlists", {shortlist, shortlist}, "Shortlists.xml", "o:Shortlists", 1},
        {"Shortlists", {shortlist}, "Shortlists.xml", "o:Shortlists", 0}, // listed already: rewritten, told
        {"Drives", {other}, "", "", 0},
        {"Places", {other}, "", "", 0},
        {"Recent", {other}, "", "", 0},
    };
    for (const Case& c : cases)
    {
        // Counted before and after, as the categories need not be empty to begin with.
        List before;
        controller->GetBrowserObjectsOfType(before, SString(c.category));
        // Filled in the same order of names as the loop that compares them further down; the two
        // lists of names have to stay in step.
        std::vector<int64_t> stamps;
        for (const char* name : {"ContentPacks.xml", "Favourites.xml", "Searches.xml", "Shortlists.xml"})
            stamps.push_back(Stamp(name));
        log.clear();
        EXPECT_TRUE(controller->AddItemsToBrowserObjectArrays(SString(c.category), Strings(c.paths))) << c.category;
        List after;
        controller->GetBrowserObjectsOfType(after, SString(c.category));
        EXPECT_EQ(after.Count() - before.Count(), c.added) << c.category;
        int i = 0;
        // Exactly the named database may change. This also catches a write to one of the other
        // three, and a row without a file expects all four to stay untouched.
        for (const char* name : {"ContentPacks.xml", "Favourites.xml", "Searches.xml", "Shortlists.xml"})
            EXPECT_EQ(Stamp(name) != stamps[static_cast<size_t>(i++)], std::string(c.file) == name) << c.category << " " << name;
        EXPECT_EQ(log, *c.notice ? std::vector<std::string>{c.notice} : std::vector<std::string>{}) << c.category;
    }

    // The VFileInfo form adds the items' file names.
    VFoundation::VObjectArrayTmpl<VFoundation::VFileInfo> items;
    auto item = VFoundation::VFileInfo::NewTyped();
    item->filename = SString(other);
    items.AddObjectTyped(item);
    EXPECT_TRUE(controller->AddItemsToBrowserObjectArrays(SString("Favourites"), items));
    VFoundation::VFileInfo probe;
    probe.filename = SString(other);
    // The favourite is looked up by its path, and the probe needs nothing but the file name.
    EXPECT_TRUE(controller->IsFolderInFavourites(probe));
    // A trailing slash makes it a different text, even though it leads to the same folder.
    probe.filename = SString(other + "/");
    EXPECT_FALSE(controller->IsFolderInFavourites(probe)) << "byte for byte";
}

// Adds 300 folders with one call and expects one notice for the whole lot, not one for each
// folder.
TEST_F(BrowserEdits, ALargeTreeIsAddedInOneCallSortedAndToldOnce)
{
    BrowserTestTree tree("large");
    std::vector<std::string> folders = tree.ManyFolders("Packs", 300, true);
    // Handed over in reverse, so that a sorted result cannot simply be the order of the input.
    std::reverse(folders.begin(), folders.end());
    {
        auto controller = BrowserController::NewTyped();
        std::vector<std::string> log;
        Observer observer(log, "o");
        controller->RegisterChangeDelegate(&observer);
        EXPECT_TRUE(controller->AddItemsToBrowserObjectArrays(SString("Content"), Strings(folders)));
        EXPECT_EQ(log, (std::vector<std::string>{"o:ContentPacks"}));
    }
    // The first controller is gone by now, so this one gets its list from what the first has
    // written.
    auto controller = BrowserController::NewTyped();
    List packs;
    controller->GetContentPackBrowserObjects(packs);
    ASSERT_EQ(packs.Count(), 300u);
    // Strictly less, which rules out two entries of the same name as well as a wrong order.
    for (size_t i = 1; i < packs.Count(); ++i)
        EXPECT_LT(packs[i - 1]->GetName().StdString(), packs[i]->GetName().StdString());
    auto* last = static_cast<ContentPackBrowserObject*>(packs[299].get());
    // The numbering starts at 0, so the last of the 300 packs carries the tag 299.
    EXPECT_EQ(last->GetContentTag().StdString(), "Tag299");
    EXPECT_TRUE(last->GetImage());
}

// The same folder is listed as a favourite and as a content pack, which shows how far a single
// edit reaches when two lists hold an entry for one path.
TEST_F(BrowserEdits, RemoveRecolourAndRename)
{
    BrowserTestTree tree("edits");
    const std::string folder = tree.Folder("Shared");
    const std::string searches = Paths::GetSearchesPath().StdString(), shortlists = Paths::GetShortlistsPath(false).StdString();
    const std::string search = searches + "/Kicks.searchcache", shortlist = shortlists + "/Picks.shortlist";
    WriteWholeFile(search, "<root/>");
    WriteWholeFile(shortlist, "<root/>");
    auto controller = BrowserController::NewTyped();
    controller->AddItemsToBrowserObjectArrays(SString("Favourites"), Strings({folder}));
    controller->AddItemsToBrowserObjectArrays(SString("Content"), Strings({folder}));
    controller->AddItemsToBrowserObjectArrays(SString("Searches"), Strings({search}));
    controller->AddItemsToBrowserObjectArrays(SString("Shortlists"), Strings({shortlist}));
    std::vector<std::string> log;
    Observer observer(log, "o");
    // Registered only after the entries are in, so the log holds nothing but the notices of the
    // edits that follow.
    controller->RegisterChangeDelegate(&observer);

    // A copy with another colour finds nothing.
    List favourites;
    controller->GetFavouriteBrowserObjects(favourites);
    // Entries are matched by their contents, and the colour is part of them. The call returns true
    // even when it finds no match, so its result does not tell whether something was removed.
    BrowserObject recoloured(*favourites[0]);
    recoloured.SetColour(VCtrl::VColour(9, 9, 9, 255));
    EXPECT_TRUE(controller->RemoveItemsFromBrowserObjectArrays(recoloured));

    // Recolour: the first list holding it is written, nobody is told.
    const int64_t packs = Stamp("ContentPacks.xml"), favs = Stamp("Favourites.xml");
    controller->SetColourOfBrowserObject(*favourites[0], VCtrl::VColour(0, 128, 0, 255));
    EXPECT_TRUE(favourites[0]->GetColour() == VCtrl::VColour(0, 128, 0, 255));
    EXPECT_NE(Stamp("Favourites.xml"), favs);
    EXPECT_EQ(Stamp("ContentPacks.xml"), packs);
    EXPECT_TRUE(log.empty());
    List packList;
    controller->GetContentPackBrowserObjects(packList);
    // The favourites are searched before the packs: the pack matched as well until now, but it
    // keeps its transparent colour.
    EXPECT_TRUE(packList[0]->GetColour() == VCtrl::VColour::Transparent()) << "only the first found";

    // Rename: only the name; written, sorted, told once.
    controller->SetNameOfBrowserObject(*favourites[0], SString("Zeta"));
    EXPECT_EQ(favourites[0]->GetName().StdString(), "Zeta");
    EXPECT_EQ(favourites[0]->GetPath().StdString(), folder);
    EXPECT_EQ(log, (std::vector<std::string>{"o:Favourites"}));
    log.clear();
    // A name of nothing but spaces gives the entry its folder's own name back.
    controller->SetNameOfBrowserObject(*favourites[0], SString("  "));
    EXPECT_EQ(favourites[0]->GetName().StdString(), "Shared");
    log.clear();
    List searchList;
    controller->GetSearchBrowserObjects(searchList);
    // Changes only the name shown in the list. The file stays Kicks.searchcache, as its removal
    // further down confirms.
    controller->SetNameOfBrowserObject(*searchList[0], SString("Long Kicks"));
    EXPECT_EQ(log, (std::vector<std::string>{"o:Searches"}));
    log.clear();

    // Remove: a favourite and a pack equal to it both go; their files are written.
    BrowserObject same(*packList[0]);
    // The favourite is green by now and the pack is not, so this call cannot take the pack along.
    // The second call passes a copy of the pack, which is enough because matching does not ask for
    // the listed object itself.
    EXPECT_TRUE(controller->RemoveItemsFromBrowserObjectArrays(*favourites[0]));
    List left;
    controller->GetFavouriteBrowserObjects(left);
    EXPECT_EQ(left.Count(), 0u);
    EXPECT_TRUE(controller->RemoveItemsFromBrowserObjectArrays(same));
    left.RemoveAllObjects();
    controller->GetContentPackBrowserObjects(left);
    EXPECT_EQ(left.Count(), 0u);
    // Looks into the stored text as well, since an entry gone from memory alone would be back with
    // the next controller.
    EXPECT_EQ(ReadWholeFile(Database("ContentPacks.xml")).find(folder), std::string::npos);
    EXPECT_TRUE(fs::is_directory(folder)) << "a folder entry's folder stays";

    // The saved search's and the shortlist's files go, and both databases are written.
    searchList.RemoveAllObjects();
    // Fetched anew after the rename, so that the entry passed on has the contents the controller
    // now holds.
    controller->GetSearchBrowserObjects(searchList);
    EXPECT_TRUE(controller->RemoveItemsFromBrowserObjectArrays(*searchList[0]));
    EXPECT_FALSE(fs::exists(search));
    List shortlistList;
    controller->GetShorlistBrowserObjects(shortlistList);
    EXPECT_TRUE(controller->RemoveItemsFromBrowserObjectArrays(*shortlistList[0]));
    EXPECT_FALSE(fs::exists(shortlist));
    EXPECT_EQ(ReadWholeFile(Database("Shortlists.xml")).find("Picks"), std::string::npos)
        << "written at once, not only at shutdown";
    EXPECT_TRUE(log.empty()) << "removing tells nobody";
}

// Removing an entry may delete a file only if it lies directly in the browser's folder for that
// category, is not a folder and has that category's extension. In the other cases only the entry
// goes.
TEST_F(BrowserEdits, RemovingDeletesOnlyTheBrowsersOwnFiles)
{
    BrowserTestTree tree("confined");
    const std::string searches = Paths::GetSearchesPath().StdString(), shortlists = Paths::GetShortlistsPath(false).StdString();
    const std::string victim = tree.Text("Precious/Song.searchcache", "keep me");
    const std::string victimList = tree.Text("Precious/Song.shortlist", "keep me");
    // A link to a whole folder, placed inside the searches folder: a path through it looks like
    // one of the browser's own but ends somewhere else.
    fs::create_symlink(tree.At("Precious"), searches + "/Linked");
    fs::create_directories(searches + "/Folder.searchcache");
    WriteWholeFile(searches + "/Notes.txt", "keep me");
    const std::string linkInside = searches + "/Link.searchcache";
    fs::create_symlink(victim, linkInside);
    struct Case
    {
        const char* what;
        std::string path;
        bool searchList; // else a shortlist
        // Whether the path itself is gone afterwards; for a link this means the link and not the
        // file it points to.
        bool deleted;
        std::string survivor; // what must still be there
    };
    // The path climbing out begins with the text of the searches folder, so comparing the start of
    // the path would not be enough to refuse it. The last row has the right folder but the
    // extension of the other category.
    const Case cases[] = {
        {"a file elsewhere", victim, true, false, victim},
        {"a shortlist elsewhere", victimList, false, false, victimList},
        {"a path climbing out", searches + "/../../../../browser-confined/Precious/Song.searchcache", true, false, victim},
        {"through a link inside", searches + "/Linked/Song.searchcache", true, false, victim},
        {"another extension", searches + "/Notes.txt", true, false, searches + "/Notes.txt"},
        {"a folder named like one", searches + "/Folder.searchcache", true, false, searches + "/Folder.searchcache"},
        {"a link inside goes, not its target", linkInside, true, true, victim},
        {"a search in a shortlist's place", shortlists + "/Mine.searchcache", false, false, ""},
    };
    for (const Case& c : cases)
    {
        // A new controller for each row, which reads its lists from the databases that the rows
        // before have written.
        auto controller = BrowserController::NewTyped();
        const char* category = c.searchList ? "Searches" : "Shortlists";
        // Creates the file for a row whose path is not there yet, such as Mine.searchcache.
        // symlink_status does not follow a link, so a link counts as present by itself.
        if (!fs::exists(fs::symlink_status(c.path))) WriteWholeFile(c.path, "x");
        controller->AddItemsToBrowserObjectArrays(SString(category), Strings({c.path}));
        List list;
        controller->GetBrowserObjectsOfType(list, SString(category));
        // Exactly one entry also means that the removal in the row before has reached the
        // database; otherwise the old entry would be listed here as well.
        ASSERT_EQ(list.Count(), 1u) << c.what;
        EXPECT_TRUE(controller->RemoveItemsFromBrowserObjectArrays(*list[0])) << c.what;
        List after;
        controller->GetBrowserObjectsOfType(after, SString(category));
        EXPECT_EQ(after.Count(), 0u) << "the entry goes in any case: " << c.what;
        // Asks about the path itself without following a link, so the row with the link is judged
        // by the link.
        EXPECT_EQ(!fs::exists(fs::symlink_status(c.path)), c.deleted) << c.what;
        // The last row names no survivor, because the check above already covers its only file.
        if (!c.survivor.empty())
        {
            EXPECT_TRUE(fs::exists(c.survivor)) << c.what;
        }
    }
    // Several rows aim at this file. Its contents are checked because the loop writes "x" wherever
    // it finds nothing, which could otherwise put a new file in the place of a deleted one.
    EXPECT_EQ(ReadWholeFile(victim), "keep me");
}

// A file named Torva.noslice marks its folder: neither the folder nor a file in it may be sliced,
// while the folder next to it is not affected.
TEST_F(BrowserEdits, SliceableFoldersAndTheEntryTests)
{
    BrowserTestTree tree("sliceable");
    const std::string marked = tree.Folder("Marked"), sibling = tree.Folder("Sibling");
    const std::string inside = tree.Wav("Marked/Loop.wav", 10);
    tree.Text("Marked/Torva.noslice", "");
    auto controller = BrowserController::NewTyped();
    EXPECT_FALSE(controller->IsFolderSliceable(SString(inside)));
    EXPECT_FALSE(controller->IsFolderSliceable(SString(marked)));
    EXPECT_TRUE(controller->IsFolderSliceable(SString(sibling)));
    EXPECT_TRUE(controller->IsFolderSliceable(SString(tree.Wav("Sibling/Hit.wav", 10))));

    VFoundation::VFileInfo wav, folder, hidden;
    wav.filename = SString(inside);
    folder.filename = SString(marked);
    // Set by hand, as the record is filled in here and not read from the disk.
    folder.isDirectory = true;
    // No such file is created. The leading dot of the name is enough for a refusal, in spite of
    // the wav extension.
    hidden.filename = SString(tree.At(".hidden.wav"));
    EXPECT_TRUE(controller->IsFileTypeSupported(wav));
    EXPECT_TRUE(controller->IsFileTypeSupported(folder));
    EXPECT_FALSE(controller->IsFileTypeSupported(hidden));
    EXPECT_EQ(controller->GetFileTypeDescription(folder).StdString(), "Folder");
    EXPECT_EQ(controller->GetPreviewOutputLocation(), 1) << "Master without an editor delegate";
    ASSERT_NE(controller->GetSearchController(), nullptr);
    EXPECT_EQ(controller->GetSearchController()->GetJobServer(), nullptr) << "no search thread until a search";
    EXPECT_EQ(controller->DisplayTypeToString(IBrowserDelegate::kViewSampleFolders).StdString(), "Sample Folders");
    // This value is the number of view types, one past the last of them, and so has no text.
    EXPECT_EQ(controller->DisplayTypeToString(IBrowserDelegate::kNumberOfViewTypes).StdString(), "");
}

// The display switches and the last location live in the preference store:
// read when the controller is built, written when it goes, never in between.
TEST_F(BrowserEdits, DisplaySwitchesAndLastLocationPersistAcrossControllers)
{
    VFoundation::VRegistry store{SString(Defines::kRegistryRoot)};
    // In the order of the view types, because the checks below use one index for both the key and
    // the switch. A new view type needs its key at the same place.
    const std::vector<std::string> keys = {
        "ShowAudio",    "ShowPresets",  "ShowEngines",      "ShowKits",              "ShowPads",
        "ShowPatterns", "ShowPattern_Bank", "ShowMIDI",     "ShowVexo_Kit",          "ShowVexo_Pattern",
        "ShowVexo_Pattern_Bank", "ShowVexo_Presets", "ShowFolders", "ShowSample_Folders"};
    const SString lastPathKey(OptionKeys::kOptionKeyBrowserLastPath);
    // The fallback text keeps a key that is not in the store apart from one that holds an empty
    // text.
    const auto stored = [&](const std::string& key) {
        return store.ReadStringForKey(SString(key), SString("<absent>")).StdString();
    };
    // Copies the switches into a vector, which can be compared as a whole where a plain array
    // cannot.
    const auto switches = [](BrowserController& controller) {
        bool flags[IBrowserDelegate::kNumberOfViewTypes] = {};
        controller.GetDisplayFilteringOptions(flags);
        return std::vector<bool>(std::begin(flags), std::end(flags));
    };
    // Without stored keys the next controller behaves as on a first start.
    for (const std::string& key : keys) store.DeletePreferenceValue(SString(key));
    // A folder that does not exist, so it cannot have been opened. If it is still stored
    // afterwards, it was kept and not replaced by an empty path.
    store.WriteStringForKey(lastPathKey, SString("/no/such/folder"));

    // First start: every switch on; going away writes each as "True" and,
    // with nothing shown, keeps the remembered location.
    ASSERT_EQ(keys.size(), static_cast<size_t>(IBrowserDelegate::kNumberOfViewTypes));
    {
        // The end of this block destroys the controller, and that is the moment the switches are
        // written.
        auto controller = BrowserController::NewTyped();
        EXPECT_EQ(switches(*controller), std::vector<bool>(keys.size(), true));
    }
    for (const std::string& key : keys) EXPECT_EQ(stored(key), "True") << key;
    EXPECT_EQ(stored(OptionKeys::kOptionKeyBrowserLastPath), "/no/such/folder");

    // Changes stay in memory until destruction; a second controller reads them back.
    BrowserTestTree tree("settings");
    const std::string shown = tree.Folder("Shown");
    std::vector<bool> chosen(keys.size());
    // Turns off every third switch, beginning with the first (0, 3, 6, 9 and 12). ShowAudio is
    // among them, so the "True" still in the store below shows that the change has not been
    // written yet.
    for (size_t i = 0; i < chosen.size(); ++i) chosen[i] = i % 3 != 0;
    {
        auto controller = BrowserController::NewTyped();
        bool flags[IBrowserDelegate::kNumberOfViewTypes];
        std::copy(chosen.begin(), chosen.end(), flags);
        controller->SetDisplayFilteringOptions(flags);
        controller->NavigateToPath(SString(shown), false);
        EXPECT_EQ(stored("ShowAudio"), "True") << "written only at destruction";
        // Put in while the controller is alive. It must be overwritten when the controller goes,
        // which proves that the location is written then and not during the navigation.
        store.WriteStringForKey(lastPathKey, SString("/elsewhere"));
    }
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(stored(keys[i]), chosen[i] ? "True" : "False") << keys[i];
    EXPECT_EQ(stored(OptionKeys::kOptionKeyBrowserLastPath), shown);
    // The temporary controller lives until the end of the statement and then writes back the same
    // switches it has read.
    EXPECT_EQ(switches(*BrowserController::NewTyped()), chosen);

    // Hand-edited values follow the store's boolean rule: its six true texts
    // turn a switch on, anything else (garbage, empty) turns it off.
    const struct
    {
        const char* text;
        // Texts are compared exactly: "TRUE" and " True" with a leading space both count as off.
        bool on;
    } cases[] = {{"True", true}, {"true", true}, {"Yes", true}, {"yes", true}, {"1", true}, {"y", true},
                 {"False", false}, {"0", false}, {"TRUE", false}, {"maybe", false}, {"", false}, {" True", false}};
    for (const auto& c : cases)
    {
        store.WriteStringForKey(SString("ShowMIDI"), SString(c.text));
        // The controller made here is gone when the statement ends, and its destruction rewrites
        // the key that the next line reads.
        EXPECT_EQ(switches(*BrowserController::NewTyped())[IBrowserDelegate::kViewMIDI], c.on) << '"' << c.text << '"';
        EXPECT_EQ(stored("ShowMIDI"), c.on ? "True" : "False") << "rewritten in the stored form";
    }
}

// The instrument's own files, saved by its writers: no folders, so neither
// packs nor favourites; as saved searches (any existing path) they are listed.
class BrowserInstrumentFiles : public TorvaTest::InstrumentTest
{
};

// Uses files written by a running instrument in place of hand-made ones. Content and Favourites
// refuse them because they are no folders, while Searches accepts them because it asks only that
// the path exists.
TEST_F(BrowserInstrumentFiles, OwnFilesAreNoFoldersButExistingPaths)
{
    Torva* torva = MakeInstrument();
    ASSERT_NE(torva, nullptr);
    // Removed once the instrument exists and before the controller is made, so that nothing stored
    // earlier is counted below.
    fs::remove_all(Env("XDG_DATA_HOME") + "/Vendrasil/Torva2/System");
    BrowserTestTree tree("ownfiles");
    const std::vector<std::string> files = tree.InstrumentFiles(*torva, "Mine");
    VFoundation::VObjectArrayTmpl<VFoundation::VString> paths;
    for (const std::string& file : files) paths.AddObjectTyped(VFoundation::VString::NewString(file.c_str()));
    auto controller = BrowserController::NewTyped();
    // Has to start before the paths are added, since the refusals are reported on the error
    // output.
    TorvaTest::StderrCapture capture;
    // True even though each of the paths is refused; the refusal shows only in the trace and in
    // the empty list.
    EXPECT_TRUE(controller->AddItemsToBrowserObjectArrays(SString("Content"), paths));
    EXPECT_TRUE(controller->AddItemsToBrowserObjectArrays(SString("Favourites"), paths));
    EXPECT_TRUE(controller->AddItemsToBrowserObjectArrays(SString("Searches"), paths));
    const std::string trace = capture.Finish();
    for (const std::string& file : files)
    {
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
        // The trace names the refused path on one line and gives the reason on the next.
        EXPECT_NE(trace.find(file + "\nPath is being ignored"), std::string::npos) << file;
    }
    List packs, favourites, searches;
    controller->GetContentPackBrowserObjects(packs);
    controller->GetFavouriteBrowserObjects(favourites);
    controller->GetSearchBrowserObjects(searches);
    EXPECT_EQ(packs.Count(), 0u);
    EXPECT_EQ(favourites.Count(), 0u);
    // Fatal, because the next line reads the first entry.
    ASSERT_EQ(searches.Count(), files.size());
    EXPECT_EQ(searches[0]->GetName().StdString(), "Bank") << "named without the extension, sorted";
}

// Turns arbitrary text into a single file name. What cannot stay is replaced byte by byte with an
// underscore, and an empty text becomes "Untitled".
TEST(BrowserNames, SafeFileNameOverHostileNames)
{
    struct Case
    {
        std::string text;
        std::string extension;
        std::string name;
    };
    const std::string long300(300, 'a');
    std::string accents;
    // 400 bytes in all, well over the limit, and with an odd number of bytes left for the name the
    // cut would fall in the middle of a character.
    for (int i = 0; i < 200; ++i) accents += "\xC3\xA9"; // é, two bytes each
    // One underscore stands for each byte and not for each character, so the three bytes of the
    // surrogate give three. A leading dot is replaced, but the dots inside "a/b/../c" may stay
    // once the slashes are gone. The text with a zero byte needs its length given, or it would end
    // at "nul". The limit of 255 bytes includes the extension: 245 letters and the 10 bytes of
    // ".shortlist".
    const Case cases[] = {
        {"Kicks", "shortlist", "Kicks.shortlist"},
        {"Caf\xC3\xA9 Beats \xF0\x9F\xA5\x81", "", "Caf\xC3\xA9 Beats \xF0\x9F\xA5\x81"}, // UTF-8 kept
        {"a/b/../c", "", "a_b_.._c"},
        {"..", "", "__"},
        {".", "searchcache", "_.searchcache"},
        {".hidden", "", "_hidden"},
        {std::string("nul\0here", 8), "", "nul_here"},
        {"tab\there\nline\x7F", "", "tab_here_line_"},
        {"bad\xFF\xFEutf", "", "bad__utf"},
        {"overlong \xC0\xAF", "", "overlong __"},
        {"surrogate \xED\xA0\x80", "", "surrogate ___"},
        {"C1 \xC2\x85", "", "C1 __"},
        {"", "shortlist", "Untitled.shortlist"},
        {long300, "", std::string(255, 'a')},
        {long300, "shortlist", std::string(245, 'a') + ".shortlist"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrowserNames::SafeFileName(SString(c.text), SString(c.extension)).StdString(), c.name) << c.text;
    // Cut at a character boundary, never inside one.
    const std::string cut = BrowserNames::SafeFileName(SString(accents), SString("shortlist")).StdString();
    EXPECT_LE(cut.size(), BrowserNames::kMaximumFileNameBytes);
    // The extension takes 10 of the 255 bytes and leaves 245. Only 122 whole two-byte characters
    // fit into that, which makes 244, so the name ends one byte short of the limit.
    EXPECT_EQ(cut.size(), 244u + 10u);
    EXPECT_EQ(cut.substr(cut.size() - 10), ".shortlist");
}

} // namespace
