#pragma once
// The clipping panel that holds one content control and moves it by
// offsets of 0 or less. It keeps its two bars told of the visible size and
// of the content's rect, and follows their value changes. Editor thread.

#include "CtrlPanel.h"
#include "ICtrlListener.h"

#include <vector>

namespace VCtrl {

class CtrlScrollBar;

class CtrlScrollView : public CtrlPanel, public ICtrlListener
{
public:
    V_DECLARE_CLASS(CtrlScrollView)
    static VObjectRef<CtrlStyle> GetClassStyle();

    explicit CtrlScrollView(VClass* cls = nullptr);
    ~CtrlScrollView() override;

    void SetScrollBars(CtrlScrollBar* horizontal, CtrlScrollBar* vertical);
    // Empty is allowed.
    void SetHorizontalScrollBar(CtrlScrollBar* bar);
    void SetVerticalScrollBar(CtrlScrollBar* bar);
    CtrlScrollBar* GetHorizontalScrollBar() const { return m_horizontal.get(); }
    CtrlScrollBar* GetVerticalScrollBar() const { return m_vertical.get(); }
    // The content becomes this view's only scrolled child; the old one is detached.
    void SetScrollingControl(Ctrl* content);
    Ctrl* GetScrollingControl() const { return m_content.get(); }
    const TRect<int>& GetBackingRect() const { return m_backingRect; }

    // Puts the content point at the top left as far as the content allows;
    // a negative coordinate keeps that axis.
    void ScrollTo(int x, int y);
    // The bars learn the new size; the offset is left as it is.
    void SetRect(int x, int y, int width, int height) override;
    using CtrlPanel::SetRect;
    // The content's children inside or overlapping the visible area.
    std::vector<Ctrl*> GetVisibleControls() const;
    // Without Shift to the vertical bar, with it to the horizontal one.
    bool OnMouseWheel(const TPoint<int>& point, float delta, int modifiers) override;

    void HandleControlEvent(const CtrlEvent& event) override;

private:
    void TakeBar(VObjectRef<CtrlScrollBar>& slot, CtrlScrollBar* bar);
    // The content's rect to both bars.
    void RefreshBars();

    TRect<int> m_backingRect;
    VObjectRef<CtrlScrollBar> m_vertical;
    VObjectRef<CtrlScrollBar> m_horizontal;
    VObjectRef<Ctrl> m_content;
};

} // namespace VCtrl
