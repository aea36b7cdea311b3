#include "ImportPanel.h"

V_IMPLEMENT_CLASS(ImportPanel, VCtrl::CtrlPanel)

namespace {

void AddNamedChild(VCtrl::Ctrl& parent, const char* name, const VCtrl::TRect<int>& rect)
{
    VFoundation::VObjectRef<VCtrl::Ctrl> child = VCtrl::Ctrl::NewTyped();
    child->SetName(name);
    child->Init(0, rect, &parent);
}

} // namespace

ImportPanel::ImportPanel(const VFoundation::SString& text) : CtrlPanel(TheClass())
{
    SetRect({0, 0, kWidth, kHeight});
    SetDisplayName(VFoundation::SString(kDisplayName));
    AddNamedChild(*this, kLabelName, {10, 10, kWidth - 20, 20});
    AddNamedChild(*this, kProgressBarName, {10, 40, kWidth - 20, 14});
    AddNamedChild(*this, kCancelName, {kWidth / 2 - 40, 64, 80, 24});
    GetLabel()->SetDisplayName(text);
    GetCancelButton()->SetDisplayName(VFoundation::SString("Cancel"));
}

ImportPanel::~ImportPanel() = default;
