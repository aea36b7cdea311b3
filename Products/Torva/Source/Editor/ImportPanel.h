#pragma once
// The wait panel of long loads, built from "ImportPanel.skin" in the
// resource folder: a label with the text, a progress bar (0 to 1) and a
// Cancel button. The allocation manager shows it and its jobs move the bar.
// Editor thread: reading the skin touches the toolkit's shared state.

#include "Ctrl.h"
#include "CtrlLabel.h"
#include "CtrlProgressBar.h"

class ImportPanel : public VCtrl::CtrlPanel
{
public:
    V_DECLARE_CLASS(ImportPanel)

    static constexpr const char kSkinName[] = "ImportPanel.skin";
    static constexpr const char kDisplayName[] = "Info...";
    static constexpr const char kLabelName[] = "Label";
    static constexpr const char kProgressBarName[] = "ProgressBar";
    static constexpr const char kCancelName[] = "Cancel";

    // A skin without the label or the bar leaves that one unset; the panel
    // is built all the same.
    explicit ImportPanel(const VFoundation::SString& text = VFoundation::SString());
    ~ImportPanel() override;

    VCtrl::CtrlLabel* GetLabel() const { return m_label.get(); }
    VCtrl::CtrlProgressBar* GetProgressBar() const { return m_progressBar.get(); }
    VCtrl::Ctrl* GetCancelButton() const { return GetChildWithName(kCancelName, true); }

private:
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_label;
    VFoundation::VObjectRef<VCtrl::CtrlProgressBar> m_progressBar;
};
