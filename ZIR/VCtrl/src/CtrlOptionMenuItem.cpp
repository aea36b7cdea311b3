#include "CtrlOptionMenuItem.h"

#include "CtrlKeepAlive.h"
#include "CtrlOptionMenu.h"
#include "GraphicsContext.h"
#include "VFont.h"
#include "VImage.h"

#include <algorithm>

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlOptionMenuItem, CtrlPanel)
V_IMPLEMENT_CLASS(CtrlOptionMenuCheckItem, CtrlOptionMenuItem)
V_IMPLEMENT_CLASS(CtrlOptionMenuDivider, CtrlOptionMenuItem)

namespace {

constexpr int kMinimumRowHeight = 20;
constexpr auto kSolid = GraphicsContext::kLineStyleSolid;
// The modifiers of the release that chose a row, while its action runs
// (editor thread only); a row chosen by key or by code hears none.
int g_choosingModifiers = 0;

} // namespace

VObjectRef<CtrlStyle> CtrlOptionMenuItem::GetClassStyle()
{
    auto s = VFoundation::MakeRef<CtrlStyle>();
    s->SetAttribute(CtrlStyle::optDrawShadow, false);
    return s;
}

// Sent as built, the event reaches nobody until the caller gives it a listener.
CtrlOptionMenuItem::CtrlOptionMenuItem(VClass* cls)
    : CtrlPanel(VObjectRef<CtrlStyle>(), cls ? cls : TheClass()),
      m_event(nullptr, static_cast<CtrlEvent::eEventID>(1))
{
}

CtrlOptionMenuItem::~CtrlOptionMenuItem()
{
    m_subMenu = nullptr;
    m_icon = nullptr;
    m_callback = nullptr;
}

void CtrlOptionMenuItem::Initialize(bool enabled, const VFoundation::SString& title, const CtrlEvent& event,
                                    VImage* icon)
{
    SetEnabled(enabled);
    SetValue(title);
    m_event = event;
    SetIcon(icon);
}

void CtrlOptionMenuItem::Initialize(bool enabled, const VFoundation::SString& title, EventFunction callback,
                                    VImage* icon)
{
    SetEnabled(enabled);
    SetValue(title);
    m_callback = std::move(callback);
    SetIcon(icon);
}

bool CtrlOptionMenuItem::OnMouseLButtonDown(const TPoint<int>&, int)
{
    if (!IsEnabled()) return true;
    m_pressed = true;
    BecomeModal();
    return true;
}

// A release outside the row leaves it pressed and fires nothing.
bool CtrlOptionMenuItem::OnMouseLButtonUp(const TPoint<int>& point, int modifiers)
{
    if (!IsEnabled()) return true;
    const KeepAlive keep(this);
    ResignModal();
    const bool inside = point.x >= 0 && point.x < Width() && point.y >= 0 && point.y < Height();
    if (m_menuDelegate && m_pressed && inside)
    {
        m_pressed = false;
        // The action runs within this call and hears the keys held at the release.
        const int outer = g_choosingModifiers;
        g_choosingModifiers = modifiers;
        m_menuDelegate->ItemWasSelected(this);
        g_choosingModifiers = outer;
    }
    return true;
}

bool CtrlOptionMenuItem::OnMouseMove(const TPoint<int>&, int) { return true; }

// A row that opens a sub menu waits for the pointer to rest (ATC_Tick).
bool CtrlOptionMenuItem::OnMouseEntered()
{
    if (!IsEnabled()) return true;
    m_hovered = true;
    if (m_subMenu)
    {
        m_hoverStopWatch.StartTimer();
        return true;
    }
    m_hoverStopWatch.StopTimer();
    if (m_menuDelegate) m_menuDelegate->ItemBecameTarget(this);
    return true;
}

bool CtrlOptionMenuItem::OnMouseExited()
{
    m_hovered = false;
    m_hoverStopWatch.StopTimer();
    return true;
}

void CtrlOptionMenuItem::ATC_Tick()
{
    if (!m_menuDelegate || !m_hovered || !m_hoverStopWatch.IsRunning()) return;
    if (!m_subMenu && !m_menuDelegate->DoesMenuHasSubMenus()) return;
    if (m_hoverStopWatch.GetElapsedTime() < kRestBeforeTarget) return;
    m_hoverStopWatch.StopTimer();
    m_menuDelegate->ItemBecameTarget(this);
}

void CtrlOptionMenuItem::SetEnabled(bool enabled)
{
    Ctrl::SetEnabled(enabled);
    Invalidate();
}

void CtrlOptionMenuItem::FireEvent()
{
    if (!m_callback)
    {
        m_event.SendEvent();
        return;
    }
    const EventFunction callback = m_callback; // the callback may refill the menu
    callback(CtrlEvent(this, CtrlEvent::eCustom, TPoint<int>(0, 0), g_choosingModifiers));
}

void CtrlOptionMenuItem::SetValue(const VFoundation::SString& title)
{
    m_title = title;
    Invalidate();
}

void CtrlOptionMenuItem::SetIcon(VImage* icon) { m_icon = VObjectRef<VImage>(icon); }

void CtrlOptionMenuItem::SetSubMenu(VObjectRef<CtrlOptionMenu> subMenu) { m_subMenu = std::move(subMenu); }

CtrlOptionMenu* CtrlOptionMenuItem::GetSubMenu() const { return m_subMenu.get(); }

VObjectRef<CtrlOptionMenu> CtrlOptionMenuItem::GetSubMenuRef() const { return m_subMenu; }

TSize<int> CtrlOptionMenuItem::GetRequestedIconSize() const
{
    if (!m_icon) return {0, 0};
    return {static_cast<int>(m_icon->GetWidth()) + 2, static_cast<int>(m_icon->GetHeight()) + 2};
}

TSize<int> CtrlOptionMenuItem::GetRequestedTextSize() const
{
    if (m_title.IsEmpty() || !m_menuDelegate) return {0, 0};
    const VObjectRef<VFont> font = m_menuDelegate->GetFont();
    if (!font) return {0, 0};
    const TSize<int> measured = GraphicsContext::MeasureStringSize(m_title, *font);
    return {measured.width + 10, std::max(measured.height, kMinimumRowHeight)};
}

TSize<int> CtrlOptionMenuItem::GetRequestedAdditionalAreaSize() const
{
    return m_subMenu ? TSize<int>(20, 20) : TSize<int>(0, 0);
}

void CtrlOptionMenuItem::SetActualSizes(const TSize<int>& icon, const TSize<int>& text, const TSize<int>& additional)
{
    m_actualIconSize = icon;
    m_actualTextSize = text;
    m_actualAdditionalSize = additional;
    m_iconRect = TRect<int>(2, 0, icon.width, icon.height);
    m_textRect = TRect<int>(icon.width + 2, 0, text.width, text.height);
    m_additionalRect = TRect<int>(icon.width + text.width + 2, 0, additional.width, additional.height);
}

void CtrlOptionMenuItem::Draw(GraphicsContext& context)
{
    if (!m_menuDelegate) return;
    if (m_highlighted) DrawHighlight(context);
    DrawIcon(context);
    if (!m_title.IsEmpty()) DrawText(context);
    if (m_subMenu) DrawSubMenuIndicator(context);
}

void CtrlOptionMenuItem::DrawHighlight(GraphicsContext& context)
{
    const SColour c = m_menuDelegate->GetHighlightColour();
    const SColour l = c.GetLighterCopy(0.5f);
    const int w = Width();
    const int h = Height();
    context.DrawRectLinearFill(0, 0, w, h, TPoint<int>(w / 2, -2 * h), TPoint<int>(w / 2, h), l, c);
    context.DrawRect(0, 0, w, h, c, 1.0f, kSolid);
}

// Centred in the icon column; a row without a title keeps it at the left.
void CtrlOptionMenuItem::DrawIcon(GraphicsContext& context)
{
    if (!m_icon) return;
    const int iw = static_cast<int>(m_icon->GetWidth());
    const int ih = static_cast<int>(m_icon->GetHeight());
    const int y = m_iconRect.height / 2 - ih / 2;
    const int x = m_title.IsEmpty() ? 2 : m_iconRect.width / 2 - iw / 2;
    context.DrawImage(*m_icon, x, y, iw, ih, 0, 0, iw, ih, IsEnabled() ? 1.0f : 0.6f);
}

void CtrlOptionMenuItem::DrawText(GraphicsContext& context)
{
    GraphicsRect r(static_cast<float>(m_textRect.x + 2), static_cast<float>(m_textRect.y),
                   static_cast<float>(m_textRect.width - 2), static_cast<float>(m_textRect.height));
    r.PixelAlign();
    context.DrawText(r, m_title, m_menuDelegate->GetTextColour(m_highlighted, IsEnabled()), m_menuDelegate->GetFont(),
                     GraphicsContext::kAlignLeft, GraphicsContext::kAlignVCenter);
}

void CtrlOptionMenuItem::DrawSubMenuIndicator(GraphicsContext& context)
{
    const TRect<int>& a = m_additionalRect;
    SColour colour;
    if (m_highlighted)
    {
        colour = m_menuDelegate->GetTextColour(true, IsEnabled());
    }
    else
    {
        colour = m_menuDelegate->GetSubMenuArrowColour();
        if (!IsEnabled()) colour.iSetAlpha(128);
    }
    context.DrawPolyLineSolid(
        std::vector<TPoint<int>>{{a.x + 4, a.y + 4}, {a.x + a.width - 8, a.height / 2}, {a.x + 4, a.y + a.height - 4}},
        colour);
}

// --- Check item ---------------------------------------------------------------------------

CtrlOptionMenuCheckItem::CtrlOptionMenuCheckItem(VClass* cls) : CtrlOptionMenuItem(cls ? cls : TheClass()) {}

CtrlOptionMenuCheckItem::~CtrlOptionMenuCheckItem() = default;

TSize<int> CtrlOptionMenuCheckItem::GetRequestedIconSize() const { return {20, 20}; }

void CtrlOptionMenuCheckItem::SetChecked(bool checked)
{
    m_checked = checked;
    Invalidate();
}

void CtrlOptionMenuCheckItem::DrawIcon(GraphicsContext& context)
{
    if (!m_checked) return;
    const int x = (m_iconRect.width - 12) / 2;
    const int y = (m_iconRect.height - 12) / 2;
    const SColour colour = m_menuDelegate->GetTextColour(m_highlighted, IsEnabled());
    context.DrawLine(x + 1, y + 5, x + 5, y + 10, colour, 3.0f, kSolid);
    context.DrawLine(x + 4, y + 10, x + 11, y + 1, colour, 3.0f, kSolid);
}

// --- Divider ------------------------------------------------------------------------------

CtrlOptionMenuDivider::CtrlOptionMenuDivider(VClass* cls) : CtrlOptionMenuItem(cls ? cls : TheClass())
{
    Ctrl::SetEnabled(false);
}

CtrlOptionMenuDivider::~CtrlOptionMenuDivider() = default;

void CtrlOptionMenuDivider::SetEnabled(bool) { CtrlOptionMenuItem::SetEnabled(false); }

TSize<int> CtrlOptionMenuDivider::GetRequestedTextSize() const { return {0, 10}; }

void CtrlOptionMenuDivider::Draw(GraphicsContext& context)
{
    if (!m_menuDelegate) return;
    const int h = Height() / 2;
    context.DrawLine(2, h, Width() - 4, h, m_menuDelegate->GetDividerColour(), 1.0f, kSolid);
}

} // namespace VCtrl
