// The preferences dialog on the real instrument in the real editor's root,
// headless, with the settings in the test's own config home and every
// question and folder choice answered by scripted dialogs: what Show reads,
// Cancel storing nothing, Confirm storing the final values with the posts
// the audio side applies, the undo-stage rules, the scale applied at once
// with the way back, the style sheet, the documents folder, and its picture.
#include "OptionsPanel.h"

#include "AnalyticsHitRecorder.h"
#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlOptionMenu.h"
#include "CtrlOptionMenuItem.h"
#include "CtrlPopupButton.h"
#include "CtrlTextBox.h"
#include "CtrlValueStepper.h"
#include "Editor.h"
#include "GoldenImage.h"
#include "HeaderBar.h"
#include "MessageType.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Paths.h"
#include "PatternEditorBackingPanel.h"
#include "PlatformPreferences.h"
#include "RootControl.h"
#include "RootDriver.h"
#include "RootPicture.h"
#include "StepperLegibility.h"
#include "ScriptedDialogs.h"
#include "SkinLint.h"
#include "Styles.h"
#include "TorvaTestSupport.h"
#include "VMidiFile.h"
#include "VoiceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TorvaTest::TestBundle;
using VCtrl::CtrlEvent;
using VCtrl::FileDialog;
using VCtrl::ScriptedDialogs;
using VCtrl::TestSupport::RootDriver;
using VFoundation::SString;
using VFoundation::VObjectRef;
using Message = VMessaging::TMessage<6, 3>;
namespace MT = MessageType;

// The time the tests run on, in nanoseconds. SetUp starts it at one second and only After moves
// it, so a wait of two seconds costs no real time and cannot run out by itself on a slow machine.
int64_t g_nanoseconds = 0;
int64_t DrivenClock()
{
    return g_nanoseconds;
}

// Every message of one side, with its values.
class Heard : public VMessaging::IMessageHandler
{
public:
    // What is kept of one message: its type and its boolean values in message order. Values of
    // another type are skipped without a gap, so an index into values counts booleans only, and a
    // message without booleans has an empty list.
    struct Entry
    {
        uint32_t type;
        std::vector<bool> values;
    };
    void HandleMessage(VMessaging::Message* message) override
    {
        Entry entry{message->GetMessageType(), {}};
        for (unsigned i = 0; i < message->GetNumberOfMessageValues(); ++i)
            if (message->GetMessageValue(i).GetValueType() == VFoundation::SValue::kValueBool)
                entry.values.push_back(message->GetMessageValue(i).ValueAsBool());
        seen.push_back(entry);
    }
    // Picks the entries of one type in the order they arrived. They are copies, so a result taken
    // before Settle stays usable after Settle has emptied the recorder.
    std::vector<Entry> Of(uint32_t type) const
    {
        std::vector<Entry> found;
        std::copy_if(seen.begin(), seen.end(), std::back_inserter(found),
                     [type](const Entry& e) { return e.type == type; });
        return found;
    }
    // Grows with each message until Settle empties it. Apply leaves it alone, so counts add up
    // over several Apply calls in one test.
    std::vector<Entry> seen;
};

std::string SettingsPath()
{
    return VFoundation::Platform::PreferenceFilePath(VFoundation::Platform::PreferenceScope::kCurrentUser,
                                                     "com.Vendrasil.Torva2");
}

// The whole settings file as bytes, for comparing before and after: a change to any key shows, not
// just to the one under test. A file that does not exist reads as an empty text.
std::string SettingsFile()
{
    std::ifstream in(SettingsPath(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// An absent key gives a marker text that none of the expected values equals, so a value that was
// never written fails the comparison instead of passing as its default.
std::string Read(const char* key)
{
    return Options::ReadString(SString(key), SString("<none>")).StdString();
}

// Gives each test its own bundle, settings file, instrument and open editor, with a message
// recorder on either side of the port. The dialog itself is not there yet: it comes with the first
// Show, and the helpers that look up controls need that call before them.
class Preferences : public TorvaTest::InstrumentTest
{
public:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        // Time is set and the clock installed before the instrument and its editor exist, so no
        // timer of theirs can start on real time and then be compared with driven time.
        g_nanoseconds = 1'000'000'000;
        VCtrl::GuiCallback::SetClock(&DrivenClock);
        // Removed here as well as in TearDown, so a run that stopped halfway leaves nothing behind
        // for the bundle built next.
        fs::remove_all(TestTools::TempPath("Plug-Ins/Torva2.vst/Contents/Resources/Resources"));
        m_bundle.emplace(TestBundle::BuiltResources{});
        for (const char* sound : {"Default", "Woodblock"}) m_bundle->MakeClicks(sound);
        // A plain file beside the two sound folders. The metronome popup must not list it, which
        // the test of the choices checks.
        std::ofstream(m_bundle->Metronomes() + "/Read Me.txt") << "not a sound\n";
        m_documents = TestTools::TempPath("Documents/Torva2");
        fs::create_directories(m_documents);
        // Written before the instrument is made, so whatever it reads while starting comes from
        // this test's settings and not from those of the test before.
        ForgetSettings();
        m_torva = MakeInstrument();
        // The editor has to be open before the pointers below are fetched, since the root and the
        // header bar are taken from it.
        m_host.Dispatch(effEditOpen, 0, 0, &m_window);
        m_host.Start(44100.0f, 512);
        m_editor = m_torva->GetEditor();
        m_root = m_editor->GetRoot();
        m_header = m_editor->GetHeaderBar();
        ASSERT_NE(m_header, nullptr);
        m_port = m_torva->GetMessagePort();
        // One recorder in each handler list of the same port, so a test can tell which side a post
        // went to and can also check that the other side got none.
        m_port->RegisterHandler(Message::TheClass(), &m_synthSide, m_port->SynthHandlers());
        m_port->RegisterHandler(Message::TheClass(), &m_editorSide, m_port->EditorHandlers());
        m_drive.emplace(*m_root);
        // Drains and discards what starting up has posted. Tests that expect an empty recorder
        // rely on this.
        Settle();
    }
    void TearDown() override
    {
        // The driver was built on the root, so it goes first, while the root still exists.
        m_drive.reset();
        // Takes a dialog that a test left showing off the overlay while the editor is still there
        // to do it. The instrument is checked first because SetUp may have stopped before making
        // it.
        if (m_torva)
            if (SynthEditorBase* editor = m_torva->GetSynthEditorBase()) editor->RemoveDialogControl();
        // The recorders are members of this fixture and the lists point at them, so they are taken
        // out before the editor closes and the instrument goes; otherwise a late message could
        // reach a recorder whose test is over. Find may give no list, hence the check.
        for (auto* list : {m_port->SynthHandlers().Find(Message::TheClass()),
                           m_port->EditorHandlers().Find(Message::TheClass())})
            if (list)
            {
                std::erase(*list, static_cast<VMessaging::IMessageHandler*>(&m_synthSide));
                std::erase(*list, static_cast<VMessaging::IMessageHandler*>(&m_editorSide));
            }
        // The named colours and the key naming are the process's.
        Options::WriteString(SString(OptionKeys::kOptionKeyStyleSheetName), Styles::GetDefaultStyleSheetName());
        Styles::InitializeStyles(Styles::GetDefaultStyleSheetPath());
        VMusic::VMIDIConvert::SetKeyNamingMode(VMusic::kMIDIKeyNamingMiddleCIsC3);
        m_host.Dispatch(effEditClose);
        InstrumentTest::TearDown();
        // The bundle outlives the instrument that was running from it: first the base class takes
        // the instrument down, then the files go.
        m_bundle.reset();
        fs::remove_all(TestTools::TempPath("Plug-Ins/Torva2.vst/Contents/Resources/Resources"));
        // Real time comes back last, after the parts that may still ask for the time while
        // closing.
        VCtrl::GuiCallback::SetClock(nullptr);
    }
    // A settings file holding only our documents folder: every other key
    // absent, so read with its default.
    void ForgetSettings()
    {
        // Removing a file that is not there is no error, so this also works on the first call. The
        // write that follows creates the file anew with the single key.
        fs::remove(SettingsPath());
        ASSERT_TRUE(Options::WriteString(SString(OptionKeys::kOptionKeyGlobalLocalPath), SString(m_documents.c_str())));
    }
    // The audio side's block, then the editor's drain; both recorders empty.
    void Settle()
    {
        // The block runs before the tick so that a message the audio side posts to the editor
        // during the block is already drained by the tick, and not left to surface in the test's
        // own checks.
        m_host.ProcessReplacing(512);
        m_torva->RunEditorTick();
        m_synthSide.seen.clear();
        m_editorSide.seen.clear();
    }
    // The same two passes as Settle, but the recorders keep what they heard, so this is the call
    // to make between an action and the checks on its posts.
    void Apply()
    {
        m_host.ProcessReplacing(512);
        m_torva->RunEditorTick();
    }
    // Through the header bar, as the menu row and the key command do; the
    // slide runs to its end.
    OptionsPanel& Show()
    {
        m_header->ShowOptionsPanel();
        m_drive->Pump(20);
        // Forgets earlier alerts and questions, so Alerts and Questions count from this showing
        // on. Answers for a test's questions are therefore queued after Show.
        m_dialogs.ClearCalls();
        return *m_header->GetOptionsPanel();
    }
    OptionsPanel& Panel() const { return *m_header->GetOptionsPanel(); }
    // Finds a control of the dialog by its skin name. A missing name and a control of another type
    // both end as a null cast and throw, which the test framework reports as a failure of the
    // running test instead of a crash on a null reference.
    template <class T>
    T& Get(const char* name) const
    {
        T* control = dynamic_cast<T*>(Panel().GetChildWithName(SString(name), true));
        if (!control) throw std::runtime_error(std::string("no control ") + name);
        return *control;
    }
    VCtrl::CtrlButton& Button(const char* name) const { return Get<VCtrl::CtrlButton>(name); }
    VCtrl::CtrlPopupButton& Popup(const char* name) const { return Get<VCtrl::CtrlPopupButton>(name); }
    VCtrl::CtrlValueStepper& Stepper() const { return Get<VCtrl::CtrlValueStepper>("UndoStages"); }
    VCtrl::CtrlTextBox& PathBox() const { return Get<VCtrl::CtrlTextBox>("DocumentsPath"); }
    VCtrl::CtrlButtonGroup& MIDIGroup() const { return Get<VCtrl::CtrlButtonGroup>("MIDIModeGroup"); }
    void Click(const char* name) { m_drive->ClickOn(Button(name)); }
    // Opens the popup with a click and picks the row as the musician does.
    void Choose(const char* popup, const std::string& title)
    {
        m_drive->ClickOn(Popup(popup));
        // The popup opens the root's option menu, so the rows are picked there and not on the
        // button. The title must match exactly, spaces included: "150 %" and not "150%".
        VObjectRef<VCtrl::CtrlOptionMenu> menu = m_root->GetOptionMenu(false, false, false, {});
        ASSERT_TRUE(menu);
        for (size_t i = 0; i < menu->Count(); ++i)
            if (menu->GetItem(i)->StringValue().StdString() == title)
            {
                menu->GetItem(i)->FireEvent();
                menu->Disappear();
                return;
            }
        // The menu is closed on a miss too, so that it does not stay open over the dialog. FAIL
        // returns from this helper only; the calling test goes on with the choice not made.
        menu->Disappear();
        FAIL() << "no row " << title << " in " << popup;
    }
    // Finds the button by its ID and not by its place in the group, because the group reports the
    // ID of the chosen child as its value: clicking the button with ID 2 makes the group's value
    // 2.
    void ChooseMIDIMode(int id)
    {
        for (const auto& button : MIDIGroup().GetButtons())
            if (button->ID() == id)
            {
                m_drive->ClickOn(*button);
                return;
            }
        FAIL() << "no MIDI button " << id;
    }
    // Typed and committed, as the shared edit box commits.
    void TypeUndoStages(const char* text)
    {
        // Handed over as text so that the stepper's own rounding and range apply before the dialog
        // hears of it: "37.6" becomes 38 and "999" becomes 250.
        Stepper().SetValue(VFoundation::VString(SString(text)));
        Stepper().NotifyListeners(CtrlEvent::eValueChanged);
    }
    // Sets the text and then raises the change event, which is what makes the dialog look at the
    // path. The dialog may put another text into the box in reply, as it does for a folder that
    // does not exist.
    void TypePath(const std::string& text)
    {
        PathBox().SetText(SString(text.c_str()));
        PathBox().NotifyListeners(CtrlEvent::eValueChanged);
    }
    // The texts of the notices since the last Show, oldest first. A notice that came twice is
    // listed twice, which is how the tests count them.
    std::vector<std::string> Alerts() const
    {
        std::vector<std::string> texts;
        for (const auto& call : m_dialogs.Calls(ScriptedDialogs::Kind::Alert)) texts.push_back(call.text);
        return texts;
    }
    std::vector<std::string> Questions() const
    {
        std::vector<std::string> texts;
        for (const auto& call : m_dialogs.Calls(ScriptedDialogs::Kind::Question)) texts.push_back(call.text);
        return texts;
    }
    // The user-interface tick after the clock moved on.
    void After(double seconds)
    {
        g_nanoseconds += static_cast<int64_t>(seconds * 1e9);
        // The timers are given a single pass however far the clock has jumped, so After(5.0) is
        // one late tick and not five seconds' worth of ticks.
        VCtrl::CStaticTimer::Get()->ProcessCallbackList();
    }
    // The window sizes asked of the host since its calls were last cleared, in order, with the
    // width taken from the index and the height from the value. Callers that use back() need at
    // least one such request before them.
    std::vector<std::pair<int, int>> WindowSizes() const
    {
        std::vector<std::pair<int, int>> sizes;
        for (int i = 0; i < m_host.CallCount(); ++i)
            if (m_host.CallAt(i).opcode == audioMasterSizeWindow)
                sizes.emplace_back(m_host.CallAt(i).index, static_cast<int>(m_host.CallAt(i).value));
        return sizes;
    }
    // Reads "No item" when the stored scale is not one of the popup's, for instance 130.
    std::string ScaleTitle() const { return Popup("UIScaling").GetTitleOfSelectedItem().StdString(); }

    // Answers questions and folder choices from a queue. With nothing queued a question counts as
    // No and a folder choice as cancelled, and several tests depend on that instead of queueing an
    // answer.
    ScriptedDialogs m_dialogs;
    // Optional so that it can be built in SetUp, after the leftovers are removed, and dropped in
    // TearDown at the right moment, after the instrument.
    std::optional<TestBundle> m_bundle;
    std::string m_documents;
    Torva* m_torva = nullptr;
    Editor* m_editor = nullptr;
    RootControl* m_root = nullptr;
    HeaderBar* m_header = nullptr;
    IEditorDelegate::Port* m_port = nullptr;
    Heard m_synthSide;
    Heard m_editorSide;
    std::optional<RootDriver> m_drive;
    // Only its address is used, as the parent window handed to the editor when it opens.
    int m_window = 0;
};

// Checks the skin file in the source tree against the names and types the dialog looks up. The
// list is kept by hand: a control added to the dialog needs a row here and a new count below.
TEST_F(Preferences, TheSkinHasEveryControlTheDialogConnects)
{
    const SkinLint::Entry entry{"Products/Torva/Resources/OptionsPanel.skin",
                                {{"ConfirmButton", "CtrlButton"},
                                 {"CancelButton", "CtrlButton"},
                                 {"RemMod", "CtrlPopupButton"},
                                 {"QuantizeREXButton", "CtrlButton"},
                                 {"PreFadeButton", "CtrlButton"},
                                 {"MultiButton", "CtrlButton"},
                                 {"KeyboardButton", "CtrlButton"},
                                 {"ExtendedKeyboardButton", "CtrlButton"},
                                 {"ForceModeButton", "CtrlButton"},
                                 {"AutoAssign", "CtrlButton"},
                                 {"ResetLayersButton", "CtrlButton"},
                                 {"ActiveSensingButton", "CtrlButton"},
                                 {"YAxisPadVelocityButton", "CtrlButton"},
                                 {"RetardButton", "CtrlButton"},
                                 {"RestoreOutputsButton", "CtrlButton"},
                                 {"UIScaling", "CtrlPopupButton"},
                                 {"UIStyle", "CtrlPopupButton"},
                                 {"UndoStages", "CtrlValueStepper"},
                                 {"MIDIModeGroup", "CtrlButtonGroup"},
                                 {"MetroType", "CtrlPopupButton"},
                                 {"ShadingMode", "CtrlPopupButton"},
                                 {"ResetPathButton", "CtrlButton"},
                                 {"BrowseButton", "CtrlButton"},
                                 {"DocumentsPath", "CtrlTextBox"}}};
    // Catches a row lost from the list, which would otherwise only make the check weaker without
    // failing.
    EXPECT_EQ(entry.connections.size(), 24u);
    for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
}

TEST_F(Preferences, TheChoicesComeFromTheBundleTheTablesAndTheSupportedScales)
{
    Show();
    const auto titles = [](const VCtrl::CtrlPopupButton& popup) {
        std::vector<std::string> out;
        for (size_t i = 0; i < popup.GetItemCount(); ++i) out.push_back(popup.GetItemTitle(i).StdString());
        return out;
    };
    EXPECT_EQ(titles(Popup("MetroType")), (std::vector<std::string>{"Default", "Woodblock"})) << "folders only";
    EXPECT_EQ(titles(Popup("ShadingMode")), (std::vector<std::string>{"Fixed", "Adaptive", "Cyclic", "Off"}));
    EXPECT_EQ(titles(Popup("RemMod")),
              (std::vector<std::string>{"Prompt", "Always Clear", "Never Clear", "Clear On Modifier"}));
    // The complete list of scales offered. 130 is not among them, which the case of unknown names
    // in the next test makes use of.
    EXPECT_EQ(titles(Popup("UIScaling")), (std::vector<std::string>{"100 %", "110 %", "120 %", "125 %", "135 %",
                                                                    "150 %", "175 %", "200 %", "225 %", "250 %",
                                                                    "300 %"}));
    EXPECT_EQ(titles(Popup("UIStyle")), (std::vector<std::string>{"Torva2"}));
    EXPECT_FLOAT_EQ(Stepper().GetValueBox().GetMin(), 1.0f);
    EXPECT_FLOAT_EQ(Stepper().GetValueBox().GetMax(), 250.0f);
    // The value lies between two stages on purpose: 37.6 has to be shown as 38, neither cut to 37
    // nor kept with its fraction.
    TypeUndoStages("37.6");
    EXPECT_EQ(Stepper().GetValueBox().GetText().StdString(), "38") << "whole stages";
    // Without the child IDs the group's value would not be the stored numbering, and both reading
    // the setting and ChooseMIDIMode would pick by another number.
    EXPECT_TRUE(MIDIGroup().GetUseChildIDs());
}

// Each control as Show reads it: nothing stored, values set, and stored
// names no item has.
TEST_F(Preferences, ShowReadsEveryKeyWithItsDefault)
{
    // One starting state of the settings and what the dialog must show for it. The popup fields
    // hold the titles on screen, not the stored words: "NeverClear" in the file is "Never Clear"
    // in the popup. An empty list of toggles means the buttons are not checked.
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> stored;
        std::vector<std::pair<const char*, bool>> toggles;
        std::string remMod, shading, metronome, scale, style;
        int midi, undo;
    };
    namespace K = OptionKeys;
    // The second case moves every toggle away from its default, so a button connected to the wrong
    // key or reading a fixed value shows up. In the third, unknown words leave a popup without a
    // selection, but a missing style sheet falls back to "Torva2" and 0 undo stages are read as 1.
    const Case cases[] = {
        {"defaults",
         {},
         {{"QuantizeREXButton", false}, {"PreFadeButton", false}, {"MultiButton", false}, {"KeyboardButton", true},
          {"ExtendedKeyboardButton", false}, {"ForceModeButton", false}, {"AutoAssign", true},
          {"ResetLayersButton", false}, {"ActiveSensingButton", false}, {"YAxisPadVelocityButton", false},
          {"RestoreOutputsButton", true}, {"RetardButton", false}},
         "Prompt", "Fixed", "Default", "100 %", "Torva2", 1, 20},
        {"set",
         {{K::kOptionKeyAllocatorQuantizeREX, "True"}, {K::kOptionKeyAuxesArePreFade, "True"},
          {K::kOptionKeyPatternEditorRightClickMenu, "True"}, {K::kOptionKeyRespondToKeyboard, "False"},
          {K::kOptionKeyRespondToExtendedKeyboard, "True"}, {K::kOptionKeyForcedLayersFallThrough, "True"},
          {K::kOptionKeyPatternAutoAssignMIDICC, "False"}, {K::kOptionKeyAllocatorResetLayerOnLoad, "True"},
          {K::kOptionKeySendActiveSensing, "True"}, {K::kOptionKeyPadVelocityMode, "True"},
          {K::kOptionKeyAllocatorRestoreOutputsOnLoad, "False"}, {K::kOptionKeySequencerRetardation, "True"},
          {K::kOptionKeyRemoveModulatorBehaviour, "NeverClear"}, {K::kOptionKeyPatternEditorShadingMode, "Cyclic"},
          {K::kOptionKeyMetronomeSounds, "Woodblock"}, {K::kOptionKeyMIDINumbering, "2"},
          {K::kOptionKeyMaxUndoSteps, "64"}, {K::kOptionKeyEditorScaling, "125"}},
         {{"QuantizeREXButton", true}, {"PreFadeButton", true}, {"MultiButton", true}, {"KeyboardButton", false},
          {"ExtendedKeyboardButton", true}, {"ForceModeButton", true}, {"AutoAssign", false},
          {"ResetLayersButton", true}, {"ActiveSensingButton", true}, {"YAxisPadVelocityButton", true},
          {"RestoreOutputsButton", false}, {"RetardButton", true}},
         "Never Clear", "Cyclic", "Woodblock", "125 %", "Torva2", 2, 64},
        {"names no item has",
         {{K::kOptionKeyRemoveModulatorBehaviour, "Sometimes"}, {K::kOptionKeyPatternEditorShadingMode, "Plaid"},
          {K::kOptionKeyMetronomeSounds, "Cowbell"}, {K::kOptionKeyMaxUndoSteps, "0"},
          {K::kOptionKeyEditorScaling, "130"}, {K::kOptionKeyStyleSheetName, "Missing"}},
         {},
         "No item", "No item", "No item", "No item", "Torva2", 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Stored before Show, because the dialog takes its values from the settings when it is
        // shown.
        for (const auto& [key, value] : c.stored) Options::WriteString(SString(key), SString(value));
        // Cleared per case, so the single hit expected below belongs to this showing.
        TorvaTest::ClearRecordedHits();
        OptionsPanel& panel = Show();
        for (const auto& [name, on] : c.toggles) EXPECT_EQ(Button(name).BoolValue(), on) << name;
        EXPECT_EQ(Popup("RemMod").GetTitleOfSelectedItem().StdString(), c.remMod);
        EXPECT_EQ(Popup("ShadingMode").GetTitleOfSelectedItem().StdString(), c.shading);
        EXPECT_EQ(Popup("MetroType").GetTitleOfSelectedItem().StdString(), c.metronome);
        EXPECT_EQ(ScaleTitle(), c.scale);
        EXPECT_EQ(Popup("UIStyle").GetTitleOfSelectedItem().StdString(), c.style);
        EXPECT_EQ(MIDIGroup().IntValue(), c.midi);
        EXPECT_EQ(Stepper().IntValue(), c.undo);
        // The dialog keeps its own number of stages beside the stepper's; both must start from the
        // stored value, or an untouched stepper would look changed on Confirm.
        EXPECT_EQ(panel.GetUndoStages(), c.undo);
        EXPECT_EQ(PathBox().GetText().StdString(), m_documents);
        EXPECT_EQ(panel.GetPendingChangeCount(), 0u) << "reading queues nothing";

        EXPECT_EQ(panel.GetDisplayName().StdString(), "Preferences");
        EXPECT_EQ(panel.GetParent(), m_torva->GetSynthEditorBase()->GetDialogOverlay());
        EXPECT_EQ(panel.GetRect().y, 0);
        EXPECT_LE(panel.Width(), 1150) << "fits the smallest window";
        const auto hits = TorvaTest::RecordedHits();
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].category, "ui.open-preferences");
        EXPECT_EQ(hits[0].label, "-");
        EXPECT_EQ(hits[0].value, -1);
        // Takes the dialog off the overlay and drops the case's settings. Without the second step
        // the next case would inherit them: the numbering 2 of the "set" case would still be there
        // where the last case expects the default 1.
        m_torva->GetSynthEditorBase()->RemoveDialogControl();
        ForgetSettings();
    }
    // Unbound: nothing at all.
    TorvaTest::ClearRecordedHits();
    // Made directly and not by the header bar, so it has no editor behind it. Show must then
    // return before it attaches itself anywhere or records a hit.
    const VObjectRef<OptionsPanel> unbound = OptionsPanel::NewTyped();
    unbound->Show();
    EXPECT_EQ(unbound->GetParent(), nullptr);
    EXPECT_TRUE(TorvaTest::RecordedHits().empty());
}

// Every deferred control changed more than once: Cancel stores nothing and
// posts nothing; Confirm stores the final value and posts what the audio
// side and the editor side need, read back once they applied it.
TEST_F(Preferences, DeferredChangesRunOnlyOnConfirmWithTheirPosts)
{
    enum Posts
    {
        kOptions,     // both e_registryOptionsChanged
        kRetardation, // e_updateRetardation only
        kEditorOnly,  // e_registryOptionsChanged to the editor only
        kNone,
    };
    // One control with the changes made to it and the outcome. The number of changes is the number
    // of actions expected in the queue, while stored is the value after the last of them.
    struct Case
    {
        const char* name;
        const char* key;
        std::function<void(Preferences&)> change; // twice or more
        int changes;
        std::string stored;
        Posts posts;
        bool notice = false;
    };
    // Builds the change for a button. The name and the count are captured by value, since the
    // function made here runs long after this call has returned.
    const auto toggle = [](const char* button, int times) {
        return [button, times](Preferences& t) {
            for (int i = 0; i < times; ++i) t.Click(button);
        };
    };
    namespace K = OptionKeys;
    // An odd number of clicks ends on the opposite of the default: three on KeyboardButton, which
    // starts as True, store "False". AutoAssign gets two and ends where it began; its key was
    // absent before, so reading "True" shows that Confirm wrote it all the same.
    const Case cases[] = {
        {"QuantizeREXButton", K::kOptionKeyAllocatorQuantizeREX, toggle("QuantizeREXButton", 3), 3, "True", kOptions},
        {"PreFadeButton", K::kOptionKeyAuxesArePreFade, toggle("PreFadeButton", 3), 3, "True", kOptions},
        {"MultiButton", K::kOptionKeyPatternEditorRightClickMenu, toggle("MultiButton", 3), 3, "True", kOptions},
        {"KeyboardButton", K::kOptionKeyRespondToKeyboard, toggle("KeyboardButton", 3), 3, "False", kOptions},
        {"ExtendedKeyboardButton", K::kOptionKeyRespondToExtendedKeyboard, toggle("ExtendedKeyboardButton", 3), 3,
         "True", kOptions},
        {"ForceModeButton", K::kOptionKeyForcedLayersFallThrough, toggle("ForceModeButton", 3), 3, "True", kOptions},
        {"AutoAssign", K::kOptionKeyPatternAutoAssignMIDICC, toggle("AutoAssign", 2), 2, "True", kOptions},
        {"ResetLayersButton", K::kOptionKeyAllocatorResetLayerOnLoad, toggle("ResetLayersButton", 3), 3, "True",
         kOptions},
        {"ActiveSensingButton", K::kOptionKeySendActiveSensing, toggle("ActiveSensingButton", 3), 3, "True",
         kOptions},
        {"YAxisPadVelocityButton", K::kOptionKeyPadVelocityMode, toggle("YAxisPadVelocityButton", 3), 3, "True",
         kOptions},
        {"RestoreOutputsButton", K::kOptionKeyAllocatorRestoreOutputsOnLoad, toggle("RestoreOutputsButton", 3), 3,
         "False", kOptions},
        {"RetardButton", K::kOptionKeySequencerRetardation, toggle("RetardButton", 3), 3, "True", kRetardation},
        {"RemMod", K::kOptionKeyRemoveModulatorBehaviour,
         [](Preferences& t) {
             // The first choice must leave no trace: only the second may be found in the settings
             // after Confirm.
             t.Choose("RemMod", "Never Clear");
             t.Choose("RemMod", "Clear On Modifier");
         },
         2, "ClearOnModifier", kOptions},
        {"ShadingMode", K::kOptionKeyPatternEditorShadingMode,
         [](Preferences& t) {
             t.Choose("ShadingMode", "Off");
             t.Choose("ShadingMode", "Cyclic");
         },
         2, "Cyclic", kEditorOnly},
        {"MetroType", K::kOptionKeyMetronomeSounds,
         [](Preferences& t) {
             // Starts from Default, so each of the three choices differs from the one before and
             // queues an action of its own.
             t.Choose("MetroType", "Woodblock");
             t.Choose("MetroType", "Default");
             t.Choose("MetroType", "Woodblock");
         },
         3, "Woodblock", kNone, true},
        {"MIDIModeGroup", K::kOptionKeyMIDINumbering,
         [](Preferences& t) {
             // The default is 1, so 0 and then 2 are both real changes.
             t.ChooseMIDIMode(0);
             t.ChooseMIDIMode(2);
         },
         2, "2", kNone, true},
        {"UndoStages", K::kOptionKeyMaxUndoSteps,
         [](Preferences& t) {
             // Both values stay below the limit of the memory question, which has its own test, so
             // Confirm runs through here without asking.
             t.TypeUndoStages("30");
             t.TypeUndoStages("40");
         },
         2, "40", kNone, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from the defaults. The checks of the audio side further down need this,
        // as they expect a flag to be on only in the case that switches it on.
        ForgetSettings();
        // Taken before the Cancel round, so the difference of two checked after Confirm also
        // proves that Cancel set no shading mode.
        const int shadingSets = PatternEditorBackingPanel::GetSetShadingModeCount();

        // Cancel.
        Show();
        // Taken after Show, so that only what the changes themselves write can make a difference.
        const std::string before = SettingsFile();
        c.change(*this);
        EXPECT_EQ(Panel().GetPendingChangeCount(), static_cast<size_t>(c.changes)) << "one action per change";
        EXPECT_EQ(SettingsFile(), before) << "nothing before Confirm";
        Click("CancelButton");
        // Run although nothing should be waiting: a message posted by mistake would only reach the
        // recorders through these passes, and the empty checks below would mean nothing without
        // them.
        Apply();
        EXPECT_EQ(SettingsFile(), before) << "Cancel stores nothing";
        EXPECT_TRUE(m_synthSide.seen.empty());
        EXPECT_TRUE(m_editorSide.seen.empty());
        EXPECT_TRUE(Alerts().empty());
        m_drive->Pump(20);
        // Takes the cancelled dialog off before it is shown again, so the Confirm round starts
        // from a fresh reading of the settings and an empty queue.
        m_torva->GetSynthEditorBase()->RemoveDialogControl();

        // Confirm.
        Show();
        c.change(*this);
        // Leaves only the host calls made by Confirm and the passes after it for the count of
        // requests in the retardation case.
        m_host.ClearCalls();
        Click("ConfirmButton");
        Apply();
        EXPECT_EQ(Read(c.key), c.stored);
        const auto synthOptions = m_synthSide.Of(MT::e_registryOptionsChanged);
        const auto editorOptions = m_editorSide.Of(MT::e_registryOptionsChanged);
        const auto retardation = m_synthSide.Of(MT::e_updateRetardation);
        switch (c.posts)
        {
        case kOptions:
            // Three queued changes still give one post per side. The message to the audio side
            // carries the forced layers flag first and the active sensing flag second, both as
            // they now stand in the settings; the one to the editor carries no values.
            ASSERT_EQ(synthOptions.size(), 1u);
            EXPECT_EQ(synthOptions[0].values,
                      (std::vector<bool>{Read(K::kOptionKeyForcedLayersFallThrough) == "True",
                                         Read(K::kOptionKeySendActiveSensing) == "True"}));
            EXPECT_EQ(editorOptions.size(), 1u);
            EXPECT_TRUE(editorOptions[0].values.empty());
            EXPECT_TRUE(retardation.empty());
            // What the audio side took over.
            EXPECT_EQ(m_torva->GetVoiceManager()->GetForcedLayersFallThrough(), std::string(c.name) == "ForceModeButton");
            EXPECT_EQ(m_torva->GetSendActiveSensing(), std::string(c.name) == "ActiveSensingButton");
            break;
        case kRetardation:
        {
            EXPECT_TRUE(synthOptions.empty());
            EXPECT_TRUE(editorOptions.empty());
            ASSERT_EQ(retardation.size(), 3u) << "one per queued change, each with the final state";
            // The clicks themselves went on, off, on. Had each action carried the state at its own
            // click, the middle message would hold false.
            for (const auto& posted : retardation) EXPECT_EQ(posted.values, std::vector<bool>{true});
            int asked = 0;
            for (int i = 0; i < m_host.CallCount(); ++i)
                if (m_host.CallAt(i).opcode == audioMasterVendorSpecific && m_host.CallAt(i).index == 999857)
                {
                    ++asked;
                    EXPECT_EQ(m_host.CallAt(i).value, 1);
                }
            EXPECT_EQ(asked, 3) << "the host is asked to hold its sequencer";
            break;
        }
        case kEditorOnly:
            EXPECT_TRUE(synthOptions.empty());
            EXPECT_EQ(editorOptions.size(), 2u) << "one per queued change";
            // Mode 2 belongs to Cyclic, the choice made last, and not to Off, which was chosen
            // first.
            EXPECT_EQ(PatternEditorBackingPanel::GetShadingMode(), 2);
            EXPECT_EQ(PatternEditorBackingPanel::GetSetShadingModeCount() - shadingSets, 2);
            break;
        // These settings take effect by way of the restart notice, so neither side may be sent a
        // message about them.
        case kNone:
            EXPECT_TRUE(synthOptions.empty());
            EXPECT_TRUE(editorOptions.empty());
            EXPECT_TRUE(retardation.empty());
            break;
        }
        EXPECT_EQ(Alerts().size(), c.notice ? 1u : 0u);
        if (c.notice) { EXPECT_EQ(Alerts()[0], OptionsPanel::kRestartNotice); }
        m_drive->Pump(20);
        EXPECT_EQ(Panel().GetParent(), nullptr) << "slid out";
        // Empties the recorders for the next case, whose Cancel round expects them to be empty.
        Settle();
    }
    // Checked after the loop: the case that chose 2 is followed by another that forgets the
    // settings file, so this is the naming in force in the process and not the stored key.
    EXPECT_EQ(VMusic::VMIDI::ms_keyNamingMode, 2) << "the key naming follows at once";
}

TEST_F(Preferences, TheRestartNoticeComesOncePerShowing)
{
    Show();
    Choose("MetroType", "Woodblock");
    ChooseMIDIMode(0);
    TypeUndoStages("33");
    // The folder exists, being the parent of the one made in SetUp, so the path is accepted. It is
    // stored as soon as it is typed and tells its notice then; the other three run on Confirm and
    // must find that the notice has already been given.
    TypePath(TestTools::TempPath("Documents"));
    Click("ConfirmButton");
    EXPECT_EQ(Alerts(), std::vector<std::string>{OptionsPanel::kRestartNotice}) << "four changes, one notice";
    m_drive->Pump(20);

    Show();
    // Any one of the four changes would do here. The count is one again because Show both emptied
    // the scripted calls and let the dialog tell anew.
    Choose("MetroType", "Default");
    Click("ConfirmButton");
    EXPECT_EQ(Alerts(), std::vector<std::string>{OptionsPanel::kRestartNotice}) << "the next showing tells again";
}

// From 20 stages: at and around the warning limit, the minimum, the same.
TEST_F(Preferences, UndoStagesAskAboveFiftyAndNoStoresTheMinimum)
{
    struct Case
    {
        const char* typed;
        // No value means that no question is expected, so nothing is queued and the number of
        // questions must be zero.
        std::optional<int> answer; // the memory question's, when asked
        int stored;
        bool notice;
    };
    // The limit itself does not ask: 50 is stored directly and 51 is the first to bring the
    // question. No does not go back to the previous 20 but stores 1. 999 is cut to 250 by the
    // stepper before the dialog sees it, and still asks because 250 is above the limit.
    const Case cases[] = {
        {"50", {}, 50, true},
        {"51", FileDialog::kYes, 51, true},
        {"51", FileDialog::kNo, 1, true},
        {"250", FileDialog::kYes, 250, true},
        {"999", FileDialog::kYes, 250, true}, // the stepper's range
        {"0", {}, 1, true},                   // the stepper keeps at least one
        {"20", {}, 20, false},                // as stored: nothing
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.typed) + (c.answer ? (*c.answer == FileDialog::kYes ? " yes" : " no") : ""));
        // Puts the starting value back in each round; otherwise the 250 or 1 of the round before
        // would decide what counts as a change, and the last case would no longer be one without
        // any.
        Options::WriteInteger(SString(OptionKeys::kOptionKeyMaxUndoSteps), 20);
        Show();
        // Queued before the click on Confirm, since the question is asked and answered inside that
        // click.
        if (c.answer) m_dialogs.QueueAnswer(*c.answer);
        TypeUndoStages(c.typed);
        // Typing alone stores nothing, so this is still the state from before Confirm. Only the
        // case that repeats the stored 20 compares against it.
        const std::string before = SettingsFile();
        Click("ConfirmButton");
        EXPECT_EQ(Questions().size(), c.answer ? 1u : 0u);
        if (c.answer) { EXPECT_EQ(Questions()[0], OptionsPanel::kUndoMemoryQuestion); }
        EXPECT_EQ(Options::ReadInteger(SString(OptionKeys::kOptionKeyMaxUndoSteps), -1), c.stored);
        // After 51 and No the stepper has to drop from 51 to 1, or the dialog would go on showing
        // a number that is not in force.
        EXPECT_EQ(Stepper().IntValue(), c.stored) << "the stepper shows what was stored";
        EXPECT_EQ(Panel().GetUndoStages(), c.stored);
        EXPECT_EQ(Alerts().size(), c.notice ? 1u : 0u);
        if (!c.notice) { EXPECT_EQ(SettingsFile(), before) << "nothing written"; }
        m_drive->Pump(20);
    }
}

TEST_F(Preferences, TheScaleIsAppliedAtOnceAndUndoesItselfUnlessKept)
{
    const int width = m_root->Width();
    const int height = m_root->Height();
    const std::pair<int, int> normal{width, height};
    // Cut to whole pixels and not rounded, as the size asked of the host must be: a height of 701
    // at 1.5 is 1051.5 and gives 1051.
    const std::pair<int, int> large{static_cast<int>(width * 1.5f), static_cast<int>(height * 1.5f)};
    // Reads the scale and the remembered window size together, because a way back that restored
    // only one of them would leave a window that does not fit its content.
    const auto stored = [] {
        return std::pair{Options::ReadInteger(SString(OptionKeys::kOptionKeyEditorScaling), -1),
                         Read(OptionKeys::kOptionKeyLastEditorSize)};
    };

    // The same scale does nothing.
    Show();
    m_host.ClearCalls();
    Choose("UIScaling", "100 %");
    EXPECT_TRUE(WindowSizes().empty());
    // A negative factor means that no scale is waiting for its question.
    EXPECT_LT(Panel().GetPendingScaleFactor(), 0.0f);

    // 150 %: at once, then the question after two seconds; No goes back.
    Choose("UIScaling", "150 %");
    EXPECT_FLOAT_EQ(m_root->GetScalingFactor(), 1.5f);
    EXPECT_EQ(WindowSizes(), (std::vector<std::pair<int, int>>{large}));
    EXPECT_EQ(stored(), std::pair(150, std::to_string(large.first) + "," + std::to_string(large.second)));
    EXPECT_EQ(m_root->Width(), width) << "the root keeps its unscaled size";
    EXPECT_FLOAT_EQ(Panel().GetPendingScaleFactor(), 1.5f);
    After(1.0);
    // One second has passed. Choosing the same scale again must neither drop the question nor
    // start the two seconds anew: at 1.9 seconds nothing is asked, at 2.1 it is. A restarted wait
    // would have lasted until 3.0.
    Choose("UIScaling", "150 %"); // again: the question still comes
    After(0.9);
    EXPECT_TRUE(Questions().empty());
    After(0.2);
    EXPECT_EQ(Questions(), std::vector<std::string>{OptionsPanel::kKeepScaleQuestion});
    EXPECT_FLOAT_EQ(m_root->GetScalingFactor(), 1.0f) << "no answer is a No";
    EXPECT_EQ(WindowSizes().back(), normal);
    EXPECT_EQ(stored(), std::pair(100, std::to_string(width) + "," + std::to_string(height)));
    EXPECT_EQ(ScaleTitle(), "100 %");
    EXPECT_LT(Panel().GetPendingScaleFactor(), 0.0f);
    // Well beyond another two seconds, so a timer that had stayed alive after the answer would ask
    // again here.
    After(5.0);
    EXPECT_EQ(Questions().size(), 1u) << "asked once";

    // Yes keeps it.
    Choose("UIScaling", "150 %");
    m_dialogs.QueueAnswer(FileDialog::kYes);
    After(2.1);
    // Two in all, since Show has not been called in between and the earlier question still counts.
    EXPECT_EQ(Questions().size(), 2u);
    EXPECT_FLOAT_EQ(m_root->GetScalingFactor(), 1.5f);
    EXPECT_EQ(stored().first, 150);

    // Confirm within the two seconds keeps 200 % without asking.
    Choose("UIScaling", "200 %");
    After(1.0);
    Click("ConfirmButton");
    // Four seconds since the choice, and the count stays at two: Confirm itself is the answer and
    // ends the wait.
    After(3.0);
    EXPECT_EQ(Questions().size(), 2u);
    EXPECT_FLOAT_EQ(m_root->GetScalingFactor(), 2.0f);
    EXPECT_EQ(stored().first, 200);
    m_drive->Pump(20);

    // Cancel puts back the scale and the size the dialog opened with.
    Show();
    const auto opening = stored();
    // Must be read before the host's calls are cleared on the next line, because the size comes
    // from the last request in that list.
    const auto openingSize = WindowSizes().back();
    m_host.ClearCalls();
    Choose("UIScaling", "110 %");
    // The second choice comes while the first is still waiting for its question. Cancel has to go
    // back to the 200 % of the opening and not to the 110 % in between.
    Choose("UIScaling", "300 %");
    Click("CancelButton");
    EXPECT_FLOAT_EQ(m_root->GetScalingFactor(), 2.0f);
    EXPECT_EQ(WindowSizes().back(), openingSize);
    EXPECT_EQ(stored(), opening);
    EXPECT_EQ(ScaleTitle(), "200 %");
    After(3.0);
    EXPECT_TRUE(Questions().empty()) << "Cancel leaves no question behind";
}

TEST_F(Preferences, AScaleChangedElsewhereCancelsTheQuestionAndSelectsItsItem)
{
    Show();
    Choose("UIScaling", "175 %");
    ASSERT_GT(Panel().GetPendingScaleFactor(), 0.0f);
    auto reset = VFoundation::MakeRef<Message>();
    reset->SetMessageType(MT::e_resetUIScaleToDefault);
    // Given to the editor directly and not posted through the port, so it is handled before this
    // call returns and the checks can follow without a tick.
    m_editor->HandleMessage(reset.get());
    EXPECT_LT(Panel().GetPendingScaleFactor(), 0.0f);
    EXPECT_EQ(ScaleTitle(), "100 %");
    // Past the two seconds, to show that the wait was really ended and not just hidden from the
    // pending factor.
    After(3.0);
    EXPECT_TRUE(Questions().empty());
    EXPECT_FLOAT_EQ(m_root->GetScalingFactor(), 1.0f);
}

TEST_F(Preferences, AStyleSheetIsInForceAtOnceAndCancelBringsTheFirstBack)
{
    // A style sheet is a folder with the ending .style; the popup lists it as "Night", without the
    // ending. It is created before Show so that it is there when the dialog gathers its choices.
    const std::string sheet = Paths::GetGlobalStylesPath(true).StdString() + "/Night.style";
    fs::create_directories(sheet);
    std::ofstream(sheet + "/" + Styles::kColoursFileName)
        << "<?xml version=\"1.0\"?>\n<root version=\"1\">\n <VColour name=\"PanelDark\" colour=\"#402010\"/>\n</root>\n";
    // The colour in force before anything is chosen, kept to show that Cancel reloads the first
    // sheet and does not merely store its name again.
    const VCtrl::SColour first = Styles::GetNamedColour(SString("PanelDark"));
    Show();
    ASSERT_GE(Popup("UIStyle").GetIndexOfItemWithTitle(SString("Night")), 0);
    EXPECT_EQ(Popup("UIStyle").GetTitleOfSelectedItem().StdString(), "Torva2");

    const int invalidations = m_root->InvalidationCount();
    Choose("UIStyle", "Night");
    // Stored without Confirm, unlike the deferred controls: the sheet takes effect with the choice
    // itself.
    EXPECT_EQ(Read(OptionKeys::kOptionKeyStyleSheetName), "Night");
    const VCtrl::SColour night = Styles::GetNamedColour(SString("PanelDark"));
    // The three parts of the colour #402010 written above, which no longer come from the first
    // sheet.
    EXPECT_EQ(night.iRed(), 0x40);
    EXPECT_EQ(night.iGreen(), 0x20);
    EXPECT_EQ(night.iBlue(), 0x10);
    EXPECT_GT(m_root->InvalidationCount(), invalidations) << "redrawn";
    Apply();
    EXPECT_EQ(m_editorSide.Of(MT::e_flushStyleSheets).size(), 1u);
    EXPECT_TRUE(m_synthSide.seen.empty());

    Click("CancelButton");
    Apply();
    EXPECT_EQ(Read(OptionKeys::kOptionKeyStyleSheetName), "Torva2");
    EXPECT_EQ(Styles::GetNamedColour(SString("PanelDark")), first);
    // Counts both posts, as Apply does not empty the recorder: one for choosing Night and one for
    // going back.
    EXPECT_EQ(m_editorSide.Of(MT::e_flushStyleSheets).size(), 2u);
    // Removed only after Cancel has put the first sheet back, so the folder is no longer the one
    // in force.
    fs::remove_all(sheet);
}

TEST_F(Preferences, TheDocumentsFolderIsTypedBrowsedOrResetAndCancelPutsItBack)
{
    const std::string other = TestTools::TempPath("Other Documents");
    const std::string chosen = TestTools::TempPath("Chosen Documents");
    fs::create_directories(other);
    fs::create_directories(chosen);
    // Asks Paths and not the raw key, so the checks see the folder the rest of the program would
    // use.
    const auto stored = [] { return Paths::GetUserLocalDocumentsPath().StdString(); };

    Show();
    TypePath(TestTools::TempPath("No Such Folder"));
    EXPECT_EQ(stored(), m_documents);
    EXPECT_EQ(PathBox().GetText().StdString(), m_documents) << "the stored folder again";
    TypePath(m_documents);
    EXPECT_TRUE(Alerts().empty()) << "neither a missing nor the same folder tells";

    TypePath(other);
    EXPECT_EQ(stored(), other);
    EXPECT_EQ(PathBox().GetText().StdString(), other);
    EXPECT_EQ(Alerts(), std::vector<std::string>{OptionsPanel::kRestartNotice});

    // The cancelled choice is recorded as a call like the other, which is why two are expected
    // below and the second is the one examined.
    Click("BrowseButton"); // cancelled: nothing
    EXPECT_EQ(stored(), other);
    m_dialogs.QueuePath(chosen);
    Click("BrowseButton");
    const auto browse = m_dialogs.Calls(ScriptedDialogs::Kind::ChooseDirectory);
    ASSERT_EQ(browse.size(), 2u);
    EXPECT_EQ(browse[1].text, OptionsPanel::kChooseFolderMessage);
    // The chooser opens at the folder in force now, the one typed above, and not at the folder the
    // dialog opened with.
    EXPECT_EQ(browse[1].startFolder, other);
    EXPECT_TRUE(browse[1].canCreateFolders);
    EXPECT_EQ(stored(), chosen);
    EXPECT_EQ(PathBox().GetText().StdString(), chosen);

    const std::string fallback = Paths::GetDefaultUserDocumentsFolder().StdString();
    // Nothing is queued, so the question is answered No and the path has to stay. It still counts
    // as the first of the two questions.
    Click("ResetPathButton"); // No
    EXPECT_EQ(stored(), chosen);
    m_dialogs.QueueAnswer(FileDialog::kYes);
    Click("ResetPathButton");
    EXPECT_EQ(Questions().size(), 2u);
    EXPECT_EQ(Questions()[1], "Are you sure you want to reset the Documents path to " + fallback + "?");
    EXPECT_EQ(stored(), fallback);
    EXPECT_EQ(PathBox().GetText().StdString(), fallback);
    // The folder has changed three times by now, by typing, browsing and resetting, with a single
    // notice.
    EXPECT_EQ(Alerts().size(), 1u) << "still one notice this showing";

    Click("CancelButton");
    // Goes back to the folder from when the dialog was shown, past all three changes, and not just
    // to the one before the reset.
    EXPECT_EQ(stored(), m_documents);
    EXPECT_EQ(PathBox().GetText().StdString(), m_documents);
}

TEST_F(Preferences, TheOpenPrefsNoticeShowsTheHeaderBarsOneDialog)
{
    EXPECT_EQ(m_header->GetOptionsPanel(), nullptr) << "made on the first request";
    const auto send = [&] {
        auto message = VFoundation::MakeRef<Message>();
        message->SetMessageType(MT::e_updateOpenPrefs);
        m_editor->HandleMessage(message.get());
    };
    // No pump after this call, so the dialog is caught at the start of its slide, above the top
    // edge. With the slide run out the check of the negative position would fail.
    send();
    OptionsPanel* first = m_header->GetOptionsPanel();
    ASSERT_NE(first, nullptr);
    SynthEditorBase* editor = m_torva->GetSynthEditorBase();
    EXPECT_EQ(first->GetParent(), editor->GetDialogOverlay());
    EXPECT_LT(first->GetRect().y, 0) << "slides in from above";
    m_drive->Pump(20);
    EXPECT_EQ(first->GetRect().y, 0);
    EXPECT_EQ(first->GetRect().x, (m_root->Width() - first->Width()) / 2);
    EXPECT_EQ(editor->GetDialogOverlay()->GetStyle()->GetColourAttribute(VCtrl::CtrlStyle::colFill).iAlpha(),
              SynthEditorBase::kOverlayDimAlpha);
    // Kept between showings, and the old queue forgotten.
    Click("KeyboardButton");
    EXPECT_EQ(first->GetPendingChangeCount(), 1u);
    // Takes the dialog away with neither Confirm nor Cancel, so one change is left in its queue.
    // The next showing has to drop it; kept, it would be stored by a later Confirm that had
    // nothing to do with it.
    editor->RemoveDialogControl();
    send();
    // The same object as before: the header bar keeps the one it made, so the pointer taken at the
    // first showing is still good here.
    EXPECT_EQ(m_header->GetOptionsPanel(), first);
    EXPECT_EQ(first->GetPendingChangeCount(), 0u);
}

TEST_F(Preferences, TheUndoStagesReadOnTheirFieldInEveryState)
{
    Show();
    Stepper().SetValue(38);
    for (const auto& [state, contrast] :
         VCtrl::TestSupport::StepperContrasts(*m_drive, Stepper(), RootDriver::CentreOf(Get<VCtrl::Ctrl>("Title"))))
        EXPECT_GE(contrast, VCtrl::kLegibleContrast) << state;
}

TEST_F(Preferences, PreferencesGolden)
{
    // Both settings differ from their defaults and are stored before Show, so the picture also
    // proves that the popups show what was read.
    Options::WriteString(SString(OptionKeys::kOptionKeyMetronomeSounds), SString("Woodblock"));
    Options::WriteString(SString(OptionKeys::kOptionKeyPatternEditorShadingMode), SString("Adaptive"));
    Show();
    // A folder of the same length on every machine.
    PathBox().SetText(SString("/home/musician/Documents/Vendrasil/Torva2"));
    // Drawn at the root's own unscaled size, so the picture does not depend on a window or a
    // screen.
    const VObjectRef<VCtrl::VImage> image = TorvaTest::DrawRoot(*m_root, m_root->Width(), m_root->Height());
    ASSERT_TRUE(image);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*image, TORVA_GOLDEN_DIR, "preferences.png"));
}

// A popup of the preferences open, the pointer on its second row: the rows in
// the menu sheet's light text, the highlighted one dark on the accent.
TEST_F(Preferences, APopupOpenOverThePreferencesGolden)
{
    Options::WriteString(SString(OptionKeys::kOptionKeyMetronomeSounds), SString("Woodblock"));
    Show();
    // Only the text is set, without the change event that TypePath raises, so the dialog does not
    // take the made-up folder for a typed one and replace it.
    PathBox().SetText(SString("/home/musician/Documents/Vendrasil/Torva2"));
    m_drive->ClickOn(Popup("UIScaling"));
    VObjectRef<VCtrl::CtrlOptionMenu> menu = m_root->GetOptionMenu(false, false, false, {});
    ASSERT_TRUE(menu && menu->IsOpen());
    // More than two rows, so that the highlighted second row has a plain one on either side in the
    // picture.
    ASSERT_GT(menu->Count(), 2u);
    // Makes the second row the target directly instead of moving the pointer there, so the
    // highlight does not depend on where the menu opened.
    menu->ItemBecameTarget(menu->GetItem(1));
    const VObjectRef<VCtrl::VImage> image = TorvaTest::DrawRoot(*m_root, m_root->Width(), m_root->Height());
    ASSERT_TRUE(image);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*image, TORVA_GOLDEN_DIR, "preferences-popup.png"));
}

} // namespace
