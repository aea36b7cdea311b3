// A 200-line multi-line label laid out again on a resize, a tooltip's
// share of a move and a tick with nothing pending, and 100 labels painted
// from the root's warm image cache.
#include "CairoCanvas.h"
#include "CtrlLabel.h"
#include "CtrlMultiLineLabel.h"
#include "CtrlRoot.h"
#include "CtrlToolTip.h"
#include "GraphicsRenderer.h"
#include "VCtrlLibrary.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using VCtrl::CtrlLabel;
using VCtrl::CtrlMultiLineLabel;
using VCtrl::CtrlRoot;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// 200 drawn lines, every item wrapped once at the width, measured by Pango.
void BM_MultiLineLabelResize200Lines(benchmark::State& state)
{
    // The library must outlive the label, which is why the label lives in an inner block.
    VCtrl::InitializeLibrary();
    {
        VObjectRef<CtrlMultiLineLabel> label = CtrlMultiLineLabel::NewTyped();
        label->SetRect(0, 0, 300, 400);
        for (int i = 0; i < 100; ++i)
            label->AppendString(SString(("Loaded kit " + std::to_string(i) +
                                         " from the library folder with its patterns and grooves")
                                            .c_str()));
        // The wrap depends on the font measurements, so the count is checked: 100 items, each
        // broken once at a width of 300, give 200 lines. With another count the time would
        // describe another amount of work.
        if (label->GetLines().size() != 200) state.SkipWithError("not 200 lines");
        int width = 300;
        for (auto _ : state)
        {
            // The label starts at 300, so the first timed width is 301 and then the two alternate.
            // Setting the same width twice would not be a resize.
            width = width == 300 ? 301 : 300;
            label->SetRect(0, 0, width, 400);
        }
        state.counters["lines"] = static_cast<double>(label->GetLines().size());
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_MultiLineLabelResize200Lines)->Unit(benchmark::kMillisecond);

// For comparison: the first layout of the same text in one string, nothing
// measured yet.
void BM_MultiLineLabelFirstLayout200Lines(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        std::string text;
        for (int i = 0; i < 100; ++i)
        {
            // The break goes between items and not after the last one, so the text has 100 items
            // and no empty line at its end.
            if (i > 0) text.push_back('\n');
            text.append("Loaded kit ");
            text.append(std::to_string(i));
            text.append(" from the library folder with its patterns and grooves");
        }
        const SString all(text);
        size_t lines = 0;
        for (auto _ : state)
        {
            // Each iteration needs a new label, because one that has been laid out has already
            // measured its text. Making and sizing it are kept out of the time; its release at the
            // end of the iteration falls inside.
            state.PauseTiming();
            VObjectRef<CtrlMultiLineLabel> label = CtrlMultiLineLabel::NewTyped();
            label->SetRect(0, 0, 300, 400);
            state.ResumeTiming();
            label->SetString(all);
            lines = label->GetLines().size();
        }
        // The count is zero until the loop has run, and the check looks at the last label.
        if (lines != 200) state.SkipWithError("not 200 lines");
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_MultiLineLabelFirstLayout200Lines)->Unit(benchmark::kMillisecond);

void BM_ToolTipMoveAndTickIdle(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        VObjectRef<CtrlRoot> root = VFoundation::MakeRef<CtrlRoot>(nullptr, VCtrl::TRect<int>(0, 0, 800, 600), nullptr);
        VObjectRef<VCtrl::CtrlToolTip> tip = VCtrl::CtrlToolTip::NewTyped();
        // The tip is given to the root first and then initialised with that same root.
        root->SetToolTip(tip.get());
        tip->Initialise(root.get());
        VCtrl::TPoint<int> at(100, 100);
        for (auto _ : state)
        {
            // Flipping the low three bits turns 100 into 99 and 99 back into 100, so the mouse
            // moves by one pixel each time and does not stand still.
            at.x ^= 7;
            benchmark::DoNotOptimize(tip->OnMouseMoveTT(at, 0));
            tip->ATC_Tick();
        }
        root->Uninitialize();
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_ToolTipMoveAndTickIdle);

void BM_LabelCachedPaint100(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    // Resets the screen scale check ahead of the first paint, so this run does not carry over its
    // state from an earlier benchmark.
    VCtrl::CachedGraphicsRenderer::ResetScreenScaleCheck();
    {
        VObjectRef<CtrlRoot> root = VFoundation::MakeRef<CtrlRoot>(nullptr, VCtrl::TRect<int>(0, 0, 800, 200), nullptr);
        std::vector<VObjectRef<CtrlLabel>> labels;
        for (int i = 0; i < 100; ++i)
        {
            VObjectRef<CtrlLabel> label = CtrlLabel::NewTyped();
            label->Init(i, {(i % 10) * 80, (i / 10) * 20, 80, 20}, root.get());
            // Ten captions are shared by 100 labels: labels 3, 13 and 23 all read "Pad 3". The
            // drawing cache name is the same for all of them.
            label->SetValue(SString(("Pad " + std::to_string(i % 10)).c_str()));
            label->SetDrawingCacheUID(SString("PadCaption"));
            labels.push_back(label);
        }
        VCtrlTest::CairoCanvas canvas(800, 200);
        const auto paint = [&] {
            for (const auto& label : labels)
            {
                // The renderer is called directly and not through the root's own drawing, so the
                // offset has to be set by hand for each label.
                canvas.context.SetOffset(label->Origin());
                label->GetRenderer()->Draw(canvas.context, label.get());
            }
        };
        // The untimed first pass fills the cache that the timed passes then draw from.
        paint();
        for (auto _ : state) paint();
        // Counts labels and not passes, so the rate shown is labels per second.
        state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(labels.size()));
        // The label references are dropped before the root is taken down, and both happen before
        // the library stops.
        labels.clear();
        root->Uninitialize();
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_LabelCachedPaint100)->Unit(benchmark::kMicrosecond);

} // namespace
