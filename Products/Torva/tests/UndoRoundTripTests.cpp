// Undo end to end on the real instrument: an edit recorded by the allocator,
// applied by the dispatcher on a test audio thread, undone and redone through
// the checkpoint handshake, with the model stored equal before and after each
// trip; what each snapshot kind posts; the slice-analysis kind put back on the
// editor side; and the pools after thousands of entries.
#include "AllocationUndoObject.h"
#include "AudioFile.h"
#include "AudioFileManager.h"
#include "Effect.h"
#include "EffectChain.h"
#include "LayerTestSupport.h"
#include "Modulator.h"
#include "SliceAnalysis.h"
#include "StepPattern.h"
#include "Track.h"
#include "UndoTestSupport.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace TorvaTest;
using MT = MessageType::EMessageType;
using VFoundation::SString;
using VFoundation::VObjectRef;

// One parameter edit goes through undo, redo and undo again. The first undo fires the recorded
// entry, and each later trip fires an inverse built by the trip before it, so the last undo tests
// a rebuilt entry.
TEST_F(UndoRoadTest, AValueEditGoesBackAndForthThroughTheAudioSide)
{
    const std::string before = EngineXml(0);
    // The entry has to be recorded before the edit is applied, because it keeps the value the
    // model holds at that moment.
    ASSERT_TRUE(Allocator().CreateEngineParameterUndo(0, Engine::Gain, Defines::QuellixSources(0)));
    Apply(MT::e_setEngineParameter, {0}, 0.25f, static_cast<int>(Engine::Gain), 0);
    const std::string after = EngineXml(0);
    // Without this check, an edit that changed nothing would let every comparison below pass.
    ASSERT_NE(before, after);

    Undo();
    EXPECT_EQ(EngineXml(0), before);
    EXPECT_EQ(Manager().GetNumRedoSteps(), 1);
    Redo();
    EXPECT_EQ(EngineXml(0), after);
    Undo();
    EXPECT_EQ(EngineXml(0), before);
}

TEST_F(UndoRoadTest, APadSnapshotPutsBackEveryChangeOfThePad)
{
    const std::string before = PadXml(0, 3);
    // One snapshot is taken ahead of three different edits (a parameter, the mute and the layer
    // mode), so a single undo has to take back all three.
    ASSERT_TRUE(Allocator().CreatePadUndo(SString("Changed pad"), 0, 3));
    Apply(MT::e_setPadParameter, {0, 3}, 0.9f, static_cast<int>(Pad::Pitch), 0);
    Apply(MT::e_mutePad, {0, 3}, true);
    Apply(MT::e_setPadLayerMode, {0, 3}, static_cast<int>(Pad::kRoundRobin));
    const std::string after = PadXml(0, 3);
    ASSERT_NE(before, after);

    Undo();
    EXPECT_EQ(PadXml(0, 3), before);
    // The pad is looked up again after the undo, since undoing installs another pad object in the
    // slot and an earlier pointer would not show it.
    EXPECT_FALSE(m_torva->GetPadPtr(0, 3)->IsMuted());
    Redo();
    EXPECT_EQ(PadXml(0, 3), after);
    Undo();
    EXPECT_EQ(PadXml(0, 3), before);
}

TEST_F(UndoRoadTest, AnEngineSnapshotPutsBackTheWholeEngine)
{
    const std::string before = EngineXml(1);
    // Engine 2 gets no edit in this test. Its stored form is compared at the end to show that the
    // trips on engine 1 do not spill over.
    const std::string untouched = EngineXml(2);
    ASSERT_TRUE(Allocator().CreateEngineUndo(SString("Reset engine"), 1));
    Apply(MT::e_setEngineTempoNum, {1}, 3);
    Apply(MT::e_setEngineParameter, {1}, 0.1f, static_cast<int>(Engine::Pitch), 0);
    Apply(MT::e_setPadParameter, {1, 10}, 0.7f, static_cast<int>(Pad::Gain), 0);
    const std::string after = EngineXml(1);
    ASSERT_NE(before, after);

    Undo();
    EXPECT_EQ(EngineXml(1), before);
    // The engine put back is the snapshot's object, not the one that was edited, so it must carry
    // the index of the slot it lands in.
    EXPECT_EQ(m_torva->GetEngine(1)->GetIndex(), 1u);
    Redo();
    EXPECT_EQ(EngineXml(1), after);
    Undo();
    EXPECT_EQ(EngineXml(1), before);
    EXPECT_EQ(EngineXml(2), untouched);
}

// Snapshots of an engine share the patterns the edits between them left
// alone and copy the one an edit moved; an engine put back owns its
// patterns, so an edit after the undo leaves the older snapshot as it was.
TEST_F(UndoRoadTest, EngineSnapshotsShareTheUnchangedPatternsAndAnUndoneEngineOwnsItsOwn)
{
    // This reference is only good for the setup. The undo below replaces engine 1, so later code
    // asks for the engine again.
    Engine& first = *m_torva->GetEngine(1);
    for (unsigned i = 0; i < 2; ++i)
    {
        auto full = VFoundation::MakeRef<StepPattern>(first.GetPatternPtr(i), &first, i, 16);
        VObjectRef<StepPattern> old;
        first.SwapPattern(i, full, old);
    }
    // The engine is looked up on each call, so after an undo the same lambda reaches the engine
    // then installed.
    const auto step = [this](unsigned pattern, unsigned track) {
        return m_torva->GetEngine(1)->GetPatternPtr(pattern)->GetTrackPtr(track)->GetStep(2);
    };
    // The cast is unchecked, so the newest entry must be an allocation snapshot holding an engine.
    // The raw pointer holds no reference: it lasts only while the entry keeps its object, which
    // firing gives up.
    const auto snapshot = [this] {
        return static_cast<Engine*>(static_cast<AllocationUndoObject&>(*Top()).GetObject().get());
    };
    step(0, 3)->SetStepOn();
    const std::string before = EngineXml(1);
    ASSERT_TRUE(Allocator().CreateEngineUndo(SString("First"), 1));
    const Engine* a = snapshot();
    step(1, 5)->SetStepOn();
    const std::string middle = EngineXml(1);
    ASSERT_TRUE(Allocator().CreateEngineUndo(SString("Second"), 1));
    const Engine* b = snapshot();
    ASSERT_NE(a, b);
    // Step 2 of pattern 0 was set before the first snapshot and left alone until the second, so
    // both share one object. Pattern 1 was edited between them, so the second snapshot has its own
    // copy.
    EXPECT_EQ(b->GetPatternPtr(0), a->GetPatternPtr(0));
    EXPECT_NE(b->GetPatternPtr(1), a->GetPatternPtr(1));
    for (unsigned i = 2; i < Engine::kNumberOfPatterns; ++i) EXPECT_EQ(b->GetPatternPtr(i), a->GetPatternPtr(i)) << i;
    // No snapshot may share a pattern with the live engine, because the steps are edited in place
    // and would change the snapshot too.
    for (unsigned i = 0; i < Engine::kNumberOfPatterns; ++i)
        EXPECT_NE(a->GetPatternPtr(i), m_torva->GetEngine(1)->GetPatternPtr(i)) << i;
    // This edit comes after the second snapshot, so undoing must lead to the state stored in
    // middle, with this step on again.
    step(0, 3)->SetStepOff();

    Undo();
    ASSERT_EQ(EngineXml(1), middle);
    const Engine& restored = *m_torva->GetEngine(1);
    for (unsigned i = 0; i < Engine::kNumberOfPatterns; ++i)
    {
        // The first snapshot is still on the undo stack, so reading a is valid here. The fired
        // snapshot shared patterns with it, so the engine put back must have received copies.
        EXPECT_NE(restored.GetPatternPtr(i), a->GetPatternPtr(i)) << i;
        // Each pattern points back to its engine. A pointer left on the replaced engine or on a
        // snapshot would be wrong once that object goes.
        EXPECT_EQ(restored.GetPatternPtr(i)->GetEngine(), &restored) << i;
    }
    // An edit of the engine put back, then the older snapshot.
    step(0, 4)->SetStepOn();
    // This state is middle plus one more step. If pattern 0 were still shared with the first
    // snapshot, that step would show up in the comparison with before.
    const std::string edited = EngineXml(1);
    Undo();
    EXPECT_EQ(EngineXml(1), before);
    // The redo leads to edited, not to middle, because the inverse is taken from the engine as it
    // stood when the undo fired.
    Redo();
    EXPECT_EQ(EngineXml(1), edited);
}

TEST_F(UndoRoadTest, AnEditOverSeveralEnginesPutsBackEachOneItMoved)
{
    // The mask is 4 + 32 = 36, so engines 2 and 5 are selected together.
    m_torva->SetEngineSelections({2, (1u << 2) | (1u << 5)});
    Apply(MT::e_setEngineParameter, {5}, 0.9f, static_cast<int>(Engine::Gain), 0);
    Take();
    // Both states are stored after the setup edit, so they are what the undo has to bring back.
    const std::string two = EngineXml(2), five = EngineXml(5);
    // Only engine 2 is named here, yet the checks below expect engine 5 to come back as well.
    ASSERT_TRUE(Allocator().CreateEngineParameterUndo(2, Engine::Gain, Defines::QuellixSources(0)));
    // Engine 5 is held at the top while 2 moves on.
    Apply(MT::e_setEngineParameter, {2}, 0.95f, static_cast<int>(Engine::Gain), 0);
    ASSERT_NE(EngineXml(2), two);

    Undo();
    EXPECT_EQ(EngineXml(2), two);
    EXPECT_EQ(EngineXml(5), five);
    // The state between this redo and the next undo is not compared. The pair checks that the
    // rebuilt entry still covers both engines.
    Redo();
    Undo();
    EXPECT_EQ(EngineXml(2), two);
    EXPECT_EQ(EngineXml(5), five);
}

// What firing each kind of snapshot queues for the audio side.
struct KindRow
{
    const char* name;
    std::function<bool(UndoAllocator&)> record;
    uint32_t type;
    // Must hold six numbers, as the check reads all six; -1 marks an index the message does not
    // use.
    std::vector<int32_t> indices;
    int slotValue; // value 0 when it is the slot, else -1
    VFoundation::VClass* (*objectClass)();
};

// Entries are fired by hand with Process, not through the manager, so no checkpoint or redo entry
// mixes with the messages under test.
TEST_F(UndoRoadTest, EachSnapshotKindPostsItsInstallMessageAndGivesItsObjectUp)
{
    // The layer is for the last row and the modulator for the part after the loop. The empty slot
    // row uses pad 9 of engine 1, and still expects a Layer object.
    KitTest::AddLayer(*m_torva->GetPadPtr(0, 0), 0);
    m_torva->SetModulator(4, Modulator::AllocateModulator(Modulator::kLFO));
    // The indices run engine, pad, layer, then pattern or effect slot. Effect slot 3 of engine 2
    // gives 2, -1, -1, 3, -1, -1, and the slot is repeated as value 0.
    const KindRow rows[] = {
        {"engine", [](UndoAllocator& a) { return a.CreateEngineUndo(SString("e"), 3); }, MT::e_pasteEngine,
         {3, -1, -1, -1, -1, -1}, -1, &Engine::TheClass},
        {"pad", [](UndoAllocator& a) { return a.CreatePadUndo(SString("p"), 1, 9); }, MT::e_setPad,
         {1, 9, -1, -1, -1, -1}, -1, &Pad::TheClass},
        {"empty layer slot", [](UndoAllocator& a) { return a.CreateLayerUndo(SString("l"), 1, 9, 6); },
         MT::e_setLayer, {1, 9, 6, -1, -1, -1}, -1, &Layer::TheClass},
        {"pattern", [](UndoAllocator& a) { return a.CreatePatternUndo(SString("pt"), 0, 0); }, MT::e_setPattern,
         {0, -1, -1, 0, -1, -1}, -1, &StepPattern::TheClass},
        {"engine chain", [](UndoAllocator& a) { return a.CreateEffectChainUndo(SString("c"), 2, -1, -1); },
         MT::e_setEffectChain, {2, -1, -1, -1, -1, -1}, -1, &EffectChain::TheClass},
        {"effect slot 3", [](UndoAllocator& a) { return a.CreateEffectUndo(SString("fx"), 2, -1, -1, 3); },
         MT::e_setEffect, {2, -1, -1, 3, -1, -1}, 3, &Effect::TheClass},
        {"held layer", [](UndoAllocator& a) { return a.CreateLayerUndo(SString("l"), 0, 0, 0); }, MT::e_setLayer,
         {0, 0, 0, -1, -1, -1}, -1, &Layer::TheClass},
    };
    Torva::Port* port = m_torva->GetMessagePort();
    for (const KindRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(row.record(Allocator()));
        VObjectRef<UndoObject> entry = Top();
        auto* snapshot = dynamic_cast<AllocationUndoObject*>(entry.get());
        ASSERT_NE(snapshot, nullptr);
        // The pointer is taken before firing, because afterwards the entry no longer has the
        // object and only the posted message carries it.
        const VFoundation::VObject* object = snapshot->GetObject().get();
        snapshot->Process();
        EXPECT_FALSE(snapshot->GetObject());
        VObjectRef<VMessaging::Message> posted;
        ASSERT_TRUE(port->SynthQueue().PopObject(posted));
        EXPECT_EQ(posted->GetMessageType(), row.type);
        for (unsigned long i = 0; i < 6; ++i) EXPECT_EQ(posted->GetMessageIndex(i), row.indices[i]) << i;
        // When the slot takes value 0, the object moves up to value 1.
        const unsigned long objectAt = row.slotValue >= 0 ? 1 : 0;
        if (row.slotValue >= 0)
        {
            EXPECT_EQ(posted->GetMessageValue(0).ValueAsInt(), row.slotValue);
        }
        EXPECT_EQ(posted->GetMessageValue(objectAt).ValueAsObject(), object);
        EXPECT_TRUE(object->IsKindOfClass(row.objectClass()));
        EXPECT_FALSE(port->SynthQueue().PopObject(posted)) << "one message";
        Manager().DoClear();
    }

    // A modulator: all indices -1, then its column (slot + 5) to both sides.
    VObjectRef<UndoObject> entry;
    // This call only builds the entry. Recording would set its port, so the test has to set it
    // before firing.
    Allocator().GetModulationUndo(entry, SString("m"), 4);
    ASSERT_TRUE(entry);
    entry->SetPort(port);
    entry->Process();
    VObjectRef<VMessaging::Message> posted;
    ASSERT_TRUE(port->SynthQueue().PopObject(posted));
    EXPECT_EQ(posted->GetMessageType(), MT::e_setModulationSource);
    for (unsigned long i = 0; i < 6; ++i) EXPECT_EQ(posted->GetMessageIndex(i), -1);
    EXPECT_EQ(posted->GetMessageValue(0).ValueAsInt(), 4);
    ASSERT_NE(posted->GetMessageValue(1).ValueAsObject(), nullptr);
    EXPECT_TRUE(posted->GetMessageValue(1).ValueAsObject()->IsKindOfClass(Modulator::TheClass()));
    // The modulator is taken out of the message before the variable is reused for the next one.
    posted->SetMessageValue(1, VFoundation::VValue());
    ASSERT_TRUE(port->SynthQueue().PopObject(posted));
    EXPECT_EQ(posted->GetMessageType(), MT::e_quellixSourceChanged);
    // Slot 4 gives column 4 + 5 = 9, and the editor's notice below must carry the same number.
    EXPECT_EQ(posted->GetMessageValue(0).ValueAsInt(), 9);
    const RoadRecorder& taken = Take();
    const SeenMessage* notice = taken.notices.Find(MT::e_quellixSourceChanged);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->value[0], 9.0);

    // An empty slot is put back empty.
    Allocator().GetModulationUndo(entry, SString("m"), 7);
    entry->SetPort(port);
    entry->Process();
    // Slot 7 was never filled in this test, so the entry has no object to install and posts a
    // clear message instead.
    ASSERT_TRUE(port->SynthQueue().PopObject(posted));
    EXPECT_EQ(posted->GetMessageType(), MT::e_clearModulationSource);
    EXPECT_EQ(posted->GetMessageValue(0).ValueAsInt(), 7);
}

TEST_F(UndoRoadTest, AModulatorSnapshotReplacesTheSlotsSourceOnUndo)
{
    m_torva->SetModulator(2, Modulator::AllocateModulator(Modulator::kLFO));
    ASSERT_TRUE(Allocator().CreateModulationParameterUndo(2, 1, Defines::QuellixSources(0)));
    const float old = m_torva->GetModulator(2)->GetParameter(1, 0);
    // The values are slot 2, parameter 1, source 0 and the new amount, which is why the later
    // reads use GetParameter(1, 0).
    Post<VMessaging::TMessage<1, 4>>(MT::e_setModulationSourceParameter, {}, {2, 1, 0, 0.875f});
    Drain();
    EditorSide();
    ASSERT_FLOAT_EQ(m_torva->GetModulator(2)->GetParameter(1, 0), 0.875f);
    Undo();
    EXPECT_FLOAT_EQ(m_torva->GetModulator(2)->GetParameter(1, 0), old);
    Redo();
    EXPECT_FLOAT_EQ(m_torva->GetModulator(2)->GetParameter(1, 0), 0.875f);

    // A whole source replaced, then put back by its snapshot.
    ASSERT_TRUE(m_torva->GetModulator(2));
    VObjectRef<UndoObject> entry;
    // Built and recorded in two steps, while the slot still holds the source with 0.875 left by
    // the redo above.
    Allocator().GetModulationUndo(entry, SString("Removed source"), 2);
    ASSERT_TRUE(Manager().AddUndoObject(entry));
    Apply(MT::e_clearModulationSource, {}, 2);
    EditorSide();
    ASSERT_FALSE(m_torva->GetModulator(2));
    Undo();
    ASSERT_TRUE(m_torva->GetModulator(2));
    EXPECT_EQ(m_torva->GetModulator(2)->GetModulationType(), Modulator::kLFO);
    EXPECT_FLOAT_EQ(m_torva->GetModulator(2)->GetParameter(1, 0), 0.875f);
    // The inverse was built while the slot was empty, so redoing empties it again.
    Redo();
    EXPECT_FALSE(m_torva->GetModulator(2));
}

TEST_F(UndoRoadTest, ASliceAnalysisGoesBackOnTheEditorSideAndNotOnceItsFileIsGone)
{
    const std::string path = LayerTest::MakeSine("Loop.wav", "4000s");
    AudioFileManager& files = *m_torva->GetAudioFileManager();
    VObjectRef<AudioFile> file = files.LoadSample(SString(path));
    ASSERT_TRUE(file);
    file->SetUserSliceAnalysis(VFoundation::MakeRef<SliceAnalysis>());
    file->GetUserSliceAnalysis()->AddSlice(100, false, true);
    file->GetRegion().SetStartSample(10);
    // The entry keeps one slice and start sample 10. The edits that follow make it two slices and
    // 500.
    ASSERT_TRUE(Allocator().CreateSliceAnalysisUndo(SString("Added slice"), file));
    file->GetUserSliceAnalysis()->AddSlice(2000, false, true);
    file->GetRegion().SetStartSample(500);

    Take();
    // DoUndo is called directly so that the queue can be inspected before anything drains it. The
    // analysis is already back when the call returns, without help from the audio side.
    Manager().DoUndo();
    EXPECT_EQ(file->GetUserSliceAnalysis()->GetNumberOfSlices(), 1u);
    EXPECT_EQ(file->GetRegion().GetStartSample(), 10u);
    VObjectRef<VMessaging::Message> posted;
    ASSERT_TRUE(m_torva->GetMessagePort()->SynthQueue().PopObject(posted));
    EXPECT_EQ(posted->GetMessageType(), MT::e_undoRedoCheckpoint) << "nothing else crosses";
    // The checkpoint goes back into the queue so that it can be answered. Otherwise the manager
    // would keep waiting and the redo below would do nothing.
    m_torva->GetMessagePort()->SynthQueue().PushObject(posted);
    Drain();
    EditorSide();
    EXPECT_NE(m_recorder.notices.Find(MT::e_notifySlicePanelAnalysisChanged), nullptr);
    // The redo entry holds the analysis as it was before the undo.
    Redo();
    EXPECT_EQ(file->GetUserSliceAnalysis()->GetNumberOfSlices(), 2u);
    EXPECT_EQ(file->GetRegion().GetStartSample(), 500u);

    ASSERT_TRUE(Allocator().CreateSliceAnalysisUndo(SString("Moved slice"), file));
    // This reference keeps the analysis alive for the last check after the file itself is gone.
    VObjectRef<SliceAnalysis> shown = file->GetUserSliceAnalysis();
    // The test's own reference must go first, or the file would still count as used. The empty
    // cache below shows that the undo entry does not keep the file loaded either.
    file.reset();
    std::filesystem::remove(path);
    files.UnloadUnusedFiles();
    ASSERT_EQ(files.GetNumberOfCachedFiles(), 0u);
    Manager().DoUndo();
    ASSERT_TRUE(m_torva->GetMessagePort()->SynthQueue().PopObject(posted));
    EXPECT_EQ(posted->GetMessageType(), MT::e_undoRedoCheckpoint) << "the checkpoint still goes";
    EXPECT_EQ(shown->GetNumberOfSlices(), 2u);
}

// Thousands of entries recorded, fired and dropped leave every pool as full
// as it began: dropped entries hand their messages back.
TEST_F(UndoRoadTest, PoolsAreWholeAfterTenThousandEntries)
{
    Torva::Port* port = m_torva->GetMessagePort();
    // The counts at the start are the baseline, so messages already in use then do not matter.
    const int32_t main = Pooled();
    const int32_t fx = port->Pool(VMessaging::TMessage<4, 4>::TheClass())->availableCount.load();
    for (int i = 0; i < 10000; ++i)
    {
        const int engine = i % 8;
        switch (i % 5)
        {
        case 0: Allocator().CreateEngineParameterUndo(engine, Engine::Pan, Defines::QuellixSources(0)); break;
        case 1: Allocator().CreatePadSettingUndo(engine, i % 64, MT::e_mutePad); break;
        case 2: Allocator().CreateEffectParameterUndo(SString("fx"), engine, -1, -1, 0, 0, Defines::QuellixSources(0)); break;
        case 3: Allocator().CreateEngineSendUndo(engine, 1, Defines::QuellixSources(0)); break;
        default: Allocator().CreatePadUndo(SString("pad"), engine, i % 64); break;
        }
        // Steps ending in 9 always fall in the default case, so the undo fires the pad snapshot
        // just recorded.
        if (i % 10 == 9) Undo();
        // Every such step also ends in 9, so the redo directly follows an undo. That matters
        // because the next recorded entry would empty the redo stack.
        if (i % 40 == 39) Redo();
        if (i % 997 == 0) Manager().DoClear();
        if (i % 3001 == 0) Manager().DoForceClear();
    }
    // Entries still on the stacks hold messages, and others may be waiting in the queues. All of
    // them must be back before the pools are counted.
    Manager().DoForceClear();
    Drain();
    EditorSide();
    EXPECT_EQ(Pooled(), main);
    EXPECT_EQ(port->Pool(VMessaging::TMessage<4, 4>::TheClass())->availableCount.load(), fx);
}

// The editor thread and a loading job call the manager at once, while a
// third thread plays the audio side: the manager's own lock keeps them apart.
TEST_F(UndoRoadTest, TheEditorAndALoadingJobShareTheManager)
{
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        while (!stop.load())
        {
            m_torva->ProcessMessages();
            std::this_thread::yield();
        }
    });
    std::thread loader([&] {
        for (int i = 0; i < 300; ++i)
        {
            Allocator().CreatePadSettingUndo(1, i % 64, MT::e_soloPad);
            // The result is not used; the call is there to read the stack while the other thread
            // changes it.
            Manager().GetNumUndoSteps();
            if (i % 50 == 0) Manager().DoAddClearMarker();
            // At step 0 the marker is set and used at once. At step 70 the clearing uses the one
            // set at step 50, dropping what was recorded since.
            if (i % 70 == 0) Manager().DoClearToMarker();
        }
    });
    for (int i = 0; i < 300; ++i)
    {
        Allocator().CreateEngineSettingUndo(0, MT::e_muteEngine);
        // Only this thread fires entries, so a ready manager cannot start waiting between the
        // check and the call.
        if (Manager().IsReady()) Manager().DoUndo();
        Manager().GetUndoDescription(0);
        // Lets the editor side take in the checkpoint's answer, without which no later pass could
        // undo again.
        EditorSide();
    }
    loader.join();
    stop = true;
    // The audio thread must have ended before this thread drains, so that two threads never play
    // the audio side at once.
    audio.join();
    Drain();
    EditorSide();
    // The last checkpoint may still have been under way when the audio thread stopped; the drain
    // and the editor pass above bring its answer home.
    EXPECT_TRUE(Manager().IsReady());
    // The stack holds one less than the setting, so a setting of 20 allows 19 entries, however the
    // two threads' calls interleaved.
    EXPECT_LE(Manager().GetNumUndoSteps(), Manager().GetMaxUndoSteps() - 1);
}

} // namespace
