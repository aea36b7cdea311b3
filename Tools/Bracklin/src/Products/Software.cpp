/*
 * Holds one installed product: its name, its registry path, the program files found for it and one
 * version that sums them up. UpdateFromRegistryPath names the record and has to come before
 * UpdateStatusWithBinScan, which reads the file locations under that path and reduces their
 * versions to one. The uninstaller and the removal of the listing work from the product name alone
 * and need no scan. Launching goes through a chain of checks, and the first that fails is logged
 * or simply ends the attempt.
 */
#include "Software.h"

#include "Application.h"
#include "ApplicationFolders.h"
#include "PlatformBundle.h"
#include "PlatformFolders.h"
#include "ProductLog.h"
#include "SerializationNode.h"
#include "VFileManager.h"
#include "VRegistry.h"
#include "VString.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using VFoundation::SString;

V_IMPLEMENT_CLASS(Software, VFoundation::VObject)

namespace {

constexpr const char kProductNameNode[] = "ProductName";

// A name that stays one path component: no separator, no way up, nothing a
// terminal or the log would take as a command.
bool IsPlainName(const std::string& name)
{
    // The search for ".." also refuses it inside a name, so "a..b" fails just as ".." does.
    if (name.empty() || name == "." || name.find('/') != std::string::npos || name.find("..") != std::string::npos)
        return false;
    // The bytes are read as unsigned: as signed values, those of a UTF-8 name from 0x80 up could
    // be negative and count as control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

// Follows symbolic links and removes "." and ".." parts; empty when the path does not resolve. The
// buffer comes from realpath's own allocation, hence the free.
std::string RealPath(const std::string& path)
{
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return std::string();
    std::string text(resolved);
    std::free(resolved);
    return text;
}

SString MakersSystemFolder()
{
    return VFoundation::ApplicationFolders::GetSystemApplicationSupportFolder().CopyWithPathComponentAppended(
        "Vendrasil");
}

// Empty when the executable at path may be started with raised rights, else
// why not.
std::string WhyNotTrusted(const std::string& resolved, const std::string& folder)
{
    // The comparison includes the "/", so with the folder /x/Vendrasil the file /x/Vendrasil2/app
    // does not pass. Both paths have to be resolved already, because this is a comparison of text.
    if (resolved.empty() || folder.empty() || resolved.compare(0, folder.size() + 1, folder + "/") != 0)
        return "it lies outside the maker's folder";
    struct stat st {};
    if (stat(resolved.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "it is no regular file";
    const bool underTestRoot =
        !VFoundation::Platform::InstallRoot(VFoundation::Platform::SystemFolderFacts()).empty();
    // Normally the file has to belong to root; under a test root it has to belong to the user
    // running the process.
    const uid_t owner = underTestRoot ? geteuid() : 0;
    if (st.st_uid != owner) return "it has another owner";
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return "group or others may change it";
    return std::string();
}

} // namespace

Software::Software(VFoundation::VClass* cls) : VObject(cls ? cls : TheClass()) {}

Software::Software(const Software& other) : VObject(other)
{
    CopyFrom(other);
}

Software& Software::operator=(const Software& other)
{
    if (this != &other) CopyFrom(other);
    return *this;
}

Software::~Software() = default;

// Serves both the copy constructor and assignment, so a new field has to be added here or copies
// in the product list lose it.
void Software::CopyFrom(const Software& other)
{
    m_productName = other.m_productName;
    m_registryPath = other.m_registryPath;
    m_version = other.m_version;
    m_programFiles = other.m_programFiles;
}

// Only the name counts: records of one product from two scans are equal even if their versions
// differ.
bool Software::operator==(const Software& other) const
{
    return m_productName == other.m_productName;
}

void Software::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode))
    {
        VFoundation::VString name(m_productName);
        node.AddChildNode(kProductNameNode, static_cast<VFoundation::VObject*>(&name));
        return;
    }
    // Only the product name is stored. Loading leaves the path, version and file list as they
    // were, and the name too when the node is missing.
    if (VFoundation::SerializationNode* child = node.GetChildWithClassAndInstanceName("VString", kProductNameNode))
    {
        VFoundation::VString name;
        name.Serialize(*child, mode);
        m_productName = name;
    }
}

void Software::UpdateFromRegistryPath(const SString& productName, const SString& registryPath)
{
    m_productName = productName;
    m_registryPath = registryPath;
}

// After an abort the version is worked out from the files read so far.
void Software::UpdateStatusWithBinScan(const std::atomic<bool>* abort)
{
    std::vector<SoftwareVersion> versions;
    ScanBinaries(versions, abort);
    UpdateVersion(versions);
}

void Software::ScanBinaries(std::vector<SoftwareVersion>& versions, const std::atomic<bool>* abort)
{
    m_programFiles.clear();
    // A registry path of a single part names no domain: no values, so a
    // product without program files.
    const std::map<SString, SString> values = VFoundation::VRegistry::EnumerateRegistryKey(m_registryPath, true);
    for (int n = 0;; ++n)
    {
        const auto found = values.find(SString::WithFormat<32>("binlocation_%d", n));
        // The first gap in the numbering ends the list: with binlocation_0, _1 and _3 present, _3
        // is never read.
        if (found == values.end()) break;
        if (abort && abort->load()) break;
        const SString& path = found->second;
        ProductLog::Line(("\tChecking module on path " + path.StdString()).c_str());
        if (!VFoundation::VFileManager::FileExistsAtPath(path))
        {
            ProductLog::Line("\t\t~~~ BUT IT DOESNT EXIST!! (You may wish to prune this from the registry) ~~~ ");
            // A missing file adds neither a version nor a program file, so a product whose files
            // are all gone ends up as having no software.
            continue;
        }
        SoftwareVersion version;
        version.GetSoftwareVersionAtPath(path);
        versions.push_back(version);
        m_programFiles.push_back({version, path});
    }
}

void Software::UpdateVersion(const std::vector<SoftwareVersion>& versions)
{
    if (versions.empty())
    {
        m_version.SetAll(SoftwareVersion::kNoSoftware);
        return;
    }
    // The first file's version is the reference: 2.1, 2.1 and 2.0 give the mismatch marker, while
    // 2.1 twice stays 2.1. The loop has to stop at the first difference because the marker has by
    // then replaced the reference.
    m_version = versions.front();
    for (const SoftwareVersion& version : versions)
        if (version != m_version)
        {
            m_version.SetAll(SoftwareVersion::kMismatched);
            break;
        }
    if (m_version.IsSoftwareMismatched() && !m_version.IsNonSoftware())
        ProductLog::Line(" ~~~ Module software is mismatched ~~~ ");
}

SString Software::GetUninstallerPath() const
{
    // For Torva2 this is Torva2/Torva2 Uninstaller.app/Contents, then the platform's binary folder
    // and Quillet, all below the maker's folder. The name goes in unchecked, which is why
    // LaunchUninstaller tests it first.
    SString path = MakersSystemFolder();
    path.AppendPathComponent(m_productName);
    path.AppendPathComponent(m_productName + " Uninstaller.app");
    path.AppendPathComponent("Contents");
    path.AppendPathComponent(VFoundation::Platform::kBundleBinaryFolder);
    path.AppendPathComponent("Quillet");
    return path;
}

// Returns 0 for every refusal and for a missing uninstaller, otherwise what the process launch
// returns.
int32_t Software::LaunchUninstaller() const
{
    if (!IsPlainName(m_productName.StdString()))
    {
        ProductLog::Line("Not starting an uninstaller: the product name is no plain file name");
        return 0;
    }
    const SString path = GetUninstallerPath();
    if (!VFoundation::VFileManager::FileExistsAtPath(path)) return 0;
    // The resolved path is both the one checked and the one started. The maker's folder is
    // resolved as well, since a link in its own path would otherwise make every file appear to lie
    // outside it.
    const std::string resolved = RealPath(path.StdString());
    const std::string why = WhyNotTrusted(resolved, RealPath(MakersSystemFolder().StdString()));
    if (!why.empty())
    {
        ProductLog::Line(("Not starting the uninstaller of " + m_productName.StdString() + ": " + why).c_str());
        return 0;
    }
    return Application::RunExternalProcessAsync(resolved.c_str(), "", false);
}

// Deletes the registry entry only; the program files and this record stay as they are.
void Software::RemoveListingFromBracklin() const
{
    const std::string name = m_productName.StdString();
    if (name.find('/') == std::string::npos)
    {
        VFoundation::VRegistry::DeleteValueAbsolute(SString(kInstalledProductsKey) + "/" + m_productName, true);
        return;
    }
    // The absolute form would read each "/" as a further key part and so
    // name another entry: this one's key, exactly.
    SString domain, key;
    if (!VFoundation::VRegistry::DomainAndKeyForAbsolutePath(kInstalledProductsKey, domain, key)) return;
    VFoundation::VRegistry(domain).DeletePreferenceValueInScope(key + "." + m_productName, true);
}

bool SortSoftwareByName(const Software& a, const Software& b)
{
    // Records with equal display names come out in no fixed order, as std::sort is not stable.
    return a.GetDisplayName() < b.GetDisplayName();
}
