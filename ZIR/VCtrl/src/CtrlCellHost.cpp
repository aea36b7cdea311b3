/*
 * Stands between a table and one hosted control: values go down to the control, and its value
 * changes come back up through HandleControlEvent under the cell's own name. SetHostedControl
 * makes and undoes both links, child and listener, and the value methods fall back to the base
 * cell while nothing is hosted.
 */
#include "CtrlCellHost.h"

#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlTextBox.h"

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlCellHost, CtrlCell)

CtrlCellHost::~CtrlCellHost()
{
    if (m_hosted) m_hosted->RemoveListener(this);
}

// Goes past CtrlCell::Draw, which would paint the cell's text.
void CtrlCellHost::Draw(GraphicsContext& context) { Ctrl::Draw(context); }

bool CtrlCellHost::BoolValue() const { return m_hosted ? m_hosted->BoolValue() : CtrlCell::BoolValue(); }

float CtrlCellHost::FloatValue() const { return m_hosted ? m_hosted->FloatValue() : CtrlCell::FloatValue(); }

void CtrlCellHost::SetValue(float value)
{
    if (m_hosted)
        m_hosted->SetValue(value);
    else
        CtrlCell::SetValue(value);
}

void CtrlCellHost::SetValue(bool value)
{
    // Only the button takes a bool of its own; the rest take it as a number.
    if (m_hosted && m_hosted->IsKindOfClass(CtrlButton::TheClass()))
        static_cast<CtrlButton*>(m_hosted.get())->SetValue(value);
    else
        SetValue(value ? 1.0f : 0.0f);
}

void CtrlCellHost::HandleControlEvent(const CtrlEvent& event)
{
    // Other events, and those from a control that is no longer the hosted one, stop here.
    if (event.GetEventID() != CtrlEvent::eValueChanged || !m_hosted || event.GetSender() != m_hosted.get()) return;
    NotifyListeners(CtrlEvent::eValueChanged, event.GetPoint(), event.GetModifiers());
}

void CtrlCellHost::SetHostedControl(Ctrl* control)
{
    const Ctrl::AxisResizeInfo edge{Ctrl::FixedNear, 0.0f};
    SetHostedControl(control, {edge, edge, edge, edge});
}

void CtrlCellHost::SetHostedControl(Ctrl* control, const std::array<Ctrl::AxisResizeInfo, 4>& resize)
{
    // Both links to the old control are cut before m_hosted is overwritten, which may release the
    // last reference to it.
    if (m_hosted)
    {
        m_hosted->RemoveListener(this);
        RemoveChild(m_hosted.get());
    }
    // A null control just leaves the cell empty.
    m_hosted = VObjectRef<Ctrl>(control);
    if (!m_hosted) return;
    // The control keeps its own ID and starts at the cell's full size, in the cell's coordinates.
    m_hosted->Init(m_hosted->ID(), TRect<int>(0, 0, Width(), Height()), this);
    const Ctrl::AxisResizeInfo modes[4] = {resize[0], resize[1], resize[2], resize[3]};
    m_hosted->SetAxisResizeModes(modes);
    m_hosted->AddListener(this, CtrlEvent::GetDefaultEventList());
}

VFoundation::SString CtrlCellHost::StringValue() const
{
    if (m_hosted && m_hosted->IsKindOfClass(CtrlTextBox::TheClass()))
        return static_cast<const CtrlTextBox*>(m_hosted.get())->GetText();
    return VFoundation::SString();
}

} // namespace VCtrl
