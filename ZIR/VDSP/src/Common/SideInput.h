#pragma once
// Whether a side (key) input carries a signal of its own: the adaptor hands
// every absent input the stream record's silent buffer.

#include "SongInfo.h"

namespace VDSP {

inline bool IsSideInputConnected(const float* p, const SongInfo* info) noexcept
{
    return p && (!info || p != info->silentBuffer);
}

} // namespace VDSP
