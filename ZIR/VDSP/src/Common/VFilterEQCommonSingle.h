#pragma once
// One stereo second-order section on cookbook coefficients (peaking, shelves,
// low- and high-pass, two band-passes, notch, all-pass), with a cache that
// skips unchanged requests and a wet-level compensation for its gain. Owners
// embed it and run Tick once per sample.

#include <cstdint>

namespace VDSP {

class VFilterEQCommonSingle
{
public:
    enum Type : int
    {
        kPeaking = 0,
        kLowShelf = 1,
        kHighShelf = 2,
        kLowPass = 3,
        kBandPassQ = 4,
        kBandPass = 5,
        kHighPass = 6,
        kNotch = 7,
        kAllPass = 8,
    };

    VFilterEQCommonSingle() = default;
    virtual ~VFilterEQCommonSingle() = default;

    // Audio thread, once per block: frequency as a fraction of the rate
    // (held to 0.001..0.45), Q (held to 0.5..1000), gain in dB. Unchanged
    // arguments cost four comparisons; a new type clears the state first; a
    // type above 8 computes the compensation only.
    void SetCoeffs(int type, float frequency, float q, float gainDB) noexcept;

    // Audio thread: both channels through the section, then the offset flips.
    inline void Tick(float inL, float inR, float& outL, float& outR) noexcept
    {
        const float yL = m_b0 * inL + m_b1 * m_x1L + m_b2 * m_x2L - m_a1 * m_y1L - m_a2 * m_y2L;
        m_x2L = m_x1L;
        m_y2L = m_y1L;
        m_y1L = yL;
        m_x1L = inL - m_offset;
        const float yR = m_b0 * inR + m_b1 * m_x1R + m_b2 * m_x2R - m_a1 * m_y1R - m_a2 * m_y2R;
        m_x2R = m_x1R;
        m_y2R = m_y1R;
        m_y1R = yR;
        m_x1R = inR - m_offset;
        m_offset = -m_offset;
        outL = yL;
        outR = yR;
    }

    // Audio thread: the eight state values to 0.
    void ClearState() noexcept;

    // The sine and cosine of 2 pi f for f in 0.001..0.45, from polynomials in
    // x = 0.5 - f.
    static float Sin2Pi(float x) noexcept;
    static float Cos2Pi(float x) noexcept;
    // 1/G for a boost, 1/sqrt(G) for a cut, G = 2^(gain/9), from the fast
    // inverse square-root estimate.
    static float Compensation(float gainDB) noexcept;

    float m_b0 = 0.0f, m_b1 = 0.0f, m_b2 = 0.0f, m_a1 = 0.0f, m_a2 = 0.0f;
    float m_x1L = 0.0f, m_x2L = 0.0f, m_x1R = 0.0f, m_x2R = 0.0f;
    float m_y1L = 0.0f, m_y2L = 0.0f, m_y1R = 0.0f, m_y2R = 0.0f;
    float m_frequency = 0.0f;
    float m_q = 0.0f;
    float m_gain = 0.0f;
    float m_compensation = 1.0f;
    int m_type = -1;
    float m_offset = 1e-8f;
};

} // namespace VDSP
