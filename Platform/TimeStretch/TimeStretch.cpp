#include "TimeStretch.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

using RubberBand::RubberBandStretcher;

namespace {

// The pitch resampler's buffer: one block and the three frames of history
// and look-ahead the 4-point read needs.
constexpr long kResampleCapacity = kDiracMaxBlock + 4;

// The stretcher's ratio (time x pitch) is held to this range: below it the
// stretcher changes its transform size, and reallocates, as the ratio moves.
constexpr double kMinStretchRatio = 0.4;
constexpr double kMaxStretchRatio = DIRAC_MAX_FACTOR;
// The ratio steps it is taken through at creation: half an octave.
constexpr double kSweepStep = 1.414213562;

} // namespace

struct DiracEngine
{
    long code = 0;
    int channels = 0;
    DiracReadCallback read = nullptr;
    void* userData = nullptr;
    std::unique_ptr<RubberBandStretcher> stretcher;
    double timeFactor = 1.0;
    double pitchFactor = 1.0;
    // What the stretcher runs at: time x pitch.
    double stretchRatio = 1.0;
    bool needsStart = true;

    // Callback frames not yet resampled, and the read position among them
    // (frame 0 is history).
    std::unique_ptr<float[]> memory;
    float* input[kDiracMaxChannels] = {};
    long inputFrames = 0;
    double inputPosition = 0.0;
    // The resampled block handed to the stretcher, and output dropped at the start.
    float* scratch[kDiracMaxChannels] = {};
};

namespace {

constexpr RubberBandStretcher::Options kCommon =
    RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionThreadingNever;

// Both options run the faster engine: the finer one costs several times as
// much per voice, more than sixteen voices can afford. Its crisp and mixed
// transients reset phases in real-time mode and leave a steady tone up to
// 20 cents off its pitch; the smooth setting keeps it within a cent.
bool OptionsFor(long code, RubberBandStretcher::Options& options) noexcept
{
    switch (code)
    {
    case kDiracEngineDefault:
        options = kCommon | RubberBandStretcher::OptionEngineFaster | RubberBandStretcher::OptionTransientsSmooth;
        return true;
    case kDiracEngineFast:
        options = kCommon | RubberBandStretcher::OptionEngineFaster | RubberBandStretcher::OptionTransientsSmooth |
                  RubberBandStretcher::OptionWindowShort;
        return true;
    case TimeStretch::kFinerEngine:
        options = kCommon | RubberBandStretcher::OptionEngineFiner;
        return true;
    default:
        return false;
    }
}

// The library's warnings would go to standard error from every voice.
struct QuietLogger final : RubberBandStretcher::Logger
{
    void log(const char*) override {}
    void log(const char*, double) override {}
    void log(const char*, double, double) override {}
};

// Rubber Band can stall at a ratio boundary when it has input but no output
// yet; a bound on the loop keeps a call from spinning on the audio thread.
constexpr int kMaxPullRounds = 4096;

void Silence(float* const* channels, int count, long from, long to) noexcept
{
    if (to <= from) return;
    for (int c = 0; c < count; ++c) std::fill(channels[c] + from, channels[c] + to, 0.0f);
}

double HoldFactor(double value) noexcept
{
    return std::clamp(value, DIRAC_MIN_FACTOR, DIRAC_MAX_FACTOR);
}

void FeedSilence(DiracEngine& e, long frames)
{
    Silence(e.scratch, e.channels, 0, kDiracMaxBlock);
    while (frames > 0)
    {
        const long n = std::min(frames, static_cast<long>(kDiracMaxBlock));
        e.stretcher->process(e.scratch, static_cast<size_t>(n), false);
        frames -= n;
    }
}

// Third-order Hermite through ym1, y0, y1, y2 at t in 0 .. 1; y0 at t = 0.
inline float Hermite(float ym1, float y0, float y1, float y2, float t) noexcept
{
    const float c1 = 0.5f * (y1 - ym1);
    const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    const float c3 = 0.5f * (y2 - ym1) + 1.5f * (y0 - y1);
    return ((c3 * t + c2) * t + c1) * t + y0;
}

void ResetInput(DiracEngine& e) noexcept
{
    // One frame of silent history before the first frame read.
    for (int c = 0; c < e.channels; ++c) e.input[c][0] = 0.0f;
    e.inputFrames = 1;
    e.inputPosition = 1.0;
}

// Makes room and reads at least `wanted` more callback frames (as many as fit).
void ReadInput(DiracEngine& e, long wanted)
{
    const long keepFrom = std::max(static_cast<long>(e.inputPosition) - 1, 0L);
    if (keepFrom > 0)
    {
        for (int c = 0; c < e.channels; ++c)
            std::memmove(e.input[c], e.input[c] + keepFrom,
                         static_cast<size_t>(e.inputFrames - keepFrom) * sizeof(float));
        e.inputFrames -= keepFrom;
        e.inputPosition -= static_cast<double>(keepFrom);
    }
    const long n = std::min(wanted, kResampleCapacity - e.inputFrames);
    if (n <= 0) return;
    float* at[kDiracMaxChannels] = {};
    for (int c = 0; c < e.channels; ++c) at[c] = e.input[c] + e.inputFrames;
    long got = e.read(at, n, e.userData);
    got = std::clamp(got, 0L, n);
    Silence(at, e.channels, got, n);
    e.inputFrames += n;
}

// `frames` frames of the callback's stream at the pitch factor, into the scratch.
void Resample(DiracEngine& e, long frames)
{
    const double step = e.pitchFactor;
    for (long i = 0; i < frames;)
    {
        // The last frame the rest of the block reads.
        const double last = e.inputPosition + static_cast<double>(frames - 1 - i) * step;
        const long needed = static_cast<long>(last) + 3 - e.inputFrames;
        if (needed > 0 || static_cast<long>(e.inputPosition) + 2 >= e.inputFrames) ReadInput(e, std::max(needed, 1L));
        for (; i < frames; ++i)
        {
            const auto f = static_cast<long>(e.inputPosition);
            if (f + 2 >= e.inputFrames) break;
            const auto t = static_cast<float>(e.inputPosition - static_cast<double>(f));
            for (int c = 0; c < e.channels; ++c)
            {
                const float* in = e.input[c];
                e.scratch[c][i] = Hermite(in[f - 1], in[f], in[f + 1], in[f + 2], t);
            }
            e.inputPosition += step;
        }
    }
}

// Feeds the stretcher until `frames` frames of output are ready. False when
// it would not produce them.
bool Pull(DiracEngine& e, long frames)
{
    RubberBandStretcher& s = *e.stretcher;
    for (int round = 0; s.available() < frames; ++round)
    {
        if (round == kMaxPullRounds) return false;
        long want = static_cast<long>(s.getSamplesRequired());
        want = std::clamp(want, 1L, static_cast<long>(kDiracMaxBlock));
        Resample(e, want);
        s.process(e.scratch, static_cast<size_t>(want), false);
    }
    return true;
}

// The start pad's silence in, the start delay's output out.
bool StartAfresh(DiracEngine& e)
{
    RubberBandStretcher& s = *e.stretcher;
    e.needsStart = false;
    FeedSilence(e, static_cast<long>(s.getPreferredStartPad()));
    for (long drop = static_cast<long>(s.getStartDelay()); drop > 0;)
    {
        const long n = std::min(drop, static_cast<long>(kDiracMaxBlock));
        if (!Pull(e, n)) return false;
        s.retrieve(e.scratch, static_cast<size_t>(n));
        drop -= n;
    }
    return true;
}

void SetStretchRatio(DiracEngine& e)
{
    const double ratio = std::clamp(e.timeFactor * e.pitchFactor, kMinStretchRatio, kMaxStretchRatio);
    if (ratio == e.stretchRatio) return;
    e.stretcher->setTimeRatio(ratio);
    e.stretchRatio = ratio;
}

} // namespace

DiracHandle DiracCreate(long engine, long channels, DiracReadCallback read, void* userData, float sampleRate) noexcept
{
    RubberBandStretcher::Options options;
    if (!OptionsFor(engine, options) || channels < 1 || channels > kDiracMaxChannels || !read ||
        !(sampleRate >= 8000.0f && sampleRate <= 768000.0f))
        return nullptr;
    try
    {
        auto e = std::make_unique<DiracEngine>();
        e->code = engine;
        e->channels = static_cast<int>(channels);
        e->read = read;
        e->userData = userData;
        e->memory = std::make_unique<float[]>(static_cast<size_t>(kDiracMaxChannels) *
                                              (kResampleCapacity + kDiracMaxBlock));
        for (int c = 0; c < kDiracMaxChannels; ++c)
        {
            e->input[c] = e->memory.get() + c * (kResampleCapacity + kDiracMaxBlock);
            e->scratch[c] = e->input[c] + kResampleCapacity;
        }
        e->stretcher = std::make_unique<RubberBandStretcher>(
            static_cast<size_t>(sampleRate), static_cast<size_t>(channels), std::make_shared<QuietLogger>(), options);
        e->stretcher->setMaxProcessSize(kDiracMaxBlock);
        // Takes every buffer, window and transform the ratio range needs
        // once, so no later change allocates: the stretcher sizes them by
        // ratio, in steps.
        for (double ratio = kMinStretchRatio; ratio <= kMaxStretchRatio * 1.01; ratio *= kSweepStep)
        {
            e->stretcher->setTimeRatio(std::min(ratio, kMaxStretchRatio));
            FeedSilence(*e, kDiracMaxBlock);
        }
        e->stretcher->setTimeRatio(1.0);
        e->stretcher->reset();
        ResetInput(*e);
        return e.release();
    }
    catch (...)
    {
        return nullptr;
    }
}

void DiracDestroy(DiracHandle engine) noexcept
{
    delete engine;
}

void DiracReset(DiracHandle engine) noexcept
{
    if (!engine) return;
    try
    {
        engine->stretcher->reset();
    }
    catch (...)
    {
    }
    ResetInput(*engine);
    engine->needsStart = true;
}

long DiracSetProperty(long property, DiracHandle engine, double value) noexcept
{
    if (!engine || !std::isfinite(value)) return -1;
    value = HoldFactor(value);
    switch (property)
    {
    case kDiracPropertyPitchFactor:
        engine->pitchFactor = value;
        break;
    case kDiracPropertyTimeFactor:
        engine->timeFactor = value;
        break;
    default:
        return -1;
    }
    try
    {
        SetStretchRatio(*engine);
    }
    catch (...)
    {
        return -1;
    }
    return 0;
}

double DiracGetProperty(long property, DiracHandle engine) noexcept
{
    if (!engine) return 0.0;
    switch (property)
    {
    case kDiracPropertyPitchFactor:
        return engine->pitchFactor;
    case kDiracPropertyTimeFactor:
        return engine->timeFactor;
    default:
        return 0.0;
    }
}

long DiracProcess(float** channels, long frames, DiracHandle engine) noexcept
{
    if (!engine || !channels || frames <= 0) return 0;
    DiracEngine& e = *engine;
    for (int c = 0; c < e.channels; ++c)
        if (!channels[c]) return 0;
    float* out[kDiracMaxChannels] = {};
    long done = 0;
    try
    {
        if (!e.needsStart || StartAfresh(e))
            while (done < frames)
            {
                const long n = std::min(frames - done, static_cast<long>(kDiracMaxBlock));
                if (!Pull(e, n)) break;
                for (int c = 0; c < e.channels; ++c) out[c] = channels[c] + done;
                const auto got = static_cast<long>(e.stretcher->retrieve(out, static_cast<size_t>(n)));
                if (got <= 0) break;
                done += got;
            }
    }
    catch (...)
    {
    }
    Silence(channels, e.channels, done, frames);
    return frames;
}

namespace TimeStretch {

long EngineCode(DiracHandle engine) noexcept
{
    return engine ? engine->code : 0;
}

long StartDelay(DiracHandle engine) noexcept
{
    return engine ? static_cast<long>(engine->stretcher->getStartDelay()) : 0;
}

bool StretcherOptions(long engine, int& options) noexcept
{
    RubberBandStretcher::Options chosen;
    if (!OptionsFor(engine, chosen)) return false;
    options = static_cast<int>(chosen);
    return true;
}

} // namespace TimeStretch
