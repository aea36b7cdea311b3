#pragma once
// A parameter panel with a plot named "Display" showing the effect's response
// as curves. The response comes from a private copy of the effect: its own
// nodes, never processed and never handed to the audio thread, that receive
// the live effect's base values on each refresh. So the response is computed
// on the editor thread without a lock, and only when the refresh flag is set
// (an edit, an answer from the audio side, an undo). Editor thread.

#include "EffectParameterPanel.h"
#include "GraphicsRect.h"
#include "SColour.h"

#include <vector>

namespace VCtrl {
class CtrlPolyPlot;
}

class EffectDisplayPanel : public EffectParameterPanel
{
public:
    V_DECLARE_CLASS(EffectDisplayPanel)

    // curveCount: the display parts the type's response fills; colours: at
    // least one per curve.
    EffectDisplayPanel(const VFoundation::SString& skinName, unsigned effectType, unsigned curveCount,
                       const std::vector<VCtrl::SColour>& colours, bool fill, VFoundation::VClass* cls = nullptr);
    // For subclasses, which load their own skin.
    EffectDisplayPanel(unsigned curveCount, const std::vector<VCtrl::SColour>& colours, bool fill,
                       VFoundation::VClass* cls);
    ~EffectDisplayPanel() override;

    void LoadSkin(const VFoundation::VString& skinName, unsigned parameterCount, unsigned effectType) override;
    // Also makes the private effect of the panel's type, default preset loaded.
    void SetDelegate(IEditorDelegate* delegate) override;
    // Builds the curves once per plot size; recomputes them only on a refresh.
    void ATC_Tick() override;
    // The live effect's base values into the private nodes.
    void UpdateDisplayEffectParameters();

    // --- state the tests and the slot editor read
    VCtrl::CtrlPolyPlot* GetPlot() const { return m_plot.get(); }
    const std::vector<std::vector<float>>& GetValueCurves() const { return m_valueCurves; }
    const std::vector<std::vector<VCtrl::GraphicsPoint>>& GetPointCurves() const { return m_pointCurves; }
    unsigned GetCurveCount() const { return m_curveCount; }
    const std::vector<VCtrl::SColour>& GetCurveColours() const { return m_curveColours; }
    bool GetFill() const { return m_fill; }
    const Effect* GetPrivateEffect() const { return m_privateEffect.get(); }
    // How many times the response was asked for (tests count recomputes).
    int GetResponseCount() const { return m_responseCount; }

private:
    void BuildCurves();
    void ComputeResponse();

    VFoundation::VObjectRef<VCtrl::CtrlPolyPlot> m_plot;
    std::vector<std::vector<float>> m_valueCurves;
    std::vector<std::vector<VCtrl::GraphicsPoint>> m_pointCurves;
    unsigned m_curveCount = 0;
    std::vector<VCtrl::SColour> m_curveColours;
    bool m_fill = false;
    VFoundation::VObjectRef<Effect> m_privateEffect;
    int m_responseCount = 0;
};
