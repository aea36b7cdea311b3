// What the song, scene, pad and layer pages rely on of the rest of the
// instrument and not yet pinned by the owners' own tests, on the real
// instrument: each row names the folder that owns the behaviour.

#include "EditorPageBench.h"

#include "Binding.h"
#include "Defines.h"
#include "EditorText.h"
#include "IRedoProvider.h"
#include "Engine.h"
#include "MessageType.h"
#include "MultiMessageUndoObject.h"
#include "Pad.h"
#include "Step.h"
#include "StepPattern.h"
#include "Track.h"
#include "UndoManager.h"
#include "VFixedString.h"
#include "MultiSelection.h"
#include "VColour.h"
#include "VImage.h"
#include "VMouseCursor.h"
#include "SoxProbe.h"
#include "ToolRunner.h"
#include "VAudioBuffer.h"
#include "VDate.h"
#include "VMidiFile.h"
#include "VObjectArray.h"
#include "VObjectWrapper.h"
#include "VRange.h"
#include "VSound.h"
#include "VStopWatch.h"
#include "VStringTokenizer.h"
#include "WaveDisplayChannel.h"
#include "WaveDisplayStyle.h"
// The slice editor's rows.
#include "AllocationUndoObject.h"
#include "AudioFile.h"
#include "AudioFileManager.h"
#include "AudioOutputs.h"
#include "SerializationNode.h"
#include "SliceAnalysis.h"
#include "UndoAllocator.h"
#include "VJob.h"
#include "VXMLFile.h"
#include "WaveTestFiles.h"
#include <fstream>
#include <semaphore>

#include <functional>
#include <string>

namespace TorvaTest {
namespace {

namespace MT = MessageType;
using Main = VMessaging::TMessage<6, 3>;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;

// A page's redo provider: the inverse of a multi-message entry of pad mutes
// is the same pads at their present state.
class MuteRedoProvider : public IRedoProvider
{
public:
    explicit MuteRedoProvider(Torva& torva) : m_torva(torva) {}
    // Builds the inverse by walking the entry's messages and asking the instrument for the present
    // mute state of each pad named. With pads 2 and 5 muted and an entry holding false for both,
    // the result holds true for both. It has to run before the entry's own messages are applied,
    // or it would record the state undo is about to set. An entry of another kind gets an empty
    // reference.
    VObjectRef<UndoObject> GetRedoObject(const UndoObject& entry) override
    {
        // Counted ahead of the type check, so a call that ends in an empty answer is counted as
        // well.
        ++asked;
        lastAskedFor = entry.GetDescription().StdString();
        const auto* multi = dynamic_cast<const MultiMessageUndoObject*>(&entry);
        if (!multi) return {};
        auto inverse = MultiMessageUndoObject::NewTyped();
        inverse->SetDescription(entry.GetDescription());
        // The inverse names this provider in turn, so firing it as a redo asks again and yields a
        // fresh undo entry. Without this line the second question, which the test counts, would
        // not be put.
        inverse->SetRedoProvider(this);
        for (int32_t i = 0; i < multi->GetNumberOfMessages(); ++i)
        {
            const VObjectRef<VMessaging::Message> was = multi->GetMessage(i);
            if (!was) continue;
            VObjectRef<VMessaging::Message> now = m_torva.GetMessagePort()->GetAllocatableMessage(Main::TheClass());
            // Type and both indices, engine then pad, are copied from the old message, so the
            // inverse reaches the same pad by the same route; only the value differs.
            now->SetMessageType(was->GetMessageType());
            now->SetMessageIndicies({was->GetMessageIndex(0), was->GetMessageIndex(1)});
            // The value comes from the pad itself and not from the old message, whose value is the
            // state to go back to.
            now->SetMessageValues(
                {m_torva.GetPadPtr(was->GetMessageIndex(0), was->GetMessageIndex(1))->IsMuted()});
            inverse->AddMessage(now);
        }
        return VFoundation::VObjectRefCast<UndoObject>(inverse);
    }

    int asked = 0;
    // Description of the entry last asked about, copied as a plain string so that it does not
    // depend on the entry's lifetime.
    std::string lastAskedFor;

private:
    Torva& m_torva;
};

class NeighbourServices : public EditorPageBench
{
protected:
    // Reads the pad in the instrument directly, so a check through it sees what was applied and
    // not merely what was posted.
    bool Muted(int engine, int pad) const { return m_torva->GetPadPtr(engine, pad)->IsMuted(); }
    // Posted as a page posts, applied by the audio side, the notices drained.
    void Post(uint32_t type, std::initializer_list<int32_t> indices, std::initializer_list<VFoundation::VValue> values)
    {
        // A fatal assertion returns from this helper only; the calling check goes on to its next
        // line. The loop over the rows picks the failure up afterwards through HasFatalFailure.
        ASSERT_TRUE(m_port->PostMessageToSynth(type, indices, values));
        Settle();
    }

    // Posts the two flags in their four combinations and follows each along two ways: read back
    // from the instrument, and heard as a notice by two separate handlers.
    void ModifiersReachEveryEditorHandler()
    {
        // A second recorder next to the bench's own. With one handler alone, a notice sent just to
        // the first in the list would look the same as one sent to the whole list.
        NoticeRecorder other;
        m_port->RegisterHandler(Main::TheClass(), &other, m_port->EditorHandlers());
        const struct
        {
            bool layers, pads;
        } rows[] = {{true, true}, {false, true}, {true, false}, {false, false}};
        for (const auto& row : rows)
        {
            SCOPED_TRACE(std::to_string(row.layers) + " " + std::to_string(row.pads));
            // Both recorders are emptied before the post, so that the count of 1 below speaks for
            // this row alone and not for the sum of the rows so far.
            m_notices.notices.Clear();
            other.notices.Clear();
            Post(MT::e_setModifiers, {}, {row.layers, row.pads});
            // The outputs start as the opposite of what is expected, so a GetModifiers that left
            // an argument untouched would fail in each row.
            bool layers = !row.layers, pads = !row.pads;
            static_cast<const IEditorDelegate*>(m_torva)->GetModifiers(layers, pads);
            EXPECT_EQ(layers, row.layers);
            EXPECT_EQ(pads, row.pads);
            for (const NoticeRecorder* handler : {&m_notices, &other})
            {
                // Fatal on purpose: the next line dereferences what Find returns, which needs a
                // notice to be there.
                ASSERT_EQ(handler->notices.CountOf(MT::e_updateModifiers), 1) << "every editor handler hears it";
                const SeenMessage& seen = *handler->notices.Find(MT::e_updateModifiers);
                // The flags are compared as numbers, 1.0 for true and 0.0 for false. The message
                // class has three value slots and the third stays 0.
                EXPECT_EQ(seen.value[0], row.layers ? 1.0 : 0.0);
                EXPECT_EQ(seen.value[1], row.pads ? 1.0 : 0.0);
                EXPECT_EQ(seen.value[2], 0.0);
            }
        }
        // The list holds a plain pointer to a local of this function, so the entry is erased once
        // the walk is done; left in, a later notice would call an object that is gone. The check
        // covers a class with no handler list.
        if (auto* list = m_port->EditorHandlers().Find(Main::TheClass()))
            std::erase(*list, static_cast<VMessaging::IMessageHandler*>(&other));
    }

    // In the x0x mode a press edits step `pad` of the current pad's track:
    // off, then half volume, then full, then off again; without value 2 the
    // pad stays silent.
    void PlaySoundStepsAStepInTheXoxMode()
    {
        const int engine = 1;
        // The engine is selected first because the slot and the track below are read as those of
        // the current engine. With another engine current, the step watched would not be the one
        // the press edits.
        Post(MT::e_selectEngine, {engine}, {});
        Post(MT::e_setEngineMode, {engine}, {static_cast<int>(Engine::x0x)});
        ASSERT_EQ(m_torva->GetEngine(engine)->GetPadMode(), Engine::x0x);
        const unsigned slot = static_cast<unsigned>(m_torva->GetCurrentPatternOfCurrentEngineIndex());
        auto pattern = VFoundation::MakeRef<StepPattern>();
        // A new pattern is swapped in so that the walk starts from a step with no earlier edits.
        // The local reference is kept to the end of the function, which also keeps the step
        // referred to below alive.
        pattern->AllocateAllTracks(16);
        VObjectRef<StepPattern> old;
        m_torva->GetEngine(engine)->SwapPattern(slot, pattern, old);
        const unsigned track = static_cast<unsigned>(m_torva->GetCurrentPadOfCurrentEngineIndex());
        // Step 5 matches the pad index of the presses below. The reference is taken after the
        // swap, since before it the slot would have led to the previous pattern.
        Step& step = *m_torva->GetEngine(engine)->GetPatternPtr(slot)->GetTrackPtr(track)->GetStep(5);
        // One row for each press, in order. The fourth repeats the first, which shows that the
        // cycle closes: a press on a step that was switched off at full volume brings it back at
        // 0.5 and not at the 1.0 it last had.
        const struct
        {
            bool on;
            float volume;
        } after[] = {{true, 0.5f}, {true, 1.0f}, {false, 1.0f}, {true, 0.5f}};
        for (const auto& want : after)
        {
            // The indices are the engine and the pad, and in this mode pad 5 means step 5. The
            // last value is the false that keeps the press silent.
            Post(MT::e_playSound, {engine, 5}, {100, 0.0f, false});
            Settle(); // the step edit the press posted
            EXPECT_EQ(step.IsStepOn(), want.on);
            // The volume is compared just while the step is on; for a step that is off, the 1.0 in
            // the table is not looked at.
            if (want.on)
            {
                EXPECT_FLOAT_EQ(step.GetGraphStatus(Step::Volume), want.volume);
            }
        }
        // The note is looked up under the current pad, whose track was edited, after the four
        // presses are through.
        EXPECT_FALSE(m_torva->GetEngineState(engine)->IsNoteOn(static_cast<int>(track))) << "a silent press";
        // Back to the normal mode, because the rows that follow run on the same instrument.
        Post(MT::e_setEngineMode, {engine}, {static_cast<int>(Engine::Normal)});
    }

    // An entry of several messages with a page as its redo provider, on the
    // real manager: undo asks the provider first and posts every message in
    // order; redo fires the provider's inverse.
    void MultiMessageEntryWithARedoProvider()
    {
        // The provider counts the questions put to it, which is how this check tells when the
        // manager asks and for which entry.
        MuteRedoProvider provider(*m_torva);
        // The entry is filled with the state to return to and recorded before the pads are muted,
        // the same order a page keeps: first the way back, then the change. The text counts pads
        // from 1 and the indices from 0, so pads 3 and 6 are indices 2 and 5.
        auto entry = MultiMessageUndoObject::NewTyped();
        entry->SetDescription(SString("Muted pads 3 and 6"));
        entry->SetRedoProvider(&provider);
        entry->SetTag(2);
        for (int pad : {2, 5})
        {
            VObjectRef<VMessaging::Message> message = m_port->GetAllocatableMessage(Main::TheClass());
            message->SetMessageType(MT::e_mutePad);
            message->SetMessageIndicies({0, pad});
            // False is what undo will post: the pads are unmuted at this moment and become muted a
            // few lines further down.
            message->SetMessageValues({false});
            entry->AddMessage(message);
        }
        ASSERT_TRUE(m_torva->GetUndoManager()->AddUndoObject(VFoundation::VObjectRefCast<UndoObject>(entry)));
        Post(MT::e_mutePad, {0, 2}, {true});
        Post(MT::e_mutePad, {0, 5}, {true});
        EXPECT_EQ(UndoTop(), "Muted pads 3 and 6");
        // The two mutes just posted are of the same type as those undo will post. Without
        // clearing, four messages would be found below instead of two.
        m_recorder.seen.clear();

        Undo();
        EXPECT_EQ(provider.asked, 1);
        EXPECT_EQ(provider.lastAskedFor, "Muted pads 3 and 6");
        // Taken before the redo, so it holds the messages of the undo alone.
        const std::vector<PostedMessage> posted = m_recorder.Of(MT::e_mutePad);
        ASSERT_EQ(posted.size(), 2u);
        EXPECT_EQ(posted[0].indices[1], 2) << "in the order added";
        EXPECT_EQ(posted[1].indices[1], 5);
        EXPECT_FALSE(Muted(0, 2));
        EXPECT_FALSE(Muted(0, 5));
        // Fatal, because the next line reads the redo entry at position 0 and needs it to exist.
        ASSERT_EQ(m_torva->GetUndoManager()->GetNumRedoSteps(), 1);
        EXPECT_EQ(m_torva->GetUndoManager()->GetRedoDescription(0).StdString(), "Muted pads 3 and 6");

        // The redo entry was built during the undo, while both pads were still muted, so it
        // carries true twice. Firing it mutes them again and asks the provider a second time, now
        // for the entry that goes back on the undo stack under the same description.
        Redo();
        EXPECT_TRUE(Muted(0, 2));
        EXPECT_TRUE(Muted(0, 5));
        EXPECT_EQ(provider.asked, 2) << "the inverse names the provider too";
        EXPECT_EQ(UndoTop(), "Muted pads 3 and 6");
    }

    // With the main class's pool held: the pooled forms answer nothing and
    // post nothing; the allocating form still makes a message of its own
    // (the foundation's rule), and the pool comes back whole.
    void AnEmptyPoolAnswersNothingAndPostsNothing()
    {
        // The number of free messages before anything is held, to be compared once the pool is
        // released. It is read from the pool and not assumed, so the pool may change its size.
        const int32_t pooled = m_port->Pool(Main::TheClass())->availableCount.load();
        m_recorder.seen.clear();
        // At least one message must really have been held; with nothing taken, the refusals below
        // would prove nothing about an empty pool.
        ASSERT_GT(HoldPool(Main::TheClass()), 0u);
        EXPECT_FALSE(m_port->GetMessage(Main::TheClass()));
        // The post reports the refusal through its return value, which is why the helper Post
        // insists on true. The global form on the next line has no indices and is refused in the
        // same way.
        EXPECT_FALSE(m_port->PostMessageToSynth(MT::e_mutePad, {0, 9}, {true}));
        EXPECT_FALSE(m_port->PostGlobalMessageToSynth(MT::e_setModifiers, {true, false}));
        // The audio side is given its turn before looking, so a message that did slip through
        // would have been recorded and applied by now.
        Settle();
        EXPECT_TRUE(m_recorder.Of(MT::e_mutePad).empty());
        EXPECT_TRUE(m_recorder.Of(MT::e_setModifiers).empty());
        EXPECT_FALSE(Muted(0, 9));
        // The reference is a temporary and is let go at the end of this statement, before the pool
        // is counted again.
        EXPECT_TRUE(m_port->GetAllocatableMessage(Main::TheClass())) << "made, not pooled";
        ReleasePools();
        EXPECT_EQ(m_port->Pool(Main::TheClass())->availableCount.load(), pooled);
        // The very post that was refused above now goes through, so the refusal came from the
        // empty pool and not from the type, the indices or the value.
        Post(MT::e_mutePad, {0, 9}, {true});
        EXPECT_TRUE(Muted(0, 9));
    }
};

TEST_F(NeighbourServices, TheContractRowsNotPinnedByTheirOwners)
{
    // A row is a sentence on the behaviour, the folder that owns it and the check itself. The
    // checks run in table order on one instrument, so what one leaves behind, such as a muted pad
    // or an undo entry, is still there for the next.
    const struct Row
    {
        const char* what;
        const char* owner;
        std::function<void()> check;
    } rows[] = {
        {"e_setModifiers sets both scope flags, GetModifiers reads them, 324 reaches every editor handler",
         "Source/Core (Torva)", [this] { ModifiersReachEveryEditorHandler(); }},
        {"e_playSound in the x0x mode steps a step through its three states, silently",
         "Source/Core (Torva), Source/Sequencer", [this] { PlaySoundStepsAStepInTheXoxMode(); }},
        {"MultiMessageUndoObject with a redo provider on the real UndoManager", "Source/Core (UndoManager)",
         [this] { MultiMessageEntryWithARedoProvider(); }},
        {"an empty pool answers an empty reference and nothing is posted", "ZIR/VMessaging (TMessagePort)",
         [this] { AnEmptyPoolAnswersNothingAndPostsNothing(); }},
        {"Defines::kUndoFailureText", "Source/Core (Defines)",
         [] {
             // The text is compared letter by letter, including the two spaces after the first
             // full stop.
             EXPECT_STREQ(Defines::kUndoFailureText,
                          "Failure in Undo/Redo system.  Please save your work as a new file and restart.");
         }},
        {"Binding::NewTyped defaults", "Source/ControlMapping (Binding)",
         [] {
             // A binding straight from the factory function, with nothing set on it. Path and name
             // are visible words and not empty strings, so a page can show them as they are.
             const VObjectRef<Binding> binding = Binding::NewTyped();
             EXPECT_STREQ(binding->GetPath().CString(), "None");
             EXPECT_STREQ(binding->GetName().CString(), "Unbound");
             EXPECT_EQ(binding->GetBindingType(), Binding::kContinuous);
             EXPECT_EQ(binding->GetMin(), 0.0f);
             EXPECT_EQ(binding->GetMax(), 1.0f);
             EXPECT_TRUE(binding->IsMIDI());
             EXPECT_TRUE(binding->IsEnterTargetMode());
             EXPECT_TRUE(binding->GetNeedsIterp());
             EXPECT_FALSE(binding->IsEditorOnly());
             EXPECT_EQ(binding->GetStuffer(), nullptr);
             EXPECT_EQ(binding->GetGetter(), nullptr);
             // An empty prototype of the main class, ready for a page to fill.
             ASSERT_NE(binding->GetMessagePrototype(), nullptr);
             // Type 0 marks a prototype that has not been given a message yet; its class is
             // already the main one, so a page has only the contents to fill in.
             EXPECT_TRUE(binding->GetMessagePrototype()->IsKindOfClass(Main::TheClass()));
             EXPECT_EQ(binding->GetMessagePrototype()->GetMessageType(), 0u);
         }},
    };
    for (const Row& row : rows)
    {
        // The trace is printed with each failure inside the check, so the output names the
        // behaviour and the owning folder and not just a line in a helper.
        SCOPED_TRACE(std::string(row.what) + " [" + row.owner + "]");
        row.check();
        // A fatal assertion inside a check leaves that check only. Without this line the remaining
        // rows would run on an instrument left halfway through a step.
        if (HasFatalFailure()) return;
    }
}

// What the waveform, slicer, sampler and mixer pages rely on of the
// foundation and the audio data, on the real instrument.
TEST_F(NeighbourServices, TheWaveformPagesContractRows)
{
    using Selection = VFoundation::VObjectWrapper<std::pair<int, unsigned long>>;
    using VFoundation::VRange;
    const struct Row
    {
        const char* what;
        const char* owner;
        std::function<void()> check;
    } rows[] = {
        {"the lane's class and its array's class by name", "Source/SliceEditor, ZIR/VFoundation (VObjectArray)",
         [] {
             // The lookup by name has to give the same class object as the type's own TheClass, so
             // the pointers are compared and not the names.
             VFoundation::VClass* lane = VFoundation::VClass::ClassForClassName("WaveDisplayChannel");
             ASSERT_EQ(lane, WaveDisplayChannel::TheClass());
             EXPECT_STREQ(lane->Parent()->Name(), "Ctrl");
             // The array class is named after its element: the prefix, then the element's class
             // name. Renaming the lane's class changes this name too.
             EXPECT_STREQ(VFoundation::VObjectArrayTmpl<WaveDisplayChannel>::TheClass()->Name(),
                          "VObjectArray_WaveDisplayChannel");
             EXPECT_EQ(VFoundation::VClass::ClassForClassName("WaveDisplayStyle"), WaveDisplayStyle::TheClass());
         }},
        {"ConvertFromCamelCase splits the class names the pages show", "ZIR/VFoundation (VStringTokenizer)",
         [] {
             EXPECT_EQ(VFoundation::VStringTokenizer::ConvertFromCamelCase("WaveDisplayChannel"),
                       "Wave Display Channel");
             // A run of capitals stays together and the break falls before the last of them when a
             // small letter follows: A and D remain one word, and E starts the next.
             EXPECT_EQ(VFoundation::VStringTokenizer::ConvertFromCamelCase("ADEnvelope"), "AD Envelope");
         }},
        {"VDate::NowAsString and VStopWatch follow their test clocks", "ZIR/VFoundation (VDate, VStopWatch)",
         [] {
             // The old value is copied before the variable is changed, because the pointer from
             // getenv may no longer hold it after setenv. The pointer itself serves afterwards
             // just to tell a variable that was set from one that was not.
             const char* tz = std::getenv("TZ");
             const std::string saved = tz ? tz : "";
             // The date is formatted in local time, so the zone is fixed to UTC to give the same
             // text on any machine. tzset makes the C library take up the change.
             setenv("TZ", "UTC0", 1);
             tzset();
             // 1700000000 seconds are 19675 whole days and 80000 seconds. The days lead to 14
             // November 2023, and the remainder is 22 hours, 13 minutes and 20 seconds.
             VFoundation::VDate::SetTestClock([] { return int64_t(1700000000); });
             EXPECT_STREQ(VFoundation::VDate::NowAsString("%Y-%m-%d").CString(), "2023-11-14");
             EXPECT_STREQ(VFoundation::VDate::NowAsString("%H-%M-%S").CString(), "22-13-20");
             // A null clock takes the fixed one away, so later dates in this process are real
             // again.
             VFoundation::VDate::SetTestClock(nullptr);
             if (tz)
                 setenv("TZ", saved.c_str(), 1);
             else
                 unsetenv("TZ");
             // Read again after the variable is put back, or the C library would go on using UTC.
             tzset();
             // Static, so that the lambda below can read it without a capture, and atomic, so that
             // a reading from another thread is well defined.
             static std::atomic<uint64_t> ns{5'000'000'000ull};
             VFoundation::VStopWatch::SetTestClock([] { return ns.load(); });
             // Started by the constructor at 5.0 seconds. The clock then moves to 6.5, and the
             // difference is exactly 1.5; no real time has to pass.
             VFoundation::VStopWatch watch(true);
             ns += 1'500'000'000ull;
             EXPECT_DOUBLE_EQ(watch.GetElapsedTime(), 1.5);
             VFoundation::VStopWatch::SetTestClock(nullptr);
         }},
        {"a selection pair travels wrapped in a posted message, is applied, and the message goes back to its pool",
         "ZIR/VFoundation (VObjectWrapper), ZIR/VMessaging, Source/Core (Torva)",
         [this] {
             const int32_t pooled = m_port->Pool(Main::TheClass())->availableCount.load();
             VObjectRef<Selection> selection = Selection::NewTyped();
             // The anchor is index 3, and the set bits are 0, 1 and 3, so the anchor is itself
             // among the selected items.
             selection->value = {3, 0b1011ul};
             ASSERT_TRUE(m_port->PostGlobalMessageToSynth(MT::e_setEngineSelections, {selection.get()}));
             // Counted before Settle, while the message is still on its way: one reference is the
             // local one, the other the message's. If the message did not hold the wrapper, a page
             // that dropped its own at once would leave nothing to apply.
             EXPECT_EQ(selection->RetainCount(), 2) << "the message holds it on the way";
             Settle();
             const SelectionPair applied = m_torva->GetEngineSelections();
             EXPECT_EQ(applied.anchor, 3);
             EXPECT_EQ(applied.items, 0b1011u);
             // The two counts belong together: a message that went back to the pool without
             // letting go of its value would keep the wrapper alive until it was used again.
             EXPECT_EQ(m_port->Pool(Main::TheClass())->availableCount.load(), pooled) << "the message is back";
             EXPECT_EQ(selection->RetainCount(), 1) << "nothing but ours holds the wrapper now";
         }},
        {"16-bit samples scale by 32767 above zero and 32768 below; min and max clamp to the buffer",
         "ZIR/VAudio (VAudioBuffer)",
         [] {
             VAudio::VAudioBuffer buffer;
             ASSERT_TRUE(buffer.Init(VAudio::VAudioBuffer::kAudioFormatInt, 1, 4, 48000.0f, 16, false, 0, true));
             int16_t* data = buffer.MutableChanDataAsInt16s(0);
             // Both ends of the 16-bit range, a middle value and the smallest negative one. As
             // there is one more step below zero than above, the two sides need different divisors
             // to reach exactly 1 and -1.
             data[0] = 32767;
             data[1] = -32768;
             data[2] = 16384;
             data[3] = -1;
             EXPECT_NEAR(buffer.GetNormalizedSample(0, 0), 1.0, 1e-7);
             EXPECT_EQ(buffer.GetNormalizedSample(0, 1), -1.0);
             EXPECT_NEAR(buffer.GetNormalizedSample(0, 3), -1.0 / 32768.0, 1e-9);
             // Frame 4 is the first one past a buffer of 4. Reading there, or on a channel that
             // does not exist, gives silence instead of a failure.
             EXPECT_EQ(buffer.GetNormalizedSample(0, 4), 0.0) << "past the end";
             EXPECT_EQ(buffer.GetNormalizedSample(1, 0), 0.0) << "no such channel";
             // 9 lies outside the range of normalized samples, so an output the call did not write
             // would be noticed.
             double lo = 9, hi = 9;
             // Starting at frame 2 and asking for far more than there is leaves frames 2 and 3,
             // which hold 16384 and -1. The minimum is therefore -1/32768 and the maximum
             // 16384/32767.
             buffer.GetNormalizedSampleMinMaxOverRange(0, 2, 100, lo, hi);
             EXPECT_NEAR(lo, -1.0 / 32768.0, 1e-9);
             EXPECT_NEAR(hi, 16384.0 / 32767.0, 1e-7);
             buffer.GetNormalizedSampleMinMaxOverRange(0, 0, 2, lo, hi);
             EXPECT_NEAR(lo, -1.0, 1e-9);
             EXPECT_NEAR(hi, 1.0, 1e-7);
         }},
        {"a 24-bit write is read back by sox; the S-curve fade ends at 0; crop, scale and peak",
         "ZIR/VAudio (VAudioBuffer, VSound)",
         [] {
             VObjectRef<VAudio::VAudioBuffer> buffer = VFoundation::MakeRef<VAudio::VAudioBuffer>();
             ASSERT_TRUE(buffer->Init(VAudio::VAudioBuffer::kAudioFormatFloat, 1, 4800, 48000.0f, 32, false, 0, true));
             // Even frames hold 0.5 and odd ones -0.5, so the level is the same throughout and a
             // change by the steps below can be worked out for a given frame.
             for (int i = 0; i < 4800; ++i) buffer->SetNormalizedSample(0, i, i % 2 ? -0.5 : 0.5);
             // 0.5 times 1.5 is 0.75, which stays below full scale; the peak is taken before the
             // fade changes the second half.
             buffer->ScaleSampleFramesInRange(VRange(0, 4800), 1.5);
             EXPECT_FLOAT_EQ(buffer->GetPeakSample(), 0.75f);
             // The range is a start and a length: frames 2400 to 4799. Frame 4799 is the last of
             // the buffer and must be at silence, while frame 100 lies before the fade and keeps
             // its 0.75.
             ASSERT_TRUE(buffer->FadeOutSampleFramesSCurve(VRange(2400, 2400)));
             EXPECT_NEAR(buffer->GetNormalizedSample(0, 4799), 0.0, 1e-3) << "the fade ends at silence";
             EXPECT_FLOAT_EQ(static_cast<float>(buffer->GetNormalizedSample(0, 100)), 0.75f);
             // Frames 100 to 2099 remain. They lie wholly before the fade, so the level is still
             // 0.75 throughout, and the new frame 0 is the old frame 100, an even one and
             // therefore positive.
             ASSERT_TRUE(buffer->CropSampleFramesToRange(VRange(100, 2000)));
             EXPECT_EQ(buffer->GetLengthInSampleFrames(), 2000u);
             EXPECT_FLOAT_EQ(static_cast<float>(buffer->GetNormalizedSample(0, 0)), 0.75f);
             const std::string path = TestTools::TempPath("contract-24.wav");
             VFoundation::VObjectRef<VAudio::VSound> sound = VFoundation::MakeRef<VAudio::VSound>();
             sound->SetAudioBuffer(buffer);
             // The float samples are converted to 24-bit integers on the way out. One step at that
             // depth is about 0.00000012, well within the tolerance on the peak below.
             ASSERT_TRUE(sound->SaveToFile(path.c_str(), VAudio::VAudioBuffer::kAudioFormatInt, 24));
             // The file is judged by a separate program and not by the code that wrote it, so an
             // error made alike in writing and reading could not hide.
             EXPECT_EQ(TestTools::SoxFrames(path), 2000);
             EXPECT_NEAR(TestTools::SoxPeak(path), 0.75, 1e-6);
             EXPECT_NE(TestTools::Capture({"/usr/bin/soxi", "-b", path}).find("24"), std::string::npos);
         }},
        {"MultiSelection: a click, a Command toggle and a Shift range, as the pair a page posts",
         "ZIR/VCtrl (MultiSelection)",
         [] {
             VCtrl::MultiSelection selection;
             // A plain click selects one item and makes it the anchor. In the compact pair, bit n
             // stands for index n, so index 2 alone is 0b100.
             selection.Select(2);
             EXPECT_EQ(selection.GetAsSelection(), (VCtrl::MultiSelection::Compact{2, 0b100ul}));
             // Adds bit 5 to bit 2, giving 0b100100. The anchor stays at 2, since toggling another
             // item in does not move it.
             selection.SelectToggle(5);
             EXPECT_EQ(selection.GetAsSelection(), (VCtrl::MultiSelection::Compact{2, 0b100100ul}));
             selection.SelectToggle(2);
             EXPECT_EQ(selection.GetAnchor(), -1) << "toggling the anchor out leaves none";
             // Index 5 is still selected here but is not the anchor; the anchor goes to the item
             // toggled now.
             selection.SelectToggle(1);
             EXPECT_EQ(selection.GetAnchor(), 1) << "with none, the toggled index becomes it";
             // The range runs from the anchor 1 to 4, both included, so bits 1 to 4 are set. Index
             // 5, selected up to now, drops out: a range replaces the selection and does not add
             // to it.
             selection.SelectContiguous(4);
             EXPECT_EQ(selection.GetAsSelection(), (VCtrl::MultiSelection::Compact{1, 0b11110ul}));
             // The way back from the pair a page received: anchor and bits are taken over as they
             // are and come out unchanged.
             const VCtrl::MultiSelection rebuilt(VCtrl::MultiSelection::Compact{3, 0b1011ul});
             EXPECT_EQ(rebuilt.GetAsSelection(), (VCtrl::MultiSelection::Compact{3, 0b1011ul}));
         }},
        {"RemoveCachedImageIfExists drops that layer image, and an absent one is no fault", "ZIR/VCtrl (CtrlRoot)",
         [this] {
             const SString handle("WaveDisplayc0_300x60/memory/a.wav");
             Root().SetCachedImage(handle, VFoundation::MakeRef<VCtrl::VImage>());
             // The image has to be found first, or its absence after the removal would say
             // nothing. Looking it up takes the handle together with a rectangle, and the answers
             // are in the order asked.
             ASSERT_TRUE(Root().GetCachedImagesForHandles({{handle, {0, 0, 300, 60}}}).at(0));
             Root().RemoveCachedImageIfExists(handle);
             EXPECT_FALSE(Root().GetCachedImagesForHandles({{handle, {0, 0, 300, 60}}}).at(0));
             // The second removal finds nothing under the handle. There is no value to compare;
             // the row passes by coming through this call.
             Root().RemoveCachedImageIfExists(handle);
         }},
        {"an attribute the style does not set answers the caller's fallback", "ZIR/VCtrl (CtrlStyle)",
         [] {
             VObjectRef<WaveDisplayChannel> lane = VFoundation::MakeRef<WaveDisplayChannel>();
             // A new style with nothing set on it. Purple as the fallback is easy to tell from the
             // colour set further down.
             lane->SetStyle(VFoundation::MakeRef<WaveDisplayStyle>());
             EXPECT_EQ(VCtrl::CtrlStyle::GetColour(lane.get(), WaveDisplayStyle::colTimelineBackground,
                                                   VCtrl::SColour(VCtrl::VColour::Purple())),
                       VCtrl::SColour(VCtrl::VColour::Purple()));
             // Once the attribute is set, the same question with the same fallback gives the set
             // colour, so the fallback counts only while a value is absent.
             lane->SetStyleAttribute(WaveDisplayStyle::colTimelineBackground, VCtrl::SColour(1, 2, 3, 255));
             EXPECT_EQ(VCtrl::CtrlStyle::GetColour(lane.get(), WaveDisplayStyle::colTimelineBackground,
                                                   VCtrl::SColour(VCtrl::VColour::Purple())),
                       VCtrl::SColour(1, 2, 3, 255));
         }},
        {"the root's shared option menu: check items, a chosen row's handler, focus-out on a press outside",
         "ZIR/VCtrl (CtrlRoot, CtrlOptionMenu, CtrlFocusPanel)",
         [this] {
             const VObjectRef<VCtrl::CtrlOptionMenu> menu = Root().GetOptionMenu(true, true, true, nullptr);
             ASSERT_TRUE(menu);
             EXPECT_EQ(Root().GetOptionMenu(true, true, true, nullptr).get(), menu.get()) << "one, owned by the root";
             int chosen = 0;
             int focusOut = 0;
             // A lambda because the menu is filled twice: taking it from the root again empties
             // it. The handlers refer to the counters of this row, so they must not be called
             // after it ends.
             const auto build = [&] {
                 // This row adds 1 and the other adds 10, so the sum tells not only that a handler
                 // ran but which one.
                 menu->AddCheckItem(true, SString("Snap To Zero Crossings"), [&](const VCtrl::CtrlEvent&) { ++chosen; },
                                    true);
                 menu->AddCheckItem(false, SString("Show Slices"), [&](const VCtrl::CtrlEvent&) { chosen += 10; },
                                    false);
                 menu->SetListener(VCtrl::CtrlEvent::eFocusLost, [&](const VCtrl::CtrlEvent&) { ++focusOut; });
                 menu->Appear(VCtrl::TPoint<int>(20, 20), &Root(), 0);
             };
             build();
             // Not through OpenMenu(): every GetOptionMenu call drops the menu's listeners.
             ASSERT_TRUE(menu->IsOpen());
             EXPECT_EQ(Rows(*menu), (std::vector<MenuRow>{{"Snap To Zero Crossings", true, true, false, false},
                                                          {"Show Slices", false, false, false, false}}));
             // A press outside the menu closes it and tells the menu.
             Drive().Click(VCtrl::TPoint<int>(Root().Width() / 2, Root().Height() / 2));
             // The press outside closed the menu and was reported once, and neither row's handler
             // ran: closing is not choosing.
             EXPECT_FALSE(menu->IsOpen());
             EXPECT_EQ(focusOut, 1);
             EXPECT_EQ(chosen, 0);
             // Taken again, it is emptied and its listeners are gone.
             ASSERT_EQ(Root().GetOptionMenu(true, true, true, nullptr).get(), menu.get());
             // The rows and the listener of the first filling are both gone, so each user of the
             // shared menu has to add its rows and listeners after taking it.
             EXPECT_EQ(menu->Count(), 0u);
             EXPECT_FALSE(menu->GetListenerForEvent(VCtrl::CtrlEvent::eFocusLost));
             build();
             // The press goes to the middle of the item as laid out on the root, the way a user
             // would make it, and so also covers finding the item under the mouse.
             Drive().Click(RootDriver::CentreOf(*ItemNamed(*menu, "Snap To Zero Crossings")));
             EXPECT_EQ(chosen, 1);
             EXPECT_FALSE(menu->IsOpen());
             EXPECT_EQ(focusOut, 1) << "a choice closes the menu without a focus-out";
             // Taken once more at the end, which drops the listener that refers to the local
             // counters.
             Root().GetOptionMenu(false, true, true, nullptr);
         }},
        {"named cursors from the pack with their hot spots, and cursors made from an image",
         "ZIR/VCtrl (VMouseCursor), Resources/Cursors",
         [] {
             // Stands in for the window system. It hands out fixed numbers and writes down what it
             // was asked to make, so the row needs no real cursor.
             struct Factory : VCtrl::VMouseCursor::IPlatformCursorFactory
             {
                 using PlatformCursor = VCtrl::VMouseCursor::PlatformCursor;
                 // 7 here and 9 for an image: the number a cursor carries shows which of the two
                 // functions made it.
                 PlatformCursor MakeSystemCursor(VCtrl::VMouseCursor::eCursorType, const char*) override { return 7; }
                 PlatformCursor MakeImageCursor(const VCtrl::VImage& image, int x, int y) override
                 {
                     made.push_back({int(image.GetWidth()), int(image.GetHeight()), x, y});
                     return 9;
                 }
                 // The handles are plain numbers, so there is nothing to release.
                 void FreeCursor(PlatformCursor) override {}
                 std::vector<std::vector<int>> made;
             } factory;
             // The editor loaded the pack's cursors when it opened.
             const struct
             {
                 const char* name;
                 int x, y;
             } named[] = {{"Pen", 2, 22}, {"Delete", 3, 18}, {"Selection", 2, 2}};
             for (const auto& n : named)
             {
                 VCtrl::VMouseCursor* cursor = VCtrl::VMouseCursor::GetMouseCursor(SString(n.name));
                 // Fatal, as the lines after it dereference the cursor. The name is added because
                 // the trace gives the row but not the entry of this inner table.
                 ASSERT_NE(cursor, nullptr) << n.name;
                 EXPECT_EQ(cursor->GetHotspotX(), n.x) << n.name;
                 EXPECT_EQ(cursor->GetHotspotY(), n.y) << n.name;
                 // The lookup is followed backwards as well, from the cursor to the name it was
                 // found under.
                 EXPECT_EQ(VCtrl::VMouseCursor::GetMouseCursorName(cursor).StdString(), n.name);
             }
             EXPECT_EQ(VCtrl::VMouseCursor::GetMouseCursor(SString("pen")), nullptr) << "exact names only";
             VCtrl::VMouseCursor* arrow = VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kArrowCursor);
             VCtrl::VMouseCursor* resize = VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kLeftRightCursor);
             ASSERT_NE(arrow, nullptr);
             ASSERT_NE(resize, nullptr);
             EXPECT_NE(arrow, resize);
             // Asking twice for the same kind gives the same object, so cursors can be compared by
             // pointer.
             EXPECT_EQ(VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kLeftRightCursor), resize);

             VCtrl::VMouseCursor::SetPlatformCursorFactory(&factory);
             VObjectRef<VCtrl::VImage> image = VFoundation::MakeRef<VCtrl::VImage>(24u, 16u);
             ASSERT_FALSE(image->IsEmpty());
             const VObjectRef<VCtrl::VMouseCursor> drag = VCtrl::VMouseCursor::CursorFromImage(image.get(), 5, 6);
             // The factory is a local, so it is taken out again before the checks on the result,
             // which may return early. The cursor keeps the handle it was given, as the check for
             // 9 shows.
             VCtrl::VMouseCursor::ForgetPlatformCursorFactory(&factory);
             ASSERT_TRUE(drag);
             EXPECT_EQ(drag->GetHotspotX(), 5);
             EXPECT_EQ(drag->GetHotspotY(), 6);
             // Exactly one entry: a width of 24, a height of 16 and the hot spot 5, 6. A second
             // call, or sizes and hot spot in another order, would show up here.
             EXPECT_EQ(factory.made, (std::vector<std::vector<int>>{{24, 16, 5, 6}})) << "the image's pixels, the hot spot";
             EXPECT_EQ(drag->GetPlatformCursor(), 9u);
             EXPECT_TRUE(VCtrl::VMouseCursor::GetMouseCursorName(drag.get()).IsEmpty()) << "not pooled";
             // No image gives an empty reference and not a cursor without a picture, so the caller
             // has to check before using it.
             EXPECT_FALSE(VCtrl::VMouseCursor::CursorFromImage(nullptr, 0, 0));
         }},
        {"key names in the instrument's mode and key frequencies", "ZIR/VMusic (VMIDIConvert)",
         [] {
             // The name is written into the caller's buffer, with its size passed along. The text
             // has a space between the letter and the octave.
             char name[8];
             VMusic::VMIDIConvert::IntToKeyName(60, name, sizeof name);
             EXPECT_STREQ(name, "C 3") << "middle C is C3 in the instrument's default mode";
             EXPECT_FLOAT_EQ(VMusic::VMIDIConvert::MIDIKeyToFrequency(69), 440.0f);
             // 57 is twelve semitones below 69, one octave, so the frequency is half of 440.
             EXPECT_FLOAT_EQ(VMusic::VMIDIConvert::MIDIKeyToFrequency(57), 220.0f);
         }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.what) + " [" + row.owner + "]");
        row.check();
        if (HasFatalFailure()) return;
    }
}

// What the slicer's waveform relies on of the foundation services and of
// the kit model's undo and output names, on the real instrument.
TEST_F(NeighbourServices, TheSliceEditorsContractRows)
{
    const struct Row
    {
        const char* what;
        const char* owner;
        std::function<void()> check;
    } rows[] = {
        {"an editor-side handler hears PostMessageToEditor with its indices, the rest -1",
         "ZIR/VMessaging (TMessagePort)",
         [this] {
             // Emptied first, because the earlier loading and settling may have left notices of
             // their own in the recorder.
             m_notices.notices.Clear();
             ASSERT_TRUE(m_port->PostMessageToEditor(MT::e_voiceStarted, {0, 5, 2}, {}));
             Settle();
             const SeenMessage* seen = m_notices.notices.Find(MT::e_voiceStarted);
             ASSERT_NE(seen, nullptr);
             // The message class has six index slots. The three given come first in their order,
             // and the three not given read -1, so a handler can tell a missing index from index
             // 0.
             EXPECT_EQ(std::vector<int>(seen->index, seen->index + 6), (std::vector<int>{0, 5, 2, -1, -1, -1}));
         }},
        {"a job server of one worker: a blocking add waits for room, KillAllJobs aborts the running and drops the "
         "queued",
         "ZIR/VFoundation (VJobServer)",
         [] {
             VFoundation::VJobServer server("Slice contract", 1, 1);
             ASSERT_TRUE(server.StartServer());
             server.SetPriority(static_cast<VFoundation::VThread::ePriority>(2));
             // Shared and not a plain local, since the job holds a copy: the semaphore lives as
             // long as the last job that may still touch it.
             auto started = std::make_shared<std::binary_semaphore>(0);
             // Makes a job that does not end by itself but waits for the abort flag, looking at it
             // about once a millisecond. This keeps the single worker busy for as long as the test
             // wants.
             const auto job = [started](bool signal) {
                 return VFoundation::MakeRef<VFoundation::VLambdaJob<int>>(
                     nullptr, [started, signal](int&, std::atomic<float>&, std::atomic<bool>& abort) {
                         // Only the first job signals, so the semaphore is released once at most;
                         // a binary one must not be raised above 1.
                         if (signal) started->release();
                         while (!abort.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                         return false;
                     });
             };
             auto running = job(true);
             auto queued = job(false);
             ASSERT_TRUE(server.AddJobBlocking(VFoundation::VObjectRefCast<VFoundation::VJob>(running), true));
             // Waits until the worker has really taken up the first job. Without it both jobs
             // might still be queued when they are killed, and the abort of a running one would go
             // untested. The limit of five seconds turns a server that never starts the job into a
             // failure and not a hang.
             ASSERT_TRUE(started->try_acquire_for(std::chrono::seconds(5)));
             ASSERT_TRUE(server.AddJobBlocking(VFoundation::VObjectRefCast<VFoundation::VJob>(queued), true));
             // The running job counts as well as the queued one.
             EXPECT_EQ(server.CountJobs(), 2u);
             EXPECT_TRUE(server.KillAllJobs());
             // Killing sets the flag, but the running job sees it only at its next look, so the
             // count is polled. The wait ends after some five seconds at the latest, and the check
             // that follows then reports what is left.
             for (int i = 0; i < 5000 && server.CountJobs() > 0; ++i)
                 std::this_thread::sleep_for(std::chrono::milliseconds(1));
             EXPECT_EQ(server.CountJobs(), 0u);
             // Neither counts as a success: one was stopped midway and the other was not allowed
             // to finish.
             EXPECT_FALSE(running->WasCompletedSuccessfully());
             EXPECT_FALSE(queued->WasCompletedSuccessfully());
             EXPECT_TRUE(server.StopServer());
         }},
        {"VXMLFile::Load answers false for a broken file and a missing one", "ZIR/VFoundation (VXMLFile)",
         [] {
             const std::string path = TestTools::TempPath("broken-skin.xml");
             // The closing tag lacks its last bracket. The stream is a temporary, closed at the
             // end of this statement, so the text is in the file before it is loaded.
             std::ofstream(path) << "<root><Panel name=\"a\"></root";
             VFoundation::SerializationNode node(SString("root"), SString(), 1);
             EXPECT_FALSE(VFoundation::VXMLFile::Load(SString(path.c_str()), node));
             EXPECT_FALSE(VFoundation::VXMLFile::Load(SString((path + ".absent").c_str()), node));
         }},
        {"the 38 output locations by name in both forms, and back", "Source/Kit (AudioOutputs)",
         [] {
             for (int i = 0; i < AudioOutputs::kNumberOfOutputLocations; ++i)
                 for (const bool shortName : {false, true})
                 {
                     const auto location = static_cast<AudioOutputs::EAudioOutputs>(i);
                     const SString name = AudioOutputs::GetNameOfOutputLocation(location, shortName);
                     // ERROR is the text that stands for no name, so a location without one is
                     // caught here and not carried into the lookup below.
                     EXPECT_NE(name.StdString(), "ERROR") << i;
                     // The way back must be asked for in the same form, long or short. It also
                     // shows that names differ within a form: if two locations shared one, the
                     // lookup could return just one of them.
                     EXPECT_EQ(AudioOutputs::GetOutputLocationForName(name, shortName), location) << name.StdString();
                 }
         }},
        {"CreateSliceAnalysisUndo keeps a copy of the user analysis and the region; undo puts both back",
         "Source/Core (UndoAllocator)",
         [this] {
             const VObjectRef<AudioFile> file = m_torva->GetAudioFileManager()->LoadSample(
                 SString(WaveTestFiles::ClickTrain("contract-slices.wav", 24000, {6000, 12000})));
             ASSERT_TRUE(file);
             VObjectRef<SliceAnalysis> analysis = SliceAnalysis::NewTyped();
             // The first flag is the lock, read back as m_locked after the undo; the second slice
             // has it off.
             analysis->AddSlice(6000, true, false);
             analysis->AddSlice(12000, false, false);
             file->SetUserSliceAnalysis(analysis);
             file->GetRegion().Initialize(100, 20000);
             // Recorded before the edits, as the entry takes the state at the time of the call.
             ASSERT_TRUE(m_torva->GetUndoAllocator()->CreateSliceAnalysisUndo(SString("Removed slice 2"), file));
             EXPECT_EQ(UndoTop(), "Removed slice 2");
             // The edits go to the very object the file holds. An entry that kept a reference
             // instead of a copy would have changed along with it, and undo would bring back one
             // slice at 7000.
             analysis->RemoveSlice(1);
             analysis->GetSlice(0)->SetSlicePoint(7000);
             file->GetRegion().Initialize(0, 24000);
             Undo();
             // Asked from the file again and not read through the local reference, because undo
             // may put another object in its place.
             const VObjectRef<SliceAnalysis>& back = file->GetUserSliceAnalysis();
             ASSERT_EQ(back->GetNumberOfSlices(), 2u);
             EXPECT_EQ(back->GetSlice(0)->GetSlicePoint(), 6000u);
             EXPECT_TRUE(back->GetSlice(0)->m_locked);
             EXPECT_EQ(back->GetSlice(1)->GetSlicePoint(), 12000u);
             EXPECT_EQ(file->GetRegion().GetStartSample(), 100u);
             EXPECT_EQ(file->GetRegion().GetEndSample(), 20000u);
             // Redo brings back the edited state, which has one slice, so undo must have kept a
             // copy of that state too.
             Redo();
             EXPECT_EQ(file->GetUserSliceAnalysis()->GetNumberOfSlices(), 1u);
             UndoAllocator unwired;
             EXPECT_FALSE(unwired.CreateSliceAnalysisUndo(SString("x"), file)) << "no manager: nothing";
         }},
        {"the slicer's stack: clear to the marker, clear to the newest allocation entry", "Source/Core (UndoManager)",
         [this] {
             UndoManager& undo = *m_torva->GetUndoManager();
             // The rows before this one left entries on the stack, so the counts are given
             // relative to what is there now.
             const int base = UndoCount();
             const VObjectRef<AudioFile> file = m_torva->GetAudioFileManager()->LoadSample(
                 SString(WaveTestFiles::ClickTrain("contract-stack.wav", 24000, {6000})));
             ASSERT_TRUE(file);
             ASSERT_TRUE(m_torva->GetUndoAllocator()->CreateEngineUndo(SString("Sliced contract-stack.wav"), 0));
             // The marker goes above the engine entry. Whatever is recorded after it can be
             // cleared in one go without touching what lies below.
             undo.DoAddClearMarker();
             ASSERT_TRUE(m_torva->GetUndoAllocator()->CreateSliceAnalysisUndo(SString("Added slice @ sample 9"), file));
             ASSERT_TRUE(m_torva->GetUndoAllocator()->CreateSliceAnalysisUndo(SString("Locked slice 1"), file));
             // The two slice entries above the marker go, and the engine entry becomes the top
             // again: base + 3 turns into base + 1.
             undo.DoClearToMarker();
             EXPECT_EQ(UndoCount(), base + 1);
             EXPECT_EQ(UndoTop(), "Sliced contract-stack.wav");
             ASSERT_TRUE(m_torva->GetUndoAllocator()->CreateSliceAnalysisUndo(SString("Removed slice 1"), file));
             // Starts from base + 2, the engine entry and the new slice entry. One entry goes and
             // the engine entry below it stays.
             undo.DoClearToKindOfClass(AllocationUndoObject::TheClass());
             EXPECT_EQ(UndoCount(), base + 1) << "the newest allocation entry and what came after it";
         }},
        {"GetUndoObject builds an entry of the message, the provider and the description without recording it",
         "Source/Core (UndoManager)",
         [this] {
             const int base = UndoCount();
             VObjectRef<UndoObject> entry;
             // The entry comes back through the first argument. The three numbers after the type
             // are its indices and the three wrapped ones its values, which the checks below pick
             // out as index 1 and value 0.
             m_torva->GetUndoManager()->GetUndoObject(entry, nullptr, SString("Setting layer audio file start sample"),
                                                      MT::e_setLayerAudioFileStartSample, 0, 3, 1, SValue(1200),
                                                      SValue(0), SValue(0));
             ASSERT_TRUE(entry);
             // The count has not moved: the entry is the caller's to add, or to put into a larger
             // one.
             EXPECT_EQ(UndoCount(), base);
             EXPECT_EQ(entry->GetDescription().StdString(), "Setting layer audio file start sample");
             ASSERT_TRUE(entry->GetMessage());
             EXPECT_EQ(entry->GetMessage()->GetMessageType(), MT::e_setLayerAudioFileStartSample);
             EXPECT_EQ(entry->GetMessage()->GetMessageIndex(1), 3);
             EXPECT_EQ(entry->GetMessage()->GetMessageValue(0).ValueAsInt(), 1200);
             entry->ClearMessage();
         }},
        {"the allocator's descriptions, the mixer strips' rows with the slice editor's", "Source/Core (UndoAllocator)",
         [this] {
             UndoAllocator& allocator = *m_torva->GetUndoAllocator();
             const VObjectRef<AudioFile> file = m_torva->GetAudioFileManager()->LoadSample(
                 SString(WaveTestFiles::ClickTrain("contract-texts.wav", 12000, {3000})));
             ASSERT_TRUE(file);
             const struct
             {
                 // Records one entry and passes on whether that worked. It is called inside the
                 // loop, so that the top of the stack can be read right after each.
                 std::function<bool()> record;
                 const char* text;
             } texts[] = {
                 {[&] { return allocator.CreateEngineParameterUndo(0, Engine::Pan, Defines::QuellixSources{}); },
                  "Changed Pan on E 1"},
                 {[&] { return allocator.CreateEngineSendUndo(0, 1, Defines::QuellixSources{}); }, "Changed send 2 on E 1"},
                 {[&] { return allocator.CreateEngineSettingUndo(0, 140); }, "Changed Mute on E 1"},
                 {[&] { return allocator.CreatePadParameterUndo(0, 3, Pad::Pan, Defines::QuellixSources{}); },
                  "Changed Pan on E 1 P 4"},
                 {[&] { return allocator.CreatePadSendUndo(0, 3, 0, Defines::QuellixSources{}); },
                  "Changed send 1 on E 1 P 4"},
                 {[&] { return allocator.CreatePadSettingUndo(0, 3, 76); }, "Changed Mute on E 1 P 4"},
                 {[&] { return allocator.CreateSliceAnalysisUndo(SString("Moved slice 3"), file); }, "Moved slice 3"},
                 {[&] { return allocator.CreateSliceAnalysisUndo(SString("Added slice @ sample 27120"), file); },
                  "Added slice @ sample 27120"},
                 {[&] { return allocator.CreateSliceAnalysisUndo(SString("Changed slicing end point"), file); },
                  "Changed slicing end point"},
             };
             for (const auto& t : texts)
             {
                 // Not fatal, so one wrong text does not hide the others. The texts count from 1
                 // and the arguments from 0: engine 0 is E 1, pad 3 is P 4 and send 1 is send 2.
                 // The slice texts come back exactly as they were passed.
                 EXPECT_TRUE(t.record()) << t.text;
                 EXPECT_EQ(UndoTop(), t.text);
             }
         }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.what) + " [" + row.owner + "]");
        row.check();
        if (HasFatalFailure()) return;
    }
}

// Names are cut at the last code-point boundary at or below 63 bytes, so the
// fixed string of 64 keeps all of what it is given.
TEST(EditorText, CutToBytesKeepsWholeCodePointsWithinTheLimit)
{
    // Fillers that put the next character at a chosen byte. After 62 letters a 2-byte one would
    // end at byte 64 and has to go; after 61 it ends at 63 and stays.
    const std::string a62(62, 'a');
    const std::string a61(61, 'a');
    const std::string a60(60, 'a');
    const struct
    {
        const char* what;
        std::string text;
        std::string cut;
    } rows[] = {
        {"empty", "", ""},
        {"short ASCII", "Kick", "Kick"},
        {"63 ASCII bytes fit", std::string(63, 'k'), std::string(63, 'k')},
        {"ASCII past the limit", std::string(80, 'k'), std::string(63, 'k')},
        {"2-byte letter across the limit", a62 + "\xC3\xA9" "x", a62},
        {"2-byte letter ending at the limit", a61 + "\xC3\xA9" "x", a61 + "\xC3\xA9"},
        {"3-byte sign across the limit", a61 + "\xE2\x82\xAC", a61},
        {"3-byte sign after 62 bytes", a62 + "\xE2\x82\xAC", a62},
        {"3-byte sign ending at the limit", a60 + "\xE2\x82\xAC" "x", a60 + "\xE2\x82\xAC"},
        {"4-byte symbol across the limit", a60 + "\xF0\x9F\xA5\x81", a60},
        {"4-byte symbol after 62 bytes", a62 + "\xF0\x9F\xA5\x81", a62},
        {"4-byte symbols throughout", [] {
             std::string drums;
             // 20 symbols of 4 bytes make 80. The limit of 63 has room for 15 of them, 60 bytes,
             // and the 3 bytes left over stay unused.
             for (int i = 0; i < 20; ++i) drums += "\xF0\x9F\xA5\x81";
             return drums;
         }(),
         [] {
             std::string drums;
             for (int i = 0; i < 15; ++i) drums += "\xF0\x9F\xA5\x81";
             return drums;
         }()},
        {"a run of stray continuation bytes is no UTF-8: cut at the limit", a60 + std::string(8, '\x80'),
         a60 + std::string(3, '\x80')},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        // No limit is given here, so the default applies, which the rows put at 63 bytes.
        const SString cut = EditorText::CutToBytes(SString(row.text));
        EXPECT_EQ(cut.StdString(), row.cut);
        EXPECT_LE(cut.GetLength(), EditorText::kNameBytes);
        // A fixed string of 64 holds 63 bytes and the terminator. Comparing after the copy shows
        // that it did not cut a second time, which might split a character.
        EXPECT_EQ(std::string(VFoundation::VFixedString<64>(cut).CString()), row.cut) << "kept whole";
    }
    // With a limit of its own, the cut falls among the letters and leaves exactly 10.
    EXPECT_EQ(EditorText::CutToBytes(SString(a62 + "\xC3\xA9"), 10).StdString(), std::string(10, 'a'));
    // The only character needs 2 bytes and 1 is allowed, so the cut goes back to the start and the
    // result is empty, not half a character.
    EXPECT_EQ(EditorText::CutToBytes(SString("\xC3\xA9"), 1).StdString(), "") << "nothing whole fits";
}

} // namespace
} // namespace TorvaTest
