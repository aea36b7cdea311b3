// The atomic file writer, and the descriptors of the chunked files.
#include "SaveFaults.h"
#include "PlatformAtomicFile.h"
#include "ToolRunner.h"
#include "VAIFile.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

using VFoundation::Platform::AtomicFile;
using TestTools::ReadText;
using TestTools::TempPath;
using TestTools::WriteText;

namespace {


// The close-on-exec flag of every descriptor of this process open on path.
std::vector<bool> CloseOnExecOf(const std::string& path)
{
    std::vector<bool> flags;
    DIR* fds = opendir("/proc/self/fd");
    for (dirent* entry = fds ? readdir(fds) : nullptr; entry; entry = readdir(fds))
    {
        char target[PATH_MAX] = {0};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        // readlink() adds no terminator; the returned length bounds the string, and a failed call
        // gives -1, which the next test skips.
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, size_t(n)).find(path) == 0)
            flags.push_back((fcntl(std::atoi(entry->d_name), F_GETFD) & FD_CLOEXEC) != 0);
    }
    if (fds)
        closedir(fds);
    return flags;
}

} // namespace

TEST(AtomicFile, CommitReplacesTheFileAndKeepsItsPermissions)
{
    const std::string path = TempPath("replace.txt");
    WriteText(path, "old");
    // Set by chmod() and not at creation, so the umask has no say in the mode that the commit has
    // to carry over.
    chmod(path.c_str(), 0640);
    AtomicFile file;
    ASSERT_TRUE(file.Open(path));
    // IsTemporaryOf takes bare entry names, so the folder part is cut off after the last slash.
    EXPECT_TRUE(AtomicFile::IsTemporaryOf("replace.txt", file.TemporaryPath().substr(file.TemporaryPath().rfind('/') + 1)));
    ASSERT_TRUE(file.Write("new ", 4));
    // Overwrites three of the four bytes already written: "new " becomes "NEW ", and the surviving
    // space shows that the file was not cut at the end of the positioned write.
    ASSERT_TRUE(file.WriteAt("NEW", 3, 0));
    // Until Commit the writes go to the temporary, so a reader of the path still sees the old
    // text.
    EXPECT_EQ(ReadText(path), "old");
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadText(path), "NEW ");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_TRUE(TestTools::TemporariesOf(TempPath("replace.txt")).empty());

    // A link is followed: the file it names is replaced, the link stays.
    const std::string link = TempPath("link.txt");
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    AtomicFile through;
    ASSERT_TRUE(through.Open(link));
    ASSERT_TRUE(through.Write("via", 3));
    ASSERT_TRUE(through.Commit());
    struct stat linkInfo {};
    // lstat() describes the link itself; stat() would follow it and report a regular file even if
    // the link had been kept or replaced.
    ASSERT_EQ(lstat(link.c_str(), &linkInfo), 0);
    EXPECT_TRUE(S_ISLNK(linkInfo.st_mode));
    EXPECT_EQ(ReadText(path), "via");

    // Abandoned, or dropped unfinished: nothing changes and nothing is left.
    {
        // Leaves the scope with neither Commit nor Abandon, so the cleanup is up to the
        // destructor.
        AtomicFile dropped;
        ASSERT_TRUE(dropped.Open(path));
        ASSERT_TRUE(dropped.Write("x", 1));
    }
    AtomicFile abandoned;
    ASSERT_TRUE(abandoned.Open(path));
    abandoned.Abandon();
    EXPECT_EQ(ReadText(path), "via");
    EXPECT_TRUE(TestTools::TemporariesOf(TempPath("replace.txt")).empty());
    EXPECT_FALSE(AtomicFile().Open(TempPath("no/such/folder.txt")));
}

TEST(AtomicFile, AFullDiskFailsAndKeepsTheOldFile)
{
    const std::string path = TempPath("full.txt");
    WriteText(path, "old");
    AtomicFile file;
    ASSERT_TRUE(file.Open(path));
    {
        // The limit of 1000 bytes cuts the 4000-byte block short. It ends with this scope, so the
        // failure of Commit below comes from the remembered error and not from a limit still in
        // force.
        TestTools::ScopedFileSizeLimit disk(1000);
        const std::vector<char> block(4000, 'x');
        EXPECT_FALSE(file.Write(block.data(), block.size()));
    }
    EXPECT_TRUE(file.Failed());
    // EFBIG is what the system reports for a write past the file size limit of the process.
    EXPECT_EQ(file.Error(), EFBIG);
    // Later writes that would fit do not hide the failure.
    EXPECT_TRUE(file.Write("y", 1));
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(ReadText(path), "old");
    EXPECT_TRUE(TestTools::TemporariesOf(TempPath("full.txt")).empty());
}

// A reservation is room on disk, never length or bytes: whatever was
// reserved, the file holds just what was written and the room past its end
// is given back; a write that fails after it still keeps the old file.
TEST(AtomicFile, AReservationNeverShowsInTheFile)
{
    const std::string path = TempPath("reserved.bin");
    std::vector<char> bytes(300000);
    // The pattern repeats after 251 bytes, a prime, so it does not line up with disk blocks: a
    // block that was moved, repeated or left zero would show in the comparison. It starts 0, 131,
    // 11 (262 - 251).
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 131 % 251);
    // 8 MiB, far more than the 300000 bytes written, so room that was not given back stands out in
    // the block count.
    const uint64_t kMore = 8u << 20;
    struct Case
    {
        const char* what;
        uint64_t reserve;
        bool viaStream;
    };
    const Case cases[] = {{"none", 0, false},           {"less than written", 4096, false},
                          {"all", bytes.size(), false}, {"more than written", kMore, false},
                          {"more, then a stream", kMore, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteText(path, "old");
        AtomicFile file;
        ASSERT_TRUE(file.Open(path));
        file.Reserve(c.reserve);
        struct stat info {};
        ASSERT_EQ(stat(file.TemporaryPath().c_str(), &info), 0);
        // The reservation may add blocks but must leave the length at 0.
        EXPECT_EQ(info.st_size, 0) << "the size is kept";
        // Bytes written through the stream can still sit in its buffer here, so the size and
        // contents checked after Commit also show that it was flushed.
        if (c.viaStream)
            ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file.Stream()), bytes.size());
        else
            ASSERT_TRUE(file.Write(bytes.data(), bytes.size()));
        ASSERT_TRUE(file.Commit());
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(uint64_t(info.st_size), bytes.size());
        // st_blocks counts units of 512 bytes. The bound is 300000 + 1048576 = 1348576 bytes:
        // enough slack for the file system's own rounding, but well below the 8388608 reserved.
        EXPECT_LT(uint64_t(info.st_blocks) * 512, bytes.size() + (1u << 20)) << "the room past the end is given back";
        EXPECT_EQ(ReadText(path), std::string(bytes.begin(), bytes.end()));
    }

    // Where the file system reserves, the room is there before any write.
    AtomicFile reserving;
    ASSERT_TRUE(reserving.Open(path));
    reserving.Reserve(kMore);
    struct stat info {};
    ASSERT_EQ(stat(reserving.TemporaryPath().c_str(), &info), 0);
    // An unnamed file in the same folder tells whether this file system supports fallocate() with
    // the size kept. Where it does not, the room cannot be expected and the check is skipped.
    const int probe = open(TempPath(".").c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (probe >= 0 && fallocate(probe, FALLOC_FL_KEEP_SIZE, 0, 4096) == 0)
    {
        EXPECT_GE(uint64_t(info.st_blocks) * 512, kMore);
    }
    if (probe >= 0)
        close(probe);

    // A disk that fills after the reservation: the old file stays.
    {
        // Set after the reservation, so the 8 MiB are already requested and it is the write of
        // 300000 bytes that runs into the limit.
        TestTools::ScopedFileSizeLimit disk(100000);
        EXPECT_FALSE(reserving.Write(bytes.data(), bytes.size()));
    }
    EXPECT_FALSE(reserving.Commit());
    // The old file is by now the one committed by the last case of the loop, not the text "old".
    EXPECT_EQ(ReadText(path), std::string(bytes.begin(), bytes.end()));
    EXPECT_TRUE(TestTools::TemporariesOf(path).empty());
}

TEST(AtomicFile, LeftoversOfKilledSavesAreRecognisedAndRemoved)
{
    struct Case
    {
        const char* entry;
        bool temporary;
    };
    // An accepted name is a dot, the file name, three fields and ".tmp". The refused ones lack the
    // dot, have two fields, have a letter in the first field, go on after ".tmp", belong to
    // another file or leave a field empty. The third field may hold letters, as "abc" shows.
    const Case cases[] = {{".song.mid.123.4.abc.tmp", true}, {".song.mid.1.0.0.tmp", true},
                          {"song.mid.123.4.abc.tmp", false}, {".song.mid.123.4.tmp", false},
                          {".song.mid.12x.4.abc.tmp", false}, {".song.mid.123.4.abc.tmp~", false},
                          {".other.mid.123.4.abc.tmp", false}, {".song.mid..4.abc.tmp", false}};
    for (const Case& c : cases)
        EXPECT_EQ(AtomicFile::IsTemporaryOf("song.mid", c.entry), c.temporary) << c.entry;

    const std::string path = TempPath("killed.txt");
    WriteText(path, "old");
    // The save dies inside Write, so no destructor runs and its temporary stays behind.
    ASSERT_TRUE(TestTools::RunKilledByWritePast(1000, [&] {
        AtomicFile file;
        const std::vector<char> block(4000, 'x');
        if (file.Open(path))
            file.Write(block.data(), block.size());
    }));
    EXPECT_EQ(ReadText(path), "old");
    ASSERT_EQ(TestTools::TemporariesOf(TempPath("killed.txt")).size(), 1u);
    // A save of this process still running keeps its temporary.
    AtomicFile running;
    ASSERT_TRUE(running.Open(path));
    // Still one, but another one: Open removed the leftover of the killed save and made its own
    // temporary.
    EXPECT_EQ(TestTools::TemporariesOf(TempPath("killed.txt")).size(), 1u);
    ASSERT_TRUE(running.Write("new", 3));
    // Nothing to remove, as the one temporary left belongs to a running save; the Commit that
    // follows would fail if it had been taken away.
    EXPECT_EQ(AtomicFile::RemoveLeftovers(path), 0u);
    ASSERT_TRUE(running.Commit());
    EXPECT_EQ(ReadText(path), "new");
    EXPECT_TRUE(TestTools::TemporariesOf(TempPath("killed.txt")).empty());
}

TEST(AtomicFile, ChunkedFilesAreOpenedCloseOnExec)
{
    using namespace VFoundation;
    const std::string path = TempPath("cloexec.bin");
    {
        VAIFile writer;
        ASSERT_TRUE(writer.Open(path.c_str(), kAIFileWrite));
        ASSERT_TRUE(writer.Write("abcd", 4));
        // The descriptor is the temporary's, beside the target.
        const std::vector<bool> flags = CloseOnExecOf(TempPath("."));
        // Without this the loop below would pass on an empty list.
        ASSERT_FALSE(flags.empty());
        for (bool flag : flags)
            EXPECT_TRUE(flag);
        ASSERT_TRUE(writer.Close());
    }
    VAIFile reader;
    ASSERT_TRUE(reader.Open(path.c_str(), kAIFileRead));
    const std::vector<bool> flags = CloseOnExecOf(path);
    // Exactly one descriptor: the reader's. The writer's must be gone after Close.
    ASSERT_EQ(flags.size(), 1u);
    EXPECT_TRUE(flags[0]);
}
