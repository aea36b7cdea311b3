#include "AnalyticsHelper.h"

#include <mutex>

namespace {

struct State
{
    std::mutex mutex;
    std::vector<AnalyticsHelper::Hit> hits;
    int running = 0;
};

State& Shared()
{
    static State state;
    return state;
}

} // namespace

void AnalyticsHelper::StartupAnalytics(const VFoundation::SString&)
{
    std::lock_guard<std::mutex> lock(Shared().mutex);
    ++Shared().running;
}

void AnalyticsHelper::SubmitHit(const VFoundation::SString& category, const VFoundation::SString& label, int value)
{
    std::lock_guard<std::mutex> lock(Shared().mutex);
    Shared().hits.push_back({category.CString(), label.CString(), value});
}

void AnalyticsHelper::ShutdownAnalytics()
{
    std::lock_guard<std::mutex> lock(Shared().mutex);
    if (Shared().running > 0) --Shared().running;
}

bool AnalyticsHelper::IsRunning()
{
    std::lock_guard<std::mutex> lock(Shared().mutex);
    return Shared().running > 0;
}

std::vector<AnalyticsHelper::Hit> AnalyticsHelper::GetHits()
{
    std::lock_guard<std::mutex> lock(Shared().mutex);
    return Shared().hits;
}

void AnalyticsHelper::ClearHits()
{
    std::lock_guard<std::mutex> lock(Shared().mutex);
    Shared().hits.clear();
}
