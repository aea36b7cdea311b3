#pragma once
// The selected indices of a list-like control, in ascending order, with the
// anchor from which a shift-extension starts (-1 for none). The compact form
// (anchor, 64-bit mask) is how the model keeps pad and layer selections; it
// holds indices 0 to 63 only. Editor thread.

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace VCtrl {

class MultiSelection
{
public:
    using Compact = std::pair<int, unsigned long>;

    MultiSelection() = default;
    explicit MultiSelection(const Compact& compact);
    MultiSelection(const MultiSelection&) = default;
    MultiSelection& operator=(const MultiSelection&) = default;

    void Clear();
    // Exactly that index, which becomes the anchor.
    void Select(int index);
    // The anchor first (the index drops it when it is the anchor, takes it
    // when there is none), then the index flips in or out.
    void SelectToggle(int index);
    // Every index from the anchor to this one; without an anchor this one
    // becomes it. The anchor stays.
    void SelectContiguous(int index);

    int Count() const { return static_cast<int>(m_selected.size()); }
    bool IsSelected(int index) const { return m_selected.count(index) != 0; }
    void GetSelected(std::vector<int>& out) const;
    int GetAnchor() const { return m_anchor; }
    // Bit i for each selected index i in 0 .. 63.
    unsigned long GetSelectedItems() const;
    // The indices of the set bits, then the anchor, which need not be one of them.
    void SetSelectedItems(int anchor, unsigned long mask);
    Compact GetAsSelection() const { return {m_anchor, GetSelectedItems()}; }
    static Compact SelectionWithAnchor(int index);

private:
    std::set<int> m_selected;
    int m_anchor = -1;
};

} // namespace VCtrl
