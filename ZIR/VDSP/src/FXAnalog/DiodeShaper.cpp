/*
 * Builds the periodic modulation tables, two of them by solving a diode clipper at each point of a
 * triangle. BuildChorusTables fills the raw shapes, then closes and scales each table.
 */
#include "DiodeShaper.h"

#include <algorithm>
#include <cmath>

namespace VDSP {

void SolveDiodeShaperOmni(float input, float& v)
{
    constexpr float kIsA = 2.27e-7f, kNvtA = 0.04175f;
    constexpr float kIsB = 2.22e-7f, kNvtB = 0.04125f;
    // The exponent limits, nVt ln(nVt / (sqrt 2 Is)).
    static const float s_vcritA = 0.49163487553596497f;
    static const float s_vcritB = 0.48616883158683777f;
    for (int iteration = 0; iteration < 10; ++iteration)
    {
        // The cap keeps the exponential finite: the first guess can be -4.31, and exp(4.31 /
        // 0.04175) overflows a float.
        const float dA = std::min(s_vcritA, -v);
        const float dB = std::min(s_vcritB, v);
        const float IA = kIsA * std::exp(dA / kNvtA);
        const float IB = kIsB * std::exp(dB / kNvtB);
        const float gA = IA / kNvtA, gB = IB / kNvtB;
        // Each diode becomes a straight line through its present operating point, so the node
        // voltage follows from one division.
        const float eA = IA - kIsA - dA * gA;
        const float eB = IB - kIsB - dB * gB;
        const float next = (eA - eB + input * 0.00025641025f) / (gA + gB + 0.00025641025f + 0.001f);
        // The comparison admits equality so that an exact zero also ends the loop.
        const bool settled = std::fabs(v - next) <= std::fabs(next * 0.001f);
        v = next;
        if (settled) break;
    }
}

namespace {

// A sine from -1 to 1 comes out as -1 to 0, a triangle from 0 to 1 unchanged. A flat table would
// divide by zero.
void Scale(ChorusTable& table)
{
    float m = table.m_values[0], M = table.m_values[0];
    for (int i = 1; i < kChorusTableSize; ++i)
    {
        m = std::min(m, table.m_values[i]);
        M = std::max(M, table.m_values[i]);
    }
    // The smallest value is added, not subtracted: the voicings' delay
    // constants are set for the ranges this gives.
    for (float& value : table.m_values) value = (value + m) / (M - m);
}

} // namespace

void BuildChorusTables(ChorusTable (&tables)[kChorusTables])
{
    for (int i = 0; i < kChorusTableSize; ++i)
    {
        const float p = static_cast<float>(i) * 0.0009765625f;
        const float tri = p < 0.5f ? 2.0f * p : 2.0f - 2.0f * p;
        const float x = tri * 8.2f - 4.31f;
        float v = x;
        SolveDiodeShaperOmni(x, v);
        tables[0].m_values[i] = v;
        tables[1].m_values[i] = v;
        tables[2].m_values[i] = std::sin(p * 6.2831855f);
        tables[3].m_values[i] = tri;
        const float raised = std::sin((p + 1.0f) * 6.2831855f) * 0.5f + 0.5f;
        tables[4].m_values[i] = raised;
        tables[5].m_values[i] = raised;
    }
    for (ChorusTable& table : tables)
    {
        table.SetDomain(0.0f, 1.0f);
        // The closing point is copied before Scale, whose last loop covers it too, so both ends
        // stay equal.
        table.m_values[kChorusTableSize] = table.m_values[0];
        Scale(table);
    }
}

} // namespace VDSP
