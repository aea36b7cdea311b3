#pragma once
// Runs a scope with one rounding direction and puts the caller's
// floating-point environment back on every way out.

#include <cfenv>

namespace VDSP {

class ScopedRounding
{
public:
    // Audio thread safe: two register reads and writes, no call out.
    explicit ScopedRounding(int direction) noexcept
    {
        std::fegetenv(&m_saved);
        std::fesetround(direction);
    }
    ~ScopedRounding() { std::fesetenv(&m_saved); }
    ScopedRounding(const ScopedRounding&) = delete;
    ScopedRounding& operator=(const ScopedRounding&) = delete;

private:
    std::fenv_t m_saved;
};

class ScopedRoundingDownward : public ScopedRounding
{
public:
    ScopedRoundingDownward() noexcept : ScopedRounding(FE_DOWNWARD) {}
};

class ScopedRoundingToNearest : public ScopedRounding
{
public:
    ScopedRoundingToNearest() noexcept : ScopedRounding(FE_TONEAREST) {}
};

} // namespace VDSP
