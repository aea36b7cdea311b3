/*
 * Runs a stereo signal through gain, distortion and gain, with two switchable stages at the end.
 * PrepareStream must have passed the rates on before ProcessBuffer runs. Each block then sets the
 * targets from the controls and processes the whole chain in the output buffers, so no scratch
 * memory is needed.
 */
#include "VDSPMault.h"

#include "DistortionNodeSupport.h"

namespace VDSP {

V_IMPLEMENT_CLASS(VDSPMault, VDSPNode)
VDSP_IMPLEMENT_DISTORTION_MODE_CONVERTER(VDSPMault)

void VDSPMault::InitializePorts()
{
    ConvertDistortionMode* modes = ConvertDistortionMode::GetConvertor();
    AddPort(kDrive, MakeRef<VDSPPortControlIn>("Drive", 0.5f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kInputGain, MakeRef<VDSPPortControlIn>("Input Gain", 0.5f, 0.0f, 1.0f, sc_gain_18dB.get(), nullptr, false));
    AddPort(kType, MakeRef<VDSPPortControlIn>("Type", 0.0f, 0.0f, 33.0f, modes, nullptr, false));
    AddPort(kToneDrive, MakeRef<VDSPPortControlIn>("Tone Drive", 0.5f, 0.0f, 1.0f, sc_gain_18dB.get(), nullptr, false));
    AddPort(kSaturate, MakeRef<VDSPPortControlIn>("Saturate", "On", "Off", "On", sc_switch.get(), nullptr, false));
    AddPort(kLimit, MakeRef<VDSPPortControlIn>("Limit", "On", "Off", "On", sc_switch.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

void VDSPMault::Voice::PrepareStream(SongInfo* info)
{
    // A missing song info, or a rate that is zero, negative or NaN, leaves the earlier set-up
    // untouched.
    if (!info || !(info->overSampleRate > 0.0f)) return;
    // A factor of 0 or less counts as 1, meaning no oversampling.
    const int factor = info->overSampleFactor > 0 ? info->overSampleFactor : 1;
    m_distortion.SetSampleRate(info->overSampleRate, info->sampleRate, factor);
    m_limiter.SetSampleRate(info->overSampleRate, info->sampleRate, factor);
}

void VDSPMault::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    const float* inL = GetAudioInPtr(0);
    const float* inR = GetAudioInPtr(1);
    float* outL = GetAudioOutPtr(0);
    float* outR = GetAudioOutPtr(1);
    if (!info || !inL || !inR || !outL || !outR || info->overBlockLength <= 0) return;
    const unsigned n = static_cast<unsigned>(info->overBlockLength);
    const float k = info->invOverBlockLength;
    const float scale = DSPUtility::kDSPUtilityGainScalingTo18dB;

    m_distortion.Initialize(HeldTo(*GetControlInPtr(kDrive), 0.0f, 1.0f), CurveValueOfType(*GetControlInPtr(kType)));
    // The 0..1 control is multiplied by the scale before it becomes the gain's target.
    m_inputGain.Initialize(HeldTo(*GetControlInPtr(kInputGain), 0.0f, 1.0f) * scale);
    m_outputGain.Initialize(HeldTo(*GetControlInPtr(kToneDrive), 0.0f, 1.0f) * scale);

    // Only this step reads the inputs; everything after it works in place on the outputs.
    m_inputGain.Process(inL, inR, outL, outR, static_cast<int>(n), k);
    m_distortion.Process(outL, outR, outL, outR, n, k);
    m_outputGain.Process(outL, outR, outL, outR, static_cast<int>(n), k);
    // Switch ports are read as numbers, with 0.5 and above meaning on. They are read anew for each
    // block, so a change takes effect at the next block's start.
    if (*GetControlInPtr(kSaturate) >= 0.5f) m_saturator.Process(outL, outR, outL, outR, n);
    // The limiter comes last so that its ceiling holds for what leaves the effect. While switched
    // off its envelope stands still, and it resumes from that value.
    if (*GetControlInPtr(kLimit) >= 0.5f) m_limiter.Process(outL, outR, outL, outR, n);
}

} // namespace VDSP
