// Pango, and GLib under it, are loaded the first time text is made or
// measured, not when the binary is: an instance that never opens its editor
// draws no text, and the text stack is a good part of what the loader maps
// and relocates. The entry points below stand in for the libraries' own
// under the same names (hidden, as every symbol of ours is, so they never
// stand in for the libraries' calls to themselves) and forward to the
// libraries Debian ships. Without them, nothing is made: descriptions,
// maps, contexts and layouts are null, so no text is drawn or measured, and
// the reason is logged once.

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>
#include <pango/pangofc-fontmap.h>

#include "PlatformLibraryEntry.h"
#include "PlatformText.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>

namespace VFoundation {

namespace Platform {

namespace {

// The library functions that the forwarders below call, one pointer for each. A pointer's type
// must match the prototype in the library's header, since a lookup by name cannot notice a
// difference. A new entry needs a field here, a lookup in Load and a forwarder of the library's
// name.
struct TextEntries
{
    void (*cairoContextSetFontOptions)(PangoContext*, const cairo_font_options_t*);
    void (*cairoContextSetResolution)(PangoContext*, double);
    GType (*cairoFontMapGetType)();
    PangoFontMap* (*cairoFontMapNew)();
    void (*cairoFontMapSetResolution)(PangoCairoFontMap*, double);
    void (*cairoShowLayoutLine)(cairo_t*, PangoLayoutLine*);
    void (*cairoUpdateContext)(cairo_t*, PangoContext*);
    void (*cairoUpdateLayout)(cairo_t*, PangoLayout*);
    const PangoMatrix* (*contextGetMatrix)(PangoContext*);
    PangoFont* (*contextLoadFont)(PangoContext*, const PangoFontDescription*);
    FcPattern* (*fcFontGetPattern)(PangoFcFont*);
    GType (*fcFontGetType)();
    void (*fcFontMapConfigChanged)(PangoFcFontMap*);
    GType (*fcFontMapGetType)();
    void (*fcFontMapSetConfig)(PangoFcFontMap*, FcConfig*);
    PangoFontDescription* (*descriptionCopy)(const PangoFontDescription*);
    gboolean (*descriptionEqual)(const PangoFontDescription*, const PangoFontDescription*);
    void (*descriptionFree)(PangoFontDescription*);
    gint (*descriptionGetSize)(const PangoFontDescription*);
    PangoFontDescription* (*descriptionNew)();
    void (*descriptionSetAbsoluteSize)(PangoFontDescription*, double);
    void (*descriptionSetFamily)(PangoFontDescription*, const char*);
    void (*descriptionSetWeight)(PangoFontDescription*, PangoWeight);
    PangoContext* (*fontMapCreateContext)(PangoFontMap*);
    PangoContext* (*layoutGetContext)(PangoLayout*);
    PangoLayoutLine* (*layoutGetLineReadonly)(PangoLayout*, int);
    int (*layoutGetUnknownGlyphsCount)(PangoLayout*);
    void (*layoutIndexToPos)(PangoLayout*, int, PangoRectangle*);
    void (*layoutLineGetExtents)(PangoLayoutLine*, PangoRectangle*, PangoRectangle*);
    PangoLayout* (*layoutNew)(PangoContext*);
    void (*layoutSetFontDescription)(PangoLayout*, const PangoFontDescription*);
    void (*layoutSetSingleParagraphMode)(PangoLayout*, gboolean);
    void (*layoutSetText)(PangoLayout*, const char*, int);
    gboolean (*layoutXyToIndex)(PangoLayout*, int, int, int*, int*);
    gpointer (*objectGetQdata)(GObject*, GQuark);
    gpointer (*objectRef)(gpointer);
    void (*objectSetQdataFull)(GObject*, GQuark, gpointer, GDestroyNotify);
    void (*objectUnref)(gpointer);
    GQuark (*quarkFromStaticString)(const gchar*);
    GTypeInstance* (*typeCheckInstanceCast)(GTypeInstance*, GType);
    gboolean (*typeCheckInstanceIsA)(GTypeInstance*, GType);
    gboolean (*utf8Validate)(const gchar*, gssize, const gchar**);
};

// Pango's Cairo layer brings Pango, its fontconfig layer, GObject and GLib in
// with it; every entry is found through it.
const char* g_libraryName = "libpangocairo-1.0.so.0";
// Set once loading has been tried, whether or not it worked; from then on SetTextLibraryName
// refuses a new name.
std::atomic<bool> g_asked{false};

// Never unloaded: GLib's type system cannot be torn down.
const TextEntries* Load()
{
    g_asked.store(true, std::memory_order_relaxed);
    // Static, because the pointer handed out by TextLibrary is used for the rest of the process.
    static TextEntries entries{};
    // RTLD_NOW binds the library's functions here, so an unresolved one fails this call and not a
    // later one in the middle of drawing. RTLD_LOCAL keeps its names out of the lookups of other
    // libraries.
    void* library = ::dlopen(g_libraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        std::fprintf(stderr, "text: %s; no text is drawn\n", ::dlerror());
        return nullptr;
    }
    auto& e = entries;
    // The chain stops at the first name not found, leaving the later pointers null. The table is
    // therefore handed out only when the whole chain succeeds.
    const bool found =
        FindEntry(library, "pango_cairo_context_set_font_options", e.cairoContextSetFontOptions) &&
        FindEntry(library, "pango_cairo_context_set_resolution", e.cairoContextSetResolution) &&
        FindEntry(library, "pango_cairo_font_map_get_type", e.cairoFontMapGetType) &&
        FindEntry(library, "pango_cairo_font_map_new", e.cairoFontMapNew) &&
        FindEntry(library, "pango_cairo_font_map_set_resolution", e.cairoFontMapSetResolution) &&
        FindEntry(library, "pango_cairo_show_layout_line", e.cairoShowLayoutLine) &&
        FindEntry(library, "pango_cairo_update_context", e.cairoUpdateContext) &&
        FindEntry(library, "pango_cairo_update_layout", e.cairoUpdateLayout) &&
        FindEntry(library, "pango_context_get_matrix", e.contextGetMatrix) &&
        FindEntry(library, "pango_context_load_font", e.contextLoadFont) &&
        FindEntry(library, "pango_fc_font_get_pattern", e.fcFontGetPattern) &&
        FindEntry(library, "pango_fc_font_get_type", e.fcFontGetType) &&
        FindEntry(library, "pango_fc_font_map_config_changed", e.fcFontMapConfigChanged) &&
        FindEntry(library, "pango_fc_font_map_get_type", e.fcFontMapGetType) &&
        FindEntry(library, "pango_fc_font_map_set_config", e.fcFontMapSetConfig) &&
        FindEntry(library, "pango_font_description_copy", e.descriptionCopy) &&
        FindEntry(library, "pango_font_description_equal", e.descriptionEqual) &&
        FindEntry(library, "pango_font_description_free", e.descriptionFree) &&
        FindEntry(library, "pango_font_description_get_size", e.descriptionGetSize) &&
        FindEntry(library, "pango_font_description_new", e.descriptionNew) &&
        FindEntry(library, "pango_font_description_set_absolute_size", e.descriptionSetAbsoluteSize) &&
        FindEntry(library, "pango_font_description_set_family", e.descriptionSetFamily) &&
        FindEntry(library, "pango_font_description_set_weight", e.descriptionSetWeight) &&
        FindEntry(library, "pango_font_map_create_context", e.fontMapCreateContext) &&
        FindEntry(library, "pango_layout_get_context", e.layoutGetContext) &&
        FindEntry(library, "pango_layout_get_line_readonly", e.layoutGetLineReadonly) &&
        FindEntry(library, "pango_layout_get_unknown_glyphs_count", e.layoutGetUnknownGlyphsCount) &&
        FindEntry(library, "pango_layout_index_to_pos", e.layoutIndexToPos) &&
        FindEntry(library, "pango_layout_line_get_extents", e.layoutLineGetExtents) &&
        FindEntry(library, "pango_layout_new", e.layoutNew) &&
        FindEntry(library, "pango_layout_set_font_description", e.layoutSetFontDescription) &&
        FindEntry(library, "pango_layout_set_single_paragraph_mode", e.layoutSetSingleParagraphMode) &&
        FindEntry(library, "pango_layout_set_text", e.layoutSetText) &&
        FindEntry(library, "pango_layout_xy_to_index", e.layoutXyToIndex) &&
        FindEntry(library, "g_object_get_qdata", e.objectGetQdata) && FindEntry(library, "g_object_ref", e.objectRef) &&
        FindEntry(library, "g_object_set_qdata_full", e.objectSetQdataFull) &&
        FindEntry(library, "g_object_unref", e.objectUnref) &&
        FindEntry(library, "g_quark_from_static_string", e.quarkFromStaticString) &&
        FindEntry(library, "g_type_check_instance_cast", e.typeCheckInstanceCast) &&
        FindEntry(library, "g_type_check_instance_is_a", e.typeCheckInstanceIsA) &&
        FindEntry(library, "g_utf8_validate", e.utf8Validate);
    // A library lacking one entry is treated like no library at all, so a forwarder has to test
    // the table and never a single pointer.
    if (!found)
    {
        std::fprintf(stderr, "text: %s lacks an entry we call; no text is drawn\n", g_libraryName);
        return nullptr;
    }
    return &entries;
}

// The static is initialised once, and threads arriving meanwhile wait for it. A null result is
// kept as well: a failed load is neither tried nor logged again.
const TextEntries* TextLibrary()
{
    static const TextEntries* const library = Load();
    return library;
}

} // namespace

bool TextLibraryLoaded()
{
    // RTLD_NOLOAD finds the library only if it is already in the process, so asking does not load
    // it. The answer is also true when another part of the process brought it in, or when Load
    // turned it down for a lacking entry.
    void* library = ::dlopen(g_libraryName, RTLD_LAZY | RTLD_NOLOAD);
    // A successful dlopen counts as one more user even with RTLD_NOLOAD; this gives that count
    // back.
    if (library) ::dlclose(library);
    return library != nullptr;
}

// Belongs to start-up, before other threads make text. The pointer is kept and not the characters,
// so name must stay valid until Load has run.
bool SetTextLibraryName(const char* name)
{
    if (g_asked.load(std::memory_order_relaxed)) return false;
    g_libraryName = name;
    return true;
}

} // namespace Platform

} // namespace VFoundation

using VFoundation::Platform::TextLibrary;

extern "C" {

// Made with no library: null, and nothing else below is ever reached with
// an object, since every object came from the library.

PangoFontMap* pango_cairo_font_map_new()
{
    // A null map starts the chain of nulls: pango_font_map_create_context then gives a null
    // context, pango_layout_new a null layout, and the calls on that layout do nothing or return
    // empty results.
    const auto* library = TextLibrary();
    return library ? library->cairoFontMapNew() : nullptr;
}

PangoFontDescription* pango_font_description_new()
{
    // A description is made without a font map, so this needs its own test of the library. The
    // caller owns the result and releases it with pango_font_description_free.
    const auto* library = TextLibrary();
    return library ? library->descriptionNew() : nullptr;
}

PangoFontDescription* pango_font_description_copy(const PangoFontDescription* desc)
{
    // A description that is not null was made by the library, so TextLibrary() cannot be null
    // here. Testing the object thus covers the library too, and the forwarders below that take an
    // object rely on the same reasoning.
    return desc ? TextLibrary()->descriptionCopy(desc) : nullptr;
}

GType pango_cairo_font_map_get_type()
{
    const auto* library = TextLibrary();
    // 0 is GLib's invalid type. It does no harm in a cast, since g_type_check_instance_cast
    // returns null for a null instance before the type is looked at.
    return library ? library->cairoFontMapGetType() : 0;
}

GType pango_fc_font_get_type()
{
    const auto* library = TextLibrary();
    return library ? library->fcFontGetType() : 0;
}

GType pango_fc_font_map_get_type()
{
    const auto* library = TextLibrary();
    return library ? library->fcFontMapGetType() : 0;
}

// GLib keeps the pointer and not a copy, so string must live as long as the process. Without the
// library the key is 0, which reaches no GLib call because there are no objects to attach data to.
GQuark g_quark_from_static_string(const gchar* string)
{
    const auto* library = TextLibrary();
    return library ? library->quarkFromStaticString(string) : 0;
}

// Without the library no text is taken: it would have nothing to draw with.
gboolean g_utf8_validate(const gchar* str, gssize max_len, const gchar** end)
{
    const auto* library = TextLibrary();
    if (library) return library->utf8Validate(str, max_len, end);
    // Pointing end at the start says that no byte was accepted, in agreement with FALSE. Even an
    // empty string, which GLib accepts, is refused here.
    if (end) *end = str;
    return FALSE;
}

GTypeInstance* g_type_check_instance_cast(GTypeInstance* instance, GType iface_type)
{
    // GLib's checked cast macros expand to this call, so a null object passes through a cast and
    // stays null.
    return instance ? TextLibrary()->typeCheckInstanceCast(instance, iface_type) : nullptr;
}

gboolean g_type_check_instance_is_a(GTypeInstance* instance, GType iface_type)
{
    return instance ? TextLibrary()->typeCheckInstanceIsA(instance, iface_type) : FALSE;
}

// GLib makes the name a macro that keeps the argument's type.
gpointer(g_object_ref)(gpointer object)
{
    // The parentheses around the function's name keep the macro from expanding, since it does so
    // only when "(" directly follows the name.
    return object ? TextLibrary()->objectRef(object) : nullptr;
}

void g_object_unref(gpointer object)
{
    // GLib itself complains about a null object; here it is ignored, so clean-up code can release
    // whatever it holds, made or not.
    if (object) TextLibrary()->objectUnref(object);
}

gpointer g_object_get_qdata(GObject* object, GQuark quark)
{
    return object ? TextLibrary()->objectGetQdata(object, quark) : nullptr;
}

void g_object_set_qdata_full(GObject* object, GQuark quark, gpointer data, GDestroyNotify destroy)
{
    // With a null object destroy is not called and data stays with the caller. Otherwise GLib
    // calls destroy when the data is replaced or the object ends.
    if (object) TextLibrary()->objectSetQdataFull(object, quark, data, destroy);
}

void pango_cairo_context_set_font_options(PangoContext* context, const cairo_font_options_t* options)
{
    // Only the context is tested: null options are a value Pango takes, clearing those set before.
    if (context) TextLibrary()->cairoContextSetFontOptions(context, options);
}

void pango_cairo_context_set_resolution(PangoContext* context, double dpi)
{
    if (context) TextLibrary()->cairoContextSetResolution(context, dpi);
}

void pango_cairo_font_map_set_resolution(PangoCairoFontMap* fontmap, double dpi)
{
    if (fontmap) TextLibrary()->cairoFontMapSetResolution(fontmap, dpi);
}

void pango_cairo_show_layout_line(cairo_t* cr, PangoLayoutLine* line)
{
    // Null is also what Pango returns for a line number the layout does not have, so such a line
    // simply draws nothing.
    if (line) TextLibrary()->cairoShowLayoutLine(cr, line);
}

void pango_cairo_update_context(cairo_t* cr, PangoContext* context)
{
    // Carries the transformation and target of cr over to the context, so it is needed again after
    // either changes.
    if (context) TextLibrary()->cairoUpdateContext(cr, context);
}

void pango_cairo_update_layout(cairo_t* cr, PangoLayout* layout)
{
    if (layout) TextLibrary()->cairoUpdateLayout(cr, layout);
}

const PangoMatrix* pango_context_get_matrix(PangoContext* context)
{
    // Null is an ordinary answer from Pango too: it means that no matrix is set, which stands for
    // the identity.
    return context ? TextLibrary()->contextGetMatrix(context) : nullptr;
}

PangoFont* pango_context_load_font(PangoContext* context, const PangoFontDescription* desc)
{
    // Pango also returns null when no font fits, so callers have to expect it even with the
    // library loaded. A font returned belongs to the caller, who must unref it.
    return context ? TextLibrary()->contextLoadFont(context, desc) : nullptr;
}

FcPattern* pango_fc_font_get_pattern(PangoFcFont* font)
{
    return font ? TextLibrary()->fcFontGetPattern(font) : nullptr;
}

void pango_fc_font_map_config_changed(PangoFcFontMap* fcfontmap)
{
    // Needed after the fontconfig configuration in use is altered in place, because Pango keeps
    // the fonts it has already looked up.
    if (fcfontmap) TextLibrary()->fcFontMapConfigChanged(fcfontmap);
}

void pango_fc_font_map_set_config(PangoFcFontMap* fcfontmap, FcConfig* fcconfig)
{
    if (fcfontmap) TextLibrary()->fcFontMapSetConfig(fcfontmap, fcconfig);
}

// Two null descriptions are the same font, as no font.
gboolean pango_font_description_equal(const PangoFontDescription* desc1, const PangoFontDescription* desc2)
{
    // With one null description the comparison gives FALSE; the library is asked only when both
    // exist.
    if (!desc1 || !desc2) return desc1 == desc2;
    return TextLibrary()->descriptionEqual(desc1, desc2);
}

void pango_font_description_free(PangoFontDescription* desc)
{
    if (desc) TextLibrary()->descriptionFree(desc);
}

gint pango_font_description_get_size(const PangoFontDescription* desc)
{
    // 0 is also Pango's answer for a description whose size was never set.
    return desc ? TextLibrary()->descriptionGetSize(desc) : 0;
}

void pango_font_description_set_absolute_size(PangoFontDescription* desc, double size)
{
    // The size is in Pango units, 1024 to a device unit: 12 pixels are passed as 12288.
    if (desc) TextLibrary()->descriptionSetAbsoluteSize(desc, size);
}

void pango_font_description_set_family(PangoFontDescription* desc, const char* family)
{
    // Pango copies the name, so family need not outlive the call.
    if (desc) TextLibrary()->descriptionSetFamily(desc, family);
}

void pango_font_description_set_weight(PangoFontDescription* desc, PangoWeight weight)
{
    if (desc) TextLibrary()->descriptionSetWeight(desc, weight);
}

PangoContext* pango_font_map_create_context(PangoFontMap* fontmap)
{
    return fontmap ? TextLibrary()->fontMapCreateContext(fontmap) : nullptr;
}

PangoContext* pango_layout_get_context(PangoLayout* layout)
{
    // The context still belongs to the layout, so the caller must not unref it.
    return layout ? TextLibrary()->layoutGetContext(layout) : nullptr;
}

PangoLayoutLine* pango_layout_get_line_readonly(PangoLayout* layout, int line)
{
    // Lines count from 0. The line belongs to the layout and must not be changed, which lets Pango
    // keep what it has already measured.
    return layout ? TextLibrary()->layoutGetLineReadonly(layout, line) : nullptr;
}

int pango_layout_get_unknown_glyphs_count(PangoLayout* layout)
{
    // With no layout, 0 reads the same as text whose glyphs were all found, so it does not prove
    // that anything can be drawn.
    return layout ? TextLibrary()->layoutGetUnknownGlyphsCount(layout) : 0;
}

void pango_layout_index_to_pos(PangoLayout* layout, int index_, PangoRectangle* pos)
{
    // index_ counts bytes of the UTF-8 text and not characters. Without a layout the rectangle is
    // zeroed, so the caller does not read an unset one.
    if (layout) TextLibrary()->layoutIndexToPos(layout, index_, pos);
    else if (pos) *pos = PangoRectangle{0, 0, 0, 0};
}

void pango_layout_line_get_extents(PangoLayoutLine* line, PangoRectangle* ink_rect, PangoRectangle* logical_rect)
{
    if (line)
    {
        // Either rectangle may be null when the caller wants just the other; the branch below
        // keeps to the same rule.
        TextLibrary()->layoutLineGetExtents(line, ink_rect, logical_rect);
        return;
    }
    if (ink_rect) *ink_rect = PangoRectangle{0, 0, 0, 0};
    if (logical_rect) *logical_rect = PangoRectangle{0, 0, 0, 0};
}

PangoLayout* pango_layout_new(PangoContext* context)
{
    // The caller owns the new layout. The layout holds its own reference to the context, so the
    // caller may release the context first.
    return context ? TextLibrary()->layoutNew(context) : nullptr;
}

void pango_layout_set_font_description(PangoLayout* layout, const PangoFontDescription* desc)
{
    // A null desc goes through to Pango, which then falls back to the description of the layout's
    // context.
    if (layout) TextLibrary()->layoutSetFontDescription(layout, desc);
}

void pango_layout_set_single_paragraph_mode(PangoLayout* layout, gboolean setting)
{
    // Keeps a line break in the text from starting a new paragraph, so the text stays on one line
    // unless it is wrapped.
    if (layout) TextLibrary()->layoutSetSingleParagraphMode(layout, setting);
}

void pango_layout_set_text(PangoLayout* layout, const char* text, int length)
{
    // length is in bytes, and -1 means up to the terminating zero. Pango copies the text, so the
    // caller's buffer may be reused afterwards.
    if (layout) TextLibrary()->layoutSetText(layout, text, length);
}

gboolean pango_layout_xy_to_index(PangoLayout* layout, int x, int y, int* index_, int* trailing)
{
    // x and y are in Pango units, so pixel 10 is passed as 10240. FALSE says that the point lies
    // outside the text, but Pango still sets index_ to the nearest position.
    if (layout) return TextLibrary()->layoutXyToIndex(layout, x, y, index_, trailing);
    // Without a layout both results name the start of the text, so a caller that ignores the FALSE
    // still reads set values.
    if (index_) *index_ = 0;
    if (trailing) *trailing = 0;
    return FALSE;
}

} // extern "C"
