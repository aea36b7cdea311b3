#include "StepStorage.h"

#include "Step.h"

#include <atomic>
#include <cstddef>
#include <new>

namespace StepStorage {

namespace {

// Twice the fill: blocks the audio thread hands back (from the copies it made
// on its stack) always find room, so it never releases one.
constexpr size_t kRingSize = 8192;
static_assert(kRingSize >= 2 * static_cast<size_t>(kFill) && (kRingSize & (kRingSize - 1)) == 0);

// A bounded queue of blocks for many producers and many consumers: each cell's
// sequence says whose turn it is, so no pointer is ever compared twice.
class Ring
{
public:
    Ring() noexcept
    {
        for (size_t i = 0; i < kRingSize; ++i) m_cells[i].sequence.store(i, std::memory_order_relaxed);
    }

    bool Push(float* block) noexcept
    {
        size_t position = 0;
        Cell* cell = Claim(m_tail, 0, position);
        if (!cell) return false;
        cell->block = block;
        cell->sequence.store(position + 1, std::memory_order_release);
        m_count.fetch_add(1, std::memory_order_relaxed);
        return true;
    }

    float* Pop() noexcept
    {
        size_t position = 0;
        Cell* cell = Claim(m_head, 1, position);
        if (!cell) return nullptr;
        float* block = cell->block;
        cell->sequence.store(position + kRingSize, std::memory_order_release);
        m_count.fetch_sub(1, std::memory_order_relaxed);
        return block;
    }

    int32_t Count() const noexcept { return m_count.load(std::memory_order_relaxed); }

private:
    struct Cell
    {
        std::atomic<size_t> sequence;
        float* block = nullptr;
    };

    // Moves one end past its next cell, the one whose sequence is the end's
    // position plus `lead` (0 for a free cell, 1 for a filled one); null when
    // the ring is full (or empty) there.
    Cell* Claim(std::atomic<size_t>& end, size_t lead, size_t& position) noexcept
    {
        position = end.load(std::memory_order_relaxed);
        for (;;)
        {
            Cell* cell = &m_cells[position & (kRingSize - 1)];
            const size_t sequence = cell->sequence.load(std::memory_order_acquire);
            const auto gap = static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(position + lead);
            if (gap == 0)
            {
                if (end.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) return cell;
            }
            else if (gap < 0)
                return nullptr;
            else
                position = end.load(std::memory_order_relaxed);
        }
    }

    Cell m_cells[kRingSize];
    alignas(64) std::atomic<size_t> m_tail{0};
    alignas(64) std::atomic<size_t> m_head{0};
    std::atomic<int32_t> m_count{0};
};

// Never destroyed: steps of static objects give their blocks back at exit.
Ring& ThePool() noexcept
{
    static Ring* const ring = new Ring;
    return *ring;
}

std::atomic<uint64_t> s_refused{0};
thread_local bool t_audioThread = false;

void FillDefaults(float* block) noexcept
{
    for (int item = 0; item < kBlockFloats; ++item)
        block[item] = Step::GetDefaultValueOfStepGraphItem(static_cast<Step::StepGraphItems>(item));
}

float* Allocate() noexcept
{
    float* block = new (std::nothrow) float[kBlockFloats];
    if (block) FillDefaults(block);
    return block;
}

} // namespace

AudioThreadScope::AudioThreadScope() noexcept : m_outer(t_audioThread)
{
    t_audioThread = true;
}

AudioThreadScope::~AudioThreadScope()
{
    t_audioThread = m_outer;
}

bool OnAudioThread() noexcept
{
    return t_audioThread;
}

float* Take() noexcept
{
    Ring& pool = ThePool();
    const bool audio = t_audioThread;
    if (audio || pool.Count() > kReserve)
        if (float* block = pool.Pop()) return block;
    float* block = audio ? nullptr : Allocate();
    if (!block) s_refused.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void Give(float* block) noexcept
{
    if (!block) return;
    FillDefaults(block);
    Ring& pool = ThePool();
    const bool audio = t_audioThread;
    if ((audio || pool.Count() < kFill) && pool.Push(block)) return;
    delete[] block;
}

void Refill()
{
    Ring& pool = ThePool();
    while (pool.Count() < kFill)
    {
        float* block = Allocate();
        if (!block) return;
        if (!pool.Push(block))
        {
            delete[] block;
            return;
        }
    }
}

int32_t Available() noexcept
{
    return ThePool().Count();
}

uint64_t Refused() noexcept
{
    return s_refused.load(std::memory_order_relaxed);
}

} // namespace StepStorage
