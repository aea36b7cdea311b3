// The modulation page in the editor of the instrument made in this process,
// in a host's X window on the test's Xvfb: XTest clicks open the page, put a
// Constant into the first slot through its type menu, and the source row
// then shows that slot selected once the audio block and the next idle ran.
// A source chosen on the row puts depth rings on the knobs of a pad's
// effect on the pad mixer, and a note played through the audio side
// retriggers a slot, whose button flashes in the window's picture.
#include "CStaticTimer.h"
#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlQuellixKnob.h"
#include "Effect.h"
#include "EffectChainPanel.h"
#include "EffectPanel.h"
#include "EffectParameterPanel.h"
#include "PadMixerPanel.h"
#include "CtrlOptionMenu.h"
#include "CtrlOptionMenuItem.h"
#include "Editor.h"
#include "MessageType.h"
#include "Modulator.h"
#include "QuellixButtonPanel.h"
#include "QuellixPanel.h"
#include "QuellixSourcePanels.h"
#include "RootControl.h"
#include "RootDriver.h"
#include "TorvaTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "InProcessEditorXTest.h"

// Last: the X headers define None.
#include "HostWindowProbe.h"

namespace {

using VFoundation::SString;

// The editor's passes and animations on a clock the test moves, one pass
// for each round of the pump, so a fade lasts as many rounds however slow
// the machine.
std::atomic<double> s_heldClock{0.0};
double HeldClock()
{
    return s_heldClock.load();
}
constexpr double kPassMicroseconds = 1e6 / 30.0 + 1000.0;

class XServerQuellixPage : public TorvaTest::InProcessEditorXTest
{
protected:
    void TearDown() override
    {
        if (m_clockHeld) VCtrl::CStaticTimer::SetClock(nullptr);
        InProcessEditorXTest::TearDown();
    }
    void HoldClock()
    {
        s_heldClock.store(VCtrl::CStaticTimer::ReadClock());
        VCtrl::CStaticTimer::SetClock(&HeldClock);
        m_clockHeld = true;
    }
    bool Pump(const std::function<bool()>& done)
    {
        return TorvaTest::PumpUntil(done, 10.0, [&] {
            if (m_clockHeld) s_heldClock.store(s_heldClock.load() + kPassMicroseconds);
            m_client->Sync();
            m_host.ProcessReplacing(512);
            m_host.Dispatch(effEditIdle);
        });
    }
    // What the window shows of a control.
    std::vector<uint32_t> Picture(const VCtrl::Ctrl& control)
    {
        m_client->Sync();
        const VCtrl::TRect<int> r = control.AbsRect();
        return TorvaTest::Area(m_client->GetDisplay(), m_editorWindow, 1400, 850, r.x, r.y, r.width, r.height);
    }
    bool m_clockHeld = false;
    void ClickAt(const VCtrl::TPoint<int>& p)
    {
        m_client->MoveTo(p.x, p.y);
        int passes = 0;
        Pump([&] { return ++passes > 2; });
        m_client->Button(1, true);
        passes = 0;
        Pump([&] { return ++passes > 2; });
        m_client->Button(1, false);
        passes = 0;
        Pump([&] { return ++passes > 2; });
    }
    RootControl& Root() const { return *m_torva->GetEditor()->GetRoot(); }
};

TEST_F(XServerQuellixPage, AnXTestClickPutsAConstantIntoASlotAndTheSourceRowSelectsIt)
{
    OpenEditor();
    if (HasFatalFailure()) return;
    m_host.Start(44100.0f, 512);
    QuellixPanel* page = m_torva->GetEditor()->GetControls().quellixPanel.get();
    auto* row = dynamic_cast<QuellixButtonPanel*>(Root().GetChildWithName(SString("QuellixSelectPanel"), true));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(row, nullptr);

    VCtrl::Ctrl* tab = Root().GetChildWithName(SString("QuellixTab"), true);
    ASSERT_NE(tab, nullptr);
    ClickAt(VCtrl::TestSupport::RootDriver::CentreOf(*tab));
    ASSERT_TRUE(Pump([&] { return page->IsHierarchyVisible(); })) << "the page is shown";

    VCtrl::Ctrl* type = page->GetSlotPanel(0)->GetChildWithName(SString("TypePopup"), true);
    ASSERT_NE(type, nullptr);
    ClickAt(VCtrl::TestSupport::RootDriver::CentreOf(*type));
    VCtrl::CtrlOptionMenuItem* constant = nullptr;
    ASSERT_TRUE(Pump([&] {
        const VFoundation::VObjectRef<VCtrl::CtrlOptionMenu>& menu = Root().PeekOptionMenu();
        if (!menu || !menu->IsOpen()) return false;
        for (size_t i = 0; i < menu->Count(); ++i)
            if (menu->GetItem(i)->StringValue().StdString() == "Constant") constant = menu->GetItem(i);
        return constant != nullptr;
    })) << "the type menu opened";
    ClickAt(VCtrl::TestSupport::RootDriver::CentreOf(*constant));

    ASSERT_TRUE(Pump([&] {
        const auto& modulator = m_torva->GetModulator(0);
        return modulator && modulator->GetModulationType() == Modulator::kConstant &&
               dynamic_cast<QuellixConstantPanel*>(page->GetSlotPanel(0)) != nullptr;
    })) << "the slot holds a Constant and shows its editor";
    ASSERT_TRUE(Pump([&] { return row->GetSelectedSource() == Defines::Slot1; }));
    EXPECT_TRUE(row->GetSourceButton(Defines::Slot1)->BoolValue());
    EXPECT_FALSE(row->GetSourceButton(0)->BoolValue());
    EXPECT_EQ(page->GetSlotPanel(0)->GetDisplayName().StdString(), "CONSTANT ( Slot 1 )");
}

// The model set up as a loaded kit would hold it: a chorus on the current
// pad (a new pad has no layer to hold one) and a Constant in slot 1 that the
// pad triggers. The row then chooses the slot: the chorus's knobs on the pad mixer draw
// their depth rings, and lose them with the base value again; a note on
// the pad played through the audio side flashes the slot's button, which
// fades on the editor's clock.
TEST_F(XServerQuellixPage, AChosenSourceRingsThePadEffectsKnobsAndANoteOnThePadFlashesItsButton)
{
    OpenEditor();
    if (HasFatalFailure()) return;
    m_host.Start(44100.0f, 512);
    VFoundation::VObjectRef<Effect> chorus = VFoundation::MakeRef<Effect>(m_torva->GetSongInfo());
    chorus->SetEffect(Effect::kChorus, m_torva->GetSongInfo(), true);
    ASSERT_TRUE(m_torva->SendMessageToSynth(MessageType::e_setEffect, 0, 0, -1, -1, -1, -1, VFoundation::SValue(0),
                                            VFoundation::SValue(chorus.get()), {}));
    VFoundation::VObjectRef<Modulator> constant = Modulator::AllocateModulator(Modulator::kConstant);
    constant->SetSampleRate(44100.0f, 44100.0f, 1);
    ASSERT_TRUE(m_torva->SendMessageToSynth(MessageType::e_setModulationSource, -1, -1, -1, -1, -1, -1,
                                            VFoundation::SValue(0), VFoundation::SValue(constant.get()), {}));
    ASSERT_TRUE(m_torva->SendMessageToSynth(MessageType::e_setModulationSourceTrigger, 0, 0, -1, -1, -1, -1,
                                            VFoundation::SValue(0), VFoundation::SValue(true), {}));
    ASSERT_TRUE(Pump([&] { return m_torva->GetModulator(0) && m_torva->GetModulator(0)->WillTriggerOnPad(0, 0); }));

    // The pad mixer with its chain editor shown.
    PadMixerPanel* mixer = m_torva->GetEditor()->GetControls().padMixerPanel.get();
    ASSERT_NE(mixer, nullptr);
    VCtrl::Ctrl* tab = Root().GetChildWithName(SString("PadMixerTab"), true);
    ASSERT_NE(tab, nullptr);
    ClickAt(VCtrl::TestSupport::RootDriver::CentreOf(*tab));
    ASSERT_TRUE(Pump([&] { return mixer->IsHierarchyVisible(); })) << "the pad mixer is shown";
    if (VCtrl::CtrlButton* effects = mixer->GetModeButton(2); effects && effects->IsHierarchyVisible())
        ClickAt(VCtrl::TestSupport::RootDriver::CentreOf(*effects));
    EffectChainPanel* chain = mixer->GetEffectChainPanel();
    ASSERT_NE(chain, nullptr);
    VCtrl::CtrlQuellixKnob* knob = nullptr;
    ASSERT_TRUE(Pump([&] {
        if (chain->GetSlotEditors().empty() || !chain->IsHierarchyVisible()) return false;
        EffectParameterPanel* editor = chain->GetSlotEditors()[0]->GetTypeEditor();
        knob = editor ? dynamic_cast<VCtrl::CtrlQuellixKnob*>(editor->GetBoundControl(0)) : nullptr;
        return knob && knob->IsHierarchyVisible();
    })) << "the chorus's editor is on screen: " << chain->GetSlotEditors().size() << " editors, shown "
         << chain->IsHierarchyVisible() << ", type editor "
         << (chain->GetSlotEditors().empty() ? nullptr : chain->GetSlotEditors()[0]->GetTypeEditor()) << ", knob "
         << knob << (knob ? knob->IsHierarchyVisible() : false) << ", mode " << mixer->GetModeGroup()->IntValue()
         << ", chain " << (m_torva->GetEffectChain(0, 0, -1) ? 1 : 0);
    ASSERT_FALSE(knob->IsDrawingSecondary());
    int passes = 0;
    Pump([&] { return ++passes > 3; });
    const std::vector<uint32_t> bare = Picture(*knob);

    auto* row = dynamic_cast<QuellixButtonPanel*>(Root().GetChildWithName(SString("QuellixSelectPanel"), true));
    ASSERT_NE(row, nullptr);
    ClickAt(VCtrl::TestSupport::RootDriver::CentreOf(*row->GetSourceButton(Defines::Slot1)));
    ASSERT_TRUE(Pump([&] { return knob->IsDrawingSecondary(); })) << "the chain editor took the source";
    EXPECT_TRUE(Pump([&] { return Picture(*knob) != bare; })) << "the window shows the knob's depth ring";
    ClickAt(VCtrl::TestSupport::RootDriver::CentreOf(*row->GetSourceButton(0)));
    ASSERT_TRUE(Pump([&] { return !knob->IsDrawingSecondary(); }));
    EXPECT_TRUE(Pump([&] { return Picture(*knob) == bare; })) << "and no ring with the base value";

    // A note on the slot's pad, played through the audio side.
    HoldClock();
    VCtrl::CtrlButton* flash = row->GetFlashButton(Defines::Slot1);
    ASSERT_NE(flash, nullptr);
    passes = 0;
    Pump([&] { return ++passes > 3; });
    const std::vector<uint32_t> dark = Picture(*flash);
    m_host.ClearEvents();
    m_host.AddMidiEvent(0, 0x90, 36, 127);
    m_host.SendEvents();
    bool shown = false;
    ASSERT_TRUE(Pump([&] {
        shown = shown || (flash->GetAlpha() > 0.0f && Picture(*flash) != dark);
        return shown;
    })) << "the slot's button flashes in the window";
    // Its fade ends within 500 ms of the editor's clock: 15 passes and a few.
    passes = 0;
    Pump([&] { return ++passes > 20; });
    EXPECT_FLOAT_EQ(flash->GetAlpha(), 0.0f);
    EXPECT_TRUE(Pump([&] { return Picture(*flash) == dark; })) << "and fades out";
    m_host.ClearEvents();
    m_host.AddMidiEvent(0, 0x80, 36, 0);
    m_host.SendEvents();
    Pump([&] { return ++passes > 22; });
}

} // namespace
