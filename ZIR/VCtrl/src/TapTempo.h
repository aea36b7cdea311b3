#pragma once
// Tempo from taps: the mean of the intervals between the last taps of a
// series. A gap of 5 s or more starts a new series. Tap is called by the
// transport on the audio thread, so it keeps its intervals in a fixed row.

#include <atomic>
#include <chrono>

namespace VCtrl {

class TapTempo
{
public:
    static constexpr int kMaxIntervals = 8;
    static constexpr int kMinIntervals = 3;
    static constexpr double kSeriesGapSeconds = 5.0;

    TapTempo() noexcept = default;
    TapTempo(const TapTempo&) = delete;
    TapTempo& operator=(const TapTempo&) = delete;

    // True once at least three intervals are held; the tempo is then 60 over
    // their mean in seconds. Audio thread.
    bool Tap() noexcept;
    // The same with the tap's time in seconds on any steady clock. Audio thread.
    bool TapAt(double seconds) noexcept;
    // The last tempo computed, 120 until then. Any thread.
    float GetTempo() const noexcept { return m_tempo.load(std::memory_order_relaxed); }

private:
    double m_lastTap = 0.0;
    bool m_hasTapped = false;
    double m_intervals[kMaxIntervals] = {};
    int m_count = 0;
    int m_next = 0;
    std::atomic<float> m_tempo{120.0f};
};

} // namespace VCtrl
