#include "EditorScenePanel.h"

V_IMPLEMENT_CLASS(EditorScenePanel, VCtrl::CtrlPanel)

EditorScenePanel::EditorScenePanel() : CtrlPanel(TheClass()) {}

EditorScenePanel::~EditorScenePanel() = default;

void EditorScenePanel::Draw(VCtrl::GraphicsContext& context)
{
    CtrlPanel::Draw(context);
    DrawPlaceholder(*this, context, "EditorScenePanel");
}
