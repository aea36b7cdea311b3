/*
 * Paints a single text through a reusable LayoutString, which is filled again from the style at
 * each draw, so a style change needs no extra step here.
 */
#include "CtrlCell.h"

#include "GraphicsContext.h"
#include "VColour.h"

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlCell, CtrlPanel)

CtrlCell::~CtrlCell() = default;

void CtrlCell::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    VObject::Serialize(node, mode);
    node.SerializeAttribute(VFoundation::SString("text"), m_text, mode, VFoundation::SString());
}

void CtrlCell::SetText(const VFoundation::SString& text)
{
    if (text.StdString() == m_text.StdString()) return;
    m_text = text;
    Invalidate();
}

void CtrlCell::DrawTextIn(GraphicsContext& context, const GraphicsRect& area)
{
    const GraphicsRect rect = CtrlStyle::ComputeTextRect(this, area);
    // Only the layout gets the shortened string. m_text stays whole, so a wider cell shows more of
    // it at the next draw.
    m_layout.SetString(CtrlStyle::ShortenStringUsingTextAttributes(this, m_text, context, rect.width));
    m_layout.SetColour(CtrlStyle::GetColour(this, CtrlStyle::colText, SColour(VColour::StandardControlText())));
    m_layout.SetFont(CtrlStyle::GetFont(this, CtrlStyle::font));
    m_layout.SetHAlignment(
        static_cast<uint8_t>(CtrlStyle::GetHorizontalTextAlignment(this, GraphicsContext::kAlignHCenter)));
    m_layout.SetVAlignment(static_cast<uint8_t>(CtrlStyle::GetVerticalTextAlignment(this, GraphicsContext::kAlignVCenter)));
    // The bounds carry the size alone, which the alignments work within; the position goes to
    // DrawText.
    m_layout.SetBounds(GraphicsSize(rect.width, rect.height));
    context.DrawText(m_layout, GraphicsPoint(rect.x, rect.y));
}

void CtrlCell::Draw(GraphicsContext& context)
{
    // With no text, the style lookups and the layout are skipped altogether.
    if (m_text.IsEmpty()) return;
    DrawTextIn(context, GetBoundsAsGraphicsRect(false));
}

} // namespace VCtrl
