#pragma once
// The pattern editor's grid background. Stand-in: only its process-wide
// shading mode and the mode names (see STANDINS.md). Editor thread.

#include "CtrlPanel.h"
#include "StubCalls.h"

class PatternEditorBackingPanel : public VCtrl::CtrlPanel
{
public:
    V_DECLARE_CLASS(PatternEditorBackingPanel)

    PatternEditorBackingPanel();
    ~PatternEditorBackingPanel() override;

    // The shading mode's name for 0 to 3; empty otherwise.
    static const char* ToString(int mode);
    // Every grid shades this way from now on; a mode outside 0 to 3 is
    // ignored.
    static void SetShadingMode(int mode);
    static int GetShadingMode();
    static int GetSetShadingModeCount();

    void Draw(VCtrl::GraphicsContext& context) override;
};
