// The value-holding controls: made by class name from a skin, the popup
// button's list and selection, and the progress bar's range.
#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlPopupButton.h"
#include "CtrlProgressBar.h"
#include "CtrlTextBox.h"
#include "ToolRunner.h"
#include "VCtrlLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using VCtrl::CtrlPanel;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// Loads a small skin from a temporary file, finds each child by its name attribute and compares
// class objects, so a child of the right name but another class fails.
TEST(ControlValues, SkinsMakeEachControlByItsClassName)
{
    VCtrl::InitializeLibrary();
    const std::string path = TestTools::TempPath("Controls.xml");
    TestTools::WriteText(path, "<root><CtrlPanel name=\"P\">"
                               "<CtrlButtonGroup name=\"g\"/><CtrlPopupButton name=\"p\"/><CtrlTextBox name=\"t\"/>"
                               "<CtrlButton name=\"b\"/><CtrlProgressBar name=\"r\"/>"
                               "</CtrlPanel></root>");
    VObjectRef<CtrlPanel> panel = CtrlPanel::NewTyped();
    // ASSERT rather than EXPECT: the checks below call through the child pointers, so a failed
    // load has to end the test here.
    ASSERT_TRUE(panel->InitializeSkinFromXMLDefinitionFileNamed(SString(path), false, false, false, false));
    EXPECT_EQ(panel->GetChildWithName(SString("g"), true)->Class(), VCtrl::CtrlButtonGroup::TheClass());
    EXPECT_EQ(panel->GetChildWithName(SString("p"), true)->Class(), VCtrl::CtrlPopupButton::TheClass());
    EXPECT_EQ(panel->GetChildWithName(SString("t"), true)->Class(), VCtrl::CtrlTextBox::TheClass());
    EXPECT_EQ(panel->GetChildWithName(SString("b"), true)->Class(), VCtrl::CtrlButton::TheClass());
    EXPECT_EQ(panel->GetChildWithName(SString("r"), true)->Class(), VCtrl::CtrlProgressBar::TheClass());
    VCtrl::UninitializeLibrary();
}

// One popup goes through the whole sequence, so each check starts from the selection the step
// before left behind.
TEST(ControlValues, APopupButtonSelectsByTitleOrIndexAndReadsMinusOneForNone)
{
    VCtrl::CtrlPopupButton popup;
    EXPECT_EQ(popup.IntValue(), -1);
    EXPECT_EQ(popup.GetTitleOfSelectedItem().StdString(), "No item");
    // The repeated title sits at indexes 0 and 2. That lets the checks tell a first match from a
    // last one, and makes 2 the last valid index.
    for (const char* title : {"Master", "Sub output 3", "Master"}) popup.AddItem(SString(title));
    EXPECT_EQ(popup.IntValue(), 0) << "the first item added is selected";
    // Moves the selection to 1 first, so the 0 read after the next call comes from the title
    // search and not from the initial selection.
    EXPECT_TRUE(popup.SetSelectionToItemWithTitle(SString("Sub output 3")));
    EXPECT_TRUE(popup.SetSelectionToItemWithTitle(SString("Master")));
    EXPECT_EQ(popup.IntValue(), 0) << "the first of that title";
    EXPECT_FALSE(popup.SetSelectionToItemWithTitle(SString("sub output 3"))) << "byte for byte";
    EXPECT_EQ(popup.IntValue(), -1) << "a missing title selects nothing";
    EXPECT_EQ(popup.GetTitleOfSelectedItem().StdString(), "No item");
    // Three items give indexes 0 to 2, so 3 is one too many and is held at 2.
    popup.SetValue(3);
    EXPECT_EQ(popup.IntValue(), 2) << "past the end: the last";
    // Unlike a value past the end, a negative one is not clamped. "No selection" can therefore
    // read as -7 as well as -1, and a caller has to test for below zero.
    popup.SetValue(-7);
    EXPECT_EQ(popup.IntValue(), -7) << "a negative index is kept";
    EXPECT_EQ(popup.GetTitleOfSelectedItem().StdString(), "No item");
    popup.RemoveAllItems();
    EXPECT_EQ(popup.GetItemCount(), 0u);
    popup.SetValue(1);
    EXPECT_EQ(popup.IntValue(), -1) << "nothing to select";
}

TEST(ControlValues, AProgressBarHoldsZeroToOne)
{
    VCtrl::CtrlProgressBar bar;
    // NaN compares false with every number, so a clamp made of plain comparisons could let it
    // through. The bar has to turn it into 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The held values 0.25, 1 and 0 are exact in binary, which is why the check below can use
    // plain equality.
    const std::pair<float, float> cases[] = {{0.25f, 0.25f}, {1.5f, 1.0f}, {-0.1f, 0.0f}, {nan, 0.0f}};
    for (const auto& [given, held] : cases)
    {
        bar.SetValue(given);
        EXPECT_EQ(bar.GetValue(), held) << given;
    }
}

} // namespace
