// Preset loads through the real "Alloc server": the whole state restored
// with the audio side held and given back through the job's own drain, its
// failures, the recent list and the loading panel; and the older product's
// presets, imported as one run of messages only once the file has been read.
#include "AllocationTestSupport.h"

#include "AnalyticsHitRecorder.h"
#include "BindingMap.h"
#include "BindingTestSupport.h"
#include "Convertor.h"
#include "Defines.h"
#include "Engine.h"
#include "FileDialog.h"
#include "ImportPanel.h"
#include "MasterChannel.h"
#include "SceneManager.h"
#include "SceneUpdateMessage.h"
#include "ScriptedDialogs.h"
#include "SongSequencer.h"
#include "SynthEditorBase.h"
#include "TimeInfo.h"
#include "UndoAllocator.h"
#include "VRegistry.h"
#include "VThread.h"
#include "VexoFileImporter.h"

#include <algorithm>
#include <fstream>

namespace AllocTest {
namespace {

namespace fs = std::filesystem;
using Dialogs = VCtrl::ScriptedDialogs;

// What the audio side handled, in order, and on which thread; fixed room,
// so the audio thread neither allocates nor frees here.
class SynthRecorder : public VMessaging::IMessageHandler
{
public:
    // One handled message: its type, its first index and the id of the thread that handled it.
    struct Entry
    {
        uint32_t type;
        int32_t index;
        void* thread;
    };
    // Once this many messages are recorded, later ones are dropped and the earliest stay.
    static constexpr int kRoom = 4096;

    // The count is read and then stored in two steps, so this relies on messages being handled by
    // one thread at a time, whichever thread that is. Two at once would write to the same place.
    void HandleMessage(VMessaging::Message* message) override
    {
        const int n = m_count.load(std::memory_order_relaxed);
        if (n >= kRoom) return;
        m_types[n].store(message->GetMessageType(), std::memory_order_relaxed);
        m_indices[n].store(message->GetMessageIndex(0), std::memory_order_relaxed);
        m_threads[n].store(VFoundation::VThread::GetCurrentThreadID(), std::memory_order_relaxed);
        // Stored last and with release order: a reader that loads the count with acquire order
        // sees every entry below it completely written.
        m_count.store(n + 1, std::memory_order_release);
    }
    // Only the types listed, in handling order.
    std::vector<Entry> Of(std::initializer_list<uint32_t> wanted) const
    {
        // The wanted list is walked for each entry, so a type listed twice would be reported
        // twice.
        std::vector<Entry> out;
        const int n = m_count.load(std::memory_order_acquire);
        for (int i = 0; i < n; ++i)
        {
            const Entry entry{m_types[i].load(std::memory_order_relaxed), m_indices[i].load(std::memory_order_relaxed),
                              m_threads[i].load(std::memory_order_relaxed)};
            for (uint32_t type : wanted)
                if (entry.type == type) out.push_back(entry);
        }
        return out;
    }
    std::vector<Entry> All() const
    {
        // A snapshot: messages handled after the count was read are left for the next call.
        std::vector<Entry> out;
        const int n = m_count.load(std::memory_order_acquire);
        for (int i = 0; i < n; ++i)
            out.push_back({m_types[i].load(std::memory_order_relaxed), m_indices[i].load(std::memory_order_relaxed),
                           m_threads[i].load(std::memory_order_relaxed)});
        return out;
    }

private:
    // Parallel arrays: the same position in all three describes one message. They are part of the
    // object, so recording needs no memory of its own.
    std::array<std::atomic<uint32_t>, kRoom> m_types{};
    std::array<std::atomic<int32_t>, kRoom> m_indices{};
    std::array<std::atomic<void*>, kRoom> m_threads{};
    std::atomic<int> m_count{0};
};

class PresetLoads : public HubTest
{
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        // A skip in the base class only leaves the base's SetUp, so it has to be checked here
        // before the instrument is used.
        if (IsSkipped()) return;
        TorvaTest::ClearRecordedHits();
        // The preference store outlives the instrument: each test starts
        // with an empty recent list.
        Hub().GetRecentPresetList().Clear();
        // The list is emptied in memory and then saved, so both copies start empty. Otherwise
        // StoredRecent would still find the paths of the test before.
        VFoundation::VRegistry store{SString(Defines::kRegistryRoot)};
        Hub().GetRecentPresetList().SaveToRegistry(SString(AllocationManager::kRecentPresetsKey), store);
        // Before any audio runs: the handler lists are the audio side's.
        Torva::Port* port = m_torva->GetMessagePort();
        // Handlers are registered for a message class, and the recorded messages come in two
        // classes, so the recorder is entered for both.
        port->RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), &m_synth, port->SynthHandlers());
        port->RegisterHandler(SceneUpdateMessage::TheClass(), &m_synth, port->SynthHandlers());
        fs::create_directories(TestTools::TempPath("Presets"));
    }

    std::string PresetPath(const std::string& name) { return TestTools::TempPath("Presets/" + name); }
    // The instrument's state as a preset file. Before the audio runs.
    std::string SavePreset(const std::string& name)
    {
        const std::string path = PresetPath(name);
        EXPECT_TRUE(m_torva->Serialize(SString(path.c_str()), false, false));
        return path;
    }
    // Engine 0 is passed, but a preset restores the whole instrument.
    void Load(const std::string& path)
    {
        Hub().DoLoadFile(VString(path.c_str()), 0, -1, -1, -1, false, true, false, false);
    }
    // Unsaved edits: two undo entries and the modified flag, the save
    // question answered "Don't Save".
    void Edit(const char* padName)
    {
        // The two undo calls make two steps, a number the tests can tell from none and from a
        // single new one. Each call also queues one answer for the save question, so it is made
        // once for each load that may ask.
        PadAt(0, 3).SetName(VFoundation::VFixedString<64>(padName));
        m_torva->GetUndoAllocator()->CreatePadUndo(SString("Edit"), 0, 3);
        m_torva->GetUndoAllocator()->CreatePadUndo(SString("Edit"), 0, 3);
        m_torva->SetNeedsSave(true);
        m_dialogs.QueueAnswer(2);
    }
    // The recent list as the preference store holds it.
    std::vector<std::string> StoredRecent()
    {
        // Opens a store of its own and does not ask the hub, so it shows what was really saved.
        // The five entries lie under the key with 0 to 4 added. A missing one reads as the empty
        // default and is left out, which makes the list shorter instead of padding it.
        VFoundation::VRegistry store{SString(Defines::kRegistryRoot)};
        std::vector<std::string> out;
        for (int i = 0; i < 5; ++i)
        {
            const SString item = store.ReadStringForKey(
                SString((std::string(AllocationManager::kRecentPresetsKey) + std::to_string(i)).c_str()), SString());
            if (!item.IsEmpty()) out.push_back(item.StdString());
        }
        return out;
    }
    std::vector<std::string> HubRecent()
    {
        // The list in memory, newest first, to set beside the stored one.
        std::vector<std::string> out;
        const VCtrl::RecentItemList<VFoundation::SString, 5>& list = Hub().GetRecentPresetList();
        for (int i = 0; i < list.GetNumberOfItems(); ++i) out.push_back(list.GetItem(i).StdString());
        return out;
    }
    std::vector<std::string> AlertTexts() const
    {
        std::vector<std::string> out;
        for (const auto& call : m_dialogs.Calls(Dialogs::Kind::Alert)) out.push_back(call.text);
        return out;
    }
    int Hits(const std::string& label)
    {
        // The value is part of the test: a hit with the right label but a value other than -1
        // counts as missing.
        int n = 0;
        for (const auto& hit : TorvaTest::RecordedHits())
            n += hit.category == "data.open" && hit.label == label && hit.value == -1 ? 1 : 0;
        return n;
    }
    SynthEditorBase& EditorBase() { return *m_torva->GetSynthEditorBase(); }
    // The import panels on the editor's dialog layer.
    std::vector<VObjectRef<VCtrl::Ctrl>> ShownPanels()
    {
        // The references keep the panels alive even if they leave the overlay while the caller
        // still looks at them.
        std::vector<VObjectRef<VCtrl::Ctrl>> panels;
        EditorBase().GetDialogOverlay()->GetChildrenWithClass(ImportPanel::TheClass(), panels, true);
        return panels;
    }
    VCtrl::Ctrl* ShownBar()
    {
        // Null without an overlay or without a bar in it, so it can be polled while panels come
        // and go.
        VCtrl::CtrlPanel* overlay = EditorBase().GetDialogOverlay();
        return overlay ? overlay->GetChildWithName(ImportPanel::kProgressBarName, true) : nullptr;
    }
    // The audio side is free again: flag down, token back.
    void ExpectAudioReleased()
    {
        EXPECT_FALSE(m_torva->IsSynthThreadLocked());
        EXPECT_FALSE(m_torva->IsAudioSideHeld());
        // Being able to take the token shows that nobody holds it. It goes back at once, since the
        // next load needs it.
        EXPECT_TRUE(m_torva->TryTakeHoldToken());
        m_torva->GiveBackHoldToken();
    }

    Dialogs m_dialogs;
    SynthRecorder m_synth;
};

TEST_F(PresetLoads, ThePresetLandsWhileTheAudioSideIsHeldAndTheJobsOwnDrainGivesItBack)
{
    // Names are set, saved and then changed again, so the saved ones can come back only from the
    // file.
    PadAt(0, 3).SetName(VFoundation::VFixedString<64>("Saved Kick"));
    m_torva->GetEngine(2)->SetKitName(VFoundation::VFixedString<64>("Saved Kit"));
    const std::string path = SavePreset("Night.torva");
    m_torva->GetEngine(2)->SetKitName(VFoundation::VFixedString<64>(""));
    Edit("Edited");
    ASSERT_EQ(UndoSteps(), 2);
    StartAudio();
    Load(path);
    // The panel covers the editor at once; nobody can cancel a restore.
    ASSERT_TRUE(EditorBase().IsDialogControlVisible());
    // The button is still in the panel's tree; what is checked is that the user cannot press it.
    VCtrl::Ctrl* cancel = EditorBase().GetDialogOverlay()->GetChildWithName(ImportPanel::kCancelName, true);
    ASSERT_NE(cancel, nullptr);
    EXPECT_FALSE(cancel->IsUserEnabled());
    ASSERT_TRUE(Settle());

    EXPECT_EQ(PadName(0, 3), "Saved Kick");
    EXPECT_STREQ(m_torva->GetEngine(2)->GetKitName().CString(), "Saved Kit");
    // The two steps made by Edit belong to the state that was replaced; undo and redo are both
    // empty now.
    EXPECT_EQ(UndoSteps(), 0);
    EXPECT_EQ(m_torva->GetUndoManager()->GetNumRedoSteps(), 0);
    EXPECT_FALSE(m_torva->NeedsSave());
    // The modified flag was set, so the question comes up, and it comes up once.
    ASSERT_EQ(m_dialogs.Calls(Dialogs::Kind::Question).size(), 1u);
    EXPECT_EQ(m_dialogs.Calls(Dialogs::Kind::Question)[0].text, AllocationManager::kSaveQuestionText);
    EXPECT_TRUE(AlertTexts().empty());

    // The audio thread took the lock; from there up to the unlock only the
    // job's thread handled anything, and it handled the unlock itself.
    const std::vector<SynthRecorder::Entry> handled = m_synth.All();
    // The first lock is found, and the search for the unlock starts from there, so an unlock from
    // earlier on could not be taken for its partner.
    const auto lock = std::find_if(handled.begin(), handled.end(),
                                   [](const auto& e) { return e.type == MT::e_lockSynthThread; });
    ASSERT_NE(lock, handled.end());
    const auto unlock = std::find_if(lock, handled.end(),
                                     [](const auto& e) { return e.type == MT::e_unlockSynthThread; });
    ASSERT_NE(unlock, handled.end());
    // Three threads are told apart: this one, which runs the editor's ticks, the audio thread and
    // the job's own. The lock must be on the second and the unlock on the third.
    void* const self = VFoundation::VThread::GetCurrentThreadID();
    EXPECT_NE(lock->thread, self) << "answered by the audio block, not the fallback drain";
    EXPECT_NE(unlock->thread, lock->thread);
    EXPECT_NE(unlock->thread, self);
    // A distance of more than 1 means at least one message was handled between the two.
    ASSERT_GT(unlock - lock, 1) << "the restore's own panic runs while held";
    // Runs from the message after the lock up to and including the unlock, so a single message
    // handled by the audio thread during the hold would fail here.
    for (auto e = lock + 1; e <= unlock; ++e) EXPECT_EQ(e->thread, unlock->thread) << e->type;
    EXPECT_EQ(m_torva->Count(MT::e_lockSynthThread), 1);
    EXPECT_EQ(m_torva->Count(MT::e_unlockSynthThread), 1);
    ExpectAudioReleased();

    EXPECT_EQ(m_editor.Count(MT::e_removeDialog), 1);
    EXPECT_FALSE(EditorBase().IsDialogControlVisible());
    EXPECT_GE(m_editor.Count(MT::e_updateAll), 1);
    EXPECT_GE(m_editor.Count(MT::e_updatePresetLoaded), 1);
    EXPECT_EQ(m_editor.Count(MT::e_runFindFile), 0) << "no sample was missing";
    ASSERT_FALSE(m_editor.Progress().empty());
    // 1.5 is the value that ends a load's row; it lies beyond the 1.0 of a full bar.
    EXPECT_EQ(m_editor.Progress().back(), 1.5f);
    EXPECT_EQ(Hits("preset"), 1);
    EXPECT_EQ(HubRecent(), std::vector<std::string>{path});
    EXPECT_EQ(StoredRecent(), std::vector<std::string>{path});
}

TEST_F(PresetLoads, TheImportPanelFromItsSkinShowsTheLoadWithoutCancelUntilItEnds)
{
    const std::string path = SavePreset("Panel.torva");
    // The editor busy in a call of its own keeps the restore waiting while
    // the bar moves; no audio, so the editor's fallback drain answers.
    std::unique_lock<std::recursive_mutex> busy(m_torva->EditorMutex());
    // The mutex is held by this thread, the one that ticks the editor, and it is the job that has
    // to wait for it.
    Load(path);
    ASSERT_TRUE(EditorBase().IsDialogControlVisible());
    // The panel is fetched while it is shown; the search goes through the overlay, which no longer
    // has it at the end.
    const std::vector<VObjectRef<VCtrl::Ctrl>> panels = ShownPanels();
    ASSERT_EQ(panels.size(), 1u);
    // Held on to: the panel leaves the overlay when the load ends.
    const VObjectRef<ImportPanel> panel = VFoundation::VObjectRefCast<ImportPanel>(panels[0]);
    ASSERT_TRUE(panel && panel->GetLabel() && panel->GetProgressBar()) << "the skin's children";
    EXPECT_EQ(panel->GetLabel()->StringValue().StdString(), "Loading preset");
    // The skin does provide the button. The load hides and disables it, so both are checked.
    ASSERT_NE(panel->GetCancelButton(), nullptr);
    EXPECT_FALSE(panel->GetCancelButton()->IsVisible());
    EXPECT_FALSE(panel->GetCancelButton()->IsEnabled());

    std::vector<float> shown;
    // With the restore waiting, the bar can move only by its simulated progress. Reaching 0.2
    // shows that it does.
    ASSERT_TRUE(TickUntil([&] {
        shown.push_back(panel->GetProgressBar()->GetValue());
        return shown.back() >= 0.2f;
    }));
    busy.unlock();
    ASSERT_TRUE(TickUntil([&] {
        shown.push_back(panel->GetProgressBar()->GetValue());
        // The loop ends only when the job is gone and the dialog has left too. The samples go on
        // until then, so the last one is the value the bar had at the end.
        VFoundation::VJobServer* server = Hub().GetJobServer();
        return server && server->CountJobs() == 0 && !EditorBase().IsDialogControlVisible();
    }));
    // All samples from both loops lie in one list, so a jump backwards when the real progress
    // takes over would break the order.
    EXPECT_EQ(shown.front(), 0.0f);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << "the bar only moves on";
    EXPECT_EQ(shown.back(), 1.0f) << "full before it goes, not held at the simulation's 0.85";
    EXPECT_EQ(panel->GetParent(), nullptr) << "gone with the load";
}

TEST_F(PresetLoads, TheRecentListPutsTheNewestFirstOnceAndKeepsFive)
{
    const std::string saved = SavePreset("Base.torva");
    std::vector<std::string> paths;
    // Six names for a list of five. The files are copies of one preset, because entries are told
    // apart by path and not by content.
    for (const char* name : {"A", "B", "C", "D", "E", "F"})
    {
        paths.push_back(PresetPath(std::string(name) + ".torva"));
        fs::copy_file(saved, paths.back(), fs::copy_options::overwrite_existing);
    }
    StartAudio();
    for (const std::string& path : paths)
    {
        Load(path);
        ASSERT_TRUE(Settle()) << path;
    }
    // C is still in the list at this point, in fourth place.
    Load(paths[2]);
    ASSERT_TRUE(Settle());
    // After the six loads the list is F, E, D, C, B, and A has dropped out. Loading C again moves
    // it to the front and adds no second entry: C, F, E, D, B.
    const std::vector<std::string> expected = {paths[2], paths[5], paths[4], paths[3], paths[1]};
    EXPECT_EQ(HubRecent(), expected);
    EXPECT_EQ(StoredRecent(), expected);
    // Six first loads and the repeated one: usage counts loads, not different files.
    EXPECT_EQ(Hits("preset"), 7);
}

TEST_F(PresetLoads, MissingSamplesStartTheSearchOnceAfterTheLoad)
{
    const std::string sample = Sound("Gone.wav", 600, "Samples");
    // Two layers in different engines use the same sample, so two places will miss it while the
    // search must start once.
    PutLayer(0, 5, 0, Loaded(sample));
    PutLayer(1, 7, 2, Loaded(sample));
    const std::string path = SavePreset("Lost.torva");
    // The layers are emptied after saving. The preset keeps the path while the instrument gives up
    // the file, which can then be deleted.
    PutLayer(0, 5, 0, {});
    PutLayer(1, 7, 2, {});
    m_torva->GetMessagePort()->ProcessEditorMessages();
    m_torva->RunEditorTick(); // the cache lets go of the file nothing holds
    fs::remove(sample);
    StartAudio();
    Load(path);
    ASSERT_TRUE(Settle());
    // A missing sample does not make the load fail: the search starts, the requests are there and
    // the preset still counts as loaded.
    EXPECT_EQ(m_editor.Count(MT::e_runFindFile), 1);
    EXPECT_FALSE(Files().GetAudioFileRequests().empty());
    EXPECT_EQ(Hits("preset"), 1);
}

TEST_F(PresetLoads, TheShownDialogsProgressBarFollowsTheLoad)
{
    const std::string path = SavePreset("Bar.torva");
    // The first pass starts with no dialog, the second with one already on show.
    for (const bool dialogShown : {false, true})
    {
        SCOPED_TRACE(dialogShown);
        VObjectRef<ImportPanel> other;
        if (dialogShown)
        {
            // A panel that belongs to no load, put up as if something else were busy.
            other = VFoundation::MakeRef<ImportPanel>(SString("Busy"));
            EditorBase().AddDialogControl(other.get(), true);
        }
        m_editor.notices.clear();
        // The editor busy in a call of its own keeps the restore waiting with
        // the bar already moving; no audio, so the editor's fallback drain
        // answers the lock.
        std::unique_lock<std::recursive_mutex> busy(m_torva->EditorMutex());
        Load(path);
        ASSERT_TRUE(EditorBase().IsDialogControlVisible());
        const std::vector<VObjectRef<VCtrl::Ctrl>> panels = ShownPanels();
        ASSERT_EQ(panels.size(), 1u);
        // In the first pass there is no other panel, so the one found must be new. In the second
        // it must be the very panel added above.
        EXPECT_EQ(panels[0].get() == other.get(), dialogShown) << "no second panel over a shown dialog";
        // The bar is looked up again at each tick, since it may not be there yet.
        ASSERT_TRUE(TickUntil([&] { return ShownBar() && ShownBar()->GetValue() >= 0.2f; }));
        // The bar must show the value of the latest notice, and while the restore waits that value
        // stays at or below 0.85.
        const std::vector<float> progress = m_editor.Progress();
        ASSERT_FALSE(progress.empty());
        EXPECT_FLOAT_EQ(ShownBar()->GetValue(), progress.back());
        EXPECT_LE(progress.back(), 0.85f);
        // Must come before Settle, because the job cannot end while this thread holds the mutex.
        busy.unlock();
        ASSERT_TRUE(Settle());
        EXPECT_EQ(m_editor.Progress().back(), 1.5f);
        // In the second pass this means that the end of the load also takes down the dialog that
        // was there before it.
        EXPECT_FALSE(EditorBase().IsDialogControlVisible());
        ExpectAudioReleased();
    }
}

TEST_F(PresetLoads, ALoadStartedDuringTheRestoreLetsThePresetLandSilently)
{
    PadAt(0, 3).SetName(VFoundation::VFixedString<64>("Saved Kick"));
    const std::string path = SavePreset("Busy.torva");
    Edit("Edited");
    // The job waits at the restore, held, while the editor is busy.
    std::unique_lock<std::recursive_mutex> busy(m_torva->EditorMutex());
    Load(path);
    // Waiting for the hold makes sure the second load arrives when the restore can no longer be
    // called off, not while the job is still asking for the lock.
    ASSERT_TRUE(TickUntil([&] { return m_torva->IsAudioSideHeld(); }));
    // A sample for engine 0, pad 0, layer 0, with a path that does not exist, so this load fails
    // by itself and adds nothing but its alert.
    Hub().DoLoadFile(VString(TestTools::TempPath("Drops/Missing.wav").c_str()), 0, 0, 0, -1, false, true, true, false);
    busy.unlock();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(PadName(0, 3), "Saved Kick");
    EXPECT_EQ(UndoSteps(), 0);
    ExpectAudioReleased();
    EXPECT_EQ(AlertTexts().size(), 1u) << "only the second load's own failure";
    // The failed second load still ends its row.
    bool missingEnded = false;
    // Both loads can send an ending value, so the notice is matched by path as well.
    for (const Notice& notice : m_editor.notices)
        missingEnded |= notice.type == MT::e_notifyFileLoadProgress && notice.value == 1.5f &&
                        notice.path == TestTools::TempPath("Drops/Missing.wav");
    EXPECT_TRUE(missingEnded);
    EXPECT_EQ(HubRecent(), std::vector<std::string>{path}) << "the preset is loaded all the same";
    EXPECT_FALSE(EditorBase().IsDialogControlVisible());
}

TEST_F(PresetLoads, WithNobodyAnsweringTheLockTheLoadFailsAndReleasesTheAudioSide)
{
    const std::string path = SavePreset("Stuck.torva");
    Edit("Edited");
    // No audio block, and no editor tick to stand in for one.
    const auto start = std::chrono::steady_clock::now();
    Load(path);
    VFoundation::VJobServer* server = Hub().GetJobServer();
    // Sleeps instead of ticking, because a tick would drain the messages and answer the lock. The
    // limit of ten seconds keeps a job that never ends from hanging the test.
    while (server->CountJobs() != 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The job has to wait out its time before it gives up; ending sooner would mean it never
    // really waited for an answer.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1375));
    // The lock message is still in the queue, unhandled.
    EXPECT_EQ(m_torva->Count(MT::e_lockSynthThread), 0);
    // One tick of the hub is enough to bring up the alert; it is checked before Settle lets
    // anything else run.
    Hub().ATC_Tick();
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{"Failed to load Stuck.torva\nThe reason for the failure was:\n"
                                                     "Failed to aquire control of the synth process thread"});
    // The lock and the unlock behind it go with the next drain.
    ASSERT_TRUE(Settle());
    // The lock is now handled late, after its load has failed. The unlock queued behind it lets
    // the audio side go again, so the hold does not outlast the load.
    EXPECT_TRUE(TickUntil([&] { return m_torva->Count(MT::e_unlockSynthThread) == 1; }));
    EXPECT_EQ(m_torva->Count(MT::e_lockSynthThread), 1);
    ExpectAudioReleased();
    EXPECT_FALSE(EditorBase().IsDialogControlVisible());
    // Name, undo steps and modified flag are those of Edit: nothing from the file got in.
    EXPECT_EQ(PadName(0, 3), "Edited");
    EXPECT_EQ(UndoSteps(), 2);
    EXPECT_TRUE(m_torva->NeedsSave());
    EXPECT_TRUE(HubRecent().empty());
    EXPECT_EQ(Hits("preset"), 0);
    EXPECT_EQ(AlertTexts().size(), 1u);
}

TEST_F(PresetLoads, AnUnreadablePresetAlertsOnceAndChangesNothing)
{
    const std::string garbage = PresetPath("Garbage.torva");
    // Cut off inside a tag, so the XML cannot be parsed.
    TestTools::WriteText(garbage, "<root><Engine0 ");
    const std::string old = PresetPath("Old.torva");
    // Well formed, but the StateVersion lies below what can be loaded, so it is refused for its
    // version alone.
    TestTools::WriteText(old, "<?xml version=\"1.0\" ?>\n<root StateVersion=\"1.5\">\n"
                              "<Engine name=\"Engine0\" KitName=\"Old\" />\n</root>\n");
    // Files that read as XML but hold no state: an empty tree, and a kit and
    // an engine file saved under a preset's name.
    const std::string empty = PresetPath("Empty.torva");
    TestTools::WriteText(empty, "<?xml version=\"1.0\" ?>\n<root/>\n");
    const std::string kit = PresetPath("Kit.torva");
    const std::string engine = PresetPath("Engine.torva");
    // Real files of the instrument itself, valid for their own kind, with only the name of a
    // preset.
    ASSERT_TRUE(m_torva->SerializeCurrentKit(SString(kit.c_str())));
    ASSERT_TRUE(m_torva->SerializeCurrentEngine(SString(engine.c_str())));
    const struct
    {
        const char* name;
        std::string path;
    } rows[] = {{"no such file", PresetPath("Missing.torva")}, {"not XML", garbage}, {"older than 2.0", old},
                {"an empty tree", empty},  {"a kit file", kit},   {"an engine file", engine}};
    StartAudio();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Every row needs its own edits, since the undo history is cleared at the end of the row.
        Edit("Edited");
        // The alerts are compared as a whole list, so those of the row before must go first.
        m_dialogs.ClearCalls();
        m_editor.notices.clear();
        Load(row.path);
        ASSERT_TRUE(Settle());
        // All six rows give this one text, without the file name and reason that the other load
        // failures show.
        EXPECT_EQ(AlertTexts(), std::vector<std::string>{"Unable to load the preset"});
        EXPECT_EQ(PadName(0, 3), "Edited");
        EXPECT_EQ(UndoSteps(), 2);
        EXPECT_TRUE(m_torva->NeedsSave());
        EXPECT_FALSE(EditorBase().IsDialogControlVisible());
        EXPECT_EQ(m_editor.Count(MT::e_removeDialog), 1);
        // The panel goes, but no completion is announced.
        EXPECT_FALSE(SawComplete());
        ExpectAudioReleased();
        // Without this the next Edit would bring the count to 4 where 2 is expected.
        m_torva->GetUndoManager()->DoClear();
    }
    EXPECT_TRUE(HubRecent().empty());
    EXPECT_TRUE(StoredRecent().empty());
    EXPECT_EQ(Hits("preset"), 0);
}

// --- the older product's presets

std::string WriteVexo(const std::string& path, const std::string& body, const std::string& attributes)
{
    // The body goes in as it is, so a caller can leave a tag open. The attributes land on the
    // root, where the importer looks for tempo, pitch and level.
    fs::create_directories(fs::path(path).parent_path());
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete when the path is returned.
    std::ofstream(path) << "<?xml version=\"1.0\" ?>\n<root " << attributes << ">\n" << body << "</root>\n";
    return path;
}

class VexoPresetLoads : public PresetLoads
{
protected:
    // A song playing its parts, a named scene, a binding, master settings
    // and undo history: what a broken file must leave alone.
    void Arrange()
    {
        // Everything here is set directly and not through messages, so it belongs before the audio
        // starts.
        m_torva->GetSongEditorDelegate()->SetActive(true);
        Scene verse;
        verse.SetUsed(true);
        verse.SetName("Verse");
        m_torva->GetSceneEditorDelegate()->UpdateScene(0, verse);
        auto binding = TorvaTest::MakeBinding("Engine 1", "Filter Cutoff", MT::e_setEngineParameter, {0});
        m_torva->GetBindingMap()->AddMIDICCBinding(0, 20, binding);
        // Neither value is one the import leaves behind: it ends with a gain of 0.5 and the
        // metronome off, so both outcomes can be told apart.
        m_torva->GetMasterChannel()->SetGain(0.3f);
        m_torva->GetTransportTimeInfo().SetMetronomeOn(true);
        PadAt(0, 3).SetName(VFoundation::VFixedString<64>("Kept"));
        m_torva->GetUndoAllocator()->CreatePadUndo(SString("Edit"), 0, 3);
    }
    // The song, scene, binding, master, pad and undo history of Arrange,
    // after a refused import that alerted once.
    void ExpectLeftAsArranged(const std::string& alert);
    size_t Bindings()
    {
        // Counts a copy of the bindings: 1 after Arrange, 0 once a reset has gone through.
        BindingMap::BindingVector all;
        m_torva->GetBindingMap()->CopyBindings(all);
        return all.size();
    }
};

TEST_F(VexoPresetLoads, TheImportPostsItsRunInOrderAndEndsWithTheSongOff)
{
    const std::string folder = TestTools::TempPath("Vexo");
    // Written next to the preset, because the layer names its sample by a bare file name that is
    // looked up in the preset's folder.
    Sound("snare.wav", 2000, "Vexo");
    // Engines count from 1 in this format, while pads, layers and scenes count from 0: Engine2
    // with Pad3 and Layer0 becomes engine 1, pad 3, layer 0.
    const std::string path = WriteVexo(folder + "/Show.VXO", R"(
<CEngine name="Engine2" Volume="0.25">
  <CPad name="Pad3"><CLayer name="Layer0" Path="snare.wav" EndSample="2000" /></CPad>
</CEngine>
<CEngine name="Engine5" Volume="0.5" />
<CScene name="Scene0" EngPatt1="5" />
)", "BPM=\"96\" MstrPtc=\"2\" MstrLvl=\"0.125\"");
    Arrange();
    // The host plays no audio: the editor's fallback drain applies the run.
    Load(path);
    ASSERT_TRUE(EditorBase().IsDialogControlVisible());
    ASSERT_EQ(ShownPanels().size(), 1u);
    // The reference is kept so that the bar can still be read after the panel has left the
    // overlay.
    const VObjectRef<ImportPanel> panel = VFoundation::VObjectRefCast<ImportPanel>(ShownPanels()[0]);
    ASSERT_TRUE(panel && panel->GetProgressBar());
    ASSERT_TRUE(Settle());
    // Settle covers the job, but the messages it posted may still be on their way. Turning the
    // song off is the last of the run, so once it is counted the rest has been handled.
    ASSERT_TRUE(TickUntil([&] { return m_torva->Count(MT::e_songSetActive) == 1; }));
    EXPECT_EQ(panel->GetProgressBar()->GetValue(), 1.0f) << "the bar ends full";

    std::vector<std::pair<uint32_t, int32_t>> run;
    // Other messages between these are ignored. The index is kept for the engine loads alone, to
    // show which engines were posted.
    for (const auto& e : m_synth.Of({MT::e_panic, MT::e_resetTorva, MT::e_toggleMetronome, MT::e_toggleQuantize,
                                     MT::e_setTempo, MT::e_setMasterChannelTune, MT::e_setMasterChannelGain,
                                     MT::e_loadEngine, MT::e_sceneReplaceScene, MT::e_songSetActive}))
        run.emplace_back(e.type, e.type == MT::e_loadEngine ? e.index : -1);
    // Engine2 and Engine5 arrive as indices 1 and 4, and no message is sent for engines the file
    // does not hold. The reset stands before the settings; after them it would wipe out what was
    // just imported.
    std::vector<std::pair<uint32_t, int32_t>> expected = {
        {MT::e_panic, -1},          {MT::e_resetTorva, -1},     {MT::e_toggleMetronome, -1},
        {MT::e_toggleQuantize, -1}, {MT::e_setTempo, -1},       {MT::e_setMasterChannelTune, -1},
        {MT::e_setMasterChannelGain, -1}, {MT::e_loadEngine, 1}, {MT::e_loadEngine, 4}};
    // The file has one scene, yet all 48 are replaced.
    for (int k = 0; k < 48; ++k) expected.emplace_back(MT::e_sceneReplaceScene, -1);
    expected.emplace_back(MT::e_songSetActive, -1);
    EXPECT_EQ(run, expected);

    // The job's own notices come in their order among the audio side's.
    const std::vector<uint32_t> notices =
        m_editor.Sequence({MT::e_removeDialog, MT::e_updateAll, MT::e_updatePresetLoaded});
    // Each search starts where the one before ended, so finding all three proves their order: the
    // dialog goes, then the full update, then the preset notice.
    const auto removal = std::find(notices.begin(), notices.end(), MT::e_removeDialog);
    ASSERT_NE(removal, notices.end());
    const auto all = std::find(removal, notices.end(), MT::e_updateAll);
    ASSERT_NE(all, notices.end());
    EXPECT_NE(std::find(all, notices.end(), MT::e_updatePresetLoaded), notices.end());
    EXPECT_EQ(m_editor.Count(MT::e_removeDialog), 1);
    EXPECT_FALSE(EditorBase().IsDialogControlVisible());

    // Arrange had turned the song on, so this is the work of the last message.
    EXPECT_FALSE(m_torva->GetSongEditorDelegate()->IsActive());
    // The file's level of 0.125 arrives as a gain of 0.5: it is converted, not copied.
    EXPECT_FLOAT_EQ(m_torva->GetMasterChannel()->GetGain(), 0.5f);
    EXPECT_FLOAT_EQ(m_torva->GetMasterChannel()->GetPitch(), Convertor::ConvertPitchToNormalisedValue(2.0));
    EXPECT_FALSE(m_torva->GetTimeInfo()->IsMetronomeOn());
    EXPECT_EQ(Bindings(), 0u) << "the reset";
    // Engine 0 would be Engine1 in the file, which has no such element, so its pad keeps the name
    // from Arrange even through the reset.
    EXPECT_EQ(PadName(0, 3), "Kept") << "engines the file does not hold stay";
    // The sample was found and its audio is there, not just the path.
    EXPECT_TRUE(m_torva->GetLayerPtr(1, 3, 0)->IsWaveformValid());
    EXPECT_TRUE(m_torva->GetSceneEditorDelegate()->GetScene(0).IsUsed());
    // EngPatt1 speaks of the first engine, index 0 here, and its pattern number 5 is taken over
    // unchanged.
    EXPECT_EQ(m_torva->GetSceneEditorDelegate()->GetScene(0).GetEngine(0)->GetPattern(), 5u);
    EXPECT_EQ(UndoSteps(), 0);
    EXPECT_EQ(m_torva->GetUndoManager()->GetNumRedoSteps(), 0);
    EXPECT_EQ(HubRecent(), std::vector<std::string>{path});
    EXPECT_EQ(StoredRecent(), std::vector<std::string>{path});
    EXPECT_EQ(Hits("vexo.preset"), 1);
    EXPECT_FALSE(SawComplete()) << "the import's completion announces nothing";
    EXPECT_TRUE(AlertTexts().empty());
}

TEST_F(VexoPresetLoads, ABrokenFileAlertsAndLeavesTheSongScenesBindingsAndMasterAsTheyWere)
{
    const std::string broken = WriteVexo(TestTools::TempPath("Vexo/Broken.VXO"), "<CEngine name=\"Engine1\" ", "");
    // Trees that read but hold neither an engine nor a scene of the older
    // product: empty, a native preset, and an older kit.
    const std::string empty = WriteVexo(TestTools::TempPath("Vexo/Empty.VXO"), "", "BPM=\"100\"");
    // Serialize writes into the folder that WriteVexo has made for the files above.
    const std::string native = TestTools::TempPath("Vexo/Native.VXO");
    ASSERT_TRUE(m_torva->Serialize(SString(native.c_str()), false, false));
    // The engine in this file has no number in its name, and so it does not count as one of a
    // preset's engines.
    const std::string kit =
        WriteVexo(TestTools::TempPath("Vexo/Kit.VXO"), "<CEngine name=\"Engine\"><CPad name=\"Pad1\"/></CEngine>\n", "");
    const std::string noContent = "Failed to restore vexo engine from XML";
    const struct
    {
        std::string path;
        std::string name;
        std::string reason;
    } rows[] = {{broken, "Broken.VXO", VexoFileImporter::kOpenError},
                {empty, "Empty.VXO", noContent},
                {native, "Native.VXO", noContent},
                {kit, "Kit.VXO", noContent}};
    // Once for all rows: a refused import must leave everything alone, so each row starts from the
    // same state and a change made by one row would also fail the rows after it.
    Arrange();
    StartAudio();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_dialogs.ClearCalls();
        m_editor.notices.clear();
        Load(row.path);
        ASSERT_TRUE(Settle());
        ExpectLeftAsArranged("Failed to load " + row.name + "\nThe reason for the failure was:\n" + row.reason);
    }
}

// Called after each row. It relies on the alerts and editor notices having been cleared just
// before the load, because it compares the whole list and counts from zero.
void VexoPresetLoads::ExpectLeftAsArranged(const std::string& alert)
{
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{alert});
    // These counts run from the start of the test, so not one message of an import may have been
    // posted by any row so far. The file is thus judged before the first message goes out.
    for (const uint32_t type : {MT::e_panic, MT::e_resetTorva, MT::e_toggleMetronome, MT::e_setTempo,
                                MT::e_loadEngine, MT::e_sceneReplaceScene, MT::e_songSetActive})
        EXPECT_EQ(m_torva->Count(type), 0) << type;
    EXPECT_TRUE(m_torva->GetSongEditorDelegate()->IsActive());
    EXPECT_STREQ(m_torva->GetSceneEditorDelegate()->GetScene(0).GetName().CString(), "Verse");
    EXPECT_EQ(Bindings(), 1u);
    EXPECT_FLOAT_EQ(m_torva->GetMasterChannel()->GetGain(), 0.3f);
    EXPECT_TRUE(m_torva->GetTimeInfo()->IsMetronomeOn());
    EXPECT_EQ(PadName(0, 3), "Kept");
    // The single step from Arrange is still there, where an import that went through would have
    // emptied the history.
    EXPECT_EQ(UndoSteps(), 1);
    // The loading panel had been put up all the same, and it has to come down exactly once.
    EXPECT_EQ(m_editor.Count(MT::e_removeDialog), 1);
    EXPECT_FALSE(EditorBase().IsDialogControlVisible());
    EXPECT_TRUE(HubRecent().empty());
    EXPECT_EQ(Hits("vexo.preset"), 0);
}

} // namespace
} // namespace AllocTest
