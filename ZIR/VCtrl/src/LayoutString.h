#pragma once
// A text with everything needed to lay it out (string, font, bounds, colour,
// two alignments) and a weak link to the platform layout made from it. Every
// setter compares first and marks the layout for an update only on a real
// change, so unchanged text is never laid out again. Editor thread.

#include "GraphicsRect.h"
#include "SColour.h"
#include "SString.h"
#include "TextLayout.h"
#include "VFont.h"

#include <cstdint>
#include <memory>

namespace VCtrl {

class LayoutString
{
public:
    using FontRef = VFoundation::VObjectRef<VFont>;

    // Empty, no font, bounds (0, 0), opaque black, both alignments 0.
    LayoutString();
    // The horizontal alignment comes before the vertical one.
    LayoutString(const VFoundation::SString& text, const FontRef& font, const GraphicsSize& bounds,
                 const SColour& colour, uint8_t horizontalAlignment, uint8_t verticalAlignment);
    // The copy starts without a layout, so it gets its own where it is drawn.
    LayoutString(const LayoutString& other);
    // Keeps this text's layout and marks it for an update, equal or not.
    LayoutString& operator=(const LayoutString& other);
    // The layout, if alive, is marked for deletion.
    ~LayoutString();

    void SetString(const VFoundation::SString& text);
    void SetFont(const FontRef& font);
    // A change of 1e-6 or less in either side is no change.
    void SetBounds(const GraphicsSize& bounds);
    void SetColour(const SColour& colour);
    void SetVAlignment(uint8_t alignment);
    void SetHAlignment(uint8_t alignment);

    const VFoundation::SString& GetString() const { return m_string; }
    const FontRef& GetFont() const { return m_font; }
    const GraphicsSize& GetBounds() const { return m_bounds; }
    const SColour& GetColour() const { return m_colour; }
    uint8_t GetVAlignment() const { return m_vAlignment; }
    uint8_t GetHAlignment() const { return m_hAlignment; }

    const std::weak_ptr<TextLayout>& GetLayout() const { return m_layout; }
    void SetLayout(const std::weak_ptr<TextLayout>& layout) { m_layout = layout; }

private:
    void MarkLayout();

    std::weak_ptr<TextLayout> m_layout;
    FontRef m_font;
    VFoundation::SString m_string;
    GraphicsSize m_bounds;
    SColour m_colour;
    uint8_t m_vAlignment = 0;
    uint8_t m_hAlignment = 0;
};

} // namespace VCtrl
