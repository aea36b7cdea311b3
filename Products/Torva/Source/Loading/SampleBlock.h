#pragma once
// A pooled block of float samples, one array per channel: the audio-input
// sampler fills blocks on the audio thread and hands them to the sampler page,
// which returns them to the memory manager's pool.

#include "VObject.h"

#include <cstdint>
#include <memory>

class SampleBlock : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(SampleBlock)

    static constexpr uint32_t kDefaultFrames = 64;
    static constexpr uint32_t kDefaultChannels = 2;

    // `frames` per channel for `channels` channels; SampleBlock::New makes an
    // empty block (0, 0). Editor thread (allocates).
    explicit SampleBlock(uint32_t frames = kDefaultFrames, uint32_t channels = kDefaultChannels);
    // The same on `frames * channels` zeroed floats of a slab cut for many
    // blocks: the block keeps the slab alive, which goes with its last
    // block (a block that left for a take keeps its frames). Editor thread.
    SampleBlock(uint32_t frames, uint32_t channels, std::shared_ptr<float> samples);
    ~SampleBlock() override;
    SampleBlock(const SampleBlock&) = delete;
    SampleBlock& operator=(const SampleBlock&) = delete;

    // Empty, with this rate and channel count; false (nothing changed) for more
    // channels than the block holds. Audio thread.
    bool Init(float sampleRate, uint32_t channels) noexcept;
    // Marks the block empty for reuse (used count 0). Any thread.
    void Reset() noexcept { m_usedFrames = 0; }
    // Copies `count` frames of each channel i from channels[i] + offset after
    // the used part. Refused (false, nothing copied, a debug assertion) when
    // they would not fit or the channel count or rate is not the block's.
    // Audio thread.
    bool Append(const float* const* channels, uint32_t offset, uint32_t count, uint32_t channelCount,
                float sampleRate) noexcept;

    uint32_t Used() const noexcept { return m_usedFrames; }
    uint32_t Channels() const noexcept { return m_channelsInUse; }
    float GetSampleRate() const noexcept { return m_sampleRate; }
    // Frames and channels the block was made for.
    uint32_t GetNumberOfFrames() const noexcept { return m_frames; }
    uint32_t GetNumberOfChannels() const noexcept { return m_channels; }
    // The channel's `GetNumberOfFrames()` floats; null for an index not below
    // Channels(). The thread holding the block.
    float* ChannelData(uint32_t index) noexcept;
    const float* ChannelData(uint32_t index) const noexcept;

protected:
    // Frames filled so far.
    uint32_t m_usedFrames = 0;

private:
    uint32_t m_frames;
    uint32_t m_channels;
    uint32_t m_channelsInUse;
    float m_sampleRate = 44100.0f;
    // Channel c at c * m_frames: the block's own, or its part of a slab.
    std::shared_ptr<float> m_samples;
};
