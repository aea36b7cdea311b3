/*
 * Connects the reverb kit to the node framework through a table of function pointers. A node picks
 * up the current table when it is built, creates one kit instance for its model, and binds a text
 * converter per parameter to that instance. Its voices borrow the same instance: PrepareStream
 * brings the kit to known values, and ProcessBuffer sends on the values that moved before it
 * renders audio. The converters ask the kit for its texts and rescale the tone frequencies between
 * Hz and kHz.
 */
#include "VDSPDaviruz.h"

#include "FloatingPointRounding.h"

#include <atomic>
#include <cfenv>
#include <cmath>

namespace VDSP {

// ---------------------------------------------------------------------------
// Kit table

namespace {

// The entries are matched to the members of DaviruzKitCalls by position, so a change of order
// there must be repeated here.
constexpr DaviruzKitCalls kKit = {
    &DaviruzZOQ_Create,           &DaviruzZOQ_Destroy, &DaviruzZOQ_GetParameterCount, &DaviruzZOQ_SetParameter,
    &DaviruzZOQ_ChangeWaveInfo,   &DaviruzZOQ_Process, &DaviruzZOQ_GetParameterDisplay,
    &DaviruzZOQ_GetParameterDisplayForValue, &DaviruzZOQ_GetParameterValueForDisplay,
};

// Holds a pointer and no copy: a table set here must outlive the nodes built while it is current.
std::atomic<const DaviruzKitCalls*> s_calls{&kKit};

} // namespace

const DaviruzKitCalls& DaviruzKit() { return kKit; }

void SetDaviruzKitCalls(const DaviruzKitCalls* calls) { s_calls.store(calls ? calls : &kKit); }

// ---------------------------------------------------------------------------
// Converter

V_IMPLEMENT_CLASS(VDaviruzConvertParam, VDSPPortConvert)

VDaviruzConvertParam::VDaviruzConvertParam(VClass* cls) : VDSPPortConvert(cls ? cls : VDaviruzConvertParam::TheClass())
{
}

VDaviruzConvertParam::~VDaviruzConvertParam() = default;

// The handle is borrowed. The node that made it destroys it.
void VDaviruzConvertParam::Bind(const DaviruzKitCalls* kit, DaviruzZOQ_Handle handle, int index)
{
    m_kit = kit;
    m_handle = handle;
    m_index = index;
}

const char* VDaviruzConvertParam::GetTypeName() const { return "VST Param"; }

const char* VDaviruzConvertParam::GetTypeDescription() const { return "(units)"; }

namespace {

// The number a kit text holds, when the whole text is one number (blanks
// around it allowed).
bool ReadWholeNumber(const char* text, double& value)
{
    const char* end = nullptr;
    value = ParseLeadingNumber(text, &end);
    // An end equal to the start means that no digits were read.
    if (!end || end == text) return false;
    while (*end == ' ' || *end == '\t') ++end;
    // "12 " passes, while "12 x" and an infinite value are refused.
    return *end == '\0' && std::isfinite(value);
}

void WriteKiloHertz(double kHz, char* buffer, int size)
{
    char number[48];
    f2s(number, sizeof number, kHz, 2, false);
    StringFixed<64> text(number);
    text.Append(" kHz");
    text.CopyTo(buffer, size);
}

} // namespace

// The unit text after the number is ignored; the index alone decides the scaling. For the low tone
// 0.5 scales to 500, which is above 6, so the kit gets 500; 0.005 would scale to 5 and goes in
// unscaled.
float VDaviruzConvertParam::ConvertFromText(const char* text, float, ConvertType) const
{
    if (!m_kit || !m_handle) return 0.0f;
    const char* end = nullptr;
    double number = ParseLeadingNumber(text, &end);
    if (!end || end == text) return 0.0f;
    // Back from kHz to the kit's Hz, as ConvertToText came.
    if (m_index == VDSPDaviruzBase::kHigh || (m_index == VDSPDaviruzBase::kLow && number * 1000.0 > 6.0))
        number *= 1000.0;
    return m_kit->getParameterValueForDisplay(m_handle, m_index, number);
}

void VDaviruzConvertParam::ConvertToText(float value, char* buffer, int size, float, ConvertType) const
{
    if (!buffer || size < 1) return;
    // Ends the text first, so the return without a kit instance leaves an empty string and not old
    // buffer content.
    buffer[0] = '\0';
    if (!m_kit || !m_handle) return;
    char kitText[64] = {};
    m_kit->getParameterDisplayForValue(m_handle, m_index, value, kitText, sizeof kitText);
    // Guarantees an end even if the kit filled all 64 bytes.
    kitText[sizeof kitText - 1] = '\0';

    double v = 0.0;
    switch (m_index)
    {
    case VDSPDaviruzBase::kTime:
    case VDSPDaviruzBase::kPredelay: {
        StringFixed<64> text(kitText);
        text.Append(" s");
        text.CopyTo(buffer, size);
        return;
    }
    case VDSPDaviruzBase::kLow:
        // A text that is no plain number leaves the switch and is copied as it stands. A kit
        // number of 250 becomes 0.25 kHz, while 6 stays 6 kHz.
        if (!ReadWholeNumber(kitText, v)) break;
        // Up to 6 the kit's number is taken as kHz already.
        WriteKiloHertz(v > 6.0 ? v * 0.001 : v, buffer, size);
        return;
    case VDSPDaviruzBase::kHigh:
        if (!ReadWholeNumber(kitText, v)) break;
        WriteKiloHertz(v * 0.001, buffer, size);
        return;
    default: break;
    }
    StringFixed<64>(kitText).CopyTo(buffer, size);
}

// ---------------------------------------------------------------------------
// Node

V_IMPLEMENT_CLASS(VDSPDaviruzBase, VDSPNode)
V_IMPLEMENT_CLASS(VDSPDaviruzHall, VDSPDaviruzBase)
V_IMPLEMENT_CLASS(VDSPDaviruzPlate, VDSPDaviruzBase)
V_IMPLEMENT_CLASS(VDSPDaviruzRoom, VDSPDaviruzBase)
V_IMPLEMENT_CLASS(VDSPDaviruzInverse, VDSPDaviruzBase)

VDSPDaviruzBase::VDSPDaviruzBase(VClass* cls) : VDSPDaviruzBase(-1, cls ? cls : VDSPDaviruzBase::TheClass()) {}

// The table is loaded once and kept, so create, process and destroy go through the same one even
// if another is set later. The converters are made here because InitializePorts hands them to the
// ports. With a negative model they are bound to a null handle and answer with 0 or an empty text.
VDSPDaviruzBase::VDSPDaviruzBase(int model, VClass* cls)
    : VDSPNodeTmpl<VDSPDaviruzBase>(cls), m_kit(s_calls.load()), m_model(model)
{
    if (model >= 0) m_handle = m_kit->create(model);
    for (int i = 0; i < kPortCount; ++i)
    {
        m_converters[i] = VFoundation::MakeRef<VDaviruzConvertParam>();
        m_converters[i]->Bind(m_kit, m_handle, i);
    }
}

VDSPDaviruzBase::~VDSPDaviruzBase()
{
    // The voices hold the handle too: they go first.
    DeleteVoices();
    if (m_handle) m_kit->destroy(m_handle);
}

// The base assignment brings over the ports; this node's handle, model and converters stay its
// own. The four ports with kit texts are then pointed back at these converters, or they would ask
// the other node's kit instance. The remaining ports use the shared percentage converter and need
// no change.
VDSPDaviruzBase& VDSPDaviruzBase::operator=(const VDSPDaviruzBase& other)
{
    if (this == &other) return *this;
    VDSPNode::operator=(other);
    // The copied ports point at the other node's converters.
    for (int i : {kTime, kPredelay, kLow, kHigh})
        if (VDSPPortControlIn* port = GetControlIn(i)) port->SetConvert(m_converters[i].get());
    return *this;
}

void VDSPDaviruzBase::InitializePorts()
{
    VDSPPortConvert* percentage = sc_percentage.get();
    auto add = [this](int index, const char* name, float value, float min, VDSPPortConvert* convert) {
        AddPort(index, MakeRef<VDSPPortControlIn>(name, value, min, 1.0f, convert, nullptr, false));
    };
    add(kMix, "Mix", 0.5f, 0.0f, percentage);
    // The minimum of 0.001 keeps this port above zero, unlike the others.
    add(kTime, "Time", 0.5f, 0.001f, m_converters[kTime].get());
    add(kPredelay, "Predelay", 0.0f, 0.0f, m_converters[kPredelay].get());
    add(kDiffusion, "Diffusion", 0.15f, 0.0f, percentage);
    add(kLow, "Low", 0.5f, 0.0f, m_converters[kLow].get());
    add(kHigh, "High", 0.5f, 0.0f, m_converters[kHigh].get());
    add(kSize, "Size", 0.5f, 0.0f, percentage);
    add(kSpread, "Spread", 0.5f, 0.0f, percentage);
    add(kShape, "Shape", 0.5f, 0.0f, percentage);
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

void VDSPDaviruzBase::Voice::PrepareStream(SongInfo* info)
{
    VDSPDaviruzBase* node = GetNode();
    m_kit = node->m_kit;
    m_handle = node->m_handle;
    m_count = 0;
    if (!m_handle) return;
    const int count = m_kit->getParameterCount(m_handle);
    // The kit's count is held to 0..9, since m_values has one slot per port.
    m_count = count < 0 ? 0 : (count > kPortCount ? kPortCount : count);
    for (int i = 0; i < m_count; ++i)
    {
        // m_values must mirror what the kit holds, because ProcessBuffer sends differences alone.
        // Diffusion, for example, starts at 0.5 here, so its port default of 0.15 is sent with the
        // first block.
        m_values[i] = i == kPredelay ? 0.0f : 0.5f;
        m_kit->setParameter(m_handle, i, m_values[i]);
    }
    if (info) m_kit->changeWaveInfo(m_handle, info->overSampleRate, 2, 2);
}

void VDSPDaviruzBase::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    // Round to nearest inside the call; the caller's environment on every way out.
    ScopedRoundingToNearest rounding;
    if (!info || !m_handle) return;
    const int ports = GetControlInCount();
    for (int i = 0; i < m_count && i < ports; ++i)
    {
        const float* port = GetControlInPtr(i);
        if (!port) continue;
        const float v = *port;
        // A NaN fails this comparison, so it reaches neither the kit nor m_values.
        if (std::fabs(m_values[i] - v) >= 1e-6f)
        {
            m_values[i] = v;
            m_kit->setParameter(m_handle, i, v);
        }
    }
    // Checked after the parameters, which therefore reach the kit even when the audio ports are
    // incomplete.
    if (GetAudioInCount() < 2 || GetAudioOutCount() < 2) return;
    const float* inputs[2] = {GetAudioInPtr(0), GetAudioInPtr(1)};
    float* outputs[2] = {GetAudioOutPtr(0), GetAudioOutPtr(1)};
    if (!inputs[0] || !inputs[1] || !outputs[0] || !outputs[1]) return;
    m_kit->process(m_handle, outputs, inputs, info->blockLength);
}

} // namespace VDSP
