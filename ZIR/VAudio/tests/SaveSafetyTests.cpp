// A save that fails or is killed half-way leaves the old file as it was.
#include "SaveFaults.h"
#include "ToolRunner.h"
#include "VAudioLibrary.h"
#include "VSound.h"

#include <gtest/gtest.h>


#include <string>
#include <vector>

using namespace VAudio;
using TestTools::ReadBytes;
using TestTools::TempPath;

namespace {

// The names in the test folder that are temporaries of name.

// A second of stereo noise-free samples, 24-bit: about 288 KB written.
VSound& Second(VSound& sound, float level)
{
    sound.Init(VAudioBuffer::kAudioFormatFloat, 32, 48000, 2, 48000);
    float* p = sound.GetAudioBuffer()->MutableChanDataAsFloat32s(0);
    for (unsigned i = 0; i < 96000; ++i)
        p[i] = level * float(i % 100) / 100.0f;
    return sound;
}

// A small file to be replaced, and its bytes.
std::vector<uint8_t> SaveOld(const std::string& path)
{
    VSound old;
    old.Init(VAudioBuffer::kAudioFormatInt, 16, 10, 1, 44100);
    EXPECT_TRUE(old.SaveToFile(path.c_str(), VAudioBuffer::kAudioFormatInt, 16));
    return ReadBytes(path);
}

const char* const kNames[] = {"safe.wav", "safe.aiff"};

} // namespace

TEST(SaveSafety, AFullDiskFailsTheSaveAndKeepsTheOldFile)
{
    InitializeLibrary();
    for (const char* name : kNames)
    {
        SCOPED_TRACE(name);
        const std::string path = TempPath(name);
        const std::vector<uint8_t> before = SaveOld(path);
        VSound sound;
        Second(sound, 0.5f);
        {
            // Room for the header and a little data, not for the second.
            TestTools::ScopedFileSizeLimit disk(64 * 1024);
            EXPECT_FALSE(sound.SaveToFile(path.c_str(), VAudioBuffer::kAudioFormatInt, 24));
        }
        EXPECT_EQ(ReadBytes(path), before);
        EXPECT_TRUE(TestTools::TemporariesOf(TempPath(name)).empty());
        // With room again the same save succeeds.
        EXPECT_TRUE(sound.SaveToFile(path.c_str(), VAudioBuffer::kAudioFormatInt, 24));
        EXPECT_GT(ReadBytes(path).size(), 288000u);
    }
}

TEST(SaveSafety, AKilledSaveLeavesTheOldFileAndItsTemporaryGoesNextTime)
{
    InitializeLibrary();
    for (const char* name : kNames)
    {
        SCOPED_TRACE(name);
        const std::string path = TempPath(name);
        const std::vector<uint8_t> before = SaveOld(path);
        ASSERT_TRUE(TestTools::RunKilledByWritePast(64 * 1024, [&] {
            VSound sound;
            Second(sound, 0.25f).SaveToFile(path.c_str(), VAudioBuffer::kAudioFormatInt, 24);
        }));
        EXPECT_EQ(ReadBytes(path), before);
        ASSERT_EQ(TestTools::TemporariesOf(TempPath(name)).size(), 1u);
        VSound sound;
        ASSERT_TRUE(Second(sound, 0.5f).SaveToFile(path.c_str(), VAudioBuffer::kAudioFormatInt, 24));
        EXPECT_TRUE(TestTools::TemporariesOf(TempPath(name)).empty());
        VSound back(nullptr, nullptr); // the reader chosen by the extension
        ASSERT_TRUE(back.LoadFromFile(path.c_str(), VAudioBuffer::kAudioFormatFloat, 32, 0));
        EXPECT_EQ(back.GetLengthInSampleFrames(), 48000u);
    }
}
