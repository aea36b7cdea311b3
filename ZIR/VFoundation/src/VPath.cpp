/*
 * Splits, joins and checks paths purely as text, without asking the file system. The functions
 * differ in the separators they heed: some take both slashes, some only "/", and
 * GetLastPathComponent takes the host's or one given by the caller. Editing functions change the
 * path in place, while the getters return a new string. BreakPathIntoDirectoryComponents
 * alternates between GetLastPathComponent and GetDirectoryComponent, and
 * AppendPathComponentChecked puts a name test before the ordinary append.
 */
#include "VPath.h"

#include "VLog.h"
#include "VObjectArray.h"
#include "VString.h"

#include <cstring>
#include <vector>

namespace VFoundation {

namespace {

inline bool IsAnySeparator(char c)
{
    return c == '/' || c == '\\';
}

// The last backslash, or else the last "/"; -1 with neither.
int LastSeparatorPreferringBackslash(const std::string& text)
{
    // A backslash wins even over a later slash: in "a\b/c" the result is 1, not 3.
    size_t pos = text.rfind('\\');
    if (pos == std::string::npos) pos = text.rfind('/');
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int LastIndexOf(const std::string& text, char c)
{
    const size_t pos = text.rfind(c);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

// Last index of c among the first length bytes of a zero-terminated text.
int CStringLastIndexOf(const char* text, char c, size_t length)
{
    // i runs one ahead of the index, so the unsigned counter can stop at 0 without wrapping.
    for (size_t i = length; i > 0; --i)
        if (text[i - 1] == c) return static_cast<int>(i - 1);
    return -1;
}

} // namespace

void VPath::GetPathExtension(const SString& path, SString& out)
{
    // The result is complete before it is assigned, so out may be the same string as path.
    out = GetPathExtension(path);
}

SString VPath::GetPathExtension(const SString& path)
{
    const std::string& text = path.StdString();
    // "a.tar.gz" gives "gz"; a text with no dot, or with its last dot at the end, gives an empty
    // string.
    const size_t dot = text.rfind('.');
    if (dot == std::string::npos) return SString();
    return SString(text.substr(dot + 1));
}

// extension is given without its dot: "a.txt" matches "txt".
bool VPath::CStringHasPathExtension(const char* path, const char* extension, bool ignoreCase)
{
    if (path == nullptr || extension == nullptr) return false;
    const size_t length = std::strlen(path);
    const int dot = CStringLastIndexOf(path, '.', length);
    const int slash = CStringLastIndexOf(path, '/', length);
    // Refuses a text without a dot, one ending in its last dot, and one whose last dot belongs to
    // a directory: in "dir.d/file" the dot at 3 lies before the slash at 5.
    if (dot < 0 || static_cast<size_t>(dot) + 1 == length || dot < slash) return false;
    const char* own = path + dot + 1;
    return ignoreCase ? SString::stricmp(own, extension) == 0 : std::strcmp(own, extension) == 0;
}

bool VPath::CStringHasPathExtension(const char* path)
{
    if (path == nullptr) return false;
    // Scanning from the end lets the first dot or separator met decide, so "a.b/c" has no
    // extension.
    for (size_t i = std::strlen(path); i > 0; --i)
    {
        const char c = path[i - 1];
        if (c == '.') return i - 1 != 0; // a leading dot names a hidden file
        if (IsAnySeparator(c)) return false;
    }
    return false;
}

void VPath::DeletePathExtension(SString& path)
{
    const std::string& text = path.StdString();
    const int dot = LastIndexOf(text, '.');
    const int slash = LastIndexOf(text, '/');
    // "a/b.txt" becomes "a/b". ".profile" is kept because its dot is at 0, and "a.b/c" because its
    // dot comes before the slash.
    if (dot > 0 && dot > slash) path.Truncate(static_cast<unsigned int>(dot));
}

void VPath::AppendPathExtension(SString& path, const SString& extension)
{
    if (extension.GetCharAtIndex(0) != '.') path.Append('.');
    path.Append(extension);
}

// "txt" and ".txt" have the same effect. An empty extension still adds the dot, turning "a" into
// "a.".
void VPath::AppendPathExtension(SString& path, const char* extension)
{
    if (extension == nullptr) return;
    if (extension[0] != '.') path.Append('.');
    path.Append(extension);
}

void VPath::DeleteLastPathComponent(SString& path)
{
    const int separator = LastSeparatorPreferringBackslash(path.StdString());
    // The separator goes too: "a/b" becomes "a" and "/a" becomes empty. A path without a separator
    // is left alone.
    if (separator >= 0) path.Truncate(static_cast<unsigned int>(separator));
}

void VPath::AppendPathComponent(SString& path, const char* component)
{
    if (component == nullptr) return;
    // An empty path gets no separator, so a relative component doesn't turn into a rooted one.
    // Separators are added but never removed: "a/" and "/b" make "a//b".
    if (!path.IsEmpty() && !IsAnySeparator(path.StdString().back()) && !IsAnySeparator(component[0]))
        path.Append(kHostSeparator);
    path.Append(component);
}

void VPath::AppendPathComponent(SString& path, const SString& component)
{
    if (!path.IsEmpty() && !IsAnySeparator(path.StdString().back())
        && !IsAnySeparator(component.GetCharAtIndex(0)))
        path.Append(kHostSeparator);
    path.Append(component);
}

// A path without the host separator is returned whole; one that ends in it gives an empty string,
// which ends the loop in BreakPathIntoDirectoryComponents.
SString VPath::GetLastPathComponent(const SString& path)
{
    const std::string& text = path.StdString();
    const size_t separator = text.rfind(kHostSeparator);
    if (separator == std::string::npos) return path;
    return SString(text.substr(separator + 1));
}

SString VPath::GetLastPathComponent(const SString& path, char separator)
{
    const std::string& text = path.StdString();
    const size_t found = text.rfind(separator);
    if (found == std::string::npos) return path;
    return SString(text.substr(found + 1));
}

// capacity counts the terminator, and what doesn't fit is cut off: with capacity 8, "abc" and
// "defgh" make "abc/def" where the host separator is "/". component must not overlap the buffer.
void VPath::CStringAppendPathComponent(char* buffer, size_t capacity, const char* component)
{
    if (!buffer || !component || capacity == 0) return;
    size_t length = strnlen(buffer, capacity);
    if (length >= capacity)
    {
        // An unterminated buffer: terminate it at its last byte.
        buffer[capacity - 1] = '\0';
        return;
    }
    const auto isSeparator = [](char c) { return c == '/' || c == '\\'; };
    const bool needsSeparator = length > 0 && !isSeparator(buffer[length - 1]) && !isSeparator(component[0]);
    // The separator overwrites the old terminator, so it is written only if a byte is left for a
    // new one. Otherwise the buffer stays as it was.
    if (needsSeparator && length + 1 < capacity) buffer[length++] = kHostSeparator;
    else if (needsSeparator) return;
    // Can't wrap: length is at most capacity - 1 here.
    const size_t room = capacity - 1 - length;
    const size_t take = strnlen(component, room);
    std::memcpy(buffer + length, component, take);
    buffer[length + take] = '\0';
}

SString VPath::GetDirectoryComponent(const SString& path)
{
    const std::string& text = path.StdString();
    const int separator = LastSeparatorPreferringBackslash(text);
    if (separator <= 0) return SString();
    // Keeps the separator after a drive colon, so "C:\x" gives "C:\" rather than "C:"; "a/b" gives
    // plain "a".
    const size_t end = text[static_cast<size_t>(separator) - 1] == ':' ? separator + 1 : separator;
    return SString(text.substr(0, end));
}

void VPath::GetDirectoryComponent(const SString& path, SString& out)
{
    out = GetDirectoryComponent(path);
}

VObjectRef<VObjectArrayTmpl<VString>> VPath::BreakPathIntoDirectoryComponents(const SString& path)
{
    SString remaining(path);
    // A trailing separator would make the first component empty and end the loop below at once.
    while (!remaining.IsEmpty() && IsAnySeparator(remaining.StdString().back()))
        remaining.Truncate(remaining.GetLength() - 1);

    std::vector<SString> lastToFirst;
    // At most 100 components are split off; whatever is left of a deeper path becomes one leading
    // element.
    for (int pass = 0; pass < 100; ++pass)
    {
        // Must be read before remaining is cut down to its directory. With "/" as host separator,
        // "a/b/c" yields "c", "b", "a", then an empty component that ends the loop.
        SString component = GetLastPathComponent(remaining);
        remaining = GetDirectoryComponent(remaining);
        if (component.IsEmpty()) break;
        lastToFirst.push_back(std::move(component));
    }
    // Holds the part that has no last component, such as a drive root: where the host separator is
    // a backslash, "C:\a" ends up as "C:\" and "a".
    if (!remaining.IsEmpty()) lastToFirst.push_back(std::move(remaining));

    VObjectRef<VObjectArrayTmpl<VString>> components = VObjectArrayTmpl<VString>::NewTyped();
    // Walked in reverse, as the components were found from the end of the path.
    for (auto it = lastToFirst.rbegin(); it != lastToFirst.rend(); ++it)
        components->AddObjectTyped(MakeRef<VString>(*it));
    return components;
}

bool VPath::IsSafePathComponent(const SString& name)
{
    const std::string& text = name.StdString();
    if (text.empty() || text == "." || text == "..") return false;
    // The explicit length 3 puts the zero byte into the searched set; without it the literal would
    // end after the backslash and a name with an embedded zero would pass.
    return text.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Takes a single name, so "a/b" is refused. On refusal path is unchanged; path itself is not
// examined.
bool VPath::AppendPathComponentChecked(SString& path, const SString& name)
{
    if (!IsSafePathComponent(name))
    {
        VLog::Trace("VPath::AppendPathComponentChecked: refused the name \"%s\"\n", name.CString());
        return false;
    }
    AppendPathComponent(path, name);
    return true;
}

} // namespace VFoundation
