/*
 * Shows one content control through a fixed window and keeps two scroll bars in step with it. The
 * shared state is m_backingRect, the content's rect in view coordinates, whose x and y are the
 * scroll offsets. A bar's value change writes one offset and moves the content; a rect change of
 * the content is read back and handed to the bars. ScrollTo computes the offsets itself, moves the
 * content and then refreshes the bars.
 */
#include "CtrlScrollView.h"

#include "CtrlEvent.h"
#include "CtrlScrollBar.h"
#include "CtrlStyle.h"

#include <algorithm>

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlScrollView, CtrlPanel)

CtrlScrollView::CtrlScrollView(VClass* cls) : CtrlPanel(VObjectRef<CtrlStyle>(), cls ? cls : TheClass()) {}

// Bars and content are reference counted and can outlive the view, so it leaves their listener
// lists; otherwise they would go on notifying a destroyed object.
CtrlScrollView::~CtrlScrollView()
{
    if (m_vertical) m_vertical->RemoveListener(this);
    if (m_horizontal) m_horizontal->RemoveListener(this);
    if (m_content) m_content->RemoveListener(this);
}

VObjectRef<CtrlStyle> CtrlScrollView::GetClassStyle()
{
    auto s = VFoundation::MakeRef<CtrlStyle>();
    s->SetAttribute(CtrlStyle::optDrawShadow, false);
    return s;
}

void CtrlScrollView::SetScrollBars(CtrlScrollBar* horizontal, CtrlScrollBar* vertical)
{
    SetHorizontalScrollBar(horizontal);
    SetVerticalScrollBar(vertical);
}

void CtrlScrollView::SetHorizontalScrollBar(CtrlScrollBar* bar) { TakeBar(m_horizontal, bar); }

void CtrlScrollView::SetVerticalScrollBar(CtrlScrollBar* bar) { TakeBar(m_vertical, bar); }

// The slot is the member itself, passed by reference, so one routine serves both axes. The old bar
// is left before the slot is overwritten, since that may drop the last reference to it. Handing in
// the bar already held leaves it with a single subscription.
void CtrlScrollView::TakeBar(VObjectRef<CtrlScrollBar>& slot, CtrlScrollBar* bar)
{
    if (slot) slot->RemoveListener(this);
    slot = VObjectRef<CtrlScrollBar>(bar);
    if (slot) slot->AddListener(this, CtrlEvent::GetDefaultEventList());
    const TRect<int> viewPort(0, 0, Width(), Height());
    if (m_horizontal) m_horizontal->SetViewPortRect(viewPort);
    if (m_vertical) m_vertical->SetViewPortRect(viewPort);
    Invalidate();
    if (m_content) RefreshBars();
}

// Needs m_content to be set; callers test it first. The rect is read from the content, so
// m_backingRect takes whatever size and place the content really has.
void CtrlScrollView::RefreshBars()
{
    m_backingRect = m_content->GetRect();
    for (CtrlScrollBar* bar : {m_horizontal.get(), m_vertical.get()}) {
        if (!bar) continue;
        bar->SetBackingRect(m_backingRect);
        bar->Invalidate();
    }
    Invalidate();
}

// Null just detaches the old content. The view listens for rect changes alone, which is how it
// learns that the content has grown or moved by itself.
void CtrlScrollView::SetScrollingControl(Ctrl* content)
{
    if (m_content) {
        m_content->RemoveListener(this);
        m_content->SetParent(nullptr);
    }
    m_content = VObjectRef<Ctrl>(content);
    if (!m_content) return;
    m_content->SetParent(this);
    m_content->AddListener(this, CtrlEvent::eRectChanged);
    RefreshBars();
}

// With a width of 100 and content 300 wide, x 50 gives max(-200, -50) = -50, and x 250 stops at
// -200, where the content's right edge meets the view's.
void CtrlScrollView::ScrollTo(int x, int y)
{
    const int w = Width();
    const int h = Height();
    const int cw = m_backingRect.width;
    const int ch = m_backingRect.height;
    if (x >= 0) m_backingRect.x = std::max(w - cw, -x);
    if (y >= 0) m_backingRect.y = std::max(h - ch, -y);
    // These four clamps also run for an axis kept by a negative coordinate, so they pull back an
    // offset left over from a smaller view: height 100, content 300 and offset -250 become -200.
    // Content smaller than the view goes to 0, which undoes the positive value max gives it above.
    if (m_backingRect.y + ch < h && ch > h) m_backingRect.y = h - ch;
    if (ch < h) m_backingRect.y = 0;
    if (m_backingRect.x + cw < w && cw > w) m_backingRect.x = w - cw;
    if (cw < w) m_backingRect.x = 0;
    if (!m_content) return;
    m_content->SetRect(m_backingRect);
    RefreshBars();
}

void CtrlScrollView::SetRect(int x, int y, int width, int height)
{
    CtrlPanel::SetRect(x, y, width, height);
    const TRect<int> viewPort(0, 0, width, height);
    if (m_horizontal) m_horizontal->SetViewPortRect(viewPort);
    if (m_vertical) m_vertical->SetViewPortRect(viewPort);
    Invalidate();
}

// The window is turned into content coordinates: offset -40 and width 100 make it run from 40 to
// 140. The inside test is there for children of zero width or height, whose overlap is 0 though
// they lie within the window.
std::vector<Ctrl*> CtrlScrollView::GetVisibleControls() const
{
    std::vector<Ctrl*> visible;
    if (!m_content || !m_content->GetChildCtrlArray()) return visible;
    const int left = -m_backingRect.x;
    const int top = -m_backingRect.y;
    const int right = Width() - m_backingRect.x;
    const int bottom = Height() - m_backingRect.y;
    for (const VObjectRef<Ctrl>& child : *m_content->GetChildCtrlArray()) {
        if (!child) continue;
        const TRect<int>& r = child->GetRect();
        const bool inside = r.x >= left && r.y >= top && r.x + r.width <= right && r.y + r.height <= bottom;
        const int ow = std::min(r.x + r.width, right) - std::max(r.x, left);
        const int oh = std::min(r.y + r.height, bottom) - std::max(r.y, top);
        if (inside || (ow > 0 && oh > 0)) visible.push_back(child.get());
    }
    return visible;
}

// The view doesn't move anything here; the content follows when the bar reports a changed value.
// The wheel counts as handled whatever the bar returns, and the panel gets it if the bar for that
// direction is missing.
bool CtrlScrollView::OnMouseWheel(const TPoint<int>& point, float delta, int modifiers)
{
    const bool shift = (modifiers & CtrlEvent::kShift) != 0;
    if (!shift && m_vertical) {
        m_vertical->OnMouseWheel(point, delta, modifiers);
        return true;
    }
    if (shift && m_horizontal) {
        m_horizontal->OnMouseWheel(point, delta, modifiers);
        return true;
    }
    return CtrlPanel::OnMouseWheel(point, delta, modifiers);
}

void CtrlScrollView::HandleControlEvent(const CtrlEvent& event)
{
    if (!m_content) return;
    const Ctrl* sender = event.GetSender();
    if (event.GetEventID() == CtrlEvent::eValueChanged) {
        if (m_horizontal && sender == m_horizontal.get())
            m_backingRect.x = m_horizontal->GetComputedViewPortRect().x;
        else if (m_vertical && sender == m_vertical.get())
            m_backingRect.y = m_vertical->GetComputedViewPortRect().y;
        else
            return;
        // Just the sender's axis was changed above, so the other offset survives.
        m_content->SetRect(m_backingRect);
        Invalidate();
    } else if (event.GetEventID() == CtrlEvent::eRectChanged && sender == m_content.get()) {
        RefreshBars();
    }
}

} // namespace VCtrl
