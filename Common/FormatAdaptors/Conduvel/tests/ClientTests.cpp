// The exchange clients against the real Conduvel2 bundle, installed under a
// private install root as the installer lays it out.

#include "ConduvelConsumerUser.h"
#include "ConduvelInstall.h"
#include "ConduvelProducerUser.h"
#include "ScopedRealtimeCheck.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using VFoundation::SString;

// Spells out the layout that ConnectToCDVL derives from a bundle path, for bundles named
// Conduvel2.
std::string Executable(const std::string& bundle)
{
    return bundle + "/Contents/x86_64-linux/Conduvel2.so";
}

// NOLOAD never loads anything; it yields a handle just when the file is already in the process.
// That handle counts as a reference, so it is closed again to leave the count as it was.
bool IsLoaded(const std::string& bundle)
{
    void* handle = dlopen(Executable(bundle).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

// Records the codes handed over on the owner's side.
class Consumer : public ConduvelConsumerUser
{
public:
    // Runs inside TakePendingCallbacks, so codes stays empty until a test takes them.
    void Callback(int code) override { codes.push_back(code); }
    std::vector<int> codes;
};

// Shows how far the binding went, in binding order.
class BareClient : public ConduvelUser
{
public:
    // Reads the protected table. The order has to match the CDVL_BIND list, since the test expects
    // a run of true followed by false.
    std::vector<bool> Bound() const
    {
        return {
                m_cdvl.CDVL_Attach != nullptr,
                m_cdvl.CDVL_Detach != nullptr,
                m_cdvl.CDVL_CreateConsumer != nullptr,
                m_cdvl.CDVL_CreateProducer != nullptr,
                m_cdvl.CDVL_DestroyConsumer != nullptr,
                m_cdvl.CDVL_DestroyProducer != nullptr,
                m_cdvl.CDVL_SetBlockSize != nullptr,
                m_cdvl.CDVL_CountConnections != nullptr,
                m_cdvl.CDVL_ResyncConsumers != nullptr,
                m_cdvl.CDVL_SetName != nullptr,
                m_cdvl.CDVL_GetName != nullptr,
                m_cdvl.CDVL_GetConnectedProducer != nullptr,
                m_cdvl.CDVL_ConnectConsumerToProducer != nullptr,
                m_cdvl.CDVL_DisconnectConsumerFromProducer != nullptr,
                m_cdvl.CDVL_GetProducerByName != nullptr,
                m_cdvl.CDVL_GetProducerCount != nullptr,
                m_cdvl.CDVL_GetProducerByIndex != nullptr,
                m_cdvl.CDVL_PushSamples != nullptr,
                m_cdvl.CDVL_PullSamples != nullptr};
    }
};

// The right channel is the negated left, so swapped channels would show. Starting at 1 with 64
// frames, left runs from 1 to 64 and right from -1 to -64. The whole numbers used here are exact
// in a float, so tests can compare with equality.
void Ramp(std::vector<float>& left, std::vector<float>& right, float first)
{
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = first + static_cast<float>(i);
        right[i] = -(first + static_cast<float>(i));
    }
}

TEST(ExchangeClients, TheLibraryPathFollowsTheInstallRoot)
{
    // The path is computed independently by the client and by the install helper; both must agree.
    const std::string installed = TestTools::InstallConduvelBundle(CONDUVEL2_BUNDLE);
    EXPECT_EQ(std::string(ConduvelUser::GetConduvelLibraryPath().CString()), installed);
    struct stat st {};
    EXPECT_EQ(stat(Executable(installed).c_str(), &st), 0);
}

// Covers a missing bundle, an executable that is not a library, and two copies with wider write
// permissions. In each case both client kinds must report the failure and still accept all the
// calls below.
TEST(ExchangeClients, FailuresOnRealFilesLeaveTheClientWithoutExchange)
{
    const std::string installed = TestTools::InstallConduvelBundle(CONDUVEL2_BUNDLE);
    const std::string root = std::string(std::getenv("TORVA_TEST_ROOT"));
    const std::string broken = root + "/broken/Conduvel2.bundle";
    std::filesystem::create_directories(broken + "/Contents/x86_64-linux");
    // The file exists where the client looks for it, so locating the bundle succeeds and the
    // failure comes from the load stage.
    std::ofstream(Executable(broken)) << "not a shared object";
    const std::string writable = root + "/writable/Conduvel2.bundle";
    std::filesystem::create_directories(std::filesystem::path(writable).parent_path());
    std::filesystem::copy(installed, writable, std::filesystem::copy_options::recursive);
    const std::string folderWritable = root + "/folder-writable/Conduvel2.bundle";
    std::filesystem::create_directories(std::filesystem::path(folderWritable).parent_path());
    std::filesystem::copy(installed, folderWritable, std::filesystem::copy_options::recursive);
    // Group write on the executable alone is enough for a refusal, although its content is a
    // working library.
    ASSERT_EQ(chmod(Executable(writable).c_str(), 0664), 0);
    // Here the executable keeps its mode and just a folder above it is opened up, which proves
    // that the folders are checked too.
    ASSERT_EQ(chmod((folderWritable + "/Contents").c_str(), 0777), 0);

    struct Case
    {
        std::string path;
        const char* error;
    } cases[] = {
        {root + "/nowhere/Conduvel2.bundle", "Failed to locate bundle at path "},
        {broken, "Failed to load executable at path "},
        {writable, "Failed to load executable at path "},
        {folderWritable, "Failed to load executable at path "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        Consumer consumer;
        EXPECT_FALSE(consumer.ConnectToCDVL(SString(c.path.c_str())));
        // Compares the whole text, so the path in the message must be the bundle path passed in,
        // not that of the executable inside.
        EXPECT_EQ(std::string(consumer.GetErrorText().CString()), c.error + c.path);
        EXPECT_FALSE(consumer.IsConnectedToCDVL());
        // For the two copies this shows that the refusal comes before dlopen: their code never
        // entered the process.
        EXPECT_FALSE(IsLoaded(c.path));

        // Every wrapper answers "not connected".
        float left[4] = {7, 7, 7, 7}, right[4] = {7, 7, 7, 7};
        // The buffers start at 7, so a wrapper that wrote silence would be noticed.
        EXPECT_EQ(consumer.PullSamples(left, right, 4), 0u);
        EXPECT_EQ(left[3], 7.0f);
        EXPECT_EQ(right[0], 7.0f);
        consumer.UpdateProducerList();
        EXPECT_TRUE(consumer.GetProducers().empty());
        // The empty list decides here, before the missing library is looked at.
        EXPECT_EQ(consumer.ConnectToProducerByIndex(0), ConduvelConsumerUser::kBadIndex);
        EXPECT_EQ(consumer.DisconnectFromProducer(), ConduvelConsumerUser::kNotConnectedToLibrary);
        // With no library there is no connected producer to renew, which counts as done.
        EXPECT_EQ(consumer.ReconnectToProducer(), ConduvelConsumerUser::kOK);
        EXPECT_EQ(consumer.GetConnectedProducer(), nullptr);
        EXPECT_EQ(consumer.ConnectDeferredProducer(), ConduvelConsumerUser::kOK) << "no name remembered";
        consumer.SetDeferredProducerName("Kick");
        // With a name set the call gets past its early kOK and reaches the library check. The name
        // must survive that failure for a later try.
        EXPECT_EQ(consumer.ConnectDeferredProducer(), ConduvelConsumerUser::kNotConnectedToLibrary);
        EXPECT_EQ(consumer.GetDeferredProducerName(), "Kick");

        ConduvelProducerUser producer;
        EXPECT_FALSE(producer.ConnectToCDVL(SString(c.path.c_str())));
        EXPECT_EQ(producer.CountConnections(), 0);
        // Nothing to compare: these calls pass if they return without using a null pointer.
        producer.PushSamples(left, right, 4);
        producer.ResyncConsumers();
        // The size is stored although it cannot be announced; a later successful connect would
        // send it.
        producer.SetBlockSize(512);
        EXPECT_EQ(producer.GetBlockSize(), 512u);
        // GetName answers true without asking, so the buffer content is what shows that nothing
        // was written.
        char name[ConduvelUser::kNameBufferSize] = "untouched";
        EXPECT_TRUE(producer.GetName(name));
        EXPECT_STREQ(name, "untouched");
        EXPECT_TRUE(producer.SetName("Kick", false));
    }
}

TEST(ExchangeClients, ALibraryWithoutSetNameBindsWhatComesBeforeAndStaysAttached)
{
    const std::string partial = CONDUVEL2_PARTIAL_BUNDLE;
    TestTools::KeepConduvelLoaded(partial);
    BareClient client;
    // The attach succeeds before the binding fails, so the result is false while the client counts
    // as connected.
    EXPECT_FALSE(client.ConnectToCDVL(SString(partial.c_str())));
    EXPECT_EQ(std::string(client.GetErrorText().CString()), "Failed to link to Cdvl function CDVL_SetName");
    EXPECT_TRUE(client.IsConnectedToCDVL());
    // CDVL_Attach and the eight after it, nothing from CDVL_SetName on.
    std::vector<bool> expected(19, false);
    // Indexes 0 to 8 are CDVL_Attach to CDVL_ResyncConsumers; index 9 is CDVL_SetName, where the
    // binding stops.
    for (int i = 0; i < 9; ++i) expected[static_cast<size_t>(i)] = true;
    EXPECT_EQ(client.Bound(), expected);
    // The wrappers check the pointer: no call through the missing one.
    EXPECT_TRUE(client.SetName("Kick", true));

    // A consumer needs the whole library; a failed one still leaves cleanly.
    Consumer consumer;
    // CDVL_CreateConsumer is bound by then, but the derived connect gives up as soon as the base
    // returns false, so no consumer is created.
    EXPECT_FALSE(consumer.ConnectToCDVL(SString(partial.c_str())));
    EXPECT_TRUE(consumer.IsConnectedToCDVL());
    // The answer is "no library" even though the client is attached, because there is no consumer
    // object to act on.
    EXPECT_EQ(consumer.DisconnectFromProducer(), ConduvelConsumerUser::kNotConnectedToLibrary);
    // CDVL_Detach is the second function bound, so it is available to balance the attach. The
    // destroy call is skipped for lack of an object.
    consumer.DisconnectFromCDVL();
    EXPECT_FALSE(consumer.IsConnectedToCDVL());

    client.DisconnectFromCDVL();
    EXPECT_FALSE(client.IsConnectedToCDVL());
}

// Gives each test one connected producer and one consumer with an object of its own, in the same
// registry. They are not linked to each other yet; a test does that itself with a connect request
// and a push.
class ExchangeClientsConnected : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installed = TestTools::InstallConduvelBundle(CONDUVEL2_BUNDLE);
        path = ConduvelUser::GetConduvelLibraryPath();
        // A fatal assertion in SetUp keeps the test body from running with half a setup.
        ASSERT_TRUE(producer.ConnectToCDVL(path)) << producer.GetErrorText().CString();
        ASSERT_TRUE(consumer.ConnectToCDVL(path)) << consumer.GetErrorText().CString();
        EXPECT_TRUE(producer.GetErrorText().IsEmpty());
    }

    // One block pushed by the producer: applies queued requests.
    void Push(float first, int32_t frames = 64)
    {
        std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
        Ramp(left, right, first);
        producer.PushSamples(left.data(), right.data(), frames);
    }

    std::string installed;
    SString path;
    // Declared before the consumer, so it is destroyed after it: the consumer leaves the library
    // first.
    ConduvelProducerUser producer;
    Consumer consumer;
};

// Follows one connection through its life: listing, request, first push, pull, reconnect and
// disconnect. Requests take effect at the producer's next push, so the order of pushes and checks
// matters throughout.
TEST_F(ExchangeClientsConnected, ListConnectPullAndCodes)
{
    consumer.UpdateProducerList();
    ASSERT_EQ(consumer.GetProducers().size(), 1u);
    // The producer was never named by the test; this is the name the library gives by itself.
    EXPECT_EQ(consumer.GetProducerNames()[0], "Flinder 1");
    EXPECT_EQ(consumer.ConnectToProducerByIndex(1), ConduvelConsumerUser::kBadIndex) << "index equal to the length";
    EXPECT_EQ(consumer.ConnectToProducerByIndex(-1), ConduvelConsumerUser::kBadIndex);
    EXPECT_EQ(consumer.ReconnectToProducer(), ConduvelConsumerUser::kOK) << "nothing connected, nothing sent";
    // This code comes from the library: the client has a consumer and passes the request on.
    EXPECT_EQ(consumer.DisconnectFromProducer(), ConduvelConsumerUser::kNotConnectedToProducer);

    // Pull before any connection leaves the buffers as they were.
    std::vector<float> left(64, 9.0f), right(64, 9.0f);
    EXPECT_EQ(consumer.PullSamples(left.data(), right.data(), 64), 0u);

    // Empties what the setup and the calls so far have raised, so the codes seen later belong to
    // the connection alone.
    consumer.TakePendingCallbacks();
    consumer.codes.clear();
    EXPECT_EQ(consumer.ConnectToProducerByIndex(0), ConduvelConsumerUser::kOK);
    EXPECT_EQ(consumer.GetConnectedProducer(), nullptr) << "queued until the producer's next push";
    EXPECT_FALSE(consumer.HasPendingCallbacks());
    // Applies the queued request and delivers its own samples as well, so the block starting at 1
    // can be pulled below.
    Push(1.0f);
    EXPECT_TRUE(consumer.HasPendingCallbacks()) << "code 2 only raised a flag";
    EXPECT_TRUE(consumer.codes.empty());
    consumer.TakePendingCallbacks();
    EXPECT_EQ(consumer.codes, std::vector<int>{ConduvelUser::kConnectionChanged});
    EXPECT_EQ(consumer.GetConnectedProducer(), consumer.GetProducers()[0]);
    EXPECT_EQ(consumer.IndexOfProducer(consumer.GetConnectedProducer()), 0);
    EXPECT_EQ(producer.CountConnections(), 1);

    // The pushed block comes out bit for bit, under the real-time guard.
    uint32_t pulled = 0;
    {
        // The guard covers just the pull; the vectors for the comparison are built after its scope
        // ends.
        TorvaTest::ScopedRealtimeCheck guard;
        pulled = consumer.PullSamples(left.data(), right.data(), 64);
    }
    ASSERT_EQ(pulled, 64u);
    std::vector<float> expectedLeft(64), expectedRight(64);
    Ramp(expectedLeft, expectedRight, 1.0f);
    EXPECT_EQ(left, expectedLeft);
    EXPECT_EQ(right, expectedRight);

    // Reconnect: a fresh stream from the producer's write position.
    Push(100.0f);
    EXPECT_EQ(consumer.ReconnectToProducer(), ConduvelConsumerUser::kOK);
    // Applies the queued disconnect and connect. The new stream starts with this block, so the
    // first sample is 200 and not 100.
    Push(200.0f);
    consumer.TakePendingCallbacks();
    EXPECT_EQ(consumer.GetConnectedProducer(), consumer.GetProducers()[0]);
    ASSERT_EQ(consumer.PullSamples(left.data(), right.data(), 64), 64u);
    EXPECT_EQ(left[0], 200.0f) << "the block pushed before the reconnect is gone";

    EXPECT_EQ(consumer.DisconnectFromProducer(), ConduvelConsumerUser::kOK);
    // The disconnect is queued as well, so a push has to come before the connection is checked.
    Push(300.0f);
    EXPECT_EQ(consumer.GetConnectedProducer(), nullptr);
    EXPECT_EQ(producer.CountConnections(), 0);
}

// A remembered name has no producer at first, then a second producer takes it and the deferred
// connect goes through.
TEST_F(ExchangeClientsConnected, DeferredConnectWaitsForTheName)
{
    consumer.SetDeferredProducerName("Kick");
    EXPECT_EQ(consumer.ConnectDeferredProducer(), ConduvelConsumerUser::kBadIndex);
    EXPECT_EQ(consumer.GetDeferredProducerName(), "Kick") << "kept for a later try";

    ConduvelProducerUser kick;
    ASSERT_TRUE(kick.ConnectToCDVL(path));
    ASSERT_TRUE(kick.SetName("Kick", false));
    EXPECT_FALSE(producer.SetName("Kick", false)) << "the library refuses a duplicate";
    // Two producers now share the name. The rename below ends that, so the lookup by name can find
    // just the intended one.
    EXPECT_TRUE(producer.SetName("Kick", true)) << "unless allowed";
    ASSERT_TRUE(producer.SetName("Snare", false));
    char name[ConduvelUser::kNameBufferSize] = {};
    ASSERT_TRUE(kick.GetName(name));
    EXPECT_STREQ(name, "Kick");

    // The flags merged while the producers were added and renamed, so the test looks for the code
    // in the list and does not count it.
    consumer.TakePendingCallbacks();
    EXPECT_NE(std::find(consumer.codes.begin(), consumer.codes.end(), ConduvelUser::kProducersChanged),
              consumer.codes.end())
        << "a new producer and each new name raise code 0";

    EXPECT_EQ(consumer.ConnectDeferredProducer(), ConduvelConsumerUser::kOK);
    // The name is forgotten once the library accepts the request, although the connection itself
    // still waits for a push.
    EXPECT_TRUE(consumer.GetDeferredProducerName().IsEmpty());
    std::vector<float> left(64), right(64);
    Ramp(left, right, 5.0f);
    // The push must come from the producer being connected to; one from the fixture's producer
    // would not serve this request.
    kick.PushSamples(left.data(), right.data(), 64);
    // The list was never filled in this test. Without the refresh IndexOfProducer would answer -1
    // and the lookups below would be out of range.
    consumer.UpdateProducerList();
    EXPECT_EQ(consumer.GetConnectedProducer(), consumer.GetProducers()[consumer.IndexOfProducer(
                                                   consumer.GetConnectedProducer())]);
    EXPECT_EQ(consumer.GetProducerNames()[consumer.IndexOfProducer(consumer.GetConnectedProducer())], "Kick");
}

// Clients leave one at a time, checking that the others keep working and that the registry ends
// with the last of them.
TEST_F(ExchangeClientsConnected, ClientsShareOneExecutableAndRegistryUntilTheLastLeaves)
{
    {
        // The inner scope destroys this client at its end, which leaves the fixture's producer as
        // the last one attached.
        Consumer second;
        ASSERT_TRUE(second.ConnectToCDVL(path));
        second.UpdateProducerList();
        EXPECT_EQ(second.GetProducers().size(), 1u) << "one registry for the process";
        // Gives up one reference and one attach while two clients remain.
        consumer.DisconnectFromCDVL();
        EXPECT_FALSE(consumer.IsConnectedToCDVL());
        // The second still works.
        EXPECT_EQ(second.ConnectToProducerByIndex(0), ConduvelConsumerUser::kOK);
        Push(1.0f);
        std::vector<float> left(64), right(64);
        EXPECT_EQ(second.PullSamples(left.data(), right.data(), 64), 64u);
        // The last frame of a ramp from 1 over 64 frames is 1 + 63 = 64, so the whole block
        // arrived.
        EXPECT_EQ(left[63], 64.0f);
    }
    // The producer still holds its reference on the executable.
    EXPECT_TRUE(IsLoaded(installed));
    // Now the last client goes. Its producer is destroyed with it, so the list read below has to
    // be empty.
    producer.DisconnectFromCDVL();
    // The last client's close ends the registry: a later client finds a fresh one.
    Consumer later;
    ASSERT_TRUE(later.ConnectToCDVL(path));
    later.UpdateProducerList();
    EXPECT_TRUE(later.GetProducers().empty());
}

// Tells by the first sample pulled whether the stream went on or started afresh; each block begins
// with its own number.
TEST_F(ExchangeClientsConnected, ALargerBlockSizeResyncsAndResyncRestartsTheStream)
{
    consumer.UpdateProducerList();
    ASSERT_EQ(consumer.ConnectToProducerByIndex(0), ConduvelConsumerUser::kOK);
    // Makes the connection and puts the first block in the stream; the next push queues a second
    // one behind it.
    Push(1.0f);
    Push(1000.0f);
    producer.SetBlockSize(16); // smaller than the 32 announced: nothing
    std::vector<float> left(64), right(64);
    // Takes the first 64 of 128 waiting frames, so the block from 1000 stays behind for the next
    // step.
    ASSERT_EQ(consumer.PullSamples(left.data(), right.data(), 64), 64u);
    EXPECT_EQ(left[0], 1.0f) << "a smaller size keeps the stream";

    Push(2000.0f);
    producer.SetBlockSize(4096); // larger than any before: every producer resets
    // Both the block from 1000 and the one from 2000 were waiting when the size grew. Reading 3000
    // first shows that the reset dropped them.
    Push(3000.0f);
    ASSERT_EQ(consumer.PullSamples(left.data(), right.data(), 64), 64u);
    EXPECT_EQ(left[0], 3000.0f);

    // Waits in the stream so that the explicit resync has something to discard.
    Push(4000.0f);
    {
        TorvaTest::ScopedRealtimeCheck guard;
        producer.ResyncConsumers();
    }
    // The first block after the resync is where the consumer picks up, so the pull gives 5000 and
    // not 4000.
    Push(5000.0f);
    ASSERT_EQ(consumer.PullSamples(left.data(), right.data(), 64), 64u);
    EXPECT_EQ(left[0], 5000.0f) << "a resync drops what was waiting";
}

} // namespace
