// The REX loader: the test library through the real loader, and the paths it
// refuses. The loader answers once per process, so each case is one test.

#include "PlatformREX.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// Checks which library the loader accepts and the reason it gives for each refusal, and takes a
// small container through the calls of the accepted one. Because the first answer lasts for the
// process, the tests depend on running in separate processes; together, a later one would see an
// earlier one's result. Home names the folder for the writable copy, with /tmp when HOME is unset.
std::string Home() { return std::getenv("HOME") ? std::getenv("HOME") : "/tmp"; }

} // namespace

TEST(REXLoader, TheTestLibraryAnswersTheSixCallsThroughTheLoader)
{
    std::string error;
    const REX::Calls* calls = REX::LoadLibrary(TORVA_TEST_REX_LIBRARY, &error);
    ASSERT_NE(calls, nullptr) << error;
    EXPECT_EQ(REX::GetCalls(), calls);
    // A container of one mono slice of two frames.
    std::vector<char> bytes(4 + sizeof(REX::REXInfo) + sizeof(REX::REXSliceInfo) + 2 * sizeof(float));
    // The parts lie back to back: the 4-byte tag, the info, the slice entry, then the samples.
    // Each offset is the sum of the sizes before it.
    std::memcpy(bytes.data(), "TREX", 4);
    REX::REXInfo info = {1, 0, 1, 0, 120000, 61440, 4, 4, 0};
    std::memcpy(bytes.data() + 4, &info, sizeof info);
    REX::REXSliceInfo slice = {3840, 2};
    std::memcpy(bytes.data() + 4 + sizeof info, &slice, sizeof slice);
    // Both values are exact in binary floating point, so the rendered sample can be compared for
    // equality.
    const float samples[2] = {0.25f, -0.5f};
    std::memcpy(bytes.data() + 4 + sizeof info + sizeof slice, samples, sizeof samples);

    REX::REXHandle handle = nullptr;
    ASSERT_EQ(calls->REXCreate(&handle, bytes.data(), static_cast<int32_t>(bytes.size()), nullptr, nullptr), 1);
    EXPECT_EQ(calls->REXSetOutputSampleRate(handle, 44100), 1);
    REX::REXInfo read = {};
    ASSERT_EQ(calls->REXGetInfo(handle, sizeof read, &read), 1);
    EXPECT_EQ(read.tempo, 120000);
    REX::REXSliceInfo readSlice = {};
    ASSERT_EQ(calls->REXGetSliceInfo(handle, 0, sizeof readSlice, &readSlice), 1);
    EXPECT_EQ(readSlice.ppqPosition, 3840);
    float left[2] = {};
    // The slice is mono, so only the first output has a buffer and the second is null.
    float* outputs[2] = {left, nullptr};
    ASSERT_EQ(calls->REXRenderSlice(handle, 0, 2, outputs), 1);
    EXPECT_EQ(left[1], -0.5f);
    calls->REXDelete(&handle);
    EXPECT_EQ(handle, nullptr);

    // Later calls keep the first answer, whatever they name.
    EXPECT_EQ(REX::LoadLibrary("relative/path.so"), calls);
}

TEST(REXLoader, ARelativePathLoadsNothing)
{
    std::string error;
    EXPECT_EQ(REX::LoadLibrary("libREX.so", &error), nullptr);
    EXPECT_NE(error.find("absolute"), std::string::npos) << error;
    // A refused load leaves no calls behind for later users to pick up.
    EXPECT_EQ(REX::GetCalls(), nullptr);
}

TEST(REXLoader, ALibraryOthersMayWriteLoadsNothing)
{
    const std::string folder = Home() + "/rex";
    std::filesystem::create_directories(folder);
    const std::string copy = folder + "/libREX.so";
    // Overwriting lets the test run again over the copy an earlier run left in the folder.
    std::filesystem::copy_file(TORVA_TEST_REX_LIBRARY, copy, std::filesystem::copy_options::overwrite_existing);
    ::chmod(copy.c_str(), 0777);
    std::string error;
    EXPECT_EQ(REX::LoadLibrary(copy, &error), nullptr);
    EXPECT_NE(error.find("written by others"), std::string::npos) << error;
}

TEST(REXLoader, ALibraryWithoutTheSixCallsLoadsNothing)
{
    Dl_info where = {};
    // Finds the file that holds cos, a genuine shared library with none of the REX calls, wherever
    // the system keeps it.
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&::cos), &where), 0);
    std::string error;
    // The canonical path is absolute and free of symbolic links, so the refusal comes from the
    // absent calls and not from the form of the path.
    EXPECT_EQ(REX::LoadLibrary(std::filesystem::canonical(where.dli_fname).string(), &error), nullptr);
    EXPECT_NE(error.find("lacks one of its six calls"), std::string::npos) << error;
}
