/*
 * Takes the 32 slots of a new oscillator's voice pool, checks that the next request gets -1, then
 * releases one slot and sizes the pool again to show which index comes out next.
 */
#include "VOscSingle.h"

#include <gtest/gtest.h>

using VDSP::VOscSingle;
using VDSP::VVoicePool;

TEST(OscillatorPool, FreshPoolHandsOutSlotsInOrderThenNone)
{
    VOscSingle oscillator;
    VVoicePool& pool = oscillator.Pool();
    EXPECT_EQ(pool.SlotCount(), 32);
    EXPECT_EQ(pool.FreeCount(), 32);
    EXPECT_EQ(pool.ActiveCount(), 0);
    for (int32_t expected = 0; expected < 32; ++expected) EXPECT_EQ(pool.TakeSlot(), expected);
    EXPECT_EQ(pool.TakeSlot(), -1);
    EXPECT_EQ(pool.ActiveCount(), 32);

    pool.ReleaseSlot(7);
    pool.ReleaseSlot(99); // not active: nothing changes
    EXPECT_EQ(pool.FreeCount(), 1);
    EXPECT_EQ(pool.TakeSlot(), 7);
    pool.SetSlotCount(32); // sized again: every slot free
    EXPECT_EQ(pool.TakeSlot(), 0);
}
