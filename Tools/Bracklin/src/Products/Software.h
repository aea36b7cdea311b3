#pragma once
// One installed product: its name in the installed-products tree, the
// registry path its entry names, the version read from its program files and
// those files one by one. Records are plain values, copied deeply and held by
// value in lists; a record belongs to one thread at a time (the scan job's
// until the scan is published, then the main thread's).
//
// The process-wide display-name map lives here too: rebuilt from one of the
// two name-map files (or the built-in table) on any thread, read on the main
// thread and the scanning thread alike, under one lock.

#include "SString.h"
#include "SoftwareVersion.h"
#include "VObject.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

class Software : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(Software)

    // The absolute preference key of the installed-products tree; an entry
    // is this, "/" and the product name.
    static constexpr const char kInstalledProductsKey[] = "vendrasil/bracklin/installedproducts";

    struct VersionAndPath
    {
        SoftwareVersion version;
        VFoundation::SString path;
    };

    explicit Software(VFoundation::VClass* cls = nullptr);
    Software(const Software& other);
    Software& operator=(const Software& other);
    ~Software() override;

    // Every field, the program files included.
    void CopyFrom(const Software& other);
    // The same product: equal product names.
    bool operator==(const Software& other) const;
    // The product name as the child VString "ProductName".
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    void UpdateFromRegistryPath(const VFoundation::SString& productName, const VFoundation::SString& registryPath);

    // The scan of the program files and the version they give; the one call
    // the scan job makes per product. Scanning thread; abort may be null.
    void UpdateStatusWithBinScan(const std::atomic<bool>* abort);
    // "binlocation_0", "binlocation_1", ... under the registry path, up to
    // the first gap (or a raised abort flag, tested before each value): each
    // existing file's version joins versions and the program files; a missing
    // one is logged and left in the store.
    void ScanBinaries(std::vector<SoftwareVersion>& versions, const std::atomic<bool>* abort);
    // None: -2 in every part. Any disagreement with the first: -1 in every
    // part, logged.
    void UpdateVersion(const std::vector<SoftwareVersion>& versions);

    const VFoundation::SString& GetProductName() const { return m_productName; }
    const VFoundation::SString& GetRegistryPath() const { return m_registryPath; }
    const SoftwareVersion& GetVersion() const { return m_version; }
    VFoundation::SString GetVersionAsString() const { return m_version.GetVersionAsString(); }
    const std::vector<VersionAndPath>& GetProgramFiles() const { return m_programFiles; }

    // The map's display name of the product name, else the product name.
    // Any thread.
    VFoundation::SString GetDisplayName() const { return DisplayNameFor(m_productName); }
    static VFoundation::SString DisplayNameFor(const VFoundation::SString& productName);

    // Where the product's uninstaller stands: its bundle in the product's
    // folder of the maker's system folder.
    VFoundation::SString GetUninstallerPath() const;
    // Starts the uninstaller with one empty argument, without waiting; the
    // process id, 0 when nothing started. Nothing there: nothing happens.
    // Refused, with one log line, unless the product name is a plain name
    // and the executable a regular file inside the maker's folder owned by
    // root (by this user under a test's install root) that neither group nor
    // others may write: the uninstaller asks for administrator rights, so
    // what it runs must be what the installer put there. Main thread.
    int32_t LaunchUninstaller() const;
    // Deletes the product's entry for this user; the lists in memory keep it.
    void RemoveListingFromBracklin() const;

    // Rebuilds the display-name map from the user copy or the resource copy
    // of the name map, whichever has the higher root version (the user copy
    // on a tie), else adds the built-in pairs. Built aside and exchanged
    // under the lock, so readers see the old map or the new one. Any thread;
    // two rebuilds run one after the other.
    static void InitializeNameMap();
    // A copy of the map. Any thread.
    static std::map<VFoundation::SString, VFoundation::SString> GetNameMap();
    // Tests: back to the empty map of program start.
    static void ClearNameMap();

private:
    VFoundation::SString m_productName;
    VFoundation::SString m_registryPath;
    SoftwareVersion m_version;
    std::vector<VersionAndPath> m_programFiles;

    static std::map<VFoundation::SString, VFoundation::SString> ms_nameMap;
    static std::mutex ms_nameMapLock;
};

// True when a's display name sorts before b's, byte by byte.
bool SortSoftwareByName(const Software& a, const Software& b);
