// The zoom bar: one move event of a centre drag through the root (hit test,
// the handle moved, the values taken back, the change told; target at most
// 5 us), and drawing an 800 x 20 slider over a ten-second stereo overview
// whose lanes were computed once for the file (target at most 1 ms).
#include "AudioFile.h"
#include "CtrlRoot.h"
#include "HeadlessRoot.h"
#include "OffscreenGraphicsContext.h"
#include "RootDriver.h"
#include "VAudioBuffer.h"
#include "VAudioLibrary.h"
#include "WaveDisplayZoomSlider.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using VFoundation::SString;
using VFoundation::VObjectRef;

constexpr float kRate = 48000.0f;
constexpr unsigned kFrames = 10u * 48000u;
constexpr int kWidth = 800;
constexpr int kHeight = 20;

VObjectRef<AudioFile> StereoFile()
{
    VObjectRef<VAudio::VAudioBuffer> buffer = VFoundation::MakeRef<VAudio::VAudioBuffer>();
    buffer->Init(VAudio::VAudioBuffer::kAudioFormatFloat, 2, kFrames, kRate, 32, false, 0, true);
    for (unsigned c = 0; c < 2; ++c)
    {
        float* data = buffer->MutableChanDataAsFloat32s(c);
        const double w = 2.0 * M_PI * (110.0 + 55.0 * c) / kRate;
        for (unsigned i = 0; i < kFrames; ++i)
            data[i] = static_cast<float>(std::exp(-3.0 * i / kFrames) * std::sin(w * i));
    }
    VObjectRef<AudioFile> file = VFoundation::MakeRef<AudioFile>();
    file->SetFileName(SString("/bench/zoom.wav"));
    file->SetAudioBuffer(buffer);
    return file;
}

struct Bar : VCtrl::ICtrlListener
{
    Bar() : bench("/tmp/torva-zoom-slider-bench")
    {
        VAudio::InitializeLibrary();
        file = StereoFile();
        slider = WaveDisplayZoomSlider::NewTyped();
        slider->Init(0, VCtrl::TRect<int>(0, 0, kWidth, kHeight), bench.root.get());
        slider->AddListener(this, VCtrl::CtrlEvent::eValueChanged);
        slider->GetOverview()->SetAudioFile(file);
        slider->UpdateToMatchStartPercentageAndSize(0.25f, 0.25f);
    }
    void HandleControlEvent(const VCtrl::CtrlEvent&) override { ++changes; }
    void Draw()
    {
        if (!offscreen.StartDrawing(kWidth, kHeight, 1.0f, 0, 0)) return;
        bench.root->Ctrl::Draw(*offscreen.GetGraphicsContext());
        offscreen.StopDrawing();
    }
    TorvaBench::HeadlessRoot bench;
    VObjectRef<AudioFile> file;
    VObjectRef<WaveDisplayZoomSlider> slider;
    VCtrl::OffscreenGraphicsContext offscreen;
    long changes = 0;
};

Bar& Shared()
{
    static Bar bar;
    return bar;
}

// The handle held in its centre and moved a pixel each way in turn.
void BM_ZoomSliderCentreDragMove(benchmark::State& state)
{
    Bar& b = Shared();
    VCtrl::TestSupport::RootDriver drive(*b.bench.root);
    const int y = kHeight / 2;
    const int x = b.slider->GetHandleRect().x + b.slider->GetHandleRect().width / 2;
    drive.Press({x, y});
    const long changesBefore = b.changes;
    int step = 1;
    for (auto _ : state)
    {
        drive.Move({x + step, y});
        step = -step;
    }
    drive.Release({x, y});
    // One change told per move: the drag really moved the handle.
    state.counters["changes per move"] =
        static_cast<double>(b.changes - changesBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ZoomSliderCentreDragMove)->Unit(benchmark::kMicrosecond);

// The slider, the overview's two lanes from their images, the bars, knobs.
void BM_ZoomSliderDraw800x20StereoOverview(benchmark::State& state)
{
    Bar& b = Shared();
    b.Draw();
    for (auto _ : state)
    {
        b.slider->Invalidate();
        b.Draw();
    }
}
BENCHMARK(BM_ZoomSliderDraw800x20StereoOverview)->Unit(benchmark::kMicrosecond);

} // namespace
