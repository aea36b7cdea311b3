/*
 * Funnels the integer, array and colour-pair forms of each drawing call into one form on float
 * geometry, whose body here is empty; a context that overrides that form serves them all. On the
 * way integer outlines, lines and text positions move to pixel centres, while fills and clips keep
 * their values. Two colours become a stop list, and a stop list becomes a gradient map that lives
 * for one call. The context also holds lists of layouts, gradient maps and paths, and callers get
 * weak handles to the maps and paths. The string shortening at the end rests on GetTextExtent().
 */
#include "GraphicsContext.h"

#include <algorithm>
#include <string>

namespace VCtrl {

using VFoundation::SString;

// Plain pointers that own nothing. A context appears at most once, and its destructor takes it out
// again.
std::vector<GraphicsContext*> GraphicsContext::ms_graphicsContexts;

namespace {

// Outlines sit on pixel centres.
GraphicsRect Outline(float x, float y, float width, float height)
{
    // Aligned on a local copy, so the caller's rectangle is untouched.
    GraphicsRect r(x, y, width, height);
    r.PixelAlign();
    return r;
}
// The integer outline forms below come through here, which gives rectangles, ellipses, arcs and
// text boxes the same alignment.
GraphicsRect Outline(const TRect<int>& r)
{
    return Outline(static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                   static_cast<float>(r.height));
}

// Lines through pixel centres.
GraphicsPoint Centred(int x, int y)
{
    // Pixel (3, 7) has its centre at (3.5, 7.5). A line one unit wide drawn there covers one row
    // of pixels; drawn on the whole number it would straddle two.
    return {static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
}

// Fills and clips take integers unchanged.
GraphicsRect Fill(int x, int y, int width, int height)
{
    // No half is added: x 10 with width 30 covers exactly 10 to 40, so the edges fall between
    // pixels and the fill stays sharp.
    return GraphicsRect(TRect<int>(x, y, width, height));
}
GraphicsPoint Point(const TPoint<int>& p)
{
    return GraphicsPoint(p);
}

// For filled polygons, whose corners stay on the whole coordinates.
std::vector<GraphicsPoint> Points(const std::vector<TPoint<int>>& points)
{
    std::vector<GraphicsPoint> out;
    out.reserve(points.size());
    for (const auto& p : points) out.emplace_back(p);
    return out;
}
// Both arrays must hold at least count values. A count of 0 reads neither and gives an empty list.
std::vector<GraphicsPoint> Points(const int* xs, const int* ys, unsigned int count)
{
    std::vector<GraphicsPoint> out;
    out.reserve(count);
    for (unsigned int i = 0; i < count; ++i) out.emplace_back(static_cast<float>(xs[i]), static_cast<float>(ys[i]));
    return out;
}
// Float coordinates are taken as the caller's exact wish, so this form serves outlines and fills
// alike, without any shift.
std::vector<GraphicsPoint> Points(const float* xs, const float* ys, unsigned int count)
{
    std::vector<GraphicsPoint> out;
    out.reserve(count);
    for (unsigned int i = 0; i < count; ++i) out.emplace_back(xs[i], ys[i]);
    return out;
}
// For integer outlines: the same half-pixel shift as single lines get, so a poly-line and a line
// through the same points coincide.
std::vector<GraphicsPoint> CentredPoints(const std::vector<TPoint<int>>& points)
{
    std::vector<GraphicsPoint> out;
    out.reserve(points.size());
    for (const auto& p : points) out.push_back(Centred(p.x, p.y));
    return out;
}
std::vector<GraphicsPoint> CentredPoints(const int* xs, const int* ys, unsigned int count)
{
    std::vector<GraphicsPoint> out;
    out.reserve(count);
    for (unsigned int i = 0; i < count; ++i) out.push_back(Centred(xs[i], ys[i]));
    return out;
}

// The first colour sits at the start of the gradient, the second at its end.
GradientMap::StopList TwoStops(const SColour& c1, const SColour& c2)
{
    return {{0.0f, c1}, {1.0f, c2}};
}

// A gradient map for one call only, never entered in the context's list.
struct TemporaryMap
{
    // The drawing forms take a weak handle, so this object must be a named local that outlives the
    // call; a handle kept beyond it has expired. As each call starts with a fresh map, no platform
    // gradient is carried over from one call to the next. A gradient drawn again and again is
    // better kept through CreateGradientMap().
    explicit TemporaryMap(const GradientMap::StopList& stops) : map(std::make_shared<GradientMap>())
    {
        map->SetGradientStopPoints(stops);
    }
    std::shared_ptr<GradientMap> map;
};

// Objects that are not marked keep their order. A dropped one dies here unless somebody else still
// shares it.
template <class T>
void DropMarked(std::vector<std::shared_ptr<T>>& list)
{
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& object) { return object->NeedsDeletion(); }),
               list.end());
}

// An expired handle, or one to an object that is not in this list, changes nothing, so destroying
// twice is harmless.
template <class T>
void DropOne(std::vector<std::shared_ptr<T>>& list, const std::weak_ptr<T>& handle)
{
    // This reference holds the object until the function returns, so its destructor runs after the
    // list has been changed and not in the middle of erase().
    const std::shared_ptr<T> object = handle.lock();
    if (!object) return;
    const auto found = std::find(list.begin(), list.end(), object);
    if (found != list.end()) list.erase(found);
}

// Plain comparison takes any char value, including the negative ones that bytes of multi-byte
// characters can have; std::isspace() is undefined for those and also follows the locale.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// In UTF-8 the bytes after the first of a character have the form 10xxxxxx: 0xA6 masked with 0xC0
// gives 0x80, while a lead byte such as 0xE2 gives 0xC0.
bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Byte offsets where each code point starts, and the length at the end.
std::vector<size_t> CodePointStarts(const std::string& text)
{
    // For the three bytes of "a\xC3\xA9" the result is {0, 1, 3}: two characters and the end. So
    // starts[n] is the byte length of the first n characters, and the character count is size() -
    // 1. Empty text gives {0}.
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if (!IsContinuationByte(text[i])) starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

} // namespace

GraphicsContext::GraphicsContext() = default;

// Leaves no dangling pointer in the shared list. A context that never entered it may be destroyed
// just the same.
GraphicsContext::~GraphicsContext()
{
    LeaveContextList();
}

// Entering again has no effect, so one LeaveContextList() is enough however often this was called.
void GraphicsContext::EnterContextList()
{
    if (std::find(ms_graphicsContexts.begin(), ms_graphicsContexts.end(), this) == ms_graphicsContexts.end())
        ms_graphicsContexts.push_back(this);
}

void GraphicsContext::LeaveContextList()
{
    ms_graphicsContexts.erase(std::remove(ms_graphicsContexts.begin(), ms_graphicsContexts.end(), this),
                              ms_graphicsContexts.end());
}

// The two pointers and the size are not used here. The position starts at the origin again,
// whatever an earlier use left in it.
void GraphicsContext::Initialize(void*, void*, const TSize<int>&, float scalingFactor)
{
    m_absPosition = {0, 0};
    m_scalingFactor = scalingFactor;
    m_initialized = true;
}

// This is where objects marked for deletion really go. The unmarked ones stay in their lists, and
// handles to them remain valid into the next Initialize(). Scaling factor and position are left as
// they are.
void GraphicsContext::Uninitialize()
{
    m_initialized = false;
    DropMarked(m_textLayouts);
    DropMarked(m_gradientMaps);
    DropMarked(m_paths);
}

// Empties both lists whether or not their objects are marked, so handles expire unless somebody
// else shares the object. Text layouts are kept; ClearAllCaches() drops those as well.
void GraphicsContext::ReleaseResources()
{
    m_paths.clear();
    m_gradientMaps.clear();
}

void GraphicsContext::BeginLayer(float) {}
void GraphicsContext::EndLayer(float) {}
// There is no state stack here, and false tells the caller that nothing was saved; RestoreState()
// answers likewise.
bool GraphicsContext::SaveState()
{
    return false;
}
bool GraphicsContext::RestoreState()
{
    return false;
}

// The four SetClipRect() forms end in BeginRectangularClipping() and drop its result, so a caller
// who must know whether a clip began has to call that directly.
void GraphicsContext::SetClipRect(const TRect<int>& rect)
{
    BeginRectangularClipping(GraphicsRect(rect));
}
void GraphicsContext::SetClipRect(const TPoint<int>& origin, const TSize<int>& size)
{
    BeginRectangularClipping(GraphicsRect(TRect<int>(origin, size)));
}
void GraphicsContext::SetClipRect(int x, int y, int width, int height)
{
    BeginRectangularClipping(Fill(x, y, width, height));
}
// The float values go on unaligned, like those of the integer forms.
void GraphicsContext::SetClipRect(float x, float y, float width, float height)
{
    BeginRectangularClipping(GraphicsRect(x, y, width, height));
}
// Sets no clip here and says so with false.
bool GraphicsContext::BeginRectangularClipping(const GraphicsRect&)
{
    return false;
}
bool GraphicsContext::EndRectangularClipping()
{
    return true;
}
bool GraphicsContext::BeginPathClipping(PathHandle)
{
    return true;
}
bool GraphicsContext::EndPathClipping()
{
    return true;
}
// There is one shadow, not a stack: a second call before EndShadow() replaces the first, and a
// single EndShadow() then switches it off.
void GraphicsContext::BeginShadow(const ShadowMap& map)
{
    m_currentShadow = map;
    m_shadowActive = true;
}
void GraphicsContext::EndShadow()
{
    // Just the flag is cleared; the last map stays in m_currentShadow, so the flag has to be
    // checked before the map is used.
    m_shadowActive = false;
}
void GraphicsContext::SetRotation(float, const GraphicsPoint&) {}

// Images.
void GraphicsContext::DrawImage(VImage& image)
{
    DrawImage(image, 0, 0);
}
void GraphicsContext::DrawImage(VImage& image, const TPoint<int>& dest)
{
    DrawImage(image, dest.x, dest.y);
}
void GraphicsContext::DrawImage(VImage& image, const TPoint<int>& destOrigin, const TSize<int>& destSize,
                                const TPoint<int>& sourceOrigin, const TSize<int>& sourceSize)
{
    // The forms without an alpha draw with 1.0, fully opaque.
    DrawImage(image, destOrigin, destSize, sourceOrigin, sourceSize, 1.0f);
}
void GraphicsContext::DrawImage(VImage& image, const TPoint<int>& destOrigin, const TSize<int>& destSize,
                                const TPoint<int>& sourceOrigin, const TSize<int>& sourceSize, float alpha)
{
    // The order turns round here: the point and size forms name the destination first, the
    // rectangle form the source first. Both are GraphicsRects, so the compiler would not notice a
    // swap.
    DrawImage(image, GraphicsRect(TRect<int>(sourceOrigin, sourceSize)), GraphicsRect(TRect<int>(destOrigin, destSize)),
              alpha);
}
// Draws the whole image unscaled: source and destination have the same width and height and differ
// just in their origin.
void GraphicsContext::DrawImage(VImage& image, int x, int y)
{
    const float width = static_cast<float>(image.GetWidth());
    const float height = static_cast<float>(image.GetHeight());
    DrawImage(image, GraphicsRect(0.0f, 0.0f, width, height),
              GraphicsRect(static_cast<float>(x), static_cast<float>(y), width, height), 1.0f);
}
void GraphicsContext::DrawImage(VImage& image, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh)
{
    DrawImage(image, dx, dy, dw, dh, sx, sy, sw, sh, 1.0f);
}
void GraphicsContext::DrawImage(VImage& image, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                                float alpha)
{
    // Here too the destination comes first in the arguments and second in the call.
    DrawImage(image, Fill(sx, sy, sw, sh), Fill(dx, dy, dw, dh), alpha);
}
void GraphicsContext::DrawImage(VImage&, const GraphicsRect&, const GraphicsRect&, float) {}
void GraphicsContext::DrawImage(VImage&, const GraphicsRect&, const GraphicsTransform&, float) {}

// Outlines.
void GraphicsContext::DrawRect(const TRect<int>& r, const SColour& c, float w, eLineStyle s)
{
    // The integer forms align their rectangle; a caller of the GraphicsRect form has its values
    // passed as they are and must align them itself if the line is to be sharp.
    DrawRect(Outline(r), c, w, s);
}
void GraphicsContext::DrawRect(const TPoint<int>& o, const TSize<int>& z, const SColour& c, float w, eLineStyle s)
{
    DrawRect(Outline(TRect<int>(o, z)), c, w, s);
}
void GraphicsContext::DrawRect(int x, int y, int width, int height, const SColour& c, float w, eLineStyle s)
{
    DrawRect(Outline(TRect<int>(x, y, width, height)), c, w, s);
}
void GraphicsContext::DrawRect(const GraphicsRect&, const SColour&, float, eLineStyle) {}

void GraphicsContext::DrawRoundedRect(const TRect<int>& r, int radius, const SColour& c, float w, eLineStyle s)
{
    // The radius is converted but not adjusted to the alignment of the rectangle.
    DrawRoundedRect(Outline(r), static_cast<float>(radius), c, w, s);
}
void GraphicsContext::DrawRoundedRect(const TPoint<int>& o, const TSize<int>& z, int radius, const SColour& c,
                                      float w, eLineStyle s)
{
    DrawRoundedRect(Outline(TRect<int>(o, z)), static_cast<float>(radius), c, w, s);
}
void GraphicsContext::DrawRoundedRect(int x, int y, int width, int height, int radius, const SColour& c, float w,
                                      eLineStyle s)
{
    DrawRoundedRect(Outline(TRect<int>(x, y, width, height)), static_cast<float>(radius), c, w, s);
}
void GraphicsContext::DrawRoundedRect(const GraphicsRect&, float, const SColour&, float, eLineStyle) {}

void GraphicsContext::DrawEllipse(const TRect<int>& r, const SColour& c, float w, eLineStyle s)
{
    // The rectangle is the box around the ellipse, aligned as for DrawRect(), so both touch when
    // given the same values.
    DrawEllipse(Outline(r), c, w, s);
}
void GraphicsContext::DrawEllipse(const TPoint<int>& o, const TSize<int>& z, const SColour& c, float w,
                                  eLineStyle s)
{
    DrawEllipse(Outline(TRect<int>(o, z)), c, w, s);
}
void GraphicsContext::DrawEllipse(int x, int y, int width, int height, const SColour& c, float w, eLineStyle s)
{
    DrawEllipse(Outline(TRect<int>(x, y, width, height)), c, w, s);
}
void GraphicsContext::DrawEllipse(const GraphicsRect&, const SColour&, float, eLineStyle) {}

void GraphicsContext::DrawArc(const TRect<int>& r, float start, float extent, bool clockwise, const SColour& c,
                              float w, eLineStyle s)
{
    // Only the box is aligned; start, extent and direction go on untouched.
    DrawArc(Outline(r), start, extent, clockwise, c, w, s);
}
void GraphicsContext::DrawArc(const TPoint<int>& o, const TSize<int>& z, float start, float extent, bool clockwise,
                              const SColour& c, float w, eLineStyle s)
{
    DrawArc(Outline(TRect<int>(o, z)), start, extent, clockwise, c, w, s);
}
void GraphicsContext::DrawArc(int x, int y, int width, int height, float start, float extent, bool clockwise,
                              const SColour& c, float w, eLineStyle s)
{
    DrawArc(Outline(TRect<int>(x, y, width, height)), start, extent, clockwise, c, w, s);
}
void GraphicsContext::DrawArc(const GraphicsRect&, float, float, bool, const SColour&, float, eLineStyle) {}

void GraphicsContext::DrawLine(const TPoint<int>& a, const TPoint<int>& b, const SColour& c, float w, eLineStyle s)
{
    // Both ends move by the same half pixel, so length and slope stay as given: (0, 0) to (10, 0)
    // is drawn from (0.5, 0.5) to (10.5, 0.5).
    DrawLine(Centred(a.x, a.y), Centred(b.x, b.y), c, w, s);
}
void GraphicsContext::DrawLine(int x1, int y1, int x2, int y2, const SColour& c, float w, eLineStyle s)
{
    DrawLine(Centred(x1, y1), Centred(x2, y2), c, w, s);
}
void GraphicsContext::DrawLine(const GraphicsPoint&, const GraphicsPoint&, const SColour&, float, eLineStyle) {}

void GraphicsContext::DrawPolyLine(const std::vector<TPoint<int>>& points, const SColour& c, float w, eLineStyle s)
{
    DrawPolyLine(CentredPoints(points), c, w, s);
}
void GraphicsContext::DrawPolyLine(int* xs, int* ys, unsigned int count, const SColour& c, float w, eLineStyle s)
{
    // The coordinates are copied into a list first, so the caller's arrays are not needed after
    // the call.
    DrawPolyLine(CentredPoints(xs, ys, count), c, w, s);
}
void GraphicsContext::DrawPolyLine(float* xs, float* ys, unsigned int count, const SColour& c, float w, eLineStyle s)
{
    // Float points are not centred, so whole numbers given here land half a pixel away from where
    // the integer form puts them.
    DrawPolyLine(Points(xs, ys, count), c, w, s);
}
void GraphicsContext::DrawPolyLine(const std::vector<GraphicsPoint>&, const SColour&, float, eLineStyle) {}

// Solid fills.
void GraphicsContext::DrawRectSolid(const TRect<int>& r, const SColour& c)
{
    // The integer rectangle is not aligned as DrawRect() does it: the fill covers whole pixels up
    // to its edges, while the outline of the same rectangle runs through pixel centres.
    DrawRectSolid(GraphicsRect(r), c);
}
void GraphicsContext::DrawRectSolid(const TPoint<int>& o, const TSize<int>& z, const SColour& c)
{
    DrawRectSolid(GraphicsRect(TRect<int>(o, z)), c);
}
void GraphicsContext::DrawRectSolid(int x, int y, int width, int height, const SColour& c)
{
    DrawRectSolid(Fill(x, y, width, height), c);
}
void GraphicsContext::DrawRectSolid(const GraphicsRect&, const SColour&) {}

void GraphicsContext::DrawRoundedRectSolid(const TRect<int>& r, int radius, const SColour& c)
{
    // The radius arrives as an integer here but is a float in the final form, as for the outline.
    DrawRoundedRectSolid(GraphicsRect(r), static_cast<float>(radius), c);
}
void GraphicsContext::DrawRoundedRectSolid(const TPoint<int>& o, const TSize<int>& z, int radius, const SColour& c)
{
    DrawRoundedRectSolid(GraphicsRect(TRect<int>(o, z)), static_cast<float>(radius), c);
}
void GraphicsContext::DrawRoundedRectSolid(int x, int y, int width, int height, int radius, const SColour& c)
{
    DrawRoundedRectSolid(Fill(x, y, width, height), static_cast<float>(radius), c);
}
void GraphicsContext::DrawRoundedRectSolid(const GraphicsRect&, float, const SColour&) {}

void GraphicsContext::DrawEllipseSolid(const TRect<int>& r, const SColour& c)
{
    // The box is again the bare integer rectangle, so a filled ellipse and a filled rectangle of
    // the same values share their extent.
    DrawEllipseSolid(GraphicsRect(r), c);
}
void GraphicsContext::DrawEllipseSolid(const TPoint<int>& o, const TSize<int>& z, const SColour& c)
{
    DrawEllipseSolid(GraphicsRect(TRect<int>(o, z)), c);
}
void GraphicsContext::DrawEllipseSolid(int x, int y, int width, int height, const SColour& c)
{
    DrawEllipseSolid(Fill(x, y, width, height), c);
}
void GraphicsContext::DrawEllipseSolid(const GraphicsRect&, const SColour&) {}

void GraphicsContext::DrawPolyLineSolid(const std::vector<TPoint<int>>& points, const SColour& c)
{
    // The corners stay where they are, so the outline that DrawPolyLine() draws from the same
    // integer points lies half a unit further along both axes.
    DrawPolyLineSolid(Points(points), c);
}
void GraphicsContext::DrawPolyLineSolid(int* xs, int* ys, unsigned int count, const SColour& c)
{
    DrawPolyLineSolid(Points(xs, ys, count), c);
}
void GraphicsContext::DrawPolyLineSolid(float* xs, float* ys, unsigned int count, const SColour& c)
{
    DrawPolyLineSolid(Points(xs, ys, count), c);
}
void GraphicsContext::DrawPolyLineSolid(const std::vector<GraphicsPoint>&, const SColour&) {}

// Rectangle gradients.
void GraphicsContext::DrawRectLinearFill(int x, int y, int width, int height, const TPoint<int>& start,
                                         const TPoint<int>& end, const SColour& c1, const SColour& c2)
{
    // The first of two steps shared by the gradient forms below: colours become a stop list here,
    // and the stop list form makes the map. Changes to how a map is built thus belong in the
    // second step.
    DrawRectLinearFill(x, y, width, height, start, end, TwoStops(c1, c2));
}
void GraphicsContext::DrawRectLinearFill(int x, int y, int width, int height, const TPoint<int>& start,
                                         const TPoint<int>& end, const StopList& stops)
{
    TemporaryMap temporary(stops);
    // Start and end are converted without a shift, like the rectangle, so gradient and shape stay
    // in the same coordinates.
    DrawRectLinearFill(Fill(x, y, width, height), Point(start), Point(end), MapHandle(temporary.map));
}
void GraphicsContext::DrawRectLinearFill(const GraphicsRect& r, const GraphicsPoint& start, const GraphicsPoint& end,
                                         const SColour& c1, const SColour& c2)
{
    DrawRectLinearFill(r, start, end, TwoStops(c1, c2));
}
void GraphicsContext::DrawRectLinearFill(const GraphicsRect& r, const GraphicsPoint& start, const GraphicsPoint& end,
                                         const StopList& stops)
{
    TemporaryMap temporary(stops);
    DrawRectLinearFill(r, start, end, MapHandle(temporary.map));
}
// The common end of the linear rectangle forms. A caller who holds a handle from
// CreateGradientMap() comes here directly and keeps the map's platform gradient between draws.
void GraphicsContext::DrawRectLinearFill(const GraphicsRect&, const GraphicsPoint&, const GraphicsPoint&, MapHandle) {}

void GraphicsContext::DrawRectRadialFill(const GraphicsRect& r, const GraphicsPoint& centre, float radius,
                                         const GraphicsPoint& endOffset, const SColour& c1, const SColour& c2)
{
    // Centre, radius and end offset pass through unchanged; the two colours are all that is
    // converted.
    DrawRectRadialFill(r, centre, radius, endOffset, TwoStops(c1, c2));
}
void GraphicsContext::DrawRectRadialFill(const GraphicsRect& r, const GraphicsPoint& centre, float radius,
                                         const GraphicsPoint& endOffset, const StopList& stops)
{
    // The named local holds the sole strong reference made here; without it the handle in the next
    // line would be expired on arrival.
    TemporaryMap temporary(stops);
    DrawRectRadialFill(r, centre, radius, endOffset, MapHandle(temporary.map));
}
void GraphicsContext::DrawRectRadialFill(const GraphicsRect&, const GraphicsPoint&, float, const GraphicsPoint&,
                                         MapHandle)
{
}

// Rounded rectangle gradients.
void GraphicsContext::DrawRoundedRectLinearFill(int x, int y, int width, int height, int radius,
                                                const TPoint<int>& start, const TPoint<int>& end, const SColour& c1,
                                                const SColour& c2)
{
    // The radius in this family is that of the corners and has no part in the gradient.
    DrawRoundedRectLinearFill(x, y, width, height, radius, start, end, TwoStops(c1, c2));
}
void GraphicsContext::DrawRoundedRectLinearFill(int x, int y, int width, int height, int radius,
                                                const TPoint<int>& start, const TPoint<int>& end,
                                                const StopList& stops)
{
    TemporaryMap temporary(stops);
    // The corner radius joins the conversion to float; the remaining arguments are treated as for
    // plain rectangles.
    DrawRoundedRectLinearFill(Fill(x, y, width, height), static_cast<float>(radius), Point(start), Point(end),
                              MapHandle(temporary.map));
}
void GraphicsContext::DrawRoundedRectLinearFill(const GraphicsRect& r, float radius, const GraphicsPoint& start,
                                                const GraphicsPoint& end, const SColour& c1, const SColour& c2)
{
    DrawRoundedRectLinearFill(r, radius, start, end, TwoStops(c1, c2));
}
void GraphicsContext::DrawRoundedRectLinearFill(const GraphicsRect& r, float radius, const GraphicsPoint& start,
                                                const GraphicsPoint& end, const StopList& stops)
{
    TemporaryMap temporary(stops);
    DrawRoundedRectLinearFill(r, radius, start, end, MapHandle(temporary.map));
}
void GraphicsContext::DrawRoundedRectLinearFill(const GraphicsRect&, float, const GraphicsPoint&,
                                                const GraphicsPoint&, MapHandle)
{
}

// Two radii meet here: radius rounds the corners, gradientRadius sizes the gradient. Both are
// floats, so swapping them would compile without a warning.
void GraphicsContext::DrawRoundedRectRadialFill(const GraphicsRect& r, float radius, const GraphicsPoint& centre,
                                                float gradientRadius, const GraphicsPoint& endOffset,
                                                const SColour& c1, const SColour& c2)
{
    DrawRoundedRectRadialFill(r, radius, centre, gradientRadius, endOffset, TwoStops(c1, c2));
}
void GraphicsContext::DrawRoundedRectRadialFill(const GraphicsRect& r, float radius, const GraphicsPoint& centre,
                                                float gradientRadius, const GraphicsPoint& endOffset,
                                                const StopList& stops)
{
    TemporaryMap temporary(stops);
    // Keeps the order corner radius, centre, gradient radius; the final form relies on it because
    // its parameters differ by position alone.
    DrawRoundedRectRadialFill(r, radius, centre, gradientRadius, endOffset, MapHandle(temporary.map));
}
void GraphicsContext::DrawRoundedRectRadialFill(const GraphicsRect&, float, const GraphicsPoint&, float,
                                                const GraphicsPoint&, MapHandle)
{
}

// Ellipse gradients.
void GraphicsContext::DrawEllipseLinearFill(int x, int y, int width, int height, const TPoint<int>& start,
                                            const TPoint<int>& end, const SColour& c1, const SColour& c2)
{
    DrawEllipseLinearFill(x, y, width, height, start, end, TwoStops(c1, c2));
}
void GraphicsContext::DrawEllipseLinearFill(int x, int y, int width, int height, const TPoint<int>& start,
                                            const TPoint<int>& end, const StopList& stops)
{
    TemporaryMap temporary(stops);
    // The ellipse is given by its box, and the gradient points are absolute coordinates like the
    // box itself, not relative to it.
    DrawEllipseLinearFill(Fill(x, y, width, height), Point(start), Point(end), MapHandle(temporary.map));
}
void GraphicsContext::DrawEllipseLinearFill(const GraphicsRect& r, const GraphicsPoint& start,
                                            const GraphicsPoint& end, const SColour& c1, const SColour& c2)
{
    DrawEllipseLinearFill(r, start, end, TwoStops(c1, c2));
}
void GraphicsContext::DrawEllipseLinearFill(const GraphicsRect& r, const GraphicsPoint& start,
                                            const GraphicsPoint& end, const StopList& stops)
{
    TemporaryMap temporary(stops);
    DrawEllipseLinearFill(r, start, end, MapHandle(temporary.map));
}
void GraphicsContext::DrawEllipseLinearFill(const GraphicsRect&, const GraphicsPoint&, const GraphicsPoint&,
                                            MapHandle)
{
}

void GraphicsContext::DrawEllipseRadialFill(const GraphicsRect& r, const GraphicsPoint& centre, float radius,
                                            const GraphicsPoint& endOffset, const SColour& c1, const SColour& c2)
{
    // As with rectangles, there is no integer form for the radial fill, so nothing needs
    // converting but the colours.
    DrawEllipseRadialFill(r, centre, radius, endOffset, TwoStops(c1, c2));
}
void GraphicsContext::DrawEllipseRadialFill(const GraphicsRect& r, const GraphicsPoint& centre, float radius,
                                            const GraphicsPoint& endOffset, const StopList& stops)
{
    TemporaryMap temporary(stops);
    DrawEllipseRadialFill(r, centre, radius, endOffset, MapHandle(temporary.map));
}
void GraphicsContext::DrawEllipseRadialFill(const GraphicsRect&, const GraphicsPoint&, float, const GraphicsPoint&,
                                            MapHandle)
{
}

// Poly-line gradients.
void GraphicsContext::DrawPolyLineLinearFill(const std::vector<TPoint<int>>& points, const TPoint<int>& start,
                                             const TPoint<int>& end, const SColour& c1, const SColour& c2)
{
    // The points are passed on as integers; the stop list form converts them, so it happens once.
    DrawPolyLineLinearFill(points, start, end, TwoStops(c1, c2));
}
void GraphicsContext::DrawPolyLineLinearFill(int* xs, int* ys, unsigned int count, const TPoint<int>& start,
                                             const TPoint<int>& end, const SColour& c1, const SColour& c2)
{
    // Array forms keep their pointers and count for this step too; the copy into a list is made in
    // the stop list form.
    DrawPolyLineLinearFill(xs, ys, count, start, end, TwoStops(c1, c2));
}
void GraphicsContext::DrawPolyLineLinearFill(float* xs, float* ys, unsigned int count, const GraphicsPoint& start,
                                             const GraphicsPoint& end, const SColour& c1, const SColour& c2)
{
    DrawPolyLineLinearFill(xs, ys, count, start, end, TwoStops(c1, c2));
}
void GraphicsContext::DrawPolyLineLinearFill(const std::vector<GraphicsPoint>& points, const GraphicsPoint& start,
                                             const GraphicsPoint& end, const SColour& c1, const SColour& c2)
{
    DrawPolyLineLinearFill(points, start, end, TwoStops(c1, c2));
}
void GraphicsContext::DrawPolyLineLinearFill(const std::vector<TPoint<int>>& points, const TPoint<int>& start,
                                             const TPoint<int>& end, const StopList& stops)
{
    TemporaryMap temporary(stops);
    // Uses Points() and not CentredPoints(): a gradient polygon has to cover the same area as
    // DrawPolyLineSolid() with the same corners.
    DrawPolyLineLinearFill(Points(points), Point(start), Point(end), MapHandle(temporary.map));
}
void GraphicsContext::DrawPolyLineLinearFill(int* xs, int* ys, unsigned int count, const TPoint<int>& start,
                                             const TPoint<int>& end, const StopList& stops)
{
    TemporaryMap temporary(stops);
    DrawPolyLineLinearFill(Points(xs, ys, count), Point(start), Point(end), MapHandle(temporary.map));
}
void GraphicsContext::DrawPolyLineLinearFill(float* xs, float* ys, unsigned int count, const GraphicsPoint& start,
                                             const GraphicsPoint& end, const StopList& stops)
{
    TemporaryMap temporary(stops);
    // Start and end are float points already here, unlike in the integer array form.
    DrawPolyLineLinearFill(Points(xs, ys, count), start, end, MapHandle(temporary.map));
}
void GraphicsContext::DrawPolyLineLinearFill(const std::vector<GraphicsPoint>& points, const GraphicsPoint& start,
                                             const GraphicsPoint& end, const StopList& stops)
{
    TemporaryMap temporary(stops);
    // The list is passed through by reference without a copy, which makes this the cheapest way in
    // for a caller who already has float points.
    DrawPolyLineLinearFill(points, start, end, MapHandle(temporary.map));
}
void GraphicsContext::DrawPolyLineLinearFill(const std::vector<GraphicsPoint>&, const GraphicsPoint&,
                                             const GraphicsPoint&, MapHandle)
{
}

void GraphicsContext::DrawPolyLineRadialFill(const std::vector<TPoint<int>>& points, const TPoint<int>& centre,
                                             float radius, const TPoint<int>& endOffset, const SColour& c1,
                                             const SColour& c2)
{
    DrawPolyLineRadialFill(points, centre, radius, endOffset, TwoStops(c1, c2));
}
void GraphicsContext::DrawPolyLineRadialFill(int* xs, int* ys, unsigned int count, const TPoint<int>& centre,
                                             float radius, const TPoint<int>& endOffset, const SColour& c1,
                                             const SColour& c2)
{
    DrawPolyLineRadialFill(xs, ys, count, centre, radius, endOffset, TwoStops(c1, c2));
}
void GraphicsContext::DrawPolyLineRadialFill(float* xs, float* ys, unsigned int count, const GraphicsPoint& centre,
                                             float radius, const GraphicsPoint& endOffset, const SColour& c1,
                                             const SColour& c2)
{
    DrawPolyLineRadialFill(xs, ys, count, centre, radius, endOffset, TwoStops(c1, c2));
}
void GraphicsContext::DrawPolyLineRadialFill(const std::vector<GraphicsPoint>& points, const GraphicsPoint& centre,
                                             float radius, const GraphicsPoint& endOffset, const SColour& c1,
                                             const SColour& c2)
{
    DrawPolyLineRadialFill(points, centre, radius, endOffset, TwoStops(c1, c2));
}
void GraphicsContext::DrawPolyLineRadialFill(const std::vector<TPoint<int>>& points, const TPoint<int>& centre,
                                             float radius, const TPoint<int>& endOffset, const StopList& stops)
{
    TemporaryMap temporary(stops);
    // The end offset is a distance and not a place, so it must not get the half pixel of
    // Centred(); Point() adds nothing and suits both.
    DrawPolyLineRadialFill(Points(points), Point(centre), radius, Point(endOffset), MapHandle(temporary.map));
}
void GraphicsContext::DrawPolyLineRadialFill(int* xs, int* ys, unsigned int count, const TPoint<int>& centre,
                                             float radius, const TPoint<int>& endOffset, const StopList& stops)
{
    TemporaryMap temporary(stops);
    DrawPolyLineRadialFill(Points(xs, ys, count), Point(centre), radius, Point(endOffset), MapHandle(temporary.map));
}
void GraphicsContext::DrawPolyLineRadialFill(float* xs, float* ys, unsigned int count, const GraphicsPoint& centre,
                                             float radius, const GraphicsPoint& endOffset, const StopList& stops)
{
    TemporaryMap temporary(stops);
    // The arrays are read during this call, before the final form runs, and need not outlive it.
    DrawPolyLineRadialFill(Points(xs, ys, count), centre, radius, endOffset, MapHandle(temporary.map));
}
void GraphicsContext::DrawPolyLineRadialFill(const std::vector<GraphicsPoint>& points, const GraphicsPoint& centre,
                                             float radius, const GraphicsPoint& endOffset, const StopList& stops)
{
    TemporaryMap temporary(stops);
    DrawPolyLineRadialFill(points, centre, radius, endOffset, MapHandle(temporary.map));
}
void GraphicsContext::DrawPolyLineRadialFill(const std::vector<GraphicsPoint>&, const GraphicsPoint&, float,
                                             const GraphicsPoint&, MapHandle)
{
}

// Text.
void GraphicsContext::DrawText(const TRect<int>& r, const SString& text, const SColour& c, const FontRef& font,
                               eStringHorizontalAlignment h, eStringVerticalAlignment v)
{
    // Text boxes take the alignment of outlines, not the bare values of fills, so text lines up
    // with a frame drawn round the same rectangle.
    DrawText(Outline(r), text, c, font, h, v);
}
void GraphicsContext::DrawText(const TPoint<int>& o, const TSize<int>& z, const SString& text, const SColour& c,
                               const FontRef& font, eStringHorizontalAlignment h, eStringVerticalAlignment v)
{
    DrawText(Outline(TRect<int>(o, z)), text, c, font, h, v);
}
void GraphicsContext::DrawText(int x, int y, int width, int height, const SString& text, const SColour& c,
                               const FontRef& font, eStringHorizontalAlignment h, eStringVerticalAlignment v)
{
    DrawText(Outline(TRect<int>(x, y, width, height)), text, c, font, h, v);
}
void GraphicsContext::DrawText(const GraphicsRect& r, const SString& text, const SColour& c, const FontRef& font,
                               eStringHorizontalAlignment h, eStringVerticalAlignment v)
{
    // The layout is built anew for each call and not entered in m_textLayouts; a caller who draws
    // the same text often can keep its own LayoutString. The layout gets just the size of the box,
    // the position follows with the draw. The alignments are stored as bytes, so their values must
    // stay within 0 to 255.
    LayoutString layout(text, font, GraphicsSize(r.width, r.height), c, static_cast<uint8_t>(h),
                        static_cast<uint8_t>(v));
    DrawText(layout, GraphicsPoint(r.x, r.y));
}
void GraphicsContext::DrawText(LayoutString& text, const TPoint<int>& at)
{
    // The integer position is centred: (4, 9) becomes (4.5, 9.5). The GraphicsPoint form takes its
    // position as it is.
    DrawText(text, Centred(at.x, at.y));
}
void GraphicsContext::DrawText(LayoutString&, const GraphicsPoint&) {}

// Cached objects.
GraphicsContext::MapHandle GraphicsContext::CreateGradientMap()
{
    // The list holds the owning reference and the caller gets a weak one, so the map lives until
    // Destroy(), ReleaseResources() or, once marked, Uninitialize(). It begins without a platform
    // gradient and therefore needs an update before its first use.
    m_gradientMaps.push_back(std::make_shared<GradientMap>());
    return m_gradientMaps.back();
}
// Takes the map out at once, without waiting for Uninitialize() as marking it would.
void GraphicsContext::Destroy(MapHandle map)
{
    DropOne(m_gradientMaps, map);
}
GraphicsContext::PathHandle GraphicsContext::CreateGraphicsPath()
{
    // Paths follow the same ownership as gradient maps: lock the handle before each use, since the
    // path may be gone by then.
    m_paths.push_back(std::make_shared<GraphicsContextPath>());
    return m_paths.back();
}
GraphicsContext::PathHandle GraphicsContext::CreateTransformedGraphicsPath(PathHandle, const GraphicsTransform&)
{
    // An empty handle: lock() on it gives null, and nothing is entered in m_paths. Callers have to
    // allow for that result.
    return {};
}
void GraphicsContext::Destroy(PathHandle path)
{
    DropOne(m_paths, path);
}
void GraphicsContext::DrawPath(PathHandle, const SColour&, float, eLineStyle) {}
void GraphicsContext::DrawPathSolid(PathHandle, const SColour&) {}
void GraphicsContext::DrawPathLinearFill(PathHandle path, const GraphicsPoint& start, const GraphicsPoint& end,
                                         const SColour& c1, const SColour& c2)
{
    // The handle came by value and is not used again here, so it can be moved on. Moving it does
    // not touch the path, which m_paths owns.
    DrawPathLinearFill(std::move(path), start, end, TwoStops(c1, c2));
}
void GraphicsContext::DrawPathLinearFill(PathHandle path, const GraphicsPoint& start, const GraphicsPoint& end,
                                         const StopList& stops)
{
    TemporaryMap temporary(stops);
    // Path and map have different lifetimes here: the path belongs to a list of its context, the
    // map ends with this function.
    DrawPathLinearFill(std::move(path), start, end, MapHandle(temporary.map));
}
void GraphicsContext::DrawPathLinearFill(PathHandle, const GraphicsPoint&, const GraphicsPoint&, MapHandle) {}
void GraphicsContext::DrawPathRadialFill(PathHandle path, const GraphicsPoint& centre, float radius,
                                         const GraphicsPoint& endOffset, const SColour& c1, const SColour& c2)
{
    DrawPathRadialFill(std::move(path), centre, radius, endOffset, TwoStops(c1, c2));
}
void GraphicsContext::DrawPathRadialFill(PathHandle path, const GraphicsPoint& centre, float radius,
                                         const GraphicsPoint& endOffset, const StopList& stops)
{
    TemporaryMap temporary(stops);
    // Same two steps as the linear form; the centre, radius and offset are not converted because
    // paths have no integer forms.
    DrawPathRadialFill(std::move(path), centre, radius, endOffset, MapHandle(temporary.map));
}
void GraphicsContext::DrawPathRadialFill(PathHandle, const GraphicsPoint&, float, const GraphicsPoint&, MapHandle) {}

// Text measuring.
TSize<int> GraphicsContext::GetTextExtent(const SString&, const VFont&)
{
    // With this zero size any text fits a width of 0 or more, so the shortening below then returns
    // its text unchanged.
    return {0, 0};
}

// Shortens in one of three ways: dropping letters, cutting the end, or cutting the middle. Each
// candidate is measured with GetTextExtent(), so the cost is a number of measurements per call.
// The result can still be wider than maxWidth, because each way has a shortest form that is
// returned without fitting.
SString GraphicsContext::ReduceStringToFillTextArea(float maxWidth, const SString& text, const VFont& font,
                                                    eStringReductionAlgorithm algorithm)
{
    // A width equal to maxWidth still fits.
    const auto fits = [&](const std::string& candidate) {
        return maxWidth >= static_cast<float>(GetTextExtent(SString(candidate), font).width);
    };
    const std::string& original = text.StdString();
    // Text that fits comes back untouched, spaces included. With kReductionNone nothing is even
    // measured.
    if (algorithm == kReductionNone || fits(original)) return text;

    // Spaces go first, then whole groups of letters, with a measurement after each stage. If
    // nothing fits, "Filter Cutoff" becomes "FilterCutoff", then "FltrCtff" without the vowels,
    // then "FltrCt" once the group with f has gone.
    if (algorithm == kReductionLessUsed)
    {
        // Going byte by byte cannot split a character: the bytes of a multi-byte UTF-8 character
        // are 0x80 or above and match neither a space nor a letter of the groups.
        std::string reduced;
        for (char c : original)
            if (!IsSpace(c)) reduced += c;
        if (fits(reduced)) return SString(reduced);
        // The order decides what is lost first. Capitals, digits and letters outside the groups,
        // such as t, r and s, are never removed.
        static const char* const kGroups[] = {"aeiou", "qxz", "jkvwy", "bfh", "cgmp"};
        constexpr size_t kGroupCount = sizeof(kGroups) / sizeof(kGroups[0]);
        for (size_t g = 0; g < kGroupCount; ++g)
        {
            const std::string group = kGroups[g];
            // Works on what the earlier stages left, so the removals add up.
            reduced.erase(std::remove_if(reduced.begin(), reduced.end(),
                                         [&](char c) { return group.find(c) != std::string::npos; }),
                          reduced.end());
            // The last stage is returned as it is, fitting or not.
            if (g + 1 == kGroupCount || fits(reduced)) break;
        }
        return SString(reduced);
    }

    // Both shortenings cut between whole characters so that a multi-byte
    // character is never split.
    const std::vector<size_t> starts = CodePointStarts(original);
    // The last entry of starts marks the end of the text and is not a character.
    const size_t characters = starts.size() - 1;

    if (algorithm == kReductionEnd)
    {
        // The cut shows: whole characters go from the end until the rest and
        // an ellipsis fit; the first character always stays, and a space
        // left before the ellipsis goes with the cut.
        static constexpr const char kEllipsis[] = "\xE2\x80\xA6";
        // Keeps the first count characters. The trim stops at starts[1], so a leading space
        // survives as the first character. For "Low Pass" a count of 4 keeps "Low ", which is
        // trimmed before the ellipsis is added.
        const auto shortened = [&](size_t count) {
            std::string kept = original.substr(0, starts[count]);
            while (kept.size() > starts[1] && IsSpace(kept.back())) kept.pop_back();
            return kept + kEllipsis;
        };
        // A single character would have to stay anyway, and the ellipsis would just make it
        // longer. The return also guarantees that starts[1] exists for the trim.
        if (characters <= 1) return text;
        // Begins one below the full count, since the whole text is already known not to fit. At
        // one character the search ends without measuring, so that form is returned even when it
        // is too wide.
        size_t kept = characters - 1;
        while (kept > 1 && !fits(shortened(kept))) --kept;
        return SString(shortened(kept));
    }

    // Keeps count characters from each end: "Resonance" with 2 gives "Re...ce", with 0 just "...".
    // Twice the count must not exceed the number of characters, or both parts would repeat some of
    // them.
    const auto candidate = [&](size_t count) {
        return original.substr(0, starts[count]) + "..." + original.substr(starts[characters - count]);
    };
    // The largest count accepted so far. Zero is taken without measuring, so the bare "..." comes
    // back when nothing longer fits.
    size_t lo = 0;
    // With fewer than four characters the search is skipped and the result is "...".
    if (characters >= 4)
    {
        // An upper bound that is not tried itself, as mid stays below it. For nine characters it
        // is 4: the search tries 2, then 3 if that fits, and ends with at most "Res...nce".
        size_t hi = characters / 2;
        do
        {
            const size_t mid = (lo + hi) / 2;
            const std::string tried = candidate(mid);
            const float width = static_cast<float>(GetTextExtent(SString(tried), font).width);
            if (width == maxWidth)
            {
                // An exact fit is the longest text that fits.
                lo = mid;
                break;
            }
            // Halves the span: lo stays on a count that fitted, or on 0, and hi on one that is too
            // wide or was never tried. Once they are neighbours, lo is the answer.
            if (width < maxWidth) lo = mid;
            else hi = mid;
        } while (lo + 1 < hi);
    }
    // Built again from lo, because the last candidate tried may have been one that was too wide.
    return SString(candidate(lo));
}

// The same shortening for an integer width, converted to float for the comparison with the
// measured one.
void GraphicsContext::ReduceStringToFillTextArea(int maxWidth, const SString& text, SString& result,
                                                 const VFont& font, eStringReductionAlgorithm algorithm)
{
    result = ReduceStringToFillTextArea(static_cast<float>(maxWidth), text, font, algorithm);
}

void GraphicsContext::ReduceStringToFillTextArea(float maxWidth, const SString& text, SString& result,
                                                 const VFont& font, eStringReductionAlgorithm algorithm)
{
    // The shortened text is complete before it is assigned, so result may be the same object as
    // text.
    result = ReduceStringToFillTextArea(maxWidth, text, font, algorithm);
}

// Caches.
void GraphicsContext::RemoveImageFromCache(VImage&) {}

void GraphicsContext::ClearAllCaches()
{
    // Drops paths and gradient maps; the layouts follow separately because ReleaseResources() on
    // its own leaves them alone.
    ReleaseResources();
    m_textLayouts.clear();
}

void GraphicsContext::SetShadowBrushColour() {}

} // namespace VCtrl
