#pragma once
// A second-order section in double precision with the nine cookbook designs
// (bell, shelves, low- and high-pass, two band-passes, notch, all-pass). It
// runs as one mono channel or as a stereo pair; owners that design their own
// coefficients store them with SetCoefficients.

#include <complex>

namespace VDSP {

class VFilterEQCommon
{
public:
    enum Mode : int
    {
        kBell = 0,
        kLowShelf = 1,
        kHighShelf = 2,
        kLowPass = 3,
        kBandPassQ = 4,
        kBandPass = 5,
        kHighPass = 6,
        kNotch = 7,
        kAllPass = 8,
        kModeCount = 9,
    };

    VFilterEQCommon() = default;
    virtual ~VFilterEQCommon() = default;

    // Audio thread: designs for t = frequency / rate (held to 1e-5..0.45), Q
    // (held to 0.5..1000) and gain in dB. Unchanged arguments return at once;
    // a new mode clears coefficients, history and remembered values first.
    void SetCoeffs(int mode, float t, float q, float gainDB) noexcept;
    // Audio thread: b0 b1 b2 and a1 a2 of a section designed elsewhere.
    void SetCoefficients(const double b[3], const double a[3]) noexcept;
    // Audio thread: coefficients, history and remembered values to zero, no
    // design yet; the offset keeps its sign.
    void Clear() noexcept;
    void ClearHistory() noexcept;

    // Audio thread: one sample of channel 0; the offset flips.
    inline float Tick(float x) noexcept
    {
        const double y = Step(0, x);
        m_offset = -m_offset;
        return static_cast<float>(y);
    }
    // Audio thread: one sample of each channel with the same offset, which
    // then flips.
    inline void TickStereo(float& left, float& right) noexcept
    {
        const double yL = Step(0, left);
        const double yR = Step(1, right);
        m_offset = -m_offset;
        left = static_cast<float>(yL);
        right = static_cast<float>(yR);
    }

    // Audio thread: n samples of channel 0 (in and out may be the same), the
    // same as n calls of Tick with the state held in registers.
    void Process(const float* in, float* out, int n) noexcept;
    // Audio thread: n samples of both channels in place, as n calls of
    // TickStereo.
    void ProcessStereo(float* left, float* right, int n) noexcept;
    // Audio thread: two sections on channel 0 each, interleaved so their
    // recursions overlap; the same as n calls of Tick on each.
    static void ProcessPair(VFilterEQCommon& a, const float* inA, float* outA, VFilterEQCommon& b, const float* inB,
                            float* outB, int n) noexcept;

    // The response at z = e^(j w), w in radians per sample.
    std::complex<double> Response(double w) const noexcept;

    double m_b0 = 0.0, m_b1 = 0.0, m_b2 = 0.0, m_a1 = 0.0, m_a2 = 0.0;
    double m_x1[2] = {}, m_x2[2] = {};
    double m_y1[2] = {}, m_y2[2] = {};
    float m_frequency = 0.0f;
    float m_q = 0.0f;
    float m_gain = 0.0f;
    int m_mode = -1;
    float m_offset = 1e-8f;

private:
    inline double Step(int ch, float x) noexcept
    {
        const double y = m_b0 * x + m_b1 * m_x1[ch] + m_b2 * m_x2[ch] - m_a1 * m_y1[ch] - m_a2 * m_y2[ch];
        m_x2[ch] = m_x1[ch];
        m_x1[ch] = x - m_offset; // the difference in single precision
        m_y2[ch] = m_y1[ch];
        m_y1[ch] = y;
        return y;
    }
};

} // namespace VDSP
