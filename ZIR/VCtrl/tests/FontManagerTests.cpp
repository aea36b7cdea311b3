#include "PlatformText.h"
#include "StderrCapture.h"
#include "ToolRunner.h"
#include "VFont.h"
#include "VFontManager.h"

#include <pango/pangocairo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

using VCtrl::VFont;
using VCtrl::VFontManager;
using VFoundation::SString;

namespace {

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";

// DejaVu Sans with "DejaVu" renamed "zetavu" in every name record (UTF-16
// and single-byte alike, same length, so no offset moves): a family no
// installed font has, and one that starts in lower case.
constexpr const char* kRename = R"PY(
import sys
data = open(sys.argv[1], "rb").read()
data = data.replace(b"DejaVu", b"zetavu").replace("DejaVu".encode("utf-16-be"), "zetavu".encode("utf-16-be"))
open(sys.argv[2], "wb").write(data)
)PY";

// A folder per test: the font list lives for the process, so no two tests
// load the same path.
class FontFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_folder = TestTools::TempPath(std::string("w-fontfiles-") + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    std::string Path(const std::string& name) const { return m_folder + "/" + name; }
    void Copy(const std::string& from, const std::string& to)
    {
        std::filesystem::copy_file(from, Path(to), std::filesystem::copy_options::overwrite_existing);
    }

    std::string m_folder;
};

std::vector<std::string> Families()
{
    std::vector<std::string> list;
    for (const SString& family : VFontManager::GetSystemFontFamilyList()) list.push_back(family.StdString());
    return list;
}

} // namespace

TEST_F(FontFiles, FoundByTheFullNameTheFileDeclaresWithTheFirstFlagsKept)
{
    // A copy under a name of its own: the file name means nothing.
    Copy(kDejaVu + "DejaVuSerif-Bold.ttf", "knob-labels.ttf");
    const SString path(Path("knob-labels.ttf").c_str());
    EXPECT_EQ(VFontManager::GetDynamicallyLoadedFont(SString("DejaVu Serif Bold")), nullptr);
    ASSERT_TRUE(VFontManager::LoadFontDynamically(path, 1));
    const VFontManager::DynamicallyLoadedFont* font = VFontManager::GetDynamicallyLoadedFont(SString("DejaVu Serif Bold"));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetFlags(), 1);
    EXPECT_EQ(font->GetPath(), path);
    EXPECT_EQ(font->GetFullName(), SString("DejaVu Serif Bold"));
    for (const char* other : {"knob-labels", "knob-labels.ttf", "DejaVuSerif-Bold", "DejaVu Serif", "dejavu serif bold"})
        EXPECT_EQ(VFontManager::GetDynamicallyLoadedFont(SString(other)), nullptr) << other;

    // The same path again: true, one entry, the first flags.
    ASSERT_TRUE(VFontManager::LoadFontDynamically(path, 0));
    EXPECT_EQ(VFontManager::GetDynamicallyLoadedFont(SString("DejaVu Serif Bold"))->GetFlags(), 1);

    // A font of that name draws without smoothing from now on.
    VFont bold(SString("DejaVu Serif Bold"), 12, false);
    EXPECT_TRUE(bold.IsDynamicallyLoaded());
    EXPECT_TRUE(bold.HasNoSmoothing());
    VFont other(SString("DejaVu Sans"), 12, false);
    EXPECT_FALSE(other.IsDynamicallyLoaded());
    EXPECT_FALSE(other.HasNoSmoothing());
}

TEST_F(FontFiles, ASecondFileOfTheSameFontIsRefusedAndLogged)
{
    const SString first((kDejaVu + "DejaVuSansMono-Bold.ttf").c_str());
    ASSERT_TRUE(VFontManager::LoadFontDynamically(first, 0));
    Copy(kDejaVu + "DejaVuSansMono-Bold.ttf", "mono-copy.ttf");
    std::string log;
    {
        TorvaTest::StderrCapture capture;
        EXPECT_FALSE(VFontManager::LoadFontDynamically(SString(Path("mono-copy.ttf").c_str()), 1));
        log = capture.Finish();
    }
    EXPECT_NE(log.find("Failed to load font: "), std::string::npos) << log;
    EXPECT_NE(log.find("mono-copy.ttf"), std::string::npos) << log;
    EXPECT_NE(log.find("DejaVu Sans Mono Bold"), std::string::npos) << log;
    const VFontManager::DynamicallyLoadedFont* kept =
        VFontManager::GetDynamicallyLoadedFont(SString("DejaVu Sans Mono Bold"));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetPath(), first);
    EXPECT_EQ(kept->GetFlags(), 0);

    // A file that holds no font is logged too; a missing one is not.
    TestTools::WriteText(Path("not-a-font.ttf"), "these bytes hold no font");
    {
        TorvaTest::StderrCapture capture;
        EXPECT_FALSE(VFontManager::LoadFontDynamically(SString(Path("not-a-font.ttf").c_str()), 0));
        log = capture.Finish();
    }
    EXPECT_NE(log.find("Failed to load font: "), std::string::npos) << log;
    EXPECT_NE(log.find("not-a-font.ttf"), std::string::npos) << log;
    {
        TorvaTest::StderrCapture capture;
        EXPECT_FALSE(VFontManager::LoadFontDynamically(SString(Path("missing.ttf").c_str()), 0));
        EXPECT_FALSE(VFontManager::LoadFontDynamically(SString(m_folder.c_str()), 0));
        EXPECT_FALSE(VFontManager::LoadFontDynamically(SString(), 0));
        log = capture.Finish();
    }
    EXPECT_EQ(log, "");
    // None of them left an entry behind: the refused path loads nothing later either.
    EXPECT_FALSE(VFontManager::LoadFontDynamically(SString(Path("mono-copy.ttf").c_str()), 1));
}

TEST_F(FontFiles, ALoadedFamilyIsListedAndLaysOutInItsOwnFace)
{
    ASSERT_EQ(TestTools::Run({"/usr/bin/python3", "-c", kRename, kDejaVu + "DejaVuSans.ttf", Path("renamed.ttf")}), 0);
    std::vector<std::string> before = Families();
    EXPECT_EQ(std::find(before.begin(), before.end(), "zetavu Sans"), before.end());
    // Before it is loaded, the family falls back to DejaVu Sans.
    VFont early(SString("zetavu Sans"), 14, false);
    EXPECT_FALSE(early.IsFound());

    ASSERT_TRUE(VFontManager::LoadFontDynamically(SString(Path("renamed.ttf").c_str()), 0));
    ASSERT_NE(VFontManager::GetDynamicallyLoadedFont(SString("zetavu Sans")), nullptr);

    // Listed once, and after every family that starts in upper case.
    const std::vector<std::string> after = Families();
    ASSERT_EQ(std::count(after.begin(), after.end(), "zetavu Sans"), 1);
    EXPECT_TRUE(std::is_sorted(after.begin(), after.end()));
    EXPECT_EQ(std::adjacent_find(after.begin(), after.end()), after.end());
    EXPECT_EQ(after.back(), "zetavu Sans");
    EXPECT_LT(std::string("DejaVu Serif"), std::string("zetavu Sans"));

    VFont font(SString("zetavu Sans"), 14, false);
    EXPECT_TRUE(font.IsFound());
    EXPECT_TRUE(font.IsDynamicallyLoaded());
    EXPECT_EQ(font.GetDrawingFamily(), SString("zetavu Sans"));
    ASSERT_NE(font.GetPlatformFont(), nullptr);

    // Pango lays the family out in the loaded face, at DejaVu Sans's measure.
    PangoContext* context = VFoundation::Platform::CreateTextContext(false);
    ASSERT_NE(context, nullptr);
    PangoFont* loaded = pango_context_load_font(context, font.GetPlatformFont());
    ASSERT_NE(loaded, nullptr);
    PangoFontDescription* described = pango_font_describe(loaded);
    EXPECT_STREQ(pango_font_description_get_family(described), "zetavu Sans");
    pango_font_description_free(described);
    g_object_unref(loaded);
    g_object_unref(context);

    VFont original(SString("DejaVu Sans"), 14, false);
    const auto renamed = VFoundation::Platform::MeasureText(font.GetPlatformFont(), "Snare Roll");
    const auto reference = VFoundation::Platform::MeasureText(original.GetPlatformFont(), "Snare Roll");
    EXPECT_EQ(renamed.width, reference.width);
    EXPECT_EQ(renamed.height, reference.height);
}

// Answers are kept across the lookups: threads asking while a file is added
// see its family missing until the add and found from then on, and the
// installed families found throughout.
TEST_F(FontFiles, AFamilyAskedForOnOtherThreadsIsFoundFromTheAddOfItsFile)
{
    std::string script(kRename);
    for (size_t at = 0; (at = script.find("zetavu", at)) != std::string::npos;) script.replace(at, 6, "xetavu");
    ASSERT_EQ(TestTools::Run({"/usr/bin/python3", "-c", script, kDejaVu + "DejaVuSans.ttf", Path("xetavu.ttf")}), 0);
    const SString family("xetavu Sans");
    EXPECT_FALSE(VFont::IsFamilyInstalled(family));

    std::atomic<bool> added{false}, stop{false};
    std::atomic<int> wrong{0}, foundAfter{0}, missedBefore{0};
    auto ask = [&] {
        while (!stop.load())
        {
            const bool addedBefore = added.load();
            const bool found = VFont::IsFamilyInstalled(family);
            if (addedBefore && !found) ++wrong;
            if (found) ++foundAfter;
            if (!found) ++missedBefore;
            if (!VFont::IsFamilyInstalled(SString("DejaVu Sans Mono"))) ++wrong;
        }
    };
    std::thread first(ask), second(ask);
    // Both have asked (and kept the miss) before the file comes.
    const auto asked = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (missedBefore.load() < 4 && std::chrono::steady_clock::now() < asked) std::this_thread::yield();
    // No assertion returns before the threads are joined.
    const bool loaded = VFontManager::LoadFontDynamically(SString(Path("xetavu.ttf").c_str()), 0);
    EXPECT_TRUE(loaded);
    added.store(loaded);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (foundAfter.load() < 4 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    stop.store(true);
    first.join();
    second.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GE(foundAfter.load(), 4);
    EXPECT_TRUE(VFont::IsFamilyInstalled(family));
    EXPECT_TRUE(VFont(family, 12, false).IsFound());
}

TEST(FontManagerEntry, MovingPassesTheFontAndUnloadForgetsIt)
{
    VFontManager::DynamicallyLoadedFont entry;
    EXPECT_FALSE(entry.IsLoaded());
    EXPECT_TRUE(entry.Unload()) << "nothing held";
    ASSERT_TRUE(entry.LoadFromFile(SString((kDejaVu + "DejaVuSerifCondensed-Italic.ttf").c_str())));
    EXPECT_EQ(entry.GetFullName(), SString("DejaVu Serif Condensed Italic"));

    VFontManager::DynamicallyLoadedFont moved(std::move(entry));
    EXPECT_TRUE(moved.IsLoaded());
    EXPECT_EQ(moved.GetFullName(), SString("DejaVu Serif Condensed Italic"));
    EXPECT_FALSE(entry.IsLoaded());

    EXPECT_TRUE(moved.Unload());
    EXPECT_FALSE(moved.IsLoaded());
    EXPECT_TRUE(moved.GetFullName().IsEmpty());
}
