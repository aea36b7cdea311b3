#include "VDiskInfo.h"

#include "PlatformHooks.h"
#include "PlatformVolumes.h"

#include <algorithm>
#include <sys/stat.h>

namespace VFoundation {

std::vector<VDiskInfoDelegate*> VDiskInfo::ms_delegates;
VDiskInfoNotifier* VDiskInfo::ms_notifier = nullptr;

namespace {

// The mounts that hold user files, in the mount list's order.
std::vector<Platform::MountEntry> UserVolumes()
{
    std::vector<Platform::MountEntry> result;
    for (const Platform::MountEntry& entry : Platform::ParseMountInfo(Platform::ReadMountInfo()))
    {
        if (Platform::IsPseudoFileSystem(entry.fileSystemType)) continue;
        // The automounter's places.
        if (entry.mountPoint == "/home" || entry.mountPoint == "/net") continue;
        // A single file mounted over another (as containers do with /etc/hosts) is no volume.
        struct stat st {};
        if (stat(entry.mountPoint.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) continue;
        result.push_back(entry);
    }
    return result;
}

std::string Signature(const std::vector<Platform::MountEntry>& volumes)
{
    std::string text;
    for (const Platform::MountEntry& entry : volumes) text += entry.mountPoint + '\n' + entry.fileSystemType + '\n' + entry.source + '\n';
    return text;
}

} // namespace

// Polls the mount list about once a second on the user-interface tick.
class VDiskInfoNotifier
{
public:
    explicit VDiskInfoNotifier(std::vector<VDiskInfoDelegate*>* delegates)
        : m_delegates(delegates), m_lastSignature(Signature(UserVolumes()))
    {
        m_tickID = Platform::AddUserInterfaceTickFunction([this] {
            if (++m_ticks < kTicksPerPoll) return;
            m_ticks = 0;
            Poll();
        });
    }

    ~VDiskInfoNotifier() { Platform::RemoveUserInterfaceTickFunction(m_tickID); }

    VDiskInfoNotifier(const VDiskInfoNotifier&) = delete;
    VDiskInfoNotifier& operator=(const VDiskInfoNotifier&) = delete;

    void Poll()
    {
        std::string signature = Signature(UserVolumes());
        if (signature == m_lastSignature) return;
        m_lastSignature = std::move(signature);
        VolumesChanged();
    }

    void VolumesChanged()
    {
        // A delegate may go away while others are told.
        const std::vector<VDiskInfoDelegate*> delegates = *m_delegates;
        for (VDiskInfoDelegate* delegate : delegates)
            if (std::find(m_delegates->begin(), m_delegates->end(), delegate) != m_delegates->end()) delegate->VolumesChanged();
    }

private:
    static constexpr int kTicksPerPoll = 30;

    std::vector<VDiskInfoDelegate*>* m_delegates;
    std::string m_lastSignature;
    int m_tickID = 0;
    int m_ticks = 0;
};

VDiskInfoDelegate::VDiskInfoDelegate()
{
    VDiskInfo::RegisterDelegate(this);
}

VDiskInfoDelegate::~VDiskInfoDelegate()
{
    VDiskInfo::UnregisterDelegate(this);
}

VDiskInfo::VDiskInfo() : freeBytes(0), usedBytes(0), totalBytes(0), name("Unknown"), kind(kDiskKindNotRead), path("") {}

VDiskInfo::VDiskInfo(const VDiskInfo& other)
    : freeBytes(other.freeBytes),
      usedBytes(other.usedBytes),
      totalBytes(other.totalBytes),
      name(other.name),
      kind(other.kind),
      path(other.path)
{
}

VDiskInfo& VDiskInfo::operator=(const VDiskInfo& other)
{
    freeBytes = other.freeBytes;
    usedBytes = other.usedBytes;
    totalBytes = other.totalBytes;
    name = other.name;
    kind = other.kind;
    path = other.path;
    return *this;
}

VDiskInfo::~VDiskInfo() = default;

bool VDiskInfo::GetDiskNames(std::vector<VString>& names)
{
    names.clear();
    for (const Platform::MountEntry& entry : UserVolumes()) names.emplace_back(entry.mountPoint.c_str());
    return true;
}

bool VDiskInfo::GetDiskInfo(const VString& volumePath, VDiskInfo& info)
{
    Platform::VolumeFacts facts;
    if (!Platform::ReadVolumeFacts(volumePath.StdString(), facts)) return false;
    info.freeBytes = facts.freeBytes;
    info.totalBytes = facts.totalBytes;
    info.usedBytes = facts.totalBytes >= facts.freeBytes ? facts.totalBytes - facts.freeBytes : 0;
    info.name = volumePath;
    info.path = volumePath;
    info.kind = kDiskKindFixed;
    if (Platform::IsOpticalFileSystem(facts.fileSystemType))
        info.kind = kDiskKindOptical;
    else if (!facts.local)
        info.kind = kDiskKindNetwork;
    else if (facts.removable)
        info.kind = kDiskKindRemovable;
    return true;
}

bool VDiskInfo::GetDiskInfos(std::vector<VDiskInfo>& infos)
{
    infos.clear();
    std::vector<VString> names;
    GetDiskNames(names);
    for (const VString& volumePath : names)
    {
        VDiskInfo info;
        if (GetDiskInfo(volumePath, info)) infos.push_back(info);
    }
    return true;
}

SString VDiskInfo::DiskSizeToString(unsigned long bytes)
{
    const double value = static_cast<double>(bytes);
    if (bytes > 1073741824UL) return SString::WithFormat<24>("%.2fGB", value / 1073741824.0);
    if (bytes > 104857600UL) return SString::WithFormat<24>("%.0fMB", value / 1048576.0);
    if (bytes > 10485760UL) return SString::WithFormat<24>("%.1fMB", value / 1048576.0);
    if (bytes > 1048576UL) return SString::WithFormat<24>("%.2fMB", value / 1048576.0);
    if (bytes > 102400UL) return SString::WithFormat<24>("%.0fKB", value / 1024.0);
    if (bytes > 10240UL) return SString::WithFormat<24>("%.1fKB", value / 1024.0);
    if (bytes > 1024UL) return SString::WithFormat<24>("%.2fKB", value / 1024.0);
    return SString::WithFormat<24>("%dB", static_cast<int32_t>(bytes));
}

void VDiskInfo::RegisterDelegate(VDiskInfoDelegate* delegate)
{
    if (!delegate || std::find(ms_delegates.begin(), ms_delegates.end(), delegate) != ms_delegates.end()) return;
    if (!ms_notifier) ms_notifier = new VDiskInfoNotifier(&ms_delegates);
    ms_delegates.push_back(delegate);
}

void VDiskInfo::UnregisterDelegate(VDiskInfoDelegate* delegate)
{
    const auto found = std::find(ms_delegates.begin(), ms_delegates.end(), delegate);
    if (found != ms_delegates.end()) ms_delegates.erase(found);
}

void VDiskInfo::InitializeClass() {}

void VDiskInfo::UninitializeClass()
{
    delete ms_notifier;
    ms_notifier = nullptr;
}

void VDiskInfo::PollVolumes()
{
    if (ms_notifier) ms_notifier->Poll();
}

} // namespace VFoundation
