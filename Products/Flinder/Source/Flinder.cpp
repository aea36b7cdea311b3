/*
 * Passes a stereo input through unchanged and hands the same samples to the exchange library's
 * producer, from which connected consumers read. The constructor creates the editor and connects
 * to the library; the destructor takes both down in that order. Each audio block is copied to the
 * outputs, then pushed, with a resync before the push when the transport has just started. The
 * producer's name is the only state saved: getChunk writes it as an attribute of a small XML text,
 * and setChunk reads it back and renames the producer.
 */
#include "Flinder.h"

#include "Editor.h"
#include "SerializationNode.h"
#include "VXMLFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

using VFoundation::SerializationNode;
using VFoundation::SString;

V_IMPLEMENT_CLASS_RECORD(Flinder, SynthBase, "Flinder")
V_IMPLEMENT_CLASS_NO_FACTORY(Flinder)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(Flinder)

namespace {

// VST 2 names: at most 24 characters.
constexpr int kNameSize = 25;

bool FillPin(VstPinProperties* properties, const char* label, const char* shortLabel)
{
    // Cleared first, so the fields not set below and the bytes after a short text are zero.
    std::memset(properties, 0, sizeof(*properties));
    AudioEffectX::CopyText(properties->label, label, static_cast<int>(sizeof(properties->label)));
    AudioEffectX::CopyText(properties->shortLabel, shortLabel, static_cast<int>(sizeof(properties->shortLabel)));
    properties->flags = kVstPinIsActive | kVstPinIsStereo;
    properties->arrangementType = 1; // stereo
    return true;
}

} // namespace

Flinder::Flinder(audioMasterCallback audioMaster) : SynthBase(audioMaster, 0, 0, TheClass())
{
    setNumInputs(2);
    setNumOutputs(2);
    canProcessReplacing(true);
    programsAreChunks(true);
    setUniqueID(FourCC("QVFL"));
    isSynth(false);
    hasEditor(true);
    m_flinderEditor = new Editor(this); // attaches itself
    // The plug-in's own reference, given back by the Release in the destructor.
    m_flinderEditor->Retain();
    // A failure is only printed and construction goes on: the plug-in still loads, and the editor
    // shows its missing-library text when it builds its controls.
    if (!ConnectToCDVL(GetConduvelLibraryPath()))
        std::fprintf(stderr, "Cdv failed to connect - %s\n", GetErrorText().CString());
}

Flinder::~Flinder()
{
    if (m_flinderEditor)
    {
        // The editor goes before the library, because its tick and name box ask this object for
        // the connection count and the name. The base's pointer is cleared before the Release, so
        // it does not outlast the reference.
        m_flinderEditor->ShutdownEditor();
        setEditor(nullptr);
        m_flinderEditor->Release();
        m_flinderEditor = nullptr;
    }
    DisconnectFromCDVL();
    m_chunk.reset();
}

void Flinder::processReplacing(float** inputs, float** outputs, int32_t sampleFrames) noexcept
{
    SynthBase::processReplacing(inputs, outputs, sampleFrames);
    if (sampleFrames <= 0 || !inputs || !outputs || !inputs[0] || !inputs[1]) return;
    const size_t bytes = static_cast<size_t>(sampleFrames) * sizeof(float);
    // A host that processes in place hands the same buffers: nothing to copy.
    for (int channel = 0; channel < 2; ++channel)
        if (outputs[channel] && outputs[channel] != inputs[channel])
            std::memmove(outputs[channel], inputs[channel], bytes);

    const VstTimeInfo* info = getTimeInfo(kTimeInfoRequest);
    constexpr int32_t kStarted = kVstTransportChanged | kVstTransportPlaying;
    // Both flags have to be set: a stop reports a change without playing, and steady playback
    // reports playing without a change. The resync comes before the push so that this block is the
    // first one consumers get; after the push it would drop the block.
    if (info && (info->flags & kStarted) == kStarted) ResyncConsumers();
    PushSamples(inputs[0], inputs[1], sampleFrames);
}

void Flinder::process(float** inputs, float** outputs, int32_t sampleFrames) noexcept
{
    SynthBase::process(inputs, outputs, sampleFrames);
    processReplacing(inputs, outputs, sampleFrames);
}

// The base gets every value, the producer only positive ones: -1 cast to unsigned would arrive as
// 4294967295.
void Flinder::setBlockSize(int32_t blockSize)
{
    AudioEffectX::setBlockSize(blockSize);
    // A size the library would read as huge resets every producer.
    if (blockSize > 0) ConduvelProducerUser::SetBlockSize(static_cast<uint32_t>(blockSize));
}

void Flinder::setSampleRate(float sampleRate)
{
    AudioEffectX::setSampleRate(sampleRate);
}

void Flinder::resume()
{
    // A host may call resume twice in a row; suspending first makes each resume start from the
    // suspended state.
    suspend();
    SynthBase::resume();
}

bool Flinder::getEffectName(char* name)
{
    if (!name) return false;
    CopyText(name, kName, kNameSize);
    return true;
}

bool Flinder::getProductString(char* text)
{
    return getEffectName(text);
}

bool Flinder::getVendorString(char* text)
{
    if (!text) return false;
    CopyText(text, kVendor, kNameSize);
    return true;
}

bool Flinder::getInputProperties(int32_t index, VstPinProperties* properties)
{
    if (!properties || index < 0 || index > 1) return false;
    char label[64];
    std::snprintf(label, sizeof(label), "%s In", kName);
    // FillPin clears the whole structure, so it has to run before the short label is copied in
    // below.
    FillPin(properties, label, "");
    // The first 8 characters fill the short label; the zeroed byte after it
    // ends the text for hosts that read it as one.
    std::memcpy(properties->shortLabel, label, std::min(sizeof(properties->shortLabel), std::strlen(label)));
    return true;
}

bool Flinder::getOutputProperties(int32_t index, VstPinProperties* properties)
{
    if (!properties || index < 0 || index > 1) return false;
    return FillPin(properties, "Master", "Mst");
}

// The plug-in has no parameters; a host that asks anyway gets an empty text instead of whatever
// its buffer held.
void Flinder::getParameterName(int32_t, char* text)
{
    if (text) text[0] = '\0';
}

void Flinder::getParameterLabel(int32_t, char* label)
{
    if (label) label[0] = '\0';
}

void Flinder::getParameterDisplay(int32_t, char* text)
{
    if (text) text[0] = '\0';
}

bool Flinder::getParameterProperties(int32_t, VstParameterProperties* properties)
{
    if (properties) std::memset(properties, 0, sizeof(*properties));
    return false;
}

intptr_t Flinder::canDo(char* text)
{
    if (!text) return 0;
    if (std::strcmp(text, "conformsToWindowRules") == 0) return 1;
    // This query also has an effect: it tells the editor what kind of host it is in, and the
    // answer is a value of its own, not the usual 1.
    if (std::strcmp(text, SynthEditorBase::kViewAsConfigCanDo) == 0)
    {
        if (m_flinderEditor) m_flinderEditor->SetViewAsConfigHost(true);
        return static_cast<intptr_t>(SynthEditorBase::kViewAsConfigAnswer);
    }
    return 0;
}

// The host gets a pointer into m_chunk, which this object owns. The bytes last until the next
// getChunk or setChunk replaces them or the plug-in is destroyed. Without a producer the text is
// still written, just without the name.
int32_t Flinder::getChunk(void** data, bool)
{
    if (!data) return 0;
    // Straight to memory: the same bytes as the file form, and no file that
    // other instances or processes could share.
    SerializationNode root(SString("root"), SString(""), 1);
    char name[kNameBufferSize] = {};
    if (HasProducer() && GetName(name))
    {
        name[kNameBufferSize - 1] = '\0';
        root.SetAttribute(SString(kNameAttribute), SString(name));
    }
    std::string text;
    // The size is returned as a signed 32-bit number, so a longer text counts as a failure; 0 then
    // leaves the host's pointer and the previous chunk as they were.
    if (!VFoundation::VXMLFile::SaveToText(root, text) || text.empty() || text.size() > 0x7fffffffu) return 0;
    m_chunk = VFoundation::VObjectRef<VFoundation::VData>(new VFoundation::VData(text.data(), text.size()));
    *data = m_chunk->Bytes();
    return static_cast<int32_t>(text.size());
}

int32_t Flinder::setChunk(void* data, int32_t byteSize, bool)
{
    if (!data || byteSize <= 0) return 0;
    // A copy first: the host may hand back the bytes of our last getChunk.
    m_chunk = VFoundation::VObjectRef<VFoundation::VData>(
        new VFoundation::VData(data, static_cast<uint64_t>(byteSize)));
    // Text that cannot be parsed, or that has no name attribute, leaves the current name alone.
    // The full size is returned in each of these cases, so the result does not tell whether a name
    // was found.
    SerializationNode root(SString("root"), SString(""), 1);
    if (!VFoundation::VXMLFile::LoadFromText(reinterpret_cast<const char*>(m_chunk->Bytes()),
                                             static_cast<size_t>(byteSize), root))
        return byteSize;
    SString name;
    if (root.GetAttributeAsStringIfExists(SString(kNameAttribute), name)) SetName(name.CString(), true);
    return byteSize;
}
