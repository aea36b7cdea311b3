#pragma once
// The wait panel of long loads: a label with the text, a progress bar
// (0 to 1) and a Cancel button, the children the skin "ImportPanel.skin"
// names; built in code until skins load. Made on any thread while it is in
// no tree; shown and driven on the editor thread.

#include "Ctrl.h"

class ImportPanel : public VCtrl::CtrlPanel
{
public:
    V_DECLARE_CLASS(ImportPanel)

    static constexpr const char kSkinName[] = "ImportPanel.skin";
    static constexpr const char kDisplayName[] = "Info...";
    static constexpr const char kLabelName[] = "Label";
    static constexpr const char kProgressBarName[] = "ProgressBar";
    static constexpr const char kCancelName[] = "Cancel";
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 100;

    explicit ImportPanel(const VFoundation::SString& text = VFoundation::SString());
    ~ImportPanel() override;

    VCtrl::Ctrl* GetLabel() const { return GetChildWithName(kLabelName, true); }
    VCtrl::Ctrl* GetProgressBar() const { return GetChildWithName(kProgressBarName, true); }
    VCtrl::Ctrl* GetCancelButton() const { return GetChildWithName(kCancelName, true); }
};
