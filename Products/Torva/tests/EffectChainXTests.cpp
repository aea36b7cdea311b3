// The effect chain editor in the editor of the instrument made in this
// process, in a host's X window on the test's Xvfb: an XTest drag of a slot
// editor's header moves its effect once the audio block and the next idle
// ran, and the window then shows what the same root draws off-screen.
#include "CocoaConvert.h"
#include "CocoaConvertX11.h"
#include "CtrlAutoStackBox.h"
#include "Editor.h"
#include "Effect.h"
#include "EffectChain.h"
#include "EffectChainPanel.h"
#include "EffectPanel.h"
#include "MessageType.h"
#include "RootControl.h"
#include "RootPicture.h"
#include "TorvaTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "InProcessEditorXTest.h"

// Last: the X headers define None.
#include "HostWindowProbe.h"

namespace {

using VFoundation::VObjectRef;

constexpr int kEngine = 0;

class XServerEffectChain : public TorvaTest::InProcessEditorXTest
{
protected:
    // The panel leaves its parent and its reference is dropped before the base teardown runs. Both
    // null checks matter, because a test can stop before the panel is made or added.
    void TearDown() override
    {
        if (m_chain && m_chain->GetParent()) m_chain->GetParent()->RemoveChild(m_chain.get());
        m_chain.reset();
        InProcessEditorXTest::TearDown();
    }
    // One round flushes the X client, runs one 512-sample block, then idles the editor, so what
    // the block posts can be seen by the idle that follows it. Returns false when the condition
    // never held within the limit.
    bool Pump(const std::function<bool()>& done)
    {
        return TorvaTest::PumpUntil(done, 5.0, [&] {
            m_client->Sync();
            m_host.ProcessReplacing(512);
            m_host.Dispatch(effEditIdle);
        });
    }
    int TypeIn(int slot) const
    {
        // Pad and layer of -1 address the chain of the engine itself, matching the indices the
        // test sends and gives the panel. The local reference holds the chain while the raw effect
        // pointer is read.
        VObjectRef<EffectChain> chain = m_torva->GetEffectChain(kEngine, -1, -1);
        const Effect* effect = chain ? chain->GetEffect(slot) : nullptr;
        return effect ? static_cast<int>(effect->GetEffectType()) : 0;
    }
    // Pixels further than the goldens' tolerance between the window and the
    // root drawn off-screen, inside the chain editor.
    int DifferingPixels()
    {
        RootControl& root = *m_torva->GetEditor()->GetRoot();
        const VObjectRef<VCtrl::VImage> render = TorvaTest::DrawRoot(root, 1400, 850);
        // -1 can't be mistaken for a match, so a caller waiting for 0 goes on pumping.
        if (!render) return -1;
        cairo_surface_t* shot = TorvaTest::Screenshot(m_client->GetDisplay(), m_editorWindow, 1400, 850);
        const unsigned char* data = cairo_image_surface_get_data(shot);
        const int stride = cairo_image_surface_get_stride(shot);
        // This rectangle indexes both pictures without clamping, so the panel must lie inside 1400
        // by 850; the test's ends at 420 + 300 = 720.
        const VCtrl::TRect<int> r = m_chain->AbsRect();
        int count = 0;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
            {
                const uint32_t a = *reinterpret_cast<const uint32_t*>(data + y * stride + 4 * x);
                const uint32_t b = render->GetPixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
                // The top byte is not compared. Channels of 0x10 and 0x12 pass, 0x10 and 0x13 do
                // not, and the break counts a pixel once however many channels differ.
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

    // Null until the test makes the panel; DifferingPixels dereferences it unchecked.
    VObjectRef<EffectChainPanel> m_chain;
};

TEST_F(XServerEffectChain, AnXTestDragOfASlotHeaderMovesTheEffectAndTheWindowShowsTheHeadlessRender)
{
    OpenEditor();
    // A fatal failure inside OpenEditor returns from that helper alone, so the test has to stop
    // itself.
    if (HasFatalFailure()) return;
    m_host.Start(44100.0f, 512);
    const Effect::EEffectType types[] = {Effect::kDelay, Effect::kChorus, Effect::kPhaser};
    for (int s = 0; s < 3; ++s)
    {
        VObjectRef<Effect> effect = VFoundation::MakeRef<Effect>(m_torva->GetSongInfo());
        effect->SetEffect(types[s], m_torva->GetSongInfo(), true);
        ASSERT_TRUE(m_torva->SendMessageToSynth(MessageType::e_setEffect, kEngine, -1, -1, -1, -1, -1,
                                                VFoundation::SValue(s), VFoundation::SValue(effect.get()), {}));
    }
    m_host.ProcessReplacing(512);
    m_host.Dispatch(effEditIdle);
    ASSERT_EQ(TypeIn(1), Effect::kChorus);

    RootControl& root = *m_torva->GetEditor()->GetRoot();
    m_chain = EffectChainPanel::NewTyped();
    m_chain->SetRect(0, 420, 1400, 300);
    root.AddChild(m_chain.get());
    m_chain->SetZOrder(30000);
    root.SortChildrenByZOrder(false);
    m_chain->SetDelegate(m_torva);
    m_chain->SetIdentity(Defines::kEngineEffectChain, kEngine, -1, -1);
    ASSERT_EQ(m_chain->GetSlotEditors().size(), 3u);
    root.Invalidate();

    // The Delay's header, dragged onto the right half of the Phaser.
    const VCtrl::TRect<int> from = m_chain->GetRow()->GetChildAtIndex(0)->AbsRect();
    const VCtrl::TRect<int> onto = m_chain->GetRow()->GetChildAtIndex(2)->AbsRect();
    const int y = from.y + 10;
    m_client->MoveTo(from.x + 60, y);
    // The counter runs on through both waits: the first ends at 4, the second at 7, giving the
    // hover and the press rounds of their own before the pointer moves.
    int passes = 0;
    Pump([&] { return ++passes > 3; });
    m_client->Button(1, true);
    Pump([&] { return ++passes > 6; });
    for (int x = from.x + 60; x <= onto.x + onto.width - 20; x += 40)
    {
        m_client->MoveTo(x, y);
        m_client->Sync();
        m_host.Dispatch(effEditIdle);
    }
    // Steps of 40 can stop short of the goal: a span of 90 ends at 80, and this move covers the
    // last 10.
    m_client->MoveTo(onto.x + onto.width - 20, y);
    // The target is a gap counted with the dragged editor still in the row. Gap 3 of Delay,
    // Chorus, Phaser lies after the Phaser; once the Delay leaves slot 0, it lands in slot 2.
    ASSERT_TRUE(Pump([&] { return m_chain->GetDraggedEditor() != nullptr && m_chain->GetDragTarget() == 3; }))
        << "the drag is under way with its marker after the Phaser";
    m_client->Button(1, false);
    ASSERT_TRUE(Pump([&] { return TypeIn(2) == Effect::kDelay; })) << "the Delay moved to the third slot";
    EXPECT_EQ(TypeIn(0), Effect::kChorus);
    EXPECT_EQ(TypeIn(1), Effect::kPhaser);
    EXPECT_EQ(m_chain->GetDraggedEditor(), nullptr);

    int left = -1;
    // The comparison is repeated each round because the window may repaint later than the effect
    // moves; left keeps the last count for the failure text.
    EXPECT_TRUE(Pump([&] {
        left = DifferingPixels();
        return left == 0;
    })) << left << " pixels differ between the window and the headless render";
}

} // namespace
