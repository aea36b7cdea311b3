#include "CtrlToolTip.h"

#include <cstdlib>

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlToolTip, Ctrl)

CtrlToolTip::CtrlToolTip(VClass* cls) : Ctrl(cls ? cls : TheClass()) {}

void CtrlToolTip::Initialise(CtrlRoot* root)
{
    if (!m_root) m_root = root;
}

void CtrlToolTip::HideToolTip()
{
    m_control = nullptr;
    m_pending = false;
    m_hideDelayed = false;
    m_countdown = kDefaultShowDelay;
    if (!m_visibleTip) return;
    m_visibleTip = false;
    if (m_root)
    {
        const TRect<int>& r = m_shownRect;
        m_root->Invalidate(TRect<int>(r.x - 2, r.y - 2, r.width + 4, r.height + 4), this);
    }
}

void CtrlToolTip::HideToolTip(Ctrl* control)
{
    if (control && control == m_control) HideToolTip();
}

void CtrlToolTip::HideToolTipDelayed()
{
    if (m_last.position == kImmediateHidePosition)
        HideToolTip();
    else
        m_hideDelayed = true;
}

void CtrlToolTip::OnMouseMoveTT(const TPoint<int>& point, int modifiers)
{
    if (!m_pending || (modifiers & 0x30)) return;
    if (std::abs(point.x - m_askedAt.x) > 4 || std::abs(point.y - m_askedAt.y) > 4)
    {
        m_countdown = kDefaultShowDelay;
        m_askedAt = point;
    }
}

void CtrlToolTip::ShowToolTip(const TRect<int>& anchor, const VFoundation::VString& text, Ctrl* control, bool now,
                              ICtrlToolTipProvider::EToolTipPosition position, const TRect<int>& tipRect)
{
    m_last = ShowRequest{anchor, text, control, now, position, tipRect};
    if (text.IsEmpty())
    {
        HideToolTip();
        return;
    }
    const Ctrl* modal = m_root ? m_root->GetModalCtrl() : nullptr;
    if (modal && !modal->SupportsToolTips())
    {
        HideToolTip();
        return;
    }
    const bool sameShown = m_visibleTip && control == m_control;
    if (control != m_control) m_countdown = kDefaultShowDelay;
    m_control = control;
    m_hideDelayed = false;
    if (now || sameShown)
    {
        m_pending = false;
        m_visibleTip = true;
        m_shownRect = anchor;
        if (m_root) m_root->Invalidate(TRect<int>(anchor.x - 2, anchor.y - 2, anchor.width + 4, anchor.height + 4), this);
        return;
    }
    m_pending = true;
    if (m_root) m_askedAt = m_root->GetLastMouseMovePoint();
}

} // namespace VCtrl
