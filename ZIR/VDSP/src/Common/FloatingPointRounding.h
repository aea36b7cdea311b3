#pragma once
// Runs a scope with the rounding direction toward negative infinity and puts
// the caller's floating-point environment back on every way out.

#include <cfenv>

namespace VDSP {

class ScopedRoundingDownward
{
public:
    ScopedRoundingDownward()
    {
        std::fegetenv(&m_saved);
        std::fesetround(FE_DOWNWARD);
    }
    ~ScopedRoundingDownward() { std::fesetenv(&m_saved); }
    ScopedRoundingDownward(const ScopedRoundingDownward&) = delete;
    ScopedRoundingDownward& operator=(const ScopedRoundingDownward&) = delete;

private:
    std::fenv_t m_saved;
};

} // namespace VDSP
