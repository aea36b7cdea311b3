#pragma once
// A popup button with a previous and a next button beside it that step
// through its items, wrapping at the ends. It forwards the button's value
// and passes every change on as one value-changed event. The owner fills
// the list through GetPopupButton(). Editor thread.

#include "CtrlPanel.h"

namespace VCtrl {

class CtrlButton;
class CtrlPopupButton;

class CtrlPopupButtonStepper : public CtrlPanel
{
public:
    V_DECLARE_CLASS(CtrlPopupButtonStepper)
    // A border and a shadow.
    static VObjectRef<CtrlStyle> GetClassStyle();
    explicit CtrlPopupButtonStepper(VClass* cls = nullptr);
    CtrlPopupButtonStepper(const VObjectRef<CtrlStyle>& style, VClass* cls);
    ~CtrlPopupButtonStepper() override;
    // The parts follow their resize modes, also from a first, empty rect.
    void SetRect(int x, int y, int width, int height) override;
    using CtrlPanel::SetRect;

    using Ctrl::SetValue;
    virtual void SetValue(int index);
    int IntValue() const;
    virtual void SetValue(const VFoundation::VString& title);
    virtual int GetIndexOfItemWithTitle(const char* title) const;
    // The button's own texts, "No item" and the rest, as values of their own.
    virtual VFoundation::SString GetTitleOfSelectedItem() const;
    virtual VFoundation::SString GetTitleOfItemAtIndex(int index) const;

    CtrlPopupButton* GetPopupButton() const { return m_popupButton.get(); }
    CtrlButton* GetNextButton() const { return m_nextButton.get(); }
    CtrlButton* GetPreviousButton() const { return m_previousButton.get(); }

private:
    void PlaceParts();

    VObjectRef<CtrlPopupButton> m_popupButton;
    VObjectRef<CtrlButton> m_nextButton;
    VObjectRef<CtrlButton> m_previousButton;
};

} // namespace VCtrl
