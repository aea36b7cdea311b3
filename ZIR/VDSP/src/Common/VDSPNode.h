#pragma once
// The node model every effect is written in: a port collection with shared
// converters, the node base with its voices, and the voice base.

#include "SongInfo.h"
#include "VArray1.h"
#include "VArray2.h"
#include "VDSPConvertEnum.h"
#include "VDSPConvertFrequencyTime.h"
#include "VDSPConvertLinear.h"
#include "VDSPConvertPitch.h"
#include "VDSPConvertTimeBeat.h"
#include "VDSPPort.h"
#include "VDSPPortControlIn.h"
#include "VObjectArray.h"
#include "VString.h"

#include <vector>

namespace VDSP {

using VFoundation::MakeRef;
using VFoundation::VArray1;
using VFoundation::VObjectArrayTmpl;
using VFoundation::VString;

class VMidiInRoot;

class VDSPPortArray : public VObject
{
public:
    V_DECLARE_CLASS(VDSPPortArray)

    explicit VDSPPortArray(VClass* cls = nullptr);
    VDSPPortArray(const VDSPPortArray&) = delete;
    ~VDSPPortArray() override;

    virtual VDSPPortArray& operator=(const VDSPPortArray& other);
    virtual void InitializePorts();
    virtual void ClearPorts();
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

    VDSPPort* GetPortFromPortID(const VDSPPortID& id) const;

    int GetControlInCount() const { return static_cast<int>(m_controlIn.Count()); }
    int GetControlOutCount() const { return static_cast<int>(m_controlOut.Count()); }
    int GetAudioInCount() const { return static_cast<int>(m_audioIn.Count()); }
    int GetAudioOutCount() const { return static_cast<int>(m_audioOut.Count()); }
    int GetEventInCount() const { return static_cast<int>(m_eventIn.Count()); }
    int GetEventOutCount() const { return static_cast<int>(m_eventOut.Count()); }
    VDSPPortControlIn* GetControlIn(int i) const { return m_controlIn.ObjectPtrAtIndex(static_cast<uint64_t>(i)); }
    VDSPPortControlOut* GetControlOut(int i) const { return m_controlOut.ObjectPtrAtIndex(static_cast<uint64_t>(i)); }
    VDSPPortAudioIn* GetAudioIn(int i) const { return m_audioIn.ObjectPtrAtIndex(static_cast<uint64_t>(i)); }
    VDSPPortAudioOut* GetAudioOut(int i) const { return m_audioOut.ObjectPtrAtIndex(static_cast<uint64_t>(i)); }

    // Shared converters, made once when the class initialises.
    static VObjectRef<VConvertFloat> sc_double;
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
    void ReparentPorts();

    bool m_bPoly = true;
    VObjectArrayTmpl<VDSPPortControlIn> m_controlIn;
    VObjectArrayTmpl<VDSPPortAudioIn> m_audioIn;
    VObjectArrayTmpl<VDSPPortEventIn> m_eventIn;
    VObjectArrayTmpl<VDSPPortControlOut> m_controlOut;
    VObjectArrayTmpl<VDSPPortAudioOut> m_audioOut;
    VObjectArrayTmpl<VDSPPortEventOut> m_eventOut;
};

// The voices one block runs.
struct VoiceInfo
{
    const int* indices = nullptr;
    int count = 0;
};

class ControlPortAdder
{
public:
    void Initialize(int slots, int ports);

    int slotsPerPort{};
    int portCount{};
    VArray1<const float*> sourceA;
    VArray1<const float*> sourceB;
    VArray1<float> sums;
};

class VDSPNode : public VDSPPortArray
{
public:
    V_DECLARE_CLASS(VDSPNode)

    enum eNodeType : int
    {
        kNodeMono = 0,
        kNodePoly = 1,
    };

    class VDSPVoice
    {
    public:
        VDSPVoice() = default;
        VDSPVoice(const VDSPVoice&) = delete;
        VDSPVoice& operator=(const VDSPVoice&) = delete;
        virtual ~VDSPVoice();

        virtual void InitializeSongInfo(SongInfo* info);
        virtual void PreparePorts(SongInfo* info);
        virtual void PrepareStream(SongInfo* info);
        virtual void Reset();
        virtual void ProcessBuffer(SongInfo* info) = 0;
        virtual void SetControlIn(int index, const float* p) { m_controlIn.data[index] = p; }
        virtual void SetAudioIn(int index, const float* p) { m_audioIn.data[index] = p; }
        virtual void SetControlOut(int index, float* p) { m_controlOut.data[index] = p; }
        virtual void SetAudioOut(int index, float* p) { m_audioOut.data[index] = p; }

        int GetVoiceIndex() const { return m_voiceIndex; }
        VDSPNode* GetNodeBase() const { return m_node; }
        const float* GetControlInPtr(int i) const { return m_controlIn.data[i]; }
        const float* GetAudioInPtr(int i) const { return m_audioIn.data[i]; }
        float* GetControlOutPtr(int i) const { return m_controlOut.data[i]; }
        float* GetAudioOutPtr(int i) const { return m_audioOut.data[i]; }
        int GetControlInCount() const { return m_controlIn.size; }
        int GetAudioInCount() const { return m_audioIn.size; }
        int GetControlOutCount() const { return m_controlOut.size; }
        int GetAudioOutCount() const { return m_audioOut.size; }
        float* GetAudioOutBuffer(int i) { return m_audioOutBuffers[static_cast<size_t>(i)].data; }

    protected:
        int m_voiceIndex = -1;
        VDSPNode* m_node = nullptr;
        VArray1<const float*> m_controlIn;
        VArray1<float*> m_controlOut;
        VArray1<const float*> m_audioIn;
        VArray1<float*> m_audioOut;
        VArray1<float> m_controlOutValues;
        std::vector<VArray1<float>> m_audioOutBuffers;
    };

    // The base of each node class's voice: bound to its node and index, with
    // an anti-denormal offset to fold into recursive state.
    template <class T>
    class VDSPVoiceTmpl : public VDSPVoice
    {
    public:
        virtual void InitVoice(T* node, int index)
        {
            m_node = node;
            m_voiceIndex = index;
        }
        T* GetNode() const { return static_cast<T*>(m_node); }

        float m_antiDenormal = 1e-8f;
    };

    explicit VDSPNode(VClass* cls = nullptr);
    ~VDSPNode() override;

    using VDSPPortArray::operator=;
    virtual VDSPNode& operator=(const VDSPNode& other);
    void InitializePorts() override;
    void SetPoly(bool poly) override;
    void Serialize(SerializationNode& node, VFoundation::ESerializationMode mode) override;

    virtual VObjectRef<VObject> Copy() const = 0;
    virtual void GetPortDescriptors(const char* const*& controlIns, const char* const*& controlOuts,
                                    const char* const*& audioIns, const char* const*& audioOuts);
    virtual void InitializeSongInfo(SongInfo* info, eNodeType type);
    virtual void PreparePorts(SongInfo* info);
    virtual void PrepareStream(SongInfo* info);
    virtual void Reset();
    virtual VDSPVoice* CreateVoice(int index) = 0;
    virtual VDSPVoice* GetVoice(int index) const;
    virtual void ProcessBuffer(SongInfo* info, const VoiceInfo& voices);
    virtual int Flags() const;
    virtual const char* GetDescriptorString() const = 0;
    virtual const VString& GetDisplayName() const;
    virtual void SetDisplayName(const VString& name);
    virtual void SetDisplayNameFromDescriptorString();
    virtual const VString& GetDisplayIdentifier() const;
    virtual void SetDisplayIdentifier(const VString& identifier);
    virtual SongInfo* GetSongInfo() const;
    virtual bool ImportFile(const char* path);
    virtual bool InitializeVoices(int count);
    virtual void SetMidiInRoot(VMidiInRoot* root);
    virtual VMidiInRoot* GetMidiInRoot() const;
    virtual bool HasDisplayVisualisation() const;
    virtual bool GetDisplayVisualisation(VArray2<float>& out);
    virtual void SetNodeID(int id);
    virtual int GetNodeID() const;

    void ProcessControlAdd(SongInfo* info, const VoiceInfo& voices);
    VDSPPortConvert* GetConvertForString(const char* name) const;
    int GetVoiceCount() const { return m_voices.size; }
    const ControlPortAdder& GetControlPortAdder() const { return m_controlAdder; }
    void SetControlAdd(bool on) { m_bControlAdd = on; }

protected:
    void DeleteVoices();

    bool m_bControlAdd = false;
    ControlPortAdder m_controlAdder;
    int m_nodeID = 0;
    VString m_displayName;
    VString m_displayIdentifier;
    VMidiInRoot* m_midiInRoot = nullptr;
    SongInfo* m_songInfo = nullptr;
    VArray1<VDSPVoice*> m_voices;
};

} // namespace VDSP
