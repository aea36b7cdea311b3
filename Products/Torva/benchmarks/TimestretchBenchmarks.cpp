// What stretching costs at time factor 1.25 and +2 semitones, stereo,
// 48 kHz, 32-sample sub-blocks: ns per output sample per voice of the kit
// alone for the faster engine (R2, standard and short window) and the finer
// one (R3), and of a whole time-stretch voice for each option; the worst
// sub-block of a freshly reset stretcher; and 128 filtered voices beside 16
// stretched ones in 256-sample blocks, against the block's period. Each run
// counts the allocations made while it renders. The library driven directly
// with the voice's options sits beside the voice as its floor.

#include "../tests/VoicePlaybackFakes.h"

#include "AllocationCounter.h"
#include "AudioFileManager.h"
#include "FloatingPointRounding.h"
#include "Layer.h"
#include "Pad.h"
#include "TimeStretch.h"
#include "VAccelerate.h"
#include "VAudioLibrary.h"
#include "VDSPLibrary.h"
#include "VHostArchitecture.h"
#include "VSound.h"

#include <benchmark/benchmark.h>
#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <vector>

namespace {

using VoicePlaybackTest::FakeVoiceDelegate;
using VoicePlaybackTest::FakeVoiceOwner;

constexpr float kRate = 48000.0f;
constexpr unsigned kFrames = 480000; // 10 s
constexpr double kTimeFactor = 1.25;
// Two equal-tempered semitones up: 2^(2/12) is about 1.1225. Plain const, as std::exp2 is not
// usable in a constant expression in standard C++ of this age.
const double kPitchFactor = std::exp2(2.0 / 12.0);

// Called at the head of a benchmark, ahead of any file, engine or voice. The benchmark library may
// enter one function several times while it settles on an iteration count, so the start-up has to
// withstand repeated calls.
void InitializeOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        VFoundation::VHostArchitecture::VCPUInfo::InitializeClass();
        VFoundation::VAccelerate::Initialize();
        VDSP::InitializeLibrary();
        VAudio::InitializeLibrary();
    });
}

// Noise under a 1 kHz tone, stereo: every bin busy.
VFoundation::VObjectRef<AudioFile> ToneFile()
{
    auto sound = VFoundation::MakeRef<VAudio::VSound>();
    sound->Init(VAudio::VAudioBuffer::kAudioFormatFloat, 32, kFrames, 2, kRate);
    VFoundation::VObjectRef<VAudio::VAudioBuffer> buffer = sound->GetAudioBuffer();
    // The fixed seed gives the same noise on every run, so figures from two runs compare like with
    // like. The generator runs on from one channel to the next, which makes the noise differ
    // between left and right.
    std::mt19937 generator(7);
    std::uniform_real_distribution<float> uniform(-0.1f, 0.1f);
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned f = 0; f < kFrames; ++f)
            buffer->SetNormalizedSample(static_cast<int>(c), static_cast<int>(f),
                                        0.4f * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * f / kRate)) +
                                            uniform(generator));
    auto file = AudioFile::NewTyped();
    file->SetSource(VFoundation::SString("/memory/Tone.wav"), std::move(sound));
    return file;
}

// The kit's own input: the tone, read in place of a voice.
struct ToneSource
{
    const float* data[2] = {};
    long position = 0;

    static long Read(float** channels, long frames, void* user)
    {
        auto& s = *static_cast<ToneSource*>(user);
        for (long i = 0; i < frames; ++i)
        {
            // The wrap is taken per frame, so a read may cross the end of the file: from position
            // 479990, i = 15 gives 480005 % 480000 = 5.
            const long at = (s.position + i) % static_cast<long>(kFrames);
            channels[0][i] = s.data[0][at];
            channels[1][i] = s.data[1][at];
        }
        s.position += frames;
        // Reports the full count each time, so the engine never sees an end of input and can run
        // for as many iterations as the benchmark asks.
        return frames;
    }
};

// The reference taken here ends with the function while the raw channel pointers live on in the
// result. The callers keep their file in a static, which holds the samples in place for the whole
// process.
ToneSource SourceOf(const AudioFile& file)
{
    ToneSource source;
    VFoundation::VObjectRef<VAudio::VAudioBuffer> buffer = file.GetAudioBuffer();
    source.data[0] = buffer->MutableChanDataAsFloat32s(0);
    source.data[1] = buffer->MutableChanDataAsFloat32s(1);
    return source;
}

void SetPerSampleCounters(benchmark::State& state, double samplesPerIteration, uint64_t allocations)
{
    // The rate flag multiplies by the iterations and divides by the elapsed time, and the invert
    // flag turns samples per second into seconds per sample. An iteration of 32 samples that takes
    // 640 ns thus shows as 20 ns.
    state.counters["voice-sample"] = benchmark::Counter(
        samplesPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // A total over the measured loop, not a figure per iteration.
    state.counters["allocations"] = static_cast<double>(allocations);
}

// The kit alone: one engine per run, steady state.
void StretchKit(benchmark::State& state)
{
    InitializeOnce();
    // Static, so that repeated entries and the different engine arguments share one file and the
    // ten seconds of noise are generated once for this function.
    static VFoundation::VObjectRef<AudioFile> file = ToneFile();
    ToneSource source = SourceOf(*file);
    // The engine keeps the address of the local source for its callback, so it must be destroyed
    // before the function returns, as the last line does.
    DiracHandle engine = DiracCreate(state.range(0), 2, &ToneSource::Read, &source, kRate);
    if (!engine)
    {
        state.SkipWithError("no engine");
        return;
    }
    DiracSetProperty(kDiracPropertyTimeFactor, engine, kTimeFactor);
    DiracSetProperty(kDiracPropertyPitchFactor, engine, kPitchFactor);
    std::vector<float> left(32), right(32);
    float* channels[2] = {left.data(), right.data()};
    // 200 blocks of 32 make 6400 output samples, about 133 ms, which puts the start-up work
    // outside the timing.
    for (int i = 0; i < 200; ++i) DiracProcess(channels, 32, engine);
    uint64_t allocations = 0;
    {
        // Opened after the engine, the buffers and the warm-up, so their allocations stay out of
        // the count. The total is read inside the scope, before the counter goes.
        TorvaTest::AllocationCounter counter;
        VDSP::ScopedAudioFloatingPoint guard;
        for (auto _ : state)
        {
            DiracProcess(channels, 32, engine);
            // Makes the output count as used, so the optimizer cannot treat the rendered samples
            // as dead.
            benchmark::DoNotOptimize(left[0]);
        }
        allocations = counter.Allocations();
    }
    SetPerSampleCounters(state, 32.0, allocations);
    DiracDestroy(engine);
}

// A freshly reset stretcher: the note-start burst. Each iteration is one
// note start and its first 16 sub-blocks; "worst" is the slowest sub-block
// seen over the run.
void StretchNoteStart(benchmark::State& state)
{
    InitializeOnce();
    static VFoundation::VObjectRef<AudioFile> file = ToneFile();
    ToneSource source = SourceOf(*file);
    DiracHandle engine = DiracCreate(state.range(0), 2, &ToneSource::Read, &source, kRate);
    if (!engine)
    {
        state.SkipWithError("no engine");
        return;
    }
    std::vector<float> left(32), right(32);
    float* channels[2] = {left.data(), right.data()};
    double worst = 0.0;
    uint64_t allocations = 0;
    {
        TorvaTest::AllocationCounter counter;
        VDSP::ScopedAudioFloatingPoint guard;
        for (auto _ : state)
        {
            // The reset and both properties fall inside the iteration's time but outside the clock
            // around each block, so "worst" holds rendering alone. The source is not rewound: each
            // note start reads on from where the last one stopped.
            DiracReset(engine);
            DiracSetProperty(kDiracPropertyTimeFactor, engine, kTimeFactor);
            DiracSetProperty(kDiracPropertyPitchFactor, engine, kPitchFactor);
            // 16 sub-blocks are 512 samples, about 10.7 ms of output.
            for (int block = 0; block < 16; ++block)
            {
                const auto begin = std::chrono::steady_clock::now();
                DiracProcess(channels, 32, engine);
                const double seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
                worst = std::max(worst, seconds);
            }
            benchmark::DoNotOptimize(left[0]);
        }
        allocations = counter.Allocations();
    }
    state.counters["worst-sub-block-us"] = worst * 1e6;
    // The time in which a sub-block must be done to keep up: 32 / 48000 s is about 667 us, the
    // yardstick for the worst one.
    state.counters["sub-block-period-us"] = 32.0 / kRate * 1e6;
    state.counters["allocations"] = static_cast<double>(allocations);
    DiracDestroy(engine);
}

// Voices on one layer of a real engine, driven as the manager drives them.
struct VoiceBench
{
    // Members are destroyed in reverse order, so the voices let go before the owner, delegate and
    // engine they were given pointers to. Keep the voices declared after those three.
    VFoundation::VObjectRef<Engine> engine = VFoundation::MakeRef<Engine>(0, nullptr, nullptr);
    FakeVoiceDelegate delegate;
    FakeVoiceOwner owner;
    Step step;
    std::vector<VFoundation::VObjectRef<TorvaVoice>> voices;
    // Runs parallel to voices: layers[v] is the layer voice v plays. The pointers do not own; the
    // layers live in the engine's pads.
    std::vector<Layer*> layers;

    // Puts a new layer in slot 0 of the pad and returns the one the pad now holds. Use a different
    // pad for each layer: a second call for the same pad would replace a layer that earlier voices
    // still point to.
    Layer& AddLayer(unsigned pad, const VFoundation::VObjectRef<AudioFile>& file)
    {
        auto layerRef = VFoundation::MakeRef<Layer>(0, pad, 0, nullptr, nullptr);
        VFoundation::VObjectRef<Layer> old;
        engine->GetPadPtr(pad)->SwapLayer(0, layerRef, old);
        Layer& layer = *engine->GetPadPtr(pad)->GetLayerPtr(0);
        layer.SetAudioFile(file, true);
        // Covers the whole of the generated tone. A file of another length needs its markers set
        // again after this call, as StretchFileSideBySide does.
        layer.GetStartEndMarkers().Initialize(0, kFrames);
        layer.SetLayerParameter(Layer::AmpEnvAttack, 0.0f, Defines::ActualParameter);
        layer.SetLayerParameter(Layer::AmpEnvSustain, 1.0f, Defines::ActualParameter);
        layer.SetLayerParameter(Layer::AmpEnvHold, 1.0f, Defines::ActualParameter);
        return layer;
    }

    static void Stretch(Layer& layer, int option)
    {
        layer.SetLayerParameter(Layer::TimestretchActive, 1.0f, Defines::ActualParameter);
        layer.SetLayerParameter(Layer::TimestretchMode, option == Layer::Fast ? 1.0f : 0.0f, Defines::ActualParameter);
        // The parameter runs from 0 to 1 over factors from -6 to 8, so 1.25 becomes 7.25 / 14,
        // about 0.518.
        layer.SetLayerParameter(Layer::TimestretchAmount, static_cast<float>((kTimeFactor + 6.0) / 14.0),
                                Defines::ActualParameter);
        // 0.5 is no transposition and the full range spans 24 semitones, so +2 lands at about
        // 0.583. This must agree with kPitchFactor, or the voice and the directly driven library
        // would no longer do the same work.
        layer.SetLayerParameter(Layer::CoarseTune, 0.5f + 2.0f / 24.0f, Defines::ActualParameter);
    }

    void AddVoices(int count, bool timeStretch, Layer& layer)
    {
        delegate.m_engine = engine.get();
        for (int v = 0; v < count; ++v)
        {
            auto voice = VFoundation::MakeRef<TorvaVoice>(timeStretch);
            voice->SetOwner(&owner);
            voice->SetVoiceDelegate(&delegate);
            voice->SetSampleRate(kRate);
            if (timeStretch)
                for (int which : {0, 1}) voice->PrepareTimeStretch(which);
            voice->SetBlockSize(32);
            voices.push_back(voice);
            layers.push_back(&layer);
        }
    }

    // Begins a note on voice v from its layer's own file and pad, so the layer must have its audio
    // file by then. Render uses it as well, to restart a voice that has finished.
    void Start(size_t v)
    {
        Layer* layer = layers[v];
        voices[v]->Initialize(step, layer, layer->GetAudioFilePtr(), 0.0, 0.0, 0, static_cast<int>(layer->GetPadIndex()),
                              0, -1, 0, false, 127, 1e12, 0.0);
    }

    // Renders one sub-block of all voices into the delegate's buffers 7 and 8, which are cleared
    // first so that nothing of the previous block remains. The block must not exceed the 32
    // samples the voices were sized for in AddVoices.
    void Render(int block)
    {
        float* bus[2] = {delegate.GetTemporaryAudioBuffer(7), delegate.GetTemporaryAudioBuffer(8)};
        for (float* b : bus) std::fill(b, b + block, 0.0f);
        for (size_t v = 0; v < voices.size(); ++v)
        {
            TorvaVoice& voice = *voices[v];
            // Keeps the load constant however long the benchmark runs. Ten seconds of tone at
            // factor 1.25 last 12.5 s, or 18750 sub-blocks, after which the voice would fall
            // silent and cost next to nothing.
            if (voice.GetVoiceState() != TorvaVoice::kPlaying && voice.GetVoiceState() != TorvaVoice::kPendingStart)
                Start(v);
            voice.Process(0, block, nullptr);
        }
        benchmark::DoNotOptimize(bus[0][0]);
    }
};

// One whole time-stretch voice, steady state, for each option.
void StretchVoice(benchmark::State& state)
{
    InitializeOnce();
    static VFoundation::VObjectRef<AudioFile> file = ToneFile();
    VoiceBench bench;
    Layer& layer = bench.AddLayer(0, file);
    VoiceBench::Stretch(layer, static_cast<int>(state.range(0)));
    bench.AddVoices(1, true, layer);
    bench.Start(0);
    for (int i = 0; i < 200; ++i) bench.Render(32);
    // Asked after the warm-up, once the voice has really rendered. Without this check a voice
    // playing the file plainly would be reported as a very cheap stretch.
    if (!bench.voices[0]->UsesTimeStretch())
    {
        state.SkipWithError("the voice does not stretch");
        return;
    }
    uint64_t allocations = 0;
    {
        TorvaTest::AllocationCounter counter;
        VDSP::ScopedAudioFloatingPoint guard;
        for (auto _ : state) bench.Render(32);
        allocations = counter.Allocations();
    }
    SetPerSampleCounters(state, 32.0, allocations);
}

// The floor under StretchVoice: the stretcher library itself, made with the
// options the voice's engine gets for each option, at the ratio that engine
// runs (time x pitch), fed the tone as it asks and read 32 frames at a time.
// What the voice costs beyond this is its own: the pitch resample, the read
// and the voice's per-chunk work.
void StretchEngineDirect(benchmark::State& state)
{
    InitializeOnce();
    static VFoundation::VObjectRef<AudioFile> file = ToneFile();
    ToneSource source = SourceOf(*file);
    int options = 0;
    // Takes the options from the same function the kit offers, so the floor follows any change to
    // them. Every option other than Fast is treated as the default engine.
    if (!TimeStretch::StretcherOptions(state.range(0) == Layer::Fast ? kDiracEngineFast : kDiracEngineDefault,
                                       options))
    {
        state.SkipWithError("no options");
        return;
    }
    RubberBand::RubberBandStretcher stretcher(static_cast<size_t>(kRate), 2,
                                              static_cast<RubberBand::RubberBandStretcher::Options>(options));
    stretcher.setMaxProcessSize(kDiracMaxBlock);
    // The product is about 1.403. Stretching by that and then reading 1.1225 times faster gives +2
    // semitones at 1.25 times the length; the second step is not done here, so the output keeps
    // the tone's own pitch.
    stretcher.setTimeRatio(kTimeFactor * kPitchFactor);
    std::vector<float> inLeft(kDiracMaxBlock), inRight(kDiracMaxBlock), left(32), right(32);
    float* input[2] = {inLeft.data(), inRight.data()};
    float* channels[2] = {left.data(), right.data()};
    const auto render = [&] {
        // One call may feed the library several times or not at all, depending on how much output
        // is still waiting from earlier input.
        while (stretcher.available() < 32)
        {
            // The library may ask for zero frames while it still has too few to give, and the
            // lower bound of 1 keeps the loop moving. The upper bound keeps the read inside the
            // input buffers and within the size announced by setMaxProcessSize.
            const long want = std::clamp(static_cast<long>(stretcher.getSamplesRequired()), 1L,
                                         static_cast<long>(kDiracMaxBlock));
            ToneSource::Read(input, want, &source);
            // The last argument marks the final chunk; it stays false because the stream has no
            // end.
            stretcher.process(input, static_cast<size_t>(want), false);
        }
        stretcher.retrieve(channels, 32);
    };
    for (int i = 0; i < 200; ++i) render();
    uint64_t allocations = 0;
    {
        TorvaTest::AllocationCounter counter;
        VDSP::ScopedAudioFloatingPoint guard;
        for (auto _ : state)
        {
            render();
            benchmark::DoNotOptimize(left[0]);
        }
        allocations = counter.Allocations();
    }
    SetPerSampleCounters(state, 32.0, allocations);
}

// 128 filtered voices and 16 stretched ones (Default) in 256-sample blocks
// of 32-sample sub-blocks; "max-block" is the slowest block, against the
// period of 5.33 ms.
void FilteredAndStretchedVoices(benchmark::State& state)
{
    InitializeOnce();
    static VFoundation::VObjectRef<AudioFile> file = ToneFile();
    VoiceBench bench;
    Layer& plain = bench.AddLayer(0, file);
    plain.SetLayerParameter(Layer::FilterActive, 1.0f, Defines::ActualParameter);
    plain.SetLayerParameter(Layer::FilterCutoff, 0.6f, Defines::ActualParameter);
    plain.SetLayerParameter(Layer::FilterResonance, 0.5f, Defines::ActualParameter);
    // Three semitones up is a read rate of about 1.19, so these voices do not simply copy the
    // file's frames.
    plain.SetLayerParameter(Layer::CoarseTune, 0.5f + 3.0f / 24.0f, Defines::ActualParameter);
    // On its own pad, so the reference to the plain layer stays good.
    Layer& stretched = bench.AddLayer(1, file);
    VoiceBench::Stretch(stretched, Layer::Default);
    bench.AddVoices(128, false, plain);
    bench.AddVoices(16, true, stretched);
    for (size_t v = 0; v < bench.voices.size(); ++v) bench.Start(v);
    for (int i = 0; i < 64; ++i) bench.Render(32);
    double worst = 0.0;
    uint64_t allocations = 0;
    {
        TorvaTest::AllocationCounter counter;
        VDSP::ScopedAudioFloatingPoint guard;
        for (auto _ : state)
        {
            const auto begin = std::chrono::steady_clock::now();
            // Eight sub-blocks of 32 make the 256-sample block, and the clock covers all 144
            // voices for the whole of it.
            for (int sub = 0; sub < 8; ++sub) bench.Render(32);
            worst = std::max(worst, std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        }
        allocations = counter.Allocations();
    }
    const double period = 256.0 / kRate;
    // A slowest block of 2.4 ms reads as 45; 100 or more means that block took longer than it
    // lasts.
    state.counters["max-block-of-period-%"] = 100.0 * worst / period;
    state.counters["allocations"] = static_cast<double>(allocations);
}

// Side by side with an outside tool (scripts/bench): the file named by
// TORVA_STRETCH_IN through a time-stretch voice at time factor 1.25 and +2
// semitones, written as a 32-bit float WAV to TORVA_STRETCH_OUT; "wall" is
// the render's time per second of output. Skipped without the variables.
void StretchFileSideBySide(benchmark::State& state)
{
    const char* in = std::getenv("TORVA_STRETCH_IN");
    const char* out = std::getenv("TORVA_STRETCH_OUT");
    if (!in || !out)
    {
        state.SkipWithError("TORVA_STRETCH_IN and TORVA_STRETCH_OUT name the files");
        return;
    }
    InitializeOnce();
    AudioFileManager manager;
    VFoundation::VObjectRef<AudioFile> file = manager.LoadSample(VFoundation::SString(in), false, false);
    if (!file || !file->HasAudioBuffer())
    {
        state.SkipWithError("the input does not load");
        return;
    }
    VoiceBench bench;
    Layer& layer = bench.AddLayer(0, file);
    // Replaces the range AddLayer set for the generated tone with this file's own length.
    layer.GetStartEndMarkers().Initialize(0, file->GetNumberOfFrames());
    VoiceBench::Stretch(layer, Layer::Default);
    bench.AddVoices(1, true, layer);
    // The output length follows the file's duration, not its frame count, as the render is at
    // kRate whatever rate the file has: 88200 frames at 44100 Hz are 2 s, which become 2.5 s, or
    // 120000 frames.
    const auto frames = static_cast<size_t>(file->GetNumberOfFrames() / file->GetSampleRate() * kTimeFactor * kRate);
    std::vector<float> interleaved(frames * 2);
    double seconds = 0.0;
    for (auto _ : state)
    {
        bench.Start(0);
        const auto begin = std::chrono::steady_clock::now();
        float* bus[2] = {bench.delegate.GetTemporaryAudioBuffer(7), bench.delegate.GetTemporaryAudioBuffer(8)};
        for (size_t done = 0; done < frames; done += 32)
        {
            // The last block is cut to what is left, so the copy ends exactly at the end of the
            // interleaved buffer.
            const auto n = static_cast<int>(std::min<size_t>(32, frames - done));
            bench.Render(n);
            for (int i = 0; i < n; ++i)
            {
                interleaved[2 * (done + static_cast<size_t>(i))] = bus[0][i];
                interleaved[2 * (done + static_cast<size_t>(i)) + 1] = bus[1][i];
            }
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    state.counters["wall-per-output-second-ms"] = 1000.0 * seconds / (static_cast<double>(frames) / kRate);
    FILE* f = std::fopen(out, "wb");
    if (!f) return;
    // Writes the bytes in the host's order. WAV fields are little-endian, so the header relies on
    // a little-endian machine.
    const auto put32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    const auto put16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    const auto bytes = static_cast<uint32_t>(interleaved.size() * sizeof(float));
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36, plus the samples.
    put32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    // A format chunk of 16 bytes follows: type 3 for IEEE float, two channels, the rate, 384000
    // bytes a second, 8 bytes a stereo frame and 32 bits a sample. The order and widths are fixed
    // by the format.
    put32(16);
    put16(3);
    put16(2);
    put32(static_cast<uint32_t>(kRate));
    put32(static_cast<uint32_t>(kRate) * 8);
    put16(8);
    put16(32);
    std::fwrite("data", 1, 4, f);
    put32(bytes);
    std::fwrite(interleaved.data(), 1, bytes, f);
    std::fclose(f);
}

} // namespace

// Held to one iteration, since each one renders the whole file.
BENCHMARK(StretchFileSideBySide)->Iterations(1);
// The argument is the kit's engine number, which the function reads as state.range(0) and passes
// to DiracCreate.
BENCHMARK(StretchKit)->ArgName("engine")->Arg(kDiracEngineDefault)->Arg(kDiracEngineFast)->Arg(TimeStretch::kFinerEngine);
BENCHMARK(StretchNoteStart)->ArgName("engine")->Arg(kDiracEngineDefault)->Arg(kDiracEngineFast)->Arg(TimeStretch::kFinerEngine);
BENCHMARK(StretchVoice)->ArgName("option")->Arg(Layer::Default)->Arg(Layer::Fast);
// Same arguments as StretchVoice, so the two results can be set against each other option by
// option.
BENCHMARK(StretchEngineDirect)->ArgName("option")->Arg(Layer::Default)->Arg(Layer::Fast);
BENCHMARK(FilteredAndStretchedVoices)->Unit(benchmark::kMillisecond);
