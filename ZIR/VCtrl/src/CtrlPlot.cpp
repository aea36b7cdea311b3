/*
 * Draws each series as a line over a shared vector of x values, scaling both axes from their data
 * ranges to the control's size less an inset. The setters store references or numbers and ask for
 * a redraw; the scaling is done afresh in each drawing pass. Draw paints the panel, then the
 * series in index order, then the cursor line on top. Line width, inset, default colour and cursor
 * switch come from CtrlPlotStyle, whose attributes are described by a small table.
 */
#include "CtrlPlot.h"

#include "CtrlStyleRows.h"
#include "GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace VCtrl {

namespace {

// Rows are found by their distance from kNumBaseAttributes, so their order must match the
// Attributes enum: colLine is the second in both.
const CtrlStyleRow kRows[] = {
    {"realLineWidth", CtrlStyleAttribute::kReal, 1.0f, nullptr},
    {"colLine", CtrlStyleAttribute::kColour, 0.0f, [] { return SColour(VColour::Blue()); }},
    {"intInset", CtrlStyleAttribute::kInt, 0.0f, nullptr},
    {"optShowXCursorPos", CtrlStyleAttribute::kBool, 0.0f, nullptr},
};

// Scaling gives 0 / 0 when a range is empty and the value equals its minimum; the resulting NaN
// becomes 0.
float NumberOrZero(float v) { return std::isnan(v) ? 0.0f : v; }

} // namespace

V_IMPLEMENT_CLASS(CtrlPlotStyle, CtrlStyle)

CtrlPlotStyle::CtrlPlotStyle(VFoundation::VClass* cls) : CtrlStyle(cls ? cls : TheClass()) {}

const char* CtrlPlotStyle::GetAttributeInformation(unsigned index, Type* type, CtrlStyleAttribute* defaultValue) const
{
    if (const char* key = LookUpStyleRow(kRows, std::size(kRows), kNumBaseAttributes, index, type, defaultValue))
        return key;
    return CtrlStyle::GetAttributeInformation(index, type, defaultValue);
}

void CtrlPlotStyle::GetAttributeRange(unsigned& first, unsigned& end) const
{
    first = kNumBaseAttributes;
    end = kEnd;
}

V_IMPLEMENT_CLASS(CtrlPlot, CtrlPanel)

CtrlPlot::CtrlPlot(VClass* cls) : CtrlPanel(VObjectRef<CtrlStyle>(), cls ? cls : TheClass()) {}

VObjectRef<CtrlStyle> CtrlPlot::GetClassStyle()
{
    auto s = VFoundation::MakeRef<CtrlPlotStyle>();
    s->SetAttribute(CtrlPlotStyle::realLineWidth, 1.0f);
    // The class style draws red lines, while the table's default for the same attribute is blue.
    s->SetAttribute(CtrlPlotStyle::colLine, SColour(VColour::Red()));
    s->SetAttribute(CtrlPlotStyle::intInset, 2);
    s->SetAttribute(CtrlPlotStyle::optShowXCursorPos, false);
    return s;
}

void CtrlPlot::SetXValues(const VObjectRef<VFoundation::VFloatVector>& xs)
{
    m_xValues = xs;
    Invalidate();
}

void CtrlPlot::SetSeries(const VObjectRef<Series>& series)
{
    m_series = series;
    Invalidate();
}

void CtrlPlot::SetSeriesColours(const VObjectRef<Colours>& colours)
{
    m_colours = colours;
    Invalidate();
}

void CtrlPlot::SetXRange(float xMin, float xMax)
{
    m_xMin = xMin;
    m_xMax = xMax;
    Invalidate();
}

void CtrlPlot::SetYRange(float yMin, float yMax)
{
    m_yMin = yMin;
    m_yMax = yMax;
    Invalidate();
}

void CtrlPlot::SetCursorX(double x)
{
    m_cursorX = x;
    Invalidate();
}

void CtrlPlot::Draw(GraphicsContext& context)
{
    CtrlPanel::Draw(context);
    if (!m_xValues || !m_series) return;
    for (unsigned i = 0; i < m_series->Count(); ++i) PlotVectorAtIndex(context, i);
    const VObjectRef<CtrlStyle> style = GetEffectiveStyle();
    if (!style || !style->GetBoolAttribute(CtrlPlotStyle::optShowXCursorPos)) return;
    // At a width of 200 and an x range of 0 to 1, a cursor at 0.25 lands on pixel 50; fractions
    // are cut off.
    const int x = static_cast<int>(static_cast<double>(Width()) * (m_cursorX - m_xMin) /
                                   static_cast<double>(m_xMax - m_xMin));
    context.DrawLine(GraphicsPoint(static_cast<float>(x), 0.0f),
                     GraphicsPoint(static_cast<float>(x), static_cast<float>(Height())), SColour(VColour::Blue()),
                     1.0f, GraphicsContext::kLineStyleSolid);
}

void CtrlPlot::PlotVectorAtIndex(GraphicsContext& context, unsigned index)
{
    if (!m_series || index >= m_series->Count() || !m_xValues) return;
    const VFoundation::VFloatVector* ys = m_series->ObjectPtrAtIndex(index);
    if (!ys || ys->GetLength() == 0) return;
    const VObjectRef<CtrlStyle> style = GetEffectiveStyle();
    const float inset = style ? static_cast<float>(style->GetIntAttribute(CtrlPlotStyle::intInset)) : 0.0f;
    const float lineWidth = style ? style->GetFloatAttribute(CtrlPlotStyle::realLineWidth) : 1.0f;
    SColour colour = style ? style->GetColourAttribute(CtrlPlotStyle::colLine) : SColour(VColour::Black());
    // A colour given for this series beats the style's; a null entry leaves the style's in place.
    if (m_colours)
        if (const VColour* c = m_colours->ObjectPtrAtIndex(index)) colour = *c;
    const unsigned n = m_xValues->GetLength();
    // A line needs two points. The return also keeps n - 1 in the loop below from wrapping round
    // when there are no x values.
    if (n <= 1) return;
    const float w = static_cast<float>(Width()) - 2.0f * inset;
    const float h = static_cast<float>(Height()) - 2.0f * inset;
    std::vector<float> xs(n);
    std::vector<float> yv(n);
    for (unsigned j = 0; j < n; ++j)
    {
        // The x values set the number of points: a shorter series is filled up with zeros, and
        // surplus y values are ignored.
        const float y = j < ys->GetLength() ? ys->ElementAtIndex(j) : 0.0f;
        xs[j] = NumberOrZero((m_xValues->ElementAtIndex(j) - m_xMin) * w / (m_xMax - m_xMin) + inset);
        // Pixel rows grow downwards, so the value is subtracted from the height. With height 104,
        // inset 2 and a range of 0 to 1, h is 100 and 0.25 gives 100 - 25 + 2 = 77.
        yv[j] = NumberOrZero(h - (y - m_yMin) * h / (m_yMax - m_yMin) + inset);
    }
    // Consecutive chunks share their end point, so the line has no gaps.
    unsigned u = 0;
    while (u < n - 1)
    {
        // With 600 points the chunks start at 0, 255 and 510 and hold 256, 256 and 90; u then
        // reaches 599 and the loop ends. At least two points remain at each start, so u always
        // moves on.
        const unsigned count = std::min(n - u, kChunk);
        context.DrawPolyLine(xs.data() + u, yv.data() + u, count, colour, lineWidth, GraphicsContext::kLineStyleSolid);
        u += count - 1;
    }
}

} // namespace VCtrl
