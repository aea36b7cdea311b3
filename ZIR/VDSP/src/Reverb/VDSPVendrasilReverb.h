#pragma once
// The "Vendrasil Reverb" effect: one in-house reverb engine per voice and a
// wet/dry mix ramped over each block.

#include "VDSPNodeTmpl.h"
#include "VFloatVector.h"
#include "VendrasilReverb.h"

namespace VDSP {

class VDSPVendrasilReverb : public VDSPNodeTmpl<VDSPVendrasilReverb>
{
public:
    V_DECLARE_CLASS(VDSPVendrasilReverb)

    enum Port : int
    {
        kWetMix = 0,
        kRoomSize = 1,
        kDecay = 2,
        kDensity = 3,
        kDampingGain = 4,
        kDampingFreq = 5,
        kInputGain = 6,
        kOutputGain = 7,
        kPredelay = 8,
        kEarlyGain = 9,
        kLateGain = 10,
        kPortCount = 11,
    };

    explicit VDSPVendrasilReverb(VClass* cls = nullptr) : VDSPNodeTmpl<VDSPVendrasilReverb>(cls) {}

    // Set-up only.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "FX/A-QVReverb"; }

    class Voice : public VDSPVoiceTmpl<VDSPVendrasilReverb>
    {
    public:
        Voice() = default;
        ~Voice() override;
        // Set-up only: sizes and clears every buffer of the engine.
        void PrepareStream(SongInfo* info) override;
        // Audio thread: the next block fades the wet share in from 0; the
        // tail stays.
        void Reset() noexcept override;
        // Audio thread: one stereo block.
        void ProcessBuffer(SongInfo* info) noexcept override;

        VendrasilReverb m_engine;
        VFoundation::VFloatVector m_wetL;
        VFoundation::VFloatVector m_wetR;
        float m_previousWetMix = 0.0f;
    };
};

} // namespace VDSP
