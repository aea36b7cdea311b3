// The automation lane on the instrument made in process, a host thread
// playing blocks: a 64-step lane redrawn whole, one drag move over 16 steps
// (its posts timed alone), a shape written over 1024 steps (queued), and a
// tooltip text, the filter text of a pad with 8 layers among them.
#include "AudioFile.h"
#include "Engine.h"
#include "HostedInstrument.h"
#include "Layer.h"
#include "MessagePort.h"
#include "OffscreenGraphicsContext.h"
#include "Pad.h"
#include "PatternEditorGraph.h"
#include "StepPattern.h"
#include "Torva.h"
#include "Track.h"
#include "VSound.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using VFoundation::VObjectRef;

// Length of the pattern that LaneBench installs; a shorter lane, such as the 64-step ones, shows
// only its first steps.
constexpr unsigned kSteps = 1024;
// Serves as track index and as pad index, so the steps switched on, the eight layers and every
// lane from MakeLane refer to the same track.
constexpr unsigned kTrack = 3;

// Prepares one pattern and one pad, then keeps a host thread processing blocks while the
// benchmarks build lanes on the same instrument. Edits are posted from the benchmark thread, and
// WaitForAudioSide is the point where the two sides meet again.
class LaneBench : public TorvaBench::HostedInstrument
{
public:
    LaneBench() : HostedInstrument("lane")
    {
        auto fresh = VFoundation::MakeRef<StepPattern>();
        fresh->AllocateAllTracks(kSteps);
        // Switches on the even steps, 512 of the 1024.
        for (unsigned s = 0; s < kSteps; s += 2) fresh->GetTrackPtr(kTrack)->GetStep(static_cast<int>(s))->SetStepOn();
        VObjectRef<StepPattern> old;
        // Pattern and layers go in before m_audio starts, so that thread is not processing a block
        // during these swaps.
        m_torva->GetEngine(m_torva->GetCurrentEngineIndex())
            ->SwapPattern(static_cast<unsigned>(m_torva->GetCurrentPatternOfCurrentEngineIndex()), fresh, old);
        // Eight layers with audio, each on its own filter algorithm.
        Pad& pad = *m_torva->GetPadPtr(m_torva->GetCurrentEngineIndex(), static_cast<int>(kTrack));
        for (unsigned slot = 0; slot < 8; ++slot)
        {
            auto sound = VFoundation::MakeRef<VAudio::VSound>();
            sound->Init(VAudio::VAudioBuffer::kAudioFormatFloat, 32, 1000, 1, 44100.0f);
            auto file = AudioFile::NewTyped();
            file->SetSource(VFoundation::SString("/memory/Lane.wav"), std::move(sound));
            auto layer = VFoundation::MakeRef<Layer>(pad.GetEngineIndex(), pad.GetPadIndex(), slot, nullptr, nullptr);
            layer->SetAudioFile(file, true);
            // slot % 4 over 3 gives 0, 1/3, 2/3 and 1 for slots 0 to 3, and slots 4 to 7 repeat
            // them, so two layers share each value.
            layer->SetLayerParameter(Layer::FilterAlgorithm, static_cast<float>(slot % 4) / 3.0f,
                                     Defines::ActualParameter);
            VObjectRef<Layer> previous;
            pad.SwapLayer(slot, layer, previous);
        }
        // Started last in the constructor body, when m_stop is already initialised although it is
        // declared after m_audio. The 2 ms sleep leaves a gap between blocks.
        m_audio = std::thread([this] {
            while (!m_stop.load())
            {
                m_host.ProcessReplacing(512);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    // All the lane benchmarks share this instance, so values written by one are still in the
    // pattern when the next runs. It is not deleted, so the destructor of the running std::thread,
    // which would terminate the process, is not reached.
    static LaneBench& Shared()
    {
        static LaneBench* bench = new LaneBench; // kept: the library starts once
        return *bench;
    }
    // A lane of `steps` steps `width` px apart, 40 px high.
    VObjectRef<PatternEditorGraph> MakeLane(unsigned steps, float width, Step::StepGraphItems item)
    {
        auto areas = std::make_shared<std::vector<VCtrl::GraphicsRect>>();
        // Step i starts at i * width: at 20 px, step 2 covers x 40 to 60 and step 63 ends at 1280.
        // The lane itself is 12 px wider, 1292.
        for (unsigned i = 0; i < steps; ++i) areas->emplace_back(static_cast<float>(i) * width, 0.0f, width, 40.0f);
        auto lane = VFoundation::MakeRef<PatternEditorGraph>(kTrack);
        lane->SetDelegate(m_torva);
        lane->SetGraphItem(item);
        lane->Init(1, VCtrl::TRect<int>(0, 0, static_cast<int>(static_cast<float>(steps) * width) + 12, 40), nullptr);
        lane->SetStepAreas(areas);
        return lane;
    }
    // Reads the posted count once, so the wait has a fixed target, then polls until the synth side
    // has handled that many. It depends on m_audio to keep blocks coming, and the editor tick runs
    // only after that.
    void WaitForAudioSide()
    {
        IEditorDelegate::Port& port = *m_torva->GetMessagePort();
        const uint64_t posted = port.SynthMessagesPosted();
        while (!port.HasSynthSideHandled(posted)) std::this_thread::sleep_for(std::chrono::microseconds(100));
        m_torva->RunEditorTick();
    }

private:
    std::thread m_audio;
    std::atomic<bool> m_stop{false};
};

// Target: 0.3 ms.
void BM_Lane64StepsRedrawn(benchmark::State& state)
{
    LaneBench& bench = LaneBench::Shared();
    const auto lane = bench.MakeLane(64, 20.0f, Step::Volume);
    VCtrl::OffscreenGraphicsContext offscreen;
    // The drawing surface is opened once outside the loop, so its setup is not part of the time.
    offscreen.StartDrawing(static_cast<unsigned>(lane->Width()), 40, 1.0f, 0, 0);
    VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
    const VCtrl::TRect<int> all(0, 0, lane->Width(), 40);
    for (auto _ : state)
    {
        // Both rectangles are set to the full lane before every draw, so a pass does not depend on
        // what the previous one left in them.
        g.SetAbsoluteUpdateRect(all);
        g.SetLocalUpdateRect(all);
        lane->Draw(g);
    }
    offscreen.StopDrawing();
}
BENCHMARK(BM_Lane64StepsRedrawn)->Unit(benchmark::kMicrosecond);

// Target: 0.1 ms for the 16 posts of one move.
void BM_DragMoveOver16StepsPosted(benchmark::State& state)
{
    LaneBench& bench = LaneBench::Shared();
    const auto lane = bench.MakeLane(64, 20.0f, Step::Volume);
    bool right = false;
    for (auto _ : state)
    {
        // The press, the release and the wait are untimed; only the mouse move is measured.
        state.PauseTiming();
        lane->OnMouseLButtonDown(VCtrl::TPoint<int>(10, 10), 0);
        state.ResumeTiming();
        lane->OnMouseMove(VCtrl::TPoint<int>(right ? 10 : 310, right ? 30 : 20), 0);
        state.PauseTiming();
        right = !right;
        lane->OnMouseLButtonUp(VCtrl::TPoint<int>(310, 20), 0);
        bench.WaitForAudioSide();
        state.ResumeTiming();
    }
}
// The library picks its iteration count from timed work alone, so the untimed waits could make a
// run very long; hence a fixed count.
BENCHMARK(BM_DragMoveOver16StepsPosted)->Unit(benchmark::kMicrosecond)->Iterations(300);

// Target: 2 ms for the 1024 posts, queued.
void BM_ShapeOver1024StepsQueued(benchmark::State& state)
{
    LaneBench& bench = LaneBench::Shared();
    const auto lane = bench.MakeLane(kSteps, 1.0f, Step::Pan);
    int shape = 0;
    for (auto _ : state)
    {
        lane->DoInsertAutomation(static_cast<PatternEditorGraph::InsertablePattern>(shape));
        state.PauseTiming();
        // Wraps before Randomise, so the shapes used are 0 to Randomise - 1 and Randomise itself
        // is not applied.
        shape = (shape + 1) % PatternEditorGraph::Randomise;
        bench.WaitForAudioSide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShapeOver1024StepsQueued)->Unit(benchmark::kMillisecond)->Iterations(50);

// Target: 20 us per text.
void BM_ToolTipText(benchmark::State& state)
{
    LaneBench& bench = LaneBench::Shared();
    const auto lane = bench.MakeLane(64, 20.0f, static_cast<Step::StepGraphItems>(state.range(0)));
    // x 50 at 20 px a step lies in step 2, one of the steps switched on. The request below uses
    // the same point.
    lane->OnMouseMove(VCtrl::TPoint<int>(50, 10), 0);
    const VCtrl::CToolTipProviderRequest request(VObjectRef<VCtrl::Ctrl>(lane.get()), VCtrl::TPoint<int>(50, 10), 0, 0);
    VFoundation::VString text;
    VCtrl::TRect<int> rect(0, 0, 100, 20);
    for (auto _ : state)
    {
        lane->GetToolTipText(request, text, rect);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_ToolTipText)
    ->Arg(Step::Volume)
    ->Arg(Step::Shift)
    ->Arg(Step::FilterAlgorithm)
    ->Arg(Step::Fx1Param1)
    ->Unit(benchmark::kMicrosecond);

} // namespace
