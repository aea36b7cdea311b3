/*
 * Places a small text box over the root after a delay and takes it away again. ShowToolTip either
 * shows at once or stores the request and starts a countdown; ATC_Tick runs that down, calls
 * AppearToolTip, and hides the tip through a second countdown. m_control is the control the tip
 * belongs to, and a hide clears it. Nothing appears before Initialise, and Uninitialise stops the
 * timer before it clears the state the tick uses.
 */
#include "CtrlToolTip.h"

#include "CtrlMultiLineLabel.h"
#include "CtrlStyle.h"
#include "GraphicsContext.h"
#include "VColour.h"

#include <algorithm>

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlToolTip, Ctrl)

CtrlToolTip::CtrlToolTip(VClass* cls) : Ctrl(cls ? cls : TheClass()), CAutoTimerCallback(1)
{
    SetEnabled(false);
    // The tip is kept disabled, so the disabled alpha is set to 1 to draw it at full strength.
    SetStyleAttribute(CtrlStyle::realDisabledAlpha, 1.0f);
}

CtrlToolTip::~CtrlToolTip()
{
    // First: a pass elsewhere must not find it half destroyed.
    StopTimerCallbacks();
}

void CtrlToolTip::Initialise(CtrlRoot* root)
{
    // A bound tip ignores a further call, even with another root; Uninitialise has to come
    // between.
    if (m_initialised) return;
    m_root = root;
    m_initialised = true;
    // Only a bound tip counts down. Joined last, so a pass on a housekeeping
    // thread finds it whole.
    if (!m_ticking)
    {
        m_ticking = true;
        StartTimerCallbacks();
    }
}

void CtrlToolTip::Uninitialise()
{
    // Off the tick first, waiting for a running pass: the editor's teardown
    // writes this state while a housekeeping thread may be ticking it.
    if (m_ticking)
    {
        StopTimerCallbacks();
        m_ticking = false;
    }
    m_initialised = false;
    m_root = nullptr;
    m_control = nullptr;
    m_appearPending = false;
    m_hidePending = false;
    m_shown = false;
}

void CtrlToolTip::InvalidateOnRoot(const TRect<int>& rect)
{
    if (m_root) m_root->Invalidate(rect, this);
}

std::vector<VFoundation::SString> CtrlToolTip::SplitLines(const VFoundation::SString& text)
{
    std::vector<VFoundation::SString> lines = CtrlMultiLineLabel::SplitAtLineFeeds(text);
    // An empty last line, as a closing line feed leaves, would add to the height. The size test
    // never removes the only line, as Draw divides by the count.
    if (lines.size() > 1 && lines.back().IsEmpty()) lines.pop_back();
    return lines;
}

TSize<int> CtrlToolTip::MeasureText(const VFoundation::SString& text, const VFont& font)
{
    if (text.StdString().find('\n') == std::string::npos) return GraphicsContext::MeasureStringSize(text, font);
    TSize<int> size;
    bool first = true;
    for (const VFoundation::SString& line : SplitLines(text))
    {
        const TSize<int> measured = GraphicsContext::MeasureStringSize(line, font);
        size.width = std::max(size.width, measured.width);
        // The margin goes between lines, not before the first: two lines of 12 give 24 plus one
        // kVerticalMargin.
        size.height += measured.height + (first ? 0 : kVerticalMargin);
        first = false;
    }
    return size;
}

// --- Requests ---------------------------------------------------------------------------

void CtrlToolTip::ShowToolTip(const TRect<int>& anchor, const VFoundation::VString& text, Ctrl* control, bool now,
                              ICtrlToolTipProvider::EToolTipPosition position, const TRect<int>& adjustment)
{
    m_last = ShowRequest{anchor, text, control, now, position, adjustment};
    if (text.IsEmpty())
    {
        HideToolTip();
        return;
    }
    m_position = position;
    m_adjustment = adjustment;
    // The modal control has a veto, whichever control asked.
    const Ctrl* modal = m_root ? m_root->GetModalCtrl() : nullptr;
    if (modal && !modal->SupportsToolTips())
    {
        HideToolTip();
        return;
    }
    // Saved for the comparisons below. A hide sets m_control to null, so a control that asks again
    // afterwards counts as new and waits the full delay.
    Ctrl* const previous = m_control;
    m_control = control;
    if (now || (control == previous && m_shown))
    {
        // A shown tooltip follows a changing value without delay.
        m_appearPending = false;
        AppearToolTip(anchor, text);
        return;
    }
    m_text = text;
    m_pendingAnchor = anchor;
    m_appearPending = true;
    m_lastMousePoint = m_root ? m_root->GetLastMouseMovePoint() : TPoint<int>();
    // A waiting request for the same control keeps its countdown.
    if (control != previous) m_appearCountdown = m_appearDelay;
}

void CtrlToolTip::AppearToolTip(const TRect<int>& anchor, const VFoundation::VString& text)
{
    if (!m_initialised) return;
    if (m_shown && text.StdString() == m_text.StdString()) return;
    if (text.IsEmpty() || text.IsStringAllWhiteSpace()) return;

    const VObjectRef<VFont> font = CtrlStyle::GetFont(this, CtrlStyle::font);
    const TSize<int> textSize = font ? MeasureText(text, *font) : TSize<int>();
    const int tw = textSize.width + kHorizontalMargin;
    const int th = textSize.height + kVerticalMargin;
    int width = std::max(tw, kMinimumSide);
    int height = std::max(th, kMinimumSide);
    // One nonzero side replaces both: 200 by 0 gives a box 200 wide and 0 high. The placing below
    // still uses tw and th.
    if (m_adjustment.width != 0 || m_adjustment.height != 0)
    {
        width = std::max(m_adjustment.width, 0);
        height = std::max(m_adjustment.height, 0);
    }

    const int cx = anchor.x + anchor.width / 2;
    const int cy = anchor.y + anchor.height / 2;
    TPoint<int> origin(anchor.x, anchor.y);
    // With an anchor at 100, 50 sized 40 by 20 and tw, th of 60 and 18, centred above gives x =
    // 120 - 30 = 90 and y = 50 - 18 - 5 = 27.
    switch (m_position)
    {
    case ICtrlToolTipProvider::kToolTipCentredAbove: origin = {cx - tw / 2, anchor.y - th - 5}; break;
    case ICtrlToolTipProvider::kToolTipAboveRight: origin = {anchor.x + anchor.width, anchor.y - th - 5}; break;
    case ICtrlToolTipProvider::kToolTipRight: origin = {anchor.x + anchor.width, cy - 10}; break;
    case ICtrlToolTipProvider::kToolTipBelowRight: origin = {anchor.x + anchor.width, anchor.y + anchor.height}; break;
    case ICtrlToolTipProvider::kToolTipCentredBelow: origin = {cx - tw / 2, anchor.y + anchor.height}; break;
    case ICtrlToolTipProvider::kToolTipBelowLeft: origin = {anchor.x, anchor.y + anchor.height}; break;
    case ICtrlToolTipProvider::kToolTipLeft: origin = {anchor.x - tw, cy - 10}; break;
    case ICtrlToolTipProvider::kToolTipAboveLeftTouching: origin = {anchor.x, anchor.y - th}; break;
    case ICtrlToolTipProvider::kToolTipOverLeftEdge: origin = {anchor.x, cy - 10}; break;
    default: break;
    }
    origin.x += m_adjustment.x;
    origin.y += m_adjustment.y;

    if (m_root)
    {
        // Right and bottom are pulled in before left and top are held at 0, so a tip larger than
        // the root keeps its top left corner in view. In a root 300 wide, a box of 120 at x = 250
        // moves to 180.
        if (origin.x + width > m_root->Width()) origin.x = m_root->Width() - width;
        if (origin.y + height > m_root->Height()) origin.y = m_root->Height() - height;
    }
    // Boxes above a control near the window's top would be cut off.
    origin.x = std::max(origin.x, 0);
    origin.y = std::max(origin.y, 0);

    m_text = text;
    m_box = TRect<int>(origin.x, origin.y, width, height);
    m_shown = true;
    m_hidePending = true;
    m_hideCountdown = kShownTime;

    if (!m_root) return;
    // Read before Init moves the control, since the repaint must cover the old and the new place:
    // spans 10 to 50 and 40 to 90 become 10 to 90.
    const TRect<int> before = AbsRect();
    ClearCachedImages();
    Init(kChildID, m_box, m_root);
    SetVisible(true);
    const TRect<int> after = AbsRect();
    const int left = std::min(before.x, after.x);
    const int top = std::min(before.y, after.y);
    const int right = std::max(before.x + before.width, after.x + after.width);
    const int bottom = std::max(before.y + before.height, after.y + after.height);
    InvalidateOnRoot(TRect<int>(left, top, right - left, bottom - top));
    Invalidate();
}

void CtrlToolTip::HideToolTip()
{
    // A waiting request is dropped too, even when nothing is on screen yet.
    m_control = nullptr;
    m_appearPending = false;
    m_appearCountdown = m_appearDelay;
    m_hidePending = false;
    if (!m_shown) return;
    m_shown = false;
    // Hidden before the root is invalidated, so the repaint leaves it out. The area grows by 2 on
    // each side: 100 by 20 becomes 104 by 24.
    SetVisible(false);
    InvalidateOnRoot(TRect<int>(m_box.x - 2, m_box.y - 2, m_box.width + 4, m_box.height + 4));
}

void CtrlToolTip::HideToolTip(Ctrl* control)
{
    // Lets a control withdraw its own tip, shown or waiting, without touching another's.
    if (control && control == m_control) HideToolTip();
}

void CtrlToolTip::HideToolTipDelayed()
{
    if (m_position == ICtrlToolTipProvider::kToolTipOverLeftEdge)
    {
        HideToolTip();
        return;
    }
    // Only arms the countdown; ATC_Tick does the hiding.
    m_hidePending = true;
    m_hideCountdown = kHideDelay;
}

bool CtrlToolTip::OnMouseMoveTT(const TPoint<int>& point, int modifiers)
{
    if ((modifiers & kButtonsHeld) != 0 || !m_appearPending) return true;
    const long long dx = point.x - m_lastMousePoint.x;
    const long long dy = point.y - m_lastMousePoint.y;
    // Comparing squares avoids a square root, and long long leaves room for large distances.
    // m_lastMousePoint moves only when the limit is passed, so slow creeping adds up and restarts
    // the delay too.
    if (dx * dx + dy * dy > static_cast<long long>(kRestDistance) * kRestDistance)
    {
        m_lastMousePoint = point;
        m_appearCountdown = m_appearDelay;
    }
    return true;
}

void CtrlToolTip::ATC_Tick()
{
    // Fires on the tick that takes the count from 1 to 0, so a countdown of 3 ends on the third. A
    // request without a control is not shown from here. Showing comes before hiding because it
    // restarts the hide countdown.
    if (m_appearPending && m_control && m_appearCountdown > 0 && --m_appearCountdown == 0)
    {
        m_appearPending = false;
        AppearToolTip(m_pendingAnchor, VFoundation::VString(m_text));
    }
    if (m_hidePending && m_hideCountdown > 0 && --m_hideCountdown == 0)
    {
        m_hidePending = false;
        HideToolTip();
    }
}

// --- Drawing ------------------------------------------------------------------------------

void CtrlToolTip::Draw(GraphicsContext& context)
{
    DrawDefaultFill(context, CtrlStyle::colFill, CtrlStyle::colBorder, true);
    const SColour colour = CtrlStyle::GetColour(this, CtrlStyle::colText, SColour(VColour::White()));
    const VObjectRef<VFont> font = CtrlStyle::GetFont(this, CtrlStyle::font);
    const auto h = static_cast<GraphicsContext::eStringHorizontalAlignment>(
        CtrlStyle::GetHorizontalTextAlignment(this, GraphicsContext::kAlignHCenter));
    const auto v = static_cast<GraphicsContext::eStringVerticalAlignment>(
        CtrlStyle::GetVerticalTextAlignment(this, GraphicsContext::kAlignVCenter));
    const GraphicsRect bounds = GetBoundsAsGraphicsRect(false);
    if (m_text.StdString().find('\n') == std::string::npos)
    {
        context.DrawText(bounds, m_text, colour, font, h, v);
        return;
    }
    const std::vector<VFoundation::SString> lines = SplitLines(m_text);
    // Integer division: 3 lines in a height of 50 get strips of 16 at 0, 16 and 32, and the last 2
    // pixels belong to none.
    const int strip = std::max(0, Height() / static_cast<int>(lines.size()));
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const GraphicsRect area(bounds.x, bounds.y + static_cast<float>(static_cast<int>(i) * strip), bounds.width,
                                static_cast<float>(strip));
        context.DrawText(area, lines[i], colour, font, h, v);
    }
}

} // namespace VCtrl
