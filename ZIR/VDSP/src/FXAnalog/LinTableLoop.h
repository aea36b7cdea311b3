#pragma once
// A periodic lookup table of N points with linear interpolation, and a copy
// of the first point at N so the last step needs no wrap.

#include <cmath>

namespace VDSP {

template <int N>
class LinTableLoop
{
public:
    LinTableLoop() = default;

    // Set-up only: the inputs that map to index 0 and index N.
    void SetDomain(float start, float end)
    {
        m_domainStart = start;
        m_domainEnd = end;
        // Kept per table: a factor shared by every table and set on the
        // first lookup would be a write from the audio thread.
        m_factor = 1.0f / (end - start);
    }

    // Audio thread: the fractional index of x, held to -N..N.
    float map_to_table(float x) const noexcept
    {
        const float i = (x - m_domainStart) * static_cast<float>(N) * m_factor;
        return i > -static_cast<float>(N) ? (i < static_cast<float>(N) ? i : static_cast<float>(N))
                                          : -static_cast<float>(N);
    }
    // Audio thread: x in the domain, a wrapped phase for the callers here.
    float Lookup(float x) const noexcept
    {
        const float f = map_to_table(x);
        const float fl = std::floor(f);
        const int i = static_cast<int>(fl);
        const float t = f - fl;
        return m_values[i] + (m_values[i + 1] - m_values[i]) * t;
    }

    float m_values[N + 1] = {};
    float m_domainStart = 0.0f;
    float m_domainEnd = 1.0f;

private:
    float m_factor = 1.0f;
};

} // namespace VDSP
