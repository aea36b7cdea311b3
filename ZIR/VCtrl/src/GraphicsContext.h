/*
 * Gives controls a single set of drawing calls and keeps the state that goes with them. A control
 * prepares state (clip, rotation, shadow, layer), draws through one of the overloads of a shape,
 * and then undoes the state with the matching End or Restore call. Objects meant for reuse, such
 * as paths and gradient maps, are made through the context and passed back to later draw calls as
 * handles. Beside the virtual calls stand plain accessors for offsets, update rectangles and the
 * current shadow, which store values and draw nothing. Two static members, the context list and
 * the measuring hook, are shared by all contexts.
 */
#pragma once
// The abstract 2-D drawing interface every control draws through. Each shape
// family has one float primitive that a concrete context overrides; every
// other form converts its arguments once and forwards to it. In this class
// the primitives draw nothing.
//
// Integer geometry: outlines are put on pixel centres (PixelAlign), lines
// and poly-lines get 0.5 on each coordinate, fills and clips are taken
// unchanged. The context also owns the paths, gradient maps and text layouts
// it makes; callers hold weak handles and mark what they are done with.
// Main thread only.

#include "GradientMap.h"
#include "GraphicsContextPath.h"
#include "GraphicsRect.h"
#include "GraphicsTransform.h"
#include "LayoutString.h"
#include "TextLayout.h"
#include "SColour.h"
#include "SString.h"
#include "ShadowMap.h"
#include "TRect.h"
#include "VFont.h"
#include "VImage.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace VCtrl {

// A derived class that overrides one overload of a name hides the other overloads of that name in
// its own scope, so it needs a using-declaration if callers reach them through the derived type.
// Calls through a GraphicsContext reference are not affected. Where int and float forms have the
// same number of arguments, a call that mixes both types is ambiguous and does not compile.
class GraphicsContext
{
public:
    // The enumerators are unscoped, so code outside the class writes
    // GraphicsContext::kLineStyleSolid without the enum's name. A plain int does not convert to
    // the enum, so a stored number needs a cast.
    enum eLineStyle : int
    {
        kLineStyleSolid = 0,
        // The pattern repeats after 6 units: a length of 18 holds three dashes, each followed by
        // its gap.
        kLineStyleDashed = 1, // 4 drawn, 2 gap
        // The pattern repeats after 4 units: a length of 18 holds four dots with their gaps, and
        // then a fifth dot that ends the line.
        kLineStyleDotted = 2, // 2 drawn, 2 gap
    };
    // Independent of the vertical choice: DrawText takes one value of each enum, and because the
    // types differ, swapping the two arguments does not compile.
    enum eStringHorizontalAlignment : int
    {
        kAlignLeft = 0,
        kAlignHCenter = 1,
        kAlignRight = 2,
    };
    enum eStringVerticalAlignment : int
    {
        kAlignTop = 0,
        kAlignVCenter = 1,
        kAlignBottom = 2,
    };
    // Chosen per call by whoever shortens a text with ReduceStringToFillTextArea; the context has
    // no field that remembers it.
    enum eStringReductionAlgorithm : int
    {
        kReductionNone = 0,
        kReductionLessUsed = 1,
        kReductionMiddle = 2,
        kReductionEnd = 3,
    };
    enum EShadowMode : int
    {
        kShadowRect = 0,
        kShadowRoundedRect = 1,
        kShadowEllipse = 2,
    };

    using StopList = GradientMap::StopList;
    using PathHandle = std::weak_ptr<GraphicsContextPath>;
    using MapHandle = std::weak_ptr<GradientMap>;
    using FontRef = VFoundation::VObjectRef<VFont>;
    using SString = VFoundation::SString;

    GraphicsContext();
    // Copying would share ownership of the cached objects between two contexts, and a default copy
    // would not enter itself in the context list. With the copy operations deleted there is no
    // implicit move either, so a context keeps its address for life, which the raw pointers in
    // ms_graphicsContexts depend on.
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;
    // Virtual so that deleting through a base pointer also runs the concrete destructor. By the
    // time this body runs the derived part is gone, so virtual calls made here reach the versions
    // of this class.
    virtual ~GraphicsContext();

    // Lifecycle and state.
    virtual void Initialize(void* platformContext, void* platformWindow, const TSize<int>& size, float scalingFactor);
    // Drops the objects marked for deletion, keeping the others in order.
    virtual void Uninitialize();
    // The flag behind this is private and has no setter, so a derived class cannot write it
    // directly. An override of Initialize has to go through the base version, or IsInitialized
    // must be overridden as well.
    virtual bool IsInitialized() const { return m_initialized; }
    // Drops every path and gradient map; text layouts stay.
    virtual void ReleaseResources();
    // Returns a reference to the member, so a caller that keeps the reference sees later size
    // changes; copy the value to remember an old size.
    virtual const TSize<int>& GetContextSize() const { return m_contextSize; }
    // Records the size and does nothing more. A context with a drawing surface of that size has to
    // override this to resize it.
    virtual void SetContextSize(const TSize<int>& size) { m_contextSize = size; }
    // The value is stored as given, with no range check. GetScalingFactor is not virtual and reads
    // the private field, so an override must call this version or the getter keeps returning the
    // old factor.
    virtual void SetScalingFactor(float factor) { m_scalingFactor = factor; }
    virtual void BeginLayer(float alpha);
    // Takes an alpha again, so the caller must still have the value at hand when it closes the
    // layer.
    virtual void EndLayer(float alpha);
    // Clip rectangles and rotations last until the matching RestoreState, so the usual order is
    // SaveState, SetClipRect or SetRotation, the draw calls, RestoreState. Without the pair, a
    // clip meant for one control would also cut whatever is drawn after it.
    virtual bool SaveState();
    virtual bool RestoreState();
    // Clips until RestoreState; converted without alignment.
    virtual void SetClipRect(const TRect<int>& rect);
    virtual void SetClipRect(const TPoint<int>& origin, const TSize<int>& size);
    // Whole numbers stay pixel edges here: 10, 20, 100, 50 clips to x from 10 to 110 and y from 20
    // to 70. A half-pixel shift, as outlines get, would cut through the border pixels.
    virtual void SetClipRect(int x, int y, int width, int height);
    virtual void SetClipRect(float x, float y, float width, float height);
    // Unlike SetClipRect, this has an End call of its own, and the result lets an implementation
    // report that the clip was not set up.
    virtual bool BeginRectangularClipping(const GraphicsRect& rect);
    virtual bool EndRectangularClipping();
    // The handle is weak and does not keep the path alive, so the path must still be owned by the
    // context when clipping begins.
    virtual bool BeginPathClipping(PathHandle path);
    virtual bool EndPathClipping();
    // The base class has one field for the current shadow, not a stack, so it cannot bring back an
    // outer shadow after a nested pair. The field is private: an override has to call this version
    // if GetCurrentShadow is to report the new map.
    virtual void BeginShadow(const ShadowMap& map);
    virtual void EndShadow();
    // Degrees, about the point, until the state is restored.
    virtual void SetRotation(float degrees, const GraphicsPoint& centre);

    // Images. Without a source: the whole image; without an alpha: 1.
    virtual void DrawImage(VImage& image);
    virtual void DrawImage(VImage& image, const TPoint<int>& dest);
    // Destination comes first and source second, each as origin and size. When the two sizes
    // differ the image is scaled.
    virtual void DrawImage(VImage& image, const TPoint<int>& destOrigin, const TSize<int>& destSize,
                           const TPoint<int>& sourceOrigin, const TSize<int>& sourceSize);
    virtual void DrawImage(VImage& image, const TPoint<int>& destOrigin, const TSize<int>& destSize,
                           const TPoint<int>& sourceOrigin, const TSize<int>& sourceSize, float alpha);
    virtual void DrawImage(VImage& image, int x, int y);
    // The same order as the point and size form: four destination numbers, then four source
    // numbers. All eight are ints, so the compiler cannot notice swapped groups.
    virtual void DrawImage(VImage& image, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh);
    virtual void DrawImage(VImage& image, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, float alpha);
    // Here the source comes before the destination, the reverse of the integer forms. The integer
    // call with 10, 20, 32, 32, 0, 0, 16, 16 becomes source (0, 0, 16, 16) and destination (10,
    // 20, 32, 32). Both are GraphicsRect, so a swap compiles and draws the wrong part at the wrong
    // place.
    virtual void DrawImage(VImage& image, const GraphicsRect& source, const GraphicsRect& dest, float alpha);
    // The first rectangle is the destination, whereas in the previous overload it is the source;
    // the type of the next argument decides which one is called.
    virtual void DrawImage(VImage& image, const GraphicsRect& dest, const GraphicsTransform& transform, float alpha);

    // Outlines: colour, line width, line style after the geometry.
    virtual void DrawRect(const TRect<int>& r, const SColour& c, float w, eLineStyle s);
    virtual void DrawRect(const TPoint<int>& o, const TSize<int>& z, const SColour& c, float w, eLineStyle s);
    // Integer outlines need the alignment because a stroke lies half on each side of its path.
    // With width 1, an edge at x = 10 covers 9.5 to 10.5 and blurs over two pixels, while an edge
    // at 10.5 covers 10 to 11, exactly one pixel column.
    virtual void DrawRect(int x, int y, int width, int height, const SColour& c, float w, eLineStyle s);
    // Callers of the float form choose the exact position themselves, so for a crisp thin outline
    // they have to pass pixel-centre coordinates.
    virtual void DrawRect(const GraphicsRect& r, const SColour& c, float w, eLineStyle s);
    virtual void DrawRoundedRect(const TRect<int>& r, int radius, const SColour& c, float w, eLineStyle s);
    virtual void DrawRoundedRect(const TPoint<int>& o, const TSize<int>& z, int radius, const SColour& c, float w,
                                 eLineStyle s);
    // The radius follows the height directly and is also an int, so check the order of the five
    // numbers when changing a call.
    virtual void DrawRoundedRect(int x, int y, int width, int height, int radius, const SColour& c, float w,
                                 eLineStyle s);
    virtual void DrawRoundedRect(const GraphicsRect& r, float radius, const SColour& c, float w, eLineStyle s);
    virtual void DrawEllipse(const TRect<int>& r, const SColour& c, float w, eLineStyle s);
    virtual void DrawEllipse(const TPoint<int>& o, const TSize<int>& z, const SColour& c, float w, eLineStyle s);
    virtual void DrawEllipse(int x, int y, int width, int height, const SColour& c, float w, eLineStyle s);
    virtual void DrawEllipse(const GraphicsRect& r, const SColour& c, float w, eLineStyle s);
    // Angles in degrees.
    virtual void DrawArc(const TRect<int>& r, float start, float extent, bool clockwise, const SColour& c, float w,
                         eLineStyle s);
    virtual void DrawArc(const TPoint<int>& o, const TSize<int>& z, float start, float extent, bool clockwise,
                         const SColour& c, float w, eLineStyle s);
    // The angles are floats even here, so only the rectangle has to be converted for the float
    // form.
    virtual void DrawArc(int x, int y, int width, int height, float start, float extent, bool clockwise,
                         const SColour& c, float w, eLineStyle s);
    virtual void DrawArc(const GraphicsRect& r, float start, float extent, bool clockwise, const SColour& c, float w,
                         eLineStyle s);
    virtual void DrawLine(const TPoint<int>& a, const TPoint<int>& b, const SColour& c, float w, eLineStyle s);
    // A line from (2, 5) to (10, 5) runs from (2.5, 5.5) to (10.5, 5.5) after the shift. With
    // width 1 it then fills pixel row 5, from y = 5 to y = 6, instead of half of rows 4 and 5.
    virtual void DrawLine(int x1, int y1, int x2, int y2, const SColour& c, float w, eLineStyle s);
    virtual void DrawLine(const GraphicsPoint& a, const GraphicsPoint& b, const SColour& c, float w, eLineStyle s);
    virtual void DrawPolyLine(const std::vector<TPoint<int>>& points, const SColour& c, float w, eLineStyle s);
    // The arrays are parallel: point i is (xs[i], ys[i]), so both need at least count elements.
    // The pointers are not const, so constant tables cannot be passed directly.
    virtual void DrawPolyLine(int* xs, int* ys, unsigned int count, const SColour& c, float w, eLineStyle s);
    virtual void DrawPolyLine(float* xs, float* ys, unsigned int count, const SColour& c, float w, eLineStyle s);
    virtual void DrawPolyLine(const std::vector<GraphicsPoint>& points, const SColour& c, float w, eLineStyle s);

    // Solid fills.
    virtual void DrawRectSolid(const TRect<int>& r, const SColour& c);
    virtual void DrawRectSolid(const TPoint<int>& o, const TSize<int>& z, const SColour& c);
    // Fills keep whole coordinates because they paint up to their edges: x = 10 with width 5
    // covers pixels 10 to 14 completely. Shifted by a half, the first pixel and the one after the
    // last would each be half covered.
    virtual void DrawRectSolid(int x, int y, int width, int height, const SColour& c);
    virtual void DrawRectSolid(const GraphicsRect& r, const SColour& c);
    virtual void DrawRoundedRectSolid(const TRect<int>& r, int radius, const SColour& c);
    virtual void DrawRoundedRectSolid(const TPoint<int>& o, const TSize<int>& z, int radius, const SColour& c);
    virtual void DrawRoundedRectSolid(int x, int y, int width, int height, int radius, const SColour& c);
    virtual void DrawRoundedRectSolid(const GraphicsRect& r, float radius, const SColour& c);
    virtual void DrawEllipseSolid(const TRect<int>& r, const SColour& c);
    virtual void DrawEllipseSolid(const TPoint<int>& o, const TSize<int>& z, const SColour& c);
    virtual void DrawEllipseSolid(int x, int y, int width, int height, const SColour& c);
    virtual void DrawEllipseSolid(const GraphicsRect& r, const SColour& c);
    virtual void DrawPolyLineSolid(const std::vector<TPoint<int>>& points, const SColour& c);
    virtual void DrawPolyLineSolid(int* xs, int* ys, unsigned int count, const SColour& c);
    // Nothing but the caller's count tells how long the arrays are; the vector forms carry their
    // own length.
    virtual void DrawPolyLineSolid(float* xs, float* ys, unsigned int count, const SColour& c);
    virtual void DrawPolyLineSolid(const std::vector<GraphicsPoint>& points, const SColour& c);

    // Linear fills run from start (stop 0) to end (stop 1); radial fills from
    // centre + end offset (stop 0) to the circle of the radius (stop 1).
    virtual void DrawRectLinearFill(int x, int y, int width, int height, const TPoint<int>& start,
                                    const TPoint<int>& end, const SColour& c1, const SColour& c2);
    virtual void DrawRectLinearFill(int x, int y, int width, int height, const TPoint<int>& start,
                                    const TPoint<int>& end, const StopList& stops);
    // A point's colour depends on how far it lies along the line from start to end. With start x =
    // 10 and end x = 110 on a horizontal line, a point at x = 35 takes the colour at (35 - 10) /
    // 100 = 0.25.
    virtual void DrawRectLinearFill(const GraphicsRect& r, const GraphicsPoint& start, const GraphicsPoint& end,
                                    const SColour& c1, const SColour& c2);
    virtual void DrawRectLinearFill(const GraphicsRect& r, const GraphicsPoint& start, const GraphicsPoint& end,
                                    const StopList& stops);
    // Takes a map made by CreateGradientMap, so one set of stops can serve many draw calls.
    // Throughout the class, maps are accepted only together with float geometry; a caller with
    // integer coordinates converts them first.
    virtual void DrawRectLinearFill(const GraphicsRect& r, const GraphicsPoint& start, const GraphicsPoint& end,
                                    MapHandle map);
    // With centre (50, 50), radius 40 and end offset (10, 0), stop 0 lies at (60, 50) and stop 1
    // on the circle around (50, 50). To the right the colours run over 30 units, from 60 to 90,
    // and to the left over 50, from 60 to 10. A zero offset gives an even, concentric gradient.
    virtual void DrawRectRadialFill(const GraphicsRect& r, const GraphicsPoint& centre, float radius,
                                    const GraphicsPoint& endOffset, const SColour& c1, const SColour& c2);
    virtual void DrawRectRadialFill(const GraphicsRect& r, const GraphicsPoint& centre, float radius,
                                    const GraphicsPoint& endOffset, const StopList& stops);
    virtual void DrawRectRadialFill(const GraphicsRect& r, const GraphicsPoint& centre, float radius,
                                    const GraphicsPoint& endOffset, MapHandle map);
    virtual void DrawRoundedRectLinearFill(int x, int y, int width, int height, int radius, const TPoint<int>& start,
                                           const TPoint<int>& end, const SColour& c1, const SColour& c2);
    virtual void DrawRoundedRectLinearFill(int x, int y, int width, int height, int radius, const TPoint<int>& start,
                                           const TPoint<int>& end, const StopList& stops);
    virtual void DrawRoundedRectLinearFill(const GraphicsRect& r, float radius, const GraphicsPoint& start,
                                           const GraphicsPoint& end, const SColour& c1, const SColour& c2);
    virtual void DrawRoundedRectLinearFill(const GraphicsRect& r, float radius, const GraphicsPoint& start,
                                           const GraphicsPoint& end, const StopList& stops);
    virtual void DrawRoundedRectLinearFill(const GraphicsRect& r, float radius, const GraphicsPoint& start,
                                           const GraphicsPoint& end, MapHandle map);
    // Two radii: the first rounds the corners, gradientRadius sizes the gradient. In
    // DrawRectRadialFill the argument called radius is the gradient's, so take care when turning a
    // call from one into the other; both are floats and a mix-up compiles.
    virtual void DrawRoundedRectRadialFill(const GraphicsRect& r, float radius, const GraphicsPoint& centre,
                                           float gradientRadius, const GraphicsPoint& endOffset, const SColour& c1,
                                           const SColour& c2);
    virtual void DrawRoundedRectRadialFill(const GraphicsRect& r, float radius, const GraphicsPoint& centre,
                                           float gradientRadius, const GraphicsPoint& endOffset,
                                           const StopList& stops);
    virtual void DrawRoundedRectRadialFill(const GraphicsRect& r, float radius, const GraphicsPoint& centre,
                                           float gradientRadius, const GraphicsPoint& endOffset, MapHandle map);
    virtual void DrawEllipseLinearFill(int x, int y, int width, int height, const TPoint<int>& start,
                                       const TPoint<int>& end, const SColour& c1, const SColour& c2);
    virtual void DrawEllipseLinearFill(int x, int y, int width, int height, const TPoint<int>& start,
                                       const TPoint<int>& end, const StopList& stops);
    virtual void DrawEllipseLinearFill(const GraphicsRect& r, const GraphicsPoint& start, const GraphicsPoint& end,
                                       const SColour& c1, const SColour& c2);
    virtual void DrawEllipseLinearFill(const GraphicsRect& r, const GraphicsPoint& start, const GraphicsPoint& end,
                                       const StopList& stops);
    virtual void DrawEllipseLinearFill(const GraphicsRect& r, const GraphicsPoint& start, const GraphicsPoint& end,
                                       MapHandle map);
    // The centre and radius belong to the gradient, not to the ellipse, whose shape comes from the
    // rectangle alone.
    virtual void DrawEllipseRadialFill(const GraphicsRect& r, const GraphicsPoint& centre, float radius,
                                       const GraphicsPoint& endOffset, const SColour& c1, const SColour& c2);
    virtual void DrawEllipseRadialFill(const GraphicsRect& r, const GraphicsPoint& centre, float radius,
                                       const GraphicsPoint& endOffset, const StopList& stops);
    virtual void DrawEllipseRadialFill(const GraphicsRect& r, const GraphicsPoint& centre, float radius,
                                       const GraphicsPoint& endOffset, MapHandle map);
    virtual void DrawPolyLineLinearFill(const std::vector<TPoint<int>>& points, const TPoint<int>& start,
                                        const TPoint<int>& end, const SColour& c1, const SColour& c2);
    virtual void DrawPolyLineLinearFill(int* xs, int* ys, unsigned int count, const TPoint<int>& start,
                                        const TPoint<int>& end, const SColour& c1, const SColour& c2);
    // The pointer type selects the coordinate type: float arrays go with GraphicsPoint ends, int
    // arrays with TPoint<int> ends.
    virtual void DrawPolyLineLinearFill(float* xs, float* ys, unsigned int count, const GraphicsPoint& start,
                                        const GraphicsPoint& end, const SColour& c1, const SColour& c2);
    virtual void DrawPolyLineLinearFill(const std::vector<GraphicsPoint>& points, const GraphicsPoint& start,
                                        const GraphicsPoint& end, const SColour& c1, const SColour& c2);
    virtual void DrawPolyLineLinearFill(const std::vector<TPoint<int>>& points, const TPoint<int>& start,
                                        const TPoint<int>& end, const StopList& stops);
    virtual void DrawPolyLineLinearFill(int* xs, int* ys, unsigned int count, const TPoint<int>& start,
                                        const TPoint<int>& end, const StopList& stops);
    virtual void DrawPolyLineLinearFill(float* xs, float* ys, unsigned int count, const GraphicsPoint& start,
                                        const GraphicsPoint& end, const StopList& stops);
    virtual void DrawPolyLineLinearFill(const std::vector<GraphicsPoint>& points, const GraphicsPoint& start,
                                        const GraphicsPoint& end, const StopList& stops);
    virtual void DrawPolyLineLinearFill(const std::vector<GraphicsPoint>& points, const GraphicsPoint& start,
                                        const GraphicsPoint& end, MapHandle map);
    // The end offset is relative to the centre, not a position. For a focus at (60, 50) with the
    // centre at (50, 50), pass (10, 0). The radius is a float even beside integer points.
    virtual void DrawPolyLineRadialFill(const std::vector<TPoint<int>>& points, const TPoint<int>& centre,
                                        float radius, const TPoint<int>& endOffset, const SColour& c1,
                                        const SColour& c2);
    virtual void DrawPolyLineRadialFill(int* xs, int* ys, unsigned int count, const TPoint<int>& centre,
                                        float radius, const TPoint<int>& endOffset, const SColour& c1,
                                        const SColour& c2);
    virtual void DrawPolyLineRadialFill(float* xs, float* ys, unsigned int count, const GraphicsPoint& centre,
                                        float radius, const GraphicsPoint& endOffset, const SColour& c1,
                                        const SColour& c2);
    virtual void DrawPolyLineRadialFill(const std::vector<GraphicsPoint>& points, const GraphicsPoint& centre,
                                        float radius, const GraphicsPoint& endOffset, const SColour& c1,
                                        const SColour& c2);
    virtual void DrawPolyLineRadialFill(const std::vector<TPoint<int>>& points, const TPoint<int>& centre,
                                        float radius, const TPoint<int>& endOffset, const StopList& stops);
    virtual void DrawPolyLineRadialFill(int* xs, int* ys, unsigned int count, const TPoint<int>& centre,
                                        float radius, const TPoint<int>& endOffset, const StopList& stops);
    virtual void DrawPolyLineRadialFill(float* xs, float* ys, unsigned int count, const GraphicsPoint& centre,
                                        float radius, const GraphicsPoint& endOffset, const StopList& stops);
    virtual void DrawPolyLineRadialFill(const std::vector<GraphicsPoint>& points, const GraphicsPoint& centre,
                                        float radius, const GraphicsPoint& endOffset, const StopList& stops);
    virtual void DrawPolyLineRadialFill(const std::vector<GraphicsPoint>& points, const GraphicsPoint& centre,
                                        float radius, const GraphicsPoint& endOffset, MapHandle map);

    // Text in a rectangle, aligned within it.
    virtual void DrawText(const TRect<int>& r, const SString& text, const SColour& c, const FontRef& font,
                          eStringHorizontalAlignment h, eStringVerticalAlignment v);
    virtual void DrawText(const TPoint<int>& o, const TSize<int>& z, const SString& text, const SColour& c,
                          const FontRef& font, eStringHorizontalAlignment h, eStringVerticalAlignment v);
    virtual void DrawText(int x, int y, int width, int height, const SString& text, const SColour& c,
                          const FontRef& font, eStringHorizontalAlignment h, eStringVerticalAlignment v);
    virtual void DrawText(const GraphicsRect& r, const SString& text, const SColour& c, const FontRef& font,
                          eStringHorizontalAlignment h, eStringVerticalAlignment v);
    // The bounds' top-left corner at the point.
    virtual void DrawText(LayoutString& text, const TPoint<int>& at);
    // The layout is taken by non-const reference, so a constant LayoutString cannot be drawn. No
    // font, colour or alignment is passed, unlike the rectangle forms.
    virtual void DrawText(LayoutString& text, const GraphicsPoint& at);

    // Cached objects and paths. Destroy of an expired handle does nothing.
    virtual MapHandle CreateGradientMap();
    // The map itself belongs to m_gradientMaps: its memory goes when that vector drops its pointer
    // and no locked handle still holds it. The handle's type selects between this and the path
    // overload.
    virtual void Destroy(MapHandle map);
    // An override must store the new path's shared pointer in m_paths before it returns. With no
    // owner left, the weak handle would already be expired when the caller receives it.
    virtual PathHandle CreateGraphicsPath();
    // The result has a handle of its own, so the caller has two paths to finish with, the source
    // and the transformed one.
    virtual PathHandle CreateTransformedGraphicsPath(PathHandle path, const GraphicsTransform& transform);
    virtual void Destroy(PathHandle path);
    // Handles expire when the context lets its paths go, for instance in ReleaseResources, so an
    // implementation has to lock the handle and test the result before using the path.
    virtual void DrawPath(PathHandle path, const SColour& c, float w, eLineStyle s);
    virtual void DrawPathSolid(PathHandle path, const SColour& c);
    virtual void DrawPathLinearFill(PathHandle path, const GraphicsPoint& start, const GraphicsPoint& end,
                                    const SColour& c1, const SColour& c2);
    virtual void DrawPathLinearFill(PathHandle path, const GraphicsPoint& start, const GraphicsPoint& end,
                                    const StopList& stops);
    virtual void DrawPathLinearFill(PathHandle path, const GraphicsPoint& start, const GraphicsPoint& end,
                                    MapHandle map);
    virtual void DrawPathRadialFill(PathHandle path, const GraphicsPoint& centre, float radius,
                                    const GraphicsPoint& endOffset, const SColour& c1, const SColour& c2);
    virtual void DrawPathRadialFill(PathHandle path, const GraphicsPoint& centre, float radius,
                                    const GraphicsPoint& endOffset, const StopList& stops);
    virtual void DrawPathRadialFill(PathHandle path, const GraphicsPoint& centre, float radius,
                                    const GraphicsPoint& endOffset, MapHandle map);

    // Text measuring. A text fits when maxWidth >= its measured width.
    virtual TSize<int> GetTextExtent(const SString& text, const VFont& font);
    // A text measured at 80 fits a width of 80 and stays whole; at 79 it has to be shortened.
    virtual SString ReduceStringToFillTextArea(float maxWidth, const SString& text, const VFont& font,
                                               eStringReductionAlgorithm algorithm);
    // With a result argument, an int width selects this form and a float width the next. The form
    // that returns the string exists for float only, so an int width is converted there.
    virtual void ReduceStringToFillTextArea(int maxWidth, const SString& text, SString& result, const VFont& font,
                                            eStringReductionAlgorithm algorithm);
    virtual void ReduceStringToFillTextArea(float maxWidth, const SString& text, SString& result,
                                            const VFont& font, eStringReductionAlgorithm algorithm);

    // Caches.
    virtual void RemoveImageFromCache(VImage& image);
    // ReleaseResources, then the text layouts too.
    virtual void ClearAllCaches();
    virtual void SetShadowBrushColour();

    // Measures without a context; the body comes with the text back end.
    static TSize<int> MeasureStringSize(const SString& text, const VFont& font);
    // Tests measure with fixed extents through a hook; an empty one goes
    // back to the text back end. User-interface thread.
    using MeasureFunction = std::function<TSize<int>(const SString&, const VFont&)>;
    // The hook is static and so acts on every context at once; a test that sets it must pass an
    // empty function afterwards, or later measurements keep using its fixed extents. Whatever the
    // function captured by reference has to outlive the hook.
    static void SetMeasureStringSizeHook(MeasureFunction hook);

    // Stores the offset and nothing else. It is not virtual, so a concrete context is not told of
    // the change and has to read GetOffset when it needs the value.
    void SetOffset(const TPoint<int>& offset) { m_offset = offset; }
    void SetOffset(int x, int y) { m_offset = {x, y}; }
    // Returns a reference to the live member. Code that wants to restore the offset later must
    // copy the value first, since a kept reference would follow the next change.
    const TPoint<int>& GetOffset() const { return m_offset; }
    // Adds to the current offset, so nested areas can build on each other: (10, 20) plus (5, -3)
    // gives (15, 17), and adding (-5, 3) leads back.
    void AddOffset(const TPoint<int>& delta) { m_offset = {m_offset.x + delta.x, m_offset.y + delta.y}; }
    // Kept separately from the local rectangle: setting one changes neither the other nor the
    // offset, so the caller must update them together.
    void SetAbsoluteUpdateRect(const TRect<int>& rect) { m_absoluteUpdateRect = rect; }
    const TRect<int>& GetAbsoluteUpdateRect() const { return m_absoluteUpdateRect; }
    void SetLocalUpdateRect(const TRect<int>& rect) { m_localUpdateRect = rect; }
    const TRect<int>& GetLocalUpdateRect() const { return m_localUpdateRect; }
    // Not linked to the offset: AddOffset leaves this position as it is.
    void SetAbsPosition(const TPoint<int>& position) { m_absPosition = position; }
    const TPoint<int>& GetAbsPosition() const { return m_absPosition; }
    float GetScalingFactor() const { return m_scalingFactor; }
    // A separate flag from the stored map, so a shadow can be switched off for a while and on
    // again without losing its settings.
    bool IsShadowActive() const { return m_shadowActive; }
    // Returns the stored map whether or not a shadow is active; ask IsShadowActive before relying
    // on it.
    const ShadowMap& GetCurrentShadow() const { return m_currentShadow; }

    // Every live concrete context (not owned); images tell each one before
    // they let their pixels go.
    static std::vector<GraphicsContext*> ms_graphicsContexts;

protected:
    // A concrete context enters the list when made and leaves it when gone.
    void EnterContextList();
    // Belongs in the concrete context's destruction. The list holds raw pointers, so an entry left
    // behind would make images call into a destroyed object. Entering and leaving change the
    // vector, so neither may happen while someone iterates over it.
    void LeaveContextList();
    // Text shadows draw their copies with the shadow switched off.
    void SetShadowActive(bool active) { m_shadowActive = active; }

    TSize<int> m_contextSize;
    // These owning pointers are released after the derived part of the context is destroyed. If a
    // concrete path needs members of its context to clean up, the derived destructor has to empty
    // the vector itself.
    std::vector<std::shared_ptr<GraphicsContextPath>> m_paths;
    // Dropping an entry expires the handles to it, unless a locked copy keeps the map alive a
    // little longer.
    std::vector<std::shared_ptr<GradientMap>> m_gradientMaps;
    // No handle type exists for these. They survive ReleaseResources and go with ClearAllCaches.
    std::vector<std::shared_ptr<TextLayout>> m_textLayouts;

private:
    // Private from here on, so derived classes work through the accessors as other code does.
    TPoint<int> m_offset;
    TRect<int> m_absoluteUpdateRect;
    TRect<int> m_localUpdateRect;
    TPoint<int> m_absPosition;
    bool m_initialized = false;
    bool m_shadowActive = false;
    ShadowMap m_currentShadow;
    // Starts at 1, so reading the factor before one has been set gives unscaled drawing and not a
    // zero size.
    float m_scalingFactor = 1.0f;
};

} // namespace VCtrl
