#pragma once
// A region of sample frames: start, end (exclusive) and length = end - start.
// Layers hold two (the played region and the loop); voices read them on the
// audio thread while the audio thread's handlers change them and editors
// read them, so every field goes through an atomic view. Any thread.

#include "VObject.h"

#include <cstdint>

class AudioFile;

class AudioFileMarkers : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(AudioFileMarkers)

    AudioFileMarkers() noexcept;
    AudioFileMarkers(uint32_t start, uint32_t end) noexcept;
    // 0 to the file's frame count; all zero without a file or buffer.
    explicit AudioFileMarkers(const AudioFile* file) noexcept;
    AudioFileMarkers(const AudioFileMarkers& other) noexcept;
    AudioFileMarkers& operator=(const AudioFileMarkers& other) noexcept;
    ~AudioFileMarkers() override;

    // The caller passes start <= end. Audio thread.
    void Initialize(uint32_t start, uint32_t end) noexcept;
    // start = min(s, end), end = max(e, start). Audio thread.
    void SetStartSample(uint32_t start) noexcept;
    void SetEndSample(uint32_t end) noexcept;
    uint32_t GetStartSample() const noexcept;
    uint32_t GetEndSample() const noexcept;
    uint32_t GetSampleLength() const noexcept;
    // Start and end equal; the length is not compared.
    bool operator==(const AudioFileMarkers& other) const noexcept;
    // Audio thread.
    void SwapWith(AudioFileMarkers& other) noexcept;

    // Store: version 2 and the three attributes, always. Restore: each field
    // present replaces its value; the length is not recomputed.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

private:
    uint32_t m_start = 0;
    uint32_t m_end = 0;
    uint32_t m_length = 0;
};
