/*
 * Does the sample arithmetic for gain smoothing, parameter ramps, stereo width, table filling and
 * half-band filtering. Gain and InterpolatedParameter both step by (target - current) * factor,
 * but Gain multiplies audio by the moving value while InterpolatedParameter writes it to a buffer
 * that SetBlockSize must have allocated. The tables of VTrig hold zeros until init has run.
 */
#include "DSPUtility.h"

#include "VAccelerate.h"
#include "VectorOp.h"

#include <cmath>

namespace VDSP {

// The floor should be above 0, or silence would reach log10(0). With x = 0 and a floor of 1e-5 the
// result is -100 dB.
float DSPUtility::ConvertToDecibels(float x, float floor)
{
    const float a = std::fabs(x);
    return 20.0f * std::log10(a > floor ? a : floor);
}

// --- gain

void Gain::Process(const float* in, float* out, int n, float factor)
{
    const float step = (m_target - m_current) * factor;
    // Written as a negation so that a not-a-number step also takes the constant path. The current
    // gain is not moved here: with factor 1/512, a gap below about 0.0005 from the target remains.
    if (!(std::fabs(step) >= 1e-6f))
    {
        VFoundation::VAccelerate::Multiply(out, in, m_current, static_cast<uint64_t>(n > 0 ? n : 0));
        return;
    }
    float current = m_current;
    for (int i = 0; i < n; ++i)
    {
        // Stepping before multiplying lets the last sample reach the target: from 0 to 1 with n =
        // 4 and factor 1/4, the gains are 0.25, 0.5, 0.75 and 1.
        current = current + step;
        out[i] = current * in[i];
    }
    m_current = current;
}

void Gain::Process(const float* inL, const float* inR, float* outL, float* outR, int n, float factor)
{
    const float step = (m_target - m_current) * factor;
    if (!(std::fabs(step) >= 1e-6f))
    {
        const uint64_t count = static_cast<uint64_t>(n > 0 ? n : 0);
        VFoundation::VAccelerate::Multiply(outL, inL, m_current, count);
        VFoundation::VAccelerate::Multiply(outR, inR, m_current, count);
        return;
    }
    float current = m_current;
    for (int i = 0; i < n; ++i)
    {
        current = current + step;
        outL[i] = current * inL[i];
        outR[i] = inR[i] * current;
    }
    m_current = current;
}

// --- parameter ramp

InterpolatedParameter::~InterpolatedParameter()
{
    if (m_buffer) VFoundation::VAccelerate::DeallocateAlignedMemory(m_buffer);
}

void InterpolatedParameter::SetBlockSize(uint64_t n)
{
    if (m_buffer) VFoundation::VAccelerate::DeallocateAlignedMemory(m_buffer);
    // Pointer and size are cleared before allocating, so a failed allocation leaves an object
    // without a buffer, for which Process returns null.
    m_buffer = nullptr;
    m_size = 0;
    m_buffer = VFoundation::VAccelerate::AllocateAlignedMemory(n);
    if (!m_buffer) return;
    m_size = n;
    for (uint64_t i = 0; i < n; ++i) m_buffer[i] = m_current;
}

void InterpolatedParameter::Reset(float v)
{
    m_current = v;
    m_next = v;
    m_step = 0.0f;
    if (m_buffer)
        for (uint64_t i = 0; i < m_size; ++i) m_buffer[i] = v;
}

const float* InterpolatedParameter::Process(int n, float factor)
{
    // Computed before the buffer check, so GetStep is up to date even when no ramp can be written.
    m_step = (m_next - m_current) * factor;
    if (!m_buffer || m_size == 0) return nullptr;
    VectorOp::VectorIncrement(m_buffer, m_current, m_current, m_step, n);
    return m_buffer;
}

// --- stereo width

void Pan::MSTransformStereoSpacing(float width, float widthStep, const float* inL, const float* inR, float* outL,
                                   float* outR, int n)
{
    for (int i = 0; i < n; ++i)
    {
        width = width + widthStep;
        // Both inputs are read before either output is written, so the outputs may be the inputs.
        // With width 1, L = 1 and R = 0, mid is 0.5 and side is -0.5, which gives 1 and 0 again.
        const float mid = (inL[i] + inR[i]) * 0.5f;
        const float side = (inR[i] - inL[i]) * (width * 0.5f);
        outL[i] = mid - side;
        outR[i] = mid + side;
    }
}

// --- lookup tables

float VTrig::ms_sin_tab[VTrig::kPeriodicSize];
float VTrig::ms_asin_tab[VTrig::kPeriodicSize];
float VTrig::ms_tri_tab[VTrig::kPeriodicSize];
float VTrig::ms_tanh_tab[VTrig::kTanhSize];

void VTrig::init()
{
    for (int i = 0; i < kPeriodicSize; ++i)
    {
        // One period is 2048 entries and index 1024 is phase 0. The table runs from phase -0.5 at
        // index 0 to 2 at index 5120, with one entry more.
        float x = static_cast<float>(i) * (1.0f / 2048.0f) - 0.5f;
        x = x - std::floor(x);
        const float t = x >= 0.75f ? x - 1.0f : x;
        // Folds the phase into a triangle between -0.25 and 0.25: phase 0.25 gives 0.25, 0.5 gives
        // 0, and 0.75 becomes t = -0.25. All three tables thus span -0.5 to 0.5.
        const float u = t < 0.25f ? t : 0.5f - t;
        ms_sin_tab[i] = 0.5f * std::sin(6.2831855f * x);
        ms_asin_tab[i] = std::asin(4.0f * u) * 0.31830987f;
        ms_tri_tab[i] = 2.0f * u;
    }
    // Covers -16 to 16 in steps of 1/64, with zero at index 1024.
    for (int i = 0; i < kTanhSize; ++i) ms_tanh_tab[i] = std::tanh(static_cast<float>(i - 1024) * 0.015625f);
}

// --- half-band filter

const float VDownsampler2Flt::_coef_arr[7] = {0.0457280986f, 0.168088004f, 0.332500994f, 0.504486024f,
                                              0.663201988f,  0.803780973f, 0.933856010f};

float VDownsampler2Flt::ProcessSample(float x0, float x1)
{
    // state: [0] previous input of chain A, [1] of chain B, [2..5] chain A
    // section outputs, [6..8] chain B section outputs ([9] unused).
    float in = x0;
    float prevIn = state[0];
    state[0] = x0;
    for (int s = 0; s < 4; ++s)
    {
        const float c = _coef_arr[2 * s];
        const float y = c * (in - state[2 + s]) + prevIn;
        // A section's old output is also the next section's previous input, so it is saved before
        // being overwritten; one slot serves both.
        prevIn = state[2 + s];
        state[2 + s] = y;
        in = y;
    }
    const float a = in;
    in = x1;
    prevIn = state[1];
    state[1] = x1;
    for (int s = 0; s < 3; ++s)
    {
        const float c = _coef_arr[2 * s + 1];
        const float y = c * (in - state[6 + s]) + prevIn;
        prevIn = state[6 + s];
        state[6 + s] = y;
        in = y;
    }
    // Each section passes a constant input unchanged once settled, so halving the sum keeps the
    // gain at 1 for DC.
    return (a + in) * 0.5f;
}

void VDownsampler2Flt::Clear()
{
    for (float& s : state) s = 0.0f;
}

} // namespace VDSP
