#pragma once
// The two user settings: the folder downloads are saved to (changed only by
// a folder confirmed in the chooser) and whether update checks count betas.
// Each is written, synchronised, at the change. While the download manager
// holds queued packages the location is locked, checked on every tick.

#include "CAutoTimerCallback.h"
#include "CtrlButton.h"
#include "CtrlLabel.h"
#include "CtrlTextBox.h"
#include "DialogBase.h"

class PreferencesDialog : public DialogBase, public VCtrl::CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(PreferencesDialog)

    explicit PreferencesDialog(VFoundation::VClass* cls = nullptr);
    ~PreferencesDialog() override;

    void LoadSkin() override;
    void ATC_Tick() override;

    // Stored "true" or "yes" in any case counts as checked.
    static bool IsTrueSetting(const VFoundation::SString& value);

    VCtrl::CtrlLabel* GetTitle() const { return m_title.get(); }
    VCtrl::CtrlLabel* GetDownloadsLabel() const { return m_downloadsLabel.get(); }
    VCtrl::CtrlTextBox* GetDownloadLoc() const { return m_downloadLoc.get(); }
    VCtrl::CtrlButton* GetBrowseButton() const { return m_browseButton.get(); }
    VCtrl::CtrlLabel* GetBetaLabel() const { return m_betaLabel.get(); }
    VCtrl::CtrlButton* GetBetaButton() const { return m_betaButton.get(); }
    VCtrl::CtrlLabel* GetLockedLabel() const { return m_lockedLabel.get(); }
    VCtrl::CtrlButton* GetDoneButton() const { return m_doneButton.get(); }

private:
    void Browse();
    void SetLocked(bool locked);

    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_title;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_downloadsLabel;
    VFoundation::VObjectRef<VCtrl::CtrlTextBox> m_downloadLoc;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_browseButton;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_betaLabel;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_betaButton;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_lockedLabel;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_doneButton;
};
