// The pad panel of the instrument made in this process, its editor in a
// host's X window on the test's Xvfb: an XTest click on a pad tile posts the
// play message and the instrument starts a voice on that pad.
#include "CocoaConvert.h"
#include "CocoaConvertX11.h"
#include "Editor.h"
#include "EditorPad.h"
#include "EditorPads.h"
#include "KitTestSupport.h"
#include "Layer.h"
#include "MessageType.h"
#include "TorvaAudioBlockFixture.h"
#include "TorvaTestSupport.h"

#include <gtest/gtest.h>

#include "InProcessEditorXTest.h"

// Last: the X headers define None.
#include "HostWindowProbe.h"

namespace {

namespace MT = MessageType;
using Message = VMessaging::TMessage<6, 3>;

// Listens on both handler maps of the message port: m_plays on the synth side sees the play that
// the click posts, and m_notices on the editor side sees the voice start that comes back.
class XServerPadPanel : public TorvaTest::InProcessEditorXTest
{
protected:
    void TearDown() override
    {
        // The port was given raw pointers to the two recorders, which are members of this fixture,
        // so both leave its lists before the base class tears down the rest.
        if (m_torva)
        {
            auto* port = m_torva->GetMessagePort();
            for (auto [map, handler] : {std::pair{&port->SynthHandlers(), static_cast<VMessaging::IMessageHandler*>(&m_plays)},
                                        std::pair{&port->EditorHandlers(), static_cast<VMessaging::IMessageHandler*>(&m_notices)}})
                if (auto* list = map->Find(Message::TheClass())) std::erase(*list, handler);
        }
        InProcessEditorXTest::TearDown();
    }
    // Runs one audio block, the editor's idle call and a repaint per step, so clicks, messages and
    // voices advance on this one thread until done holds or the 5.0 limit ends the wait.
    bool Pump(const std::function<bool()>& done)
    {
        return TorvaTest::PumpUntil(done, 5.0, [&] {
            m_client->Sync();
            m_host.ProcessReplacing(512);
            m_host.Dispatch(effEditIdle);
            VCtrl::CocoaConvertX11::Shared().PaintAll();
        });
    }

    TorvaTest::NoticeRecorder m_plays;
    TorvaTest::NoticeRecorder m_notices;
};

TEST_F(XServerPadPanel, AClickOnATileInTheWindowPlaysItsPad)
{
    OpenEditor();
    // A fatal assertion inside OpenEditor returns only from that function, so the test has to stop
    // itself.
    if (HasFatalFailure()) return;
    m_host.Start(44100.0f, 512);
    auto* port = m_torva->GetMessagePort();
    port->RegisterHandler(Message::TheClass(), &m_plays, port->SynthHandlers());
    port->RegisterHandler(Message::TheClass(), &m_notices, port->EditorHandlers());
    auto layer = VFoundation::MakeRef<Layer>(0, 2, 0, m_torva, nullptr);
    layer->SetAudioFile(KitTest::MemoryAudioFile(), true);
    ASSERT_TRUE(port->PostMessageToSynth(MT::e_setLayer, {0, 2, 0, -1, -1, -1}, {VFoundation::VValue(layer.get())}));
    EditorPads* pads = m_torva->GetEditor()->GetControls().padsPanel.get();
    ASSERT_NE(pads, nullptr);
    ASSERT_TRUE(Pump([&] { return pads->GetPad(2) && pads->GetPad(2)->IsHierarchyVisible(); }));
    const EditorPad& tile = *pads->GetPad(2);
    const VCtrl::TPoint<int> at = tile.AbsoluteOffset();
    // Loading the layer may already have left notices, so both recorders start empty and the
    // counts below belong to the click.
    m_notices.notices.Clear();
    m_plays.notices.Clear();
    m_client->MoveTo(at.x + tile.Width() / 2, at.y + tile.Height() / 2);
    m_client->Sync();
    int passes = 0;
    // The predicate turns true on its fourth call, which gives the editor a few passes to take in
    // the pointer move before the button goes down.
    Pump([&] { return ++passes > 3; });
    m_client->Click(1);
    EXPECT_TRUE(Pump([&] { return m_plays.notices.CountOf(MT::e_playSound) == 1; })) << "the click posted the play";
    EXPECT_TRUE(Pump([&] { return m_notices.notices.CountOf(MT::e_voiceStarted) >= 1; })) << "and a voice started";
}

} // namespace
