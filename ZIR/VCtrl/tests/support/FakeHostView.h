#pragma once
// A host-view backend for tests: while it lives it is the installed
// CocoaConvert backend, and it records every view made, its frame, its
// parent, and every rectangle a root sends it, in host coordinates (host
// points, y up).

#include "CocoaConvert.h"

#include <memory>
#include <string>
#include <vector>

namespace VCtrl::TestSupport {

class FakeHostView : public CocoaConvert::Backend
{
public:
    struct View
    {
        CtrlRoot* root = nullptr;
        TRect<int> frame;
        void* parent = nullptr;
        unsigned mask = 0;
        bool destroyed = false;
        int wholeRedraws = 0; // SetNeedsDisplay calls
        std::vector<GraphicsRect> rects;
    };

    FakeHostView();
    ~FakeHostView() override;
    FakeHostView(const FakeHostView&) = delete;
    FakeHostView& operator=(const FakeHostView&) = delete;

    void* CreateNSView(CtrlRoot* root, const TRect<int>& frame) override;
    void DestroyNSView(void* view) override;
    void AddSubview(void* parentView, void* view) override;
    bool IsViewFlipped(void* view) const override;
    void SetFrame(void* view, const TRect<int>& frame) override;
    unsigned GetAutoresizingMask(void* view) const override;
    void SetAutoresizingMask(void* view, unsigned mask) override;
    void SetNeedsDisplay(void* view) override;
    void SetNeedsDisplayInRect(void* view, const GraphicsRect& hostRect) override;
    // Recorded; answers SetDragOutResult's value (true unless set).
    bool DoDragOut(const std::vector<std::string>& paths, void* view, const TPoint<int>& point) override;

    struct DragOut
    {
        std::vector<std::string> paths;
        void* view = nullptr;
        TPoint<int> point;
    };
    void SetDragOutResult(bool started) { m_dragOutResult = started; }
    const std::vector<DragOut>& DragOuts() const { return m_dragOuts; }

    // Views given as parents answer flipped while this is set.
    void SetParentsFlipped(bool flipped) { m_flipped = flipped; }
    // The views in the order made; the last one, or null.
    const std::vector<std::unique_ptr<View>>& Views() const { return m_views; }
    View* LastView() const { return m_views.empty() ? nullptr : m_views.back().get(); }
    // Every rectangle sent to the last view since the last take.
    std::vector<GraphicsRect> TakeRects();

protected:
    static View* AsView(void* view) { return static_cast<View*>(view); }

private:
    CocoaConvert::Backend* m_previous;
    std::vector<std::unique_ptr<View>> m_views;
    bool m_flipped = false;
    bool m_dragOutResult = true;
    std::vector<DragOut> m_dragOuts;
};

} // namespace VCtrl::TestSupport
