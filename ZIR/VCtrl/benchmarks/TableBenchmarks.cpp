// Tables: a paint of a table showing 30 rows whether it holds 30 or 10,000,
// filling 10,000 rows of 3 columns, and a click on a row from the root's hit
// test to the panel's value-changed event.
#include "CtrlPanel.h"
#include "CtrlRoot.h"
#include "CtrlTableColumn.h"
#include "CtrlTableView.h"
#include "GraphicsRenderer.h"
#include "OffscreenGraphicsContext.h"
#include "VCtrlLibrary.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using VCtrl::CtrlRoot;
using VCtrl::CtrlTableView;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// Adds three columns and puts the given number of cells in each, so 10,000 rows make 30,000 cells.
void Fill(CtrlTableView& table, int rows)
{
    for (const char* title : {"Sound", "Pad", "Length"})
    {
        VObjectRef<VCtrl::CtrlTableColumn> column = table.AddColumn(SString(title), 100, 40, 400);
        // Switched on before the first cell and off after the last, so the adding runs with child
        // rect updates held back. The two calls must stay paired around the loop.
        column->PreventChildRectsBeingUpdated(true);
        for (int r = 0; r < rows; ++r) column->AddCell(SString("Sound"));
        column->PreventChildRectsBeingUpdated(false);
    }
}

// The row count comes from the registered arguments, 30 and 10000. The view has the same size in
// both runs, so a gap between the two times is the cost of rows that are held but not shown.
void BM_TablePaintThirtyRowsShown(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        auto top = VCtrl::CtrlPanel::NewTyped();
        top->SetRect(0, 0, 320, 640);
        auto table = CtrlTableView::NewTyped();
        table->Init(0, {0, 0, 320, 640}, top.get());
        Fill(*table, static_cast<int>(state.range(0)));
        VCtrl::OffscreenGraphicsContext offscreen;
        for (auto _ : state)
        {
            // Starting and stopping the offscreen drawing are inside the loop, so each time covers
            // a complete paint and not just the draw call.
            offscreen.StartDrawing(320, 640, 1.0f, 0, 0);
            top->GetRenderer()->Draw(*offscreen.GetGraphicsContext(), top.get());
            offscreen.StopDrawing();
        }
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_TablePaintThirtyRowsShown)->Arg(30)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_TableFillTenThousandRowsOfThreeColumns(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    for (auto _ : state)
    {
        auto table = CtrlTableView::NewTyped();
        table->SetRect(0, 0, 320, 640);
        Fill(*table, 10000);
        benchmark::DoNotOptimize(table->GetTableViewPanel()->Height());
        // Releasing the table is kept out of the time. It has to be set to null while paused: left
        // to the end of the scope, it would be destroyed after timing had resumed.
        state.PauseTiming();
        table = nullptr;
        state.ResumeTiming();
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_TableFillTenThousandRowsOfThreeColumns)->Unit(benchmark::kMillisecond);

// Counts every event it receives without looking at the id; the choice of event is made where it
// is added as a listener.
class Counter : public VCtrl::ICtrlListener
{
public:
    void HandleControlEvent(const VCtrl::CtrlEvent&) override { ++count; }
    int count = 0;
};

void BM_TableClickOnARowToValueChanged(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        auto root = VFoundation::MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 400, 700), nullptr);
        auto table = CtrlTableView::NewTyped();
        table->Init(1, {0, 0, 320, 640}, root.get());
        Fill(*table, 10000);
        Counter heard;
        table->GetTableViewPanel()->AddListener(&heard, VCtrl::CtrlEvent::eValueChanged);
        // Far down the list, so finding the row counts.
        table->ScrollTo(-1, 9000 * 20);
        // Steps through 0 to 9, giving presses at y = 30 to 210, 20 apart, before starting again
        // at the top.
        int row = 0;
        for (auto _ : state)
        {
            // Ten rows below the header, each press on a row not yet selected.
            benchmark::DoNotOptimize(root->OnMouseLButtonDown({50, 30 + row * 20}, 0));
            // The release is untimed, but must come before the next press so that each pass is a
            // full click.
            state.PauseTiming();
            root->OnMouseLButtonUp({50, 30 + row * 20}, 0);
            row = (row + 1) % 10;
            state.ResumeTiming();
        }
        // The panel was given the address of a local that is destroyed before the table, so it has
        // to be taken off first.
        table->GetTableViewPanel()->RemoveListener(&heard);
        // Fails the run if no press led to a value change, since the time would then describe
        // clicks that did nothing.
        if (heard.count == 0) state.SkipWithError("no value change");
        root->Uninitialize();
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_TableClickOnARowToValueChanged);

} // namespace
