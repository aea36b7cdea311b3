// The global modulation sources through the road: slots filled, replaced and
// cleared with every let-go modulator back on the editor side, the settings
// of a slot, polarity, removing a source's destinations and names, and the
// count of writes to the source rows that lets voices skip comparing them.
#include "Modulator.h"
#include "TorvaMessageRoad.h"
#include "RelaxedCell.h"
#include "VFixedString.h"

#include <atomic>
#include <functional>
#include <thread>

namespace {

using namespace TorvaTest;
using MT = MessageType::EMessageType;
using Handed = std::vector<const VFoundation::VObject*>;

// Sends the modulation-source messages through the instrument's port and checks two things: what
// the model holds afterwards and what arrives on the editor queue. Apply, or Parameter for the
// panels' class, sends one message, drains it on a second thread and takes the answers. Both
// return the fixture's single recorder, which the next call clears, so a result has to be checked
// before another message is sent. Tables of cases run against one instrument, where a row starts
// from the state the row before it left. The last test also runs whole audio blocks and compares
// the write count before and after each case.
class ModulationMessages : public MessageRoadTest
{
protected:
    // e_setModulationSourceParameter as the panels post it.
    const RoadRecorder& Parameter(int slot, int parameter, int column, float value)
    {
        using Panel = VMessaging::TMessage<1, 4>;
        // The index 11 has no part in choosing the slot. It comes back as index[0] of the notice,
        // which lets a test match the answer to its sender.
        EXPECT_TRUE(Post<Panel>(MT::e_setModulationSourceParameter, {11}, {slot, parameter, column, value}));
        Drain();
        return Take();
    }
};

// Slot 5 goes through empty, first, first again, second, empty, empty, empty, so the rows cannot
// be reordered. The two references held here keep the modulators alive while raw pointers to them
// travel in the messages.
TEST_F(ModulationMessages, SlotsAreFilledReplacedAndClearedWithEveryOldModulatorHandedBack)
{
    const auto first = VFoundation::MakeRef<Modulator>();
    const auto second = VFoundation::MakeRef<Modulator>();
    const struct
    {
        const char* what;
        uint32_t type;
        // Only the low byte picks the slot: 261 is 256 + 5, so the first row fills the same slot 5
        // that the later rows name directly.
        VFoundation::SValue slot;
        VFoundation::VObject* object;
        Modulator* after;
        // The pointers expected on the editor queue for this row. Setting the modulator that is
        // already installed still hands one reference back, so that row lists first.
        Handed handed;
    } rows[] = {
        {"into an empty slot", MT::e_setModulationSource, 261, first.get(), first.get(), {}},
        {"the same again", MT::e_setModulationSource, 5, first.get(), first.get(), {first.get()}},
        {"replaced", MT::e_setModulationSource, 5, second.get(), second.get(), {first.get()}},
        {"cleared", MT::e_clearModulationSource, 5, nullptr, nullptr, {second.get()}},
        {"cleared when empty", MT::e_clearModulationSource, 5, nullptr, nullptr, {}},
        {"nothing into an empty slot", MT::e_setModulationSource, 5, nullptr, nullptr, {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        const RoadRecorder& taken = Apply(row.type, {6}, row.slot, row.object);
        EXPECT_EQ(m_torva->GetModulator(5).get(), row.after);
        EXPECT_EQ(taken.handedBack, row.handed);
        // One notice is expected from each row, also from the two that find the slot empty and
        // leave it so.
        ASSERT_EQ(Types(taken), std::vector<uint32_t>{MT::e_updateModulationSourceChanged});
        EXPECT_EQ(taken.notices.At(0).index[0], 6);
        EXPECT_EQ(taken.notices.At(0).value[0], 5.0) << "the slot, by its low byte";
        EXPECT_TRUE(m_torva->NeedsSave());
    }
    // Slot 16 and up: nothing changes and the modulator goes straight back.
    const RoadRecorder& outside = Apply(MT::e_setModulationSource, {0}, 16, first.get());
    EXPECT_EQ(outside.handedBack, Handed{first.get()});
    EXPECT_EQ(outside.notices.Count(), 0);
    // The recorder notes only the address and drops its reference when its handler returns, so a
    // count above one would mean that the message or the instrument still keeps the refused
    // modulator.
    EXPECT_EQ(first->RetainCount(), 1) << "only the test holds it now";
}

// One thread reads slot 5 without pause while this one replaces it 2000 times. Two modulators of
// different types alternate, so a read has just two valid answers and anything else counts as a
// stranger.
TEST_F(ModulationMessages, ASlotReadWhileTheAudioSideReplacesItIsAlwaysAWholeModulator)
{
    const auto first = Modulator::AllocateModulator(Modulator::kMiniSequencer);
    const auto second = Modulator::AllocateModulator(Modulator::kConstant);
    std::atomic<bool> done{false};
    std::atomic<int> seen{0}, strangers{0};
    // The editor's reads on a thread of their own; this thread is the audio side.
    std::thread editor([&] {
        while (!done.load(std::memory_order_acquire))
        {
            // The reference is taken before anything is read from the modulator, so the type check
            // below still has a live object when the slot is replaced in between.
            const VFoundation::VObjectRef<Modulator> held(LoadShared(std::as_const(*m_torva).GetGlobalModulator(5)));
            // The slot is empty until the first Apply has drained; such reads count neither as
            // seen nor as strangers.
            if (!held) continue;
            if (held.get() != first.get() && held.get() != second.get()) ++strangers;
            if (held->GetModulationType() != Modulator::kMiniSequencer &&
                held->GetModulationType() != Modulator::kConstant)
                ++strangers;
            ++seen;
        }
    });
    // Even rounds install first and odd rounds second. Each Apply joins its drain before
    // returning, so the replacements follow one another and only the editor thread runs beside
    // them.
    for (int i = 0; i < 2000; ++i) Apply(MT::e_setModulationSource, {6}, 5, (i % 2 ? first : second).get());
    done.store(true, std::memory_order_release);
    editor.join();
    // Without at least one read of a filled slot, a count of zero strangers would prove nothing.
    EXPECT_GT(seen.load(), 0);
    EXPECT_EQ(strangers.load(), 0);
}

// Where the new slot's generator then stands is the slot's own positioning,
// tested with the slots; here: it is installed while playing and while stopped.
TEST_F(ModulationMessages, ANewModulatorIsInstalledWhetherTheTransportRunsOrNot)
{
    // Slot 2 is not cleared between the passes, so the second pass, with the transport running,
    // replaces the modulator that the first one installed.
    for (const bool playing : {false, true})
    {
        SCOPED_TRACE(playing);
        const auto modulator = Modulator::AllocateModulator(Modulator::kMiniSequencer);
        Time().SetSongPosition(6.5);
        Time().SetPlaying(playing);
        Apply(MT::e_setModulationSource, {}, 2, modulator.get());
        EXPECT_EQ(m_torva->GetGlobalModulator(2).get(), modulator.get());
    }
    Time().SetPlaying(false);
}

TEST_F(ModulationMessages, SettingsOfAFilledSlotAndNothingForAnEmptyOne)
{
    // A step sequencer has rows enough for parameter 7.
    const auto modulator = Modulator::AllocateModulator(Modulator::kMiniSequencer);
    // The slot is filled directly, not by message, and the test keeps its own reference, so each
    // setting can be read back from the very object the messages change.
    m_torva->SetModulator(3, modulator);
    EXPECT_EQ(Apply(MT::e_setModulationSourceTrigger, {2, 40}, 3, true).notices.Count(), 0);
    EXPECT_TRUE(modulator->WillTriggerOnPad(2, 40));
    Apply(MT::e_setModulationSourceTransportStart, {}, 3, true);
    EXPECT_TRUE(modulator->ResetsOnTransportStarted());
    Apply(MT::e_setModulationSourcePatternChange, {6}, 3, true);
    // The triggers are packed one byte per index: index 6 starts at bit 6 * 8 = 48, and any bit
    // set within that byte is enough here.
    EXPECT_NE((modulator->GetEngineTriggers() >> (6 * 8)) & 0xffu, 0u);

    // Parameters arrive in the panels' class; the parameter is an unsigned byte.
    const RoadRecorder& taken = Parameter(3, 256 + 7, 4, 0.625f);
    // 256 + 7 is sent as the parameter and its low byte, 7, is the one written, in the column of
    // source 4. The notice still carries the full 263.
    EXPECT_FLOAT_EQ(modulator->GetParameter(7, Defines::QuellixSources(4)), 0.625f);
    ASSERT_EQ(Types(taken), std::vector<uint32_t>{MT::e_updateModulationSourceParamChanged});
    EXPECT_EQ(taken.notices.At(0).index[0], 11);
    EXPECT_EQ(taken.notices.At(0).value[0], 3.0);
    EXPECT_EQ(taken.notices.At(0).value[1], 263.0) << "the parameter as sent";

    // An empty slot: nothing, and no notice.
    for (uint32_t type : {MT::e_setModulationSourceTrigger, MT::e_setModulationSourceTransportStart,
                          MT::e_setModulationSourcePatternChange})
        EXPECT_EQ(Apply(type, {2, 40}, 9, true).notices.Count(), 0) << MessageType::kMessageTypeStrings[type];
    EXPECT_EQ(Parameter(9, 1, 0, 0.5f).notices.Count(), 0);
}

// Clearing the flag gives source 3 a gain of 2 and a subtractor of 1; setting it again restores
// the neutral pair, 1 and 0.
TEST_F(ModulationMessages, PolarityScalesAndOffsetsOnlyItsSource)
{
    const RoadRecorder& taken = Apply(MT::e_setModulationSourcePolarMode, {4}, 3, false);
    EXPECT_FALSE(m_torva->GetModulationPolarity(3));
    EXPECT_FLOAT_EQ(m_torva->GetModulationGain(3), 2.0f);
    EXPECT_FLOAT_EQ(m_torva->GetModulationSubtractor(3), 1.0f);
    // The direct neighbours on both sides and 28, the highest source there is, since 29 is refused
    // at the end of the test.
    for (int other : {2, 4, 28})
    {
        EXPECT_TRUE(m_torva->GetModulationPolarity(other));
        EXPECT_FLOAT_EQ(m_torva->GetModulationGain(other), 1.0f);
        EXPECT_FLOAT_EQ(m_torva->GetModulationSubtractor(other), 0.0f);
    }
    ASSERT_EQ(Types(taken), std::vector<uint32_t>{MT::e_updateModulationSourcePolarStateChanged});
    EXPECT_EQ(taken.notices.At(0).index[0], 4);
    EXPECT_EQ(taken.notices.At(0).value[0], 3.0);
    Apply(MT::e_setModulationSourcePolarMode, {}, 3, true);
    EXPECT_FLOAT_EQ(m_torva->GetModulationGain(3), 1.0f);
    EXPECT_FLOAT_EQ(m_torva->GetModulationSubtractor(3), 0.0f);
    EXPECT_EQ(Apply(MT::e_setModulationSourcePolarMode, {}, 29, false).notices.Count(), 0) << "no source 29";
}

// Two sources drive the same row of one modulator. Removing source 6 must zero its 0.4 and leave
// the 0.3 of source 7 alone, which shows that the column is cleared and not the row.
TEST_F(ModulationMessages, RemovingASourcesDestinationsClearsItsColumnEverywhere)
{
    const auto modulator = Modulator::AllocateModulator(Modulator::kMiniSequencer);
    m_torva->SetModulator(0, modulator);
    modulator->SetParameter(2, Defines::QuellixSources(6), 0.4f);
    modulator->SetParameter(2, Defines::QuellixSources(7), 0.3f);
    EXPECT_EQ(Types(Apply(MT::e_removeModulationSourceDestinations, {}, 6)), std::vector<uint32_t>{MT::e_updateAll});
    EXPECT_EQ(modulator->GetParameter(2, Defines::QuellixSources(6)), 0.0f);
    EXPECT_FLOAT_EQ(modulator->GetParameter(2, Defines::QuellixSources(7)), 0.3f);
    EXPECT_EQ(Types(Apply(MT::e_removeModulationSourceDestinations, {}, 20)), std::vector<uint32_t>{MT::e_updateAll})
        << "also when nothing used the source";
}

TEST_F(ModulationMessages, NamesAreCopiedAndEveryNameObjectGoesBack)
{
    const auto modulator = VFoundation::MakeRef<Modulator>();
    m_torva->SetModulator(1, modulator);
    const auto name = VFoundation::MakeRef<VFoundation::VFixedString<64>>("Wobble");
    const RoadRecorder& named = Apply(MT::e_setModulationSourceName, {2}, 1, name.get());
    // The text is compared, not the object: the modulator keeps a copy, which is why the name
    // object can go back at once.
    EXPECT_STREQ(modulator->GetName().CString(), "Wobble");
    EXPECT_EQ(named.handedBack, Handed{name.get()});
    EXPECT_EQ(Types(named), std::vector<uint32_t>{MT::e_updateModulationSourceNameChanged});

    const RoadRecorder& empty = Apply(MT::e_setModulationSourceName, {2}, 8, name.get());
    EXPECT_EQ(empty.handedBack, Handed{name.get()}) << "an empty slot keeps no name either";
    EXPECT_EQ(Types(empty), std::vector<uint32_t>{MT::e_updateModulationSourceNameChanged});
    EXPECT_EQ(Apply(MT::e_setModulationSourceName, {2}, 1).notices.Count(), 0) << "no name, no notice";
    // The same object was sent twice and handed back twice, so a reference kept on either trip
    // would show here.
    EXPECT_EQ(name->RetainCount(), 1);
}

// A voice that sees the count it saw last takes the source rows as they
// were: every writer must move it on, and a block that writes nothing must
// leave it, or no voice ever skips.
TEST_F(ModulationMessages, EveryWriterOfTheSourceRowsMovesTheirCountOn)
{
    // Runs one block of 512 frames with just the given MIDI events. The events of the case before
    // are cleared first, or they would be sent again and a quiet block would not be quiet.
    const auto block = [this](std::initializer_list<std::array<int, 3>> events) {
        m_host.ClearEvents();
        for (const auto& e : events)
            m_host.AddMidiEvent(0, static_cast<unsigned char>(e[0]), static_cast<unsigned char>(e[1]),
                                static_cast<unsigned char>(e[2]));
        m_host.SendEvents();
        m_host.ProcessReplacing(512);
    };
    auto constant = Modulator::AllocateModulator(Modulator::kConstant);
    constant->SetSampleRate(44100.0f, 44100.0f, 1);
    constant->SetParameter(Modulator::kConstModConstant, 0, 0.6f);
    struct Case
    {
        const char* name;
        std::function<void()> write;
        bool moves;
    };
    // The order matters: each "again" case repeats the input of the case before it, and only then
    // is an unchanged count the right answer. The MIDI bytes are a status and its data: 0xB0 with
    // controller 1 is the mod wheel, 0xE0 the pitch wheel, here 100 * 128 = 12800 against a centre
    // of 8192, and 0xD0 channel pressure.
    const Case cases[] = {
        {"a quiet block", [&] { block({}); }, false},
        {"mod wheel", [&] { block({{0xB0, 1, 90}}); }, true},
        {"the same mod wheel again", [&] { block({{0xB0, 1, 90}}); }, false},
        {"pitch wheel", [&] { block({{0xE0, 0, 100}}); }, true},
        {"channel pressure", [&] { block({{0xD0, 70, 0}}); }, true},
        {"macro", [&] { Apply(MT::e_setMacroValue, {2}, 0.7f); }, true},
        {"polarity", [&] { Apply(MT::e_setModulationSourcePolarMode, {4}, 3, false); }, true},
        {"a note's velocity and random draw", [&] {
             ScopedRealtimeCheck check("Torva::SetNoteSources");
             m_torva->SetNoteSources(0.5f, 0.25f);
         }, true},
        {"a slot's modulator", [&] {
             // Installing the modulator and running it for a block count as one case; the next
             // case runs another block with the same constant output and expects no move.
             m_torva->SetModulator(5, constant);
             block({});
         }, true},
        {"the slot's same output again", [&] { block({}); }, false},
        {"the whole state restored", [&] { m_host.SetChunk(m_host.GetChunk(false), false); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint32_t before = m_torva->GetModGeneration();
        c.write();
        uint32_t after = 0;
        {
            ScopedRealtimeCheck check("Torva::GetModGeneration");
            after = m_torva->GetModGeneration();
        }
        EXPECT_NE(after, 0u) << "0 says the writes are not counted";
        // Only a difference is asked for, not a step of one, so a writer may move the count
        // several times within a case.
        EXPECT_EQ(after != before, c.moves);
    }
}

} // namespace
