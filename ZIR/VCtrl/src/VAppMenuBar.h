#pragma once
// X has no menu bar, so a window holding the main menu draws one: a strip
// of menu titles over the content, each opening a popup list in an
// override-redirect window (checks, greyed items, shortcut texts,
// separators, submenus), driven by mouse and keys while the session holds
// the pointer and keyboard; Escape closes. Chosen items and shortcuts go
// through the window's menu handler. The drawing is free of X, so it can be
// drawn off-screen too. Editor thread only.

#include "TRect.h"
#include "VAppMenu.h"
#include "X11View.h"

#include <memory>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

namespace VFoundation::Platform::X11 {
class TopLevelWindow;
}

namespace VCtrl {

class CtrlRoot;
class Torva2_MenuHandler;
class VWindow;

class VAppMenuBar : public VFoundation::Platform::X11::ViewListener
{
public:
    static constexpr int kBarHeight = 22;
    static constexpr int kItemHeight = 20;
    static constexpr int kSeparatorHeight = 8;

    // The strip over the window's top edge; null without a display.
    static std::unique_ptr<VAppMenuBar> Create(VWindow* window);
    ~VAppMenuBar() override;
    VAppMenuBar(const VAppMenuBar&) = delete;
    VAppMenuBar& operator=(const VAppMenuBar&) = delete;

    int Height() const { return kBarHeight; }
    void SetWidth(int width);
    // Not owned; chosen items and shortcuts go through it.
    void SetMenuHandler(Torva2_MenuHandler* handler) { m_handler = handler; }
    Torva2_MenuHandler* GetMenuHandler() const { return m_handler; }
    unsigned long WindowId() const;

    // --- Drawing, without X. The bar shows the main menu's items.
    // Each title's left edge and width in the bar.
    static std::vector<TRect<int>> LayoutTitles(const VAppMenu::Menu& mainMenu);
    static void DrawBar(cairo_t* cr, int width, const VAppMenu::Menu& mainMenu, int openIndex);
    static TSize<int> PopupSize(const VAppMenu::Menu& menu);
    // Each item's row in the popup.
    static std::vector<TRect<int>> LayoutItems(const VAppMenu::Menu& menu);
    static void DrawPopup(cairo_t* cr, const VAppMenu::Menu& menu, int highlighted);
    // The text of an item's shortcut ("Ctrl+Shift+S"), empty without one.
    static std::string ShortcutText(const VAppMenu::Item& item);

    // --- The session.
    // Opens that menu of the bar under its title; false outside the bar.
    bool OpenMenu(int index);
    void CloseMenus();
    bool IsMenuOpen() const { return !m_popups.empty(); }
    int OpenMenuIndex() const { return m_openIndex; }
    // The open popups, the bar's menu first, in root coordinates.
    size_t PopupCount() const { return m_popups.size(); }
    TRect<int> PopupRect(size_t level) const;
    unsigned long PopupWindowId(size_t level) const;
    // Paints the bar and every open popup.
    void Paint();

    void OnViewEvent(const VFoundation::Platform::X11::ViewEvent& event) override;

    // The bar of the window whose root this is, or null.
    static VAppMenuBar* ForRoot(const CtrlRoot* root);

private:
    struct Popup;
    explicit VAppMenuBar(VWindow* window);
    void OpenSubmenu(size_t level, int item);
    void CloseFrom(size_t level);
    void Choose(size_t level, int item);
    void Pointer(int x, int y, bool press, bool release);
    void Key(int keyCode);
    int TitleAt(int x, int y) const;
    void MoveHighlight(size_t level, int step);
    std::shared_ptr<VAppMenu::Menu> MenuOfTitle(int index) const;

    VWindow* m_window = nullptr;
    Torva2_MenuHandler* m_handler = nullptr;
    std::unique_ptr<VFoundation::Platform::X11::View> m_view;
    int m_width = 0;
    int m_openIndex = -1;
    bool m_grabbed = false;
    bool m_pressedOnTitle = false;
    std::vector<std::unique_ptr<Popup>> m_popups;
};

} // namespace VCtrl
