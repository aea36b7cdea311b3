#include "Track.h"

#include <algorithm>

V_IMPLEMENT_CLASS(Track, VFoundation::VObject)

Track::Track(unsigned numberOfSteps) : VObject(TheClass()), m_steps(numberOfSteps) {}

Track::~Track() = default;

Step* Track::GetStep(int index) noexcept
{
    return index >= 0 && static_cast<size_t>(index) < m_steps.size() ? &m_steps[static_cast<size_t>(index)] : nullptr;
}

void Track::TurnOffAllSteps() noexcept
{
    for (Step& step : m_steps) step.SetStepOff();
}

void Track::CopyFrom(const Track& other, bool allocate)
{
    if (&other == this) return;
    CopyMixFrom(other);
    CopyLockFrom(other);
    if (allocate) m_steps.resize(other.m_steps.size());
    const size_t n = std::min(m_steps.size(), other.m_steps.size());
    std::copy_n(other.m_steps.begin(), n, m_steps.begin());
}

void Track::SwapWith(Track& other, bool)
{
    if (&other == this) return;
    SwapMixWith(other);
    SwapLockWith(other);
    m_steps.swap(other.m_steps);
}

void Track::ResetState(bool)
{
    ResetMixState();
    for (Step& step : m_steps) step.ResetState(false);
}
