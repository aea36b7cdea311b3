// The time-stretching kit as the voices use it: input pulled through the
// callback, the onset kept in place by the start pad and delay, and the
// factors. (Its real-time test runs with the voice's, in the instrument's
// tests: the platform's tests see no test support of the layers above.)
#include "TimeStretch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr float kRate = 48000.0f;

// A source the engine pulls from: a click of 24 frames (or a sine) and a
// count of what was asked for.
struct Source
{
    long position = 0;
    long impulseAt = -1;
    double sineHz = 0.0;
    long calls = 0;
    long pulled = 0;
    long shortBy = 0;

    static long Read(float** channels, long frames, void* user)
    {
        auto& s = *static_cast<Source*>(user);
        ++s.calls;
        s.pulled += frames;
        for (long i = 0; i < frames; ++i, ++s.position)
        {
            const long k = s.position - s.impulseAt;
            float v = s.impulseAt >= 0 && k >= 0 && k < 24 ? (k % 2 ? -0.9f : 0.9f) : 0.0f;
            if (s.sineHz > 0.0) v = static_cast<float>(0.5 * std::sin(2.0 * M_PI * s.sineHz * s.position / kRate));
            channels[0][i] = v;
            channels[1][i] = -v;
        }
        // Leaves the last frames to the engine to clear.
        return frames - s.shortBy;
    }
};

struct Engine
{
    Engine(long code, Source& source) : handle(DiracCreate(code, 2, &Source::Read, &source, kRate)) {}
    ~Engine() { DiracDestroy(handle); }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // `total` frames in blocks of `block`, the left channel kept.
    std::vector<float> Render(long total, long block = 32)
    {
        std::vector<float> left(static_cast<size_t>(total)), right(static_cast<size_t>(block));
        for (long done = 0; done < total; done += block)
        {
            const long n = std::min(block, total - done);
            float* channels[2] = {left.data() + done, right.data()};
            EXPECT_EQ(DiracProcess(channels, n, handle), n);
        }
        return left;
    }

    DiracHandle handle;
};

long Peak(const std::vector<float>& v)
{
    long best = 0;
    for (size_t i = 0; i < v.size(); ++i)
        if (std::fabs(v[i]) > std::fabs(v[static_cast<size_t>(best)])) best = static_cast<long>(i);
    return best;
}

// The first frame at a quarter of the peak: the stretcher smears a click
// over its window, so its peak may come later than its start.
long Onset(const std::vector<float>& v)
{
    const float peak = std::fabs(v[static_cast<size_t>(Peak(v))]);
    for (size_t i = 0; i < v.size(); ++i)
        if (std::fabs(v[i]) >= 0.25f * peak) return static_cast<long>(i);
    return -1;
}

const long kCodes[] = {kDiracEngineDefault, kDiracEngineFast};

} // namespace

TEST(TimeStretchKit, CreateRefusesWhatItCannotRun)
{
    Source source;
    struct Case
    {
        long code, channels;
        DiracReadCallback read;
        float rate;
        bool made;
    };
    const Case cases[] = {
        {kDiracEngineDefault, 2, &Source::Read, kRate, true}, {kDiracEngineFast, 1, &Source::Read, 44100.0f, true},
        {200, 2, &Source::Read, kRate, false},                {kDiracEngineFast, 3, &Source::Read, kRate, false},
        {kDiracEngineFast, 0, &Source::Read, kRate, false},   {kDiracEngineFast, 2, nullptr, kRate, false},
        {kDiracEngineFast, 2, &Source::Read, 0.0f, false},    {kDiracEngineFast, 2, &Source::Read, NAN, false},
    };
    for (const Case& c : cases)
    {
        DiracHandle h = DiracCreate(c.code, c.channels, c.read, &source, c.rate);
        EXPECT_EQ(h != nullptr, c.made) << c.code << " " << c.channels << " " << c.rate;
        if (h) { EXPECT_EQ(TimeStretch::EngineCode(h), c.code); }
        DiracDestroy(h);
    }
    // Null handles are harmless everywhere.
    float buffer[4] = {};
    float* channels[2] = {buffer, buffer + 2};
    EXPECT_EQ(DiracProcess(channels, 2, nullptr), 0);
    EXPECT_EQ(DiracSetProperty(kDiracPropertyTimeFactor, nullptr, 2.0), -1);
    EXPECT_EQ(DiracGetProperty(kDiracPropertyTimeFactor, nullptr), 0.0);
    DiracReset(nullptr);
    DiracDestroy(nullptr);
}

TEST(TimeStretchKit, PropertiesAreHeldAndReadBack)
{
    Source source;
    Engine e(kDiracEngineFast, source);
    ASSERT_TRUE(e.handle);
    EXPECT_EQ(DiracGetProperty(kDiracPropertyTimeFactor, e.handle), 1.0);
    EXPECT_EQ(DiracGetProperty(kDiracPropertyPitchFactor, e.handle), 1.0);
    struct Case
    {
        long property;
        double value, readBack;
        long result;
    };
    const Case cases[] = {
        {kDiracPropertyTimeFactor, 1.25, 1.25, 0},
        {kDiracPropertyTimeFactor, 8.0, 8.0, 0},
        {kDiracPropertyTimeFactor, 0.0, DIRAC_MIN_FACTOR, 0},
        {kDiracPropertyTimeFactor, -3.0, DIRAC_MIN_FACTOR, 0},
        {kDiracPropertyTimeFactor, 1000.0, DIRAC_MAX_FACTOR, 0},
        {kDiracPropertyTimeFactor, NAN, DIRAC_MAX_FACTOR, -1},
        {kDiracPropertyTimeFactor, INFINITY, DIRAC_MAX_FACTOR, -1},
        {kDiracPropertyPitchFactor, std::exp2(2.0 / 12.0), std::exp2(2.0 / 12.0), 0},
        {kDiracPropertyPitchFactor, 0.0, DIRAC_MIN_FACTOR, 0},
        {103, 0.0, 0.0, -1},
        {104, 64.0, 0.0, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.property << " " << c.value);
        EXPECT_EQ(DiracSetProperty(c.property, e.handle, c.value), c.result);
        EXPECT_EQ(DiracGetProperty(c.property, e.handle), c.readBack);
    }
}

// A click on the first input frame comes out at the first output frame for
// any block length: the start pad and delay put input frame 0 at output 0
// (a millisecond unstretched; stretched, the smooth stretcher places a
// click on its frame grid, within 5 ms, where an uncompensated start would
// lag by its whole delay of 10 to 20 ms).
TEST(TimeStretchKit, OnsetStaysWhereTheInputPutsIt)
{
    for (long code : kCodes)
        for (double factor : {1.0, 1.25, 0.8, 0.5, 4.0})
            for (long block : {32L, 7L, 2000L})
            {
                SCOPED_TRACE(::testing::Message() << "engine " << code << " factor " << factor << " block " << block);
                Source source;
                source.impulseAt = 0;
                Engine e(code, source);
                ASSERT_TRUE(e.handle);
                DiracSetProperty(kDiracPropertyTimeFactor, e.handle, factor);
                DiracSetProperty(kDiracPropertyPitchFactor, e.handle, factor == 1.0 ? 1.0 : std::exp2(2.0 / 12.0));
                const std::vector<float> out = e.Render(6000, block);
                EXPECT_GE(Onset(out), 0);
                EXPECT_LT(Onset(out), factor == 1.0 ? 48 : 240);
                EXPECT_GT(std::fabs(out[static_cast<size_t>(Peak(out))]), 0.2f);
            }
}

// The engine asks only for what it needs: over a long render the input it
// pulls is the output over the time factor, whatever the pitch; a ratio
// below the stretcher's floor is pulled at the floor.
TEST(TimeStretchKit, PullsInputAtTheTimeFactor)
{
    struct Case
    {
        double time, pitch, pulledPerOutput;
    };
    const Case cases[] = {
        {0.5, 1.0, 2.0}, {1.25, 1.0, 0.8}, {4.0, 1.0, 0.25}, {0.5, 2.0, 2.0}, {1.25, 0.8, 0.8}, {0.25, 1.0, 2.5},
    };
    for (long code : kCodes)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(::testing::Message() << "engine " << code << " time " << c.time << " pitch " << c.pitch);
            Source source;
            source.sineHz = 440.0;
            Engine e(code, source);
            DiracSetProperty(kDiracPropertyTimeFactor, e.handle, c.time);
            DiracSetProperty(kDiracPropertyPitchFactor, e.handle, c.pitch);
            e.Render(4800);
            const long before = source.pulled;
            const double output = 96000.0;
            e.Render(static_cast<long>(output));
            const double expected = output * c.pulledPerOutput;
            EXPECT_NEAR(static_cast<double>(source.pulled - before), expected, 0.01 * expected + 4096.0);
        }
}

// A short callback leaves silence, not stale scratch, and a reset forgets
// what was pulled before: the onset lands again where the input puts it.
TEST(TimeStretchKit, ShortReadsAreSilentAndResetStartsAfresh)
{
    for (long code : kCodes)
    {
        SCOPED_TRACE(code);
        Source source;
        source.sineHz = 1000.0;
        Engine e(code, source);
        e.Render(9600);
        source.sineHz = 0.0;
        source.impulseAt = 1000;
        source.position = 0;
        DiracReset(e.handle);
        std::vector<float> out = e.Render(4000);
        EXPECT_NEAR(static_cast<double>(Onset(out)), 1000.0, 48.0);
        // Nothing of the sine before the impulse.
        for (long i = 0; i < 500; ++i) ASSERT_LT(std::fabs(out[static_cast<size_t>(i)]), 1e-3f) << i;

        source.sineHz = 1000.0;
        source.shortBy = 1 << 20; // every read returns nothing
        DiracReset(e.handle);
        out = e.Render(9600);
        for (float v : out) ASSERT_LT(std::fabs(v), 1e-3f);
    }
}
