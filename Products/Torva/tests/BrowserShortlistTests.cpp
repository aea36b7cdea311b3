// Shortlist files in a temporary home: names made with the counter and kept
// inside the shortlists folder, the file's XML, additions and removals, the
// export into a chosen folder, and renames that never replace a file.

#include "ApplicationFolders.h"
#include "BrowserController.h"
#include "BrowserTestHome.h"
#include "BrowserTestTree.h"
#include "Defines.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Paths.h"
#include "PlatformVolumes.h"
#include "ScratchFiles.h"
#include "ScriptedDialogs.h"
#include "StderrCapture.h"
#include "VDiskInfo.h"
#include "VFileManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TorvaTest::BrowserTestTree;
using Observer = TorvaTest::BrowserChangeLog;
using TorvaTest::ReadWholeFile;
using TorvaTest::WriteWholeFile;
using VFoundation::SString;
using VFoundation::VFileInfo;
using VFoundation::VObjectRef;
using Infos = IBrowserDelegate::FileInfoArray;
using Strings = std::vector<std::string>;

// Fixture for the tests below. The helpers build the arguments the controller takes and flatten
// its answers into plain string vectors, so a check can compare a whole list, order and repeats
// included, in one step.
class BrowserShortlists : public TorvaTest::BrowserHomeTest
{
protected:
    BrowserShortlists() : BrowserHomeTest("shortlists-mountinfo") {}
    void SetUp() override
    {
        BrowserHomeTest::SetUp();
        // Kept as plain text without a trailing slash. The tests append "/" and a file name, and
        // compare such a string exactly with the path of a browser object.
        m_folder = Paths::GetShortlistsPath(false).StdString();
    }
    // Builds a shortlist entry, asking the file manager just for length and modification date. The
    // result of the query is not checked, so a path with no file behind it still gives an entry;
    // the export test needs that for Gone.wav.
    static VObjectRef<VFileInfo> Info(const std::string& path)
    {
        auto info = VFoundation::MakeRef<VFileInfo>();
        VFoundation::VFileManager::GetFileInfo(SString(path), *info,
                                               VFoundation::VFileManager::kFileInfoLength |
                                                   VFoundation::VFileManager::kFileInfoModificationDate);
        // Set after the query, so the entry carries exactly the path that was passed in, which the
        // tests later compare.
        info->filename = SString(path);
        return info;
    }
    // Keeps the given order and lets one reference appear more than once, as the duplicate checks
    // need.
    static Infos Of(std::initializer_list<VObjectRef<VFileInfo>> items)
    {
        Infos list;
        for (const auto& item : items) list.AddObjectTyped(item);
        return list;
    }
    // Shares its name with the Paths scope used for folder locations. The two do not clash,
    // because a name before :: is looked up among namespaces, types and templates, not functions.
    static Strings Paths(const VObjectRef<Infos>& list)
    {
        Strings out;
        for (const auto& item : *list) out.push_back(item->filename.StdString());
        return out;
    }
    // Lists one level, folders and links included, without going into them. The iterator's order
    // is unspecified, hence the sort. It goes by bytes, and a space comes before a dot, so "Kick
    // 1.wav" stands ahead of "Kick.wav" in expected lists.
    static Strings Files(const std::string& folder)
    {
        Strings names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string m_folder;
};

TEST_F(BrowserShortlists, CreationCountsOverExistingFilesAndStaysInItsFolder)
{
    const struct
    {
        const char* what;
        Strings existing;
        const char* base; // null: the default
        const char* name;
    } cases[] = {
        {"two taken", {"Shortlist", "Shortlist 1"}, nullptr, "Shortlist 2"},
        {"only a counted one", {"Drums 1"}, "Drums", "Drums"},
        {"a slash", {}, "Kicks/Snares", "Kicks_Snares"},
        {"climbing out", {}, "../../escape", "___.._escape"},
        {"blank", {}, "", "Untitled"},
        {"no UTF-8", {}, "Bad\xff", "Bad_"},
    };
    for (const auto& c : cases)
    {
        // Each case starts with an empty folder and no database. An entry left from the case
        // before could otherwise spoil the count of one further down. Removing a database that
        // does not exist is no error.
        fs::remove_all(m_folder);
        fs::remove(Paths::GetShortlistsDatabasePath().StdString());
        fs::create_directories(m_folder);
        // Written straight to disk, so the controller has to notice these names from the folder
        // and not from its own records.
        for (const std::string& name : c.existing) WriteWholeFile(m_folder + "/" + name + ".shortlist", "<root/>");
        auto controller = BrowserController::NewTyped();
        // A null base must not reach SString, so it picks the overload without arguments, whose
        // default name is "Shortlist".
        const SString name = c.base ? controller->CreateNewShortlist(SString(c.base)) : controller->CreateNewShortlist();
        // The plain name is tried first, then 1, 2 and so on: with "Drums 1" present, "Drums" is
        // still free. In "../../escape" the two leading dots and both slashes become underscores
        // while the inner dots stay, giving "___.._escape".
        EXPECT_EQ(name.StdString(), c.name) << c.what;
        EXPECT_TRUE(fs::is_regular_file(m_folder + "/" + c.name + ".shortlist")) << c.what;
        // The exact count also shows that the database does not live among the shortlist files.
        EXPECT_EQ(Files(m_folder).size(), c.existing.size() + 1) << c.what << ": nothing else made";
        EXPECT_EQ(controller->GetShortlistContents(name)->Count(), 0u) << c.what << ": an empty list";
        // The database is written at once and names the new file.
        const std::string database = ReadWholeFile(Paths::GetShortlistsDatabasePath().StdString());
        EXPECT_NE(database.find(std::string(c.name) + ".shortlist"), std::string::npos) << c.what;
        IBrowserDelegate::BrowserObjectArray entries;
        controller->GetShorlistBrowserObjects(entries);
        // Files placed by hand are not listed. In the first case the folder holds three files, yet
        // the one made through the controller is the single entry.
        ASSERT_EQ(entries.Count(), 1u) << c.what;
        EXPECT_EQ(entries[0]->GetName().StdString(), c.name) << c.what;
    }
    // This is where "../../escape" would land if it were joined to the folder unchanged: two
    // levels up.
    EXPECT_FALSE(fs::exists(fs::path(m_folder).parent_path().parent_path() / "escape.shortlist"));
}

TEST_F(BrowserShortlists, FileHoldsEveryEntryInOrderAsXml)
{
    BrowserTestTree tree("shortlist-xml");
    const std::string kick = tree.Wav("Kick.wav", 100), snare = tree.Wav("Snare.wav", 200);
    auto controller = BrowserController::NewTyped();
    const SString name = controller->CreateNewShortlist(SString("Best"));
    // A new shortlist is already a complete document with a count of 0. The name attribute is the
    // fixed word "Shortlist", not the shortlist's own name "Best".
    EXPECT_EQ(ReadWholeFile(m_folder + "/Best.shortlist"),
              "<root>\n"
              "    <VObjectArray_VFileInfo name=\"Shortlist\" count=\"0\" />\n"
              "</root>\n");
    VObjectRef<VFileInfo> a = Info(kick), b = Info(snare);
    // Set by hand so that at least one written entry must show true for both flags.
    b->isReadable = b->isWritable = true;
    controller->AddToShortlist(Of({a, b}), name);
    const auto yes = [](bool flag) { return std::string(flag ? "true" : "false"); };
    // Builds the expected line from the entry itself, since paths and dates differ from run to
    // run. Attributes stand in alphabetical order. The four flags written as literal false must be
    // false in the entry, and the path goes in unescaped, so it must not contain characters XML
    // would escape.
    const auto field = [&](const VFileInfo& info) {
        return "<VFileInfo accessDate=\"" + std::to_string(info.accessDate) + "\" creationDate=\"" +
               std::to_string(info.creationDate) + "\" filename=\"" + info.filename.StdString() +
               "\" isDirectory=\"false\" isHidden=\"false\" isReadable=\"" + yes(info.isReadable) +
               "\" isSymDirectory=\"false\" isSymlink=\"false\" isWritable=\"" + yes(info.isWritable) +
               "\" lengthInBytes=\"" + std::to_string(info.lengthInBytes) + "\" modificationDate=\"" +
               std::to_string(info.modificationDate) + "\" />";
    };
    // The expected text comes from the same entry, so a failed query that left zeros would match
    // itself. These two checks rule that out.
    EXPECT_GT(a->lengthInBytes, 0u);
    EXPECT_GT(a->modificationDate, 0u);
    // Read back with no save call in between: adding rewrites the file straight away, with the new
    // count and the entries in the order given.
    EXPECT_EQ(ReadWholeFile(m_folder + "/Best.shortlist"),
              "<root>\n"
              "    <VObjectArray_VFileInfo name=\"Shortlist\" count=\"2\">\n"
              "        " + field(*a) + "\n"
              "        " + field(*b) + "\n"
              "    </VObjectArray_VFileInfo>\n"
              "</root>\n");
    EXPECT_EQ(Paths(controller->GetShortlistContents(name)), (Strings{kick, snare}));
}

TEST_F(BrowserShortlists, AddsDuplicatesAndRemovesOnlyEqualEntriesOnce)
{
    BrowserTestTree tree("shortlist-edits");
    const std::string kick = tree.Wav("Kick.wav", 100), snare = tree.Wav("Snare.wav", 100);
    auto controller = BrowserController::NewTyped();
    Strings log;
    Observer observer(log);
    controller->RegisterChangeDelegate(&observer);
    const SString name = controller->CreateNewShortlist(SString("Picks"));
    const VObjectRef<VFileInfo> k = Info(kick), s = Info(snare);
    controller->AddToShortlist(Of({k, s, k}), name);
    EXPECT_EQ(Paths(controller->GetShortlistContents(name)), (Strings{kick, snare, kick}));

    // A changed size or date matches nothing.
    auto bigger = VFoundation::MakeRef<VFileInfo>(*k);
    // Each copy differs from the stored kick in a single field, which shows that a difference in
    // either one is enough to prevent a match. Working on copies leaves k itself fit for the later
    // removals.
    bigger->lengthInBytes += 1;
    auto newer = VFoundation::MakeRef<VFileInfo>(*k);
    newer->modificationDate += 1;
    controller->RemoveFromShortlist(Of({bigger, newer}), name);
    EXPECT_EQ(controller->GetShortlistContents(name)->Count(), 3u);

    // Once per given entry: one of the two kicks goes, the first.
    auto linked = VFoundation::MakeRef<VFileInfo>(*k);
    linked->isSymDirectory = true; // not compared
    controller->RemoveFromShortlist(Of({linked}), name);
    EXPECT_EQ(Paths(controller->GetShortlistContents(name)), (Strings{snare, kick}));
    // One kick is left for two requests. The first takes it, the second finds nothing and passes
    // quietly, and the snare stays.
    controller->RemoveFromShortlist(Of({k, k}), name);
    EXPECT_EQ(Paths(controller->GetShortlistContents(name)), Strings{snare});
    // The observer was registered before the shortlist was made, so the empty log covers creating,
    // adding and removing alike.
    EXPECT_TRUE(log.empty()) << "changing a shortlist tells nobody";

    // A missing or broken shortlist reads empty and is never made by adding.
    EXPECT_EQ(controller->GetShortlistContents(SString("Nothing"))->Count(), 0u);
    controller->AddToShortlist(Of({k}), SString("Nothing"));
    EXPECT_FALSE(fs::exists(m_folder + "/Nothing.shortlist"));
    WriteWholeFile(m_folder + "/Broken.shortlist", "<root><unclosed");
    EXPECT_EQ(controller->GetShortlistContents(SString("Broken"))->Count(), 0u);
    controller->AddToShortlist(Of({k}), SString("Broken"));
    // A broken file reads as an empty list, so an add that simply saved that list plus the new
    // entry would wipe out the old bytes. The exact comparison shows this does not happen.
    EXPECT_EQ(ReadWholeFile(m_folder + "/Broken.shortlist"), "<root><unclosed") << "left as it was";
    // A name that climbs out reads inside the folder only.
    WriteWholeFile(fs::path(m_folder).parent_path().string() + "/Outside.shortlist",
                   ReadWholeFile(m_folder + "/Picks.shortlist"));
    EXPECT_EQ(controller->GetShortlistContents(SString("../Outside"))->Count(), 0u);
    // A pipe named as a shortlist does not block.
    ASSERT_EQ(mkfifo((m_folder + "/Pipe.shortlist").c_str(), 0600), 0);
    EXPECT_EQ(controller->GetShortlistContents(SString("Pipe"))->Count(), 0u);
}

TEST_F(BrowserShortlists, ExportCopiesIntoANewFolderWithoutOverwritingOrFollowingLinks)
{
    BrowserTestTree tree("shortlist-export");
    // Same file name, different folders and different sizes, so the two exported copies compete
    // for one name and can still be told apart by content.
    const std::string kickA = tree.Wav("A/Kick.wav", 100), kickB = tree.Wav("B/Kick.wav", 300);
    const std::string loops = tree.Folder("Loops.samples");
    tree.Wav("Loops.samples/Loop.wav", 50);
    tree.Wav("Loops.samples/Deep/Deeper.wav", 50);
    const std::string secret = tree.Text("Secret/secret.txt", "private");
    // One link to a file and one to a folder, both leading outside Loops.samples. The export has
    // to leave out both.
    fs::create_symlink(secret, loops + "/link.txt");
    fs::create_symlink(tree.At("Secret"), loops + "/linkdir");
    const std::string chosen = tree.Folder("Chosen");
    // A file of the same name already in the destination stays.
    fs::create_directories(chosen + "/Best");
    WriteWholeFile(chosen + "/Best/Kick.wav", "mine");

    auto controller = BrowserController::NewTyped();
    Strings log;
    Observer observer(log);
    controller->RegisterChangeDelegate(&observer);
    const SString name = controller->CreateNewShortlist(SString("Best"));
    // Gone.wav is never created, so this entry makes one copy fail while the others must still go
    // through.
    controller->AddToShortlist(Of({Info(kickA), Info(kickB), Info(loops), Info(tree.At("Gone.wav"))}), name);

    VCtrl::ScriptedDialogs dialogs;
    dialogs.QueuePath(""); // cancelled: nothing happens
    // The favourites flag is set here on purpose: the log, checked after the next export, must
    // still be empty, so cancelling adds no favourite.
    controller->ExportShortlist(name, true);
    dialogs.QueuePath(chosen);
    // Capturing starts after the cancelled export, so the trace belongs to the real one alone.
    TorvaTest::StderrCapture capture;
    controller->ExportShortlist(name, false);
    const std::string trace = capture.Finish();

    const auto calls = dialogs.Calls(VCtrl::ScriptedDialogs::Kind::ChooseDirectory);
    // The cancelled call counts too. This must be an assertion, since the lines below index the
    // second call.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].text, "Please choose a location to export to");
    EXPECT_EQ(calls[1].startFolder, VFoundation::ApplicationFolders::GetDesktopFolder().StdString());
    const std::string best = chosen + "/Best";
    // "Kick.wav" is taken by the file already there, so the first kick becomes "Kick 1.wav" and
    // the second "Kick 2.wav". Gone.wav leaves no trace.
    EXPECT_EQ(Files(best), (Strings{"Kick 1.wav", "Kick 2.wav", "Kick.wav", "Loops.samples"}));
    EXPECT_EQ(ReadWholeFile(best + "/Kick.wav"), "mine");
    EXPECT_EQ(ReadWholeFile(best + "/Kick 1.wav"), ReadWholeFile(kickA));
    EXPECT_EQ(ReadWholeFile(best + "/Kick 2.wav"), ReadWholeFile(kickB));
    EXPECT_EQ(Files(best + "/Loops.samples"), (Strings{"Deep", "Loop.wav"})) << "no link copied or followed";
    EXPECT_TRUE(fs::is_regular_file(best + "/Loops.samples/Deep/Deeper.wav"));
    // Files are counted, not shortlist entries: two kicks, Loop.wav and Deeper.wav make 4 copied,
    // Gone.wav is the 1 failed, and the two links are the 2 skipped.
    EXPECT_NE(trace.find("4 copied, 1 failed, 2 skipped"), std::string::npos) << trace;
    EXPECT_TRUE(log.empty());

    // With the favourites flag: a second export goes into the same folder,
    // counted again, and the folder becomes a favourite, told once.
    dialogs.QueuePath(chosen);
    controller->ExportShortlist(name, true);
    // The plain name, 1 and 2 are taken by now, so the first kick gets 3. For a file the counter
    // goes before the extension; for a folder it goes after the whole name, as in "Loops.samples
    // 1".
    EXPECT_TRUE(fs::exists(best + "/Kick 3.wav"));
    EXPECT_TRUE(fs::exists(best + "/Loops.samples 1/Loop.wav"));
    EXPECT_EQ(log, Strings{"Favourites"});
    VFoundation::VFileInfo folder;
    // Just the path is filled in, so the favourites lookup has to work without size or date.
    folder.filename = SString(best);
    EXPECT_TRUE(controller->IsFolderInFavourites(folder));

    // A shortlist name that climbs out of the chosen folder stays in it.
    const SString odd = controller->CreateNewShortlist(SString(".."));
    controller->AddToShortlist(Of({Info(kickA)}), odd);
    dialogs.QueuePath(chosen);
    controller->ExportShortlist(odd, false);
    // The name ".." became "__" when the shortlist was created, and the export folder takes that
    // form. Used as it was, ".." would have put Kick.wav beside the chosen folder, which the next
    // line checks.
    EXPECT_TRUE(fs::exists(chosen + "/__/Kick.wav"));
    EXPECT_FALSE(fs::exists(tree.Root() + "/Kick.wav"));
}

TEST_F(BrowserShortlists, RenamingOntoAnExistingNameKeepsBothFiles)
{
    const std::string searches = Paths::GetSearchesPath().StdString();
    WriteWholeFile(searches + "/Kicks.searchcache", "kicks");
    // Each file's text repeats its name in lower case, so after the rename the contents show which
    // file went where.
    WriteWholeFile(searches + "/Snares.searchcache", "snares");
    auto controller = BrowserController::NewTyped();
    Strings log;
    Observer observer(log);
    controller->RegisterChangeDelegate(&observer);
    IBrowserDelegate::PathArray paths;
    paths.AddObjectTyped(VFoundation::VString::NewString((searches + "/Kicks.searchcache").c_str()));
    paths.AddObjectTyped(VFoundation::VString::NewString((searches + "/Snares.searchcache").c_str()));
    controller->AddItemsToBrowserObjectArrays(SString("Searches"), paths);
    const SString first = controller->CreateNewShortlist(SString("One"));
    const SString second = controller->CreateNewShortlist(SString("Two"));
    // One entry in the first shortlist and none in the second lets the counts show whether the
    // renamed file kept its own contents.
    controller->AddToShortlist(Of({Info(searches + "/Kicks.searchcache")}), first);
    // Drops whatever the preparation reported, so the check below sees the rename alone.
    log.clear();

    IBrowserDelegate::BrowserObjectArray shortlists;
    controller->GetShorlistBrowserObjects(shortlists);
    // Picked by name, so the order of the array does not matter. The pointer is borrowed from the
    // array, which has to stay alive while it is used.
    BrowserObject* one = shortlists[0]->GetName() == first ? shortlists[0].get() : shortlists[1].get();
    controller->SetNameOfBrowserObject(*one, second);
    // "Two" is taken, so the counter gives "Two 1". The object's name and path both follow the
    // name really used, not the one asked for.
    EXPECT_EQ(one->GetName().StdString(), "Two 1");
    EXPECT_EQ(one->GetPath().StdString(), m_folder + "/Two 1.shortlist");
    EXPECT_EQ(Files(m_folder), (Strings{"Two 1.shortlist", "Two.shortlist"}));
    EXPECT_EQ(controller->GetShortlistContents(SString("Two 1"))->Count(), 1u) << "the contents moved with it";
    EXPECT_EQ(controller->GetShortlistContents(second)->Count(), 0u) << "the other one kept";
    // A single notice for the rename, even though the name had to be counted up.
    EXPECT_EQ(log, Strings{"Shortlists"});

    // A name that climbs out is made safe; renaming to the same name does nothing.
    controller->SetNameOfBrowserObject(*one, SString("../Up"));
    EXPECT_EQ(one->GetPath().StdString(), m_folder + "/___Up.shortlist");
    // The name is taken by the object's own file. Treating that as a clash would turn it into
    // "___Up 1".
    controller->SetNameOfBrowserObject(*one, SString("___Up"));
    EXPECT_EQ(one->GetPath().StdString(), m_folder + "/___Up.shortlist");

    IBrowserDelegate::BrowserObjectArray saved;
    controller->GetSearchBrowserObjects(saved);
    ASSERT_EQ(saved.Count(), 2u);
    BrowserObject* kicks = saved[0]->GetName().StdString() == "Kicks" ? saved[0].get() : saved[1].get();
    // Saved searches follow the same rule with their own extension: the text "kicks" must end up
    // in "Snares 1.searchcache", with "Snares.searchcache" untouched and the old name gone.
    controller->SetNameOfBrowserObject(*kicks, SString("Snares"));
    EXPECT_EQ(kicks->GetName().StdString(), "Snares 1");
    EXPECT_EQ(ReadWholeFile(searches + "/Snares.searchcache"), "snares");
    EXPECT_EQ(ReadWholeFile(searches + "/Snares 1.searchcache"), "kicks");
    EXPECT_FALSE(fs::exists(searches + "/Kicks.searchcache"));
}

} // namespace
