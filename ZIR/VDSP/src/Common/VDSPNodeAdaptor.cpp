/*
 * Runs an effect slot made of one node for both channels or one node per channel. SetEffect
 * installs the nodes and prepares them as mono nodes, after which the block methods point voice 0
 * of a node at the caller's buffers and process it. Missing inputs are replaced by the stream
 * record's silent buffer. Parameter writes go to both nodes, while reads come from the first, so
 * the two stay in step as long as changes go through SetParameter.
 */
#include "VDSPNodeAdaptor.h"

namespace VDSP {

// An index of -1 marks the record as empty. The value field keeps its old content, so it has
// meaning only once parameterIndex is set.
void SParameterInfo::Initialize()
{
    name.SetText("");
    text.SetText("");
    parameterIndex = -1;
    flag = false;
}

V_IMPLEMENT_CLASS(VDSPNodeAdaptor, VObject)

VDSPNodeAdaptor::VDSPNodeAdaptor(VClass* cls) : VObject(cls ? cls : VDSPNodeAdaptor::TheClass()) {}

VDSPNodeAdaptor::~VDSPNodeAdaptor() = default;

namespace {

// InitializeSongInfo comes first, then PrepareStream with the same record. A null node is skipped,
// which lets callers pass an absent second node.
void SetUpMono(VDSPNode* node, SongInfo* info)
{
    if (!node) return;
    node->InitializeSongInfo(info, VDSPNode::kNodeMono);
    node->PrepareStream(info);
}

// Returns null for an absent node or one without voices. The block methods then skip that node and
// leave its output buffer unwritten.
VDSPNode::VDSPVoice* Voice0(VDSPNode* node)
{
    if (!node || node->GetVoiceCount() < 1) return nullptr;
    return node->GetVoice(0);
}

// The silent buffer stands in for a whole block, so it must be at least as long as the current
// block.
inline const float* OrSilence(const float* p, const SongInfo* info) { return p ? p : info->silentBuffer; }

} // namespace

void VDSPNodeAdaptor::SetEffect(VObjectRef<VDSPNode>& first, VObjectRef<VDSPNode>& second,
                                VObjectRef<VDSPNode>& previousFirst, VObjectRef<VDSPNode>& previousSecond,
                                SongInfo* info)
{
    // Taken first: the caller may pass the same references in and out.
    VObjectRef<VDSPNode> newFirst = first;
    VObjectRef<VDSPNode> newSecond = second;
    // The old nodes are handed out before the members are overwritten. If first and previousFirst
    // are the same reference, the result is a plain exchange: the caller ends with the old node
    // and the slot with the new one.
    previousFirst = m_first;
    previousSecond = m_second;
    m_first = newFirst;
    m_second = newSecond;
    SetUpMono(m_first.get(), info);
    SetUpMono(m_second.get(), info);
}

void VDSPNodeAdaptor::InitializeSongInfo(SongInfo* info)
{
    SetUpMono(m_first.get(), info);
    SetUpMono(m_second.get(), info);
}

// The local references keep this adaptor's nodes alive during the exchange. No set-up runs, so
// each node keeps the stream record it was last given.
void VDSPNodeAdaptor::SwapNodes(VDSPNodeAdaptor& other)
{
    VFoundation::VObjectRef<VDSPNode> first = m_first;
    VFoundation::VObjectRef<VDSPNode> second = m_second;
    m_first = other.m_first;
    m_second = other.m_second;
    other.m_first = first;
    other.m_second = second;
}

// Any non-zero value selects the second node, which is empty for a one-node effect.
VObjectRef<VDSPNode> VDSPNodeAdaptor::GetNode(int which) const { return which != 0 ? m_second : m_first; }

void VDSPNodeAdaptor::Reset()
{
    for (VDSPNode* node : {m_first.get(), m_second.get()})
    {
        if (!node) continue;
        node->Reset();
        // Voice 0 is reset explicitly because it is the voice the block methods run.
        if (VDSPNode::VDSPVoice* voice = Voice0(node)) voice->Reset();
    }
}

// Sums over both nodes, so one four-input node and a pair of two-input nodes both give 4.
int VDSPNodeAdaptor::CountAudioInputs() const
{
    int count = m_first ? m_first->GetAudioInCount() : 0;
    if (m_second) count += m_second->GetAudioInCount();
    return count;
}

void VDSPNodeAdaptor::ProcessStereo(const float* const* in, float* const* out, SongInfo* info)
{
    if (!m_first) return;
    if (CountAudioInputs() == 4)
    {
        // The main pair is repeated as the second pair. With two two-input nodes, the first then
        // hears in[0] on both inputs and the second hears in[1] on both.
        const float* four[4] = {in[0], in[1], in[0], in[1]};
        Process42(four, out, info);
    }
    else
        Process22(in, out, info);
}

// Inputs 0 and 1 are the main channels, and 2 and 3 their sidechains. Two nodes therefore take 0
// with 2 and 1 with 3, each writing one output.
void VDSPNodeAdaptor::Process42(const float* const* in, float* const* out, SongInfo* info)
{
    VDSPNode* first = m_first.get();
    if (!first) return;
    if (VDSPNode* second = m_second.get())
    {
        if (VDSPNode::VDSPVoice* voice = Voice0(first))
        {
            voice->SetAudioIn(0, OrSilence(in[0], info));
            voice->SetAudioIn(1, OrSilence(in[2], info));
            voice->SetAudioOut(0, out[0]);
            voice->ProcessBuffer(info);
        }
        if (VDSPNode::VDSPVoice* voice = Voice0(second))
        {
            voice->SetAudioIn(0, OrSilence(in[1], info));
            voice->SetAudioIn(1, OrSilence(in[3], info));
            voice->SetAudioOut(0, out[1]);
            voice->ProcessBuffer(info);
        }
        return;
    }
    if (VDSPNode::VDSPVoice* voice = Voice0(first))
    {
        // A single node must have four audio inputs here, since the setters do not check the
        // index.
        for (int k = 0; k < 4; ++k) voice->SetAudioIn(k, OrSilence(in[k], info));
        voice->SetAudioOut(0, out[0]);
        voice->SetAudioOut(1, out[1]);
        voice->ProcessBuffer(info);
    }
}

void VDSPNodeAdaptor::Process22(const float* const* in, float* const* out, SongInfo* info)
{
    VDSPNode* first = m_first.get();
    if (!first) return;
    if (VDSPNode* second = m_second.get())
    {
        if (VDSPNode::VDSPVoice* voice = Voice0(first))
        {
            voice->SetAudioIn(0, OrSilence(in[0], info));
            voice->SetAudioOut(0, out[0]);
            voice->ProcessBuffer(info);
        }
        if (VDSPNode::VDSPVoice* voice = Voice0(second))
        {
            voice->SetAudioIn(0, OrSilence(in[1], info));
            voice->SetAudioOut(0, out[1]);
            voice->ProcessBuffer(info);
        }
        return;
    }
    // A lone node handles both channels, so it needs at least two audio inputs and two outputs.
    if (VDSPNode::VDSPVoice* voice = Voice0(first))
    {
        voice->SetAudioIn(0, OrSilence(in[0], info));
        voice->SetAudioIn(1, OrSilence(in[1], info));
        voice->SetAudioOut(0, out[0]);
        voice->SetAudioOut(1, out[1]);
        voice->ProcessBuffer(info);
    }
}

void VDSPNodeAdaptor::ProcessMono(const float* const* in, float* const* out, SongInfo* info)
{
    VDSPNode* first = m_first.get();
    VDSPNode::VDSPVoice* voice = Voice0(first);
    if (!voice) return;
    const float* input = OrSilence(in[0], info);
    voice->SetAudioIn(0, input);
    // True only when the first node has both inputs to itself, and then both get the same signal.
    // With two two-input nodes the total is 4, so input 1 gets silence instead.
    const bool pair = CountAudioInputs() == 2 && first->GetAudioInCount() == 2;
    if (pair) voice->SetAudioIn(1, input);
    // The other inputs (a four-input node's second channel and sidechain) hear
    // silence, never a pointer left from an earlier stereo block.
    for (int k = pair ? 2 : 1; k < first->GetAudioInCount(); ++k) voice->SetAudioIn(k, OrSilence(nullptr, info));
    voice->SetAudioOut(0, out[0]);
    voice->ProcessBuffer(info);
}

// --- parameters

void VDSPNodeAdaptor::SetParameter(int index, float value01)
{
    // The value is written to both nodes so that the two channels keep the same setting.
    if (!m_first) return;
    if (VDSPPortControlIn* port = m_first->GetControlIn(index)) port->SetValue01(value01);
    if (m_second)
        if (VDSPPortControlIn* port = m_second->GetControlIn(index)) port->SetValue01(value01);
}

float VDSPNodeAdaptor::GetParameter(int index) const
{
    const VDSPPortControlIn* port = m_first ? m_first->GetControlIn(index) : nullptr;
    return port ? port->GetValue01() : 0.0f;
}

// Reads the port's own value, not the normalised one, and truncates it, so 2.9 gives 2.
int VDSPNodeAdaptor::GetEnumParameter(int index) const
{
    const VDSPPortControlIn* port = m_first ? m_first->GetControlIn(index) : nullptr;
    return port ? static_cast<int>(port->GetValue()) : 0;
}

void VDSPNodeAdaptor::GetParameterInformationForSpecifiedValue(int index, SParameterInfo& info, float value01) const
{
    info.Initialize();
    const VDSPPortControlIn* port = m_first ? m_first->GetControlIn(index) : nullptr;
    if (!port) return;
    info.parameterIndex = index;
    info.value = value01;
    info.name.SetText(port->Name());
    // Formats the value passed in, not the port's current one, and leaves the port unchanged. The
    // limit of 63 keeps one byte of the array spare.
    char text[64];
    port->ConvertToText01(value01, text, 63);
    info.text.SetText(text);
}

float VDSPNodeAdaptor::ConvertStringToParameterValue01(int index, const char* text) const
{
    const VDSPPortControlIn* port = m_first ? m_first->GetControlIn(index) : nullptr;
    return port ? port->ConvertFromText01(text) : 0.0f;
}

float VDSPNodeAdaptor::GetOutParameter(int index) const
{
    // The index is checked against the node's ports and again against the voice's pointer table
    // before the pointer is read. A null pointer also reads as 0.
    if (!m_first || index < 0 || index >= m_first->GetControlOutCount()) return 0.0f;
    const VDSPNode::VDSPVoice* voice = Voice0(m_first.get());
    if (!voice || index >= voice->GetControlOutCount()) return 0.0f;
    const float* value = voice->GetControlOutPtr(index);
    return value ? *value : 0.0f;
}

} // namespace VDSP
