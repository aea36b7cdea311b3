// The control tree: notifications in order as controls join and leave a
// root, finding, Connect, assignment, the rect setters and the axis resize
// rules of children.
#include "Ctrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VCtrl::CtrlPanel;
using VCtrl::CtrlRoot;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VClass;
using VFoundation::VObjectRef;

namespace {

// Null outside the CtrlTree fixture, so a Probe used in a plain TEST, such as the axis resize
// ones, runs the same overrides and records nothing.
std::vector<std::string>* g_log = nullptr;

void Note(const std::string& line)
{
    if (g_log) g_log->push_back(line);
}

// Records its notifications (with whether it is still in its parent's
// array and still linked), invalidations and cache clears.
class Probe : public Ctrl
{
public:
    // Paired with V_IMPLEMENT_CLASS below. The constructor passes TheClass() up when no class is
    // given, so Class() reports Probe and not Ctrl; the class lookups and the Copy test depend on
    // that.
    V_DECLARE_CLASS(Probe)
    explicit Probe(VClass* cls = nullptr) : Ctrl(cls ? cls : TheClass()) {}

    // Notes the line before calling the base. The base call passes the notification on to the
    // children, so a parent's line comes ahead of its children's in the log.
    void ConnectedToRoot() override
    {
        Note(Label() + " connected");
        Ctrl::ConnectedToRoot();
    }
    // Where() is evaluated at the moment of the call, so the line freezes the state of the array
    // and the parent link as the control sees them, before the base handler runs.
    void AboutToBeDisconnectedFromRoot() override
    {
        Note(Label() + " leaving" + Where());
        Ctrl::AboutToBeDisconnectedFromRoot();
    }
    void DisconnectedFromRoot() override
    {
        Note(Label() + " left" + Where());
        Ctrl::DisconnectedFromRoot();
    }
    using Ctrl::Invalidate;
    // A whole-control redraw, recorded in its own coordinates.
    void Invalidate() override
    {
        // GetBounds() has its origin at 0, 0, so a 100 by 100 control records (0, 0, 100, 100)
        // wherever it sits. The overload with a rect records what it was handed instead, which for
        // a child's change is in this control's coordinates.
        invalidated.push_back(GetBounds());
        Ctrl::Invalidate();
    }
    void Invalidate(const TRect<int>& rect, Ctrl* sender) override
    {
        invalidated.push_back(rect);
        Ctrl::Invalidate(rect, sender);
    }
    // Counts only and does not call the base.
    void ClearCachedImages() override { ++cacheClears; }

    std::string Label() const { return GetName().StdString(); }
    std::string Where() const
    {
        // Array membership and the parent link are tested separately because a removal ends them
        // at different moments. The array is reached through the link, so once the link is null
        // the result is " out-of-array unlinked" whatever an array may still hold.
        bool inArray = false;
        if (GetParent())
            for (const auto& c : GetParent()->Children()) inArray = inArray || c.get() == this;
        return std::string(inArray ? " in-array" : " out-of-array") + (GetParent() ? " linked" : " unlinked");
    }

    // Grows over the whole life of the control, including the SetRect call in Make, so tests clear
    // it just before the step they measure.
    std::vector<TRect<int>> invalidated;
    int cacheClears = 0;
};
V_IMPLEMENT_CLASS(Probe, Ctrl)

class OtherProbe : public Ctrl
{
public:
    V_DECLARE_CLASS(OtherProbe)
    explicit OtherProbe(VClass* cls = nullptr) : Ctrl(cls ? cls : TheClass()) {}
};
V_IMPLEMENT_CLASS(OtherProbe, Ctrl)

class ProbeRoot : public CtrlRoot
{
public:
    ProbeRoot() : CtrlRoot(nullptr, {0, 0, 500, 400}, nullptr) {}
    // Logged before the base does the forgetting. A "forget" line therefore marks where in the
    // sequence the root was asked to drop its references to the control.
    bool CleanupChild(Ctrl* control) override
    {
        Note("forget " + control->GetName().StdString());
        return CtrlRoot::CleanupChild(control);
    }
};

// Keeps a copy of every event it receives, so a test can look at sender and point after the
// notifying call has returned.
class Recorder : public VCtrl::ICtrlListener
{
public:
    void HandleControlEvent(const CtrlEvent& event) override { events.push_back(event); }
    int Count(int id) const
    {
        int n = 0;
        // Compares the whole id for equality, not by mask, so pass one event id and not an ORed
        // list.
        for (const CtrlEvent& e : events) n += e.GetEventID() == static_cast<uint32_t>(id);
        return n;
    }
    std::vector<CtrlEvent> events;
};

// Returns a reference owned by the test, so a control outside any tree has a retain count of 1.
// The name doubles as its label in the log. SetRect runs here without a parent, before a test
// attaches the control.
VObjectRef<Probe> Make(const char* name, const TRect<int>& rect = {0, 0, 10, 10})
{
    VObjectRef<Probe> p = Probe::NewTyped();
    p->SetName(SString(name));
    p->SetRect(rect);
    return p;
}

// Routes Note() to a log of its own for the length of one test. TearDown resets the pointer
// because the log dies with the fixture, and a later Note() would otherwise write to a dead
// vector.
class CtrlTree : public ::testing::Test
{
protected:
    void SetUp() override { g_log = &log; }
    void TearDown() override { g_log = nullptr; }
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        // The swap empties the log as it is read, so each Take() covers only what happened since
        // the one before. A bare Take() discards the lines of the setup.
        taken.swap(log);
        return taken;
    }
    std::vector<std::string> log;
    using Lines = std::vector<std::string>;
};

// The subtree is built before it meets a root. Joining controls to each other notifies nobody; the
// notifications come when the top of the subtree gains a root, parent first.
TEST_F(CtrlTree, AddingASubtreeToARootConnectsItOnceAndATwiceAddedChildIsRefused)
{
    VObjectRef<ProbeRoot> root(new ProbeRoot());
    VObjectRef<Probe> panel = Make("panel");
    VObjectRef<Probe> child = Make("child");
    EXPECT_TRUE(panel->AddChild(child.get()));
    EXPECT_EQ(Take(), Lines{}) << "no root yet";
    EXPECT_TRUE(root->AddChild(panel.get()));
    EXPECT_EQ(Take(), (Lines{"panel connected", "child connected"}));
    // The refusal must leave the array as it was, hence the count of 1 checked next; a duplicate
    // entry would hold a second reference.
    EXPECT_FALSE(root->AddChild(panel.get())) << "already a child";
    EXPECT_EQ(root->ChildCtrlCount(), 1u);
    EXPECT_EQ(child->GetRoot(), root.get());
    EXPECT_EQ(panel->GetChildCtrlArray()->Count(), 1u);
    EXPECT_EQ(child->GetChildCtrlArray(), nullptr) << "no array before the first child";
    // One reference is the test's and one the array's. A child that also retained its parent would
    // form a cycle that keeps both alive.
    EXPECT_EQ(child->RetainCount(), 2) << "the array holds the child; the child never holds its parent";
    EXPECT_EQ(panel->RetainCount(), 2);
}

TEST_F(CtrlTree, SetParentMovesBetweenParentsAndConnectsOnlyWhenTheRootChanges)
{
    VObjectRef<ProbeRoot> root(new ProbeRoot());
    VObjectRef<ProbeRoot> otherRoot(new ProbeRoot());
    VObjectRef<Probe> a = Make("a");
    VObjectRef<Probe> b = Make("b", {50, 50, 100, 100});
    root->AddChild(a.get());
    root->AddChild(b.get());
    VObjectRef<Probe> c = Make("c", {1, 2, 3, 4});
    // Puts c at (1, 2, 3, 4) inside a, the rect that a is later expected to redraw.
    c->SetParent(a.get());
    Take();
    a->invalidated.clear();

    // The exact list rules out "leaving", "left" and "connected" lines: within one root a move is
    // a change of array, not a disconnect.
    EXPECT_TRUE(c->SetParent(b.get()));
    EXPECT_EQ(Take(), Lines{"forget c"}) << "same root: the old parent's array forgets it, nothing reconnects";
    EXPECT_EQ(c->GetParent(), b.get());
    EXPECT_TRUE(a->Children().empty());
    ASSERT_EQ(b->ChildCtrlCount(), 1u);
    EXPECT_EQ(a->invalidated, std::vector<TRect<int>>{TRect<int>(1, 2, 3, 4)}) << "where it was";
    // Asking for the parent it already has counts as success, unlike AddChild, which returns false
    // for a control that is already its child.
    EXPECT_TRUE(c->SetParent(b.get())) << "nothing to change";

    VObjectRef<Probe> elsewhere = Make("elsewhere");
    otherRoot->AddChild(elsewhere.get());
    Take();
    // Across roots c is forgotten by the old one and then connected to the new one. The exact list
    // also shows that this path sends c neither a "leaving" nor a "left" notification; those come
    // with SetParent(nullptr) and the remove calls.
    EXPECT_TRUE(c->SetParent(elsewhere.get()));
    EXPECT_EQ(Take(), (Lines{"forget c", "c connected"}));
    EXPECT_EQ(c->GetRoot(), otherRoot.get());

    EXPECT_FALSE(a->SetParent(a.get())) << "no control is its own parent";
    // Brings c back under root. The two refusals that follow need c to be a descendant of root,
    // since they test that no cycle can form.
    root->AddChild(c.get());
    EXPECT_FALSE(root->SetParent(c.get())) << "nor the child of its descendant";
    EXPECT_FALSE(c->AddChild(root.get()));
}

// The tree is p with children a and b, and a1 and a11 nested below a. Taking p out runs in four
// steps: the root forgets the descendants bottom up, everyone is warned top down, the array drops
// p and the root forgets it, then everyone is told top down that it is over.
TEST_F(CtrlTree, SetParentNullCleansUpDeepestFirstAndWarnsBeforeTheArrayLetsGo)
{
    VObjectRef<ProbeRoot> root(new ProbeRoot());
    VObjectRef<Probe> p = Make("p");
    VObjectRef<Probe> a = Make("a");
    VObjectRef<Probe> a1 = Make("a1");
    VObjectRef<Probe> a11 = Make("a11");
    VObjectRef<Probe> b = Make("b");
    root->AddChild(p.get());
    p->AddChild(a.get());
    a->AddChild(a1.get());
    a1->AddChild(a11.get());
    p->AddChild(b.get());
    // The deepest control gets the focus, so the root can only lose it by walking the whole
    // subtree and not just p.
    root->SetFocusCtrl(a11.get());
    Take();

    EXPECT_TRUE(p->SetParent(nullptr));
    // Only p changes from in-array to out-of-array. Its descendants keep their arrays and links,
    // as the subtree leaves in one piece. p is still linked in its "left" call, so a handler can
    // still reach the old parent there; the link is cleared afterwards.
    EXPECT_EQ(Take(), (Lines{"forget a11", "forget a1", "forget a", "forget b", "p leaving in-array linked",
                             "a leaving in-array linked", "a1 leaving in-array linked", "a11 leaving in-array linked",
                             "b leaving in-array linked", "forget p", "p left out-of-array linked", "a left in-array linked",
                             "a1 left in-array linked", "a11 left in-array linked", "b left in-array linked"}));
    EXPECT_EQ(p->GetParent(), nullptr);
    EXPECT_EQ(root->GetFocusCtrl(), nullptr) << "the root forgot the focus control with the subtree";
    // a11 is still linked to a1, so the null comes from the walk up ending at p, which no longer
    // has a parent.
    EXPECT_EQ(a11->GetRoot(), nullptr);
}

// Unlike SetParent(nullptr), both notifications reach child while it is still in the array and
// linked, and "forget child" comes last instead of between them.
TEST_F(CtrlTree, RemoveChildUnlinksFirstThenLeavesTheArrayAndTheRootForgetsIt)
{
    VObjectRef<ProbeRoot> root(new ProbeRoot());
    VObjectRef<Probe> panel = Make("panel");
    VObjectRef<Probe> child = Make("child", {5, 6, 7, 8});
    VObjectRef<Probe> grand = Make("grand");
    root->AddChild(panel.get());
    panel->AddChild(child.get());
    child->AddChild(grand.get());
    panel->invalidated.clear();
    Take();

    EXPECT_TRUE(panel->RemoveChild(child.get()));
    EXPECT_EQ(Take(), (Lines{"forget grand", "child leaving in-array linked", "grand leaving in-array linked",
                             "child left in-array linked", "grand left in-array linked", "forget child"}));
    // The area the child covered, in the panel's coordinates. The panel has to repaint it, since
    // the child is no longer there to do so.
    EXPECT_EQ(panel->invalidated, std::vector<TRect<int>>{TRect<int>(5, 6, 7, 8)});
    EXPECT_TRUE(panel->Children().empty());
    EXPECT_EQ(child->ChildCtrlCount(), 1u) << "the subtree stays together";

    VObjectRef<Probe> stranger = Make("stranger");
    VObjectRef<Probe> strangersParent = Make("parent");
    strangersParent->AddChild(stranger.get());
    // The false return must come without side effects: stranger keeps its own parent.
    EXPECT_FALSE(panel->RemoveChild(stranger.get())) << "not a child: nothing happens";
    EXPECT_EQ(stranger->GetParent(), strangersParent.get());
    // Null counts as nothing to do and succeeds, while a control that is not a child fails.
    EXPECT_TRUE(panel->RemoveChild(nullptr));
}

// Each child gets both of its notifications before the next one is touched, from the last to the
// first, so the indexes of the children still to go do not shift.
TEST_F(CtrlTree, RemoveAllChildrenGoesFromTheLastAndClearsTheRootsFocusAndModalControls)
{
    VObjectRef<ProbeRoot> root(new ProbeRoot());
    VObjectRef<Probe> panel = Make("panel", {0, 0, 100, 100});
    root->AddChild(panel.get());
    VObjectRef<Probe> first = Make("first");
    VObjectRef<Probe> second = Make("second");
    VObjectRef<Probe> third = Make("third");
    for (Probe* c : {first.get(), second.get(), third.get()}) panel->AddChild(c);
    root->SetFocusCtrl(first.get());
    root->SetModalCtrl(third.get());
    panel->invalidated.clear();
    Take();

    EXPECT_TRUE(panel->RemoveAllChildren());
    // There is no "forget" line, so CleanupChild is not called on this path. Focus and modal
    // control are cleared by other means, which is why they are checked on their own.
    EXPECT_EQ(Take(), (Lines{"third leaving in-array linked", "third left in-array linked", "second leaving in-array linked",
                             "second left in-array linked", "first leaving in-array linked", "first left in-array linked"}));
    EXPECT_EQ(root->GetFocusCtrl(), nullptr);
    EXPECT_EQ(root->GetModalCtrl(), nullptr);
    EXPECT_TRUE(panel->Children().empty());
    EXPECT_EQ(first->GetParent(), nullptr);
    EXPECT_EQ(first->RetainCount(), 1) << "only the test holds it now";
    // One redraw of the panel's own bounds stands in for three separate child rects.
    EXPECT_EQ(panel->invalidated, std::vector<TRect<int>>{TRect<int>(0, 0, 100, 100)}) << "the panel invalidates itself";
    EXPECT_TRUE(panel->RemoveAllChildren()) << "nothing to remove";

    // A focus control deeper down goes with its subtree.
    VObjectRef<Probe> holder = Make("holder");
    VObjectRef<Probe> deep = Make("deep");
    panel->AddChild(holder.get());
    holder->AddChild(deep.get());
    root->SetFocusCtrl(deep.get());
    panel->RemoveAllChildren();
    EXPECT_EQ(root->GetFocusCtrl(), nullptr);
}

// The tree is top with children a and twin2, and a holds twin1 and other. The shared name "twin"
// at two depths tells the search orders apart: depth first meets twin1 before twin2, while a
// search of direct children sees only twin2.
TEST_F(CtrlTree, ControlsAreFoundByNameDisplayNameAndClassDepthFirst)
{
    VObjectRef<Probe> top = Make("top");
    VObjectRef<Probe> a = Make("a");
    VObjectRef<Probe> twin1 = Make("twin");
    VObjectRef<OtherProbe> other = OtherProbe::NewTyped();
    other->SetName(SString("other"));
    VObjectRef<Probe> twin2 = Make("twin");
    top->AddChild(a.get());
    a->AddChild(twin1.get());
    a->AddChild(other.get());
    top->AddChild(twin2.get());
    twin2->SetDisplayName(SString("Twin Two"));

    EXPECT_EQ(top->GetChildWithName(SString("twin"), true), twin1.get()) << "a child's subtree before its next sibling";
    EXPECT_EQ(top->GetChildWithName(SString("twin"), false), twin2.get());
    EXPECT_EQ(top->GetChildWithName(SString("Twin"), true), nullptr) << "byte-exact";
    EXPECT_EQ(top->GetChildWithDisplayName(SString("Twin Two"), true), twin2.get());
    EXPECT_EQ(top->GetChildWithNameAndClass(SString("other"), OtherProbe::TheClass(), true), other.get());
    // The name matches but the class does not, since OtherProbe does not derive from Probe. Both
    // conditions have to hold for the same control.
    EXPECT_EQ(top->GetChildWithNameAndClass(SString("other"), Probe::TheClass(), true), nullptr);
    EXPECT_EQ(twin1->GetChildWithName(SString("twin"), true), nullptr) << "no children: null";

    std::vector<VObjectRef<Ctrl>> probes;
    // The result leaves out top, where the search starts, although it is a Probe too, and it
    // leaves out other because of its class.
    top->GetChildrenWithClass(Probe::TheClass(), probes, true);
    ASSERT_EQ(probes.size(), 3u);
    EXPECT_EQ(probes[0].get(), a.get());
    EXPECT_EQ(probes[1].get(), twin1.get());
    EXPECT_EQ(probes[2].get(), twin2.get());
    VObjectRef<Ctrl::ChildArray> controls = Ctrl::ChildArray::NewTyped();
    // Asking for Ctrl finds the two direct children, a and twin2, although both are Probes: this
    // lookup accepts subclasses.
    top->GetChildrenWithClass(Ctrl::TheClass(), controls.get(), false);
    EXPECT_EQ(controls->Count(), 2u);
    // A null destination array is accepted; the check is that the call returns.
    top->GetChildrenWithClass(Ctrl::TheClass(), static_cast<Ctrl::ChildArray*>(nullptr), true);

    // The two similar names differ in how they match: ParentCtrlWithClass takes a subclass, so a
    // Probe parent answers to Ctrl, while GetParentWithClass wants the class itself.
    EXPECT_EQ(other->ParentCtrlWithClass(Ctrl::TheClass()), a.get()) << "subclasses count";
    EXPECT_EQ(other->GetParentWithClass(Ctrl::TheClass()), nullptr) << "the exact class only";
    EXPECT_EQ(other->GetParentWithClass(Probe::TheClass()), a.get());
    EXPECT_EQ(other->ParentCtrlWithClass(nullptr), nullptr);
    EXPECT_TRUE(other->IsChildOf(a.get()));
    EXPECT_FALSE(other->IsChildOf(top.get()));
    EXPECT_TRUE(other->IsDescendantOf(top.get()));
    // The direction is the reverse of IsDescendantOf: here the argument is the control lower down.
    EXPECT_TRUE(top->IsADescendent(other.get()));
    EXPECT_FALSE(other->IsADescendent(top.get()));
    EXPECT_EQ(top->GetChildAtIndex(1), twin2.get());
    EXPECT_EQ(top->GetChildAtIndex(2), nullptr);
}

// Children are added in the wrong order at both levels. With true the sort goes down the tree: low
// (-1) moves ahead of high (5), and inside high innerLow (0) moves ahead of inner (3).
TEST_F(CtrlTree, ZOrderSortsChildrenForDrawing)
{
    VObjectRef<Probe> top = Make("top");
    VObjectRef<Probe> high = Make("high");
    VObjectRef<Probe> low = Make("low");
    VObjectRef<Probe> inner = Make("inner");
    VObjectRef<Probe> innerLow = Make("innerLow");
    high->SetZOrder(5);
    low->SetZOrder(-1);
    inner->SetZOrder(3);
    innerLow->SetZOrder(0);
    top->AddChild(high.get());
    top->AddChild(low.get());
    high->AddChild(inner.get());
    high->AddChild(innerLow.get());
    top->SortChildrenByZOrder(true);
    EXPECT_EQ(top->GetChildAtIndex(0), low.get());
    EXPECT_EQ(top->GetChildAtIndex(1), high.get());
    EXPECT_EQ(high->GetChildAtIndex(0), innerLow.get());
    // A control is not less than itself, as a strict ordering needs; sort algorithms may misbehave
    // with a comparison that returns true for equal items. Null sorts ahead of any control.
    EXPECT_FALSE(Ctrl::CompareFnZOrder(low.get(), low.get()));
    EXPECT_TRUE(Ctrl::CompareFnZOrder(nullptr, low.get()));
    EXPECT_FALSE(Ctrl::CompareFnZOrder(low.get(), nullptr));
}

// Two controls are named "knob". The one inside holder comes first because holder was added before
// second, and a child's subtree is searched before its next sibling.
TEST_F(CtrlTree, ConnectBindsTheFirstMatchChecksItsClassAndRegistersListenersAndHandlers)
{
    VObjectRef<Probe> panel = Make("panel");
    VObjectRef<Probe> holder = Make("holder");
    VObjectRef<Probe> first = Make("knob");
    VObjectRef<Probe> second = Make("knob");
    panel->AddChild(holder.get());
    holder->AddChild(first.get());
    panel->AddChild(second.get());
    Recorder existing;
    Recorder binder;
    first->SetListener(&existing, VCtrl::CtrlEvent::eMouseLButtonDown);

    Probe* knob = nullptr;
    EXPECT_TRUE(panel->Connect(&knob, SString("knob"), 7, &binder));
    EXPECT_EQ(knob, first.get()) << "first in depth-first order";
    EXPECT_EQ(knob->ID(), 7);
    ASSERT_EQ(knob->GetListeners().size(), 2u) << "Connect adds beside the listeners there";
    EXPECT_EQ(knob->GetListeners()[1].second, VCtrl::CtrlEvent::GetDefaultEventList());
    // existing is already registered for the mouse button, so its entry gains the default events
    // and the list stays at two. A second entry for it would deliver events twice.
    EXPECT_TRUE(panel->Connect(&knob, SString("knob"), 8, &existing));
    ASSERT_EQ(knob->GetListeners().size(), 2u);
    EXPECT_EQ(knob->GetListeners()[0].second, VCtrl::CtrlEvent::GetDefaultEventList() | VCtrl::CtrlEvent::eMouseLButtonDown)
        << "ORed into its entry";

    // A junk value that is never dereferenced. It makes the reset visible: starting from null, the
    // test could not tell a cleared pointer from an untouched one.
    OtherProbe* wrong = reinterpret_cast<OtherProbe*>(0x1);
    EXPECT_FALSE(panel->Connect(&wrong, SString("knob"), 9, nullptr));
    EXPECT_EQ(wrong, nullptr) << "class mismatch: null";
    // 8 is left from the last successful Connect. The class check comes before the id is set, so
    // the 9 never lands.
    EXPECT_EQ(first->ID(), 8) << "a refused control keeps its id";
    Probe* missing = knob;
    EXPECT_FALSE(panel->Connect(&missing, SString("none"), 1, nullptr));
    EXPECT_EQ(missing, nullptr);
    Ctrl* raw = nullptr;
    // A missing container and a missing output pointer are both refused with false.
    EXPECT_FALSE(Ctrl::Connect(&raw, nullptr, SString("knob"), 1, nullptr, nullptr));
    EXPECT_FALSE(Ctrl::Connect(nullptr, panel.get(), SString("knob"), 1, nullptr, nullptr));

    int changes = 0;
    VObjectRef<Probe> held;
    // This form binds a counted reference and registers a function instead of a listener.
    EXPECT_TRUE(panel->Connect(held, SString("holder"), [&changes](const CtrlEvent&) { ++changes; }, 3));
    EXPECT_EQ(held.get(), holder.get());
    holder->NotifyListeners(CtrlEvent::eValueChanged);
    holder->NotifyListeners(CtrlEvent::eMouseLButtonDown); // the handler hears its exact id only
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(panel->Connect(held, SString("none"), 1, nullptr));
    EXPECT_FALSE(held) << "emptied when nothing is found";
}

// Init has two outcomes for the list. A listener already in it keeps the whole list and only
// widens its own mask; an unknown one drops every other entry, here taking the list from two to
// one.
TEST_F(CtrlTree, InitReplacesTheListenersUnlessTheListenerIsAlreadyThere)
{
    VObjectRef<Probe> control = Make("c");
    Recorder one;
    Recorder two;
    control->AddListener(&one, VCtrl::CtrlEvent::eMouseLButtonDown);
    control->AddListener(&two, VCtrl::CtrlEvent::eMouseLButtonDown);
    control->Init(1, {0, 0, 5, 5}, nullptr, &two);
    ASSERT_EQ(control->GetListeners().size(), 2u) << "two was there: its mask grows";
    EXPECT_EQ(control->GetListeners()[1].second, VCtrl::CtrlEvent::GetDefaultEventList() | VCtrl::CtrlEvent::eMouseLButtonDown);
    Recorder three;
    control->Init(1, {0, 0, 5, 5}, nullptr, &three);
    ASSERT_EQ(control->GetListeners().size(), 1u) << "a new listener replaces the list";
    EXPECT_EQ(control->GetListeners()[0].first, &three);
}

// Assignment replaces name, rect, id, style and children, but not the listeners. The destination's
// listener is then given to the copied children, so their events go to the new owner and not to
// whoever watched the source.
TEST_F(CtrlTree, AssignmentCopiesNonDynamicChildrenWithTheDestinationsListeners)
{
    VObjectRef<Probe> source = Make("source", {1, 2, 30, 40});
    source->SetDisplayName(SString("Shown"));
    source->SetID(4);
    source->SetAlpha(0.5f);
    source->SetBoundsResizeMode(3);
    source->SetStyleAttribute(Ctrl::colFill, VCtrl::SColour(1, 2, 3, 4));
    VObjectRef<Probe> kept = Make("kept");
    VObjectRef<Probe> dynamic = Make("dynamic");
    // Marks the child to be left out of copies; both the assignment and Copy() below end with one
    // child instead of two.
    dynamic->SetDynamicCtrl(true);
    source->AddChild(kept.get());
    source->AddChild(dynamic.get());
    Recorder sourceChildListener;
    kept->SetListener(&sourceChildListener, VCtrl::CtrlEvent::GetDefaultEventList());

    VObjectRef<Probe> destination = Make("destination");
    Recorder destinationListener;
    destination->SetListener(&destinationListener, VCtrl::CtrlEvent::eRectChanged);
    // A child that is there beforehand, to show that assignment removes old children instead of
    // adding to them.
    VObjectRef<Probe> old = Make("old");
    destination->AddChild(old.get());

    *destination = *source;
    EXPECT_EQ(destination->GetName().StdString(), "source");
    EXPECT_EQ(destination->GetDisplayName().StdString(), "Shown");
    EXPECT_EQ(destination->ID(), 4);
    EXPECT_EQ(destination->GetRect(), TRect<int>(1, 2, 30, 40));
    EXPECT_EQ(destination->GetAlpha(), 0.5f);
    EXPECT_EQ(destination->GetAxisResizeMode(Ctrl::Top).mode, Ctrl::FixedNear);
    EXPECT_EQ(destination->GetAssignedStyle().get(), source->GetOwnStyle().get()) << "the style object is shared";
    EXPECT_EQ(destination->GetEffectiveStyle()->GetColourAttribute(Ctrl::colFill), VCtrl::SColour(1, 2, 3, 4));
    ASSERT_EQ(destination->ChildCtrlCount(), 1u) << "the old children went and the dynamic one was not copied";
    Ctrl* copy = destination->GetChildAtIndex(0);
    EXPECT_NE(copy, kept.get());
    EXPECT_EQ(copy->GetName().StdString(), "kept");
    // The copy is made through the child's own class, so it is a Probe and not a plain Ctrl.
    EXPECT_EQ(copy->Class(), Probe::TheClass());
    EXPECT_EQ(copy->GetParent(), destination.get());
    ASSERT_EQ(copy->GetListeners().size(), 1u);
    EXPECT_EQ(copy->GetListeners()[0].first, &destinationListener) << "not the source child's listener";
    ASSERT_EQ(destination->GetListeners().size(), 1u) << "the destination keeps its own list";
    EXPECT_EQ(old->GetParent(), nullptr);

    VObjectRef<Ctrl> duplicate = VFoundation::VObjectRefCast<Ctrl>(source->Copy());
    ASSERT_TRUE(duplicate);
    EXPECT_EQ(duplicate->Class(), Probe::TheClass());
    EXPECT_EQ(duplicate->ChildCtrlCount(), 1u);
    *source = *source; // nothing happens
    // Going through the normal copy would lose the dynamic child at least, so a count of 2 proves
    // that self-assignment stops early.
    EXPECT_EQ(source->ChildCtrlCount(), 2u);
}

// Preset 3 ties all four edges, 1 only left and right, 2 only top and bottom, and 0 none.
TEST_F(CtrlTree, BoundsResizePresetsSetTheFourEdgeModes)
{
    using M = Ctrl::AxisResizeMode;
    const struct
    {
        int preset;
        M top, left, bottom, right;
    } cases[] = {
        {3, Ctrl::FixedNear, Ctrl::FixedNear, Ctrl::FixedNear, Ctrl::FixedNear},
        {0, Ctrl::None, Ctrl::None, Ctrl::None, Ctrl::None},
        {1, Ctrl::None, Ctrl::FixedNear, Ctrl::None, Ctrl::FixedNear},
        {2, Ctrl::FixedNear, Ctrl::None, Ctrl::FixedNear, Ctrl::None},
    };
    for (const auto& c : cases)
    {
        VObjectRef<Probe> control = Make("c");
        // Starts every edge at Relative 0.5, which no preset uses. An edge that the preset failed
        // to touch, or whose value it left behind, then shows up.
        for (int e = 0; e < 4; ++e) control->SetAxisResizeMode(static_cast<Ctrl::AxisResizeEdge>(e), Ctrl::Relative, 0.5f);
        control->SetBoundsResizeMode(c.preset);
        // Must follow the numeric order of the edges, 0 to 3 for top, left, bottom, right, because
        // the loop uses e for both.
        const M expected[4] = {c.top, c.left, c.bottom, c.right};
        for (int e = 0; e < 4; ++e)
        {
            const auto info = control->GetAxisResizeMode(static_cast<Ctrl::AxisResizeEdge>(e));
            EXPECT_EQ(info.mode, expected[e]) << "preset " << c.preset << " edge " << e;
            EXPECT_EQ(info.value, 0.0f) << "preset " << c.preset << " edge " << e;
        }
        control->SetBoundsResizeMode(9);
        EXPECT_EQ(control->GetAxisResizeMode(Ctrl::Top).mode, c.top) << "other presets change nothing";
    }
}

TEST_F(CtrlTree, EdgeAndModeNamesAreTheSkinsShortForms)
{
    // Ensures the class is set up before names are looked up, because that setup puts the "AR"
    // forms into the placement table.
    Ctrl::TheClass();
    EXPECT_EQ(Ctrl::ToString(Ctrl::Top).StdString(), "ARTop");
    EXPECT_EQ(Ctrl::ToString(Ctrl::AxisResizeEdge::Right).StdString(), "ARRight");
    EXPECT_EQ(Ctrl::ToString(Ctrl::FixedNear).StdString(), "FNear");
    EXPECT_EQ(Ctrl::ToString(Ctrl::LockedFar).StdString(), "LFar");
    EXPECT_EQ(Ctrl::ToString(Ctrl::Relative).StdString(), "Relative");
    EXPECT_EQ(Ctrl::StringToAxisResizeEdge(SString("ARBottom")), Ctrl::AxisResizeEdge::Bottom);
    // 4 is one past the last edge and means not found. For modes the matching value is 8, so
    // callers have to test for it before using the result.
    EXPECT_EQ(Ctrl::StringToAxisResizeEdge(SString("Bottom")), 4) << "the old name is gone";
    EXPECT_EQ(Ctrl::StringToAxisResizeMode(SString("Opposite")), Ctrl::Opposite);
    EXPECT_EQ(Ctrl::StringToAxisResizeMode(SString("fnear")), 8) << "byte-exact";
}

// The pop-over edges have a name table of their own. Each name must survive the trip to an edge
// and back, even after the class setup has renamed the other table.
TEST_F(CtrlTree, PopOverEdgeNamesKeepThePlainForms)
{
    Ctrl::TheClass(); // renames the placement table, not this one
    const char* names[] = {"Top", "Left", "Bottom", "Right"};
    for (int e = 0; e < 4; ++e)
    {
        const auto edge = static_cast<Ctrl::AxisResizeEdge>(e);
        EXPECT_EQ(Ctrl::EdgeToString(edge).StdString(), names[e]);
        EXPECT_EQ(Ctrl::StringToEdge(SString(names[e])), edge);
    }
    // Case, prefix and a leading space all count, so nothing is trimmed or folded. In the other
    // direction an edge out of range gives an empty string.
    for (const char* other : {"top", "ARTop", " Top", "", "Middle"})
        EXPECT_EQ(Ctrl::StringToEdge(SString(other)), 4) << other;
    EXPECT_TRUE(Ctrl::EdgeToString(static_cast<Ctrl::AxisResizeEdge>(4)).IsEmpty());
}

TEST_F(CtrlTree, SetRectInvalidatesTheUnionAndOnlyASizeChangeNotifies)
{
    VObjectRef<Probe> parent = Make("parent", {0, 0, 200, 200});
    VObjectRef<Probe> child = Make("child", {10, 10, 20, 20});
    parent->AddChild(child.get());
    Recorder listener;
    child->SetListener(&listener, VCtrl::CtrlEvent::eRectChanged);
    parent->invalidated.clear();
    // Make has already resized the child once, so the count is reset before measuring.
    child->cacheClears = 0;

    child->SetRect(50, 5, 20, 20);
    // Rects are x, y, width, height. The old one spans x 10 to 30 and y 10 to 30, the new one x 50
    // to 70 and y 5 to 25; together that is x 10 to 70 and y 5 to 30, hence (10, 5, 60, 25).
    EXPECT_EQ(parent->invalidated, std::vector<TRect<int>>{TRect<int>(10, 5, 60, 25)});
    EXPECT_EQ(listener.Count(VCtrl::CtrlEvent::eRectChanged), 0) << "a pure move sends no event";
    EXPECT_EQ(child->cacheClears, 0);

    parent->invalidated.clear();
    child->SetRect(TRect<int>(40, 0, 30, 10));
    // From (50, 5, 20, 20) to (40, 0, 30, 10) the union spans x 40 to 70 and y 0 to 25. This time
    // the size changed too, so one event and one cache clear follow.
    EXPECT_EQ(parent->invalidated, std::vector<TRect<int>>{TRect<int>(40, 0, 30, 25)});
    ASSERT_EQ(listener.Count(VCtrl::CtrlEvent::eRectChanged), 1);
    EXPECT_EQ(listener.events[0].GetSender(), child.get());
    EXPECT_EQ(listener.events[0].GetPoint().x, 0);
    EXPECT_EQ(child->cacheClears, 1);

    parent->invalidated.clear();
    child->SetRect(TRect<int>(40, 0, 30, 10));
    EXPECT_TRUE(parent->invalidated.empty()) << "nothing changed";
    child->SetWidth(31);
    EXPECT_EQ(child->GetRect(), TRect<int>(40, 0, 31, 10));
    EXPECT_EQ(listener.Count(VCtrl::CtrlEvent::eRectChanged), 2);

    // The moves store the origin only.
    parent->invalidated.clear();
    // Neither call invalidates or notifies, so a caller that wants the move to show has to ask for
    // the redraw itself.
    child->SetPosition(1, 2);
    child->ShiftBydXY(3, 4);
    EXPECT_EQ(child->GetRect(), TRect<int>(4, 6, 31, 10));
    EXPECT_TRUE(parent->invalidated.empty());
    EXPECT_EQ(listener.Count(VCtrl::CtrlEvent::eRectChanged), 2);

    // A control without parent asks for its whole redraw (which reaches nobody).
    parent->invalidated.clear();
    parent->SetRect(0, 0, 100, 100);
    EXPECT_EQ(parent->invalidated, std::vector<TRect<int>>{TRect<int>(0, 0, 100, 100)});
}

// Origins add up along the parent chain: 100 + 10 + 1 = 111 and 200 + 20 + 2 = 222. Sizes are not
// affected.
TEST_F(CtrlTree, AbsoluteGeometryAddsTheAncestorsOrigins)
{
    VObjectRef<Probe> a = Make("a", {100, 200, 500, 500});
    VObjectRef<Probe> b = Make("b", {10, 20, 300, 300});
    VObjectRef<Probe> c = Make("c", {1, 2, 3, 4});
    a->AddChild(b.get());
    b->AddChild(c.get());
    EXPECT_EQ(c->AbsoluteOffset(), VCtrl::TPoint<int>(111, 222));
    EXPECT_EQ(c->AbsRect(), TRect<int>(111, 222, 3, 4));
    EXPECT_EQ(c->AbsoluteToRelativePoint({112, 223}), VCtrl::TPoint<int>(1, 1));
    // Stops below the given ancestor, so a's own origin is left out: 10 + 1 and 20 + 2. With null
    // the sum runs to the top of the tree.
    EXPECT_EQ(c->GetRectRelativeToParent(a.get()), TRect<int>(11, 22, 3, 4));
    EXPECT_EQ(c->GetRectRelativeToParent(nullptr), TRect<int>(111, 222, 3, 4));
    EXPECT_EQ(c->GetBounds(), TRect<int>(0, 0, 3, 4));
}

// --- Axis resize ----------------------------------------------------------------

struct Edges
{
    // A mode and its value for each edge, in the order top, left, bottom, right. The case tables
    // below fill these by position, so the order must not change.
    Ctrl::AxisResizeMode top;
    float vTop;
    Ctrl::AxisResizeMode left;
    float vLeft;
    Ctrl::AxisResizeMode bottom;
    float vBottom;
    Ctrl::AxisResizeMode right;
    float vRight;
};

VObjectRef<Probe> ChildWith(const Edges& e)
{
    VObjectRef<Probe> child = Make("child", {10, 20, 30, 40});
    child->SetAxisResizeMode(Ctrl::Top, e.top, e.vTop);
    child->SetAxisResizeMode(Ctrl::Left, e.left, e.vLeft);
    child->SetAxisResizeMode(Ctrl::AxisResizeEdge::Bottom, e.bottom, e.vBottom);
    child->SetAxisResizeMode(Ctrl::AxisResizeEdge::Right, e.right, e.vRight);
    return child;
}

// Near edges end up as a position, far edges as a size. For FixedNear 10 the right edge lies at
// 200 - 10 = 190, so the width is 190 - 10 = 180, and the height is 151 - 10 - 10 = 131. For
// Relative the bottom is 75.5, rounded to 76, less the top 37.75, rounded to 38, which leaves 38.
TEST(AutoResizeChildren, EveryModeOnEveryEdgeForAResizeAndAFirstLayout)
{
    using C = Ctrl;
    // The child starts at (10, 20, 30, 40); the parent goes from 100 by 100
    // to 200 by 151, or from nothing to 200 by 151.
    const struct
    {
        const char* what;
        // FixedFar on a near edge counts back from the far side of the parent, 200 - 50 = 150; on
        // a far edge its value is the size itself. Center halves what is left over with integers:
        // (151 - 40) / 2 = 55. Opposite takes the size first, 25, then the top as 20 + 25 - 5 =
        // 40.
        Edges edges;
        // The parent grows by 100 and 51. LockedNear far edges add that growth to the size, 30 +
        // 100 and 40 + 51. LockedFar near edges move by the child's own size plus the growth, 10 +
        // 30 + 100 = 140, and LockedFar far edges make the size the growth itself, 100 by 51.
        TRect<int> resized;
        // Differs from the resize only for the Locked modes. With no earlier parent size the
        // growth counts as 0, so LockedNear keeps 30 by 40, while LockedFar gives 10 + 30 = 40, 20
        // + 40 = 60 and an empty size.
        TRect<int> firstLayout;
    } cases[] = {
        {"FixedNear everywhere", {C::FixedNear, 10, C::FixedNear, 10, C::FixedNear, 10, C::FixedNear, 10},
         {10, 10, 180, 131}, {10, 10, 180, 131}},
        {"FixedNear halves round away from zero; FixedFar", {C::FixedNear, 2.5f, C::FixedFar, 50, C::FixedFar, 30.5f, C::FixedFar, 20},
         {150, 3, 20, 31}, {150, 3, 20, 31}},
        {"LockedNear everywhere", {C::LockedNear, 0, C::LockedNear, 0, C::LockedNear, 0, C::LockedNear, 0},
         {10, 20, 130, 91}, {10, 20, 30, 40}},
        {"LockedFar everywhere, as skins expect", {C::LockedFar, 0, C::LockedFar, 0, C::LockedFar, 0, C::LockedFar, 0},
         {140, 111, 100, 51}, {40, 60, 0, 0}},
        {"Relative", {C::Relative, 0.25f, C::Relative, 0.125f, C::Relative, 0.5f, C::Relative, 0.9f},
         {25, 38, 155, 38}, {25, 38, 155, 38}},
        {"Center on the near edges, integer halves", {C::Center, 0, C::Center, 0, C::None, 0, C::None, 0},
         {85, 55, 30, 40}, {85, 55, 30, 40}},
        {"Center on the far edges", {C::None, 0, C::None, 0, C::Center, 0, C::Center, 0}, {85, 55, 30, 40}, {85, 55, 30, 40}},
        {"Opposite truncates, sizes not below 0", {C::Opposite, 5.7f, C::Opposite, 2, C::Opposite, 25.9f, C::Opposite, -3},
         {8, 40, 0, 25}, {8, 40, 0, 25}},
        {"FixedFar top alone", {C::FixedFar, 60, C::None, 0, C::None, 0, C::None, 0}, {10, 91, 30, 40}, {10, 91, 30, 40}},
        {"a negative FixedNear rounds away from zero", {C::FixedNear, -2.5f, C::None, 0, C::None, 0, C::None, 0},
         {10, -3, 30, 40}, {10, -3, 30, 40}},
        {"a bottom above the top gives height 0", {C::FixedNear, 140, C::None, 0, C::FixedNear, 20, C::None, 0},
         {10, 140, 30, 0}, {10, 140, 30, 0}},
        {"all None keeps its rect", {C::None, 0, C::None, 0, C::None, 0, C::None, 0}, {10, 20, 30, 40}, {10, 20, 30, 40}},
    };
    for (const auto& c : cases)
    {
        // A new parent and child for every case, as the rules work from the child's current rect
        // and a reused one would carry over the last result.
        VObjectRef<Probe> parent = Make("parent", {0, 0, 100, 100});
        VObjectRef<Probe> child = ChildWith(c.edges);
        parent->AddChild(child.get());
        parent->SetRect(0, 0, 200, 151);
        EXPECT_EQ(child->GetRect(), c.resized) << c.what << " (resize)";

        // An empty parent makes the next SetRect a first layout instead of a resize.
        VObjectRef<Probe> fresh = Make("fresh", {0, 0, 0, 0});
        VObjectRef<Probe> laidOut = ChildWith(c.edges);
        fresh->AddChild(laidOut.get());
        fresh->SetRect(0, 0, 200, 151);
        EXPECT_EQ(laidOut->GetRect(), c.firstLayout) << c.what << " (first layout)";
    }
}

// The root resizes panel, whose own size change then resizes inner. Panel fills the root through
// preset 3, and inner keeps 5 on either side: 200 - 5 - 5 = 190.
TEST(AutoResizeChildren, NestedChildrenFollowInTurnAndASuspendedRootHoldsThemStill)
{
    VObjectRef<CtrlRoot> root(new CtrlRoot(nullptr, {0, 0, 100, 100}, nullptr));
    VObjectRef<Probe> panel = Make("panel", {0, 0, 100, 100});
    panel->SetBoundsResizeMode(3);
    VObjectRef<Probe> inner = Make("inner", {5, 5, 10, 10});
    inner->SetAxisResizeMode(Ctrl::Left, Ctrl::FixedNear, 5);
    inner->SetAxisResizeMode(Ctrl::AxisResizeEdge::Right, Ctrl::FixedNear, 5);
    root->AddChild(panel.get());
    panel->AddChild(inner.get());
    Recorder listener;
    inner->SetListener(&listener, VCtrl::CtrlEvent::eRectChanged);

    root->SetRect(0, 0, 200, 151);
    EXPECT_EQ(panel->GetRect(), TRect<int>(0, 0, 200, 151));
    EXPECT_EQ(inner->GetRect(), TRect<int>(5, 5, 190, 10));
    // A single event shows that one resize of the root lays inner out once.
    EXPECT_EQ(listener.Count(VCtrl::CtrlEvent::eRectChanged), 1);

    // While suspended the root takes its new size, but panel stays at 200 by 151.
    root->SetSuspendAutoResize(true);
    root->SetRect(0, 0, 300, 300);
    EXPECT_EQ(panel->GetRect(), TRect<int>(0, 0, 200, 151));
    root->SetSuspendAutoResize(false);
    // Lays out against the panel's present size, not the root's 300, so inner comes out the same.
    panel->LayoutChildrenUsingAutoSizing();
    EXPECT_EQ(inner->GetRect(), TRect<int>(5, 5, 190, 10));

    // A move at the same size still runs the rules: a LockedFar top moves by its own height.
    VObjectRef<Probe> locked = Make("locked", {0, 10, 5, 5});
    locked->SetAxisResizeMode(Ctrl::Top, Ctrl::LockedFar, 0);
    panel->AddChild(locked.get());
    // The size stays the same, so the growth is 0 and the top becomes 10 + 5 + 0 = 15.
    panel->SetX(3);
    EXPECT_EQ(locked->GetRect(), TRect<int>(0, 15, 5, 5));
}

} // namespace
