#pragma once
// The 33-curve stereo waveshaper of the distortion effects: device-table
// limiters, a tube stage, folders, rectifiers, overdrives, clippers, sine
// polynomials, bit and rate reduction and six ring-modulation curves, one
// selected at a time, each with its own gain law over one drive value that
// glides across every block. All curves but "Thru" and "Tube" are followed
// by a 10 Hz DC blocker.

#include "DCFilter.h"
#include "SampleRateUser.h"
#include "SoftSaturator.h"
#include "TubeSaturator.h"
#include "VOscSingle.h"

namespace VDSP {

// The curve functions, each a pure function of one sample. Audio thread (any
// thread).
class MultiModeDistortion
{
public:
    MultiModeDistortion() = delete;

    // Unchanged between -a/20.1 and b/20.1, bending softly into the limits
    // -(a + 1)/20.1 and (b + 1)/20.1. Both bends are computed and one picked,
    // so noisy input costs no mispredicted branches.
    static float HardLimit(float x, float a, float b) noexcept
    {
        const float d = 20.1f * x;
        const float high = (b + SoftSaturator::Saturate(d - b)) * 0.049751244f;
        const float low = (SoftSaturator::Saturate(d + a) - a) * 0.049751244f;
        return d > b ? high : (d < -a ? low : x);
    }
    // Unity slope in the middle; positive values approach 3/16, negative -1.
    static float OverdriveAsym(float x) noexcept;
    // x / (1 + |x|).
    static float DistortionSoft(float x) noexcept;
    // c - 4/27 c^3 on x held to +-1.5.
    static float ClipHard(float x) noexcept;
    // x held to -k..1, k = (max(g/30, 0) - 1)^2.
    static float HalfRectify(float x, float g) noexcept;
    // A blend of the clipped signal and its full-wave rectification.
    static float FullRectify(float x, float g) noexcept;
    // A triangle folder of period 2 in x, +-1 at its peaks.
    static float TriShaper(float x) noexcept;
    // x held to -1..1.
    static float HardClip(float x) noexcept { return x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x); }
};

class StereoMultiModeDistortion : public SampleRateUser
{
public:
    enum Curve : int
    {
        kThru = 0,
        kTanh = 1,
        kDiode = 2,
        kOpAmp = 3,
        kJFET = 4,
        kTransistor = 5,
        kOTA = 6,
        kTube = 7,
        kDiff = 8,
        kHalfRect = 9,
        kTri = 10,
        kRMSin = 11,
        kRMTri = 12,
        kRMSaw = 13,
        kRMSqr = 14,
        kRMWhite = 15,
        kRMPink = 16,
        kODAsym = 17,
        kODSoft = 18,
        kODShred = 19,
        kODTannin = 20,
        kClip = 21,
        kClipHard = 22,
        kClipRect = 23,
        kClipHalf = 24,
        kClipHalfRect = 25,
        kClipFullRect = 26,
        kPoly1 = 27,
        kPoly2 = 28,
        kPoly3 = 29,
        kPoly4 = 30,
        kBitRedux = 31,
        kSRRedux = 32,
    };
    static constexpr int kCurveCount = 33;
    // The curve names in index order, as the effect nodes list them.
    static const char* const kCurveNames[kCurveCount];

    // The oscillators take their types at the first Initialize.
    StereoMultiModeDistortion() = default;
    ~StereoMultiModeDistortion() override = default;

    // Set-up, once per stream: the DC blocker, the oscillators marked
    // stale, and both tube stages settled at the rate.
    void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;
    // Audio thread, once per block: the target drive and the curve from a
    // value in 0..1 (lroundf(32 c)). A changed curve clears the held samples
    // and the DC states; entering "Tube" resets both tube stages.
    void Initialize(float drive, float curveValue) noexcept;
    // Audio thread: count samples; k is the inverse block length, so the drive
    // reaches its target on the last sample. In place allowed.
    void Process(const float* inL, const float* inR, float* outL, float* outR, unsigned count, float k) noexcept;

    // Audio thread (any thread): the curve a value in 0..1 selects.
    static int CurveFromValue(float value) noexcept;
    // Audio thread (any thread): the ring modulators' increment for a drive,
    // 55 Hz to 3520 Hz, held to 0..0.5 cycles per sample.
    float ModulatorIncrement(float drive) const noexcept;

    int GetCurve() const noexcept { return m_curve; }
    const TubeSaturator& Tube(int channel) const noexcept { return channel == 0 ? m_tubeLeft : m_tubeRight; }

    float m_targetDrive = 0.0f;
    float m_currentDrive = 0.0f;
    int m_curve = kTanh;
    float m_heldLeft = 0.0f;
    float m_heldRight = 0.0f;
    float m_holdPhase = 0.0f;
    // The 10 Hz blocker after every curve but "Thru" and "Tube"; its states
    // are cleared on a curve change.
    DCFilter m_dcFilter;
    VOscSingle m_sine;
    VOscSingle m_square;
    VOscSingle m_saw;
    VOscSingle m_triangle;
    VOscSingle m_random;
    VOscSingle m_pink;
    bool m_oscillatorsStale = true;

private:
    template <class Shape>
    void Shape2(const float* inL, const float* inR, float* outL, float* outR, unsigned count, float k,
                Shape shape) noexcept;
    template <class Modulator>
    void RingModulate(const float* inL, const float* inR, float* outL, float* outR, unsigned count, float k,
                      Modulator modulator) noexcept;
    void ProcessTube(const float* inL, const float* inR, float* outL, float* outR, unsigned count, float k) noexcept;
    void ProcessRateRedux(const float* inL, const float* inR, float* outL, float* outR, unsigned count,
                          float k) noexcept;

    TubeSaturator m_tubeLeft;
    TubeSaturator m_tubeRight;
};

} // namespace VDSP
