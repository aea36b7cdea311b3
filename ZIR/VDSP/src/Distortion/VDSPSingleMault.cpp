/*
 * Distorts a stereo signal through a full channel of dynamics, drive and tone filter, then blends
 * the result with the dry input. PrepareStream sets the rates and allocates, so ProcessBuffer only
 * reads controls and processes. The wet signal lives in the scratch buffers until the mixer writes
 * the outputs, and the limiter follows the mix.
 */
#include "VDSPSingleMault.h"

#include "DistortionNodeSupport.h"

#include <algorithm>

namespace VDSP {

V_IMPLEMENT_CLASS(VDSPSingleMault, VDSPNode)
VDSP_IMPLEMENT_DISTORTION_MODE_CONVERTER(VDSPSingleMault)

void VDSPSingleMault::InitializePorts()
{
    ConvertDistortionMode* modes = ConvertDistortionMode::GetConvertor();
    // The port number comes from the enum, so the order of these calls need not match it; the
    // range is 0..1 for all of them.
    const auto number = [this](int index, const char* name, float value, VDSPPortConvert* convert) {
        AddPort(index, MakeRef<VDSPPortControlIn>(name, value, 0.0f, 1.0f, convert, nullptr, false));
    };
    number(kDrive, "Drive", 0.5f, sc_percentage.get());
    number(kInputGain, "Input Gain", 0.5f, sc_gain_18dB.get());
    number(kDynamics, "Dynamics", 0.5f, sc_percentage.get());
    AddPort(kType, MakeRef<VDSPPortControlIn>("Type", 0.0f, 0.0f, 33.0f, modes, nullptr, false));
    number(kToneDrive, "Tone Drive", 0.5f, sc_gain_18dB.get());
    number(kMode, "Mode", 0.5f, sc_percentage.get());
    number(kTone, "Tone", 0.5f, sc_percentage.get());
    number(kRez, "Rez", 0.0f, sc_percentage.get());
    AddPort(kSaturate, MakeRef<VDSPPortControlIn>("Saturate", "On", "Off", "On", sc_switch.get(), nullptr, false));
    AddPort(kLimit, MakeRef<VDSPPortControlIn>("Limit", "On", "Off", "On", sc_switch.get(), nullptr, false));
    number(kLevel, "Level", 0.5f, sc_gain_18dB.get());
    number(kMix, "Mix", 1.0f, sc_percentage.get());
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

void VDSPSingleMault::Voice::PrepareStream(SongInfo* info)
{
    // Returning here also skips the allocation, so the buffers keep their earlier size.
    if (!info || !(info->overSampleRate > 0.0f)) return;
    const int factor = info->overSampleFactor > 0 ? info->overSampleFactor : 1;
    // Room for an oversampled block.
    const int n = std::max(info->maxBlockLength, 1) * factor;
    m_channel.SetSampleRate(info->overSampleRate, info->sampleRate, factor);
    m_limiter.SetSampleRate(info->overSampleRate, info->sampleRate, factor);
    // The channel is given the same oversampled length as the scratch buffers, for example 256 x 2
    // = 512, so both are sized for the same longest block.
    m_channel.SetBlockSize(static_cast<unsigned>(n));
    m_scratchLeft.init(n, 0.0f);
    m_scratchRight.init(n, 0.0f);
}

void VDSPSingleMault::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    const float* inL = GetAudioInPtr(0);
    const float* inR = GetAudioInPtr(1);
    float* outL = GetAudioOutPtr(0);
    float* outR = GetAudioOutPtr(1);
    if (!info || !inL || !inR || !outL || !outR || info->overBlockLength <= 0) return;
    // Limits the work to what the scratch buffers can hold; with empty buffers nothing is
    // processed.
    const unsigned n = static_cast<unsigned>(std::min(info->overBlockLength, m_scratchLeft.size));
    if (n == 0) return;
    const float k = info->invOverBlockLength;
    const float scale = DSPUtility::kDSPUtilityGainScalingTo18dB;
    const auto port = [this](int i) { return HeldTo(*GetControlInPtr(i), 0.0f, 1.0f); };

    m_channel.Initialize(port(kDynamics), port(kDrive), port(kInputGain), port(kToneDrive),
                         CurveValueOfType(*GetControlInPtr(kType)), port(kTone), 1.0f, true, port(kMode),
                         DSPUtility::kDSPUtilityGainBase18dB, port(kRez));
    m_level.Initialize(port(kLevel) * scale);
    m_mixer.Initialize(port(kMix), DSPUtility::kDSPUtilityGainBase);

    float* sL = m_scratchLeft.data;
    float* sR = m_scratchRight.data;
    // The wet path writes to scratch because the mixer still needs the untouched input, which
    // would be lost if the outputs shared its memory.
    m_channel.Process(inL, inR, sL, sR, sL, sR, n, k);
    // Level and saturation come before the mixer, so they change only the wet signal and leave the
    // dry part as it came in.
    m_level.Process(sL, sR, sL, sR, static_cast<int>(n), k);
    if (*GetControlInPtr(kSaturate) >= 0.5f) m_saturator.Process(sL, sR, sL, sR, n);
    // This is the first write to the outputs.
    m_mixer.Process(inL, inR, sL, sR, outL, outR, n, k);
    // Limiting after the mix covers the dry part too, which can be loud enough by itself to pass
    // full scale.
    if (*GetControlInPtr(kLimit) >= 0.5f) m_limiter.Process(outL, outR, outL, outR, n);
}

} // namespace VDSP
