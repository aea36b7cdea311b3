#include "GraphicsRenderer.h"

namespace VCtrl {

V_IMPLEMENT_CLASS(GraphicsRenderer, VFoundation::VObject)

GraphicsRenderer::GraphicsRenderer(VFoundation::VClass* cls) : VObject(cls ? cls : TheClass()) {}

GraphicsRenderer* GraphicsRenderer::DefaultRenderer()
{
    return static_cast<GraphicsRenderer*>(VFoundation::VClass::Singleton(TheClass()));
}

} // namespace VCtrl
