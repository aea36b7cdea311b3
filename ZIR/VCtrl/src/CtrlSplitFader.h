#pragma once
// A fader of a range: two triangular handles along opposite edges set two
// values in 0..1, and the band between them drags both together.
// Horizontal when wider than high (value 0 at the left), else vertical
// (value 0 at the bottom). Every drag step and the release send the
// value-changed event; the owner reads and writes the two public values.
// Editor thread.

#include "Ctrl.h"

namespace VCtrl {

class CtrlSplitFader : public Ctrl
{
public:
    V_DECLARE_CLASS(CtrlSplitFader)

    enum Part : int
    {
        eNone = 0,
        eFirstHandle = 1,
        eSecondHandle = 2,
        eBand = 3,
    };

    explicit CtrlSplitFader(VClass* cls = nullptr);
    static VObjectRef<CtrlStyle> GetClassStyle();

    // The control's keys, then "intClickZone" and "optValIndependent".
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    // Modal on every press, whatever it hit.
    bool OnMouseLButtonDown(const TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonUp(const TPoint<int>& point, int modifiers) override;
    bool OnMouseMove(const TPoint<int>& point, int modifiers) override;
    bool OnMouseExited() override;
    // Swallowed, so an enclosing scroll view does not scroll.
    bool OnMouseWheel(const TPoint<int>&, float, int) override { return true; }
    void Draw(GraphicsContext& context) override;

    using Ctrl::SetRect;
    void SetRect(int x, int y, int width, int height) override;

    // The edge strips, then the rectangles.
    void ComputeZones();
    // The handle cells and the band from the values; invalidates.
    void ComputeRects();
    // First handle, second handle, band, else none.
    Part HitTest(const TPoint<int>& point) const;

    bool IsHorizontal() const { return Height() < Width(); }
    int GetClickZone() const { return m_clickZone; }
    void SetClickZone(int zone) { m_clickZone = zone; }
    Part GetDragPart() const { return m_dragPart; }
    Part GetHoverPart() const { return m_hoverPart; }
    const TRect<int>& GetFirstHandle() const { return m_firstHandle; }
    const TRect<int>& GetSecondHandle() const { return m_secondHandle; }
    const TRect<int>& GetBand() const { return m_band; }

    float m_firstValue = 0.0f;
    float m_secondValue = 0.0f;

private:
    Part m_dragPart = eNone;
    Part m_hoverPart = eNone;
    TPoint<int> m_lastPoint;
    TPoint<int> m_grabOffset;
    int m_clickZone = 8;
    bool m_valuesIndependent = false;
    TRect<int> m_firstZone;
    TRect<int> m_secondZone;
    TRect<int> m_firstHandle;
    TRect<int> m_secondHandle;
    TRect<int> m_band;
};

} // namespace VCtrl
