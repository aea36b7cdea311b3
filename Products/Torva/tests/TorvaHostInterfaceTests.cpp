// The instrument's answers to the host: capabilities, pins, host parameters,
// key names, the window, the modified state and the private calls both ways.
#include "CStaticTimer.h"
#include "Editor.h"
#include "Engine.h"
#include "MessageType.h"
#include "VAppMenuRequestor.h"
#include "Options.h"
#include "Paths.h"
#include "Pad.h"
#include "RootControl.h"
#include "ScopedRealtimeCheck.h"
#include "StepPattern.h"
#include "TorvaTestSupport.h"
#include "VendorCallRecords.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Private calls in both directions carry this value in their index field and a four-letter code in
// their value field. The index tells them from other vendor calls, the code says which one it is.
constexpr int32_t kVNDR = SynthBase::FourCC("VNDR");

// Plays the host against one instrument with an open window. A test sends opcodes through m_host
// and checks the answer, or looks through the calls the instrument made to the host, which m_host
// records. Anything the instrument puts off until idle time appears only after Tick.
class HostInterface : public TorvaTest::InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        m_torva = MakeInstrument();
        // The window is open: only the idle calls below tick, so host calls
        // are read without the housekeeping thread.
        int window = 0;
        m_host.Dispatch(effEditOpen, 0, 0, &window);
    }
    // The array reference takes only literals of four characters and their terminator, so a code
    // of the wrong length does not compile.
    intptr_t Vendor(const char (&code)[5], void* ptr = nullptr)
    {
        return m_host.Dispatch(effVendorSpecific, kVNDR, SynthBase::FourCC(code), ptr);
    }
    // The private calls the instrument made of the host with this code.
    int NoticesOf(const char (&code)[5])
    {
        // Held for the whole loop, so the record cannot grow while it is counted. The mutex is
        // recursive, so a caller that already holds it may call this too.
        std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
        int n = 0;
        for (int i = 0; i < m_host.CallCount(); ++i)
        {
            // All three fields must match. The opcode alone would also count vendor calls meant
            // for something else, and the index alone would count the other private codes.
            const TorvaTest::HostCall& call = m_host.CallAt(i);
            if (call.opcode == audioMasterVendorSpecific && call.index == kVNDR &&
                call.value == SynthBase::FourCC(code))
                ++n;
        }
        return n;
    }
    // One idle call as the host makes it. Changes made under the editor mutex are put in a block
    // of their own, so the lock is released before this runs.
    void Tick() { m_host.Dispatch(effEditIdle); }

    Torva* m_torva = nullptr;
};

TEST_F(HostInterface, CanDoAnswers)
{
    struct Case
    {
        const char* text;
        intptr_t answer;
    };
    // Most answers are plain yes or no. "receiveVstEvent" is one letter short of a known text and
    // gets 0, so texts are compared whole. The last answer is a fixed bit pattern, not a 1.
    const Case cases[] = {
        {"receiveVstEvents", 1}, {"receiveVstMidiEvent", 1}, {"receiveVstTimeInfo", 1},  {"sendVstEvents", 1},
        {"sendVstMidiEvent", 1}, {"midiProgramNames", 1},    {"bypass", 1},              {"sizeWindow", 1},
        {"conformsToWindowRules", 1}, {"offline", 0},        {"receiveVstEvent", 0},     {"", 0},
        {"hasCockosViewAsConfig", static_cast<intptr_t>(0xbeef0000)},
    };
    for (const Case& c : cases)
    {
        // The dispatcher takes a pointer to writable memory, so the literal is copied first.
        std::string text = c.text;
        EXPECT_EQ(m_host.Dispatch(effCanDo, 0, 0, text.data()), c.answer) << '"' << c.text << '"';
    }
    // Read after the loop, which has put the hasCockosViewAsConfig question to the instrument: the
    // editor keeps the fact that such a host asked.
    EXPECT_TRUE(m_torva->GetEditor()->IsViewAsConfigHost());
}

TEST_F(HostInterface, PinsCarryTheirPairNamesAndShortLabelsFitWithTheirTerminator)
{
    struct Case
    {
        int32_t opcode;
        int32_t index;
        bool answer;
        const char* label;
        // Null where the short label's text is not compared; its terminator is checked in any
        // case.
        const char* shortLabel;
    };
    // Pins go in pairs that share a name: output pins 0 and 1 are pair 0, the master, and pin 63
    // is in pair 63 / 2 = 31, hence "Sub output 31". Pin 64 is the first outside.
    const Case cases[] = {
        {effGetInputProperties, 0, true, "Torva2 In", "Torva2 "},
        {effGetInputProperties, 1, true, "Torva2 In", "Torva2 "},
        {effGetInputProperties, 2, false, nullptr, nullptr},
        {effGetInputProperties, -1, false, nullptr, nullptr},
        {effGetOutputProperties, 0, true, "Master", nullptr},
        {effGetOutputProperties, 63, true, "Sub output 31", "S 31"},
        {effGetOutputProperties, 64, false, nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.opcode) + " pin " + std::to_string(c.index));
        VstPinProperties pin;
        // Filled with a visible letter, so an untouched record and a forgotten terminator both
        // show.
        std::memset(&pin, 'x', sizeof pin);
        EXPECT_EQ(m_host.Dispatch(c.opcode, c.index, 0, &pin), c.answer ? 1 : 0);
        if (!c.answer)
        {
            EXPECT_EQ(pin.label[0], 'x') << "the record is untouched";
            continue;
        }
        EXPECT_STREQ(pin.label, c.label);
        // The field has eight bytes. "Torva2 In" is longer, so it is cut to the seven characters
        // "Torva2 " and byte 7 stays free for the NUL.
        EXPECT_EQ(pin.shortLabel[7], '\0') << "seven characters and the NUL";
        if (c.shortLabel)
        {
            EXPECT_EQ(std::string(pin.shortLabel), std::string(c.shortLabel).substr(0, 7));
        }
        EXPECT_EQ(pin.flags, 3);
        EXPECT_EQ(pin.arrangementType, 1);
    }
    EXPECT_EQ(m_host.Dispatch(effGetOutputProperties, 0, 0, nullptr), 0) << "null record";
}

TEST_F(HostInterface, ParameterTextsAndProperties)
{
    AEffect* effect = m_host.Effect();
    struct Case
    {
        float value;
        const char* display;
    };
    for (const Case& c : {Case{0.0f, "000"}, Case{0.5f, "050"}, Case{0.999f, "099"}, Case{1.0f, "100"}})
    {
        effect->setParameter(effect, 7, c.value);
        // The 8 is the room for the text and the 7 is the parameter. The value is shown as three
        // digits and cut, not rounded: 0.999 gives "099", and only 1.0 reaches "100".
        EXPECT_EQ(m_host.DispatchText(effGetParamDisplay, 8, 7), c.display) << c.value;
    }
    EXPECT_EQ(m_host.DispatchText(effGetParamLabel, 8, 7), "");
    EXPECT_EQ(m_host.DispatchText(effGetParamName, 8, 7), "Host 8");
    // Names count from one, so index 127 is number 128. With the space "Host 128" would need nine
    // bytes, one more than there is.
    EXPECT_EQ(m_host.DispatchText(effGetParamName, 8, 127), "Host128") << "8 bytes with the terminator";
    VFoundation::VObjectRef<Binding> cutoff = Binding::NewTyped();
    cutoff->SetName("Cutoff");
    // Once a binding sits on the parameter, its name replaces the numbered one.
    m_torva->GetBindingMap()->AddHostBinding(7, cutoff); // as the audio thread would
    EXPECT_EQ(m_host.DispatchText(effGetParamName, 8, 7), "Cutoff");
    EXPECT_EQ(m_host.DispatchText(effGetParamName, 8, 128), "") << "outside the parameters";
    EXPECT_EQ(m_host.Dispatch(effCanBeAutomated, 0), 1);
    EXPECT_EQ(m_host.Dispatch(effCanBeAutomated, 127), 1);
    // The parameters are 0 to 127, so 128 is the first refused.
    EXPECT_EQ(m_host.Dispatch(effCanBeAutomated, 128), 0);
    VstParameterProperties properties;
    // Filled with a non-zero byte first. The call answers 0 but still writes the record, and only
    // the filling makes that visible.
    std::memset(&properties, 0x5a, sizeof properties);
    EXPECT_EQ(m_host.Dispatch(effGetParameterProperties, 3, 0, &properties), 0);
    EXPECT_EQ(properties.flags, 0) << "zero-filled";
    EXPECT_EQ(effect->getParameter(effect, 128), 0.0f);
}

TEST_F(HostInterface, SetParameterStoresRaisesItsFlagAndIgnoresTinyChangesAndTheDragEcho)
{
    AEffect* effect = m_host.Effect();
    {
        // The braces end the check after one set and one get, the two calls a host makes during
        // automation, before the other getters are used.
        TorvaTest::ScopedRealtimeCheck check("host automation");
        effect->setParameter(effect, 5, 0.25f);
        EXPECT_FLOAT_EQ(effect->getParameter(effect, 5), 0.25f);
    }
    EXPECT_TRUE(m_torva->IsHostParameterChanged(5));
    EXPECT_FLOAT_EQ(m_torva->GetHostParameterValue(5), 0.25f);
    EXPECT_FALSE(m_torva->IsHostParameterChanged(6));

    effect->setParameter(effect, 6, 0.5f);
    m_torva->GetBindingMap()->SetVSTParameter(6, 0.5f); // as if the audio thread had consumed it
    // A second instrument whose parameters still stand at 0, so the size of the change is simply
    // the value sent.
    Torva fresh(TorvaTest::VST2TestHost::Callback());
    AEffect* other = fresh.getAeffect();
    other->setParameter(other, 9, 0.0000001f);
    EXPECT_FALSE(fresh.IsHostParameterChanged(9)) << "a change below 1e-6 is none";
    // The tiny value is not stored either: 0.0000001 leaves the parameter at exactly 0, while
    // 0.00001 is above the limit and raises the flag.
    EXPECT_EQ(other->getParameter(other, 9), 0.0f);
    other->setParameter(other, 9, 0.00001f);
    EXPECT_TRUE(fresh.IsHostParameterChanged(9));

    // While the user drags a control, the host sends the same movement back. Taking it in would
    // work against the drag, so calls for parameter 11 are dropped until the drag ends; parameter
    // 12 shows that the others are not held back.
    m_torva->GetEditor()->GetRoot()->SetDraggedHostParameter(11);
    effect->setParameter(effect, 11, 0.75f);
    EXPECT_EQ(effect->getParameter(effect, 11), 0.0f) << "the host echoes the drag";
    EXPECT_FALSE(m_torva->IsHostParameterChanged(11));
    effect->setParameter(effect, 12, 0.75f);
    EXPECT_TRUE(m_torva->IsHostParameterChanged(12)) << "other parameters still move";
    effect->setParameter(effect, 200, 0.75f); // ignored
}

TEST_F(HostInterface, MidiKeyNamesForEveryEntryTypeAndCommand)
{
    Engine* engine = m_torva->GetEngine(0);
    // Both engines are used through their pointers below, so the test stops here if either is
    // null.
    ASSERT_NE(engine, nullptr);
    ASSERT_NE(m_torva->GetEngine(1), nullptr);
    // Longer than the host's name field, to show the cut: 63 of the 80 characters are kept, and
    // the terminator takes the last byte.
    const std::string longName(80, 'k');
    engine->GetPad(3)->SetName(longName.c_str());
    m_torva->GetEngine(1)->GetPad(3)->SetName("Engine two's pad");
    struct Case
    {
        int channel;
        int note;
        std::string name;
    };
    // The note map's default layout names every kind of entry.
    const Case cases[] = {
        {0, 0, ""},                                                       // nothing
        {8, 39, longName.substr(0, 63)},                                  // pad 3 of the current engine
        {0, 14, engine->GetPattern(2)->GetNameOfPattern().CString()},     // pattern 2
        {9, 19, "Engine two's pad"},                                      // engine 1, pad 3
        {10, 95, "Scene 96"},
        {10, 96, ""},
        {15, 52, "Scene 53"},
        {0, 102, "Repeat"},
        {0, 104, "Erase"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("channel " + std::to_string(c.channel) + " note " + std::to_string(c.note));
        MidiKeyName name;
        std::memset(&name, 'x', sizeof name);
        // Must come after the fill, which would otherwise overwrite the key number being asked
        // for.
        name.thisKeyNumber = c.note;
        // Answers 1 even where the name is empty. Only a null record, at the end of the test,
        // gives 0.
        EXPECT_EQ(m_host.Dispatch(effGetMidiKeyName, c.channel, 0, &name), 1);
        EXPECT_EQ(std::string(name.keyName), c.name);
    }
    MidiKeyName outside{};
    outside.thisKeyNumber = 128;
    EXPECT_EQ(m_host.Dispatch(effGetMidiKeyName, 0, 0, &outside), 1) << "no entry: an empty name";
    outside.thisKeyNumber = 36;
    // Channels are 0 to 15, and 36 is a valid note, so here the channel alone is out of range.
    EXPECT_EQ(m_host.Dispatch(effGetMidiKeyName, 16, 0, &outside), 1) << "no channel 17: an empty name";
    EXPECT_STREQ(outside.keyName, "");
    EXPECT_EQ(m_host.Dispatch(effGetMidiKeyName, 0, 0, nullptr), 0);
}

TEST_F(HostInterface, SizeWindowAsksTheHostThenSizesTheRoot)
{
    m_torva->sizeWindow(1300, 900);
    const VCtrl::TRect<int>& rect = m_torva->GetEditor()->GetRootControl()->GetRect();
    EXPECT_EQ(rect.width, 1300);
    EXPECT_EQ(rect.height, 900);
    // The host's record is read under this lock, as in NoticesOf.
    std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
    bool asked = false;
    // The width travels in the index field of the call, and it alone is matched here.
    for (int i = 0; i < m_host.CallCount(); ++i)
        if (m_host.CallAt(i).opcode == audioMasterSizeWindow && m_host.CallAt(i).index == 1300) asked = true;
    EXPECT_TRUE(asked);
}

// The instrument notes that the modified state has changed and leaves the message to the host for
// the next idle call. The counts of "pwsv" and "pnsv" are running totals, so each step compares
// with what came before.
TEST_F(HostInterface, ModifiedFlagGivesOneNoticePerChangeAtTheNextTick)
{
    Tick();
    EXPECT_EQ(Vendor("pmns"), 0) << "a new instance has no unsaved changes";
    EXPECT_EQ(NoticesOf("pwsv") + NoticesOf("pnsv"), 0);
    {
        std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
        m_torva->SetNeedsSave(true);
        // Setting the same state again is no second change, and the tick below still sends one
        // notice.
        m_torva->SetNeedsSave(true);
    }
    EXPECT_EQ(NoticesOf("pwsv"), 0) << "notices go at the tick";
    Tick();
    EXPECT_EQ(NoticesOf("pwsv"), 1);
    EXPECT_EQ(Vendor("pmns"), 1);
    Tick();
    EXPECT_EQ(NoticesOf("pwsv"), 1) << "one notice per change";
    {
        std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
        m_torva->DidSave();
    }
    Tick();
    EXPECT_EQ(NoticesOf("pnsv"), 1);
    {
        std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
        m_torva->SetNeedsSave(true);
        // Ends where it began, without unsaved changes, yet a notice still goes out. It depends on
        // a change having happened, not on a comparison with the last state sent, so "pnsv" goes
        // to 2 and "pwsv" stays at 1.
        m_torva->SetNeedsSave(false);
    }
    Tick();
    EXPECT_EQ(NoticesOf("pnsv"), 2) << "several changes between ticks: one notice with the latest state";
    EXPECT_EQ(NoticesOf("pwsv"), 1);
}

TEST_F(HostInterface, PrivateCallsFromTheHost)
{
    // Lives to the end of the test, since the paths below are compared with the resource path.
    TorvaTest::TestBundle bundle;
    VendorSkinRecord skin{};
    EXPECT_EQ(Vendor("pgao", &skin), 0);
    EXPECT_EQ(std::string(skin.path), std::string(Paths::GetResourcePath().CString()) + "/AudioOptions.skin");
    EXPECT_EQ(skin.width, 320);
    EXPECT_EQ(skin.height, 600);
    EXPECT_EQ(Vendor("pgmo", &skin), 0);
    EXPECT_EQ(std::string(skin.path), std::string(Paths::GetResourcePath().CString()) + "/MIDIOptions.skin");
    EXPECT_EQ(skin.width, 600);
    EXPECT_EQ(skin.height, 400);

    struct Case
    {
        const char* code;
        intptr_t answer;
    };
    // Null pointers answer and write nothing.
    for (const Case& c : {Case{"pgao", 0}, Case{"pgmo", 0}, Case{"pmcq", 1}, Case{"pnew", 1}, Case{"pmgr", 0},
                          Case{"pmpm", 0}, Case{"pwms", 0}, Case{"pwmx", 0}, Case{"pwsc", 0}, Case{"pmqs", 0},
                          Case{"zzzz", 0}})
    {
        // Builds the same number as FourCC from text known only at run time, first letter highest:
        // "pmcq" gives 0x706d6371. The letters are made unsigned before the shift so that no sign
        // bit spreads over the others.
        const int32_t code = static_cast<int32_t>((static_cast<uint32_t>(c.code[0]) << 24) |
                                                  (static_cast<uint32_t>(c.code[1]) << 16) |
                                                  (static_cast<uint32_t>(c.code[2]) << 8) |
                                                  static_cast<uint32_t>(c.code[3]));
        EXPECT_EQ(m_host.Dispatch(effVendorSpecific, kVNDR, code, nullptr), c.answer) << c.code;
    }
    EXPECT_EQ(m_host.Dispatch(effVendorSpecific, 1234, SynthBase::FourCC("pmcq")), 0) << "another index";

    // The about box: one notice to the editor side.
    struct AboutRecorder : VMessaging::IMessageHandler
    {
        void HandleMessage(VMessaging::Message* message) override
        {
            // Counts one type and ignores the rest, as other notices may pass through the same
            // port.
            if (message->GetMessageType() == MessageType::e_updateOpenAbout) ++about;
        }
        int about = 0;
    } recorder;
    {
        // Held so that the housekeeping tick cannot drain the notice first,
        // in the dispatcher's order: the pass, then the editor.
        VCtrl::CStaticTimer::PassLock pass;
        // Second after the pass lock. Taken the other way round, this thread could hold the mutex
        // while a pass holds its own lock, each waiting for the other.
        std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
        Torva::Port* port = m_torva->GetMessagePort();
        port->RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), &recorder, port->EditorHandlers());
        // Empties the port of notices queued earlier. The count is then set to 0, so the 1 below
        // can only come from "pmsa".
        port->FlushEditorMessagesToSpecificHandler(&recorder);
        recorder.about = 0;
        EXPECT_EQ(Vendor("pmsa"), 0);
        port->FlushEditorMessagesToSpecificHandler(&recorder);
        EXPECT_EQ(recorder.about, 1);
        // The instrument outlives the recorder, which is a local object, so its pointer must leave
        // the handler list before the test ends.
        std::erase(*port->EditorHandlers().Find(VMessaging::TMessage<6, 3>::TheClass()),
                   static_cast<VMessaging::IMessageHandler*>(&recorder));
    }

    // The shell's menus come from the key-command table.
    VCtrl::VAppMenuRequestorList menus;
    EXPECT_EQ(Vendor("pmgr", &menus), 0);
    EXPECT_EQ(menus.size(), 6u);

    // Starts at zero, so the minimum size can only have been written by the call.
    VendorWindowSize size{0, 0};
    Vendor("pwms", &size);
    EXPECT_EQ(size.width, Editor::kMinimumWidth);
    EXPECT_EQ(size.height, Editor::kMinimumHeight);

    // "pwmz" and "pwmx" frame a resize by the host: the first suspends the automatic resizing, the
    // second resumes it and stores the final size as "width,height".
    Vendor("pwmz");
    EXPECT_TRUE(m_torva->GetEditor()->GetRootControl()->IsAutoResizeSuspended());
    size = {1400, 950};
    Vendor("pwmx", &size);
    EXPECT_FALSE(m_torva->GetEditor()->GetRootControl()->IsAutoResizeSuspended());
    EXPECT_EQ(Options::ReadString("LastEditorSize", "").StdString(), "1400,950");

    size = {1111, 777};
    // Sizes the root control at once, with no tick in between.
    Vendor("pwsc", &size);
    EXPECT_EQ(m_torva->GetEditor()->GetRootControl()->GetRect().width, 1111);
    Vendor("pwos");
    EXPECT_TRUE(m_torva->GetEditor()->HasResizableWindow());

    // A separate index with its own answer, so it goes through Dispatch and not Vendor. The option
    // is read at each call, as the change from 0 to 1 without a restart shows.
    EXPECT_EQ(m_host.Dispatch(effVendorSpecific, Torva::kRetardationIndex, 0), 0);
    Options::WriteBoolean("SequencerRetardation", true);
    EXPECT_EQ(m_host.Dispatch(effVendorSpecific, Torva::kRetardationIndex, 0), 1);
}

// Makes three calls to the host, then walks the record and collects the codes of the private
// calls. The final comparison therefore covers their order and shows that no other private call
// came between.
TEST_F(HostInterface, PrivateCallsToTheHostCarryTheirRecords)
{
    m_torva->SendHostQuit();
    const VFoundation::SString title("Torva2 - Kit"); // read back through the recorded pointer
    m_torva->SendHostTitle(title);
    m_torva->SendMinWindowSizeChangedNotification(900, 600);
    std::vector<int32_t> codes;
    // The host's record is read under the editor mutex; the unhosted instance
    // below is destroyed outside it, as a host's close is.
    std::unique_lock<std::recursive_mutex> lock(m_torva->EditorMutex());
    for (int i = 0; i < m_host.CallCount(); ++i)
    {
        const TorvaTest::HostCall& call = m_host.CallAt(i);
        // Skips the host calls of other kinds, such as those made while the window was opened.
        if (call.opcode != audioMasterVendorSpecific || call.index != kVNDR) continue;
        codes.push_back(static_cast<int32_t>(call.value));
        if (call.value == SynthBase::FourCC("pstl"))
        {
            EXPECT_STREQ(static_cast<const char*>(call.ptr), "Torva2 - Kit");
        }
        // Quitting needs no data, so its pointer must be null; the title call above carries the
        // text.
        if (call.value == SynthBase::FourCC("pmdq"))
        {
            EXPECT_EQ(call.ptr, nullptr);
        }
    }
    // Released by hand, because the lock object itself lasts until the end of the test, beyond the
    // life of the instrument built below.
    lock.unlock();
    EXPECT_EQ(codes, (std::vector<int32_t>{SynthBase::FourCC("pmdq"), SynthBase::FourCC("pstl"),
                                           SynthBase::FourCC("pwsm")}));
    Torva unhosted(nullptr);
    EXPECT_EQ(unhosted.SendHostQuit(), 0) << "no callback, no call";
}

} // namespace
