// Real threads on the audio path while the main thread changes connections:
// what every consumer reads stays whole and in order. Run under TSan too.

#include "AllocationCounter.h"
#include "Conduvel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

using namespace Conduvel2;

namespace {

constexpr int kConsumers = 6;
constexpr int32_t kPushFrames = 64;
// Sizes below, equal to and above the 64 frames of a push; 96 is no multiple of 64, so its blocks
// also start and end in the middle of a push. Entry k belongs to reader k, so the list must grow
// with kConsumers.
const int32_t kPullFrames[kConsumers] = {32, 64, 128, 64, 256, 96};

// The counters are plain integers because one puller thread alone writes them, and the main thread
// reads them after joining it. The consumer pointer is set before the threads start and then stays
// fixed, so both may read it.
struct Reader
{
    Consumer* consumer = nullptr;
    int64_t blocks = 0;
    int64_t broken = 0;      // a block that is not one run of the ramp
    int64_t backwards = 0;   // a block older than the one before
    int64_t quietBlocks = 0;
    int64_t gapsWhileQuiet = 0; // frames lost while nothing disturbed the connection
};

} // namespace

TEST(ExchangeStress, ConsumersReadTheRampWholeAndInOrderWhileConnectionsChange)
{
    Conduvel* registry = Conduvel::Attach();
    Producer* producer = registry->CreateProducer(nullptr, nullptr);
    std::vector<Reader> readers(kConsumers);
    for (Reader& r : readers)
    {
        r.consumer = registry->CreateConsumer(nullptr, nullptr);
        ASSERT_EQ(registry->ConnectConsumerToProducer(r.consumer, producer), 0);
    }

    // Once the main thread has gone quiet and every request has been
    // applied, a reader must see every frame, block after block.
    std::atomic<bool> quiet{false};
    // Carries the request to the audio thread, so ResyncConsumers runs between pushes on the
    // thread that pushes. Requests made before the next push merge into one.
    std::atomic<bool> resyncAsked{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> audioClean{true};
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);

    std::thread audio([&] {
        std::vector<float> left(kPushFrames), right(kPushFrames);
        TorvaTest::AllocationCounter allocations;
        float next = 1.0f;
        // The limit is 250000 pushes away, at least 12.5 s with the 50 microsecond sleeps, so stop
        // normally ends the loop first.
        while (!stop.load(std::memory_order_relaxed) && next < 16000000.0f) // floats count exactly below 2^24
        {
            for (int32_t i = 0; i < kPushFrames; ++i)
            {
                // The first push holds 1 to 64, the second 65 to 128. The right channel is the
                // negated left, so channels that are swapped or out of step show up as broken.
                left[static_cast<size_t>(i)] = next + static_cast<float>(i);
                right[static_cast<size_t>(i)] = -left[static_cast<size_t>(i)];
            }
            next += kPushFrames;
            if (resyncAsked.exchange(false)) producer->ResyncConsumers();
            producer->Push(left.data(), right.data(), kPushFrames);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        if (allocations.Allocations() != 0) audioClean = false;
    });

    std::vector<std::thread> pullers;
    for (int k = 0; k < kConsumers; ++k)
    {
        // k is captured by value because the loop changes it while earlier threads are already
        // running.
        pullers.emplace_back([&, k] {
            Reader& r = readers[static_cast<size_t>(k)];
            const int32_t frames = kPullFrames[k];
            std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
            TorvaTest::AllocationCounter allocations;
            float last = 0.0f; // the last frame read
            bool lastQuiet = false;
            while (!stop.load(std::memory_order_relaxed))
            {
                // Read before the pull, so a block counts as quiet only if its whole pull came
                // after the flag was set.
                const bool isQuiet = quiet.load();
                if (r.consumer->Pull(left.data(), right.data(), frames) == 0)
                {
                    std::this_thread::yield();
                    continue;
                }
                ++r.blocks;
                for (int32_t i = 0; i < frames; ++i)
                    if (left[static_cast<size_t>(i)] != left[0] + static_cast<float>(i)
                        || right[static_cast<size_t>(i)] != -left[static_cast<size_t>(i)])
                    {
                        ++r.broken;
                        break;
                    }
                // An equal value counts too, since it means a frame was read twice. The ramp
                // starts at 1 and last at 0, so a proper first block passes.
                if (left[0] <= last)
                    ++r.backwards;
                // Both blocks must be quiet, as the step between them may otherwise span a
                // connection change. After a block ending in 128, the next must start at 129.
                if (isQuiet && lastQuiet)
                {
                    ++r.quietBlocks;
                    if (left[0] != last + 1.0f) ++r.gapsWhileQuiet;
                }
                last = left[static_cast<size_t>(frames - 1)];
                lastQuiet = isQuiet;
            }
            if (allocations.Allocations() != 0) audioClean = false;
        });
    }

    // The fixed seed repeats the sequence of choices, though not how the threads interleave with
    // it.
    std::mt19937 random(115);
    uint32_t blockSize = 64;
    int renames = 0;
    while (std::chrono::steady_clock::now() < end)
    {
        Consumer* consumer = readers[random() % kConsumers].consumer;
        switch (random() % 5)
        {
        case 0: registry->DisconnectConsumerFromProducer(consumer); break;
        case 1: registry->ConnectConsumerToProducer(consumer, producer); break;
        case 2: resyncAsked = true; break;
        case 3: registry->SetBlockSize(blockSize += 32); break;
        case 4:
            registry->SetName(producer, renames++ % 2 ? "Guitar" : "Bass", false);
            registry->CountConnections(producer);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Everyone connected again, then a quiet stretch in which nothing may be lost.
    for (Reader& r : readers) registry->ConnectConsumerToProducer(r.consumer, producer);
    // Time for the queued requests and a last resync to take effect while pushes continue; raising
    // quiet at once would count their gaps as losses.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    quiet = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop = true;
    audio.join();
    for (auto& t : pullers) t.join();

    EXPECT_TRUE(audioClean.load());
    for (const Reader& r : readers)
    {
        EXPECT_GT(r.blocks, 0);
        EXPECT_EQ(r.broken, 0);
        EXPECT_EQ(r.backwards, 0);
        // Without quiet blocks the gap check below would pass having compared nothing.
        EXPECT_GT(r.quietBlocks, 0);
        EXPECT_EQ(r.gapsWhileQuiet, 0);
    }
    Conduvel::Detach();
}
