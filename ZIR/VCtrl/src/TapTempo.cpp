#include "TapTempo.h"

namespace VCtrl {

bool TapTempo::Tap() noexcept
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return TapAt(std::chrono::duration<double>(now).count());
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
        m_next = 0;
        return false;
    }
    m_intervals[m_next] = interval;
    m_next = (m_next + 1) % kMaxIntervals;
    if (m_count < kMaxIntervals) ++m_count;
    if (m_count < kMinIntervals) return false;
    double sum = 0.0;
    for (int i = 0; i < m_count; ++i) sum += m_intervals[i];
    m_tempo.store(static_cast<float>(60.0 / (sum / m_count)), std::memory_order_relaxed);
    return true;
}

} // namespace VCtrl
