// Pasting a large text from another program through INCR pieces, on an
// Xvfb of our own.
#include "SelectionPeer.h"
#include "X11Display.h"
#include "X11Selection.h"
#include "XServerFixture.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace VFoundation::Platform::X11;

// Times whole pastes of 1 MiB (1 << 20 = 1048576 bytes), which a SelectionPeer owns and
// ReadSelection fetches anew in each iteration.
void BM_PasteOneMiBThroughIncr(benchmark::State& state)
{
    if (!TorvaTest::XvfbServer::Shared().Running() || !SharedDisplay())
    {
        state.SkipWithError("no Xvfb");
        return;
    }
    const std::string text(size_t(1) << 20, 'x');
    TorvaTest::SelectionPeer owner;
    owner.Own(text);
    DrainEvents();
    for (auto _ : state)
    {
        const std::optional<std::string> pasted = ReadSelection(Selection::kClipboard, 5000.0);
        // A timed-out or short paste would give a misleading time. SkipWithError only marks the
        // run, so the loop needs its own break.
        if (!pasted || pasted->size() != text.size())
        {
            state.SkipWithError("the paste did not arrive whole");
            break;
        }
    }
    owner.Stop();
}
BENCHMARK(BM_PasteOneMiBThroughIncr)->Unit(benchmark::kMillisecond);

} // namespace
