#pragma once
// Lists every program file of every product whose files disagree, with its
// version and path, a "Show" button per file that reveals it in the file
// browser, and the advice to copy the plug-in from the system plug-in
// folders to the user's own location. Cells whose text does not fit give
// the whole text as their tooltip. The confirm button is hidden and
// disabled while the dialog slides in, so it cannot close half shown.
// Main thread.

#include "CtrlButton.h"
#include "CtrlLabel.h"
#include "CtrlTableColumn.h"
#include "CtrlTableView.h"
#include "DialogBase.h"
#include "ICtrlToolTipProvider.h"

#include <vector>

class MultipleVersionsDialog : public DialogBase, public VCtrl::ICtrlToolTipProvider
{
public:
    V_DECLARE_CLASS(MultipleVersionsDialog)

    // The product's display name, the file's version text and its path.
    struct ConflictingVersion
    {
        VFoundation::SString name;
        VFoundation::SString version;
        VFoundation::SString path;
    };

    static constexpr int kNameWidth = 235;
    static constexpr int kVersionWidth = 85;
    static constexpr int kPathWidth = 360;
    static constexpr int kButtonWidth = 50;
    static constexpr int kRowHeight = 24;

    explicit MultipleVersionsDialog(VFoundation::VClass* cls = nullptr);
    ~MultipleVersionsDialog() override;

    void LoadSkin() override;
    void AnimatingInWillStart() override;
    void AnimatingInFinished() override;

    // Takes the rows over (rows is left empty), replacing any earlier ones.
    void SetConflictingVersions(std::vector<ConflictingVersion>& rows);
    void RebuildTable();
    void AddShowButton(const VFoundation::SString& path);

    void GetToolTipText(const VCtrl::CToolTipProviderRequest& request, VFoundation::VString& text,
                        VCtrl::TRect<int>& rect) override;

    // The rows of every mismatched product of the list, in list order.
    static std::vector<ConflictingVersion> RowsFor(const std::vector<class Software>& products);
    // The advice line under the first instruction.
    static VFoundation::SString InstructionText();

    const std::vector<ConflictingVersion>& GetRows() const { return m_rows; }
    VCtrl::CtrlTableView* GetTable() const { return m_table.get(); }
    VCtrl::CtrlTableColumn* GetColumn(int index) const { return m_columns[index].get(); }
    VCtrl::CtrlButton* GetConfirmButton() const { return m_confirmButton.get(); }
    VCtrl::CtrlLabel* GetInstructionLabel2() const { return m_instructionLabel2.get(); }

private:
    std::vector<ConflictingVersion> m_rows;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_title;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_instructionLabel;
    VFoundation::VObjectRef<VCtrl::CtrlPanel> m_divider;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_instructionLabel2;
    VFoundation::VObjectRef<VCtrl::CtrlTableView> m_table;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_confirmButton;
    VFoundation::VObjectRef<VCtrl::CtrlTableColumn> m_columns[4];
};
