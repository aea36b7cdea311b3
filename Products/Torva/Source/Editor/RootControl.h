#pragma once
// The editor's root control. Stand-in for the editor shell's: it knows
// whether it runs inside the maker's standalone shell and which host
// parameter's control the user is dragging.

#include "Ctrl.h"

#include <atomic>

class RootControl : public VCtrl::CtrlRoot
{
public:
    RootControl(IScalingFactorDelegate* delegate, const VCtrl::TRect<int>& rect, bool inStandalone)
        : CtrlRoot(delegate, rect, nullptr), m_inStandalone(inStandalone)
    {
    }

    // True when the host's product text is "Standalone" and its vendor text
    // "Vendrasil".
    bool IsInStandalone() const { return m_inStandalone; }
    // -1 when no host-parameter control is being dragged. Any thread (the
    // host's automation echo reads it).
    int GetDraggedHostParameter() const noexcept { return m_draggedParameter.load(std::memory_order_relaxed); }
    void SetDraggedHostParameter(int index) noexcept { m_draggedParameter.store(index, std::memory_order_relaxed); }

private:
    bool m_inStandalone;
    std::atomic<int> m_draggedParameter{-1};
};
