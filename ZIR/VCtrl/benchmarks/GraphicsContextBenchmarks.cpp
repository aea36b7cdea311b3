// The graphics context's hot paths: a convenience outline down to its
// primitive, entering and leaving a child, and redrawing with unchanged
// gradient stops.
#include "Ctrl.h"
#include "GraphicsContextScopes.h"

#include <benchmark/benchmark.h>

namespace {

using VCtrl::GraphicsContext;

// Keeps what reaches the primitive so the conversion is not optimised away.
class SinkContext : public GraphicsContext
{
public:
    using GraphicsContext::DrawRect;
    // Stands in for real drawing: the rectangle is added to a sum and nothing is painted, which
    // leaves the cost of getting here.
    void DrawRect(const VCtrl::GraphicsRect& r, const VCtrl::SColour&, float, eLineStyle) override
    {
        m_sum += r.x + r.width;
    }
    float m_sum = 0.0f;
};

void BM_DrawRectOnIntegers(benchmark::State& state)
{
    SinkContext context;
    // Calls go through the base class, as a control's drawing code makes them, and come back to
    // SinkContext by the virtual primitive.
    GraphicsContext& g = context;
    const VCtrl::SColour colour(10, 20, 30, 255);
    const VCtrl::TRect<int> rect(10, 10, 20, 20);
    for (auto _ : state)
    {
        g.DrawRect(rect, colour, 1.0f, GraphicsContext::kLineStyleSolid);
        benchmark::DoNotOptimize(context.m_sum);
    }
}
BENCHMARK(BM_DrawRectOnIntegers);

void BM_ChildDrawEnterExit(benchmark::State& state)
{
    GraphicsContext context;
    // The update area covers the whole parent, and the child's 100 x 50 at 20, 30 lies inside it,
    // so the child is not outside the area to be drawn.
    context.SetAbsoluteUpdateRect({0, 0, 400, 300});
    VFoundation::VObjectRef<VCtrl::Ctrl> parent(new VCtrl::Ctrl());
    VFoundation::VObjectRef<VCtrl::Ctrl> child(new VCtrl::Ctrl());
    parent->SetRect({0, 0, 400, 300});
    child->SetRect({20, 30, 100, 50});
    for (auto _ : state)
    {
        // The child was not added to the parent, so both are passed to the scope. A new scope is
        // made each time, and its construction is part of the time.
        VCtrl::ChildDrawContext scope(context, child.get(), parent.get());
        benchmark::DoNotOptimize(scope.Enter(false));
        scope.Exit();
    }
}
BENCHMARK(BM_ChildDrawEnterExit);

void BM_SetEqualGradientStops(benchmark::State& state)
{
    const VCtrl::GradientMap::StopList stops = {
        {0.0f, VCtrl::SColour(0, 0, 0, 255)}, {0.5f, VCtrl::SColour(128, 64, 32, 255)}, {1.0f, VCtrl::SColour(255, 255, 255, 255)}};
    VCtrl::GradientMap map;
    // Sets the stops once before the loop, so that each timed call brings a list equal to the one
    // the map has.
    map.SetGradientStopPoints(stops);
    for (auto _ : state)
    {
        map.SetGradientStopPoints(stops);
        benchmark::DoNotOptimize(map.GetGradientStopPoints().data());
    }
}
BENCHMARK(BM_SetEqualGradientStops);

} // namespace
