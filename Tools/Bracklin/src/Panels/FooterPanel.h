#pragma once
// The strip along the bottom of the main window. On the products page it
// shows the connection status and the signed-in user; on the downloads page
// the free space of the disk that holds the download location and the
// summed progress of the queued downloads. The disk is read at skin load,
// after a change of the download location (looked at every 10 s) and at
// least every 120 s, never on every tick; the download summary on every
// tick, only while the downloads page shows. Every operation skips a control
// the skin lacks. Main thread.

#include "CAutoTimerCallback.h"
#include "CtrlLabel.h"
#include "CtrlPanel.h"
#include "CtrlProgressBar.h"
#include "VStopWatch.h"
#include "VString.h"

#include <cstdint>

class FooterPanel : public VCtrl::CtrlPanel, public VCtrl::CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(FooterPanel)

    static constexpr double kLocationCheckSeconds = 10.0;
    static constexpr double kDiskRefreshSeconds = 120.0;

    explicit FooterPanel(VFoundation::VClass* cls = nullptr);
    ~FooterPanel() override;

    void LoadSkin();
    void UpdateStatus();
    void UpdateDiskStatus();
    // True: the downloads page (disk and download controls); false: the
    // products page (status and user labels).
    void UpdateView(bool downloads);
    void ATC_Tick() override;

    // What the disk controls show for a disk; a total of 0 (unreadable)
    // shows "?" over an empty bar rather than a quotient of nothing.
    struct DiskText
    {
        float used = 0.0f;
        const char* style = nullptr;
        VFoundation::SString freeSpace;
    };
    static DiskText DiskTextFor(uint64_t freeBytes, uint64_t totalBytes);
    // The path itself or its nearest existing parent ("" when none is left).
    static VFoundation::SString NearestExistingFolder(const VFoundation::SString& path);
    // The last component of the mount point that holds folder; nothing for
    // "/" and for the file system of the home folder.
    static VFoundation::SString VolumeNameFor(const VFoundation::SString& folder);

    // The location seen at the last disk refresh.
    const VFoundation::SString& GetSeenLocation() const { return m_seenLocation; }
    // How many times the disk has been read.
    int GetDiskReads() const { return m_diskReads; }

    VCtrl::CtrlLabel* GetStatusLabel() const { return m_statusLabel.get(); }
    VCtrl::CtrlLabel* GetUserLabel() const { return m_userLabel.get(); }
    VCtrl::CtrlPanel* GetDiskSpacePanel() const { return m_diskSpacePanel.get(); }
    VCtrl::CtrlLabel* GetDiskSpaceLabel() const { return m_diskSpaceLabel.get(); }
    VCtrl::CtrlLabel* GetDiskNameLabel() const { return m_diskNameLabel.get(); }
    VCtrl::CtrlProgressBar* GetDiskSpaceBar() const { return m_diskSpaceBar.get(); }
    VCtrl::CtrlPanel* GetDLProgressPanel() const { return m_dlProgressPanel.get(); }
    VCtrl::CtrlLabel* GetDLProgressLabel() const { return m_dlProgressLabel.get(); }
    VCtrl::CtrlProgressBar* GetDLProgressBar() const { return m_dlProgressBar.get(); }

protected:
    // The signed-in user and the login token from the application's
    // account; empty while nobody is signed in (tests answer their own).
    virtual void ReadAccount(VFoundation::VString& userName, VFoundation::VString& token) const;
    // statvfs of folder; false when nothing can be read there.
    virtual bool ReadDisk(const VFoundation::SString& folder, uint64_t& freeBytes, uint64_t& totalBytes) const;

private:
    void RefreshDisk();
    void UpdateDownloads();

    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_statusLabel;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_userLabel;
    VFoundation::VObjectRef<VCtrl::CtrlPanel> m_diskSpacePanel;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_diskSpaceLabel;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_diskNameLabel;
    VFoundation::VObjectRef<VCtrl::CtrlProgressBar> m_diskSpaceBar;
    VFoundation::VObjectRef<VCtrl::CtrlPanel> m_dlProgressPanel;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_dlProgressLabel;
    VFoundation::VObjectRef<VCtrl::CtrlProgressBar> m_dlProgressBar;
    VFoundation::VStopWatch m_watch;
    VFoundation::SString m_seenLocation;
    int m_diskReads = 0;
};
