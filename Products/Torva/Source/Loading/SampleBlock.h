#pragma once
// A block of float sample memory, frames x channels, interleaved: the audio
// input sampler fills pooled blocks on the audio thread.

#include "VObject.h"

#include <cstdint>
#include <vector>

class SampleBlock : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(SampleBlock)

    static constexpr uint32_t kDefaultFrames = 64;
    static constexpr uint32_t kDefaultChannels = 2;

    // Editor thread (allocates).
    explicit SampleBlock(uint32_t frames = kDefaultFrames, uint32_t channels = kDefaultChannels);
    ~SampleBlock() override;
    SampleBlock(const SampleBlock&) = delete;
    SampleBlock& operator=(const SampleBlock&) = delete;

    // Marks the block empty for reuse (used count 0). Any thread.
    void Reset() noexcept { m_usedFrames = 0; }

    uint32_t GetNumberOfFrames() const noexcept { return m_frames; }
    uint32_t GetNumberOfChannels() const noexcept { return m_channels; }
    uint32_t GetUsedFrames() const noexcept { return m_usedFrames; }
    // Frames x channels floats, interleaved. The thread holding the block.
    float* GetData() noexcept { return m_samples.data(); }
    const float* GetData() const noexcept { return m_samples.data(); }

protected:
    // Frames filled so far; the sampler's Append raises it.
    uint32_t m_usedFrames = 0;

private:
    uint32_t m_frames;
    uint32_t m_channels;
    std::vector<float> m_samples;
};
