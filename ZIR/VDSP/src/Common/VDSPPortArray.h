/*
 * Declares the base from which nodes get their ports: six typed arrays, the operations to fill,
 * search, copy and store them, and the shared converter objects. Ports are reached directly by
 * kind and slot, or through a VDSPPortID that carries both. A derived node adds ports in slot
 * order and links the inputs whose meaning depends on another input's value. After a restore,
 * UpdateValuesFromStrings has to run before the control inputs' values can be relied on.
 */
#pragma once
// The port collection every node is: its control, audio and event ports by
// kind and index, and the converters all ports share.

#include "VDSPConvertEnum.h"
#include "VDSPConvertFrequencyTime.h"
#include "VDSPConvertLinear.h"
#include "VDSPConvertPitch.h"
#include "VDSPConvertTimeBeat.h"
#include "VDSPPort.h"
#include "VDSPPortControlIn.h"
#include "VObjectArray.h"
#include "VString.h"

namespace VDSP {

using VFoundation::VObjectArrayTmpl;
using VFoundation::VString;

class VDSPPortArray : public VObject
{
public:
    V_DECLARE_CLASS(VDSPPortArray)

    explicit VDSPPortArray(VClass* cls = nullptr);
    // Duplicating means creating a collection and assigning to it, which copies the ports one by
    // one.
    VDSPPortArray(const VDSPPortArray&) = delete;
    ~VDSPPortArray() override;

    virtual VDSPPortArray& operator=(const VDSPPortArray& other);
    virtual void InitializePorts();
    virtual void ClearPorts();
    // The overload is picked by the type of the port reference; event ports have none.
    virtual bool AddPort(int index, const VObjectRef<VDSPPortControlIn>& port);
    virtual bool AddPort(int index, const VObjectRef<VDSPPortControlOut>& port);
    virtual bool AddPort(int index, const VObjectRef<VDSPPortAudioIn>& port);
    virtual bool AddPort(int index, const VObjectRef<VDSPPortAudioOut>& port);
    virtual void SetPoly(bool poly);
    virtual bool IsPoly() const;
    virtual bool IsPoly(const VDSPPortID& id) const;
    virtual VDSPPortID GetPortIDFromName(const char* name) const;
    virtual VDSPPortID GetOutPortIDFromName(const char* name) const;
    virtual VDSPPortID GetInPortIDFromName(const char* name) const;
    virtual VString GetNameFromPortID(const VDSPPortID& id) const;
    virtual void UpdateValuesFromStrings();
    void Serialize(SerializationNode& node, VFoundation::ESerializationMode mode) override;

    // The collection keeps ownership. The pointer should not be kept past ClearPorts or an
    // assignment, which release the ports.
    VDSPPort* GetPortFromPortID(const VDSPPortID& id) const;

    // Counts include empty slots, so a loop up to the count has to check each pointer for null.
    int GetControlInCount() const { return static_cast<int>(m_controlIn.Count()); }
    int GetControlOutCount() const { return static_cast<int>(m_controlOut.Count()); }
    int GetAudioInCount() const { return static_cast<int>(m_audioIn.Count()); }
    int GetAudioOutCount() const { return static_cast<int>(m_audioOut.Count()); }
    int GetEventInCount() const { return static_cast<int>(m_eventIn.Count()); }
    int GetEventOutCount() const { return static_cast<int>(m_eventOut.Count()); }
    // Takes a slot from 0 to GetControlInCount() - 1. An empty slot gives null.
    VDSPPortControlIn* GetControlIn(int i) const { return m_controlIn.ObjectPtrAtIndex(static_cast<uint64_t>(i)); }
    VDSPPortControlOut* GetControlOut(int i) const { return m_controlOut.ObjectPtrAtIndex(static_cast<uint64_t>(i)); }
    VDSPPortAudioIn* GetAudioIn(int i) const { return m_audioIn.ObjectPtrAtIndex(static_cast<uint64_t>(i)); }
    VDSPPortAudioOut* GetAudioOut(int i) const { return m_audioOut.ObjectPtrAtIndex(static_cast<uint64_t>(i)); }
    // Control input `follower` reads its mode from input `mode`'s value (a
    // time that a sync switch reads as milliseconds or beats). A copy has its
    // own ports, so it makes the link again; missing inputs: nothing.
    void LinkModeOfControlIn(int follower, int mode) const
    {
        VDSPPortControlIn* target = GetControlIn(follower);
        VDSPPortControlIn* source = GetControlIn(mode);
        // Stores the address of the value, not the value: when the source changes, the follower
        // reads the new mode on its next conversion without being told. The source port must
        // therefore stay alive while the link is used. For a proxy, the address is that of its
        // target's value.
        if (target && source) target->SetModePtr(source->GetValuePtr());
    }

    // Shared converters, made once when the class initialises.
    static VObjectRef<VConvertFloat> sc_double;
    // Code that uses these before any collection exists has to call TheClass first, as the
    // references are empty until then. UninitializeClass releases them.
    static VObjectRef<VConvertDoubleLog> sc_double_log;
    static VObjectRef<VConvertInt> sc_int;
    static VObjectRef<VConvertCube> sc_cube;
    static VObjectRef<VConvertAmp> sc_amp;
    static VObjectRef<VConvertAmpLog> sc_amp_log;
    static VObjectRef<VConvertMidiKey> sc_midikey;
    static VObjectRef<VConvertPitch> sc_pitch;
    static VObjectRef<VConvertPitchRelative> sc_pitch_relative;
    static VObjectRef<VConvertPitchRelativeInteger> sc_pitch_relative_integer;
    static VObjectRef<VConvertPitchCube> sc_pitch_cube;
    static VObjectRef<VConvertResistance> sc_resistance;
    static VObjectRef<VConvertResistanceLog> sc_resistance_log;
    static VObjectRef<VConvertSwitch> sc_switch;
    static VObjectRef<VConvertDecibel> sc_decibel;
    static VObjectRef<VConvertFrequency> sc_frequency;
    static VObjectRef<VConvertFrequencyTune> sc_frequency_tune;
    static VObjectRef<VConvertFrequencyLog> sc_frequency_log;
    static VObjectRef<VConvertGain18dB> sc_gain_18dB;
    static VObjectRef<VConvertFrequencyPitch> sc_frequency_pitch;
    static VObjectRef<VConvertTime> sc_time;
    static VObjectRef<VConvertTimeLog> sc_time_log;
    static VObjectRef<VConvertTimeLogFine> sc_time_log_fine;
    static VObjectRef<VConvertTimeCube> sc_time_cube;
    static VObjectRef<VConvertBPM> sc_bpm;
    static VObjectRef<VConvertBPMCube> sc_bpm_cube;
    static VObjectRef<VConvertPercentage> sc_percentage;
    static VObjectRef<VConvertMix> sc_mix;
    static VObjectRef<VConvertPan> sc_pan;
    static VObjectRef<VConvertAngle> sc_angle;
    static VObjectRef<VConvertTimeBeat> sc_time_beat;
    static VObjectRef<VConvertTimeBeatCube> sc_time_beat_cube;
    static VObjectRef<VConvertFrequencyBeat> sc_frequency_beat;
    static VObjectRef<VConvertFrequencyBeatCube> sc_frequency_beat_cube;

protected:
    // Call after ports were put into the arrays by any way other than AddPort, which sets the
    // parent itself.
    void ReparentPorts();

    // Read by ports through their parent. Copied by assignment, but not stored by this class's
    // Serialize.
    bool m_bPoly = true;
    // In these arrays the slot number is the index of a VDSPPortID, so removing a port from the
    // middle would make later identifiers point to the wrong port.
    VObjectArrayTmpl<VDSPPortControlIn> m_controlIn;
    VObjectArrayTmpl<VDSPPortAudioIn> m_audioIn;
    // With no AddPort overload for events, this class fills the two event arrays only by
    // assignment and restoring.
    VObjectArrayTmpl<VDSPPortEventIn> m_eventIn;
    VObjectArrayTmpl<VDSPPortControlOut> m_controlOut;
    VObjectArrayTmpl<VDSPPortAudioOut> m_audioOut;
    VObjectArrayTmpl<VDSPPortEventOut> m_eventOut;
};

} // namespace VDSP
