// The user commands: what each posts, which keys reach them under the two
// keyboard settings, the private menu call, and the transport toggles read
// against a live audio side.
#include "KeyShortcut.h"
#include "KeyboardAccelerator.h"
#include "Options.h"
#include "ScopedRealtimeCheck.h"
#include "SongSequencer.h"
#include "TimeInfo.h"
#include "TorvaTestSupport.h"
#include "VKeyCodes.h"
#include "VendorCallRecords.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <vector>

namespace {

using KA = KeyboardAccelerator;
// Marks vendor calls in both directions: the quit request the plug-in sends to the host, and the
// menu call the host sends to the plug-in.
constexpr int32_t kVNDR = SynthBase::FourCC("VNDR");
// Short names that keep the key table readable. Each is a single bit, so they can be combined with
// | and taken away again.
constexpr int32_t kShift = VCtrl::kModifierShift;
constexpr int32_t kControl = VCtrl::kModifierControl;
constexpr int32_t kOption = VCtrl::kModifierOption;
constexpr int32_t kCommand = VCtrl::kModifierCommand;

// One message found in a queue.
struct Posted
{
    // Which of the port's two queues the message was found in: true for the synth's, false for the
    // editor's.
    bool toSynth;
    uint32_t type;
    std::vector<bool> values; // the values that are set, as booleans
    // True while no index differs from -1, so also for a message that has no indices.
    bool indicesUnused;
};

// The way a command leaves the accelerator: a message in one of the two queues, a call to the
// host, or no effect that can be seen from outside.
enum Road
{
    kEditor,
    kSynth,
    kHostQuit,
    kNothing,
};

// The command table with every transport flag clear, so each toggle sends
// true and song mode (true, false).
struct CommandRow
{
    int32_t command;
    Road road;
    // The message type. It is 0, and never compared, for the two roads that post no message.
    uint32_t type;
    std::vector<bool> values;
};

// A row's position equals its command number, and the tests rely on it by indexing, as in
// Commands()[43]. A new command therefore goes in at its own number, and the size check of 54
// changes with it.
const std::vector<CommandRow>& Commands()
{
    static const std::vector<CommandRow> rows = {
        {0, kEditor, 362, {}},  {1, kEditor, 364, {}},  {2, kEditor, 365, {}},  {3, kEditor, 366, {}},
        {4, kEditor, 367, {}},  {5, kEditor, 368, {}},  {6, kEditor, 369, {}},  {7, kEditor, 370, {}},
        {8, kEditor, 371, {}},  {9, kEditor, 372, {}},  {10, kEditor, 374, {}}, {11, kEditor, 373, {}},
        {12, kEditor, 375, {}}, {13, kEditor, 376, {}}, {14, kEditor, 377, {}}, {15, kEditor, 378, {}},
        {16, kEditor, 379, {}}, {17, kEditor, 380, {}}, {18, kEditor, 381, {}}, {19, kEditor, 382, {}},
        {20, kEditor, 383, {}}, {21, kHostQuit, 0, {}}, {22, kEditor, 397, {}}, {23, kEditor, 398, {}},
        {24, kEditor, 399, {}}, {25, kEditor, 352, {}}, {26, kEditor, 353, {}}, {27, kSynth, 21, {true}},
        {28, kSynth, 20, {true}}, {29, kEditor, 35, {}}, {30, kSynth, 24, {true}}, {31, kSynth, 25, {true}},
        {32, kSynth, 279, {true, false}}, {33, kNothing, 0, {}}, {34, kSynth, 29, {}}, {35, kSynth, 18, {}},
        {36, kEditor, 341, {}}, {37, kEditor, 342, {}}, {38, kEditor, 343, {}}, {39, kEditor, 344, {}},
        {40, kEditor, 346, {}}, {41, kEditor, 347, {}}, {42, kEditor, 345, {}}, {43, kEditor, 326, {}},
        {44, kEditor, 327, {}}, {45, kEditor, 328, {}}, {46, kEditor, 329, {}}, {47, kEditor, 330, {}},
        {48, kEditor, 331, {}}, {49, kEditor, 332, {}}, {50, kEditor, 333, {}}, {51, kEditor, 334, {}},
        {52, kEditor, 338, {}}, {53, kEditor, 339, {}},
    };
    return rows;
}

// The key table, in search order.
struct KeyRow
{
    int32_t keyCode;
    // The whole set of modifiers the key needs, not a minimum: more or fewer of them is a
    // different key press.
    int32_t modifiers;
    int32_t command;
};

// One key may have several records: 82 alone is command 28, with Option and Command 29, with Shift
// and Command 42. No pair of key and modifiers appears twice, so RecordFor has at most one answer.
const KeyRow kKeys[] = {
    {90, kCommand, 22},          {90, kShift | kCommand, 23}, {46, 0, 24},
    {70, kCommand, 26},          {70, kShift | kCommand, 25}, {32, 0, 27},
    {82, 0, 28},                 {82, kOption | kCommand, 29}, {77, 0, 30},
    {75, 0, 31},                 {83, 0, 32},                 {48, 0, 34},
    {76, 0, 33},                 {80, kShift | kCommand, 35}, {40, 0, 36},
    {38, 0, 37},                 {39, 0, 38},                 {37, 0, 39},
    {13, 0, 40},                 {37, kShift, 41},            {82, kShift | kCommand, 42},
    {49, 0, 51},                 {50, 0, 50},                 {51, 0, 43},
    {52, 0, 48},                 {53, 0, 47},                 {54, 0, 46},
    {55, 0, 44},                 {56, 0, 45},                 {57, 0, 49},
    {49, kControl | kOption, 52}, {50, kControl | kOption, 53},
};

// The command of the record with exactly this key and these modifiers; -1.
int32_t RecordFor(int32_t keyCode, int32_t modifiers)
{
    // The modifiers are compared as a whole: 90 with Command gives 22, with Shift and Command 23,
    // and 90 alone gives -1.
    for (const KeyRow& row : kKeys)
        if (row.keyCode == keyCode && row.modifiers == modifiers) return row.command;
    return -1;
}

// The four commands whose keys work without the extended keyboard setting. Enter Folder (40) and
// Parent Folder (41) are outside the range and do need it, although the second is an arrow key
// with Shift.
bool IsBrowserArrow(int32_t command)
{
    return command >= 36 && command <= 39;
}

// Runs commands on a live instrument and reads the result from its two message queues and from the
// log of calls to the host. A test reads QuitRequests, runs one command, empties the queues with
// Take and hands all three to ExpectRan.
class KeyCommands : public TorvaTest::InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        m_torva = MakeInstrument();
        // With the window open only idle calls tick, so nothing drains the
        // queues behind the test's back.
        int window = 0;
        m_host.Dispatch(effEditOpen, 0, 0, &window);
        // Throws away what opening the editor has queued, so the first Take of a test holds only
        // that test's messages.
        Take();
    }

    // Everything queued since the last call, editor side first; the messages
    // go back to their pool.
    std::vector<Posted> Take()
    {
        std::vector<Posted> out;
        Torva::Port* port = m_torva->GetMessagePort();
        for (bool toSynth : {false, true})
        {
            VMessaging::MessageRing& ring = toSynth ? port->SynthQueue() : port->EditorQueue();
            VFoundation::VObjectRef<VMessaging::Message> message;
            while (ring.PopObject(message))
            {
                Posted posted{toSynth, message->GetMessageType(), {}, true};
                for (unsigned long i = 0; i < message->GetNumberOfMessageValues(); ++i)
                {
                    const VFoundation::VValue& value = message->GetMessageValue(i);
                    // Value slots that were never set are left out, so a message without arguments
                    // gives an empty list and a false value still counts as one entry.
                    if (value.GetValueType() != VFoundation::SValue::kValueUnknown)
                        posted.values.push_back(value.ValueAsBool());
                }
                for (unsigned long i = 0; i < message->GetNumberOfMessageIndicies(); ++i)
                    posted.indicesUnused = posted.indicesUnused && message->GetMessageIndex(i) == -1;
                // Everything the test needs has been copied into posted by now; the message itself
                // must not be read once it is back in the pool.
                port->DisposeOfMessage(message);
                message.reset();
                out.push_back(posted);
            }
        }
        return out;
    }

    int QuitRequests()
    {
        // With the mutex held, no other code that takes it can add a call between reading the
        // count and reading the entries.
        std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
        int n = 0;
        for (int i = 0; i < m_host.CallCount(); ++i)
        {
            const TorvaTest::HostCall& call = m_host.CallAt(i);
            if (call.opcode == audioMasterVendorSpecific && call.index == kVNDR &&
                call.value == SynthBase::FourCC("pmdq"))
                ++n;
        }
        return n;
    }

    // What running a command must have left: its one message, or the host's
    // quit request, or nothing.
    void ExpectRan(const CommandRow& row, const std::vector<Posted>& posted, int quitsBefore)
    {
        SCOPED_TRACE("command " + std::to_string(row.command));
        // The host's log only grows during a test, so the difference counts. The caller must take
        // quitsBefore ahead of the command: with one request logged earlier, a quit brings the
        // count to 2 and the difference to 1.
        EXPECT_EQ(QuitRequests() - quitsBefore, row.road == kHostQuit ? 1 : 0);
        if (row.road == kHostQuit || row.road == kNothing)
        {
            EXPECT_TRUE(posted.empty());
            return;
        }
        // Exactly one message is allowed, over both queues together. The ASSERT also keeps
        // posted[0] from being read when nothing came.
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].toSynth, row.road == kSynth);
        EXPECT_EQ(posted[0].type, row.type);
        EXPECT_EQ(posted[0].values, row.values);
        EXPECT_TRUE(posted[0].indicesUnused);
    }

    KeyboardAccelerator& Accelerator() { return m_torva->GetKeyboardAccelerator(); }

    Torva* m_torva = nullptr;
};

TEST_F(KeyCommands, EveryCommandNumberPostsItsMessageAndOthersDoNothing)
{
    // The loop proves all the numbers only if the table is complete, from 0 to 53.
    ASSERT_EQ(Commands().size(), 54u);
    for (const CommandRow& row : Commands())
    {
        const int quits = QuitRequests();
        Accelerator().AcceleratorTriggered(row.command);
        // Emptying the queues after each command ties every message to the command that posted it.
        ExpectRan(row, Take(), quits);
    }
    // The settings play no part for numbers.
    Options::WriteBoolean("RespondToKeyboard", false);
    Accelerator().AcceleratorTriggered(43);
    EXPECT_EQ(Take().size(), 1u);

    const int quits = QuitRequests();
    // -1 and 54 lie just outside the table on either side; the two limits of int catch a range
    // check that overflows.
    for (int32_t outside : {-1, 54, 1000, INT_MIN, INT_MAX})
    {
        Accelerator().AcceleratorTriggered(outside);
        EXPECT_TRUE(Take().empty()) << outside;
    }
    EXPECT_EQ(QuitRequests(), quits);
}

TEST_F(KeyCommands, KeyTableUnderTheTwoSettings)
{
    struct Setting
    {
        const char* name;
        bool writeRespond; // false: leave "RespondToKeyboard" unset (default true)
        bool respond;
        bool extended;
    };
    // In this order on one instance: each press must see the file as it is
    // now, not as it was at the first press.
    const Setting settings[] = {
        {"defaults", false, true, false},
        {"extended", false, true, true},
        {"keyboard off", true, false, true},
        {"extended off again", true, true, false},
    };
    for (const Setting& setting : settings)
    {
        // The "defaults" row writes neither option, so the built-in defaults are tested before any
        // value is stored. Once "keyboard off" has stored false, the last row has to write true to
        // bring the keys back.
        if (setting.writeRespond) Options::WriteBoolean("RespondToKeyboard", setting.respond);
        if (setting.extended || setting.writeRespond)
            Options::WriteBoolean("RespondToExtendedKeyboard", setting.extended);
        for (const KeyRow& key : kKeys)
        {
            // Picks a modifier the key does not have yet: Shift for keys that use Option, Option
            // for the others. No record uses both, so the press always differs from the record.
            const int32_t extra = (key.modifiers & kOption) ? kShift : kOption;
            // key.modifiers & -key.modifiers isolates the lowest set bit: from binary 1010 it
            // gives 0010, and clearing that leaves 1000. With no modifiers the result stays 0,
            // which is the exact press again, so that case expects the key's own command.
            const int32_t missing = key.modifiers & ~(key.modifiers & -key.modifiers); // lowest bit gone
            struct Press
            {
                const char* what;
                int32_t modifiers;
                int32_t expected; // the record's command, or -1
            };
            // A changed press may land on another record, which is why RecordFor decides what to
            // expect. Key 37 with Shift is command 41; without Shift it is command 39, a browser
            // arrow, and so acts even under the default settings. Bits outside the four modifiers
            // must make no difference.
            const Press presses[] = {
                {"exact", key.modifiers, key.command},
                {"with other bits", key.modifiers | 0x10 | 0x400, key.command},
                {"an extra modifier", key.modifiers | extra, RecordFor(key.keyCode, key.modifiers | extra)},
                {"a missing modifier", missing,
                 key.modifiers == 0 ? key.command : RecordFor(key.keyCode, missing)},
            };
            for (const Press& press : presses)
            {
                SCOPED_TRACE(std::string(setting.name) + ", key " + std::to_string(key.keyCode) + " " + press.what);
                // A press acts only if it has a record, the keyboard is switched on, and either
                // the extended keys are on or the command is one of the four arrows. The keyboard
                // switch outranks the extended one, as the "keyboard off" row shows.
                const bool acts = press.expected >= 0 && setting.respond &&
                                  (setting.extended || IsBrowserArrow(press.expected));
                const int quits = QuitRequests();
                // The return value must agree with what was done: false goes with two empty
                // queues.
                EXPECT_EQ(Accelerator().KeyTriggered(key.keyCode, press.modifiers), acts);
                const std::vector<Posted> posted = Take();
                if (!acts)
                {
                    EXPECT_TRUE(posted.empty());
                    continue;
                }
                ExpectRan(Commands()[static_cast<size_t>(press.expected)], posted, quits);
            }
        }
    }
}

TEST_F(KeyCommands, KeysWithoutARecord)
{
    // All keys are switched on, so a refusal can only come from the missing record.
    Options::WriteBoolean("RespondToExtendedKeyboard", true);
    struct Case
    {
        int32_t keyCode;
        int32_t modifiers;
    };
    // Command-S and Command-O belong to the menus only; Down with Command and
    // Z with Shift, Option and Command are no record's.
    for (const Case& c : {Case{'S', kCommand}, Case{'O', kCommand}, Case{40, kCommand},
                          Case{'Z', kShift | kOption | kCommand}, Case{'Q', 0}, Case{0, 0}, Case{-1, -1}})
    {
        EXPECT_FALSE(Accelerator().KeyTriggered(c.keyCode, c.modifiers)) << c.keyCode << " " << c.modifiers;
    }
    // One look after the loop is enough, since a message from any of the presses would still be
    // queued.
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(QuitRequests(), 0);
}

TEST_F(KeyCommands, TogglesSendTheNegationOfTheLiveState)
{
    TimeInfo& time = m_torva->GetTransportTimeInfo();
    SongSequencer& song = *m_torva->GetSongEditorDelegate();
    struct Toggle
    {
        int32_t command;
        uint32_t type;
        // A plain function pointer; the lambdas in the table capture nothing and so convert to it.
        // The time info and the song are passed in for the same reason.
        void (*set)(TimeInfo&, SongSequencer&, bool);
    };
    const Toggle toggles[] = {
        {27, 21, [](TimeInfo& t, SongSequencer&, bool on) { t.SetPlaying(on); }},
        {28, 20, [](TimeInfo& t, SongSequencer&, bool on) { t.SetRecording(on); }},
        {30, 24, [](TimeInfo& t, SongSequencer&, bool on) { t.SetMetronomeOn(on); }},
        {31, 25, [](TimeInfo& t, SongSequencer&, bool on) { t.SetQuantizeOn(on); }},
        {32, 279, [](TimeInfo&, SongSequencer& s, bool on) { s.SetActive(on); }},
    };
    for (const Toggle& toggle : toggles)
    {
        // The state is set directly, as the audio side would, and not through the posted messages.
        // The command must therefore read it afresh each time: with the flag on it sends false,
        // with it off true.
        for (bool on : {true, false, true})
        {
            SCOPED_TRACE("command " + std::to_string(toggle.command) + (on ? " on" : " off"));
            toggle.set(time, song, on);
            // Two presses before the audio side acts both send the same value.
            Accelerator().AcceleratorTriggered(toggle.command);
            Accelerator().AcceleratorTriggered(toggle.command);
            std::vector<Posted> posted = Take();
            // Song mode's own notices to the editor are not the command's.
            std::erase_if(posted, [](const Posted& p) { return !p.toSynth; });
            ASSERT_EQ(posted.size(), 2u);
            for (const Posted& p : posted)
            {
                EXPECT_TRUE(p.toSynth);
                EXPECT_EQ(p.type, toggle.type);
                // Song mode's second value is never a forced change.
                const std::vector<bool> expected =
                    toggle.command == 32 ? std::vector<bool>{!on, false} : std::vector<bool>{!on};
                EXPECT_EQ(p.values, expected);
            }
            // Clears the flag so the next toggle starts from the same state. Notices this causes
            // wait in the editor's queue until the next Take, where they are dropped.
            toggle.set(time, song, false);
        }
    }
}

TEST_F(KeyCommands, AnEmptyPoolPostsNothingAndNoCommandAllocatesOrLocks)
{
    Torva::Port* port = m_torva->GetMessagePort();
    // The pool the commands draw their messages from; the second half of the test empties it to
    // starve them.
    VMessaging::MessageRing* pool = port->Pool(VMessaging::TMessage<6, 3>::TheClass());
    ASSERT_NE(pool, nullptr);
    {
        TorvaTest::ScopedRealtimeCheck check("commands with messages to spare");
        for (int32_t command : {43, 27, 32, 34, 33})
            Accelerator().AcceleratorTriggered(command);
    }
    // Five commands give four messages, because 33 posts nothing. Take builds vectors and so stays
    // outside the checked block.
    EXPECT_EQ(Take().size(), 4u);

    std::vector<VFoundation::VObjectRef<VMessaging::Message>> held;
    VFoundation::VObjectRef<VMessaging::Message> message;
    while (pool->PopObject(message)) held.push_back(std::move(message));
    // Had the pool been empty from the start, the next block would prove nothing about running
    // out.
    ASSERT_FALSE(held.empty());
    const std::vector<CommandRow>& rows = Commands(); // built outside the check
    {
        TorvaTest::ScopedRealtimeCheck check("commands with an empty pool");
        // Every command except the quit request is tried, since that one needs no message and
        // calls the host instead.
        for (const CommandRow& row : rows)
            if (row.road != kHostQuit) Accelerator().AcceleratorTriggered(row.command);
    }
    EXPECT_TRUE(Take().empty());
    // The held messages must go back before the last command, which needs one of them.
    for (auto& m : held) port->DisposeOfMessage(m);
    Accelerator().AcceleratorTriggered(43);
    EXPECT_EQ(Take().size(), 1u) << "the pool serves again once refilled";
}

TEST_F(KeyCommands, TheMenuCallRunsTheChosenCommand)
{
    // Sends the vendor call as the host does, with the chosen command's number behind the pointer.
    auto Menu = [this](VendorMenuCommand* command) {
        return m_host.Dispatch(effVendorSpecific, kVNDR, SynthBase::FourCC("pmpm"), command);
    };
    VendorMenuCommand command{43};
    // The call answers 0 for a good number, an unknown one and a null pointer alike, so only the
    // queues and the host's log tell whether a command ran.
    EXPECT_EQ(Menu(&command), 0);
    ExpectRan(Commands()[43], Take(), 0);
    command.id = 21;
    EXPECT_EQ(Menu(&command), 0);
    // The count before is still 0, because command 43 went to the editor and not to the host.
    ExpectRan(Commands()[21], Take(), 0);
    for (int32_t outside : {54, -1})
    {
        command.id = outside;
        EXPECT_EQ(Menu(&command), 0);
    }
    EXPECT_EQ(Menu(nullptr), 0);
    EXPECT_TRUE(Take().empty());
    // The one request is that of command 21; the unknown numbers and the null pointer added none.
    EXPECT_EQ(QuitRequests(), 1);
}

// The audio side flips the flags while the editor's commands read them:
// every read is one whole value, and TSan sees no race.
TEST_F(KeyCommands, TogglesReadTheFlagsWhileTheAudioSideWritesThem)
{
    TimeInfo& time = m_torva->GetTransportTimeInfo();
    SongSequencer& song = *m_torva->GetSongEditorDelegate();
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        // Relaxed order is enough, as the flag only ends the loop and hands over no other data;
        // join does the rest.
        for (bool on = true; !stop.load(std::memory_order_relaxed); on = !on)
        {
            time.SetPlaying(on);
            time.SetRecording(!on);
            time.SetMetronomeOn(on);
            time.SetQuantizeOn(!on);
            song.SetActive(on);
            // Song mode posts notices of its own: slowly enough that the
            // editor queue's pool keeps room for the commands.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    int posted = 0;
    for (int i = 0; i < 400; ++i)
    {
        for (int32_t command : {27, 28, 30, 31, 32})
            Accelerator().AcceleratorTriggered(command);
        // Taking the messages after every five commands returns them to the pool, so that it does
        // not run dry during the 400 rounds.
        for (const Posted& p : Take())
        {
            if (!p.toSynth) continue; // song mode's notices
            // Which value is sent depends on when the audio thread last wrote, so only the number
            // of values can be checked: two for song mode, one for the others.
            EXPECT_EQ(p.values.size(), p.type == 279 ? 2u : 1u);
            ++posted;
        }
    }
    // Must come before join, which would otherwise wait for a loop that does not end.
    stop = true;
    audio.join();
    // 400 rounds of 5 commands, each with exactly one message to the synth: none lost and none
    // posted twice.
    EXPECT_EQ(posted, 2000);
}

} // namespace
