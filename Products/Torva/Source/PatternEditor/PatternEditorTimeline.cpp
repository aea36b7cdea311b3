/*
 * Draws the ruler of step numbers: a background fill, a tick with a number at regular steps and a
 * closing line after the last step. Positions come from the step areas, and nothing is drawn
 * without them. Work is limited to the part being repainted.
 */
#include "PatternEditorTimeline.h"

#include "CtrlStyle.h"
#include "GraphicsContext.h"
#include "PatternEditorBackingPanel.h"
#include "VColour.h"

#include <algorithm>

using VCtrl::CtrlStyle;
using VCtrl::GraphicsContext;
using VCtrl::GraphicsRect;
using VCtrl::SColour;
using VCtrl::TRect;
using VFoundation::SString;

V_IMPLEMENT_CLASS(PatternEditorTimeline, VCtrl::Ctrl)

PatternEditorTimeline::PatternEditorTimeline(VFoundation::VClass* cls)
    : Ctrl(CtrlStyle::FindStyleWithName(SString("PatternTimelineStyle")), cls ? cls : TheClass())
{
}

PatternEditorTimeline::~PatternEditorTimeline() = default;

void PatternEditorTimeline::Draw(GraphicsContext& context)
{
    if (!m_areas || m_areas->empty()) return;
    const TRect<int>& u = context.GetLocalUpdateRect();
    // The fill covers only the overlap of the update rectangle and the control, and is skipped
    // when they do not meet.
    const int left = std::max(0, u.x);
    const int top = std::max(0, u.y);
    const int right = std::min(Width(), u.x + u.width);
    const int bottom = std::min(Height(), u.y + u.height);
    if (right > left && bottom > top)
        context.DrawRectSolid(left, top, right - left, bottom - top,
                              CtrlStyle::GetColour(this, CtrlStyle::colFill, SColour(VCtrl::VColour::Pink())));
    const SColour tick = CtrlStyle::GetColour(this, CtrlStyle::colBorder, SColour(VCtrl::VColour::Purple()));
    const SColour text = CtrlStyle::GetColour(this, CtrlStyle::colText, SColour(VCtrl::VColour::Yellow()));
    const GraphicsContext::FontRef font = CtrlStyle::GetFont(this, CtrlStyle::font);
    const float updateLeft = static_cast<float>(u.x);
    const float updateRight = static_cast<float>(u.x + u.width);
    const size_t count = m_areas->size();
    for (size_t i = 0; i < count; ++i)
    {
        const GraphicsRect& a = (*m_areas)[i];
        // A number may reach past its own column, so its width is added on the left side;
        // otherwise a number whose step is just out of the update area would be cut off.
        if (a.x > updateRight || a.x + a.width + kNumberWidth < updateLeft) continue;
        // Wide steps are marked every 4th (1, 5, 9), steps of 7 pixels or less every 16th (1, 17,
        // 33), which keeps the numbers apart.
        const size_t mask = a.width > 7.0f ? 3 : 15;
        if ((i & mask) == 0)
        {
            const int x = PatternEditorBackingPanel::Round(a.x);
            context.DrawLine(x, u.y, x, u.y + u.height + 1, tick, 1.0f, GraphicsContext::kLineStyleSolid);
            context.DrawText(GraphicsRect(a.x + 2.0f, a.y, static_cast<float>(kNumberWidth), static_cast<float>(Height())),
                             SString::WithFormat<16>("%d", static_cast<int>(i + 1)), text, font, GraphicsContext::kAlignLeft,
                             GraphicsContext::kAlignVCenter);
        }
        // Ticks mark left edges only, so the right end of the last step needs a line of its own.
        if (i + 1 == count)
        {
            const int x = PatternEditorBackingPanel::Round(a.x + a.width);
            context.DrawLine(x, u.y, x, u.y + u.height + 1, tick, 1.0f, GraphicsContext::kLineStyleSolid);
        }
    }
}
