#pragma once
// Tempo from taps: 60 over the mean of the intervals between the taps of a
// series. A gap of 5 s or more starts a new series; three intervals give the
// first tempo. Once the intervals add up to more than 2 s the oldest goes
// after each tempo, so the tempo follows a change of pace. The transport
// calls Tap on the audio thread, so the intervals sit in a fixed row.

#include "VStopWatch.h"

#include <atomic>

namespace VCtrl {

class TapTempo
{
public:
    static constexpr int kMaxIntervals = 16;
    static constexpr int kMinIntervals = 3;
    static constexpr double kSeriesGapSeconds = 5.0;
    static constexpr double kWindowSeconds = 2.0;

    TapTempo() noexcept = default;
    TapTempo(const TapTempo&) = delete;
    TapTempo& operator=(const TapTempo&) = delete;

    // True when the tap gave a tempo. Timed by the stopwatch clock (tests
    // script it). Audio thread.
    bool Tap() noexcept;
    // The same with the tap's time in seconds on any steady clock. Audio thread.
    bool TapAt(double seconds) noexcept;
    // Ends the series: the next tap starts a new one. Audio thread.
    void Reset() noexcept;
    // The last tempo computed, 120 until then. Any thread.
    float GetTempo() const noexcept { return m_tempo.load(std::memory_order_relaxed); }
    int GetIntervalCount() const noexcept { return m_count; }

private:
    void DropOldest() noexcept;

    VFoundation::VStopWatch m_clock;
    double m_lastTap = 0.0;
    bool m_hasTapped = false;
    double m_intervals[kMaxIntervals] = {};
    int m_count = 0;
    std::atomic<float> m_tempo{120.0f};
};

} // namespace VCtrl
