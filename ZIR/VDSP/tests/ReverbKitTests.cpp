// The reverb kit under the classic reverb nodes: its four models, the times
// the slot's tail estimate relies on, the texts it shows, and a processing
// call that is safe on the audio thread. (Its tests live with the DSP library,
// whose shared test support they use.)
#include "ReverbKit.h"
#include "ScopedRealtimeCheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include <xmmintrin.h>

namespace {

// Seconds() and the time measurements below convert with this rate, so a Reverb built at another
// rate would need its own conversion.
constexpr float kRate = 44100.0f;
// About -86 dB relative to full scale: 20 log10(5e-5) is -86.02.
constexpr double kNoiseFloor = 5e-5;
// Indexed by the number given to DaviruzZOQ_Create, so the order here must stay that of the
// models.
const char* const kModelNames[4] = {"hall", "plate", "room", "inverse"};

// Both channels must keep the same length, because Size() reads the left one alone and the helpers
// index the right one with it.
struct Stereo
{
    std::vector<float> left, right;
    explicit Stereo(size_t n) : left(n, 0.0f), right(n, 0.0f) {}
    size_t Size() const { return left.size(); }
};

// Full-scale noise of its own generator.
void FillNoise(Stereo& s, size_t from, size_t to, uint32_t seed)
{
    // Writes the range from..to and leaves the rest as it was, so a cleared buffer becomes a burst
    // followed by silence. The same seed gives the same samples, and the two channels differ
    // because the generator steps once for each.
    for (size_t i = from; i < to; ++i)
    {
        // The multiplication is unsigned and wraps modulo 2^32, which the generator relies on.
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits, 0 to 16777215, divided by 8388608 give 0 to just under 2, then -1 to
        // just under 1. A float holds 24 bits exactly, so nothing is rounded up to 1.
        s.left[i] = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
        seed = seed * 1664525u + 1013904223u;
        s.right[i] = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
}

// In place, in blocks of the given length.
void ProcessInPlace(DaviruzZOQ_Handle reverb, Stereo& s, int block = 512)
{
    const int total = static_cast<int>(s.Size());
    for (int i = 0; i < total; i += block)
    {
        // Input and output point at the same samples, so the kit has to read each input before it
        // overwrites it.
        float* out[2] = {s.left.data() + i, s.right.data() + i};
        const float* in[2] = {s.left.data() + i, s.right.data() + i};
        // The last block may be shorter: 44100 samples in blocks of 512 make 86 full ones and one
        // of 68.
        DaviruzZOQ_Process(reverb, out, in, std::min(block, total - i));
    }
}

// Owns the handle from construction to destruction. Copying is deleted because two owners would
// destroy the same handle twice.
struct Reverb
{
    // Wet only, the widest tone settings and the largest size: the longest
    // tails the model makes.
    Reverb(int model, float time, float predelay, float rate = kRate) : handle(DaviruzZOQ_Create(model))
    {
        DaviruzZOQ_SetParameter(handle, 0, 1.0f);
        DaviruzZOQ_SetParameter(handle, 1, time);
        // Predelay is a fraction of 0.5 s, and the time one line up maps 0..1 to 0.3..12.3 s, as
        // the display test further down shows.
        DaviruzZOQ_SetParameter(handle, 2, predelay);
        DaviruzZOQ_SetParameter(handle, 4, 0.0f);
        DaviruzZOQ_SetParameter(handle, 5, 1.0f);
        DaviruzZOQ_SetParameter(handle, 6, 1.0f);
        // Index 8 exists on the hall alone, which has nine parameters. The plate and room have
        // eight and ignore it; the inverse model has six and ignores index 6 as well.
        DaviruzZOQ_SetParameter(handle, 8, 1.0f);
        // Comes after the parameters, which works because this call keeps them; it also clears the
        // tail, so a new Reverb starts silent.
        DaviruzZOQ_ChangeWaveInfo(handle, rate, 2, 2);
    }
    ~Reverb() { DaviruzZOQ_Destroy(handle); }
    Reverb(const Reverb&) = delete;
    Reverb& operator=(const Reverb&) = delete;
    DaviruzZOQ_Handle handle;
};

// Truncates to whole samples: 0.008 s is 352.8 samples and becomes 352.
size_t Seconds(double s) { return static_cast<size_t>(s * kRate); }

// The louder of the two channels decides. The range may run past the end, and an empty one gives
// 0.
double PeakAbs(const Stereo& s, size_t from, size_t to)
{
    double peak = 0.0;
    for (size_t i = from; i < to && i < s.Size(); ++i)
        peak = std::max({peak, static_cast<double>(std::fabs(s.left[i])), static_cast<double>(std::fabs(s.right[i]))});
    return peak;
}

// Sums the squares of both channels, so a mean over n samples has to divide by 2n.
double Energy(const Stereo& s, size_t from, size_t to)
{
    double e = 0.0;
    for (size_t i = from; i < to && i < s.Size(); ++i) e += s.left[i] * s.left[i] + s.right[i] * s.right[i];
    return e;
}

// First sample whose level reaches the threshold; the size when none.
size_t Onset(const Stereo& s, double threshold)
{
    for (size_t i = 0; i < s.Size(); ++i)
        if (std::fabs(s.left[i]) >= threshold || std::fabs(s.right[i]) >= threshold) return i;
    // A silent signal thus reads as an onset past the end and fails an upper bound on it.
    return s.Size();
}

// RT60 from the backward-integrated energy of an impulse response, fitted
// between -5 and -35 dB.
double MeasuredRT60(const Stereo& s, size_t start)
{
    // The extra element stays 0, so the sum below can read one past the last sample without a
    // special case.
    std::vector<double> tail(s.Size() - start + 1, 0.0);
    // Testing before the decrement lets the unsigned index run down to start, even when start is
    // 0, without wrapping.
    for (size_t i = s.Size(); i-- > start;)
        tail[i - start] = tail[i - start + 1] + s.left[i] * s.left[i] + s.right[i] * s.right[i];
    // Silence makes this 0 and the ratios NaN; both searches then stop at once and the result is
    // 0, which the callers' rising-time check rejects.
    const double total = tail[0];
    size_t a = 0, b = 0;
    while (a < tail.size() && 10.0 * std::log10(tail[a] / total) > -5.0) ++a;
    // The curve never rises, so the -35 dB point cannot lie before the -5 dB point.
    b = a;
    while (b < tail.size() && 10.0 * std::log10(tail[b] / total) > -35.0) ++b;
    // The span covers 30 dB, hence the doubling for 60 dB: 22050 samples between the two points
    // are 0.5 s and give 1.0 s.
    return 2.0 * static_cast<double>(b - a) / kRate;
}

} // namespace

TEST(ReverbKit, MakesTheFourModelsAndRefusesOtherNumbers)
{
    // Parameter counts in model order: hall, plate, room, inverse.
    const int counts[4] = {9, 8, 8, 6};
    for (int model = 0; model < 4; ++model)
    {
        DaviruzZOQ_Handle reverb = DaviruzZOQ_Create(model);
        ASSERT_NE(reverb, nullptr) << kModelNames[model];
        EXPECT_EQ(DaviruzZOQ_GetParameterCount(reverb), counts[model]) << kModelNames[model];
        EXPECT_LE(ReverbKit::AllocatedBytes(reverb), 16ull << 20);
        // A higher rate needs more samples for the same delay times, so the 16 MiB limit is tested
        // again after the change.
        DaviruzZOQ_ChangeWaveInfo(reverb, 96000.0f, 2, 2);
        EXPECT_LE(ReverbKit::AllocatedBytes(reverb), 16ull << 20) << kModelNames[model] << " at 96 kHz";
        DaviruzZOQ_Destroy(reverb);
    }
    for (int model : {-1, 4, 100}) EXPECT_EQ(DaviruzZOQ_Create(model), nullptr) << model;

    // A null handle is answered, never followed.
    EXPECT_EQ(DaviruzZOQ_GetParameterCount(nullptr), 0);
    DaviruzZOQ_SetParameter(nullptr, 0, 1.0f);
    DaviruzZOQ_ChangeWaveInfo(nullptr, kRate, 2, 2);
    // Starts non-empty, so the check proves that the call wrote an empty text even for a null
    // handle.
    char text[8] = "x";
    DaviruzZOQ_GetParameterDisplay(nullptr, 1, text, sizeof text);
    EXPECT_STREQ(text, "");
    DaviruzZOQ_Destroy(nullptr);
}

// The slot cuts a voice when (19.4 t + 0.6 + 0.5 p) seconds have passed:
// every model must have fallen below the voice noise floor by then, after a
// loud build-up.
TEST(ReverbKit, EveryTailEndsInsideTheSlotsEstimate)
{
    for (int model = 0; model < 4; ++model)
        for (float t : {0.001f, 0.3f, 1.0f})
            for (float p : {0.0f, 1.0f})
            {
                Reverb reverb(model, t, p);
                // With t and p at 1 this is about 20.5 s; with t at 0.001 and no predelay, about
                // 0.62 s.
                const double estimate = 19.400002 * t + 0.6 + 0.5 * p;
                const size_t burst = Seconds(0.5);
                // Half a second more than the estimate, so that a tail which outlasts it is
                // visible in the buffer.
                Stereo s(burst + Seconds(estimate + 0.5));
                FillNoise(s, 0, burst, 7);
                // The burst ends on a full-scale sample in both channels, the moment from which
                // the tail is counted.
                s.left[burst - 1] = s.right[burst - 1] = 1.0f;
                ProcessInPlace(reverb.handle, s);
                size_t last = burst;
                // Scans to the end instead of stopping at the first quiet sample, since a tail can
                // dip below the floor and come back.
                for (size_t i = burst; i < s.Size(); ++i)
                    if (std::fabs(s.left[i]) >= kNoiseFloor || std::fabs(s.right[i]) >= kNoiseFloor) last = i;
                const double tail = static_cast<double>(last - burst) / kRate;
                EXPECT_LT(tail, estimate) << kModelNames[model] << " t " << t << " p " << p;
                // Without this a silent model would pass the tail check.
                EXPECT_GT(PeakAbs(s, 0, s.Size()), 0.05) << kModelNames[model] << " makes sound";
            }
}

TEST(ReverbKit, DecayFollowsTheReverbTime)
{
    // The inverse model is left out: it swells and then stops, so it has no decay slope to fit.
    for (int model = 0; model < 3; ++model)
    {
        double previous = 0.0;
        for (float t : {0.05f, 0.2f, 0.5f})
        {
            Reverb reverb(model, t, 0.0f);
            // 1.6 times the nominal time: for t 0.5 that is 6.3 s nominal and 10.08 s of buffer. A
            // 60 dB fall per nominal time then reaches about -96 dB, so cutting the response there
            // hardly bends the fit down to -35 dB.
            Stereo s(Seconds(1.6 * (0.3 + 12.0 * t)));
            s.left[0] = s.right[0] = 1.0f;
            ProcessInPlace(reverb.handle, s);
            const double rt = MeasuredRT60(s, 0);
            const double nominal = 0.3 + 12.0 * t;
            EXPECT_GT(rt, previous) << kModelNames[model];
            // The tolerance is 30 percent of the nominal time: for t 0.05, 0.9 s plus or minus
            // 0.27 s.
            EXPECT_NEAR(rt, nominal, 0.3 * nominal) << kModelNames[model] << " t " << t;
            previous = rt;
        }
    }
}

TEST(ReverbKit, PredelayMovesTheOnsetAndFullMixLeavesNoDirectSound)
{
    for (int model = 0; model < 4; ++model)
    {
        size_t onset[2] = {};
        for (int k = 0; k < 2; ++k)
        {
            // 0.6 of the 0.5 s range is a predelay of 0.3 s.
            Reverb reverb(model, 0.3f, k == 0 ? 0.0f : 0.6f);
            Stereo s(Seconds(1.5));
            s.left[0] = s.right[0] = 1.0f;
            ProcessInPlace(reverb.handle, s);
            onset[k] = Onset(s, 1e-3);
            // Wet only: nothing of the impulse itself at its own time.
            EXPECT_LT(std::fabs(s.left[0]), 1e-3) << kModelNames[model];
        }
        // The difference removes the model's own delay before its first sound. If the onset moved
        // backwards, the unsigned subtraction would wrap to a huge number and fail the next check
        // too.
        const double moved = static_cast<double>(onset[1] - onset[0]) / kRate;
        EXPECT_NEAR(moved, 0.3, 0.002) << kModelNames[model];
        EXPECT_GT(onset[1], Seconds(0.3)) << kModelNames[model];
    }

    // Mix 0 is the dry signal exactly.
    Reverb dry(0, 0.5f, 0.0f);
    DaviruzZOQ_SetParameter(dry.handle, 0, 0.0f);
    Stereo s(4096), reference(4096);
    FillNoise(s, 0, 4096, 3);
    // Processing overwrites s, so the input has to be copied first.
    reference = s;
    ProcessInPlace(dry.handle, s);
    EXPECT_EQ(s.left, reference.left);
    EXPECT_EQ(s.right, reference.right);
}

TEST(ReverbKit, TheModelsSoundAsDesigned)
{
    auto impulseResponse = [](int model, float time, double seconds) {
        Reverb reverb(model, time, 0.0f);
        // Undoes the 1 that the helper gave the hall's shape, for an abrupt build-up; the other
        // models ignore this index.
        DaviruzZOQ_SetParameter(reverb.handle, 8, 0.0f);
        Stereo s(Seconds(seconds));
        s.left[0] = s.right[0] = 1.0f;
        ProcessInPlace(reverb.handle, s);
        return s;
    };
    // Crest factor of the first 80 ms: discrete reflections stand out of the
    // room's response; the plate's is dense from the start.
    auto crest = [](const Stereo& s) {
        const size_t n = Seconds(0.08);
        // Peak over RMS. Energy() adds two channels, hence 2n values in the mean.
        return PeakAbs(s, 0, n) / std::sqrt(Energy(s, 0, n) / (2.0 * n));
    };
    const Stereo room = impulseResponse(2, 0.1f, 0.5);
    const Stereo plate = impulseResponse(1, 0.1f, 0.5);
    const Stereo hall = impulseResponse(0, 0.1f, 0.5);
    EXPECT_GT(crest(room), 2.0 * crest(plate));
    // The room's first reflection comes within a few milliseconds; the hall's
    // field arrives later, after its longer paths.
    EXPECT_LT(Onset(room, 1e-2), Seconds(0.008));
    EXPECT_GT(Onset(hall, 1e-2), Seconds(0.015));

    // The inverse model swells towards the reverb time and stops there.
    const float t = 0.1f;
    // 1.5 s for t 0.1. The windows below are then 0 to 0.375 s, 1.125 to 1.5 s and 1.65 to 2.0 s;
    // the first two are equally long, so their energies compare directly.
    const double rt = 0.3 + 12.0 * t;
    const Stereo inverse = impulseResponse(3, t, rt + 0.5);
    const double early = Energy(inverse, 0, Seconds(rt / 4));
    const double late = Energy(inverse, Seconds(rt * 3 / 4), Seconds(rt));
    const double after = Energy(inverse, Seconds(rt + 0.15), Seconds(rt + 0.5));
    EXPECT_GT(late, 10.0 * early);
    EXPECT_LT(after, 1e-4 * late);

    // Hall and room both decay: the most energy lies in their first quarter.
    EXPECT_GT(Energy(hall, 0, Seconds(0.375)), Energy(hall, Seconds(0.375), hall.Size()));

    // The hall's shape slows its build-up.
    Reverb sudden(0, 0.3f, 0.0f), gradual(0, 0.3f, 0.0f);
    // The other reverb keeps the shape of 1 from the helper, the one setting in which the two
    // differ.
    DaviruzZOQ_SetParameter(sudden.handle, 8, 0.0f);
    Stereo a(Seconds(0.4)), b(Seconds(0.4));
    a.left[0] = a.right[0] = b.left[0] = b.right[0] = 1.0f;
    ProcessInPlace(sudden.handle, a);
    ProcessInPlace(gradual.handle, b);
    // Compares the share of energy in the first 100 ms, so a difference in overall level between
    // the shapes does not count.
    EXPECT_GT(Energy(a, 0, Seconds(0.1)) / Energy(a, 0, a.Size()), 3.0 * Energy(b, 0, Seconds(0.1)) / Energy(b, 0, b.Size()));
}

TEST(ReverbKit, OutputDependsOnlyOnInputAndSettings)
{
    for (int model = 0; model < 4; ++model)
    {
        Reverb one(model, 0.2f, 0.1f), two(model, 0.2f, 0.1f);
        Stereo a(Seconds(1.0));
        FillNoise(a, 0, Seconds(0.2), 11);
        // Both copies are taken before a is processed in place.
        Stereo b = a;
        Stereo separate = a;
        ProcessInPlace(one.handle, a, 512);
        // Blocks of 37 share a boundary with blocks of 512 only every 18944 samples, so state
        // handled per block would show as a difference.
        ProcessInPlace(two.handle, b, 37); // other block lengths, in place
        EXPECT_EQ(a.left, b.left) << kModelNames[model];
        EXPECT_EQ(a.right, b.right) << kModelNames[model];

        // Distinct output buffers give the same as in place.
        Reverb three(model, 0.2f, 0.1f);
        Stereo out(separate.Size());
        for (size_t i = 0; i < separate.Size(); i += 512)
        {
            const int n = static_cast<int>(std::min<size_t>(512, separate.Size() - i));
            float* o[2] = {out.left.data() + i, out.right.data() + i};
            const float* in[2] = {separate.left.data() + i, separate.right.data() + i};
            DaviruzZOQ_Process(three.handle, o, in, n);
        }
        EXPECT_EQ(out.left, a.left) << kModelNames[model];

        // Empty and bufferless calls touch nothing.
        float x = 9.0f;
        float* o[2] = {&x, &x};
        const float* in[2] = {&x, &x};
        DaviruzZOQ_Process(three.handle, o, in, 0);
        DaviruzZOQ_Process(three.handle, nullptr, in, 1);
        // One missing channel is enough for the call to leave the other one alone.
        float* half[2] = {&x, nullptr};
        DaviruzZOQ_Process(three.handle, half, in, 1);
        EXPECT_EQ(x, 9.0f);
    }
}

TEST(ReverbKit, ModelsIgnoreParametersBeyondTheirCount)
{
    for (int model : {1, 2, 3})
    {
        Reverb plain(model, 0.2f, 0.0f), other(model, 0.2f, 0.0f);
        const int count = DaviruzZOQ_GetParameterCount(other.handle);
        for (int i = count; i < kDaviruzZOQ_MaxParameters; ++i) DaviruzZOQ_SetParameter(other.handle, i, 0.0f);
        // A NaN must leave the reverb time as it was, or the comparison with the plain reverb
        // would fail.
        DaviruzZOQ_SetParameter(other.handle, 1, std::nanf(""));
        Stereo a(Seconds(0.5));
        FillNoise(a, 0, 2000, 5);
        Stereo b = a;
        ProcessInPlace(plain.handle, a);
        ProcessInPlace(other.handle, b);
        EXPECT_EQ(a.left, b.left) << kModelNames[model];
        char text[16];
        // The count is the first index past the end, and its text is empty.
        DaviruzZOQ_GetParameterDisplay(other.handle, count, text, sizeof text);
        EXPECT_STREQ(text, "");
    }
}

TEST(ReverbKit, WaveInfoClearsTheTailAndKeepsTheParameters)
{
    Reverb reverb(0, 0.5f, 0.3f);
    DaviruzZOQ_SetParameter(reverb.handle, 3, 0.8f);
    Stereo s(Seconds(0.2));
    FillNoise(s, 0, s.Size(), 9);
    ProcessInPlace(reverb.handle, s);
    char before[9][32], after[9][32];
    for (int i = 0; i < 9; ++i) DaviruzZOQ_GetParameterDisplay(reverb.handle, i, before[i], 32);

    DaviruzZOQ_ChangeWaveInfo(reverb.handle, 48000.0f, 2, 2);
    DaviruzZOQ_ChangeWaveInfo(reverb.handle, 48000.0f, 1, 2); // refused
    DaviruzZOQ_ChangeWaveInfo(reverb.handle, 0.0f, 2, 2);     // refused
    for (int i = 0; i < 9; ++i)
    {
        DaviruzZOQ_GetParameterDisplay(reverb.handle, i, after[i], 32);
        EXPECT_STREQ(after[i], before[i]) << i;
    }
    // The predelay of 0.15 s is far shorter than this buffer, so anything left in the delay lines
    // would come out within it.
    Stereo silence(Seconds(1.0));
    ProcessInPlace(reverb.handle, silence);
    EXPECT_EQ(PeakAbs(silence, 0, silence.Size()), 0.0);
}

TEST(ReverbKit, DisplayTextsInTheirUnits)
{
    struct Case
    {
        int index;
        float value;
        const char* text;
    };
    // Time is 0.3 + 12v, so 0.5 shows 6.30. The last two rows hold values outside 0..1 to the
    // nearest end.
    const Case cases[] = {
        {0, 0.5f, "50.00"},  {0, 1.0f, "100.00"},     {1, 0.0f, "0.30"},       {1, 1.0f, "12.30"},
        {1, 0.5f, "6.30"},   {2, 1.0f, "0.50"},       {2, 0.0f, "0.00"},       {3, 0.15f, "0.15"},
        {4, 0.0f, "20.00"},  {4, 1.0f, "1000.00"},    {5, 0.0f, "1000.00"},    {5, 1.0f, "20000.00"},
        {6, 0.25f, "0.25"},  {7, 2.0f, "1.00"},       {8, -1.0f, "0.00"},
    };
    DaviruzZOQ_Handle hall = DaviruzZOQ_Create(eDaviruzZOQ_Hall);
    // A decimal comma in the process locale changes nothing.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // Null when the locale is not installed; the cases then run in the current one and the failure
    // text leaves out the comma note.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    for (const Case& c : cases)
    {
        DaviruzZOQ_SetParameter(hall, c.index, c.value);
        char text[32];
        DaviruzZOQ_GetParameterDisplay(hall, c.index, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.index << " " << c.value << (comma ? " (decimal comma locale)" : "");
    }
    // The locale belongs to the whole process, so it goes back before other tests run.
    std::setlocale(LC_NUMERIC, saved.c_str());

    // The last case for index 5 left it at 20000.00; four bytes hold three characters and the
    // terminator.
    char small[4] = "xyz";
    DaviruzZOQ_GetParameterDisplay(hall, 5, small, sizeof small);
    EXPECT_STREQ(small, "200");
    // With size 0 not even a terminator is written.
    DaviruzZOQ_GetParameterDisplay(hall, 5, small, 0);
    EXPECT_STREQ(small, "200");
    DaviruzZOQ_Destroy(hall);
}

TEST(ReverbKit, AudioThreadCallsAllocateNothingAndFlushDenormals)
{
    for (int model = 0; model < 4; ++model)
    {
        // The shortest reverb time, 0.30 s, and 2.5 s of silence after the burst let the tail fall
        // very far.
        Reverb reverb(model, 0.0f, 0.0f);
        Stereo s(Seconds(3.0));
        FillNoise(s, 0, Seconds(0.5), 13);
        // The caller runs with denormals on; the kit flushes its own.
        const unsigned callerMode = _mm_getcsr();
        // Clears the flush-to-zero bit (0x8000) and the denormals-are-zero bit (0x0040) of the SSE
        // control register.
        _mm_setcsr(callerMode & ~0x8040u);
        const unsigned denormalsOn = _mm_getcsr();
        {
            // The inner scope limits the check to the kit's calls; the buffers are allocated
            // before it and the expectations run after it.
            TorvaTest::ScopedRealtimeCheck check(kModelNames[model]);
            const int total = static_cast<int>(s.Size());
            char text[32];
            for (int i = 0; i < total; i += 512)
            {
                DaviruzZOQ_SetParameter(reverb.handle, 3, static_cast<float>(i % 7) / 7.0f);
                DaviruzZOQ_SetParameter(reverb.handle, 6, static_cast<float>(i % 5) / 5.0f);
                DaviruzZOQ_GetParameterDisplay(reverb.handle, 1, text, sizeof text);
                float* out[2] = {s.left.data() + i, s.right.data() + i};
                const float* in[2] = {s.left.data() + i, s.right.data() + i};
                DaviruzZOQ_Process(reverb.handle, out, in, std::min(512, total - i));
            }
        }
        EXPECT_EQ(_mm_getcsr(), denormalsOn) << "the caller's mode comes back";
        _mm_setcsr(callerMode);
        // Counts non-zero values below the smallest normal float.
        int subnormals = 0;
        for (size_t i = 0; i < s.Size(); ++i)
            subnormals += (s.left[i] != 0.0f && std::fabs(s.left[i]) < 1.17549435e-38f) ? 1 : 0;
        EXPECT_EQ(subnormals, 0) << kModelNames[model];
    }
}

// The editor thread reads display texts while the audio thread processes and
// moves the parameters: the texts always hold a number of the range.
TEST(ReverbKit, DisplayTextsReadWhileAnotherThreadProcesses)
{
    DaviruzZOQ_Handle reverb = DaviruzZOQ_Create(eDaviruzZOQ_Hall);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        Stereo s(512);
        FillNoise(s, 0, 512, 1);
        for (int block = 0; block < 400; ++block)
        {
            DaviruzZOQ_SetParameter(reverb, 1, static_cast<float>(block % 10) / 10.0f);
            DaviruzZOQ_SetParameter(reverb, 5, static_cast<float>(block % 3) / 3.0f);
            float* out[2] = {s.left.data(), s.right.data()};
            const float* in[2] = {s.left.data(), s.right.data()};
            DaviruzZOQ_Process(reverb, out, in, 512);
        }
        done.store(true);
    });
    int reads = 0;
    bool inRange = true;
    // Reads at least 100 times, even when the audio thread finishes first.
    while (!done.load() || reads < 100)
    {
        char time[32], high[32];
        DaviruzZOQ_GetParameterDisplay(reverb, 1, time, sizeof time);
        DaviruzZOQ_GetParameterDisplay(reverb, 5, high, sizeof high);
        // An empty or garbled text parses as 0, which lies outside both ranges.
        const double t = std::strtod(time, nullptr), h = std::strtod(high, nullptr);
        inRange = inRange && t >= 0.3 && t <= 12.3 && h >= 1000.0 && h <= 20000.0;
        ++reads;
    }
    // The thread uses the handle by reference, so it must end before the handle is destroyed.
    audio.join();
    EXPECT_TRUE(inRange);
    DaviruzZOQ_Destroy(reverb);
}
