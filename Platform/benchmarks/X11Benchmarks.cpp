// Presenting the editor's back buffer on an Xvfb of our own, and the idle
// drain when nothing happens.
#include "X11Display.h"
#include "X11View.h"
#include "XServerFixture.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <memory>

namespace {

using namespace VFoundation::Platform::X11;

// Times Present on a small and on a full rectangle of one view, and repeated DrainEvents calls.
// SharedEditor builds the client, its parent window and the view on the first call and hands the
// same object to the three benchmarks, so set-up stays outside the timed loops. When it returns
// null, each benchmark skips with an error instead of timing anything.
struct Editor
{
    std::unique_ptr<TorvaTest::XTestClient> client;
    std::unique_ptr<View> view;
};

// One editor-sized view for the whole run; null without Xvfb.
Editor* SharedEditor()
{
    // The initialiser of a static local runs once, so a failure is kept as well: after one null,
    // later calls return null without another try.
    static Editor* editor = [] () -> Editor* {
        if (!TorvaTest::XvfbServer::Shared().Running()) return nullptr;
        auto* made = new Editor();
        made->client = std::make_unique<TorvaTest::XTestClient>();
        const Window parent = made->client->MakeWindow(0, 0, 1024, 680);
        made->view = View::Create(parent, 1024, 680, nullptr, nullptr);
        if (!made->view) return nullptr;
        cairo_t* cr = cairo_create(made->view->BackBuffer());
        cairo_set_source_rgb(cr, 0.2, 0.3, 0.4);
        cairo_paint(cr);
        cairo_destroy(cr);
        // Takes what the window set-up queued before timing starts, so those events do not count
        // towards the first measured loop.
        DrainEvents();
        return made;
    }();
    return editor;
}

void Present(benchmark::State& state, PixelRect rect)
{
    Editor* editor = SharedEditor();
    if (!editor)
    {
        state.SkipWithError("no Xvfb");
        return;
    }
    for (auto _ : state) editor->view->Present({rect});
}

void BM_PresentDirtyRectangle40(benchmark::State& state)
{
    Present(state, {300, 200, 40, 40});
}
BENCHMARK(BM_PresentDirtyRectangle40)->Unit(benchmark::kMillisecond);

void BM_PresentWholeEditor1024x680(benchmark::State& state)
{
    Present(state, {0, 0, 1024, 680});
}
BENCHMARK(BM_PresentWholeEditor1024x680)->Unit(benchmark::kMillisecond);

void BM_IdleDrainWithNothingToDo(benchmark::State& state)
{
    if (!SharedEditor())
    {
        state.SkipWithError("no Xvfb");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(DrainEvents());
}
BENCHMARK(BM_IdleDrainWithNothingToDo)->Unit(benchmark::kMillisecond);

} // namespace
