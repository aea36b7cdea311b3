// The missing-files dialog on the real instrument: a kit saved with sox
// files that were moved afterwards, loaded back through the hub, leaves one
// request per waiting layer; the header bar shows the real dialog, whose
// answers (scripted dialogs) land the files on their layers.
#include "AllocationTestSupport.h"

#include "CStaticTimer.h"
#include "CtrlButton.h"
#include "CtrlLabel.h"
#include "CtrlProgressBar.h"
#include "CtrlTableColumn.h"
#include "CtrlTableView.h"
#include "Editor.h"
#include "FileFindJob.h"
#include "FileFindPanel.h"
#include "GoldenImage.h"
#include "HeaderBar.h"
#include "Options.h"
#include "PanelPicture.h"
#include "ScriptedDialogs.h"
#include "SkinLint.h"
#include "SynthEditorBase.h"

#include <condition_variable>

namespace AllocTest {
namespace {

namespace fs = std::filesystem;
using Dialogs = VCtrl::ScriptedDialogs;
using VFoundation::SString;

// One layer's place and the file it plays. The three indices count from zero while the table
// counts from one, so {0, 2, 1, "Kick.wav"} is listed as Kick.wav, 1, 3, 2.
struct Place
{
    int engine, pad, layer;
    // A bare name. LoadMovedKit puts "Samples/" in front of it when saving, and Moved() puts
    // "Moved/" in front for the place the file lies in afterwards.
    const char* file;
};
// Five waiting layers; two of them wait for the same kick.
constexpr Place kKit[] = {
    {0, 0, 0, "Kick.wav"}, {0, 1, 0, "Snare.wav"}, {0, 2, 0, "Hat.wav"}, {0, 2, 1, "Kick.wav"}, {0, 3, 0, "Clap.wav"},
};

// Waits on the find server in front of the scan, so the test sees the
// dialog in its scanning state for as long as it likes.
class GateJob : public VFoundation::VJob
{
public:
    // Blocks the server's thread until Open() has run. The wait tests m_open itself, so a spurious
    // wake goes back to waiting, and an Open() that came before the job started lets it through at
    // once.
    bool DoJob() override
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_wake.wait(lock, [this] { return m_open; });
        return true;
    }
    float JobProgress() override { return 0.0f; }
    // The flag changes under the same lock the waiter checks it with; otherwise the notify could
    // fall between that check and the sleep and be lost. A second call does no harm, which
    // TearDown relies on.
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_open = true;
        m_wake.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_open = false;
};

// Drives the dialog as a user would, with answers queued in m_dialogs beforehand, and judges the
// result by the requests still open and by the file each of the instrument's layers ends up with.
class FindFiles : public HubTest
{
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        // A skipped base setup may leave no instrument to ask for its editor, so nothing below may
        // run then.
        if (IsSkipped()) return;
        m_header = m_torva->GetEditor()->GetHeaderBar();
        // The remembered folder is stored outside the dialog. Emptying it here means a test that
        // reads the key sees just what its own run wrote.
        Options::WriteString(SString(FileFindPanel::kLastLocationKey), SString());
    }
    void TearDown() override
    {
        // A test that stopped at a failed assertion before its own Open() would leave the server's
        // thread waiting in the gate while the base class tears down. Tests that never held the
        // server have no gate.
        if (m_gate) m_gate->Open();
        HubTest::TearDown();
    }

    // The kit of kKit saved with its files in Samples/, the files then moved
    // to Moved/ and the kit loaded back: five requests.
    void LoadMovedKit()
    {
        for (const Place& p : kKit)
        {
            const std::string path = TestTools::TempPath(std::string("Samples/") + p.file);
            // Kick.wav stands twice in kKit but is made once, with 400 from pad 0; when pad 2 asks
            // for it again the file is there, and 600 is used for Hat.wav alone.
            if (!fs::exists(path)) Sound(p.file, 400 + 100 * p.pad, "Samples");
            PutLayer(p.engine, p.pad, p.layer, Loaded(path));
        }
        const std::string kit = TestTools::TempPath("Moved Kit.torvakit");
        ASSERT_TRUE(m_torva->SerializeCurrentKit(SString(kit.c_str())));
        // The layers have to be emptied, and the messages about it handled, before the tick below:
        // a file still held by a layer would stay in the cache.
        for (const Place& p : kKit) PutLayer(p.engine, p.pad, p.layer, {});
        m_torva->GetMessagePort()->ProcessEditorMessages();
        EditorTick(); // the cache lets go of the files nothing holds
        // Renaming a folder onto one that exists and is not empty fails, so leftovers of an
        // earlier run go first.
        fs::remove_all(TestTools::TempPath("Moved"));
        fs::rename(TestTools::TempPath("Samples"), TestTools::TempPath("Moved"));
        Hub().DoLoadFile(VFoundation::VString(kit.c_str()), 0, -1, -1, -1, false, true, false, false);
        ASSERT_TRUE(Settle());
        // Requests are counted by layer and not by file: four files are missing, but Kick.wav is
        // awaited by two layers, which makes five.
        ASSERT_EQ(Files().GetAudioFileRequests().size(), std::size(kKit));
    }
    std::string Moved(const char* file) const { return TestTools::TempPath(std::string("Moved/") + file); }

    // The dialog the header bar made, shown as e_runFindFile shows it.
    FileFindPanel& Shown()
    {
        // A dialog the header bar already holds is used again, so a test may call Show()
        // repeatedly, as the remove test does for its three cases.
        if (!m_header->GetFileFindPanel())
        {
            auto message = VFoundation::MakeRef<VMessaging::TMessage<6, 3>>();
            message->SetMessageType(MessageType::e_runFindFile);
            m_header->HandleMessage(message.get());
        }
        auto* holder = dynamic_cast<FileFindPanel::Holder*>(m_header->GetFileFindPanel());
        EXPECT_NE(holder, nullptr) << "the header bar makes the real dialog";
        return *holder->GetPanel();
    }
    FileFindPanel& Show()
    {
        FileFindPanel& panel = Shown();
        panel.Show();
        // Gives the opening animation and the dialog's own tick time to run before a test looks at
        // the panel.
        Ticks(30);
        return panel;
    }
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // Every timer callback: the dialog's tick and the root's animations.
            VCtrl::CStaticTimer::Get()->ProcessCallbackList();
            Tick();
        }
    }
    bool OnScreen(FileFindPanel& panel)
    {
        // Being shown means being a child of the dialog overlay. A closed panel has merely left
        // it, so tests can still ask the object things afterwards.
        VCtrl::Ctrl* overlay = m_torva->GetSynthEditorBase()->GetDialogOverlay();
        return overlay && panel.GetParent() == overlay;
    }
    // The rows as the table shows them: name, engine, pad, layer.
    static std::vector<std::vector<std::string>> Rows(const FileFindPanel& panel)
    {
        std::vector<std::vector<std::string>> rows;
        // No row count is asked for: the loop ends at the first index where none of the four
        // columns has a cell. A row lacking some of its cells comes out shorter and so fails a
        // comparison.
        for (unsigned r = 0;; ++r)
        {
            std::vector<std::string> row;
            for (int c = 0; c < 4; ++c)
                if (auto cell = panel.GetColumn(c)->GetCellAt(r)) row.push_back(cell->GetText().StdString());
            if (row.empty()) return rows;
            rows.push_back(row);
        }
    }
    std::vector<unsigned> Selected(const FileFindPanel& panel) const
    {
        std::vector<unsigned> rows;
        // Row r of the table goes with entry r of the listed requests, so the length of that list
        // bounds the rows to look at.
        for (unsigned r = 0; r < panel.GetListedRequests().size(); ++r)
            if (panel.GetTable()->IsRowSelected(r)) rows.push_back(r);
        return rows;
    }
    void Select(FileFindPanel& panel, std::initializer_list<unsigned> rows)
    {
        // Toggling flips a row, so the old selection must be cleared first for each toggle to mean
        // "select". A row given twice would end up unselected.
        panel.GetTable()->ClearRowSelection();
        for (unsigned r : rows) panel.GetTable()->ToggleRowSelection(r);
        panel.DoUpdateButtonState();
    }
    static void Press(VCtrl::Ctrl* button)
    {
        ASSERT_NE(button, nullptr);
        // Speaks to the button's listeners directly, without a mouse event, and does not look at
        // whether the button is enabled. Tests that care about that check IsUserEnabled
        // themselves.
        button->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    }
    // The audio side applies what was posted; the file each layer plays.
    std::string FileOn(int e, int p, int l)
    {
        // A landed file reaches the layer by a posted message, so reading the layer without this
        // could still show the old state. An empty result stands for a missing layer as well as
        // for a layer without a file.
        m_torva->ProcessMessages();
        Layer* layer = m_torva->GetLayerPtr(e, p, l);
        if (!layer || !layer->GetAudioFile()) return "";
        return layer->GetAudioFile()->GetPath().StdString();
    }
    std::vector<std::string> OpenPaths()
    {
        std::vector<std::string> paths;
        for (const AudioFileLoadRequest& r : Files().GetAudioFileRequests())
            if (r.IsOpen()) paths.push_back(r.GetPath().GetLastPathComponent().StdString());
        return paths;
    }
    void Request(const std::string& path, int engine, int pad, int layer)
    {
        // The instrument's layer starts empty, so a path read from it later must have been landed
        // by the dialog.
        PutLayer(engine, pad, layer, {});
        // A new Layer that carries the place, not the instrument's own object. FileOn reads the
        // instrument's layer, so the file has to get there by engine, pad and layer number.
        auto waiting = VFoundation::MakeRef<Layer>(engine, pad, layer, m_torva, nullptr);
        Files().RequestAudioFileLoad(AudioFileLoadRequest(SString(path.c_str()), waiting, AudioFileMarkers(0, 100),
                                                          AudioFileMarkers(0, 100), false));
    }
    // A request nothing in the test's trees answers.
    AudioFileLoadRequest WaitingFor(const char* path)
    {
        // Not filed with Files(): it goes straight into a job the test makes, so it neither
        // appears in the dialog nor adds to the open requests.
        return AudioFileLoadRequest(SString(path), VFoundation::MakeRef<Layer>(7, 15, 7, m_torva, nullptr),
                                    AudioFileMarkers(0, 1), AudioFileMarkers(0, 1), false);
    }
    // A scan waits behind a job of the test's on the find server.
    void HoldTheServer(FileFindPanel& panel)
    {
        // The server has to run before the gate can be queued on it, and the gate has to be queued
        // before AutoButton is pressed, or the scan would be ahead of it.
        panel.StartServer();
        m_gate = VFoundation::MakeRef<GateJob>();
        ASSERT_TRUE(panel.GetJobServer()->AddJobBlocking(VFoundation::VObjectRef<VFoundation::VJob>(m_gate), true));
    }
    bool ScanEnded(FileFindPanel& panel)
    {
        // Gives up after 2000 rounds, each sleeping at least 2 ms, so a scan that hangs fails the
        // test after some four seconds or more instead of blocking it. The ticks keep the dialog
        // alive while the scan works on another thread.
        for (int i = 0; i < 2000 && panel.IsScanning(); ++i)
        {
            Ticks(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return !panel.IsScanning();
    }

    Dialogs m_dialogs;
    HeaderBar* m_header = nullptr;
    // Shared with the server's queue, and kept here so the test and TearDown can still open the
    // gate.
    VFoundation::VObjectRef<GateJob> m_gate;
};

TEST_F(FindFiles, TheSkinHasEveryControlTheDialogConnects)
{
    // Pairs of control name and expected class. Renaming or retyping a control in the skin, or
    // connecting a new one in the dialog, means changing this list too.
    const SkinLint::Entry entry{"Products/Torva/Resources/FileFindPanel.skin",
                                {{"Finished", "CtrlButton"},
                                 {"ManualButton", "CtrlButton"},
                                 {"AutoButton", "CtrlButton"},
                                 {"AbortButton", "CtrlButton"},
                                 {"RemoveButton", "CtrlButton"},
                                 {"SelectAll", "CtrlButton"},
                                 {"SelectNone", "CtrlButton"},
                                 {"FileList", "CtrlTableView"},
                                 {"HoldingPanel", "CtrlPanel"},
                                 {"ScanningPanel", "CtrlPanel"},
                                 {"ScanLabel", "CtrlLabel"},
                                 {"ProgressBar", "CtrlProgressBar"},
                                 {"TitleLabel", "CtrlLabel"}}};
    for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
}

TEST(FileFindPanelNames, RowNamesStartFoldersAndFolderJoins)
{
    struct Case
    {
        const char* path;
        const char* name;
        const char* joined; // in "/in"
    };
    // The ending ".truncated" is dropped from the shown name in either case but kept in the joined
    // path, so a row reading Loop.rx2 still looks for Loop.rx2.truncated. Backslashes split a path
    // as slashes do. Names that are no file join to an empty path instead of naming the folder or
    // its parent.
    const Case cases[] = {
        {"/s/Kick.wav", "Kick.wav", "/in/Kick.wav"},
        {"C:\\Samples\\Snare.WAV", "Snare.WAV", "/in/Snare.WAV"},
        {"/s/Loop.rx2.truncated", "Loop.rx2", "/in/Loop.rx2.truncated"},
        {"/s/Loop.rx2.TRUNCATED", "Loop.rx2", "/in/Loop.rx2.TRUNCATED"},
        {"/s/..", "..", ""},
        {"/s/.", ".", ""},
        {"/s/", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileFindPanel::DisplayName(SString(c.path)).StdString(), c.name);
        EXPECT_EQ(FileFindPanel::PathInFolder(SString("/in"), SString(c.path)).StdString(), c.joined);
    }

    const std::string root = TestTools::TempPath("Starts/Deep");
    fs::create_directories(root);
    const SString fallback("/fallback");
    EXPECT_EQ(FileFindPanel::StartFolderFor(SString((root + "/Kick.wav").c_str()), fallback).StdString(), root);
    // Both "Gone" folders are missing, so the search climbs from Starts/Deep/Gone/Gone past
    // Starts/Deep/Gone to Starts/Deep, which was created above.
    EXPECT_EQ(FileFindPanel::StartFolderFor(SString((root + "/Gone/Gone/Kick.wav").c_str()), fallback).StdString(),
              root)
        << "the nearest folder that exists";
    EXPECT_EQ(FileFindPanel::StartFolderFor(SString("Kick.wav"), fallback).StdString(), "/fallback");
    EXPECT_EQ(FileFindPanel::StartFolderFor(SString("/Kick.wav"), fallback).StdString(), "/fallback")
        << "less than two characters left";
    EXPECT_EQ(FileFindPanel::StartFolderFor(SString("nowhere/at/all/Kick.wav"), fallback).StdString(), "/fallback");
}

TEST_F(FindFiles, TheHeaderBarShowsTheRealDialogListingEveryWaitingLayerAllSelected)
{
    LoadMovedKit();
    FileFindPanel& panel = Show();
    EXPECT_TRUE(OnScreen(panel));
    // The position is taken from the panel itself, so this line checks the size of 650 by 400 and
    // nothing about where the dialog sits.
    EXPECT_EQ(panel.GetRect(), VCtrl::TRect<int>(panel.X(), panel.Y(), 650, 400));
    EXPECT_EQ(panel.GetTitleLabel()->StringValue().StdString(), FileFindPanel::kListingTitle);
    std::vector<std::vector<std::string>> expected;
    for (const Place& p : kKit)
        expected.push_back({p.file, std::to_string(p.engine + 1), std::to_string(p.pad + 1),
                            std::to_string(p.layer + 1)});
    std::vector<std::vector<std::string>> rows = Rows(panel);
    // Both sides are sorted because the order of the rows is not what is tested here.
    std::sort(expected.begin(), expected.end());
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(Selected(panel), (std::vector<unsigned>{0, 1, 2, 3, 4}));
    EXPECT_EQ(panel.GetColumn(0)->GetTitle().StdString(), "Filename");
    EXPECT_GE(panel.GetColumn(0)->Width(), 340);

    for (const char* name : {"ManualButton", "AutoButton", "RemoveButton", "SelectNone", "SelectAll"})
        EXPECT_TRUE(panel.GetButton(name)->IsUserEnabled()) << name;
    Press(panel.GetButton("SelectNone"));
    EXPECT_TRUE(Selected(panel).empty());
    // With nothing selected there is nothing to locate, remove or deselect. AbortButton is off as
    // well because no scan is running.
    for (const char* name : {"ManualButton", "AutoButton", "RemoveButton", "SelectNone", "AbortButton"})
        EXPECT_FALSE(panel.GetButton(name)->IsUserEnabled()) << name;
    EXPECT_TRUE(panel.GetButton("SelectAll")->IsUserEnabled());
    Press(panel.GetButton("SelectAll"));
    EXPECT_EQ(Selected(panel).size(), 5u);

    // Done closes it and puts the current engine in front again.
    const int selects = m_torva->Count(MT::e_selectEngine);
    Press(panel.GetButton("Finished"));
    Ticks(40);
    m_torva->ProcessMessages();
    EXPECT_EQ(m_torva->Count(MT::e_selectEngine), selects + 1);
    EXPECT_FALSE(OnScreen(panel));
    EXPECT_EQ(Files().GetAudioFileRequests().size(), 5u) << "closing gives nothing up";
    // The requests outlive the dialog, so the test clears them itself.
    Files().ClearAudioFileRequests();
}

TEST_F(FindFiles, ALocatedFileServesItsPathAndTheSameFolderIsOfferedForTheOthers)
{
    LoadMovedKit();
    // The only one in another folder: nothing else is offered for it.
    fs::create_directories(TestTools::TempPath("Elsewhere"));
    fs::rename(Moved("Clap.wav"), TestTools::TempPath("Elsewhere/Clap.wav"));
    FileFindPanel& panel = Show();

    // The answers are queued in the order they are needed: Kick.wav's path serves pads 0 and 2,
    // Yes takes Snare.wav and Hat.wav from the same folder, and Clap.wav gets the second file
    // dialog. Five layers need two file dialogs and one question.
    m_dialogs.QueuePath(Moved("Kick.wav"));
    m_dialogs.QueueAnswer(VCtrl::FileDialog::kYes); // Snare and Hat from the same folder
    m_dialogs.QueuePath(TestTools::TempPath("Elsewhere/Clap.wav"));
    Press(panel.GetButton("ManualButton"));

    const auto opens = m_dialogs.Calls(Dialogs::Kind::OpenFile);
    ASSERT_EQ(opens.size(), 2u) << "Kick's two layers and the offered files need no dialog";
    EXPECT_EQ(opens[0].title, "Please locate Kick.wav");
    EXPECT_EQ(opens[0].proposedName, "Kick.wav");
    EXPECT_EQ(opens[1].title, "Please locate Clap.wav");
    const auto questions = m_dialogs.Calls(Dialogs::Kind::Question);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, "The selected directory appears to contain other matching files\n"
                                 "The files we think match are:\n\nSnare.wav\nHat.wav\n\n"
                                 "Would you like to use this path for these files as well?");
    for (const Place& p : kKit)
    {
        const std::string expected =
            std::string(p.file) == "Clap.wav" ? TestTools::TempPath("Elsewhere/Clap.wav") : Moved(p.file);
        // The scripted calls show merely what was asked; this checks that each layer got its own
        // file, including both that wait for the kick.
        EXPECT_EQ(FileOn(p.engine, p.pad, p.layer), expected) << p.pad << "/" << p.layer;
    }
    // Nothing left: the requests go and the dialog closes.
    Ticks(40);
    EXPECT_TRUE(Files().GetAudioFileRequests().empty());
    EXPECT_FALSE(OnScreen(panel));
    EXPECT_EQ(Options::ReadString(SString(FileFindPanel::kLastLocationKey), SString()).StdString(), "")
        << "only the folder scan keeps its folder";
    EXPECT_EQ(panel.GetLastLocation().StdString(), TestTools::TempPath("Elsewhere"));
}

TEST_F(FindFiles, CancelsAskToGoOnAfterTwoThenFourMoreAndABrokenFileIsGivenUp)
{
    // Eight requests on engine 1, pads 0 to 7, enough to pass both limits and leave two files
    // over.
    for (int i = 0; i < 8; ++i) Request("/gone/File" + std::to_string(i) + ".wav", 1, i, 0);
    FileFindPanel& panel = Show();

    // Two cancels, "Yes"; four more, "No": the seventh and eighth are never asked for.
    for (int i = 0; i < 2; ++i) m_dialogs.QueuePath("");
    m_dialogs.QueueAnswer(VCtrl::FileDialog::kYes);
    for (int i = 0; i < 4; ++i) m_dialogs.QueuePath("");
    m_dialogs.QueueAnswer(VCtrl::FileDialog::kNo);
    Press(panel.GetButton("ManualButton"));
    // Files 0 and 1 are cancelled, then Yes; files 2 to 5 are cancelled, then No. That makes six
    // file dialogs and two questions.
    EXPECT_EQ(m_dialogs.Calls(Dialogs::Kind::OpenFile).size(), 6u);
    const auto questions = m_dialogs.Calls(Dialogs::Kind::Question);
    ASSERT_EQ(questions.size(), 2u);
    for (const auto& q : questions) EXPECT_EQ(q.text, FileFindPanel::kKeepFindingQuestion);
    // A cancel gives nothing up: all eight requests stay open and listed.
    EXPECT_EQ(OpenPaths().size(), 8u);
    EXPECT_EQ(Rows(panel).size(), 8u);
    EXPECT_TRUE(OnScreen(panel));

    // A cancel on the last one asks nothing.
    m_dialogs.ClearCalls();
    // Two files are cancelled here too, but the second is the last one selected, so there is
    // nothing left to go on with and no question comes.
    Select(panel, {6, 7});
    m_dialogs.QueuePath("");
    m_dialogs.QueuePath("");
    Press(panel.GetButton("ManualButton"));
    EXPECT_EQ(m_dialogs.Calls(Dialogs::Kind::Question).size(), 0u) << "the first cancel does not reach two";

    // A file that does not load: the alert, and the request is given up.
    const std::string broken = TestTools::TempPath("Broken/File3.wav");
    fs::create_directories(fs::path(broken).parent_path());
    TestTools::WriteText(broken, "not a sound");
    m_dialogs.ClearCalls();
    // Row 3 is File3.wav, on pad 3, because the cancels left the list as it was filed. The broken
    // file has the same name, so its content is the sole reason it fails.
    Select(panel, {3});
    m_dialogs.QueuePath(broken);
    Press(panel.GetButton("ManualButton"));
    const auto alerts = m_dialogs.Calls(Dialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, "Failed to load audio file on path " + broken);
    EXPECT_EQ(OpenPaths().size(), 7u);
    EXPECT_EQ(Rows(panel).size(), 7u);
    EXPECT_EQ(FileOn(1, 3, 0), "");
    Files().ClearAudioFileRequests();
}

TEST_F(FindFiles, RemoveDropsExactlyTheSelectedRequests)
{
    struct Case
    {
        std::vector<unsigned> selected;
        std::vector<std::string> left;
    };
    // Requests are filed as A, B, C, so rows 0 and 2 are A and C and leave B. The last case
    // empties the list.
    const Case cases[] = {
        {{1}, {"A.wav", "C.wav"}},
        {{0, 2}, {"B.wav"}},
        {{0, 1, 2}, {}},
    };
    for (const Case& c : cases)
    {
        // Each case starts from the same three requests; without this, what the last case left
        // would shift the row numbers.
        Files().ClearAudioFileRequests();
        Request("/gone/A.wav", 2, 0, 0);
        Request("/gone/B.wav", 2, 1, 0);
        Request("/gone/C.wav", 2, 2, 0);
        FileFindPanel& panel = Show();
        panel.GetTable()->ClearRowSelection();
        for (unsigned r : c.selected) panel.GetTable()->ToggleRowSelection(r);
        Press(panel.GetButton("RemoveButton"));
        EXPECT_EQ(OpenPaths(), c.left);
        EXPECT_EQ(Rows(panel).size(), c.left.size());
        EXPECT_EQ(Selected(panel).size(), c.left.size()) << "every row selected again";
    }
    Files().ClearAudioFileRequests();
}

TEST_F(FindFiles, AFolderScanLandsTheFilesStaysInItsTreeAndReturnsToTheList)
{
    // The tree: nested folders, names differing only in case, a link loop,
    // a link out to a folder that holds a file asked for, and names that
    // are no file.
    const std::string tree = TestTools::TempPath("Tree");
    const std::string outside = TestTools::TempPath("Outside");
    fs::create_directories(tree + "/A/B/C");
    fs::create_directories(outside);
    const std::string kick = LayerTest::MakeSine("Tree/A/B/C/Kick.wav", "300s");
    // The two names differ only in case and lie in different folders, so both files can exist even
    // where the file system ignores case. Each request must get the file spelled as it is.
    const std::string lower = LayerTest::MakeSine("Tree/A/kick.wav", "200s");
    LayerTest::MakeSine("Outside/Far.wav", "200s");
    // Leads back to Tree/A from inside it: a walk that followed links would go A/B/Loop/B/Loop and
    // on without end.
    fs::create_directory_symlink(tree + "/A", tree + "/A/B/Loop");
    // Far.wav can be reached from the tree through this link alone, so its request stays open
    // exactly when links are not followed.
    fs::create_directory_symlink(outside, tree + "/Out");
    Request("/gone/Kick.wav", 3, 0, 0);
    Request("/gone/kick.wav", 3, 1, 0);
    Request("/gone/Far.wav", 3, 2, 0);
    Request("/gone/..", 3, 3, 0);
    Request("/gone/.", 3, 4, 0);
    Request("/gone/", 3, 5, 0);
    FileFindPanel& panel = Show();

    m_dialogs.QueuePath(tree);
    Press(panel.GetButton("AutoButton"));
    ASSERT_TRUE(ScanEnded(panel));
    Ticks(60);
    EXPECT_EQ(FileOn(3, 0, 0), kick);
    EXPECT_EQ(FileOn(3, 1, 0), lower);
    EXPECT_EQ(FileOn(3, 2, 0), "") << "links are never followed out of the tree";
    // Of six requests the two kicks are served. The rest keep their order, and the names that are
    // no file stay open without matching a folder.
    EXPECT_EQ(OpenPaths(), (std::vector<std::string>{"Far.wav", "..", ".", ""}));
    EXPECT_EQ(Rows(panel).size(), 4u);
    // The scan made the panel taller to show its strip; back in the list it must have its first
    // height again.
    EXPECT_EQ(panel.Height(), 400);
    EXPECT_TRUE(panel.GetHoldingPanel()->IsUserEnabled());
    EXPECT_FALSE(panel.GetScanningPanel()->IsUserEnabled());
    EXPECT_EQ(panel.GetTitleLabel()->StringValue().StdString(), FileFindPanel::kListingTitle);
    EXPECT_TRUE(OnScreen(panel));
    // The folder the user chose is stored, not the deeper one in which a file was found.
    EXPECT_EQ(Options::ReadString(SString(FileFindPanel::kLastLocationKey), SString()).StdString(), tree);
    const auto folders = m_dialogs.Calls(Dialogs::Kind::ChooseDirectory);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].text, "Please choose a start location for finding the files");
    EXPECT_EQ(folders[0].title, "Please choose a search location");

    // The same-folder offer never names what is no file.
    fs::create_directories(TestTools::TempPath("Flat"));
    const std::string far = LayerTest::MakeSine("Flat/Far.wav", "200s");
    m_dialogs.ClearCalls();
    // With both kicks gone from the list, Far.wav has moved up to row 0.
    Select(panel, {0});
    m_dialogs.QueuePath(far);
    Press(panel.GetButton("ManualButton"));
    // Three requests are still open beside Far.wav, but "..", "." and the empty name must not be
    // taken for files lying in Flat, so there is nothing to offer.
    EXPECT_TRUE(m_dialogs.Calls(Dialogs::Kind::Question).empty());
    EXPECT_EQ(FileOn(3, 2, 0), far);
    Files().ClearAudioFileRequests();
}

TEST_F(FindFiles, TheScanningStateShowsTheJobsProgressAndAScanThatFindsAllCloses)
{
    fs::create_directories(TestTools::TempPath("Scan/One/Two"));
    const std::string kick = LayerTest::MakeSine("Scan/One/Two/Kick.wav", "300s");
    Request("/gone/Kick.wav", 4, 0, 0);
    Request("/gone/Kick.wav", 4, 1, 0);
    FileFindPanel& panel = Show();
    // Must come before the press: the scan then queues behind the gate, and the scanning state
    // holds still for the checks below.
    HoldTheServer(panel);

    m_dialogs.QueuePath(TestTools::TempPath("Scan"));
    Press(panel.GetButton("AutoButton"));
    EXPECT_TRUE(panel.IsScanning());
    EXPECT_FALSE(panel.GetHoldingPanel()->IsUserEnabled());
    EXPECT_TRUE(panel.GetScanningPanel()->IsUserEnabled());
    EXPECT_EQ(panel.GetTitleLabel()->StringValue().StdString(), FileFindPanel::kScanningTitle);
    Ticks(60);
    const VCtrl::Ctrl* strip = panel.GetScanningPanel();
    EXPECT_EQ(panel.Height(), strip->Y() + strip->Height()) << "grown to show the strip";

    // A walk part of the way down stands for the running scan.
    auto walked = VFoundation::MakeRef<FileFindJob>();
    // Nothing in the tree answers None.wav, so the walk is not cut short by a find. It runs on the
    // test's own thread and leaves the job with a path and a progress to show.
    walked->SetRequests({WaitingFor("/gone/None.wav")});
    walked->SearchLocation(SString(TestTools::TempPath("Scan/One").c_str()), 0.5f);
    // The panel is told of the job as if the server had started it, and the next tick copies the
    // job's values into the bar and the label. The expectations read the job itself rather than
    // fixed numbers.
    panel.JobStarted(nullptr, walked.get());
    Ticks(1);
    EXPECT_FLOAT_EQ(panel.GetProgressBar()->FloatValue(), walked->JobProgress());
    EXPECT_EQ(panel.GetScanLabel()->StringValue().StdString(), walked->GetCurrentPath().StdString());
    EXPECT_FALSE(panel.GetScanLabel()->StringValue().IsEmpty());

    m_gate->Open();
    ASSERT_TRUE(ScanEnded(panel));
    Ticks(40);
    EXPECT_EQ(FileOn(4, 0, 0), kick);
    // One file found in the scan serves both layers that wait for its path.
    EXPECT_EQ(FileOn(4, 1, 0), kick);
    EXPECT_TRUE(OpenPaths().empty());
    EXPECT_FALSE(OnScreen(panel)) << "everything found: the dialog goes";
}

TEST_F(FindFiles, RequestsFiledDuringAScanKeepTheirTargets)
{
    fs::create_directories(TestTools::TempPath("Race"));
    const std::string snare = LayerTest::MakeSine("Race/Snare.wav", "300s");
    Request("/gone/Snare.wav", 5, 0, 0);
    FileFindPanel& panel = Show();
    HoldTheServer(panel);
    m_dialogs.QueuePath(TestTools::TempPath("Race"));
    Press(panel.GetButton("AutoButton"));

    // A load elsewhere meanwhile: one request cleared, two filed in front.
    Files().ClearAudioFileRequests();
    Request("/gone/Tom.wav", 5, 1, 0);
    Request("/gone/Snare.wav", 5, 2, 0);
    m_gate->Open();
    ASSERT_TRUE(ScanEnded(panel));
    Ticks(40);
    // The scan's copy knew only pad 0's request: by path and place, the
    // new requests stay as they were filed.
    EXPECT_EQ(FileOn(5, 0, 0), snare);
    // Pad 2 waits for the very same path as pad 0 and still stays open: matching by path alone
    // would have closed its request.
    EXPECT_EQ(OpenPaths(), (std::vector<std::string>{"Tom.wav", "Snare.wav"}));
    EXPECT_EQ(FileOn(5, 1, 0), "");
    Files().ClearAudioFileRequests();
}

TEST_F(FindFiles, AbortStopsTheScanAndWhatWasFoundIsApplied)
{
    fs::create_directories(TestTools::TempPath("Abort"));
    Request("/gone/Nowhere.wav", 6, 0, 0);
    FileFindPanel& panel = Show();
    HoldTheServer(panel);
    m_dialogs.QueuePath(TestTools::TempPath("Abort"));
    Press(panel.GetButton("AutoButton"));
    auto running = VFoundation::MakeRef<FileFindJob>();
    // The real scan is held behind the gate, so the panel is given this job as the running one and
    // the abort can be read from it.
    panel.JobStarted(nullptr, running.get());
    Press(panel.GetButton("AbortButton"));
    EXPECT_TRUE(running->IsAbortRequested()) << "the abort reaches the running job";
    // The real scan still has to come to its end after the abort; opening the gate lets the server
    // reach it.
    m_gate->Open();
    ASSERT_TRUE(ScanEnded(panel));
    Ticks(40);
    EXPECT_EQ(OpenPaths(), std::vector<std::string>{"Nowhere.wav"});
    EXPECT_TRUE(OnScreen(panel));
    Files().ClearAudioFileRequests();
}

TEST_F(FindFiles, TheScanRunsBesideTheAudioAndTheEditor)
{
    fs::create_directories(TestTools::TempPath("Busy/In"));
    std::vector<std::string> made;
    for (int i = 0; i < 6; ++i)
        made.push_back(LayerTest::MakeSine("Busy/In/F" + std::to_string(i) + ".wav", "200s"));
    for (int i = 0; i < 6; ++i) Request("/gone/F" + std::to_string(i) + ".wav", 7, i, 0);
    FileFindPanel& panel = Show();
    // Audio starts before the scan, so the files land on their layers while it runs.
    StartAudio();
    m_dialogs.QueuePath(TestTools::TempPath("Busy"));
    Press(panel.GetButton("AutoButton"));
    ASSERT_TRUE(ScanEnded(panel));
    Ticks(40);
    // FileOn handles the instrument's messages on the test's thread, so the audio is stopped
    // before the layers are read.
    StopAudio();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(FileOn(7, i, 0), made[static_cast<size_t>(i)]);
    EXPECT_FALSE(OnScreen(panel));
}

// The parameter is the drawing scale. Each value runs the whole test again and is compared with
// its own pair of pictures.
class FindFilesPictures : public FindFiles, public ::testing::WithParamInterface<float>
{
};

TEST_P(FindFilesPictures, MissingFilesGolden)
{
    const float scale = GetParam();
    const char* names[] = {"Kick 01.wav", "Snare Tight.wav", "Hat Closed.wav", "Crash Long.aif", "Loop Funk.rx2.truncated"};
    // Spreads the rows over different numbers: i = 4 gives engine 0, pad 7, layer 1, listed as 1,
    // 8, 2. That row also shows its name without ".truncated".
    for (int i = 0; i < 5; ++i) Request(std::string("/Volumes/Samples/Kit/") + names[i], i % 2, i + 3, i % 3);
    FileFindPanel& panel = Show();
    // Two rows out of five, so the picture holds both selected and unselected ones.
    Select(panel, {1, 3});
    auto image = TorvaTest::DrawOnGround(panel, scale, "PanelDark");
    ASSERT_TRUE(image);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*image, TORVA_GOLDEN_DIR,
                                                  scale > 1.0f ? "missing-files@2x.png" : "missing-files.png"));

    HoldTheServer(panel);
    const std::string root = TestTools::TempPath("Pictures/Drums/Kits");
    fs::create_directories(root);
    m_dialogs.QueuePath(TestTools::TempPath("Pictures"));
    Press(panel.GetButton("AutoButton"));
    // Lets the panel finish growing, so the picture does not catch it halfway.
    Ticks(60);
    auto walked = VFoundation::MakeRef<FileFindJob>();
    walked->SetRequests({WaitingFor("/gone/None.wav")});
    walked->SearchLocation(SString(TestTools::TempPath("Pictures/Drums").c_str()), 0.4f);
    panel.JobStarted(nullptr, walked.get());
    Ticks(1);
    // The picture shows a scan under way wherever the test's tree lies.
    panel.GetScanLabel()->SetValue(VFoundation::VString(SString("/Volumes/Samples/Drums/Kits")));
    // Set after the last tick, like the label: another tick would write the walked job's path and
    // progress over both, and that path differs from machine to machine.
    panel.GetProgressBar()->SetValue(0.4f);
    image = TorvaTest::DrawOnGround(panel, scale, "PanelDark");
    ASSERT_TRUE(image);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(
        *image, TORVA_GOLDEN_DIR, scale > 1.0f ? "missing-files-scanning@2x.png" : "missing-files-scanning.png"));
    m_gate->Open();
    // The scan has to end before the requests are cleared and the test leaves, since it is still
    // queued on the server until then.
    ASSERT_TRUE(ScanEnded(panel));
    Files().ClearAudioFileRequests();
}

// A scale above 1 picks the "@2x" pictures, so a new value here needs a matching choice of file
// names in the test.
INSTANTIATE_TEST_SUITE_P(Scales, FindFilesPictures, ::testing::Values(1.0f, 2.0f));

} // namespace
} // namespace AllocTest
