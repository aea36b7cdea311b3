// File downloads against the loopback server: part files and resume, the
// checks of a finished file, pause and abort, and the CRC-32 against zlib's.
#include "Crc32.h"
#include "FileDownloader.h"
#include "LoopbackServer.h"
#include "VData.h"

#include "ScratchFiles.h"
#include "TestTiming.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TorvaTest::ReadWholeFile;
using TorvaTest::WriteWholeFile;
using TestTools::LoopbackServer;
using VInternet::CurlClient;
using VInternet::Crc32;
using VInternet::FileChecks;
using VInternet::FileDownloader;
using VInternet::FileDownloadJob;

constexpr const char* kDate = "Wed, 21 Oct 2015 07:28:00 GMT";
// The same moment as kDate in Unix seconds. The two must change together: the server sends the
// text, while part file names and the modification time are compared with the number.
constexpr int64_t kDateSeconds = 1445412480;

// The same seed gives the same bytes, so bodies are equal from run to run; another seed gives a
// body of its own.
std::string RandomBytes(size_t n, unsigned seed = 99)
{
    std::mt19937 generator(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(generator());
    return bytes;
}

// The reference the tested CRC is held against. zlib takes the length as a uInt, which is ample
// for the inputs here, the largest being 10 million bytes.
uint32_t ZlibCRC(const std::string& bytes)
{
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Fills in the job's members directly and opens up the status and the logger for the tests.
// Without checks given, the job has no size, CRC or SHA-256 to hold the file to.
class TestDownloadJob : public FileDownloadJob
{
public:
    TestDownloadJob(const std::string& url, const fs::path& destination, const FileChecks& checks = {})
    {
        m_url = url.c_str();
        m_destinationPath = destination.c_str();
        m_expectedChecks = checks;
    }
    // The flag goes with the value because 0 is a possible CRC and cannot stand for "none given".
    void SetCRC(uint32_t crc)
    {
        m_expectedCRC = crc;
        m_checkCRC = true;
    }
    int Status() { return GetDownloader().GetStatus(); }
    void SetLogger(CurlClient::ILogger* logger) { GetDownloader().SetLogger(logger); }
};

struct LinesLogger : CurlClient::ILogger
{
    void LogString(const char* text) override { lines.emplace_back(text); }
    // Compares the start of each line, so a test can look for a message without knowing the values
    // that follow it.
    bool Has(const std::string& start) const
    {
        for (const std::string& line : lines)
            if (line.rfind(start, 0) == 0) return true;
        return false;
    }
    std::vector<std::string> lines;
};

// Sets size and CRC and leaves the SHA-256 empty. The CRC comes from zlib, so a mistake in the
// tested CRC code cannot cancel itself out.
FileChecks AllChecks(const std::string& bytes)
{
    FileChecks checks;
    checks.hasCRC = true;
    checks.crc = ZlibCRC(bytes);
    checks.hasSize = true;
    checks.size = bytes.size();
    return checks;
}

// Looks in the folder itself and not in those below it. The iterator throws if the folder does not
// exist, so the download must have created it by then.
std::vector<fs::path> PartFiles(const fs::path& folder)
{
    std::vector<fs::path> parts;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().string().find(".partdownload.") != std::string::npos) parts.push_back(entry.path());
    return parts;
}

class FileDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Part file names carry local time, so the zone is fixed before any name is built; tzset
        // makes the C library read the variable again.
        setenv("TZ", "UTC0", 1);
        tzset();
        m_folder = TorvaTest::MakeScratchFolder("downloads");
        // The folder Kits is not created here, so a download into it has to make it; tests that
        // place files there beforehand create it themselves.
        m_destination = m_folder / "Kits" / "Kit.zip";
        m_body = RandomBytes(300000);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // The server repeats its last reply, so a single one of these answers both the size query and
    // the transfer that follows. The fixed date keeps the part file's name the same over several
    // attempts.
    LoopbackServer::Reply Whole() const
    {
        return {.body = m_body, .honourRange = true, .lastModified = kDate};
    }
    // Built with the downloader's own function, so the tests find the part file whatever its name
    // looks like. It holds for replies dated kDate and for the time zone set in SetUp.
    fs::path CurrentPartPath() const
    {
        return FileDownloader::ConstructTempPath(m_destination.c_str(), VFoundation::VDate(kDateSeconds))
            .CString();
    }

    fs::path m_folder;
    fs::path m_destination;
    std::string m_body;
};

// --- CRC-32 and SHA-256 ----------------------------------------------------------

TEST(Crc32, EqualsZlibOnEveryShortLengthAndOnTenMegabytes)
{
    // Starts at 0, so empty input is covered. Each length has its own seed, so the inputs are not
    // just longer pieces of one another.
    for (size_t n = 0; n <= 64; ++n)
    {
        const std::string bytes = RandomBytes(n, static_cast<unsigned>(n));
        EXPECT_EQ(Crc32::crc32_8bytes(bytes.data(), n, 0), ZlibCRC(bytes)) << n;
    }
    const std::string big = RandomBytes(10'000'000);
    VFoundation::VData data(big.data(), big.size());
    EXPECT_EQ(Crc32::ComputeCRC32(&data), ZlibCRC(big));
    EXPECT_EQ(Crc32::ComputeCRC32(nullptr), 0u);
    // The standard check value.
    EXPECT_EQ(Crc32::crc32_8bytes("123456789", 9, 0), 0xCBF43926u);
}

// The folded steps take 64 bytes and more, in sixteens, the tables the rest:
// every length across those edges, from every alignment of the start.
TEST(Crc32, EqualsZlibAtEveryLengthAndAlignmentAroundTheFoldedSteps)
{
    // The 16 bytes beyond 4096 leave room for the shifted starts: the longest read below begins at
    // 3 and ends at 4099.
    const std::string bytes = RandomBytes(4096 + 16, 7);
    for (size_t offset = 0; offset < 16; ++offset)
        for (size_t n = 48; n <= 400; ++n)
        {
            // The copy is for zlib alone. The tested function gets the pointer into the shared
            // buffer, because a copy would have an alignment of its own and the offset would test
            // nothing.
            const std::string piece = bytes.substr(offset, n);
            // ASSERT stops at the first mismatch; with 16 offsets and 353 lengths a broken step
            // could otherwise print thousands of lines.
            ASSERT_EQ(Crc32::crc32_8bytes(bytes.data() + offset, n, 0), ZlibCRC(piece)) << offset << " " << n;
        }
    for (size_t n : {1023, 1024, 4095, 4096})
        EXPECT_EQ(Crc32::crc32_8bytes(bytes.data() + 3, n, 0), ZlibCRC(bytes.substr(3, n))) << n;
    // Continued from a CRC that is not 0 at the start of a folded run.
    const uint32_t first = Crc32::crc32_8bytes(bytes.data(), 5, 0);
    // 5 bytes and then 1000 more must equal one pass over the first 1005.
    EXPECT_EQ(Crc32::crc32_8bytes(bytes.data() + 5, 1000, first), ZlibCRC(bytes.substr(0, 1005)));
}

TEST(Crc32, AContinuedCRCEqualsTheWholeOne)
{
    const std::string bytes = RandomBytes(1000);
    // Cuts at 0 and 1000 leave one side empty, and an empty second piece must hand back the CRC it
    // was given. 7, 8 and 9 lie on both sides of an eight-byte step.
    for (size_t cut : {0, 1, 7, 8, 9, 500, 999, 1000})
    {
        const uint32_t first = Crc32::crc32_8bytes(bytes.data(), cut, 0);
        EXPECT_EQ(Crc32::crc32_8bytes(bytes.data() + cut, bytes.size() - cut, first), ZlibCRC(bytes)) << cut;
    }
}

TEST(FileChecks, SHA256AndCRCOfFilesEqualPythonsHashlib)
{
    const fs::path folder = TorvaTest::MakeScratchFolder("downloads");
    // An empty file, a tiny one, one of exactly 1 MiB and one 17 bytes past 3 MiB, so that files
    // ending on and off a round size are both read.
    for (size_t n : {size_t(0), size_t(3), size_t(1) << 20, (size_t(1) << 20) * 3 + 17})
    {
        const fs::path file = folder / fs::path(std::to_string(n));
        WriteWholeFile(file, RandomBytes(n, static_cast<unsigned>(n)));
        const std::string command = "python3 -c \"import hashlib,sys;print(hashlib.sha256(open(sys.argv[1],'rb')"
                                    ".read()).hexdigest())\" " +
                                    file.string();
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[128] = {};
        ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
        pclose(pipe);
        // A SHA-256 is 32 bytes, so 64 hex digits; the cut drops the newline that print adds.
        const std::string expected = std::string(line).substr(0, 64);
        EXPECT_EQ(FileDownloader::SHA256OfFile(file.c_str()), expected) << n;

        FileChecks checks = AllChecks(ReadWholeFile(file));
        checks.sha256 = expected;
        EXPECT_EQ(FileDownloader::CheckFile(file.c_str(), checks), FileDownloader::CheckResult::kMatches) << n;
        // Swaps one digit for another valid one. Size and CRC still match, so the SHA-256 alone
        // must make the result differ.
        checks.sha256[5] = checks.sha256[5] == '0' ? '1' : '0';
        EXPECT_EQ(FileDownloader::CheckFile(file.c_str(), checks), FileDownloader::CheckResult::kDiffers) << n;
    }
    // Even with nothing to compare, a missing file is reported as unreadable and not as a match.
    EXPECT_EQ(FileDownloader::CheckFile((folder / "none").c_str(), {}), FileDownloader::CheckResult::kUnreadable);
    fs::remove_all(folder);
}

TEST(FileChecks, CheckingATwoGigabyteFileKeepsMemoryLow)
{
    const fs::path folder = TorvaTest::MakeScratchFolder("downloads");
    const fs::path file = folder / "sparse";
    const uint64_t size = uint64_t(2) << 30;
    {
        std::ofstream out(file, std::ios::binary);
        // Seeking to the last byte and writing just that one gives the file its full length of 2
        // GiB; on a file system with sparse files the gap takes up no disk space.
        out.seekp(static_cast<std::streamoff>(size - 1));
        out.put('\x01');
    }
    rusage before{};
    // ru_maxrss is the highest use so far and does not fall again, so the difference taken below
    // is how far the check pushed the peak up.
    getrusage(RUSAGE_SELF, &before);
    FileChecks checks;
    checks.hasSize = true;
    checks.size = size;
    checks.hasCRC = true;
    checks.crc = 1; // whatever it is, the whole file is read
    uint64_t length = 0;
    // The result is not looked at, since the CRC is made up. What counts is the length reported
    // back, which shows that the file was read to its end.
    FileDownloader::CheckFile(file.c_str(), checks, &length);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_EQ(length, size);
    // The limit is 64 MiB, a thirty-second of the file, so reading or holding the file whole would
    // fail.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024); // kilobytes
    fs::remove_all(folder);
}

// --- part file names ---------------------------------------------------------------

TEST(FileDownloader, PartPathCarriesTheServerDateInLocalTime)
{
    setenv("TZ", "UTC0", 1);
    tzset();
    VFoundation::VString prefix;
    // 1457105400 is 4 March 2016, 15:30:00 UTC, which gives the digits 20160304153000. The prefix
    // handed back is the same path without the dot and the date.
    const auto path = FileDownloader::ConstructTempPath("/d/Kit.zip", VFoundation::VDate(int64_t(1457105400)), &prefix);
    EXPECT_STREQ(path.CString(), "/d/Kit.zip.partdownload.20160304153000");
    EXPECT_STREQ(prefix.CString(), "/d/Kit.zip.partdownload");
    // In this notation CET-1 means one hour ahead of UTC, so the same moment is now written as
    // 16:30.
    setenv("TZ", "CET-1", 1);
    tzset();
    EXPECT_STREQ(FileDownloader::ConstructTempPath("/d/Kit.zip", VFoundation::VDate(int64_t(1457105400))).CString(),
                 "/d/Kit.zip.partdownload.20160304163000");
    // The time zone belongs to the whole process, so it is put back for the tests that follow.
    setenv("TZ", "UTC0", 1);
    tzset();
}

// --- downloads -----------------------------------------------------------------------

TEST_F(FileDownloadTest, AFreshDownloadPutsTheVerifiedFileInPlaceWithItsModes)
{
    LoopbackServer server;
    server.AddReply(Whole());
    TestDownloadJob job(server.URL("/Kit.zip"), m_destination, AllChecks(m_body));
    ASSERT_TRUE(job.DoJob());
    EXPECT_EQ(job.Status(), CurlClient::kStatusCompleted);
    EXPECT_EQ(ReadWholeFile(m_destination), m_body);
    EXPECT_EQ(fs::status(m_destination).permissions() & fs::perms::all, fs::perms(0644));
    EXPECT_EQ(fs::status(m_destination.parent_path()).permissions() & fs::perms::all, fs::perms(0755));
    // The part file must be gone once the destination is in place.
    EXPECT_TRUE(PartFiles(m_destination.parent_path()).empty());
    EXPECT_FLOAT_EQ(job.JobProgress(), 1.0f);
    EXPECT_EQ(job.GetAttemptCount(), 1u);
}

TEST_F(FileDownloadTest, ADroppedConnectionResumesWithTheRightRange)
{
    LoopbackServer server;
    LoopbackServer::Reply dropped = Whole();
    // The server breaks off after 100000 of the 300000 bytes.
    dropped.closeAfterBytes = 100000;
    server.AddReply(Whole()); // HEAD
    server.AddReply(dropped);
    server.AddReply(Whole());
    TestDownloadJob job(server.URL("/Kit.zip"), m_destination, AllChecks(m_body));
    // The first run uses up the size query and the broken transfer. The second run asks for the
    // size again and then for the rest, both answered by the last reply, which makes four requests
    // with the resumed GET at index 3.
    EXPECT_FALSE(job.DoJob());
    // The bytes that arrived stay in the part file, and its length becomes the start of the next
    // range.
    EXPECT_EQ(fs::file_size(CurrentPartPath()), 100000u);
    EXPECT_FALSE(fs::exists(m_destination));
    ASSERT_TRUE(job.DoJob());
    EXPECT_EQ(ReadWholeFile(m_destination), m_body);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[3].method, "GET");
    EXPECT_EQ(requests[3].Header("Range"), std::vector<std::string>{"bytes=100000-"});
    EXPECT_EQ(job.GetAttemptCount(), 2u);
}

TEST_F(FileDownloadTest, PartFilesThatCannotBeResumedAreReplaced)
{
    struct Case
    {
        const char* name;
        bool oldDate;      // the part file belongs to an older server version
        size_t partLength; // bytes in it
    };
    // The body has 300000 bytes, so 300010 is 10 too many. In the other case the part file's name
    // carries a date the server no longer gives.
    const Case cases[] = {
        {"changed Last-Modified", true, 1000},
        {"part larger than the resource", false, 300010},
    };
    for (const Case& c : cases)
    {
        fs::create_directories(m_destination.parent_path());
        const fs::path part = c.oldDate ? fs::path(FileDownloader::ConstructTempPath(
                                                       m_destination.c_str(), VFoundation::VDate(int64_t(1000)))
                                                       .CString())
                                        : CurrentPartPath();
        // Filled with x, so any byte kept from the old part would spoil the comparison with the
        // body.
        WriteWholeFile(part, std::string(c.partLength, 'x'));
        LoopbackServer server;
        server.AddReply(Whole());
        TestDownloadJob job(server.URL("/Kit.zip"), m_destination, AllChecks(m_body));
        ASSERT_TRUE(job.DoJob()) << c.name;
        EXPECT_EQ(ReadWholeFile(m_destination), m_body) << c.name;
        EXPECT_FALSE(fs::exists(part)) << c.name;
        // No Range header means that the transfer began at the first byte.
        EXPECT_TRUE(server.Requests().back().Header("Range").empty()) << c.name;
        // The finished file has to go before the next case, because a destination that passes its
        // checks is accepted without asking the server.
        fs::remove_all(m_destination.parent_path());
    }
}

TEST_F(FileDownloadTest, AnExistingVerifiedDestinationSendsNoRequest)
{
    fs::create_directories(m_destination.parent_path());
    WriteWholeFile(m_destination, m_body);
    LoopbackServer server;
    server.AddReply(Whole());
    TestDownloadJob job(server.URL("/Kit.zip"), m_destination, AllChecks(m_body));
    job.SetCRC(ZlibCRC(m_body));
    ASSERT_TRUE(job.DoJob());
    EXPECT_EQ(server.CountRequests(), 0u);
    EXPECT_FLOAT_EQ(job.JobProgress(), 1.0f);

    // A stale one with the wrong bytes is fetched again and replaced.
    WriteWholeFile(m_destination, "stale");
    ASSERT_TRUE(job.DoJob());
    EXPECT_EQ(ReadWholeFile(m_destination), m_body);
    // Two requests, the size query and the transfer; the first run added none.
    EXPECT_EQ(server.CountRequests(), 2u);
}

TEST_F(FileDownloadTest, ACorruptedByteFailsTheCheckAndTheRetryFetchesItAnew)
{
    LoopbackServer server;
    LoopbackServer::Reply flipped = Whole();
    // One changed byte leaves the length as it was, so the size check cannot notice it, and the
    // CRC or the SHA-256 has to.
    flipped.flipByteAt = 12345;
    server.AddReply(Whole());
    server.AddReply(flipped);
    server.AddReply(Whole());
    FileChecks checks = AllChecks(m_body);
    const fs::path folder = TorvaTest::MakeScratchFolder("downloads");
    WriteWholeFile(folder / "body", m_body);
    // The function reads a file, so the body is written to one just for this.
    checks.sha256 = FileDownloader::SHA256OfFile((folder / "body").c_str());
    fs::remove_all(folder);
    for (int which = 0; which < 3; ++which)
    {
        // Each check value alone catches the byte.
        FileChecks one;
        if (which == 0) one.hasCRC = true, one.crc = checks.crc;
        if (which == 1) one.sha256 = checks.sha256;
        if (which == 2) one = checks;
        LoopbackServer s;
        // Served in turn: the size query, the damaged transfer, and then good replies for the
        // whole retry.
        s.AddReply(Whole());
        s.AddReply(flipped);
        s.AddReply(Whole());
        TestDownloadJob job(s.URL("/Kit.zip"), m_destination, one);
        LinesLogger logger;
        job.SetLogger(&logger);
        EXPECT_FALSE(job.DoJob()) << which;
        // The status is the same whichever check failed; the log tells them apart.
        EXPECT_EQ(job.Status(), CurlClient::kStatusCRCMismatch) << which;
        // The log names the check that failed.
        EXPECT_TRUE(logger.Has(which == 1 ? "SHA-256 did not match the expected SHA-256 --> "
                                          : "CRC did not match the expected CRC --> "))
            << which;
        // The logger is declared after the job and so destroyed before it; detaching it keeps the
        // job from holding a pointer to a logger that is gone.
        job.SetLogger(nullptr);
        EXPECT_FALSE(fs::exists(m_destination)) << which;
        // A part file that failed its check is removed. Were it kept, the retry would resume at
        // its end and carry the bad byte along.
        EXPECT_TRUE(PartFiles(m_destination.parent_path()).empty()) << which;
        ASSERT_TRUE(job.DoJob()) << which;
        EXPECT_EQ(ReadWholeFile(m_destination), m_body) << which;
        EXPECT_TRUE(s.Requests().back().Header("Range").empty()) << which;
        // Left in place, the good file would satisfy the next job at once and no transfer would
        // take place.
        fs::remove(m_destination);
    }
}

TEST_F(FileDownloadTest, FailuresGiveTheirStatuses)
{
    LoopbackServer closed;
    const int closedPort = closed.Port();
    closed.Stop();
    struct Case
    {
        const char* name;
        std::vector<LoopbackServer::Reply> replies;
        std::string url; // empty: the server's
        int status;
    };
    // The refused port and the foreign host bring their own address, so they need no replies. The
    // last case expects kStatusIncomplete: plain http to another host is turned down by rule, and
    // its status differs from that of a failed connection.
    const Case cases[] = {
        {"404", {{.status = 404, .body = "gone"}}, "", CurlClient::kStatusCurlError},
        {"refused port", {}, "http://127.0.0.1:" + std::to_string(closedPort) + "/Kit.zip",
         CurlClient::kStatusCurlError},
        {"stall after the headers", {Whole(), {.body = m_body, .stallAfterHeaders = true}}, "",
         CurlClient::kStatusTimedOut},
        {"plain http elsewhere", {}, "http://example.invalid/Kit.zip", CurlClient::kStatusIncomplete},
    };
    for (const Case& c : cases)
    {
        LoopbackServer server;
        for (const auto& reply : c.replies) server.AddReply(reply);
        TestDownloadJob job(c.url.empty() ? server.URL("/Kit.zip") : c.url, m_destination);
        CurlClient::TransferConfig config;
        // Lets the stalled case end after about a second below 1 byte per second.
        config.lowSpeedLimit = 1;
        config.lowSpeedTime = 1;
        job.GetDownloader().SetTransferConfig(config);
        EXPECT_FALSE(job.DoJob()) << c.name;
        EXPECT_EQ(job.Status(), c.status) << c.name;
        EXPECT_FALSE(fs::exists(m_destination)) << c.name;
        server.Stop();
    }
}

TEST_F(FileDownloadTest, AServerIgnoringRangeRecoversOnTheNextAttempt)
{
    fs::create_directories(m_destination.parent_path());
    WriteWholeFile(CurrentPartPath(), m_body.substr(0, 5000));
    LoopbackServer server;
    // The server sends all 300000 bytes although the rest from 5000 on was asked for. Added to the
    // part file they would give 305000 bytes with a repeated beginning, so the attempt must fail.
    server.AddReply({.body = m_body, .lastModified = kDate}); // Range ignored
    TestDownloadJob job(server.URL("/Kit.zip"), m_destination, AllChecks(m_body));
    EXPECT_FALSE(job.DoJob());
    // Dropping the part file is what lets the next attempt succeed: with nothing to resume, it
    // asks for the whole body, which this server can give.
    EXPECT_FALSE(fs::exists(CurrentPartPath()));
    ASSERT_TRUE(job.DoJob());
    EXPECT_EQ(ReadWholeFile(m_destination), m_body);
}

TEST_F(FileDownloadTest, PauseWhileTricklingThenResumeKeepsTheBytesWhole)
{
    LoopbackServer server;
    LoopbackServer::Reply slow = Whole();
    // 150 chunks with 2 ms between them take at least about 300 ms, so the pause can fall inside
    // the transfer.
    slow.trickleChunk = 2000;
    slow.tricklePauseMs = 2;
    server.AddReply(slow);
    TestDownloadJob job(server.URL("/Kit.zip"), m_destination, AllChecks(m_body));
    bool result = false;
    std::thread worker([&] { result = job.DoJob(); });
    while (!fs::exists(CurrentPartPath())) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The part file's appearance was the sign that the transfer is running. The count is read
    // right after this call and must not grow, so Pause has to return with the hold already in
    // force.
    ASSERT_TRUE(job.Pause(true));
    EXPECT_TRUE(job.IsJobPaused());
    const auto held = job.GetDownloader().GetPartBytes();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(job.GetDownloader().GetPartBytes(), held);
    // Fewer bytes than the body: the transfer was held midway and had not simply finished.
    EXPECT_LT(held, m_body.size());
    ASSERT_TRUE(job.Pause(false));
    worker.join();
    EXPECT_TRUE(result);
    EXPECT_EQ(ReadWholeFile(m_destination), m_body);
}

TEST_F(FileDownloadTest, AbortKeepsThePartFileAndMarksNoRetry)
{
    LoopbackServer server;
    LoopbackServer::Reply slow = Whole();
    // 300 chunks with 5 ms between them last about 1.5 seconds, so the abort arrives long before
    // the end.
    slow.trickleChunk = 1000;
    slow.tricklePauseMs = 5;
    server.AddReply(slow);
    TestDownloadJob job(server.URL("/Kit.zip"), m_destination);
    bool result = true;
    std::thread worker([&] { result = job.DoJob(); });
    while (!fs::exists(CurrentPartPath())) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    job.AbortJobWithoutRetrying();
    worker.join();
    EXPECT_FALSE(result);
    EXPECT_EQ(job.Status(), CurlClient::kStatusAborted);
    // The highest 32-bit value takes the place of the real count of attempts and marks the job as
    // not to be retried.
    EXPECT_EQ(job.GetAttemptCount(), 0xFFFFFFFFu);
    EXPECT_FALSE(fs::exists(m_destination));
    ASSERT_TRUE(fs::exists(CurrentPartPath()));
    const auto kept = fs::file_size(CurrentPartPath());
    EXPECT_GT(kept, 0u);
    // What is kept must be an exact beginning of the body, or a later resume would build on wrong
    // bytes.
    EXPECT_EQ(ReadWholeFile(CurrentPartPath()), m_body.substr(0, kept));
    struct stat info{};
    ASSERT_EQ(stat(CurrentPartPath().c_str(), &info), 0);
    // The part file gets the server's date as its modification time even though the transfer was
    // aborted.
    EXPECT_EQ(info.st_mtime, kDateSeconds);
}

TEST_F(FileDownloadTest, AJobServersAbortEndsAFreshOrAResumedTransferAtOnce)
{
    // A job server aborts through the job's flag alone (not AbortJob), as
    // when an application quits mid-transfer; a resumed transfer must end as
    // soon as a fresh one, not run on to its end.
    for (const bool resumed : {false, true})
    {
        SCOPED_TRACE(resumed ? "resumed" : "fresh");
        fs::remove_all(m_folder / "Kits");
        LoopbackServer server;
        LoopbackServer::Reply slow = Whole();
        slow.trickleChunk = 1000;
        // With 50 ms between chunks of 1000 bytes, a fresh transfer would need about 15 seconds
        // and a resumed one about 10, far beyond the limit below, so running on to the end cannot
        // pass for an abort.
        slow.tricklePauseMs = 50;
        TestDownloadJob job(server.URL("/Kit.zip"), m_destination);
        if (resumed)
        {
            LoopbackServer::Reply dropped = Whole();
            dropped.closeAfterBytes = 100000;
            server.AddReply(Whole()); // HEAD
            server.AddReply(dropped);
            ASSERT_FALSE(job.DoJob());
            job.StartedJob();
        }
        // Added after the first run, so in the resumed case it answers the second run's size query
        // and its transfer of the rest.
        server.AddReply(slow);
        const uintmax_t start = resumed ? 100000u : 0u;
        bool result = true;
        std::thread worker([&] { result = job.DoJob(); });
        // In the resumed case the part file is there from the start with 100000 bytes, so its
        // existence proves nothing. Waiting for it to grow past that makes sure the abort meets a
        // transfer that is moving.
        while (!fs::exists(CurrentPartPath()) || fs::file_size(CurrentPartPath()) <= start)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto asked = std::chrono::steady_clock::now();
        job.RequestAbort();
        worker.join();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
        EXPECT_FALSE(result);
        // The factor stretches the limit for builds that run slower under a sanitizer.
        EXPECT_LT(seconds, 2.0 * TorvaTest::kSanitizerTimeScale);
        EXPECT_LT(fs::file_size(CurrentPartPath()), m_body.size());
    }
}

TEST_F(FileDownloadTest, AWholePartFileAndAnEmptyResourceAreFinishedWithoutATransfer)
{
    fs::create_directories(m_destination.parent_path());
    // The part file already has the full length, so nothing is left to ask for: it is checked and
    // then takes the place of the stale destination.
    WriteWholeFile(CurrentPartPath(), m_body);
    WriteWholeFile(m_destination, "stale");
    {
        LoopbackServer server;
        server.AddReply(Whole());
        TestDownloadJob job(server.URL("/Kit.zip"), m_destination, AllChecks(m_body));
        ASSERT_TRUE(job.DoJob());
        EXPECT_EQ(ReadWholeFile(m_destination), m_body);
        EXPECT_FALSE(fs::exists(CurrentPartPath()));
        ASSERT_EQ(server.CountRequests(), 1u); // only the size query
        EXPECT_EQ(server.Requests()[0].method, "HEAD");
    }
    {
        LoopbackServer server;
        // An empty resource has nothing to transfer either, yet the job must still leave an empty
        // file and report completion.
        server.AddReply({.body = "", .lastModified = kDate});
        const fs::path empty = m_folder / "Kits" / "empty.txt";
        TestDownloadJob job(server.URL("/empty.txt"), empty);
        ASSERT_TRUE(job.DoJob());
        EXPECT_EQ(job.Status(), CurlClient::kStatusCompleted);
        ASSERT_TRUE(fs::exists(empty));
        EXPECT_EQ(fs::file_size(empty), 0u);
    }
}

TEST_F(FileDownloadTest, ADestinationLeavingItsFolderIsRefused)
{
    const fs::path outside = TorvaTest::MakeScratchFolder("downloads");
    fs::create_directories(m_folder / "Pkg");
    // The destination's path reads as if it lay inside Pkg, but the link takes it to another
    // folder, so a comparison of path texts alone would let it through.
    fs::create_symlink(outside, m_folder / "Pkg" / "link");
    LoopbackServer server;
    server.AddReply(Whole());
    TestDownloadJob job(server.URL("/Kit.zip"), m_folder / "Pkg" / "link" / "Kit.zip");
    // Set before the job runs, since this is the folder the destination is held to.
    job.GetDownloader().SetContainingFolder((m_folder / "Pkg").c_str());
    EXPECT_FALSE(job.DoJob());
    EXPECT_EQ(job.Status(), CurlClient::kStatusFileError);
    // Nothing may appear outside, not even a part file or a new folder.
    EXPECT_TRUE(fs::is_empty(outside));
    // TearDown removes m_folder and with it the link, but not the folder the link points to.
    fs::remove_all(outside);
}

} // namespace
