// FLAC content through libFLAC: our saves decode back exactly, files the
// flac tool made from sox's WAV files decode to sox's samples, damaged
// streams fail, and the decode's buffer rules.
#include "InstallerContentLibrary.h"
#include "SaveFaults.h"
#include "SoxProbe.h"
#include "ToolRunner.h"
#include "VSound.h"
#include "VSoundIOFLAC.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace VAudio;
using VFoundation::MakeRef;

namespace {

std::string Path(const std::string& name)
{
    return TestTools::TempPath(name);
}

// Reads the whole file into memory first, so the decode tests that use this take the path through
// DecodeFromData rather than the one through a file descriptor.
VObjectRef<VData> Load(const std::string& path)
{
    const std::vector<uint8_t> bytes = TestTools::ReadBytes(path);
    return MakeRef<VData>(bytes.data(), bytes.size());
}

// An integer buffer of a fixed shape. As a decode's destination, its frame count is the room on
// offer, not the length expected back.
VObjectRef<VAudioBuffer> IntBuffer(unsigned channels, unsigned frames, unsigned bits, float rate = 44100.0f,
                                   bool interleaved = true)
{
    VObjectRef<VAudioBuffer> buffer = VAudioBuffer::NewTyped();
    buffer->Init(VAudioBuffer::kAudioFormatInt, channels, frames, rate, bits, interleaved, 0, true);
    return buffer;
}

// Random full-range samples of the given depth, written into the buffer;
// returns them interleaved.
std::vector<int32_t> Fill(VAudioBuffer& buffer, unsigned seed)
{
    // The seed fixes the whole sequence, so a failing comparison fails the same way on the next
    // run.
    std::mt19937 random(seed);
    const unsigned channels = buffer.GetChannelCount(), frames = buffer.GetLengthInSampleFrames();
    const unsigned bits = buffer.GetBitDepth();
    std::vector<int32_t> values(size_t(channels) * frames);
    for (unsigned f = 0; f < frames; ++f)
        for (unsigned c = 0; c < channels; ++c)
        {
            // The shift up and the cast drop the bits above the depth, and the signed shift back
            // extends the sign. At 16 bits the low half 0x8000 becomes -32768 and 0xFFFF becomes
            // -1; at 32 bits both shifts are 0.
            const int32_t v = int32_t(random() << (32 - bits)) >> (32 - bits);
            values[size_t(f) * channels + c] = v;
            // The step between a channel's samples comes from the buffer, so one loop fills
            // interleaved and planar layouts alike. The position counts samples, not bytes.
            const uint64_t at = uint64_t(f) * buffer.GetSampleInterleaveStepForChan(c);
            if (bits == 16)
                buffer.MutableChanDataAsInt16s(c)[at] = int16_t(v);
            else if (bits == 24)
            {
                // 24-bit samples are packed three bytes each, lowest byte first, hence the factor
                // 3: -2 is stored as FE FF FF.
                uint8_t* p = reinterpret_cast<uint8_t*>(buffer.MutableChanDataAsInt8s(c)) + at * 3;
                p[0] = uint8_t(v);
                p[1] = uint8_t(v >> 8);
                p[2] = uint8_t(v >> 16);
            }
            else
                buffer.MutableChanDataAsInt32s(c)[at] = v;
        }
    return values;
}

// The depth of 24 passed here does not decide the stream's: the first test saves buffers of 16, 24
// and 32 bits through this and reads those same depths back.
bool Save(VSoundIOFLAC& flac, const VObjectRef<VAudioBuffer>& buffer, const std::string& path)
{
    VSound sound;
    sound.SetAudioBuffer(buffer);
    return flac.SaveToFile(path.c_str(), sound, VAudioBuffer::kAudioFormatInt, 24);
}

// Runs from channel 0 straight across all channels, so the buffer must be interleaved, 32 bits
// deep and at least the given number of frames long.
std::vector<int32_t> Samples(const VAudioBuffer& buffer, unsigned frames)
{
    const int32_t* s = buffer.ChanDataAsInt32s(0);
    return std::vector<int32_t>(s, s + size_t(frames) * buffer.GetChannelCount());
}

class Flac : public ::testing::Test
{
protected:
    void SetUp() override { InitializeInstallerContent(); }
};

} // namespace

// Each case goes out through Save, past the flac tool as an independent judge, and back through
// DecodeFromData. Full-range random samples make a lost bit or a swapped channel show.
TEST_F(Flac, OurSavesDecodeBackExactlyShiftedToTheTop)
{
    struct Case
    {
        unsigned channels, frames, bits;
        bool interleaved;
        // Frames divided by 512, rounded up: 5,000 gives 10 and 700 gives 2. Exactly 512 gives 1,
        // so no empty block may follow a full one.
        unsigned blocks;
    };
    // 1,300 frames feed blocks of 512, 512 and 276.
    const Case cases[] = {{2, 5000, 24, true, 10}, {1, 1300, 16, true, 3}, {2, 700, 16, false, 2}, {3, 512, 32, true, 1}};
    for (const Case& c : cases)
    {
        VObjectRef<VAudioBuffer> buffer = IntBuffer(c.channels, c.frames, c.bits, 48000.0f, c.interleaved);
        const std::vector<int32_t> values = Fill(*buffer, c.frames);
        const std::string path = Path("save.flac");
        VSoundIOFLAC flac;
        ASSERT_TRUE(Save(flac, buffer, path)) << c.bits;
        EXPECT_EQ(flac.GetSavedBlockCount(), c.blocks);
        // The flac tool finds the stream sound.
        EXPECT_EQ(TestTools::Run({"/usr/bin/flac", "-s", "-t", path}), 0);

        // The destination is interleaved even when the source was planar, because Fill returns its
        // values interleaved and the comparison needs that order.
        VObjectRef<VAudioBuffer> out = IntBuffer(c.channels, c.frames, 32);
        ASSERT_TRUE(flac.DecodeFromData(Load(path), out, 0));
        EXPECT_EQ(flac.GetLengthInSampleFrames(), c.frames);
        EXPECT_EQ(flac.GetStreamInfo().sampleRate, 48000u);
        EXPECT_EQ(flac.GetStreamInfo().bitsPerSample, c.bits);
        std::vector<int32_t> expected = values;
        // Decoded samples sit in the top bits of 32: a 16-bit 1 comes back as 65536, and a 32-bit
        // sample is unchanged. Shifting as unsigned keeps negative values well defined.
        for (int32_t& v : expected)
            v = int32_t(uint32_t(v) << (32 - c.bits));
        EXPECT_TRUE(Samples(*out, c.frames) == expected) << c.bits << " bits";
    }

    // A floating-point buffer goes in at 32 bits, scaled to full range.
    VObjectRef<VAudioBuffer> floats = VAudioBuffer::NewTyped();
    floats->Init(VAudioBuffer::kAudioFormatFloat, 1, 3, 44100, 32, true, 0, true);
    floats->SetNormalizedSample(0, 0, 0.5);
    floats->SetNormalizedSample(0, 1, -1.0);
    floats->SetNormalizedSample(0, 2, 1.0);
    VSoundIOFLAC flac;
    ASSERT_TRUE(Save(flac, floats, Path("float.flac")));
    VObjectRef<VAudioBuffer> out = IntBuffer(1, 3, 32);
    ASSERT_TRUE(flac.DecodeFromData(Load(Path("float.flac")), out, 0));
    // The scale is 2147483647 on both sides, so -1.0 gives -2147483647 and not the lowest integer.
    // Half of it, 1073741823.5, loses its fraction.
    EXPECT_EQ(Samples(*out, 3), (std::vector<int32_t>{1073741823, -2147483647, 2147483647}));
}

// One WAV file per case feeds both sides: the flac tool encodes it for our decoder, and sox
// converts it to raw samples that serve as the expected result. None of our own encoding takes
// part.
TEST_F(Flac, FilesOfTheFlacToolDecodeToTheSamplesSoxReads)
{
    struct Case
    {
        const char* rate;
        const char* bits;
        const char* channels;
    };
    const Case cases[] = {{"44100", "16", "2"}, {"48000", "24", "2"}, {"44100", "24", "1"}, {"48000", "16", "1"}};
    for (const Case& c : cases)
    {
        const std::string wav = Path("sox.wav"), flacPath = Path("sox.flac"), raw = Path("sox.raw");
        ASSERT_EQ(TestTools::Run({"/usr/bin/sox", "-n", "-r", c.rate, "-b", c.bits, "-c", c.channels, wav, "synth",
                                  "0.7", "pinknoise", "sine", "300", "gain", "-3"}),
                  0);
        // The paths are the same for every case, so -f is needed to let the tool overwrite the
        // file left by the case before.
        ASSERT_EQ(TestTools::Run({"/usr/bin/flac", "-s", "-f", "-o", flacPath, wav}), 0);
        ASSERT_EQ(TestTools::Run({"/usr/bin/sox", wav, "-t", "s32", raw}), 0);
        const std::vector<uint8_t> rawBytes = TestTools::ReadBytes(raw);
        // Raw output has no header, so the byte count over 4 is the sample count over all
        // channels; dividing by the channels below gives the frames.
        std::vector<int32_t> expected(rawBytes.size() / 4);
        std::memcpy(expected.data(), rawBytes.data(), expected.size() * 4);

        const unsigned channels = unsigned(std::stoi(c.channels));
        const unsigned frames = unsigned(expected.size() / channels);
        // The 100 spare frames prove that the reported length comes from the stream and not from
        // the size of the buffer.
        VObjectRef<VAudioBuffer> out = IntBuffer(channels, frames + 100, 32);
        VSoundIOFLAC flac;
        ASSERT_TRUE(flac.DecodeFromData(Load(flacPath), out, 0)) << c.rate << "/" << c.bits;
        EXPECT_EQ(flac.GetLengthInSampleFrames(), frames);
        EXPECT_EQ(flac.GetStreamInfo().sampleRate, unsigned(std::stoi(c.rate)));
        EXPECT_TRUE(Samples(*out, frames) == expected) << c.rate << "/" << c.bits << "/" << c.channels;

        // Read from the file in pieces into packed 24-bit samples: the bytes
        // sox writes for the same samples.
        ASSERT_EQ(TestTools::Run({"/usr/bin/sox", wav, "-t", "s24", Path("sox.s24")}), 0);
        const std::vector<uint8_t> packedBytes = TestTools::ReadBytes(Path("sox.s24"));
        VObjectRef<VAudioBuffer> packed = IntBuffer(channels, frames + 100, 24);
        const int fd = ::open(flacPath.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        VSoundIOFLAC::StreamInfo info;
        // The same descriptor goes on to DecodeFromFile with no seek between, so reading the
        // stream info must not make the decode start in the middle of the file.
        EXPECT_TRUE(flac.ReadStreamInfoFromFile(fd, info));
        EXPECT_EQ(info.totalSamples, frames);
        EXPECT_TRUE(flac.DecodeFromFile(fd, packed, 0));
        ::close(fd);
        EXPECT_EQ(flac.GetLengthInSampleFrames(), frames);
        // The buffer is 100 frames longer than the stream, so only as many bytes as sox wrote are
        // compared.
        const uint8_t* bytes = packed->GetData()->Bytes();
        EXPECT_TRUE(std::vector<uint8_t>(bytes, bytes + packedBytes.size()) == packedBytes)
            << c.rate << "/" << c.bits << "/" << c.channels;
    }

    // A descriptor that cannot be read is a failed read, not an empty stream.
    const int folder = ::open(Path("").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    VSoundIOFLAC flac;
    VSoundIOFLAC::StreamInfo info;
    // A folder opens for reading, but read() on it fails, which tells a read error apart from an
    // end of file. Descriptor -1 fails in the same way.
    EXPECT_FALSE(flac.ReadStreamInfoFromFile(folder, info));
    EXPECT_FALSE(flac.DecodeFromFile(folder, IntBuffer(2, 10, 24), 0));
    EXPECT_FALSE(flac.DecodeFromFile(-1, IntBuffer(2, 10, 24), 0));
    ::close(folder);
}

TEST_F(Flac, DamagedStreamsFail)
{
    VObjectRef<VAudioBuffer> buffer = IntBuffer(2, 20000, 24);
    Fill(*buffer, 3);
    VSoundIOFLAC flac;
    ASSERT_TRUE(Save(flac, buffer, Path("whole.flac")));
    const std::vector<uint8_t> whole = TestTools::ReadBytes(Path("whole.flac"));

    // With room for 30,000 frames against the stream's 20,000, a false result cannot come from a
    // lack of space. The flac object is shared, so its length and error flag can be checked after
    // each call.
    const auto decode = [&](const std::vector<uint8_t>& bytes) {
        VObjectRef<VAudioBuffer> out = IntBuffer(2, 30000, 32);
        return flac.DecodeFromData(MakeRef<VData>(bytes.data(), bytes.size()), out, 0);
    };
    ASSERT_TRUE(decode(whole));
    // Random samples hardly compress, so the stream is near 20,000 × 2 × 3 = 120,000 bytes. The
    // cuts take its last byte, its second half, and all but its first 2,000 bytes.
    for (size_t cut : {whole.size() - 1, whole.size() / 2, size_t(2000)})
    {
        EXPECT_FALSE(decode(std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut)))) << "cut at " << cut;
        // The whole stream decoded first and left 20,000 here, so a length that was not set anew
        // by the failed decode would be caught.
        EXPECT_LT(flac.GetLengthInSampleFrames(), 20000u);
    }
    for (size_t at : {whole.size() / 3, whole.size() / 2, whole.size() - 40})
    {
        // A fresh copy each time keeps the damage to a single bit. FLAC frames end in a checksum,
        // so a changed bit is noticed even where the samples still decode.
        std::vector<uint8_t> flipped = whole;
        flipped[at] ^= 0x10;
        EXPECT_FALSE(decode(flipped)) << "bit flipped at " << at;
        EXPECT_TRUE(flac.HadDecoderError());
    }
    // Not FLAC at all.
    std::vector<uint8_t> noise(5000);
    std::mt19937 random(1);
    for (uint8_t& b : noise)
        b = uint8_t(random());
    EXPECT_FALSE(decode(noise));
    VSoundIOFLAC::StreamInfo info;
    EXPECT_FALSE(flac.ReadStreamInfo(MakeRef<VData>(noise.data(), noise.size()), info));
}

TEST_F(Flac, DestinationTakesTheStreamsChannelsOverItsOwnMemory)
{
    VObjectRef<VAudioBuffer> stereo = IntBuffer(2, 1000, 24);
    const std::vector<int32_t> values = Fill(*stereo, 11);
    VSoundIOFLAC flac;
    ASSERT_TRUE(Save(flac, stereo, Path("stereo.flac")));
    const VObjectRef<VData> stream = Load(Path("stereo.flac"));

    // A longer stereo buffer keeps its length; the samples are ×256.
    VObjectRef<VAudioBuffer> longer = IntBuffer(2, 4096, 32);
    ASSERT_TRUE(flac.DecodeFromData(stream, longer, 0));
    EXPECT_EQ(flac.GetLengthInSampleFrames(), 1000u);
    EXPECT_EQ(longer->GetLengthInSampleFrames(), 4096u);
    // Multiplying by 256 is the shift from 24 to 32 bits, and the lowest value, -8388608, still
    // fits as -2147483648.
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(longer->ChanDataAsInt32s(0)[i], values[i] * 256);

    // The old work buffer: 17 channels of 1,048,576 frames become 2 channels
    // of 8,912,896 in the same 71,303,168 bytes.
    VObjectRef<VAudioBuffer> work = IntBuffer(17, 1048576, 32);
    // Taken before the decode, so the equal pointer afterwards shows that the buffer was reshaped
    // in place and not allocated again.
    const uint8_t* memory = work->GetData()->Bytes();
    ASSERT_TRUE(flac.DecodeFromData(stream, work, 0));
    EXPECT_EQ(work->GetChannelCount(), 2u);
    EXPECT_EQ(work->GetLengthInSampleFrames(), 8912896u);
    EXPECT_EQ(work->GetData()->Length(), 71303168u);
    EXPECT_EQ(work->GetData()->Bytes(), memory);
    EXPECT_EQ(work->ChanDataAsInt32s(0)[1999], values[1999] * 256);

    // From a start frame; a shorter buffer is cut and still succeeds.
    VObjectRef<VAudioBuffer> shorter = IntBuffer(2, 600, 32);
    ASSERT_TRUE(flac.DecodeFromData(stream, shorter, 100));
    // The length counts from the buffer's first frame: 100 skipped frames plus the 500 that fit.
    // Stream frame 0 therefore lands at sample 100 × 2 = 200, and the last sample, 1199, is stream
    // sample 1199 - 200 = 999.
    EXPECT_EQ(flac.GetLengthInSampleFrames(), 600u);
    EXPECT_EQ(shorter->ChanDataAsInt32s(0)[200], values[0] * 256);
    EXPECT_EQ(shorter->ChanDataAsInt32s(0)[1199], values[999] * 256);

    // Planar buffers get each channel's run.
    VObjectRef<VAudioBuffer> planar = IntBuffer(2, 1000, 32, 44100, false);
    ASSERT_TRUE(flac.DecodeFromData(stream, planar, 0));
    // Frame 999 of channel 1 is interleaved sample 999 × 2 + 1 = 1999.
    EXPECT_EQ(planar->ChanDataAsInt32s(1)[999], values[1999] * 256);

    // An empty source: true, nothing decoded. Missing or unusable buffers: false.
    ASSERT_TRUE(flac.DecodeFromData(MakeRef<VData>(), longer, 0));
    // The same object reported 1,000 frames before, so an empty source must set the length back to
    // 0.
    EXPECT_EQ(flac.GetLengthInSampleFrames(), 0u);
    EXPECT_FALSE(flac.DecodeFromData(nullptr, longer, 0));
    EXPECT_FALSE(flac.DecodeFromData(stream, nullptr, 0));
    // A 16-bit destination is refused; the decodes that succeed in these tests go to 24 or 32
    // bits.
    EXPECT_FALSE(flac.DecodeFromData(stream, IntBuffer(2, 10, 16), 0));
    VObjectRef<VAudioBuffer> empty = VAudioBuffer::NewTyped();
    empty->Init(VAudioBuffer::kAudioFormatInt, 0, 0, 44100, 32, true, 0, true);
    ASSERT_TRUE(flac.DecodeFromData(stream, empty, 0)); // nothing fits: cut
    EXPECT_EQ(flac.GetLengthInSampleFrames(), 0u);
}

TEST_F(Flac, StreamsOfUnstatedLengthGrowTheirBufferUpToTheLimit)
{
    VObjectRef<VAudioBuffer> mono = IntBuffer(1, 100000, 16);
    const std::vector<int32_t> values = Fill(*mono, 5);
    VSoundIOFLAC flac;
    ASSERT_TRUE(Save(flac, mono, Path("unstated.flac")));
    std::vector<uint8_t> bytes = TestTools::ReadBytes(Path("unstated.flac"));
    // STREAMINFO's 36-bit total ends at byte 25: clear it.
    bytes[21] &= 0xF0;
    std::fill(bytes.begin() + 22, bytes.begin() + 26, 0);
    const VObjectRef<VData> stream = MakeRef<VData>(bytes.data(), bytes.size());
    VSoundIOFLAC::StreamInfo info;
    ASSERT_TRUE(flac.ReadStreamInfo(stream, info));
    EXPECT_EQ(info.totalSamples, 0u);
    EXPECT_EQ(info.channels, 1u);

    VObjectRef<VAudioBuffer> out = IntBuffer(1, 1000, 32);
    flac.SetGrowthLimit(1u << 20, 1u << 30);
    // The buffer starts with 1,000 frames and must grow to 100,000, which the first limit of
    // 1,048,576 allows. The check of the last sample shows that the earlier data and the order
    // survive the growth.
    ASSERT_TRUE(flac.DecodeFromData(stream, out, 0));
    EXPECT_EQ(flac.GetLengthInSampleFrames(), 100000u);
    EXPECT_GE(out->GetLengthInSampleFrames(), 100000u);
    EXPECT_EQ(out->ChanDataAsInt32s(0)[99999], values[99999] * 65536);

    VObjectRef<VAudioBuffer> capped = IntBuffer(1, 1000, 32);
    // The limit is half of what the stream holds. A buffer too short for a stream of stated length
    // is cut and succeeds, but running into the growth limit is a failure.
    flac.SetGrowthLimit(50000, 1u << 30);
    EXPECT_FALSE(flac.DecodeFromData(stream, capped, 0));
}

TEST_F(Flac, SavesThatCannotBeWrittenLeaveNoFile)
{
    VSoundIOFLAC flac;
    VObjectRef<VAudioBuffer> buffer = IntBuffer(2, 200000, 24);
    Fill(*buffer, 9);
    const std::string path = Path("full.flac");
    {
        // The samples take about 1,200,000 bytes, so the save breaks off after the file has been
        // started and has to remove it. The limit ends with this block and does not touch the
        // saves below.
        TestTools::ScopedFileSizeLimit limit(8192);
        EXPECT_FALSE(Save(flac, buffer, path));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(Save(flac, buffer, Path("no/such/folder/x.flac")));
    // These saves reuse the path that was just found absent, so the last check proves that a
    // refused buffer does not even leave an empty file.
    EXPECT_FALSE(Save(flac, IntBuffer(2, 10, 24, 0.0f), path)); // no sample rate
    EXPECT_FALSE(Save(flac, nullptr, path));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(Flac, ExtensionsAndPlaceholders)
{
    VSoundIOFLAC flac;
    EXPECT_TRUE(flac.SupportsFilesWithExtension("flac"));
    EXPECT_TRUE(flac.SupportsFilesWithExtension("Kit/Kick.FLAC"));
    // Case is ignored in the extension of a file name, as with Kick.FLAC above, but a bare
    // extension must be lower case.
    EXPECT_FALSE(flac.SupportsFilesWithExtension("FLAC"));
    EXPECT_FALSE(flac.SupportsFilesWithExtension("kick.fla"));
    EXPECT_FALSE(flac.Open("x.flac"));
    EXPECT_FALSE(flac.IsInitialized());
    // These are the values of an object that has decoded nothing, and the failed Open leaves them
    // alone.
    EXPECT_EQ(flac.GetSampleRate(), 44100.0f);
    EXPECT_EQ(flac.GetChannelCount(), 0u);
    EXPECT_EQ(ISoundIO::FindSoundIOClassThatSupportsFile("kit/kick.flac"), VSoundIOFLAC::TheClass());
}
