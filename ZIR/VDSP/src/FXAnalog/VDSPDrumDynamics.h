#pragma once
// The "Drum Dynamics" effect: the drum-dynamics core on the left input (or
// "Key1" with Sidechain on), shaping attack and sustain of both channels.
// The first block after Reset fades in from the dry input.

#include "DrumDynamics.h"
#include "VDSPNodeTmpl.h"
#include "VFloatVector.h"

namespace VDSP {

class VDSPDrumDynamics : public VDSPNodeTmpl<VDSPDrumDynamics>
{
public:
    V_DECLARE_CLASS(VDSPDrumDynamics)

    enum Port : int
    {
        kAttack = 0,
        kSustain = 1,
        kFastSustain = 2,
        kSidechain = 3,
    };

    explicit VDSPDrumDynamics(VClass* cls = nullptr) : VDSPNodeTmpl<VDSPDrumDynamics>(cls) {}

    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "FX/A-DrumDynamics"; }

    class Voice : public VDSPVoiceTmpl<VDSPDrumDynamics>
    {
    public:
        // Set-up: sizes the buffers (allocates), sets the rate and forgets
        // the controls last applied, so the next block applies them again.
        void PrepareStream(SongInfo* info) override;
        // Audio thread: arms the fade-in of the next block.
        void Reset() noexcept override;
        // Audio thread: one block.
        void ProcessBuffer(SongInfo* info) noexcept override;

        DrumDynamics m_core;
        float m_lastAttack = 0.0f;
        float m_lastSustain = 0.0f;
        float m_lastSpeed = 0.0f;
        float m_fadeStart = 0.0f;
        VFoundation::VFloatVector m_left;
        VFoundation::VFloatVector m_right;
    };
};

} // namespace VDSP
