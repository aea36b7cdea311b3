#pragma once
// The instrument's one entry to usage reporting. A process-wide reporting
// period: the first instance to start opens it, the first to be destroyed
// closes it; hits outside it are dropped.

#include "SString.h"
#include "VObject.h"

#include <atomic>
#include <string>

class BindingMap;
class Engine;
class Pad;
class StepPattern;
class Torva;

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
    // Any thread but the audio thread: the same hit with plain texts.
    static void SubmitHit(const char* category, const char* label, int value);

    // What a save is about to write, as hits of "data.save-<kind>-detailed"
    // (Torva2 uses no others). The thread of the save, inside its own
    // locking: they only read the model, as the save does, take no lock and
    // never fail; nothing at all while no period runs. Hits beyond the
    // queue's free room are lost, as any hit to a full queue.
    static void LogPresetInfo(const Torva& torva);
    static void LogEngineInfo(const VFoundation::VObjectRef<Engine>& engine);
    static void LogKitInfo(const VFoundation::VObjectRef<Engine>& engine);
    static void LogPadInfo(const VFoundation::VObjectRef<Pad>& pad);
    static void LogPatternInfo(const VFoundation::VObjectRef<StepPattern>& pattern);
    static void LogPatternBankInfo(const VFoundation::VObjectRef<Engine>& engine);
    static void LogMappingsInfo(const BindingMap& map);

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
