/*
 * Builds the template list in memory, first the single hits every 2, 3 and 4 steps, then the pairs
 * of hits and steps without a common factor, and sorts it by file name at the end.
 */
#include "FactoryTemplates.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace FactoryTemplates {

namespace {

constexpr unsigned kFewestSteps = 3;
constexpr unsigned kMostSteps = 16;

std::string FileName(unsigned steps, unsigned hits, const std::string& name)
{
    char prefix[16];
    // Zero padding makes the plain string sort in All numeric: "08-03" comes before "16-03".
    std::snprintf(prefix, sizeof prefix, "%02u-%02u ", steps, hits);
    return prefix + name + ".patterntemplate";
}

// Hits as evenly apart as whole steps allow, the first on step 0.
std::vector<bool> Spread(unsigned hits, unsigned steps)
{
    std::vector<bool> out(steps);
    // For 3 hits in 8 steps, i * 3 modulo 8 runs 0, 3, 6, 1, 4, 7, 2, 5; the values below 3 fall
    // on steps 0, 3 and 6.
    for (unsigned i = 0; i < steps; ++i) out[i] = (i * hits) % steps < hits;
    return out;
}

} // namespace

std::vector<Template> All()
{
    std::vector<Template> all;
    static const char* const kEvery[] = {"Every 2nd step", "Every 3rd step", "Every 4th step"};
    for (unsigned period = 2; period <= 4; ++period)
    {
        const std::string name = kEvery[period - 2];
        all.push_back({name, FileName(period, 1, name), Spread(1, period)});
    }
    for (unsigned steps = kFewestSteps; steps <= kMostSteps; ++steps)
        for (unsigned hits = 2; hits < steps; ++hits)
        {
            if (std::gcd(hits, steps) != 1) continue;
            const std::string name = std::to_string(hits) + " in " + std::to_string(steps);
            all.push_back({name, FileName(steps, hits, name), Spread(hits, steps)});
        }
    std::sort(all.begin(), all.end(), [](const Template& a, const Template& b) { return a.fileName < b.fileName; });
    return all;
}

} // namespace FactoryTemplates
