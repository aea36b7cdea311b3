/*
 * Runs blocking HTTPS requests on libcurl under a transport policy and turns libcurl's trace into
 * log text with credentials blanked. LoadHTTPS parses the address into a policy, applies it to a
 * fresh handle, adds the caller's options and performs the transfer; during it, libcurl calls back
 * to check redirects, collect the answer up to a byte cap and test the abort deadline. Parse has
 * to come before Apply, because the redirect check compares a target with the scheme and host that
 * Parse stored. The test authority's path is process-wide state guarded by a mutex.
 */
#include "PlatformHTTP.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace VFoundation {

namespace Platform {

namespace {

std::mutex g_caMutex;
std::string g_testCAFile;

constexpr long kConnectTimeoutSeconds = 15;
constexpr long kMaximumRedirects = 5;

// Returns a copy made under the lock, so the caller can use the path while another thread replaces
// it.
std::string TestCAFile()
{
    std::lock_guard<std::mutex> lock(g_caMutex);
    return g_testCAFile;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && ::strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Scheme and host of an address, through libcurl's own parser so that the
// check sees the address exactly as the transfer does.
struct URLParts
{
    std::string scheme;
    std::string host;
    std::string user;
    std::string password;
    std::string withoutUserInfo;
};

// A part the address lacks comes back as an empty string, the same as a failed read. libcurl
// allocates the text, so it has to be released with curl_free.
std::string TakePart(CURLU* url, CURLUPart part)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK || !text) return {};
    std::string value = text;
    curl_free(text);
    return value;
}

// Fails on an address without a scheme, since no flag lets libcurl guess one, and on one without a
// host. The handle is released on both outcomes.
bool SplitURL(const std::string& address, URLParts& parts)
{
    CURLU* url = curl_url();
    if (!url) return false;
    bool ok = curl_url_set(url, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK;
    if (ok)
    {
        parts.scheme = TakePart(url, CURLUPART_SCHEME);
        parts.host = TakePart(url, CURLUPART_HOST);
        parts.user = TakePart(url, CURLUPART_USER);
        parts.password = TakePart(url, CURLUPART_PASSWORD);
        parts.withoutUserInfo = address;
        if (!parts.user.empty() || !parts.password.empty())
        {
            curl_url_set(url, CURLUPART_USER, nullptr, 0);
            curl_url_set(url, CURLUPART_PASSWORD, nullptr, 0);
            parts.withoutUserInfo = TakePart(url, CURLUPART_URL);
        }
        ok = !parts.host.empty() && !parts.withoutUserInfo.empty();
    }
    curl_url_cleanup(url);
    return ok;
}

// libcurl's write callback; target is the pair of output vector and cap that LoadHTTPS keeps on
// its stack. Any return other than n makes libcurl fail the transfer. With a cap of 100 and 90
// bytes held, a chunk of 10 is stored and one of 11 ends the transfer.
size_t AppendCapped(char* data, size_t size, size_t count, void* target)
{
    auto* sink = static_cast<std::pair<std::vector<uint8_t>*, size_t>*>(target);
    const size_t n = size * count;
    if (sink->first->size() + n > sink->second) return 0; // above the cap: the transfer fails
    try
    {
        sink->first->insert(sink->first->end(), data, data + n);
    }
    catch (...)
    {
        return 0;
    }
    return n;
}

const char* const kRedactedHeaders[] = {"authorization", "proxy-authorization", "cookie", "set-cookie"};

// Keeps the header's name as spelled and its line ending, so the log keeps its line structure:
// "Cookie: a=b\r\n" becomes "Cookie: [redacted]\r\n". A line without a colon, such as a request
// line "GET / HTTP/1.1", passes unchanged.
std::string RedactLine(const std::string& line)
{
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return line;
    const std::string name = line.substr(0, colon);
    for (const char* secret : kRedactedHeaders)
    {
        if (!EqualIgnoringCase(name, secret)) continue;
        size_t end = line.size();
        while (end > colon + 1 && (line[end - 1] == '\n' || line[end - 1] == '\r')) --end;
        return name + ": [redacted]" + line.substr(end);
    }
    return line;
}

} // namespace

void SetHTTPTestCAFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_caMutex);
    g_testCAFile = path;
}

bool HTTPTransportPolicy::IsLoopbackHost(const std::string& host)
{
    // libcurl's parser reports an IPv6 host in brackets; the bare form covers callers that pass a
    // plain address.
    return host == "127.0.0.1" || host == "[::1]" || host == "::1" || EqualIgnoringCase(host, "localhost");
}

// Each refusal returns before a field is written, so a failed Parse leaves the earlier values in
// place.
bool HTTPTransportPolicy::Parse(const std::string& url)
{
    URLParts parts;
    if (!SplitURL(url, parts)) return false;
    if (EqualIgnoringCase(parts.scheme, "https"))
        m_https = true;
    else if (EqualIgnoringCase(parts.scheme, "http"))
        m_https = false;
    else
        return false;
    m_url = parts.withoutUserInfo;
    m_host = parts.host;
    m_user = parts.user;
    m_password = parts.password;
    return true;
}

// Hands libcurl this object's address, so the policy must neither move nor be destroyed before the
// transfer ends. The chain stops at the first refused option, which leaves the handle partly
// configured and not to be used.
bool HTTPTransportPolicy::Apply(CURL* handle, bool sameHostOnly)
{
    m_handle = handle;
    m_sameHostOnly = sameHostOnly;
    bool ok = curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
              curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
              curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaximumRedirects) == CURLE_OK &&
              curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
              curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
              curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds) == CURLE_OK &&
              curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, &HTTPTransportPolicy::PrerequestCallback) ==
                  CURLE_OK &&
              curl_easy_setopt(handle, CURLOPT_PREREQDATA, this) == CURLE_OK;
    // The system bundle stays in use through the certificate folder; the
    // file adds the test authority to it.
    const std::string caFile = TestCAFile();
    if (ok && !caFile.empty()) ok = curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.c_str()) == CURLE_OK;
    return ok;
}

bool HTTPTransportPolicy::AllowsRedirectTo(const std::string& url) const
{
    URLParts target;
    if (!SplitURL(url, target)) return false;
    const bool sameHost = EqualIgnoringCase(target.host, m_host);
    if (m_sameHostOnly && !sameHost) return false;
    if (EqualIgnoringCase(target.scheme, "https")) return true;
    // Plain http is followed only from plain http back to the same loopback
    // host: never down from https.
    return EqualIgnoringCase(target.scheme, "http") && !m_https && sameHost && IsLoopbackHost(m_host);
}

// Runs once a connection is ready and before the request goes out on it, so a refused redirect
// target gets no request. Aborting here makes the whole transfer fail.
int HTTPTransportPolicy::PrerequestCallback(void* policy, char*, char*, int, int)
{
    auto* self = static_cast<HTTPTransportPolicy*>(policy);
    if (!self || !self->m_handle) return CURL_PREREQFUNC_ABORT;
    long redirects = 0;
    curl_easy_getinfo(self->m_handle, CURLINFO_REDIRECT_COUNT, &redirects);
    if (redirects == 0) return CURL_PREREQFUNC_OK; // the address the caller gave
    char* effective = nullptr;
    if (curl_easy_getinfo(self->m_handle, CURLINFO_EFFECTIVE_URL, &effective) != CURLE_OK || !effective)
        return CURL_PREREQFUNC_ABORT;
    return self->AllowsRedirectTo(effective) ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

namespace {

int AbortWhenPastDeadline(void* deadline, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const int64_t at = static_cast<const std::atomic<int64_t>*>(deadline)->load();
    // Nonzero tells libcurl to abort. With a deadline of 5000, the clock at 4999 continues and at
    // 5000 stops. The value is loaded on each call, which lets another thread set, move or clear
    // it during the transfer.
    return at != 0 && SteadyMilliseconds() >= at ? 1 : 0;
}

} // namespace

// Counts from an arbitrary start, so a deadline has to be built from this function, for instance
// SteadyMilliseconds() + 5000, and not from wall-clock time.
int64_t SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool ApplyAbortDeadline(CURL* handle, const std::atomic<int64_t>* abortAtMs)
{
    if (!abortAtMs) return true;
    return curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &AbortWhenPastDeadline) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_XFERINFODATA, const_cast<std::atomic<int64_t>*>(abortAtMs)) ==
               CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
}

bool LoadHTTPS(const HTTPSRequest& request, std::vector<uint8_t>& body)
{
    body.clear();
    HTTPTransportPolicy policy;
    if (!policy.Parse(request.url) || !policy.IsHTTPS()) return false;
    CURL* handle = curl_easy_init();
    if (!handle) return false;
    curl_slist* headers = nullptr;
    bool ok = policy.Apply(handle, false) && ApplyAbortDeadline(handle, request.abortAtMs);
    // Has to follow Apply: both options set the same limit in libcurl and the later one wins.
    if (ok && request.connectTimeoutMs > 0)
        ok = curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs) == CURLE_OK;
    for (const std::string& line : request.headers)
    {
        // A failed append returns null and leaves the old list intact, so headers keeps its value
        // and is still freed below.
        curl_slist* grown = curl_slist_append(headers, line.c_str());
        if (!grown)
        {
            ok = false;
            break;
        }
        headers = grown;
    }
    std::pair<std::vector<uint8_t>*, size_t> sink{&body, request.maxBytes};
    // A user name in the request replaces both credentials from the address. Without one, the
    // address supplies both and request.password is ignored.
    const std::string user = request.user.empty() ? policy.User() : request.user;
    const std::string password = request.user.empty() ? policy.Password() : request.password;
    ok = ok && curl_easy_setopt(handle, CURLOPT_URL, policy.URLWithoutUserInfo().c_str()) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, request.timeoutMs) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &AppendCapped) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers) == CURLE_OK;
    if (ok && (!user.empty() || !password.empty()))
        ok = curl_easy_setopt(handle, CURLOPT_USERNAME, user.c_str()) == CURLE_OK &&
             curl_easy_setopt(handle, CURLOPT_PASSWORD, password.c_str()) == CURLE_OK;
    if (ok && request.body)
        ok = curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body->data()) == CURLE_OK &&
             curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size())) ==
                 CURLE_OK;
    else if (ok)
        ok = curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    ok = ok && curl_easy_perform(handle) == CURLE_OK;
    // The handle goes before the header list it still refers to.
    curl_easy_cleanup(handle);
    curl_slist_free_all(headers);
    if (!ok) body.clear();
    return ok;
}

std::string TraceTextForLog(curl_infotype kind, const char* data, size_t size)
{
    if (kind != CURLINFO_TEXT && kind != CURLINFO_HEADER_IN && kind != CURLINFO_HEADER_OUT) return {};
    if (!data || size == 0) return {};
    const std::string text(data, size);
    if (kind == CURLINFO_TEXT) return text;
    std::string out;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        // Moves past the newline so that each piece keeps its own ending; a last line without one
        // runs to the end of the chunk.
        end = end == std::string::npos ? text.size() : end + 1;
        out += RedactLine(text.substr(start, end - start));
        start = end;
    }
    return out;
}

} // namespace Platform

} // namespace VFoundation
