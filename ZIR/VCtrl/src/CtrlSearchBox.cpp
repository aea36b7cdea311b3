/*
 * Divides a text box into magnifier, text and clear button. SetRect computes the two icon squares,
 * and hit tests, text area, edit box and drawing read them from there. A press is tried against
 * the icons first and reaches the text box if neither takes it. New text comes from a commit, the
 * clear button or a pick in the recent menu; a commit also enters the recent list, from which the
 * menu is built afresh when it opens.
 */
#include "CtrlSearchBox.h"

#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "CtrlStyle.h"
#include "GraphicsContext.h"
#include "GraphicsContextPath.h"
#include "SColour.h"
#include "VColour.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace VCtrl {

using VFoundation::SString;
using VFoundation::VString;

V_IMPLEMENT_CLASS(CtrlSearchBox, CtrlTextBox)

VObjectRef<CtrlStyle> CtrlSearchBox::GetClassStyle()
{
    auto s = VFoundation::MakeRef<CtrlStyle>();
    s->SetAttribute(CtrlStyle::colAltFill, SColour(VColour::LightGrey()));
    s->SetAttribute(CtrlStyle::enumTextHorizontalAlign, static_cast<unsigned char>(GraphicsContext::kAlignLeft));
    return s;
}

namespace {

// Half open: x 0 with width 24 takes 0 to 23, and an empty rect takes nothing. The icon rects
// start from the box's own corner, so the point must be relative to the box too.
bool Inside(const TRect<int>& r, const TPoint<int>& p)
{
    return r.x <= p.x && p.x < r.x + r.width && r.y <= p.y && p.y < r.y + r.height;
}

} // namespace

CtrlSearchBox::CtrlSearchBox(VClass* cls) : CtrlTextBox(cls ? cls : TheClass()) {}

// A box of 200 by 24 gets the magnifier at 0 to 23 and the clear button at 176 to 199. The squares
// are set before the base call, so code reached from there already sees the new ones. In a box
// narrower than two heights they overlap, and the magnifier, tested first, wins.
void CtrlSearchBox::SetRect(int x, int y, int width, int height)
{
    m_searchIconRect = TRect<int>(0, 0, height, height);
    m_clearIconRect = TRect<int>(width - height, 0, height, height);
    CtrlTextBox::SetRect(x, y, width, height);
    Invalidate();
}

std::array<SString, CtrlSearchBox::kRecentSearches> CtrlSearchBox::GetRecentSearchList() const
{
    std::array<SString, kRecentSearches> list;
    for (int i = 0; i < kRecentSearches; ++i) list[i] = m_recentSearches.GetItem(i);
    return list;
}

std::vector<SString> CtrlSearchBox::GetRecentMenuRows() const
{
    std::vector<SString> rows;
    for (const SString& item : GetRecentSearchList())
        if (!item.IsEmpty()) rows.push_back(item);
    return rows;
}

// The value is set before the listeners are told, so one that reads the box in its handler finds
// the picked text.
void CtrlSearchBox::PickRecentSearch(const SString& text)
{
    SetValue(VString(text));
    NotifyListeners(CtrlEvent::eValueChanged);
}

// Typed text is remembered here, whereas a pick or a clear leaves the list alone. This override
// sends no eValueChanged of its own.
void CtrlSearchBox::TakeCommittedText(const VString& text)
{
    AddRecentSearch(text);
    SetValue(text);
}

// The same rule for a press and a double click: the magnifier shows the
// menu, the clear button of a box with text empties it (without the Ctrl
// handler), anything else is the text box's.
bool CtrlSearchBox::TakeIconPress(const TPoint<int>& point, int modifiers, bool doubleClick)
{
    // Ctrl's handler is named outright to pass over CtrlTextBox's handling of the press. Its
    // result is dropped, as the press is already used up by the menu.
    if (Inside(m_searchIconRect, point))
    {
        DisplaySearchMenu();
        if (doubleClick)
            Ctrl::OnMouseLButtonDblClick(point, modifiers);
        else
            Ctrl::OnMouseLButtonDown(point, modifiers);
        return true;
    }
    // In an empty box no clear button is drawn, so a press at its place is refused here and goes
    // to the text box like one on the text.
    if (!Inside(m_clearIconRect, point) || StringValue().IsEmpty()) return false;
    SetValue(VString());
    Invalidate();
    NotifyListeners(CtrlEvent::eValueChanged);
    return true;
}

bool CtrlSearchBox::OnMouseLButtonDown(const TPoint<int>& point, int modifiers)
{
    return TakeIconPress(point, modifiers, false) ||
           CtrlTextBox::OnMouseLButtonDown(point, modifiers);
}

bool CtrlSearchBox::OnMouseLButtonDblClick(const TPoint<int>& point, int modifiers)
{
    return TakeIconPress(point, modifiers, true) ||
           CtrlTextBox::OnMouseLButtonDblClick(point, modifiers);
}

// For a box 200 wide and 24 high the edit box starts 24 to the right and is 176 wide, so it covers
// the clear button's place as well. The max keeps a very narrow box from giving a negative width.
void CtrlSearchBox::StartEdit()
{
    TRect<int> rect = AbsRect();
    const int edge = m_searchIconRect.x + m_searchIconRect.width;
    rect.x += edge;
    rect.width = std::max(0, rect.width - edge);
    OpenEdit(rect, false);
}

// The root supplies the menu, so a box outside a root shows nothing. The delegate's rows come
// first, then a divider, and the recent searches last as a submenu.
void CtrlSearchBox::DisplaySearchMenu()
{
    CtrlRoot* root = GetRoot();
    if (!root) return;
    const VObjectRef<CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, VObjectRef<CtrlStyle>());
    if (!menu) return;
    menu->SetIsAttachedMenu();
    if (m_menuDelegate)
    {
        m_menuDelegate->AppendMenuItems(menu.get());
        menu->AddDivider();
    }
    auto recent = VFoundation::MakeRef<CtrlOptionMenu>(menu.get(), nullptr);
    // The menu may outlive the box; a pick after the box went does nothing.
    const std::weak_ptr<Ctrl* const> self = WeakSelf();
    // The row is captured by value because the vector it refers to is gone after the loop, long
    // before a pick. The lambda tests self before it touches this.
    for (const SString& row : GetRecentMenuRows())
        recent->AddItem(row,
                        [this, self, row](const CtrlEvent&) {
                            if (!self.expired()) PickRecentSearch(row);
                        },
                        true, nullptr);
    // The submenu entry is added even without searches; the flag then goes in as false.
    const bool any = recent->Count() > 0;
    menu->AddSubMenu(SString("Recent items..."), recent, any, nullptr);
    // The menu's point is the lower left corner of the magnifier, relative to this box: (0, 24) at
    // a height of 24.
    menu->Appear(TPoint<int>(m_searchIconRect.x, m_searchIconRect.y + m_searchIconRect.height), this, 0);
}

// At 200 by 24, with bounds as wide, text gets 176 - 2 - 24 = 150 pixels, while a placeholder gets
// 200 - 24 = 176 because no clear button is drawn beside it. An empty password box counts as
// having no placeholder and takes the narrower width. At 40 by 24 the sum is 16 - 2 - 24 = -10,
// which is raised to 0.
GraphicsRect CtrlSearchBox::GetTextRect() const
{
    GraphicsRect area = GetBoundsAsGraphicsRect(true);
    const float edge = static_cast<float>(m_searchIconRect.x + m_searchIconRect.width);
    const bool placeholderShown = !GetPlaceholder().IsEmpty() && !IsPassword() && StringValue().IsEmpty();
    const float full = area.width;
    area.x = edge;
    area.width = placeholderShown ? full - edge : static_cast<float>(m_clearIconRect.x) - 2.0f - edge;
    if (area.width < 0.0f) area.width = 0.0f;
    return area;
}

void CtrlSearchBox::Draw(GraphicsContext& context)
{
    DrawBackground(context);
    const GraphicsRect text = GetTextRect();
    DrawText(context, &text);
    DrawSearchIcon(context);
    DrawClearIcon(context);
}

// Takes the steps of Draw one at a time. Keep the numbers in line with GetLayerStateInfo, which
// lists the magnifier before the clear button; an unknown number draws nothing.
void CtrlSearchBox::DrawLayer(GraphicsContext& context, int layer)
{
    switch (layer)
    {
    case 0: DrawBackground(context); break;
    case 1:
    {
        const GraphicsRect text = GetTextRect();
        DrawText(context, &text);
        break;
    }
    case 2: DrawSearchIcon(context); break;
    case 3: DrawClearIcon(context); break;
    default: break;
    }
}

// For a square of 24 the inset area is 20 wide from 2, and the circle is 10 wide from 4, before
// pixel alignment.
void CtrlSearchBox::DrawSearchIcon(GraphicsContext& context)
{
    const SColour colour = CtrlStyle::GetColour(this, CtrlStyle::colText, SColour(VColour::StandardControlText()));
    const float x0 = static_cast<float>(m_searchIconRect.x + 2), y0 = static_cast<float>(m_searchIconRect.y + 2);
    const float w = static_cast<float>(m_searchIconRect.width - 4), h = static_cast<float>(m_searchIconRect.height - 4);
    GraphicsRect circle(x0 + 2.0f, y0 + 2.0f, w * 0.5f, h * 0.5f);
    circle.PixelAlign();
    context.DrawEllipse(circle, colour, 2.0f, static_cast<GraphicsContext::eLineStyle>(0));
    const float e = circle.width;
    const float r = 0.5f * e;
    // One centre value serves x and y, which works because the icon square starts at 0,0. With
    // circle 4 to 14 the centre is 9, and the handle runs along the diagonal from the rim at about
    // 12.5 to about 19.6.
    const float c = circle.x + r;
    constexpr float kDiagonal = 0.70710677f;
    context.DrawLine(GraphicsPoint(c + r * kDiagonal, c + r * kDiagonal),
                     GraphicsPoint(c + 1.5f * e * kDiagonal, c + 1.5f * e * kDiagonal), colour, 2.0f,
                     static_cast<GraphicsContext::eLineStyle>(0));
    const float left = circle.x;
    // A small triangle pointing down marks the menu: for a square of 24 its corners are (4, 17),
    // (9, 17) and (6.5, 22). The handle doesn't own the path, so it is locked while the path is
    // built, and Destroy gives the path back whether or not the lock succeeded.
    const GraphicsContext::PathHandle handle = context.CreateGraphicsPath();
    if (const std::shared_ptr<GraphicsContextPath> path = handle.lock())
    {
        path->OpenSubpath(GraphicsPoint(left, y0 + 0.75f * h));
        path->AddLine(GraphicsPoint(left + w * 0.25f, y0 + 0.75f * h));
        path->AddLine(GraphicsPoint(left + w * 0.125f, y0 + 0.75f * h + h * 0.25f));
        path->Close();
        context.DrawPathSolid(handle, colour);
    }
    context.Destroy(handle);
}

// Whole-number division: at height 24 both a and b are 4, so the disc is 16 wide from 180 and the
// cross spans 184 to 192. The minimum of 1 keeps an inset at very small heights.
void CtrlSearchBox::DrawClearIcon(GraphicsContext& context)
{
    if (StringValue().IsEmpty()) return;
    const int a = std::max(1, m_clearIconRect.height / 5);
    const int b = std::max(1, m_clearIconRect.height / 6);
    const TRect<int> disc(m_clearIconRect.x + a, m_clearIconRect.y + a, m_clearIconRect.width - 2 * a,
                          m_clearIconRect.height - 2 * a);
    context.DrawEllipseSolid(
        disc, CtrlStyle::GetColour(this, CtrlStyle::colAltFill, SColour(VColour::StandardControlBackgroundDark())));
    const SColour cross = CtrlStyle::GetColour(this, CtrlStyle::colFill, SColour(VColour::StandardControlBackground()));
    const auto solid = static_cast<GraphicsContext::eLineStyle>(0);
    context.DrawLine(disc.x + b, disc.y + b, disc.x + disc.width - b, disc.y + disc.height - b, cross, 2.0f, solid);
    context.DrawLine(disc.x + disc.width - b, disc.y + b, disc.x + b, disc.y + disc.height - b, cross, 2.0f, solid);
}

// The size is part of the layer names, as in "_200x24_", so a resized box doesn't match an icon
// cached for the old size. Without a cache UID there is no name to build on and the base's layers
// are returned alone. Two full-range ints with the marks need 26 bytes, so the buffer holds them.
Ctrl::LayerStateInfo CtrlSearchBox::GetLayerStateInfo() const
{
    LayerStateInfo layers = CtrlTextBox::GetLayerStateInfo();
    if (GetDrawingCacheUID().IsEmpty()) return layers;
    char size[32];
    std::snprintf(size, sizeof size, "_%dx%d_", Width(), Height());
    const std::string prefix = GetDrawingCacheUID().StdString() + size;
    layers.emplace_back(SString(prefix + "serIcon"), m_searchIconRect);
    layers.emplace_back(SString(prefix + "clrIcon"), m_clearIconRect);
    return layers;
}

} // namespace VCtrl
