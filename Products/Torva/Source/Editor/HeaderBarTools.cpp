// The header bar's tools and help menus and what their rows do: the reset,
// the default preset, the missing files, the export, the saving options, the
// help pages, the size and scale resets and the three consoles.
#include "HeaderBar.h"

#include "AllocationManager.h"
#include "AnalyticsHelper.h"
#include "AudioFileManager.h"
#include "ColoursPanel.h"
#include "CtrlButton.h"
#include "CtrlLabel.h"
#include "CtrlListBox.h"
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "CtrlStyle.h"
#include "CtrlZIRDisplaySpeedPanel.h"
#include "CtrlZIRRuntimeMessagePanel.h"
#include "Engine.h"
#include "FileDialog.h"
#include "IEditorDelegate.h"
#include "MessageType.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Paths.h"
#include "Torva.h"
#include "UndoManager.h"
#include "VFileManager.h"
#include "VFont.h"
#include "VURL.h"
#include "VWindow.h"
#include "VWindowAttributes.h"
#include "ZIRRuntimeWindow.h"

using VCtrl::CtrlButton;
using VCtrl::CtrlEvent;
using VCtrl::CtrlOptionMenu;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VValue;

namespace {

using InstrumentMessage = VMessaging::TMessage<6, 3>;

bool Option(const char* key, bool defaultValue)
{
    return Options::ReadBoolean(SString(key), defaultValue);
}

// Reads the option at the moment of the click, not when the menu was built. A key that is not
// stored counts as false, so its first toggle stores true.
void Toggle(const char* key)
{
    Options::WriteBoolean(SString(key), !Option(key, false));
}

// An empty path counts as no preset, and the file system is then not asked.
bool DefaultPresetExists()
{
    const SString path = Paths::GetDefaultPresetPath();
    return !path.IsEmpty() && VFoundation::VFileManager::FileExistsAtPath(path);
}

// The question in the bar's window; a yes runs the action later.
void AskThen(VCtrl::Ctrl* owner, const char* question, std::function<void()> yes)
{
    // The action is moved into the callback because the answer can arrive after AskThen has
    // returned. Whatever the action uses must be tested again when it runs, as the reset and the
    // preset writer do with m_torva.
    VCtrl::FileDialog::DialogYesNo(owner, question, [yes = std::move(yes)](int answer) {
        if (answer == VCtrl::FileDialog::kYes) yes();
    });
}

// Puts an option back however the block it guards is left.
class RestoredOption
{
public:
    // The value is captured on construction, so the object has to be made before the option is
    // changed. A key that is not stored is read as false and is written as false at the end.
    explicit RestoredOption(const char* key) : m_key(key), m_value(Option(key, false)) {}
    ~RestoredOption() { Options::WriteBoolean(SString(m_key), m_value); }
    // A copy would write the option a second time when it was destroyed, possibly over a newer
    // value.
    RestoredOption(const RestoredOption&) = delete;
    RestoredOption& operator=(const RestoredOption&) = delete;

private:
    // Only the pointer is kept, so the key's text must outlive the object; the OptionKeys
    // constants do.
    const char* m_key;
    bool m_value;
};

// One help row: the menu text, the option that holds the page's address and the name of the
// analytics hit. The address itself is not kept here.
struct WebPage
{
    const char* title;
    const char* key;
    const char* hit;
};
constexpr WebPage kWebPages[] = {
    {"Open manual", OptionKeys::kOptionKeyManualURL, "ui.open-manual"},
    {"Open tutorial videos", OptionKeys::kOptionKeyVideosURL, "ui.open-tutorial-videos"},
    {"Open user forum", OptionKeys::kOptionKeyForumURL, "ui.open-user-forum"},
    {"Open F.A.Q.", OptionKeys::kOptionKeyFAQURL, "ui.open-faq"},
    {"Vendrasil support", OptionKeys::kOptionKeySupportURL, "ui.open-vendrasil-support"},
};

// Returns a window that is ready to take a panel, or an empty reference. Callers show it
// themselves with ShowVWindow.
VObjectRef<VCtrl::VWindow> MakeFixedWindow(const char* title, int width, int height)
{
    const VCtrl::VWindowAttributes attributes(SString(title), VCtrl::VWindowAttributes::kFixedWindow2,
                                              {0, 0, width, height}, 0, {-1, -1});
    VObjectRef<VCtrl::VWindow> window = VFoundation::MakeRef<VCtrl::VWindow>();
    // The root control is tested here because the callers pass it straight to their panel's Init.
    if (!window->InitialiseWindow(attributes, false) || !window->GetRootControl()) return {};
    window->CenterWindow();
    return window;
}

} // namespace

// --- the menus

void HeaderBar::ShowMenuBelow(CtrlButton* button, void (HeaderBar::*build)(CtrlOptionMenu&))
{
    // The rows are built on every opening, so ticks and enabled states reflect the options and
    // files of that moment. Building comes before Appear, so the menu is complete when it is
    // shown.
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || !button) return;
    VObjectRef<CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, nullptr);
    if (!menu) return;
    menu->SetIsAttachedMenu();
    (this->*build)(*menu);
    // The position is in the coordinates of the button's parent, which is the anchor here: a
    // button at (40, 4) with a height of 20 opens the menu at (40, 24).
    menu->Appear({button->X(), button->Y() + button->Height()}, button->GetParent(), 0);
}

void HeaderBar::ShowToolsMenu()
{
    ShowMenuBelow(m_toolButton, &HeaderBar::BuildToolsMenu);
}

void HeaderBar::ShowHelpMenu()
{
    ShowMenuBelow(m_helpButton, &HeaderBar::BuildHelpMenu);
}

void HeaderBar::BuildToolsMenu(CtrlOptionMenu& menu)
{
    // Turns a method without arguments into a click handler. The bar and the method pointer are
    // captured by value, so the handler does not depend on this function's locals.
    const auto run = [this](void (HeaderBar::*action)()) {
        return [this, action](const CtrlEvent&) { (this->*action)(); };
    };
    AudioFileManager* files = m_delegate ? m_delegate->GetAudioFileManager() : nullptr;
    const bool developer = Option(OptionKeys::kOptionKeyAudioDeveloperMode, false);
    const bool relative = Option(OptionKeys::kOptionKeySaveRelativePathWithChunks, false);

    menu.AddItem(SString("Preferences"), run(&HeaderBar::ShowOptionsPanel), true, nullptr);
    menu.AddDivider();
    menu.AddItem(SString("Reset Torva2"), run(&HeaderBar::ResetTorva), true, nullptr);
    menu.AddItem(SString("Save as default preset"), run(&HeaderBar::SaveDefaultPreset), true, nullptr);
    // The state is taken when the menu opens. The file can disappear before the click or before
    // the answer, which is why ClearDefaultPreset and TrashDefaultPreset each look again.
    menu.AddItem(SString("Clear default preset"), run(&HeaderBar::ClearDefaultPreset), DefaultPresetExists(), nullptr);
    menu.AddDivider();
    // Greyed out when there is no audio file manager or when it has no outstanding file requests.
    menu.AddItem(SString("Find missing files..."), run(&HeaderBar::FindMissingFiles),
                 files && !files->GetAudioFileRequests().empty(), nullptr);
    menu.AddDivider();
    menu.AddItem(SString("Export as audio..."), run(&HeaderBar::ExportAsAudio), true, nullptr);
    menu.AddDivider();
    if (developer)
        menu.AddCheckItem(relative, SString("Save relative sample paths"),
                          [](const CtrlEvent&) { Toggle(OptionKeys::kOptionKeySaveRelativePathWithChunks); }, true);
    // Relative paths disable this row only in developer mode. Outside it the relative row is not
    // shown, so a stored true there would otherwise grey out this row with no visible way to undo
    // it.
    menu.AddCheckItem(Option(OptionKeys::kOptionKeySaveSamplesWithChunks, false), SString("Save samples with presets"),
                      [](const CtrlEvent&) { Toggle(OptionKeys::kOptionKeySaveSamplesWithChunks); },
                      !(developer && relative));
}

void HeaderBar::BuildHelpMenu(CtrlOptionMenu& menu)
{
    const auto run = [this](void (HeaderBar::*action)()) {
        return [this, action](const CtrlEvent&) { (this->*action)(); };
    };
    menu.AddItem(SString("About"), run(&HeaderBar::ShowAboutPanel), true, nullptr);
    menu.AddDivider();
    // Each handler holds its own copy of the page, whose members are pointers to constant text.
    for (const WebPage& page : kWebPages)
        menu.AddItem(SString(page.title), [this, page](const CtrlEvent&) { OpenWebPage(page.key, page.hit); }, true,
                     nullptr);
    menu.AddDivider();
    menu.AddItem(SString("Reset UI size to default"), run(&HeaderBar::ResetUISize), true, nullptr);
    menu.AddItem(SString("Reset UI scale to 100%"), run(&HeaderBar::ResetUIScale), true, nullptr);
    menu.AddItem(SString("Show MIDI Console"), run(&HeaderBar::ShowMIDIConsole), true, nullptr);
    // Leaves the menu finished for ordinary use. A row added below this point appears in developer
    // mode alone.
    if (!Option(OptionKeys::kOptionKeyDeveloperMode, false)) return;
    menu.AddDivider();
    menu.AddItem(SString("Show developer console"), run(&HeaderBar::ShowDeveloperConsole), true, nullptr);
    menu.AddItem(SString("Show colour console"), run(&HeaderBar::ShowColourConsole), true, nullptr);
}

// --- the tools menu's rows

void HeaderBar::ResetTorva()
{
    if (!m_torva) return;
    // Nothing is changed until the question is answered with yes; the work is in
    // ResetTorvaAnswered.
    AskThen(this, kResetQuestion, [this] { ResetTorvaAnswered(); });
}

void HeaderBar::ResetTorvaAnswered()
{
    // Tested again because the answer comes later than the check in ResetTorva.
    if (!m_torva) return;
    const SString preset = Paths::GetDefaultPresetPath();
    AllocationManager* allocation = m_torva->GetAllocationManager();
    // With an allocation manager and a preset file, the reset is a load of that file. If either is
    // missing, the state is rebuilt by hand in the other branch: labels, engines and then the
    // audio side's switches.
    if (allocation && DefaultPresetExists())
    {
        // The load replaces the whole state.
        allocation->DoLoadFile(VFoundation::VString(preset), -1, -1, -1, -1, false, true, false, false);
    }
    else
    {
        if (m_presetLabel) m_presetLabel->SetValue(VFoundation::VString());
        if (m_kitLabel) m_kitLabel->SetValue(VFoundation::VString());
        UpdateHostName(SString());
        // Read before any message goes out, so that the last message of this branch can select the
        // same engine again.
        const int engine = m_torva->GetCurrentEngineIndex();
        if (UndoManager* undo = m_torva->GetUndoManager()) undo->DoClear();
        // Without a port the fresh engines are skipped, but the steps after this block still run.
        if (IEditorDelegate::Port* port = m_torva->GetMessagePort())
        {
            for (int e = 0; e < kEngines; ++e)
            {
                VObjectRef<VMessaging::Message> message = port->GetAllocatableMessage(InstrumentMessage::TheClass());
                // If no message can be had for one engine, that engine is passed over and the loop
                // goes on to the next.
                if (!message) continue;
                VObjectRef<Engine> fresh(new Engine(static_cast<unsigned>(e), m_torva, m_torva->GetSongInfo()));
                message->SetMessageType(MessageType::e_pasteEngine);
                // The order matters: the six indices are cleared first and the engine number is
                // put in slot 0 afterwards. For engine 3 the result is {3, -1, -1, -1, -1, -1};
                // the other way round the number would be wiped.
                for (unsigned i = 0; i < 6; ++i) message->SetMessageIndex(i, -1);
                message->SetMessageIndex(0, e);
                // The message holds the engine's only reference from here on.
                message->SetMessageValue(0, VValue(fresh.get()));
                // Released after the message has taken its reference and before the post. Once
                // posted, the engine belongs to the receiving side, and no reference remains here
                // that could be dropped at the same time.
                fresh = VObjectRef<Engine>();
                port->PostMessageToSynth(message);
            }
        }
        // These follow the engine messages, and the selection comes last, after the reset that
        // might otherwise override it.
        SendToSynth(MessageType::e_panic);
        SendToSynth(MessageType::e_resetTorva);
        PostGlobal(MessageType::e_toggleMetronome, VValue(false));
        PostGlobal(MessageType::e_toggleQuantize, VValue(false));
        const SValue zero(0);
        m_torva->SendMessageToSynth(MessageType::e_selectEngine, engine, -1, -1, -1, -1, -1, zero, zero, zero);
    }
    // Reached from both branches, so a reset through the default preset is counted too. A declined
    // question never gets here.
    AnalyticsHelper::SubmitHit("ui.reset-torva", "-", -1);
}

void HeaderBar::SaveDefaultPreset()
{
    if (!m_torva) return;
    // The question is asked only when a file would be overwritten; a first save goes straight to
    // the writer.
    if (DefaultPresetExists())
        AskThen(this, kOverwriteDefaultQuestion, [this] { WriteDefaultPreset(); });
    else
        WriteDefaultPreset();
}

void HeaderBar::WriteDefaultPreset()
{
    if (!m_torva) return;
    {
        // Must stand before the write on the next line, or it would remember the forced true. With
        // the option stored as false, it is true while the preset is written and false again when
        // this block ends.
        const RestoredOption samples(OptionKeys::kOptionKeySaveSamplesWithChunks);
        // Forces the samples into the default preset, whatever the user has chosen for ordinary
        // presets.
        Options::WriteBoolean(SString(OptionKeys::kOptionKeySaveSamplesWithChunks), true);
        const SString path = Paths::GetDefaultPresetPath();
        // A writer set in m_defaultPresetWriter takes the place of the normal serialisation. It
        // gets the same path and must report success in the same way, since a false raises the
        // alert.
        const bool saved = m_defaultPresetWriter ? m_defaultPresetWriter(path) : m_torva->SerializeCurrentState(path);
        if (!saved) VCtrl::FileDialog::AlertBox(this, kSaveFailedAlert);
    }
    AnalyticsHelper::SubmitHit("data.save-as-default-preset", "-", -1);
}

void HeaderBar::ClearDefaultPreset()
{
    // Without a file there is nothing to ask about, so no question appears.
    if (!DefaultPresetExists()) return;
    AskThen(this, kClearDefaultQuestion, [this] { TrashDefaultPreset(); });
}

void HeaderBar::TrashDefaultPreset()
{
    // Into the trash, never deleted for good.
    if (!DefaultPresetExists()) return;
    // The true asks for the trash. If the removal fails, the method leaves here and no hit is
    // sent.
    if (!VFoundation::VFileManager::RemoveFileAtPath(Paths::GetDefaultPresetPath(), true)) return;
    AnalyticsHelper::SubmitHit("data.clear-default-preset", "-", -1);
}

void HeaderBar::FindMissingFiles()
{
    ShowFileFindPanel();
    AnalyticsHelper::SubmitHit("ui.find-missing-files", "-", -1);
}

void HeaderBar::ExportAsAudio()
{
    // The bar does not export anything itself: it hands the request to the editor as a message.
    PostToEditorAndDrain(MessageType::e_updateExportAsAudio);
}

// Posts a message without values to the editor and has the editor's messages processed straight
// away, so the request need not wait for the next regular pass. Without a port it does nothing.
void HeaderBar::PostToEditorAndDrain(uint32_t type)
{
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (!port) return;
    port->PostGlobalMessageToEditor(type, {});
    port->ProcessEditorMessages();
}

// --- the help menu's rows

bool HeaderBar::OpenWebPage(const char* key, const char* hit)
{
    // Read on each click, so a changed address takes effect without touching the menu or the page
    // table.
    const SString address = Options::ReadString(SString(key), SString());
    // OpenURL takes only an absolute http or https address.
    if (!VInternet::VURL::OpenURL(address)) return false;
    // Counts pages that were opened; a refused address has already returned false.
    AnalyticsHelper::SubmitHit(hit, "-", -1);
    return true;
}

// The editor does both for its key commands too: one way for each.
void HeaderBar::ResetUISize()
{
    PostToEditorAndDrain(MessageType::e_resetUISizeToDefault);
}

void HeaderBar::ResetUIScale()
{
    PostToEditorAndDrain(MessageType::e_resetUIScaleToDefault);
}

// --- the MIDI console

void HeaderBar::MakeMIDIConsole()
{
    // The size matches the panel bounds given to Init below, so both have to be changed together.
    // If the window cannot be made the member stays empty, and the next ShowMIDIConsole tries
    // again.
    m_midiConsoleWindow = MakeFixedWindow(kMIDIConsoleTitle, 400, 400);
    if (!m_midiConsoleWindow) return;
    m_midiConsolePanel = VCtrl::CtrlPanel::NewTyped();
    SString skin = Paths::GetResourcePath();
    if (!skin.IsEmpty())
    {
        skin.AppendPathComponent(SString(kMIDIConsoleSkinName));
        // The skin is loaded before Init, and the controls are connected by name after it. Without
        // a resource path there is no skin, which is why the connected pointers are tested before
        // use.
        m_midiConsolePanel->InitializeSkinFromXMLDefinitionFileNamed(skin, true, true, false, false);
    }
    m_midiConsolePanel->Init(0, {0, 0, 400, 400}, m_midiConsoleWindow->GetRootControl());
    VCtrl::CtrlPanel& panel = *m_midiConsolePanel;
    panel.Connect(&m_midiConsoleOutput, SString("OutputView"), 0, nullptr);
    // A local is enough for this button: once its handler is connected, nothing refers to it
    // again.
    CtrlButton* clear = nullptr;
    panel.Connect(&clear, SString("Clear"),
                  [this](const CtrlEvent&) {
                      if (m_midiConsoleOutput) m_midiConsoleOutput->ClearList();
                  },
                  0);
    panel.Connect(&m_midiConsoleNotes, SString("Notes"), 0, nullptr);
    panel.Connect(&m_midiConsoleCCs, SString("CCs"), 0, nullptr);
    panel.Connect(&m_midiConsoleOther, SString("Other"), 0, nullptr);
    // Notes and controllers start switched on and the other messages off. This is set when the
    // console is made, so showing it again keeps the user's choice.
    if (m_midiConsoleNotes) m_midiConsoleNotes->SetValue(true);
    if (m_midiConsoleCCs) m_midiConsoleCCs->SetValue(true);
    if (m_midiConsoleOther) m_midiConsoleOther->SetValue(false);
    if (m_midiConsoleOutput)
    {
        // With a fixed-width font, the characters of successive lines stand under one another.
        m_midiConsoleOutput->SetStyleAttribute(
            VCtrl::CtrlStyle::font,
            VFoundation::MakeRef<VCtrl::VFont>(SString(VCtrl::VFont::kDefaultFixedWidthFontName), 12, false));
        // Clear of the border.
        m_midiConsoleOutput->SetStyleAttribute(VCtrl::CtrlStyle::realTextOffset, 6.0f);
    }
}

void HeaderBar::ShowMIDIConsole()
{
    // Made on first use and kept, so later calls show the same window.
    if (!m_midiConsoleWindow) MakeMIDIConsole();
    // Requested on every showing, because ConsoleStep withdraws the request once it finds the
    // window hidden. If the window could not be made, the next ConsoleStep withdraws it as well.
    if (m_torva) m_torva->SetMIDIMonitorRequest(true);
    if (m_midiConsoleWindow) m_midiConsoleWindow->ShowVWindow();
    AnalyticsHelper::SubmitHit("ui.show-midi-console", "-", -1);
}

// Maps 0, 1 and 2 to notes, controllers and other. The result can be null for a valid number too,
// when the control was not connected, so callers have to test it.
CtrlButton* HeaderBar::GetMIDIConsoleFilter(int which) const
{
    switch (which)
    {
    case 0: return m_midiConsoleNotes;
    case 1: return m_midiConsoleCCs;
    case 2: return m_midiConsoleOther;
    default: return nullptr;
    }
}

void HeaderBar::ConsoleStep()
{
    // Does one of two things: with the console visible it hands over the collected lines,
    // otherwise it tells the instrument to stop monitoring. Closing the window therefore needs no
    // handler of its own for this.
    if (m_midiConsoleOutput && m_midiConsoleWindow && m_midiConsoleWindow->IsWindowVisible())
    {
        m_midiConsoleOutput->PushStrings(m_consoleLines, kMIDIConsoleLines);
        // Jumps to the top only when new lines have come, so a quiet step leaves the user's scroll
        // position alone.
        if (!m_consoleLines.empty()) m_midiConsoleOutput->SetTopItem(0);
        // Emptied after the push, or the same lines would be added again at the next step.
        m_consoleLines.clear();
    }
    else if (m_torva)
        m_torva->SetMIDIMonitorRequest(false);
}

// --- the developer consoles

void HeaderBar::ShowDeveloperConsole()
{
    // Each call opens a new window; the member keeps the latest one.
    VObjectRef<VCtrl::ZIRRuntimeWindow> window = VCtrl::ZIRRuntimeWindow::ShowNewZIRRuntimeWindow();
    if (!window) return;
    // The older window may live on with another holder: it lets go of the root.
    if (m_developerConsole)
        if (VCtrl::CtrlZIRRuntimePanel* old = m_developerConsole->GetRuntimePanel()) old->SetRootToTrack(nullptr);
    // Stored before the panel is looked at, so that ReleaseDeveloperWindows can let go of the
    // window even when it has no runtime panel.
    m_developerConsole = window;
    VCtrl::CtrlZIRRuntimePanel* panel = window->GetRuntimePanel();
    if (!panel) return;
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    // The messages page is added only if the port is logging at this moment. When logging starts
    // later, the console has to be opened again to get it.
    if (port && port->Logger().IsLogging())
    {
        VObjectRef<VCtrl::CtrlZIRRuntimeMessagePanel> messages = VCtrl::CtrlZIRRuntimeMessagePanel::NewTyped();
        // The panel is given the address of the port's own logger, so the logger has to outlive
        // the panel's use of it.
        messages->SetMessageLogger(&port->Logger());
        panel->AddCustomPanel(messages.get(), SString("Messages"));
    }
    VCtrl::CtrlRoot* root = GetRoot();
    if (Option(OptionKeys::kOptionKeyShowFrameMeters, true))
    {
        VObjectRef<VCtrl::CtrlZIRDisplaySpeedPanel> speed = VCtrl::CtrlZIRDisplaySpeedPanel::NewTyped();
        // The page shows timings, so the bar's root is told to measure them. Without a root the
        // page is still added, but nothing is switched on.
        if (root) root->ShouldTimeATCAndDraw(true);
        panel->AddCustomPanel(speed.get(), SString("Display Speed"));
    }
    panel->SetRootToTrack(root);
    // This is the console window's own root, not the one being tracked; it is redrawn to show the
    // pages just added.
    if (VCtrl::CtrlRoot* own = window->GetRootControl()) own->Invalidate();
}

void HeaderBar::ShowColourConsole()
{
    // Unlike the developer console, this window is made once and shown again. A failed attempt
    // leaves the member empty, so the next call retries.
    if (!m_colourConsoleWindow)
    {
        m_colourConsoleWindow = MakeFixedWindow(kColourConsoleTitle, 800, 400);
        if (!m_colourConsoleWindow) return;
        m_colourConsolePanel = ColoursPanel::NewTyped();
        m_colourConsolePanel->Init(0, {0, 0, 800, 400}, m_colourConsoleWindow->GetRootControl());
        // Every edge follows the window.
        m_colourConsolePanel->SetBoundsResizeMode(3);
        // The panel now refers to the bar's root, so the link has to be cut before that root goes
        // away; ReleaseDeveloperWindows does this.
        m_colourConsolePanel->SetStyledRoot(GetRoot());
    }
    m_colourConsoleWindow->ShowVWindow();
}

void HeaderBar::ReleaseDeveloperWindows()
{
    // The tracked root is cleared before the reference is dropped, because the window can outlive
    // this holder and would keep pointing at the bar's root.
    if (m_developerConsole)
        if (VCtrl::CtrlZIRRuntimePanel* panel = m_developerConsole->GetRuntimePanel()) panel->SetRootToTrack(nullptr);
    m_developerConsole = nullptr;
    // The link to the root is cut while the panel is still held, before its window is destroyed.
    if (m_colourConsolePanel) m_colourConsolePanel->SetStyledRoot(nullptr);
    if (m_colourConsoleWindow) m_colourConsoleWindow->DestroyVWindow();
    // With the members empty, a second call does nothing and ShowColourConsole would build a new
    // window.
    m_colourConsoleWindow = nullptr;
    m_colourConsolePanel = nullptr;
}
