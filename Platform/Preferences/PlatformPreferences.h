#pragma once
// The preference store on Linux: one file per domain. The current user's
// files live in $XDG_CONFIG_HOME/preferences (0600 files in a 0700 folder);
// the values of all users in a machine-wide folder (TORVA_PREFERENCES_ALL_USERS
// names another one, for tests; under VENDRASIL_INSTALL_ROOT it lies below that
// root). A write re-reads the file under an exclusive
// lock, changes one value and has the file replaced atomically, so two
// processes never lose each other's values; a read re-reads the file when
// another process replaced it. What the bytes of a file look like is the
// caller's: it passes the format that reads and writes them. A thread acting
// as another user (Platform/Users) uses that user's home instead of $HOME.

#include <map>
#include <string>

namespace VFoundation {

namespace Platform {

enum class PreferenceScope
{
    kCurrentUser,
    kAllUsers,
};

struct PreferenceValue
{
    enum class Kind
    {
        kString,
        kInteger,
    };
    Kind kind = Kind::kString;
    std::string text;
};

using PreferenceValues = std::map<std::string, PreferenceValue>;

// Reads and writes the whole file of one domain.
class IPreferenceFileFormat
{
public:
    virtual ~IPreferenceFileFormat() = default;
    // Fills `values` from the file; false when the file is no store this
    // format can read.
    virtual bool Read(const std::string& path, PreferenceValues& values) const = 0;
    // Replaces the file with `values` in one step: on failure the old file is
    // as it was.
    virtual bool Write(const std::string& path, const std::string& domain, const PreferenceValues& values) const = 0;
    // Told when a file could not be read: `keptAs` is where it was moved
    // aside before a write, empty when a read only skipped it.
    virtual void Unreadable(const std::string& path, const std::string& keptAs) const = 0;
};

extern const char kAllUsersPreferencesVariable[]; // "TORVA_PREFERENCES_ALL_USERS"
extern const char kAllUsersPreferencesFolder[];   // the machine-wide default

// The folder of a scope; empty when it cannot be determined.
std::string PreferenceFolder(PreferenceScope scope);
// The file of one domain in a scope; empty for a domain that is no plain file
// name (empty, with "/", beginning with ".", or too long).
std::string PreferenceFilePath(PreferenceScope scope, const std::string& domain);
bool IsValidPreferenceDomain(const std::string& domain);

// False when the domain holds no such key. Any thread.
bool ReadPreference(const IPreferenceFileFormat& format, PreferenceScope scope, const std::string& domain,
                    const std::string& key, PreferenceValue& value);
// False when the value could not be stored; a key or value with a NUL byte
// is refused, since no file would give it back whole. Any thread.
bool WritePreference(const IPreferenceFileFormat& format, PreferenceScope scope, const std::string& domain,
                     const std::string& key, const PreferenceValue& value);
// Takes the key out of the domain's file; true also when it was not there.
// False when the file cannot be read or replaced. Any thread.
bool RemovePreference(const IPreferenceFileFormat& format, PreferenceScope scope, const std::string& domain,
                      const std::string& key);
// Every value of the domain, re-read from the file first whatever the
// process holds of it (another process may have replaced it within the
// same second). False when the file is missing or unreadable, leaving
// values empty. Any thread.
bool ReadPreferenceDomain(const IPreferenceFileFormat& format, PreferenceScope scope, const std::string& domain,
                          PreferenceValues& values);
// Drops the process's copies of every domain file, so the next read loads again.
void ForgetPreferenceCaches();

// Stores a default that a read found missing (or unreadable as its kind).
// Outside a DeferredDefaults scope it is WritePreference. Inside one, the
// value is kept in memory, where every reader of this process sees it, and
// the scope that closes last writes all kept values of a file in one atomic
// replace, each only where the file still holds what the read found (a
// value another process stored meanwhile wins). Any thread.
bool StoreMissingDefault(const IPreferenceFileFormat& format, PreferenceScope scope, const std::string& domain,
                         const std::string& key, const PreferenceValue& value);

// Process-wide, nestable and open on any number of threads at once: a start
// that reads many missing defaults pays for one file replace, not one each.
class DeferredDefaults
{
public:
    DeferredDefaults();
    ~DeferredDefaults();
    DeferredDefaults(const DeferredDefaults&) = delete;
    DeferredDefaults& operator=(const DeferredDefaults&) = delete;
};

} // namespace Platform

} // namespace VFoundation
