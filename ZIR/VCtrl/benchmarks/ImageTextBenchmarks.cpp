// What labels and skin pictures cost per frame once they are cached: an
// unchanged text drawn again, a cached image drawn again, and measuring.

#include "GraphicsContextQuartz.h"
#include "LayoutString.h"
#include "VFont.h"
#include "VImage.h"

#include "CairoCanvas.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

namespace {

using VCtrl::GraphicsPoint;
using VCtrl::GraphicsRect;
using VFoundation::SString;

using Surface = VCtrlTest::CairoCanvas;

void BM_DrawTextUnchanged(benchmark::State& state)
{
    Surface s(200, 40);
    auto font = VFoundation::MakeRef<VCtrl::VFont>(SString("DejaVu Sans"), 12, false);
    VCtrl::LayoutString label(SString("Kick Drum 12"), font, VCtrl::GraphicsSize(180, 30),
                              VCtrl::SColour(20, 20, 20, 255), 1, 1);
    // The first draw may build the text layout, so it happens before timing and before the counter
    // is read.
    s.context.DrawText(label, GraphicsPoint(10, 5));
    const long builds = s.context.GetTextLayoutBuilds();
    for (auto _ : state) s.context.DrawText(label, GraphicsPoint(10, 5));
    // Compares the counter with its value after the first draw. A single new build in the loop
    // marks the run as failed, so a time is not reported as cached when it was not.
    if (s.context.GetTextLayoutBuilds() != builds) state.SkipWithError("an unchanged text was laid out again");
}
BENCHMARK(BM_DrawTextUnchanged)->Unit(benchmark::kMicrosecond);

void BM_DrawImageCached64(benchmark::State& state)
{
    Surface s(200, 200);
    auto image = VFoundation::MakeRef<VCtrl::VImage>(64u, 64u);
    image->FillRect(0, 0, 64, 64, 0xFF3080C0u);
    // Drawn once untimed, so that the copy of the image is already made when the loop starts.
    s.context.DrawImage(*image, 10, 10);
    for (auto _ : state) s.context.DrawImage(*image, 10, 10);
    // Exactly one copy is expected, the one from the first draw. More would mean the loop copied
    // again, and zero that the image took another path than the one meant here.
    if (s.context.GetLayerCopies() != 1) state.SkipWithError("the image was copied again");
}
BENCHMARK(BM_DrawImageCached64)->Unit(benchmark::kMicrosecond);

// Measuring is a static call and needs no surface. Text and font stay the same, so this is the
// cost of asking again for a known string.
void BM_MeasureStringSize12(benchmark::State& state)
{
    VCtrl::VFont font(SString("DejaVu Sans"), 12, false);
    const SString text("Kick Drum 12");
    for (auto _ : state) benchmark::DoNotOptimize(VCtrl::GraphicsContext::MeasureStringSize(text, font));
}
BENCHMARK(BM_MeasureStringSize12)->Unit(benchmark::kMicrosecond);

} // namespace
