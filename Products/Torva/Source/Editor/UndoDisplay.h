#pragma once
// The overlay that names the step just undone or redone. Headless until the
// editor shell: it keeps the text, the direction and how often it was shown;
// the drawing, the sizing to the text and the fade come with the shell.

#include "Ctrl.h"
#include "SString.h"

class UndoDisplay : public VCtrl::Ctrl
{
public:
    V_DECLARE_CLASS(UndoDisplay)

    explicit UndoDisplay(VFoundation::VClass* cls = nullptr);
    ~UndoDisplay() override;

    // Shows "Undo - " or "Redo - " and the description, visible. Editor thread.
    void Display(const VFoundation::SString& description, bool undoing);
    // Hidden and out of its parent. Editor thread.
    void Dismiss();

    const VFoundation::SString& GetDescription() const { return m_description; }
    bool WasUndoing() const { return m_undoing; }
    int GetDisplayCount() const { return m_displayCount; }

private:
    VFoundation::SString m_description;
    bool m_undoing = false;
    int m_displayCount = 0;
};
