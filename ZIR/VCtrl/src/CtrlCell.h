#pragma once
// One line of text in a table column, one cell per row. The cell draws its
// text only: the table's panel draws the row backgrounds beneath it.

#include "CtrlPanel.h"
#include "LayoutString.h"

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
    // The text, shortened to the style's text rect, centred by default.
    void Draw(GraphicsContext& context) override;

    virtual const VFoundation::SString& GetText() const { return m_text; }
    // Invalidates only when the text changes.
    virtual void SetText(const VFoundation::SString& text);

protected:
    // The cell's text in the rect, with the style's colour, font and alignments.
    void DrawTextIn(GraphicsContext& context, const GraphicsRect& area);

private:
    VFoundation::SString m_text;
    LayoutString m_layout;
};

} // namespace VCtrl
