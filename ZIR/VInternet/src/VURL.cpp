#include "VURL.h"

#include "CurlClient.h"
#include "PlatformHTTP.h"
#include "PlatformProcess.h"
#include "VException.h"
#include "VFileManager.h"
#include "VLog.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace VInternet {

namespace {

thread_local const VURL::RequestLimits* t_limits = nullptr;

long TimeoutMs()
{
    return t_limits && t_limits->timeoutMs > 0 ? t_limits->timeoutMs : VURL::GetRequestTimeoutMs();
}
std::atomic<long> g_requestTimeoutMs{60000};

// An address as it may appear in a log: without its query and fragment,
// where tokens and personal data travel.
std::string LoggableAddress(const std::string& address)
{
    return address.substr(0, address.find_first_of("?#"));
}

constexpr const char* kFilePrefix = "file:///";

} // namespace

V_IMPLEMENT_CLASS_RECORD(VURL, VFoundation::VObject, "VURL")
V_IMPLEMENT_CLASS_FACTORY(VURL)

void VURL::InitializeClass()
{
    // libcurl's process-wide set-up, once; it stays until the process ends.
    static std::once_flag once;
    std::call_once(once, [] { VFoundation::Platform::HTTPGlobalInit(); });
}

void VURL::UninitializeClass() {}

VURL::VURL() : VCopyableObject(VURL::TheClass()) {}

VURL::VURL(const VFoundation::SString& address) : VCopyableObject(VURL::TheClass()), m_address(address) {}

VURL::VURL(const VURL& other) : VCopyableObject(other), m_address(other.m_address) {}

VURL::~VURL() = default;

VFoundation::VObjectRef<VFoundation::VObject> VURL::Copy() const
{
    return VFoundation::VObjectRefCast<VFoundation::VObject>(VFoundation::MakeRef<VURL>(*this));
}

VURL& VURL::operator=(const VURL& other)
{
    m_address = other.m_address;
    return *this;
}

bool VURL::operator==(const VURL& other) const
{
    return m_address.StdString() == other.m_address.StdString();
}

bool VURL::IsEqual(const VFoundation::VObject& other) const
{
    const auto* url = dynamic_cast<const VURL*>(&other);
    return url && other.Class() == Class() && *this == *url;
}

bool VURL::OpenURLWithDefaultBrowser(const char* basePath, const char* fileName)
{
    try
    {
        std::string address;
        bool document = true;
        if (basePath)
        {
            std::string joined = basePath;
            if (fileName && *fileName)
            {
                if (!joined.empty() && joined.back() != '/' && fileName[0] != '/') joined += '/';
                joined += fileName;
            }
            // Any other base is a web one: the joined text as it stands.
            document = VFoundation::VFileManager::DirectoryExistsAtPath(VFoundation::SString(basePath));
            address = joined;
        }
        else
            address = fileName ? fileName : "";

        if (!document) return OpenURL(VFoundation::SString(address));

        std::replace(address.begin(), address.end(), '\\', '/');
        // "file:///" and the text name the path from the root, however many
        // slashes the text starts with.
        const size_t first = address.find_first_not_of('/');
        std::string path;
        if (first != std::string::npos)
        {
            path.assign(1, '/');
            path.append(address, first, std::string::npos);
        }
        // Only a document that is there: the opener never gets a made-up
        // path.
        bool isFolder = false;
        if (path.empty() || !VFoundation::VFileManager::FileExistsAtPath(VFoundation::SString(path), &isFolder))
        {
            VFoundation::VLog::Trace("No such document, not opened: %s\n", path.c_str());
            return false;
        }
        for (unsigned char c : path)
            if (c < ' ' || c == 0x7f) return false;
        std::string fileAddress(kFilePrefix);
        fileAddress.append(path, 1, std::string::npos);
        return SpawnOpener(fileAddress);
    }
    catch (...)
    {
        VFoundation::VLog::Trace("Exception in VURL::OpenURLWithDefaultBrowser\n");
        VFoundation::VLog::Trace("  urlBasePath: %s\n", basePath ? LoggableAddress(basePath).c_str() : "NULL");
        VFoundation::VLog::Trace("  urlFileName: %s\n", fileName ? fileName : "NULL");
        return false;
    }
}

void VURL::EncodeRawURL(const VFoundation::SString& text, VFoundation::SString& encoded)
{
    static const char kHex[] = "0123456789ABCDEF";
    const std::string& in = text.StdString();
    std::string out;
    out.reserve(3 * in.size() + 1);
    for (unsigned char c : in)
    {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_')
            out += static_cast<char>(c);
        else
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    encoded = VFoundation::SString(std::move(out));
}

bool VURL::IsWebAddress(const VFoundation::SString& address)
{
    const std::string text = address.CString();
    size_t rest = 0;
    if (text.compare(0, 7, "http://") == 0)
        rest = 7;
    else if (text.compare(0, 8, "https://") == 0)
        rest = 8;
    else
        return false;
    if (rest >= text.size() || text[rest] == '/') return false; // no host
    for (unsigned char c : text)
        if (c <= ' ' || c == 0x7f) return false;
    return true;
}

bool VURL::OpenURL(const VFoundation::SString& address)
{
    if (!IsWebAddress(address))
    {
        VFoundation::VLog::Trace("Not a web address, not opened: %s\n", LoggableAddress(address.StdString()).c_str());
        return false;
    }
    return SpawnOpener(address.StdString());
}

bool VURL::SpawnOpener(const std::string& address)
{
    const std::string program = VFoundation::Platform::OpenerProgram();
    if (program.empty()) return false;
    VFoundation::Platform::ReapFinishedChildren();
    int error = 0;
    const pid_t pid = VFoundation::Platform::SpawnProgram(program, {address}, error);
    if (pid <= 0)
    {
        VFoundation::VLog::Trace("Cannot open %s: %s\n", LoggableAddress(address).c_str(), std::strerror(error));
        return false;
    }
    return true;
}

namespace {

using VFoundation::MakeRef;
using VFoundation::VData;
using VFoundation::VObjectRef;

// The lines of a header block, split at CR LF or LF; empty lines dropped.
std::vector<std::string> HeaderLines(const char* block)
{
    std::vector<std::string> lines;
    const std::string text = block ? block : "";
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// The address as sent: each blank as "%20", nothing else changed.
std::string EscapedAddress(const char* url)
{
    std::string address = url;
    CurlClient::EscapeString(address, " ", "%20");
    return address;
}

struct MemorySink
{
    VData* data;
    VObjectRef<VFoundation::VException> failure;
};

// Exceptions must not cross libcurl: a failure is kept and raised again once
// the transfer has returned.
size_t AppendToData(char* bytes, size_t size, size_t count, void* target)
{
    auto* sink = static_cast<MemorySink*>(target);
    const size_t n = size * count;
    if (sink->data->Length() + n > VURL::kMaximumAnswerLength) return 0;
    try
    {
        sink->data->AppendData(bytes, n);
    }
    catch (const VFoundation::VException& exception)
    {
        sink->failure = MakeRef<VFoundation::VException>(exception);
        return 0;
    }
    catch (...)
    {
        sink->failure = MakeRef<VFoundation::VException>(4, nullptr, "Failed to store the answer", -1);
        return 0;
    }
    return n;
}

} // namespace

VObjectRef<VData> VURL::GetContentsOfURL(const char* url, const char* credentials, const char* body,
                                         const char* headers)
{
    if (!url) return {};
    if (std::strncmp(url, "https", 5) == 0) return GetContentsOfURLNative(url, credentials, body, headers);

    VObjectRef<VData> result = MakeRef<VData>();
    VFoundation::Platform::HTTPTransportPolicy policy;
    if (!policy.Parse(EscapedAddress(url))) return result;
    // Over plain http a password would travel in the clear.
    if ((credentials && *credentials) || policy.HasUserInfo())
    {
        VFoundation::VLog::Trace("Credentials refused for an http address\n");
        return result;
    }
    CURL* handle = curl_easy_init();
    if (!handle) return result;
    curl_slist* lines = nullptr;
    bool ok = policy.Apply(handle, false) &&
              VFoundation::Platform::ApplyAbortDeadline(handle, t_limits ? t_limits->abortAtMs : nullptr);
    if (ok && t_limits && t_limits->connectTimeoutMs > 0)
        ok = curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, t_limits->connectTimeoutMs) == CURLE_OK;
    for (const std::string& line : HeaderLines(headers))
    {
        curl_slist* grown = ok ? curl_slist_append(lines, line.c_str()) : nullptr;
        if (!grown) ok = false;
        else lines = grown;
    }
    MemorySink sink{result.get(), {}};
    ok = ok && curl_easy_setopt(handle, CURLOPT_URL, policy.URLWithoutUserInfo().c_str()) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &AppendToData) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, TimeoutMs()) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_HTTPHEADER, lines) == CURLE_OK;
    if (ok && body)
        ok = curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body) == CURLE_OK &&
             curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(std::strlen(body))) ==
                 CURLE_OK;
    ok = ok && curl_easy_perform(handle) == CURLE_OK;
    curl_easy_cleanup(handle);
    curl_slist_free_all(lines);
    if (sink.failure) throw VFoundation::VException(*sink.failure);
    // A part of an answer is not the answer.
    if (!ok) result->SetLength(0, false);
    return result;
}

VObjectRef<VData> VURL::GetContentsOfURLNative(const char* url, const char* credentials, const char* body,
                                               const char* headers)
{
    if (!url) return {};
    VFoundation::Platform::HTTPSRequest request;
    request.url = EscapedAddress(url);
    request.timeoutMs = TimeoutMs();
    if (t_limits)
    {
        request.connectTimeoutMs = t_limits->connectTimeoutMs;
        request.abortAtMs = t_limits->abortAtMs;
    }
    request.maxBytes = kMaximumAnswerLength;
    if (credentials && *credentials)
    {
        const char* colon = std::strchr(credentials, ':');
        request.user = colon ? std::string(credentials, colon) : std::string(credentials);
        request.password = colon ? std::string(colon + 1) : std::string();
    }
    std::string block = headers ? headers : "";
    const std::string bodyText = body ? body : "";
    if (body && GetHeaderValuesFor("content-length", block.c_str())->IsEmpty())
    {
        if (!block.empty() && block.back() != '\n') block += "\n";
        block += "Content-Length: " + std::to_string(bodyText.size()) + "\n";
    }
    for (const std::string& line : HeaderLines(block.c_str()))
    {
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) continue;
        size_t valueStart = colon + 1;
        while (valueStart < line.size() && (line[valueStart] == ' ' || line[valueStart] == '\t')) ++valueStart;
        const std::string name = line.substr(0, colon);
        const std::string value = line.substr(valueStart);
        // libcurl drops a header given as "Name:"; "Name;" sends it empty.
        request.headers.push_back(value.empty() ? name + ";" : name + ": " + value);
    }
    if (body) request.body = &bodyText;
    std::vector<uint8_t> answer;
    if (!VFoundation::Platform::LoadHTTPS(request, answer)) return {};
    return MakeRef<VData>(answer.data(), answer.size());
}

VObjectRef<VFoundation::VObjectArrayTmpl<VFoundation::VString>> VURL::GetHeaderValuesFor(const char* name,
                                                                                        const char* headers)
{
    auto values = MakeRef<VFoundation::VObjectArrayTmpl<VFoundation::VString>>();
    if (!name || !*name || !headers) return values;
    const size_t nameLength = std::strlen(name);
    const char* line = headers;
    while (*line)
    {
        const char* end = line + std::strcspn(line, "\r\n");
        if (static_cast<size_t>(end - line) > nameLength && ::strncasecmp(line, name, nameLength) == 0 &&
            line[nameLength] == ':')
        {
            const char* value = line + nameLength + 1;
            values->AddObjectTyped(MakeRef<VFoundation::VString>(std::string(value, end).c_str()));
            return values;
        }
        line = end;
        while (*line == '\r' || *line == '\n') ++line;
    }
    return values;
}

VURL::ScopedRequestLimits::ScopedRequestLimits(const RequestLimits& limits)
    : m_limits(limits), m_previous(t_limits)
{
    t_limits = &m_limits;
}

VURL::ScopedRequestLimits::~ScopedRequestLimits()
{
    t_limits = m_previous;
}

void VURL::SetRequestTimeoutMs(long milliseconds)
{
    g_requestTimeoutMs.store(milliseconds > 0 ? milliseconds : 60000);
}

long VURL::GetRequestTimeoutMs()
{
    return g_requestTimeoutMs.load();
}

void VURL::SetOpenerProgram(const std::string& program)
{
    VFoundation::Platform::SetOpenerProgram(program);
}

} // namespace VInternet
