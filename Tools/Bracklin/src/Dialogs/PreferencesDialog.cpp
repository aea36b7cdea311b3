/*
 * Edits two stored settings with no separate step to apply them: Browse stores a chosen folder,
 * and the beta button's listener stores its state at the click. LoadSkin puts the current values
 * into the controls. From construction to destruction a timer drives ATC_Tick, which locks or
 * unlocks the folder controls according to whether the download manager lists any packages.
 */
#include "PreferencesDialog.h"

#include "Bracklin.h"
#include "CtrlEvent.h"
#include "DownloadManager.h"
#include "FileDialog.h"
#include "FooterPanel.h"
#include "GUIHelper.h"
#include "Paths.h"
#include "VRegistry.h"

#include <algorithm>
#include <cctype>

using VFoundation::SString;

V_IMPLEMENT_CLASS(PreferencesDialog, DialogBase)

namespace {
constexpr const char kLocationKey[] = "DownloadLocation";
constexpr const char kBetaKey[] = "CheckForBetaUpdates";
} // namespace

PreferencesDialog::PreferencesDialog(VFoundation::VClass* cls)
    : DialogBase(cls ? cls : TheClass()), CAutoTimerCallback(1)
{
    LoadSkin();
    // Started after LoadSkin, so the ticks begin with the controls already connected.
    StartTimerCallbacks();
}

// Stopped while the members still exist, because a tick uses the controls.
PreferencesDialog::~PreferencesDialog() { StopTimerCallbacks(); }

bool PreferencesDialog::IsTrueSetting(const SString& value)
{
    std::string lower = value.StdString();
    // The parameter is unsigned char because tolower is undefined for negative values other than
    // EOF, which a plain char above 127 can become. "TRUE" and "Yes" pass; "1" and "on" do not.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "true" || lower == "yes";
}

void PreferencesDialog::LoadSkin()
{
    InitializeSkinFromXMLDefinitionFileNamed(
        Paths::GetResourcesFolder().CopyWithPathComponentAppended("PreferencesDialog.skin"), false, false, false,
        false);
    SetPanelSize(Width(), Height());
    Connect(m_title, "Title", 0, nullptr);
    Connect(m_downloadsLabel, "DownloadsLabel", 0, nullptr);
    Connect(m_downloadLoc, "DownloadLoc", 0, nullptr);
    Connect(m_browseButton, "BrowseButton", [this](const VCtrl::CtrlEvent&) { Browse(); }, 0);
    Connect(m_betaLabel, "BetaLabel", 0, nullptr);
    Connect(m_betaButton, "BetaButton",
            [this](const VCtrl::CtrlEvent&) {
                // These spellings must stay ones that IsTrueSetting accepts or rejects, since
                // LoadSkin reads them back through it.
                Bracklin::Settings().WriteStringForKey(kBetaKey, m_betaButton->BoolValue() ? "True" : "False");
            },
            0);
    Connect(m_lockedLabel, "LockedLabel", 0, nullptr);
    Connect(m_doneButton, "DoneButton", [this](const VCtrl::CtrlEvent&) { NotifyAndHide(); }, 0);

    if (m_title) m_title->SetValue(GUIHelper::Translate("Preferences"));
    if (m_downloadsLabel) m_downloadsLabel->SetValue(GUIHelper::Translate("Download location"));
    if (m_downloadLoc) m_downloadLoc->SetText(Paths::GetDownloadsPath());
    if (m_betaLabel) m_betaLabel->SetValue(GUIHelper::Translate("Updates include beta versions"));
    if (m_betaButton) m_betaButton->SetValue(IsTrueSetting(Bracklin::Settings().ReadStringForKey(kBetaKey, "")));
    // Hidden until a tick finds packages waiting; SetLocked compares against this state.
    if (m_lockedLabel) m_lockedLabel->SetVisible(false);
    if (m_doneButton) m_doneButton->SetText(GUIHelper::Translate("Done"));
}

void PreferencesDialog::Browse()
{
    // The location is made only by the first download: until then the
    // chooser opens at the folder it will be made in, not in Documents.
    const SString start =
        FooterPanel::NearestExistingFolder(m_downloadLoc ? m_downloadLoc->GetText() : Paths::GetDownloadsPath());
    SString chosen;
    // A cancelled chooser or an empty result returns before anything changes, so an empty path
    // never replaces the stored location.
    if (!VCtrl::FileDialog::RunChooseDirectoryDialog(SString(), start,
                                                     SString(GUIHelper::Translate("Please choose a download location")),
                                                     chosen, true) ||
        chosen.IsEmpty())
        return;
    if (m_downloadLoc)
    {
        m_downloadLoc->SetText(chosen);
        m_downloadLoc->Invalidate();
    }
    // Stored even if the skin has no text box to show it in.
    Bracklin::Settings().WriteStringForKey(kLocationKey, chosen);
}

void PreferencesDialog::SetLocked(bool locked)
{
    if (m_browseButton) m_browseButton->SetEnabled(!locked);
    if (m_downloadLoc) m_downloadLoc->SetEnabled(!locked);
    // This runs on every tick, so the label is changed and the dialog redrawn only when the lock
    // state differs from what is shown.
    if (m_lockedLabel && m_lockedLabel->IsVisible() != locked)
    {
        m_lockedLabel->SetVisible(locked);
        Invalidate();
    }
}

void PreferencesDialog::ATC_Tick()
{
    // Tested first because the next line goes through the application object. A missing download
    // manager counts as unlocked.
    if (!Bracklin::Exists()) return;
    const DownloadManager* manager = Bracklin::GetBracklin()->GetDownloadManager();
    SetLocked(manager && !manager->GetAvailablePIDs().empty());
}
