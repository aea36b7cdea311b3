// The main window over an off-screen root with the real dialogs and pages:
// what follows each dialog's end, the menus' enabled states, the commands,
// the stored size, the watch on installed products and opened files.

#include "PanelsFixture.h"

#include "GoldenImage.h"
#include "SkinLint.h"

#include "BracklinDialog.h"
#include "CStaticTimer.h"
#include "CtrlOptionMenu.h"
#include "ConnectionDialog.h"
#include "CtrlEvent.h"
#include "DownloadManager.h"
#include "FooterPanel.h"
#include "HistoryDialog.h"
#include "InstalledProductsPanel.h"
#include "LocalSystemScanDialog.h"
#include "LoginDialog.h"
#include "LoginJob.h"
#include "LoopbackServer.h"
#include "MultipleVersionsDialog.h"
#include "PreferencesDialog.h"
#include "SoftwareUpdateDialog.h"
#include "SupportRequestDialog.h"
#include "Toolbar.h"
#include "UserAccount.h"
#include "VAppMenu.h"
#include "VURL.h"
#include "WebEndpoints.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

using VFoundation::SString;

namespace BracklinTest {
namespace {

// An overlay dialog of an empty skin, standing for the developer dialog.
class BareDialog : public DialogBase
{
public:
    // The size is set here because the empty LoadSkin below supplies nothing to size the panel
    // from.
    BareDialog() { SetPanelSize(300, 120); }
    void LoadSkin() override {}
};

// Fixture for the tests below. A test calls Open, usually Settle to drop the connection check,
// then drives the window through WindowCommand or Finish and reads the outcome back with
// ShownDialog, Page and Enabled. The connection flag and the login are set directly on the
// application object, not through the window.
class MainWindow : public PanelTest
{
protected:
    // The main menu, the preferences and the ms_downloads hooks live outside the window object, so
    // a value left by an earlier test would leak into this one. The hooks have to be in place
    // before Open builds the content, since the developer dialog comes from one of them.
    void SetUp() override
    {
        PanelTest::SetUp();
        VCtrl::VAppMenu::ResetMainMenu();
        Bracklin::Settings().DeletePreferenceValue("WindowSize");
        Bracklin::Settings().DeletePreferenceValue("DeveloperMode");
        Bracklin::Settings().DeletePreferenceValue("RememberMe");
        BracklinWindow::ms_downloads.makeDeveloperDialog = [] {
            return VFoundation::VObjectRef<DialogBase>(new BareDialog());
        };
        // Records the paths instead of opening anything, in the order they arrive. The lambda
        // captures this fixture while ms_downloads is static, which is why TearDown has to empty
        // the hooks.
        BracklinWindow::ms_downloads.openFiles = [this](VCtrl::Ctrl&, const std::vector<SString>& paths) {
            for (const SString& path : paths) m_handed.push_back(path.StdString());
        };
    }
    void TearDown() override
    {
        // The window goes first, while the root it is attached to and whatever PanelTest set up
        // still exist. Left to the member's own destructor, it would outlive PanelTest::TearDown.
        m_window.reset();
        BracklinWindow::ms_downloads = {};
        // The opener is set through a static call, and one test points it at a script in its own
        // home folder, so the setting must not outlast the test.
        VInternet::VURL::SetOpenerProgram(std::string());
        VCtrl::VAppMenu::ResetMainMenu();
        PanelTest::TearDown();
    }

    // The window's content built, the connection check showing.
    BracklinWindow& Open()
    {
        // On a second call the new window is constructed before the assignment destroys the old
        // one. A test that needs the old window gone first has to reset m_window itself, as
        // GoldenWindow does.
        m_window = std::make_unique<BracklinWindow>();
        m_window->AttachRoot(m_root.get());
        // Enabled looks items up in the host menus, so these are allocated here along with the
        // content.
        m_window->DoAllocateMenus();
        m_window->WindowOpened(nullptr);
        return *m_window;
    }
    // Every dialog gone from the root, none of them telling anyone.
    void Settle()
    {
        // Hiding without notification keeps the dialogs' usual follow-ups from running, so no next
        // dialog or page opens. The ticks give the hiding time to finish, because ShownDialog
        // counts a dialog as long as the root is its parent.
        m_window->RemoveAnyVisibleDialog();
        Ticks(15);
    }
    // Only the flag changes and nobody is told. Menus, footer and toolbar keep their old state
    // until something makes them update, so set this before the call under test.
    static void SetOnline(bool online) { Bracklin::GetBracklin()->online = online; }
    // Signed in by the login job the dialog runs, at a loopback service that
    // grants the login (and nothing after it); signed out as log-out leaves it.
    void SetSignedIn(bool in)
    {
        UserAccount* account = Bracklin::GetBracklin()->GetUserAccount();
        if (!in)
        {
            // Only the token is cleared; the service address and the loopback server of an earlier
            // login stay as they were.
            account->SetLoginToken(SString());
            return;
        }
        // Each login gets a new server with its own two replies: the first grants the token, the
        // second answers a further request with 404. The server is a member so that it outlives
        // this call, as the account keeps being pointed at its address.
        m_service = std::make_unique<TestTools::LoopbackServer>();
        m_service->AddReply({200, "token-1"});
        m_service->AddReply({404, ""});
        // A failed ASSERT returns from this helper only. The calling test carries on, so its later
        // expectations may fail as well.
        ASSERT_TRUE(account->SetServiceAddress(SString(m_service->URL("/").c_str())));
        auto job = LoginJob::NewTyped();
        job->Initialize(SString(kUserName), SString("pw"), false);
        // The job is run by a direct call, so its result can be read on the next line without
        // waiting.
        job->DoJob();
        ASSERT_EQ(job->GetResult(), UserAccount::kLoggedIn);
    }
    static constexpr const char kUserName[] = "ann.lee";
    void Finish(VCtrl::Ctrl* sender, int result)
    {
        // Hands the window the event that a finished dialog would send, with the result as its
        // user value. The dialog itself is not involved, so it need not be showing. NotifyAndHide
        // is the way to test the dialog's own part.
        VCtrl::CtrlEvent event(sender, VCtrl::CtrlEvent::eValueChanged);
        event.GetUserValue() = VFoundation::SValue(result);
        m_window->HandleControlEvent(event);
    }
    // Showing means being a direct child of the root. The null check lets a getter without a
    // dialog count as not showing.
    bool Showing(VCtrl::Ctrl* dialog) const { return dialog && dialog->GetParent() == m_root.get(); }
    // The one dialog on the root, "" for none, "many" for more.
    std::string ShownDialog() const
    {
        // A dialog missing from this table would go unnoticed, and ShownDialog would report ""
        // while it shows, so a new dialog of the window needs a row here.
        const std::pair<VCtrl::Ctrl*, const char*> dialogs[] = {
            {m_window->GetMessageDialog(), "message"},  {m_window->GetPreferencesDialog(), "preferences"},
            {m_window->GetLoginDialog(), "login"},      {m_window->GetConnectionDialog(), "connection"},
            {m_window->GetScanDialog(), "scan"},        {m_window->GetSupportDialog(), "support"},
            {m_window->GetUpdateDialog(), "update"},    {m_window->GetDeveloperDialog(), "developer"},
            {m_window->GetHistoryDialog(), "history"},  {m_window->GetVersionsDialog(), "versions"}};
        // The first dialog found gives its name and a further one turns it into "many". With
        // preferences and login both up, the text goes from "" to "preferences" to "many".
        std::string shown;
        for (const auto& [dialog, name] : dialogs)
            if (Showing(dialog)) shown = shown.empty() ? name : "many";
        return shown;
    }
    std::string Page() const
    {
        // Exactly one page must be visible to be named. Both visible or both hidden gives "mixed",
        // which no row expects.
        const bool products = m_window->GetProductsPage()->IsVisible();
        const bool downloads = m_window->GetDownloadsPage()->IsVisible();
        return products && !downloads ? "products" : downloads && !products ? "downloads" : "mixed";
    }
    // The enabled mark of a menu's item, by the menu's declared title.
    bool Enabled(const char* menu, int command)
    {
        // A title may be held translated or as declared, so either form matches. The search goes
        // on past a menu that lacks the item. If nothing is found the test fails explicitly,
        // because the returned false alone would satisfy an EXPECT_FALSE.
        for (auto& requestor : m_window->GetMenuConstructor().GetRequestors())
            if (requestor.m_title == GUIHelper::Translate(menu).StdString() || requestor.m_title == menu)
                if (auto* item = requestor.m_hostMenu->GetHostMenu()->FindItemWithTag(command)) return item->m_enabled;
        ADD_FAILURE() << "no item " << command << " in " << menu;
        return false;
    }

    // Owned here, while the root it is attached to belongs to the base fixture. Empty until Open
    // or the test itself builds a window.
    std::unique_ptr<BracklinWindow> m_window;
    // Paths received by the openFiles hook. They accumulate over a test, so a loop over cases has
    // to clear them.
    std::vector<std::string> m_handed;
    std::unique_ptr<TestTools::LoopbackServer> m_service;
};

TEST_F(MainWindow, OpeningBuildsTheContentAndStartsTheConnectionCheck)
{
    BracklinWindow& window = Open();
    // Fatal on purpose, since the layout checks below dereference all three.
    ASSERT_TRUE(window.GetFooter() && window.GetToolbar() && window.GetMainPanel());
    EXPECT_EQ(ShownDialog(), "connection");
    EXPECT_EQ(Page(), "products");
    // GUIHelper reaches the message dialog through this static pointer, so it must refer to this
    // window's dialog once the content is built.
    EXPECT_EQ(GUIHelper::ms_dialog, window.GetMessageDialog());
    // The pages fill the space between the toolbar and the footer.
    const VCtrl::Ctrl& main = *window.GetMainPanel();
    EXPECT_EQ(main.Y(), window.GetToolbar()->Height());
    EXPECT_EQ(main.Y() + main.Height(), window.GetFooter()->Y());
    EXPECT_EQ(window.GetFooter()->Y() + window.GetFooter()->Height(), kRootHeight);
    EXPECT_EQ(window.GetProductsPage()->Width(), kRootWidth);
    // While the check shows, the menus are off.
    EXPECT_FALSE(Enabled("Products", BracklinWindow::kScanCommand));

    // Shown again: the same content and dialogs, and the check once more.
    VCtrl::Ctrl* footer = window.GetFooter();
    LoginDialog* login = window.GetLoginDialog();
    Settle();
    window.WindowOpened(nullptr);
    EXPECT_EQ(window.GetFooter(), footer);
    EXPECT_EQ(window.GetLoginDialog(), login);
    EXPECT_EQ(ShownDialog(), "connection");
}

// The window's menus read at 4.5:1 or better: the rows on the fill and the
// highlighted row on the accent.
TEST_F(MainWindow, TheMenusRowsReadOnTheirFillAndOnTheHighlight)
{
    Open();
    VFoundation::VObjectRef<VCtrl::CtrlOptionMenu> menu = m_root->GetOptionMenu(true, false, false, {});
    ASSERT_TRUE(menu);
    // Relative luminance as WCAG defines it: each channel is scaled to 0..1, made linear, then
    // weighted. The weights add up to 1, so white gives 1 and black gives 0.
    const auto luminance = [](const VCtrl::SColour& c) {
        const auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.iRed()) + 0.7152 * channel(c.iGreen()) + 0.0722 * channel(c.iBlue());
    };
    // The lighter colour goes on top, so the argument order does not matter. White against black
    // gives 1.05 / 0.05 = 21, and two equal colours give 1.
    const auto contrast = [&](const VCtrl::SColour& a, const VCtrl::SColour& b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    // If the style names no fill, opaque white is assumed for the comparison.
    const VCtrl::SColour fill =
        VCtrl::CtrlStyle::GetColour(menu.get(), VCtrl::CtrlStyle::colFill, VCtrl::SColour(255, 255, 255, 255));
    // The first argument selects the highlighted row's text colour, which is why this line is
    // measured against the fill and the next one against the highlight colour.
    EXPECT_GE(contrast(menu->GetTextColour(false, true), fill), 4.5);
    EXPECT_GE(contrast(menu->GetTextColour(true, true), menu->GetHighlightColour()), 4.5);
}

TEST_F(MainWindow, EachFinishedDialogLeadsWhereItsSenderSays)
{
    // One finished dialog and the state it must lead to. The connection is part of the input
    // because the same sender and result can lead elsewhere: connection with -1 goes to the login
    // when online but to the scan when offline, and history with -1 leaves the downloads page only
    // when offline.
    struct Row
    {
        const char* sender;
        int result;
        bool online;
        const char* dialog; // shown afterwards
        const char* page;   // shown afterwards
        bool menus;         // enabled afterwards
    };
    // The footer and toolbar hear of the connection and the login; the
    // toolbar then returns to the products page.
    const Row rows[] = {
        {"connection", -1, true, "login", "products", false},
        {"connection", 1, true, "scan", "products", false},
        {"connection", -1, false, "scan", "products", false},
        {"message", 0, false, "", "downloads", true},
        {"login", 0, true, "scan", "products", false},
        {"login", -1, false, "scan", "products", false},
        {"scan", -1, false, "", "products", true},
        {"support", 0, true, "scan", "downloads", false},
        {"preferences", -1, false, "", "products", true},
        {"update", 1, true, "", "downloads", true},
        {"update", 0, true, "", "downloads", true},
        {"developer", -1, false, "", "products", true},
        {"history", -1, true, "", "downloads", true},
        {"history", -1, false, "", "products", true},
        {"versions", 0, false, "scan", "downloads", false},
    };
    BracklinWindow& window = Open();
    // Filled after Open, because the getters return the dialogs that opening the content creates.
    const std::map<std::string, VCtrl::Ctrl*> senders = {
        {"connection", window.GetConnectionDialog()}, {"message", window.GetMessageDialog()},
        {"login", window.GetLoginDialog()},           {"scan", window.GetScanDialog()},
        {"support", window.GetSupportDialog()},       {"preferences", window.GetPreferencesDialog()},
        {"update", window.GetUpdateDialog()},         {"developer", window.GetDeveloperDialog()},
        {"history", window.GetHistoryDialog()},       {"versions", window.GetVersionsDialog()}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.sender) + " " + std::to_string(row.result) + (row.online ? " online" : ""));
        Settle();
        SetOnline(false);
        // Each row starts from the downloads page with the menus off. A row that ends on the
        // products page or with the menus on therefore proves that the event did it, not the row
        // before.
        window.OpenDownloadsPanel();
        window.SetMenuStatusForMenusNotSupportedByDialogs(false);
        // The row's connection state is set last, just before the event, so that the preparation
        // above runs offline for each row.
        SetOnline(row.online);
        Finish(senders.at(row.sender), row.result);
        EXPECT_EQ(ShownDialog(), row.dialog);
        EXPECT_EQ(Page(), row.page);
        EXPECT_EQ(Enabled("Products", BracklinWindow::kScanCommand), row.menus);
    }
    // A sender the window does not know changes nothing.
    Settle();
    window.OpenDownloadsPanel();
    // The footer is a control of the window but not one of its dialogs, so it serves as the
    // unknown sender.
    Finish(window.GetFooter(), -1);
    EXPECT_EQ(ShownDialog(), "");
    EXPECT_EQ(Page(), "downloads");
}

TEST_F(MainWindow, DownloadsWaitForTheConnectionCheckAndTheLogin)
{
    DownloadManager& downloads = *Bracklin::GetBracklin()->GetDownloadManager();
    // Jobs are held from the start of the connection check until it is known whether a login
    // follows. In the first row the check ends online with -1, the login dialog appears and the
    // hold stays until that dialog ends. In the other two no login follows, so the check's end
    // releases the jobs.
    struct Row
    {
        bool online;
        int connection;   // the check's result
        bool login;       // the login dialog ends afterwards
        bool heldAfterCheck;
    };
    const Row rows[] = {
        {true, -1, true, true},   // online, the login follows
        {true, 1, false, false},  // online without a login
        {false, -1, false, false}, // working offline
    };
    BracklinWindow& window = Open();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.online) + " " + std::to_string(row.connection));
        Settle();
        // Opening the window again restarts the check and with it the hold, which the previous row
        // had released.
        window.WindowOpened(nullptr);
        EXPECT_TRUE(downloads.AreJobsHeld()) << "while the check runs";
        SetOnline(row.online);
        Finish(window.GetConnectionDialog(), row.connection);
        EXPECT_EQ(downloads.AreJobsHeld(), row.heldAfterCheck);
        // Rows without a login are finished here, as their jobs were already released by the
        // check.
        if (!row.login) continue;
        EXPECT_TRUE(Showing(window.GetLoginDialog()));
        Finish(window.GetLoginDialog(), 0);
        EXPECT_FALSE(downloads.AreJobsHeld()) << "the login answered";
    }
}

TEST_F(MainWindow, DialogsHiddenWithoutNotificationRouteNothing)
{
    BracklinWindow& window = Open();
    Settle();
    window.OpenDownloadsPanel();
    // The command goes through the window, and the ticks after it let the dialog finish appearing
    // before it is hidden again.
    window.WindowCommand(BracklinWindow::kPreferencesCommand, nullptr);
    Ticks(15);
    ASSERT_EQ(ShownDialog(), "preferences");
    // Hidden without notification: the preferences' end would open the products page.
    window.RemoveAnyVisibleDialog();
    Ticks(15);
    EXPECT_EQ(ShownDialog(), "");
    EXPECT_EQ(Page(), "downloads");
    // The real end of the same dialog does.
    window.WindowCommand(BracklinWindow::kPreferencesCommand, nullptr);
    Ticks(15);
    // Unlike Finish, this makes the dialog itself send its result and hide, so the whole path from
    // the dialog to the window's handler is covered.
    window.GetPreferencesDialog()->NotifyAndHide(-1);
    Ticks(15);
    EXPECT_EQ(ShownDialog(), "");
    EXPECT_EQ(Page(), "products");
}

TEST_F(MainWindow, MenusFollowTheConnectionAndTheLogin)
{
    BracklinWindow& window = Open();
    struct Row
    {
        bool online, signedIn, enable;
        // Expected marks. While menus are enabled, ticket and downloads need the connection,
        // updates and logOut need the connection and a login, logIn is the reverse of logOut, and
        // scan needs neither. With enable false all six are off, as the last row shows.
        bool ticket, updates, downloads, logIn, logOut, scan;
    };
    const Row rows[] = {
        {false, false, true, false, false, false, true, false, true},
        {true, false, true, true, false, true, true, false, true},
        {true, true, true, true, true, true, false, true, true},
        // A token left from an earlier session counts for nothing offline.
        {false, true, true, false, false, false, true, false, true},
        {true, true, false, false, false, false, false, false, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.online) + std::to_string(row.signedIn) + std::to_string(row.enable));
        SetOnline(row.online);
        // Connection and login must both be in place before the next call, which works the marks
        // out from the state it finds at that moment.
        SetSignedIn(row.signedIn);
        window.SetMenuStatusForMenusNotSupportedByDialogs(row.enable);
        EXPECT_EQ(Enabled("Products", BracklinWindow::kOpenPackageCommand), row.ticket);
        EXPECT_EQ(Enabled("Products", BracklinWindow::kUpdatesCommand), row.updates);
        EXPECT_EQ(Enabled("View", BracklinWindow::kDownloadsCommand), row.downloads);
        EXPECT_EQ(Enabled("User", BracklinWindow::kLogInCommand), row.logIn);
        EXPECT_EQ(Enabled("User", BracklinWindow::kLogOutCommand), row.logOut);
        EXPECT_EQ(Enabled("Products", BracklinWindow::kScanCommand), row.scan);
        EXPECT_EQ(Enabled("View", BracklinWindow::kProductsCommand), row.enable);
        EXPECT_EQ(Enabled("View", BracklinWindow::kHistoryCommand), row.enable);
        EXPECT_EQ(Enabled("Bracklin", BracklinWindow::kPreferencesCommand), row.enable);
        EXPECT_EQ(Enabled("Bracklin", BracklinWindow::kAboutCommand), row.enable);
        // The toolbar's updates button follows the connection alone.
        EXPECT_EQ(window.GetToolbar()->GetUpdatesButton()->IsEnabled(), row.online);
    }
    // While the history shows, the menus are off.
    Settle();
    // Being online rules out the missing connection as the reason for a disabled item; the history
    // dialog alone has to account for it.
    SetOnline(true);
    window.WindowCommand(BracklinWindow::kHistoryCommand, nullptr);
    EXPECT_EQ(ShownDialog(), "history");
    EXPECT_FALSE(Enabled("View", BracklinWindow::kHistoryCommand));
}

TEST_F(MainWindow, OnlyTrueDeveloperModeAddsTheConsole)
{
    // A null value stands for an absent preference. Only the spellings "true" and "True" switch
    // the console on; "TRUE" counts as off, so the comparison does not simply ignore case.
    const std::pair<const char*, size_t> cases[] = {
        {nullptr, 4}, {"false", 4}, {"TRUE", 4}, {"true", 6}, {"True", 6}};
    for (const auto& [value, items] : cases)
    {
        SCOPED_TRACE(value ? value : "absent");
        if (value)
            Bracklin::Settings().WriteStringForKey("DeveloperMode", value);
        else
            Bracklin::Settings().DeletePreferenceValue("DeveloperMode");
        // Each case uses a window of its own, created after the preference is written. It is not
        // attached to a root, since allocating the menu requestors is enough to count the items.
        BracklinWindow window;
        window.DoAllocateMenuRequestors();
        const auto& menus = window.GetMenuConstructor().GetRequestors();
        const auto view = std::find_if(menus.begin(), menus.end(), [](const VCtrl::VAppMenuRequestor& menu) {
            return menu.m_title == GUIHelper::Translate("View").StdString();
        });
        ASSERT_NE(view, menus.end());
        // Developer mode adds two items to the usual four, and the command checked below has to be
        // the last of them.
        EXPECT_EQ(view->m_items.size(), items);
        if (items == 6)
        {
            EXPECT_EQ(view->m_items.back().m_commandNumber, BracklinWindow::kDeveloperCommand);
        }
    }
    // The console is never switched off.
    Bracklin::Settings().WriteStringForKey("DeveloperMode", "true");
    BracklinWindow& window = Open();
    // A menu added after the declared ones.
    VCtrl::VAppMenu::Item late;
    late.m_title = "Late";
    // Pushed onto the end of the bar, this menu would sit behind Window and Help. The call below
    // must bring those two behind it while the first menu keeps its place.
    VCtrl::VAppMenu::MainMenu().m_items.push_back(late);
    BracklinWindow::MoveWindowAndHelpMenusToTheEnd();
    const auto& bar = VCtrl::VAppMenu::MainMenu().m_items;
    // Fatal, because the index bar.size() - 2 would wrap around on a shorter bar.
    ASSERT_GE(bar.size(), 3u);
    EXPECT_EQ(bar[0].m_title, "Bracklin");
    EXPECT_EQ(bar[bar.size() - 2].m_title, "Window");
    EXPECT_EQ(bar.back().m_title, GUIHelper::Translate("Help").StdString());
    // Turns off the other items, so that the console's mark is tested in the state where it could
    // be lost.
    window.SetMenuStatusForMenusNotSupportedByDialogs(false);
    EXPECT_TRUE(Enabled("View", BracklinWindow::kDeveloperCommand));
    Settle();
    window.WindowCommand(BracklinWindow::kDeveloperCommand, nullptr);
    EXPECT_EQ(ShownDialog(), "developer");
}

TEST_F(MainWindow, CommandsShowWhatTheirStateAllows)
{
    BracklinWindow& window = Open();
    struct Row
    {
        int command;
        bool online;
        const char* dialog;
        const char* page;
    };
    // The connection changes what two of the commands do. Offline, the updates command shows
    // nothing, and logging in runs the connection check instead of opening the login dialog. The
    // last row is a number without a command, which must leave dialog and page alone.
    const Row rows[] = {
        {BracklinWindow::kPreferencesCommand, false, "preferences", "products"},
        {BracklinWindow::kProductsCommand, false, "", "products"},
        {BracklinWindow::kDownloadsCommand, true, "", "downloads"},
        {BracklinWindow::kHistoryCommand, false, "history", "downloads"},
        {BracklinWindow::kUpdatesCommand, false, "", "products"},
        {BracklinWindow::kUpdatesCommand, true, "update", "products"},
        {BracklinWindow::kScanCommand, false, "scan", "products"},
        {BracklinWindow::kSupportCommand, false, "support", "products"},
        {BracklinWindow::kOpenPackageCommand, true, "", "downloads"},
        {BracklinWindow::kLogInCommand, false, "connection", "products"},
        {BracklinWindow::kLogInCommand, true, "login", "products"},
        {1011, false, "", "products"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.command);
        Settle();
        // Puts the products page in front for each row, so "downloads" in a row can only come from
        // the command itself.
        window.OpenLicensePanel();
        SetOnline(row.online);
        window.WindowCommand(row.command, nullptr);
        EXPECT_EQ(ShownDialog(), row.dialog);
        EXPECT_EQ(Page(), row.page);
    }

    // The help page through the desktop's opener.
    const std::string record = Home() + "/opened-url";
    const std::string opener = Home() + "/opener.sh";
    // A record left from before would end the wait below at once and be read as this run's result.
    fs::remove(record);
    // The script writes its first argument to a .part file and then renames it. The record thus
    // appears under its final name only when complete, and the polling loop cannot read half an
    // address.
    WriteAll(opener, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + record + ".part\"\nmv \"" + record + ".part\" \"" +
                         record + "\"\n");
    // The script needs the execute permission to be run as a program.
    fs::permissions(opener, fs::perms::owner_all);
    VInternet::VURL::SetOpenerProgram(opener);
    window.WindowCommand(BracklinWindow::kHelpCommand, nullptr);
    // The opener is a separate program that may still be running when the command returns, so the
    // test polls every 10 ms for at most five seconds. The steady clock keeps the limit
    // independent of changes to the system time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!fs::exists(record) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ReadAll(record), kSupportURL.StdString());
}

TEST_F(MainWindow, LogOutForgetsTheTokenAndAsksAgain)
{
    BracklinWindow& window = Open();
    for (const char* remember : {"True", "False"})
    {
        SCOPED_TRACE(remember);
        Settle();
        SetOnline(true);
        SetSignedIn(true);
        // Set to True first, so that the False read back below must have been written by the
        // log-out. It is expected for both values of RememberMe.
        Bracklin::Settings().WriteStringForKey("AutoLogin", "True");
        Bracklin::Settings().WriteStringForKey("RememberMe", remember);
        window.WindowCommand(BracklinWindow::kLogOutCommand, nullptr);
        EXPECT_TRUE(Bracklin::GetBracklin()->GetUserAccount()->GetLoginToken().IsEmpty());
        EXPECT_EQ(Bracklin::Settings().ReadStringForKey("AutoLogin", "").StdString(), "False");
        EXPECT_EQ(ShownDialog(), "login");
        // The log-out leads to the login dialog, and the menus are off while that shows.
        EXPECT_FALSE(Enabled("User", BracklinWindow::kLogOutCommand));
    }
}

TEST_F(MainWindow, AboutShowsFiveLinesWithTheOwnVersion)
{
    BracklinWindow& window = Open();
    // Written after Open and before the command, so the version has to be read from the bundle no
    // earlier than that.
    WriteAll(m_bundle + "/Contents/Info.plist",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
             "<key>CFBundleVersion</key><string>2.3.4</string></dict></plist>\n");
    Settle();
    window.WindowCommand(BracklinWindow::kAboutCommand, nullptr);
    EXPECT_EQ(ShownDialog(), "message");
    BracklinDialog& about = *window.GetMessageDialog();
    // Labels are numbered from 1, so the fifth is the last line. Fatal, because the labels and the
    // title are dereferenced below.
    ASSERT_TRUE(about.GetLabel(5) && about.GetTitle());
    EXPECT_EQ(about.GetTitle()->StringValue().StdString(), "About");
    EXPECT_EQ(about.GetLabel(1)->StringValue().StdString(), " ");
    EXPECT_EQ(about.GetLabel(2)->StringValue().StdString(), "Bracklin");
    EXPECT_EQ(about.GetLabel(3)->StringValue().StdString(), "64 bit");
    // The version is shown with four parts: the bundle's 2.3.4 is filled up with a zero to
    // 2.3.4.0.
    EXPECT_EQ(about.GetLabel(4)->StringValue().StdString(), "Version 2.3.4.0");
    EXPECT_FALSE(about.GetLabel(5)->StringValue().IsEmpty());
    EXPECT_FALSE(Enabled("Bracklin", BracklinWindow::kAboutCommand));
    // Its Done button ends it and brings the menus back.
    Ticks(15);
    // The click goes to a position on the root rather than to the button object, so the dialog
    // must have settled in its place; hence the ticks before it.
    m_drive->Click(m_drive->CentreOf(*about.GetButton(1)));
    Ticks(15);
    EXPECT_EQ(ShownDialog(), "");
    EXPECT_TRUE(Enabled("Bracklin", BracklinWindow::kAboutCommand));
}

TEST_F(MainWindow, StoredSizeIsReadClampedAndWrittenOnResize)
{
    // The stored text holds x, y, width and height. Each number is clamped to zero on its own: -5
    // becomes 0 while the 10 beside it stays, and a width of -40 becomes 0 with the height of 650
    // kept. Without a stored value the default of 1150 by 600 applies.
    const std::pair<const char*, VCtrl::TRect<int>> cases[] = {
        {nullptr, {0, 0, 1150, 600}},
        {"0, 0, 1000, 700", {0, 0, 1000, 700}},
        {"-5, 10, 800, 600", {0, 10, 800, 600}},
        {"0, 0, -40, 650", {0, 0, 0, 650}},
    };
    for (const auto& [stored, rect] : cases)
    {
        SCOPED_TRACE(stored ? stored : "absent");
        if (stored)
            Bracklin::Settings().WriteStringForKey("WindowSize", stored);
        else
            Bracklin::Settings().DeletePreferenceValue("WindowSize");
        EXPECT_EQ(BracklinWindow::StoredWindowRect(), rect);
    }
    BracklinWindow& window = Open();
    Ticks(15);
    // The size is written in the same four-number form that StoredWindowRect reads, with 0, 0 as
    // the origin. The last case above left "0, 0, -40, 650" stored, so the text expected next can
    // only come from this resize.
    window.WindowSized(VCtrl::TSize<int>(1000, 700), nullptr);
    EXPECT_EQ(Bracklin::Settings().ReadStringForKey("WindowSize", "No-Rect").StdString(), "0, 0, 1000, 700");
    EXPECT_EQ(m_root->Width(), 1000);
    EXPECT_EQ(window.GetMainPanel()->Width(), 1000);
    EXPECT_EQ(window.GetFooter()->Y() + window.GetFooter()->Height(), 700);
    // The connection dialog shows centred in the new width.
    const VCtrl::Ctrl& dialog = *window.GetConnectionDialog();
    // Both halves are whole-number divisions, so an odd width is rounded down before subtracting:
    // a dialog 301 wide would sit at 500 - 150 = 350.
    EXPECT_EQ(dialog.X(), 1000 / 2 - dialog.Width() / 2);
}

TEST_F(MainWindow, AnInstalledProductLeadsToOneScanOnceNoDialogShows)
{
    BracklinWindow& window = Open();
    // The watch interval is cut to 50 ms, so that each sleep of 80 ms below is long enough for the
    // next tick to look again.
    window.SetWatchSeconds(0.05);
    Settle();
    window.OpenLicensePanel();
    window.ATC_Tick();
    // Nothing was installed in the meantime, so a second look must not ask for a scan.
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    window.ATC_Tick();
    EXPECT_FALSE(window.IsRescanPending());
    EXPECT_EQ(ShownDialog(), "");

    // Another process adds an entry while a dialog shows: the scan waits.
    window.WindowCommand(BracklinWindow::kPreferencesCommand, nullptr);
    Ticks(15);
    AddProduct("Late Product");
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    window.ATC_Tick();
    EXPECT_TRUE(window.IsRescanPending());
    EXPECT_EQ(ShownDialog(), "preferences");
    // A further look with the dialog still up must neither drop the waiting scan nor start it.
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    window.ATC_Tick();
    EXPECT_TRUE(window.IsRescanPending());

    // Once it has gone, one scan, then the page lists the product.
    Settle();
    window.ATC_Tick();
    EXPECT_FALSE(window.IsRescanPending());
    EXPECT_EQ(ShownDialog(), "scan");
    // The real scan runs here, and ticking goes on until its dialog has left the root by itself.
    ASSERT_TRUE(TickUntil([&] { return ShownDialog().empty(); }));
    EXPECT_EQ(Page(), "products");
    const auto& listed = Bracklin::GetBracklin()->GetLocalSystem()->GetSoftware();
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(),
                            [](const Software& product) { return product.GetProductName() == "Late Product"; }));
}

TEST_F(MainWindow, OnlyDownloadPackagesOpenAndAllOrNone)
{
    BracklinWindow& window = Open();
    struct Row
    {
        std::vector<const char*> paths;
        bool opened;
    };
    // The extension counts in any letter case but needs its dot, so "/tmp/qvfdownload" is refused.
    // One foreign file refuses the whole list, and an empty list also returns false. None of these
    // files is created, so the decision rests on the path alone.
    const Row rows[] = {
        {{"/tmp/a.qvfdownload"}, true},
        {{"/tmp/B.QVFDOWNLOAD"}, true},
        {{"/tmp/a.qvfdownload", "/tmp/b.QvfDownload"}, true},
        {{"/tmp/a.qvfdownload", "/tmp/notes.txt"}, false},
        {{"/tmp/qvfdownload"}, false},
        {{}, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.paths.empty() ? "none" : row.paths.back());
        m_handed.clear();
        std::vector<SString> paths;
        for (const char* path : row.paths) paths.emplace_back(path);
        EXPECT_EQ(window.OpenFiles(paths), row.opened);
        // A refused list hands over nothing, not even the package that stood before the foreign
        // file.
        EXPECT_EQ(m_handed.size(), row.opened ? row.paths.size() : 0u);
    }
}

TEST_F(MainWindow, ClosingEndsTheDialogsAndShutdownDetachesTheDownloadsPage)
{
    BracklinWindow& window = Open();
    ASSERT_EQ(ShownDialog(), "connection");
    EXPECT_TRUE(window.WindowClosed(nullptr));
    // Closing takes the dialogs off the root, the login dialog included, although only the
    // connection dialog was showing.
    EXPECT_EQ(window.GetConnectionDialog()->GetRootPanel(), nullptr);
    EXPECT_EQ(window.GetLoginDialog()->GetRootPanel(), nullptr);
    // This reference keeps the page alive past Shutdown, so that its parent can still be examined
    // after the window has let go of it.
    VFoundation::VObjectRef<VCtrl::Ctrl> page(window.GetDownloadsPage());
    ASSERT_TRUE(page->GetParent());
    window.Shutdown();
    EXPECT_EQ(page->GetParent(), nullptr);
    EXPECT_EQ(window.GetDownloadsPage(), nullptr);
    // The hook is still installed, so an empty m_handed shows that the window itself passes
    // nothing on once its downloads page is gone.
    window.DoLoadFile(SString("/tmp/a.qvfdownload"));
    EXPECT_TRUE(m_handed.empty());
}

TEST_F(MainWindow, FilesBeforeTheContentWaitForTheDownloadsPage)
{
    // Built by hand instead of through Open, because the files must arrive before WindowOpened
    // creates the pages.
    m_window = std::make_unique<BracklinWindow>();
    m_window->AttachRoot(m_root.get());
    // True means accepted, not yet handed over: the path is kept until the content exists.
    EXPECT_TRUE(m_window->OpenFiles({SString("/tmp/early.qvfdownload")}));
    EXPECT_TRUE(m_handed.empty());
    m_window->WindowOpened(nullptr);
    EXPECT_EQ(m_handed, (std::vector<std::string>{"/tmp/early.qvfdownload"}));
    // Opening again must not hand the same file over twice, so the waiting list has to be emptied
    // on first use.
    m_window->WindowOpened(nullptr);
    EXPECT_EQ(m_handed.size(), 1u);
}

TEST_F(MainWindow, ATerminationRequestQuitsOnTheNextTick)
{
    BracklinWindow& window = Open();
    VFoundation::VObjectRef<VCtrl::Ctrl> page(window.GetDownloadsPage());
    // The request only marks the wish to quit. The application object still exists afterwards, and
    // the next tick does the actual shutdown.
    BracklinWindow::RequestQuit();
    EXPECT_TRUE(Bracklin::Exists());
    // Ends the window and the application object together. From here on Bracklin::GetBracklin()
    // must not be used in this test; the page remains readable through its own reference.
    window.ATC_Tick();
    EXPECT_EQ(page->GetParent(), nullptr);
    EXPECT_FALSE(Bracklin::Exists());
    // No tick runs afterwards.
    EXPECT_TRUE(VCtrl::CStaticTimer::Get()->IsPaused());
    // The quit leaves the shared timer paused, so it is shut down here instead of being handed on
    // in that state to a later test.
    VCtrl::CStaticTimer::ShutdownTimer();
}

TEST_F(MainWindow, GoldenWindow)
{
    // A fixed version and a fixed product list keep the pictures the same from run to run,
    // whatever is installed on the machine.
    WriteAll(m_bundle + "/Contents/Info.plist",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
             "<key>CFBundleVersion</key><string>2.0.0</string></dict></plist>\n");
    Bracklin::GetBracklin()->GetLocalSystem()->SetSoftware(
        {Product("Torva2", {"2.0.1"}), Product("Flinder2", {"1.2.0"}), Product("Conduvel2", {"2.0.0"})});
    struct Row
    {
        bool online;
        bool about;
        const char* golden;
    };
    const Row rows[] = {{false, false, "main-window-offline.png"},
                        {true, false, "main-window-online.png"},
                        {true, true, "main-window-about.png"}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.golden);
        // The old window has to go before its menus are reset and the next one is built. Open
        // alone would create the new window while the old one still existed.
        m_window.reset();
        VCtrl::VAppMenu::ResetMainMenu();
        SetOnline(row.online);
        // The online rows also sign in, which is what puts the user's name into the footer.
        SetSignedIn(row.online);
        BracklinWindow& window = Open();
        Settle();
        // Settle dismissed the connection check without notification and SetOnline tells nobody,
        // so footer and toolbar must be brought up to date by hand before the picture is taken.
        window.GetFooter()->UpdateStatus();
        window.GetToolbar()->UpdateStatus();
        window.OpenLicensePanel();
        if (row.about)
        {
            window.WindowCommand(BracklinWindow::kAboutCommand, nullptr);
            Ticks(15);
        }
        Ticks(1);
        // Checked as text besides the picture, so that a wrong name is reported in words and not
        // only as a differing image.
        EXPECT_EQ(window.GetFooter()->GetUserLabel()->StringValue().StdString(),
                  row.online ? std::string("Logged in as: ") + kUserName : std::string());
        auto picture = Picture(*m_root);
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, BRACKLIN_GOLDEN_DIR, row.golden));
    }
}

TEST(MainPanelSkin, TheWindowsControlsExistWithTheirClasses)
{
    // This test uses no fixture, so it has to start the library itself and shut it down at the
    // end.
    VCtrl::InitializeLibrary();
    // Both class objects are requested before the check, because the entry below refers to the
    // classes only by name.
    FooterPanel::TheClass();
    Toolbar::TheClass();
    // Pairs each control's name in the skin with the class it must have.
    const SkinLint::Entry entry = {"Tools/Bracklin/Resources/MainPanel.skin",
                                   {{"Footer", "FooterPanel"}, {"Toolbar", "Toolbar"}, {"MainPanel", "CtrlPanel"}}};
    // Problems are reported as non-fatal failures, so all of them are listed and the library is
    // still shut down afterwards.
    for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
    VCtrl::UninitializeLibrary();
}

} // namespace
} // namespace BracklinTest
