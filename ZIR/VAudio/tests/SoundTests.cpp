/*
 * Writes WAV and AIFF files through VSound, loads them back whole or in chunks, and compares
 * lengths, samples, progress and abort behaviour with what was put in. Fixtures come from the
 * library's own writer, so these tests show that saving and loading agree with each other rather
 * than with other tools. The chunked loads share two atomics with their caller: the loader moves
 * the progress, the caller raises the abort flag. The library is initialized once before the first
 * test, and the lookups by file extension rest on that.
 */
#include "ToolRunner.h"
#include "VRiffWav.h"
#include "VSound.h"
#include "VSoundIOAiff.h"
#include "VAudioLibrary.h"
#include "VSoundIORiffWav.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

using namespace VAudio;
using TestTools::TempPath;

namespace {

// A 24-bit stereo WAV whose left channel counts frames and right is silent.
std::string MakeWav(unsigned frames, unsigned rate, const char* name = "chunked.wav")
{
    // The left sample of frame f is (f % 1000) / 1000, so an expected value can be worked out from
    // the frame number alone: frame 1500 holds 0.5 and frame 239999 holds 0.999. The right channel
    // is left as Init gives it.
    VSound sound;
    sound.Init(VAudioBuffer::kAudioFormatInt, 24, frames, 2, float(rate));
    VAudioBuffer& buffer = *sound.GetAudioBuffer();
    for (unsigned f = 0; f < frames; ++f)
        buffer.SetNormalizedSample(0, int(f), (f % 1000) / 1000.0);
    const std::string path = TempPath(name);
    EXPECT_TRUE(sound.SaveToFile(path.c_str(), VAudioBuffer::kAudioFormatInt, 24));
    return path;
}

// A WAV of random samples, none of them 0, in the given depth.
std::string MakeNoise(const std::string& name, unsigned frames, unsigned rate, unsigned channels,
                      eAudioFormat format, int bits)
{
    VSound sound;
    sound.Init(VAudioBuffer::kAudioFormatFloat, 32, frames, int(channels), float(rate));
    // The seed comes from the arguments, so the same call writes the same file on every run.
    // Magnitudes stay between 0.01 and 0.99, far enough from 0 to survive 16-bit rounding, which
    // lets a test take a 0 as a sample that was not loaded.
    std::mt19937 random(frames + channels);
    std::uniform_real_distribution<float> value(0.01f, 0.99f);
    float* p = sound.GetAudioBuffer()->MutableChanDataAsFloat32s(0);
    for (uint64_t i = 0; i < uint64_t(frames) * channels; ++i)
        p[i] = (i & 1) ? value(random) : -value(random);
    const std::string path = TempPath(name);
    EXPECT_TRUE(sound.SaveToFile(path.c_str(), format, bits));
    return path;
}

std::vector<uint8_t> Bytes(const VAudioBuffer& buffer)
{
    // Takes the whole block, padding frames included, and not just the frames the buffer counts,
    // so stray bytes around the samples show up in a comparison.
    const VData& data = *buffer.GetData();
    return std::vector<uint8_t>(data.Bytes(), data.Bytes() + data.Length());
}

bool Load(VSound& sound, const std::string& path, eAudioFormat format, int bits, unsigned padding, bool interleaved,
          bool abortAtOnce = false)
{
    // Both atomics live just for this call, so a caller cannot abort midway. With abortAtOnce the
    // flag is already up when the load begins, which fixes the point where it stops without any
    // timing between threads.
    std::atomic<float> progress{0};
    std::atomic<bool> abort{abortAtOnce};
    return sound.LoadFromFileChunked(path.c_str(), format, bits, progress, abort, padding, interleaved);
}

} // namespace

class Sound : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeLibrary(); }
};

TEST_F(Sound, RegistryFindsClassesByExtension)
{
    // The suite has initialized the library already, so this is a repeated call and must still
    // report success. The lookups below then have to hold after one more registration as well.
    EXPECT_TRUE(InitializeLibrary());
    ISoundIO::RegisterVSoundIOClass(VSoundIORiffWav::TheClass());
    EXPECT_EQ(ISoundIO::FindSoundIOClassThatSupportsFile(SString("/x/y.AIFF")), VSoundIOAiff::TheClass());
    EXPECT_EQ(ISoundIO::FindSoundIOClassThatSupportsFile(SString("y.Aif")), VSoundIOAiff::TheClass());
    // The extension is matched whole: wave does not pass for wav, although letter case is ignored
    // in the two lookups above.
    EXPECT_EQ(ISoundIO::FindSoundIOClassThatSupportsFile(SString("y.wave")), nullptr);
    EXPECT_EQ(ISoundIO::FindSoundIOClassThatSupportsFile(SString("noextension")), nullptr);
    EXPECT_EQ(VSound::GetDefaultSoundIOClass(), VSoundIORiffWav::TheClass());
}

TEST_F(Sound, OpenChecksThePath)
{
    VSound sound;
    EXPECT_FALSE(sound.Open(nullptr));
    EXPECT_FALSE(sound.Open(TempPath("absent.wav").c_str()));
    EXPECT_FALSE(sound.Open(TempPath("").c_str()));
    const std::string path = MakeWav(44100, 44100);
    ASSERT_TRUE(sound.Open(path.c_str()));
    EXPECT_EQ(sound.GetLengthInSampleFrames(), 44100u);
    EXPECT_DOUBLE_EQ(sound.GetDuration(), 1.0);
    EXPECT_EQ(sound.GetChannelCount(), 2);
}

TEST_F(Sound, ChunkedLoadReportsProgressPerSecondThenGoesPlanar)
{
    // Five seconds at 48000 frames a second. One frame fewer, as in the second file below, is read
    // in a single call.
    const std::string path = MakeWav(240000, 48000);
    VSound sound;
    std::atomic<float> progress{0};
    std::atomic<bool> abort{false};
    ASSERT_TRUE(sound.LoadFromFileChunked(path.c_str(), VAudioBuffer::kAudioFormatFloat, 32, progress, abort, 0));
    EXPECT_FLOAT_EQ(progress.load(), 1.0f);
    VAudioBuffer& buffer = *sound.GetAudioBuffer();
    EXPECT_EQ(buffer.GetLengthInSampleFrames(), 240000u);
    // The chunked load leaves the samples interleaved by default, so frame 1500 of the left
    // channel sits at index 2 * 1500. After SetInterleaved(false) the same sample is at index
    // 1500. The tolerance of 1e-6 covers a few 24-bit steps of about 1.2e-7.
    EXPECT_NEAR(buffer.ChanDataAsFloat32s(0)[2 * 1500], 0.5f, 1e-6);
    buffer.SetInterleaved(false);
    EXPECT_NEAR(buffer.ChanDataAsFloat32s(0)[1500], 0.5f, 1e-6);
    EXPECT_NEAR(buffer.ChanDataAsFloat32s(0)[239999], 0.999f, 1e-6);
    EXPECT_EQ(buffer.ChanDataAsFloat32s(1)[1500], 0.0f);

    // Short files are read in one call; progress stays untouched.
    const std::string shortPath = MakeWav(239999, 48000, "short.wav");
    VSound shortSound;
    // A value the loader would not report by itself for a finished file, and one a float holds
    // exactly, so the comparison after the load can be exact.
    progress = 0.125f;
    ASSERT_TRUE(
        shortSound.LoadFromFileChunked(shortPath.c_str(), VAudioBuffer::kAudioFormatFloat, 32, progress, abort, 0));
    EXPECT_EQ(progress.load(), 0.125f);

    // Formats the reads cannot deliver load nothing.
    VSound wide;
    EXPECT_FALSE(wide.LoadFromFileChunked(path.c_str(), VAudioBuffer::kAudioFormatInt, 24, progress, abort, 0));
    // Without a sound-file class of its own this VSound cannot load in chunks, while LoadFromFile
    // still manages the same path.
    VSound noIO(nullptr, nullptr);
    EXPECT_FALSE(noIO.LoadFromFileChunked(path.c_str(), VAudioBuffer::kAudioFormatFloat, 32, progress, abort, 0));
    EXPECT_TRUE(noIO.LoadFromFile(path.c_str(), VAudioBuffer::kAudioFormatInt, 16, 0));
    EXPECT_EQ(noIO.GetLengthInSampleFrames(), 240000u);
}

TEST_F(Sound, AnotherThreadCanAbortAChunkedLoad)
{
    // A minute of audio leaves many chunks to read after the first progress report, so the watcher
    // has time to raise the flag before the load is through.
    const std::string path = MakeWav(48000 * 60, 48000);
    VSound sound;
    std::atomic<float> progress{0};
    std::atomic<bool> abort{false};
    std::thread watcher([&] {
        // This loop ends just when the loader moves progress off 0, so the file must be long
        // enough to be read in chunks. A single-call read leaves progress untouched and the join
        // below would wait for good.
        while (progress.load() == 0.0f)
            std::this_thread::yield();
        abort = true;
    });
    const bool result =
        sound.LoadFromFileChunked(path.c_str(), VAudioBuffer::kAudioFormatFloat, 32, progress, abort, 0);
    watcher.join();
    // An abort is not a failure: the load returns true, and progress below 1 is what tells the
    // caller that it was cut short.
    EXPECT_TRUE(result);
    EXPECT_LT(progress.load(), 1.0f);
}

TEST_F(Sound, SavingPicksTheWriterByExtension)
{
    VSound sound;
    sound.Init(VAudioBuffer::kAudioFormatInt, 16, 100, 1, 44100);
    const std::string path = TempPath("picked.aiff");
    ASSERT_TRUE(sound.SaveToFile(path.c_str(), VAudioBuffer::kAudioFormatInt, 16));
    // Opening the result with the AIFF reader proves that the extension chose the format, since
    // SaveToFile was given a sample format but no file type.
    VSoundIOAiff io;
    EXPECT_TRUE(io.Open(SString(path.c_str())));
    EXPECT_FALSE(sound.SaveToFile(TempPath("x.txt").c_str(), VAudioBuffer::kAudioFormatInt, 16));
    // The cast gives the null a type, so the call is bound to the const char* parameter.
    EXPECT_FALSE(sound.SaveToFile(static_cast<const char*>(nullptr), VAudioBuffer::kAudioFormatInt, 16));
}

TEST_F(Sound, PlanarLoadsHoldWhatALoadMadePlanarHolds)
{
    struct File
    {
        eAudioFormat format;
        int bits;
    };
    const File files[] = {{VAudioBuffer::kAudioFormatInt, 16},
                          {VAudioBuffer::kAudioFormatInt, 24},
                          {VAudioBuffer::kAudioFormatFloat, 32}};
    const File requests[] = {{VAudioBuffer::kAudioFormatFloat, 32},
                             {VAudioBuffer::kAudioFormatInt, 16},
                             {VAudioBuffer::kAudioFormatInt, 32}};
    // Eight seconds are read a second at a time; a second of three 24-bit
    // channels is more than the reader's buffer.
    for (const unsigned frames : {8000u * 8, 8000u * 4 + 3})
        for (const unsigned channels : {1u, 2u, 3u})
            for (const File& file : files)
            {
                // The longer length is eight seconds at 8000 frames a second and the shorter one
                // is 4 * 8000 + 3 frames, a little over four seconds. Together they cover a load
                // in steps and a short one that is no whole number of seconds.
                const std::string path = MakeNoise("planar.wav", frames, 8000, channels, file.format, file.bits);
                for (const File& request : requests)
                {
                    SCOPED_TRACE(std::to_string(frames) + " frames, " + std::to_string(channels) + " channels, " +
                                 std::to_string(file.bits) + " to " + std::to_string(request.bits));
                    VSound interleaved, planar;
                    ASSERT_TRUE(Load(interleaved, path, request.format, request.bits, 0, true));
                    ASSERT_TRUE(Load(planar, path, request.format, request.bits, 0, false));
                    const VAudioBuffer& expected = *interleaved.GetAudioBuffer();
                    EXPECT_FALSE(planar.GetAudioBuffer()->IsInterleaved());
                    VData spread(expected.GetData()->Length());
                    // The interleaved load is spread into planar order in a separate block of the
                    // same length, which serves as the reference. The direct planar load must
                    // match it byte for byte, so reading straight into channels may not round or
                    // place anything differently.
                    interleaved.GetAudioBuffer()->SetInterleavedWithDestData(false, spread);
                    ASSERT_EQ(planar.GetAudioBuffer()->GetData()->Length(), spread.Length());
                    EXPECT_EQ(Bytes(*planar.GetAudioBuffer()),
                              std::vector<uint8_t>(spread.Bytes(), spread.Bytes() + spread.Length()));
                }
            }
}

TEST_F(Sound, ALoadClearsWhatItDoesNotRead)
{
    // Six seconds, and five seconds plus one frame: both are long enough for the chunked road, and
    // the second leaves a last chunk of a single frame.
    const std::string longer = MakeNoise("long.wav", 8000 * 6, 8000, 2, VAudioBuffer::kAudioFormatInt, 24);
    const std::string shorter = MakeNoise("short.wav", 8000 * 5 + 1, 8000, 2, VAudioBuffer::kAudioFormatInt, 24);
    for (const bool interleaved : {true, false})
    {
        SCOPED_TRACE(interleaved ? "interleaved" : "planar");
        // A buffer that held a longer file keeps its block: every byte
        // around the new samples, padding frames included, is 0 again.
        VSound sound;
        ASSERT_TRUE(Load(sound, longer, VAudioBuffer::kAudioFormatFloat, 32, 0, interleaved));
        ASSERT_TRUE(Load(sound, shorter, VAudioBuffer::kAudioFormatFloat, 32, 5, interleaved));
        const VAudioBuffer& buffer = *sound.GetAudioBuffer();
        const uint64_t frames = buffer.GetLengthInSampleFrames();
        ASSERT_EQ(frames, 8000u * 5 + 1);
        // The expected block starts as zeros and gets just the samples written in, so the
        // comparison checks the 5 padding frames before and after them too. In interleaved order
        // frame 0 of the right channel lands at index (5 + 0) * 2 + 1 = 11. In planar order each
        // channel takes frames + 10 places, so it lands at 40011 + 5 = 40016.
        std::vector<uint8_t> expected(buffer.GetData()->Length(), 0);
        VSound fresh;
        ASSERT_TRUE(Load(fresh, shorter, VAudioBuffer::kAudioFormatFloat, 32, 0, true));
        const float* samples = fresh.GetAudioBuffer()->ChanDataAsFloat32s(0);
        float* out = reinterpret_cast<float*>(expected.data());
        for (uint64_t f = 0; f < frames; ++f)
            for (uint64_t c = 0; c < 2; ++c)
                out[interleaved ? (5 + f) * 2 + c : c * (frames + 10) + 5 + f] = samples[f * 2 + c];
        EXPECT_EQ(Bytes(buffer), expected);

        // An abort after the first second leaves the rest of the frames 0.
        ASSERT_TRUE(Load(sound, longer, VAudioBuffer::kAudioFormatFloat, 32, 0, interleaved, true));
        // The flag was up before the load began, yet the first 8000 frames are read, so the abort
        // is acted on after a chunk. The noise holds no 0, which makes frame 7999 proof of a read
        // and the zeros after it proof of clearing.
        const VAudioBuffer& cut = *sound.GetAudioBuffer();
        for (unsigned c = 0; c < 2; ++c)
        {
            const float* p = cut.ChanDataAsFloat32s(c);
            const unsigned step = cut.GetSampleInterleaveStep();
            EXPECT_NE(p[uint64_t(7999) * step], 0.0f);
            for (uint64_t f = 8000; f < cut.GetLengthInSampleFrames(); ++f)
                ASSERT_EQ(p[f * step], 0.0f) << f;
        }

        // A depth the reads cannot deliver leaves the whole block 0.
        EXPECT_FALSE(Load(sound, shorter, VAudioBuffer::kAudioFormatInt, 24, 0, interleaved));
        // The same VSound held noise a moment ago, so zeros here mean that the refused load
        // cleared the old samples instead of leaving them to be played as the new file.
        const std::vector<uint8_t> nothing = Bytes(*sound.GetAudioBuffer());
        EXPECT_EQ(nothing, std::vector<uint8_t>(nothing.size(), 0));
    }
}
