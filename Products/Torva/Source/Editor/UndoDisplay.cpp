/*
 * Shows a short notice and takes it away again by counting timer ticks. Display sets the text,
 * size and hold counter and attaches the box to the root; ATC_Tick then runs the counter down,
 * lowers the opacity and finally detaches the box. Dismiss cuts this short from any stage.
 */
#include "UndoDisplay.h"

#include "CtrlRoot.h"
#include "GraphicsContext.h"
#include "VColour.h"

#include <cmath>

using VFoundation::SString;

V_IMPLEMENT_CLASS(UndoDisplay, VCtrl::Ctrl)

UndoDisplay::UndoDisplay(VFoundation::VClass* cls)
    : Ctrl(cls ? cls : TheClass()), CAutoTimerCallback(1),
      m_font(VFoundation::MakeRef<VCtrl::VFont>(SString(VCtrl::VFont::kDefaultFontName), kFontSize))
{
    SetRect(0, 0, 200, 50);
    SetID(0);
    StartTimerCallbacks();
}

UndoDisplay::~UndoDisplay()
{
    // Before any part of this object goes: a pass may be about to tick it.
    StopTimerCallbacks();
}

void UndoDisplay::Display(const SString& name, bool isUndo)
{
    std::string text = isUndo ? "Undo - " : "Redo - ";
    text += name.StdString();
    m_text = SString(text);
    m_opacity = 1.0f;
    VCtrl::CtrlRoot* root = RootCtrlInterface();
    if (!root) return;
    SetAlpha(1.0f);
    m_holdCounter = kHoldTicks;
    const VCtrl::TSize<int> size = VCtrl::GraphicsContext::MeasureStringSize(m_text, *m_font);
    // The margin is for both sides together: text 100 wide gets a box of 130.
    const int w = size.width + kHorizontalMargin;
    const int h = size.height + kVerticalMargin;
    // Integer halves: a box wider than the root gets a negative left edge
    // and stays centred.
    SetRect(root->Width() / 2 - w / 2, root->Height() / 2 - h / 2, w, h);
    SetVisible(true);
    SetParent(root);
    root->SetFocusCtrl(this);
    root->Invalidate();
}

void UndoDisplay::Dismiss()
{
    m_holdCounter = 0;
    SetVisible(false);
    if (Ctrl* parent = GetParent()) parent->RemoveChild(this);
}

void UndoDisplay::ATC_Tick()
{
    if (!GetParent() || !IsHierarchyVisible() || m_holdCounter == 0) return;
    // From 30, 29 ticks bring the counter to 1, where it stays while the box fades.
    if (m_holdCounter > 1)
    {
        --m_holdCounter;
        return;
    }
    // 28 steps of 0.035 leave 0.02, so the 29th fading tick reaches zero and removes the box.
    m_opacity -= kFadeStep;
    if (m_opacity < 0.0f) m_opacity = 0.0f;
    // The toolkit applies the control's opacity when it composes the box.
    SetAlpha(m_opacity);
    Invalidate();
    if (std::fabs(m_opacity) <= 0.000001f)
    {
        m_holdCounter = 0;
        if (Ctrl* parent = GetParent()) parent->RemoveChild(this);
    }
}

void UndoDisplay::Draw(VCtrl::GraphicsContext& context)
{
    const VCtrl::GraphicsRect bounds = GetBoundsAsGraphicsRect(false);
    context.DrawRoundedRectSolid(bounds, static_cast<float>(kCornerRadius), VCtrl::VColour::Black());
    context.DrawText(bounds, m_text, VCtrl::VColour::White(), m_font, VCtrl::GraphicsContext::kAlignHCenter,
                     VCtrl::GraphicsContext::kAlignVCenter);
}
