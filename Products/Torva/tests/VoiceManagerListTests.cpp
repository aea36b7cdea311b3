// A pool's voice list: pushes once per voice, pops the last, removes keeping
// order, and never allocates on the audio thread.
#include "VoiceList.h"

#include "ScopedRealtimeCheck.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(VoiceList, PushesOncePopsTheLastAndRemovesKeepingOrderWithoutAllocating)
{
    // Only the addresses matter: the list never looks inside a voice.
    alignas(8) std::array<unsigned char, 8> storage {};
    auto voice = [&](int i) { return reinterpret_cast<TorvaVoice*>(storage.data() + i); };

    VoiceList list(4);
    EXPECT_EQ(list.Capacity(), 4u);
    {
        TorvaTest::ScopedRealtimeCheck check("the voice list");
        EXPECT_FALSE(list.PushVoiceToIdentifierSlot(nullptr));
        EXPECT_TRUE(list.PushVoiceToIdentifierSlot(voice(0)));
        EXPECT_TRUE(list.PushVoiceToIdentifierSlot(voice(1)));
        EXPECT_TRUE(list.PushVoiceToIdentifierSlot(voice(0))) << "already listed: no change";
        EXPECT_TRUE(list.PushVoiceToIdentifierSlot(voice(2)));
        EXPECT_TRUE(list.PushVoiceToIdentifierSlot(voice(3)));
        EXPECT_FALSE(list.PushVoiceToIdentifierSlot(voice(4))) << "past the capacity the list refuses";
        EXPECT_EQ(list.Size(), 4u);

        list.RemoveVoice(voice(1));
        list.RemoveVoice(voice(7)); // not listed: nothing happens
    }
    EXPECT_EQ(list.GetVoices(), (std::vector<TorvaVoice*> {voice(0), voice(2), voice(3)}));
    {
        TorvaTest::ScopedRealtimeCheck check("the voice list");
        EXPECT_EQ(list.PopVoice(), voice(3));
        EXPECT_EQ(list.PopVoice(), voice(2));
        EXPECT_TRUE(list.Contains(voice(0)));
        EXPECT_EQ(list.PopVoice(), voice(0));
        EXPECT_EQ(list.PopVoice(), nullptr);
        EXPECT_FALSE(list.Contains(voice(0)));
    }
}

// A kill or cut pass walks a copy of the playing list: the copy keeps the
// order, replaces what the scratch list held, and is cut at its capacity
// rather than grown on the audio thread.
TEST(VoiceList, ACopyKeepsTheOrderAndStaysWithinItsCapacityWithoutAllocating)
{
    alignas(8) std::array<unsigned char, 8> storage {};
    auto voice = [&](int i) { return reinterpret_cast<TorvaVoice*>(storage.data() + i); };
    VoiceList playing(6), scratch(4);
    for (int i : {5, 1, 3, 0, 4}) playing.PushVoiceToIdentifierSlot(voice(i));
    scratch.PushVoiceToIdentifierSlot(voice(7));
    {
        TorvaTest::ScopedRealtimeCheck check("the voice list copy");
        scratch.CopyOf(playing);
    }
    EXPECT_EQ(scratch.GetVoices(), (std::vector<TorvaVoice*> {voice(5), voice(1), voice(3), voice(0)}));
    EXPECT_EQ(scratch.GetVoices().capacity(), 4u);
    playing.RemoveVoice(voice(1));
    playing.RemoveVoice(voice(3));
    {
        TorvaTest::ScopedRealtimeCheck check("the voice list copy");
        scratch.CopyOf(playing);
    }
    EXPECT_EQ(scratch.GetVoices(), (std::vector<TorvaVoice*> {voice(5), voice(0), voice(4)}));
}

} // namespace
