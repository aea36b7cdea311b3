// The standalone application's six menus: every item as the shell receives
// it, their shortcuts against the key table, and the keys going quiet once the
// menus carry them.
#include "KeyShortcut.h"
#include "KeyboardAccelerator.h"
#include "Options.h"
#include "ScopedRealtimeCheck.h"
#include "TorvaTestSupport.h"
#include "Editor.h"
#include "VAppMenu.h"
#include "VAppMenuRequestor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <map>
#include <string>
#include <vector>

namespace {

using VCtrl::VAppMenuRequestor;
using VCtrl::VAppMenuRequestorItem;
using VCtrl::VAppMenuRequestorList;

// One expected item: the flags in the menus' order, shift, command, option,
// control.
struct ItemRow
{
    const char* title;
    // The command number. Dividers and submenu titles hold -1; it is compared for dividers but not
    // for submenus.
    int32_t number;
    // The key's code, with -1 for an item without a shortcut. Letters use their capital's code, so
    // 79 is O and 83 is S.
    int32_t keyCode;
    uint8_t shift, command, option, control;
    // Empty for an ordinary item or a divider. Whether it is empty decides if ExpectItems compares
    // the number.
    std::vector<ItemRow> sub;
};

struct MenuRow
{
    const char* title;
    std::vector<ItemRow> items;
};

// An item without a shortcut: key code -1 and all four flags clear.
ItemRow Plain(const char* title, int32_t number)
{
    return {title, number, -1, 0, 0, 0, 0, {}};
}

// A divider is an ordinary row with a fixed title and no command, so it takes a place in the list
// and counts towards the menu's size.
ItemRow Divider()
{
    return {"---", -1, -1, 0, 0, 0, 0, {}};
}

// The order of menus and items is part of what is tested, since ExpectItems and ExpectSixMenus
// compare by position. An item added to a menu needs its row at the same place here, and the item
// counts written out in the Initialize test change with it.
const std::vector<MenuRow>& ExpectedMenus()
{
    static const std::vector<MenuRow> menus = {
        {"Preferences", {{"Preferences", 0, 44, 0, 1, 0, 0, {}}}},
        {"File",
         {{"Open Preset", 1, 79, 0, 1, 0, 0, {}},
          {"Open Engine", 2, 79, 0, 1, 1, 0, {}},
          {"Open Kit", 3, 79, 1, 1, 0, 0, {}},
          {"Open Others...", -1, -1, 0, 0, 0, 0,
           {Plain("Open Pad", 4), Plain("Open PatternBank", 5), Plain("Open Pattern", 6),
            Plain("Open Pattern As MIDI", 7), Plain("Open Mapping", 8)}},
          Divider(),
          {"Save Preset", 9, 83, 0, 1, 0, 0, {}},
          {"Save Preset As...", 10, 83, 1, 1, 0, 0, {}},
          Plain("Save Engine", 11),
          Plain("Save Engine As...", 12),
          {"Save Kit", 13, 83, 0, 1, 1, 0, {}},
          {"Save Kit As...", 14, 83, 1, 1, 1, 0, {}},
          {"Save Others...", -1, -1, 0, 0, 0, 0,
           {Plain("Save Pad", 15), Plain("Save PatternBank", 16), Plain("Save Pattern", 17),
            Plain("Save Pattern As MIDI", 18), Plain("Save Mapping", 19)}},
          Divider(),
          Plain("Export As Audio", 20)}},
        {"Edit",
         {{"Undo", 22, 90, 0, 1, 0, 0, {}},
          {"Redo", 23, 90, 1, 1, 0, 0, {}},
          {"Delete Selected Steps", 24, 46, 0, 0, 0, 0, {}},
          Divider(),
          {"Find", 26, 70, 0, 1, 0, 0, {}},
          {"Filter Browser List", 25, 70, 1, 1, 0, 0, {}}}},
        {"Browser",
         {{"Next File", 36, 40, 0, 0, 0, 0, {}},
          {"Previous File", 37, 38, 0, 0, 0, 0, {}},
          {"Next Location", 38, 39, 0, 0, 0, 0, {}},
          {"Previous Location", 39, 37, 0, 0, 0, 0, {}},
          {"Enter Folder", 40, 13, 0, 0, 0, 0, {}},
          {"Parent Folder", 41, 37, 1, 0, 0, 0, {}},
          {"Refresh", 42, 82, 1, 1, 0, 0, {}}}},
        {"Transport",
         {{"Play", 27, 32, 0, 0, 0, 0, {}},
          {"Record", 28, 82, 0, 0, 0, 0, {}},
          {"Retro Record", 29, 82, 0, 1, 1, 0, {}},
          {"Metronome", 30, 77, 0, 0, 0, 0, {}},
          {"Input Quantize", 31, 75, 0, 0, 0, 0, {}},
          {"Song mode", 32, 83, 0, 0, 0, 0, {}},
          {"Return to zero", 34, 48, 0, 0, 0, 0, {}},
          {"Loop", 33, 76, 0, 0, 0, 0, {}},
          {"Panic", 35, 80, 1, 1, 0, 0, {}}}},
        {"View",
         {{"Browser", 51, 49, 0, 0, 0, 0, {}},
          {"Quellix", 50, 50, 0, 0, 0, 0, {}},
          Divider(),
          {"Pattern", 43, 51, 0, 0, 0, 0, {}},
          Divider(),
          {"Layer Mixer", 48, 52, 0, 0, 0, 0, {}},
          {"Pad Mixer", 47, 53, 0, 0, 0, 0, {}},
          {"Mixer", 46, 54, 0, 0, 0, 0, {}},
          Divider(),
          {"Scenes", 44, 55, 0, 0, 0, 0, {}},
          {"Song", 45, 56, 0, 0, 0, 0, {}},
          Divider(),
          {"Mapping", 49, 57, 0, 0, 0, 0, {}},
          Divider(),
          Divider(),
          {"Reset UI size to default", 52, 49, 0, 0, 1, 1, {}},
          {"Reset UI scale to 100%", 53, 50, 0, 0, 1, 1, {}}}},
    };
    return menus;
}

void ExpectItems(const std::vector<VAppMenuRequestorItem>& items, const std::vector<ItemRow>& rows,
                 const std::string& where)
{
    // The sizes must agree before the loop indexes both lists with one counter. A failed ASSERT
    // leaves only this call, so the caller goes on with its next item or menu.
    ASSERT_EQ(items.size(), rows.size()) << where;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const VAppMenuRequestorItem& item = items[i];
        const ItemRow& row = rows[i];
        SCOPED_TRACE(where + " / " + row.title);
        EXPECT_EQ(item.m_title, row.title);
        if (row.sub.empty()) // unused on a submenu
        {
            EXPECT_EQ(item.m_commandNumber, row.number);
        }
        EXPECT_EQ(item.m_keyCode, row.keyCode);
        EXPECT_EQ(item.m_shift, row.shift);
        EXPECT_EQ(item.m_command, row.command);
        EXPECT_EQ(item.m_option, row.option);
        EXPECT_EQ(item.m_control, row.control);
        EXPECT_EQ(item.m_hostSubMenu, nullptr);
        // The call is made for plain items too. Their expected list is empty, so it checks that
        // the item has no sub-items, and there the recursion ends.
        ExpectItems(item.m_subItems, row.sub, where + " / " + row.title);
    }
}

// Compares six menus in a row, starting at the given index. With first = 1 the View menu, sixth in
// the table, is looked for at menus[1 + 5]. More menus may follow, which lets a list holding the
// six twice be checked in two calls.
void ExpectSixMenus(const VAppMenuRequestorList& menus, size_t first)
{
    const std::vector<MenuRow>& expected = ExpectedMenus();
    ASSERT_GE(menus.size(), first + expected.size());
    for (size_t m = 0; m < expected.size(); ++m)
    {
        const VAppMenuRequestor& menu = menus[first + m];
        EXPECT_EQ(menu.m_title, expected[m].title);
        EXPECT_EQ(menu.m_hostMenu, nullptr);
        ExpectItems(menu.m_items, expected[m].items, expected[m].title);
    }
}

// Gives each test an instrument with its editor open and the start-up messages already handled, so
// that the first message a test pops is one it caused itself.
class AppMenus : public TorvaTest::InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        m_torva = MakeInstrument();
        int window = 0;
        m_host.Dispatch(effEditOpen, 0, 0, &window);
        // The first open's start-up notices (and what handling them posts)
        // are not this test's: drained once the housekeeping thread rests.
        const uint64_t rounds = m_torva->GetEditor()->GetHousekeepingRounds();
        // Two more rounds are awaited, not one, because a round may have been under way when the
        // count was read. With a count of 5 the loop ends at 7, and by then one whole round has
        // begun and ended after the reading.
        while (m_torva->GetEditor()->GetHousekeepingRounds() < rounds + 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The second tick takes what the first one posted while it handled the notices.
        for (int tick = 0; tick < 2; ++tick) m_torva->RunEditorTick();
    }
    Torva* m_torva = nullptr;
};

TEST_F(AppMenus, InitializeAppendsTheSixMenusAfterTheShellsOwnAndSilencesTheKeys)
{
    // With the extended keys on, the later silence cannot be put down to this setting.
    Options::WriteBoolean("RespondToExtendedKeyboard", true);
    KeyboardAccelerator& accelerator = m_torva->GetKeyboardAccelerator();
    ASSERT_TRUE(accelerator.KeyTriggered(40, 0)) << "Down acts before the menus exist";
    VMessaging::MessageRing& editorQueue = m_torva->GetMessagePort()->EditorQueue();
    VFoundation::VObjectRef<VMessaging::Message> message;
    ASSERT_TRUE(editorQueue.PopObject(message));
    // The message goes back to its pool, and the queue is left empty for the check on command 43
    // further down.
    m_torva->GetMessagePort()->DisposeOfMessage(message);
    message.reset();

    // One menu with one item stands for the shell's own. It shows that Initialize appends to the
    // list and leaves what is already there as it was.
    VAppMenuRequestorList menus(1);
    menus[0].m_title = "Torva2";
    menus[0].m_items.push_back({});
    accelerator.Initialize(menus, m_torva);
    ASSERT_EQ(menus.size(), 7u);
    EXPECT_EQ(menus[0].m_title, "Torva2");
    EXPECT_EQ(menus[0].m_items.size(), 1u);
    ExpectSixMenus(menus, 1);
    // Index 0 is the shell's menu and 1 is Preferences, so File is 2 and View is 6. Dividers count
    // here, while the entries of a submenu do not: File has 12 items and 2 dividers.
    EXPECT_EQ(menus[2].m_items.size(), 14u) << "File";
    EXPECT_EQ(menus[6].m_items.size(), 17u) << "View";

    // From now on the menu items carry the shortcuts; the keys stay quiet
    // whatever the settings, and without reading them.
    EXPECT_TRUE(accelerator.GetKeyTable().empty());
    // The option is written before the check object is made, so the realtime check covers the key
    // presses and not the writing of the setting.
    for (bool extended : {true, false})
    {
        Options::WriteBoolean("RespondToExtendedKeyboard", extended);
        TorvaTest::ScopedRealtimeCheck check("keys once the menus exist");
        for (auto [key, modifiers] : {std::pair{40, 0}, std::pair{37, 0}, std::pair{32, 0}, std::pair{90, 8}})
            EXPECT_FALSE(accelerator.KeyTriggered(key, modifiers)) << key;
    }
    // Numbers still run.
    accelerator.AcceleratorTriggered(43);
    // The queue gives its oldest message first. Had one of the arrow presses above posted anything
    // to the editor, that message would come out here in place of the command's 326.
    ASSERT_TRUE(editorQueue.PopObject(message));
    EXPECT_EQ(message->GetMessageType(), 326u);
    m_torva->GetMessagePort()->DisposeOfMessage(message);

    // A second request appends the six again.
    accelerator.Initialize(menus, m_torva);
    ASSERT_EQ(menus.size(), 13u);
    // The first six are compared again to show that the second request left them unchanged; the
    // new ones begin at 1 + 6 = 7.
    ExpectSixMenus(menus, 1);
    ExpectSixMenus(menus, 7);
}

TEST(AppMenuShortcuts, EditBrowserTransportAndViewShortcutsAreTheKeyTables)
{
    // No instrument is needed, since the test reads only the key table and the menu builders are
    // static.
    KeyboardAccelerator accelerator(nullptr);
    // The map points into the key table and copies nothing, so the accelerator must stay alive and
    // its table unchanged until the last comparison. Initialize must not be called on it here, as
    // it empties the table.
    std::map<int32_t, const KeyShortcut*> byCommand;
    for (const KeyShortcut& shortcut : accelerator.GetKeyTable())
    {
        EXPECT_TRUE(byCommand.emplace(shortcut.m_command, &shortcut).second) << "one record per command";
        EXPECT_GE(shortcut.m_command, 22) << "commands 0 to 21 are the menus' only";
    }
    // Commands 22 to 53 make 53 - 22 + 1 = 32 records.
    ASSERT_EQ(byCommand.size(), 32u);

    VAppMenuRequestorList menus;
    // Only these four menus are built. Preferences and File use commands 0 to 20, which have no
    // key record, so their items could not be found in the map.
    KeyboardAccelerator::ConstructEditMenu(menus);
    KeyboardAccelerator::ConstructBrowserMenu(menus);
    KeyboardAccelerator::ConstructTransportMenu(menus);
    KeyboardAccelerator::ConstructViewMenu(menus);
    size_t seen = 0;
    for (const VAppMenuRequestor& menu : menus)
    {
        for (const VAppMenuRequestorItem& item : menu.m_items)
        {
            // Dividers carry no command, and looking one up would fail the test.
            if (item.m_title == VCtrl::VAppMenu::kAppMenuSeperator) continue;
            SCOPED_TRACE(menu.m_title + " / " + item.m_title);
            const auto found = byCommand.find(item.m_commandNumber);
            ASSERT_NE(found, byCommand.end());
            const KeyShortcut& key = *found->second;
            EXPECT_EQ(item.m_keyCode, key.m_keyCode);
            EXPECT_EQ(item.m_shift, key.m_shift);
            EXPECT_EQ(item.m_command, key.m_commandKey);
            EXPECT_EQ(item.m_option, key.m_option);
            EXPECT_EQ(item.m_control, key.m_control);
            // Dividers are not counted: 5 items in Edit, 7 in Browser, 9 in Transport and 11 in
            // View give the 32 of the key table.
            ++seen;
        }
    }
    EXPECT_EQ(seen, byCommand.size()) << "every key record has its menu item";
}

} // namespace
