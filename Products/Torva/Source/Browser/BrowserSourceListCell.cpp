/*
 * Paints one row of the source list from the browser object its node carries. A row with no node
 * yet, or with children under it, is left to the base class. Otherwise the layers go down in
 * order: the label fill, then the picture or the icon glyph, then the name. The text colour is
 * settled once, after the label is known, and glyph and name share it.
 */
#include "BrowserSourceListCell.h"

#include "ColourContrast.h"
#include "CtrlStyle.h"
#include "GraphicsContext.h"
#include "LayoutString.h"
#include "Styles.h"

#include <algorithm>
#include <cmath>

using VCtrl::CtrlStyle;
using VCtrl::GraphicsContext;
using VCtrl::GraphicsPoint;
using VCtrl::GraphicsRect;
using VCtrl::GraphicsSize;
using VCtrl::SColour;
using VCtrl::VColour;
using VFoundation::SString;

V_IMPLEMENT_CLASS_NAMED(BrowserSourceListCell, BrowserSourceListCell::Base, "BrowserSourceListCell")

namespace {

// The room a row gives its icon, in points.
constexpr int kIconSide = 16;

// The row's text over its label: the style's colour, or the sheet's darkest
// panel colour on a label too light for it (any of the palette's may be picked).
SColour TextOver(const SColour& text, const SColour& label)
{
    // A contrast that just equals the threshold keeps the style's colour.
    return VCtrl::Contrast(text, label) >= VCtrl::kLegibleContrast ? text
                                                                   : Styles::GetNamedColour(SString("PanelDarkest"));
}

} // namespace

BrowserSourceListCell::BrowserSourceListCell(VFoundation::VClass* cls) : Base(cls ? cls : TheClass()) {}

void BrowserSourceListCell::Draw(GraphicsContext& context)
{
    const BrowserObject* object = GetObject();
    // GetObject() is null exactly when m_node is null, so the first test must stay in front: it
    // keeps the second from reading through a null node.
    if (!object || !m_node->children.empty())
    {
        Base::Draw(context);
        return;
    }
    const GraphicsRect bounds = GetBoundsAsGraphicsRect(false);
    const VColour& label = object->GetColour();
    // An alpha of zero means the entry has no label. The fill comes first because everything after
    // it is painted on top.
    if (label.iAlpha() > 0) context.DrawRectSolid(bounds, SColour(label));
    const SColour styled = CtrlStyle::GetColour(this, CtrlStyle::colText, SColour(VColour::StandardControlText()));
    const SColour text = label.iAlpha() > 0 ? TextOver(styled, SColour(label)) : styled;
    const auto h = static_cast<uint8_t>(CtrlStyle::GetHorizontalTextAlignment(this, GraphicsContext::kAlignLeft));
    const auto v = static_cast<uint8_t>(CtrlStyle::GetVerticalTextAlignment(this, GraphicsContext::kAlignVCenter));
    if (const VFoundation::VObjectRef<VCtrl::VImage>& image = object->GetImage(); image)
    {
        // A pack's own picture may be any size: a larger one is shrunk into
        // the icon's room so it never covers the name.
        const int width = static_cast<int>(image->GetWidth());
        const int height = static_cast<int>(image->GetHeight());
        // The longer side sets the scale, so the proportions hold: a 64 by 32 picture has larger =
        // 64 and is drawn 16 by 8. One of 16 points or less keeps its own size.
        const int larger = std::max(width, height);
        if (larger <= kIconSide)
            context.DrawImage(*image, static_cast<int>(bounds.x) + 1, static_cast<int>(bounds.y) + 2);
        else if (width > 0 && height > 0)
            context.DrawImage(*image, static_cast<int>(bounds.x) + 1, static_cast<int>(bounds.y) + 2,
                              width * kIconSide / larger, height * kIconSide / larger, 0, 0, width, height);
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
        // The glyph's box is 32 points high whatever the row's height, and is centred on the row.
        // In a row of 25 points it starts 3.5 above the top edge.
        context.DrawText(glyph, GraphicsPoint(bounds.x - 5.0f, bounds.y + (bounds.height - 32.0f) / 2.0f));
    }
    // Keeps 24 points free on either side, the left ones for the icon. A row narrower than 48
    // points gives a width of 0, not a negative one.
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
