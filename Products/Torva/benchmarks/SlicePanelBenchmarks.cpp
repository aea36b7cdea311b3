// The slicer page on the instrument made in process, over a two-second loop
// of 64 slices: one slice loading job from the queue to its end, the
// pattern extraction and the allocation of 64 slices with the audio blocks
// that apply them (target at most 50 ms), and the page's tick when no voice
// plays the loop, so that all 64 x 8 voice positions are searched (at most
// 0.3 ms).
#include "AudioFile.h"
#include "AllocationManager.h"
#include "AudioFileManager.h"
#include "Editor.h"
#include "HostedInstrument.h"
#include "MessageType.h"
#include "SliceAnalysis.h"
#include "SlicePanel.h"
#include "Torva.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using VFoundation::SString;
using VFoundation::VObjectRef;

constexpr unsigned kFrames = 2u * 48000u;
constexpr unsigned kSlices = 64;

// Two seconds of decaying 110 Hz hits, one per slice, as a 16-bit mono WAV.
bool WriteLoop(const std::string& path)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    const auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, out); };
    const auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, out); };
    std::fwrite("RIFF", 1, 4, out);
    u32(36 + kFrames * 2);
    std::fwrite("WAVEfmt ", 1, 8, out);
    u32(16);
    u16(1);
    u16(1);
    u32(48000);
    u32(96000);
    u16(2);
    u16(16);
    std::fwrite("data", 1, 4, out);
    u32(kFrames * 2);
    std::vector<int16_t> samples(kFrames);
    const unsigned hit = kFrames / kSlices;
    for (unsigned i = 0; i < kFrames; ++i)
        samples[i] = static_cast<int16_t>(26000.0 * std::exp(-static_cast<double>(i % hit) / 200.0) *
                                          std::sin(2.0 * M_PI * 110.0 * i / 48000.0));
    std::fwrite(samples.data(), 2, samples.size(), out);
    return std::fclose(out) == 0;
}

class SlicerBench : public TorvaBench::HostedInstrument
{
public:
    SlicerBench() : HostedInstrument("slicer-page")
    {
        const std::string path = "/tmp/torva-slicer-page-bench-loop.wav";
        if (!WriteLoop(path)) return;
        file = m_torva->GetAudioFileManager()->LoadSample(SString(path));
        if (!file) return;
        VObjectRef<SliceAnalysis> analysis = SliceAnalysis::NewTyped();
        for (unsigned i = 0; i < kSlices; ++i) analysis->AddSlice(static_cast<int>(i * (kFrames / kSlices)), false, false);
        file->SetUserSliceAnalysis(analysis);
        file->GetRegion().Initialize(0, kFrames);
        m_torva->GetAllocationManager()->SetAutoAllocateState(true);
        page = m_torva->GetEditor()->GetControls().slicePanel.get();
        if (!page) return;
        // Shown as the loop road shows it.
        m_torva->GetMessagePort()->PostGlobalMessageToEditor(MessageType::e_switchToSlicerPanel, {});
        m_torva->GetEditor()->ATC_Tick();
        page->HandleSlicingStarted(file, false);
    }
    static SlicerBench& Shared()
    {
        static SlicerBench* bench = new SlicerBench; // kept: the library starts once
        return *bench;
    }
    // Until "Slice server" is idle, the audio blocks running here.
    void RunJobToItsEnd()
    {
        while (page->GetJobServer()->CountJobs() > 0) m_host.ProcessReplacing(512);
        m_host.ProcessReplacing(512);
        m_torva->GetEditor()->ATC_Tick();
    }

    VObjectRef<AudioFile> file;
    SlicePanel* page = nullptr;
};

// One forced job over 64 slices: queued, the pattern extracted, 64 layers
// and the pattern posted and applied, and its end handed on by the tick.
void BM_SlicePanelJobOf64Slices(benchmark::State& state)
{
    SlicerBench& b = SlicerBench::Shared();
    if (!b.page || !b.file)
    {
        state.SkipWithError("no page");
        return;
    }
    for (auto _ : state)
    {
        b.page->AllocateAudioFile(true);
        b.RunJobToItsEnd();
    }
}
BENCHMARK(BM_SlicePanelJobOf64Slices)->Unit(benchmark::kMillisecond);

// The page's tick with the loop on the page and no voice playing it: the
// preview voice, then every layer of every pad asked for its position, and
// the miniature's 64 rows given their steps.
void BM_SlicePanelTickSearchingEveryVoice(benchmark::State& state)
{
    SlicerBench& b = SlicerBench::Shared();
    if (!b.page || !b.file)
    {
        state.SkipWithError("no page");
        return;
    }
    b.RunJobToItsEnd();
    if (!b.page->GetParent())
    {
        state.SkipWithError("the page is not shown: its tick would do nothing");
        return;
    }
    for (auto _ : state) b.page->ATC_Tick();
}
BENCHMARK(BM_SlicePanelTickSearchingEveryVoice)->Unit(benchmark::kMicrosecond);

} // namespace
