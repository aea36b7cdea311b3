// Destroyed producers and consumers are freed once no audio thread can hold
// them: with their audio threads running while they are destroyed (run under
// TSan too), and over thousands of creates and destroys in one process, whose
// memory stays where it was after the first hundred.

#include "Conduvel.h"
#include "Reclamation.h"
#include "TestTiming.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

using namespace Conduvel2;

namespace {

constexpr int32_t kFrames = 64;

// Resident memory of the process, in bytes.
int64_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    int64_t size = 0;
    int64_t resident = 0;
    statm >> size >> resident;
    return resident * static_cast<int64_t>(sysconf(_SC_PAGESIZE));
}

// A host's audio thread: it pushes into whichever producer its owner has now.
// The section stands for the host's process call, which began before the
// owner cleared the handle it reads.
class PushingThread
{
public:
    PushingThread()
        : m_thread([this] {
              std::vector<float> left(kFrames, 0.25f), right(kFrames, -0.25f);
              while (!m_stop.load())
              {
                  {
                      const Reclamation::AudioSection call;
                      if (Producer* producer = m_producer.load())
                      {
                          producer->Push(left.data(), right.data(), kFrames);
                          m_pushes.fetch_add(1);
                      }
                  }
                  std::this_thread::yield();
              }
          })
    {
    }
    ~PushingThread()
    {
        m_stop = true;
        m_thread.join();
    }
    void Use(Producer* producer) { m_producer.store(producer); }
    int64_t Pushes() const { return m_pushes.load(); }

private:
    std::atomic<Producer*> m_producer{nullptr};
    std::atomic<bool> m_stop{false};
    std::atomic<int64_t> m_pushes{0};
    std::thread m_thread;
};

class PullingThread
{
public:
    PullingThread()
        : m_thread([this] {
              std::vector<float> left(kFrames), right(kFrames);
              while (!m_stop.load())
              {
                  {
                      const Reclamation::AudioSection call;
                      if (Consumer* consumer = m_consumer.load())
                          m_frames.fetch_add(consumer->Pull(left.data(), right.data(), kFrames));
                  }
                  std::this_thread::yield();
              }
          })
    {
    }
    ~PullingThread()
    {
        m_stop = true;
        m_thread.join();
    }
    void Use(Consumer* consumer) { m_consumer.store(consumer); }
    int64_t Frames() const { return m_frames.load(); }

private:
    std::atomic<Consumer*> m_consumer{nullptr};
    std::atomic<bool> m_stop{false};
    std::atomic<int64_t> m_frames{0};
    std::thread m_thread;
};

// Every destroyed object is gone after a few passes once the audio is quiet.
void ExpectAllFreed(Conduvel& registry)
{
    for (int pass = 0; pass < 8 && Conduvel::CountRetired() != 0; ++pass) registry.Reclaim();
    EXPECT_EQ(Conduvel::CountRetired(), 0u);
}

} // namespace

TEST(ExchangeReclamation, ProducersAndConsumersDestroyedUnderRunningAudioThreadsAreFreed)
{
    Conduvel* registry = Conduvel::Attach();
    {
        PushingThread pusher;
        PullingThread puller;
        Consumer* listener = registry->CreateConsumer(nullptr, nullptr);
        puller.Use(listener);
        const int rounds = 300 / TorvaTest::kSanitizerTimeScale + 20;
        for (int round = 0; round < rounds; ++round)
        {
            Producer* producer = registry->CreateProducer(nullptr, nullptr);
            pusher.Use(producer);
            ASSERT_EQ(registry->ConnectConsumerToProducer(listener, producer), CDVL_kRequestQueued);
            // A second consumer destroyed while the producer may still be
            // applying its connection.
            Consumer* brief = registry->CreateConsumer(nullptr, nullptr);
            registry->ConnectConsumerToProducer(brief, producer);
            const int64_t pushes = pusher.Pushes();
            while (pusher.Pushes() < pushes + 2) std::this_thread::yield();
            registry->DestroyConsumer(brief);
            // Once, the listener hears the producer before it goes, however
            // the threads were scheduled: on a loaded machine the rounds can
            // all pass before the puller runs at all.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (round == 0 && puller.Frames() == 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            // The owner stops using its handle, then destroys it while the
            // audio thread may be inside a push, and the listener inside a pull.
            pusher.Use(nullptr);
            registry->DestroyProducer(producer);
            if (round % 16 == 0)
            {
                // The listener is destroyed while it pulls, and made anew.
                puller.Use(nullptr);
                registry->DestroyConsumer(listener);
                listener = registry->CreateConsumer(nullptr, nullptr);
                puller.Use(listener);
            }
        }
        EXPECT_GT(puller.Frames(), 0);
        // Frees run while the threads keep going: far fewer wait than were made.
        EXPECT_LT(Conduvel::CountRetired(), 16u);
        puller.Use(nullptr);
        registry->DestroyConsumer(listener);
    }
    ExpectAllFreed(*registry);
    Conduvel::Detach();
}

TEST(ExchangeReclamation, TenThousandSendersKeepTheProcessMemoryWhereItWas)
{
    Conduvel* registry = Conduvel::Attach();
    const int total = TorvaTest::kSanitizerTimeScale == 1 ? 10000 : 1000;
    for (const bool withAudio : {false, true})
    {
        SCOPED_TRACE(withAudio ? "with a consumer connected and audio running" : "alone");
        PushingThread pusher;
        PullingThread puller;
        int64_t afterFirstHundred = 0;
        for (int i = 0; i < total; ++i)
        {
            if (i == 100) afterFirstHundred = ResidentBytes();
            Producer* producer = registry->CreateProducer(nullptr, nullptr);
            Consumer* consumer = nullptr;
            if (withAudio)
            {
                consumer = registry->CreateConsumer(nullptr, nullptr);
                registry->ConnectConsumerToProducer(consumer, producer);
                pusher.Use(producer);
                puller.Use(consumer);
                const int64_t pushes = pusher.Pushes();
                while (pusher.Pushes() < pushes + 1) std::this_thread::yield();
                pusher.Use(nullptr);
                puller.Use(nullptr);
            }
            registry->DestroyProducer(producer);
            if (consumer) registry->DestroyConsumer(consumer);
        }
        const int64_t grown = ResidentBytes() - afterFirstHundred;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        // The sanitizers' allocators keep freed blocks resident (ASan's
        // quarantine), so only the plain build can weigh the process; here
        // the registry's own count below proves every object was freed.
        (void)grown;
#else
        EXPECT_LT(grown, int64_t{5} << 20) << grown << " bytes more after " << total << " senders";
#endif
    }
    ExpectAllFreed(*registry);
    Conduvel::Detach();
}
