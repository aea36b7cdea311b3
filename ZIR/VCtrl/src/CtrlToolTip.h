#pragma once
// The tooltip control in its least form: bound to one root, it keeps whether
// it shows, the control whose tip it shows, whether a tip waits for its
// delay, and what it was last asked to show. The countdowns and the drawn
// tip come later.

#include "Ctrl.h"

namespace VCtrl {

class CtrlToolTip : public Ctrl
{
public:
    V_DECLARE_CLASS(CtrlToolTip)
    explicit CtrlToolTip(VClass* cls = nullptr);

    // In user-interface ticks.
    static constexpr int kDefaultShowDelay = 50;
    static constexpr int kHideDelay = 100;
    // The position code that makes a delayed hide immediate.
    static constexpr int kImmediateHidePosition = 8;

    struct ShowRequest
    {
        TRect<int> anchor;
        VFoundation::VString text;
        Ctrl* control = nullptr; // not retained
        bool now = false;
        ICtrlToolTipProvider::EToolTipPosition position = ICtrlToolTipProvider::kToolTipCentredBelow;
        TRect<int> tipRect;
    };

    // Binds to a root once; later calls do nothing.
    void Initialise(CtrlRoot* root);
    void Uninitialise() { m_root = nullptr; }
    CtrlRoot* GetCtrlRootParent() const { return m_root; }

    // Forgets the control, cancels a waiting tip and, when shown, hides and
    // invalidates where it was, grown by 2.
    void HideToolTip();
    // The same, only while it shows that control's tip.
    void HideToolTip(Ctrl* control);
    // After kHideDelay ticks; at once for position code 8.
    void HideToolTipDelayed();
    // A waiting tip starts its delay again when the pointer moves more than
    // 4 points from where it was asked for, unless a button is held.
    void OnMouseMoveTT(const TPoint<int>& point, int modifiers);
    void ShowToolTip(const TRect<int>& anchor, const VFoundation::VString& text, Ctrl* control, bool now,
                     ICtrlToolTipProvider::EToolTipPosition position, const TRect<int>& tipRect);

    bool IsToolTipVisible() const { return m_visibleTip; }
    bool IsToolTipPending() const { return m_pending; }
    bool IsHideDelayed() const { return m_hideDelayed; }
    Ctrl* GetToolTipCtrl() const { return m_control; }
    const ShowRequest& GetLastShowRequest() const { return m_last; }
    int GetCountdown() const { return m_countdown; }
    int GetShowDelay() const { return m_showDelay; }
    void SetShowDelay(int ticks) { m_showDelay = ticks; }

private:
    CtrlRoot* m_root = nullptr;
    Ctrl* m_control = nullptr; // cleared by the root before a control goes
    bool m_visibleTip = false;
    bool m_pending = false;
    bool m_hideDelayed = false;
    int m_countdown = kDefaultShowDelay;
    int m_showDelay = kDefaultShowDelay;
    TPoint<int> m_askedAt;
    TRect<int> m_shownRect;
    ShowRequest m_last;
};

} // namespace VCtrl
