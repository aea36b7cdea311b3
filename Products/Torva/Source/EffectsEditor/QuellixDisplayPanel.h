#pragma once
// The plot of a modulation source's output in its editor: one cycle of a
// slot's shape, the selected layer's envelope, a flat line at a global
// source's value, or a trace its editor pushes (sample and hold, maths).
// A shape is recomputed only when a parameter it was drawn from moved; the
// buffers are reused until the width changes. Editor thread.

#include "CAutoTimerCallback.h"
#include "CtrlPanel.h"
#include "CtrlPolyPlot.h"
#include "Defines.h"
#include "EditorDelegateUser.h"

#include <vector>

class QuellixDisplayPanel : public VCtrl::CtrlPanel, public EditorDelegateUser, public VCtrl::CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(QuellixDisplayPanel)

    static constexpr float kTolerance = 1e-6f;

    explicit QuellixDisplayPanel(VFoundation::VClass* cls = nullptr);
    ~QuellixDisplayPanel() override;

    using CtrlPanel::SetRect;
    void SetRect(int x, int y, int width, int height) override;
    void SetDelegate(IEditorDelegate* delegate) override;
    // Every user-interface tick: recomputes what went stale. A tick without
    // change allocates nothing.
    void ATC_Tick() override;

    void SetQuellixSource(Defines::QuellixSources source);
    // The skin's style onto the plot.
    void UpdateStyle();
    // One value onto the right end of the trace.
    void Push(float value);
    void SetUsesSegmentedImageCaching();
    void UpdateDisplay();

    // --- state the editors and tests read
    Defines::QuellixSources GetQuellixSource() const { return m_source; }
    const std::vector<float>& GetValues() const { return m_values; }
    const std::vector<VCtrl::GraphicsPoint>& GetPoints() const { return m_points; }
    VCtrl::CtrlPolyPlot& GetPlot() const { return *m_plot; }
    // How many times a line was computed (not pushed) since construction.
    int GetComputeCount() const { return m_computes; }

private:
    void PrepareBuffers(bool forDisplay);
    void AddLineIfPending();
    void RebuildPoints();
    // The layer whose envelope a source 1 or 2 shows, or null.
    const class Layer* SelectedLayer() const;
    bool IsStale() const;

    VFoundation::VObjectRef<VCtrl::CtrlPolyPlot> m_plot;
    std::vector<float> m_values;
    std::vector<VCtrl::GraphicsPoint> m_points;
    bool m_linePending = true;
    Defines::QuellixSources m_source = Defines::ActualParameter;
    std::vector<float> m_recorded;
    int m_computes = 0;
};
