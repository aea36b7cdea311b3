#pragma once
// The column at the wizard's left: one row per page with a marker for the
// stages passed, the current one and those ahead, a divider line, and the
// installer's version at its foot. Drawing only; it takes no input. Main
// thread only.

#include "Ctrl.h"
#include "CtrlLabel.h"
#include "SString.h"

#include <vector>

class CStageDisplayPanel : public VCtrl::Ctrl
{
public:
    V_DECLARE_CLASS(CStageDisplayPanel)

    // The wizard passes "ButtonStyle": colours, font and vertical alignment.
    explicit CStageDisplayPanel(const VFoundation::VObjectRef<VCtrl::CtrlStyle>& style = {},
                                VFoundation::VClass* cls = nullptr);
    ~CStageDisplayPanel() override;

    // Adds the version label; the label follows the panel's edges.
    bool Init(int id, const VCtrl::TRect<int>& rect, Ctrl* parent, VCtrl::ICtrlListener* listener = nullptr) override;
    void Draw(VCtrl::GraphicsContext& context) override;

    // No redraw.
    void AddStage(const VFoundation::SString& title);
    // Stops at the last stage.
    void NextStage();
    // Stops at the first stage.
    void PreviousStage();

    size_t GetCurrentStage() const { return m_current; }
    const std::vector<VFoundation::SString>& GetStages() const { return m_stages; }
    VCtrl::CtrlLabel* GetVersionLabel() const { return m_versionLabel.get(); }

    // Row size, circle diameter and half of it for n stages in a panel this high.
    struct RowMetrics
    {
        int size;
        int diameter;
        int half;
    };
    static RowMetrics ComputeRowMetrics(size_t stageCount, int height);
    // "Installer Version a.b.c.d" from the bundle that holds the executable.
    static VFoundation::SString VersionText(const VFoundation::SString& executablePath);

private:
    std::vector<VFoundation::SString> m_stages;
    size_t m_current = 0;
    VFoundation::VObjectRef<VCtrl::CtrlLabel> m_versionLabel;
};
