#include "EditorSongPanel.h"

V_IMPLEMENT_CLASS(EditorSongPanel, VCtrl::CtrlPanel)

EditorSongPanel::EditorSongPanel() : CtrlPanel(TheClass()) {}

EditorSongPanel::~EditorSongPanel() = default;

void EditorSongPanel::Draw(VCtrl::GraphicsContext& context)
{
    CtrlPanel::Draw(context);
    DrawPlaceholder(*this, context, "EditorSongPanel");
}
