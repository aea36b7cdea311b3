#pragma once
// The default choice of a dialog: a button whose "colAltFill" pulses between
// alpha 50 and 180 in steps of 5 per user-interface tick, resting one extra
// tick at each end, while the button and all its parents are visible. A
// hidden button keeps its alpha until it shows again. Main thread.

#include "CAutoTimerCallback.h"
#include "CtrlButton.h"

class DefaultStyledButton : public VCtrl::CtrlButton, public VCtrl::CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(DefaultStyledButton)

    static constexpr int kStartAlpha = 200;
    static constexpr int kLowAlpha = 50;
    static constexpr int kHighAlpha = 180;
    static constexpr int kStep = 5;

    explicit DefaultStyledButton(VFoundation::VClass* cls = nullptr);
    ~DefaultStyledButton() override;

    void Draw(VCtrl::GraphicsContext& context) override;
    void ATC_Tick() override;

    int GetFillAlpha() const { return m_fillAlpha; }
    bool IsFalling() const { return m_falling; }

private:
    int m_fillAlpha = kStartAlpha;
    bool m_falling = false;
};
