/*
 * Exercises the file manager, file object, file info and standard folder code against real files
 * on disk, checking return values, resulting contents, permission bits and the order of callback
 * events. The disk tests build their input with plain POSIX and iostream helpers, so the code
 * under test is not used to verify itself. Conditions that are hard to cause for real, such as a
 * full disk or another user's environment, come from small fakes behind the Platform interfaces.
 * The process needs TORVA_TEST_ROOT and XDG_DATA_HOME set before it starts, and the trash, the
 * environment and the copy hook are shared by the tests in it.
 */
#include "ApplicationFolders.h"
#include "PlatformFiles.h"
#include "PlatformFolders.h"
#include "SerializationNode.h"
#include "VData.h"
#include "VFile.h"
#include "VFileInfo.h"
#include "VFileManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace VFoundation;
using testing::ElementsAre;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// A fresh folder of its own for each test, inside the test process's private root.
std::string MakeTestFolder()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    // TORVA_TEST_ROOT must be set, because building a std::string from a null pointer is
    // undefined. Suite and test name together keep the folders of two tests apart.
    const std::string folder = std::string(std::getenv("TORVA_TEST_ROOT")) + "/files-" + info->test_suite_name() + "-" + info->name();
    // The result is not checked, so a second call in the same test simply returns the folder that
    // is already there.
    mkdir(folder.c_str(), 0755);
    return folder;
}

void WriteFile(const std::string& path, const std::string& text)
{
    // Binary mode keeps the bytes exactly as given. The parent folder must exist already, since a
    // failed open is not reported here.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    // A file that cannot be opened reads as an empty string, so comparing with a non-empty text
    // also proves that the file exists.
    return all.str();
}

bool Exists(const std::string& path)
{
    struct stat st {};
    // lstat looks at the link itself, so a dangling link counts as existing. Checks that nothing
    // was left behind would miss such a link with stat.
    return lstat(path.c_str(), &st) == 0;
}

mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    // The mask drops the file type bits and keeps the permissions together with the setuid, setgid
    // and sticky bits. Links are followed, unlike in Exists.
    return st.st_mode & 07777;
}

mode_t CurrentUmask()
{
    // POSIX can report the umask only by replacing it, so a temporary value is set and the old one
    // put back at once. The mask belongs to the whole process, so no other thread should create
    // files in between.
    const mode_t mask = umask(022);
    umask(mask);
    return mask;
}

std::vector<std::string> Names(const VObjectRef<VFileManager::FileInfoArray>& listing)
{
    std::vector<std::string> names;
    // A null listing gives an empty vector, so a failed listing shows up as a mismatch in
    // ElementsAre instead of a crash.
    if (listing)
        for (const VObjectRef<VFileInfo>& info : *listing) names.push_back(info->filename.StdString());
    return names;
}

const VFileInfo* Find(const VObjectRef<VFileManager::FileInfoArray>& listing, const std::string& name)
{
    // The listing must not be null here. The returned pointer is borrowed from the listing, so it
    // must not be used once that listing has been released or replaced.
    for (const VObjectRef<VFileInfo>& info : *listing)
        if (info->filename.StdString() == name) return info.get();
    return nullptr;
}

// Turns each notification into one line of text, so a single ElementsAre checks the kind, the
// path, the exists flag and the order together.
struct RecordingCallback : VFileManager::CreationCallback
{
    void FileCreated(const SString& path) override { events.push_back("file+ " + path.StdString()); }
    void FolderCreated(const SString& path) override { events.push_back("folder+ " + path.StdString()); }
    void FileRemoved(const SString& path) override { events.push_back("file- " + path.StdString()); }
    void ItemAdded(bool exists, const SString& path) override
    {
        // The exists flag is written as 1 or 0 in front of the path, as in "added 1 /x/b".
        events.push_back(std::string("added ") + (exists ? "1 " : "0 ") + path.StdString());
    }
    void ItemRemoved(bool exists, const SString& path) override
    {
        events.push_back(std::string("removed ") + (exists ? "1 " : "0 ") + path.StdString());
    }
    std::vector<std::string> events;
};

// A listing fixture: folders, files of several extensions, hidden names and links.
std::string MakeListingFolder()
{
    // The fixture sits one level below the test folder, so that the listing holds nothing but the
    // entries made here.
    const std::string folder = MakeTestFolder() + "/list";
    mkdir(folder.c_str(), 0755);
    mkdir((folder + "/B").c_str(), 0755);
    mkdir((folder + "/A").c_str(), 0755);
    // Each file contains its own name, which makes its size predictable: kick.aif is 8 bytes long.
    // The file called "wav" has no extension, and kick.WAV differs from the others in case only.
    for (const char* name : {"b.wav", "a.wav", "C.wav", "kick.WAV", "kick.aif", "wav", ".hidden", "._x"})
        WriteFile(folder + "/" + name, name);
    symlink((folder + "/A").c_str(), (folder + "/linkA").c_str());
    // The target is never created, which gives the listing a link that cannot be followed.
    symlink((folder + "/missing").c_str(), (folder + "/broken").c_str());
    return folder;
}

} // namespace

TEST(FileManagerExistence, ReportsFilesAndFolders)
{
    const std::string folder = MakeTestFolder();
    WriteFile(folder + "/file", "x");
    // Starts as true so that the empty path below can be seen to leave it untouched.
    bool isFolder = true;
    EXPECT_FALSE(VFileManager::FileExistsAtPath("", &isFolder));
    EXPECT_TRUE(isFolder) << "the empty path leaves the flag alone";
    EXPECT_TRUE(VFileManager::FileExistsAtPath(folder.c_str(), &isFolder));
    EXPECT_TRUE(isFolder);
    EXPECT_TRUE(VFileManager::FileExistsAtPath((folder + "/file").c_str(), &isFolder));
    EXPECT_FALSE(isFolder);
    EXPECT_FALSE(VFileManager::FileExistsAtPath((folder + "/none").c_str(), &isFolder));
    EXPECT_TRUE(VFileManager::DirectoryExistsAtPath(folder.c_str()));
    EXPECT_FALSE(VFileManager::DirectoryExistsAtPath((folder + "/file").c_str()));
    EXPECT_TRUE(VFileManager::IsReadableFileAtPath((folder + "/file").c_str()));
    EXPECT_FALSE(VFileManager::ExistsAtPath((folder + "/none").c_str()));

    for (const char* name : {".", "..", "._resource"}) EXPECT_TRUE(VFileManager::IsHiddenOrSystemFolderName(name)) << name;
    // A leading dot alone does not count for this function. Skipping in a listing goes further, as
    // the listing tests expect .hidden to be left out as well.
    for (const char* name : {".profile", "a", "_x"}) EXPECT_FALSE(VFileManager::IsHiddenOrSystemFolderName(name)) << name;
}

TEST(FileManagerFolders, CreatesEveryLevelUnderTheUmaskWithoutChangingIt)
{
    const std::string folder = MakeTestFolder();
    const mode_t mask = CurrentUmask();
    RecordingCallback callback;
    // Without a leading "/" the path is still taken from the root.
    const std::string relative = folder.substr(1) + "/one/two";
    // Passing 0777 leaves it to the umask to take bits away; with a mask of 022 the new folders
    // end up as 0755.
    ASSERT_TRUE(VFileManager::CreateFullDirectoryAtPathWithAttributes(relative.c_str(), 0777, &callback));
    EXPECT_TRUE(VFileManager::DirectoryExistsAtPath((folder + "/one/two").c_str()));
    // Just the levels that were really made are reported, the outer one first. The test folder
    // existed before, so it has no event.
    EXPECT_THAT(callback.events, ElementsAre("folder+ " + folder + "/one", "folder+ " + folder + "/one/two"));
    EXPECT_EQ(ModeOf(folder + "/one/two"), 0777 & ~mask);
    // The umask is process-wide, so a creation that altered it would change the mode of files made
    // elsewhere later.
    EXPECT_EQ(CurrentUmask(), mask);

    ASSERT_TRUE(VFileManager::CreateFullDirectoryAtPathWithAttributes((folder + "/private").c_str(), 0700, nullptr));
    EXPECT_EQ(ModeOf(folder + "/private"), 0700u);

    // A level that is a file stops the creation there.
    WriteFile(folder + "/file", "x");
    CaptureStderr();
    EXPECT_FALSE(VFileManager::CreateFullDirectoryAtPathWithAttributes((folder + "/file/sub").c_str(), 0777, nullptr));
    // The message names the level that blocked the creation, /file, and not the full path that was
    // asked for.
    EXPECT_EQ(GetCapturedStderr(), "Failed to create directory " + folder + "/file\n");
    // The single-level call treats a folder that already exists as a failure.
    EXPECT_FALSE(VFileManager::CreateDirectoryAtPathWithAttributes((folder + "/one").c_str(), 0777));
}

TEST(FileManagerListing, SortsFoldersFirstAndSkipsHiddenNames)
{
    const std::string folder = MakeListingFolder();
    // After the path and the extension filter come flags. As the calls in these listing tests
    // show, the fourth argument asks for full paths, the fifth skips hidden names and the last
    // follows links.
    auto listing = VFileManager::DirectoryContentsAtPath(folder.c_str(), nullptr, true, false, true, false);
    ASSERT_TRUE(listing);
    // Names are ordered by byte value within each group, so capitals come first: C.wav precedes
    // a.wav, and kick.WAV precedes kick.aif because W sorts before a. Without following links,
    // linkA is placed among the files.
    EXPECT_THAT(Names(listing), ElementsAre("A", "B", "C.wav", "a.wav", "b.wav", "broken", "kick.WAV", "kick.aif", "linkA", "wav"));
    const VFileInfo* link = Find(listing, "linkA");
    EXPECT_TRUE(link->isSymlink);
    EXPECT_FALSE(link->isDirectory);
    const VFileInfo* broken = Find(listing, "broken");
    EXPECT_TRUE(broken->isSymlink);
    // With no target to measure, size and date are expected to be zero, and the entry stays in the
    // listing.
    EXPECT_EQ(broken->lengthInBytes, 0u);
    EXPECT_EQ(broken->modificationDate, 0u);
    const VFileInfo* file = Find(listing, "kick.aif");
    EXPECT_EQ(file->lengthInBytes, 8u);
    // A lower bound is enough to catch a date that was never filled in, without depending on when
    // the test runs.
    EXPECT_GT(file->modificationDate, 1500000000u);
    EXPECT_TRUE(file->isReadable);
    EXPECT_TRUE(file->isWritable);
    EXPECT_FALSE(file->isHidden);

    // Following links makes the link to a folder a folder.
    listing = VFileManager::DirectoryContentsAtPath(folder.c_str(), nullptr, true, false, true, true);
    // linkA has moved up into the folder group. This replaces the first listing, so link, broken
    // and file from above must not be used any more.
    EXPECT_THAT(Names(listing), ElementsAre("A", "B", "linkA", "C.wav", "a.wav", "b.wav", "broken", "kick.WAV", "kick.aif", "wav"));
    EXPECT_FALSE(Find(listing, "broken")->isDirectory);
}

TEST(FileManagerListing, FiltersByExtensionAndKeepsFolders)
{
    const std::string folder = MakeListingFolder();
    auto listing = VFileManager::DirectoryContentsAtPath(folder.c_str(), "wav", true, true, true, false);
    // The filter ignores case, which lets kick.WAV through. The file named just "wav" is dropped
    // as it has no extension, and folders pass whatever they are called.
    EXPECT_THAT(Names(listing), ElementsAre(folder + "/A", folder + "/B", folder + "/C.wav", folder + "/a.wav",
                                            folder + "/b.wav", folder + "/kick.WAV"));

    // Without skipping, ".", ".." and every hidden name are listed.
    listing = VFileManager::DirectoryContentsAtPath(folder.c_str(), nullptr, true, false, false, false);
    // Copied into a vector once, so the lookups below search the same list. Just membership is
    // checked here, not the position.
    const std::vector<std::string> all = Names(listing);
    for (const char* name : {".", "..", ".hidden", "._x"}) EXPECT_NE(std::find(all.begin(), all.end(), name), all.end()) << name;
    EXPECT_TRUE(Find(listing, "..")->isDirectory);

    // A missing folder, a path to a file and a null path give a null listing, which callers can
    // tell apart from the empty listing of an empty folder.
    EXPECT_FALSE(VFileManager::DirectoryContentsAtPath((folder + "/none").c_str(), nullptr, true, false, true, false));
    EXPECT_FALSE(VFileManager::DirectoryContentsAtPath((folder + "/wav").c_str(), nullptr, true, false, true, false));
    EXPECT_FALSE(VFileManager::DirectoryContentsAtPath(nullptr, nullptr, true, false, true, false));

    VObjectRef<VFileManager::FileInfoArray> filled = VFileManager::FileInfoArray::NewTyped();
    // The array starts with one entry to show that this overload clears what it is given instead
    // of appending.
    filled->AddObjectTyped(VFileInfo::NewTyped());
    EXPECT_TRUE(VFileManager::DirectoryContentsAtPath(*filled, (folder + "/A").c_str(), nullptr, true, false, true, false));
    // Folder A is empty, so the call succeeds with a count of zero: the return value tells whether
    // the folder could be read, not whether it held anything.
    EXPECT_EQ(filled->Count(), 0u);
    EXPECT_FALSE(VFileManager::DirectoryContentsAtPath(*filled, (folder + "/none").c_str(), nullptr, true, false, true, false));
}

TEST(FileManagerListing, EntriesOfUnknownTypeAreClassifiedByLstat)
{
    const std::string folder = MakeListingFolder();
    // Some file systems leave the entry type as DT_UNKNOWN in readdir, and then the path itself
    // has to be examined.
    EXPECT_EQ(Platform::ClassifyEntry(DT_UNKNOWN, folder + "/A"), Platform::EntryKind::kDirectory);
    // The answer must be a link and not a folder, which holds only if the link is not followed.
    EXPECT_EQ(Platform::ClassifyEntry(DT_UNKNOWN, folder + "/linkA"), Platform::EntryKind::kSymlink);
    EXPECT_EQ(Platform::ClassifyEntry(DT_UNKNOWN, folder + "/a.wav"), Platform::EntryKind::kOther);
    EXPECT_EQ(Platform::ClassifyEntry(DT_UNKNOWN, folder + "/gone"), Platform::EntryKind::kOther);
    // The path is really a file, so the expected folder shows that a known type is taken as given,
    // without another look at the disk.
    EXPECT_EQ(Platform::ClassifyEntry(DT_DIR, folder + "/a.wav"), Platform::EntryKind::kDirectory);
}

TEST(FileManagerCopy, CopiesFilesAndWholeTrees)
{
    const std::string folder = MakeTestFolder();
    const std::string source = folder + "/Kit";
    mkdir(source.c_str(), 0755);
    mkdir((source + "/Samples").c_str(), 0755);
    mkdir((source + "/Samples/Deep").c_str(), 0755);
    std::string big(300000, '\0');
    // The pattern runs through the 256 byte values before it repeats, since 7 is odd: index 37
    // gives 259, stored as 3. Most bytes lost, shifted or swapped in a copy therefore change the
    // content, and zero bytes are covered too.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    WriteFile(source + "/kit.torvakit", "kit");
    WriteFile(source + "/Samples/kick.wav", big);
    WriteFile(source + "/Samples/Deep/snare.wav", "snare");
    // Copying a tree leaves hidden files behind, which the check on Copy/.hidden relies on.
    WriteFile(source + "/.hidden", "skipped");

    RecordingCallback callback;
    ASSERT_TRUE(VFileManager::CopyPath1ToPath2((source + "/Samples/kick.wav").c_str(), (folder + "/kick.wav").c_str(), &callback));
    EXPECT_EQ(ReadFile(folder + "/kick.wav"), big);
    EXPECT_THAT(callback.events, ElementsAre("file+ " + folder + "/kick.wav"));

    callback.events.clear();
    ASSERT_TRUE(VFileManager::CopyPath1ToPath2(source.c_str(), (folder + "/Copy").c_str(), &callback));
    EXPECT_EQ(ReadFile(folder + "/Copy/Samples/kick.wav"), big);
    EXPECT_EQ(ReadFile(folder + "/Copy/Samples/Deep/snare.wav"), "snare");
    EXPECT_EQ(ReadFile(folder + "/Copy/kit.torvakit"), "kit");
    EXPECT_FALSE(Exists(folder + "/Copy/.hidden"));
    // The target folder must be announced before its contents. The order of the events after it is
    // left open, since it depends on how the tree is walked.
    EXPECT_EQ(callback.events.front(), "folder+ " + folder + "/Copy");

    // Not recursive: the first level of folders is made, their content is not copied.
    ASSERT_TRUE(VFileManager::CopyFolderPath1ToPath2(source.c_str(), (folder + "/Flat").c_str(), false, nullptr));
    EXPECT_TRUE(VFileManager::DirectoryExistsAtPath((folder + "/Flat/Samples").c_str()));
    EXPECT_FALSE(Exists(folder + "/Flat/Samples/kick.wav"));

    EXPECT_FALSE(VFileManager::CopyPath1ToPath2(source.c_str(), source.c_str(), nullptr));
    EXPECT_FALSE(VFileManager::CopyPath1ToPath2((folder + "/none").c_str(), (folder + "/x").c_str(), nullptr));
    // A copy does not create missing parent folders of its target.
    EXPECT_FALSE(VFileManager::CopyPath1ToPath2((folder + "/kick.wav").c_str(), (folder + "/no/such/x").c_str(), nullptr));
}

TEST(FileManagerCopy, RefusesToCopyAFolderIntoItself)
{
    const std::string folder = MakeTestFolder();
    const std::string source = folder + "/Kit";
    mkdir(source.c_str(), 0755);
    WriteFile(source + "/a.wav", "a");
    // Gives the source folder a second name, so that comparing the paths as text would not notice
    // that the target lies inside it.
    symlink(source.c_str(), (folder + "/KitLink").c_str());

    EXPECT_FALSE(VFileManager::CopyPath1ToPath2(source.c_str(), (source + "/Inner").c_str(), nullptr));
    // The refusal has to come before any folder is made; otherwise a failed call would leave an
    // empty Inner in the source.
    EXPECT_FALSE(Exists(source + "/Inner"));
    // Neither Inner nor x exists, so the target cannot be resolved as a whole. The part that
    // exists, KitLink, leads back to Kit, and that is enough to refuse.
    EXPECT_FALSE(VFileManager::CopyFolderPath1ToPath2(source.c_str(), (folder + "/KitLink/Inner/x").c_str(), true, nullptr));
    EXPECT_FALSE(Exists(source + "/Inner"));
    // Once the dots are resolved, this path is the source folder itself.
    EXPECT_FALSE(VFileManager::CopyFolderPath1ToPath2(source.c_str(), (source + "/../Kit/.").c_str(), true, nullptr));
    // A sibling whose name merely begins the same is no part of it.
    EXPECT_TRUE(VFileManager::CopyFolderPath1ToPath2(source.c_str(), (folder + "/Kit2").c_str(), true, nullptr));
    EXPECT_EQ(ReadFile(folder + "/Kit2/a.wav"), "a");
}

namespace {

// Fails the copy's writes after a number of bytes (a full disk) or its reads (a bad source).
class FailingCopyIO : public Platform::ICopyIO
{
public:
    // writeLimit is the total number of bytes accepted over the life of the object, not per file,
    // so each scenario needs a fresh instance.
    FailingCopyIO(size_t writeLimit, bool failReads) : m_writeLimit(writeLimit), m_failReads(failReads) {}
    ssize_t Read(int fd, void* buffer, size_t count) override
    {
        // The first read goes through and later ones fail, so the error strikes when the copy is
        // already under way. The counter moves only when failReads is set.
        if (m_failReads && m_reads++ > 0)
        {
            errno = EIO;
            return -1;
        }
        return Platform::SystemCopyIO().Read(fd, buffer, count);
    }
    ssize_t Write(int fd, const void* buffer, size_t count) override
    {
        // A write that would cross the limit is refused as a whole, with nothing written. With a
        // limit of 100000 and blocks of 65536 bytes, the first block passes and the second fails,
        // as 131072 is over the limit.
        if (m_written + count > m_writeLimit)
        {
            // Sets errno and returns -1 just as write does on a full disk, so the caller sees an
            // ordinary system error.
            errno = ENOSPC;
            return -1;
        }
        // Counts the bytes asked for, before the real write has run, so a short write would still
        // use up the full amount.
        m_written += count;
        return Platform::SystemCopyIO().Write(fd, buffer, count);
    }

private:
    size_t m_writeLimit;
    bool m_failReads;
    size_t m_written = 0;
    int m_reads = 0;
};

// Installs a copy hook for the length of a block and clears it on the way out, even when an
// assertion returns early. It does not remember an earlier hook, so scopes must not be nested.
struct CopyIOScope
{
    explicit CopyIOScope(Platform::ICopyIO* io) { Platform::SetCopyIO(io); }
    ~CopyIOScope() { Platform::SetCopyIO(nullptr); }
};

} // namespace

TEST(FileManagerCopy, CopyCutShortFailsAndLeavesNoPartialFile)
{
    const std::string folder = MakeTestFolder();
    // Twice the limit of the fakes below, so the copy is bound to run out of space before it is
    // complete.
    WriteFile(folder + "/big.wav", std::string(200000, 'x'));
    mkdir((folder + "/Tree").c_str(), 0755);
    mkdir((folder + "/Tree/Sub").c_str(), 0755);
    WriteFile(folder + "/Tree/Sub/big.wav", std::string(200000, 'y'));
    {
        FailingCopyIO fullDisk(100000, false);
        // Must be declared after the fake: locals are destroyed in reverse order, so the hook is
        // cleared before the object it points to is gone.
        CopyIOScope scope(&fullDisk);
        EXPECT_FALSE(VFileManager::CopyPath1ToPath2((folder + "/big.wav").c_str(), (folder + "/copy.wav").c_str(), nullptr));
        EXPECT_FALSE(Exists(folder + "/copy.wav"));
    }
    {
        FailingCopyIO fullDisk(100000, false);
        CopyIOScope scope(&fullDisk);
        // The failure happens two levels down, in Tree/Sub, and has to travel up through the
        // recursion to the result of the outer call. The folders made on the way are not checked.
        EXPECT_FALSE(VFileManager::CopyPath1ToPath2((folder + "/Tree").c_str(), (folder + "/TreeCopy").c_str(), nullptr));
        EXPECT_FALSE(Exists(folder + "/TreeCopy/Sub/big.wav"));
    }
    {
        // The largest size_t value means that the write limit is never reached, which leaves the
        // reads as the one cause of failure.
        FailingCopyIO badSource(~size_t(0), true);
        CopyIOScope scope(&badSource);
        EXPECT_FALSE(VFileManager::CopyPath1ToPath2((folder + "/big.wav").c_str(), (folder + "/copy.wav").c_str(), nullptr));
        EXPECT_FALSE(Exists(folder + "/copy.wav"));
    }
    // A source that opens but cannot be read (a folder read as a file).
    EXPECT_EQ(Platform::CopyFileContents(folder + "/Tree", folder + "/fromfolder"), Platform::CopyResult::kFailed);
    EXPECT_FALSE(Exists(folder + "/fromfolder"));
}

TEST(FileManagerMove, MovesReplaceAndRenamesNeverOverwrite)
{
    const std::string folder = MakeTestFolder();
    WriteFile(folder + "/a", "a");
    WriteFile(folder + "/b", "b");
    RecordingCallback callback;
    // b exists already and is replaced without an error, unlike in the rename below.
    ASSERT_TRUE(VFileManager::MovePath1ToPath2((folder + "/a").c_str(), (folder + "/b").c_str(), false, &callback));
    EXPECT_EQ(ReadFile(folder + "/b"), "a");
    EXPECT_FALSE(Exists(folder + "/a"));
    // The new path is announced before the old one is withdrawn, so a listener that follows the
    // item sees it at its new place first.
    EXPECT_THAT(callback.events, ElementsAre("added 1 " + folder + "/b", "removed 1 " + folder + "/a"));
    EXPECT_FALSE(VFileManager::MovePath1ToPath2((folder + "/b").c_str(), (folder + "/b").c_str(), false, nullptr));
    EXPECT_FALSE(VFileManager::MovePath1ToPath2((folder + "/none").c_str(), (folder + "/c").c_str(), false, nullptr));

    WriteFile(folder + "/c", "c");
    callback.events.clear();
    EXPECT_FALSE(VFileManager::RenameItemAtPath((folder + "/b").c_str(), (folder + "/c").c_str(), &callback));
    EXPECT_EQ(ReadFile(folder + "/c"), "c");
    // The expected content is "a" because the move above replaced what b held.
    EXPECT_EQ(ReadFile(folder + "/b"), "a");
    // A check that follows links would take this name for free, as the target is missing. The link
    // itself still occupies the name, so the rename must refuse.
    symlink("nowhere", (folder + "/dangling").c_str());
    EXPECT_FALSE(VFileManager::RenameItemAtPath((folder + "/b").c_str(), (folder + "/dangling").c_str(), nullptr));
    EXPECT_FALSE(VFileManager::RenameItemAtPath((folder + "/none").c_str(), (folder + "/d").c_str(), nullptr));
    // The callback was handed to the first refused rename, which must not have reported a change
    // that did not happen.
    EXPECT_TRUE(callback.events.empty());

    ASSERT_TRUE(VFileManager::RenameItemAtPath((folder + "/b").c_str(), (folder + "/d").c_str(), &callback));
    EXPECT_EQ(ReadFile(folder + "/d"), "a");
    EXPECT_THAT(callback.events, ElementsAre("added 1 " + folder + "/d", "removed 1 " + folder + "/b"));
}

TEST(FileManagerRemove, UnlinksFilesOnly)
{
    const std::string folder = MakeTestFolder();
    WriteFile(folder + "/a", "a");
    mkdir((folder + "/dir").c_str(), 0755);
    RecordingCallback callback;
    // The second argument chooses between unlinking, as here, and moving to the trash, as the
    // trash test does with true.
    EXPECT_TRUE(VFileManager::RemoveFileAtPath((folder + "/a").c_str(), false, &callback));
    EXPECT_FALSE(Exists(folder + "/a"));
    EXPECT_THAT(callback.events, ElementsAre("file- " + folder + "/a"));
    EXPECT_FALSE(VFileManager::RemoveFileAtPath((folder + "/dir").c_str(), false, nullptr));
    EXPECT_TRUE(Exists(folder + "/dir"));
    EXPECT_FALSE(VFileManager::RemoveFileAtPath("", false, nullptr));
    // The file went away in the first call, so removing it again is a failure and not a silent
    // success.
    EXPECT_FALSE(VFileManager::RemoveFileAtPath((folder + "/a").c_str(), false, nullptr));
}

TEST(FileManagerTrash, MovesItemsIntoTheHomeTrashWithInfoFiles)
{
    const std::string folder = MakeTestFolder();
    // This trash is shared by the whole process, so the names expected below hold only while no
    // other test has put a "my kick.wav" into it.
    const std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
    WriteFile(folder + "/my kick.wav", "one");
    mkdir((folder + "/Kit").c_str(), 0755);
    WriteFile(folder + "/Kit/a.wav", "a");

    RecordingCallback callback;
    ASSERT_TRUE(VFileManager::RecycleFileOrDirectoryAtPath((folder + "/my kick.wav").c_str(), &callback));
    // Only the removal is reported; the new place inside the trash is not announced as an added
    // item.
    EXPECT_THAT(callback.events, ElementsAre("removed 1 " + folder + "/my kick.wav"));
    EXPECT_FALSE(Exists(folder + "/my kick.wav"));
    EXPECT_EQ(ReadFile(trash + "/files/my kick.wav"), "one");
    const std::string info = ReadFile(trash + "/info/my kick.wav.trashinfo");
    // The whole text has to match, down to the last newline. The path is stored percent-encoded,
    // so the space becomes %20, and the date carries no time zone. The folder goes into the
    // pattern unescaped, so the test root should hold no characters special to a regular
    // expression.
    EXPECT_THAT(info, testing::MatchesRegex("\\[Trash Info\\]\nPath=" + Platform::EncodeTrashInfoPath(folder) +
                                            "/my%20kick\\.wav\nDeletionDate=[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\n"));
    // The trash is private to its owner: 0700 for the folder and 0600 for the info file, which
    // reveals where an item came from.
    EXPECT_EQ(ModeOf(trash), 0700u);
    EXPECT_EQ(ModeOf(trash + "/info/my kick.wav.trashinfo"), 0600u);

    // The same name again gets a name of its own; both stay in the trash.
    WriteFile(folder + "/my kick.wav", "two");
    ASSERT_TRUE(VFileManager::RemoveFileAtPath((folder + "/my kick.wav").c_str(), true, nullptr));
    EXPECT_EQ(ReadFile(trash + "/files/my kick.wav"), "one");
    // The number goes in front of the extension and starts at 2, so the item keeps its file type.
    // The info file has to carry the same number, as it is paired with the item by name.
    EXPECT_EQ(ReadFile(trash + "/files/my kick.2.wav"), "two");
    EXPECT_TRUE(Exists(trash + "/info/my kick.2.wav.trashinfo"));

    ASSERT_TRUE(VFileManager::RecycleFileOrDirectoryAtPath((folder + "/Kit").c_str(), nullptr));
    EXPECT_EQ(ReadFile(trash + "/files/Kit/a.wav"), "a");

    EXPECT_FALSE(VFileManager::RecycleFileOrDirectoryAtPath((folder + "/none").c_str(), nullptr));
    EXPECT_FALSE(VFileManager::RecycleFileOrDirectoryAtPath("", nullptr));
    // The trash cannot be moved into itself, and the check below shows that its contents are still
    // in place after the refusal.
    EXPECT_FALSE(VFileManager::RecycleFileOrDirectoryAtPath(trash.c_str(), nullptr));
    EXPECT_TRUE(Exists(trash + "/files/Kit"));
}

TEST(FileManagerTrash, EncodesPathsForInfoFiles)
{
    // Encoding works on bytes, so é, which is C3 A9 in UTF-8, becomes two escapes. The percent
    // sign is escaped too, or c%d could not be told from an escape, while slashes stay as
    // separators.
    EXPECT_EQ(Platform::EncodeTrashInfoPath("/a b/c%d/é~_.-"), "/a%20b/c%25d/%C3%A9~_.-");
}

TEST(FileManagerNames, MakesPathsRelativeAtComponentBoundaries)
{
    struct Case
    {
        const char* base;
        const char* target;
        const char* expected;
    };
    // Each base component that is not shared costs one "../": /Users/x/Documents/Kits and
    // /Users/x/Samples share /Users/x, which leaves two steps up. Kit and Kit2 are different
    // components despite the common letters. For the relative pairs that share no component, just
    // kick.wav is expected, with no steps up.
    const Case cases[] = {
        {"/Users/x/Kit", "/Users/x/Kit/Samples/kick.wav", "Samples/kick.wav"},
        {"/Users/x/Documents/Kits", "/Users/x/Samples/kick.wav", "../../Samples/kick.wav"},
        {"/Volumes/A/Kits", "/Users/x/kick.wav", "../../../Users/x/kick.wav"},
        {"Kits", "Samples/kick.wav", "kick.wav"},
        {"/Users/x/Kit", "/Users/x/Kit", ""},
        {"/Users/x/Kit/", "/Users/x/Kit/kick.wav", "kick.wav"},
        {"/Users/x/Kit", "/Users/x/Kit2/kick.wav", "../Kit2/kick.wav"},
        {"Kit", "Kit2/kick.wav", "kick.wav"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VFileManager::MakePathRelative(c.base, c.target).StdString(), c.expected) << c.base << " -> " << c.target;
}

TEST(FileManagerNames, FindsUniqueAndSafeNames)
{
    const std::string folder = MakeTestFolder();
    // The number after the extension limits how many names are tried, so zero gives an empty
    // result even though the folder is still empty.
    EXPECT_EQ(VFileManager::GetUniqueFilename(folder.c_str(), "log", "", "txt", 0, false, "_", "_"), "");
    WriteFile(folder + "/log_1_.txt", "");
    // The plain name is tried before the numbered ones, so the existing log_1_.txt does not matter
    // while log.txt is free.
    EXPECT_EQ(VFileManager::GetUniqueFilename(folder.c_str(), "log", "", "txt", 5, false, "_", "_"), "log.txt");
    WriteFile(folder + "/log.txt", "");
    // Now log.txt and log_1_.txt are both taken, so number 2 is next, set between the two
    // separator strings. The flag set to true asks for the full path.
    EXPECT_EQ(VFileManager::GetUniqueFilename(folder.c_str(), "log", "", "txt", 5, true, "_", "_"), folder + "/log_2_.txt");
    // The plain name counts as a try: two tries cover log.txt and log_1_.txt, both taken, so the
    // result is empty.
    EXPECT_EQ(VFileManager::GetUniqueFilename(folder.c_str(), "log", "", "txt", 2, false, "_", "_"), "");
    // The colons are replaced before the name is used, and the ending goes between the name and
    // the extension.
    EXPECT_EQ(VFileManager::GetUniqueFilename(folder.c_str(), "run 09:30:00", "-end", "txt", 3, false, "_", "_"),
              "run 09_30_00-end.txt");

    char name[] = "a/b:c\x01\xC3\xA9z";
    VFileManager::MakeFilenameSafeForHost(name);
    // The replacement works byte by byte and keeps the length: the control byte and the two bytes
    // of é give the three underscores before z.
    EXPECT_STREQ(name, "a_b_c___z");
    VFileManager::MakeFilenameSafeForHost(nullptr);

    // A writable array is needed, because the separators are replaced in place. The drive prefix
    // is left as it is.
    char path[] = "C:\\Kits\\kick.wav";
    VFileManager::MakePathUseHostSeparator(path);
    EXPECT_STREQ(path, "C:/Kits/kick.wav");
    SString text("a\\b");
    VFileManager::MakePathUseHostSeparator(text);
    EXPECT_EQ(text, "a/b");
}

TEST(FileManagerContents, ReadsWholeFilesAndStatus)
{
    const std::string folder = MakeTestFolder();
    // The explicit length of 4 is needed, since the text holds a zero byte at which a plain C
    // string would end.
    WriteFile(folder + "/data.bin", std::string("a\0b\xff", 4));
    VObjectRef<VData> data = VFileManager::ContentsAtPath((folder + "/data.bin").c_str());
    ASSERT_TRUE(data);
    ASSERT_EQ(data->Length(), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->Bytes()), 4), std::string("a\0b\xff", 4));
    EXPECT_FALSE(VFileManager::ContentsAtPath((folder + "/none").c_str()));
    WriteFile(folder + "/empty", "");
    // An empty file gives a data object of length 0, while a missing file gives none at all, so
    // callers can tell the two apart.
    ASSERT_TRUE(VFileManager::ContentsAtPath((folder + "/empty").c_str()));
    EXPECT_EQ(VFileManager::ContentsAtPath((folder + "/empty").c_str())->Length(), 0u);

    VFileInfo info;
    // A marker value for a field that the mask below does not ask for; it has to come through the
    // call unchanged.
    info.accessDate = 7;
    ASSERT_TRUE(VFileManager::GetFileInfo((folder + "/data.bin").c_str(), info,
                                          VFileManager::kFileInfoLength | VFileManager::kFileInfoModificationDate));
    EXPECT_EQ(info.lengthInBytes, 4u);
    EXPECT_GT(info.modificationDate, 1500000000u);
    EXPECT_EQ(info.accessDate, 7u) << "fields not asked for stay";
    CaptureStderr();
    EXPECT_FALSE(VFileManager::GetFileInfo((folder + "/none").c_str(), info, 15));
    EXPECT_EQ(GetCapturedStderr(), "Failure to get attributes of file to determine date, GetFileInfo\n");
}

TEST(FileManagerStreams, OpensUtf8StreamsInByteMode)
{
    const std::string folder = MakeTestFolder();
    // The name holds é as raw UTF-8 bytes, so opening the same path twice shows that both helpers
    // pass such names on correctly.
    const SString path((folder + "/\xC3\xA9t\xC3\xA9.bin").c_str());
    std::ofstream out;
    VFileManager::OpenUTF8_ofstream(out, path, std::ios::binary);
    ASSERT_TRUE(out.good());
    // The carriage return and newline have to arrive unchanged, which shows that no line ending
    // conversion takes place.
    out << "bytes\r\n";
    out.close();
    std::ifstream in;
    VFileManager::OpenUTF8_ifstream(in, path, std::ios::binary);
    ASSERT_TRUE(in.good());
    // Stream buffer iterators take the raw characters, while reading with >> would skip white
    // space and lose the line ending.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "bytes\r\n");
    std::ifstream missing;
    VFileManager::OpenUTF8_ifstream(missing, (folder + "/none").c_str(), std::ios::binary);
    // The helper returns nothing, so the state of the stream is how a caller learns that opening
    // failed.
    EXPECT_TRUE(missing.fail());
}

TEST(FileObject, SeeksReadsAndWritesLines)
{
    const std::string folder = MakeTestFolder();
    const SString path((folder + "/f.txt").c_str());
    VFile file;
    EXPECT_STREQ(file.ClassName(), "VFile");
    EXPECT_FALSE(VFile::New());
    // Closing a file that was never opened counts as success, while flushing it does not.
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(file.GetLength(), 0u);
    EXPECT_FALSE(file.Flush());
    ASSERT_TRUE(file.OpenForWriting(path, false, true));
    // An open file has to be closed before it can be opened again, even with the same path and
    // mode.
    EXPECT_FALSE(file.OpenForWriting(path, false, true));
    file.WriteLine("%s=%d %.2f", "value", 12, 0.5);
    file.WriteLine("%s", "0123456789");
    EXPECT_TRUE(file.Flush());
    EXPECT_TRUE(file.Close());
    // The first line is 14 bytes long and the second 11, each with its newline, so the file now
    // holds 25 bytes.
    EXPECT_EQ(ReadFile(path.StdString()), "value=12 0.50\n0123456789\n");

    // The second argument true appends, which adds the 5 bytes of "more" and its newline to the
    // existing 25.
    ASSERT_TRUE(file.OpenForWriting(path, true, false));
    file.WriteLine("%s", "more");
    EXPECT_TRUE(file.Close());

    ASSERT_TRUE(file.OpenForReading(path));
    EXPECT_FALSE(file.OpenForReading(path));
    char buffer[16] = {};
    // The origin codes differ from those of fseek: 0 is the current position, 1 the start and 2
    // the end. Offset 5 from the start lands on the equals sign after "value".
    EXPECT_TRUE(file.FileSeek(5, 1));
    EXPECT_EQ(file.ReadBytes(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "=12");
    // The read left the position at 8, and two bytes back is 6. With 30 bytes in total, 24 remain.
    EXPECT_TRUE(file.FileSeek(-2, 0));
    EXPECT_EQ(file.GetLength(), 30u);
    EXPECT_EQ(file.GetLengthRemaining(), 24u) << "the length query keeps the position";
    // An unknown origin reports success but leaves the position alone, so 24 bytes still remain.
    EXPECT_TRUE(file.FileSeek(3, 7));
    EXPECT_EQ(file.GetLengthRemaining(), 24u);
    // Five bytes before the end is position 25, where the appended line starts. Reading it ends
    // exactly at the end of the file, so the next block of one byte fails.
    EXPECT_TRUE(file.FileSeek(-5, 2));
    EXPECT_TRUE(file.ReadBlock(buffer, 5));
    EXPECT_EQ(std::string(buffer, 5), "more\n");
    EXPECT_FALSE(file.ReadBlock(buffer, 1));
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.OpenForReading((folder + "/none").c_str()));
}

TEST(FileInfoObject, StoresRestoresAndComparesTheListedFields)
{
    VObjectRef<VFileInfo> info = VFileInfo::NewTyped();
    info->filename = "kick.wav";
    info->isReadable = true;
    // Larger than a 32-bit number can hold, so a length narrowed anywhere on the way through the
    // node would be noticed.
    info->lengthInBytes = 5000000000ULL;
    info->modificationDate = 1700000000;
    info->creationDate = 1;
    SerializationNode node("VFileInfo");
    info->Serialize(node, ISerializable::kSerializeStore);
    EXPECT_EQ(node.GetAttributeAsString("lengthInBytes"), "5000000000");
    EXPECT_EQ(node.GetAttributeAsString("isReadable"), "true");

    VObjectRef<VFileInfo> restored = VFileInfo::NewTyped();
    restored->Serialize(node, ISerializable::kSerializeRestore);
    EXPECT_TRUE(restored->IsEqual(*info));
    // Checked on its own because IsEqual does not compare the creation date, as the end of this
    // test shows.
    EXPECT_EQ(restored->creationDate, 1u);

    SerializationNode partial("VFileInfo");
    partial.SetAttribute("filename", "x");
    // restored still holds the values from the first node, so restoring from a node with just a
    // filename works as a partial update.
    restored->Serialize(partial, ISerializable::kSerializeRestore);
    EXPECT_EQ(restored->lengthInBytes, 5000000000ULL) << "absent numbers stay";

    VFileInfo a, b;
    a.filename = b.filename = "x";
    b.creationDate = 5;
    b.accessDate = 6;
    // Creation date, access date and isSymDirectory may differ without breaking equality, while
    // the modification date set below does break it.
    b.isSymDirectory = true;
    EXPECT_TRUE(a.IsEqual(b));
    b.modificationDate = 1;
    EXPECT_FALSE(a.IsEqual(b));
    // Comparing with an object of another class gives false, even when its text equals the
    // filename.
    EXPECT_FALSE(a.IsEqual(*VString::NewString("x")));
}

TEST(FileManagerBundles, ReadsTheBundleVersion)
{
    const std::string folder = MakeTestFolder();
    struct Case
    {
        const char* version;
        int expected[4];
    };
    // Empty parts are skipped, so "2..5" yields 2 and 5. Reading stops at the first character that
    // is neither digit nor dot, so "1.2b3" yields 1 and 2. Parts that are not given become 0.
    const Case cases[] = {{"2.1.0.345", {2, 1, 0, 345}}, {"2..5", {2, 5, 0, 0}}, {"1.2b3", {1, 2, 0, 0}}, {"7", {7, 0, 0, 0}}};
    int index = 0;
    for (const Case& c : cases)
    {
        // A new bundle for each case, so that no version is read from the file of an earlier one.
        const std::string bundle = folder + "/App" + std::to_string(index++) + ".app";
        // This also makes Contents, which has to exist before WriteFile can put Info.plist there.
        VFileManager::CreateFullDirectoryAtPathWithAttributes((bundle + "/Contents/x86_64-linux").c_str(), 0755, nullptr);
        WriteFile(bundle + "/Contents/Info.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                  "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\"><dict>\n"
                  "<key>CFBundleName</key><string>App</string>\n<key>CFBundleVersion</key><string>" +
                      std::string(c.version) + "</string>\n</dict></plist>\n");
        // Starting at -1 shows that all four numbers are written, including those that are zero.
        int v[4] = {-1, -1, -1, -1};
        // The executable itself is never created: the version is found from its path, by way of
        // the Info.plist in Contents.
        VFileManager::GetVersionsInformationForExecutable((bundle + "/Contents/x86_64-linux/App").c_str(), v[0], v[1], v[2], v[3]);
        EXPECT_THAT(v, ElementsAre(c.expected[0], c.expected[1], c.expected[2], c.expected[3])) << c.version;
        VFileManager::GetVersionsInformationForExecutable(bundle.c_str(), v[0], v[1], v[2], v[3]);
        EXPECT_EQ(v[0], c.expected[0]);
    }
    int v[4] = {-1, -1, -1, -1};
    VFileManager::GetVersionsInformationForExecutable(folder.c_str(), v[0], v[1], v[2], v[3]);
    EXPECT_THAT(v, ElementsAre(0, 0, 0, 0));
}

namespace {

// Stands in for the environment, the account entry, text files and the user id, so folder rules
// can be tested without touching the real process. The maps are public, and the tests fill them
// directly.
class FakeFolderFacts : public Platform::IFolderFacts
{
public:
    std::optional<std::string> GetEnvironment(const char* name) const override
    {
        const auto found = environment.find(name);
        // An unset variable is reported as nullopt, which keeps it distinct from one that is set
        // to an empty value.
        if (found == environment.end()) return std::nullopt;
        return found->second;
    }
    std::string AccountHomeFolder() const override { return accountHome; }
    bool ReadTextFile(const std::string& path, std::string& text) const override
    {
        const auto found = files.find(path);
        if (found == files.end()) return false;
        text = found->second;
        return true;
    }
    uid_t UserID() const override { return uid; }

    std::map<std::string, std::string> environment;
    std::map<std::string, std::string> files;
    std::string accountHome = "/home/account";
    // Defaults to the real user, because the folders that the tests create on disk belong to that
    // user and ownership is compared with this value.
    uid_t uid = getuid();
};

} // namespace

TEST(StandardFolders, FollowTheXdgUserDirs)
{
    FakeFolderFacts facts;
    facts.environment["HOME"] = "/home/u";
    EXPECT_EQ(Platform::HomeFolder(facts), "/home/u");
    EXPECT_EQ(Platform::UserDirFolder(facts, "DOCUMENTS", "Documents"), "/home/u/Documents");
    EXPECT_EQ(Platform::DataHomeFolder(facts), "/home/u/.local/share");
    EXPECT_EQ(Platform::ConfigHomeFolder(facts), "/home/u/.config");
    EXPECT_EQ(Platform::StateHomeFolder(facts), "/home/u/.local/state");

    // Three rules in one file: $HOME is expanded, a trailing slash is dropped, and a relative path
    // is ignored, so that Music falls back to its default name in the home folder.
    facts.files["/home/u/.config/user-dirs.dirs"] = "# written by xdg-user-dirs-update\n"
                                                    "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                                    "XDG_DOCUMENTS_DIR=\"/data/docs/\"\n"
                                                    "XDG_MUSIC_DIR=\"relative/not/allowed\"\n";
    EXPECT_EQ(Platform::UserDirFolder(facts, "DESKTOP", "Desktop"), "/home/u/Schreibtisch");
    EXPECT_EQ(Platform::UserDirFolder(facts, "DOCUMENTS", "Documents"), "/data/docs");
    EXPECT_EQ(Platform::UserDirFolder(facts, "MUSIC", "Music"), "/home/u/Music");

    facts.environment["XDG_DATA_HOME"] = "/xdg/data/";
    // A relative value is treated as if the variable were not set, so the folder falls back to
    // .config in the home folder.
    facts.environment["XDG_CONFIG_HOME"] = "not-absolute";
    facts.environment["XDG_STATE_HOME"] = "/xdg/state";
    EXPECT_EQ(Platform::DataHomeFolder(facts), "/xdg/data");
    EXPECT_EQ(Platform::StateHomeFolder(facts), "/xdg/state");
    EXPECT_EQ(Platform::ConfigHomeFolder(facts), "/home/u/.config");
    // Without HOME, the home folder recorded for the account is used instead.
    facts.environment.erase("HOME");
    EXPECT_EQ(Platform::HomeFolder(facts), "/home/account");

    // The real process: the test main's private folders.
    const std::string root = std::getenv("TORVA_TEST_ROOT");
    EXPECT_EQ(ApplicationFolders::GetUserHomeFolder(), root + "/home");
    EXPECT_EQ(ApplicationFolders::GetUserApplicationSupportFolder(), root + "/data");
    EXPECT_EQ(ApplicationFolders::GetSystemApplicationSupportFolder(), "/usr/local/share");
    // The install root moves the system folders below it.
    facts.environment["VENDRASIL_INSTALL_ROOT"] = "/stage//";
    EXPECT_EQ(Platform::SystemDataFolder(facts), "/stage/usr/local/share");
    facts.environment["VENDRASIL_INSTALL_ROOT"] = "stage";
    EXPECT_EQ(Platform::SystemDataFolder(facts), "/usr/local/share") << "a relative root is none";
    // This changes the real environment of the process, so it has to be unset again before later
    // tests ask for system folders.
    setenv("VENDRASIL_INSTALL_ROOT", (root + "/install").c_str(), 1);
    EXPECT_EQ(ApplicationFolders::GetSystemApplicationSupportFolder(), root + "/install/usr/local/share");
    unsetenv("VENDRASIL_INSTALL_ROOT");
    EXPECT_EQ(ApplicationFolders::GetDesktopFolder(), root + "/home/Desktop");
    // Written to the real configuration folder of the test process and deleted at the end of the
    // test, or later lookups of the documents folder would still find it.
    WriteFile(root + "/config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    EXPECT_EQ(ApplicationFolders::GetUserDocumentsFolder(), root + "/home/Docs");
    unlink((root + "/config/user-dirs.dirs").c_str());
}

TEST(StandardFolders, TemporaryFolderIsPrivateToTheUser)
{
    const std::string root = std::getenv("TORVA_TEST_ROOT");
    const SString temp = ApplicationFolders::GetTempFolder();
    ASSERT_TRUE(temp.HasPrefix((root + "/runtime/").c_str(), false)) << temp.CString();
    ASSERT_TRUE(temp.HasSuffix("/", false));
    struct stat st {};
    ASSERT_EQ(lstat(temp.CString(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());

    const std::string folder = MakeTestFolder();
    FakeFolderFacts facts;
    facts.environment["XDG_RUNTIME_DIR"] = folder + "/run";
    facts.environment["TMPDIR"] = folder + "/tmp";
    mkdir((folder + "/run").c_str(), 0700);
    mkdir((folder + "/tmp").c_str(), 0777);
    // A folder left too open is closed up; a link planted in its place is refused.
    mkdir((folder + "/run/Open").c_str(), 0777);
    // mkdir is subject to the umask, so a separate chmod is needed to make the folder really open
    // to everyone.
    chmod((folder + "/run/Open").c_str(), 0777);
    EXPECT_EQ(Platform::PrivateTemporaryFolder(facts, "Open"), folder + "/run/Open/");
    EXPECT_EQ(ModeOf(folder + "/run/Open"), 0700u);
    symlink((folder + "/tmp").c_str(), (folder + "/run/Linked").c_str());
    const std::string fallback = Platform::PrivateTemporaryFolder(facts, "Linked");
    // The link in the runtime folder is passed over and TMPDIR is used. The user id becomes part
    // of the name there, since a temporary folder is commonly shared between users.
    EXPECT_EQ(fallback, folder + "/tmp/Linked-" + std::to_string(getuid()) + "/");
    EXPECT_EQ(ModeOf(fallback), 0700u);

    // Another owner's folder is never used.
    facts.uid = getuid() + 1;
    // Without the runtime folder, the prepared folder under TMPDIR is the one that gets examined.
    facts.environment.erase("XDG_RUNTIME_DIR");
    mkdir((folder + "/tmp/Theirs-" + std::to_string(facts.uid)).c_str(), 0700);
    // An empty result means that no private folder could be had, so callers must check for it
    // before adding a file name.
    EXPECT_EQ(Platform::PrivateTemporaryFolder(facts, "Theirs"), "");
    // A name that would lead out of the temporary folder gives an empty result as well.
    EXPECT_EQ(Platform::PrivateTemporaryFolder(facts, "../x"), "");
}
