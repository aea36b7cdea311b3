/*
 * Checks the AIFF reader and writer against headers built by hand and against sox and Python's
 * aifc module, so that an error shared by our reader and writer still shows. Aiff builds a file in
 * memory, Write puts it in a temporary path, and VSoundIOAiff opens it from there. The tests cover
 * the sample-rate encoding, the samples read in each depth and byte order, damaged and cut files,
 * and the exact bytes written. Two tests run /usr/bin/sox and one runs Python, and they fail if
 * those programs cannot be run.
 */
#include "ToolRunner.h"
#include "VSound.h"
#include "VSoundIOAiff.h"
#include "VAudioLibrary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace VAudio;
using TestTools::ReadBytes;
using TestTools::TempPath;
using TestTools::WriteBytes;

namespace {

// Appends the low bytes of x, most significant first, as AIFF stores its numbers: 24 in 4 bytes
// gives 0, 0, 0, 0x18.
void PutBE(std::vector<uint8_t>& v, uint32_t x, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        v.push_back(uint8_t(x >> (8 * i)));
}

// FORM with a COMM (and compression type for AIFC) and an SSND chunk.
std::vector<uint8_t> Aiff(const char* compression, uint16_t channels, uint32_t frames, uint16_t bits,
                          const std::vector<uint8_t>& samples, const uint8_t* rate = nullptr)
{
    std::vector<uint8_t> body = {'A', 'I', 'F', uint8_t(compression ? 'C' : 'F')};
    body.insert(body.end(), {'C', 'O', 'M', 'M'});
    // The COMM fields take 2 + 4 + 2 + 10 = 18 bytes. AIFC adds the 4-byte compression type and 2
    // bytes for an empty name, its zero length and a pad, which makes 24.
    PutBE(body, compression ? 24 : 18, 4);
    PutBE(body, channels, 2);
    PutBE(body, frames, 4);
    PutBE(body, bits, 2);
    uint8_t encoded[10];
    VSoundIOAiff::EncodeSampleRate(44100, encoded);
    // A caller can pass 10 raw rate bytes in place of 44100, which is how the tests make rates
    // that the encoder would not produce.
    body.insert(body.end(), rate ? rate : encoded, (rate ? rate : encoded) + 10);
    if (compression)
    {
        body.insert(body.end(), compression, compression + 4);
        body.insert(body.end(), {0, 0});
    }
    body.insert(body.end(), {'S', 'S', 'N', 'D'});
    // The chunk length covers the offset and block size fields, both zero here, as well as the
    // samples: hence the 8.
    PutBE(body, uint32_t(samples.size() + 8), 4);
    PutBE(body, 0, 4);
    PutBE(body, 0, 4);
    body.insert(body.end(), samples.begin(), samples.end());
    // Chunks start on even offsets, so odd data gets a pad byte. It is left out of the SSND length
    // above but counted in the FORM length below.
    if (samples.size() & 1)
        body.push_back(0);
    std::vector<uint8_t> file = {'F', 'O', 'R', 'M'};
    // The FORM length counts all that follows it, the form type included, so it is 8 less than the
    // file size.
    PutBE(file, uint32_t(body.size()), 4);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// A name used twice overwrites the earlier file, so each file has to be read before the next one
// of that name is written.
std::string Write(const char* name, const std::vector<uint8_t>& bytes)
{
    const std::string path = TempPath(name);
    WriteBytes(path, bytes);
    return path;
}

} // namespace

TEST(Aiff, SampleRatesEncodeAsTheHeaderExpects)
{
    uint8_t bytes[10];
    VSoundIOAiff::EncodeSampleRate(44100, bytes);
    // 44100 is 0xAC44 and lies between 2^15 and 2^16, so the exponent is 16383 + 15 = 0x400E. The
    // mantissa keeps its leading one bit, so it begins with the number itself.
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 10),
              (std::vector<uint8_t>{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}));
    // The lowest exponent tried: 2^0 is stored as 0x3FFF, with the leading mantissa bit alone set.
    VSoundIOAiff::EncodeSampleRate(1, bytes);
    EXPECT_EQ(bytes[0], 0x3F);
    EXPECT_EQ(bytes[2], 0x80);
    // 16383 + 30 is 0x401D. This checks the encoder alone: BadHeadersAreRefused expects the reader
    // to refuse a header with that exponent.
    VSoundIOAiff::EncodeSampleRate(double(1u << 30), bytes);
    EXPECT_EQ(bytes[1], 0x1D);
    for (double rate : {8000.0, 22050.0, 48000.0, 96000.0, 192000.0})
    {
        VSoundIOAiff::EncodeSampleRate(rate, bytes);
        double decoded = 0;
        ASSERT_TRUE(VSoundIOAiff::DecodeSampleRate(bytes, decoded));
        EXPECT_EQ(decoded, rate);
    }
}

TEST(Aiff, FilesSoxWritesLoadWithTheSameSamples)
{
    struct Case
    {
        const char* type;
        const char* encoding;
        int bits;
        int channels;
    };
    const Case cases[] = {{"aiff", "signed-integer", 16, 2}, {"aiff", "signed-integer", 24, 1},
                          {"aiff", "signed-integer", 32, 2}, {"aifc", "signed-integer", 16, 1},
                          {"aifc", "floating-point", 32, 2}};
    const unsigned frames = 3000;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.bits));
        const size_t samples = size_t(frames) * c.channels;
        // A fixed seed makes the samples the same on every run.
        std::mt19937 random(c.bits);
        std::vector<uint8_t> raw(samples * (c.bits / 8));
        if (std::string(c.encoding) == "floating-point")
        {
            // Floats are drawn as values, since random bytes would also form NaNs and infinities
            // that cannot be compared. Integers can take random bytes, as every pattern is a valid
            // sample.
            std::uniform_real_distribution<float> value(-1, 1);
            for (size_t i = 0; i < samples; ++i)
            {
                const float v = value(random);
                std::memcpy(raw.data() + i * 4, &v, 4);
            }
        }
        else
        {
            for (uint8_t& b : raw)
                b = uint8_t(random());
        }
        const std::string rawPath = Write("aiff.raw", raw);
        const std::string path = TempPath(std::string("sox.") + c.type);
        // -L tells sox that the raw input is little-endian, the order in which the expected values
        // are put together below.
        ASSERT_EQ(TestTools::Run({"/usr/bin/sox", "-t", "raw", "-r", "22050", "-e", c.encoding, "-b", std::to_string(c.bits),
                       "-c", std::to_string(c.channels), "-L", rawPath, "-t", c.type, path}),
                  0);
        VSoundIOAiff io;
        ASSERT_TRUE(io.Open(SString(path.c_str())));
        // Opening reads the header fields alone; the samples are loaded by the first read, after
        // which the same question answers true.
        EXPECT_FALSE(io.IsInitialized());
        EXPECT_EQ(io.GetChannelCount(), c.channels);
        EXPECT_EQ(io.GetBitDepth(), c.bits);
        EXPECT_EQ(io.GetSampleRate(), 22050.0f);
        EXPECT_EQ(io.GetLengthInSampleFrames(), frames);
        std::vector<int32_t> got(samples);
        // ReadInt32s counts samples, not frames: 6000 for the stereo cases.
        ASSERT_EQ(io.ReadInt32s(0, frames, got.data(), nullptr), samples);
        EXPECT_TRUE(io.IsInitialized());
        // The step is odd, so in stereo files the checks fall on both channels in turn.
        for (size_t i = 0; i < samples; i += 11)
        {
            int32_t expected = 0;
            if (std::string(c.encoding) == "floating-point")
            {
                float x;
                std::memcpy(&x, raw.data() + i * 4, 4);
                // Full scale would be 2147483648, one more than an int32_t holds, so it is
                // expected to clip to the largest value.
                expected = x >= 1.0f ? 2147483647 : int32_t(std::lrint(double(x) * 2147483648.0));
            }
            else
            {
                uint32_t v = 0;
                for (int b = 0; b < c.bits / 8; ++b)
                    v |= uint32_t(raw[i * (c.bits / 8) + b]) << (8 * b);
                // Narrow samples are expected at the top of the word: 16-bit 0x1234 reads as
                // 0x12340000. At 32 bits the shift is 0.
                expected = int32_t(v << (32 - c.bits));
            }
            ASSERT_EQ(got[i], expected) << i;
        }
        // The float read is tried for these two depths; the 32-bit integer case has to stay out,
        // because such files do not read as floats.
        if (c.bits == 16 || c.bits == 24)
        {
            std::vector<float> f(20);
            // Ten frames are asked for where five remain, so five are counted, and index 5 *
            // channels is the first sample after the end.
            ASSERT_EQ(io.ReadFloat32s(frames - 5, 10, f.data(), nullptr), 5u);
            EXPECT_EQ(f[5 * c.channels], 0.0f);
        }
        EXPECT_TRUE(io.Close());
    }
}

TEST(Aiff, CompressionTypesAndByteOrders)
{
    const std::vector<uint8_t> bigEndian = {0x7F, 0xFF, 0x80, 0x00, 0x12, 0x34};
    const std::vector<uint8_t> littleEndian = {0xFF, 0x7F, 0x00, 0x80, 0x34, 0x12};
    // A null type builds a plain AIFF and the others build AIFC. Of these, sowt is the one whose
    // samples are little-endian, so it gets the swapped bytes and has to give the same values.
    for (const char* type : {static_cast<const char*>(nullptr), "NONE", "twos", "sowt"})
    {
        SCOPED_TRACE(type ? type : "AIFF");
        const bool le = type && std::string(type) == "sowt";
        VSoundIOAiff io;
        ASSERT_TRUE(io.Open(SString(Write("c.aif", Aiff(type, 1, 3, 16, le ? littleEndian : bigEndian)).c_str())));
        int16_t s[3];
        ASSERT_EQ(io.ReadInt16s(0, 3, s, nullptr), 3u);
        EXPECT_EQ(s[0], 32767);
        EXPECT_EQ(s[1], -32768);
        EXPECT_EQ(s[2], 0x1234);
        float f[3];
        ASSERT_EQ(io.ReadFloat32s(0, 3, f, nullptr), 3u);
        // The reader scales 16-bit samples by 1/32767: the largest is exactly 1, and -32768 falls
        // a little below -1.
        EXPECT_EQ(f[0], 1.0f);
        EXPECT_NEAR(f[1], -1.00003f, 1e-5);
    }
    // Both spellings of the float type have to be accepted.
    for (const char* type : {"fl32", "FL32"})
    {
        std::vector<uint8_t> samples;
        for (float x : {0.5f, -1.5f})
        {
            uint32_t bits;
            std::memcpy(&bits, &x, 4);
            PutBE(samples, bits, 4);
        }
        VSoundIOAiff io;
        ASSERT_TRUE(io.Open(SString(Write("f.aif", Aiff(type, 1, 2, 32, samples)).c_str())));
        EXPECT_EQ(io.GetFormat(), VAudioBuffer::kAudioFormatFloat);
        float f[2];
        ASSERT_EQ(io.ReadFloat32s(0, 2, f, nullptr), 2u);
        EXPECT_EQ(f[0], 0.5f);
        // Floats outside the range from -1 to 1 come back unclipped when they are read as floats.
        EXPECT_EQ(f[1], -1.5f);
        int16_t s[2];
        io.ReadInt16s(0, 2, s, nullptr);
        // As an integer, -1.5 clips to -1 before it is scaled by 32767, so the result is -32767
        // and not -32768.
        EXPECT_EQ(s[1], -32767);
    }
    // 24-bit: 8388607 reads as 1.0; 32-bit integers do not read as floats.
    VSoundIOAiff io24;
    ASSERT_TRUE(io24.Open(SString(Write("24.aif", Aiff(nullptr, 1, 1, 24, {0x7F, 0xFF, 0xFF})).c_str())));
    float one = 0;
    ASSERT_EQ(io24.ReadFloat32s(0, 1, &one, nullptr), 1u);
    EXPECT_EQ(one, 1.0f);
    VSoundIOAiff io32;
    ASSERT_TRUE(io32.Open(SString(Write("32.aif", Aiff(nullptr, 1, 1, 32, {0, 0, 0, 1})).c_str())));
    EXPECT_EQ(io32.ReadFloat32s(0, 1, &one, nullptr), 0u);
}

TEST(Aiff, BadHeadersAreRefused)
{
    const std::vector<uint8_t> s = {0, 1, 0, 2};
    // The same mantissa as 44100 with an exponent of 0x401D, which means a rate above 2^30.
    const uint8_t highExponent[10] = {0x40, 0x1D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    const uint8_t wrongByte[10] = {0x41, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    // The exponent of 44100 with an empty mantissa, which is a rate of 0.
    const uint8_t zeroRate[10] = {0x40, 0x0E, 0, 0, 0, 0, 0, 0, 0, 0};
    // The first six differ from a readable header in one point each, so a refusal can be put down
    // to that point. The last two fail in the FORM header itself: one has the wrong tag, the other
    // ends inside the length.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> files = {
        {"unknown compression", Aiff("ulaw", 1, 2, 16, s)},
        {"exponent too high", Aiff(nullptr, 1, 2, 16, s, highExponent)},
        {"exponent byte", Aiff(nullptr, 1, 2, 16, s, wrongByte)},
        {"zero rate", Aiff(nullptr, 1, 2, 16, s, zeroRate)},
        {"zero channels", Aiff(nullptr, 0, 2, 16, s)},
        {"odd depth", Aiff(nullptr, 1, 2, 12, s)},
        {"not FORM", {'R', 'I', 'F', 'F', 0, 0, 0, 4, 'A', 'I', 'F', 'F'}},
        {"cut header", {'F', 'O', 'R', 'M', 0, 0}},
    };
    for (const auto& [name, bytes] : files)
    {
        SCOPED_TRACE(name);
        VSoundIOAiff io;
        EXPECT_FALSE(io.Open(SString(Write("bad.aif", bytes).c_str())));
    }
    // Frames named by COMM but missing from the file read as what is there.
    std::vector<uint8_t> cut = Aiff(nullptr, 2, 1000000, 16, std::vector<uint8_t>(400, 1));
    // 400 bytes of 16-bit stereo make 100 frames, however many the header names.
    VSoundIOAiff io;
    ASSERT_TRUE(io.Open(SString(Write("cut.aif", cut).c_str())));
    EXPECT_EQ(io.GetLengthInSampleFrames(), 100u);
    // A COMM that names 1953234966 frames of 24932 channels and no SSND:
    // nothing is sized from the count, there are no frames to read.
    const std::vector<uint8_t> countOnly = {
        0x46, 0x4f, 0x52, 0x4d, 0x00, 0x00, 0x00, 0xa8, 0x41, 0x49, 0x46, 0x46, 0x43, 0x4f, 0x4d, 0x54, 0x00, 0x00,
        0x00, 0x1a, 0x00, 0x01, 0xe7, 0x4b, 0xbd, 0xd3, 0x00, 0x00, 0x00, 0x10, 0x50, 0x28, 0x6f, 0x63, 0x65, 0x73,
        0x73, 0x65, 0x64, 0x20, 0x62, 0x79, 0x20, 0x53, 0x6f, 0x58, 0x43, 0x4f, 0x4d, 0x4d, 0x00, 0x00, 0x00, 0x12,
        0x61, 0x64, 0x74, 0x6c, 0x00, 0x16, 0x00, 0x10, 0x40, 0x0d, 0xac, 0x44, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x53, 0x53, 0x4e, 0x5b, 0xde, 0x5a, 0x3e, 0x5f, 0x59, 0xeb, 0x11, 0x58, 0xd2, 0x92, 0x55, 0xe4, 0xb1, 0x51,
        0xc9, 0x65, 0x4c, 0x4a, 0x95, 0xa5, 0x45, 0x7e, 0x6b, 0x55, 0xfd, 0x3e, 0x55};
    const std::string countPath = Write("count.aif", countOnly);
    VSoundIOAiff counted;
    ASSERT_TRUE(counted.Open(SString(countPath.c_str())));
    EXPECT_EQ(counted.GetLengthInSampleFrames(), 0u);
    // One frame of 24932 channels would need far more than these 64 floats, so the read has to
    // return before it writes a frame.
    std::vector<float> none(64, 9.0f);
    EXPECT_EQ(counted.ReadFloat32s(0, 1, none.data(), nullptr), 0u);
    VSound silent(nullptr, VSoundIOAiff::TheClass());
    std::atomic<float> progress{0};
    std::atomic<bool> abort{false};
    // The same file through VSound: a sound with no frames counts as a failed load.
    EXPECT_FALSE(
        silent.LoadFromFileChunked(countPath.c_str(), VAudioBuffer::kAudioFormatFloat, 32, progress, abort, 0));
    // An SSND before the COMM still limits its count.
    std::vector<uint8_t> ssndFirst = {'A', 'I', 'F', 'F', 'S', 'S', 'N', 'D'};
    // 16 bytes are the 8 of offset and block size plus 8 of samples, which is 4 frames of 16-bit
    // mono.
    PutBE(ssndFirst, 16, 4);
    ssndFirst.insert(ssndFirst.end(), 16, 0);
    const std::vector<uint8_t> plain = Aiff(nullptr, 1, 1000000, 16, {});
    // The COMM chunk follows the 12-byte FORM header in a file from Aiff, and takes 8 bytes of
    // chunk header plus 18 of fields.
    ssndFirst.insert(ssndFirst.end(), plain.begin() + 12, plain.begin() + 12 + 26);
    std::vector<uint8_t> reordered = {'F', 'O', 'R', 'M'};
    PutBE(reordered, uint32_t(ssndFirst.size()), 4);
    reordered.insert(reordered.end(), ssndFirst.begin(), ssndFirst.end());
    VSoundIOAiff first;
    ASSERT_TRUE(first.Open(SString(Write("ssnd-first.aif", reordered).c_str())));
    EXPECT_EQ(first.GetLengthInSampleFrames(), 4u);
    // Every cut of a good file opens or fails, never more.
    const std::vector<uint8_t> good = Aiff("sowt", 2, 50, 24, std::vector<uint8_t>(300, 5));
    // The cuts fall in the chunk headers, the COMM fields and the samples. Neither result of Open
    // is asserted; what counts is that opening and reading come to an end. The buffer holds 100
    // stereo frames, twice what the whole file has, so the reads also run past the end.
    for (size_t n = 0; n < good.size(); n += 5)
    {
        VSoundIOAiff each;
        std::vector<float> f(200);
        if (each.Open(SString(Write("cuts.aif", std::vector<uint8_t>(good.begin(), good.begin() + long(n))).c_str())))
            each.ReadFloat32s(0, 100, f.data(), nullptr);
    }
}

TEST(Aiff, WhatWeWriteSoxReadsBack)
{
    InitializeLibrary();
    const unsigned frames = 1001;
    struct Case
    {
        eAudioFormat format;
        int bits;
        const char* soxEncoding;
    };
    const Case cases[] = {{VAudioBuffer::kAudioFormatInt, 16, "signed-integer"},
                          {VAudioBuffer::kAudioFormatInt, 24, "signed-integer"},
                          {VAudioBuffer::kAudioFormatFloat, 32, "floating-point"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bits);
        VSound sound;
        sound.Init(VAudioBuffer::kAudioFormatFloat, 32, frames, 2, 48000);
        VAudioBuffer& buffer = *sound.GetAudioBuffer();
        // The second channel is shifted in phase, so swapped channels would show. The factor 0.9
        // keeps the peaks clear of clipping.
        for (unsigned f = 0; f < frames; ++f)
            for (int ch = 0; ch < 2; ++ch)
                buffer.SetNormalizedSample(ch, int(f), std::sin(f * 0.01 + ch) * 0.9);
        const std::string path = TempPath("ours.aiff");
        ASSERT_TRUE(sound.SaveToFile(path.c_str(), c.format, c.bits));
        const std::vector<uint8_t> header = ReadBytes(path);
        // The form type follows the FORM tag and its length, at byte 8.
        EXPECT_EQ(std::string(header.begin() + 8, header.begin() + 12),
                  c.format == VAudioBuffer::kAudioFormatFloat ? "AIFC" : "AIFF");
        const std::string raw = TempPath("ours.raw");
        ASSERT_EQ(TestTools::Run({"/usr/bin/sox", path, "-t", "raw", "-e", c.soxEncoding, "-b", std::to_string(c.bits), "-L",
                       raw}),
                  0);
        const std::vector<uint8_t> bytes = ReadBytes(raw);
        ASSERT_EQ(bytes.size(), size_t(frames) * 2 * (c.bits / 8));
        for (unsigned f = 0; f < frames; f += 50)
        {
            // The byte offset of the second channel's sample in frame f.
            const size_t at = (size_t(f) * 2 + 1) * (c.bits / 8);
            double v = 0;
            if (c.bits == 32)
            {
                float x;
                std::memcpy(&x, bytes.data() + at, 4);
                v = x;
            }
            else
            {
                uint32_t u = 0;
                for (int b = 0; b < c.bits / 8; ++b)
                    u |= uint32_t(bytes[at + b]) << (8 * b);
                // The sample is moved to the top of the word first, which carries its sign, so one
                // divisor serves both 16 and 24 bits. The tolerance of 1e-4 leaves room for a
                // 16-bit step, about 3e-5.
                v = int32_t(u << (32 - c.bits)) / 2147483648.0;
            }
            EXPECT_NEAR(v, std::sin(f * 0.01 + 1) * 0.9, 1e-4);
        }
        VSoundIOAiff back;
        ASSERT_TRUE(back.Open(SString(path.c_str())));
        EXPECT_EQ(back.GetSampleRate(), 48000.0f);
        EXPECT_EQ(back.GetChannelCount(), 2);
    }
    // 1 frame of 24-bit mono: form length 50, SSND length 12 (the pad byte
    // counted), a pad byte; byte for byte what Python's aifc writes.
    VSound one;
    one.Init(VAudioBuffer::kAudioFormatInt, 24, 1, 1, 44100);
    const uint8_t sample[3] = {0x03, 0x02, 0x01}; // 0x010203, held little-endian
    std::memcpy(one.GetAudioBuffer()->GetData()->Bytes(), sample, 3);
    const std::string path = TempPath("one.aif");
    ASSERT_TRUE(one.SaveToFile(path.c_str(), VAudioBuffer::kAudioFormatInt, 24));
    const std::vector<uint8_t> bytes = ReadBytes(path);
    // 12 bytes of FORM header, 26 of COMM, 16 up to the end of the SSND fields, then 3 bytes of
    // sample and the pad.
    ASSERT_EQ(bytes.size(), 58u);
    EXPECT_EQ(bytes[7], 50);
    const uint8_t ssnd[8] = {'S', 'S', 'N', 'D', 0, 0, 0, 12};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 38, bytes.begin() + 46), std::vector<uint8_t>(ssnd, ssnd + 8));
    // The ending matters: aifc writes plain AIFF to a name that ends in .aiff, and AIFC otherwise.
    const std::string theirs = TempPath("theirs.aiff");
    // writeframes takes big-endian bytes, so 1, 2, 3 is the same sample 0x010203 that was stored
    // above in little-endian order.
    ASSERT_EQ(TestTools::RunPython("aifc-one",
                                   "import sys, warnings\n"
                                   "warnings.simplefilter('ignore')\n"
                                   "import aifc\n"
                                   "f = aifc.open(sys.argv[1], 'wb')\n"
                                   "f.setnchannels(1); f.setsampwidth(3); f.setframerate(44100)\n"
                                   "f.writeframes(bytes([1, 2, 3]))\n"
                                   "f.close()\n",
                                   {theirs}),
              0);
    EXPECT_EQ(bytes, ReadBytes(theirs));
    // Every odd length: the SSND length is the data rounded up to even plus 8.
    for (const unsigned frames : {1u, 3u, 5u})
    {
        VSound odd;
        odd.Init(VAudioBuffer::kAudioFormatInt, 24, frames, 1, 44100);
        ASSERT_TRUE(odd.SaveToFile(path.c_str(), VAudioBuffer::kAudioFormatInt, 24));
        const std::vector<uint8_t> file = ReadBytes(path);
        ASSERT_EQ(file.size(), 54u + (frames * 3 + 1));
        // Byte 45 is the lowest byte of the SSND length, which is enough for these sizes: 5 frames
        // are 15 bytes, padded to 16, and give 24.
        EXPECT_EQ(file[45], frames * 3 + 1 + 8);
    }
    // Depths with no faithful form fail instead of writing wrong samples.
    EXPECT_FALSE(one.SaveToFile(TempPath("f64.aif").c_str(), VAudioBuffer::kAudioFormatFloat, 64));
    // This sound holds floats and asks for 8-bit integers, while the one above holds 24-bit
    // integers and asks for 64-bit floats.
    VSound floats;
    floats.Init(VAudioBuffer::kAudioFormatFloat, 32, 4, 1, 44100);
    EXPECT_FALSE(floats.SaveToFile(TempPath("eight.aif").c_str(), VAudioBuffer::kAudioFormatInt, 8));
}
