/*
 * Edits four velocity bounds with four handles, drawn as a trapezoid over a grid. The handles' x
 * positions, kept as float pixels, are the only store of the values; VelocityOfX and XOfVelocity
 * translate on the way out and in. A press picks one handle or the whole range, OnMouseMove passes
 * pixel steps to Drag, and the release notifies the listeners, which can then read the result with
 * GetVelocityScaledParameters. DoUpdateToMatchLayer sets the handles from outside and sends no
 * notification.
 */
#include "VelocitySplitEditor.h"

#include "CtrlEvent.h"
#include "CtrlStyle.h"
#include "GraphicsContext.h"
#include "SColour.h"
#include "SString.h"
#include "VColour.h"

#include <algorithm>
#include <cmath>

V_IMPLEMENT_CLASS(VelocitySplitEditor, VCtrl::Ctrl)

using VCtrl::GraphicsContext;
using VCtrl::SColour;
using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;

VelocitySplitEditor::VelocitySplitEditor(VFoundation::VClass* cls) : Ctrl(cls ? cls : TheClass())
{
    // The fade handles keep this y of 0, the top edge; SetRect moves only the two outer ones to
    // the bottom.
    for (VCtrl::GraphicsRect& handle : m_handles)
        handle = VCtrl::GraphicsRect(0.0f, 0.0f, static_cast<float>(kHandleSize), static_cast<float>(kHandleSize));
}

bool VelocitySplitEditor::Init(int id, const TRect<int>& rect, Ctrl* parent, VCtrl::ICtrlListener* listener)
{
    if (!Ctrl::Init(id, rect, parent, listener)) return false;
    // The control answers its own tooltip requests, in GetToolTipText.
    SetToolTipProvider(this);
    return true;
}

// The handles run from 0 to W - 8 so that a handle's right edge stays inside.
float VelocitySplitEditor::Span() const
{
    // At least 1, since VelocityOfX divides by it: a control no wider than a handle would
    // otherwise give zero or a negative span. A width of 208 gives 200, so the top velocity sits
    // at x = 200 and its handle ends at 208.
    return static_cast<float>(std::max(Width() - kHandleSize, 1));
}

int VelocitySplitEditor::VelocityOfX(float x) const
{
    // Adding a half before the cast rounds to the nearest velocity for positions from 0 up. A
    // velocity turned into a position and back at the same width therefore returns unchanged, even
    // when several velocities share a pixel.
    return static_cast<int>(x * static_cast<float>(kMaxVelocity) / Span() + 0.5f);
}

float VelocitySplitEditor::XOfVelocity(int velocity) const
{
    return static_cast<float>(velocity) * Span() * (1.0f / static_cast<float>(kMaxVelocity));
}

void VelocitySplitEditor::SetRect(int x, int y, int width, int height)
{
    // The velocities must be read before the base class takes the new size, because the conversion
    // depends on the current width. Converting them back afterwards keeps the values while the
    // pixels change. Handles dragged to positions between two velocities snap to the nearest one
    // here.
    int v[4];
    for (size_t k = 0; k < 4; ++k) v[k] = VelocityOfX(m_handles[k].x);
    Ctrl::SetRect(x, y, width, height);
    const float bottom = static_cast<float>(Height() - kHandleSize);
    m_handles[kLowest].y = bottom;
    m_handles[kHighest].y = bottom;
    for (size_t k = 0; k < 4; ++k) m_handles[k].x = XOfVelocity(v[k]);
    Invalidate();
}

void VelocitySplitEditor::DoUpdateToMatchLayer(int lowest, int lowFade, int highFade, int highest)
{
    // The values are taken as given, neither clamped nor sorted: the caller passes them in range
    // and in ascending order.
    m_handles[kLowest].x = XOfVelocity(lowest);
    m_handles[kLowFade].x = XOfVelocity(lowFade);
    m_handles[kHighFade].x = XOfVelocity(highFade);
    m_handles[kHighest].x = XOfVelocity(highest);
    Invalidate();
}

void VelocitySplitEditor::GetVelocityScaledParameters(int& lowest, int& lowFade, int& highFade, int& highest) const
{
    // Each bound is rounded by itself, so on a wide control two handles one pixel apart can report
    // the same velocity.
    lowest = VelocityOfX(m_handles[kLowest].x);
    lowFade = VelocityOfX(m_handles[kLowFade].x);
    highFade = VelocityOfX(m_handles[kHighFade].x);
    highest = VelocityOfX(m_handles[kHighest].x);
}

int VelocitySplitEditor::HandleAt(const TPoint<int>& point) const
{
    const auto px = static_cast<float>(point.x);
    const auto py = static_cast<float>(point.y);
    // The first match wins, so where handles overlap the lower index is grabbed. The right and
    // bottom edges are exclusive: a handle at x = 10 takes pixels 10 to 17.
    for (int k = 0; k < 4; ++k)
    {
        const VCtrl::GraphicsRect& h = m_handles[static_cast<size_t>(k)];
        if (h.x <= px && px < h.x + static_cast<float>(kHandleSize) && h.y <= py &&
            py < h.y + static_cast<float>(kHandleSize))
            return k;
    }
    return -1;
}

// --- input

bool VelocitySplitEditor::OnMouseLButtonDown(const TPoint<int>& point, int modifiers)
{
    m_dragging = true;
    // A press moves the whole range unless it hits a handle, wherever else in the control it
    // lands.
    m_wholeRange = true;
    m_grabbed = -1;
    m_lastX = point.x;
    m_lastY = point.y;
    m_grabbed = HandleAt(point);
    if (m_grabbed >= 0) m_wholeRange = false;
    // Modal until the button is released, so that the drag goes on when the pointer leaves the
    // control.
    BecomeModal();
    Invalidate();
    // The panel records its undo entry on this event.
    Ctrl::OnMouseLButtonDown(point, modifiers);
    return true;
}

// The rules run in this order on floats; each later one may undo an earlier
// clamp, which is what keeps the fades between their outer handles.
void VelocitySplitEditor::Drag(float dx)
{
    float& x0 = m_handles[kLowest].x;
    float& x1 = m_handles[kLowFade].x;
    float& x2 = m_handles[kHighFade].x;
    float& x3 = m_handles[kHighest].x;
    const float right = static_cast<float>(Width() - kHandleSize);
    if (m_wholeRange)
    {
        x0 += dx;
        x1 += dx;
        x2 += dx;
        x3 += dx;
        // Stepping all four handles together keeps the distances between them: with x0 at -3,
        // three steps bring it to 0 and shift the others by 3 as well.
        while (x0 < 0.0f)
        {
            x0 += 1.0f;
            x1 += 1.0f;
            x2 += 1.0f;
            x3 += 1.0f;
        }
        while (x3 > right)
        {
            x0 -= 1.0f;
            x1 -= 1.0f;
            x2 -= 1.0f;
            x3 -= 1.0f;
        }
        return;
    }
    switch (m_grabbed)
    {
    case kLowest:
        // The low fade travels with the lowest handle, keeping the fade's width until it meets the
        // high fade. From 10, 30 and 50, a step of 25 gives 35 and 55, and the low fade is then
        // pulled back to 49.
        x0 += dx;
        x1 += dx;
        if (x1 >= x2) x1 = x2 - 1.0f;
        if (x0 < 0.0f)
        {
            x0 = 0.0f;
            x1 = 0.0f;
        }
        if (x0 >= x2) x0 = x2 - 1.0f;
        if (x0 >= x3) x0 = x3 - 1.0f;
        if (x1 <= x0) x1 = x0;
        break;
    case kLowFade:
        x1 = std::max(0.0f, x1 + dx);
        if (x1 >= x2) x1 = x2 - 1.0f;
        if (x1 >= x3) x1 = x3 - 1.0f;
        // Last, so the lowest handle wins over the gap to the high fade: with x0 at 40 and x2 at
        // 40.5, the rule above gives 39.5 and this one 40.
        if (x1 < x0) x1 = x0;
        break;
    case kHighFade:
        x2 += dx;
        if (x2 > right) x2 = right;
        if (x2 > x3) x2 = x3;
        if (x2 <= x1) x2 = x1 + 1.0f;
        break;
    case kHighest:
        // The high fade travels along and is pulled back by the same overshoot at the right end.
        // With right at 200, handles at 150 and 190 and a step of 20 give 170 and 210, then 160
        // and 200: the fade stays 40 wide.
        x2 += dx;
        x3 += dx;
        if (x3 > right)
        {
            // std::round: half away from zero.
            x2 -= std::round(x3 - right);
            x3 = right;
        }
        if (x2 <= x1) x2 = x1 + 1.0f;
        if (x2 > x3) x2 = x3;
        if (x3 <= x1) x3 = x1 + 1.0f;
        if (x3 <= x0) x3 = x0 + 1.0f;
        // Far left, the rules above can leave the high fade below the low
        // fade (and below 0) once the highest is pushed back right of it:
        // put it between them again. Changes nothing where they agree.
        if (x2 <= x1) x2 = x1 + 1.0f;
        if (x2 > x3) x2 = x3;
        break;
    default: break;
    }
}

bool VelocitySplitEditor::OnMouseMove(const TPoint<int>& point, int modifiers)
{
    if (m_dragging)
    {
        // Clamping before taking the difference means that movement outside the control adds
        // nothing. At a width of 208, going from 190 to 260 counts as 18, and going on to 300 as
        // 0.
        const int px = std::clamp(point.x, 0, Width());
        m_lastY = std::clamp(point.y, 0, Height());
        const int dx = px - m_lastX;
        m_lastX = px;
        Drag(static_cast<float>(dx));
        Invalidate();
    }
    else
    {
        // Hover is tracked only between drags, and a repaint is asked for only when the handle
        // under the pointer changes.
        const int hovered = HandleAt(point);
        if (hovered != m_hovered)
        {
            m_hovered = hovered;
            Invalidate();
        }
    }
    Ctrl::OnMouseMove(point, modifiers);
    return true;
}

bool VelocitySplitEditor::OnMouseLButtonUp(const TPoint<int>& point, int modifiers)
{
    ClearModalCtrl();
    // The drag state is cleared before the listeners hear of the change, so they find the gesture
    // finished.
    m_dragging = false;
    m_wholeRange = false;
    m_grabbed = -1;
    Invalidate();
    // Once per gesture, also for a click that moved nothing.
    NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    Ctrl::OnMouseLButtonUp(point, modifiers);
    return true;
}

// --- drawing

void VelocitySplitEditor::Draw(GraphicsContext& context)
{
    using VCtrl::CtrlStyle;
    const SColour fill = CtrlStyle::GetColour(this, CtrlStyle::colFill, VCtrl::VColour::StandardControlHighlight());
    const SColour altFill = CtrlStyle::GetColour(this, CtrlStyle::colAltFill, VCtrl::VColour::StandardControlHighlight());
    const SColour border = CtrlStyle::GetColour(this, CtrlStyle::colBorder, SColour(90, 90, 90, 100));
    const SColour altBorder = CtrlStyle::GetColour(this, CtrlStyle::colAltBorder, SColour(90, 90, 90, 50));
    const int w = Width();
    const int h = Height();
    // The grid divides the whole width; the handles use W - 8.
    for (int i = 1; i <= kMaxVelocity; ++i)
    {
        const int x = static_cast<int>(std::floor(static_cast<float>(i * w) / static_cast<float>(kMaxVelocity)));
        context.DrawLine(x, 0, x, h, i % 8 == 0 ? altBorder : border, 1.0f, GraphicsContext::kLineStyleSolid);
    }
    context.DrawRect(0, 0, w, h, border, 1.0f, GraphicsContext::kLineStyleSolid);
    // A disabled control shows just the grid and its frame.
    if (!IsEnabled()) return;

    const float fh = static_cast<float>(h);
    const float hs = static_cast<float>(kHandleSize);
    // The shape runs from the left edges of the low handles to the right edges of the high ones,
    // so it encloses all four. The fifth point repeats the first to close the outline; the fill
    // needs only four.
    float xs[5] = {m_handles[kLowest].x, m_handles[kLowFade].x, m_handles[kHighFade].x + hs, m_handles[kHighest].x + hs,
                   m_handles[kLowest].x};
    float ys[5] = {fh, 0.0f, 0.0f, fh, fh};
    context.DrawPolyLineSolid(xs, ys, 4, fill.GetAlphaCopy(0.4f));
    context.DrawPolyLine(xs, ys, 5, fill, 1.0f, GraphicsContext::kLineStyleSolid);
    for (int k = 0; k < 4; ++k)
    {
        SColour colour = altFill.GetDarkerCopy(0.4f).GetAlphaCopy(0.5f);
        // Grabbed comes before hovered, since the hovered index stays as it was during a drag.
        if (k == m_grabbed)
            colour = altFill;
        else if (k == m_hovered)
            colour = altFill.GetLighterCopy(0.4f);
        context.DrawRectSolid(m_handles[static_cast<size_t>(k)], colour);
    }
}

// --- tooltip

void VelocitySplitEditor::GetToolTipText(const VCtrl::CToolTipProviderRequest&, VFoundation::VString& text,
                                         TRect<int>&)
{
    const auto three = [](int v) { return SString::WithFormat<8>("%03d", v); };
    const SString& name = GetDisplayName();
    // All four values are shown unless a single handle is being dragged; past this point m_grabbed
    // is a valid index for the arrays below.
    if (!m_dragging || m_wholeRange || m_grabbed < 0)
    {
        int a = 0, b = 0, c = 0, d = 0;
        GetVelocityScaledParameters(a, b, c, d);
        // The temporary strings live until the end of this whole statement, so their character
        // pointers stay valid while the text is formatted.
        text = VFoundation::VString(SString::WithFormat<256>("%s: %s | %s | %s | %s", name.CString(), three(a).CString(),
                                                             three(b).CString(), three(c).CString(), three(d).CString()));
        return;
    }
    static const char* const kFormats[4] = {"%s: Low velocity %s", "%s: Low fade velocity %s",
                                            "%s: High fade velocity %s", "%s: High velocity %s"};
    const int v = VelocityOfX(m_handles[static_cast<size_t>(m_grabbed)].x);
    text = VFoundation::VString(SString::WithFormat<256>(kFormats[m_grabbed], name.CString(), three(v).CString()));
}
