#include "PlatformText.h"

#include <new>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>
#include <pango/pangofc-fontmap.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>
#include <set>
#include <utility>

namespace VFoundation {

namespace Platform {

namespace {

constexpr double kTextResolution = 72.0;
// Fonts are few (the named fonts of the skins); past this the scratch layouts
// start over rather than grow without end.
constexpr size_t kMaximumScratchLines = 128;
// Measured texts kept per font: the texts of a page are few and drawn again
// and again; past this a font's answers start over.
constexpr size_t kMaximumMeasuredTexts = 512;

std::mutex& ConfigMutex()
{
    static std::mutex mutex;
    return mutex;
}

FcConfig*& Config()
{
    static FcConfig* config = nullptr;
    return config;
}

uint64_t& ConfigGeneration()
{
    static uint64_t generation = 0;
    return generation;
}

// Every file added in this process: a configuration made again after a
// release gets them back, as the fonts stay loaded until exit.
std::vector<std::string>& AddedFiles()
{
    static std::vector<std::string> files;
    return files;
}

// Every file added, in order, never pruned: the drawing configuration takes
// them from here. Under the configuration lock.
std::vector<std::string>& AddedLog()
{
    static std::vector<std::string> files;
    return files;
}

// Added files a configuration made later could not take again, in order.
// Under the configuration lock; the count is read without it.
std::vector<std::string>& DroppedFiles()
{
    static std::vector<std::string> files;
    return files;
}

std::atomic<size_t>& DroppedCount()
{
    static std::atomic<size_t> count{0};
    return count;
}

FcConfig* ConfigLocked()
{
    FcConfig*& config = Config();
    if (!config)
    {
        config = FcInitLoadConfigAndFonts();
        if (!config) return nullptr;
        // A file deleted or changed since it was added is not a loaded font any
        // more: said once, and forgotten so that adding it again really adds it.
        std::vector<std::string>& files = AddedFiles();
        for (auto file = files.begin(); file != files.end();)
        {
            if (FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file->c_str())))
            {
                ++file;
                continue;
            }
            std::fprintf(stderr, "Failed to load font: fontconfig could not add \"%s\" again; it is no longer loaded\n",
                         file->c_str());
            DroppedFiles().push_back(std::move(*file));
            DroppedCount().store(DroppedFiles().size(), std::memory_order_release);
            file = files.erase(file);
        }
    }
    return config;
}

// The drawing contexts' map. Editor thread only, and so without a lock: its
// contexts and layouts are used there unlocked.
PangoFontMap*& FontMapSlot()
{
    static PangoFontMap* map = nullptr;
    return map;
}

// The drawing map's own configuration. Pango reads a map's configuration
// without our lock, so this one is made and added to on the editor thread
// alone; files added on other threads reach it from the log.
FcConfig*& DrawingConfigSlot()
{
    static FcConfig* config = nullptr;
    return config;
}

// The log's length, stored under the lock before the text generation moves,
// so a reader that sees the new generation sees this too.
std::atomic<uint64_t>& FontFileChanges()
{
    static std::atomic<uint64_t> changes{0};
    return changes;
}

// How much of the log the drawing configuration holds. Editor thread only.
uint64_t& FontFileChangesApplied()
{
    static uint64_t applied = 0;
    return applied;
}

// Under the configuration lock.
void LogAddedFile(const std::string& path)
{
    std::vector<std::string>& log = AddedLog();
    log.push_back(path);
    FontFileChanges().store(log.size(), std::memory_order_release);
}

// A font map on the configuration at 72 dpi, holding its own reference to
// it; the caller unreferences the map.
PangoFontMap* NewFontMapOn(FcConfig* config)
{
    PangoFontMap* map = pango_cairo_font_map_new();
    if (!map) return nullptr;
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), kTextResolution);
    return map;
}

// A font map on the shared configuration.
PangoFontMap* NewFontMap()
{
    FontConfigurationLock lock;
    return lock.Config() ? NewFontMapOn(lock.Config()) : nullptr;
}

// The drawing contexts' map on a configuration of its own, with every file
// the shared one holds (editor thread).
PangoFontMap* NewDrawingFontMap()
{
    std::vector<std::string> files;
    uint64_t logged = 0;
    {
        // Made first, so that files gone since they were added are dropped
        // and said once, by the shared configuration.
        FontConfigurationLock lock;
        if (!lock.Config()) return nullptr;
        files = AddedFiles();
        logged = AddedLog().size();
    }
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return nullptr;
    // A file the shared configuration took and this one cannot (gone in
    // between) only falls back here; the shared one says so when made again.
    for (const std::string& file : files) FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.c_str()));
    PangoFontMap* map = NewFontMapOn(config);
    if (!map)
    {
        FcConfigDestroy(config);
        return nullptr;
    }
    DrawingConfigSlot() = config;
    FontFileChangesApplied() = logged;
    return map;
}

// The drawing contexts' map, with the files added since (editor thread).
PangoFontMap* FontMap()
{
    PangoFontMap*& map = FontMapSlot();
    if (map)
    {
        ApplyFontFileChanges();
        return map;
    }
    map = NewDrawingFontMap();
    return map;
}

PangoContext* CreateTextContextOn(PangoFontMap* map, bool noSmoothing);

struct ScratchLine
{
    PangoFontDescription* font = nullptr;
    bool noSmoothing = false;
    PangoLayout* layout = nullptr;
    std::string text;
    double xHeight = -1;
    // Text to what it measured in this font: measuring shapes the text anew,
    // and the same texts are measured on every draw.
    std::unordered_map<std::string, TextExtent> extents;
};

// The measuring stand-in for a drawing context. Any thread may measure: the
// scratch is used only under its lock, on a font map of its own, so that no
// Pango object of it is ever shared with the drawing contexts, which the
// editor thread uses unlocked.
struct Scratch
{
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    PangoFontMap* map = nullptr;
    PangoContext* contexts[2] = {nullptr, nullptr};
    std::vector<ScratchLine> lines;
    // Read by the drawing contexts without the lock.
    std::atomic<uint64_t> generation{0};
    MeasureCounts counts;

    void ReleaseLines()
    {
        ++generation;
        for (ScratchLine& line : lines)
        {
            pango_font_description_free(line.font);
            g_object_unref(line.layout);
        }
        lines.clear();
    }
    void Release()
    {
        ReleaseLines();
        for (PangoContext*& context : contexts)
        {
            if (context) g_object_unref(context);
            context = nullptr;
        }
        if (map) g_object_unref(map);
        map = nullptr;
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
        cr = nullptr;
        surface = nullptr;
    }
    PangoFontMap* Map()
    {
        if (!map) map = NewFontMap();
        return map;
    }
    PangoContext* Context(bool noSmoothing)
    {
        PangoContext*& context = contexts[noSmoothing ? 1 : 0];
        if (context) return context;
        if (!cr)
        {
            surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
            cr = cairo_create(surface);
        }
        context = CreateTextContextOn(Map(), noSmoothing);
        if (context) pango_cairo_update_context(cr, context);
        return context;
    }
    ScratchLine* Line(const PangoFontDescription* font, bool noSmoothing)
    {
        for (ScratchLine& line : lines)
            if (line.noSmoothing == noSmoothing && pango_font_description_equal(line.font, font)) return &line;
        PangoContext* context = Context(noSmoothing);
        if (!context) return nullptr;
        if (lines.size() >= kMaximumScratchLines) ReleaseLines();
        ScratchLine line;
        line.layout = CreateTextLine(context, font, "");
        if (!line.layout) return nullptr;
        line.font = pango_font_description_copy(font);
        line.noSmoothing = noSmoothing;
        lines.push_back(std::move(line));
        return &lines.back();
    }
};

std::mutex& ScratchMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Never destroyed: the module's terminator releases it, and that runs after
// the destructors of statics first used later than the module loaded.
Scratch& TheScratch()
{
    alignas(Scratch) static unsigned char storage[sizeof(Scratch)];
    static Scratch* scratch = new (storage) Scratch();
    return *scratch;
}

// Name records are UTF-16 big-endian on the Unicode and Windows platforms.
std::string FromUTF16BE(const FT_Byte* bytes, FT_UInt length)
{
    std::string out;
    for (FT_UInt i = 0; i + 1 < length; i += 2)
    {
        uint32_t unit = (static_cast<uint32_t>(bytes[i]) << 8) | bytes[i + 1];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < length)
        {
            const uint32_t low = (static_cast<uint32_t>(bytes[i + 2]) << 8) | bytes[i + 3];
            if (low >= 0xDC00 && low < 0xE000)
            {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        // fontconfig's encoder: a font file read when an instance starts must
        // not bring the text libraries in.
        FcChar8 buffer[FC_UTF8_MAX_LEN];
        const int n = FcUcs4ToUtf8(static_cast<FcChar32>(unit), buffer);
        out.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
    }
    return out;
}

// Windows English first (what most files carry), then any Windows or Unicode
// record, then a Macintosh record in plain ASCII.
bool FullNameOf(FT_Face face, std::string& fullName)
{
    int best = 0;
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i)
    {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != TT_NAME_ID_FULL_NAME || name.string_len == 0)
            continue;
        int rank = 0;
        std::string text;
        if (name.platform_id == TT_PLATFORM_MICROSOFT || name.platform_id == TT_PLATFORM_APPLE_UNICODE)
        {
            rank = name.platform_id == TT_PLATFORM_MICROSOFT && name.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES
                       ? 4
                       : (name.platform_id == TT_PLATFORM_MICROSOFT ? 3 : 2);
            text = FromUTF16BE(name.string, name.string_len);
        }
        else if (name.platform_id == TT_PLATFORM_MACINTOSH && name.encoding_id == TT_MAC_ID_ROMAN)
        {
            text.assign(reinterpret_cast<const char*>(name.string), name.string_len);
            bool ascii = true;
            for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
            rank = ascii ? 1 : 0;
        }
        if (rank > best && !text.empty())
        {
            best = rank;
            fullName = text;
        }
    }
    return best > 0;
}

class FreeTypeFace
{
public:
    FreeTypeFace(const char* path, FT_Long index)
    {
        if (FT_Init_FreeType(&m_library) != 0)
        {
            m_library = nullptr;
            return;
        }
        if (FT_New_Face(m_library, path, index, &m_face) != 0) m_face = nullptr;
    }
    ~FreeTypeFace()
    {
        if (m_face) FT_Done_Face(m_face);
        if (m_library) FT_Done_FreeType(m_library);
    }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;
    FT_Face Face() const { return m_face; }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// The OS/2 x-height as a fraction of the em, per face file; 0 when the table
// has none (versions before 2 carry no x-height).
double XHeightPerEm(PangoFont* font)
{
    if (!font || !PANGO_IS_FC_FONT(font)) return 0;
    FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(font));
    FcChar8* file = nullptr;
    int index = 0;
    if (!pattern || FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch || !file) return 0;
    FcPatternGetInteger(pattern, FC_INDEX, 0, &index);

    static std::mutex perFileMutex;
    static std::map<std::pair<std::string, int>, double> perFile;
    const std::lock_guard<std::mutex> guard(perFileMutex);
    const std::pair<std::string, int> key(reinterpret_cast<const char*>(file), index);
    const auto found = perFile.find(key);
    if (found != perFile.end()) return found->second;
    double ratio = 0;
    FreeTypeFace face(key.first.c_str(), index);
    if (face.Face() && face.Face()->units_per_EM > 0)
    {
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face.Face(), FT_SFNT_OS2));
        if (os2 && os2->version >= 2 && os2->version != 0xFFFF && os2->sxHeight > 0)
            ratio = static_cast<double>(os2->sxHeight) / face.Face()->units_per_EM;
    }
    perFile.emplace(key, ratio);
    return ratio;
}

} // namespace

FontConfigurationLock::FontConfigurationLock() : m_guard(ConfigMutex()), m_config(ConfigLocked()) {}

uint64_t FontConfigurationLock::Generation() const noexcept
{
    return ConfigGeneration();
}

bool FontConfigurationMade()
{
    const std::lock_guard<std::mutex> guard(ConfigMutex());
    return Config() != nullptr;
}

void ReleaseFontConfiguration()
{
    {
        std::lock_guard<std::mutex> scratch(ScratchMutex());
        TheScratch().Release();
    }
    if (PangoFontMap*& map = FontMapSlot())
    {
        g_object_unref(map);
        map = nullptr;
    }
    // Pango's sorting threads hold their own references to it.
    if (FcConfig*& drawing = DrawingConfigSlot())
    {
        FcConfigDestroy(drawing);
        drawing = nullptr;
    }
    std::lock_guard<std::mutex> guard(ConfigMutex());
    ++ConfigGeneration();
    if (FcConfig*& config = Config())
    {
        FcConfigDestroy(config);
        config = nullptr;
    }
}

size_t DroppedApplicationFontFileCount() noexcept
{
    return DroppedCount().load(std::memory_order_acquire);
}

std::vector<std::string> DroppedApplicationFontFiles(size_t from)
{
    const std::lock_guard<std::mutex> guard(ConfigMutex());
    const std::vector<std::string>& files = DroppedFiles();
    if (from >= files.size()) return {};
    return {files.begin() + static_cast<std::ptrdiff_t>(from), files.end()};
}

bool ReadFontFullName(const std::string& path, std::string& fullName, std::string& reason)
{
    FreeTypeFace face(path.c_str(), 0);
    if (!face.Face())
    {
        reason = "\"" + path + "\" holds no font FreeType can read";
        return false;
    }
    if (!FullNameOf(face.Face(), fullName))
    {
        reason = "\"" + path + "\" declares no full name";
        return false;
    }
    return true;
}

bool AddApplicationFontFile(const std::string& path, std::string& reason)
{
    // The measuring map reads the shared configuration under the scratch's
    // lock alone, so the file goes in under both.
    std::lock_guard<std::mutex> scratch(ScratchMutex());
    {
        // Before the configuration is made (an instance starts before any
        // text is shown) the file waits for it, as files do after a release:
        // fontconfig is set up by the first text or font match alone. What
        // FreeType reads, fontconfig takes.
        const std::lock_guard<std::mutex> guard(ConfigMutex());
        if (!Config())
        {
            if (!FreeTypeFace(path.c_str(), 0).Face())
            {
                reason = "fontconfig refused \"" + path + "\"";
                return false;
            }
            ++ConfigGeneration();
            AddedFiles().push_back(path);
            LogAddedFile(path);
            return true;
        }
    }
    {
        FontConfigurationLock lock;
        if (!lock.Config())
        {
            reason = "fontconfig has no configuration";
            return false;
        }
        // Even a refused file may have added some of its faces.
        ++ConfigGeneration();
        if (!FcConfigAppFontAddFile(lock.Config(), reinterpret_cast<const FcChar8*>(path.c_str())))
        {
            reason = "fontconfig refused \"" + path + "\"";
            return false;
        }
        AddedFiles().push_back(path);
        // The drawing configuration is the editor thread's: it takes the file
        // there, when that thread sees the generation below move.
        LogAddedFile(path);
    }
    // Measured lines may have matched a fallback for the family just added.
    Scratch& measuring = TheScratch();
    if (measuring.map) pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(measuring.map));
    measuring.ReleaseLines();
    return true;
}

void ApplyFontFileChanges()
{
    PangoFontMap* map = FontMapSlot();
    FcConfig* config = DrawingConfigSlot();
    if (!map || !config) return;
    uint64_t& applied = FontFileChangesApplied();
    if (FontFileChanges().load(std::memory_order_acquire) == applied) return;
    std::vector<std::string> files;
    {
        const std::lock_guard<std::mutex> guard(ConfigMutex());
        const std::vector<std::string>& log = AddedLog();
        files.assign(log.begin() + static_cast<std::ptrdiff_t>(applied), log.end());
        applied = log.size();
    }
    for (const std::string& file : files) FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.c_str()));
    pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map));
}

std::vector<std::string> FontFamilyList()
{
    std::set<std::string> families;
    {
        FontConfigurationLock lock;
        if (!lock.Config()) return {};
        FcPattern* pattern = FcPatternCreate();
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet* fonts = pattern && objects ? FcFontList(lock.Config(), pattern, objects) : nullptr;
        for (int i = 0; fonts && i < fonts->nfont; ++i)
        {
            FcChar8* family = nullptr;
            if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family)
                families.insert(reinterpret_cast<const char*>(family));
        }
        if (fonts) FcFontSetDestroy(fonts);
        if (objects) FcObjectSetDestroy(objects);
        if (pattern) FcPatternDestroy(pattern);
    }
    // std::string orders by unsigned byte: upper case before lower case.
    return {families.begin(), families.end()};
}

void SetTextFontOptions(cairo_font_options_t* options, bool noSmoothing)
{
    cairo_font_options_set_antialias(options, noSmoothing ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_metrics(options, noSmoothing ? CAIRO_HINT_METRICS_ON : CAIRO_HINT_METRICS_OFF);
}

PangoContext* CreateTextContext(bool noSmoothing)
{
    return CreateTextContextOn(FontMap(), noSmoothing);
}

namespace {

PangoContext* CreateTextContextOn(PangoFontMap* map, bool noSmoothing)
{
    if (!map) return nullptr;
    PangoContext* context = pango_font_map_create_context(map);
    if (!context) return nullptr;
    pango_cairo_context_set_resolution(context, kTextResolution);
    cairo_font_options_t* options = cairo_font_options_create();
    SetTextFontOptions(options, noSmoothing);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    return context;
}

} // namespace

PangoLayout* CreateTextLine(PangoContext* context, const PangoFontDescription* font, const char* utf8)
{
    if (!context || !font || !utf8 || !g_utf8_validate(utf8, -1, nullptr)) return nullptr;
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, utf8, -1);
    return layout;
}

bool SetTextLineText(PangoLayout* layout, const char* utf8)
{
    if (!layout || !utf8 || !g_utf8_validate(utf8, -1, nullptr)) return false;
    pango_layout_set_text(layout, utf8, -1);
    return true;
}

TextExtent MeasureTextLine(PangoLayout* layout)
{
    TextExtent extent;
    if (!layout) return extent;
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    if (!line) return extent;
    PangoRectangle logical;
    pango_layout_line_get_extents(line, nullptr, &logical);
    const double width = static_cast<double>(logical.width) / PANGO_SCALE;
    const double height = static_cast<double>(logical.height) / PANGO_SCALE;
    extent.ascent = -static_cast<double>(logical.y) / PANGO_SCALE;
    extent.descent = height - extent.ascent;
    extent.width = static_cast<int>(std::ceil(width));
    extent.height = static_cast<int>(std::ceil(height));
    return extent;
}

double TextXHeight(PangoContext* context, const PangoFontDescription* font)
{
    if (!context || !font) return 0;
    if (PangoFont* loaded = pango_context_load_font(context, font))
    {
        const double ratio = XHeightPerEm(loaded);
        g_object_unref(loaded);
        // At 72 dpi points are units, whether the size is absolute or not.
        if (ratio > 0) return ratio * pango_font_description_get_size(font) / PANGO_SCALE;
    }
    PangoLayout* layout = CreateTextLine(context, font, "x");
    if (!layout) return 0;
    PangoRectangle ink;
    pango_layout_line_get_extents(pango_layout_get_line_readonly(layout, 0), &ink, nullptr);
    g_object_unref(layout);
    return static_cast<double>(ink.height) / PANGO_SCALE;
}

namespace {

// The target's font options a text context was last brought up to date with.
GQuark TargetOptionsQuark()
{
    static const GQuark quark = g_quark_from_static_string("vendrasil-target-font-options");
    return quark;
}

// Pango bumps a context's serial on every update, whether or not anything
// changed, and every layout of the context is then shaped again: so the
// update runs only when the drawing's scale or rotation or the target's font
// options differ from those the context already has.
void UpdateLayoutForTarget(cairo_t* cr, PangoLayout* layout)
{
    PangoContext* context = pango_layout_get_context(layout);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const PangoMatrix* current = pango_context_get_matrix(context);
    const bool sameMatrix = current ? current->xx == m.xx && current->yx == m.yx && current->xy == m.xy &&
                                          current->yy == m.yy
                                    : m.xx == 1.0 && m.yx == 0.0 && m.xy == 0.0 && m.yy == 1.0;
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_surface_get_font_options(cairo_get_target(cr), options);
    auto* last = static_cast<cairo_font_options_t*>(g_object_get_qdata(G_OBJECT(context), TargetOptionsQuark()));
    if (sameMatrix && current && last && cairo_font_options_equal(last, options))
    {
        cairo_font_options_destroy(options);
        return;
    }
    pango_cairo_update_layout(cr, layout);
    g_object_set_qdata_full(G_OBJECT(context), TargetOptionsQuark(), options,
                            reinterpret_cast<GDestroyNotify>(cairo_font_options_destroy));
}

} // namespace

void DrawTextLine(cairo_t* cr, PangoLayout* layout, double x, double baselineY, double clipX, double clipY,
                  double clipWidth, double clipHeight)
{
    if (!cr || !layout) return;
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, clipX, clipY, clipWidth, clipHeight);
    cairo_clip(cr);
    // Only a changed transformation or target relayouts the line.
    UpdateLayoutForTarget(cr, layout);
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    if (!line)
    {
        cairo_restore(cr);
        return;
    }
    cairo_move_to(cr, x, baselineY);
    pango_cairo_show_layout_line(cr, line);
    cairo_restore(cr);
}

TextExtent MeasureText(const PangoFontDescription* font, const char* utf8, bool noSmoothing)
{
    if (!font || !utf8 || !g_utf8_validate(utf8, -1, nullptr)) return {};
    std::lock_guard<std::mutex> use(ScratchMutex());
    Scratch& scratch = TheScratch();
    ScratchLine* line = scratch.Line(font, noSmoothing);
    if (!line) return {};
    ++scratch.counts.asked;
    const auto known = line->extents.find(utf8);
    if (known != line->extents.end()) return known->second;
    if (line->text != utf8)
    {
        pango_layout_set_text(line->layout, utf8, -1);
        line->text = utf8;
    }
    ++scratch.counts.shaped;
    const TextExtent extent = MeasureTextLine(line->layout);
    if (line->extents.size() >= kMaximumMeasuredTexts) line->extents.clear();
    line->extents.emplace(line->text, extent);
    return extent;
}

double MeasureXHeight(const PangoFontDescription* font, bool noSmoothing)
{
    if (!font) return 0;
    std::lock_guard<std::mutex> use(ScratchMutex());
    ScratchLine* line = TheScratch().Line(font, noSmoothing);
    if (!line) return 0;
    if (line->xHeight < 0) line->xHeight = TextXHeight(pango_layout_get_context(line->layout), font);
    return line->xHeight;
}

MeasureCounts GetMeasureCounts()
{
    std::lock_guard<std::mutex> use(ScratchMutex());
    return TheScratch().counts;
}

uint64_t GetTextGeneration()
{
    return TheScratch().generation.load(std::memory_order_acquire);
}

} // namespace Platform

} // namespace VFoundation
