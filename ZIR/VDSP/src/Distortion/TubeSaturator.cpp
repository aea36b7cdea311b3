#include "TubeSaturator.h"

#include <cmath>

namespace VDSP {

namespace {

// The grid diode's slope: n x the thermal voltage.
constexpr float kGridSlope = 0.16051364f;

} // namespace

void TubeSaturator::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    SampleRateUser::SetSampleRate(rate, baseRate, overSampleFactor);
    m_gridResistance = 499999.84375f;
    m_biasScale = 3500.0017f;
    m_saturationCurrent = 1e-4f;
    m_inputCoefficient = 1.0f - expf(-1.0f / (rate * 8.499997e-07f * 60.0f));
    m_plateCoefficient = 1.0f - expf(-1.0f / (0.0012732396f * rate));
    m_biasCoefficient = expf(-1.0f / (0.10610334f * rate));
    m_dcCoefficient = 1.0f - expf(-62.831856f * (1.0f / rate));
    BuildPlateTable();

    // One second of silence from wherever the stage stood.
    m_settleLength = rate >= 1.0f && rate < 2147483520.0f ? static_cast<int>(rate) : 0;
    if (m_settleLength > 0) Settle();
    m_settled = Settled{m_offset, m_inputState, m_plateState, m_bias, m_dcState};
}

void TubeSaturator::BuildPlateTable() noexcept
{
    const double a = kGridSlope;
    const double r = m_gridResistance;
    const double lnIs = std::log(static_cast<double>(m_saturationCurrent));
    for (int j = kTableLow; j <= kTableHigh; ++j)
    {
        const float g = static_cast<float>(j) / 100.0f;
        // The grid current I with a ln(I / Is) + R I = g, by Newton's method.
        double current = 1e-12;
        for (int step = 0; step < 12; ++step)
        {
            const double f = a * std::log(current) + r * current - a * lnIs - g;
            double next = current - f / (a / current + r);
            next = next > 1e-11 ? next : 1e-11;
            const bool settled = 1e-4 * next > std::fabs(next - current);
            current = next;
            if (settled) break;
        }
        double o = g - r * current;
        o = o < -4.0 ? -4.0 : (o > 1.0 ? 1.0 : o);
        const double plate = (((0.321 * o + 2.7351) * o - 1.5452) * o - 61.7825) * o + 121.3769;
        m_plateTable[j - kTableLow] = static_cast<float>(plate);
    }
}

void TubeSaturator::Reset() noexcept
{
    m_offset = m_settled.m_offset;
    m_inputState = m_settled.m_inputState;
    m_plateState = m_settled.m_plateState;
    m_bias = m_settled.m_bias;
    m_dcState = m_settled.m_dcState;
    m_currentDrive = m_targetDrive;
}

float TubeSaturator::PlateAt(float q) const noexcept
{
    // Compared as floats first, so no out-of-range value (nor a NaN) reaches
    // the integer conversion.
    if (!(q >= -999.0f)) return PlateEntry(-999);
    if (q >= 998.0f) return PlateEntry(kTableHigh);
    const float fj = std::floor(q);
    const int j = static_cast<int>(fj);
    const float e = PlateEntry(j);
    return e + (PlateEntry(j + 1) - e) * (q - fj);
}

// One stage's running state in locals for a block: the offset applied at
// the start, taken back at the end.
struct TubeSaturator::Lane
{
    TubeSaturator& m_t;
    float m_b, m_is, m_ps, m_bias, m_dc, m_step, m_drive;
    // Copies: stores to the output may alias the members.
    const float m_ic = m_t.m_inputCoefficient, m_pc = m_t.m_plateCoefficient, m_bc = m_t.m_biasCoefficient;
    const float m_dcc = m_t.m_dcCoefficient, m_biasScale = m_t.m_biasScale;

    Lane(TubeSaturator& stage, float k) noexcept
        : m_t(stage), m_b(stage.m_offset), m_is(stage.m_inputState - m_b), m_ps(stage.m_plateState - m_b),
          m_bias(stage.m_bias - m_b), m_dc(stage.m_dcState - m_b), m_step((stage.m_targetDrive - stage.m_currentDrive) * k),
          m_drive(stage.m_currentDrive)
    {
        m_t.m_offset = -m_b;
    }
    ~Lane()
    {
        m_t.m_currentDrive = m_drive;
        m_t.m_inputState = m_is + m_b;
        m_t.m_plateState = m_ps + m_b;
        m_t.m_bias = m_bias + m_b;
        m_t.m_dcState = m_dc;
    }
    float Tick(float x) noexcept
    {
        m_drive += m_step;
        const float u = m_is + (x * (1.6902758f * m_drive + 0.46415886f) - m_is) * m_ic;
        // The input low-pass falls by a third per sample in silence and would
        // reach subnormals inside a block; far below any audible level it
        // stops at 0 instead.
        m_is = std::fabs(u) < 1e-20f ? 0.0f : u;
        const float p = m_t.PlateAt((m_is - m_bias) * 100.0f);
        m_bias = m_bias * m_bc + (1.0f - m_bc) * (-p * 1e-5f * m_biasScale);
        m_ps = m_ps + (p - m_ps) * m_pc;
        const float y = p - m_ps;
        const float out = y - m_dc;
        m_dc = m_dc + m_dcc * (y - m_dc);
        return out;
    }
};

void TubeSaturator::Settle() noexcept
{
    Lane lane(*this, 1.0f / static_cast<float>(m_settleLength));
    for (int i = 0; i < m_settleLength; ++i) lane.Tick(0.0f);
}

void TubeSaturator::Process(const float* in, float* out, unsigned count, float k) noexcept
{
    Lane lane(*this, k);
    for (unsigned i = 0; i < count; ++i) out[i] = lane.Tick(in[i]);
}

void TubeSaturator::ProcessPair(TubeSaturator& left, TubeSaturator& right, const float* inL, const float* inR,
                                float* outL, float* outR, unsigned count, float k) noexcept
{
    // Each stage is one long dependency chain per sample; two of them side
    // by side fill each other's waits.
    Lane l(left, k), r(right, k);
    for (unsigned i = 0; i < count; ++i)
    {
        const float xL = inL[i], xR = inR[i];
        const float yL = l.Tick(xL), yR = r.Tick(xR);
        outL[i] = yL;
        outR[i] = yR;
    }
}

} // namespace VDSP
