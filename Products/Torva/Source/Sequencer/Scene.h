#pragma once
// One scene: the pattern each engine plays. Stand-in: the name and the eight
// pattern choices (-1 leaves an engine as it is).

#include "VFixedString.h"

#include <cstdint>

class Scene
{
public:
    static constexpr int kNumEngines = 8;
    static constexpr int32_t kNoChange = -1;

    Scene() noexcept
    {
        for (int32_t& pattern : m_patterns) pattern = kNoChange;
    }

    const VFoundation::VFixedString<64>& GetName() const noexcept { return m_name; }
    void SetName(const VFoundation::VFixedString<64>& name) noexcept { m_name = name; }
    int32_t GetPattern(int engine) const noexcept
    {
        return engine >= 0 && engine < kNumEngines ? m_patterns[engine] : kNoChange;
    }
    void SetPattern(int engine, int32_t pattern) noexcept
    {
        if (engine >= 0 && engine < kNumEngines) m_patterns[engine] = pattern;
    }

private:
    VFoundation::VFixedString<64> m_name;
    int32_t m_patterns[kNumEngines];
};
