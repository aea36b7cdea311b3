#pragma once
// The "Envelope Shaper" effect: glue between the ports and the transient
// designer core, which decides how the signal is shaped. Port "Sustain"
// drives the core's "Release" parameter.

#include "TransientDesigner.h"
#include "VDSPNodeTmpl.h"
#include "VDSPTransientDesignerConvertParam.h"

#include <memory>

class VDSPTransientDesignerS : public VDSP::VDSPNodeTmpl<VDSPTransientDesignerS>
{
public:
    V_DECLARE_CLASS(VDSPTransientDesignerS)

    enum Port : int
    {
        kWetMix = 0,
        kAttack = 1,
        kSustain = 2,
        kGain = 3,
        kSensitivity = 4,
        kLinked = 5,
    };
    static constexpr int kParameterCount = 6;

    explicit VDSPTransientDesignerS(VFoundation::VClass* cls = nullptr);

    // Set-up: a new core, the converters bound to it, then the ports.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/FX/A-TransientDesignerS"; }
    // The copy shares the source's core; its ports show through its own converters.
    VDSPTransientDesignerS& operator=(const VDSPTransientDesignerS& other);

    const std::shared_ptr<TransientDesigner>& Core() const { return m_core; }
    const VDSPTransientDesignerConvertParam& Converter(int i) const { return *m_converters[i]; }

    class Voice : public VDSPVoiceTmpl<VDSPTransientDesignerS>
    {
    public:
        // Set-up: takes the node's core and configures it for two channels.
        void PrepareStream(VDSP::SongInfo* info) override;
        // Audio thread: WetMix 1 and 0.5 for the other parameters.
        void Reset() noexcept override;
        // Audio thread: forwards changed ports, runs the core, writes "Meter".
        void ProcessBuffer(VDSP::SongInfo* info) noexcept override;

        std::shared_ptr<TransientDesigner> m_core;
        int m_parameterCount = 0;
        float m_lastSent[kParameterCount] = {};
    };

private:
    void BindConverters();

    std::shared_ptr<TransientDesigner> m_core;
    VFoundation::VObjectRef<VDSPTransientDesignerConvertParam> m_converters[kParameterCount];
};
