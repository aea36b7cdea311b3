/*
 * Turns text from outside into a file name, an accepted address, a history field or a log line.
 * The functions share no state, so they can be called in any order. The address check lets libcurl
 * parse the text, then judges the pieces that Part reads back.
 */
#include "DownloadNames.h"

#include <curl/curl.h>

#include <memory>

namespace DownloadNames {

namespace {

constexpr size_t kMostNameBytes = 200;

bool IsControl(unsigned char c)
{
    // Callers cast to unsigned char first: where char is signed, the bytes of a UTF-8 character
    // would be negative and count as below 0x20.
    return c < 0x20 || c == 0x7F;
}

struct URLDeleter
{
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string Part(CURLU* url, CURLUPart part)
{
    char* text = nullptr;
    // A part that is absent comes back as an empty string, which is how a missing host is noticed.
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK || !text) return std::string();
    std::string value(text);
    curl_free(text);
    return value;
}

} // namespace

std::string PlainFileName(const std::string& text)
{
    std::string name = text;
    for (char& c : name)
        if (c == '/' || c == '\\' || IsControl(static_cast<unsigned char>(c))) c = '_';
    if (!name.empty() && name[0] == '.') name[0] = '_';
    if (name.size() > kMostNameBytes)
    {
        // With 201 bytes and a two-byte character at 199 and 200, name[200] is a continuation
        // byte, so the cut moves to 199 and the character goes whole.
        size_t cut = kMostNameBytes;
        // Back to the start of a character: continuation bytes are 10xxxxxx.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return name.empty() ? std::string("download") : name;
}

bool IsAcceptedDownloadURL(const std::string& url)
{
    for (char c : url)
        if (IsControl(static_cast<unsigned char>(c)) || c == ' ') return false;
    std::unique_ptr<CURLU, URLDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
    const std::string scheme = Part(parsed.get(), CURLUPART_SCHEME);
    const std::string host = Part(parsed.get(), CURLUPART_HOST);
    // The text must say the scheme itself: libcurl would guess one.
    if (url.compare(0, scheme.size() + 3, scheme + "://") != 0) return false;
    if (scheme == "https") return !host.empty();
    return scheme == "http" && host == "127.0.0.1";
}

std::string HistoryField(const std::string& field)
{
    if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
    // For example a,"b" becomes "a,""b""".
    std::string quoted = "\"";
    for (char c : field)
    {
        if (c == '"') quoted += "\"\"";
        else if (c == '\r' || c == '\n') quoted += ' ';
        else quoted += c;
    }
    return quoted + "\"";
}

std::string Printable(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (IsControl(static_cast<unsigned char>(c))) c = '?';
    return out;
}

} // namespace DownloadNames
