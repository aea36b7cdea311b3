// The sample read of one voice: 4-point interpolation, direction, loops and
// their crossfades, the near-end fade and end, region modulation, the
// 12-bit read and files that are short, mono, empty or gone.

#include "VoicePlaybackTestSupport.h"

#include "MixableObject.h"
#include "SP1200Model.h"
#include "VAccelerate.h"
#include "VoiceSampleRead.h"
#include "FloatingPointRounding.h"
#include "ScopedRealtimeCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>

using namespace VoicePlaybackTest;

namespace {

// The attack of the flat envelope needs three samples to reach 1.
constexpr int kSettled = 3;

class VoicePlayback : public VoiceRig
{
protected:
    // A ramp file (frame i = i / 10000) in the layer, played flat.
    void LoadRamp(int frames, int channels = 1)
    {
        Load(MakeFloatWav("ramp.wav", Ramp(frames, 10000.0f), channels));
        FlatEnvelope();
    }

    // The frame an output sample shows, for a ramp file at unity gain.
    int FrameAt(int i) const { return static_cast<int>(std::lround(m_left[static_cast<size_t>(i)] * 10000.0f)); }

    void Loop(unsigned start, unsigned end, float time = 0.0f)
    {
        GetLayer().SetLayerPlaybackMode(Layer::Looping);
        GetLayer().GetLoopMarkers().Initialize(start, end);
        Set(Layer::XFadeLoopTime, time);
    }
};

// Third-order Hermite with the previous output's frame in place of the point
// before y0, as a plain double model.
double HermiteModel(double yp, double y0, double y1, double y2, double t)
{
    const double c0 = y0, c1 = 0.5 * (y1 - yp), c2 = yp - 2.5 * y0 + 2.0 * y1 - 0.5 * y2;
    const double c3 = 0.5 * (y2 - yp) + 1.5 * (y0 - y1);
    return ((c3 * t + c2) * t + c1) * t + c0;
}

} // namespace

TEST_F(VoicePlayback, FourPointReadMatchesTheScalarModelInBothDirections)
{
    std::vector<float> wave(4000);
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = 0.8f * std::sin(0.05f * static_cast<float>(i));
    // A 44.1 kHz file at 32768 Hz reads at fractional positions.
    Load(MakeFloatWav("sine44.wav", wave, 1, 44100));
    FlatEnvelope();
    for (bool reversed : {false, true})
    {
        SCOPED_TRACE(reversed ? "reversed" : "forward");
        GetLayer().SetReversed(reversed);
        Start();
        Render(600);
        const VoicePlaybackInfo& info = m_voice->GetPlaybackInfo();
        const double increment = info.m_increment;
        EXPECT_NEAR(increment, 44100.0 / 32768.0, 1e-9);
        const auto last = static_cast<long>(wave.size() - 1);
        double position = reversed ? static_cast<double>(last - 1) : 0.0;
        double previous = 0.0;
        for (int i = 0; i < 600; ++i)
        {
            const auto f = static_cast<long>(std::floor(position));
            const double t = position - static_cast<double>(f);
            const auto at = [&](long k) { return static_cast<double>(wave[static_cast<size_t>(k)]); };
            const double expected = reversed
                                        ? HermiteModel(previous, at(f), at(std::max(f - 1, 0L)), at(std::max(f - 2, 0L)), t)
                                        : HermiteModel(previous, at(f), at((f + 1) % (last + 1)), at((f + 2) % (last + 1)), t);
            if (i >= kSettled) { ASSERT_NEAR(m_left[static_cast<size_t>(i)], expected, 2e-6) << "sample " << i; }
            previous = at(f);
            position += reversed ? -increment : increment;
        }
    }
}

// The runs of plain reads between loop points, fades and the end give the
// bits of the sample-by-sample read, in the scalar and the 4-lane kernel:
// mono and stereo, both directions, loops plain and alternating with their
// crossfades, pitched up and down, one-sample and odd sub-blocks; unpitched
// (the file at the voice's rate) through zeros of both signs, denormals and
// a value too large for the copy, in every rounding direction the audio
// block may run under.
TEST_F(VoicePlayback, EveryReadKernelGivesTheReferenceBits)
{
    std::vector<float> wave(3000);
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = 0.6f * std::sin(0.031f * static_cast<float>(i)) + 0.3f * std::sin(0.57f * static_cast<float>(i));
    // Zeros whose Hermite sum carries either sign, runs of silence, denormals.
    std::vector<float> edgy = wave;
    for (size_t i = 5; i < edgy.size(); i += 37) edgy[i] = (i / 37) % 2 ? -0.0f : 0.0f;
    for (size_t i = 400; i < 480; ++i) edgy[i] = i < 440 ? 0.0f : -0.0f;
    for (size_t i = 1500; i < 1520; ++i) edgy[i] = (i % 2 ? -1.0f : 1.0f) * 1e-40f;
    std::vector<float> wild = edgy;
    wild[1777] = 3e38f;
    struct Case
    {
        const char* name;
        int channels;
        bool reversed, looping, alternate;
        float coarse; // semitones
        int block;
        int file;
    };
    const Case cases[] = {
        {"mono forward", 1, false, false, false, 0.0f, 32, 0},
        {"stereo forward up", 2, false, false, false, 7.0f, 32, 0},
        {"stereo reversed down", 2, true, false, false, -5.0f, 32, 0},
        {"mono loop crossfade", 1, false, true, false, 3.0f, 32, 0},
        {"stereo alternate loop", 2, false, true, true, 0.0f, 13, 0},
        {"stereo reversed loop", 2, true, true, false, 2.0f, 1, 0},
        {"mono reversed alternate", 1, true, true, true, -3.0f, 32, 0},
        {"unpitched mono", 1, false, false, false, 0.0f, 32, 1},
        {"unpitched stereo odd blocks", 2, false, false, false, 0.0f, 13, 1},
        {"unpitched stereo loop crossfade", 2, false, true, false, 0.0f, 32, 1},
        {"unpitched stereo alternate loop", 2, false, true, true, 0.0f, 32, 1},
        {"unpitched stereo reversed", 2, true, false, false, 0.0f, 32, 1},
        {"unpitched mono past a huge value", 1, false, false, false, 0.0f, 32, 2},
        {"unpitched stereo past a huge value", 2, false, false, false, 0.0f, 7, 2},
    };
    const std::string files[3][2] = {
        {MakeFloatWav("kernel-mono.wav", wave, 1, 44100), MakeFloatWav("kernel-stereo.wav", wave, 2, 44100)},
        {MakeFloatWav("kernel-edgy-mono.wav", edgy, 1), MakeFloatWav("kernel-edgy-stereo.wav", edgy, 2)},
        {MakeFloatWav("kernel-wild-mono.wav", wild, 1), MakeFloatWav("kernel-wild-stereo.wav", wild, 2)},
    };
    for (const Case& c : cases)
        for (int direction : {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO})
        {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(direction);
            if (c.file == 0 && direction != FE_TONEAREST) continue;
            VDSP::ScopedAudioFloatingPoint floatingPoint(direction);
            std::vector<float> reference[2];
            int referenceLength = 0;
            const struct
            {
                VoiceSampleRead::Kernel kernel;
                uint32_t set; // the accelerated kernels' set: 1 AVX, 8 lanes
                const char* name;
            } kernels[] = {{VoiceSampleRead::Kernel::kReference, 0, "reference"},
                           {VoiceSampleRead::Kernel::kScalar, 0, "scalar"},
                           {VoiceSampleRead::Kernel::kVector, 0, "4 lanes"},
                           {VoiceSampleRead::Kernel::kVector, 1, "8 lanes"}};
            for (const auto& [kernel, set, name] : kernels)
            {
                VoiceSampleRead::SelectKernel(kernel);
                // Where the processor lacks AVX the last row repeats the 4 lanes.
                VFoundation::VAccelerate::SelectInstructionSetForTesting(set);
                Load(files[c.file][c.channels - 1]);
                FlatEnvelope();
                GetLayer().SetReversed(c.reversed);
                Set(Layer::CoarseTune, 0.5f + c.coarse / 24.0f);
                if (c.looping)
                {
                    GetLayer().SetLayerPlaybackMode(Layer::Looping);
                    GetLayer().GetLoopMarkers().Initialize(900, 2100);
                    Set(Layer::XFadeLoopTime, 0.2f);
                    Set(Layer::AltLoopMode, c.alternate ? 1.0f : 0.0f);
                }
                Start();
                const int length = RenderUntilEnd(c.looping ? 9000 : 6000, c.block);
                if (c.file != 0) { EXPECT_EQ(m_voice->GetPlaybackInfo().m_increment, 1.0); }
                if (kernel == VoiceSampleRead::Kernel::kReference)
                {
                    reference[0] = m_left;
                    reference[1] = m_right;
                    referenceLength = length;
                    EXPECT_GT(length, 1000);
                    continue;
                }
                SCOPED_TRACE(name);
                EXPECT_EQ(length, referenceLength);
                ASSERT_EQ(m_left.size(), reference[0].size());
                EXPECT_EQ(std::memcmp(m_left.data(), reference[0].data(), m_left.size() * sizeof(float)), 0);
                EXPECT_EQ(std::memcmp(m_right.data(), reference[1].data(), m_right.size() * sizeof(float)), 0);
            }
        }
    VoiceSampleRead::SelectKernel(VoiceSampleRead::Kernel::kVector);
    VFoundation::VAccelerate::Initialize();
}

// What the voice adds into the bus after its read, and the peaks it keeps
// for it, hold the reference read's bits with the vector kernel whatever
// stands between the read and that add (a gain ramp, a pan, a filter, a
// cut) or fires inside a sub-block (a loop point, the near-end fade every
// note here ends with), pitched and not, odd sub-blocks, past a huge value.
TEST_F(VoicePlayback, TheBusAndItsPeaksKeepTheReferenceBitsThroughMixFilterAndCut)
{
    std::vector<float> wave(2500);
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = i % 41 == 0 ? -0.0f : 0.7f * std::sin(0.037f * static_cast<float>(i) + 0.4f);
    for (size_t i = 700; i < 760; ++i) wave[i] = 0.0f;
    std::vector<float> wild = wave;
    wild[1203] = 3e38f;
    enum Edit { kNone, kGainRamp, kPan, kFilter, kCut, kLoop };
    struct Case
    {
        const char* name;
        int channels;
        int rate; // the file's; the voice renders at kRate
        bool reversed;
        Edit edit; // from sample 200 on
        int block;
        bool huge;
    };
    const Case cases[] = {
        {"stereo unpitched", 2, kRate, false, kNone, 32, false},
        {"mono unpitched", 1, kRate, false, kNone, 32, false},
        {"stereo pitched reversed", 2, 44100, true, kNone, 32, false},
        {"mono pitched odd blocks", 1, 44100, false, kNone, 13, false},
        {"stereo unpitched odd blocks past a huge value", 2, kRate, false, kNone, 7, true},
        {"mono unpitched past a huge value", 1, kRate, false, kNone, 32, true},
        {"stereo gain ramp", 2, kRate, false, kGainRamp, 32, false},
        {"mono gain ramp", 1, 44100, false, kGainRamp, 32, false},
        {"mono pan", 1, kRate, false, kPan, 32, false},
        {"stereo pan", 2, kRate, false, kPan, 32, false},
        {"mono filter", 1, 44100, false, kFilter, 32, false},
        {"stereo filter", 2, kRate, false, kFilter, 32, false},
        {"stereo cut", 2, 44100, false, kCut, 32, false},
        {"mono loop point inside a sub-block", 1, kRate, false, kLoop, 32, false},
        {"stereo reversed loop", 2, 44100, true, kLoop, 32, false},
    };
    for (const Case& c : cases)
        for (bool peaks : {false, true})
        {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(peaks ? "peaks" : "no peaks");
            VDSP::ScopedAudioFloatingPoint floatingPoint(FE_DOWNWARD);
            const std::string file = MakeFloatWav("bus-bits.wav", c.huge ? wild : wave, c.channels, c.rate);
            std::vector<float> out[2][2];
            float peak[2][2] = {};
            for (int k = 0; k < 2; ++k)
            {
                VoiceSampleRead::SelectKernel(k == 0 ? VoiceSampleRead::Kernel::kReference
                                                     : VoiceSampleRead::Kernel::kVector);
                // A fresh layer and voice: the edits below outlast a render.
                NewVoice();
                NewLayer();
                Load(file);
                FlatEnvelope();
                GetLayer().SetReversed(c.reversed);
                if (c.edit == kLoop)
                {
                    // Loop points off the 32-sample grid, with a crossfade.
                    GetLayer().SetLayerPlaybackMode(Layer::Looping);
                    GetLayer().GetLoopMarkers().Initialize(517, 1405);
                    Set(Layer::XFadeLoopTime, 0.1f);
                }
                Start();
                m_voice->SetDirectOutput(nullptr, nullptr, peaks);
                Render(200, c.block);
                out[k][0] = m_left;
                out[k][1] = m_right;
                if (c.edit == kGainRamp) Set(Layer::VoiceGain, 0.6f);
                if (c.edit == kPan) Set(Layer::VoicePan, 0.2f);
                if (c.edit == kFilter) Set(Layer::FilterActive, 1.0f);
                if (c.edit == kCut)
                {
                    TorvaTest::ScopedRealtimeCheck check("TorvaVoice::DoStartCutPhase");
                    m_voice->DoStartCutPhase(300.0, 5);
                }
                const int length = RenderUntilEnd(c.edit == kLoop ? 6000 : 4000, c.block);
                if (c.edit != kLoop) { EXPECT_LT(length, 4000); }
                for (int ch = 0; ch < 2; ++ch)
                {
                    const std::vector<float>& rest = ch == 0 ? m_left : m_right;
                    out[k][ch].insert(out[k][ch].end(), rest.begin(), rest.end());
                    peak[k][ch] = m_voice->GetDirectPeak(ch);
                }
            }
            for (int ch = 0; ch < 2; ++ch)
            {
                ASSERT_EQ(out[1][ch].size(), out[0][ch].size());
                EXPECT_EQ(std::memcmp(out[1][ch].data(), out[0][ch].data(), out[0][ch].size() * sizeof(float)), 0) << ch;
                EXPECT_EQ(std::memcmp(&peak[1][ch], &peak[0][ch], sizeof(float)), 0) << ch;
            }
            if (peaks) { EXPECT_GT(peak[0][0], 0.1f); }
        }
    VoiceSampleRead::SelectKernel(VoiceSampleRead::Kernel::kVector);
}

// A tuning edit mid-note moves an untuned voice off whole positions and
// back to step 1 at a fraction: each kernel still gives the sample-by-sample
// bits through both changes, rounding down as the audio block does.
TEST_F(VoicePlayback, TuningEditsMidNoteKeepTheReferenceBits)
{
    std::vector<float> wave(6000);
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = i % 9 == 0 ? -0.0f : 0.5f * std::sin(0.043f * static_cast<float>(i));
    const std::string file = MakeFloatWav("tuning-edits.wav", wave, 2);
    VDSP::ScopedAudioFloatingPoint floatingPoint(FE_DOWNWARD);
    std::vector<float> reference[2];
    for (auto kernel : {VoiceSampleRead::Kernel::kReference, VoiceSampleRead::Kernel::kScalar,
                        VoiceSampleRead::Kernel::kVector})
    {
        VoiceSampleRead::SelectKernel(kernel);
        Load(file);
        FlatEnvelope();
        Set(Layer::CoarseTune, 0.5f);
        Start();
        std::vector<float> left, right;
        for (float coarse : {0.0f, 5.0f, 0.0f})
        {
            Set(Layer::CoarseTune, 0.5f + coarse / 24.0f);
            Render(700);
            left.insert(left.end(), m_left.begin(), m_left.end());
            right.insert(right.end(), m_right.begin(), m_right.end());
        }
        if (kernel == VoiceSampleRead::Kernel::kReference)
        {
            reference[0] = left;
            reference[1] = right;
            continue;
        }
        SCOPED_TRACE(kernel == VoiceSampleRead::Kernel::kScalar ? "scalar" : "vector");
        ASSERT_EQ(left.size(), reference[0].size());
        EXPECT_EQ(std::memcmp(left.data(), reference[0].data(), left.size() * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(right.data(), reference[1].data(), right.size() * sizeof(float)), 0);
    }
    VoiceSampleRead::SelectKernel(VoiceSampleRead::Kernel::kVector);
}

// The read writes every sample it plays and clears the rest itself: over a
// scratch full of another voice's leftovers each road gives the bits it gives
// over a clean one, through a sub-block that ends the region, loop wraps
// with their crossfades, a panned mono voice, the 12-bit read and a file
// that vanishes mid-note.
TEST_F(VoicePlayback, EverySampleIsWrittenOverWhateverTheScratchHeld)
{
    std::vector<float> wave(2000);
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = 0.7f * std::sin(0.037f * static_cast<float>(i));
    const std::string files[2] = {MakeFloatWav("dirty-mono.wav", wave, 1), MakeFloatWav("dirty-stereo.wav", wave, 2)};
    struct Case
    {
        const char* name;
        int channels;
        float coarse; // semitones
        bool reversed, looping, alternate, panned, vintage, vanish;
        int block;
        unsigned regionEnd; // 0: the file's end
    };
    // Inside the file a read fast enough passes the region's end before its
    // fade is over, and the rest of that sub-block is not read.
    const Case cases[] = {
        {"unpitched mono to the end", 1, 0.0f, false, false, false, false, false, false, 32, 0},
        {"pitched stereo to the file's end", 2, 3.0f, false, false, false, false, false, false, 32, 0},
        {"octave up stereo past the region end", 2, 12.0f, false, false, false, false, false, false, 32, 1500},
        {"reversed stereo odd blocks", 2, -2.0f, true, false, false, false, false, false, 13, 0},
        {"stereo loop crossfade", 2, 0.0f, false, true, false, false, false, false, 32, 0},
        {"mono alternate loop panned", 1, 5.0f, false, true, true, true, false, false, 32, 0},
        {"12-bit stereo", 2, 0.0f, false, false, false, false, true, false, 32, 0},
        {"file vanishes", 2, 0.0f, false, false, false, false, false, true, 32, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<float> clean[2];
        for (bool dirty : {false, true})
        {
            m_dirtyScratch = dirty;
            // The same start for both: a fresh layer and a voice with no history.
            NewLayer();
            NewVoice();
            Load(files[c.channels - 1]);
            if (c.regionEnd > 0) GetLayer().GetStartEndMarkers().Initialize(0, c.regionEnd);
            FlatEnvelope();
            GetLayer().SetReversed(c.reversed);
            Set(Layer::CoarseTune, 0.5f + c.coarse / 24.0f);
            if (c.panned) Set(Layer::VoicePan, 0.3f);
            if (c.vintage) GetLayer().SetLayerSynthesisMode(Layer::VintageSampler);
            if (c.looping)
            {
                Loop(300, 1300, 0.3f);
                Set(Layer::AltLoopMode, c.alternate ? 1.0f : 0.0f);
            }
            Start();
            if (c.vanish)
            {
                Render(100, c.block);
                GetLayer().ClearAudioFile();
            }
            RenderUntilEnd(c.looping ? 4000 : 3000, c.block);
            if (!dirty)
            {
                clean[0] = m_left;
                clean[1] = m_right;
                continue;
            }
            ASSERT_EQ(m_left.size(), clean[0].size());
            EXPECT_EQ(std::memcmp(m_left.data(), clean[0].data(), m_left.size() * sizeof(float)), 0);
            EXPECT_EQ(std::memcmp(m_right.data(), clean[1].data(), m_right.size() * sizeof(float)), 0);
        }
    }
}

// Loop points, the crossfade, the direction and the playback mode edited
// while a note plays move the bounds of the plain runs: the runs still give
// the sample-by-sample bits through every edit.
TEST_F(VoicePlayback, LoopAndDirectionEditsMidNoteKeepTheReferenceBits)
{
    std::vector<float> wave(5000);
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = 0.5f * std::sin(0.029f * static_cast<float>(i)) + 0.2f * std::sin(0.41f * static_cast<float>(i));
    const std::string file = MakeFloatWav("loop-edits.wav", wave, 2);
    struct Edit
    {
        Layer::LayerParameters parameter;
        float value;
    };
    const Edit edits[] = {
        {Layer::SampleLoopStartPoint, 0.7f}, {Layer::SampleLoopEndPoint, 0.3f}, {Layer::XFadeLoopTime, 0.6f},
        {Layer::SampleEndPoint, 0.2f},       {Layer::SampleLoopStartPoint, 0.5f},
    };
    VDSP::ScopedAudioFloatingPoint floatingPoint(FE_DOWNWARD);
    m_dirtyScratch = true;
    for (float coarse : {0.0f, 4.0f})
    {
        SCOPED_TRACE(coarse);
        std::vector<float> reference[2];
        for (auto kernel : {VoiceSampleRead::Kernel::kReference, VoiceSampleRead::Kernel::kVector})
        {
            VoiceSampleRead::SelectKernel(kernel);
            NewLayer();
            NewVoice();
            Load(file);
            FlatEnvelope();
            Set(Layer::CoarseTune, 0.5f + coarse / 24.0f);
            Loop(1200, 3400, 0.2f);
            Start();
            std::vector<float> left, right;
            const auto take = [&](int samples) {
                Render(samples, 32);
                left.insert(left.end(), m_left.begin(), m_left.end());
                right.insert(right.end(), m_right.begin(), m_right.end());
            };
            take(2500);
            for (const Edit& edit : edits)
            {
                Set(edit.parameter, edit.value);
                take(900);
            }
            GetLayer().SetReversed(true);
            take(1500);
            GetLayer().SetReversed(false);
            GetLayer().SetLayerPlaybackMode(Layer::OneShot);
            take(6000);
            EXPECT_EQ(m_voice->GetVoiceState(), TorvaVoice::kKilled);
            if (kernel == VoiceSampleRead::Kernel::kReference)
            {
                reference[0] = left;
                reference[1] = right;
                continue;
            }
            ASSERT_EQ(left.size(), reference[0].size());
            EXPECT_EQ(std::memcmp(left.data(), reference[0].data(), left.size() * sizeof(float)), 0);
            EXPECT_EQ(std::memcmp(right.data(), reference[1].data(), right.size() * sizeof(float)), 0);
        }
    }
    VoiceSampleRead::SelectKernel(VoiceSampleRead::Kernel::kVector);
}

// A run's length from its bound: each read the run takes, and the step
// after its last, stays inside the bound, and a run shorter than its limit
// stops only where one more step would come within the margin of it.
TEST(VoiceSampleReadKernels, RunLengthsReachTheirBoundAndNeverPassIt)
{
    std::mt19937 random(70);
    const double increments[] = {1.0, 0.25, 44100.0 / 48000.0, 1.37, 3.9, 1.0 + 1e-9};
    const unsigned limits[] = {1, 13, 32, 64};
    std::uniform_real_distribution<double> where(0.0, 40000.0);
    std::uniform_int_distribution<int> distance(-4, 300);
    for (int trial = 0; trial < 20000; ++trial)
    {
        const double increment = increments[trial % 6];
        const unsigned limit = limits[(trial / 6) % 4];
        double position = where(random);
        if (trial % 3 == 0) position = std::floor(position);
        const bool reversed = trial % 2 == 1;
        const auto here = static_cast<int64_t>(position);
        const int64_t bound = reversed ? std::max<int64_t>(here - distance(random), 0) : here + distance(random);
        const unsigned count = reversed ? VoiceSampleRead::RunLengthReversed(position, increment, bound, limit)
                                        : VoiceSampleRead::RunLengthForward(position, increment, bound, limit);
        ASSERT_LE(count, limit);
        const auto step = [&](double x) { return reversed ? x - increment : x + increment; };
        const auto inside = [&](double x) {
            const auto f = static_cast<int64_t>(x);
            return reversed ? f >= bound : f <= bound;
        };
        double p = position;
        for (unsigned i = 0; i < count; ++i, p = step(p)) { ASSERT_TRUE(inside(p)) << trial << " read " << i; }
        // The position the run leaves is read by the next one.
        if (count > 0) { ASSERT_TRUE(inside(p)) << trial; }
        if (count < limit)
        {
            const double edge = reversed ? static_cast<double>(bound) + VoiceSampleRead::kRunMargin
                                         : static_cast<double>(bound) + 1.0 - VoiceSampleRead::kRunMargin;
            const double next = step(p);
            EXPECT_TRUE(reversed ? next < edge + 1e-6 : next > edge - 1e-6)
                << trial << ": " << count << " of " << limit << " at " << position << " by " << increment;
        }
    }
}

// The remembered run lengths give the fresh answers chunk after chunk while a
// note's read walks towards its bound and across it, through each thing that
// must end the remembered edge (a pitch change, a moved loop point or region
// end, a turn of direction, a longer chunk), and a hair's breadth either side
// of the edge itself, where an edge one step too far would show.
TEST(VoiceSampleReadKernels, RememberedRunLengthsGiveTheFreshAnswers)
{
    struct Case
    {
        const char* name;
        double start, increment;
        int64_t bound;
        bool reversed;
        // From this chunk on: the step, the bound, the direction and the limit.
        int editAt;
        double increment2;
        int64_t bound2;
        bool reversed2;
        unsigned limit2;
    };
    const Case cases[] = {
        {"steady forward", 100.25, 1.0, 3000, false, 1000, 1.0, 3000, false, 32},
        {"steady reversed", 2900.75, 44100.0 / 48000.0, 40, true, 1000, 1.0, 40, true, 32},
        {"pitch change", 100.0, 1.0, 2000, false, 20, 1.0 + 1e-9, 2000, false, 32},
        {"pitch raised before the bound", 0.0, 1.0, 2000, false, 20, 3.9, 2000, false, 32},
        {"pitch change reversed", 2000.5, 1.37, 10, true, 20, 0.25, 10, true, 32},
        {"loop end moved nearer", 0.0, 1.0, 4000, false, 30, 1.0, 1000, false, 32},
        {"loop end moved farther", 0.0, 0.93, 1000, false, 30, 0.93, 5000, false, 32},
        {"region end inside the chunk", 10.5, 1.0, 1000, false, 30, 1.0, 985, false, 32},
        {"turn of direction", 1500.0, 1.0, 200, true, 25, 1.0, 2500, false, 32},
        {"longer chunk", 7.0, 3.9, 5000, false, 40, 3.9, 5000, false, 64},
        {"shorter chunk", 7.0, 1.0, 3000, false, 40, 1.0, 3000, false, 13},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VoiceSampleRead::RunMemo memo;
        double position = c.start;
        TorvaTest::ScopedRealtimeCheck check("VoiceSampleRead run memo");
        for (int chunk = 0; chunk < 200; ++chunk)
        {
            const bool edited = chunk >= c.editAt;
            const double increment = edited ? c.increment2 : c.increment;
            const int64_t bound = edited ? c.bound2 : c.bound;
            const bool reversed = edited ? c.reversed2 : c.reversed;
            const unsigned limit = edited ? c.limit2 : 32;
            const unsigned fresh = reversed ? VoiceSampleRead::RunLengthReversed(position, increment, bound, limit)
                                            : VoiceSampleRead::RunLengthForward(position, increment, bound, limit);
            const unsigned kept = reversed ? memo.Reversed(position, increment, bound, limit)
                                           : memo.Forward(position, increment, bound, limit);
            ASSERT_EQ(kept, fresh) << "chunk " << chunk << " at " << position;
            for (unsigned i = 0; i < limit; ++i) position = reversed ? position - increment : position + increment;
            position = std::max(position, 0.0);
        }
    }
    // Around the edge, one representable position at a time, both directions.
    std::mt19937 random(36);
    std::uniform_int_distribution<int64_t> bounds(40, 30000);
    const double increments[] = {1.0, 0.25, 44100.0 / 48000.0, 1.37, 3.9, 1.0 + 1e-9};
    for (int trial = 0; trial < 600; ++trial)
    {
        const double increment = increments[trial % 6];
        const unsigned limit = trial % 5 == 0 ? 13u : 32u;
        const bool reversed = trial % 2 == 1;
        const int64_t bound = bounds(random);
        const double room = increment * static_cast<double>(limit);
        double position = reversed ? static_cast<double>(bound) + VoiceSampleRead::kRunMargin + room
                                   : static_cast<double>(bound) + 1.0 - VoiceSampleRead::kRunMargin - room;
        for (int k = 0; k < 6; ++k) position = std::nextafter(position, reversed ? HUGE_VAL : -HUGE_VAL);
        VoiceSampleRead::RunMemo memo;
        for (int k = 0; k < 13; ++k)
        {
            // Twice at each: the first may only remember the bound.
            for (int again = 0; again < 2; ++again)
            {
                const unsigned fresh = reversed ? VoiceSampleRead::RunLengthReversed(position, increment, bound, limit)
                                                : VoiceSampleRead::RunLengthForward(position, increment, bound, limit);
                const unsigned kept = reversed ? memo.Reversed(position, increment, bound, limit)
                                               : memo.Forward(position, increment, bound, limit);
                ASSERT_EQ(kept, fresh) << trial << " at " << position << " by " << increment;
            }
            position = std::nextafter(position, reversed ? -HUGE_VAL : HUGE_VAL);
        }
    }
}

// The run kernels and their bounds are audio-thread code: both forms, both
// directions, mono and stereo, under the real-time check and equal to each other.
TEST(VoiceSampleReadKernels, RunUnderTheRealtimeCheckAndAgree)
{
    std::vector<float> a(1000), b(1000), pairs;
    for (size_t i = 0; i < a.size(); ++i)
    {
        a[i] = std::sin(0.05f * static_cast<float>(i));
        b[i] = std::cos(0.09f * static_cast<float>(i));
        pairs.push_back(a[i]);
        pairs.push_back(b[i]);
    }
    for (bool reversed : {false, true})
        for (bool stereo : {false, true})
            for (bool interleaved : {false, true})
            {
                SCOPED_TRACE(std::string(reversed ? "reversed" : "forward") + (stereo ? " stereo" : " mono") +
                             (interleaved ? " interleaved" : " planes"));
                float out[2][2][64] = {};
                int64_t last[2] = {};
                VoiceSampleRead::Run runs[2];
                unsigned counts[2] = {};
                for (int form = 0; form < 2; ++form)
                {
                    VoiceSampleRead::Run run{a.data(), b.data(), 1, reversed ? 900.25 : 100.25, 1.37, 0.0f, 0.0f};
                    if (interleaved)
                    {
                        run.channel0 = pairs.data();
                        run.channel1 = pairs.data() + 1;
                        run.stride = 2;
                    }
                    TorvaTest::ScopedRealtimeCheck check("VoiceSampleRead runs");
                    const unsigned count =
                        reversed ? VoiceSampleRead::RunLengthReversed(run.position, run.increment, 10, 64)
                                 : VoiceSampleRead::RunLengthForward(run.position, run.increment, 990, 64);
                    float* left = out[form][0];
                    float* right = out[form][1];
                    VoiceSampleRead::Prefetch(run, stereo, reversed, count);
                    last[form] = form == 0 ? VoiceSampleRead::ReadRunScalar(run, stereo, reversed, left, right, count)
                                           : VoiceSampleRead::ReadRunVector(run, stereo, reversed, left, right, count);
                    runs[form] = run;
                    counts[form] = count;
                }
                EXPECT_EQ(counts[0], 64u);
                EXPECT_EQ(counts[1], counts[0]);
                EXPECT_EQ(last[1], last[0]);
                EXPECT_EQ(runs[1].position, runs[0].position);
                EXPECT_EQ(runs[1].previous1, runs[0].previous1);
                EXPECT_EQ(std::memcmp(out[0], out[1], sizeof(out[0])), 0);
            }
}

// Unpitched runs straight from the kernels, where a zero's sign is not yet
// hidden by the mix: each frame layout (mono, interleaved pair, two planes,
// a wider interleave), zeros of both signs among the frames and as the kept
// previous value, denormals, a value too large to copy inside the run and
// just after it, odd counts, every rounding direction.
TEST(VoiceSampleReadKernels, UnpitchedRunsGiveTheScalarBits)
{
    constexpr int kFrames = 200;
    std::vector<float> base(kFrames);
    for (int i = 0; i < kFrames; ++i)
    {
        const float x = std::sin(0.21f * static_cast<float>(i)) * 0.7f;
        base[static_cast<size_t>(i)] = i % 5 == 0 ? (i % 10 ? -0.0f : 0.0f) : (i % 23 == 0 ? 3e-39f : x);
    }
    for (int i = 60; i < 70; ++i) base[static_cast<size_t>(i)] = i < 65 ? -0.0f : 0.0f;
    struct Case
    {
        const char* name;
        int channels; // interleaved slots a frame; 0: two planes
        bool stereo;
        double position;
        unsigned count;
        float previous;
        int huge; // frame holding 3e38, or -1
    };
    const Case cases[] = {
        {"mono", 1, false, 3.0, 64, -0.0f, -1},
        {"mono odd", 1, false, 58.0, 29, 0.0f, -1},
        {"pair", 2, true, 1.0, 64, -0.0f, -1},
        {"pair odd", 2, true, 57.0, 31, 0.25f, -1},
        {"planes", 0, true, 10.0, 64, -0.0f, -1},
        {"three slots", 3, true, 4.0, 33, 0.0f, -1},
        {"mono huge inside", 1, false, 3.0, 64, 0.0f, 40},
        {"pair huge just after", 2, true, 3.0, 64, 0.0f, 68},
        {"pair huge as previous", 2, true, 3.0, 16, 3e38f, -1},
        {"one sample", 2, true, 5.0, 1, -0.0f, -1},
        // The first frame past the last block of four: the frame after that block's last.
        {"mono huge in the rest", 1, false, 3.0, 31, 0.0f, 31},
        {"pair huge in the rest", 2, true, 3.0, 30, 0.0f, 31},
    };
    for (const Case& c : cases)
        for (int direction : {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO})
        {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(direction);
            std::vector<float> frames = base;
            if (c.huge >= 0) frames[static_cast<size_t>(c.huge)] = 3e38f;
            // Channel 1 is channel 0 reversed in sign and order, so both differ.
            std::vector<float> data, plane;
            const int slots = std::max(c.channels, 1);
            const auto at = [&](int i) { return frames[static_cast<size_t>(i)]; };
            for (int i = 0; i < kFrames; ++i)
                for (int k = 0; k < slots; ++k) data.push_back(k == 1 ? -at(kFrames - 1 - i) : at(i));
            if (c.channels == 0)
                for (int i = 0; i < kFrames; ++i) plane.push_back(-at(kFrames - 1 - i));
            const float* channel1 = c.channels == 0 ? plane.data() : data.data() + (slots > 1 ? 1 : 0);
            float out[2][2][64];
            std::memset(out, 0x5a, sizeof(out));
            VoiceSampleRead::Run runs[2];
            int64_t last[2];
            VDSP::ScopedAudioFloatingPoint floatingPoint(direction);
            for (int form = 0; form < 2; ++form)
            {
                VoiceSampleRead::Run run{data.data(), channel1, slots, c.position, 1.0, c.previous, -c.previous};
                TorvaTest::ScopedRealtimeCheck check("VoiceSampleRead unpitched runs");
                float* left = out[form][0];
                float* right = out[form][1];
                last[form] = form == 0 ? VoiceSampleRead::ReadRunScalar(run, c.stereo, false, left, right, c.count)
                                       : VoiceSampleRead::ReadRunVector(run, c.stereo, false, left, right, c.count);
                runs[form] = run;
            }
            EXPECT_EQ(last[1], last[0]);
            EXPECT_EQ(last[0], static_cast<int64_t>(c.position) + c.count - 1);
            EXPECT_EQ(runs[1].position, runs[0].position);
            EXPECT_EQ(std::memcmp(&runs[1].previous0, &runs[0].previous0, sizeof(float)), 0);
            EXPECT_EQ(std::memcmp(&runs[1].previous1, &runs[0].previous1, sizeof(float)), 0);
            EXPECT_EQ(std::memcmp(out[0], out[1], sizeof(out[0])), 0);
        }
}

// The verdicts a file makes on its frames as they are set: a frame may be
// copied when it is a normal number no larger than 2^100 in each channel
// read; zeros of either sign, denormals, anything larger, infinities and
// NaN may not, nor may the bits past the last frame, whatever the words
// held before. The summary says every frame is tame only when no channel
// read holds a value beyond 2^100 or NaN (zeros and denormals are tame).
// Mono, planes, pairs and a wider interleave; a count that ends inside a
// block of four and inside a word.
TEST(VoiceSampleReadKernels, FrameVerdictsCopyOnlyNormalFramesUpToTwoToTheHundred)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {0x1p-126f, std::nextafter(0x1p-126f, 0.0f), 0.0f, -0.0f, 0x1p100f,
                            std::nextafter(0x1p100f, inf), -0x1p100f, inf, -inf, nan, 1.0f, -0.3f, -1e-40f,
                            -0x1p-126f, 3e38f, 0.5f, 0.25f};
    constexpr int kValues = static_cast<int>(sizeof values / sizeof values[0]);
    constexpr int kFrames = 70;
    struct Case
    {
        const char* name;
        int slots; // interleaved slots a frame; 0: two planes
        bool stereo;
    };
    const Case cases[] = {{"mono", 1, false}, {"planes", 0, true}, {"pair", 2, true}, {"three slots", 3, true}};
    const auto copyable = [](float x) { return std::isnormal(x) && std::fabs(x) <= 0x1p100f; };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Channel 1 walks the table at another pace, so every pair of values meets.
        const auto value = [&](int channel, int f) { return values[(channel == 0 ? f : 5 * f + 3) % kValues]; };
        const int slots = std::max(c.slots, 1);
        std::vector<float> data, plane;
        for (int f = 0; f < kFrames; ++f)
            for (int k = 0; k < slots; ++k) data.push_back(value(k == 1 ? 1 : 0, f));
        for (int f = 0; f < kFrames; ++f) plane.push_back(value(1, f));
        const float* channel1 = c.slots == 0 ? plane.data() : data.data() + (slots > 1 ? 1 : 0);
        std::vector<uint64_t> bits(static_cast<size_t>(VoiceSampleRead::FrameVerdictWords(kFrames)), ~uint64_t{0});
        VoiceSampleRead::JudgeFrames(data.data(), channel1, slots, kFrames, c.stereo, bits.data());
        const auto bit = [&](int f) { return (bits[1 + static_cast<size_t>(f) / 64] >> (f % 64) & 1) != 0; };
        for (int f = 0; f < kFrames; ++f)
            EXPECT_EQ(bit(f), copyable(value(0, f)) && (!c.stereo || copyable(value(1, f)))) << "frame " << f;
        for (int f = kFrames; f < static_cast<int>(bits.size() - 1) * 64; ++f) ASSERT_FALSE(bit(f)) << "frame " << f;
        EXPECT_EQ(bits[0], 0u) << "the table holds 3e38, infinities and NaN";
    }
    // The summary alone: tame files with zeros and denormals, and one wild
    // value in either channel of a pair, in the last frame, past a word, or
    // inside a word of planes judged at once.
    const auto tame = [](int frames, int slots, bool stereo, int wildAt, float wild) {
        std::vector<float> data(static_cast<size_t>(frames * slots));
        for (size_t i = 0; i < data.size(); ++i) data[i] = i % 9 == 0 ? (i % 2 ? -0.0f : 1e-40f) : 0.5f;
        if (wildAt >= 0) data[static_cast<size_t>(wildAt)] = wild;
        std::vector<uint64_t> bits(static_cast<size_t>(VoiceSampleRead::FrameVerdictWords(frames)), ~uint64_t{0});
        VoiceSampleRead::JudgeFrames(data.data(), data.data() + (slots > 1 ? 1 : 0), slots, frames, stereo,
                                     bits.data());
        return bits[0];
    };
    EXPECT_EQ(tame(70, 2, true, -1, 0.0f), 1u);
    EXPECT_EQ(tame(70, 1, false, -1, 0.0f), 1u);
    EXPECT_EQ(tame(70, 2, true, 2 * 69 + 1, nan), 0u);
    EXPECT_EQ(tame(70, 2, true, 2 * 65, -inf), 0u);
    EXPECT_EQ(tame(70, 1, false, 69, 0x1p101f), 0u);
    EXPECT_EQ(tame(70, 1, false, 10, nan), 0u);
    EXPECT_EQ(tame(130, 1, true, 127, -inf), 0u);
    EXPECT_EQ(tame(70, 1, false, 3, 0x1p100f), 1u);
    // A mono read looks at channel 0 alone: channel 1's NaN leaves it tame.
    EXPECT_EQ(tame(70, 2, false, 7, nan), 1u);
}

// A run mixed straight into the bus, and a stored one by the voice's mix,
// against the scalar run stored and mixed by hand: each sample's
// (x * amp) * gain added, a mono run into both channels, a bus whose two
// channels are one, the peaks of the adds; every kernel (copy, pitched,
// reversed, pairs, planes), and a huge frame, infinity or NaN wherever a
// block's sums read it, which must keep that block from the copy, whether
// the run looks at its frames itself or is given the file's verdicts on
// them (which say nothing of the previous values, and must reach the two
// frames after the run).
TEST(VoiceSampleReadKernels, RunsMixedIntoTheBusGiveTheBitsOfTheStoredRunMixedAfter)
{
    constexpr int kFrames = 300;
    struct Case
    {
        const char* name;
        int layout; // 1: mono, 2: interleaved pair, 0: two planes
        double position;
        double increment;
        bool reversed;
        unsigned count;
        bool oneBus;
        int odd = -1; // frame holding the value below, or -1
        float value = 3e38f;
        bool inRight = false; // the value in channel 1 rather than 0
        bool clean = false;   // no zero in channel 0: the verdicts let every frame be copied
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"mono unpitched", 1, 20.0, 1.0, false, 32, false},
        {"clean pair unpitched", 2, 21.0, 1.0, false, 32, false, -1, 0.0f, false, true},
        {"clean planes huge in the first block", 0, 22.0, 1.0, false, 32, false, 22, 3e38f, false, true},
        {"clean pair NaN right in the last block", 2, 22.0, 1.0, false, 32, false, 53, nan, true, true},
        {"clean pair NaN just after", 2, 22.0, 1.0, false, 32, false, 54, nan, false, true},
        {"clean planes NaN right two after", 0, 22.0, 1.0, false, 32, false, 55, nan, true, true},
        {"clean mono infinity two after", 1, 22.0, 1.0, false, 32, false, 55, inf, false, true},
        {"clean pair zero two after", 2, 22.0, 1.0, false, 32, false, 55, -0.0f, false, true},
        {"clean pair infinity right just before", 2, 22.0, 1.0, false, 32, false, 21, -inf, true, true},
        {"clean mono huge after the rest", 1, 21.0, 1.0, false, 29, false, 51, -3e38f, false, true},
        {"clean pair denormal in a block", 2, 22.0, 1.0, false, 32, false, 40, 1e-40f, false, true},
        {"pair unpitched odd", 2, 21.0, 1.0, false, 29, false},
        {"planes unpitched", 0, 22.0, 1.0, false, 32, false},
        {"pair unpitched past a huge frame", 2, 20.0, 1.0, false, 32, false, 37},
        {"mono unpitched past a huge frame", 1, 20.0, 1.0, false, 32, false, 37},
        // Frames 22 .. 53 in blocks of four (no zero in the first or the last),
        // then 54 and 55 read by the last block's sums.
        {"pair huge in the first block", 2, 22.0, 1.0, false, 32, false, 22},
        {"pair NaN in the last block", 2, 22.0, 1.0, false, 32, false, 53, nan},
        {"pair huge right in the last block", 2, 22.0, 1.0, false, 32, false, 50, 3e38f, true},
        {"planes huge right in the first block", 0, 22.0, 1.0, false, 32, false, 25, -3e38f, true},
        {"pair huge just after", 2, 22.0, 1.0, false, 32, false, 54},
        {"pair NaN right two after", 2, 22.0, 1.0, false, 32, false, 55, nan, true},
        {"mono infinity two after", 1, 22.0, 1.0, false, 32, false, 55, inf},
        {"planes NaN just after", 0, 22.0, 1.0, false, 32, false, 54, nan},
        // The frame before reaches the first block's sums as the previous sample's.
        {"pair infinity right just before", 2, 22.0, 1.0, false, 32, false, 21, -inf, true},
        {"mono NaN just before", 1, 22.0, 1.0, false, 32, false, 21, nan},
        // Frames 21 .. 48 in blocks, 49 the rest, 50 and 51 after it (51 read by the rest alone).
        {"pair huge in the rest", 2, 21.0, 1.0, false, 29, false, 49},
        {"pair huge after the rest", 2, 21.0, 1.0, false, 29, false, 51, -3e38f},
        {"mono NaN after the rest", 1, 21.0, 1.0, false, 29, false, 50, nan},
        {"mono pitched", 1, 20.25, 1.37, false, 32, false},
        {"pair pitched reversed odd", 2, 250.5, 0.93, true, 31, false},
        {"planes pitched reversed", 0, 250.5, 1.5, true, 32, false},
        {"pair into one bus channel", 2, 20.0, 1.0, false, 32, true},
        {"mono pitched into one bus channel", 1, 20.7, 0.8, false, 13, true},
        // The two frames after the run are the file's last.
        {"clean planes unpitched to the file's end", 0, kFrames - 34.0, 1.0, false, 32, false, -1, 0.0f, false, true},
        {"clean mono to a NaN as the file's last", 1, kFrames - 34.0, 1.0, false, 32, false, kFrames - 1, nan, false,
         true},
        // Long runs that copy throughout take blocks of eight; the rest must not.
        {"clean pair, a long run", 2, 21.0, 1.0, false, 200, false, -1, 0.0f, false, true},
        {"clean planes, a long odd run", 0, 22.0, 1.0, false, 131, false, -1, 0.0f, false, true},
        {"clean mono, a long run", 1, 20.0, 1.0, false, 96, false, -1, 0.0f, false, true},
        {"clean pair, a long run into one bus channel", 2, 20.0, 1.0, false, 128, true, -1, 0.0f, false, true},
        {"clean pair, a long run to the file's end", 2, kFrames - 202.0, 1.0, false, 200, false, -1, 0.0f, false,
         true},
        {"clean pair, a long run with a denormal", 2, 22.0, 1.0, false, 200, false, 150, 1e-40f, false, true},
        {"clean planes, a long run with NaN right two after", 0, 22.0, 1.0, false, 200, false, 223, nan, true, true},
        {"clean pair, a long run from a fraction", 2, 22.5, 1.0, false, 200, false, -1, 0.0f, false, true},
        {"clean planes, a long pitched run", 0, 22.0, 1.0001, false, 200, false, -1, 0.0f, false, true},
        {"clean pair, a long run reversed", 2, 250.0, 1.0, true, 200, false, -1, 0.0f, false, true},
        {"pair, a long run with zeros", 2, 21.0, 1.0, false, 200, false},
        // Zeros in a file with nothing beyond 2^100: with the verdicts, the
        // blocks holding one take the full sum, the rest are copied.
        {"clean pair zero right in a long run", 2, 22.0, 1.0, false, 200, false, 121, 0.0f, true, true},
        {"clean planes zero right in the last block", 0, 22.0, 1.0, false, 32, false, 53, -0.0f, true, true},
        {"clean mono zero as the first frame", 1, 22.0, 1.0, false, 64, false, 22, -0.0f, false, true},
        {"clean pair zero just before", 2, 22.0, 1.0, false, 96, false, 21, 0.0f, false, true},
        {"clean pair zero in the rest of a long odd run", 2, 22.0, 1.0, false, 131, false, 152, -0.0f, false, true},
        {"clean planes denormal right in a long run", 0, 21.0, 1.0, false, 200, false, 100, -1e-40f, true, true},
        {"mono, a long run with zeros", 1, 20.0, 1.0, false, 199, false},
        {"planes, a long run with zeros to the file's end", 0, kFrames - 202.0, 1.0, false, 200, false},
    };
    constexpr unsigned kMost = 256;
    std::vector<float> amp(kMost), bus(2 * kMost + 8);
    for (size_t i = 0; i < amp.size(); ++i) amp[i] = 0.3f + 0.01f * static_cast<float>(i);
    // Zeros in the bus too, where the sign of a zero read shows.
    for (size_t i = 0; i < bus.size(); ++i) bus[i] = i % 5 == 0 ? 0.0f : std::cos(0.3f * static_cast<float>(i)) * 0.1f;
    for (const Case& c : cases)
        for (bool peaks : {false, true})
            for (bool judged : {false, true})
            {
                SCOPED_TRACE(c.name);
                SCOPED_TRACE(peaks ? "peaks" : "no peaks");
                SCOPED_TRACE(judged ? "given the verdicts" : "looking itself");
                std::vector<float> a(kFrames), b(kFrames), pairs;
                for (int i = 0; i < kFrames; ++i)
                {
                    const float x = std::sin(0.05f * static_cast<float>(i));
                    a[static_cast<size_t>(i)] = c.clean ? 0.5f + 0.25f * x : i % 7 == 0 ? (i % 14 ? -0.0f : 0.0f) : x;
                    b[static_cast<size_t>(i)] = std::cos(0.09f * static_cast<float>(i));
                }
                if (c.odd >= 0) (c.inRight ? b : a)[static_cast<size_t>(c.odd)] = c.value;
                for (int i = 0; i < kFrames; ++i)
                {
                    pairs.push_back(a[static_cast<size_t>(i)]);
                    pairs.push_back(b[static_cast<size_t>(i)]);
                }
                const bool stereo = c.layout != 1;
                VoiceSampleRead::Run start{a.data(), b.data(), 1, c.position, c.increment, 0.1f, -0.2f};
                if (c.layout == 2) start = {pairs.data(), pairs.data() + 1, 2, c.position, c.increment, 0.1f, -0.2f};
                if (c.odd == static_cast<int>(c.position) - 1)
                    (c.inRight ? start.previous1 : start.previous0) = c.value;
                std::vector<uint64_t> verdicts(static_cast<size_t>(VoiceSampleRead::FrameVerdictWords(kFrames)));
                VoiceSampleRead::JudgeFrames(start.channel0, start.channel1, start.stride, kFrames, stereo,
                                             verdicts.data());
                VDSP::ScopedAudioFloatingPoint floatingPoint(FE_DOWNWARD);
                // Stored by the scalar loop, then mixed as the voice's output stage does.
                std::vector<float> want = bus;
                float wantPeaks[2] = {0.05f, 0.0f};
                VoiceSampleRead::Run stored = start;
                float left[kMost], right[kMost];
                const int64_t storedLast =
                    VoiceSampleRead::ReadRunScalar(stored, stereo, c.reversed, left, right, c.count);
                float* wl = want.data() + 3;
                float* wr = c.oneBus ? wl : want.data() + kMost + 7;
                for (unsigned i = 0; i < c.count; ++i)
                {
                    const float xl = left[i] * amp[i] * 0.7f;
                    const float xr = (stereo ? right[i] : left[i]) * amp[i] * 0.7f;
                    wl[i] = wl[i] + xl;
                    wr[i] = wr[i] + xr;
                    wantPeaks[0] = std::max(wantPeaks[0], std::fabs(xl));
                    wantPeaks[1] = std::max(wantPeaks[1], std::fabs(xr));
                }
                std::vector<float> got = bus;
                float gotPeaks[2] = {0.05f, 0.0f};
                VoiceSampleRead::Run mixed = start;
                float* gl = got.data() + 3;
                const VoiceSampleRead::Mix mix{amp.data(), 0.7f, gl, c.oneBus ? gl : got.data() + kMost + 7,
                                               peaks ? gotPeaks : nullptr};
                // And the stored run mixed by the voice's own mix.
                std::vector<float> after = bus;
                float afterPeaks[2] = {0.05f, 0.0f};
                float* al = after.data() + 3;
                const VoiceSampleRead::Mix stage{amp.data(), 0.7f, al, c.oneBus ? al : after.data() + kMost + 7,
                                                 peaks ? afterPeaks : nullptr};
                int64_t mixedLast;
                {
                    TorvaTest::ScopedRealtimeCheck check("VoiceSampleRead mixed runs");
                    mixedLast = VoiceSampleRead::ReadRunVector(mixed, stereo, c.reversed, mix, c.count,
                                                               judged ? verdicts.data() : nullptr);
                    VoiceSampleRead::MixInto(stage, left, stereo ? right : nullptr, c.count);
                }
                EXPECT_EQ(std::memcmp(after.data(), want.data(), after.size() * sizeof(float)), 0);
                if (peaks) { EXPECT_EQ(std::memcmp(afterPeaks, wantPeaks, sizeof(afterPeaks)), 0); }
                EXPECT_EQ(mixedLast, storedLast);
                EXPECT_EQ(mixed.position, stored.position);
                EXPECT_EQ(std::memcmp(&mixed.previous0, &stored.previous0, sizeof(float)), 0);
                EXPECT_EQ(std::memcmp(&mixed.previous1, &stored.previous1, sizeof(float)), 0);
                EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(float)), 0);
                if (peaks)
                {
                    EXPECT_EQ(std::memcmp(gotPeaks, wantPeaks, sizeof(gotPeaks)), 0);
                    EXPECT_GT(gotPeaks[0], 0.05f);
                }
                else
                {
                    EXPECT_EQ(gotPeaks[0], 0.05f);
                }
            }
}

// A steady voice reads its block's long chunk in one call where ReadsWhole
// says so, else in the sub-blocks' runs of 32: where it says so, the one
// call must leave the bus, the peaks, the position and the previous values
// as the runs of 32 do. Files with zeros (which the copy cannot take) with
// and without a value beyond 2^100 elsewhere, and the runs it must refuse.
TEST(VoiceSampleReadKernels, AWholeRunReadsAsItsSubBlocksWhereItSaysSo)
{
    constexpr int kFrames = 1200;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        bool zeros;       // a zero every 30 frames, as a sine at 800 Hz has
        int wild;         // frame holding NaN, or -1
        double position;
        double increment;
        float previous;
        bool judged;
        bool whole;       // what ReadsWhole must say
    };
    const Case cases[] = {
        {"clean", false, -1, 40.0, 1.0, 0.1f, true, true},
        {"zeros", true, -1, 40.0, 1.0, 0.1f, true, true},
        {"zeros, NaN past the run", true, 1100, 40.0, 1.0, 0.1f, true, false},
        {"clean, NaN past the run", false, 1100, 40.0, 1.0, 0.1f, true, true},
        {"clean, NaN two after the run", false, 40 + 480 + 1, 40.0, 1.0, 0.1f, true, false},
        {"zeros, a zero previous value", true, -1, 60.0, 1.0, 0.0f, true, true},
        {"zeros, a huge previous value", true, -1, 40.0, 1.0, 3e38f, true, false},
        {"zeros, a fractional position", true, -1, 40.5, 1.0, 0.1f, true, false},
        {"zeros, pitched", true, -1, 40.0, 1.0001, 0.1f, true, false},
        {"zeros, no verdicts", true, -1, 40.0, 1.0, 0.1f, false, false},
    };
    constexpr unsigned kCount = 480;
    std::vector<float> amp(kCount), bus(2 * kCount);
    for (size_t i = 0; i < amp.size(); ++i) amp[i] = 0.3f + 0.001f * static_cast<float>(i);
    // Zeros in the bus too, where a signed zero's sign shows.
    for (size_t i = 0; i < bus.size(); ++i) bus[i] = i % 5 == 0 ? 0.0f : std::cos(0.3f * static_cast<float>(i)) * 0.1f;
    for (const Case& c : cases)
        for (int direction : {FE_TONEAREST, FE_DOWNWARD})
        {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(direction);
            std::vector<float> a(kFrames), b(kFrames);
            for (int i = 0; i < kFrames; ++i)
            {
                const float x = std::sin(0.05f * static_cast<float>(i));
                a[static_cast<size_t>(i)] = c.zeros && i % 30 == 0 ? (i % 60 ? -0.0f : 0.0f) : 0.5f + 0.25f * x;
                b[static_cast<size_t>(i)] = c.zeros && i % 30 == 15 ? 0.0f : 0.5f - 0.25f * x;
            }
            if (c.wild >= 0) b[static_cast<size_t>(c.wild)] = nan;
            std::vector<uint64_t> verdicts(static_cast<size_t>(VoiceSampleRead::FrameVerdictWords(kFrames)));
            VoiceSampleRead::JudgeFrames(a.data(), b.data(), 1, kFrames, true, verdicts.data());
            const uint64_t* given = c.judged ? verdicts.data() : nullptr;
            const VoiceSampleRead::Run start{a.data(), b.data(), 1, c.position, c.increment, c.previous, -c.previous};
            VDSP::ScopedAudioFloatingPoint floatingPoint(direction);
            std::vector<float> pieces = bus, whole = bus;
            float piecePeaks[2] = {0.0f, 0.0f}, wholePeaks[2] = {0.0f, 0.0f};
            VoiceSampleRead::Run cut = start, one = start;
            int64_t cutLast = 0, oneLast = 0;
            bool says;
            {
                TorvaTest::ScopedRealtimeCheck check("VoiceSampleRead whole runs");
                says = VoiceSampleRead::ReadsWhole(start, true, kCount, given);
                for (unsigned k = 0; k < kCount; k += 32)
                {
                    const VoiceSampleRead::Mix piece{amp.data() + k, 0.7f, pieces.data() + k,
                                                     pieces.data() + kCount + k, piecePeaks};
                    cutLast = VoiceSampleRead::ReadRunVector(cut, true, false, piece, 32, given);
                }
                const VoiceSampleRead::Mix all{amp.data(), 0.7f, whole.data(), whole.data() + kCount, wholePeaks};
                oneLast = VoiceSampleRead::ReadRunVector(one, true, false, all, kCount, given);
            }
            EXPECT_EQ(says, c.whole);
            if (!says) continue;
            EXPECT_EQ(std::memcmp(whole.data(), pieces.data(), whole.size() * sizeof(float)), 0);
            EXPECT_EQ(std::memcmp(wholePeaks, piecePeaks, sizeof(wholePeaks)), 0);
            EXPECT_EQ(oneLast, cutLast);
            EXPECT_EQ(one.position, cut.position);
            EXPECT_EQ(std::memcmp(&one.previous0, &cut.previous0, sizeof(float)), 0);
            EXPECT_EQ(std::memcmp(&one.previous1, &cut.previous1, sizeof(float)), 0);
        }
}

// The 8-lane pitched runs against the scalar run (the reference read's bits)
// and the 4-lane one, stored and mixed into the bus: every frame layout,
// both directions, steps from tiny to nearly 2 (the 44.1 kHz file at 48 kHz
// among them), one whose sums tie under round to nearest, runs that cross a
// binade of the position or start below 1, unpitched runs, counts around
// the blocks of eight, huge frames and NaN in the read, peaks kept or not,
// a mono read into both channels and a bus whose two channels are one buffer.
TEST(VoiceSampleReadKernels, EightLanesGiveTheScalarAndFourLaneBits)
{
    // The process's own kernel set again on every way out.
    const struct Restore
    {
        ~Restore() { VFoundation::VAccelerate::Initialize(); }
    } restore;
    if (!VFoundation::VAccelerate::SelectInstructionSetForTesting(1)) GTEST_SKIP() << "the processor lacks AVX";
    constexpr int kFrames = 1200;
    std::vector<float> a(kFrames), b(kFrames);
    for (int i = 0; i < kFrames; ++i)
    {
        a[static_cast<size_t>(i)] = i % 11 == 0 ? -0.0f : std::sin(0.05f * static_cast<float>(i));
        b[static_cast<size_t>(i)] = i % 13 == 0 ? 1e-40f : std::cos(0.09f * static_cast<float>(i));
    }
    a[45] = 3e38f;
    b[47] = -3e38f;
    a[70] = std::numeric_limits<float>::quiet_NaN();
    b[505] = std::numeric_limits<float>::quiet_NaN();
    a[508] = -3e38f;
    struct Layout
    {
        const char* name;
        int slots; // interleaved slots a frame; 0: two planes
        bool stereo;
    };
    const Layout layouts[] = {{"mono", 1, false},   {"planes", 0, true},         {"pair", 2, true},
                              {"three slots", 3, true}, {"mono from a pair", 2, false}};
    struct Start
    {
        double position;
        double increment;
        bool reversed;
    };
    const double steps[] = {44100.0 / 48000.0, 1.0, 1.37, 0.7071067811865476, 1e-3, 1.999, 1.0 + 0x1p-48};
    std::vector<Start> starts;
    for (double step : steps)
        for (double position : {33.25, 60.3, 0.4}) starts.push_back({position, step, false});
    for (double step : steps)
        for (double position : {520.7, 1000.1}) starts.push_back({position, step, true});
    // Ties under round to nearest: a position an odd number of its ulps from
    // zero takes a step one ulp apart from the rest (forward in [32, 64),
    // reversed in [512, 1024)).
    for (double position : {33.25, 33.25 + 0x1p-47}) starts.push_back({position, 1.0 + 0x1p-48, false});
    for (double position : {1000.0, 1000.0 + 0x1p-43}) starts.push_back({position, 1.0 + 0x1p-44, true});
    // Unpitched runs, which keep the 4-lane copy: zeros, denormals, huge frames and NaN ahead.
    for (double position : {100.0, 34.0, 60.0, 2.0}) starts.push_back({position, 1.0, false});
    const unsigned counts[] = {0, 1, 3, 7, 8, 9, 31, 32, 200};
    std::vector<float> amp(200), bus(600);
    for (size_t i = 0; i < amp.size(); ++i) amp[i] = 0.3f + 0.01f * static_cast<float>(i);
    for (size_t i = 0; i < bus.size(); ++i) bus[i] = std::cos(0.3f * static_cast<float>(i)) * 0.1f;
    const auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof(x)) == 0; };
    for (const Layout& layout : layouts)
    {
        std::vector<float> data, plane;
        const int slots = std::max(layout.slots, 1);
        for (int i = 0; i < kFrames; ++i)
            for (int k = 0; k < slots; ++k) data.push_back(k == 1 ? b[static_cast<size_t>(i)] : a[static_cast<size_t>(i)]);
        const float* channel1 = layout.slots == 0 ? b.data() : data.data() + (slots > 1 ? 1 : 0);
        for (const Start& start : starts)
            for (unsigned count : counts)
                for (int direction : {FE_DOWNWARD, FE_TONEAREST})
                {
                    SCOPED_TRACE(::testing::Message() << layout.name << (start.reversed ? " reversed" : " forward")
                                                      << " from " << start.position << " by " << start.increment
                                                      << ", " << count << " samples, rounding " << direction);
                    VDSP::ScopedAudioFloatingPoint floatingPoint(direction);
                    const VoiceSampleRead::Run begin{data.data(), channel1, slots, start.position, start.increment,
                                                     0.1f, -0.2f};
                    // Stored: the scalar run, the 4 lanes and the 8.
                    float out[3][2][200];
                    std::memset(out, 0x5a, sizeof(out));
                    VoiceSampleRead::Run runs[3] = {begin, begin, begin};
                    int64_t last[3];
                    last[0] = VoiceSampleRead::ReadRunScalar(runs[0], layout.stereo, start.reversed, out[0][0],
                                                             out[0][1], count);
                    for (int form = 1; form < 3; ++form)
                    {
                        ASSERT_TRUE(VFoundation::VAccelerate::SelectInstructionSetForTesting(form == 1 ? 0 : 1));
                        last[form] = VoiceSampleRead::ReadRunVector(runs[form], layout.stereo, start.reversed,
                                                                    out[form][0], out[form][1], count);
                    }
                    for (int form = 1; form < 3; ++form)
                    {
                        SCOPED_TRACE(form == 1 ? "4 lanes" : "8 lanes");
                        if (count > 0) { EXPECT_EQ(last[form], last[0]); }
                        EXPECT_TRUE(same(runs[form].position, runs[0].position));
                        EXPECT_TRUE(same(runs[form].previous0, runs[0].previous0));
                        EXPECT_TRUE(same(runs[form].previous1, runs[0].previous1));
                        EXPECT_EQ(std::memcmp(out[form], out[0], sizeof(out[0])), 0);
                    }
                    // Mixed straight into the bus by the 8 lanes, against the
                    // scalar run mixed by hand, left before right.
                    for (bool peaks : {false, true})
                        for (bool oneBus : {false, true})
                        {
                            SCOPED_TRACE(::testing::Message() << (peaks ? "peaks" : "no peaks")
                                                              << (oneBus ? ", one bus channel" : ""));
                            std::vector<float> want = bus, got = bus;
                            float wantPeaks[2] = {0.05f, 0.0f}, gotPeaks[2] = {0.05f, 0.0f};
                            float* wl = want.data() + 3;
                            float* wr = oneBus ? wl : want.data() + 300;
                            for (unsigned i = 0; i < count; ++i)
                            {
                                const float xl = out[0][0][i] * amp[i] * 0.7f;
                                const float xr = (layout.stereo ? out[0][1][i] : out[0][0][i]) * amp[i] * 0.7f;
                                wl[i] = wl[i] + xl;
                                wr[i] = wr[i] + xr;
                                wantPeaks[0] = std::max(wantPeaks[0], std::fabs(xl));
                                wantPeaks[1] = std::max(wantPeaks[1], std::fabs(xr));
                            }
                            float* gl = got.data() + 3;
                            const VoiceSampleRead::Mix mix{amp.data(), 0.7f, gl, oneBus ? gl : got.data() + 300,
                                                           peaks ? gotPeaks : nullptr};
                            VoiceSampleRead::Run mixed = begin;
                            const int64_t mixedLast =
                                VoiceSampleRead::ReadRunVector(mixed, layout.stereo, start.reversed, mix, count);
                            if (count > 0) { EXPECT_EQ(mixedLast, last[0]); }
                            EXPECT_TRUE(same(mixed.position, runs[0].position));
                            EXPECT_TRUE(same(mixed.previous0, runs[0].previous0));
                            EXPECT_TRUE(same(mixed.previous1, runs[0].previous1));
                            // A NaN's sign is the compiler's to choose (the 4-lane
                            // kernel's own forms differ in it): NaN matches NaN.
                            for (size_t k = 0; k < got.size(); ++k)
                            {
                                if (!(std::isnan(got[k]) && std::isnan(want[k])))
                                {
                                    ASSERT_TRUE(same(got[k], want[k])) << "bus slot " << k;
                                }
                            }
                            if (peaks) { EXPECT_TRUE(same(gotPeaks, wantPeaks)); }
                            else { EXPECT_EQ(gotPeaks[0], 0.05f); }
                        }
                }
    }
}

TEST_F(VoicePlayback, MonoFilesSoundInBothChannelsAndStereoKeepsItsChannels)
{
    for (int channels : {1, 2})
    {
        SCOPED_TRACE(channels);
        LoadRamp(1000, channels);
        Start();
        Render(64);
        for (int i = kSettled; i < 64; ++i)
        {
            EXPECT_EQ(FrameAt(i), i);
            EXPECT_FLOAT_EQ(m_right[static_cast<size_t>(i)], channels == 1 ? m_left[static_cast<size_t>(i)]
                                                                            : -m_left[static_cast<size_t>(i)]);
        }
    }
}

// An unpanned mono voice takes channel 0 for both sides without the mix
// pass; a pan or gain edit mid-note brings the pass back and a return to the
// defaults drops it again. The stereo file (channel 1 negated) always takes
// the pass, so the mono voice must match it sample for sample throughout.
TEST_F(VoicePlayback, MonoVoiceFollowsPanAndGainEditsMidNoteAsAStereoPairDoes)
{
    const float defaultGain = MixableObject::kDefaultGain, defaultPan = MixableObject::kDefaultPan;
    const struct
    {
        float gain, pan;
        bool apart; // the channels differ once the edit has ramped in
    } edits[] = {{defaultGain, defaultPan, false}, {defaultGain, 0.25f, true}, {defaultGain, defaultPan, false},
                 {0.5f, defaultPan, false},        {0.5f, 0.8f, true},         {defaultGain, defaultPan, false}};
    std::vector<float> render[2][2];
    for (int channels : {1, 2})
    {
        LoadRamp(4000, channels);
        Start();
        for (const auto& edit : edits)
        {
            Set(Layer::VoiceGain, edit.gain);
            Set(Layer::VoicePan, edit.pan);
            Render(96);
            auto& out = render[channels - 1];
            out[0].insert(out[0].end(), m_left.begin(), m_left.end());
            out[1].insert(out[1].end(), m_right.begin(), m_right.end());
            if (channels == 2) continue;
            // Past the ramp of the first sub-block.
            bool apart = false;
            for (size_t i = 32; i < m_left.size(); ++i) apart = apart || m_left[i] != m_right[i];
            EXPECT_EQ(apart, edit.apart) << edit.gain << " " << edit.pan;
        }
    }
    const auto& mono = render[0];
    const auto& stereo = render[1];
    ASSERT_EQ(mono[0].size(), stereo[0].size());
    // Exact equality: the negated channel differs in bits only at zero,
    // where the bus's +0 absorbs the sign.
    for (size_t i = 0; i < mono[0].size(); ++i)
    {
        ASSERT_EQ(std::memcmp(&mono[0][i], &stereo[0][i], sizeof(float)), 0) << i;
        ASSERT_EQ(mono[1][i], -stereo[1][i]) << i;
    }
}

TEST_F(VoicePlayback, ForwardVoiceFadesOverTheLast32FramesAndEndsAtTheRegionEnd)
{
    Load(MakeFloatWav("const100.wav", Constant(100, 1.0f)));
    FlatEnvelope();
    Start();
    Render(160);
    // The fade starts at frame 67 (last frame 99 minus 32) and is over by the end.
    for (int i = kSettled; i < 67; ++i) EXPECT_FLOAT_EQ(m_left[static_cast<size_t>(i)], 1.0f) << i;
    for (int k = 0; k < 31; ++k) EXPECT_NEAR(m_left[static_cast<size_t>(67 + k)], 1.0f - k / 31.0f, 1e-5) << k;
    for (int i = 99; i < 160; ++i) EXPECT_EQ(m_left[static_cast<size_t>(i)], 0.0f) << i;
    EXPECT_EQ(m_voice->GetVoiceState(), TorvaVoice::kKilled);
    EXPECT_EQ(m_owner.m_kills, 1);
}

TEST_F(VoicePlayback, CutFadeRunsItsLengthAndAZeroCounterCutsAtOnce)
{
    struct Case
    {
        double length;
        int audible; // samples from the cut's start that still sound
    };
    // The counter is the length - 1 and the gain steps by 1 / counter; a
    // counter of 0 (length 1, or none) is silent from the start index on.
    const Case cases[] = {{0.0, 0}, {1.0, 0}, {2.0, 1}, {5.0, 4}, {32.0, 31}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        Load(MakeFloatWav("one.wav", Constant(4000, 1.0f)));
        FlatEnvelope();
        Start();
        Render(64);
        {
            TorvaTest::ScopedRealtimeCheck check("TorvaVoice::DoStartCutPhase");
            m_voice->DoStartCutPhase(c.length, 10);
        }
        Render(64);
        for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(m_left[static_cast<size_t>(i)], 1.0f) << i;
        for (int k = 0; k < c.audible; ++k)
            EXPECT_NEAR(m_left[static_cast<size_t>(10 + k)], 1.0f - static_cast<float>(k) / c.audible, 1e-5) << k;
        // The float gain may reach 0 a rounding error above it, one sample on.
        EXPECT_NEAR(m_left[static_cast<size_t>(10 + c.audible)], 0.0f, 1e-5f);
        for (int i = 11 + c.audible; i < 64; ++i) EXPECT_EQ(m_left[static_cast<size_t>(i)], 0.0f) << i;
        EXPECT_EQ(m_voice->GetVoiceState(), TorvaVoice::kKilled);
    }
}

TEST_F(VoicePlayback, ReversedVoiceStartsBelowTheLastFrameAndEndsByItsFade)
{
    LoadRamp(100);
    GetLayer().SetReversed(true);
    Start();
    Render(160);
    EXPECT_EQ(FrameAt(kSettled), 98 - kSettled);
    // From region start + 32 down the fade runs; nothing is read below the start.
    EXPECT_EQ(FrameAt(60), 38);
    EXPECT_EQ(m_voice->GetVoiceState(), TorvaVoice::kKilled);
    EXPECT_EQ(m_owner.m_kills, 1);
    for (int i = 98; i < 160; ++i) ASSERT_EQ(m_left[static_cast<size_t>(i)], 0.0f) << i;
}

TEST_F(VoicePlayback, RegionStartAndEndFollowTheirModulatedPoints)
{
    struct Case
    {
        float start, end;
        int firstFrame, lastFrame;
    };
    // v = 2s - 1: start (b - a) v^3 + a, or (1 - |v|)^3 a; w likewise for the end.
    const Case cases[] = {
        {0.75f, 0.5f, 125, 999},  // v = 0.5 moves the start to 1000 / 8
        {0.5f, 0.25f, 0, 124},    // w = -0.5: end (1 - 0.5)^3 x 1000 = 125
        {1.0f, 0.5f, 1000 - 1, 999},
        {0.75f, 0.25f, 125, 233},  // end = floor(0.125 x (1000 - 125) + 125) = 234
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.start << " " << c.end);
        LoadRamp(2000);
        GetLayer().GetStartEndMarkers().Initialize(0, 1000);
        Set(Layer::SampleStartPoint, c.start);
        Set(Layer::SampleEndPoint, c.end);
        Start();
        Render(1200);
        const VoicePlaybackInfo& info = m_voice->GetPlaybackInfo();
        EXPECT_EQ(static_cast<int>(info.m_regionStart), c.firstFrame);
        EXPECT_EQ(static_cast<int>(info.m_regionLastFrame), c.lastFrame);
        if (c.lastFrame - c.firstFrame > 40) { EXPECT_EQ(FrameAt(kSettled + 1), c.firstFrame + kSettled + 1); }
        // Nothing sounds once the region is over.
        const int played = c.lastFrame - c.firstFrame + 1;
        for (int i = played; i < 1200; ++i) ASSERT_EQ(m_left[static_cast<size_t>(i)], 0.0f) << i;
    }
}

TEST_F(VoicePlayback, StartPointTakesModulationFromTheMainObjectsColumns)
{
    LoadRamp(2000);
    GetLayer().GetStartEndMarkers().Initialize(0, 1000);
    // Macro 1 at 0.5 with gain 2 and subtractor 0.5 gives 0.5; a depth of 0.5
    // lifts the start point from 0.5 to 0.75.
    Set(Layer::SampleStartPoint, 0.5f, Defines::Macro1);
    m_delegate.m_values[Defines::Macro1] = 0.5f;
    m_delegate.m_gains[Defines::Macro1] = 2.0f;
    m_delegate.m_subtractors[Defines::Macro1] = 0.5f;
    Start();
    Render(32);
    EXPECT_FLOAT_EQ(m_voice->GetComputedModulation()[Defines::Macro1], 0.5f);
    EXPECT_EQ(m_voice->GetPlaybackInfo().m_regionStart, 125u);
    EXPECT_FLOAT_EQ(m_engine->GetEngineState().GetPadState(0).GetLayerQuellixValue(0, Layer::SampleStartPoint), 0.75f);
}

TEST_F(VoicePlayback, LoopCrossfadeMixesTheFramesBeforeTheLoopStartIntoTheLoopEnd)
{
    LoadRamp(3000);
    // Loop 1000 .. 2000 with time 0.1: L = 0.1 x 0.5 x 1000 = 50 frames.
    Loop(1000, 2000, 0.1f);
    Start();
    Render(2100);
    EXPECT_EQ(m_voice->GetPlaybackInfo().m_crossfadeLength, 50u);
    const auto frame = [](double f) { return f / 10000.0; };
    EXPECT_NEAR(m_left[1950], frame(1950), 1e-6);
    struct Case
    {
        int f;
        double expected;
    };
    // k = f - 1950, g = 1 - k / 50; the own sample weighs g (g^c with 3 or
    // more frames left, nothing with one left), the source (950 + k) 1 - g.
    const Case cases[] = {
        {1951, 0.02 * frame(951) + 0.98 * frame(1951)},
        {1975, 0.5 * frame(975) + 0.5 * frame(1975)},
        {1998, 0.96 * frame(998) + 0.04 * frame(1998)},
        {1999, 0.98 * frame(999)},
        {2000, frame(1000)},
    };
    for (const Case& c : cases) EXPECT_NEAR(m_left[static_cast<size_t>(c.f)], c.expected, 2e-6) << c.f;
    // The wrap: frame 2000 is followed by frame 1001, as 1000 stood in for it.
    EXPECT_EQ(FrameAt(2001), 1000);
    EXPECT_EQ(FrameAt(2050), 1049);
    EXPECT_EQ(m_voice->GetVoiceState(), TorvaVoice::kPlaying);
}

TEST_F(VoicePlayback, CrossfadeWindowsAndSourcesByLoopKindAndDirection)
{
    struct Case
    {
        const char* name;
        bool reversed, alternate;
        int sample;
        int f, source;
        double g;
    };
    // Loop 1000 .. 2000, L = 50, region 0 .. 2999. Forward reads reach the
    // loop end at sample 2000; reversed reads start at 2998 and reach the loop
    // start at sample 1998.
    const Case cases[] = {
        {"normal forward", false, false, 1960, 1960, 960, 0.8},
        {"alternate forward", false, true, 1960, 1960, 2040, 0.8},
        {"normal reversed", true, false, 1958, 1040, 2040, 0.8},
        {"alternate reversed", true, true, 1958, 1040, 960, 0.8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoadRamp(3000);
        Loop(1000, 2000, 0.1f);
        GetLayer().SetReversed(c.reversed);
        Set(Layer::AltLoopMode, c.alternate ? 1.0f : 0.0f);
        Start();
        Render(c.sample + 1);
        const double expected = (1.0 - c.g) * c.source / 10000.0 + c.g * c.f / 10000.0;
        EXPECT_NEAR(m_left[static_cast<size_t>(c.sample)], expected, 2e-6);
    }
}

TEST_F(VoicePlayback, AlternatingLoopMirrorsAtBothEnds)
{
    LoadRamp(3000);
    Loop(1000, 1100);
    Set(Layer::AltLoopMode, 1.0f);
    Start();
    Render(1400);
    // Up to the loop end, mirrored there (2 x 1100 - f), down to the loop
    // start and mirrored back up (outside the 8-frame crossfades).
    EXPECT_EQ(FrameAt(1090), 1090);
    EXPECT_EQ(FrameAt(1101), 1100);
    EXPECT_EQ(FrameAt(1150), 1051);
    EXPECT_EQ(FrameAt(1203), 1001);
    EXPECT_EQ(FrameAt(1250), 1048);
}

TEST_F(VoicePlayback, LoopsShorterThan32FramesWidenAndTheFadeStopsAtTheRegionStart)
{
    LoadRamp(3000);
    Loop(1000, 1010);
    Start();
    Render(1100);
    const VoicePlaybackInfo& info = m_voice->GetPlaybackInfo();
    EXPECT_EQ(info.m_loopStart, 1000);
    EXPECT_EQ(info.m_loopEnd, 1032);
    EXPECT_EQ(info.m_crossfadeLength, 8u); // time 0 gives the shortest fade
    EXPECT_EQ(FrameAt(1033), 1000); // the loop start again, after its crossfade
    EXPECT_EQ(FrameAt(1034), 1001);

    // A loop start 5 frames after the region start leaves room for 5.
    LoadRamp(3000);
    GetLayer().GetStartEndMarkers().Initialize(100, 3000);
    Loop(105, 1105, 0.5f);
    Start();
    Render(1002);
    EXPECT_EQ(m_voice->GetPlaybackInfo().m_crossfadeLength, 5u);
    // Sample 1001 reads frame 1101: k = 1, g = 0.8, source 101.
    EXPECT_NEAR(m_left[1001], 0.2 * 101 / 10000.0 + 0.8 * 1101 / 10000.0, 2e-6);
}

TEST_F(VoicePlayback, LoopStartModulationPastTheEndSwapsThePoints)
{
    LoadRamp(3000);
    Loop(1000, 1500);
    // x = 1: the loop start moves to the last frame, past the loop end.
    Set(Layer::SampleLoopStartPoint, 1.0f);
    Start();
    Render(32);
    EXPECT_EQ(m_voice->GetPlaybackInfo().m_loopStart, 1500);
    EXPECT_EQ(m_voice->GetPlaybackInfo().m_loopEnd, 2999);
}

TEST_F(VoicePlayback, ReleasedLoopLeavesTheLoopUnlessLoopInReleaseHoldsIt)
{
    for (bool loopInRelease : {false, true})
    {
        SCOPED_TRACE(loopInRelease);
        LoadRamp(3000);
        FlatEnvelope(1.0f); // a release slow enough to leave the frames readable
        Loop(1000, 1100);
        Set(Layer::LoopInRelease, loopInRelease ? 1.0f : 0.0f);
        Start(0.0, 1150.0);
        Render(3200);
        if (loopInRelease)
        {
            // Still wrapping after the release, until the release ends it.
            EXPECT_EQ(FrameAt(1202), 1000);
            EXPECT_EQ(m_voice->GetVoiceState(), TorvaVoice::kPlaying);
        }
        else
        {
            // Past the loop end on to the region end, faded out over 32 samples.
            EXPECT_EQ(FrameAt(1202), 1101);
            EXPECT_EQ(m_voice->GetVoiceState(), TorvaVoice::kKilled);
            EXPECT_EQ(m_left[3100], 0.0f);
        }
    }
}

TEST_F(VoicePlayback, TwelveBitReadSaturatesInsteadOfWrapping)
{
    // The vintage read of in-range and clamped-out-of-range files is the same
    // sound; a wrapped 16-bit word would give full-scale clicks instead.
    const std::vector<float> wild = {-1.0f, 1.0f, -3.0f, 40.0f, 0.5f, -0.25f, 33.0f, -1.5f};
    std::vector<float> tame(wild);
    for (float& v : tame) v = std::clamp(v, -1.0f, 1.0f);
    std::vector<float> renders[2];
    for (int k = 0; k < 2; ++k)
    {
        SetUp(); // a fresh voice and vintage model each time
        std::vector<float> values;
        for (int r = 0; r < 40; ++r) values.insert(values.end(), (k ? wild : tame).begin(), (k ? wild : tame).end());
        Load(MakeFloatWav(k ? "wild.wav" : "tame.wav", values));
        FlatEnvelope();
        GetLayer().SetLayerSynthesisMode(Layer::VintageSampler);
        Start();
        Render(256);
        renders[k] = m_left;
    }
    for (size_t i = 0; i < 256; ++i) ASSERT_FLOAT_EQ(renders[1][i], renders[0][i]) << i;

    // -1 reads as code 0 and 1 as code 4095, and come back as -1 and about 1.
    for (float value : {-1.0f, 1.0f})
    {
        SetUp();
        Load(MakeFloatWav("full.wav", Constant(400, value)));
        FlatEnvelope();
        GetLayer().SetLayerSynthesisMode(Layer::VintageSampler);
        Start();
        Render(128);
        SP1200Model model;
        model.SetSampleRate(static_cast<float>(kRate), static_cast<float>(kRate), 1);
        model.SetBlockSize(32);
        model.Reset();
        const float code = value < 0.0f ? -1.0f : 4095.0f * 0.0004884005f - 1.0f;
        for (int i = 0; i < 128; ++i)
        {
            const float expected = model.Process(code);
            if (i >= kSettled) { ASSERT_NEAR(m_left[static_cast<size_t>(i)], expected, 1e-6f) << value << " " << i; }
        }
    }
}

TEST_F(VoicePlayback, TwelveBitReadCrossfadesItsLoopThroughTheModelInMonoAndStereo)
{
    // Loop 1000 .. 2000 with L = 50, as in the plain crossfade test. In the
    // window the source frame's code goes through the model after the own
    // read, the stereo model for stereo files (whose right channel is the
    // left negated), and the two are weighed as in the plain crossfade.
    for (const int channels : {1, 2})
    {
        SCOPED_TRACE(channels);
        SetUp();
        LoadRamp(3000, channels);
        Loop(1000, 2000, 0.1f);
        GetLayer().SetLayerSynthesisMode(Layer::VintageSampler);
        Start();
        Render(2050);
        const float curve = m_voice->GetPlaybackInfo().m_crossfadeCurve;
        ASSERT_EQ(m_voice->GetPlaybackInfo().m_crossfadeLength, 50u);

        SP1200Model model;
        model.SetSampleRate(static_cast<float>(kRate), static_cast<float>(kRate), 1);
        model.SetBlockSize(32);
        model.Reset();
        const auto code = [](int frame) {
            const float x = static_cast<float>(frame) / 10000.0f;
            return static_cast<float>(std::floor((x + 1.0f) * 2047.5f)) * 0.0004884005f - 1.0f;
        };
        const auto read = [&](int frame, float out[2]) {
            if (channels == 1)
            {
                out[0] = model.Process(code(frame));
                return;
            }
            const float in[2] = {code(frame), code(-frame)};
            model.Process(in, out);
        };
        for (int i = 0; i < 2050; ++i)
        {
            const int own = i <= 2000 ? i : i - 1001;
            float expected[2];
            read(own, expected);
            if (i > 1950 && i <= 2000)
            {
                const int k = i - 1950;
                const float g = 1.0f - static_cast<float>(k) / 50.0f;
                const int a = 50 - k;
                const float weight = a >= 3 ? std::pow(g, curve) : (a == 1 ? 0.0f : g);
                float source[2];
                read(950 + k, source);
                for (int c = 0; c < channels; ++c) expected[c] = source[c] * (1.0f - g) + expected[c] * weight;
            }
            if (i < kSettled) continue;
            ASSERT_NEAR(m_left[static_cast<size_t>(i)], expected[0], 2e-6f) << i;
            if (channels == 2) { ASSERT_NEAR(m_right[static_cast<size_t>(i)], expected[1], 2e-6f) << i; }
        }
    }
}

TEST_F(VoicePlayback, RegionLongerThanTheFileEndsWithTheFile)
{
    LoadRamp(1000);
    // Markers left from a longer file.
    GetLayer().GetStartEndMarkers().Initialize(0, 5000);
    Start();
    Render(1200);
    EXPECT_EQ(m_voice->GetPlaybackInfo().m_regionLastFrame, 999u);
    EXPECT_EQ(FrameAt(900), 900);
    for (int i = 1000; i < 1200; ++i) ASSERT_EQ(m_left[static_cast<size_t>(i)], 0.0f);
    EXPECT_EQ(m_voice->GetVoiceState(), TorvaVoice::kKilled);
}

TEST_F(VoicePlayback, FileWithoutSamplesEndsTheVoiceBeforeItSounds)
{
    struct Case
    {
        int mode;
        size_t noteOffs;
    };
    const Case cases[] = {{Layer::OneShot, 0}, {Layer::OneShotLengthBound, 0}, {Layer::Gated, 1}, {Layer::Looping, 1}};
    // The cache holds every file; here the test does.
    std::vector<VFoundation::VObjectRef<AudioFile>> files;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        m_delegate.m_noteOffs.clear();
        m_owner.m_kills = 0;
        auto empty = AudioFile::NewTyped();
        files.push_back(empty);
        empty->SetFileName(VFoundation::SString("/nowhere/Missing.wav"));
        GetLayer().SetAudioFile(empty, false);
        GetLayer().SetLayerPlaybackMode(c.mode);
        Start();
        Render(64);
        EXPECT_EQ(m_voice->GetVoiceState(), TorvaVoice::kKilled);
        EXPECT_EQ(m_owner.m_kills, 1);
        EXPECT_EQ(m_delegate.m_noteOffs.size(), c.noteOffs);
        for (float v : m_left) EXPECT_EQ(v, 0.0f);
    }
}

TEST_F(VoicePlayback, FileThatVanishesMidNoteLeavesSilenceUntilTheEnvelopeEnds)
{
    LoadRamp(30000);
    FlatEnvelope();
    Set(Layer::AmpEnvHold, 0.2f); // 60 s x 0.2^4: about 3150 samples
    Start();
    Render(64);
    EXPECT_EQ(FrameAt(63), 63);
    GetLayer().ClearAudioFile();
    const int rendered = RenderUntilEnd(20000);
    for (float v : m_left) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(m_voice->GetVoiceState(), TorvaVoice::kKilled);
    EXPECT_GT(rendered, 2000);
    EXPECT_LT(rendered, 20000);
    EXPECT_EQ(m_voice->GetAudioFile(), m_owner.m_empty.get());
}

// What a playing note does when its file changes under it between two
// sub-blocks, as the editor's reloads and clears do it: samples exchanged
// with a fresh read play on from where the note was set up (the audio side
// ends such notes once it is told); a file emptied in place, by an exchange
// with an empty read or a cleared buffer, or a layer that took another file
// leaves silence until the envelope ends; a buffer cleared and set again
// before the next sub-block was never seen gone, one cleared for a
// sub-block stays gone. The voice looks at its file again after each such
// change, however long it went without.
// The increment goes with the file's rate as well as the pitch: played on
// from another file (or from none) at the same pitch, the info reads at the
// new file's rate.
TEST_F(VoicePlayback, TheIncrementFollowsTheFilesRateAtAnUnchangedPitch)
{
    const VFoundation::VObjectRef<AudioFile> slow =
        Load(MakeFloatWav("rate-slow.wav", Ramp(4000, 4000.0f), 1, kRate / 2));
    const VFoundation::VObjectRef<AudioFile> fast =
        Load(MakeFloatWav("rate-fast.wav", Ramp(4000, 4000.0f), 1, kRate * 2));
    ASSERT_TRUE(slow && fast);
    VoicePlaybackInfo info;
    info.SetSampleRate(static_cast<float>(kRate));
    const AudioFileMarkers region(0, 3999);
    struct Case
    {
        const AudioFile* file; // null: cleared
        double semitones;
        double increment;
    };
    const Case cases[] = {
        {slow.get(), 0.0, 0.5}, {fast.get(), 0.0, 2.0},  {fast.get(), 12.0, 4.0},
        {slow.get(), 12.0, 1.0}, {nullptr, 0.0, 1.0},    {fast.get(), 0.0, 2.0},
    };
    TorvaTest::ScopedRealtimeCheck check("VoicePlaybackInfo");
    for (const Case& c : cases)
    {
        if (c.file)
            info.Init(c.file, region, region);
        else
            info.Clear();
        info.InitPitchOffset(c.semitones);
        EXPECT_EQ(info.m_increment, c.increment) << (c.file == slow.get() ? "slow" : c.file ? "fast" : "cleared");
    }
}

TEST_F(VoicePlayback, AFileChangedUnderAPlayingNoteIsFoundAsBefore)
{
    const std::string other = MakeFloatWav("held-other.wav", Constant(30000, 0.25f));
    enum class Change
    {
        kSwappedForOther,
        kSwappedForEmpty,
        kBufferCleared,
        kLayerTookOther,
        kClearedAndSetAgain,
        kClearedForASubBlock,
    };
    struct Case
    {
        const char* name;
        Change change;
        bool playsOn; // the ramp goes on; otherwise silence and the empty file
    };
    const Case cases[] = {
        {"exchanged with another read", Change::kSwappedForOther, true},
        {"exchanged with an empty read", Change::kSwappedForEmpty, false},
        {"buffer cleared in place", Change::kBufferCleared, false},
        {"layer took another file", Change::kLayerTookOther, false},
        {"cleared and set again at once", Change::kClearedAndSetAgain, true},
        {"cleared for a sub-block, then set again", Change::kClearedForASubBlock, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NewLayer();
        NewVoice();
        // A path of its own each time: the cache would hand back the file
        // an earlier case changed.
        const VFoundation::VObjectRef<AudioFile> held = Load(MakeFloatWav("held-ramp.wav", Ramp(30000, 10000.0f)));
        const VFoundation::VObjectRef<VAudio::VAudioBuffer> samples = held->GetAudioBuffer();
        FlatEnvelope();
        Set(Layer::AmpEnvHold, 0.2f); // about 3150 samples
        Start();
        // Long enough that the voice has long since stopped looking.
        Render(640);
        ASSERT_EQ(FrameAt(639), 639);
        // Whatever the change leaves behind stays alive, as the cache keeps it.
        VFoundation::VObjectRef<AudioFile> fresh =
            c.change == Change::kSwappedForOther
                ? m_layerDelegate.m_manager.LoadSample(VFoundation::SString(other.c_str()), false, false)
                : AudioFile::NewTyped();
        ASSERT_TRUE(fresh);
        switch (c.change)
        {
        case Change::kSwappedForOther:
        case Change::kSwappedForEmpty: held->Swap(*fresh); break;
        case Change::kBufferCleared: held->SetAudioBuffer({}); break;
        case Change::kLayerTookOther: GetLayer().SetAudioFile(fresh, false); break;
        case Change::kClearedAndSetAgain:
            held->SetAudioBuffer({});
            held->SetAudioBuffer(samples);
            break;
        case Change::kClearedForASubBlock:
            held->SetAudioBuffer({});
            Render(32);
            held->SetAudioBuffer(samples);
            break;
        }
        Render(640);
        if (c.playsOn)
        {
            for (int i = 0; i < 640; ++i) ASSERT_EQ(FrameAt(i), 640 + i) << "sample " << i;
            EXPECT_EQ(m_voice->GetAudioFile(), held.get());
        }
        else
        {
            for (float v : m_left) ASSERT_EQ(v, 0.0f);
            EXPECT_EQ(m_voice->GetAudioFile(), m_owner.m_empty.get());
        }
        // Silent or not, the note ends with its envelope, not at the change.
        EXPECT_EQ(m_voice->GetVoiceState(), TorvaVoice::kPlaying);
        RenderUntilEnd(20000);
        EXPECT_EQ(m_voice->GetVoiceState(), TorvaVoice::kKilled);
    }
}

// Loaders set the samples of fresh files while the audio thread plays: the
// generation they move sends every voice back to its own file, which still
// has its samples, so a note renders the same bits with or without them.
TEST_F(VoicePlayback, SamplesSetOnAnotherThreadLeaveAPlayingNoteAsItWas)
{
    const std::string ramp = MakeFloatWav("threaded-ramp.wav", Ramp(30000, 10000.0f));
    std::vector<float> alone;
    for (bool loading : {false, true})
    {
        SCOPED_TRACE(loading ? "with a loader" : "alone");
        NewLayer();
        NewVoice();
        Load(ramp);
        FlatEnvelope();
        Start();
        const VFoundation::VObjectRef<AudioFile> spare = AudioFile::NewTyped();
        const VFoundation::VObjectRef<VAudio::VAudioBuffer> samples = GetLayer().GetAudioFile()->GetAudioBuffer();
        std::atomic<bool> done{false};
        std::atomic<uint32_t> sets{0};
        std::thread loader;
        if (loading)
            loader = std::thread([&] {
                while (!done.load(std::memory_order_acquire))
                {
                    spare->SetAudioBuffer(samples);
                    spare->SetAudioBuffer({});
                    sets.fetch_add(1, std::memory_order_relaxed);
                }
            });
        std::vector<float> left;
        for (int block = 0; block < 400; ++block)
        {
            // Chunks interleave with the loader's sets, not all before them.
            if (loading && block % 50 == 0)
                for (const uint32_t from = sets.load(); sets.load() == from;) std::this_thread::yield();
            Render(32);
            left.insert(left.end(), m_left.begin(), m_left.end());
        }
        done.store(true, std::memory_order_release);
        if (loader.joinable()) loader.join();
        if (!loading)
        {
            alone = left;
            continue;
        }
        EXPECT_GT(sets.load(), 8u);
        ASSERT_EQ(left.size(), alone.size());
        EXPECT_EQ(std::memcmp(left.data(), alone.data(), left.size() * sizeof(float)), 0);
    }
}

// The plain read takes the verdicts its file made on the frames as they
// were set, and must never hold ones for other frames: through every
// writer of a file's frames (a load, a buffer set in place, a source given,
// an exchange with another read), before a note or under a playing one that
// reads on in the frames it had, a note's bits are the reference read's
// over zeros, denormals and huge frames, and the file keeps verdicts for
// the buffer it holds.
TEST_F(VoicePlayback, EveryWriterOfAFilesFramesLeavesThePlainReadJudgingTheFramesItReads)
{
    constexpr int kFrames = 4000;
    std::vector<float> clean(kFrames), wild;
    for (int i = 0; i < kFrames; ++i)
        clean[static_cast<size_t>(i)] = 0.3f + 0.2f * std::sin(0.05f * static_cast<float>(i));
    wild = clean;
    for (int i = 1000; i < 1010; ++i) wild[static_cast<size_t>(i)] = i % 2 ? -0.0f : 0.0f;
    for (int i = 1200; i < 1210; ++i) wild[static_cast<size_t>(i)] = 1e-40f;
    // Not infinity or NaN: the reference read and the vector read agree on
    // the value around them, not on the sign of the NaN they give.
    wild[1500] = 3e38f;
    wild[2100] = -3e38f;
    enum class Writer
    {
        kLoaded,
        kSetBefore,
        kSourceBefore,
        kExchangedBefore,
        kExchangedUnder,
        kSetUnder,
        kClearedAndSetUnder,
    };
    const struct
    {
        const char* name;
        Writer writer;
    } cases[] = {
        {"loaded", Writer::kLoaded},
        {"buffer set before the note", Writer::kSetBefore},
        {"source given before the note", Writer::kSourceBefore},
        {"exchanged before the note", Writer::kExchangedBefore},
        {"exchanged under the note", Writer::kExchangedUnder},
        {"buffer set under the note", Writer::kSetUnder},
        {"cleared and set again under the note", Writer::kClearedAndSetUnder},
    };
    VDSP::ScopedAudioFloatingPoint floatingPoint(FE_DOWNWARD);
    for (int channels : {1, 2})
    {
        const std::string cleanPath = MakeFloatWav("writers-clean.wav", clean, channels);
        const std::string wildPath = MakeFloatWav("writers-wild.wav", wild, channels);
        // Uncached: each case changes its own reads.
        const auto read = [&](const std::string& path) {
            VFoundation::VObjectRef<AudioFile> file =
                m_layerDelegate.m_manager.LoadSample(VFoundation::SString(path.c_str()), false, false);
            EXPECT_TRUE(file && file->HasAudioBuffer());
            return file;
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(channels);
            std::vector<float> out[2][2];
            for (int k = 0; k < 2; ++k)
            {
                VoiceSampleRead::SelectKernel(k == 0 ? VoiceSampleRead::Kernel::kReference
                                                     : VoiceSampleRead::Kernel::kVector);
                NewLayer();
                NewVoice();
                const bool under = c.writer >= Writer::kExchangedUnder;
                const VFoundation::VObjectRef<AudioFile> held =
                    read(c.writer == Writer::kLoaded || under ? wildPath : cleanPath);
                GetLayer().SetAudioFile(held, true);
                GetLayer().GetStartEndMarkers().Initialize(0, kFrames);
                FlatEnvelope();
                // Whatever the change leaves behind stays alive, as the cache keeps it.
                const VFoundation::VObjectRef<AudioFile> other = read(under ? cleanPath : wildPath);
                const VFoundation::VObjectRef<VAudio::VAudioBuffer> kept = held->GetAudioBuffer();
                const auto change = [&] {
                    switch (c.writer)
                    {
                    case Writer::kLoaded: break;
                    case Writer::kSetBefore:
                    case Writer::kSetUnder: held->SetAudioBuffer(other->GetAudioBuffer()); break;
                    case Writer::kSourceBefore:
                    {
                        auto sound = VFoundation::MakeRef<VAudio::VSound>();
                        sound->SetAudioBuffer(other->GetAudioBuffer());
                        held->SetSource(VFoundation::SString(wildPath.c_str()), sound);
                        break;
                    }
                    case Writer::kExchangedBefore:
                    case Writer::kExchangedUnder: held->Swap(*other); break;
                    case Writer::kClearedAndSetUnder:
                        held->SetAudioBuffer({});
                        held->SetAudioBuffer(kept);
                        break;
                    }
                };
                if (!under) change();
                Start();
                Render(640);
                out[k][0] = m_left;
                out[k][1] = m_right;
                if (under) change();
                RenderUntilEnd(2 * kFrames);
                EXPECT_EQ(m_voice->GetVoiceState(), TorvaVoice::kKilled);
                for (int side = 0; side < 2; ++side)
                    out[k][side].insert(out[k][side].end(), (side ? m_right : m_left).begin(),
                                        (side ? m_right : m_left).end());
                const VAudio::VAudioBuffer* now = held->GetAudioBuffer().get();
                ASSERT_TRUE(now);
                EXPECT_NE(held->GetCopyableFrames(now->ChanDataAsFloat32s(0), now->GetLengthInSampleFrames()),
                          nullptr);
                if (under && c.writer != Writer::kClearedAndSetUnder)
                {
                    EXPECT_EQ(held->GetCopyableFrames(kept->ChanDataAsFloat32s(0), kFrames), nullptr);
                }
            }
            for (int side = 0; side < 2; ++side)
            {
                ASSERT_EQ(out[1][side].size(), out[0][side].size());
                EXPECT_GT(out[0][side].size(), static_cast<size_t>(kFrames - 64));
                EXPECT_EQ(std::memcmp(out[1][side].data(), out[0][side].data(), out[0][side].size() * sizeof(float)),
                          0);
            }
        }
    }
    VoiceSampleRead::SelectKernel(VoiceSampleRead::Kernel::kVector);
}

// A file at the output's own rate reads every frame as it is: the ratio is
// exactly 1 at any common rate, so nothing drifts into interpolation.
TEST_F(VoicePlayback, AnUnpitchedFileAtTheOutputRatePlaysItsSamplesUnchanged)
{
    constexpr int kFrames = 30000;
    std::vector<float> sine(kFrames);
    for (int i = 0; i < kFrames; ++i) sine[static_cast<size_t>(i)] = static_cast<float>(0.8 * std::sin(0.3 * i));
    for (int rate : {44100, 48000, 88200, 96000})
    {
        SCOPED_TRACE(rate);
        m_voice->SetSampleRate(static_cast<float>(rate));
        Load(MakeFloatWav("sine.wav", sine, 1, rate));
        FlatEnvelope();
        Start();
        Render(kFrames - 64);
        int differing = 0, first = -1;
        for (int i = kSettled; i < kFrames - 64; ++i)
            if (m_left[static_cast<size_t>(i)] != sine[static_cast<size_t>(i)])
            {
                if (first < 0) first = i;
                ++differing;
            }
        EXPECT_EQ(differing, 0) << "first at frame " << first;
    }
}
