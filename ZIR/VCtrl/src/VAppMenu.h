#pragma once
// The application's menus: titled menus of items with a tag, a check, an
// enabled mark and a shortcut, and submenus. X has no menu bar of its own,
// so the model lives here (the main menu is a process-wide menu of menus)
// and the window holding it draws it (VAppMenuBar.h). The standalone shell
// builds its bar from its requestors (VAppMenuRequestor.h) through these
// calls. Editor thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VCtrl {

class ApplicationMenuConstructor;
class VWindow;
struct VAppMenuRequestor;
struct VAppMenuRequestorItem;

class VAppMenu
{
public:
    // An item with this title is a divider.
    static constexpr const char kAppMenuSeperator[] = "---";

    // Host key equivalents of the keys that have no character.
    static constexpr uint32_t kKeyEquivalentUp = 0xF700;
    static constexpr uint32_t kKeyEquivalentDown = 0xF701;
    static constexpr uint32_t kKeyEquivalentLeft = 0xF702;
    static constexpr uint32_t kKeyEquivalentRight = 0xF703;
    static constexpr uint32_t kKeyEquivalentDelete = 0x7F;
    // Modifier mask bits; the toolkit's modifier bits shifted left by 17.
    static constexpr uint32_t kMaskShift = 0x20000;
    static constexpr uint32_t kMaskControl = 0x40000;
    static constexpr uint32_t kMaskOption = 0x80000;
    static constexpr uint32_t kMaskCommand = 0x100000;

    // What an item does besides its tag: the edit items a modal dialog adds
    // go to the focused text field.
    enum class StandardAction
    {
        kNone,
        kCut,
        kCopy,
        kPaste,
    };

    struct Menu;
    struct Item
    {
        std::string m_title;
        int m_tag = 0;
        bool m_separator = false;
        bool m_checked = false;
        bool m_enabled = true;
        // 0: no shortcut.
        uint32_t m_keyEquivalent = 0;
        uint32_t m_modifierMask = 0;
        StandardAction m_action = StandardAction::kNone;
        std::shared_ptr<Menu> m_submenu;
    };
    struct Menu
    {
        std::string m_title;
        std::vector<Item> m_items;
        // Off once items are appended through a VAppMenu: they keep the
        // enabled mark they were given.
        bool m_autoenablesItems = true;

        Item* FindItemWithTag(int tag);
        Item* FindItemWithTitle(const std::string& title);
        void RemoveItemWithTitle(const std::string& title);
    };

    // The integer is ignored. With addToMainMenu the menu joins the main
    // menu; with neither that nor a window it waits to be appended to
    // another menu; with a window and without addToMainMenu it has no menu
    // and ignores the item calls.
    VAppMenu(const std::string& title, int, VWindow* window, bool addToMainMenu);
    virtual ~VAppMenu();
    VAppMenu(const VAppMenu&) = delete;
    VAppMenu& operator=(const VAppMenu&) = delete;

    // Nothing on this platform.
    void InsertStandardMenuItems() {}
    void AppendMenuItem(const std::string& title, int tag, bool checkState, int key, bool shift, bool control,
                        bool option, bool command);
    // To this menu, or to the main menu when this one has none.
    void AppendMenu(VAppMenu* submenu);
    // Into the Preferences submenu of the first (application) menu; nothing
    // when it is missing. Key 46 is "." here.
    static void AppendToPreferencesMenu(const std::string& title, int tag, bool checkState, int key, bool shift,
                                        bool control, bool option, bool command);
    void SetItemEnabled(int tag, bool enabled);
    // The item of this menu (not of its sub-menus) with the tag gets the
    // title; nothing without a menu or such an item.
    void SetItemTitle(int tag, const std::string& title);

    // --- Menus from declarations (ApplicationMenuConstructor.h).
    // The constructor's application menu and handler, then its requestors'
    // menus in the main menu, all routed through that handler; the window's
    // drawn bar takes the handler too.
    static void ConstructApplicationMenu(ApplicationMenuConstructor& constructor);
    // One menu per requestor, in order, kept in the requestor (and owned by
    // the constructor); the parent is not used. Answers the items with a
    // shortcut over the whole tree.
    static int ConstructMenu(std::vector<VAppMenuRequestor>& requestors, VAppMenu* parent, VWindow* window,
                             bool addToMainMenu, ApplicationMenuConstructor* constructor);
    // The items into menu: a plain item (or "---" divider) each, a sub-menu
    // for an item with sub-items, filled the same way and kept in the item.
    // Answers the plain items with a shortcut, sub-menus' included.
    static int AppendItemsToMenu(std::vector<VAppMenuRequestorItem>& items, VAppMenu* menu,
                                 ApplicationMenuConstructor* constructor);

    const std::string& GetTitle() const { return m_title; }
    bool HasWindow() const { return m_hasWindow; }
    VWindow* GetWindow() const { return m_window; }
    // Null for a window-bound menu.
    const std::shared_ptr<Menu>& GetHostMenu() const { return m_hostMenu; }

    // The process's main menu: a menu whose items carry the menus of the bar.
    static Menu& MainMenu();
    // Empties it (a standalone shell's start, tests).
    static void ResetMainMenu();

    // The key equivalent of a toolkit key code (VKeyCodes.h), 0 for -1;
    // deleteKey maps 46 to the delete key.
    static uint32_t KeyEquivalentForKey(int key, bool deleteKey);
    static uint32_t ModifierMask(bool shift, bool control, bool option, bool command);

    // Held while a modal dialog runs: adds Cut, Copy and Paste to the Edit
    // menu where they are missing and, in the standalone application,
    // restricts the menus to them. Contexts nest; the inner one's end
    // already clears the flag and restores its own copy of the main menu.
    class VAppMenuModalDialogContext
    {
    public:
        VAppMenuModalDialogContext();
        ~VAppMenuModalDialogContext();
        VAppMenuModalDialogContext(const VAppMenuModalDialogContext&) = delete;
        VAppMenuModalDialogContext& operator=(const VAppMenuModalDialogContext&) = delete;

    private:
        bool m_addedEdit = false;
        bool m_addedCut = false;
        bool m_addedCopy = false;
        bool m_addedPaste = false;
        bool m_keptMainMenu = false;
        std::vector<Item> m_mainMenuCopy;
    };

    // True at program start; the standalone application clears it before it
    // builds its menus. The plug-in never shows a bar.
    static bool s_isRunningAsPlugin;
    // True while a modal-dialog context of the standalone application lives.
    static bool s_isShowingModalDialog;

private:
    static void AppendItemTo(Menu& menu, const std::string& title, int tag, bool checkState, int key, bool shift,
                             bool control, bool option, bool command, bool deleteKey);

    std::string m_title;
    bool m_hasWindow = false;
    VWindow* m_window = nullptr;
    std::shared_ptr<Menu> m_hostMenu;
};

} // namespace VCtrl
