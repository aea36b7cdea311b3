#pragma once
// One criterion row of the advanced search pane: the search type, its
// operator and the term. A row with a term-taking type and no term is no
// criterion. Menus set from code send no events. Editor thread.

#include "BrowserSearchOptions.h"
#include "CtrlPanel.h"
#include "CtrlPopupButton.h"
#include "CtrlTextBox.h"
#include "ICtrlListener.h"

class BrowserSearchPaneOptionItem : public VCtrl::CtrlPanel, public VCtrl::ICtrlListener
{
public:
    V_DECLARE_CLASS(BrowserSearchPaneOptionItem)

    static constexpr const char kSkinFolder[] = "Browser";
    static constexpr const char kSkinName[] = "SearchOptionItem.skin";
    enum : int
    {
        kTypeId = 1000,
        kOperatorId = 1001,
        kTermId = 1002,
    };

    explicit BrowserSearchPaneOptionItem(VFoundation::VClass* cls = nullptr);
    ~BrowserSearchPaneOptionItem() override;

    void LoadControls();
    void SetTypes();
    void UpdateSubTypes();
    // An invalid number becomes the suggestion, with the error in an alert.
    void ValidateSearchTerm();
    // Whether the row is a usable criterion; fills it either way.
    bool GetAsSearchOptions(BrowserSearchOptions& criterion) const;
    // Shows the criterion, or clears the row for none.
    void SetFromSearchOptions(const BrowserSearchOptions* criterion);

    void HandleControlEvent(const VCtrl::CtrlEvent& event) override;

    VCtrl::CtrlPopupButton* GetTypeMenu() const { return m_type; }
    VCtrl::CtrlPopupButton* GetOperatorMenu() const { return m_operator; }
    VCtrl::CtrlTextBox* GetTermBox() const { return m_term; }

private:
    VCtrl::CtrlPopupButton* m_type = nullptr;
    VCtrl::CtrlPopupButton* m_operator = nullptr;
    VCtrl::CtrlTextBox* m_term = nullptr;
};
