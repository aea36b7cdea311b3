// Files sent as raw POST bodies, one by one and as a list, against a server the
// test starts on 127.0.0.1.
#include "FileUploadJob.h"
#include "FileUploader.h"
#include "HTTPSServer.h"
#include "LoopbackServer.h"
#include "PlatformHTTP.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using TestTools::LoopbackServer;
using VFoundation::JobLog;
using VInternet::CurlClient;
using VInternet::FileUploader;
using VInternet::FileUploadJob;
using VInternet::MultiFileUploadJob;

std::string MakeFile(const std::string& name, size_t size)
{
    const std::string path = TestTools::TempPath(name);
    std::filesystem::remove(path + ".sent"); // a renamed copy of an earlier run
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919 + i / 251) & 0xff);
    TestTools::WriteText(path, bytes);
    return path;
}

std::vector<std::pair<std::string, bool>> Lines(JobLog& log)
{
    JobLog::Lines lines;
    log.GetLogStrings(lines, JobLog::kLogTypeAll, false);
    std::vector<std::pair<std::string, bool>> out;
    for (const auto& line : lines) out.emplace_back(line.first->CString(), line.second);
    return out;
}

bool HasLine(JobLog& log, const std::string& text, bool flagged)
{
    for (const auto& line : Lines(log))
        if (line.first == text && line.second == flagged) return true;
    return false;
}

std::string AllText(JobLog& log)
{
    std::string text;
    for (const auto& line : Lines(log)) text += line.first + "\n";
    return text;
}

VFoundation::VObjectRef<FileUploadJob> Job(const std::string& path, const std::string& url)
{
    auto job = VFoundation::MakeRef<FileUploadJob>();
    job->SetLocalPath(path.c_str());
    job->SetURL(url.c_str());
    return job;
}

TEST(FileUpload, TheBodyIsTheFileItselfWithItsLength)
{
    LoopbackServer server;
    server.AddReply({.body = "thanks"});
    const std::string path = MakeFile("log one.txt", 300000);
    auto job = Job(path, server.URL("/up load?kind=log"));
    ASSERT_TRUE(job->DoJob()) << AllText(job->GetLog());
    EXPECT_EQ(job->GetUploader().GetStatus(), CurlClient::kStatusCompleted);
    EXPECT_TRUE(HasLine(job->GetLog(), "Uploaded file and wrote to --> " + server.URL("/up%20load?kind=log"), false))
        << AllText(job->GetLog());

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/up%20load");
    EXPECT_EQ(request.query, "kind=log");
    EXPECT_EQ(request.Header("Content-Length"), std::vector<std::string>{"300000"});
    for (const std::string& type : request.Header("Content-Type"))
        EXPECT_EQ(type.find("multipart"), std::string::npos);
    EXPECT_TRUE(request.Header("Transfer-Encoding").empty());
    EXPECT_EQ(request.body, TestTools::ReadText(path)); // byte for byte
    const std::string answer(reinterpret_cast<const char*>(job->GetUploader().GetResponse().Bytes()),
                             job->GetUploader().GetResponse().Length());
    EXPECT_EQ(answer, "thanks");
}

TEST(FileUpload, AListWithAMissingFileUploadsTheOthersAndRenamesOnlyThem)
{
    LoopbackServer server;
    server.AddReply({.body = "one"});
    server.AddReply({.body = "three"});
    const std::string first = MakeFile("first.log", 1000);
    const std::string missing = TestTools::TempPath("missing.log");
    const std::string third = MakeFile("third.log", 2000);
    auto job = VFoundation::MakeRef<MultiFileUploadJob>();
    for (const std::string& path : {first, missing, third})
        job->AddUpload({path.c_str(), server.URL("/u").c_str(), (path + ".sent").c_str()});
    EXPECT_EQ(job->CountUploads(), 3);

    VFoundation::VJobServer jobs("UsageLogUploadTest");
    ASSERT_TRUE(jobs.AddJobBlocking(job, true));
    using State = VFoundation::VJob::State;
    auto ended = [&] { return job->GetState() >= State::kStateCompleted; };
    for (int i = 0; i < 1000 && !ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    jobs.StopServer();
    EXPECT_TRUE(job->GetState() == State::kStateAborted || job->GetState() == State::kStateReleasedAfterAbort)
        << job->GetState();

    EXPECT_EQ(server.CountRequests(), 2u);
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_TRUE(std::filesystem::exists(first + ".sent"));
    EXPECT_FALSE(std::filesystem::exists(missing + ".sent"));
    EXPECT_FALSE(std::filesystem::exists(third));
    EXPECT_TRUE(std::filesystem::exists(third + ".sent"));
    EXPECT_EQ(job->CountFailures(), 1);

    const auto lines = Lines(job->GetLog());
    const std::vector<std::pair<std::string, bool>> expected = {
        {first + " uploaded to " + server.URL("/u"), false},
        {"Response: one", false},
        {missing + " failed to upload to " + server.URL("/u"), true},
        {"", true}, // the uploader's (empty) error text: a missing file logs nothing of its own
        {third + " uploaded to " + server.URL("/u"), false},
        {"Response: three", false},
    };
    EXPECT_EQ(lines, expected);
    const auto& responses = job->GetResponses();
    ASSERT_EQ(responses.size(), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(responses[0]->Bytes()), responses[0]->Length()), "one");
    EXPECT_EQ(responses[1]->Length(), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(responses[2]->Bytes()), responses[2]->Length()), "three");
}

TEST(FileUpload, AnHTTPErrorFailsTheFileAndItKeepsItsName)
{
    LoopbackServer server;
    server.AddReply({.status = 500, .body = "broken"});
    const std::string path = MakeFile("error.log", 100);
    auto job = VFoundation::MakeRef<MultiFileUploadJob>();
    job->AddUpload({path.c_str(), server.URL("/u").c_str(), (path + ".sent").c_str()});
    EXPECT_FALSE(job->DoJob());
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".sent"));
    EXPECT_TRUE(HasLine(job->GetLog(), path + " failed to upload to " + server.URL("/u"), true));
    EXPECT_TRUE(HasLine(job->GetLog(), "Curl Result was not OK, and has the code 22", false))
        << AllText(job->GetLog());

    auto single = Job(path, server.URL("/u"));
    EXPECT_FALSE(single->DoJob());
    EXPECT_EQ(single->GetUploader().GetStatus(), CurlClient::kStatusCurlError);
}

TEST(FileUpload, ALongAnswerIsLoggedCutAndOneAboveTheCapFailsTheFile)
{
    LoopbackServer server;
    server.AddReply({.bodySize = 1000});
    server.AddReply({.bodySize = FileUploader::kMaximumResponseLength + 1});
    const std::string first = MakeFile("long.log", 10);
    const std::string second = MakeFile("huge.log", 10);
    auto job = VFoundation::MakeRef<MultiFileUploadJob>();
    job->AddUpload({first.c_str(), server.URL("/u").c_str(), (first + ".sent").c_str()});
    job->AddUpload({second.c_str(), server.URL("/u").c_str(), (second + ".sent").c_str()});
    EXPECT_FALSE(job->DoJob());
    std::string expected = "Response: ";
    for (size_t i = 0; i < 509; ++i) expected.push_back(static_cast<char>('a' + i % 26));
    EXPECT_TRUE(HasLine(job->GetLog(), expected + "...", false)) << AllText(job->GetLog());
    EXPECT_TRUE(std::filesystem::exists(first + ".sent"));
    EXPECT_TRUE(std::filesystem::exists(second)); // the oversized answer failed it
    EXPECT_TRUE(HasLine(job->GetLog(), second + " failed to upload to " + server.URL("/u"), true));
}

TEST(FileUpload, AnAbortFromAnotherThreadEndsASlowTransferQuickly)
{
    LoopbackServer server;
    server.AddReply({.slowReadChunk = 1024, .slowReadPauseMs = 50, .keepBody = false});
    const std::string first = MakeFile("slow.log", 8 << 20);
    const std::string second = MakeFile("next.log", 10);
    auto job = VFoundation::MakeRef<MultiFileUploadJob>();
    job->AddUpload({first.c_str(), server.URL("/u").c_str(), (first + ".sent").c_str()});
    job->AddUpload({second.c_str(), server.URL("/u").c_str(), (second + ".sent").c_str()});
    std::atomic<bool> result{true};
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        result = job->DoJob();
        finished = true;
    });
    // Progress reads race the transfer, as the job server's would.
    for (int i = 0; i < 30; ++i)
    {
        const float progress = job->JobProgress();
        EXPECT_GE(progress, 0.0f);
        EXPECT_LE(progress, 1.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto abortAt = std::chrono::steady_clock::now();
    EXPECT_TRUE(job->AbortJob());
    while (!finished && std::chrono::steady_clock::now() - abortAt < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - abortAt).count();
    worker.join();
    EXPECT_LT(seconds, 1.0);
    EXPECT_FALSE(result);
    EXPECT_TRUE(std::filesystem::exists(first));
    EXPECT_TRUE(std::filesystem::exists(second)); // the list stopped before it
    EXPECT_EQ(job->GetResponses().size(), 1u);
    server.Stop();
}

class LineRecorder : public CurlClient::ILogger
{
public:
    void LogString(const char* text) override { m_lines.emplace_back(text); }
    std::vector<std::string> m_lines;
};

TEST(FileUpload, AFileOfExactly2GiBIsAcceptedAndOneByteMoreIsNot)
{
    LoopbackServer server;
    const std::string path = TestTools::TempPath("sparse.bin");
    for (uint64_t size : {FileUploader::kMaximumFileLength, FileUploader::kMaximumFileLength + 1})
    {
        std::filesystem::remove(path);
        std::ofstream(path).close();
        std::filesystem::resize_file(path, size); // sparse: no disk space taken
        FileUploader uploader;
        LineRecorder log;
        uploader.SetLogger(&log);
        const bool accepted = uploader.UploadDataInBlocksInit(path.c_str(), server.URL("/u").c_str());
        if (size == FileUploader::kMaximumFileLength)
        {
            EXPECT_TRUE(accepted);
            EXPECT_EQ(uploader.GetStatus(), CurlClient::kStatusRunning);
            EXPECT_EQ(uploader.GetFileLength(), size);
        }
        else
        {
            EXPECT_FALSE(accepted);
            EXPECT_EQ(uploader.GetStatus(), CurlClient::kStatusHostOrMultiError);
            EXPECT_EQ(log.m_lines, (std::vector<std::string>{"File too large", path}));
        }
    }
    std::filesystem::remove(path);
    EXPECT_EQ(server.CountRequests(), 0u);
}

TEST(FileUpload, ARedirectIsFollowedOnTheSameHostOnly)
{
    LoopbackServer server;
    server.AddReply({.status = 307, .location = "/again"});
    server.AddReply({.body = "ok"});
    const std::string path = MakeFile("redirected.log", 50000);
    auto job = Job(path, server.URL("/u"));
    ASSERT_TRUE(job->DoJob()) << AllText(job->GetLog());
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].path, "/again");
    EXPECT_EQ(requests[1].body, TestTools::ReadText(path)); // sent again whole

    // A 307 to another host would re-send the file there: refused.
    LoopbackServer other;
    LoopbackServer away;
    away.AddReply({.status = 307, .location = "http://localhost:" + std::to_string(other.Port()) + "/steal"});
    auto refused = Job(path, away.URL("/u"));
    EXPECT_FALSE(refused->DoJob());
    EXPECT_EQ(other.CountRequests(), 0u);
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(FileUpload, CredentialsInAnHTTPAddressAreRefused)
{
    LoopbackServer server;
    const std::string path = MakeFile("secret.log", 10);
    auto job = Job(path, "http://user:secret@127.0.0.1:" + std::to_string(server.Port()) + "/u");
    EXPECT_FALSE(job->DoJob());
    EXPECT_EQ(server.CountRequests(), 0u);
    EXPECT_EQ(AllText(job->GetLog()).find("secret@"), std::string::npos);
}

TEST(FileUpload, AListsLogNamesTheUploadAddressWithoutItsCredentials)
{
    TestTools::HTTPSServer https;
    ASSERT_TRUE(https.IsRunning());
    VFoundation::Platform::SetHTTPTestCAFile(https.CAFile());
    LoopbackServer plain;
    const std::string sent = MakeFile("sent.log", 10);
    const std::string refused = MakeFile("refused.log", 10);
    const std::string port = std::to_string(https.Port());
    auto job = VFoundation::MakeRef<MultiFileUploadJob>();
    // Sent over https; refused over http, where credentials never go.
    job->AddUpload({sent.c_str(), ("https://ann:hunter2@127.0.0.1:" + port + "/u").c_str(), (sent + ".sent").c_str()});
    job->AddUpload({refused.c_str(),
                    ("http://ann:hunter2@127.0.0.1:" + std::to_string(plain.Port()) + "/u?k=1").c_str(),
                    (refused + ".sent").c_str()});
    CurlClient::TransferConfig config;
    config.verbose = true;
    job->SetTransferConfig(config);
    EXPECT_FALSE(job->DoJob());
    VFoundation::Platform::SetHTTPTestCAFile("");
    EXPECT_EQ(job->CountFailures(), 1);
    EXPECT_TRUE(HasLine(job->GetLog(), sent + " uploaded to https://127.0.0.1:" + port + "/u", false))
        << AllText(job->GetLog());
    EXPECT_TRUE(HasLine(job->GetLog(),
                        refused + " failed to upload to http://127.0.0.1:" + std::to_string(plain.Port()) + "/u?k=1",
                        true))
        << AllText(job->GetLog());
    const std::string log = AllText(job->GetLog());
    EXPECT_EQ(log.find("hunter2"), std::string::npos) << log;
    EXPECT_EQ(log.find("ann:"), std::string::npos) << log;
    EXPECT_EQ(log.find("ann@"), std::string::npos) << log;
}

TEST(FileUpload, TheVerboseTraceShowsHeaderNamesButNoSecretAndNoBody)
{
    TestTools::HTTPSServer https;
    ASSERT_TRUE(https.IsRunning());
    VFoundation::Platform::SetHTTPTestCAFile(https.CAFile());
    const std::string path = TestTools::TempPath("body.log");
    TestTools::WriteText(path, "BODYBYTES-4711");
    const std::string url = "https://user:hunter2@127.0.0.1:" + std::to_string(https.Port()) + "/u";
    auto job = Job(path, url);
    CurlClient::TransferConfig config;
    config.verbose = true;
    job->SetTransferConfig(config);
    ASSERT_TRUE(job->DoJob()) << AllText(job->GetLog());
    VFoundation::Platform::SetHTTPTestCAFile("");
    const std::string trace = AllText(job->GetLog());
    EXPECT_NE(trace.find("Authorization: [redacted]"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Content-Length: 14"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("hunter2"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("dXNlcjpodW50ZXIy"), std::string::npos) << trace; // user:hunter2 in base64
    EXPECT_EQ(trace.find("BODYBYTES"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("424f4459"), std::string::npos) << trace; // the echoed body, in hex
    // The server did get the credentials.
    const std::string answer(reinterpret_cast<const char*>(job->GetUploader().GetResponse().Bytes()),
                             job->GetUploader().GetResponse().Length());
    EXPECT_NE(answer.find("Authorization: Basic dXNlcjpodW50ZXIy"), std::string::npos) << answer;

    // Cookies the server sets are redacted the same way.
    LoopbackServer server;
    server.AddReply({.body = "x", .headers = {"Set-Cookie: session=abc123"}});
    auto plain = Job(path, server.URL("/u"));
    plain->SetTransferConfig(config);
    ASSERT_TRUE(plain->DoJob());
    const std::string cookies = AllText(plain->GetLog());
    EXPECT_NE(cookies.find("Set-Cookie: [redacted]"), std::string::npos) << cookies;
    EXPECT_EQ(cookies.find("abc123"), std::string::npos) << cookies;
}

} // namespace
