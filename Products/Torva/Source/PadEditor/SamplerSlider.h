#pragma once
// A slider whose handle is a filled triangle standing on the handle's bottom
// edge, apex at the middle of its top edge, in the style's alternate fill
// (black when the style has none). Made from skins by its class name.
// Editor thread.

#include "CtrlSlider.h"

class SamplerSlider : public VCtrl::CtrlSlider
{
public:
    V_DECLARE_CLASS(SamplerSlider)

    explicit SamplerSlider(VFoundation::VClass* cls = nullptr);

    void DrawHandle(VCtrl::GraphicsContext& context) override;
};
