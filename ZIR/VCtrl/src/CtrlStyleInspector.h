#pragma once
// A developer panel listing every named style of the process: add one of any
// style class, rename or delete named styles, reorder a style's parents in
// a pop-up, and edit the selected style's attributes beside the table. It
// acts on the live style objects only and writes no file. Built in code.
// Editor thread.

#include "CtrlAnchorPanel.h"
#include "CtrlPanel.h"
#include "ICtrlListener.h"

#include <map>
#include <vector>

namespace VCtrl {

class CtrlButton;
class CtrlListBox;
class CtrlStyleEditor;
class CtrlTableColumn;
class CtrlTableView;
class CtrlTableViewPanel;

class CtrlStyleInspector : public CtrlPanel, public ICtrlListener
{
public:
    V_DECLARE_CLASS(CtrlStyleInspector)

    // The parent list of one style, in the order the style consults it.
    class CtrlParentInspector : public CtrlAnchorPanel, public ICtrlListener
    {
    public:
        V_DECLARE_CLASS(CtrlParentInspector)

        explicit CtrlParentInspector(VClass* cls = nullptr);
        ~CtrlParentInspector() override;

        void UpdateList();
        // "+": a menu of the other named styles; a choice becomes the last parent.
        void ShowParentMenu();
        void MoveUpList();
        void MoveDownList();
        // "-": the selected parent goes.
        void RemoveSelectedParent();
        void HandleControlEvent(const CtrlEvent& event) override;

        void SetInspectedStyle(const VObjectRef<CtrlStyle>& style) { m_inspectedStyle = style; }
        const VObjectRef<CtrlStyle>& GetInspectedStyle() const { return m_inspectedStyle; }
        CtrlListBox& GetParentList() const { return *m_parentList; }
        CtrlButton& GetAddButton() const { return *m_addParentButton; }
        CtrlButton& GetRemoveButton() const { return *m_removeParentButton; }
        CtrlButton& GetUpButton() const { return *m_moveParentUpButton; }
        CtrlButton& GetDownButton() const { return *m_moveParentDownButton; }

    private:
        // Parents i and j trade places; line j is selected and the owner told.
        void Swap(int i, int j);

        VObjectRef<CtrlListBox> m_parentList;
        VObjectRef<CtrlButton> m_addParentButton;
        VObjectRef<CtrlButton> m_removeParentButton;
        VObjectRef<CtrlButton> m_moveParentUpButton;
        VObjectRef<CtrlButton> m_moveParentDownButton;
        VObjectRef<CtrlStyle> m_inspectedStyle;
    };

    // Which styles each style-sheet file defined, keyed by path.
    using StyleFileRecord = std::map<VFoundation::SString, std::vector<VObjectRef<CtrlStyle>>>;

    explicit CtrlStyleInspector(VClass* cls = nullptr);
    ~CtrlStyleInspector() override;

    void ConstructControls();
    void BuildStyleTable();
    // The Name and Parents cells of the rows as they are.
    void UpdateStyleTable();
    void AddNewStyle(const VClass* cls);
    // The "+" menu of style classes under the button.
    void ShowAddStyleMenu();
    // The selected styles, after the refusal and the question.
    void DeleteSelectedStyles();
    static VFoundation::SString GetParentStringForStyle(CtrlStyle* style);
    void HandleControlEvent(const CtrlEvent& event) override;

    // Not owned; nothing in the toolkit attaches one.
    void SetStyleFileRecord(const StyleFileRecord* record) { m_styleFileRecord = record; }

    CtrlTableView& GetStyleTable() const { return *m_styleTable; }
    CtrlStyleEditor& GetStyleEditor() const { return *m_styleEditor; }
    CtrlButton& GetAddStyleButton() const { return *m_addStyleButton; }
    CtrlButton& GetRemoveStyleButton() const { return *m_removeStyleButton; }
    CtrlParentInspector* GetParentInspector() const { return m_parentInspector.get(); }
    unsigned GetRowCount() const;
    // The name the row's text box shows, or empty.
    VFoundation::SString GetRowName(unsigned row) const;
    CtrlButton* GetParentsButton(unsigned row) const;

private:
    CtrlTableViewPanel* TablePanel() const;
    std::vector<unsigned> SelectedRows() const;
    void Rename(Ctrl& box);
    void OpenParentInspector(CtrlButton& button);
    VFoundation::SString FilenameText(const CtrlStyle* style) const;

    VObjectRef<CtrlTableView> m_styleTable;
    VObjectRef<CtrlTableColumn> m_columns[4];
    VObjectRef<CtrlButton> m_addStyleButton;
    VObjectRef<CtrlButton> m_removeStyleButton;
    VObjectRef<CtrlStyleEditor> m_styleEditor;
    VObjectRef<CtrlParentInspector> m_parentInspector;
    const StyleFileRecord* m_styleFileRecord = nullptr;
    bool m_listensToScrollBar = false;
};

} // namespace VCtrl
