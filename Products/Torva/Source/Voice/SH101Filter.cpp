/*
 * Turns stored cutoff, resonance and mode settings into per-block ramps for a ladder filter and
 * runs one of two builds of its sample loop over them. Initialize sets only targets and the mode;
 * Process moves m_f and m_k toward those targets, converts both ends of the move into integrator
 * gain and feedback, and lets the loop step linearly between them. The aligned state block carries
 * the signal from block to block, so consecutive blocks have to pass through the same object in
 * order. SetSampleRate supplies the DC coefficient and cutoff limit that Process reads.
 */
#include "SH101Filter.h"

#include "VAccelerate.h"
#include "VAnalog.h"
#include "VFilterModes.h"
#include "VHostArchitecture.h"
#include "VoiceFilterLanes.h"
#include "VoiceFilterNames.h"

#include <cmath>
#include <cstring>
#include <new>

#include <immintrin.h>

namespace {

constexpr int kStateFloats = 4 * SH101Filter::kNumberOfStateVectors;

// The integrator gain at the block's ends: 1 - e^(-2 pi phi), phi limited.
float Gamma(float phi, float limit) noexcept { return 1.0f - std::exp2(-4.53236f * 2.0f * std::fmin(phi, limit)); }

// The feedback compensation of an integrator gain.
float Compensation(float gamma) noexcept
{
    // The factor falls as the gain rises: 1.00175 at gamma 0, about 0.816 at 0.792 (phi 0.25) and
    // about 0.677 at 1.
    return ((-0.22f * gamma - 0.0408209f) * gamma - 0.0635353f) * gamma + 1.00175f;
}

// The running values of a block, handed to the sample loop.
struct LadderRun
{
    __m128 G, K, dG, dK, c10, dc;
    __m128 y[5];
    __m128 w[5];
};

// Both includes define the same function names with different bodies, so each needs its own
// namespace and its own setting of the macro.
#define LADDER_FUSED 0
namespace LadderPlain {
#include "SH101FilterLoop.h"
} // namespace LadderPlain
#undef LADDER_FUSED

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("fma")
#endif
// The fused intrinsics need this target region; it ends right after the include so that the rest
// of the file runs on processors without FMA.
#define LADDER_FUSED 1
namespace LadderFused {
#include "SH101FilterLoop.h"
} // namespace LadderFused
#undef LADDER_FUSED
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// Chosen with the kernel set, where the processor also fuses multiply-adds.
bool UseFusedLoop() noexcept
{
    return VFoundation::VAccelerate::GetSupportedInstructionSet().instructionSet == 1 &&
           VFoundation::VHostArchitecture::VCPUInfo::HasFMA();
}

} // namespace

SH101Filter::SH101Filter()
{
    m_state = VFoundation::VAccelerate::AllocateAlignedMemory(kStateFloats);
    if (!m_state) throw std::bad_alloc();
    m_weights = new float[kNumberOfWeights];
    std::memset(m_state, 0, sizeof(float) * kStateFloats);
    StoreFilterMode(m_weights, L2);
}

SH101Filter::~SH101Filter()
{
    delete[] m_weights;
    VFoundation::VAccelerate::DeallocateAlignedMemory(m_state);
}

void SH101Filter::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    SampleRateUser::SetSampleRate(rate, baseRate, overSampleFactor);
    const float b = std::exp(-62.831856f / rate);
    // As b is positive this equals 1 - b, about 0.00142 at 44100 Hz.
    m_c10 = (2.0f - b - std::fabs(b)) * 0.5f;
    m_fMax = overSampleFactor == 1 ? 1.0f : 0.25f;
}

void SH101Filter::Silence() noexcept
{
    // The stored octaves, resonance and rate values survive, so the next block ramps up from 0 to
    // the same targets.
    std::memset(m_state, 0, sizeof(float) * kStateFloats);
    m_k = 0.0f;
    m_f = 0.0f;
    StoreFilterMode(m_weights, L2);
}

void SH101Filter::Initialize(float cutoff, float resonance, float type) noexcept
{
    // Twelve octaves around 440 Hz: 0 gives 6.875 Hz, 0.5 gives 440 Hz, 1 gives 28160 Hz.
    m_octaves = 12.0f * cutoff - 6.0f;
    m_resonance = 1.01f * resonance;
    // Type 0.5 gives 10.5, which rounds away from zero to mode 11, P2N2T.
    const int mode = static_cast<int>(std::round(21.0f * type));
    if (mode != m_mode)
    {
        Silence();
        m_mode = mode;
    }
}

void SH101Filter::Reset() noexcept
{
    Silence();
    m_mode = L2;
}

void SH101Filter::StoreFilterMode(float* weights, int mode) noexcept
{
    VDSP::ModelledFilter::SetModeRow(weights, VDSP::ModelledFilter::sc_modeTable22, kNumberOfFilterModes, mode);
}

void SH101Filter::Process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n,
                          float step) noexcept
{
    const float fTarget = std::fmin(440.0f * std::exp2(m_octaves) * m_invSampleRate, 1.0f);
    const float kTarget = std::fmin(std::fmax(4.03f * m_resonance, 0.0f), 32.0f);
    StoreFilterMode(m_weights, m_mode);

    float* s = m_state;
    const __m128 guard = _mm_set1_ps(m_denormalGuard);
    // The sign flips every block so that the offsets cancel over time instead of building up a DC
    // level.
    m_denormalGuard = -m_denormalGuard;
    // The input DC estimate takes the guard too: in silence it would otherwise
    // settle on a subnormal value where its update rounds to no change.
    for (int v = 0; v <= kInputDC; ++v) _mm_store_ps(s + 4 * v, _mm_sub_ps(_mm_load_ps(s + 4 * v), guard));

    const float length = static_cast<float>(n);
    // At step = 1/n the factor step * length is 1 and the move lands on the target; a smaller step
    // covers only that share of the distance.
    const float fNew = m_f + (fTarget - m_f) * step * length;
    const float kNew = m_k + (kTarget - m_k) * step * length;
    const float gammaStart = Gamma(m_f, m_fMax), gammaEnd = Gamma(fNew, m_fMax);
    const float gStart = VDSP::ModelledFilter::IntegratorGain(gammaStart);
    const float gEnd = VDSP::ModelledFilter::IntegratorGain(gammaEnd);
    const float kStart = m_k * Compensation(gammaStart), kEnd = kNew * Compensation(gammaEnd);
    m_f = fNew;
    m_k = kNew;
    // An empty block has to leave before the division by its length.
    if (n <= 0) return;

    const float perSample = 1.0f / length;
    LadderRun r;
    r.G = _mm_set1_ps(gStart);
    r.K = _mm_set1_ps(kStart);
    r.dG = _mm_set1_ps((gEnd - gStart) * perSample);
    r.dK = _mm_set1_ps((kEnd - kStart) * perSample);
    r.c10 = _mm_set1_ps(m_c10);
    // The factor 1/32 takes the core's raised level back out of the mix.
    for (int j = 0; j < kNumberOfWeights; ++j) r.w[j] = _mm_set1_ps(m_weights[j] * 0.03125f);
    for (int j = 0; j < 5; ++j) r.y[j] = _mm_load_ps(s + 4 * j);
    r.dc = _mm_load_ps(s + 4 * kInputDC);
    if (UseFusedLoop())
        LadderFused::Run(r, inLeft, inRight, outLeft, outRight, n);
    else
        LadderPlain::Run(r, inLeft, inRight, outLeft, outRight, n);
    // G and K are not kept: the next block derives them afresh from m_f and m_k, so rounding in
    // the ramp cannot accumulate.
    for (int j = 0; j < 5; ++j) _mm_store_ps(s + 4 * j, r.y[j]);
    _mm_store_ps(s + 4 * kInputDC, r.dc);
}

EnumNames& SH101Filter::CreateFilterModeMap()
{
    // The names stand in the enum's order, and one list serves all instances.
    static EnumNames names("L2, L4, B2, B4, H2, H4, P2, NP2, N2P2T, N2L2T, N2H1L1T, P2N2T, H2N2T, H1L1N2T, "
                           "N2P2N2T, N2, N4, N2L2, H2N2, H1N2L1, N2N2AT, N2N2BT");
    return names;
}

const std::string& SH101Filter::ToString(FilterMode mode) { return VoiceFilterNames::Get(CreateFilterModeMap(), mode); }

void SH101Filter::ReplaceFilterMode(FilterMode mode, const std::string& text)
{
    VoiceFilterNames::Replace(CreateFilterModeMap(), mode, text);
}
