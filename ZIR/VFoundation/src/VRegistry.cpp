#include "VRegistry.h"

#include "PlatformPreferences.h"
#include "VLog.h"
#include "VObject.h"

#include <charconv>

namespace VFoundation {

VRegistry* VRegistry::ms_theRegistry = nullptr;

namespace {

using Platform::PreferenceScope;
using Platform::PreferenceValue;

PreferenceScope ScopeFor(bool currentUser)
{
    return currentUser ? PreferenceScope::kCurrentUser : PreferenceScope::kAllUsers;
}

// Keys and roots become file names and XML text: refuse what cannot.
bool UsableKey(const SString& key)
{
    if (key.IsEmpty()) return true;
    return key.StdString().find('\0') == std::string::npos;
}

bool CheckRootAndKey(const SString& root, const SString& key)
{
    if (!Platform::IsValidPreferenceDomain(root.StdString()))
    {
        VLog::Trace("Error creating OSX key! [%s]\n", root.CString());
        return false;
    }
    if (!UsableKey(key))
    {
        VLog::Trace("Error creating OSX key! [%s]\n", key.CString());
        return false;
    }
    return true;
}

bool ParseInteger(const std::string& text, int32_t& value)
{
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (*first == '+') ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last;
}

} // namespace

VRegistry::VRegistry(const SString& root) : keyRoot(root) {}

bool VRegistry::InitRegistryWithKeyRoot(const SString& root)
{
    if (ms_theRegistry) return false;
    ms_theRegistry = new VRegistry(root);
    return true;
}

VRegistry* VRegistry::GetApplicationRegistry()
{
    return ms_theRegistry;
}

void VRegistry::ReleaseApplicationRegistry()
{
    delete ms_theRegistry;
    ms_theRegistry = nullptr;
}

void VRegistry::WriteStringForKey(const SString& key, const SString& value, bool)
{
    if (!CheckRootAndKey(keyRoot, key)) return;
    PreferenceValue stored;
    stored.text = value.StdString();
    if (!Platform::WritePreference(PreferenceScope::kCurrentUser, keyRoot.StdString(), key.StdString(), stored))
        VLog::Trace("VRegistry: cannot store %s in %s\n", key.CString(), keyRoot.CString());
}

void VRegistry::WriteIntegerForKey(const SString& key, int32_t value, bool)
{
    if (!CheckRootAndKey(keyRoot, key)) return;
    PreferenceValue stored;
    stored.kind = PreferenceValue::Kind::kInteger;
    stored.text = std::to_string(value);
    if (!Platform::WritePreference(PreferenceScope::kCurrentUser, keyRoot.StdString(), key.StdString(), stored))
        VLog::Trace("VRegistry: cannot store %s in %s\n", key.CString(), keyRoot.CString());
}

void VRegistry::WriteDoubleForKey(const SString& key, double value, bool flag)
{
    SString text;
    text.Format<64>("%.8lf", value);
    WriteStringForKey(key, text, flag);
}

SString VRegistry::ReadStringForKey(const SString& key, const SString& defaultValue, bool)
{
    SString result(defaultValue);
    if (!CheckRootAndKey(keyRoot, key)) return result;
    PreferenceValue stored;
    if (Platform::ReadPreference(PreferenceScope::kCurrentUser, keyRoot.StdString(), key.StdString(), stored))
        result = stored.text;
    return result;
}

int32_t VRegistry::ReadIntegerForKey(const SString& key, int32_t defaultValue, bool flag)
{
    if (!Platform::IsValidPreferenceDomain(keyRoot.StdString()))
    {
        VLog::Trace("Error creating OSX key! [%s]\n", keyRoot.CString());
        return defaultValue;
    }
    if (!CheckRootAndKey(keyRoot, key)) return defaultValue;
    PreferenceValue stored;
    int32_t value = 0;
    if (Platform::ReadPreference(PreferenceScope::kCurrentUser, keyRoot.StdString(), key.StdString(), stored) &&
        ParseInteger(stored.text, value))
        return value;
    WriteIntegerForKey(key, defaultValue, flag);
    return defaultValue;
}

double VRegistry::ReadDoubleForKey(const SString& key, double defaultValue, bool flag)
{
    SString text;
    text.Format<64>("%.8lf", defaultValue);
    return ReadStringForKey(key, text, flag).ValueAsDouble();
}

std::vector<SString> ZIRTokenizeRegistryPath(const SString& path, int)
{
    std::vector<SString> tokens;
    tokens.emplace_back("com");
    const std::string& text = path.StdString();
    size_t start = 0;
    while (true)
    {
        const size_t slash = text.find('/', start);
        if (slash == std::string::npos)
        {
            tokens.emplace_back(text.substr(start));
            break;
        }
        tokens.emplace_back(text.substr(start, slash - start));
        start = slash + 1;
    }
    return tokens;
}

bool VRegistry::DomainAndKeyForAbsolutePath(const SString& path, SString& domain, SString& key)
{
    const std::vector<SString> tokens = ZIRTokenizeRegistryPath(path, 4);
    // "com" and one part: no domain.
    if (tokens.size() < 3) return false;
    domain.Clear();
    domain << tokens[0] << "." << tokens[1] << "." << tokens[2];
    key.Clear();
    for (size_t i = 3; i < tokens.size(); ++i)
    {
        if (i > 3) key << ".";
        key << tokens[i];
    }
    return true;
}

void VRegistry::ReadStringForKeyAbsolute(const SString& path, SString& value, bool currentUser)
{
    VObject__CheckIsNotForbiddenThreadID_Release();
    SString domain, key;
    value.Clear();
    if (!DomainAndKeyForAbsolutePath(path, domain, key) || !Platform::IsValidPreferenceDomain(domain.StdString())) return;
    PreferenceValue stored;
    if (Platform::ReadPreference(ScopeFor(currentUser), domain.StdString(), key.StdString(), stored)) value = stored.text;
}

void ZIRRegistryWriteStringForKeyAndValueAbsolute(const SString& path, const SString& value, bool currentUser)
{
    VObject__CheckIsNotForbiddenThreadID_Release();
    SString domain, key;
    if (!VRegistry::DomainAndKeyForAbsolutePath(path, domain, key)) return;
    if (!Platform::IsValidPreferenceDomain(domain.StdString())) return;
    PreferenceValue stored;
    stored.text = value.StdString();
    Platform::WritePreference(ScopeFor(currentUser), domain.StdString(), key.StdString(), stored);
}

void VRegistry::WriteStringForKeyAbsolute(const SString& path, const SString& value, bool currentUser)
{
    ZIRRegistryWriteStringForKeyAndValueAbsolute(path, value, currentUser);
}

} // namespace VFoundation
