// The slicer page on the real instrument: a loop written by Python travels
// the hub's loop road, the page slides in, slices it and its job on "Slice
// server" puts the slices on the pads and the extracted pattern into the
// current pattern. Then the settings that re-slice, auto-allocate off, two
// quick changes, Done and Cancel, the metadata boxes, the pattern
// miniature's step areas, the tick that follows playback, and a golden.
#include "SliceEditorTestSupport.h"

#include "AllocationManager.h"
#include "ColourContrast.h"
#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlSlider.h"
#include "CtrlTextBox.h"
#include "CtrlValueStepper.h"
#include "StepperLegibility.h"
#include "Convertor.h"
#include "Defines.h"
#include "Engine.h"
#include "KitTestSupport.h"
#include "Layer.h"
#include "MessageType.h"
#include "PatternEditorTrack.h"
#include "OffscreenGraphicsContext.h"
#include "REXTestSupport.h"
#include "RootPicture.h"
#include "ScriptedDialogs.h"
#include "SkinLint.h"
#include "SerializationNode.h"
#include "SliceAnalysis.h"
#include "SlicePanel.h"
#include "SlicePanelPatternDisplay.h"
#include "SliceWaveEditor.h"
#include "Step.h"
#include "StepPattern.h"
#include "Track.h"
#include "UndoManager.h"
#include "VXMLFile.h"
#include "WaveDisplayZoomSlider.h"

#include <filesystem>
#include <semaphore>

namespace {

using MT = MessageType::EMessageType;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VString;

// Two seconds at 48 kHz: one bar at 120 BPM. Eight clicks an eighth apart,
// all but the first 300 frames late, so that none lies on a grid of chops.
constexpr int kFrames = 96000;
const std::vector<int> kClicks = {0, 12300, 24300, 36300, 48300, 60300, 72300, 84300};

class SlicerPage : public TorvaTest::SliceEditorBench
{
protected:
    void SetUp() override
    {
        SliceEditorBench::SetUp();
        if (HasFatalFailure()) return;
        StartAudio();
        Hub().SetAutoAllocateState(true);
        Hub().SetSliceMode(ISliceAnalyzerController::ESliceMode(0));
        Hub().SetSliceSensitivity(1.0f);
        Hub().SetChopCount(16.0f);
        Hub().SetUseMultipleLayers(false);
        Hub().SetExtractionMode(ISliceAnalyzerController::EExtractionMode(0));
        // The controls read the settings again, as the shell's set-up does.
        Page().SetAllocationManager(&Hub());
        // The driver's clock runs the slides from the start.
        Drive();
        Settle();
        m_recorder.seen.clear();
    }

    SlicePanel& Page() const { return *m_editor->GetControls().slicePanel; }
    SliceWaveEditor& Editor() const { return *Page().GetSliceEditor(); }
    AllocationManager& Hub() const { return *m_torva->GetAllocationManager(); }
    template <class T>
    T* Control(const char* name) const
    {
        return dynamic_cast<T*>(Page().GetControl(name));
    }

    // The editor shell's tick: its messages, then the pages' ticks (the
    // slicer page's among them).
    void ShellTick() { m_editor->ATC_Tick(); }
    // The hub's tick, a Settle and the shell's tick, until the condition holds.
    bool Until(const std::function<bool()>& done, double seconds = 30.0)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end) return false;
            Hub().ATC_Tick();
            Settle();
            ShellTick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Until the page's job server is idle and its tick has handed the job on.
    bool SliceWait()
    {
        if (!JobWait(Page().GetJobServer(), 30.0)) return false;
        ShellTick();
        Settle();
        return true;
    }
    std::string Loop(const std::string& name = "Break.wav")
    {
        std::filesystem::create_directories(TestTools::TempPath("Loops"));
        return WaveTestFiles::ClickTrain("Loops/" + name, kFrames, kClicks);
    }
    // The hub's loop road into engine 0, pattern slot 0, until the page has
    // sliced the file and its job has ended.
    void LoadLoop(const std::string& path)
    {
        Hub().DoLoadLoopOnPath(VString(path.c_str()), 0, 0, 0, 0, false, true);
        ASSERT_TRUE(Until([&] {
            return Hub().GetJobServer()->CountJobs() == 0 && Page().GetAudioFile() &&
                   Page().GetAudioFile()->GetUserSliceAnalysis();
        })) << "the loop road ends with a sliced file on the page";
        ASSERT_TRUE(SliceWait());
        // The slide in ends, so that the page's controls are where they show.
        AdvanceClock(400.0);
        Tick();
    }
    std::vector<uint32_t> Starts() const
    {
        std::vector<uint32_t> starts;
        const SliceAnalysis* user = Page().GetAudioFile()->GetUserSliceAnalysis().get();
        for (unsigned i = 0; user && i < user->GetNumberOfSlices(); ++i) starts.push_back(user->GetSlice(i)->m_start);
        return starts;
    }
    size_t Posted(uint32_t type) const { return m_recorder.Of(type).size(); }
    std::string EngineForm(Engine& engine) const
    {
        auto root = KitTest::Store(engine, "Engine");
        return KitTest::XmlText(*root, TestTools::TempPath("slicer-engine.xml"));
    }
    // The box's text committed: its value-changed event, as after typing.
    void Type(const char* box, const char* text)
    {
        auto* field = Control<VCtrl::CtrlTextBox>(box);
        ASSERT_NE(field, nullptr) << box;
        field->SetText(SString(text));
        field->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    }
};

TEST_F(SlicerPage, TheRoadOfALoopSlidesThePageInAndPutsEachSliceOnItsPadWithThePattern)
{
    const std::string path = Loop();
    Hub().DoLoadLoopOnPath(VString(path.c_str()), 0, 0, 0, 0, false, true);
    const Editor::Controls& c = m_editor->GetControls();
    ASSERT_EQ(Page().GetParent(), c.mainPanel.get()) << "the shell took the page in";
    EXPECT_TRUE(m_torva->IsSlicerOpen());
    EXPECT_TRUE(Page().GetEngineCopy()) << "the copy of the engine from before the load";
    const int width = c.mainPanel->Width(), height = c.mainPanel->Height();
    EXPECT_EQ(Page().GetRect(), VCtrl::TRect<int>(0, -height, width, height));
    AdvanceClock(400.0);
    Tick();
    EXPECT_EQ(Page().GetRect(), VCtrl::TRect<int>(0, 0, width, height)) << "in after 350 ms";

    // The load's notices: loading, then slicing with the file shown.
    ASSERT_TRUE(Until([&] { return Page().GetAudioFile() != nullptr; }));
    EXPECT_EQ(Editor().GetAudioFile(), Page().GetAudioFile());
    ASSERT_TRUE(Until([&] { return Hub().GetJobServer()->CountJobs() == 0 && Page().GetAudioFile()->GetUserSliceAnalysis(); }));
    ASSERT_TRUE(SliceWait());
    EXPECT_EQ(Editor().GetLoadingState(), SliceWaveEditor::kWaveReady);
    EXPECT_TRUE(Control<VCtrl::CtrlButton>("DoneButton")->IsEnabled()) << "enabled again by the completion";

    // What the road did before the page: the engine's undo entry over a
    // clear marker, the track bypassed, the tempo guessed from the length.
    EXPECT_EQ(UndoTop(), "Sliced Break");
    const std::vector<TorvaTest::PostedMessage> bypass = m_recorder.Of(MT::e_bypassTrack);
    ASSERT_EQ(bypass.size(), 1u);
    EXPECT_TRUE(bypass[0].values[0].ValueAsBool());
    const AudioFileMetaData& guessed = Page().GetAudioFile()->GetMasterSliceAnalysis()->GetMetaData();
    EXPECT_FLOAT_EQ(guessed.m_tempo, 120.0f);
    EXPECT_FLOAT_EQ(guessed.m_bars, 1.0f);
    EXPECT_EQ(Control<VCtrl::CtrlTextBox>("BPMBox")->GetText().StdString(), "120.00");

    const std::vector<uint32_t> starts = Starts();
    ASSERT_EQ(starts.size(), kClicks.size()) << "one slice per click";
    for (size_t i = 0; i < kClicks.size(); ++i) EXPECT_NEAR(starts[i], kClicks[i], 256u) << i; // the detector's analysis step
    EXPECT_EQ(Posted(MT::e_setLayer), kClicks.size()) << "one allocation";
    EXPECT_EQ(Posted(MT::e_setPattern), 1u);
    const VObjectRef<AudioFile>& file = Page().GetAudioFile();
    const SliceAnalysis& user = *file->GetUserSliceAnalysis();
    for (int pad = 0; pad < 8; ++pad)
    {
        const Layer* layer = m_torva->GetLayerPtr(0, pad, 0);
        ASSERT_TRUE(layer && layer->GetAudioFilePtr() == file.get()) << pad;
        EXPECT_EQ(layer->GetStartEndMarkers(),
                  user.GetMarkersRepresentingPoint(user.GetSlice(static_cast<unsigned>(pad)), file->GetFileMarkers()))
            << pad;
    }
    // The pattern plays slice i on pad i, an eighth apart.
    const StepPattern* pattern = m_torva->GetPattern(0, m_torva->GetCurrentPatternOfCurrentEngineIndex());
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->GetNumberOfSteps(), 16u);
    for (unsigned track = 0; track < 8; ++track)
        EXPECT_TRUE(pattern->GetTrackPtr(track)->GetStep(static_cast<int>(track * 2))->IsStepOn()) << track;
    EXPECT_EQ(Page().GetPatternView()->GetShownRowCount(), 9u) << "a row per slice and one more";

    // Chop mode with 16 divisions keeps the locked slice: one more job, one allocation.
    file->GetUserSliceAnalysis()->InvertLockForSliceAt(3);
    m_recorder.seen.clear();
    Drive().ClickOn(*Control<VCtrl::CtrlButton>("SliceMode"));
    ASSERT_TRUE(SliceWait());
    EXPECT_EQ(Hub().GetSliceMode(), ISliceAnalyzerController::ESliceMode(1));
    EXPECT_FALSE(Control<VCtrl::CtrlSlider>("Sensitivity")->IsVisible());
    EXPECT_TRUE(Control<VCtrl::CtrlValueStepper>("ChopDivisionBox")->IsVisible());
    std::vector<uint32_t> chopped = Starts();
    ASSERT_EQ(chopped.size(), 17u) << "sixteen chops and the locked slice";
    EXPECT_NE(std::find(chopped.begin(), chopped.end(), starts[3]), chopped.end());
    EXPECT_TRUE(std::is_sorted(chopped.begin(), chopped.end()));
    EXPECT_EQ(Posted(MT::e_setPattern), 1u) << "one allocation per change";
    EXPECT_EQ(Posted(MT::e_setLayer), 17u);
}

TEST_F(SlicerPage, AutoAllocateOffExtractsWithoutAllocatingAndTwoQuickChangesAllocateOnce)
{
    Hub().SetAutoAllocateState(false);
    Settle();
    LoadLoop(Loop());
    EXPECT_EQ(Posted(MT::e_setLayer), 0u) << "nothing allocated without force";
    EXPECT_EQ(Posted(MT::e_setPattern), 0u);
    EXPECT_EQ(Editor().GetLoadingState(), SliceWaveEditor::kWaveReady);
    EXPECT_TRUE(Control<VCtrl::CtrlButton>("DoneButton")->IsEnabled());
    EXPECT_TRUE(Control<VCtrl::CtrlButton>("BothButton")->IsVisible()) << "the extraction buttons show";
    EXPECT_TRUE(Page().GetControl("DragTool")->IsEnabled());

    // The extraction buttons force: the worker is held, so the first job
    // still waits when the second kills it.
    std::binary_semaphore go(0);
    std::atomic<bool> holding{false};
    auto blocker = VFoundation::MakeRef<VFoundation::VLambdaJob<int>>(
        nullptr, [&](int&, std::atomic<float>&, std::atomic<bool>&) {
            holding = true;
            go.acquire();
            return true;
        });
    ASSERT_TRUE(Page().GetJobServer()->AddJobBlocking(VFoundation::VObjectRefCast<VFoundation::VJob>(blocker), true));
    ASSERT_TRUE(Until([&] { return holding.load(); }));
    Drive().ClickOn(*Control<VCtrl::CtrlButton>("AudioButton"));
    EXPECT_FALSE(Control<VCtrl::CtrlButton>("BothButton")->IsEnabled()) << "disabled while a job is out";
    // The second change reaches the button's handler itself.
    Control<VCtrl::CtrlButton>("BothButton")->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    go.release();
    ASSERT_TRUE(SliceWait());
    EXPECT_EQ(Posted(MT::e_setPattern), 1u) << "the first job was killed before it ran";
    EXPECT_EQ(Posted(MT::e_setLayer), kClicks.size());
    EXPECT_EQ(Hub().GetExtractionMode(), ISliceAnalyzerController::EExtractionMode(0));
    EXPECT_TRUE(Control<VCtrl::CtrlButton>("DoneButton")->IsEnabled());

    // Turned on with the drag tool chosen: the pen, the drag button disabled,
    // the extraction buttons gone, one allocation.
    auto* tools = Control<VCtrl::CtrlButtonGroup>("ToolsButton");
    tools->SetValue(static_cast<int>(SliceWaveEditor::kSliceToolDrag));
    tools->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    EXPECT_EQ(Editor().GetSliceTool(), SliceWaveEditor::kSliceToolDrag);
    m_recorder.seen.clear();
    Hub().SetAutoAllocateState(true);
    Settle();
    ASSERT_TRUE(SliceWait());
    EXPECT_EQ(tools->IntValue(), static_cast<int>(SliceWaveEditor::kSliceToolPen));
    EXPECT_EQ(Editor().GetSliceTool(), SliceWaveEditor::kSliceToolPen);
    EXPECT_FALSE(Page().GetControl("DragTool")->IsEnabled());
    EXPECT_FALSE(Control<VCtrl::CtrlButton>("BothButton")->IsVisible());
    EXPECT_EQ(Posted(MT::e_setPattern), 1u);

    // Off again while shown: the engine copy goes back, the page stays.
    m_recorder.seen.clear();
    Hub().SetAutoAllocateState(false);
    Settle();
    Settle(); // the audio side drains what the notice's handling posted
    EXPECT_EQ(Posted(MT::e_loadEngine), 1u);
    EXPECT_TRUE(Page().GetEngineCopy()) << "kept to reload again";
    EXPECT_EQ(Page().GetParent(), m_editor->GetControls().mainPanel.get());
    EXPECT_TRUE(Page().GetControl("DragTool")->IsEnabled());
}

TEST_F(SlicerPage, DoneSavesTheAnalysesBesideTheLoopLiftsTheBypassAndSlidesOut)
{
    const std::string path = Loop();
    LoadLoop(path);
    VObjectRef<AudioFile> file = Page().GetAudioFile();
    file->GetUserSliceAnalysis()->InvertLockForSliceAt(2);
    const std::string locked = std::to_string(Starts()[2]);
    m_recorder.seen.clear();
    Drive().ClickOn(*Control<VCtrl::CtrlButton>("DoneButton"));
    Settle();
    const std::string tsa = TestTools::TempPath("Loops/Break.tsa");
    VFoundation::SerializationNode root;
    ASSERT_TRUE(VFoundation::VXMLFile::Load(SString(tsa.c_str()), root)) << "the slice-analysis file beside the loop";
    const std::string text = TestTools::ReadText(tsa);
    EXPECT_EQ(root.GetChildrenWithClassName(SString("SliceAnalysis")).size(), 2u) << text;
    EXPECT_NE(text.find(locked), std::string::npos) << "the user's slices are in it";
    const std::vector<TorvaTest::PostedMessage> bypass = m_recorder.Of(MT::e_bypassTrack);
    ASSERT_EQ(bypass.size(), 1u);
    EXPECT_FALSE(bypass[0].values[0].ValueAsBool());
    EXPECT_FALSE(m_torva->IsSlicerOpen());
    EXPECT_FALSE(Page().GetAudioFile());
    EXPECT_FALSE(Page().GetEngineCopy());
    AdvanceClock(400.0);
    Tick();
    EXPECT_EQ(Page().GetParent(), nullptr) << "removed when the slide out ended";

    // A save that cannot be written (a folder stands where the file goes)
    // only traces; Done goes on.
    std::filesystem::remove(tsa);
    std::filesystem::create_directories(tsa);
    LoadLoop(path);
    ASSERT_EQ(Page().GetParent(), m_editor->GetControls().mainPanel.get());
    testing::internal::CaptureStderr();
    Drive().ClickOn(*Control<VCtrl::CtrlButton>("DoneButton"));
    Settle();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Saving the slice analysis failed"), std::string::npos);
    EXPECT_FALSE(m_torva->IsSlicerOpen());
    std::filesystem::remove_all(tsa);
}

TEST_F(SlicerPage, CancelGivesBackTheEngineAndTheUndoHistoryAndWithoutACopyAlerts)
{
    const std::string before = EngineForm(*m_torva->GetEngine(0));
    const std::vector<std::string> history = UndoDescriptions();
    LoadLoop(Loop());
    ASSERT_NE(EngineForm(*m_torva->GetEngine(0)), before) << "the slices are on the pads";
    const std::string copy = EngineForm(*Page().GetEngineCopy());
    Drive().ClickOn(*Control<VCtrl::CtrlButton>("PreviewWave"));
    m_recorder.seen.clear();
    Drive().ClickOn(*Control<VCtrl::CtrlButton>("CancelButton"));
    Settle();
    EXPECT_EQ(EngineForm(*m_torva->GetEngine(0)), copy) << "the copy went back";
    EXPECT_EQ(UndoDescriptions(), history) << "back at the marker";
    EXPECT_EQ(Posted(MT::e_stopPreview), 1u);
    EXPECT_EQ(Posted(MT::e_loadEngine), 1u);
    std::vector<uint32_t> order;
    for (const TorvaTest::PostedMessage& p : m_recorder.seen)
        if (p.type == MT::e_bypassTrack || p.type == MT::e_stopPreview || p.type == MT::e_loadEngine)
            order.push_back(p.type);
    EXPECT_EQ(order, (std::vector<uint32_t>{MT::e_bypassTrack, MT::e_stopPreview, MT::e_loadEngine}));
    EXPECT_FALSE(m_torva->IsSlicerOpen());
    EXPECT_FALSE(Page().GetAudioFile());
    AdvanceClock(400.0);
    Tick();
    EXPECT_EQ(Page().GetParent(), nullptr);

    // Shown again without a copy: the alert, the file released, the page kept.
    m_port->PostGlobalMessageToEditor(MT::e_switchToSlicerPanel, {});
    Settle();
    ASSERT_EQ(Page().GetParent(), m_editor->GetControls().mainPanel.get());
    VCtrl::ScriptedDialogs dialogs;
    Page().DoCancelSlicing();
    Settle();
    const std::vector<VCtrl::ScriptedDialogs::Call> alerts = dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, SlicePanel::kNoEngineText);
    EXPECT_EQ(Page().GetParent(), m_editor->GetControls().mainPanel.get()) << "the page stays";
    EXPECT_TRUE(m_torva->IsSlicerOpen());
}


TEST_F(SlicerPage, TheMetadataBoxesClampFoldBeatsIntoBarsAndComputeTheOtherSide)
{
    LoadLoop(Loop());
    auto* autoDetect = Control<VCtrl::CtrlButton>("AutoDetect");
    ASSERT_TRUE(autoDetect && autoDetect->BoolValue()) << "on from the start";
    const AudioFileMetaData& data = Page().GetAudioFile()->GetUserSliceAnalysis()->GetMetaData();
    // The loop lasts two seconds.
    const struct
    {
        const char *tempo, *bars, *beats;
        bool autoDetect;
        const char* changed;
        float wantTempo, wantBars, wantBeats;
        const char* shownTempo;
    } rows[] = {
        {"abc", "1", "0", false, "BPMBox", 20.0f, 1.0f, 0.0f, "20.00"},       // not a number reads as 0
        {"120", "2000", "0", false, "BarsBox", 120.0f, 1000.0f, 0.0f, "120.00"},
        {"5000", "1", "200", false, "BeatsBox", 1000.0f, 1.0f, 100.0f, "1000.00"},
        {"120", "1", "9", true, "BeatsBox", 390.0f, 3.0f, 1.0f, "390.00"},   // 13 beats in 2 s
        {"90", "7", "2", true, "BPMBox", 90.0f, 0.0f, 3.0f, "90.00"},          // 2 s at 90 is 3 beats
        {"120", "0", "8", true, "BarsBox", 240.0f, 2.0f, 0.0f, "240.00"},   // 8 beats in 2 s
    };
    for (const auto& row : rows)
    {
        autoDetect->SetValue(row.autoDetect);
        Control<VCtrl::CtrlTextBox>("BPMBox")->SetText(SString(row.tempo));
        Control<VCtrl::CtrlTextBox>("BarsBox")->SetText(SString(row.bars));
        Control<VCtrl::CtrlTextBox>("BeatsBox")->SetText(SString(row.beats));
        Page().DoHandleMetaDataChange(Page().GetControl(row.changed));
        EXPECT_FLOAT_EQ(data.m_tempo, row.wantTempo) << row.tempo << " " << row.bars << " " << row.beats;
        EXPECT_FLOAT_EQ(data.m_bars, row.wantBars) << row.tempo << " " << row.bars << " " << row.beats;
        EXPECT_FLOAT_EQ(data.m_beats, row.wantBeats) << row.tempo << " " << row.bars << " " << row.beats;
        EXPECT_EQ(Control<VCtrl::CtrlTextBox>("BPMBox")->GetText().StdString(), row.shownTempo);
    }
    ASSERT_TRUE(SliceWait());
    // A typed tempo goes through the box's own commit.
    autoDetect->SetValue(true);
    Type("BPMBox", "60");
    EXPECT_FLOAT_EQ(data.m_tempo, 60.0f);
    EXPECT_FLOAT_EQ(data.m_bars, 0.0f);
    EXPECT_FLOAT_EQ(data.m_beats, 2.0f);
    EXPECT_EQ(Control<VCtrl::CtrlTextBox>("BeatsBox")->GetText().StdString(), "2.00");
    ASSERT_TRUE(SliceWait());
}

TEST_F(SlicerPage, TheStepAreasFollowThePatternAndTheSliceCount)
{
    LoadLoop(Loop());
    SlicePanelPatternDisplay& view = *Page().GetPatternView();
    const VObjectRef<AudioFile> file = Page().GetAudioFile();
    const int slot = m_torva->GetCurrentPatternOfCurrentEngineIndex();
    const struct
    {
        int slices; // -1: no user analysis
        unsigned steps;
        unsigned rows;
    } rows[] = {{70, 16, 64}, {-1, 16, 16}, {7, 32, 8}, {0, 12, 1}, {63, 64, 64}};
    for (const auto& row : rows)
    {
        Hub().DoAllocatePattern(row.steps, 0, static_cast<unsigned>(slot));
        Settle();
        if (row.slices < 0)
            file->SetUserSliceAnalysis({});
        else
        {
            auto analysis = VFoundation::MakeRef<SliceAnalysis>();
            for (int i = 0; i < row.slices; ++i) analysis->AddSlice(static_cast<uint32_t>(i * 100), false, false);
            file->SetUserSliceAnalysis(analysis);
        }
        Page().SetPatternStepAreas();
        EXPECT_EQ(view.GetShownRowCount(), row.rows) << row.slices;
        EXPECT_EQ(view.Height(), SlicePanel::kPatternViewHeight);
        const float width = static_cast<float>(view.Width() + static_cast<int>(row.steps)) / static_cast<float>(row.steps);
        const float height = std::floor(240.0f / static_cast<float>(row.rows));
        const auto& areas = view.GetRow(0)->GetStepAreas();
        ASSERT_TRUE(areas) << row.slices;
        ASSERT_EQ(areas->size(), row.steps);
        EXPECT_FLOAT_EQ((*areas)[0].x, 0.0f);
        EXPECT_FLOAT_EQ((*areas)[1].x, width - 1.0f) << "neighbours share a column";
        EXPECT_FLOAT_EQ((*areas)[row.steps - 1].x + (*areas)[row.steps - 1].width, static_cast<float>(view.Width() + 1));
        EXPECT_FLOAT_EQ((*areas)[0].height, height);
        EXPECT_EQ(view.GetParent()->Height(), static_cast<int>(std::lround(row.rows * height + 4.0f))) << row.slices;
    }
    // A new pattern shows its steps again.
    view.DoRenderSteps(false);
    m_port->PostGlobalMessageToEditor(MT::e_updatePattern, {});
    ShellTick();
    EXPECT_TRUE(view.GetRenderSteps());
}

TEST_F(SlicerPage, TheTickMovesTheCursorWithThePreviewAndAPadVoiceOnlyWhileThePageShows)
{
    LoadLoop(Loop());
    VObjectRef<AudioFile> file = Page().GetAudioFile();
    Hub().DoPreviewAudioFile(file, file->GetFileMarkers(), true, file->GetFileMarkers(), true);
    ASSERT_TRUE(Until([&] { return Editor().GetPlaybackPosition() > 0.0; })) << "the preview voice's position";
    // Hidden, the tick leaves the cursor where it was.
    Page().SetVisible(false);
    const double held = Editor().GetPlaybackPosition();
    for (int i = 0; i < 20; ++i)
    {
        Settle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(Editor().GetPlaybackPosition(), held);
    Page().SetVisible(true);
    ASSERT_TRUE(Until([&] { return Editor().GetPlaybackPosition() != held; }));
    m_port->PostGlobalMessageToSynth(MT::e_stopPreview, {});
    Settle();

    // A pad playing its slice of the loop: the blocks run here, the note
    // goes to pad 4, whose slice starts at the fifth click.
    StopAudio();
    for (int i = 0; i < 8; ++i) Block();
    Editor().SetPlaybackPosition(0.0);
    const SliceAnalysis& user = *file->GetUserSliceAnalysis();
    const AudioFileMarkers slice = user.GetMarkersRepresentingPoint(user.GetSlice(4), file->GetFileMarkers());
    m_host.ClearEvents();
    m_host.AddMidiEvent(0, 0x90, 36 + 4, 127);
    m_host.SendEvents();
    for (int i = 0; i < 4; ++i) Block();
    ShellTick();
    EXPECT_GT(Editor().GetPlaybackPosition(), static_cast<double>(slice.GetStartSample()));
    EXPECT_LT(Editor().GetPlaybackPosition(), static_cast<double>(slice.GetEndSample()));
}

// From the size the shell makes it at to the main area of the largest
// editor: every control inside the page, the waveform taking the height,
// its zoom bar under it and the miniature under that.
TEST_F(SlicerPage, TheLayoutKeepsEveryControlInsideThePageFromItsFirstSizeToTheLargestEditor)
{
    const auto inPage = [&](const VCtrl::Ctrl& control) {
        VCtrl::TRect<int> r = control.GetRect();
        for (const VCtrl::Ctrl* up = control.GetParent(); up && up != &Page(); up = up->GetParent())
        {
            r.x += up->GetRect().x;
            r.y += up->GetRect().y;
        }
        return r;
    };
    const char* const names[] = {"ToolsButton", "ZoomOutButton", "ZoomInButton", "PreviewWave", "LoopPreview",
                                 "SliceMode", "Sensitivity", "ChopDivisionBox", "MultiLayersButton", "BPMBox",
                                 "BarsBox", "BeatsBox", "AutoDetect", "BothButton", "AudioButton", "PatternButton",
                                 "CancelButton", "DoneButton", "WaveDisplay", "WaveZoomSlider", "PatternView"};
    for (const auto& [w, h] : {std::pair{820, 395}, std::pair{1150, 560}, std::pair{2800, 1600}})
    {
        Page().SetRect(0, 0, w, h);
        for (const char* name : names)
        {
            const VCtrl::Ctrl* control = Page().GetControl(name);
            ASSERT_NE(control, nullptr) << name;
            const VCtrl::TRect<int> r = inPage(*control);
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= w && r.y + r.height <= h)
                << name << " at " << w << " x " << h;
        }
        const VCtrl::TRect<int> wave = inPage(Editor()), zoom = inPage(*Page().GetControl("WaveZoomSlider")),
                                pattern = inPage(*Page().GetControl("PatternFrame"));
        EXPECT_EQ(wave.height, h - 56 - 259) << w << " x " << h;
        EXPECT_GE(zoom.y, wave.y + wave.height);
        EXPECT_GE(pattern.y, zoom.y + zoom.height);
        EXPECT_EQ(wave.width, w - 16);
        EXPECT_EQ(Page().GetControl("DoneButton")->GetRect().x + 72, w) << "Done keeps to the right edge";
    }
}

// The tests' REX library, loaded before the instrument looks for one.
class SlicerPageWithREX : public SlicerPage
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_NE(REX::LoadLibrary(TORVA_TEST_REX_LIBRARY, &error), nullptr) << error;
        SlicerPage::SetUp();
    }
};

// A REX loop sliced by its own file keeps its tempo: the box shows the
// declared tempo and, with the sensitivity, stays disabled.
TEST_F(SlicerPageWithREX, AFixedLoopShowsItsDeclaredTempoAndKeepsTempoAndSensitivityDisabled)
{
    std::string error;
    const REX::REXInfo info = {1, 0, 0, 0, 100000, 61440, 4, 4, 0}; // one bar at 100 BPM
    const std::string path =
        REXTest::WriteLoop("Fixed.rx2", info, {REXTest::Slice(0, 2000, 0.5f), REXTest::Slice(15360, 2000, 0.25f)});
    VObjectRef<AudioFile> file = m_torva->GetAudioFileManager()->LoadSample(SString(path.c_str()), true, false, error);
    ASSERT_TRUE(file) << error;
    ASSERT_TRUE(file->GetMasterSliceAnalysis());
    Page().HandleSlicingStarted(file, false);
    Page().DoUpdateControlsBasedOnSlicingMode();
    Page().DoEnableControls(true);
    ASSERT_TRUE(Page().IsFixedREXLoop());
    EXPECT_EQ(Control<VCtrl::CtrlTextBox>("BPMBox")->GetText().StdString(), "100.00");
    EXPECT_FALSE(Control<VCtrl::CtrlTextBox>("BPMBox")->IsEnabled());
    EXPECT_FALSE(Control<VCtrl::CtrlSlider>("Sensitivity")->IsEnabled());
    EXPECT_TRUE(Control<VCtrl::CtrlSlider>("Sensitivity")->IsVisible()) << "shown, but the file's own slicing holds";
    EXPECT_TRUE(Control<VCtrl::CtrlTextBox>("BarsBox")->IsEnabled());

    // Its truncated copy is no fixed loop.
    VObjectRef<AudioFile> copy =
        m_torva->GetAudioFileManager()->LoadSample(SString((path + ".truncated").c_str()), true, false, error);
    ASSERT_TRUE(copy) << error;
    Page().HandleSlicingStarted(copy, false);
    Page().DoEnableControls(true);
    EXPECT_FALSE(Page().IsFixedREXLoop());
    EXPECT_TRUE(Control<VCtrl::CtrlTextBox>("BPMBox")->IsEnabled());
    EXPECT_TRUE(Control<VCtrl::CtrlSlider>("Sensitivity")->IsEnabled());
}

// Run under the thread checker: the editor thread changes the settings as
// fast as it can while "Slice server" runs the jobs they queue, and the tick
// takes the running and finished jobs between the changes; Done and then a
// Cancel land while a job runs.
TEST_F(SlicerPage, RapidSettingChangesWhileTheServerRunsAndLeavingDuringAJob)
{
    LoadLoop(Loop());
    Drive().ClickOn(*Control<VCtrl::CtrlButton>("SliceMode"));
    auto* chops = Control<VCtrl::CtrlValueStepper>("ChopDivisionBox");
    ASSERT_NE(chops, nullptr);
    for (int i = 0; i < 40; ++i)
    {
        chops->SetValue(4 + i % 24);
        chops->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
        if (i % 3 == 0) Settle();
    }
    ASSERT_TRUE(SliceWait());
    EXPECT_EQ(Starts().size(), static_cast<size_t>(4 + 39 % 24));
    EXPECT_EQ(Editor().GetLoadingState(), SliceWaveEditor::kWaveReady);
    EXPECT_TRUE(Control<VCtrl::CtrlButton>("DoneButton")->IsEnabled());

    // The buttons are disabled while a job is out: their handlers run.
    chops->SetValue(8);
    chops->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    Control<VCtrl::CtrlButton>("DoneButton")->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    ASSERT_TRUE(SliceWait());
    EXPECT_FALSE(m_torva->IsSlicerOpen());

    LoadLoop(Loop("Fill.wav"));
    chops->SetValue(12);
    chops->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    Control<VCtrl::CtrlButton>("CancelButton")->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    ASSERT_TRUE(SliceWait());
    EXPECT_FALSE(m_torva->IsSlicerOpen());
    EXPECT_FALSE(Page().GetAudioFile());
}

TEST_F(SlicerPage, TheSlicedDrumLoopWithItsPatternAndControlsAtScalesOneAndTwoGolden)
{
    std::filesystem::create_directories(TestTools::TempPath("Loops"));
    LoadLoop(WaveTestFiles::StereoDrumLoop("Loops/Drums.wav"));
    AdvanceClock(400.0);
    Tick(2);
    ASSERT_EQ(Page().GetRect().y, 0);
    for (const float scale : {1.0f, 2.0f})
    {
        Root().SetScalingFactor(scale);
        VCtrl::OffscreenGraphicsContext offscreen;
        ASSERT_TRUE(offscreen.StartDrawing(static_cast<unsigned>(Page().Width()), static_cast<unsigned>(Page().Height()),
                                           scale, 0, 0));
        VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
        g.SetAbsoluteUpdateRect({0, 0, Page().Width(), Page().Height()});
        g.SetLocalUpdateRect({0, 0, Page().Width(), Page().Height()});
        Page().Draw(g);
        ASSERT_TRUE(offscreen.StopDrawing());
        const std::string name = std::string("slicer-page") + (scale == 1.0f ? ".png" : "@2x.png");
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), TORVA_GOLDEN_DIR, name)) << name;
    }
    Root().SetScalingFactor(1.0f);
}

// The divisions stepper of chop mode: its number reads at 4.5:1 or better on
// its field in every state (at rest, under the pointer, a step held,
// disabled), with the page's controls disabled and enabled again.
TEST_F(SlicerPage, TheChopDivisionsReadOnTheirFieldInEveryState)
{
    LoadLoop(Loop());
    Hub().SetSliceMode(ISliceAnalyzerController::ESliceMode(1));
    Page().DoUpdateControlsBasedOnSlicingMode();
    auto* chops = Control<VCtrl::CtrlValueStepper>("ChopDivisionBox");
    ASSERT_NE(chops, nullptr);
    ASSERT_TRUE(chops->IsVisibleWithParents());
    chops->SetValue(17);
    const VCtrl::TPoint<int> away = VCtrl::TestSupport::RootDriver::CentreOf(*Control<VCtrl::Ctrl>("DoneButton"));
    const auto expectLegible = [&](const char* when) {
        for (const auto& [state, contrast] : VCtrl::TestSupport::StepperContrasts(Drive(), *chops, away))
            EXPECT_GE(contrast, VCtrl::kLegibleContrast) << state << ", " << when;
    };
    expectLegible("at first");
    Page().DoEnableControls(false);
    ASSERT_FALSE(chops->IsEnabled());
    const auto disabled = VCtrl::TestSupport::StepperContrasts(Drive(), *chops, away);
    EXPECT_GE(disabled.front().second, VCtrl::kLegibleContrast) << "with the page's controls disabled";
    Page().DoEnableControls(true);
    expectLegible("enabled again");
    // The number's looks are the field's own, as the toolkit's stepper takes them.
    const VCtrl::CtrlValueBox& box = chops->GetValueBox();
    EXPECT_EQ(VCtrl::CtrlStyle::GetColour(&box, VCtrl::CtrlStyle::colText, VCtrl::SColour()),
              VCtrl::CtrlStyle::GetColour(chops, VCtrl::CtrlStyle::colText, VCtrl::SColour()));
}

// The page's classes are the instrument's: the lint reads them from its table.
class SlicerSkin : public TorvaTest::InstrumentTest
{
};

TEST_F(SlicerSkin, HoldsThePlaceholderAndTheTwentyControlsThePageConnects)
{
    const SkinLint::Entry entry{"Products/Torva/Resources/Slicer/SlicePanel.skin",
                                {{"WaveDisplay", "CtrlPanel"},
                                 {"PatternView", "SlicePanelPatternDisplay"},
                                 {"AutoDetect", "CtrlButton"},
                                 {"ToolsButton", "CtrlButtonGroup"},
                                 {"ChopDivisionBox", "CtrlValueStepper"},
                                 {"Sensitivity", "CtrlSlider"},
                                 {"DoneButton", "CtrlButton"},
                                 {"CancelButton", "CtrlButton"},
                                 {"BPMBox", "CtrlTextBox"},
                                 {"BarsBox", "CtrlTextBox"},
                                 {"BeatsBox", "CtrlTextBox"},
                                 {"SliceMode", "CtrlButton"},
                                 {"MultiLayersButton", "CtrlButton"},
                                 {"BothButton", "CtrlButton"},
                                 {"AudioButton", "CtrlButton"},
                                 {"PatternButton", "CtrlButton"},
                                 {"WaveZoomSlider", "WaveDisplayZoomSlider"},
                                 {"ZoomInButton", "CtrlButton"},
                                 {"ZoomOutButton", "CtrlButton"},
                                 {"PreviewWave", "CtrlButton"},
                                 {"LoopPreview", "CtrlButton"}}};
    for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
}

// The services the page leans on, as it uses them.
TEST(SlicerContracts, PitchGainAndAnEmptyPattern)
{
    const struct
    {
        float v;
        bool quantise;
        double semitones;
    } pitches[] = {{0.5f, false, 0.0}, {0.0f, false, -12.0}, {1.0f, true, 12.0}, {0.52f, false, 0.48},
                   {0.52f, true, 0.0},  {0.5625f, true, 2.0}, {0.4375f, true, -1.0}}; // halves away from zero
    for (const auto& p : pitches)
        EXPECT_NEAR(Convertor::ConvertNormalisedValueToPitch(p.v, p.quantise), p.semitones, 1e-4) << p.v;
    EXPECT_NEAR(Convertor::kConvertorGainBase, std::cbrt(0.5), 1e-6);
    EXPECT_EQ(Defines::kMinPitch, -12.0);
    EXPECT_EQ(Defines::kMaxPitch, 12.0);
    StepPattern empty;
    EXPECT_EQ(StepPattern::kMaxTracks, 64u);
    for (unsigned track = 0; track < StepPattern::kMaxTracks; ++track)
        EXPECT_EQ(empty.GetTrackPtr(track), nullptr) << "empty until the extraction fills it: " << track;
}

} // namespace
