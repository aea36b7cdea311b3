#pragma once
// Text extents without fonts: a fixed advance per code point and a fixed
// height, so shortening and alignment tests never depend on what is
// installed.

#include "GraphicsContext.h"
#include "SString.h"
#include "TRect.h"

namespace VCtrl::TestSupport {

class FixedWidthTextMeasure
{
public:
    explicit FixedWidthTextMeasure(int advance = 10, int height = 14) : m_advance(advance), m_height(height) {}

    TSize<int> Measure(const VFoundation::SString& text) const
    {
        int codePoints = 0;
        for (char c : text.StdString())
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++codePoints;
        return {codePoints * m_advance, m_height};
    }
    int GetAdvance() const { return m_advance; }
    int GetHeight() const { return m_height; }

private:
    int m_advance;
    int m_height;
};

// While it lives, GraphicsContext::MeasureStringSize answers with these
// extents, so layouts made outside a context are exact too.
class ScopedFixedWidthMeasure
{
public:
    explicit ScopedFixedWidthMeasure(FixedWidthTextMeasure measure = FixedWidthTextMeasure())
    {
        GraphicsContext::SetMeasureStringSizeHook(
            [measure](const VFoundation::SString& text, const VFont&) { return measure.Measure(text); });
    }
    ~ScopedFixedWidthMeasure() { GraphicsContext::SetMeasureStringSizeHook({}); }
    ScopedFixedWidthMeasure(const ScopedFixedWidthMeasure&) = delete;
    ScopedFixedWidthMeasure& operator=(const ScopedFixedWidthMeasure&) = delete;
};

} // namespace VCtrl::TestSupport
