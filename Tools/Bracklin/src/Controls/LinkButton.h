#pragma once
// A text button drawn like a web link: its caption underlined (under the
// shortened caption when it does not fit), in "colAltText" while on, and the
// hand cursor while the pointer is over it. Main thread.

#include "CtrlButton.h"
#include "VMouseCursor.h"

class LinkButton : public VCtrl::CtrlButton
{
public:
    V_DECLARE_CLASS(LinkButton)

    static constexpr int kHotSpotX = 6;
    static constexpr int kHotSpotY = 0;

    explicit LinkButton(VFoundation::VClass* cls = nullptr);

    void Draw(VCtrl::GraphicsContext& context) override;
    bool OnMouseEntered() override;
    bool OnMouseMove(const VCtrl::TPoint<int>& point, int modifiers) override;
    // Always back to the arrow.
    bool OnMouseExited() override;

    // Where the underline goes for the text rectangle and the shown text's
    // extent, before pixel alignment.
    static VCtrl::GraphicsRect UnderlineRect(const VCtrl::GraphicsRect& text, const VCtrl::TSize<int>& extent);

    // Null when "HandCursor.png" cannot be read.
    VCtrl::VMouseCursor* GetHandCursor() const { return m_handCursor.get(); }

private:
    VFoundation::VObjectRef<VCtrl::VMouseCursor> m_handCursor;
};
