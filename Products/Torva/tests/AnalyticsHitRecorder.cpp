/*
 * Records each hit passed to the analytics observer in one list shared by the whole test program.
 * A static initialiser installs Record as that observer, so no test has to. Record calls the
 * optional hook and then appends under a mutex, which the readers take too, getting copies.
 */
#include "AnalyticsHitRecorder.h"

#include "Analytics.h"

#include <atomic>
#include <mutex>

namespace TorvaTest {

namespace {

std::mutex& Mutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<RecordedHit>& Hits()
{
    static std::vector<RecordedHit> hits;
    return hits;
}

std::atomic<RecordHook> g_hook{nullptr};

void Record(const char* applicationName, const char* version, const char* category, const char* label, int value)
{
    RecordedHit hit{applicationName, version, category, label, value};
    // Called before the lock is taken, so a hook may itself call RecordedHits without deadlock;
    // its own hit isn't in the list yet.
    if (const RecordHook hook = g_hook.load()) hook(hit);
    std::lock_guard<std::mutex> lock(Mutex());
    Hits().push_back(std::move(hit));
}

const bool g_installed = [] {
    VInternet::Analytics::SetHitObserver(&Record);
    return true;
}();

} // namespace

std::vector<RecordedHit> RecordedHits()
{
    std::lock_guard<std::mutex> lock(Mutex());
    return Hits();
}

void SetRecordHook(RecordHook hook)
{
    g_hook.store(hook);
}

void ClearRecordedHits()
{
    std::lock_guard<std::mutex> lock(Mutex());
    Hits().clear();
}

} // namespace TorvaTest
