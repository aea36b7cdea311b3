#pragma once
// The scrolling content of the song page: the 20-pixel ruler at the top,
// the track backgrounds, the bar and beat grid, the loop with its markers,
// the song position, the insert and draw markers and the rubber band. The
// track bodies and the ruler's mouse strip are its children. It draws only
// what the update rectangle holds and invalidates only rows and strips.
// Editor thread.

#include "CtrlPanel.h"
#include "TRect.h"

class EditorSongPanel;
class ISongEditorDelegate;

class EditorSongTrackScrollPanel : public VCtrl::CtrlPanel
{
public:
    V_DECLARE_CLASS(EditorSongTrackScrollPanel)

    static constexpr int kTimelineHeight = 20;
    static constexpr unsigned kNoTrack = 8;
    // The strip a moving song position invalidates around its old x.
    static constexpr int kPositionStripLeft = 10;
    static constexpr int kPositionStripWidth = 60;

    EditorSongTrackScrollPanel();
    ~EditorSongTrackScrollPanel() override;

    void Initialize(EditorSongPanel* page, ISongEditorDelegate* song);
    bool OnMouseWheel(const VCtrl::TPoint<int>& point, float delta, int modifiers) override;
    void Draw(VCtrl::GraphicsContext& context) override;
    void DrawGrid(VCtrl::GraphicsContext& context, double start, double end);

    void SetSongPosition(double qn);
    double GetSongPosition() const { return m_songPosition; }
    void SetDrawMarkerPosition(double qn, unsigned track);
    void SetInsertMarkerPosition(double qn);
    void SetSelectedTrack(unsigned track);
    void SetPreviewingTrack(unsigned track);
    unsigned GetSelectedTrack() const { return m_selectedTrack; }
    unsigned GetPreviewingTrack() const { return m_previewingTrack; }
    void InvalidateTrack(unsigned track);
    void InvalidateTrack(unsigned track, int x, int width);
    void SetRubberBandRect(const VCtrl::TPoint<int>& a, const VCtrl::TPoint<int>& b);
    void ClearRubberBandRect();
    bool IsRubberBandShown() const { return m_bandShown; }
    const VCtrl::TRect<int>& GetRubberBandRect() const { return m_band; }

private:
    VCtrl::TRect<int> TrackRow(unsigned track) const;
    VCtrl::TRect<int> DrawMarkerArea(double qn, unsigned track) const;
    void DrawLoop(VCtrl::GraphicsContext& context, double start, double end);
    void FindStyles();

    EditorSongPanel* m_page = nullptr;
    ISongEditorDelegate* m_song = nullptr;
    bool m_bandShown = false;
    VCtrl::TRect<int> m_band;
    double m_songPosition = -1.0;
    int m_lastPositionX = -1;
    double m_insertMarker = 0.0;
    double m_drawMarker = 0.0;
    unsigned m_drawMarkerTrack = kNoTrack;
    unsigned m_selectedTrack = kNoTrack;
    unsigned m_previewingTrack = kNoTrack;
    VFoundation::VObjectRef<VCtrl::CtrlStyle> m_timelineStyle;
    VFoundation::VObjectRef<VCtrl::CtrlStyle> m_gridStyle;
};
