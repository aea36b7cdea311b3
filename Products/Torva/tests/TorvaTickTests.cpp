// The editor-side tick: its roads (the housekeeping thread with no window,
// the host's idle call with one), the watchdog that drains edits while the
// host does not process, and no tick after close.
#include "Editor.h"
#include "MemoryManager.h"
#include "PlatformHooks.h"
#include "SampleBlock.h"
#include "ScopedRealtimeCheck.h"
#include "TorvaTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
    EXPECT_TRUE(WaitFor([&] { return memory->GetAvailableSampleBlocks() == MemoryManager::kSampleBlockPoolSize; }))
        << memory->GetAvailableSampleBlocks();
    EXPECT_GT(torva->GetEditor()->GetTickCount(), 0u);
}

TEST_F(EditorTick, WithoutBlocksTheWatchdogDrainsEveryTwentyFirstTickAndABlockResetsIt)
{
    Torva* torva = MakeInstrument();
    int window = 0;
    m_host.Dispatch(effEditOpen, 0, 0, &window); // the housekeeping thread rests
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
    for (int tick = 1; tick <= 20; ++tick) tickWithAnEdit();
    EXPECT_EQ(handler.Count(), 0);
    tickWithAnEdit();
    EXPECT_EQ(handler.Count(), 21) << "the 21st tick drains the queue";
    for (int tick = 1; tick <= 20; ++tick) tickWithAnEdit();
    EXPECT_EQ(handler.Count(), 21);
    tickWithAnEdit();
    EXPECT_EQ(handler.Count(), 42) << "and every 21st after";

    for (int tick = 1; tick <= 10; ++tick) tickWithAnEdit();
    m_host.Start(44100.0f, 64);
    {
        TorvaTest::ScopedRealtimeCheck check("a block start");
        m_host.ProcessReplacing(64);
    }
    EXPECT_EQ(torva->GetWatchdogTickCount(), 0);
    EXPECT_EQ(handler.Count(), 52) << "the block drained the ten waiting edits";
    for (int tick = 1; tick <= 20; ++tick) tickWithAnEdit();
    EXPECT_EQ(handler.Count(), 52) << "the block start reset the count";
    tickWithAnEdit();
    EXPECT_EQ(handler.Count(), 52 + 21);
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
        for (int i = 0; i < 200; ++i) VFoundation::Platform::RunUserInterfaceTick();
    });
    ticks.join();
    const uint64_t before = torva->GetEditor()->GetTickCount();
    EXPECT_TRUE(WaitFor([&] { return torva->GetEditor()->GetTickCount() > before + 2; })) << "housekeeping too";
    stop.store(true);
    audio.join();
    m_host.Stop();
}

TEST(EditorTickAfterClose, NoTickReachesAnInstanceAfterItsCloseReturns)
{
    InitializeSynthInfo();
    ISynthInfo::Get()->InitializeSynth(2400);
    std::atomic<bool> stop{false};
    std::thread ticker([&] {
        while (!stop.load()) VFoundation::Platform::RunUserInterfaceTick();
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
