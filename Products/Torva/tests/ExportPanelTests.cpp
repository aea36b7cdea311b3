// The export dialog's controls and settings: refresh and change handlers
// over one table, the song switch heard through the message port, the
// destination for every source and output type with scripted dialogs (and
// pattern names that try to leave the chosen folder), the header bar that
// opens it, and the editor's last save location.
#include "ExportPanelTestSupport.h"
#include "HeaderBar.h"

namespace {

using namespace TorvaTest;
using VFoundation::SString;
namespace Keys = OptionKeys;
namespace fs = std::filesystem;
using AO = AudioOutputs;

// Checks the panel around the export itself, working from tables whose rows store settings, show
// the dialog, act as the user and then compare controls, settings, dialog calls and files.
// Settings live in the preference store, which carries over from row to row, so the loops reset or
// overwrite what the next row depends on. Show must come after the settings are stored, because
// that is when the panel reads them, and before a user's change, which the refresh would otherwise
// replace. Rows that export run the real job, and the folder's contents are the evidence.
struct Stored
{
    const char* key;
    const char* text;
};

TEST_F(ExportPanelTest, RefreshAndChangeHandlersKeepControlsAndSettingsTogether)
{
    // Sub output 1 plus 2 is Sub output 3. The list then has two items, as every row expects, and
    // index 1 has a title to store.
    RoutePad(static_cast<AO::EAudioOutputs>(AO::kSubOutput1 + 2)); // Master and Sub output 3 in use
    // The defaults are the controls of a dialog opened on an empty store. Rows are filled by
    // position, so a row may stop after its last field that differs, but a field in the middle
    // cannot be left out.
    struct Case
    {
        const char* what;
        std::vector<Stored> stored;
        std::function<void()> act; // the user's change; none: the dialog opens
        int source = 0, type = 0;
        const char* single = "Master";
        int normalize = 0;
        const char* tail = "0.000";
        bool loop = false, crop = false;
        std::vector<Stored> after = {};
    };
    // Returns a closure that sets the control and then announces the change. It captures name and
    // set by value because it runs long after this call has returned.
    auto user = [this](const char* name, std::function<void()> set) {
        return [this, name, set] {
            set();
            Changed(name);
        };
    };
    // The first row must stay first, as it alone sees an empty store. It also shows that reading
    // an integer writes it back, so the source becomes "0", while the tail remains absent.
    // Clamping takes 7 to 2, -2 to 0 and 9 to 2. For the tail the typed text is stored untouched
    // and only the value in use is cut and limited: "75" stays in the store while 60 is shown.
    const Case cases[] = {
        {"nothing stored: the defaults, integers stored as read",
         {}, nullptr, 0, 0, "Master", 0, "0.000", false, false,
         {{Keys::kOptionKeyExportSource, "0"}, {Keys::kOptionKeyExportTailSecs, "(absent)"}}},
        {"stored values", {{Keys::kOptionKeyExportSource, "1"}, {Keys::kOptionKeyExportOutputType, "2"},
          {Keys::kOptionKeyExportSingleOutput, "Sub output 3"}, {Keys::kOptionKeyExportNormalizeMode, "1"},
          {Keys::kOptionKeyExportTailSecs, "4"}, {Keys::kOptionKeyExportLoopMode, "True"},
          {Keys::kOptionKeyExportAutoCropMode, "True"}},
         nullptr, 1, 2, "Sub output 3", 1, "4.000", true, true},
        {"integers clamped to 0..2",
         {{Keys::kOptionKeyExportSource, "7"}, {Keys::kOptionKeyExportOutputType, "-2"},
          {Keys::kOptionKeyExportNormalizeMode, "9"}},
         nullptr, 2, 0, "Master", 2},
        {"an output no longer in use: the first item, and the setting becomes Master",
         {{Keys::kOptionKeyExportSingleOutput, "Sub output 9"}}, nullptr, 0, 0, "Master", 0, "0.000", false, false,
         {{Keys::kOptionKeyExportSingleOutput, "Master"}}},
        {"a tail of 2.5 is stored as typed and used as 2 s",
         {}, user("TailTextBox", [this] { Tail().SetText(SString("2.5")); }), 0, 0, "Master", 0, "2.000", false,
         false, {{Keys::kOptionKeyExportTailSecs, "2.5"}}},
        {"75 s is 60", {}, user("TailTextBox", [this] { Tail().SetText(SString("75")); }), 0, 0, "Master", 0,
         "60.000", false, false, {{Keys::kOptionKeyExportTailSecs, "75"}}},
        {"-3 s is 0", {}, user("TailTextBox", [this] { Tail().SetText(SString("-3")); }), 0, 0, "Master", 0,
         "0.000", false, false, {{Keys::kOptionKeyExportTailSecs, "-3"}}},
        {"no number is 0", {{Keys::kOptionKeyExportTailSecs, "soon"}}, nullptr},
        {"source", {}, user("SourceButtonGroup", [this] { Source().SetValue(2); }), 2, 0, "Master", 0, "0.000",
         false, false, {{Keys::kOptionKeyExportSource, "2"}}},
        {"output type", {}, user("OutputTypeButtonGroup", [this] { OutputType().SetValue(2); }), 0, 2, "Master", 0,
         "0.000", false, false, {{Keys::kOptionKeyExportOutputType, "2"}}},
        {"single output by its title", {}, user("SingleOutputComboBox", [this] { SingleOutput().SetValue(1); }), 0,
         0, "Sub output 3", 0, "0.000", false, false, {{Keys::kOptionKeyExportSingleOutput, "Sub output 3"}}},
        {"pressing the mouse on the single-output list chooses one output", {},
         [this] {
             // Sends a real press instead of a change event, because here the press alone must
             // switch the output type to 1; the list's selection stays on Master.
             EXPECT_TRUE(SingleOutput().OnMouseLButtonDown({4, 4}, 0)) << "the list takes the press; its listener hears it";
         },
         0, 1, "Master", 0, "0.000", false, false, {{Keys::kOptionKeyExportOutputType, "1"}}},
        {"normalise mode by index", {}, user("NormalizeComboBox", [this] { Normalize().SetValue(2); }), 0, 0,
         "Master", 2, "0.000", false, false, {{Keys::kOptionKeyExportNormalizeMode, "2"}}},
        {"loop and auto-crop",
         {},
         [&] {
             // The trailing parentheses run the closure at once, so both switches change within
             // this one row.
             user("LoopButton", [this] { Loop().SetValue(true); })();
             user("AutoCropButton", [this] { AutoCrop().SetValue(true); })();
         },
         0, 0, "Master", 0, "0.000", true, true,
         {{Keys::kOptionKeyExportLoopMode, "True"}, {Keys::kOptionKeyExportAutoCropMode, "True"}}},
    };
    bool first = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Puts the keys back to their default values, not to absent. That is why the first row
        // skips it: its "(absent)" check on the tail would otherwise read "0".
        if (!first)
            for (const Stored& reset : std::initializer_list<Stored>{{Keys::kOptionKeyExportSource, "0"},
                                                                     {Keys::kOptionKeyExportOutputType, "0"},
                                                                     {Keys::kOptionKeyExportSingleOutput, "Master"},
                                                                     {Keys::kOptionKeyExportNormalizeMode, "0"},
                                                                     {Keys::kOptionKeyExportTailSecs, "0"},
                                                                     {Keys::kOptionKeyExportLoopMode, "False"},
                                                                     {Keys::kOptionKeyExportAutoCropMode, "False"}})
                Store(reset.key, reset.text);
        first = false;
        // After the reset, so that a row's own values win and the keys it does not name keep their
        // defaults.
        for (const Stored& s : c.stored) Store(s.key, s.text);
        m_panel->Show();
        // Rows without an action test what opening alone does with the stored values.
        if (c.act) c.act();
        EXPECT_EQ(Source().IntValue(), c.source);
        EXPECT_EQ(OutputType().IntValue(), c.type);
        // Stops the test if the list is not as expected, since the titles are read by index next.
        ASSERT_EQ(SingleOutput().GetItemCount(), 2u);
        EXPECT_EQ(SingleOutput().GetItemTitle(0).StdString(), "Master");
        EXPECT_EQ(SingleOutput().GetItemTitle(1).StdString(), "Sub output 3");
        EXPECT_EQ(SingleOutput().GetTitleOfSelectedItem().StdString(), c.single);
        ASSERT_EQ(Normalize().GetItemCount(), 3u);
        EXPECT_EQ(Normalize().IntValue(), c.normalize);
        EXPECT_EQ(m_panel->GetNormalizeMode(), c.normalize);
        EXPECT_EQ(Tail().GetText().StdString(), c.tail);
        // The tails in use are whole seconds, which a double holds exactly, so plain equality with
        // the parsed text works: "2.000" gives 2.0.
        EXPECT_EQ(m_panel->GetTailSeconds(), std::stod(c.tail));
        EXPECT_EQ(Loop().BoolValue(), c.loop);
        EXPECT_EQ(AutoCrop().BoolValue(), c.crop);
        // Read after the action, so it sees both what the refresh wrote back and what the handler
        // stored.
        for (const Stored& s : c.after) EXPECT_EQ(Setting(s.key), s.text) << s.key;
    }
    EXPECT_EQ(Normalize().GetItemTitle(0).StdString(), "Prompt if clipping detected");
    EXPECT_EQ(Normalize().GetItemTitle(1).StdString(), "Normalize if clipping detected");
    EXPECT_EQ(Normalize().GetItemTitle(2).StdString(), "Always Normalize");
}

TEST_F(ExportPanelTest, ShowSlidesTheDialogInAndCancelSlidesItOut)
{
    // Made visible first, so that the check after Show proves that Show hides it.
    Progress().SetVisible(true);
    m_panel->Show();
    EXPECT_FALSE(Progress().IsVisible());
    EXPECT_EQ(m_panel->GetDisplayName().StdString(), "Export Audio");
    EXPECT_EQ(m_panel->Width(), ExportPanel::kWidth);
    EXPECT_EQ(m_panel->Height(), ExportPanel::kHeight);
    EXPECT_TRUE(DialogShown());
    Settle();
    // The expected resting place is worked out by the editor's own function for a dialog of this
    // size entering from the top of a minimum-size editor.
    const VCtrl::TRect<int> shown = SynthEditorBase::ShownRect(
        VCtrl::Ctrl::Top, ExportPanel::kWidth, ExportPanel::kHeight, Editor::kMinimumWidth, Editor::kMinimumHeight);
    EXPECT_EQ(m_panel->Y(), shown.y) << "slid in from the top";
    // With no export running, cancel closes the dialog itself. The slide takes several ticks, so
    // the dialog still counts as shown until Settle has run them.
    Changed("CancelButton");
    EXPECT_TRUE(DialogShown()) << "still sliding out";
    Settle();
    EXPECT_FALSE(DialogShown());

    // This panel has a delegate but was not given the instrument through SetTorva; Show must then
    // leave it without a parent.
    VFoundation::VObjectRef<ExportPanel> alone = ExportPanel::NewTyped();
    alone->SetDelegate(m_torva);
    alone->Show();
    EXPECT_FALSE(alone->GetParent()) << "no main object: nothing to show";
}

TEST_F(ExportPanelTest, TheSongSwitchReachesTheDialogThroughThePort)
{
    m_panel->Show();
    const VFoundation::SValue none(0);
    // The order matters: the source starts at all patterns, so switching the song on moves it to
    // 2, and switching it off has a change to undo.
    for (bool active : {true, false})
    {
        m_torva->PostMessageToSynthImmediate(MT::e_songSetActive, -1, -1, -1, -1, -1, -1,
                                             VFoundation::SValue(active), VFoundation::SValue(false), none);
        // The switch is posted to the synth side, and the editor's tick has to run before the
        // checks can see its effect on the dialog.
        m_torva->RunEditorTick();
        // The setting is checked as well as the control, because the switch changes the stored
        // choice and not only what is displayed.
        EXPECT_EQ(Setting(Keys::kOptionKeyExportSource), active ? "2" : "0");
        EXPECT_EQ(Source().IntValue(), active ? ExportPanel::kSong : ExportPanel::kAllEnginePatterns);
    }
}

TEST_F(ExportPanelTest, DestinationsAndFileNamesForEverySourceAndOutputType)
{
    // The song: 8 quarter notes on track 0.
    m_torva->PostMessageToSynthImmediate(MT::e_songAddPart, 0, -1, -1, 0, -1, -1, 0.0, 8.0, 0.0);
    // Nothing has been saved yet in this test, so the first dialog must open in the documents
    // folder.
    const std::string start = Paths::GetDefaultUserDocumentsFolder().StdString();
    struct Case
    {
        const char* what;
        int source, type;
        bool several; // Master and Sub output 3 in use, else Master alone
        const char* pattern;
        const char* proposed; // the save dialog's name; null: the folder dialog
        const char* answer;   // in the folder; the folder itself for the folder dialog
        std::vector<std::string> files;
    };
    // Type 0 is the mixdown, 1 the chosen output and 2 a file for each output in use. With only
    // one output in use its name is left out but the space before it stays, hence "All .wav" and
    // "a_b .wav". The pattern ../../x loses its leading dots and has its slashes replaced, giving
    // _.._x, so its files land beside the others.
    const Case cases[] = {
        {"all patterns, mixdown", 0, 0, true, "Groove", "All Mixdown.wav", "All Mixdown.wav", {"All Mixdown.wav"}},
        {"the pattern, mixdown", 1, 0, true, "Kick Groove", "Kick Groove Mixdown.wav", "Kick Groove Mixdown.wav",
         {"Kick Groove Mixdown.wav"}},
        {"the song, mixdown", 2, 0, false, "Groove", "Song Mixdown.wav", "Song Mixdown.wav", {"Song Mixdown.wav"}},
        {"one chosen output", 0, 1, true, "Groove", "All Sub output 3.wav", "Mine.wav", {"Mine.wav"}},
        {"another extension typed", 0, 0, false, "Groove", "All Mixdown.wav", "Take.aif", {"Take.aif.wav"}},
        {"every output of the song", 2, 2, true, "Groove", nullptr, "", {"Song Master.wav", "Song Sub output 3.wav"}},
        {"every output, one in use", 0, 2, false, "Groove", nullptr, "", {"All .wav"}},
        {"the pattern's outputs", 1, 2, true, "Hats", nullptr, "", {"Hats Master.wav", "Hats Sub output 3.wav"}},
        {"a pattern named ../../x stays in the folder", 1, 2, true, "../../x", nullptr, "",
         {"_.._x Master.wav", "_.._x Sub output 3.wav"}},
        {"a pattern named a/b stays in the folder", 1, 2, false, "a/b", nullptr, "", {"a_b .wav"}},
        {"a pattern named a/b proposes one name", 1, 0, false, "a/b", "a_b Mixdown.wav", "a_b Mixdown.wav",
         {"a_b Mixdown.wav"}},
    };
    // Carries the expected start folder from one row to the next, so the order of the rows is part
    // of the test.
    std::string lastSave = start;
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A folder for each row, so that the listing below holds only the files this row wrote.
        const std::string folder = Path("case" + std::to_string(n++));
        fs::create_directories(folder);
        // Sent to its parent, the pad uses no output of its own and Master is the only one left.
        RoutePad(c.several ? static_cast<AO::EAudioOutputs>(AO::kSubOutput1 + 2) : AO::kParent);
        NamePattern(c.pattern);
        Store(Keys::kOptionKeyExportSource, std::to_string(c.source).c_str());
        Store(Keys::kOptionKeyExportOutputType, std::to_string(c.type).c_str());
        // Stored for every row but it matters only for type 1; where Master alone is in use, Show
        // falls back to Master.
        Store(Keys::kOptionKeyExportSingleOutput, "Sub output 3");
        m_panel->Show();
        // A save dialog answers with a file path, the folder dialog with the folder itself.
        const std::string answer = c.proposed ? folder + "/" + c.answer : folder;
        m_dialogs.QueuePath(answer);
        m_dialogs.ClearCalls();
        ASSERT_TRUE(Export());

        const auto calls = m_dialogs.Calls();
        // Exactly one dialog means that no alert or clipping question followed; if one did, its
        // text is printed.
        ASSERT_EQ(calls.size(), 1u) << (calls.size() > 1 ? calls[1].text : "");
        const VCtrl::ScriptedDialogs::Call& asked = calls[0];
        EXPECT_EQ(asked.startFolder, lastSave);
        if (c.proposed)
        {
            EXPECT_EQ(asked.kind, Kind::SaveFile);
            EXPECT_EQ(asked.title, "Please select the location to export to");
            EXPECT_EQ(asked.proposedName, c.proposed);
            ASSERT_EQ(asked.filters.size(), 2u);
            EXPECT_EQ(asked.filters[0].extension.StdString(), "wav");
            EXPECT_EQ(asked.filters[0].label.StdString(), "Torva sample files");
            EXPECT_TRUE(asked.filters[1].extension.IsEmpty());
        }
        else
        {
            EXPECT_EQ(asked.kind, Kind::ChooseDirectory);
            EXPECT_EQ(asked.title, "Please select the location to export the audio to");
            EXPECT_EQ(asked.text, "Please choose an export folder");
        }
        // Directory order is unspecified, so the names are sorted; the expected lists in the table
        // are written in sorted order too.
        std::vector<std::string> written;
        for (const auto& entry : fs::directory_iterator(folder)) written.push_back(entry.path().filename().string());
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, c.files);
        // Looks through the whole test root, not just this row's folder, so a file that got out is
        // found. Each .wav must lie exactly two levels below: m_folder, then the row's folder,
        // then the file. TORVA_TEST_ROOT must be set in the environment.
        for (const auto& entry : fs::recursive_directory_iterator(std::getenv("TORVA_TEST_ROOT")))
        {
            if (!entry.is_regular_file() || entry.path().extension() != ".wav") continue;
            EXPECT_EQ(entry.path().parent_path().parent_path().string(), m_folder) << entry.path();
        }
        // For a save dialog the path remembered is that of the file written, not the answer:
        // Take.aif is remembered as Take.aif.wav.
        lastSave = c.proposed ? folder + "/" + written[0] : folder;
        EXPECT_EQ(Setting(Keys::kOptionKeyLastSavePath), lastSave) << "the confirmed destination is remembered";
        if (c.proposed) lastSave = folder; // proposed again as its folder
    }
}

TEST_F(ExportPanelTest, ACancelledDestinationOrAMissingPatternStartsNothing)
{
    m_panel->Show();
    Changed("StartButton"); // the save dialog is cancelled
    // No path was queued, so the script has nothing to answer with, and the dialog was still asked
    // once.
    EXPECT_EQ(m_dialogs.Calls(Kind::SaveFile).size(), 1u);
    EXPECT_FALSE(m_panel->IsRunning());
    EXPECT_FALSE(m_panel->GetJobServer()) << "nothing made before a destination";
    EXPECT_EQ(Setting(Keys::kOptionKeyLastSavePath), "(absent)");

    // Kept so that the index can be put back at the end, leaving teardown with a pattern that
    // exists.
    const int32_t current = State(0).GetCurrentPattern();
    State(0).SetCurrentPattern(9999); // no pattern
    // Confirms the precondition; if 9999 named a pattern, the silence checked below would prove
    // nothing.
    ASSERT_EQ(CurrentPattern(), nullptr);
    m_dialogs.ClearCalls();
    Changed("StartButton");
    EXPECT_TRUE(m_dialogs.Calls().empty()) << "no pattern: no question";
    State(0).SetCurrentPattern(current);
}

TEST_F(ExportPanelTest, TheHeaderBarMakesTheDialogOnceAndShowsItEveryTime)
{
    // Has its own panel, separate from the fixture's m_panel, and makes it only when the first
    // message arrives.
    HeaderBar header(m_torva);
    EXPECT_EQ(header.GetExportPanel(), nullptr);
    VMessaging::TMessage<6, 3> message;
    message.Initialize();
    message.SetMessageType(MT::e_updateExportAsAudio);
    header.HandleMessage(&message);
    ExportPanel* panel = header.GetExportPanel();
    ASSERT_NE(panel, nullptr);
    SynthEditorBase* editor = m_torva->GetSynthEditorBase();
    EXPECT_TRUE(editor->IsDialogControlVisible());
    EXPECT_EQ(panel->GetParent(), editor->GetDialogOverlay());
    // Closed completely before the second message, so that the message has to show the same panel
    // again and not merely find it open.
    panel->Cancel();
    Settle();
    EXPECT_FALSE(editor->IsDialogControlVisible());
    header.HandleMessage(&message);
    EXPECT_EQ(header.GetExportPanel(), panel) << "made once";
    EXPECT_EQ(panel->GetParent(), editor->GetDialogOverlay());
    // Takes the panel off the editor while the header bar still exists; the fixture's teardown
    // does the same, but only after this local has gone.
    editor->RemoveDialogControl();
}

TEST_F(ExportPanelTest, TheLastSaveLocationDefaultsToTheDocumentsFolderAndKeepsWhatItIsGiven)
{
    Editor* editor = static_cast<Editor*>(m_torva->GetSynthEditorBase());
    const std::string documents = Paths::GetDefaultUserDocumentsFolder().StdString();
    // Names something that does not exist, so the editor must fall back to the documents folder,
    // and creates that folder if needed.
    Store(Keys::kOptionKeyLastSavePath, (m_folder + "/gone").c_str());
    EXPECT_EQ(editor->GetLastSaveLocation(false).StdString(), documents) << "a location that names nothing";
    EXPECT_TRUE(fs::is_directory(documents)) << "made as required";

    editor->UpdateLastSaveLocation(SString(Path("Song Mixdown.wav")));
    EXPECT_EQ(Setting(Keys::kOptionKeyLastSavePath), Path("Song Mixdown.wav"));
    EXPECT_EQ(editor->GetLastSaveLocation(false).StdString(), Path("Song Mixdown.wav"));
    // True asks for a folder, so the file name is cut off; with false the same location came back
    // whole.
    EXPECT_EQ(editor->GetLastSaveLocation(true).StdString(), m_folder);
    // A folder given as the location must not lose its last part, or the next dialog would open
    // one level too high.
    editor->UpdateLastSaveLocation(SString(m_folder));
    EXPECT_EQ(editor->GetLastSaveLocation(true).StdString(), m_folder) << "a folder stays whole";
}

} // namespace
