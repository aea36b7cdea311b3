#pragma once
// Where an object's signal goes: one output location, by default the
// object's parent. Set on the audio thread, read by editor timers: atomic.

#include "AudioOutputs.h"
#include "ISerializable.h"

#include <atomic>

namespace VFoundation {
class SerializationNode;
}

class AudioOutputObject
{
public:
    AudioOutputObject() noexcept;
    virtual ~AudioOutputObject();
    AudioOutputObject(const AudioOutputObject&) = delete;
    AudioOutputObject& operator=(const AudioOutputObject&) = delete;

    // Any thread. Inline: the voice manager asks it for every group it routes.
    AudioOutputs::EAudioOutputs GetOutputLocation() const noexcept
    {
        return static_cast<AudioOutputs::EAudioOutputs>(m_outputLocation.load(std::memory_order_relaxed));
    }
    // Audio thread.
    void SetOutputLocation(AudioOutputs::EAudioOutputs location) noexcept;

    // "OutputLocation" by long name, default "Parent". A restore keeps the
    // routing when the tree's root says "RestoreOutputs" other than "true";
    // otherwise an unknown or missing name gives Parent. Editor and job threads.
    void SerializeOutputState(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode);

    // Audio thread.
    void CopyOutputsFrom(const AudioOutputObject& other) noexcept;
    void SwapOutputsWith(AudioOutputObject& other) noexcept;
    void ResetOutputState() noexcept;

    static constexpr const char kOutputLocationAttributeName[] = "OutputLocation";
    static constexpr const char kRestoreOutputsAttributeName[] = "RestoreOutputs";

protected:
    // After every write of the location (copies, swaps, resets and restores
    // too): an owner whose edit generation keys what readers derived from
    // its routing moves it here.
    virtual void MixingPartEdited() noexcept {}

private:
    std::atomic<int> m_outputLocation;
};
