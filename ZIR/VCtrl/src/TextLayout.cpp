/*
 * Copies ascent and descent from the line, so later reads skip it.
 */
#include "TextLayout.h"

namespace VCtrl {

void TextLayout::SetLine(std::unique_ptr<TextLayoutLine> line)
{
    m_line = std::move(line);
    m_ascent = m_line ? m_line->GetAscent() : 0.0;
    m_descent = m_line ? m_line->GetDescent() : 0.0;
}

} // namespace VCtrl
