/*
 * Keeps the recent tap intervals in an array, oldest first, and turns their mean into a tempo once
 * a series is long enough.
 */
#include "TapTempo.h"

namespace VCtrl {

bool TapTempo::Tap() noexcept { return TapAt(m_clock.GetElapsedTime()); }

void TapTempo::Reset() noexcept
{
    // m_lastTap may stay stale: TapAt ignores it while this is false.
    m_hasTapped = false;
    m_count = 0;
}

void TapTempo::DropOldest() noexcept
{
    for (int i = 1; i < m_count; ++i) m_intervals[i - 1] = m_intervals[i];
    if (m_count > 0) --m_count;
}

bool TapTempo::TapAt(double seconds) noexcept
{
    const double interval = seconds - m_lastTap;
    const bool continues = m_hasTapped && interval > 0.0 && interval < kSeriesGapSeconds;
    m_lastTap = seconds;
    m_hasTapped = true;
    if (!continues)
    {
        m_count = 0;
        return false;
    }
    if (m_count == kMaxIntervals) DropOldest();
    m_intervals[m_count++] = interval;
    if (m_count < kMinIntervals) return false;
    double sum = 0.0;
    for (int i = 0; i < m_count; ++i) sum += m_intervals[i];
    // Three intervals of 0.5 s have a mean of 0.5, so 60 / 0.5 stores 120.
    m_tempo.store(static_cast<float>(60.0 / (sum / m_count)), std::memory_order_relaxed);
    // The oldest goes, not the newest: the estimate follows a new pace.
    if (sum > kWindowSeconds) DropOldest();
    return true;
}

} // namespace VCtrl
