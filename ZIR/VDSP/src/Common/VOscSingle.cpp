#include "VOscSingle.h"

namespace VDSP {

void VVoicePool::SetSlotCount(int32_t count)
{
    slotCount = count > 0 ? count : 0;
    active = std::make_unique<int32_t[]>(static_cast<size_t>(slotCount));
    freeList = std::make_unique<int32_t[]>(static_cast<size_t>(slotCount));
    for (int32_t i = 0; i < slotCount; ++i) freeList[i] = slotCount - 1 - i;
    freeCount = slotCount;
    activeCount = 0;
}

int32_t VVoicePool::TakeSlot()
{
    if (freeCount <= 0) return -1;
    const int32_t slot = freeList[--freeCount];
    active[activeCount++] = slot;
    return slot;
}

void VVoicePool::ReleaseSlot(int32_t slot)
{
    for (int32_t i = 0; i < activeCount; ++i)
    {
        if (active[i] != slot) continue;
        active[i] = active[--activeCount];
        freeList[freeCount++] = slot;
        return;
    }
}

VOscSingle::VOscSingle()
{
    pool.SetSlotCount(kSlots);
    noise.seed();
    // The pool is sized once more after the generators, as the block has always done.
    pool.SetSlotCount(kSlots);
}

} // namespace VDSP
