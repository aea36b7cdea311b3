#pragma once
// A table cell that holds any control (a button, a knob, a text box), lets
// it fill the cell, passes its values through and reports its value
// changes as the cell's own, so a table hears them from its cells.

#include "CtrlCell.h"
#include "ICtrlListener.h"

#include <array>

namespace VCtrl {

class CtrlCellHost : public CtrlCell, public ICtrlListener
{
public:
    V_DECLARE_CLASS(CtrlCellHost)

    explicit CtrlCellHost(VClass* cls = nullptr) : CtrlCellHost(VObjectRef<CtrlStyle>(), cls) {}
    CtrlCellHost(const VObjectRef<CtrlStyle>& style, VClass* cls) : CtrlCell(style, cls ? cls : TheClass()) {}
    ~CtrlCellHost() override;

    // The hosted control; the cell's own text is not drawn.
    void Draw(GraphicsContext& context) override;
    // The hosted control's, else the base control's.
    bool BoolValue() const override;
    float FloatValue() const override;
    void SetValue(float value) override;
    virtual void SetValue(bool value);
    // A value change of the hosted control becomes the cell's.
    void HandleControlEvent(const CtrlEvent& event) override;

    // Anchored at 0 on all four edges: it fills the cell.
    void SetHostedControl(Ctrl* control);
    // Top, left, bottom, right. The previous control leaves the cell.
    void SetHostedControl(Ctrl* control, const std::array<Ctrl::AxisResizeInfo, 4>& resize);
    Ctrl* GetHostedControl() const { return m_hosted.get(); }
    // A hosted text box's text, else empty.
    VFoundation::SString StringValue() const;

private:
    VObjectRef<Ctrl> m_hosted;
};

} // namespace VCtrl
