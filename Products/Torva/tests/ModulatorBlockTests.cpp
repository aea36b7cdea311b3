// The sixteen slots inside the audio block: the order in which they see each
// other's columns, their values in the columns, and whole blocks of every
// slot type under the real-time guard.

#include "TorvaAudioBlockFixture.h"

#include "Modulator.h"
#include "ScopedRealtimeCheck.h"

#include <gtest/gtest.h>

using TorvaTest::BlockTest;

namespace {

// Gives a constant slot at the 44100 Hz rate used here. Column 0 holds the parameter's own value,
// the other columns hold modulation depths.
VFoundation::VObjectRef<Modulator> Constant(float value)
{
    auto slot = Modulator::AllocateModulator(Modulator::kConstant);
    slot->SetSampleRate(44100.0f, 44100.0f, 1);
    slot->SetParameter(Modulator::kConstModConstant, 0, value);
    return slot;
}

} // namespace

class ModulatorBlock : public BlockTest
{
};

TEST_F(ModulatorBlock, LowerSlotsAreSeenInTheSameSubBlockHigherOnesOneLater)
{
    auto first = Constant(0.6f);
    auto readsLower = Constant(0.0f);
    // Base 0 plus depth 1.0 makes this slot repeat the Slot1 column, so its own column shows which
    // value of slot 0 it saw.
    readsLower->SetParameter(Modulator::kConstModConstant, Defines::Slot1, 1.0f);
    auto readsHigher = Constant(0.0f);
    readsHigher->SetParameter(Modulator::kConstModConstant, Defines::Slot4, 1.0f);
    auto higher = Constant(0.3f);
    m_torva->SetModulator(0, first);
    m_torva->SetModulator(1, readsLower);
    m_torva->SetModulator(2, readsHigher);
    m_torva->SetModulator(3, higher);

    Block(32);
    EXPECT_FLOAT_EQ(m_torva->GetModulationValue(Defines::Slot2), 0.6f) << "slot 0 of this sub-block";
    // Slots run in index order, so index 2 reads the Slot4 column before index 3 has written it.
    EXPECT_EQ(m_torva->GetModulationValue(Defines::Slot3), 0.0f) << "slot 3 not yet run";
    EXPECT_FLOAT_EQ(m_torva->GetModulationValue(Defines::Slot4), 0.3f);
    Block(32);
    EXPECT_FLOAT_EQ(m_torva->GetModulationValue(Defines::Slot3), 0.3f) << "slot 3 of the sub-block before";

    // A bipolar column scales about 0.5 by the gain: ((2 x 0.6 - 1) x 0.5 + 1) / 2.
    first->SetParameter(Modulator::kConstModGain, 0, 0.5f);
    m_torva->SetModulationPolarity(Defines::Slot1, false);
    Block(32);
    EXPECT_FLOAT_EQ(m_torva->GetModulationValue(Defines::Slot1), 0.55f);
}

TEST_F(ModulatorBlock, SixteenSlotsOfEveryTypeRunBlocksUnderTheRealtimeGuard)
{
    for (int k = 0; k < 16; ++k)
    {
        // With k % 8 each of the eight types takes two of the slots.
        auto slot = Modulator::AllocateModulator(static_cast<Modulator::ModulatorType>(k % 8));
        slot->SetSampleRate(44100.0f, 44100.0f, 1);
        // Every parameter follows the next slot's column, and slot 15 wraps round to Slot1. Slots
        // 0 to 14 thus read a higher slot and slot 15 a lower one.
        for (int i = 0; i < Modulator::GetNumberOfParametersForSource(slot->GetModulationType()); ++i)
            slot->SetParameter(i, Defines::Slot1 + (k + 1) % 16, 0.2f);
        m_torva->SetModulator(k, slot);
    }
    HostTime().flags |= kVstTransportPlaying;
    HostTime().ppqPos = 3.5;
    Block(64); // the transport starts every slot
    TorvaTest::ScopedRealtimeCheck check("sixteen slots in the block");
    // Lengths run through 64, 164, 264, 364 and 464 frames, so most blocks are no multiple of 32.
    // The loop ends at the first violation.
    for (int b = 0; b < 200 && check.Clean(); ++b) Block(64 + (b % 5) * 100);
    HostTime().flags &= ~kVstTransportPlaying;
    // The stop is handled while the guard is still watching.
    Block(64);
    EXPECT_TRUE(check.Clean());
    bool moving = false;
    for (int k = 0; k < 16; ++k)
    {
        const float v = m_torva->GetModulationValue(Defines::Slot1 + k);
        EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << k;
        // One held value above 0 is enough, since some types may rest at 0 when the run ends.
        moving = moving || m_torva->GetModulationHeldValue(Defines::Slot1 + k) > 0.0f;
    }
    EXPECT_TRUE(moving);
}
