// What the waveform display does with the mouse: every event is sorted into
// a zone and reported to the listener; marker handles are dragged (snapped
// to zero crossings, moved in pairs with option, kept in view), a drag in
// the wave area is recognised once, the wheel zooms around the pointer and
// the right button opens the ruler's mode menu. The display only asks: the
// listener moves the markers.
#include "WaveDisplay.h"

#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "Defines.h"
#include "IWaveDisplayListener.h"
#include "VMouse.h"
#include "VMouseCursor.h"
#include "WaveDisplayZoomSlider.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using VCtrl::CtrlEvent;
using VCtrl::TPoint;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

bool Inside(const VCtrl::TRect<int>& r, const TPoint<int>& p)
{
    // The right and bottom edges are outside, so two rectangles that touch never both claim a
    // point, and an empty one contains nothing.
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

void ShowCursor(VCtrl::VMouseCursor::eCursorType type)
{
    VCtrl::VMouse::SetCursor(VCtrl::VMouseCursor::SystemCursor(type));
}

} // namespace

// The row alone decides: x is replaced by column 0, so a drag that runs off the left or right side
// keeps its zone. Rows in neither strip count as wave.
WaveDisplay::EZone WaveDisplay::GetZone(const TPoint<int>& point) const
{
    // The inner max keeps the upper bound from falling below 0, since std::clamp needs ordered
    // bounds.
    const TPoint<int> column0(0, std::clamp(point.y, 0, std::max(Height(), 0)));
    if (Inside(m_timelineRect, column0)) return kZoneTimeline;
    if (Inside(m_markerRect, column0)) return kZoneMarkers;
    return kZoneWave;
}

bool WaveDisplay::OnMouseLButtonDown(const TPoint<int>& point, int modifiers)
{
    const TPoint<int> p(point.x, std::clamp(point.y, 0, std::max(Height(), 0)));
    const EZone zone = GetZone(p);
    // The listener hears of the press before the handles are tested, so markers it moves in this
    // call are hit at their new places.
    if (m_listener) m_listener->OnZoneMouseButtonLeftDown(p, zone, ConvertXToSamplePosition(p.x), modifiers);
    m_mouseDownPoint = p;
    if (zone == kZoneWave)
        m_dragState = 1;
    else if (zone == kZoneMarkers)
    {
        m_dragElement = GetDragObject(p);
        // Every move up to the release comes here, wherever the pointer goes.
        if (m_dragElement != kDragNone) BecomeModal();
    }
    Ctrl::OnMouseLButtonDown(point, modifiers);
    return true;
}

bool WaveDisplay::OnMouseMove(const TPoint<int>& point, int modifiers)
{
    if (!m_audioFile) return true;
    const TPoint<int> p(point.x, std::clamp(point.y, 0, std::max(Height(), 0)));
    const EZone zone = GetZone(p);
    // Taken from the pointer's column in every zone, because a held marker follows the pointer
    // outside its strip too.
    const unsigned int frame = ConvertXToSamplePosition(p.x);
    switch (zone)
    {
    case kZoneWave:
        if (m_dragState == 1)
        {
            const float dx = static_cast<float>(p.x - m_mouseDownPoint.x);
            const float dy = static_cast<float>(p.y - m_mouseDownPoint.y);
            // Straight-line distance, strictly greater than the threshold. Going to state 2 is
            // what makes the start reported once per press.
            if (std::sqrt(dx * dx + dy * dy) > static_cast<float>(Defines::kDefaultMinDragDistance))
            {
                m_dragState = 2;
                // Reports the frame where the button went down, not the one the pointer has
                // reached by now.
                if (m_listener) m_listener->OnZoneDragStarted(ConvertXToSamplePosition(m_mouseDownPoint.x), modifiers);
            }
        }
        ShowCursor(VCtrl::VMouseCursor::kArrowCursor);
        break;
    case kZoneTimeline: ShowCursor(VCtrl::VMouseCursor::kArrowCursor); break;
    case kZoneMarkers:
        if (m_dragElement == kDragNone && GetDragObject(p) == kDragNone)
            ShowCursor(VCtrl::VMouseCursor::kArrowCursor);
        else
        {
            ShowCursor(VCtrl::VMouseCursor::kLeftRightCursor);
            // Merely hovering over a handle: the cursor has changed and there is nothing to drag.
            if (m_dragElement == kDragNone) return true;
        }
        break;
    }
    // Tested after the switch and without regard to the zone, so a held handle keeps moving over
    // the ruler or the waves.
    if (m_dragElement == kDragNone || !m_listener || !m_audioFile->HasAudioBuffer()) return true;
    DragMarkerTo(frame, modifiers);
    Ctrl::OnMouseMove(point, modifiers);
    return true;
}

// Returns the nearest zero crossing if it is close enough on screen, otherwise the frame
// unchanged. The binary search needs the crossings in ascending order.
unsigned int WaveDisplay::SnapToZeroCrossing(unsigned int frame) const
{
    const std::vector<uint32_t>& crossings = GetZeroCrossings();
    if (crossings.empty()) return frame;
    // The snap distance is a number of pixels turned into frames at the current zoom, so zooming
    // in makes snapping finer.
    const int64_t range =
        static_cast<int64_t>(ConvertXToSamplePosition(kSnapPixels)) - static_cast<int64_t>(ConvertXToSamplePosition(0));
    size_t lo = 0;
    size_t hi = crossings.size() - 1;
    // Narrows to two neighbouring entries. With crossings 100, 200, 300, 400 and frame 290, lo
    // goes to 200 and hi to 300; 300 is 10 away and is taken if the range exceeds 10. A single
    // crossing skips the loop with lo and hi equal.
    while (lo + 1 < hi)
    {
        const size_t mid = (lo + hi) / 2;
        if (crossings[mid] == frame) return frame;
        if (crossings[mid] > frame)
            hi = mid;
        else
            lo = mid;
    }
    // Signed 64-bit copies, since the difference of two unsigned frames would wrap.
    const int64_t s = frame;
    const int64_t a = crossings[lo];
    const int64_t b = crossings[hi];
    const int64_t da = std::llabs(a - s);
    const int64_t db = std::llabs(b - s);
    if (da < db)
        return da < range ? static_cast<unsigned int>(a) : frame;
    // A tie goes to the later crossing. A crossing exactly at the range does not attract.
    return db < range ? static_cast<unsigned int>(b) : frame;
}

void WaveDisplay::DragMarkerTo(unsigned int frame, int modifiers)
{
    // Shift turns snapping off for free placement.
    if (!(modifiers & CtrlEvent::kShift)) frame = SnapToZeroCrossing(frame);
    if (modifiers & CtrlEvent::kOption)
    {
        const EDraggableElements partner = GetPartner(m_dragElement);
        // Both positions use the seen frame, the last one inside for an end marker. With start
        // 1000 and a stored end of 5000, dragging the start to 1200 gives delta 200 and sends the
        // partner to 5199.
        const int64_t delta = static_cast<int64_t>(frame) - GetStartPositionOfMarker(m_dragElement);
        const int64_t last = static_cast<int64_t>(m_audioFile->GetNumberOfFrames()) - 1;
        // The partner stops at the file's first or last frame while the dragged marker goes on, so
        // the distance of the pair can shrink there. The max keeps the bounds ordered for a file
        // without frames.
        const int64_t moved = std::clamp<int64_t>(GetStartPositionOfMarker(partner) + delta, 0, std::max<int64_t>(last, 0));
        // The listener may set markers back as it goes; the partner's frame
        // was taken before.
        const EDraggableElements element = m_dragElement;
        m_listener->OnDraggableElementChanged(element, frame);
        // Checked again because the first call may have detached the listener.
        if (m_listener) m_listener->OnDraggableElementChanged(partner, static_cast<unsigned int>(moved));
        return;
    }
    m_listener->OnDraggableElementChanged(m_dragElement, frame);
    // Runs after the listener has been told, and for single moves; a pair move returned above
    // without scrolling.
    ScrollToShow(frame);
}

// The dragged marker stays in view: the slider moves by the time it left the
// view and tells its listeners, which redraws the display.
void WaveDisplay::ScrollToShow(unsigned int frame)
{
    if (!m_zoomSlider || !m_audioFile || !m_audioFile->HasAudioBuffer()) return;
    double v = 0.0;
    double d = 0.0;
    if (!GetDurationAndStartPosition(v, d)) return;
    const double rate = static_cast<double>(m_audioFile->GetSampleRate());
    if (!(rate > 0.0)) return;
    const double seconds = static_cast<double>(m_audioFile->GetNumberOfFrames()) / rate;
    if (!(seconds > 0.0)) return;
    const double t = static_cast<double>(frame) / rate;
    if (v <= t && t < v + d) return;
    const float size = m_zoomSlider->GetVisibleSize();
    // The whole file is visible, so there is nowhere to scroll.
    if (std::fabs(size - 1.0f) < kZoomEpsilon) return;
    const double startFraction = static_cast<double>(m_zoomSlider->GetStart());
    // Shifts the start by the overshoot as a fraction of the file. In a 10 s file showing 2 s to 4
    // s, a marker at 4.5 s moves the start from 0.2 to 0.25, and one at 1.5 s moves it to 0.15.
    const double start = t >= v + d ? std::min(1.0, startFraction + (t - (v + d)) / seconds)
                                    : std::max(0.0, startFraction + (t - v) / seconds);
    m_zoomSlider->UpdateToMatchStartPercentageAndSize(static_cast<float>(start), size);
    m_zoomSlider->NotifyListeners(CtrlEvent::eValueChanged);
}

bool WaveDisplay::OnMouseLButtonUp(const TPoint<int>& point, int modifiers)
{
    const TPoint<int> p(point.x, std::clamp(point.y, 0, std::max(Height(), 0)));
    if (m_listener) m_listener->OnZoneMouseButtonLeftUp(p, GetZone(p), ConvertXToSamplePosition(p.x), modifiers);
    // Start and end markers can change what an automatic zoom should fit, so it is applied again
    // on release and not during the drag. This must come before the drag element is cleared below.
    if ((m_dragElement == kDragStartMarker || m_dragElement == kDragEndMarker) && m_zoomModeGroup)
        ApplyAutoZoom(GetAutoZoomMode());
    m_dragElement = kDragNone;
    m_dragState = 0;
    // Ends the capture begun when a handle was pressed.
    ClearModalCtrl();
    Ctrl::OnMouseLButtonUp(point, modifiers);
    return true;
}

bool WaveDisplay::OnMouseRButtonDown(const TPoint<int>& point, int modifiers)
{
    const TPoint<int> p(point.x, std::clamp(point.y, 0, std::max(Height(), 0)));
    if (m_listener) m_listener->OnZoneMouseButtonRightDown(p, GetZone(p), ConvertXToSamplePosition(p.x), modifiers);
    VCtrl::CtrlRoot* root = RootCtrlInterface();
    // Uses the unclamped point and the real column, unlike GetZone, so a click beside the ruler
    // opens no menu.
    if (root && Inside(m_timelineRect, point))
        if (const VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, nullptr))
        {
            // A menu choice may arrive after the display is gone. The callbacks hold a weak
            // reference and act only if the cell still exists and still points to a display.
            const std::weak_ptr<WaveDisplay*> self = m_self;
            const auto choose = [self](bool beats) {
                return [self, beats](const CtrlEvent&) {
                    const auto cell = self.lock();
                    if (cell && *cell) (*cell)->ChooseTimelineMode(beats);
                };
            };
            // The two ticks are opposites of one flag, so exactly one item is checked.
            menu->AddCheckItem(!m_timelineInBeats, SString("Time"), choose(false), true);
            menu->AddCheckItem(m_timelineInBeats, SString("Beats"), choose(true), true);
            menu->Appear(point, this, 0);
        }
    Ctrl::OnMouseRButtonDown(point, modifiers);
    return true;
}

bool WaveDisplay::OnMouseLButtonDblClick(const TPoint<int>& point, int modifiers)
{
    Ctrl::OnMouseLButtonDblClick(point, modifiers);
    return true;
}

bool WaveDisplay::OnMouseWheel(const TPoint<int>& point, float delta, int modifiers)
{
    if (m_audioFile && m_audioFile->HasAudioBuffer() && m_zoomSlider)
    {
        // With shift the wheel goes to the slider itself instead of zooming here.
        if (modifiers & CtrlEvent::kShift)
            m_zoomSlider->OnMouseWheel(TPoint<int>(0, 0), delta, modifiers);
        else if (const uint32_t length = m_audioFile->GetNumberOfFrames(); length > 0)
        {
            // The pointer's share of the visible part: the frame under it
            // stays where it is at every zoom, not only from the whole file.
            const float size = m_zoomSlider->GetVisibleSize();
            const float at = static_cast<float>(ConvertXToSamplePosition(point.x)) / static_cast<float>(length);
            // In a file of 10000 frames with start 0.2 and size 0.5, a pointer on frame 4500 gives
            // 0.45 and an anchor of 0.5, the middle of the view. A size of 0 would divide by zero,
            // so the share of the whole file is used.
            const float anchor = size > 0.0f ? std::clamp((at - m_zoomSlider->GetStart()) / size, 0.0f, 1.0f) : at;
            // The sign of delta decides, not its amount: above zero doubles, anything else halves.
            ZoomIn(delta > 0.0f ? 2.0f : 0.5f, anchor);
            NotifyListeners(CtrlEvent::eCustom);
        }
    }
    Ctrl::OnMouseWheel(point, delta, modifiers);
    return true;
}
