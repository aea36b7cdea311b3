/*
 * Declares the contract between an effect node and its voices. The node carries the ports, names
 * and stream record, while each voice carries tables of pointers to the buffers it reads and
 * writes. A voice is made by CreateVoice and bound to its node by InitVoice. Its port pointers are
 * then set before ProcessBuffer, which receives nothing but the stream record and so depends on
 * them. Derived node classes fill in the pure virtual members.
 */
#pragma once
// The node model every effect is written in: the node base with its voices,
// and the voice base, on the port collection.

#include "SongInfo.h"
#include "VArray1.h"
#include "VArray2.h"
#include "VDSPPortArray.h"
#include "VString.h"

#include <vector>

namespace VDSP {

using VFoundation::MakeRef;
using VFoundation::VArray1;
using VFoundation::VObjectArrayTmpl;
using VFoundation::VString;

// A forward declaration is enough because this header handles the class through pointers alone.
class VMidiInRoot;

// The voices one block runs.
struct VoiceInfo
{
    // The default is an empty list, a null pointer with a count of zero, so read indices only
    // below count.
    const int* indices = nullptr;
    int count = 0;
};

// The two source arrays hold pointers to floats kept elsewhere, whereas sums holds float values of
// its own.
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

    // The port tables hold bare pointers, so a buffer must outlive the processing call that uses
    // it. Copying is disabled, and nodes keep their voices by pointer.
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
        // The four setters write straight into the table without checking the index, so it must
        // lie from 0 to the matching count minus 1. They store the pointer and copy no samples.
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
        // Stays at -1, with a null node, until InitVoice binds the voice.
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
        // Must run before GetNode is used. Taking a T* here is what makes the downcast in GetNode
        // valid.
        virtual void InitVoice(T* node, int index)
        {
            m_node = node;
            m_voiceIndex = index;
        }
        T* GetNode() const { return static_cast<T*>(m_node); }

        // At 1e-8 this is tiny as a signal yet far above the smallest normal float, about 1.2e-38,
        // so state it is added to does not decay into the slow denormal range.
        float m_antiDenormal = 1e-8f;
    };

    // A derived class passes its own class record, as VDSPNodeTmpl does with T::TheClass().
    explicit VDSPNode(VClass* cls = nullptr);
    ~VDSPNode() override;

    using VDSPPortArray::operator=;
    // Declaring an assignment here would hide the inherited ones, hence the using line above it.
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
    // Returns a raw pointer that the caller has to own.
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
    // Raw pointers, so dropping the array's elements does not by itself destroy the voices.
    VArray1<VDSPVoice*> m_voices;
};

} // namespace VDSP
