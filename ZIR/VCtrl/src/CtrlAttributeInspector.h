#pragma once
// A developer panel showing the skin attributes of one control, or of
// several of one class, with a control per attribute chosen by the key's
// prefix. An edit is written into every inspected control at once through
// its own store and restore. It does not follow the controls by itself.
// Built in code. Editor thread.

#include "CtrlPanel.h"
#include "ICtrlListener.h"
#include "VObjectArray.h"

namespace VCtrl {

class CtrlCellHost;
class CtrlTableColumn;
class CtrlTableView;

class CtrlAttributeInspector : public CtrlPanel, public ICtrlListener
{
public:
    V_DECLARE_CLASS(CtrlAttributeInspector)

    explicit CtrlAttributeInspector(VClass* cls = nullptr) : CtrlAttributeInspector(VObjectRef<CtrlStyle>(), cls) {}
    CtrlAttributeInspector(const VObjectRef<CtrlStyle>& style, VClass* cls);
    ~CtrlAttributeInspector() override;

    void ConstructChildren();
    // Held until the next call; controls of two classes disable the table.
    void InspectTheseControls(VFoundation::VObjectArrayTmpl<Ctrl>& controls);
    void InspectThisControl(Ctrl* control);
    void HandleControlEvent(const CtrlEvent& event) override;
    // The sender's value into the row's attribute of every inspected control.
    void UpdateAttributesForRow(int row, Ctrl* sender);

    // Keys a control writes that the table never shows.
    static bool IsHiddenKey(const VFoundation::SString& key);

    CtrlTableView& GetAttributeTable() const { return *m_attributeTable; }
    unsigned GetRowCount() const;
    VFoundation::SString GetRowKey(unsigned row) const;
    CtrlCellHost* GetValueCell(unsigned row) const;
    const VFoundation::VObjectArrayTmpl<Ctrl>& GetInspectedControls() const { return m_inspectedControls; }

private:
    VFoundation::VObjectArrayTmpl<Ctrl> m_inspectedControls;
    VObjectRef<CtrlTableView> m_attributeTable;
    VObjectRef<CtrlTableColumn> m_attributeColumn;
    VObjectRef<CtrlTableColumn> m_valueColumn;
};

} // namespace VCtrl
