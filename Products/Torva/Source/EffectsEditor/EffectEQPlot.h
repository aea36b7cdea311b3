#pragma once
// A response plot over a logarithmic frequency grid from 20 Hz to 20 kHz:
// 25 vertical lines (30..90 Hz, 100..900 Hz, 1..9 kHz) in the style's text
// colour behind the curves, filled curves as a vertical ramp when their two
// fill colours differ. Skins name it for an effect display's "Display".
// Editor thread.

#include "CtrlPolyPlot.h"

#include <vector>

class EffectEQPlot : public VCtrl::CtrlPolyPlot
{
public:
    V_DECLARE_CLASS(EffectEQPlot)

    static constexpr int kGridLines = 25;

    explicit EffectEQPlot(VFoundation::VClass* cls = nullptr);
    ~EffectEQPlot() override;

    using CtrlPolyPlot::SetRect;
    // The grid follows at once.
    void SetRect(int x, int y, int width, int height) override;
    void Draw(VCtrl::GraphicsContext& context) override;

    // The x of each grid line, left to right, for the plot's width.
    const std::vector<int>& GetGrid() const { return m_grid; }
    // The grid lines' x for a plot `width` wide, placed by the DSP library's
    // logarithmic frequency converter.
    static void ComputeGrid(int width, std::vector<int>& grid);

private:
    std::vector<int> m_grid;
    int m_gridWidth = -1;
};
