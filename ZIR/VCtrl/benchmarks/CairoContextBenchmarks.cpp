// The Cairo context's costs that the editor pays every frame: solid fills,
// gradient fills from an unchanged map, blurred shadows and offscreen
// drawings.

#include "OffscreenGraphicsContext.h"

#include "CairoCanvas.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

namespace {

using VCtrl::GraphicsPoint;
using VCtrl::GraphicsRect;
using VCtrl::SColour;

using Surface = VCtrlTest::CairoCanvas;

// The colour and the surface are made once, outside the loop, so an iteration is 1,000 fills and
// one flush.
void ThousandSolidRects(benchmark::State& state)
{
    Surface s(1024, 680);
    const SColour colour(200, 40, 30, 255);
    for (auto _ : state)
    {
        // The remainders scatter the squares but keep them on the surface: x is at most 983 and y
        // at most 639, so a 40 x 40 square ends by 1023 and 679. For i = 30 the square is at 126,
        // 310.
        for (int i = 0; i < 1000; ++i)
            s.context.DrawRectSolid(GraphicsRect(static_cast<float>((i * 37) % 984), static_cast<float>((i * 53) % 640),
                                                 40, 40),
                                    colour);
        // Cairo may hold drawing back, and the flush makes it finish inside the timed loop.
        cairo_surface_flush(s.surface);
    }
}
BENCHMARK(ThousandSolidRects)->Unit(benchmark::kMillisecond);

void RoundedLinearFillUnchangedMap(benchmark::State& state)
{
    Surface s(400, 200);
    auto map = s.context.CreateGradientMap();
    // The map is reached through lock() to set its stops, while the draw calls take the handle
    // itself.
    map.lock()->SetGradientStopPoints({{0.0f, SColour(200, 40, 30, 255)}, {1.0f, SColour(30, 80, 220, 255)}});
    // One fill before timing starts, so that first-use work on the map stays out of the result.
    s.context.DrawRoundedRectLinearFill(GraphicsRect(10, 10, 200, 100), 8, GraphicsPoint(0, 10),
                                        GraphicsPoint(0, 110), map);
    for (auto _ : state)
    {
        s.context.DrawRoundedRectLinearFill(GraphicsRect(10, 10, 200, 100), 8, GraphicsPoint(0, 10),
                                            GraphicsPoint(0, 110), map);
        cairo_surface_flush(s.surface);
    }
}
BENCHMARK(RoundedLinearFillUnchangedMap)->Unit(benchmark::kMicrosecond);

void BlurredShadowOfEightCopies(benchmark::State& state)
{
    Surface s(200, 100);
    VCtrl::ShadowMap shadow;
    shadow.SetShadowData({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}, 4.0f,
                         VCtrl::ShadowMap::Blurred, SColour(0, 0, 0, 30));
    // The shadow is begun once and stays on for the whole loop, so each timed rectangle is drawn
    // with its eight offset copies.
    s.context.BeginShadow(shadow);
    for (auto _ : state)
    {
        s.context.DrawRectSolid(GraphicsRect(20, 20, 100, 20), SColour(200, 40, 30, 255));
        cairo_surface_flush(s.surface);
    }
}
BENCHMARK(BlurredShadowOfEightCopies)->Unit(benchmark::kMicrosecond);

void OffscreenStartAndStop(benchmark::State& state)
{
    // One context serves all iterations, so the loop times starting and stopping it again and not
    // its construction.
    VCtrl::OffscreenGraphicsContext offscreen;
    for (auto _ : state)
    {
        offscreen.StartDrawing(100, 100, 2.0f, 0, 0);
        offscreen.StopDrawing();
        // Using the image keeps the compiler from dropping the result of the drawing.
        benchmark::DoNotOptimize(offscreen.GetImage().get());
    }
}
BENCHMARK(OffscreenStartAndStop)->Unit(benchmark::kMicrosecond);

} // namespace
