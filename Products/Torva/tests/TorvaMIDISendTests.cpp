// MIDI out through the test host: lists of at most 32 in offset order, entries
// beyond the block carried, the full queue, the note and controller switches,
// and active sensing while idle.
#include "TorvaAudioBlockFixture.h"

#include "StderrCapture.h"

namespace {

using namespace TorvaTest;

class MIDIOut : public BlockTest
{
protected:
    void SetUp() override
    {
        BlockTest::SetUp();
        // Sensing bytes in idle blocks would add to the event and list counts, so it is off by
        // default and the one test about it turns it on.
        m_torva->SetSendActiveSensing(false);
        m_host.ClearSent();
    }
    void QuietBlock()
    {
        ScopedRealtimeCheck check("a block sending MIDI");
        Block(64);
    }
};

TEST_F(MIDIOut, DueEventsGoOutInOffsetOrderInListsOfAtMost32)
{
    // Queued backwards, offset 39 first and 0 last, so the order checked below can only come from
    // sorting. The event at offset 0 is the last one queued, i = 39.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(m_torva->SendVoiceMIDINote(39 - i, 1, static_cast<unsigned>(i % 8), 100, 0, true));
    // The fraction is dropped: 20.7 becomes 20. Rounded to 21, the controller would follow the
    // note at 21 and the check of event 21 below would fail.
    ASSERT_TRUE(m_torva->SendVoiceMIDICC(20.7, 2, 74, 33));
    ASSERT_TRUE(m_torva->SendVoiceMIDINote(100, 1, 9, 90, 0, false)); // beyond the block
    QuietBlock();
    // 42 events are queued and 41 are due in this block: 32 fill the first list and 9 go in the
    // second.
    ASSERT_EQ(m_host.SentListCount(), 2);
    EXPECT_EQ(m_host.SentListSize(0), 32);
    EXPECT_EQ(m_host.SentListSize(1), 9);
    ASSERT_EQ(m_host.SentEventCount(), 41);
    for (int i = 1; i < 41; ++i) EXPECT_LE(m_host.SentEvent(i - 1).deltaFrames, m_host.SentEvent(i).deltaFrames);
    // The controller at 20 comes after the note queued earlier at 20.
    EXPECT_EQ(MIDIEvent::Data(m_host.SentEvent(20), 0), 0x91u);
    EXPECT_EQ(MIDIEvent::Data(m_host.SentEvent(21), 0), 0xB2u);
    EXPECT_EQ(MIDIEvent::Data(m_host.SentEvent(21), 1), 74u);
    EXPECT_EQ(MIDIEvent::Data(m_host.SentEvent(0), 1), 36u + 7u) << "pad 39 % 8 = 7, note pad + 36";
    EXPECT_EQ(m_host.SentEvent(0).reserved1, 0) << "the queue's mark stays at home";
    EXPECT_EQ(m_host.SentEvent(0).type, kVstMidiType);
    EXPECT_EQ(m_torva->GetMIDISendQueueCount(), 1);

    m_host.ClearSent();
    QuietBlock();
    ASSERT_EQ(m_host.SentEventCount(), 1);
    const VstMidiEvent& carried = m_host.SentEvent(0);
    // Offset 100 less the 64 frames of the block that has passed.
    EXPECT_EQ(carried.deltaFrames, 36);
    EXPECT_EQ(MIDIEvent::Data(carried, 0), 0x81u);
    EXPECT_EQ(MIDIEvent::Data(carried, 2), 0u) << "a note-off carries velocity 0";
    EXPECT_EQ(m_torva->GetMIDISendQueueCount(), 0);
}

TEST_F(MIDIOut, AFullQueueDropsWithAWarningAndTheSwitchesSilenceTheirKind)
{
    constexpr const char* kNotesLine =
        "SendVoiceMIDINote, Warning - Dropping MIDI Note events because no capacity in the send buffer!\n";
    constexpr const char* kControllersLine =
        "SendVoiceMIDICC, Warning - Dropping MIDI CC events because no capacity in the send buffer!\n";
    // 511 events fill the queue, and the next one is refused.
    for (int i = 0; i < 511; ++i) ASSERT_TRUE(m_torva->SendVoiceMIDINote(0, 0, 0, 1, 0, true));
    {
        // The drops are counted; the warning waits for the editor's tick.
        StderrCapture quiet;
        {
            // The inner scope ends the realtime check before Finish reads the capture, so only the
            // three sends are under it.
            ScopedRealtimeCheck check("dropping on a full send queue");
            EXPECT_FALSE(m_torva->SendVoiceMIDINote(0, 0, 0, 1, 0, true));
            EXPECT_FALSE(m_torva->SendVoiceMIDINote(0, 0, 0, 1, 0, false));
            EXPECT_FALSE(m_torva->SendVoiceMIDICC(0, 0, 1, 1));
        }
        EXPECT_EQ(quiet.Finish(), "");
    }
    StderrCapture ticks;
    m_torva->RunEditorTick();
    EXPECT_EQ(ticks.Finish(), std::string(kNotesLine) + kControllersLine) << "one line per kind";
    StderrCapture again;
    m_torva->RunEditorTick();
    EXPECT_EQ(again.Finish(), "") << "nothing new dropped";

    m_torva->SetMIDISendOptions(true, false);
    // Controllers are switched off here, yet the call still fails and counts as a drop, which is
    // why the next tick prints the controller line once more.
    EXPECT_FALSE(m_torva->SendVoiceMIDICC(0, 0, 1, 1)) << "the full queue is tested before the switch";
    StderrCapture controllers;
    m_torva->RunEditorTick();
    EXPECT_EQ(controllers.Finish(), kControllersLine);
    QuietBlock();
    EXPECT_EQ(m_host.SentEventCount(), 511);

    m_host.ClearSent();
    m_torva->SetMIDISendOptions(false, false);
    // With its switch off an event is accepted and discarded: the result is true, but nothing is
    // queued. The single event sent by the block below confirms it.
    EXPECT_TRUE(m_torva->SendVoiceMIDINote(0, 0, 0, 1, 0, true));
    EXPECT_TRUE(m_torva->SendVoiceMIDICC(0, 0, 1, 1));
    m_torva->SetMIDISendOptions(false, true);
    EXPECT_TRUE(m_torva->SendVoiceMIDICC(3, 5, 1, 1));
    QuietBlock();
    ASSERT_EQ(m_host.SentEventCount(), 1);
    EXPECT_EQ(MIDIEvent::Data(m_host.SentEvent(0), 0), 0xB5u);
    // Both start as the opposite of what is expected, so a getter that wrote nothing would fail
    // the checks.
    bool notesOn = true, controllersOn = false;
    m_torva->GetMIDISendOptions(notesOn, controllersOn);
    EXPECT_FALSE(notesOn);
    EXPECT_TRUE(controllersOn);
}

TEST_F(MIDIOut, ActiveSensingFollowsItsCountdownAndRestsAfterABlockThatSends)
{
    m_torva->SetSendActiveSensing(true);
    // The countdown starts at 44100 and drops one interval (11025 at 44.1 kHz)
    // per block: the fifth block is the first below zero.
    std::vector<int> sensed;
    const auto run = [&](int blocks) {
        for (int b = 0; b < blocks; ++b)
        {
            // Cleared before each block, so that n counts the sensing bytes of that block alone.
            m_host.ClearSent();
            QuietBlock();
            int n = 0;
            for (int i = 0; i < m_host.SentEventCount(); ++i)
                n += MIDIEvent::Data(m_host.SentEvent(i), 0) == 0xFE ? 1 : 0;
            if (n)
            {
                EXPECT_EQ(m_host.SentListSize(0), 1) << "sent on its own";
            }
            sensed.push_back(n);
        }
    };
    run(7);
    // Four blocks bring 44100 to exactly 0, which does not send yet; the fifth reaches -11025.
    // Blocks six and seven send too, so a sensing byte does not restart the wait.
    EXPECT_EQ(sensed, (std::vector<int>{0, 0, 0, 0, 1, 1, 1}));
    sensed.clear();
    ASSERT_TRUE(m_torva->SendVoiceMIDINote(5, 0, 1, 100, 0, true));
    run(4);
    // The first block carries the note and the second stays silent. The wait after a sending block
    // is therefore shorter than the four silent blocks at the start.
    EXPECT_EQ(sensed, (std::vector<int>{0, 0, 1, 1})) << "a sending block resets the countdown";
}

} // namespace
