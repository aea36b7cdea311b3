#include "DialogBase.h"

#include "AnimationCurves.h"
#include "CtrlEvent.h"

using VCtrl::TRect;

// Only its subclasses are made by class name.
V_IMPLEMENT_ABSTRACT_CLASS(DialogBase, VCtrl::CtrlPanel)

DialogBase::DialogBase(VFoundation::VClass* cls) : CtrlPanel(VFoundation::VObjectRef<VCtrl::CtrlStyle>(), cls ? cls : TheClass())
{
}

DialogBase::~DialogBase() = default;

void DialogBase::SetRootPanel(VFoundation::VObjectRef<VCtrl::Ctrl> panel)
{
    m_rootPanel = std::move(panel);
}

void DialogBase::ShowDialog()
{
    if (!m_rootPanel) return;
    const VCtrl::TSize<int> size = GetPanelSize();
    // C++ division truncates toward zero, as the placement wants.
    const int x = m_rootPanel->Width() / 2 - size.width / 2;
    SetRect(x, -size.height, size.width, size.height);
    if (GetParent() != m_rootPanel.get()) SetParent(m_rootPanel.get());
    AnimatingInWillStart();
    // y -1 keeps the dialog's top row hidden above the edge.
    SetRectAnimated(TRect<int>(x, -1, size.width, size.height), kSlideMs, &VCtrl::AnimationCurves::Linear,
                    [this](VCtrl::Animation const*) { AnimatingInFinished(); });
}

void DialogBase::HideDialog()
{
    AnimatingOutWillStart();
    const TRect<int> r = GetRect();
    SetRectAnimated(TRect<int>(r.x, -r.height - 2, r.width, r.height), kSlideMs, &VCtrl::AnimationCurves::Linear,
                    [this](VCtrl::Animation const*) { HideFinished(); });
    m_result = -1;
    m_notify = false;
}

void DialogBase::HideFinished()
{
    // The parent may hold the last reference besides ours: keep the dialog
    // alive until the removal is done.
    VFoundation::VObjectRef<VCtrl::Ctrl> self(this);
    AnimatingOutFinished();
    if (m_notify) NotifyListeners(VCtrl::CtrlEvent::eValueChanged, VFoundation::SValue(m_result), 0);
    if (VCtrl::Ctrl* parent = GetParent()) parent->RemoveChild(this);
}

void DialogBase::NotifyAndHide()
{
    NotifyAndHide(-1);
}

void DialogBase::NotifyAndHide(int result)
{
    HideDialog();
    m_result = result;
    m_notify = true;
}

void DialogBase::RootSizeChanged()
{
    if (!m_rootPanel || !GetParent()) return;
    const VCtrl::TSize<int> size = GetPanelSize();
    SetRect(m_rootPanel->Width() / 2 - size.width / 2, 0, size.width, size.height);
}

void DialogBase::AnimatingInWillStart()
{
    SetEnabled(false);
}

void DialogBase::AnimatingOutWillStart()
{
    SetEnabled(false);
}

void DialogBase::AnimatingInFinished()
{
    SetEnabled(true);
}
