// Tree walks of the file manager on real folders: recursive listings by
// extension, folder sizes, lengths, permission changes and file times.

#include "VFileManager.h"
#include "VPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace VFoundation;
namespace fs = std::filesystem;

namespace {

// Gives each test a folder of its own, named after the test, so two tests never see each other's
// files. The helpers take paths relative to that folder and return full ones, which is what the
// file manager is given.
class FileTreeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* root = std::getenv("TORVA_TEST_ROOT");
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        m_root = fs::path(root ? root : "/tmp") / (std::string("tree-") + info->name());
        // A run that was cut short can leave its folder behind. The tests compare exact listings
        // and sums, so old files have to go before the new ones are made.
        fs::remove_all(m_root);
        fs::create_directories(m_root);
    }
    void TearDown() override
    {
        std::error_code ignored;
        // A test may leave entries without owner bits, and a folder that can't be read or written
        // can't be emptied. The iterator enters a folder only on its next step, after the bits are
        // back. Links are skipped because fs::permissions follows them and would change the
        // target.
        for (const auto& entry : fs::recursive_directory_iterator(m_root, ignored))
            if (!entry.is_symlink()) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_root, ignored);
    }

    // Creates the missing parent folders and writes the given number of 'x' bytes, none by
    // default. The stream is a temporary, so the file is flushed and closed before the path is
    // returned and its size can be relied on.
    std::string Make(const std::string& relative, size_t bytes = 0)
    {
        const fs::path path = m_root / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
        return path.string();
    }
    std::string Folder(const std::string& relative)
    {
        fs::create_directories(m_root / relative);
        return (m_root / relative).string();
    }
    std::string Path(const std::string& relative = "") const { return (m_root / relative).string(); }

    // Cuts the base and the slash after it from each name and keeps the order of the list, so
    // tests can check order too. With base "/tmp/t/a", "/tmp/t/a/b/y.wav" becomes "b/y.wav". The
    // base must not end in a slash, or the first letter is lost as well.
    static std::vector<std::string> Names(const VObjectRef<VFileManager::FileInfoArray>& list, const std::string& base)
    {
        std::vector<std::string> names;
        for (const VObjectRef<VFileInfo>& info : *list) names.push_back(info->filename.StdString().substr(base.size() + 1));
        return names;
    }

    // Uses lstat, so a link reports its own bits and not its target's. The mask drops the file
    // type: 0100750 becomes 0750. If lstat fails, the zeroed struct gives 0.
    static mode_t Mode(const std::string& path)
    {
        struct stat st {};
        lstat(path.c_str(), &st);
        return st.st_mode & 07777;
    }

    fs::path m_root;
};

} // namespace

TEST_F(FileTreeTest, RecursiveListingWithAndWithoutCaseSkipsHiddenEntries)
{
    Make("a/x.WAV");
    Make("a/b/y.wav");
    Make("a/._z.wav");
    Make("a/.c/w.wav");
    const std::string a = Path("a");

    // Of the four files only one is left: "x.WAV" fails on case, "._z.wav" is hidden by its own
    // name, and "w.wav" by the folder it lies in.
    VObjectRef<VFileManager::FileInfoArray> withCase = VFileManager::DirectoryContentsAtPathRecursive(a.c_str(), "wav", true);
    ASSERT_TRUE(withCase);
    EXPECT_EQ(Names(withCase, a), (std::vector<std::string>{"b/y.wav"}));

    VObjectRef<VFileManager::FileInfoArray> anyCase =
        VFileManager::DirectoryContentsAtPathRecursive(a.c_str(), {SString("aif"), SString("wav")}, true, true);
    ASSERT_TRUE(anyCase);
    // The folder's own files come first, then the sub-folders'.
    EXPECT_EQ(Names(anyCase, a), (std::vector<std::string>{"x.WAV", "b/y.wav"}));

    // No extension lists every visible file.
    EXPECT_EQ(Names(VFileManager::DirectoryContentsAtPathRecursive(a.c_str(), nullptr, true), a),
              (std::vector<std::string>{"x.WAV", "b/y.wav"}));

    // No extensions match nothing; no folder is no list.
    EXPECT_EQ(VFileManager::DirectoryContentsAtPathRecursive(a.c_str(), std::vector<SString>{}, true, true)->GetCount(), 0u);
    EXPECT_FALSE(VFileManager::DirectoryContentsAtPathRecursive(Path("missing").c_str(), "wav", true));
    // A path that names a file counts as no folder, just like a missing one.
    EXPECT_FALSE(VFileManager::DirectoryContentsAtPathRecursive(Path("a/x.WAV").c_str(), "wav", true));
}

// If the walk entered the link, "link/secret.wav" would be listed next to "own.wav".
TEST_F(FileTreeTest, RecursiveListingNeverFollowsALinkedFolder)
{
    Make("outside/secret.wav");
    Make("tree/own.wav");
    fs::create_directory_symlink(Path("outside"), Path("tree/link"));
    VObjectRef<VFileManager::FileInfoArray> listing =
        VFileManager::DirectoryContentsAtPathRecursive(Path("tree").c_str(), "wav", true);
    ASSERT_TRUE(listing);
    EXPECT_EQ(Names(listing, Path("tree")), (std::vector<std::string>{"own.wav"}));
}

// The names walk the listing stands on: what it lists and how it names,
// orders and stops, with no look at the files themselves.
TEST_F(FileTreeTest, FileNamesListEveryNonFolderEntryByItsFolder)
{
    Make("tree/b.wav");
    Make("tree/a.txt");
    Make("tree/\\c.wav"); // joins to "tree\c.wav", after "tree/a.txt" though "\" sorts before "a"
    Make("tree/.hidden");
    Make("tree/._junk");
    Make("tree/.git/config");
    Make("tree/Sub/z.wav");
    Make("tree/Sub/Deep/y.wav");
    Make("outside/secret.wav");
    // A pipe is neither a regular file nor a folder, yet it must be listed. Opening one for
    // reading blocks until a writer comes, so a walk that opened its entries would hang here.
    ASSERT_EQ(mkfifo(Path("tree/Sub/pipe").c_str(), 0600), 0);
    fs::create_directory_symlink(Path("outside"), Path("tree/Sub/link"));
    const std::string tree = Path("tree");

    VFileManager::FileNames names;
    ASSERT_TRUE(VFileManager::FileNamesAtPathRecursive(tree.c_str(), true, names));
    std::vector<std::string> listed;
    std::vector<std::string> links;
    for (const VFileManager::FileNames::File& file : names.files)
    {
        // Only the folder's length is cut, without the usual one more, so the joining character
        // stays visible. That shows "\c.wav" being joined without a slash.
        listed.push_back(names.PathOf(file).StdString().substr(tree.size()));
        if (file.isSymlink) links.push_back(file.name);
    }
    // Within a folder the order is that of the joined paths: "/" (0x2F) comes before "\" (0x5C),
    // which puts "\c.wav" last in the top folder. The link appears as an entry, but nothing behind
    // it does.
    EXPECT_EQ(listed, (std::vector<std::string>{"/a.txt", "/b.wav", "\\c.wav", "/Sub/link", "/Sub/pipe", "/Sub/z.wav",
                                                "/Sub/Deep/y.wav"}));
    EXPECT_EQ(links, (std::vector<std::string>{"link"}));
    // The three are the tree, Sub and Deep; neither ".git" nor the linked folder is recorded. A
    // file refers to its folder by index in this list, so "y.wav" in Deep carries 2.
    ASSERT_EQ(names.folders.size(), 3u);
    EXPECT_EQ(names.folders[0].StdString(), tree);
    EXPECT_EQ(names.folders[2].StdString(), tree + "/Sub/Deep");
    EXPECT_EQ(names.files.back().folder, 2u);

    // Unsorted: the same entries, each folder's files before its sub-folders'.
    ASSERT_TRUE(VFileManager::FileNamesAtPathRecursive(tree.c_str(), false, names));
    std::vector<std::string> unsorted;
    for (const VFileManager::FileNames::File& file : names.files)
        unsorted.push_back(names.PathOf(file).StdString().substr(tree.size()));
    // Deep is the innermost folder and holds one file, so that file comes last whatever order the
    // file system returns the others in.
    EXPECT_EQ(unsorted.back(), "/Sub/Deep/y.wav");
    std::sort(unsorted.begin(), unsorted.end());
    std::sort(listed.begin(), listed.end());
    // The same object was filled by the sorted walk before, so equal lists also show that a walk
    // replaces the earlier result and does not add to it.
    EXPECT_EQ(unsorted, listed);

    // An abort raised before the walk lists nothing; no folder is no list,
    // and what an earlier walk found is gone.
    const std::atomic<bool> abort{true};
    // An aborted walk still answers true; false is kept for a path that can't be walked.
    EXPECT_TRUE(VFileManager::FileNamesAtPathRecursive(tree.c_str(), false, names, &abort));
    EXPECT_TRUE(names.files.empty());
    // Fills the lists again, so that the failing calls below have something to clear.
    ASSERT_TRUE(VFileManager::FileNamesAtPathRecursive(tree.c_str(), false, names));
    EXPECT_FALSE(VFileManager::FileNamesAtPathRecursive(Path("missing").c_str(), false, names));
    EXPECT_FALSE(VFileManager::FileNamesAtPathRecursive(Path("tree/b.wav").c_str(), false, names));
    EXPECT_TRUE(names.files.empty());
    EXPECT_TRUE(names.folders.empty());
}

TEST_F(FileTreeTest, FolderSizesInTheFourModes)
{
    Make("f/k.txt", 100);
    Make("f/s/m.txt", 50);
    Make("f/._junk.txt", 7);
    Make("f/s/n.dat", 9);
    struct stat folder {};
    // Taken after the files are made, because a folder's own size can change as entries are added.
    ASSERT_EQ(stat(Path("f/s").c_str(), &folder), 0);
    const std::string f = Path("f");

    // 100 + 50 + 9 = 159; the 7 bytes of the hidden file are left out.
    EXPECT_EQ(VFileManager::DirectoryContentsSizeInBytesAtPath(f.c_str(), true, nullptr), 159u);
    // The extension matches without regard to case, so "TXT" finds both .txt files: 100 + 50.
    EXPECT_EQ(VFileManager::DirectoryContentsSizeInBytesAtPath(f.c_str(), true, "TXT"), 150u);
    EXPECT_EQ(VFileManager::DirectoryContentsSizeInBytesAtPath(f.c_str(), false, "txt"), 100u);
    // Without recursion and without an extension, the sub-folder counts as an entry with its own
    // size, while the files in it do not count.
    EXPECT_EQ(VFileManager::DirectoryContentsSizeInBytesAtPath(f.c_str(), false, nullptr),
              100u + static_cast<uint64_t>(folder.st_size));
    EXPECT_EQ(VFileManager::DirectoryContentsSizeInBytesAtPath(Path("missing").c_str(), true, nullptr), 0u);
}

TEST_F(FileTreeTest, FolderSizeOfAPathLongerThanTheOldBufferIsRight)
{
    // Folders nested past 260 bytes: a cut path would size another file (or none).
    std::string deep = "f";
    while ((m_root / deep).string().size() < 300) deep += "/" + std::string(40, 'd');
    // Each round of the loop adds 41 characters, a slash and a 40-letter name, until the folder's
    // full path has at least 300.
    Make(deep + "/big.bin", 1234);
    // The part before the first slash is "f", so this file lies at the top and the sum is 1234 +
    // 10 = 1244. A walk that lost the deep file would give 10.
    Make(deep.substr(0, deep.find('/')) + "/small.bin", 10);
    ASSERT_GT(Path(deep + "/big.bin").size(), 260u);
    EXPECT_EQ(VFileManager::DirectoryContentsSizeInBytesAtPath(Path("f").c_str(), true, "bin"), 1244u);
}

TEST_F(FileTreeTest, LengthsOfFilesAndFailures)
{
    // Failures are told apart by negative values: -1 for an empty path, -3 for a missing file.
    EXPECT_EQ(VFileManager::LengthInBytesOfFileAtPath(""), -1);
    EXPECT_EQ(VFileManager::LengthInBytesOfFileAtPath(Path("missing").c_str()), -3);
    EXPECT_EQ(VFileManager::LengthInBytesOfFileAtPath(Make("five", 5).c_str()), 5);
}

TEST_F(FileTreeTest, FileTimesReadBack)
{
    const std::string file = Make("timed");
    // The modification time comes first and the access time second. The two values differ, so a
    // swap would show below.
    ASSERT_TRUE(VFileManager::SetFileTimes(file.c_str(), 1500000000, 1400000000));
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1500000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 0);
    EXPECT_EQ(st.st_atim.tv_sec, 1400000000);
    EXPECT_FALSE(VFileManager::SetFileTimes(Path("missing").c_str(), 1, 1));
}

TEST_F(FileTreeTest, PermissionWalkChangesTheTreeButNoLinkOrItsTarget)
{
    const std::string target = Make("outside/target", 1);
    // Set explicitly, so that the later checks don't depend on the umask of the run.
    fs::permissions(target, fs::perms(0600));
    Make("tree/a.txt");
    Make("tree/sub/b.txt");
    fs::create_symlink(target, Path("tree/sub/link"));

    // The mode goes to the folder itself, its files and its sub-folders alike. 0750 keeps the
    // owner's search bit, without which the tree could not be entered again.
    EXPECT_TRUE(VFileManager::ChangeAttributesAtPath(Path("tree").c_str(), 0750, true));
    EXPECT_EQ(Mode(Path("tree")), 0750u);
    EXPECT_EQ(Mode(Path("tree/a.txt")), 0750u);
    EXPECT_EQ(Mode(Path("tree/sub/b.txt")), 0750u);
    // The planted link changed nothing behind it.
    EXPECT_EQ(Mode(target), 0600u);
    // A link as the path itself is refused.
    EXPECT_FALSE(VFileManager::ChangeAttributesAtPath(Path("tree/sub/link").c_str(), 0777, false));
    EXPECT_EQ(Mode(target), 0600u);

    // Not recursive: the folder's own entries, not theirs.
    EXPECT_TRUE(VFileManager::ChangeAttributesAtPath(Path("tree").c_str(), 0755, false));
    EXPECT_EQ(Mode(Path("tree/sub")), 0755u);
    // Still 0750 from the recursive call before, which shows that the second call stopped one
    // level down.
    EXPECT_EQ(Mode(Path("tree/sub/b.txt")), 0750u);
    EXPECT_FALSE(VFileManager::ChangeAttributesAtPath("", 0755, false));
    EXPECT_FALSE(VFileManager::ChangeAttributesAtPath(Path("missing").c_str(), 0755, false));
}

TEST_F(FileTreeTest, PermissionWalkStopsAtTheFirstRefusal)
{
    // A refusal needs an item of another owner: the walk runs as "nobody"
    // over a tree it owns except for its first sub-folder.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give items away";
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // The test's own home is private, so this tree lies where nobody can reach it.
    std::string shared = "/tmp/walk-XXXXXX";
    // mkdtemp writes the final name into the string itself, so it needs the writable buffer. It
    // creates the folder with mode 0700, which is why the chmod below opens it to others.
    ASSERT_NE(mkdtemp(shared.data()), nullptr);
    // Removes the shared tree on every return from the test, also when an ASSERT leaves early.
    // TearDown can't do it, since it only knows the fixture's own folder.
    struct Remove
    {
        std::string path;
        ~Remove() { fs::remove_all(path); }
    } remove{shared};
    ASSERT_EQ(chmod(shared.c_str(), 0755), 0);
    const std::string tree = shared + "/walk";
    for (const char* folder : {"/walk", "/walk/a-refuses", "/walk/b-later"}) ASSERT_EQ(mkdir((shared + folder).c_str(), 0755), 0);
    std::ofstream(shared + "/walk/c-file") << "x";
    const std::string refuses = shared + "/walk/a-refuses", later = shared + "/walk/b-later", file = shared + "/walk/c-file";
    // "a-refuses" is left out and stays with root, so nobody may not change its mode. Its name
    // sorts before the other two entries.
    for (const std::string& mine : {tree, later, file})
        ASSERT_EQ(chown(mine.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    for (const std::string& path : {tree, refuses, later, file}) ASSERT_EQ(chmod(path.c_str(), 0755), 0);

    // Giving up root can't be undone in a process, so a child does it and the test itself keeps
    // its rights.
    const pid_t child = fork();
    if (child == 0)
    {
        // The group must change first, because after setuid the process no longer has the right to
        // do it. Exit code 2 means the switch failed, 1 that the walk answered true, 0 that it
        // answered false as expected. _exit skips destructors, so the child doesn't delete the
        // tree the parent still checks.
        if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(2);
        _exit(VFileManager::ChangeAttributesAtPath(tree.c_str(), 0700, true) ? 1 : 0);
    }
    int status = -1;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the walk must answer false";
    // Changed although the walk failed further down, so a folder gets its mode before its entries
    // do.
    EXPECT_EQ(Mode(tree), 0700u);
    EXPECT_EQ(Mode(refuses), 0755u);
    // Entries after the refusal keep their bits.
    EXPECT_EQ(Mode(later), 0755u);
    EXPECT_EQ(Mode(file), 0755u);
}
