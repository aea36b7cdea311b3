// The display-name map of Software: chosen copy of "NameMap.xml", or the
// built-in pairs.
#include "Software.h"

#include "Paths.h"
#include "ProductLog.h"
#include "SerializationNode.h"
#include "VFileManager.h"
#include "VXMLFile.h"

#include <algorithm>
#include <climits>
#include <string>

using VFoundation::SString;
using NameMap = std::map<SString, SString>;

std::map<SString, SString> Software::ms_nameMap;
std::mutex Software::ms_nameMapLock;

namespace {

// The pairs our install scripts write and the names we ship them under;
// they serve when neither copy of the map loads.
const char* const kBuiltInNames[][2] = {
    {"Torva2", "Torva 2"},
    {"Flinder2", "Flinder 2"},
    {"Conduvel2", "Conduvel 2"},
    {"Bracklin", "Bracklin"},
};

// Rebuilds run one at a time, so a rebuild that adds the built-in pairs to
// a copy of the map never undoes another's exchange.
std::mutex g_rebuildLock;

// The copy's root version in the first part (the others stay -1); false,
// logged, when the copy exists but does not load.
void ReadCopyVersion(const SString& path, const char* which, const char* label, SoftwareVersion& version)
{
    if (!VFoundation::VFileManager::FileExistsAtPath(path)) return;
    VFoundation::SerializationNode root;
    if (!VFoundation::VXMLFile::Load(path, root))
    {
        ProductLog::Line(("Failed to open " + std::string(which) + " version").c_str());
        return;
    }
    // An unsigned number in the file: one past INT_MAX would read as a marker.
    version.SetPart(0, static_cast<int32_t>(std::min<unsigned>(root.GetVersion(), INT_MAX)));
    ProductLog::Line((std::string(label) + " version = " + version.GetVersionAsString().StdString()).c_str());
}

void ReadPairs(VFoundation::SerializationNode& root, NameMap& map)
{
    VFoundation::SerializationNode* dictionary = root.GetChildWithClassName("VDictionary");
    if (!dictionary) return;
    for (VFoundation::SerializationNode* pair : dictionary->GetChildrenWithClassName("VDictionaryPair"))
    {
        const std::vector<VFoundation::SerializationNode*> strings = pair->GetChildrenWithClassName("VString");
        if (strings.size() != 2) continue;
        const SString& product = strings[0]->GetAttributeAsString("string");
        const SString& display = strings[1]->GetAttributeAsString("string");
        ProductLog::Line(("Mapping " + product.StdString() + " to " + display.StdString()).c_str());
        map.emplace(product, display);
    }
}

} // namespace

void Software::InitializeNameMap()
{
    std::lock_guard<std::mutex> rebuild(g_rebuildLock);
    ProductLog::Banner("                   INITIALIZING NAME MAP                       ");
    const SString userPath = Paths::GetNameMapUserPath();
    const SString systemPath = Paths::GetNameMapSystemPath();
    SoftwareVersion userVersion, systemVersion;
    ReadCopyVersion(userPath, "user", "User", userVersion);
    ReadCopyVersion(systemPath, "system", "System", systemVersion);

    const bool useUser = userVersion > systemVersion;
    ProductLog::Line(useUser ? "Using the user version" : "Using the system version");
    VFoundation::SerializationNode root;
    NameMap fresh;
    if (VFoundation::VXMLFile::Load(useUser ? userPath : systemPath, root))
    {
        ProductLog::Line("The file is open, loading!");
        ReadPairs(root, fresh);
    }
    else
    {
        ProductLog::Line("Could not open either System or user path name maps, manual creation");
        fresh = GetNameMap();
        for (const auto& pair : kBuiltInNames) fresh.emplace(pair[0], pair[1]);
    }
    std::lock_guard<std::mutex> guard(ms_nameMapLock);
    ms_nameMap.swap(fresh);
}

SString Software::DisplayNameFor(const SString& productName)
{
    std::lock_guard<std::mutex> guard(ms_nameMapLock);
    const auto found = ms_nameMap.find(productName);
    return found == ms_nameMap.end() ? productName : found->second;
}

std::map<SString, SString> Software::GetNameMap()
{
    std::lock_guard<std::mutex> guard(ms_nameMapLock);
    return ms_nameMap;
}

void Software::ClearNameMap()
{
    std::lock_guard<std::mutex> guard(ms_nameMapLock);
    ms_nameMap.clear();
}
