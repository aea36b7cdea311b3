#include "EditorEngineSelectors.h"

V_IMPLEMENT_CLASS(EditorEngineSelectors, VCtrl::CtrlPanel)

EditorEngineSelectors::EditorEngineSelectors() : CtrlPanel(TheClass()) {}

EditorEngineSelectors::~EditorEngineSelectors() = default;

void EditorEngineSelectors::Draw(VCtrl::GraphicsContext& context)
{
    CtrlPanel::Draw(context);
    DrawPlaceholder(*this, context, "EditorEngineSelectors");
}
