#include "VDSPNode.h"

#include "SerializationNode.h"
#include "VStringTokenizer.h"

#include <cstring>
#include <memory>
#include <string>

namespace VDSP {

using VFoundation::MakeRef;
using VFoundation::SString;

// ---------------------------------------------------------------------------
// Port collection

VObjectRef<VConvertFloat> VDSPPortArray::sc_double;
VObjectRef<VConvertDoubleLog> VDSPPortArray::sc_double_log;
VObjectRef<VConvertInt> VDSPPortArray::sc_int;
VObjectRef<VConvertCube> VDSPPortArray::sc_cube;
VObjectRef<VConvertAmp> VDSPPortArray::sc_amp;
VObjectRef<VConvertAmpLog> VDSPPortArray::sc_amp_log;
VObjectRef<VConvertMidiKey> VDSPPortArray::sc_midikey;
VObjectRef<VConvertPitch> VDSPPortArray::sc_pitch;
VObjectRef<VConvertPitchRelative> VDSPPortArray::sc_pitch_relative;
VObjectRef<VConvertPitchRelativeInteger> VDSPPortArray::sc_pitch_relative_integer;
VObjectRef<VConvertPitchCube> VDSPPortArray::sc_pitch_cube;
VObjectRef<VConvertResistance> VDSPPortArray::sc_resistance;
VObjectRef<VConvertResistanceLog> VDSPPortArray::sc_resistance_log;
VObjectRef<VConvertSwitch> VDSPPortArray::sc_switch;
VObjectRef<VConvertDecibel> VDSPPortArray::sc_decibel;
VObjectRef<VConvertFrequency> VDSPPortArray::sc_frequency;
VObjectRef<VConvertFrequencyTune> VDSPPortArray::sc_frequency_tune;
VObjectRef<VConvertFrequencyLog> VDSPPortArray::sc_frequency_log;
VObjectRef<VConvertGain18dB> VDSPPortArray::sc_gain_18dB;
VObjectRef<VConvertFrequencyPitch> VDSPPortArray::sc_frequency_pitch;
VObjectRef<VConvertTime> VDSPPortArray::sc_time;
VObjectRef<VConvertTimeLog> VDSPPortArray::sc_time_log;
VObjectRef<VConvertTimeLogFine> VDSPPortArray::sc_time_log_fine;
VObjectRef<VConvertTimeCube> VDSPPortArray::sc_time_cube;
VObjectRef<VConvertBPM> VDSPPortArray::sc_bpm;
VObjectRef<VConvertBPMCube> VDSPPortArray::sc_bpm_cube;
VObjectRef<VConvertPercentage> VDSPPortArray::sc_percentage;
VObjectRef<VConvertMix> VDSPPortArray::sc_mix;
VObjectRef<VConvertPan> VDSPPortArray::sc_pan;
VObjectRef<VConvertAngle> VDSPPortArray::sc_angle;
VObjectRef<VConvertTimeBeat> VDSPPortArray::sc_time_beat;
VObjectRef<VConvertTimeBeatCube> VDSPPortArray::sc_time_beat_cube;
VObjectRef<VConvertFrequencyBeat> VDSPPortArray::sc_frequency_beat;
VObjectRef<VConvertFrequencyBeatCube> VDSPPortArray::sc_frequency_beat_cube;

V_IMPLEMENT_CLASS_WITH_HOOKS(VDSPPortArray, VObject)

void VDSPPortArray::InitializeClass()
{
    if (sc_double) return;
    sc_double = MakeRef<VConvertFloat>();
    sc_double_log = MakeRef<VConvertDoubleLog>();
    sc_int = MakeRef<VConvertInt>();
    sc_cube = MakeRef<VConvertCube>();
    sc_amp = MakeRef<VConvertAmp>();
    sc_amp_log = MakeRef<VConvertAmpLog>();
    sc_midikey = MakeRef<VConvertMidiKey>();
    sc_pitch = MakeRef<VConvertPitch>();
    sc_pitch_relative = MakeRef<VConvertPitchRelative>();
    sc_pitch_relative_integer = MakeRef<VConvertPitchRelativeInteger>();
    sc_pitch_cube = MakeRef<VConvertPitchCube>();
    sc_resistance = MakeRef<VConvertResistance>();
    sc_resistance_log = MakeRef<VConvertResistanceLog>();
    sc_switch = MakeRef<VConvertSwitch>();
    sc_decibel = MakeRef<VConvertDecibel>();
    sc_frequency = MakeRef<VConvertFrequency>();
    sc_frequency_tune = MakeRef<VConvertFrequencyTune>();
    sc_frequency_log = MakeRef<VConvertFrequencyLog>();
    sc_gain_18dB = MakeRef<VConvertGain18dB>();
    sc_frequency_pitch = MakeRef<VConvertFrequencyPitch>();
    sc_time = MakeRef<VConvertTime>();
    sc_time_log = MakeRef<VConvertTimeLog>();
    sc_time_log_fine = MakeRef<VConvertTimeLogFine>();
    sc_time_cube = MakeRef<VConvertTimeCube>();
    sc_bpm = MakeRef<VConvertBPM>();
    sc_bpm_cube = MakeRef<VConvertBPMCube>();
    sc_percentage = MakeRef<VConvertPercentage>();
    sc_mix = MakeRef<VConvertMix>();
    sc_pan = MakeRef<VConvertPan>();
    sc_angle = MakeRef<VConvertAngle>();
    sc_time_beat = MakeRef<VConvertTimeBeat>();
    sc_time_beat_cube = MakeRef<VConvertTimeBeatCube>();
    sc_frequency_beat = MakeRef<VConvertFrequencyBeat>();
    sc_frequency_beat_cube = MakeRef<VConvertFrequencyBeatCube>();
}

void VDSPPortArray::UninitializeClass()
{
    sc_double.reset();
    sc_double_log.reset();
    sc_int.reset();
    sc_cube.reset();
    sc_amp.reset();
    sc_amp_log.reset();
    sc_midikey.reset();
    sc_pitch.reset();
    sc_pitch_relative.reset();
    sc_pitch_relative_integer.reset();
    sc_pitch_cube.reset();
    sc_resistance.reset();
    sc_resistance_log.reset();
    sc_switch.reset();
    sc_decibel.reset();
    sc_frequency.reset();
    sc_frequency_tune.reset();
    sc_frequency_log.reset();
    sc_gain_18dB.reset();
    sc_frequency_pitch.reset();
    sc_time.reset();
    sc_time_log.reset();
    sc_time_log_fine.reset();
    sc_time_cube.reset();
    sc_bpm.reset();
    sc_bpm_cube.reset();
    sc_percentage.reset();
    sc_mix.reset();
    sc_pan.reset();
    sc_angle.reset();
    sc_time_beat.reset();
    sc_time_beat_cube.reset();
    sc_frequency_beat.reset();
    sc_frequency_beat_cube.reset();
}

VDSPPortArray::VDSPPortArray(VClass* cls) : VObject(cls ? cls : VDSPPortArray::TheClass())
{
    VDSPPortArray::TheClass(); // the shared converters exist before any port uses them
    VDSPPortArray::ClearPorts();
}

namespace {

template <class T>
void EmptyFromTheEnd(VObjectArrayTmpl<T>& array)
{
    while (array.Count() > 0) array.RemoveObjectAtIndex(array.Count() - 1);
}

template <class T>
void CopyPorts(VObjectArrayTmpl<T>& target, const VObjectArrayTmpl<T>& source)
{
    EmptyFromTheEnd(target);
    for (uint64_t i = 0; i < source.Count(); ++i)
    {
        const VObjectRef<T>& port = source.ObjectAtIndex(i);
        target.AddObjectTyped(port ? VFoundation::VObjectRefCast<T>(port->Copy()) : VObjectRef<T>());
    }
}

template <class T>
VDSPPortID FindByName(const VObjectArrayTmpl<T>& array, int type, const char* name)
{
    for (uint64_t i = 0; i < array.Count(); ++i)
    {
        const T* port = array.ObjectPtrAtIndex(i);
        if (port && name && std::strcmp(port->Name(), name) == 0) return VDSPPortID(type, static_cast<int>(i));
    }
    return VDSPPortID(-1, -1);
}

} // namespace

VDSPPortArray::~VDSPPortArray()
{
    EmptyFromTheEnd(m_eventOut);
    EmptyFromTheEnd(m_eventIn);
    EmptyFromTheEnd(m_audioOut);
    EmptyFromTheEnd(m_audioIn);
    EmptyFromTheEnd(m_controlOut);
    EmptyFromTheEnd(m_controlIn);
}

void VDSPPortArray::ReparentPorts()
{
    for (const auto& p : m_controlIn)
        if (p) p->SetParent(this);
    for (const auto& p : m_audioIn)
        if (p) p->SetParent(this);
    for (const auto& p : m_controlOut)
        if (p) p->SetParent(this);
    for (const auto& p : m_audioOut)
        if (p) p->SetParent(this);
}

VDSPPortArray& VDSPPortArray::operator=(const VDSPPortArray& other)
{
    if (this == &other) return *this;
    m_bPoly = other.m_bPoly;
    CopyPorts(m_controlIn, other.m_controlIn);
    CopyPorts(m_controlOut, other.m_controlOut);
    CopyPorts(m_audioIn, other.m_audioIn);
    CopyPorts(m_audioOut, other.m_audioOut);
    CopyPorts(m_eventIn, other.m_eventIn);
    CopyPorts(m_eventOut, other.m_eventOut);
    ReparentPorts();
    return *this;
}

void VDSPPortArray::InitializePorts() {}

void VDSPPortArray::ClearPorts()
{
    EmptyFromTheEnd(m_controlIn);
    EmptyFromTheEnd(m_controlOut);
    EmptyFromTheEnd(m_audioIn);
    EmptyFromTheEnd(m_audioOut);
    EmptyFromTheEnd(m_eventIn);
    EmptyFromTheEnd(m_eventOut);
}

namespace {

template <class T>
bool AddPortTo(VDSPPortArray* collection, VObjectArrayTmpl<T>& array, int index, const VObjectRef<T>& port)
{
    if (!port) return false;
    port->SetParent(collection);
    port->SetPortID(VDSPPortID(port->Type(), index));
    return array.AddObjectTyped(port);
}

} // namespace

bool VDSPPortArray::AddPort(int index, const VObjectRef<VDSPPortControlIn>& port)
{
    return AddPortTo(this, m_controlIn, index, port);
}

bool VDSPPortArray::AddPort(int index, const VObjectRef<VDSPPortControlOut>& port)
{
    return AddPortTo(this, m_controlOut, index, port);
}

bool VDSPPortArray::AddPort(int index, const VObjectRef<VDSPPortAudioIn>& port)
{
    return AddPortTo(this, m_audioIn, index, port);
}

bool VDSPPortArray::AddPort(int index, const VObjectRef<VDSPPortAudioOut>& port)
{
    return AddPortTo(this, m_audioOut, index, port);
}

void VDSPPortArray::SetPoly(bool poly) { m_bPoly = poly; }

bool VDSPPortArray::IsPoly() const { return m_bPoly; }

bool VDSPPortArray::IsPoly(const VDSPPortID&) const { return m_bPoly; }

VDSPPortID VDSPPortArray::GetOutPortIDFromName(const char* name) const
{
    VDSPPortID id = FindByName(m_controlOut, kPortControlOut, name);
    if (id.type == -1) id = FindByName(m_audioOut, kPortAudioOut, name);
    return id;
}

VDSPPortID VDSPPortArray::GetInPortIDFromName(const char* name) const
{
    VDSPPortID id = FindByName(m_controlIn, kPortControlIn, name);
    if (id.type == -1) id = FindByName(m_audioIn, kPortAudioIn, name);
    return id;
}

VDSPPortID VDSPPortArray::GetPortIDFromName(const char* name) const
{
    VDSPPortID id = GetOutPortIDFromName(name);
    if (id.type == -1) id = GetInPortIDFromName(name);
    return id;
}

VDSPPort* VDSPPortArray::GetPortFromPortID(const VDSPPortID& id) const
{
    if (id.index < 0) return nullptr;
    const uint64_t i = static_cast<uint64_t>(id.index);
    switch (id.type)
    {
    case kPortControlIn: return m_controlIn.ObjectPtrAtIndex(i);
    case kPortAudioIn: return m_audioIn.ObjectPtrAtIndex(i);
    case kPortControlOut: return m_controlOut.ObjectPtrAtIndex(i);
    case kPortAudioOut: return m_audioOut.ObjectPtrAtIndex(i);
    default: return nullptr;
    }
}

VString VDSPPortArray::GetNameFromPortID(const VDSPPortID& id) const
{
    const VDSPPort* port = GetPortFromPortID(id);
    return VString(port ? port->Name() : "");
}

void VDSPPortArray::UpdateValuesFromStrings()
{
    for (const auto& port : m_controlIn)
    {
        if (!port) continue;
        const char* v = port->GetValStr();
        const char* lo = port->GetMinStr();
        const char* hi = port->GetMaxStr();
        // Copies: clearing a text frees it.
        const SString value(v ? v : ""), min(lo ? lo : ""), max(hi ? hi : "");
        if (v)
        {
            port->SetValueExtendMinMax(port->ConvertFromText(value.CString()));
            port->SetValStr("");
        }
        if (lo)
        {
            port->SetMin(port->ConvertFromText(min.CString()));
            port->SetMinStr("");
        }
        if (hi)
        {
            port->SetMax(port->ConvertFromText(max.CString()));
            port->SetMaxStr("");
        }
    }
}

namespace {

const char* const kArrayNames[6] = {"control_in", "audio_in", "event_in", "control_out", "audio_out", "event_out"};

} // namespace

void VDSPPortArray::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    // The collection alone stores its arrays; the node adds its own attributes.
    VObject* arrays[6] = {&m_controlIn, &m_audioIn, &m_eventIn, &m_controlOut, &m_audioOut, &m_eventOut};
    for (int i = 0; i < 6; ++i)
    {
        if (VFoundation::IsStoring(mode))
            node.AddChildNode(SString(kArrayNames[i]), arrays[i]);
        else
            node.RestoreChildNode(SString(kArrayNames[i]), arrays[i]);
    }
}

// ---------------------------------------------------------------------------
// Control-add table

void ControlPortAdder::Initialize(int slots, int ports)
{
    slotsPerPort = slots;
    portCount = ports;
    const int cells = slots * ports;
    sourceA.init(cells, nullptr);
    sourceB.init(cells, nullptr);
    sums.init(cells, 0.0f);
}

// ---------------------------------------------------------------------------
// Voice

VDSPNode::VDSPVoice::~VDSPVoice() = default;

void VDSPNode::VDSPVoice::InitializeSongInfo(SongInfo* info)
{
    VDSPNode* node = m_node;
    const int controlIns = node ? node->GetControlInCount() : 0;
    const int audioIns = node ? node->GetAudioInCount() : 0;
    const int controlOuts = node ? node->GetControlOutCount() : 0;
    const int audioOuts = node ? node->GetAudioOutCount() : 0;

    m_controlIn.init(controlIns, nullptr);
    for (int i = 0; i < controlIns; ++i)
    {
        VDSPPortControlIn* port = node->GetControlIn(i);
        m_controlIn.data[i] = port ? port->GetValuePtr() : nullptr;
    }
    m_audioIn.init(audioIns, nullptr);
    m_controlOut.init(controlOuts, nullptr);
    m_controlOutValues.init(controlOuts, 0.0f);
    for (int i = 0; i < controlOuts; ++i) SetControlOut(i, m_controlOutValues.data + i);
    m_audioOut.init(audioOuts, nullptr);
    m_audioOutBuffers.resize(static_cast<size_t>(audioOuts));
    const int length = info ? info->maxBlockLength : 0;
    for (int i = 0; i < audioOuts; ++i)
    {
        m_audioOutBuffers[static_cast<size_t>(i)].init_aligned(length, 0.0f);
        SetAudioOut(i, m_audioOutBuffers[static_cast<size_t>(i)].data);
    }
    PrepareStream(info);
}

void VDSPNode::VDSPVoice::PreparePorts(SongInfo*) {}
void VDSPNode::VDSPVoice::PrepareStream(SongInfo*) {}
void VDSPNode::VDSPVoice::Reset() {}

// ---------------------------------------------------------------------------
// Node

V_IMPLEMENT_ABSTRACT_CLASS(VDSPNode, VDSPPortArray)

VDSPNode::VDSPNode(VClass* cls) : VDSPPortArray(cls ? cls : VDSPNode::TheClass())
{
    m_displayName = ClassName();
}

VDSPNode::~VDSPNode() { DeleteVoices(); }

void VDSPNode::DeleteVoices()
{
    for (int i = 0; i < m_voices.size; ++i)
    {
        delete m_voices.data[i];
        m_voices.data[i] = nullptr;
    }
}

VDSPNode& VDSPNode::operator=(const VDSPNode& other)
{
    if (this == &other) return *this;
    VDSPPortArray::operator=(other);
    m_displayName = other.m_displayName;
    m_displayIdentifier = other.m_displayIdentifier;
    m_songInfo = other.m_songInfo;
    if (m_songInfo) InitializeSongInfo(m_songInfo, m_bPoly ? kNodePoly : kNodeMono);
    return *this;
}

void VDSPNode::GetPortDescriptors(const char* const*& controlIns, const char* const*& controlOuts,
                                  const char* const*& audioIns, const char* const*& audioOuts)
{
    controlIns = nullptr;
    controlOuts = nullptr;
    audioIns = nullptr;
    audioOuts = nullptr;
}

VDSPPortConvert* VDSPNode::GetConvertForString(const char* name) const
{
    if (!name) return nullptr;
    if (std::strcmp(name, "ConvertPercentage") == 0) return sc_percentage.get();
    if (std::strcmp(name, "ConvertPitchRelative") == 0) return sc_pitch_relative.get();
    if (std::strcmp(name, "ConvertShape") == 0 || std::strcmp(name, "ConvertOctave") == 0 ||
        std::strcmp(name, "ConvertInt") == 0)
        return sc_int.get();
    if (std::strcmp(name, "ConvertDouble") == 0) return sc_double.get();
    return nullptr;
}

namespace {

// Splits at ":"; a run of separators counts as one and empty fields vanish.
std::vector<std::string> SplitDescriptor(const char* text)
{
    std::vector<std::string> fields;
    std::string field;
    for (const char* p = text; *p; ++p)
    {
        if (*p == ':')
        {
            if (!field.empty()) fields.push_back(field);
            field.clear();
        }
        else
            field.push_back(*p);
    }
    if (!field.empty()) fields.push_back(field);
    return fields;
}

} // namespace

void VDSPNode::InitializePorts()
{
    const char* const* controlIns = nullptr;
    const char* const* controlOuts = nullptr;
    const char* const* audioIns = nullptr;
    const char* const* audioOuts = nullptr;
    GetPortDescriptors(controlIns, controlOuts, audioIns, audioOuts);
    for (int k = 0; controlIns && controlIns[k]; ++k)
    {
        std::vector<std::string> f = SplitDescriptor(controlIns[k]);
        f.resize(5);
        AddPort(k, MakeRef<VDSPPortControlIn>(f[0].c_str(), f[1].c_str(), f[2].c_str(), f[3].c_str(),
                                              GetConvertForString(f[4].c_str()), nullptr, false));
    }
    for (int k = 0; controlOuts && controlOuts[k]; ++k) AddPort(k, MakeRef<VDSPPortControlOut>(controlOuts[k], false));
    for (int k = 0; audioIns && audioIns[k]; ++k) AddPort(k, MakeRef<VDSPPortAudioIn>(audioIns[k], false));
    for (int k = 0; audioOuts && audioOuts[k]; ++k) AddPort(k, MakeRef<VDSPPortAudioOut>(audioOuts[k], false));
}

void VDSPNode::InitializeSongInfo(SongInfo* info, eNodeType type)
{
    m_songInfo = info;
    m_bPoly = type == kNodePoly;
    InitializeVoices(info ? info->voiceCount : 0);
    for (int i = 0; i < m_voices.size; ++i)
        if (m_voices.data[i]) m_voices.data[i]->InitializeSongInfo(info);
    PreparePorts(info);
    for (int i = 0; i < m_voices.size; ++i)
        if (m_voices.data[i]) m_voices.data[i]->PreparePorts(info);
    PrepareStream(info);
    for (int i = 0; i < m_voices.size; ++i)
        if (m_voices.data[i]) m_voices.data[i]->Reset();
}

bool VDSPNode::InitializeVoices(int)
{
    const int n = m_bPoly ? (m_songInfo ? m_songInfo->maxVoiceCount : 0) : 1;
    if (n != m_voices.size)
    {
        DeleteVoices();
        m_voices.init(n, nullptr);
        for (int i = 0; i < n; ++i) m_voices.data[i] = CreateVoice(i);
    }
    m_controlAdder.Initialize(32, GetControlInCount());
    return true;
}

void VDSPNode::SetPoly(bool requested)
{
    const int f = Flags();
    const bool poly = (requested && (f & 2)) || (!requested && !(f & 1));
    if (poly == m_bPoly) return;
    VDSPPortArray::SetPoly(poly);
    if (!m_songInfo) return;
    InitializeVoices(m_songInfo->voiceCount);
    InitializeSongInfo(m_songInfo, poly ? kNodePoly : kNodeMono);
}

void VDSPNode::PreparePorts(SongInfo*) {}
void VDSPNode::PrepareStream(SongInfo*) {}

void VDSPNode::Reset()
{
    for (int i = 0; i < m_voices.size; ++i)
        if (m_voices.data[i]) m_voices.data[i]->Reset();
}

VDSPNode::VDSPVoice* VDSPNode::GetVoice(int index) const { return m_voices.data[index]; }

void VDSPNode::ProcessBuffer(SongInfo* info, const VoiceInfo& voices)
{
    const int n = m_bPoly ? voices.count : 1;
    if (m_bControlAdd) ProcessControlAdd(info, voices);
    for (int k = 0; k < n; ++k)
    {
        const int index = voices.indices ? voices.indices[k] : 0;
        m_voices.data[index]->ProcessBuffer(info);
    }
}

void VDSPNode::ProcessControlAdd(SongInfo*, const VoiceInfo& voices)
{
    const int slots = m_controlAdder.slotsPerPort;
    const int ports = m_controlAdder.portCount;
    auto visit = [this, slots](int p, int v) {
        const int c = p * slots + v;
        const float* a = m_controlAdder.sourceA.data[c];
        const float* b = m_controlAdder.sourceB.data[c];
        m_controlAdder.sums.data[c] = (a ? *a : 0.0f) + (b ? *b : 0.0f);
    };
    for (int p = 0; p < ports; ++p)
    {
        if (m_bPoly && voices.count > 8)
            for (int v = 0; v < slots; ++v) visit(p, v);
        else if (m_bPoly)
            for (int k = 0; k < voices.count; ++k) visit(p, voices.indices[k]);
        else
            visit(p, 0);
    }
}

int VDSPNode::Flags() const { return 3; }

const VString& VDSPNode::GetDisplayName() const { return m_displayName; }

void VDSPNode::SetDisplayName(const VString& name) { m_displayName = name; }

void VDSPNode::SetDisplayNameFromDescriptorString()
{
    VFoundation::VStringTokenizer tokens(GetDescriptorString(), '/');
    SString token, last;
    while (tokens.HasMoreTokens() && tokens.GetNextToken(token)) last = token;
    SetDisplayName(VString(last));
}

const VString& VDSPNode::GetDisplayIdentifier() const { return m_displayIdentifier; }

void VDSPNode::SetDisplayIdentifier(const VString& identifier) { m_displayIdentifier = identifier; }

SongInfo* VDSPNode::GetSongInfo() const { return m_songInfo; }

bool VDSPNode::ImportFile(const char*) { return false; }

void VDSPNode::SetMidiInRoot(VMidiInRoot* root) { m_midiInRoot = root; }

VMidiInRoot* VDSPNode::GetMidiInRoot() const { return m_midiInRoot; }

bool VDSPNode::HasDisplayVisualisation() const { return false; }

bool VDSPNode::GetDisplayVisualisation(VArray2<float>&) { return false; }

void VDSPNode::SetNodeID(int id) { m_nodeID = id; }

int VDSPNode::GetNodeID() const { return m_nodeID; }

void VDSPNode::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode))
    {
        node.SetAttribute("poly", m_bPoly);
        VDSPPortArray::Serialize(node, mode);
        node.SetAttribute("display_name", m_displayName);
        node.SetAttribute("display_identifier", m_displayIdentifier);
        // Left out of the file when the id is the "none" value.
        node.SetStringAttribute("ID", SerializationNode::IntegerText(m_nodeID),
                                std::make_shared<const SString>("2147483647"));
        return;
    }

    // A node made from a tree has built no ports yet; one that has them keeps
    // them rather than getting a second set.
    if (GetControlInCount() + GetControlOutCount() + GetAudioInCount() + GetAudioOutCount() == 0) InitializePorts();
    m_bPoly = node.GetStringAttribute("poly") == "true";

    VDSPPortArray restored;
    restored.VDSPPortArray::Serialize(node, mode);

    for (int c = 0; c < restored.GetControlInCount(); ++c)
    {
        VDSPPortControlIn* source = restored.GetControlIn(c);
        if (!source || source->IsKindOfClass(VDSPPortControlInProxy::TheClass())) continue;
        const SString name(source->Name());
        if (VDSPPortControlIn* live = GetControlIn(c); live && live->GetHasEditableName()) live->SetName(name.CString());
        const VDSPPortID id = GetPortIDFromName(name.CString());
        if (id.type != kPortControlIn) continue;
        VDSPPortControlIn* target = GetControlIn(id.index);
        if (!target) continue;
        if (const char* text = source->GetValStr())
            target->SetValStr(text);
        else
        {
            target->SetValStr("");
            target->SetValueExtendMinMax(source->GetValue());
        }
        if (const char* text = source->GetMinStr())
            target->SetMinStr(text);
        else
        {
            target->SetMinStr("");
            target->SetMin(source->GetMin());
        }
        if (const char* text = source->GetMaxStr())
            target->SetMaxStr(text);
        else
        {
            target->SetMaxStr("");
            target->SetMax(source->GetMax());
        }
    }
    for (int i = 0; i < GetControlOutCount() && i < restored.GetControlOutCount(); ++i)
        if (GetControlOut(i) && GetControlOut(i)->GetHasEditableName() && restored.GetControlOut(i))
            GetControlOut(i)->SetName(restored.GetControlOut(i)->Name());
    for (int i = 0; i < GetAudioInCount() && i < restored.GetAudioInCount(); ++i)
        if (GetAudioIn(i) && GetAudioIn(i)->GetHasEditableName() && restored.GetAudioIn(i))
            GetAudioIn(i)->SetName(restored.GetAudioIn(i)->Name());
    for (int i = 0; i < GetAudioOutCount() && i < restored.GetAudioOutCount(); ++i)
        if (GetAudioOut(i) && GetAudioOut(i)->GetHasEditableName() && restored.GetAudioOut(i))
            GetAudioOut(i)->SetName(restored.GetAudioOut(i)->Name());

    SString text;
    if (node.GetAttributeAsStringIfExists("display_name", text)) m_displayName = text;
    if (node.GetAttributeAsStringIfExists("display_identifier", text)) m_displayIdentifier = text;
}

} // namespace VDSP
