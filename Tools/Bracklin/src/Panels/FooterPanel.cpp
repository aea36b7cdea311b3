/*
 * Binds the footer's skin controls and keeps their text, bars and enabled state current. The
 * constructor starts the stopwatch and the timer, then LoadSkin connects the controls and fills in
 * the first values. After that ATC_Tick drives the panel: it uses the time since the last disk
 * read to decide on RefreshDisk, and runs UpdateDownloads while the disk panel is visible.
 * UpdateStatus and UpdateView are not called from the tick, so a change of connection, account or
 * page needs a call from outside.
 */
#include "FooterPanel.h"

#include "Bracklin.h"
#include "CtrlStyle.h"
#include "Downloads/DownloadManager.h"
#include "GUIHelper.h"
#include "Paths.h"
#include "PlatformVolumes.h"
#include "VDiskInfo.h"
#include "VFileManager.h"
#include "VPath.h"

#include <cmath>
#include <cstdlib>

using VFoundation::SString;
using VFoundation::VString;

V_IMPLEMENT_CLASS(FooterPanel, VCtrl::CtrlPanel)

namespace {

constexpr double kMegabyte = 1048576.0;

bool IsOnline()
{
    return Bracklin::Exists() && Bracklin::GetBracklin()->online.load();
}

SString Joined(const char* label, const SString& value)
{
    return GUIHelper::Translate(label) + ": " + value;
}

void SetStyleNamed(VCtrl::Ctrl* control, const char* name)
{
    if (!control) return;
    // An unknown style name leaves the control's present style in place.
    if (auto style = VCtrl::CtrlStyle::FindStyleWithName(SString(name))) control->SetStyle(style);
}

} // namespace

FooterPanel::FooterPanel(VFoundation::VClass* cls) : CtrlPanel(cls ? cls : TheClass()), CAutoTimerCallback(1)
{
    m_watch.StartTimer();
    StartTimerCallbacks();
    LoadSkin();
}

FooterPanel::~FooterPanel()
{
    // The destructor body runs before the members are destroyed, so the callbacks stop while the
    // controls still exist.
    StopTimerCallbacks();
}

void FooterPanel::LoadSkin()
{
    InitializeSkinFromXMLDefinitionFileNamed(Paths::GetResourcesFolder().CopyWithPathComponentAppended("Footer.skin"),
                                             true, true, false, false);
    Connect(m_statusLabel, "StatusLabel", 0, nullptr);
    Connect(m_userLabel, "UserLabel", 0, nullptr);
    Connect(m_diskSpacePanel, "DiskSpacePanel", 0, nullptr);
    Connect(m_diskSpaceLabel, "DiskSpaceLabel", 0, nullptr);
    Connect(m_diskNameLabel, "DiskNameLabel", 0, nullptr);
    Connect(m_diskSpaceBar, "DiskSpaceBar", 0, nullptr);
    Connect(m_dlProgressPanel, "DLProgressPanel", 0, nullptr);
    Connect(m_dlProgressLabel, "DLProgressLabel", 0, nullptr);
    Connect(m_dlProgressBar, "DLProgressBar", 0, nullptr);
    // The window opens on the products page.
    UpdateView(false);
    UpdateStatus();
    UpdateDiskStatus();
}

void FooterPanel::ReadAccount(VString& userName, VString& token) const
{
    Bracklin* app = Bracklin::GetBracklin();
    const UserAccount* account = app ? app->GetUserAccount() : nullptr;
    // Empty strings stand for no application or no account; UpdateStatus reads an empty token as
    // not logged in.
    userName = account ? account->GetUserName() : VString();
    token = account ? account->GetLoginToken() : VString();
}

bool FooterPanel::ReadDisk(const SString& folder, uint64_t& freeBytes, uint64_t& totalBytes) const
{
    VFoundation::VDiskInfo info;
    if (!VFoundation::VDiskInfo::GetDiskInfo(VString(folder), info)) return false;
    freeBytes = info.freeBytes;
    totalBytes = info.totalBytes;
    return true;
}

void FooterPanel::UpdateStatus()
{
    if (IsOnline())
    {
        if (m_statusLabel) m_statusLabel->SetValue(VString(Joined("Status", GUIHelper::Translate("Online"))));
        if (m_userLabel)
        {
            VString userName, token;
            ReadAccount(userName, token);
            m_userLabel->SetValue(token.IsEmpty() ? GUIHelper::Translate("Not logged in")
                                                  : VString(Joined("Logged in as", userName)));
        }
        return;
    }
    // Offline blanks the user label instead of showing "Not logged in", even if an account is
    // still signed in.
    if (m_statusLabel) m_statusLabel->SetValue(GUIHelper::Translate("Offline"));
    if (m_userLabel) m_userLabel->SetValue(VString());
}

FooterPanel::DiskText FooterPanel::DiskTextFor(uint64_t freeBytes, uint64_t totalBytes)
{
    DiskText text;
    // A free count above the total would wrap the unsigned subtraction below to a huge value, so
    // it is treated like an unreadable disk.
    if (totalBytes == 0 || freeBytes > totalBytes)
    {
        text.style = "DiskSpaceStyleLots";
        text.freeSpace = "?";
        return text;
    }
    const double used = double(totalBytes - freeBytes) / double(totalBytes);
    text.used = float(used);
    // The limits belong to the fuller style. With 25 GB free of 100 GB, used is 0.75 and the style
    // is DiskSpaceStyleSome; the text becomes 25.0GB.
    text.style = used < 0.7 ? "DiskSpaceStyleLots" : used < 0.9 ? "DiskSpaceStyleSome" : "DiskSpaceStyleNone";
    const double megabytes = double(freeBytes) / kMegabyte;
    text.freeSpace = megabytes > 1024.0 ? SString::WithFormat<32>("%0.1fGB", megabytes / 1024.0)
                                        : SString::WithFormat<32>("%dMB", int(std::floor(megabytes)));
    return text;
}

SString FooterPanel::NearestExistingFolder(const SString& path)
{
    SString folder(path);
    // Each pass shortens the path or returns, so the loop ends. If only /mnt exists,
    // /mnt/usb/games goes through /mnt/usb to /mnt.
    while (!folder.IsEmpty() && !VFoundation::VFileManager::DirectoryExistsAtPath(folder))
    {
        SString parent(folder);
        VFoundation::VPath::DeleteLastPathComponent(parent);
        // "/a" shortens to the root, not to nothing.
        if (parent.IsEmpty() && folder.HasPrefix("/", false)) parent = "/";
        // A path that no longer shortens has nothing existing above it.
        if (parent == folder) return SString();
        folder = parent;
    }
    return folder;
}

SString FooterPanel::VolumeNameFor(const SString& folder)
{
    namespace Platform = VFoundation::Platform;
    const std::vector<Platform::MountEntry> mounts = Platform::ParseMountInfo(Platform::ReadMountInfo());
    Platform::MountEntry holder;
    if (folder.IsEmpty() || !Platform::FindMountForPath(mounts, folder.StdString(), holder)) return SString();
    if (holder.mountPoint == "/") return SString();
    if (const char* home = std::getenv("HOME"))
    {
        Platform::MountEntry homeMount;
        if (*home && Platform::FindMountForPath(mounts, home, homeMount) && homeMount.mountPoint == holder.mountPoint)
            return SString();
    }
    // A folder /media/data/games on a volume mounted at /media/data gives "data".
    return VFoundation::VPath::GetLastPathComponent(SString(holder.mountPoint.c_str()));
}

void FooterPanel::UpdateDiskStatus()
{
    ++m_diskReads;
    const SString folder = NearestExistingFolder(Paths::GetDownloadsPath());
    uint64_t freeBytes = 0, totalBytes = 0;
    // A failed read resets both counts, even if one was already written, so DiskTextFor takes its
    // question-mark branch.
    if (folder.IsEmpty() || !ReadDisk(folder, freeBytes, totalBytes)) freeBytes = totalBytes = 0;
    const DiskText text = DiskTextFor(freeBytes, totalBytes);
    if (m_diskSpaceBar)
    {
        m_diskSpaceBar->SetValue(text.used);
        SetStyleNamed(m_diskSpaceBar.get(), text.style);
    }
    if (m_diskSpaceLabel) m_diskSpaceLabel->SetValue(VString(text.freeSpace));
    if (m_diskNameLabel) m_diskNameLabel->SetValue(VString(VolumeNameFor(folder)));
}

// Only switches the controls, without refreshing their content. UpdateDownloads later switches the
// progress panel off again if nothing is queued.
void FooterPanel::UpdateView(bool downloads)
{
    if (m_statusLabel) m_statusLabel->SetUserEnableState(!downloads);
    if (m_userLabel) m_userLabel->SetUserEnableState(!downloads);
    if (m_diskSpacePanel) m_diskSpacePanel->SetUserEnableState(downloads);
    if (m_dlProgressPanel) m_dlProgressPanel->SetUserEnableState(downloads);
}

void FooterPanel::RefreshDisk()
{
    // Restarting the watch after the read makes both intervals in ATC_Tick count from the latest
    // refresh, whatever caused it.
    m_watch.StopTimer();
    UpdateDiskStatus();
    m_watch.StartTimer();
}

void FooterPanel::ATC_Tick()
{
    const double elapsed = m_watch.GetElapsedTime();
    // Until 10 s have passed nothing is checked; from then to 120 s the location is compared on
    // each tick. The first comparison finds m_seenLocation empty and so refreshes once, which
    // restarts the watch.
    if (elapsed > kDiskRefreshSeconds)
        RefreshDisk();
    else if (elapsed > kLocationCheckSeconds)
    {
        const SString location = Paths::GetDownloadsPath();
        if (m_seenLocation.IsEmpty() || m_seenLocation.StdString() != location.StdString())
        {
            m_seenLocation = location;
            RefreshDisk();
        }
    }
    // The disk panel tells whether the downloads page shows, since UpdateDownloads itself can
    // switch the progress panel off. That panel is tested here because UpdateDownloads uses it
    // unchecked.
    if (m_dlProgressPanel && m_diskSpacePanel && m_diskSpacePanel->IsVisible()) UpdateDownloads();
}

void FooterPanel::UpdateDownloads()
{
    if (!Bracklin::Exists()) return;
    const DownloadManager* manager = Bracklin::GetBracklin()->GetDownloadManager();
    if (!manager) return;
    const std::vector<SString> ids = manager->GetAvailablePIDs();
    m_dlProgressPanel->SetUserEnableState(!ids.empty());
    double progress = 0.0;
    int64_t done = 0, total = 0;
    bool indeterminate = false;
    manager->GetProgressForPids(ids, progress, done, total, indeterminate);
    if (m_dlProgressBar)
    {
        m_dlProgressBar->SetIsIndeterminate(indeterminate);
        m_dlProgressBar->SetValue(float(progress));
        SetStyleNamed(m_dlProgressBar.get(), indeterminate ? "IndetProgressBarStyle" : "DetProgressBarStyle");
    }
    if (!m_dlProgressLabel) return;
    // An empty list wins over the indeterminate flag. With 3 downloads and 536870912 of 2147483648
    // bytes, the last branch ends in 0.5/2.0 GB. The temporaries behind the CString pointers live
    // until the whole call is done.
    if (ids.empty())
        m_dlProgressLabel->SetValue(VString("Idle"));
    else if (indeterminate)
        m_dlProgressLabel->SetValue(GUIHelper::Translate("Checking status of files already downloaded..."));
    else
        m_dlProgressLabel->SetValue(VString(SString::WithFormat<512>(
            "%s: %d | %s: %s", GUIHelper::Translate("Number of downloads").CString(), int(ids.size()),
            GUIHelper::Translate("Downloaded").CString(),
            GUIHelper::ConvertBytesToString(double(done), double(total)).CString())));
}
