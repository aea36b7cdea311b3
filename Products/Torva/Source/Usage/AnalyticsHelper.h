#pragma once
// Usage reporting. Stand-in: sends nothing; it keeps the hits submitted so
// tests can read them.

#include "SString.h"

#include <string>
#include <vector>

class AnalyticsHelper
{
public:
    struct Hit
    {
        std::string category;
        std::string label;
        int value = -1;
    };

    // Main thread.
    static void StartupAnalytics(const VFoundation::SString& version);
    static void SubmitHit(const VFoundation::SString& category, const VFoundation::SString& label, int value);
    static void ShutdownAnalytics();

    static bool IsRunning();
    // A copy of the hits so far; ClearHits empties them. Any thread.
    static std::vector<Hit> GetHits();
    static void ClearHits();
};
