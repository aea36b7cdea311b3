// The undo manager on a port of its own: the stack limits, what recording,
// undo and redo do to both stacks, the wait for the checkpoint's answer, the
// descriptions, the clearing calls and the pooled messages of dropped entries.
// A small model (one integer) stands for the instrument: the test drains the
// to-synth queue as the audio side would and applies what it finds.
#include "AllocationUndoObject.h"
#include "IRedoProvider.h"
#include "ManualBusyClock.h"
#include "MessageType.h"
#include "MultiMessageUndoObject.h"
#include "OptionKeys.h"
#include "Options.h"
#include "UndoDisplay.h"
#include "UndoManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace MT = MessageType;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using Main = VMessaging::TMessage<6, 3>;

using TorvaTest::ManualBusyClock;

// What the audio side found in the queue, in order.
struct Posted
{
    uint32_t type;
    int value;
};

class UndoManagerTest : public ::testing::Test, public IRedoProvider
{
protected:
    static constexpr unsigned long kPool = 16; // the port makes twice as many

    void Make(int maxSteps)
    {
        Options::WriteInteger(SString(OptionKeys::kOptionKeyMaxUndoSteps), maxSteps);
        m_manager = std::make_unique<UndoManager>(&m_port, nullptr, nullptr);
        m_manager->SetBusyClock(std::make_unique<ManualBusyClock>(m_elapsed));
    }
    void SetUp() override { Make(20); }

    // The model moves from its value to `to`; the edit records the old value first.
    bool Edit(int to, const char* description = "Edit", IRedoProvider* provider = nullptr)
    {
        const bool recorded = m_manager->AddUndoObject(provider ? provider : this, SString(description),
                                                       MT::e_setEngineParameter, 0, -1, -1, m_model, 0, 0);
        m_model = to;
        return recorded;
    }
    VObjectRef<UndoObject> GetRedoObject(const UndoObject& entry) override
    {
        VObjectRef<UndoObject> inverse;
        m_manager->GetUndoObject(inverse, this, entry, m_model, 0, 0);
        return inverse;
    }
    // The audio side: applies every queued value edit and notes what it found.
    std::vector<Posted> Drain()
    {
        std::vector<Posted> found;
        VObjectRef<VMessaging::Message> message;
        while (m_port.SynthQueue().PopObject(message))
        {
            const int value = message->GetMessageValue(0).ValueAsInt();
            found.push_back({message->GetMessageType(), value});
            if (message->GetMessageType() == MT::e_setEngineParameter) m_model = value;
            message->Uninitialize();
            m_port.DisposeOfMessage(message);
            message.reset();
        }
        return found;
    }
    void Answer()
    {
        auto complete = Main::NewTyped();
        complete->SetMessageType(MT::e_undoRedoComplete);
        m_manager->HandleMessage(complete.get());
    }
    // Fire, let the audio side apply, answer.
    void Undo()
    {
        m_manager->DoUndo();
        Drain();
        Answer();
    }
    void Redo()
    {
        m_manager->DoRedo();
        Drain();
        Answer();
    }
    int32_t Pooled() { return m_port.Pool(Main::TheClass())->availableCount.load(); }
    std::vector<std::string> UndoDescriptions()
    {
        std::vector<std::string> out;
        for (int i = 0; i < m_manager->GetNumUndoSteps(); ++i)
            out.emplace_back(m_manager->GetUndoDescription(static_cast<unsigned>(i)).CString());
        return out;
    }

    UndoPort m_port{kPool};
    std::unique_ptr<UndoManager> m_manager;
    double m_elapsed = 0.0;
    int m_model = 0;
};

struct Limit
{
    int setting;
    int edits;
    int held;
};

class UndoManagerLimit : public UndoManagerTest, public ::testing::WithParamInterface<Limit>
{
};

TEST_P(UndoManagerLimit, EachStackHoldsOneLessThanTheSettingAndAlwaysOne)
{
    const Limit limit = GetParam();
    Make(limit.setting);
    for (int i = 1; i <= limit.edits; ++i) Edit(i, ("Edit " + std::to_string(i)).c_str());
    EXPECT_EQ(m_manager->GetNumUndoSteps(), limit.held);
    // The oldest went first: the newest is always kept.
    EXPECT_STREQ(m_manager->GetUndoDescription(0).CString(), ("Edit " + std::to_string(limit.edits)).c_str());
    EXPECT_STREQ(m_manager->GetUndoDescription(static_cast<unsigned>(limit.held) - 1).CString(),
                 ("Edit " + std::to_string(limit.edits - limit.held + 1)).c_str());
    // The redo stack keeps to the same limit.
    for (int i = 0; i < limit.edits; ++i) Undo();
    EXPECT_EQ(m_manager->GetNumRedoSteps(), limit.held);
}

INSTANTIATE_TEST_SUITE_P(Settings, UndoManagerLimit,
                         ::testing::Values(Limit{20, 25, 19}, Limit{20, 19, 19}, Limit{5, 3, 3}, Limit{2, 3, 1},
                                           Limit{1, 3, 1}, Limit{0, 3, 1}, Limit{-7, 3, 1}),
                         [](const ::testing::TestParamInfo<Limit>& info) {
                             const Limit& l = info.param;
                             return "Max" + std::string(l.setting < 0 ? "Minus" : "") + std::to_string(std::abs(l.setting)) +
                                    "After" + std::to_string(l.edits);
                         });

TEST_F(UndoManagerTest, UndoPostsTheOldValueThenTheCheckpointAndRedoPutsTheEditBack)
{
    Edit(5, "Gain");
    Edit(9, "Pan");
    m_manager->DoUndo();
    const std::vector<Posted> posted = Drain();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].type, MT::e_setEngineParameter);
    EXPECT_EQ(posted[0].value, 5);
    EXPECT_EQ(posted[1].type, MT::e_undoRedoCheckpoint);
    Answer();
    EXPECT_EQ(m_model, 5);
    EXPECT_EQ(m_manager->GetNumUndoSteps(), 1);
    ASSERT_EQ(m_manager->GetNumRedoSteps(), 1);
    // The inverse was built before the entry applied: it holds the value undone.
    EXPECT_STREQ(m_manager->GetRedoDescription(0).CString(), "Pan");

    Redo();
    EXPECT_EQ(m_model, 9);
    EXPECT_EQ(m_manager->GetNumRedoSteps(), 0);
    // As many undo entries as before the undo, the newest the rebuilt inverse.
    EXPECT_EQ(UndoDescriptions(), (std::vector<std::string>{"Pan", "Gain"}));
    Undo();
    Undo();
    EXPECT_EQ(m_model, 0);
    EXPECT_FALSE(m_manager->CanUndo());
    EXPECT_TRUE(m_manager->CanRedo());
}

TEST_F(UndoManagerTest, RecordingAnEditEmptiesTheRedoStackButFiringDoesNot)
{
    Edit(1);
    Edit(2);
    Undo();
    Undo();
    EXPECT_EQ(m_manager->GetNumRedoSteps(), 2);
    Redo();
    EXPECT_EQ(m_manager->GetNumRedoSteps(), 1);
    Edit(7);
    EXPECT_FALSE(m_manager->CanRedo());
    EXPECT_EQ(m_manager->GetNumUndoSteps(), 2);
}

TEST_F(UndoManagerTest, NothingFiresAgainUntilTheCheckpointIsAnswered)
{
    Edit(1);
    Edit(2);
    m_manager->DoUndo();
    EXPECT_FALSE(m_manager->IsReady());
    m_manager->DoUndo();
    m_manager->DoRedo();
    EXPECT_EQ(m_manager->GetNumUndoSteps(), 1);
    EXPECT_EQ(m_manager->GetNumRedoSteps(), 1);
    EXPECT_EQ(Drain().size(), 2u); // the one entry and its checkpoint
    // Clearing does not end the wait; only the answer does, and other notices do not.
    m_manager->DoClear();
    auto other = Main::NewTyped();
    other->SetMessageType(MT::e_updateEngineParameter);
    m_manager->HandleMessage(other.get());
    EXPECT_FALSE(m_manager->IsReady());
    Answer();
    EXPECT_TRUE(m_manager->IsReady());
}

TEST_F(UndoManagerTest, UnresponsiveOnlyAfterMoreThanFifteenSecondsOfWaiting)
{
    Edit(1);
    m_elapsed = 100.0;
    EXPECT_FALSE(m_manager->IsUnresponsive()); // ready: no wait at all
    m_manager->DoUndo();
    EXPECT_FALSE(m_manager->IsUnresponsive());
    m_elapsed = 15.0;
    EXPECT_FALSE(m_manager->IsUnresponsive());
    m_elapsed = 15.001;
    EXPECT_TRUE(m_manager->IsUnresponsive());
    EXPECT_FALSE(m_manager->IsReady());
    Answer();
    EXPECT_FALSE(m_manager->IsUnresponsive());
}

TEST_F(UndoManagerTest, ACheckpointThatCouldNotBePostedLeavesTheManagerReady)
{
    Edit(1);
    Edit(2);
    // Every pooled message taken: the entry's own message still goes, the checkpoint cannot.
    std::vector<VObjectRef<VMessaging::Message>> held;
    while (VObjectRef<VMessaging::Message> message = m_port.GetMessage(Main::TheClass())) held.push_back(message);
    m_manager->DoUndo();
    EXPECT_TRUE(m_manager->IsReady());
    const std::vector<Posted> posted = Drain();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].type, MT::e_setEngineParameter);
    for (auto& message : held) m_port.DisposeOfMessage(message);
    m_manager->DoUndo();
    EXPECT_EQ(m_manager->GetNumUndoSteps(), 0);
    EXPECT_FALSE(m_manager->IsReady());
}

TEST_F(UndoManagerTest, AnEntryWithoutRedoProviderFiresAndLeavesTheOtherStackAlone)
{
    Edit(3);
    VObjectRef<UndoObject> loose;
    m_manager->GetUndoObject(loose, nullptr, SString("Loose"), MT::e_setEngineParameter, 0, -1, -1, 42, 0, 0);
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->GetPort(), nullptr); // set only when recorded
    ASSERT_TRUE(m_manager->AddUndoObject(loose));
    EXPECT_EQ(loose->GetPort(), &m_port);
    Undo();
    EXPECT_EQ(m_model, 42);
    EXPECT_FALSE(m_manager->CanRedo());
    EXPECT_EQ(m_manager->GetNumUndoSteps(), 1);
}

// A strip in the editor's tree records entries that live in the instrument;
// destroyed first, it is forgotten: its entries still undo, once, and give
// no redo entry (a freed provider called here would be a use after free
// under ASan). Entries of other providers keep theirs.
TEST_F(UndoManagerTest, AForgottenRedoProviderIsNeverCalledAndItsEntriesStillUndo)
{
    struct Strip : IRedoProvider
    {
        explicit Strip(IRedoProvider& test) : owner(test) {}
        VObjectRef<UndoObject> GetRedoObject(const UndoObject& entry) override { return owner.GetRedoObject(entry); }
        IRedoProvider& owner;
    };
    Edit(1, "Kept");
    auto* strip = new Strip(*this);
    Edit(2, "Strip 1", strip);
    Edit(3, "Strip 2", strip);
    m_manager->ForgetRedoProvider(strip);
    m_manager->ForgetRedoProvider(nullptr);
    delete strip;

    Undo();
    EXPECT_EQ(m_model, 2);
    EXPECT_FALSE(m_manager->CanRedo()) << "no redo from a forgotten provider";
    Undo();
    EXPECT_EQ(m_model, 1);
    EXPECT_FALSE(m_manager->CanRedo());
    EXPECT_EQ(m_manager->GetNumUndoSteps(), 1);
    Undo();
    EXPECT_EQ(m_model, 0);
    EXPECT_TRUE(m_manager->CanRedo()) << "the other provider's entry keeps its redo";
}

TEST_F(UndoManagerTest, DescriptionsCountFromTheNewestAndThePeekDoesNotPop)
{
    Edit(1, "First");
    Edit(2, "Second");
    EXPECT_STREQ(m_manager->GetUndoDescription(0).CString(), "Second");
    EXPECT_STREQ(m_manager->GetUndoDescription(1).CString(), "First");
    EXPECT_STREQ(m_manager->GetUndoDescription(2).CString(), "");
    EXPECT_STREQ(m_manager->GetRedoDescription(0).CString(), "");
    VObjectRef<UndoObject> top;
    m_manager->Peek(top);
    ASSERT_TRUE(top);
    EXPECT_STREQ(top->GetDescription().CString(), "Second");
    EXPECT_EQ(m_manager->GetNumUndoSteps(), 2);
    m_manager->DoClear();
    m_manager->Peek(top);
    EXPECT_STREQ(top->GetDescription().CString(), "Second"); // unchanged when empty
}

TEST_F(UndoManagerTest, TheOverlayNamesTheFiredStepAndAnEmptyDescriptionShowsNothing)
{
    UndoDisplay* overlay = m_manager->GetUndoDisplay();
    ASSERT_NE(overlay, nullptr);
    Edit(1, "Changed Gain on E 1");
    Edit(2, "");
    Undo();
    EXPECT_STREQ(overlay->GetText().CString(), "") << "a step without a name shows nothing";
    Undo();
    EXPECT_STREQ(overlay->GetText().CString(), "Undo - Changed Gain on E 1");
    EXPECT_EQ(overlay->GetOpacity(), 1.0f);
    Redo();
    EXPECT_STREQ(overlay->GetText().CString(), "Redo - Changed Gain on E 1");
}

TEST_F(UndoManagerTest, TheMarkerDropsTheEntriesRecordedSinceAndIsUsedOnce)
{
    m_manager->DoClearToMarker(); // no marker: nothing
    Edit(1, "a");
    Edit(2, "b");
    m_manager->DoAddClearMarker();
    Edit(3, "c");
    Edit(4, "d");
    m_manager->DoClearToMarker();
    EXPECT_EQ(UndoDescriptions(), (std::vector<std::string>{"b", "a"}));
    Edit(5, "e");
    m_manager->DoClearToMarker(); // unset after use
    EXPECT_EQ(m_manager->GetNumUndoSteps(), 3);

    // A marker at or above the count only goes away.
    m_manager->DoAddClearMarker();
    Undo();
    m_manager->DoClearToMarker();
    EXPECT_EQ(m_manager->GetNumUndoSteps(), 2);
    Edit(6, "f");
    m_manager->DoClearToMarker();
    EXPECT_EQ(m_manager->GetNumUndoSteps(), 3);
}

TEST_F(UndoManagerTest, ClearingToAKindOfClassPopsUpToAndWithTheNewestOfIt)
{
    Edit(1, "a");
    auto snapshot = AllocationUndoObject::NewTyped();
    snapshot->SetDescription(SString("slicing"));
    ASSERT_TRUE(m_manager->AddUndoObject(snapshot));
    Edit(2, "b");
    Edit(3, "c");
    m_manager->DoClearToKindOfClass(AllocationUndoObject::TheClass());
    EXPECT_EQ(UndoDescriptions(), std::vector<std::string>{"a"});
    // A derived entry counts as its parent class.
    ASSERT_TRUE(m_manager->AddUndoObject(MultiMessageUndoObject::NewTyped()));
    m_manager->DoClearToKindOfClass(UndoObject::TheClass());
    EXPECT_EQ(UndoDescriptions(), std::vector<std::string>{"a"});
    m_manager->DoClearToKindOfClass(MultiMessageUndoObject::TheClass()); // none of it: all go
    EXPECT_FALSE(m_manager->CanUndo());
}

TEST_F(UndoManagerTest, WithoutAnEntryOrAMessageNothingIsRecorded)
{
    EXPECT_FALSE(m_manager->AddUndoObject(VObjectRef<UndoObject>()));
    auto empty = UndoObject::NewTyped();
    VObjectRef<UndoObject> copy = empty;
    m_manager->GetUndoObject(copy, this, *empty, 1, 2, 3); // no message to copy from
    EXPECT_EQ(copy.get(), empty.get());
    UndoManager portless(nullptr, nullptr, nullptr);
    EXPECT_FALSE(portless.AddUndoObject(this, SString("x"), MT::e_setEngineParameter, 0, -1, -1, 0, 0, 0));
    EXPECT_FALSE(portless.CanUndo());
}

// Every way an entry leaves unfired hands its message back, so the pool does
// not shrink edit by edit.
TEST_F(UndoManagerTest, DroppedEntriesHandTheirMessagesBackToThePool)
{
    const int32_t full = Pooled();
    for (int i = 0; i < 25; ++i) Edit(i); // six pushed out at the bottom
    EXPECT_EQ(Pooled(), full - 19);
    Undo();
    Undo();
    Edit(100); // the two inverses on the redo stack go
    EXPECT_EQ(Pooled(), full - 18);
    m_manager->DoAddClearMarker();
    Edit(101);
    Edit(102);
    m_manager->DoClearToMarker();
    EXPECT_EQ(Pooled(), full - 18);
    auto snapshot = AllocationUndoObject::NewTyped();
    m_manager->AddUndoObject(snapshot);
    Edit(103);
    m_manager->DoClearToKindOfClass(AllocationUndoObject::TheClass());
    EXPECT_EQ(Pooled(), full - 17);
    m_manager->DoClear();
    EXPECT_EQ(Pooled(), full);
    for (int i = 0; i < 5; ++i) Edit(i);
    m_manager->DoForceClear();
    EXPECT_EQ(Pooled(), full);
    for (int i = 0; i < 5; ++i) Edit(i);
    m_manager.reset();
    EXPECT_EQ(Pooled(), full);
}

TEST_F(UndoManagerTest, ForceClearReleasesWhatPlainClearingLeavesInTheStorage)
{
    auto snapshot = AllocationUndoObject::NewTyped();
    snapshot->SetObject(Main::NewTyped()); // any object stands for a copied engine
    const VFoundation::VObject* copy = snapshot->GetObject().get();
    const int32_t before = copy->RetainCount();
    m_manager->AddUndoObject(snapshot);
    snapshot.reset();
    m_manager->DoClear();
    EXPECT_FALSE(m_manager->CanUndo());
    EXPECT_EQ(copy->RetainCount(), before); // still in the storage above the count
    VFoundation::VObjectRef<VFoundation::VObject> watch(const_cast<VFoundation::VObject*>(copy));
    m_manager->DoForceClear();
    EXPECT_EQ(watch->RetainCount(), 1); // only the test holds it now
    Edit(1);
    EXPECT_EQ(m_manager->GetNumUndoSteps(), 1);
}

TEST(UndoRecordKinds, AMultiMessageEntryPostsItsMessagesInOrderOnce)
{
    UndoPort port(8);
    auto entry = MultiMessageUndoObject::NewTyped();
    entry->SetPort(&port);
    for (int value : {1, 2, 3})
    {
        VObjectRef<VMessaging::Message> message = port.GetMessage(Main::TheClass());
        message->SetMessageType(MT::e_muteEngine);
        message->SetMessageValue(0, SValue(value));
        entry->AddMessage(message);
    }
    EXPECT_FALSE(entry->GetMessage(-1));
    EXPECT_FALSE(entry->GetMessage(3));
    ASSERT_TRUE(entry->GetMessage(2));
    EXPECT_EQ(entry->GetMessage(2)->GetMessageValue(0).ValueAsInt(), 3);

    entry->Process();
    std::vector<int> order;
    VObjectRef<VMessaging::Message> message;
    while (port.SynthQueue().PopObject(message)) order.push_back(message->GetMessageValue(0).ValueAsInt());
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(entry->GetNumberOfMessages(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(entry->GetMessage(i)) << i;
    entry->Process();
    EXPECT_FALSE(port.SynthQueue().PopObject(message));
}

TEST(UndoRecordKinds, ClearingAMultiMessageEntryHandsEveryMessageBack)
{
    UndoPort port(8);
    const int32_t full = port.Pool(Main::TheClass())->availableCount.load();
    auto entry = MultiMessageUndoObject::NewTyped();
    entry->SetPort(&port);
    entry->SetMessage(port.GetMessage(Main::TheClass()));
    entry->AddMessage(port.GetMessage(Main::TheClass()));
    entry->AddMessage(port.GetMessage(Main::TheClass()));
    EXPECT_EQ(port.Pool(Main::TheClass())->availableCount.load(), full - 3);
    entry->ClearMessage();
    EXPECT_EQ(port.Pool(Main::TheClass())->availableCount.load(), full);
    EXPECT_EQ(entry->GetNumberOfMessages(), 0);
    EXPECT_FALSE(entry->GetMessage());
}

} // namespace
