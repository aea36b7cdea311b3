#include "AnalyticsHitRecorder.h"

#include "Analytics.h"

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

void Record(const char* applicationName, const char* version, const char* category, const char* label, int value)
{
    std::lock_guard<std::mutex> lock(Mutex());
    Hits().push_back({applicationName, version, category, label, value});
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

void ClearRecordedHits()
{
    std::lock_guard<std::mutex> lock(Mutex());
    Hits().clear();
}

} // namespace TorvaTest
