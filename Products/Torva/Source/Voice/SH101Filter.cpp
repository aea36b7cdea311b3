#include "SH101Filter.h"

#include "VAccelerate.h"
#include "VAnalog.h"
#include "VFilterModes.h"
#include "VoiceFilterLanes.h"
#include "VoiceFilterNames.h"

#include <cmath>
#include <cstring>
#include <new>

#include <xmmintrin.h>

namespace {

constexpr int kStateFloats = 4 * SH101Filter::kNumberOfStateVectors;

// The integrator gain at the block's ends: 1 - e^(-2 pi phi), phi limited.
float Gamma(float phi, float limit) noexcept { return 1.0f - std::exp2(-4.53236f * 2.0f * std::fmin(phi, limit)); }

// The feedback compensation of an integrator gain.
float Compensation(float gamma) noexcept
{
    return ((-0.22f * gamma - 0.0408209f) * gamma - 0.0635353f) * gamma + 1.00175f;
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
    m_c10 = (2.0f - b - std::fabs(b)) * 0.5f;
    m_fMax = overSampleFactor == 1 ? 1.0f : 0.25f;
}

void SH101Filter::Silence() noexcept
{
    std::memset(m_state, 0, sizeof(float) * kStateFloats);
    m_k = 0.0f;
    m_f = 0.0f;
    StoreFilterMode(m_weights, L2);
}

void SH101Filter::Initialize(float cutoff, float resonance, float type) noexcept
{
    m_octaves = 12.0f * cutoff - 6.0f;
    m_resonance = 1.01f * resonance;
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
    m_denormalGuard = -m_denormalGuard;
    // The input DC estimate takes the guard too: in silence it would otherwise
    // settle on a subnormal value where its update rounds to no change.
    for (int v = 0; v <= kInputDC; ++v) _mm_store_ps(s + 4 * v, _mm_sub_ps(_mm_load_ps(s + 4 * v), guard));

    const float length = static_cast<float>(n);
    const float fNew = m_f + (fTarget - m_f) * step * length;
    const float kNew = m_k + (kTarget - m_k) * step * length;
    const float gammaStart = Gamma(m_f, m_fMax), gammaEnd = Gamma(fNew, m_fMax);
    const float gStart = VDSP::ModelledFilter::IntegratorGain(gammaStart);
    const float gEnd = VDSP::ModelledFilter::IntegratorGain(gammaEnd);
    const float kStart = m_k * Compensation(gammaStart), kEnd = kNew * Compensation(gammaEnd);
    m_f = fNew;
    m_k = kNew;
    if (n <= 0) return;

    const float perSample = 1.0f / length;
    __m128 G = _mm_set1_ps(gStart), K = _mm_set1_ps(kStart);
    const __m128 dG = _mm_set1_ps((gEnd - gStart) * perSample), dK = _mm_set1_ps((kEnd - kStart) * perSample);
    const __m128 w0 = _mm_set1_ps(m_weights[0] * 0.03125f), w1 = _mm_set1_ps(m_weights[1] * 0.03125f);
    const __m128 w2 = _mm_set1_ps(m_weights[2] * 0.03125f), w3 = _mm_set1_ps(m_weights[3] * 0.03125f);
    const __m128 w4 = _mm_set1_ps(m_weights[4] * 0.03125f);
    const __m128 c10 = _mm_set1_ps(m_c10), inputScale = _mm_set1_ps(48.0f);
    const __m128 fresh = _mm_set1_ps(0.74f), old = _mm_set1_ps(0.26f);
    __m128 y[5];
    for (int j = 0; j < 5; ++j) y[j] = _mm_load_ps(s + 4 * j);
    __m128 dc = _mm_load_ps(s + 4 * kInputDC);
    const float* ota = VDSP::VAnalog::ms_otalim_s_pairs;
    for (int i = 0; i < n; ++i)
    {
        const unsigned u = static_cast<unsigned>(i);
        const __m128 a = _mm_mul_ps(inputScale, VoiceFilterLanes::LoadFrame(inLeft, inRight, u));
        const __m128 h = _mm_sub_ps(a, dc);
        dc = _mm_add_ps(dc, _mm_mul_ps(c10, h));
        __m128 feedNew = _mm_sub_ps(h, VoiceFilterLanes::LookupPairs(ota, _mm_mul_ps(K, y[4])));
        __m128 feedOld = y[0];
        y[0] = feedNew;
        for (int j = 1; j < 5; ++j)
        {
            const __m128 previous = y[j];
            // 0.74 u + (0.26 u' - y): the part known from the last sample first.
            const __m128 drive = _mm_add_ps(_mm_mul_ps(fresh, feedNew), _mm_sub_ps(_mm_mul_ps(old, feedOld), previous));
            y[j] = _mm_add_ps(previous, _mm_mul_ps(G, VoiceFilterLanes::LookupPairs(ota, drive)));
            feedNew = y[j];
            feedOld = previous;
        }
        const __m128 out = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(w0, y[0]), _mm_mul_ps(w1, y[1])),
                                                 _mm_add_ps(_mm_mul_ps(w2, y[2]), _mm_mul_ps(w3, y[3]))),
                                      _mm_mul_ps(w4, y[4]));
        VoiceFilterLanes::StoreFrame(outLeft, outRight, u, out);
        G = _mm_add_ps(G, dG);
        K = _mm_add_ps(K, dK);
    }
    for (int j = 0; j < 5; ++j) _mm_store_ps(s + 4 * j, y[j]);
    _mm_store_ps(s + 4 * kInputDC, dc);
}

EnumNames& SH101Filter::CreateFilterModeMap()
{
    static EnumNames names("L2, L4, B2, B4, H2, H4, P2, NP2, N2P2T, N2L2T, N2H1L1T, P2N2T, H2N2T, H1L1N2T, "
                           "N2P2N2T, N2, N4, N2L2, H2N2, H1N2L1, N2N2AT, N2N2BT");
    return names;
}

const std::string& SH101Filter::ToString(FilterMode mode) { return VoiceFilterNames::Get(CreateFilterModeMap(), mode); }

void SH101Filter::ReplaceFilterMode(FilterMode mode, const std::string& text)
{
    VoiceFilterNames::Replace(CreateFilterModeMap(), mode, text);
}
