#include "CtrlCellWithTextAndButton.h"

#include "CtrlEvent.h"
#include "CtrlStyle.h"

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlCellWithTextAndButton, CtrlCell)

CtrlCellWithTextAndButton::CtrlCellWithTextAndButton(VClass* cls)
    : CtrlCell(cls ? cls : TheClass()), m_button(CtrlButton::NewTyped())
{
    m_button->Init(m_button->ID(), TRect<int>(0, 0, Width(), Height()), this);
    const AxisResizeInfo edge{FixedNear, 0.0f};
    const AxisResizeInfo fill[4] = {edge, edge, edge, edge};
    m_button->SetAxisResizeModes(fill);
    m_button->SetStyle(CtrlStyle::GetInvisibleStyle());
    // The callback is looked up at each change, so a later SetButtonCallback
    // needs no new listener.
    m_button->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent& event) {
        if (m_buttonCallback) m_buttonCallback(event);
    });
}

CtrlCellWithTextAndButton::~CtrlCellWithTextAndButton()
{
    m_buttonCallback = nullptr;
    // The button may outlive the cell in someone's reference.
    m_button->RemoveListener(CtrlEvent::eValueChanged);
}

} // namespace VCtrl
