#pragma once
// Text on Pango, fontconfig and FreeType: the process's own font
// configuration (the host's process-wide one is left alone), font files the
// product brings, and single-line layouts measured and drawn at 72 dpi so that
// a 12-point font is 12 units high. Measuring needs no drawing context: one
// scratch surface with the drawing options stands in, so a text measures the
// same as it draws.
//
// Editor thread, except the configuration lock and the measuring below,
// which any thread may use.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

typedef struct _FcConfig FcConfig;
typedef struct _cairo cairo_t;
typedef struct _cairo_font_options cairo_font_options_t;
typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;
typedef struct _PangoFontDescription PangoFontDescription;

namespace VFoundation {

namespace Platform {

// Holds the font configuration for its lifetime; the configuration is made
// on first use (FONTCONFIG_FILE points it elsewhere, as the tests do) and
// carries every font file added so far. Null when fontconfig fails. Only
// text, font matching and the family list take it, so a process that shows
// no text never sets fontconfig up.
class FontConfigurationLock
{
public:
    FontConfigurationLock();
    FontConfigurationLock(const FontConfigurationLock&) = delete;
    FontConfigurationLock& operator=(const FontConfigurationLock&) = delete;
    FcConfig* Config() const noexcept { return m_config; }
    // Moves on whenever what the configuration answers may change (a font
    // file added, the configuration released), so answers kept from it can
    // tell they are stale.
    uint64_t Generation() const noexcept;

private:
    std::lock_guard<std::mutex> m_guard;
    FcConfig* m_config;
};

// Whether the text libraries are in the process: they are loaded by the
// first text made or measured, and never before.
bool TextLibraryLoaded();
// Loads the text libraries from the named file in place of Debian's, for the
// tests of a missing library. False once text has been asked for.
bool SetTextLibraryName(const char* name);

// Whether the configuration is made (and not released since). Any thread.
bool FontConfigurationMade();

// Drops the scratch measuring state, the font map and the configuration; the
// next use makes them again, with the font files added before. Editor thread:
// it drops the drawing contexts' map.
void ReleaseFontConfiguration();

// The full name (name table, name ID 4) of the first face in the file.
// False with a reason when FreeType reads no face there or it has no full name.
bool ReadFontFullName(const std::string& path, std::string& fullName, std::string& reason);

// Makes the file's faces usable by family for the rest of the process, and
// tells the measuring map. fontconfig cannot take a file back, so nothing
// removes it. False with a reason when fontconfig refuses the file. Before the
// configuration is first made the file is kept for it, and only checked to
// hold a face. Any thread: the drawing contexts' map and its configuration
// belong to the editor thread, so the file is only logged for them
// (ApplyFontFileChanges).
bool AddApplicationFontFile(const std::string& path, std::string& reason);

// Adds to the drawing contexts' configuration, which is theirs alone, the
// files added since on whichever thread, and tells their font map. Editor
// thread: every new drawing context calls it, and so should a cache of
// laid-out lines that sees the text generation move, before it lays out again.
void ApplyFontFileChanges();

// The added files a configuration made later could not add again (deleted or
// changed since), in the order they were dropped. Each is logged on standard
// error once and is no longer added, so adding it again adds it anew. Any
// thread; the count takes no lock.
size_t DroppedApplicationFontFileCount() noexcept;
// The dropped files from that index on.
std::vector<std::string> DroppedApplicationFontFiles(size_t from);

// The families of every installed and added font, each once, sorted by byte.
std::vector<std::string> FontFamilyList();

// The options text is laid out and drawn with: grey antialiasing with metrics
// unhinted (positions stay fractional); without smoothing, no antialiasing
// with metrics hinted.
void SetTextFontOptions(cairo_font_options_t* options, bool noSmoothing);

// A Pango context on the drawing contexts' font map at 72 dpi with those
// options; the caller unreferences it. Editor thread.
PangoContext* CreateTextContext(bool noSmoothing);

// A single-line layout of the UTF-8 text in the font; the caller unreferences
// it. Text that is not valid UTF-8 gives null.
PangoLayout* CreateTextLine(PangoContext* context, const PangoFontDescription* font, const char* utf8);
// Replaces the text; false (the layout unchanged) when it is not valid UTF-8.
bool SetTextLineText(PangoLayout* layout, const char* utf8);

// How much room a line takes: ascent and descent from the baseline, and the
// logical width and height rounded up to whole units.
struct TextExtent
{
    int width = 0;
    int height = 0;
    double ascent = 0;
    double descent = 0;
};

TextExtent MeasureTextLine(PangoLayout* layout);

// The height of a lower-case letter above the baseline: the face's OS/2
// x-height scaled to the size, else the ink height of "x".
double TextXHeight(PangoContext* context, const PangoFontDescription* font);

// Shows the line with its baseline starting at (x, baselineY), clipped to the
// rectangle. The layout follows the drawing's transformation and options
// first; the source colour is the caller's.
void DrawTextLine(cairo_t* cr, PangoLayout* layout, double x, double baselineY, double clipX, double clipY,
                  double clipWidth, double clipHeight);

// Measuring without a drawing context: one cached layout per font on the
// scratch surface, and each font's measured texts kept (at most 512 a font)
// until a font file is added or the configuration released. Invalid UTF-8
// measures as nothing. Any thread: the scratch is taken under one lock and
// lays out on a font map of its own, never the drawing contexts'.
TextExtent MeasureText(const PangoFontDescription* font, const char* utf8, bool noSmoothing = false);
double MeasureXHeight(const PangoFontDescription* font, bool noSmoothing = false);

// How many texts MeasureText was asked for and how many of them it shaped.
struct MeasureCounts
{
    uint64_t asked = 0;
    uint64_t shaped = 0;
};
MeasureCounts GetMeasureCounts();

// Moves on whenever a font file is added or the configuration released:
// lines laid out before may then match other faces.
uint64_t GetTextGeneration();

} // namespace Platform

} // namespace VFoundation
