#include "DefaultStyledButton.h"

#include "CtrlStyle.h"
#include "GraphicsContext.h"
#include "SColour.h"

V_IMPLEMENT_CLASS(DefaultStyledButton, VCtrl::CtrlButton)

DefaultStyledButton::DefaultStyledButton(VFoundation::VClass* cls)
    : CtrlButton(cls ? cls : TheClass()), CAutoTimerCallback(1)
{
    StartTimerCallbacks();
}

DefaultStyledButton::~DefaultStyledButton()
{
    StopTimerCallbacks();
}

void DefaultStyledButton::Draw(VCtrl::GraphicsContext& context)
{
    DrawBackground(context);
    const VFoundation::VObjectRef<VCtrl::CtrlStyle> style = GetStyle();
    const VCtrl::SColour fill = style ? style->GetColourAttribute(VCtrl::CtrlStyle::colAltFill) : VCtrl::SColour();
    DrawDefaultFill(context, fill.GetAlphaCopy(static_cast<float>(m_fillAlpha) / 255.0f), VCtrl::SColour(), false);
    DrawText(context);
}

void DefaultStyledButton::ATC_Tick()
{
    if (!IsHierarchyVisible()) return;
    const int old = m_fillAlpha;
    if (m_falling)
    {
        m_fillAlpha = old - kStep;
        if (old <= kLowAlpha + 4)
        {
            m_fillAlpha = kLowAlpha;
            m_falling = false;
        }
    }
    else
    {
        m_fillAlpha = old + kStep;
        if (old >= kHighAlpha - 4)
        {
            m_fillAlpha = kHighAlpha;
            m_falling = true;
        }
    }
    Invalidate();
}
