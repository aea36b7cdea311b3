/*
 * Filters a stereo block with coefficients that are redesigned only when a control moves. The
 * voice hands its three controls to Set, which calls Design if needed, and then runs ProcessStereo
 * on the result, so Set has to come first. Both channels share the coefficients and weights but
 * keep their own states, which survive a redesign and are zeroed by Clear.
 */
#include "VFilterVexo.h"

#include "DSPUtility.h"
#include "SongInfo.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace VDSP {

V_IMPLEMENT_CLASS(VFilterVexo, VDSPNode)

void SVF12MixVexo::Clear() noexcept { *this = SVF12MixVexo{}; }

void SVF12MixVexo::Set(double freq, double res, double mode, const SongInfo& info) noexcept
{
    // Only the three controls are compared, so a new rate or tuning is picked up at the next
    // design, which Clear forces. m_designed is needed because controls of 0, 0, 0 would match the
    // initial values.
    if (m_designed && freq == m_freq && res == m_res && mode == m_mode) return;
    Design(freq, res, mode, info);
    m_freq = freq;
    m_res = res;
    m_mode = mode;
    m_designed = true;
}

void SVF12MixVexo::Design(double freq, double res, double mode, const SongInfo& info) noexcept
{
    ++m_designCount;
    // Freq spans ten octaves, from 4 below the tuning to 6 above: 27.5 to 28160 Hz at 440. The 0.5
    // accounts for two steps per sample, so the cap of 0.25 below puts the cutoff at half the
    // sample rate at most.
    const double x = 0.5 * std::exp2(10.0 * freq - 4.0) * info.tuning * info.invOverSampleRate;
    const double theta = std::numbers::pi * std::min(std::max(x, 0.0), 0.25);
    const double t2 = theta * theta;
    m_g = 2.0 * theta * (1.0 + t2 * (-0.16605 + 0.00761 * t2));
    const double g2 = m_g * m_g;
    const double rho = std::max(1.01 * res, 0.0);
    // Damping falls from 2 to slightly below 0 at full resonance, where the saturator bounds the
    // oscillation. The second limit lowers it at high cutoff, to 0.5 at g = 1.414, because the
    // explicit update tolerates less damping there.
    m_k = std::min(2.0 - 2.0 * std::sqrt(std::sqrt(rho)), 2.0 - 0.75 * g2);
    // The 0.001 keeps beta above zero without resonance, so the reciprocal root below stays finite
    // for a positive g.
    m_beta = (rho + 0.001) * (0.5 * g2 + 0.125 * m_g);

    // The peak of c - beta c^3 lies at 1/sqrt(3 beta): a bit-trick estimate of
    // the reciprocal root of the root, refined twice and squared.
    const float u = static_cast<float>(std::sqrt(3.0 * m_beta));
    const float v = std::fabs(u);
    const float y = DSPUtility::ReciprocalSqrtEstimate(v, 2);
    m_h = std::copysign(static_cast<double>(y) * y, static_cast<double>(u));

    const double m = 2.0 * std::min(std::max(mode, 0.0), 1.0);
    // The 0.5 averages the two steps. Mode 0.25 gives low 0.25, band 0.71 and high 0; Mode 1
    // leaves only the high part, with weight -0.5.
    m_wLow = (1.0 - std::min(m, 1.0)) * 0.5;
    m_wHigh = (1.0 - std::max(m, 1.0)) * 0.5;
    m_wBand = std::sqrt(1.0 - std::fabs(1.0 - m));

    for (int c = 0; c < 2; ++c)
    {
        // Adding and subtracting 1e-20 rounds states below roughly 1e-36 to zero; it relies on the
        // compiler not reordering floating-point sums.
        m_low[c] = (m_low[c] + 1e-20) - 1e-20;
        m_band[c] = (m_band[c] + 1e-20) - 1e-20;
    }
}

void SVF12MixVexo::ProcessStereo(const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    if (n <= 0) return;
    const double g = m_g, k = m_k, beta = m_beta, h = m_h;
    const double wl = m_wLow, wb = m_wBand, wh = m_wHigh;
    auto sat = [beta, h](double v) {
        // The cubic turns back down beyond h, so the clamp holds it at its peak: with beta = 1/3,
        // h is 1 and larger inputs stay at 2/3.
        const double c = std::min(std::max(v, -h), h);
        return c - beta * c * c * c;
    };
    // Both steps of one channel; the output sum is held off the subnormals
    // a decay's last frames would give in single precision.
    auto frame = [&](double x, double& L, double& B, double& H) {
        const double l1 = L + g * B;
        const double h1 = x - k * B - l1;
        const double b1 = sat(B + g * h1);
        const double l2 = l1 + g * b1;
        const double h2 = x - k * b1 - l2;
        const double b2 = sat(b1 + g * h2);
        L = l2;
        B = b2;
        H = h2;
        const double y = wl * (l1 + l2) + wb * (b1 + b2) + wh * (h1 + h2);
        return static_cast<float>(std::fabs(y) < 1e-30 ? 0.0 : y);
    };
    // A long decay would otherwise sink the states to subnormals.
    double lL = (m_low[0] + 1e-20) - 1e-20, bL = (m_band[0] + 1e-20) - 1e-20, hL = m_high[0];
    double lR = (m_low[1] + 1e-20) - 1e-20, bR = (m_band[1] + 1e-20) - 1e-20, hR = m_high[1];
    for (int i = 0; i < n; ++i)
    {
        // Input is read before output is written, so each channel may run in place, but outL must
        // not overlay inR.
        outL[i] = frame(inL[i], lL, bL, hL);
        outR[i] = frame(inR[i], lR, bR, hR);
    }
    m_low[0] = lL, m_band[0] = bL, m_high[0] = hL;
    m_low[1] = lR, m_band[1] = bR, m_high[1] = hR;
}

void VFilterVexo::InitializePorts()
{
    AddPort(kMode, MakeRef<VDSPPortControlIn>("Mode", 0.0f, 0.0f, 1.0f, sc_double.get(), nullptr, false));
    AddPort(kFreq, MakeRef<VDSPPortControlIn>("Freq", 1.0f, 0.0f, 1.0f, sc_double.get(), nullptr, false));
    AddPort(kRes, MakeRef<VDSPPortControlIn>("Res", 0.0f, 0.0f, 1.0f, sc_double.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

void VFilterVexo::Voice::Reset() noexcept { m_core.Clear(); }

void VFilterVexo::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    // Controls are read once per block without ramps, so a change takes effect as a step at the
    // block's start.
    m_core.Set(*GetControlInPtr(kFreq), *GetControlInPtr(kRes), *GetControlInPtr(kMode), *info);
    m_core.ProcessStereo(GetAudioInPtr(0), GetAudioInPtr(1), GetAudioOutPtr(0), GetAudioOutPtr(1),
                         info->overBlockLength);
}

} // namespace VDSP
