// Window records and the application menu model without a display: the
// window types' styles, the shortcut table, window-bound menus, the modal
// dialog's edit items, validation and shortcut matching, the drawn bar
// against its golden picture, and quitting on a signal.
#include <gtest/gtest.h>

#include "CocoaConvert.h"
#include "GoldenImage.h"
#include "ICocoaMenuCallbackHandler.h"
#include "PlatformHooks.h"
#include "Torva2_MenuCallbackHandler.h"
#include "Torva2_MenuHandler.h"
#include "VAppMenu.h"
#include "VAppMenuBar.h"
#include "VCtrlLibrary.h"
#include "VImage.h"
#include "VKeyCodes.h"
#include "VWindowAttributes.h"
#include "X11EventLoop.h"

#include <cairo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

using VCtrl::Torva2_MenuHandler;
using VCtrl::VAppMenu;
using VCtrl::VWindowAttributes;

namespace {

// Only type 0 has the mask 15 and is resizable; types 1 and 2 lack its bit 8, and types 3 and 4
// have no style bits and count as borderless.
TEST(WindowAttributes, TypesGiveTheirStyleMasksAndOtherTypesLeaveTheMask)
{
    const struct
    {
        int type;
        uint32_t mask;
    } cases[] = {{0, 15}, {1, 7}, {2, 7}, {3, 0}, {4, 0}};
    for (const auto& c : cases)
    {
        const VWindowAttributes attributes("T", c.type, VCtrl::TRect<int>(1, 2, 3, 4), 2, VCtrl::TSize<int>(5, 6));
        EXPECT_EQ(attributes.m_styleMask, c.mask) << c.type;
        EXPECT_EQ(attributes.IsResizable(), c.type == 0);
        EXPECT_EQ(attributes.IsBorderless(), c.type >= 3);
    }
    VWindowAttributes attributes("T", 1, VCtrl::TRect<int>(1, 2, 3, 4), 2, VCtrl::TSize<int>(-1, 300));
    EXPECT_FALSE(attributes.HasMinimumSize()) << "-1 in either member is none";
    // 7 is not a known type, so the mask stays at the 7 that type 1 gave; the equal numbers are a
    // coincidence.
    attributes.SetWindowType(7);
    EXPECT_EQ(attributes.m_styleMask, 7u);
    EXPECT_EQ(VWindowAttributes().m_styleMask, 0u);
    // Changed before Initialise so that the checks below can tell a kept value from one that was
    // reset.
    attributes.m_scalingFactor = 2.0;
    attributes.Initialise("U", 0, VCtrl::TRect<int>(0, 0, 9, 9), VCtrl::TSize<int>(1, 1));
    EXPECT_EQ(attributes.m_flags, 2) << "Initialise leaves the flags";
    EXPECT_EQ(attributes.m_scalingFactor, 2.0);
    EXPECT_EQ(attributes.m_styleMask, 15u);
    const VWindowAttributes copy = attributes;
    EXPECT_EQ(copy.m_title.StdString(), "U");
    EXPECT_EQ(copy.m_rect, attributes.m_rect);
}

// The main menu and the two flags are static and shared by all tests in the process, so they are
// set before and after each one. Menus local to a test body are already destroyed when TearDown
// runs.
class AppMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VAppMenu::ResetMainMenu();
        // The modal context sets its flag only outside plug-in mode, so most tests need this off.
        // TearDown turns it on again.
        VAppMenu::s_isRunningAsPlugin = false;
        VAppMenu::s_isShowingModalDialog = false;
    }
    void TearDown() override
    {
        VAppMenu::ResetMainMenu();
        VAppMenu::s_isRunningAsPlugin = true;
        VAppMenu::s_isShowingModalDialog = false;
    }
};

// Each row gives a key code and four modifiers with the expected key equivalent and mask. Shift is
// 0x20000, control 0x40000, option 0x80000 and command 0x100000, so all four make 0x1E0000.
// Letters become lower case, with shift shown only in the mask: 65 with shift and command gives
// 'a' and 0x120000.
TEST_F(AppMenu, ShortcutsMapToKeyEquivalentsAndMasksInBothForms)
{
    // The application menu with its Preferences submenu, as the shell builds it.
    VAppMenu app("Torva2", 0, nullptr, true);
    VAppMenu preferences("Preferences", 0, nullptr, false);
    app.AppendMenu(&preferences);
    VAppMenu file("File", 0, nullptr, true);
    const struct
    {
        int key;
        bool shift, control, option, command;
        uint32_t equivalent;
        uint32_t mask;
    } cases[] = {
        {65, true, false, false, true, 'a', 0x120000},
        {37, false, false, false, false, 0xF702, 0},
        {38, false, true, false, false, 0xF700, 0x40000},
        {39, false, false, true, false, 0xF703, 0x80000},
        {40, true, true, true, true, 0xF701, 0x1E0000},
        {46, false, false, false, true, 0x7F, 0x100000},
        {83, false, false, false, true, 's', 0x100000},
        {-1, true, false, false, true, 0, 0},
    };
    // Tags run from 100 in table order, so the item at index i must carry 100 + i.
    int tag = 100;
    // The key -1 row is the only one appended as checked. Its shift and command must still leave
    // the mask 0, as there is no key for them to modify.
    for (const auto& c : cases)
        file.AppendMenuItem("Item", tag++, c.key == -1, c.key, c.shift, c.control, c.option, c.command);
    // The separator title wins over the rest: the key and command passed with it do not make a
    // shortcut item.
    file.AppendMenuItem(VAppMenu::kAppMenuSeperator, 0, false, 65, false, false, false, true);
    const VAppMenu::Menu& menu = *file.GetHostMenu();
    // An assertion that stops the test, because the loop below indexes the items.
    ASSERT_EQ(menu.m_items.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].key);
        EXPECT_EQ(menu.m_items[i].m_keyEquivalent, cases[i].equivalent);
        EXPECT_EQ(menu.m_items[i].m_modifierMask, cases[i].mask);
        EXPECT_EQ(menu.m_items[i].m_tag, 100 + int(i));
        EXPECT_TRUE(menu.m_items[i].m_enabled);
    }
    EXPECT_TRUE(menu.m_items[std::size(cases) - 1].m_checked) << "key -1: tag and check still set";
    EXPECT_TRUE(menu.m_items[std::size(cases)].m_separator);
    EXPECT_FALSE(menu.m_autoenablesItems) << "items keep the enabled mark they were given";

    // The Preferences submenu: 46 is any other key there.
    app.AppendMenuItem("Preferences", 0, false, -1, false, false, false, false);
    // AppendToPreferencesMenu is static and takes no menu, so the submenu must be reachable from
    // the main menu first. The next test shows that without one the item is dropped.
    app.GetHostMenu()->m_items.back().m_submenu = preferences.GetHostMenu();
    VAppMenu::AppendToPreferencesMenu("Audio", 7, false, 46, false, false, false, true);
    VAppMenu::AppendToPreferencesMenu(VAppMenu::kAppMenuSeperator, 0, false, -1, false, false, false, false);
    ASSERT_EQ(preferences.GetHostMenu()->m_items.size(), 2u);
    // The same key 46 that gave 0x7F in the File menu stays a full stop here, so the two ways of
    // appending do not share one key table.
    EXPECT_EQ(preferences.GetHostMenu()->m_items[0].m_keyEquivalent, uint32_t('.'));
    EXPECT_EQ(preferences.GetHostMenu()->m_items[0].m_modifierMask, 0x100000u);
    EXPECT_TRUE(preferences.GetHostMenu()->m_items[1].m_separator);

    // The main menu holds the application, preferences and file menus' items.
    ASSERT_EQ(VAppMenu::MainMenu().m_items.size(), 2u);
    EXPECT_EQ(VAppMenu::MainMenu().m_items[1].m_title, "File");
    // Compares pointers: the main menu refers to the very menu that file fills, so items appended
    // later show up without joining it again.
    EXPECT_EQ(VAppMenu::MainMenu().m_items[1].m_submenu, file.GetHostMenu());

    // The item is found by its tag, not its position; 100 is the first one.
    file.SetItemEnabled(100, false);
    EXPECT_FALSE(menu.m_items[0].m_enabled);
    file.SetItemEnabled(999, false); // no such item: nothing
}

// A menu with a window has no host menu, so appending and enabling must cope with null and leave
// the main menu alone.
TEST_F(AppMenu, WithoutPreferencesOrWithAWindowItemsGoNowhere)
{
    VAppMenu::AppendToPreferencesMenu("Audio", 7, false, -1, false, false, false, false);
    EXPECT_TRUE(VAppMenu::MainMenu().m_items.empty());
    int window = 0;
    // Only the pointer being non-null matters. There is no VWindow behind it, so nothing on this
    // path may dereference it.
    VAppMenu bound("Bound", 0, reinterpret_cast<VCtrl::VWindow*>(&window), false);
    EXPECT_TRUE(bound.HasWindow());
    EXPECT_EQ(bound.GetHostMenu(), nullptr);
    bound.AppendMenuItem("Ignored", 1, false, 65, false, false, false, true);
    bound.SetItemEnabled(1, false);
    EXPECT_TRUE(VAppMenu::MainMenu().m_items.empty());
    // A free menu joins only through another's AppendMenu; without a host
    // menu of its own the appending menu puts it in the main menu.
    VAppMenu free("Tools", 0, nullptr, false);
    // The item goes into the free menu's own host menu before that menu is part of the main one,
    // and it is still there after joining, as the tag 3 below shows.
    free.AppendMenuItem("Tune", 3, false, -1, false, false, false, false);
    EXPECT_TRUE(VAppMenu::MainMenu().m_items.empty());
    bound.AppendMenu(&free);
    ASSERT_EQ(VAppMenu::MainMenu().m_items.size(), 1u);
    EXPECT_EQ(VAppMenu::MainMenu().m_items[0].m_submenu->m_items[0].m_tag, 3);
}

// Flattens a menu to its titles, with "---" for a separator, so that one comparison checks
// content, number and order.
std::vector<std::string> Titles(const VAppMenu::Menu& menu)
{
    std::vector<std::string> titles;
    for (const VAppMenu::Item& item : menu.m_items) titles.push_back(item.m_separator ? "---" : item.m_title);
    return titles;
}

// The context changes the menus in its constructor and undoes that in its destructor, so the block
// scopes here decide when each one begins and ends.
TEST_F(AppMenu, AModalContextAddsTheMissingEditItemsAndRestoresTheMainMenuNested)
{
    VAppMenu app("Torva2", 0, nullptr, true);
    VAppMenu edit("Edit", 0, nullptr, true);
    edit.AppendMenuItem("Copy", 11, false, 67, false, false, false, true);
    edit.AppendMenuItem("Undo", 12, false, 90, false, false, false, true);
    // Taken before any context exists, to compare with the main menu after both have ended.
    const std::vector<std::string> mainBefore = Titles(VAppMenu::MainMenu());
    {
        VAppMenu::VAppMenuModalDialogContext outer;
        EXPECT_TRUE(VAppMenu::s_isShowingModalDialog);
        // Copy is there already and is not added twice; the missing Cut and Paste go after the
        // existing items, even after Undo.
        EXPECT_EQ(Titles(*edit.GetHostMenu()), (std::vector<std::string>{"Copy", "Undo", "Cut", "Paste"}));
        const VAppMenu::Item* cut = edit.GetHostMenu()->FindItemWithTitle("Cut");
        ASSERT_NE(cut, nullptr);
        EXPECT_EQ(cut->m_keyEquivalent, uint32_t('x'));
        EXPECT_EQ(cut->m_action, VAppMenu::StandardAction::kCut);
        {
            VAppMenu::VAppMenuModalDialogContext inner;
            // The inner context finds all three items and adds none, so it has none to take away
            // when it ends. Were it to remove items by title, the outer one's Cut and Paste would
            // be lost early.
            EXPECT_EQ(edit.GetHostMenu()->m_items.size(), 4u) << "nothing missing the second time";
        }
        EXPECT_FALSE(VAppMenu::s_isShowingModalDialog) << "the inner end already clears the flag";
        EXPECT_EQ(edit.GetHostMenu()->m_items.size(), 4u) << "the outer context's items stay";
    }
    // Only the two added items go; the Copy that was there before stays.
    EXPECT_EQ(Titles(*edit.GetHostMenu()), (std::vector<std::string>{"Copy", "Undo"}));
    EXPECT_EQ(Titles(VAppMenu::MainMenu()), mainBefore);

    // Without an Edit menu one comes with the three items, and goes again.
    VAppMenu::ResetMainMenu();
    VAppMenu file("File", 0, nullptr, true);
    {
        VAppMenu::VAppMenuModalDialogContext context;
        // Stops the test if the Edit menu is missing, because the next check reads item 1.
        ASSERT_EQ(Titles(VAppMenu::MainMenu()), (std::vector<std::string>{"File", "Edit"}));
        EXPECT_EQ(Titles(*VAppMenu::MainMenu().m_items[1].m_submenu),
                  (std::vector<std::string>{"Cut", "Copy", "Paste"}));
    }
    EXPECT_EQ(Titles(VAppMenu::MainMenu()), (std::vector<std::string>{"File"}));

    // In the plug-in the items come, the validation stays as it was.
    VAppMenu::s_isRunningAsPlugin = true;
    {
        VAppMenu::VAppMenuModalDialogContext context;
        EXPECT_FALSE(VAppMenu::s_isShowingModalDialog);
        EXPECT_EQ(VAppMenu::MainMenu().m_items.size(), 2u);
    }
    EXPECT_EQ(VAppMenu::MainMenu().m_items.size(), 1u);
}

// The items are built by hand and belong to no menu, so the answers can rest only on their own
// fields and the modal flag.
TEST_F(AppMenu, ValidationFollowsTheMarksAndDuringAModalDialogOnlyTheEditItems)
{
    VAppMenu::Item enabled, disabled, cut, paste, separator;
    enabled.m_title = "Save";
    disabled.m_title = "Save As";
    disabled.m_enabled = false;
    cut.m_title = "Cut";
    cut.m_enabled = false;
    paste.m_title = "Paste";
    separator.m_separator = true;
    EXPECT_TRUE(Torva2_MenuHandler::validateMenuItem(enabled));
    EXPECT_FALSE(Torva2_MenuHandler::validateMenuItem(disabled));
    EXPECT_FALSE(Torva2_MenuHandler::validateMenuItem(cut)) << "its own mark without a dialog";
    EXPECT_FALSE(Torva2_MenuHandler::validateMenuItem(separator));
    // Made halfway so that the same items are judged again with the flag set: Save goes from yes
    // to no and Cut from no to yes. It ends with the test body, before TearDown clears the flag.
    VAppMenu::VAppMenuModalDialogContext context;
    EXPECT_FALSE(Torva2_MenuHandler::validateMenuItem(enabled));
    EXPECT_FALSE(Torva2_MenuHandler::validateMenuItem(disabled));
    EXPECT_TRUE(Torva2_MenuHandler::validateMenuItem(cut)) << "whatever its own mark";
    EXPECT_TRUE(Torva2_MenuHandler::validateMenuItem(paste));
}

// A shortcut needs the same key and exactly the same modifiers. Save and Save As share key 83 and
// differ only in shift, so accepting extra modifiers would let Save answer for Save As.
TEST_F(AppMenu, ShortcutsMatchExactlyTheirKeyAndModifiers)
{
    using namespace VCtrl;
    VAppMenu file("File", 0, nullptr, true);
    file.AppendMenuItem("Save", 1, false, 83, false, false, false, true);
    file.AppendMenuItem("Save As", 2, false, 83, true, false, false, true);
    file.AppendMenuItem("Remove", 3, false, kKeyDelete, false, false, false, false);
    file.AppendMenuItem("Next", 4, false, kKeyRight, false, true, true, false);
    file.AppendMenuItem("Plain", 5, false, -1, false, false, false, false);
    Torva2_MenuHandler handler(nullptr);
    // Registration turns automatic enabling on; a menu that is not registered has it off, as the
    // shortcut table test shows.
    handler.registerAsListenerForVAppMenu(&file);
    EXPECT_TRUE(file.GetHostMenu()->m_autoenablesItems) << "registered menus are validated by the handler";
    const struct
    {
        int key;
        int modifiers;
        int tag; // 0: none
    } cases[] = {
        {83, kModifierCommand, 1},
        {83, kModifierCommand | kModifierShift, 2},
        {83, 0, 0},
        {83, kModifierCommand | kModifierOption, 0},
        {kKeyDelete, 0, 3},
        {kKeyDelete, kModifierShift, 0},
        {kKeyRight, kModifierControl | kModifierOption, 4},
        {kKeyRight, kModifierControl, 0},
        {kKeyNone, 0, 0},
        // The toolkit's button bits do not count as modifiers.
        {83, kModifierCommand | 0x10, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.key) + " " + std::to_string(c.modifiers));
        const VAppMenu::Item* found = handler.FindShortcut(c.key, c.modifiers);
        // No match counts as tag 0, which works because the items here have tags from 1. The row
        // without a key must not find Plain, whose missing shortcut would otherwise match it.
        EXPECT_EQ(found ? found->m_tag : 0, c.tag);
    }
    // Tag 1 is Save, whose shortcut was found in the table above, so the refusal below comes from
    // the disabled mark and not from a failed match.
    file.SetItemEnabled(1, false);
    EXPECT_FALSE(handler.HandleShortcut(83, kModifierCommand)) << "a greyed item does not respond";
}

// The bar with its File menu open over a submenu: checks, a greyed item,
// shortcuts, a separator and a submenu.
TEST_F(AppMenu, TheDrawnBarWithAnOpenMenuMatchesItsPicture)
{
    // The library must be up before anything is drawn. The inner block makes the menus and the
    // image go out of scope before it is shut down at the end.
    VCtrl::InitializeLibrary();
    {
        VAppMenu app("Torva2", 0, nullptr, true);
        VAppMenu file("File", 0, nullptr, true);
        VAppMenu view("View", 0, nullptr, true);
        VAppMenu recent("Open Recent", 0, nullptr, false);
        recent.AppendMenuItem("Kit A", 20, false, -1, false, false, false, false);
        recent.AppendMenuItem("Kit B", 21, false, -1, false, false, false, false);
        // The rows come out as 0 Open..., 1 Open Recent, 2 Save, 3 Save As..., 4 separator, 5 Auto
        // Save and 6 Delete Pad; the indexes used below depend on this order.
        file.AppendMenuItem("Open...", 1, false, 79, false, false, false, true);
        file.AppendMenu(&recent);
        file.AppendMenuItem("Save", 2, false, 83, false, false, false, true);
        file.AppendMenuItem("Save As...", 3, false, 83, true, false, false, true);
        file.SetItemEnabled(2, false);
        file.AppendMenuItem(VAppMenu::kAppMenuSeperator, 0, false, -1, false, false, false, false);
        file.AppendMenuItem("Auto Save", 4, true, -1, false, false, false, false);
        file.AppendMenuItem("Delete Pad", 5, false, VCtrl::kKeyDelete, false, false, true, false);

        const VAppMenu::Menu& mainMenu = VAppMenu::MainMenu();
        const std::vector<VCtrl::TRect<int>> titles = VCtrl::VAppMenuBar::LayoutTitles(mainMenu);
        // Open Recent was made outside the main menu, so only three titles are laid out, and File
        // is number 1.
        ASSERT_EQ(titles.size(), 3u);
        const VAppMenu::Menu& fileMenu = *file.GetHostMenu();
        const VCtrl::TSize<int> fileSize = VCtrl::VAppMenuBar::PopupSize(fileMenu);
        const VCtrl::TSize<int> recentSize = VCtrl::VAppMenuBar::PopupSize(*recent.GetHostMenu());
        const std::vector<VCtrl::TRect<int>> rows = VCtrl::VAppMenuBar::LayoutItems(fileMenu);
        EXPECT_EQ(rows[4].height, VCtrl::VAppMenuBar::kSeparatorHeight);
        // The texts name the keys of this platform: command is written as Ctrl and option as Alt.
        EXPECT_EQ(VCtrl::VAppMenuBar::ShortcutText(fileMenu.m_items[3]), "Ctrl+Shift+S");
        EXPECT_EQ(VCtrl::VAppMenuBar::ShortcutText(fileMenu.m_items[6]), "Alt+Del");

        // Tall enough for the bar and the File popup, with 8 pixels of background below.
        const int width = 420, height = VCtrl::VAppMenuBar::kBarHeight + fileSize.height + 8;
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(surface);
        // A grey ground makes the edges of the bar and the popups visible in the picture.
        cairo_set_source_rgb(cr, 0.5, 0.5, 0.55);
        cairo_paint(cr);
        cairo_destroy(cr);
        // The bar and each popup drawn where their own windows would be.
        const auto drawAt = [surface](int x, int y, int w, int h, const std::function<void(cairo_t*)>& draw) {
            // A surface for a rectangle has its own origin and clips to its size, so each part
            // draws from 0,0 as in a window of its own while the pixels land in the shared
            // picture. Destroying the part afterwards leaves them there.
            cairo_surface_t* part = cairo_surface_create_for_rectangle(surface, x, y, w, h);
            cairo_t* partCr = cairo_create(part);
            draw(partCr);
            cairo_destroy(partCr);
            cairo_surface_destroy(part);
        };
        // The last argument is an index: 1 is File among the titles and Open Recent among the File
        // rows, and 0 is the first row of the submenu.
        drawAt(0, 0, width, VCtrl::VAppMenuBar::kBarHeight,
               [&](cairo_t* c) { VCtrl::VAppMenuBar::DrawBar(c, width, mainMenu, 1); });
        const int fileX = titles[1].x, fileY = VCtrl::VAppMenuBar::kBarHeight;
        drawAt(fileX, fileY, fileSize.width, fileSize.height,
               [&](cairo_t* c) { VCtrl::VAppMenuBar::DrawPopup(c, fileMenu, 1); });
        // The submenu starts beside the row that opens it, overlapping the File popup by 2 pixels
        // and sitting 2 pixels higher than the row.
        drawAt(fileX + fileSize.width - 2, fileY + rows[1].y - 2, recentSize.width, recentSize.height,
               [&](cairo_t* c) { VCtrl::VAppMenuBar::DrawPopup(c, *recent.GetHostMenu(), 0); });
        // Cairo may hold drawing back, so it has to be completed before the pixels are read
        // outside cairo.
        cairo_surface_flush(surface);
        // If the popups grew past 420 pixels, the right edge of the submenu would be cut off; this
        // reports it apart from the picture comparison.
        EXPECT_LE(titles[1].x + fileSize.width + recentSize.width, width);
        VFoundation::VObjectRef<VCtrl::VImage> image = VFoundation::MakeRef<VCtrl::VImage>();
        image->SetPlatformHandle(surface);
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*image, TORVA_VCTRL_GOLDEN_DIR, "menu-bar.png"));
    }
    VCtrl::UninitializeLibrary();
}

// --- Quitting ----------------------------------------------------------------------

class CountingQuitHandler : public VCtrl::ICocoaMenuCallbackHandler
{
public:
    explicit CountingQuitHandler(bool answer) : m_answer(answer) {}
    // Counts the question and gives the fixed answer; the child's loop compares the count to
    // notice that it was asked.
    bool ShouldQuit() override
    {
        ++m_asked;
        return m_answer;
    }
    void ShowAbout() override {}
    void WillStopNow() override { ++m_stops; }
    bool m_answer;
    int m_asked = 0;
    int m_stops = 0;
};

// A child running the loop: exits 0 when it stopped through WillStopNow
// exactly once, writes a byte to the pipe each time it was asked.
pid_t StartLoopChild(bool answer, int reportFd)
{
    // The loop runs in a process of its own so that the signals do not hit the test program. The
    // parent returns here, also with -1 when the fork fails, which the caller's check for a
    // positive pid catches.
    const pid_t pid = fork();
    if (pid != 0) return pid;
    CountingQuitHandler handler(answer);
    VCtrl::Torva2_MenuCallbackHandler* callback = VCtrl::CocoaConvert::CreateCocoaMenuCallback(&handler);
    VFoundation::Platform::X11::InstallEventLoop([] { return 0.05; });
    // Reported only after the callback and the loop are in place. A signal sent earlier could
    // still meet its default action and end the child without any question.
    const char ready = 'r';
    [[maybe_unused]] ssize_t n = write(reportFd, &ready, 1);
    int asked = 0;
    while (true)
    {
        VFoundation::Platform::GetEventLoopHooks().runFor(0.05);
        // Looks for a change in the count, so two questions within one run would give a single
        // byte. The test avoids that by waiting for the byte before it sends the next signal.
        if (handler.m_asked != asked)
        {
            asked = handler.m_asked;
            const char byte = 'a';
            n = write(reportFd, &byte, 1);
        }
        // Checked after the report, so the question behind a stop is still written to the pipe
        // before the child leaves.
        if (handler.m_stops > 0) break;
    }
    VCtrl::CocoaConvert::DestroyCocoaMenuCallback(callback);
    // _exit skips the exit handlers and buffered output that the child inherited from the test
    // program, which would otherwise run or be printed twice. The code 3 marks a WillStopNow that
    // ran more than once.
    _exit(handler.m_stops == 1 ? 0 : 3);
}

// The pipe does not block, so an empty one makes read fail at once and the loop tries again every
// 5 ms until the time is up. The first byte to arrive decides: a different one gives false without
// more waiting.
bool ReadByte(int fd, char expected, double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until)
    {
        char byte = 0;
        if (read(fd, &byte, 1) == 1) return byte == expected;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Gives the exit code, 128 for a child ended by a signal, or -1 when it is still running after the
// given time. WNOHANG keeps waitpid from blocking, so the time limit holds.
int WaitExit(pid_t pid, double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until)
    {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

TEST(Quit, ATermSignalAsksTheApplicationAndOnlyAYesEndsTheLoopAfterWillStopNow)
{
    // The no comes first and has to leave the child running; the yes has to end it with code 0.
    for (bool answer : {false, true})
    {
        SCOPED_TRACE(answer);
        int fds[2];
        // Non-blocking, because ReadByte relies on read returning at once to keep its time limit.
        ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
        const pid_t pid = StartLoopChild(answer, fds[1]);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(ReadByte(fds[0], 'r', 10.0)) << "the child's loop runs";
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        EXPECT_TRUE(ReadByte(fds[0], 'a', 10.0)) << "the signal reached the question";
        if (!answer)
        {
            // Here -1 is the wanted result: after half a second the child has not exited.
            EXPECT_EQ(WaitExit(pid, 0.5), -1) << "a no keeps it running";
            // A second signal after a no shows that the refusal did not use up the handling, and
            // that SIGINT takes the same way as SIGTERM.
            ASSERT_EQ(kill(pid, SIGINT), 0);
            EXPECT_TRUE(ReadByte(fds[0], 'a', 10.0)) << "SIGINT asks too";
            EXPECT_EQ(WaitExit(pid, 0.3), -1);
            // This child refuses to quit, so it is ended with the signal that cannot be caught.
            // The wait after it collects the process so that no zombie is left.
            kill(pid, SIGKILL);
            WaitExit(pid, 10.0);
        }
        else EXPECT_EQ(WaitExit(pid, 10.0), 0) << "WillStopNow ran once and the loop ended";
        close(fds[0]);
        close(fds[1]);
    }
}

} // namespace
