#pragma once
// Small DSP blocks shared by nodes, voices and mixers: a smoothed gain, a
// per-block parameter ramp, a mid/side width step, level conversions, lookup
// tables, and the state of a polyphase half-band filter.

#include <bit>
#include <cstdint>

namespace VDSP {

class DSPUtility
{
public:
    // 2 g^3: g = 0.7937005 is unity, 1 is +6 dB.
    static float ConvertGainToAmpScaling(float g) { return (g * g * g) * 2.0f; }
    // The unity value of that scale, and the factor that stretches a 0..1
    // control over it to +18 dB (unity at 0.5012318).
    static constexpr float kDSPUtilityGainBase = 0.7937005f;
    static constexpr float kDSPUtilityGainScalingTo18dB = 1.5835f;
    static constexpr float kDSPUtilityGainBase18dB = 0.5012318f;
    // 20 log10(max(|x|, floor)); a NaN gives the floor's level.
    static float ConvertToDecibels(float x, float floor);
    // About 1 / sqrt(x) for x > 0: the bit-pattern estimate, then Newton
    // steps y (1.5 - 0.5 x y^2). Audio thread (any thread).
    static float ReciprocalSqrtEstimate(float x, int refinements) noexcept
    {
        float y = std::bit_cast<float>((0xBE6A3000u - std::bit_cast<std::uint32_t>(x)) >> 1);
        for (int i = 0; i < refinements; ++i) y = y * (1.5f - 0.5f * x * y * y);
        return y;
    }
};

class Gain
{
public:
    Gain() = default;
    Gain(float current, float target) : m_current(current), m_target(target) {}
    virtual ~Gain() = default;

    void Initialize(float g) { m_target = DSPUtility::ConvertGainToAmpScaling(g); }
    void InitializeNormalized(float a) { m_target = a; }
    void ResetGain(float a) { m_current = m_target = a; }

    // Moves the gain towards the target by (target - current) * factor per
    // sample; factor 1/n reaches it at the end of the block.
    void Process(const float* in, float* out, int n, float factor);
    void Process(const float* inL, const float* inR, float* outL, float* outR, int n, float factor);

    float GetCurrent() const { return m_current; }
    float GetTarget() const { return m_target; }

private:
    float m_current{};
    float m_target{};
};

class InterpolatedParameter
{
public:
    InterpolatedParameter() = default;
    InterpolatedParameter(const InterpolatedParameter&) = delete;
    InterpolatedParameter& operator=(const InterpolatedParameter&) = delete;
    virtual ~InterpolatedParameter();

    // Set-up only: allocates the ramp buffer.
    void SetBlockSize(uint64_t n);
    void Reset(float v);
    void SetNextTargetValue(float v) { m_next = v; }
    // Writes the ramp towards the next target into the buffer and returns it
    // (none without a buffer); 1 <= n <= the block size.
    const float* Process(int n, float factor);

    float GetCurrent() const { return m_current; }
    float GetStep() const { return m_step; }
    uint64_t GetBlockSize() const { return m_size; }

private:
    float m_current{};
    float m_next{};
    float m_step{};
    float* m_buffer{};
    uint64_t m_size{};
};

class Pan
{
public:
    // Mid/side width per sample, width advancing by widthStep first; 1 passes
    // the input, 0 is mono, -1 swaps the channels.
    static void MSTransformStereoSpacing(float width, float widthStep, const float* inL, const float* inR, float* outL,
                                         float* outR, int n);
};

class VTrig
{
public:
    static constexpr int kPeriodicSize = 5122;
    static constexpr int kTanhSize = 2049;

    // Fills the tables; run once at start-up.
    static void init();

    static float ms_sin_tab[kPeriodicSize];
    static float ms_asin_tab[kPeriodicSize];
    static float ms_tri_tab[kPeriodicSize];
    static float ms_tanh_tab[kTanhSize];
};

// Two chains of first-order all-pass sections; users feed each chain and take
// half the sum of the chain outputs.
class VDownsampler2Flt
{
public:
    VDownsampler2Flt() = default;
    virtual ~VDownsampler2Flt() = default;

    static const float _coef_arr[7];

    // One step: x0 into the chain of coefficients 1, 3, 5, 7, x1 into the
    // chain of 2, 4, 6; answers the half-band output.
    float ProcessSample(float x0, float x1);
    void Clear();

    // Previous input of each chain, then the previous output of each section
    // (four of the first chain, three of the second).
    float state[10]{};
};

class VDownsampler2FltNoDecimate
{
public:
    VDownsampler2FltNoDecimate() = default;
    virtual ~VDownsampler2FltNoDecimate() = default;

    VDownsampler2Flt first;
    VDownsampler2Flt second;
    float extra[2]{};
};

} // namespace VDSP
