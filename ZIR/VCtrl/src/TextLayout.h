#pragma once
// The platform layout a graphics context made for a LayoutString: the laid
// out line, its font, its measured extent and the line's ascent and descent.
// The context that made it holds the only strong reference; the text back end
// fills it and derives the line and font types.

#include "CachedGraphicsPrimitive.h"
#include "TRect.h"

#include <memory>

namespace VCtrl {

// A laid-out line of the text back end.
class TextLayoutLine
{
public:
    virtual ~TextLayoutLine() = default;
    virtual double GetAscent() const = 0;
    virtual double GetDescent() const = 0;
};

// The font the line was laid out with.
class TextLayoutFont
{
public:
    virtual ~TextLayoutFont() = default;
};

class TextLayout : public CachedGraphicsPrimitive
{
public:
    TextLayout() = default;
    ~TextLayout() override = default;
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // Replaces the line and takes its ascent and descent (0 for none).
    void SetLine(std::unique_ptr<TextLayoutLine> line);
    TextLayoutLine* GetLine() const { return m_line.get(); }
    void SetFont(std::unique_ptr<TextLayoutFont> font) { m_font = std::move(font); }
    TextLayoutFont* GetFont() const { return m_font.get(); }
    void SetTextExtent(const TSize<int>& extent) { m_textExtent = extent; }
    const TSize<int>& GetTextExtent() const { return m_textExtent; }
    double GetAscent() const { return m_ascent; }
    double GetDescent() const { return m_descent; }

private:
    std::unique_ptr<TextLayoutLine> m_line;
    std::unique_ptr<TextLayoutFont> m_font;
    TSize<int> m_textExtent;
    double m_ascent = 0.0;
    double m_descent = 0.0;
};

} // namespace VCtrl
