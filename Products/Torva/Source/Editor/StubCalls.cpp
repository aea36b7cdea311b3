/*
 * Draws a panel's name, or the caller's fallback text, centred in the panel's bounds, with colour
 * and font looked up through its style.
 */
#include "StubCalls.h"

#include "Ctrl.h"
#include "CtrlStyle.h"
#include "GraphicsContext.h"
#include "VColour.h"

void DrawPlaceholder(VCtrl::Ctrl& panel, VCtrl::GraphicsContext& context, const char* fallback)
{
    using VCtrl::CtrlStyle;
    // The fallback is read only when the name is empty; a named panel ignores it.
    const VFoundation::SString text = panel.GetName().IsEmpty() ? VFoundation::SString(fallback) : panel.GetName();
    const VCtrl::SColour colour =
        CtrlStyle::GetColour(&panel, CtrlStyle::colText, VCtrl::SColour(VCtrl::VColour::StandardControlText()));
    context.DrawText(panel.GetBoundsAsGraphicsRect(true), text, colour, CtrlStyle::GetFont(&panel, CtrlStyle::font),
                     VCtrl::GraphicsContext::kAlignHCenter, VCtrl::GraphicsContext::kAlignVCenter);
}
