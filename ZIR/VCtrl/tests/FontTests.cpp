/*
 * Checks how a font object turns a stored name, size and bold flag into a fontconfig match and a
 * Pango description, and how those stored values pass through copies, reloads and XML files. The
 * stored name stays as given, while the PostScript name, the found flag and the drawing family
 * come from a match that is put off until one of them is asked for. That match needs a fontconfig
 * configuration shared by the whole process, so the tests about its timing release it first. The
 * expected names hold only where the DejaVu families are installed and Tahoma and Menlo are not.
 */
#include "VFont.h"

#include "GraphicsContext.h"
#include "PlatformText.h"
#include "SerializationNode.h"
#include "VXMLFile.h"

#include <pango/pango-font.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using VCtrl::VFont;
using VFoundation::SerializationNode;
using VFoundation::SString;

namespace {

// The process id in the name keeps test processes that run at once from writing the same file.
// Within one process the same name gives the same path again, and nothing is created here, so the
// caller removes what it writes.
std::string TempPath(const char* name)
{
    return (std::filesystem::temp_directory_path() / (std::string("w-font-") + std::to_string(::getpid()) + name))
        .string();
}

} // namespace

TEST(VFont, InstalledFamiliesResolveToTheirPostScriptName)
{
    struct Case
    {
        const char* name;
        const char* postScript;
        bool found;
    };
    // A name may match as a family, a PostScript name or a full name. One that matches nothing
    // comes back unchanged as its own PostScript name: "Tahoma" answers "Tahoma" with found false,
    // even though it is drawn with another family.
    const Case cases[] = {
        {"DejaVu Sans", "DejaVuSans", true},
        {"DejaVu Sans Mono", "DejaVuSansMono", true},
        {"DejaVuSans-Bold", "DejaVuSans-Bold", true}, // a PostScript name
        {"DejaVu Serif Bold", "DejaVuSerif-Bold", true}, // a full name
        {"Tahoma", "Tahoma", false},
        {"Menlo", "Menlo", false},
        {"No Such Family 12345", "No Such Family 12345", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VFont font(SString(c.name), 14, false);
        EXPECT_EQ(font.GetFontName(), SString(c.name));
        EXPECT_EQ(font.GetPostScriptName(), SString(c.postScript));
        EXPECT_EQ(font.IsFound(), c.found);
        EXPECT_EQ(VFont::IsFamilyInstalled(SString(c.name)), c.found);
        EXPECT_EQ(font.GetSize(), 14);
        // Every font draws: a name not installed with what fontconfig matches.
        ASSERT_NE(font.GetPlatformFont(), nullptr);
        EXPECT_FALSE(font.GetDrawingFamily().IsEmpty());
        // The description carries the family that is drawn, not the one asked for, so a font that
        // was not found still hands Pango a usable name.
        EXPECT_STREQ(pango_font_description_get_family(font.GetPlatformFont()), font.GetDrawingFamily().CString());
        // Pango counts sizes in units of 1/PANGO_SCALE, and PANGO_SCALE is 1024, so size 14 is
        // stored as 14336. The absolute flag checked next makes it device units instead of points,
        // so the screen resolution does not change it.
        EXPECT_EQ(pango_font_description_get_size(font.GetPlatformFont()), 14 * PANGO_SCALE);
        EXPECT_TRUE(pango_font_description_get_size_is_absolute(font.GetPlatformFont()));
    }
}

// The skins' default families, which Linux lacks, draw in DejaVu through
// the lookup's own table: the tests' fontconfig file has no rule for them.
TEST(VFont, TahomaAndMenloDrawInTheirDejaVuSubstitutes)
{
    VFont tahoma(SString(VFont::kDefaultFontName), 12, false);
    EXPECT_EQ(tahoma.GetDrawingFamily(), SString("DejaVu Sans"));
    VFont menlo(SString(VFont::kDefaultFixedWidthFontName), 12, false);
    EXPECT_EQ(menlo.GetDrawingFamily(), SString("DejaVu Sans Mono"));
    // The stored names stay.
    EXPECT_EQ(menlo.GetFontName(), SString("Menlo"));
    EXPECT_FALSE(menlo.IsFound());

    // Four narrow and four wide letters take the same width only in a fixed-width face, so this
    // checks the face really used and not just its name.
    const auto narrow = VCtrl::GraphicsContext::MeasureStringSize(SString("iiii"), menlo);
    const auto wide = VCtrl::GraphicsContext::MeasureStringSize(SString("WWWW"), menlo);
    // Without this check, two measurements that both came out as 0 would pass the equality below.
    EXPECT_GT(narrow.width, 0);
    EXPECT_EQ(narrow.width, wide.width);
    // The proportional default is not fixed width.
    EXPECT_LT(VCtrl::GraphicsContext::MeasureStringSize(SString("iiii"), tahoma).width,
              VCtrl::GraphicsContext::MeasureStringSize(SString("WWWW"), tahoma).width);
}


// A style's font may name a text family followed by the families that draw
// what it lacks: Pango gets every drawing family, in order.
TEST(VFont, AFamilyListDrawsFromEachFamilyInTurn)
{
    struct Case
    {
        const char* name;
        const char* drawing;
        bool found;
    };
    // Each entry gets its own substitute and the results are joined by commas without blanks, so
    // "DejaVu Serif,Menlo" becomes "DejaVu Serif,DejaVu Sans Mono". The found flag follows the
    // first entry alone: that list is found although Menlo is missing, and "Tahoma, DejaVu Sans
    // Mono" is not found although its second family is installed.
    const Case cases[] = {
        {"Tahoma, DejaVu Sans Mono", "DejaVu Sans,DejaVu Sans Mono", false}, // the first answers
        {"DejaVu Serif,Menlo", "DejaVu Serif,DejaVu Sans Mono", true},
        {" DejaVu Sans , , DejaVu Serif ", "DejaVu Sans,DejaVu Serif", true}, // blanks and empty entries dropped
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VFont font(SString(c.name), 12, false);
        EXPECT_EQ(font.GetFontName(), SString(c.name)) << "the name as stored";
        EXPECT_EQ(font.IsFound(), c.found);
        EXPECT_EQ(font.GetDrawingFamily(), SString(c.drawing));
        ASSERT_NE(font.GetPlatformFont(), nullptr);
        EXPECT_STREQ(pango_font_description_get_family(font.GetPlatformFont()), c.drawing);
        // A width above zero shows that text can be laid out with the whole comma-separated list
        // as the family.
        EXPECT_GT(VCtrl::GraphicsContext::MeasureStringSize(SString("Wi"), font).width, 0);
    }
}
TEST(VFont, LoadingNewAndCopying)
{
    VFont font;
    EXPECT_EQ(font.GetFontName(), SString("Tahoma"));
    EXPECT_EQ(font.GetSize(), 12);
    EXPECT_FALSE(font.IsBold());
    EXPECT_FALSE(font.IsDynamicallyLoaded());
    EXPECT_FALSE(font.HasNoSmoothing());
    ASSERT_NE(font.GetPlatformFont(), nullptr);

    EXPECT_TRUE(font.LoadFont(SString("DejaVu Sans"), 20, true));
    EXPECT_EQ(pango_font_description_get_weight(font.GetPlatformFont()), PANGO_WEIGHT_BOLD);
    // True although no platform font results.
    EXPECT_TRUE(font.LoadFont(SString("DejaVu Sans"), 0, false));
    // A size of 0 is accepted by the load but gives a null description, so a true result does not
    // spare the caller the null check.
    EXPECT_EQ(font.GetPlatformFont(), nullptr);
    // A name that is no text of the platform's loads nothing.
    EXPECT_FALSE(font.LoadFont(SString("\xff\xfe"), 10, false));
    // The byte 0xFF never occurs in valid UTF-8, so the name is refused. The pointer was already
    // null after the load at size 0, and the refused load leaves it so.
    EXPECT_EQ(font.GetPlatformFont(), nullptr);

    VFont named(SString("DejaVu Sans Mono"), 9, true);
    // The object name is set so that the copy below can show that it does not take it over, unlike
    // the font name, size and bold flag.
    named.SetObjectName(SString("CodeFont"));
    VFont copy(named);
    EXPECT_TRUE(copy.GetObjectName().IsEmpty());
    EXPECT_EQ(copy.GetFontName(), SString("DejaVu Sans Mono"));
    EXPECT_EQ(copy.GetPostScriptName(), SString("DejaVuSansMono"));
    EXPECT_EQ(copy.GetSize(), 9);
    EXPECT_TRUE(copy.IsBold());
    ASSERT_NE(copy.GetPlatformFont(), nullptr);
    // The copy answers with a description of its own, so the two fonts do not hand out the same
    // pointer.
    EXPECT_NE(copy.GetPlatformFont(), named.GetPlatformFont());
    VFont assigned;
    // Assignment differs from copy construction here: the target keeps the object name it already
    // had, "Keep", and takes the font values, such as size 9.
    assigned.SetObjectName(SString("Keep"));
    assigned = named;
    EXPECT_EQ(assigned.GetObjectName(), SString("Keep"));
    EXPECT_EQ(assigned.GetSize(), 9);
}

// What a font's name matches, and its description, are made by whichever
// thread asks first (measuring may be on any thread): threads asking at once
// all get the one answer and the one description, and a reload drops both for
// new ones.
TEST(VFont, ThreadsAskingAtOnceShareOneMatchAndOneDescription)
{
    constexpr int kThreads = 8;
    // Dropping the configuration before the font is made leaves the set-up as well as the match to
    // the threads, since making a font matches nothing.
    VFoundation::Platform::ReleaseFontConfiguration();
    VFont font(SString("DejaVu Sans"), 15, true);
    // The threads spin on this flag until every one has been started, so their first questions
    // overlap. Without it the early threads could finish before the later ones exist, and nothing
    // would be contended.
    std::atomic<bool> go{false};
    struct Seen
    {
        const PangoFontDescription* description = nullptr;
        std::string postScriptName, drawingFamily;
        bool found = false;
    };
    // The vector has its full size before any thread starts, and each thread writes only its own
    // element, so the results need no lock.
    std::vector<Seen> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
            // Half ask for the description first, half for the names.
            if (t % 2) seen[t].description = font.GetPlatformFont();
            seen[t].postScriptName = font.GetPostScriptName().StdString();
            seen[t].found = font.IsFound();
            seen[t].drawingFamily = font.GetDrawingFamily().StdString();
            if (t % 2 == 0) seen[t].description = font.GetPlatformFont();
        });
    go.store(true, std::memory_order_release);
    // Joining makes every thread's writes visible here, so the results may be read only after this
    // loop.
    for (std::thread& thread : threads) thread.join();
    ASSERT_NE(seen[0].description, nullptr);
    for (const Seen& one : seen)
    {
        // This compares pointers and not contents: eight equal descriptions made separately would
        // fail.
        EXPECT_EQ(one.description, seen[0].description);
        EXPECT_EQ(one.postScriptName, "DejaVuSans") << "the family's regular face names it";
        EXPECT_TRUE(one.found);
        EXPECT_EQ(one.drawingFamily, "DejaVu Sans");
    }
    EXPECT_EQ(pango_font_description_get_size(seen[0].description), 15 * PANGO_SCALE);
    // Bold shows up as the weight in the description, while the PostScript name stays that of the
    // regular face, "DejaVuSans".
    EXPECT_EQ(pango_font_description_get_weight(seen[0].description), PANGO_WEIGHT_BOLD);

    // A reload drops the old description, so the pointers gathered in the results above must not
    // be used from here on.
    ASSERT_TRUE(font.LoadFont(SString("DejaVu Sans Mono"), 11, false));
    EXPECT_EQ(font.GetPostScriptName(), SString("DejaVuSansMono"));
    ASSERT_NE(font.GetPlatformFont(), nullptr);
    EXPECT_EQ(pango_font_description_get_size(font.GetPlatformFont()), 11 * PANGO_SCALE);
    EXPECT_EQ(pango_font_description_get_weight(font.GetPlatformFont()), PANGO_WEIGHT_NORMAL);
}

// Fonts are made at the toolkit's start (the application style's) and when an
// instance starts: making, loading, copying, restoring and releasing them
// leaves fontconfig unset, and whichever answer that needs the match is asked
// first sets it up and gives what it gave when fonts matched as they loaded.
TEST(VFont, NothingIsMatchedUntilAnAnswerNeedsIt)
{
    using VFoundation::Platform::FontConfigurationMade;
    using VFoundation::Platform::ReleaseFontConfiguration;
    // Each row pairs a question with a check that its answer is right for "DejaVu Serif" 13. A new
    // answer that depends on the match needs a row here, as it must be able to trigger the set-up
    // itself.
    const struct
    {
        const char* asked;
        std::function<bool(const VFont&)> answersAsLoaded;
    } answers[] = {
        {"the PostScript name", [](const VFont& f) { return f.GetPostScriptName() == SString("DejaVuSerif"); }},
        {"whether it is found", [](const VFont& f) { return f.IsFound(); }},
        {"the drawing family", [](const VFont& f) { return f.GetDrawingFamily() == SString("DejaVu Serif"); }},
        {"the description",
         [](const VFont& f) {
             // The null test comes first because a std::string cannot be built from a null
             // pointer.
             return f.GetPlatformFont() &&
                    std::string(pango_font_description_get_family(f.GetPlatformFont())) == "DejaVu Serif";
         }},
        {"whether it was loaded from a file", [](const VFont& f) { return !f.IsDynamicallyLoaded(); }},
        {"whether it draws unsmoothed", [](const VFont& f) { return !f.HasNoSmoothing(); }},
    };
    for (const auto& row : answers)
    {
        SCOPED_TRACE(row.asked);
        // Releasing in every row makes each question the first one asked. With a single release
        // before the loop, only the first row would find the configuration unset.
        ReleaseFontConfiguration();
        VFont font(SString("DejaVu Serif"), 13, false);
        {
            // These fonts live in an inner block so that their destruction, too, happens before
            // the check that nothing has been set up.
            VFont made;
            VFont copy(font);
            copy = made;
            SerializationNode node(SString("VFont"), SString(""), 1);
            node.SetAttribute(SString("fontName"), SString("DejaVu Sans"));
            node.SetAttribute(SString("fontSize"), 10, 1000);
            made.Serialize(node, VFoundation::ISerializable::kSerializeRestore);
            EXPECT_EQ(made.GetSize(), 10);
            // The copy took over the default values before the other font was restored from the
            // node, so it still says "Tahoma" while that font has moved on to size 10.
            EXPECT_EQ(copy.GetFontName(), SString("Tahoma"));
            EXPECT_TRUE(font.LoadFont(SString("DejaVu Serif"), 13, false));
            EXPECT_FALSE(font.LoadFont(SString("\xff"), 13, false));
            // Loading again after the refused name puts the font back to the values the row's
            // question expects.
            EXPECT_TRUE(font.LoadFont(SString("DejaVu Serif"), 13, false));
        }
        EXPECT_FALSE(FontConfigurationMade());
        EXPECT_TRUE(row.answersAsLoaded(font));
        EXPECT_TRUE(FontConfigurationMade());
    }
}

TEST(VFont, StoreAndRestoreThroughRealFiles)
{
    // A restore needs a name and a size other than 0; without both, the font keeps its old name,
    // size and weight, as in "ZeroSize" and "NoName". When both sizes are given, vSize wins over
    // fontSize: 20 and 9 give 9. Only the lower-case "bold" sets the weight, and a successful
    // restore without it clears a bold that was set before.
    struct Case
    {
        const char* label;
        std::vector<std::pair<const char*, const char*>> attributes;
        const char* fontName;
        int size;
        bool bold;
    };
    // Each restores into a font that starts as "DejaVu Serif" 30 bold.
    const Case cases[] = {
        {"Full", {{"fontName", "Menlo"}, {"fontSize", "11"}, {"weight", "bold"}}, "Menlo", 11, true},
        {"ZeroSize", {{"fontName", "Menlo"}, {"fontSize", "0"}}, "DejaVu Serif", 30, true},
        {"VSizeOnly", {{"fontName", "Menlo"}, {"vSize", "9"}}, "Menlo", 9, false},
        {"VSizeWins", {{"fontName", "Menlo"}, {"fontSize", "20"}, {"vSize", "9"}}, "Menlo", 9, false},
        {"CapitalBold", {{"fontName", "Tahoma"}, {"fontSize", "12"}, {"weight", "Bold"}}, "Tahoma", 12, false},
        {"NoName", {{"fontSize", "12"}}, "DejaVu Serif", 30, true},
        {"Nothing", {}, "DejaVu Serif", 30, true},
    };
    const std::string path = TempPath("-fonts.xml");
    {
        SerializationNode root("Fonts");
        for (const Case& c : cases)
        {
            SerializationNode* child = root.AddChildNode(SString("VFont"), SString(c.label), 1);
            for (const auto& [key, value] : c.attributes) child->SetAttribute(SString(key), SString(value));
        }
        ASSERT_TRUE(VFoundation::VXMLFile::Save(SString(path.c_str()), root));
    }
    SerializationNode root("Fonts");
    ASSERT_TRUE(VFoundation::VXMLFile::Load(SString(path.c_str()), root));
    // The counts must agree before the loop, which pairs nodes and cases by index and so relies on
    // the file keeping their order.
    ASSERT_EQ(root.GetChildCount(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.label);
        VFont font(SString("DejaVu Serif"), 30, true);
        font.Serialize(*root.GetChildAtIndex(i), VFoundation::ISerializable::kSerializeRestore);
        // The object name is taken from the node even in the cases where the font values are left
        // alone.
        EXPECT_EQ(font.GetObjectName(), SString(c.label));
        EXPECT_EQ(font.GetFontName(), SString(c.fontName));
        EXPECT_EQ(font.GetSize(), c.size);
        EXPECT_EQ(font.IsBold(), c.bold);
    }

    // A new font writes its size and name and no weight; bold adds the weight.
    {
        SerializationNode out("Fonts");
        VFont plain;
        out.AddChildNode(SString("plain"), plain);
        VFont bold(SString("DejaVu Sans"), 11, true);
        bold.SetObjectName(SString("Heading"));
        out.AddChildNode(SString("bold"), bold);
        ASSERT_TRUE(VFoundation::VXMLFile::Save(SString(path.c_str()), out));
    }
    SerializationNode back("Fonts");
    ASSERT_TRUE(VFoundation::VXMLFile::Load(SString(path.c_str()), back));
    // The count is 2 and not 9: the second save replaced the seven nodes written earlier to the
    // same path.
    ASSERT_EQ(back.GetChildCount(), 2u);
    const SerializationNode& plain = *back.GetChildAtIndex(0);
    EXPECT_EQ(plain.GetAttributeAsString("fontSize"), SString("12"));
    EXPECT_EQ(plain.GetAttributeAsString("fontName"), SString("Tahoma"));
    EXPECT_FALSE(plain.HasAttributeNamed("weight"));
    SerializationNode& bold = *back.GetChildAtIndex(1);
    // The object name given to the bold font before it was stored comes back as the node's
    // instance name, from which the restore below takes it again.
    EXPECT_EQ(bold.GetInstanceName(), SString("Heading"));
    EXPECT_EQ(bold.GetAttributeAsString("weight"), SString("bold"));
    VFont restored;
    restored.Serialize(bold, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_EQ(restored.GetFontName(), SString("DejaVu Sans"));
    EXPECT_EQ(restored.GetSize(), 11);
    EXPECT_TRUE(restored.IsBold());
    EXPECT_EQ(restored.GetObjectName(), SString("Heading"));
    std::remove(path.c_str());
}
