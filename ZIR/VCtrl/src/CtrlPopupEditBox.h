#pragma once
// The edit box the toolkit lays over the control tree while text is typed:
// it makes one of our text fields (a password box when asked) in its root's
// host view, shows, moves and hides it, and is the sender of its events.

#include "Ctrl.h"

namespace VCtrl {

class CtrlPopupEditBox : public Ctrl
{
public:
    V_DECLARE_CLASS(CtrlPopupEditBox)
    explicit CtrlPopupEditBox(VClass* cls = nullptr);
    ~CtrlPopupEditBox() override;

    // Answers whether the field was made. It starts hidden.
    bool CreatePlatformEditBox(const TRect<int>& rect, CtrlRoot* root, bool password);
    // Places, styles and shows the field with the text, editing, all selected.
    void ShowEditBox(const TRect<int>& rect, const CtrlStyle* style, const VFoundation::SString& text,
                     ICtrlListener* listener);
    // The same over GetMinSizeRect(rect), ending on losing the keyboard as
    // the flag says (true commits).
    void ShowEditBox(const TRect<int>& rect, const VFoundation::SString& text, const CtrlStyle* style,
                     ICtrlListener* listener, bool sendOnFocusLost);
    void HideEditBox();
    // Answers the field's hidden flag, as the host layer does: true while the
    // field is hidden, despite the name.
    bool IsEditBoxVisible() const;
    void SetEditBoxRect(const TRect<int>& rect);
    const TRect<int>& GetEditBoxRect() const { return m_editRect; }
    // Losing focus ends the edit with the value-changed event, not focus lost.
    bool DoesSendValueChangeMessageWhenFocusLost() const { return m_valueChangeOnFocusLost; }
    void SetSendValueChangeMessageWhenFocusLost(bool send) { m_valueChangeOnFocusLost = send; }
    void ShouldSendValueChangeMessageWhenFocusLost(bool send) { m_valueChangeOnFocusLost = send; }
    // At least 14 high, centred on a lower rectangle, and never left of 0.
    TRect<int> GetMinSizeRect(const TRect<int>& rect) const;
    // A press in the root: one in the shown field goes to the field (true);
    // one elsewhere ends the open edit first, committing or cancelling by
    // the flag, so no control sees the press while typed text is pending.
    bool TakePress(const TPoint<int>& point, int modifiers);
    CtrlRoot* GetEditRoot() const { return m_editRoot; }
    bool IsPassword() const { return m_password; }
    // The host layer's field, or null.
    void* GetPlatformField() const { return m_field; }

private:
    void DestroyField();

    CtrlRoot* m_editRoot = nullptr; // not retained: the root owns the box
    bool m_password = false;
    bool m_valueChangeOnFocusLost = false;
    TRect<int> m_editRect;
    void* m_field = nullptr; // the host layer's, removed with the box
};

} // namespace VCtrl
