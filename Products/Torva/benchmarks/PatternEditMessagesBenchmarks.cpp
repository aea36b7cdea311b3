// The step row's edits on the instrument made in process: a template
// written over 1024 steps while a host thread plays blocks (the whole write
// with its undo snapshot, and how many blocks pass before the audio side
// has applied it; then its 1024 messages alone), and the previews of the
// whole factory set drawn; a pen move across 64 steps and a hover move.
#include "Editor.h"
#include "Engine.h"
#include "HostedInstrument.h"
#include "InsertablePattern.h"
#include "InsertablePatterns.h"
#include "MessagePort.h"
#include "Paths.h"
#include "PatternEditorTrack.h"
#include "StepPattern.h"
#include "Torva.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using VFoundation::VObjectRef;

constexpr unsigned kSteps = 1024;

class EditBench : public TorvaBench::HostedInstrument
{
public:
    EditBench() : HostedInstrument("edit")
    {
        // Two templates that turn every step over: each write sends 1024.
        const std::string folder = Paths::GetPatternTemplatePath().StdString();
        for (const auto& [file, steps] : {std::pair{"a", std::vector<bool>{true, false}}, {"b", {false, true}}})
        {
            InsertablePattern pattern;
            pattern.SetSteps(steps);
            pattern.SaveToFile(VFoundation::SString((folder + "/" + file + ".patterntemplate").c_str()));
        }
        InsertablePatterns::UninitializeClass();
        auto fresh = VFoundation::MakeRef<StepPattern>();
        fresh->AllocateAllTracks(kSteps);
        VObjectRef<StepPattern> old;
        m_torva->GetEngine(m_torva->GetCurrentEngineIndex())
            ->SwapPattern(static_cast<unsigned>(m_torva->GetCurrentPatternOfCurrentEngineIndex()), fresh, old);
        m_areas = std::make_shared<std::vector<VCtrl::GraphicsRect>>();
        for (unsigned i = 0; i < kSteps; ++i) m_areas->emplace_back(static_cast<float>(i), 0.0f, 1.0f, 12.0f);
        m_row = VFoundation::MakeRef<PatternEditorTrack>(3u);
        m_row->SetDelegate(m_torva);
        m_row->Init(3, VCtrl::TRect<int>(0, 0, static_cast<int>(kSteps) + 12, 12), nullptr);
        m_row->SetStepAreas(m_areas);
        m_audio = std::thread([this] {
            while (!m_stop.load())
            {
                m_host.ProcessReplacing(512);
                m_blocks.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    static EditBench& Shared()
    {
        static EditBench* bench = new EditBench; // kept: the library starts once
        return *bench;
    }
    PatternEditorTrack& Row() { return *m_row; }
    uint64_t Blocks() const { return m_blocks.load(); }

private:
    PatternEditorTrack::StepAreas m_areas;
    VObjectRef<PatternEditorTrack> m_row;
    std::thread m_audio;
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_blocks{0};
};

// Timed: the whole write, its undo snapshot included. Then, untimed, the
// blocks the host thread runs until every message was applied.
void BM_TemplateOver1024StepsWithAudioRunning(benchmark::State& state)
{
    EditBench& bench = EditBench::Shared();
    IEditorDelegate::Port& port = *bench.Instrument().GetMessagePort();
    unsigned which = 0;
    uint64_t blocks = 0;
    uint64_t worst = 0;
    for (auto _ : state)
    {
        bench.Row().InsertEuclidPattern(which ^= 1u, 0, static_cast<int>(kSteps) - 1);
        state.PauseTiming();
        const uint64_t posted = port.SynthMessagesPosted();
        const uint64_t from = bench.Blocks();
        while (!port.HasSynthSideHandled(posted)) std::this_thread::sleep_for(std::chrono::microseconds(100));
        // A block under way when the last message went in does not count.
        const uint64_t took = bench.Blocks() - from;
        blocks += took;
        worst = std::max(worst, took);
        bench.Instrument().RunEditorTick();
        state.ResumeTiming();
    }
    state.counters["blocks_to_apply"] =
        benchmark::Counter(static_cast<double>(blocks) / static_cast<double>(state.iterations()));
    state.counters["blocks_to_apply_worst"] = benchmark::Counter(static_cast<double>(worst));
}
BENCHMARK(BM_TemplateOver1024StepsWithAudioRunning)->Unit(benchmark::kMillisecond);

// The same 1024 messages without the undo entry's snapshot of the whole
// pattern: the queueing alone.
void BM_TemplateMessagesOver1024StepsWithAudioRunning(benchmark::State& state)
{
    EditBench& bench = EditBench::Shared();
    IEditorDelegate::Port& port = *bench.Instrument().GetMessagePort();
    PatternEditorTrack& row = bench.Row();
    unsigned which = 0;
    for (auto _ : state)
    {
        which ^= 1u;
        for (unsigned i = 0; i < kSteps; ++i)
        {
            if ((i & 1u) == which)
                row.DoSendNoteOnMessage(i, 1.0f, 1.0f, false);
            else
                row.DoSendNoteOffMessage(i, false);
        }
        state.PauseTiming();
        const uint64_t posted = port.SynthMessagesPosted();
        while (!port.HasSynthSideHandled(posted)) std::this_thread::sleep_for(std::chrono::microseconds(100));
        bench.Instrument().RunEditorTick();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TemplateMessagesOver1024StepsWithAudioRunning)->Unit(benchmark::kMillisecond);

// One pen move from step 0 across 64 steps of a one-shot pad: the 64 step
// messages and the value messages of the painted range, timed alone; then
// the same move again, which must post nothing (counted).
void BM_PenMoveAcross64Steps(benchmark::State& state)
{
    EditBench& bench = EditBench::Shared();
    IEditorDelegate::Port& port = *bench.Instrument().GetMessagePort();
    PatternEditorTrack& row = bench.Row();
    row.SetTool(PatternEditorTrack::Pen);
    const VCtrl::TPoint<int> from(0, 6);
    const VCtrl::TPoint<int> to(64, 6);
    uint64_t posted = 0;
    uint64_t still = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        row.DoSendClearMessage(false);
        uint64_t mark = port.SynthMessagesPosted();
        while (!port.HasSynthSideHandled(mark)) std::this_thread::sleep_for(std::chrono::microseconds(100));
        row.OnMouseLButtonDown(from, 0);
        mark = port.SynthMessagesPosted();
        state.ResumeTiming();
        row.OnMouseMove(to, 0);
        state.PauseTiming();
        posted += port.SynthMessagesPosted() - mark;
        mark = port.SynthMessagesPosted();
        row.OnMouseMove(to, 0);
        still += port.SynthMessagesPosted() - mark;
        row.OnMouseLButtonUp(to, 0);
        mark = port.SynthMessagesPosted();
        while (!port.HasSynthSideHandled(mark)) std::this_thread::sleep_for(std::chrono::microseconds(100));
        bench.Instrument().RunEditorTick();
        state.ResumeTiming();
    }
    const auto perIteration = [&state](uint64_t n) {
        return benchmark::Counter(static_cast<double>(n) / static_cast<double>(state.iterations()));
    };
    state.counters["messages"] = perIteration(posted);
    state.counters["posted_held_still"] = perIteration(still);
}
// Each pass waits for the audio side untimed: a fixed count keeps the run short.
BENCHMARK(BM_PenMoveAcross64Steps)->Unit(benchmark::kMicrosecond)->Iterations(300);

// A move with no button held over the row: the hit test
// and the choice of cursor.
void BM_HoverMove(benchmark::State& state)
{
    EditBench& bench = EditBench::Shared();
    PatternEditorTrack& row = bench.Row();
    row.SetTool(PatternEditorTrack::Multi);
    int x = 0;
    for (auto _ : state)
    {
        row.OnMouseMove(VCtrl::TPoint<int>(x, 6), 0);
        x = (x + 37) % static_cast<int>(kSteps);
    }
}
BENCHMARK(BM_HoverMove)->Unit(benchmark::kMicrosecond);

// The previews of every factory template, drawn afresh each time (the list
// draws them once a process).
void BM_GenerateFactoryPreviews(benchmark::State& state)
{
    std::vector<VObjectRef<InsertablePattern>> set;
    for (const fs::directory_entry& entry : fs::directory_iterator(TORVA2_BUNDLE "/Contents/Resources/Pattern Templates"))
    {
        auto pattern = VFoundation::MakeRef<InsertablePattern>();
        if (pattern->LoadFromFile(VFoundation::SString(entry.path().c_str()))) set.push_back(pattern);
    }
    if (set.empty()) return state.SkipWithError("no factory templates built");
    EditBench::Shared(); // the graphics system started
    for (auto _ : state)
    {
        state.PauseTiming();
        for (auto& pattern : set) pattern->SetSteps(std::vector<bool>(pattern->GetSteps())); // drops the image
        state.ResumeTiming();
        for (auto& pattern : set) pattern->GenerateImage();
    }
    state.counters["templates"] = benchmark::Counter(static_cast<double>(set.size()));
}
BENCHMARK(BM_GenerateFactoryPreviews)->Unit(benchmark::kMillisecond);

} // namespace
