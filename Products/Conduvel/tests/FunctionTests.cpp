// The bundle as its clients see it: loaded with dlopen, every function and
// result code of the flat interface.

#include "Conduvel.h"
#include "ExchangeLibrary.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using ExchangeTest::LibraryTest;

namespace {

// Drops the result of CDVL_GetName, because the text alone tells the cases apart: a failed call
// writes "Error" or "Not found" into the buffer.
std::string NameOf(const ExchangeTest::Library& lib, void* registry, void* handle)
{
    char buffer[CDVL_kNameLength + 1] = {};
    lib.CDVL_GetName(registry, handle, buffer);
    return buffer;
}

// Every notice a callback gets, with the thread it came on.
struct Notices
{
    // The user pointer is the Notices given when the object was created. Nothing is locked here,
    // so a test may read the codes only while no other thread can be calling.
    static void Record(void* user, int32_t code)
    {
        auto* self = static_cast<Notices*>(user);
        self->codes.push_back(code);
        self->thread = std::this_thread::get_id();
    }
    std::vector<int32_t> codes;
    std::thread::id thread;
};

// Pushes `frames` of silence-free audio on the producer.
void PushBlock(const ExchangeTest::Library& lib, void* registry, void* producer, int32_t frames, float first = 1.0f)
{
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    // Both channels hold the same ramp, so the first sample identifies a block: with first at 100
    // and 64 frames it runs from 100 to 163.
    for (int32_t i = 0; i < frames; ++i)
        left[static_cast<size_t>(i)] = right[static_cast<size_t>(i)] = first + static_cast<float>(i);
    lib.CDVL_PushSamples(registry, producer, left.data(), right.data(), frames);
}

// The first sample pulled, or -1 for silence.
float PullBlock(const ExchangeTest::Library& lib, void* registry, void* consumer, int32_t frames)
{
    // Filled with 9 beforehand so that silence written by the pull can be told from buffers it
    // left alone: with 0 frames returned, a first sample of 0 gives -1 and anything else -2.
    std::vector<float> left(static_cast<size_t>(frames), 9.0f), right(static_cast<size_t>(frames), 9.0f);
    const int32_t n = lib.CDVL_PullSamples(registry, consumer, left.data(), right.data(), frames);
    if (n == 0)
        return left[0] == 0.0f ? -1.0f : -2.0f;
    EXPECT_EQ(n, frames);
    return left[0];
}

} // namespace

TEST(ExchangeBundle, ExportsExactlyTheNineteenFunctions)
{
    std::set<std::string> names;
    ASSERT_TRUE(TestTools::ExportedSymbols(CONDUVEL2_BINARY, names));
    const std::set<std::string> expected = {
        "CDVL_Attach", "CDVL_Detach", "CDVL_CreateConsumer", "CDVL_CreateProducer", "CDVL_DestroyConsumer",
        "CDVL_DestroyProducer", "CDVL_SetBlockSize", "CDVL_CountConnections", "CDVL_ResyncConsumers",
        "CDVL_SetName", "CDVL_GetName", "CDVL_GetConnectedProducer", "CDVL_ConnectConsumerToProducer",
        "CDVL_DisconnectConsumerFromProducer", "CDVL_GetProducerByName", "CDVL_GetProducerCount",
        "CDVL_GetProducerByIndex", "CDVL_PushSamples", "CDVL_PullSamples"};
    EXPECT_EQ(names, expected);

    // Its own symbols bind to themselves, and every reference is resolved.
    const std::string dynamic = TestTools::TempPath("conduvel-dynamic.txt");
    ASSERT_EQ(TestTools::RunWithOutput({"/usr/bin/readelf", "-dW", CONDUVEL2_BINARY}, dynamic), 0);
    EXPECT_NE(TestTools::ReadText(dynamic).find("SYMBOLIC"), std::string::npos);
}

TEST(ExchangeBundle, InfoListCarriesTheVersion)
{
    const std::string binary = CONDUVEL2_BINARY;
    EXPECT_NE(binary.find("/Conduvel2.bundle/Contents/x86_64-linux/Conduvel2.so"), std::string::npos);
    // Cuts the path at the architecture directory: Contents/x86_64-linux/Conduvel2.so becomes
    // Contents/Info.plist.
    const std::string plist = binary.substr(0, binary.rfind("/x86_64-linux/")) + "/Info.plist";
    const std::string text = TestTools::ReadText(plist);
    // The match includes the newline and tab between key and value, so a plist laid out
    // differently fails even with the right version.
    EXPECT_NE(text.find("<key>CFBundleVersion</key>\n\t<string>" CONDUVEL2_BUNDLE_VERSION "</string>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<string>Conduvel2</string>"), std::string::npos);
}

TEST_F(LibraryTest, AttachCountsAndALaterAttachMakesAFreshRegistry)
{
    // The fixture has attached once already, so this attach makes two and the registry goes away
    // with the second detach.
    EXPECT_EQ(lib.CDVL_Attach(), registry); // one registry per process
    void* producer = lib.CDVL_CreateProducer(registry, nullptr, nullptr);
    lib.CDVL_Detach();
    EXPECT_EQ(lib.CDVL_GetProducerCount(registry), 1); // still attached once
    lib.CDVL_Detach();
    // The old handle now answers as a null registry does.
    EXPECT_EQ(lib.CDVL_GetProducerCount(registry), 0);
    EXPECT_EQ(NameOf(lib, registry, producer), "Error");
    lib.CDVL_Detach(); // nothing to detach: nothing happens

    // Stored in the fixture's member so that TearDown's detach matches this attach.
    registry = lib.CDVL_Attach();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(lib.CDVL_GetProducerCount(registry), 0);
    // Asked before a new producer is created, as that one might be given the old address and would
    // then answer to the stale handle.
    EXPECT_EQ(NameOf(lib, registry, producer), "Not found");
    void* fresh = lib.CDVL_CreateProducer(registry, nullptr, nullptr);
    EXPECT_EQ(NameOf(lib, registry, fresh), "Flinder 1");
}

TEST_F(LibraryTest, NewObjectsAreNumberedAfterTheLargestNumberShown)
{
    void* p1 = lib.CDVL_CreateProducer(registry, nullptr, nullptr);
    void* p2 = lib.CDVL_CreateProducer(registry, nullptr, nullptr);
    void* p3 = lib.CDVL_CreateProducer(registry, nullptr, nullptr);
    EXPECT_EQ(NameOf(lib, registry, p1), "Flinder 1");
    EXPECT_EQ(NameOf(lib, registry, p2), "Flinder 2");
    EXPECT_EQ(NameOf(lib, registry, p3), "Flinder 3");
    // The names left are Flinder 1, Flinder 2 and Bass, so the largest number is 2 and the next
    // producer gets 3, although p3 has had it before.
    ASSERT_TRUE(lib.CDVL_SetName(registry, p3, "Bass", false));
    EXPECT_EQ(NameOf(lib, registry, lib.CDVL_CreateProducer(registry, nullptr, nullptr)), "Flinder 3");
    ASSERT_TRUE(lib.CDVL_SetName(registry, p1, "Flinder 9", false));
    EXPECT_EQ(NameOf(lib, registry, lib.CDVL_CreateProducer(registry, nullptr, nullptr)), "Flinder 10");
    // Flinder 9 goes, but 10 is still there, so the next is 11 and neither 1 nor 9 comes back.
    lib.CDVL_DestroyProducer(registry, p1); // gaps are not reused, the largest goes
    EXPECT_EQ(NameOf(lib, registry, lib.CDVL_CreateProducer(registry, nullptr, nullptr)), "Flinder 11");

    void* c1 = lib.CDVL_CreateConsumer(registry, nullptr, nullptr);
    void* c2 = lib.CDVL_CreateConsumer(registry, nullptr, nullptr);
    EXPECT_EQ(NameOf(lib, registry, c1), "Torva 1");
    EXPECT_EQ(NameOf(lib, registry, c2), "Torva 2");
    // Torva 1 then has the largest number left, so the next consumer is Torva 2.
    ASSERT_TRUE(lib.CDVL_SetName(registry, c2, "Torva x", false)); // does not parse: counts as 0
    EXPECT_EQ(NameOf(lib, registry, lib.CDVL_CreateConsumer(registry, nullptr, nullptr)), "Torva 2");
    // One more than the largest int32_t would overflow; the number stays at the maximum, and two
    // consumers then share a name.
    ASSERT_TRUE(lib.CDVL_SetName(registry, c1, "Torva 2147483647", false));
    EXPECT_EQ(NameOf(lib, registry, lib.CDVL_CreateConsumer(registry, nullptr, nullptr)), "Torva 2147483647");
}

TEST_F(LibraryTest, SetNameRefusesAProducersNameUnlessAllowed)
{
    void* a = lib.CDVL_CreateProducer(registry, nullptr, nullptr);
    void* b = lib.CDVL_CreateProducer(registry, nullptr, nullptr);
    void* c = lib.CDVL_CreateConsumer(registry, nullptr, nullptr);
    void* d = lib.CDVL_CreateConsumer(registry, nullptr, nullptr);
    // 300 characters are cut to 255 when stored. A later request for 255 of them plus an h is cut
    // before it is compared, so it meets a's own name and is refused.
    const std::string longName(300, 'g');
    // The rows run in order on the same four objects, so a row starts from the names the earlier
    // ones have left: from the third row on both producers are called Flinder 1, until a is given
    // the long name.
    struct Case
    {
        void* handle;
        std::string name;
        bool allow, result;
        std::string shown; // the handle's name afterwards
    } cases[] = {
        {b, "Flinder 1", false, false, "Flinder 2"}, // another producer's name
        {a, "Flinder 1", false, false, "Flinder 1"}, // its own name counts too
        {b, "Flinder 1", true, true, "Flinder 1"},
        {c, "Flinder 1", false, false, "Torva 1"},   // a consumer given a producer's name
        {c, "Flinder 1", true, true, "Flinder 1"},
        {d, "Torva 2", false, true, "Torva 2"},      // consumer names are not compared
        {d, "Flinder 1", false, false, "Torva 2"},
        {a, longName, false, true, std::string(255, 'g')},
        {a, std::string(255, 'g') + "h", false, false, std::string(255, 'g')}, // equal once cut
        {a, "", false, true, ""},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name.substr(0, 20));
        EXPECT_EQ(lib.CDVL_SetName(registry, k.handle, k.name.c_str(), k.allow), k.result);
        EXPECT_EQ(NameOf(lib, registry, k.handle), k.shown);
    }
    // The address of a local variable serves as a handle the registry never gave out. With allow
    // set to true, a clash of names cannot be the reason for the refusal.
    int unregistered = 0;
    EXPECT_FALSE(lib.CDVL_SetName(registry, &unregistered, "Lead", true));
    EXPECT_FALSE(lib.CDVL_SetName(nullptr, a, "Lead", true));
}

TEST_F(LibraryTest, GetNameAnswersErrorAndNotFound)
{
    void* producer = lib.CDVL_CreateProducer(registry, nullptr, nullptr);
    char buffer[CDVL_kNameLength + 1];
    // A failed call returns false and still fills the buffer, so a caller that shows the text
    // without checking gets something readable.
    EXPECT_FALSE(lib.CDVL_GetName(nullptr, producer, buffer));
    EXPECT_STREQ(buffer, "Error");
    int stranger = 0;
    EXPECT_FALSE(lib.CDVL_GetName(registry, &stranger, buffer));
    EXPECT_STREQ(buffer, "Not found");
    EXPECT_TRUE(lib.CDVL_GetName(registry, producer, buffer));
    EXPECT_STREQ(buffer, "Flinder 1");
    lib.CDVL_DestroyProducer(registry, producer);
    EXPECT_FALSE(lib.CDVL_GetName(registry, producer, buffer));
    EXPECT_STREQ(buffer, "Not found");
}

TEST_F(LibraryTest, ConnectAndDisconnectCodes)
{
    void* a = lib.CDVL_CreateProducer(registry, nullptr, nullptr);
    void* b = lib.CDVL_CreateProducer(registry, nullptr, nullptr);
    void* consumer = lib.CDVL_CreateConsumer(registry, nullptr, nullptr);
    int strangers[2] = {};

    // With both handles unknown the answer is 3, for the consumer; 2, for the producer, comes up
    // once the consumer is known. 4 means that there is no connection to end.
    EXPECT_EQ(lib.CDVL_ConnectConsumerToProducer(registry, &strangers[0], &strangers[1]), 3);
    EXPECT_EQ(lib.CDVL_ConnectConsumerToProducer(registry, consumer, &strangers[1]), 2);
    EXPECT_EQ(lib.CDVL_DisconnectConsumerFromProducer(registry, &strangers[0]), 3);
    EXPECT_EQ(lib.CDVL_DisconnectConsumerFromProducer(registry, consumer), 4);

    EXPECT_EQ(lib.CDVL_ConnectConsumerToProducer(registry, consumer, a), 0);
    EXPECT_EQ(lib.CDVL_GetConnectedProducer(registry, consumer), nullptr); // queued, not applied
    PushBlock(lib, registry, a, 32);
    EXPECT_EQ(lib.CDVL_GetConnectedProducer(registry, consumer), a);
    EXPECT_EQ(lib.CDVL_CountConnections(registry, consumer), 1);
    EXPECT_EQ(lib.CDVL_CountConnections(registry, a), 1);

    // A switch queues a disconnect at A and a connect at B.
    EXPECT_EQ(lib.CDVL_ConnectConsumerToProducer(registry, consumer, b), 0);
    PushBlock(lib, registry, b, 32);
    EXPECT_EQ(lib.CDVL_GetConnectedProducer(registry, consumer), b);
    EXPECT_EQ(lib.CDVL_CountConnections(registry, a), 1); // until A's next push
    // A applies its disconnect late and finds that the consumer points to B; it takes the consumer
    // off its own list and leaves the connection to B alone.
    PushBlock(lib, registry, a, 32);
    EXPECT_EQ(lib.CDVL_CountConnections(registry, a), 0);
    EXPECT_EQ(lib.CDVL_GetConnectedProducer(registry, consumer), b);

    EXPECT_EQ(lib.CDVL_DisconnectConsumerFromProducer(registry, consumer), 0);
    PushBlock(lib, registry, b, 32);
    EXPECT_EQ(lib.CDVL_GetConnectedProducer(registry, consumer), nullptr);
    EXPECT_EQ(lib.CDVL_CountConnections(registry, consumer), 0);

    // A producer that applies a connect after it was destroyed.
    EXPECT_EQ(lib.CDVL_ConnectConsumerToProducer(registry, consumer, a), 0);
    lib.CDVL_DestroyProducer(registry, a);
    PushBlock(lib, registry, a, 32);
    // An unconnected consumer gave 4 earlier. Here it is 2: the late push did connect it, to a
    // producer the registry no longer lists.
    EXPECT_EQ(lib.CDVL_DisconnectConsumerFromProducer(registry, consumer), 2);
    EXPECT_EQ(lib.CDVL_ConnectConsumerToProducer(registry, consumer, a), 2);
}

TEST_F(LibraryTest, SeventeenthRequestAtAQuietProducerFindsNoRecord)
{
    void* producer = lib.CDVL_CreateProducer(registry, nullptr, nullptr);
    void* other = lib.CDVL_CreateProducer(registry, nullptr, nullptr);
    std::vector<void*> consumers;
    // A producer has 16 request records and gets them back when it pushes, so without a push the
    // seventeenth request fails with 7.
    for (int i = 0; i < 17; ++i) consumers.push_back(lib.CDVL_CreateConsumer(registry, nullptr, nullptr));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(lib.CDVL_ConnectConsumerToProducer(registry, consumers[static_cast<size_t>(i)], producer), 0);
    EXPECT_EQ(lib.CDVL_ConnectConsumerToProducer(registry, consumers[16], producer), 7);

    // A switch away whose disconnect finds no record stops there.
    PushBlock(lib, registry, producer, 32);
    // The push has applied the connects and freed the records. Each switch now queues a disconnect
    // at producer and a connect at other, which uses up the 16 records of both.
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(lib.CDVL_ConnectConsumerToProducer(registry, consumers[static_cast<size_t>(i)], other), 0);
    EXPECT_EQ(lib.CDVL_CountConnections(registry, producer), 16);
    // The consumer still belongs to the first producer, so another switch needs another disconnect
    // there, and no record is left for it.
    EXPECT_EQ(lib.CDVL_ConnectConsumerToProducer(registry, consumers[0], other), 7);
}

TEST_F(LibraryTest, AFullListLeavesTheSeventeenthUnconnected)
{
    void* producer = lib.CDVL_CreateProducer(registry, nullptr, nullptr);
    std::vector<void*> consumers;
    // Sized before the addresses are handed out: the library is given pointers to the elements,
    // which a growing vector would move.
    std::vector<Notices> notices(17);
    for (size_t i = 0; i < 17; ++i)
        consumers.push_back(lib.CDVL_CreateConsumer(registry, &Notices::Record, &notices[i]));
    for (size_t i = 0; i < 16; ++i) ASSERT_EQ(lib.CDVL_ConnectConsumerToProducer(registry, consumers[i], producer), 0);
    PushBlock(lib, registry, producer, 32);
    // Accepted with 0 because the push has freed the request records; it is the list of 16 places
    // that is full, and that shows when the request is applied.
    ASSERT_EQ(lib.CDVL_ConnectConsumerToProducer(registry, consumers[16], producer), 0);
    // Drops the notices that came with creating the consumer, so that what is left comes from the
    // push.
    notices[16].codes.clear();
    PushBlock(lib, registry, producer, 32);
    EXPECT_EQ(lib.CDVL_CountConnections(registry, producer), 16);
    EXPECT_EQ(lib.CDVL_GetConnectedProducer(registry, consumers[16]), nullptr);
    EXPECT_EQ(lib.CDVL_CountConnections(registry, consumers[16]), 0);
    // The owner is told exactly once, with code 2, although nothing was connected; it has to ask
    // for the connection to learn the outcome.
    EXPECT_EQ(notices[16].codes, (std::vector<int32_t>{2}));
}

TEST_F(LibraryTest, DestroyedConsumersLeaveTheirPlacesFree)
{
    void* producer = lib.CDVL_CreateProducer(registry, nullptr, nullptr);
    for (int i = 0; i < 16; ++i)
    {
        void* consumer = lib.CDVL_CreateConsumer(registry, nullptr, nullptr);
        ASSERT_EQ(lib.CDVL_ConnectConsumerToProducer(registry, consumer, producer), 0);
        // From the second round on, the push also clears out the consumer destroyed in the round
        // before, so the list does not fill up. The push after the loop takes care of the last
        // one.
        PushBlock(lib, registry, producer, 32);
        lib.CDVL_DestroyConsumer(registry, consumer);
    }
    PushBlock(lib, registry, producer, 32);
    EXPECT_EQ(lib.CDVL_CountConnections(registry, producer), 0);
    void* late = lib.CDVL_CreateConsumer(registry, nullptr, nullptr);
    ASSERT_EQ(lib.CDVL_ConnectConsumerToProducer(registry, late, producer), 0);
    PushBlock(lib, registry, producer, 64, 100.0f);
    EXPECT_EQ(lib.CDVL_GetConnectedProducer(registry, late), producer);
    PushBlock(lib, registry, producer, 64, 200.0f);
    EXPECT_EQ(PullBlock(lib, registry, late, 64), 100.0f); // the push that connected it counts
    EXPECT_EQ(PullBlock(lib, registry, late, 64), 200.0f);
}

TEST_F(LibraryTest, BlockSizeOnlyGrowsAndResetsEveryProducer)
{
    void* producers[2] = {lib.CDVL_CreateProducer(registry, nullptr, nullptr),
                          lib.CDVL_CreateProducer(registry, nullptr, nullptr)};
    void* consumers[2] = {lib.CDVL_CreateConsumer(registry, nullptr, nullptr),
                          lib.CDVL_CreateConsumer(registry, nullptr, nullptr)};
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_EQ(lib.CDVL_ConnectConsumerToProducer(registry, consumers[i], producers[i]), 0);
        PushBlock(lib, registry, producers[i], 64); // applies the connect, counts 64
    }
    // A size resets when it is above the largest so far: 128 is smaller and the second 512 equal,
    // so there the counts go on. The last size has to be compared as unsigned; as an int32_t it
    // would be -1 and look smaller.
    struct Step
    {
        uint32_t size;
        bool resets;
    } steps[] = {{256, true}, {512, true}, {128, false}, {512, false}, {0xffffffffu, true}};
    float first = 1000.0f;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.size);
        for (int i = 0; i < 2; ++i)
        {
            // Empties the consumer and then leaves exactly one older block in it, so the first
            // sample pulled after the size change tells whether a reset took place.
            PullBlock(lib, registry, consumers[i], 64); // whatever is left
            PushBlock(lib, registry, producers[i], 64, first - 1000.0f);
        }
        lib.CDVL_SetBlockSize(registry, step.size);
        for (int i = 0; i < 2; ++i)
        {
            // The push carries out a pending reset before it writes. In the step with 128 there is
            // none: the older block begins with 2000 and the new one with 3000, and the pulls
            // return them in that order.
            PushBlock(lib, registry, producers[i], 64, first);
            // After a reset only the new block is there; otherwise the older one comes first.
            EXPECT_EQ(PullBlock(lib, registry, consumers[i], 64), step.resets ? first : first - 1000.0f);
            if (!step.resets)
            {
                EXPECT_EQ(PullBlock(lib, registry, consumers[i], 64), first);
            }
        }
        first += 1000.0f;
    }
}

TEST_F(LibraryTest, CountsAndLookups)
{
    EXPECT_EQ(lib.CDVL_GetProducerCount(registry), 0);
    EXPECT_EQ(lib.CDVL_GetProducerByIndex(registry, 0), nullptr);
    void* a = lib.CDVL_CreateProducer(registry, nullptr, nullptr);
    void* b = lib.CDVL_CreateProducer(registry, nullptr, nullptr);
    void* c = lib.CDVL_CreateProducer(registry, nullptr, nullptr);
    lib.CDVL_DestroyProducer(registry, b);
    EXPECT_EQ(lib.CDVL_GetProducerCount(registry), 2);
    EXPECT_EQ(lib.CDVL_GetProducerByIndex(registry, 0), a);
    EXPECT_EQ(lib.CDVL_GetProducerByIndex(registry, 1), c); // removal keeps the order
    EXPECT_EQ(lib.CDVL_GetProducerByIndex(registry, 2), nullptr);
    EXPECT_EQ(lib.CDVL_GetProducerByIndex(registry, -1), nullptr);
    EXPECT_EQ(lib.CDVL_GetProducerByName(registry, "Flinder 3"), c);
    EXPECT_EQ(lib.CDVL_GetProducerByName(registry, "Flinder 2"), nullptr);
    EXPECT_EQ(lib.CDVL_GetProducerByName(registry, "flinder 1"), nullptr); // exact
    EXPECT_EQ(lib.CDVL_GetProducerByName(registry, "Flinder"), nullptr);
    // The allowed duplicate leaves two producers with one name; the search by name has to give the
    // one that comes first in the list.
    ASSERT_TRUE(lib.CDVL_SetName(registry, c, "Flinder 1", true));
    EXPECT_EQ(lib.CDVL_GetProducerByName(registry, "Flinder 1"), a); // the first
    int stranger = 0;
    EXPECT_EQ(lib.CDVL_CountConnections(registry, &stranger), 0);
    EXPECT_EQ(lib.CDVL_CountConnections(registry, b), 0);
    lib.CDVL_DestroyProducer(registry, b); // twice: nothing
    EXPECT_EQ(lib.CDVL_GetProducerCount(registry), 2);
}

TEST_F(LibraryTest, NullRegistryAnswers)
{
    void* producer = lib.CDVL_CreateProducer(registry, nullptr, nullptr);
    void* consumer = lib.CDVL_CreateConsumer(registry, nullptr, nullptr);
    EXPECT_EQ(lib.CDVL_CreateProducer(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(lib.CDVL_CreateConsumer(nullptr, nullptr, nullptr), nullptr);
    // The handles are real and registered, so the null registry is the one reason these calls do
    // nothing. The checks at the end show that both objects survived.
    lib.CDVL_DestroyProducer(nullptr, producer);
    lib.CDVL_DestroyConsumer(nullptr, consumer);
    lib.CDVL_SetBlockSize(nullptr, 4096);
    lib.CDVL_ResyncConsumers(nullptr, producer);
    EXPECT_EQ(lib.CDVL_CountConnections(nullptr, producer), 0);
    EXPECT_FALSE(lib.CDVL_SetName(nullptr, producer, "x", true));
    EXPECT_EQ(lib.CDVL_GetConnectedProducer(nullptr, consumer), nullptr);
    EXPECT_EQ(lib.CDVL_ConnectConsumerToProducer(nullptr, consumer, producer), 3);
    EXPECT_EQ(lib.CDVL_DisconnectConsumerFromProducer(nullptr, consumer), 3);
    EXPECT_EQ(lib.CDVL_GetProducerByName(nullptr, "Flinder 1"), nullptr);
    EXPECT_EQ(lib.CDVL_GetProducerCount(nullptr), 0);
    EXPECT_EQ(lib.CDVL_GetProducerByIndex(nullptr, 0), nullptr);
    float left[32] = {}, right[32] = {};
    lib.CDVL_PushSamples(nullptr, producer, left, right, 32);
    EXPECT_EQ(lib.CDVL_PullSamples(nullptr, consumer, left, right, 32), 0);
    // Nothing was done to the registered objects.
    EXPECT_EQ(lib.CDVL_GetProducerCount(registry), 1);
    EXPECT_EQ(NameOf(lib, registry, producer), "Flinder 1");
    EXPECT_EQ(NameOf(lib, registry, consumer), "Torva 1");
}

namespace {

// A producer's owner that lists the producers from inside its callback, as
// an editor refreshing its menu does.
struct Lister
{
    static void Callback(void* user, int32_t code)
    {
        auto* self = static_cast<Lister*>(user);
        self->codes.push_back(code);
        // The notice comes from a thread that is inside the registry, so these calls would hang
        // unless that thread may enter again. With the lock held no producer can come or go during
        // the loop, which keeps the count and the indices in step.
        const int32_t count = self->lib->CDVL_GetProducerCount(self->registry);
        std::string names;
        for (int32_t i = 0; i < count; ++i)
            names += NameOf(*self->lib, self->registry, self->lib->CDVL_GetProducerByIndex(self->registry, i)) + ";";
        self->listings.push_back(names);
    }
    const ExchangeTest::Library* lib;
    void* registry;
    std::vector<int32_t> codes;
    std::vector<std::string> listings;
};

// A consumer's owner that asks for its connection when told of a change.
struct Asker
{
    static void Callback(void* user, int32_t code)
    {
        auto* self = static_cast<Asker*>(user);
        // The first notice arrives while the consumer is still being created, when the consumer
        // field is still null; so the question waits for code 2.
        if (code == CDVL_kConnectionChanged)
        {
            self->connected = self->lib->CDVL_GetConnectedProducer(self->registry, self->consumer);
            self->thread = std::this_thread::get_id();
        }
        self->codes.push_back(code);
    }
    const ExchangeTest::Library* lib;
    void* registry;
    void* consumer = nullptr;
    void* connected = nullptr;
    std::thread::id thread;
    std::vector<int32_t> codes;
};

} // namespace

TEST_F(LibraryTest, CallbacksRunUnderTheLockAndCallBackIn)
{
    Lister lister{&lib, registry, {}, {}};
    Asker asker{&lib, registry, nullptr, nullptr, {}, {}};
    void* producer = lib.CDVL_CreateProducer(registry, &Lister::Callback, &lister);
    asker.consumer = lib.CDVL_CreateConsumer(registry, &Asker::Callback, &asker);
    void* second = lib.CDVL_CreateProducer(registry, nullptr, nullptr);
    ASSERT_TRUE(lib.CDVL_SetName(registry, second, "Keys", false));
    lib.CDVL_DestroyProducer(registry, second);
    // In order: the creation of the first producer, of the consumer and of the second producer,
    // the renaming, and the destruction. Listing 3 belongs to the renaming and shows both
    // producers; the last shows one again.
    EXPECT_EQ(lister.codes, (std::vector<int32_t>{0, 1, 0, 0, 0}));
    EXPECT_EQ(lister.listings.back(), "Flinder 1;");
    EXPECT_EQ(lister.listings[3], "Flinder 1;Keys;");
    EXPECT_EQ(asker.codes, (std::vector<int32_t>{1, 0, 0, 0})); // consumers are told first, from their creation on

    // Code 2 on the producer's thread, which may call in while the main thread holds nothing.
    ASSERT_EQ(lib.CDVL_ConnectConsumerToProducer(registry, asker.consumer, producer), 0);
    std::thread audio([&] { PushBlock(lib, registry, producer, 32); });
    // Read before the join, which resets the thread object's id.
    const std::thread::id audioId = audio.get_id();
    audio.join();
    EXPECT_EQ(asker.codes.back(), CDVL_kConnectionChanged);
    EXPECT_EQ(asker.thread, audioId);
    EXPECT_EQ(asker.connected, producer);
}

namespace {

// An instrument's owner: its callback touches its own fields, so a call after
// it was deleted is a use after free.
struct Owner
{
    static void Callback(void* user, int32_t code)
    {
        auto* self = static_cast<Owner*>(user);
        self->notices.fetch_add(1);
        self->lastCode = code;
    }
    // Atomic because notices may come from the main thread and from the pushing thread.
    std::atomic<int> notices{0};
    int lastCode = -1;
};

} // namespace

TEST_F(LibraryTest, AnOwnerDestroyedRightAfterAConnectIsNeverCalled)
{
    void* producer = lib.CDVL_CreateProducer(registry, nullptr, nullptr);
    std::atomic<bool> stop{false};
    // Pushes without a pause, so that a connect may be applied at any point while the main thread
    // destroys the consumer and its owner.
    std::thread audio([&] {
        std::vector<float> left(64, 0.5f), right(64, 0.5f);
        while (!stop.load()) lib.CDVL_PushSamples(registry, producer, left.data(), right.data(), 64);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int rounds = 0;
    // Ends after 300 rounds or two seconds, whichever comes first; the check for more than 10
    // rounds below makes sure a slow machine has still tried the race.
    while (rounds < 300 && std::chrono::steady_clock::now() < deadline)
    {
        auto owner = std::make_unique<Owner>();
        void* consumer = lib.CDVL_CreateConsumer(registry, &Owner::Callback, owner.get());
        const int32_t code = lib.CDVL_ConnectConsumerToProducer(registry, consumer, producer);
        EXPECT_TRUE(code == 0 || code == 7) << code; // 7 while the producer catches up
        if (rounds % 3 == 0) std::this_thread::yield(); // sometimes the connect is applied first
        // Must not return while a callback is still running, because the owner is deleted right
        // after it.
        lib.CDVL_DestroyConsumer(registry, consumer);
        owner.reset();
        ++rounds;
    }
    stop = true;
    audio.join();
    EXPECT_GT(rounds, 10);
    PushBlock(lib, registry, producer, 32); // whatever was still queued
    EXPECT_EQ(lib.CDVL_CountConnections(registry, producer), 0);
}

// The child half of the next test: run by it as a process of its own.
TEST(ExchangeChildProcess, ReportsItsOwnProducers)
{
    const char* report = std::getenv("CONDUVEL_CHILD_REPORT");
    // An ordinary run has no report path and skips this; the attach comes after the check, so a
    // skipped run touches no registry.
    if (!report) GTEST_SKIP() << "run by TwoProcessesSeeOnlyTheirOwnProducers";
    const ExchangeTest::Library& lib = ExchangeTest::Load();
    void* registry = lib.CDVL_Attach();
    void* producer = lib.CDVL_CreateProducer(registry, nullptr, nullptr);
    std::ofstream out(report);
    out << lib.CDVL_GetProducerCount(registry) << "|" << NameOf(lib, registry, producer) << "|";
    lib.CDVL_Detach();
}

TEST_F(LibraryTest, TwoProcessesSeeOnlyTheirOwnProducers)
{
    // With three here, a registry shared between processes would give the child a count of 4 and
    // the name Flinder 4.
    for (int i = 0; i < 3; ++i) lib.CDVL_CreateProducer(registry, nullptr, nullptr);
    const std::string report = TestTools::TempPath("conduvel-child.txt");
    std::remove(report.c_str());
    char self[4096] = {};
    // readlink writes no terminator; the buffer is zeroed and one byte is kept back, so the path
    // ends in a null even when it is cut.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    // The child inherits the variable. It is removed again afterwards, so that the child test
    // skips itself if this process runs it later.
    setenv("CONDUVEL_CHILD_REPORT", report.c_str(), 1);
    const int status = TestTools::Run({self, "--gtest_filter=ExchangeChildProcess.ReportsItsOwnProducers"});
    unsetenv("CONDUVEL_CHILD_REPORT");
    ASSERT_EQ(status, 0);
    // A skipped test also exits with 0, so the text is what proves that the child did its work.
    EXPECT_EQ(TestTools::ReadText(report), "1|Flinder 1|");
    EXPECT_EQ(lib.CDVL_GetProducerCount(registry), 3);
    EXPECT_EQ(NameOf(lib, registry, lib.CDVL_GetProducerByIndex(registry, 2)), "Flinder 3");
}

TEST_F(LibraryTest, TheBundleKeepsItsOwnCopyOfEverything)
{
    // This program links the same code statically: neither copy may stand in
    // for the other's symbols.
    Conduvel2::Conduvel* mine = Conduvel2::Conduvel::Attach();
    EXPECT_NE(static_cast<void*>(mine), registry);
    // One producer made in this copy alone: the bundle must still count 0 and the static copy 1.
    // Shared state would make both counts equal.
    mine->CreateProducer(nullptr, nullptr);
    EXPECT_EQ(lib.CDVL_GetProducerCount(registry), 0);
    EXPECT_EQ(CDVL_GetProducerCount(mine), 1);
    EXPECT_EQ(CDVL_GetProducerCount(registry), 0); // a handle of the bundle's is not this copy's
    Conduvel2::Conduvel::Detach();
}
