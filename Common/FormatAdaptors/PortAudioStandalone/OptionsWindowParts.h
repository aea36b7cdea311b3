#pragma once
// What the two preference windows share: the panel loaded from the skin the
// instrument names, the check-box template taken out of it, and the rows of
// their tables (a text cell, a check box in a cell host). Main thread.

#include "CAutoTimerCallback.h"
#include "CtrlButton.h"
#include "CtrlPanel.h"
#include "CtrlTableColumn.h"
#include "CtrlTableView.h"
#include "VWindow.h"
#include "VWindowAttributes.h"
#include "VWindowDelegate.h"

#include <functional>
#include <initializer_list>
#include <string>

namespace OptionsWindowParts {

// Titled, closable, miniaturisable, not resizable, of the record's size.
VCtrl::VWindowAttributes Attributes(const char* title, int width, int height);

// The skin's panel placed over the whole root and following its size, on a
// black root; empty (and nothing done) for an empty path or a skin that
// does not load.
VFoundation::VObjectRef<VCtrl::CtrlPanel> LoadPanel(VCtrl::Ctrl& root, const std::string& skinPath);

// The style of the skin's "CheckBox" template; the template leaves the
// panel. Empty without one.
VFoundation::VObjectRef<VCtrl::CtrlStyle> TakeCheckBoxStyle(VCtrl::CtrlPanel& panel);

// A fixed column 50 wide.
VFoundation::VObjectRef<VCtrl::CtrlTableColumn> AddCheckColumn(VCtrl::CtrlTableView& table, const char* title);
// The rest of the table's width, growing to twice that; `fixed` is the width
// the check columns take.
VFoundation::VObjectRef<VCtrl::CtrlTableColumn> AddDescriptionColumn(VCtrl::CtrlTableView& table, int fixed);

// Empties the columns and holds back their layout until EndRows.
void BeginRows(std::initializer_list<VCtrl::CtrlTableColumn*> columns);
void EndRows(std::initializer_list<VCtrl::CtrlTableColumn*> columns);

// A left-aligned text cell as the column's last row.
void AddTextRow(VCtrl::CtrlTableColumn& column, const std::string& text);
// A 16 x 16 check box, drawn by the check-box renderer in the style, in a
// new cell host as the column's last row; the handler hears every change
// with the box's new value.
VFoundation::VObjectRef<VCtrl::CtrlButton> AddCheckBoxRow(VCtrl::CtrlTableColumn& column,
                                                         const VFoundation::VObjectRef<VCtrl::CtrlStyle>& style,
                                                         bool on, std::function<void(bool)> handler);

// What both windows are: their own window delegate, ticked for the rebuilds
// a click asks for one tick later, with the skin's panel and its Refresh
// and Close buttons. The close box and Close hide the window; the shell
// keeps it. The subclass names its class record.
class WindowBase : public VCtrl::VWindow, public VCtrl::VWindowDelegate, public VCtrl::CAutoTimerCallback
{
public:
    // Makes no native window yet: InitialiseWindow with Attributes() does.
    const VCtrl::VWindowAttributes& Attributes() const { return m_windowAttributes; }

    bool CreateControls() override;
    // The controls in a root of the caller's (the window's own, or one drawn
    // off-screen); true, also when the skin path is empty and it stays empty.
    virtual bool BuildControls(VCtrl::Ctrl& root) = 0;
    bool WindowClosed(VCtrl::VWindow* window) override;

    VCtrl::CtrlButton* RefreshButton() const { return m_refresh.get(); }
    VCtrl::CtrlButton* CloseButton() const { return m_close.get(); }

protected:
    // Titled, of the skin record's size.
    WindowBase(VFoundation::VClass* cls, const char* title, int width, int height);
    ~WindowBase() override;

    // The skin's panel with Refresh and Close connected; null (nothing more
    // to build) when the skin gives none.
    VCtrl::CtrlPanel* LoadSkinPanel(VCtrl::Ctrl& root, const std::string& skinPath);
    void OnClose();
    // The window the preferences are modal over.
    virtual VCtrl::VWindow* OwnerWindow() const = 0;
    virtual void OnRefresh() = 0;

    VFoundation::VObjectRef<VCtrl::CtrlPanel> m_panel;
    // Made on first use and kept for the window's life.
    VFoundation::VObjectRef<VCtrl::CtrlStyle> m_checkBoxStyle;

private:
    VCtrl::VWindowAttributes m_windowAttributes;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_close;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_refresh;
};

} // namespace OptionsWindowParts
