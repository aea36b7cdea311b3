#pragma once
// The N most recently used items, newest first and without duplicates, kept
// in the preference store as a key prefix followed by the slot number. The
// recent presets are RecentItemList<SString, 5> under "RecentDoc". Editor
// thread; nothing here locks.

#include "SColour.h"
#include "SString.h"
#include "VRegistry.h"

#include <array>
#include <string>

namespace VCtrl {

// How an item type reads and writes itself in the store, its value for an
// unused slot, and whether a value is no item at all.
template <class T>
struct RecentItemListType;

template <>
struct RecentItemListType<VFoundation::SString>
{
    static VFoundation::SString ListTypeToString(const VFoundation::SString& item) { return item; }
    static VFoundation::SString StringToListType(const VFoundation::SString& text) { return text; }
    static void GetDefaultValueForListType(VFoundation::SString& out) { out = VFoundation::SString(); }
    static bool IsNoItem(const VFoundation::SString& item) { return item.IsEmpty(); }
};

// Colours as "r, g, b, a"; an unused slot reads opaque black, which is
// still a colour a musician can pick.
template <>
struct RecentItemListType<SColour>
{
    static VFoundation::SString ListTypeToString(const SColour& item) { return item.GetAsString(true); }
    static SColour StringToListType(const VFoundation::SString& text) { return SColour(text); }
    static void GetDefaultValueForListType(SColour& out) { out = SColour(); }
    static bool IsNoItem(const SColour&) { return false; }
};

template <class T, int N>
class RecentItemList
{
    static_assert(N > 0, "a recent list holds at least one item");
    using Type = RecentItemListType<T>;

public:
    static constexpr int kMaximumItems = N;

    RecentItemList() { Clear(); }

    // Puts the item in front. An item already in a slot moves there; a new
    // one pushes the others back, the oldest of a full list dropping out. The
    // empty value is never listed: it would stand in the list as an item and
    // hide the last real one.
    void AddItemToList(const T& item)
    {
        if (Type::IsNoItem(item)) return;
        // Only held items count: an unused slot's value (a colour list's
        // black) would otherwise swallow the item without listing it.
        int found = N;
        for (int i = 0; i < m_count; ++i)
            if (m_items[i] == item)
            {
                found = i;
                break;
            }
        int last = found;
        if (found == N)
        {
            if (m_count < N) ++m_count;
            last = m_count - 1;
        }
        for (int i = last; i > 0; --i) m_items[i] = m_items[i - 1];
        m_items[0] = item;
    }

    int GetNumberOfItems() const { return m_count; }
    // The empty value outside 0 .. count - 1.
    T GetItem(int index) const
    {
        if (index >= 0 && index < m_count) return m_items[index];
        T empty;
        Type::GetDefaultValueForListType(empty);
        return empty;
    }
    void Clear()
    {
        for (T& item : m_items) Type::GetDefaultValueForListType(item);
        m_count = 0;
    }

    // Replaces the list by the stored one. Adding from the highest slot down
    // brings the stored order back, and a value stored twice keeps its newer
    // place. An empty text is an unused slot, never an item.
    void LoadFromRegistry(const VFoundation::SString& prefix, VFoundation::VRegistry* registry)
    {
        if (!registry) return;
        std::array<VFoundation::SString, N> read;
        for (int i = 0; i < N; ++i) read[i] = registry->ReadStringForKey(KeyFor(prefix, i), VFoundation::SString());
        Clear();
        for (int i = N - 1; i >= 0; --i)
            if (!read[i].IsEmpty()) AddItemToList(Type::StringToListType(read[i]));
    }
    void LoadFromRegistry(const VFoundation::SString& prefix, VFoundation::VRegistry& registry)
    {
        LoadFromRegistry(prefix, &registry);
    }

    // Every slot, the unused ones as the empty text, so a shorter list
    // leaves no stale entries behind and a new list reads no phantom items.
    void SaveToRegistry(const VFoundation::SString& prefix, VFoundation::VRegistry* registry) const
    {
        if (!registry) return;
        for (int i = 0; i < N; ++i)
            registry->WriteStringForKey(KeyFor(prefix, i),
                                        i < m_count ? Type::ListTypeToString(m_items[i]) : VFoundation::SString());
    }
    void SaveToRegistry(const VFoundation::SString& prefix, VFoundation::VRegistry& registry) const
    {
        SaveToRegistry(prefix, &registry);
    }

private:
    static VFoundation::SString KeyFor(const VFoundation::SString& prefix, int slot)
    {
        return VFoundation::SString((prefix.StdString() + std::to_string(slot)).c_str());
    }

    std::array<T, N> m_items;
    int m_count = 0;
};

} // namespace VCtrl
