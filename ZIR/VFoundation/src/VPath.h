#pragma once
// Path text operations. They look at the text only, never at the file system.

#include "SString.h"
#include "VObject.h"

namespace VFoundation {

class VString;
template <class T> class VObjectArrayTmpl;

class VPath
{
public:
    static constexpr char kHostSeparator = '/';

    static void GetPathExtension(const SString& path, SString& out);
    static SString GetPathExtension(const SString& path);
    static bool CStringHasPathExtension(const char* path, const char* extension, bool ignoreCase);
    static bool CStringHasPathExtension(const char* path);
    static void DeletePathExtension(SString& path);
    static void AppendPathExtension(SString& path, const SString& extension);
    static void AppendPathExtension(SString& path, const char* extension);
    static void DeleteLastPathComponent(SString& path);
    static void AppendPathComponent(SString& path, const char* component);
    static void AppendPathComponent(SString& path, const SString& component);
    static SString GetLastPathComponent(const SString& path);
    // The text after the last separator: all of it without one, empty when
    // it ends with one.
    static SString GetLastPathComponent(const SString& path, char separator);
    // Appends "/" (unless the buffer is empty, already ends with a separator
    // or the component begins with one) and the component into a buffer of
    // capacity bytes, cutting what does not fit; the buffer always stays
    // terminated. Nothing for a null buffer or component.
    static void CStringAppendPathComponent(char* buffer, size_t capacity, const char* component);
    static SString GetDirectoryComponent(const SString& path);
    static void GetDirectoryComponent(const SString& path, SString& out);
    // First component to last; trailing separators are ignored. Include
    // VObjectArray.h and VString.h to use the result.
    static VObjectRef<VObjectArrayTmpl<VString>> BreakPathIntoDirectoryComponents(const SString& path);

    // Appends a single name taken from outside input (a file, an archive, a
    // message). Refuses, with a trace line and the path unchanged, a name
    // that is empty, "." or "..", or holds "/", a backslash or a NUL byte,
    // so the result always stays inside the given folder.
    static bool AppendPathComponentChecked(SString& path, const SString& name);
    static bool IsSafePathComponent(const SString& name);
};

} // namespace VFoundation
