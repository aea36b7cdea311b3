/*
 * Splits a stereo input into a low and a high band, distorts each with its own drive, and mixes
 * them back. InitializePorts declares the controls and audio connections, PrepareStream sizes and
 * configures the voice, and ProcessBuffer reads the controls once per block and runs both chains.
 * The factor k, passed to every gliding part, spreads a change of target over the block.
 */
#include "VDSPMaul.h"

#include "DistortionNodeSupport.h"

#include <algorithm>

namespace VDSP {

V_IMPLEMENT_CLASS(VDSPMaul, VDSPNode)
VDSP_IMPLEMENT_DISTORTION_MODE_CONVERTER(VDSPMaul)

void VDSPMaul::InitializePorts()
{
    ConvertDistortionMode* modes = ConvertDistortionMode::GetConvertor();
    const auto number = [this](int index, const char* name, float value, VDSPPortConvert* convert) {
        // These controls share the range 0..1 and differ in default and in the converter they are
        // given.
        AddPort(index, MakeRef<VDSPPortControlIn>(name, value, 0.0f, 1.0f, convert, nullptr, false));
    };
    AddPort(kType, MakeRef<VDSPPortControlIn>("Type", 0.0f, 0.0f, 33.0f, modes, nullptr, false));
    number(kFrequencyLow, "Frequency Low", 0.8f, sc_percentage.get());
    number(kRezLow, "Rez Low", 0.2f, sc_percentage.get());
    number(kDriveLow, "Drive Low", 0.2f, sc_percentage.get());
    number(kOutGainLow, "Out Gain Low", 0.5f, sc_gain_18dB.get());
    number(kFrequencyHigh, "Frequency High", 0.2f, sc_percentage.get());
    number(kRezHigh, "Rez High", 0.2f, sc_percentage.get());
    number(kDriveHigh, "Drive High", 0.2f, sc_percentage.get());
    number(kOutGainHigh, "Out Gain High", 0.5f, sc_gain_18dB.get());
    // Audio inputs and outputs are each numbered from 0 again, and ProcessBuffer fetches them by
    // these numbers.
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

void VDSPMaul::Voice::PrepareStream(SongInfo* info)
{
    // Written as a negated comparison so that a NaN rate is turned away along with zero and
    // negative ones.
    if (!info || !(info->overSampleRate > 0.0f)) return;
    const int factor = info->overSampleFactor > 0 ? info->overSampleFactor : 1;
    const float rate = info->overSampleRate, base = info->sampleRate;
    m_lowDistortion.SetSampleRate(rate, base, factor);
    m_lowFilter.SetSampleRate(rate, base, factor);
    m_lowFilter.SetMode(IIRFilter::LowPass, IIRFilter::LowPass);
    // Single mode runs only the upper filter, so the low-pass is not followed by a second one.
    m_lowFilter.m_dual = false;
    m_highDistortion.SetSampleRate(rate, base, factor);
    m_highFilter.SetSampleRate(rate, base, factor);
    m_highFilter.SetMode(IIRFilter::HighPass, IIRFilter::HighPass);
    m_highFilter.m_dual = false;
    // The buffers hold oversampled audio: 512 samples at factor 4 need 2048. A length below 1
    // counts as 1.
    const int n = std::max(info->maxBlockLength, 1) * factor;
    m_scratchLeft.init(n, 0.0f);
    m_scratchRight.init(n, 0.0f);
}

void VDSPMaul::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    const float* inL = GetAudioInPtr(0);
    const float* inR = GetAudioInPtr(1);
    float* outL = GetAudioOutPtr(0);
    float* outR = GetAudioOutPtr(1);
    if (!info || !inL || !inR || !outL || !outR || info->overBlockLength <= 0) return;
    // The block is capped at the scratch size, since the high band is written there and must not
    // run past the end.
    const unsigned n = static_cast<unsigned>(std::min(info->overBlockLength, m_scratchLeft.size));
    if (n == 0) return;
    const float k = info->invOverBlockLength;
    const float scale = DSPUtility::kDSPUtilityGainScalingTo18dB;
    // Controls are held to 0..1 before use, so a value outside the port's range cannot push a gain
    // or cutoff beyond its scale.
    const auto port = [this](int i) { return HeldTo(*GetControlInPtr(i), 0.0f, 1.0f); };
    const float curve = CurveValueOfType(*GetControlInPtr(kType));

    m_lowDistortion.Initialize(port(kDriveLow), curve);
    m_highDistortion.Initialize(port(kDriveHigh), curve);
    // The spread of 0.5 has no effect in single mode, and false selects a single two-pole stage
    // per band.
    m_lowFilter.Initialize(port(kFrequencyLow), port(kRezLow), 0.5f, false);
    m_highFilter.Initialize(port(kFrequencyHigh), port(kRezHigh), 0.5f, false);
    m_lowGain.Initialize(port(kOutGainLow) * scale);
    m_highGain.Initialize(port(kOutGainHigh) * scale);

    // The high band goes to the scratch buffers first and the low band
    // straight into the outputs, so outputs that alias the inputs still see
    // the input in both filters; the bands are independent, the sum the same.
    float* sL = m_scratchLeft.data;
    float* sR = m_scratchRight.data;
    m_highFilter.Process(inL, inR, sL, sR, n, k);
    m_highDistortion.Process(sL, sR, sL, sR, n, k);
    m_highGain.Process(sL, sR, sL, sR, static_cast<int>(n), k);
    m_lowFilter.Process(inL, inR, outL, outR, n, k);
    m_lowDistortion.Process(outL, outR, outL, outR, n, k);
    m_lowGain.Process(outL, outR, outL, outR, static_cast<int>(n), k);
    for (unsigned i = 0; i < n; ++i)
    {
        // Halving keeps the sum within the louder band's level: 0.8 and 0.4 give 0.6.
        outL[i] = 0.5f * sL[i] + 0.5f * outL[i];
        outR[i] = 0.5f * sR[i] + 0.5f * outR[i];
    }
    // The saturation acts on the sum, so both bands share it.
    m_saturator.Process(outL, outR, outL, outR, n);
}

} // namespace VDSP
