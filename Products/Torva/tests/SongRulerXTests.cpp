// The song ruler of the instrument made in this process, its editor in a
// host's X window on the test's Xvfb, driven with XTest as a musician
// would: the loop's end handle dragged four beats on sets the loop the
// sequencer plays, the drawn loop grows with it, and a drag in the ruler's
// top band moves the song position to the beat under the pointer.
#include "Editor.h"
#include "EditorSongPanel.h"
#include "EditorSongTrackTimelinePanel.h"
#include "MessageType.h"
#include "RootControl.h"
#include "SongSequencer.h"
#include "TorvaTestSupport.h"
#include "UndoManager.h"

#include <gtest/gtest.h>

#include "InProcessEditorXTest.h"

// Last: the X headers define None.
#include "HostWindowProbe.h"

namespace {

namespace MT = MessageType;
using VFoundation::SValue;

constexpr double kWait = 30.0; // seconds, for a loaded machine

class XServerSongRuler : public TorvaTest::InProcessEditorXTest
{
protected:
    void Pass()
    {
        m_client->Sync();
        m_host.ProcessReplacing(512);
        m_host.Dispatch(effEditIdle);
    }
    bool Pump(const std::function<bool()>& done) { return TorvaTest::PumpUntil(done, kWait, [&] { Pass(); }); }
    void Passes(int n)
    {
        for (int i = 0; i < n; ++i) Pass();
    }
    void Post(uint32_t type, std::initializer_list<VFoundation::VValue> values)
    {
        m_torva->GetMessagePort()->PostMessageToSynth(type, {-1, -1, -1, -1, -1, -1}, values);
    }
    // A hand's drag: pressed at x, moved in steps of a beat, released at to.
    void Drag(int x, int to, int y)
    {
        m_client->MoveTo(x, y);
        Passes(3);
        m_client->Button(1, true);
        Passes(3);
        const int step = to > x ? 16 : -16;
        for (int at = x + step; step > 0 ? at <= to : at >= to; at += step)
        {
            m_client->MoveTo(at, y);
            Passes(2);
        }
        m_client->Button(1, false);
        Passes(3);
    }
    std::vector<uint32_t> Ruler(int x, int width) const
    {
        const VCtrl::TPoint<int> o = m_page->GetTimelinePanel()->AbsoluteOffset();
        return TorvaTest::Area(m_client->GetDisplay(), m_editorWindow, 1400, 850, o.x + x, o.y, width,
                               m_page->GetTimelinePanel()->Height());
    }

    EditorSongPanel* m_page = nullptr;
};

TEST_F(XServerSongRuler, DraggingTheLoopEndAndScrubbingTheTopBandReachTheSequencer)
{
    OpenEditor();
    if (HasFatalFailure()) return;
    m_host.Start(44100.0f, 512);
    Post(MT::e_songSetActive, {SValue(true)});
    Post(MT::e_songSetInternalLoopRange, {SValue(16.0), SValue(32.0), SValue(0)});
    Post(MT::e_songSetInternalLoopActive, {SValue(true)});
    m_torva->GetMessagePort()->PostGlobalMessageToEditor(MT::e_switchToSongPanel, {});
    m_page = m_torva->GetEditor()->GetControls().songPanel.get();
    ASSERT_NE(m_page, nullptr);
    ASSERT_TRUE(Pump([&] { return m_page->IsVisibleWithParents(); })) << "the song page shows";
    m_page->SetZoomAndStartTime(16.0, 0.0, true);
    SongSequencer& song = *m_torva->GetSongEditorDelegate();
    ASSERT_TRUE(Pump([&] { return song.IsActive() && song.GetCurrentLoopEndQN() == 32.0; }));
    ASSERT_DOUBLE_EQ(m_page->GetSnapQN(), 1.0);
    const int steps = m_torva->GetUndoManager()->GetNumUndoSteps();

    // The ruler between the old and the new loop end, before the drag.
    Passes(5);
    const std::vector<uint32_t> beyond = Ruler(520, 48);
    const VCtrl::TPoint<int> o = m_page->GetTimelinePanel()->AbsoluteOffset();
    const int y = o.y + 15;
    Drag(o.x + 510, o.x + 574, y);
    ASSERT_TRUE(Pump([&] { return song.GetCurrentLoopEndQN() == 36.0; })) << "the loop ends four beats later";
    EXPECT_DOUBLE_EQ(song.GetCurrentLoopStartQN(), 16.0);
    EXPECT_EQ(m_page->GetOperation(), EditorSongPanel::kOperationNone);
    EXPECT_TRUE(Pump([&] { return Ruler(520, 48) != beyond; })) << "the window draws the longer loop";

    // The top band scrubs, even over the loop: the position lands on the
    // beat under the pointer at the release.
    Drag(o.x + 64, o.x + 320, o.y + 4);
    EXPECT_TRUE(Pump([&] { return song.GetEffectivePpqPos() == 20.0; })) << song.GetEffectivePpqPos();
    EXPECT_DOUBLE_EQ(song.GetCurrentLoopEndQN(), 36.0) << "the loop stays";
    EXPECT_EQ(m_torva->GetUndoManager()->GetNumUndoSteps(), steps) << "ruler gestures are no undo steps";
}

} // namespace
