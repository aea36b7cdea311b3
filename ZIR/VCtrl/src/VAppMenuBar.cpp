/*
 * Draws the main menu as a strip of titles with popup lists below, and runs the mouse and key
 * session that opens them and picks an item. Painting and hit testing take their rectangles from
 * the same layout functions, so a click lands on the row the user sees. Events enter at
 * OnViewEvent, which passes them to Pointer or Key; those change the popup stack m_popups and the
 * title index m_openIndex, and Paint redraws from that state. Entry 0 of the stack belongs to the
 * open title, and deeper entries are nested submenus. The input grab lasts from the first opened
 * menu until CloseMenus.
 */
#include "VAppMenuBar.h"

#include "GraphicsContextQuartz.h"
#include "Torva2_MenuHandler.h"
#include "Torva2_RootView.h"
#include "VFont.h"
#include "VKeyCodes.h"
#include "VWindow.h"
#include "X11Window.h"

#include <cairo.h>

#include <algorithm>

namespace VCtrl {

namespace X11 = VFoundation::Platform::X11;
using VFoundation::SString;

namespace {

constexpr int kKeyEscape = 27;
constexpr int kTitlePadding = 10;
// The check and arrow columns are reserved in every row, with or without a tick or arrow, so
// titles and shortcuts line up down the list.
constexpr int kCheckColumn = 22;
constexpr int kArrowColumn = 18;
constexpr int kShortcutGap = 24;
constexpr int kMinimumPopupWidth = 120;

const SColour kBarFill(236, 236, 236, 255);
const SColour kBarLine(190, 190, 190, 255);
const SColour kOpenFill(60, 110, 200, 255);
const SColour kText(20, 20, 20, 255);
const SColour kGreyText(150, 150, 150, 255);
const SColour kHighlightText(255, 255, 255, 255);
const SColour kPopupFill(250, 250, 250, 255);

// Non-owning list of the live bars: Create adds a bar once its view exists and the destructor
// removes it. ForRoot searches it.
std::vector<VAppMenuBar*>& Bars()
{
    static std::vector<VAppMenuBar*> bars;
    return bars;
}

// Made on first use and then shared by measuring and drawing, so the measured widths fit the drawn
// text.
GraphicsContext::FontRef MenuFont()
{
    static GraphicsContext::FontRef font = VFoundation::MakeRef<VFont>(SString(VFont::kDefaultFontName), 12);
    return font;
}

int TextWidth(const std::string& text)
{
    return GraphicsContext::MeasureStringSize(SString(text), *MenuFont()).width;
}

// A context over a cairo_t for one drawing; leaves the cairo_t as it was.
class Painter
{
public:
    Painter(cairo_t* cr, const TSize<int>& size) { m_context.Initialize(cr, nullptr, size, 1.0f); }
    ~Painter() { m_context.Uninitialize(); }
    GraphicsContextQuartz* operator->() { return &m_context; }

private:
    GraphicsContextQuartz m_context;
};

// The named keys are matched first, since their codes lie outside the printable range and would
// otherwise end as "?". Letters are shown in upper case: 's' becomes "S".
std::string KeyText(uint32_t key)
{
    switch (key)
    {
    case VAppMenu::kKeyEquivalentUp: return "Up";
    case VAppMenu::kKeyEquivalentDown: return "Down";
    case VAppMenu::kKeyEquivalentLeft: return "Left";
    case VAppMenu::kKeyEquivalentRight: return "Right";
    case VAppMenu::kKeyEquivalentDelete: return "Del";
    default: break;
    }
    if (key >= 'a' && key <= 'z') return std::string(1, static_cast<char>(key - 'a' + 'A'));
    if (key >= 0x20 && key < 0x7F) return std::string(1, static_cast<char>(key));
    return "?";
}

// A submenu item ignores its own m_enabled mark until a modal dialog is showing; a plain item is
// decided by the menu handler's validation in either case.
bool Enabled(const VAppMenu::Item& item)
{
    return item.m_submenu ? !VAppMenu::s_isShowingModalDialog || item.m_enabled
                          : Torva2_MenuHandler::validateMenuItem(item);
}

} // namespace

// The session's input comes through the bar's view; a popup's own view
// only asks to be painted again.
struct VAppMenuBar::Popup : X11::ViewListener
{
    explicit Popup(VAppMenuBar& bar) : owner(bar) {}
    void OnViewEvent(const X11::ViewEvent& event) override
    {
        if (event.kind == X11::ViewEvent::Kind::kExpose) owner.Paint();
    }
    VAppMenuBar& owner;
    // Shared ownership keeps the list alive while it is open, even if the main menu drops it
    // meanwhile.
    std::shared_ptr<VAppMenu::Menu> menu;
    // In root coordinates, and relative to the bar's view for the session.
    TRect<int> rect;
    // Pointer tests against this one, because grabbed events arrive in the bar view's coordinates.
    TRect<int> barRect;
    // Row index in the menu, -1 for none. It may name a greyed item, which DrawPopup then leaves
    // unlit.
    int highlighted = -1;
    // Declared before the view so that it is destroyed after it: the view sits inside this window.
    std::unique_ptr<X11::TopLevelWindow> window;
    std::unique_ptr<X11::View> view;
};

std::string VAppMenuBar::ShortcutText(const VAppMenu::Item& item)
{
    // Without a key the modifier bits are ignored. With one, prefixes come in a fixed order: key
    // 0x7F with Command and Option gives "Ctrl+Alt+Del".
    if (item.m_keyEquivalent == 0) return {};
    std::string text;
    // Our Command is Ctrl, Control is Super and Option is Alt.
    if (item.m_modifierMask & VAppMenu::kMaskCommand) text += "Ctrl+";
    if (item.m_modifierMask & VAppMenu::kMaskControl) text += "Super+";
    if (item.m_modifierMask & VAppMenu::kMaskOption) text += "Alt+";
    if (item.m_modifierMask & VAppMenu::kMaskShift) text += "Shift+";
    return text + KeyText(item.m_keyEquivalent);
}

// Gives one slot per item, so a slot index is also the index in the main menu. Titles with text
// widths 30 and 40 get x 4, width 50, and x 54, width 60.
std::vector<TRect<int>> VAppMenuBar::LayoutTitles(const VAppMenu::Menu& mainMenu)
{
    std::vector<TRect<int>> slots;
    int x = 4;
    for (const VAppMenu::Item& item : mainMenu.m_items)
    {
        const int width = TextWidth(item.m_title) + 2 * kTitlePadding;
        slots.emplace_back(x, 0, width, kBarHeight);
        x += width;
    }
    return slots;
}

void VAppMenuBar::DrawBar(cairo_t* cr, int width, const VAppMenu::Menu& mainMenu, int openIndex)
{
    Painter painter(cr, TSize<int>(width, kBarHeight));
    painter->DrawRectSolid(0, 0, width, kBarHeight, kBarFill);
    painter->DrawLine(0, kBarHeight - 1, width, kBarHeight - 1, kBarLine, 1.0f, GraphicsContext::kLineStyleSolid);
    const std::vector<TRect<int>> slots = LayoutTitles(mainMenu);
    for (size_t i = 0; i < slots.size(); ++i)
    {
        const bool open = static_cast<int>(i) == openIndex;
        // One pixel short of the bar's height, so the line along the bottom edge stays visible. An
        // openIndex of -1 matches no slot.
        if (open) painter->DrawRectSolid(slots[i].x, 0, slots[i].width, kBarHeight - 1, kOpenFill);
        painter->DrawText(slots[i], SString(mainMenu.m_items[i].m_title), open ? kHighlightText : kText, MenuFont(),
                          GraphicsContext::kAlignHCenter, GraphicsContext::kAlignVCenter);
    }
}

// Separators get a row too, which keeps row and item indexes equal. For item, separator, item the
// rows start at y 2, 22 and 30 and end at 50, two pixels inside the popup height of 52.
std::vector<TRect<int>> VAppMenuBar::LayoutItems(const VAppMenu::Menu& menu)
{
    const int width = PopupSize(menu).width;
    std::vector<TRect<int>> rows;
    int y = 2;
    for (const VAppMenu::Item& item : menu.m_items)
    {
        const int height = item.m_separator ? kSeparatorHeight : kItemHeight;
        rows.emplace_back(1, y, width - 2, height);
        y += height;
    }
    return rows;
}

// The widest title and the widest shortcut are found separately, as they may come from different
// items. Widths 80 and 50 give 22 + 80 + (50 + 24) + 18 = 194; a title of 40 with no shortcuts
// gives 80, raised to the minimum of 120. An empty menu is 120 by 4.
TSize<int> VAppMenuBar::PopupSize(const VAppMenu::Menu& menu)
{
    int titles = 0, shortcuts = 0, height = 4;
    for (const VAppMenu::Item& item : menu.m_items)
    {
        height += item.m_separator ? kSeparatorHeight : kItemHeight;
        if (item.m_separator) continue;
        titles = std::max(titles, TextWidth(item.m_title));
        const std::string shortcut = ShortcutText(item);
        if (!shortcut.empty()) shortcuts = std::max(shortcuts, TextWidth(shortcut) + kShortcutGap);
    }
    return {std::max(kMinimumPopupWidth, kCheckColumn + titles + shortcuts + kArrowColumn), height};
}

void VAppMenuBar::DrawPopup(cairo_t* cr, const VAppMenu::Menu& menu, int highlighted)
{
    const TSize<int> size = PopupSize(menu);
    Painter painter(cr, size);
    painter->DrawRectSolid(0, 0, size.width, size.height, kPopupFill);
    painter->DrawRect(0, 0, size.width, size.height, kBarLine, 1.0f, GraphicsContext::kLineStyleSolid);
    const std::vector<TRect<int>> rows = LayoutItems(menu);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const VAppMenu::Item& item = menu.m_items[i];
        const TRect<int>& row = rows[i];
        if (item.m_separator)
        {
            const int y = row.y + row.height / 2;
            painter->DrawLine(row.x + 6, y, row.x + row.width - 6, y, kBarLine, 1.0f,
                              GraphicsContext::kLineStyleSolid);
            continue;
        }
        const bool enabled = Enabled(item);
        // Pointer can highlight a greyed row, so the enabled state is checked again here.
        const bool lit = static_cast<int>(i) == highlighted && enabled;
        if (lit) painter->DrawRectSolid(row, kOpenFill);
        const SColour& colour = lit ? kHighlightText : enabled ? kText : kGreyText;
        if (item.m_checked)
        {
            // A tick in the check column.
            const std::vector<GraphicsPoint> tick = {{float(row.x + 7), float(row.y + 10)},
                                                     {float(row.x + 10), float(row.y + 14)},
                                                     {float(row.x + 16), float(row.y + 5)}};
            painter->DrawPolyLine(tick, colour, 2.0f, GraphicsContext::kLineStyleSolid);
        }
        painter->DrawText(TRect<int>(row.x + kCheckColumn, row.y, row.width - kCheckColumn - kArrowColumn, row.height),
                          SString(item.m_title), colour, MenuFont(), GraphicsContext::kAlignLeft,
                          GraphicsContext::kAlignVCenter);
        // Right-aligned against the arrow column, so shortcuts end at the same x in every row.
        const std::string shortcut = ShortcutText(item);
        if (!shortcut.empty())
            painter->DrawText(TRect<int>(row.x, row.y, row.width - kArrowColumn, row.height), SString(shortcut),
                              colour, MenuFont(), GraphicsContext::kAlignRight, GraphicsContext::kAlignVCenter);
        if (item.m_submenu)
        {
            const float x = float(row.x + row.width - 12), y = float(row.y + row.height / 2);
            const std::vector<GraphicsPoint> arrow = {{x, y - 4}, {x + 4, y}, {x, y + 4}};
            painter->DrawPolyLine(arrow, colour, 1.5f, GraphicsContext::kLineStyleSolid);
        }
    }
}

// --- The session -------------------------------------------------------------------

VAppMenuBar::VAppMenuBar(VWindow* window) : m_window(window) {}

std::unique_ptr<VAppMenuBar> VAppMenuBar::Create(VWindow* window)
{
    if (!window || !window->GetWindowId()) return nullptr;
    std::unique_ptr<VAppMenuBar> bar(new VAppMenuBar(window));
    // At least one pixel, so a window that has no width yet does not ask for an empty view.
    bar->m_width = std::max(1, window->GetContentSize().width);
    bar->m_view = X11::View::Create(window->GetWindowId(), bar->m_width, kBarHeight, bar.get(), nullptr);
    // The destructor runs here on a bar that is not in the list and has nothing open, so it finds
    // nothing to undo.
    if (!bar->m_view) return nullptr;
    Bars().push_back(bar.get());
    // A shortcut anywhere in the window, before the controls see the key.
    Torva2_RootView::SetShortcutHook([](CtrlRoot* root, int key, int modifiers) {
        // The hook captures nothing and looks the bar up by root for each key, so it serves every
        // window and holds no pointer to a bar that is gone. It answers false when there is no bar
        // or no handler.
        VAppMenuBar* owner = ForRoot(root);
        return owner && owner->m_handler && owner->m_handler->HandleShortcut(key, modifiers);
    });
    bar->Paint();
    return bar;
}

VAppMenuBar::~VAppMenuBar()
{
    // Runs while m_view still exists, since closing an open menu releases the grab and repaints
    // the bar.
    CloseMenus();
    std::erase(Bars(), this);
}

// A null root matches no bar, even one whose window has no root control.
VAppMenuBar* VAppMenuBar::ForRoot(const CtrlRoot* root)
{
    for (VAppMenuBar* bar : Bars())
        if (bar->m_window && root && bar->m_window->GetRootControl() == root) return bar;
    return nullptr;
}

unsigned long VAppMenuBar::WindowId() const
{
    return m_view ? m_view->WindowId() : 0;
}

void VAppMenuBar::SetWidth(int width)
{
    // A width of zero or less is ignored and the previous width stays.
    if (!m_view || width <= 0 || width == m_width) return;
    m_width = width;
    m_view->SetSize(width, kBarHeight);
    Paint();
}

// Null for an index outside the bar and for a title that carries no submenu; OpenMenu refuses
// both.
std::shared_ptr<VAppMenu::Menu> VAppMenuBar::MenuOfTitle(int index) const
{
    const VAppMenu::Menu& mainMenu = VAppMenu::MainMenu();
    if (index < 0 || static_cast<size_t>(index) >= mainMenu.m_items.size()) return nullptr;
    return mainMenu.m_items[size_t(index)].m_submenu;
}

TRect<int> VAppMenuBar::PopupRect(size_t level) const
{
    return level < m_popups.size() ? m_popups[level]->rect : TRect<int>();
}

unsigned long VAppMenuBar::PopupWindowId(size_t level) const
{
    return level < m_popups.size() && m_popups[level]->view ? m_popups[level]->view->WindowId() : 0;
}

namespace {

// A popup's windows at the rect; the view fills the override-redirect window.
bool MakePopupWindows(const TRect<int>& rect, std::unique_ptr<X11::TopLevelWindow>& window,
                      std::unique_ptr<X11::View>& view, X11::ViewListener* listener)
{
    X11::WindowStyle style;
    style.overrideRedirect = true;
    style.borderless = true;
    // The window manager neither places nor decorates an override-redirect window, so the popup
    // appears exactly at the rect.
    window = X11::TopLevelWindow::Create({rect.x, rect.y, rect.width, rect.height}, style, "", nullptr);
    if (!window) return false;
    view = X11::View::Create(window->WindowId(), rect.width, rect.height, listener, nullptr);
    if (!view) return false;
    // Shown last, so a failed view leaves no empty window on screen; the caller drops the popup on
    // false.
    window->Show();
    return true;
}

} // namespace

bool VAppMenuBar::OpenMenu(int index)
{
    // Looked up before anything closes, so a title without a menu leaves the open popup as it is.
    const std::shared_ptr<VAppMenu::Menu> menu = MenuOfTitle(index);
    const std::vector<TRect<int>> slots = LayoutTitles(VAppMenu::MainMenu());
    if (!menu || !m_view) return false;
    // Not CloseMenus: moving from title to title must keep the grab and m_pressedOnTitle.
    CloseFrom(0);
    int barX = 0, barY = 0;
    X11::WindowRootOrigin(m_view->WindowId(), barX, barY);
    auto popup = std::make_unique<Popup>(*this);
    popup->menu = menu;
    const TSize<int> size = PopupSize(*menu);
    // With the bar's view at root (300, 200) and a slot at x 54, barRect starts at (54, 22) and
    // rect at (354, 222).
    popup->barRect = TRect<int>(slots[size_t(index)].x, kBarHeight, size.width, size.height);
    popup->rect = TRect<int>(barX + popup->barRect.x, barY + popup->barRect.y, size.width, size.height);
    if (!MakePopupWindows(popup->rect, popup->window, popup->view, popup.get())) return false;
    m_popups.push_back(std::move(popup));
    m_openIndex = index;
    // Every pointer and key event of the session comes to the bar's view.
    if (!m_grabbed) m_grabbed = X11::GrabInput(m_view->WindowId());
    Paint();
    return true;
}

// Needs an open level and a valid item index. No level is added when the item has no submenu or
// its windows cannot be made, so Key checks the popup count afterwards.
void VAppMenuBar::OpenSubmenu(size_t level, int item)
{
    CloseFrom(level + 1);
    const Popup& parent = *m_popups[level];
    const std::shared_ptr<VAppMenu::Menu> menu = parent.menu->m_items[size_t(item)].m_submenu;
    if (!menu) return;
    const TRect<int> row = LayoutItems(*parent.menu)[size_t(item)];
    auto popup = std::make_unique<Popup>(*this);
    popup->menu = menu;
    const TSize<int> size = PopupSize(*menu);
    // The submenu overlaps its parent by two pixels, and its first row, at y 2, lines up with the
    // parent row. For a parent 194 wide and a row at y 22, the offset is (192, 20).
    const int dx = parent.rect.width - 2, dy = row.y - 2;
    popup->barRect = TRect<int>(parent.barRect.x + dx, parent.barRect.y + dy, size.width, size.height);
    popup->rect = TRect<int>(parent.rect.x + dx, parent.rect.y + dy, size.width, size.height);
    if (!MakePopupWindows(popup->rect, popup->window, popup->view, popup.get())) return;
    m_popups.push_back(std::move(popup));
}

// The level is the number of popups that remain: CloseFrom(level + 1) keeps that level and drops
// its submenus, deepest first.
void VAppMenuBar::CloseFrom(size_t level)
{
    while (m_popups.size() > level) m_popups.pop_back();
}

void VAppMenuBar::CloseMenus()
{
    CloseFrom(0);
    if (m_grabbed) X11::UngrabInput();
    m_grabbed = false;
    m_pressedOnTitle = false;
    // Remembered before the reset, as Paint must see m_openIndex at -1 to draw the title unlit,
    // and is not needed if no title was open.
    const bool wasOpen = m_openIndex >= 0;
    m_openIndex = -1;
    if (wasOpen) Paint();
}

void VAppMenuBar::Choose(size_t level, int item)
{
    // A copy, because CloseMenus destroys the popup and the handler may change the menus while it
    // works.
    const VAppMenu::Item chosen = m_popups[level]->menu->m_items[size_t(item)];
    // A separator, a submenu title or a greyed item leaves the menus open.
    if (chosen.m_separator || chosen.m_submenu || !Enabled(chosen)) return;
    // Closed before the handler runs, so the command does not start under the pointer and keyboard
    // grab.
    CloseMenus();
    if (m_handler) m_handler->handleMenuEvent(chosen);
}

// Answers -1 off the strip, in the margin before the first title and past the last one. The right
// edge is exclusive, so a shared border belongs to the next title.
int VAppMenuBar::TitleAt(int x, int y) const
{
    if (y < 0 || y >= kBarHeight) return -1;
    const std::vector<TRect<int>> slots = LayoutTitles(VAppMenu::MainMenu());
    for (size_t i = 0; i < slots.size(); ++i)
        if (x >= slots[i].x && x < slots[i].x + slots[i].width) return static_cast<int>(i);
    return -1;
}

void VAppMenuBar::Pointer(int x, int y, bool press, bool release)
{
    // The deepest popup under the pointer first.
    for (size_t level = m_popups.size(); level-- > 0;)
    {
        // A submenu overlaps its parent, so the order decides which of them gets the shared
        // pixels.
        Popup& popup = *m_popups[level];
        const TRect<int>& r = popup.barRect;
        if (x < r.x || x >= r.x + r.width || y < r.y || y >= r.y + r.height) continue;
        const std::vector<TRect<int>> rows = LayoutItems(*popup.menu);
        // Stays -1 in the two-pixel margins above and below the rows.
        int item = -1;
        for (size_t i = 0; i < rows.size(); ++i)
            if (y - r.y >= rows[i].y && y - r.y < rows[i].y + rows[i].height) item = static_cast<int>(i);
        // Acts on a change of row only; otherwise each small move within a row would close and
        // rebuild its submenu.
        if (item != popup.highlighted)
        {
            popup.highlighted = item;
            if (item >= 0 && popup.menu->m_items[size_t(item)].m_submenu &&
                Enabled(popup.menu->m_items[size_t(item)]))
                OpenSubmenu(level, item);
            else CloseFrom(level + 1);
            Paint();
        }
        // The release chooses, not the press, so a press on a title can be dragged to an item and
        // let go there. Choose may destroy this popup, so nothing uses it afterwards.
        if (release && item >= 0) Choose(level, item);
        return;
    }
    // Reached when the pointer is over no popup; the highlighted rows stay as they were.
    const int title = TitleAt(x, y);
    if (press)
    {
        if (title < 0) return CloseMenus();
        // A second press on the open title closes it. The flag, set by a press on a title, is
        // cleared by a release outside the popups or by CloseMenus.
        if (title == m_openIndex && !m_pressedOnTitle) return CloseMenus();
        m_pressedOnTitle = true;
        OpenMenu(title);
        return;
    }
    if (release) m_pressedOnTitle = false;
    // While a menu is open, moving onto another title switches to it without a press.
    if (title >= 0 && m_openIndex >= 0 && title != m_openIndex) OpenMenu(title);
}

// Skips separators and disabled items and wraps at both ends; if no row qualifies the highlight
// stays. It does not paint, which is left to the caller.
void VAppMenuBar::MoveHighlight(size_t level, int step)
{
    Popup& popup = *m_popups[level];
    const int count = static_cast<int>(popup.menu->m_items.size());
    for (int i = 1; i <= count; ++i)
    {
        // Adding count * 2 keeps the left side of % from going negative. With 3 items and none
        // lit, down gives (-1 + 1 + 6) % 3 = 0, the first, and up gives (3 - 1 + 6) % 3 = 2, the
        // last.
        const int candidate = ((popup.highlighted < 0 && step < 0 ? count : popup.highlighted) + step * i + count * 2) %
                              std::max(count, 1);
        const VAppMenu::Item& item = popup.menu->m_items[size_t(candidate)];
        if (item.m_separator || !Enabled(item)) continue;
        popup.highlighted = candidate;
        break;
    }
    CloseFrom(level + 1);
}

// Keys act on the deepest popup. Cases that break are repainted at the end; those that return have
// closed the menus, were refused by Choose or changed nothing.
void VAppMenuBar::Key(int keyCode)
{
    if (m_popups.empty()) return;
    const size_t level = m_popups.size() - 1;
    Popup& popup = *m_popups[level];
    const int titles = static_cast<int>(VAppMenu::MainMenu().m_items.size());
    switch (keyCode)
    {
    case kKeyEscape: return CloseMenus();
    case kKeyDown: MoveHighlight(level, 1); break;
    case kKeyUp: MoveHighlight(level, -1); break;
    case kKeyRight:
        // On a row without a submenu, Right moves to the next title even from a nested popup.
        if (popup.highlighted >= 0 && popup.menu->m_items[size_t(popup.highlighted)].m_submenu)
        {
            OpenSubmenu(level, popup.highlighted);
            // Lights the first usable row of the new submenu, provided a level was really added.
            if (m_popups.size() > level + 1) MoveHighlight(level + 1, 1);
        }
        else if (titles > 0) OpenMenu((m_openIndex + 1) % titles);
        break;
    case kKeyLeft:
        // Left leaves one nested level; in the first popup it goes to the previous title, wrapping
        // from index 0 of 3 to (0 + 3 - 1) % 3 = 2.
        if (level > 0) CloseFrom(level);
        else if (titles > 0) OpenMenu((m_openIndex + titles - 1) % titles);
        break;
    case kKeyReturn:
    case kKeySpace:
        if (popup.highlighted < 0) break;
        if (popup.menu->m_items[size_t(popup.highlighted)].m_submenu)
        {
            OpenSubmenu(level, popup.highlighted);
            if (m_popups.size() > level + 1) MoveHighlight(level + 1, 1);
            break;
        }
        return Choose(level, popup.highlighted);
    default: return;
    }
    Paint();
}

void VAppMenuBar::OnViewEvent(const X11::ViewEvent& event)
{
    using Kind = X11::ViewEvent::Kind;
    switch (event.kind)
    {
    case Kind::kMouse:
        // A double click counts as a press, so the second of two quick presses is acted on as
        // well.
        if (event.action == X11::MouseAction::kLeftDown || event.action == X11::MouseAction::kLeftDoubleClick)
            Pointer(event.x, event.y, true, false);
        else if (event.action == X11::MouseAction::kLeftUp) Pointer(event.x, event.y, false, true);
        break;
    case Kind::kMove:
        // Moves matter only during a session; hovering over a closed bar opens nothing.
        if (!m_popups.empty()) Pointer(event.x, event.y, false, false);
        break;
    case Kind::kKeyDown:
        // An open menu takes the keys for navigation, so shortcuts are tried from here only while
        // it is closed.
        if (!m_popups.empty()) Key(event.keyCode);
        else if (m_handler) m_handler->HandleShortcut(event.keyCode, event.modifiers);
        break;
    case Kind::kExpose:
    case Kind::kResized: Paint(); break;
    default: break;
    }
}

void VAppMenuBar::Paint()
{
    if (!m_view) return;
    cairo_t* cr = cairo_create(m_view->BackBuffer());
    DrawBar(cr, m_width, VAppMenu::MainMenu(), m_openIndex);
    cairo_destroy(cr);
    // Pending cairo drawing must reach the back buffer before Present shows it.
    cairo_surface_flush(m_view->BackBuffer());
    const X11::PixelRect whole{0, 0, m_width, kBarHeight};
    m_view->Present(&whole, 1);
    for (const std::unique_ptr<Popup>& popup : m_popups)
    {
        if (!popup->view) continue;
        cairo_t* pcr = cairo_create(popup->view->BackBuffer());
        DrawPopup(pcr, *popup->menu, popup->highlighted);
        cairo_destroy(pcr);
        cairo_surface_flush(popup->view->BackBuffer());
        const X11::PixelRect all{0, 0, popup->rect.width, popup->rect.height};
        popup->view->Present(&all, 1);
    }
}

} // namespace VCtrl
