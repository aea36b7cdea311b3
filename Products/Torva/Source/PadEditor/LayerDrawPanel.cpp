/*
 * Draws two straight lines from a hub control to two linked controls, with the ends on the ellipse
 * inscribed in each control's rectangle. DrawLayer picks one of two direction tables by the hub's
 * display name, and RimPoint turns each direction into a pixel at paint time, so moved or resized
 * controls need no stored coordinates.
 */
#include "LayerDrawPanel.h"

#include "GraphicsContext.h"
#include "VColour.h"

V_IMPLEMENT_CLASS(LayerDrawPanel, VCtrl::CtrlPanel)

using VCtrl::Ctrl;
using VCtrl::TPoint;

namespace {

// Directions on the unit circle with y growing downwards, so (0, -1) is the top of a control.
struct Line
{
    float hubX, hubY, linkX, linkY;
};

// cos and sin of 35, 30, 20 and 60 degrees: the filter lines leave the hub's
// rim and end on the linked knobs' rims, the tuning lines on their tops.
constexpr Line kFilterLines[2] = {{0.819152f, 0.5735765f, -0.9396926f, -0.3420204f},
                                  {0.8660258f, -0.4999993f, -0.9396926f, -0.3420204f}};
constexpr Line kTuningLines[2] = {{-0.5000002f, 0.8660253f, 0.0f, -1.0f}, {0.4999999f, 0.8660255f, 0.0f, -1.0f}};

} // namespace

LayerDrawPanel::LayerDrawPanel(VFoundation::VClass* cls) : CtrlPanel(cls ? cls : TheClass()) {}

LayerDrawPanel::~LayerDrawPanel() = default;

void LayerDrawPanel::SetControls(Ctrl* hub, Ctrl* first, Ctrl* second)
{
    m_hubControl = hub;
    m_firstLinkedControl = first;
    m_secondLinkedControl = second;
}

TPoint<int> LayerDrawPanel::RimPoint(const Ctrl& control, float kx, float ky) const
{
    // A 41 by 41 rect at (10, 20) has half extents of 20 and its centre at (30, 40), so the
    // direction (0, -1) gives (30, 20).
    const VCtrl::TRect<int> r = control.GetRectRelativeToParent(this);
    const int halfWidth = r.width / 2;
    const int halfHeight = r.height / 2;
    const int cx = r.x + halfWidth;
    const int cy = r.y + halfHeight;
    return {cx + static_cast<int>(kx * static_cast<float>(halfWidth)), cy + static_cast<int>(ky * static_cast<float>(halfHeight))};
}

void LayerDrawPanel::DrawLayer(VCtrl::GraphicsContext& context, int layer)
{
    if (layer != 0)
    {
        CtrlPanel::DrawLayer(context, layer);
        return;
    }
    CtrlPanel::DrawLayer(context, layer);
    // Until SetControls has supplied all three, just the base drawing appears.
    if (!m_hubControl || !m_firstLinkedControl || !m_secondLinkedControl) return;
    const Line* lines = m_hubControl->GetDisplayName().StdString() == "Cutoff" ? kFilterLines : kTuningLines;
    const Ctrl* linked[2] = {m_firstLinkedControl, m_secondLinkedControl};
    const VCtrl::SColour colour(VCtrl::VColour::LightGrey());
    for (int i = 0; i < 2; ++i)
        context.DrawLine(RimPoint(*m_hubControl, lines[i].hubX, lines[i].hubY),
                         RimPoint(*linked[i], lines[i].linkX, lines[i].linkY), colour, 2.0f,
                         VCtrl::GraphicsContext::kLineStyleSolid);
}
