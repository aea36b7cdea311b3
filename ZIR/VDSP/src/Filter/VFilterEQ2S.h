#pragma once
// The "Vari-EQ" effect: one stereo band of nine shapes with frequency, Q and
// gain, no dry/wet mix. The design runs only when a control moved.

#include "VDSPConvertTimeBeat.h"
#include "VDSPNodeTmpl.h"
#include "VFilterEQCommon.h"

#include <vector>

namespace VDSP {

class VFilterEQ2S : public VDSPNodeTmpl<VFilterEQ2S>
{
public:
    V_DECLARE_CLASS(VFilterEQ2S)
    VDSP_DECLARE_CONVERT_MODE(VFilterEQ2S)

    enum Port : int
    {
        kMode = 0,
        kFreq = 1,
        kQ = 2,
        kGain = 3,
    };

    explicit VFilterEQ2S(VClass* cls = nullptr) : VDSPNodeTmpl<VFilterEQ2S>(cls) {}
    ~VFilterEQ2S() override;

    // Set-up only; the first call makes the shared mode converter.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/Filter/A-EQ2"; }

    // Editor thread: the band's response, point i of N at 20 x 10^(3 i / N)
    // Hz, gain held to -20..20 dB and mapped to 0..1. Designs into storage
    // of its own; false without a voice or a stream record.
    bool GetDisplayVisualisationPart(std::vector<float>& curve) const;

    // The mode of a port value: held to 0..8, halves away from zero.
    static int ModeOf(float value) noexcept;
    // Hz of a "Freq" port value: 800 Hz at 0, one octave per unit.
    static float FrequencyOf(float value) noexcept;

    class Voice : public VDSPVoiceTmpl<VFilterEQ2S>
    {
    public:
        // Audio thread.
        void Reset() noexcept override;
        // Audio thread: one stereo block.
        void ProcessBuffer(SongInfo* info) noexcept override;

        VFilterEQCommon m_section[2];
        float m_antiDenormal = 1e-8f;
    };
};

} // namespace VDSP
