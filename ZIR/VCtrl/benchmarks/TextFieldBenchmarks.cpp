// A keystroke in one of our text fields until the field is drawn again.
#include "CtrlRoot.h"
#include "Torva2_EditBox.h"
#include "VCtrlLibrary.h"

#include <benchmark/benchmark.h>

#include <X11/keysym.h>
#include <cairo.h>

namespace {

// Supplies the root with a scaling factor fixed at construction. The root is given its address, so
// it is declared outside the block that holds the root and outlives it.
class Scale : public VCtrl::CtrlRoot::IScalingFactorDelegate
{
public:
    explicit Scale(float f) { m_scalingFactor = f; }
    void ScalingFactorChanged() override {}
};

void BM_KeystrokeToRepaintedField(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    const float scale = static_cast<float>(state.range(0));
    Scale scaling(scale);
    {
        // The root and the surface grow together: scale 2 gives 800 by 200. The field's rectangle
        // keeps the same numbers at both scales.
        const int w = static_cast<int>(400 * scale), h = static_cast<int>(100 * scale);
        auto root = VFoundation::MakeRef<VCtrl::CtrlRoot>(&scaling, VCtrl::TRect<int>(0, 0, w, h), nullptr);
        VCtrl::Torva2_EditBox field(root.get(), nullptr, nullptr);
        const VCtrl::TRect<int> rect(20, 30, 300, 22);
        field.setRect(&rect);
        field.setStyle(nullptr);
        field.Show();
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        cairo_t* cr = cairo_create(surface);
        const VCtrl::FieldKey key = VCtrl::FieldKeyOf(XK_a, "a", 0);
        int typed = 0;
        for (auto _ : state)
        {
            // Every 40th pass goes back to a short text, so the cost of a long line does not build
            // up with the iteration count.
            if (++typed == 40)
            {
                field.setText(VFoundation::SString("Kick "));
                typed = 0;
            }
            field.KeyDown(key);
            field.KeyUp(key);
            // Drawn by a direct call on an image surface, so neither a window nor a repaint queue
            // is part of the time.
            field.Draw(cr, h);
            // Makes cairo finish any pending drawing, so that work is counted in the pass that
            // caused it.
            cairo_surface_flush(surface);
        }
        // The context holds a reference to the surface; this drops it, and the next call drops the
        // creator's own.
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_KeystrokeToRepaintedField)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
