#include "BrowserSourceListCell.h"

#include "CtrlStyle.h"
#include "GraphicsContext.h"
#include "LayoutString.h"

using VCtrl::CtrlStyle;
using VCtrl::GraphicsContext;
using VCtrl::GraphicsPoint;
using VCtrl::GraphicsRect;
using VCtrl::GraphicsSize;
using VCtrl::SColour;
using VCtrl::VColour;
using VFoundation::SString;

V_IMPLEMENT_CLASS_NAMED(BrowserSourceListCell, BrowserSourceListCell::Base, "BrowserSourceListCell")

BrowserSourceListCell::BrowserSourceListCell(VFoundation::VClass* cls) : Base(cls ? cls : TheClass()) {}

void BrowserSourceListCell::Draw(GraphicsContext& context)
{
    const BrowserObject* object = GetObject();
    if (!object || !m_node->children.empty())
    {
        Base::Draw(context);
        return;
    }
    const GraphicsRect bounds = GetBoundsAsGraphicsRect(false);
    const VColour& label = object->GetColour();
    if (label.iAlpha() > 0) context.DrawRectSolid(bounds, SColour(label));
    const SColour text = CtrlStyle::GetColour(this, CtrlStyle::colText, SColour(VColour::StandardControlText()));
    const auto h = static_cast<uint8_t>(CtrlStyle::GetHorizontalTextAlignment(this, GraphicsContext::kAlignLeft));
    const auto v = static_cast<uint8_t>(CtrlStyle::GetVerticalTextAlignment(this, GraphicsContext::kAlignVCenter));
    if (const VFoundation::VObjectRef<VCtrl::VImage>& image = object->GetImage(); image)
    {
        context.DrawImage(*image, static_cast<int>(bounds.x) + 1, static_cast<int>(bounds.y) + 2);
    }
    else if (!object->GetIconString().IsEmpty() && object->GetIconFont())
    {
        VCtrl::LayoutString glyph;
        glyph.SetString(object->GetIconString());
        glyph.SetFont(VFoundation::VObjectRef<VCtrl::VFont>(object->GetIconFont()));
        glyph.SetColour(text);
        glyph.SetHAlignment(h);
        glyph.SetVAlignment(v);
        glyph.SetBounds(GraphicsSize(bounds.width, 32.0f));
        context.DrawText(glyph, GraphicsPoint(bounds.x - 5.0f, bounds.y + (bounds.height - 32.0f) / 2.0f));
    }
    const GraphicsRect name(bounds.x + 24.0f, bounds.y, std::max(0.0f, bounds.width - 48.0f), bounds.height);
    VCtrl::LayoutString layout;
    layout.SetString(CtrlStyle::ShortenStringUsingTextAttributes(this, GetText(), context, name.width));
    layout.SetColour(text);
    layout.SetFont(CtrlStyle::GetFont(this, CtrlStyle::font));
    layout.SetHAlignment(h);
    layout.SetVAlignment(v);
    layout.SetBounds(GraphicsSize(name.width, name.height));
    context.DrawText(layout, GraphicsPoint(name.x, name.y));
}
