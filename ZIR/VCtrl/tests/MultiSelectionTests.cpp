// Multi-selection: the anchor rules of each way of selecting, and the
// compact (anchor, mask) form the model keeps selections in.
#include "MultiSelection.h"

#include <gtest/gtest.h>

#include <vector>

using VCtrl::MultiSelection;

namespace {

// The vector starts with a stray -99 so that a GetSelected that appended instead of replacing
// would fail the comparison wherever this helper is used.
std::vector<int> Selected(const MultiSelection& s)
{
    std::vector<int> out{-99}; // emptied by GetSelected
    s.GetSelected(out);
    return out;
}

TEST(MultiSelection, EachWayOfSelectingKeepsTheAnchorByItsRule)
{
    enum Op
    {
        Toggle,
        Contiguous,
        Only,
        Clear
    };
    // One operation and the whole state expected right after it. Steps of a script build on one
    // selection; index is ignored for Clear, and an anchor of -1 means there is none.
    struct Step
    {
        Op op;
        int index;
        std::vector<int> selected;
        int anchor;
    };
    // In the first script, toggling 3 off removes the anchor itself, so the anchor drops to -1
    // although 5 stays selected. Toggling 7 on then takes the free anchor, and toggling 5 off
    // leaves it at 7, since 5 was selected but not the anchor.
    const std::vector<std::vector<Step>> scripts = {
        // The anchor is looked at before membership.
        {{Toggle, 3, {3}, 3}, {Toggle, 5, {3, 5}, 3}, {Toggle, 3, {5}, -1}, {Toggle, 7, {5, 7}, 7},
         {Toggle, 5, {7}, 7}},
        // A contiguous run goes from the anchor either way and keeps it.
        {{Only, 5, {5}, 5}, {Contiguous, 2, {2, 3, 4, 5}, 5}, {Contiguous, 7, {5, 6, 7}, 5}},
        {{Contiguous, 4, {4}, 4}, {Contiguous, 6, {4, 5, 6}, 4}},
        {{Toggle, 1, {1}, 1}, {Toggle, 4, {1, 4}, 1}, {Only, 9, {9}, 9}, {Clear, 0, {}, -1}},
    };
    for (size_t s = 0; s < scripts.size(); ++s)
    {
        MultiSelection selection;
        for (size_t i = 0; i < scripts[s].size(); ++i)
        {
            const Step& step = scripts[s][i];
            SCOPED_TRACE(testing::Message() << "script " << s << " step " << i);
            switch (step.op)
            {
            case Toggle: selection.SelectToggle(step.index); break;
            case Contiguous: selection.SelectContiguous(step.index); break;
            case Only: selection.Select(step.index); break;
            case Clear: selection.Clear(); break;
            }
            EXPECT_EQ(Selected(selection), step.selected);
            EXPECT_EQ(selection.GetAnchor(), step.anchor);
            EXPECT_EQ(selection.Count(), static_cast<int>(step.selected.size()));
            for (int index : step.selected) EXPECT_TRUE(selection.IsSelected(index));
        }
    }
}

TEST(MultiSelection, TheCompactFormHoldsIndicesZeroToSixtyThreeAndAnyAnchor)
{
    MultiSelection empty;
    EXPECT_TRUE(Selected(empty).empty());
    EXPECT_EQ(empty.GetAsSelection(), (MultiSelection::Compact{-1, 0ul}));

    // The anchor need not be selected.
    MultiSelection s;
    s.Select(40);
    // The mask replaces the earlier selection of 40 instead of adding to it: 0b101 sets bits 0 and
    // 2, and anchor 1 is kept although bit 1 is clear.
    s.SetSelectedItems(1, 0b101ul);
    EXPECT_EQ(Selected(s), (std::vector<int>{0, 2}));
    EXPECT_EQ(s.GetAnchor(), 1);
    EXPECT_FALSE(s.IsSelected(1));

    // Bit 63 is the highest index the mask can carry, which needs a 64-bit unsigned long.
    const unsigned long top = 1ul << 63;
    const MultiSelection fromPair(MultiSelection::Compact{63, top | 1ul});
    EXPECT_EQ(Selected(fromPair), (std::vector<int>{0, 63}));
    EXPECT_EQ(fromPair.GetAnchor(), 63);
    const MultiSelection copy(fromPair);
    EXPECT_EQ(copy.GetAsSelection(), (MultiSelection::Compact{63, top | 1ul}));

    // Indices outside the mask stay selected but do not travel in it.
    MultiSelection wide;
    // With no anchor yet, this selects just 62 and anchors there. The next call runs from 62 to
    // 65, which makes four indices, of which 62 and 63 fit the mask.
    wide.SelectContiguous(62);
    wide.SelectContiguous(65);
    EXPECT_EQ(wide.Count(), 4);
    EXPECT_EQ(wide.GetSelectedItems(), (1ul << 62) | top);

    EXPECT_EQ(MultiSelection::SelectionWithAnchor(5), (MultiSelection::Compact{5, 1ul << 5}));
    EXPECT_EQ(MultiSelection::SelectionWithAnchor(64), (MultiSelection::Compact{64, 0ul})) << "no bit past 63";
    EXPECT_EQ(MultiSelection::SelectionWithAnchor(-1), (MultiSelection::Compact{-1, 0ul}));
}

} // namespace
