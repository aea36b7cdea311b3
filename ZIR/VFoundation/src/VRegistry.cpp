#include "VRegistry.h"

#include "PlatformPreferences.h"
#include "SerializationNode.h"
#include "VLog.h"
#include "VObject.h"
#include "VXMLFile.h"

#include <cfloat>
#include <charconv>

namespace VFoundation {

VRegistry* VRegistry::ms_theRegistry = nullptr;

namespace {

using Platform::PreferenceScope;
using Platform::PreferenceValue;
using Platform::PreferenceValues;

// "%.8lf" of any double: sign, every digit of the largest one, point, eight
// decimals.
constexpr unsigned int kDoubleTextLength = 1 + (DBL_MAX_10_EXP + 1) + 1 + 8;

// A domain's file: a tree "root" holding one "VRegistry" child named after
// the domain, with one child per value, "string" or "integer", named after
// its key and holding the text as "value".
class XMLPreferenceFormat final : public Platform::IPreferenceFileFormat
{
public:
    bool Read(const std::string& path, PreferenceValues& values) const override
    {
        SerializationNode root("root");
        if (!VXMLFile::Load(SString(path), root)) return false;
        SerializationNode* store = root.GetChildWithClassName(kStoreClass);
        if (!store) return false;
        for (size_t i = 0; i < store->GetChildCount(); ++i)
        {
            SerializationNode* entry = store->GetChildAtIndex(i);
            if (!entry) continue;
            PreferenceValue value;
            if (entry->GetClassName() == kIntegerClass)
                value.kind = PreferenceValue::Kind::kInteger;
            else if (entry->GetClassName() != kStringClass)
                continue;
            value.text = entry->GetAttributeAsString(kValueAttribute).StdString();
            values[entry->GetInstanceName().StdString()] = std::move(value);
        }
        return true;
    }

    bool Write(const std::string& path, const std::string& domain, const PreferenceValues& values) const override
    {
        SerializationNode root("root");
        SerializationNode* store = root.AddChildNode(kStoreClass, SString(domain), 1);
        for (const auto& [key, value] : values)
        {
            SerializationNode* entry = store->AddChildNode(
                value.kind == PreferenceValue::Kind::kInteger ? kIntegerClass : kStringClass, SString(key), 1);
            entry->SetAttribute(kValueAttribute, SString(value.text));
        }
        return VXMLFile::Save(SString(path), root);
    }

    void Unreadable(const std::string& path, const std::string& keptAs) const override
    {
        if (keptAs.empty())
            VLog::Trace("Preferences: cannot read %s\n", path.c_str());
        else
            VLog::Trace("Preferences: %s could not be read and was kept as %s\n", path.c_str(), keptAs.c_str());
    }

private:
    static constexpr const char kStoreClass[] = "VRegistry";
    static constexpr const char kStringClass[] = "string";
    static constexpr const char kIntegerClass[] = "integer";
    static constexpr const char kValueAttribute[] = "value";
};

const Platform::IPreferenceFileFormat& Format()
{
    static const XMLPreferenceFormat s_format;
    return s_format;
}

} // namespace

const Platform::IPreferenceFileFormat& VRegistry::FileFormat()
{
    return Format();
}

namespace {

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
    if (!Platform::WritePreference(Format(), PreferenceScope::kCurrentUser, keyRoot.StdString(), key.StdString(),
                                   stored))
        VLog::Trace("VRegistry: cannot store %s in %s\n", key.CString(), keyRoot.CString());
}

void VRegistry::WriteIntegerForKey(const SString& key, int32_t value, bool)
{
    if (!CheckRootAndKey(keyRoot, key)) return;
    PreferenceValue stored;
    stored.kind = PreferenceValue::Kind::kInteger;
    stored.text = std::to_string(value);
    if (!Platform::WritePreference(Format(), PreferenceScope::kCurrentUser, keyRoot.StdString(), key.StdString(),
                                   stored))
        VLog::Trace("VRegistry: cannot store %s in %s\n", key.CString(), keyRoot.CString());
}

void VRegistry::WriteDoubleForKey(const SString& key, double value, bool flag)
{
    SString text;
    text.Format<kDoubleTextLength>("%.8lf", value);
    WriteStringForKey(key, text, flag);
}

SString VRegistry::ReadStringForKey(const SString& key, const SString& defaultValue, bool)
{
    SString result(defaultValue);
    if (!CheckRootAndKey(keyRoot, key)) return result;
    PreferenceValue stored;
    if (Platform::ReadPreference(Format(), PreferenceScope::kCurrentUser, keyRoot.StdString(), key.StdString(), stored))
        result = stored.text;
    return result;
}

int32_t VRegistry::ReadIntegerForKey(const SString& key, int32_t defaultValue, bool)
{
    if (!Platform::IsValidPreferenceDomain(keyRoot.StdString()))
    {
        VLog::Trace("Error creating OSX key! [%s]\n", keyRoot.CString());
        return defaultValue;
    }
    if (!CheckRootAndKey(keyRoot, key)) return defaultValue;
    PreferenceValue stored;
    int32_t value = 0;
    if (Platform::ReadPreference(Format(), PreferenceScope::kCurrentUser, keyRoot.StdString(), key.StdString(),
                                 stored) &&
        ParseInteger(stored.text, value))
        return value;
    // Inside a Platform::DeferredDefaults scope this waits in memory for one
    // write with the others of the same start.
    PreferenceValue fallback;
    fallback.kind = PreferenceValue::Kind::kInteger;
    fallback.text = std::to_string(defaultValue);
    if (!Platform::StoreMissingDefault(Format(), PreferenceScope::kCurrentUser, keyRoot.StdString(), key.StdString(),
                                       fallback))
        VLog::Trace("VRegistry: cannot store %s in %s\n", key.CString(), keyRoot.CString());
    return defaultValue;
}

double VRegistry::ReadDoubleForKey(const SString& key, double defaultValue, bool flag)
{
    SString text;
    text.Format<kDoubleTextLength>("%.8lf", defaultValue);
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

bool VRegistry::DeletePreferenceValue(const SString& key, bool)
{
    if (!UsableKey(key))
    {
        VLog::Trace("Error creating OSX key! [%s]\n", key.CString());
        return false;
    }
    if (!Platform::IsValidPreferenceDomain(keyRoot.StdString()))
    {
        VLog::Trace("Error creating OSX key! [%s]\n", keyRoot.CString());
        return false;
    }
    // The store rewrites the file atomically and readers re-read it, so
    // nothing else needs telling.
    return Platform::RemovePreference(Format(), PreferenceScope::kCurrentUser, keyRoot.StdString(), key.StdString());
}

bool VRegistry::WriteStringForKeyInScope(const SString& key, const SString& value, bool currentUser)
{
    if (!CheckRootAndKey(keyRoot, key)) return false;
    PreferenceValue stored;
    stored.text = value.StdString();
    if (Platform::WritePreference(Format(), ScopeFor(currentUser), keyRoot.StdString(), key.StdString(), stored))
        return true;
    VLog::Trace("VRegistry: cannot store %s in %s\n", key.CString(), keyRoot.CString());
    return false;
}

bool VRegistry::ReadStringForKeyInScope(const SString& key, SString& value, bool currentUser)
{
    if (!CheckRootAndKey(keyRoot, key)) return false;
    PreferenceValue stored;
    if (!Platform::ReadPreference(Format(), ScopeFor(currentUser), keyRoot.StdString(), key.StdString(), stored))
        return false;
    value = stored.text;
    return true;
}

bool VRegistry::DeletePreferenceValueInScope(const SString& key, bool currentUser)
{
    if (!CheckRootAndKey(keyRoot, key)) return false;
    return Platform::RemovePreference(Format(), ScopeFor(currentUser), keyRoot.StdString(), key.StdString());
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
    if (Platform::ReadPreference(Format(), ScopeFor(currentUser), domain.StdString(), key.StdString(), stored))
        value = stored.text;
}

void ZIRRegistryWriteStringForKeyAndValueAbsolute(const SString& path, const SString& value, bool currentUser)
{
    VObject__CheckIsNotForbiddenThreadID_Release();
    SString domain, key;
    if (!VRegistry::DomainAndKeyForAbsolutePath(path, domain, key)) return;
    if (!Platform::IsValidPreferenceDomain(domain.StdString())) return;
    PreferenceValue stored;
    stored.text = value.StdString();
    Platform::WritePreference(Format(), ScopeFor(currentUser), domain.StdString(), key.StdString(), stored);
}

void VRegistry::WriteStringForKeyAbsolute(const SString& path, const SString& value, bool currentUser)
{
    ZIRRegistryWriteStringForKeyAndValueAbsolute(path, value, currentUser);
}

void VRegistry::StoreMissingStringForKeyAbsolute(const SString& path, const SString& value)
{
    VObject__CheckIsNotForbiddenThreadID_Release();
    SString domain, key;
    if (!DomainAndKeyForAbsolutePath(path, domain, key)) return;
    if (!Platform::IsValidPreferenceDomain(domain.StdString())) return;
    PreferenceValue stored;
    stored.text = value.StdString();
    Platform::StoreMissingDefault(Format(), PreferenceScope::kCurrentUser, domain.StdString(), key.StdString(), stored);
}

} // namespace VFoundation

namespace VFoundation {

std::map<SString, SString> VRegistry::EnumerateRegistryKey(const SString& path, bool)
{
    VObject__CheckIsNotForbiddenThreadID_Release();
    std::map<SString, SString> entries;
    SString domain, prefix;
    if (!DomainAndKeyForAbsolutePath(path, domain, prefix) || !Platform::IsValidPreferenceDomain(domain.StdString()))
        return entries;
    PreferenceValues values;
    if (!Platform::ReadPreferenceDomain(Format(), PreferenceScope::kCurrentUser, domain.StdString(), values))
        return entries;
    const std::string& start = prefix.StdString();
    for (const auto& [key, value] : values)
    {
        if (value.kind != PreferenceValue::Kind::kString) continue;
        if (start.empty())
        {
            entries.emplace(SString(key), SString(value.text));
            continue;
        }
        // The prefix must end at a part of the key: "installedproductsX.Y"
        // is no entry of "installedproducts".
        if (key.size() <= start.size() + 1 || key.compare(0, start.size(), start) != 0 || key[start.size()] != '.')
            continue;
        entries.emplace(SString(key.substr(start.size() + 1)), SString(value.text));
    }
    return entries;
}

bool VRegistry::DeleteValueAbsolute(const SString& path, bool currentUser)
{
    VObject__CheckIsNotForbiddenThreadID_Release();
    SString domain, key;
    if (!DomainAndKeyForAbsolutePath(path, domain, key) || !Platform::IsValidPreferenceDomain(domain.StdString()) ||
        !UsableKey(key))
        return false;
    // The store replaces the file at once; every reader re-reads it.
    return Platform::RemovePreference(Format(), ScopeFor(currentUser), domain.StdString(), key.StdString());
}

} // namespace VFoundation
