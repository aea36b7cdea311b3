// The toolbar's swing controls: the depth knob with its undo, reset, typed
// entry and menu, the template menu, choosing a template by its place in the
// folders' list, grooves extracted from a pattern and the imports of MIDI
// files and older text templates. Dialogs answer through completions, so the
// host's idle call never waits on the user; the list is read again whenever
// it is used, because the user may change the folders at any time.

#include "PatternEditorToolBar.h"

#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlKnob.h"
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "Defines.h"
#include "Engine.h"
#include "FileDialog.h"
#include "MessageType.h"
#include "Paths.h"
#include "StepPattern.h"
#include "SwingTemplate.h"
#include "UndoAllocator.h"
#include "VMidiFile.h"
#include "VPath.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using VCtrl::CtrlEvent;
using VCtrl::FileDialog;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VString;

namespace {

// The file name without its folder and extension: how a template is named.
SString TemplateTitle(const SString& path)
{
    SString name = VFoundation::VPath::GetLastPathComponent(path);
    VFoundation::VPath::DeletePathExtension(name);
    return name;
}

// The text with its one "%s" replaced (the texts are ours, the path is not
// a format).
std::string Printed(const char* format, const char* text)
{
    std::string out(format);
    if (const size_t at = out.find("%s"); at != std::string::npos) out.replace(at, 2, text ? text : "");
    return out;
}

// The engine's template name, read byte by byte: the audio thread takes new
// templates while the menu shows which one is in use.
VFoundation::VFixedString<64> TemplateNameOf(const Engine& engine)
{
    VFoundation::VFixedString<64> copy;
    engine.GetSwingTemplate().GetName().LoadRelaxedInto(copy);
    return copy;
}

// The several-file open dialog through the backend's completion form.
void RunOpenFiles(VCtrl::Ctrl* owner, const SString& title, const SString& startFolder,
                  const std::vector<FileDialog::FileFilter>& filters,
                  std::function<void(const std::vector<SString>& paths)> chosen)
{
    VCtrl::IDialogBackend* backend = FileDialog::GetBackend();
    if (!backend) return;
    FileDialog::PanelRequest request;
    request.mode = FileDialog::PanelRequest::Mode::kOpenFiles;
    request.title = title;
    request.startFolder = startFolder;
    request.filters = filters;
    request.folder = FileDialog::ResolveStartFolder(startFolder);
    request.allowsAllTypes = !FileDialog::AllowedTypes(request.filters, request.allowedTypes);
    backend->RunFilePanelThen(owner, request,
                              [chosen = std::move(chosen)](bool confirmed, const std::vector<SString>& paths) {
                                  std::vector<SString> files;
                                  if (confirmed)
                                      for (const SString& path : paths)
                                          if (!path.IsEmpty()) files.push_back(path);
                                  if (!files.empty() && chosen) chosen(files);
                              });
}

// One import: the chosen files in the dialog's order, asked about one by one.
// Each question's completion carries the run on, so nothing blocks between
// them; the toolbar outlives its dialogs (closing the window drops them).
struct ImportRun : std::enable_shared_from_this<ImportRun>
{
    PatternEditorToolBar* owner = nullptr;
    IEditorDelegate* delegate = nullptr;
    bool midi = true;
    std::vector<SString> sources;

    void Next(size_t i)
    {
        if (i >= sources.size()) return;
        SString name = VFoundation::VPath::GetLastPathComponent(sources[i]);
        VFoundation::VPath::DeletePathExtension(name);
        name += ".";
        name += Defines::kFileExtensionSwingTemplate;
        SString target = Paths::GetSwingTemplatePath(false);
        target.AppendPathComponent(name);
        std::error_code error;
        if (std::filesystem::exists(target.StdString(), error))
        {
            auto self = shared_from_this();
            FileDialog::DialogYesNo(owner, Printed(PatternEditorToolBar::kOverwriteFormat, name.CString()).c_str(),
                                    [self, i, target](int answer) {
                                        if (answer == FileDialog::kYes)
                                            self->Convert(i, target);
                                        else
                                            self->Next(i + 1);
                                    });
            return;
        }
        Convert(i, target);
    }

    void Convert(size_t i, const SString& target)
    {
        const VString source(sources[i].CString());
        const VString path(target.CString());
        const bool converted =
            midi ? SwingTemplate::ConvertMIDIFileToGridSwingTemplate(source, path, delegate ? &delegate->GetMIDIMap() : nullptr,
                                                                     delegate ? delegate->GetBindingMap() : nullptr)
                 : SwingTemplate::ConvertVexo1SwingTemplateToGridSwingTemplate(source, path);
        if (converted || i + 1 >= sources.size())
        {
            Next(i + 1);
            return;
        }
        auto self = shared_from_this();
        FileDialog::DialogYesNo(owner, PatternEditorToolBar::kContinueQuestion, [self, i](int answer) {
            if (answer == FileDialog::kYes) self->Next(i + 1);
        });
    }
};

} // namespace

// --- the knob

void PatternEditorToolBar::SetUpSwing()
{
    if (!m_swing) return;
    m_conversions.insert_or_assign(m_swing, ConversionFunctions::PercentConversion(SString(kSwingDescription)));
    m_swing->SetListener(CtrlEvent::eMouseLButtonDown, [this](const CtrlEvent&) { DoSwingPressed(); });
    m_swing->SetListener(CtrlEvent::eMouseLButtonDblClick, [this](const CtrlEvent&) { DoResetSwing(false); });
    m_swing->SetListener(CtrlEvent::eMouseRButtonDown,
                         [this](const CtrlEvent& e) { DoShowSwingMenu(e.GetPoint(), true); });
    m_swing->SetToolTipFunction([this](const VCtrl::CToolTipProviderRequest*, VString& out, VCtrl::TRect<int>&,
                                       unsigned&) {
        const ConversionFunctions* conversion = GetConversion(m_swing);
        out = conversion && m_swing ? VString(conversion->GetString(m_swing->FloatValue(), true)) : VString();
    });
}

const ConversionFunctions* PatternEditorToolBar::GetConversion(const VCtrl::Ctrl* control) const
{
    const auto found = m_conversions.find(control);
    return found == m_conversions.end() ? nullptr : &found->second;
}

void PatternEditorToolBar::DoSendSwingDepth()
{
    if (!m_delegate || !m_swing) return;
    Post(MessageType::e_setEngineSwingTemplateDepth, {CurrentEngine()}, SValue(m_swing->FloatValue()));
}

void PatternEditorToolBar::DoSwingPressed()
{
    // One entry for the press: the drag that follows is one undo step.
    if (UndoAllocator* undo = m_delegate ? m_delegate->GetUndoAllocator() : nullptr)
        undo->CreateEngineSettingUndo(CurrentEngine(), MessageType::e_setEngineSwingTemplateDepth);
}

void PatternEditorToolBar::DoResetSwing(bool fire)
{
    if (!m_swing) return;
    m_swing->SetValue(0.0f);
    m_swing->Invalidate();
    if (fire)
    {
        m_swing->NotifyListeners(CtrlEvent::eValueChanged);
        return;
    }
    // The double click always resets this knob, whatever the preference says.
    if (m_delegate) Post(MessageType::e_setEngineSwingTemplateDepth, {CurrentEngine()}, SValue(0.0f));
}

void PatternEditorToolBar::DoStartSwingEdit()
{
    const ConversionFunctions* conversion = GetConversion(m_swing);
    VCtrl::CtrlRoot* root = GetRoot();
    if (!conversion || !root || !m_swing) return;
    conversion->StartEdit(root, m_swing, [this](const CtrlEvent& e) {
        if (!m_swing) return;
        m_swing->SetValue(e.GetUserValue().ValueAsFloat());
        m_swing->NotifyListeners(CtrlEvent::eValueChanged);
    });
}

// --- the menu

void PatternEditorToolBar::DoShowSwingMenu(const VCtrl::TPoint<int>& point, bool withResetAndEdit)
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || !m_delegate || !m_swing) return;
    const int engine = CurrentEngine();
    const Engine* current = m_delegate->GetEngine(engine);
    if (!current) return;
    const VFoundation::VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, nullptr);
    if (!menu) return;
    const int pattern = CurrentPattern();
    menu->AddItem(SString(kExtractItem),
                  [this, engine, pattern](const CtrlEvent&) { DoCreateGrooveForPattern(engine, pattern); }, true,
                  nullptr);
    menu->AddItem(SString(kImportMIDIItem), [this](const CtrlEvent&) { ImportMIDITemplate(); }, true, nullptr);
    menu->AddItem(SString(kImportVexoItem), [this](const CtrlEvent&) { ImportVEXOTemplate(); }, true, nullptr);
    menu->AddDivider();
    const VFoundation::VFixedString<64> name = TemplateNameOf(*current);
    const std::vector<SString> paths = SwingTemplate::GetSwingTemplatePaths();
    for (size_t k = 0; k < paths.size(); ++k)
    {
        const SString title = TemplateTitle(paths[k]);
        menu->AddCheckItem(title.StdString() == name.CString(), title,
                           [this, k, engine](const CtrlEvent&) { SetSwingTemplate(static_cast<int>(k), engine); },
                           true);
    }
    if (withResetAndEdit)
    {
        menu->AddDivider();
        menu->AddItem(SString("Reset"), [this](const CtrlEvent&) { DoResetSwing(true); }, true, nullptr);
        menu->AddItem(SString("Edit"), [this](const CtrlEvent&) { DoStartSwingEdit(); }, true, nullptr);
    }
    menu->Appear(point, m_swing, 0);
}

// --- choosing, extracting, importing

void PatternEditorToolBar::SetSwingTemplate(int templateIndex, int engine)
{
    // By position: the folders may have changed since the menu was built.
    const std::vector<SString> paths = SwingTemplate::GetSwingTemplatePaths();
    if (templateIndex < 0 || static_cast<size_t>(templateIndex) >= paths.size())
    {
        FileDialog::AlertBox(this, kTemplateMissingText);
        return;
    }
    const SString& path = paths[static_cast<size_t>(templateIndex)];
    auto loaded = VFoundation::MakeRef<SwingTemplate>();
    if (!loaded->LoadFromFile(path))
    {
        FileDialog::AlertBox(this, Printed(kTemplateLoadFailedFormat, path.CString()).c_str());
        return;
    }
    // The message owns the template from here; no free message drops the choice.
    if (m_delegate) Post(MessageType::e_setEngineSwingTemplate, {engine}, SValue(loaded.get()));
}

void PatternEditorToolBar::DoCreateGrooveForPattern(int engine, int pattern)
{
    if (!m_delegate) return;
    const StepPattern* source = m_delegate->GetPattern(engine, pattern);
    if (!source) return;
    const SString extension(Defines::kFileExtensionSwingTemplate);
    std::vector<FileDialog::FileFilter> filters =
        FileDialog::FileFilter::GetSingleFilters(extension, SString(kSwingFilesDescription));
    filters.push_back(FileDialog::FileFilter::GetAllFilesFilter());
    SString proposed(source->GetNameOfPattern().CString());
    proposed += ".";
    proposed += extension;
    FileDialog::RunSaveFileDialogWithForcedExtension(
        this, SString(kSaveLocationTitle), Paths::GetSwingTemplatePath(false), filters, proposed, extension,
        [this, engine, pattern](bool confirmed, const SString& path) {
            if (!confirmed || !m_delegate) return;
            // Read again: the slot may have changed while the dialog was open.
            const StepPattern* now = m_delegate->GetPattern(engine, pattern);
            if (!SwingTemplate::ConvertPatternToSwingTemplate(now, VString(path.CString())))
                FileDialog::AlertBox(this, kGrooveSaveFailedText);
        });
}

void PatternEditorToolBar::ImportMIDITemplate()
{
    ImportTemplates(true);
}

void PatternEditorToolBar::ImportVEXOTemplate()
{
    ImportTemplates(false);
}

void PatternEditorToolBar::ImportTemplates(bool midi)
{
    const std::vector<FileDialog::FileFilter> filters = FileDialog::FileFilter::GetSingleFilters(
        SString(midi ? VMusic::VMidiFile::MIDIFileExtension() : kVexoExtension),
        SString(midi ? kMIDIFilesDescription : kVexoFilesDescription));
    RunOpenFiles(this, SString(kImportTitle), Paths::GetDefaultUserDocumentsFolder(), filters,
                 [this, midi](const std::vector<SString>& chosen) {
                     auto run = std::make_shared<ImportRun>();
                     run->owner = this;
                     run->delegate = m_delegate;
                     run->midi = midi;
                     run->sources = chosen;
                     run->Next(0);
                 });
}

bool PatternEditorToolBar::HandleSwingMessage(VMessaging::Message& message)
{
    switch (message.GetMessageType())
    {
    case MessageType::e_extractGrooveFromPattern:
        DoCreateGrooveForPattern(message.GetMessageIndex(0), message.GetMessageIndex(3));
        return true;
    case MessageType::e_importMIDITemplate: ImportMIDITemplate(); return true;
    case MessageType::e_importVexoTemplate: ImportVEXOTemplate(); return true;
    case MessageType::e_selectSwingTemplate:
        SetSwingTemplate(message.GetMessageValue(0).ValueAsInt(), message.GetMessageIndex(0));
        return true;
    default: return false;
    }
}
