/*
 * Fills the settings that VWindow::CreateVWindow copies; the constructor and Initialise both turn
 * the window type into a style mask through SetWindowType.
 */
#include "VWindowAttributes.h"

namespace VCtrl {

VWindowAttributes::VWindowAttributes(const VFoundation::SString& title, int type, const TRect<int>& rect,
                                     int32_t flags, const TSize<int>& minimumSize)
    : m_title(title), m_rect(rect), m_flags(flags), m_minimumSize(minimumSize)
{
    // With an unknown type the mask keeps its default of 0, which IsBorderless reads as a
    // borderless window.
    SetWindowType(type);
}

void VWindowAttributes::Initialise(const VFoundation::SString& title, int type, const TRect<int>& rect,
                                   const TSize<int>& minimumSize)
{
    m_title = title;
    m_rect = rect;
    m_minimumSize = minimumSize;
    SetWindowType(type);
}

void VWindowAttributes::SetWindowType(int type)
{
    switch (type)
    {
    case kResizableWindow:
        m_styleMask = kStyleTitled | kStyleClosable | kStyleMiniaturizable | kStyleResizable;
        break;
    case kFixedWindow:
    case kFixedWindow2:
        m_styleMask = kStyleTitled | kStyleClosable | kStyleMiniaturizable;
        break;
    case kBorderlessWindow:
    case kBorderlessWindow2:
        // IsBorderless tests for exactly 0, so a single style bit here would end that state.
        m_styleMask = 0;
        break;
    default:
        break;
    }
}

} // namespace VCtrl
