// The headless control tree: parents and children, and bounds animations on
// the user-interface tick.
#include "Ctrl.h"
#include "PlatformHooks.h"

#include <gtest/gtest.h>

using VCtrl::Ctrl;
using VCtrl::TRect;
using VFoundation::VObjectRef;

namespace {

// Init both places a control and attaches it to the given parent. A second Init under another
// parent detaches the control from the first, so child leaves panel and root ends with two
// children, panel and child.
TEST(ControlTree, InitMovesAControlBetweenParents)
{
    VObjectRef<VCtrl::CtrlRoot> root(new VCtrl::CtrlRoot());
    VObjectRef<Ctrl> panel = VCtrl::CtrlPanel::NewTyped();
    VObjectRef<Ctrl> child = VCtrl::CtrlPanel::NewTyped();
    panel->Init(1, {0, 0, 50, 50}, root.get());
    child->Init(2, {1, 2, 3, 4}, panel.get());
    EXPECT_EQ(child->GetRoot(), root.get());
    child->Init(2, {1, 2, 3, 4}, root.get());
    EXPECT_TRUE(panel->Children().empty());
    EXPECT_EQ(root->Children().size(), 2u);
    // Removal clears the parent link as well as the entry in the root's list, so panel no longer
    // reaches the root through GetRoot.
    root->RemoveChild(panel.get());
    EXPECT_EQ(panel->GetRoot(), nullptr);
    EXPECT_EQ(panel->GetParent(), nullptr);
}

} // namespace

namespace {

TEST(ControlTree, ChildrenAreFoundByNameAndClassAtOneLevelOrDeep)
{
    VObjectRef<Ctrl> panel = VCtrl::CtrlPanel::NewTyped();
    VObjectRef<Ctrl> group = VCtrl::CtrlPanel::NewTyped();
    VObjectRef<Ctrl> bar = Ctrl::NewTyped();
    group->SetName("Group");
    bar->SetName("ProgressBar");
    group->Init(0, {}, panel.get());
    bar->Init(0, {}, group.get());
    EXPECT_EQ(panel->GetChildWithName("ProgressBar", false), nullptr);
    EXPECT_EQ(panel->GetChildWithName("ProgressBar", true), bar.get());
    EXPECT_EQ(panel->GetChildWithName("Group", false), group.get());
    EXPECT_EQ(panel->GetChildWithName("Cancel", true), nullptr);
    std::vector<VObjectRef<Ctrl>> panels;
    panel->GetChildrenWithClass(VCtrl::CtrlPanel::TheClass(), panels, true);
    // The search starts below the control it is called on: panel is a CtrlPanel too, yet group is
    // the one match.
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].get(), group.get());
    std::vector<VObjectRef<Ctrl>> all;
    panel->GetChildrenWithClass(Ctrl::TheClass(), all, true);
    EXPECT_EQ(all.size(), 2u) << "a subclass counts";
}

TEST(ControlTree, AListenerFunctionHearsOnlyItsEvents)
{
    VObjectRef<Ctrl> button = Ctrl::NewTyped();
    int heard = 0;
    // The lambda holds button and heard by reference, so events must be sent while both are alive.
    button->SetListener(VCtrl::CtrlEvent::eValueChanged, [&](const VCtrl::CtrlEvent& event) {
        EXPECT_EQ(event.GetSender(), button.get());
        ++heard;
    });
    button->NotifyListeners(VCtrl::CtrlEvent::eMouseLButtonDown);
    EXPECT_EQ(heard, 0);
    button->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    EXPECT_EQ(heard, 1);
    // Pins the numeric value of the event, so renumbering the enumeration fails here.
    EXPECT_EQ(VCtrl::CtrlEvent::eValueChanged, 134217728u);
    // SetValue by itself sends no event; the count stays at 1 from the explicit NotifyListeners
    // call above.
    button->SetValue(0.5f);
    EXPECT_EQ(heard, 1) << "a value set from code tells no one";
}

} // namespace
