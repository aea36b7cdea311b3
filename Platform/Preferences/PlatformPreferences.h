#pragma once
// The preference store on Linux: one XML file per domain. The current user's
// files live in $XDG_CONFIG_HOME/preferences (0600 files in a 0700 folder);
// the values of all users in a machine-wide folder (TORVA_PREFERENCES_ALL_USERS
// names another one, for tests). A write re-reads the file under an exclusive
// lock, changes one value and replaces the file atomically, so two processes
// never lose each other's values; a read re-reads the file when another
// process replaced it.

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

extern const char kAllUsersPreferencesVariable[]; // "TORVA_PREFERENCES_ALL_USERS"
extern const char kAllUsersPreferencesFolder[];   // the machine-wide default

// The folder of a scope; empty when it cannot be determined.
std::string PreferenceFolder(PreferenceScope scope);
// The file of one domain in a scope; empty for a domain that is no plain file
// name (empty, with "/", beginning with ".", or too long).
std::string PreferenceFilePath(PreferenceScope scope, const std::string& domain);
bool IsValidPreferenceDomain(const std::string& domain);

// False when the domain holds no such key.
bool ReadPreference(PreferenceScope scope, const std::string& domain, const std::string& key, PreferenceValue& value);
// False when the value could not be stored.
bool WritePreference(PreferenceScope scope, const std::string& domain, const std::string& key,
                     const PreferenceValue& value);
// Drops the process's copies of every domain file, so the next read loads again.
void ForgetPreferenceCaches();

} // namespace Platform

} // namespace VFoundation
