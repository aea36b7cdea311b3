/*
 * Replaces the stock slider handle with a solid triangle built as a path from the current handle
 * rectangle.
 */
#include "SamplerSlider.h"

#include "CtrlStyle.h"
#include "GraphicsContext.h"
#include "GraphicsContextPath.h"
#include "GraphicsContextScopes.h"
#include "VColour.h"

V_IMPLEMENT_CLASS(SamplerSlider, VCtrl::CtrlSlider)

SamplerSlider::SamplerSlider(VFoundation::VClass* cls) : CtrlSlider(cls ? cls : TheClass()) {}

void SamplerSlider::DrawHandle(VCtrl::GraphicsContext& context)
{
    const VCtrl::SColour colour = VCtrl::CtrlStyle::GetColour(this, VCtrl::CtrlStyle::colAltFill, VCtrl::VColour::Black());
    const VCtrl::TRect<int>& k = GetHandleRect();
    VCtrl::AutoGraphicsContextPath scope(context);
    const auto path = scope.m_path.lock();
    // Without a path the handle is left undrawn for this pass.
    if (!path) return;
    // A handle at 10, 4 of size 9 x 12 has its base from (10, 16) to (19, 16) and its apex at (14,
    // 4).
    path->OpenSubpath(VCtrl::TPoint<int>(k.x, k.y + k.height));
    path->AddLine(VCtrl::TPoint<int>(k.x + k.width, k.y + k.height));
    // Integer halving: the apex sits on a whole pixel.
    path->AddLine(VCtrl::TPoint<int>(k.x + k.width / 2, k.y));
    path->Close();
    context.DrawPathSolid(scope.m_path, colour);
}
