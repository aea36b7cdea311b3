#include "EditorPads.h"

V_IMPLEMENT_CLASS(EditorPads, VCtrl::CtrlPanel)

EditorPads::EditorPads() : CtrlPanel(TheClass()) {}

EditorPads::~EditorPads() = default;

void EditorPads::Draw(VCtrl::GraphicsContext& context)
{
    CtrlPanel::Draw(context);
    DrawPlaceholder(*this, context, "EditorPads");
}
