/*
 * Draws response curves over a frequency grid whose x positions are cached for one width. SetRect
 * and Draw both compare the width with m_gridWidth, which starts at -1, and recompute the grid
 * when it differs. A new height needs no recompute, because the lines are drawn over the current
 * height.
 */
#include "EffectEQPlot.h"

#include "CtrlStyle.h"
#include "GraphicsContext.h"
#include "VColour.h"
#include "VDSPConvertFrequencyTime.h"

#include <cmath>
#include <cstdio>

V_IMPLEMENT_CLASS(EffectEQPlot, VCtrl::CtrlPolyPlot)

EffectEQPlot::EffectEQPlot(VFoundation::VClass* cls) : CtrlPolyPlot(cls ? cls : TheClass())
{
    m_grid.reserve(kGridLines);
}

EffectEQPlot::~EffectEQPlot() = default;

void EffectEQPlot::ComputeGrid(int width, std::vector<int>& grid)
{
    grid.clear();
    // The converter's log scale, so the grid agrees with the nodes' own
    // frequency texts.
    const VDSP::VConvertFrequencyLog* converter = VDSP::VConvertFrequencyLog::Get();
    const auto position = [converter](const char* text) {
        return converter->ConvertFromText(text, 0.0f, VDSP::VDSPPortConvert::kConvertPlain);
    };
    const float low = position("20Hz");
    const float span = position("20kHz") - low;
    // The negated test also refuses a NaN span; the grid then stays empty.
    if (width <= 0 || !(span > 0.0f)) return;
    // The decades give 7, 9 and 9 lines, 25 in all. On a log scale 200 Hz lies a third of the way
    // from 20 Hz to 20 kHz, so a plot 300 wide has that line near x 100.
    for (int decade = 10; decade <= 1000; decade *= 10)
        for (int step = decade == 10 ? 3 : 1; step <= 9; ++step)
        {
            char text[16];
            std::snprintf(text, sizeof text, "%dHz", step * decade);
            grid.push_back(static_cast<int>(std::floor(static_cast<float>(width) * (position(text) - low) / span)));
        }
}

void EffectEQPlot::SetRect(int x, int y, int width, int height)
{
    CtrlPolyPlot::SetRect(x, y, width, height);
    if (width != m_gridWidth)
    {
        m_gridWidth = width;
        ComputeGrid(width, m_grid);
    }
}

void EffectEQPlot::Draw(VCtrl::GraphicsContext& context)
{
    // A skin's rect arrives without SetRect; the grid catches up here once.
    if (Width() != m_gridWidth)
    {
        m_gridWidth = Width();
        ComputeGrid(Width(), m_grid);
    }
    // CtrlPanel's Draw instead of the direct base's, so that the grid lies over the background and
    // under the curves.
    CtrlPanel::Draw(context);
    const VCtrl::SColour grid =
        VCtrl::CtrlStyle::GetColour(this, VCtrl::CtrlStyle::colText, VCtrl::SColour(VCtrl::VColour::White()));
    for (int x : m_grid)
        context.DrawLine(x, 0, x, Height(), grid, 1.0f, VCtrl::GraphicsContext::kLineStyleSolid);
    for (const PolyData& line : GetLines())
        if (!line.hidden && !line.points.empty()) DrawPoints(context, line.points, line);
}
