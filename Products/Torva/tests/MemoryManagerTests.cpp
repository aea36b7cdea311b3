#include "DeallocationMessage.h"
#include "IMemoryManagerDelegate.h"
#include "Layer.h"
#include "MemoryManager.h"
#include "SampleBlock.h"
#include "ScopedRealtimeCheck.h"
#include "SongTrack.h"
#include "StepStorage.h"
#include "Track.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using VFoundation::MakeRef;
using VFoundation::VObject;
using VFoundation::VObjectRef;

namespace {

// Records how often and on which thread its objects are destroyed.
class ReleaseProbe : public VObject
{
public:
    ReleaseProbe() { s_created.fetch_add(1); }
    ~ReleaseProbe() override
    {
        if (std::this_thread::get_id() != s_releasingThread) s_onOtherThread.fetch_add(1);
        s_destroyed.fetch_add(1);
    }
    static void Expect(std::thread::id thread)
    {
        s_releasingThread = thread;
        s_created = 0;
        s_destroyed = 0;
        s_onOtherThread = 0;
    }
    static int Alive() { return s_created.load() - s_destroyed.load(); }

    static inline std::atomic<int> s_created{0};
    static inline std::atomic<int> s_destroyed{0};
    static inline std::atomic<int> s_onOtherThread{0};
    // Set before any other thread starts.
    static inline std::thread::id s_releasingThread;
};

// The main object's part: its hand-back is the memory manager's.
class HandBack : public IMemoryManagerDelegate
{
public:
    explicit HandBack(MemoryManager& manager) : m_manager(manager) {}
    MemoryManager* GetMemoryManager() const override { return &m_manager; }
    bool ReturnVObjectToPool(VObjectRef<VObject>& object) noexcept override
    {
        return m_manager.ReturnVObjectToPool(object);
    }

private:
    MemoryManager& m_manager;
};

int32_t Live(VFoundation::VClass* cls) { return cls->ExistingCount(); }

class MemoryRoad : public ::testing::Test
{
protected:
    explicit MemoryRoad(unsigned long portPoolSize = 1024) : port(portPoolSize)
    {
        port.editorMessagingEnabled = true;
        manager = std::make_unique<MemoryManager>(&port);
        manager->RegisterWithPort();
        delegate = std::make_unique<HandBack>(*manager);
        ReleaseProbe::Expect(std::this_thread::get_id());
    }

    // One editor tick, in the order the editor timer runs it.
    void EditorTick()
    {
        manager->CleanMemory();
        port.ProcessEditorMessages();
        manager->DoPoolAllocation();
    }

    int32_t PooledDeallocationMessages()
    {
        return port.Pool(DeallocationMessage::TheClass())->availableCount.load();
    }

    MemoryManager::Port port;
    std::unique_ptr<MemoryManager> manager;
    std::unique_ptr<HandBack> delegate;
};

// A port whose editor queue holds few messages.
class SmallQueueRoad : public MemoryRoad
{
protected:
    SmallQueueRoad() : MemoryRoad(8) {}
};

} // namespace

TEST_F(MemoryRoad, PoolsStartAtTheirReservesAndRefillBelowTheirThresholds)
{
    EXPECT_EQ(manager->GetAvailableSampleBlocks(), 2000);
    EXPECT_EQ(manager->GetAvailableSongTracks(), 100);
    EXPECT_EQ(manager->GetAvailablePatternTracks(), 70);

    struct Case
    {
        const char* pool;
        int32_t (MemoryManager::*available)() const noexcept;
        std::function<bool()> pull;
        int32_t leaveAtFirst, refilledTo;
        bool samplerInUse = false;
    };
    std::vector<VObjectRef<VObject>> taken;
    auto take = [&](auto ref) {
        if (!ref) return false;
        taken.emplace_back(std::move(ref));
        return true;
    };
    const Case cases[] = {
        {"sample blocks", &MemoryManager::GetAvailableSampleBlocks, [&] { return take(manager->PullSampleBlock()); },
         2000, 2000},
        {"sample blocks, sampler in use", &MemoryManager::GetAvailableSampleBlocks,
         [&] { return take(manager->PullSampleBlock()); }, 2000, 8000, true},
        {"song tracks", &MemoryManager::GetAvailableSongTracks, [&] { return take(manager->PullSongTrack()); }, 100,
         100},
        {"pattern tracks", &MemoryManager::GetAvailablePatternTracks,
         [&] { return take(manager->PullPatternTrack()); }, 70, 70},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pool);
        while ((*manager.*c.available)() > c.leaveAtFirst) ASSERT_TRUE(c.pull());
        manager->DoPoolAllocation(c.samplerInUse);
        EXPECT_EQ((*manager.*c.available)(), c.leaveAtFirst) << "at the threshold a tick adds none";
        ASSERT_TRUE(c.pull());
        manager->DoPoolAllocation(c.samplerInUse);
        EXPECT_EQ((*manager.*c.available)(), c.refilledTo);
    }

    // An empty pool yields empty references.
    while (manager->PullPatternTrack()) {}
    EXPECT_FALSE(manager->PullPatternTrack());
    EXPECT_EQ(manager->GetAvailablePatternTracks(), 0);
    manager->DoPoolAllocation();
    EXPECT_EQ(manager->GetAvailablePatternTracks(), 70);
    EXPECT_EQ(manager->PullPatternTrack()->GetNumberOfSteps(), 16u);
    EXPECT_EQ(manager->PullSampleBlock()->GetNumberOfFrames() * 2u, 128u);

    // Step storage the audio thread took is back after every tick.
    std::vector<float*> blocks;
    {
        const StepStorage::AudioThreadScope audio;
        while (float* block = StepStorage::Take()) blocks.push_back(block);
    }
    EXPECT_EQ(StepStorage::Available(), 0);
    manager->DoPoolAllocation();
    EXPECT_EQ(StepStorage::Available(), StepStorage::Promised() + StepStorage::kSlack);
    for (float* block : blocks) StepStorage::Give(block);
}

// A recording's burst between two ticks (2,000 blocks: 2.7 s at 48 kHz) has
// the whole reserve on the audio side, idle or not; a tick with the sampler in
// use then fills the pool, so the next interval has all 8,000.
TEST_F(MemoryRoad, ABurstBetweenTicksHasTheReserveAndAnInUseTickTheWholePool)
{
    std::vector<VObjectRef<SampleBlock>> recorded;
    recorded.reserve(MemoryManager::kSampleBlockRefillBelow + MemoryManager::kSampleBlockPoolSize);
    auto burst = [&](int32_t blocks) {
        std::thread audio([&] {
            TorvaTest::ScopedRealtimeCheck check("a recording's burst of pulls");
            for (int32_t i = 0; i < blocks; ++i)
                if (VObjectRef<SampleBlock> block = manager->PullSampleBlock()) recorded.push_back(std::move(block));
        });
        audio.join();
    };
    burst(MemoryManager::kSampleBlockRefillBelow);
    EXPECT_EQ(recorded.size(), 2000u) << "none ran dry";
    EXPECT_FALSE(manager->PullSampleBlock()) << "the reserve is all the interval had";
    manager->DoPoolAllocation(true);
    ASSERT_EQ(manager->GetAvailableSampleBlocks(), 8000);
    burst(MemoryManager::kSampleBlockPoolSize);
    EXPECT_EQ(recorded.size(), 10000u);
    // Idle again, the blocks handed back fill the pool to its capacity and
    // the rest are released.
    for (VObjectRef<SampleBlock>& block : recorded) manager->ReturnSampleBlock(block);
    EXPECT_EQ(manager->GetAvailableSampleBlocks(), 8000);
    manager->DoPoolAllocation();
    EXPECT_EQ(manager->GetAvailableSampleBlocks(), 8000);
}

namespace {
class FilledBlock : public SampleBlock
{
public:
    explicit FilledBlock(uint32_t frames) { m_usedFrames = frames; }
};
} // namespace

TEST_F(MemoryRoad, SampleBlocksComeBackEmptyAndAFullPoolReleases)
{
    // Filled as a tick fills it while the sampler is in use.
    while (manager->GetAvailableSampleBlocks() >= MemoryManager::kSampleBlockRefillBelow) manager->PullSampleBlock();
    manager->DoPoolAllocation(true);
    ASSERT_EQ(manager->GetAvailableSampleBlocks(), 8000);
    // ReturnSampleBlock: emptied and pooled, the caller's reference cleared.
    VObjectRef<SampleBlock> block = manager->PullSampleBlock();
    ASSERT_TRUE(block);
    manager->ReturnSampleBlock(block);
    EXPECT_FALSE(block);
    EXPECT_EQ(manager->GetAvailableSampleBlocks(), 8000);

    // Into a full pool it does not go: the caller keeps it.
    VObjectRef<SampleBlock> extra = MakeRef<FilledBlock>(64);
    manager->ReturnSampleBlock(extra);
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->Used(), 0u);

    // Handed back into a full pool, it is released on the editor thread.
    const int32_t live = Live(SampleBlock::TheClass());
    EXPECT_TRUE(delegate->ReturnObjectToPool(extra));
    EXPECT_FALSE(extra);
    EXPECT_EQ(Live(SampleBlock::TheClass()), live);
    EditorTick();
    EXPECT_EQ(Live(SampleBlock::TheClass()), live - 1);
    EXPECT_EQ(manager->GetAvailableSampleBlocks(), 8000);

    // With room, a filled block handed back is pooled again, emptied.
    manager->PullSampleBlock();
    VObjectRef<SampleBlock> filled = MakeRef<FilledBlock>(40);
    const SampleBlock* address = filled.get();
    delegate->ReturnObjectToPool(filled);
    EditorTick();
    EXPECT_EQ(manager->GetAvailableSampleBlocks(), 8000);
    bool found = false;
    std::vector<VObjectRef<SampleBlock>> all;
    while (VObjectRef<SampleBlock> b = manager->PullSampleBlock())
    {
        if (b.get() == address)
        {
            found = true;
            EXPECT_EQ(b->Used(), 0u);
        }
        all.push_back(std::move(b));
    }
    EXPECT_TRUE(found);
}

TEST_F(MemoryRoad, SongTracksComeBackClearedAndPatternTracksAreReleased)
{
    VObjectRef<SongTrack> song = manager->PullSongTrack();
    const SongTrack* address = song.get();
    std::vector<SongPart> parts(3);
    for (int i = 0; i < 3; ++i) parts[i].Init(static_cast<uint32_t>(i), i * 4.0, 4.0, 0.0);
    song->CopyPartsFrom(parts);
    delegate->ReturnObjectToPool(song);
    EXPECT_FALSE(song);
    EditorTick();
    EXPECT_EQ(manager->GetAvailableSongTracks(), 100);
    std::vector<VObjectRef<SongTrack>> all;
    while (VObjectRef<SongTrack> t = manager->PullSongTrack())
    {
        if (t.get() == address)
        {
            EXPECT_EQ(t->GetNumberOfParts(), 0u);
        }
        all.push_back(std::move(t));
    }
    EXPECT_EQ(all.size(), 100u);

    // A pattern track handed back is destroyed, and the next tick makes a new one.
    const int32_t tracks = Live(Track::TheClass());
    VObjectRef<Track> track = manager->PullPatternTrack();
    delegate->ReturnObjectToPool(track);
    port.ProcessEditorMessages();
    EXPECT_EQ(Live(Track::TheClass()), tracks - 1);
    EXPECT_EQ(manager->GetAvailablePatternTracks(), 69);
    manager->DoPoolAllocation();
    EXPECT_EQ(manager->GetAvailablePatternTracks(), 70);
    EXPECT_EQ(Live(Track::TheClass()), tracks);
}

TEST_F(MemoryRoad, DeleteLayerHandsALayerToTheEditorThread)
{
    const int32_t pooled = PooledDeallocationMessages();
    VObjectRef<Layer> none;
    delegate->DeleteLayer(none);
    EXPECT_FALSE(none);
    EXPECT_EQ(PooledDeallocationMessages(), pooled) << "no message for an empty reference";
    EXPECT_EQ(manager->GetQueuedForRelease(), 0);

    const int32_t layers = Live(Layer::TheClass());
    VObjectRef<Layer> layer = MakeRef<Layer>(0, 0, 0, nullptr, nullptr);
    std::thread audio([&] {
        TorvaTest::ScopedRealtimeCheck check("DeleteLayer");
        delegate->DeleteLayer(layer);
    });
    audio.join();
    EXPECT_FALSE(layer);
    EXPECT_EQ(Live(Layer::TheClass()), layers + 1) << "not on the audio thread";
    port.ProcessEditorMessages();
    EXPECT_EQ(Live(Layer::TheClass()), layers);
}

// When every DeallocationMessage is in flight, the release ring takes the
// objects; only when it is full as well does the caller's thread release.
TEST_F(MemoryRoad, HeldBackMessagesSendObjectsThroughTheReleaseRing)
{
    std::vector<VObjectRef<VMessaging::Message>> held;
    while (VObjectRef<VMessaging::Message> m = port.GetMessage(DeallocationMessage::TheClass()))
        held.push_back(std::move(m));
    ASSERT_GE(held.size(), 256u);

    std::vector<VObjectRef<VObject>> probes;
    for (int i = 0; i < MemoryManager::kReleaseRingSize + 11; ++i) probes.push_back(MakeRef<ReleaseProbe>());
    {
        TorvaTest::ScopedRealtimeCheck check("hand-backs into the release ring");
        for (int i = 0; i < 10; ++i)
        {
            EXPECT_TRUE(manager->ReturnVObjectToPool(probes[i]));
            EXPECT_FALSE(probes[i]);
        }
    }
    EXPECT_EQ(manager->GetQueuedForRelease(), 10);
    EXPECT_EQ(ReleaseProbe::Alive(), MemoryManager::kReleaseRingSize + 11);
    manager->CleanMemory();
    EXPECT_EQ(manager->GetQueuedForRelease(), 0);
    EXPECT_EQ(ReleaseProbe::Alive(), MemoryManager::kReleaseRingSize + 1);

    for (int i = 10; i < MemoryManager::kReleaseRingSize + 10; ++i) EXPECT_TRUE(manager->ReturnVObjectToPool(probes[i]));
    EXPECT_EQ(manager->GetLateReleaseCount(), 0u);
    EXPECT_EQ(manager->GetQueuedForRelease(), MemoryManager::kReleaseRingSize);
    const int alive = ReleaseProbe::Alive();
    EXPECT_FALSE(manager->ReturnVObjectToPool(probes.back()));
    EXPECT_FALSE(probes.back());
    EXPECT_EQ(manager->GetLateReleaseCount(), 1u);
    EXPECT_EQ(ReleaseProbe::Alive(), alive - 1);

    manager->CleanMemory();
    EXPECT_EQ(ReleaseProbe::Alive(), 0);
    EXPECT_EQ(ReleaseProbe::s_onOtherThread.load(), 0);
}

TEST_F(SmallQueueRoad, ARefusingEditorQueueSendsObjectsThroughTheReleaseRing)
{
    const int32_t pooled = PooledDeallocationMessages();
    const int queueRoom = static_cast<int>(port.EditorQueueCapacity());
    ASSERT_LT(queueRoom, pooled);
    std::vector<VObjectRef<VObject>> probes;
    for (int i = 0; i < queueRoom + 20; ++i) probes.push_back(MakeRef<ReleaseProbe>());
    {
        TorvaTest::ScopedRealtimeCheck check("hand-backs past a full editor queue");
        for (VObjectRef<VObject>& probe : probes) EXPECT_TRUE(manager->ReturnVObjectToPool(probe));
    }
    EXPECT_EQ(manager->GetQueuedForRelease(), 20);
    EXPECT_EQ(ReleaseProbe::Alive(), queueRoom + 20);
    // The refused messages went back to their pool.
    EXPECT_EQ(PooledDeallocationMessages(), pooled - queueRoom);
    EditorTick();
    EXPECT_EQ(ReleaseProbe::Alive(), 0);
    EXPECT_EQ(PooledDeallocationMessages(), pooled);
    EXPECT_EQ(manager->GetLateReleaseCount(), 0u);
}

TEST(MemoryManager, WithoutAPortAndOnDeletionEveryRingIsReleased)
{
    ReleaseProbe::Expect(std::this_thread::get_id());
    auto manager = std::make_unique<MemoryManager>(nullptr);
    EXPECT_EQ(Live(SampleBlock::TheClass()), 2000);
    EXPECT_EQ(Live(SongTrack::TheClass()), 100);
    EXPECT_EQ(Live(Track::TheClass()), 70);
    manager->RegisterWithPort(); // no port: nothing to do

    HandBack delegate(*manager);
    VObjectRef<VObject> probe = MakeRef<ReleaseProbe>();
    VObjectRef<Track> track = MakeRef<Track>(16);
    EXPECT_TRUE(delegate.ReturnVObjectToPool(probe));
    EXPECT_TRUE(delegate.ReturnObjectToPool(track));
    EXPECT_EQ(manager->GetQueuedForRelease(), 2);
    manager.reset();
    EXPECT_EQ(Live(SampleBlock::TheClass()), 0);
    EXPECT_EQ(Live(SongTrack::TheClass()), 0);
    EXPECT_EQ(Live(Track::TheClass()), 0);
    EXPECT_EQ(ReleaseProbe::Alive(), 0);
}

// The first 2,000 blocks' frames share one slab, backed before the sampler
// can be armed: the sampler's first recording then writes every block's
// frames on the audio thread without a page fault, no block's frames overlap another's, and blocks kept
// in takes keep their frames after the manager and the rest of the pool are gone.
TEST(MemoryManager, TheFirstBlocksFramesAreBackedApartAndLiveOnInTheirTakes)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory takes first-touch faults of its own";
#endif
    constexpr uint32_t kFrames = SampleBlock::kDefaultFrames;
    const auto faults = [] {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_minflt + usage.ru_majflt;
    };
    std::vector<VObjectRef<SampleBlock>> takes;
    long burst = -1;
    // The kernel may move a page now and then: tried on a fresh manager again.
    for (int attempt = 0; attempt < 3 && burst != 0; ++attempt)
    {
        auto manager = std::make_unique<MemoryManager>(nullptr);
        manager->BackSampleBlocks();
        std::vector<VObjectRef<SampleBlock>> recorded(MemoryManager::kSampleBlockRefillBelow);
        // On this thread, whose stack is long in use: a new thread's first
        // touches of its own stack would count.
        {
            float left[kFrames] = {}, right[kFrames] = {};
            const float* channels[2] = {left, right};
            const long before = faults();
            {
                TorvaTest::ScopedRealtimeCheck check("a first recording into every pooled block");
                for (size_t b = 0; b < recorded.size(); ++b)
                {
                    recorded[b] = manager->PullSampleBlock();
                    if (!recorded[b] || !recorded[b]->Init(48000.0f, 2)) break;
                    for (uint32_t f = 0; f < kFrames; ++f)
                    {
                        left[f] = static_cast<float>(b * kFrames + f);
                        right[f] = -left[f];
                    }
                    recorded[b]->Append(channels, 0, kFrames, 2, 48000.0f);
                }
            }
            burst = faults() - before;
        }
        ASSERT_TRUE(recorded.back()) << "every block of the first fill was pulled";
        takes.clear();
        for (size_t b = 0; b < recorded.size(); b += 97) takes.push_back(recorded[b]);
        recorded.clear();
        manager.reset();
    }
    EXPECT_EQ(burst, 0);
    // Each take still holds exactly what was written into it.
    for (size_t t = 0; t < takes.size(); ++t)
    {
        const size_t b = t * 97;
        ASSERT_EQ(takes[t]->Used(), kFrames);
        for (uint32_t f = 0; f < kFrames; ++f)
        {
            ASSERT_EQ(takes[t]->ChannelData(0)[f], static_cast<float>(b * kFrames + f)) << "block " << b;
            ASSERT_EQ(takes[t]->ChannelData(1)[f], -static_cast<float>(b * kFrames + f)) << "block " << b;
        }
    }
    EXPECT_EQ(Live(SampleBlock::TheClass()), static_cast<int32_t>(takes.size()));
    takes.clear();
    EXPECT_EQ(Live(SampleBlock::TheClass()), 0);
}

// The slab is mapped unbacked (an instance that never records never pays for
// it) and backed by BackSampleBlocks or by a tick that finds the sampler in
// use, never by an idle one; backing keeps what a block already holds, and a
// second call changes nothing.
TEST(MemoryManager, TheFirstBlocksFramesAreBackedOnlyOnceTheSamplerCanBeArmed)
{
    const long page = sysconf(_SC_PAGESIZE);
    const struct
    {
        const char* road;
        std::function<void(MemoryManager&)> take;
        bool backs;
    } roads[] = {
        {"an idle tick", [](MemoryManager& m) { m.DoPoolAllocation(false); }, false},
        {"a tick with the sampler in use", [](MemoryManager& m) { m.DoPoolAllocation(true); }, true},
        {"BackSampleBlocks, twice",
         [](MemoryManager& m) {
             m.BackSampleBlocks();
             m.BackSampleBlocks();
         },
         true},
    };
    for (const auto& row : roads)
    {
        SCOPED_TRACE(row.road);
        MemoryManager manager(nullptr);
        std::vector<VObjectRef<SampleBlock>> first;
        while (first.size() < size_t{MemoryManager::kSampleBlockRefillBelow})
            first.push_back(manager.PullSampleBlock());
        ASSERT_TRUE(first.back());
        float* const start = first.front()->ChannelData(0);
        const size_t bytes = first.size() * SampleBlock::kDefaultFrames * SampleBlock::kDefaultChannels * sizeof(float);
        const size_t pages = (bytes + static_cast<size_t>(page) - 1) / static_cast<size_t>(page);
        ASSERT_LT(reinterpret_cast<char*>(first.back()->ChannelData(0)), reinterpret_cast<char*>(start) + bytes);
        const auto resident = [&] {
            std::vector<unsigned char> in(pages);
            EXPECT_EQ(mincore(start, pages * static_cast<size_t>(page), in.data()), 0);
            size_t n = 0;
            for (unsigned char p : in) n += p & 1;
            return n;
        };
        EXPECT_EQ(resident(), 0u) << "nothing backs the slab when it is made";
        // A block written before (as the audio thread would, had no road backed them).
        const float marker[2] = {0.5f, -0.5f};
        const float* channels[2] = {&marker[0], &marker[1]};
        ASSERT_TRUE(first[9]->Init(44100.0f, 2));
        first[9]->Append(channels, 0, 1, 2, 44100.0f);
        EXPECT_FALSE(manager.SampleBlocksBacked());
        row.take(manager);
        EXPECT_EQ(manager.SampleBlocksBacked(), row.backs);
        EXPECT_EQ(resident(), row.backs ? pages : 1u);
        EXPECT_EQ(first[9]->ChannelData(0)[0], 0.5f);
        EXPECT_EQ(first[9]->ChannelData(1)[0], -0.5f);
        EXPECT_EQ(first[10]->ChannelData(0)[0], 0.0f);
    }
}

// Posting threads may back the slab at once while the audio thread waits to
// be armed: each call returns with the slab backed, and a thread that sees
// it backed writes every first block without a page fault.
TEST(MemoryManager, ThreadsBackingTheFirstBlocksAtOnceLeaveThemBackedForWhoeverSeesIt)
{
    long writerFaults = -1;
    // The kernel may move a page now and then: tried on a fresh manager again.
    for (int attempt = 0; attempt < 3 && writerFaults != 0; ++attempt)
    {
        MemoryManager manager(nullptr);
        std::vector<VObjectRef<SampleBlock>> first;
        while (first.size() < size_t{MemoryManager::kSampleBlockRefillBelow})
            first.push_back(manager.PullSampleBlock());
        ASSERT_TRUE(first.back());
        std::atomic<bool> go{false};
        std::atomic<int> backedOnReturn{0};
        std::thread writer([&] {
            const auto faults = [] {
                rusage usage{};
                getrusage(RUSAGE_THREAD, &usage);
                return usage.ru_minflt + usage.ru_majflt;
            };
            // Its own stack's first touches first, so that only the blocks count.
            volatile char stack[64 * 1024];
            for (size_t i = 0; i < sizeof stack; i += 1024) stack[i] = 1;
            const float frame[2] = {0.25f, -0.25f};
            const float* channels[2] = {&frame[0], &frame[1]};
            while (!manager.SampleBlocksBacked()) std::this_thread::yield();
            const long before = faults();
            for (VObjectRef<SampleBlock>& block : first)
                if (block->Init(44100.0f, 2)) block->Append(channels, 0, 1, 2, 44100.0f);
            writerFaults = faults() - before;
        });
        std::vector<std::thread> posters;
        for (int t = 0; t < 4; ++t)
            posters.emplace_back([&] {
                while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
                manager.BackSampleBlocks();
                if (manager.SampleBlocksBacked()) backedOnReturn.fetch_add(1);
            });
        go.store(true, std::memory_order_release);
        for (std::thread& poster : posters) poster.join();
        writer.join();
        EXPECT_EQ(backedOnReturn.load(), 4);
        for (const VObjectRef<SampleBlock>& block : first) ASSERT_EQ(block->ChannelData(1)[0], -0.25f);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        writerFaults = 0; // a sanitizer's shadow memory takes first-touch faults of its own
#endif
    }
    EXPECT_EQ(writerFaults, 0);
}

// The editor thread ticks 10,000 times while a simulated audio thread pulls
// from every pool and hands objects back: each object is released exactly
// once, on the editor thread, and the audio side allocates and frees nothing.
TEST_F(MemoryRoad, TheReleaseRoadUnderRealThreads)
{
    constexpr int kTicks = 10000;
    constexpr int kProbesPerTick = 3;
    VFoundation::VObjectRingBufferTmpl<VObject> feed;
    feed.SetCapacity(64);

    // The audio side runs at most one tick behind, so its pulls and hand-backs
    // overlap the editor's next tick.
    std::atomic<int> tick{-1}, seen{-1};
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> audioAllocations{0}, audioFrees{0}, lateReturns{0}, audioTicks{0}, handedBack{0};
    std::thread audio([&] {
        TorvaTest::ScopedRealtimeCheck check("the audio side of the release road");
        int last = -1;
        while (!stop.load(std::memory_order_acquire))
        {
            const int now = tick.load(std::memory_order_acquire);
            if (now == last) continue;
            last = now;
            audioTicks.fetch_add(1, std::memory_order_relaxed);
            VObjectRef<VObject> probe;
            while (feed.PopObject(probe))
            {
                if (!delegate->ReturnVObjectToPool(probe)) lateReturns.fetch_add(1);
                handedBack.fetch_add(1, std::memory_order_relaxed);
            }
            for (int i = 0; i < 2; ++i)
            {
                VObjectRef<SampleBlock> block = manager->PullSampleBlock();
                if (block) delegate->ReturnObjectToPool(block);
            }
            VObjectRef<SampleBlock> kept = manager->PullSampleBlock();
            manager->ReturnSampleBlock(kept);
            if (kept) delegate->ReturnObjectToPool(kept);
            VObjectRef<SongTrack> song = manager->PullSongTrack();
            if (song) delegate->ReturnObjectToPool(song);
            VObjectRef<Track> track = manager->PullPatternTrack();
            if (track) delegate->ReturnObjectToPool(track);
            seen.store(now, std::memory_order_release);
        }
        audioAllocations = check.Allocations();
        audioFrees = check.Frees();
    });

    for (int t = 0; t < kTicks; ++t)
    {
        for (int i = 0; i < kProbesPerTick; ++i)
        {
            VObjectRef<VObject> probe = MakeRef<ReleaseProbe>();
            feed.PushObject(probe); // a full feed: released here, on the editor thread
        }
        EditorTick();
        tick.store(t, std::memory_order_release);
        while (seen.load(std::memory_order_acquire) < t - 1) std::this_thread::yield();
    }
    stop.store(true, std::memory_order_release);
    audio.join();
    feed.RemoveAllObjects();
    EditorTick();

    std::printf("audio side: %llu ticks seen, %llu probes handed back\n",
                static_cast<unsigned long long>(audioTicks.load()), static_cast<unsigned long long>(handedBack.load()));
    EXPECT_GE(audioTicks.load(), static_cast<uint64_t>(kTicks / 2));
    EXPECT_GT(handedBack.load(), static_cast<uint64_t>(kTicks));
    EXPECT_EQ(audioAllocations.load(), 0u);
    EXPECT_EQ(audioFrees.load(), 0u);
    EXPECT_EQ(lateReturns.load(), 0u);
    EXPECT_EQ(manager->GetLateReleaseCount(), 0u);
    EXPECT_EQ(ReleaseProbe::s_created.load(), kTicks * kProbesPerTick);
    EXPECT_EQ(ReleaseProbe::Alive(), 0) << "every probe released exactly once";
    EXPECT_EQ(ReleaseProbe::s_onOtherThread.load(), 0) << "and on the editor thread";
    // A tick may top a pool up while the audio side holds one of its objects,
    // so a pool ends at its reserve or a little above: every object is in it.
    EXPECT_GE(manager->GetAvailableSampleBlocks(), MemoryManager::kSampleBlockRefillBelow);
    EXPECT_GE(manager->GetAvailableSongTracks(), MemoryManager::kSongTrackRefillBelow);
    EXPECT_EQ(manager->GetAvailablePatternTracks(), 70);
    EXPECT_EQ(Live(SampleBlock::TheClass()), manager->GetAvailableSampleBlocks());
    EXPECT_EQ(Live(SongTrack::TheClass()), manager->GetAvailableSongTracks());
    EXPECT_EQ(Live(Track::TheClass()), 70);
}
