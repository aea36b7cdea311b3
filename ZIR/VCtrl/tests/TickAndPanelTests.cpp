// Timer callbacks on the user-interface tick, and panels
// built from real skin files.
#include "CAutoTimerCallback.h"
#include "CStaticTimer.h"
#include "Ctrl.h"
#include "PlatformHooks.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using VCtrl::Ctrl;
using VCtrl::CtrlPanel;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// Timer passes are run by hand here, and panels are built from skins written to temporary files. A
// Counter lists itself with the static timer in its constructor, so each later ProcessCallbackList
// reaches it until it is destroyed. That timer is shared by the whole process, so the timer test
// destroys its counters before it ends. The panel tests load a skin, look controls up by name,
// then check visibility, handlers and events, and that a failed load changes nothing.
class Counter : public VCtrl::CAutoTimerCallback
{
public:
    Counter() { StartTimerCallbacks(); }
    void ATC_Tick() override
    {
        ++ticks;
        // The check is needed because calling an empty std::function throws.
        if (onTick) onTick();
    }
    int ticks = 0;
    std::function<void()> onTick;
};

TEST(AutoTimerCallback, TicksFromConstructionToDestructionEvenWhenDestroyedMidTick)
{
    auto first = std::make_unique<Counter>();
    auto second = std::make_unique<Counter>();
    VCtrl::CStaticTimer::Get()->ProcessCallbackList();
    VCtrl::CStaticTimer::Get()->ProcessCallbackList();
    EXPECT_EQ(first->ticks, 2);
    // The first destroys the second during a tick that already holds it.
    first->onTick = [&] { second.reset(); };
    VCtrl::CStaticTimer::Get()->ProcessCallbackList();
    EXPECT_FALSE(second);
    first.reset();
    VCtrl::CStaticTimer::Get()->ProcessCallbackList(); // nothing left to reach
}

class Recorder : public VCtrl::ICtrlListener
{
public:
    void CtrlEventReceived(const VCtrl::CtrlEvent& event) override { events.push_back(event); }
    std::vector<VCtrl::CtrlEvent> events;
};

TEST(CtrlPanel, BuildsNamedControlsFromASkinWithHandlersListenersAndVisibility)
{
    const std::string path = TestTools::TempPath("Panel.xml");
    // OK sits two levels below Dialog, so finding it proves that the lookup searches nested
    // panels. NoSuchControl is an element name with no matching class.
    TestTools::WriteText(path, "<root>\n"
                               " <CtrlPanel name=\"Dialog\">\n"
                               "  <CtrlPanel name=\"Body\" x=\"5\" y=\"6\" width=\"100\" height=\"50\" visible=\"false\">\n"
                               "   <Ctrl name=\"OK\" x=\"1\" y=\"2\" width=\"30\" height=\"10\" displayName=\"OK\"/>\n"
                               "  </CtrlPanel>\n"
                               "  <NoSuchControl name=\"Cancel\" width=\"30\"/>\n"
                               " </CtrlPanel>\n"
                               "</root>\n");
    VObjectRef<CtrlPanel> panel = CtrlPanel::NewTyped();
    ASSERT_TRUE(panel->InitializeSkinFromXMLDefinitionFileNamed(SString(path)));
    Ctrl* body = panel->FindNamedControl("Body");
    Ctrl* ok = panel->FindNamedControl("OK");
    Ctrl* cancel = panel->FindNamedControl("Cancel");
    ASSERT_TRUE(body && ok && cancel);
    EXPECT_EQ(body->Class(), CtrlPanel::TheClass());
    // An unknown element still yields a control: a plain Ctrl that keeps its name.
    EXPECT_EQ(cancel->Class(), Ctrl::TheClass());
    EXPECT_EQ(ok->GetParent(), body);
    EXPECT_EQ(ok->GetRect().width, 30);
    EXPECT_EQ(ok->GetDisplayName().StdString(), "OK");
    EXPECT_EQ(panel->FindNamedControl("Missing"), nullptr);

    EXPECT_TRUE(ok->IsVisible());
    // Its own flag is on, but Body was loaded with visible="false", and one hidden ancestor is
    // enough.
    EXPECT_FALSE(ok->IsVisibleWithParents());
    body->SetVisible(true);
    EXPECT_TRUE(ok->IsVisibleWithParents());

    int changes = 0;
    EXPECT_TRUE(panel->SetChangeHandler("OK", [&](Ctrl&) { changes += 1; }));
    EXPECT_TRUE(panel->SetChangeHandler("OK", [&](Ctrl&) { changes += 10; })); // the one handler replaces
    EXPECT_FALSE(panel->SetChangeHandler("Missing", [](Ctrl&) {}));
    // The result tells whether a handler ran: OK has one, Cancel has none. The total of 10, not
    // 11, shows that the first handler was dropped.
    EXPECT_TRUE(panel->ControlValueChanged(*ok));
    EXPECT_FALSE(panel->ControlValueChanged(*cancel));
    EXPECT_EQ(changes, 10);

    Recorder listener;
    ok->SetListener(&listener, VCtrl::kCtrlEventMouseDown);
    // The listener asked for mouse-down events alone, so this event is refused and never reaches
    // the recorder, which later holds one entry.
    EXPECT_FALSE(ok->SendEvent({nullptr, 4}));
    VCtrl::CtrlEvent down;
    down.eventID = VCtrl::kCtrlEventMouseDown;
    down.modifiers = 1;
    EXPECT_TRUE(ok->SendEvent(down));
    ASSERT_EQ(listener.events.size(), 1u);
    // The test leaves the sender unset, so SendEvent has to fill it in.
    EXPECT_EQ(listener.events[0].sender, ok);
    EXPECT_EQ(listener.events[0].modifiers, 1);
}

TEST(CtrlPanel, ABrokenSkinLeavesThePanelAsItWas)
{
    VObjectRef<CtrlPanel> panel = CtrlPanel::NewTyped();
    VObjectRef<Ctrl> kept = Ctrl::NewTyped();
    // Passing the panel as parent makes this its one child, the state both failed loads must
    // preserve.
    kept->Init(1, {0, 0, 1, 1}, panel.get());
    const std::string broken = TestTools::TempPath("Broken.xml");
    // The text stops inside a tag, so parsing fails partway.
    TestTools::WriteText(broken, "<root><CtrlPanel><Ctrl name=\"x\"");
    for (const std::string& path : {broken, TestTools::TempPath("Missing.xml")})
    {
        EXPECT_FALSE(panel->InitializeSkinFromXMLDefinitionFileNamed(SString(path))) << path;
        ASSERT_EQ(panel->Children().size(), 1u);
        EXPECT_EQ(panel->Children()[0].get(), kept.get());
    }
}

} // namespace
