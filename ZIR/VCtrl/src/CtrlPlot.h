#pragma once
// Data series sharing one vector of x values, scaled from their data ranges
// into the control, with an optional vertical cursor line. The owner sets
// the data through the setters below; each redraws. Editor thread.

#include "CtrlPanel.h"
#include "VColour.h"
#include "VFloatVector.h"

namespace VCtrl {

class CtrlPlotStyle : public CtrlStyle
{
public:
    V_DECLARE_CLASS(CtrlPlotStyle)
    enum Attributes : unsigned
    {
        realLineWidth = kNumBaseAttributes,
        colLine,
        intInset,
        optShowXCursorPos,
        kEnd
    };
    explicit CtrlPlotStyle(VFoundation::VClass* cls = nullptr);
    const char* GetAttributeInformation(unsigned index, Type* type = nullptr,
                                        CtrlStyleAttribute* defaultValue = nullptr) const override;
    // 32 to 36.
    void GetAttributeRange(unsigned& first, unsigned& end) const override;
};

class CtrlPlot : public CtrlPanel
{
public:
    V_DECLARE_CLASS(CtrlPlot)

    using Series = VFoundation::VObjectArrayTmpl<VFoundation::VFloatVector>;
    using Colours = VFoundation::VObjectArrayTmpl<VColour>;
    // The most points handed to the context in one call.
    static constexpr unsigned kChunk = 256;

    explicit CtrlPlot(VClass* cls = nullptr);
    static VObjectRef<CtrlStyle> GetClassStyle();
    VObjectRef<CtrlStyle> AllocateNewStyle() const override { return GetClassStyle(); }

    // The panel, then with x values and series every series and the cursor.
    void Draw(GraphicsContext& context) override;
    void PlotVectorAtIndex(GraphicsContext& context, unsigned index);

    void SetXValues(const VObjectRef<VFoundation::VFloatVector>& xs);
    void SetSeries(const VObjectRef<Series>& series);
    void SetSeriesColours(const VObjectRef<Colours>& colours);
    void SetXRange(float xMin, float xMax);
    void SetYRange(float yMin, float yMax);
    void SetCursorX(double x);
    double GetCursorX() const { return m_cursorX; }

private:
    VObjectRef<VFoundation::VFloatVector> m_xValues;
    VObjectRef<Series> m_series;
    VObjectRef<Colours> m_colours;
    float m_yMin = 0.0f;
    float m_yMax = 1.0f;
    float m_xMin = 0.0f;
    float m_xMax = 1.0f;
    double m_cursorX = 0.0;
};

} // namespace VCtrl
