/*
 * Ties the controls of a skin to stored preferences along two paths. Handlers on the first path
 * append a lambda to m_pendingChanges; Confirm runs these in order, and a lambda reads its control
 * when it runs, so the last state is what gets written. Handlers on the second path act at once,
 * and Cancel undoes them from the m_opening fields that Show records, so Show has to come before
 * either button. Messages to the synth and the editor follow the writes they announce, and
 * m_restartNoticeShown limits the restart alert to one per showing.
 */
#include "OptionsPanel.h"

#include "AnalyticsHelper.h"
#include "AnimationCurves.h"
#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlPopupButton.h"
#include "CtrlTextBox.h"
#include "CtrlValueStepper.h"
#include "Editor.h"
#include "FileDialog.h"
#include "MessageType.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Paths.h"
#include "PatternEditorBackingPanel.h"
#include "QuellixPanel.h"
#include "RootControl.h"
#include "Styles.h"
#include "SynthEditorBase.h"
#include "Torva.h"
#include "VFileManager.h"
#include "VMidiFile.h"
#include "VStringTokenizer.h"

#include <algorithm>
#include <cmath>

using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VCtrl::FileDialog;
using VFoundation::SString;
using VFoundation::VValue;

V_IMPLEMENT_CLASS_RECORD(OptionsPanel, VCtrl::CtrlPanel, "OptionsPanel")
V_IMPLEMENT_CLASS_FACTORY(OptionsPanel)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(OptionsPanel)

namespace {

// The two closest supported factors, 1.2 and 1.25, lie 0.05 apart, so this tolerance absorbs float
// rounding and can't match two entries of the list.
constexpr float kFactorEpsilon = 1e-6f;
constexpr int kShadingModes = 4;
constexpr int kRemoveBehaviours = 4;

// "AlwaysClear" as the popup shows it: "Always Clear".
SString Spaced(const char* name)
{
    return SString(VFoundation::VStringTokenizer::ConvertFromCamelCase(name ? name : "").c_str());
}

// The same text serves as an item's title and as the value that selects the item, so both have to
// be made here: 125 gives "125 %" in the list and in SetValue.
SString PercentTitle(int percent)
{
    return SString::WithFormat<16>("%d %%", percent);
}

// Truncates instead of rounding, which the listed factors survive: 1.25 gives 125, and 1.1f, a
// little above 1.1, gives 110. A new factor whose float product falls just under a whole number
// would be stored one percent low.
int PercentOf(float factor)
{
    return static_cast<int>(factor * 100.0f);
}

// Covers a missing control, no selection and an index past the end; with four items 0 to 3 pass.
// The popup actions return on false, so a popup without a choice leaves its key as it was.
bool IsSelected(const VCtrl::CtrlPopupButton* popup)
{
    return popup && popup->IntValue() >= 0 && static_cast<size_t>(popup->IntValue()) < popup->GetItemCount();
}

} // namespace

// The deferred toggles in connection order, with the defaults Show reads
// them with; Retard posts its own message instead of marking the options
// changed.
const OptionsPanel::Toggle OptionsPanel::kToggles[] = {
    {"QuantizeREXButton", OptionKeys::kOptionKeyAllocatorQuantizeREX, false, &OptionsPanel::m_quantizeREXButton},
    {"PreFadeButton", OptionKeys::kOptionKeyAuxesArePreFade, false, &OptionsPanel::m_preFadeButton},
    {"MultiButton", OptionKeys::kOptionKeyPatternEditorRightClickMenu, false, &OptionsPanel::m_multiButton},
    {"KeyboardButton", OptionKeys::kOptionKeyRespondToKeyboard, true, &OptionsPanel::m_keyboardButton},
    {"ExtendedKeyboardButton", OptionKeys::kOptionKeyRespondToExtendedKeyboard, false,
     &OptionsPanel::m_extendedKeyboardButton},
    {"ForceModeButton", OptionKeys::kOptionKeyForcedLayersFallThrough, false, &OptionsPanel::m_forceModeButton},
    {"AutoAssign", OptionKeys::kOptionKeyPatternAutoAssignMIDICC, true, &OptionsPanel::m_autoAssign},
    {"ResetLayersButton", OptionKeys::kOptionKeyAllocatorResetLayerOnLoad, false, &OptionsPanel::m_resetLayersButton},
    {"ActiveSensingButton", OptionKeys::kOptionKeySendActiveSensing, false, &OptionsPanel::m_activeSensingButton},
    {"YAxisPadVelocityButton", OptionKeys::kOptionKeyPadVelocityMode, false, &OptionsPanel::m_yAxisPadVelocityButton},
    {"RetardButton", OptionKeys::kOptionKeySequencerRetardation, false, &OptionsPanel::m_retardButton},
    {"RestoreOutputsButton", OptionKeys::kOptionKeyAllocatorRestoreOutputsOnLoad, true,
     &OptionsPanel::m_restoreOutputsButton},
};

OptionsPanel::OptionsPanel(VFoundation::VClass* cls) : CtrlPanel(cls ? cls : TheClass())
{
    LoadSkin();
}

OptionsPanel::~OptionsPanel()
{
    // The callback's lambda captures this, so it must not fire once the panel is going away.
    m_scaleKeepCallback.Stop();
}

const std::vector<float>& OptionsPanel::GetSupportedScaling()
{
    static const std::vector<float> factors = {1.0f, 1.1f, 1.2f, 1.25f, 1.35f, 1.5f, 1.75f, 2.0f, 2.25f, 2.5f, 3.0f};
    return factors;
}

void OptionsPanel::LoadSkin()
{
    const SString resources = Paths::GetResourcePath();
    // Without a resource path the skin is skipped, but the connections below are still attempted.
    // Later uses of the control pointers test for null, so a missing control loses its own
    // preference and not the whole dialog.
    if (!resources.IsEmpty())
    {
        SString skin(resources);
        skin.AppendPathComponent(kSkinName);
        InitializeSkinFromXMLDefinitionFileNamed(skin, true, true, false, false);
    }

    Connect(&m_confirmButton, SString("ConfirmButton"), [this](const CtrlEvent&) { Confirm(); }, 0);
    Connect(&m_cancelButton, SString("CancelButton"), [this](const CtrlEvent&) { Cancel(); }, 0);
    // Nothing is read when the event arrives. The inner lambda looks at the control on Confirm, so
    // three changes queue three actions that see the same last choice.
    Connect(&m_remMod, SString("RemMod"), [this](const CtrlEvent&) { Queue([this] { StoreRemoveBehaviour(); }); },
            0);
    for (const Toggle& toggle : kToggles) ConnectToggle(toggle);
    Connect(&m_uiScaling, SString("UIScaling"), [this](const CtrlEvent&) { ScaleChosen(); }, 0);
    Connect(&m_uiStyle, SString("UIStyle"), [this](const CtrlEvent&) { StyleChosen(); }, 0);
    Connect(&m_undoStagesStepper, SString("UndoStages"),
            [this](const CtrlEvent&) { Queue([this] { StoreUndoStages(); }); }, 0);
    Connect(&m_midiModeGroup, SString("MIDIModeGroup"),
            [this](const CtrlEvent&) { Queue([this] { StoreMIDINumbering(); }); }, 0);
    Connect(&m_metroType, SString("MetroType"), [this](const CtrlEvent&) { Queue([this] { StoreMetronome(); }); },
            0);
    Connect(&m_shadingMode, SString("ShadingMode"),
            [this](const CtrlEvent&) { Queue([this] { StoreShadingMode(); }); }, 0);
    Connect(&m_resetPathButton, SString("ResetPathButton"), [this](const CtrlEvent&) { ResetDocuments(); }, 0);
    Connect(&m_browseButton, SString("BrowseButton"), [this](const CtrlEvent&) { BrowseForDocuments(); }, 0);
    Connect(&m_documentsPath, SString("DocumentsPath"), [this](const CtrlEvent&) { DocumentsPathTyped(); }, 0);

    if (m_midiModeGroup) m_midiModeGroup->SetUseChildIDs(true);
    FillMetronomes();
    if (m_shadingMode)
        for (int mode = 0; mode < kShadingModes; ++mode)
            m_shadingMode->AddItem(SString(PatternEditorBackingPanel::ToString(mode)));
    if (m_undoStagesStepper)
    {
        m_undoStagesStepper->SetMinMax(static_cast<float>(kMinUndoStages), static_cast<float>(kMaxUndoStages), 1.0f);
        m_undoStagesStepper->SetValueConvertor(&VCtrl::CtrlValueBoxIntConvertor::ms_defaultConvertor);
        m_undoStagesStepper->TakeTextLookFromStyle();
    }
    // The popup shows spaced names, but StoreRemoveBehaviour writes the unspaced ToString name for
    // the item's index, so the items must go in by ascending number.
    if (m_remMod)
        for (int behaviour = 0; behaviour < kRemoveBehaviours; ++behaviour)
            m_remMod->AddItem(Spaced(QuellixPanel::ToString(behaviour)));
}

void OptionsPanel::ConnectToggle(const Toggle& toggle)
{
    // The address of the member is kept, not its present value, so the queued action reads
    // whatever pointer the panel holds when it runs. Comparing it with the address of
    // m_retardButton picks out the one toggle with its own message.
    VCtrl::CtrlButton** button = &(this->*toggle.member);
    const bool retardation = button == &m_retardButton;
    Connect(button, SString(toggle.name), [this, button, key = toggle.key, retardation](const CtrlEvent&) {
        Queue([this, button, key, retardation] {
            const bool on = *button && (*button)->BoolValue();
            Options::WriteBoolean(SString(key), on);
            if (!retardation)
                m_optionsChanged = true;
            else if (Torva::Port* port = m_torva ? m_torva->GetMessagePort() : nullptr)
                port->PostMessageToSynth(MessageType::e_updateRetardation, {}, {VValue(on)});
        });
    }, 0);
}

// Runs from the constructor and not from Show, so a metronome folder added later stays unlisted
// for the life of the panel. Each sub folder becomes an item under its last path component; loose
// files are skipped, and a missing path or listing adds nothing.
void OptionsPanel::FillMetronomes()
{
    if (!m_metroType) return;
    const SString folder = Paths::GetMetronomesPath();
    if (folder.IsEmpty()) return;
    auto listing = VFoundation::VFileManager::DirectoryContentsAtPath(folder.CString(), nullptr, true, false, true,
                                                                      true);
    if (!listing) return;
    for (const auto& entry : *listing)
        if (entry->isDirectory) m_metroType->AddItem(entry->filename.GetLastPathComponent());
}

// --- showing

void OptionsPanel::Show()
{
    if (!m_torva) return;
    AnalyticsHelper::SubmitHit(kUsageCategory, "-", -1);
    // The last showing's flags and queue go first. Cancel leaves queued actions in the list and
    // Confirm doesn't empty it either, so without the clear they would run on the next Confirm.
    m_optionsChanged = false;
    m_restartNoticeShown = false;
    m_pendingChanges.clear();

    ReadControls();
    FillScaleItems();
    FillStyleItems();
    m_openingDocumentsPath = Paths::GetUserLocalDocumentsPath();

    SetDisplayName(SString("Preferences"));
    SetRect({0, 0, Width(), Height()});
    if (SynthEditorBase* editor = m_torva->GetSynthEditorBase())
        editor->AddDialogControlWithAnimation(this, Ctrl::Top, kAnimationMs, &VCtrl::AnimationCurves::Exponential,
                                              true);
}

void OptionsPanel::ReadControls()
{
    for (const Toggle& toggle : kToggles)
        if (VCtrl::CtrlButton* button = this->*toggle.member)
            button->SetValue(Options::ReadBoolean(SString(toggle.key), toggle.defaultValue));

    // The key holds the unspaced name while the items are spaced, so the stored text passes
    // through Spaced to match a title: "AlwaysClear" selects "Always Clear".
    if (m_remMod)
        m_remMod->SetValue(VFoundation::VString(
            Spaced(Options::ReadString(SString(OptionKeys::kOptionKeyRemoveModulatorBehaviour), SString("Prompt"))
                       .CString())));
    if (m_shadingMode)
        m_shadingMode->SetValue(VFoundation::VString(
            Options::ReadString(SString(OptionKeys::kOptionKeyPatternEditorShadingMode), SString("Fixed"))));
    if (m_metroType)
        m_metroType->SetValue(
            VFoundation::VString(Options::ReadString(SString(OptionKeys::kOptionKeyMetronomeSounds), SString("Default"))));
    if (m_midiModeGroup) m_midiModeGroup->SetValue(Options::ReadInteger(SString(OptionKeys::kOptionKeyMIDINumbering), 1));
    // A stored count of 0 or less is raised to 1, and a missing key gives 20. No upper limit is
    // applied here.
    m_undoStages =
        std::max(kMinUndoStages, Options::ReadInteger(SString(OptionKeys::kOptionKeyMaxUndoSteps), kDefaultUndoStages));
    if (m_undoStagesStepper) m_undoStagesStepper->SetValue(m_undoStages);
    if (m_documentsPath) m_documentsPath->SetText(Paths::GetUserLocalDocumentsPath());
}

void OptionsPanel::FillScaleItems()
{
    m_openingScalePercent = Options::ReadInteger(SString(OptionKeys::kOptionKeyEditorScaling), 100);
    if (m_uiScaling)
    {
        m_uiScaling->RemoveAllItems();
        // Item index equals list index, and ScaleChosen relies on it to turn the selection back
        // into a factor.
        for (float factor : GetSupportedScaling()) m_uiScaling->AddItem(PercentTitle(PercentOf(factor)));
        m_uiScaling->SetValue(VFoundation::VString(PercentTitle(m_openingScalePercent)));
    }
    ERect* rect = nullptr;
    // m_torva is used without a test because Show has already returned when it is null. If the
    // editor gives no rectangle, the opening size keeps its earlier values.
    Editor* editor = m_torva->GetEditor();
    if (editor && editor->getRect(&rect) && rect)
    {
        m_openingEditorWidth = rect->right - rect->left;
        m_openingEditorHeight = rect->bottom - rect->top;
    }
}

void OptionsPanel::FillStyleItems()
{
    m_openingStyleSheet = Styles::GetRegistryDefinedStyleSheet();
    if (!m_uiStyle) return;
    m_uiStyle->RemoveAllItems();
    // Items carry the bare sheet name, without folder or extension, and StyleChosen stores that
    // title as the style sheet key.
    for (const SString& sheet : Styles::GetStyleSheets())
        m_uiStyle->AddItem(sheet.GetLastPathComponent().CopyWithPathExtensionDeleted());
    m_uiStyle->SetValue(VFoundation::VString(m_openingStyleSheet));
}

// --- closing

void OptionsPanel::Confirm()
{
    // Confirming counts as keeping the new scale: the waiting question is dropped and the values
    // ApplyScale stored stay.
    m_scaleKeepCallback.Stop();
    m_pendingScaleFactor = -1.0f;
    // A copy: an action's alert runs a modal loop, which must not see the
    // list change under it.
    const std::vector<Action> actions = m_pendingChanges;
    for (const Action& action : actions) action();
    // Tested after the actions because they set the flag. The two keys are read back at this point
    // so the synth gets the values just written; the editor's message carries none.
    if (m_optionsChanged)
        if (Torva::Port* port = m_torva ? m_torva->GetMessagePort() : nullptr)
        {
            const bool forced = Options::ReadBoolean(SString(OptionKeys::kOptionKeyForcedLayersFallThrough), false);
            const bool sensing = Options::ReadBoolean(SString(OptionKeys::kOptionKeySendActiveSensing), false);
            port->PostMessageToSynth(MessageType::e_registryOptionsChanged, {}, {VValue(forced), VValue(sensing)});
            port->PostMessageToEditor(MessageType::e_registryOptionsChanged, {}, {});
        }
    SlideOut();
}

void OptionsPanel::Cancel()
{
    // The opening scale comes back below; a question about another one
    // would only confuse.
    m_scaleKeepCallback.Stop();
    m_pendingScaleFactor = -1.0f;
    // A folder changed in this showing has already raised the restart notice, so putting it back
    // doesn't raise a second one.
    if (Paths::GetUserLocalDocumentsPath() != m_openingDocumentsPath) StoreDocuments(m_openingDocumentsPath);
    if (Styles::GetRegistryDefinedStyleSheet() != m_openingStyleSheet) ApplyStyleSheet(m_openingStyleSheet);
    // The stored percent tells whether a different scale was applied. With 100 on opening and 150
    // now, the factor becomes 1.0 again and the window takes the recorded size rather than one
    // computed from the root.
    if (Options::ReadInteger(SString(OptionKeys::kOptionKeyEditorScaling), 100) != m_openingScalePercent)
    {
        ApplyScale(static_cast<float>(m_openingScalePercent) / 100.0f, m_openingEditorWidth, m_openingEditorHeight);
        SelectScalePercent(m_openingScalePercent);
    }
    SlideOut();
}

void OptionsPanel::SlideOut()
{
    if (SynthEditorBase* editor = m_torva ? m_torva->GetSynthEditorBase() : nullptr)
        editor->RemoveDialogControlWithAnimation(this, Ctrl::Top, kAnimationMs, &VCtrl::AnimationCurves::Logarithmic);
}

// --- the deferred actions

void OptionsPanel::StoreUndoStages()
{
    if (!m_undoStagesStepper) return;
    int value = m_undoStagesStepper->IntValue();
    // Each step of the control queued this action, and each run sees the final value. Going from
    // 20 up to 23, the first run stores 23 and the next two return here.
    if (value == m_undoStages) return;
    const int stored =
        std::max(kMinUndoStages, Options::ReadInteger(SString(OptionKeys::kOptionKeyMaxUndoSteps), kDefaultUndoStages));
    if (value == stored) return;
    if (value <= 0)
    {
        FileDialog::AlertBox(this, SString::WithFormat<96>(kUndoMinimumAlert, kMinUndoStages).CString());
        TakeUndoStages(kMinUndoStages);
        return;
    }
    if (value > kUndoStagesWarning)
    {
        // Answered in the editor's window. A no takes the minimum, not the
        // previous count: the musician sees it in the stepper and hears of
        // the restart.
        FileDialog::DialogYesNo(this, kUndoMemoryQuestion, [this, value](int answer) {
            TakeUndoStages(answer == FileDialog::kYes ? value : kMinUndoStages);
        });
        return;
    }
    TakeUndoStages(value);
}

void OptionsPanel::TakeUndoStages(int value)
{
    if (!m_undoStagesStepper) return;
    // The old count is kept for comparison, so the notice follows a real change: answering no to
    // 60 with 20 in force stores 1 and announces a restart, while with 1 in force no notice
    // appears.
    const int previous = m_undoStages;
    m_undoStages = value;
    m_undoStagesStepper->SetValue(value);
    Options::WriteInteger(SString(OptionKeys::kOptionKeyMaxUndoSteps), value);
    if (value != previous) RestartNotice();
}

void OptionsPanel::StoreRemoveBehaviour()
{
    if (!IsSelected(m_remMod)) return;
    Options::WriteString(SString(OptionKeys::kOptionKeyRemoveModulatorBehaviour),
                         SString(QuellixPanel::ToString(m_remMod->IntValue())));
    m_optionsChanged = true;
}

void OptionsPanel::StoreShadingMode()
{
    if (!IsSelected(m_shadingMode)) return;
    Options::WriteString(SString(OptionKeys::kOptionKeyPatternEditorShadingMode), m_shadingMode->GetTitleOfSelectedItem());
    // Takes effect at once besides being stored, and the editor is told directly, which is why
    // m_optionsChanged stays untouched.
    PatternEditorBackingPanel::SetShadingMode(m_shadingMode->IntValue());
    if (Torva::Port* port = m_torva ? m_torva->GetMessagePort() : nullptr)
        port->PostMessageToEditor(MessageType::e_registryOptionsChanged, {}, {});
}

void OptionsPanel::StoreMetronome()
{
    if (!IsSelected(m_metroType)) return;
    Options::WriteString(SString(OptionKeys::kOptionKeyMetronomeSounds), m_metroType->GetTitleOfSelectedItem());
    RestartNotice();
}

void OptionsPanel::StoreMIDINumbering()
{
    if (!m_midiModeGroup) return;
    const int mode = m_midiModeGroup->IntValue();
    // The number is cast to the enum below without any mapping, so a value outside the range of
    // modes is dropped before it reaches the key or the converter.
    if (mode < VMusic::kMIDIKeyNamingOctaveFromZero || mode > VMusic::kMIDIKeyNamingMiddleCIsC4) return;
    Options::WriteInteger(SString(OptionKeys::kOptionKeyMIDINumbering), mode);
    VMusic::VMIDIConvert::SetKeyNamingMode(static_cast<VMusic::eMIDIKeyNamingMode>(mode));
    RestartNotice();
}

void OptionsPanel::RestartNotice()
{
    if (m_restartNoticeShown) return;
    // Set before the alert opens: its modal loop can deliver further events, and a second change
    // arriving then must not stack another notice.
    m_restartNoticeShown = true;
    FileDialog::AlertBox(this, kRestartNotice);
}

// --- the interface scale

void OptionsPanel::ScaleChosen()
{
    Editor* editor = m_torva ? m_torva->GetEditor() : nullptr;
    RootControl* root = editor ? editor->GetRoot() : nullptr;
    const std::vector<float>& factors = GetSupportedScaling();
    if (!root || !m_uiScaling || m_uiScaling->IntValue() < 0 ||
        static_cast<size_t>(m_uiScaling->IntValue()) >= factors.size())
        return;
    const float factor = factors[static_cast<size_t>(m_uiScaling->IntValue())];
    const float current = root->GetScalingFactor();
    // The scale in force chosen again: a pending question stays, so the way
    // back is still offered.
    if (std::fabs(factor - current) <= kFactorEpsilon) return;
    // A newer choice replaces the waiting question, and its way back is the scale in force now:
    // 1.0 to 1.5 to 2.0 in quick succession offers 1.5, while Cancel still goes to the opening
    // scale.
    m_scaleKeepCallback.Stop();

    // Window sizes are the root's own size times the factor: a root of 1000 by 600 going to 1.5
    // asks for 1500 by 900. The old size is worked out before ApplyScale resizes anything.
    const int oldWidth = static_cast<int>(static_cast<float>(root->Width()) * current);
    const int oldHeight = static_cast<int>(static_cast<float>(root->Height()) * current);
    ApplyScale(factor, static_cast<int>(static_cast<float>(root->Width()) * factor),
               static_cast<int>(static_cast<float>(root->Height()) * factor));
    m_pendingScaleFactor = factor;
    m_scaleKeepCallback.Start([this, current, oldWidth, oldHeight] { AskToKeepScale(current, oldWidth, oldHeight); },
                              std::chrono::duration<float>(kScaleKeepSeconds), false, false);
}

void OptionsPanel::ApplyScale(float factor, int width, int height)
{
    Editor* editor = m_torva ? m_torva->GetEditor() : nullptr;
    if (RootControl* root = editor ? editor->GetRoot() : nullptr) root->SetScalingFactor(factor);
    if (m_torva) m_torva->sizeWindow(width, height);
    Options::WriteInteger(SString(OptionKeys::kOptionKeyEditorScaling), PercentOf(factor));
    Options::WriteString(SString(OptionKeys::kOptionKeyLastEditorSize), SString::WithFormat<32>("%d,%d", width, height));
}

void OptionsPanel::AskToKeepScale(float oldFactor, int oldWidth, int oldHeight)
{
    // Paused before asking: the question's modal loop runs the tick, which
    // must not ask a second time inside the first.
    m_scaleKeepCallback.Stop();
    FileDialog::DialogYesNo(this, kKeepScaleQuestion, [this, oldFactor, oldWidth, oldHeight](int answer) {
        // The scale was applied and stored when it was chosen, so a yes just ends the wait. A no
        // applies the old factor and size again and then moves the popup back.
        m_pendingScaleFactor = -1.0f;
        if (answer == FileDialog::kYes) return;
        ApplyScale(oldFactor, oldWidth, oldHeight);
        SelectScalePercent(PercentOf(oldFactor));
    });
}

void OptionsPanel::SelectScalePercent(int percent)
{
    if (m_uiScaling) m_uiScaling->SetValue(VFoundation::VString(PercentTitle(percent)));
}

void OptionsPanel::UIScaleChanged()
{
    // The scale has been set by another route, so the old factor held by the waiting question no
    // longer describes the way back.
    if (m_pendingScaleFactor > 0.0f)
    {
        m_pendingScaleFactor = -1.0f;
        m_scaleKeepCallback.Stop();
    }
    VCtrl::CtrlRoot* root = RootCtrlInterface();
    if (!root || !m_uiScaling) return;
    const std::vector<float>& factors = GetSupportedScaling();
    int index = 0;
    for (size_t i = 0; i < factors.size(); ++i)
        if (std::fabs(factors[i] - root->GetScalingFactor()) <= kFactorEpsilon)
        {
            index = static_cast<int>(i);
            break;
        }
    m_uiScaling->SetValue(index);
}

// --- the style sheet

void OptionsPanel::StyleChosen()
{
    if (IsSelected(m_uiStyle)) ApplyStyleSheet(m_uiStyle->GetTitleOfSelectedItem());
}

void OptionsPanel::ApplyStyleSheet(const SString& name)
{
    // The key comes first because InitializeStyles takes no name and so depends on what is stored.
    // The editor is told to flush, and the root is repainted, once the new styles are in place.
    Options::WriteString(SString(OptionKeys::kOptionKeyStyleSheetName), name);
    Editor* editor = m_torva ? m_torva->GetEditor() : nullptr;
    RootControl* root = editor ? editor->GetRoot() : nullptr;
    if (root) root->ReleaseGraphicsContext();
    Styles::InitializeStyles();
    if (Torva::Port* port = m_torva ? m_torva->GetMessagePort() : nullptr)
        port->PostMessageToEditor(MessageType::e_flushStyleSheets, {}, {});
    if (root) root->Invalidate();
    if (m_uiStyle) m_uiStyle->SetValue(VFoundation::VString(name));
}

// --- the documents folder

void OptionsPanel::DocumentsPathTyped()
{
    if (!m_documentsPath) return;
    const SString typed = m_documentsPath->GetText();
    const SString stored = Paths::GetUserLocalDocumentsPath();
    // A path that is no existing folder is not kept: the box goes back to the stored one. An
    // unchanged path is ignored as well, which avoids a needless restart notice.
    if (!VFoundation::VFileManager::DirectoryExistsAtPath(typed))
    {
        m_documentsPath->SetText(stored);
        return;
    }
    if (typed != stored) StoreDocuments(typed);
}

void OptionsPanel::BrowseForDocuments()
{
    // Over the preferences, in the editor's window; the answer comes later.
    FileDialog::RunChooseDirectoryDialog(this, SString("Documents Folder"), Paths::GetUserLocalDocumentsPath(),
                                         SString(kChooseFolderMessage), SString(), true,
                                         [this](bool confirmed, const SString& chosen) {
                                             if (confirmed && !chosen.IsEmpty()) StoreDocuments(chosen);
                                         });
}

void OptionsPanel::ResetDocuments()
{
    // Resolved once and captured, so the folder named in the question is the one that gets stored.
    const SString folder = Paths::GetDefaultUserDocumentsFolder();
    const SString question = SString::WithFormat<1024>(kResetPathQuestion, folder.CString());
    FileDialog::DialogYesNo(this, question.CString(), [this, folder](int answer) {
        if (answer == FileDialog::kYes) StoreDocuments(folder);
    });
}

void OptionsPanel::StoreDocuments(const SString& folder)
{
    // Written before the notice because the alert's modal loop may let other code ask for the
    // path.
    Options::WriteString(SString(OptionKeys::kOptionKeyGlobalLocalPath), folder);
    RestartNotice();
    if (m_documentsPath) m_documentsPath->SetText(folder);
}
