#pragma once
// The most recently used items (preset paths), most recent first, at most
// five; kept in the preference store as the base key followed by the item's
// place (0 to 4). Editor thread.

#include "SString.h"

#include <array>

namespace VFoundation {
class VRegistry;
}

namespace VCtrl {

class RecentItemList
{
public:
    static constexpr int kMaximumItems = 5;

    // Puts the item in front; an item already listed moves there, and the
    // oldest beyond five goes. Empty items are not listed.
    void AddItemToList(const VFoundation::SString& item);
    int GetNumberOfItems() const { return m_count; }
    // The empty string outside 0 .. count - 1.
    VFoundation::SString GetItem(int index) const;
    void Clear() { m_count = 0; }

    // Replaces the list by the stored items, skipping empty ones.
    void LoadFromRegistry(const VFoundation::SString& baseKey, VFoundation::VRegistry& registry);
    // Writes all five places, the unused ones empty, so a shorter list
    // leaves no stale entries behind.
    void SaveToRegistry(const VFoundation::SString& baseKey, VFoundation::VRegistry& registry) const;

private:
    std::array<VFoundation::SString, kMaximumItems> m_items;
    int m_count = 0;
};

} // namespace VCtrl
