#pragma once
// The shared message dialog: a title, up to five lines of text and up to
// three buttons, filled in by each caller. A click on button k tells the
// listeners k - 1 with the click's modifiers; the dialog does not hide
// itself. Main thread.

#include "CtrlButton.h"
#include "CtrlLabel.h"
#include "DialogBase.h"
#include "ICtrlListener.h"

#include <vector>

class BracklinDialog : public DialogBase
{
public:
    V_DECLARE_CLASS(BracklinDialog)

    static constexpr int kButtons = 3;
    static constexpr int kLabels = 5;

    explicit BracklinDialog(VFoundation::VClass* cls = nullptr);

    void LoadSkin() override;

    // Listeners of earlier calls stay registered: each tells its events
    // apart by the sender's id.
    void Initialize(int id, const VFoundation::VString& title, const VFoundation::VString& text,
                    VCtrl::ICtrlListener* listener, const VFoundation::VString& first,
                    const VFoundation::VString& second, const VFoundation::VString& third);

    // Every "~" separates two parts; empty parts count.
    static void ConvertInputTextToSeperateStrings(std::vector<VFoundation::VString>& list,
                                                  const VFoundation::VString& text);
    void SetContentLabelsStyle(const VFoundation::VObjectRef<VCtrl::CtrlStyle>& style);
    // Null when the style sheet has no style of that name.
    static VFoundation::VObjectRef<VCtrl::CtrlStyle> GetDefaultContentLabelsStyleFor(bool centred, bool emphasised);

    // Null where the skin lacks the control.
    VCtrl::CtrlButton* GetButton(int k) const { return k >= 1 && k <= kButtons ? m_buttons[k - 1].get() : nullptr; }
    VCtrl::CtrlLabel* GetLabel(int k) const { return k >= 1 && k <= kLabels ? m_labels[k - 1].get() : nullptr; }
    VCtrl::CtrlLabel* GetTitle() const { return m_title.get(); }

private:
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_buttons[kButtons];
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_labels[kLabels];
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_title;
};
