// The editor-side tick: its roads (the process-wide tick that the
// housekeeping threads drive with no window and the host's idle calls with
// one), the watchdog that drains edits while the host does not process, a
// load that completes with no test code ticking, and no tick after close.
#include "AllocationManager.h"
#include "AudioFileManager.h"
#include "CStaticTimer.h"
#include "Editor.h"
#include "Engine.h"
#include "Layer.h"
#include "LayerTestSupport.h"
#include "Pad.h"
#include "MemoryManager.h"
#include "PlatformHooks.h"
#include "SampleBlock.h"
#include "Sampler.h"
#include "ScopedRealtimeCheck.h"
#include "TorvaTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

using namespace std::chrono_literals;

class CountingHandler : public VMessaging::IMessageHandler
{
public:
    void HandleMessage(VMessaging::Message*) override { m_count.fetch_add(1, std::memory_order_relaxed); }
    int Count() const { return m_count.load(std::memory_order_relaxed); }

private:
    std::atomic<int> m_count{0};
};

template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit = 5000ms)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end)
    {
        if (condition()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return condition();
}

class EditorTick : public TorvaTest::InstrumentTest
{
};

TEST_F(EditorTick, WithNoWindowTheHousekeepingThreadTicksAndThePoolsRefill)
{
    Torva* torva = MakeInstrument();
    MemoryManager* memory = torva->GetMemoryManager();
    std::vector<VFoundation::VObjectRef<SampleBlock>> taken;
    {
        // Taken as the audio thread takes them.
        std::lock_guard<std::recursive_mutex> lock(torva->EditorMutex());
        while (memory->GetAvailableSampleBlocks() >= MemoryManager::kSampleBlockRefillBelow)
            taken.push_back(memory->PullSampleBlock());
    }
    EXPECT_TRUE(WaitFor([&] { return memory->GetAvailableSampleBlocks() == MemoryManager::kSampleBlockRefillBelow; }))
        << memory->GetAvailableSampleBlocks();
    EXPECT_GT(torva->GetEditor()->GetTickCount(), 0u);

    // An armed sampler may record from its next block on: the ticks keep its
    // whole pool from the first one below the reserve.
    {
        std::lock_guard<std::recursive_mutex> lock(torva->EditorMutex());
        torva->GetSampler()->ArmRecord(); // no block runs
        taken.push_back(memory->PullSampleBlock());
    }
    EXPECT_TRUE(WaitFor([&] { return memory->GetAvailableSampleBlocks() == MemoryManager::kSampleBlockPoolSize; }))
        << memory->GetAvailableSampleBlocks();
}

TEST_F(EditorTick, WithoutBlocksTheWatchdogDrainsEveryTwentyFirstTickAndABlockResetsIt)
{
    Torva* torva = MakeInstrument();
    int window = 0;
    m_host.Dispatch(effEditOpen, 0, 0, &window); // the housekeeping thread rests
    // A round that read no window before the open may still pump once.
    const uint64_t rounds = torva->GetEditor()->GetHousekeepingRounds();
    ASSERT_TRUE(WaitFor([&] { return torva->GetEditor()->GetHousekeepingRounds() >= rounds + 2; }));
    CountingHandler handler;
    Torva::Port* port = torva->GetMessagePort();
    {
        std::lock_guard<std::recursive_mutex> lock(torva->EditorMutex());
        torva->ProcessMessages(); // the set-up's mute and solo notices
        port->RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), &handler, port->SynthHandlers());
    }
    const auto tickWithAnEdit = [&] {
        {
            std::lock_guard<std::recursive_mutex> lock(torva->EditorMutex());
            EXPECT_TRUE(port->PostMessageToSynth(1, {0, -1, -1, -1, -1, -1}, {}));
        }
        m_host.Dispatch(effEditIdle);
    };
    // The housekeeping passes before the open counted too: start on a drain.
    for (int tick = 1; tick <= 21 && handler.Count() == 0; ++tick) tickWithAnEdit();
    ASSERT_GT(handler.Count(), 0) << "no drain in 21 ticks";
    const int base = handler.Count();
    for (int tick = 1; tick <= 20; ++tick) tickWithAnEdit();
    EXPECT_EQ(handler.Count(), base);
    tickWithAnEdit();
    EXPECT_EQ(handler.Count(), base + 21) << "the 21st tick drains the queue";
    for (int tick = 1; tick <= 20; ++tick) tickWithAnEdit();
    EXPECT_EQ(handler.Count(), base + 21);
    tickWithAnEdit();
    EXPECT_EQ(handler.Count(), base + 42) << "and every 21st after";

    for (int tick = 1; tick <= 10; ++tick) tickWithAnEdit();
    m_host.Start(44100.0f, 64);
    {
        TorvaTest::ScopedRealtimeCheck check("a block start");
        m_host.ProcessReplacing(64);
    }
    EXPECT_EQ(torva->GetWatchdogTickCount(), 0);
    EXPECT_EQ(handler.Count(), base + 52) << "the block drained the ten waiting edits";
    for (int tick = 1; tick <= 20; ++tick) tickWithAnEdit();
    EXPECT_EQ(handler.Count(), base + 52) << "the block start reset the count";
    tickWithAnEdit();
    EXPECT_EQ(handler.Count(), base + 52 + 21);
    m_host.Stop();
    std::lock_guard<std::recursive_mutex> lock(torva->EditorMutex());
    if (auto* list = port->SynthHandlers().Find(VMessaging::TMessage<6, 3>::TheClass())) std::erase(*list, &handler);
}

TEST_F(EditorTick, AudioBlocksAndAutomationRunBesideTheTicks)
{
    Torva* torva = MakeInstrument();
    m_host.Start(44100.0f, 128);
    AEffect* effect = m_host.Effect();
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        for (int i = 0; !stop.load(); ++i)
        {
            effect->setParameter(effect, i % 128, static_cast<float>(i % 100) / 100.0f);
            m_host.ProcessReplacing(128);
        }
    });
    std::thread ticks([&] {
        for (int i = 0; i < 200; ++i) VCtrl::CStaticTimer::Get()->ProcessCallbackList();
    });
    ticks.join();
    const uint64_t before = torva->GetEditor()->GetTickCount();
    EXPECT_TRUE(WaitFor([&] { return torva->GetEditor()->GetTickCount() > before + 2; })) << "housekeeping too";
    stop.store(true);
    audio.join();
    m_host.Stop();
}

// In a host nothing else runs the process-wide tick: the editors drive it
// together, at 30 Hz whatever the number of instances.
TEST_F(EditorTick, OneProcessWideTickRunsFromTheHousekeepingThreadsOrFromTheHostsIdleCalls)
{
    VCtrl::CStaticTimer::SetClock(nullptr);
    std::atomic<int> ticks{0};
    const int id = VFoundation::Platform::AddUserInterfaceTickFunction([&ticks] { ++ticks; });
    MakeInstrument();
    TorvaTest::VST2TestHost second, third;
    second.Adopt(ISynthInfo::Get()->NewSynth(TorvaTest::VST2TestHost::Callback())->getAeffect());
    third.Adopt(ISynthInfo::Get()->NewSynth(TorvaTest::VST2TestHost::Callback())->getAeffect());
    int before = ticks.load();
    std::this_thread::sleep_for(1s);
    const int closed = ticks.load() - before;
    EXPECT_GE(closed, 12) << "no window: the housekeeping threads tick";
    EXPECT_LE(closed, 45) << "three instances share one 30 Hz tick";

    int window = 0;
    m_host.Dispatch(effEditOpen, 0, 0, &window);
    std::this_thread::sleep_for(100ms); // a tick in flight ends
    before = ticks.load();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(ticks.load(), before) << "with a window open only the host's idle calls tick";
    // The bound follows the time the calls took: a loaded machine oversleeps.
    const auto idleStart = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i)
    {
        m_host.Dispatch(effEditIdle);
        std::this_thread::sleep_for(2ms);
    }
    const double idleSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - idleStart).count();
    const int idled = ticks.load() - before;
    EXPECT_GE(idled, 3);
    EXPECT_LE(idled, static_cast<int>(std::ceil(idleSeconds * 40.0)) + 4)
        << "idle calls at 500 Hz tick at most at 40 Hz over " << idleSeconds << " s";
    m_host.Dispatch(effEditClose);
    VFoundation::Platform::RemoveUserInterfaceTickFunction(id);
    second.Close();
    third.Close();
}

// Two instances, one host thread opening, idling at 1 kHz and closing their
// editors, both housekeeping threads running: one pass at a time, about 30 a
// second in all whoever pumps, and passes go on with every window closed.
TEST_F(EditorTick, TwoInstancesShareOneThirtyHertzPassWithWindowsOpenOrClosed)
{
    VCtrl::CStaticTimer::SetClock(nullptr);
    std::atomic<int> inside{0}, overlaps{0}, passes{0}, closedPasses{0};
    std::atomic<bool> allClosed{true};
    const int id = VFoundation::Platform::AddUserInterfaceTickFunction([&] {
        if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
        passes.fetch_add(1);
        if (allClosed.load()) closedPasses.fetch_add(1);
        inside.fetch_sub(1);
    });
    MakeInstrument();
    TorvaTest::VST2TestHost second;
    second.Adopt(ISynthInfo::Get()->NewSynth(TorvaTest::VST2TestHost::Callback())->getAeffect());
    int window = 0;
    const auto idleFor = [&](std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end)
        {
            m_host.Dispatch(effEditIdle);
            second.Dispatch(effEditIdle);
            std::this_thread::sleep_for(1ms);
        }
    };
    passes = 0;
    const auto start = std::chrono::steady_clock::now();
    idleFor(500ms); // both closed: the housekeeping threads pump
    allClosed = false;
    m_host.Dispatch(effEditOpen, 0, 0, &window);
    idleFor(500ms);
    second.Dispatch(effEditOpen, 0, 0, &window);
    idleFor(500ms);
    m_host.Dispatch(effEditClose);
    idleFor(500ms);
    second.Dispatch(effEditClose);
    allClosed = true;
    idleFor(1000ms);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double rate = passes.load() / seconds;
    VFoundation::Platform::RemoveUserInterfaceTickFunction(id);
    second.Close();
    EXPECT_EQ(overlaps.load(), 0);
    // A loaded machine only delays passes; two instances each running their
    // own would come near twice the rate.
    EXPECT_GE(rate, 24.0) << passes.load() << " passes in " << seconds << " s";
    EXPECT_LE(rate, 33.0) << passes.load() << " passes in " << seconds << " s";
    EXPECT_GE(closedPasses.load(), 30) << "passes go on with every window closed";
}

// A preset load started on the host's thread, with no window and no test
// code running a tick, completes, is remembered and sounds.
TEST_F(EditorTick, APresetLoadCompletesAndSoundsWithOnlyTheInstrumentsOwnThreads)
{
    VAudio::InitializeLibrary();
    VCtrl::CStaticTimer::SetClock(nullptr);
    const std::string preset = TestTools::TempPath("ticked.torva");
    {
        TorvaTest::VST2TestHost maker;
        maker.Adopt(ISynthInfo::Get()->NewSynth(TorvaTest::VST2TestHost::Callback())->getAeffect());
        auto* source = static_cast<Torva*>(static_cast<AudioEffectX*>(maker.Effect()->object));
        const std::string sample = LayerTest::MakeSine("Ticked Kick.wav", "0.3");
        bool saved = false;
        {
            std::lock_guard<std::recursive_mutex> lock(source->EditorMutex());
            ILayerSerializationDelegate* delegate = source;
            auto file = delegate->GetAudioFileManager()->LoadSample(VFoundation::SString(sample), true, false);
            EXPECT_TRUE(file);
            if (file)
            {
                VFoundation::VObjectRef<Layer> layer =
                    VFoundation::MakeRef<Layer>(0, 0, 0, delegate, source->GetSongInfo()), out;
                layer->SetAudioFile(file, true);
                layer->ResetHoldTime(true, true, true);
                source->GetEngine(0)->GetPad(0)->SwapLayer(0, layer, out);
                saved = source->Serialize(VFoundation::SString(preset), false, false);
            }
        }
        // An adopted instance is the test's to close: the host closes only
        // what it loaded itself.
        maker.Close();
        ASSERT_TRUE(saved);
    }

    Torva* torva = MakeInstrument();
    m_host.Start(44100.0f, 512);
    std::atomic<bool> heard{false};
    std::atomic<int> blocks{0};
    StartAudio(512, 2ms, [&](TorvaTest::VST2TestHost& host) {
        // The last block's output, read on the thread that wrote it.
        if (!host.OutputsAreSilent(2, 512)) heard.store(true);
        // A hit on engine 0's pad 0 every 20 blocks.
        host.ClearEvents();
        if (blocks.fetch_add(1) % 20 == 0)
        {
            host.AddMidiEvent(0, 0x90, 36, 100);
            host.SendEvents();
        }
    });
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(heard.load()) << "nothing on pad 0 before the load";
    {
        std::lock_guard<std::recursive_mutex> lock(torva->EditorMutex());
        torva->GetAllocationManager()->DoLoadFile(VFoundation::VString(preset.c_str()), 0, -1, -1, -1, false, true,
                                                  false, false);
    }
    const bool remembered = WaitFor(
        [&] {
            std::lock_guard<std::recursive_mutex> lock(torva->EditorMutex());
            const VCtrl::RecentItemList<VFoundation::SString, 5>& recent = torva->GetAllocationManager()->GetRecentPresetList();
            return recent.GetNumberOfItems() > 0 && recent.GetItem(0).StdString() == preset;
        },
        10000ms);
    EXPECT_TRUE(remembered) << "the load completed on the hub's tick";
    EXPECT_TRUE(WaitFor([&] { return heard.load(); })) << "the loaded pad sounds";
    StopAudio();
}

TEST(EditorTickAfterClose, NoTickReachesAnInstanceAfterItsCloseReturns)
{
    InitializeSynthInfo();
    ISynthInfo::Get()->InitializeSynth(2400);
    std::atomic<bool> stop{false};
    std::thread ticker([&] {
        while (!stop.load()) VCtrl::CStaticTimer::Get()->ProcessCallbackList();
    });
    for (int i = 0; i < 20; ++i)
    {
        TorvaTest::VST2TestHost host;
        host.Adopt(ISynthInfo::Get()->NewSynth(TorvaTest::VST2TestHost::Callback())->getAeffect());
        std::this_thread::sleep_for(1ms);
        host.Close();
    }
    stop.store(true);
    ticker.join();
    ISynthInfo::Get()->UninitializeSynth();
}

} // namespace
