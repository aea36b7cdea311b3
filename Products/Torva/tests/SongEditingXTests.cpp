// The song page of the instrument made in this process, its editor in a
// host's X window on the test's Xvfb: an XTest drag of a part two bars to
// the right moves it in the song the sequencer plays, by one replace
// message, after the release, the audio block and the next idle.
#include "Editor.h"
#include "EditorSongPanel.h"
#include "EditorSongTrackBodyPanel.h"
#include "MessageType.h"
#include "ReplaceSongMessage.h"
#include "RootControl.h"
#include "SongSequencer.h"
#include "TorvaTestSupport.h"
#include "UndoManager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "InProcessEditorXTest.h"

// Last: the X headers define None.
#include "HostWindowProbe.h"

namespace {

using VFoundation::SValue;
using VFoundation::VObjectRef;

class XServerSongEditing : public TorvaTest::InProcessEditorXTest
{
protected:
    bool Pump(const std::function<bool()>& done)
    {
        return TorvaTest::PumpUntil(done, 5.0, [&] {
            m_client->Sync();
            m_host.ProcessReplacing(512);
            m_host.Dispatch(effEditIdle);
        });
    }
    void Idle(int passes)
    {
        for (int i = 0; i < passes; ++i)
        {
            m_client->Sync();
            m_host.ProcessReplacing(512);
            m_host.Dispatch(effEditIdle);
        }
    }
};

TEST_F(XServerSongEditing, AnXTestDragOfAPartMovesItInTheSong)
{
    OpenEditor();
    if (HasFatalFailure()) return;
    m_host.Start(44100.0f, 512);
    auto* port = m_torva->GetMessagePort();
    port->PostMessageToSynth(MessageType::e_songSetActive, {-1, -1, -1, -1, -1, -1}, {SValue(true)});
    port->PostGlobalMessageToEditor(MessageType::e_switchToSongPanel, {});
    EditorSongPanel* page = m_torva->GetEditor()->GetControls().songPanel.get();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Pump([&] { return page->IsVisibleWithParents(); })) << "the song page shows";

    // One part of four beats at beat 4 on track 0.
    VObjectRef<ReplaceSongMessage> message =
        VFoundation::VObjectRefCast<ReplaceSongMessage>(port->GetMessage(ReplaceSongMessage::TheClass()));
    ASSERT_TRUE(message);
    message->Clear();
    SongTrack track;
    SongPart part;
    part.Init(0, 4.0, 4.0, 0.0);
    track.CopyPartsFrom({part});
    message->CopyTrackPartsFrom(0, track);
    ASSERT_TRUE(port->PostMessageToSynthDerived(message));
    SongSequencer& song = *m_torva->GetSongEditorDelegate();
    ASSERT_TRUE(Pump([&] { return page->GetWorkingTrack(0).GetNumberOfParts() == 1; })) << "the page has the part";
    page->SetZoomAndStartTime(16.0, 0.0, true);
    Idle(3);
    ASSERT_DOUBLE_EQ(page->GetSnapQN(), 1.0);

    EditorSongTrackBodyPanel* body = page->GetBody(0);
    ASSERT_NE(body, nullptr);
    const VCtrl::TPoint<int> origin = body->AbsoluteOffset();
    const int y = origin.y + body->Height() / 2;
    const int from = origin.x + 6 * 16;
    m_client->MoveTo(from, y);
    Idle(3);
    m_client->Button(1, true);
    Idle(3);
    // Two bars on, in steps as a hand moves.
    for (int step = 1; step <= 8; ++step)
    {
        m_client->MoveTo(from + step * 16, y);
        Idle(2);
    }
    EXPECT_DOUBLE_EQ(song.GetSong().GetTrack(0)->GetAllPartsConst().front().GetStartTime(), 4.0)
        << "the song is untouched while the button is held";
    m_client->Button(1, false);
    ASSERT_TRUE(Pump([&] {
        const auto& parts = song.GetSong().GetTrack(0)->GetAllPartsConst();
        return parts.size() == 1 && parts.front().GetStartTime() == 12.0;
    })) << "the part moved two bars in the song";
    EXPECT_DOUBLE_EQ(song.GetSong().GetTrack(0)->GetAllPartsConst().front().GetLength(), 4.0);
    EXPECT_EQ(m_torva->GetUndoManager()->GetUndoDescription(0).StdString(), "Move parts");
}

} // namespace
