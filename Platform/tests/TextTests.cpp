#include "PlatformText.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace Platform = VFoundation::Platform;

namespace {

// The pinned DejaVu faces, whatever the machine has; fontconfig reads the
// file on the first look-up.
const bool g_testFonts = ::setenv("FONTCONFIG_FILE", TORVA_TEST_FONTS_CONF, 1) == 0;

// DejaVu Sans from its hhea table: ascender 1901, descender 483 of 2048.
constexpr double kAscentPerEm = 1901.0 / 2048;
constexpr double kDescentPerEm = 483.0 / 2048;

struct Font
{
    explicit Font(const char* text) : description(pango_font_description_from_string(text)) {}
    Font(const char* family, int size) : description(pango_font_description_new())
    {
        pango_font_description_set_family(description, family);
        pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
    }
    ~Font() { pango_font_description_free(description); }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    PangoFontDescription* description;
};

// An image surface drawn white on transparent.
struct Canvas
{
    Canvas(int w, int h) : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cr(cairo_create(surface))
    {
        cairo_set_source_rgb(cr, 1, 1, 1);
    }
    ~Canvas()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int Alpha(int x, int y)
    {
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        uint32_t word;
        std::memcpy(&word, data + y * stride + x * 4, 4);
        return static_cast<int>(word >> 24);
    }
    // The box of every pixel with any ink; left > right when there is none.
    struct Box
    {
        int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
        bool Empty() const { return right < left; }
    };
    Box Ink()
    {
        Box box;
        for (int y = 0; y < cairo_image_surface_get_height(surface); ++y)
            for (int x = 0; x < cairo_image_surface_get_width(surface); ++x)
                if (Alpha(x, y) > 0)
                {
                    box.left = std::min(box.left, x);
                    box.right = std::max(box.right, x);
                    box.top = std::min(box.top, y);
                    box.bottom = std::max(box.bottom, y);
                }
        return box;
    }

    cairo_surface_t* surface;
    cairo_t* cr;
};

struct Line
{
    Line(bool noSmoothing, const Font& font, const char* text)
        : context(Platform::CreateTextContext(noSmoothing)),
          layout(Platform::CreateTextLine(context, font.description, text))
    {
    }
    ~Line()
    {
        if (layout) g_object_unref(layout);
        if (context) g_object_unref(context);
    }
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;
    PangoContext* context;
    PangoLayout* layout;
};

} // namespace

TEST(PlatformText, LinesAreMeasuredAtSeventyTwoDotsPerInch)
{
    ASSERT_TRUE(g_testFonts);
    // A size in points and an absolute size agree: 72 dpi makes them one.
    for (int size : {9, 12, 24})
    {
        SCOPED_TRACE(size);
        Font absolute("DejaVu Sans", size);
        Font points(("DejaVu Sans " + std::to_string(size)).c_str());
        const Platform::TextExtent a = Platform::MeasureText(absolute.description, "Kick 1 Snare");
        const Platform::TextExtent p = Platform::MeasureText(points.description, "Kick 1 Snare");
        EXPECT_EQ(a.width, p.width);
        EXPECT_EQ(a.height, p.height);
        EXPECT_NEAR(a.ascent, kAscentPerEm * size, 0.05);
        EXPECT_NEAR(a.descent, kDescentPerEm * size, 0.05);
        // Pango's default 96 dpi would make a 12-point line 18.6 high.
        EXPECT_EQ(a.height, static_cast<int>(std::ceil(a.ascent + a.descent)));
        EXPECT_LE(a.height, static_cast<int>(std::ceil(size * (kAscentPerEm + kDescentPerEm))));
        EXPECT_GT(a.width, size * 3);
    }
}

TEST(PlatformText, WidthsAreRoundedUpAndKeepTrailingSpaceButInvalidTextIsNothing)
{
    Font font("DejaVu Sans", 12);
    const Platform::TextExtent word = Platform::MeasureText(font.description, "Tom");
    const Platform::TextExtent spaced = Platform::MeasureText(font.description, "Tom  ");
    const Platform::TextExtent accented = Platform::MeasureText(font.description, "Tomé");
    EXPECT_GT(spaced.width, word.width + 6);
    EXPECT_GT(accented.width, word.width);
    // Rounded up from the logical width, never down.
    Line line(false, font, "Tom");
    PangoRectangle logical;
    pango_layout_line_get_extents(pango_layout_get_line_readonly(line.layout, 0), nullptr, &logical);
    EXPECT_EQ(word.width, static_cast<int>(std::ceil(static_cast<double>(logical.width) / PANGO_SCALE)));

    const Platform::TextExtent empty = Platform::MeasureText(font.description, "");
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, word.height) << "an empty line keeps the font's height";

    const char invalid[] = {'T', 'o', static_cast<char>(0xC3), 'm', 0};
    const Platform::TextExtent bad = Platform::MeasureText(font.description, invalid);
    EXPECT_EQ(bad.width, 0);
    EXPECT_EQ(bad.height, 0);
    EXPECT_EQ(Platform::CreateTextLine(line.context, font.description, invalid), nullptr);
    EXPECT_FALSE(Platform::SetTextLineText(line.layout, invalid));
    EXPECT_EQ(Platform::MeasureTextLine(line.layout).width, word.width) << "a refused text leaves the line as it was";
}

TEST(PlatformText, XHeightComesFromTheFaceOrTheInkOfAnX)
{
    // DejaVu Math TeX Gyre's OS/2 table (version 4) gives 519 of 1000 units;
    // DejaVu Sans's (version 1) has none, so the "x" itself is measured.
    Font math("DejaVu Math TeX Gyre", 20);
    EXPECT_NEAR(Platform::MeasureXHeight(math.description), 519.0 / 1000 * 20, 1e-9);

    Font sans("DejaVu Sans", 20);
    const double xHeight = Platform::MeasureXHeight(sans.description);
    EXPECT_NEAR(xHeight, 1120.0 / 2048 * 20, 0.6);

    // The ink of a drawn "x" stands that high on the baseline.
    Canvas canvas(40, 40);
    Line line(false, sans, "x");
    Platform::DrawTextLine(canvas.cr, line.layout, 5, 30, 0, 0, 40, 40);
    const Canvas::Box ink = canvas.Ink();
    ASSERT_FALSE(ink.Empty());
    EXPECT_NEAR(30 - ink.top, xHeight, 1.0);
    EXPECT_EQ(ink.bottom, 29) << "the baseline is the row below the ink";
}

TEST(PlatformText, DrawnLinesSitWhereTheyWereMeasuredAndStayInTheirClip)
{
    Font font("Tahoma", 12); // pinned to DejaVu Sans
    const char* text = "Hi-Hat Closed";
    const Platform::TextExtent measured = Platform::MeasureText(font.description, text);

    Canvas canvas(200, 40);
    Line line(false, font, text);
    const double baseline = std::round(10 + measured.ascent);
    Platform::DrawTextLine(canvas.cr, line.layout, 10, baseline, 0, 0, 200, 40);
    const Platform::TextExtent drawn = Platform::MeasureTextLine(line.layout);
    EXPECT_EQ(drawn.width, measured.width);
    EXPECT_EQ(drawn.height, measured.height);
    EXPECT_DOUBLE_EQ(drawn.ascent, measured.ascent);

    const Canvas::Box ink = canvas.Ink();
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 10 + measured.width);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.bottom, 10 + measured.height);
    EXPECT_EQ(ink.bottom, static_cast<int>(baseline) - 1) << "no letter of it descends";

    // A clip of the left half keeps every pixel inside it.
    Canvas clipped(200, 40);
    Platform::DrawTextLine(clipped.cr, line.layout, 10, baseline, 0, 0, 40, 40);
    const Canvas::Box half = clipped.Ink();
    ASSERT_FALSE(half.Empty());
    EXPECT_EQ(half.left, ink.left);
    EXPECT_LE(half.right, 39);

    // Drawn at twice the scale, the line keeps its measure.
    Canvas large(400, 80);
    cairo_scale(large.cr, 2, 2);
    Platform::DrawTextLine(large.cr, line.layout, 10, baseline, 0, 0, 200, 40);
    EXPECT_EQ(Platform::MeasureTextLine(line.layout).width, measured.width);
    EXPECT_NEAR(large.Ink().right, 2.0 * ink.right, 3.0);
}

// Measuring is shared: threads that measure at once, from a scratch they
// race to make, each get what one thread alone measures, while this thread
// lays out and draws as the editor does.
TEST(PlatformText, ThreadsMeasureAtOnceWhileTheEditorDraws)
{
    Font regular("DejaVu Sans", 12);
    Font small("DejaVu Sans Mono", 9);
    std::vector<std::string> texts;
    for (int i = 0; i < 40; ++i) texts.push_back("Pad " + std::to_string(i) + (i % 2 ? " Kick" : " Snare wide"));
    struct Expected
    {
        Platform::TextExtent extent;
        bool operator==(const Platform::TextExtent& e) const
        {
            return extent.width == e.width && extent.height == e.height && extent.ascent == e.ascent &&
                   extent.descent == e.descent;
        }
    };
    const Font* fonts[] = {&regular, &small};
    std::vector<Expected> expected;
    for (const Font* font : fonts)
        for (const bool rough : {false, true})
            for (const std::string& text : texts)
                expected.push_back({Platform::MeasureText(font->description, text.c_str(), rough)});
    const double xHeight = Platform::MeasureXHeight(regular.description);
    ASSERT_GT(xHeight, 0);

    Platform::ReleaseFontConfiguration();
    const Platform::MeasureCounts before = Platform::GetMeasureCounts();
    constexpr int kThreads = 4, kRounds = 25;
    std::atomic<int> ready{0}, wrong{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ++ready;
            while (!go.load()) std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round)
            {
                size_t k = 0;
                for (const Font* font : fonts)
                    for (const bool rough : {false, true})
                        for (size_t i = 0; i < texts.size(); ++i, ++k)
                        {
                            // Each thread walks the texts from its own place.
                            const size_t at = (i + static_cast<size_t>(t) * 7) % texts.size();
                            const size_t slot = k - i + at;
                            if (!(expected[slot] == Platform::MeasureText(font->description, texts[at].c_str(), rough)))
                                ++wrong;
                        }
                if (Platform::MeasureXHeight(regular.description) != xHeight) ++wrong;
            }
        });
    while (ready.load() < kThreads) std::this_thread::yield();
    go.store(true);
    // The editor thread's own drawing meanwhile, on the drawing font map.
    int drawn = 0;
    for (int i = 0; i < 200; ++i)
    {
        Line line(false, regular, texts[static_cast<size_t>(i) % texts.size()].c_str());
        Canvas canvas(200, 30);
        Platform::DrawTextLine(canvas.cr, line.layout, 2, 20, 0, 0, 200, 30);
        drawn += canvas.Ink().Empty() ? 0 : 1;
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(drawn, 200);
    const Platform::MeasureCounts after = Platform::GetMeasureCounts();
    EXPECT_EQ(after.asked - before.asked, static_cast<uint64_t>(kThreads) * kRounds * expected.size())
        << "every measure counted once";
    // The scratch was made anew once: each text shaped at most once per font and mode.
    EXPECT_LE(after.shaped - before.shaped, expected.size());
}

TEST(PlatformText, RedrawingOnAnUnchangedTargetDoesNotShapeTheLineAgain)
{
    // Every layout of a context is shaped again once its serial moves: a
    // redraw that moved it would lay out every caption of a window each frame.
    Font font("DejaVu Sans", 12);
    Line line(false, font, "M 1.7");
    Line other(false, font, "H 12");
    Canvas canvas(100, 30);
    Platform::DrawTextLine(canvas.cr, line.layout, 2, 20, 0, 0, 100, 30);
    const guint settled = pango_context_get_serial(line.context);
    Platform::DrawTextLine(canvas.cr, line.layout, 40, 20, 0, 0, 100, 30); // a move is no change
    Canvas same(100, 30);
    Platform::DrawTextLine(same.cr, line.layout, 2, 20, 0, 0, 100, 30);
    EXPECT_EQ(pango_context_get_serial(line.context), settled);
    EXPECT_EQ(same.Ink().left, canvas.Ink().left);

    // A scaled target still brings the context up to date, and the next
    // unscaled one brings it back.
    Canvas large(200, 60);
    cairo_scale(large.cr, 2, 2);
    Platform::DrawTextLine(large.cr, line.layout, 2, 20, 0, 0, 100, 30);
    EXPECT_NE(pango_context_get_serial(line.context), settled);
    const guint scaled = pango_context_get_serial(line.context);
    Canvas back(100, 30);
    Platform::DrawTextLine(back.cr, line.layout, 2, 20, 0, 0, 100, 30);
    EXPECT_NE(pango_context_get_serial(line.context), scaled);
    EXPECT_EQ(back.Ink().right, same.Ink().right);
    // A fresh context is always brought up to date on its first draw.
    const guint fresh = pango_context_get_serial(other.context);
    Platform::DrawTextLine(back.cr, other.layout, 50, 20, 0, 0, 100, 30);
    EXPECT_NE(pango_context_get_serial(other.context), fresh);
}

TEST(PlatformText, WithoutSmoothingEveryPixelIsFullOrClear)
{
    Font font("DejaVu Sans", 13);
    for (bool noSmoothing : {false, true})
    {
        SCOPED_TRACE(noSmoothing);
        Canvas canvas(200, 30);
        Line line(noSmoothing, font, "Crash Ride 808");
        Platform::DrawTextLine(canvas.cr, line.layout, 3.5, 20, 0, 0, 200, 30);
        int partial = 0, full = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 200; ++x)
            {
                const int alpha = canvas.Alpha(x, y);
                partial += alpha > 0 && alpha < 255;
                full += alpha == 255;
            }
        EXPECT_GT(full, 20);
        if (noSmoothing)
            EXPECT_EQ(partial, 0);
        else
            EXPECT_GT(partial, 20);
        // Hinted metrics without smoothing land on whole units.
        if (noSmoothing)
        {
            PangoRectangle logical;
            pango_layout_line_get_extents(pango_layout_get_line_readonly(line.layout, 0), nullptr, &logical);
            EXPECT_EQ(logical.width % PANGO_SCALE, 0);
        }
    }
}

TEST(PlatformText, FontFilesDeclareTheirFullNameAndFamiliesAreListedOnceByByte)
{
    struct Case
    {
        const char* file;
        const char* fullName;
    };
    const Case cases[] = {
        {"DejaVuSans.ttf", "DejaVu Sans"},
        {"DejaVuSerif-Bold.ttf", "DejaVu Serif Bold"},
        {"DejaVuSansMono-Oblique.ttf", "DejaVu Sans Mono Oblique"},
    };
    for (const Case& c : cases)
    {
        std::string name, reason;
        EXPECT_TRUE(Platform::ReadFontFullName(std::string("/usr/share/fonts/truetype/dejavu/") + c.file, name, reason))
            << reason;
        EXPECT_EQ(name, c.fullName);
    }
    std::string name, reason;
    EXPECT_FALSE(Platform::ReadFontFullName(TORVA_TEST_FONTS_CONF, name, reason));
    EXPECT_NE(reason.find("fonts.conf"), std::string::npos) << reason;

    const std::vector<std::string> families = Platform::FontFamilyList();
    ASSERT_FALSE(families.empty());
    for (size_t i = 1; i < families.size(); ++i) EXPECT_LT(families[i - 1], families[i]);
    for (const char* family : {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif", "DejaVu Math TeX Gyre"})
        EXPECT_NE(std::find(families.begin(), families.end(), family), families.end()) << family;
}

// An instance adds its skin's font files as it starts, before any text: a
// file added then waits for the configuration, which only text or a font
// match makes, and joins it as it is made; files fontconfig would refuse are
// refused either way.
TEST(PlatformText, AFontFileAddedBeforeTheConfigurationJoinsItWhenItIsMade)
{
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Italic.ttf";
    for (const bool made : {false, true})
    {
        SCOPED_TRACE(made ? "added to a configuration already made" : "added before one is made");
        Platform::ReleaseFontConfiguration();
        if (made) Platform::FontFamilyList();
        ASSERT_EQ(Platform::FontConfigurationMade(), made);
        std::string reason;
        EXPECT_TRUE(Platform::AddApplicationFontFile(font, reason)) << reason;
        for (const std::string& bad : {std::string(TORVA_TEST_FONTS_CONF), std::string("/nonexistent/Face.ttf")})
        {
            std::string why;
            EXPECT_FALSE(Platform::AddApplicationFontFile(bad, why)) << bad;
            EXPECT_NE(why.find("refused \"" + bad + "\""), std::string::npos) << why;
        }
        EXPECT_EQ(Platform::FontConfigurationMade(), made) << "adding a file sets nothing up";

        Platform::FontConfigurationLock lock;
        ASSERT_NE(lock.Config(), nullptr);
        FcFontSet* added = FcConfigGetFonts(lock.Config(), FcSetApplication);
        bool listed = false;
        for (int i = 0; added && i < added->nfont; ++i)
        {
            FcChar8* file = nullptr;
            listed = listed || (FcPatternGetString(added->fonts[i], FC_FILE, 0, &file) == FcResultMatch &&
                                font == reinterpret_cast<const char*>(file));
        }
        EXPECT_TRUE(listed) << "the configuration carries the file";
    }
}
