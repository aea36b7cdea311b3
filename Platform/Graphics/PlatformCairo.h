#pragma once
// A thin layer over Cairo for the toolkit's drawing: our own list of path
// operations (so paths can be kept, copied, transformed and measured without
// a context), gradient patterns built once from their stops, image surfaces
// that own a zeroed pixel buffer, and a drawing context over a cairo_t that
// keeps separate fill and stroke colours (Cairo has one source) and a stack
// of saved states and groups that never lets Cairo see an unbalanced
// restore. A context can write every fill, stroke, clip, gradient paint and
// layer into a trace, which tests read. Editor thread; nothing is shared.

#include <cstddef>
#include <cstdint>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_pattern cairo_pattern_t;

namespace VFoundation {

namespace Platform {

struct CairoColour
{
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 1.0;
    bool operator==(const CairoColour& other) const = default;
};

// Maps (x, y) to (xx·x + xy·y + x0, yx·x + yy·y + y0), as cairo_matrix_t.
struct CairoMatrix
{
    double xx = 1.0;
    double yx = 0.0;
    double xy = 0.0;
    double yy = 1.0;
    double x0 = 0.0;
    double y0 = 0.0;

    static CairoMatrix Translation(double dx, double dy);
    static CairoMatrix Scaling(double sx, double sy);
    // Applies this matrix, then the other one.
    CairoMatrix Then(const CairoMatrix& after) const;
    void Apply(double& x, double& y) const;
};

struct CairoPathOp
{
    enum Kind : uint8_t
    {
        kMoveTo,      // x, y
        kLineTo,      // x, y
        kCurveTo,     // x1, y1, x2, y2, x3, y3
        kArc,         // cx, cy, radius, from, to: angle rising (clockwise on a y-down screen)
        kArcNegative, // the same, angle falling
        kRect,        // x, y, width, height
        kEllipse,     // x, y, width, height of the box it is inscribed in
        kClose,
    };
    Kind kind = kClose;
    double v[6] = {0, 0, 0, 0, 0, 0};
};

class CairoPath
{
public:
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void Arc(double cx, double cy, double radius, double from, double to, bool rising);
    void Rect(double x, double y, double width, double height);
    void Ellipse(double x, double y, double width, double height);
    void Close();
    void Append(const std::vector<CairoPathOp>& ops);

    const std::vector<CairoPathOp>& Ops() const { return m_ops; }
    bool IsEmpty() const { return m_ops.empty(); }
    void Clear() { m_ops.clear(); }

    // Adds the operations to the context's current path as they are.
    void Replay(cairo_t* cr) const;
    // The extents of the path's points; false (and zeros) for an empty path.
    bool Extents(double& x1, double& y1, double& x2, double& y2) const;
    // A copy moved by (dx, dy): arcs stay arcs.
    CairoPath Translated(double dx, double dy) const;
    // A copy under the matrix, arcs and ellipses turned into curves.
    CairoPath Transformed(const CairoMatrix& matrix) const;

private:
    std::vector<CairoPathOp> m_ops;
};

// Colour stops (offsets in 0..1, any order) and the patterns made from them.
// A linear pattern runs from (0, 0) to (1, 0) and a radial one from the unit
// circle to a point; CairoContext places them with the pattern matrix, so a
// pattern is made once for its stops, and a radial one again only when the
// ratio of its point to its radius changes. Both extend their end colours.
class CairoGradient
{
public:
    CairoGradient(const double* offsets, const CairoColour* colours, size_t count);
    ~CairoGradient();
    CairoGradient(const CairoGradient&) = delete;
    CairoGradient& operator=(const CairoGradient&) = delete;

    const std::vector<double>& Offsets() const { return m_offsets; }
    const std::vector<CairoColour>& Colours() const { return m_colours; }
    cairo_pattern_t* Linear();
    // The unit circle at (0, 0) to the point (px, py) with radius 0.
    cairo_pattern_t* Radial(double px, double py);
    // Patterns made so far (for tests: an unchanged gradient makes none).
    int GetPatternBuilds() const { return m_builds; }

private:
    void AddStops(cairo_pattern_t* pattern) const;

    std::vector<double> m_offsets;
    std::vector<CairoColour> m_colours;
    cairo_pattern_t* m_linear = nullptr;
    cairo_pattern_t* m_radial = nullptr;
    double m_radialX = 0.0;
    double m_radialY = 0.0;
    int m_builds = 0;
};

// Offscreen image surfaces: ARGB32 premultiplied, rows of 4·width bytes
// rounded up to 16, over a zeroed buffer that the surface owns and frees when
// its last reference goes. Sides above kMaximumOffscreenSide or buffers above
// kMaximumOffscreenBytes are refused, so sizes that come from skins times a
// scale can never overflow.
constexpr uint32_t kMaximumOffscreenSide = 16384;
constexpr uint64_t kMaximumOffscreenBytes = 256ull * 1024 * 1024;
// 0 when the width is 0 or too large.
size_t OffscreenStride(uint32_t width);
// Null (nothing allocated) for a refused size or a failed allocation.
cairo_surface_t* CreateOffscreenSurface(uint32_t width, uint32_t height);
// How many offscreen pixel buffers are alive (for leak tests).
long LiveOffscreenBuffers();

struct CairoTraceEntry
{
    enum Kind : uint8_t
    {
        kFill,
        kStroke,
        kClip,
        kLinearGradient,
        kRadialGradient,
        kBeginGroup,
        kEndGroup,
    };
    Kind kind = kFill;
    std::vector<CairoPathOp> path; // the path as built, in user units
    CairoColour colour;            // fill or stroke colour
    double lineWidth = 0.0;
    int lineCap = 0; // cairo_line_cap_t
    std::vector<double> dashes;
    double dashOffset = 0.0;
    CairoMatrix matrix;            // user units to device pixels
    double geometry[6] = {0, 0, 0, 0, 0, 0}; // gradients: x0, y0, x1, y1 or cx, cy, r, px, py
    std::vector<double> offsets;   // gradients: the stop offsets
    double alpha = 1.0;            // groups: the alpha composed with
};

class CairoContext
{
public:
    CairoContext() = default;
    ~CairoContext();
    CairoContext(const CairoContext&) = delete;
    CairoContext& operator=(const CairoContext&) = delete;

    // Draws into the context (not owned, never referenced here). The colours
    // become opaque black, the width 1, the matrix the identity.
    void Attach(cairo_t* cr);
    // Ends open groups and saved states, so the caller's context is left as
    // it was given, and forgets it.
    void Detach();
    cairo_t* Get() const { return m_cr; }

    void Save();
    // False, and nothing done, when the top of the stack is not a saved state.
    bool Restore();
    // A transparency layer: what is drawn until EndGroup is composed at once.
    void BeginGroup();
    // False when the top of the stack is not a group.
    bool EndGroup(double alpha);
    size_t GetStackDepth() const { return m_stack.size(); }

    void Translate(double dx, double dy);
    void Scale(double sx, double sy);
    void Rotate(double radians);
    void Transform(const CairoMatrix& matrix);
    void IdentityMatrix();
    CairoMatrix GetMatrix() const;

    void NewPath();
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void Arc(double cx, double cy, double radius, double from, double to, bool rising);
    void Rect(double x, double y, double width, double height);
    void Ellipse(double x, double y, double width, double height);
    void ClosePath();
    void AppendPath(const CairoPath& path);
    const std::vector<CairoPathOp>& GetPathOps() const { return m_path.Ops(); }

    void SetLineWidth(double width);
    double GetLineWidth() const;
    void SetButtCap();
    // An empty list draws solid.
    void SetDash(const double* dashes, int count, double offset);

    void SetFillColour(const CairoColour& colour) { m_fill = colour; }
    void SetStrokeColour(const CairoColour& colour) { m_stroke = colour; }
    const CairoColour& GetFillColour() const { return m_fill; }
    const CairoColour& GetStrokeColour() const { return m_stroke; }

    // Each consumes the current path.
    void Fill();
    void Stroke();
    void Clip();
    // Fill the current path with the gradient, as clipping to it and
    // painting would, without the clip mask Cairo makes for a curved clip.
    // Linear from (x0, y0) (offset 0) to (x1, y1) (offset 1); nothing for
    // two equal points.
    void FillLinear(CairoGradient& gradient, double x0, double y0, double x1, double y1);
    // From the circle (cx, cy, radius) (offset 0) to the point (px, py)
    // (offset 1); nothing for a radius of 0 or less.
    void FillRadial(CairoGradient& gradient, double cx, double cy, double radius, double px, double py);

    // Entries are appended while a trace is set (not owned; null stops it).
    void SetTrace(std::vector<CairoTraceEntry>* trace) { m_trace = trace; }

private:
    struct Saved
    {
        bool group = false;
        CairoColour fill;
        CairoColour stroke;
    };
    void Record(CairoTraceEntry::Kind kind, const CairoColour& colour);

    cairo_t* m_cr = nullptr;
    CairoColour m_fill;
    CairoColour m_stroke;
    CairoPath m_path;
    std::vector<Saved> m_stack;
    std::vector<CairoTraceEntry>* m_trace = nullptr;
};

} // namespace Platform

} // namespace VFoundation
