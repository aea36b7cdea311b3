#pragma once
// The rules every name and address the download side takes from outside
// (the network, a package, another program) passes before it becomes a file
// name or a request. Any thread.

#include <string>

namespace DownloadNames {

// One plain path component: "/", "\", control characters and a leading "."
// become "_", cut to at most 200 bytes (never inside a UTF-8 character),
// "download" when nothing is left.
std::string PlainFileName(const std::string& text);

// An https address with a host, or plain http to 127.0.0.1 (the tests'
// servers), as libcurl's URL parser reads it.
bool IsAcceptedDownloadURL(const std::string& url);

// A history field: as it is, or in double quotes (a quote doubled, a line
// end made a blank) when it holds ",", a quote or a line end.
std::string HistoryField(const std::string& field);

// Control characters shown as "?", so a hostile text cannot break a log line.
std::string Printable(const std::string& text);

} // namespace DownloadNames
