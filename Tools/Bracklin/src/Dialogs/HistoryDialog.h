#pragma once
// The finished downloads, one row per line of the history file, read anew at
// every showing. A row has the download's name, a run button for the file
// it saved and a reveal button for its folder. Run starts only a regular
// file of the user's own (no link) as a program with one empty argument,
// without a shell; reveal opens only an existing folder. Main thread.

#include "CtrlButton.h"
#include "CtrlStyle.h"
#include "CtrlTableColumn.h"
#include "CtrlTableView.h"
#include "DialogBase.h"

#include <string>
#include <vector>

class HistoryDialog : public DialogBase
{
public:
    V_DECLARE_CLASS(HistoryDialog)

    static constexpr int kRowHeight = 24;
    static constexpr int kButtonColumnWidth = 48;

    explicit HistoryDialog(VFoundation::VClass* cls = nullptr);

    void LoadSkin() override;
    void ShowDialog() override;

    void UpdateTables();
    void AddRow(const VFoundation::SString& line, const VFoundation::VObjectRef<VCtrl::CtrlStyle>& style);

    // One line's fields: separated by ",", each stripped at both ends; a
    // field in double quotes may hold "," and a doubled quote for one.
    static std::vector<std::string> SplitFields(const std::string& line);
    // The name, folder and file of a line; all empty for more than three
    // fields; false for a line without any field.
    struct Entry
    {
        std::string name;
        std::string folder;
        std::string file;
    };
    static bool ParseLine(const std::string& line, Entry& entry);

    static void Reveal(const VFoundation::SString& folder);
    static void Run(const VFoundation::SString& file);

    VCtrl::CtrlTableView* GetTable() const { return m_table.get(); }
    VCtrl::CtrlButton* GetDoneButton() const { return m_doneButton.get(); }
    VCtrl::CtrlTableColumn* GetColumn(int index) const { return m_columns[index].get(); }

private:
    static void ShowUnableToLaunch();

    VFoundation::VObjectRef<VCtrl::CtrlTableView> m_table;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_doneButton;
    // Name, run and reveal; made on the first fill.
    VFoundation::VObjectRef<VCtrl::CtrlTableColumn> m_columns[3];
};
