#include "CairoCanvas.h"
#include "LayoutString.h"
#include "PlatformText.h"
#include "StderrCapture.h"
#include "ToolRunner.h"
#include "VFont.h"
#include "VFontManager.h"

#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <dlfcn.h>
#include <unistd.h>
#include <vector>

using VCtrl::VFont;
using VCtrl::VFontManager;
using VFoundation::SString;

namespace {

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";

// A DejaVu face with "DejaVu" made the token in every name record (UTF-16
// and single-byte alike, same length, so no offset moves): a family no
// installed font has.
constexpr const char* kRename = R"PY(
import sys
data = open(sys.argv[1], "rb").read()
token = sys.argv[3]
data = data.replace(b"DejaVu", token.encode()).replace("DejaVu".encode("utf-16-be"), token.encode("utf-16-be"))
open(sys.argv[2], "wb").write(data)
)PY";

// Names and a folder no earlier run in the process had: a loaded font file
// stays loaded for the process (fontconfig cannot take it back), so a test
// run again would find its fonts there before it loads them.
class FontFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Six lower-case letters, as many as "DejaVu" has, larger with every
        // run: the family loaded last sorts last.
        static int runs = 0;
        m_token = "zet---";
        for (int n = runs++, at = 5; at >= 3; --at, n /= 26) m_token[at] = static_cast<char>('a' + n % 26);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_folder =
            TestTools::TempPath("w-fontfiles-" + std::to_string(::getpid()) + "-" + m_token + "-" + info->name());
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_folder);
        // The next configuration drops this run's files and says so: here,
        // not in a later test that reads standard error.
        VFoundation::Platform::ReleaseFontConfiguration();
        TorvaTest::StderrCapture quiet;
        VFoundation::Platform::FontFamilyList();
    }
    std::string Path(const std::string& name) const { return m_folder + "/" + name; }
    // The DejaVu file under this run's token, in the folder.
    bool Rename(const std::string& from, const std::string& to) const
    {
        return TestTools::Run({"/usr/bin/python3", "-c", kRename, kDejaVu + from, Path(to), m_token}) == 0;
    }
    // This run's name for a DejaVu name.
    std::string Named(const std::string& rest) const { return m_token + rest; }

    std::string m_token;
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
    // Under a file name of its own: the file name means nothing.
    ASSERT_TRUE(Rename("DejaVuSerif-Bold.ttf", "knob-labels.ttf"));
    const SString path(Path("knob-labels.ttf").c_str());
    const SString name(Named(" Serif Bold").c_str());
    EXPECT_FALSE(VFontManager::GetDynamicallyLoadedFont(name));
    ASSERT_TRUE(VFontManager::LoadFontDynamically(path, 1));
    const auto font = VFontManager::GetDynamicallyLoadedFont(name);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetFlags(), 1);
    EXPECT_EQ(font->GetPath(), path);
    EXPECT_EQ(font->GetFullName(), name);
    std::string shouted = name.StdString();
    std::transform(shouted.begin(), shouted.end(), shouted.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (const std::string& other :
         {std::string("knob-labels"), std::string("knob-labels.ttf"), std::string("DejaVu Serif Bold"),
          Named("Serif-Bold"), Named(" Serif"), shouted})
        EXPECT_FALSE(VFontManager::GetDynamicallyLoadedFont(SString(other.c_str()))) << other;

    // The same path again: true, one entry, the first flags.
    ASSERT_TRUE(VFontManager::LoadFontDynamically(path, 0));
    EXPECT_EQ(VFontManager::GetDynamicallyLoadedFont(name).value().GetFlags(), 1);

    // A font of that name draws without smoothing from now on.
    VFont bold(name, 12, false);
    EXPECT_TRUE(bold.IsDynamicallyLoaded());
    EXPECT_TRUE(bold.HasNoSmoothing());
    VFont other(SString("DejaVu Sans"), 12, false);
    EXPECT_FALSE(other.IsDynamicallyLoaded());
    EXPECT_FALSE(other.HasNoSmoothing());
}

TEST_F(FontFiles, ASecondFileOfTheSameFontIsRefusedAndLogged)
{
    ASSERT_TRUE(Rename("DejaVuSansMono-Bold.ttf", "mono.ttf"));
    const SString first(Path("mono.ttf").c_str());
    ASSERT_TRUE(VFontManager::LoadFontDynamically(first, 0));
    std::filesystem::copy_file(Path("mono.ttf"), Path("mono-copy.ttf"));
    std::string log;
    {
        TorvaTest::StderrCapture capture;
        EXPECT_FALSE(VFontManager::LoadFontDynamically(SString(Path("mono-copy.ttf").c_str()), 1));
        log = capture.Finish();
    }
    EXPECT_NE(log.find("Failed to load font: "), std::string::npos) << log;
    EXPECT_NE(log.find("mono-copy.ttf"), std::string::npos) << log;
    EXPECT_NE(log.find(Named(" Sans Mono Bold")), std::string::npos) << log;
    const auto kept = VFontManager::GetDynamicallyLoadedFont(SString(Named(" Sans Mono Bold").c_str()));
    ASSERT_TRUE(kept);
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
    ASSERT_TRUE(Rename("DejaVuSans.ttf", "renamed.ttf"));
    const std::string family = Named(" Sans");
    std::vector<std::string> before = Families();
    EXPECT_EQ(std::find(before.begin(), before.end(), family), before.end());
    // Before it is loaded, the family falls back to DejaVu Sans.
    VFont early(SString(family.c_str()), 14, false);
    EXPECT_FALSE(early.IsFound());

    ASSERT_TRUE(VFontManager::LoadFontDynamically(SString(Path("renamed.ttf").c_str()), 0));
    ASSERT_TRUE(VFontManager::GetDynamicallyLoadedFont(SString(family.c_str())));

    // Listed once, and after every family that starts in upper case.
    const std::vector<std::string> after = Families();
    ASSERT_EQ(std::count(after.begin(), after.end(), family), 1);
    EXPECT_TRUE(std::is_sorted(after.begin(), after.end()));
    EXPECT_EQ(std::adjacent_find(after.begin(), after.end()), after.end());
    EXPECT_EQ(after.back(), family);
    EXPECT_LT(std::string("DejaVu Serif"), family);

    VFont font(SString(family.c_str()), 14, false);
    EXPECT_TRUE(font.IsFound());
    EXPECT_TRUE(font.IsDynamicallyLoaded());
    EXPECT_EQ(font.GetDrawingFamily(), SString(family.c_str()));
    ASSERT_NE(font.GetPlatformFont(), nullptr);

    // Pango lays the family out in the loaded face, at DejaVu Sans's measure.
    PangoContext* context = VFoundation::Platform::CreateTextContext(false);
    ASSERT_NE(context, nullptr);
    PangoFont* loaded = pango_context_load_font(context, font.GetPlatformFont());
    ASSERT_NE(loaded, nullptr);
    PangoFontDescription* described = pango_font_describe(loaded);
    EXPECT_STREQ(pango_font_description_get_family(described), family.c_str());
    pango_font_description_free(described);
    g_object_unref(loaded);
    g_object_unref(context);

    VFont original(SString("DejaVu Sans"), 14, false);
    const auto renamed = VFoundation::Platform::MeasureText(font.GetPlatformFont(), "Snare Roll");
    const auto reference = VFoundation::Platform::MeasureText(original.GetPlatformFont(), "Snare Roll");
    EXPECT_EQ(renamed.width, reference.width);
    EXPECT_EQ(renamed.height, reference.height);

    // The toolkit's stop drops the configuration; the one the next editor
    // makes holds the file again.
    VFoundation::Platform::ReleaseFontConfiguration();
    const std::vector<std::string> restarted = Families();
    EXPECT_EQ(std::count(restarted.begin(), restarted.end(), family), 1);
    VFont again(SString(family.c_str()), 14, false);
    EXPECT_TRUE(again.IsFound());
    EXPECT_TRUE(again.IsDynamicallyLoaded());
}

// Answers are kept across the lookups: threads asking while a file is added
// see its family missing until the add and found from then on, and the
// installed families found throughout.
TEST_F(FontFiles, AFamilyAskedForOnOtherThreadsIsFoundFromTheAddOfItsFile)
{
    ASSERT_TRUE(Rename("DejaVuSans.ttf", "renamed.ttf"));
    const SString family(Named(" Sans").c_str());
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
    const bool loaded = VFontManager::LoadFontDynamically(SString(Path("renamed.ttf").c_str()), 0);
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

// fontconfig cannot keep a file that is gone: the configuration made after
// its deletion lacks the font, and so does the list of loaded ones.
TEST_F(FontFiles, AFileDeletedAfterItsLoadIsDroppedByTheNextConfigurationAndLoadsAgainWhenBack)
{
    ASSERT_TRUE(Rename("DejaVuSans.ttf", "vanishing.ttf"));
    const std::string path = Path("vanishing.ttf");
    const SString family(Named(" Sans").c_str());
    ASSERT_TRUE(VFontManager::LoadFontDynamically(SString(path.c_str()), 0));
    ASSERT_TRUE(VFont(family, 12, false).IsFound());

    std::filesystem::remove(path);
    std::string log;
    {
        TorvaTest::StderrCapture capture;
        VFoundation::Platform::ReleaseFontConfiguration();
        VFont gone(family, 12, false);
        EXPECT_FALSE(gone.IsFound());
        EXPECT_FALSE(gone.IsDynamicallyLoaded());
        EXPECT_FALSE(VFontManager::GetDynamicallyLoadedFont(family));
        const std::vector<std::string> listed = Families();
        EXPECT_EQ(std::count(listed.begin(), listed.end(), family.StdString()), 0);
        // A second restart has nothing more to say about it.
        VFoundation::Platform::ReleaseFontConfiguration();
        EXPECT_FALSE(VFont(family, 12, false).IsFound());
        log = capture.Finish();
    }
    EXPECT_NE(log.find("Failed to load font: "), std::string::npos) << log;
    size_t lines = 0;
    for (size_t at = log.find(path); at != std::string::npos; at = log.find(path, at + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << log;

    // Back in place, the path really loads again, with this load's flags,
    // and stays loaded across a restart.
    ASSERT_TRUE(Rename("DejaVuSans.ttf", "vanishing.ttf"));
    ASSERT_TRUE(VFontManager::LoadFontDynamically(SString(path.c_str()), 1));
    const auto back = VFontManager::GetDynamicallyLoadedFont(family);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetFlags(), 1);
    EXPECT_EQ(back->GetPath().StdString(), path);
    VFoundation::Platform::ReleaseFontConfiguration();
    VFont found(family, 12, false);
    EXPECT_TRUE(found.IsFound());
    EXPECT_TRUE(found.IsDynamicallyLoaded());
    EXPECT_TRUE(found.HasNoSmoothing());
}

// Files are loaded one after another (each load may move the list) while
// other threads look fonts up and match them: every font loaded before a
// question is found with its own path and flags, and nothing else is.
TEST_F(FontFiles, LoadsOnOneThreadWhileOthersLookUpAndMatch)
{
    const std::vector<std::pair<std::string, std::string>> faces = {
        {"DejaVuSans-Bold.ttf", " Sans Bold"},
        {"DejaVuSans-BoldOblique.ttf", " Sans Bold Oblique"},
        {"DejaVuSans-ExtraLight.ttf", " Sans ExtraLight"},
        {"DejaVuSans-Oblique.ttf", " Sans Oblique"},
        {"DejaVuSans.ttf", " Sans"},
        {"DejaVuSansCondensed-Bold.ttf", " Sans Condensed Bold"},
        {"DejaVuSansCondensed-BoldOblique.ttf", " Sans Condensed Bold Oblique"},
        {"DejaVuSansCondensed-Oblique.ttf", " Sans Condensed Oblique"},
        {"DejaVuSansCondensed.ttf", " Sans Condensed"},
        {"DejaVuSansMono-Bold.ttf", " Sans Mono Bold"},
        {"DejaVuSansMono-BoldOblique.ttf", " Sans Mono Bold Oblique"},
        {"DejaVuSansMono-Oblique.ttf", " Sans Mono Oblique"},
        {"DejaVuSansMono.ttf", " Sans Mono"},
        {"DejaVuSerif-Bold.ttf", " Serif Bold"},
        {"DejaVuSerif-BoldItalic.ttf", " Serif Bold Italic"},
        {"DejaVuSerif-Italic.ttf", " Serif Italic"},
        {"DejaVuSerif.ttf", " Serif"},
        {"DejaVuSerifCondensed-Bold.ttf", " Serif Condensed Bold"},
        {"DejaVuSerifCondensed-BoldItalic.ttf", " Serif Condensed Bold Italic"},
        {"DejaVuSerifCondensed-Italic.ttf", " Serif Condensed Italic"},
        {"DejaVuSerifCondensed.ttf", " Serif Condensed"},
    };
    const int count = static_cast<int>(faces.size());
    std::vector<SString> names, paths;
    for (int i = 0; i < count; ++i)
    {
        const std::string file = "face-" + std::to_string(i) + ".ttf";
        ASSERT_TRUE(Rename(faces[i].first, file));
        names.emplace_back(Named(faces[i].second).c_str());
        paths.emplace_back(Path(file).c_str());
    }
    auto flagsOf = [](int i) { return i % 2; };

    std::atomic<int> published{0}, rounds{0}, wrong{0}, matched{0};
    std::atomic<bool> stop{false};
    auto lookUp = [&] {
        while (!stop.load())
        {
            const int before = published.load();
            for (int i = 0; i < count; ++i)
            {
                const auto font = VFontManager::GetDynamicallyLoadedFont(names[i]);
                if (font && font->GetFullName() != names[i]) ++wrong;
                if (i < before && (!font || font->GetPath() != paths[i] || font->GetFlags() != flagsOf(i)))
                    ++wrong;
            }
            ++rounds;
        }
    };
    auto match = [&] {
        while (!stop.load())
        {
            const int before = published.load();
            if (before == 0)
            {
                std::this_thread::yield();
                continue;
            }
            const int i = before - 1;
            const VFont font(names[i], 12, false);
            if (!font.IsFound() || !font.IsDynamicallyLoaded() || font.HasNoSmoothing() != (flagsOf(i) == 1))
                ++wrong;
            ++matched;
        }
    };
    std::thread first(lookUp), second(lookUp), third(match);
    int loaded = 0;
    for (int i = 0; i < count; ++i)
    {
        // Each load lands while the others are asking.
        const int seen = rounds.load();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (rounds.load() < seen + 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        if (VFontManager::LoadFontDynamically(paths[i], flagsOf(i))) ++loaded;
        published.store(i + 1);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (matched.load() < 4 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    stop.store(true);
    first.join();
    second.join();
    third.join();
    EXPECT_EQ(loaded, count);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GE(matched.load(), 4);
}

// A refresh of the dynamic flags on one thread while others make the match
// and read it: every thread sees the flags of the file loaded for the name.
TEST_F(FontFiles, DynamicFlagsRefreshedWhileOtherThreadsMatchAndReadThem)
{
    ASSERT_TRUE(Rename("DejaVuSansMono.ttf", "rough.ttf"));
    ASSERT_TRUE(VFontManager::LoadFontDynamically(SString(Path("rough.ttf").c_str()), 1));
    const SString family(Named(" Sans Mono").c_str());
    std::atomic<int> wrong{0};
    for (int round = 0; round < 20; ++round)
    {
        // Unmatched until one of the threads asks.
        VFont font(family, 12, false);
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t)
            threads.emplace_back([&, t] {
                while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
                for (int i = 0; i < 50; ++i)
                {
                    if (t != 1) font.UpdateDynamicFontInfo();
                    if (!font.IsDynamicallyLoaded() || !font.HasNoSmoothing()) ++wrong;
                }
            });
        go.store(true, std::memory_order_release);
        for (std::thread& thread : threads) thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

namespace {

std::vector<uint32_t> Pixels(VCtrlTest::CairoCanvas& canvas)
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) pixels.push_back(canvas.Pixel(x, y));
    return pixels;
}

void Clear(VCtrlTest::CairoCanvas& canvas)
{
    cairo_save(canvas.cr);
    cairo_set_operator(canvas.cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(canvas.cr);
    cairo_restore(canvas.cr);
}

void Draw(VCtrlTest::CairoCanvas& canvas, const VFoundation::VObjectRef<VFont>& font)
{
    VCtrl::LayoutString label(SString("Hihat iiiii WWW"), font, VCtrl::GraphicsSize(190, 24),
                              VCtrl::SColour(0, 0, 0, 255), 0, 0);
    canvas.context.DrawText(label, VCtrl::GraphicsPoint(2, 2));
}

void Draw(VCtrlTest::CairoCanvas& canvas, const char* family)
{
    Draw(canvas, VFoundation::MakeRef<VFont>(SString(family), 14, false));
}

// The family Pango lays the description out in on a new drawing context.
std::string LaidOutFamily(const char* family)
{
    PangoContext* context = VFoundation::Platform::CreateTextContext(false);
    if (!context) return {};
    PangoFontDescription* asked = pango_font_description_new();
    pango_font_description_set_family(asked, family);
    pango_font_description_set_absolute_size(asked, 14 * PANGO_SCALE);
    std::string laidOut;
    if (PangoFont* loaded = pango_context_load_font(context, asked))
    {
        PangoFontDescription* described = pango_font_describe(loaded);
        laidOut = pango_font_description_get_family(described);
        pango_font_description_free(described);
        g_object_unref(loaded);
    }
    pango_font_description_free(asked);
    g_object_unref(context);
    return laidOut;
}

} // namespace

// A style sheet may load its font files on another thread: the drawing
// thread's next context, and the next draw of a context it already has, lay
// the family out in the file's face, not in the fallback they had before.
TEST_F(FontFiles, AFileLoadedOnAnotherThreadIsDrawnInItsFaceOnTheDrawingThread)
{
    ASSERT_TRUE(Rename("DejaVuSansMono.ttf", "mono.ttf"));
    ASSERT_TRUE(Rename("DejaVuSerif.ttf", "serif.ttf"));
    const std::string mono = Named(" Sans Mono"), serif = Named(" Serif");
    auto loadElsewhere = [this](const char* file) {
        bool loaded = false;
        std::thread([&] { loaded = VFontManager::LoadFontDynamically(SString(Path(file).c_str()), 0); }).join();
        return loaded;
    };

    // Asked for before their files come, both fall back to another family.
    const std::string fallback = LaidOutFamily(mono.c_str());
    EXPECT_NE(fallback, mono);
    EXPECT_NE(LaidOutFamily(serif.c_str()), serif);
    VCtrlTest::CairoCanvas canvas(200, 28), reference(200, 28);
    Draw(canvas, serif.c_str());
    const std::vector<uint32_t> before = Pixels(canvas);

    // A new context, as a text field makes for each line.
    ASSERT_TRUE(loadElsewhere("mono.ttf"));
    EXPECT_EQ(LaidOutFamily(mono.c_str()), mono);

    // The context that drew before: its next draw.
    ASSERT_TRUE(loadElsewhere("serif.ttf"));
    Clear(canvas);
    Draw(canvas, serif.c_str());
    Draw(reference, "DejaVu Serif");
    EXPECT_TRUE(Pixels(canvas) != before) << "still drawn in the fallback";
    EXPECT_TRUE(Pixels(canvas) == Pixels(reference)) << "not drawn in the file's face";
}

// Files come on a loading thread while the test's own thread, as the editor
// thread, keeps making drawing contexts, laying out and drawing, and stops and
// starts the configuration as the toolkit does: the adds land inside the
// restarts and the makings of the drawing map.
TEST_F(FontFiles, LoadsOnOneThreadWhileTheEditorThreadDrawsAndRestarts)
{
    const std::vector<std::pair<std::string, std::string>> faces = {
        {"DejaVuSans.ttf", " Sans"},
        {"DejaVuSerif.ttf", " Serif"},
        {"DejaVuSansMono.ttf", " Sans Mono"},
        {"DejaVuSans-Bold.ttf", " Sans"},
        {"DejaVuSerif-Bold.ttf", " Serif"},
        {"DejaVuSansMono-Bold.ttf", " Sans Mono"},
        {"DejaVuSans-Oblique.ttf", " Sans"},
        {"DejaVuSerif-Italic.ttf", " Serif"},
        {"DejaVuSansMono-Oblique.ttf", " Sans Mono"},
    };
    std::vector<std::string> paths;
    for (size_t i = 0; i < faces.size(); ++i)
    {
        const std::string file = "face-" + std::to_string(i) + ".ttf";
        ASSERT_TRUE(Rename(faces[i].first, file));
        paths.push_back(Path(file));
    }
    std::atomic<int> added{0}, refused{0}, rounds{0};
    std::thread loader([&] {
        for (const std::string& path : paths)
        {
            const int seen = rounds.load();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (rounds.load() == seen && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
            std::string reason;
            if (!VFoundation::Platform::AddApplicationFontFile(path, reason)) ++refused;
            ++added;
        }
    });
    // Matched already: drawing in it takes no configuration lock, so the
    // restart below is not held back behind the add.
    const auto matched = VFoundation::MakeRef<VFont>(SString("DejaVu Sans"), 14, false);
    ASSERT_NE(matched->GetPlatformFont(), nullptr);
    const int count = static_cast<int>(paths.size());
    for (int round = 0; added.load() < count || round < 8; ++round)
    {
        const std::string family = Named(faces[static_cast<size_t>(round) % faces.size()].second);
        {
            // After a restart, the drawing map is made here.
            VCtrlTest::CairoCanvas canvas(200, 28);
            Draw(canvas, family.c_str());
        }
        LaidOutFamily(family.c_str());
        // The next file is added while this thread draws and restarts.
        ++rounds;
        {
            VCtrlTest::CairoCanvas canvas(200, 28);
            Draw(canvas, matched);
        }
        VFoundation::Platform::ReleaseFontConfiguration();
    }
    loader.join();
    EXPECT_EQ(refused.load(), 0);
    for (const char* family : {" Sans", " Serif", " Sans Mono"})
        EXPECT_EQ(LaidOutFamily(Named(family).c_str()), Named(family));
    // Pango reads its map's configuration unlocked: the one the loader adds
    // to is never the drawing map's.
    void* library = dlopen("libpangoft2-1.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr) << "text was drawn, so the library is loaded";
    using GetConfig = FcConfig* (*)(PangoFcFontMap*);
    const auto getConfig = reinterpret_cast<GetConfig>(dlsym(library, "pango_fc_font_map_get_config"));
    ASSERT_NE(getConfig, nullptr);
    PangoContext* context = VFoundation::Platform::CreateTextContext(false);
    ASSERT_NE(context, nullptr);
    FcConfig* drawing = getConfig(PANGO_FC_FONT_MAP(pango_context_get_font_map(context)));
    g_object_unref(context);
    dlclose(library);
    VFoundation::Platform::FontConfigurationLock lock;
    EXPECT_NE(drawing, nullptr);
    EXPECT_NE(drawing, lock.Config());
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
