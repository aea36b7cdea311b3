/*
 * Shows the title of one chosen item and opens a menu of all items on a left click. The items and
 * the selected index are the whole state; -1 stands for no selection. SetValue changes the index
 * without telling listeners, while a menu choice goes through Choose, which does tell them. The
 * menu is filled again from the items on each click, so it follows changes to the list. Drawing is
 * split into fill, text and arrow layers, which can be cached separately.
 */
#include "CtrlPopupButton.h"

#include "CtrlKeepAlive.h"
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "GraphicsContext.h"
#include "VColour.h"
#include "VImage.h"

#include <cmath>

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlPopupButton, Ctrl)

// The title sits on the left.
VObjectRef<CtrlStyle> CtrlPopupButton::GetClassStyle()
{
    auto s = VFoundation::MakeRef<CtrlStyle>();
    s->SetAttribute(CtrlStyle::enumTextHorizontalAlign, static_cast<unsigned char>(0));
    return s;
}

CtrlPopupButton::CtrlPopupButton(VClass* cls) : CtrlPopupButton(VObjectRef<CtrlStyle>(), cls) {}

CtrlPopupButton::CtrlPopupButton(const VObjectRef<CtrlStyle>& style, VClass* cls) : Ctrl(style, cls ? cls : TheClass())
{
    SetDrawShadow(true);
}

CtrlPopupButton::~CtrlPopupButton()
{
    m_selected = -1;
    m_items.clear();
    m_menuItemImageFunction = nullptr;
}

void CtrlPopupButton::AddItem(const VFoundation::SString& title, VImage* icon)
{
    m_items.push_back({title, VObjectRef<VImage>(icon)});
    // The first item added to a new button is selected at once. After RemoveAllItems the index is
    // 0 instead, so the next item added is already the selected one.
    if (m_selected == -1) SetValue(0);
}

void CtrlPopupButton::RemoveAllItems()
{
    m_selected = 0;
    m_items.clear();
}

void CtrlPopupButton::SetValue(int index)
{
    const int n = static_cast<int>(m_items.size());
    if (n == 0)
    {
        m_selected = -1;
        return;
    }
    // An index past the end picks the last item: 7 with three items gives 2. Negative values pass
    // through, which lets SetSelectionToItemWithTitle clear the selection with -1.
    const int chosen = index < n ? index : n - 1;
    if (chosen == m_selected) return;
    m_selected = chosen;
    Invalidate();
}

void CtrlPopupButton::SetValue(const VFoundation::VString& title) { m_selected = GetIndexOfItemWithTitle(title); }

float CtrlPopupButton::FloatValue() const
{
    // Fewer than two items would mean dividing by zero or by a wrapped size. Otherwise the first
    // item maps to 0 and the last to 1: index 2 of five gives 2 / 4 = 0.5.
    if (m_items.size() < 2) return 0.0f;
    return static_cast<float>(m_selected) / static_cast<float>(m_items.size() - 1);
}

void CtrlPopupButton::SelectItemWithNormalizedFloat(float value)
{
    if (m_items.empty()) return;
    // The reverse of FloatValue, rounded to the nearest item: 0.6 with five items is 2.4 and
    // selects index 2. SetValue limits values above 1 to the last item.
    SetValue(static_cast<int>(std::lroundf(static_cast<float>(m_items.size() - 1) * value)));
}

int CtrlPopupButton::GetIndexOfItemWithTitle(const VFoundation::SString& title) const
{
    // With equal titles the first one wins, so later duplicates can be reached by index only.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].title.StdString() == title.StdString()) return static_cast<int>(i);
    return -1;
}

bool CtrlPopupButton::SetSelectionToItemWithTitle(const VFoundation::SString& title)
{
    const int index = GetIndexOfItemWithTitle(title);
    // An unknown title gives -1, so the call returns false and also clears the current selection.
    SetValue(index);
    return index >= 0;
}

VFoundation::SString CtrlPopupButton::GetTitleOfSelectedItem() const
{
    // The upper check matters too: RemoveAllItems leaves the index at 0 with no items behind it.
    if (m_selected < 0 || static_cast<size_t>(m_selected) >= m_items.size()) return VFoundation::SString("No item");
    return m_items[static_cast<size_t>(m_selected)].title;
}

VFoundation::SString CtrlPopupButton::GetTitleOfItemAtIndex(int index) const
{
    if (index < 0) return VFoundation::SString("Negative index");
    if (static_cast<size_t>(index) >= m_items.size()) return VFoundation::SString("Out of range");
    return m_items[static_cast<size_t>(index)].title;
}

void CtrlPopupButton::SelectPreviousItem(bool notify)
{
    if (m_selected < 0) return;
    const int n = static_cast<int>(m_items.size());
    // Steps back from the first item to the last, so with three items 0 goes to 2. Listeners are
    // told whenever notify is set, even if a single item leaves the index as it was.
    SetValue(m_selected == 0 ? n - 1 : m_selected - 1);
    if (notify) NotifyListeners(CtrlEvent::eValueChanged);
    Invalidate();
}

void CtrlPopupButton::SelectNextItem(bool notify)
{
    const int n = static_cast<int>(m_items.size());
    // Catches the state after RemoveAllItems, where 0 is greater than -1. With items present, an
    // index of -1 moves on to 0.
    if (m_selected > n - 1) return;
    SetValue(m_selected < n - 1 ? m_selected + 1 : 0);
    if (notify) NotifyListeners(CtrlEvent::eValueChanged);
    Invalidate();
}

void CtrlPopupButton::Choose(int index)
{
    // The index is stored before listeners are told, so a handler that asks the button for its
    // value gets the new one. Choosing through here notifies even if the index is unchanged.
    m_selected = index;
    Invalidate();
    NotifyListeners(CtrlEvent::eValueChanged, TPoint<int>(0, 0), 0);
}

bool CtrlPopupButton::OnMouseLButtonDown(const TPoint<int>& point, int modifiers)
{
    if (!IsEnabled()) return false;
    // Placed ahead of the image function, the menu and the base call, because this object is still
    // used after outside code has run.
    const KeepAlive keep(this);
    if (CtrlRoot* root = GetRoot())
    {
        VObjectRef<CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, {});
        for (size_t i = 0; i < m_items.size(); ++i)
        {
            const VFoundation::SString& title = m_items[i].title;
            // Copied into the lambda by value, so each row reports its own index and not the
            // loop's last one.
            const int index = static_cast<int>(i);
            // The row outlives neither the button nor the menu's next filling.
            auto choose = [this, index](const CtrlEvent&) { Choose(index); };
            // The selected item becomes a checked row: it gets no icon, and the image function is
            // not asked about it.
            if (index == m_selected)
            {
                menu->AddCheckItem(true, title, choose, true);
                continue;
            }
            VImage* icon = m_items[i].icon.get();
            VObjectRef<VImage> asked;
            // The function has three possible answers: an image replaces the item's icon, no image
            // with true removes it, and no image with false keeps it. The reference in asked holds
            // a supplied image until AddItem has been called.
            if (m_menuItemImageFunction)
            {
                auto answer = m_menuItemImageFunction(static_cast<unsigned>(i), title, menu);
                asked = answer.first;
                if (asked)
                    icon = asked.get();
                else if (answer.second)
                    icon = nullptr;
            }
            menu->AddItem(title, choose, true, icon);
        }
        menu->SetIsAttachedMenu();
        // The menu is placed on the button's last pixel row, y = 19 for a height of 20, and is
        // passed the button's width.
        menu->Appear(TPoint<int>(0, Height() - 1), this, Width());
    }
    Ctrl::OnMouseLButtonDown(point, modifiers);
    return true;
}

void CtrlPopupButton::Draw(GraphicsContext& context)
{
    DrawLayer(context, 0);
    DrawLayer(context, 1);
    DrawLayer(context, 2);
}

void CtrlPopupButton::DrawLayer(GraphicsContext& context, int layer)
{
    switch (layer)
    {
    // The fill has to come first, as it would cover the text and the arrow.
    case 0: DrawDefaultFill(context, CtrlStyle::colFill, CtrlStyle::colBorder, true); break;
    case 1: DrawText(context); break;
    case 2: DrawDropArrow(context); break;
    default: break;
    }
}

void CtrlPopupButton::DrawText(GraphicsContext& context)
{
    const GraphicsRect b = GetBoundsAsGraphicsRect(true);
    // Leaves a square as wide as the button is high for the arrow. With bounds of 120 by 20 at the
    // origin, the text starts at 2 and is 98 wide, ending at 100 where the square begins.
    const GraphicsRect r(b.x + 2.0f, b.y, b.width - b.height - b.x - 2.0f, b.height);
    const VFoundation::SString text =
        CtrlStyle::ShortenStringUsingTextAttributes(this, GetTitleOfSelectedItem(), context, -1.0f);
    const SColour colour = CtrlStyle::GetColour(this, CtrlStyle::colText, SColour(VColour::StandardControlText()));
    const auto h = static_cast<GraphicsContext::eStringHorizontalAlignment>(
        CtrlStyle::GetHorizontalTextAlignment(this, GraphicsContext::kAlignHCenter));
    const auto v = static_cast<GraphicsContext::eStringVerticalAlignment>(
        CtrlStyle::GetVerticalTextAlignment(this, GraphicsContext::kAlignVCenter));
    context.DrawText(r, text, colour, CtrlStyle::GetFont(this, CtrlStyle::font), h, v);
}

void CtrlPopupButton::DrawDropArrow(GraphicsContext& context)
{
    const GraphicsRect b = GetBoundsAsGraphicsRect(true);
    // For the same 120 by 20 button, s is 8 and the triangle has its corners at (106, 6), (114, 6)
    // and (110, 14), centred in the square and pointing down.
    const float s = 0.4f * b.height;
    const float squareX = b.width - b.height;
    const float x0 = squareX + b.height / 2.0f - s / 2.0f;
    const float y0 = b.y + b.height / 2.0f - s / 2.0f;
    const SColour text = CtrlStyle::GetColour(this, CtrlStyle::colText, SColour(VColour::StandardControlText()));
    context.DrawPolyLineSolid(
        std::vector<GraphicsPoint>{GraphicsPoint(x0, y0), GraphicsPoint(x0 + s, y0), GraphicsPoint(x0 + s / 2.0f, y0 + s)},
        text);
    // Aligned to pixels before its left edge is used as the line between text and arrow.
    GraphicsRect square(squareX, b.y, b.height, b.height);
    square.PixelAlign();
    const SColour border = CtrlStyle::GetColour(this, CtrlStyle::colBorder, SColour(VColour::StandardControlBorder()));
    context.DrawLine(GraphicsPoint(square.x, square.y), GraphicsPoint(square.x, square.y + square.height), border,
                     CtrlStyle::GetBorderWidth(this, 1.0f), GraphicsContext::kLineStyleSolid);
}

Ctrl::LayerStateInfo CtrlPopupButton::GetLayerStateInfo() const
{
    if (GetDrawingCacheUID().IsEmpty()) return {};
    const VFoundation::SString d = GetDefaultLayerStateInfoDescription();
    const TRect<int> bounds(0, 0, Width(), Height());
    // Entries follow the layer numbers in DrawLayer. The title is part of the text layer's handle,
    // so a new selection changes that handle while those of the fill and the arrow stay the same.
    return {{d, bounds},
            {VFoundation::SString(d.StdString() + "_text_" + GetTitleOfSelectedItem().StdString()), bounds},
            {VFoundation::SString(d.StdString() + "dropArrow"), bounds}};
}

} // namespace VCtrl
