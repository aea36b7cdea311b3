/*
 * Applies one selected curve per block to a stereo signal. Initialize stores the target drive and
 * the curve, and Process dispatches on that curve. Most curves pass a small per-sample function to
 * Shape2, which glides the drive, lets the function turn it into a gain, and then runs the DC
 * blocker over the output. "Thru" and "Tube" go round Shape2, so they leave m_currentDrive where
 * it was. SetSampleRate must come before the first Initialize, which starts the oscillators at an
 * increment that depends on the rate.
 */
#include "MultiModeDistortion.h"

#include "DSPUtility.h"
#include "RingModulator.h"
#include "SoftSaturator.h"
#include "VAnalog.h"

#include <cmath>
#include <cstring>

namespace VDSP {

// --- the curve functions

float MultiModeDistortion::OverdriveAsym(float x) noexcept
{
    // The pieces meet without a step: at b = 2 the upper one gives (3 - 1) / 16 = 2/16, and at b =
    // -15 the lower one gives (1 - 16) / 16 = -15/16, both equal to b / 16. The slopes match there
    // too. The thresholds also keep both denominators away from zero.
    const float b = 16.0f * x;
    if (b > 2.0f) return (3.0f - 1.0f / (b - 1.0f)) * 0.0625f;
    if (b < -15.0f) return (-1.0f / (b + 14.0f) - 16.0f) * 0.0625f;
    return b * 0.0625f;
}

float MultiModeDistortion::DistortionSoft(float x) noexcept
{
    // b takes the sign of x, so x + b has a magnitude of at least 1 and the division cannot hit
    // zero. For x = 1 this gives 1 - 1/2 = 0.5, and for x = -1 it gives -0.5.
    const float b = x >= 0.0f ? 1.0f : -1.0f;
    return b - 1.0f / (x + b);
}

float MultiModeDistortion::ClipHard(float x) noexcept
{
    // The limit is where the cubic peaks: 1.5 - 4/27 x 3.375 = 1 with zero slope, so holding x
    // there adds no corner. Without it the cubic would fold back.
    const float c = x < -1.5f ? -1.5f : (x > 1.5f ? 1.5f : x);
    return c - 0.14814815f * (c * c * c);
}

float MultiModeDistortion::HalfRectify(float x, float g) noexcept
{
    const float q = g / 30.0f;
    // A larger g moves k from near 1 towards 0 as long as g stays below 30. For g = 10, m = -2/3
    // and k = 0.444, so negative peaks stop at -0.444.
    const float m = (q > 0.0f ? q : 0.0f) - 1.0f;
    const float k = m * m;
    // A clamp written with absolute values: between -k and 1 the terms reduce to x, above 1 to 1,
    // and below -k to -k.
    return (1.0f - k + std::fabs(x + k) - std::fabs(x - 1.0f)) * 0.5f;
}

float MultiModeDistortion::FullRectify(float x, float g) noexcept
{
    const float q = g / 30.0f;
    const float m = 1.0f - (q > 0.0f ? q : 0.0f);
    const float k = m * m;
    const float c = x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
    // Positive c passes unchanged whatever k is, while negative c becomes (2k - 1) c. With g = 10,
    // k = 0.444 and c = -1 gives about 0.11.
    return k * c + (1.0f - k) * std::fabs(c);
}

float MultiModeDistortion::TriShaper(float x) noexcept
{
    const float half = x * 0.5f;
    // One period of 2 in x spans 2048 table steps; x = 0.5 gives p = 512. A tiny negative x can
    // round to p = 2048, so the table must be readable up to index 1024 + 2049 for t[1].
    float p = (half - std::floor(half)) * 2048.0f;
    // A NaN or an infinity has no phase; 0 keeps the read inside the table.
    if (!(p >= 0.0f && p <= 2048.0f)) p = 0.0f;
    const float fj = std::floor(p);
    const int j = static_cast<int>(fj);
    const float* t = VTrig::ms_tri_tab + 1024 + j;
    return 2.0f * (t[0] + (t[1] - t[0]) * (p - fj));
}

// --- the stereo waveshaper

const char* const StereoMultiModeDistortion::kCurveNames[kCurveCount] = {
    "Thru",        "Tanh",       "Diode",     "Op-amp",    "JFET",           "Transistor",     "OTA",
    "Tube",        "Diff",       "Half Rect", "Tri",       "RM - Sin",       "RM - Tri",       "RM - Saw",
    "RM - Sqr",    "RM - White", "RM - Pink", "OD Asym",   "OD Soft",        "OD Shred",       "OD Tannin",
    "Clip",        "Clip Hard",  "Clip Rect", "Clip Half", "Clip Half Rect", "Clip Full Rect", "Poly 1",
    "Poly 2",      "Poly 3",     "Poly 4",    "Bit Redux", "SR Redux"};

void StereoMultiModeDistortion::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    SampleRateUser::SetSampleRate(rate, baseRate, overSampleFactor);
    m_dcFilter.SetSampleRate(rate, baseRate, overSampleFactor);
    // The oscillators are not touched here; the next Initialize restarts them at the new rate.
    m_oscillatorsStale = true;
    m_tubeLeft.SetSampleRate(rate, baseRate, overSampleFactor);
    m_tubeRight.SetSampleRate(rate, baseRate, overSampleFactor);
}

int StereoMultiModeDistortion::CurveFromValue(float value) noexcept
{
    float s = 32.0f * value;
    s = s > 0.0f ? (s < 32.0f ? s : 32.0f) : 0.0f; // a NaN selects "Thru"
    // Index / 32 is exact in a float, so an index sent as a value comes back unchanged: 7/32 gives
    // 7.
    return static_cast<int>(lroundf(s));
}

float StereoMultiModeDistortion::ModulatorIncrement(float drive) const noexcept
{
    // The drive acts in octaves: 0.5 gives 440 Hz, and each 1/6 more doubles it. At a rate of
    // 48000 that is about 0.00917 cycles per sample. A NaN ends as 0.
    const float f = 440.0f * exp2f(6.0f * drive - 3.0f) * m_invSampleRate;
    return f > 0.0f ? (f < 0.5f ? f : 0.5f) : 0.0f;
}

void StereoMultiModeDistortion::Initialize(float drive, float curveValue) noexcept
{
    // Only the target changes here; m_currentDrive stays so that Shape2 can glide from it. A NaN
    // drive becomes 0.
    m_targetDrive = drive > 0.0f ? (drive < 1.0f ? drive : 1.0f) : 0.0f;
    const int curve = CurveFromValue(curveValue);
    // Clearing only on a change matters because this runs every block: the held samples and filter
    // states must carry over between blocks of the same curve.
    if (curve != m_curve)
    {
        if (curve == kTube)
        {
            m_tubeLeft.Reset();
            m_tubeRight.Reset();
        }
        m_heldLeft = m_heldRight = 0.0f;
        m_holdPhase = 0.0f;
        m_dcFilter.m_stateLeft = m_dcFilter.m_stateRight = 0.0f;
        m_curve = curve;
    }
    if (m_oscillatorsStale)
    {
        m_oscillatorsStale = false;
        // The start increment uses the drive before the coming glide, the value from which Shape2
        // continues.
        const float f = ModulatorIncrement(m_currentDrive);
        m_sine.init(VOscSingle::kSine, f, true);
        m_saw.init(VOscSingle::kSaw, f, true);
        m_square.init(VOscSingle::kSquare, f, true);
        m_triangle.init(VOscSingle::kTriangle, f, true);
        m_random.init(VOscSingle::kWhite, f, true);
        m_pink.init(VOscSingle::kPink, f, true);
    }
}

// Runs shape(h, xL, xR, yL, yR) on each sample pair with a linearly gliding drive. Both inputs are
// read before either output is written, which is what permits in-place use.
template <class Shape>
void StereoMultiModeDistortion::Shape2(const float* inL, const float* inR, float* outL, float* outR, unsigned count,
                                       float k, Shape shape) noexcept
{
    float h = m_currentDrive;
    const float step = (m_targetDrive - h) * k;
    for (unsigned i = 0; i < count; ++i)
    {
        // Stepping before the call puts the last sample on the target: from 0 to 1 over 4 samples
        // with k = 0.25 the drives are 0.25, 0.5, 0.75 and 1.
        h = h + step;
        float yL, yR;
        shape(h, inL[i], inR[i], yL, yR);
        outL[i] = yL;
        outR[i] = yR;
    }
    // The reached value is kept, not the target, so a rounding remainder is absorbed by the next
    // block's step.
    m_currentDrive = h;
    // The blocker's low-pass moves after each output is taken.
    m_dcFilter.Process(outL, outR, outL, outR, count);
}

namespace {

// 2^(value x log2 10): the decibel laws.
inline float TenTo(float value) noexcept { return exp2f(value * 3.321928f); }

// A NaN fails both comparisons and passes through.
inline float Clamp(float x, float lo, float hi) noexcept { return x < lo ? lo : (x > hi ? hi : x); }

// The same gain for both channels, then one function per sample.
template <class Gain, class Curve>
auto PerChannel(Gain gain, Curve curve)
{
    // The gain is worked out once per sample pair, which saves a power or cube and keeps both
    // channels at the same drive.
    return [=](float h, float xL, float xR, float& yL, float& yR) noexcept {
        const float g = gain(h);
        yL = curve(xL, g);
        yR = curve(xR, g);
    };
}

inline float TanhTable(float v) noexcept { return VAnalog::Lookup(VAnalog::ms_tanhlim_tab, v); }

} // namespace

void StereoMultiModeDistortion::ProcessTube(const float* inL, const float* inR, float* outL, float* outR,
                                            unsigned count, float k) noexcept
{
    // The stages receive the target directly and m_currentDrive does not move, so a curve chosen
    // after "Tube" glides from the drive that the last Shape2 curve reached.
    m_tubeLeft.Initialize(m_targetDrive);
    m_tubeRight.Initialize(m_targetDrive);
    TubeSaturator::ProcessPair(m_tubeLeft, m_tubeRight, inL, inR, outL, outR, count, k);
}

template <class Modulator>
void StereoMultiModeDistortion::RingModulate(const float* inL, const float* inR, float* outL, float* outR,
                                             unsigned count, float k, Modulator modulator) noexcept
{
    // One modulator sample serves both channels.
    Shape2(inL, inR, outL, outR, count, k, [&](float h, float xL, float xR, float& yL, float& yR) noexcept {
        // The increment is recomputed from the gliding drive for each sample, so the modulator's
        // pitch sweeps through the block instead of jumping at its start.
        const float m = modulator(ModulatorIncrement(h));
        yL = xL * m;
        yR = xR * m;
    });
}

void StereoMultiModeDistortion::ProcessRateRedux(const float* inL, const float* inR, float* outL, float* outR,
                                                 unsigned count, float k) noexcept
{
    Shape2(inL, inR, outL, outR, count, k, [this](float h, float xL, float xR, float& yL, float& yR) noexcept {
        const float r = 1.0f - h;
        // The step runs from 1 at zero drive, where every sample is taken, to 0.01 at full drive,
        // about one in a hundred. At h = 0.5 it is 0.13375, so a new pair is taken on every 8th
        // sample.
        m_holdPhase += 0.99f * (r * r * r) + 0.01f;
        if (m_holdPhase >= 1.0f)
        {
            // The phase restarts at 0 and drops the excess, so at a steady drive each hold lasts
            // the same whole number of samples.
            m_holdPhase = 0.0f;
            m_heldLeft = xL;
            m_heldRight = xR;
        }
        yL = m_heldLeft;
        yR = m_heldRight;
    });
}

void StereoMultiModeDistortion::Process(const float* inL, const float* inR, float* outL, float* outR, unsigned count,
                                        float k) noexcept
{
    // An empty block changes nothing here; the tube stages still take the
    // drive and run their own empty block.
    if (count == 0 && m_curve != kTube) return;
    using M = MultiModeDistortion;
    const auto table = [](const float* t) {
        return [t](float x, float v) noexcept { return VAnalog::Lookup(t, x * v); };
    };
    // These gain laws start at 1 for zero drive: square(39) ends at 40, and cubic(19) gives 3.375
    // at h = 0.5 and 20 at h = 1.
    const auto square = [](float a) { return [=](float h) noexcept { return 1.0f + a * (h * h); }; };
    const auto cubic = [](float a) { return [=](float h) noexcept { return 1.0f + a * (h * h * h); }; };
    // With d = 20 the numerator is in decibels: (59, 1, 20) runs from 1 dB to 60 dB, a factor of
    // about 1.12 to 1000. With (11, 1, 12) the factor runs from about 1.21 to 10.
    const auto decibels = [](float a, float b, float d) {
        return [=](float h) noexcept { return TenTo((a * h + b) / d); };
    };
    // The oscillator is captured by reference so that its phase advances in the member and
    // continues in the next block.
    const auto ring = [](VOscSingle& osc, int mode) {
        return [&osc, mode](float f) noexcept { return RingModulator::Modulator(osc, mode, f); };
    };

    switch (m_curve)
    {
    case kThru:
        if (inL != outL && count > 0)
        {
            std::memmove(outL, inL, count * sizeof(float));
            std::memmove(outR, inR, count * sizeof(float));
        }
        return;
    case kTanh:
        Shape2(inL, inR, outL, outR, count, k,
               PerChannel(square(39.0f), [](float x, float v) noexcept { return SoftSaturator::Saturate(x * v); }));
        return;
    case kDiode:
        Shape2(inL, inR, outL, outR, count, k, PerChannel(square(4.0f), table(VAnalog::ms_diodeonelim_tab)));
        return;
    case kOpAmp:
        Shape2(inL, inR, outL, outR, count, k, PerChannel(square(4.0f), table(VAnalog::ms_mooglim_tab)));
        return;
    case kJFET:
        Shape2(inL, inR, outL, outR, count, k, PerChannel(square(3.0f), table(VAnalog::ms_jfetlim_tab)));
        return;
    case kTransistor:
        Shape2(inL, inR, outL, outR, count, k, PerChannel(square(4.0f), table(VAnalog::ms_transisterlim_tab)));
        return;
    case kOTA:
        // The table holds 32 times the curve and is read at x v itself; the
        // power-of-two scale is exact.
        Shape2(inL, inR, outL, outR, count, k, PerChannel(square(4.0f), [](float x, float v) noexcept {
                   return VAnalog::Lookup(VAnalog::ms_otalim_s_tab, (x * v) * 0.03125f);
               }));
        return;
    case kTube: ProcessTube(inL, inR, outL, outR, count, k); return;
    case kDiff:
        Shape2(inL, inR, outL, outR, count, k,
               PerChannel(cubic(19.0f), [](float x, float v) noexcept { return M::HardLimit(x * v, 19.0f, 19.0f); }));
        return;
    case kHalfRect:
        // The uneven limits do the rectifying: positive peaks may reach 20/20.1, about 0.995, but
        // negative ones only -2/20.1, about -0.1.
        Shape2(inL, inR, outL, outR, count, k,
               PerChannel(cubic(19.0f), [](float x, float v) noexcept { return M::HardLimit(x * v, 1.0f, 19.0f); }));
        return;
    case kTri:
        // Cubing the drive keeps the folding mild over much of the range: h = 0.5 gives a gain of
        // about 2.6, while h = 1 gives 1000.
        Shape2(inL, inR, outL, outR, count, k,
               PerChannel([](float h) noexcept { return TenTo((59.0f * (h * h * h) + 1.0f) / 20.0f); },
                          [](float x, float g) noexcept { return M::TriShaper(x * g); }));
        return;
    case kRMSin: RingModulate(inL, inR, outL, outR, count, k, ring(m_sine, RingModulator::kSine)); return;
    case kRMTri: RingModulate(inL, inR, outL, outR, count, k, ring(m_triangle, RingModulator::kTriangle)); return;
    case kRMSaw: RingModulate(inL, inR, outL, outR, count, k, ring(m_saw, RingModulator::kSaw)); return;
    case kRMSqr:
        RingModulate(inL, inR, outL, outR, count, k, [this](float f) noexcept {
            // tickSqr needs a second argument; its value is not used here.
            float sync;
            return m_square.tickSqr(f, sync);
        });
        return;
    case kRMWhite: RingModulate(inL, inR, outL, outR, count, k, ring(m_random, RingModulator::kWhiteNoise)); return;
    case kRMPink: RingModulate(inL, inR, outL, outR, count, k, ring(m_pink, RingModulator::kPinkNoise)); return;
    case kODAsym:
        Shape2(inL, inR, outL, outR, count, k,
               PerChannel(decibels(59.0f, 1.0f, 20.0f), [](float x, float g) noexcept { return M::OverdriveAsym(x * g); }));
        return;
    case kODSoft:
        Shape2(inL, inR, outL, outR, count, k,
               PerChannel(decibels(59.0f, 1.0f, 20.0f), [](float x, float g) noexcept { return M::DistortionSoft(x * g); }));
        return;
    case kODShred:
        Shape2(inL, inR, outL, outR, count, k,
               PerChannel(
                   [](float h) noexcept {
                       // Cubing t raises the gain from 1 to about 36.8 at full drive.
                       const float t = 1.0f + 2.3251684f * (h * h);
                       return t * t * t;
                   },
                   [](float x, float v) noexcept { return M::HardClip(TanhTable(x * v)); }));
        return;
    case kODTannin:
        Shape2(inL, inR, outL, outR, count, k, [](float h, float xL, float xR, float& yL, float& yR) noexcept {
            const float t = 1.0f + 2.9064605f * (h * h);
            const float v = t * t * t;
            // The divisor is the table read at the gain itself, the value a full-scale input of 1
            // would reach. As t is at least 1, v never falls below 1.
            const float norm = TanhTable(v);
            const float aL = xL * v, aR = xR * v;
            yL = TanhTable((3.0f * TanhTable(aL) - 2.0f * aL) / norm);
            yR = TanhTable((3.0f * TanhTable(aR) - 2.0f * aR) / norm);
        });
        return;
    case kClip:
        Shape2(inL, inR, outL, outR, count, k,
               PerChannel(cubic(19.0f), [](float x, float v) noexcept { return Clamp(x * v, -1.0f, 1.0f); }));
        return;
    case kClipHard:
        // The gain runs from about 1.04 to 10, and ClipHard flattens once x g reaches 1.5.
        Shape2(inL, inR, outL, outR, count, k,
               PerChannel([](float h) noexcept { return TenTo((59.0f * (h * h) + 1.0f) / 60.0f); },
                          [](float x, float g) noexcept { return M::ClipHard(x * g); }));
        return;
    case kClipRect:
        Shape2(inL, inR, outL, outR, count, k, PerChannel(cubic(9.0f), [](float x, float v) noexcept {
                   // The output is never negative, so it carries an offset that the DC blocker in
                   // Shape2 takes out. A NaN sample fails the comparison and yields 1.
                   const float a = std::fabs(x * v);
                   return a < 1.0f ? a : 1.0f;
               }));
        return;
    case kClipHalf:
        Shape2(inL, inR, outL, outR, count, k,
               PerChannel(cubic(19.0f), [](float x, float v) noexcept { return Clamp(x * v, 0.0f, 1.0f); }));
        return;
    case kClipHalfRect:
        // The gain is used twice, to scale x and to set the lower limit: as h goes from 0 to 1,
        // that limit moves from about -0.92 to -0.44.
        Shape2(inL, inR, outL, outR, count, k,
               PerChannel(decibels(11.0f, 1.0f, 12.0f), [](float x, float g) noexcept { return M::HalfRectify(x * g, g); }));
        return;
    case kClipFullRect:
        Shape2(inL, inR, outL, outR, count, k,
               PerChannel(decibels(11.0f, 1.0f, 12.0f), [](float x, float g) noexcept { return M::FullRectify(x * g, g); }));
        return;
    case kPoly1:
        Shape2(inL, inR, outL, outR, count, k, PerChannel(square(1.5f), [](float x, float u) noexcept {
                   // The small offset keeps plain silence away from c = 0; only a product that
                   // cancels it exactly reaches the other branch.
                   const float c = x * u + 1e-8f;
                   // c = 0 would give 0 x sin(inf), a NaN that the DC state
                   // would keep for ever; the curve's limit there is 0.
                   return c != 0.0f ? (c * c) * std::sin(1.0f / (0.5f * c)) : 0.0f;
               }));
        return;
    case kPoly2:
        Shape2(inL, inR, outL, outR, count, k, PerChannel(square(3.0f), [](float x, float u) noexcept {
                   const float c = x * u + 1e-8f;
                   // The sine swings the result between 0 and c, faster and faster as c nears
                   // zero.
                   return c != 0.0f ? 0.5f * c * std::sin(1.0f / (0.5f * c)) + 0.5f * c : 0.0f;
               }));
        return;
    case kPoly3:
        Shape2(inL, inR, outL, outR, count, k, PerChannel(square(2.5f), [](float x, float u) noexcept {
                   const float c = x * u;
                   // The result stays between 0.6 c and c, rippling with a period of about 0.31 in
                   // c.
                   return 0.2f * c * std::sin(20.0f * c) + 0.8f * c;
               }));
        return;
    case kPoly4:
        Shape2(inL, inR, outL, outR, count, k, PerChannel(square(2.5f), [](float x, float u) noexcept {
                   const float c = x * u;
                   // The cube inside the sine leaves quiet samples almost linear at 0.8 c and
                   // packs the ripples closer as the level rises.
                   return 0.2f * c * std::sin(40.0f * (c * c * c)) + 0.8f * c;
               }));
        return;
    case kBitRedux:
        Shape2(inL, inR, outL, outR, count, k,
               PerChannel(
                   [](float h) noexcept {
                       // The glide may overshoot 1 by a rounding step; a
                       // negative base would make the power a NaN.
                       const float r = 1.0f - h;
                       // q is the number of steps per unit: 2^18 at zero drive, about 28 at h =
                       // 0.5 and 4 at full drive.
                       return exp2f(16.0f * std::pow(r > 0.0f ? r : 0.0f, 2.5f) + 2.0f);
                   },
                   [](float x, float q) noexcept { return std::floor(x * q) / q; }));
        // floor rounds towards minus infinity: with q = 4, 0.3 becomes 0.25 but -0.3 becomes -0.5.
        // The blocker then removes the resulting downward shift.
        return;
    case kSRRedux: ProcessRateRedux(inL, inR, outL, outR, count, k); return;
    // CurveFromValue yields only 0..32, so this is reached only if m_curve is set elsewhere; the
    // output buffers are then left as they are.
    default: return;
    }
}

} // namespace VDSP
