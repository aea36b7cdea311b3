/*
 * Turns mouse gestures on a horizontal handle into a start and a visible size, both fractions of
 * the whole, and draws that handle with its overview. Values and pixels are tied by two mappings:
 * PlaceHandle goes from values to the handle when the owner or a resize sets them,
 * TakeValuesFromHandle goes back from the handle during drags and wheel turns. A press picks a
 * drag zone, moves are routed by that zone, and the release clears it. A gesture updates the
 * handle and both values before it notifies, so a listener reads a consistent state. SetRect must
 * have given the track a width before gestures can change anything.
 */
#include "WaveDisplayZoomSlider.h"

#include "CtrlEvent.h"
#include "CtrlStyle.h"
#include "GraphicsContext.h"
#include "GraphicsRenderer.h"
#include "VColour.h"
#include "VMouse.h"
#include "VMouseCursor.h"

#include <algorithm>
#include <cmath>
#include <random>

using VCtrl::CtrlEvent;
using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VObjectRef;

V_IMPLEMENT_CLASS(WaveDisplayZoomSlider, VCtrl::Ctrl)

namespace {

float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

void ShowSystemCursor(VCtrl::VMouseCursor::eCursorType type)
{
    VCtrl::VMouse::SetCursor(VCtrl::VMouseCursor::SystemCursor(type));
}

} // namespace

WaveDisplayZoomSlider::WaveDisplayZoomSlider(VFoundation::VClass* cls) : Ctrl(cls ? cls : TheClass())
{
    m_overview = SimpleWaveDisplay::NewTyped();
    // The slider is the overview's parent, so DrawChildren in Draw paints it between the handle's
    // fill and its edges.
    m_overview->Init(0, TRect<int>(0, 0, Width(), Height()), this, nullptr);
    m_overview->SetBoundsResizeMode(3);
    m_overview->SetDrawingCacheUID(MakeCacheKey());
    // The key names the lanes' images; the overview itself is drawn afresh.
    m_overview->SetRenderer(VObjectRef<VCtrl::GraphicsRenderer>(VCtrl::GraphicsRenderer::DefaultRenderer()));
    m_overview->SetStyle(VCtrl::CtrlStyle::FindStyleWithName(SString("WaveDisplayZoomSliderWaveStyle")));
    // A new assigned style drops the display's own "draw disabled in full".
    m_overview->SetStyleAttribute(VCtrl::CtrlStyle::enumDisabledDrawMode, static_cast<unsigned char>(0));
}

WaveDisplayZoomSlider::~WaveDisplayZoomSlider() = default;

SString WaveDisplayZoomSlider::MakeCacheKey()
{
    static constexpr char kCharacters[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // One generator serves every slider in the process and is not locked, which is why keys are
    // made on one thread.
    static std::mt19937 s_generator{std::random_device{}()};
    // The bounds are inclusive and sizeof counts the closing zero: 62 characters give 63, less 2
    // is 61, the index of the last character.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof(kCharacters)) - 2);
    std::string key(kCacheKeyLength, '0');
    for (char& c : key) c = kCharacters[pick(s_generator)];
    return SString(key);
}

void WaveDisplayZoomSlider::SetRect(int x, int y, int width, int height)
{
    Ctrl::SetRect(x, y, width, height);
    m_trackRect = TRect<int>(0, 0, width, height);
    m_handleRect.y = 0;
    m_handleRect.height = height;
    // Places the handle from the stored fractions, not from its old pixels, so repeated resizes do
    // not add up rounding errors.
    PlaceHandle(m_start, m_visibleSize);
}

void WaveDisplayZoomSlider::UpdateToMatchStartPercentageAndSize(float start, float size)
{
    PlaceHandle(start, size);
}

void WaveDisplayZoomSlider::PlaceHandle(float start, float size)
{
    // NaN passes every clamp: a value that is not a number shows the whole file.
    if (std::isnan(size)) size = 1.0f;
    if (std::isnan(start)) start = 0.0f;
    // SetMinHandleProportion stores its argument unchecked; it is brought into 0 .. 1 here, at the
    // next placement.
    if (std::isnan(m_minimumSize)) m_minimumSize = 0.0f;
    m_minimumSize = Clamp01(m_minimumSize);
    // The size must be settled before the start, whose upper limit is 1 - size. As the size never
    // exceeds 1, that limit is never below 0 and the clamp stays valid.
    m_visibleSize = std::max(Clamp01(size), m_minimumSize);
    m_start = std::clamp(start, 0.0f, 1.0f - m_visibleSize);
    // Scaling by the track less the minimum width keeps even a tiny size grabbable and still lets
    // the handle end flush. On a 220 pixel track the span is 200: size 0.5 gives a width of 120,
    // start 0.25 gives x 50, and the last possible start, 0.5, gives x 100 and a right edge at
    // 220.
    const int span = m_trackRect.width - kMinHandleWidth;
    m_handleRect.width = std::max(0, static_cast<int>(m_visibleSize * static_cast<float>(span)) + kMinHandleWidth);
    m_handleRect.x = static_cast<int>(m_start * static_cast<float>(span)) + m_trackRect.x;
    Invalidate();
}

// Divides by the full track width, not by PlaceHandle's shortened span: on a 220 pixel track a 55
// pixel handle at x 110 gives size 0.25 and start 0.5. Callers check HasTrack first, since a zero
// width would divide by zero.
void WaveDisplayZoomSlider::TakeValuesFromHandle(int x, int width)
{
    const float track = static_cast<float>(m_trackRect.width);
    m_visibleSize = std::max(Clamp01(static_cast<float>(width) / track), m_minimumSize);
    m_start = Clamp01(static_cast<float>(x) / track);
}

void WaveDisplayZoomSlider::NotifyValueChanged(const TPoint<int>& point, int modifiers)
{
    NotifyListeners(CtrlEvent::eValueChanged, point, modifiers);
    Invalidate();
}

bool WaveDisplayZoomSlider::InHandleRows(const TPoint<int>& point) const
{
    return point.y >= m_handleRect.y && point.y < m_handleRect.y + m_handleRect.height;
}

// The zone is half open and straddles the edge: with the handle at x 50 it covers pixels 48 to 51,
// two of them outside the handle.
bool WaveDisplayZoomSlider::OnLeftEdge(const TPoint<int>& point) const
{
    return InHandleRows(point) && point.x >= m_handleRect.x - kEdgeZone && point.x < m_handleRect.x + kEdgeZone;
}

bool WaveDisplayZoomSlider::OnRightEdge(const TPoint<int>& point) const
{
    // One past the handle's last pixel, so this zone takes the last two pixels inside and the
    // first two outside.
    const int right = m_handleRect.x + m_handleRect.width;
    return InHandleRows(point) && point.x >= right - kEdgeZone && point.x < right + kEdgeZone;
}

bool WaveDisplayZoomSlider::InHandle(const TPoint<int>& point) const
{
    return InHandleRows(point) && point.x >= m_handleRect.x && point.x < m_handleRect.x + m_handleRect.width;
}

bool WaveDisplayZoomSlider::OnMouseLButtonDown(const TPoint<int>& point, int modifiers)
{
    // Modal even on a miss, so the button-up comes back here.
    BecomeModal();
    m_dragZone = kNoDrag;
    m_mouseDownPoint = point;
    m_lastPoint = point;
    int zone = kNoDrag;
    // Edges are tested before the body because their zones overlap it; on a handle so narrow that
    // both zones meet, the left edge wins.
    if (OnLeftEdge(point)) zone = kLeftEdgeDrag;
    else if (OnRightEdge(point)) zone = kRightEdgeDrag;
    else if (InHandle(point)) zone = kCentreDrag;
    if (zone == kNoDrag) return false;
    VCtrl::VMouse::HideCursor();
    NotifyListeners(CtrlEvent::eMouseLButtonDown, point, modifiers);
    // Set after the notification, so a listener that asks for the drag zone during button down
    // still gets kNoDrag.
    m_dragZone = zone;
    return true;
}

bool WaveDisplayZoomSlider::OnMouseMove(const TPoint<int>& point, int modifiers)
{
    switch (m_dragZone)
    {
    case kCentreDrag: DoCenterClickZoneDrag(point, modifiers); break;
    case kRightEdgeDrag: DoRightClickZoneDrag(point, modifiers); break;
    case kLeftEdgeDrag: DoLeftClickZoneDrag(point, modifiers); break;
    default:
        // With no drag running, a move only updates the cursor to show whether a press here would
        // grab an edge.
        ShowSystemCursor(OnLeftEdge(point) || OnRightEdge(point) ? VCtrl::VMouseCursor::kLeftRightCursor
                                                                  : VCtrl::VMouseCursor::kArrowCursor);
        break;
    }
    return true;
}

void WaveDisplayZoomSlider::DoLeftClickZoneDrag(const TPoint<int>& point, int modifiers)
{
    if (!HasTrack()) return;
    const int right = m_handleRect.x + m_handleRect.width;
    const int minimumWidth = static_cast<int>(m_minimumSize * static_cast<float>(m_trackRect.width));
    // The right edge stays put while x obeys both minimum widths; the track's start is applied
    // last and wins. With a right edge at 170, a track of 220 and a minimum of 0.25 (55 pixels), a
    // pointer at 160 gives min(150, 115, 160) = 115, so the handle stops at 55 pixels.
    const int x = std::max(m_trackRect.x, std::min({right - kMinHandleWidth, right - minimumWidth, point.x}));
    const int width = std::max(right - x, 0);
    // Pointer moves that leave the handle as it was, such as pulling past a limit, send no
    // notification.
    if (x == m_handleRect.x && width == m_handleRect.width) return;
    m_handleRect.x = x;
    m_handleRect.width = width;
    TakeValuesFromHandle(x, width);
    NotifyValueChanged(point, modifiers);
}

void WaveDisplayZoomSlider::DoRightClickZoneDrag(const TPoint<int>& point, int modifiers)
{
    if (!HasTrack()) return;
    const int minimumWidth = static_cast<int>(m_minimumSize * static_cast<float>(m_trackRect.width));
    const int limit = std::max(m_handleRect.x + kMinHandleWidth, m_handleRect.x + minimumWidth);
    // The left edge stays put. The track's end is applied last, so it overrides the minimum widths
    // when the handle starts close to that end.
    const int right = std::min(m_trackRect.x + m_trackRect.width, std::max(point.x, limit));
    const int width = std::max(right - m_handleRect.x, 0);
    if (width == m_handleRect.width) return;
    m_handleRect.width = width;
    TakeValuesFromHandle(m_handleRect.x, width);
    NotifyValueChanged(point, modifiers);
}

void WaveDisplayZoomSlider::DoCenterClickZoneDrag(const TPoint<int>& point, int modifiers)
{
    if (!HasTrack() || point.x == m_lastPoint.x) return;
    // Moves by the distance since the last point and keeps the width, so the handle does not jump
    // to the pointer when grabbed off its middle.
    const int x = std::max(m_trackRect.x, std::min(m_trackRect.x + m_trackRect.width - m_handleRect.width,
                                                   m_handleRect.x + point.x - m_lastPoint.x));
    // Updated even when the handle is stopped at an end, so after an overshoot it follows again as
    // soon as the pointer turns back.
    m_lastPoint = point;
    if (x == m_handleRect.x) return;
    m_handleRect.x = x;
    TakeValuesFromHandle(x, m_handleRect.width);
    NotifyValueChanged(point, modifiers);
}

bool WaveDisplayZoomSlider::OnMouseLButtonUp(const TPoint<int>& point, int modifiers)
{
    ResignModal();
    VCtrl::VMouse::ShowCursor();
    // Sent while the drag zone is still set, so listeners can ask which kind of drag has just
    // ended.
    NotifyListeners(CtrlEvent::eMouseLButtonUp, point, modifiers);
    m_dragZone = kNoDrag;
    return true;
}

bool WaveDisplayZoomSlider::OnMouseExited()
{
    if (m_dragZone == kNoDrag) ShowSystemCursor(VCtrl::VMouseCursor::kArrowCursor);
    return true;
}

bool WaveDisplayZoomSlider::OnMouseLButtonDblClick(const TPoint<int>& point, int modifiers)
{
    ResignModal();
    m_dragZone = kNoDrag;
    if (!HasTrack()) return true;
    // The handle takes the whole track directly, without PlaceHandle, and the values are set to
    // match. Listeners are told even if the whole file was already visible.
    m_handleRect = m_trackRect;
    m_visibleSize = std::max(1.0f, m_minimumSize);
    m_start = Clamp01(static_cast<float>(m_trackRect.x) / static_cast<float>(m_trackRect.width));
    NotifyValueChanged(point, modifiers);
    return true;
}

bool WaveDisplayZoomSlider::OnMouseWheel(const TPoint<int>& point, float delta, int modifiers)
{
    if (!HasTrack()) return true;
    // The room to the left as a negative distance, and below it the room to the right. With 3
    // pixels left on the right, a step of 5 is cut to 3; at the very end it becomes 0, and
    // listeners are still notified.
    const int lowest = m_trackRect.x - m_handleRect.x;
    const int highest = m_trackRect.x + m_trackRect.width - m_handleRect.x - m_handleRect.width;
    // A handle wider than the track has no room either way.
    const int move = std::clamp(delta > 0.0f ? kWheelStep : -kWheelStep, std::min(lowest, highest), highest);
    m_handleRect.x += move;
    TakeValuesFromHandle(m_handleRect.x, m_handleRect.width);
    NotifyValueChanged(point, modifiers);
    return true;
}

void WaveDisplayZoomSlider::Draw(VCtrl::GraphicsContext& context)
{
    const VCtrl::SColour pink(VCtrl::VColour::Pink());
    const VCtrl::SColour white(VCtrl::VColour::White());
    const VCtrl::SColour black(VCtrl::VColour::Black());
    const TRect<int>& h = m_handleRect;
    context.DrawRectSolid(h, VCtrl::CtrlStyle::GetColour(this, VCtrl::CtrlStyle::colFill, pink));
    DrawChildren(context);
    // The bars are 2 pixels wide and centred on the edges; they are drawn after the overview,
    // which would otherwise cover them.
    context.DrawRectSolid(h.x - 1, h.y, 2, h.height, white);
    context.DrawRectSolid(h.x + h.width - 1, h.y, 2, h.height, white);
    const int cy = h.y + h.height / 2;
    for (const int edge : {h.x, h.x + h.width})
    {
        // The black disc inside the white one leaves a ring 2 pixels wide, centred on the edge and
        // so reaching 5 pixels outside the handle.
        context.DrawEllipseSolid(edge - 5, cy - 5, 10, 10, white);
        context.DrawEllipseSolid(edge - 3, cy - 3, 6, 6, black);
    }
}
