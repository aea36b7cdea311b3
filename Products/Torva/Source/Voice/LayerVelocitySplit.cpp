/*
 * Holds four velocity bounds as separate atomics and tells whether a velocity lies between the
 * outer two. Later writes go through the setters, which cap the value with Limit; copying, Swap
 * and Reset reach those setters through Initialize, so the cap holds there too. The turnover
 * values are stored and returned but play no part in the test. Nothing here orders the four bounds
 * against each other.
 */
#include "LayerVelocitySplit.h"

#include <algorithm>

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;
unsigned Limit(unsigned velocity) noexcept
{
    // The type is unsigned, so only the top needs a limit: 200 becomes 127, 90 stays 90.
    return std::min(velocity, LayerVelocitySplit::kMaxVelocity);
}
} // namespace

LayerVelocitySplit::LayerVelocitySplit() noexcept
    : m_lowest(0)
    , m_lowTurnover(0)
    , m_highTurnover(kMaxVelocity)
    , m_highest(kMaxVelocity)
{
}

// std::atomic cannot be copied, so the default constructor sets the members first and the
// assignment then copies value by value.
LayerVelocitySplit::LayerVelocitySplit(const LayerVelocitySplit& other) noexcept : LayerVelocitySplit()
{
    *this = other;
}

LayerVelocitySplit& LayerVelocitySplit::operator=(const LayerVelocitySplit& other) noexcept
{
    Initialize(other.GetLowestVelocityValue(), other.GetLowTurnOverVelocityValue(),
               other.GetHighTurnOverVelocityValue(), other.GetHighestVelocityValue());
    return *this;
}

void LayerVelocitySplit::Initialize(unsigned lowest, unsigned lowTurnover, unsigned highTurnover,
                                    unsigned highest) noexcept
{
    SetLowestVelocityValue(lowest);
    SetLowTurnOverVelocityValue(lowTurnover);
    SetHighTurnOverVelocityValue(highTurnover);
    SetHighestVelocityValue(highest);
}

void LayerVelocitySplit::SetLowestVelocityValue(unsigned velocity) noexcept
{
    m_lowest.store(Limit(velocity), kRelaxed);
}

void LayerVelocitySplit::SetLowTurnOverVelocityValue(unsigned velocity) noexcept
{
    m_lowTurnover.store(Limit(velocity), kRelaxed);
}

void LayerVelocitySplit::SetHighTurnOverVelocityValue(unsigned velocity) noexcept
{
    m_highTurnover.store(Limit(velocity), kRelaxed);
}

void LayerVelocitySplit::SetHighestVelocityValue(unsigned velocity) noexcept
{
    m_highest.store(Limit(velocity), kRelaxed);
}

unsigned LayerVelocitySplit::GetLowestVelocityValue() const noexcept
{
    return m_lowest.load(kRelaxed);
}

unsigned LayerVelocitySplit::GetLowTurnOverVelocityValue() const noexcept
{
    return m_lowTurnover.load(kRelaxed);
}

unsigned LayerVelocitySplit::GetHighTurnOverVelocityValue() const noexcept
{
    return m_highTurnover.load(kRelaxed);
}

unsigned LayerVelocitySplit::GetHighestVelocityValue() const noexcept
{
    return m_highest.load(kRelaxed);
}

bool LayerVelocitySplit::IsVelocityInsideSplit(unsigned velocity) const noexcept
{
    // Both ends count as inside. The argument is not capped, so 128 is outside, and when lowest is
    // above highest no velocity matches.
    return GetLowestVelocityValue() <= velocity && velocity <= GetHighestVelocityValue();
}

void LayerVelocitySplit::Swap(LayerVelocitySplit& other) noexcept
{
    if (&other == this) return;
    // Keeps this object's values, which the next assignment overwrites.
    const LayerVelocitySplit mine(*this);
    *this = other;
    other = mine;
}

void LayerVelocitySplit::Reset() noexcept
{
    Initialize(0, 0, kMaxVelocity, kMaxVelocity);
}
