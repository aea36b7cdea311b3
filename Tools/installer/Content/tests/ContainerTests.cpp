// The sample container: the layout byte for byte, random-access reads by
// index step, and a reader that refuses every inconsistent file.
#include "InstallerContentLibrary.h"
#include "SaveFaults.h"
#include "ToolRunner.h"
#include "VException.h"
#include "VSound.h"
#include "VSoundIOZOQLAC.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <vector>

using namespace VAudio;
using VFoundation::MakeRef;
using VFoundation::VException;

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the most significant byte first whatever the host's byte order; 8192 becomes 00 00 20
// 00.
void PutBE32(Bytes& b, uint32_t v)
{
    b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

// Copies exactly four characters and no terminator, so a shorter name has to carry its padding, as
// "fmt " does.
void PutId(Bytes& b, const char* id)
{
    b.insert(b.end(), id, id + 4);
}

// Widens the bytes to uint32_t before shifting, since a byte of 0x80 or more shifted by 24 as a
// plain int would reach the sign bit. There is no range check: at + 3 must lie inside the vector.
uint32_t GetBE32(const Bytes& b, size_t at)
{
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | uint32_t(b[at + 3]);
}

// Overwrites four bytes in place and leaves the size alone, so positions worked out on the
// undamaged file still hold after an edit.
void SetBE32(Bytes& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v >> 24);
    b[at + 1] = uint8_t(v >> 16);
    b[at + 2] = uint8_t(v >> 8);
    b[at + 3] = uint8_t(v);
}

// A 24-bit-in-32 buffer of drum-like content: a decaying noisy hit per
// channel, silence in the middle, a ramp at the end.
VObjectRef<VAudioBuffer> Content(unsigned channels, unsigned frames, float rate = 44100.0f)
{
    VObjectRef<VAudioBuffer> buffer = VAudioBuffer::NewTyped();
    buffer->Init(VAudioBuffer::kAudioFormatInt, channels, frames, rate, 32, true, 0, true);
    // The seed depends on the shape alone, so two calls with the same channels and frames give the
    // same samples: 2 channels of 20,000 frames seed with 22000.
    std::mt19937 random(channels * 1000 + frames);
    int32_t* s = buffer->MutableChanDataAsInt32s(0);
    // With 20,000 frames, frames / 3 is 6666: frames 0 to 6665 hold noise, 6666 to 13332 silence,
    // and the ramp runs from 13333 to the end.
    for (unsigned f = 0; f < frames; ++f)
        for (unsigned c = 0; c < channels; ++c)
        {
            int32_t v = 0;
            if (f < frames / 3)
                v = int32_t((int64_t(random() % 16000001) - 8000000) * (frames / 3 - f) / (frames / 3 + 1));
            else if (f > 2 * frames / 3)
                v = int32_t(f * 37 + c * 1000) % 8000000;
            // Values stay within 8,000,000 either way, below 2^23, so they fit 24 bits and the
            // shift leaves the low byte zero. That is why storing 24 bits loses nothing and reads
            // can be compared exactly. The shift is done unsigned because v may be negative.
            s[size_t(f) * channels + c] = int32_t(uint32_t(v) << 8);
        }
    return buffer;
}

// The file as the layout describes it, assembled from the frame coder.
Bytes AssembleContainer(const VAudioBuffer& buffer, unsigned blockSize)
{
    const unsigned channels = buffer.GetChannelCount();
    const unsigned length = buffer.GetLengthInSampleFrames();
    const int32_t* s = buffer.ChanDataAsInt32s(0);
    Bytes data;
    std::vector<uint32_t> offsets;
    // One scratch frame of the largest possible size serves the whole loop; only the bytes
    // EncodeFrame reports as used are copied out of it.
    std::vector<uint8_t> frame(ZOQLAC::MaxFrameBytes(blockSize, channels));
    for (unsigned first = 0; first < length; first += blockSize)
    {
        // Records where the coming frame starts, relative to the data body, so this has to happen
        // before the frame is appended. It relies on the block size dividing 8192: with blocks of
        // 64, every 128th frame gets an entry.
        if (first % 8192 == 0)
            offsets.push_back(uint32_t(data.size()));
        // The last frame may be short. 20,000 frames in blocks of 64 leave 32 for the 313th, and
        // the coder still gets the full block size beside that count.
        const unsigned n = std::min(blockSize, length - first);
        const size_t used =
            ZOQLAC::EncodeFrame(s + size_t(first) * channels, blockSize, n, channels, frame.data(), true);
        data.insert(data.end(), frame.begin(), frame.begin() + long(used));
    }
    // The chunks are built apart first, because the outer header needs their total length.
    Bytes inner;
    PutId(inner, "fmt ");
    PutBE32(inner, 16);
    // The samples sit in 32-bit words, but the stored depth is capped at 24.
    PutBE32(inner, std::min(buffer.GetBitDepth(), 24u));
    PutBE32(inner, channels);
    PutBE32(inner, length);
    // The cast drops the fraction, so 22050.75 is stored as 22050.
    PutBE32(inner, uint32_t(buffer.GetSampleRate()));
    PutId(inner, "Indx");
    // The body is the step, the count and four bytes per offset: three offsets make 20 bytes.
    PutBE32(inner, uint32_t(8 + 4 * offsets.size()));
    PutBE32(inner, 8192);
    PutBE32(inner, uint32_t(offsets.size()));
    for (uint32_t o : offsets)
        PutBE32(inner, o);
    PutId(inner, "data");
    PutBE32(inner, uint32_t(data.size()));
    inner.insert(inner.end(), data.begin(), data.end());
    Bytes file;
    PutId(file, "ZOQC");
    // The outer length leaves out its own eight-byte header, so it is the file size minus 8.
    PutBE32(file, uint32_t(inner.size()));
    file.insert(file.end(), inner.begin(), inner.end());
    return file;
}

std::string Path(const std::string& name)
{
    return TestTools::TempPath(name);
}

// SetUp runs before each test, so several tests in one process call InitializeInstallerContent
// more than once.
class Container : public ::testing::Test
{
protected:
    void SetUp() override { InitializeInstallerContent(); }
};

} // namespace

// The expected file is built with the library's own EncodeFrame, so the comparison fixes chunk
// order, lengths, index and the cutting into frames, but does not spell out the coded bits.
TEST_F(Container, WrittenFileMatchesTheLayoutByteForByte)
{
    // 20,000 stereo frames: 313 frames of 64, index entries before frames
    // 0, 128 and 256.
    VObjectRef<VAudioBuffer> buffer = Content(2, 20000);
    const std::string path = Path("layout.zoqlac");
    VSoundIOZOQLAC io;
    ASSERT_TRUE(io.Write(*buffer, path.c_str(), 64));
    const Bytes written = TestTools::ReadBytes(path);
    const Bytes expected = AssembleContainer(*buffer, 64);
    EXPECT_EQ(written.size(), expected.size()); // no pad byte after odd bodies
    EXPECT_TRUE(written == expected);

    ASSERT_TRUE(io.Open(path.c_str()));
    EXPECT_TRUE(io.IsInitialized());
    EXPECT_EQ(io.GetFileBitsPerSample(), 24u);
    EXPECT_EQ(io.GetChannelCount(), 2u);
    EXPECT_EQ(io.GetChannelCountMemory(), 2u);
    EXPECT_EQ(io.GetLengthInSampleFrames(), 20000u);
    EXPECT_EQ(io.GetSampleRate(), 44100.0f);
    EXPECT_EQ(io.GetFrameIndex().GetCount(), 3u);
    EXPECT_TRUE(io.Close());

    // Through the sound interface, with the rate truncated; other block sizes.
    VObjectRef<VAudioBuffer> odd = Content(3, 1000, 22050.75f);
    // SaveToFile takes no block size, so comparing with a container of 64-frame blocks also fixes
    // the size it uses. The 1000 frames make 15 full blocks and one of 40.
    VSound sound;
    sound.SetAudioBuffer(odd);
    ASSERT_TRUE(io.SaveToFile(Path("sound.zoqlac").c_str(), sound, VAudioBuffer::kAudioFormatInt, 24));
    EXPECT_TRUE(TestTools::ReadBytes(Path("sound.zoqlac")) == AssembleContainer(*odd, 64));
    for (unsigned blockSize : {16u, 32u, 128u})
    {
        // Writes over the file already at this path, so bytes left from an earlier, longer one
        // would show up as a mismatch.
        ASSERT_TRUE(io.Write(*buffer, path.c_str(), blockSize));
        EXPECT_TRUE(TestTools::ReadBytes(path) == AssembleContainer(*buffer, blockSize)) << blockSize;
    }
}

TEST_F(Container, ReadsAtEveryIndexStepReturnTheSourceFrames)
{
    const unsigned channels = 2, length = 20000;
    VObjectRef<VAudioBuffer> buffer = Content(channels, length);
    const int32_t* source = buffer->ChanDataAsInt32s(0);
    const std::string path = Path("reads.zoqlac");
    VSoundIOZOQLAC io;
    ASSERT_TRUE(io.Write(*buffer, path.c_str(), 64));
    ASSERT_TRUE(io.Open(path.c_str()));

    struct Read
    {
        uint32_t start, count, delivered;
    };
    // 8193 frames from 8192 end one frame past the next index entry, and 16384 + 3616 is exactly
    // the end. Requests past the end are cut to what exists: 5000 from 16384 deliver 3616.
    const Read reads[] = {{0, 100, 100},        {0, 8192, 8192},         {8192, 100, 100},
                          {8192, 8192, 8192},   {8192, 8193, 8193},      {16384, 3616, 3616},
                          {16384, 5000, 3616},  {0, 20000, 20000},       {0, 30000, 20000}};
    for (const Read& r : reads)
    {
        // The filler 77 separates samples the reader set to zero from ones it never touched.
        std::vector<int32_t> out(size_t(r.count) * channels, 77);
        ISoundIO::Statistics statistics;
        ASSERT_EQ(io.ReadInt32s(r.start, r.count, out.data(), &statistics), r.delivered) << r.start << "+" << r.count;
        for (size_t i = 0; i < size_t(r.delivered) * channels; ++i)
            ASSERT_EQ(out[i], source[size_t(r.start) * channels + i]) << r.start << "+" << r.count << " at " << i;
        // The part of the request beyond the end must be zeroed: 5000 frames asked and 3616
        // delivered leave 2768 stereo samples to check.
        for (size_t i = size_t(r.delivered) * channels; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0);
        EXPECT_GE(statistics.readSeconds, 0.0);
    }
    // The other forms convert the same samples.
    std::vector<float> floats(200);
    std::vector<int16_t> shorts(200);
    ASSERT_EQ(io.ReadFloat32s(8192, 100, floats.data(), nullptr), 100u);
    ASSERT_EQ(io.ReadInt16s(8192, 100, shorts.data(), nullptr), 100u);
    for (size_t i = 0; i < 200; ++i)
    {
        // Dividing by 2^31 maps the 32-bit range to -1 up to just under 1.
        EXPECT_NEAR(floats[i], source[8192 * 2 + i] / 2147483648.0, 1e-6);
        // The 16-bit form keeps the top half of the word without rounding, so -256 becomes -1, not
        // 0.
        EXPECT_EQ(shorts[i], int16_t(source[8192 * 2 + i] >> 16));
    }

    // Only multiples of 8192 within the index.
    std::vector<int32_t> out(200);
    // 100 and 8191 are not multiples of the step. 24576 and 40960 are, but they would be entries 3
    // and 5, and 20,000 frames have only entries 0 to 2.
    for (uint32_t start : {100u, 8191u, 24576u, 40960u})
        EXPECT_EQ(io.ReadInt32s(start, 100, out.data(), nullptr), 0u) << start;
    EXPECT_EQ(io.ReadInt32s(0, 0, out.data(), nullptr), 0u);
}

TEST_F(Container, UnknownChunksAreSkippedAndForeignFilesRefused)
{
    VObjectRef<VAudioBuffer> buffer = Content(1, 9000);
    const Bytes good = AssembleContainer(*buffer, 64);
    VSoundIOZOQLAC io;

    // An extra chunk between "fmt " and "Indx" (odd length, no pad).
    Bytes extra(good.begin(), good.begin() + 32);
    PutId(extra, "note");
    PutBE32(extra, 5);
    extra.insert(extra.end(), {'h', 'e', 'l', 'l', 'o'});
    extra.insert(extra.end(), good.begin() + 32, good.end());
    // The outer length must grow by the new chunk's 4 + 4 + 5 bytes. The chunks after it now start
    // at an odd position.
    SetBE32(extra, 4, GetBE32(extra, 4) + 13);
    TestTools::WriteBytes(Path("extra.zoqlac"), extra);
    ASSERT_TRUE(io.Open(Path("extra.zoqlac").c_str()));
    std::vector<int32_t> out(100);
    // Index offsets count from the data body, so they stay right although the body moved; the
    // reader has to find it by walking the chunks. Frame 8291 lies in the ramp, so a zeroed buffer
    // would not pass.
    ASSERT_EQ(io.ReadInt32s(8192, 100, out.data(), nullptr), 100u);
    EXPECT_EQ(out[99], buffer->ChanDataAsInt32s(0)[8192 + 99]);

    Bytes foreign = good;
    foreign[3] = 'X';
    TestTools::WriteBytes(Path("foreign.zoqlac"), foreign);
    // A wrong identifier returns false, and the object drops the file it had open before; reads
    // then deliver nothing.
    EXPECT_FALSE(io.Open(Path("foreign.zoqlac").c_str()));
    EXPECT_FALSE(io.IsInitialized());
    EXPECT_EQ(io.ReadInt32s(0, 100, out.data(), nullptr), 0u);
    EXPECT_TRUE(io.Close()); // a file was opened before

    // A file that does not exist throws, unlike one that exists but is refused.
    EXPECT_THROW(io.Open(Path("missing.zoqlac").c_str()), VException);
    EXPECT_TRUE(io.SupportsFilesWithExtension("zoqlac"));
    // The argument is the bare extension in lower case, not a file name.
    EXPECT_FALSE(io.SupportsFilesWithExtension("a.zoqlac"));
    EXPECT_FALSE(io.SupportsFilesWithExtension("ZOQLAC"));
    EXPECT_EQ(VSoundIOZOQLAC().Close(), false);
    EXPECT_EQ(ISoundIO::FindSoundIOClassThatSupportsFile("kit/snare.zoqlac"), VSoundIOZOQLAC::TheClass());
}

TEST_F(Container, ReaderTrustsNothingItReads)
{
    // 9000 mono frames: "fmt " body at 16, "Indx" header at 32 (step at 40,
    // count at 44, offsets at 48 and 52), "data" header at 56, body at 64.
    VObjectRef<VAudioBuffer> buffer = Content(1, 9000);
    const Bytes good = AssembleContainer(*buffer, 64);
    // Confirms the positions listed above before any damage relies on them; 9000 frames need
    // entries for 0 and 8192.
    ASSERT_EQ(GetBE32(good, 44), 2u);
    const uint32_t dataLength = GetBE32(good, 60);
    // The position in the file of the coded frame that starts at sample frame 8192.
    const size_t secondFrame = 64 + GetBE32(good, 52);

    // Open checks lengths, counts and offsets; damage inside coded frames only shows when they are
    // decoded, which is what the flag separates.
    struct Case
    {
        const char* name;
        std::function<void(Bytes&)> damage;
        bool opens; // reads at 0 and 8192 then fail instead
    };
    // Several values sit on a limit. A count of 0x40000000 times 4 wraps to 0 in 32 bits, a second
    // offset of 0 equals the first and still counts as falling, and an offset equal to the data
    // length is already outside. The case that drops 7 bytes lowers both lengths too, so only the
    // last frame is short.
    const Case cases[] = {
        {"outer length past the file", [](Bytes& b) { SetBE32(b, 4, GetBE32(b, 4) + 1); }, false},
        {"inner length past the outer", [](Bytes& b) { SetBE32(b, 60, GetBE32(b, 60) + 1); }, false},
        {"no channels", [](Bytes& b) { SetBE32(b, 20, 0); }, false},
        {"256 channels", [](Bytes& b) { SetBE32(b, 20, 256); }, false},
        {"short fmt", [](Bytes& b) { SetBE32(b, 12, 12); }, false},
        {"index count larger than its chunk", [](Bytes& b) { SetBE32(b, 44, 0x40000000); }, false},
        {"index count for another length", [](Bytes& b) { SetBE32(b, 24, 20000); }, false},
        {"index count one short", [](Bytes& b) { SetBE32(b, 44, 1); }, false},
        {"index step not 8192", [](Bytes& b) { SetBE32(b, 40, 4096); }, false},
        {"first offset not 0", [](Bytes& b) { SetBE32(b, 48, 1); }, false},
        {"offsets falling", [](Bytes& b) { SetBE32(b, 52, 0); }, false},
        {"offset past the data", [dataLength](Bytes& b) { SetBE32(b, 52, dataLength); }, false},
        {"no data chunk", [](Bytes& b) { b[56] = 'x'; }, false},
        {"frame with another channel count", [secondFrame](Bytes& b) { b[secondFrame] = 2; }, true},
        {"block size table past the bytes", [](Bytes& b) { b.resize(b.size() - 7); SetBE32(b, 4, GetBE32(b, 4) - 7); SetBE32(b, 60, GetBE32(b, 60) - 7); }, true},
        {"block of another size inside", [secondFrame](Bytes& b) { b[secondFrame + 1] ^= 0xC0; }, true},
    };
    for (const Case& c : cases)
    {
        Bytes bad = good;
        c.damage(bad);
        const std::string path = Path("bad.zoqlac");
        TestTools::WriteBytes(path, bad);
        VSoundIOZOQLAC io;
        ASSERT_EQ(io.Open(path.c_str()), c.opens) << c.name;
        std::vector<int32_t> out(9000, 5);
        // 8192 + 808 reaches the last frame, so the read meets damage in the second step or at the
        // end.
        EXPECT_EQ(io.ReadInt32s(8192, 808, out.data(), nullptr), 0u) << c.name;
        // In the cases that open, the frames before 8192 are intact, yet the result must be 0: a
        // read that fails part way reports no partial count.
        EXPECT_EQ(io.ReadInt32s(0, 9000, out.data(), nullptr), 0u) << c.name;
    }
}

TEST_F(Container, WriteRefusesWhatItCannotStoreAndLeavesNoPartialFile)
{
    VSoundIOZOQLAC io;
    VObjectRef<VAudioBuffer> buffer = Content(2, 50000);
    const std::string path = Path("refused.zoqlac");
    // 48 does not divide 8192, so no frame would start at the second index entry.
    EXPECT_FALSE(io.Write(*buffer, path.c_str(), 48));
    VAudioBuffer floats;
    floats.Init(VAudioBuffer::kAudioFormatFloat, 2, 100, 44100, 32, true, 0, true);
    EXPECT_FALSE(io.Write(floats, path.c_str(), 64));
    VAudioBuffer planar;
    planar.Init(VAudioBuffer::kAudioFormatInt, 2, 100, 44100, 32, false, 0, true);
    EXPECT_FALSE(io.Write(planar, path.c_str(), 64));
    EXPECT_FALSE(io.Write(*buffer, Path("no/such/folder/x.zoqlac").c_str(), 64));
    // Nothing earlier in this test wrote to this path, so a file here could only come from a
    // refused write.
    EXPECT_FALSE(std::filesystem::exists(path));

    // A disk that fills half-way: false, and nothing at the path.
    {
        // The limit covers this block only, because the empty container below has to be written to
        // the same path.
        TestTools::ScopedFileSizeLimit limit(4096);
        EXPECT_FALSE(io.Write(*buffer, path.c_str(), 64));
    }
    EXPECT_FALSE(std::filesystem::exists(path));

    // An empty buffer is a valid, empty container.
    VAudioBuffer empty;
    empty.Init(VAudioBuffer::kAudioFormatInt, 1, 0, 48000, 32, true, 0, true);
    ASSERT_TRUE(io.Write(empty, path.c_str(), 64));
    ASSERT_TRUE(io.Open(path.c_str()));
    EXPECT_EQ(io.GetLengthInSampleFrames(), 0u);
    std::vector<int32_t> out(10);
    // Start 0 is normally a legal position; with no frames stored it delivers none.
    EXPECT_EQ(io.ReadInt32s(0, 10, out.data(), nullptr), 0u);
}
