/*
 * Keeps one output location in an atomic and saves, restores, copies, swaps or resets it. Each
 * change is followed by MixingPartEdited, so an owner that overrides the hook learns of it after
 * the new value is stored.
 */
#include "AudioOutputObject.h"

#include "SerializationNode.h"

using VFoundation::SerializationNode;
using VFoundation::SString;

namespace {
// Relaxed order is enough for the location's own value, but it publishes no other data to a
// reader.
constexpr auto kRelaxed = std::memory_order_relaxed;
}

AudioOutputObject::AudioOutputObject() noexcept : m_outputLocation(AudioOutputs::kParent) {}

AudioOutputObject::~AudioOutputObject() = default;

void AudioOutputObject::SetOutputLocation(AudioOutputs::EAudioOutputs location) noexcept
{
    m_outputLocation.store(location, kRelaxed);
    MixingPartEdited();
}

void AudioOutputObject::SerializeOutputState(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    const SString name(kOutputLocationAttributeName);
    if (VFoundation::IsStoring(mode))
    {
        node.SetAttribute(name, AudioOutputs::GetNameOfOutputLocation(GetOutputLocation(), false),
                          AudioOutputs::GetNameOfOutputLocation(AudioOutputs::kParent, false).CString());
        return;
    }
    // The restore flag is read from the topmost node, whatever the depth of this one. Without the
    // attribute the restore goes ahead; any text but exactly "true", even "True", leaves the
    // location and skips the hook.
    const SerializationNode* root = &node;
    while (const SerializationNode* parent = root->GetParentNode()) root = parent;
    SString restore;
    if (root->GetAttributeAsStringIfExists(SString(kRestoreOutputsAttributeName), restore) &&
        restore.StdString() != "true")
        return;
    SString text;
    const AudioOutputs::EAudioOutputs location = node.GetAttributeAsStringIfExists(name, text)
                                                     ? AudioOutputs::GetOutputLocationForName(text, false)
                                                     : AudioOutputs::kParent;
    SetOutputLocation(location);
}

void AudioOutputObject::CopyOutputsFrom(const AudioOutputObject& other) noexcept
{
    m_outputLocation.store(other.m_outputLocation.load(kRelaxed), kRelaxed);
    MixingPartEdited();
}

void AudioOutputObject::SwapOutputsWith(AudioOutputObject& other) noexcept
{
    if (&other == this) return;
    // The exchange puts this location into other and returns the old one for this object. The pair
    // does not change in one step: swapping A and B, a reader may briefly see A in both.
    m_outputLocation.store(other.m_outputLocation.exchange(m_outputLocation.load(kRelaxed), kRelaxed), kRelaxed);
    MixingPartEdited();
    other.MixingPartEdited();
}

void AudioOutputObject::ResetOutputState() noexcept
{
    m_outputLocation.store(AudioOutputs::kParent, kRelaxed);
    MixingPartEdited();
}
