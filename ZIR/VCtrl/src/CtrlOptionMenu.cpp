/*
 * Builds a pop-up menu from rows and shows it, with sub menus nested to any depth. The adding
 * methods fill m_items; Appear then lays the rows out in m_port, places the menu on a focus panel
 * over the root and starts the tick, and Disappear takes that back. The rows report through
 * ItemBecameTarget, which moves the highlight and opens or closes sub menus, and ItemWasSelected,
 * which takes the menu down and then fires the row's event. Open menus form a chain, m_openSubMenu
 * leading down and m_parentMenu up, and a null m_parentMenu marks the top menu, which owns the
 * focus panel.
 */
#include "CtrlOptionMenu.h"

#include "CtrlFocusPanel.h"
#include "CtrlKeepAlive.h"
#include "CtrlOptionMenuItem.h"
#include "CtrlRoot.h"
#include "CtrlScrollBar.h"
#include "CtrlScrollContainer.h"
#include "CtrlScrollView.h"
#include "GraphicsContext.h"
#include "GraphicsContextPath.h"
#include "GraphicsContextScopes.h"
#include "OffscreenGraphicsContext.h"
#include "VColour.h"
#include "VFont.h"
#include "VImage.h"
#include "VKeyCodes.h"
#include "VStringTokenizer.h"

#include <algorithm>
#include <vector>

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlOptionMenu, CtrlPanel)

namespace {

constexpr int kEscape = 27;
constexpr int16_t kHolderZOrder = 6000;

// Makes a new object per call, so the class style and a style from AllocateNewStyle can be changed
// without touching each other.
VObjectRef<CtrlStyle> MakeMenuStyle()
{
    auto s = VFoundation::MakeRef<CtrlOptionMenuStyle>();
    s->SetAttribute(CtrlOptionMenuStyle::colSubMenuArrow, SColour(VColour::DarkGrey()));
    s->SetAttribute(CtrlOptionMenuStyle::colDivider, SColour(VColour::DarkGrey()));
    s->SetAttribute(CtrlStyle::realCornerRounding, 5.0f);
    s->SetAttribute(CtrlStyle::realShadowOpacity, 0.85f);
    s->SetAttribute(CtrlStyle::optDrawShadow, true);
    return s;
}

// The search begins with the control passed in, so a focus panel finds itself; null gives null.
CtrlFocusPanel* NearestFocusPanel(Ctrl* from)
{
    for (Ctrl* c = from; c; c = c->GetParent())
        if (auto* panel = dynamic_cast<CtrlFocusPanel*>(c)) return panel;
    return nullptr;
}

} // namespace

VObjectRef<CtrlStyle> CtrlOptionMenu::GetClassStyle() { return MakeMenuStyle(); }

CtrlOptionMenu::CtrlOptionMenu(VClass* cls) : CtrlOptionMenu(VObjectRef<CtrlOptionMenuStyle>(), cls) {}

CtrlOptionMenu::CtrlOptionMenu(const VObjectRef<CtrlOptionMenuStyle>& style, VClass* cls)
    : CtrlPanel(VObjectRefCast<CtrlStyle>(style), cls ? cls : TheClass()),
      CAutoTimerCallback(1),
      m_items(ItemArray::NewTyped())
{
    SetDrawShadow(true);
    SetStyleAttribute(CtrlStyle::optDrawShadow, true);
}

// Used by AddByPath to give the sub menus it makes the look of the menu they are built from.
// Without a menu to share with, the style reference is empty.
CtrlOptionMenu::CtrlOptionMenu(CtrlOptionMenu* shareStyleWith, VClass* cls)
    : CtrlPanel(shareStyleWith ? shareStyleWith->GetEffectiveStyle() : VObjectRef<CtrlStyle>(), cls ? cls : TheClass()),
      CAutoTimerCallback(1),
      m_items(ItemArray::NewTyped())
{
    SetDrawShadow(true);
    SetStyleAttribute(CtrlStyle::optDrawShadow, true);
}

CtrlOptionMenu::~CtrlOptionMenu()
{
    // The tick stops before anything it reads is torn down. Rows can outlive the menu if someone
    // else holds them, so each one's pointer back to this menu is cleared before the list lets go
    // of it.
    StopTimerCallbacks();
    m_blockImage = nullptr;
    m_scrollContainer = nullptr;
    m_port = nullptr;
    if (m_items)
    {
        for (const VObjectRef<CtrlOptionMenuItem>& item : *m_items) item->SetMenuDelegate(nullptr);
        m_items->RemoveAllObjects();
    }
    m_openSubMenu = nullptr;
}

VObjectRef<CtrlStyle> CtrlOptionMenu::AllocateNewStyle() const { return MakeMenuStyle(); }

// --- Building ---------------------------------------------------------------------------

void CtrlOptionMenu::AddItem(VObjectRef<CtrlOptionMenuItem> item)
{
    // A null item is ignored, so the loops over m_items can use the rows without a check. The
    // delegate is a pointer back to this menu, which RemoveAllItems and the destructor clear
    // again.
    if (!item) return;
    item->SetMenuDelegate(this);
    m_items->AddObjectTyped(item);
}

void CtrlOptionMenu::AddPlainItem(const VFoundation::SString& title, const CtrlEvent* event, EventFunction callback,
                                  bool enabled, VImage* icon)
{
    // A given event wins, and the callback counts only without one. The title is taken as it
    // stands whatever m_tokenise says, which is why the leaves of AddByPath end here and are not
    // split again.
    auto item = CtrlOptionMenuItem::NewTyped();
    if (event)
        item->Initialize(enabled, title, *event, icon);
    else
        item->Initialize(enabled, title, std::move(callback), icon);
    AddItem(item);
}

void CtrlOptionMenu::AddPlainCheckItem(bool checked, const VFoundation::SString& title, const CtrlEvent* event,
                                       EventFunction callback, bool enabled)
{
    auto item = CtrlOptionMenuCheckItem::NewTyped();
    if (event)
        item->Initialize(enabled, title, *event, nullptr);
    else
        item->Initialize(enabled, title, std::move(callback), nullptr);
    item->SetChecked(checked);
    AddItem(VObjectRefCast<CtrlOptionMenuItem>(item));
}

void CtrlOptionMenu::AddItem(const VFoundation::SString& title, const CtrlEvent& event, bool enabled, VImage* icon)
{
    // While tokenising, a title such as "A/B" names a path of sub menus; otherwise the slash is
    // just part of the text.
    if (m_tokenise) return AddTokenizedItem(icon, title, event, enabled);
    AddPlainItem(title, &event, {}, enabled, icon);
}

void CtrlOptionMenu::AddItem(const VFoundation::SString& title, EventFunction callback, bool enabled, VImage* icon)
{
    // The callback is moved in two places, but the return means that just one of them runs.
    if (m_tokenise) return AddTokenizedItem(icon, title, std::move(callback), enabled);
    AddPlainItem(title, nullptr, std::move(callback), enabled, icon);
}

void CtrlOptionMenu::AddCheckItem(bool checked, const VFoundation::SString& title, const CtrlEvent& event, bool enabled)
{
    if (m_tokenise) return AddTokenizedCheckItem(checked, title, event, enabled);
    AddPlainCheckItem(checked, title, &event, {}, enabled);
}

void CtrlOptionMenu::AddCheckItem(bool checked, const VFoundation::SString& title, EventFunction callback,
                                  bool enabled)
{
    if (m_tokenise) return AddTokenizedCheckItem(checked, title, std::move(callback), enabled);
    AddPlainCheckItem(checked, title, nullptr, std::move(callback), enabled);
}

void CtrlOptionMenu::AddSubMenu(const VFoundation::SString& title, VObjectRef<CtrlOptionMenu> subMenu, bool enabled,
                                VImage* icon)
{
    // The row gets neither event nor callback, as ItemWasSelected ignores a row that has a sub
    // menu.
    auto item = CtrlOptionMenuItem::NewTyped();
    item->SetEnabled(enabled);
    item->SetValue(title);
    item->SetSubMenu(std::move(subMenu));
    item->SetIcon(icon);
    AddItem(item);
}

// A divider is a row like the others: it counts in Count, has an index and gets at least
// kRowHeight in Layout.
void CtrlOptionMenu::AddDivider() { AddItem(VObjectRefCast<CtrlOptionMenuItem>(CtrlOptionMenuDivider::NewTyped())); }

// Sub menus made here share this (top) menu's style and tokenise too; the
// leaf goes into the innermost one as a plain row.
template <class Leaf>
void CtrlOptionMenu::AddByPath(const VFoundation::SString& title, bool enabled, Leaf leaf)
{
    // "File/Recent/a.txt" gives three tokens: File is found or made in this menu, Recent in File,
    // and the leaf a.txt goes into Recent.
    std::vector<VFoundation::SString> tokens;
    {
        VFoundation::VStringTokenizer tokenizer(title, VFoundation::SString("/"));
        VFoundation::SString token;
        while (tokenizer.HasMoreTokens() && tokenizer.GetNextToken(token)) tokens.push_back(token);
    }
    // With fewer than two tokens there is no path to follow, and the row gets the full title,
    // separators included, rather than the token.
    if (tokens.size() < 2)
    {
        leaf(*this, title);
        return;
    }
    CtrlOptionMenu* current = this;
    for (size_t i = 0; i + 1 < tokens.size(); ++i)
    {
        // An existing sub menu of that name is used again, so "A/x" and "A/y" end up under one A.
        // The enabled flag reaches the row of a newly made sub menu only; one that is found keeps
        // its state.
        VObjectRef<CtrlOptionMenu> sub = current->FindSubMenuNamed(VFoundation::VString(tokens[i]));
        if (!sub)
        {
            sub = VFoundation::MakeRef<CtrlOptionMenu>(this, nullptr);
            sub->SetTokenise(true);
            current->AddSubMenu(tokens[i], sub, enabled, nullptr);
        }
        // A plain pointer is enough although sub goes out of scope here: the row in the menu above
        // holds the reference.
        current = sub.get();
    }
    leaf(*current, tokens.back());
}

void CtrlOptionMenu::AddTokenizedItem(VImage* icon, const VFoundation::SString& title, const CtrlEvent& event,
                                      bool enabled)
{
    AddByPath(title, enabled, [&](CtrlOptionMenu& menu, const VFoundation::SString& leaf) {
        menu.AddPlainItem(leaf, &event, {}, enabled, icon);
    });
}

void CtrlOptionMenu::AddTokenizedItem(VImage* icon, const VFoundation::SString& title, EventFunction callback,
                                      bool enabled)
{
    // Moving the callback out of the captured variable is fine because AddByPath calls the leaf
    // exactly once, on one of its two paths, and before this method returns.
    AddByPath(title, enabled, [&](CtrlOptionMenu& menu, const VFoundation::SString& leaf) {
        menu.AddPlainItem(leaf, nullptr, std::move(callback), enabled, icon);
    });
}

void CtrlOptionMenu::AddTokenizedCheckItem(bool checked, const VFoundation::SString& title, const CtrlEvent& event,
                                           bool enabled)
{
    AddByPath(title, enabled, [&](CtrlOptionMenu& menu, const VFoundation::SString& leaf) {
        menu.AddPlainCheckItem(checked, leaf, &event, {}, enabled);
    });
}

void CtrlOptionMenu::AddTokenizedCheckItem(bool checked, const VFoundation::SString& title, EventFunction callback,
                                           bool enabled)
{
    AddByPath(title, enabled, [&](CtrlOptionMenu& menu, const VFoundation::SString& leaf) {
        menu.AddPlainCheckItem(checked, leaf, nullptr, std::move(callback), enabled);
    });
}

VObjectRef<CtrlOptionMenu> CtrlOptionMenu::FindSubMenuNamed(const VFoundation::VString& name) const
{
    // The first row with the title decides. If that row opens no sub menu the result is empty, and
    // AddByPath then makes a new one.
    for (const VObjectRef<CtrlOptionMenuItem>& item : *m_items)
        if (item->StringValue().StdString() == name.StdString()) return item->GetSubMenuRef();
    return {};
}

void CtrlOptionMenu::RemoveAllItems()
{
    // The rows were placed in m_port by Layout, so the port is emptied as well as the menu itself.
    // A menu that was never shown has no port yet.
    RemoveAllChildren();
    if (m_port) m_port->RemoveAllChildren();
    while (!m_items->IsEmpty())
    {
        // The local reference keeps the row alive until its delegate is cleared and it has left
        // the list. Going from the back moves no other row.
        const VObjectRef<CtrlOptionMenuItem> last = m_items->ObjectAtIndex(m_items->Count() - 1);
        last->SetMenuDelegate(nullptr);
        m_items->RemoveObjectAtIndex(m_items->Count() - 1);
    }
    m_parentMenu = nullptr;
}

size_t CtrlOptionMenu::Count() const { return static_cast<size_t>(m_items->Count()); }

CtrlOptionMenuItem* CtrlOptionMenu::GetItem(size_t index) const { return m_items->ObjectPtrAtIndex(index); }

CtrlOptionMenuItem* CtrlOptionMenu::GetTargetItem() const
{
    // The highlight itself is the record of the target, with no field beside it. Whatever clears
    // the highlight, as Layout does for each row, also clears the target.
    for (const VObjectRef<CtrlOptionMenuItem>& item : *m_items)
        if (item->GetHighlightState()) return item.get();
    return nullptr;
}

void CtrlOptionMenu::SetTargetItem(Ctrl* item)
{
    // Only a row of this menu can become the target; another control, or null, changes nothing.
    for (const VObjectRef<CtrlOptionMenuItem>& row : *m_items)
        if (row.get() == item) return ItemBecameTarget(row.get());
}

// --- Layout and showing -----------------------------------------------------------------

void CtrlOptionMenu::Layout(int minimumWidth)
{
    // The minimum is for the whole menu, while the widths here are for the rows, so the margin on
    // both sides comes off. With a minimum of 0 this is not positive and has no effect.
    const int m = minimumWidth - 2 * kMargin;
    const size_t n = Count();
    std::vector<int> heights(n);
    int iconWidth = 0;
    int textWidth = 0;
    int additionalWidth = 0;
    int height = 0;
    m_hasSubMenus = false;
    for (size_t i = 0; i < n; ++i)
    {
        CtrlOptionMenuItem* item = GetItem(i);
        const TSize<int> icon = item->GetRequestedIconSize();
        const TSize<int> text = item->GetRequestedTextSize();
        const TSize<int> additional = item->GetRequestedAdditionalAreaSize();
        // Rows may differ in height, but the icon, text and additional columns are shared and as
        // wide as their widest entry. Icons 16, texts 80 and 120 and an additional area of 10 give
        // 16 + 120 + 10 = 146.
        heights[i] = std::max({kRowHeight, icon.height, text.height, additional.height});
        iconWidth = std::max(iconWidth, icon.width);
        textWidth = std::max(textWidth, text.width);
        additionalWidth = std::max(additionalWidth, additional.width);
        height += heights[i];
        if (item->GetSubMenu()) m_hasSubMenus = true;
    }
    int width = iconWidth + textWidth + additionalWidth;
    if (n == 0)
    {
        // An empty menu keeps the minimum width, if that is more than its margins, and has no
        // height.
        width = m >= 1 ? m : 0;
        height = 0;
    }
    else if (width < m)
    {
        // Spare width goes to the text column, so the additional areas stay at the right edge:
        // with 146 needed and 200 asked for, the text grows from 120 to 174.
        textWidth += m - width;
        width = m;
    }
    int y = 0;
    for (size_t i = 0; i < n; ++i)
    {
        CtrlOptionMenuItem* item = GetItem(i);
        // Cleared so that a menu shown again starts without a target.
        item->SetHighlightState(false);
        item->Init(static_cast<int>(i), TRect<int>(0, y, width, heights[i]), m_port.get());
        item->SetActualSizes({iconWidth, heights[i]}, {textWidth, heights[i]}, {additionalWidth + 4, heights[i]});
        y += heights[i];
    }
    // Needs m_port, which Appear makes before it calls this. The content size leaves out the
    // margins; Appear adds them.
    m_port->SetRect(0, 0, width, height);
    m_contentSize = {width, height};
}

void CtrlOptionMenu::Appear(const TPoint<int>& point, Ctrl* control, int minimumWidth)
{
    // The inner panels are made at the first showing and kept for later ones, so a menu that is
    // only built does not pay for them. All of them share one transparent style, which leaves the
    // background to Draw.
    if (!m_scrollContainer)
    {
        m_scrollContainer = CtrlScrollContainer::NewTyped();
        m_port = CtrlPanel::NewTyped();
        auto clear = VFoundation::MakeRef<CtrlStyle>();
        clear->SetAttribute(CtrlStyle::colFill, SColour(VColour::Transparent()));
        clear->SetAttribute(CtrlStyle::colBorder, SColour(VColour::Transparent()));
        clear->SetAttribute(CtrlStyle::optDrawBorder, false);
        m_scrollContainer->SetStyle(clear);
        m_port->SetStyle(clear);
        if (CtrlScrollView* view = m_scrollContainer->GetScrollView()) view->SetStyle(clear);
        m_scrollContainer->SetDynamicCtrl(true);
        m_port->SetDynamicCtrl(true);
    }
    // Without a control, or with one that is not in a window, nothing is shown.
    CtrlRoot* root = control ? control->GetRoot() : nullptr;
    if (!root) return;
    const KeepAlive keep(this);
    root->SetToolTipText(VFoundation::VString(""), this, true, ICtrlToolTipProvider::kToolTipCentredBelow);

    Ctrl* holder = nullptr;
    TPoint<int> p = point;
    if (!m_parentMenu)
    {
        // The point given for a top-level menu is relative to its control and is moved by the
        // control's offset here. A sub menu's point already counts from the panel that holds its
        // parent menu, so it is used unchanged.
        const TPoint<int> offset = control->AbsoluteOffset();
        p = TPoint<int>(point.x + offset.x, point.y + offset.y);
        // Shown again while open: the blanking panel it lies on serves.
        auto* current = dynamic_cast<CtrlFocusPanel*>(GetParent());
        if (current && current->GetFocusedCtrl() == this && current->GetParent() == root)
        {
            holder = current;
        }
        else
        {
            auto blanking = CtrlFocusPanel::NewTyped();
            blanking->SetDynamicCtrl(true);
            blanking->SetFocusedCtrl(this);
            // The panel covers the whole root and has this menu as its focused control, by which
            // Disappear later recognises it as its own.
            blanking->Init(0, root->GetBounds(), root);
            holder = blanking.get();
        }
    }
    else
    {
        // A sub menu opened for the first time has no parent, so the search finds nothing and
        // control is used. ItemBecameTarget passes its own menu's parent there, which puts the
        // whole chain on one panel.
        holder = NearestFocusPanel(GetParent());
        if (!holder) holder = control;
    }
    SetParent(holder);
    Layout(minimumWidth);

    // The lower of two limits counts: the permitted number of rows at kRowHeight, and nine tenths
    // of the root. A root 600 high allows 540 at most.
    const int limit = std::min(m_maximumVisibleRows * kRowHeight, static_cast<int>(root->Height() * 0.9));
    const bool scrolling = m_contentSize.height > limit;
    TSize<int> size;
    if (scrolling)
    {
        m_port->SetRect(0, 0, m_contentSize.width, m_contentSize.height);
        m_scrollContainer->SetUserEnableState(true);
        m_scrollContainer->Init(0, TRect<int>(kMargin, kMargin, m_contentSize.width, limit), this);
        m_scrollContainer->SetScrollingControl(m_port.get());
        m_scrollContainer->SetShouldOverlayScrollBars(true);
        size = {m_contentSize.width + 2 * kMargin, limit + 2 * kMargin};
    }
    else
    {
        // The port hangs in the menu directly here and in the scroll container above. A menu can
        // change from one to the other between showings as rows come and go, so both branches
        // place the port anew.
        m_scrollContainer->SetUserEnableState(false);
        m_port->Init(0, TRect<int>(kMargin, kMargin, m_contentSize.width + 4, m_contentSize.height), this);
        size = {m_contentSize.width + 2 * kMargin, m_contentSize.height + 2 * kMargin};
    }

    // Flush with the bottom, 2 pixels inside on the right, never above or
    // left of the origin.
    const TPoint<int> holderAt = holder->AbsoluteOffset();
    const TPoint<int> rootAt = root->Origin();
    // Turns the point from the holder's coordinates into the root's, in which the limits below are
    // checked.
    const int x0 = p.x + holderAt.x - rootAt.x;
    const int y0 = p.y + holderAt.y - rootAt.y;
    const int W = root->Width();
    const int H = root->Height();
    // In a root of 800 by 600, a menu 150 wide wanted at x 700 would end at 850 and moves to 800 -
    // 150 - 2 = 648; one 200 high wanted at y 500 moves to 400. For a menu higher than the root
    // the outer max gives 0, so its top stays visible.
    const int y = std::max(y0 + size.height <= H ? y0 : H - size.height, 0);
    const int x = std::max(x0 + size.width <= W ? x0 : W - size.width - 2, 0);
    SetRect(TRect<int>(x, y, size.width, size.height));

    // A wheel step is the mean row height: 400 pixels of content in 20 rows give 20. Count is not
    // 0 here, because an empty menu has a content height of 0 and does not exceed a limit that is
    // not negative.
    if (scrolling)
        m_scrollContainer->UpdateVerticalScrollDelta(static_cast<float>(m_contentSize.height) /
                                                     static_cast<float>(Count()));
    else if (CtrlScrollBar* bar = m_scrollContainer->GetVerticalScrollBar())
        bar->SetWheelDelta(1);

    // The order is given to the holder, not to the menu, and takes effect with the sort, which
    // brings the panel and the menus on it to their place together.
    holder->SetZOrder(kHolderZOrder);
    root->SortChildrenByZOrder(false);
    // The top menu alone takes the focus; a sub menu opening must not take it away.
    if (!m_parentMenu) root->SetFocusCtrl(this);
    // On the tick only while shown: a pass on a housekeeping thread never
    // reaches a closed menu.
    if (!m_ticking)
    {
        // The flag keeps a second Appear on an open menu from starting the timer again, and tells
        // Disappear whether there is one to stop.
        m_ticking = true;
        StartTimerCallbacks();
    }
    Invalidate();
}

void CtrlOptionMenu::CloseSubMenu()
{
    if (!m_openSubMenu) return;
    // Keeps the sub menu alive once the member is cleared. The member goes first, so that a call
    // coming back in here finds no open sub menu.
    const VObjectRef<CtrlOptionMenu> sub = m_openSubMenu;
    m_openSubMenu = nullptr;
    // With the link cut, Disappear treats the sub menu as a top-level one. It still leaves the
    // panel in place, because the panel's focused control is the top menu and not this one.
    sub->m_parentMenu = nullptr;
    sub->Disappear();
}

void CtrlOptionMenu::Disappear()
{
    const KeepAlive keep(this);
    // Comes before the test for a parent, so the tick stops even for a menu that has already been
    // taken out of its parent.
    if (m_ticking)
    {
        StopTimerCallbacks();
        m_ticking = false;
    }
    // Calls Disappear on the sub menu, which does the same for its own, so the whole chain below
    // closes before this menu leaves its parent.
    CloseSubMenu();
    if (CtrlRoot* root = GetRoot()) root->Invalidate();
    Ctrl* parent = GetParent();
    if (!parent) return;
    // The parent is still used after the menu has left it, so it is held until the end.
    const VObjectRef<Ctrl> holder(parent);
    parent->RemoveChild(this);
    parent->Invalidate();
    // A top-level menu's blanking panel must not outlive it: left over
    // it would swallow the next click anywhere in the window.
    auto* blanking = dynamic_cast<CtrlFocusPanel*>(parent);
    if (!m_parentMenu && blanking && blanking->GetFocusedCtrl() == this)
    {
        blanking->SetFocusedCtrl(nullptr);
        if (Ctrl* above = blanking->GetParent()) above->RemoveChild(blanking);
    }
}

bool CtrlOptionMenu::OnKeyDown(int key, int)
{
    // Returns false for other keys and while closed, which reports the key as not handled.
    if (key != kEscape || !IsOpen()) return false;
    CtrlRoot* root = GetRoot();
    Ctrl* modal = root ? root->GetModalCtrl() : nullptr;
    // A press in progress elsewhere keeps the key.
    if (modal && modal != this && !modal->IsDescendantOf(this)) return false;
    // Null closes the menu without firing an event.
    ItemWasSelected(nullptr);
    return true;
}

bool CtrlOptionMenu::OnKeyUp(int, int) { return false; }

// --- The rows' delegate -------------------------------------------------------------------

SColour CtrlOptionMenu::GetTextColour(bool highlighted, bool enabled)
{
    // A sheet that darkens the fill must be able to lighten the text, or
    // the rows vanish into it.
    SColour colour = CtrlStyle::GetColour(this, highlighted ? CtrlStyle::colAltText : CtrlStyle::colText,
                                          SColour(VColour::StandardControlText()));
    if (!enabled) colour.iSetAlpha(128);
    return colour;
}

SColour CtrlOptionMenu::GetHighlightColour()
{
    return CtrlStyle::GetColour(this, CtrlStyle::colAltFill, SColour(VColour::StandardControlHighlight()));
}

SColour CtrlOptionMenu::GetSubMenuArrowColour()
{
    return CtrlStyle::GetColour(this, CtrlStyle::colBorder, SColour(VColour::StandardControlBorder()));
}

SColour CtrlOptionMenu::GetDividerColour()
{
    return CtrlStyle::GetColour(this, CtrlStyle::colBorder, SColour(VColour::StandardControlBorderLighter()));
}

VObjectRef<VFont> CtrlOptionMenu::GetFont() { return CtrlStyle::GetFont(this, CtrlStyle::font); }

void CtrlOptionMenu::ItemBecameTarget(CtrlOptionMenuItem* item)
{
    if (!item) return;
    // Closing and opening sub menus below can run other code, and this menu must last until the
    // method is done.
    const KeepAlive keep(this);
    CtrlOptionMenuItem* previous = GetTargetItem();
    if (previous)
    {
        // Cleared before the new one is set: when the item is already the target, the other order
        // would leave it without a highlight.
        previous->SetHighlightState(false);
        item->SetHighlightState(true);
        const TRect<int> a = previous->GetRectRelativeToParent(this);
        const TRect<int> b = item->GetRectRelativeToParent(this);
        // One redraw covers both rows and what lies between them: rows 20 high at y 20 and y 80
        // give y 20 and height 80.
        const TRect<int> both = a.Union(b);
        Invalidate(TRect<int>(0, both.y, Width(), both.height), this);
    }
    else
    {
        item->SetHighlightState(true);
        item->Invalidate();
    }
    // Closed even when the item is the target already, in which case its sub menu is opened afresh
    // below.
    if (m_openSubMenu)
    {
        m_openSubMenu->Invalidate();
        CloseSubMenu();
    }
    const VObjectRef<CtrlOptionMenu> sub = item->GetSubMenuRef();
    Ctrl* parent = GetParent();
    // A menu without a parent is not on show, so there is nothing to place a sub menu on.
    if (!sub || !parent) return;
    m_openSubMenu = sub;
    const TRect<int> itemAt = item->AbsRect();
    const TRect<int> menuAt = AbsRect();
    // X and Y count from the parent, and the difference of the two absolute positions adds where
    // the row lies in the menu, scrolled or not. A menu at x 100 with a row 5 inside and 146 wide
    // opens at 100 + 5 + 146 - 2 = 249, overlapping the row by 2.
    const TPoint<int> opening(X() + (itemAt.x - menuAt.x) + itemAt.width - 2, Y() + (itemAt.y - menuAt.y) - 4);
    // Once a chain turns left it stays left.
    bool left = m_parentMenu && menuAt.x < m_parentMenu->AbsRect().x;
    // Must be set before Appear, which would otherwise take the sub menu for a top-level one, lay
    // another panel over the root and move the focus.
    sub->m_parentMenu = this;
    sub->m_popupMenu = m_popupMenu;
    sub->Appear(opening, parent, 0);
    // The sub menu's width is known only after Appear has laid it out, so the side is decided
    // afterwards and the menu moved if need be.
    if (!left && menuAt.Right() + sub->Width() > parent->Width()) left = true;
    if (left)
    {
        // Overlaps this menu's left edge by 2: with X 600 and a sub menu 150 wide the result is
        // 452. The y that Appear fitted into the root is kept.
        sub->SetPosition(X() - sub->Width() + 2, sub->Y());
        sub->Invalidate();
    }
}

void CtrlOptionMenu::ItemWasSelected(CtrlOptionMenuItem* item)
{
    // A row with a sub menu is no choice and leaves the menu open. A null item passes and closes
    // the menu without an action.
    if (item && item->GetSubMenu()) return;
    CtrlFocusPanel* panel = NearestFocusPanel(GetParent());
    if (!panel) return;
    // Taking the panel off the root can release the panel, the menu and its rows, yet the item is
    // needed afterwards, so all three are held.
    const KeepAlive keep(this);
    const KeepAlive keepPanel(panel);
    const KeepAlive keepItem(item);
    // The menu is gone before the action runs: an action that opens a
    // dialog must not leave the menu drawn under it.
    panel->RemoveFocusedCtrlFromRoot();
    if (item) item->FireEvent();
}

void CtrlOptionMenu::ATC_Tick()
{
    if (!GetParent() || !IsVisible()) return;
    // Held because a row's tick may close the menu. Count is read again on each pass, so the loop
    // also stands a tick that removes rows.
    const KeepAlive keep(this);
    for (size_t i = 0; i < Count(); ++i)
        if (CtrlOptionMenuItem* item = GetItem(i)) item->ATC_Tick();
}

// --- Drawing ---------------------------------------------------------------------------------

void CtrlOptionMenu::Draw(GraphicsContext& context)
{
    const GraphicsRect rect = GetBoundsAsGraphicsRect(true);
    const float radius = CtrlStyle::GetRounding(this, 3.0f);
    // The fill is made opaque whatever the style says, so the controls under the menu do not show
    // through the rows.
    const SColour fill =
        CtrlStyle::GetColour(this, CtrlStyle::colFill, SColour(VColour::StandardControlMenuFill())).GetAlphaCopy(1.0f);
    const SColour border = CtrlStyle::GetColour(this, CtrlStyle::colBorder, SColour(VColour::StandardControlBorder()));
    // An attached menu hangs from its control: square top corners.
    const bool corners[4] = {m_popupMenu, m_popupMenu, true, true};
    AutoGraphicsContextPath path(context);
    if (auto p = path.m_path.lock()) p->AddRoundedRect(rect, radius, corners);
    // Read from the style at each drawing, so a changed shadow setting shows at the next redraw.
    // Just the fill lies between BeginShadow and EndShadow; the outline casts none of its own.
    m_shadowMap.Update(GetEffectiveStyle().get());
    context.BeginShadow(m_shadowMap);
    context.DrawPathSolid(path.m_path, fill);
    context.EndShadow();
    context.DrawPath(path.m_path, border, 1.0f, GraphicsContext::kLineStyleSolid);
    // After the fill, which would otherwise cover the rows.
    DrawChildren(context);
}

VObjectRef<VImage> CtrlOptionMenu::GetBlockImage()
{
    // Drawn once and kept, so the colour is the one in force at the first call. A failure returns
    // an empty reference and stores nothing, and the next call tries again.
    if (m_blockImage) return m_blockImage;
    OffscreenGraphicsContext offscreen;
    if (!offscreen.StartDrawing(10, 10, 1.0f, 0, 0)) return {};
    offscreen.GetGraphicsContext()->DrawRectSolid(2, 2, 6, 6, SColour(VColour::StandardControlText()));
    if (!offscreen.StopDrawing()) return {};
    m_blockImage = offscreen.GetImage();
    return m_blockImage;
}

} // namespace VCtrl
