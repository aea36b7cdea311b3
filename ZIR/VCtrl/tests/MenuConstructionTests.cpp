// Menu bars built from declarations, renaming items, hiding a window that
// was never made, and pausing the user-interface timer for good.
#include <gtest/gtest.h>

#include "ApplicationMenuConstructor.h"
#include "CAutoTimerCallback.h"
#include "CStaticTimer.h"
#include "GoldenImage.h"
#include "Torva2_MenuHandler.h"
#include "VAppMenu.h"
#include "VAppMenuBar.h"
#include "VAppMenuRequestor.h"
#include "VCtrlLibrary.h"
#include "VImage.h"
#include "VKeyCodes.h"
#include "VWindow.h"
#include "VWindowDelegate.h"

#include <cairo.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using VCtrl::ApplicationMenuConstructor;
using VCtrl::VAppMenu;
using VCtrl::VAppMenuRequestor;
using VCtrl::VAppMenuRequestorItem;

namespace {

VAppMenuRequestorItem Item(const char* title, int tag, int key, bool shift = false, bool command = false)
{
    VAppMenuRequestorItem item;
    item.m_title = title;
    item.m_commandNumber = tag;
    item.m_keyCode = key;
    item.m_shift = shift ? 1 : 0;
    item.m_command = command ? 1 : 0;
    return item;
}

// File: A (no key), B (Ctrl+N), a divider and Recent holding P (Shift+K) and
// Q (no key); Help: About.
std::vector<VAppMenuRequestor> DeclaredMenus()
{
    VAppMenuRequestor file;
    file.m_title = "File";
    file.m_items.push_back(Item("A", 1, -1));
    file.m_items.push_back(Item("B", 2, 'N', false, true));
    file.m_items.push_back(Item(VAppMenu::kAppMenuSeperator, -1, -1));
    VAppMenuRequestorItem recent = Item("Recent", -1, -1);
    recent.m_subItems.push_back(Item("P", 10, 'K', true));
    recent.m_subItems.push_back(Item("Q", 11, -1));
    file.m_items.push_back(recent);
    VAppMenuRequestor help;
    help.m_title = "Help";
    help.m_items.push_back(Item("About", 20, -1));
    return {file, help};
}

class CommandRecorder : public VCtrl::VWindowDelegate
{
public:
    void WindowCommand(int tag, VCtrl::VWindow*) override { m_commands.push_back(tag); }
    void WindowHidden(VCtrl::VWindow*) override { ++m_hidden; }
    std::vector<int> m_commands;
    int m_hidden = 0;
};

class MenuConstruction : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VAppMenu::ResetMainMenu();
        VAppMenu::s_isRunningAsPlugin = false;
    }
    void TearDown() override
    {
        m_constructor.Uninitialize();
        VAppMenu::ResetMainMenu();
        VAppMenu::s_isRunningAsPlugin = true;
    }
    ApplicationMenuConstructor m_constructor;
};

} // namespace

TEST_F(MenuConstruction, CountsKeyedItemsOverTheWholeTree)
{
    std::vector<VAppMenuRequestor> requestors = DeclaredMenus();
    m_constructor.Initialize();
    EXPECT_EQ(VAppMenu::ConstructMenu(requestors, nullptr, nullptr, true, &m_constructor), 2);

    // Each requestor and sub-menu item keeps the menu built for it.
    ASSERT_NE(requestors[0].m_hostMenu, nullptr);
    ASSERT_NE(requestors[1].m_hostMenu, nullptr);
    ASSERT_NE(requestors[0].m_items[3].m_hostSubMenu, nullptr);
    EXPECT_EQ(requestors[0].m_items[0].m_hostSubMenu, nullptr);

    const VAppMenu::Menu& bar = VAppMenu::MainMenu();
    ASSERT_EQ(bar.m_items.size(), 2u);
    EXPECT_EQ(bar.m_items[0].m_title, "File");
    EXPECT_EQ(bar.m_items[1].m_title, "Help");
    const VAppMenu::Menu& file = *bar.m_items[0].m_submenu;
    ASSERT_EQ(file.m_items.size(), 4u);
    EXPECT_EQ(file.m_items[0].m_title, "A");
    EXPECT_EQ(file.m_items[0].m_tag, 1);
    EXPECT_EQ(file.m_items[0].m_keyEquivalent, 0u);
    EXPECT_EQ(file.m_items[1].m_tag, 2);
    EXPECT_EQ(file.m_items[1].m_keyEquivalent, static_cast<uint32_t>('n'));
    EXPECT_EQ(file.m_items[1].m_modifierMask, VAppMenu::kMaskCommand);
    EXPECT_TRUE(file.m_items[2].m_separator);
    ASSERT_TRUE(file.m_items[3].m_submenu);
    EXPECT_EQ(file.m_items[3].m_title, "Recent");
    const VAppMenu::Menu& recent = *file.m_items[3].m_submenu;
    ASSERT_EQ(recent.m_items.size(), 2u);
    EXPECT_EQ(recent.m_items[0].m_tag, 10);
    EXPECT_EQ(recent.m_items[0].m_keyEquivalent, static_cast<uint32_t>('k'));
    EXPECT_EQ(recent.m_items[0].m_modifierMask, VAppMenu::kMaskShift);
    EXPECT_EQ(recent.m_items[1].m_keyEquivalent, 0u);
    EXPECT_EQ(VCtrl::VAppMenuBar::ShortcutText(recent.m_items[0]), "Shift+K");
}

TEST_F(MenuConstruction, TheApplicationMenuRoutesEveryBuiltMenuToTheWindow)
{
    VCtrl::VWindow window;
    CommandRecorder recorder;
    window.SetWindowDelegate(&recorder);
    m_constructor.Initialize();
    m_constructor.SetWindow(&window);
    m_constructor.GetRequestors() = DeclaredMenus();
    VAppMenu::ConstructApplicationMenu(m_constructor);

    ASSERT_NE(m_constructor.GetApplicationMenu(), nullptr);
    VCtrl::Torva2_MenuHandler* handler = m_constructor.GetMenuHandler();
    ASSERT_NE(handler, nullptr);
    const VAppMenu::Menu& bar = VAppMenu::MainMenu();
    ASSERT_EQ(bar.m_items.size(), 2u) << "the application menu itself joins no bar";
    const VAppMenu::Menu& file = *bar.m_items[0].m_submenu;
    EXPECT_TRUE(handler->IsRegistered(&file));
    EXPECT_TRUE(handler->IsRegistered(file.m_items[3].m_submenu.get()));
    EXPECT_TRUE(handler->IsRegistered(bar.m_items[1].m_submenu.get()));

    // A chosen item and a shortcut both reach the window's delegate.
    handler->handleMenuEvent(file.m_items[3].m_submenu->m_items[1]);
    EXPECT_TRUE(handler->HandleShortcut('N', VCtrl::kModifierCommand));
    EXPECT_EQ(recorder.m_commands, (std::vector<int>{11, 2}));
}

TEST_F(MenuConstruction, SetItemTitleRenamesOnlyAKnownTag)
{
    std::vector<VAppMenuRequestor> requestors = DeclaredMenus();
    m_constructor.Initialize();
    VAppMenu::ConstructMenu(requestors, nullptr, nullptr, true, &m_constructor);
    VAppMenu* file = requestors[0].m_hostMenu;
    const std::vector<VAppMenu::Item> before = file->GetHostMenu()->m_items;
    file->SetItemTitle(99, "Nothing");
    ASSERT_EQ(file->GetHostMenu()->m_items.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(file->GetHostMenu()->m_items[i].m_title, before[i].m_title);
    file->SetItemTitle(2, "Nouveau ✓");
    EXPECT_EQ(file->GetHostMenu()->m_items[1].m_title, "Nouveau ✓");
    // Items of sub-menus are the sub-menu's own.
    file->SetItemTitle(10, "Not here");
    EXPECT_EQ(file->GetHostMenu()->m_items[3].m_submenu->m_items[0].m_title, "P");

    // A window-bound menu without a menu of its own ignores it.
    VCtrl::VWindow window;
    VAppMenu bound("Bound", 0, &window, false);
    bound.SetItemTitle(1, "x");
    EXPECT_EQ(bound.GetHostMenu(), nullptr);
}

TEST_F(MenuConstruction, GoldenBarDrawnFromDeclarations)
{
    VCtrl::InitializeLibrary();
    {
        std::vector<VAppMenuRequestor> requestors = DeclaredMenus();
        m_constructor.Initialize();
        VAppMenu::ConstructMenu(requestors, nullptr, nullptr, true, &m_constructor);
        const VAppMenu::Menu& bar = VAppMenu::MainMenu();
        const VAppMenu::Menu& file = *bar.m_items[0].m_submenu;
        const VCtrl::TSize<int> fileSize = VCtrl::VAppMenuBar::PopupSize(file);
        const int width = 240, height = VCtrl::VAppMenuBar::kBarHeight + fileSize.height;
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0.5, 0.5, 0.55);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_t* strip = cairo_surface_create_for_rectangle(surface, 0, 0, width, VCtrl::VAppMenuBar::kBarHeight);
        cairo_t* stripCr = cairo_create(strip);
        VCtrl::VAppMenuBar::DrawBar(stripCr, width, bar, 0);
        cairo_destroy(stripCr);
        cairo_surface_destroy(strip);
        const int x = VCtrl::VAppMenuBar::LayoutTitles(bar)[0].x;
        cairo_surface_t* popup = cairo_surface_create_for_rectangle(surface, x, VCtrl::VAppMenuBar::kBarHeight,
                                                                    fileSize.width, fileSize.height);
        cairo_t* popupCr = cairo_create(popup);
        VCtrl::VAppMenuBar::DrawPopup(popupCr, file, 1);
        cairo_destroy(popupCr);
        cairo_surface_destroy(popup);
        cairo_surface_flush(surface);
        VFoundation::VObjectRef<VCtrl::VImage> image = VFoundation::MakeRef<VCtrl::VImage>();
        image->SetPlatformHandle(surface);
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*image, TORVA_VCTRL_GOLDEN_DIR, "declared-menu-bar.png"));
    }
    VCtrl::UninitializeLibrary();
}

TEST(WindowAdditions, HidingAWindowNeverMadeAnswersFalseAndTellsNoOne)
{
    VCtrl::VWindow window;
    CommandRecorder recorder;
    window.SetWindowDelegate(&recorder);
    EXPECT_FALSE(window.HideVWindow());
    EXPECT_EQ(recorder.m_hidden, 0);
    window.MoveToFont(); // nothing to raise: no effect, no failure
    EXPECT_FALSE(window.IsWindowVisible());
}

namespace {

class CountingTick : public VCtrl::CAutoTimerCallback
{
public:
    CountingTick() : CAutoTimerCallback(1) { StartTimerCallbacks(); }
    ~CountingTick() override { StopTimerCallbacks(); }
    void ATC_Tick() override { ++m_ticks; }
    int m_ticks = 0;
};

} // namespace

TEST(TimerPause, APausedTimerRunsNoCallbackAgain)
{
    VCtrl::CStaticTimer::ShutdownTimer();
    {
        CountingTick tick;
        VCtrl::CStaticTimer::Get()->ProcessCallbackList();
        ASSERT_EQ(tick.m_ticks, 1);
        VCtrl::CStaticTimer::Pause();
        EXPECT_TRUE(VCtrl::CStaticTimer::Get()->IsPaused());
        for (int i = 0; i < 5; ++i) VCtrl::CStaticTimer::Get()->ProcessCallbackList();
        // One registered after the pause is not ticked either, nor resumed by
        // its own resume.
        CountingTick later;
        later.ATC_Resume();
        VCtrl::CStaticTimer::Get()->ProcessCallbackList();
        EXPECT_EQ(tick.m_ticks, 1);
        EXPECT_EQ(later.m_ticks, 0);
    }
    // Pausing without a timer makes one, paused.
    VCtrl::CStaticTimer::ShutdownTimer();
    VCtrl::CStaticTimer::Pause();
    EXPECT_TRUE(VCtrl::CStaticTimer::Get()->IsPaused());
    VCtrl::CStaticTimer::ShutdownTimer();
}

namespace {

class AtomicTick : public VCtrl::CAutoTimerCallback
{
public:
    AtomicTick() : CAutoTimerCallback(1) { StartTimerCallbacks(); }
    ~AtomicTick() override { StopTimerCallbacks(); }
    void ATC_Tick() override { m_ticks.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<int> m_ticks{0};
};

// Waits until the condition holds, at most five seconds.
template <class Condition>
bool Eventually(Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace

TEST(TimerPause, APauseFromAnotherThreadStopsThePumpingThreadsPasses)
{
    VCtrl::CStaticTimer::ShutdownTimer();
    VCtrl::CStaticTimer* timer = VCtrl::CStaticTimer::Get();
    AtomicTick tick;
    std::atomic<bool> stop{false};
    std::thread pump([&] {
        while (!stop.load()) timer->ProcessCallbackList();
    });
    EXPECT_TRUE(Eventually([&] { return tick.m_ticks.load() > 10; }));
    VCtrl::CStaticTimer::Pause();
    // A pass already running may finish its tick; every later one ticks nothing.
    const int32_t passes = timer->GetPassCount();
    EXPECT_TRUE(Eventually([&] { return timer->GetPassCount() > passes + 1; }));
    const int ticksAfterPause = tick.m_ticks.load();
    EXPECT_TRUE(Eventually([&] { return timer->GetPassCount() > passes + 50; }));
    EXPECT_EQ(tick.m_ticks.load(), ticksAfterPause);
    stop = true;
    pump.join();
    VCtrl::CStaticTimer::ShutdownTimer();
}
