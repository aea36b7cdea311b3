// The root's dispatch, driven as the host view drives it: which control gets
// each click, move, wheel step and key, in which coordinates, the
// fall-through to parents and the root's listeners, modal capture, focus,
// hover and the tooltip rules; and the key-event list's mend.
#include "CToolTipProviderRequest.h"
#include "Ctrl.h"
#include "RootDriver.h"
#include "VCtrlLibrary.h"
#include "VMouse.h"
#include "VMouseCursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VCtrl::CtrlRoot;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TestSupport::RootDriver;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

using Log = std::vector<std::string>;

std::string At(const TPoint<int>& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// Logs every handler call and answers true for the event bits in `handles`.
class Rec : public Ctrl
{
public:
    // The log is kept by reference and must outlive the control. A control made with handles 0
    // answers false to everything, so it shows the call and lets it fall through.
    Rec(Log& log, const char* name, uint32_t handles) : m_log(log), m_handles(handles) { SetName(SString(name)); }
    // The last argument is the event's bit, the same number tests pass to SetHandles and, for a
    // press, the one the root's listener logs as "root hears 2".
    bool OnMouseLButtonDown(const TPoint<int>& p, int m) override { return Note("down", p, m, 0x2); }
    bool OnMouseLButtonUp(const TPoint<int>& p, int m) override { return Note("up", p, m, 0x4); }
    bool OnMouseLButtonDblClick(const TPoint<int>& p, int m) override { return Note("double", p, m, 0x8); }
    bool OnMouseRButtonDown(const TPoint<int>& p, int m) override { return Note("rdown", p, m, 0x10); }
    bool OnMouseRButtonUp(const TPoint<int>& p, int m) override { return Note("rup", p, m, 0x20); }
    bool OnMouseMove(const TPoint<int>& p, int m) override { return Note("move", p, m, 0x1); }
    // The wheel amount is left out of the log, so the expected lines check only the receiver, the
    // point and the modifiers.
    bool OnMouseWheel(const TPoint<int>& p, float, int m) override { return Note("wheel", p, m, 0x200); }
    // Enter and exit still run the base handler before logging, unlike the button and key
    // handlers, which answer from the mask alone.
    bool OnMouseEntered() override
    {
        Ctrl::OnMouseEntered();
        return Note("entered", {}, 0, 0x80);
    }
    bool OnMouseExited() override
    {
        Ctrl::OnMouseExited();
        return Note("exited", {}, 0, 0x100);
    }
    bool OnKeyDown(int key, int m) override { return Note("key" + std::to_string(key), {}, m, 0x8000); }
    bool OnChar(unsigned int c) override { return Note("char" + std::to_string(c), {}, 0, 0x20000); }
    bool SupportsToolTips() const override { return m_tips; }
    void SetHandles(uint32_t handles) { m_handles = handles; }
    bool m_tips = true;

private:
    // A point is added for the bits below 0x80 and for the wheel's 0x200; enter, exit and keys
    // have none. Modifiers appear only when not zero. So a press on knob at 10,10 without
    // modifiers gives "knob down 10,10", and the answer is true only if m_handles contains 0x2.
    bool Note(const std::string& what, const TPoint<int>& p, int m, uint32_t bit)
    {
        std::string line = GetName().StdString() + " " + what;
        if (bit < 0x80 || bit == 0x200) line += " " + At(p);
        if (m) line += " m" + std::to_string(m);
        m_log.push_back(line);
        return (m_handles & bit) != 0;
    }
    Log& m_log;
    uint32_t m_handles;
};

// Writes to the same log as the controls, so one comparison shows that the root's listeners were
// reached after the controls had refused.
class RootListener : public VCtrl::ICtrlListener
{
public:
    explicit RootListener(Log& log) : m_log(log) {}
    void HandleControlEvent(const CtrlEvent& e) override
    {
        m_log.push_back("root hears " + std::to_string(e.GetEventID()) + " " + At(e.GetPoint()));
    }

private:
    Log& m_log;
};

// Records which control was asked, for which event and at which point, in the order of the calls.
// Tests change the answer between calls; the rectangle is left as it came in.
class Provider : public VCtrl::ICtrlToolTipProvider
{
public:
    void GetToolTipText(const VCtrl::CToolTipProviderRequest& request, VFoundation::VString& text,
                        TRect<int>&) override
    {
        asked.push_back(request.GetCtrl()->GetName().StdString() + " " + std::to_string(request.GetEventID()) + " " +
                        At(request.GetMousePosition()));
        text = VFoundation::VString(answer.c_str());
    }
    std::vector<std::string> asked;
    std::string answer = "tip";
};

// root 400 x 300
//   panel (10, 10, 200, 150)
//     knob (20, 20, 50, 50)
//     a (100, 20, 90, 100) > b (5, 5, 60, 60) > c (5, 5, 40, 40)
//   side (250, 10, 100, 100)
class Dispatch : public testing::Test
{
protected:
    // The library is set up before the first control, parents are made before their children, and
    // the driver comes last because it is built on the finished root.
    void SetUp() override
    {
        VCtrl::InitializeLibrary();
        m_root = VFoundation::MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 400, 300), nullptr);
        m_tooltip = VCtrl::CtrlToolTip::NewTyped();
        m_root->SetToolTip(m_tooltip.get());
        // All bits are set, so an event that reaches the root's listeners shows up in the log
        // whatever its kind.
        m_root->AddListener(&m_rootListener, ~0ull);
        panel = Make("panel", m_root.get(), {10, 10, 200, 150});
        knob = Make("knob", panel, {20, 20, 50, 50});
        a = Make("a", panel, {100, 20, 90, 100});
        b = Make("b", a, {5, 5, 60, 60});
        c = Make("c", b, {5, 5, 40, 40});
        side = Make("side", m_root.get(), {250, 10, 100, 100});
        m_drive = std::make_unique<RootDriver>(*m_root);
    }
    // Runs against the order of SetUp: the driver refers to the root and goes first, then the
    // fixture's reference to the root, then the library.
    void TearDown() override
    {
        m_drive.reset();
        m_root = nullptr;
        VCtrl::UninitializeLibrary();
    }
    // The returned pointer is a plain one. The reference kept in m_made holds the control for as
    // long as the fixture lives, even after it has left the tree.
    Rec* Make(const char* name, Ctrl* parent, const TRect<int>& rect, uint32_t handles = 0)
    {
        VObjectRef<Rec> control = VFoundation::MakeRef<Rec>(m_log, name, handles);
        control->Init(0, rect, parent);
        m_made.push_back(control);
        return control.get();
    }
    // Empties the log as it hands it over. Tests also call it for that alone, to drop the lines
    // their preparation caused.
    Log Take()
    {
        Log taken;
        taken.swap(m_log);
        return taken;
    }

    // Declared before the listener and the controls that refer to it: members are destroyed in
    // reverse order, so the log goes after them.
    Log m_log;
    RootListener m_rootListener{m_log};
    VObjectRef<CtrlRoot> m_root;
    VObjectRef<VCtrl::CtrlToolTip> m_tooltip;
    std::vector<VObjectRef<Rec>> m_made;
    std::unique_ptr<RootDriver> m_drive;
    Rec* panel = nullptr;
    Rec* knob = nullptr;
    Rec* a = nullptr;
    Rec* b = nullptr;
    Rec* c = nullptr;
    Rec* side = nullptr;
};

TEST_F(Dispatch, APressFallsThroughToTheFirstParentThatTakesItWhichBecomesTheFocus)
{
    panel->SetHandles(0x2);
    Provider tips;
    panel->SetToolTipProvider(&tips);
    // Makes knob the hover control beforehand. The log and the provider's record are then cleared,
    // so what follows comes from the press alone.
    m_drive->Move({40, 40});
    Take();
    tips.asked.clear();
    EXPECT_TRUE(m_drive->Press({40, 40}));
    // Rectangles are relative to the parent: root 40,40 less panel's 10,10 is 30,30, and less
    // knob's 20,20 is 10,10. Knob refuses, panel takes the press, and the root's listeners hear
    // nothing.
    EXPECT_EQ(Take(), (Log{"knob down 10,10", "panel down 30,30"}));
    EXPECT_EQ(m_root->GetFocusCtrl(), panel);
    EXPECT_EQ(tips.asked, (std::vector<std::string>{"panel 2 30,30"})) << "in the panel's coordinates";
    EXPECT_EQ(m_root->GetLastClickPoint().x, 40);
}

TEST_F(Dispatch, AnUnhandledPressReachesTheRootsListenersWithTheRootPointAndKeepsTheFocus)
{
    // A focus is set first, so that "kept" can be told from "never set".
    m_root->SetFocusCtrl(side);
    Take();
    EXPECT_FALSE(m_drive->Press({40, 40}));
    // The 2 is the press's event bit. The listeners get the point as it was sent, not the one
    // converted for knob or panel.
    EXPECT_EQ(Take(), (Log{"knob down 10,10", "panel down 30,30", "root hears 2 40,40"}));
    EXPECT_EQ(m_root->GetFocusCtrl(), side);
    // A hit on the root itself goes straight to its listeners.
    EXPECT_FALSE(m_drive->Press({5, 290}));
    EXPECT_EQ(Take(), (Log{"root hears 2 5,290"}));
    // Outside the root or on a disabled root: nothing.
    EXPECT_FALSE(m_drive->Press({500, 10}));
    m_root->SetEnabled(false);
    EXPECT_FALSE(m_drive->Press({40, 40}));
    EXPECT_FALSE(m_drive->Wheel({40, 40}, 1.0f));
    EXPECT_TRUE(Take().empty());
}

TEST_F(Dispatch, EachButtonPathHonoursTheAcceptedMaskAndTheOffset)
{
    // 0x3E covers the bits 0x2 to 0x20, which are the five button events. Knob handles none, so
    // every case should end at panel.
    panel->SetHandles(0x3E);
    // Takes only the right press out of knob's mask. Knob is then not called for it at all, yet
    // the walk still goes on to its parent.
    knob->SetAcceptedEventMask(0x3FF & ~0x10ull);
    struct Case
    {
        const char* what;
        std::function<bool()> send;
        Log expected;
    };
    const Case cases[] = {
        {"release", [&] { return m_drive->Release({40, 40}); }, {"knob up 10,10", "panel up 30,30"}},
        {"double click", [&] { return m_root->OnMouseLButtonDblClick({40, 40}, 0); },
         {"knob double 10,10", "panel double 30,30"}},
        {"right press passes the knob by", [&] { return m_drive->RightPress({40, 40}); }, {"panel rdown 30,30"}},
        {"right release", [&] { return m_drive->RightRelease({40, 40}); }, {"knob rup 10,10", "panel rup 30,30"}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        Take();
        EXPECT_TRUE(test.send());
        EXPECT_EQ(Take(), test.expected);
    }
    // With an offset of 100 a point at x 140 counts as 40, so the expected lines are the same as
    // for the plain release.
    m_root->SetOffset({100, 0});
    EXPECT_TRUE(m_drive->Release({140, 40}));
    EXPECT_EQ(Take(), (Log{"knob up 10,10", "panel up 30,30"})) << "the offset comes off first";
}

TEST_F(Dispatch, AModalControlCapturesTheMouseButNotDoubleClicks)
{
    // Puts the hover on side before the capture starts, so a hover change during the capture would
    // be noticed.
    m_drive->Move({300, 50});
    Take();
    panel->BecomeModal();
    EXPECT_TRUE(panel->IsModal());
    m_drive->Move({40, 40});
    EXPECT_EQ(Take(), (Log{"panel move 30,30"})) << "no hover change, no enter or exit";
    EXPECT_EQ(m_root->GetHoverCtrl(), side);
    m_drive->Press({300, 50});
    EXPECT_EQ(Take(), (Log{"panel down 290,40"}));
    m_drive->Press({5, 5});
    EXPECT_EQ(Take(), (Log{"panel down -5,-5"})) << "relative to the modal control, negative too";
    // Knob lies under this point at 20,20 in panel, so outside a capture it would get 10,10. Here
    // it gets panel's 30,30, and its refusal is not passed on to panel. The move to the same point
    // went to panel itself.
    m_drive->Press({40, 40});
    EXPECT_EQ(Take(), (Log{"knob down 30,30"})) << "its direct child, with the modal control's point";
    m_drive->Release({300, 50});
    m_drive->RightPress({300, 50});
    m_drive->RightRelease({300, 50});
    m_drive->Wheel({300, 50}, 1.0f);
    EXPECT_EQ(Take(), (Log{"panel up 290,40", "panel rdown 290,40", "panel rup 290,40", "panel wheel 290,40"}));
    EXPECT_EQ(m_root->GetFocusCtrl(), nullptr) << "a modal right press changes no focus";
    // Goes by position as if nothing were modal: 300,50 less side's 250,10 is 50,40. Side refuses
    // it, so the root's listeners hear event 8.
    m_root->OnMouseLButtonDblClick({300, 50}, 0);
    EXPECT_EQ(Take(), (Log{"side double 50,40", "root hears 8 300,50"})) << "the control under the point";
    panel->ResignModal();
    EXPECT_EQ(m_root->GetModalCtrl(), nullptr);
}

TEST_F(Dispatch, ARightPressCancelsADragFirstAndAReleaseDropsIt)
{
    VObjectRef<Ctrl> object = Ctrl::NewTyped();
    // Made modal before the drag starts, to show that starting a drag does not end the capture.
    knob->BecomeModal();
    EXPECT_TRUE(knob->StartDragFromSourceWithObject(nullptr, object.get()));
    EXPECT_EQ(m_root->GetDragMapper().GetDraggedObject(), object.get());
    EXPECT_EQ(m_root->GetModalCtrl(), knob) << "a running drag keeps the capture";
    // The right press must reach the drag before the check for an enabled root, or a drag could
    // not be cancelled once the root is disabled.
    m_root->SetEnabled(false);
    m_drive->RightPress({40, 40});
    EXPECT_EQ(m_root->GetDragMapper().GetDraggedObject(), nullptr) << "even on a disabled root";
    m_root->SetEnabled(true);
    // A second drag, started on the enabled root, since the right press ended the first. The
    // release below must drop it with the root disabled again.
    m_root->StartDragFromSourceWithObject(nullptr, object.get());
    m_root->SetEnabled(false);
    m_drive->Release({40, 40});
    EXPECT_EQ(m_root->GetDragMapper().GetDraggedObject(), nullptr);
    // Without an object there is nothing to drag, and the start reports false.
    EXPECT_FALSE(m_root->StartDragFromSourceWithObject(nullptr, nullptr));
}

TEST_F(Dispatch, TheWheelGoesUpToTheFirstTakerAndNeverToTheRootsListeners)
{
    a->SetHandles(0x200);
    Take();
    // c begins at 120,40 in the root (10+100+5+5 and 10+20+5+5), so the point is 5,5 in c, 10,10
    // in b and 15,15 in a. Panel is not asked, because a takes it.
    EXPECT_TRUE(m_drive->Wheel({125, 45}, -1.0f));
    EXPECT_EQ(Take(), (Log{"c wheel 5,5", "b wheel 10,10", "a wheel 15,15"}));
    EXPECT_FALSE(m_drive->Wheel({40, 40}, 1.0f));
    EXPECT_EQ(Take(), (Log{"knob wheel 10,10", "panel wheel 30,30"}));
    // No control lies here, only the root. A press at this point is heard by the root's listeners;
    // the wheel is not.
    EXPECT_FALSE(m_drive->Wheel({5, 290}, 1.0f));
    EXPECT_TRUE(Take().empty());
}

TEST_F(Dispatch, KeysGoToTheKeyEventListElseUpFromTheFocusNeverToTheRoot)
{
    // b takes keys and c, the focus, does not: the walk starts at c and ends at b, without asking
    // a or panel.
    b->SetHandles(0x8000);
    m_root->SetFocusCtrl(c);
    Take();
    EXPECT_TRUE(m_drive->KeyDown(65));
    EXPECT_EQ(Take(), (Log{"c key65", "b key65"}));
    b->SetHandles(0);
    m_root->SetFocusCtrl(c);
    Take();
    EXPECT_FALSE(m_drive->KeyDown(66));
    EXPECT_EQ(Take(), (Log{"c key66", "b key66", "a key66", "panel key66"})) << "never the root";

    m_root->AddKeyEventControl(side);
    // Added twice on purpose: each key below is logged once, so the list holds a control only
    // once.
    m_root->AddKeyEventControl(side);
    EXPECT_TRUE(m_drive->KeyDown(67)) << "true whatever they answer";
    EXPECT_TRUE(m_drive->Char('x'));
    EXPECT_EQ(Take(), (Log{"side key67", "side char120"})) << "the focus gets nothing";

    // Switches off both ways: neither side, still in the key-event list, nor the focus gets the
    // key.
    m_root->EnabledKeyboardSupport(false);
    EXPECT_FALSE(m_drive->KeyDown(68));
    EXPECT_TRUE(Take().empty());
}

TEST_F(Dispatch, AKeyEventControlDestroyedBeforeTheNextKeyIsDropped)
{
    Rec* loose = nullptr;
    {
        // The list must not keep the control alive. The end of this block drops the only
        // reference, and after it the plain pointer must not be followed.
        VObjectRef<Rec> held = VFoundation::MakeRef<Rec>(m_log, "loose", 0);
        loose = held.get();
        m_root->AddKeyEventControl(loose);
        ASSERT_EQ(m_root->GetKeyEventControls().size(), 1u);
    } // destroyed outside any tree
    EXPECT_TRUE(m_root->GetKeyEventControls().empty());
    m_root->SetFocusCtrl(c);
    Take();
    EXPECT_FALSE(m_drive->KeyDown(65));
    EXPECT_EQ(Take().front(), "c key65") << "the focus walk again";

    // One in the tree leaves the list when it leaves the tree.
    m_root->AddKeyEventControl(side);
    // Held across the removal, so the list empties because side left the tree and not because it
    // was destroyed.
    VObjectRef<Rec> keep(side);
    m_root->RemoveChild(side);
    EXPECT_TRUE(m_root->GetKeyEventControls().empty());
    keep = nullptr;
    EXPECT_FALSE(m_drive->KeyDown(65));
}

TEST_F(Dispatch, HoverExitsThenSetsTheArrowThenEnters)
{
    m_drive->Move({40, 40});
    // Enter comes before the move that caused it, and only the move goes on to panel: the enter
    // stays with knob although knob answered false.
    EXPECT_EQ(Take(), (Log{"knob entered", "knob move 10,10", "panel move 30,30"}));
    EXPECT_EQ(m_root->GetHoverCtrl(), knob);
    // The listeners below run inside the next Move and compare with this count. The exit must
    // still see it unchanged and the enter must see one more, which puts a single cursor request
    // between the two.
    const int before = VCtrl::VMouse::GetCursorRequestCount();
    knob->SetListener(CtrlEvent::eMouseExited, [&](const CtrlEvent&) {
        EXPECT_EQ(VCtrl::VMouse::GetCursorRequestCount(), before) << "the exit comes before the cursor";
    });
    side->SetListener(CtrlEvent::eMouseEntered, [&](const CtrlEvent&) {
        EXPECT_EQ(VCtrl::VMouse::GetCursorRequestCount(), before + 1) << "the cursor before the enter";
    });
    m_drive->Move({300, 50});
    // Both listeners expect the count of that one move. Left in place, they would fail on the
    // later moves, which enter and leave these controls again.
    knob->RemoveListener(CtrlEvent::eMouseExited);
    side->RemoveListener(CtrlEvent::eMouseEntered);
    EXPECT_EQ(Take(), (Log{"knob exited", "side entered", "side move 50,40"}));
    EXPECT_EQ(VCtrl::VMouse::GetCursor(), VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kArrowCursor));
    EXPECT_EQ(m_root->GetHoverCtrl(), side);
    EXPECT_EQ(m_root->GetLastMouseMovePoint().x, 300);

    // A moving control that handles the move stops the walk up.
    knob->SetHandles(0x1);
    // Knob answers true to the move now, so panel gets none, unlike in the first move of this
    // test.
    m_drive->Move({41, 41});
    EXPECT_EQ(Take(), (Log{"side exited", "knob entered", "knob move 11,11"}));

    VObjectRef<Rec> keep(side);
    m_drive->Move({300, 50});
    m_root->RemoveChild(side);
    EXPECT_EQ(m_root->GetHoverCtrl(), nullptr) << "the hover control leaves with the tree";
}

TEST_F(Dispatch, TooltipRules)
{
    Provider tips;
    knob->SetToolTipProvider(&tips);
    // Stopping the move at knob matters here: panel has neither a provider nor a function, and
    // being asked next it would hide the tip again.
    knob->SetHandles(0x1); // as the base does on an enabled, visible control
    m_drive->Move({40, 40});
    EXPECT_TRUE(m_tooltip->IsToolTipVisible());
    EXPECT_EQ(m_tooltip->GetToolTipCtrl(), knob);
    // The anchor is the control's rectangle in root coordinates: panel's 10,10 plus knob's 20,20
    // gives 30,30, with the size unchanged at 50 by 50.
    EXPECT_EQ(m_tooltip->GetLastShowRequest().anchor, TRect<int>(30, 30, 50, 50));
    EXPECT_EQ(m_tooltip->GetCtrlRootParent(), m_root.get());
    EXPECT_TRUE(m_root->IsShowingToolTipFor(*knob));
    // 128 is the enter bit, 0x80, so the first question is asked on entering, before the move
    // itself.
    EXPECT_EQ(tips.asked.front(), "knob 128 10,10");

    // A control with neither provider nor function hides it.
    m_drive->Move({300, 50});
    EXPECT_FALSE(m_tooltip->IsToolTipVisible());

    // The tip is anchored to the hover control even when the text comes from
    // another control.
    m_root->UpdateToolTipForEvent(knob, CtrlEvent::eMouseLButtonDown, {1, 1}, 0);
    EXPECT_TRUE(m_tooltip->IsToolTipVisible());
    // The hover is on side, so the anchor is side's rectangle although the text and the tooltip's
    // control are knob's.
    EXPECT_EQ(m_tooltip->GetLastShowRequest().anchor, TRect<int>(250, 10, 100, 100));
    EXPECT_EQ(m_tooltip->GetToolTipCtrl(), knob);

    // Empty or white text hides; a control or a modal control without
    // tooltips hides; a tooltip function is asked with position 4.
    tips.answer = "  ";
    m_root->UpdateToolTipForEvent(knob, CtrlEvent::eMouseMove, {1, 1}, 0);
    EXPECT_FALSE(m_tooltip->IsToolTipVisible());
    // A real text again, so only the control's own refusal of tooltips can keep the tip hidden in
    // the next step.
    tips.answer = "tip";
    knob->m_tips = false;
    m_root->UpdateToolTipForEvent(knob, CtrlEvent::eMouseMove, {1, 1}, 0);
    EXPECT_FALSE(m_tooltip->IsToolTipVisible());
    knob->m_tips = true;
    // Position is passed both ways: it arrives as 4 and the function may change it. The event's
    // value of 1 selects 8 here, and any other value leaves 4.
    side->SetToolTipFunction([](const VCtrl::CToolTipProviderRequest* request, VFoundation::VString& text,
                                TRect<int>& rect, unsigned int& position) {
        EXPECT_EQ(position, 4u);
        text = VFoundation::VString("side");
        rect = TRect<int>(1, 2, 3, 4);
        position = request->GetValue() == 1 ? 8 : 4;
    });
    m_root->UpdateToolTipForEvent(side, CtrlEvent::eMouseMove, {1, 1}, 1);
    EXPECT_TRUE(m_tooltip->IsToolTipVisible());
    EXPECT_EQ(m_tooltip->GetLastShowRequest().tipRect, TRect<int>(1, 2, 3, 4));
    EXPECT_EQ(m_tooltip->GetLastShowRequest().position, 8);
    m_drive->Release({300, 50});
    EXPECT_FALSE(m_tooltip->IsToolTipVisible()) << "position 8 makes the delayed hide immediate";
    side->m_tips = false;
    // Side refuses tooltips and is modal, so even knob, which supports them and has a text, shows
    // none.
    side->BecomeModal();
    m_root->UpdateToolTipForEvent(knob, CtrlEvent::eMouseMove, {1, 1}, 0);
    EXPECT_FALSE(m_tooltip->IsToolTipVisible());
    side->ResignModal();

    // Removing a direct child of the root hides its tip.
    m_root->UpdateToolTipForEvent(side, CtrlEvent::eMouseMove, {1, 1}, 0);
    // The tip must be showing before the removal, or its being hidden afterwards would prove
    // nothing. The update with tips still off does not show one.
    side->m_tips = true;
    m_root->UpdateToolTipForEvent(side, CtrlEvent::eMouseMove, {1, 1}, 0);
    ASSERT_TRUE(m_root->IsShowingToolTipFor(*side));
    VObjectRef<Rec> keep(side);
    m_root->RemoveChild(side);
    EXPECT_FALSE(m_tooltip->IsToolTipVisible());
    m_root->SetToolTip(nullptr);
    EXPECT_EQ(m_root->GetToolTip(), nullptr);
}

TEST_F(Dispatch, FocusGainedIsToldToTheNewFocusOnly)
{
    // Filled by the listeners through a reference, in the order of the calls, so one comparison
    // checks the receivers, their order and the number of calls.
    std::vector<const Ctrl*> told;
    for (Ctrl* control : {static_cast<Ctrl*>(knob), static_cast<Ctrl*>(side)})
        control->SetListener(CtrlEvent::eFocusGained, [&told](const CtrlEvent& e) { told.push_back(e.GetSender()); });
    knob->MakeMeTheFocusCtrl();
    // Knob already has the focus, so this call tells nobody: the expected list names knob once.
    knob->MakeMeTheFocusCtrl();
    side->MakeMeTheFocusCtrl();
    EXPECT_EQ(told, (std::vector<const Ctrl*>{knob, side}));
    EXPECT_TRUE(side->IsFocused());
    side->ClearFocusCtrl();
    EXPECT_EQ(m_root->GetFocusCtrl(), nullptr);
    VObjectRef<Ctrl> loose = Ctrl::NewTyped();
    loose->MakeMeTheFocusCtrl(); // no root: nothing
    EXPECT_FALSE(loose->IsFocused());
}

// A plain function, since its address is passed as the hook. 0x9 is the bits 0x1 and 0x8.
int ShiftAndCommand() { return 0x9; }

TEST_F(Dispatch, ModifiersComeFromTheHostsKeysAndTheButtonFlags)
{
    EXPECT_EQ(m_root->GetModifiers(), 0);
    // The first button flag adds 0x10 and the third 0x40, on top of what the hook returns, so the
    // sum below is 0x59.
    m_root->GetMutableMouseButtons().first = true;
    m_root->GetMutableMouseButtons().third = true;
    CtrlRoot::SetKeyModifierHook(&ShiftAndCommand);
    EXPECT_EQ(m_root->GetModifiers(), 0x9 | 0x10 | 0x40);
    // The hook belongs to the class, not to one root. Left set, it would add its bits to the
    // modifiers in tests that run later in the same process.
    CtrlRoot::SetKeyModifierHook(nullptr);
    // The press carries shift alone. The stored values are 1, without the 0x10 and 0x40 of the
    // flags set above, so they come from the event and not from GetModifiers.
    m_drive->Hold(CtrlEvent::kShift).Press({40, 40});
    EXPECT_EQ(m_root->GetLastModifiers(), 1);
    EXPECT_EQ(m_root->GetMouseDownModifiers(), 1);
}

} // namespace
