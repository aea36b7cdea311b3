/*
 * Runs one or two state-variable cores in series over a stereo block, with limiter tables inside
 * the loops and on the output, and removes DC at the end. Initialize turns the settings into a
 * cutoff in hertz, a resonance value and a mode; Process derives gains and dampings from them and
 * picks the Run instance for the mode. Signal memory, gains and coefficients share one aligned
 * block of 4-float vectors, which Run loads into registers and writes back after the last sample.
 * Gains glide across the block, while dampings take their new value at its start.
 */
#include "StateVariableFilter.h"

#include "DSPUtility.h"
#include "VAccelerate.h"
#include "VAnalog.h"
#include "VoiceFilterLanes.h"
#include "VoiceFilterNames.h"

#include <cmath>
#include <cstring>
#include <new>

#include <xmmintrin.h>

namespace {

constexpr int kFloats = 4 * StateVariableFilter::kNumberOfStateVectors;

// Tap kinds, the mode number halved.
enum TapKind
{
    kLowPass,
    kHighPass,
    kBandPass,
    kNotch,
    kPeak
};

void SetVector(float* state, int vector, float value) noexcept
{
    _mm_store_ps(state + 4 * vector, _mm_set1_ps(value));
}

// low and band are the memory that the next sample builds on; high is worked out afresh in each
// Stage call.
struct Core
{
    __m128 low, band, high;
};

// One state-variable core on input x: low-pass from the old band-pass, the
// high-pass against the diode-limited old band-pass, then the new band-pass.
template <int Kind>
__attribute__((always_inline)) inline __m128 Stage(Core& c, __m128 x, __m128 g, __m128 damping, __m128 scale) noexcept
{
    using VoiceFilterLanes::Lookup;
    const float* tanh = VDSP::VAnalog::ms_tanhlim_tab;
    const __m128 band = c.band;
    // This has to read the band-pass of the previous sample, so it comes before c.band is
    // replaced.
    c.low = _mm_add_ps(c.low, _mm_mul_ps(g, Lookup(tanh, _mm_mul_ps(scale, band))));
    // T(x) - D(BP) - damping BP does not wait for the new low-pass.
    const __m128 rest = _mm_sub_ps(_mm_sub_ps(Lookup(tanh, _mm_mul_ps(scale, x)),
                                              Lookup(VDSP::VAnalog::ms_diodesvflim_tab, _mm_mul_ps(scale, band))),
                                   _mm_mul_ps(damping, band));
    // The signal itself stays at its own level here; only the table arguments are multiplied by
    // the scale.
    c.high = _mm_sub_ps(rest, c.low);
    c.band = _mm_add_ps(band, _mm_mul_ps(g, Lookup(tanh, _mm_mul_ps(scale, c.high))));
    // Kind is a template argument, so the choice of tap is settled at compile time and costs
    // nothing per sample.
    if constexpr (Kind == kLowPass) return c.low;
    if constexpr (Kind == kHighPass) return c.high;
    if constexpr (Kind == kBandPass) return c.band;
    if constexpr (Kind == kNotch) return _mm_add_ps(c.low, c.high);
    return _mm_sub_ps(c.low, c.high);
}

// A tap smoothed against its previous value: t + w g (p - t); p becomes t.
__attribute__((always_inline)) inline __m128 Smooth(__m128 t, __m128& previous, __m128 g, __m128 weight) noexcept
{
    // With weight 0.25 and g = 1 the result is three quarters of the new tap and one quarter of
    // the previous one; as g nears 0 the smoothing vanishes.
    const __m128 y = _mm_add_ps(t, _mm_mul_ps(_mm_mul_ps(weight, g), _mm_sub_ps(previous, t)));
    previous = t;
    return y;
}

} // namespace

StateVariableFilter::StateVariableFilter()
{
    m_state = VFoundation::VAccelerate::AllocateAlignedMemory(kFloats);
    if (!m_state) throw std::bad_alloc();
    // Zeroing comes first, since the three coefficients written next live in the same block.
    std::memset(m_state, 0, sizeof(float) * kFloats);
    SetVector(m_state, kDCCoefficient, 0.0014237165f);
    SetVector(m_state, kTableScale, 32.0f);
    SetVector(m_state, kTapWeight, 0.25f);
}

StateVariableFilter::~StateVariableFilter() { VFoundation::VAccelerate::DeallocateAlignedMemory(m_state); }

void StateVariableFilter::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    SampleRateUser::SetSampleRate(rate, baseRate, overSampleFactor);
    const float b = std::exp(-62.831856f / rate);
    // For positive b this is 1 - b, the one-pole coefficient of a 10 Hz DC tracker.
    SetVector(m_state, kDCCoefficient, (2.0f - b - std::fabs(b)) * 0.5f);
    SetVector(m_state, kTableScale, 32.0f);
    SetVector(m_state, kTapWeight, 0.25f);
}

// Clears vectors 0 to kDC and nothing beyond. Neither this nor Process rewrites the DC
// coefficient, table scale and tap weight, so those have to stay after kDC in the vector order.
void StateVariableFilter::ClearSignalState() noexcept { std::memset(m_state, 0, sizeof(float) * 4 * (kDC + 1)); }

void StateVariableFilter::Initialize(float cutoff, float resonance, float type) noexcept
{
    // Settings in 0..1 give -6 to 6 octaves around 440 Hz, so the limits act only on values
    // outside that range.
    const float octaves = std::fmin(std::fmax(12.0f * cutoff - 6.0f, -12.0f), 12.0f);
    m_cutoff = 440.0f * std::exp2(octaves);
    // Maps resonance 0..1 to 0.101..1.01, which keeps the square root in Process above zero.
    m_q = 0.909f * resonance + 0.101f;
    // Type 0.5 gives 4.5, which rounds away from zero to mode 5, B4.
    const int mode = static_cast<int>(std::round(9.0f * type));
    if (mode != m_mode)
    {
        // Memory left by another response would be heard as a jump, and the two-pole modes leave
        // the second core untouched, so a mode change starts from silence.
        ClearSignalState();
        m_mode = mode;
    }
}

void StateVariableFilter::Reset() noexcept
{
    // Cutoff and resonance are kept; only the signal and the mode go back to the start.
    ClearSignalState();
    m_mode = L2;
}

void StateVariableFilter::Process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n,
                                  float step) noexcept
{
    const float P = m_q > 0.0f ? std::sqrt(m_q) : 0.0f;
    // The limit of a quarter of the rate also bounds the table read below: position is at most
    // 256.
    const float f = std::fmin(m_cutoff * m_invSampleRate, 0.25f);
    // 0.5 sin(pi f) from the shared sine table, entries 1024 on.
    const float position = 1024.0f * f;
    // For f = 0.01 the position is 10.24, so the value lies 0.24 of the way from entry 1034 to
    // entry 1035.
    const int whole = static_cast<int>(position);
    const float* sine = VDSP::VTrig::ms_sin_tab + 1024 + whole;
    const float U = sine[0] + (sine[1] - sine[0]) * (position - static_cast<float>(whole));
    const float V = 4.0f * U;
    // W is the first core's damping before correction and Y the second's, which equals (1 - P)^2 +
    // 1; X and Z correct both for the cutoff.
    const float W = 2.0f - 2.0f * P;
    const float Y = (0.5f - 0.5f * P) * W + 1.0f;
    const float X = 0.5f * U * V * W;
    const float Z = 0.5f * U * V * Y;
    // At resonance 0 and f = 0.25, P is about 0.318 and the dampings come to about 1.02 and 1.10.
    // At resonance 1, P is slightly above 1, so the first damping falls just below zero while the
    // second stays positive.
    SetVector(m_state, kDamping1, W - X);
    SetVector(m_state, kDamping2, Y - Z);
    // A mode outside the list leaves the output buffers unwritten.
    if (m_mode < 0 || m_mode >= kNumberOfFilterModes) return;

    // Lane 0 stands for the whole vector, since the gains are equal in all four lanes. The
    // distance to the target times step is what each sample adds.
    const float steps[2] = {(V - X - m_state[4 * kG1]) * step, (V - Z - m_state[4 * kG2]) * step};
    switch (m_mode)
    {
    case L2: return Run<kLowPass, false>(inLeft, inRight, outLeft, outRight, n, steps);
    case L4: return Run<kLowPass, true>(inLeft, inRight, outLeft, outRight, n, steps);
    case H2: return Run<kHighPass, false>(inLeft, inRight, outLeft, outRight, n, steps);
    case H4: return Run<kHighPass, true>(inLeft, inRight, outLeft, outRight, n, steps);
    case B2: return Run<kBandPass, false>(inLeft, inRight, outLeft, outRight, n, steps);
    case B4: return Run<kBandPass, true>(inLeft, inRight, outLeft, outRight, n, steps);
    case N2: return Run<kNotch, false>(inLeft, inRight, outLeft, outRight, n, steps);
    case N4: return Run<kNotch, true>(inLeft, inRight, outLeft, outRight, n, steps);
    case P2: return Run<kPeak, false>(inLeft, inRight, outLeft, outRight, n, steps);
    // The range check above leaves only P4 for this case.
    default: return Run<kPeak, true>(inLeft, inRight, outLeft, outRight, n, steps);
    }
}

template <int Kind, bool FourPole>
void StateVariableFilter::Run(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n,
                              const float* steps) noexcept
{
    float* s = m_state;
    auto load = [s](int v) { return _mm_load_ps(s + 4 * v); };
    __m128 g1 = load(kG1), g2 = load(kG2);
    const __m128 e1 = _mm_set1_ps(steps[0]), e2 = _mm_set1_ps(steps[1]);
    Core one{load(kLow1), load(kBand1), load(kHigh1)};
    Core two{load(kLow2), load(kBand2), load(kHigh2)};
    const __m128 damping1 = load(kDamping1), damping2 = load(kDamping2);
    __m128 tap1 = load(kTap1), tap2 = load(kTap2), dc = load(kDC);
    const __m128 c10 = load(kDCCoefficient), scale = load(kTableScale), weight = load(kTapWeight);
    for (int i = 0; i < n; ++i)
    {
        const unsigned u = static_cast<unsigned>(i);
        // The gain moves before it is used, so with step = 1/n the last sample of the block
        // already runs at the target.
        g1 = _mm_add_ps(g1, e1);
        g2 = _mm_add_ps(g2, e2);
        const __m128 x = VoiceFilterLanes::LoadFrame(inLeft, inRight, u);
        __m128 y = Smooth(Stage<Kind>(one, x, g1, damping1, scale), tap1, g1, weight);
        // In two-pole modes the second core and its tap pass through the block unchanged, though
        // g2 keeps gliding.
        if constexpr (FourPole) y = Smooth(Stage<Kind>(two, y, g2, damping2, scale), tap2, g2, weight);
        // The DC estimate is subtracted after the limiter, so it also removes any offset that the
        // limiter's curve creates.
        const __m128 o = _mm_sub_ps(VoiceFilterLanes::Lookup(VDSP::VAnalog::ms_tanhlim_tab, _mm_mul_ps(scale, y)), dc);
        dc = _mm_add_ps(dc, _mm_mul_ps(c10, o));
        VoiceFilterLanes::StoreFrame(outLeft, outRight, u, o);
    }
    auto store = [s](int v, __m128 x) { _mm_store_ps(s + 4 * v, x); };
    // The gains are stored as reached, and the next block's steps start from them; with no samples
    // everything goes back as it was loaded.
    store(kG1, g1);
    store(kG2, g2);
    store(kLow1, one.low);
    store(kBand1, one.band);
    store(kHigh1, one.high);
    store(kLow2, two.low);
    store(kBand2, two.band);
    store(kHigh2, two.high);
    store(kTap1, tap1);
    store(kTap2, tap2);
    store(kDC, dc);
}

EnumNames& StateVariableFilter::CreateFilterModeMap()
{
    // The order matches the mode numbers, two-pole before four-pole in each pair.
    static EnumNames names("L2, L4, H2, H4, B2, B4, N2, N4, P2, P4");
    return names;
}

const std::string& StateVariableFilter::ToString(FilterMode mode)
{
    return VoiceFilterNames::Get(CreateFilterModeMap(), mode);
}

void StateVariableFilter::ReplaceFilterMode(FilterMode mode, const std::string& text)
{
    VoiceFilterNames::Replace(CreateFilterModeMap(), mode, text);
}
