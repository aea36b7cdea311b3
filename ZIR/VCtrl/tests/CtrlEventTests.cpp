// Control events: the record, listener masks and handler functions, the walk
// that notifies them, every default input handler's event and answer, and
// hit testing inside a control.
#include "Ctrl.h"
#include "VCtrlLibrary.h"
#include "VMouseCursor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VCtrl::TPoint;
using VFoundation::SValue;
using VFoundation::VObjectRef;

namespace {

using Log = std::vector<std::string>;

// Writes "name id" to a log shared between listeners, which shows the order they were called in,
// and keeps the events for closer checks.
class Listener : public VCtrl::ICtrlListener
{
public:
    Listener(Log& log, const char* name) : m_log(log), m_name(name) {}
    void HandleControlEvent(const CtrlEvent& event) override
    {
        m_log.push_back(m_name + " " + std::to_string(event.GetEventID()));
        events.push_back(event);
        // Runs last, after the call is logged, so a hook that changes the listener list cannot
        // lose this entry. The test for empty is needed because calling an empty std::function
        // throws.
        if (then) then(event);
    }
    // Copies, so a test can read them after the notification has returned.
    std::vector<CtrlEvent> events;
    // Optional hook that lets a test add or remove listeners in the middle of a walk.
    std::function<void(const CtrlEvent&)> then;

private:
    // A reference: the log has to outlive the listener.
    Log& m_log;
    std::string m_name;
};

// One 40 by 30 control with no parent and no root, made after the library starts and released
// before it closes.
class Events : public testing::Test
{
protected:
    void SetUp() override
    {
        VCtrl::InitializeLibrary();
        m_control = Ctrl::NewTyped();
        m_control->SetRect(0, 0, 40, 30);
    }
    void TearDown() override
    {
        m_control = nullptr;
        VCtrl::UninitializeLibrary();
    }
    Log m_log;
    VObjectRef<Ctrl> m_control;
};

// Checks what each constructor fills in, and that an event goes to the target it carries.
TEST(CtrlEventRecord, ConstructorsFieldsAndTheTargetListener)
{
    Log log;
    Listener target(log, "t");
    VObjectRef<Ctrl> sender = Ctrl::NewTyped();
    const CtrlEvent move(sender.get(), CtrlEvent::eMouseMove, {3, 4}, CtrlEvent::kShift, 0, &target);
    EXPECT_EQ(move.GetSender(), sender.get());
    EXPECT_EQ(move.GetPoint().x, 3);
    EXPECT_EQ(move.GetModifiers(), 1);
    // This constructor takes no user value or id, and both then read as the unknown type.
    EXPECT_EQ(move.GetUserValue().GetValueType(), SValue::kValueUnknown);
    EXPECT_EQ(move.GetUserID().GetValueType(), SValue::kValueUnknown);
    // Goes straight to the target listener in the record; no listener was added to the sender.
    move.SendEvent();
    EXPECT_EQ(log, Log{"t 1"});

    // Giving an id and a value in place of an event number makes a custom event.
    const CtrlEvent custom(sender.get(), SValue(7), SValue("seven"));
    EXPECT_EQ(custom.GetEventID(), CtrlEvent::eCustom);
    EXPECT_EQ(custom.GetUserID().ValueAsInt(), 7);
    EXPECT_EQ(custom.GetUserValue().ValueAsString(), VFoundation::VString("seven"));
    custom.SendEvent(); // no target: nothing
    // A single plain number becomes the user id, not the event id. The user value then has the
    // pointer type, where the mouse event above has the unknown type.
    const CtrlEvent numbered(sender.get(), 12);
    EXPECT_EQ(numbered.GetUserValue().GetValueType(), SValue::kValuePVoid);
    EXPECT_EQ(numbered.GetUserID().ValueAsInt(), 12);
    CtrlEvent copy = numbered;
    // Assignment carries the target pointer along but sends nothing, so the log still has its one
    // entry.
    copy = move;
    EXPECT_EQ(copy.GetTargetListener(), &target);
    EXPECT_EQ(log.size(), 1u);

    // The mouse events are the ten low bits, 0x3FF, ORed into the given mask: 0x8000000 becomes
    // 0x80003FF.
    EXPECT_EQ(CtrlEvent::AppendMouseEventsToEventList(0x8000000), 0x80003FFu);
    // The default mask is the value change bit, 0x8000000, plus 0x7C00. It shares no bit with the
    // mouse events.
    EXPECT_EQ(CtrlEvent::GetDefaultEventList(), 0x8007C00u);
}

TEST_F(Events, MasksOrAndSetListenerReplacesOnlyForANewListener)
{
    Listener a(m_log, "a"), b(m_log, "b"), c(m_log, "c");
    m_control->AddListener(&a, 0x1);
    // Adding a known listener again makes no second entry: its mask becomes 0x1 | 0x2 = 0x3.
    m_control->AddListener(&a, 0x2);
    // A null listener is ignored, so the count below stays at one.
    m_control->AddListener(nullptr, 0x4);
    ASSERT_EQ(m_control->GetListeners().size(), 1u);
    EXPECT_EQ(*m_control->GetEventListForListener(&a), 0x3u);
    m_control->AddListener(&b, 0x1);
    // The listener is already in the list, so its mask grows to 0x1 | 0x8 = 0x9 and the other
    // listener stays.
    m_control->SetListener(&b, 0x8);
    EXPECT_EQ(m_control->GetListeners().size(), 2u) << "an existing listener only ORs";
    EXPECT_EQ(*m_control->GetEventListForListener(&b), 0x9u);
    *m_control->GetEventListForListener(&b) = 0x10; // writable
    EXPECT_EQ(m_control->GetListeners()[1].second, 0x10u);
    m_control->SetListener(&c, 0x1);
    ASSERT_EQ(m_control->GetListeners().size(), 1u) << "a new one replaces the list";
    EXPECT_EQ(m_control->GetListenerAtIndex(0), &c);
    // An index past the end gives null rather than failing.
    EXPECT_EQ(m_control->GetListenerAtIndex(1), nullptr);
    // Null for a listener that is not in the list, so the result must be checked before it is
    // dereferenced unless the listener is known to be there.
    EXPECT_EQ(m_control->GetEventListForListener(&a), nullptr);
    m_control->AddListener(&a, 0x1);
    m_control->AddListener(&b, 0x1);
    // The list is c, a, b at this point; taking out the middle one leaves c, b.
    m_control->RemoveListener(&a);
    EXPECT_EQ(m_control->GetListenerAtIndex(0), &c);
    EXPECT_EQ(m_control->GetListenerAtIndex(1), &b) << "the order of the rest stays";
    m_control->RemoveListener(&a); // not registered: nothing
    m_control->RemoveAllListeners();
    EXPECT_TRUE(m_control->GetListeners().empty());
}

// There are two routes for one event: a function stored under an exact event id, and listeners
// whose mask shares a bit with it. The function runs first.
TEST_F(Events, TheHandlerOfTheExactIdRunsBeforeTheListenersThatShareABit)
{
    Listener values(m_log, "values");
    m_control->AddListener(&values, CtrlEvent::eValueChanged);
    m_control->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent& e) {
        m_log.push_back("first " + std::to_string(e.GetEventID()));
    });
    m_control->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { m_log.push_back("handler"); });
    m_control->NotifyListeners(CtrlEvent::eValueChanged);
    // A press has id 0x2, which shares no bit with 0x8000000 and has no function stored, so it
    // leaves no trace in the log.
    m_control->OnMouseLButtonDown({1, 1}, 0); // no mouse bit in the mask
    // 134217728 is 0x8000000, the value change id, in decimal.
    EXPECT_EQ(m_log, (Log{"handler", "values 134217728"})) << "SetListener replaced the first function";
    EXPECT_TRUE(m_control->GetListenerForEvent(CtrlEvent::eValueChanged));
    EXPECT_FALSE(m_control->GetListenerForEvent(CtrlEvent::eMouseMove));
    // Storing an empty function must not break the notification: the walk passes over it and still
    // reaches the listener.
    m_control->SetListener(CtrlEvent::eValueChanged, Ctrl::EventFunction()); // stored empty: not called
    m_log.clear();
    m_control->NotifyListeners(CtrlEvent::eValueChanged);
    EXPECT_EQ(m_log, Log{"values 134217728"});
    // This overload takes an event id and removes the stored function, not a listener object.
    m_control->RemoveListener(CtrlEvent::eValueChanged);
    EXPECT_FALSE(m_control->GetListenerForEvent(CtrlEvent::eValueChanged));
}

// Listeners may change the list while it is being walked. The results match a walk by index that
// checks the length again at each step.
TEST_F(Events, TheWalkReachesAnAddedListenerAndSkipsTheOneAfterARemovedOne)
{
    Listener a(m_log, "a"), b(m_log, "b"), c(m_log, "c"), added(m_log, "added");
    m_control->AddListener(&a, 0x1);
    m_control->AddListener(&b, 0x1);
    m_control->AddListener(&c, 0x1);
    // The new listener is appended during the first call, and the same walk still reaches it at
    // the end.
    a.then = [&](const CtrlEvent&) { m_control->AddListener(&added, 0x1); };
    m_control->NotifyListeners(CtrlEvent::eMouseMove);
    EXPECT_EQ(m_log, (Log{"a 1", "b 1", "c 1", "added 1"}));

    m_log.clear();
    // The list is a, b, c, added. When a removes itself at index 0, b slides into 0 and the walk
    // goes on to index 1, which is now c.
    a.then = [&](const CtrlEvent&) { m_control->RemoveListener(&a); };
    m_control->NotifyListeners(CtrlEvent::eMouseMove);
    EXPECT_EQ(m_log, (Log{"a 1", "c 1", "added 1"})) << "b moved into a's place and is skipped";
}

// One row of the handler table: the call to make, the event it should send and the answer it
// should return.
struct DefaultCase
{
    const char* what;
    std::function<bool(Ctrl&)> call;
    // The tables give ids as plain numbers, so a changed enum value makes the test fail.
    uint32_t id;
    // An empty point means (0, 0), expected where the event carries no position.
    TPoint<int> point;
    int modifiers;
    SValue::ValueType valueType;
    bool answer; // enabled and visible
};

TEST_F(Events, EveryDefaultHandlerSendsItsEventAndGivesItsAnswer)
{
    // Any object will do as the dragged one. This reference keeps it alive while the lambdas use
    // the raw pointer.
    VObjectRef<VFoundation::VObject> dragged = Ctrl::NewTyped();
    VFoundation::VObject* object = dragged.get();
    // The point and the modifiers are not zero, so an event that leaves them out can be told from
    // one that passes them on.
    const TPoint<int> p(5, 6);
    // Presses, releases, the wheel, keys and modifier changes answer false by default although
    // they send their event. Moves, enters, exits and drags answer true. The live resize setter
    // returns nothing, so its lambda supplies false to fill the column.
    const DefaultCase cases[] = {
        {"left down", [&](Ctrl& c) { return c.OnMouseLButtonDown(p, 2); }, 0x2, p, 2, SValue::kValueUnknown, false},
        {"left up", [&](Ctrl& c) { return c.OnMouseLButtonUp(p, 2); }, 0x4, p, 2, SValue::kValueUnknown, false},
        {"right down", [&](Ctrl& c) { return c.OnMouseRButtonDown(p, 2); }, 0x10, p, 2, SValue::kValueUnknown, false},
        {"right up", [&](Ctrl& c) { return c.OnMouseRButtonUp(p, 2); }, 0x20, p, 2, SValue::kValueUnknown, false},
        {"double click", [&](Ctrl& c) { return c.OnMouseLButtonDblClick(p, 2); }, 0x8, p, 2, SValue::kValueUnknown,
         false},
        {"move", [&](Ctrl& c) { return c.OnMouseMove(p, 2); }, 0x1, p, 2, SValue::kValueUnknown, true},
        {"entered", [&](Ctrl& c) { return c.OnMouseEntered(); }, 0x80, {}, 0, SValue::kValueUnknown, true},
        {"exited", [&](Ctrl& c) { return c.OnMouseExited(); }, 0x100, {}, 0, SValue::kValueUnknown, true},
        {"wheel: no point", [&](Ctrl& c) { return c.OnMouseWheel(p, -1.0f, 2); }, 0x200, {}, 2, SValue::kValueFloat,
         false},
        {"key down", [&](Ctrl& c) { return c.OnKeyDown(65, 2); }, 0x8000, {}, 2, SValue::kValueInt, false},
        {"key up", [&](Ctrl& c) { return c.OnKeyUp(65, 2); }, 0x10000, {}, 2, SValue::kValueInt, false},
        {"char: no modifiers", [&](Ctrl& c) { return c.OnChar('a'); }, 0x20000, {}, 0, SValue::kValueInt, false},
        {"modifiers", [&](Ctrl& c) { return c.OnModifiersChanged(9); }, 0x2000000, {}, 9, SValue::kValueUnknown,
         false},
        {"drag entered", [&](Ctrl& c) { return c.DragEnter(nullptr, object, p, 2); }, 0x80000, p, 2,
         SValue::kValueObject, true},
        {"drag moved", [&](Ctrl& c) { return c.DragMove(nullptr, object, p, 2); }, 0x200000, p, 2,
         SValue::kValueObject, true},
        {"drag exited", [&](Ctrl& c) { return c.DragExit(nullptr, object); }, 0x100000, {}, 0, SValue::kValueObject,
         true},
        {"drag cancelled", [&](Ctrl& c) { return c.DragCancelled(nullptr, object); }, 0x400000, {}, 0,
         SValue::kValueObject, true},
        {"dropped", [&](Ctrl& c) { return c.OnDroppedObject(p, 2, object, nullptr); }, 0x40000, p, 2,
         SValue::kValueObject, true},
        {"live resize", [&](Ctrl& c) { c.SetIsLiveResizing(true); return false; }, 0x10000000, {}, 0,
         SValue::kValueUnknown, false},
    };
    Listener all(m_log, "all");
    m_control->AddListener(&all, ~0ull);
    for (const DefaultCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        all.events.clear();
        EXPECT_EQ(c.call(*m_control), c.answer);
        // Each call must send exactly one event. ASSERT also guards the element access that
        // follows.
        ASSERT_EQ(all.events.size(), 1u);
        const CtrlEvent& e = all.events[0];
        EXPECT_EQ(e.GetEventID(), c.id);
        EXPECT_EQ(e.GetSender(), m_control.get());
        EXPECT_EQ(e.GetPoint().x, c.point.x);
        EXPECT_EQ(e.GetPoint().y, c.point.y);
        EXPECT_EQ(e.GetModifiers(), c.modifiers);
        EXPECT_EQ(e.GetUserValue().GetValueType(), c.valueType);
    }
    // Moves, enters and exits answer true only on an enabled, visible control.
    m_control->SetEnabled(false);
    // Enabled and visible are switched off one at a time and restored in between, so each false
    // answer has a single cause.
    EXPECT_FALSE(m_control->OnMouseMove(p, 0));
    EXPECT_FALSE(m_control->OnMouseEntered());
    m_control->SetEnabled(true);
    m_control->SetVisible(false);
    EXPECT_FALSE(m_control->OnMouseExited());
    m_control->SetVisible(true);
    m_control->SetToolTipEnabled(false);
    EXPECT_TRUE(m_control->OnMouseMove(p, 0)) << "no tooltip asked, still handled";

    // Without the drag permission drops send nothing.
    all.events.clear();
    // Without the permission the drag handlers answer false and also stay silent, which the empty
    // event list shows.
    m_control->AllowedToHandleDragEvents(false);
    EXPECT_FALSE(m_control->OnDroppedObject(p, 0, object, nullptr));
    EXPECT_FALSE(m_control->DragEnter(nullptr, object, p, 0));
    EXPECT_FALSE(m_control->DragCancelled(nullptr, object));
    EXPECT_TRUE(all.events.empty());
    EXPECT_FALSE(m_control->CanAcceptDraggedObject(nullptr, object));
    EXPECT_FALSE(m_control->StartDragFromSourceWithObject(nullptr, object)) << "no root";
    EXPECT_EQ(m_control->GetDragCursor(nullptr, object),
              VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kHandCursor));
}

// Each case builds a parent with 20 by 20 children and asks which one lies at (10, 10).
TEST_F(Events, ChildAtRelativePointTakesTheHighestZOrderAboveZeroLastToFirst)
{
    struct Child
    {
        TPoint<int> at;
        int16_t z;
        bool enabled = true;
        bool visible = true;
    };
    struct Case
    {
        const char* what;
        std::vector<Child> children; // each 20 by 20
        // Index into the children in the order they were added.
        int expected; // index, -1 none
    };
    // Children at (0, 0) and (5, 5) both cover (10, 10), so z order and flags decide; one at (30,
    // 30) misses it. The disabled and hidden rows give the second child z 5, yet the first with z
    // 1 is found: such a child is passed over and does not block what lies below it.
    const Case cases[] = {
        {"higher z first in the array", {{{0, 0}, 2}, {{5, 5}, 1}}, 0},
        {"equal z: the later", {{{0, 0}, 1}, {{5, 5}, 1}}, 1},
        {"z 0 never", {{{0, 0}, 0}}, -1},
        {"negative z never", {{{0, 0}, -3}, {{5, 5}, 1}}, 1},
        {"disabled not found", {{{0, 0}, 1}, {{5, 5}, 5, false}}, 0},
        {"hidden not found", {{{0, 0}, 1}, {{5, 5}, 5, true, false}}, 0},
        {"outside", {{{30, 30}, 1}}, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        VObjectRef<Ctrl> parent = Ctrl::NewTyped();
        parent->SetRect(0, 0, 100, 100);
        std::vector<Ctrl*> made;
        for (const Child& wanted : c.children)
        {
            // The local reference ends with each turn of the loop. The parent given to Init is
            // where the lookup finds the child later, and the raw pointers collected here serve
            // for comparison alone.
            VObjectRef<Ctrl> child = Ctrl::NewTyped();
            child->Init(0, {wanted.at.x, wanted.at.y, 20, 20}, parent.get());
            child->SetZOrder(wanted.z);
            child->SetEnabled(wanted.enabled);
            child->SetVisible(wanted.visible);
            made.push_back(child.get());
        }
        Ctrl* found = parent->ChildAtRelativePoint({10, 10});
        EXPECT_EQ(found, c.expected < 0 ? nullptr : made[static_cast<size_t>(c.expected)]);
    }
    // The control is 40 by 30, so x runs from 0 to 39 and y from 0 to 29: the left and top edges
    // count as inside.
    EXPECT_TRUE(m_control->PointInActiveZone({0, 0}));
    EXPECT_FALSE(m_control->PointInActiveZone({40, 0})) << "the right edge is outside";
    EXPECT_FALSE(m_control->PointInActiveZone({0, -1}));
}

} // namespace
