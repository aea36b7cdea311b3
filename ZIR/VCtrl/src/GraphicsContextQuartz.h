#pragma once
// The one concrete graphics context. It draws with Cairo: a cairo_t over an
// image surface (the window's back buffer or an offscreen bitmap), y down,
// so after Initialize a unit is s device pixels and (x, y) lands at device
// (s·x, s·y). Positions get the integer offset added, sizes never; path
// operations translate by it inside a saved state instead. Shapes draw
// their shadow first while a shadow is active. Editor thread only.

#include "GraphicsContext.h"
#include "PlatformCairo.h"

typedef struct _PangoContext PangoContext;

#include <map>
#include <memory>
#include <vector>

namespace VCtrl {

class GraphicsContextQuartz : public GraphicsContext
{
public:
    // A gradient map's platform form: the stops in the direction they were
    // built for (linear fills forward, radial fills reversed).
    class Gradient : public PlatformGradient
    {
    public:
        Gradient(bool forward, const double* locations, const VFoundation::Platform::CairoColour* colours,
                 size_t count)
            : m_forward(forward), m_gradient(locations, colours, count)
        {
        }
        bool IsForward() const { return m_forward; }
        VFoundation::Platform::CairoGradient& Get() { return m_gradient; }

    private:
        bool m_forward;
        VFoundation::Platform::CairoGradient m_gradient;
    };

    GraphicsContextQuartz();
    ~GraphicsContextQuartz() override;

    // The platform context is a cairo_t (not owned, never referenced here);
    // without one nothing is initialised, window or not.
    void Initialize(void* platformContext, void* platformWindow, const TSize<int>& size,
                    float scalingFactor) override;
    // Forgets the cairo_t, leaving it as it was given; the layer cache stays.
    void Uninitialize() override;
    // Scales the current transformation by the factor.
    void SetScalingFactor(float factor) override;
    void BeginLayer(float alpha) override;
    void EndLayer(float alpha) override;
    bool SaveState() override;
    bool RestoreState() override;
    // A zero side clips nothing; at a non-integral scale the rectangle grows
    // by one unit on every side, so edges that fall between device pixels are
    // not cut. Lasts until the state is restored.
    bool BeginRectangularClipping(const GraphicsRect& rect) override;
    // False for an expired or empty handle. Lasts until the state is restored.
    bool BeginPathClipping(PathHandle path) override;
    bool EndPathClipping() override;
    void SetRotation(float degrees, const GraphicsPoint& centre) override;

    void DrawRect(const GraphicsRect& r, const SColour& c, float w, eLineStyle s) override;
    // Radius 1 or less strokes a plain rectangle.
    void DrawRoundedRect(const GraphicsRect& r, float radius, const SColour& c, float w, eLineStyle s) override;
    void DrawEllipse(const GraphicsRect& r, const SColour& c, float w, eLineStyle s) override;
    void DrawArc(const GraphicsRect& r, float start, float extent, bool clockwise, const SColour& c, float w,
                 eLineStyle s) override;
    void DrawLine(const GraphicsPoint& a, const GraphicsPoint& b, const SColour& c, float w, eLineStyle s) override;
    void DrawPolyLine(const std::vector<GraphicsPoint>& points, const SColour& c, float w, eLineStyle s) override;
    void DrawRectSolid(const GraphicsRect& r, const SColour& c) override;
    // Only a radius within 1e-6 of 0 fills a plain rectangle.
    void DrawRoundedRectSolid(const GraphicsRect& r, float radius, const SColour& c) override;
    void DrawEllipseSolid(const GraphicsRect& r, const SColour& c) override;
    void DrawPolyLineSolid(const std::vector<GraphicsPoint>& points, const SColour& c) override;
    void DrawRectLinearFill(const GraphicsRect& r, const GraphicsPoint& start, const GraphicsPoint& end,
                            MapHandle map) override;
    void DrawRectRadialFill(const GraphicsRect& r, const GraphicsPoint& centre, float radius,
                            const GraphicsPoint& endOffset, MapHandle map) override;
    void DrawRoundedRectLinearFill(const GraphicsRect& r, float radius, const GraphicsPoint& start,
                                   const GraphicsPoint& end, MapHandle map) override;
    void DrawRoundedRectRadialFill(const GraphicsRect& r, float radius, const GraphicsPoint& centre,
                                   float gradientRadius, const GraphicsPoint& endOffset, MapHandle map) override;
    void DrawEllipseLinearFill(const GraphicsRect& r, const GraphicsPoint& start, const GraphicsPoint& end,
                               MapHandle map) override;
    void DrawEllipseRadialFill(const GraphicsRect& r, const GraphicsPoint& centre, float radius,
                               const GraphicsPoint& endOffset, MapHandle map) override;
    void DrawPolyLineLinearFill(const std::vector<GraphicsPoint>& points, const GraphicsPoint& start,
                                const GraphicsPoint& end, MapHandle map) override;
    void DrawPolyLineRadialFill(const std::vector<GraphicsPoint>& points, const GraphicsPoint& centre, float radius,
                                const GraphicsPoint& endOffset, MapHandle map) override;

    // A new path in this context's list: the source under the transform.
    // Expired for an expired or empty source.
    PathHandle CreateTransformedGraphicsPath(PathHandle path, const GraphicsTransform& transform) override;
    // Does not test the colour's alpha.
    void DrawPath(PathHandle path, const SColour& c, float w, eLineStyle s) override;
    void DrawPathSolid(PathHandle path, const SColour& c) override;
    void DrawPathLinearFill(PathHandle path, const GraphicsPoint& start, const GraphicsPoint& end,
                            MapHandle map) override;
    void DrawPathRadialFill(PathHandle path, const GraphicsPoint& centre, float radius,
                            const GraphicsPoint& endOffset, MapHandle map) override;

    // Nothing when either size is 0 or less or the image has no pixels. The
    // destination's size is rounded up and clipped to; the source rectangle
    // of the image is stretched onto it. Alpha is clamped to 0..1.
    void DrawImage(VImage& image, const GraphicsRect& source, const GraphicsRect& dest, float alpha) override;
    // The whole image into dest + offset under the transform's matrix, which
    // acts on the coordinates after the offset is added.
    void DrawImage(VImage& image, const GraphicsRect& dest, const GraphicsTransform& transform,
                   float alpha) override;
    // Lays the text out again only when its LayoutString marked the layout.
    // Text that is not valid UTF-8, or a font without a platform font, draws
    // nothing and leaves the layout needing an update.
    void DrawText(LayoutString& text, const GraphicsPoint& at) override;
    TSize<int> GetTextExtent(const SString& text, const VFont& font) override;
    // The width and height the text takes in the font; (0, 0) for text that
    // is not valid UTF-8 or a font without a platform font. No context needed.
    static TSize<int> MeasureString(const SString& text, const VFont& font);
    // A drawing copy of the image, compatible with the target, in the layer
    // cache; nothing without a target or pixels.
    void MakePlatformImage(VImage& image);
    void RemoveImageFromCache(VImage& image) override;
    // The base's caches, then the laid-out lines.
    void ClearAllCaches() override;
    // Fill and stroke both take the shadow colour.
    void SetShadowBrushColour() override;

    // The shadows of the shapes, one copy per translation ("Blurred") or at
    // the first one ("Solid"). Rectangles, rounded rectangles and ellipses
    // grow by size × 0.1; poly-lines and paths scale by 1 + size × 0.005
    // about the centre of their box.
    void DrawSimpleSolidShadow(const GraphicsRect& r, EShadowMode mode, float radius);
    void DrawSimpleLineShadow(const GraphicsRect& r, EShadowMode mode, float radius, float width, eLineStyle style);
    void DrawPolyLineShadow(const std::vector<GraphicsPoint>& points, bool close, bool fill);
    // In the path's own coordinates (inside the path operation's offset).
    void DrawPathShadow(PathHandle path, bool fill);
    // A new path through the points moved by the offset, with a line back to
    // the first when closing.
    void AddPolyLineToContext(const std::vector<GraphicsPoint>& points, bool close);
    // Locations are the positions (forward) or 1 - position.
    std::unique_ptr<Gradient> GetGradientForColourArray(const StopList& stops, bool forward);

    // The affine matrix of a transform, its steps applied in list order.
    static VFoundation::Platform::CairoMatrix MatrixOf(const GraphicsTransform& transform);

    // What tests look at: every fill, stroke, clip, gradient and layer.
    void SetTrace(std::vector<VFoundation::Platform::CairoTraceEntry>* trace) { m_cairo.SetTrace(trace); }
    const VFoundation::Platform::CairoContext& GetPlatformContext() const { return m_cairo; }
    size_t GetLocationBufferSize() const { return m_locations.size(); }
    // How many drawing copies of images and text layouts this context made.
    size_t GetLayerCacheSize() const { return m_layerCache.size(); }
    long GetLayerCopies() const { return m_layerCopies; }
    long GetTextLayoutBuilds() const { return m_textLayoutBuilds; }
    // How many of those builds laid a line out anew rather than taking one
    // this context had laid out for the same font and text.
    long GetTextLineShapes() const { return m_textLineShapes; }

    using GraphicsContext::BeginPathClipping;
    using GraphicsContext::DrawArc;
    using GraphicsContext::DrawEllipse;
    using GraphicsContext::DrawEllipseLinearFill;
    using GraphicsContext::DrawEllipseRadialFill;
    using GraphicsContext::DrawEllipseSolid;
    using GraphicsContext::DrawImage;
    using GraphicsContext::DrawLine;
    using GraphicsContext::DrawPath;
    using GraphicsContext::DrawPathLinearFill;
    using GraphicsContext::DrawPathRadialFill;
    using GraphicsContext::DrawPathSolid;
    using GraphicsContext::DrawPolyLine;
    using GraphicsContext::DrawPolyLineLinearFill;
    using GraphicsContext::DrawPolyLineRadialFill;
    using GraphicsContext::DrawPolyLineSolid;
    using GraphicsContext::DrawRect;
    using GraphicsContext::DrawRectLinearFill;
    using GraphicsContext::DrawRectRadialFill;
    using GraphicsContext::DrawRectSolid;
    using GraphicsContext::DrawRoundedRect;
    using GraphicsContext::DrawRoundedRectLinearFill;
    using GraphicsContext::DrawRoundedRectRadialFill;
    using GraphicsContext::DrawRoundedRectSolid;
    using GraphicsContext::DrawText;

private:
    void StrokeSetup(float width, eLineStyle style);
    // How many shadow copies the current shadow makes.
    size_t ShadowCopies() const;
    void AddShadowShape(const GraphicsRect& r, EShadowMode mode, float radius, const GraphicsPoint& translation);
    // The rounded outline of a rectangle already moved by the offset.
    void AddRoundedOutline(const GraphicsRect& r, float radius);
    // The map's gradient, rebuilt when the map needs it or was built for the
    // other direction; null for an expired map.
    VFoundation::Platform::CairoGradient* UpdatedGradient(const MapHandle& map, bool forward);
    // A gradient's geometry: linear from a to b, or radial from the circle
    // (a, radius) to the point a + b.
    struct GradientFill
    {
        bool linear = true;
        GraphicsPoint a;
        GraphicsPoint b;
        float radius = 0.0f;
    };
    // Fills the current path with the gradient placed at its geometry moved by (dx, dy).
    void FillCurrentPath(VFoundation::Platform::CairoGradient& gradient, const GradientFill& fill, float dx, float dy);
    // A shape's gradient fill: the shadow first, then the shape traced and
    // filled inside its own state scope, so its clip never leaks.
    template <typename Shadow, typename Trace>
    void FillShapeWithGradient(const MapHandle& map, const GradientFill& fill, Shadow&& shadow, Trace&& trace);
    // The layer for the image, made on first use; null when none can be.
    cairo_surface_t* LayerFor(VImage& image);
    // Draws the layer stretched into the rectangle (current user units);
    // padding repeats the edge pixels, for draws that are clipped.
    void PaintLayer(cairo_surface_t* layer, const VImage& image, double x, double y, double width, double height,
                    float alpha, bool padEdges);
    // Makes the text's platform line and font; false when it cannot.
    bool UpdateTextLayout(LayoutString& text, TextLayout& layout);
    float OffsetX() const { return static_cast<float>(GetOffset().x); }
    float OffsetY() const { return static_cast<float>(GetOffset().y); }

    VFoundation::Platform::CairoContext m_cairo;
    std::vector<double> m_locations;
    std::vector<VFoundation::Platform::CairoColour> m_colours;
    // Platform image to its drawing copy; each key holds a reference.
    std::map<cairo_surface_t*, cairo_surface_t*> m_layerCache;
    long m_layerCopies = 0;
    long m_textLayoutBuilds = 0;
    long m_textLineShapes = 0;
    // Laid-out lines by font and text, shared by the layouts that show them.
    struct TextLineCache;
    std::unique_ptr<TextLineCache> m_textLines;
    // Text is laid out in these (72 dpi; with and without smoothing), made on
    // first use and unreferenced with the context.
    PangoContext* m_textContext = nullptr;
    PangoContext* m_roughTextContext = nullptr;
};

} // namespace VCtrl
