// The 33-curve waveshaper: every curve through the "Driver" node at unity
// against the curve table written out here, the curve-selection rule, the
// drive glide, the DC blocker, the curves' edge values, their harmonics, the
// ring-modulation curves' modulators and sidebands, and the switch to
// "Tube" in the middle of a stream.

#include "EffectTestSupport.h"
#include "MultiModeDistortion.h"
#include "ScopedRealtimeCheck.h"
#include "VAnalog.h"
#include "VDSPMault.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>

using namespace VDSP;
using namespace TorvaTest;
using Curve = StereoMultiModeDistortion::Curve;

namespace {

constexpr float kRate = 44100.0f;
constexpr int kDriver = 21;
// The reference blocker applies its offset at multiples of this length, so the blocks under test
// must start at the same samples.
constexpr int kBlock = 512;

// --- the curve table, written from the curves' definitions

float Sat(float x)
{
    // At +-2 the polynomial reaches exactly +-1 (2 - 2 + 1) with slope 0, so the clamp joins it
    // without a corner.
    const float c = std::clamp(x, -2.0f, 2.0f);
    return c - c * c * c / 4.0f + std::fabs(c) * c * c * c / 16.0f;
}

// Nearest entry (ties to even), the slope applied with a signed fraction.
float TableAt(const float* t, float s)
{
    // The fraction runs from -0.5 to 0.5, but the slope is taken towards the next entry even when
    // it is negative: s = 2.75 reads entry 3 and steps back a quarter of the way between entries 3
    // and 4.
    const float r = std::nearbyint(s);
    // Entry 1024 is the centre, so s covers -1024..1023. The top index 2047 still reads the entry
    // after it, which means that a table needs at least 2049 entries.
    const int i = std::clamp(static_cast<int>(r) + 1024, 0, 2047);
    return t[i] + (t[i + 1] - t[i]) * (s - r);
}
float L(const float* t, float v) { return TableAt(t, 32.0f * v); }
float T(float v) { return L(VAnalog::ms_tanhlim_tab, v); }
// 3.321928 is log2(10), so this is 10^value and callers pass decibels divided by 20. (59h + 1) /
// 20 thus runs from 1 dB, a gain of 1.122, to 60 dB, a gain of 1000.
float Db(float value) { return std::exp2(value * 3.321928f); }

// Linear up to the knees a and b on a scale of 20.1, beyond which the excess goes through Sat and
// adds at most 1. With b = 19 the ceiling is 20 / 20.1 = 0.995; 0.049751244 is 1 / 20.1.
float HardLimit(float x, float a, float b)
{
    const float d = 20.1f * x;
    if (d > b) return (b + Sat(d - b)) * 0.049751244f;
    if (d < -a) return (Sat(d + a) - a) * 0.049751244f;
    return x;
}
// A triangle of period 2: 2x up to +-0.5, 0 at 1, -1 at 1.5.
float Triangle(float x)
{
    // floor keeps the phase u in 0..1 for negative input as well: x = -0.25 gives u = 0.875 and a
    // result of -0.5.
    const float u = x / 2.0f - std::floor(x / 2.0f);
    return u < 0.25f ? 4.0f * u : (u < 0.75f ? 2.0f - 4.0f * u : 4.0f * u - 4.0f);
}

// The stateless curves; SR Redux is kept by the caller.
float Shape(int curve, float x, float h)
{
    switch (curve)
    {
    case Curve::kTanh: return Sat(x * (1.0f + 39.0f * (h * h)));
    case Curve::kDiode: return L(VAnalog::ms_diodeonelim_tab, x * (1.0f + 4.0f * (h * h)));
    case Curve::kOpAmp: return L(VAnalog::ms_mooglim_tab, x * (1.0f + 4.0f * (h * h)));
    case Curve::kJFET: return L(VAnalog::ms_jfetlim_tab, x * (1.0f + 3.0f * (h * h)));
    case Curve::kTransistor: return L(VAnalog::ms_transisterlim_tab, x * (1.0f + 4.0f * (h * h)));
    // This table is indexed directly, without the factor of 32 that L applies, so an input of 1
    // moves by a single entry at drive 0.
    case Curve::kOTA: return TableAt(VAnalog::ms_otalim_s_tab, x * (1.0f + 4.0f * (h * h)));
    case Curve::kDiff: return HardLimit(x * (1.0f + 19.0f * (h * h * h)), 19.0f, 19.0f);
    // The knee for negative input is 1 instead of 19, so that side stops at -2 / 20.1, about -0.1,
    // while the positive side still reaches 0.995.
    case Curve::kHalfRect: return HardLimit(x * (1.0f + 19.0f * (h * h * h)), 1.0f, 19.0f);
    case Curve::kTri: return Triangle(x * Db((59.0f * (h * h * h) + 1.0f) / 20.0f));
    case Curve::kODAsym:
    {
        const float b = 16.0f * x * Db((59.0f * h + 1.0f) / 20.0f);
        // Both branches meet the straight line at their knees: b = 2 gives 3 - 1 = 2 and b = -15
        // gives 1 - 16 = -15. Far out they approach 3/16 = 0.1875 and -1.
        if (b > 2.0f) return (3.0f - 1.0f / (b - 1.0f)) * 0.0625f;
        if (b < -15.0f) return (-1.0f / (b + 14.0f) - 16.0f) * 0.0625f;
        return b * 0.0625f;
    }
    case Curve::kODSoft:
    {
        const float a = x * Db((59.0f * h + 1.0f) / 20.0f);
        return a / (1.0f + std::fabs(a));
    }
    case Curve::kODShred:
    {
        const float v = std::pow(1.0f + 2.3251684f * (h * h), 3.0f);
        return std::clamp(T(x * v), -1.0f, 1.0f);
    }
    case Curve::kODTannin:
    {
        const float v = std::pow(1.0f + 2.9064605f * (h * h), 3.0f);
        const float a = x * v;
        return T((3.0f * T(a) - 2.0f * a) / T(v));
    }
    case Curve::kClip: return std::clamp(x * (1.0f + 19.0f * (h * h * h)), -1.0f, 1.0f);
    case Curve::kClipHard:
    {
        const float c = std::clamp(x * Db((59.0f * (h * h) + 1.0f) / 60.0f), -1.5f, 1.5f);
        // 0.14814815 is 4/27, which puts the top of the cubic at the clamp: 1.5 - 0.5 = 1, with
        // slope 0.
        return c - 0.14814815f * c * c * c;
    }
    case Curve::kClipRect: return std::min(std::fabs(x * (1.0f + 9.0f * (h * h * h))), 1.0f);
    case Curve::kClipHalf: return std::clamp(x * (1.0f + 19.0f * (h * h * h)), 0.0f, 1.0f);
    case Curve::kClipHalfRect:
    {
        const float g = Db((11.0f * h + 1.0f) / 12.0f);
        // k is the floor for negative input and shrinks as the gain grows: g = 1.21 at drive 0
        // gives 0.92, and g = 10 at full drive gives 0.44.
        const float k = (std::max(g / 30.0f, 0.0f) - 1.0f) * (std::max(g / 30.0f, 0.0f) - 1.0f);
        return std::clamp(x * g, -k, 1.0f);
    }
    case Curve::kClipFullRect:
    {
        const float g = Db((11.0f * h + 1.0f) / 12.0f);
        const float k = (1.0f - std::max(g / 30.0f, 0.0f)) * (1.0f - std::max(g / 30.0f, 0.0f));
        const float c = std::clamp(x * g, -1.0f, 1.0f);
        // Positive input passes as c, while negative input becomes (2k - 1) * c. At full drive k =
        // 0.444, so c = -1 comes out as +0.11, already folded upwards.
        return k * c + (1.0f - k) * std::fabs(c);
    }
    case Curve::kPoly1:
    {
        // The added 1e-8 keeps the division finite at x = 0, where silence would otherwise give a
        // NaN.
        const float c = x * (1.0f + 1.5f * (h * h)) + 1e-8f;
        return c * c * std::sin(1.0f / (0.5f * c));
    }
    case Curve::kPoly2:
    {
        const float c = x * (1.0f + 3.0f * (h * h)) + 1e-8f;
        return 0.5f * c * std::sin(1.0f / (0.5f * c)) + 0.5f * c;
    }
    case Curve::kPoly3:
    {
        const float c = x * (1.0f + 2.5f * (h * h));
        return 0.2f * c * std::sin(20.0f * c) + 0.8f * c;
    }
    case Curve::kPoly4:
    {
        const float c = x * (1.0f + 2.5f * (h * h));
        return 0.2f * c * std::sin(40.0f * (c * c * c)) + 0.8f * c;
    }
    case Curve::kBitRedux:
    {
        // The number of steps per unit falls from 2^18 = 262144 at drive 0 to 2^2 = 4 at drive 1.
        // The max matters when a glide overshoots 1 by rounding, since a negative base with the
        // power 2.5 gives a NaN.
        const float q = std::exp2(16.0f * std::pow(std::max(1.0f - h, 0.0f), 2.5f) + 2.0f);
        // floor rounds downwards on both sides of zero, so at full drive -0.01 becomes -0.25 while
        // 0.6 becomes 0.5.
        return std::floor(x * q) / q;
    }
    // Curves that need state or are tested separately have no case here; reaching this point fails
    // the test instead of comparing against a made-up value.
    default: ADD_FAILURE() << "no reference for curve " << curve; return 0.0f;
    }
}

// The 10 Hz blocker: the low-pass moves after the output is taken. At the
// start of every block the left state is lowered and the right one raised by
// an anti-denormal offset of 1e-8.
struct Blocker
{
    float push = -1e-8f; // +1e-8 for the right channel
    // 62.831856 is 2 pi * 10, so at 44.1 kHz the coefficient is about 0.001424.
    float c = 1.0f - std::exp(-62.831856f * (1.0f / kRate));
    float s = 0.0f;
    int n = 0;
    float operator()(float y)
    {
        // The sign stays the same from block to block, unlike the limiter's offset. The count
        // starts at 0, so the first sample already meets the shifted state.
        if (n++ % kBlock == 0) s += push;
        const float out = y - s;
        s = c * out + s;
        return out;
    }
};

// The drive's per-block glide: the target reached on the block's last sample.
struct Glide
{
    float h = 0.0f;
    float step = 0.0f;
    void Block(float target, int n) { step = (target - h) * (1.0f / static_cast<float>(n)); }
    // The step is added before use, so the first sample of a block is already one step away from
    // the old value. A glide from 0 to 0.25 over 512 samples starts at 0.00049.
    float Next() { return h = h + step; }
};

::testing::AssertionResult Close(const Signal& got, const Signal& want, double tolerance, int from = 0)
{
    // The comparison is written as a negated <= so that a NaN counts as a failure. The tolerance
    // is absolute up to a level of 1 and relative above it. want must be at least as long as got.
    for (size_t i = size_t(from); i < got.size(); ++i)
        if (!(std::fabs(double(got[i]) - want[i]) <= tolerance * std::max(1.0, std::fabs(double(want[i])))))
            return ::testing::AssertionFailure() << "sample " << i << ": " << got[i] << " against " << want[i];
    return ::testing::AssertionSuccess();
}

// A Driver at unity: both gains at 0.5012318, whose glide step from 1.0 stays
// below the 1e-6 that counts as none, so the gains multiply by 1.0 exactly.
std::unique_ptr<EffectRunner> UnityDriver(int curve)
{
    auto runner = std::make_unique<EffectRunner>(kDriver);
    runner->Set(VDSPMault::kInputGain, 0.5012318f);
    runner->Set(VDSPMault::kToneDrive, 0.5012318f);
    // Saturation and limiting are set to 0 because the reference models nothing but the curve and
    // the DC blocker behind it.
    runner->Set(VDSPMault::kSaturate, 0.0f);
    runner->Set(VDSPMault::kLimit, 0.0f);
    // The node takes the curve's index itself, while the block's own Initialize takes the index
    // divided by 32.
    runner->Set(VDSPMault::kType, float(curve));
    return runner;
}

std::unique_ptr<StereoMultiModeDistortion> Block(float rate = kRate)
{
    auto d = std::make_unique<StereoMultiModeDistortion>();
    d->SetSampleRate(rate, rate, 1);
    return d;
}

// Blocks of 512 at a fixed drive, the curve given by index.
StereoSignal Distort(StereoMultiModeDistortion& d, int curve, float drive, const Signal& left, const Signal& right)
{
    // The output has its own buffers, so the callers can reuse their inputs as references or for
    // another curve. The block's state carries over from one call to the next, which the tube test
    // relies on.
    StereoSignal out{Signal(left.size()), Signal(right.size())};
    ScopedRealtimeCheck check("StereoMultiModeDistortion");
    for (size_t at = 0; at < left.size(); at += kBlock)
    {
        const unsigned n = static_cast<unsigned>(std::min<size_t>(kBlock, left.size() - at));
        // Dividing by 32 is exact in binary, so multiplying back by 32 lands on the index itself,
        // away from the rounding borders.
        d.Initialize(drive, float(curve) / 32.0f);
        d.Process(left.data() + at, right.data() + at, out.left.data() + at, out.right.data() + at, n,
                  1.0f / static_cast<float>(n));
    }
    return out;
}

} // namespace

TEST(DistortionCurves, EveryCurveThroughTheDriverMatchesItsTable)
{
    // A ramp over -1.6..1.6 on the left, noise on the right, the drive moving
    // from block to block.
    const float drives[] = {0.0f, 0.0f, 0.25f, 0.6f, 1.0f, 1.0f, 0.4f, 0.93f};
    // Eight blocks, one for each drive value. The repeated values at 0 and 1 also cover blocks in
    // which the drive stands still.
    const int n = kBlock * 8;
    Signal left(n), right = SeededNoise(n, 11, 1.2f);
    for (int i = 0; i < n; ++i) left[size_t(i)] = -1.6f + 3.2f * float(i) / float(n - 1);
    for (int curve = 0; curve < StereoMultiModeDistortion::kCurveCount; ++curve)
    {
        if (curve == Curve::kTube || (curve >= Curve::kRMSin && curve <= Curve::kRMPink)) continue; // tests of their own
        auto runner = UnityDriver(curve);
        StereoSignal got{Signal(n), Signal(n)};
        for (int b = 0; b < 8; ++b)
        {
            runner->Set(VDSPMault::kDrive, drives[b]);
            const size_t at = size_t(b) * kBlock;
            const StereoSignal out = runner->Process(Signal(left.begin() + at, left.begin() + at + kBlock),
                                                     Signal(right.begin() + at, right.begin() + at + kBlock));
            std::copy(out.left.begin(), out.left.end(), got.left.begin() + at);
            std::copy(out.right.begin(), out.right.end(), got.right.begin() + at);
        }
        // The pass-through curve bypasses the DC blocker and the drive glide too, so the result
        // must be bit-exact and the drive must stay at 0, whatever was set.
        if (curve == Curve::kThru)
        {
            EXPECT_TRUE(BitExact(got.left, left));
            EXPECT_TRUE(BitExact(got.right, right));
            EXPECT_EQ(runner->VoiceOf<VDSPMault::Voice>().m_distortion.m_currentDrive, 0.0f); // left where it was
            continue;
        }
        Signal wantL(n), wantR(n);
        Glide glide;
        // The right blocker starts its blocks with the opposite sign; using the same one for both
        // channels would leave a small difference.
        Blocker bl, br{1e-8f};
        float phase = 0.0f, heldL = 0.0f, heldR = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            if (i % kBlock == 0) glide.Block(drives[i / kBlock], kBlock);
            const float h = glide.Next();
            const float xL = left[size_t(i)], xR = right[size_t(i)];
            float yL, yR;
            if (curve == Curve::kSRRedux)
            {
                // The increment is 1 at drive 0, which renews the value on every sample, and 0.01
                // at drive 1. The phase restarts from 0 at a renewal, with no remainder carried
                // over, and both channels share it.
                phase += 0.99f * std::pow(1.0f - h, 3.0f) + 0.01f;
                if (phase >= 1.0f)
                {
                    phase = 0.0f;
                    heldL = xL;
                    heldR = xR;
                }
                yL = heldL;
                yR = heldR;
            }
            else
            {
                yL = Shape(curve, xL, h);
                yR = Shape(curve, xR, h);
            }
            wantL[size_t(i)] = bl(yL);
            wantR[size_t(i)] = br(yR);
        }
        // A few ulp of the larger of output and curve level: the curves'
        // expressions are written here in their own order.
        // The folders and sine polynomials magnify an ulp of their argument.
        const bool magnifies = curve == Curve::kTri || curve == Curve::kPoly3 || curve == Curve::kPoly4;
        // The OTA curve's tolerance is 1.28e-4, 64 times the usual one. Because of how Close
        // scales, output levels above 1 widen it further.
        const double tolerance = curve == Curve::kOTA ? 2e-6 * 64.0 : (magnifies ? 1e-4 : 2e-6);
        EXPECT_TRUE(Close(got.left, wantL, tolerance)) << StereoMultiModeDistortion::kCurveNames[curve];
        EXPECT_TRUE(Close(got.right, wantR, tolerance)) << StereoMultiModeDistortion::kCurveNames[curve];
        EXPECT_NEAR(runner->VoiceOf<VDSPMault::Voice>().m_distortion.m_currentDrive, drives[7], 2e-5); // up to rounding
    }
}

TEST(DistortionCurves, CurveValueRoundsHalfAwayFromZeroAndClamps)
{
    // 5/64 is the telling case: times 32 it is 2.5, which must give 3, whereas ties to even would
    // give 2. 0.0156 gives 0.4992 and stays at 0. Values outside 0..1 clamp, and NaN falls to 0.
    const struct { float value; int curve; } cases[] = {
        {0.0f, 0},         {1.0f / 64.0f, 1},  {3.0f / 64.0f, 2}, {5.0f / 64.0f, 3}, {0.0156f, 0},
        {0.5f, 16},        {0.98f, 31},        {0.99f, 32},       {1.0f, 32},        {7.0f / 32.0f, 7},
        {1.5f, 32},        {-0.2f, 0},         {NAN, 0},          {INFINITY, 32},    {-INFINITY, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(StereoMultiModeDistortion::CurveFromValue(c.value), c.curve) << c.value;
    EXPECT_STREQ(StereoMultiModeDistortion::kCurveNames[16], "RM - Pink");
    EXPECT_STREQ(StereoMultiModeDistortion::kCurveNames[32], "SR Redux");
}

TEST(DistortionCurves, EdgeValuesOfTheCurves)
{
    using M = MultiModeDistortion;
    // Values before the DC blocker, which is at rest on the first sample.
    const auto first = [](int curve, float drive, float x) {
        auto d = Block();
        d->Initialize(drive, float(curve) / 32.0f);
        // This has to match the target handed to Initialize, so that the block's glide has a step
        // of 0 and its single sample sees exactly this drive.
        d->m_currentDrive = drive; // no glide
        d->m_dcFilter.m_offset = 0.0f; // the curve alone
        float l = x, r = x;
        d->Process(&l, &r, &l, &r, 1, 1.0f);
        return l;
    };
    EXPECT_EQ(first(Curve::kTanh, 0.0f, 0.5f), 0.47265625f);
    // At full drive the gain is 1 + 39 = 40, so an input of 0.01 reaches the curve as 0.4.
    EXPECT_FLOAT_EQ(first(Curve::kTanh, 1.0f, 0.01f), Sat(0.4f));
    EXPECT_EQ(first(Curve::kBitRedux, 0.0f, 0.3f + 1e-6f), std::floor((0.3f + 1e-6f) * 262144.0f) / 262144.0f);
    // At drive 1 the steps are 0.25 wide, and the check catches truncation towards zero, which
    // would give 0 here instead of -0.25.
    EXPECT_EQ(first(Curve::kBitRedux, 1.0f, -0.01f), -0.25f);
    EXPECT_EQ(first(Curve::kBitRedux, 1.0f, 0.6f), 0.5f);
    EXPECT_EQ(first(Curve::kClipHalf, 0.0f, -0.5f), 0.0f);
    EXPECT_EQ(first(Curve::kClipHalf, 1.0f, 0.5f), 1.0f);
    EXPECT_EQ(first(Curve::kClipRect, 1.0f, -0.5f), 1.0f);
    EXPECT_EQ(first(Curve::kClipRect, 0.0f, -0.5f), 0.5f);
    // c = 0 in the sine polynomials is their limit, 0, not a NaN.
    EXPECT_EQ(first(Curve::kPoly1, 0.0f, -1e-8f), 0.0f);
    // An input of -1e-8 cancels the 1e-8 added inside the curve, so c is exactly 0 and the sine
    // would be taken of an infinite argument.
    EXPECT_EQ(first(Curve::kPoly2, 0.0f, -1e-8f), 0.0f);

    {
        // An empty block changes nothing.
        auto d = Block();
        Distort(*d, Curve::kClip, 0.6f, SeededNoise(700, 1), SeededNoise(700, 2));
        const float drive = d->m_currentDrive, dc = d->m_dcFilter.m_stateLeft;
        // A new target is set first, so the check would notice an empty block that jumps to it or
        // takes a step. Null pointers are allowed because the count is 0.
        d->Initialize(0.9f, float(Curve::kClip) / 32.0f);
        d->Process(nullptr, nullptr, nullptr, nullptr, 0, 1.0f);
        EXPECT_EQ(d->m_currentDrive, drive);
        EXPECT_EQ(d->m_dcFilter.m_stateLeft, dc);
    }
    // 0.9 * 20.1 = 18.09 lies below the knee, and the input is returned as it is, not scaled up
    // and back, so equality is exact.
    EXPECT_EQ(M::HardLimit(0.9f, 19.0f, 19.0f), 0.9f);
    EXPECT_NEAR(M::HardLimit(50.0f, 19.0f, 19.0f), 20.0 / 20.1, 1e-6);
    EXPECT_NEAR(M::HardLimit(-50.0f, 1.0f, 19.0f), -2.0 / 20.1, 1e-6);
    // This side approaches its limit from below: b = 16000 gives (3 - 1/15999) / 16, just under
    // 0.1875.
    EXPECT_NEAR(M::OverdriveAsym(1e3f), 0.1875, 1e-4);
    EXPECT_NEAR(M::OverdriveAsym(-1e3f), -1.0, 1e-3);
    EXPECT_EQ(M::OverdriveAsym(0.1f), 0.1f);
    EXPECT_EQ(M::ClipHard(1.5f), M::ClipHard(7.0f));
    EXPECT_NEAR(M::ClipHard(1.5f), 1.0, 1e-6);
    EXPECT_FLOAT_EQ(M::TriShaper(0.25f), 0.5f);
    EXPECT_FLOAT_EQ(M::TriShaper(0.5f), 1.0f);
    EXPECT_NEAR(M::TriShaper(1.0f), 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(M::TriShaper(1.5f), -1.0f);
    EXPECT_EQ(M::TriShaper(NAN), M::TriShaper(0.0f));
    // A second argument of 30 makes k = (30/30 - 1)^2 = 0, so negative input is cut off completely
    // here and fully mirrored by FullRectify below. An argument of 0 makes k = 1 and leaves the
    // sign alone.
    EXPECT_FLOAT_EQ(M::HalfRectify(-5.0f, 30.0f), 0.0f);
    EXPECT_FLOAT_EQ(M::FullRectify(-0.5f, 0.0f), -0.5f);
    EXPECT_FLOAT_EQ(M::FullRectify(-0.5f, 30.0f), 0.5f);
}

TEST(DistortionCurves, RateReductionRenewsEverySampleAtDriveZeroAndEvery101AtOne)
{
    const Signal x = SeededNoise(2048, 4, 0.8f);
    {
        auto d = Block();
        // The drive is put at its target beforehand, so that the increment is exactly 1 and the
        // phase reaches 1 on each sample from the first on.
        d->m_currentDrive = 0.0f;
        const StereoSignal out = Distort(*d, Curve::kSRRedux, 0.0f, x, x);
        Blocker b;
        Signal want(x.size());
        for (size_t i = 0; i < x.size(); ++i) want[i] = b(x[i]);
        EXPECT_TRUE(BitExact(out.left, want));
    }
    {
        auto d = Block();
        d->Initialize(1.0f, 1.0f);
        d->m_currentDrive = 1.0f;
        const StereoSignal out = Distort(*d, Curve::kSRRedux, 1.0f, x, x);
        // Before the blocker the held value changes at sample 100, 201, ...
        Blocker b;
        float held = 0.0f;
        for (size_t i = 0; i < x.size(); ++i)
        {
            // A hundred steps of 0.01 would make 1 exactly, but the sum in single precision ends
            // just below it, so the renewal takes one step more. Until sample 100 the held value
            // is the initial 0.
            if (i % 101 == 100) held = x[i];
            EXPECT_EQ(out.left[i], b(held)) << i;
        }
    }
}

TEST(DistortionCurves, DCBlockerRemovesAConstantAtTenHertz)
{
    auto d = Block();
    // Hard clipping at drive 0 has a gain of 1, so both constants reach the blocker unchanged. The
    // different levels and signs test the two channels separately.
    const StereoSignal out = Distort(*d, Curve::kClip, 0.0f, Constant(44100, 0.5f), Constant(44100, -0.25f));
    // The 1e-8 offset is less than half an ulp of 0.5 and vanishes in the rounding, which is why
    // equality is exact.
    EXPECT_EQ(out.left[0], 0.5f);
    // 10 Hz: e^-1 after 1/(2 pi 10) s.
    EXPECT_NEAR(out.left[702], 0.5 * std::exp(-1.0), 0.01);
    // In single precision the low-pass stalls once its step is below half an
    // ulp of the level: within about 1e-5 of it.
    EXPECT_LT(std::fabs(out.left.back()), 3e-5);
    EXPECT_LT(std::fabs(out.right.back()), 3e-5);
}

TEST(DistortionCurves, SymmetricCurvesMakeOnlyOddHarmonics)
{
    // A period of 64 samples: the harmonics and their aliases fall on
    // multiples of the fundamental, odd ones on odd ones.
    const double f = kRate / 64.0;
    // The first second lets the DC blocker settle. The 8192 samples measured after it are exactly
    // 128 periods, so no harmonic leaks into its neighbours.
    const Signal x = Sine(44100 + 8192, f, kRate, 0.5);
    const auto harmonics = [&](const Signal& y, int h) { return Goertzel(y.data() + 44100, 8192, f * h, kRate); };
    for (int curve : {1, 8, 10, 18, 19, 20, 21, 22, 27})
    {
        auto d = Block();
        const Signal y = Distort(*d, curve, 1.0f, x, x).left;
        const double fundamental = harmonics(y, 1);
        double even = 0.0;
        // Harmonic 32 would lie at half the rate, so 30 is the last even one below it.
        for (int h = 2; h <= 30; h += 2) even = std::max(even, harmonics(y, h));
        EXPECT_LT(DecibelsOf(even / fundamental), -80.0) << StereoMultiModeDistortion::kCurveNames[curve];
    }
    for (int curve : {2, 4, 5, 9, 17, 23, 24, 25, 26, 28, 29})
    {
        auto d = Block();
        const Signal y = Distort(*d, curve, 1.0f, x, x).left;
        // A second harmonic above -40 dB shows that these curves treat the two signs differently,
        // which a symmetric curve cannot do.
        EXPECT_GT(DecibelsOf(harmonics(y, 2) / harmonics(y, 1)), -40.0) << StereoMultiModeDistortion::kCurveNames[curve];
    }
}

TEST(DistortionCurves, RingModulationCurvesFollowTheirModulators)
{
    const int n = 8192;
    const Signal x = SeededNoise(n, 21, 0.9f);
    Signal half(x);
    for (float& v : half) v *= 0.5f;
    // From the fourth block on the index sticks at 3, so twelve more blocks run with the drive
    // held at 0.9.
    const float drives[] = {0.2f, 0.5f, 0.9f, 0.9f}; // glide, then hold
    for (int curve = Curve::kRMSin; curve <= Curve::kRMPink; ++curve)
    {
        auto d = Block();
        d->Initialize(drives[0], float(curve) / 32.0f); // initialises the oscillators at the current drive, 0
        // The reference modulators, started as the block's are.
        const float f0 = d->ModulatorIncrement(0.0f);
        VOscSingle tri, saw, sqr;
        tri.init(VOscSingle::kTriangle, f0, true);
        saw.init(VOscSingle::kSaw, f0, true);
        sqr.init(VOscSingle::kSquare, f0, true);
        // The generator states are copied after Initialize and before the first Process call,
        // which advances them; copied later, the reference sequences would be out of step.
        std::uint32_t state = d->m_random.Noise().m_seed;
        VFoundation::VRand pink = d->m_pink.Noise();
        float phase = 0.0f, held = d->m_random.m_sawAccumulator;

        StereoSignal got{Signal(n), Signal(n)};
        {
            ScopedRealtimeCheck check("ring-modulation curves");
            for (int b = 0; b < n / kBlock; ++b)
            {
                const size_t at = size_t(b) * kBlock;
                d->Initialize(drives[std::min(b, 3)], float(curve) / 32.0f);
                d->Process(x.data() + at, half.data() + at, got.left.data() + at, got.right.data() + at, kBlock,
                           1.0f / kBlock);
            }
        }
        Signal want(n);
        Glide glide;
        Blocker blocker;
        for (int b = 0; b < n / kBlock; ++b)
        {
            const size_t at = size_t(b) * kBlock;
            glide.Block(drives[std::min(b, 3)], kBlock);
            for (int i = 0; i < kBlock; ++i)
            {
                const float h = glide.Next();
                // The modulator runs from 55 Hz at drive 0 through 440 Hz at 0.5 to 3520 Hz at 1.
                // Dividing by the rate gives cycles per sample, held to half a cycle at most.
                const float f = std::clamp(440.0f * std::exp2(6.0f * h - 3.0f) * (1.0f / kRate), 0.0f, 0.5f);
                float m = 0.0f, sync;
                switch (curve)
                {
                case Curve::kRMSin:
                    phase += f;
                    if (phase >= 1.0f) phase -= 1.0f;
                    m = float(0.5 * std::sin(2.0 * M_PI * phase));
                    break;
                case Curve::kRMTri: m = tri.tickTri(f); break;
                case Curve::kRMSaw: m = saw.tickSaw(f); break;
                case Curve::kRMSqr: m = sqr.tickSqr(f, sync); break;
                case Curve::kRMWhite:
                case Curve::kRMPink:
                    // The noise is renewed at twice the modulator frequency and held in between.
                    // At drive 0.5 that is 880 times a second, or about every 50 samples.
                    phase += 2.0f * f;
                    if (phase >= 1.0f)
                    {
                        phase -= std::floor(phase);
                        if (curve == Curve::kRMPink) held = pink.pink();
                        else
                        {
                            state = state * 196314163u + 907633515u;
                            // The top 23 bits become the mantissa of a float in 2..4; subtracting
                            // 3 and halving maps it to -0.5..0.5. A state of 0 gives 2.0 and so
                            // -0.5.
                            held = (std::bit_cast<float>((state >> 9) | 0x40000000u) - 3.0f) * 0.5f;
                        }
                    }
                    m = held;
                    break;
                }
                // The product is formed before the blocker, so the blocker's state follows the
                // modulated signal and not the plain input.
                want[at + size_t(i)] = blocker(x[at + size_t(i)] * m);
            }
        }
        const char* name = StereoMultiModeDistortion::kCurveNames[curve];
        EXPECT_TRUE(Close(got.left, want, curve == Curve::kRMSin ? 2e-6 : 1e-6)) << name;
        // One modulator sample for both channels: half the input, half the
        // output (up to the DC states' anti-denormal offsets).
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(got.right[size_t(i)], 0.5f * got.left[size_t(i)], 8e-8 + 2.5e-7 * std::fabs(got.left[size_t(i)]))
                << name << " at " << i;
    }
}

TEST(DistortionCurves, RingModulationSidebandsSitAtTheDrivesModulatorFrequency)
{
    // Fundamental amplitude of each modulator shape of swing 1, halved per
    // sideband: sine 0.5, triangle 4/pi^2, saw 1/pi, square 2/pi.
    const struct { int curve; double sideband; } cases[] = {{Curve::kRMSin, 0.25},
                                                            {Curve::kRMTri, 2.0 / (M_PI * M_PI)},
                                                            {Curve::kRMSaw, 0.5 / M_PI},
                                                            {Curve::kRMSqr, 1.0 / M_PI}};
    for (const auto& c : cases)
        for (float drive : {0.5f, 0.8f})
        {
            auto d = Block();
            // Drive 0.5 gives 440 Hz and sidebands at 560 and 1440 Hz. Drive 0.8 gives about 1532
            // Hz, so the lower sideband folds through zero to 532 Hz, hence the absolute value
            // below.
            const double fm = 440.0 * std::exp2(6.0 * drive - 3.0);
            // The drive starts at 0 and glides during the first block. Measuring the second half
            // of the signal leaves that sweep and the blocker's settling out.
            const Signal y = Distort(*d, c.curve, drive, Sine(65536, 1000.0, kRate), Sine(65536, 1000.0, kRate)).left;
            const auto at = [&](double hz) { return Goertzel(y.data() + 32768, 32768, hz, kRate); };
            const char* name = StereoMultiModeDistortion::kCurveNames[c.curve];
            EXPECT_NEAR(at(1000.0 + fm), c.sideband, 0.02 * c.sideband + 0.003) << name << " " << drive;
            EXPECT_NEAR(at(std::fabs(1000.0 - fm)), c.sideband, 0.02 * c.sideband + 0.003) << name << " " << drive;
            // The modulators have no constant part, so the 1000 Hz carrier itself must almost
            // vanish.
            EXPECT_LT(at(1000.0), 0.01) << name;
        }
    // Silence in, silence out.
    auto d = Block();
    const StereoSignal out = Distort(*d, Curve::kRMWhite, 0.7f, Constant(4096, 0.0f), Constant(4096, 0.0f));
    EXPECT_LE(Peak(out.left.data(), 4096) + Peak(out.right.data(), 4096), 1e-7); // the offsets alone
}

TEST(DistortionCurves, SwitchToTubeMidStreamStartsFromSettledStages)
{
    // The tube curve has played before, loudly; another curve runs; then the
    // switch back. References: stages with the same history that settle by
    // running the one-second pass on zeros.
    auto d = Block();
    TubeSaturator refL, refR;
    refL.SetSampleRate(kRate, kRate, 1);
    refR.SetSampleRate(kRate, kRate, 1);
    const Signal loudL = SeededNoise(8192, 5, 0.7f), loudR = SeededNoise(8192, 6, 0.7f);
    Distort(*d, Curve::kTube, 0.8f, loudL, loudR);
    // The references get the same audio, drive and block length as the block under test, so all
    // the stages enter the pause with the same history.
    for (size_t at = 0; at < loudL.size(); at += kBlock)
    {
        Signal l(loudL.begin() + at, loudL.begin() + at + kBlock), r(loudR.begin() + at, loudR.begin() + at + kBlock);
        refL.Initialize(0.8f);
        refR.Initialize(0.8f);
        refL.Process(l.data(), l.data(), kBlock, 1.0f / kBlock);
        refR.Process(r.data(), r.data(), kBlock, 1.0f / kBlock);
    }
    // While this curve plays, the references get nothing; their settling pass follows below. The
    // drive of 0.3 is the value that the last check looks for.
    Distort(*d, Curve::kTanh, 0.3f, SeededNoise(4096, 7), SeededNoise(4096, 8));
    for (TubeSaturator* t : {&refL, &refR})
    {
        Signal zeros(44100, 0.0f);
        // The settling pass is a single call of 44100 samples, one second at this rate, with the
        // drive still set to 0.8. It must come before the new drive of 0.5 is applied.
        t->Process(zeros.data(), zeros.data(), 44100, 1.0f / 44100.0f);
    }

    const Signal inL = Sine(4096, 220.0, kRate, 0.6), inR = Sine(4096, 330.0, kRate, 0.4);
    const StereoSignal got = Distort(*d, Curve::kTube, 0.5f, inL, inR);
    Signal wantL(inL), wantR(inR);
    for (size_t at = 0; at < inL.size(); at += kBlock)
    {
        refL.Initialize(0.5f);
        refR.Initialize(0.5f);
        refL.Process(wantL.data() + at, wantL.data() + at, kBlock, 1.0f / kBlock);
        refR.Process(wantR.data() + at, wantR.data() + at, kBlock, 1.0f / kBlock);
    }
    double worst = 0.0;
    // The largest difference over both channels is collected, so one wrong sample anywhere fails
    // the test, including at the very start, where leftovers of the loud history would show.
    for (size_t i = 0; i < inL.size(); ++i)
        worst = std::max({worst, double(std::fabs(got.left[i] - wantL[i])), double(std::fabs(got.right[i] - wantR[i]))});
    EXPECT_LT(worst, 1e-3);
    // The switch does not move the shared drive.
    EXPECT_NEAR(d->m_currentDrive, 0.3f, 1e-5);
}
