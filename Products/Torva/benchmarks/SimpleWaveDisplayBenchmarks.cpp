// The plain waveform overview of a ten-second 48 kHz stereo file: handing
// it a new file (its lanes rebuilt; target at most 1 ms) and drawing it at
// 400 x 60 (target at most 1 ms), once with the lanes recomputed and drawn
// into their cached images and once from those images.
#include "AudioFile.h"
#include "HeadlessRoot.h"
#include "OffscreenGraphicsContext.h"
#include "SimpleWaveDisplay.h"
#include "VAudioBuffer.h"
#include "VAudioLibrary.h"
#include "WaveDisplayChannel.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using VFoundation::SString;
using VFoundation::VObjectRef;

constexpr float kRate = 48000.0f;
constexpr unsigned kFrames = 10u * 48000u;
constexpr int kWidth = 400;
constexpr int kHeight = 60;

// A decaying tone, the two channels a pitch apart.
VObjectRef<AudioFile> StereoFile(const char* path)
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
    file->SetFileName(SString(path));
    file->SetAudioBuffer(buffer);
    return file;
}

struct Overview
{
    Overview() : bench("/tmp/torva-simple-wave-bench")
    {
        VAudio::InitializeLibrary();
        first = StereoFile("/bench/first.wav");
        second = StereoFile("/bench/second.wav");
        display = SimpleWaveDisplay::NewTyped();
        display->Init(0, VCtrl::TRect<int>(0, 0, kWidth, kHeight), bench.root.get());
        display->SetDrawingCacheUID(SString("WaveBench"));
        display->SetAudioFile(first);
    }
    // The root's corner that holds the display.
    void Draw()
    {
        if (!offscreen.StartDrawing(kWidth, kHeight, 1.0f, 0, 0)) return;
        bench.root->Ctrl::Draw(*offscreen.GetGraphicsContext());
        offscreen.StopDrawing();
    }
    TorvaBench::HeadlessRoot bench;
    VObjectRef<AudioFile> first;
    VObjectRef<AudioFile> second;
    VObjectRef<SimpleWaveDisplay> display;
    VCtrl::OffscreenGraphicsContext offscreen;
};

Overview& Shared()
{
    static Overview overview;
    return overview;
}

// Each pass hands over the other file, so every call rebuilds both lanes.
void BM_SimpleWaveSetAudioFileTenSecondsStereo(benchmark::State& state)
{
    Overview& o = Shared();
    bool flip = false;
    for (auto _ : state)
    {
        o.display->SetAudioFile(flip ? o.first : o.second);
        flip = !flip;
    }
}
BENCHMARK(BM_SimpleWaveSetAudioFileTenSecondsStereo)->Unit(benchmark::kMicrosecond);

// The lanes recompute their columns and draw their cached images anew.
void BM_SimpleWaveDrawRecomputed400x60(benchmark::State& state)
{
    Overview& o = Shared();
    for (auto _ : state)
    {
        o.display->UpdateDisplay();
        o.Draw();
    }
}
BENCHMARK(BM_SimpleWaveDrawRecomputed400x60)->Unit(benchmark::kMicrosecond);

// Unchanged: the lanes come from their cached images.
void BM_SimpleWaveRedrawCached400x60(benchmark::State& state)
{
    Overview& o = Shared();
    o.Draw();
    for (auto _ : state) o.Draw();
}
BENCHMARK(BM_SimpleWaveRedrawCached400x60)->Unit(benchmark::kMicrosecond);

} // namespace
