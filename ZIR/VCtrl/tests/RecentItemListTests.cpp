// The recent-items list: newest first, no duplicates, N at most, stored under
// a key prefix followed by the slot number, through the real preference store;
// strings and colours.
#include "RecentItemList.h"
#include "VRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using VFoundation::SString;
using VFoundation::VRegistry;

namespace {

using Recent = VCtrl::RecentItemList<SString, 5>;
using Items = std::vector<std::string>;

// Reads the list only through its public count and getter, so a comparison covers the order and
// the length at once.
Items Listed(const Recent& list)
{
    Items items;
    for (int i = 0; i < list.GetNumberOfItems(); ++i) items.push_back(list.GetItem(i).StdString());
    return items;
}

// A domain of its own per test.
SString Domain()
{
    // Built from the running test's name, so call it only inside a test body: outside one
    // current_test_info() is null. Two calls in one test give the same domain, which lets a second
    // store object find what the first one wrote.
    return SString(("com.Vendrasil.RecentTest." +
                    std::string(testing::UnitTest::GetInstance()->current_test_info()->name()))
                       .c_str());
}

TEST(RecentItems, AddingPutsTheItemInFrontOnceAndAFullListDropsItsOldest)
{
    struct Case
    {
        Items start;
        const char* added;
        Items after;
    };
    // Moving an item up costs no other item its place: D leaves slot 2 of a full list for slot 0
    // and B stays last. G is new, so the same full list loses B.
    const Case cases[] = {
        {{}, "A", {"A"}},
        {{"F", "E", "D", "C", "B"}, "D", {"D", "F", "E", "C", "B"}},
        {{"F", "E", "D", "C", "B"}, "G", {"G", "F", "E", "D", "C"}},
        {{"F", "E"}, "F", {"F", "E"}},
        {{"F", "E"}, "E", {"E", "F"}},
        // The empty text is no item: it would stand in the list and hide the last one.
        {{"F", "E"}, "", {"F", "E"}},
        {{}, "", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.start) + " + " + c.added);
        Recent list;
        // Each add goes to the front, so the wanted list is fed from its back: for F, E the calls
        // add E, then F.
        for (auto it = c.start.rbegin(); it != c.start.rend(); ++it) list.AddItemToList(SString(it->c_str()));
        ASSERT_EQ(Listed(list), c.start);
        list.AddItemToList(SString(c.added));
        EXPECT_EQ(Listed(list), c.after);
    }
    Recent list;
    for (const char* item : {"A", "B", "C", "D", "E", "F"}) list.AddItemToList(SString(item));
    EXPECT_EQ(Listed(list), (Items{"F", "E", "D", "C", "B"}));
    // Five items fill indexes 0 to 4, so 5 is one past the end. An index out of range gives an
    // empty item, not a failure.
    EXPECT_TRUE(list.GetItem(5).IsEmpty());
    EXPECT_TRUE(list.GetItem(-1).IsEmpty());
}

TEST(RecentItems, LoadingAddsFromTheHighestSlotDownSoTheNewerCopyOfADuplicateWins)
{
    struct Case
    {
        Items stored; // slots 0 to 4
        Items listed;
    };
    // First case: slots 4 and 3 are skipped as empty, slot 2 adds A, slot 1 puts B before it, and
    // slot 0 moves A back to the front, leaving A, B. Loading upwards would turn the second case
    // into E to A.
    const Case cases[] = {
        {{"A", "B", "A", "", ""}, {"A", "B"}},
        {{"A", "B", "C", "D", "E"}, {"A", "B", "C", "D", "E"}},
        {{"", "", "", "", ""}, {}},
        // A gap (an edited store) loses nothing and lists no empty item.
        {{"A", "", "B", "", "C"}, {"A", "B", "C"}},
    };
    VRegistry store(Domain());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.stored));
        // The cases share one store, so all five slots are written each time, the empty ones too;
        // otherwise values of the previous case would be loaded again.
        for (int i = 0; i < 5; ++i)
            store.WriteStringForKey(SString(("RecentDoc" + std::to_string(i)).c_str()), SString(c.stored[i].c_str()));
        Recent list;
        // Loading replaces the contents, so this item must be gone afterwards, even when the
        // stored slots are all empty.
        list.AddItemToList(SString("stale"));
        list.LoadFromRegistry(SString("RecentDoc"), &store);
        EXPECT_EQ(Listed(list), c.listed);
    }
}

TEST(RecentItems, SavingWritesAllSlotsAndAFreshStoreReadsTheListBack)
{
    {
        // The inner block ends this store's life before the second one opens on the same domain.
        VRegistry store(Domain());
        // A value left over from a longer list. Saving two items must blank slot 4 as well, or the
        // next load would bring this path back.
        store.WriteStringForKey(SString("RecentDoc4"), SString("/old/Stale.torva"));
        Recent list;
        for (const char* item : {"/p/Older.torva", "/p/Newer.torva"}) list.AddItemToList(SString(item));
        list.SaveToRegistry(SString("RecentDoc"), &store);
        const Items expected = {"/p/Newer.torva", "/p/Older.torva", "", "", ""};
        // The fallback "?" tells a slot that was written empty from one that was never written.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(store.ReadStringForKey(SString(("RecentDoc" + std::to_string(i)).c_str()), SString("?")).StdString(),
                      expected[i])
                << i;
    }
    // The store's file, read by a new store object.
    ASSERT_FALSE(std::filesystem::is_empty(std::string(std::getenv("XDG_CONFIG_HOME")) + "/preferences"));
    VRegistry again(Domain());
    Recent read;
    read.LoadFromRegistry(SString("RecentDoc"), &again);
    EXPECT_EQ(Listed(read), (Items{"/p/Newer.torva", "/p/Older.torva"}));
}

TEST(RecentItems, ColoursAreStoredAsComponentsAndOpaqueBlackIsAColourLikeAnyOther)
{
    using VCtrl::SColour;
    VRegistry store(Domain());
    store.WriteStringForKey(SString("Col0"), SString("0, 0, 0, 255"));
    store.WriteStringForKey(SString("Col2"), SString("0, 128, 255, 255"));
    VCtrl::RecentItemList<SColour, 4> colours;
    // Col1 and Col3 were never written and add nothing. Col2 is added first and Col0 after it,
    // which puts black in front.
    colours.LoadFromRegistry(SString("Col"), &store);
    ASSERT_EQ(colours.GetNumberOfItems(), 2) << "the empty slots are no items, and black (an unused slot's value) is listed";
    EXPECT_EQ(colours.GetItem(0), SColour(0, 0, 0, 255));
    EXPECT_EQ(colours.GetItem(1), SColour(0, 128, 255, 255));
    // Already listed at index 1, so it moves to the front and the saved order is the reverse of
    // the loaded one.
    colours.AddItemToList(SColour(0, 128, 255, 255));
    colours.SaveToRegistry(SString("Col"), &store);
    const Items expected = {"0, 128, 255, 255", "0, 0, 0, 255", "", ""};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(store.ReadStringForKey(SString(("Col" + std::to_string(i)).c_str()), SString("?")).StdString(),
                  expected[i])
            << i;
    // A duplicate search that also looked at unused slots would find black there and take it for
    // already listed.
    VCtrl::RecentItemList<SColour, 4> fresh;
    fresh.AddItemToList(SColour(0, 0, 0, 255));
    EXPECT_EQ(fresh.GetNumberOfItems(), 1) << "black into an empty list";
}

TEST(RecentItems, OtherLengthsKeepTheirOwnNumberOfSlots)
{
    VCtrl::RecentItemList<SString, 2> two;
    for (const char* item : {"x", "y", "z"}) two.AddItemToList(SString(item));
    VRegistry store(Domain());
    two.SaveToRegistry(SString("Two"), &store);
    // Three adds into two slots leave z and y. The "?" read for Two2 shows that saving stops at
    // the list's own length.
    EXPECT_EQ(store.ReadStringForKey(SString("Two0"), SString("?")).StdString(), "z");
    EXPECT_EQ(store.ReadStringForKey(SString("Two1"), SString("?")).StdString(), "y");
    EXPECT_EQ(store.ReadStringForKey(SString("Two2"), SString("?")).StdString(), "?");
}

} // namespace
