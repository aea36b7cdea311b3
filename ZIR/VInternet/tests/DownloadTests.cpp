// Downloads against servers the tests start on 127.0.0.1: size and date
// queries, block-wise transfers with pause and resume, requests into memory
// and their jobs.
#include "CurlClient.h"
#include "DataDownloader.h"
#include "HTTPSServer.h"
#include "LoopbackServer.h"
#include "PlatformHTTP.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using TestTools::LoopbackServer;
using VInternet::CurlClient;
using VInternet::DataDownloader;
using VInternet::DataDownloadJob;

// Each text is copied into a string of its own, so the lines can be compared after the call that
// logged them has returned.
class LineLogger : public CurlClient::ILogger
{
public:
    void LogString(const char* text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

// Lets a server take a port and then stops it, so the number returned had a listener a moment ago
// and now has none. Connecting to it is expected to be refused.
int ClosedPort()
{
    LoopbackServer server;
    const int port = server.Port();
    server.Stop();
    return port;
}

std::string RandomBytes(size_t n)
{
    // The fixed seed gives the same bytes in every run, so a failing comparison can be repeated.
    std::mt19937 generator(1234);
    std::string bytes(n, '\0');
    // The cast keeps the low 8 bits of each 32-bit number, so zero bytes and bytes above 0x7f turn
    // up too, and code that handled the data as text would be caught.
    for (char& c : bytes) c = static_cast<char>(generator());
    return bytes;
}

// A block-wise download into a string, pausing the way a file download does:
// a requested pause takes hold at a write, which keeps its bytes for later.
class RecordingClient : public CurlClient
{
public:
    // Has the signature of a libcurl write callback. The pointer is taken back to CurlClient first
    // and then down to this class, because a void pointer must be cast to the type it was made
    // from. The pause test has to come before the append: libcurl delivers a block again after
    // CURL_WRITEFUNC_PAUSE, and bytes already appended would then appear twice.
    static size_t Write(char* data, size_t size, size_t count, void* client)
    {
        auto* self = static_cast<RecordingClient*>(static_cast<CurlClient*>(client));
        if (self->PauseRequestedInWrite()) return CURL_WRITEFUNC_PAUSE;
        self->m_bytes.append(data, size * count);
        // libcurl may call the write function from inside the call that lifts a pause, which would
        // put the write on the thread that resumed. Such writes are counted here so that a test
        // can require none.
        if (self->m_writer != std::this_thread::get_id()) self->m_foreignWrites.fetch_add(1);
        // libcurl takes any other count than the one it passed in as a write error and ends the
        // transfer.
        return size * count;
    }

    // The transfer thread's whole run.
    bool Run()
    {
        // Set before the first block, since Write compares against it.
        m_writer = std::this_thread::get_id();
        bool done = false;
        // Each call moves the transfer on by one step and sets done at the end. A step that fails
        // leaves at once with false, without the final check below.
        while (!done)
            if (!DoNextBlockInMultiBlockOperation(done)) return false;
        // The result is taken before finalizing and returned after it, so the operation is
        // finalized whether the check passed or not.
        const bool ok = CheckFinalStatusOfMultiBlockOperation();
        FinalizeMultiBlockOperation();
        return ok;
    }

    std::string m_bytes;
    // Holds the id of no thread until Run starts, so a write before that would count as foreign.
    std::thread::id m_writer;
    // Atomic because the case it counts is a write from a second thread.
    std::atomic<int> m_foreignWrites{0};
};

// --- size and date queries ---------------------------------------------------

TEST(GetFileSize, SizeDateAndStatusForEachKindOfAnswer)
{
    // size and date are compared for the cases with ok set; -1 stands for a value the server did
    // not send.
    struct Case
    {
        const char* name;
        LoopbackServer::Reply reply;
        bool ok;
        int64_t size;
        int64_t date;
        int status;
    };
    // 1445412480 is the first case's date in Unix seconds: 16729 days of 86400 s, plus 26880 s for
    // 07:28. The third case answers a GET with 200 but a HEAD with 404, so it fails only if the
    // query goes by the answer to HEAD.
    const Case cases[] = {
        {"length and date", {.bodySize = 1234, .lastModified = "Wed, 21 Oct 2015 07:28:00 GMT"}, true, 1234,
         1445412480, CurlClient::kStatusCompleted},
        {"no length", {.bodySize = 10, .noContentLength = true}, true, -1, -1, CurlClient::kStatusCompleted},
        {"HEAD apart from GET", {.status = 200, .bodySize = 5, .headStatus = 404}, false, 0, 0,
         CurlClient::kStatusCurlError},
        {"error page", {.status = 404, .body = "gone"}, false, 0, 0, CurlClient::kStatusCurlError},
    };
    for (const Case& c : cases)
    {
        // Server, client and logger are new for each case, so the request count and the logged
        // lines below belong to that case alone.
        LoopbackServer server;
        server.AddReply(c.reply);
        CurlClient client;
        LineLogger logger;
        client.SetLogger(&logger);
        int64_t size = 0;
        // Starts at 7 so that the 0 expected for a missing date must have been written by the call
        // and cannot be left over.
        VFoundation::VDate date(static_cast<int64_t>(7));
        EXPECT_EQ(client.GetFileSize(server.URL("/f").c_str(), size, date), c.ok) << c.name;
        EXPECT_EQ(client.GetStatus(), c.status) << c.name;
        if (c.ok)
        {
            EXPECT_EQ(size, c.size) << c.name;
            EXPECT_EQ(client.GetServerFileTime(), c.date) << c.name;
            // A missing date shows in two ways: GetServerFileTime gives -1, while the date handed
            // back is 0.
            EXPECT_EQ(date.Seconds(), c.date < 0 ? 0 : c.date) << c.name;
        }
        else
        {
            // The error text must carry the HTTP status. The 22 in the log line is libcurl's
            // result code for an HTTP error answer.
            EXPECT_NE(std::string(client.GetErrorText()).find("404"), std::string::npos) << c.name;
            EXPECT_EQ(logger.lines, std::vector<std::string>{"Curl Result was not OK, and has the code 22"});
        }
        // Exactly one request: a HEAD that fails or lacks a length is not followed by a GET.
        ASSERT_EQ(server.CountRequests(), 1u) << c.name;
        EXPECT_EQ(server.Requests()[0].method, "HEAD") << c.name;
    }
}

TEST(GetFileSize, NetworkFailuresSetTheirOwnStatus)
{
    // One client goes through all three failures, so each status must replace the one before it.
    CurlClient client;
    int64_t size = 0;
    VFoundation::VDate date;
    // The top-level domain .invalid is reserved and does not resolve, which makes this a failed
    // host lookup and not a failed connection.
    EXPECT_FALSE(client.GetFileSize("https://no-such-host.invalid/f", size, date));
    EXPECT_EQ(client.GetStatus(), CurlClient::kStatusHostOrMultiError);
    EXPECT_FALSE(client.GetFileSize(("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/f").c_str(), size, date));
    EXPECT_EQ(client.GetStatus(), CurlClient::kStatusCurlError);

    // A server that never answers ends at the low-speed limit.
    LoopbackServer server;
    server.AddReply({.stall = true});
    CurlClient::TransferConfig config;
    // Gives up once the transfer stays below 1 byte per second for 1 second.
    config.lowSpeedLimit = 1;
    config.lowSpeedTime = 1;
    client.SetTransferConfig(config);
    std::atomic<int> seenWhileRunning{-1};
    // Reads the status from a second thread 300 ms into the call, well before the 1 second limit
    // can end it, so it sees the value held while the query is still waiting.
    std::thread watcher([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        seenWhileRunning.store(client.GetStatus());
    });
    const auto start = Clock::now();
    EXPECT_FALSE(client.GetFileSize(server.URL("/f").c_str(), size, date));
    watcher.join();
    EXPECT_EQ(client.GetStatus(), CurlClient::kStatusTimedOut);
    EXPECT_EQ(seenWhileRunning.load(), CurlClient::kStatusIncomplete);
    // The limit is 1 second; the rest of the 5 leaves room for a slow machine.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

TEST(GetFileSize, OnlyHTTPSOrThisMachineAndNoRedirectToAnotherSchemeOrHost)
{
    LoopbackServer server;
    CurlClient client;
    int64_t size = 0;
    VFoundation::VDate date;
    // One address for each way of being refused: plain http to another host, another scheme to
    // this machine, and a local file.
    for (const char* address : {"http://example.org/f", "ftp://127.0.0.1/f", "file:///etc/passwd"})
        EXPECT_FALSE(client.GetFileSize(address, size, date)) << address;
    EXPECT_EQ(server.CountRequests(), 0u);

    // The same server under another host name, so a redirect that was followed would show up as a
    // request for /other.
    const std::string elsewhere = "http://localhost:" + std::to_string(server.Port()) + "/other";
    server.AddReply({.status = 302, .location = "ftp://127.0.0.1/f"});
    // The server gives its replies in the order they were added, so the first query meets the
    // change of scheme and the second the change of host.
    server.AddReply({.status = 302, .location = elsewhere});
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(client.GetFileSize(server.URL("/moved").c_str(), size, date)) << i;
    ASSERT_EQ(server.CountRequests(), 2u);
    for (const auto& request : server.Requests()) EXPECT_EQ(request.path, "/moved");
}

// --- block-wise downloads ------------------------------------------------------

TEST(MultiBlockDownload, BlanksGoAsPercent20AndAResumeAsksForTheRest)
{
    LoopbackServer server;
    const std::string body = RandomBytes(100000);
    server.AddReply({.body = body, .honourRange = true});

    RecordingClient client;
    ASSERT_TRUE(client.InitMultiBlockDownload(server.URL("/a b/c d.bin").c_str(), &RecordingClient::Write));
    EXPECT_EQ(client.GetStatus(), CurlClient::kStatusRunning);
    // Takes the offset to start from and the size of the whole resource, here leaving 60000 bytes
    // to fetch. It goes between the setup and the first block, as the range is part of the
    // request.
    ASSERT_TRUE(client.SetupCurlForResumeFrom(40000, 100000));
    ASSERT_TRUE(client.Run());
    EXPECT_EQ(client.m_bytes, body.substr(40000));
    CurlClient::ProgressInfo info;
    client.GetProgressInfo(info);
    // Progress is counted over the whole resource: now reaches 100000 although this transfer
    // brought 60000 bytes.
    EXPECT_DOUBLE_EQ(info.startOffset, 40000);
    EXPECT_DOUBLE_EQ(info.now, 100000);
    EXPECT_DOUBLE_EQ(info.percent, 100);

    // Completing with 5 overwrites total and reserved but leaves the offset of the resume as it
    // was.
    client.MarkProgressComplete(5);
    client.GetProgressInfo(info);
    EXPECT_DOUBLE_EQ(info.total, 5);
    EXPECT_DOUBLE_EQ(info.reserved, 5);
    EXPECT_DOUBLE_EQ(info.startOffset, 40000);
    EXPECT_TRUE(info.valid);

    // The blocking GET sends the address as given, which libcurl refuses.
    EXPECT_FALSE(client.DownloadData(server.URL("/a b").c_str(), &RecordingClient::Write));
    const auto requests = server.Requests();
    // Still one request, so the address with the blank was refused before anything was sent.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/a%20b/c%20d.bin");
    EXPECT_EQ(requests[0].Header("Range"), std::vector<std::string>{"bytes=40000-"});
}

TEST(MultiBlockDownload, PausesTakeHoldAtTheNextBlockAndLoseOrRepeatNoByte)
{
    LoopbackServer server;
    const std::string body = RandomBytes(96 * 1024);
    // 96 chunks with 15 ms between them take about 1.4 seconds, long enough for the pauses below
    // to fall in the middle of the transfer.
    server.AddReply({.body = body, .trickleChunk = 1024, .tricklePauseMs = 15});
    RecordingClient client;
    ASSERT_TRUE(client.InitMultiBlockDownload(server.URL("/slow").c_str(), &RecordingClient::Write));
    // Ended before any data came: nothing to undo.
    client.Pause(true);
    client.Pause(false);
    // A pause withdrawn before any write has seen it leaves no trace.
    EXPECT_FALSE(client.IsPaused());

    std::atomic<bool> ok{false};
    std::atomic<bool> finished{false};
    std::thread transfer([&] {
        ok.store(client.Run());
        finished.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    client.Pause(true);
    const auto asked = Clock::now();
    // Pause(true) is just a request until a write sees it, so the test polls for up to 2 seconds.
    while (!client.IsPaused() && Clock::now() - asked < std::chrono::seconds(2))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(client.IsPaused());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(finished.load());
    client.Pause(false);
    // Resuming, unlike pausing, must show at once.
    EXPECT_FALSE(client.IsPaused());

    // The user-interface thread pausing and resuming as fast as it can.
    for (int i = 0; i < 100 && !finished.load(); ++i)
    {
        client.Pause(true);
        // Waits of 0, 1 and 2 ms mix pauses withdrawn before a write notices them with pauses that
        // take hold. Each round ends with a resume, so the join below does not wait on a paused
        // transfer.
        std::this_thread::sleep_for(std::chrono::milliseconds(i % 3));
        client.Pause(false);
    }
    transfer.join();
    EXPECT_TRUE(ok.load());
    EXPECT_EQ(client.m_bytes.size(), body.size());
    // Compared inside EXPECT_TRUE so that a failure does not print 96 KB of binary data.
    EXPECT_TRUE(client.m_bytes == body);
    EXPECT_EQ(client.m_foreignWrites.load(), 0);
}

TEST(MultiBlockDownload, AnAbortEndsAStalledTransfer)
{
    LoopbackServer server;
    // Announces 100 bytes and sends none, so no write happens and the abort has to work without
    // one.
    server.AddReply({.bodySize = 100, .stallAfterHeaders = true});
    RecordingClient client;
    ASSERT_TRUE(client.InitMultiBlockDownload(server.URL("/stall").c_str(), &RecordingClient::Write));
    std::thread aborter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        client.Abort();
    });
    const auto start = Clock::now();
    EXPECT_FALSE(client.Run());
    aborter.join();
    // 300 ms of this pass before the abort is asked for, which leaves it 1.5 seconds to take
    // effect.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1800));
}

// --- requests into memory ------------------------------------------------------

TEST(DataDownloader, EachRequestHasItsOwnBodyAndAPostSendsItsBody)
{
    LoopbackServer server;
    server.AddReply({.body = "first"});
    server.AddReply({.body = "second"});
    DataDownloader downloader;
    ASSERT_TRUE(downloader.DownloadData(server.URL("/one").c_str()));
    EXPECT_EQ(downloader.GetReceivedText().StdString(), "first");
    // The literal has 11 characters, and the length of 12 takes in its closing zero. The body
    // therefore holds a control byte, a byte above 0x7f and a zero, and would arrive shorter if it
    // were handled as a C string.
    const std::string body("name=a&b=\x01\xff", 12);
    ASSERT_TRUE(downloader.DownloadData(server.URL("/two").c_str(), body));
    EXPECT_EQ(downloader.GetReceivedText().StdString(), "second");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].body, body);
}

TEST(DataDownloader, FailuresLeaveTheBodyEmpty)
{
    // Shared by all cases, so each one also shows that the downloader works again after the
    // failure before it.
    DataDownloader downloader;
    struct Case
    {
        const char* name;
        LoopbackServer::Reply reply;
    };
    const Case cases[] = {
        {"above the cap", {.bodySize = 17u << 20}},
        {"error page", {.status = 500, .body = "oops"}},
        {"cut short", {.bodySize = 5000, .closeAfterBytes = 1000}},
        {"redirect to ftp", {.status = 302, .location = "ftp://127.0.0.1/x"}},
    };
    for (const Case& c : cases)
    {
        LoopbackServer server;
        // The good answer comes first so that there is a body to lose: the failed request must
        // clear it as well as add nothing.
        server.AddReply({.body = "fine"});
        server.AddReply(c.reply);
        ASSERT_TRUE(downloader.DownloadData(server.URL("/ok").c_str())) << c.name;
        EXPECT_FALSE(downloader.DownloadData(server.URL("/bad").c_str())) << c.name;
        EXPECT_EQ(downloader.GetReceivedData().Length(), 0u) << c.name;
    }
    // Exactly at the cap is still an answer.
    LoopbackServer server;
    server.AddReply({.bodySize = DataDownloader::kMaximumBodyLength});
    ASSERT_TRUE(downloader.DownloadData(server.URL("/big").c_str()));
    EXPECT_EQ(downloader.GetReceivedData().Length(), DataDownloader::kMaximumBodyLength);
}

TEST(DataDownloader, TheVerboseTraceShowsThePathButNoQueryAndNoBody)
{
    LoopbackServer server;
    // The redirect carries a query of its own, so the trace is tested on the address asked for and
    // on the one it leads to.
    server.AddReply({.status = 302, .location = "/next?reply=hidden"});
    server.AddReply({.body = "the answer"});
    DataDownloader downloader;
    LineLogger logger;
    downloader.SetLogger(&logger);
    CurlClient::TransferConfig config;
    config.verbose = true;
    downloader.SetTransferConfig(config);
    ASSERT_TRUE(downloader.DownloadData(server.URL("/account?token=s3cret").c_str(), "password=pw"));
    std::string all;
    for (const std::string& line : logger.lines) all += line;
    EXPECT_NE(all.find("/account"), std::string::npos);
    EXPECT_NE(all.find("/next"), std::string::npos);
    // In order: the query of the first address, the query of the redirect, the posted body and the
    // answer.
    for (const char* secret : {"s3cret", "hidden", "password", "the answer"})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret;
    // The query did reach the server, so its absence from the log comes from the trace and not
    // from a request sent without it.
    EXPECT_EQ(server.Requests().front().query, "token=s3cret");
}

TEST(DataDownloader, HTTPSPassesOnlyWithTheTrustedAuthority)
{
    TestTools::HTTPSServer server;
    ASSERT_TRUE(server.IsRunning()) << "openssl or the Python https server did not start";
    DataDownloader downloader;
    EXPECT_EQ(downloader.GetStatus(), CurlClient::kStatusIdle);
    EXPECT_FALSE(downloader.DownloadData(server.URL("/plain").c_str()));
    EXPECT_EQ(downloader.GetReceivedData().Length(), 0u);
    // The refused handshake is a failure the caller can see, not an idle downloader.
    EXPECT_EQ(downloader.GetStatus(), CurlClient::kStatusCurlError);
    EXPECT_NE(downloader.GetLastTransferResult(), CURLE_OK);
    EXPECT_FALSE(downloader.DownloadData(server.URL("/plain").c_str(), "ab"));
    EXPECT_EQ(downloader.GetStatus(), CurlClient::kStatusCurlError);
    // Set through a static function and not on the downloader, so the one that was just refused
    // picks it up. It is cleared at the end so that later tests do not run with this authority.
    VFoundation::Platform::SetHTTPTestCAFile(server.CAFile());
    EXPECT_TRUE(downloader.DownloadData(server.URL("/plain").c_str()));
    EXPECT_EQ(downloader.GetStatus(), CurlClient::kStatusCompleted);
    // rfind with position 0 looks at the start of the text alone, so this means "begins with".
    EXPECT_EQ(downloader.GetReceivedText().StdString().rfind("method GET\npath /plain\n", 0), 0u);
    ASSERT_TRUE(downloader.DownloadData(server.URL("/echo").c_str(), "ab"));
    // The echo shows the body in hexadecimal: "ab" is 61 62.
    EXPECT_NE(downloader.GetReceivedText().StdString().find("body 6162"), std::string::npos);
    // Over https too, a redirect never goes down to plain http.
    EXPECT_FALSE(downloader.DownloadData(server.URL("/to?http://127.0.0.1:1/").c_str()));
    VFoundation::Platform::SetHTTPTestCAFile("");
}

TEST(DataDownloadJob, ABlankBodyIsAGetAndAnyOtherAPost)
{
    struct Case
    {
        const char* body;
        const char* method;
    };
    // Space, tab, line ends, vertical tab and form feed count as blank. The bytes c2 a0 are a
    // no-break space in UTF-8, which does not, so that body is posted.
    const Case cases[] = {{"", "GET"}, {" ", "GET"}, {" \t\r\n\v\f", "GET"}, {"\xc2\xa0", "POST"}, {"x", "POST"}};
    for (const Case& c : cases)
    {
        LoopbackServer server;
        auto job = DataDownloadJob::NewTyped();
        ASSERT_TRUE(job);
        EXPECT_STREQ(job->ClassName(), "DataDownloadJob");
        job->Initialize(server.URL("/job").c_str(), c.body);
        server.AddReply({.body = "answer"});
        EXPECT_TRUE(job->DoJob()) << '"' << c.body << '"';
        EXPECT_EQ(job->GetDownloader().GetReceivedText().StdString(), "answer");
        // Progress stays at 0 even after the job has succeeded.
        EXPECT_EQ(job->JobProgress(), 0.0f);
        EXPECT_EQ(server.Requests().back().method, c.method) << '"' << c.body << '"';
    }
}

TEST(DataDownloadJob, ItsAbortFlagEndsARequestToASilentServerWithinASecond)
{
    LoopbackServer server;
    server.AddReply({.stall = true});
    // The one stalling reply serves both rounds, since the server goes on giving its last reply.
    // The rounds differ in how the abort is asked for: through the job's flag, or through
    // AbortJob.
    for (bool throughJobFlag : {true, false})
    {
        auto job = DataDownloadJob::NewTyped();
        job->Initialize(server.URL("/silent").c_str());
        // Starts as true so that the check below passes only if DoJob itself returned false.
        std::atomic<bool> result{true};
        std::atomic<bool> done{false};
        std::thread worker([&] {
            result.store(job->DoJob());
            done.store(true);
        });
        // Gives the worker time to have its request under way, so the abort meets a waiting
        // transfer and not one about to start.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        const auto asked = Clock::now();
        if (throughJobFlag)
            job->RequestAbort();
        else
            job->AbortJob();
        while (!done.load() && Clock::now() - asked < std::chrono::seconds(5))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Taken before the join, so it measures the time until DoJob returned, to within the 5 ms
        // of the polling.
        const auto took = Clock::now() - asked;
        worker.join();
        EXPECT_FALSE(result.load());
        EXPECT_LT(took, std::chrono::milliseconds(1000)) << (throughJobFlag ? "job flag" : "AbortJob");
    }
}

} // namespace
