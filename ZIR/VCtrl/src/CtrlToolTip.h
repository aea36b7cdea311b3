#pragma once
// The one floating tooltip of a root. The root asks it to show a text for a
// control, at once or once the pointer has rested; it measures the text,
// places a box beside the control in one of nine positions, keeps it inside
// the root, draws it as a child of the root and hides it again after a while.
// Runs on every pass of the user-interface tick. Editor thread.

#include "CAutoTimerCallback.h"
#include "Ctrl.h"

namespace VCtrl {

class CtrlToolTip : public Ctrl, public CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(CtrlToolTip)
    // Disabled (it takes no input) and drawn fully opaque all the same.
    explicit CtrlToolTip(VClass* cls = nullptr);
    ~CtrlToolTip() override;

    // All in user-interface ticks.
    static constexpr int kDefaultShowDelay = 50;
    static constexpr int kShownTime = 150;
    static constexpr int kHideDelay = 100;
    // The id it has as the root's child.
    static constexpr int kChildID = -5000;
    static constexpr int kHorizontalMargin = 10;
    // Also the gap between lines.
    static constexpr int kVerticalMargin = 5;
    static constexpr int kMinimumSide = 20;
    // Farther than this from where a wait began restarts it.
    static constexpr int kRestDistance = 4;
    // The modifier bits of a held mouse button.
    static constexpr int kButtonsHeld = 16 | 32;

    // What ShowToolTip was last asked, for the root's tests.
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
    // Unbinds and forgets the root, so a tooltip that outlives it never
    // reaches it.
    void Uninitialise();
    bool IsInitialised() const { return m_initialised; }
    // Null detaches.
    void SetCtrlRootParent(CtrlRoot* root) { m_root = root; }
    CtrlRoot* GetCtrlRootParent() const { return m_root; }

    // The root's request, with the control's rectangle in root coordinates.
    // An empty text hides. Immediate, or the same control already shown,
    // appears now; otherwise the text waits for the pointer to rest.
    // adjustment: x and y offsets, then a fixed width and height (0: none).
    void ShowToolTip(const TRect<int>& anchor, const VFoundation::VString& text, Ctrl* control, bool now,
                     ICtrlToolTipProvider::EToolTipPosition position, const TRect<int>& adjustment);
    // Shows the box now unless unbound, the same text already shows, or the
    // text is empty or all white space.
    void AppearToolTip(const TRect<int>& anchor, const VFoundation::VString& text);
    // Forgets the control, cancels a waiting text and, when shown, hides and
    // invalidates where it was, grown by 2.
    void HideToolTip();
    // The same, only while it is that control's tooltip.
    void HideToolTip(Ctrl* control);
    // After kHideDelay ticks; at once for position 8.
    void HideToolTipDelayed();
    // A waiting text starts its wait again when the pointer moves farther
    // than kRestDistance from where the wait began, unless a button is held.
    virtual bool OnMouseMoveTT(const TPoint<int>& point, int modifiers);
    // Counts the waits down.
    void ATC_Tick() override;

    // The box in the style's fill, border and shadow; one strip of the
    // height per line.
    void Draw(GraphicsContext& context) override;

    // The appear delay every restart of the wait uses.
    void SetShowDelay(int ticks) { m_appearDelay = ticks; }
    int GetShowDelay() const { return m_appearDelay; }

    bool IsToolTipVisible() const { return m_shown; }
    bool IsToolTipPending() const { return m_appearPending; }
    bool IsHidePending() const { return m_hidePending; }
    int GetAppearCountdown() const { return m_appearCountdown; }
    int GetHideCountdown() const { return m_hideCountdown; }
    Ctrl* GetToolTipCtrl() const { return m_control; }
    const VFoundation::VString& GetText() const { return m_text; }
    const TRect<int>& GetBox() const { return m_box; }
    const ShowRequest& GetLastShowRequest() const { return m_last; }

    // Width: the widest line; height: the lines' heights plus the vertical
    // margin between lines. A final line feed adds no line.
    static TSize<int> MeasureText(const VFoundation::SString& text, const VFont& font);
    static std::vector<VFoundation::SString> SplitLines(const VFoundation::SString& text);

private:
    void InvalidateOnRoot(const TRect<int>& rect);

    VFoundation::VString m_text;
    bool m_shown = false;
    bool m_initialised = false;
    bool m_ticking = false; // registered with the tick; user-interface thread only
    TRect<int> m_box;
    bool m_appearPending = false;
    int m_appearCountdown = 0;
    TPoint<int> m_lastMousePoint;
    Ctrl* m_control = nullptr; // not retained; the root hides before a child goes
    CtrlRoot* m_root = nullptr;
    int m_appearDelay = kDefaultShowDelay;
    ICtrlToolTipProvider::EToolTipPosition m_position = ICtrlToolTipProvider::kToolTipCentredBelow;
    TRect<int> m_adjustment;
    bool m_hidePending = false;
    int m_hideCountdown = 0;
    // Where a waiting text will be placed; kept apart from the shown box so a
    // hide still clears what is on the screen.
    TRect<int> m_pendingAnchor;
    ShowRequest m_last;
};

} // namespace VCtrl
