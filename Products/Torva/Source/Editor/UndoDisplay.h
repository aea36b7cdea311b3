#pragma once
// The notice that names the step just undone or redone: a black rounded box
// in the middle of the editor with "Undo - " or "Redo - " and the step's
// name. It holds for about a second, fades over another and then leaves the
// tree. The undo manager keeps one for its whole life and re-parents it to
// the editor's root before each Display. Editor thread, ticked by the
// user-interface timer.

#include "CAutoTimerCallback.h"
#include "Ctrl.h"
#include "SString.h"
#include "VFont.h"

class UndoDisplay : public VCtrl::Ctrl, public VCtrl::CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(UndoDisplay)

    static constexpr int kFontSize = 24;
    static constexpr int kHorizontalMargin = 30;
    static constexpr int kVerticalMargin = 15;
    static constexpr int kCornerRadius = 5;
    // Ticks from Display to the first fading one.
    static constexpr int kHoldTicks = 30;
    static constexpr float kFadeStep = 0.035f;

    explicit UndoDisplay(VFoundation::VClass* cls = nullptr);
    ~UndoDisplay() override;

    // Shows the notice centred on the root, fully opaque, restarting the hold.
    // Without a root only the text and the opacity change.
    void Display(const VFoundation::SString& name, bool isUndo);
    // Hidden and out of its parent at once (the undo manager's shut-down).
    void Dismiss();

    void Draw(VCtrl::GraphicsContext& context) override;
    // Holds, then fades, then detaches; only while attached and shown.
    void ATC_Tick() override;

    const VFoundation::SString& GetText() const { return m_text; }
    float GetOpacity() const { return m_opacity; }
    int GetHoldCounter() const { return m_holdCounter; }
    const VFoundation::VObjectRef<VCtrl::VFont>& GetFont() const { return m_font; }

private:
    float m_opacity = 0.0f;
    VFoundation::SString m_text;
    VFoundation::VObjectRef<VCtrl::VFont> m_font;
    // 0: idle; above 1: ticks left of the hold; 1: fading.
    int m_holdCounter = 90;
};
