#pragma once
// A text cell with an unseen button over all of it: a click anywhere on the
// cell presses the button, and each change of the button's value reaches
// the callback, once one is set. Editor thread.

#include "CtrlButton.h"
#include "CtrlCell.h"

#include <functional>

namespace VCtrl {

class CtrlCellWithTextAndButton : public CtrlCell
{
public:
    V_DECLARE_CLASS(CtrlCellWithTextAndButton)

    using ButtonCallback = std::function<void(const CtrlEvent&)>;

    explicit CtrlCellWithTextAndButton(VClass* cls = nullptr);
    ~CtrlCellWithTextAndButton() override;

    // Replaces the one before; an empty callback makes clicks do nothing again.
    void SetButtonCallback(ButtonCallback callback) { m_buttonCallback = std::move(callback); }
    const VObjectRef<CtrlButton>& GetButton() const { return m_button; }

private:
    VObjectRef<CtrlButton> m_button;
    ButtonCallback m_buttonCallback;
};

} // namespace VCtrl
