// The pattern slots in a host's X window on the test's Xvfb, with another
// program's windows played by the test: a slot dragged out to a drop target
// delivers a MIDI file mido reads, the rendered audio is dragged out the
// same way, and a pattern file dropped from another program loads into the
// slot under it.
#include "ApplicationFolders.h"
#include "CtrlAnchorPanel.h"
#include "CtrlButton.h"
#include "Engine.h"
#include "CtrlRoot.h"
#include "Editor.h"
#include "InProcessEditorXTest.h"
#include "MessageType.h"
#include "PatternSelector.h"
#include "PatternSelectors.h"
#include "RootControl.h"
#include "SoxProbe.h"
#include "StepPattern.h"
#include "Torva2_RootView.h"
#include "TorvaTestSupport.h"
#include "Track.h"
#include "X11DropData.h"
#include "X11View.h"

#include <gtest/gtest.h>

#include <filesystem>

// Last: the X headers define None.
#include "XServerFixture.h"
#include "XdndPeers.h"

namespace {

using VFoundation::SString;

// Each test opens the editor with OpenOnPatternPage and then passes Idle to PumpUntil, so that
// audio blocks and editor idles go on while it waits for X traffic. Put fills a slot, OnScreen
// turns a control into root-window coordinates, and DragOutTo plays the pointer from press to
// delivery. Everything runs on one thread, so a wait that left out either side's pump would never
// see that side answer.
class XServerPatternSlots : public TorvaTest::InProcessEditorXTest
{
protected:
    // The pattern page's strip, shown, once the editor opened on it.
    PatternSelectors* OpenOnPatternPage()
    {
        OpenEditor();
        if (HasFatalFailure()) return nullptr;
        m_host.Start(44100.0f, 512);
        // The page switch is only posted here, so the strip has to be polled for below rather than
        // fetched straight away.
        m_torva->GetMessagePort()->PostGlobalMessageToEditor(MessageType::e_switchToPatternPanel, {});
        PatternSelectors* strip = nullptr;
        TorvaTest::PumpUntil(
            [&] {
                std::vector<VFoundation::VObjectRef<VCtrl::Ctrl>> found;
                m_torva->GetEditor()->GetRoot()->GetChildrenWithClass(PatternSelectors::TheClass(), found, true);
                // The search goes by class and can also find a strip on a page that is not shown;
                // only one that is visible with its whole hierarchy counts.
                for (const auto& each : found)
                    if (each->IsHierarchyVisible()) strip = static_cast<PatternSelectors*>(each.get());
                return strip != nullptr;
            },
            5.0, [&] { Idle(); });
        // Null when no strip became visible within five seconds, which is why each test asserts on
        // the result before using it.
        return strip;
    }
    void Idle()
    {
        // One block of the size given to Start, then one editor idle, so that both sides of the
        // message traffic move on in every round of a wait.
        m_host.ProcessReplacing(512);
        m_host.Dispatch(effEditIdle);
    }
    Window ViewWindow() const
    {
        auto* view = static_cast<VCtrl::Torva2_RootView*>(m_torva->GetEditor()->GetRoot()->GetHostView());
        return view && view->GetWindow() ? Window(view->GetWindow()->WindowId()) : Window(0);
    }
    // The centre of a control on the screen.
    VCtrl::TPoint<int> OnScreen(const VCtrl::Ctrl& control) const
    {
        // The offset lies within the view's window, while the pointer is moved in root-window
        // coordinates. A control at x 100 and 40 wide has its centre at 120; in a window whose
        // left edge is at 300 on the screen that becomes 420.
        const VCtrl::TPoint<int> at = control.AbsoluteOffset();
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(m_client->GetDisplay(), ViewWindow(), DefaultRootWindow(m_client->GetDisplay()),
                              at.x + control.Width() / 2, at.y + control.Height() / 2, &x, &y, &child);
        return {x, y};
    }
    StepPattern& Put(int slot, const char* name)
    {
        auto pattern = VFoundation::MakeRef<StepPattern>();
        pattern->AllocateAllTracks(16);
        // Four hits on the first track, a quarter apart in 16 steps. The MIDI test counts these
        // four as note-ons.
        for (int s : {0, 4, 8, 12}) pattern->GetTrackPtr(0)->GetStep(s)->SetStepOn();
        pattern->SetNameOfPattern(VFoundation::VFixedString<64>(name));
        VFoundation::VObjectRef<StepPattern> old;
        // The pattern goes straight into the engine without a message, so a strip that is already
        // open has to be refreshed by the caller if its look matters.
        m_torva->GetEngine(0)->SwapPattern(static_cast<unsigned>(slot), pattern, old);
        return *m_torva->GetPattern(0, slot);
    }
    // Pressed on the control, dragged out of the editor onto the target:
    // what the target received, as one path.
    std::string DragOutTo(const VCtrl::Ctrl& from, TorvaTest::XdndTestTarget& target)
    {
        const VCtrl::TPoint<int> at = OnScreen(from);
        m_client->MoveTo(at.x, at.y);
        m_client->Button(1, true);
        // The pointer goes 8, 16, 24 and 32 pixels to the right of the press. The condition never
        // holds, so each pump lasts its full 0.05 seconds and the editor can handle each motion by
        // itself.
        for (int step = 1; step <= 4; ++step)
        {
            m_client->MoveTo(at.x + 8 * step, at.y);
            TorvaTest::PumpUntil([] { return false; }, 0.05, [&] { Idle(); });
        }
        m_client->MoveTo(1600, 150);
        m_client->MoveTo(1650, 200);
        // The button stays down until the target has seen the drag enter; a release before that
        // would leave it without a drop.
        EXPECT_TRUE(TorvaTest::PumpUntil([&] { return target.m_entered; }, 10.0, [&] {
            target.Pump();
            Idle();
        }));
        m_client->Button(1, false);
        // The data is handed over after the drop in further messages between the two windows, so
        // both are pumped until all of it has arrived.
        EXPECT_TRUE(TorvaTest::PumpUntil([&] { return target.m_receivedAll; }, 10.0, [&] {
            target.Pump();
            Idle();
        }));
        return target.m_received;
    }
};

TEST_F(XServerPatternSlots, ASlotDraggedToAnotherProgramDeliversAMidiFileOfItsPattern)
{
    PatternSelectors* strip = OpenOnPatternPage();
    ASSERT_NE(strip, nullptr);
    Put(2, "X groove");
    // Put went past the strip, so the strip is brought up to date before the drag.
    strip->UpdateStyles();
    TorvaTest::XdndTestTarget target(m_client->GetDisplay(), 1500, 100, 300, 300);
    const std::string received = DragOutTo(*strip->GetSelector(2), target);
    const std::string path = VFoundation::ApplicationFolders::GetTempFolder().StdString() + "X groove.mid";
    EXPECT_EQ(received, VFoundation::Platform::X11::UriListOfPaths({path}));
    // A note-on with velocity 0 means a note-off in MIDI, so only those with a velocity are
    // counted.
    const std::string script = "import sys, mido\n"
                               "f = mido.MidiFile(sys.argv[1])\n"
                               "print(sum(1 for t in f.tracks for m in t if m.type == 'note_on' and m.velocity))\n";
    EXPECT_EQ(TestTools::Capture({"/usr/bin/python3", "-c", script, path}), "4\n");
}

TEST_F(XServerPatternSlots, TheRenderedAudioIsDraggedToAnotherProgramFromTheCallout)
{
    PatternSelectors* strip = OpenOnPatternPage();
    ASSERT_NE(strip, nullptr);
    Put(m_torva->GetCurrentPatternOfCurrentEngineIndex(), "X audio");
    const std::string path = VFoundation::ApplicationFolders::GetTempFolder().StdString() + "X audio.wav";
    // A file left by an earlier run would otherwise satisfy the frame count at the end.
    std::filesystem::remove(path);
    strip->DoExportAsAudio();
    ASSERT_TRUE(strip->IsExportHeld());
    VCtrl::Ctrl* drag = strip->GetExportPopup()->GetChildWithName(SString("ExportDragButton"), true);
    ASSERT_NE(drag, nullptr);
    // The drag button stays disabled until the render is done, and the render advances only while
    // the host is idled.
    ASSERT_TRUE(TorvaTest::PumpUntil([&] { return drag->IsEnabled(); }, 60.0, [&] { Idle(); })) << "rendered";
    TorvaTest::XdndTestTarget target(m_client->GetDisplay(), 1500, 100, 300, 300);
    EXPECT_EQ(DragOutTo(*drag, target), VFoundation::Platform::X11::UriListOfPaths({path}));
    EXPECT_GT(TestTools::SoxFrames(path), 0);
    // The hold is not given up in the same moment as the drop, so its end is waited for as well.
    EXPECT_TRUE(TorvaTest::PumpUntil([&] { return !strip->IsExportHeld(); }, 5.0, [&] { Idle(); }));
}

TEST_F(XServerPatternSlots, APatternFileDroppedFromAnotherProgramLoadsIntoTheSlotUnderIt)
{
    PatternSelectors* strip = OpenOnPatternPage();
    ASSERT_NE(strip, nullptr);
    Put(m_torva->GetCurrentPatternOfCurrentEngineIndex(), "From afar");
    std::filesystem::create_directories(TestTools::TempPath("X patterns"));
    // The file holds the current slot's pattern, written by the instrument itself, and is then
    // dropped on index 5, the slot that the last message counts as 6.
    const std::string file = TestTools::TempPath("X patterns/From afar.torvapattern");
    ASSERT_TRUE(m_torva->SerializeCurrentPattern(SString(file.c_str())));
    const VCtrl::TPoint<int> at = OnScreen(*strip->GetSelector(5));
    TorvaTest::XdndTestSource source(m_client->GetDisplay());
    ASSERT_TRUE(source.DragOver(ViewWindow(), at.x, at.y,
                                {{"text/uri-list", VFoundation::Platform::X11::UriListOfPaths({file})}}));
    // One more pixel, still over the same slot, gives the slot a further position to answer before
    // the acceptance is read.
    ASSERT_TRUE(source.MoveTo(at.x + 1, at.y + 1));
    EXPECT_TRUE(source.m_accepted) << "the slot takes pattern files";
    ASSERT_TRUE(source.Drop());
    // The drop only starts the load. The slot may have no pattern meanwhile, hence the null check
    // before the name is compared.
    EXPECT_TRUE(TorvaTest::PumpUntil(
        [&] {
            const StepPattern* pattern = m_torva->GetPattern(0, 5);
            return pattern && std::string(pattern->GetNameOfPattern().CString()) == "From afar";
        },
        20.0,
        [&] {
            source.Pump();
            Idle();
        }))
        << "slot 6 holds the dropped pattern";
}

} // namespace
