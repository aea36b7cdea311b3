/*
 * Records drawing as lists of path operations and passes the same operations on to Cairo. While a
 * context is attached, each path call goes both into the context's own list and into Cairo's
 * current path. Fill, stroke, clip and gradient calls write their trace entry first, because
 * painting uses up the path, and then empty the list. Gradients hold unit-sized patterns that the
 * context places with a matrix for each fill. Saved states and groups share one stack, so they
 * must end in the reverse of the order they began. Offscreen surfaces free their pixels through a
 * Cairo destroy callback, which also keeps the live count right.
 */
#include "PlatformCairo.h"

#include <cairo.h>

#include <atomic>
#include <cmath>
#include <cstdlib>

namespace VFoundation {

namespace Platform {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Relaxed ordering is enough for this counter: it is only a number, and no other data is published
// through it.
std::atomic<long> g_liveOffscreenBuffers{0};
// Cairo identifies user data by the address of its key, so this object needs no value but must
// live as long as the surfaces do.
cairo_user_data_key_t g_bufferKey;

// Cairo calls this when a surface's last reference goes, on whichever thread drops it.
// CreateOffscreenSurface calls it directly when no surface could take the buffer over. Either way
// one call matches one increment of the counter.
void FreeOffscreenBuffer(void* buffer)
{
    std::free(buffer);
    g_liveOffscreenBuffers.fetch_sub(1, std::memory_order_relaxed);
}

// The arguments must follow the order listed beside each kind in CairoPathOp, because ReplayOp and
// Translated pick values by index. Slots a kind does not use stay 0.
CairoPathOp MakeOp(CairoPathOp::Kind kind, double a = 0, double b = 0, double c = 0, double d = 0, double e = 0,
                   double f = 0)
{
    CairoPathOp op;
    op.kind = kind;
    op.v[0] = a;
    op.v[1] = b;
    op.v[2] = c;
    op.v[3] = d;
    op.v[4] = e;
    op.v[5] = f;
    return op;
}

// Coordinates are read in the user space in force at the time of the call. Arcs start with a line
// from the current point if there is one; only the ellipse opens a sub-path of its own.
void ReplayOp(cairo_t* cr, const CairoPathOp& op)
{
    const double* v = op.v;
    switch (op.kind)
    {
    case CairoPathOp::kMoveTo: cairo_move_to(cr, v[0], v[1]); break;
    case CairoPathOp::kLineTo: cairo_line_to(cr, v[0], v[1]); break;
    case CairoPathOp::kCurveTo: cairo_curve_to(cr, v[0], v[1], v[2], v[3], v[4], v[5]); break;
    case CairoPathOp::kArc: cairo_arc(cr, v[0], v[1], v[2], v[3], v[4]); break;
    case CairoPathOp::kArcNegative: cairo_arc_negative(cr, v[0], v[1], v[2], v[3], v[4]); break;
    case CairoPathOp::kRect: cairo_rectangle(cr, v[0], v[1], v[2], v[3]); break;
    case CairoPathOp::kEllipse:
        // A flat box would make a singular matrix, which puts Cairo in error.
        if (v[2] == 0.0 || v[3] == 0.0) break;
        // Without a new sub-path, Cairo would join the current point to the start of the ellipse
        // with a line.
        cairo_new_sub_path(cr);
        cairo_save(cr);
        // The ellipse is a unit circle under a temporary matrix. A box at (10, 20) of 40 by 20
        // moves the origin to (30, 30) and scales by (20, 10), so the outline starts at (50, 30).
        cairo_translate(cr, v[0] + v[2] / 2.0, v[1] + v[3] / 2.0);
        cairo_scale(cr, v[2] / 2.0, v[3] / 2.0);
        cairo_arc(cr, 0.0, 0.0, 1.0, 0.0, kTwoPi);
        // The path is not part of Cairo's saved state, so this takes back the matrix but keeps the
        // arc just added. A later stroke is then not distorted by the ellipse's scale.
        cairo_restore(cr);
        cairo_close_path(cr);
        break;
    case CairoPathOp::kClose: cairo_close_path(cr); break;
    }
}

// A context over a 1 × 1 surface for measuring and flattening paths.
struct Scratch
{
    // Neither result is checked: on failure Cairo returns objects in an error state, not null, and
    // calls on those do nothing. Extents and Transformed look at the status afterwards.
    Scratch()
    {
        surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
        cr = cairo_create(surface);
    }
    ~Scratch()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // A copy would destroy the same context and surface twice.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    cairo_surface_t* surface;
    cairo_t* cr;
};

cairo_matrix_t ToCairo(const CairoMatrix& m)
{
    cairo_matrix_t out;
    // Cairo takes both x factors first (xx, yx), then both y factors (xy, yy). Swapping the middle
    // two would turn rotations the other way.
    cairo_matrix_init(&out, m.xx, m.yx, m.xy, m.yy, m.x0, m.y0);
    return out;
}

} // namespace

CairoMatrix CairoMatrix::Translation(double dx, double dy)
{
    CairoMatrix m;
    m.x0 = dx;
    m.y0 = dy;
    return m;
}

CairoMatrix CairoMatrix::Scaling(double sx, double sy)
{
    CairoMatrix m;
    m.xx = sx;
    m.yy = sy;
    return m;
}

// Forms the matrix product after × this. Scaling(2, 2).Then(Translation(10, 0)) sends (1, 0) to
// (12, 0); the other way round, it goes to (22, 0).
CairoMatrix CairoMatrix::Then(const CairoMatrix& after) const
{
    CairoMatrix m;
    m.xx = after.xx * xx + after.xy * yx;
    m.xy = after.xx * xy + after.xy * yy;
    m.yx = after.yx * xx + after.yy * yx;
    m.yy = after.yx * xy + after.yy * yy;
    m.x0 = after.xx * x0 + after.xy * y0 + after.x0;
    m.y0 = after.yx * x0 + after.yy * y0 + after.y0;
    return m;
}

void CairoMatrix::Apply(double& x, double& y) const
{
    // Both results are worked out before either is stored, since the new y still needs the old x.
    const double nx = xx * x + xy * y + x0;
    const double ny = yx * x + yy * y + y0;
    x = nx;
    y = ny;
}

// Paths.
void CairoPath::MoveTo(double x, double y)
{
    m_ops.push_back(MakeOp(CairoPathOp::kMoveTo, x, y));
}
void CairoPath::LineTo(double x, double y)
{
    m_ops.push_back(MakeOp(CairoPathOp::kLineTo, x, y));
}
void CairoPath::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3)
{
    m_ops.push_back(MakeOp(CairoPathOp::kCurveTo, x1, y1, x2, y2, x3, y3));
}
// Angles are in radians. When rising, Cairo adds full turns to the end until it is not below the
// start, so from 3 to 1 sweeps on to 1 + 2π; when falling, it subtracts them in the same way.
void CairoPath::Arc(double cx, double cy, double radius, double from, double to, bool rising)
{
    m_ops.push_back(MakeOp(rising ? CairoPathOp::kArc : CairoPathOp::kArcNegative, cx, cy, radius, from, to));
}
void CairoPath::Rect(double x, double y, double width, double height)
{
    m_ops.push_back(MakeOp(CairoPathOp::kRect, x, y, width, height));
}
void CairoPath::Ellipse(double x, double y, double width, double height)
{
    m_ops.push_back(MakeOp(CairoPathOp::kEllipse, x, y, width, height));
}
void CairoPath::Close()
{
    m_ops.push_back(MakeOp(CairoPathOp::kClose));
}
// The list passed in must not be this path's own, because a vector cannot insert a range of
// itself.
void CairoPath::Append(const std::vector<CairoPathOp>& ops)
{
    m_ops.insert(m_ops.end(), ops.begin(), ops.end());
}

void CairoPath::Replay(cairo_t* cr) const
{
    for (const CairoPathOp& op : m_ops) ReplayOp(cr, op);
}

// Lets Cairo measure the path on a scratch context. The 1 × 1 surface does not limit the result,
// as path extents ignore both surface size and clip. Line width is not counted either.
bool CairoPath::Extents(double& x1, double& y1, double& x2, double& y2) const
{
    x1 = y1 = x2 = y2 = 0.0;
    if (m_ops.empty()) return false;
    Scratch scratch;
    Replay(scratch.cr);
    cairo_path_extents(scratch.cr, &x1, &y1, &x2, &y2);
    return cairo_status(scratch.cr) == CAIRO_STATUS_SUCCESS;
}

CairoPath CairoPath::Translated(double dx, double dy) const
{
    CairoPath copy;
    copy.m_ops = m_ops;
    for (CairoPathOp& op : copy.m_ops)
    {
        switch (op.kind)
        {
        // The two later points of a curve move here, and the fall-through moves the first. For the
        // other kinds, slots from 2 on hold sizes, a radius or angles, which a translation must
        // leave alone.
        case CairoPathOp::kCurveTo:
            op.v[2] += dx;
            op.v[3] += dy;
            op.v[4] += dx;
            op.v[5] += dy;
            [[fallthrough]];
        case CairoPathOp::kMoveTo:
        case CairoPathOp::kLineTo:
        case CairoPathOp::kArc:
        case CairoPathOp::kArcNegative:
        case CairoPathOp::kRect:
        case CairoPathOp::kEllipse:
            op.v[0] += dx;
            op.v[1] += dy;
            break;
        case CairoPathOp::kClose: break;
        }
    }
    return copy;
}

CairoPath CairoPath::Transformed(const CairoMatrix& matrix) const
{
    // Cairo flattens arcs and ellipses into curves in the scratch context's
    // identity space; the points are then mapped here, so a singular matrix
    // (a scaling by 0) gives a flat path, not a context in error.
    CairoPath out;
    if (m_ops.empty()) return out;
    Scratch scratch;
    Replay(scratch.cr);
    cairo_path_t* flat = cairo_copy_path(scratch.cr);
    if (!flat) return out;
    if (flat->status == CAIRO_STATUS_SUCCESS)
    {
        // Each element is a header followed by its points, and length counts both: 2 for a move or
        // line, 4 for a curve, 1 for a close. Stepping by anything else would read a point as a
        // header.
        for (int i = 0; i < flat->num_data; i += flat->data[i].header.length)
        {
            const cairo_path_data_t* d = &flat->data[i];
            double p[6] = {0, 0, 0, 0, 0, 0};
            // Points follow the header at d[1] onwards: three for a curve, none for a close, one
            // otherwise.
            const int points = d->header.type == CAIRO_PATH_CURVE_TO ? 3 : d->header.type == CAIRO_PATH_CLOSE_PATH ? 0 : 1;
            for (int k = 0; k < points; ++k)
            {
                p[2 * k] = d[k + 1].point.x;
                p[2 * k + 1] = d[k + 1].point.y;
                matrix.Apply(p[2 * k], p[2 * k + 1]);
            }
            switch (d->header.type)
            {
            case CAIRO_PATH_MOVE_TO: out.MoveTo(p[0], p[1]); break;
            case CAIRO_PATH_LINE_TO: out.LineTo(p[0], p[1]); break;
            case CAIRO_PATH_CURVE_TO: out.CurveTo(p[0], p[1], p[2], p[3], p[4], p[5]); break;
            case CAIRO_PATH_CLOSE_PATH: out.Close(); break;
            }
        }
    }
    // The copy is released whatever its status; Cairo accepts its error paths here too.
    cairo_path_destroy(flat);
    return out;
}

// Gradients.
CairoGradient::CairoGradient(const double* offsets, const CairoColour* colours, size_t count)
    : m_offsets(offsets, offsets + count), m_colours(colours, colours + count)
{
}

// Drops only the gradient's own references. A context that still has a pattern as its source holds
// another, so the pattern outlives this object there.
CairoGradient::~CairoGradient()
{
    if (m_linear) cairo_pattern_destroy(m_linear);
    if (m_radial) cairo_pattern_destroy(m_radial);
}

void CairoGradient::AddStops(cairo_pattern_t* pattern) const
{
    // Cairo keeps stops sorted by offset, equal offsets in the order added.
    for (size_t i = 0; i < m_offsets.size(); ++i)
    {
        // Colours pair with offsets by index; the constructor reads the same count from both
        // arrays.
        const CairoColour& c = m_colours[i];
        cairo_pattern_add_color_stop_rgba(pattern, m_offsets[i], c.red, c.green, c.blue, c.alpha);
    }
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
}

// Builds the pattern on first use and returns it without a new reference, so callers must not
// destroy it. Its matrix is left from the last fill, so each user has to set it again.
cairo_pattern_t* CairoGradient::Linear()
{
    if (!m_linear)
    {
        m_linear = cairo_pattern_create_linear(0.0, 0.0, 1.0, 0.0);
        AddStops(m_linear);
        ++m_builds;
    }
    return m_linear;
}

// Keeps one pattern, for the last point asked for. Alternating between two points builds it anew
// each time, and a pointer from an earlier call may be gone after a call with another point.
cairo_pattern_t* CairoGradient::Radial(double px, double py)
{
    // The comparison is exact, which works for a gradient scaled as a whole: centre 100, radius 50
    // and point 110 give 0.2, and so do 200, 100 and 220.
    if (m_radial && (px != m_radialX || py != m_radialY))
    {
        cairo_pattern_destroy(m_radial);
        m_radial = nullptr;
    }
    if (!m_radial)
    {
        m_radial = cairo_pattern_create_radial(0.0, 0.0, 1.0, px, py, 0.0);
        AddStops(m_radial);
        m_radialX = px;
        m_radialY = py;
        ++m_builds;
    }
    return m_radial;
}

// Offscreen surfaces.
size_t OffscreenStride(uint32_t width)
{
    if (width == 0 || width > kMaximumOffscreenSide) return 0;
    // Rounds up to a multiple of 16: width 4 gives 16 bytes, while width 5 needs 20 and gets 32.
    // The largest allowed width gives 65536, which still fits the int that Cairo takes.
    return (static_cast<size_t>(width) * 4 + 15) / 16 * 16;
}

// The caller owns the one reference returned and ends it with cairo_surface_destroy, which frees
// the pixels as well once no other reference is left.
cairo_surface_t* CreateOffscreenSurface(uint32_t width, uint32_t height)
{
    const size_t stride = OffscreenStride(width);
    if (stride == 0 || height == 0 || height > kMaximumOffscreenSide) return nullptr;
    // Each side may pass its own limit and the product still be too large: 16384 × 16384 needs 1
    // GiB and is refused, while 16384 × 4096 comes to exactly 256 MiB and is allowed.
    const uint64_t bytes = static_cast<uint64_t>(stride) * height;
    if (bytes > kMaximumOffscreenBytes) return nullptr;
    void* buffer = std::calloc(static_cast<size_t>(bytes), 1);
    if (!buffer) return nullptr;
    // Counted before the surface exists, so that FreeOffscreenBuffer balances the count on the
    // failure path too.
    g_liveOffscreenBuffers.fetch_add(1, std::memory_order_relaxed);
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(static_cast<unsigned char*>(buffer), CAIRO_FORMAT_ARGB32,
                                            static_cast<int>(width), static_cast<int>(height), static_cast<int>(stride));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &g_bufferKey, buffer, FreeOffscreenBuffer) != CAIRO_STATUS_SUCCESS)
    {
        // At this point the callback is not attached, so destroying the surface leaves the buffer
        // alone and it is freed once, by hand, after the surface that points to it.
        cairo_surface_destroy(surface);
        FreeOffscreenBuffer(buffer);
        return nullptr;
    }
    return surface;
}

long LiveOffscreenBuffers()
{
    return g_liveOffscreenBuffers.load(std::memory_order_relaxed);
}

// The drawing context.
CairoContext::~CairoContext()
{
    // Unwinding calls into Cairo, so a context with open saves or groups must be destroyed or
    // detached while its cairo_t is still alive.
    Detach();
}

void CairoContext::Attach(cairo_t* cr)
{
    // Runs before m_cr changes, so that open saves and groups are ended on the context they were
    // begun on.
    Detach();
    m_cr = cr;
    m_fill = CairoColour();
    m_stroke = CairoColour();
    m_path.Clear();
    if (!m_cr) return;
    cairo_new_path(m_cr);
    cairo_identity_matrix(m_cr);
    cairo_set_line_width(m_cr, 1.0);
    cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_DEFAULT);
}

void CairoContext::Detach()
{
    if (m_cr)
    {
        // The flag on the top entry picks the call that will accept it, so each pass removes one
        // entry and the loop ends. Groups left open are painted at full alpha and still reach the
        // trace.
        while (!m_stack.empty())
        {
            if (m_stack.back().group) EndGroup(1.0);
            else Restore();
        }
    }
    m_stack.clear();
    m_path.Clear();
    // Cleared last, because EndGroup and Restore do nothing without a context.
    m_cr = nullptr;
}

void CairoContext::Save()
{
    if (!m_cr) return;
    // Cairo saves its single source but not the separate fill and stroke colours, so those are
    // kept here. The path is in neither, and survives Save and Restore.
    m_stack.push_back({false, m_fill, m_stroke});
    cairo_save(m_cr);
}

bool CairoContext::Restore()
{
    // A group on top must be closed with EndGroup: cairo_push_group makes its own save, which a
    // plain restore would take away from under it.
    if (!m_cr || m_stack.empty() || m_stack.back().group) return false;
    cairo_restore(m_cr);
    m_fill = m_stack.back().fill;
    m_stroke = m_stack.back().stroke;
    m_stack.pop_back();
    return true;
}

void CairoContext::BeginGroup()
{
    if (!m_cr) return;
    Record(CairoTraceEntry::kBeginGroup, CairoColour());
    m_stack.push_back({true, m_fill, m_stroke});
    cairo_push_group(m_cr);
}

bool CairoContext::EndGroup(double alpha)
{
    if (!m_cr || m_stack.empty() || !m_stack.back().group) return false;
    // Popping brings back the state from before the group, including its clip, and the layer is
    // painted through that. Two overlapping opaque shapes at alpha 0.5 give 0.5 throughout;
    // painted one by one at 0.5, they would reach 0.75 where they overlap.
    cairo_pop_group_to_source(m_cr);
    cairo_paint_with_alpha(m_cr, alpha);
    m_fill = m_stack.back().fill;
    m_stroke = m_stack.back().stroke;
    m_stack.pop_back();
    if (m_trace)
    {
        Record(CairoTraceEntry::kEndGroup, CairoColour());
        // Record has just appended an entry, as both the trace and the context are known to be
        // set, so back() is the entry for this group.
        m_trace->back().alpha = alpha;
    }
    return true;
}

void CairoContext::Translate(double dx, double dy)
{
    if (m_cr) cairo_translate(m_cr, dx, dy);
}
void CairoContext::Scale(double sx, double sy)
{
    // A zero scale would put the context in error for good.
    if (m_cr && sx != 0.0 && sy != 0.0 && std::isfinite(sx) && std::isfinite(sy)) cairo_scale(m_cr, sx, sy);
}
void CairoContext::Rotate(double radians)
{
    if (m_cr && std::isfinite(radians)) cairo_rotate(m_cr, radians);
}
// The matrix acts on coordinates before the one already in force. One that cannot be inverted is
// skipped, since Cairo would otherwise enter an error state that it never leaves.
void CairoContext::Transform(const CairoMatrix& matrix)
{
    if (!m_cr) return;
    cairo_matrix_t m = ToCairo(matrix);
    if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return;
    // The test overwrote m with its inverse, so the matrix is built again.
    m = ToCairo(matrix);
    cairo_transform(m_cr, &m);
}
void CairoContext::IdentityMatrix()
{
    if (m_cr) cairo_identity_matrix(m_cr);
}
CairoMatrix CairoContext::GetMatrix() const
{
    CairoMatrix out;
    if (!m_cr) return out;
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    out.xx = m.xx;
    out.yx = m.yx;
    out.xy = m.xy;
    out.yy = m.yy;
    out.x0 = m.x0;
    out.y0 = m.y0;
    return out;
}

void CairoContext::NewPath()
{
    m_path.Clear();
    if (m_cr) cairo_new_path(m_cr);
}
// The list keeps the numbers as given, while Cairo fixes each point under the matrix of that
// moment. If the matrix changes halfway through a path, a trace entry shows only the last one.
void CairoContext::MoveTo(double x, double y)
{
    m_path.MoveTo(x, y);
    if (m_cr) cairo_move_to(m_cr, x, y);
}
void CairoContext::LineTo(double x, double y)
{
    m_path.LineTo(x, y);
    if (m_cr) cairo_line_to(m_cr, x, y);
}
void CairoContext::Arc(double cx, double cy, double radius, double from, double to, bool rising)
{
    m_path.Arc(cx, cy, radius, from, to, rising);
    // Replaying the stored operation keeps direct drawing and AppendPath on the same code; Ellipse
    // does likewise and so gets the flat-box check.
    if (m_cr) ReplayOp(m_cr, m_path.Ops().back());
}
void CairoContext::Rect(double x, double y, double width, double height)
{
    m_path.Rect(x, y, width, height);
    if (m_cr) cairo_rectangle(m_cr, x, y, width, height);
}
void CairoContext::Ellipse(double x, double y, double width, double height)
{
    m_path.Ellipse(x, y, width, height);
    if (m_cr) ReplayOp(m_cr, m_path.Ops().back());
}
void CairoContext::ClosePath()
{
    m_path.Close();
    if (m_cr) cairo_close_path(m_cr);
}
void CairoContext::AppendPath(const CairoPath& path)
{
    m_path.Append(path.Ops());
    if (m_cr) path.Replay(m_cr);
}

void CairoContext::SetLineWidth(double width)
{
    if (m_cr) cairo_set_line_width(m_cr, width);
}
double CairoContext::GetLineWidth() const
{
    return m_cr ? cairo_get_line_width(m_cr) : 0.0;
}
void CairoContext::SetButtCap()
{
    if (m_cr) cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_BUTT);
}
void CairoContext::SetDash(const double* dashes, int count, double offset)
{
    if (m_cr) cairo_set_dash(m_cr, dashes, count, offset);
}

// Must run before the painting call and before the list is cleared, as it reads both the path and
// the live Cairo state. Without a trace or a context it appends nothing, so callers test m_trace
// before using back().
void CairoContext::Record(CairoTraceEntry::Kind kind, const CairoColour& colour)
{
    if (!m_trace || !m_cr) return;
    CairoTraceEntry entry;
    entry.kind = kind;
    entry.path = m_path.Ops();
    entry.colour = colour;
    entry.lineWidth = cairo_get_line_width(m_cr);
    entry.lineCap = static_cast<int>(cairo_get_line_cap(m_cr));
    const int dashes = cairo_get_dash_count(m_cr);
    entry.dashes.resize(static_cast<size_t>(dashes));
    if (dashes > 0) cairo_get_dash(m_cr, entry.dashes.data(), &entry.dashOffset);
    entry.matrix = GetMatrix();
    m_trace->push_back(std::move(entry));
}

void CairoContext::Fill()
{
    if (m_cr)
    {
        Record(CairoTraceEntry::kFill, m_fill);
        // The source is set right before each paint, so whatever a gradient or group left there
        // does not matter.
        cairo_set_source_rgba(m_cr, m_fill.red, m_fill.green, m_fill.blue, m_fill.alpha);
        cairo_fill(m_cr);
    }
    // Cleared even with no context attached, so the list never carries over into the next shape.
    m_path.Clear();
}

void CairoContext::Stroke()
{
    if (m_cr)
    {
        Record(CairoTraceEntry::kStroke, m_stroke);
        cairo_set_source_rgba(m_cr, m_stroke.red, m_stroke.green, m_stroke.blue, m_stroke.alpha);
        cairo_stroke(m_cr);
    }
    m_path.Clear();
}

void CairoContext::Clip()
{
    if (m_cr)
    {
        Record(CairoTraceEntry::kClip, CairoColour());
        // Cairo intersects this with the clip already in force, so a clip can only shrink until
        // Restore or EndGroup brings the earlier one back.
        cairo_clip(m_cr);
    }
    m_path.Clear();
}

void CairoContext::FillLinear(CairoGradient& gradient, double x0, double y0, double x1, double y1)
{
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double length2 = dx * dx + dy * dy;
    // Written as a negated comparison so that a NaN length is refused along with zero.
    if (!m_cr || !(length2 > 0.0) || !std::isfinite(length2) || gradient.Offsets().empty())
    {
        // The path is dropped even when nothing is painted; otherwise it would become part of the
        // next shape.
        NewPath();
        return;
    }
    if (m_trace)
    {
        Record(CairoTraceEntry::kLinearGradient, CairoColour());
        CairoTraceEntry& entry = m_trace->back();
        entry.geometry[0] = x0;
        entry.geometry[1] = y0;
        entry.geometry[2] = x1;
        entry.geometry[3] = y1;
        entry.offsets = gradient.Offsets();
    }
    // User space to the pattern's: the start to (0, 0), the end to (1, 0).
    cairo_matrix_t m;
    // Dividing by the squared length both normalises the direction and scales the distance to
    // 0..1. From (10, 0) to (30, 0), xx is 20 / 400 = 0.05 and x0 is -0.5, so x = 20 lands at 0.5.
    // The distance across the line goes into y, which a linear pattern ignores.
    cairo_matrix_init(&m, dx / length2, -dy / length2, dy / length2, dx / length2, -(dx * x0 + dy * y0) / length2,
                      (dy * x0 - dx * y0) / length2);
    cairo_pattern_t* pattern = gradient.Linear();
    cairo_pattern_set_matrix(pattern, &m);
    cairo_set_source(m_cr, pattern);
    cairo_fill(m_cr);
    m_path.Clear();
}

void CairoContext::FillRadial(CairoGradient& gradient, double cx, double cy, double radius, double px, double py)
{
    if (!m_cr || !(radius > 0.0) || !std::isfinite(radius) || gradient.Offsets().empty())
    {
        NewPath();
        return;
    }
    if (m_trace)
    {
        Record(CairoTraceEntry::kRadialGradient, CairoColour());
        CairoTraceEntry& entry = m_trace->back();
        entry.geometry[0] = cx;
        entry.geometry[1] = cy;
        entry.geometry[2] = radius;
        entry.geometry[3] = px;
        entry.geometry[4] = py;
        entry.offsets = gradient.Offsets();
    }
    // User space to the pattern's: the circle to the unit circle.
    cairo_matrix_t m;
    // With centre 100 and radius 50, the factor is 0.02 and the offset -2, so x = 150 maps to 1,
    // on the rim.
    cairo_matrix_init(&m, 1.0 / radius, 0.0, 0.0, 1.0 / radius, -cx / radius, -cy / radius);
    // The point goes through the same mapping as the matrix: 110 becomes (110 - 100) / 50 = 0.2.
    // Moving or resizing the whole gradient therefore reuses the cached pattern.
    cairo_pattern_t* pattern = gradient.Radial((px - cx) / radius, (py - cy) / radius);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_set_source(m_cr, pattern);
    cairo_fill(m_cr);
    m_path.Clear();
}

} // namespace Platform

} // namespace VFoundation
