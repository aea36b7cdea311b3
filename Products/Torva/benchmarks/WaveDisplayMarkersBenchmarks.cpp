// The waveform display's ruler and mouse: the time-mode ruler of a one-hour
// view drawn alone (target at most 0.2 ms); one move of a marker drag with
// the zero-crossing snap and the listener's call (at most 20 us); one hover
// move over the marker strip, hit test and cursor (at most 5 us).
#include "AudioFile.h"
#include "CtrlRoot.h"
#include "GraphicsContextQuartz.h"
#include "HeadlessRoot.h"
#include "IWaveDisplayListener.h"
#include "OffscreenGraphicsContext.h"
#include "VAudioBuffer.h"
#include "VAudioLibrary.h"
#include "WaveDisplay.h"
#include "WaveDisplayZoomSlider.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VObjectRef;

constexpr int kWidth = 1200;
constexpr int kHeight = 300;

// A sine of f Hz: a zero crossing every rate / (2 f) frames.
VObjectRef<AudioFile> SineFile(unsigned frames, float rate, double f, const char* path)
{
    VObjectRef<VAudio::VAudioBuffer> buffer = VFoundation::MakeRef<VAudio::VAudioBuffer>();
    buffer->Init(VAudio::VAudioBuffer::kAudioFormatFloat, 1, frames, rate, 32, false, 0, true);
    float* data = buffer->MutableChanDataAsFloat32s(0);
    const double w = 2.0 * M_PI * f / rate;
    for (unsigned i = 0; i < frames; ++i) data[i] = static_cast<float>(0.8 * std::sin(w * i));
    VObjectRef<AudioFile> file = VFoundation::MakeRef<AudioFile>();
    file->SetFileName(SString(path));
    file->SetAudioBuffer(buffer);
    return file;
}

// Takes every request, as a page's listener does, without moving anything.
struct Listener : IWaveDisplayListener
{
    bool OnDraggableElementChanged(WaveDisplay::EDraggableElements, unsigned int frame) override
    {
        last = frame;
        return true;
    }
    unsigned last = 0;
};

struct Page
{
    Page() : bench("/tmp/torva-wave-markers-bench")
    {
        VAudio::InitializeLibrary();
        bench.root->SetRectAndResizeParent(0, 0, kWidth, kHeight + 30);
        display = WaveDisplay::NewTyped();
        display->Init(1, TRect<int>(0, 0, kWidth, kHeight), bench.root.get());
        slider = WaveDisplayZoomSlider::NewTyped();
        slider->Init(2, TRect<int>(0, kHeight + 5, kWidth, 20), bench.root.get());
        display->SetScrollBar(slider);
        display->SetDisplayListener(&listener);
        // An hour at 1 kHz keeps the buffer small; the ruler reads seconds.
        hour = SineFile(3600u * 1000u, 1000.0f, 1.0, "/bench/hour.wav");
        // Ten seconds at 48 kHz, 220 Hz: 22000 crossings to search.
        loop = SineFile(10u * 48000u, 48000.0f, 220.0, "/bench/loop.wav");
    }
    TorvaBench::HeadlessRoot bench;
    VObjectRef<WaveDisplay> display;
    VObjectRef<WaveDisplayZoomSlider> slider;
    VObjectRef<AudioFile> hour;
    VObjectRef<AudioFile> loop;
    Listener listener;
    VCtrl::OffscreenGraphicsContext offscreen;
};

Page& Shared()
{
    static Page page;
    return page;
}

void BM_WaveDisplayTimeRulerOneHourView(benchmark::State& state)
{
    Page& p = Shared();
    p.display->SetAudioFile(p.hour);
    p.display->ChooseTimelineMode(false);
    p.slider->UpdateToMatchStartPercentageAndSize(0.0f, 1.0f);
    if (!p.offscreen.StartDrawing(kWidth, 15, 1.0f, 0, 0)) return;
    VCtrl::GraphicsContextQuartz& context = *p.offscreen.GetGraphicsContext();
    context.SetLocalUpdateRect(TRect<int>(0, 0, kWidth, 15));
    for (auto _ : state) p.display->DrawTimeline(context);
    p.offscreen.StopDrawing();
}
BENCHMARK(BM_WaveDisplayTimeRulerOneHourView)->Unit(benchmark::kMicrosecond);

// The end marker held; each move goes to the next column and back, so the
// snap searches and the listener hears a request every time.
void BM_WaveDisplayMarkerDragMove(benchmark::State& state)
{
    Page& p = Shared();
    p.display->SetAudioFile(p.loop);
    p.slider->UpdateToMatchStartPercentageAndSize(0.0f, 1.0f);
    p.display->ShowStartAndEndMarkers(true);
    p.display->SetStartMarkerPosition(0, true);
    p.display->SetEndMarkerPosition(240001, true);
    const int x = p.display->ConvertSamplePositionToX(240000);
    p.display->OnMouseLButtonDown(TPoint<int>(x, 20), 0);
    if (p.display->GetDragElement() != WaveDisplay::kDragEndMarker)
    {
        state.SkipWithError("the press missed the end marker");
        return;
    }
    int step = 0;
    for (auto _ : state)
    {
        p.display->OnMouseMove(TPoint<int>(x + (step++ & 1), 20), 0);
        benchmark::DoNotOptimize(p.listener.last);
    }
    p.display->OnMouseLButtonUp(TPoint<int>(x, 20), 0);
}
BENCHMARK(BM_WaveDisplayMarkerDragMove)->Unit(benchmark::kMicrosecond);

// No button held: the hit test of four markers and the cursor.
void BM_WaveDisplayMarkerStripHover(benchmark::State& state)
{
    Page& p = Shared();
    p.display->SetAudioFile(p.loop);
    p.display->ShowStartAndEndMarkers(true);
    p.display->ShowLoopMarkers(true);
    p.display->SetStartMarkerPosition(48000, true);
    p.display->SetEndMarkerPosition(400000, true);
    p.display->SetLoopStartMarkerPosition(96000, true);
    p.display->SetLoopEndMarkerPosition(300000, true);
    int x = 0;
    for (auto _ : state)
    {
        x = (x + 7) % kWidth;
        p.display->OnMouseMove(TPoint<int>(x, 20), 0);
    }
}
BENCHMARK(BM_WaveDisplayMarkerStripHover)->Unit(benchmark::kMicrosecond);

} // namespace
