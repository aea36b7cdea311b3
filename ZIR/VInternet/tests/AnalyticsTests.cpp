// The usage-hit sender against a server of our own on 127.0.0.1: the lines
// it posts, how it batches them, what identifies the machine, and that
// stopping never hangs the caller.
#include "AllocationCounter.h"
#include "Analytics.h"
#include "HTTPSServer.h"
#include "LockCounter.h"
#include "LoopbackServer.h"
#include "PlatformHTTP.h"
#include "ToolRunner.h"
#include "VHostArchitecture.h"
#include "VRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using TestTools::LoopbackServer;
using VInternet::Analytics;
using Clock = std::chrono::steady_clock;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Key root of the registry used here. The child process started by the identity test opens the
// same root, which is how both see one stored identifier.
constexpr const char* kDomain = "com.Vendrasil.AnalyticsTests";

// One measurement line as its names and decoded values, in order.
Fields ParseLine(const std::string& line)
{
    Fields fields;
    std::stringstream in(line);
    std::string pair;
    // Splits at "&" before anything is decoded, so an encoded "&" stays inside its value:
    // "ea=a%26b&el=na" gives ea "a&b" and el "na".
    while (std::getline(in, pair, '&'))
    {
        // Cuts at the first "=" only. A pair without one is kept with a marker value, so the tests
        // that compare the list of names still see it.
        const size_t equals = pair.find('=');
        if (equals == std::string::npos) fields.emplace_back(pair, "<no value>");
        else fields.emplace_back(pair.substr(0, equals), TestTools::PercentDecode(pair.substr(equals + 1)));
    }
    return fields;
}

// The body's lines; each must end with "\n".
std::vector<std::string> Lines(const std::string& body)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < body.size())
    {
        const size_t end = body.find('\n', start);
        if (end == std::string::npos)
        {
            // A non-fatal failure, because the fatal ASSERT macros cannot be used in a function
            // that returns a value. The unfinished rest is left out of the result.
            ADD_FAILURE() << "a line without its line feed: " << body.substr(start);
            break;
        }
        lines.push_back(body.substr(start, end - start));
        // Steps over the line feed. For "a\nb\n" start goes 0, 2, 4 and the loop ends at the size,
        // so a closing line feed adds no empty line; an empty body gives no lines.
        start = end + 1;
    }
    return lines;
}

// The first field of that name wins. An absent field answers with a marker rather than an empty
// string, so it cannot pass for a field that was sent empty.
std::string Value(const Fields& fields, const std::string& name)
{
    for (const auto& [key, value] : fields)
        if (key == name) return value;
    return "<missing>";
}

// Initialises the registry on every call, so a caller needs no set-up first; the child process
// relies on this when it calls nothing else before asking for its ids.
VFoundation::VRegistry& Registry()
{
    VFoundation::VRegistry::InitRegistryWithKeyRoot(kDomain);
    return *VFoundation::VRegistry::GetApplicationRegistry();
}

// Polls every 5 ms. The condition is tested before the clock, so one that holds at once succeeds
// under any limit, and one that comes true during the last sleep still counts.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;
    while (!done())
    {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// GoogleTest builds a new fixture for each test, so the server's request count starts from zero
// and the indexes into its requests are the test's own.
class AnalyticsSender : public ::testing::Test
{
protected:
    // Property id and address are written before a test body starts the sender. If the assertion
    // fails, GoogleTest skips the body but still runs TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(VFoundation::Platform::HTTPGlobalInit());
        VFoundation::VHostArchitecture::VCPUInfo::InitializeClass();
        Registry().WriteStringForKey("AnalyticsPropertyID", "TP-47093168-14");
        SetAddress(m_server.URL("/batch"));
    }
    // Also runs when an assertion has ended the test early with the sender still going. The sender
    // is stopped first, while m_server still exists, since members are destroyed only after
    // TearDown.
    void TearDown() override
    {
        Analytics::StopThread();
        SetAddress("");
    }
    // Each call in these tests is made with the sender stopped: ahead of StartThread or after
    // StopThread. Keep to that when adding a test, so that one run of the sender sees one address.
    static void SetAddress(const std::string& address)
    {
        Registry().WriteStringForKey("AnalyticsBatchURL", address.c_str());
    }
    // Holds the sender in a request until `delayMs` has passed, so that what
    // is submitted meanwhile waits for the next wake-up.
    void HoldTheSenderInARequest(int delayMs)
    {
        // The replies are queued before the sender starts, so the slow one is sure to meet the
        // warm-up request.
        LoopbackServer::Reply slow;
        slow.delayMs = delayMs;
        m_server.AddReply(slow);
        m_server.AddReply({});
        Analytics::StartThread();
        Analytics::SubmitHit("Torva2", "2.0", "warm-up", "first", -1);
        // Returns once the warm-up hit has reached the server. From then on it cannot share a
        // batch with the caller's hits, which is why callers read lines from request 1 onwards.
        // The delay must outlast the caller's submit loop.
        ASSERT_TRUE(WaitFor([this] { return m_server.CountRequests() == 1; }, std::chrono::seconds(5)));
    }
    // Lines of all requests in order of arrival, from index firstRequest; 1 leaves out the warm-up
    // request.
    std::vector<std::string> AllLines(size_t firstRequest = 0)
    {
        std::vector<std::string> lines;
        const std::vector<LoopbackServer::Request> requests = m_server.Requests();
        for (size_t i = firstRequest; i < requests.size(); ++i)
            for (const std::string& line : Lines(requests[i].body)) lines.push_back(line);
        return lines;
    }

    LoopbackServer m_server;
};

TEST_F(AnalyticsSender, LinesCarryTheFieldsInOrderWithEveryValueEncoded)
{
    // One submitted hit and what it must become. A value of 0 or more is appended to the label as
    // "=value", while -1 leaves the label as it is. ev is the number that follows the first "=" of
    // the result, or 0 if none does: "tempo" with 12000 gives "tempo=12000" and 12000, but "a=b"
    // with 3 gives "a=b=3" and 0, because "b" follows the first "=".
    struct Case
    {
        const char* category;
        const char* label;
        int value;
        const char* action;
        const char* ev;
    };
    const Case cases[] = {
        {"instance.create.preferences", "ui-style:Default", -1, "ui-style:Default", "0"},
        {"transport", "tempo", 12000, "tempo=12000", "12000"},
        {"data", "rate=44100", -1, "rate=44100", "44100"},
        {"data", "negative=-7 and more", -1, "negative=-7 and more", "-7"},
        {"data", "a=b", 3, "a=b=3", "0"},
        // Host and vendor texts may hold anything: none of it may add a field or a line.
        {"host&tid=XX", "Studio & Co=1&uid=evil\r\nv=1&tid=forged", -1, "Studio & Co=1&uid=evil\r\nv=1&tid=forged",
         "1"},
    };
    Analytics::StartThread();
    for (const Case& c : cases) Analytics::SubmitHit("Torva2", "2.0.0 b&1", c.category, c.label, c.value);
    // Stopping drains the queue before it returns, so the lines can be read straight away without
    // polling.
    Analytics::StopThread();

    const std::vector<std::string> lines = AllLines();
    // Fatal, because the loop below uses the same index for lines and cases. It also catches the
    // CR LF in the last case splitting its hit into two lines.
    ASSERT_EQ(lines.size(), std::size(cases));
    const std::vector<std::string> names = {"v", "tid", "cid", "an", "av", "t", "ec", "ea", "el", "ev", "uid"};
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const Fields fields = ParseLine(lines[i]);
        std::vector<std::string> got;
        for (const auto& field : fields) got.push_back(field.first);
        // Compares the whole list, so a missing, reordered or additional name fails, including a
        // second tid or uid smuggled in through a label.
        ASSERT_EQ(got, names) << lines[i];
        EXPECT_EQ(Value(fields, "v"), "1");
        EXPECT_EQ(Value(fields, "tid"), "TP-47093168-14");
        EXPECT_EQ(Value(fields, "an"), "Torva2");
        EXPECT_EQ(Value(fields, "av"), "2.0.0 b&1");
        EXPECT_EQ(Value(fields, "t"), "event");
        EXPECT_EQ(Value(fields, "ec"), std::string("zerm.app.Torva2:") + cases[i].category);
        EXPECT_EQ(Value(fields, "ea"), cases[i].action);
        EXPECT_EQ(Value(fields, "el"), "na");
        EXPECT_EQ(Value(fields, "ev"), cases[i].ev) << cases[i].action;
    }
}

TEST_F(AnalyticsSender, EachRequestNamesItsAgentAndLength)
{
    Analytics::StartThread();
    for (int i = 0; i < 3; ++i) Analytics::SubmitHit("Torva2", "2.0", "c", "l", i);
    Analytics::StopThread();

    using VFoundation::VHostArchitecture;
    // The vendor and language come from the same calls on the running machine, so the test holds
    // on any host; only the fixed parts are spelled out.
    const std::string agent =
        std::string("Torva2 (genericDesktop; ") +
        VHostArchitecture::VCPUInfo::ToString(VHostArchitecture::VCPUInfo::GetCPUVendor()).StdString() +
        " Linux ; " + VHostArchitecture::GetSystemLanguage() + ")";
    EXPECT_EQ(Analytics::GetUserAgentString().StdString(), agent);
    const std::vector<LoopbackServer::Request> requests = m_server.Requests();
    // Without this the loop below would pass on an empty list.
    ASSERT_FALSE(requests.empty());
    for (const LoopbackServer::Request& request : requests)
    {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/batch");
        // Comparing with a one-element list also fails when the header is sent twice.
        EXPECT_EQ(request.Header("User-Agent"), std::vector<std::string>{agent});
        EXPECT_EQ(request.Header("Content-Length"), std::vector<std::string>{std::to_string(request.body.size())});
    }
}

TEST_F(AnalyticsSender, HitsBetweenTwoWakeUpsGoInRequestsOfAtMostTwenty)
{
    HoldTheSenderInARequest(500);
    const auto firstArrival = Clock::now();
    for (int i = 0; i < 45; ++i) Analytics::SubmitHit("Torva2", "2.0", "batch", std::to_string(i).c_str(), -1);
    // Four requests are the warm-up and then 45 hits as 20, 20 and 5.
    ASSERT_TRUE(WaitFor([this] { return m_server.CountRequests() == 4; }, std::chrono::seconds(5)));
    const auto secondArrival = Clock::now();
    EXPECT_GE(secondArrival - firstArrival, std::chrono::milliseconds(1000)) << "two drains at least 1 s apart";
    // Leaves time for a surplus request to show up before the count is checked again.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::vector<LoopbackServer::Request> requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(Lines(requests[1].body).size(), 20u);
    EXPECT_EQ(Lines(requests[2].body).size(), 20u);
    EXPECT_EQ(Lines(requests[3].body).size(), 5u);
    const std::vector<std::string> lines = AllLines(1);
    ASSERT_EQ(lines.size(), 45u);
    // The labels are the submit indexes, so this shows that order is kept within a batch and from
    // one batch to the next.
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(Value(ParseLine(lines[i]), "ea"), std::to_string(i));
}

TEST_F(AnalyticsSender, TheHitAfterAFullQueueIsDropped)
{
    HoldTheSenderInARequest(300);
    // The warm-up hit has already left the queue, so all 1,024 places are free: labels 0 to 1023
    // fill them and label 1024 finds no room. The sender must stay held until the loop ends, or it
    // would free places.
    for (int i = 0; i < 1025; ++i) Analytics::SubmitHit("Torva2", "2.0", "fill", std::to_string(i).c_str(), -1);
    Analytics::StopThread();
    const std::vector<std::string> lines = AllLines(1);
    ASSERT_EQ(lines.size(), 1024u);
    EXPECT_EQ(Value(ParseLine(lines.back()), "ea"), "1023") << "the 1,025th is the one lost";
    // The final drain keeps the batch limit too: 1,024 lines make 51 full requests and one of 4.
    for (const LoopbackServer::Request& request : m_server.Requests()) EXPECT_LE(Lines(request.body).size(), 20u);
}

TEST_F(AnalyticsSender, ASubmitIsOneAllocationAndNoLock)
{
    Analytics::StartThread();
    // A first hit outside the counted loop, so that one-time set-up is not charged to a counted
    // submit.
    Analytics::SubmitHit("Torva2", "2.0", "warm", "up", -1);
    for (int i = 0; i < 50; ++i)
    {
        // New counters on each pass, so the limit applies to every single submit and not to an
        // average.
        TorvaTest::AllocationCounter allocations;
        TorvaTest::ScopedLockCounter locks;
        // The label is too long for std::string's internal buffer, so keeping it in a string of
        // its own would show up as a second allocation.
        Analytics::SubmitHit("Torva2", "2.0.0.1", "instance.create.preferences", "a label longer than a short string",
                             i);
        EXPECT_EQ(allocations.Allocations(), 1u);
        if (TorvaTest::ScopedLockCounter::CountsLocks())
        {
            EXPECT_EQ(locks.Locks(), 0);
            EXPECT_EQ(locks.SystemCalls(), 0);
        }
    }
}

TEST_F(AnalyticsSender, NothingIsSentWithoutAnAddress)
{
    SetAddress("");
    Analytics::StartThread();
    for (int i = 0; i < 30; ++i) Analytics::SubmitHit("Torva2", "2.0", "quiet", "hit", i);
    // Longer than the 1 s between drains, so the running sender gets a turn with hits waiting;
    // StopThread then covers the final drain.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    Analytics::StopThread();
    EXPECT_EQ(m_server.CountRequests(), 0u);
}

TEST_F(AnalyticsSender, StoppingPostsWhatIsQueuedAndLaterHitsCostNothing)
{
    Analytics::StartThread();
    for (int i = 0; i < 7; ++i) Analytics::SubmitHit("Torva2", "2.0", "late", "hit", i);
    Analytics::StopThread();
    EXPECT_EQ(AllLines().size(), 7u);
    EXPECT_FALSE(Analytics::IsRunning());

    const size_t before = m_server.CountRequests();
    {
        TorvaTest::AllocationCounter counter;
        for (int i = 0; i < 100; ++i) Analytics::SubmitHit("Torva2", "2.0", "after", "stop", i);
        // With the sender stopped a submit must give up before it builds a hit, as even one would
        // cost an allocation.
        EXPECT_EQ(counter.Allocations(), 0u);
    }
    // Time for a late request to arrive, if the stopped sender were still to make one.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(m_server.CountRequests(), before);
}

TEST_F(AnalyticsSender, StoppingWithoutANetworkReturnsWithinFourSeconds)
{
    struct Case
    {
        const char* what;
        bool stall;
    };
    for (const Case& c : {Case{"connections refused", false}, Case{"accepted, never answered", true}})
    {
        SCOPED_TRACE(c.what);
        LoopbackServer server;
        LoopbackServer::Reply never;
        never.stall = true;
        server.AddReply(never);
        // Taken while the server is up, since the refusing case stops it next and still needs the
        // address of its port.
        std::string address = server.URL("/batch");
        if (!c.stall) server.Stop(); // the port now refuses
        SetAddress(address);
        Analytics::StartThread();
        Analytics::SubmitHit("Torva2", "2.0", "offline", "first", -1);
        // Only the stalled server can count a request; a refused connection does not reach it, so
        // waiting there would time out.
        if (c.stall)
        {
            ASSERT_TRUE(WaitFor([&] { return server.CountRequests() == 1; }, std::chrono::seconds(5)));
        }
        // More waits for the final drain, which may not get through either.
        for (int i = 0; i < 100; ++i) Analytics::SubmitHit("Torva2", "2.0", "offline", "queued", i);
        // Started after the submits, so only the stop itself is measured.
        const auto start = Clock::now();
        Analytics::StopThread();
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));
        server.Stop();
    }
}

TEST_F(AnalyticsSender, SubmitsRacingStartsAndStopsAreSafe)
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> submitters;
    for (int t = 0; t < 4; ++t)
        submitters.emplace_back([&stop, t] {
            int i = 0;
            while (!stop.load()) Analytics::SubmitHit("Torva2", "2.0", "race", "hit", t * 100000 + i++);
        });
    // The submitters run without a pause through all 20 cycles, so hits fall before, during and
    // after each start and stop.
    for (int cycle = 0; cycle < 20; ++cycle)
    {
        Analytics::StartThread();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Analytics::StopThread();
    }
    // Set after the last StopThread, so some submits can still meet a stopped sender; IsRunning
    // below shows that they do not start it again.
    stop = true;
    for (std::thread& thread : submitters) thread.join();
    EXPECT_FALSE(Analytics::IsRunning());
    // How many hits get through depends on timing, so only the form of those that arrived is
    // checked: a torn line would lose its category or its line feed.
    for (const std::string& line : AllLines()) EXPECT_EQ(Value(ParseLine(line), "ec"), "zerm.app.Torva2:race");
}

// The ids of another process sharing the same preference store; run by the
// test below only.
TEST(AnalyticsIdentityChild, DISABLED_PrintsItsIds)
{
    const char* config = std::getenv("TORVA_ANALYTICS_CONFIG_HOME");
    const char* output = std::getenv("TORVA_ANALYTICS_OUTPUT");
    ASSERT_TRUE(config && output);
    // Has to come before Registry(), so that the registry is opened with the parent's preference
    // directory in place.
    setenv("XDG_CONFIG_HOME", config, 1);
    Registry();
    // Two words with a blank between, as the parent reads them back with ">>". The temporary
    // stream closes at the end of the statement, so the file is complete when the process exits.
    std::ofstream(output) << Analytics::GetClientMACHash() << " " << Analytics::GetUserID().StdString();
}

TEST_F(AnalyticsSender, IdsComeFromThePerInstallIdentifierAloneAndStayAcrossProcesses)
{
    const std::string account = "musician.account@example.org";
    // Plants an account name in the preferences before the hit is sent; the search for "musician"
    // below would find it if the sender picked it up.
    VFoundation::VRegistry::WriteStringForKeyAbsolute("vendrasil/bracklin/UserName", account.c_str(), true);
    Analytics::StartThread();
    Analytics::SubmitHit("Torva2", "2.0", "who", "me", -1);
    Analytics::StopThread();

    const std::string stored = Registry().ReadStringForKey("AnalyticsClientID", "").StdString();
    // 32 hex digits, 4 hyphens and 2 braces.
    ASSERT_EQ(stored.size(), 38u) << "a v4 UUID in braces";
    // Index 0 is the brace, 1 to 8 the first group, 9 a hyphen, 10 to 13 the second group and 14 a
    // hyphen, so the version digit stands at 15.
    EXPECT_EQ(stored[15], '4');
    std::string hex;
    for (char c : stored)
        if (std::isxdigit(static_cast<unsigned char>(c))) hex += static_cast<char>(std::tolower(c));
    // The first 16 hex digits, braces and hyphens dropped, read as one 64-bit number:
    // "{01234567-89ab-4cde-" gives 0x0123456789ab4cde.
    const uint64_t hash = std::stoull(hex.substr(0, 16), nullptr, 16);
    char cid[32];
    // No zero padding, so the example above becomes "M123456789ab4cde". The uid carries the same
    // number in decimal.
    std::snprintf(cid, sizeof cid, "M%llx", static_cast<unsigned long long>(hash));
    const std::string uid = "anon" + std::to_string(hash) + "x";

    const std::vector<LoopbackServer::Request> requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const Fields fields = ParseLine(Lines(requests[0].body).at(0));
    EXPECT_EQ(Value(fields, "cid"), cid);
    EXPECT_EQ(Value(fields, "uid"), uid);
    // Nothing personal: neither the account nor any interface's hardware address.
    std::string everything = requests[0].body;
    for (const auto& header : requests[0].headers) everything += header.first + ": " + header.second + "\n";
    EXPECT_EQ(everything.find("musician"), std::string::npos);
    std::error_code ec;
    // With the error code a missing directory gives an empty loop instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net", ec))
    {
        std::ifstream in(entry.path() / "address");
        std::string mac;
        // Interfaces without a readable address, or with the all-zero one, identify nothing and
        // are passed over.
        if (!std::getline(in, mac) || mac.empty() || mac == "00:00:00:00:00:00") continue;
        std::string plain;
        for (char c : mac)
            if (c != ':') plain += c;
        EXPECT_EQ(everything.find(mac), std::string::npos) << mac;
        // The body is percent-encoded, so an address would have its colons as "%3A" there and show
        // only in the decoded text.
        EXPECT_EQ(TestTools::PercentDecode(everything).find(mac), std::string::npos) << mac;
        EXPECT_EQ(everything.find(plain), std::string::npos) << mac;
    }

    // A second process with the same preferences finds the same ids.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(configHome, nullptr);
    const std::string output = TestTools::TempPath("child-ids.txt");
    setenv("TORVA_ANALYTICS_CONFIG_HOME", configHome, 1);
    setenv("TORVA_ANALYTICS_OUTPUT", output.c_str(), 1);
    // Runs this same test program again, with a filter that selects only the child test; being
    // disabled, it also needs the first flag.
    const int status = TestTools::Run({"/proc/self/exe", "--gtest_also_run_disabled_tests",
                                       "--gtest_filter=AnalyticsIdentityChild.DISABLED_PrintsItsIds"});
    // Cleared before the status check, which can leave the test, so that the variables do not stay
    // set for later tests.
    unsetenv("TORVA_ANALYTICS_CONFIG_HOME");
    unsetenv("TORVA_ANALYTICS_OUTPUT");
    ASSERT_EQ(status, 0);
    std::ifstream in(output);
    std::string childHash, childUser;
    in >> childHash >> childUser;
    EXPECT_EQ(childHash, std::to_string(hash));
    EXPECT_EQ(childUser, uid);
}

TEST_F(AnalyticsSender, PostsOverHttpsWithTheTestAuthority)
{
    TestTools::HTTPSServer server;
    ASSERT_TRUE(server.IsRunning());
    VFoundation::Platform::SetHTTPTestCAFile(server.CAFile());
    SetAddress(server.URL("/record"));
    Analytics::StartThread();
    Analytics::SubmitHit("Torva2", "2.0", "secure", "a&b", 5);
    Analytics::StopThread();
    // Comes after StopThread, which has sent the queued hit by then, so the whole request runs
    // with the test authority in place.
    VFoundation::Platform::SetHTTPTestCAFile("");
    const std::string recorded = server.RecordedRequests();
    EXPECT_NE(recorded.find("method POST"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("header User-Agent: Torva2 (genericDesktop; "), std::string::npos) << recorded;
    const size_t body = recorded.find("body ");
    ASSERT_NE(body, std::string::npos);
    std::string bytes;
    // The body is recorded as hex digits up to the end of its line; 5 is the length of "body ".
    const std::string hex = recorded.substr(body + 5, recorded.find('\n', body) - body - 5);
    // Two digits make one byte: "763d31" gives "v=1".
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    const std::vector<std::string> lines = Lines(bytes);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Value(ParseLine(lines[0]), "ea"), "a&b=5");
}

} // namespace
