/*
 * Checks the WAV reader and writer against sox, against Python's wave module and against files
 * built here byte by byte. The small builders nest: number writers fill a fmt body, Chunk wraps a
 * body with its id and size, and Riff wraps the chunks into a file image that goes to the test
 * folder. The same file is then read by several roads, the whole-file model, the streamed reader
 * and VSound's loads, whose samples must agree. Tests reuse fixed file names, so a fixture has to
 * be written before each load that depends on it. The library must be initialized before any test
 * runs.
 */
#include "ScopedProcessorFacts.h"
#include "ToolRunner.h"
#include "VRiffWav.h"
#include "VSound.h"
#include "VAudioLibrary.h"
#include "VSoundIORiffWav.h"
#include "zirSIMD.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace VAudio;
using TestTools::ReadBytes;
using TestTools::ReadText;
using TestTools::RunPython;
using TestTools::TempPath;
using TestTools::WriteBytes;
using VFoundation::MakeRef;

namespace {

// The arguments are the raw file, the WAV to write, the sample width in bytes, the channel count
// and the rate. The width comes before the channels, an order the caller has to keep.
const char* const kPythonWaveWrite = R"(
import sys, wave
raw = open(sys.argv[1], 'rb').read()
w = wave.open(sys.argv[2], 'wb')
w.setnchannels(int(sys.argv[4]))
w.setsampwidth(int(sys.argv[3]))
w.setframerate(int(sys.argv[5]))
w.writeframes(raw)
w.close()
)";

// The third argument receives one line with channels, width in bytes, rate and frames, for example
// "2 2 32000 777", which the caller compares as text.
const char* const kPythonWaveRead = R"(
import sys, wave
w = wave.open(sys.argv[1], 'rb')
open(sys.argv[2], 'wb').write(w.readframes(w.getnframes()))
open(sys.argv[3], 'w').write('%d %d %d %d\n' % (w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()))
)";

std::vector<uint8_t> RandomBytes(size_t n, unsigned seed)
{
    // A fixed seed gives the same bytes on every run, so a failure can be repeated. Each byte is
    // the low eight bits of one draw.
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

template <typename T>
std::vector<uint8_t> RandomFloats(size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<T> value(-1, 1);
    std::vector<uint8_t> bytes(n * sizeof(T));
    for (size_t i = 0; i < n; ++i)
    {
        // The values go through memcpy because the result is a byte vector, the shape in which
        // files are written and buffers compared. They are stored in the machine's own byte order,
        // so a little-endian host is assumed when they become a raw file.
        const T v = value(random);
        std::memcpy(bytes.data() + i * sizeof(T), &v, sizeof(T));
    }
    return bytes;
}

std::vector<uint8_t> BufferBytes(const VRiffWav& wav)
{
    // Copies frames times frame size from the start of the block, so anything the block holds
    // after its last frame is left out. The copy is meaningful for interleaved buffers without
    // padding in front, which is how the model holds a loaded file.
    const VAudioBuffer& buffer = *wav.GetAudioBuffer();
    const uint8_t* p = buffer.GetData()->Bytes();
    return std::vector<uint8_t>(p, p + uint64_t(buffer.GetLengthInSampleFrames()) * buffer.GetFrameSizeInBytes());
}

void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    // RIFF numbers are little-endian: 0x61746164 goes out as 64 61 74 61, the letters "data".
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(x >> (8 * i)));
}

void Put16(std::vector<uint8_t>& v, uint16_t x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

void Chunk(std::vector<uint8_t>& v, const char* id, const std::vector<uint8_t>& body, bool pad = true)
{
    // The id must have at least four characters, since exactly four are copied. The size field
    // counts the body alone: a 3-byte body writes size 3 but takes 12 bytes with its header and
    // pad. Passing false for pad builds the malformed case in which the next chunk starts at an
    // odd offset.
    v.insert(v.end(), id, id + 4);
    Put32(v, uint32_t(body.size()));
    v.insert(v.end(), body.begin(), body.end());
    if (pad && (body.size() & 1))
        v.push_back(0);
}

std::vector<uint8_t> Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, int blockAlign = -1)
{
    std::vector<uint8_t> body;
    // A negative blockAlign means that the value is derived: 2 channels of 24 bits give 6. The
    // division truncates, so 4-bit mono gives 0, which one of the bad-input cases relies on. A
    // value of 0 or more is written as it stands, to build headers that contradict themselves.
    const uint16_t align = blockAlign >= 0 ? uint16_t(blockAlign) : uint16_t(channels * bits / 8);
    Put16(body, tag);
    Put16(body, channels);
    Put32(body, rate);
    // The product is taken in 32 bits and wraps for extreme rates: 0xFFFFFFFF times 4 is stored as
    // 0xFFFFFFFC.
    Put32(body, rate * align);
    Put16(body, align);
    Put16(body, bits);
    return body;
}

// An extensible fmt body: the plain fields, then the extension with the
// sub-format's GUID; tail false spoils the GUID after its tag.
std::vector<uint8_t> ExtensibleFmt(uint16_t subTag, uint16_t channels, uint32_t rate, uint16_t bits,
                                   uint16_t validBits, uint16_t extraSize = 22, bool tail = true)
{
    std::vector<uint8_t> body = Fmt(0xFFFE, channels, rate, bits);
    // The extension is 22 bytes: 2 for the valid bits, 4 for the channel mask and 16 for the GUID,
    // which makes a fmt body of 40. A different extraSize changes just the length claimed here,
    // not the bytes that follow.
    Put16(body, extraSize);
    Put16(body, validBits);
    Put32(body, 0);
    // The sub-format's tag forms the first two bytes of the GUID. The 14 bytes after it are the
    // fixed remainder shared by the PCM and float sub-formats, so changing the last one makes a
    // GUID the reader must not recognize.
    Put16(body, subTag);
    body.insert(body.end(), {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B,
                             uint8_t(tail ? 0x71 : 0x72)});
    return body;
}

std::vector<uint8_t> Riff(const std::vector<uint8_t>& chunks)
{
    std::vector<uint8_t> v = {'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own 8-byte header but counts the four letters WAVE, so it is
    // the chunks plus 4 and the file is the chunks plus 12.
    Put32(v, uint32_t(chunks.size() + 4));
    v.insert(v.end(), {'W', 'A', 'V', 'E'});
    v.insert(v.end(), chunks.begin(), chunks.end());
    return v;
}

std::vector<uint8_t> SimpleWav(uint16_t channels, uint16_t bits, const std::vector<uint8_t>& samples)
{
    std::vector<uint8_t> chunks;
    // With a 16-byte fmt body the samples start at 12 + 8 + 16 + 8 = 44, the offset that tests
    // below use for plain files.
    Chunk(chunks, "fmt ", Fmt(1, channels, 44100, bits));
    Chunk(chunks, "data", samples);
    return Riff(chunks);
}

} // namespace

class WavFile : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeLibrary(); }
};

TEST_F(WavFile, FilesOfOtherToolsLoadWithTheSameSamples)
{
    struct Case
    {
        const char* tool;
        int bits;
        bool isFloat;
    };
    const Case cases[] = {{"python", 8, false},  {"python", 16, false}, {"python", 24, false},
                          {"python", 32, false}, {"sox", 16, false},    {"sox", 32, true},
                          {"sox", 64, true}};
    // An odd frame count makes the mono 8-bit and 24-bit files end in a pad byte, 1001 and 3003
    // data bytes being odd. The length check below would show a pad byte taken for audio.
    const unsigned frames = 1001;
    for (const Case& c : cases)
    {
        for (int channels : {1, 2})
        {
            SCOPED_TRACE(std::string(c.tool) + " " + std::to_string(c.bits) + " bits, channels " +
                         std::to_string(channels));
            const size_t samples = size_t(frames) * channels;
            // Integer samples may be any bit pattern, so random bytes will do. Floats are drawn as
            // numbers between -1 and 1, because random bytes would also give NaNs and values that
            // sox would clip.
            std::vector<uint8_t> raw = c.isFloat ? (c.bits == 32 ? RandomFloats<float>(samples, c.bits)
                                                                 : RandomFloats<double>(samples, c.bits))
                                                 : RandomBytes(samples * (c.bits / 8), unsigned(c.bits + channels));
            const std::string rawPath = TempPath("fixture.raw");
            const std::string wavPath = TempPath("fixture.wav");
            WriteBytes(rawPath, raw);
            if (std::string(c.tool) == "python")
            {
                ASSERT_EQ(RunPython("wave-write", kPythonWaveWrite,
                                    {rawPath, wavPath, std::to_string(c.bits / 8), std::to_string(channels), "48000"}),
                          0);
            }
            else
            {
                // A raw file has no header, so rate, encoding, depth, channels and byte order are
                // all given before its name. The type wavpcm asks sox for the plain header; the
                // extensible form has its own test.
                ASSERT_EQ(TestTools::Run({"/usr/bin/sox", "-t", "raw", "-r", "48000", "-e",
                               c.isFloat ? "floating-point" : "signed-integer", "-b", std::to_string(c.bits), "-c",
                               std::to_string(channels), "-L", rawPath, "-t", "wavpcm", wavPath}),
                          0);
            }
            VRiffWav wav;
            ASSERT_TRUE(wav.Load(SString(wavPath.c_str()))) << wav.GetStatus();
            EXPECT_EQ(wav.GetChannelCount(), channels);
            EXPECT_EQ(wav.GetBitDepth(), c.bits);
            EXPECT_EQ(wav.GetSampleRate(), 48000.0f);
            EXPECT_EQ(wav.GetLengthInSampleFrames(), frames);
            EXPECT_EQ(wav.GetFormat(), c.isFloat ? VAudioBuffer::kAudioFormatFloat : VAudioBuffer::kAudioFormatInt);
            // WAV stores 8-bit samples unsigned with 0x80 as silence, while the buffer holds them
            // signed. Flipping the top bit converts one into the other: 0x80 becomes 0 and 0xFF
            // becomes 0x7F.
            std::vector<uint8_t> expected = raw;
            if (c.bits == 8)
                for (uint8_t& b : expected)
                    b ^= 0x80; // held signed
            if (c.bits == 64)
            {
                // sox carries samples in 32 bits: doubles come back close, not exact.
                const std::vector<uint8_t> got = BufferBytes(wav);
                // The sizes must match before the loop copies eight bytes at a time out of both
                // vectors.
                ASSERT_EQ(got.size(), expected.size());
                for (size_t i = 0; i < samples; ++i)
                {
                    double a, b;
                    std::memcpy(&a, got.data() + i * 8, 8);
                    std::memcpy(&b, expected.data() + i * 8, 8);
                    ASSERT_NEAR(a, b, 1e-8);
                }
            }
            else
            {
                EXPECT_EQ(BufferBytes(wav), expected);
            }
        }
    }
}

// The file as it is but for its fmt chunk, given in the extensible form.
std::vector<uint8_t> WithExtensibleFmt(const std::vector<uint8_t>& file, uint16_t subTag)
{
    std::vector<uint8_t> chunks;
    // The walk starts after the 12 bytes of RIFF, size and WAVE, and stops when fewer than the 8
    // bytes of a chunk header remain.
    for (size_t at = 12; at + 8 <= file.size();)
    {
        // The top byte is widened to unsigned before its shift, since a byte of 0x80 or more would
        // otherwise be shifted into the sign bit of an int.
        const uint32_t size = file[at + 4] | (file[at + 5] << 8) | (file[at + 6] << 16) | (uint32_t(file[at + 7]) << 24);
        // The end is held to the file's end, so a size that claims too much gives a shorter body
        // instead of a read outside the vector.
        const std::vector<uint8_t> body(file.begin() + long(at + 8), file.begin() + long(std::min<size_t>(at + 8 + size, file.size())));
        const std::string id(file.begin() + long(at), file.begin() + long(at + 4));
        if (id == "fmt ")
        {
            // In a fmt body the channels are at offset 2, the rate at 4 and the bits at 14, each
            // with its low byte first. The body must therefore be at least 16 bytes long, which
            // holds for the files sox writes.
            const uint16_t channels = uint16_t(body[2] | (body[3] << 8));
            const uint32_t rate = body[4] | (body[5] << 8) | (body[6] << 16) | (uint32_t(body[7]) << 24);
            const uint16_t bits = uint16_t(body[14] | (body[15] << 8));
            Chunk(chunks, "fmt ", ExtensibleFmt(subTag, channels, rate, bits, bits));
        }
        else
            Chunk(chunks, id.c_str(), body);
        // Chunks start at even offsets, so an odd size is rounded up: size 5 moves on by 8 + 6 =
        // 14 bytes and size 4 by 12.
        at += 8 + ((size + 1) & ~1u);
    }
    // The new fmt body is longer than the old, so the RIFF size is computed afresh. The chunks
    // keep their order and the sample bytes are unchanged.
    return Riff(chunks);
}

TEST_F(WavFile, ExtensibleFilesOfPcmAndFloatLoadWithTheSoxSamplesOnEveryPath)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> encoding;
        int bits;
        int channels;
        bool isFloat;
    };
    // sox writes deep and many-channel PCM as extensible, never floats: the
    // float file has its header rewritten around sox's samples.
    const Case cases[] = {
        {"24-bit stereo", {"-b", "24"}, 24, 2, false},
        {"24-bit mono", {"-b", "24"}, 24, 1, false},
        {"32-bit stereo", {"-b", "32"}, 32, 2, false},
        {"16-bit four channels", {"-b", "16"}, 16, 4, false},
        {"float four channels", {"-e", "floating-point", "-b", "32"}, 32, 4, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string made = TempPath("extensible.wav");
        const std::string raw = TempPath("extensible.raw");
        const std::string plain = TempPath("extensible-plain.wav");
        // A tone of its own on every channel, so a channel out of place shows.
        std::vector<std::string> make = {"/usr/bin/sox", "-n"};
        // sox applies format options to the file name that follows them, so the encoding has to
        // stand before the output name and the synth effect after it. The channels then get tones
        // of 300, 500, 700 and 900 Hz, as many as the case has.
        make.insert(make.end(), c.encoding.begin(), c.encoding.end());
        make.insert(make.end(), {"-r", "48000", "-c", std::to_string(c.channels), made, "synth", "0.1"});
        for (int channel = 0; channel < c.channels; ++channel)
            make.insert(make.end(), {"sine", std::to_string(300 + 200 * channel)});
        ASSERT_EQ(TestTools::Run(make), 0);
        if (c.isFloat)
            WriteBytes(made, WithExtensibleFmt(ReadBytes(made), 3));
        // The raw reference is made after the header was rewritten, so sox has to accept the
        // extensible float file as well. That guards against a rewritten header that just our own
        // reader would take.
        ASSERT_EQ(TestTools::Run({"/usr/bin/sox", made, "-t", "raw", raw}), 0);
        ASSERT_EQ(TestTools::Run({"/usr/bin/sox", made, "-t", "wavpcm", plain}), 0);
        const std::vector<uint8_t> bytes = ReadBytes(made);
        ASSERT_GT(bytes.size(), 22u);
        // The format tag is the first field of the fmt body, at 12 + 8 = 20. Without this check a
        // sox that wrote plain headers would let the test pass without trying the extensible form.
        ASSERT_EQ(bytes[20] | (bytes[21] << 8), 0xFFFE);

        VRiffWav wav;
        ASSERT_TRUE(wav.Load(SString(made.c_str()))) << wav.GetStatus();
        EXPECT_EQ(wav.GetChannelCount(), c.channels);
        EXPECT_EQ(wav.GetBitDepth(), c.bits);
        EXPECT_EQ(wav.GetSampleRate(), 48000.0f);
        // A tenth of a second at 48000 frames a second.
        EXPECT_EQ(wav.GetLengthInSampleFrames(), 4800u);
        EXPECT_EQ(wav.GetFormat(), c.isFloat ? VAudioBuffer::kAudioFormatFloat : VAudioBuffer::kAudioFormatInt);
        EXPECT_EQ(BufferBytes(wav), ReadBytes(raw));

        // The streamed reads and the chunked load give what they give for
        // sox's plain copy of the file.
        VSoundIORiffWav io, plainIO;
        ASSERT_TRUE(io.Open(SString(made.c_str())));
        ASSERT_TRUE(plainIO.Open(SString(plain.c_str())));
        EXPECT_EQ(io.GetFormat(), plainIO.GetFormat());
        const size_t samples = size_t(4800) * c.channels;
        // The two vectors start with different values, so samples that neither reader wrote cannot
        // compare equal.
        std::vector<float> got(samples, 9.0f), want(samples, 7.0f);
        EXPECT_EQ(io.ReadFloat32s(0, 4800, got.data(), nullptr), 4800u);
        EXPECT_EQ(plainIO.ReadFloat32s(0, 4800, want.data(), nullptr), 4800u);
        EXPECT_EQ(got, want);

        std::atomic<float> progress{0};
        std::atomic<bool> abort{false};
        VSound sound, plainSound;
        ASSERT_TRUE(sound.LoadFromFileChunked(made.c_str(), VAudioBuffer::kAudioFormatFloat, 32, progress, abort, 0));
        ASSERT_TRUE(
            plainSound.LoadFromFileChunked(plain.c_str(), VAudioBuffer::kAudioFormatFloat, 32, progress, abort, 0));
        const float* a = sound.GetAudioBuffer()->ChanDataAsFloat32s(0);
        const float* b = plainSound.GetAudioBuffer()->ChanDataAsFloat32s(0);
        ASSERT_EQ(sound.GetAudioBuffer()->GetLengthInSampleFrames(), 4800u);
        EXPECT_EQ(std::vector<float>(a, a + samples), std::vector<float>(b, b + samples));
    }

    // Twenty valid bits in a 24-bit container read as the container.
    std::vector<uint8_t> chunks;
    // Forty stereo frames of six bytes. The bytes are random down to the lowest bits, so a reader
    // that masked off the four bits beyond the valid twenty would fail the comparison.
    const std::vector<uint8_t> samples = RandomBytes(6 * 40, 20);
    Chunk(chunks, "fmt ", ExtensibleFmt(1, 2, 44100, 24, 20));
    Chunk(chunks, "data", samples);
    const std::string path = TempPath("twenty.wav");
    WriteBytes(path, Riff(chunks));
    VRiffWav wav;
    ASSERT_TRUE(wav.Load(SString(path.c_str()))) << wav.GetStatus();
    EXPECT_EQ(wav.GetBitDepth(), 24);
    EXPECT_EQ(BufferBytes(wav), samples);
}

// The samples of a sox raw file as the whole-file read holds them, and as
// every streamed read must give them.
struct SoxSamples
{
    std::vector<int32_t> values; // integer files: the samples' values
    std::vector<float> floats;   // at the scale the streamed floats have
    std::vector<int32_t> wide;   // shifted to the top of 32 bits
    std::vector<int16_t> narrow; // the top 16 bits
};

SoxSamples FromSoxRaw(const std::vector<uint8_t>& raw, int bits, bool isFloat)
{
    SoxSamples s;
    const size_t width = size_t(bits) / 8;
    // Walks whole samples; a partial one at the end would be dropped, so callers check the count
    // they get back.
    for (size_t at = 0; at + width <= raw.size(); at += width)
    {
        const uint8_t* p = raw.data() + at;
        if (isFloat)
        {
            if (bits == 32)
            {
                float f;
                std::memcpy(&f, p, 4);
                s.floats.push_back(f);
            }
            else
            {
                double d;
                std::memcpy(&d, p, 8);
                // The streamed reader delivers 32-bit floats, so the reference for a 64-bit file
                // is the double rounded to float.
                s.floats.push_back(float(d));
            }
            continue;
        }
        int32_t v = 0;
        if (bits == 8)
            v = int32_t(p[0]) - 128;
        else
        {
            // The bytes are gathered in an unsigned number, low byte first. Moving the sample to
            // the top of 32 bits and back then copies its sign downwards: 24-bit FF FF FF becomes
            // 0xFFFFFF00 and, shifted back by 8, -1.
            uint32_t u = 0;
            for (size_t b = 0; b < width; ++b)
                u |= uint32_t(p[b]) << (8 * b);
            v = int32_t(u << (32 - bits)) >> (32 - bits);
        }
        s.values.push_back(v);
        // The scale is 2 to the power 1 - bits, which is 1/32768 for 16 bits. The lowest value
        // maps to exactly -1 and the highest stays just below 1.
        s.floats.push_back(float(v) * std::ldexp(1.0f, 1 - bits));
        // Shifted as unsigned because a negative value should not be shifted left as signed. A
        // 16-bit 1 becomes 65536.
        s.wide.push_back(int32_t(uint32_t(v) << (32 - bits)));
        // Deeper samples lose their low bits by a shift that rounds down, so a 24-bit -1 stays -1.
        // An 8-bit sample is scaled up: 127 becomes 32512.
        s.narrow.push_back(int16_t(bits >= 16 ? v >> (bits - 16) : v * 256));
    }
    return s;
}

TEST_F(WavFile, EveryDepthStreamsAsTheWholeFileReadsIt)
{
    struct Case
    {
        const char* encoding;
        int bits;
        bool isFloat;
    };
    const Case cases[] = {{"unsigned-integer", 8, false}, {"signed-integer", 16, false},
                          {"signed-integer", 24, false},  {"signed-integer", 32, false},
                          {"floating-point", 32, true},   {"floating-point", 64, true}};
    // More frames than one pass of the reader's staging holds for 8-bit
    // stereo, so the passes join; a loud tone on each channel, so both
    // extremes of each depth appear.
    const unsigned frames = 70001;
    for (const Case& c : cases)
    {
        for (bool extensible : {false, true})
        {
            SCOPED_TRACE(std::to_string(c.bits) + "-bit " + c.encoding + (extensible ? ", extensible" : ", plain"));
            const std::string path = TempPath("depth.wav");
            const std::string raw = TempPath("depth.raw");
            ASSERT_EQ(TestTools::Run({"/usr/bin/sox", "-n", "-b", std::to_string(c.bits), "-e", c.encoding, "-r",
                                      "48000", "-c", "2", "-t", "wavpcm", path, "synth", std::to_string(frames) + "s",
                                      "sine", "300", "square", "70", "vol", "0.999"}),
                      0);
            // The raw copy is taken while the file still has the header sox wrote, so both header
            // forms are measured against the same reference.
            ASSERT_EQ(TestTools::Run({"/usr/bin/sox", path, "-t", "raw", raw}), 0);
            if (extensible)
                WriteBytes(path, WithExtensibleFmt(ReadBytes(path), c.isFloat ? 3 : 1));
            const std::vector<uint8_t> soxRaw = ReadBytes(raw);
            const SoxSamples want = FromSoxRaw(soxRaw, c.bits, c.isFloat);
            const size_t samples = size_t(frames) * 2;
            // Everything below indexes by this count. A sox that made a different length would
            // otherwise turn into reads outside the vectors.
            ASSERT_EQ(want.floats.size(), samples);

            // The whole road holds sox's samples (8-bit ones signed).
            VRiffWav whole;
            ASSERT_TRUE(whole.Load(SString(path.c_str()))) << whole.GetStatus();
            std::vector<uint8_t> held = soxRaw;
            if (c.bits == 8)
                for (uint8_t& b : held)
                    b ^= 0x80;
            EXPECT_EQ(BufferBytes(whole), held);

            VSoundIORiffWav io;
            ASSERT_TRUE(io.Open(SString(path.c_str())));
            EXPECT_EQ(io.GetBitDepth(), c.bits);
            // Filled with 9, a value outside the range of the samples, so a frame that the reader
            // skipped stands out.
            std::vector<float> interleaved(samples, 9.0f);
            ASSERT_EQ(io.ReadFloat32s(0, frames, interleaved.data(), nullptr), frames);
            EXPECT_EQ(interleaved, want.floats);
            std::vector<float> left(frames, 9.0f), right(frames, 9.0f);
            // The planar read takes one pointer per channel, each with room for all the frames.
            // Joining the two runs again gives the reference order, which checks both the values
            // and the channel each one went to.
            float* runs[] = {left.data(), right.data()};
            ASSERT_EQ(io.ReadFloat32sPlanar(0, frames, runs, nullptr), frames);
            std::vector<float> rejoined(samples);
            for (unsigned f = 0; f < frames; ++f)
            {
                rejoined[2 * f] = left[f];
                rejoined[2 * f + 1] = right[f];
            }
            EXPECT_EQ(rejoined, want.floats);
            // A read from the middle that runs past the end: its tail is silence.
            std::vector<float> tail(20, 9.0f);
            // Three of the ten requested frames exist, so the call returns 3 and fills 6 floats.
            // The remaining 14, indexes 6 to 19, are written as 0, so a caller may use its whole
            // buffer without looking at the count.
            EXPECT_EQ(io.ReadFloat32s(frames - 3, 10, tail.data(), nullptr), 3u);
            EXPECT_EQ(std::vector<float>(tail.begin(), tail.begin() + 6),
                      std::vector<float>(want.floats.end() - 6, want.floats.end()));
            EXPECT_EQ(tail[6], 0.0f);
            EXPECT_EQ(tail[19], 0.0f);
            if (!c.isFloat)
            {
                std::vector<int32_t> wide(samples);
                // The integer reads return samples, not frames as the float reads do: 70001 stereo
                // frames give 140002.
                EXPECT_EQ(io.ReadInt32s(0, frames, wide.data(), nullptr), samples);
                EXPECT_EQ(wide, want.wide);
                std::vector<int16_t> narrow(samples);
                EXPECT_EQ(io.ReadInt16s(0, frames, narrow.data(), nullptr), samples);
                EXPECT_EQ(narrow, want.narrow);
            }
            else
            {
                // Integers from floats: those of the same floats' conversion.
                std::vector<int32_t> wide(samples), fromFloats(samples);
                EXPECT_EQ(io.ReadInt32s(0, frames, wide.data(), nullptr), samples);
                // Here the float reference is put through the library's own conversions. The check
                // is therefore that streaming a float file matches converting its floats, not that
                // the conversion itself is right.
                VFoundation::zirSIMD_VectorConvertFloatToInt32Clip(fromFloats.data(), want.floats.data(), unsigned(samples));
                EXPECT_EQ(wide, fromFloats);
                std::vector<int16_t> narrow(samples), narrowed(samples);
                EXPECT_EQ(io.ReadInt16s(0, frames, narrow.data(), nullptr), samples);
                VFoundation::zirSIMD_ConvertFloat32ToInt16(want.floats.data(), narrowed.data(), unsigned(samples), false);
                EXPECT_EQ(narrow, narrowed);
            }
            io.Close();

            // The chunked load the sample loader makes, one block per channel.
            std::atomic<float> progress{0};
            std::atomic<bool> abort{false};
            VSound sound;
            ASSERT_TRUE(sound.LoadFromFileChunked(path.c_str(), VAudioBuffer::kAudioFormatFloat, 32, progress, abort,
                                                  0, false));
            ASSERT_EQ(sound.GetAudioBuffer()->GetLengthInSampleFrames(), frames);
            const float* a = sound.GetAudioBuffer()->ChanDataAsFloat32s(0);
            const float* b = sound.GetAudioBuffer()->ChanDataAsFloat32s(1);
            EXPECT_EQ(std::vector<float>(a, a + frames), left);
            EXPECT_EQ(std::vector<float>(b, b + frames), right);

            // Where the whole road converts to floats itself, it agrees bit
            // for bit.
            VRiffWav converted;
            // The depth is tested first, so the load is not tried for 8, 24 and 64 bits. The else
            // branch then passes for those depths but fails if a 16-bit or 32-bit file could not
            // be loaded as floats.
            if ((c.bits == 16 || c.bits == 32) &&
                converted.LoadFromFile(path.c_str(), VAudioBuffer::kAudioFormatFloat, 32, 0))
            {
                const VAudioBuffer& buffer = *converted.GetAudioBuffer();
                const float* p = reinterpret_cast<const float*>(buffer.GetData()->Bytes());
                EXPECT_EQ(std::vector<float>(p, p + samples), want.floats);
            }
            else
                EXPECT_TRUE(c.bits != 16 && c.bits != 32) << "the whole road takes 16- and 32-bit files to floats";
        }
    }
}

TEST_F(WavFile, WhatWeWriteOtherToolsReadBack)
{
    struct Case
    {
        eAudioFormat sourceFormat;
        unsigned sourceBits;
        eAudioFormat fileFormat;
        int fileBits;
        unsigned channels;
    };
    const Case cases[] = {
        {VAudioBuffer::kAudioFormatInt, 16, VAudioBuffer::kAudioFormatInt, 16, 2},
        {VAudioBuffer::kAudioFormatInt, 8, VAudioBuffer::kAudioFormatInt, 8, 1},
        {VAudioBuffer::kAudioFormatFloat, 32, VAudioBuffer::kAudioFormatInt, 24, 1},
        {VAudioBuffer::kAudioFormatFloat, 32, VAudioBuffer::kAudioFormatInt, 32, 2},
        {VAudioBuffer::kAudioFormatFloat, 32, VAudioBuffer::kAudioFormatFloat, 32, 2},
    };
    const unsigned frames = 777;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fileBits);
        VSound sound;
        sound.Init(c.sourceFormat, int(c.sourceBits), frames, int(c.channels), 32000.0f);
        VAudioBuffer& buffer = *sound.GetAudioBuffer();
        std::mt19937 random(c.fileBits);
        std::uniform_real_distribution<double> value(-1, 1);
        // The first frame is full scale on every channel, to show that the conversion clips 1.0
        // and does not wrap it round to a negative sample. The check for more than 0.99 after the
        // reload depends on it.
        for (unsigned f = 0; f < frames; ++f)
            for (unsigned ch = 0; ch < c.channels; ++ch)
                buffer.SetNormalizedSample(int(ch), int(f), f == 0 ? 1.0 : value(random));
        // Planar buffers are written in frame order as well.
        if (c.sourceFormat == VAudioBuffer::kAudioFormatFloat)
            buffer.SetInterleaved(false);
        const std::string path = TempPath("ours.wav");
        ASSERT_TRUE(sound.SaveToFile(path.c_str(), c.fileFormat, c.fileBits));

        VRiffWav back;
        ASSERT_TRUE(back.Load(SString(path.c_str())));
        const std::vector<uint8_t> ours = BufferBytes(back);
        // Every 97th frame from 0 to 776 is compared, nine in all. The tolerance of 0.01 is set by
        // the 8-bit case, whose step is 1/128 or about 0.008. The exact comparison is the one with
        // the tools below.
        for (unsigned f = 0; f < frames; f += 97)
            for (unsigned ch = 0; ch < c.channels; ++ch)
                EXPECT_NEAR(back.GetAudioBuffer()->GetNormalizedSample(int(ch), int(f)),
                            buffer.GetNormalizedSample(int(ch), int(f)), 1.0 / 100);
        EXPECT_GT(back.GetAudioBuffer()->GetNormalizedSample(0, 0), 0.99);

        const std::string soxRaw = TempPath("sox.raw");
        const std::string soxDat = TempPath("sox.dat");
        ASSERT_EQ(TestTools::Run({"/usr/bin/sox", path, "-t", "raw", soxRaw}), 0);
        ASSERT_EQ(TestTools::Run({"/usr/bin/sox", path, "-t", "dat", soxDat}), 0);
        // These are the samples our own reader got back. If writer and reader shared a mistake
        // they would still agree with each other, which is why the same file is also read by sox
        // and Python.
        std::vector<uint8_t> expected = ours;
        if (c.fileBits == 8)
            for (uint8_t& b : expected)
                b ^= 0x80;
        if (c.fileFormat == VAudioBuffer::kAudioFormatFloat)
        {
            // sox carries samples in 32-bit integers: floats come back close.
            const std::vector<uint8_t> soxBytes = ReadBytes(soxRaw);
            ASSERT_EQ(soxBytes.size(), expected.size());
            for (size_t i = 0; i + 4 <= expected.size(); i += 4)
            {
                float a, b;
                std::memcpy(&a, soxBytes.data() + i, 4);
                std::memcpy(&b, expected.data() + i, 4);
                ASSERT_NEAR(a, b, 1e-6);
            }
        }
        else
        {
            EXPECT_EQ(ReadBytes(soxRaw), expected);
        }
        // The dat format is text that opens with the rate and the channel count, so it shows that
        // another tool reads these header fields as they were meant.
        const std::string dat = ReadText(soxDat);
        EXPECT_NE(dat.find("; Sample Rate 32000"), std::string::npos);
        EXPECT_NE(dat.find("; Channels " + std::to_string(c.channels)), std::string::npos);

        // Float files are left out because the wave module is used here for PCM.
        if (c.fileFormat == VAudioBuffer::kAudioFormatInt)
        {
            const std::string pyRaw = TempPath("py.raw");
            const std::string pyInfo = TempPath("py.txt");
            ASSERT_EQ(RunPython("wave-read", kPythonWaveRead, {path, pyRaw, pyInfo}), 0);
            EXPECT_EQ(ReadBytes(pyRaw), expected);
            // The width is reported in bytes, so the 24-bit mono case gives "1 3 32000 777".
            EXPECT_EQ(ReadText(pyInfo), std::to_string(c.channels) + " " + std::to_string(c.fileBits / 8) +
                                            " 32000 " + std::to_string(frames) + "\n");
        }
    }
    // Samples that cannot be converted are not saved as silence.
    VSound sound;
    // There is no road from 32-bit floats to 8-bit integers, so the save has to report failure.
    sound.Init(VAudioBuffer::kAudioFormatFloat, 32, 10, 1, 44100);
    EXPECT_FALSE(sound.SaveToFile(TempPath("eight.wav").c_str(), VAudioBuffer::kAudioFormatInt, 8));
}

TEST_F(WavFile, MetadataRecordsAreRead)
{
    std::vector<uint8_t> chunks;
    Chunk(chunks, "fmt ", Fmt(1, 1, 44100, 16));
    std::vector<uint8_t> cue;
    Put32(cue, 2);
    // A cue point is six 32-bit fields: its id, its position, the id of the chunk it points into,
    // two start offsets and the sample offset. Two points and the count make 4 + 2 * 24 = 52
    // bytes.
    for (uint32_t i = 1; i <= 2; ++i)
        for (uint32_t field : {i, i * 100, 0x61746164u, 0u, 0u, i * 100})
            Put32(cue, field);
    Chunk(chunks, "cue ", cue);
    std::vector<uint8_t> adtl = {'a', 'd', 't', 'l'};
    std::vector<uint8_t> labl;
    // A label is the id of its cue point followed by text that ends in a zero byte. The note after
    // it has the same layout but must not be counted as a label.
    Put32(labl, 1);
    labl.insert(labl.end(), {'H', 'e', 'l', 'l', 'o', 0});
    Chunk(adtl, "labl", labl);
    Chunk(adtl, "note", {1, 0, 0, 0, 'x', 0});
    Chunk(chunks, "LIST", adtl);
    std::vector<uint8_t> smpl;
    // Nine fields precede the loops. The third is the sample period, the fourth the unity note,
    // and the eighth says that one loop follows. That loop has the id 7 and runs from 10 to 90.
    for (uint32_t field : {1u, 2u, 22675u, 60u, 0u, 0u, 0u, 1u, 0u})
        Put32(smpl, field);
    for (uint32_t field : {7u, 0u, 10u, 90u, 0u, 0u})
        Put32(smpl, field);
    Chunk(chunks, "smpl", smpl);
    std::vector<uint8_t> plst;
    Put32(plst, 2);
    // Each playlist entry is a cue id, a length in samples and a repeat count, so the second one
    // is cue 2 with the length 25.
    for (uint32_t field : {1u, 50u, 2u, 2u, 25u, 1u})
        Put32(plst, field);
    Chunk(chunks, "plst", plst);
    std::vector<uint8_t> info = {'I', 'N', 'F', 'O'};
    // The name is given twice with different texts, and the first must win. The comment is a lone
    // zero byte, which has to give an empty string and not a missing element. The artist has a
    // zero in the middle, where its text ends.
    Chunk(info, "INAM", {'K', 'i', 'c', 'k', 0});
    Chunk(info, "ICMT", {0});
    Chunk(info, "INAM", {'S', 'n', 'a', 'r', 'e', 0});
    Chunk(info, "IART", {'A', 'b', 0, 'c'});
    Chunk(chunks, "LIST", info);
    // Of the three chunks that follow, just this one is kept as an extra: inst is dropped although
    // it has a body, and so is the empty chunk. The odd lengths of junk and inst also make the
    // reader step over pad bytes to find the next chunk.
    Chunk(chunks, "junk", {1, 2, 3, 4, 5});
    Chunk(chunks, "inst", {1, 2, 3, 4, 5, 6, 7});
    Chunk(chunks, "empt", {});
    Chunk(chunks, "data", std::vector<uint8_t>(200, 0));
    const std::string path = TempPath("metadata.wav");
    WriteBytes(path, Riff(chunks));

    VRiffWav wav;
    ASSERT_TRUE(wav.Load(SString(path.c_str())));
    // Each record is asserted to exist before it is used, since a file without that chunk gives no
    // object at all.
    ASSERT_TRUE(wav.GetCuePoints());
    ASSERT_EQ(wav.GetCuePoints()->Count(), 2u);
    const wavCuePoint& second = *wav.GetCuePoints()->ObjectPtrAtIndex(1);
    EXPECT_EQ(second.cuePointID, 2u);
    EXPECT_EQ(second.position, 200u);
    EXPECT_EQ(second.chunkID, 0x61746164u);
    EXPECT_EQ(second.sampleOffset, 200u);
    ASSERT_TRUE(wav.GetLabels());
    ASSERT_EQ(wav.GetLabels()->Count(), 1u);
    EXPECT_EQ(wav.GetLabels()->ObjectPtrAtIndex(0)->cuePointID, 1u);
    EXPECT_STREQ(wav.GetLabels()->ObjectPtrAtIndex(0)->text, "Hello");
    ASSERT_TRUE(wav.GetSampler());
    EXPECT_EQ(wav.GetSampler()->midiUnityNote, 60u);
    EXPECT_EQ(wav.GetSampler()->samplePeriod, 22675u);
    ASSERT_TRUE(wav.GetSampler()->loops);
    ASSERT_EQ(wav.GetSampler()->loops->Count(), 1u);
    EXPECT_EQ(wav.GetSampler()->loops->ObjectPtrAtIndex(0)->cuePointID, 7u);
    EXPECT_EQ(wav.GetSampler()->loops->ObjectPtrAtIndex(0)->end, 90u);
    ASSERT_TRUE(wav.GetPlaylist());
    ASSERT_EQ(wav.GetPlaylist()->Count(), 2u);
    EXPECT_EQ(wav.GetPlaylist()->ObjectPtrAtIndex(1)->length, 25u);
    ASSERT_TRUE(wav.GetInfoTextElement(VRiffWav::kInfoName));
    EXPECT_STREQ(wav.GetInfoTextElement(VRiffWav::kInfoName)->CString(), "Kick");
    EXPECT_STREQ(wav.GetInfoTextElement(VRiffWav::kInfoComment)->CString(), "");
    EXPECT_STREQ(wav.GetInfoTextElement(VRiffWav::kInfoArtist)->CString(), "Ab");
    // A text the file does not hold gives null, unlike the comment above, which is there but
    // empty.
    EXPECT_EQ(wav.GetInfoTextElement(VRiffWav::kInfoSoftware), nullptr);
    ASSERT_EQ(wav.ExtraChunks().Count(), 1u);

    // Saved back: the unknown chunk between fmt and data, no metadata.
    const std::string out = TempPath("metadata-out.wav");
    ASSERT_TRUE(wav.Save(SString(out.c_str())));
    std::vector<uint8_t> expected;
    Chunk(expected, "fmt ", Fmt(1, 1, 44100, 16));
    Chunk(expected, "junk", {1, 2, 3, 4, 5});
    Chunk(expected, "data", std::vector<uint8_t>(200, 0));
    EXPECT_EQ(ReadBytes(out), Riff(expected));

    // A cue count the chunk cannot hold fails the load.
    std::vector<uint8_t> badCue;
    // Three points would need 4 + 3 * 24 = 76 bytes, but the body is 52, enough for two. The count
    // has to be held against the chunk's size before any point is read.
    Put32(badCue, 3);
    badCue.resize(52, 0);
    std::vector<uint8_t> bad;
    Chunk(bad, "fmt ", Fmt(1, 1, 44100, 16));
    Chunk(bad, "cue ", badCue);
    Chunk(bad, "data", std::vector<uint8_t>(20, 0));
    WriteBytes(path, Riff(bad));
    VRiffWav failing;
    EXPECT_FALSE(failing.Load(SString(path.c_str())));
    EXPECT_EQ(failing.GetStatus(), 6);
}

TEST_F(WavFile, SavingRangesAndFormats)
{
    VRiffWav wav;
    ASSERT_EQ(wav.Init(VAudioBuffer::kAudioFormatInt, 16, 30, 2, 44100), 1);
    int16_t* p = wav.GetAudioBuffer()->MutableChanDataAsInt16s(0);
    for (int i = 0; i < 60; ++i)
        p[i] = int16_t(i);
    const std::string path = TempPath("range.wav");
    // The range is from frame 10 up to but not including frame 20: ten stereo frames of four
    // bytes, so 40 bytes of data. The size field at offset 40 shows that. The first sample is 20,
    // because sample i has the value i and frame 10 starts at sample 20.
    ASSERT_TRUE(wav.Save(SString(path.c_str()), 10, 20));
    const std::vector<uint8_t> bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), 44u + 40u);
    EXPECT_EQ(bytes[40], 40);
    EXPECT_EQ(bytes[44], 20);
    EXPECT_EQ(bytes[20], 1);

    VRiffWav floats;
    ASSERT_EQ(floats.Init(VAudioBuffer::kAudioFormatFloat, 32, 1, 1, 44100), 1);
    ASSERT_TRUE(floats.Save(SString(path.c_str())));
    const std::vector<uint8_t> floatBytes = ReadBytes(path);
    // A float file gets a fmt body of 18 bytes instead of 16 and the tag 3 instead of 1, so its
    // samples start at 46 rather than 44.
    EXPECT_EQ(floatBytes[16], 18);
    EXPECT_EQ(floatBytes[20], 3);

    // A refused depth returns 0 from Init and leaves the reason in the status. The checks below do
    // the same for a file that does not exist and for a save from a model that holds no samples.
    EXPECT_EQ(wav.Init(VAudioBuffer::kAudioFormatInt, 12, 30, 2, 44100), 0);
    EXPECT_EQ(wav.GetStatus(), 264);
    VRiffWav failed;
    EXPECT_FALSE(failed.Load(SString(TempPath("absent.wav").c_str())));
    EXPECT_EQ(failed.GetStatus(), 2);
    EXPECT_FALSE(failed.Save(SString(path.c_str())));
    EXPECT_EQ(failed.GetStatus(), 261);

    // The largest rate field survives a load and a converting save: as a
    // float it lies just past what the field holds.
    std::vector<uint8_t> chunks;
    // As a float 0xFFFFFFFF rounds up to 4294967296, one more than 32 bits can hold. Converting it
    // straight back would be undefined, so the writer has to end at the largest value again. The
    // field lies at 12 + 8 + 4 = 24.
    Chunk(chunks, "fmt ", Fmt(1, 2, 0xFFFFFFFF, 16));
    Chunk(chunks, "data", std::vector<uint8_t>(8, 1));
    WriteBytes(path, Riff(chunks));
    VRiffWav fast;
    ASSERT_TRUE(fast.Load(SString(path.c_str())));
    const std::string saved = TempPath("fast.wav");
    ASSERT_TRUE(fast.SaveToFile(saved.c_str(), VAudioBuffer::kAudioFormatFloat, 32));
    const std::vector<uint8_t> header = ReadBytes(saved);
    ASSERT_GE(header.size(), 28u);
    EXPECT_EQ(std::vector<uint8_t>(header.begin() + 24, header.begin() + 28),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(WavFile, ReadsThroughTheSoundFileInterface)
{
    std::vector<uint8_t> samples;
    // Apart from the two extremes at the start, each sample is its own frame number, so a read
    // from the wrong place shows in the first value.
    for (int i = 0; i < 1000; ++i)
        Put16(samples, uint16_t(int16_t(i == 0 ? 32767 : i == 1 ? -32768 : i)));
    const std::string path = TempPath("io.wav");
    WriteBytes(path, SimpleWav(1, 16, samples));

    VSoundIORiffWav io;
    ASSERT_TRUE(io.Open(SString(path.c_str())));
    EXPECT_EQ(io.GetLengthInSampleFrames(), 1000u);
    EXPECT_EQ(io.GetChannelCount(), 1);
    EXPECT_TRUE(io.IsInitialized());
    std::vector<float> f(20, 9.0f);
    // Ten of the twenty frames exist. The count covers those, and the rest of the request is
    // filled with silence.
    EXPECT_EQ(io.ReadFloat32s(990, 20, f.data(), nullptr), 10u);
    EXPECT_EQ(f[0], 990.0f / 32768.0f);
    EXPECT_EQ(f[10], 0.0f);
    EXPECT_EQ(f[19], 0.0f);
    EXPECT_EQ(io.ReadFloat32s(0, 2, f.data(), nullptr), 2u);
    // The whole-file read's scale: the lowest sample is -1, never below.
    EXPECT_EQ(f[0], 32767.0f / 32768.0f);
    EXPECT_EQ(f[1], -1.0f);
    // A start past the end reads nothing and writes nothing.
    f.assign(20, 9.0f);
    // Unlike the read that overlaps the end, this one lies wholly past it and leaves the caller's
    // buffer alone. A caller that ignores the 0 would use whatever the buffer held before.
    EXPECT_EQ(io.ReadFloat32s(1005, 10, f.data(), nullptr), 0u);
    EXPECT_EQ(f[0], 9.0f);
    std::vector<int16_t> s(20);
    // The integer read returns the ten samples it was asked for, although five frames are left,
    // and fills the rest with 0. The float read above returned the frames it found, so the two
    // counts cannot be used in the same way.
    EXPECT_EQ(io.ReadInt16s(995, 10, s.data(), nullptr), 10u);
    EXPECT_EQ(s[0], 995);
    EXPECT_EQ(s[9], 0);
    std::vector<int32_t> w(4);
    EXPECT_EQ(io.ReadInt32s(2, 2, w.data(), nullptr), 2u);
    // 16-bit samples move to the top of 32 bits, which multiplies them by 65536.
    EXPECT_EQ(w[0], 2 * 65536);
    // Reads come from the one parse: the extra chunks do not grow.
    EXPECT_EQ(io.Model().ExtraChunks().Count(), 0u);
    EXPECT_TRUE(io.Close());

    EXPECT_TRUE(io.SupportsFilesWithExtension(SString("/a/b.WAV")));
    // A bare extension is accepted as well as a path, and the letter case does not matter.
    EXPECT_TRUE(io.SupportsFilesWithExtension(SString("wav")));
    EXPECT_FALSE(io.SupportsFilesWithExtension(SString("/a/b.wave")));
    EXPECT_EQ(ISoundIO::FindSoundIOClassThatSupportsFile(SString("x.Wav")), VSoundIORiffWav::TheClass());
    EXPECT_EQ(ISoundIO::FindSoundIOClassThatSupportsFile(SString("x.txt")), nullptr);
}

TEST_F(WavFile, BadInputFailsCleanly)
{
    const std::vector<uint8_t> pcm(400, 1);
    std::vector<std::pair<const char*, std::vector<uint8_t>>> files;
    // Builds a file whose RIFF frame is sound and whose chunks are in order, so that the fmt body
    // or the data alone gives the reader its reason to refuse.
    auto with = [](std::vector<uint8_t> fmtBody, std::vector<uint8_t> data) {
        std::vector<uint8_t> chunks;
        Chunk(chunks, "fmt ", fmtBody);
        Chunk(chunks, "data", data);
        return Riff(chunks);
    };
    files.push_back({"not riff", {'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}});
    files.push_back({"not wave", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}});
    files.push_back({"ten bytes", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A'}});
    files.push_back({"zero channels", with(Fmt(1, 0, 44100, 16), pcm)});
    files.push_back({"zero rate", with(Fmt(1, 2, 0, 16), pcm)});
    // Four bits times one channel divided by 8 is 0 in whole numbers, so the header states frames
    // of no bytes. A reader that divided the data size by it would divide by zero.
    files.push_back({"block align 0", with(Fmt(1, 1, 44100, 4), pcm)});
    files.push_back({"12 bits", with(Fmt(1, 1, 44100, 12, 1), pcm)});
    files.push_back({"float 16", with(Fmt(3, 1, 44100, 16), pcm)});
    // Two 16-bit channels need 4 bytes a frame, not the 3 given here.
    files.push_back({"wrong align", with(Fmt(1, 2, 44100, 16, 3), pcm)});
    files.push_back({"extensible tag without its extension", with(Fmt(0xFFFE, 2, 44100, 16), pcm)});
    // All the extension's bytes are present, but the length claims 20 where 22 are needed, so the
    // reader must go by the stated length and not by what happens to follow.
    files.push_back({"extensible extension too short", with(ExtensibleFmt(1, 2, 44100, 16, 16, 20), pcm)});
    files.push_back({"extensible ADPCM sub-format", with(ExtensibleFmt(2, 2, 44100, 16, 16), pcm)});
    files.push_back({"extensible foreign GUID", with(ExtensibleFmt(1, 2, 44100, 16, 16, 22, false), pcm)});
    files.push_back({"extensible valid bits past the container", with(ExtensibleFmt(1, 2, 44100, 16, 20), pcm)});
    files.push_back({"extensible no valid bits", with(ExtensibleFmt(1, 2, 44100, 16, 0), pcm)});
    files.push_back({"extensible float of 16 bits", with(ExtensibleFmt(3, 1, 44100, 16, 16), pcm)});
    files.push_back({"short fmt", with(std::vector<uint8_t>(14, 0), pcm)});
    // One byte of data where a frame takes four, so there is no whole frame to load.
    files.push_back({"tiny data", with(Fmt(1, 2, 44100, 16), {1})});
    std::vector<uint8_t> truncated = SimpleWav(2, 16, pcm);
    // The data chunk still claims 400 bytes, of which 300 are left.
    truncated.resize(truncated.size() - 100);
    files.push_back({"truncated data", truncated});
    std::vector<uint8_t> huge;
    Chunk(huge, "fmt ", Fmt(1, 2, 44100, 16));
    // The claimed size is 0xFFFFFFF0 with four bytes present. Added to the chunk's offset in 32
    // bits it would wrap round to a small number and seem to fit.
    huge.insert(huge.end(), {'d', 'a', 't', 'a', 0xF0, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4});
    files.push_back({"data past end", Riff(huge)});
    std::vector<uint8_t> unknown;
    Chunk(unknown, "fmt ", Fmt(1, 2, 44100, 16));
    unknown.insert(unknown.end(), {'j', 'u', 'n', 'k', 0x00, 0x00, 0x00, 0x70, 1, 2});
    files.push_back({"unknown past end", Riff(unknown)});
    std::vector<uint8_t> unpadded;
    Chunk(unpadded, "fmt ", Fmt(1, 2, 44100, 16));
    // Without its pad byte the three-byte chunk is followed at once by the data chunk. A reader
    // that steps over the missing pad lands one byte too far and sees an id that starts with
    // "ata".
    Chunk(unpadded, "odd ", {1, 2, 3}, false);
    Chunk(unpadded, "data", pcm);
    files.push_back({"odd chunk without pad", Riff(unpadded)});
    std::vector<uint8_t> list;
    Chunk(list, "fmt ", Fmt(1, 2, 44100, 16));
    // The label claims 0x0FFFFFFF bytes inside a list that has four left for it, so a size inside
    // a list must be checked against the list and not just against the file.
    std::vector<uint8_t> adtl = {'a', 'd', 't', 'l', 'l', 'a', 'b', 'l', 0xFF, 0xFF, 0xFF, 0x0F, 1, 0, 0, 0};
    Chunk(list, "LIST", adtl);
    Chunk(list, "data", pcm);
    files.push_back({"label past its list", Riff(list)});

    for (const auto& [name, bytes] : files)
    {
        SCOPED_TRACE(name);
        const std::string path = TempPath("bad.wav");
        WriteBytes(path, bytes);
        VRiffWav wav;
        EXPECT_FALSE(wav.Load(SString(path.c_str())));
        // A refused file must also leave a reason: the status is 0 when nothing went wrong.
        EXPECT_NE(wav.GetStatus(), 0);
        // Loading samples skips metadata, so a bad metadata chunk does not stop it.
        if (std::string(name) == "label past its list")
            continue;
        VSound sound;
        std::atomic<float> progress{0};
        std::atomic<bool> abort{false};
        EXPECT_FALSE(sound.LoadFromFileChunked(path.c_str(), VAudioBuffer::kAudioFormatFloat, 32, progress, abort, 0));
    }

    // Every cut of a good file loads or fails, never more.
    std::vector<uint8_t> good = SimpleWav(2, 24, RandomBytes(6 * 50, 3));
    // The file is 44 + 300 = 344 bytes, so steps of 7 give 50 cuts from 0 to 343 bytes, some
    // inside the header and some inside the samples. The results are not checked; the point is
    // that no length crashes the readers.
    for (size_t n = 0; n < good.size(); n += 7)
    {
        const std::string path = TempPath("cut.wav");
        WriteBytes(path, std::vector<uint8_t>(good.begin(), good.begin() + long(n)));
        VRiffWav wav;
        wav.Load(SString(path.c_str()));
        VSoundIORiffWav io;
        // Room for twice the 50 frames of the good file, so the read also runs past the end at
        // every cut that opens.
        std::vector<float> f(100 * 2);
        if (io.Open(SString(path.c_str())))
            io.ReadFloat32s(0, 100, f.data(), nullptr);
    }
}

TEST_F(WavFile, TwentyFourBitSamplesAreTheSameOnEveryPath)
{
    // Edge values and noise, an odd number of stereo frames: the vector loops
    // leave tails of every length.
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> values = {std::nanf(""), inf,   -inf,    1.0f,   -1.0f,        1.5f,       -1.5f,
                                 -0.0f,         0.0f,  1e-30f,  -1e-30f, 0.5f,        -0.5f,      0.99999994f,
                                 -0.99999994f,  1.0000001f, -1.0000001f, 1.0f / 8388607, -1.0f / 8388608};
    std::mt19937 random(24);
    std::uniform_real_distribution<float> noise(-1.1f, 1.1f);
    // Filled up to 122 values, or 61 stereo frames. The 19 edge values stay at the front.
    while (values.size() < 2 * 61)
        values.push_back(noise(random));
    // What each float becomes: x 8388607 truncated, clipped, NaN silent.
    std::vector<int32_t> expected;
    // NaN has to be tested first, since it fails both comparisons and its conversion to an integer
    // would be undefined. The scale is 8388607 on both sides, so -1 becomes -8388607 and not the
    // lowest 24-bit value. Truncation takes 0.5 from 4194303.5 to 4194303.
    for (const float x : values)
        expected.push_back(std::isnan(x) ? 0 : x <= -1.0f ? -8388607 : x >= 1.0f ? 8388607 : int32_t(x * 8388607.0f));
    std::vector<uint8_t> packed;
    for (const int32_t v : expected)
        packed.insert(packed.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)});

    for (const bool vector : {false, true})
    {
        // The vector code needs the instructions for real, so a machine without them runs just the
        // scalar pass.
        if (vector && !__builtin_cpu_supports("ssse3"))
            continue;
        // Sets the processor flag by which the library chooses its loops. The object must stay in
        // scope for the whole pass, so that the conversion, the save and the read all take the
        // same road.
        TorvaTest::ScopedProcessorFacts facts([&](VFoundation::VHostFactsReader::CPU& cpu) { cpu.ssse3 = vector; });
        SCOPED_TRACE(vector ? "vector" : "scalar");

        // The block conversion, from a source that is not aligned.
        std::vector<uint8_t> source(4 + values.size() * 4);
        std::memcpy(source.data() + 4, values.data(), values.size() * 4);
        auto from = MakeRef<VData>();
        from->AttachData(source.data() + 4, values.size() * 4, false, false);
        VData to(values.size() * 3);
        ASSERT_TRUE(VAudioBuffer::ConvertData(&to, true, 24, VAudioBuffer::kAudioFormatInt, from.get(), true, 32,
                                              VAudioBuffer::kAudioFormatFloat));
        EXPECT_EQ(std::vector<uint8_t>(to.Bytes(), to.Bytes() + to.Length()), packed);

        // Saving planar stereo floats interleaves and converts in one pass.
        VSound sound;
        sound.Init(VAudioBuffer::kAudioFormatFloat, 32, unsigned(values.size() / 2), 2, 44100);
        std::memcpy(sound.GetAudioBuffer()->MutableChanDataAsFloat32s(0), values.data(), values.size() * 4);
        sound.GetAudioBuffer()->SetInterleaved(false);
        const std::string path = TempPath("edges.wav");
        ASSERT_TRUE(sound.SaveToFile(path.c_str(), VAudioBuffer::kAudioFormatInt, 24));
        const std::vector<uint8_t> file = ReadBytes(path);
        // 122 samples of three bytes are 366, an even number, so no pad byte follows and
        // everything after the header is audio.
        ASSERT_EQ(file.size(), 44 + packed.size());
        EXPECT_EQ(std::vector<uint8_t>(file.begin() + 44, file.end()), packed);

        // And read back as floats: the value x 2^-23, also past a partial frame.
        VSoundIORiffWav io;
        ASSERT_TRUE(io.Open(SString(path.c_str())));
        std::vector<float> back(values.size() + 2, 9.0f);
        // Asks for 62 frames where the file has 61, so the last frame has to come back as silence
        // after the vector loop has dealt with an uneven tail.
        EXPECT_EQ(io.ReadFloat32s(0, uint32_t(values.size() / 2 + 1), back.data(), nullptr), values.size() / 2);
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(back[i], float(expected[i]) / 8388608.0f) << i;
        // The write scales by 8388607 and the read divides by 8388608, so a full-scale 1.0 returns
        // as 8388607/8388608. A 0 at index 122 is the first sample of the frame past the end.
        EXPECT_EQ(back[values.size()], 0.0f);
    }
}

TEST_F(WavFile, PlanarBuffersSaveAsTheirInterleavedCopies)
{
    struct Case
    {
        eAudioFormat from;
        unsigned fromBits;
        unsigned channels;
        eAudioFormat to;
        int toBits;
    };
    const Case cases[] = {
        {VAudioBuffer::kAudioFormatFloat, 32, 2, VAudioBuffer::kAudioFormatInt, 24},
        {VAudioBuffer::kAudioFormatFloat, 32, 3, VAudioBuffer::kAudioFormatInt, 16},
        {VAudioBuffer::kAudioFormatFloat, 32, 2, VAudioBuffer::kAudioFormatInt, 32},
        {VAudioBuffer::kAudioFormatInt, 16, 2, VAudioBuffer::kAudioFormatFloat, 32},
        {VAudioBuffer::kAudioFormatInt, 24, 3, VAudioBuffer::kAudioFormatInt, 16},
    };
    // More frames than one conversion step holds, and not a multiple of it.
    const unsigned frames = 20011;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.fromBits) + " bits, " + std::to_string(c.channels) + " channels to " +
                     std::to_string(c.toBits));
        VObjectRef<VAudioBuffer> planar = VAudioBuffer::NewTyped();
        // The sixth argument asks for a planar buffer here and for an interleaved one in the copy
        // below. The rest must be the same, so that both hold equal amounts of data.
        ASSERT_TRUE(planar->Init(c.from, c.channels, frames, 48000, c.fromBits, false, 0, true));
        std::mt19937 random(frames);
        std::uniform_real_distribution<double> value(-1, 1);
        for (unsigned ch = 0; ch < c.channels; ++ch)
            for (unsigned f = 0; f < frames; ++f)
                planar->SetNormalizedSample(int(ch), int(f), value(random));
        // The reference: an interleaved copy, converted as one block.
        VObjectRef<VAudioBuffer> copy = VAudioBuffer::NewTyped();
        ASSERT_TRUE(copy->Init(c.from, c.channels, frames, 48000, c.fromBits, true, 0, true));
        // Writes the interleaved order into the copy's block and leaves the planar buffer as it
        // is, so the later saves still start from planar samples.
        planar->SetInterleavedWithDestData(true, *copy->GetData());
        VRiffWav reference;
        reference.SetAudioBuffer(copy);
        const std::string referencePath = TempPath("reference.wav");
        ASSERT_TRUE(reference.SaveToFile(referencePath.c_str(), c.to, c.toBits));
        const std::vector<uint8_t> expected = ReadBytes(referencePath);
        // Checks the reference itself first, as two equally wrong files would compare equal. The 2
        // extra bytes belong to the longer fmt body of float files.
        ASSERT_EQ(expected.size(), 44u + (c.to == VAudioBuffer::kAudioFormatFloat ? 2u : 0u) +
                                       uint64_t(frames) * c.channels * unsigned(c.toBits / 8));

        // Through the sound-file interface.
        VSound sound;
        sound.SetAudioBuffer(planar);
        const std::string viaSound = TempPath("via-sound.wav");
        ASSERT_TRUE(sound.SaveToFile(viaSound.c_str(), c.to, c.toBits));
        EXPECT_EQ(ReadBytes(viaSound), expected);

        // Through the file model, which keeps the converted samples.
        VRiffWav wav;
        wav.SetAudioBuffer(planar);
        const std::string viaModel = TempPath("via-model.wav");
        ASSERT_TRUE(wav.SaveToFile(viaModel.c_str(), c.to, c.toBits));
        EXPECT_EQ(ReadBytes(viaModel), expected);
        EXPECT_TRUE(wav.GetAudioBuffer()->IsInterleaved());
        // After a converting save the model holds the samples in the file's format, interleaved,
        // in place of the buffer it was given. Code that goes on using the model must expect the
        // new depth.
        EXPECT_EQ(wav.GetAudioBuffer()->GetBitDepth(), unsigned(c.toBits));
        const std::vector<uint8_t> held = BufferBytes(wav);
        // The held samples are the end of the file: these cases have even data sizes, so no pad
        // byte stands behind them.
        EXPECT_EQ(held, std::vector<uint8_t>(expected.end() - long(held.size()), expected.end()));
        // The caller's buffer must not be changed by either save, since other owners may still
        // read it as planar.
        EXPECT_FALSE(planar->IsInterleaved());
    }
}

TEST_F(WavFile, OddEightBitFilesSaveBackWithoutTheirPadByteAsAFrame)
{
    // Three 8-bit mono frames and the pad byte; the pad byte loaded as a
    // sample would come back as a fourth frame at full scale.
    const std::vector<uint8_t> original = SimpleWav(1, 8, {0x80, 0x90, 0x70});
    // Three data bytes and one pad byte after the 44-byte header.
    ASSERT_EQ(original.size(), 44u + 4u);
    const std::string path = TempPath("odd8.wav");
    WriteBytes(path, original);
    const std::string again = TempPath("odd8-again.wav");
    struct Path
    {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing; both paths
        // are passed in.
        bool (*save)(const std::string& from, const std::string& to);
    };
    const Path paths[] = {
        {"model save", [](const std::string& from, const std::string& to) {
             VRiffWav wav;
             return wav.Load(SString(from.c_str())) && wav.Save(SString(to.c_str()));
         }},
        {"model save to file", [](const std::string& from, const std::string& to) {
             VRiffWav wav;
             return wav.Load(SString(from.c_str())) &&
                    wav.SaveToFile(to.c_str(), VAudioBuffer::kAudioFormatInt, 8);
         }},
        {"sound save", [](const std::string& from, const std::string& to) {
             VSound sound;
             VRiffWav wav;
             if (!wav.Load(SString(from.c_str())))
                 return false;
             // The sound takes the buffer the model loaded, so the save goes through VSound's
             // writer without a second load that could hide a wrong frame count.
             sound.SetAudioBuffer(wav.GetAudioBuffer());
             return sound.SaveToFile(to.c_str(), VAudioBuffer::kAudioFormatInt, 8);
         }},
    };
    for (const Path& save : paths)
    {
        SCOPED_TRACE(save.name);
        ASSERT_TRUE(save.save(path, again));
        // Comparing whole files also covers the size fields: the data size must stay 3 while the
        // RIFF size counts the pad byte.
        EXPECT_EQ(ReadBytes(again), original);
        VRiffWav back;
        ASSERT_TRUE(back.Load(SString(again.c_str())));
        EXPECT_EQ(back.GetLengthInSampleFrames(), 3u);
    }
}

// The streamed writer's file is the one the whole buffer's save writes, in
// every integer depth and at lengths around its run of frames (one frame,
// one run, a run and an odd remainder).
TEST_F(WavFile, StereoFloatsSavedInRunsEqualTheWholeBuffersSave)
{
    const auto run = static_cast<unsigned>(VRiffWav::kStereoFloatsRun);
    for (const int bits : {16, 24, 32})
        for (const unsigned frames : {1u, run, 2u * run + 777u})
        {
            SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(frames) + " frames");
            auto buffer = VAudioBuffer::NewTyped();
            // Made planar, because the streamed writer asks for left and right in separate runs
            // and the fill below copies them straight from each channel.
            ASSERT_TRUE(buffer->Init(VAudioBuffer::kAudioFormatFloat, 2, frames, 48000.0f, 32, false, 0, false));
            // The seed depends on the depth and the length, so each combination repeats the same
            // samples on every run.
            std::mt19937 random(frames + unsigned(bits));
            // Past full scale on both sides, so the clipping is the same too.
            std::uniform_real_distribution<float> value(-1.25f, 1.25f);
            for (unsigned c = 0; c < 2; ++c)
                for (unsigned f = 0; f < frames; ++f)
                    buffer->MutableChanDataAsFloat32s(c)[f] = value(random);
            const std::string whole = TempPath("whole.wav");
            const std::string runs = TempPath("runs.wav");
            ASSERT_TRUE(MakeRef<VRiffWav>()->SaveBuffer(SString(whole.c_str()), buffer, VAudioBuffer::kAudioFormatInt,
                                                        bits));
            // Follows the position the writer should ask for next. A run that was repeated,
            // skipped or out of order fails at the call where it happens, before the files are
            // compared.
            uint64_t next = 0;
            ASSERT_TRUE(MakeRef<VRiffWav>()->SaveStereoFloats(
                SString(runs.c_str()), 48000.0f, frames, VAudioBuffer::kAudioFormatInt, bits,
                [&](uint64_t first, uint64_t count, float* left, float* right) {
                    EXPECT_EQ(first, next) << "the runs come in order";
                    next = first + count;
                    // The writer says which frames it wants and supplies the space for them, so
                    // the fill has to write count floats to each side. Its return value tells the
                    // writer whether to go on.
                    std::memcpy(left, buffer->ChanDataAsFloat32s(0) + first, count * sizeof(float));
                    std::memcpy(right, buffer->ChanDataAsFloat32s(1) + first, count * sizeof(float));
                    return true;
                }));
            // The runs have to add up to the whole length; with 2 * run + 777 frames this shows
            // that the short remainder was asked for too.
            EXPECT_EQ(next, frames);
            EXPECT_EQ(ReadBytes(runs), ReadBytes(whole));
        }
    // A fill that fails stops the save and leaves no file.
    const std::string failed = TempPath("failed.wav");
    // The fill refuses its first call, after the writer has been given a path and a length.
    // Nothing may be left under that name, or a reader could take it for a finished recording.
    EXPECT_FALSE(MakeRef<VRiffWav>()->SaveStereoFloats(SString(failed.c_str()), 48000.0f, 100,
                                                       VAudioBuffer::kAudioFormatInt, 24,
                                                       [](uint64_t, uint64_t, float*, float*) { return false; }));
    EXPECT_FALSE(std::ifstream(failed).good());
}
