#pragma once
// The root's drag-and-drop broker, in its least form: it holds the object of
// a drag that is running and lets go of it on the drop or the cancel.

#include "TRect.h"
#include "VObject.h"

namespace VCtrl {

class CtrlRoot;
class ICtrlDragSource;

class CDragMapper
{
public:
    CDragMapper() = default;
    CDragMapper(const CDragMapper&) = delete;
    CDragMapper& operator=(const CDragMapper&) = delete;

    void SetOwner(CtrlRoot* owner) { m_owner = owner; }
    CtrlRoot* GetOwner() const { return m_owner; }

    void DoMappedDrag(ICtrlDragSource* source, VFoundation::VObject* object);
    // True when the move belongs to a drag; never here.
    bool OnDragMoveLL(const TPoint<int>& point, int modifiers, bool insideRoot);
    bool OnDropLL(const TPoint<int>& point, int modifiers);
    bool OnDragCancelLL(const TPoint<int>& point, int modifiers);
    VFoundation::VObject* GetDraggedObject() const { return m_object.get(); }
    ICtrlDragSource* GetDragSource() const { return m_source; }

private:
    CtrlRoot* m_owner = nullptr;
    ICtrlDragSource* m_source = nullptr;
    VFoundation::VObjectRef<VFoundation::VObject> m_object;
};

} // namespace VCtrl
