/*
 * Installs itself as the CocoaConvert backend on construction and puts the previous one back on
 * destruction, so nested fakes must end in reverse order. Handles given out are addresses of View
 * records, which later calls cast back and update.
 */
#include "FakeHostView.h"

namespace VCtrl::TestSupport {

FakeHostView::FakeHostView() : m_previous(CocoaConvert::GetBackend()) { CocoaConvert::SetBackend(this); }

FakeHostView::~FakeHostView() { CocoaConvert::SetBackend(m_previous); }

// The record sits behind a unique_ptr, so its address stays valid as a handle when m_views grows.
void* FakeHostView::CreateNSView(CtrlRoot* root, const TRect<int>& frame)
{
    m_views.push_back(std::make_unique<View>());
    m_views.back()->root = root;
    m_views.back()->frame = frame;
    return m_views.back().get();
}

// Only flagged: the record stays readable until the fake itself dies.
void FakeHostView::DestroyNSView(void* view) { AsView(view)->destroyed = true; }

void FakeHostView::AddSubview(void* parentView, void* view) { AsView(view)->parent = parentView; }

bool FakeHostView::IsViewFlipped(void*) const { return m_flipped; }

void FakeHostView::SetFrame(void* view, const TRect<int>& frame) { AsView(view)->frame = frame; }

unsigned FakeHostView::GetAutoresizingMask(void* view) const { return AsView(view)->mask; }

void FakeHostView::SetAutoresizingMask(void* view, unsigned mask) { AsView(view)->mask = mask; }

void FakeHostView::SetNeedsDisplay(void* view) { ++AsView(view)->wholeRedraws; }

void FakeHostView::SetNeedsDisplayInRect(void* view, const GraphicsRect& hostRect)
{
    AsView(view)->rects.push_back(hostRect);
}

// The swap empties the view's list, so a second take returns only rectangles sent in between.
std::vector<GraphicsRect> FakeHostView::TakeRects()
{
    View* view = LastView();
    if (!view) return {};
    std::vector<GraphicsRect> rects;
    rects.swap(view->rects);
    return rects;
}

bool FakeHostView::DoDragOut(const std::vector<std::string>& paths, void* view, const TPoint<int>& point)
{
    m_dragOuts.push_back({paths, view, point});
    return m_dragOutResult;
}

} // namespace VCtrl::TestSupport
