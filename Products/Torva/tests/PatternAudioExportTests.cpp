// The slot menu's audio drag-out on the real instrument and the real export
// job: the selected pattern rendered with a sample sox made, the callout's
// progress and ready state, the file dragged out of the window and read back
// by Python's wave module, Cancel, the numbered second file, the settings'
// bounds, the usage hit, and one export at a time.
#include "PatternSlotsTestBench.h"
#include "PatternSlotPictures.h"

#include "AllocationManager.h"
#include "AnalyticsHitRecorder.h"
#include "ApplicationFolders.h"
#include "CtrlAnchorPanel.h"
#include "CtrlButton.h"
#include "CtrlLabel.h"
#include "CtrlProgressBar.h"
#include "ExportJob.h"
#include "Layer.h"
#include "MessageType.h"
#include "OptionKeys.h"
#include "Options.h"
#include "PatternSelectors.h"
#include "ScriptedDialogs.h"
#include "SkinLint.h"
#include "SoxProbe.h"
#include "StepPattern.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <thread>

namespace TorvaTest {
namespace {

using VFoundation::SString;
using VFoundation::VObjectRef;
namespace fs = std::filesystem;
namespace Keys = OptionKeys;

// Fixture that drives an export through the user interface. DressGroove gives the selected slot
// something audible, ChooseExport starts the job from the slot's menu, and PumpUntil runs the
// interface timer until Ready or Idle holds. Those two are different ends: Ready means the file
// can be dragged while the strip still holds the job, Idle means that the strip has let it go.
// After Cancel the callout can be hidden before the strip is idle.
class PatternAudioExport : public PatternSlotsTestBench
{
protected:
    void SetUp() override
    {
        PatternSlotsTestBench::SetUp();
        // A fatal failure in the base SetUp returns from that method alone, so it has to be
        // checked here before going on.
        if (HasFatalFailure()) return;
        ClearRecordedHits();
    }
    void TearDown() override
    {
        // Audio stops before the bench is taken down. This also runs for tests that have stopped
        // it already or did not start it.
        StopAudio();
        PatternSlotsTestBench::TearDown();
    }

    // A short tone on pad 1 and a pattern of quarters on it in the selected slot.
    void DressGroove(const char* name)
    {
        // 0.2 seconds at 44100 Hz is 8820 frames of mono sound.
        const std::string tone = TestTools::TempPath("export-tone.wav");
        ASSERT_EQ(TestTools::Run({"/usr/bin/sox", "-n", "-r", "44100", "-c", "1", "-b", "16", tone, "synth", "0.2",
                                  "sine", "220"}),
                  0);
        // A short sound is one sample, not a loop to slice.
        m_torva->GetAllocationManager()->SetAutoSliceMode(false);
        m_torva->GetAllocationManager()->DoLoadFile(VFoundation::VString(tone.c_str()), EngineIndex(), 0, 0, -1, false,
                                                    true, false, false);
        // The load has to finish before the layer is checked for its audio file below.
        SettleLoads();
        // A load shows the pad's page: back to the patterns.
        m_port->PostGlobalMessageToEditor(MessageType::e_switchToPatternPanel, {});
        // Sixteen steps with hits at 0, 4, 8 and 12. The first test counts this pattern as four
        // beats.
        PutPattern(SlotIndex(), 16, "x...x...x...x...", name);
        Settle();
        Settle();
        const Layer* layer = m_torva->GetLayerPtr(EngineIndex(), 0, 0);
        ASSERT_TRUE(layer && layer->GetAudioFilePtr()) << "pad 1 sounds";
    }

    template <class T>
    T& Popup(const char* name)
    {
        // The cast below is unchecked, so T must be the class that the skin gives this name. The
        // skin test further down checks that for the four names used here. The callout must exist
        // by the time this is called.
        VCtrl::Ctrl* control = Strip().GetExportPopup()->GetChildWithName(SString(name), true);
        EXPECT_NE(control, nullptr) << name;
        return *static_cast<T*>(control);
    }
    VCtrl::CtrlButton& DragButton() { return Popup<VCtrl::CtrlButton>("ExportDragButton"); }
    VCtrl::CtrlButton& Cancel() { return Popup<VCtrl::CtrlButton>("ExportCancel"); }
    VCtrl::CtrlProgressBar& Progress() { return Popup<VCtrl::CtrlProgressBar>("ExportProgress"); }
    std::string Label() { return Popup<VCtrl::CtrlLabel>("ExportLabel").StringValue().StdString(); }
    bool PopupShown() const
    {
        // The callout object can exist while hidden, so having one is not enough: it must also sit
        // in a root and be visible with its parents.
        return Strip().GetExportPopup() && Strip().GetExportPopup()->GetRoot() &&
               Strip().GetExportPopup()->IsHierarchyVisible();
    }

    // "Export as audio" chosen in the selected slot's menu.
    void ChooseExport()
    {
        // Goes through the real menu, so the item's text must match exactly. A failed ASSERT
        // leaves this method but not the calling test, which is why tests go on to check that an
        // export is held.
        Drive().RightClick(CentreOfSlot(static_cast<unsigned>(SlotIndex())));
        const VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
        ASSERT_TRUE(menu);
        Choose(ItemNamed(*menu, "Export as audio (stops playback)..."));
    }
    // Ticks (the user-interface timer) until the condition holds.
    template <class F>
    bool PumpUntil(F done, std::vector<float>* progress = nullptr)
    {
        // The condition is tested before the first tick, so one that holds already costs no pump.
        // After two minutes the loop gives up, and the last call to done decides the result.
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!done() && std::chrono::steady_clock::now() < until)
        {
            Drive().Pump();
            // Takes one reading of the bar after each tick, skipped while there is no callout to
            // read from.
            if (progress && Strip().GetExportPopup()) progress->push_back(Progress().GetValue());
            // Leaves the job's thread time to work between ticks.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    bool Ready() { return DragButton().IsEnabled(); }
    bool Idle() const { return !Strip().IsExportHeld(); }
    static int Hits()
    {
        // Counts hits with the export's category, label "-" and value -1, so other usage hits do
        // not disturb the totals.
        int n = 0;
        for (const RecordedHit& hit : RecordedHits())
            if (hit.category == PatternSelectors::kUsageCategory && hit.label == "-" && hit.value == -1) ++n;
        return n;
    }
    static std::string TempFile(const std::string& name)
    {
        return (fs::path(VFoundation::ApplicationFolders::GetTempFolder().StdString()) / name).string();
    }
    // Frames and whether any sample is not zero, by Python's wave module.
    static std::string WaveFacts(const std::string& path)
    {
        // Prints one line such as "88200 2 True": frames, channels, and whether any byte differs
        // from zero.
        const std::string script = "import sys, wave\n"
                                   "w = wave.open(sys.argv[1], 'rb')\n"
                                   "data = w.readframes(w.getnframes())\n"
                                   "print(w.getnframes(), w.getnchannels(), any(b != 0 for b in data))\n";
        return TestTools::Capture({"/usr/bin/python3", "-c", script, path});
    }
    static void Store(const char* key, const char* text) { Options::WriteString(SString(key), SString(text)); }
};

TEST_F(PatternAudioExport, TheSelectedPatternRendersThenItsWavIsDraggedOutAndANumberedOneFollows)
{
    DressGroove("Groove");
    // Leftovers of an earlier run would shift the numbering: with Groove.wav present, the first
    // export would take Groove-1.wav.
    fs::remove(TempFile("Groove.wav"));
    fs::remove(TempFile("Groove-1.wav"));
    StartAudio();
    ChooseExport();
    ASSERT_TRUE(Strip().IsExportHeld());
    EXPECT_TRUE(PopupShown());
    EXPECT_EQ(Label(), PatternSelectors::kPreparingText);
    EXPECT_FALSE(DragButton().IsEnabled());
    // The name is settled when the export starts, before the file is rendered.
    EXPECT_EQ(Strip().GetExportPath().StdString(), TempFile("Groove.wav"));
    EXPECT_EQ(Strip().GetDragCursor(nullptr, nullptr), nullptr) << "no slot-drag cursor while a job is held";
    EXPECT_EQ(Strip().GetExportServer()->GetName().StdString(), "ExportServer");
    // The callout hangs under the slot, its pointer at its middle.
    const VCtrl::CtrlAnchorPanel& popup = *Strip().GetExportPopup();
    EXPECT_EQ(popup.GetAnchorEdge(), VCtrl::Ctrl::Top);
    EXPECT_EQ(popup.GetAnchorPoint(), popup.Width() / 2);
    EXPECT_EQ(popup.AbsoluteOffset().y, Slot(0).AbsoluteOffset().y + Slot(0).Height());

    std::vector<float> progress;
    ASSERT_TRUE(PumpUntil([&] { return Ready(); }, &progress));
    EXPECT_EQ(Label(), PatternSelectors::kReadyText);
    EXPECT_FLOAT_EQ(Progress().GetValue(), 1.0f);
    EXPECT_FALSE(Progress().IsEnabled());
    EXPECT_EQ(Hits(), 1) << "one hit, before the drag";
    StopAudio();

    const double tempo = m_torva->GetTimeInfo()->GetTempo();
    // Four beats of 60 / tempo seconds at 44100 frames each second. At a tempo of 120 that is 2
    // seconds, or 88200 frames.
    const long frames = std::lround(44100.0 * 4.0 * 60.0 / tempo);
    std::ostringstream facts;
    facts << frames << " 2 True\n";
    EXPECT_EQ(WaveFacts(TempFile("Groove.wav")), facts.str()) << "the pattern's length, and not silent";

    // The drag button: the file leaves the window; then all is idle.
    const VCtrl::TPoint<int> at = RootDriver::CentreOf(DragButton());
    // The press already takes the path away from the strip, and the moves then carry the drag. The
    // last one, to x = -20, is left of the window, where the drag becomes a file drag-out.
    Drive().Press(at);
    EXPECT_TRUE(Strip().GetExportPath().IsEmpty()) << "a second press has nothing to drag";
    Drive().Move({at.x + 10, at.y});
    Drive().Move({at.x + 20, at.y});
    Drive().Move({-20, at.y});
    Drive().Release({-20, at.y});
    ASSERT_EQ(View().DragOuts().size(), 1u);
    EXPECT_EQ(View().DragOuts()[0].paths, std::vector<std::string>{TempFile("Groove.wav")});
    EXPECT_TRUE(Idle());
    EXPECT_FALSE(PopupShown());
    EXPECT_EQ(Strip().GetMarkedSlot(), -1);
    // Still one: the hit came when the file was ready, and dragging it out adds none.
    EXPECT_EQ(Hits(), 1);

    // Again: the first file stays, the second takes the next number.
    StartAudio();
    ChooseExport();
    // Groove.wav is still in the temporary folder, so the next free name is used.
    EXPECT_EQ(Strip().GetExportPath().StdString(), TempFile("Groove-1.wav"));
    ASSERT_TRUE(PumpUntil([&] { return Ready(); }));
    EXPECT_EQ(Hits(), 2);
    EXPECT_TRUE(fs::exists(TempFile("Groove-1.wav")));
}

TEST_F(PatternAudioExport, CancelHidesTheCalloutAtOnceAndTheNextExportReusesTheServer)
{
    DressGroove("Cancelled");
    StartAudio();
    ChooseExport();
    ASSERT_TRUE(Strip().IsExportHeld());
    VFoundation::VJobServer* server = Strip().GetExportServer();
    // Holding a reference keeps the first job's memory in use. Without it a new job could get the
    // same address, and the comparison below would prove nothing.
    const VObjectRef<ExportJob> first(Strip().GetExportJob());
    Drive().Click(RootDriver::CentreOf(Cancel()));
    EXPECT_FALSE(PopupShown()) << "hidden at once";
    // The callout is gone, but the strip holds the job until its end is reported, so this has to
    // wait.
    ASSERT_TRUE(PumpUntil([&] { return Idle(); })) << "the job's end releases it";
    EXPECT_EQ(Hits(), 0) << "a cancelled export reports nothing";

    ChooseExport();
    ASSERT_TRUE(Strip().IsExportHeld());
    EXPECT_EQ(Strip().GetExportServer(), server);
    EXPECT_NE(Strip().GetExportJob(), first.get());
    ASSERT_TRUE(PumpUntil([&] { return Ready(); }));
    EXPECT_EQ(Hits(), 1);
    // Cancel once the file is ready ends at once.
    Drive().Click(RootDriver::CentreOf(Cancel()));
    // No pumping here: with the job finished there is no end to wait for.
    EXPECT_TRUE(Idle());

    // A click outside closes the callout, which ends the export too.
    ChooseExport();
    ASSERT_TRUE(Strip().IsExportHeld());
    Drive().Click(RootDriver::CentreOf(*Page()));
    EXPECT_FALSE(PopupShown());
    ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
    // The export that was closed by the outside click adds no hit to the one from the finished
    // export.
    EXPECT_EQ(Hits(), 1);
}

TEST_F(PatternAudioExport, OneExportAtATimeAnotherJobsNoticeIsIgnoredAndAFailingJobEndsQuietly)
{
    // Set up before the exports so that an alert from the failing job would be recorded and show
    // up in the last check.
    VCtrl::ScriptedDialogs dialogs;
    DressGroove("Held");
    ChooseExport();
    ASSERT_TRUE(Strip().IsExportHeld());
    ExportJob* held = Strip().GetExportJob();

    // (Opened directly: a press outside the callout would close it.)
    Strip().DoShowRightClickMenu(static_cast<unsigned>(SlotIndex()), {4, 4});
    const VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
    ASSERT_TRUE(menu);
    VCtrl::CtrlOptionMenuItem* item = ItemNamed(*menu, "Export as audio (stops playback)...");
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->IsEnabled()) << "disabled while a job is held";
    menu->Disappear();
    // Called directly, because the disabled item cannot lead here. The strip itself must refuse a
    // second start.
    Strip().DoExportAsAudio();
    EXPECT_EQ(Strip().GetExportJob(), held) << "a second start replaces nothing";

    // An earlier job's notice does not make this one ready.
    const VObjectRef<ExportJob> stale = VFoundation::MakeRef<ExportJob>();
    Strip().JobCompleted(Strip().GetExportServer(), stale.get());
    // Gives the notice two ticks to reach the callout, where a wrongly accepted one would enable
    // the button.
    Drive().Pump(2);
    EXPECT_FALSE(DragButton().IsEnabled());
    EXPECT_EQ(Label(), PatternSelectors::kPreparingText);

    // Its own notice does.
    ASSERT_TRUE(PumpUntil([&] { return Ready(); }));
    EXPECT_EQ(Hits(), 1);
    Drive().Click(RootDriver::CentreOf(Cancel()));
    EXPECT_TRUE(Idle());
    // Once the export has ended, the synth thread must be free again.
    EXPECT_FALSE(m_torva->IsSynthThreadLocked());

    // A selected slot without a pattern has no path: the job fails inside
    // and the export ends without a word.
    RemovePattern(SlotIndex());
    ChooseExport();
    // An empty path does not stop the export from starting. The end comes through the job, so the
    // test waits for idle and then checks that no alert or hit came of it.
    EXPECT_TRUE(Strip().GetExportPath().IsEmpty());
    ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
    EXPECT_FALSE(PopupShown());
    EXPECT_EQ(Hits(), 1);
    EXPECT_TRUE(dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert).empty());
}

TEST_F(PatternAudioExport, TheStoredSettingsAreReadAtEachExportAndBoundedAtBothEnds)
{
    DressGroove("Settings");
    // Stored text beside the values the job must get. A tail of 90 is cut to 60 and -3 is raised
    // to 0, while 7 and 60 pass unchanged. A normalize setting of -4 ends up at the same mode as
    // 0, and 9 at the same mode as 2.
    const struct
    {
        const char* normalize;
        const char* tail;
        const char* loop;
        const char* crop;
        ExportJob::NormalizeMode mode;
        double seconds;
        bool looped;
        bool cropped;
    } rows[] = {
        {"0", "90", "True", "False", ExportJob::kNormalizeIfClipping, 60.0, true, false},
        {"-4", "-3", "False", "True", ExportJob::kNormalizeIfClipping, 0.0, false, true},
        {"2", "7", "False", "False", ExportJob::kAlwaysNormalize, 7.0, false, false},
        {"9", "60", "True", "True", ExportJob::kAlwaysNormalize, 60.0, true, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::string(row.normalize) + " " + row.tail);
        // Stored before the export is chosen, since the job takes its settings at that moment.
        Store(Keys::kOptionKeyExportNormalizeMode, row.normalize);
        Store(Keys::kOptionKeyExportTailSecs, row.tail);
        Store(Keys::kOptionKeyExportLoopMode, row.loop);
        Store(Keys::kOptionKeyExportAutoCropMode, row.crop);
        ChooseExport();
        ExportJob* job = Strip().GetExportJob();
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->GetNormalizeMode(), row.mode);
        EXPECT_DOUBLE_EQ(job->GetTailLength(), row.seconds);
        EXPECT_EQ(job->GetLoopMode(), row.looped);
        EXPECT_EQ(job->GetAutoCropMode(), row.cropped);
        EXPECT_EQ(job->GetPaths().size(), 1u);
        Drive().Click(RootDriver::CentreOf(Cancel()));
        // The next row needs an idle strip: while a job is held, the menu item is disabled and a
        // second start is ignored.
        ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
    }
}

TEST_F(PatternAudioExport, TheCalloutSkinHasEveryControlTheStripLooksUp)
{
    // The classes matter as much as the names, because the fixture casts each control to the class
    // listed here without a check.
    const SkinLint::Entry entry{"Products/Torva/Resources/Patterns/ExportAnchor.skin",
                                {{"ExportProgress", "CtrlProgressBar"},
                                 {"ExportLabel", "CtrlLabel"},
                                 {"ExportDragButton", "CtrlButton"},
                                 {"ExportCancel", "CtrlButton"}}};
    for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
}

TEST_F(PatternAudioExport, GoldenTheCalloutWhileRenderingAndWhenReady)
{
    DressGroove("Golden groove");
    ChooseExport();
    ASSERT_TRUE(PopupShown());
    // Frames the callout and the start of the strip with a margin of 6, clamped to 0 at the left
    // and top. With the strip at (10, 50) and a callout from x = 40 to 200 with its bottom at 180,
    // left is 4, top is 44, width is 206 - 4 = 202 and height is 186 - 44 = 142.
    const auto cut = [&] {
        const VCtrl::TRect<int> popup = Strip().GetExportPopup()->AbsRect();
        const VCtrl::TRect<int> strip = Strip().AbsRect();
        const int left = std::max(0, std::min(popup.x, strip.x) - 6);
        return VCtrl::TRect<int>(left, std::max(0, strip.y - 6), std::max(popup.Right(), strip.x + 120) + 6 - left,
                                 popup.Bottom() + 6 - std::max(0, strip.y - 6));
    };
    // Drawn before any tick: the bar at 0.
    const VObjectRef<VCtrl::VImage> rendering = DrawRoot(Root(), Root().Width(), Root().Height());
    ASSERT_TRUE(rendering);
    // Measured now, while the layout is the one just drawn. The second picture gets its own cut,
    // as the callout may have changed by then.
    const VCtrl::TRect<int> first = cut();
    ASSERT_TRUE(PumpUntil([&] { return Ready(); }));
    // Two more ticks let the ready state settle before it is drawn.
    Drive().Pump(2);
    const VObjectRef<VCtrl::VImage> ready = DrawRoot(Root(), Root().Width(), Root().Height());
    ASSERT_TRUE(ready);
    // The sheet is given plain pointers, so both image references have to live until the
    // comparison is done.
    EXPECT_TRUE(MatchesSlotGolden(SlotSheet({{rendering.get(), first, 1}, {ready.get(), cut(), 1}}),
                                  "export-popup.png"));
}

} // namespace
} // namespace TorvaTest
