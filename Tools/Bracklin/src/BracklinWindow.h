#pragma once
// The product manager's one window. Its content comes from "MainPanel.skin"
// (toolbar, footer and the panel the two pages share); every other view is
// an overlay dialog the window makes once and shows over its root on
// demand. The window decides what follows each dialog's end (the start-up
// chain connection check, login, scan), rescans when an installer changes
// the installed-products key, flushes the log on every tick and stores its
// size. Main thread.

#include "ApplicationMenuConstructor.h"
#include "CAutoTimerCallback.h"
#include "ICtrlListener.h"
#include "SString.h"
#include "VObject.h"
#include "VStopWatch.h"
#include "VWindow.h"
#include "VWindowDelegate.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace VCtrl {
class VAppMenu;
class Ctrl;
class CtrlPanel;
class CtrlRoot;
class CtrlToolTip;
} // namespace VCtrl

class BracklinDialog;
class DialogBase;
class FooterPanel;
class HistoryDialog;
class InstalledProductsPanel;
class LocalSystemScanDialog;
class LoginDialog;
class ConnectionDialog;
class MultipleVersionsDialog;
class PreferencesDialog;
class SoftwareUpdateDialog;
class SupportRequestDialog;
class Toolbar;

class BracklinWindow : public VCtrl::VWindowDelegate, public VCtrl::CAutoTimerCallback, public VCtrl::ICtrlListener
{
public:
    static constexpr int kWidth = 1150;
    static constexpr int kHeight = 600;
    static constexpr int kMinWidth = 900;
    static constexpr int kMinHeight = 580;
    static constexpr double kWatchSeconds = 10.0;
    static constexpr int kAboutDialogId = 669;

    enum Command
    {
        kPreferencesCommand = 1000,
        kAboutCommand = 1001,
        kHelpCommand = 1002,
        kProductsCommand = 1003,
        kDeveloperCommand = 1004,
        kDownloadsCommand = 1005,
        kHistoryCommand = 1006,
        kCloseCommand = 1007,
        kUpdatesCommand = 1008,
        kScanCommand = 1009,
        kSupportCommand = 1010,
        kOpenPackageCommand = 1013,
        kLogInCommand = 1014,
        kLogOutCommand = 1015,
        // The application menu's quit item: the application handler's.
        kQuitCommand = 1099,
    };

    // What a test puts in place of the downloads page and the developer
    // dialog; unset, the real ones.
    struct Downloads
    {
        std::function<VFoundation::VObjectRef<VCtrl::Ctrl>()> makePage;
        std::function<void(VCtrl::Ctrl& page, const std::vector<VFoundation::SString>& paths)> openFiles;
        // Lets the user choose a package.
        std::function<void(VCtrl::Ctrl& page)> chooseFile;
        std::function<VFoundation::VObjectRef<DialogBase>()> makeDeveloperDialog;
    };
    static Downloads ms_downloads;

    BracklinWindow();
    ~BracklinWindow() override;
    BracklinWindow(const BracklinWindow&) = delete;
    BracklinWindow& operator=(const BracklinWindow&) = delete;

    // Makes and shows the window sized by "WindowSize"; false without a display.
    bool Open();
    // A root of the caller's instead of a window's (off-screen use).
    void AttachRoot(VCtrl::CtrlRoot* root) { m_attachedRoot = root; }
    VCtrl::CtrlRoot* Root() const;
    VCtrl::VWindow* GetWindow() const { return m_window.get(); }

    // "WindowSize" as a rectangle: the default one for "No-Rect" or
    // unreadable text, parts clamped at 0.
    static VCtrl::TRect<int> StoredWindowRect();

    void WindowOpened(VCtrl::VWindow*) override;
    bool WindowClosed(VCtrl::VWindow*) override;
    void WindowSized(const VCtrl::TSize<int>& size, VCtrl::VWindow*) override;
    void WindowMaximised(VCtrl::VWindow*) override;
    void WindowCommand(int command, VCtrl::VWindow*) override;
    void ATC_Tick() override;
    void HandleControlEvent(const VCtrl::CtrlEvent& event) override;

    void OpenLicensePanel();
    void OpenDownloadsPanel();
    // Hides every overlay dialog; none of them notifies.
    void RemoveAnyVisibleDialog();
    void ScanSystem();
    virtual void ShowMultipleVersionsDialog();
    void DoLoadFile(const VFoundation::SString& path);
    void DoLoadFiles(const std::vector<VFoundation::SString>& paths);
    // The application handler's open-file rule: every path a download
    // package (any case of the extension), else none opens. True when opened.
    bool OpenFiles(const std::vector<VFoundation::SString>& paths);
    // Detaches and releases the downloads page before the application goes.
    void Shutdown();
    // The quit item and SIGTERM: timer paused, downloads page gone, the
    // application object gone, then the event loop ends.
    void Quit();
    // From a signal handler: the next tick quits. Any thread.
    static void RequestQuit() noexcept { ms_quitRequested.store(true); }
    // Gives the tooltip to the root control; null takes it back.
    void SetToolTip(VCtrl::CtrlToolTip* toolTip);
    void DoSetRootSize(const VCtrl::TSize<int>& size);

    // --- Menus.
    void DoAllocateMenus();
    void DoAllocateMenuRequestors();
    // "Window" and "Help" close the bar, whatever was added before them.
    static void MoveWindowAndHelpMenusToTheEnd();
    void SetMenuItemEnabledStatus(const std::string& menu, int command, bool enabled);
    void SetMenuItemTitle(const std::string& menu, int command, const std::string& title);
    void SetMenuStatusForMenusNotSupportedByDialogs(bool enable);
    VCtrl::ApplicationMenuConstructor& GetMenuConstructor() { return m_menus; }
    void OpenPreferences();
    void OpenAbout();
    static void OpenHelp();
    void LogOut();

    FooterPanel* GetFooter() const { return m_footer; }
    Toolbar* GetToolbar() const { return m_toolbar; }
    VCtrl::Ctrl* GetMainPanel() const { return m_mainPanel; }
    InstalledProductsPanel* GetProductsPage() const { return m_productsPage.get(); }
    VCtrl::Ctrl* GetDownloadsPage() const { return m_downloadsPage.get(); }
    BracklinDialog* GetMessageDialog() const { return m_messageDialog.get(); }
    LoginDialog* GetLoginDialog() const { return m_loginDialog.get(); }
    ConnectionDialog* GetConnectionDialog() const { return m_connectionDialog.get(); }
    LocalSystemScanDialog* GetScanDialog() const { return m_scanDialog.get(); }
    SupportRequestDialog* GetSupportDialog() const { return m_supportDialog.get(); }
    SoftwareUpdateDialog* GetUpdateDialog() const { return m_updateDialog.get(); }
    PreferencesDialog* GetPreferencesDialog() const { return m_preferencesDialog.get(); }
    DialogBase* GetDeveloperDialog() const { return m_developerDialog.get(); }
    HistoryDialog* GetHistoryDialog() const { return m_historyDialog.get(); }
    MultipleVersionsDialog* GetVersionsDialog() const { return m_versionsDialog.get(); }
    bool IsRescanPending() const { return m_rescanPending; }
    // Tests shorten the period between looks at the installed products.
    void SetWatchSeconds(double seconds) { m_watchSeconds = seconds; }

    static BracklinWindow* ms_appWindow;
    static std::atomic<bool> ms_quitRequested;

private:
    void CreatePages();
    void CreateDialogs();
    std::vector<DialogBase*> Dialogs() const;
    void UpdateStatus();
    void ShowAlone(DialogBase* dialog);
    // The menus declared with that title and their items' submenus.
    void ForEachMenu(const std::string& title, const std::function<void(VCtrl::VAppMenu&)>& action);
    // Toolbar on top, footer at the bottom, the pages' panel between.
    void LayOut(int width, int height);
    static unsigned CountInstalledProducts();

    FooterPanel* m_footer = nullptr;
    Toolbar* m_toolbar = nullptr;
    VCtrl::Ctrl* m_mainPanel = nullptr;
    VFoundation::VObjectRef<VCtrl::CtrlPanel> m_contentPanel;
    VFoundation::VObjectRef<InstalledProductsPanel> m_productsPage;
    VFoundation::VObjectRef<VCtrl::Ctrl> m_downloadsPage;
    VFoundation::VObjectRef<BracklinDialog> m_messageDialog;
    VFoundation::VObjectRef<LoginDialog> m_loginDialog;
    VFoundation::VObjectRef<ConnectionDialog> m_connectionDialog;
    VFoundation::VObjectRef<LocalSystemScanDialog> m_scanDialog;
    VFoundation::VObjectRef<SupportRequestDialog> m_supportDialog;
    VFoundation::VObjectRef<SoftwareUpdateDialog> m_updateDialog;
    VFoundation::VObjectRef<PreferencesDialog> m_preferencesDialog;
    VFoundation::VObjectRef<DialogBase> m_developerDialog;
    VFoundation::VObjectRef<HistoryDialog> m_historyDialog;
    VFoundation::VObjectRef<MultipleVersionsDialog> m_versionsDialog;
    VCtrl::ApplicationMenuConstructor m_menus;
    VFoundation::VStopWatch m_changeWatch;
    double m_watchSeconds = kWatchSeconds;
    unsigned m_installedCount = 0;
    bool m_rescanPending = false;
    // Files handed over before the downloads page exists.
    std::vector<VFoundation::SString> m_pendingFiles;

    std::unique_ptr<VCtrl::VWindow> m_window;
    VCtrl::CtrlRoot* m_attachedRoot = nullptr;
    VCtrl::CtrlToolTip* m_toolTip = nullptr;
};

// Makes, furnishes and shows the main window; the arguments are not used.
BracklinWindow* GetBracklinWindow(int argc, char** argv);
