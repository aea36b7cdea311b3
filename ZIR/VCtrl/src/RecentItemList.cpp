/*
 * Keeps a bounded list with the newest item first and copies it to and from numbered registry
 * keys. Adding, loading and saving all rely on the slots below m_count being the used ones.
 */
#include "RecentItemList.h"

#include "VRegistry.h"

#include <string>

namespace VCtrl {

using VFoundation::SString;

namespace {

SString KeyFor(const SString& baseKey, int index)
{
    return SString((baseKey.StdString() + std::to_string(index)).c_str());
}

} // namespace

void RecentItemList::AddItemToList(const SString& item)
{
    if (item.IsEmpty()) return;
    // The count itself marks an item not found, as no used slot has that index.
    int found = m_count;
    for (int i = 0; i < m_count; ++i)
        if (m_items[i] == item)
        {
            found = i;
            break;
        }
    // Everything before the item's old place (or the whole list) moves back one.
    const int last = found < m_count ? found : (m_count < kMaximumItems ? m_count : kMaximumItems - 1);
    // Copying from the back keeps each item from being overwritten before it moves: adding C to A,
    // B, C gives C, A, B.
    for (int i = last; i > 0; --i) m_items[i] = m_items[i - 1];
    m_items[0] = item;
    if (found == m_count && m_count < kMaximumItems) ++m_count;
}

SString RecentItemList::GetItem(int index) const
{
    return index >= 0 && index < m_count ? m_items[index] : SString();
}

void RecentItemList::LoadFromRegistry(const SString& baseKey, VFoundation::VRegistry& registry)
{
    m_count = 0;
    for (int i = 0; i < kMaximumItems; ++i)
    {
        const SString item = registry.ReadStringForKey(KeyFor(baseKey, i), SString());
        // Empty slots are skipped and later items close the gap.
        if (!item.IsEmpty()) m_items[m_count++] = item;
    }
}

void RecentItemList::SaveToRegistry(const SString& baseKey, VFoundation::VRegistry& registry) const
{
    for (int i = 0; i < kMaximumItems; ++i)
        registry.WriteStringForKey(KeyFor(baseKey, i), i < m_count ? m_items[i] : SString());
}

} // namespace VCtrl
