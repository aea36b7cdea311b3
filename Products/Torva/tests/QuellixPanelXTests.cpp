// The modulation page in the editor of the instrument made in this process,
// in a host's X window on the test's Xvfb: XTest clicks open the page, put a
// Constant into the first slot through its type menu, and the source row
// then shows that slot selected once the audio block and the next idle ran.
#include "CtrlButton.h"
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

#include "InProcessEditorXTest.h"

// Last: the X headers define None.
#include "HostWindowProbe.h"

namespace {

using VFoundation::SString;

class XServerQuellixPage : public TorvaTest::InProcessEditorXTest
{
protected:
    bool Pump(const std::function<bool()>& done)
    {
        return TorvaTest::PumpUntil(done, 10.0, [&] {
            m_client->Sync();
            m_host.ProcessReplacing(512);
            m_host.Dispatch(effEditIdle);
        });
    }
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

} // namespace
