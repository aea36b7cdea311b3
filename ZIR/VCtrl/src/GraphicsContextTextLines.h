#pragma once
// The laid-out lines a GraphicsContextQuartz keeps by font and text: a label
// drawn again, or the same text in many rows, takes the line laid out before
// instead of shaping it anew. Bounded; emptied when the fonts change (a font
// file added, the configuration released). Editor thread, like the context.

#include "GraphicsContextQuartz.h"
#include "PlatformText.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

typedef struct _PangoLayout PangoLayout;
typedef struct _PangoFontDescription PangoFontDescription;

namespace VCtrl {

struct GraphicsContextQuartz::TextLineCache
{
    struct Line
    {
        PangoLayout* layout = nullptr; // a reference held here
        VFoundation::Platform::TextExtent extent;
    };
    struct Font
    {
        PangoFontDescription* font = nullptr; // a copy owned here
        bool noSmoothing = false;
        std::unordered_map<std::string, Line> lines;
    };

    static constexpr size_t kMaximumFonts = 64;
    static constexpr size_t kMaximumLinesPerFont = 512;

    TextLineCache() = default;
    ~TextLineCache() { Clear(); }
    TextLineCache(const TextLineCache&) = delete;
    TextLineCache& operator=(const TextLineCache&) = delete;

    // The font's lines, made when new; everything goes first when the fonts
    // changed since the lines were laid out.
    Font& For(const PangoFontDescription* font, bool noSmoothing);
    void Clear();

    std::vector<Font> fonts;
    uint64_t generation = 0;
};

} // namespace VCtrl
