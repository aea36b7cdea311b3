#pragma once
// The instrument's one entry to usage reporting. A process-wide reporting
// period: the first instance to start opens it, the first to be destroyed
// closes it; hits outside it are dropped.

#include "SString.h"

#include <atomic>
#include <string>

class AnalyticsHelper
{
public:
    // Main thread (instance construction). Opens the period, starts the
    // sender and reports the start, the preferences and the machine; nothing
    // while a period runs.
    static void StartupAnalytics(const VFoundation::SString& version);
    // Main thread (instance destruction). Reports the end and the length,
    // posts what is queued and closes the period; nothing when none runs.
    static void ShutdownAnalytics();
    // Any thread but the audio thread (it allocates): queues one hit of
    // "Torva2" with the period's version; value -1 for none.
    static void SubmitHit(const VFoundation::SString& category, const VFoundation::SString& label, int value);
    static bool IsRunning();

    static void LogUserPreferences();
    static void LogMachineInfo();

    // The clock of the period's length, CStaticTimer::GetCurrentSystemTimeMs
    // by default (microseconds); null restores it. Tests.
    using Clock = double (*)();
    static void SetClock(Clock clock);

    AnalyticsHelper(const char* version, double startTime);

private:
    std::string m_version;
    double m_startTime;

    // The period, and the submits that may be using it (see ShutdownAnalytics).
    static std::atomic<AnalyticsHelper*> ms_instance;
    static std::atomic<int> ms_submitsInside;
};
