/*
 * Runs the audio export dialog from its settings to the finished export. Settings live in Options:
 * a control's handler writes its value there and calls Refresh, which reads the stored values back
 * into the controls and members. PromptAndStartJob gathers the choices, PromptForPath asks where
 * to write, and its answer leads to StartJob, which queues an ExportJob. The job's end comes back
 * as two atomic flags; ATC_Tick polls them to close the panel, show an error or ask the clipping
 * question. m_running stays set from queueing until that tick and blocks a second start.
 */
#include "ExportPanel.h"

#include "AnalyticsHelper.h"
#include "AnimationCurves.h"
#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlPopupButton.h"
#include "CtrlProgressBar.h"
#include "CtrlTextBox.h"
#include "Editor.h"
#include "ExportFileNames.h"
#include "ExportJob.h"
#include "FileDialog.h"
#include "IEditorDelegate.h"
#include "MessageType.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Paths.h"
#include "StepPattern.h"
#include "Torva.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

using VCtrl::Ctrl;
using VCtrl::FileDialog;
using VFoundation::SString;
using MT = MessageType::EMessageType;

V_IMPLEMENT_CLASS_RECORD(ExportPanel, VCtrl::CtrlPanel, "ExportPanel")
V_IMPLEMENT_CLASS_FACTORY(ExportPanel)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(ExportPanel)

namespace {

// The position in this list is the stored option value and is cast to ExportJob::NormalizeMode in
// StartJob, so the order must follow that enum. kNormalizeLabels is indexed by the same number.
constexpr const char* kNormalizeItems[] = {"Prompt if clipping detected", "Normalize if clipping detected",
                                           "Always Normalize"};
// Indexed by the clamped source value in SubmitUsageReport, so it needs an entry for each of 0, 1
// and 2.
constexpr const char* kSourceLabels[] = {"All Engine Patterns", "Current Engine Pattern", "Song"};
constexpr const char* kNormalizeLabels[] = {"Prompt If Clipping Detected", "Normalize If Clipping Detected",
                                            "Always Normalize"};
constexpr const char kFolderTitle[] = "Please select the location to export the audio to";
constexpr const char kFolderMessage[] = "Please choose an export folder";
constexpr const char kSaveTitle[] = "Please select the location to export to";
constexpr const char kInitFailedText[] = "Failed to initalize export";
constexpr const char kErrorText[] = "Export failed. Error reason:\n";
constexpr const char kOutsideFolderText[] = "The export's file names do not fit in the chosen folder.";
// ATC_Tick fills this with a double, two long longs and a double, in that order; a changed
// placeholder needs the matching cast there.
constexpr const char kClippedFormat[] = "%.1f%% of exported samples will be clipped (%lld of %lld, max level +%.2fdB) "
                                        "unless you normalize. Should the export be normalized?";

SString Key(const char* key)
{
    return SString(key);
}

// A stored option can hold any integer, while the three-way choices index arrays and become enum
// values. Clamping maps 7 to 2 and -1 to 0; a missing key reads as 0.
int ReadClamped(const char* key)
{
    return std::clamp(Options::ReadInteger(Key(key), 0), 0, 2);
}

// The same limit as ReadClamped, for values that come from a control or a member instead of
// Options.
int Clamped(int value)
{
    return std::clamp(value, 0, 2);
}

} // namespace

// Controls are connected only if the skin loads, so control pointers can stay null for the panel's
// whole life; the methods test them and fall back to defaults such as a stereo mixdown of the
// engine patterns.
ExportPanel::ExportPanel(VFoundation::VClass* cls) : CtrlPanel(cls ? cls : TheClass())
{
    SString skin = Paths::GetResourcePath();
    if (!skin.IsEmpty())
    {
        skin.AppendPathComponent(kSkinName);
        if (InitializeSkinFromXMLDefinitionFileNamed(skin, true, true, false, false)) ConnectControls();
    }
    StartTimerCallbacks();
}

ExportPanel::~ExportPanel()
{
    // Before any part of this object goes: a tick on another thread may be
    // about to call it.
    StopTimerCallbacks();
    // The job's notices reach this object: they end before it goes.
    if (m_server)
    {
        m_server->KillAllJobs();
        m_server->StopServer();
    }
    // SetDelegate(nullptr) leaves m_registeredWith as it was, so the handler can still be found
    // and taken out here after the delegate has been cleared. The message class must be the one
    // used for registering.
    if (m_registeredWith)
        if (IEditorDelegate::Port* port = m_registeredWith->GetMessagePort())
            if (auto* list = port->EditorHandlers().Find(VMessaging::TMessage<6, 3>::TheClass()))
                std::erase(*list, static_cast<VMessaging::IMessageHandler*>(this));
}

void ExportPanel::ConnectControls()
{
    using Event = VCtrl::CtrlEvent;
    // The handlers capture the address of the member pointer, not its value: they are built as
    // arguments of the very Connect call that receives that member's address, when the pointer is
    // not yet filled in.
    const auto writesInteger = [this](const char* key, VCtrl::CtrlButtonGroup* const* group) {
        return [this, key, group](const Event&) {
            Options::WriteInteger(Key(key), (*group)->IntValue());
            Refresh();
        };
    };
    const auto writesBoolean = [this](const char* key, VCtrl::CtrlButton* const* button) {
        return [this, key, button](const Event&) {
            Options::WriteBoolean(Key(key), (*button)->BoolValue());
            Refresh();
        };
    };
    Connect(&m_source, "SourceButtonGroup", writesInteger(OptionKeys::kOptionKeyExportSource, &m_source), 0);
    Connect(&m_outputType, "OutputTypeButtonGroup", writesInteger(OptionKeys::kOptionKeyExportOutputType, &m_outputType),
            0);
    // The output is stored by title rather than by position, because Refresh rebuilds the list
    // from the outputs in use and the same position may then mean another output.
    Connect(&m_singleOutput, "SingleOutputComboBox",
            [this](const Event&) {
                Options::WriteString(Key(OptionKeys::kOptionKeyExportSingleOutput),
                                     m_singleOutput->GetTitleOfSelectedItem());
                Refresh();
            },
            0);
    Connect(&m_normalize, "NormalizeComboBox",
            [this](const Event&) {
                Options::WriteInteger(Key(OptionKeys::kOptionKeyExportNormalizeMode), m_normalize->IntValue());
                Refresh();
            },
            0);
    // The text is stored as typed; Refresh then parses it and puts the accepted value back into
    // the box, so "3.7" becomes "3.000".
    Connect(&m_tail, "TailTextBox",
            [this](const Event&) {
                Options::WriteString(Key(OptionKeys::kOptionKeyExportTailSecs), m_tail->GetText());
                Refresh();
            },
            0);
    Connect(&m_loop, "LoopButton", writesBoolean(OptionKeys::kOptionKeyExportLoopMode, &m_loop), 0);
    Connect(&m_autoCrop, "AutoCropButton", writesBoolean(OptionKeys::kOptionKeyExportAutoCropMode, &m_autoCrop), 0);
    Ctrl* start = nullptr;
    Connect(&start, "StartButton", [this](const Event&) { PromptAndStartJob(); }, 0);
    Ctrl* cancel = nullptr;
    Connect(&cancel, "CancelButton", [this](const Event&) { Cancel(); }, 0);
    Connect(&m_progress, "ProgressBar", 0, nullptr);

    // The items must exist before Refresh selects one of them by number.
    if (m_normalize)
    {
        m_normalize->RemoveAllItems();
        for (const char* item : kNormalizeItems) m_normalize->AddItem(SString(item));
    }
    if (m_singleOutput) m_singleOutput->SetListener(this, VCtrl::CtrlEvent::eMouseLButtonDown);
}

// Setting the same delegate again does not register twice. If the delegate has no port yet,
// m_registeredWith stays unchanged, so a later call with that delegate tries again.
void ExportPanel::SetDelegate(IEditorDelegate* delegate)
{
    EditorDelegateUser::SetDelegate(delegate);
    if (!delegate || delegate == m_registeredWith) return;
    // The port hands a notice to the handlers of its exact class: the
    // instrument's notices all travel in its main message class.
    if (IEditorDelegate::Port* port = delegate->GetMessagePort())
    {
        port->RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), this, port->EditorHandlers());
        m_registeredWith = delegate;
    }
}

// Reads whole seconds from the start of the text, within 0 to kMaxTailSeconds: "2.9" gives 2, "-5"
// gives 0, and text without a leading number gives 0.
int ExportPanel::ParseTailSeconds(const SString& text)
{
    // strtol sets errno on overflow but does not clear it on success. Without this reset, an
    // ERANGE left by an earlier call would turn "5" into kMaxTailSeconds.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.CString(), &end, 10);
    if (end == text.CString()) return 0;
    if (errno == ERANGE) return value < 0 ? 0 : kMaxTailSeconds;
    return static_cast<int>(std::clamp<long>(value, 0, kMaxTailSeconds));
}

// Brings the controls, m_usedOutputs, m_normalizeMode and m_tailSeconds in line with Options and
// the instrument. Handlers call it after writing an option; a value set on a control alone would
// be overwritten here.
void ExportPanel::Refresh()
{
    if (m_source) m_source->SetValue(ReadClamped(OptionKeys::kOptionKeyExportSource));
    if (m_outputType) m_outputType->SetValue(ReadClamped(OptionKeys::kOptionKeyExportOutputType));

    // This list and the combo box items are rebuilt together in the same order, since
    // PromptAndStartJob uses the selected item's number as an index into m_usedOutputs.
    m_usedOutputs.clear();
    if (m_torva)
    {
        std::vector<int32_t> used;
        m_torva->GetUsedAudioOutputs(used);
        for (int32_t location : used) m_usedOutputs.push_back(static_cast<AudioOutputs::EAudioOutputs>(location));
    }
    if (m_singleOutput)
    {
        m_singleOutput->RemoveAllItems();
        for (AudioOutputs::EAudioOutputs location : m_usedOutputs)
            m_singleOutput->AddItem(AudioOutputs::GetNameOfOutputLocation(location, false));
        const SString stored = Options::ReadString(Key(OptionKeys::kOptionKeyExportSingleOutput), SString("Master"));
        // The stored output may no longer be in use. The option is then reset along with the
        // selection, so the old title does not come back at the next Refresh.
        if (!m_singleOutput->SetSelectionToItemWithTitle(stored))
        {
            Options::WriteString(Key(OptionKeys::kOptionKeyExportSingleOutput), SString("Master"));
            m_singleOutput->SetValue(0);
        }
    }

    // StartJob takes the normalise mode and the tail from these members, not from the controls, so
    // they are set even when the controls are missing.
    m_normalizeMode = ReadClamped(OptionKeys::kOptionKeyExportNormalizeMode);
    if (m_normalize) m_normalize->SetValue(m_normalizeMode);

    m_tailSeconds = ParseTailSeconds(Options::ReadString(Key(OptionKeys::kOptionKeyExportTailSecs), SString("0")));
    if (m_tail) m_tail->SetText(SString::WithFormat<32>("%0.3f", m_tailSeconds));

    if (m_loop) m_loop->SetValue(Options::ReadBoolean(Key(OptionKeys::kOptionKeyExportLoopMode), false));
    if (m_autoCrop) m_autoCrop->SetValue(Options::ReadBoolean(Key(OptionKeys::kOptionKeyExportAutoCropMode), false));
}

void ExportPanel::Show()
{
    // Hidden before the early return as well; if a job is running, the next tick that finds the
    // panel visible shows the bar again.
    if (m_progress) m_progress->SetVisible(false);
    if (!m_torva || m_running) return;
    Refresh();
    SetDisplayName(SString("Export Audio"));
    SetRect({0, 0, kWidth, kHeight});
    if (SynthEditorBase* editor = m_delegate ? m_delegate->GetSynthEditorBase() : nullptr)
        editor->AddDialogControlWithAnimation(this, Ctrl::Top, kAnimationMs, &VCtrl::AnimationCurves::Exponential,
                                              true);
}

void ExportPanel::Close()
{
    if (SynthEditorBase* editor = m_delegate ? m_delegate->GetSynthEditorBase() : nullptr)
        editor->RemoveDialogControlWithAnimation(this, Ctrl::Top, kAnimationMs, &VCtrl::AnimationCurves::Logarithmic);
}

// During a job this only requests the abort. The panel stays open until ATC_Tick sees that the job
// has ended, because the job may still be rendering or writing.
void ExportPanel::Cancel()
{
    if (m_running && m_job)
        m_job->AbortJob();
    else
        Close();
}

// Pressing the mouse on the output list already selects the single-output type, before an item is
// picked, so the list need not be preceded by a click on the type button.
void ExportPanel::HandleControlEvent(const VCtrl::CtrlEvent& event)
{
    if (event.GetSender() != m_singleOutput || event.GetEventID() != VCtrl::CtrlEvent::eMouseLButtonDown) return;
    Options::WriteInteger(Key(OptionKeys::kOptionKeyExportOutputType), kSingleOutput);
    Refresh();
}

// Follows the instrument's song switch by preselecting the source. This replaces an earlier
// choice: with the current engine's pattern selected, switching the song off selects all engine
// patterns. A message without a value counts as off.
void ExportPanel::HandleMessage(VMessaging::Message* message)
{
    if (!message || message->GetMessageType() != MT::e_songActiveChanged) return;
    const bool active = message->GetNumberOfMessageValues() > 0 && message->GetMessageValue(0).ValueAsBool();
    Options::WriteInteger(Key(OptionKeys::kOptionKeyExportSource), active ? kSong : kAllEnginePatterns);
    Refresh();
}

// Calls done with the answer and the folder the user agreed to, or not at all if the dialog is
// cancelled or there is no delegate or pattern. A song exported as a mixdown is proposed as "Song
// Mixdown.wav".
void ExportPanel::PromptForPath(PathChosen done)
{
    if (!m_delegate) return;
    const int engine = m_delegate->GetCurrentEngineIndex();
    const StepPattern* pattern = m_delegate->GetPattern(engine, m_delegate->GetCurrentPatternOfCurrentEngineIndex());
    if (!pattern) return;

    const int source = m_source ? Clamped(m_source->IntValue()) : kAllEnginePatterns;
    const int type = m_outputType ? Clamped(m_outputType->IntValue()) : kStereoMixdown;
    std::string prefix = "All ";
    if (source == kCurrentEnginePattern)
    {
        // A pattern name is free text about to become part of a file name; a slash in it would
        // otherwise be read as a folder.
        const auto& name = pattern->GetNameOfPattern();
        prefix = ExportFileNames::SafeComponent({name.CString(), name.GetLength()}) + " ";
    }
    else if (source == kSong)
        prefix = "Song ";
    std::string suffix;
    if (type == kStereoMixdown)
        suffix = "Mixdown";
    else if (type == kSingleOutput && m_singleOutput)
        suffix = m_singleOutput->GetTitleOfSelectedItem().StdString();

    Editor* editor = dynamic_cast<Editor*>(m_delegate->GetSynthEditorBase());
    const SString start = editor ? editor->GetLastSaveLocation(true) : SString();
    // The dialogs answer later, in the editor's window; the editor is asked
    // for again then (closing it drops the dialog unanswered).
    const auto lastSaveLocation = [this](const SString& chosen) {
        if (Editor* now = m_delegate ? dynamic_cast<Editor*>(m_delegate->GetSynthEditorBase()) : nullptr)
            now->UpdateLastSaveLocation(chosen);
    };
    // Here the user picks a folder, not a file. The answer is that folder plus the prefix, a stem
    // from which ComposePaths makes the file paths in StartJob.
    if (type == kAllAssignedOutputs)
    {
        FileDialog::RunChooseDirectoryDialog(
            this, SString(kFolderTitle), start, SString(kFolderMessage), SString(), true,
            [lastSaveLocation, prefix, done = std::move(done)](bool confirmed, const SString& chosen) {
                if (!confirmed) return;
                lastSaveLocation(chosen);
                // AppendPathComponent changes the string it is called on, so it works on a copy
                // and chosen goes on unchanged as the folder.
                done(SString(chosen).AppendPathComponent(SString(prefix)), chosen);
            });
        return;
    }
    std::vector<FileDialog::FileFilter> filters = FileDialog::FileFilter::GetSingleFilters(SString("wav"),
                                                                                           SString("Torva sample files"));
    filters.push_back(FileDialog::FileFilter::GetAllFilesFilter());
    FileDialog::RunSaveFileDialogWithForcedExtension(
        this, SString(kSaveTitle), start, filters, SString(prefix + suffix + ".wav"), SString("wav"),
        [lastSaveLocation, done = std::move(done)](bool confirmed, const SString& path) {
            if (!confirmed) return;
            lastSaveLocation(path);
            done(path, path.GetDirectoryComponent());
        });
}

void ExportPanel::PromptAndStartJob()
{
    // The running job's settings must not change while it renders.
    if (m_running || !m_torva || !m_delegate) return;

    const int type = m_outputType ? Clamped(m_outputType->IntValue()) : kStereoMixdown;
    std::vector<AudioOutputs::EAudioOutputs> outputs;
    if (type == kSingleOutput)
    {
        // The selection can be missing or lie outside the list, for instance when no output is in
        // use; outputs then stays empty.
        const int chosen = m_singleOutput ? m_singleOutput->IntValue() : -1;
        if (chosen >= 0 && static_cast<size_t>(chosen) < m_usedOutputs.size())
            outputs.push_back(m_usedOutputs[static_cast<size_t>(chosen)]);
    }
    else
        outputs = m_usedOutputs;
    const bool mixdown = type == kStereoMixdown;

    const int source = m_source ? Clamped(m_source->IntValue()) : kAllEnginePatterns;
    const bool song = source == kSong;
    const int engine = source == kCurrentEnginePattern ? m_delegate->GetCurrentEngineIndex() : ExportJob::kAllEngines;

    // These choices are captured by value, so changes made while the dialog is open do not affect
    // them. Normalising, tail, loop and crop are read later, in StartJob.
    PromptForPath([this, outputs, mixdown, song, engine](const SString& answer, const SString& folder) {
        StartJob(answer, folder, outputs, mixdown, song, engine);
    });
}

void ExportPanel::StartJob(const SString& answer, const SString& folder,
                           const std::vector<AudioOutputs::EAudioOutputs>& outputs, bool mixdown, bool song,
                           int engine)
{
    // Tested again because time has passed since PromptAndStartJob: another export may have
    // started, or the delegate may have gone, while the dialog was open.
    if (answer.IsEmpty() || m_running || !m_torva || !m_delegate) return;
    std::vector<SString> names;
    for (AudioOutputs::EAudioOutputs location : outputs)
        names.push_back(AudioOutputs::GetNameOfOutputLocation(location, false));
    const std::vector<SString> paths = ExportFileNames::ComposePaths(answer, names, mixdown || outputs.size() == 1);
    // The paths are composed from a prefix and output names, so they are compared with the folder
    // the user chose. One path outside it stops the whole export before the job is set up.
    for (const SString& path : paths)
        if (!ExportFileNames::IsDirectlyInside(path, folder))
        {
            FileDialog::AlertBox(this, kOutsideFolderText);
            return;
        }

    // Server and job are created at the first start and kept for later ones, which is why the
    // settings further down are set again on every start.
    if (!m_server)
    {
        m_server = VFoundation::MakeRef<VFoundation::VJobServer>("ExportServer", 1u, 1u);
        m_server->SetPriority(VFoundation::VThread::kHighestPriority);
    }
    if (!m_job)
    {
        m_job = VFoundation::MakeRef<ExportJob>(this);
        m_job->SetTorva(m_torva);
        m_job->SetEditorDelegate(m_delegate);
    }
    if (!m_job->InitializeMultiExport(song, outputs, paths, mixdown, engine))
    {
        // Dropping the job makes the next attempt build a new one instead of reusing one whose
        // set-up failed.
        m_job.reset();
        FileDialog::AlertBox(this, kInitFailedText);
        return;
    }
    m_job->SetNormalizeMode(static_cast<ExportJob::NormalizeMode>(m_normalizeMode));
    m_job->SetTailLength(m_tailSeconds);
    m_job->SetLoopMode(m_loop && m_loop->BoolValue());
    m_job->SetAutoCropMode(m_autoCrop && m_autoCrop->BoolValue());
    // The flags must be cleared and m_running set before the job is queued. A short job can end
    // before AddJobBlocking returns, and clearing afterwards would erase its notice and leave the
    // panel waiting for good.
    m_running = true;
    m_completed.store(false, std::memory_order_relaxed);
    m_aborted.store(false, std::memory_order_relaxed);
    if (!m_server->AddJobBlocking(m_job, true))
    {
        // Without this, the refused job would block further starts and Show, as no notice would
        // come to end it.
        m_running = false;
        FileDialog::AlertBox(this, kInitFailedText);
    }
}

// Sets a flag and leaves the dialog work to ATC_Tick. The release store pairs with the acquire
// load there, so what the job wrote before this notice is visible to the tick.
void ExportPanel::JobCompleted(VFoundation::VJobServer*, VFoundation::VJob*)
{
    m_completed.store(true, std::memory_order_release);
}

void ExportPanel::JobAborted(VFoundation::VJobServer*, VFoundation::VJob*)
{
    m_aborted.store(true, std::memory_order_release);
}

// Needs a non-null m_job; the callers test it first.
void ExportPanel::ShowError()
{
    const std::string text = std::string(kErrorText) + m_job->GetErrorText().StdString();
    FileDialog::AlertBox(this, text.c_str());
}

// While the panel is hidden nothing is handled, but the flags keep their values, so the job's end
// is dealt with once the panel is visible again.
void ExportPanel::ATC_Tick()
{
    if (!m_running || !IsVisibleWithParents() || !m_job) return;
    if (m_completed.load(std::memory_order_acquire))
    {
        // Usage is reported on this path alone, so an export that failed or stopped for the
        // clipping question is not counted.
        SubmitUsageReport();
        m_running = false;
        Close();
        return;
    }
    if (!m_aborted.load(std::memory_order_acquire))
    {
        if (m_progress)
        {
            m_progress->SetVisible(true);
            m_progress->SetValue(m_job->JobProgress());
        }
        return;
    }

    // Cleared before any dialog opens, so later ticks return at once and the same error or
    // question is not raised again.
    m_running = false;
    uint64_t clipped = 0, total = 0;
    float peak = 0.0f;
    // An aborted job either failed or stopped for the clipping question. Only the second keeps its
    // spools, and only then are there clip counts to read.
    const bool buffersKept = !m_job->IsFatalError();
    if (buffersKept)
    {
        std::vector<uint32_t> clips;
        std::vector<float> peaks;
        m_job->GetClippedSampleDetails(clips, peaks, total);
        for (uint32_t each : clips) clipped += each;
        for (float each : peaks) peak = std::max(peak, each);
    }
    // Kept buffers without a clipped sample leave nothing to ask, so that case is shown as an
    // error too. Past this test clipped is above 0, which also keeps the division by total sound.
    if (clipped == 0 || !buffersKept)
        ShowError();
    else
    {
        // One file of 44100 frames has a total of 2 x 1 x 44100 = 88200 samples. With 441 of them
        // clipped and a peak of 2.0, the text says 0.5% and +6.02dB.
        const SString question =
            SString::WithFormat<512>(kClippedFormat, 100.0 * static_cast<double>(clipped) / static_cast<double>(total),
                                static_cast<long long>(clipped), static_cast<long long>(total),
                                20.0 * std::log10(static_cast<double>(peak)));
        // Answered in the editor's window; the dialog closes after it.
        FileDialog::DialogYesNo(this, question.CString(), [this](int answer) {
            // The call is made for either answer, since it also frees the buffers the job kept;
            // anything but kYes is passed as false.
            if (m_job && !m_job->CompleteExportAfterPrompt(answer == FileDialog::kYes)) ShowError();
            Close();
        });
        // Returns without closing, because the panel must stay open behind the question; the
        // answer's handler closes it.
        return;
    }
    Close();
}

void ExportPanel::SubmitUsageReport()
{
    const SString category(kUsageCategory);
    const int source = m_source ? Clamped(m_source->IntValue()) : kAllEnginePatterns;
    const int type = m_outputType ? Clamped(m_outputType->IntValue()) : kStereoMixdown;
    AnalyticsHelper::SubmitHit(category, SString::WithFormat<128>("source-type:%s", kSourceLabels[source]), -1);
    std::string output = "All Assigned Outputs";
    if (type == kStereoMixdown)
        output = "Stereo Mixdown";
    else if (type == kSingleOutput)
        output = "SingleOutput," + (m_singleOutput ? m_singleOutput->GetTitleOfSelectedItem().StdString() : "");
    AnalyticsHelper::SubmitHit(category, SString("output-type:" + output), -1);
    AnalyticsHelper::SubmitHit(
        category, SString::WithFormat<128>("normalization-type:%s", kNormalizeLabels[Clamped(m_normalizeMode)]), -1);
    AnalyticsHelper::SubmitHit(category, SString("loop"), m_loop && m_loop->BoolValue() ? 1 : 0);
    AnalyticsHelper::SubmitHit(category, SString("auto-crop"), m_autoCrop && m_autoCrop->BoolValue() ? 1 : 0);
    // Sent in whole milliseconds: a tail of 2 seconds is reported as 2000.
    AnalyticsHelper::SubmitHit(category, SString("tail-ms"), static_cast<int>(m_tailSeconds * 1000.0));
}
