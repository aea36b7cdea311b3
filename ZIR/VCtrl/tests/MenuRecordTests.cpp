// The menu records the shell receives and the key numbering their shortcuts use.
#include "VAppMenu.h"
#include "VAppMenuRequestor.h"
#include "VKeyCodes.h"

#include <gtest/gtest.h>

#include <string>

// Both ways of building a record are compared: one with its fields designated, and one
// default-constructed whose untouched fields must read as "no shortcut, no submenu".
TEST(MenuRecords, AnItemGivenOnlyATitleHasNoShortcutAndNoSubmenu)
{
    // Designators must follow the fields' order, which the shell relies on.
    const VCtrl::VAppMenuRequestorItem item{.m_title = "Undo",
                                            .m_commandNumber = 22,
                                            .m_keyCode = 'Z',
                                            .m_shift = 0,
                                            .m_command = 1,
                                            .m_option = 0,
                                            .m_control = 0,
                                            .m_hostSubMenu = nullptr,
                                            .m_subItems = {}};
    EXPECT_EQ(item.m_commandNumber, 22);
    EXPECT_EQ(item.m_keyCode, 90);
    EXPECT_EQ(item.m_command, 1);
    EXPECT_EQ(item.m_shift + item.m_option + item.m_control, 0);

    // Only the title is set, so the checks below read the record's own defaults, where -1 stands
    // for no command number.
    VCtrl::VAppMenuRequestorItem plain;
    plain.m_title = "Export As Audio";
    EXPECT_EQ(plain.m_commandNumber, -1);
    EXPECT_EQ(plain.m_keyCode, VCtrl::kKeyNone);
    EXPECT_EQ(plain.m_shift + plain.m_command + plain.m_option + plain.m_control, 0);
    EXPECT_EQ(plain.m_hostSubMenu, nullptr);
    EXPECT_TRUE(plain.m_subItems.empty());

    const VCtrl::VAppMenuRequestor menu{.m_items = {item, plain}, .m_title = "Edit", .m_hostMenu = nullptr};
    EXPECT_EQ(menu.m_title, "Edit");
    EXPECT_EQ(menu.m_items.size(), 2u);
    EXPECT_EQ(menu.m_hostMenu, nullptr);
    // Wrapping it in std::string makes the check compare characters, since EXPECT_EQ on two C
    // strings compares their addresses.
    EXPECT_EQ(std::string(VCtrl::VAppMenu::kAppMenuSeperator), "---");
}

TEST(MenuRecords, LettersOfEitherCaseAndDigitsAreTheirUpperCaseCodes)
{
    struct Case
    {
        char c;
        int32_t code;
    };
    // Lower case folds onto upper case, so 'z' and 'Z' both give 90, while '0' and '9' keep their
    // character codes 48 and 57. The failing character is streamed because the loop has no trace
    // of its own.
    for (const Case& c : {Case{'z', 90}, Case{'Z', 90}, Case{'a', 65}, Case{'0', 48}, Case{'9', 57}})
        EXPECT_EQ(VCtrl::KeyCodeFor(c.c), c.code) << c.c;
}
