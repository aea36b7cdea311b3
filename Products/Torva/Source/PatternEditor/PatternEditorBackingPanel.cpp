#include "PatternEditorBackingPanel.h"

V_IMPLEMENT_CLASS(PatternEditorBackingPanel, VCtrl::CtrlPanel)

namespace {
int g_shadingMode = 0;
int g_setShadingModeCalls = 0;
} // namespace

PatternEditorBackingPanel::PatternEditorBackingPanel() : CtrlPanel(TheClass()) {}

PatternEditorBackingPanel::~PatternEditorBackingPanel() = default;

const char* PatternEditorBackingPanel::ToString(int mode)
{
    static const char* const kNames[] = {"Fixed", "Adaptive", "Cyclic", "Off"};
    return mode >= 0 && mode < 4 ? kNames[mode] : "";
}

void PatternEditorBackingPanel::SetShadingMode(int mode)
{
    ++g_setShadingModeCalls;
    if (mode >= 0 && mode < 4) g_shadingMode = mode;
}

int PatternEditorBackingPanel::GetShadingMode()
{
    return g_shadingMode;
}

int PatternEditorBackingPanel::GetSetShadingModeCount()
{
    return g_setShadingModeCalls;
}

void PatternEditorBackingPanel::Draw(VCtrl::GraphicsContext& context)
{
    CtrlPanel::Draw(context);
    DrawPlaceholder(*this, context, "PatternEditorBackingPanel");
}
