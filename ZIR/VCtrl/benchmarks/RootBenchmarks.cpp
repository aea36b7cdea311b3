// The root: hit testing and dispatch of a move, full and dirty headless
// redraws of an editor-sized tree, and invalidations within one tick.
#include "Ctrl.h"
#include "GraphicsContext.h"
#include "StderrCapture.h"
#include "VCtrlLibrary.h"
#include "VFont.h"

#include <benchmark/benchmark.h>

#include <cairo.h>
#include <cmath>
#include <string>
#include <vector>

using VCtrl::Ctrl;
using VCtrl::CtrlRoot;
using VCtrl::GraphicsContext;
using VCtrl::SColour;
using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

class Scale : public CtrlRoot::IScalingFactorDelegate
{
public:
    // Sets the inherited factor directly, so no change notification is involved.
    explicit Scale(float f) { m_scalingFactor = f; }
    void ScalingFactorChanged() override {}
};

class Filled : public Ctrl
{
public:
    void Draw(GraphicsContext& g) override
    {
        DrawDefaultFill(g, Ctrl::colFill, VCtrl::CtrlStyle::colBorder, false);
        Ctrl::Draw(g);
    }
};

class Label : public Ctrl
{
public:
    void Draw(GraphicsContext& g) override
    {
        // Function-local static: the font is made at the first label drawn and shared by every
        // Label after that.
        static const VObjectRef<VCtrl::VFont> font = VFoundation::MakeRef<VCtrl::VFont>(SString("Sans"), 11);
        g.DrawText(GetBounds(), GetDisplayName(), SColour(230, 230, 230, 255), font, GraphicsContext::kAlignLeft,
                   GraphicsContext::kAlignVCenter);
    }
};

class Gradient : public Ctrl
{
public:
    void Draw(GraphicsContext& g) override
    {
        g.DrawRectLinearFill(0, 0, Width(), Height(), {0, 0}, {0, Height()}, SColour(90, 110, 140, 255),
                             SColour(30, 40, 60, 255));
    }
};

// 1024 x 680: 20 panels of 20 controls (150 filled, 200 labels, 50
// gradient fills) in a 4 by 5 grid.
struct Editor
{
    // The root is given the address of the scale member, which is declared before it and is
    // therefore built first and destroyed last.
    explicit Editor(float factor) : scale(factor)
    {
        root = VFoundation::MakeRef<CtrlRoot>(&scale, TRect<int>(0, 0, static_cast<int>(1024 * factor),
                                                                  static_cast<int>(680 * factor)),
                                              nullptr);
        int n = 0;
        for (int p = 0; p < 20; ++p)
        {
            VObjectRef<Ctrl> panel = VFoundation::MakeRef<Filled>();
            // Cells are 256 by 136, which fills 1024 by 680 exactly, and each panel leaves a
            // 4-pixel gap. Panel 5, for example, is in column 1 of row 1, at (258, 138).
            panel->Init(0, {(p % 4) * 256 + 2, (p / 4) * 136 + 2, 252, 132}, root.get());
            panel->SetStyleAttribute(Ctrl::colFill, SColour(50, 54, 62, 255));
            for (int c = 0; c < 20; ++c, ++n)
            {
                VObjectRef<Ctrl> control;
                // n runs on over all panels, so of every eight controls four are labels (even n),
                // one is a gradient (n % 8 == 1) and three are filled. Over 400 controls that
                // makes 200, 50 and 150.
                if (n % 2 == 0)
                {
                    control = VFoundation::MakeRef<Label>();
                    control->SetDisplayName(SString(("Label " + std::to_string(n)).c_str()));
                }
                else if (n % 8 == 1)
                    control = VFoundation::MakeRef<Gradient>();
                else
                    control = VFoundation::MakeRef<Filled>();
                // Positions are relative to the panel, five columns by four rows: c = 7 lands at
                // (102, 34).
                control->Init(0, {(c % 5) * 50 + 2, (c / 5) * 32 + 2, 46, 28}, panel.get());
                // Plain pointers without ownership: the local reference ends with this pass, so
                // they are valid only as long as the tree under the root keeps the controls.
                controls.push_back(control.get());
            }
        }
        // Rounded up, while the root's size is cut down to whole pixels, so the surface is never
        // smaller than the root. A factor of 1.3 would give a root 1331 wide and a surface 1332
        // wide.
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(1024 * factor)),
                                             static_cast<int>(std::ceil(680 * factor)));
        cr = cairo_create(surface);
    }
    ~Editor()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        root = nullptr;
    }
    // Draws the whole tree through the root with r as the area to redraw. The flush completes any
    // pending cairo drawing on the surface, so that work falls inside the timed call.
    void Redraw(const TRect<int>& r)
    {
        root->BeginDrawing(nullptr, cr, root->GetSize(), r);
        root->Draw(*root->GetGraphicsContext());
        root->EndDrawing();
        cairo_surface_flush(surface);
    }

    Scale scale;
    VObjectRef<CtrlRoot> root;
    std::vector<Ctrl*> controls;
    cairo_surface_t* surface;
    cairo_t* cr;
};

void BM_RootMouseMoveOver400Controls(benchmark::State& state)
{
    TorvaTest::QuietStandardError quiet;
    VCtrl::InitializeLibrary();
    {
        Editor editor(1.0f);
        size_t i = 0;
        for (auto _ : state)
        {
            // The step of 37 shares no factor with 400, so every control is hit once before one
            // repeats. It is also longer than a panel's 20 controls, so each move lands in a
            // different panel from the last.
            const Ctrl* c = editor.controls[(i += 37) % editor.controls.size()];
            const TRect<int> r = c->AbsRect();
            // Three pixels in from the corner is well inside a 46 by 28 control.
            benchmark::DoNotOptimize(editor.root->OnMouseMove({r.x + 3, r.y + 3}, 0));
        }
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_RootMouseMoveOver400Controls)->Unit(benchmark::kMicrosecond);

void BM_RootFullHeadlessRedraw(benchmark::State& state)
{
    TorvaTest::QuietStandardError quiet;
    VCtrl::InitializeLibrary();
    {
        // The argument is the scaling factor: 2 gives a 2048 by 1360 surface, four times the
        // pixels of 1.
        Editor editor(static_cast<float>(state.range(0)));
        // An untimed first redraw takes the one-time costs, such as making the labels' font.
        editor.Redraw(editor.root->GetBounds());
        for (auto _ : state) editor.Redraw(editor.root->GetBounds());
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_RootFullHeadlessRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_RootDirtyRect40(benchmark::State& state)
{
    TorvaTest::QuietStandardError quiet;
    VCtrl::InitializeLibrary();
    {
        Editor editor(1.0f);
        editor.Redraw(editor.root->GetBounds());
        // This square lies inside panel 5 and touches four of its controls, c = 10, 11, 15 and 16,
        // so the cost shows how well the rest of the tree is skipped.
        for (auto _ : state) editor.Redraw({300, 200, 40, 40});
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_RootDirtyRect40)->Unit(benchmark::kMicrosecond);

// A tick's worth: 1,000 invalidations from 100 controls (meters and knobs
// repainting), then the list goes.
void BM_RootThousandInvalidatesInOneTick(benchmark::State& state)
{
    TorvaTest::QuietStandardError quiet;
    VCtrl::InitializeLibrary();
    {
        Editor editor(1.0f);
        for (auto _ : state)
        {
            // As 7 and 100 share no factor, i * 7 % 100 reaches 100 different values, each ten
            // times in 1,000 calls. Times 4 gives indices 0, 28, 56 and so on, all even, so the
            // controls are all labels.
            for (int i = 0; i < 1000; ++i) editor.controls[static_cast<size_t>((i * 7) % 100) * 4]->Invalidate();
            benchmark::DoNotOptimize(editor.root->TakeInvalidRect());
        }
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_RootThousandInvalidatesInOneTick)->Unit(benchmark::kMicrosecond);

} // namespace
