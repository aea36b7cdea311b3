// Images and text of the Cairo context. Images are drawn from a copy of
// their pixels made once per context, similar to the drawing target; text
// from single-line Pango layouts kept in the context's text layouts and made
// again only when their LayoutString changed.

#include "GraphicsContextQuartz.h"

#include "GraphicsContextScopes.h"
#include "GraphicsContextTextLines.h"
#include "PlatformText.h"
#include "VImage.h"

#include <cairo.h>
#include <glib-object.h>
#include <pango/pango.h>

#include <algorithm>
#include <cmath>

namespace VCtrl {

namespace P = VFoundation::Platform;

namespace {

// A line of text laid out in the drawing context's Pango context.
class PangoTextLine : public TextLayoutLine
{
public:
    // Takes over a reference the caller already holds: nothing is added here, yet the destructor
    // drops one, so a layout that is also kept elsewhere needs g_object_ref first.
    PangoTextLine(PangoLayout* layout, const P::TextExtent& extent) : m_layout(layout), m_extent(extent) {}
    ~PangoTextLine() override { g_object_unref(m_layout); }
    // A copy would drop the same layout reference a second time.
    PangoTextLine(const PangoTextLine&) = delete;
    PangoTextLine& operator=(const PangoTextLine&) = delete;
    double GetAscent() const override { return m_extent.ascent; }
    double GetDescent() const override { return m_extent.descent; }
    PangoLayout* Layout() const { return m_layout; }

private:
    PangoLayout* m_layout;
    P::TextExtent m_extent;
};

// What the line's font answers at drawing time.
class PangoTextFont : public TextLayoutFont
{
public:
    PangoTextFont(double xHeight, bool noSmoothing) : m_xHeight(xHeight), m_noSmoothing(noSmoothing) {}
    double GetXHeight() const { return m_xHeight; }
    bool HasNoSmoothing() const { return m_noSmoothing; }

private:
    double m_xHeight;
    bool m_noSmoothing;
};

} // namespace

namespace {
// The function-local static is built on first use, so the hook can be set or read even while other
// statics are still being initialised.
GraphicsContext::MeasureFunction& MeasureHook()
{
    static GraphicsContext::MeasureFunction hook;
    return hook;
}
} // namespace

TSize<int> GraphicsContext::MeasureStringSize(const SString& text, const VFont& font)
{
    // An empty hook tests false and falls through to the real measurement. GetTextExtent calls
    // MeasureString directly, so a hook never alters the extents that DrawText aligns with.
    if (const MeasureFunction& hook = MeasureHook()) return hook(text, font);
    return GraphicsContextQuartz::MeasureString(text, font);
}

void GraphicsContext::SetMeasureStringSizeHook(MeasureFunction hook) { MeasureHook() = std::move(hook); }

// Laid-out lines.
GraphicsContextQuartz::TextLineCache::Font& GraphicsContextQuartz::TextLineCache::For(const PangoFontDescription* font,
                                                                                     bool noSmoothing)
{
    // The generation is read before the font changes are applied. If it moves on in between, the
    // older number is stored and the next call clears again instead of keeping stale lines.
    const uint64_t now = P::GetTextGeneration();
    if (now != generation)
    {
        // A file added on another thread reaches the drawing map here, on
        // this thread, before the lines are laid out again.
        P::ApplyFontFileChanges();
        Clear();
        generation = now;
    }
    for (Font& known : fonts)
        if (known.noSmoothing == noSmoothing && pango_font_description_equal(known.font, font)) return known;
    // A full cache is emptied whole rather than trimmed. The returned reference is therefore good
    // only until the next For or Clear, either of which may drop the entry.
    if (fonts.size() >= kMaximumFonts) Clear();
    Font added;
    // The entry owns this copy, which Clear frees, so the caller's description may go away
    // earlier.
    added.font = pango_font_description_copy(font);
    added.noSmoothing = noSmoothing;
    fonts.push_back(std::move(added));
    return fonts.back();
}

void GraphicsContextQuartz::TextLineCache::Clear()
{
    for (Font& font : fonts)
    {
        // Gives up only the cache's own reference. A PangoTextLine holds another, so layouts still
        // showing this line stay drawable.
        for (auto& [text, line] : font.lines) g_object_unref(line.layout);
        pango_font_description_free(font.font);
    }
    fonts.clear();
}

void GraphicsContextQuartz::ClearAllCaches()
{
    GraphicsContext::ClearAllCaches();
    if (m_textLines) m_textLines->Clear();
}

// Images.
void GraphicsContextQuartz::MakePlatformImage(VImage& image)
{
    cairo_surface_t* surface = image.GetPlatformHandle();
    cairo_t* cr = m_cairo.Get();
    if (!surface || !cr || image.GetWidth() == 0 || image.GetHeight() == 0) return;
    const int width = static_cast<int>(image.GetWidth());
    const int height = static_cast<int>(image.GetHeight());
    // Cairo reports failure through an error surface, not a null pointer, hence the status test
    // and the destroy on that path too.
    cairo_surface_t* layer = cairo_surface_create_similar(cairo_get_target(cr), CAIRO_CONTENT_COLOR_ALPHA, width, height);
    if (cairo_surface_status(layer) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(layer);
        return;
    }
    cairo_t* copy = cairo_create(layer);
    // SOURCE replaces the layer's pixels, alpha included, instead of blending the image over them.
    cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(copy, surface, 0.0, 0.0);
    cairo_paint(copy);
    // A cairo_t keeps its first error, so this one test covers every call since cairo_create.
    const bool copied = cairo_status(copy) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(copy);
    if (!copied)
    {
        cairo_surface_destroy(layer);
        return;
    }
    // The reference on the key keeps the surface alive while it is cached; otherwise its address
    // could be reused and a different image would find this layer. The map takes over the layer's
    // own reference.
    m_layerCache.emplace(cairo_surface_reference(surface), layer);
    ++m_layerCopies;
}

cairo_surface_t* GraphicsContextQuartz::LayerFor(VImage& image)
{
    cairo_surface_t* surface = image.GetPlatformHandle();
    if (!surface) return nullptr;
    auto found = m_layerCache.find(surface);
    if (found == m_layerCache.end())
    {
        MakePlatformImage(image);
        // MakePlatformImage returns nothing, so a second miss is the sign that it failed. Failure
        // is not remembered, and the next draw tries again.
        found = m_layerCache.find(surface);
        if (found == m_layerCache.end()) return nullptr;
    }
    return found->second;
}

// Leaves the transformation and the source changed; both DrawImage overloads open a
// GraphicsContextState before calling it.
void GraphicsContextQuartz::PaintLayer(cairo_surface_t* layer, const VImage& image, double x, double y, double width,
                                       double height, float alpha, bool padEdges)
{
    cairo_t* cr = m_cairo.Get();
    cairo_translate(cr, x, y);
    // Scaling after the translation leaves x and y in the caller's units. A 100 pixel wide image
    // drawn 50 wide gets a factor of 0.5, and the layer can then be placed at 0, 0.
    cairo_scale(cr, width / image.GetWidth(), height / image.GetHeight());
    cairo_set_source_surface(cr, layer, 0.0, 0.0);
    // Filter and extend belong to the source pattern, so they have to follow
    // cairo_set_source_surface, which installs a new one.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // Inside a clip the edge pixels are repeated, so a stretched image keeps
    // hard edges instead of fading into the transparency beyond it.
    if (padEdges) cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint_with_alpha(cr, static_cast<double>(std::clamp(alpha, 0.0f, 1.0f)));
}

void GraphicsContextQuartz::DrawImage(VImage& image, const GraphicsRect& source, const GraphicsRect& dest, float alpha)
{
    // Written as negated comparisons so that NaN sizes are turned away along with zero and
    // negative ones.
    if (!(dest.width > 0.0f) || !(dest.height > 0.0f) || !(source.width > 0.0f) || !(source.height > 0.0f)) return;
    cairo_surface_t* layer = LayerFor(image);
    if (!layer) return;
    GraphicsContextState state(*this);
    const double dx = static_cast<double>(dest.x + OffsetX());
    const double dy = static_cast<double>(dest.y + OffsetY());
    // A width of 10.2 becomes 11, and both the clip and the stretch use the rounded size.
    const double dw = std::max(0.0, std::ceil(static_cast<double>(dest.width)));
    const double dh = std::max(0.0, std::ceil(static_cast<double>(dest.height)));
    m_cairo.NewPath();
    m_cairo.Rect(dx, dy, dw, dh);
    m_cairo.Clip();
    const double iw = image.GetWidth();
    const double ih = image.GetHeight();
    if (static_cast<double>(source.width) == iw && static_cast<double>(source.height) == ih)
    {
        PaintLayer(layer, image, dx, dy, dw, dh, alpha, true);
    }
    else
    {
        // The whole image, scaled so that the source rectangle lands on D.
        const double kx = dw / static_cast<double>(source.width);
        const double ky = dh / static_cast<double>(source.height);
        // With a 100 wide image, source x 20 and width 40, and a destination at 10 and 80 wide, kx
        // is 2. The image is painted from 10 - 40 = -30 at width 200, so source pixels 20 to 60
        // cover 10 to 90, and the clip hides the rest.
        PaintLayer(layer, image, dx - static_cast<double>(source.x) * kx, dy - static_cast<double>(source.y) * ky,
                   iw * kx, ih * ky, alpha, true);
    }
    // Cairo's saved state does not include the path, so restoring would not remove a leftover one
    // from the next shape.
    m_cairo.NewPath();
}

void GraphicsContextQuartz::DrawImage(VImage& image, const GraphicsRect& dest, const GraphicsTransform& transform,
                                      float alpha)
{
    if (!(dest.width > 0.0f) || !(dest.height > 0.0f)) return;
    cairo_surface_t* layer = LayerFor(image);
    if (!layer) return;
    GraphicsContextState state(*this);
    m_cairo.Transform(MatrixOf(transform));
    // No clip is set here, so edge padding stays off: the paint is unbounded and would smear the
    // edge pixels over everything around the image.
    PaintLayer(layer, image, static_cast<double>(dest.x + OffsetX()), static_cast<double>(dest.y + OffsetY()),
               static_cast<double>(dest.width), static_cast<double>(dest.height), alpha, false);
    m_cairo.NewPath();
}

// Text.
TSize<int> GraphicsContextQuartz::MeasureString(const SString& text, const VFont& font)
{
    // Tested before anything reaches Pango, which expects valid UTF-8.
    if (!font.GetPlatformFont() || !text.IsValidUTF8()) return {0, 0};
    const P::TextExtent extent = P::MeasureText(font.GetPlatformFont(), text.CString(), font.HasNoSmoothing());
    return {extent.width, extent.height};
}

TSize<int> GraphicsContextQuartz::GetTextExtent(const SString& text, const VFont& font)
{
    return MeasureString(text, font);
}

// Every failure returns before the layout is touched, so it keeps its old line and its update
// mark. On success the shaped line comes from the cache where possible, while extent and x-height
// are measured afresh.
bool GraphicsContextQuartz::UpdateTextLayout(LayoutString& text, TextLayout& layout)
{
    if (!text.GetString().IsValidUTF8()) return false;
    const VFont* font = text.GetFont().get();
    if (!font || !font->GetPlatformFont()) return false;
    const bool rough = font->HasNoSmoothing();
    // A reference to the member pointer, so the context created below is stored for later calls.
    PangoContext*& context = rough ? m_roughTextContext : m_textContext;
    if (!context) context = P::CreateTextContext(rough);
    if (!context) return false;
    if (!m_textLines) m_textLines = std::make_unique<TextLineCache>();
    // Has to come before CreateTextLine, because For is where pending font file changes are
    // applied.
    TextLineCache::Font& lines = m_textLines->For(font->GetPlatformFont(), rough);
    const char* utf8 = text.GetString().CString();
    auto known = lines.lines.find(utf8);
    if (known == lines.lines.end())
    {
        PangoLayout* made = P::CreateTextLine(context, font->GetPlatformFont(), utf8);
        if (!made) return false;
        ++m_textLineShapes;
        // Room is made before the new line goes in, so neither it nor the iterator taken from
        // emplace is caught by the clearing.
        if (lines.lines.size() >= TextLineCache::kMaximumLinesPerFont)
        {
            for (auto& [kept, line] : lines.lines) g_object_unref(line.layout);
            lines.lines.clear();
        }
        // The cache takes over the reference that CreateTextLine returned.
        known = lines.lines.emplace(utf8, TextLineCache::Line{made, P::MeasureTextLine(made)}).first;
    }
    ++m_textLayoutBuilds;
    TSize<int> extent = GetTextExtent(text.GetString(), *font);
    // Rounds an odd width up to even, 37 to 38, so that half of it is a whole number when DrawText
    // centres the line.
    extent.width += extent.width & 1;
    // The line is shared with the cache and every layout of the same text.
    g_object_ref(known->second.layout);
    layout.SetLine(std::make_unique<PangoTextLine>(known->second.layout, known->second.extent));
    layout.SetFont(std::make_unique<PangoTextFont>(P::MeasureXHeight(font->GetPlatformFont(), rough), rough));
    layout.SetTextExtent(extent);
    layout.SetNeedsUpdate(false);
    return true;
}

void GraphicsContextQuartz::DrawText(LayoutString& text, const GraphicsPoint& at)
{
    if (!m_cairo.Get()) return;
    std::shared_ptr<TextLayout> layout = text.GetLayout().lock();
    if (!layout)
    {
        layout = std::make_shared<TextLayout>();
        text.SetLayout(layout);
        // This list keeps the layout alive after the call; the text's own handle has to be locked
        // and can expire, in which case a new layout is made here.
        m_textLayouts.push_back(layout);
    }
    if (layout->NeedsUpdate() && !UpdateTextLayout(text, *layout)) return;
    const auto* line = dynamic_cast<const PangoTextLine*>(layout->GetLine());
    const auto* font = dynamic_cast<const PangoTextFont*>(layout->GetFont());
    if (!line || !font) return;

    GraphicsContextState state(*this);
    const double bw = static_cast<double>(text.GetBounds().width);
    const double bh = static_cast<double>(text.GetBounds().height);
    const double left = static_cast<double>(at.x + OffsetX());
    const double top = static_cast<double>(at.y + OffsetY());
    double x = left;
    double y = top;
    switch (text.GetVAlignment())
    {
    // From here y is the baseline. Top alignment moves it down by whole units only.
    case 0: y += std::floor(layout->GetAscent()); break;
    // Centres by the height of the small letters, not the full line: x-height 7.5 in a box 20 high
    // gives (9 + 20) * 0.5 = 14.5 below the top.
    case 1: y += (std::round(font->GetXHeight() + 1.5) + bh) * 0.5; break;
    case 2: y += bh - layout->GetDescent(); break;
    default: break;
    }
    const double width = static_cast<double>(layout->GetTextExtent().width);
    switch (text.GetHAlignment())
    {
    // In a box 100 wide, text 38 wide starts at 50 - 19 = 31.
    case 1: x += bw * 0.5 - std::floor(width * 0.5); break;
    // Keeps one unit free at the right edge: 100 - 39 = 61, so the text ends at 99.
    case 2: x += bw - (width + 1.0); break;
    default: break;
    }

    if (IsShadowActive())
    {
        // The copies go through the offset again, so the scaling centre is
        // taken after the offset too, as the shape shadows do.
        const ShadowMap& shadow = GetCurrentShadow();
        LayoutString copy(text);
        copy.SetColour(shadow.GetShadowColour());
        // The copies are drawn by calling DrawText again; with the shadow still active each would
        // draw shadows of its own without end.
        SetShadowActive(false);
        m_cairo.Save();
        const double scale = 1.0 + static_cast<double>(shadow.GetSize()) * 0.005;
        P::CairoMatrix m = P::CairoMatrix::Scaling(scale, scale);
        const double cx = left + bw / 2.0;
        const double cy = top + bh / 2.0;
        // Keeps the box centre fixed under the scaling. At size 10 the scale is 1.05, and for a
        // centre at 100 the shift is 100 - 105 = -5, which maps 100 back to 100.
        m.x0 = cx - scale * cx;
        m.y0 = cy - scale * cy;
        m_cairo.Transform(m);
        // The empty case comes first because Solid would otherwise read a translation that is not
        // there.
        const size_t copies = shadow.GetTranslations().empty()
                                  ? 0
                                  : (shadow.GetStyle() == ShadowMap::Solid ? 1 : shadow.GetTranslations().size());
        for (size_t i = 0; i < copies; ++i)
        {
            const GraphicsPoint& t = shadow.GetTranslations()[i];
            DrawText(copy, GraphicsPoint(at.x + t.x, at.y + t.y));
        }
        // Ends the scaling before the text itself is drawn at its true size.
        m_cairo.Restore();
        SetShadowActive(true);
    }

    cairo_t* cr = m_cairo.Get();
    const SColour& c = text.GetColour();
    cairo_set_source_rgba(cr, c.iRed() / 255.0, c.iGreen() / 255.0, c.iBlue() / 255.0, c.iAlpha() / 255.0);
    P::DrawTextLine(cr, line->Layout(), x, y, left, top, bw, bh);
    m_cairo.NewPath();
}

} // namespace VCtrl
