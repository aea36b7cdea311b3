// The dialogs' skins through the real reader: every control their code
// connects is there, of its class, and the skins hold nothing unknown.
#include "CtrlButton.h"
#include "CtrlLabel.h"
#include "CtrlMultiLineLabel.h"
#include "CtrlProgressBar.h"
#include "SkinLint.h"
#include "VCtrlLibrary.h"

#include <gtest/gtest.h>

namespace {

// Each entry pairs a skin's path with the names and classes its dialog looks up. CheckEntry
// returns a list of problems, and an empty list is a pass, so the test body does nothing but turn
// each returned string into a failure. The table is kept by hand: a control that a dialog starts
// to connect is checked here once its name is added.
TEST(DialogSkins, EveryConnectedControlExistsWithItsClass)
{
    // A plain TEST has no fixture to set the library up, so the test does it before the first skin
    // is read.
    VCtrl::InitializeLibrary();
    // The paths are relative to TORVA_SOURCE_ROOT. Names are unique within a skin, not across
    // them: "Title" stands in five of the six entries.
    const SkinLint::Entry entries[] = {
        {"Tools/Bracklin/Resources/DialogPanel.skin",
         {{"Title", "CtrlLabel"},
          {"Button1", "CtrlButton"},
          {"Button2", "CtrlButton"},
          {"Button3", "CtrlButton"},
          {"Label1", "CtrlLabel"},
          {"Label2", "CtrlLabel"},
          {"Label3", "CtrlLabel"},
          {"Label4", "CtrlLabel"},
          {"Label5", "CtrlLabel"}}},
        {"Tools/Bracklin/Resources/ConnectionDialog.skin",
         {{"OfflineButton", "CtrlButton"},
          {"RetryButton", "CtrlButton"},
          {"ErrorLabel1", "CtrlLabel"},
          {"ErrorLabel2", "CtrlMultiLineLabel"},
          {"Title", "CtrlLabel"},
          {"ProgressBar", "CtrlProgressBar"}}},
        {"Tools/Bracklin/Resources/LoginDialog.skin",
         {{"UserNameBox", "CtrlTextBox"},
          {"PasswordBox", "CtrlTextBox"},
          {"RememberButton", "CtrlButton"},
          {"AutoLoginButton", "CtrlButton"},
          {"ForgotButton", "CtrlButton"},
          {"NewAccountButton", "CtrlButton"},
          {"LoginButton", "CtrlButton"},
          {"OfflineButton", "CtrlButton"},
          {"ProgressPanel", "CtrlPanel"},
          {"ProgressBar", "CtrlProgressBar"},
          {"PasswordPrompt", "CtrlLabel"},
          {"UserNamePrompt", "CtrlLabel"},
          {"LoginErrorMessage1", "CtrlLabel"},
          {"LoginErrorMessage2", "CtrlLabel"},
          {"PasswordErrorPointer", "CtrlImageView"},
          {"UserNameErrorPointer", "CtrlImageView"},
          {"Title", "CtrlLabel"},
          {"LoginNotice", "CtrlLabel"},
          {"UserNameLabel", "CtrlLabel"},
          {"PasswordLabel", "CtrlLabel"},
          {"RememberLabel", "CtrlLabel"}}},
        {"Tools/Bracklin/Resources/PreferencesDialog.skin",
         {{"Title", "CtrlLabel"},
          {"DownloadsLabel", "CtrlLabel"},
          {"DownloadLoc", "CtrlTextBox"},
          {"BrowseButton", "CtrlButton"},
          {"BetaLabel", "CtrlLabel"},
          {"BetaButton", "CtrlButton"},
          {"LockedLabel", "CtrlLabel"},
          {"DoneButton", "CtrlButton"}}},
        {"Tools/Bracklin/Resources/SupportRequestDialog.skin",
         {{"UserNameBox", "CtrlTextBox"},
          {"EmailBox", "CtrlTextBox"},
          {"MessageBox", "CtrlListBox"},
          {"DetailsBox", "CtrlListBox"},
          {"ProgressPanel", "CtrlPanel"},
          {"SendButton", "CtrlButton"},
          {"CancelButton", "CtrlButton"},
          {"UserNameLabel", "CtrlLabel"},
          {"EmailLabel", "CtrlLabel"},
          {"MessageLabel", "CtrlLabel"},
          {"DetailsLabel", "CtrlLabel"},
          {"SendingLabel", "CtrlLabel"},
          {"Title", "CtrlLabel"}}},
        {"Tools/Bracklin/Resources/HistoryDialog.skin", {{"TableView", "CtrlTableView"}, {"DoneButton", "CtrlButton"}}},
    };
    // ADD_FAILURE does not end the test, so one run reports the problems of all six skins
    // together.
    for (const SkinLint::Entry& entry : entries)
        for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
    // Pairs with InitializeLibrary above. There is no fatal assertion in between, so a failed
    // check still gets here.
    VCtrl::UninitializeLibrary();
}

} // namespace
