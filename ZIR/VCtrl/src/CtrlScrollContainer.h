#pragma once
// The panel editors and skins place to scroll: a scroll view and a vertical
// and a horizontal bar, made in code and named "ScrollView", "DynVBar" and
// "DynHBar". It decides which bars are needed, lays them along its right and
// bottom edges or over the content, and fades overlaid bars in on entering
// or wheeling and out a second after the last wheel. Editor thread.

#include "CAutoTimerCallback.h"
#include "CtrlPanel.h"
#include "ICtrlListener.h"
#include "VStopWatch.h"

namespace VCtrl {

class CtrlScrollBar;
class CtrlScrollView;

class CtrlScrollContainer : public CtrlPanel, public ICtrlListener, public CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(CtrlScrollContainer)
    static VObjectRef<CtrlStyle> GetClassStyle();

    static constexpr const char kViewStyleDefault[] = "CtrlScrollContainer::ScrollView::Default";
    static constexpr const char kVBarStyleDefault[] = "CtrlScrollContainer::VScrollBar::Default";
    static constexpr const char kHBarStyleDefault[] = "CtrlScrollContainer::HScrollBar::Default";

    explicit CtrlScrollContainer(VClass* cls = nullptr);
    ~CtrlScrollContainer() override;

    // The flags, the thickness (15 when a skin has none) and the parts'
    // style names; a name no registered style bears changes nothing.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    void SetRect(int x, int y, int width, int height) override;
    using CtrlPanel::SetRect;
    bool Init(int id, const TRect<int>& rect, Ctrl* parent, ICtrlListener* listener = nullptr) override;

    void HandleControlEvent(const CtrlEvent& event) override;
    virtual void SetScrollingControl(Ctrl* content);
    Ctrl* GetScrollingControl() const;
    // The room left for content.
    virtual TRect<int> GetMinRect() const;
    // Fades a bar out a second after its last wheel event.
    void ATC_Tick() override;
    virtual void UpdateLayout();

    CtrlScrollBar* GetVerticalScrollBar() const { return m_vertical.get(); }
    CtrlScrollBar* GetHorizontalScrollBar() const { return m_horizontal.get(); }
    CtrlScrollView* GetScrollView() const { return m_view.get(); }
    int GetScrollbarMajorDimension() const { return m_barThickness; }
    void SetScrollBarMajorDimension(int pixels);
    void SetShouldShowVerticalScrollBar(bool show);
    void SetShouldShowHorizontalScrollBar(bool show);
    void SetShouldAutoHideScrollBars(bool autoHide);
    void SetShouldOverlayScrollBars(bool overlay);
    bool ShowsVerticalAlways() const { return m_showVertical; }
    bool ShowsHorizontalAlways() const { return m_showHorizontal; }
    bool OverlaysScrollBars() const { return m_overlay; }
    // One wheel event moves the bar by the step, rounded half away from zero.
    void UpdateVerticalScrollDelta(float step);
    void UpdateHorizontalScrollDelta(float step);
    void ScrollTo(int x, int y);
    void NeedsScrollbars(bool& vertical, bool& horizontal) const;

private:
    void UpdateScrollDelta(CtrlScrollBar* bar, float step);
    void Fade(CtrlScrollBar* bar, float alpha);

    VObjectRef<CtrlScrollBar> m_vertical;
    VObjectRef<CtrlScrollBar> m_horizontal;
    VObjectRef<CtrlScrollView> m_view;
    int m_barThickness = 12;
    bool m_showVertical = true;
    bool m_showHorizontal = true;
    bool m_autoHide = false;
    bool m_overlay = true;
    VFoundation::VStopWatch m_horizontalFade{false};
    VFoundation::VStopWatch m_verticalFade{false};
};

} // namespace VCtrl
