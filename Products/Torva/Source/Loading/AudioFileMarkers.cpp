/*
 * Keeps a region of frames as start, end and length, and lets it be set, copied, swapped, compared
 * and serialized. Initialize is the one place where the length is derived from the two ends, and
 * both setters finish there. Copy, swap and restore carry the length over as a value of its own.
 * The fields are stored one after another, not as a unit, so a reader on another thread can meet a
 * new start beside the old length.
 */
#include "AudioFileMarkers.h"

#include "AudioFile.h"
#include "NodeValues.h"
#include "RelaxedCell.h"
#include "SerializationNode.h"

#include <algorithm>

using VFoundation::SerializationNode;
using VFoundation::SString;

V_IMPLEMENT_CLASS(AudioFileMarkers, VFoundation::VObject)

AudioFileMarkers::AudioFileMarkers() noexcept : VObject(TheClass()) {}

AudioFileMarkers::AudioFileMarkers(uint32_t start, uint32_t end) noexcept : VObject(TheClass())
{
    Initialize(start, end);
}

AudioFileMarkers::AudioFileMarkers(const AudioFile* file) noexcept : VObject(TheClass())
{
    // A null file leaves the in-class zeros, an empty region.
    if (file) Initialize(0, file->GetNumberOfFrames());
}

AudioFileMarkers::AudioFileMarkers(const AudioFileMarkers& other) noexcept : VObject(TheClass())
{
    *this = other;
}

AudioFileMarkers& AudioFileMarkers::operator=(const AudioFileMarkers& other) noexcept
{
    if (&other == this) return *this;
    StoreRelaxed(m_start, other.GetStartSample());
    StoreRelaxed(m_end, other.GetEndSample());
    StoreRelaxed(m_length, other.GetSampleLength());
    return *this;
}

AudioFileMarkers::~AudioFileMarkers() = default;

void AudioFileMarkers::Initialize(uint32_t start, uint32_t end) noexcept
{
    StoreRelaxed(m_start, start);
    StoreRelaxed(m_end, end);
    // Unsigned arithmetic: 100 to 500 gives 400, but a start beyond the end would wrap to a huge
    // length, which is why both setters clamp before calling this.
    StoreRelaxed(m_length, end - start);
}

void AudioFileMarkers::SetStartSample(uint32_t start) noexcept
{
    const uint32_t end = GetEndSample();
    // Held to the current end: in a region of 100 to 500, a start of 700 becomes 500 and the
    // length 0.
    Initialize(std::min(start, end), end);
}

void AudioFileMarkers::SetEndSample(uint32_t end) noexcept
{
    const uint32_t start = GetStartSample();
    Initialize(start, std::max(end, start));
}

uint32_t AudioFileMarkers::GetStartSample() const noexcept
{
    return LoadRelaxed(m_start);
}

uint32_t AudioFileMarkers::GetEndSample() const noexcept
{
    return LoadRelaxed(m_end);
}

uint32_t AudioFileMarkers::GetSampleLength() const noexcept
{
    return LoadRelaxed(m_length);
}

bool AudioFileMarkers::operator==(const AudioFileMarkers& other) const noexcept
{
    return &other == this || (GetStartSample() == other.GetStartSample() && GetEndSample() == other.GetEndSample());
}

void AudioFileMarkers::SwapWith(AudioFileMarkers& other) noexcept
{
    if (&other == this) return;
    // All three values are taken before the assignment below overwrites them.
    const uint32_t start = GetStartSample(), end = GetEndSample(), length = GetSampleLength();
    *this = other;
    StoreRelaxed(other.m_start, start);
    StoreRelaxed(other.m_end, end);
    StoreRelaxed(other.m_length, length);
}

void AudioFileMarkers::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    static const SString start("StartSample"), end("EndSample"), length("SampleLength");
    if (VFoundation::IsStoring(mode))
    {
        node.SetVersion(2);
        node.SetAttribute(start, GetStartSample());
        node.SetAttribute(end, GetEndSample());
        node.SetAttribute(length, GetSampleLength());
        return;
    }
    const auto read = [&node](const SString& name, uint32_t& field) {
        uint64_t value = 0;
        // A stored 4294967296 is held to 4294967295, where the cast alone would turn it into 0.
        // When the read returns false the field keeps its value.
        if (NodeValues::ReadUnsigned(node, name, value))
            StoreRelaxed(field, static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX)));
    };
    read(start, m_start);
    read(end, m_end);
    read(length, m_length);
}
