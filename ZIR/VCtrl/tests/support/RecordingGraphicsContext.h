/*
 * Declares a value record of one drawing call and a GraphicsContext that collects such records. A
 * test hands the context to drawing code, reads the calls back through GetCalls, GetLog or
 * CallsNamed, and can use ClearLog between steps. The context also exposes the path, gradient map
 * and text layout lists it inherits, so a test can see what they hold after a draw. The using
 * declarations keep the base class's other overloads callable, since an override hides the
 * inherited functions of its name.
 */
#pragma once
// A concrete context that draws nothing and logs every primitive it is
// given with its exact arguments, so a drawing test draws and then compares
// one list of calls. Text extents come from a FixedWidthTextMeasure.

#include "FixedWidthTextMeasure.h"
#include "GraphicsContext.h"

#include <string>
#include <vector>

namespace VCtrl::TestSupport {

// Holds no handle to the context, so a copy can outlive it. Which parts are filled depends on the
// primitive: outlines set the stroke fields, gradients the stops, and DrawText the text.
struct RecordedCall
{
    // The method's name, except that the DrawImage overload taking a transform is stored as
    // DrawImageTransformed.
    std::string name;
    // Numbers in the order the primitive's override lists them, a rectangle being x, y, width,
    // height. Flags, alignments and path positions are stored as floats too.
    std::vector<float> args;
    // One colour for outlines, solid fills and text; empty for gradients, whose colours are in
    // stops.
    std::vector<SColour> colours;
    // Tells a stroke of width 0 from no stroke at all; lineWidth and lineStyle mean something only
    // when this is true.
    bool stroked = false;
    float lineWidth = 0.0f;
    int lineStyle = 0;
    // A copy taken during the call; empty also when the map had already expired.
    GradientMap::StopList stops;
    std::string text;
    int depth = 0; // SaveState depth when the call came

    // name(args) then, where present, colours, stroke, stops and text;
    // floats in their shortest exact form.
    std::string ToString() const;
};

// Needed here because CallsNamed takes the class by reference before its definition.
class RecordingGraphicsContext;

// The recorded calls of one primitive, in order.
std::vector<RecordedCall> CallsNamed(const RecordingGraphicsContext& context, const std::string& name);

class RecordingGraphicsContext : public GraphicsContext
{
public:
    explicit RecordingGraphicsContext(FixedWidthTextMeasure measure = FixedWidthTextMeasure());
    ~RecordingGraphicsContext() override;

    // A reference to the live log: later drawing adds to it and ClearLog empties it, so copy what
    // must be kept.
    const std::vector<RecordedCall>& GetCalls() const { return m_calls; }
    std::vector<std::string> GetLog() const;
    // Drops the calls only. State depth, measure count and last map carry on, so after clearing
    // inside one SaveState the next call is still logged at depth 1.
    void ClearLog() { m_calls.clear(); }
    // Returns to its earlier value when saves and restores balance, so it is 0 after a balanced
    // drawing that began at 0.
    int GetStateDepth() const { return m_depth; }
    // Counts GetTextExtent calls, which do not appear in the log.
    int GetMeasureCount() const { return m_measureCount; }
    void ResetMeasureCount() { m_measureCount = 0; }
    // The map of the last gradient primitive, and whether it was in this
    // context's list during the call.
    const std::weak_ptr<GradientMap>& GetLastMap() const { return m_lastMap; }
    bool WasLastMapListed() const { return m_lastMapListed; }

    // This list and the two below hold shared pointers, while the path and map handles passed to
    // drawing calls are weak; an entry leaving its list can therefore expire the handle.
    const std::vector<std::shared_ptr<GraphicsContextPath>>& GetPaths() const { return m_paths; }
    const std::vector<std::shared_ptr<GradientMap>>& GetGradientMaps() const { return m_gradientMaps; }
    const std::vector<std::shared_ptr<TextLayout>>& GetTextLayouts() const { return m_textLayouts; }
    // What a back end does when it lays a string out.
    std::weak_ptr<TextLayout> AddTextLayout();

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

    void Initialize(void* platformContext, void* platformWindow, const TSize<int>& size,
                    float scalingFactor) override;
    void BeginLayer(float alpha) override;
    void EndLayer(float alpha) override;
    // This and the other overrides that return bool report success in every case, so a caller that
    // tests the result goes on as normal.
    bool SaveState() override;
    bool RestoreState() override;
    bool BeginRectangularClipping(const GraphicsRect& rect) override;
    bool EndRectangularClipping() override;
    bool BeginPathClipping(PathHandle path) override;
    bool EndPathClipping() override;
    void BeginShadow(const ShadowMap& map) override;
    void EndShadow() override;
    void SetRotation(float degrees, const GraphicsPoint& centre) override;

    void DrawImage(VImage& image, const GraphicsRect& source, const GraphicsRect& dest, float alpha) override;
    void DrawImage(VImage& image, const GraphicsRect& dest, const GraphicsTransform& transform, float alpha) override;
    void DrawRect(const GraphicsRect& r, const SColour& c, float w, eLineStyle s) override;
    void DrawRoundedRect(const GraphicsRect& r, float radius, const SColour& c, float w, eLineStyle s) override;
    void DrawEllipse(const GraphicsRect& r, const SColour& c, float w, eLineStyle s) override;
    void DrawArc(const GraphicsRect& r, float start, float extent, bool clockwise, const SColour& c, float w,
                 eLineStyle s) override;
    void DrawLine(const GraphicsPoint& a, const GraphicsPoint& b, const SColour& c, float w, eLineStyle s) override;
    void DrawPolyLine(const std::vector<GraphicsPoint>& points, const SColour& c, float w, eLineStyle s) override;
    void DrawRectSolid(const GraphicsRect& r, const SColour& c) override;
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
    void DrawText(LayoutString& text, const GraphicsPoint& at) override;

    // A fresh path in this context's list, as a back end's copy would be.
    PathHandle CreateTransformedGraphicsPath(PathHandle path, const GraphicsTransform& transform) override;
    void DrawPath(PathHandle path, const SColour& c, float w, eLineStyle s) override;
    void DrawPathSolid(PathHandle path, const SColour& c) override;
    void DrawPathLinearFill(PathHandle path, const GraphicsPoint& start, const GraphicsPoint& end,
                            MapHandle map) override;
    void DrawPathRadialFill(PathHandle path, const GraphicsPoint& centre, float radius,
                            const GraphicsPoint& endOffset, MapHandle map) override;

    TSize<int> GetTextExtent(const SString& text, const VFont& font) override;
    void RemoveImageFromCache(VImage& image) override;
    void SetShadowBrushColour() override;

private:
    RecordedCall& Record(const char* name, std::vector<float> args);
    RecordedCall& RecordStroke(const char* name, std::vector<float> args, const SColour& c, float w, eLineStyle s);
    RecordedCall& RecordFill(const char* name, std::vector<float> args, const MapHandle& map);
    static void Append(std::vector<float>& args, const std::vector<GraphicsPoint>& points);

    // Held by value, so the measure given to the constructor may be a temporary.
    FixedWidthTextMeasure m_measure;
    std::vector<RecordedCall> m_calls;
    int m_depth = 0;
    int m_measureCount = 0;
    // Being weak, it does not keep the map alive, so a test can see it expire.
    std::weak_ptr<GradientMap> m_lastMap;
    // Fixed at the time of the gradient call, because the list may have changed when a test asks;
    // false before the first gradient and for an expired map.
    bool m_lastMapListed = false;
};

} // namespace VCtrl::TestSupport
