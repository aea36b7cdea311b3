// The loop metadata popup on the real instrument's resources: every box's
// commit with its limits, the note popup both ways, Guess on sox loops, Save
// into the slice-analysis file (read back by the XML reader and by Python),
// the read-only folder, and a REX loop's declared tempo.
#include "AllocationTestSupport.h"

#include "CStaticTimer.h"
#include "CtrlButton.h"
#include "CtrlPopupButton.h"
#include "CtrlTextBox.h"
#include "Editor.h"
#include "GoldenImage.h"
#include "HeaderBar.h"
#include "GuiCallback.h"
#include "MetaDataEditor.h"
#include "PanelPicture.h"
#include "REXTestSupport.h"
#include "ScriptedDialogs.h"
#include "SkinLint.h"
#include "SliceAnalysis.h"
#include "VXMLFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>

namespace AllocTest {
namespace {

using VFoundation::SString;
using Dialogs = VCtrl::ScriptedDialogs;

// Drives a MetaDataEditor through its named child controls, as a user would, and compares the
// boxes, the working copy, the file's slice analyses and the saved analysis file. Edits go from a
// box into the panel's working copy and reach the audio file's analysis only on Save. Time is
// simulated: the fixture makes TestClock the GUI callback clock, and g_now moves only when a test
// calls After. It is not reset between tests, so only differences in time count.
std::atomic<int64_t> g_now{0};
// A plain function, so that its address can go to GuiCallback::SetClock. The unit is nanoseconds,
// as the factor 1e9 in After shows.
int64_t TestClock()
{
    return g_now.load();
}

class LoopMetaData : public HubTest
{
protected:
    // The REX library is loaded first, and a failed load ends SetUp with the loader's message. The
    // panel is made only after HubTest::SetUp, and not at all when that skips the test.
    void SetUp() override
    {
        std::string error;
        ASSERT_NE(REX::LoadLibrary(TORVA_TEST_REX_LIBRARY, &error), nullptr) << error;
        HubTest::SetUp();
        if (IsSkipped()) return;
        VCtrl::GuiCallback::SetClock(&TestClock);
        m_panel = VFoundation::MakeRef<MetaDataEditor>();
    }
    // Undoes SetUp in reverse: the panel goes first, while the base fixture is still up, and the
    // test clock is taken out before HubTest::TearDown runs.
    void TearDown() override
    {
        m_panel = nullptr;
        VCtrl::GuiCallback::SetClock(nullptr);
        HubTest::TearDown();
    }
    // A loop with a user analysis of its own, held by the panel.
    VObjectRef<AudioFile> Loop(const std::string& name, const std::string& length)
    {
        // The name may carry a subfolder, such as Loops/Beat.wav, which has to exist before the
        // sine is written.
        std::filesystem::create_directories(std::filesystem::path(TestTools::TempPath(name)).parent_path());
        VObjectRef<AudioFile> file = Loaded(LayerTest::MakeSine(name, length));
        EXPECT_TRUE(file);
        // A master analysis is added only where loading gave none, so the tests can reach its
        // metadata without a check. A missing file was reported by the EXPECT above; ASSERT cannot
        // be used in a function that returns a value.
        if (file && !file->GetMasterSliceAnalysis()) file->SetMasterSliceAnalysis(VFoundation::MakeRef<SliceAnalysis>());
        return file;
    }
    VCtrl::CtrlTextBox* Box(const char* name) const
    {
        // The cast gives null for a control of another class, which Commit then reports under the
        // box's name.
        return dynamic_cast<VCtrl::CtrlTextBox*>(m_panel->GetChildWithName(SString(name), true));
    }
    VCtrl::CtrlPopupButton* Note() const
    {
        return dynamic_cast<VCtrl::CtrlPopupButton*>(m_panel->GetChildWithName(SString("RootNote"), true));
    }
    // What a box sends when the user commits a text.
    void Commit(const char* box, const std::string& text)
    {
        VCtrl::CtrlTextBox* field = Box(box);
        ASSERT_NE(field, nullptr) << box;
        // The text goes in before the event, so a listener that reads the box finds the new value.
        field->SetText(SString(text.c_str()));
        field->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    }
    void Press(const char* name)
    {
        auto* button = dynamic_cast<VCtrl::CtrlButton*>(m_panel->GetChildWithName(SString(name), true));
        ASSERT_NE(button, nullptr) << name;
        // Buttons report a press with the same event that boxes send for a commit; no mouse input
        // is simulated.
        button->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    }
    // Anchored beside the header bar's left edge, as the layer button shows it.
    void Show()
    {
        m_panel->Appear({40, 10, 300, 236}, m_torva->GetEditor()->GetHeaderBar(), 10, VCtrl::Ctrl::Left, 20);
        // A failed ASSERT in a helper leaves only the helper, and the calling test goes on.
        ASSERT_TRUE(Shown());
    }
    // The panel counts as shown while it hangs in a view tree and so has a root.
    bool Shown() const { return m_panel->GetRoot() != nullptr; }
    std::string Text(const char* box) const { return Box(box)->GetText().StdString(); }
    // The callbacks' pass after that many seconds of the test clock.
    void After(double seconds)
    {
        // For example, After(0.35) adds 350000000 ns. The callback list is then run at once, so a
        // delay passes without any real waiting.
        g_now += static_cast<int64_t>(seconds * 1e9);
        VCtrl::CStaticTimer::Get()->ProcessCallbackList();
    }

    // Holds the panel for the length of one test; TearDown clears it explicitly instead of leaving
    // it to the member's destructor.
    VObjectRef<MetaDataEditor> m_panel;
    // Keeps a record of the dialogs by kind, so a test can count the alerts and read their text.
    Dialogs m_dialogs;
};

TEST_F(LoopMetaData, TheSkinHasTheTenControlsAndTheNoteListHas127NamesWithAFourAt69)
{
    const SkinLint::Entry entry{"Products/Torva/Resources/Pad Editor/MetaDataAnchor.skin",
                                {{"BPMBox", "CtrlTextBox"},
                                 {"BarsBox", "CtrlTextBox"},
                                 {"BeatsBox", "CtrlTextBox"},
                                 {"Root", "CtrlTextBox"},
                                 {"RootNote", "CtrlPopupButton"},
                                 {"Author", "CtrlTextBox"},
                                 {"Description", "CtrlTextBox"},
                                 {"GuessButton", "CtrlButton"},
                                 {"CancelButton", "CtrlButton"},
                                 {"SaveButton", "CtrlButton"}}};
    // Each mismatch between the skin and the list becomes a failure of its own, so one run shows
    // them all.
    for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
    ASSERT_NE(Note(), nullptr);
    // 127 names are items 0 to 126, which is why the highest pitches in the next test stop at item
    // 126.
    EXPECT_EQ(Note()->GetItemCount(), 127u);
    // No audio file has been set yet, so this is the note the panel starts with.
    EXPECT_EQ(Note()->IntValue(), 69);
    EXPECT_FALSE(VCtrl::CtrlAnchorPanel::TheClass()->IsSubClassOfClass(MetaDataEditor::TheClass()));
}

TEST_F(LoopMetaData, EveryCommitIsLimitedAndShownAsTheWorkingCopy)
{
    VObjectRef<AudioFile> file = Loop("Loops/Beat.wav", "2");
    m_panel->SetAudioFile(file);
    struct Case
    {
        const char* box;
        std::string typed;
        const char* shown;   // the box's text after the commit
        int note;            // the popup's item after it, -1: not checked
    };
    // BPM is held to 20 to 1000 and Root to 1 to 20000; text that is no number ends at the lower
    // limit, so abc gives 20.00. The notes follow 69 + 12 * log2(f / 440), rounded and held to 0
    // to 126: 261.63 gives 60, while 20000 works out near 135 and stops at 126.
    const Case cases[] = {
        {"BPMBox", "10", "20.00", -1},        {"BPMBox", "5000", "1000.00", -1}, {"BPMBox", "", "20.00", -1},
        {"BPMBox", "abc", "20.00", -1},       {"BPMBox", "133.337", "133.34", -1},
        {"BarsBox", "-2", "0.00", -1},        {"BarsBox", "4", "4.00", -1},      {"BeatsBox", "x", "0.00", -1},
        {"BeatsBox", "3.5", "3.50", -1},      {"Root", "261.63", "261.63", 60},  {"Root", "0", "1.00", 0},
        {"Root", "20000", "20000.00", 126},   {"Root", "99999", "20000.00", 126},
        {"Root", "452", "452.00", 69}, // 0.47 of a semitone up
        {"Root", "453.2", "453.20", 70}, // 0.52 up: half away from zero
    };
    // The cases share one panel and run in order, so each commit replaces the value left by the
    // one before.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.box) + " <- '" + c.typed + "'");
        Commit(c.box, c.typed);
        EXPECT_EQ(Text(c.box), c.shown);
        if (c.note >= 0)
        {
            EXPECT_EQ(Note()->IntValue(), c.note);
        }
    }
    // Choosing a note writes its frequency.
    Note()->SetValue(57);
    // Item 57 is twelve semitones below 69, so 440 Hz is halved to 220.00.
    Note()->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    EXPECT_EQ(Text("Root"), "220.00");
    // A German locale reads the same numbers.
    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the text behind the returned pointer.
    const std::string saved = before ? before : "C";
    // setlocale returns null where this locale is not installed, and the check is then passed
    // over. Its decimal sign is a comma, so locale-dependent parsing would stop at the point and
    // lose the .5. The setting is process-wide and has to be put back for the tests that follow.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
    {
        Commit("BPMBox", "98.5");
        EXPECT_EQ(Text("BPMBox"), "98.50");
        std::setlocale(LC_NUMERIC, saved.c_str());
    }
    // Names: 80 characters keep 63; multi-byte ones are cut at a boundary.
    Commit("Author", std::string(80, 'a'));
    // 63 bytes and a terminator fill a 64-byte fixed string.
    EXPECT_EQ(Text("Author"), std::string(63, 'a'));
    std::string wide;
    for (int i = 0; i < 30; ++i) wide += "\xC3\xA9"; // é, 60 bytes
    wide += "ab\xE2\x82\xAC"; // 62 bytes then a 3-byte euro
    Commit("Description", wide);
    // The whole text has 65 bytes. A plain cut at 63 would keep one byte of the euro sign, so the
    // text ends before it, at 62.
    EXPECT_EQ(Text("Description"), wide.substr(0, 62));
    EXPECT_EQ(std::string(m_panel->GetWorkingCopy().m_description.CString()), wide.substr(0, 62));
    // Nothing reached the file.
    EXPECT_FLOAT_EQ(file->GetMasterSliceAnalysis()->GetMetaData().m_tempo, AudioFileMetaData::kDefaultTempo);
    Press("CancelButton");
    After(0.35);
    // Looked at again after the clock has moved on, so a write made by a delayed callback would
    // show here.
    EXPECT_FLOAT_EQ(file->GetMasterSliceAnalysis()->GetMetaData().m_tempo, AudioFileMetaData::kDefaultTempo);
}

TEST_F(LoopMetaData, GuessFillsTempoLengthAndPitchFromTheAudio)
{
    struct Case
    {
        const char* length;
        const char* tempo;
        const char* bars;
    };
    for (const Case& c : {Case{"2", "120.00", "1.00"}, Case{"4", "120.00", "2.00"}, Case{"1", "120.00", "0.00"}})
    {
        SCOPED_TRACE(c.length);
        // The length is part of the name, so each pass writes and loads a file of its own.
        VObjectRef<AudioFile> file = Loop(std::string("Guess/Loop ") + c.length + ".wav", c.length);
        m_panel->SetAudioFile(file);
        Press("GuessButton");
        AudioFileMetaData expected;
        // The expected values come from the same guess on the same buffer and path, so the test
        // checks that the panel shows that result, whatever pitch is found.
        expected.GuessKeyData(*file->GetAudioBuffer(), file->GetPath());
        EXPECT_EQ(Text("BPMBox"), SString::WithFormat<32>("%0.2f", static_cast<double>(expected.m_tempo)).StdString());
        EXPECT_EQ(Text("BarsBox"), SString::WithFormat<32>("%0.2f", static_cast<double>(expected.m_bars)).StdString());
        EXPECT_EQ(Text("BeatsBox"), SString::WithFormat<32>("%0.2f", static_cast<double>(expected.m_beats)).StdString());
        EXPECT_EQ(Text("Root"), SString::WithFormat<32>("%0.2f", static_cast<double>(expected.m_pitch)).StdString());
        // Here the figures are known beforehand: at 120 BPM a beat lasts 0.5 s, so 2 s hold four
        // beats, one bar of four.
        if (std::string(c.length) == "2")
        {
            EXPECT_EQ(Text("BPMBox"), c.tempo);
            EXPECT_EQ(Text("BarsBox"), c.bars);
        }
    }
}

TEST_F(LoopMetaData, SaveWritesTheAnalysisFileAndClosesAfterAThirdOfASecond)
{
    VObjectRef<AudioFile> file = Loop("Saved/Funk.wav", "2");
    // With a user analysis present, Save writes there and leaves the master at its default tempo.
    // The read-only folder test omits this step and finds its tempo in the master.
    file->SetUserSliceAnalysis(VFoundation::MakeRef<SliceAnalysis>());
    m_panel->SetAudioFile(file);
    Commit("BPMBox", "96");
    Commit("BarsBox", "2");
    Commit("BeatsBox", "1");
    Commit("Root", "220");
    Commit("Author", "Ana");
    Commit("Description", "Dusty break");
    Show();
    Press("SaveButton");
    const AudioFileMetaData& user = file->GetUserSliceAnalysis()->GetMetaData();
    EXPECT_FLOAT_EQ(user.m_tempo, 96.0f);
    EXPECT_FLOAT_EQ(user.m_bars, 2.0f);
    EXPECT_FLOAT_EQ(user.m_beats, 1.0f);
    EXPECT_FLOAT_EQ(user.m_pitch, 220.0f);
    EXPECT_STREQ(user.m_author.CString(), "Ana");
    EXPECT_FLOAT_EQ(file->GetMasterSliceAnalysis()->GetMetaData().m_tempo, AudioFileMetaData::kDefaultTempo)
        << "the user analysis takes the edit";
    EXPECT_TRUE(m_dialogs.Calls(Dialogs::Kind::Alert).empty());

    const std::string tsa =
        SliceAnalysis::ConvertAudioFileNameToTSAFileName(VFoundation::VString(file->GetPath().CString())).StdString();
    ASSERT_TRUE(std::filesystem::exists(tsa));
    // Python's own XML reader finds the values under the user analysis.
    const std::string script = TestTools::TempPath("read.py");
    // The numbers are attributes of AudioFileMetaData itself, while author and description are
    // child elements looked up by their name attribute. Without a User analysis the script prints
    // nothing and the comparison fails.
    TestTools::WriteText(script, "import sys, xml.etree.ElementTree as E\n"
                                 "for a in E.parse(sys.argv[1]).getroot().iter('SliceAnalysis'):\n"
                                 "    if a.get('name') == 'User':\n"
                                 "        m = a.find('AudioFileMetaData')\n"
                                 "        f = {c.get('name'): c.get('string') for c in m}\n"
                                 "        print(m.get('BPM'), m.get('Bars'), m.get('Beats'), m.get('Pitch'),"
                                 " f.get('Author'), f.get('Desc'))\n");
    const std::string printed = TestTools::TempPath("read.txt");
    ASSERT_EQ(TestTools::RunWithOutput({TORVA_SYSTEM_PYTHON3, script, tsa}, printed), 0);
    // The file holds 96, not the 96.00 of the box; the exact match also rules out a second User
    // entry, which would print another line.
    EXPECT_EQ(TestTools::ReadText(printed), "96 2 1 220 Ana Dusty break\n");
    // And the file reads back into a fresh load's analysis.
    VObjectRef<AudioFile> again = VFoundation::MakeRef<AudioFile>();
    // A new AudioFile has nothing in memory from the save, so the tempo checked below must come
    // from disk.
    again->LoadSliceAnalysis(file->GetPath(), nullptr, 0.0f, 1.0f);
    ASSERT_TRUE(again->GetUserSliceAnalysis());
    EXPECT_FLOAT_EQ(again->GetUserSliceAnalysis()->GetMetaData().m_tempo, 96.0f);

    // The two steps lie on either side of the closing delay: 0.2 s is still short of it, 0.4 s in
    // total is past it.
    After(0.2);
    EXPECT_TRUE(Shown()) << "not before 0.3 s";
    After(0.2);
    EXPECT_FALSE(Shown());
}

TEST_F(LoopMetaData, AReadOnlyFolderAlertsClosesAndKeepsTheValuesInMemory)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
    VObjectRef<AudioFile> file = Loop("Locked/Loop.wav", "2");
    // Locked only after Loop has written its sound file there. The permissions are put back right
    // after Save, ahead of the assertions, so a failure cannot leave a folder that resists
    // cleanup.
    ASSERT_EQ(::chmod(TestTools::TempPath("Locked").c_str(), 0555), 0);
    m_panel->SetAudioFile(file);
    Show();
    Commit("BPMBox", "90");
    Press("SaveButton");
    ::chmod(TestTools::TempPath("Locked").c_str(), 0755);
    const auto alerts = m_dialogs.Calls(Dialogs::Kind::Alert);
    // Exactly one alert, so a failed save is neither silent nor reported twice.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, MetaDataEditor::kSaveFailedText);
    EXPECT_FLOAT_EQ(file->GetMasterSliceAnalysis()->GetMetaData().m_tempo, 90.0f);
    // A failed save closes the panel too, once the delay has passed.
    After(0.4);
    EXPECT_FALSE(Shown());
}

TEST_F(LoopMetaData, ARexLoopShowsTheTempoItDeclaresWhateverIsTyped)
{
    // The tempo field is in thousandths of a BPM: 98000 is shown as 98.00.
    const REX::REXInfo oneBar = {1, 0, 0, 0, 98000, 61440, 4, 4, 0};
    std::filesystem::create_directories(TestTools::TempPath("Rex"));
    const std::string loop = REXTest::WriteLoop("Rex/Break.rx2", oneBar,
                                                {REXTest::Slice(0, 400, 0.5f), REXTest::Slice(30720, 400, 0.25f)});
    for (const std::string& path : {loop, loop + ".truncated"})
    {
        SCOPED_TRACE(path);
        VObjectRef<AudioFile> file = Loaded(path);
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->GetMasterSliceAnalysis());
        m_panel->SetAudioFile(file);
        EXPECT_EQ(Text("BPMBox"), "98.00");
        Commit("BPMBox", "140");
        // The box goes back to the declared tempo, while the typed 140 stays in the working copy;
        // display and stored value differ here on purpose.
        EXPECT_EQ(Text("BPMBox"), "98.00");
        EXPECT_FLOAT_EQ(m_panel->GetWorkingCopy().m_tempo, 140.0f) << "stored all the same";
    }
}

// Adds the drawing scale as a test parameter and takes the panel, the clock and the helpers from
// LoopMetaData.
class MetaDataPictures : public LoopMetaData, public ::testing::WithParamInterface<float>
{
};

TEST_P(MetaDataPictures, MetaDataDialogGolden)
{
    VObjectRef<AudioFile> file = Loop("Pictures/Funk Break 96.wav", "2");
    // A reference into the file's own analysis, filled in before SetAudioFile hands the file to
    // the panel; the panel shows its working copy, not later changes to the file.
    AudioFileMetaData& meta = file->GetMasterSliceAnalysis()->GetMetaData();
    meta.m_tempo = 96.0f;
    meta.m_bars = 2.0f;
    meta.m_pitch = 110.0f;
    meta.m_author = VFoundation::VFixedString<64>("Ana Ruiz");
    meta.m_description = VFoundation::VFixedString<64>("Dusty break, brushed snare");
    m_panel->SetAudioFile(file);
    auto image = TorvaTest::DrawOnGround(*m_panel, GetParam(), "EditorDarkest");
    ASSERT_TRUE(image);
    // Any scale above 1 is compared with the @2x picture, so a further scale in the list below
    // would need a picture name of its own.
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*image, TORVA_GOLDEN_DIR,
                                                  GetParam() > 1.0f ? "metadata-dialog@2x.png" : "metadata-dialog.png"));
}

INSTANTIATE_TEST_SUITE_P(Scales, MetaDataPictures, ::testing::Values(1.0f, 2.0f));

} // namespace
} // namespace AllocTest
