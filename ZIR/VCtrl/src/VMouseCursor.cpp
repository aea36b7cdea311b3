#include "VMouseCursor.h"

#include <map>

namespace VCtrl {

V_IMPLEMENT_CLASS_RECORD(VMouseCursor, VObject, "VMouseCursor")
V_IMPLEMENT_CLASS_FACTORY(VMouseCursor)

void VMouseCursor::InitializeClass() {}

namespace {
std::map<int, VFoundation::VObjectRef<VMouseCursor>>& SharedCursors()
{
    static std::map<int, VFoundation::VObjectRef<VMouseCursor>> cursors;
    return cursors;
}
} // namespace

VMouseCursor::VMouseCursor(VFoundation::VClass* cls) : VObject(cls ? cls : TheClass()) {}

VMouseCursor* VMouseCursor::SystemCursor(int type)
{
    if (type != kArrow && type != kOpenHand) return nullptr;
    VFoundation::VObjectRef<VMouseCursor>& cursor = SharedCursors()[type];
    if (!cursor)
    {
        cursor = VMouseCursor::NewTyped();
        cursor->m_type = type;
    }
    return cursor.get();
}

void VMouseCursor::UninitializeClass() { SharedCursors().clear(); }

} // namespace VCtrl
