#include "LinkButton.h"

#include "CtrlStyle.h"
#include "GraphicsContext.h"
#include "Paths.h"
#include "VColour.h"
#include "VFont.h"
#include "VImage.h"
#include "VMouse.h"

V_IMPLEMENT_CLASS(LinkButton, VCtrl::CtrlButton)

LinkButton::LinkButton(VFoundation::VClass* cls) : CtrlButton(cls ? cls : TheClass())
{
    VFoundation::VObjectRef<VCtrl::VImage> image =
        VCtrl::VImage::LoadImage(Paths::GetResourcesFolder(), VFoundation::SString("HandCursor.png"));
    if (image) m_handCursor = VCtrl::VMouseCursor::CursorFromImage(image.get(), kHotSpotX, kHotSpotY);
}

VCtrl::GraphicsRect LinkButton::UnderlineRect(const VCtrl::GraphicsRect& text, const VCtrl::TSize<int>& extent)
{
    VCtrl::GraphicsRect line;
    line.x = text.x + text.width * 0.5f - static_cast<float>(extent.width / 2);
    line.y = text.y;
    line.width = static_cast<float>(extent.width);
    line.height = text.height - static_cast<float>(extent.height / 2) - static_cast<float>(extent.height / 4);
    return line;
}

void LinkButton::Draw(VCtrl::GraphicsContext& context)
{
    DrawText(context);
    const VCtrl::GraphicsRect area = VCtrl::CtrlStyle::ComputeTextRect(this, GetBoundsAsGraphicsRect(false));
    const VFoundation::SString shown =
        VCtrl::CtrlStyle::ShortenStringUsingTextAttributes(this, GetText(), context, area.width);
    const VFoundation::VObjectRef<VCtrl::VFont> font = VCtrl::CtrlStyle::GetFont(this, VCtrl::CtrlStyle::font);
    if (!font) return;
    VCtrl::GraphicsRect line = UnderlineRect(area, context.GetTextExtent(shown, *font));
    line.PixelAlign();
    const VCtrl::SColour colour = VCtrl::CtrlStyle::GetColour(
        this, BoolValue() ? VCtrl::CtrlStyle::colAltText : VCtrl::CtrlStyle::colText,
        VCtrl::SColour(VCtrl::VColour::StandardControlText()));
    context.DrawLine(VCtrl::GraphicsPoint(line.x, line.y + line.height),
                     VCtrl::GraphicsPoint(line.x + line.width, line.y + line.height), colour, 1.0f,
                     VCtrl::GraphicsContext::kLineStyleSolid);
}

bool LinkButton::OnMouseEntered()
{
    if (m_handCursor) VCtrl::VMouse::SetCursor(m_handCursor.get());
    return CtrlButton::OnMouseEntered();
}

bool LinkButton::OnMouseMove(const VCtrl::TPoint<int>& point, int modifiers)
{
    if (m_handCursor) VCtrl::VMouse::SetCursor(m_handCursor.get());
    return CtrlButton::OnMouseMove(point, modifiers);
}

bool LinkButton::OnMouseExited()
{
    VCtrl::VMouse::SetCursor(VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kArrowCursor));
    return CtrlButton::OnMouseExited();
}
