#pragma once
// What a top-level window is made with: title, content rectangle, flags,
// minimum size and the host style the window type gives.

#include "SString.h"
#include "TRect.h"

#include <cstdint>

namespace VCtrl {

class VWindowAttributes
{
public:
    // Host style bits.
    static constexpr uint32_t kStyleTitled = 1;
    static constexpr uint32_t kStyleClosable = 2;
    static constexpr uint32_t kStyleMiniaturizable = 4;
    static constexpr uint32_t kStyleResizable = 8;
    // The window gets a plain content view and no root control.
    static constexpr int32_t kFlagPlainContentView = 2;

    enum EWindowType : int
    {
        kResizableWindow = 0,
        kFixedWindow = 1,
        kFixedWindow2 = 2,
        kBorderlessWindow = 3,
        kBorderlessWindow2 = 4,
    };

    VWindowAttributes() = default;
    VWindowAttributes(const VFoundation::SString& title, int type, const TRect<int>& rect, int32_t flags,
                      const TSize<int>& minimumSize);
    virtual ~VWindowAttributes() = default;
    VWindowAttributes(const VWindowAttributes&) = default;
    VWindowAttributes& operator=(const VWindowAttributes&) = default;

    // Leaves the flags and the scaling factor.
    void Initialise(const VFoundation::SString& title, int type, const TRect<int>& rect,
                    const TSize<int>& minimumSize);
    // A type outside 0 to 4 leaves the style mask as it is.
    void SetWindowType(int type);

    bool IsResizable() const { return (m_styleMask & kStyleResizable) != 0; }
    bool IsBorderless() const { return m_styleMask == 0; }
    bool HasMinimumSize() const { return m_minimumSize.width != -1 && m_minimumSize.height != -1; }

    VFoundation::SString m_title;
    // Kept and copied; the window does not read it.
    double m_scalingFactor = 1.0;
    TRect<int> m_rect;
    int32_t m_flags = 0;
    // -1 in either member: none.
    TSize<int> m_minimumSize;
    uint32_t m_styleMask = 0;
};

} // namespace VCtrl
