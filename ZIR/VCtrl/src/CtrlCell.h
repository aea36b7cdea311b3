#pragma once
// A panel that shows one text: the base of every table cell, one per row
// of a table column.

#include "CtrlPanel.h"

namespace VCtrl {

class CtrlCell : public CtrlPanel
{
public:
    V_DECLARE_CLASS(CtrlCell)

    explicit CtrlCell(VClass* cls = nullptr) : CtrlCell(VObjectRef<CtrlStyle>(), cls) {}
    CtrlCell(const VObjectRef<CtrlStyle>& style, VClass* cls) : CtrlPanel(style, cls ? cls : TheClass()) {}
    ~CtrlCell() override;

    // The control's attributes and "text".
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    virtual const VFoundation::SString& GetText() const { return m_text; }
    // Invalidates only when the text changes.
    virtual void SetText(const VFoundation::SString& text);

private:
    VFoundation::SString m_text;
};

} // namespace VCtrl
