// Requests into memory on both paths, against servers the tests start on
// 127.0.0.1, and the client's small helpers as tables.
#include "CurlClient.h"
#include "HTTPSServer.h"
#include "LoopbackServer.h"
#include "PlatformHTTP.h"
#include "VURL.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <string>
#include <vector>

namespace {

using TestTools::HTTPSServer;
using TestTools::LoopbackServer;
using VInternet::CurlClient;
using VInternet::VURL;

class CurlEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(VFoundation::Platform::HTTPGlobalInit()); }
    void TearDown() override { VFoundation::Platform::HTTPGlobalCleanup(); }
};
[[maybe_unused]] ::testing::Environment* const g_curl = ::testing::AddGlobalTestEnvironment(new CurlEnvironment);

std::string Text(const VFoundation::VObjectRef<VFoundation::VData>& data)
{
    return data ? std::string(reinterpret_cast<const char*>(data->Bytes()), data->Length()) : std::string();
}

// A port nobody listens on: a server's, once it has stopped.
int ClosedPort()
{
    LoopbackServer server;
    const int port = server.Port();
    server.Stop();
    return port;
}

class RequestTimeout
{
public:
    explicit RequestTimeout(long ms) { VURL::SetRequestTimeoutMs(ms); }
    ~RequestTimeout() { VURL::SetRequestTimeoutMs(60000); }
};

// --- the library path (http) ----------------------------------------------

TEST(GetContentsOfURL, AGetSendsNoBodyAndAPostOneContentLengthWithItsHeaderLines)
{
    LoopbackServer server;
    server.AddReply({.body = "first"});
    server.AddReply({.body = "second"});
    EXPECT_EQ(Text(VURL::GetContentsOfURL(server.URL("/get").c_str(), nullptr, nullptr, nullptr)), "first");
    // The block names a length in its own spelling: no second one is added.
    EXPECT_EQ(Text(VURL::GetContentsOfURL(server.URL("/post").c_str(), nullptr, "hello",
                                          "X-One: 1\r\nX-Two: 2\ncontent-LENGTH: 5")),
              "second");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_TRUE(requests[0].Header("Content-Length").empty());
    EXPECT_EQ(requests[0].bodySize, 0u);
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].body, "hello");
    EXPECT_EQ(requests[1].Header("Content-Length"), std::vector<std::string>{"5"});
    EXPECT_EQ(requests[1].Header("X-One"), std::vector<std::string>{"1"});
    EXPECT_EQ(requests[1].Header("X-Two"), std::vector<std::string>{"2"});
}

TEST(GetContentsOfURL, BlanksAreSentAsPercent20AndNothingElseChanges)
{
    LoopbackServer server;
    VURL::GetContentsOfURL(server.URL("/a b/c%41?x=1 2&y=%2F").c_str(), nullptr, nullptr, nullptr);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/a%20b/c%41");
    EXPECT_EQ(requests[0].query, "x=1%202&y=%2F");
}

TEST(GetContentsOfURL, AnErrorPageAndABinaryAnswerComeBackAsSent)
{
    std::string binary;
    for (int i = 0; i < 1024; ++i) binary.push_back(static_cast<char>(i % 256));
    LoopbackServer server;
    server.AddReply({.status = 404, .body = "no such page"});
    server.AddReply({.body = binary});
    EXPECT_EQ(Text(VURL::GetContentsOfURL(server.URL("/missing").c_str(), nullptr, nullptr, nullptr)),
              "no such page");
    EXPECT_EQ(Text(VURL::GetContentsOfURL(server.URL("/binary").c_str(), nullptr, nullptr, nullptr)), binary);
}

TEST(GetContentsOfURL, AFailedTransferGivesEmptyDataNeverAPart)
{
    const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
    auto data = VURL::GetContentsOfURL(refused.c_str(), nullptr, nullptr, nullptr);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->Length(), 0u);

    // An answer above the cap arrives in part and is then refused whole.
    LoopbackServer server;
    server.AddReply({.bodySize = VURL::kMaximumAnswerLength + 1});
    data = VURL::GetContentsOfURL(server.URL("/big").c_str(), nullptr, nullptr, nullptr);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->Length(), 0u);
    EXPECT_EQ(VURL::GetContentsOfURL(nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST(GetContentsOfURL, AStallingServerTimesOutAtTheSetTimeOut)
{
    RequestTimeout timeout(2000);
    LoopbackServer server;
    server.AddReply({.stall = true});
    const auto start = std::chrono::steady_clock::now();
    const auto data = VURL::GetContentsOfURL(server.URL("/stall").c_str(), nullptr, "x", nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->Length(), 0u);
    EXPECT_GE(seconds, 1.9);
    EXPECT_LT(seconds, 5.0);
}

TEST(GetContentsOfURL, CredentialsAndOtherSchemesNeverGoOutOverPlainHTTP)
{
    LoopbackServer server;
    const std::string plain = server.URL("/");
    const std::string withUser = "http://user:secret@127.0.0.1:" + std::to_string(server.Port()) + "/";
    const char* refused[][2] = {
        {plain.c_str(), "user:secret"},
        {withUser.c_str(), nullptr},
        {"file:///etc/passwd", nullptr},
        {"ftp://127.0.0.1/", nullptr},
    };
    for (const auto& c : refused)
    {
        const auto data = VURL::GetContentsOfURL(c[0], c[1], nullptr, nullptr);
        ASSERT_TRUE(data) << c[0];
        EXPECT_EQ(data->Length(), 0u) << c[0];
    }
    EXPECT_EQ(server.CountRequests(), 0u);
}

TEST(TransportPolicy, RedirectsGoToHTTPSOrBackToTheSameLoopbackHost)
{
    struct Case
    {
        const char* original;
        bool sameHostOnly;
        const char* target;
        bool allowed;
    };
    const Case cases[] = {
        {"http://127.0.0.1:1/a", false, "http://127.0.0.1:2/b", true},
        {"http://127.0.0.1:1/a", false, "http://localhost:1/b", false},
        {"http://127.0.0.1:1/a", false, "https://elsewhere.example/b", true},
        {"http://127.0.0.1:1/a", true, "https://elsewhere.example/b", false},
        {"https://a.example/", false, "http://a.example/", false},
        {"https://127.0.0.1:1/", false, "http://127.0.0.1:2/", false},
        {"https://a.example/", false, "https://b.example/", true},
        {"https://a.example/", true, "https://A.EXAMPLE/x", true},
        {"https://a.example/", true, "https://b.example/", false},
        {"https://a.example/", false, "ftp://a.example/", false},
        {"https://a.example/", false, "file:///etc/passwd", false},
    };
    for (const Case& c : cases)
    {
        VFoundation::Platform::HTTPTransportPolicy policy;
        ASSERT_TRUE(policy.Parse(c.original));
        CURL* handle = curl_easy_init();
        ASSERT_TRUE(policy.Apply(handle, c.sameHostOnly));
        EXPECT_EQ(policy.AllowsRedirectTo(c.target), c.allowed) << c.original << " -> " << c.target;
        curl_easy_cleanup(handle);
    }
    VFoundation::Platform::HTTPTransportPolicy policy;
    EXPECT_FALSE(policy.Parse("gopher://a.example/"));
    ASSERT_TRUE(policy.Parse("https://me:pw@a.example/p"));
    EXPECT_EQ(policy.URLWithoutUserInfo().find("pw"), std::string::npos);
    EXPECT_EQ(policy.User(), "me");
    EXPECT_EQ(policy.Password(), "pw");
}

// --- the https path -------------------------------------------------------

class HTTPSPath : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.IsRunning()) << "openssl or the Python https server did not start";
        VFoundation::Platform::SetHTTPTestCAFile(m_server.CAFile());
    }
    void TearDown() override { VFoundation::Platform::SetHTTPTestCAFile(""); }

    std::string Get(const std::string& path, const char* body = nullptr, const char* headers = nullptr,
                    const char* credentials = nullptr)
    {
        return Text(VURL::GetContentsOfURL(m_server.URL(path).c_str(), credentials, body, headers));
    }
    static int Count(const std::string& text, const std::string& part)
    {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }

    HTTPSServer m_server;
};

TEST_F(HTTPSPath, AGetSendsNoBodyAndAPostItsHeadersAndOneContentLength)
{
    const std::string get = Get("/get");
    EXPECT_NE(get.find("method GET\n"), std::string::npos) << get;
    EXPECT_EQ(Count(get, "Content-Length"), 0) << get;
    EXPECT_NE(get.find("body \n"), std::string::npos) << get;

    const std::string post = Get("/post", "hello", "User-Agent: A");
    EXPECT_NE(post.find("method POST\n"), std::string::npos) << post;
    EXPECT_NE(post.find("header User-Agent: A\n"), std::string::npos) << post;
    EXPECT_NE(post.find("header Content-Length: 5\n"), std::string::npos) << post;
    EXPECT_NE(post.find("body 68656c6c6f\n"), std::string::npos) << post;

    std::string named = Get("/post", "hello", "X-One: 1\r\ncontent-length: 5\r\n");
    EXPECT_NE(named.find("header X-One: 1\n"), std::string::npos) << named;
    for (char& c : named) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(Count(named, "content-length"), 1) << named;
}

TEST_F(HTTPSPath, BlanksAreSentAsPercent20)
{
    const std::string answer = Get("/a b?c d&e=%41");
    EXPECT_NE(answer.find("path /a%20b?c%20d&e=%41\n"), std::string::npos) << answer;
}

TEST_F(HTTPSPath, AnErrorPageAndABinaryAnswerComeBackAsSent)
{
    EXPECT_EQ(Get("/error"), "no such page");
    std::string binary;
    for (int round = 0; round < 4; ++round)
        for (int i = 0; i < 256; ++i) binary.push_back(static_cast<char>(i));
    EXPECT_EQ(Get("/binary"), binary); // not UTF-8, and kept whole
}

TEST_F(HTTPSPath, CredentialsTravelAsBasicAuthorization)
{
    const std::string answer = Get("/auth", nullptr, nullptr, "user:secret");
    EXPECT_NE(answer.find("header Authorization: Basic dXNlcjpzZWNyZXQ=\n"), std::string::npos) << answer;
}

TEST_F(HTTPSPath, FailuresGiveAnEmptyReference)
{
    const std::string refused = "https://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
    EXPECT_EQ(VURL::GetContentsOfURL(refused.c_str(), nullptr, nullptr, nullptr), nullptr);

    RequestTimeout timeout(2000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(VURL::GetContentsOfURL(m_server.URL("/stall").c_str(), nullptr, nullptr, nullptr), nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 1.9);
    EXPECT_LT(seconds, 5.0);
}

TEST_F(HTTPSPath, OnlyACertificateOfATrustedAuthorityForTheRightHostIsAccepted)
{
    EXPECT_NE(VURL::GetContentsOfURL(m_server.URL("/ok").c_str(), nullptr, nullptr, nullptr), nullptr);
    // The certificate names 127.0.0.1 only.
    EXPECT_EQ(VURL::GetContentsOfURL(m_server.URL("/ok", "localhost").c_str(), nullptr, nullptr, nullptr), nullptr);
    VFoundation::Platform::SetHTTPTestCAFile("");
    EXPECT_EQ(VURL::GetContentsOfURL(m_server.URL("/ok").c_str(), nullptr, nullptr, nullptr), nullptr);
}

TEST_F(HTTPSPath, RedirectsAreFollowedOverHTTPSButNeverDownToHTTP)
{
    const std::string followed = Get("/to?" + m_server.URL("/landed"));
    EXPECT_NE(followed.find("path /landed\n"), std::string::npos) << followed;

    LoopbackServer plain;
    EXPECT_EQ(VURL::GetContentsOfURL(m_server.URL("/to?" + plain.URL("/x")).c_str(), nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(plain.CountRequests(), 0u);
}

// --- header lookup and the client's helpers --------------------------------

TEST(GetHeaderValuesFor, FindsTheLineThatStartsWithTheName)
{
    struct Case
    {
        const char* name;
        const char* block;
        std::vector<std::string> values;
    };
    const Case cases[] = {
        {"content-length", "Host: a\r\nContent-Length: 12\r\n", {" 12"}},
        {"content-length", "Host: a\r\nAccept: */*\r\n", {}},
        {"content-length", "Content-Length: 7", {" 7"}},
        {"x", "A: 1\nX:2\nX: 3\n", {"2"}},
        {"accept", "A: 1\nAccept: text\nB: 2\r\n", {" text"}},
        // A value mentioning another header's name does not hide the real line.
        {"content-length", "X-Note: no content-length: 99\r\nContent-Length: 5\r\n", {" 5"}},
        {"length", "Content-Length: 5\r\n", {}},
        {"content-length", "Content-Length-Extra: 5\r\n", {}},
        {"content-length", "", {}},
    };
    for (const Case& c : cases)
    {
        const auto values = VURL::GetHeaderValuesFor(c.name, c.block);
        std::vector<std::string> got;
        for (const auto& v : *values) got.emplace_back(v->CString());
        EXPECT_EQ(got, c.values) << c.name << " in " << c.block;
    }
    EXPECT_TRUE(VURL::GetHeaderValuesFor("a", nullptr)->IsEmpty());
}

class LineRecorder : public CurlClient::ILogger
{
public:
    void LogString(const char* text) override { m_lines.emplace_back(text); }
    std::vector<std::string> m_lines;
};

TEST(CurlClientHelpers, TestAndLogCurlFailureLogsItsLineAndStatus)
{
    struct Case
    {
        CURLcode code;
        bool failure;
        const char* line;
        int status;
    };
    const Case cases[] = {
        {CURLE_OK, false, nullptr, CurlClient::kStatusIdle},
        {CURLE_COULDNT_RESOLVE_HOST, true, "Curl could not resolve host", 9},
        {CURLE_OPERATION_TIMEDOUT, true, "Curl transfer timed out", 11},
        {CURLE_RECV_ERROR, true, "Curl receive error", 10},
        {CURLE_HTTP_RETURNED_ERROR, true, "Curl Result was not OK, and has the code 22", 8},
        {CURLE_COULDNT_CONNECT, true, "Curl Result was not OK, and has the code 7", 8},
    };
    for (const Case& c : cases)
    {
        CurlClient client;
        LineRecorder log;
        client.SetLogger(&log);
        EXPECT_EQ(client.TestAndLogCurlFailure(c.code), c.failure) << c.code;
        EXPECT_EQ(log.m_lines, c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{}) << c.code;
        EXPECT_EQ(client.GetStatus(), c.status) << c.code;
    }
    CurlClient silent; // no logger: the status still changes
    EXPECT_TRUE(silent.TestAndLogCurlFailure(CURLE_RECV_ERROR));
    EXPECT_EQ(silent.GetStatus(), 10);
}

TEST(CurlClientHelpers, EscapeStringReplacesLeftToRightAfterEachReplacement)
{
    struct Case
    {
        const char* text;
        const char* search;
        const char* replacement;
        const char* result;
    };
    const Case cases[] = {
        {"http://a/b c d", " ", "%20", "http://a/b%20c%20d"},
        {"  ", " ", "%20", "%20%20"},
        {"aaa", "a", "aa", "aaaaaa"}, // the inserted text is not searched again
        {"abcabc", "bc", "", "aa"},
        {"none", "x", "y", "none"},
        {"", " ", "%20", ""},
        {"keep", "", "x", "keep"},
    };
    for (const Case& c : cases)
    {
        std::string text = c.text;
        CurlClient::EscapeString(text, c.search, c.replacement);
        EXPECT_EQ(text, c.result) << '"' << c.text << '"';
    }
}

TEST(CurlClientHelpers, TruncatedStringsEndInThreeDotsWhenCut)
{
    struct Case
    {
        std::string data;
        unsigned maximum;
        char replacement;
        std::string result;
    };
    const std::string six(600, 'x');
    const Case cases[] = {
        {six, 512, 0, std::string(509, 'x') + "..."},
        {std::string(512, 'y'), 512, 0, std::string(512, 'y')},
        {"short", 512, 0, "short"},
        {"abcdefgh", 4, 0, "a..."},
        {"abcdefgh", 3, 0, "abc"},
        {"a\nb\tc", 512, '?', "a?b?c"},
        {"a\nb", 512, 0, "a\nb"},
        {"", 512, 0, ""},
    };
    for (const Case& c : cases)
    {
        const VFoundation::VData data(c.data.data(), c.data.size());
        EXPECT_EQ(CurlClient::GetTruncatedStringFromVData(data, c.maximum, c.replacement).StdString(), c.result)
            << c.data.size() << " bytes, limit " << c.maximum;
    }
}

TEST(CurlClientHelpers, ProgressFollowsTheAnswerSide)
{
    EXPECT_EQ(CurlClient::ProgressCallback(nullptr, 10, 5, 0, 0), 0);
    CurlClient client;
    EXPECT_EQ(CurlClient::ProgressCallback(&client, 200, 50, 1000, 1000), 0);
    EXPECT_EQ(CurlClient::ProgressCallback(&client, 100, 100, 1000, 1000), 0); // a smaller total is not taken
    CurlClient::ProgressInfo info;
    client.GetProgressInfo(info);
    EXPECT_EQ(info.total, 200);
    EXPECT_EQ(info.now, 100);
    EXPECT_EQ(info.percent, 50);
    EXPECT_EQ(info.secondsRemaining, -1); // no speed known
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(CurlClient::ProgressCallback(&client, 0, 0, 0, 0), 0);
    client.GetProgressInfo(info);
    EXPECT_FALSE(info.valid);
}

TEST(CurlClientHelpers, TheTraceKeepsHeaderNamesButNoSecretValueAndNoBody)
{
    using VFoundation::Platform::TraceTextForLog;
    const std::string out = "POST /u HTTP/1.1\r\nHost: a\r\nAuthorization: Basic c2VjcmV0\r\ncookie: k=v\r\n\r\n";
    EXPECT_EQ(TraceTextForLog(CURLINFO_HEADER_OUT, out.data(), out.size()),
              "POST /u HTTP/1.1\r\nHost: a\r\nAuthorization: [redacted]\r\ncookie: [redacted]\r\n\r\n");
    const std::string in = "Set-Cookie: id=1; Secure\r\n";
    EXPECT_EQ(TraceTextForLog(CURLINFO_HEADER_IN, in.data(), in.size()), "Set-Cookie: [redacted]\r\n");
    const std::string proxy = "Proxy-Authorization: Basic eA==\n";
    EXPECT_EQ(TraceTextForLog(CURLINFO_HEADER_OUT, proxy.data(), proxy.size()), "Proxy-Authorization: [redacted]\n");
    const std::string text = "Connected to 127.0.0.1\n";
    EXPECT_EQ(TraceTextForLog(CURLINFO_TEXT, text.data(), text.size()), text);
    for (curl_infotype kind : {CURLINFO_DATA_IN, CURLINFO_DATA_OUT, CURLINFO_SSL_DATA_IN, CURLINFO_SSL_DATA_OUT})
        EXPECT_EQ(TraceTextForLog(kind, "secret body", 11), "");
}

} // namespace
