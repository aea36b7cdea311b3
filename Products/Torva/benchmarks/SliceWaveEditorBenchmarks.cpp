// The slicer's waveform on the instrument made in process, over a loop of
// 512 slices: a hover move of the pen over the slice strip with its
// strip-limited invalidation (target at most 20 us), the repaint of the
// strip it invalidated over the cached waveform (at most 0.3 ms), an insert
// with its undo snapshot of the whole analysis (at most 0.1 ms), the slice
// menu with its 4 x 16 x 8 assign items (at most 5 ms) and the drag cursor
// of a 300-pixel slice (at most 3 ms).
#include "AudioFile.h"
#include "AudioFileManager.h"
#include "Editor.h"
#include "RootControl.h"
#include "GraphicsContextQuartz.h"
#include "GraphicsRenderer.h"
#include "HostedInstrument.h"
#include "CtrlOptionMenu.h"
#include "OffscreenGraphicsContext.h"
#include "SliceAnalysis.h"
#include "SliceWaveEditor.h"
#include "Torva.h"
#include "UndoManager.h"
#include "VImage.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VObjectRef;

constexpr int kWidth = 1200;
constexpr int kHeight = 300;
constexpr unsigned kFrames = 10u * 48000u;
constexpr unsigned kSlices = 512;

// Ten seconds of a 220 Hz sine as a 16-bit mono WAV.
bool WriteSine(const std::string& path)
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
    for (unsigned i = 0; i < kFrames; ++i)
        samples[i] = static_cast<int16_t>(26000.0 * std::sin(2.0 * M_PI * 220.0 * i / 48000.0));
    std::fwrite(samples.data(), 2, samples.size(), out);
    return std::fclose(out) == 0;
}

// The menu's builder is the editor's own; the benchmark reaches it.
class BenchEditor : public SliceWaveEditor
{
public:
    using SliceWaveEditor::BuildSliceMenu;
};

class SliceBench : public TorvaBench::HostedInstrument
{
public:
    SliceBench() : HostedInstrument("slice-wave")
    {
        const std::string path = "/tmp/torva-slice-wave-bench-loop.wav";
        if (!WriteSine(path)) return;
        file = m_torva->GetAudioFileManager()->LoadSample(SString(path));
        if (!file) return;
        VObjectRef<SliceAnalysis> analysis = SliceAnalysis::NewTyped();
        for (unsigned i = 0; i < kSlices; ++i) analysis->AddSlice(static_cast<int>(i * (kFrames / kSlices)), i % 3 == 0, false);
        file->SetUserSliceAnalysis(analysis);
        file->GetRegion().Initialize(0, kFrames);
        editor = VFoundation::MakeRef<BenchEditor>();
        editor->SetDelegate(m_torva);
        editor->SetDrawingCacheUID(SString("slicebench"));
        editor->Init(90, TRect<int>(0, 0, kWidth, kHeight), m_torva->GetEditor()->GetRoot());
        editor->SetAudioFile(file);
        editor->SetDrawSlices(true);
        editor->UpdateDisplay(false);
    }
    static SliceBench& Shared()
    {
        static SliceBench* bench = new SliceBench; // kept: the library starts once
        return *bench;
    }

    VObjectRef<AudioFile> file;
    VObjectRef<BenchEditor> editor;
};

// The pen over the slice strip, from one marker to the next and back: the
// hit test of 512 markers, the hover and the two strips invalidated.
void BM_SliceWaveEditorHoverMove(benchmark::State& state)
{
    SliceBench& b = SliceBench::Shared();
    if (!b.editor)
    {
        state.SkipWithError("no editor");
        return;
    }
    b.editor->SetSliceTool(SliceWaveEditor::kSliceToolPen);
    const int a = b.editor->ConvertSamplePositionToX(100u * (kFrames / kSlices));
    const int c = b.editor->ConvertSamplePositionToX(103u * (kFrames / kSlices));
    int step = 0;
    for (auto _ : state)
    {
        b.editor->OnMouseMove(TPoint<int>((step++ & 1) ? a : c, 37), 0);
        benchmark::DoNotOptimize(b.editor->GetHoveredSlice());
    }
}
BENCHMARK(BM_SliceWaveEditorHoverMove)->Unit(benchmark::kMicrosecond);

// What a hover's invalidation asks for: the 60-pixel strip of the marker
// drawn again through the cached renderer (the waveform's layers are
// images after the first pass; the editor layer is drawn every time).
void BM_SliceWaveEditorHoverRepaint(benchmark::State& state)
{
    SliceBench& b = SliceBench::Shared();
    if (!b.editor)
    {
        state.SkipWithError("no editor");
        return;
    }
    VCtrl::OffscreenGraphicsContext offscreen;
    if (!offscreen.StartDrawing(kWidth, kHeight, 1.0f, 0, 0)) return;
    VCtrl::GraphicsContextQuartz& context = *offscreen.GetGraphicsContext();
    const int x = b.editor->ConvertSamplePositionToX(100u * (kFrames / kSlices));
    const TRect<int> strip(x - 15, 0, 60, kHeight);
    context.SetLocalUpdateRect(strip);
    VCtrl::GraphicsRenderer* renderer = VCtrl::CachedGraphicsRenderer::SharedRenderer();
    renderer->Draw(context, b.editor.get());
    int step = 0;
    for (auto _ : state)
    {
        b.editor->OnMouseMove(TPoint<int>(x + (step++ & 1), 37), 0);
        context.SaveState();
        context.SetClipRect(strip);
        renderer->Draw(context, b.editor.get());
        context.RestoreState();
    }
    offscreen.StopDrawing();
}
BENCHMARK(BM_SliceWaveEditorHoverRepaint)->Unit(benchmark::kMicrosecond);

// One pen click's insert into 512 slices: the snapshot of the analysis, the
// new slice, the sort and the event. The slice is taken out again outside
// the timing so the count stays.
void BM_SliceWaveEditorInsertInto512Slices(benchmark::State& state)
{
    SliceBench& b = SliceBench::Shared();
    if (!b.editor)
    {
        state.SkipWithError("no editor");
        return;
    }
    const int x = b.editor->ConvertSamplePositionToX(250u * (kFrames / kSlices) + 300u);
    for (auto _ : state)
    {
        b.editor->DoInsertSliceAtSpecifiedPixel(x);
        state.PauseTiming();
        SliceAnalysis& analysis = *b.file->GetUserSliceAnalysis();
        for (unsigned i = 0; i < analysis.GetNumberOfSlices(); ++i)
            if (analysis.GetSlice(i)->m_locked && analysis.GetSlice(i)->m_strength == SliceWaveEditor::kInsertedStrength)
            {
                analysis.RemoveSlice(i);
                break;
            }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SliceWaveEditorInsertInto512Slices)->Unit(benchmark::kMicrosecond);

// The whole menu of one marker as it is built at each opening: seven items,
// two dividers and the assign tree of 4 banks, 64 pads and 512 layers.
void BM_SliceWaveEditorBuildSliceMenu(benchmark::State& state)
{
    SliceBench& b = SliceBench::Shared();
    if (!b.editor)
    {
        state.SkipWithError("no editor");
        return;
    }
    for (auto _ : state)
    {
        VObjectRef<VCtrl::CtrlOptionMenu> menu = VCtrl::CtrlOptionMenu::NewTyped();
        b.editor->BuildSliceMenu(*menu, 100);
        benchmark::DoNotOptimize(menu->Count());
    }
}
BENCHMARK(BM_SliceWaveEditorBuildSliceMenu)->Unit(benchmark::kMicrosecond);

// A slice 300 columns wide: its six display layers at the drag opacity
// into an offscreen picture, the arrow, the cursor.
void BM_SliceWaveEditorDragCursorOf300Pixels(benchmark::State& state)
{
    SliceBench& b = SliceBench::Shared();
    if (!b.editor)
    {
        state.SkipWithError("no editor");
        return;
    }
    // Two slices 300 columns apart in an analysis of their own.
    VObjectRef<SliceAnalysis> saved = b.file->GetUserSliceAnalysis();
    VObjectRef<SliceAnalysis> wide = SliceAnalysis::NewTyped();
    const unsigned start = b.editor->ConvertXToSamplePosition(200);
    const unsigned end = b.editor->ConvertXToSamplePosition(500);
    wide->AddSlice(static_cast<int>(start), false, false);
    wide->AddSlice(static_cast<int>(end), false, false);
    b.file->SetUserSliceAnalysis(wide);
    for (auto _ : state)
    {
        b.editor->ConstructWaveDragCursor(0);
        benchmark::DoNotOptimize(b.editor->GetDragCursorImage().get());
    }
    if (b.editor->GetDragCursorImage()) state.counters["width"] = b.editor->GetDragCursorImage()->GetWidth();
    b.file->SetUserSliceAnalysis(saved);
}
BENCHMARK(BM_SliceWaveEditorDragCursorOf300Pixels)->Unit(benchmark::kMicrosecond);

} // namespace
