/*
 * Draws the same mark twice, the second time in the level colour with an opacity taken from the
 * smoothed level. SetLevel moves that level and invalidates; the redraw then reaches DrawLogo
 * through DrawLayer, either from Draw or layer by layer. The base layer does not depend on the
 * level.
 */
#include "TorvaLogo.h"

#include "CtrlStyle.h"
#include "GraphicsContext.h"
#include "GraphicsContextPath.h"
#include "VColour.h"

#include <algorithm>
#include <cmath>

using VCtrl::GraphicsContext;
using VCtrl::GraphicsPoint;
using VCtrl::SColour;
using VFoundation::SString;

V_IMPLEMENT_CLASS(TorvaLogo, VCtrl::Ctrl)

namespace {

// The mark in control pixels, inside the square 7 .. 43: a cross bar and a
// tapering stem below it.
const GraphicsPoint kBar[] = {{11.0f, 11.0f}, {39.0f, 11.0f}, {36.0f, 18.0f}, {14.0f, 18.0f}};
// Both shapes are symmetric about x = 25 and together run from y = 11 to 39, so the mark is
// centred in a 50 by 50 control. It does not scale with the control, unlike the frame.
const GraphicsPoint kStem[] = {{21.0f, 21.0f}, {29.0f, 21.0f}, {26.5f, 39.0f}, {23.5f, 39.0f}};

template <size_t N>
void FillShape(GraphicsContext& context, const GraphicsPoint (&points)[N], const SColour& colour)
{
    const GraphicsContext::PathHandle handle = context.CreateGraphicsPath();
    if (const auto path = handle.lock())
    {
        path->OpenSubpath(points[0]);
        for (size_t i = 1; i < N; ++i) path->AddLine(points[i]);
        path->Close();
        context.DrawPathSolid(handle, colour);
    }
    // Runs even when the lock failed, so each created path is given back.
    context.Destroy(handle);
}

} // namespace

TorvaLogo::TorvaLogo(VFoundation::VClass* cls) : Ctrl(cls ? cls : TheClass()) {}

TorvaLogo::~TorvaLogo() = default;

void TorvaLogo::SetLevel(float level)
{
    // Negative coefficients mark the first call.
    if (m_riseCoefficient < 0.0f)
    {
        m_riseCoefficient = kRiseCoefficient;
        m_fallCoefficient = kFallCoefficient;
    }
    const float coefficient = level > m_shownLevel ? m_riseCoefficient : m_fallCoefficient;
    // Keeps a share of the old distance: falling from 1 towards 0 shows 0.815, then 0.664.
    const float next = (m_shownLevel - level) * coefficient + level;
    // Only a visible move redraws: a level fed the same value settles.
    if (std::fabs(next - m_shownLevel) < kMinimumStep) return;
    m_shownLevel = next;
    Invalidate();
}

float TorvaLogo::GetLevelOpacity() const
{
    // A shown level of 1 gives 0.75; the limit takes hold from about 1.33.
    return std::min(m_shownLevel * kLevelOpacity, 1.0f);
}

VCtrl::Ctrl::LayerStateInfo TorvaLogo::GetLayerStateInfo() const
{
    const SString description = GetDefaultLayerStateInfoDescription();
    if (description.IsEmpty()) return {};
    const VCtrl::TRect<int> all(0, 0, Width(), Height());
    return {{SString(description.StdString() + kBaseLayerSuffix), all}, {SString(), all}};
}

void TorvaLogo::Draw(GraphicsContext& context)
{
    DrawLayer(context, 0);
    DrawLayer(context, 1);
}

void TorvaLogo::DrawLayer(GraphicsContext& context, int layer)
{
    if (layer == 0)
    {
        DrawLogo(context, VCtrl::CtrlStyle::GetColour(this, VCtrl::CtrlStyle::colFill, VCtrl::VColour::Yellow()));
        return;
    }
    SColour level = VCtrl::CtrlStyle::GetColour(this, VCtrl::CtrlStyle::colAltFill, VCtrl::VColour::PaleGreen());
    level.fSetAlpha(GetLevelOpacity());
    DrawLogo(context, level);
}

void TorvaLogo::DrawLogo(GraphicsContext& context, const SColour& colour)
{
    // The inset is half the line width: a control 50 wide gets a frame from 1.5 to 48.5 before
    // alignment.
    VCtrl::GraphicsRect frame(1.5f, 1.5f, static_cast<float>(Width()) - 3.0f, static_cast<float>(Height()) - 3.0f);
    frame.PixelAlign();
    context.DrawRect(frame, colour, 3.0f, GraphicsContext::kLineStyleSolid);
    FillShape(context, kBar, colour);
    FillShape(context, kStem, colour);
}
