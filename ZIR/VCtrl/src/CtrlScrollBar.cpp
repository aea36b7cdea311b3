/*
 * Turns the visible size and the content rect into a knob, and a knob the user has moved back into
 * a scroll offset. Changes of either rect or of the bar's size recompute the knob, while paging,
 * dragging and the wheel move its start directly and then send eValueChanged. A press beside the
 * knob pages and arms a timed repeat. A press on the knob, or paging that brings it under the
 * pointer, makes the bar modal, so that moves drag it until the release.
 */
#include "CtrlScrollBar.h"

#include "CtrlStyle.h"
#include "GraphicsContext.h"
#include "VColour.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlScrollBar, Ctrl)

CtrlScrollBar::CtrlScrollBar(VClass* cls) : Ctrl(VObjectRef<CtrlStyle>(), cls ? cls : TheClass()), CAutoTimerCallback(1)
{
    // The timer runs for the bar's whole life; ATC_Tick returns at once unless a repeat is armed.
    StartTimerCallbacks();
}

CtrlScrollBar::~CtrlScrollBar() { StopTimerCallbacks(); }

VObjectRef<CtrlStyle> CtrlScrollBar::GetClassStyle()
{
    auto s = VFoundation::MakeRef<CtrlStyle>();
    const SColour lighter = VColour::StandardControlBorderLighter();
    s->SetAttribute(CtrlStyle::colFill, SColour(0, 0, 0, 0));
    s->SetAttribute(CtrlStyle::colBorder, SColour(0, 0, 0, 0));
    // The alt colours are the knob's; DrawKnob falls back to the same pair when there is no style.
    s->SetAttribute(CtrlStyle::colAltFill, lighter);
    s->SetAttribute(CtrlStyle::colAltBorder, lighter.GetDarkerCopy(0.4f));
    s->SetAttribute(CtrlStyle::optDrawBorder, false);
    s->SetAttribute(CtrlStyle::optDrawShadow, false);
    s->SetAttribute(CtrlStyle::realCornerRounding, 3.0f);
    return s;
}

void CtrlScrollBar::SetViewPortRect(const TRect<int>& rect)
{
    m_viewPortRect = rect;
    ComputeKnobRect();
}

void CtrlScrollBar::SetBackingRect(const TRect<int>& rect)
{
    m_backingRect = rect;
    ComputeKnobRect();
}

void CtrlScrollBar::SetRect(int x, int y, int width, int height)
{
    Ctrl::SetRect(x, y, width, height);
    ComputeKnobRect();
}

void CtrlScrollBar::ComputeKnobRect()
{
    const bool vertical = IsVertical();
    const int length = Length();
    const int v = vertical ? m_viewPortRect.height : m_viewPortRect.width;
    const int c = vertical ? m_backingRect.height : m_backingRect.width;
    const int o = vertical ? m_backingRect.y : m_backingRect.x;
    // With a 200 pixel track, 100 visible of 400 and the content at -100, ratio and fraction are
    // both 0.25, so the knob is 50 long and starts at 50. Empty content avoids the division and
    // fills the track.
    const float ratio = c == 0 ? 1.0f : std::clamp(static_cast<float>(v) / static_cast<float>(c), 0.001f, 1.0f);
    const float fraction = c == 0 ? 0.0f : static_cast<float>(std::abs(o)) / static_cast<float>(c);
    const int k = static_cast<int>(ratio * static_cast<float>(length));
    // In one step what walking back a pixel at a time would reach.
    const int s = std::min(static_cast<int>(static_cast<float>(length) * fraction), length - k);
    m_knobRect = vertical ? TRect<int>(0, s, Width(), k) : TRect<int>(s, 0, k, Height());
    Invalidate();
}

TRect<int> CtrlScrollBar::GetComputedViewPortRect() const
{
    const bool vertical = IsVertical();
    const int length = Length();
    const int s = KnobStart();
    const int k = KnobLength();
    const int v = vertical ? m_viewPortRect.height : m_viewPortRect.width;
    const int c = vertical ? m_backingRect.height : m_backingRect.width;
    // The knob's share of its free travel is applied to the hidden part of the content. With a
    // track of 200, a knob of 50 at 75, and 100 of 400 visible, that is 75 / 150 = 0.5 and an
    // offset of -150. A knob filling the track has no travel and gives 0.
    const float g = k < length ? static_cast<float>(s) / static_cast<float>(length - k) : 0.0f;
    const int offset = static_cast<int>(-static_cast<float>(c - v) * g);
    return vertical ? TRect<int>(0, offset, m_backingRect.width, m_backingRect.height)
                    : TRect<int>(offset, 0, m_backingRect.width, m_backingRect.height);
}

void CtrlScrollBar::SetKnobRect(const TRect<int>& rect)
{
    if (rect == m_knobRect) return;
    m_knobRect = rect;
    Invalidate();
}

// Only stores: callers must clamp, notify and invalidate themselves.
void CtrlScrollBar::SetKnobStart(int start)
{
    if (IsVertical())
        m_knobRect.y = start;
    else
        m_knobRect.x = start;
}

bool CtrlScrollBar::InKnob(const TPoint<int>& p) const
{
    return p.x >= m_knobRect.x && p.x < m_knobRect.x + m_knobRect.width && p.y >= m_knobRect.y &&
           p.y < m_knobRect.y + m_knobRect.height;
}

void CtrlScrollBar::AutoPageMove()
{
    const int start = KnobStart();
    const int k = KnobLength();
    const int press = IsVertical() ? m_pressPoint.y : m_pressPoint.x;
    // With a track of 200, a knob of 50 at 0 and a press at 120, the first page moves it to 50 and
    // the second to 100, where it covers the pointer and paging stops.
    if (press >= start + k)
        SetKnobStart(std::min(start + k, Length() - k));
    else
        SetKnobStart(std::max(start - k, 0));
    NotifyListeners(CtrlEvent::eValueChanged);
    Invalidate();
    if (!InKnob(m_pressPoint)) {
        m_autoRepeat = true;
    } else {
        // The knob has reached the pointer: from here the mouse drags it.
        m_autoRepeat = false;
        m_pressWatch.StopTimer();
        BecomeModal();
    }
    Invalidate();
}

void CtrlScrollBar::ATC_Tick()
{
    if (!m_autoRepeat) return;
    if (m_pressWatch.GetElapsedTime() < static_cast<double>(m_nextRepeatTime)) return;
    AutoPageMove();
    // The watch is not restarted between pages. From 0.5 the threshold goes to about 0.71, then
    // 0.61 and 0.65, staying below 0.71, so after the second repeat every tick pages.
    m_nextRepeatTime = std::pow(0.5f, m_nextRepeatTime);
}

bool CtrlScrollBar::OnMouseLButtonDown(const TPoint<int>& point, int modifiers)
{
    m_pressPoint = point;
    if (InKnob(point)) {
        BecomeModal();
        // Remembers where along the knob it was grabbed, so it does not jump to the pointer on the
        // first move.
        m_grabX = IsVertical() ? 0 : point.x - m_knobRect.x;
        m_grabY = IsVertical() ? point.y - m_knobRect.y : 0;
        return true;
    }
    // Pages once at once; the first repeat waits half a second. m_pressPoint has to be set by now,
    // since paging heads for it.
    AutoPageMove();
    m_nextRepeatTime = 0.5f;
    m_pressWatch.StartTimer();
    return Ctrl::OnMouseLButtonDown(point, modifiers);
}

bool CtrlScrollBar::OnMouseLButtonUp(const TPoint<int>& point, int modifiers)
{
    // Ends a repeat and a drag alike, without asking which was running.
    m_autoRepeat = false;
    m_pressWatch.StopTimer();
    ResignModal();
    return Ctrl::OnMouseLButtonUp(point, modifiers);
}

bool CtrlScrollBar::OnMouseLButtonDblClick(const TPoint<int>& point, int modifiers)
{
    if (InKnob(point)) return Ctrl::OnMouseLButtonDblClick(point, modifiers);
    AutoPageMove();
    return true;
}

bool CtrlScrollBar::OnMouseMove(const TPoint<int>& point, int modifiers)
{
    if (IsModal()) {
        const int wanted = IsVertical() ? point.y - m_grabY : point.x - m_grabX;
        // Zero is applied last, so the start is never negative: grabbed at 10 and moved to 5, the
        // wanted -5 becomes 0.
        SetKnobStart(std::max(std::min(wanted, Length() - KnobLength()), 0));
        NotifyListeners(CtrlEvent::eValueChanged);
        Invalidate();
    }
    return Ctrl::OnMouseMove(point, modifiers);
}

bool CtrlScrollBar::OnMouseWheel(const TPoint<int>& point, float delta, int modifiers)
{
    const int length = Length();
    const int k = KnobLength();
    if (k == length) return true;
    const int start = KnobStart();
    if (delta > 0.0f)
        SetKnobStart(std::max(start - m_wheelDelta, 0));
    else
        SetKnobStart(std::min(start + m_wheelDelta, length - k));
    NotifyListeners(CtrlEvent::eValueChanged);
    Invalidate();
    return Ctrl::OnMouseWheel(point, delta, modifiers);
}

// --- Drawing --------------------------------------------------------------------

void CtrlScrollBar::DrawKnob(GraphicsContext& context, const TRect<int>& knob)
{
    const VObjectRef<CtrlStyle> style = GetEffectiveStyle();
    const SColour fill = style ? style->GetColourAttribute(CtrlStyle::colAltFill)
                               : static_cast<const SColour&>(VColour::StandardControlBorderLighter());
    const SColour border = style ? style->GetColourAttribute(CtrlStyle::colAltBorder) : fill.GetDarkerCopy(0.4f);
    const float rounding = CtrlStyle::GetRounding(this, 0.0f);
    // Drawn two pixels in on every side, so a knob 12 wide shows as 8.
    GraphicsRect r(static_cast<float>(knob.x + 2), static_cast<float>(knob.y + 2), static_cast<float>(knob.width - 4),
                   static_cast<float>(knob.height - 4));
    r.PixelAlign();
    context.DrawRoundedRectSolid(r, rounding, fill);
    context.DrawRoundedRect(r, rounding, border, 1.0f, GraphicsContext::kLineStyleSolid);
}

void CtrlScrollBar::Draw(GraphicsContext& context)
{
    DrawDefaultFill(context, CtrlStyle::colFill, CtrlStyle::colBorder, GetDrawShadow());
    DrawKnob(context, m_knobRect);
}

void CtrlScrollBar::DrawLayer(GraphicsContext& context, int layer)
{
    if (layer == 0)
        DrawDefaultFill(context, CtrlStyle::colFill, CtrlStyle::colBorder, GetDrawShadow());
    else
        DrawKnob(context, TRect<int>(0, 0, m_knobRect.width, m_knobRect.height));
}

Ctrl::LayerStateInfo CtrlScrollBar::GetLayerStateInfo() const
{
    const VFoundation::SString prefix = GetLayerStateInfoPrefix();
    if (prefix.StdString().empty()) return {};
    return {{prefix, GetBounds()}, {VFoundation::SString(prefix.StdString() + "handle"), m_knobRect}};
}

} // namespace VCtrl
