#pragma once
// Flows the cells of a parameter skin into the rows that fit its panel. The
// skins come with their cells in rows for a wide slot; a slot of the chain
// is far narrower, so the cells are spread again over as many row boxes as
// keep every name readable and the knobs as large as the height allows,
// the last row padded so the columns line up. The row boxes and the cells'
// resize modes still do the placing: this only chooses the rows and sizes
// the knobs (square, at most their skin size). Editor thread.

#include "CtrlContainer.h"

#include <vector>

class EffectParameterLayout
{
public:
    static constexpr int kKnobSize = 52;
    static constexpr int kLabelHeight = 16;
    // Below this a row cannot hold a usable knob over its name.
    static constexpr int kMinRowHeight = 24 + kLabelHeight;
    static constexpr int kMaxPerRow = 6;

    // Takes the cells, row boxes and the plot of a freshly loaded skin;
    // forgets what an earlier skin left.
    void Take(VCtrl::Ctrl& panel);
    // Chooses the rows for the panel's size and lays the cells out in them.
    void Fit();
    // The height a control other than a knob takes at most (the knob size
    // unless told); kept across Take.
    void SetMaxButtonHeight(int height) { m_maxButtonHeight = height; }

    int GetRowCount() const { return m_rowCount; }
    int GetCellsPerRow() const { return m_perRow; }
    // The widest parameter name as drawn, with its margin.
    int GetNameWidth() const { return m_nameWidth; }

private:
    struct Cell
    {
        VFoundation::VObjectRef<VCtrl::Ctrl> cell;
        VCtrl::Ctrl* area = nullptr;
        VCtrl::Ctrl* control = nullptr;
        bool knob = false;
    };
    struct Choice
    {
        int rows = 1;
        int perRow = 1;
        int block = 0; // the rows' height under a plot
    };
    Choice Choose(int width, int height) const;
    void Regroup(int rows, int perRow);
    void SizeControls();

    VFoundation::VObjectRef<VCtrl::CtrlContainer> m_box; // the vertical box of rows
    VCtrl::Ctrl* m_plot = nullptr;                       // a plot above the rows, if any
    std::vector<Cell> m_cells;
    std::vector<VFoundation::VObjectRef<VCtrl::CtrlContainer>> m_rows;
    std::vector<VFoundation::VObjectRef<VCtrl::Ctrl>> m_spacers;
    int m_nameWidth = 0;
    int m_rowCount = 0;
    int m_perRow = 0;
    int m_maxButtonHeight = kKnobSize;
};
