#pragma once
// The mounted volumes of the machine (paths, sizes, kinds), notices when one
// is mounted or unmounted, and short size texts such as 12.3MB.

#include "SString.h"
#include "VString.h"

#include <cstdint>
#include <vector>

namespace VFoundation {

class VDiskInfoNotifier;

// Told after each mount and unmount; registered for its whole lifetime.
class VDiskInfoDelegate
{
public:
    VDiskInfoDelegate();
    virtual ~VDiskInfoDelegate();
    virtual void VolumesChanged() = 0;

    VDiskInfoDelegate(const VDiskInfoDelegate&) = delete;
    VDiskInfoDelegate& operator=(const VDiskInfoDelegate&) = delete;
};

class VDiskInfo
{
public:
    enum : int32_t
    {
        kDiskKindNotRead = 0,
        kDiskKindFixed = 2,
        kDiskKindRemovable = 3,
        kDiskKindOptical = 4,
        kDiskKindNetwork = 5,
    };

    VDiskInfo();
    VDiskInfo(const VDiskInfo& other);
    VDiskInfo& operator=(const VDiskInfo& other);
    ~VDiskInfo();

    // The mount points of the volumes that hold user files. Always true.
    static bool GetDiskNames(std::vector<VString>& names);
    // False when no file system can be read at path; info is then untouched.
    static bool GetDiskInfo(const VString& path, VDiskInfo& info);
    // One entry per volume that could be read. Always true.
    static bool GetDiskInfos(std::vector<VDiskInfo>& infos);
    static SString DiskSizeToString(unsigned long bytes);

    static void RegisterDelegate(VDiskInfoDelegate* delegate);
    static void UnregisterDelegate(VDiskInfoDelegate* delegate);
    static void InitializeClass();
    static void UninitializeClass();

    // Compares the mount list with the one seen last and tells the delegates
    // when it changed. The notifier runs it on the user-interface tick.
    static void PollVolumes();

    uint64_t freeBytes;
    uint64_t usedBytes;
    uint64_t totalBytes;
    VString name;
    int32_t kind;
    VString path;

    static std::vector<VDiskInfoDelegate*> ms_delegates;
    static VDiskInfoNotifier* ms_notifier;
};

} // namespace VFoundation
