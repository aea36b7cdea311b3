#pragma once
// Draws a control. The shared default renderer is the class's singleton,
// which every control starts with; drawing comes with the graphics context.

#include "VObject.h"

namespace VCtrl {

class GraphicsRenderer : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(GraphicsRenderer)

    explicit GraphicsRenderer(VFoundation::VClass* cls = nullptr);

    // The shared default renderer, made on first use.
    static GraphicsRenderer* DefaultRenderer();
};

} // namespace VCtrl
