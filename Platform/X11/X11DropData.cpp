/*
 * Turns dropped data into local paths and plain texts, and turns paths back into a URI list for a
 * drag out. AddUriList and AddText append to the caller's DroppedStrings and share one line
 * splitter and one test for local file URIs, so both judge an entry alike. No state is kept
 * between calls.
 */
#include "X11DropData.h"

#include <cctype>
#include <strings.h>

namespace VFoundation {

namespace Platform {

namespace X11 {

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> PercentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '%')
        {
            out += text[i];
            continue;
        }
        // Both digits must be there: in "a%4" the sign is at 1 and 1 + 2 reaches the size 3, so
        // the whole text is refused.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // "%20" gives 2 * 16 + 0 = 32, a space.
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    // The size test comes first because a view need not end in NUL and the comparison could read
    // past it.
    return text.size() >= prefix.size() && strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// The lines of a list, without their line ends, empty ones skipped.
template <class Function>
void ForEachLine(std::string_view data, Function function)
{
    while (!data.empty())
    {
        const size_t end = data.find('\n');
        std::string_view line = data.substr(0, end);
        // Without the npos case, end + 1 would wrap to 0 and the last line would come round
        // forever.
        data = end == std::string_view::npos ? std::string_view() : data.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        if (!line.empty()) function(line);
    }
}

} // namespace

std::vector<std::string> DroppedStrings::InOrder() const
{
    std::vector<std::string> all = paths;
    all.insert(all.end(), texts.begin(), texts.end());
    return all;
}

std::optional<std::string> LocalPathOfFileUri(std::string_view uri)
{
    if (!StartsWithNoCase(uri, "file:")) return std::nullopt;
    std::string_view rest = uri.substr(5);
    if (rest.substr(0, 2) == "//")
    {
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return std::nullopt;
        const std::string_view host = rest.substr(0, slash);
        // The length test makes the prefix match exact, so a longer host that merely begins with
        // localhost is refused.
        if (!host.empty() && !(host.size() == 9 && StartsWithNoCase(host, "localhost"))) return std::nullopt;
        rest.remove_prefix(slash);
    }
    // A query or fragment has no place in a file name.
    if (rest.find_first_of("?#") != std::string_view::npos) return std::nullopt;
    std::optional<std::string> path = PercentDecoded(rest);
    // Checked after decoding, since "%00" turns into a NUL only there.
    if (!path || path->empty() || path->front() != '/' || path->find('\0') != std::string::npos) return std::nullopt;
    return path;
}

void AddUriList(std::string_view data, DroppedStrings& into)
{
    ForEachLine(data, [&](std::string_view line) {
        if (line.front() == '#') return;
        // A file URI that is refused is kept too, as a text.
        if (std::optional<std::string> path = LocalPathOfFileUri(line)) into.paths.push_back(std::move(*path));
        else into.texts.emplace_back(line);
    });
}

void AddText(std::string_view text, std::string_view uriList, DroppedStrings& into)
{
    if (text.empty()) return;
    if (!uriList.empty())
    {
        bool onlyRepeats = true;
        ForEachLine(text, [&](std::string_view line) {
            bool listed = false;
            ForEachLine(uriList, [&](std::string_view entry) {
                if (entry == line) listed = true;
                else if (std::optional<std::string> path = LocalPathOfFileUri(entry); path && *path == line)
                    listed = true;
            });
            onlyRepeats = onlyRepeats && listed;
        });
        if (onlyRepeats) return;
    }
    into.texts.emplace_back(text);
}

std::string UriListOfPaths(const std::vector<std::string>& paths)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string list;
    for (const std::string& path : paths)
    {
        if (path.empty() || path.front() != '/') continue;
        list += "file://";
        for (const char c : path)
        {
            // A plain char may be negative, which would break both isalnum and the shift: byte
            // 0xC3 must give 12 and 3, written "%C3".
            const unsigned char u = static_cast<unsigned char>(c);
            if (std::isalnum(u) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            {
                list += c;
            }
            else
            {
                list += '%';
                list += kHex[u >> 4];
                list += kHex[u & 15];
            }
        }
        list += "\r\n";
    }
    return list;
}

} // namespace X11

} // namespace Platform

} // namespace VFoundation
