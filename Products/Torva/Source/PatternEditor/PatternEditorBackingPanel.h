#pragma once
// The step grid behind a pattern's rows: the background with its shaded
// groups of steps, the selected track's highlight, the bar and beat lines,
// the row lines, the playing column and the "Pattern power off" overlay. It
// never reads steps: it draws from the step areas its owner hands it (shared
// with the rows and the ruler), from its children, and from the delegate's
// current engine, pad and pattern. The owner lays the rows out. Also holds
// the process-wide shading mode and the track view mode's names. Editor
// thread.

#include "CtrlPanel.h"
#include "EditorDelegateUser.h"

#include <memory>
#include <vector>

class StepPattern;

class PatternEditorBackingPanel : public VCtrl::CtrlPanel, public EditorDelegateUser
{
public:
    V_DECLARE_CLASS(PatternEditorBackingPanel)

    enum ShadingMode : int
    {
        Fixed = 0,
        Adaptive,
        Cyclic,
        Off,
        kNoShadingMode, // a name that names no mode: no shading, strong lines in the beat colour
    };
    enum TrackViewMode : int
    {
        MultiTrack = 0,
        SingleGraph,
        kNoTrackViewMode,
    };
    // The layers while cached; the power overlay is listed only while the
    // engine's pattern power is off.
    enum Layer : int
    {
        kLayerBackground = 0,
        kLayerSelectedTrack,
        kLayerPosition,
        kLayerGrid,
        kLayerRows,
        kLayerPower,
    };
    // One rectangle per step, in step order, in the panel's coordinates.
    using StepAreas = std::shared_ptr<std::vector<VCtrl::GraphicsRect>>;

    explicit PatternEditorBackingPanel(VFoundation::VClass* cls = nullptr);
    ~PatternEditorBackingPanel() override;

    // The shading mode's name for 0 to 3; empty otherwise (the preferences
    // dialog lists these).
    static const char* ToString(int mode);
    // Byte for byte; kNoShadingMode for a text that names no mode.
    static int StringToShadingMode(const VFoundation::SString& name);
    // Every grid shades this way from now on; a mode outside 0 to 3 is
    // ignored.
    static void SetShadingMode(int mode);
    static int GetShadingMode();
    static int GetSetShadingModeCount();
    // The length of the shaded groups of steps for the mode at the pattern
    // resolution; 0 for no shading.
    static int GetShadingGroupLength(int mode, int resolution);

    // "Tracks" and "Single" once the class is initialised.
    static VFoundation::SString ToString(TrackViewMode mode);
    // kNoTrackViewMode for a name it does not know.
    static int StringToTrackViewMode(const VFoundation::SString& name);
    // Throws std::out_of_range for a mode outside the map.
    static void ReplaceTrackViewMode(int mode, const VFoundation::SString& name);

    // What the vertical line at each step is, for that many steps whose
    // last area is `lastWidth` pixels wide (rounded).
    enum LineKind : int8_t
    {
        kNoLine = 0,
        kWeakLine,
        kStrongLine,
    };
    static std::vector<LineKind> GetVerticalLines(size_t steps, int lastWidth);

    // Drops the cached layers and holds the list; the owner invalidates.
    virtual void SetStepAreas(StepAreas areas);
    const StepAreas& GetStepAreas() const { return m_areas; }
    // -1 for no position. Redraws only the columns that change while the
    // position advances by one.
    void SetCurrentStep(int step, bool singlePosition);
    int GetCurrentStep() const { return m_currentStep; }
    bool IsSinglePosition() const { return m_singlePosition; }

    // The point in the parent's coordinates, clamped into the panel; an
    // out-argument is left alone when nothing is found for it.
    void GetStepAndTrackForPoint(const VCtrl::TPoint<int>& point, int& step, int& track) const;
    // The first area holding the point, else the current step.
    int GetStepIndexForPoint(const VCtrl::TPoint<int>& point) const;

    void Draw(VCtrl::GraphicsContext& context) override;
    void DrawLayer(VCtrl::GraphicsContext& context, int layer) override;
    LayerStateInfo GetLayerStateInfo() const override;
    // Row lines, then step lines.
    void DrawGrid(VCtrl::GraphicsContext& context);

    void DrawBackground(VCtrl::GraphicsContext& context);
    void DrawSelectedTrackHighlight(VCtrl::GraphicsContext& context);
    void DrawHorizontalGrid(VCtrl::GraphicsContext& context);
    void DrawVerticalGrid(VCtrl::GraphicsContext& context);
    void DrawPlaybackPosition(VCtrl::GraphicsContext& context);
    void DrawPowerOverlay(VCtrl::GraphicsContext& context);

    // Counts for the benchmarks and the cache tests: how often each cached
    // layer was drawn.
    int GetBackgroundDrawCount() const { return m_backgroundDraws; }
    int GetGridDrawCount() const { return m_gridDraws; }

    // Half away from zero, as every pixel position taken from the areas.
    static int Round(float value);

protected:
    // The delegate says the current engine's pattern power is on (true
    // without a delegate).
    bool IsPatternPowerOn() const;
    // The current engine's current pattern, or null.
    StepPattern* GetCurrentPattern() const;
    // The first visible child that is exactly a track row of the current pad.
    VCtrl::Ctrl* GetSelectedTrack() const;
    int GridRightEdge() const;

    StepAreas m_areas;

private:
    VCtrl::TRect<int> ColumnOf(int step) const;

    bool m_singlePosition = true;
    int m_currentStep = -1;
    int m_backgroundDraws = 0;
    int m_gridDraws = 0;
};
