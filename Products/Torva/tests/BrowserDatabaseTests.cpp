// The browser's four databases in a temp home, the install lists an
// installer leaves behind, and the places and drives built at every start.

#include "BrowserController.h"
#include "BrowserTestTree.h"
#include "Defines.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Paths.h"
#include "PlatformVolumes.h"
#include "ScratchFiles.h"
#include "SerializationNode.h"
#include "StderrCapture.h"
#include "VDiskInfo.h"
#include "VRegistry.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TorvaTest::BrowserTestTree;
using TorvaTest::ReadWholeFile;
using TorvaTest::WriteWholeFile;
using VFoundation::SString;
using VFoundation::VObjectRef;
using List = VFoundation::VObjectArrayTmpl<BrowserObject>;

// An unset variable reads as an empty string, because building a std::string from the null that
// getenv returns is undefined. The tests need HOME, TORVA_TEST_ROOT and the two XDG variables set:
// with an empty value, the paths built from them would begin at the file system's root.
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The system folder is asked for on every call, so the result follows the environment of the
// moment and nothing is cached between tests.
std::string SystemFile(const char* name)
{
    return Paths::GetUserLocalSystemPath().StdString() + "/" + name;
}

const char* const kDatabases[] = {"ContentPacks.xml", "Favourites.xml", "Searches.xml", "Shortlists.xml"};

// Every test starts as a first start: no databases, no install lists, no
// settings the browser reads, one local volume.
class BrowserDatabases : public testing::Test
{
protected:
    // Runs before every test, and is also called by hand in the install list test to get a fresh
    // start for each of its cases.
    void SetUp() override
    {
        // This takes the previous version's Temp folder too, since PreviousInstallList() lies
        // below the same Vendrasil folder.
        fs::remove_all(Env("XDG_DATA_HOME") + "/Vendrasil");
        fs::remove(Env("XDG_CONFIG_HOME") + "/user-dirs.dirs");
        // These two settings are blanked, not deleted, so a later read finds an empty string. The
        // previous version's key below is deleted, which is the state without a previous version.
        Options::WriteString(SString(OptionKeys::kOptionKeyInstallThisPack), SString());
        Options::WriteString(SString(OptionKeys::kOptionKeyBrowserLastPath), SString());
        VFoundation::VRegistry(SString(BrowserController::kPreviousRegistryRoot))
            .DeletePreferenceValue(SString(OptionKeys::kOptionKeyGlobalLocalPath));
        // One line in the kernel's mountinfo format: mount 28 with parent 1, device 254:0, its
        // root and mount point both "/", then after the dash the type ext4 and the device.
        Mounts("28 1 254:0 / / rw - ext4 /dev/vda1 rw\n");
    }
    // The mount list path and VDiskInfo are state of the whole process, so they are reset here.
    // Otherwise a later test could still see this test's volumes.
    void TearDown() override
    {
        VFoundation::Platform::SetMountInfoPath("");
        VFoundation::VDiskInfo::UninitializeClass();
    }
    // Replaces the whole mount list, always in the same file. A controller that is already running
    // takes up the new list when VDiskInfo::PollVolumes() is called, as the drives test does.
    void Mounts(const std::string& text)
    {
        const std::string path = Env("TORVA_TEST_ROOT") + "/browser-mountinfo";
        WriteWholeFile(path, text);
        VFoundation::Platform::SetMountInfoPath(path);
    }
    // Shares its name with the Paths namespace. Both work inside the tests, because the lookup of
    // a name before "::" ignores functions: Paths::GetSearchesPath() means the namespace and
    // Paths(list) means this helper.
    static std::vector<std::string> Paths(List& list)
    {
        std::vector<std::string> paths;
        for (const auto& entry : list) paths.push_back(entry->GetPath().StdString());
        return paths;
    }
    static std::vector<std::string> Names(List& list)
    {
        std::vector<std::string> names;
        for (const auto& entry : list) names.push_back(entry->GetName().StdString());
        return names;
    }
    // Builds the array AddItemsToBrowserObjectArrays takes. Going through c_str() means that a
    // text would end at its first zero byte.
    static VFoundation::VObjectArrayTmpl<VFoundation::VString> Strings(const std::vector<std::string>& texts)
    {
        VFoundation::VObjectArrayTmpl<VFoundation::VString> strings;
        for (const std::string& text : texts) strings.AddObjectTyped(VFoundation::VString::NewString(text.c_str()));
        return strings;
    }
    // The default is an empty string, so a setting that was never written and a blanked one look
    // the same here.
    static SString LastPath() { return Options::ReadString(SString(OptionKeys::kOptionKeyBrowserLastPath), SString()); }
};

// Follows one controller from construction to destruction with no files on disk, and shows that
// the save happens in the destructor and not before.
TEST_F(BrowserDatabases, AFirstStartWritesTheFourFilesAtDestruction)
{
    // The capture covers the constructor alone, so the messages checked below can come from
    // nothing but loading.
    TorvaTest::StderrCapture capture;
    auto controller = BrowserController::NewTyped();
    const std::string trace = capture.Finish();
    EXPECT_NE(trace.find("Failed to open Content Pack database file for read on path " + SystemFile("ContentPacks.xml")),
              std::string::npos)
        << trace;
    EXPECT_NE(trace.find("LoadContent, Failed to load the content database!"), std::string::npos);
    for (const char* category : {"Content", "Favourites", "Searches", "Shortlists"})
    {
        List list;
        // A known category with no entries still returns true with an empty list. False is kept
        // for a category that is not known, as "Recent" shows below.
        EXPECT_TRUE(controller->GetBrowserObjectsOfType(list, SString(category)));
        EXPECT_EQ(list.Count(), 0u) << category;
    }
    List none;
    EXPECT_FALSE(controller->GetBrowserObjectsOfType(none, SString("Recent")));
    for (const char* name : kDatabases) EXPECT_FALSE(fs::exists(SystemFile(name)));
    // Drops the last reference, which runs the destructor and writes the four files. Just before
    // this line none of them exists.
    controller = nullptr;
    for (const char* name : kDatabases)
    {
        VFoundation::SerializationNode root;
        // These two checks are ASSERTs because the lines after them use child 0, which is there
        // only if the file loaded and has one child.
        ASSERT_TRUE(VFoundation::VXMLFile::Load(SString(SystemFile(name)), root)) << name;
        ASSERT_EQ(root.GetChildCount(), 1u);
        EXPECT_EQ(root.GetChildAtIndex(0)->GetClassName().StdString(), "VObjectArray_BrowserObject");
        EXPECT_EQ(root.GetChildAtIndex(0)->GetAttributeAsString(SString("count")).StdString(), "0");
    }
}

// Compares a written database with its golden file, the tree's root written
// as @ROOT@ and the data folder as @DATA@; TORVA_UPDATE_GOLDENS writes the golden instead.
void ExpectGoldenDatabase(const char* name, const std::string& root)
{
    std::string text = ReadWholeFile(SystemFile(name));
    // The search resumes at the place just replaced, so the loop ends only if the marker does not
    // contain the searched text and that text is not empty. An empty one would be found at the
    // same place for ever.
    const auto replace = [&text](const std::string& from, const char* to) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) text.replace(at, from.size(), to);
    };
    replace(root, "@ROOT@");
    replace(Env("XDG_DATA_HOME"), "@DATA@");
    // ContentPacks.xml, for example, is compared with browser-ContentPacks.xml in the golden
    // folder.
    const std::string golden = std::string(TORVA_GOLDEN_DIR) + "/browser-" + name;
    // Any non-empty value switches to writing. Such a run returns before the comparison, so it
    // passes whatever the database holds and its result has to be looked at by hand.
    if (!Env("TORVA_UPDATE_GOLDENS").empty())
    {
        WriteWholeFile(golden, text);
        return;
    }
    EXPECT_EQ(text, ReadWholeFile(golden)) << name;
}

// Goes through three starts on the same files: the first fills and saves them, the second loads
// and saves them again, and the third reads them after a folder has vanished.
TEST_F(BrowserDatabases, KnownEntriesGoldenFilesAndReadBack)
{
    BrowserTestTree tree("golden");
    const std::string packA = tree.Pack("Packs/Drums Vol 1", "TV-DRUMS-1", 16);
    const std::string packB = tree.Pack("Packs/Breaks", "", 0);
    // Two names that differ only in case, so the order of the list shows how names are compared.
    // This needs a file system that tells the two apart.
    const std::string beta = tree.Folder("Favs/beta"), alpha = tree.Folder("Favs/alpha"), Alpha = tree.Folder("Favs/Alpha");
    const std::string search = Paths::GetSearchesPath().StdString() + "/Long Kicks.searchcache";
    WriteWholeFile(search, "<root/>");
    const std::string shortlist = Paths::GetShortlistsPath(false).StdString() + "/Picks.shortlist";
    WriteWholeFile(shortlist, "<root/>");
    {
        // The inner scope matters: its end destroys the controller and writes the databases, which
        // the second start then loads.
        auto controller = BrowserController::NewTyped();
        EXPECT_TRUE(controller->AddItemsToBrowserObjectArrays(SString("Content"), Strings({packA, packB})));
        EXPECT_TRUE(controller->AddItemsToBrowserObjectArrays(SString("Favourites"), Strings({beta, Alpha, alpha})));
        EXPECT_TRUE(controller->AddItemsToBrowserObjectArrays(SString("Searches"), Strings({search})));
        EXPECT_TRUE(controller->AddItemsToBrowserObjectArrays(SString("Shortlists"), Strings({shortlist})));
        List favourites;
        controller->GetFavouriteBrowserObjects(favourites);
        // The entries were added as beta, Alpha, alpha and come back sorted: "A" is byte 65, "a"
        // is 97 and "b" is 98.
        EXPECT_EQ(Names(favourites), (std::vector<std::string>{"Alpha", "alpha", "beta"})) << "byte order";
        // Index 1 is "alpha" after sorting. The colour goes in through the controller, and the
        // third start checks that it survived two saves.
        controller->SetColourOfBrowserObject(*favourites[1], VCtrl::VColour(200, 40, 10, 255));
    }
    // The second start reads the packs' tags and icons, and writes them back.
    {
        auto controller = BrowserController::NewTyped();
        List packs;
        controller->GetContentPackBrowserObjects(packs);
        ASSERT_EQ(packs.Count(), 2u);
        EXPECT_EQ(Names(packs), (std::vector<std::string>{"Breaks", "Drums Vol 1"}));
        // The cast is unchecked and relies on entries of this list being content packs. Index 1 is
        // valid because the count of 2 was asserted, and the order check puts "Drums Vol 1" there.
        auto* drums = static_cast<ContentPackBrowserObject*>(packs[1].get());
        EXPECT_EQ(drums->GetContentTag().StdString(), "TV-DRUMS-1");
        EXPECT_TRUE(drums->GetImage());
        EXPECT_EQ(drums->GetIconString().StdString(), BrowserController::kGlyphContentPack);
    }
    // Both controllers are gone by now, so this compares the second save. A value lost or altered
    // between loading and saving shows up here, even if the first save was right.
    for (const char* name : kDatabases) ExpectGoldenDatabase(name, tree.Root());

    // Read back with the exists flags of the real paths: a vanished favourite stays, flagged.
    fs::remove(beta);
    auto controller = BrowserController::NewTyped();
    List favourites, searches, shortlists;
    controller->GetFavouriteBrowserObjects(favourites);
    controller->GetSearchBrowserObjects(searches);
    controller->GetShorlistBrowserObjects(shortlists);
    EXPECT_EQ(Paths(favourites), (std::vector<std::string>{Alpha, alpha, beta}));
    EXPECT_TRUE(favourites[0]->GetPathExists());
    // The vanished "beta" is last in the order, so index 2 is the entry that must be flagged while
    // its path is still listed.
    EXPECT_FALSE(favourites[2]->GetPathExists());
    EXPECT_TRUE(favourites[1]->GetColour() == VCtrl::VColour(200, 40, 10, 255));
    // "Alpha" was never given a colour, and such an entry reads as transparent after loading.
    EXPECT_TRUE(favourites[0]->GetColour() == VCtrl::VColour::Transparent());
    EXPECT_EQ(favourites[0]->GetIconString().StdString(), BrowserController::kGlyphFavouriteFolder);
    // Compares addresses: the loaded entry must use the very font object the controller holds.
    EXPECT_EQ(favourites[0]->GetIconFont(), controller->GetBrowserIconFont().get());
    EXPECT_EQ(Names(searches), (std::vector<std::string>{"Long Kicks"}));
    EXPECT_EQ(searches[0]->GetIconString().StdString(), BrowserController::kGlyphSavedSearch);
    EXPECT_EQ(Paths(shortlists), (std::vector<std::string>{shortlist}));
    EXPECT_EQ(shortlists[0]->GetIconString().StdString(), BrowserController::kGlyphShortlist);
}

// Loads one hand-written file holding both array forms, then checks which entries came through and
// in which form the controller saves them.
TEST_F(BrowserDatabases, TheAlternativeNodeLoadsAndOnlyEntriesAreRestored)
{
    BrowserTestTree tree("alternative");
    const std::string old = tree.Pack("Old Pack", "OLD", 0);
    // SetUp removed the data folder and no controller has run yet, so the system folder has to be
    // made before a file can be written into it.
    fs::create_directories(Paths::GetUserLocalSystemPath().StdString());
    // A hand-edited file: the untyped node is read in preference; children of
    // other or unknown classes are skipped; a count that no memory holds is
    // never reserved.
    WriteWholeFile(SystemFile("ContentPacks.xml"),
                   "<root name=\"\" version=\"1\">\n"
                   " <VObjectArray_BrowserObject name=\"contentpacks\" version=\"1\" count=\"1\">\n"
                   "  <ContentPackBrowserObject name=\"\" version=\"1\"><VString name=\"path\" version=\"1\" "
                   "string=\"/typed/one\"/></ContentPackBrowserObject>\n"
                   " </VObjectArray_BrowserObject>\n"
                   " <VObjectArray name=\"contentpacks\" version=\"1\" count=\"4000000000000000\">\n"
                   "  <ContentPackBrowserObject name=\"\" version=\"1\"><VString name=\"path\" version=\"1\" string=\"" +
                       old +
                       "\"/></ContentPackBrowserObject>\n"
                       "  <VFileInfo name=\"\" version=\"1\" filename=\"/etc/passwd\"/>\n"
                       "  <NoSuchClass name=\"\" version=\"1\"/>\n"
                       "  <BrowserController name=\"\" version=\"1\"/>\n"
                       "  <BrowserObject name=\"\" version=\"1\"><VString name=\"path\" version=\"1\" "
                       "string=\"/plain/entry\"/></BrowserObject>\n"
                       " </VObjectArray>\n"
                       "</root>\n");
    {
        auto controller = BrowserController::NewTyped();
        List packs;
        controller->GetContentPackBrowserObjects(packs);
        // "/typed/one" is missing because the typed array was passed over. "/plain/entry" stays
        // although nothing exists at that path, so loading does not drop entries whose folder is
        // gone.
        EXPECT_EQ(Paths(packs), (std::vector<std::string>{old, "/plain/entry"}));
        ASSERT_TRUE(packs[0]->IsKindOfClass(ContentPackBrowserObject::TheClass()));
        EXPECT_EQ(static_cast<ContentPackBrowserObject*>(packs[0].get())->GetContentTag().StdString(), "OLD");
        EXPECT_FALSE(packs[1]->IsKindOfClass(ContentPackBrowserObject::TheClass())) << "kept, not updated";
    }
    // Read after the scope has closed, since the file changes when the controller is destroyed.
    const std::string written = ReadWholeFile(SystemFile("ContentPacks.xml"));
    EXPECT_NE(written.find("<VObjectArray_BrowserObject name=\"contentpacks\""), std::string::npos) << written;
    // The space in the searched text matters: without it the typed tag VObjectArray_BrowserObject,
    // which must be there, would match as well.
    EXPECT_EQ(written.find("<VObjectArray "), std::string::npos);
    EXPECT_EQ(written.find("VFileInfo"), std::string::npos);
}

// Puts seven kinds of bad file in the place of each database in turn. A start must rename the bad
// file to .bak, and the save at the end must write a good new one beside it.
TEST_F(BrowserDatabases, ADatabaseThatDoesNotLoadIsMovedAsideNotEmptied)
{
    BrowserTestTree tree("corrupt");
    const std::string folder = tree.Folder("Kept");
    std::string valid;
    {
        auto controller = BrowserController::NewTyped();
        controller->AddItemsToBrowserObjectArrays(SString("Favourites"), Strings({folder}));
        controller->AddItemsToBrowserObjectArrays(SString("Content"), Strings({folder}));
    }
    // A real saved database. Half of it makes the truncated case, and the whole of it the
    // unreadable case, where the permissions and not the contents must be what stops the load.
    valid = ReadWholeFile(SystemFile("Favourites.xml"));
    struct Case
    {
        const char* what;
        std::string bytes;
        bool fifo;
        bool unreadable;
    };
    // The FIFO is here because opening one for reading normally waits for a writer. A controller
    // that simply opened the path would hang instead of failing.
    const Case cases[] = {
        {"garbage", "\x01\x02\xff not xml at all", false, false},
        {"truncated", valid.substr(0, valid.size() / 2), false, false},
        {"empty", "", false, false},
        {"newer", "<root name=\"\" version=\"2\"><VObjectArray_BrowserObject name=\"favourites\" version=\"1\"/></root>",
         false, false},
        {"another root", "<list><favourites/></list>", false, false},
        {"a FIFO", "", true, false},
        {"unreadable", valid, false, true},
    };
    for (const char* name : kDatabases)
    {
        // One database is bad at a time, while the other three are as the last save left them.
        // That makes 28 runs, or 24 for root, who skips the unreadable case.
        for (const Case& c : cases)
        {
            if (c.unreadable && geteuid() == 0) continue; // the owner of everything reads it anyway
            const std::string path = SystemFile(name);
            // The save of the run before left a good file here, and mkfifo fails where something
            // exists. The .bak goes too, so that one found later must come from this run.
            fs::remove(path);
            fs::remove(path + ".bak");
            if (c.fifo)
                ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
            else
                WriteWholeFile(path, c.bytes);
            if (c.unreadable) chmod(path.c_str(), 0);
            TorvaTest::StderrCapture capture;
            auto controller = BrowserController::NewTyped();
            const std::string trace = capture.Finish();
            // The message must name this database's own .bak path, so a line about another file
            // does not satisfy the check.
            EXPECT_NE(trace.find("aside to " + path + ".bak"), std::string::npos) << name << ", " << c.what << trace;
            // Checked before the controller is destroyed, because its save puts a new file at this
            // path. symlink_status looks at the entry itself and does not follow a link.
            EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << name << ", " << c.what;
            // A FIFO has no stored bytes to compare, and reading it here would wait for a writer.
            if (!c.fifo)
            {
                EXPECT_EQ(ReadWholeFile(path + ".bak"), c.bytes) << name << ", " << c.what;
            }
            controller = nullptr;
            EXPECT_TRUE(fs::exists(path + ".bak")) << "the save leaves the kept file alone";
            chmod((path + ".bak").c_str(), 0600);
            // The saved file is good again.
            VFoundation::SerializationNode root;
            EXPECT_TRUE(VFoundation::VXMLFile::Load(SString(path), root)) << name << ", " << c.what;
        }
    }
}

// Adds the same bad paths as packs and as favourites, then starts again so that the packs' own
// files are read from the stored entries.
TEST_F(BrowserDatabases, BadFilesAsPacksAndFavouritesNeverCrash)
{
    BrowserTestTree tree("badentries");
    std::vector<std::string> paths = tree.BadFiles("Bad");
    for (const std::string& pack : tree.BadPacks("BadPacks")) paths.push_back(pack);
    auto controller = BrowserController::NewTyped();
    // Begins after the constructor, so the first start's messages about missing databases stay out
    // of the trace.
    TorvaTest::StderrCapture capture;
    // The call returns true although it ignores most of these paths, so the result does not tell
    // whether everything was added.
    EXPECT_TRUE(controller->AddItemsToBrowserObjectArrays(SString("Content"), Strings(paths)));
    EXPECT_TRUE(controller->AddItemsToBrowserObjectArrays(SString("Favourites"), Strings(paths)));
    const std::string trace = capture.Finish();
    List packs, favourites;
    controller->GetContentPackBrowserObjects(packs);
    controller->GetFavouriteBrowserObjects(favourites);
    // Only folders are taken: the unreadable one, the hidden one and the packs.
    for (List* list : {&packs, &favourites})
    {
        for (const auto& entry : *list) EXPECT_TRUE(fs::is_directory(entry->GetPath().StdString()));
        // Two folders among the bad files plus five bad packs make 7, the same for both
        // categories.
        EXPECT_EQ(list->Count(), 2u + 5u);
    }
    EXPECT_NE(trace.find("Truncated.wav\nPath is being ignored"), std::string::npos) << trace;
    // Saves the entries. Without this the second controller below would find no packs to read.
    controller = nullptr;
    // The next start reads every bad pack's files, with a line for each it refuses.
    TorvaTest::StderrCapture again;
    auto second = BrowserController::NewTyped();
    EXPECT_NE(again.Finish().find("Refused"), std::string::npos);
    List back;
    second->GetContentPackBrowserObjects(back);
    // All 7 packs survive the restart: a refused file inside a pack costs it its tag or image, as
    // checked below, but not its place in the list.
    EXPECT_EQ(back.Count(), 7u);
    for (const auto& entry : back)
    {
        auto* pack = static_cast<ContentPackBrowserObject*>(entry.get());
        EXPECT_TRUE(pack->GetContentTag().IsEmpty()) << pack->GetPath().StdString();
        EXPECT_FALSE(pack->GetImage()) << pack->GetPath().StdString();
    }
}

std::string OurInstallList()
{
    return Paths::GetTempPath().StdString() + "/" + BrowserController::kInstallListName;
}

// Spelled out from XDG_DATA_HOME because it belongs to the previous version, whose folder is named
// Torva, while Paths gives the folders of this one.
std::string PreviousInstallList()
{
    return Env("XDG_DATA_HOME") + "/Vendrasil/Torva/Temp/" + BrowserController::kInstallListName;
}

// Each case writes one or both lists, starts a controller, and checks the packs added, the folders
// navigated to, the stored last path and whether the lists were removed.
TEST_F(BrowserDatabases, InstallListsAreReadOnceWithinTheirBounds)
{
    BrowserTestTree tree("install");
    const std::string a = tree.Folder("Packs/A"), b = tree.Folder("Packs/B"), c = tree.Folder("Packs/C");
    const std::string file = tree.Wav("Packs/Kick.wav", 10);
    std::string thousand;
    for (int i = 0; i < 999; ++i) thousand += "\n";
    std::string tooMany = thousand + "\n" + a + "\n";
    struct Case
    {
        const char* what;
        std::string ours;     // the list in our Temp folder ("-" none)
        std::string previous; // in the previous version's
        std::vector<std::string> packs;
        std::string lastPath;
        int navigations;
        bool kept; // the lists stay where they are
    };
    // Folders count as navigations each time they are named, but as packs once: A, B, A gives two
    // packs and three navigations, ending at A. With "\r\n" the "\r" stays part of the path, so no
    // such folder is found.
    const Case cases[] = {
        {"a folder named twice", a + "\n" + b + "\n" + a + "\n", "-", {a, b}, a, 3, false},
        {"no line end at the end", a + "\n" + b, "-", {a, b}, b, 2, false},
        {"Windows line ends", a + "\r\n" + b + "\r\n", "-", {}, "", 0, false},
        {"lines that are no folder", "\n" + file + "\n" + tree.At("Packs/Gone") + "\nPacks/A\n" + a + " \n", "-", {}, "", 0,
         false},
        {"both Temp folders", a + "\n", c + "\n" + b + "\n", {a, c, b}, b, 3, false},
        {"only the previous version's", "-", c + "\n", {c}, c, 1, false},
        {"1000 lines", thousand + a, "-", {a}, a, 1, false},
        {"more than 1000 lines", tooMany, "-", {}, "", 0, true},
        {"more than 64 KiB", a + "\n" + std::string(64 * 1024, '/'), "-", {}, "", 0, true},
    };
    for (const Case& k : cases)
    {
        // The controller of the case before saved its packs when its loop body ended. They have to
        // be cleared, or they would be loaded and counted in this case.
        SetUp();
        const std::string ours = OurInstallList(), previous = PreviousInstallList();
        fs::remove(ours);
        fs::remove_all(fs::path(previous).parent_path());
        // "-" means that no file is written, which differs from an empty string: that would write
        // an empty list.
        if (k.ours != "-") WriteWholeFile(ours, k.ours);
        if (k.previous != "-")
        {
            fs::create_directories(fs::path(previous).parent_path());
            WriteWholeFile(previous, k.previous);
        }
        auto controller = BrowserController::NewTyped();
        List packs;
        controller->GetContentPackBrowserObjects(packs);
        std::vector<std::string> expected = k.packs;
        // The cases name packs in the order they are read, while the controller lists them sorted.
        // With both Temp folders, A, C, B is expected as A, B, C.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Paths(packs), expected) << k.what;
        EXPECT_EQ(LastPath().StdString(), k.lastPath) << k.what;
        // Every navigation but the last left its folder in the history.
        const int navigations = static_cast<int>(controller->GetBackHistory().size()) +
                                (controller->GetCurrentPath().IsEmpty() ? 0 : 1);
        EXPECT_EQ(navigations, k.navigations) << k.what;
        if (!k.lastPath.empty())
        {
            EXPECT_EQ(controller->GetCurrentPath().StdString(), k.lastPath);
        }
        // A list that was read is deleted even if it held no usable folder, so the next start does
        // not read it again. One over a limit stays where it is.
        EXPECT_EQ(fs::exists(ours), k.kept && k.ours != "-") << k.what;
        EXPECT_FALSE(fs::exists(previous) && !k.kept) << k.what;
        for (const auto& entry : packs) EXPECT_EQ(entry->GetIconString().StdString(), BrowserController::kGlyphContentPack);
    }

    // A link, even to a good list, and a folder in the list's place are refused and left.
    SetUp();
    // The target is a list that would be accepted as a plain file, so the link alone must be the
    // reason for refusing it.
    const std::string target = tree.Text("elsewhere.install", a + "\n");
    // The last case above kept its list, and create_symlink fails if anything is still at this
    // path.
    fs::remove(OurInstallList());
    fs::create_symlink(target, OurInstallList());
    {
        TorvaTest::StderrCapture capture;
        auto controller = BrowserController::NewTyped();
        EXPECT_NE(capture.Finish().find("install list"), std::string::npos);
        List packs;
        controller->GetContentPackBrowserObjects(packs);
        EXPECT_EQ(packs.Count(), 0u);
    }
    EXPECT_TRUE(fs::is_symlink(OurInstallList()));
    EXPECT_TRUE(fs::exists(target));
    // Removes the link itself and not the file it points to, which frees the path for the folder
    // made next.
    fs::remove(OurInstallList());
    fs::create_directories(OurInstallList());
    {
        auto controller = BrowserController::NewTyped();
        List packs;
        controller->GetContentPackBrowserObjects(packs);
        EXPECT_EQ(packs.Count(), 0u);
    }
    EXPECT_TRUE(fs::is_directory(OurInstallList()));
    fs::remove(OurInstallList());
}

// The four rounds share one set of databases, as SetUp runs just once. The first adds the pack,
// the second must not add it again, and a file or a missing path must add nothing, so the count
// stays 1.
TEST_F(BrowserDatabases, InstallThisPackAddsAFolderOnceAndIsCleared)
{
    BrowserTestTree tree("installthis");
    const std::string pack = tree.Pack("Pack", "TAG", 0);
    const std::string file = tree.Wav("Kick.wav", 10);
    const SString key(OptionKeys::kOptionKeyInstallThisPack);
    struct Case
    {
        std::string setting;
        size_t packs;
    };
    for (const Case& c : {Case{pack, 1}, Case{pack, 1}, Case{file, 1}, Case{tree.At("Gone"), 1}})
    {
        Options::WriteString(key, SString(c.setting));
        auto controller = BrowserController::NewTyped();
        List packs;
        controller->GetContentPackBrowserObjects(packs);
        EXPECT_EQ(packs.Count(), c.packs) << c.setting;
        // The default "unset" would show up if the key had been deleted. The setting has to be
        // there and be empty.
        EXPECT_EQ(Options::ReadString(key, SString("unset")).StdString(), "");
        ASSERT_GE(packs.Count(), 1u);
        // In the first round the pack was added by this same start, so its tag is read on adding
        // and not just when loading from the database.
        EXPECT_EQ(static_cast<ContentPackBrowserObject*>(packs[0].get())->GetContentTag().StdString(), "TAG");
    }
}

// Points the user's documents and desktop at special folders, then varies the previous version's
// documents setting and checks which places are listed, and in what order.
TEST_F(BrowserDatabases, PlacesComeFromTheUserFolders)
{
    BrowserTestTree tree("places");
    const std::string home = Env("HOME");
    const std::string docs = home + "/My Docs", desk = home + "/Desk";
    fs::create_directories(docs);
    fs::create_directories(desk);
    // $HOME is written as it stands, in the format of this file, and has to be expanded by its
    // reader. The space in "My Docs" checks that the quoted value is taken whole.
    WriteWholeFile(Env("XDG_CONFIG_HOME") + "/user-dirs.dirs",
                   "XDG_DOCUMENTS_DIR=\"$HOME/My Docs\"\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\n");
    const std::string ours = docs + "/Vendrasil/Torva2";
    const std::string previous = tree.Folder("Old Torva Documents");
    VFoundation::VRegistry old{SString(BrowserController::kPreviousRegistryRoot)};
    const SString key(OptionKeys::kOptionKeyGlobalLocalPath);
    struct Case
    {
        const char* what;
        std::string setting; // "" none
        bool listed;
    };
    const Case cases[] = {
        {"no previous version", "", false},
        {"its default", BrowserController::kPreviousDocumentsDefault, false},
        {"a folder that is gone", tree.At("Gone"), false},
        {"an existing folder", previous, true},
    };
    for (const Case& c : cases)
    {
        // Having no previous version means having no key at all, so it is deleted instead of being
        // written as an empty string.
        if (c.setting.empty())
            old.DeletePreferenceValue(key);
        else
            old.WriteStringForKey(key, SString(c.setting));
        auto controller = BrowserController::NewTyped();
        List places;
        controller->GetPlacesBrowserObjects(places);
        std::vector<std::string> paths = {ours, ours + "/Sampler Captures", docs, desk};
        std::vector<std::string> glyphs = {BrowserController::kGlyphLocalDocuments, BrowserController::kGlyphFavouriteFolder,
                                           BrowserController::kGlyphFavouriteFolder, BrowserController::kGlyphDesktop};
        if (c.listed)
        {
            // The previous version's folder comes second, right after our own. Paths and glyphs
            // are matched by index, so both lists need the insertion at the same position.
            paths.insert(paths.begin() + 1, previous);
            glyphs.insert(glyphs.begin() + 1, BrowserController::kGlyphLocalDocuments);
        }
        EXPECT_EQ(Paths(places), paths) << c.what;
        // Bounded by both lengths, so a wrong number of places is reported by the check above and
        // does not lead to reading past an end.
        for (size_t i = 0; i < places.Count() && i < glyphs.size(); ++i)
        {
            EXPECT_EQ(places[i]->GetIconString().StdString(), glyphs[i]) << c.what << " " << i;
            EXPECT_TRUE(places[i]->GetPathExists()) << "not confirmed";
        }
        // Places are not entries the edits find.
        controller->SetColourOfBrowserObject(*places[0], VCtrl::VColour(1, 2, 3, 255));
        EXPECT_TRUE(places[0]->GetColour() == VCtrl::VColour::Transparent());
        // Adding to "Places" returns true but changes nothing, which is why the count is compared
        // afterwards. Drives behave the same way in the next test.
        EXPECT_TRUE(controller->AddItemsToBrowserObjectArrays(SString("Places"), Strings({docs})));
        List again;
        controller->GetPlacesBrowserObjects(again);
        EXPECT_EQ(again.Count(), places.Count());
    }
    old.DeletePreferenceValue(key);
}

// Checks the drives built at the start, then the table of glyphs, then how a running controller
// follows a change of the mount list.
TEST_F(BrowserDatabases, DrivesFromTheMountListWithTheirGlyphs)
{
    BrowserTestTree tree("drives");
    const std::string local = tree.Folder("Samples Disk"), disc = tree.Folder("DISC"), share = tree.Folder("Share"),
                      smb = tree.Folder("Music Share"), shm = tree.Folder("shm");
    // The mount list writes a space in a path as the octal code \040, so "Samples\040Disk" must
    // come out as "Samples Disk". Of the seven mounts, tmpfs and proc must not appear, which
    // leaves five.
    Mounts("28 1 254:0 / / rw - ext4 /dev/vda1 rw\n"
           "40 28 8:17 / " + tree.At("Samples\\040Disk") + " rw - ext4 /dev/fake9 rw\n"
           "41 28 11:0 / " + disc + " ro - udf /dev/sr0 ro\n"
           "42 28 0:50 / " + share + " rw - nfs4 server:/export rw\n"
           "43 28 0:51 / " + tree.At("Music\\040Share") + " rw - cifs //server/music rw\n"
           "44 28 0:52 / " + shm + " rw - tmpfs tmpfs rw\n"
           "45 28 0:53 / /proc rw - proc proc rw\n");
    auto controller = BrowserController::NewTyped();
    List drives;
    controller->GetDriveBrowserObjects(drives);
    // Sorted by name, not in mount order. The root has no last path part to be named after, so it
    // is called "/".
    EXPECT_EQ(Names(drives), (std::vector<std::string>{"/", "DISC", "Music Share", "Samples Disk", "Share"}));
    // In the same order as the names above: the udf disc is optical, and the cifs and nfs4 shares
    // both count as network drives.
    const std::vector<std::string> glyphs = {BrowserController::kGlyphLocalDrive, BrowserController::kGlyphOpticalDrive,
                                             BrowserController::kGlyphNetworkDrive, BrowserController::kGlyphLocalDrive,
                                             BrowserController::kGlyphNetworkDrive};
    for (size_t i = 0; i < drives.Count() && i < glyphs.size(); ++i)
        EXPECT_EQ(drives[i]->GetIconString().StdString(), glyphs[i]) << i;
    EXPECT_NE(drives[0]->GetIconFont(), nullptr);

    // The table over every kind the service may report (a removable disk
    // cannot be faked in a fixture: the kernel's flag decides).
    const char* const table[] = {"", "", BrowserController::kGlyphLocalDrive, BrowserController::kGlyphRemovableDrive,
                                 BrowserController::kGlyphOpticalDrive, BrowserController::kGlyphNetworkDrive,
                                 BrowserController::kGlyphLocalDocuments, ""};
    for (int kind = 0; kind < 8; ++kind) EXPECT_EQ(BrowserController::GlyphForDriveKind(kind).StdString(), table[kind]) << kind;
    // A negative kind gives an empty string, like the kinds 0, 1 and 7 in the table, and must not
    // be used as an index.
    EXPECT_EQ(BrowserController::GlyphForDriveKind(-1).StdString(), "");

    // A changed mount list rebuilds the list once, on polling.
    Mounts("28 1 254:0 / / rw - ext4 /dev/vda1 rw\n41 28 11:0 / " + disc + " ro - udf /dev/sr0 ro\n");
    // The controller stays alive here: polling alone must bring the shorter list to it.
    VFoundation::VDiskInfo::PollVolumes();
    List after;
    controller->GetDriveBrowserObjects(after);
    EXPECT_EQ(Names(after), (std::vector<std::string>{"/", "DISC"}));
    VFoundation::VDiskInfo::PollVolumes();
    List unchanged;
    controller->GetDriveBrowserObjects(unchanged);
    ASSERT_EQ(unchanged.Count(), 2u);
    // Compares addresses, not contents, because a rebuilt list would hold new objects with equal
    // names. The earlier list is still in scope for the comparison.
    EXPECT_EQ(unchanged[0].get(), after[0].get()) << "nothing changed: not rebuilt";
    // The path is a real folder, so it is the category that keeps it from being added and not a
    // missing path.
    EXPECT_TRUE(controller->AddItemsToBrowserObjectArrays(SString("Drives"), Strings({local})));
    List still;
    controller->GetDriveBrowserObjects(still);
    EXPECT_EQ(still.Count(), 2u);
}

} // namespace
