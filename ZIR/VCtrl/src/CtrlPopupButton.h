#pragma once
// A button that shows the title of one chosen item of its list and offers
// the others in a menu. Headless: the titles and the chosen index. Editor
// thread.

#include "Ctrl.h"

#include <vector>

namespace VCtrl {

class CtrlPopupButton : public Ctrl
{
public:
    V_DECLARE_CLASS(CtrlPopupButton)
    // The look of the class, registered for it at start-up: a new style each call.
    static VObjectRef<CtrlStyle> GetClassStyle();

    explicit CtrlPopupButton(VClass* cls = nullptr) : Ctrl(cls ? cls : TheClass()) {}

    void AddItem(const VFoundation::SString& title) { m_items.push_back(title); }
    // Leaves nothing selected.
    void RemoveAllItems();
    size_t GetItemCount() const { return m_items.size(); }
    const VFoundation::SString& GetItemTitle(size_t index) const { return m_items.at(index); }
    // The first item of that title, compared byte for byte; false, with the
    // selection unchanged, when none has it.
    bool SetSelectionToItemWithTitle(const VFoundation::SString& title);
    // Empty when nothing is selected.
    VFoundation::SString GetTitleOfSelectedItem() const;
    // The selected index, -1 when nothing is selected.
    int IntValue() const { return m_selected; }
    // An index outside the list selects nothing.
    // The base's float value stays reachable beside this one.
    using Ctrl::SetValue;
    void SetValue(int index);

private:
    std::vector<VFoundation::SString> m_items;
    int m_selected = -1;
};

} // namespace VCtrl
