// The layer page's waveform on the instrument made in process, a host
// thread playing blocks: a whole uncached draw of a 10 s stereo loop at
// 800 x 200 with its loop graphics (target at most 3 ms); the repaint of a
// marker drag step through the cached layers, only the marker image
// remade (at most 1 ms); and one drag step alone, the message and the
// invalidation (at most 0.2 ms). The envelope overlay: both envelopes
// drawn at 800 px (at most 0.5 ms), one hover hit test (at most 20 us) and
// one handle drag step with its redraw (at most 2 ms).
#include "AudioFile.h"
#include "CtrlRoot.h"
#include "FakeHostView.h"
#include "GraphicsContextQuartz.h"
#include "HostedInstrument.h"
#include "Layer.h"
#include "LayerWaveDisplay.h"
#include "MessagePort.h"
#include "OffscreenGraphicsContext.h"
#include "Pad.h"
#include "Torva.h"
#include "VAudioBuffer.h"
#include "WaveDisplayZoomSlider.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VObjectRef;

constexpr float kRate = 48000.0f;
constexpr unsigned kFrames = 10u * 48000u;
constexpr int kWidth = 800;
constexpr int kHeight = 200;

// Decaying tones a beat apart in each channel, as a drum loop has.
VObjectRef<AudioFile> StereoLoop()
{
    VObjectRef<VAudio::VAudioBuffer> buffer = VFoundation::MakeRef<VAudio::VAudioBuffer>();
    buffer->Init(VAudio::VAudioBuffer::kAudioFormatFloat, 2, kFrames, kRate, 32, false, 0, true);
    for (unsigned c = 0; c < 2; ++c)
    {
        float* data = buffer->MutableChanDataAsFloat32s(c);
        const double w = 2.0 * M_PI * (98.0 + 49.0 * c) / kRate;
        for (unsigned i = 0; i < kFrames; ++i)
            data[i] = static_cast<float>(std::exp(-8.0 * (i % 24000u) / 24000.0) * std::sin(w * i));
    }
    VObjectRef<AudioFile> file = VFoundation::MakeRef<AudioFile>();
    file->SetFileName(SString("/bench/layer-loop.wav"));
    file->SetAudioBuffer(buffer);
    return file;
}

class LayerWaveBench : public TorvaBench::HostedInstrument
{
public:
    LayerWaveBench() : HostedInstrument("layer-wave")
    {
        root = VFoundation::MakeRef<VCtrl::CtrlRoot>(&m_scaling, TRect<int>(0, 0, 1, 1), nullptr);
        root->InitializeWithNSView(&m_parentView, TRect<int>(0, 0, kWidth, kHeight + 30));
        root->SetRectAndResizeParent(0, 0, kWidth, kHeight + 30);
        file = StereoLoop();
        // The current pad's first layer loops the middle of the file with a
        // crossfade and modulated loop points.
        Pad& pad = *m_torva->GetPadPtr(m_torva->GetCurrentEngineIndex(), m_torva->GetCurrentPadOfCurrentEngineIndex());
        auto layer = VFoundation::MakeRef<Layer>(pad.GetEngineIndex(), pad.GetPadIndex(), 0, nullptr, nullptr);
        layer->SetAudioFile(file, true);
        layer->SetLayerPlaybackMode(Layer::Looping);
        layer->GetStartEndMarkers().SetStartSample(24000);
        layer->GetStartEndMarkers().SetEndSample(kFrames - 24000);
        layer->GetLoopMarkers().SetStartSample(96000);
        layer->GetLoopMarkers().SetEndSample(384001);
        layer->SetLayerParameter(Layer::XFadeLoopTime, 0.4f, Defines::ActualParameter);
        layer->SetLayerParameter(Layer::XFadeLoopCurve, 0.75f, Defines::ActualParameter);
        layer->SetLayerParameter(Layer::SampleLoopStartPoint, 0.8f, Defines::ActualParameter);
        layer->SetLayerParameter(Layer::SampleLoopEndPoint, 0.25f, Defines::ActualParameter);
        // Envelopes that end inside the sample, every handle apart.
        const float amp[5] = {0.45f, 0.5f, 0.6f, 0.3f, 0.5f};
        for (int i = 0; i < 5; ++i)
        {
            layer->SetLayerParameter(static_cast<Layer::LayerParameters>(Layer::AmpEnvAttack + i), amp[i],
                                     Defines::ActualParameter);
            layer->SetLayerParameter(static_cast<Layer::LayerParameters>(Layer::FreeEnvAttack + i), amp[i] * 0.8f,
                                     Defines::ActualParameter);
        }
        VObjectRef<Layer> previous;
        pad.SwapLayer(0, layer, previous);

        display = LayerWaveDisplay::NewTyped();
        display->SetDelegate(m_torva);
        display->Init(1, TRect<int>(0, 0, kWidth, kHeight), root.get());
        slider = WaveDisplayZoomSlider::NewTyped();
        slider->Init(2, TRect<int>(0, kHeight + 5, kWidth, 20), root.get());
        display->SetScrollBar(slider);
        display->SetAudioFile(file);
        display->SetLayer(0);
        display->UpdateDisplay(true);
        m_audio = std::thread([this] {
            while (!m_stop.load())
            {
                m_host.ProcessReplacing(512);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    static LayerWaveBench& Shared()
    {
        static LayerWaveBench* bench = new LayerWaveBench; // kept: the library starts once
        return *bench;
    }
    void DrawAll()
    {
        if (!offscreen.StartDrawing(kWidth, kHeight + 30, 1.0f, 0, 0)) return;
        root->Ctrl::Draw(*offscreen.GetGraphicsContext());
        offscreen.StopDrawing();
    }
    // One pass over the union of the root's rectangles, as the host view.
    void DrawInvalid()
    {
        const TRect<int> update = root->TakeInvalidRect();
        if (update.IsEmpty() ||
            !offscreen.StartDrawing(static_cast<unsigned>(update.width), static_cast<unsigned>(update.height), 1.0f,
                                    0, 0))
            return;
        VCtrl::GraphicsContextQuartz& context = *offscreen.GetGraphicsContext();
        context.SetOffset(-update.x, -update.y);
        context.SetAbsoluteUpdateRect(update);
        context.SetLocalUpdateRect(update);
        root->Draw(context);
        offscreen.StopDrawing();
    }
    // Presses the end marker's handle; false when it missed.
    bool GrabEndMarker(int& x)
    {
        x = display->ConvertSamplePositionToX(
            static_cast<unsigned>(display->GetStartPositionOfMarker(WaveDisplay::kDragEndMarker)));
        display->OnMouseLButtonDown(TPoint<int>(x, 22), VCtrl::CtrlEvent::kShift);
        return display->GetDragElement() == WaveDisplay::kDragEndMarker;
    }

    VObjectRef<VCtrl::CtrlRoot> root;
    VObjectRef<LayerWaveDisplay> display;
    VObjectRef<WaveDisplayZoomSlider> slider;
    VObjectRef<AudioFile> file;
    VCtrl::OffscreenGraphicsContext offscreen;

private:
    struct Scaling : VCtrl::CtrlRoot::IScalingFactorDelegate
    {
        void ScalingFactorChanged() override {}
    };
    VCtrl::TestSupport::FakeHostView m_view;
    Scaling m_scaling;
    int m_parentView = 0;
    std::thread m_audio;
    std::atomic<bool> m_stop{false};
};

// No cache key and the plain renderer for the lanes: every layer and
// column each time.
void BM_LayerWaveDisplayDraw10sStereoWithLoopGraphics800x200(benchmark::State& state)
{
    LayerWaveBench& b = LayerWaveBench::Shared();
    b.display->SetDrawingCacheUID(SString());
    b.display->SetChannelRenderState(false);
    b.slider->UpdateToMatchStartPercentageAndSize(0.0f, 1.0f);
    b.display->UpdateDisplay(true);
    b.DrawAll();
    for (auto _ : state)
    {
        b.display->Invalidate();
        b.DrawAll();
    }
}
BENCHMARK(BM_LayerWaveDisplayDraw10sStereoWithLoopGraphics800x200)->Unit(benchmark::kMillisecond);

// The end marker held (the display modal): each step the layer's end moves
// a column, the layer panel's update drops the marker image, and the
// dirtied strips are drawn from the cached layers.
void BM_LayerWaveDisplayMarkerDragRedrawCached(benchmark::State& state)
{
    LayerWaveBench& b = LayerWaveBench::Shared();
    b.display->SetDrawingCacheUID(SString("lpwd"));
    b.display->SetChannelRenderState(true);
    b.slider->UpdateToMatchStartPercentageAndSize(0.0f, 1.0f);
    b.display->UpdateDisplay(true);
    b.DrawAll();
    int x = 0;
    if (!b.GrabEndMarker(x))
    {
        state.SkipWithError("the press missed the end marker");
        return;
    }
    b.root->TakeInvalidRect();
    // The layer's end as the audio side sets it for each step (no message
    // is posted here, so nothing else writes it).
    Layer& layer = *b.Instrument().GetLayerPtr(b.Instrument().GetCurrentEngineIndex(),
                                                b.Instrument().GetCurrentPadOfCurrentEngineIndex(), 0);
    const uint32_t end = layer.GetStartEndMarkers().GetEndSample();
    int step = 0;
    for (auto _ : state)
    {
        layer.GetStartEndMarkers().SetEndSample(end - 400u * static_cast<uint32_t>(1 + (step++ & 1)));
        b.display->UpdateDisplay(false);
        b.DrawInvalid();
    }
    layer.GetStartEndMarkers().SetEndSample(end);
    b.display->OnMouseLButtonUp(TPoint<int>(x, 22), 0);
}
BENCHMARK(BM_LayerWaveDisplayMarkerDragRedrawCached)->Unit(benchmark::kMicrosecond);

// One move of the held end marker: its message posted and the marker
// strip invalidated, nothing drawn.
void BM_LayerWaveDisplayMarkerDragStep(benchmark::State& state)
{
    LayerWaveBench& b = LayerWaveBench::Shared();
    b.display->SetDrawingCacheUID(SString("lpwd"));
    b.slider->UpdateToMatchStartPercentageAndSize(0.0f, 1.0f);
    int x = 0;
    if (!b.GrabEndMarker(x))
    {
        state.SkipWithError("the press missed the end marker");
        return;
    }
    int step = 0;
    for (auto _ : state)
    {
        b.display->OnMouseMove(TPoint<int>(x - 1 - (step++ & 1), 22), VCtrl::CtrlEvent::kShift);
        b.root->TakeInvalidRect();
    }
    b.display->OnMouseLButtonUp(TPoint<int>(x, 22), 0);
}
BENCHMARK(BM_LayerWaveDisplayMarkerDragStep)->Unit(benchmark::kMicrosecond);

// Layer 6 alone, both envelopes with their handles and labels.
void BM_LayerWaveDisplayBothEnvelopesDrawn800(benchmark::State& state)
{
    LayerWaveBench& b = LayerWaveBench::Shared();
    b.slider->UpdateToMatchStartPercentageAndSize(0.0f, 1.0f);
    if (!b.offscreen.StartDrawing(kWidth, kHeight, 1.0f, 0, 0)) return;
    VCtrl::GraphicsContextQuartz& context = *b.offscreen.GetGraphicsContext();
    context.SetLocalUpdateRect(TRect<int>(0, 0, kWidth, kHeight));
    for (auto _ : state) b.display->DrawLayer(context, 6);
    b.offscreen.StopDrawing();
}
BENCHMARK(BM_LayerWaveDisplayBothEnvelopesDrawn800)->Unit(benchmark::kMicrosecond);

// The handle under points across the waveform area, both envelopes shown.
void BM_LayerWaveDisplayEnvelopeHoverTest(benchmark::State& state)
{
    LayerWaveBench& b = LayerWaveBench::Shared();
    int x = 0;
    int envelope = -1;
    int handle = -1;
    for (auto _ : state)
    {
        x = (x + 7) % kWidth;
        b.display->GetEnvelopeHandlesForMousePosition(TPoint<int>(x, 40 + x % 150), envelope, handle);
        benchmark::DoNotOptimize(handle);
    }
}
BENCHMARK(BM_LayerWaveDisplayEnvelopeHoverTest)->Unit(benchmark::kMicrosecond);

// The amplitude envelope's attack handle held: each step sends its value,
// drops the envelope image and the waveform area is drawn again from the
// other cached layers.
void BM_LayerWaveDisplayEnvelopeDragStep(benchmark::State& state)
{
    LayerWaveBench& b = LayerWaveBench::Shared();
    b.display->SetDrawingCacheUID(SString("lpwd"));
    b.display->SetChannelRenderState(true);
    b.slider->UpdateToMatchStartPercentageAndSize(0.0f, 1.0f);
    b.display->UpdateDisplay(true);
    b.DrawAll();
    TRect<int> handles[8] = {};
    bool shown[8] = {};
    b.display->GetEnvelopeHandles(true, handles, shown);
    const TPoint<int> at(handles[0].x + 5, handles[0].y + 5);
    b.display->OnMouseMove(at, 0);
    b.display->OnMouseLButtonDown(at, 0);
    if (!b.display->IsEnvelopeDragging())
    {
        state.SkipWithError("the press missed the attack handle");
        return;
    }
    b.root->TakeInvalidRect();
    int step = 0;
    for (auto _ : state)
    {
        b.display->OnMouseMove(TPoint<int>(at.x + (step++ & 7), at.y), 0);
        b.DrawInvalid();
    }
    b.display->OnMouseLButtonUp(at, 0);
}
BENCHMARK(BM_LayerWaveDisplayEnvelopeDragStep)->Unit(benchmark::kMicrosecond);

} // namespace
