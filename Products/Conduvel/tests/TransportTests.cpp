// The producer and consumer on their own: blocks, wraps, counts, requests.

#include "Producer.h"
#include "ScopedRealtimeCheck.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using namespace Conduvel2;

namespace {

// A stereo block whose left samples count up from `first` and whose right
// samples are their negatives.
struct Block
{
    // The cast turns a negative count into a huge vector size, so callers pass zero or more. With
    // 3 frames and a first value of 7000 the left side holds 7000, 7001, 7002 and the right side
    // -7000, -7001, -7002.
    Block(int32_t frames, float first = 0.0f) : left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames))
    {
        for (int32_t i = 0; i < frames; ++i)
        {
            left[static_cast<size_t>(i)] = first + static_cast<float>(i);
            right[static_cast<size_t>(i)] = -(first + static_cast<float>(i));
        }
    }
    int32_t Frames() const { return static_cast<int32_t>(left.size()); }
    std::vector<float> left, right;
};

// Produces a ramp across blocks and checks what a consumer pulls from it.
class Ramp
{
public:
    // Calls carry on one ramp: two pushes of 48 send 0 to 47, then 48 to 95, so the first sample
    // of a pull tells which frame it came from. Floats hold whole numbers exactly up to 2^24,
    // which keeps the equality checks exact for ramps below that.
    void PushTo(Producer& producer, int32_t frames)
    {
        Block block(frames, static_cast<float>(m_next));
        m_next += frames;
        producer.Push(block.left.data(), block.right.data(), frames);
    }
    // The left value the next PushTo starts with; read it before that push, which moves it on.
    int64_t Next() const { return m_next; }

private:
    int64_t m_next = 0;
};

// Pulls `frames` and returns the first left sample (-1 for silence), after
// checking that the block is a whole ramp run with its mirrored right side.
float PullFirst(Consumer& consumer, int32_t frames, int32_t* delivered = nullptr)
{
    // The buffer starts as a ramp from 12345, so the zero checks below pass only when Pull itself
    // writes the silence.
    Block out(frames, 12345.0f);
    const int32_t n = consumer.Pull(out.left.data(), out.right.data(), frames);
    if (delivered) *delivered = n;
    if (n == 0)
    {
        for (int32_t i = 0; i < frames; ++i)
        {
            EXPECT_EQ(out.left[static_cast<size_t>(i)], 0.0f);
            EXPECT_EQ(out.right[static_cast<size_t>(i)], 0.0f);
        }
        // No left sample in these tests is below 0, so -1 cannot be mistaken for audio.
        return -1.0f;
    }
    // A pull is all or nothing: a count other than 0 has to be the full request.
    EXPECT_EQ(n, frames);
    for (int32_t i = 0; i < frames; ++i)
    {
        EXPECT_EQ(out.left[static_cast<size_t>(i)], out.left[0] + static_cast<float>(i)) << "frame " << i;
        EXPECT_EQ(out.right[static_cast<size_t>(i)], -out.left[static_cast<size_t>(i)]);
    }
    return out.left[0];
}

// Queues the connect and applies it at once on the calling thread, with no audio pushed.
// ASSERT_TRUE needs a function returning void, and its failure leaves only this helper: the
// calling test goes on.
void Connect(Producer& producer, Consumer& consumer)
{
    ASSERT_TRUE(producer.PushConnectionRequest(true, &consumer));
    producer.ProcessConnectionRequests();
}

// Pushes blocks until the write position stands at `to` (a consumer must be
// connected for the position to move).
void MoveWritePosition(Producer& producer, int32_t to)
{
    Ramp ramp;
    while (producer.GetWritePosition() != to)
    {
        // Heads for the target, or for the ring's end when the target lies behind, because the
        // position wraps to 0 there. From 5000 to a target of 1000 it first fills up to the end,
        // then pushes 1000 more. No block is longer than this distance, so the position cannot
        // step over the target.
        const int32_t left = to > producer.GetWritePosition() ? to - producer.GetWritePosition()
                                                              : kRingFrames - producer.GetWritePosition();
        ramp.PushTo(producer, std::min(left, 4096));
    }
}

struct Notices
{
    // Static so that it fits a plain function pointer; the user pointer carries the object. Each
    // call appends its code but overwrites the thread, which therefore belongs to the latest
    // notice.
    static void Record(void* user, int32_t code)
    {
        auto* self = static_cast<Notices*>(user);
        self->codes.push_back(code);
        self->thread = std::this_thread::get_id();
    }
    std::vector<int32_t> codes;
    std::thread::id thread;
};

} // namespace

TEST(ExchangeTransport, NewObjectsShowTheirNumberAndStartEmpty)
{
    Producer producer(3, 512);
    Consumer consumer(4);
    EXPECT_STREQ(producer.GetName(), "Flinder 3");
    EXPECT_STREQ(consumer.GetName(), "Torva 4");
    EXPECT_EQ(producer.GetWritePosition(), 0);
    EXPECT_EQ(producer.CountConsumers(), 0);
    EXPECT_EQ(consumer.GetProducer(), nullptr);
    EXPECT_EQ(consumer.GetAvailable(), 0);
    EXPECT_FALSE(consumer.IsOutOfSync());
}

TEST(ExchangeTransport, PushWithoutConsumerLeavesWritePosition)
{
    Producer producer(1, 32);
    Block block(256);
    producer.Push(block.left.data(), block.right.data(), 256);
    EXPECT_EQ(producer.GetWritePosition(), 0);
}

TEST(ExchangeTransport, BlocksWrapAtTheRingsEnd)
{
    // Write position before the push, block length, write position after.
    struct Case
    {
        int32_t start, frames, after;
    } cases[] = {
        {kRingFrames - 100, 256, 156},  // 100 at the end, 156 at the start
        {kRingFrames - 256, 256, 0},    // ends exactly at the end
        {kRingFrames - 1, 2, 1},
        {1000, 512, 1512},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.start);
        Producer producer(1, 32);
        Consumer consumer(1);
        Connect(producer, consumer);
        MoveWritePosition(producer, c.start);
        // MoveWritePosition pushed frames that nobody pulled. Without this reset they would still
        // count as available, and the checks below expect exactly one block.
        ASSERT_TRUE(consumer.Reset(c.start, producer.Tag())); // as a resync would
        Block block(c.frames, 7000.0f);
        producer.Push(block.left.data(), block.right.data(), c.frames);
        EXPECT_EQ(producer.GetWritePosition(), c.after);
        EXPECT_EQ(consumer.GetAvailable(), c.frames);
        // The pull has to join the part at the ring's end and the part at its start into one
        // unbroken ramp, which PullFirst checks frame by frame.
        EXPECT_EQ(PullFirst(consumer, c.frames), 7000.0f);
        EXPECT_EQ(consumer.GetReadPosition(), c.after);
        EXPECT_EQ(consumer.GetAvailable(), 0);
    }
}

TEST(ExchangeTransport, UnderrunGivesSilenceAndKeepsCountAndPosition)
{
    Producer producer(1, 32);
    Consumer consumer(1);
    Connect(producer, consumer);
    int32_t delivered = -1;
    EXPECT_EQ(PullFirst(consumer, 64, &delivered), -1.0f); // right after the connect
    EXPECT_EQ(delivered, 0);
    Ramp ramp;
    ramp.PushTo(producer, 48);
    // 48 frames cannot fill a request for 64, so the pull gives silence and takes nothing; the
    // next two checks hold it to that.
    EXPECT_EQ(PullFirst(consumer, 64, &delivered), -1.0f);
    EXPECT_EQ(consumer.GetAvailable(), 48);
    EXPECT_EQ(consumer.GetReadPosition(), 0);
    ramp.PushTo(producer, 48);
    // The 48 frames kept from before and the 48 new ones make 96. The pull starts at sample 0,
    // which shows the failed pull dropped nothing, and leaves 96 - 64 = 32.
    EXPECT_EQ(PullFirst(consumer, 64), 0.0f);
    EXPECT_EQ(consumer.GetAvailable(), 32);
}

TEST(ExchangeTransport, LargerPullsGetAWholeBlockAfterEnoughPushes)
{
    Producer producer(1, 32);
    Consumer consumer(1);
    Connect(producer, consumer);
    Ramp ramp;
    std::vector<float> firsts;
    for (int i = 0; i < 8; ++i)
    {
        ramp.PushTo(producer, 256);
        // Every second pull finds 256 frames and gives -1; the one after finds 512 and empties the
        // ring. The firsts therefore step by 512, with no frame lost or repeated.
        firsts.push_back(PullFirst(consumer, 512));
    }
    EXPECT_EQ(firsts, (std::vector<float>{-1, 0, -1, 512, -1, 1024, -1, 1536}));
}

TEST(ExchangeTransport, ResyncRestartsEveryConsumerWithNothingAvailable)
{
    Producer producer(1, 32);
    Consumer a(1), b(2);
    Connect(producer, a);
    Connect(producer, b);
    Ramp ramp;
    ramp.PushTo(producer, 300);
    // Leaves the two consumers at different places, a with 200 frames unread and b with 300, so
    // the resync has to bring both to the write position.
    ASSERT_EQ(PullFirst(a, 100), 0.0f);
    producer.ResyncConsumers();
    for (Consumer* c : {&a, &b})
    {
        EXPECT_EQ(c->GetAvailable(), 0);
        EXPECT_EQ(c->GetReadPosition(), producer.GetWritePosition());
    }
    ramp.PushTo(producer, 100);
    EXPECT_EQ(PullFirst(a, 100), 300.0f); // only what came after the resync
    EXPECT_EQ(PullFirst(b, 100), 300.0f);
}

TEST(ExchangeTransport, BlockSizeResyncIsAppliedByTheNextPush)
{
    Producer producer(1, 32);
    Consumer consumer(1);
    Connect(producer, consumer);
    Ramp ramp;
    ramp.PushTo(producer, 200);
    producer.SetBlockSize(1024); // from another thread: the audio thread applies it
    EXPECT_EQ(consumer.GetAvailable(), 200);
    ramp.PushTo(producer, 64);
    // The pending resync comes before the new block is written: it drops the 200 old frames and
    // then counts the 64. In the other order the consumer would have 0 here.
    EXPECT_EQ(consumer.GetAvailable(), 64);
    EXPECT_EQ(PullFirst(consumer, 64), 200.0f);
}

TEST(ExchangeTransport, SwitchingProducersReadsOnlyTheNewOne)
{
    Producer a(1, 32), b(2, 32);
    Notices notices;
    Consumer owned(2, &Notices::Record, &notices);
    Connect(a, owned);
    Ramp rampA;
    rampA.PushTo(a, 128);
    ASSERT_EQ(owned.GetAvailable(), 128);

    // The registry queues the disconnect at A and the connect at B; B applies first.
    ASSERT_TRUE(a.PushConnectionRequest(false, &owned));
    ASSERT_TRUE(b.PushConnectionRequest(true, &owned));
    Block fromB(64, 50000.0f);
    // This push applies the queued connect before it writes, so its own 64 frames already count.
    // Starting at 50000 keeps B's samples apart from A's ramp, which begins at 0.
    b.Push(fromB.left.data(), fromB.right.data(), 64);
    EXPECT_EQ(owned.GetProducer(), &b);
    EXPECT_EQ(a.CountConsumers(), 1); // until A's next push
    EXPECT_EQ(owned.GetAvailable(), 64);

    rampA.PushTo(a, 64); // applies the disconnect first: A no longer counts into it
    EXPECT_EQ(a.CountConsumers(), 0);
    EXPECT_EQ(owned.GetProducer(), &b);
    EXPECT_EQ(owned.GetAvailable(), 64);
    EXPECT_EQ(PullFirst(owned, 64), 50000.0f);
    // One notice for the connect at A, one for the connect at B and one for the late disconnect at
    // A, which is reported although the consumer already belongs to B.
    EXPECT_EQ(notices.codes, (std::vector<int32_t>{2, 2, 2}));
}

TEST(ExchangeTransport, AStoppedConsumerGoesOutOfSyncAndRecoversOnResync)
{
    Producer producer(1, 32);
    Consumer consumer(1);
    Connect(producer, consumer);
    Ramp ramp;
    // Pushes as many whole blocks of 512 as fit in the ring and pulls none. The consumer is then
    // as far behind as it may be while still in sync.
    for (int32_t pushed = 0; pushed + 512 <= kRingFrames; pushed += 512)
        ramp.PushTo(producer, 512);
    EXPECT_FALSE(consumer.IsOutOfSync());
    ramp.PushTo(producer, 512); // a whole ring behind: the oldest unread frames are gone
    EXPECT_TRUE(consumer.IsOutOfSync());
    EXPECT_LE(consumer.GetAvailable(), kRingFrames);
    for (int i = 0; i < 400; ++i) ramp.PushTo(producer, 512); // never counts on
    EXPECT_LE(consumer.GetAvailable(), kRingFrames);
    EXPECT_EQ(PullFirst(consumer, 512), -1.0f); // stale audio never comes out

    producer.ResyncConsumers();
    EXPECT_FALSE(consumer.IsOutOfSync());
    // Taken before the push, which moves Next on by 512.
    const float next = static_cast<float>(ramp.Next());
    ramp.PushTo(producer, 512);
    EXPECT_EQ(PullFirst(consumer, 512), next);
}

TEST(ExchangeTransport, AFullListLeavesTheSeventeenthUnconnected)
{
    Producer producer(1, 32);
    std::vector<std::unique_ptr<Consumer>> consumers;
    // Sized up front because each consumer keeps a pointer to its element; growing the vector
    // later could move the elements.
    std::vector<Notices> notices(17);
    for (int i = 0; i < 17; ++i)
    {
        consumers.push_back(std::make_unique<Consumer>(i + 1, &Notices::Record, &notices[static_cast<size_t>(i)]));
        if (i < 16)
        {
            ASSERT_TRUE(producer.PushConnectionRequest(true, consumers.back().get()));
        }
    }
    EXPECT_FALSE(producer.PushConnectionRequest(true, consumers[16].get())); // the pool is used up until applied
    producer.ProcessConnectionRequests();
    // Applying the first 16 requests gave their entries back, so this one is accepted. Acceptance
    // only means queued: the list is full, and the connect fails when it is applied.
    ASSERT_TRUE(producer.PushConnectionRequest(true, consumers[16].get()));
    producer.ProcessConnectionRequests();
    EXPECT_EQ(producer.CountConsumers(), 16);
    EXPECT_EQ(consumers[15]->GetProducer(), &producer);
    EXPECT_EQ(consumers[16]->GetProducer(), nullptr);
    EXPECT_EQ(notices[16].codes, (std::vector<int32_t>{2})); // still told
    // A disconnect frees a place.
    ASSERT_TRUE(producer.PushConnectionRequest(false, consumers[0].get()));
    // Requests apply in the order they were queued, so the disconnect has to come first to free
    // the place this connect takes.
    ASSERT_TRUE(producer.PushConnectionRequest(true, consumers[16].get()));
    producer.ProcessConnectionRequests();
    EXPECT_EQ(consumers[0]->GetProducer(), nullptr);
    EXPECT_EQ(consumers[16]->GetProducer(), &producer);
    EXPECT_EQ(producer.ConsumerAt(0), consumers[1].get()); // the order of the others stays
    EXPECT_EQ(producer.ConsumerAt(15), consumers[16].get());
}

TEST(ExchangeTransport, ConnectionNoticeRunsOnTheProducersThread)
{
    Producer producer(1, 32);
    Notices notices;
    Consumer consumer(1, &Notices::Record, &notices);
    ASSERT_TRUE(producer.PushConnectionRequest(true, &consumer));
    std::thread audio([&] {
        Block block(32);
        producer.Push(block.left.data(), block.right.data(), 32);
    });
    // Must be read before the join: a joined thread object gives the id that stands for no thread.
    const std::thread::id audioId = audio.get_id();
    audio.join();
    // The join makes the other thread's writes visible here, so Notices needs no lock. The single
    // code shows that Push applied the request by itself.
    EXPECT_EQ(notices.codes, (std::vector<int32_t>{2}));
    EXPECT_EQ(notices.thread, audioId);
}

TEST(ExchangeTransport, AudioPathNeitherAllocatesNorLocks)
{
    // One consumer, and the 16 that fill a producer's list.
    for (int count : {1, 16})
    {
        SCOPED_TRACE(count);
        Producer producer(1, 32);
        std::vector<std::unique_ptr<Consumer>> consumers;
        for (int i = 0; i < count; ++i) consumers.push_back(std::make_unique<Consumer>(i + 1));
        Block block(512, 1.0f);
        Block out(512);
        // All setup, including the queueing, stays outside the checked scope, since building
        // vectors and consumers allocates.
        for (auto& c : consumers) ASSERT_TRUE(producer.PushConnectionRequest(true, c.get()));
        {
            TorvaTest::ScopedRealtimeCheck check("exchange push, pull and requests");
            producer.ProcessConnectionRequests();
            for (int i = 0; i < 200; ++i)
            {
                producer.Push(block.left.data(), block.right.data(), 512);
                for (auto& c : consumers) EXPECT_EQ(c->Pull(out.left.data(), out.right.data(), 512), 512);
            }
            producer.ResyncConsumers();
            producer.SetBlockSize(2048);
            // SetBlockSize leaves its resync to the next push, so this push brings that path under
            // the check too.
            producer.Push(block.left.data(), block.right.data(), 512);
        }
        EXPECT_EQ(producer.CountConsumers(), count);
    }
}
