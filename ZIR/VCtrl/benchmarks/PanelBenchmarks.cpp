// Laying out a table column, inserting a row at the top of a long one, and
// a rounded gradient panel's background painted into a Cairo image surface.
#include "CairoCanvas.h"
#include "CtrlPanel.h"
#include "CtrlTableColumn.h"
#include "GradientPanelStyle.h"
#include "VCtrlLibrary.h"

#include <benchmark/benchmark.h>

using VCtrl::CtrlCell;
using VCtrl::CtrlStyle;
using VCtrl::CtrlTableColumn;
using VCtrl::GradientPanelStyle;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

VObjectRef<CtrlTableColumn> ColumnOf(int rows)
{
    auto column = CtrlTableColumn::NewTyped();
    column->SetRect(0, 0, 120, 0);
    column->PreventChildRectsBeingUpdated(true);
    for (int i = 0; i < rows; ++i) column->AddCell(SString("row"));
    column->PreventChildRectsBeingUpdated(false);
    return column;
}

void BM_TableColumnUpdateChildRects(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        VObjectRef<CtrlTableColumn> column = ColumnOf(200);
        for (auto _ : state) column->UpdateChildRects();
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_TableColumnUpdateChildRects);

// The new cell goes after row 0, so the 499 rows below are taken out and
// added again; the removal that restores the column is not timed.
void BM_TableColumnInsertCellAtRowZero(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        VObjectRef<CtrlTableColumn> column = ColumnOf(500);
        auto cell = CtrlCell::NewTyped();
        for (auto _ : state)
        {
            column->InsertCell(0, cell);
            state.PauseTiming();
            column->RemoveCells({1});
            state.ResumeTiming();
        }
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_TableColumnInsertCellAtRowZero)->Unit(benchmark::kMillisecond);

void BM_GradientPanelDrawBackground(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        VObjectRef<CtrlStyle> style = GradientPanelStyle::NewTyped();
        if (state.range(0) >= 0)
            style->SetAttribute(GradientPanelStyle::pntEnd, VCtrl::TPoint<int>(static_cast<int>(state.range(0)), 100));
        style->SetAttribute(CtrlStyle::colFill, VCtrl::SColour(230, 120, 40, 255));
        style->SetAttribute(CtrlStyle::colAltFill, VCtrl::SColour(40, 60, 160, 255));
        style->SetAttribute(CtrlStyle::realCornerRounding, 8.0f);
        style->SetAttribute(CtrlStyle::optDrawBorder, true);
        auto panel = VCtrl::CtrlPanel::NewTyped();
        panel->SetRect(0, 0, 300, 200);
        panel->SetStyle(style);
        VCtrlTest::CairoCanvas canvas(300, 200);
        for (auto _ : state) panel->DrawBackground(canvas.context);
    }
    VCtrl::UninitializeLibrary();
}
// Arguments: the end point's x, so 50 is the default top-to-bottom gradient
// and 100 a diagonal one, which pixman fills pixel by pixel; -1 holds no
// point, so the same rounded panel is filled flat, for comparison.
BENCHMARK(BM_GradientPanelDrawBackground)->Arg(50)->Arg(100)->Arg(-1)->Unit(benchmark::kMicrosecond);

} // namespace
