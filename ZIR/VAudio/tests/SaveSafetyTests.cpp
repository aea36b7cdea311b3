// A save that fails or is killed half-way leaves the old file as it was.
#include "SaveFaults.h"
#include "ToolRunner.h"
#include "VAudioLibrary.h"
#include "VRiffWav.h"
#include "VSound.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

using namespace VAudio;
using TestTools::ReadBytes;
using TestTools::TempPath;
using VFoundation::MakeRef;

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

// The stepped writers reserve their file's room before its samples: the file
// is still just its header and samples, the bytes the plain writer gives the
// same samples, with no room kept past its end; a disk that fills midway
// keeps the old file.
TEST(SaveSafety, TheSteppedWritersReservationNeverShowsInTheFile)
{
    InitializeLibrary();
    const uint64_t run = VRiffWav::kStereoFloatsRun;
    const auto level = [](uint64_t f, unsigned c) { return float((f * 7 + c * 3) % 200) / 100.0f - 1.0f; };
    struct Case
    {
        const char* what;
        unsigned channels;
        uint64_t frames;
    };
    // The mono file's odd data takes a pad byte.
    const Case cases[] = {{"stereo in runs", 2, 3 * run + 101}, {"mono converted", 1, 48001}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = TempPath("stepped.wav");
        const std::vector<uint8_t> before = SaveOld(path);
        const auto save = [&] {
            if (c.channels == 2)
                return MakeRef<VRiffWav>()->SaveStereoFloats(
                    SString(path.c_str()), 48000.0f, c.frames, VAudioBuffer::kAudioFormatInt, 24,
                    [&](uint64_t first, uint64_t count, float* left, float* right) {
                        for (uint64_t f = 0; f < count; ++f)
                        {
                            left[f] = level(first + f, 0);
                            right[f] = level(first + f, 1);
                        }
                        return true;
                    });
            auto buffer = VAudioBuffer::NewTyped();
            buffer->Init(VAudioBuffer::kAudioFormatFloat, 1, unsigned(c.frames), 48000.0f, 32, false, 0, false);
            for (uint64_t f = 0; f < c.frames; ++f)
                buffer->MutableChanDataAsFloat32s(0)[f] = level(f, 0);
            return MakeRef<VRiffWav>()->SaveBuffer(SString(path.c_str()), buffer, VAudioBuffer::kAudioFormatInt, 24);
        };
        {
            TestTools::ScopedFileSizeLimit disk(64 * 1024);
            EXPECT_FALSE(save());
        }
        EXPECT_EQ(ReadBytes(path), before);
        EXPECT_TRUE(TestTools::TemporariesOf(path).empty());

        ASSERT_TRUE(save());
        const uint64_t data = c.frames * c.channels * 3;
        const std::vector<uint8_t> bytes = ReadBytes(path);
        EXPECT_EQ(bytes.size(), 44 + data + (data & 1));
        uint32_t riff = 0;
        std::memcpy(&riff, bytes.data() + 4, 4);
        EXPECT_EQ(riff, bytes.size() - 8);
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_LT(uint64_t(info.st_blocks) * 512, bytes.size() + 64 * 1024) << "no room kept past the end";
        // The plain writer, which reserves nothing, saves the same file.
        VRiffWav loaded;
        ASSERT_TRUE(loaded.Load(SString(path.c_str())));
        const std::string plain = TempPath("plain.wav");
        ASSERT_TRUE(loaded.Save(SString(plain.c_str())));
        EXPECT_EQ(ReadBytes(plain), bytes);
    }
}
