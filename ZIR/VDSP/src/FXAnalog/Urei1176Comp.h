#pragma once
// The channel compressor's circuit, solved per sample on voltages: a JFET
// input attenuator (Newton per channel), a fixed-gain output stage with a DC
// block, and a feedback detector of two diodes into one RC timing network
// (one backward-Euler step per sample). The capacitor drives the FET gates
// of the next sample; the ratio switch picks one of five versions of the
// network that scales the detector drive and sets its biases.

namespace VDSP {

class Urei1176Comp
{
public:
    // Audio thread: the per-block setters.
    void setSampleRate(float rate) noexcept;
    void setInputGain(float dB) noexcept { m_inputGainTarget = dB; }
    void setOutputGain(float dB) noexcept { m_outputGain = dB; }
    void setAttackTime(float seconds) noexcept { m_attackR = seconds * 5.2f / 2.2e-7f; }
    void setReleaseTime(float seconds) noexcept { m_releaseR = seconds / 2.2e-7f; }
    void setQPot(float q) noexcept { m_q = q < 1e-4f ? 1e-4f : (q < 0.9999f ? q : 0.9999f); }
    void setRatio(int version) noexcept { m_ratio = version; }
    void setMix(float wet) noexcept { m_mix = wet; }

    // Audio thread: n stereo samples.
    void process(const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;

    struct Network
    {
        float r; // detector bias, V
        float h; // release bias, V
        float g; // drive gain
    };
    // Audio thread: the ratio network of a version (0..4) at a trimmer position.
    static Network RatioNetwork(int version, float q) noexcept;

    // Audio thread: the FET attenuator from the guess (vds, vgs); answers the
    // passes taken.
    static int Solve1176A(float& vds, float& vgs, float vin, float vctl) noexcept;
    // Audio thread: one backward-Euler step of the detector from the guess (a, b, c), c
    // also being the capacitor's voltage at entry; answers the passes taken.
    static int SolveDRCR2(float& a, float& b, float& c, float zL, float zR, float Ra, float Rr, float Ct, float h,
                          float rate) noexcept;

    float GetMeter() const noexcept { return m_meter; }

    float m_rate = 44100.0f;
    float m_invRate = 1.0f / 44100.0f;
    float m_antiDenormal = 1e-10f;
    int m_ratio = 0;
    float m_attackR = 8200.0f;
    float m_releaseR = 560000.0f;
    float m_q = 0.5f;
    float m_inputGain = 0.0f;
    float m_inputGainTarget = 0.0f;
    float m_outputGain = 1.0f;
    float m_mix = 1.0f;
    float m_vdsL = 0.0f, m_vgsL = 0.0f, m_vdsR = 0.0f, m_vgsR = 0.0f;
    float m_lpL = 0.0f, m_lpR = 0.0f;
    float m_a = -1.6452018f, m_b = -1.6452018f, m_c = -1.6452018f;
    float m_m1 = 1.0f, m_m2 = 1.0f;
    float m_meter = 1.0f;
    // Newton passes, for the benchmarks.
    long m_fetSolves = 0, m_fetPasses = 0, m_detectorSolves = 0, m_detectorPasses = 0;
};

} // namespace VDSP
