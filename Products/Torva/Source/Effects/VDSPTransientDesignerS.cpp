/*
 * Connects a transient designer core to a node's ports. The node creates the core and binds its
 * converters to it; each voice takes a shared reference in PrepareStream, resets the parameters
 * there, and from then on ProcessBuffer forwards changed controls before running the audio. The
 * core must be in place before voices are prepared, which fixes the order of steps in the copy
 * assignment.
 */
#include "VDSPTransientDesignerS.h"

#include <algorithm>
#include <cmath>

using VDSP::VDSPPortAudioIn;
using VDSP::VDSPPortAudioOut;
using VDSP::VDSPPortControlIn;
using VDSP::VDSPPortControlOut;
using VFoundation::MakeRef;

V_IMPLEMENT_CLASS(VDSPTransientDesignerS, VDSPNode)

VDSPTransientDesignerS::VDSPTransientDesignerS(VFoundation::VClass* cls)
    : VDSPNodeTmpl<VDSPTransientDesignerS>(cls)
{
    for (auto& converter : m_converters) converter = MakeRef<VDSPTransientDesignerConvertParam>();
}

void VDSPTransientDesignerS::BindConverters()
{
    // Converters hold a plain pointer, so they must be bound again whenever m_core is replaced;
    // the shared pointer here keeps their target alive.
    for (int i = 0; i < kParameterCount; ++i) m_converters[i]->Bind(i, m_core.get());
}

void VDSPTransientDesignerS::InitializePorts()
{
    m_core = CreateNewTransientDesigner();
    BindConverters();
    auto add = [this](int index, const char* name, float value, VDSP::VDSPPortConvert* convert) {
        AddPort(index, MakeRef<VDSPPortControlIn>(name, value, 0.0f, 1.0f, convert, nullptr, false));
    };
    add(kWetMix, "WetMix", 1.0f, m_converters[0].get());
    add(kAttack, "Attack", 0.5f, m_converters[1].get());
    add(kSustain, "Sustain", 0.5f, m_converters[2].get());
    add(kGain, "Gain", 0.5f, m_converters[3].get());
    // Sensitivity and Linked use shared converters, not the node's own, although all six own
    // converters are bound.
    add(kSensitivity, "Sensitivity", 0.5f, sc_percentage.get());
    add(kLinked, "Linked", 1.0f, sc_switch.get());
    AddPort(0, MakeRef<VDSPPortControlOut>("Meter", false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

VDSPTransientDesignerS& VDSPTransientDesignerS::operator=(const VDSPTransientDesignerS& other)
{
    if (this == &other) return *this;
    // The core first: the framework copy prepares the voices, which take it.
    m_core = other.m_core;
    for (int i = 0; i < kParameterCount; ++i)
        m_converters[i]->Bind(other.m_converters[i]->Index(), other.m_converters[i]->Core());
    VDSPNode::operator=(other);
    // Own converters serve only the ports up to Gain, so the loop stops there and leaves the last
    // two ports alone.
    for (int i = 0; i <= kGain && i < GetControlInCount(); ++i)
        if (VDSPPortControlIn* port = GetControlIn(i)) port->SetConvert(m_converters[i].get());
    return *this;
}

void VDSPTransientDesignerS::Voice::PrepareStream(VDSP::SongInfo* info)
{
    m_core = GetNode() ? GetNode()->Core() : nullptr;
    if (!m_core || !info) return;
    // The cap keeps every index inside m_lastSent, whatever count the core reports.
    m_parameterCount = std::min(m_core->GetParameterCount(), kParameterCount);
    m_core->Configure(info->sampleRate, 2);
    Reset();
}

void VDSPTransientDesignerS::Voice::Reset() noexcept
{
    if (!m_core) return;
    for (int i = 0; i < m_parameterCount; ++i)
    {
        // Linked also restarts at 0.5; a port holding 1.0 differs by 0.5, so the next
        // ProcessBuffer sends it.
        const float value = i == kWetMix ? 1.0f : 0.5f;
        m_core->SetParameter(i, value);
        m_lastSent[i] = value;
    }
}

void VDSPTransientDesignerS::Voice::ProcessBuffer(VDSP::SongInfo* info) noexcept
{
    if (!info || !m_core) return;
    for (int i = 0; i < m_parameterCount; ++i)
    {
        const float value = *GetControlInPtr(i);
        // Compared with the last value sent, not the last block's, so a slow drift still gets
        // through once it adds up to 1e-6.
        if (std::fabs(m_lastSent[i] - value) >= 1e-6f)
        {
            m_lastSent[i] = value;
            m_core->SetParameter(i, value);
        }
    }
    const float* inL = GetAudioInPtr(0);
    const float* inR = GetAudioInPtr(1);
    if (!inL) return;
    if (!inR) inR = inL; // a mono slot connects "In1" alone
    float* out[2] = {GetAudioOutPtr(0), GetAudioOutPtr(1)};
    const float* in[2] = {inL, inR};
    if (!out[0] || !out[1]) return;
    m_core->Process(out, in, info->blockLength, 2);
    if (float* meter = GetControlOutPtr(0)) *meter = m_core->GetOutputParameter(0);
}
