#include "ToolRunner.h"
#include "VImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using VCtrl::VImage;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// Each argument "path:width" becomes a PNG of that width, one high, so the
// width tells which file was loaded.
constexpr const char* kMakePictures = R"PY(
import sys
from PIL import Image
for item in sys.argv[1:]:
    path, width = item.rsplit(":", 1)
    Image.new("RGBA", (int(width), 1), (200, 40, 10, 255)).save(path, "PNG")
)PY";

// A fresh folder per test, holding "work" (made the working location) and
// "skin" (made the default image folder); both are put back afterwards. The
// cache lives for the process, so no two tests share a file name.
class ImagesByName : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = TestTools::TempPath(std::string("w-imagenames-") + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::create_directories(m_root + "/work");
        std::filesystem::create_directories(m_root + "/skin");
        m_previousDirectory = std::filesystem::current_path();
        std::filesystem::current_path(m_root + "/work");
        VImage::SetCacheEnabled(true);
        VImage::SetDefaultImageResourcePath(SString((m_root + "/skin").c_str()));
    }
    void TearDown() override
    {
        VImage::ms_scalingFactor = 1.0f;
        VImage::SetCacheEnabled(true);
        VImage::SetDefaultImageResourcePath(SString());
        std::filesystem::current_path(m_previousDirectory);
        std::filesystem::remove_all(m_root);
    }

    // Pictures by path relative to the test's folder, with their widths.
    void Make(const std::vector<std::pair<std::string, int>>& pictures)
    {
        std::vector<std::string> arguments = {"/usr/bin/python3", "-c", kMakePictures};
        for (const auto& [path, width] : pictures) arguments.push_back(m_root + "/" + path + ":" + std::to_string(width));
        ASSERT_EQ(TestTools::Run(arguments), 0) << "python3 with Pillow made no pictures";
    }
    std::string Path(const std::string& relative) const { return m_root + "/" + relative; }

    std::string m_root;
    std::filesystem::path m_previousDirectory;
};

} // namespace

TEST_F(ImagesByName, TheSameNameGivesTheSameImageUnlessCachingIsOff)
{
    Make({{"work/pad.png", 3}});
    VObjectRef<VImage> first = VImage::LoadImage(SString("pad.png"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetWidth(), 3u);
    EXPECT_EQ(VImage::LoadImage(SString("pad.png")).get(), first.get());
    EXPECT_EQ(VImage::FindImageInCacheWithName(SString("pad.png")).get(), first.get());
    // Through the folder form the name is a path, and a new file to the cache.
    VObjectRef<VImage> byFolder = VImage::LoadImage(SString(Path("work").c_str()), SString("pad.png"));
    ASSERT_TRUE(byFolder);
    EXPECT_EQ(byFolder->GetName(), SString(Path("work/pad.png").c_str()));
    EXPECT_EQ(VImage::LoadImage(SString(Path("work/pad.png").c_str())).get(), byFolder.get());

    VImage::SetCacheEnabled(false);
    EXPECT_FALSE(VImage::FindImageInCacheWithName(SString("pad.png")));
    VObjectRef<VImage> a = VImage::LoadImage(SString("pad.png"));
    VObjectRef<VImage> b = VImage::LoadImage(SString("pad.png"));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_NE(a.get(), first.get());
    EXPECT_EQ(first->GetWidth(), 3u) << "an image the cache let go of lives on with its holder";

    // On again: an empty cache, filled anew.
    VImage::SetCacheEnabled(true);
    EXPECT_FALSE(VImage::FindImageInCacheWithName(SString("pad.png")));
    VObjectRef<VImage> again = VImage::LoadImage(SString("pad.png"));
    EXPECT_EQ(VImage::LoadImage(SString("pad.png")).get(), again.get());
    VImage::SetCacheEnabled(true);
    EXPECT_EQ(VImage::LoadImage(SString("pad.png")).get(), again.get()) << "turning it on twice keeps the cache";
}

TEST_F(ImagesByName, TheWorkingLocationWinsOverTheDefaultFolder)
{
    Make({{"work/both.png", 2}, {"skin/both.png", 5}, {"skin/only-skin.png", 7}});
    VObjectRef<VImage> both = VImage::LoadImage(SString("both.png"));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->GetWidth(), 2u);

    VObjectRef<VImage> fallback = VImage::LoadImage(SString("only-skin.png"));
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->GetWidth(), 7u);
    EXPECT_EQ(fallback->GetName(), SString(Path("skin/only-skin.png").c_str()));
    // Found again through the file it was loaded from.
    EXPECT_EQ(VImage::LoadImage(SString("only-skin.png")).get(), fallback.get());
    EXPECT_EQ(VImage::FindImageInCacheWithName(SString(Path("skin/only-skin.png").c_str())).get(), fallback.get());

    // Another skin folder with its own picture of that name gives that one.
    std::filesystem::create_directories(Path("other"));
    Make({{"other/only-skin.png", 9}});
    VImage::SetDefaultImageResourcePath(SString(Path("other").c_str()));
    VObjectRef<VImage> other = VImage::LoadImage(SString("only-skin.png"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->GetWidth(), 9u);
}

TEST_F(ImagesByName, ScaledVariantsAreChosenInTheirOrder)
{
    Make({{"work/knob.png", 1}, {"work/knob@2x.png", 2}, {"work/knob@2.000x.png", 20}, {"work/knob@3x.png", 3},
          {"work/fader.png", 1}, {"work/fader@2x.png", 2}, {"work/fader@1.500x.png", 15}, {"work/lamp.png", 1},
          {"work/lamp@2x.png", 2}, {"work/plain", 1}, {"work/plain@2x", 2}});
    struct Case
    {
        float factor;
        const char* name;
        const char* chosen;
    };
    const Case cases[] = {
        {2.0f, "knob.png", "knob@2.000x.png"}, // the three-decimal form comes first
        {3.0f, "knob.png", "knob@3x.png"},
        {4.0f, "knob.png", "knob@3x.png"}, // 4 is missing, 3 is next
        {1.5f, "fader.png", "fader@1.500x.png"},
        {1.5f, "lamp.png", "lamp@2x.png"}, // 1.5 rounds up to 2
        {2.5f, "lamp.png", "lamp@2x.png"},
        {2.0f, "plain", "plain@2x"}, // no extension
        {2.0f, "missing.png", "missing.png"},
        {2.0f, "knob@2x.png", "knob@2x.png"}, // a name holding "@" is left alone
        {2.0f, "knob@1x.png", "knob@1x.png"},
        {0.5f, "knob.png", "knob.png"},
        {1.0000005f, "knob.png", "knob.png"},
        {1.0f, "knob.png", "knob.png"},
        {std::nanf(""), "knob.png", "knob.png"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.factor));
        EXPECT_EQ(VImage::GetFilenameAtScaling(c.factor, SString(c.name)), SString(c.chosen));
    }
    // Inside a folder the stem is the file's, not the folder's.
    std::filesystem::create_directories(Path("skin/v1.2"));
    Make({{"skin/v1.2/dial.png", 1}, {"skin/v1.2/dial@2x.png", 2}});
    EXPECT_EQ(VImage::GetFilenameAtScaling(2.0f, SString(Path("skin/v1.2/dial.png").c_str())),
              SString(Path("skin/v1.2/dial@2x.png").c_str()));
    EXPECT_EQ(VImage::GetFilenameAtScaling(2.0f, SString(Path("skin/v1.2/none").c_str())),
              SString(Path("skin/v1.2/none").c_str()));

    // Loading at a factor picks the variant in each place, and the cache then
    // answers by the variant's path.
    Make({{"skin/slider.png", 1}, {"skin/slider@2x.png", 2}});
    VImage::ms_scalingFactor = 2.0f;
    VObjectRef<VImage> knob = VImage::LoadImage(SString("knob.png"));
    ASSERT_TRUE(knob);
    EXPECT_EQ(knob->GetWidth(), 20u);
    VObjectRef<VImage> slider = VImage::LoadImage(SString("slider.png"));
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->GetWidth(), 2u);
    EXPECT_EQ(VImage::FindImageInCacheWithName(SString(Path("skin/slider@2x.png").c_str())).get(), slider.get());
    EXPECT_EQ(VImage::LoadImage(SString("slider.png")).get(), slider.get());
    VImage::ms_scalingFactor = 1.0f;
    VObjectRef<VImage> plainSlider = VImage::LoadImage(SString("slider.png"));
    ASSERT_TRUE(plainSlider);
    EXPECT_EQ(plainSlider->GetWidth(), 1u);
}

TEST_F(ImagesByName, WhatDoesNotLoadIsNeverCached)
{
    EXPECT_FALSE(VImage::LoadImage(SString("late.png")));
    EXPECT_FALSE(VImage::LoadImage(SString()));
    EXPECT_FALSE(VImage::FindImageInCacheWithName(SString("late.png")));
    EXPECT_FALSE(VImage::FindImageInCacheWithName(SString(Path("skin/late.png").c_str())));
    // The file that appears afterwards loads: no failure was remembered.
    Make({{"skin/late.png", 4}});
    VObjectRef<VImage> late = VImage::LoadImage(SString("late.png"));
    ASSERT_TRUE(late);
    EXPECT_EQ(late->GetWidth(), 4u);

    // Bytes that are no picture, and a folder of the name, give nothing.
    TestTools::WriteText(Path("work/broken.png"), "not a picture");
    EXPECT_FALSE(VImage::LoadImage(SString("broken.png")));
    EXPECT_FALSE(VImage::FindImageInCacheWithName(SString("broken.png")));
    std::filesystem::create_directories(Path("work/folder.png"));
    EXPECT_FALSE(VImage::LoadImage(SString("folder.png")));
    Make({{"work/broken.png", 6}});
    VObjectRef<VImage> mended = VImage::LoadImage(SString("broken.png"));
    ASSERT_TRUE(mended);
    EXPECT_EQ(mended->GetWidth(), 6u);
    EXPECT_EQ(late->GetWidth(), 4u);
    EXPECT_EQ(VImage::LoadImage(SString("late.png")).get(), late.get());

    // Without a default folder a name missing here is missing: the class's
    // shut-down lets go of the folder.
    VImage::UninitializeClass();
    EXPECT_TRUE(VImage::DefaultImageResourcePath().IsEmpty());
    EXPECT_FALSE(VImage::LoadImage(SString("late.png")));
    EXPECT_EQ(VImage::FindImageInCacheWithName(SString(Path("skin/late.png").c_str())).get(), late.get())
        << "the cache outlives the shut-down";
}
