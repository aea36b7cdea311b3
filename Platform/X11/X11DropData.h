#pragma once
// What a drop from another program may become. Dropped data is outside
// input: only file URIs of this host become paths (percent-decoded,
// absolute, without NUL); every other URI and every text stays a text and
// never names a file. Any thread; pure.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VFoundation {

namespace Platform {

namespace X11 {

// Longer drop data is refused as a whole.
constexpr size_t kMaxDropBytes = size_t(1) << 20;

// Files first, then texts: the order the drag mapper is handed them in.
struct DroppedStrings
{
    std::vector<std::string> paths;
    std::vector<std::string> texts;

    std::vector<std::string> InOrder() const;
    bool Empty() const { return paths.empty() && texts.empty(); }
};

// The path of a file: URI with an empty or "localhost" host; nothing for
// other URIs, remote hosts, bad escapes, NUL or relative paths.
std::optional<std::string> LocalPathOfFileUri(std::string_view uri);

// Adds the entries of a text/uri-list (comment lines skipped).
void AddUriList(std::string_view data, DroppedStrings& into);

// Adds a dropped text as one entry, unless it only repeats the URI list's
// lines (file managers offer both for the same files).
void AddText(std::string_view text, std::string_view uriList, DroppedStrings& into);

// A text/uri-list of file: URIs for absolute paths, percent-encoded.
std::string UriListOfPaths(const std::vector<std::string>& paths);

} // namespace X11

} // namespace Platform

} // namespace VFoundation
