#pragma once
// The preference store: string, integer and double values under plain keys of
// one domain ("com.Vendrasil.Torva2"), and absolute keys whose first parts
// name the domain of another program of the product family.

#include "SString.h"

#include <map>
#include <string>
#include <vector>

namespace VFoundation {

namespace Platform {
class IPreferenceFileFormat;
}

class VRegistry
{
public:
    explicit VRegistry(const SString& keyRoot);

    static bool InitRegistryWithKeyRoot(const SString& keyRoot);
    static VRegistry* GetApplicationRegistry();
    static void ReleaseApplicationRegistry();

    const SString& GetKeyRoot() const { return keyRoot; }

    // The trailing flags are accepted and change nothing: relative values are
    // always the current user's.
    void WriteStringForKey(const SString& key, const SString& value, bool flag = true);
    void WriteIntegerForKey(const SString& key, int32_t value, bool flag = true);
    // Stored as the "%.8lf" text of the value.
    void WriteDoubleForKey(const SString& key, double value, bool flag = true);
    SString ReadStringForKey(const SString& key, const SString& defaultValue, bool flag = true);
    // A missing integer is written with the default (inside a
    // Platform::DeferredDefaults scope, when the last scope closes).
    int32_t ReadIntegerForKey(const SString& key, int32_t defaultValue, bool flag = true);
    double ReadDoubleForKey(const SString& key, double defaultValue, bool flag = true);

    // Takes the key out of this domain for the user the calling thread acts
    // as; the flag changes nothing. True also when the key was not stored;
    // false for a key or domain the store cannot name, or a file it cannot
    // rewrite.
    bool DeletePreferenceValue(const SString& key, bool flag = true);

    // The same in a chosen scope (currentUser false: the values of all users
    // of this computer), each telling its outcome: a write or delete is false
    // when the store refused it (a domain or key it cannot name, a value with
    // a NUL byte) or could not write the file; a read is false when nothing
    // is stored under the key, and then leaves value as it was.
    bool WriteStringForKeyInScope(const SString& key, const SString& value, bool currentUser);
    bool ReadStringForKeyInScope(const SString& key, SString& value, bool currentUser);
    bool DeletePreferenceValueInScope(const SString& key, bool currentUser);

    // currentUser true: this user's values; false: the values of all users.
    static void ReadStringForKeyAbsolute(const SString& path, SString& value, bool currentUser);
    static void WriteStringForKeyAbsolute(const SString& path, const SString& value, bool currentUser);
    // The current user's value for a key a read found empty or missing: as
    // WriteStringForKeyAbsolute, but inside a Platform::DeferredDefaults
    // scope it waits for that scope's one write.
    static void StoreMissingStringForKeyAbsolute(const SString& path, const SString& value);

    // Every text value of the current user's domain that the absolute key
    // names, re-read from its file first: with parts past the domain, only
    // keys beginning with them joined by "." followed by "." (the prefix
    // and that "." are cut from the names); with two parts, every key
    // under its full name. Numbers are left out. The flag changes nothing.
    static std::map<SString, SString> EnumerateRegistryKey(const SString& path, bool flag = true);
    // Removes the value for this user, or (currentUser false) from the
    // values of all users; true also when it was not stored.
    static bool DeleteValueAbsolute(const SString& path, bool currentUser);

    // "a/b/c/d" names the key "c.d" of the domain "com.a.b". False for a path
    // of a single part, which names no domain.
    static bool DomainAndKeyForAbsolutePath(const SString& path, SString& domain, SString& key);

    // The XML form of the store's files, for tools and tests that read a
    // file through the platform store directly.
    static const Platform::IPreferenceFileFormat& FileFormat();

    static VRegistry* ms_theRegistry;

private:
    SString keyRoot;
};

// "com" followed by every piece of the path between slashes, empty ones too.
std::vector<SString> ZIRTokenizeRegistryPath(const SString& path, int unused);
void ZIRRegistryWriteStringForKeyAndValueAbsolute(const SString& path, const SString& value, bool currentUser);

} // namespace VFoundation
