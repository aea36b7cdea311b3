/*
 * Runs a processing node as a set of voices that share its ports: one voice in mono, the song's
 * maximum number in poly. InitializePorts builds the ports from descriptor tables and has to come
 * before InitializeSongInfo, which creates the voices and sizes their pointer tables by the port
 * counts. ProcessBuffer then runs the requested voices for each block, after summing the
 * control-add table if that is on. Serialize loads stored ports into a scratch array and carries
 * their settings over to the live ports.
 */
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
// Control-add table

void ControlPortAdder::Initialize(int slots, int ports)
{
    // Cells are laid out port by port, with voice v of port p at p * slots + v: given 32 slots,
    // port 2 and voice 5 meet in cell 69. Sources start as null, so they have to be connected
    // after this call.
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

// Has to run again when the ports or the block length change, since the pointers and sizes taken
// here stay fixed until the next call. Without a node all counts are 0.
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
    // The outputs point into m_controlOutValues, so that array must have its final size before
    // this loop.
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
        // The slots become null but the array keeps its size. InitializeVoices refills it only
        // when the count differs, so deleting the voices elsewhere with an unchanged count would
        // leave null slots for ProcessBuffer to dereference.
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
    // Voices are not copied: this node readies its own, wired to its own ports. Only the SongInfo
    // pointer is shared.
    if (m_songInfo) InitializeSongInfo(m_songInfo, m_bPoly ? kNodePoly : kNodeMono);
    return *this;
}

void VDSPNode::GetPortDescriptors(const char* const*& controlIns, const char* const*& controlOuts,
                                  const char* const*& audioIns, const char* const*& audioOuts)
{
    // Null means no ports of that kind. A table that is given must end with a null entry, where
    // InitializePorts stops.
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
        // Because empty fields vanish, later ones move up: "Gain::1" yields "Gain" and "1", so a
        // middle field can't be left blank.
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
        // Pads short descriptors with empty strings so that f[1] to f[4] exist, and drops fields
        // past the fifth. An empty converter name yields a null converter.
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
    // Both members are set first because InitializeVoices reads them and ignores its argument.
    m_songInfo = info;
    m_bPoly = type == kNodePoly;
    InitializeVoices(info ? info->voiceCount : 0);
    for (int i = 0; i < m_voices.size; ++i)
        if (m_voices.data[i]) m_voices.data[i]->InitializeSongInfo(info);
    // Each voice has already run its own PrepareStream, at the end of its InitializeSongInfo.
    // Reset comes last so that the voices start from the fully prepared state.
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
    // Voices are kept when the count is unchanged and all replaced otherwise: going from 16 poly
    // voices to mono deletes 16 and makes one.
    if (n != m_voices.size)
    {
        DeleteVoices();
        m_voices.init(n, nullptr);
        for (int i = 0; i < n; ++i) m_voices.data[i] = CreateVoice(i);
    }
    // Runs even when the voices are kept, so control-add sources need connecting again. Voice
    // indices have to stay below 32, or a cell would fall into the next port's row.
    m_controlAdder.Initialize(32, GetControlInCount());
    return true;
}

void VDSPNode::SetPoly(bool requested)
{
    const int f = Flags();
    // Bit 2 permits poly and bit 1 permits mono. With flags 3 the result follows the request; with
    // 1 it is mono and with 2 poly, whatever was requested.
    const bool poly = (requested && (f & 2)) || (!requested && !(f & 1));
    // Going on with an unchanged mode would reset the voices for nothing.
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
    // Mono runs a single pass whatever voices.count says. A null index list selects voice 0.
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
        // Above 8 voices the whole row of slots is summed without the index list, so sources
        // connected for idle voices are read too and must still be valid. Up to 8, only the listed
        // voices are visited, and indices must not be null.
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
    // Keeps the last part of the path: "Filter/Ladder" gives "Ladder".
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
    // Changes only the flag and makes no voices; any text but "true" means mono.
    m_bPoly = node.GetStringAttribute("poly") == "true";

    // The scratch array leaves the live ports, built with their converters, in place; only names,
    // values and limits are carried over.
    VDSPPortArray restored;
    restored.VDSPPortArray::Serialize(node, mode);

    for (int c = 0; c < restored.GetControlInCount(); ++c)
    {
        VDSPPortControlIn* source = restored.GetControlIn(c);
        if (!source || source->IsKindOfClass(VDSPPortControlInProxy::TheClass())) continue;
        const SString name(source->Name());
        // The rename has to precede the lookup: a live port with an editable name takes the stored
        // name at the same index, so that GetPortIDFromName can find it. A stored name that leads
        // to no control input is skipped.
        if (VDSPPortControlIn* live = GetControlIn(c); live && live->GetHasEditableName()) live->SetName(name.CString());
        const VDSPPortID id = GetPortIDFromName(name.CString());
        if (id.type != kPortControlIn) continue;
        VDSPPortControlIn* target = GetControlIn(id.index);
        if (!target) continue;
        // A stored text takes precedence over the number. Without one, the live port's text is
        // cleared before the number is set, so the old text does not stay beside the new value.
        // The limits below follow the same pattern and come after the value.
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
    // For these ports only editable names are restored, matched by index; each loop stops at the
    // shorter list, so surplus ports on either side are left alone.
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
    // An absent attribute leaves the current name as it is.
    if (node.GetAttributeAsStringIfExists("display_name", text)) m_displayName = text;
    if (node.GetAttributeAsStringIfExists("display_identifier", text)) m_displayIdentifier = text;
}

} // namespace VDSP
