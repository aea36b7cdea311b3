#pragma once

// The oscillator block of the ring modulator's voice: a pool of 32 oscillator
// slots and the noise generators its oscillators draw from.

#include "VRandom.h"

#include <cstdint>
#include <memory>

namespace VDSP {

// Slot numbers handed out from the end of a free list used as a stack, so a
// fresh pool gives slot 0 first; an empty free list gives -1.
class VVoicePool
{
public:
    VVoicePool() = default;
    VVoicePool(const VVoicePool&) = delete;
    VVoicePool& operator=(const VVoicePool&) = delete;

    // Releases both lists and makes them again with every slot free.
    void SetSlotCount(int32_t count);
    int32_t TakeSlot();
    // Gives a slot back; a slot that is not active changes nothing.
    void ReleaseSlot(int32_t slot);

    int32_t SlotCount() const { return slotCount; }
    int32_t FreeCount() const { return freeCount; }
    int32_t ActiveCount() const { return activeCount; }
    int32_t ActiveSlot(int32_t i) const { return i >= 0 && i < activeCount ? active[i] : -1; }

private:
    int32_t slotCount = 0;
    std::unique_ptr<int32_t[]> active;
    int32_t activeCount = 0;
    std::unique_ptr<int32_t[]> freeList;
    int32_t freeCount = 0;
};

class VOscSingle
{
public:
    static constexpr int32_t kSlots = 32;

    VOscSingle();

    VVoicePool& Pool() { return pool; }
    VFoundation::VRand& Noise() { return noise; }
    VFoundation::VRandMT& Twister() { return twister; }

private:
    VVoicePool pool;
    VFoundation::VRand noise;
    VFoundation::VRandMT twister;
};

} // namespace VDSP
