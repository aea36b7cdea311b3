#include "SampleBlock.h"

V_IMPLEMENT_CLASS(SampleBlock, VFoundation::VObject)

SampleBlock::SampleBlock(uint32_t frames, uint32_t channels)
    : VObject(TheClass()), m_frames(frames), m_channels(channels),
      m_samples(static_cast<size_t>(frames) * channels, 0.0f)
{
}

SampleBlock::~SampleBlock() = default;
