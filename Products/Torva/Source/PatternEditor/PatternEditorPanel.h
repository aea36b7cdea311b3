#pragma once
// The scrolling step grid: the grid background holding the track rows and
// their lanes, and the rubber band that selects steps across tracks. A left
// press that reaches the panel (beside the rows, or passed on by a row)
// starts the band; while it is dragged every on step whose column and row it
// touches is selected and, unless command is held, every other on step is
// deselected. Only the selections that change are posted. Editor thread.

#include "PatternEditorBackingPanel.h"

#include <bitset>
#include <cstdint>
#include <vector>

class PatternEditorPanel : public PatternEditorBackingPanel
{
public:
    V_DECLARE_CLASS(PatternEditorPanel)

    static constexpr int kMaxTracks = 64;
    // The band selects by columns: a step's area is tested over this height.
    static constexpr float kBandColumnHeight = 22.0f;

    explicit PatternEditorPanel(VFoundation::VClass* cls = nullptr);
    ~PatternEditorPanel() override;

    bool OnMouseLButtonDown(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonUp(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseMove(const VCtrl::TPoint<int>& point, int modifiers) override;

    void Draw(VCtrl::GraphicsContext& context) override;
    void DrawLayer(VCtrl::GraphicsContext& context, int layer) override;
    // The grid's layers and the band on top: layer 5 while pattern power is
    // on, 6 while the power overlay takes 5.
    LayerStateInfo GetLayerStateInfo() const override;

    // Posts the selection changes the current band asks for.
    void SelectStepsWithinRubberBandSelectionArea();
    // The track index of every visible row the band touches; a track's last
    // row in child order decides, so a row wins over the lanes before it.
    std::bitset<kMaxTracks> GetTrackIndiciesThatIntersectRubberBandSelection() const;
    // One per step area: its column meets the band's horizontal extent.
    std::vector<bool> GetStepIndiciesThatIntersectRubberBandSelection() const;

    bool IsBandActive() const { return m_bandActive; }
    const VCtrl::GraphicsRect& GetBand() const { return m_band; }
    // Selection messages posted so far, for the tests and benchmarks.
    int GetSelectionMessageCount() const { return m_selectionMessages; }

private:
    void DrawBand(VCtrl::GraphicsContext& context);
    // Posts the change and notes it, with the run of steps tied to it that
    // the audio side changes along, in the gesture's own picture.
    void PostSelection(const StepPattern& pattern, int track, int step, bool select);
    // The selection flags of every step as the model shows them now; the
    // band then keeps them as its own posts leave, since the model lags.
    void TakeSelectionPicture(const StepPattern& pattern);
    void EndBand();

    bool m_bandActive = false;
    VCtrl::TPoint<int> m_pressPoint;
    VCtrl::GraphicsRect m_band;
    int m_pressTrack = 0;
    int m_pressStep = 0;
    int m_selectionMessages = 0;
    // What each step's selection will be once the band's posts are applied,
    // kMaxTracks rows of m_pictureSteps.
    std::vector<uint8_t> m_picture;
    size_t m_pictureSteps = 0;
    const StepPattern* m_picturePattern = nullptr;
};
