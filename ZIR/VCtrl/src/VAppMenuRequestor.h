#pragma once
// The menus an instrument asks the standalone shell to put in its menu bar:
// plain records that the instrument fills and the shell owns and builds
// into its own menus. Header-only, so the shell needs nothing else of the
// toolkit to read them.

#include <cstdint>
#include <string>
#include <vector>

namespace VCtrl {

class VAppMenu;

// One item. The modifier flags are 0 or 1, in this order (not the order of the
// modifier word's bits, VKeyCodes.h).
struct VAppMenuRequestorItem
{
    // VAppMenu::kAppMenuSeperator makes a divider.
    std::string m_title;
    // What the shell hands back when the item is chosen; -1 on a divider, not
    // used on an item that opens a submenu.
    int32_t m_commandNumber = -1;
    // VKeyCodes.h numbering; -1: no shortcut.
    int32_t m_keyCode = -1;
    uint8_t m_shift = 0;
    uint8_t m_command = 0;
    uint8_t m_option = 0;
    uint8_t m_control = 0;
    // Built by the shell for an item with sub-items; null until then. Not owned.
    VAppMenu* m_hostSubMenu = nullptr;
    // Non-empty for an item that opens a submenu.
    std::vector<VAppMenuRequestorItem> m_subItems;
};

// One menu of the bar.
struct VAppMenuRequestor
{
    std::vector<VAppMenuRequestorItem> m_items;
    std::string m_title;
    // Built by the shell; null until then. Not owned.
    VAppMenu* m_hostMenu = nullptr;
};

// The shell's list, in the order of the bar.
using VAppMenuRequestorList = std::vector<VAppMenuRequestor>;

} // namespace VCtrl
