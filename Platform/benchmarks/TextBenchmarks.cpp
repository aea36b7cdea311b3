// Measuring a label without a drawing context, in the pinned test fonts: the
// same label again (its layout is kept) and labels that change each time
// (laid out anew).
#include "PlatformText.h"

#include <pango/pango-font.h>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

const bool g_testFonts = ::setenv("FONTCONFIG_FILE", TORVA_TEST_FONTS_CONF, 1) == 0;

PangoFontDescription* LabelFont()
{
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, "Tahoma");
    pango_font_description_set_absolute_size(font, 12 * PANGO_SCALE);
    return font;
}

void BM_MeasureSameLabel(benchmark::State& state)
{
    PangoFontDescription* font = LabelFont();
    for (auto _ : state) benchmark::DoNotOptimize(VFoundation::Platform::MeasureText(font, "Kick Drum 01"));
    pango_font_description_free(font);
}
BENCHMARK(BM_MeasureSameLabel);

void BM_MeasureChangingLabel(benchmark::State& state)
{
    PangoFontDescription* font = LabelFont();
    const char* labels[] = {"Kick Drum 01", "Snare Rim 02", "Hi-Hat Ope 3", "Crash Ride 4"};
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(VFoundation::Platform::MeasureText(font, labels[i++ % 4]));
    pango_font_description_free(font);
}
BENCHMARK(BM_MeasureChangingLabel);

} // namespace
