/*
 * Holds float samples channel after channel in one shared buffer and fills them from the front.
 * Init sets the rate and channel count and empties the block, Append then accepts only frames that
 * agree with both, and ChannelData gives the start of a channel. Failed checks assert in debug
 * builds and otherwise return false.
 */
#include "SampleBlock.h"

#include <cassert>
#include <cstring>
#include <utility>

V_IMPLEMENT_CLASS_RECORD(SampleBlock, VFoundation::VObject, "SampleBlock")
V_IMPLEMENT_CLASS_EMPTY_HOOKS(SampleBlock)

VFoundation::VObjectRef<VFoundation::VObject> SampleBlock::New()
{
    return VFoundation::VObjectRefCast<VFoundation::VObject>(VFoundation::MakeRef<SampleBlock>(0, 0));
}

// Allocates zeroed floats, 128 for 64 frames and 2 channels, or no buffer when either is 0. The
// array deleter is required because the pointer type is plain float.
SampleBlock::SampleBlock(uint32_t frames, uint32_t channels)
    : SampleBlock(frames, channels,
                  frames && channels ? std::shared_ptr<float>(new float[static_cast<size_t>(frames) * channels](),
                                                              std::default_delete<float[]>())
                                     : std::shared_ptr<float>())
{
}

SampleBlock::SampleBlock(uint32_t frames, uint32_t channels, std::shared_ptr<float> samples)
    : VObject(TheClass()), m_frames(frames), m_channels(channels), m_channelsInUse(channels),
      m_samples(std::move(samples))
{
}

SampleBlock::~SampleBlock() = default;

bool SampleBlock::Init(float sampleRate, uint32_t channels) noexcept
{
    // Tested before any member is written, so a refused Init leaves the block as it was.
    if (channels > m_channels)
    {
        assert(!"SampleBlock::Init: more channels than the block holds");
        return false;
    }
    m_usedFrames = 0;
    m_sampleRate = sampleRate;
    m_channelsInUse = channels;
    return true;
}

bool SampleBlock::Append(const float* const* channels, uint32_t offset, uint32_t count, uint32_t channelCount,
                         float sampleRate) noexcept
{
    // Widened to 64 bits so that a huge count cannot wrap around and seem to fit. In a 64-frame
    // block with 60 used, 4 more are accepted and 5 refused.
    const bool fits = static_cast<uint64_t>(m_usedFrames) + count <= m_frames;
    if (!fits || channelCount != m_channelsInUse || sampleRate != m_sampleRate || (count > 0 && !channels))
    {
        assert(!"SampleBlock::Append: the frames do not fit the block");
        return false;
    }
    // All channel pointers are checked before the first copy, so a refusal never leaves some
    // channels filled and others not.
    for (uint32_t c = 0; c < channelCount; ++c)
    {
        if (!channels[c])
        {
            assert(!"SampleBlock::Append: a channel without samples");
            return false;
        }
    }
    for (uint32_t c = 0; c < channelCount && count > 0; ++c)
        std::memcpy(ChannelData(c) + m_usedFrames, channels[c] + offset, count * sizeof(float));
    // Advanced only after all channels are copied, since each copy starts at the old count.
    m_usedFrames += count;
    return true;
}

float* SampleBlock::ChannelData(uint32_t index) noexcept
{
    // Channels lie m_frames apart however few frames are used: in a 64-frame block channel 1
    // starts at float 64.
    return index < m_channelsInUse ? m_samples.get() + static_cast<size_t>(index) * m_frames : nullptr;
}

const float* SampleBlock::ChannelData(uint32_t index) const noexcept
{
    return index < m_channelsInUse ? m_samples.get() + static_cast<size_t>(index) * m_frames : nullptr;
}
