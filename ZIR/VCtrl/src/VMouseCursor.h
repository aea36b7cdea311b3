#pragma once
// A pointer shape: the shared object of a standard cursor type. It holds no
// host cursor until the window layer makes one.

#include "VObject.h"

namespace VCtrl {

class VMouseCursor : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(VMouseCursor)
    enum CursorType : int
    {
        kArrow = 0,
        kOpenHand = 2,
    };

    explicit VMouseCursor(VFoundation::VClass* cls = nullptr);
    // The one object of that type, made on first use; null for a type the
    // toolkit does not know.
    static VMouseCursor* SystemCursor(int type);
    int GetCursorType() const { return m_type; }
    void* GetHostCursor() const { return m_hostCursor; }
    // UninitializeClass releases the shared cursors at the toolkit's shut-down.

private:
    int m_type = kArrow;
    void* m_hostCursor = nullptr;
};

} // namespace VCtrl
