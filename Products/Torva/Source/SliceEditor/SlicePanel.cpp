#include "SlicePanel.h"

V_IMPLEMENT_CLASS(SlicePanel, VCtrl::CtrlPanel)

SlicePanel::SlicePanel() : CtrlPanel(TheClass()) {}

SlicePanel::~SlicePanel() = default;

void SlicePanel::Draw(VCtrl::GraphicsContext& context)
{
    CtrlPanel::Draw(context);
    DrawPlaceholder(*this, context, "SlicePanel");
}

void SlicePanel::AnimateOutFinished()
{
    m_calls.Count("AnimateOutFinished");
    if (VCtrl::Ctrl* parent = GetParent()) parent->RemoveChild(this);
}
