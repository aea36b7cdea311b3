#pragma once
// The installer's and the uninstaller's look: no style files, one routine
// that builds four fonts and twenty-one named styles and registers them, and
// small lookups by name for the controls. Main thread only.

#include "CtrlStyle.h"

using InstallerStyleRef = VFoundation::VObjectRef<VCtrl::CtrlStyle>;

// Registers every style under its name with the "copy contents" clash rule,
// so a second build updates the objects that controls already hold.
void BuildInstallerStyleSheet();

// The registered style of each name, or null when none is registered.
InstallerStyleRef GetLabelStyle(bool bold);
InstallerStyleRef GetCenterLabelStyle(bool bold);
InstallerStyleRef GetWarningLabelStyle(bool bold);
InstallerStyleRef GetCAWarningLabelStyle(bool bold);
InstallerStyleRef GetSmallLabelStyle();
InstallerStyleRef GetTinyLabelStyle();
InstallerStyleRef GetListBoxStyle();
InstallerStyleRef GetButtonStyle();
InstallerStyleRef GetTextBoxStyle();
InstallerStyleRef GetCompleteTickStyle();
InstallerStyleRef GetRootStyle();
InstallerStyleRef GetScrollbarStyle();
InstallerStyleRef GetTableViewStyle();
InstallerStyleRef GetSlideShowStyle();
InstallerStyleRef GetProgressBarStyle();
