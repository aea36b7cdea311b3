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

} // namespace
