#pragma once
// The zoomable waveform of one audio file that the layer, slicer and sampler
// pages build on: a time ruler, a marker strip and one lane per channel in a
// scroll view below them. The attached zoom slider decides which part of the
// file is visible, and every conversion between a pixel column, a time and a
// sample frame goes through it (pixel 1 is the visible start, W - 1 the
// end). Drawing is split into six layers so the toolkit keeps the expensive
// ones as images; the playback cursor repaints only two narrow strips. The
// display reports to its listener and never changes the model itself.
// Editor thread only.

#include "AudioFile.h"
#include "CtrlEvent.h"
#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "ICtrlListener.h"
#include "IWaveDisplayChannelDelegate.h"
#include "LayoutString.h"
#include "SColour.h"
#include "SString.h"
#include "VString.h"
#include "TRect.h"
#include "VObjectArray.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace VCtrl {
class CtrlButton;
class CtrlButtonGroup;
class CtrlScrollView;
} // namespace VCtrl

class IWaveDisplayListener;
class WaveDisplayChannel;
class WaveDisplayZoomSlider;

class WaveDisplay : public VCtrl::CtrlPanel,
                    public IWaveDisplayChannelDelegate,
                    public EditorDelegateUser,
                    public VCtrl::ICtrlListener
{
public:
    V_DECLARE_CLASS(WaveDisplay)

    // The zone of a mouse point, by its y alone.
    enum EZone : int
    {
        kZoneMarkers = 0,
        kZoneTimeline = 1,
        kZoneWave = 2,
    };
    // The marker a drag in the marker strip moves.
    enum EDraggableElements : int
    {
        kDragNone = 0,
        kDragStartMarker = 1,
        kDragEndMarker = 2,
        kDragLoopStartMarker = 3,
        kDragLoopEndMarker = 4,
    };
    // Start with end, loop start with loop end; none for none.
    static EDraggableElements GetPartner(EDraggableElements element);

    // Height of the timeline strip and of the marker strip below it.
    static constexpr int kStripHeight = 15;
    // The two strips a moved vertical line invalidates: this wide, the new
    // one starting this far before the line.
    static constexpr int kLineStripWidth = 50;
    static constexpr int kLineStripLead = 10;
    // Frames left either side of the markers by the marker zoom.
    static constexpr int kMarkerZoomMargin = 500;
    // The window of the single-marker zooms: this fraction of the file.
    static constexpr float kMarkerWindow = 0.01f;
    // The least change of the slider's values that counts.
    static constexpr float kZoomEpsilon = 0.000001f;
    // The zoom-in button is enabled while the handle is wider than this.
    static constexpr int kZoomInMinHandleWidth = 20;
    static constexpr double kDefaultTempo = 120.0;
    // Told to the display's listeners after the auto-zoom mode changed.
    static constexpr VCtrl::CtrlEvent::eEventID kZoomModeChangedEvent = VCtrl::CtrlEvent::eReserved3;
    static constexpr const char kZoomModeOptionKey[] = "WaveDisplayZoomMode";
    static constexpr const char kStyleName[] = "WaveDisplayStyle";
    // Layer keys after the cache key and the default postfix; an empty one
    // is drawn every time.
    static constexpr const char* kLayerKeys[6] = {"bkg", "", "mks", "tlne", "dvd", ""};
    static constexpr int kLayerCount = 6;

    explicit WaveDisplay(VFoundation::VClass* cls = nullptr);
    ~WaveDisplay() override;

    // --- Operations deriving displays override, in this order.
    // A new file rebuilds the lanes, resets the markers to the whole file and
    // applies the auto-zoom; the same file re-reads the markers and redraws
    // only when they moved (and rebuilds the lanes when its channel count no
    // longer matches them).
    virtual void SetAudioFile(const VFoundation::VObjectRef<AudioFile>& file);
    // Drops the cached images and redraws; true also recomputes the lanes.
    virtual void UpdateDisplay(bool recomputeLanes);
    // Sample frames; negative hides the cursor. Invalidates only the two
    // strips around the old and the new column.
    virtual void SetPlaybackPosition(double frame);
    double ConvertXToTime(int x) const override;
    int ConvertTimeToX(double seconds) const override;
    bool GetStartAndEndPositions(int& startX, int& endX, int& loopStartX, int& loopEndX, bool& loopShown) override;
    // Always within 0 .. length - 1; 0 without a file.
    virtual unsigned int ConvertXToSamplePosition(int x) const;
    virtual int ConvertSamplePositionToX(unsigned int frame) const;
    // The root's live-resize notices: toggles cached drawing off and on.
    void HandleControlEvent(const VCtrl::CtrlEvent& event) override;
    // The instrument's tempo, 120 without a delegate.
    virtual double GetTempo() const;
    virtual void ComputeComponentAreas();
    // The visible start and duration in seconds; false without a file or
    // slider. The whole file in sampling mode.
    virtual bool GetDurationAndStartPosition(double& start, double& duration) const;

    // --- Control overrides.
    using CtrlPanel::SetRect;
    void SetRect(int x, int y, int width, int height) override;
    void Draw(VCtrl::GraphicsContext& context) override;
    void DrawLayer(VCtrl::GraphicsContext& context, int layer) override;
    void ConnectedToRoot() override;
    void AboutToBeDisconnectedFromRoot() override;
    // Six layers keyed by the cache key; none without a key or a file.
    LayerStateInfo GetLayerStateInfo() const override;

    // --- Zoom controls, wired once by the owner after its skin is loaded. A
    // replaced control keeps the handlers registered on it; they do nothing
    // once the display is gone.
    void SetScrollBar(const VFoundation::VObjectRef<WaveDisplayZoomSlider>& slider);
    void SetZoomButtons(const VFoundation::VObjectRef<VCtrl::CtrlButton>& zoomIn,
                        const VFoundation::VObjectRef<VCtrl::CtrlButton>& zoomOut);
    // Takes its value from the setting and writes every change back to it.
    void SetZoomModeButtons(const VFoundation::VObjectRef<VCtrl::CtrlButtonGroup>& group);

    // 1 both markers, 2 the start marker, 3 the end marker, else 0.
    int GetAutoZoomMode() const;
    void DoZoomToStartAndEndMarkers();
    void DoZoomToStartMarker();
    void DoZoomToEndMarker();
    void DoResetZoom();
    // factor 2 halves the visible size; anchor is the share of the change
    // taken from the left (0.5 keeps the centre).
    void ZoomIn(float factor, float anchor);

    void SetSamplingMode(bool sampling);
    bool IsInSamplingMode() const { return m_samplingMode; }
    void UpdateChannelsSamplingMode();
    void BuildZeroCrossingSearchMap();
    void SetChannelRenderState(bool cached);
    // Whether the cursor is drawn; the owner redraws.
    void DrawPlaybackPosition(bool show) { m_cursorShown = show; }
    void DrawBackground(VCtrl::GraphicsContext& context);

    // --- Markers (frames; the end and loop end are exclusive).
    void ShowStartAndEndMarkers(bool show);
    void SetStartMarkerPosition(unsigned int frame, bool redraw);
    void SetEndMarkerPosition(unsigned int frame, bool redraw);
    void ShowLoopMarkers(bool show);
    void SetLoopStartMarkerPosition(unsigned int frame, bool redraw);
    void SetLoopEndMarkerPosition(unsigned int frame, bool redraw);
    // The first frame the marker stands for (the end ones: value - 1).
    int GetStartPositionOfMarker(EDraggableElements element) const;
    // Nothing when the columns are equal; a negative height is the
    // display's. The two strips around a moved vertical line.
    void InvalidateLine(int oldX, int newX, int top, int height);
    // The marker whose handle lies under the point (display coordinates):
    // loop end, loop start, end, start; the first hit wins.
    EDraggableElements GetDragObject(const VCtrl::TPoint<int>& point) const;
    // floor(0.75 of the strip) rounded up to even: 12 for 15 pixels.
    static int HandleDiameter(int stripHeight);
    void DrawStartAndEndMarkers(VCtrl::GraphicsContext& context);
    void DrawLoopMarkers(VCtrl::GraphicsContext& context);
    // The label is the owner's and is not drawn.
    void DrawMarkers(VCtrl::GraphicsContext& context, double time1, double time2, const VCtrl::SColour& colour1,
                     const VCtrl::SColour& colour2, const VFoundation::VString& label);

    // --- Mouse. Every handler clamps y to the display before it sorts the
    // point into a zone; the zone ignores x.
    EZone GetZone(const VCtrl::TPoint<int>& point) const;
    bool OnMouseLButtonDown(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonUp(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseRButtonDown(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseMove(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonDblClick(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseWheel(const VCtrl::TPoint<int>& point, float delta, int modifiers) override;
    // The frames a marker drag snaps within, in pixels.
    static constexpr int kSnapPixels = 20;

    // --- The time ruler. The mode is kept under the registry name followed
    // by the key below, as "Beats" or "Msec"; without a name nothing is kept
    // and the ruler stays in beats.
    static constexpr const char kTimelineModeKey[] = "WaveDisplayTimelineMode";
    void SetTimelineRegistryName(const VFoundation::VString& name);
    const VFoundation::VString& GetTimelineRegistryName() const { return m_timelineRegistryName; }
    void LoadTimelineMode();
    void SaveTimelineMode();
    // The menu's choice: stores the mode and redraws the ruler alone.
    void ChooseTimelineMode(bool beats);
    void DrawTimeline(VCtrl::GraphicsContext& context);
    // The times (seconds, before the marker offset) the time-mode ruler
    // ticks at for that view, in order and without repeats; out is cleared
    // first. Long views visit the multiples of their unit directly.
    static void GetTimeTicks(double startMs, double durationMs, std::vector<double>& out);
    // "%d:%02d:%02d": minutes, seconds, milliseconds of q milliseconds.
    static void FormatTimeLabel(int milliseconds, char* text, size_t size);

    // --- Owner's wiring and the tests' view.
    void SetDisplayListener(IWaveDisplayListener* listener) { m_listener = listener; }
    IWaveDisplayListener* GetDisplayListener() const { return m_listener; }
    const VFoundation::VObjectRef<AudioFile>& GetAudioFile() const { return m_audioFile; }
    const VCtrl::TRect<int>& GetMarkerStripRect() const { return m_markerRect; }
    const VCtrl::TRect<int>& GetWaveAreaRect() const { return m_waveRect; }
    const VCtrl::TRect<int>& GetTimelineRect() const { return m_timelineRect; }
    const VFoundation::VObjectRef<VCtrl::CtrlScrollView>& GetLanesScrollView() const { return m_lanesScrollView; }
    const VFoundation::VObjectRef<VCtrl::CtrlPanel>& GetLanesPanel() const { return m_lanesPanel; }
    const VFoundation::VObjectRef<WaveDisplayZoomSlider>& GetZoomSlider() const { return m_zoomSlider; }
    const VFoundation::VObjectArrayTmpl<WaveDisplayChannel>& GetLanes() const { return m_lanes; }
    bool IsCursorShown() const { return m_cursorShown; }
    double GetPlaybackPosition() const { return m_playbackPosition; }
    int GetCursorColumn() const { return m_cursorColumn; }
    bool AreStartAndEndMarkersShown() const { return m_showStartAndEnd; }
    bool AreLoopMarkersShown() const { return m_showLoop; }
    unsigned int GetStartMarker() const { return m_startMarker; }
    unsigned int GetEndMarker() const { return m_endMarker; }
    unsigned int GetLoopStartMarker() const { return m_loopStartMarker; }
    unsigned int GetLoopEndMarker() const { return m_loopEndMarker; }
    EDraggableElements GetDragElement() const { return m_dragElement; }
    const std::vector<uint32_t>& GetZeroCrossings() const;
    bool IsTimelineInBeats() const { return m_timelineInBeats; }

protected:
    // A change of the slider's values (at least the epsilon): the slider
    // takes them (clamping) and the display redraws.
    bool ChangeZoom(float start, float size, bool refresh);
    // The lane road of a new file: one lane per channel of its buffer.
    void RebuildLanes();
    void RemoveLanes();
    // The markers from the file: 0 .. length, the loop on its region.
    void ReadMarkersFromFile();
    void ApplyAutoZoom(int mode);
    void ZoomAroundMarker(uint64_t marker);
    void SetFileMarker(uint32_t& marker, unsigned int frame, bool redraw);
    // The cached marker image goes and the marker strip is redrawn.
    void DropMarkerLayer();
    void EnableZoomInForHandle();
    VFoundation::SString LayerKey(const char* name) const;
    double VisibleSpan(double& start, double& duration) const;
    void DrawStripFill(VCtrl::GraphicsContext& context, const VCtrl::TRect<int>& rect);
    void DrawCenterLine(VCtrl::GraphicsContext& context);
    void DrawCursor(VCtrl::GraphicsContext& context);
    // The column of a marker frame as drawing and hit testing see it.
    int MarkerColumn(uint32_t frame) const;
    // A marker drag's move: snap, the pair, the listener, the scroll.
    void DragMarkerTo(unsigned int frame, int modifiers);
    unsigned int SnapToZeroCrossing(unsigned int frame) const;
    void ScrollToShow(unsigned int frame);
    void DrawBeatsRuler(VCtrl::GraphicsContext& context, double startMs, double durationMs, double offset);
    void DrawTimeRuler(VCtrl::GraphicsContext& context, double startMs, double durationMs, double offset);
    void StartRulerLabels();
    // The label of this text at x, from the kept ones where it was drawn before.
    void DrawRulerLabel(VCtrl::GraphicsContext& context, int x, const char* text, const VCtrl::SColour& colour,
                        const VCtrl::LayoutString::FontRef& font, int& width);

    IWaveDisplayListener* m_listener = nullptr;
    VFoundation::VObjectRef<AudioFile> m_audioFile;
    bool m_samplingMode = false;
    VCtrl::TRect<int> m_markerRect;
    VCtrl::TRect<int> m_waveRect;
    VCtrl::TRect<int> m_timelineRect;
    VFoundation::VObjectRef<VCtrl::CtrlScrollView> m_lanesScrollView;
    VFoundation::VObjectRef<VCtrl::CtrlPanel> m_lanesPanel;
    VFoundation::VObjectRef<WaveDisplayZoomSlider> m_zoomSlider;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_zoomInButton;
    VFoundation::VObjectRef<VCtrl::CtrlButton> m_zoomOutButton;
    VFoundation::VObjectRef<VCtrl::CtrlButtonGroup> m_zoomModeGroup;
    VFoundation::VObjectArrayTmpl<WaveDisplayChannel> m_lanes;
    bool m_cursorShown = false;
    double m_playbackPosition = -1.0;
    int m_cursorColumn = -1;
    bool m_showStartAndEnd = false;
    uint32_t m_startMarker = 0;
    uint32_t m_endMarker = 0;
    bool m_showLoop = false;
    uint32_t m_loopStartMarker = 0;
    uint32_t m_loopEndMarker = 0;
    EDraggableElements m_dragElement = kDragNone;
    int m_dragState = 0;
    VCtrl::TPoint<int> m_mouseDownPoint;
    // Built at its first use: a long take's map would stall the tick that
    // shows it, and only a snapping drag reads it.
    mutable std::vector<uint32_t> m_zeroCrossings;
    mutable bool m_zeroCrossingsStale = false;
    VFoundation::VString m_zoomModeOptionKey;
    bool m_timelineInBeats = true;
    VFoundation::VString m_timelineRegistryName;

private:
    void ConstructInternalControls();

    // What the handlers on the zoom controls hold: empty once the display
    // is gone, since the controls may outlive it.
    std::shared_ptr<WaveDisplay*> m_self;
    // The ruler's ticks of the last time-mode draw; kept to draw without
    // allocating.
    std::vector<double> m_timeTicks;
    // The ruler's label texts, kept from draw to draw so that a label that
    // shows again is not laid out again.
    struct RulerLabel
    {
        VCtrl::LayoutString layout;
        int width = -1;
        bool used = false;
    };
    std::vector<RulerLabel> m_rulerLabels;
};
