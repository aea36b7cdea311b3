// The length-bound envelope: stage frames over a 1000-frame region for the
// attack, hold and release combinations, the gated form's note-off, the
// playback rate, the curve exponents and the reported values.

#include "AHREnvelope.h"
#include "EnvelopeTestLayer.h"
#include "ScopedRealtimeCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using TorvaTest::EnvelopeTestLayer;
using TorvaTest::ScopedRealtimeCheck;

namespace {

const float kSources[29] = {1.0f};
const float kNoOffsets[8] = {};

AHREnvelope Make(const EnvelopeTestLayer& layer, unsigned length, float timeScale = 1.0f, float* values = nullptr)
{
    float scratch[8];
    AHREnvelope e;
    e.SetSampleRate(44100.0f, 44100.0f, 1);
    ScopedRealtimeCheck check("AHREnvelope::Initialize");
    e.Initialize(layer, length, true, kSources, kNoOffsets, values ? values : scratch, timeScale);
    e.DoNoteOn();
    return e;
}

std::vector<float> Render(AHREnvelope& e, unsigned n)
{
    std::vector<float> out(n, -1.0f);
    ScopedRealtimeCheck check("AHREnvelope::Process");
    for (unsigned at = 0; at < n; at += 32)
        e.Process(out.data() + at, std::min(32u, n - at));
    return out;
}

// The first sample at 1 and the first silent sample after it.
struct Shape
{
    int firstOne = -1;
    int lastOne = -1;
    int firstSilent = -1;
};

Shape Measure(const std::vector<float>& out)
{
    Shape s;
    for (int i = 0; i < static_cast<int>(out.size()); ++i)
    {
        if (out[i] == 1.0f)
        {
            if (s.firstOne < 0)
                s.firstOne = i;
            s.lastOne = i;
        }
        if (s.firstOne >= 0 && s.firstSilent < 0 && out[i] == 0.0f)
            s.firstSilent = i;
    }
    return s;
}

EnvelopeTestLayer AHR(float attack, float hold, float release, int mode = 1)
{
    EnvelopeTestLayer layer;
    layer.amp[EnvelopeLayerValues::kAttack] = attack;
    layer.amp[EnvelopeLayerValues::kHold] = hold;
    layer.amp[EnvelopeLayerValues::kRelease] = release;
    layer.mode = mode;
    return layer;
}

} // namespace

TEST(AHREnvelope, StageFramesOverAThousandFrameRegion)
{
    struct Case
    {
        float attack, hold, release;
        int firstOne, lastOne, firstSilent;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f, 0, 1000, 1001},  // 1 from the first sample to the region's end
        {1.0f, 1.0f, 1.0f, 499, 500, 1000}, // attack the first half, release the second
        {0.5f, 0.0f, 0.5f, 249, 250, 500},  // the release right after the attack
        {0.5f, 1.0f, 0.5f, 249, 750, 1000},
        {0.5f, 0.5f, 0.5f, 249, 500, 750}, // half the plateau: both ends move by 250
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.attack << " " << c.hold << " " << c.release);
        AHREnvelope e = Make(AHR(c.attack, c.hold, c.release), 1000);
        const auto out = Render(e, 1200);
        const Shape s = Measure(out);
        // The level sums its rate per sample, so float rounding may add one.
        EXPECT_NEAR(s.firstOne, c.firstOne, 1);
        EXPECT_NEAR(s.lastOne, c.lastOne, 1);
        EXPECT_EQ(s.firstSilent, c.firstSilent); // the end time cuts the release
        for (int i = s.firstSilent; i < 1200; ++i)
            ASSERT_EQ(out[i], 0.0f) << i;
        EXPECT_EQ(e.GetStage(), AHREnvelope::kIdle);
        if (c.firstOne > 0)
        {
            EXPECT_NEAR(out[c.firstOne / 2], 0.5f, 0.01f) << "straight attack";
        }
    }
}

TEST(AHREnvelope, GatedHoldsUntilTheNoteOffThenReleases)
{
    for (int mode : {2, 3})
    {
        SCOPED_TRACE(mode);
        AHREnvelope e = Make(AHR(0.2f, 0.0f, 0.4f, mode), 1000);
        EXPECT_TRUE(e.IsGated());
        // Hold 0 does not shorten a gated envelope; the region's end stays 1000.
        EXPECT_FLOAT_EQ(e.GetReleaseStart(), 800.0f);
        EXPECT_FLOAT_EQ(e.GetEnd(), 1000.0f);
        auto out = Render(e, 400);
        EXPECT_EQ(out[399], 1.0f);
        EXPECT_EQ(e.GetStage(), AHREnvelope::kHold);
        {
            ScopedRealtimeCheck check("AHREnvelope::DoNoteOff");
            e.DoNoteOff();
        }
        // 0.4 x 1000 / 2 = 200 samples of release, cut by the region's end.
        out = Render(e, 300);
        EXPECT_NEAR(out[0], 1.0f - 1.0f / 200.0f, 1e-5f);
        EXPECT_NEAR(out[99], 0.5f, 1e-4f);
        int silent = -1;
        for (int i = 0; i < 300 && silent < 0; ++i)
            if (out[i] == 0.0f)
                silent = i;
        EXPECT_NEAR(silent, 199, 1);
    }
    // A note-off after the end time ends at once.
    AHREnvelope late = Make(AHR(0.1f, 0.0f, 0.5f, 2), 100);
    Render(late, 150);
    late.DoNoteOff();
    float one;
    EXPECT_FALSE(late.Process(&one, 1));
    EXPECT_EQ(one, 0.0f);

    // One-shot length-bound envelopes ignore the note-off.
    AHREnvelope bound = Make(AHR(0.1f, 1.0f, 0.1f), 1000);
    Render(bound, 200);
    bound.DoNoteOff();
    EXPECT_EQ(bound.GetStage(), AHREnvelope::kHold);
}

TEST(AHREnvelope, HoldFollowsThePlaybackRateWhileAttackAndReleaseDoNot)
{
    // Two output samples per source frame: time moves half a frame a sample.
    AHREnvelope e = Make(AHR(0.5f, 1.0f, 0.5f), 1000, 2.0f);
    const Shape s = Measure(Render(e, 2000));
    EXPECT_EQ(s.firstOne, 249);   // the attack still takes 250 samples
    EXPECT_EQ(s.lastOne, 1500);   // the hold ends at frame 750, output sample 1500
    EXPECT_EQ(s.firstSilent, 1750); // 250 samples of release
}

TEST(AHREnvelope, CurvesBecomeExponents)
{
    struct Case
    {
        float x, exponent;
    };
    for (const Case& c : {Case{0.0f, 0.5f}, Case{0.25f, 0.75f}, Case{0.5f, 1.0f}, Case{0.5000005f, 1.0f},
                          Case{0.75f, 2.0f}, Case{1.0f, 3.0f}})
        EXPECT_FLOAT_EQ(AHREnvelope::ConvertCurve(c.x), c.exponent) << c.x;

    // Attack curve 0 is exponent 3: a slow start.
    EnvelopeTestLayer layer = AHR(0.5f, 1.0f, 0.5f);
    layer.amp[EnvelopeLayerValues::kAttackCurve] = 0.0f;
    layer.amp[EnvelopeLayerValues::kReleaseCurve] = 1.0f;
    AHREnvelope e = Make(layer, 1000);
    const auto out = Render(e, 1100);
    EXPECT_NEAR(out[124], std::pow(0.5f, 3.0f), 1e-4f);
    EXPECT_NEAR(out[750 + 125], std::sqrt(0.5f), 1e-3f);
}

TEST(AHREnvelope, ReportsTheEffectiveValuesAndWritesZerosWhenIdle)
{
    EnvelopeTestLayer layer = AHR(0.3f, 0.6f, 0.9f);
    layer.amp[EnvelopeLayerValues::kSustain] = 0.4f;
    layer.depth[EnvelopeLayerValues::kAttack] = 2.0f;
    const float sources[29] = {1.0f, 0.5f};
    const float offsets[8] = {0, 0, 0, 0, 0.5f, 0, 0, -1.0f};
    float values[8];
    AHREnvelope e;
    e.SetSampleRate(44100.0f, 44100.0f, 1);
    e.Initialize(layer, 1000, true, sources, offsets, values, 1.0f);
    const float expected[8] = {1.0f, 0.0f, 0.4f, 0.6f, 1.0f, 0.5f, 0.5f, 0.0f};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(values[i], expected[i]) << i;
    EXPECT_FLOAT_EQ(e.GetAttackEnd(), 500.0f);

    std::vector<float> out(64, 7.0f);
    {
        ScopedRealtimeCheck check("AHREnvelope::Process (idle)");
        EXPECT_FALSE(e.Process(out.data(), 64));
    }
    for (float v : out)
        EXPECT_EQ(v, 0.0f);
}
