#pragma once
// An item row of the browser's source list: its colour label filled over the
// whole row, the entry's picture or icon glyph, then its name shortened to
// fit. A row that has children draws as a plain tree row. Editor thread.

#include "BrowserObject.h"
#include "CtrlTreeView.h"

class BrowserSourceListCell : public VCtrl::CtrlCellNode<BrowserObject>
{
public:
    V_DECLARE_CLASS(BrowserSourceListCell)
    using Base = VCtrl::CtrlCellNode<BrowserObject>;

    explicit BrowserSourceListCell(VFoundation::VClass* cls = nullptr);

    void Draw(VCtrl::GraphicsContext& context) override;
    // The entry the row shows; null before the row is bound to a node.
    const BrowserObject* GetObject() const { return m_node ? &m_node->payload : nullptr; }
};
