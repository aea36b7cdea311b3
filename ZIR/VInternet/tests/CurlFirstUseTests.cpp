// libcurl loaded by the first call that asks it for work: threads that ask at
// once all find it set up, and each option's argument reaches it as the type
// the option takes.
#include "LoopbackServer.h"
#include "PlatformHTTP.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using TestTools::LoopbackServer;

size_t Append(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// One GET of the server's address with a cap on the answer's size, as
// options of each argument type: a pointer, a function, a long and an
// off_t. Answers libcurl's result.
CURLcode Get(const std::string& url, long timeoutMs, curl_off_t maximumBytes, std::string& body)
{
    CURL* handle = curl_easy_init();
    if (!handle) return CURLE_FAILED_INIT;
    CURLcode result = curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Append);
    if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, timeoutMs);
    if (result == CURLE_OK) result = curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, maximumBytes);
    if (result == CURLE_OK) result = curl_easy_perform(handle);
    curl_easy_cleanup(handle);
    return result;
}

TEST(CurlFirstUse, ThreadsAskingAtOnceAllFindTheLibrarySetUp)
{
    constexpr int kThreads = 8;
    LoopbackServer server;
    for (int t = 0; t < kThreads; ++t) server.AddReply({.body = "answer"});
    std::atomic<bool> go{false};
    std::atomic<int> parsed{0};
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
            VFoundation::Platform::HTTPTransportPolicy policy;
            const std::string host = "host" + std::to_string(t) + ".example";
            if (policy.Parse("https://" + host + "/kit") && policy.Host() == host) ++parsed;
            std::string body;
            if (Get(server.URL("/get"), 20000, 1024, body) == CURLE_OK && body == "answer") ++answered;
        });
    go.store(true, std::memory_order_release);
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(parsed.load(), kThreads);
    EXPECT_EQ(answered.load(), kThreads);
    EXPECT_TRUE(VFoundation::Platform::HTTPLibraryLoaded());
}

// The size cap is an off_t option: read as any other type, a cap below the
// answer would not hold.
TEST(CurlFirstUse, AnOffTOptionHoldsItsValue)
{
    LoopbackServer server;
    server.AddReply({.body = std::string(4000, 'x')});
    server.AddReply({.body = std::string(4000, 'x')});
    std::string body;
    EXPECT_EQ(Get(server.URL("/big"), 20000, 100, body), CURLE_FILESIZE_EXCEEDED);
    body.clear();
    EXPECT_EQ(Get(server.URL("/big"), 20000, 8000, body), CURLE_OK);
    EXPECT_EQ(body.size(), 4000u);
}

// Null handles are refused as libcurl itself refuses them.
TEST(CurlFirstUse, NullHandlesAreRefused)
{
    EXPECT_EQ(curl_easy_setopt(nullptr, CURLOPT_TIMEOUT_MS, 5L), CURLE_BAD_FUNCTION_ARGUMENT);
    long code = 0;
    EXPECT_EQ(curl_easy_getinfo(nullptr, CURLINFO_RESPONSE_CODE, &code), CURLE_BAD_FUNCTION_ARGUMENT);
    EXPECT_EQ(curl_easy_perform(nullptr), CURLE_BAD_FUNCTION_ARGUMENT);
    EXPECT_EQ(curl_multi_perform(nullptr, nullptr), CURLM_BAD_HANDLE);
    EXPECT_EQ(curl_url_set(nullptr, CURLUPART_URL, "https://example.org", 0), CURLUE_BAD_HANDLE);
    curl_easy_cleanup(nullptr);
    curl_slist_free_all(nullptr);
    curl_url_cleanup(nullptr);
    curl_free(nullptr);
}

} // namespace
