#include "EditorSamplerPanel.h"

V_IMPLEMENT_CLASS(EditorSamplerPanel, VCtrl::CtrlPanel)

EditorSamplerPanel::EditorSamplerPanel() : CtrlPanel(TheClass()) {}

EditorSamplerPanel::~EditorSamplerPanel() = default;
