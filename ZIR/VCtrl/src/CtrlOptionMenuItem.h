#pragma once
// The rows of an option menu: a plain row (icon, title, an arrow when it
// opens a sub menu), a row with a check mark and a divider. A row measures
// itself, is placed by its menu, follows the pointer and fires its event or
// callback when chosen; colours and the font come from its menu through
// IOptionMenuItemDelegate. Editor thread.

#include "CtrlPanel.h"
#include "IOptionMenuItemDelegate.h"
#include "VStopWatch.h"

#include <functional>

namespace VCtrl {

class CtrlOptionMenu;
class VImage;

class CtrlOptionMenuItem : public CtrlPanel
{
public:
    V_DECLARE_CLASS(CtrlOptionMenuItem)
    // No shadow.
    static VObjectRef<CtrlStyle> GetClassStyle();
    explicit CtrlOptionMenuItem(VClass* cls = nullptr);
    ~CtrlOptionMenuItem() override;

    void Initialize(bool enabled, const VFoundation::SString& title, const CtrlEvent& event, VImage* icon);
    void Initialize(bool enabled, const VFoundation::SString& title, EventFunction callback, VImage* icon);
    // Set by the menu the row is added to; without one the row draws,
    // measures and reports nothing.
    void SetMenuDelegate(IOptionMenuItemDelegate* delegate) { m_menuDelegate = delegate; }
    IOptionMenuItemDelegate* GetMenuDelegate() const { return m_menuDelegate; }

    bool OnMouseLButtonDown(const TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonUp(const TPoint<int>& point, int modifiers) override;
    bool OnMouseMove(const TPoint<int>& point, int modifiers) override;
    bool OnMouseEntered() override;
    bool OnMouseExited() override;
    void Draw(GraphicsContext& context) override;
    void SetEnabled(bool enabled) override;

    // The callback with a new custom event (0x4000000) from this row, else
    // the stored event sent as it was built.
    virtual void FireEvent();
    using Ctrl::SetValue;
    virtual void SetValue(const VFoundation::SString& title);
    virtual VFoundation::SString StringValue() const { return m_title; }
    // Holds a new reference; no redraw.
    virtual void SetIcon(VImage* icon);
    VImage* GetIcon() const { return m_icon.get(); }
    virtual TSize<int> GetRequestedIconSize() const;
    virtual TSize<int> GetRequestedTextSize() const;
    virtual TSize<int> GetRequestedAdditionalAreaSize() const;
    // The column widths of the whole menu and the row height.
    virtual void SetActualSizes(const TSize<int>& icon, const TSize<int>& text, const TSize<int>& additional);
    virtual void SetSubMenu(VObjectRef<CtrlOptionMenu> subMenu);
    CtrlOptionMenu* GetSubMenu() const;
    VObjectRef<CtrlOptionMenu> GetSubMenuRef() const;
    void SetHighlightState(bool highlighted) { m_highlighted = highlighted; }
    bool GetHighlightState() const { return m_highlighted; }
    bool IsPressed() const { return m_pressed; }
    bool IsHovered() const { return m_hovered; }
    // After 0.05 s of rest the row becomes its menu's target.
    virtual void ATC_Tick();

    virtual void DrawHighlight(GraphicsContext& context);
    virtual void DrawIcon(GraphicsContext& context);
    virtual void DrawText(GraphicsContext& context);
    virtual void DrawSubMenuIndicator(GraphicsContext& context);

    const TRect<int>& GetIconRect() const { return m_iconRect; }
    const TRect<int>& GetTextRect() const { return m_textRect; }
    const TRect<int>& GetAdditionalAreaRect() const { return m_additionalRect; }

    // Seconds of rest before a row that opens a sub menu becomes the target.
    static constexpr double kRestBeforeTarget = 0.05;

protected:
    IOptionMenuItemDelegate* m_menuDelegate = nullptr;
    VFoundation::SString m_title;
    VObjectRef<VImage> m_icon;
    VObjectRef<CtrlOptionMenu> m_subMenu;
    CtrlEvent m_event;
    EventFunction m_callback;
    bool m_pressed = false;
    bool m_hovered = false;
    bool m_highlighted = false;
    VFoundation::VStopWatch m_hoverStopWatch{true};
    TSize<int> m_actualIconSize;
    TSize<int> m_actualTextSize;
    TSize<int> m_actualAdditionalSize;
    TRect<int> m_iconRect;
    TRect<int> m_textRect;
    TRect<int> m_additionalRect;
};

class CtrlOptionMenuCheckItem : public CtrlOptionMenuItem
{
public:
    V_DECLARE_CLASS(CtrlOptionMenuCheckItem)
    explicit CtrlOptionMenuCheckItem(VClass* cls = nullptr);
    ~CtrlOptionMenuCheckItem() override;
    // Always (20, 20): the check column.
    TSize<int> GetRequestedIconSize() const override;
    void DrawIcon(GraphicsContext& context) override;
    virtual void SetChecked(bool checked);
    bool IsChecked() const { return m_checked; }

private:
    bool m_checked = false;
};

// A disabled row with a line across its middle.
class CtrlOptionMenuDivider : public CtrlOptionMenuItem
{
public:
    V_DECLARE_CLASS(CtrlOptionMenuDivider)
    explicit CtrlOptionMenuDivider(VClass* cls = nullptr);
    ~CtrlOptionMenuDivider() override;
    void Draw(GraphicsContext& context) override;
    // Stays disabled whatever it is given.
    void SetEnabled(bool enabled) override;
    TSize<int> GetRequestedTextSize() const override;
};

} // namespace VCtrl
