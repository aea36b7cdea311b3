#include "CDragMapper.h"

namespace VCtrl {

void CDragMapper::DoMappedDrag(ICtrlDragSource* source, VFoundation::VObject* object)
{
    m_source = source;
    m_object = object;
}

bool CDragMapper::OnDragMoveLL(const TPoint<int>&, int, bool) { return false; }

bool CDragMapper::OnDropLL(const TPoint<int>&, int)
{
    const bool dragging = m_object != nullptr;
    m_object = nullptr;
    m_source = nullptr;
    return dragging;
}

bool CDragMapper::OnDragCancelLL(const TPoint<int>&, int)
{
    const bool dragging = m_object != nullptr;
    m_object = nullptr;
    m_source = nullptr;
    return dragging;
}

} // namespace VCtrl
