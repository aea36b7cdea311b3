// The track headers on the headless editor: one header's full refresh
// (target 20 us), 64 headers answering one e_updatePattern (target 1 ms),
// and building the track menu once the template previews exist (target
// 2 ms).
#include "CtrlOptionMenu.h"
#include "CtrlPanel.h"
#include "Engine.h"
#include "HeadlessEditor.h"
#include "InsertablePatterns.h"
#include "MessageType.h"
#include "PatternEditorTrackControls.h"
#include "SerializationNode.h"
#include "StepPattern.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using VCtrl::TRect;
using VFoundation::VObjectRef;

// Puts `count` track headers on the shared editor's root over a fresh 16-step pattern in the
// current slot, so a run doesn't depend on what an earlier benchmark left there.
struct Headers
{
    explicit Headers(int count)
    {
        TorvaBench::HeadlessEditor& editor = TorvaBench::HeadlessEditor::Shared();
        Torva& torva = editor.Instrument();
        auto pattern = VFoundation::MakeRef<StepPattern>();
        pattern->AllocateAllTracks(16);
        VObjectRef<StepPattern> old;
        torva.GetEngine(torva.GetCurrentEngineIndex())
            ->SwapPattern(static_cast<unsigned>(torva.GetCurrentPatternOfCurrentEngineIndex()), pattern, old);
        // The class reads the node once, before the loop hands the same node to each header's
        // LoadSkin.
        PatternEditorTrackControls::ReadSkinNode(node);
        RootControl& root = editor.Root();
        column = VCtrl::CtrlPanel::NewTyped();
        column->Init(0, TRect<int>(0, 0, 160, root.Height()), &root);
        for (int i = 0; i < count; ++i)
        {
            auto header = VFoundation::MakeRef<PatternEditorTrackControls>(static_cast<unsigned>(i));
            header->LoadSkin(node);
            header->SetEnabled(true);
            header->SetDelegate(&torva);
            // Headers stack without gaps: header 63 starts at 63 * 12 = 756 and ends at 768.
            header->Init(i, TRect<int>(0, i * 12, 160, 12), column.get());
            header->SetTrackIndex(static_cast<unsigned>(i));
            headers.push_back(header);
        }
    }
    // The root outlives this fixture, so the column is detached here, or its headers would stay in
    // the tree for later benchmarks.
    ~Headers()
    {
        if (column->GetParent()) column->GetParent()->RemoveChild(column.get());
    }
    // Declared first and so destroyed last, after the headers that were skinned from it.
    VFoundation::SerializationNode node{VFoundation::SString("root")};
    VObjectRef<VCtrl::CtrlPanel> column;
    std::vector<VObjectRef<PatternEditorTrackControls>> headers;
};

void BM_TrackHeaderFullRefresh(benchmark::State& state)
{
    Headers bench(1);
    for (auto _ : state) bench.headers.front()->DoUpdate();
    // Outside the timed loop, takes the dirtied area off the shared root.
    TorvaBench::HeadlessEditor::Shared().Root().TakeInvalidRect();
}
BENCHMARK(BM_TrackHeaderFullRefresh)->Unit(benchmark::kMicrosecond);

// One iteration is all 64 headers, so the 1 ms target reads as 1000 in the reported microseconds.
void BM_SixtyFourHeadersOnUpdatePattern(benchmark::State& state)
{
    Headers bench(64);
    // Made once and reused, which keeps its allocation out of the timing; HandleMessage is called
    // directly, with no dispatch measured.
    auto message = VMessaging::TMessage<6, 3>::NewTyped();
    message->SetMessageType(MessageType::e_updatePattern);
    for (auto _ : state)
        for (const auto& header : bench.headers) header->HandleMessage(message.get());
    TorvaBench::HeadlessEditor::Shared().Root().TakeInvalidRect();
}
BENCHMARK(BM_SixtyFourHeadersOnUpdatePattern)->Unit(benchmark::kMicrosecond);

void BM_BuildTrackMenu(benchmark::State& state)
{
    Headers bench(1);
    // Run before the loop so that generating the previews isn't timed.
    InsertablePatterns::GenerateImages();
    for (auto _ : state)
    {
        // A new menu each pass keeps entries from piling up; creating and releasing it counts in
        // the time.
        auto menu = VFoundation::MakeRef<VCtrl::CtrlOptionMenu>();
        bench.headers.front()->BuildTrackMenu(*menu);
        benchmark::DoNotOptimize(menu->Count());
    }
}
BENCHMARK(BM_BuildTrackMenu)->Unit(benchmark::kMicrosecond);

} // namespace
