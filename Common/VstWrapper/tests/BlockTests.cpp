// WrapperBlocks through the wrapper: the two event lists (MIDI and SysEx, checked
// byte for byte in what the effect received), the channel array, the
// musical time, the real-time guard, and the audio thread beside the main
// thread.
#include "ScopedRealtimeCheck.h"
#include "WrapperTestSupport.h"

#include <cstring>
#include <thread>

namespace {

using namespace WrapperTest;
using Vst2Standalone::MusicalTime;

// All channel buffers made here are this long, and SendMidi wraps its frame offsets by it, so an
// event can't point past the end of its block.
constexpr int kFrames = 64;

class WrapperBlocks : public RecordingWrapper
{
protected:
    void SetUp() override
    {
        // The base class makes the recording set-up first. A failed ASSERT inside it leaves just
        // that function, so the fatal state is tested before this fixture builds on a half-made
        // one.
        RecordingWrapper::SetUp();
        if (HasFatalFailure()) return;
        // Four outputs followed by two inputs; the channel order test finds its inputs at index 4.
        MakeChannels(6);
    }
    void MakeChannels(int count)
    {
        // The storage is sized before the pointers are taken, since assign may move the samples.
        // m_channels is cleared first so that a second call leaves no stale pointers in it.
        m_storage.assign(static_cast<size_t>(count), std::vector<float>(kFrames, 0.0f));
        m_channels.clear();
        for (auto& channel : m_storage) m_channels.push_back(channel.data());
    }
    void Block(const MusicalTime* time = nullptr) { m_wrapper->ProcessData(m_channels.data(), kFrames, time); }
    // The effProcessEvents calls the effect received, in order.
    std::vector<RecordedDispatch> EventCalls()
    {
        // The log grows over the whole test, so the result covers all blocks so far. Callers
        // compare its size before and after a block to find what that block added.
        std::vector<RecordedDispatch> calls;
        for (int i = 0; i < Log().dispatchCount; ++i)
            if (Log().dispatches[i].opcode == effProcessEvents) calls.push_back(Log().dispatches[i]);
        return calls;
    }

    std::vector<std::vector<float>> m_storage;
    std::vector<float*> m_channels;
};

// The i-th event of a test block: every byte differs from its neighbours'.
void SendMidi(CPluginWrapperLite& wrapper, int i)
{
    // The modulos keep the status in 0x90 to 0x9F and the data bytes under 128. For i = 17 this
    // sends 0x91, 17, 120 (17 * 7 + 1), 2, at frame 17.
    wrapper.DoMidi(static_cast<unsigned char>(0x90 | (i % 16)), static_cast<unsigned char>(i % 128),
                   static_cast<unsigned char>((i * 7 + 1) % 128), static_cast<unsigned char>(i % 3), i % kFrames);
}

void ExpectMidi(const RecordedEvent& event, int i)
{
    // Starts from zeros because the whole record is compared. Fields the wrapper has no value for,
    // such as flags and note length, must therefore arrive as zero.
    VstMidiEvent expected {};
    expected.type = kVstMidiType;
    expected.byteSize = 32;
    expected.deltaFrames = i % kFrames;
    expected.midiData[0] = static_cast<char>(0x90 | (i % 16));
    expected.midiData[1] = static_cast<char>(i % 128);
    expected.midiData[2] = static_cast<char>((i * 7 + 1) % 128);
    expected.midiData[3] = static_cast<char>(i % 3);
    EXPECT_EQ(std::memcmp(event.raw, &expected, sizeof expected), 0) << "event " << i;
}

TEST_F(WrapperBlocks, MidiEventsArriveWithTheirBlockInOrderAndTheFirst1024Only)
{
    CPluginWrapperLite& wrapper = Load();
    int block = 0;
    // No event, one, exactly a full list, one too many, then a short block. The last shows that
    // the event lost to the overflow doesn't turn up later and that the count starts afresh.
    for (int count : {0, 1, 1024, 1025, 3})
    {
        SCOPED_TRACE(std::to_string(count) + " events");
        // Baselines for this round, because the log isn't cleared between the blocks.
        const int calls = static_cast<int>(EventCalls().size());
        const int first = Log().eventCount;
        for (int i = 0; i < count; ++i) SendMidi(wrapper, i);
        Block();
        const std::vector<RecordedDispatch> after = EventCalls();
        ASSERT_EQ(static_cast<int>(after.size()), calls + (count > 0 ? 1 : 0)) << "no list for an empty block";
        // With 1025 sent, 1024 are expected. The loop below compares them from index 0, so it is
        // the newest event that is dropped and not the oldest.
        const int delivered = std::min(count, CPluginWrapperLite::kMaxEvents);
        ASSERT_EQ(Log().eventCount - first, delivered);
        for (int i = 0; i < delivered; ++i)
        {
            const RecordedEvent& event = Log().events[first + i];
            EXPECT_EQ(event.block, block) << "delivered before that block's audio";
            ExpectMidi(event, i);
        }
        ++block;
    }
    EXPECT_EQ(Log().blockCount, block);
}

TEST_F(WrapperBlocks, TheTwoListsAlternateAndRecordsAreZeroedBeforeEachFill)
{
    CPluginWrapperLite& wrapper = Load();
    // Static, so the bytes outlive the calls: the wrapper hands on the pointer and not a copy.
    static const unsigned char dump[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    // The first list holds SysEx records, then MIDI records in the same slots.
    for (int i = 0; i < 3; ++i) wrapper.DoMidiSysEx(dump, sizeof dump);
    Block();
    // This block goes into the other list, so the third block returns to the first one while its
    // slots still hold the SysEx records.
    SendMidi(wrapper, 0);
    Block();
    // A SysEx record keeps its dump length at the offset where a MIDI record has its note length.
    // Without zeroing, the 6 from the first block would show up there and ExpectMidi's byte
    // comparison would fail.
    for (int i = 0; i < 3; ++i) SendMidi(wrapper, i);
    Block();
    const std::vector<RecordedDispatch> calls = EventCalls();
    ASSERT_EQ(calls.size(), 3u);
    // The list's address tells which of the two was sent: first and second differ, first and third
    // are the same.
    EXPECT_NE(calls[0].ptr, calls[1].ptr);
    EXPECT_EQ(calls[0].ptr, calls[2].ptr);
    // 3 SysEx, 1 MIDI and 3 MIDI events make 7, so the refilled slots are events 4 to 6 of the
    // log.
    ASSERT_EQ(Log().eventCount, 7);
    for (int i = 0; i < 3; ++i) ExpectMidi(Log().events[4 + i], i);
}

TEST_F(WrapperBlocks, SysExPointsAtTheCallersBytesOfEveryLength)
{
    CPluginWrapperLite& wrapper = Load();
    std::vector<std::vector<unsigned char>> dumps;
    // Length 1 is the edge where first and last byte coincide: 0xF7 is written last and stays.
    // 65536 is one more than a 16-bit length could hold.
    for (int length : {1, 2, 6, 100, 256, 1000, 65536})
    {
        std::vector<unsigned char> bytes(static_cast<size_t>(length));
        // The mask keeps the high bit clear in the body, so the framing bytes set below are the
        // ones that carry it.
        for (int i = 0; i < length; ++i) bytes[static_cast<size_t>(i)] = static_cast<unsigned char>((i * 13 + length) & 0x7F);
        bytes.front() = 0xF0;
        bytes.back() = 0xF7;
        dumps.push_back(std::move(bytes));
    }
    // Interleaved with MIDI, as a device delivers them.
    for (size_t d = 0; d < dumps.size(); ++d)
    {
        SendMidi(wrapper, static_cast<int>(d));
        wrapper.DoMidiSysEx(dumps[d].data(), static_cast<int32_t>(dumps[d].size()));
    }
    // A null pointer with a length and a valid pointer with length 0. Neither may take a slot in
    // the list.
    wrapper.DoMidiSysEx(nullptr, 4);
    wrapper.DoMidiSysEx(dumps[0].data(), 0);
    Block();
    // Seven dumps, each behind one MIDI event, give 14. Event 2 * d is the MIDI one and 2 * d + 1
    // its dump.
    ASSERT_EQ(Log().eventCount, static_cast<int>(2 * dumps.size())) << "empty dumps are dropped";
    for (size_t d = 0; d < dumps.size(); ++d)
    {
        SCOPED_TRACE(std::to_string(dumps[d].size()) + " bytes");
        ExpectMidi(Log().events[2 * d], static_cast<int>(d));
        const RecordedEvent& event = Log().events[2 * d + 1];
        VstMidiSysexEvent expected {};
        expected.type = kVstSysExType;
        // The size of the record with 64-bit pointers: five 32-bit fields padded to 24 bytes, then
        // three pointer-sized ones.
        expected.byteSize = 48;
        expected.dumpBytes = static_cast<int32_t>(dumps[d].size());
        expected.sysexDump = reinterpret_cast<char*>(dumps[d].data());
        EXPECT_EQ(std::memcmp(event.raw, &expected, sizeof expected), 0);
        // The effect gets the caller's own address, so whoever calls DoMidiSysEx must keep the
        // bytes alive and unchanged until the block that delivers them has run.
        EXPECT_EQ(event.dump, dumps[d].data()) << "not copied";
        // The log keeps a limited prefix of a dump, so longer ones are compared just that far.
        const size_t seen = std::min<size_t>(dumps[d].size(), kRecordedDumpBytes);
        EXPECT_EQ(std::memcmp(event.dumpCopy, dumps[d].data(), seen), 0);
    }
}

TEST_F(WrapperBlocks, OutputsComeFirstInTheChannelArrayAndInputsAfter)
{
    CPluginWrapperLite& wrapper = Load();
    Block();
    ASSERT_EQ(Log().blockCount, 1);
    EXPECT_EQ(Log().blocks[0].outputs, m_channels.data());
    // The wrapper splits one array in two: the inputs start right behind the effect's four
    // outputs.
    EXPECT_EQ(Log().blocks[0].inputs, m_channels.data() + 4);
    EXPECT_EQ(Log().blocks[0].frames, kFrames);
    // The recording effect fills output c with c + 1. Reading the last frame shows that the whole
    // block was processed.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m_storage[static_cast<size_t>(c)][kFrames - 1], c + 1.0f);
    EXPECT_EQ(m_storage[4][0], 0.0f) << "the inputs are not written";
    wrapper.UnloadPlugin();

    RecordingConfig config = DefaultConfig();
    // Without inputs the input pointer falls back to the start of the array and doesn't point past
    // the two outputs.
    config.numInputs = 0;
    config.numOutputs = 2;
    Reset(config);
    CPluginWrapperLite noInputs(m_library->entry);
    ASSERT_TRUE(noInputs.LoadPlugin("static linked"));
    noInputs.ProcessData(m_channels.data(), kFrames, nullptr);
    ASSERT_EQ(Log().blockCount, 1);
    EXPECT_EQ(Log().blocks[0].inputs, m_channels.data()) << "the same array for both";
    EXPECT_EQ(Log().blocks[0].outputs, m_channels.data());
    noInputs.UnloadPlugin();

    // An effect without a replacing process function: ProcessData must skip the audio call but
    // still deliver the event list.
    config.hasProcessReplacing = 0;
    Reset(config);
    CPluginWrapperLite noProcess(m_library->entry);
    ASSERT_TRUE(noProcess.LoadPlugin("static linked"));
    SendMidi(noProcess, 1);
    noProcess.ProcessData(m_channels.data(), kFrames, nullptr);
    EXPECT_EQ(Log().blockCount, 0) << "nothing to call";
    EXPECT_EQ(Log().eventCount, 1) << "the events still arrive";
    noProcess.UnloadPlugin();
}

TEST_F(WrapperBlocks, MusicalTimeSetsItsFlagsAndTransportChangedOnlyOnAChangeOfPlaying)
{
    RecordingConfig config = DefaultConfig();
    // The effect asks for the time from inside its process call, so the log holds the flags as
    // they were before the wrapper cleared the transport change.
    config.askTimeInBlock = 1;
    Reset(config);
    CPluginWrapperLite& wrapper = Load();
    wrapper.SetSampleRate(48000.0f);
    // These flags are expected in all the steps, even stopped, without a cycle, or in a block that
    // brings no time.
    constexpr int32_t kAlways = kVstTimeSigValid | kVstTempoValid | kVstPpqPosValid | kVstCyclePosValid;
    struct Step
    {
        const char* what;
        int32_t playing;
        int32_t cycle;
        bool withTime;
        int32_t flags;
    };
    // The steps build on each other, as the change flag compares with the last known playing
    // state. The block without a time keeps that state, so it is no stop; the 1 to 0 change is
    // reported in the step after it.
    const Step steps[] = {
        {"stopped", 0, 0, true, kAlways},
        {"start", 1, 0, true, kAlways | kVstTransportChanged | kVstTransportPlaying},
        {"playing", 1, 0, true, kAlways | kVstTransportPlaying},
        {"playing in a cycle", 1, 1, true, kAlways | kVstTransportPlaying | kVstTransportCycleActive},
        {"no time this block", 0, 0, false, kAlways | kVstTransportPlaying | kVstTransportCycleActive},
        {"stop", 0, 0, true, kAlways | kVstTransportChanged},
        {"stopped again", 0, 0, true, kAlways},
    };
    int block = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        // The values move with the block so that a stale record would show. Block 2 has tempo 98,
        // position 5.0, sample 2000 and cycle end 10.
        const MusicalTime time {
            96.0 + block, step.playing, 2.5 * block, 7, 8, 1000 * block, step.cycle, 4.0, 8.0 + block,
        };
        Block(step.withTime ? &time : nullptr);
        ASSERT_EQ(Log().blockCount, block + 1);
        const RecordedBlock& seen = Log().blocks[block];
        ASSERT_TRUE(seen.hasTime);
        EXPECT_EQ(seen.time.flags, step.flags);
        if (step.withTime)
        {
            EXPECT_EQ(seen.time.tempo, 96.0 + block);
            EXPECT_EQ(seen.time.ppqPos, 2.5 * block);
            EXPECT_EQ(seen.time.timeSigNumerator, 7);
            EXPECT_EQ(seen.time.timeSigDenominator, 8);
            EXPECT_EQ(seen.time.samplePos, 1000.0 * block);
            EXPECT_EQ(seen.time.cycleStartPos, 4.0);
            EXPECT_EQ(seen.time.cycleEndPos, 8.0 + block);
            EXPECT_EQ(seen.time.sampleRate, 48000.0);
            EXPECT_EQ(wrapper.LastMusicalTime().tempo, 96.0 + block);
            EXPECT_EQ(wrapper.LastFrameCount(), kFrames);
        }
        // The change flag lasts for one block. Left set, it would tell the effect of a new change
        // in the next one.
        EXPECT_EQ(wrapper.OwnTimeInfo().flags & kVstTransportChanged, 0) << "cleared after the block";
        ++block;
    }

    // The shell's own record goes to the effect unchanged.
    VstTimeInfo shells {};
    shells.tempo = 133.0;
    shells.flags = kVstTempoValid;
    // From here the callback returns this record, so the tempo of 90 passed to the block must not
    // be seen, nor any flag of the wrapper's added to the shell's.
    m_callback.m_time = &shells;
    const MusicalTime time {90.0, 1, 0.0, 4, 4, 0, 0, 0.0, 0.0};
    Block(&time);
    EXPECT_EQ(Log().blocks[block].time.tempo, 133.0);
    EXPECT_EQ(Log().blocks[block].time.flags, kVstTempoValid);
}

TEST_F(WrapperBlocks, FullEventListsAndBlocksRunUnderTheRealtimeGuard)
{
    RecordingConfig config = DefaultConfig();
    config.askTimeInBlock = 1;
    Reset(config);
    CPluginWrapperLite& wrapper = Load();
    wrapper.SetSampleRate(44100.0f);
    wrapper.SetBlockSize(kFrames);
    static const unsigned char dump[] = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
    MusicalTime time {120.0, 1, 0.0, 4, 4, 0, 0, 0.0, 0.0};
    {
        // The inner braces end the check before the assertions, which may allocate. Loading and
        // setting rate and block size are done before it starts.
        TorvaTest::ScopedRealtimeCheck check("the wrapper's blocks");
        for (int block = 0; block < 4; ++block)
        {
            // 924 MIDI and 101 SysEx events make 1025, one more than fits, so the overflow path
            // runs under the guard too.
            for (int i = 0; i < CPluginWrapperLite::kMaxEvents - 100; ++i) SendMidi(wrapper, i);
            for (int i = 0; i < 101; ++i) wrapper.DoMidiSysEx(dump, sizeof dump); // the last one is dropped
            time.samplePosition = block * kFrames;
            // Blocks 0 to 2 play and block 3 stops, which is why the last block must carry the
            // change flag.
            time.playing = block < 3;
            wrapper.ProcessData(m_channels.data(), kFrames, &time);
        }
    }
    EXPECT_EQ(Log().eventCount, 4 * CPluginWrapperLite::kMaxEvents);
    EXPECT_EQ(Log().events[Log().eventCount - 1].type, kVstSysExType);
    EXPECT_EQ(Log().blocks[3].time.flags & kVstTransportChanged, kVstTransportChanged);
}

// The effect automates from its audio thread (out of range) while the main thread writes parameters and asks the host; the
// refusal flags and the settings the callback reads are shared.
TEST_F(WrapperBlocks, AudioThreadAutomationBesideMainThreadParameterWrites)
{
    RecordingConfig config = DefaultConfig();
    // Above the range of 0 to 1, so the wrapper must refuse the parameter and not notify the
    // shell.
    config.automateInBlock = 1.5f;
    config.askTimeInBlock = 1;
    Reset(config);
    CPluginWrapperLite& wrapper = Load();
    // Switched off before the thread starts, while nothing else uses the callback.
    m_callback.m_recordMainThreadCalls = false;
    wrapper.SetSampleRate(48000.0f);
    wrapper.SetBlockSize(kFrames);
    std::atomic<bool> done {false};
    std::thread audio([&] {
        for (int block = 0; block < 2000; ++block)
        {
            SendMidi(wrapper, block);
            wrapper.ProcessData(m_channels.data(), kFrames, nullptr);
        }
        done.store(true);
    });
    int rounds = 0;
    // Runs as long as the audio thread does, but at least 100 rounds, so the main thread's part is
    // exercised even if the other thread finishes early.
    while (!done.load() || rounds < 100)
    {
        const int32_t index = rounds % 8;
        wrapper.SetParameter(index, 0.01f * static_cast<float>(rounds % 50));
        (void)wrapper.IsParameterRefused(index);
        // The callback reads the sample rate here while the audio thread is inside ProcessData.
        EXPECT_EQ(CPluginWrapperLite::CPluginWrapperEffectMaster(wrapper.Effect(), audioMasterGetSampleRate, 0, 0,
                                                                 nullptr, 0.0f),
                  48000);
        ++rounds;
    }
    // The log and the refusal flags are judged after the join, when no other thread writes them.
    audio.join();
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(wrapper.IsParameterRefused(i)) << i;
    // Writes made before a parameter was refused may have reached the effect, so the count starts
    // again for the final check.
    Log().setParameterCount = 0;
    for (int i = 0; i < 8; ++i) wrapper.SetParameter(i, 0.99f);
    EXPECT_EQ(Log().setParameterCount, 0) << "every parameter is refused now";
    EXPECT_EQ(m_callback.m_automated.load(), 0) << "out-of-range values are not passed on";
}

} // namespace
