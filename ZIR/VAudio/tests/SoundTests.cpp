#include "ToolRunner.h"
#include "VRiffWav.h"
#include "VSound.h"
#include "VSoundIOAiff.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace VAudio;
using TestTools::TempPath;

namespace {

// A 24-bit stereo WAV whose left channel counts frames and right is silent.
std::string MakeWav(unsigned frames, unsigned rate, const char* name = "chunked.wav")
{
    VSound sound;
    sound.Init(VAudioBuffer::kAudioFormatInt, 24, frames, 2, float(rate));
    VAudioBuffer& buffer = *sound.GetAudioBuffer();
    for (unsigned f = 0; f < frames; ++f)
        buffer.SetNormalizedSample(0, int(f), (f % 1000) / 1000.0);
    const std::string path = TempPath(name);
    EXPECT_TRUE(sound.SaveToFile(path.c_str(), VAudioBuffer::kAudioFormatInt, 24));
    return path;
}

} // namespace

class Sound : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeLibrary(); }
};

TEST_F(Sound, RegistryFindsClassesByExtension)
{
    EXPECT_TRUE(InitializeLibrary());
    ISoundIO::RegisterVSoundIOClass(VSoundIORiffWav::TheClass());
    EXPECT_EQ(ISoundIO::FindSoundIOClassThatSupportsFile(SString("/x/y.AIFF")), VSoundIOAiff::TheClass());
    EXPECT_EQ(ISoundIO::FindSoundIOClassThatSupportsFile(SString("y.Aif")), VSoundIOAiff::TheClass());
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
    const std::string path = MakeWav(240000, 48000);
    VSound sound;
    std::atomic<float> progress{0};
    std::atomic<bool> abort{false};
    ASSERT_TRUE(sound.LoadFromFileChunked(path.c_str(), VAudioBuffer::kAudioFormatFloat, 32, progress, abort, 0));
    EXPECT_FLOAT_EQ(progress.load(), 1.0f);
    VAudioBuffer& buffer = *sound.GetAudioBuffer();
    EXPECT_EQ(buffer.GetLengthInSampleFrames(), 240000u);
    EXPECT_NEAR(buffer.ChanDataAsFloat32s(0)[2 * 1500], 0.5f, 1e-6);
    buffer.SetInterleaved(false);
    EXPECT_NEAR(buffer.ChanDataAsFloat32s(0)[1500], 0.5f, 1e-6);
    EXPECT_NEAR(buffer.ChanDataAsFloat32s(0)[239999], 0.999f, 1e-6);
    EXPECT_EQ(buffer.ChanDataAsFloat32s(1)[1500], 0.0f);

    // Short files are read in one call; progress stays untouched.
    const std::string shortPath = MakeWav(239999, 48000, "short.wav");
    VSound shortSound;
    progress = 0.125f;
    ASSERT_TRUE(
        shortSound.LoadFromFileChunked(shortPath.c_str(), VAudioBuffer::kAudioFormatFloat, 32, progress, abort, 0));
    EXPECT_EQ(progress.load(), 0.125f);

    // Formats the reads cannot deliver load nothing.
    VSound wide;
    EXPECT_FALSE(wide.LoadFromFileChunked(path.c_str(), VAudioBuffer::kAudioFormatInt, 24, progress, abort, 0));
    VSound noIO(nullptr, nullptr);
    EXPECT_FALSE(noIO.LoadFromFileChunked(path.c_str(), VAudioBuffer::kAudioFormatFloat, 32, progress, abort, 0));
    EXPECT_TRUE(noIO.LoadFromFile(path.c_str(), VAudioBuffer::kAudioFormatInt, 16, 0));
    EXPECT_EQ(noIO.GetLengthInSampleFrames(), 240000u);
}

TEST_F(Sound, AnotherThreadCanAbortAChunkedLoad)
{
    const std::string path = MakeWav(48000 * 60, 48000);
    VSound sound;
    std::atomic<float> progress{0};
    std::atomic<bool> abort{false};
    std::thread watcher([&] {
        while (progress.load() == 0.0f)
            std::this_thread::yield();
        abort = true;
    });
    const bool result =
        sound.LoadFromFileChunked(path.c_str(), VAudioBuffer::kAudioFormatFloat, 32, progress, abort, 0);
    watcher.join();
    EXPECT_TRUE(result);
    EXPECT_LT(progress.load(), 1.0f);
}

TEST_F(Sound, SavingPicksTheWriterByExtension)
{
    VSound sound;
    sound.Init(VAudioBuffer::kAudioFormatInt, 16, 100, 1, 44100);
    const std::string path = TempPath("picked.aiff");
    ASSERT_TRUE(sound.SaveToFile(path.c_str(), VAudioBuffer::kAudioFormatInt, 16));
    VSoundIOAiff io;
    EXPECT_TRUE(io.Open(SString(path.c_str())));
    EXPECT_FALSE(sound.SaveToFile(TempPath("x.txt").c_str(), VAudioBuffer::kAudioFormatInt, 16));
    EXPECT_FALSE(sound.SaveToFile(static_cast<const char*>(nullptr), VAudioBuffer::kAudioFormatInt, 16));
}
