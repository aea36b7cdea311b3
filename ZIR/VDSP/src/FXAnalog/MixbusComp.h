#pragma once
// The bus compressor's circuit: a feedback sidechain (high-pass, the VCA's
// own gain and the threshold scale the detector), a measured transfer curve
// of the ratio circuit, two diodes charging a timing capacitor through the
// attack resistor, and the capacitor voltage steering the VCA.

namespace VDSP {

class MixbusComp
{
public:
    static constexpr int kTableSize = 1202;
    // Entry j is the ratio circuit's output for an input of (600 - j) / 100 V.
    static float s_ratio_ideal_2_table[kTableSize];
    static float s_ratio_ideal_4_table[kTableSize];
    static float s_ratio_ideal_10_table[kTableSize];
    static float s_ratio_clip_2_table[kTableSize];
    static float s_ratio_clip_4_table[kTableSize];
    static float s_ratio_clip_10_table[kTableSize];
    // Above 6 V each curve goes on as y = C - K x, in the order of the tables.
    static const float s_ratioK[6];
    static const float s_ratioC[6];
    static const float* const s_tables[6];

    MixbusComp() noexcept;

    // Audio thread: the per-block setters.
    void setSampleRate(float rate) noexcept;
    void setThresholdPot(float pot) noexcept { m_thresholdPot = pot; }
    void setMakeupGainPot(float pot) noexcept { m_makeupPot = pot; }
    void setAttack(float ohms) noexcept { m_Ra = ohms; }
    void setRelease(float ohms) noexcept;
    void setRatio(int ratio, bool clip) noexcept;
    void setSidechainHP(float hz) noexcept;
    void setMix(float wet) noexcept { m_wet = wet; }

    // Audio thread: n stereo samples; detL/detR feed the sidechain.
    void process(const float* detL, const float* detR, const float* inL, const float* inR, float* outL, float* outR,
                 int n) noexcept;

    // Audio thread: the ratio circuit's output for a detector level a >= 0.
    static float RatioCurve(const float* table, float K, float C, float a) noexcept
    {
        if (a > 6.0f) return C - K * a;
        const float F = 600.0f - 100.0f * a;
        const int j = static_cast<int>(F);
        const float t = F - static_cast<float>(j);
        return (1.0f - t) * table[j] + t * table[j + 1];
    }

    float GetMeter() const noexcept { return m_meter; }
    int GetRatio() const noexcept { return m_ratio; }
    bool IsAutoRelease() const noexcept { return m_auto; }

    float m_rate = 44100.0f;
    float m_invRate = 1.0f / 44100.0f;
    float m_antiDenormal = 1e-8f;
    float m_Ra = 8200.0f;
    float m_Rr = 560000.0f;
    bool m_auto = false;
    float m_Va = 0.0f;
    float m_Vb = 0.0f;
    float m_s = 0.0f;
    float m_kg = 0.0f;
    float m_u = 0.0f;
    float m_thresholdPot = 0.5f;
    float m_makeupPot = 1.0f;
    float m_wet = 1.0f;
    int m_ratio = 4;
    const float* m_table = nullptr;
    float m_K = 0.0f;
    float m_C = 0.0f;
    float m_hpFrequency = 0.0f;
    float m_hpRate = 0.0f;
    float m_kh = 0.0f;
    float m_lpL = 0.0f;
    float m_lpR = 0.0f;
    float m_m1 = 1.0f;
    float m_m2 = 1.0f;
    float m_meter = 1.0f;
    // Newton passes of the diode solve, for the benchmarks.
    long m_diodeSolves = 0;
    long m_diodePasses = 0;
};

} // namespace VDSP
