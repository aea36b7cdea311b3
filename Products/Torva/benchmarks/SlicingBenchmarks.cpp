// Transient detection of a minute of stereo drums, the transform's set-up
// made once per run as the slicer makes it.
#include "TransientDetector.h"
#include "VAudioBuffer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace {

void BM_TransientDetectionOfAMinuteOfStereo(benchmark::State& state)
{
    constexpr unsigned kFrames = 60 * 44100;
    auto buffer = VFoundation::MakeRef<VAudio::VAudioBuffer>();
    buffer->Init(VAudio::VAudioBuffer::kAudioFormatFloat, 2, kFrames, 44100.0f, 32, false, 0, true);
    for (unsigned c = 0; c < 2; ++c)
    {
        float* data = buffer->MutableChanDataAsFloat32s(c);
        for (unsigned i = 0; i < kFrames; ++i)
        {
            // The decay restarts every 11025 frames, so the 2646000 frames hold 240 hits, the
            // first at frame 0.
            const unsigned sinceHit = i % 11025; // sixteenths at 120 BPM
            // Unsigned wraparound gives repeatable noise, the same in both channels: the top 16
            // bits, 0 to 65535, map to -1 up to just under 1. For i = 0 they are 40503, about
            // 0.236.
            const uint32_t hash = (i + 1) * 2654435761u;
            data[i] = std::exp(-static_cast<float>(sinceHit) / 600.0f) * (static_cast<float>(hash >> 16) / 32768.0f - 1.0f);
        }
    }
    size_t onsets = 0;
    for (auto _ : state)
    {
        // Built inside the timed loop, so its set-up is measured and no detector state carries
        // over between passes.
        TransientDetector detector;
        detector.Initialize(1.0f, 1024, 12.5f, 100, 0.0025f, 3.0f, 0.0014f);
        std::vector<TransientDetector::TransientPoint> points;
        detector.Process(*buffer, points, AudioFileMarkers());
        onsets = points.size();
        benchmark::DoNotOptimize(points.data());
    }
    // The count comes from the last pass, not a sum over passes.
    state.counters["onsets"] = static_cast<double>(onsets);
}
BENCHMARK(BM_TransientDetectionOfAMinuteOfStereo)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
