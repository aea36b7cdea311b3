// The stack, layout and matrix boxes: where each puts its children along
// both axes and directions, what it does when locked or squeezed, and how a
// skin sets and keeps their keys.
#include "Ctrl.h"
#include "CtrlAutoStackBox.h"
#include "CtrlLayoutBox.h"
#include "CtrlMatrix.h"
#include "SerializationNode.h"
#include "ToolRunner.h"
#include "VCtrlLibrary.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using VCtrl::Ctrl;
using VCtrl::CtrlAutoStackBox;
using VCtrl::CtrlContainer;
using VCtrl::CtrlLayoutBox;
using VCtrl::CtrlMatrix;
using VCtrl::TRect;
using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

constexpr auto kRestore = VFoundation::ISerializable::kSerializeRestore;
constexpr auto kStore = VFoundation::ISerializable::kSerializeStore;

// Each test runs between its own start and shutdown of the library; the boxes and children are
// locals of the test bodies and are released before TearDown.
class Boxes : public testing::Test
{
protected:
    void SetUp() override { VCtrl::InitializeLibrary(); }
    void TearDown() override { VCtrl::UninitializeLibrary(); }
};

// The fields stand in the order of SetSpacing's arguments, so {4, 1, 3, 5, 7} reads as 4 between
// children, then top 1, bottom 3, left 5 and right 7. An empty {} in a case means 2 everywhere,
// not 0.
struct Spacing
{
    unsigned intra = 2, top = 2, bottom = 2, left = 2, right = 2;
};

// One box, its children given by their rects before the layout; a null
// rect pointer in `children` marks an empty array entry, `hidden` hides the
// child at that index.
struct BoxCase
{
    // Shown by SCOPED_TRACE, so that a failure inside the shared loop names its case.
    const char* name;
    bool vertical, fromTop;
    Spacing spacing;
    TRect<int> box;
    std::vector<TRect<int>> children;
    // The expected rects, one for each child in the order of `children`. They are relative to the
    // box: a box at (5, 5) with margins of 2 still has its first child at (2, 2).
    std::vector<TRect<int>> placed;
    // The empty entry goes in just before the child of this index; -1 means there is none.
    int emptyAt = -1;
    int hidden = -1;
    // Left at zero width and height, it means that the box must keep the rect it was given.
    TRect<int> boxAfter = {};
};

// Builds the children while the box is locked, then lifts the lock for the
// one layout that counts.
template <class Box>
void RunCases(const std::vector<BoxCase>& cases, const std::function<void(Box&)>& configure = {})
{
    for (const BoxCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto box = Box::NewTyped();
        // The lock comes first because setting the rect or adding a child lays out at once.
        // Without it the children's starting rects would be overwritten while the box is still
        // being built, which matters most for the stack box, whose result depends on their
        // lengths.
        box->PreventChildRectsBeingUpdated(true);
        box->SetRect(c.box);
        box->SetSpacing(c.spacing.intra, c.spacing.top, c.spacing.bottom, c.spacing.left, c.spacing.right,
                        c.vertical);
        box->SetShouldLayoutFromTop(c.fromTop);
        // Runs while the box is still locked and empty, so row and column counts are in place
        // before the layout.
        if (configure) configure(*box);
        // A separate list of the children keeps their case index, which the box's own array loses
        // once an empty entry is put in.
        std::vector<VObjectRef<Ctrl>> children;
        for (size_t i = 0; i < c.children.size(); ++i)
        {
            // For emptyAt = 1 the array becomes child 0, empty entry, child 1. The entry's index
            // in the array is therefore emptyAt itself, which the removal at the end of the loop
            // relies on.
            if (static_cast<int>(i) == c.emptyAt) box->GetMutableChildCtrlArray()->AddObjectTyped(VObjectRef<Ctrl>());
            children.push_back(Ctrl::NewTyped());
            children.back()->SetRect(c.children[i]);
            if (static_cast<int>(i) == c.hidden) children.back()->SetVisible(false);
            box->AddChild(children.back().get());
        }
        for (size_t i = 0; i < children.size(); ++i) EXPECT_EQ(children[i]->GetRect(), c.children[i]) << "locked";
        // Lifting the lock lays out by itself; no further call is needed before the rects are
        // read.
        box->PreventChildRectsBeingUpdated(false);
        // Stops here if a case lists too few expected rects, since the loop below indexes `placed`
        // by child.
        ASSERT_EQ(children.size(), c.placed.size());
        for (size_t i = 0; i < children.size(); ++i) EXPECT_EQ(children[i]->GetRect(), c.placed[i]) << i;
        EXPECT_EQ(box->GetRect(), c.boxAfter.width || c.boxAfter.height ? c.boxAfter : c.box);
        if (c.emptyAt >= 0) box->GetMutableChildCtrlArray()->RemoveObjectAtIndex(c.emptyAt);
    }
}

TEST_F(Boxes, TheLayoutBoxCutsEqualSlicesAndLeavesTheRemainderAtTheFarEnd)
{
    // An odd starting size that must not survive: the layout box sets both width and height of
    // each child.
    const TRect<int> any{0, 0, 7, 9};
    const Spacing none{0, 0, 0, 0, 0};
    // The first case gives (100 - 2 - 2 - 2 * 2) / 3 = 30 per slice, with starts at 2, 34 and 66.
    // The last slice ends at 96, so the remainder of 2 lies below it on top of the margin. From
    // the right with no spacing the slices are 100 / 3 = 33 and the spare pixel is at the left, at
    // x = 0. With negative slices the second child moves back: 40 - 36 + 2 = 6.
    RunCases<CtrlLayoutBox>({
        {"vertical", true, true, {}, {0, 0, 50, 100}, {any, any, any}, {{2, 2, 46, 30}, {2, 34, 46, 30}, {2, 66, 46, 30}}},
        {"vertical from the bottom", true, false, {}, {0, 0, 50, 100}, {any, any, any},
         {{2, 68, 46, 30}, {2, 36, 46, 30}, {2, 4, 46, 30}}},
        {"one child across", false, true, {}, {5, 5, 100, 20}, {any}, {{2, 2, 96, 16}}},
        {"horizontal from the right, no spacing", false, false, none, {0, 0, 100, 10}, {any, any, any},
         {{67, 0, 33, 10}, {34, 0, 33, 10}, {1, 0, 33, 10}}},
        {"changed spacings", false, true, {4, 1, 3, 5, 7}, {0, 0, 100, 30}, {any, any},
         {{5, 1, 42, 26}, {51, 1, 42, 26}}},
        {"mixed sizes and a hidden child", true, true, none, {0, 0, 10, 90}, {{0, 0, 1, 1}, {0, 0, 80, 80}, any},
         {{0, 0, 10, 30}, {0, 30, 10, 30}, {0, 60, 10, 30}}, -1, 1},
        // The empty entry counts in n and takes no slice.
        {"an empty entry", true, true, none, {0, 0, 10, 90}, {any, any}, {{0, 0, 10, 30}, {0, 30, 10, 30}}, 1},
        // Passed on as computed: (10 - 40 - 40 - 2) / 2 high, 10 - 40 - 40 wide.
        {"margins past the box", true, true, {2, 40, 40, 40, 40}, {0, 0, 10, 10}, {any, any},
         {{40, 40, -70, -36}, {40, 6, -70, -36}}},
    });
}

TEST_F(Boxes, TheLayoutBoxLaysOutAgainOnEveryRectChangeButNotWhileLocked)
{
    auto box = CtrlLayoutBox::NewTyped();
    box->SetSpacing(0, 0, 0, 0, 0, false);
    box->SetRect(0, 0, 100, 10);
    auto a = Ctrl::NewTyped();
    auto b = Ctrl::NewTyped();
    box->AddChild(a.get());
    box->AddChild(b.get());
    // The second AddChild halves the slices: 100 / 2 = 50, so b starts at x = 50.
    EXPECT_EQ(b->GetRect(), TRect<int>(50, 0, 50, 10));
    // Moving the box to (3, 3) leaves the children's coordinates alone, as they are relative to
    // it; just the new size counts, 60 / 2 = 30.
    box->SetRect(TRect<int>(3, 3, 60, 20));
    EXPECT_EQ(b->GetRect(), TRect<int>(30, 0, 30, 20));
    box->PreventChildRectsBeingUpdated(true);
    // An unlocked box would now give b a slice of 100 at x = 100.
    box->SetWidth(200);
    EXPECT_EQ(b->GetRect(), TRect<int>(30, 0, 30, 20));
}

TEST_F(Boxes, TheStackBoxKeepsEachChildsLengthAndSizesItselfToTheStack)
{
    const Spacing none{0, 0, 0, 0, 0};
    // The box's own length along the stack is ignored and replaced. In the first case 2 + 10 + 2 +
    // 20 + 2 = 36 takes the place of 10, while the width across is 50 - 2 - 2 = 46 for each child.
    // From the bottom the first child starts at 36 - 2 - 10 = 24 and the second at 24 - 2 - 20 =
    // 2. A hidden child still counts: 2 + 8 + 2 = 12. With an empty entry the second child stays
    // at 2 + 8 + 2 = 12, so the extra gap falls after the last child.
    RunCases<CtrlAutoStackBox>({
        {"vertical", true, true, {}, {4, 5, 50, 10}, {{9, 9, 7, 10}, {0, 0, 1, 20}},
         {{2, 2, 46, 10}, {2, 14, 46, 20}}, -1, -1, {4, 5, 50, 36}},
        {"vertical from the bottom", true, false, {}, {4, 5, 50, 10}, {{9, 9, 7, 10}, {0, 0, 1, 20}},
         {{2, 24, 46, 10}, {2, 2, 46, 20}}, -1, -1, {4, 5, 50, 36}},
        {"horizontal, changed spacings", false, true, {3, 1, 2, 4, 5}, {0, 0, 10, 30}, {{0, 0, 10, 1}, {0, 0, 20, 1}},
         {{4, 1, 10, 27}, {17, 1, 20, 27}}, -1, -1, {0, 0, 42, 30}},
        {"horizontal from the right", false, false, none, {0, 0, 10, 30}, {{0, 0, 10, 1}, {0, 0, 20, 1}, {0, 0, 5, 1}},
         {{25, 0, 10, 30}, {5, 0, 20, 30}, {0, 0, 5, 30}}, -1, -1, {0, 0, 35, 30}},
        {"one hidden child", true, true, {}, {0, 0, 20, 0}, {{0, 0, 5, 8}}, {{2, 2, 16, 8}}, -1, 0, {0, 0, 20, 12}},
        // The empty entry adds a gap to the total and no length.
        {"an empty entry", true, true, {}, {0, 0, 20, 0}, {{0, 0, 5, 8}, {0, 0, 5, 8}}, {{2, 2, 16, 8}, {2, 12, 16, 8}},
         1, -1, {0, 0, 20, 24}},
        {"margins past the box", false, true, {0, 20, 20, 0, 0}, {0, 0, 0, 10}, {{0, 0, 4, 4}}, {{0, 20, 4, -30}}, -1,
         -1, {0, 0, 4, 10}},
    });
}

TEST_F(Boxes, TheMatrixFillsRowsInReadingOrderAndRunsOnBelowItsRows)
{
    const TRect<int> any{0, 0, 3, 3};
    const auto twoByTwo = [](CtrlMatrix& m) { m.SetNumberOfRowsAndColumns(2, 2); };
    // A cell is (100 - 2 - 2 - 2) / 2 = 47 wide and high, so the second column and row start at 2
    // + 47 + 2 = 51. The fifth child opens a third row outside the box, at y = 100, or at y = -47
    // when rows are counted from the bottom. Within a row the order stays left to right in both
    // directions. An empty entry takes no cell: the child after it still lands in the second one.
    RunCases<CtrlMatrix>({{"from the top", true, true, {}, {0, 0, 100, 100}, {any, any, any, any, any},
                           {{2, 2, 47, 47}, {51, 2, 47, 47}, {2, 51, 47, 47}, {51, 51, 47, 47}, {2, 100, 47, 47}}},
                          {"from the bottom", true, false, {}, {0, 0, 100, 100}, {any, any, any, any, any},
                           {{2, 51, 47, 47}, {51, 51, 47, 47}, {2, 2, 47, 47}, {51, 2, 47, 47}, {2, -47, 47, 47}}},
                          {"changed spacings, an empty entry", true, true, {0, 0, 0, 0, 0}, {0, 0, 10, 10},
                           {any, any}, {{0, 0, 5, 5}, {5, 0, 5, 5}}, 1},
                          {"margins past the box", true, true, {2, 30, 30, 30, 30}, {0, 0, 10, 10}, {any},
                           {{30, 30, -26, -26}}}},
                         twoByTwo);
    const auto threeColumns = [](CtrlMatrix& m) {
        m.SetNumberOfRows(1);
        m.SetNumberOfColumns(3);
    };
    // Columns are (32 - 2 * 1) / 3 = 10 wide. The fourth child wraps to a second row at y = 8 + 1
    // = 9, although just one row is set.
    RunCases<CtrlMatrix>({{"one row of three", false, true, {1, 0, 0, 0, 0}, {0, 0, 32, 8}, {any, any, any, any},
                           {{0, 0, 10, 8}, {11, 0, 10, 8}, {22, 0, 10, 8}, {0, 9, 10, 8}}}},
                         threeColumns);
    // With zero columns there is no cell width to compute, and the child keeps the rect it came
    // with.
    const auto noColumns = [](CtrlMatrix& m) { m.SetNumberOfColumns(0); };
    RunCases<CtrlMatrix>({{"no columns", true, true, {}, {0, 0, 50, 50}, {any}, {any}}}, noColumns);
}

TEST_F(Boxes, ASkinSetsEveryKeyAndAStoreKeepsThemDroppingTheDefaults)
{
    const std::string path = TestTools::TempPath("Boxes.xml");
    // The three boxes cover different paths: the matrix has a non-default value for each key, the
    // layout box is locked, and the stack box sets a single spacing and leaves the others at their
    // defaults.
    TestTools::WriteText(path,
                         "<root><CtrlPanel name=\"P\" rect=\"0, 0, 300, 300\">"
                         "<CtrlMatrix name=\"m\" rect=\"0, 0, 100, 100\" optIsVertical=\"false\" "
                         "optLayoutFromTop=\"false\" intIntraSpacing=\"1\" intTopSpacing=\"3\" intBottomSpacing=\"5\" "
                         "intLeftSpacing=\"7\" intRightSpacing=\"9\" intNumberOfRows=\"2\" intNumberOfCols=\"3\">"
                         "<Ctrl name=\"a\" rect=\"0, 0, 1, 1\"/><Ctrl name=\"b\" rect=\"0, 0, 1, 1\"/></CtrlMatrix>"
                         "<CtrlLayoutBox name=\"l\" rect=\"0, 0, 100, 50\" optIsVertical=\"false\" "
                         "optChildPositionsAreLocked=\"true\"><Ctrl name=\"c\" rect=\"1, 2, 3, 4\"/></CtrlLayoutBox>"
                         "<CtrlAutoStackBox name=\"s\" rect=\"0, 0, 40, 0\" intTopSpacing=\"0\">"
                         "<Ctrl name=\"d\" rect=\"0, 0, 1, 10\"/></CtrlAutoStackBox>"
                         "</CtrlPanel></root>");
    VObjectRef<VCtrl::CtrlPanel> panel = VCtrl::CtrlPanel::NewTyped();
    ASSERT_TRUE(panel->InitializeSkinFromXMLDefinitionFileNamed(SString(path), false, false, false, false));
    auto* m = dynamic_cast<CtrlMatrix*>(panel->GetChildWithName(SString("m"), true));
    auto* l = dynamic_cast<CtrlLayoutBox*>(panel->GetChildWithName(SString("l"), true));
    auto* s = dynamic_cast<CtrlAutoStackBox*>(panel->GetChildWithName(SString("s"), true));
    // The pointers are used without further checks below, so a box that is missing or of the wrong
    // class ends the test here.
    ASSERT_TRUE(m && l && s);
    // Cells (100 - 7 - 9 - 2) / 3 wide and (100 - 3 - 5 - 1) / 2 high, the first row at the bottom.
    EXPECT_EQ(panel->GetChildWithName(SString("a"), true)->GetRect(), TRect<int>(7, 50, 27, 45));
    // One cell and one gap further along the row: 7 + 27 + 1 = 35.
    EXPECT_EQ(panel->GetChildWithName(SString("b"), true)->GetRect(), TRect<int>(35, 50, 27, 45));
    EXPECT_EQ(panel->GetChildWithName(SString("c"), true)->GetRect(), TRect<int>(1, 2, 3, 4)) << "locked";
    // With just the top spacing set to 0, the other margins remain 2: x = 2 and a width of 40 - 2
    // - 2 = 36. The box's height becomes 0 + 10 + 2 = 12.
    EXPECT_EQ(panel->GetChildWithName(SString("d"), true)->GetRect(), TRect<int>(2, 0, 36, 10));
    EXPECT_EQ(s->GetRect().height, 12);

    // Stored and read into fresh boxes of the same class, every key survives.
    const auto roundTrip = [](CtrlContainer& box, VObjectRef<CtrlContainer> fresh) {
        SerializationNode out(SString("Box"), SString("x"));
        box.Serialize(out, kStore);
        // Dropping the defaults before the restore means the fresh box has to supply those values
        // itself; a default that differed between storing and constructing would show up in the
        // comparisons below.
        out.RemoveDefaultAttributes(false);
        fresh->Serialize(out, kRestore);
        EXPECT_EQ(fresh->IsVertical(), box.IsVertical());
        EXPECT_EQ(fresh->ShouldLayoutFromTop(), box.ShouldLayoutFromTop());
        EXPECT_EQ(fresh->GetIntraSpacing(), box.GetIntraSpacing());
        EXPECT_EQ(fresh->GetTopSpacing(), box.GetTopSpacing());
        EXPECT_EQ(fresh->GetBottomSpacing(), box.GetBottomSpacing());
        EXPECT_EQ(fresh->GetLeftSpacing(), box.GetLeftSpacing());
        EXPECT_EQ(fresh->GetRightSpacing(), box.GetRightSpacing());
        EXPECT_EQ(fresh->AreChildPositionsLocked(), box.AreChildPositionsLocked());
        // Handed back so that a caller can also check which keys were left out.
        return out;
    };
    // Kept in a variable because the row and column counts belong to CtrlMatrix and cannot be
    // compared inside the lambda, which sees a CtrlContainer.
    auto freshMatrix = CtrlMatrix::NewTyped();
    roundTrip(*m, freshMatrix);
    EXPECT_EQ(freshMatrix->GetNumberOfRows(), 2u);
    EXPECT_EQ(freshMatrix->GetNumberOfColumns(), 3u);
    roundTrip(*l, CtrlLayoutBox::NewTyped());
    roundTrip(*s, CtrlAutoStackBox::NewTyped());

    // One row and one column are the defaults, so both keys have to vanish from the node.
    m->SetNumberOfRowsAndColumns(1, 1);
    const SerializationNode out = roundTrip(*m, CtrlMatrix::NewTyped());
    EXPECT_FALSE(out.HasAttributeNamed(SString("intNumberOfRows")));
    EXPECT_FALSE(out.HasAttributeNamed(SString("intNumberOfCols")));
}

} // namespace
