// The hub beside the other threads: many short jobs finish while the tick
// runs on a thread of its own, and each job's callback runs exactly once; a
// body reads the model only once the audio side has applied what was posted
// before it; the editor's fallback drain never meets a starting audio thread.
#include "AllocationTestSupport.h"

#include "IPathDelegate.h"
#include "ScriptedDialogs.h"

#include <map>
#include <mutex>

using namespace std::chrono_literals;

namespace AllocTest {
namespace {

// Counts the completed loads it is told about; the tick's thread calls it.
class CountingPaths : public IPathDelegate
{
public:
    void UpdatePath(const VString&, int) override { m_calls.fetch_add(1); }
    int Calls() const { return m_calls.load(); }

private:
    std::atomic<int> m_calls{0};
};

class HubThreads : public HubTest
{
protected:
    Torva::Port& Port() { return *m_torva->GetMessagePort(); }
    // Holds the synth lock for a while, as a block that runs late would: the
    // blocks meanwhile skip the queue, yet the host is plainly processing.
    void LateBlockFor(std::chrono::milliseconds length)
    {
        while (!m_torva->TryLockSynth()) std::this_thread::yield();
        std::this_thread::sleep_for(length);
        m_torva->UnlockSynth();
    }
    bool JobsDone(std::chrono::seconds limit = 30s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (Hub().GetJobServer()->CountJobs() != 0)
        {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    static float Pan(const Layer* layer) { return layer->GetLayerParameter(Layer::Pan, Defines::QuellixSources(0)); }

    VCtrl::ScriptedDialogs m_dialogs;
    CountingPaths m_paths;
};

TEST_F(HubThreads, AThousandShortJobsEachRunTheirCallbackOnceWhileTheTickRunsElsewhere)
{
    constexpr int kJobs = 1000;
    Hub().SetPathDelegate(&m_paths);
    StartAudio();
    std::atomic<bool> stop{false};
    std::thread tick([&] {
        while (!stop.load()) Hub().ATC_Tick();
    });
    // Half fail (a missing file: one alert each), half complete (an empty
    // list: one path notice each).
    for (int i = 0; i < kJobs; ++i)
        if (i % 2)
            Hub().DoLoadAudioFiles({}, false);
        else
            Hub().DoLoadFile(VString(TestTools::TempPath("Gone/" + std::to_string(i) + ".wav").c_str()), 0, 0, 0, -1,
                             false, false, true, false);
    VFoundation::VJobServer* server = Hub().GetJobServer();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while ((server->CountJobs() != 0 || m_paths.Calls() + static_cast<int>(m_dialogs.Calls().size()) < kJobs) &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    tick.join();
    Hub().ATC_Tick();

    EXPECT_EQ(m_paths.Calls(), kJobs / 2);
    std::map<std::string, int> alerts;
    for (const auto& call : m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert)) ++alerts[call.text];
    EXPECT_EQ(alerts.size(), static_cast<size_t>(kJobs / 2));
    for (const auto& [text, count] : alerts) EXPECT_EQ(count, 1) << text;
    Hub().SetPathDelegate(nullptr);
}

TEST_F(HubThreads, ALoadReadsTheSlotAsTheMessagePostedJustBeforeItLeftIt)
{
    PutLayer(0, 4, 0, {})->SetLayerParameter(Layer::Pan, 0.3f, Defines::QuellixSources(0));
    const std::string path = Sound("Kick.wav", 1500);
    StartAudio();
    std::thread late([this] { LateBlockFor(100ms); });
    std::this_thread::sleep_for(5ms);
    // A layer swapped in by message (a paste, an undo), then a file dropped on
    // it at once: the load must build on the swapped-in layer, not the old.
    auto swapped = VFoundation::MakeRef<Layer>(0u, 4u, 0u, m_torva, nullptr);
    swapped->SetLayerParameter(Layer::Pan, 0.7f, Defines::QuellixSources(0));
    ASSERT_TRUE(Port().PostAllocatableMessageToSynth(MT::e_setLayer, {0, 4, 0}, {VFoundation::VValue(swapped.get())},
                                                     VMessaging::TMessage<6, 3>::TheClass()));
    swapped.reset();
    Hub().DoLoadFile(VString(path.c_str()), 0, 4, 0, -1, false, false, true, false);
    late.join();
    ASSERT_TRUE(WaitForSynth(MT::e_setLayer, 2));
    ASSERT_TRUE(Settle());
    StopAudio();
    const Layer* layer = m_torva->GetLayerPtr(0, 4, 0);
    ASSERT_TRUE(layer && layer->GetAudioFilePtr());
    EXPECT_EQ(layer->GetAudioFilePtr()->GetPath().StdString(), path);
    EXPECT_FLOAT_EQ(Pan(layer), 0.7f) << "the settings of the layer swapped in just before";
    EXPECT_TRUE(m_dialogs.Calls().empty());
}

TEST_F(HubThreads, EachFileOfAListSeesThePadAsTheFilesBeforeItLeftIt)
{
    const std::string first = Sound("Low.wav", 900);
    const std::string second = Sound("High.wav", 700);
    StartAudio();
    std::thread late([this] { LateBlockFor(150ms); });
    std::this_thread::sleep_for(5ms);
    Hub().DoLoadAudioFiles({{SString(first), 0u, 6u, 0u}, {SString(second), 0u, 6u, 1u}}, false);
    late.join();
    ASSERT_TRUE(WaitForSynth(MT::e_setLayer, 2));
    ASSERT_TRUE(Settle());
    StopAudio();
    // The second file's undo snapshot is of the pad it changes: holding the first.
    VObjectRef<UndoObject> top;
    m_torva->GetUndoManager()->Peek(top);
    const auto* snapshot = dynamic_cast<const AllocationUndoObject*>(top.get());
    ASSERT_TRUE(snapshot);
    const auto* pad = dynamic_cast<const Pad*>(snapshot->GetObject().get());
    ASSERT_TRUE(pad) << "a pad snapshot";
    ASSERT_TRUE(pad->GetLayerPtr(0) && pad->GetLayerPtr(0)->GetAudioFilePtr()) << "the first file is in it";
    EXPECT_EQ(pad->GetLayerPtr(0)->GetAudioFilePtr()->GetPath().StdString(), first);
    EXPECT_EQ(PadName(0, 6), "P7 High");
    EXPECT_TRUE(m_dialogs.Calls().empty());
}

TEST_F(HubThreads, WhileAnotherHolderHasTheAudioSideAJobWaitsItsLimitOrItsKill)
{
    Hub().SetPathDelegate(&m_paths);
    StartAudio();
    ASSERT_TRUE(m_torva->TryTakeHoldToken());
    ASSERT_TRUE(Port().PostMessageToSynth(MT::e_lockSynthThread, {}, {}));
    ASSERT_TRUE(TickUntil([this] { return m_torva->IsAudioSideHeld(); }));
    // Posted behind the lock: nobody but the holder may handle it now.
    ASSERT_TRUE(Port().PostMessageToSynth(MT::e_bypassTrack, {0}, {VFoundation::VValue(VFoundation::SValue(false))}));

    Hub().DoLoadAudioFiles({}, false);
    std::this_thread::sleep_for(100ms);
    const auto killed = std::chrono::steady_clock::now();
    Hub().GetJobServer()->KillAllJobs();
    ASSERT_TRUE(JobsDone());
    EXPECT_LT(std::chrono::steady_clock::now() - killed, 500ms) << "a kill ends the wait";

    const auto queued = std::chrono::steady_clock::now();
    Hub().DoLoadAudioFiles({}, false);
    ASSERT_TRUE(JobsDone());
    const auto waited = std::chrono::steady_clock::now() - queued;
    EXPECT_GE(waited, AllocationManager::kSynthWaitLimit - 50ms);
    EXPECT_LT(waited, AllocationManager::kSynthWaitLimit + 3s);
    ASSERT_TRUE(TickUntil([this] { return m_paths.Calls() == 1; })) << "then it goes on";
    EXPECT_EQ(m_torva->Count(MT::e_bypassTrack), 0);

    ASSERT_TRUE(Port().PostMessageToSynth(MT::e_unlockSynthThread, {}, {}));
    m_torva->ProcessMessages(); // the holder's own drain
    m_torva->GiveBackHoldToken();
    EXPECT_TRUE(WaitForSynth(MT::e_bypassTrack, 1));
    Hub().SetPathDelegate(nullptr);
}

TEST_F(HubThreads, TheFallbackDrainNeverHandlesMessagesBesideAStartingAudioThread)
{
    // The host stops and starts its audio again and again while edits keep
    // coming and the editor ticks: between runs the watchdog drains, and the
    // first block of each run meets it.
    PutLayer(0, 0, 0, {});
    std::atomic<bool> stop{false};
    std::atomic<int> posted{0};
    std::thread ticks([&] {
        while (!stop.load()) EditorTick();
    });
    std::thread edits([&] {
        for (int i = 0; !stop.load(); ++i)
        {
            const float pan = static_cast<float>(i % 100) / 100.0f;
            if (Port().PostMessageToSynth(MT::e_setLayerParameter, {0, 0, 0},
                                          {VFoundation::VValue(VFoundation::SValue(static_cast<int>(Layer::Pan))),
                                           VFoundation::VValue(VFoundation::SValue(pan)),
                                           VFoundation::VValue(VFoundation::SValue(0))}))
                posted.fetch_add(1);
            // In bursts, so that a drain finds the queue empty now and then.
            if (i % 8 == 7) std::this_thread::sleep_for(200us);
        }
    });
    for (int run = 0; run < 20; ++run)
    {
        StartAudio();
        std::this_thread::sleep_for(10ms);
        StopAudio();
        std::this_thread::sleep_for(10ms);
    }
    stop = true;
    edits.join();
    ticks.join();
    ASSERT_GT(posted.load(), 0);
    ASSERT_TRUE(TickUntil([&] { return m_torva->Count(MT::e_setLayerParameter) >= posted.load(); }));
    EXPECT_EQ(m_torva->Count(MT::e_setLayerParameter), posted.load()) << "each edit handled once";
}

} // namespace
} // namespace AllocTest
