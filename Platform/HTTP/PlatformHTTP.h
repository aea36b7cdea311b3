#pragma once
// HTTP on libcurl: the process-wide set-up, the transport rules every request
// follows (http and https only, certificates checked, bounded redirects and
// connection waits), the blocking https loading, and the trace redaction.

#include <curl/curl.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VFoundation {

namespace Platform {

// libcurl's global set-up and its counterpart, counted: each HTTPGlobalInit
// needs one HTTPGlobalCleanup. Call from the module's initialiser and
// terminator, before and after any thread uses HTTP. Neither loads libcurl:
// it is loaded and set up by the first call that asks it for work, and set
// up again after the last cleanup.
bool HTTPGlobalInit();
void HTTPGlobalCleanup();
// Whether libcurl is in the process yet. Any thread.
bool HTTPLibraryLoaded();

// Test only: one more certificate authority, trusted besides the system's.
// Empty removes it. Any thread.
void SetHTTPTestCAFile(const std::string& path);

// What a request may follow and whom it may reach. Lives as long as the
// transfer it was applied to: libcurl calls back into it before each request.
class HTTPTransportPolicy
{
public:
    // Refuses anything but an absolute http or https address.
    bool Parse(const std::string& url);
    // Sets the rules on handle; false when libcurl refuses one of them.
    // sameHostOnly: a redirect to another host is refused (uploads).
    bool Apply(CURL* handle, bool sameHostOnly);

    bool IsHTTPS() const { return m_https; }
    bool HasUserInfo() const { return !m_user.empty() || !m_password.empty(); }
    // The address without user name and password, for the request and logs.
    const std::string& URLWithoutUserInfo() const { return m_url; }
    const std::string& Host() const { return m_host; }
    const std::string& User() const { return m_user; }
    const std::string& Password() const { return m_password; }

    static bool IsLoopbackHost(const std::string& host);
    // Whether a redirect to url may be followed: to https (any host, or the
    // same host when sameHostOnly), or from http to http on the same
    // loopback host.
    bool AllowsRedirectTo(const std::string& url) const;

private:
    static int PrerequestCallback(void* policy, char* primaryIP, char* localIP, int primaryPort, int localPort);

    CURL* m_handle = nullptr;
    std::string m_url;
    std::string m_host;
    std::string m_user;
    std::string m_password;
    bool m_https = false;
    bool m_sameHostOnly = false;
};

// The blocking request behind https addresses. Method by body (POST with a
// body, else GET); headers as given, "Name: value" each. Answers true and
// fills body with the bytes unchanged when the transfer ended; false (body
// empty) when it failed: no connection, bad certificate, time-out, answer
// above maxBytes. The HTTP status does not count: an error page is an answer.
struct HTTPSRequest
{
    std::string url;
    std::string user;
    std::string password;
    const std::string* body = nullptr;
    std::vector<std::string> headers;
    long timeoutMs = 60000;
    size_t maxBytes = 4u << 20;
    long connectTimeoutMs = 0; // 0: the policy's own limit
    // When set and not 0: the transfer is abandoned once the monotonic clock
    // (SteadyMilliseconds) passes it. Another thread may move it.
    const std::atomic<int64_t>* abortAtMs = nullptr;
};
bool LoadHTTPS(const HTTPSRequest& request, std::vector<uint8_t>& body);

// The monotonic clock of the abort deadlines, in milliseconds.
int64_t SteadyMilliseconds();
// Makes the transfer stop once the clock passes *abortAtMs (when not 0); the
// flag must outlive the transfer. False when libcurl refused the options.
bool ApplyAbortDeadline(CURL* handle, const std::atomic<int64_t>* abortAtMs);

// One verbose-trace chunk as text for a log, or empty for a kind that must not
// be logged (body and TLS data). Header values of Authorization,
// Proxy-Authorization, Cookie and Set-Cookie become "[redacted]".
std::string TraceTextForLog(curl_infotype kind, const char* data, size_t size);

} // namespace Platform

} // namespace VFoundation
