// The waveform display: a full uncached draw of a 1200 x 300 display with
// two lanes (target at most 4 ms), and the same with the lanes recomputed
// for a new view, as while the zoom bar is dragged; the repaint after one cursor move, only its two
// strips through the cached layers (at most 0.5 ms); and SetAudioFile of a
// one-minute stereo 48 kHz file, lanes and zero crossings included (at most
// 30 ms).
#include "AudioFile.h"
#include "CtrlRoot.h"
#include "GraphicsContextQuartz.h"
#include "GraphicsRenderer.h"
#include "HeadlessRoot.h"
#include "OffscreenGraphicsContext.h"
#include "VAudioBuffer.h"
#include "VAudioLibrary.h"
#include "WaveDisplay.h"
#include "WaveDisplayZoomSlider.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VObjectRef;

constexpr float kRate = 48000.0f;
constexpr int kWidth = 1200;
constexpr int kHeight = 300;

// Decaying tones a beat apart in each channel, as a drum loop has.
VObjectRef<AudioFile> StereoFile(unsigned frames, const char* path)
{
    VObjectRef<VAudio::VAudioBuffer> buffer = VFoundation::MakeRef<VAudio::VAudioBuffer>();
    buffer->Init(VAudio::VAudioBuffer::kAudioFormatFloat, 2, frames, kRate, 32, false, 0, true);
    for (unsigned c = 0; c < 2; ++c)
    {
        float* data = buffer->MutableChanDataAsFloat32s(c);
        const double w = 2.0 * M_PI * (98.0 + 49.0 * c) / kRate;
        for (unsigned i = 0; i < frames; ++i)
        {
            const unsigned beat = i % 24000u;
            data[i] = static_cast<float>(std::exp(-8.0 * beat / 24000.0) * std::sin(w * i));
        }
    }
    VObjectRef<AudioFile> file = VFoundation::MakeRef<AudioFile>();
    file->SetFileName(SString(path));
    file->SetAudioBuffer(buffer);
    return file;
}

struct Page
{
    Page() : bench("/tmp/torva-wave-display-bench")
    {
        VAudio::InitializeLibrary();
        bench.root->SetRectAndResizeParent(0, 0, kWidth, kHeight + 30);
        display = WaveDisplay::NewTyped();
        display->Init(1, TRect<int>(0, 0, kWidth, kHeight), bench.root.get());
        slider = WaveDisplayZoomSlider::NewTyped();
        slider->Init(2, TRect<int>(0, kHeight + 5, kWidth, 20), bench.root.get());
        display->SetScrollBar(slider);
        loop = StereoFile(10u * 48000u, "/bench/loop.wav");
        minute = StereoFile(60u * 48000u, "/bench/minute.wav");
        other = StereoFile(60u * 48000u, "/bench/other.wav");
        display->SetAudioFile(loop);
    }
    void DrawAll()
    {
        if (!offscreen.StartDrawing(kWidth, kHeight + 30, 1.0f, 0, 0)) return;
        bench.root->Ctrl::Draw(*offscreen.GetGraphicsContext());
        offscreen.StopDrawing();
    }
    // What the host view does with the root's rectangles: one pass over
    // their union, into a surface of that size.
    int DrawInvalid()
    {
        const TRect<int> update = bench.root->TakeInvalidRect();
        if (update.IsEmpty() ||
            !offscreen.StartDrawing(static_cast<unsigned>(update.width), static_cast<unsigned>(update.height), 1.0f,
                                    0, 0))
            return 0;
        VCtrl::GraphicsContextQuartz& context = *offscreen.GetGraphicsContext();
        context.SetOffset(-update.x, -update.y);
        context.SetAbsoluteUpdateRect(update);
        context.SetLocalUpdateRect(update);
        bench.root->Draw(context);
        offscreen.StopDrawing();
        return update.width;
    }
    TorvaBench::HeadlessRoot bench;
    VObjectRef<WaveDisplay> display;
    VObjectRef<WaveDisplayZoomSlider> slider;
    VObjectRef<AudioFile> loop;
    VObjectRef<AudioFile> minute;
    VObjectRef<AudioFile> other;
    VCtrl::OffscreenGraphicsContext offscreen;
};

Page& Shared()
{
    static Page page;
    return page;
}

// Uncached: no cache key and the plain renderer for the display and its
// lanes, so every layer and every column is drawn each time; the lanes'
// columns were computed for the view once.
void BM_WaveDisplayFullDrawUncached1200x300TwoLanes(benchmark::State& state)
{
    Page& p = Shared();
    p.display->SetDrawingCacheUID(SString());
    p.display->SetAudioFile(p.loop);
    p.display->SetChannelRenderState(false);
    p.slider->UpdateToMatchStartPercentageAndSize(0.25f, 0.5f);
    p.display->UpdateDisplay(true);
    p.DrawAll();
    for (auto _ : state)
    {
        p.display->Invalidate();
        p.DrawAll();
    }
}
BENCHMARK(BM_WaveDisplayFullDrawUncached1200x300TwoLanes)->Unit(benchmark::kMillisecond);

// The same with the columns recomputed first, as on every step of a drag of
// the zoom bar.
void BM_WaveDisplayViewChangeDrawUncached1200x300TwoLanes(benchmark::State& state)
{
    Page& p = Shared();
    p.display->SetDrawingCacheUID(SString());
    p.display->SetAudioFile(p.loop);
    p.display->SetChannelRenderState(false);
    p.slider->UpdateToMatchStartPercentageAndSize(0.25f, 0.5f);
    for (auto _ : state)
    {
        p.display->UpdateDisplay(true);
        p.DrawAll();
    }
}
BENCHMARK(BM_WaveDisplayViewChangeDrawUncached1200x300TwoLanes)->Unit(benchmark::kMillisecond);

// Cached layers drawn once; then each move repaints its two strips only.
void BM_WaveDisplayCursorMoveRepaint(benchmark::State& state)
{
    Page& p = Shared();
    p.display->SetDrawingCacheUID(SString("bench"));
    p.display->SetAudioFile(p.loop);
    p.display->SetChannelRenderState(true);
    p.slider->UpdateToMatchStartPercentageAndSize(0.0f, 1.0f);
    p.display->UpdateDisplay(true);
    p.DrawAll();
    p.bench.root->TakeInvalidRect();
    // 10 s over 1198 columns: 800 frames a step moves the cursor a column or two.
    double frame = 0.0;
    long width = 0;
    for (auto _ : state)
    {
        frame += 800.0;
        if (frame >= 10.0 * 48000.0) frame = 0.0;
        p.display->SetPlaybackPosition(frame);
        width += p.DrawInvalid();
    }
    // The two strips overlap: about 60 pixels, not the display's 1200.
    state.counters["repainted width"] = static_cast<double>(width) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WaveDisplayCursorMoveRepaint)->Unit(benchmark::kMicrosecond);

// Two one-minute files in turn, so every call takes the new-file road.
void BM_WaveDisplaySetAudioFileOneMinuteStereo(benchmark::State& state)
{
    Page& p = Shared();
    bool first = true;
    for (auto _ : state)
    {
        p.display->SetAudioFile(first ? p.minute : p.other);
        first = !first;
    }
    state.counters["zero crossings"] = static_cast<double>(p.display->GetZeroCrossings().size());
}
BENCHMARK(BM_WaveDisplaySetAudioFileOneMinuteStereo)->Unit(benchmark::kMillisecond);

} // namespace
