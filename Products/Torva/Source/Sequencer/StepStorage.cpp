#include "StepStorage.h"

#include "Step.h"

#include <atomic>
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace StepStorage {

namespace {

// Room for twice the largest promise: blocks the audio thread hands back (from
// the copies it made on its stack) always find a cell, so it never releases one.
constexpr size_t kRingSize = size_t{1} << 19;
static_assert(kRingSize >= 2 * static_cast<size_t>(kReserve + 2 * kPatternSteps + kSlack + kTrimAbove) &&
              (kRingSize & (kRingSize - 1)) == 0);

// A bounded queue of blocks for many producers and many consumers: each cell's
// sequence says whose turn it is, so no pointer is ever compared twice. A cell
// keeps its sequence less its index, so the zeroed cells of a fresh ring are
// all free and only the pages the pool reaches become resident.
class Ring
{
public:
    Ring() noexcept : m_cells(static_cast<Cell*>(std::calloc(kRingSize, sizeof(Cell)))) {}

    bool Push(float* block) noexcept
    {
        size_t position = 0;
        Cell* cell = Claim(m_tail, 0, position);
        if (!cell) return false;
        cell->block = block;
        Sequence(*cell).store(position + 1 - Index(cell), std::memory_order_release);
        m_count.fetch_add(1, std::memory_order_relaxed);
        return true;
    }

    float* Pop() noexcept
    {
        size_t position = 0;
        Cell* cell = Claim(m_head, 1, position);
        if (!cell) return nullptr;
        float* block = cell->block;
        Sequence(*cell).store(position + kRingSize - Index(cell), std::memory_order_release);
        m_count.fetch_sub(1, std::memory_order_relaxed);
        return block;
    }

    int32_t Count() const noexcept { return m_count.load(std::memory_order_relaxed); }

    // Frees the cells; nothing may push or pop after. Module unload only.
    void Release() noexcept
    {
        std::free(m_cells);
        m_cells = nullptr;
    }

private:
    struct Cell
    {
        size_t sequence; // less the cell's index
        float* block;
    };

    static std::atomic_ref<size_t> Sequence(Cell& cell) noexcept { return std::atomic_ref<size_t>(cell.sequence); }
    size_t Index(const Cell* cell) const noexcept { return static_cast<size_t>(cell - m_cells); }

    // Moves one end past its next cell, the one whose sequence is the end's
    // position plus `lead` (0 for a free cell, 1 for a filled one); null when
    // the ring is full (or empty) there.
    Cell* Claim(std::atomic<size_t>& end, size_t lead, size_t& position) noexcept
    {
        if (!m_cells) return nullptr;
        position = end.load(std::memory_order_relaxed);
        for (;;)
        {
            const size_t index = position & (kRingSize - 1);
            Cell* cell = &m_cells[index];
            const size_t sequence = Sequence(*cell).load(std::memory_order_acquire) + index;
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

    Cell* m_cells;
    alignas(64) std::atomic<size_t> m_tail{0};
    alignas(64) std::atomic<size_t> m_head{0};
    std::atomic<int32_t> m_count{0};
};

// In the module's own storage and never destroyed, so steps of static objects
// can give their blocks back at exit; the closer frees what it holds when the
// module goes, as when a host unloads the plug-in, and later gives release
// their blocks directly.
alignas(Ring) unsigned char s_poolStorage[sizeof(Ring)];
std::atomic<bool> s_closed{false};

Ring& ThePool() noexcept
{
    static Ring* const ring = new (s_poolStorage) Ring;
    return *ring;
}

bool Closed() noexcept
{
    return s_closed.load(std::memory_order_acquire);
}

struct PoolCloser
{
    PoolCloser() = default;
    PoolCloser(const PoolCloser&) = delete;
    PoolCloser& operator=(const PoolCloser&) = delete;
    ~PoolCloser()
    {
        s_closed.store(true, std::memory_order_release);
        Ring& pool = ThePool();
        while (float* block = pool.Pop()) delete[] block;
        pool.Release();
    }
};
PoolCloser s_closer;

std::atomic<uint64_t> s_refused{0};
std::atomic<uint64_t> s_reported{0};
std::atomic<int32_t> s_held{0};
std::atomic<int32_t> s_selected{0};
// General-dynamic, not initial-exec: the loader would have to find room for
// the module's whole thread-local block in the small spare static TLS it
// shares among every library a host opens, and a host that ran out would
// refuse to load the plug-in. The scope looks it up once per block.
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

AudioThreadScope::AudioThreadScope() noexcept : m_flag(&t_audioThread), m_outer(*m_flag)
{
    *m_flag = true;
}

AudioThreadScope::~AudioThreadScope()
{
    *m_flag = m_outer;
}

bool OnAudioThread() noexcept
{
    return t_audioThread;
}

float* Take() noexcept
{
    const bool audio = t_audioThread;
    float* block = nullptr;
    if (!Closed())
    {
        Ring& pool = ThePool();
        if (audio || pool.Count() > Promised()) block = pool.Pop();
    }
    if (!block && !audio) block = Allocate();
    if (!block)
    {
        s_refused.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    s_held.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void Give(float* block) noexcept
{
    if (!block) return;
    s_held.fetch_sub(1, std::memory_order_relaxed);
    if (!Closed())
    {
        FillDefaults(block);
        Ring& pool = ThePool();
        if ((t_audioThread || pool.Count() < Promised() + kSlack) && pool.Push(block)) return;
    }
    delete[] block;
}

bool Covers(int32_t blocks) noexcept
{
    if (!t_audioThread || blocks <= Available()) return true;
    s_refused.fetch_add(1, std::memory_order_relaxed);
    return false;
}

void NoteSelected(int32_t change) noexcept
{
    s_selected.fetch_add(change, std::memory_order_relaxed);
}

int32_t Promised() noexcept
{
    const auto most = [](int32_t count) noexcept { return std::clamp(count, 0, kPatternSteps); };
    return kReserve + most(Held()) + most(Selected());
}

void Refill()
{
    if (Closed()) return;
    Ring& pool = ThePool();
    const int32_t fill = Promised() + kSlack;
    while (pool.Count() < fill)
    {
        float* block = Allocate();
        if (!block) return;
        if (!pool.Push(block))
        {
            delete[] block;
            return;
        }
    }
    // Trimmed only well over, so a pool that swings a little is not churned.
    if (pool.Count() <= fill + kTrimAbove) return;
    for (int32_t over = pool.Count() - fill; over > 0; --over)
    {
        float* block = pool.Pop();
        if (!block) return;
        delete[] block;
    }
}

int32_t Available() noexcept
{
    return ThePool().Count();
}

int32_t Held() noexcept
{
    return s_held.load(std::memory_order_relaxed);
}

int32_t Selected() noexcept
{
    return s_selected.load(std::memory_order_relaxed);
}

uint64_t Refused() noexcept
{
    return s_refused.load(std::memory_order_relaxed);
}

bool TakeUnreportedRefusals() noexcept
{
    // A load first: nearly every block finds nothing new.
    const uint64_t refused = Refused();
    if (s_reported.load(std::memory_order_relaxed) == refused) return false;
    return s_reported.exchange(refused, std::memory_order_relaxed) != refused;
}

} // namespace StepStorage
