#pragma once
// One layer's velocity range over a 0 to 127 scale, drawn as a trapezoid:
// lowest and highest velocity on the bottom edge, the low and high fade
// velocities on the top edge, so the sloped sides are the crossfades. Four
// 8 x 8 handles or the whole range are dragged; the value goes out once, at
// the release. Knows nothing of the model: the split panel fills it and
// sends what it reads back. Made from skins by its class name. Editor thread.

#include "Ctrl.h"
#include "GraphicsRect.h"
#include "ICtrlToolTipProvider.h"

#include <array>

class VelocitySplitEditor : public VCtrl::Ctrl, public VCtrl::ICtrlToolTipProvider
{
public:
    V_DECLARE_CLASS(VelocitySplitEditor)

    static constexpr int kHandleSize = 8;
    static constexpr int kMaxVelocity = 127;
    enum Handle : int
    {
        kLowest = 0,
        kLowFade = 1,
        kHighFade = 2,
        kHighest = 3,
    };

    explicit VelocitySplitEditor(VFoundation::VClass* cls = nullptr);

    bool Init(int id, const VCtrl::TRect<int>& rect, Ctrl* parent, VCtrl::ICtrlListener* listener = nullptr) override;
    // Keeps the four velocities across the new width.
    using Ctrl::SetRect;
    void SetRect(int x, int y, int width, int height) override;

    bool OnMouseLButtonDown(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonUp(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseMove(const VCtrl::TPoint<int>& point, int modifiers) override;
    void Draw(VCtrl::GraphicsContext& context) override;

    // The layer's four velocities; places the handles unrounded. Sends nothing.
    void DoUpdateToMatchLayer(int lowest, int lowFade, int highFade, int highest);
    // Lowest, low fade, high fade, highest, from the handle positions.
    void GetVelocityScaledParameters(int& lowest, int& lowFade, int& highFade, int& highest) const;

    void GetToolTipText(const VCtrl::CToolTipProviderRequest& request, VFoundation::VString& text,
                        VCtrl::TRect<int>& rect) override;

    // --- state the panel and tests read
    float GetHandleX(int handle) const { return m_handles[static_cast<size_t>(handle)].x; }
    const VCtrl::GraphicsRect& GetHandleRect(int handle) const { return m_handles[static_cast<size_t>(handle)]; }
    bool IsDragging() const { return m_dragging; }
    bool IsDraggingWholeRange() const { return m_wholeRange; }
    int GetGrabbedHandle() const { return m_grabbed; }
    int GetHoveredHandle() const { return m_hovered; }
    // x on the handle scale (0 .. W - 8) to a velocity and back.
    int VelocityOfX(float x) const;
    float XOfVelocity(int velocity) const;

private:
    // The first handle (0 to 3) containing the point, or -1.
    int HandleAt(const VCtrl::TPoint<int>& point) const;
    float Span() const;
    void Drag(float dx);

    std::array<VCtrl::GraphicsRect, 4> m_handles{};
    bool m_dragging = false;
    bool m_wholeRange = false;
    int m_lastX = 0;
    int m_lastY = 0;
    int m_grabbed = -1;
    int m_hovered = -1;
};
