#pragma once
// Shows one of its pages at a time; an optional button group serves as the
// tab bar, rebuilt with one button per page. The visible page is the first
// visible one: no index is kept beside the flags. Editor thread.

#include "CtrlPanel.h"
#include "ICtrlListener.h"

#include <vector>

namespace VCtrl {

class CtrlButtonGroup;

class CtrlTabPanel : public CtrlPanel, public ICtrlListener
{
public:
    V_DECLARE_CLASS(CtrlTabPanel)

    explicit CtrlTabPanel(VClass* cls = nullptr) : CtrlTabPanel(VObjectRef<CtrlStyle>(), cls) {}
    CtrlTabPanel(const VObjectRef<CtrlStyle>& style, VClass* cls) : CtrlPanel(style, cls ? cls : TheClass()) {}
    // Stops listening to the bar, then lets the pages go, last to first.
    ~CtrlTabPanel() override;

    // Appends a page and makes this panel its parent; the first page shows,
    // later ones are hidden. A null page is ignored.
    void AddPanel(Ctrl* page);
    // Sends 0x400 to the shown page (even when it already showed), 0x800 to
    // a page it hides, then value changed to this panel's listeners. An
    // index past the end does nothing; the bar's value is left alone.
    void MakePanelAtIndexVisible(unsigned index);
    // Shows the page and sets the bar's value to its index.
    void MakePanelVisible(Ctrl* page);
    // 0 when no page is visible.
    unsigned GetIndexOfVisiblePanel() const;
    Ctrl* GetVisiblePanel() const;
    const std::vector<VObjectRef<Ctrl>>& GetPanels() const { return m_pages; }

    // Attaches the bar (or detaches with an empty reference); with pages,
    // shows page 0 and rebuilds the bar.
    void SetTabButtons(const VObjectRef<CtrlButtonGroup>& group);
    const VObjectRef<CtrlButtonGroup>& GetTabButtons() const { return m_tabButtons; }
    // Only the bar's value changes switch pages.
    void HandleControlEvent(const CtrlEvent& event) override;

private:
    // One button per page, ids equal to the page indices.
    void UpdateTabButtons();

    VObjectRef<CtrlButtonGroup> m_tabButtons;
    std::vector<VObjectRef<Ctrl>> m_pages;
};

} // namespace VCtrl
