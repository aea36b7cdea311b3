// The uninstall record's reader, kept beside its writer (CInstallLog) so the
// two agree line for line.
#include "InstallLog.h"

#include <fstream>
#include <sstream>

namespace {

// Counted in bytes without the line end: 2047 is still read, 2048 is not.
constexpr size_t kMaximumLine = 2047;

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(" \t\r\n\v\f");
    return text.substr(first, last - first + 1);
}

// Empty fields are kept, so "a,,b" gives three fields and an empty text gives one empty field.
std::vector<std::string> SplitAtCommas(const std::string& text)
{
    std::vector<std::string> fields;
    size_t start = 0;
    while (true)
    {
        const size_t comma = text.find(',', start);
        fields.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

// The record's lines without their line ends; an over-long line is marked
// so the caller drops it whole (a split would make its tail a line of its own).
struct Line
{
    std::string text;
    bool tooLong = false;
};

std::vector<Line> SplitLines(const std::string& text)
{
    std::vector<Line> lines;
    size_t start = 0;
    // A final line end adds no empty line: "a\nb\n" gives two lines, as does "a\nb".
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        Line line;
        line.text = text.substr(start, end - start);
        // Taken off before the length is measured, so CRLF and LF records have the same limit.
        if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
        line.tooLong = line.text.size() > kMaximumLine;
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// The tag must match exactly, case included; without a match, kind is left as it was.
bool KindOfTag(const std::string& tag, UninstallEntryKind& kind)
{
    static const std::pair<const char*, UninstallEntryKind> kTags[] = {
        {"[File]", UninstallEntryKind::File},         {"[Folder]", UninstallEntryKind::Folder},
        {"[Registry]", UninstallEntryKind::Registry}, {"[Shared]", UninstallEntryKind::Shared},
        {"[RegisterDLL]", UninstallEntryKind::RegisterDLL},
    };
    for (const auto& [text, value] : kTags)
        if (tag == text)
        {
            kind = value;
            return true;
        }
    return false;
}

bool ReadEntry(const std::string& line, UninstallRecordEntry& entry)
{
    // Trimming serves this blank test only. The line itself goes on untouched, so a space before
    // the tag makes the line unreadable, while spaces in a path are kept.
    if (Trimmed(line).empty()) return false;
    const size_t comma = line.find(',');
    // Without a comma the position is npos and the whole line is taken as the tag.
    if (!KindOfTag(line.substr(0, comma), entry.kind)) return false;
    const std::string rest = comma == std::string::npos ? std::string() : line.substr(comma + 1);
    if (entry.kind != UninstallEntryKind::Registry)
    {
        if (rest.empty()) return false;
        // The path is not split further: "[File],/a,b" gives "/a,b".
        entry.path = rest;
        entry.displayText = rest;
        return true;
    }
    const std::vector<std::string> fields = SplitAtCommas(line);
    if (fields.size() < 4) return false;
    entry.domain = fields[1];
    entry.key = fields[2];
    std::string scope = "machine";
    // "[Registry],d,k,1,2,user" has six fields: the last is the scope, and the value starts as "1"
    // and gains ",2" from the loop, giving "1,2". With just four fields there is no scope and
    // "machine" stands.
    if (fields.size() >= 5)
    {
        scope = fields.back();
        // The value may hold commas: everything between the key and the scope.
        entry.value = fields[3];
        for (size_t i = 4; i + 1 < fields.size(); ++i) entry.value += "," + fields[i];
    }
    else
    {
        entry.value = fields[3];
    }
    // Any scope text other than "user" counts as machine scope.
    entry.userScope = scope == "user";
    entry.displayText = "defaults " + entry.domain + "." + entry.key;
    return true;
}

} // namespace

// On false the entry may be partly filled, for example with the kind of a "[File]" line that has
// no path, so the result must be tested before it is used.
bool ParseUninstallRecordLine(const std::string& line, UninstallRecordEntry& entry)
{
    entry = UninstallRecordEntry();
    return line.size() <= kMaximumLine && ReadEntry(line, entry);
}

UninstallRecordResult ParseUninstallRecord(const std::string& text, UninstallRecord& record)
{
    record = UninstallRecord();
    const std::vector<Line> lines = SplitLines(text);
    // The size is tested first, which keeps the three index accesses in range.
    if (lines.size() < 3 || lines[0].tooLong || lines[0].text != "{Dorvane}" || lines[1].tooLong ||
        lines[1].text != "{UninstallScript}" || lines[2].tooLong)
        return UninstallRecordResult::kBadHeader;
    const std::vector<std::string> name = SplitAtCommas(lines[2].text);
    // The third line must hold exactly one comma; spaces around either half are ignored.
    if (name.size() != 2 || Trimmed(name[0]) != "APPLICATION_NAME") return UninstallRecordResult::kBadHeader;
    record.applicationName = Trimmed(name[1]);
    for (size_t i = 3; i < lines.size(); ++i)
    {
        if (lines[i].tooLong) continue;
        // Made anew for each line, so nothing from a rejected line carries into the next.
        // Unreadable lines are skipped without an error, so kRead vouches for the header, not for
        // every line.
        UninstallRecordEntry entry;
        if (ReadEntry(lines[i].text, entry)) record.entries.push_back(std::move(entry));
    }
    return UninstallRecordResult::kRead;
}

// Any failure to open reports kMissing, whatever its cause; an empty file opens, has no lines and
// ends as kBadHeader.
UninstallRecordResult ReadUninstallRecord(const std::string& path, UninstallRecord& record)
{
    record = UninstallRecord();
    std::ifstream stream(path, std::ios::binary);
    if (!stream.is_open()) return UninstallRecordResult::kMissing;
    std::ostringstream text;
    text << stream.rdbuf();
    return ParseUninstallRecord(text.str(), record);
}
