// The recent-items list: most recent first, no duplicates, five at most, kept
// in the preference store under the base key and the place.
#include "RecentItemList.h"
#include "VRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using VCtrl::RecentItemList;
using VFoundation::SString;

namespace {

std::vector<std::string> Items(const RecentItemList& list)
{
    std::vector<std::string> items;
    for (int i = 0; i < list.GetNumberOfItems(); ++i) items.push_back(list.GetItem(i).StdString());
    return items;
}

TEST(RecentItems, NewItemsGoFirstAListedOneMovesThereAndTheSixthDropsTheOldest)
{
    RecentItemList list;
    for (const char* item : {"a", "b", "c"}) list.AddItemToList(SString(item));
    EXPECT_EQ(Items(list), (std::vector<std::string>{"c", "b", "a"}));
    list.AddItemToList(SString("a"));
    EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "c", "b"}));
    for (const char* item : {"d", "e", "f"}) list.AddItemToList(SString(item));
    EXPECT_EQ(Items(list), (std::vector<std::string>{"f", "e", "d", "a", "c"}));
    list.AddItemToList(SString("c"));
    EXPECT_EQ(Items(list), (std::vector<std::string>{"c", "f", "e", "d", "a"}));
    list.AddItemToList(SString());
    EXPECT_EQ(list.GetNumberOfItems(), 5);
    EXPECT_TRUE(list.GetItem(5).IsEmpty());
}

TEST(RecentItems, LiveUnderTheBaseKeyFollowedByTheirPlace)
{
    VFoundation::VRegistry store(SString("com.Vendrasil.RecentTest"));
    RecentItemList list;
    for (const char* item : {"x", "y"}) list.AddItemToList(SString(item));
    list.SaveToRegistry(SString("RecentDoc"), store);
    EXPECT_EQ(store.ReadStringForKey(SString("RecentDoc0"), SString("?")).StdString(), "y");
    EXPECT_EQ(store.ReadStringForKey(SString("RecentDoc1"), SString("?")).StdString(), "x");
    EXPECT_EQ(store.ReadStringForKey(SString("RecentDoc4"), SString("?")).StdString(), "");
    RecentItemList read;
    read.AddItemToList(SString("stale"));
    read.LoadFromRegistry(SString("RecentDoc"), store);
    EXPECT_EQ(Items(read), (std::vector<std::string>{"y", "x"}));
}

} // namespace
