// The export dialog running real exports on a real instrument whose host
// thread runs blocks: files as soxi and sox read them, the progress bar on
// the ticks, completion with its usage report, the clipping question, a
// failing export, a second start and a cancel while one runs, and settings
// that a new instance reads back from the preference store.
#include "ExportJob.h"
#include "ExportPanelTestSupport.h"
#include "SoxProbe.h"

#include <sstream>

namespace {

using namespace TorvaTest;
using VFoundation::SString;
namespace Keys = OptionKeys;
namespace fs = std::filesystem;
using AO = AudioOutputs;




// Drives whole exports through the panel: settings are stored, Show reads them, a scripted path or
// answer is queued, and Export presses start and ticks until the job has ended. Paths and answers
// must be queued before the start, because the dialogs take them while the export is under way.
// The results are then read from the written files, the recorded dialog calls and the usage hits.
// The last test needs no audio and checks only that settings outlive the instrument.
struct ExpectedHit
{
    std::string label;
    int value;
};

// Compares the hits in order as well as by content. The size check guards the indexing below;
// being an ASSERT in a helper, it leaves only this function, and the calling test goes on.
void ExpectHits(const std::vector<TorvaTest::RecordedHit>& hits, const std::vector<ExpectedHit>& expected)
{
    ASSERT_EQ(hits.size(), expected.size());
    for (size_t i = 0; i < hits.size(); ++i)
    {
        EXPECT_EQ(hits[i].label, expected[i].label);
        EXPECT_EQ(hits[i].value, expected[i].value) << hits[i].label;
    }
}

TEST_F(ExportPanelTest, StartRunsARealExportThatShowsProgressThenClosesAndReports)
{
    Store(Keys::kOptionKeyExportLoopMode, "True");
    Store(Keys::kOptionKeyExportTailSecs, "10");
    Store(Keys::kOptionKeyExportNormalizeMode, "1");
    m_panel->Show();
    m_dialogs.QueuePath(Path("Groove.wav"));
    std::vector<float> progress;
    ASSERT_TRUE(Export(&progress));

    // With loop mode on, one answer gives three files. The start and loop parts are each one 2 s
    // pass of the pattern, 2 x 44100 = 88200 frames, and the tail is 10 x 44100 = 441000.
    EXPECT_EQ(TestTools::SoxFrames(Path("Groove_start.wav")), 88200);
    EXPECT_EQ(TestTools::SoxFrames(Path("Groove.wav")), 88200);
    EXPECT_EQ(TestTools::SoxFrames(Path("Groove_tail.wav")), 441000);
    ASSERT_GE(progress.size(), 2u) << "shown on the ticks while it rendered";
    // A sorted list may still hold equal neighbours, so the next check is needed to show that the
    // bar moved at all.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_LT(progress.front(), progress.back()) << "it rose";
    EXPECT_FALSE(DialogShown()) << "closed when completed";
    EXPECT_TRUE(m_dialogs.Calls(Kind::Alert).empty());
    EXPECT_FALSE(m_torva->IsSynthThreadLocked());
    // Choices are reported in the label with -1 as the value; switches and the tail carry a
    // number, here 10 s x 1000 = 10000 ms.
    ExpectHits(ExportHits(), {{"source-type:All Engine Patterns", -1},
                              {"output-type:Stereo Mixdown", -1},
                              {"normalization-type:Normalize If Clipping Detected", -1},
                              {"loop", 1},
                              {"auto-crop", 0},
                              {"tail-ms", 10000}});
    ASSERT_TRUE(m_panel->GetJobServer());
    EXPECT_EQ(m_panel->GetJobServer()->GetName().StdString(), "ExportServer");

    // Again, one chosen output of the current pattern: the server and the job are kept.
    VFoundation::VJobServer* server = m_panel->GetJobServer();
    // Kept with the server pointer to compare after the second run, which must reuse both objects.
    ExportJob* job = m_panel->GetJob();
    Store(Keys::kOptionKeyExportLoopMode, "False");
    Store(Keys::kOptionKeyExportTailSecs, "0.75");
    Store(Keys::kOptionKeyExportAutoCropMode, "True");
    Store(Keys::kOptionKeyExportSource, "1");
    Store(Keys::kOptionKeyExportOutputType, "1");
    Store(Keys::kOptionKeyExportNormalizeMode, "2");
    // Without this the list would still hold the first run's six hits and the count below would be
    // twelve.
    TorvaTest::ClearRecordedHits();
    m_panel->Show();
    m_dialogs.QueuePath(Path("Kick.wav"));
    ASSERT_TRUE(Export());
    EXPECT_EQ(TestTools::SoxFrames(Path("Kick.wav")), 88200) << "no tail: 0.75 s is 0 whole seconds";
    EXPECT_EQ(m_panel->GetJobServer(), server);
    EXPECT_EQ(m_panel->GetJob(), job);
    ExpectHits(ExportHits(), {{"source-type:Current Engine Pattern", -1},
                              {"output-type:SingleOutput,Master", -1},
                              {"normalization-type:Always Normalize", -1},
                              {"loop", 0},
                              {"auto-crop", 1},
                              {"tail-ms", 0}});
}

TEST_F(ExportPanelTest, AClippedExportAsksWithItsNumbersAndYesWritesNormalisedFiles)
{
    RoutePad(AO::kSubOutput1);
    m_probe.SetTestOutput(2, 2.0f); // Sub output 1's left channel, twice full scale
    struct Case
    {
        int answer;
        double peak;
    };
    // Yes scales the file to a peak of 0.998, just under full scale; No writes it as it is, so the
    // peak stays at the 1.0 limit.
    const Case cases[] = {{VCtrl::FileDialog::kYes, 0.998}, {VCtrl::FileDialog::kNo, 1.0}};
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer == VCtrl::FileDialog::kYes ? "yes" : "no");
        const std::string name = "Clipped" + std::to_string(n++) + ".wav";
        // The call record outlives a pass, so it is emptied here to let each pass count exactly
        // one question.
        m_dialogs.ClearCalls();
        m_panel->Show();
        m_dialogs.QueuePath(Path(name));
        m_dialogs.QueueAnswer(c.answer);
        ASSERT_TRUE(Export());
        const auto questions = m_dialogs.Calls(Kind::Question);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].title, "Confirm");
        // The mixdown has 88200 frames x 2 channels = 176400 samples. Only the left channel is too
        // loud, so 88200 of them clip, which is 50.0%. A level of 2.0 is 20 x log10(2) = 6.02 dB
        // above full scale.
        EXPECT_EQ(questions[0].text, "50.0% of exported samples will be clipped (88200 of 176400, max level +6.02dB) "
                                     "unless you normalize. Should the export be normalized?");
        EXPECT_TRUE(m_dialogs.Calls(Kind::Alert).empty());
        EXPECT_EQ(TestTools::SoxFrames(Path(name)), 88200);
        EXPECT_NEAR(TestTools::SoxPeak(Path(name)), c.peak, 2e-6);
        EXPECT_FALSE(DialogShown());
        EXPECT_TRUE(m_panel->GetJob()->IsFatalError()) << "the kept buffers went";
    }
    // The recorder is not cleared between the passes, so this one check covers both answers: each
    // wrote its file, yet neither left a usage hit.
    EXPECT_TRUE(ExportHits().empty()) << "only a completed export reports";
}

TEST_F(ExportPanelTest, AFailingExportShowsTheJobsText)
{
    m_panel->Show();
    // The subfolder is not created, so the export renders normally and fails only when it saves.
    m_dialogs.QueuePath(Path("no such folder/All Mixdown.wav"));
    // True means that the export ended within the time limit, not that it succeeded.
    ASSERT_TRUE(Export());
    const auto alerts = m_dialogs.Calls(Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "ALERT!");
    EXPECT_EQ(alerts[0].text, "Export failed. Error reason:\nFailed to save audio buffer to disk.");
    EXPECT_FALSE(DialogShown());
    EXPECT_TRUE(ExportHits().empty());
    EXPECT_FALSE(m_torva->IsSynthThreadLocked());
}

TEST_F(ExportPanelTest, ASecondStartOrShowWhileRunningChangesNothing)
{
    m_panel->Show();
    Settle();
    m_dialogs.QueuePath(Path("First.wav"));
    // Queued so that a second start that did ask would get a usable answer and leave Second.wav
    // behind, which the end of the test would notice.
    m_dialogs.QueuePath(Path("Second.wav"));
    // The host's blocks start below: until then the job waits for the audio
    // side, and the dialog is busy.
    Changed("StartButton");
    ASSERT_TRUE(m_panel->IsRunning());
    ExportJob* job = m_panel->GetJob();
    Changed("StartButton");
    EXPECT_EQ(m_dialogs.Calls(Kind::SaveFile).size(), 1u) << "not even asked";
    // An upper bound only: it rules out a second queued job without fixing whether the first one
    // still counts as queued.
    EXPECT_LE(m_panel->GetJobServer()->CountJobs(), 1u);
    EXPECT_EQ(m_panel->GetJob(), job);
    // The control stands at 0, so a refresh by the Show below would be visible as a change to 2.
    Store(Keys::kOptionKeyExportSource, "2");
    m_panel->Show();
    EXPECT_EQ(Source().IntValue(), 0) << "no refresh while it runs";
    EXPECT_TRUE(DialogShown());

    StartHost();
    ASSERT_TRUE(TickUntilIdle());
    StopHost();
    EXPECT_TRUE(m_dialogs.Calls(Kind::Alert).empty());
    EXPECT_EQ(TestTools::SoxFrames(Path("First.wav")), 88200);
    EXPECT_FALSE(fs::exists(Path("Second.wav")));
    // Six hits are the report of one completed export; a second run would have doubled them.
    EXPECT_EQ(ExportHits().size(), 6u);
}

TEST_F(ExportPanelTest, CancellingARunningExportClosesItAsCompletedWithItsReport)
{
    // A long tail, 60 x 44100 = 2646000 frames, keeps the export busy well past the moment cancel
    // is pressed.
    Store(Keys::kOptionKeyExportTailSecs, "60");
    m_panel->Show();
    m_dialogs.QueuePath(Path("Never.wav"));
    // The steps of Export are written out here because that helper returns only when the panel is
    // idle, too late to cancel.
    StartHost();
    Changed("StartButton");
    ASSERT_TRUE(m_panel->IsRunning());
    Changed("CancelButton");
    EXPECT_TRUE(DialogShown()) << "the cancel button stops the export, the dialog closes after";
    ASSERT_TRUE(TickUntilIdle());
    StopHost();
    EXPECT_FALSE(fs::exists(Path("Never.wav")));
    EXPECT_FALSE(DialogShown());
    EXPECT_TRUE(m_dialogs.Calls(Kind::Alert).empty());
    // A cancelled export sends the full report, unlike a failed one, although it leaves no file.
    EXPECT_EQ(ExportHits().size(), 6u);
    EXPECT_FALSE(m_torva->IsSynthThreadLocked());
}

// Built on InstrumentTest instead of ExportPanelTest because the test itself has to make, close
// and remake the instrument.
class ExportPanelSettings : public InstrumentTest
{
};

TEST_F(ExportPanelSettings, SurviveANewInstance)
{
    MakeInstrument();
    TestBundle bundle;
    InstallExportPanelSkin();
    // Refresh loads the stored settings into the controls without putting the dialog on an editor,
    // which is enough to read and change them.
    auto open = [this] {
        VFoundation::VObjectRef<ExportPanel> panel = ExportPanel::NewTyped();
        panel->SetTorva(Instrument());
        panel->SetDelegate(Instrument());
        panel->Refresh();
        return panel;
    };
    auto control = [](ExportPanel& panel, const char* name) -> VCtrl::Ctrl& {
        return *panel.GetChildWithName(SString(name), true);
    };
    {
        VFoundation::VObjectRef<ExportPanel> panel = open();
        // Sets the value and then sends the event a user's change would send, since the panel's
        // handlers store the setting in answer to that event.
        auto change = [&](const char* name, std::function<void(VCtrl::Ctrl&)> set) {
            set(control(*panel, name));
            UserChanged(control(*panel, name));
        };
        change("SourceButtonGroup", [](VCtrl::Ctrl& c) { static_cast<VCtrl::CtrlButtonGroup&>(c).SetValue(1); });
        change("OutputTypeButtonGroup", [](VCtrl::Ctrl& c) { static_cast<VCtrl::CtrlButtonGroup&>(c).SetValue(2); });
        change("NormalizeComboBox", [](VCtrl::Ctrl& c) { static_cast<VCtrl::CtrlPopupButton&>(c).SetValue(2); });
        change("TailTextBox", [](VCtrl::Ctrl& c) { static_cast<VCtrl::CtrlTextBox&>(c).SetText(SString("7.5")); });
        change("LoopButton", [](VCtrl::Ctrl& c) { static_cast<VCtrl::CtrlButton&>(c).SetValue(true); });
        change("AutoCropButton", [](VCtrl::Ctrl& c) { static_cast<VCtrl::CtrlButton&>(c).SetValue(true); });
    }
    // The first panel went out of scope with the block above, so nothing of it remains when the
    // instrument closes and the new panel can get its values only from the store.
    CloseInstrument();
    MakeInstrument();
    VFoundation::VObjectRef<ExportPanel> panel = open();
    EXPECT_EQ(static_cast<VCtrl::CtrlButtonGroup&>(control(*panel, "SourceButtonGroup")).IntValue(), 1);
    EXPECT_EQ(static_cast<VCtrl::CtrlButtonGroup&>(control(*panel, "OutputTypeButtonGroup")).IntValue(), 2);
    EXPECT_EQ(static_cast<VCtrl::CtrlPopupButton&>(control(*panel, "NormalizeComboBox")).IntValue(), 2);
    // The box shows the whole seconds in use, 7.5 cut to 7, while the store keeps the text as
    // typed, checked at the end.
    EXPECT_EQ(static_cast<VCtrl::CtrlTextBox&>(control(*panel, "TailTextBox")).GetText().StdString(), "7.000");
    EXPECT_TRUE(static_cast<VCtrl::CtrlButton&>(control(*panel, "LoopButton")).BoolValue());
    EXPECT_TRUE(static_cast<VCtrl::CtrlButton&>(control(*panel, "AutoCropButton")).BoolValue());
    EXPECT_EQ(Options::ReadString(SString(Keys::kOptionKeyExportTailSecs), SString()).StdString(), "7.5");
    panel.reset();
}

} // namespace
