#pragma once
// An analogue needle meter: a circular scale (arc, five ticks, an optional
// red peak zone, range and unit labels) and a needle. A reading beyond the
// needle (above it, or below it for a rest value of 0.5 or more) moves it at
// once; every tick the needle travels back towards its rest value by a fixed
// step. It sends no events and takes no input. Ticks only while in a root.
// Editor thread.

#include "CAutoTimerCallback.h"
#include "CtrlPanel.h"
#include "ShadowMap.h"

namespace VCtrl {

class CtrlMeter : public CtrlPanel, public CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(CtrlMeter)

    explicit CtrlMeter(VClass* cls = nullptr);
    ~CtrlMeter() override;

    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    // The panel, the scale, then the needle.
    void Draw(GraphicsContext& context) override;
    // Clamped to min..max; moves the needle only past it on the reading's
    // side. No event, no redraw here: the next tick draws.
    void SetValue(float value) override;
    // One decay step towards the rest value; a hidden meter stays.
    void ATC_Tick() override;
    void ConnectedToRoot() override;
    void AboutToBeDisconnectedFromRoot() override;

    void DrawMarkings(GraphicsContext& context);
    void DrawNeedle(GraphicsContext& context);

    float GetNeedlePosition() const { return m_needlePosition; }
    void SetNeedlePosition(float position) { m_needlePosition = position; }
    // The needle's angle in degrees, counter-clockwise from the right with y up.
    float NeedleAngle() const;

    float m_pivotX = 0.5f;
    float m_pivotY = 1.0f;
    float m_angleStart = 135.0f;
    float m_angleSize = 90.0f;
    float m_peakStart = 0.0f;
    float m_peakSize = 0.0f;
    float m_radius = 1.0f;
    float m_radiusStart = 0.0f;
    float m_min = 0.0f;
    float m_max = 1.0f;
    float m_decayScale = 0.025f;
    VFoundation::SString m_units;
    VFoundation::SString m_leftRange;
    VFoundation::SString m_rightRange;
    bool m_drawMarkings = true;
    float m_decayTarget = 0.0f;

private:
    // The point at a fraction of the outer radius along the angle, each
    // offset floored.
    TPoint<int> PointAt(float degrees, float radius) const;
    void DrawLabel(GraphicsContext& context, const TRect<int>& rect, const VFoundation::SString& text);

    float m_needlePosition = 0.0f;
    ShadowMap m_shadowMap;
};

} // namespace VCtrl
