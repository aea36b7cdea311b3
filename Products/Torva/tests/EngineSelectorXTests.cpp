// The engine strip of the instrument made in this process, its editor in a
// host's X window on the test's Xvfb: an XTest click on an engine's button
// makes that engine current.
#include "CtrlButton.h"
#include "Editor.h"
#include "EditorEngineSelector.h"
#include "EditorEngineSelectors.h"
#include "InProcessEditorXTest.h"
#include "RootControl.h"
#include "TorvaTestSupport.h"

#include <gtest/gtest.h>

// Last: the X headers define None.
#include "HostWindowProbe.h"

namespace {

class XServerEngineStrip : public TorvaTest::InProcessEditorXTest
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
};

TEST_F(XServerEngineStrip, AClickOnAnEngineButtonInTheWindowSelectsThatEngine)
{
    OpenEditor();
    if (HasFatalFailure()) return;
    m_host.Start(44100.0f, 512);
    // Found by name, with no driver: a live one would stop the window's
    // idle calls from running the timer's passes.
    auto* strip = dynamic_cast<EditorEngineSelectors*>(
        m_torva->GetEditor()->GetRoot()->GetChildWithName(VFoundation::SString("EngineSelectors"), true));
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(Pump([&] { return strip->IsHierarchyVisible(); }));
    const VCtrl::Ctrl& body = *strip->GetSelector(5)->GetSelectionButton();
    const VCtrl::TPoint<int> at = body.AbsoluteOffset();
    m_client->MoveTo(at.x + body.Width() / 2, at.y + 4);
    m_client->Sync();
    int passes = 0;
    Pump([&] { return ++passes > 3; });
    m_client->Click(1);
    EXPECT_TRUE(Pump([&] { return m_torva->GetCurrentEngineIndex() == 5; })) << "engine 6 became current";
    EXPECT_TRUE(strip->GetSelector(5)->GetSelectionButton()->BoolValue());
    EXPECT_FALSE(strip->GetSelector(0)->GetSelectionButton()->BoolValue());
}

} // namespace
