/*
 * Plots curves taken from an effect copy that the panel keeps for itself. LoadSkin finds the plot
 * and SetDelegate makes the copy; until both are there the tick leaves the plot alone. Edits set
 * the refresh flag and a size change also drops the curves, and the next ATC_Tick does the work:
 * BuildCurves for the size, ComputeResponse for the values. A value curve has one number per pixel
 * column and its point curve the same columns plus two closing points, so both lists are built and
 * cleared together.
 */
#include "EffectDisplayPanel.h"

#include "CtrlEvent.h"
#include "CtrlPolyPlot.h"
#include "IEditorDelegate.h"

V_IMPLEMENT_CLASS_RECORD(EffectDisplayPanel, EffectParameterPanel, "EffectDisplayPanel")
V_IMPLEMENT_CLASS_NO_FACTORY(EffectDisplayPanel)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(EffectDisplayPanel)

using VCtrl::CtrlEvent;
using VCtrl::CtrlPolyPlot;
using VCtrl::GraphicsPoint;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VString;

// Called from a constructor, LoadSkin runs this class's version, which is why subclasses use the
// other constructor and load their skin themselves.
EffectDisplayPanel::EffectDisplayPanel(const SString& skinName, unsigned effectType, unsigned curveCount,
                                       const std::vector<VCtrl::SColour>& colours, bool fill, VFoundation::VClass* cls)
    : EffectDisplayPanel(curveCount, colours, fill, cls)
{
    LoadSkin(VString(skinName),
             static_cast<unsigned>(Effect::GetNumberOfParametersForEffect(static_cast<Effect::EEffectType>(effectType))),
             effectType);
}

EffectDisplayPanel::EffectDisplayPanel(unsigned curveCount, const std::vector<VCtrl::SColour>& colours, bool fill,
                                       VFoundation::VClass* cls)
    : EffectParameterPanel(cls ? cls : TheClass()), m_curveCount(curveCount), m_curveColours(colours), m_fill(fill)
{
    // A curve without a colour of its own would read past the list.
    if (!m_curveColours.empty())
        while (m_curveColours.size() < m_curveCount) m_curveColours.push_back(m_curveColours.back());
}

EffectDisplayPanel::~EffectDisplayPanel()
{
    // The listener holds this panel's address, and the reference-counted plot may outlive the
    // panel.
    if (m_plot) m_plot->SetListener(CtrlEvent::eRectChanged, nullptr);
}

void EffectDisplayPanel::LoadSkin(const VString& skinName, unsigned parameterCount, unsigned effectType)
{
    if (m_plot) m_plot->SetListener(CtrlEvent::eRectChanged, nullptr);
    m_plot.reset();
    m_valueCurves.clear();
    m_pointCurves.clear();
    EffectParameterPanel::LoadSkin(skinName, parameterCount, effectType);
    // Without a "Display" control the plot stays null and ATC_Tick computes nothing.
    if (!Connect(m_plot, SString("Display"), -1, nullptr) || !m_plot) return;
    m_plot->ClearLines();
    // A new size drops the curves; the next tick builds them at that size.
    m_plot->SetListener(CtrlEvent::eRectChanged, [this](const CtrlEvent&) {
        m_valueCurves.clear();
        m_pointCurves.clear();
        if (m_plot) m_plot->ClearLines();
        // Without this the rebuilt curves would stay flat at 0.5 until the next edit.
        SetNeedsRefresh();
    });
}

void EffectDisplayPanel::SetDelegate(IEditorDelegate* delegate)
{
    EffectParameterPanel::SetDelegate(delegate);
    m_privateEffect.reset();
    const auto type = static_cast<Effect::EEffectType>(GetEffectType());
    if (!delegate || type < 1 || type >= Effect::kNumberOfEffectTypes) return;
    VDSP::SongInfo* info = delegate->GetSongInfo();
    // Never posted: its nodes are the panel's alone.
    m_privateEffect = VFoundation::MakeRef<Effect>(info);
    m_privateEffect->SetEffect(type, info, true);
    SetNeedsRefresh();
}

void EffectDisplayPanel::UpdateDisplayEffectParameters()
{
    if (!m_privateEffect) return;
    // With no live effect the private nodes keep the values they had.
    if (VObjectRef<Effect> live = GetEffect()) m_privateEffect->PushNodeParameters(*live);
}

void EffectDisplayPanel::BuildCurves()
{
    const int w = m_plot->Width();
    const auto h = static_cast<float>(m_plot->Height());
    m_valueCurves.clear();
    m_pointCurves.clear();
    m_plot->ClearLines();
    // The curve lists stay empty here, so a later tick tries again once the plot has a width.
    if (w <= 0) return;
    for (unsigned c = 0; c < m_curveCount; ++c)
    {
        m_valueCurves.emplace_back(static_cast<size_t>(w), 0.5f);
        std::vector<GraphicsPoint>& points = m_pointCurves.emplace_back();
        points.reserve(static_cast<size_t>(w) + 2);
        // A width of 200 gives points at x 0 to 199 on the middle line and, with the closing pair,
        // 202 in all.
        for (int x = 0; x < w; ++x) points.emplace_back(static_cast<float>(x), h * 0.5f);
        // The closing points run the filled area back along the bottom edge.
        points.emplace_back(static_cast<float>(w + 1), h);
        points.emplace_back(0.0f, h);
        const VCtrl::SColour colour =
            c < m_curveColours.size() ? m_curveColours[c] : VCtrl::SColour(255, 255, 255, 255);
        if (m_fill)
            m_plot->AddLine(points, colour, colour.GetAlphaCopy(0.2f), 2.0f);
        else
            m_plot->AddLine(points, colour, 2.0f);
    }
}

void EffectDisplayPanel::ComputeResponse()
{
    UpdateDisplayEffectParameters();
    ++m_responseCount;
    m_privateEffect->GetVisualization(m_valueCurves, m_plot->Width());
    const auto h = static_cast<float>(m_plot->Height());
    for (size_t c = 0; c < m_pointCurves.size() && c < m_valueCurves.size(); ++c)
    {
        std::vector<GraphicsPoint>& points = m_pointCurves[c];
        const std::vector<float>& values = m_valueCurves[c];
        // y grows downwards: at height 100 a value of 0.25 lands at 75 and 1.0 at the top. The
        // bound i + 2 keeps the two closing points on the bottom edge.
        for (size_t i = 0; i < values.size() && i + 2 < points.size(); ++i) points[i].y = h - values[i] * h;
        m_plot->UpdateLine(c, points, false);
    }
    m_plot->Invalidate();
}

void EffectDisplayPanel::ATC_Tick()
{
    EffectParameterPanel::ATC_Tick();
    if (!m_privateEffect || !m_plot) return;
    if (m_valueCurves.empty()) BuildCurves();
    if (!NeedsRefresh() || m_valueCurves.empty()) return;
    // Cleared before the computation, so that a refresh requested meanwhile is kept for the next
    // tick.
    ClearRefresh();
    ComputeResponse();
}
