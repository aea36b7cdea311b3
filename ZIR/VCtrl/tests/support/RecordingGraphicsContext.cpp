/*
 * Turns drawing calls into entries at the end of m_calls and paints nothing. The overrides pack
 * their geometry into a flat list of floats and pass it to Record, directly or through
 * RecordStroke for outlines and RecordFill for gradients, which add the pen or the stops to the
 * entry just made. Save depth, the last gradient map and the number of text measurements are
 * tracked beside the log. GetLog turns the entries into lines of text for comparison, while
 * CallsNamed picks out those of one primitive.
 */
#include "RecordingGraphicsContext.h"

#include <algorithm>
#include <charconv>

namespace VCtrl::TestSupport {

namespace {

// to_chars gives the shortest digits that read back as the same float and ignores the locale, so
// 0.1f prints as 0.1 and 2.0f as 2. It writes no terminating zero, hence the string built from a
// pointer range.
std::string Number(float value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

std::string Colour(const SColour& c)
{
    return "rgba(" + std::to_string(c.iRed()) + "," + std::to_string(c.iGreen()) + "," + std::to_string(c.iBlue()) +
           "," + std::to_string(c.iAlpha()) + ")";
}

} // namespace

// Returns copies, so the result stays usable after ClearLog; a name that was never recorded gives
// an empty vector.
std::vector<RecordedCall> CallsNamed(const RecordingGraphicsContext& context, const std::string& name)
{
    std::vector<RecordedCall> out;
    for (const RecordedCall& c : context.GetCalls())
        if (c.name == name) out.push_back(c);
    return out;
}

// Optional parts are added only when set, and depth is left out, so lines compare equal whatever
// the nesting. A stroke named DrawRect with args 1, 2, 10, 20, colour channels 255, 0, 0, 255,
// width 1.5 and style 0 gives DrawRect(1, 2, 10, 20) rgba(255,0,0,255) w=1.5 s=0.
std::string RecordedCall::ToString() const
{
    std::string out = name + "(";
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (i) out += ", ";
        out += Number(args[i]);
    }
    out += ")";
    for (const SColour& c : colours)
    {
        out += " ";
        out += Colour(c);
    }
    if (stroked)
    {
        out += " w=";
        out += Number(lineWidth);
        out += " s=";
        out += std::to_string(lineStyle);
    }
    if (!stops.empty())
    {
        out += " stops[";
        for (size_t i = 0; i < stops.size(); ++i)
        {
            if (i) out += " ";
            out += Number(stops[i].first);
            out += ":";
            out += Colour(stops[i].second);
        }
        out += "]";
    }
    if (!text.empty())
    {
        out += " \"";
        out += text;
        out += "\"";
    }
    return out;
}

RecordingGraphicsContext::RecordingGraphicsContext(FixedWidthTextMeasure measure) : m_measure(measure)
{
    EnterContextList();
}

RecordingGraphicsContext::~RecordingGraphicsContext()
{
    LeaveContextList();
}

std::vector<std::string> RecordingGraphicsContext::GetLog() const
{
    std::vector<std::string> log;
    log.reserve(m_calls.size());
    for (const auto& call : m_calls) log.push_back(call.ToString());
    return log;
}

// The shared pointer in m_textLayouts is the owner; the weak one returned expires once the list
// drops its entry, unless someone else has locked it.
std::weak_ptr<TextLayout> RecordingGraphicsContext::AddTextLayout()
{
    m_textLayouts.push_back(std::make_shared<TextLayout>());
    return m_textLayouts.back();
}

// Every entry is made here, which fixes its order and depth. The reference points into m_calls, so
// it must be filled in before the next Record or ClearLog: growing the vector can move the
// entries.
RecordedCall& RecordingGraphicsContext::Record(const char* name, std::vector<float> args)
{
    RecordedCall call;
    call.name = name;
    call.args = std::move(args);
    call.depth = m_depth;
    m_calls.push_back(std::move(call));
    return m_calls.back();
}

// Marks the entry as stroked, so that ToString prints width and style even when both are zero.
RecordedCall& RecordingGraphicsContext::RecordStroke(const char* name, std::vector<float> args, const SColour& c,
                                                     float w, eLineStyle s)
{
    RecordedCall& call = Record(name, std::move(args));
    call.colours.push_back(c);
    call.stroked = true;
    call.lineWidth = w;
    call.lineStyle = s;
    return call;
}

// Copies the stops during the call, because the handle is weak and the map may be gone by the time
// a test looks. An expired handle still logs the primitive, with no stops and the listed flag
// false.
RecordedCall& RecordingGraphicsContext::RecordFill(const char* name, std::vector<float> args, const MapHandle& map)
{
    RecordedCall& call = Record(name, std::move(args));
    m_lastMap = map;
    const auto live = map.lock();
    m_lastMapListed = live && std::find(m_gradientMaps.begin(), m_gradientMaps.end(), live) != m_gradientMaps.end();
    if (live) call.stops = live->GetGradientStopPoints();
    return call;
}

// Points become x, y pairs: (1, 2) and (3, 4) append 1, 2, 3, 4. An empty list appends nothing.
void RecordingGraphicsContext::Append(std::vector<float>& args, const std::vector<GraphicsPoint>& points)
{
    for (const auto& p : points)
    {
        args.push_back(p.x);
        args.push_back(p.y);
    }
}

void RecordingGraphicsContext::Initialize(void* platformContext, void* platformWindow, const TSize<int>& size,
                                          float scalingFactor)
{
    SetContextSize(size);
    GraphicsContext::Initialize(platformContext, platformWindow, size, scalingFactor);
}

void RecordingGraphicsContext::BeginLayer(float alpha)
{
    Record("BeginLayer", {alpha});
}
void RecordingGraphicsContext::EndLayer(float alpha)
{
    Record("EndLayer", {alpha});
}
// The entry is made before the depth goes up, and RestoreState lowers the depth before its own
// entry, so a matching pair carries the same number. From depth 0, SaveState is logged at 0, a
// draw inside at 1 and RestoreState at 0.
bool RecordingGraphicsContext::SaveState()
{
    Record("SaveState", {});
    ++m_depth;
    return true;
}
bool RecordingGraphicsContext::RestoreState()
{
    // The count is not held at zero, so a restore without a save gives -1, which GetStateDepth
    // shows.
    --m_depth;
    Record("RestoreState", {});
    return true;
}
// The rectangle is logged unshifted with the offset after it: 0, 0, 10, 10 under an offset of 5, 7
// gives the args 0, 0, 10, 10, 5, 7.
bool RecordingGraphicsContext::BeginRectangularClipping(const GraphicsRect& rect)
{
    // The offset in force is part of where the clip lands.
    Record("BeginRectangularClipping", {rect.x, rect.y, rect.width, rect.height, static_cast<float>(GetOffset().x),
                                        static_cast<float>(GetOffset().y)});
    return true;
}
bool RecordingGraphicsContext::EndRectangularClipping()
{
    Record("EndRectangularClipping", {});
    return true;
}
// Logs the path's place in m_paths at the time of the call: the third path gives 2, and -1 stands
// for an expired handle or a path not in the list. The same number can mean another path once the
// list changes.
bool RecordingGraphicsContext::BeginPathClipping(PathHandle path)
{
    const auto live = path.lock();
    const auto found = std::find(m_paths.begin(), m_paths.end(), live);
    Record("BeginPathClipping", {live && found != m_paths.end() ? static_cast<float>(found - m_paths.begin()) : -1.0f});
    return true;
}
bool RecordingGraphicsContext::EndPathClipping()
{
    Record("EndPathClipping", {});
    return true;
}
// The base class runs first, so anything it logs through these overrides stands before the
// BeginShadow entry. The contents of the map are not in the args.
void RecordingGraphicsContext::BeginShadow(const ShadowMap& map)
{
    GraphicsContext::BeginShadow(map);
    Record("BeginShadow", {});
}
void RecordingGraphicsContext::EndShadow()
{
    GraphicsContext::EndShadow();
    Record("EndShadow", {});
}
void RecordingGraphicsContext::SetRotation(float degrees, const GraphicsPoint& centre)
{
    Record("SetRotation", {degrees, centre.x, centre.y});
}

void RecordingGraphicsContext::DrawImage(VImage&, const GraphicsRect& source, const GraphicsRect& dest, float alpha)
{
    Record("DrawImage", {source.x, source.y, source.width, source.height, dest.x, dest.y, dest.width, dest.height,
                         alpha});
}
// Logged under a name of its own, so CallsNamed can tell the two DrawImage overloads apart; the
// transform is not recorded.
void RecordingGraphicsContext::DrawImage(VImage&, const GraphicsRect& dest, const GraphicsTransform&, float alpha)
{
    Record("DrawImageTransformed", {dest.x, dest.y, dest.width, dest.height, alpha});
}
void RecordingGraphicsContext::DrawRect(const GraphicsRect& r, const SColour& c, float w, eLineStyle s)
{
    RecordStroke("DrawRect", {r.x, r.y, r.width, r.height}, c, w, s);
}
void RecordingGraphicsContext::DrawRoundedRect(const GraphicsRect& r, float radius, const SColour& c, float w,
                                               eLineStyle s)
{
    RecordStroke("DrawRoundedRect", {r.x, r.y, r.width, r.height, radius}, c, w, s);
}
void RecordingGraphicsContext::DrawEllipse(const GraphicsRect& r, const SColour& c, float w, eLineStyle s)
{
    RecordStroke("DrawEllipse", {r.x, r.y, r.width, r.height}, c, w, s);
}
// clockwise becomes the seventh argument, 1 for true and 0 for false, since args holds only
// floats.
void RecordingGraphicsContext::DrawArc(const GraphicsRect& r, float start, float extent, bool clockwise,
                                       const SColour& c, float w, eLineStyle s)
{
    RecordStroke("DrawArc", {r.x, r.y, r.width, r.height, start, extent, clockwise ? 1.0f : 0.0f}, c, w, s);
}
void RecordingGraphicsContext::DrawLine(const GraphicsPoint& a, const GraphicsPoint& b, const SColour& c, float w,
                                        eLineStyle s)
{
    RecordStroke("DrawLine", {a.x, a.y, b.x, b.y}, c, w, s);
}
void RecordingGraphicsContext::DrawPolyLine(const std::vector<GraphicsPoint>& points, const SColour& c, float w,
                                            eLineStyle s)
{
    std::vector<float> args;
    Append(args, points);
    RecordStroke("DrawPolyLine", std::move(args), c, w, s);
}
void RecordingGraphicsContext::DrawRectSolid(const GraphicsRect& r, const SColour& c)
{
    // The colour goes straight onto the entry Record returned; stroked stays false, so no width or
    // style is printed.
    Record("DrawRectSolid", {r.x, r.y, r.width, r.height}).colours.push_back(c);
}
void RecordingGraphicsContext::DrawRoundedRectSolid(const GraphicsRect& r, float radius, const SColour& c)
{
    Record("DrawRoundedRectSolid", {r.x, r.y, r.width, r.height, radius}).colours.push_back(c);
}
void RecordingGraphicsContext::DrawEllipseSolid(const GraphicsRect& r, const SColour& c)
{
    Record("DrawEllipseSolid", {r.x, r.y, r.width, r.height}).colours.push_back(c);
}
void RecordingGraphicsContext::DrawPolyLineSolid(const std::vector<GraphicsPoint>& points, const SColour& c)
{
    std::vector<float> args;
    Append(args, points);
    Record("DrawPolyLineSolid", std::move(args)).colours.push_back(c);
}
void RecordingGraphicsContext::DrawRectLinearFill(const GraphicsRect& r, const GraphicsPoint& start,
                                                  const GraphicsPoint& end, MapHandle map)
{
    RecordFill("DrawRectLinearFill", {r.x, r.y, r.width, r.height, start.x, start.y, end.x, end.y}, map);
}
void RecordingGraphicsContext::DrawRectRadialFill(const GraphicsRect& r, const GraphicsPoint& centre, float radius,
                                                  const GraphicsPoint& endOffset, MapHandle map)
{
    RecordFill("DrawRectRadialFill", {r.x, r.y, r.width, r.height, centre.x, centre.y, radius, endOffset.x, endOffset.y},
               map);
}
void RecordingGraphicsContext::DrawRoundedRectLinearFill(const GraphicsRect& r, float radius,
                                                         const GraphicsPoint& start, const GraphicsPoint& end,
                                                         MapHandle map)
{
    RecordFill("DrawRoundedRectLinearFill", {r.x, r.y, r.width, r.height, radius, start.x, start.y, end.x, end.y},
               map);
}
// Two radii are logged: the corner radius at index 4 and the gradient radius at index 7.
void RecordingGraphicsContext::DrawRoundedRectRadialFill(const GraphicsRect& r, float radius,
                                                         const GraphicsPoint& centre, float gradientRadius,
                                                         const GraphicsPoint& endOffset, MapHandle map)
{
    RecordFill("DrawRoundedRectRadialFill",
               {r.x, r.y, r.width, r.height, radius, centre.x, centre.y, gradientRadius, endOffset.x, endOffset.y}, map);
}
void RecordingGraphicsContext::DrawEllipseLinearFill(const GraphicsRect& r, const GraphicsPoint& start,
                                                     const GraphicsPoint& end, MapHandle map)
{
    RecordFill("DrawEllipseLinearFill", {r.x, r.y, r.width, r.height, start.x, start.y, end.x, end.y}, map);
}
void RecordingGraphicsContext::DrawEllipseRadialFill(const GraphicsRect& r, const GraphicsPoint& centre,
                                                     float radius, const GraphicsPoint& endOffset, MapHandle map)
{
    RecordFill("DrawEllipseRadialFill",
               {r.x, r.y, r.width, r.height, centre.x, centre.y, radius, endOffset.x, endOffset.y}, map);
}
// The gradient line follows the points, so its place depends on their number: three points fill
// args 0 to 5, with start at 6 and 7 and end at 8 and 9.
void RecordingGraphicsContext::DrawPolyLineLinearFill(const std::vector<GraphicsPoint>& points,
                                                      const GraphicsPoint& start, const GraphicsPoint& end,
                                                      MapHandle map)
{
    std::vector<float> args;
    Append(args, points);
    args.insert(args.end(), {start.x, start.y, end.x, end.y});
    RecordFill("DrawPolyLineLinearFill", std::move(args), map);
}
void RecordingGraphicsContext::DrawPolyLineRadialFill(const std::vector<GraphicsPoint>& points,
                                                      const GraphicsPoint& centre, float radius,
                                                      const GraphicsPoint& endOffset, MapHandle map)
{
    std::vector<float> args;
    Append(args, points);
    args.insert(args.end(), {centre.x, centre.y, radius, endOffset.x, endOffset.y});
    RecordFill("DrawPolyLineRadialFill", std::move(args), map);
}
// Bounds, alignments, colour and string are all read out now, so later changes to the caller's
// LayoutString do not reach the entry.
void RecordingGraphicsContext::DrawText(LayoutString& text, const GraphicsPoint& at)
{
    RecordedCall& call = Record("DrawText", {at.x, at.y, text.GetBounds().width, text.GetBounds().height,
                                             static_cast<float>(text.GetHAlignment()),
                                             static_cast<float>(text.GetVAlignment())});
    call.colours.push_back(text.GetColour());
    call.text = text.GetString().StdString();
}

// An expired source gives an empty handle and a live one a new path; the transform is neither
// applied nor logged.
GraphicsContext::PathHandle RecordingGraphicsContext::CreateTransformedGraphicsPath(PathHandle path,
                                                                                    const GraphicsTransform&)
{
    if (path.expired()) return {};
    return CreateGraphicsPath();
}

namespace {

// Uses the same numbering as BeginPathClipping. The check on live matters because an expired
// handle locks to null, and a null entry in the list would otherwise match it.
float PathIndex(const std::vector<std::shared_ptr<GraphicsContextPath>>& paths,
                const GraphicsContext::PathHandle& path)
{
    const auto live = path.lock();
    const auto found = std::find(paths.begin(), paths.end(), live);
    return live && found != paths.end() ? static_cast<float>(found - paths.begin()) : -1.0f;
}

} // namespace

void RecordingGraphicsContext::DrawPath(PathHandle path, const SColour& c, float w, eLineStyle s)
{
    RecordStroke("DrawPath", {PathIndex(m_paths, path)}, c, w, s);
}
void RecordingGraphicsContext::DrawPathSolid(PathHandle path, const SColour& c)
{
    Record("DrawPathSolid", {PathIndex(m_paths, path)}).colours.push_back(c);
}
void RecordingGraphicsContext::DrawPathLinearFill(PathHandle path, const GraphicsPoint& start,
                                                  const GraphicsPoint& end, MapHandle map)
{
    RecordFill("DrawPathLinearFill", {PathIndex(m_paths, path), start.x, start.y, end.x, end.y}, map);
}
void RecordingGraphicsContext::DrawPathRadialFill(PathHandle path, const GraphicsPoint& centre, float radius,
                                                  const GraphicsPoint& endOffset, MapHandle map)
{
    RecordFill("DrawPathRadialFill", {PathIndex(m_paths, path), centre.x, centre.y, radius, endOffset.x, endOffset.y},
               map);
}

// Counts the request instead of logging it, so measuring does not disturb the list of draws. The
// font has no influence on the result.
TSize<int> RecordingGraphicsContext::GetTextExtent(const SString& text, const VFont&)
{
    ++m_measureCount;
    return m_measure.Measure(text);
}

// Only the size stands for the image in the entry, so two images of equal size look alike in the
// log.
void RecordingGraphicsContext::RemoveImageFromCache(VImage& image)
{
    Record("RemoveImageFromCache", {static_cast<float>(image.GetWidth()), static_cast<float>(image.GetHeight())});
}

void RecordingGraphicsContext::SetShadowBrushColour()
{
    Record("SetShadowBrushColour", {});
}

} // namespace VCtrl::TestSupport
