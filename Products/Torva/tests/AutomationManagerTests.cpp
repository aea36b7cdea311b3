// The sample-accurate event queue on its own: sorted insertion that keeps
// arrival order, where sub-blocks must end, delivery at the first sample,
// carrying into the next block, the full queue, missed events, and removing
// one note's repetitions.
#include "AutomationManager.h"
#include "ScopedRealtimeCheck.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The value initialisation zeroes the fields not set here. Data bytes are stored with all 8 bits,
// so a note of 36 + 128 reaches the queue with its top bit set. The default third byte of 100
// makes a 0x90 event a real note-on.
VstMidiEvent Event(int32_t delta, unsigned status, unsigned data1 = 0, unsigned data2 = 100)
{
    VstMidiEvent event{};
    event.type = kVstMidiType;
    event.deltaFrames = delta;
    event.midiData[0] = static_cast<char>(status);
    event.midiData[1] = static_cast<char>(data1);
    event.midiData[2] = static_cast<char>(data2);
    return event;
}

// Records each delivery with the sample it came at; may queue a follow-up.
class Recorder : public IAutomationDelegate
{
public:
    // Runs inside the queue's Process, so a follow-up is inserted while the queue is being walked.
    // The follow-up copies the event, moves it by followUpDistance and raises the first data byte
    // by one. The counter drops before the insertion, which bounds the chain even at distance 0.
    void HandleMIDIEventImmediate(const VstMidiEvent& event) noexcept override
    {
        if (count < kMax) seen[count++] = {event.deltaFrames, MIDIEvent::Data(event, 1)};
        if (queue && followUps > 0)
        {
            --followUps;
            VstMidiEvent next = event;
            next.deltaFrames += followUpDistance;
            next.midiData[1] = static_cast<char>(MIDIEvent::Data(event, 1) + 1);
            queue->ProcessEvent(&next);
        }
    }
    // Fixed storage keeps recording free of allocation inside the realtime checks. Deliveries past
    // 64 are not counted either, so a test that relies on the count must stay below that.
    static constexpr int kMax = 64;
    struct Seen
    {
        int32_t delta;
        unsigned data1;
    };
    Seen seen[kMax];
    int count = 0;
    AutomationManager* queue = nullptr;
    int followUps = 0;
    int32_t followUpDistance = 0;
};

// The block's use of the queue: cut at the next event, deliver, carry.
using Cuts = std::vector<std::pair<unsigned, unsigned>>;

// `cuts` has room for every sub-block, so the walk itself allocates nothing.
void RunBlock(AutomationManager& queue, unsigned frames, Cuts& cuts)
{
    cuts.clear();
    for (unsigned start = 0; start < frames;)
    {
        // A sub-block ends at the next event or after 32 frames, whichever is first. An event
        // exactly at start does not cut again, otherwise the walk would stand still; Process
        // delivers it now.
        const unsigned end = queue.ComputeBlockEnd(start, std::min(start + 32, frames));
        queue.Process(start, end);
        cuts.emplace_back(start, end);
        start = end;
    }
    // Must follow the last sub-block: it moves what is left back by the block length, so the
    // offsets count from the start of the next block.
    queue.ProcessEndOfBlock(0, frames);
}

Cuts RunBlock(AutomationManager& queue, unsigned frames)
{
    Cuts cuts;
    // Each sub-block takes at least one frame, so there can be no more cuts than frames.
    cuts.reserve(frames);
    RunBlock(queue, frames, cuts);
    return cuts;
}

TEST(AutomationManager, CutsAtEachOffsetAndDeliversEqualOffsetsTogetherInArrivalOrder)
{
    Recorder recorder;
    AutomationManager queue(&recorder);
    for (const VstMidiEvent& e : {Event(10, 0xB0, 1), Event(5, 0xB0, 2), Event(10, 0xB0, 3)}) queue.ProcessEvent(&e);
    ASSERT_EQ(queue.GetCount(), 3);
    Cuts cuts;
    cuts.reserve(64);
    {
        TorvaTest::ScopedRealtimeCheck check("the event queue");
        RunBlock(queue, 64, cuts);
    }
    // The 32-frame limit counts from the last cut and not from a fixed grid, hence 10 to 42 and
    // then the rest. Nothing is delivered in the first part; the event at 5 comes with the second,
    // both at 10 with the third.
    EXPECT_EQ(cuts, (Cuts{{0, 5}, {5, 10}, {10, 42}, {42, 64}}));
    ASSERT_EQ(recorder.count, 3);
    EXPECT_EQ(recorder.seen[0].data1, 2u);
    EXPECT_EQ(recorder.seen[1].data1, 1u) << "equal offsets keep the order they arrived in";
    EXPECT_EQ(recorder.seen[2].data1, 3u);
    EXPECT_EQ(queue.GetCount(), 0);
}

TEST(AutomationManager, AnEventBeyondTheBlockArrivesAtItsSampleOfALaterBlock)
{
    Recorder recorder;
    AutomationManager queue(&recorder);
    const VstMidiEvent late = Event(100, 0xB0, 7);
    queue.ProcessEvent(&late);
    EXPECT_EQ(RunBlock(queue, 64).size(), 2u) << "no cut for an event beyond the block";
    EXPECT_EQ(recorder.count, 0);
    ASSERT_EQ(queue.GetCount(), 1);
    // 100 - 64 = 36. In the next block that lies past the first 32 frames, so the first cut is the
    // plain limit and the event arrives in the second part.
    EXPECT_EQ(queue.GetEvent(0).deltaFrames, 36);
    EXPECT_EQ(RunBlock(queue, 64).front(), std::make_pair(0u, 32u));
    ASSERT_EQ(recorder.count, 1);
    EXPECT_EQ(recorder.seen[0].delta, 36);
}

TEST(AutomationManager, DeliveriesMayQueueMoreAtTheSameSampleOrLater)
{
    Recorder recorder;
    AutomationManager queue(&recorder);
    recorder.queue = &queue;
    const VstMidiEvent first = Event(0, 0x90, 36);
    queue.ProcessEvent(&first);
    recorder.followUps = 1;
    recorder.followUpDistance = 0; // a follow-up on the same sample goes out in the same walk
    queue.Process(0, 32);
    EXPECT_EQ(recorder.count, 2);
    recorder.followUps = 1;
    recorder.followUpDistance = 40;
    // Delivered at 32, its follow-up lands at 32 + 40 = 72, past this block. The end of the block
    // then turns 72 into 8, which is where the next block must be cut.
    const VstMidiEvent second = Event(32, 0x90, 40);
    queue.ProcessEvent(&second);
    queue.Process(32, queue.ComputeBlockEnd(32, 64));
    EXPECT_EQ(recorder.count, 3);
    ASSERT_EQ(queue.GetCount(), 1);
    EXPECT_EQ(queue.GetEvent(0).deltaFrames, 72) << "kept for its own sample";
    queue.ProcessEndOfBlock(0, 64);
    EXPECT_EQ(queue.ComputeBlockEnd(0, 32), 8u);
}

TEST(AutomationManager, TheFullQueueDropsTheNewEvent)
{
    Recorder recorder;
    AutomationManager queue(&recorder);
    for (int i = 0; i < AutomationManager::kMaxEvents; ++i)
    {
        const VstMidiEvent e = Event(i % 60, 0xB0, 1);
        queue.ProcessEvent(&e);
    }
    EXPECT_EQ(queue.GetCount(), 1023);
    const VstMidiEvent dropped = Event(0, 0xB0, 99);
    queue.ProcessEvent(&dropped);
    EXPECT_EQ(queue.GetCount(), 1023);
    for (int i = 0; i < queue.GetCount(); ++i) EXPECT_NE(MIDIEvent::Data(queue.GetEvent(i), 1), 99u);

    // Delivered events leave room that later ones reuse, in order.
    queue.Process(0, 1);
    // The 18 events at offset 0 (i = 0, 60, up to 1020) have gone out, which leaves 1005.
    // Refilling the same number must reach 1023 again, so freed room is usable.
    const int left = queue.GetCount();
    EXPECT_EQ(left, 1023 - recorder.count);
    for (int i = 0; i < recorder.count; ++i)
    {
        const VstMidiEvent e = Event(59, 0xB0, 50);
        queue.ProcessEvent(&e);
    }
    ASSERT_EQ(queue.GetCount(), 1023);
    for (int i = 1; i < queue.GetCount(); ++i)
        ASSERT_LE(queue.GetEvent(i - 1).deltaFrames, queue.GetEvent(i).deltaFrames) << i;
    EXPECT_EQ(queue.GetEvent(0).deltaFrames, 1);
    EXPECT_EQ(MIDIEvent::Data(queue.GetEvent(1022), 1), 50u) << "after the earlier events at 59";
}

TEST(AutomationManager, AMissedEventOrOneLeftInsideTheBlockEmptiesTheQueueWithATrace)
{
    Recorder recorder;
    AutomationManager queue(&recorder);
    // The cast to a const reference makes it possible to take a temporary's address. The temporary
    // ends with the statement, so the queue may not rely on the pointer afterwards.
    for (int32_t at : {3, 20}) queue.ProcessEvent(&static_cast<const VstMidiEvent&>(Event(at, 0xB0)));
    TorvaTest::StderrCapture missed;
    // The event at 20 lies inside this range, yet it is dropped too: one missed event empties the
    // whole queue without a delivery.
    queue.Process(10, 32); // the event at 3 was never delivered
    const std::string missedText = missed.Finish();
    EXPECT_EQ(queue.GetCount(), 0);
    EXPECT_EQ(recorder.count, 0);
    EXPECT_NE(missedText.find("AutomationManager::Process"), std::string::npos) << missedText;
    EXPECT_NE(missedText.find("3"), std::string::npos);

    // Offset 40 lies inside the 64 frames, but no Process call has covered it, so the end of the
    // block finds an event it cannot carry over.
    queue.ProcessEvent(&static_cast<const VstMidiEvent&>(Event(40, 0xB0)));
    TorvaTest::StderrCapture left;
    queue.ProcessEndOfBlock(0, 64);
    EXPECT_EQ(left.Finish(), "Error: Process end of block bad delta 40 for block ending 64\n");
    EXPECT_EQ(queue.GetCount(), 0);
}

TEST(AutomationManager, ClearEventsOnNoteTakesOnlyThatNotesNotesOnThatChannel)
{
    Recorder recorder;
    AutomationManager queue(&recorder);
    // The offsets serve as labels: after the removal, the ones left tell which events survived and
    // that their order is unchanged.
    const VstMidiEvent events[] = {
        Event(10, 0x90, 36),     // removed
        Event(11, 0x80, 36),     // removed
        Event(12, 0x90, 36, 0),  // a note-off by velocity: removed
        Event(13, 0x91, 36),     // another channel
        Event(14, 0x90, 37),     // another pad
        Event(15, 0xB0, 36),     // a controller numbered like the note
        Event(16, 0x90, 36 + 128) // the note number is read in 7 bits: removed
    };
    for (const VstMidiEvent& e : events) queue.ProcessEvent(&e);
    {
        TorvaTest::ScopedRealtimeCheck check("ClearEventsOnNote");
        queue.ClearEventsOnNote(36, 0);
    }
    std::vector<int32_t> left;
    for (int i = 0; i < queue.GetCount(); ++i) left.push_back(queue.GetEvent(i).deltaFrames);
    EXPECT_EQ(left, (std::vector<int32_t>{13, 14, 15}));
}

TEST(MIDIEventKind, StatusesLoseTheirChannelAndTheSpecialCasesTakeTheirOwnKinds)
{
    struct Case
    {
        unsigned status, data1, data2, kind;
    };
    // The channel is the low four bits, so 0x93 becomes 0x90 and, with velocity 0, counts as a
    // note-off, 0x80. Controllers 123 and 124 give 0xFF instead of 0xB0, while 0xFE and 0xF8 carry
    // no channel and stay whole.
    const Case cases[] = {
        {0x93, 36, 100, 0x90}, {0x93, 36, 0, 0x80},   {0x8F, 1, 1, 0x80},   {0xB2, 7, 1, 0xB0},
        {0xB2, 123, 0, 0xFF},  {0xB2, 124, 0, 0xFF},  {0xE5, 0, 64, 0xE0},  {0xFE, 0, 0, 0xFE},
        {0xF8, 0, 0, 0xF8},    {0xD1, 90, 0, 0xD0},
    };
    for (const Case& c : cases)
    {
        const VstMidiEvent e = Event(0, c.status, c.data1, c.data2);
        EXPECT_EQ(MIDIEvent::Kind(e), c.kind) << std::hex << c.status << " " << std::dec << c.data1;
    }
}

} // namespace
