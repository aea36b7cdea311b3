/*
 * Paints a column of stage titles from a list and an index into it, with a version label as a
 * child control. The wizard side fills the list through AddStage and moves the index with
 * NextStage and PreviousStage, which keep it inside the list and request a repaint. Draw compares
 * each row's position with the index to choose its marker. Row geometry is computed again from the
 * stage count and the current height on each Draw, so a resize or a late stage needs no other
 * update.
 */
#include "StageDisplayPanel.h"

#include "Application.h"
#include "CtrlStyle.h"
#include "GraphicsContext.h"
#include "InstallerStyleSheet.h"
#include "VColour.h"
#include "VFileManager.h"

#include <algorithm>
#include <cstdio>

using VCtrl::CtrlStyle;
using VCtrl::GraphicsContext;
using VCtrl::GraphicsPoint;
using VCtrl::GraphicsRect;
using VCtrl::SColour;
using VCtrl::TRect;
using VFoundation::SString;

V_IMPLEMENT_CLASS(CStageDisplayPanel, VCtrl::Ctrl)

CStageDisplayPanel::CStageDisplayPanel(const VFoundation::VObjectRef<CtrlStyle>& style, VFoundation::VClass* cls)
    : Ctrl(style, cls ? cls : TheClass())
{
}

CStageDisplayPanel::~CStageDisplayPanel() = default;

SString CStageDisplayPanel::VersionText(const SString& executablePath)
{
    int first = 0, second = 0, third = 0, fourth = 0;
    VFoundation::VFileManager::GetVersionsInformationForExecutable(executablePath, first, second, third, fourth);
    char text[96];
    std::snprintf(text, sizeof text, "Installer Version %d.%d.%d.%d", first, second, third, fourth);
    return SString(text);
}

bool CStageDisplayPanel::Init(int id, const TRect<int>& rect, Ctrl* parent, VCtrl::ICtrlListener* listener)
{
    if (!Ctrl::Init(id, rect, parent, listener)) return false;
    // A second Init keeps the existing label instead of stacking another child on it.
    if (!m_versionLabel)
    {
        m_versionLabel = VFoundation::MakeRef<VCtrl::CtrlLabel>();
        if (const auto tiny = GetTinyLabelStyle()) m_versionLabel->SetStyle(tiny);
        const int width = rect.width, height = rect.height;
        m_versionLabel->Init(0, TRect<int>(5, height - 20, width - 10, 15), this);
        // Left, right and bottom keep their distances; the top stays 20 above the foot.
        m_versionLabel->SetAxisResizeMode(Left, FixedNear, 5.0f);
        m_versionLabel->SetAxisResizeMode(Right, FixedNear, 5.0f);
        m_versionLabel->SetAxisResizeMode(Bottom, FixedNear, 5.0f);
        m_versionLabel->SetAxisResizeMode(Top, FixedFar, 20.0f);
        m_versionLabel->SetValue(VersionText(::Application::GetApplicationPath()));
    }
    return true;
}

void CStageDisplayPanel::AddStage(const SString& title)
{
    m_stages.push_back(title);
}

void CStageDisplayPanel::NextStage()
{
    // With an empty list, size() - 1 would wrap to a huge unsigned value. With three stages and
    // index 2, min(3, 2) keeps 2.
    if (m_stages.empty()) return;
    m_current = std::min(m_current + 1, m_stages.size() - 1);
    Invalidate();
}

void CStageDisplayPanel::PreviousStage()
{
    // The index is unsigned, so decrementing 0 would wrap.
    if (m_current == 0) return;
    --m_current;
    Invalidate();
}

CStageDisplayPanel::RowMetrics CStageDisplayPanel::ComputeRowMetrics(size_t stageCount, int height)
{
    // Guards the division below. Six stages at height 420 give 405 / 6 = 67, capped to 20, hence a
    // diameter of 12 and a half of 6.
    if (stageCount == 0) return {0, 0, 0};
    const int n = static_cast<int>(stageCount);
    const int size = std::min((height - 45 + 5 * n) / n, 20);
    const int diameter = size - 8;
    return {size, diameter, diameter / 2};
}

void CStageDisplayPanel::Draw(GraphicsContext& context)
{
    const int width = GetRect().width, height = GetRect().height;
    const SColour base = CtrlStyle::GetColour(this, CtrlStyle::colAltFill, VCtrl::VColour::VendrasilBlue());
    const SColour light = base.GetLighterCopy(0.7f);
    const SColour text = CtrlStyle::GetColour(this, CtrlStyle::colText, VCtrl::VColour::StandardControlText());
    const auto font = CtrlStyle::GetFont(this, CtrlStyle::font);
    const auto vertical =
        static_cast<GraphicsContext::eStringVerticalAlignment>(CtrlStyle::GetVerticalTextAlignment(this, 1));

    if (!m_stages.empty())
    {
        const RowMetrics row = ComputeRowMetrics(m_stages.size(), height);
        // The text starts at size + 10 and ends at width - 15, exactly on the divider: a width of
        // 180 and size 20 give 135, from 30 to 165.
        const float textWidth = static_cast<float>(width - row.size - 25);
        int y = 24;
        for (size_t i = 0; i < m_stages.size(); ++i, y += row.size + 5)
        {
            const GraphicsRect circle(9.0f, static_cast<float>(y), static_cast<float>(row.diameter),
                                      static_cast<float>(row.diameter));
            const GraphicsPoint centre(static_cast<float>(row.half + 9), static_cast<float>(y + row.half));
            // Taken from the diameter, not from half, which loses the fraction: a diameter of 7
            // has half 3 but radius 3.5.
            const float radius = static_cast<float>(row.diameter) / 2.0f;
            if (i == m_current)
                context.DrawEllipseRadialFill(circle, centre, radius, GraphicsPoint(0, 0), VCtrl::VColour::Orange(),
                                              VCtrl::VColour::Red());
            else if (i < m_current)
                context.DrawEllipseRadialFill(circle, centre, radius, GraphicsPoint(0, 0), light, base);
            else
                context.DrawEllipse(circle, base, 1.0f, GraphicsContext::kLineStyleSolid);
            const SString shown = CtrlStyle::ShortenStringUsingTextAttributes(this, m_stages[i], context, textWidth);
            context.DrawText(GraphicsRect(static_cast<float>(row.size + 10), static_cast<float>(y - 4), textWidth,
                                          static_cast<float>(row.size)),
                             shown, text, font, GraphicsContext::kAlignLeft, vertical);
        }
    }
    context.DrawLine(GraphicsPoint(static_cast<float>(width - 15), 20.0f),
                     GraphicsPoint(static_cast<float>(width - 15), static_cast<float>(height - 20)),
                     text.GetAlphaCopy(0.5f), 1.0f, GraphicsContext::kLineStyleSolid);
    // Comes last, so whatever the base class paints lies over the rows and the divider.
    Ctrl::Draw(context);
}
