/*
 * Draws shapes, gradients and paths through the Cairo wrapper m_cairo. A typical call returns
 * early on a transparent colour, draws the shadow copies, sets its own colour, builds the path and
 * then strokes or fills it; the colour has to follow the shadow, which overwrites both brush
 * colours. Rectangles, ellipses, arcs, lines and polygons get the context offset added to their
 * coordinates, while the path calls translate the matrix inside a scoped state. Gradient fills
 * share one template that resolves the gradient, draws the shadow, traces the shape and fills it.
 */
#include "GraphicsContextQuartz.h"
#include "GraphicsContextTextLines.h"

#include "GraphicsContextScopes.h"

#include <cairo.h>
#include <glib-object.h>

#include <algorithm>
#include <cmath>

namespace VCtrl {

namespace P = VFoundation::Platform;

namespace {

constexpr float kPi = 3.1415927f;
// Alternating drawn and skipped lengths: four units on, two off. They are passed on unchanged
// whatever the line width.
constexpr double kDashed[] = {4.0, 2.0};
constexpr double kDotted[] = {2.0, 2.0};

P::CairoColour Colour(const SColour& c)
{
    return {c.fRed(), c.fGreen(), c.fBlue(), c.fAlpha()};
}

bool IsTransparent(const SColour& c)
{
    return c.iAlpha() == 0;
}

GraphicsRect Moved(const GraphicsRect& r, float dx, float dy)
{
    return {r.x + dx, r.y + dy, r.width, r.height};
}

// Pushes each side out by the same amount and keeps the centre: {10, 10, 20, 20} grown by 2
// becomes {8, 8, 24, 24}.
GraphicsRect Grown(const GraphicsRect& r, float by)
{
    return {r.x - by, r.y - by, r.width + 2.0f * by, r.height + 2.0f * by};
}

// Maps p to scale · (p − centre) + centre + translation.
P::CairoMatrix ShadowMatrix(double scale, double cx, double cy, const GraphicsPoint& t)
{
    P::CairoMatrix m = P::CairoMatrix::Scaling(scale, scale);
    // Keeps the centre fixed apart from the translation: with scale 1.02 and cx 100, x0 is -2 +
    // t.x, so x = 100 lands on 100 + t.x.
    m.x0 = cx - scale * cx + t.x;
    m.y0 = cy - scale * cy + t.y;
    return m;
}

// The callers hand this to Grown, so it widens the shadow: a size of 5 pushes each side out by
// 0.5.
float ShadowInset(const ShadowMap& shadow)
{
    return shadow.GetSize() * 0.1f;
}

// Polygon and path shadows are enlarged by a factor about their centre instead of side by side. A
// size of 4 gives 1 + 4 * 0.005 = 1.02.
double ShadowScale(const ShadowMap& shadow)
{
    return 1.0 + static_cast<double>(shadow.GetSize()) * 0.02 * 0.25;
}

} // namespace

GraphicsContextQuartz::GraphicsContextQuartz()
{
    EnterContextList();
}

GraphicsContextQuartz::~GraphicsContextQuartz()
{
    LeaveContextList();
    // The cache holds a reference to the key surface as well as to the layer, so both are dropped,
    // as in RemoveImageFromCache.
    for (auto& [image, layer] : m_layerCache)
    {
        cairo_surface_destroy(layer);
        cairo_surface_destroy(image);
    }
    m_layerCache.clear();
    // The layouts hold their Pango context; they go before it does.
    m_textLayouts.clear();
    m_textLines.reset();
    if (m_textContext) g_object_unref(m_textContext);
    if (m_roughTextContext) g_object_unref(m_roughTextContext);
    // Qualified because a virtual call in a destructor cannot reach a derived class; the name
    // shows which version runs.
    GraphicsContextQuartz::Uninitialize();
}

void GraphicsContextQuartz::Initialize(void* platformContext, void* platformWindow, const TSize<int>& size,
                                       float scalingFactor)
{
    SetContextSize(size);
    // With a null context the size is still recorded, but nothing is attached and neither the
    // scaling nor the base initialisation runs.
    if (!platformContext) return;
    m_cairo.Attach(static_cast<cairo_t*>(platformContext));
    // Has to follow Attach, since it scales the matrix of the attached Cairo context.
    GraphicsContextQuartz::SetScalingFactor(scalingFactor);
    GraphicsContext::Initialize(platformContext, platformWindow, size, scalingFactor);
}

void GraphicsContextQuartz::Uninitialize()
{
    m_cairo.Detach();
    GraphicsContext::Uninitialize();
}

void GraphicsContextQuartz::SetScalingFactor(float factor)
{
    GraphicsContext::SetScalingFactor(factor);
    // Works on the current matrix, so shapes drawn afterwards are given in unscaled units.
    m_cairo.Scale(factor, factor);
}

// Ignores its alpha; the group is blended with the one passed to EndLayer, so each BeginLayer
// needs its EndLayer.
void GraphicsContextQuartz::BeginLayer(float)
{
    m_cairo.BeginGroup();
}

void GraphicsContextQuartz::EndLayer(float alpha)
{
    // Alpha is limited to 0..1, so 1.5 blends as fully opaque.
    m_cairo.EndGroup(std::clamp(alpha, 0.0f, 1.0f));
}

bool GraphicsContextQuartz::SaveState()
{
    m_cairo.Save();
    return true;
}

// Pops what the matching SaveState pushed, which also undoes clips, matrix changes, colours and
// line settings made in between. Calls must be balanced.
bool GraphicsContextQuartz::RestoreState()
{
    m_cairo.Restore();
    return true;
}

bool GraphicsContextQuartz::BeginRectangularClipping(const GraphicsRect& rect)
{
    // A rect without width or height leaves the clip as it is and still reports success.
    if (rect.width == 0.0f || rect.height == 0.0f) return true;
    GraphicsRect r = rect;
    const float scale = GetScalingFactor();
    // At a fractional scale such as 1.5 the edges can fall inside a device pixel, so the clip gets
    // one unit of slack on each side. At 2.0 the difference is 0 and the rect is used as given.
    if (std::fabs(std::floor(scale) - scale) >= 0.000001f) r = Grown(r, 1.0f);
    r = Moved(r, OffsetX(), OffsetY());
    m_cairo.NewPath();
    m_cairo.Rect(r.x, r.y, r.width, r.height);
    // Cairo intersects this with the clip already in force, so nested calls can only narrow it.
    // Restoring an earlier saved state brings the wider clip back.
    m_cairo.Clip();
    return true;
}

bool GraphicsContextQuartz::BeginPathClipping(PathHandle path)
{
    const auto source = path.lock();
    // False tells the caller that no clip was set, because the handle has expired or holds no
    // platform path.
    if (!source || !source->GetPlatformPath()) return false;
    m_cairo.NewPath();
    // The offset goes into a translated copy, so neither the shared path nor the matrix changes.
    m_cairo.AppendPath(source->GetPlatformPath()->Translated(OffsetX(), OffsetY()));
    m_cairo.Clip();
    return true;
}

// Leaves the clip in place; it goes away when the state saved before BeginPathClipping is
// restored.
bool GraphicsContextQuartz::EndPathClipping()
{
    return true;
}

// Turns everything drawn afterwards about the centre, until the state is restored. The centre is
// moved to the origin, the rotation applied and the move undone, so the centre itself stays put:
// at 90 degrees about (50, 50), the point (60, 50) goes to (50, 60).
void GraphicsContextQuartz::SetRotation(float degrees, const GraphicsPoint& centre)
{
    const double cx = static_cast<double>(OffsetX() + centre.x);
    const double cy = static_cast<double>(OffsetY() + centre.y);
    m_cairo.Translate(cx, cy);
    m_cairo.Rotate(static_cast<double>(degrees * kPi / 180.0f));
    m_cairo.Translate(-cx, -cy);
}

// Sets width, cap and dash for the strokes that follow. Callers without a scoped state put the
// width back to 1.0 when done, but the dash stays until a later call changes it.
void GraphicsContextQuartz::StrokeSetup(float width, eLineStyle style)
{
    m_cairo.SetLineWidth(width);
    m_cairo.SetButtCap();
    switch (style)
    {
    // A pattern of no entries turns dashing off, which is needed after a dashed or dotted line.
    case kLineStyleSolid: m_cairo.SetDash(nullptr, 0, 0.0); break;
    case kLineStyleDashed: m_cairo.SetDash(kDashed, 2, 0.0); break;
    case kLineStyleDotted: m_cairo.SetDash(kDotted, 2, 0.0); break;
    default: break; // any other style keeps the dash as it was
    }
}

// Says how many translations the shadow loops walk through. A Solid shadow uses the first one
// alone; with three translations it gives 1 and another style gives 3. With none it is 0, which
// keeps the loops from indexing an empty list.
size_t GraphicsContextQuartz::ShadowCopies() const
{
    const ShadowMap& shadow = GetCurrentShadow();
    if (shadow.GetTranslations().empty()) return 0;
    return shadow.GetStyle() == ShadowMap::Solid ? 1 : shadow.GetTranslations().size();
}

// Sets both brushes because the same shadow helpers serve fills and strokes. The caller must set
// its own colour afterwards, or the shape would come out in the shadow's.
void GraphicsContextQuartz::SetShadowBrushColour()
{
    const P::CairoColour colour = Colour(GetCurrentShadow().GetShadowColour());
    m_cairo.SetFillColour(colour);
    m_cairo.SetStrokeColour(colour);
}

// Replaces the current path with the outline and leaves the stroke or fill to the caller. The
// edges are sorted first, so a negative width or height describes the same box.
void GraphicsContextQuartz::AddRoundedOutline(const GraphicsRect& r, float radius)
{
    // Each corner is the arc that meets both of its sides, as far as the
    // sides allow: a radius beyond half a side would fold the outline.
    const double minX = std::min(r.x, r.x + r.width);
    const double maxX = std::max(r.x, r.x + r.width);
    const double minY = std::min(r.y, r.y + r.height);
    const double maxY = std::max(r.y, r.y + r.height);
    // For a box of 100 by 20 and a radius of 15 this gives min(15, 50, 10) = 10, which makes the
    // short sides half circles.
    const double rho = std::min({static_cast<double>(radius), (maxX - minX) / 2.0, (maxY - minY) / 2.0});
    const double midY = (minY + maxY) / 2.0;
    const double pi = kPi;
    m_cairo.NewPath();
    m_cairo.MoveTo(minX, midY);
    // Written as a negation so that a NaN radius ends up here too, along with zero or negative
    // radii and boxes without area.
    if (!(rho > 0.0))
    {
        m_cairo.Rect(minX, minY, maxX - minX, maxY - minY);
        return;
    }
    // Cairo joins the current point to the start of an arc with a straight line. Starting halfway
    // up the left side therefore yields all four sides without a LineTo of their own, and
    // ClosePath draws the last half side.
    m_cairo.Arc(minX + rho, minY + rho, rho, pi, 1.5 * pi, true);
    m_cairo.Arc(maxX - rho, minY + rho, rho, 1.5 * pi, 2.0 * pi, true);
    m_cairo.Arc(maxX - rho, maxY - rho, rho, 0.0, 0.5 * pi, true);
    m_cairo.Arc(minX + rho, maxY - rho, rho, 0.5 * pi, pi, true);
    m_cairo.ClosePath();
}

// Builds one shadow copy as the current path, ready to fill or stroke. The radius matters for
// rounded rects only, which is why callers pass 1.0f for the other modes.
void GraphicsContextQuartz::AddShadowShape(const GraphicsRect& r, EShadowMode mode, float radius,
                                           const GraphicsPoint& translation)
{
    // With no offset, a translation of (2, 2) and a shadow size of 10, {0, 0, 100, 50} becomes {2,
    // 2, 100, 50} and then {1, 1, 102, 52}. The corner radius is not enlarged.
    const GraphicsRect g =
        Grown(Moved(r, OffsetX() + translation.x, OffsetY() + translation.y), ShadowInset(GetCurrentShadow()));
    switch (mode)
    {
    case kShadowRoundedRect: AddRoundedOutline(g, radius); break;
    case kShadowEllipse:
        m_cairo.NewPath();
        m_cairo.Ellipse(g.x, g.y, g.width, g.height);
        break;
    // Shares the default, so an unknown mode casts a rectangular shadow.
    case kShadowRect:
    default:
        m_cairo.NewPath();
        m_cairo.Rect(g.x, g.y, g.width, g.height);
        break;
    }
}

void GraphicsContextQuartz::DrawSimpleSolidShadow(const GraphicsRect& r, EShadowMode mode, float radius)
{
    if (!IsShadowActive()) return;
    SetShadowBrushColour();
    const size_t copies = ShadowCopies();
    for (size_t i = 0; i < copies; ++i)
    {
        // The shape is built again for each copy because Cairo's fill clears the current path.
        AddShadowShape(r, mode, radius, GetCurrentShadow().GetTranslations()[i]);
        m_cairo.Fill();
    }
}

// Stroked counterpart of DrawSimpleSolidShadow. It makes its own stroke settings, so it does not
// rely on what the caller has set.
void GraphicsContextQuartz::DrawSimpleLineShadow(const GraphicsRect& r, EShadowMode mode, float radius, float width,
                                                 eLineStyle style)
{
    if (!IsShadowActive()) return;
    SetShadowBrushColour();
    StrokeSetup(width, style);
    const size_t copies = ShadowCopies();
    for (size_t i = 0; i < copies; ++i)
    {
        AddShadowShape(r, mode, radius, GetCurrentShadow().GetTranslations()[i]);
        m_cairo.Stroke();
    }
    // Does not bring back the caller's width, so outline methods run StrokeSetup after this call
    // and not just before it.
    m_cairo.SetLineWidth(1.0);
}

void GraphicsContextQuartz::AddPolyLineToContext(const std::vector<GraphicsPoint>& points, bool close)
{
    // Comes before the empty test so that an empty list leaves an empty path and not the remains
    // of an earlier one.
    m_cairo.NewPath();
    if (points.empty()) return;
    const float ox = OffsetX();
    const float oy = OffsetY();
    m_cairo.MoveTo(points[0].x + ox, points[0].y + oy);
    for (size_t i = 1; i < points.size(); ++i) m_cairo.LineTo(points[i].x + ox, points[i].y + oy);
    // Returns to the first point with a plain line and no ClosePath, so a stroke would cap both
    // ends there instead of joining them.
    if (close) m_cairo.LineTo(points[0].x + ox, points[0].y + oy);
}

// Strokes with the width and dash already in force, so the caller runs StrokeSetup first. The
// points are taken without the context offset, which AddPolyLineToContext adds.
void GraphicsContextQuartz::DrawPolyLineShadow(const std::vector<GraphicsPoint>& points, bool close, bool fill)
{
    if (!IsShadowActive() || points.empty()) return;
    SetShadowBrushColour();
    // Seeded from the first point, which is why an empty list has to be turned away above.
    float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (const GraphicsPoint& p : points)
    {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // The copies are drawn at the offset, so the centre is taken there too.
    const double cx = static_cast<double>(minX + std::fabs(maxX - minX) / 2.0f + OffsetX());
    const double cy = static_cast<double>(minY + std::fabs(maxY - minY) / 2.0f + OffsetY());
    const double scale = ShadowScale(GetCurrentShadow());
    const size_t copies = ShadowCopies();
    for (size_t i = 0; i < copies; ++i)
    {
        // Each copy gets its own saved state; without it the scales and translations of successive
        // copies would pile up.
        m_cairo.Save();
        m_cairo.Transform(ShadowMatrix(scale, cx, cy, GetCurrentShadow().GetTranslations()[i]));
        AddPolyLineToContext(points, close);
        if (fill) m_cairo.Fill();
        else m_cairo.Stroke();
        m_cairo.Restore();
    }
}

// Expects a matrix already translated by the context offset, as the path drawing methods leave it.
// The centre is therefore taken without the offset, unlike in DrawPolyLineShadow.
void GraphicsContextQuartz::DrawPathShadow(PathHandle path, bool fill)
{
    if (!IsShadowActive()) return;
    const auto source = path.lock();
    if (!source || !source->GetPlatformPath()) return;
    SetShadowBrushColour();
    const GraphicsRect box = source->GetBoundingRect();
    const double cx = static_cast<double>(box.x + box.width / 2.0f);
    const double cy = static_cast<double>(box.y + box.height / 2.0f);
    const double scale = ShadowScale(GetCurrentShadow());
    const size_t copies = ShadowCopies();
    for (size_t i = 0; i < copies; ++i)
    {
        m_cairo.Save();
        m_cairo.NewPath();
        m_cairo.Transform(ShadowMatrix(scale, cx, cy, GetCurrentShadow().GetTranslations()[i]));
        // Has to come after Transform, because Cairo converts points with the matrix in force when
        // they are added to the path.
        m_cairo.AppendPath(*source->GetPlatformPath());
        if (fill) m_cairo.Fill();
        else m_cairo.Stroke();
        m_cairo.Restore();
    }
}

// Outlines.
void GraphicsContextQuartz::DrawRect(const GraphicsRect& r, const SColour& c, float w, eLineStyle s)
{
    // Tested before the shadow, so a fully transparent shape casts none either.
    if (IsTransparent(c)) return;
    DrawSimpleLineShadow(r, kShadowRect, 1.0f, w, s);
    m_cairo.SetStrokeColour(Colour(c));
    // Needed even though the shadow was given the same values: an active shadow leaves the width
    // at 1.0.
    StrokeSetup(w, s);
    const GraphicsRect R = Moved(r, OffsetX(), OffsetY());
    m_cairo.NewPath();
    m_cairo.Rect(R.x, R.y, R.width, R.height);
    m_cairo.Stroke();
    m_cairo.SetLineWidth(1.0);
}

void GraphicsContextQuartz::DrawRoundedRect(const GraphicsRect& r, float radius, const SColour& c, float w,
                                            eLineStyle s)
{
    // Outlines with a radius up to 1 get square corners, whereas DrawRoundedRectSolid still rounds
    // a radius of 0.5.
    if (radius <= 1.0f)
    {
        DrawRect(r, c, w, s);
        return;
    }
    if (IsTransparent(c)) return;
    DrawSimpleLineShadow(r, kShadowRoundedRect, radius, w, s);
    m_cairo.SetStrokeColour(Colour(c));
    StrokeSetup(w, s);
    AddRoundedOutline(Moved(r, OffsetX(), OffsetY()), radius);
    m_cairo.Stroke();
    m_cairo.SetLineWidth(1.0);
    m_cairo.NewPath();
}

void GraphicsContextQuartz::DrawEllipse(const GraphicsRect& r, const SColour& c, float w, eLineStyle s)
{
    if (IsTransparent(c)) return;
    DrawSimpleLineShadow(r, kShadowEllipse, 1.0f, w, s);
    m_cairo.SetStrokeColour(Colour(c));
    StrokeSetup(w, s);
    const GraphicsRect R = Moved(r, OffsetX(), OffsetY());
    m_cairo.NewPath();
    m_cairo.Ellipse(R.x, R.y, R.width, R.height);
    m_cairo.Stroke();
    m_cairo.SetLineWidth(1.0);
}

// Takes start and extent in degrees and draws part of a circle centred in the rect. The shadow
// copies reuse the same angles.
void GraphicsContextQuartz::DrawArc(const GraphicsRect& r, float start, float extent, bool clockwise,
                                    const SColour& c, float w, eLineStyle s)
{
    if (IsTransparent(c)) return;
    // Once is enough here, since the shadow loop below changes the stroke colour but not the width
    // or dash.
    StrokeSetup(w, s);
    float end = start + extent;
    if (!clockwise)
    {
        // Counter-clockwise the extent is subtracted: start 30 and extent 90 give -60, which is
        // brought round to 300.
        end = start - extent;
        if (end < 0.0f) end += 360.0f;
    }
    const double from = static_cast<double>(start * kPi / 180.0f);
    const double to = static_cast<double>(end * kPi / 180.0f);
    if (IsShadowActive())
    {
        SetShadowBrushColour();
        const float inset = ShadowInset(GetCurrentShadow());
        const size_t copies = ShadowCopies();
        for (size_t i = 0; i < copies; ++i)
        {
            const GraphicsPoint& t = GetCurrentShadow().GetTranslations()[i];
            // Growing the rect by the inset makes the shadow arc's radius larger by that same
            // amount, as the radius is half the longer side.
            const GraphicsRect g = Grown(Moved(r, OffsetX() + t.x, OffsetY() + t.y), inset);
            m_cairo.NewPath();
            m_cairo.Arc(g.x + g.width / 2.0f, g.y + g.height / 2.0f, std::max(g.width / 2.0f, g.height / 2.0f), from,
                        to, clockwise);
            m_cairo.Stroke();
        }
    }
    m_cairo.SetStrokeColour(Colour(c));
    m_cairo.NewPath();
    // The radius is half the longer side, so a 40 by 20 rect gives a circle of radius 20 and not
    // an ellipse.
    m_cairo.Arc(OffsetX() + r.x + r.width / 2.0f, OffsetY() + r.y + r.height / 2.0f,
                std::max(r.width / 2.0f, r.height / 2.0f), from, to, clockwise);
    m_cairo.Stroke();
    m_cairo.SetLineWidth(1.0);
}

void GraphicsContextQuartz::DrawLine(const GraphicsPoint& a, const GraphicsPoint& b, const SColour& c, float w,
                                     eLineStyle s)
{
    if (IsTransparent(c)) return;
    StrokeSetup(w, s);
    const float ox = OffsetX();
    const float oy = OffsetY();
    if (IsShadowActive())
    {
        SetShadowBrushColour();
        const size_t copies = ShadowCopies();
        for (size_t i = 0; i < copies; ++i)
        {
            // Line shadows are shifted by the translation but not enlarged, so the shadow's size
            // has no effect on them.
            const GraphicsPoint& t = GetCurrentShadow().GetTranslations()[i];
            m_cairo.NewPath();
            m_cairo.MoveTo(a.x + t.x + ox, a.y + t.y + oy);
            m_cairo.LineTo(b.x + t.x + ox, b.y + t.y + oy);
            m_cairo.Stroke();
        }
    }
    m_cairo.SetStrokeColour(Colour(c));
    m_cairo.NewPath();
    m_cairo.MoveTo(a.x + ox, a.y + oy);
    m_cairo.LineTo(b.x + ox, b.y + oy);
    m_cairo.Stroke();
    m_cairo.SetLineWidth(1.0);
}

void GraphicsContextQuartz::DrawPolyLine(const std::vector<GraphicsPoint>& points, const SColour& c, float w,
                                         eLineStyle s)
{
    if (IsTransparent(c) || points.empty()) return;
    // Has to come before the shadow, which strokes with these settings and leaves them in place
    // for the line itself.
    StrokeSetup(w, s);
    DrawPolyLineShadow(points, false, false);
    m_cairo.SetStrokeColour(Colour(c));
    AddPolyLineToContext(points, false);
    m_cairo.Stroke();
    m_cairo.SetLineWidth(1.0);
}

// Solids.
void GraphicsContextQuartz::DrawRectSolid(const GraphicsRect& r, const SColour& c)
{
    if (IsTransparent(c)) return;
    DrawSimpleSolidShadow(r, kShadowRect, 1.0f);
    m_cairo.SetFillColour(Colour(c));
    const GraphicsRect R = Moved(r, OffsetX(), OffsetY());
    m_cairo.NewPath();
    m_cairo.Rect(R.x, R.y, R.width, R.height);
    m_cairo.Fill();
}

void GraphicsContextQuartz::DrawRoundedRectSolid(const GraphicsRect& r, float radius, const SColour& c)
{
    // The fallback casts the rectangular shadow as well, so it must be taken before anything is
    // drawn here.
    if (std::fabs(radius) <= 0.000001f)
    {
        DrawRectSolid(r, c);
        return;
    }
    if (IsTransparent(c)) return;
    DrawSimpleSolidShadow(r, kShadowRoundedRect, radius);
    m_cairo.SetFillColour(Colour(c));
    AddRoundedOutline(Moved(r, OffsetX(), OffsetY()), radius);
    m_cairo.Fill();
}

void GraphicsContextQuartz::DrawEllipseSolid(const GraphicsRect& r, const SColour& c)
{
    if (IsTransparent(c)) return;
    DrawSimpleSolidShadow(r, kShadowEllipse, 1.0f);
    m_cairo.SetFillColour(Colour(c));
    const GraphicsRect R = Moved(r, OffsetX(), OffsetY());
    m_cairo.NewPath();
    m_cairo.Ellipse(R.x, R.y, R.width, R.height);
    m_cairo.Fill();
}

void GraphicsContextQuartz::DrawPolyLineSolid(const std::vector<GraphicsPoint>& points, const SColour& c)
{
    if (IsTransparent(c) || points.empty()) return;
    // Closed and filled, to match the way the polygon itself is drawn below.
    DrawPolyLineShadow(points, true, true);
    m_cairo.SetFillColour(Colour(c));
    AddPolyLineToContext(points, true);
    m_cairo.Fill();
}

// Gradients.
std::unique_ptr<GraphicsContextQuartz::Gradient> GraphicsContextQuartz::GetGradientForColourArray(
    const StopList& stops, bool forward)
{
    // The buffers grow to the largest stop count seen and are reused.
    if (m_locations.size() < stops.size()) m_locations.resize(stops.size());
    if (m_colours.size() < stops.size()) m_colours.resize(stops.size());
    for (size_t i = 0; i < stops.size(); ++i)
    {
        const double position = static_cast<double>(stops[i].first);
        // When not forward the positions are mirrored while the colours keep their order: a stop
        // at 0.25 moves to 0.75.
        m_locations[i] = forward ? position : 1.0 - position;
        m_colours[i] = Colour(stops[i].second);
    }
    // The count is passed along because the buffers may be longer than this list and still hold
    // entries of an earlier one.
    return std::make_unique<Gradient>(forward, m_locations.data(), m_colours.data(), stops.size());
}

// Returns the gradient cached in the map, rebuilding it when the stops have changed or the
// direction differs. An expired handle gives null, and the callers then skip the fill. A map used
// in turn for linear and radial fills is rebuilt at each switch.
P::CairoGradient* GraphicsContextQuartz::UpdatedGradient(const MapHandle& handle, bool forward)
{
    const auto map = handle.lock();
    if (!map) return nullptr;
    // Null both when the map has no platform gradient yet and when it holds one of another type;
    // either way it is rebuilt.
    auto* gradient = dynamic_cast<Gradient*>(map->GetPlatformGradient().get());
    // A map built for a linear fill would turn a radial one inside out (and
    // the other way round), so the other direction rebuilds too.
    if (map->NeedsUpdate() || !gradient || gradient->IsForward() != forward)
    {
        map->SetPlatformGradient(GetGradientForColourArray(map->GetGradientStopPoints(), forward));
        // Read back from the map, which has taken ownership of the new gradient.
        gradient = dynamic_cast<Gradient*>(map->GetPlatformGradient().get());
    }
    // The map lives in a list of this context or with the caller for the
    // whole call, so the pointer stays valid while the fill draws.
    return gradient ? &gradient->Get() : nullptr;
}

// Fills the path that has already been traced. For a linear fill a and b are the start and end
// points; for a radial one a is the centre and b an offset from it, so a = (50, 50) and b = (10,
// 0) give (60, 50) as the second point. The radius is not shifted.
void GraphicsContextQuartz::FillCurrentPath(P::CairoGradient& gradient, const GradientFill& fill, float dx, float dy)
{
    if (fill.linear)
        m_cairo.FillLinear(gradient, fill.a.x + dx, fill.a.y + dy, fill.b.x + dx, fill.b.y + dy);
    else
        m_cairo.FillRadial(gradient, fill.a.x + dx, fill.a.y + dy, fill.radius, fill.a.x + fill.b.x + dx,
                           fill.a.y + fill.b.y + dy);
}

// Common course of the gradient fills for shapes: shadow draws the shadow copies, and trace must
// leave the shape as the current path. Both are called at most once, before this method returns,
// so the lambdas can capture by reference.
template <typename Shadow, typename Trace>
void GraphicsContextQuartz::FillShapeWithGradient(const MapHandle& map, const GradientFill& fill, Shadow&& shadow,
                                                  Trace&& trace)
{
    P::CairoGradient* gradient = UpdatedGradient(map, fill.linear);
    // Checked before the shadow, so an expired map draws nothing at all.
    if (!gradient) return;
    shadow();
    // Opened after the shadow, so it covers just the tracing and the gradient fill.
    GraphicsContextState state(*this);
    const float ox = OffsetX();
    const float oy = OffsetY();
    trace(ox, oy);
    FillCurrentPath(*gradient, fill, ox, oy);
}

void GraphicsContextQuartz::DrawRectLinearFill(const GraphicsRect& r, const GraphicsPoint& start,
                                               const GraphicsPoint& end, MapHandle map)
{
    FillShapeWithGradient(
        map, {true, start, end, 0.0f}, [&] { DrawSimpleSolidShadow(r, kShadowRect, 1.0f); },
        [&](float ox, float oy) {
            m_cairo.NewPath();
            m_cairo.Rect(r.x + ox, r.y + oy, r.width, r.height);
        });
}

// The rect bounds the painted area, while centre, radius and endOffset place the gradient
// independently of it.
void GraphicsContextQuartz::DrawRectRadialFill(const GraphicsRect& r, const GraphicsPoint& centre, float radius,
                                               const GraphicsPoint& endOffset, MapHandle map)
{
    FillShapeWithGradient(
        map, {false, centre, endOffset, radius}, [&] { DrawSimpleSolidShadow(r, kShadowRect, 1.0f); },
        [&](float ox, float oy) {
            m_cairo.NewPath();
            m_cairo.Rect(r.x + ox, r.y + oy, r.width, r.height);
        });
}

void GraphicsContextQuartz::DrawRoundedRectLinearFill(const GraphicsRect& r, float radius, const GraphicsPoint& start,
                                                      const GraphicsPoint& end, MapHandle map)
{
    // Zero and negative radii take the plain rectangle, whose shadow is square-cornered too.
    if (radius <= 0.000001f)
    {
        DrawRectLinearFill(r, start, end, std::move(map));
        return;
    }
    FillShapeWithGradient(
        map, {true, start, end, 0.0f}, [&] { DrawSimpleSolidShadow(r, kShadowRoundedRect, radius); },
        [&](float ox, float oy) { AddRoundedOutline(Moved(r, ox, oy), radius); });
}

// Takes two radii: radius rounds the corners and gradientRadius sizes the gradient. The
// plain-rectangle fallback needs the second one alone.
void GraphicsContextQuartz::DrawRoundedRectRadialFill(const GraphicsRect& r, float radius, const GraphicsPoint& centre,
                                                      float gradientRadius, const GraphicsPoint& endOffset,
                                                      MapHandle map)
{
    if (radius <= 0.000001f)
    {
        DrawRectRadialFill(r, centre, gradientRadius, endOffset, std::move(map));
        return;
    }
    FillShapeWithGradient(
        map, {false, centre, endOffset, gradientRadius},
        [&] { DrawSimpleSolidShadow(r, kShadowRoundedRect, radius); },
        [&](float ox, float oy) { AddRoundedOutline(Moved(r, ox, oy), radius); });
}

void GraphicsContextQuartz::DrawEllipseLinearFill(const GraphicsRect& r, const GraphicsPoint& start,
                                                  const GraphicsPoint& end, MapHandle map)
{
    FillShapeWithGradient(
        map, {true, start, end, 0.0f}, [&] { DrawSimpleSolidShadow(r, kShadowEllipse, 1.0f); },
        [&](float ox, float oy) {
            m_cairo.NewPath();
            m_cairo.Ellipse(r.x + ox, r.y + oy, r.width, r.height);
        });
}

void GraphicsContextQuartz::DrawEllipseRadialFill(const GraphicsRect& r, const GraphicsPoint& centre, float radius,
                                                  const GraphicsPoint& endOffset, MapHandle map)
{
    FillShapeWithGradient(
        map, {false, centre, endOffset, radius}, [&] { DrawSimpleSolidShadow(r, kShadowEllipse, 1.0f); },
        [&](float ox, float oy) {
            m_cairo.NewPath();
            m_cairo.Ellipse(r.x + ox, r.y + oy, r.width, r.height);
        });
}

void GraphicsContextQuartz::DrawPolyLineLinearFill(const std::vector<GraphicsPoint>& points,
                                                   const GraphicsPoint& start, const GraphicsPoint& end, MapHandle map)
{
    if (points.empty()) return;
    // The trace lambda ignores the offset it is given, because AddPolyLineToContext adds the
    // offset itself; using both would shift the polygon twice.
    FillShapeWithGradient(
        map, {true, start, end, 0.0f}, [&] { DrawPolyLineShadow(points, true, true); },
        [&](float, float) { AddPolyLineToContext(points, true); });
}

void GraphicsContextQuartz::DrawPolyLineRadialFill(const std::vector<GraphicsPoint>& points,
                                                   const GraphicsPoint& centre, float radius,
                                                   const GraphicsPoint& endOffset, MapHandle map)
{
    if (points.empty()) return;
    FillShapeWithGradient(
        map, {false, centre, endOffset, radius}, [&] { DrawPolyLineShadow(points, true, true); },
        [&](float, float) { AddPolyLineToContext(points, true); });
}

// Paths.
P::CairoMatrix GraphicsContextQuartz::MatrixOf(const GraphicsTransform& transform)
{
    // Collects the steps into one matrix; an empty list returns it as constructed. Order matters:
    // doubling about the origin and shifting by 10 takes x = 5 to 20 in one order and to 30 in the
    // other.
    P::CairoMatrix matrix;
    for (const GraphicsAffineTransform& step : transform.GetTransformList())
    {
        P::CairoMatrix m;
        const double cx = static_cast<double>(step.GetCenterPoint().x);
        const double cy = static_cast<double>(step.GetCenterPoint().y);
        switch (step.GetTransformType())
        {
        case GraphicsAffineTransform::kTransformRotation:
        {
            const double a = static_cast<double>(step.GetRotationInRadians());
            const double cosA = std::cos(a);
            const double sinA = std::sin(a);
            m.xx = cosA;
            m.yx = sinA;
            m.xy = -sinA;
            m.yy = cosA;
            // Chosen so that the centre maps to itself. For 90 degrees about (10, 0), x0 is 10 and
            // y0 is -10, and (10, 0) comes out as (10, 0).
            m.x0 = cx - cx * cosA + cy * sinA;
            m.y0 = cy - cx * sinA - cy * cosA;
            break;
        }
        case GraphicsAffineTransform::kTransformScaling:
        {
            const double sx = static_cast<double>(step.GetScaling().width);
            const double sy = static_cast<double>(step.GetScaling().height);
            m.xx = sx;
            m.yy = sy;
            // Keeps the centre fixed as well: a factor of 2 about 10 gives x0 = -10, so 10 stays
            // at 10 and 15 goes to 20.
            m.x0 = cx - sx * cx;
            m.y0 = cy - sy * cy;
            break;
        }
        case GraphicsAffineTransform::kTransformTranslation:
            m = P::CairoMatrix::Translation(step.GetOffset().x, step.GetOffset().y);
            break;
        // Skips the combining step below, so an unknown type has no effect on the result.
        default: continue;
        }
        matrix = matrix.Then(m);
    }
    return matrix;
}

GraphicsContext::PathHandle GraphicsContextQuartz::CreateTransformedGraphicsPath(PathHandle path,
                                                                                 const GraphicsTransform& transform)
{
    const auto source = path.lock();
    // An expired handle or a missing platform path gives an empty handle, which the drawing
    // methods here accept and ignore.
    if (!source || !source->GetPlatformPath()) return {};
    auto transformed = std::make_unique<P::CairoPath>(source->GetPlatformPath()->Transformed(MatrixOf(transform)));
    // The source stays unchanged. The context keeps the strong reference to the new path, and the
    // returned handle can be locked as long as that entry exists.
    m_paths.push_back(std::make_shared<GraphicsContextPath>(std::move(transformed)));
    return m_paths.back();
}

void GraphicsContextQuartz::DrawPath(PathHandle path, const SColour& c, float w, eLineStyle s)
{
    // Puts back the matrix, width and dash at every exit, the early return included, so the width
    // needs no reset at the end.
    GraphicsContextState state(*this);
    m_cairo.Translate(OffsetX(), OffsetY());
    const auto source = path.lock();
    if (!source || !source->GetPlatformPath()) return;
    // Goes before the shadow, which strokes the path copies with the current width and dash.
    StrokeSetup(w, s);
    DrawPathShadow(path, false);
    m_cairo.NewPath();
    m_cairo.SetStrokeColour(Colour(c));
    m_cairo.AppendPath(*source->GetPlatformPath());
    m_cairo.Stroke();
}

void GraphicsContextQuartz::DrawPathSolid(PathHandle path, const SColour& c)
{
    if (IsTransparent(c)) return;
    GraphicsContextState state(*this);
    m_cairo.Translate(OffsetX(), OffsetY());
    const auto source = path.lock();
    if (!source || !source->GetPlatformPath()) return;
    // Relies on the translation above, and sets the fill colour to the shadow's, so the real
    // colour follows it.
    DrawPathShadow(path, true);
    m_cairo.SetFillColour(Colour(c));
    m_cairo.NewPath();
    m_cairo.AppendPath(*source->GetPlatformPath());
    m_cairo.Fill();
}

void GraphicsContextQuartz::DrawPathLinearFill(PathHandle path, const GraphicsPoint& start, const GraphicsPoint& end,
                                               MapHandle map)
{
    GraphicsContextState state(*this);
    m_cairo.Translate(OffsetX(), OffsetY());
    const auto source = path.lock();
    if (!source || !source->GetPlatformPath()) return;
    // Does not depend on the gradient, so the shadow is drawn before the map is looked up.
    DrawPathShadow(path, true);
    P::CairoGradient* gradient = UpdatedGradient(map, true);
    if (!gradient) return;
    m_cairo.Save();
    m_cairo.NewPath();
    m_cairo.AppendPath(*source->GetPlatformPath());
    // The offset is zero because the matrix already carries it; the gradient points are in the
    // path's own coordinates.
    FillCurrentPath(*gradient, {true, start, end, 0.0f}, 0.0f, 0.0f);
    m_cairo.Restore();
}

void GraphicsContextQuartz::DrawPathRadialFill(PathHandle path, const GraphicsPoint& centre, float radius,
                                               const GraphicsPoint& endOffset, MapHandle map)
{
    GraphicsContextState state(*this);
    m_cairo.Translate(OffsetX(), OffsetY());
    const auto source = path.lock();
    if (!source || !source->GetPlatformPath()) return;
    DrawPathShadow(path, true);
    P::CairoGradient* gradient = UpdatedGradient(map, false);
    if (!gradient) return;
    m_cairo.Save();
    m_cairo.NewPath();
    m_cairo.AppendPath(*source->GetPlatformPath());
    // As in the linear case the matrix supplies the offset. The centre and endOffset are passed as
    // they are, and FillCurrentPath adds them together.
    FillCurrentPath(*gradient, {false, centre, endOffset, radius}, 0.0f, 0.0f);
    m_cairo.Restore();
}

// Drops the cached layer of one image, looked up by its platform surface; an image without an
// entry is left alone.
void GraphicsContextQuartz::RemoveImageFromCache(VImage& image)
{
    const auto found = m_layerCache.find(image.GetPlatformHandle());
    if (found == m_layerCache.end()) return;
    // Both references go before the erase, since the surfaces are reached through the entry.
    cairo_surface_destroy(found->second);
    cairo_surface_destroy(found->first);
    m_layerCache.erase(found);
}

} // namespace VCtrl
