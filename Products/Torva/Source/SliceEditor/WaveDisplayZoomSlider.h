#pragma once
// The bar under a zoomable waveform: the handle's left edge and width show
// which part of the file is visible (the start and the visible size as
// fractions of the whole), and the whole file is drawn small behind it.
// The user drags the handle to scroll, an edge to zoom, turns the wheel to
// scroll by 5 pixels and double-clicks for the whole file. The slider only
// reports (button down, value changed, button up); its owner reads the two
// values and redraws. Editor thread only.

#include "Ctrl.h"
#include "SimpleWaveDisplay.h"
#include "TRect.h"

class WaveDisplayZoomSlider : public VCtrl::Ctrl
{
public:
    V_DECLARE_CLASS(WaveDisplayZoomSlider)

    // The handle is never narrower than this when placed from outside.
    static constexpr int kMinHandleWidth = 20;
    // Half the width of the zone around each edge that grabs it.
    static constexpr int kEdgeZone = 2;
    // Pixels one wheel step moves the handle.
    static constexpr int kWheelStep = 5;
    // Characters of the overview's drawing-cache key.
    static constexpr int kCacheKeyLength = 8;

    enum DragZone : int
    {
        kNoDrag = 0,
        kCentreDrag = 1,
        kLeftEdgeDrag = 2,
        kRightEdgeDrag = 3,
    };

    explicit WaveDisplayZoomSlider(VFoundation::VClass* cls = nullptr);
    ~WaveDisplayZoomSlider() override;

    using Ctrl::SetRect;
    // Places the track over the whole slider and the handle by the current
    // values (clamped first).
    void SetRect(int x, int y, int width, int height) override;
    // From the owner: clamps (size to 0 .. 1, raised to the minimum; start to
    // 0 .. 1 - size), places the handle, and tells no listener.
    void UpdateToMatchStartPercentageAndSize(float start, float size);
    // The smallest size the gestures allow (one frame per pixel).
    void SetMinHandleProportion(float proportion) { m_minimumSize = proportion; }
    float GetMinHandleProportion() const { return m_minimumSize; }

    // The start of the visible part.
    float FloatValue() const override { return m_start; }
    float GetStart() const { return m_start; }
    float GetVisibleSize() const { return m_visibleSize; }
    int GetDragZone() const { return m_dragZone; }
    const VCtrl::TRect<int>& GetHandleRect() const { return m_handleRect; }
    const VCtrl::TRect<int>& GetTrackRect() const { return m_trackRect; }
    // The whole file behind the handle; the display hands it each file.
    const VFoundation::VObjectRef<SimpleWaveDisplay>& GetOverview() const { return m_overview; }

    bool OnMouseLButtonDown(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonUp(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseMove(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseExited() override;
    bool OnMouseLButtonDblClick(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseWheel(const VCtrl::TPoint<int>& point, float delta, int modifiers) override;

    // The handle fill, the overview, then the bars and knobs at both edges.
    void Draw(VCtrl::GraphicsContext& context) override;

    // Eight characters from 0-9, a-z, A-Z, uniformly, from one generator per
    // process seeded once from the system's random device. Editor thread.
    static VFoundation::SString MakeCacheKey();

private:
    bool OnLeftEdge(const VCtrl::TPoint<int>& point) const;
    bool OnRightEdge(const VCtrl::TPoint<int>& point) const;
    bool InHandle(const VCtrl::TPoint<int>& point) const;
    bool InHandleRows(const VCtrl::TPoint<int>& point) const;

    void DoLeftClickZoneDrag(const VCtrl::TPoint<int>& point, int modifiers);
    void DoRightClickZoneDrag(const VCtrl::TPoint<int>& point, int modifiers);
    void DoCenterClickZoneDrag(const VCtrl::TPoint<int>& point, int modifiers);

    // The outside mapping: clamps the values and places the handle.
    void PlaceHandle(float start, float size);
    // The gestures' mapping, back from the handle: start x / W, size
    // width / W raised to the minimum, each clamped to 0 .. 1.
    void TakeValuesFromHandle(int x, int width);
    void NotifyValueChanged(const VCtrl::TPoint<int>& point, int modifiers);
    // A slider not placed yet has no scale: its gestures change nothing.
    bool HasTrack() const { return m_trackRect.width > 0; }

    int m_dragZone = kNoDrag;
    float m_minimumSize = 0.0f;
    VCtrl::TRect<int> m_handleRect;
    VCtrl::TRect<int> m_trackRect;
    VCtrl::TPoint<int> m_mouseDownPoint;
    VCtrl::TPoint<int> m_lastPoint;
    float m_visibleSize = 1.0f;
    float m_start = 0.0f;
    VFoundation::VObjectRef<SimpleWaveDisplay> m_overview;
};
