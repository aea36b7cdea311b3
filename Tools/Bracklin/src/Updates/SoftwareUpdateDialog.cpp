#include "SoftwareUpdateDialog.h"

#include "AnimationCurves.h"
#include "Bracklin.h"
#include "ButtonRenderers.h"
#include "CtrlCellHost.h"
#include "CtrlImageView.h"
#include "CtrlStyle.h"
#include "DownloadManager.h"
#include "GUIHelper.h"
#include "LocalSystem.h"
#include "Paths.h"
#include "SystemDialog.h"
#include "TableColumns.h"
#include "VColour.h"
#include "VRegistry.h"

#include <algorithm>
#include <cctype>

using VFoundation::SString;
using VFoundation::VObjectRef;

V_IMPLEMENT_CLASS(SoftwareUpdateDialog, DialogBase)

namespace {

void Enable(VCtrl::Ctrl* control, bool on)
{
    if (!control) return;
    control->SetVisible(on);
    control->SetUserEnableState(on);
}

} // namespace

SoftwareUpdateDialog::SoftwareUpdateDialog(VFoundation::VClass* cls)
    : DialogBase(cls ? cls : TheClass()), CAutoTimerCallback(1)
{
    LoadSkin();
    StartTimerCallbacks();
}

SoftwareUpdateDialog::~SoftwareUpdateDialog()
{
    StopTimerCallbacks();
    DropJob();
    // A dropped check stops before its next product.
    m_dropped.WaitForRelease(5.0);
}

bool SoftwareUpdateDialog::IncludeBetaFromSetting(const SString& value)
{
    std::string text = value.StdString();
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text == "true" || text == "yes";
}

void SoftwareUpdateDialog::LoadSkin()
{
    InitializeSkinFromXMLDefinitionFileNamed(
        Paths::GetResourcesFolder().CopyWithPathComponentAppended("UpdateDialog.skin"), false, false, false, false);
    SetPanelSize(Width(), kCheckingHeight);
    Connect(m_cancelButton, "CancelButton", [this](const VCtrl::CtrlEvent&) { OnCancel(); }, 0);
    Connect(m_confirmButton, "ConfirmButton", [this](const VCtrl::CtrlEvent&) { OnConfirm(); }, 0);
    Connect(m_progressBar, "ProgressBar", 0, nullptr);
    Connect(m_progressLabel, "ProgressLabel", 0, nullptr);
    Connect(m_instructionLabel, "InstructionLabel", 0, nullptr);
    Connect(m_title, "Title", 0, nullptr);
    Connect(m_table, "TableView", 0, nullptr);
    Connect(m_divider, "Divider", 0, nullptr);
    SortChildrenByZOrder(true);
    Enable(m_progressBar.get(), false);
    Enable(m_progressLabel.get(), false);
    if (m_cancelButton) m_cancelButton->SetText(GUIHelper::Translate("Cancel"));
    if (m_instructionLabel) m_instructionLabel->SetValue(GUIHelper::Translate("Checking for product updates..."));
    if (m_table)
    {
        m_table->SetAllowsRowSelection(true);
        m_table->SetAllowsMultiRowSelection(true);
        m_table->SetAllowsColumnSelection(false);
    }
    m_betaImage = VCtrl::VImage::LoadImage(Paths::GetResourcesFolder(), SString("AuthSuccess.png"));
}

void SoftwareUpdateDialog::ShowDialog()
{
    DialogBase::ShowDialog();
}

void SoftwareUpdateDialog::AnimatingInWillStart()
{
    DialogBase::AnimatingInWillStart();
    Enable(m_confirmButton.get(), false);
    Enable(m_progressBar.get(), true);
    Enable(m_progressLabel.get(), true);
    if (m_instructionLabel) m_instructionLabel->SetValue(GUIHelper::Translate("Checking for product updates..."));
    Enable(m_table.get(), false);
}

void SoftwareUpdateDialog::AnimatingInFinished()
{
    if (!GetParent()) return;
    DialogBase::AnimatingInFinished();
    StartUpdateJob();
}

void SoftwareUpdateDialog::AnimatingOutWillStart()
{
    DialogBase::AnimatingOutWillStart();
    m_jobFinished.store(false);
    DropJob();
}

void SoftwareUpdateDialog::DropJob()
{
    m_current.store(nullptr);
    m_dropped.Drop(m_job.get());
    m_job = nullptr;
}

void SoftwareUpdateDialog::StartUpdateJob()
{
    DropJob();
    m_jobFinished.store(false);
    auto job = VFoundation::MakeRef<VersionUpdateJob>(this);
    const bool beta = IncludeBetaFromSetting(Bracklin::Settings().ReadStringForKey("CheckForBetaUpdates", ""));
    job->Initialize(beta, true);
    m_job = job;
    m_current.store(job.get());
    if (Bracklin::Exists())
        Bracklin::GetBracklin()->GetConnectionServer().AddJobBlocking(
            VFoundation::VObjectRef<VFoundation::VJob>(job.get()), true);
    if (m_progressBar) m_progressBar->StartAnimation(2.5f);
}

void SoftwareUpdateDialog::JobCompleted(VFoundation::VJobServer*, VFoundation::VJob* job)
{
    if (job && job == m_current.load()) m_jobFinished.store(true);
}

void SoftwareUpdateDialog::JobAborted(VFoundation::VJobServer*, VFoundation::VJob* job)
{
    if (job && job == m_current.load()) m_jobFinished.store(true);
}

void SoftwareUpdateDialog::ATC_Tick()
{
    m_dropped.Prune();
    DoCheckJobCompleteUpdate();
    if (m_job && m_progressLabel) m_progressLabel->SetValue(m_job->GetStatusText());
}

void SoftwareUpdateDialog::DoCheckJobCompleteUpdate()
{
    if (!m_jobFinished.load() || !m_job) return;
    m_updateList.clear();
    m_job->GetSoftwareThatRequiresUpdates(m_updateList);
    if (!m_updateList.empty())
    {
        m_selection.assign(m_updateList.size(), true);
        const VCtrl::TRect<int> r = GetRect();
        SetRectAnimated(VCtrl::TRect<int>(r.x, r.y, kChoosingWidth, kChoosingHeight), kGrowMs,
                        &VCtrl::AnimationCurves::Linear, [this](VCtrl::Animation const*) { ShowChoosingForm(); });
        m_jobFinished.store(false);
        DropJob();
        return;
    }
    const bool stopped = m_job->IsAbortRequested();
    m_jobFinished.store(false);
    DropJob();
    if (!stopped)
        SystemDialog::ShowAlertDialog(GUIHelper::Translate("Check complete").CString(),
                                      GUIHelper::Translate("All software is up to date").CString());
    NotifyAndHide(-1);
}

void SoftwareUpdateDialog::SetUpdateList(std::vector<VersionUpdateJob::SoftwareVersionCheck> list)
{
    m_updateList = std::move(list);
    m_selection.assign(m_updateList.size(), true);
}

void SoftwareUpdateDialog::ShowChoosingForm()
{
    Enable(m_confirmButton.get(), true);
    if (m_instructionLabel)
        m_instructionLabel->SetValue(GUIHelper::Translate("Please select which updates to download..."));
    Enable(m_progressBar.get(), false);
    Enable(m_progressLabel.get(), false);
    Enable(m_table.get(), true);
    BuildTable();
}

void SoftwareUpdateDialog::BuildTable()
{
    if (!m_table) return;
    if (!m_columns[0])
    {
        // The check-box column's heading is one blank, untranslated.
        m_columns[0] = TableColumns::AddFixed(*m_table, SString(" "), 24, kRowHeight);
        m_columns[1] = TableColumns::AddFixed(*m_table, GUIHelper::Translate("Name"), 285, kRowHeight);
        m_columns[2] = TableColumns::AddFixed(*m_table, GUIHelper::Translate("Version"), 85, kRowHeight);
        m_columns[3] = TableColumns::AddFixed(*m_table, GUIHelper::Translate("Updates"), 85, kRowHeight);
        m_columns[4] = TableColumns::AddFixed(*m_table, GUIHelper::Translate("Beta"), 50, kRowHeight);
    }
    for (const auto& column : m_columns)
        if (!column) return;
    TableColumns::Batch batch(*m_table, {m_columns[0].get(), m_columns[1].get(), m_columns[2].get(),
                                         m_columns[3].get(), m_columns[4].get()});
    const auto left = VCtrl::CtrlStyle::FindStyleWithName(SString("LeftLabelStyle"));
    const auto centre = VCtrl::CtrlStyle::FindStyleWithName(SString("CenterLabelStyle"));
    const auto tickStyle = VCtrl::CtrlStyle::FindStyleWithName(SString("TableCheckBoxButtonStyle"));
    for (size_t r = 0; r < m_updateList.size(); ++r)
    {
        const VersionUpdateJob::SoftwareVersionCheck& check = m_updateList[r];
        auto name = m_columns[1]->AddCell(check.product.GetDisplayName());
        if (left) name->SetStyle(left);
        const SoftwareVersion& installed = check.product.GetVersion();
        SString versionText = check.product.GetVersionAsString();
        if (installed.IsNonSoftware())
            versionText = SString("-");
        else if (installed.IsSoftwareMismatched())
            versionText = SString("Multiple");
        auto version = m_columns[2]->AddCell(versionText);
        if (centre) version->SetStyle(centre);
        if (installed.IsSoftwareMismatched() && !installed.IsNonSoftware())
            version->SetStyleAttribute(VCtrl::CtrlStyle::colText, VCtrl::SColour(VCtrl::VColour::Purple()));
        auto offered = m_columns[3]->AddCell(check.newVersion.GetVersionAsString());
        if (centre) offered->SetStyle(centre);

        auto boxHost = VFoundation::MakeRef<VCtrl::CtrlCellHost>();
        boxHost->SetStyle(VCtrl::CtrlStyle::GetInvisibleStyle());
        m_columns[0]->AddChild(boxHost.get());
        auto box = VFoundation::MakeRef<VCtrl::CtrlButton>();
        box->SetRenderer(static_cast<VCtrl::GraphicsRenderer*>(
            VFoundation::VClass::Singleton(VCtrl::CheckBoxButtonRenderer::TheClass())));
        box->SetIsMomentary(false);
        if (tickStyle) box->SetStyle(tickStyle);
        // Two pixels in from every edge of the row.
        const VCtrl::Ctrl::AxisResizeInfo two{VCtrl::Ctrl::FixedNear, 2.0f};
        boxHost->SetHostedControl(box.get(), {two, two, two, two});
        box->SetRect(2, 2, 20, 20);
        box->SetValue(bool(m_selection[r]));
        box->SetListener(VCtrl::CtrlEvent::eValueChanged, [this, r](const VCtrl::CtrlEvent&) { OnCheckBox(r); });

        auto imageHost = VFoundation::MakeRef<VCtrl::CtrlCellHost>();
        imageHost->SetStyle(VCtrl::CtrlStyle::GetInvisibleStyle());
        m_columns[4]->AddChild(imageHost.get());
        auto image = VFoundation::MakeRef<VCtrl::CtrlImageView>();
        image->SetStyle(VCtrl::CtrlStyle::GetInvisibleStyle());
        const VCtrl::Ctrl::AxisResizeInfo side{VCtrl::Ctrl::FixedNear, 15.0f};
        imageHost->SetHostedControl(image.get(), {two, side, two, side});
        image->SetRect(15, 2, 20, 20);
        image->SetImage(check.beta ? m_betaImage : VObjectRef<VCtrl::VImage>());
    }
}

void SoftwareUpdateDialog::OnCheckBox(size_t row)
{
    if (row >= m_selection.size()) return;
    m_selection[row] = !m_selection[row];
    if (!m_confirmButton) return;
    m_confirmButton->SetUserEnableState(std::find(m_selection.begin(), m_selection.end(), true) != m_selection.end());
    m_confirmButton->Invalidate();
}

void SoftwareUpdateDialog::OnCancel()
{
    if (m_job)
    {
        m_job->RequestAbort();
        return;
    }
    NotifyAndHide(0);
}

void SoftwareUpdateDialog::OnConfirm()
{
    DownloadUpdates();
    NotifyAndHide(1);
}

void SoftwareUpdateDialog::DownloadUpdates()
{
    if (!Bracklin::Exists() || !Bracklin::GetBracklin()->GetDownloadManager()) return;
    DownloadManager& downloads = *Bracklin::GetBracklin()->GetDownloadManager();
    for (size_t r = 0; r < m_updateList.size() && r < m_selection.size(); ++r)
        if (m_selection[r])
            downloads.StartNewDownloads(m_updateList[r].downloadURL, Paths::GetDownloadsPath(),
                                        m_updateList[r].fileName);
}
