#pragma once
// The sample reads both voice readers share: the 4-point interpolation and
// the forward index wrap. Audio thread.

#include <cstdint>

namespace VoiceSampleRead {

// Third-order Hermite through yp, y0, y1, y2 at t in 0 .. 1.
inline float Hermite(float yp, float y0, float y1, float y2, float t) noexcept
{
    const float d = y0 - y1;
    const float c1 = (y1 - yp) * 0.5f;
    const float c3 = (y2 - y0) * 0.5f + d + (d + c1);
    const float c2 = -(d + c1) - c3;
    return ((c3 * t + c2) * t + c1) * t + y0;
}

// index modulo end, for indices just past either side.
inline int64_t Wrap(int64_t index, int64_t end) noexcept
{
    if (index >= 0 && index < end) return index;
    const int64_t r = index % end;
    return r < 0 ? r + end : r;
}

} // namespace VoiceSampleRead
