/*
 * Checks the chunked file class from both ends: bytes it writes are compared with layouts spelled
 * out by hand, then read back through the same class. A chunk is a four-character id and a 32-bit
 * length followed by its body, and chunks nest. On writing, OpenChunk and CloseChunk must pair up,
 * since the length is known only at the close; on reading, ReadChunkHeader enters a chunk and
 * CloseChunk leaves it. The flags given to Open choose byte order, padding and bounds checks, so a
 * reader has to repeat the writer's order and padding. Failures return false and leave their
 * reason in lastError.
 */
#include "VAIFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

using namespace VFoundation;

namespace {

// The folder must already exist. File names are fixed, so two tests that need different contents
// must use different names.
std::string TempPath(const char* name)
{
    const char* root = std::getenv("TORVA_TEST_ROOT");
    return std::string(root ? root : "/tmp") + "/" + name;
}

// A file that cannot be opened gives an empty vector, which then fails the comparison in the
// caller.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// RIFF { "WAVE", data { 3 bytes } } in the given byte order, padded.
std::string WriteExample(bool littleEndian)
{
    const std::string path = TempPath(littleEndian ? "example-le.riff" : "example-be.riff");
    VAIFile file;
    // EXPECT and not ASSERT: the ASSERT macros return without a value, which does not compile in a
    // function that returns a string.
    EXPECT_TRUE(file.Open(path.c_str(), kAIFileWrite | kAIFilePadToEven | (littleEndian ? kAIFileLittleEndian : 0)));
    EXPECT_TRUE(file.OpenChunk("RIFF"));
    EXPECT_TRUE(file.Write("WAVE", 4));
    EXPECT_TRUE(file.OpenChunk(AIFileFourCC("data")));
    // Three single bytes make the length odd, which is what brings the padding into play.
    file << static_cast<unsigned char>(1) << static_cast<unsigned char>(2) << static_cast<unsigned char>(3);
    // Closes the data chunk: its length field gets 3, while a fourth byte of zero is added to
    // reach an even position.
    EXPECT_TRUE(file.CloseChunk());
    EXPECT_TRUE(file.CloseChunk());
    EXPECT_TRUE(file.Close());
    return path;
}

} // namespace

TEST(ChunkFile, ExampleLayoutIsWrittenByteForByteInBothOrders)
{
    // The RIFF length 16 is 4 for "WAVE", 8 for the inner header, 3 data bytes and 1 pad byte. The
    // data length stays 3: the pad byte counts for the enclosing chunk but not for its own.
    const std::vector<uint8_t> le = {'R', 'I', 'F', 'F', 16, 0, 0, 0, 'W', 'A', 'V', 'E',
                                     'd', 'a', 't', 'a', 3, 0, 0, 0, 1, 2, 3, 0};
    // The byte order changes the length fields alone; ids and data bytes stay as they are.
    const std::vector<uint8_t> be = {'R', 'I', 'F', 'F', 0, 0, 0, 16, 'W', 'A', 'V', 'E',
                                     'd', 'a', 't', 'a', 0, 0, 0, 3, 1, 2, 3, 0};
    EXPECT_EQ(FileBytes(WriteExample(true)), le);
    EXPECT_EQ(FileBytes(WriteExample(false)), be);
}

TEST(ChunkFile, ExampleReadsBackWithChunkAccounting)
{
    for (bool littleEndian : {true, false})
    {
        SCOPED_TRACE(littleEndian ? "little-endian" : "big-endian");
        const std::string path = WriteExample(littleEndian);
        VAIFile file;
        ASSERT_TRUE(file.Open(path.c_str(), kAIFileRead | kAIFileChunkSafe | kAIFilePadToEven |
                                                (littleEndian ? kAIFileLittleEndian : 0)));
        uint32_t id = 0, length = 0;
        ASSERT_TRUE(file.ReadChunkHeader(&id, &length));
        EXPECT_EQ(id, AIFileFourCC("RIFF"));
        EXPECT_EQ(length, 16u);
        char form[4];
        ASSERT_TRUE(file.Read(form, 4));
        EXPECT_EQ(std::string(form, 4), "WAVE");
        ASSERT_TRUE(file.ReadChunkHeader(&id, &length));
        EXPECT_EQ(id, AIFileFourCC("data"));
        EXPECT_EQ(length, 3u);

        // An int needs 4 bytes and the chunk has 3 left. The read gives 0 and takes nothing, so
        // the three bytes are still there for the chars below.
        int tooWide = 77;
        file >> tooWide;
        EXPECT_EQ(tooWide, 0);
        EXPECT_EQ(file.ChunkRemaining(), 3u);

        char a = 0, b = 0, c = 0;
        file >> a >> b >> c;
        EXPECT_EQ(a, 1);
        EXPECT_EQ(b, 2);
        EXPECT_EQ(c, 3);
        EXPECT_EQ(file.ChunkRemaining(), 0u);
        // A refused read clears the buffer, so the 9 turns into 0 and no stale value looks like
        // data.
        char past = 9;
        EXPECT_FALSE(file.Read(&past, 1));
        EXPECT_EQ(past, 0);

        EXPECT_TRUE(file.CloseChunk());
        // Headers and form type take bytes 0 to 19 and the data 20 to 22; closing also skips the
        // pad byte at 23.
        EXPECT_EQ(file.GetPos(), 24);
        // 4 bytes of form type plus 3 + 1 + 8 for the closed data chunk.
        EXPECT_EQ(file.ChunkRemaining(), 0u);
        // Still the length of the data chunk just closed, not the 16 of the RIFF chunk that is
        // current again.
        EXPECT_EQ(file.GetChunkLength(), 3u);
        EXPECT_TRUE(file.CloseChunk());
        EXPECT_EQ(file.GetDepth(), 0u);
    }
}

TEST(ChunkFile, StringsBoolsAndNumbersRoundTrip)
{
    const std::string path = TempPath("typed.bin");
    {
        VAIFile file;
        ASSERT_TRUE(file.Open(path.c_str(), kAIFileWrite));
        ASSERT_TRUE(file.OpenChunk("TEST"));
        // A null string is written like an empty one.
        file << "ab" << static_cast<const char*>(nullptr);
        file << static_cast<unsigned char>(0x80) << static_cast<unsigned char>(1);
        file << static_cast<short>(-2) << 0x12345678 << 1.5f << -2.25 << 0x1122334455667788L;
        ASSERT_TRUE(file.CloseChunk());
        ASSERT_TRUE(file.Close());
    }
    const std::vector<uint8_t> bytes = FileBytes(path);
    ASSERT_GE(bytes.size(), 15u);
    // Skips the 8-byte chunk header. "ab" is stored as a big-endian 16-bit count of 3, the two
    // letters and their terminator; the null string starts with a count of 1, and its terminator
    // is the next byte, outside this slice.
    const std::vector<uint8_t> strings(bytes.begin() + 8, bytes.begin() + 15);
    EXPECT_EQ(strings, (std::vector<uint8_t>{0, 3, 'a', 'b', 0, 0, 1}));

    VAIFile file;
    ASSERT_TRUE(file.Open(path.c_str(), kAIFileRead | kAIFileChunkSafe));
    uint32_t id, length;
    ASSERT_TRUE(file.ReadChunkHeader(&id, &length));
    char* text = nullptr;
    file >> text;
    ASSERT_NE(text, nullptr);
    // The three stored bytes include a terminator, and the reader adds one more, hence four bytes
    // to compare.
    EXPECT_EQ(std::string(text, 4), std::string("ab\0\0", 4));
    // 2 bytes of count and 3 of text have been taken.
    EXPECT_EQ(file.ChunkRemaining(), length - 5u);
    file >> text;
    EXPECT_STREQ(text, "");
    // The caller owns the buffer that the string read hands out and frees it with delete[].
    delete[] text;
    bool high = true, one = false;
    // Reads the bytes 0x80 and 1 as bools. The first gives false, so being nonzero does not make a
    // byte true.
    file >> high >> one;
    EXPECT_FALSE(high);
    EXPECT_TRUE(one);
    short s = 0;
    int i = 0;
    float f = 0;
    double d = 0;
    long l = 0;
    file >> s >> i >> f >> d >> l;
    EXPECT_EQ(s, -2);
    EXPECT_EQ(i, 0x12345678);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, -2.25);
    EXPECT_EQ(l, 0x1122334455667788L);
    EXPECT_EQ(file.ChunkRemaining(), 0u);
    // A second argument of 1 counts from the start of the file, unlike SEEK_CUR in the C library;
    // 0 moves on from the current position.
    EXPECT_TRUE(file.Seek(0, 1));
    EXPECT_EQ(file.GetPos(), 0);
}

TEST(ChunkFile, NestingIsLimitedOnWriteAndRead)
{
    const std::string path = TempPath("deep.bin");
    {
        VAIFile file;
        ASSERT_TRUE(file.Open(path.c_str(), kAIFileWrite));
        for (int i = 0; i < 16; ++i)
            ASSERT_TRUE(file.OpenChunk("LIST"));
        // A refused OpenChunk must not leave half a header behind, so the position has to stay the
        // same.
        const int64_t before = file.GetPos();
        EXPECT_FALSE(file.OpenChunk("LIST"));
        EXPECT_EQ(file.lastError, kAIFileErrTooDeep);
        EXPECT_EQ(file.GetPos(), before);
        // One more level inside the deepest chunk, so the file nests 17 deep.
        EXPECT_TRUE(file.Write("LIST\0\0\0\0", 8));
        for (int i = 0; i < 16; ++i)
            ASSERT_TRUE(file.CloseChunk());
        EXPECT_FALSE(file.CloseChunk());
        EXPECT_EQ(file.lastError, kAIFileErrNoChunk);
        EXPECT_TRUE(file.Close());
    }
    VAIFile file;
    ASSERT_TRUE(file.Open(path.c_str(), kAIFileRead | kAIFileChunkSafe));
    uint32_t id, length;
    // Each header is entered without closing the one before, which takes the reader to depth 16.
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(file.ReadChunkHeader(&id, &length));
    // The seventeenth header does exist in the file, so the refusal comes from the depth limit and
    // not from the end of the data.
    EXPECT_FALSE(file.ReadChunkHeader(&id, &length));
    EXPECT_EQ(file.lastError, kAIFileErrTooDeep);
    EXPECT_EQ(file.GetDepth(), 16u);
}

TEST(ChunkFile, OpenAndCloseFailures)
{
    VAIFile file;
    EXPECT_FALSE(file.Open(nullptr, kAIFileRead));
    EXPECT_EQ(file.lastError, kAIFileErrNullPath);
    EXPECT_FALSE(file.Open("", kAIFileRead));
    EXPECT_EQ(file.lastError, kAIFileErrOpen);
    EXPECT_FALSE(file.Open(TempPath("missing.bin").c_str(), kAIFileRead));
    EXPECT_EQ(file.lastError, kAIFileErrOpen);
    // None of the failed opens above may leave the object open, so there is nothing to close.
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(file.lastError, kAIFileErrNotOpen);
    EXPECT_EQ(file.GetPos(), -1);
}

// A FIFO, a folder or a device named like a sound is refused at once: a
// blocking open of a FIFO with no writer would never return.
TEST(ChunkFile, ReadingRefusesAnythingButARegularFile)
{
    // mkfifo() and mkdir() fail on existing names, so remains of an earlier run are removed first.
    const std::string fifo = TempPath("pipe.wav"), folder = TempPath("folder.wav");
    ::unlink(fifo.c_str());
    ::rmdir(folder.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    // /dev/null can be opened and read like a file, so its refusal has to come from a check of the
    // file type.
    for (const std::string& path : {fifo, folder, std::string("/dev/null")})
    {
        VAIFile file;
        EXPECT_FALSE(file.Open(path.c_str(), kAIFileRead)) << path;
        EXPECT_EQ(file.lastError, kAIFileErrOpen) << path;
        EXPECT_FALSE(file.IsOpen()) << path;
    }
    ::unlink(fifo.c_str());
    ::rmdir(folder.c_str());
}

TEST(ChunkFile, TruncatedHeaderIsRefused)
{
    const std::string path = TempPath("short.bin");
    // A whole id but only two of the four length bytes.
    WriteBytes(path, {'R', 'I', 'F', 'F', 1, 2});
    VAIFile file;
    ASSERT_TRUE(file.Open(path.c_str(), kAIFileRead | kAIFileChunkSafe | kAIFileLittleEndian));
    uint32_t id = 5, length = 6;
    EXPECT_FALSE(file.ReadChunkHeader(&id, &length));
    // The outputs keep their values when the header is incomplete, unlike the buffer of a failed
    // Read, which is cleared.
    EXPECT_EQ(id, 5u);
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(file.GetDepth(), 0u);
}

TEST(ChunkFile, LengthPastFourGiBFailsInsteadOfWrapping)
{
    const std::string path = TempPath("huge.bin");
    VAIFile file;
    ASSERT_TRUE(file.Open(path.c_str(), kAIFileWrite | kAIFileLittleEndian));
    ASSERT_TRUE(file.OpenChunk("RIFF"));
    // A sparse hole takes no disk space.
    ASSERT_TRUE(file.Seek(int64_t(0x100000000), 0));
    // The body is now 0x100000000 + 1 bytes, as the seek started right after the header. Cut to 32
    // bits, that length would be written as 1.
    ASSERT_TRUE(file.Write8Bit(0));
    EXPECT_FALSE(file.CloseChunk());
    EXPECT_EQ(file.lastError, kAIFileErrTooLong);
    // The chunk is left even though its close failed.
    EXPECT_EQ(file.GetDepth(), 0u);
    file.Close();
    std::remove(path.c_str());
}
