/*
 * Feeds the eleven control ports to the voice's reverb engine and blends the engine's output with
 * the dry input. PrepareStream must run first, as it sizes the engine and the two wet buffers that
 * bound how many samples a block may process. Each block ramps from the wet share of the block
 * before to the current one.
 */
#include "VDSPVendrasilReverb.h"

#include "zirSIMD.h"

#include <algorithm>

namespace VDSP {

V_IMPLEMENT_CLASS(VDSPVendrasilReverb, VDSPNode)

void VDSPVendrasilReverb::InitializePorts()
{
    static const char* const names[kPortCount] = {"WetMix",       "Room Size",  "Decay",       "Density",
                                                  "Damping Gain", "Damping Freq", "Input Gain", "Output Gain",
                                                  "Predelay",     "Early Gain", "Late Gain"};
    for (int i = 0; i < kPortCount; ++i)
        AddPort(i, MakeRef<VDSPPortControlIn>(names[i], 0.5f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

VDSPVendrasilReverb::Voice::~Voice() = default;

void VDSPVendrasilReverb::Voice::PrepareStream(SongInfo* info)
{
    if (!info) return;
    // A negative block length counts as 0, which would otherwise turn into a huge unsigned size.
    const unsigned length = static_cast<unsigned>(std::max(info->maxBlockLength, 0));
    m_engine.SetBlockSize(length);
    m_engine.SetSampleRate(info->overSampleRate, info->overSampleRate, 1);
    m_wetL.SetLength(length);
    m_wetR.SetLength(length);
}

void VDSPVendrasilReverb::Voice::Reset() noexcept { m_previousWetMix = 0.0f; }

void VDSPVendrasilReverb::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    if (!info) return;
    float v[kPortCount];
    for (int i = 0; i < kPortCount; ++i) v[i] = std::clamp(*GetControlInPtr(i), 0.0f, 1.0f);
    m_engine.Initialize(v[kRoomSize], v[kDecay], v[kDensity], v[kDampingGain], v[kDampingFreq], v[kInputGain],
                        v[kOutputGain], v[kPredelay], v[kEarlyGain], v[kLateGain]);
    // Never more samples than the wet buffers hold. Without PrepareStream or with an empty block
    // the audio part is skipped.
    const int len = std::min<int>(info->overBlockLength, static_cast<int>(m_wetL.GetLength()));
    float* outL = GetAudioOutPtr(0);
    float* outR = GetAudioOutPtr(1);
    if (outR && outL && len > 0)
    {
        const float* inL = GetAudioInPtr(0);
        const float* inR = GetAudioInPtr(1);
        // The engine renders into the wet buffers and not into the outputs, since the mix below
        // still reads inL and inR.
        m_engine.Process(inL, inR, m_wetL.GetData(), m_wetR.GetData(), static_cast<unsigned>(len),
                         info->invOverBlockLength);
        VFoundation::zirSIMD_VectorWetDryMixS_io(outL, outR, m_wetL.GetData(), m_wetR.GetData(), inL, inR,
                                                 m_previousWetMix, v[kWetMix], 1.0f, static_cast<unsigned>(len));
    }
    // Updated even when no audio was rendered, so the next ramp starts from the latest setting.
    m_previousWetMix = v[kWetMix];
}

} // namespace VDSP
