#include "Step.h"

#include <algorithm>
#include <cmath>
#include <utility>

Step::Step() noexcept : m_on(false), m_selected(false), m_graph{} {}

void Step::SetStepOff() noexcept
{
    m_on = false;
    m_selected = false;
    m_graph[Link] = 0.0f;
}

void Step::SetGraphStatus(int graph, float value) noexcept
{
    if (graph < 0 || graph >= kNumberOfGraphItems) return;
    m_graph[graph] = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

float Step::GetGraphStatus(int graph) const noexcept
{
    return graph >= 0 && graph < kNumberOfGraphItems ? m_graph[graph] : 0.0f;
}

void Step::CopyFrom(const Step& other, bool)
{
    *this = other;
}

void Step::SwapWith(Step& other, bool)
{
    std::swap(*this, other);
}

void Step::ResetState(bool)
{
    *this = Step();
}
