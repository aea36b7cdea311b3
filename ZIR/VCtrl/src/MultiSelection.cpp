/*
 * Keeps the selected indices in an ordered set beside a separate anchor, and converts both to and
 * from an anchor with a 64-bit mask. The click operations change the set and the anchor together,
 * while the mask conversions drop indices outside 0 to 63. The anchor need not be selected.
 */
#include "MultiSelection.h"

#include <algorithm>

namespace VCtrl {

namespace {

constexpr int kMaskBits = 64;
static_assert(sizeof(unsigned long) * 8 == kMaskBits, "the compact form is a 64-bit mask");

unsigned long Bit(int index)
{
    // The index must be 0 to 63, since a shift by 64 or more is undefined; the callers test the
    // range first.
    return 1ul << static_cast<unsigned>(index);
}

} // namespace

MultiSelection::MultiSelection(const Compact& compact)
{
    SetSelectedItems(compact.first, compact.second);
}

void MultiSelection::Clear()
{
    m_selected.clear();
    m_anchor = -1;
}

void MultiSelection::Select(int index)
{
    m_selected.clear();
    m_selected.insert(index);
    m_anchor = index;
}

void MultiSelection::SelectToggle(int index)
{
    if (index == m_anchor)
        m_anchor = -1;
    else if (m_anchor == -1)
        m_anchor = index;
    if (!m_selected.erase(index)) m_selected.insert(index);
}

void MultiSelection::SelectContiguous(int index)
{
    if (m_anchor == -1) m_anchor = index;
    // Clearing first lets a range shrink or turn round: with anchor 5, index 2 selects 2 to 5,
    // then index 7 selects 5 to 7.
    m_selected.clear();
    for (int i = std::min(m_anchor, index); i <= std::max(m_anchor, index); ++i) m_selected.insert(i);
}

void MultiSelection::GetSelected(std::vector<int>& out) const
{
    out.assign(m_selected.begin(), m_selected.end());
}

unsigned long MultiSelection::GetSelectedItems() const
{
    unsigned long mask = 0;
    for (const int index : m_selected)
        if (index >= 0 && index < kMaskBits) mask |= Bit(index);
    return mask;
}

void MultiSelection::SetSelectedItems(int anchor, unsigned long mask)
{
    m_selected.clear();
    for (int i = 0; i < kMaskBits; ++i)
        if (mask & Bit(i)) m_selected.insert(i);
    m_anchor = anchor;
}

MultiSelection::Compact MultiSelection::SelectionWithAnchor(int index)
{
    return {index, index >= 0 && index < kMaskBits ? Bit(index) : 0ul};
}

} // namespace VCtrl
