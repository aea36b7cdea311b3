#pragma once
// The cached objects a graphics context makes besides gradient maps: vector
// paths and platform text layouts, and the laid-out string that links to
// one. Their operations come with the drawing back end.

#include "CachedGraphicsPrimitive.h"
#include "GraphicsRect.h"
#include "SColour.h"
#include "SString.h"
#include "VFont.h"

#include <memory>

namespace VCtrl {

class GraphicsContextPath : public CachedGraphicsPrimitive
{
public:
    GraphicsContextPath() = default;
};

class TextLayout : public CachedGraphicsPrimitive
{
public:
    TextLayout() = default;
};

// A text with its font, bounds, colour and alignment (the context's
// alignment values) and a weak link to the platform layout made for it.
class LayoutString
{
public:
    LayoutString(const VFoundation::SString& text, const VFoundation::VObjectRef<VFont>& font,
                 const GraphicsSize& bounds, const SColour& colour, int horizontalAlignment, int verticalAlignment)
        : m_text(text), m_font(font), m_bounds(bounds), m_colour(colour),
          m_horizontalAlignment(horizontalAlignment), m_verticalAlignment(verticalAlignment)
    {
    }

    const VFoundation::SString& GetText() const { return m_text; }
    const VFoundation::VObjectRef<VFont>& GetFont() const { return m_font; }
    const GraphicsSize& GetBounds() const { return m_bounds; }
    const SColour& GetColour() const { return m_colour; }
    int GetHorizontalAlignment() const { return m_horizontalAlignment; }
    int GetVerticalAlignment() const { return m_verticalAlignment; }
    std::weak_ptr<TextLayout>& GetLayout() { return m_layout; }

private:
    VFoundation::SString m_text;
    VFoundation::VObjectRef<VFont> m_font;
    GraphicsSize m_bounds;
    SColour m_colour;
    int m_horizontalAlignment = 0;
    int m_verticalAlignment = 0;
    std::weak_ptr<TextLayout> m_layout;
};

} // namespace VCtrl
