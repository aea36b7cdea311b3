#pragma once
// The grip in a root's bottom-right corner. Dragging it asks, by a value
// change whose user value is a VSize, for a new window size; the window
// owner decides. A minimum holds only when both of its sides are set.
// Editor thread.

#include "Ctrl.h"

namespace VCtrl {

class CtrlWindowSizer : public Ctrl
{
public:
    V_DECLARE_CLASS(CtrlWindowSizer)
    explicit CtrlWindowSizer(VClass* cls = nullptr);

    // None of the four consume the event.
    bool OnMouseLButtonDown(const TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonUp(const TPoint<int>& point, int modifiers) override;
    bool OnMouseMove(const TPoint<int>& point, int modifiers) override;
    bool OnMouseEntered() override;
    bool OnMouseExited() override;
    // Three diagonal lines.
    void Draw(GraphicsContext& context) override;

    void SetMinDimension(const TSize<int>& size) { m_minimum = size; }
    const TSize<int>& GetMinDimension() const { return m_minimum; }

private:
    TPoint<int> m_reference;
    TSize<int> m_minimum{-1, -1};
};

} // namespace VCtrl
