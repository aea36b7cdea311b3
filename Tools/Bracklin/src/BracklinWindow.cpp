#include "BracklinWindow.h"

#include "Application.h"
#include "Bracklin.h"
#include "BracklinDialog.h"
#include "CStaticTimer.h"
#include "ConnectionDialog.h"
#include "CtrlEvent.h"
#include "CtrlOptionMenu.h"
#include "CtrlPanel.h"
#include "CtrlRoot.h"
#include "CtrlToolTip.h"
#include "DeveloperDialog.h"
#include "DownloadManager.h"
#include "DownloadsPanel.h"
#include "FooterPanel.h"
#include "GUIHelper.h"
#include "HistoryDialog.h"
#include "InstalledProductsPanel.h"
#include "LocalSystem.h"
#include "LocalSystemScanDialog.h"
#include "LogFile.h"
#include "LoginDialog.h"
#include "MultipleVersionsDialog.h"
#include "Paths.h"
#include "PreferencesDialog.h"
#include "Software.h"
#include "SoftwareUpdateDialog.h"
#include "SoftwareVersion.h"
#include "SupportRequestDialog.h"
#include "Toolbar.h"
#include "UserAccount.h"
#include "VAppMenu.h"
#include "VAppMenuBar.h"
#include "VKeyCodes.h"
#include "VLog.h"
#include "VRegistry.h"
#include "VURL.h"
#include "VWindowAttributes.h"
#include "WebEndpoints.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

using VFoundation::SString;
using VFoundation::VObjectRef;

BracklinWindow* BracklinWindow::ms_appWindow = nullptr;
BracklinWindow::Downloads BracklinWindow::ms_downloads;
std::atomic<bool> BracklinWindow::ms_quitRequested{false};

namespace {

constexpr const char kNoRect[] = "No-Rect";
constexpr const char kAppMenuTitle[] = "Bracklin";
// The language has no text for the menus only this platform adds.
constexpr const char kWindowMenuTitle[] = "Window";
constexpr const char kPackageExtension[] = ".qvfdownload";

// The downloads wait for the connection check and the login to answer.
void HoldDownloads(bool held)
{
    if (Bracklin::Exists())
        if (DownloadManager* manager = Bracklin::GetBracklin()->GetDownloadManager()) manager->SetJobsHeld(held);
}

bool IsOnline()
{
    return Bracklin::Exists() && Bracklin::GetBracklin()->online.load();
}

bool IsLoggedIn()
{
    return Bracklin::Exists() && !Bracklin::GetBracklin()->GetUserAccount()->GetLoginToken().IsEmpty();
}

// Translated; a missing text gives an empty title.
std::string Title(const char* constant)
{
    return GUIHelper::Translate(constant).StdString();
}

VCtrl::VAppMenuRequestorItem Item(std::string title, int command, char key = 0, bool shift = false,
                                  bool option = false)
{
    VCtrl::VAppMenuRequestorItem item;
    item.m_title = std::move(title);
    item.m_commandNumber = command;
    if (key)
    {
        item.m_keyCode = key == ',' ? VCtrl::kKeyComma : VCtrl::KeyCodeFor(key);
        item.m_command = 1;
        item.m_shift = shift ? 1 : 0;
        item.m_option = option ? 1 : 0;
    }
    return item;
}

VCtrl::VAppMenuRequestorItem Separator()
{
    return Item(VCtrl::VAppMenu::kAppMenuSeperator, -1);
}

bool IsPackage(const SString& path)
{
    const std::string& text = path.StdString();
    const size_t length = sizeof(kPackageExtension) - 1;
    return text.size() > length && strcasecmp(text.c_str() + text.size() - length, kPackageExtension) == 0;
}

template <class T>
void Create(VObjectRef<T>& dialog)
{
    if (!dialog) dialog = T::NewTyped();
}

} // namespace

BracklinWindow::BracklinWindow()
{
    m_menus.Initialize();
    m_changeWatch.StartTimer();
    m_installedCount = CountInstalledProducts();
}

BracklinWindow::~BracklinWindow()
{
    StopTimerCallbacks();
    m_menus.Uninitialize();
    for (DialogBase* dialog : Dialogs()) dialog->SetRootPanel(nullptr);
    if (GUIHelper::ms_dialog == m_messageDialog.get()) GUIHelper::ms_dialog = nullptr;
    m_developerDialog = nullptr;
    if (m_window)
    {
        m_window->SetWindowDelegate(nullptr);
        m_window->DestroyVWindow();
    }
}

unsigned BracklinWindow::CountInstalledProducts()
{
    return unsigned(VFoundation::VRegistry::EnumerateRegistryKey(SString(Software::kInstalledProductsKey)).size());
}

VCtrl::CtrlRoot* BracklinWindow::Root() const
{
    if (m_window && m_window->GetRootControl()) return m_window->GetRootControl();
    return m_attachedRoot;
}

VCtrl::TRect<int> BracklinWindow::StoredWindowRect()
{
    VCtrl::TRect<int> rect(0, 0, kWidth, kHeight);
    const SString stored = Bracklin::Settings().ReadStringForKey("WindowSize", kNoRect);
    if (stored != kNoRect) rect.SetWithString(stored);
    rect.x = std::max(rect.x, 0);
    rect.y = std::max(rect.y, 0);
    rect.width = std::max(rect.width, 0);
    rect.height = std::max(rect.height, 0);
    return rect;
}

bool BracklinWindow::Open()
{
    // X makes the window at the size asked whatever its minimum, and without
    // a window manager nothing enlarges it: a stored width of 0 would open a
    // sliver.
    VCtrl::TRect<int> rect = StoredWindowRect();
    rect.width = std::max(rect.width, kMinWidth);
    rect.height = std::max(rect.height, kMinHeight);
    const VCtrl::VWindowAttributes attributes(SString("Bracklin"), VCtrl::VWindowAttributes::kResizableWindow, rect,
                                              0, VCtrl::TSize<int>(kMinWidth, kMinHeight));
    m_window = std::make_unique<VCtrl::VWindow>();
    m_window->SetWindowDelegate(this);
    if (!m_window->InitialiseWindow(attributes, false))
    {
        m_window.reset();
        return false;
    }
    Application::SetAppWindow(m_window->GetWindowHandle());
    m_menus.SetWindow(m_window.get());
    DoAllocateMenus();
    MoveWindowAndHelpMenusToTheEnd();
    m_window->ShowMainMenuBar();
    // The bar is made after the menus: it gets their handler now, or no
    // click or shortcut on it would reach WindowCommand.
    if (VCtrl::VAppMenuBar* bar = m_window->GetMenuBar()) bar->SetMenuHandler(m_menus.GetMenuHandler());
    m_window->CenterWindow();
    m_window->ShowVWindow();
    m_window->MoveToFont();
    StartTimerCallbacks();
    return true;
}

void BracklinWindow::SetToolTip(VCtrl::CtrlToolTip* toolTip)
{
    m_toolTip = toolTip;
    if (VCtrl::CtrlRoot* root = Root()) root->SetToolTip(toolTip);
}

std::vector<DialogBase*> BracklinWindow::Dialogs() const
{
    std::vector<DialogBase*> dialogs;
    for (DialogBase* dialog :
         std::initializer_list<DialogBase*>{m_messageDialog.get(), m_preferencesDialog.get(), m_loginDialog.get(),
                                            m_connectionDialog.get(), m_scanDialog.get(), m_supportDialog.get(),
                                            m_updateDialog.get(), m_developerDialog.get(), m_historyDialog.get(),
                                            m_versionsDialog.get()})
        if (dialog) dialogs.push_back(dialog);
    return dialogs;
}

void BracklinWindow::CreatePages()
{
    if (!m_productsPage) m_productsPage = InstalledProductsPanel::NewTyped();
    if (!m_downloadsPage)
    {
        if (ms_downloads.makePage) m_downloadsPage = ms_downloads.makePage();
        if (!m_downloadsPage) m_downloadsPage = DownloadsPanel::NewTyped();
    }
    for (VCtrl::Ctrl* page : {static_cast<VCtrl::Ctrl*>(m_productsPage.get()), m_downloadsPage.get()})
    {
        if (page->GetParent() || !m_mainPanel) continue;
        page->SetID(0);
        m_mainPanel->AddChild(page);
        page->SetRect(0, 0, m_mainPanel->Width(), m_mainPanel->Height());
        page->SetVisible(false);
        page->SetUserEnableState(false);
    }
}

void BracklinWindow::CreateDialogs()
{
    Create(m_messageDialog);
    Create(m_preferencesDialog);
    Create(m_loginDialog);
    Create(m_connectionDialog);
    Create(m_scanDialog);
    Create(m_supportDialog);
    Create(m_updateDialog);
    if (!m_developerDialog && ms_downloads.makeDeveloperDialog) m_developerDialog = ms_downloads.makeDeveloperDialog();
    if (!m_developerDialog) m_developerDialog = DeveloperDialog::NewTyped();
    Create(m_historyDialog);
    Create(m_versionsDialog);
    VObjectRef<VCtrl::Ctrl> root(Root());
    for (DialogBase* dialog : Dialogs())
    {
        if (dialog->GetRootPanel() == root.get()) continue;
        dialog->SetRootPanel(root);
        // The message dialog's callers listen for themselves.
        if (dialog != m_messageDialog.get()) dialog->AddListener(this, VCtrl::CtrlEvent::GetDefaultEventList());
    }
    GUIHelper::ms_dialog = m_messageDialog.get();
}

void BracklinWindow::WindowOpened(VCtrl::VWindow*)
{
    VCtrl::CtrlRoot* root = Root();
    if (!root) return;
    if (!m_footer)
    {
        // The skin names these classes; their records must exist first.
        FooterPanel::TheClass();
        Toolbar::TheClass();
        if (m_contentPanel) root->RemoveChild(m_contentPanel.get());
        m_contentPanel = VCtrl::CtrlPanel::NewTyped();
        m_contentPanel->InitializeSkinFromXMLDefinitionFileNamed(
            Paths::GetResourcesFolder().CopyWithPathComponentAppended("MainPanel.skin"), false, false, false, false);
        m_contentPanel->SetID(0);
        root->AddChild(m_contentPanel.get());
        m_contentPanel->SetRect(0, 0, root->Width(), root->Height());
        m_contentPanel->Connect(&m_footer, "Footer", 0, nullptr);
        m_contentPanel->Connect(&m_toolbar, "Toolbar", 0, nullptr);
        m_contentPanel->Connect(&m_mainPanel, "MainPanel", 0, nullptr);
        if (m_toolbar) m_toolbar->SetWindowDelegate(this);
        // The skin brings the menus' style.
        if (auto menu = root->GetOptionMenu(true, true, true, {}))
            menu->SetStyle(VCtrl::CtrlStyle::FindStyleWithName(SString("MenuStyle")));
    }
    CreatePages();
    CreateDialogs();
    if (!m_pendingFiles.empty())
    {
        std::vector<SString> files;
        files.swap(m_pendingFiles);
        DoLoadFiles(files);
    }
    if (m_toolTip) root->SetToolTip(m_toolTip);

    OpenLicensePanel();
    RemoveAnyVisibleDialog();
    SetMenuStatusForMenusNotSupportedByDialogs(false);
    HoldDownloads(true);
    m_connectionDialog->ShowDialog();

    LayOut(root->Width(), root->Height());
    root->Invalidate();
    m_changeWatch.RestartTimer();
}

bool BracklinWindow::WindowClosed(VCtrl::VWindow*)
{
    for (DialogBase* dialog : Dialogs()) dialog->SetRootPanel(nullptr);
    if (m_window) m_window->HideVWindow();
    StopTimerCallbacks();
    VFoundation::ApplicationRunLoop::EndEventLoop();
    return true;
}

void BracklinWindow::WindowSized(const VCtrl::TSize<int>& size, VCtrl::VWindow*)
{
    DoSetRootSize(size);
    Bracklin::Settings().WriteStringForKey(
        "WindowSize", SString(VCtrl::TRect<int>(0, 0, size.width, size.height).GetAsString().StdString()));
}

void BracklinWindow::WindowMaximised(VCtrl::VWindow*)
{
    if (m_window) DoSetRootSize(m_window->GetContentSize());
}

void BracklinWindow::LayOut(int width, int height)
{
    if (m_contentPanel) m_contentPanel->SetRect(0, 0, width, height);
    const int top = m_toolbar ? m_toolbar->Height() : 0;
    const int bottom = m_footer ? m_footer->Height() : 0;
    if (m_toolbar) m_toolbar->SetRect(0, 0, width, top);
    if (m_footer) m_footer->SetRect(0, std::max(top, height - bottom), width, bottom);
    if (!m_mainPanel) return;
    m_mainPanel->SetRect(0, top, width, std::max(0, height - top - bottom));
    for (VCtrl::Ctrl* page : {static_cast<VCtrl::Ctrl*>(m_productsPage.get()), m_downloadsPage.get()})
        if (page) page->SetRect(0, 0, m_mainPanel->Width(), m_mainPanel->Height());
}

void BracklinWindow::DoSetRootSize(const VCtrl::TSize<int>& size)
{
    if (VCtrl::CtrlRoot* root = Root())
    {
        root->SetRect(0, 0, size.width, size.height);
        LayOut(size.width, size.height);
        root->Invalidate();
    }
    // The preferences dialog too: it would otherwise stay where the old size put it.
    for (DialogBase* dialog : Dialogs()) dialog->RootSizeChanged();
}

void BracklinWindow::ATC_Tick()
{
    if (ms_quitRequested.exchange(false))
    {
        Quit();
        return;
    }
    if (Bracklin::Exists()) Bracklin::GetBracklin()->GetLogFile()->FlushLogFile();
    if (m_changeWatch.IsRunning() && m_changeWatch.GetElapsedTime() > m_watchSeconds)
    {
        m_changeWatch.StopTimer();
        const unsigned count = CountInstalledProducts();
        if (count == m_installedCount)
            m_changeWatch.RestartTimer();
        else
        {
            m_installedCount = count;
            m_rescanPending = true;
        }
    }
    VCtrl::CtrlRoot* root = Root();
    if (m_rescanPending && root && !root->GetChildWithName(SString("DialogPanelBacking"), true))
    {
        m_rescanPending = false;
        ScanSystem();
        m_changeWatch.RestartTimer();
    }
}

void BracklinWindow::UpdateStatus()
{
    if (m_footer) m_footer->UpdateStatus();
    if (m_toolbar) m_toolbar->UpdateStatus();
}

void BracklinWindow::HandleControlEvent(const VCtrl::CtrlEvent& event)
{
    if (event.GetEventID() != VCtrl::CtrlEvent::eValueChanged) return;
    const VCtrl::Ctrl* sender = event.GetSender();
    if (!sender) return;
    if (sender == m_connectionDialog.get())
    {
        UpdateStatus();
        if (IsOnline() && event.GetUserValue().ValueAsInt() < 0)
        {
            RemoveAnyVisibleDialog();
            SetMenuStatusForMenusNotSupportedByDialogs(false);
            if (m_loginDialog) m_loginDialog->ShowDialog();
            else HoldDownloads(false);
        }
        else
        {
            HoldDownloads(false);
            ScanSystem();
        }
    }
    else if (sender == m_messageDialog.get())
    {
        m_messageDialog->HideDialog();
        SetMenuStatusForMenusNotSupportedByDialogs(true);
    }
    else if (sender == m_loginDialog.get())
    {
        HoldDownloads(false);
        UpdateStatus();
        ScanSystem();
    }
    else if (sender == m_scanDialog.get())
    {
        if (m_productsPage) m_productsPage->UpdateSoftware();
        OpenLicensePanel();
    }
    else if (sender == m_supportDialog.get() || sender == m_versionsDialog.get())
        ScanSystem();
    else if (sender == m_preferencesDialog.get() || sender == m_developerDialog.get())
        OpenLicensePanel();
    else if (sender == m_updateDialog.get())
    {
        if (event.GetUserValue().ValueAsInt() == 1)
            OpenDownloadsPanel();
        else
            SetMenuStatusForMenusNotSupportedByDialogs(true);
    }
    else if (sender == m_historyDialog.get())
    {
        if (IsOnline())
            OpenDownloadsPanel();
        else
            OpenLicensePanel();
    }
}

void BracklinWindow::OpenLicensePanel()
{
    SetMenuStatusForMenusNotSupportedByDialogs(true);
    if (m_productsPage)
    {
        m_productsPage->UpdateSoftware();
        m_productsPage->UpdateTables();
        m_productsPage->SetVisible(true);
        m_productsPage->SetUserEnableState(true);
    }
    if (m_downloadsPage)
    {
        m_downloadsPage->SetVisible(false);
        m_downloadsPage->SetUserEnableState(false);
    }
    if (m_toolbar) m_toolbar->ShowTab(SString("License"));
    if (m_footer) m_footer->UpdateView(false);
    if (VCtrl::CtrlRoot* root = Root()) root->Invalidate();
}

void BracklinWindow::OpenDownloadsPanel()
{
    SetMenuStatusForMenusNotSupportedByDialogs(true);
    if (m_productsPage)
    {
        m_productsPage->SetVisible(false);
        m_productsPage->SetUserEnableState(false);
    }
    if (m_downloadsPage)
    {
        m_downloadsPage->SetVisible(true);
        m_downloadsPage->SetUserEnableState(true);
    }
    if (m_toolbar) m_toolbar->ShowTab(SString("Download"));
    if (m_footer) m_footer->UpdateView(true);
    if (VCtrl::CtrlRoot* root = Root()) root->Invalidate();
}

void BracklinWindow::RemoveAnyVisibleDialog()
{
    VCtrl::CtrlRoot* root = Root();
    if (!root) return;
    std::vector<VObjectRef<VCtrl::Ctrl>> dialogs;
    root->GetChildrenWithClass(DialogBase::TheClass(), dialogs, true);
    for (const auto& dialog : dialogs) static_cast<DialogBase*>(dialog.get())->HideDialog();
}

void BracklinWindow::ShowAlone(DialogBase* dialog)
{
    RemoveAnyVisibleDialog();
    SetMenuStatusForMenusNotSupportedByDialogs(false);
    if (dialog) dialog->ShowDialog();
}

void BracklinWindow::ScanSystem()
{
    if (!m_scanDialog || m_scanDialog->RootCtrlInterface()) return;
    ShowAlone(m_scanDialog.get());
}

void BracklinWindow::ShowMultipleVersionsDialog()
{
    RemoveAnyVisibleDialog();
    SetMenuStatusForMenusNotSupportedByDialogs(false);
    if (!m_versionsDialog || !Bracklin::Exists()) return;
    std::vector<MultipleVersionsDialog::ConflictingVersion> rows =
        MultipleVersionsDialog::RowsFor(Bracklin::GetBracklin()->GetLocalSystem()->GetSoftware());
    m_versionsDialog->SetConflictingVersions(rows);
    m_versionsDialog->ShowDialog();
}

void BracklinWindow::DoLoadFile(const SString& path)
{
    DoLoadFiles({path});
}

void BracklinWindow::DoLoadFiles(const std::vector<SString>& paths)
{
    if (!m_downloadsPage)
    {
        m_pendingFiles.insert(m_pendingFiles.end(), paths.begin(), paths.end());
        return;
    }
    if (ms_downloads.openFiles) ms_downloads.openFiles(*m_downloadsPage, paths);
    else if (auto* page = dynamic_cast<DownloadsPanel*>(m_downloadsPage.get())) page->OpenDownloadFiles(paths);
}

bool BracklinWindow::OpenFiles(const std::vector<SString>& paths)
{
    if (paths.empty() || !std::all_of(paths.begin(), paths.end(), IsPackage)) return false;
    if (paths.size() == 1)
        DoLoadFile(paths.front());
    else
        DoLoadFiles(paths);
    return true;
}

void BracklinWindow::Shutdown()
{
    m_pendingFiles.clear();
    if (!m_downloadsPage) return;
    if (VCtrl::Ctrl* parent = m_downloadsPage->GetParent()) parent->RemoveChild(m_downloadsPage.get());
    m_downloadsPage = nullptr;
}

void BracklinWindow::Quit()
{
    VCtrl::CStaticTimer::Pause();
    StopTimerCallbacks();
    Shutdown();
    Bracklin::Uninitialize();
    VFoundation::ApplicationRunLoop::EndEventLoop();
}

// --- Menus and commands.

void BracklinWindow::DoAllocateMenuRequestors()
{
    VCtrl::VAppMenuRequestorList& menus = m_menus.GetRequestors();
    menus.clear();
    // X has no application menu of the system's: it is one of the bar.
    menus.push_back({{Item(Title("About Bracklin"), kAboutCommand), Separator(),
                      Item("Preferences...", kPreferencesCommand, ','), Separator(),
                      Item("Quit Bracklin", kQuitCommand, 'q')},
                     kAppMenuTitle});
    menus.push_back({{Item(Title("Scan System..."), kScanCommand), Separator(),
                      Item(Title("Open Download Ticket"), kOpenPackageCommand, 'o'),
                      Item(Title("Check For Software Updates"), kUpdatesCommand, 'u')},
                     Title("Products")});
    menus.push_back(
        {{Item(Title("Log In"), kLogInCommand), Item(Title("Log Out"), kLogOutCommand)}, Title("User")});
    VCtrl::VAppMenuRequestor view{{Item(Title("Licenses"), kProductsCommand, 'l'),
                                   Item(Title("Downloads"), kDownloadsCommand, 'd'), Separator(),
                                   Item(Title("Download History"), kHistoryCommand, 'j')},
                                  Title("View")};
    const SString developer = Bracklin::Settings().ReadStringForKey("DeveloperMode", "false");
    if (developer == "true" || developer == "True")
    {
        view.m_items.push_back(Separator());
        view.m_items.push_back(Item("Developer console", kDeveloperCommand, 'd', true, true));
    }
    menus.push_back(std::move(view));
    menus.push_back({{Item("Close Window", kCloseCommand, 'w')}, kWindowMenuTitle});
    menus.push_back({{Item("Bracklin Help", kHelpCommand), Item(Title("Support Request"), kSupportCommand)},
                     Title("Help")});
}

void BracklinWindow::MoveWindowAndHelpMenusToTheEnd()
{
    VCtrl::VAppMenu::Menu& bar = VCtrl::VAppMenu::MainMenu();
    const std::vector<std::string> titles = {kWindowMenuTitle, Title("Help")};
    for (const std::string& title : titles)
    {
        if (VCtrl::VAppMenu::Item* item = title.empty() ? nullptr : bar.FindItemWithTitle(title))
        {
            VCtrl::VAppMenu::Item moved = *item;
            bar.RemoveItemWithTitle(moved.m_title);
            bar.m_items.push_back(std::move(moved));
        }
    }
}

void BracklinWindow::DoAllocateMenus()
{
    if (m_menus.GetApplicationMenu()) return;
    DoAllocateMenuRequestors();
    VCtrl::VAppMenu::ConstructApplicationMenu(m_menus);
    for (auto& requestor : m_menus.GetRequestors())
        if (requestor.m_hostMenu && requestor.m_hostMenu->GetHostMenu())
            requestor.m_hostMenu->GetHostMenu()->m_autoenablesItems = false;
    VCtrl::VAppMenu::MainMenu().m_autoenablesItems = false;
}

void BracklinWindow::ForEachMenu(const std::string& title, const std::function<void(VCtrl::VAppMenu&)>& action)
{
    for (auto& requestor : m_menus.GetRequestors())
    {
        if (requestor.m_title != title || !requestor.m_hostMenu) continue;
        action(*requestor.m_hostMenu);
        for (auto& item : requestor.m_items)
            if (item.m_hostSubMenu) action(*item.m_hostSubMenu);
    }
}

void BracklinWindow::SetMenuItemEnabledStatus(const std::string& menu, int command, bool enabled)
{
    ForEachMenu(menu, [&](VCtrl::VAppMenu& host) { host.SetItemEnabled(command, enabled); });
}

void BracklinWindow::SetMenuItemTitle(const std::string& menu, int command, const std::string& title)
{
    ForEachMenu(menu, [&](VCtrl::VAppMenu& host) { host.SetItemTitle(command, title); });
}

void BracklinWindow::SetMenuStatusForMenusNotSupportedByDialogs(bool enable)
{
    const bool online = IsOnline();
    const bool signedIn = online && IsLoggedIn();
    SetMenuItemEnabledStatus(kAppMenuTitle, kPreferencesCommand, enable);
    SetMenuItemEnabledStatus(kAppMenuTitle, kAboutCommand, enable);
    const std::string products = Title("Products");
    SetMenuItemEnabledStatus(products, kScanCommand, enable);
    SetMenuItemEnabledStatus(products, kOpenPackageCommand, enable && online);
    SetMenuItemEnabledStatus(products, kUpdatesCommand, enable && signedIn);
    const std::string view = Title("View");
    SetMenuItemEnabledStatus(view, kProductsCommand, enable);
    SetMenuItemEnabledStatus(view, kDownloadsCommand, enable && online);
    SetMenuItemEnabledStatus(view, kHistoryCommand, enable);
    const std::string user = Title("User");
    SetMenuItemEnabledStatus(user, kLogInCommand, enable && !signedIn);
    SetMenuItemEnabledStatus(user, kLogOutCommand, enable && signedIn);
    if (m_toolbar) m_toolbar->SetButtonEnablement(true);
}

void BracklinWindow::WindowCommand(int command, VCtrl::VWindow* window)
{
    switch (command)
    {
    case kPreferencesCommand:
        OpenPreferences();
        break;
    case kAboutCommand:
        OpenAbout();
        break;
    case kHelpCommand:
        OpenHelp();
        break;
    case kProductsCommand:
        OpenLicensePanel();
        break;
    case kDeveloperCommand:
        ShowAlone(m_developerDialog.get());
        break;
    case kDownloadsCommand:
        OpenDownloadsPanel();
        break;
    case kHistoryCommand:
        OpenDownloadsPanel();
        // At most one dialog shows.
        RemoveAnyVisibleDialog();
        SetMenuStatusForMenusNotSupportedByDialogs(false);
        if (m_historyDialog) m_historyDialog->ShowDialog();
        break;
    case kCloseCommand:
        WindowClosed(window);
        return;
    case kUpdatesCommand:
        ShowAlone(IsOnline() ? m_updateDialog.get() : nullptr);
        break;
    case kScanCommand:
        ScanSystem();
        break;
    case kSupportCommand:
        ShowAlone(nullptr);
        if (m_supportDialog) m_supportDialog->ShowDialog(VFoundation::VString(), VFoundation::VString());
        break;
    case kOpenPackageCommand:
        OpenDownloadsPanel();
        if (m_downloadsPage && ms_downloads.chooseFile) ms_downloads.chooseFile(*m_downloadsPage);
        else if (auto* page = dynamic_cast<DownloadsPanel*>(m_downloadsPage.get())) page->OpenDownloadFile();
        break;
    case kLogInCommand:
        ShowAlone(nullptr);
        if (IsOnline())
        {
            if (m_loginDialog) m_loginDialog->ClearEntriesAndShowDialog();
        }
        else if (m_connectionDialog)
            m_connectionDialog->ShowDialog();
        break;
    case kLogOutCommand:
        LogOut();
        break;
    case kQuitCommand:
        Quit();
        return;
    default:
        break;
    }
    if (VCtrl::CtrlRoot* root = Root()) root->Invalidate();
}

void BracklinWindow::OpenPreferences()
{
    ShowAlone(m_preferencesDialog.get());
}

void BracklinWindow::OpenAbout()
{
    RemoveAnyVisibleDialog();
    SetMenuStatusForMenusNotSupportedByDialogs(false);
    if (!m_messageDialog) return;
    SoftwareVersion version;
    version.GetSoftwareVersionAtPath(Application::GetApplicationPath());
    char text[4096];
    std::snprintf(text, sizeof text, " ~Bracklin~%s~Version %s~Made by Vendrasil", "64 bit",
                  version.GetVersionAsString().StdString().c_str());
    m_messageDialog->Initialize(kAboutDialogId, VFoundation::VString("About"), VFoundation::VString(text), this,
                                GUIHelper::Translate("Done"), VFoundation::VString(), VFoundation::VString());
    m_messageDialog->SetContentLabelsStyle(BracklinDialog::GetDefaultContentLabelsStyleFor(true, true));
    m_messageDialog->ShowDialog();
}

void BracklinWindow::OpenHelp()
{
    VInternet::VURL::OpenURL(kSupportURL);
}

void BracklinWindow::LogOut()
{
    if (Bracklin::Exists()) Bracklin::GetBracklin()->GetUserAccount()->SetLoginToken(SString());
    Bracklin::Settings().WriteStringForKey("AutoLogin", "False");
    UpdateStatus();
    const bool remember = Bracklin::Settings().ReadStringForKey("RememberMe", "True") == "True";
    RemoveAnyVisibleDialog();
    SetMenuStatusForMenusNotSupportedByDialogs(false);
    if (!m_loginDialog) return;
    if (remember)
        m_loginDialog->ShowDialog();
    else
        m_loginDialog->ClearEntriesAndShowDialog();
}

BracklinWindow* GetBracklinWindow(int, char**)
{
    auto* window = new BracklinWindow();
    if (!window->Open()) VFoundation::VLog::Trace("%s", "Bracklin: no display for the main window\n");
    return window;
}
