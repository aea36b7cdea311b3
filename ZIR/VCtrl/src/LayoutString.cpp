/*
 * Holds a text's layout inputs and reports changes to the platform layout through a weak link.
 * While no layout is attached, or once it has expired, marking does nothing and the setters just
 * store their values.
 */
#include "LayoutString.h"

#include <cmath>

namespace VCtrl {

LayoutString::LayoutString() : m_colour(0, 0, 0, 255) {}

LayoutString::LayoutString(const VFoundation::SString& text, const FontRef& font, const GraphicsSize& bounds,
                           const SColour& colour, uint8_t horizontalAlignment, uint8_t verticalAlignment)
    : m_font(font), m_string(text), m_bounds(bounds), m_colour(colour), m_vAlignment(verticalAlignment),
      m_hAlignment(horizontalAlignment)
{
}

// The layout link is left out: if two texts shared one layout, destroying either would mark it for
// deletion under the other.
LayoutString::LayoutString(const LayoutString& other)
    : m_font(other.m_font), m_string(other.m_string), m_bounds(other.m_bounds), m_colour(other.m_colour),
      m_vAlignment(other.m_vAlignment), m_hAlignment(other.m_hAlignment)
{
}

LayoutString& LayoutString::operator=(const LayoutString& other)
{
    // Self-assignment leaves the layout unmarked.
    if (this == &other) return *this;
    m_font = other.m_font;
    m_string = other.m_string;
    m_bounds = other.m_bounds;
    m_colour = other.m_colour;
    m_vAlignment = other.m_vAlignment;
    m_hAlignment = other.m_hAlignment;
    MarkLayout();
    return *this;
}

LayoutString::~LayoutString()
{
    if (const auto layout = m_layout.lock()) layout->SetNeedsDeletion();
}

void LayoutString::MarkLayout()
{
    if (const auto layout = m_layout.lock()) layout->SetNeedsUpdate(true);
}

void LayoutString::SetString(const VFoundation::SString& text)
{
    if (!(m_string != text)) return;
    MarkLayout();
    m_string = text;
}

void LayoutString::SetFont(const FontRef& font)
{
    // Fonts are compared by object, so an equal font held in another object still counts as a
    // change.
    if (font.get() == m_font.get()) return;
    MarkLayout();
    m_font = font;
}

void LayoutString::SetBounds(const GraphicsSize& bounds)
{
    // Both sides must be within the tolerance: going from (100, 20) to (100, 20.5) marks the
    // layout. An ignored change is not stored either, so tiny steps add up against the old bounds
    // until they count.
    if (std::fabs(bounds.width - m_bounds.width) <= 0.000001f && std::fabs(bounds.height - m_bounds.height) <= 0.000001f)
        return;
    MarkLayout();
    m_bounds = bounds;
}

void LayoutString::SetColour(const SColour& colour)
{
    if (colour.iRed() == m_colour.iRed() && colour.iGreen() == m_colour.iGreen() &&
        colour.iBlue() == m_colour.iBlue() && colour.iAlpha() == m_colour.iAlpha())
        return;
    MarkLayout();
    m_colour = colour;
}

void LayoutString::SetVAlignment(uint8_t alignment)
{
    if (alignment == m_vAlignment) return;
    MarkLayout();
    m_vAlignment = alignment;
}

void LayoutString::SetHAlignment(uint8_t alignment)
{
    if (alignment == m_hAlignment) return;
    MarkLayout();
    m_hAlignment = alignment;
}

} // namespace VCtrl
