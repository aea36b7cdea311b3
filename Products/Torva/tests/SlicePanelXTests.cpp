// The slicer page in the editor of the instrument made in this process, in a
// host's X window on the test's Xvfb, driven with the server's own pointer:
// a loop written by Python travels the hub's loop road, the page slides in
// and puts a slice on each pad; XTest clicks on the slicing mode and on the
// divisions re-slice it and put the new regions on the pads, the window
// shows what the same root draws off-screen, and Done keeps the kit and
// slides the page away.
#include "AllocationManager.h"
#include "CocoaConvert.h"
#include "CocoaConvertX11.h"
#include "CtrlButton.h"
#include "CtrlValueStepper.h"
#include "Editor.h"
#include "Layer.h"
#include "RootControl.h"
#include "RootPicture.h"
#include "SliceAnalysis.h"
#include "SlicePanel.h"
#include "SliceWaveEditor.h"
#include "TorvaTestSupport.h"
#include "WaveTestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "InProcessEditorXTest.h"

// Last: the X headers define None.
#include "HostWindowProbe.h"

namespace {

using VFoundation::VObjectRef;

// Two seconds at 48 kHz, eight clicks an eighth apart, all but the first
// 300 frames late so that none lies on a grid of chops.
constexpr int kFrames = 96000;
const std::vector<int> kClicks = {0, 12300, 24300, 36300, 48300, 60300, 72300, 84300};

// Generous: the slicing job and the editor's passes share a loaded machine.
constexpr double kWaitSeconds = 60.0;

class XServerSlicerPage : public TorvaTest::InProcessEditorXTest
{
protected:
    SlicePanel& Page() const { return *m_torva->GetEditor()->GetControls().slicePanel; }
    AllocationManager& Hub() const { return *m_torva->GetAllocationManager(); }
    RootControl& Root() const { return *m_torva->GetEditor()->GetRoot(); }
    VCtrl::Ctrl& Control(const char* name) const
    {
        VCtrl::Ctrl* control = Page().GetControl(name);
        EXPECT_NE(control, nullptr) << name;
        return *control;
    }

    // The host's blocks and idle calls, as a host runs them while the user
    // works, until the condition holds.
    bool Pump(const std::function<bool()>& done, double seconds = kWaitSeconds)
    {
        return TorvaTest::PumpUntil(done, seconds, [&] {
            m_client->Sync();
            m_host.ProcessReplacing(512);
            m_host.Dispatch(effEditIdle);
        });
    }
    // Neither the hub's loading job nor the page's slicing job is out.
    bool Idle() const { return Hub().GetJobServer()->CountJobs() == 0 && Page().GetJobServer()->CountJobs() == 0; }
    size_t SliceCount() const { return SliceCount(Page().GetAudioFile()); }
    static size_t SliceCount(const VObjectRef<AudioFile>& file)
    {
        const SliceAnalysis* user = file ? file->GetUserSliceAnalysis().get() : nullptr;
        return user ? user->GetNumberOfSlices() : 0;
    }
    // The first pad of engine 0 that does not play its slice of the file
    // (the slice count when all do, -1 without slices).
    int FirstPadAmiss(const VObjectRef<AudioFile>& file) const
    {
        const SliceAnalysis* user = file ? file->GetUserSliceAnalysis().get() : nullptr;
        if (!user || user->GetNumberOfSlices() == 0) return -1;
        for (unsigned pad = 0; pad < user->GetNumberOfSlices(); ++pad)
        {
            const Layer* layer = m_torva->GetLayerPtr(0, static_cast<int>(pad), 0);
            if (!layer || layer->GetAudioFilePtr() != file.get() ||
                !(layer->GetStartEndMarkers() ==
                  user->GetMarkersRepresentingPoint(user->GetSlice(pad), file->GetFileMarkers())))
                return static_cast<int>(pad);
        }
        return static_cast<int>(user->GetNumberOfSlices());
    }
    bool PadsHoldTheSlices(const VObjectRef<AudioFile>& file) const
    {
        return FirstPadAmiss(file) == static_cast<int>(SliceCount(file));
    }
    std::string PadText(int pad) const
    {
        const Layer* layer = m_torva->GetLayerPtr(0, pad, 0);
        if (!layer) return "no layer";
        const AudioFileMarkers m = layer->GetStartEndMarkers();
        return std::to_string(m.GetStartSample()) + "-" + std::to_string(m.GetEndSample()) +
               (layer->GetAudioFilePtr() == Page().GetAudioFile().get() ? " of the file" : " of another file");
    }
    // The pointer onto the control's centre, then a press and a release
    // once the root has the control under the pointer.
    void ClickOn(VCtrl::Ctrl& control)
    {
        const VCtrl::TRect<int> r = control.AbsRect();
        m_client->MoveTo(r.x + r.width / 2, r.y + r.height / 2);
        ASSERT_TRUE(Pump([&] { return Root().GetHoverCtrl() == &control; })) << control.GetName().StdString();
        m_client->Button(1, true);
        m_client->Button(1, false);
        m_client->Sync();
    }
    // Pixels further than the goldens' tolerance between the window and the
    // root drawn off-screen, inside the page.
    int DifferingPixels()
    {
        const VObjectRef<VCtrl::VImage> render = TorvaTest::DrawRoot(Root(), 1400, 850);
        if (!render) return -1;
        cairo_surface_t* shot = TorvaTest::Screenshot(m_client->GetDisplay(), m_editorWindow, 1400, 850);
        const unsigned char* data = cairo_image_surface_get_data(shot);
        const int stride = cairo_image_surface_get_stride(shot);
        const VCtrl::TRect<int> r = Page().AbsRect();
        int count = 0;
        for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, 850); ++y)
            for (int x = std::max(r.x, 0); x < std::min(r.x + r.width, 1400); ++x)
            {
                const uint32_t a = *reinterpret_cast<const uint32_t*>(data + y * stride + 4 * x);
                const uint32_t b = render->GetPixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
                for (int shift : {0, 8, 16})
                    if (std::abs(static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu)) > 2)
                    {
                        ++count;
                        break;
                    }
            }
        cairo_surface_destroy(shot);
        return count;
    }
};

TEST_F(XServerSlicerPage, XTestClicksOnTheModeTheDivisionsAndDoneReSliceOntoThePadsAndTheWindowShowsTheHeadlessRender)
{
    OpenEditor();
    if (HasFatalFailure()) return;
    m_host.Start(48000.0f, 512);
    Hub().SetAutoAllocateState(true);
    Hub().SetSliceMode(ISliceAnalyzerController::ESliceMode(0));
    Hub().SetSliceSensitivity(1.0f);
    Hub().SetChopCount(16.0f);
    Hub().SetUseMultipleLayers(false);
    Hub().SetExtractionMode(ISliceAnalyzerController::EExtractionMode(0));
    Page().SetAllocationManager(&Hub());
    std::filesystem::create_directories(TestTools::TempPath("Loops"));
    const std::string path = WaveTestFiles::ClickTrain("Loops/Break.wav", kFrames, kClicks);

    // The loop road: the page slides in over the main panel and its job
    // puts a slice on each pad.
    Hub().DoLoadLoopOnPath(VFoundation::VString(path.c_str()), 0, 0, 0, 0, false, true);
    VCtrl::Ctrl* main = m_torva->GetEditor()->GetControls().mainPanel.get();
    ASSERT_TRUE(Pump([&] {
        return Page().GetParent() == main && Page().GetRect() == VCtrl::TRect<int>(0, 0, main->Width(), main->Height());
    })) << "the page slid in";
    EXPECT_TRUE(m_torva->IsSlicerOpen());
    ASSERT_TRUE(Pump([&] {
        return Idle() && SliceCount() == kClicks.size() && PadsHoldTheSlices(Page().GetAudioFile()) &&
               Control("DoneButton").IsEnabled();
    })) << SliceCount() << " slices: one per click, each on its pad";
    EXPECT_EQ(Page().GetSliceEditor()->GetLoadingState(), SliceWaveEditor::kWaveReady);

    // Chop mode: sixteen equal chops on pads 0-15.
    ClickOn(Control("SliceMode"));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Pump([&] {
        return Hub().GetSliceMode() == ISliceAnalyzerController::ESliceMode(1) && Idle() && SliceCount() == 16 &&
               PadsHoldTheSlices(Page().GetAudioFile()) && Control("DoneButton").IsEnabled();
    })) << SliceCount() << " slices after the click on the slicing mode";
    EXPECT_FALSE(Control("Sensitivity").IsVisible());
    auto* divisions = dynamic_cast<VCtrl::CtrlValueStepper*>(&Control("ChopDivisionBox"));
    ASSERT_NE(divisions, nullptr);
    ASSERT_TRUE(divisions->IsVisible());
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ(Page().GetAudioFile()->GetUserSliceAnalysis()->GetSlice(i)->m_start, i * kFrames / 16) << i;

    // One division fewer from the stepper's lower arrow: fifteen on pads
    // 0-14, and the sixteenth pad no longer plays the loop.
    ClickOn(divisions->GetLowerButton());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Pump([&] {
        const Layer* left = m_torva->GetLayerPtr(0, 15, 0);
        return Idle() && SliceCount() == 15 && PadsHoldTheSlices(Page().GetAudioFile()) &&
               (!left || left->GetAudioFilePtr() != Page().GetAudioFile().get()) && Control("DoneButton").IsEnabled();
    })) << SliceCount() << " slices after the click on the divisions; idle " << Idle() << ", pad amiss "
        << FirstPadAmiss(Page().GetAudioFile()) << ", pad 15 " << PadText(15);
    EXPECT_EQ(divisions->IntValue(), 15);
    EXPECT_FLOAT_EQ(Hub().GetChopCount(), 15.0f);

    int left = -1;
    EXPECT_TRUE(Pump([&] {
        left = DifferingPixels();
        return left == 0;
    })) << left << " pixels differ between the window and the headless render";

    // Done keeps the kit, saves the analyses beside the loop and slides out.
    const VObjectRef<AudioFile> file = Page().GetAudioFile();
    ClickOn(Control("DoneButton"));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Pump([&] { return !m_torva->IsSlicerOpen() && Page().GetParent() == nullptr; }))
        << "the page went at the slide's end";
    EXPECT_FALSE(Page().GetAudioFile());
    EXPECT_TRUE(PadsHoldTheSlices(file)) << "Done keeps the slices on the pads";
    EXPECT_TRUE(std::filesystem::exists(TestTools::TempPath("Loops/Break.tsa")));
}

} // namespace
