#include "Reclamation.h"

namespace Conduvel2::Reclamation {

namespace {

// Sequentially consistent throughout: a section's entry and the epoch's
// advance are seen in one order by every thread.
std::atomic<uint64_t> g_epoch{0};
std::atomic<int64_t> g_open[2];

} // namespace

AudioSection::AudioSection() noexcept : m_side(static_cast<unsigned>(g_epoch.load() & 1u))
{
    g_open[m_side].fetch_add(1);
}

AudioSection::~AudioSection()
{
    g_open[m_side].fetch_sub(1);
}

uint64_t CurrentEpoch() noexcept
{
    return g_epoch.load();
}

bool TryAdvance() noexcept
{
    uint64_t epoch = g_epoch.load();
    // Sections of the next parity entered two epochs ago, or late in the last
    // one: they may still hold what was retired then.
    if (g_open[(epoch + 1) & 1u].load() != 0) return false;
    return g_epoch.compare_exchange_strong(epoch, epoch + 1);
}

} // namespace Conduvel2::Reclamation
