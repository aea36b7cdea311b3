/*
 * Shows an audio file as one waveform lane per channel beneath a timeline and a marker strip. The
 * zoom slider holds the visible window as fractions of the file; GetDurationAndStartPosition turns
 * them into seconds, and the conversions between time, frame and column build on that. Zoom
 * commands write to the slider first, then UpdateDisplay recomputes the lanes and drops cached
 * images. SetAudioFile replaces lanes, markers and zero crossings when the file changes. Handlers
 * placed on the owner's controls reach the display through a shared cell that the destructor
 * empties. SetRect must supply a size before columns mean anything.
 */
#include "WaveDisplay.h"

#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlEvent.h"
#include "CtrlRoot.h"
#include "CtrlScrollView.h"
#include "CtrlStyle.h"
#include "GraphicsContext.h"
#include "GraphicsRenderer.h"
#include "IEditorDelegate.h"
#include "IWaveDisplayListener.h"
#include "Options.h"
#include "RelaxedCell.h"
#include "SliceAnalysis.h"
#include "SliceAnalyzer.h"
#include "SongInfo.h"
#include "VAudioBuffer.h"
#include "VColour.h"
#include "WaveDisplayChannel.h"
#include "WaveDisplayStyle.h"
#include "WaveDisplayZoomSlider.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

using VCtrl::CtrlEvent;
using VCtrl::CtrlStyle;
using VCtrl::GraphicsContext;
using VCtrl::SColour;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VObjectRef;

V_IMPLEMENT_CLASS(WaveDisplay, VCtrl::CtrlPanel)

namespace {

// The display's colours fall back to these when the sheet leaves one out.
SColour Purple()
{
    return SColour(VCtrl::VColour::Purple());
}
SColour White()
{
    return SColour(VCtrl::VColour::White());
}
SColour Pink()
{
    return SColour(VCtrl::VColour::Pink());
}

// Values closer than kZoomEpsilon count as equal. The negated comparison makes a value that is not
// a number count as different.
bool Differs(float a, float b)
{
    return !(std::fabs(a - b) < WaveDisplay::kZoomEpsilon);
}

// A column far outside the view pins to the int range instead of wrapping.
int TruncateToColumn(double x)
{
    // Only a value that is not a number differs from itself; it becomes column 0.
    if (!(x == x)) return 0;
    // Both limits are tested before the cast, because converting a double outside the int range is
    // undefined in C++. Inside the range the fraction is dropped, so 7.9 becomes 7.
    if (x >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (x <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(x);
}

} // namespace

// Pairs each start marker with its end marker and the other way round; applying it twice to a
// marker returns the same marker.
WaveDisplay::EDraggableElements WaveDisplay::GetPartner(EDraggableElements element)
{
    switch (element)
    {
    case kDragStartMarker: return kDragEndMarker;
    case kDragEndMarker: return kDragStartMarker;
    case kDragLoopStartMarker: return kDragLoopEndMarker;
    case kDragLoopEndMarker: return kDragLoopStartMarker;
    default: return kDragNone;
    }
}

// The cell created here holds a plain pointer to the display. Handlers keep weak references to the
// cell, so they neither keep the display alive nor call it after destruction.
WaveDisplay::WaveDisplay(VFoundation::VClass* cls)
    : CtrlPanel(CtrlStyle::FindStyleWithName(SString(kStyleName)), cls ? cls : TheClass()),
      m_zoomModeOptionKey(kZoomModeOptionKey), m_self(std::make_shared<WaveDisplay*>(this))
{
    ConstructInternalControls();
}

WaveDisplay::~WaveDisplay()
{
    // Handlers left on the owner's controls see an empty cell from now on.
    *m_self = nullptr;
    // The lanes hold this display as their delegate.
    RemoveLanes();
}

// The scroll view and the panel inside it are made once and kept for the display's lifetime; a new
// file replaces only the lanes. They get their place and parents in SetRect, so they are unusable
// as containers until then.
void WaveDisplay::ConstructInternalControls()
{
    const VObjectRef<CtrlStyle> invisible = CtrlStyle::GetInvisibleStyle();
    m_lanesScrollView = VCtrl::CtrlScrollView::NewTyped();
    m_lanesScrollView->SetStyle(invisible);
    m_lanesScrollView->SetStyleAttribute(CtrlStyle::enumDisabledDrawMode, static_cast<unsigned char>(0));
    m_lanesScrollView->SetEnabled(false);
    m_lanesPanel = VCtrl::CtrlPanel::NewTyped();
    m_lanesPanel->SetStyle(invisible);
    m_lanesPanel->SetStyleAttribute(CtrlStyle::enumDisabledDrawMode, static_cast<unsigned char>(0));
    m_lanesPanel->SetEnabled(false);
    // Keeps the whole file in view until the owner attaches its skin's
    // slider; never put in the tree.
    m_zoomSlider = WaveDisplayZoomSlider::NewTyped();
}

// --- Geometry

void WaveDisplay::SetRect(int x, int y, int width, int height)
{
    // The base class must store the size first, since ComputeComponentAreas reads it back through
    // Width and Height.
    Ctrl::SetRect(x, y, width, height);
    ComputeComponentAreas();
    m_lanesScrollView->Init(0, m_waveRect, this, nullptr);
    // Read before the panel's Init, which gives it the new size and would hide that it was empty.
    const bool wasEmpty = m_lanesPanel->Width() <= 0 || m_lanesPanel->Height() <= 0;
    m_lanesPanel->Init(0, TRect<int>(0, 0, m_lanesScrollView->Width(), m_lanesScrollView->Height()),
                       m_lanesScrollView.get(), nullptr);
    // Lanes made before the first placement had no height to share, and the
    // resize modes do not act from an empty rectangle.
    if (wasEmpty && !m_lanes.IsEmpty())
    {
        const int count = static_cast<int>(m_lanes.Count());
        // The division drops the remainder: 201 pixels for two lanes give 100 each. The count
        // cannot be 0 because an empty list is excluded above.
        const int laneHeight = std::max(m_waveRect.height, 0) / count;
        for (int i = 0; i < count; ++i)
            m_lanes[static_cast<uint64_t>(i)]->SetRect(0, i * laneHeight, m_waveRect.width, laneHeight);
    }
    // Set again, the view would detach the panel and its lanes first.
    if (m_lanesScrollView->GetScrollingControl() != m_lanesPanel.get())
        m_lanesScrollView->SetScrollingControl(m_lanesPanel.get());
}

// Stacks the timeline, the marker strip and the wave area from top to bottom. A control lower than
// two strips gives the wave area a negative height, which is why lane heights are clamped to 0
// where they are computed.
void WaveDisplay::ComputeComponentAreas()
{
    const int w = Width();
    const int h = Height();
    m_timelineRect = TRect<int>(0, 0, w, kStripHeight);
    m_markerRect = TRect<int>(0, kStripHeight, w, kStripHeight);
    m_waveRect = TRect<int>(0, 2 * kStripHeight, w, h - 2 * kStripHeight);
}

bool WaveDisplay::GetDurationAndStartPosition(double& start, double& duration) const
{
    if (!m_audioFile || !m_zoomSlider) return false;
    const float length = static_cast<float>(m_audioFile->GetNumberOfFrames());
    const float rate = m_audioFile->GetSampleRate();
    const float seconds = rate > 0.0f ? length / rate : 0.0f;
    // While sampling, the slider is ignored and the whole file is in view.
    if (m_samplingMode)
    {
        start = 0.0;
        duration = static_cast<double>(seconds);
        return true;
    }
    start = static_cast<double>(m_zoomSlider->GetStart() * seconds);
    duration = static_cast<double>(seconds * m_zoomSlider->GetVisibleSize());
    return true;
}

// Returns the number of columns the visible time is spread over, with 0 meaning no conversion is
// possible. Two columns are taken off the width, which puts the start of the view at column 1, not
// 0.
double WaveDisplay::VisibleSpan(double& start, double& duration) const
{
    if (!GetDurationAndStartPosition(start, duration)) return 0.0;
    const int span = m_waveRect.width - 2;
    // No scale without a duration (a rate not above 0) or a column to
    // spread it over: every conversion answers 0 rather than an infinity.
    if (!(duration > 0.0) || span <= 0 || !std::isfinite(start) || !std::isfinite(duration)) return 0.0;
    return static_cast<double>(span);
}

// With a wave area 202 wide the span is 200. If the view starts at 2.5 s and lasts 5 s, column 101
// gives 100 * 5 / 200 + 2.5, which is 5 s. Columns outside the view are extrapolated, not clamped.
double WaveDisplay::ConvertXToTime(int x) const
{
    double start = 0.0;
    double duration = 0.0;
    const double span = VisibleSpan(start, duration);
    if (span <= 0.0) return 0.0;
    return static_cast<double>(x - 1) * duration / span + start;
}

// The inverse of ConvertXToTime: in the same view 5 s gives 200 * 0.5 + 1, column 101. A time
// outside the view yields a column outside it, so callers must test visibility themselves.
int WaveDisplay::ConvertTimeToX(double seconds) const
{
    double start = 0.0;
    double duration = 0.0;
    const double span = VisibleSpan(start, duration);
    if (span <= 0.0) return 0;
    return TruncateToColumn(span * ((seconds - start) / duration) + 1.0);
}

// Answers 0 without audio or a usable rate, a value that a real frame can also produce.
int WaveDisplay::ConvertSamplePositionToX(unsigned int frame) const
{
    if (!m_audioFile || !m_audioFile->HasAudioBuffer()) return 0;
    const float rate = m_audioFile->GetSampleRate();
    if (!(rate > 0.0f)) return 0;
    return ConvertTimeToX(static_cast<double>(static_cast<float>(frame) / rate));
}

unsigned int WaveDisplay::ConvertXToSamplePosition(int x) const
{
    if (!m_audioFile || !m_audioFile->HasAudioBuffer()) return 0;
    const uint32_t length = m_audioFile->GetNumberOfFrames();
    if (length == 0) return 0;
    double frame = ConvertXToTime(x) * static_cast<double>(m_audioFile->GetSampleRate());
    // A position left of the file, or one that is not a number, becomes frame 0.
    if (!(frame > 0.0)) frame = 0.0;
    // Holds the result to the last existing frame: in a file of 1000 frames anything further right
    // gives 999.
    frame = std::min(frame, static_cast<double>(length - 1));
    return static_cast<unsigned int>(frame);
}

// --- The file

void WaveDisplay::ReadMarkersFromFile()
{
    // The start and end markers span the whole file, while the loop pair takes the file's region.
    // The end marker is the frame count, one past the last frame. The caller must have checked
    // that a file is set.
    m_startMarker = 0;
    m_endMarker = m_audioFile->GetNumberOfFrames();
    m_loopStartMarker = m_audioFile->GetRegion().GetStartSample();
    m_loopEndMarker = m_audioFile->GetRegion().GetEndSample();
}

// Receives both a new file and the same file again after its contents changed. The same object
// takes the short path, which refreshes markers and rebuilds lanes only if the channel count
// differs; another object rebuilds everything.
void WaveDisplay::SetAudioFile(const VObjectRef<AudioFile>& file)
{
    if (m_zoomSlider) m_zoomSlider->GetOverview()->SetAudioFile(file);
    if (file.get() == m_audioFile.get())
    {
        if (!m_audioFile || !m_audioFile->HasAudioBuffer())
        {
            m_startMarker = m_endMarker = m_loopStartMarker = m_loopEndMarker = 0;
            return;
        }
        // While a marker is being dragged the view stays put, so the waveform does not move under
        // the mouse.
        if (m_dragElement == kDragNone) ApplyAutoZoom(GetAutoZoomMode());
        const uint32_t oldStart = m_startMarker;
        const uint32_t oldEnd = m_endMarker;
        const uint32_t oldLoopStart = m_loopStartMarker;
        const uint32_t oldLoopEnd = m_loopEndMarker;
        ReadMarkersFromFile();
        // The sampler reuses one file for every take: a mono take after a
        // stereo one must not keep a flat second lane.
        const bool relaned = m_lanes.Count() != m_audioFile->GetAudioBuffer()->GetChannelCount();
        if (relaned)
        {
            RebuildLanes();
            UpdateChannelsSamplingMode();
        }
        // Nothing visible moved, so a repeated call with unchanged content costs no repaint.
        if (!relaned && oldStart == 0 && oldEnd == m_endMarker && oldLoopStart == m_loopStartMarker &&
            oldLoopEnd == m_loopEndMarker)
            return;
        Invalidate();
        return;
    }

    m_audioFile = file;
    // Cleared before the test for audio, so a file without a buffer does not keep the positions of
    // the previous one.
    m_startMarker = m_endMarker = m_loopStartMarker = m_loopEndMarker = 0;
    if (!m_audioFile || !m_audioFile->HasAudioBuffer())
    {
        RemoveLanes();
        Invalidate();
        return;
    }
    RebuildLanes();
    ReadMarkersFromFile();
    const uint32_t length = m_audioFile->GetNumberOfFrames();
    // Limits the handle to one frame per pixel, the same bound ZoomIn uses: a slider 500 wide over
    // 50000 frames gives 0.01. An empty file is skipped to avoid dividing by 0.
    if (m_zoomSlider && length > 0)
        m_zoomSlider->SetMinHandleProportion(static_cast<float>(m_zoomSlider->Width()) / static_cast<float>(length));
    // The lanes were just created and have not been told the current mode.
    UpdateChannelsSamplingMode();
    BuildZeroCrossingSearchMap();
    // Comes after the markers are read, because the automatic zoom modes centre on them.
    ApplyAutoZoom(GetAutoZoomMode());
    Invalidate();
}

// Each lane is held both by the list and by the panel, so both must let go of it. The panel itself
// stays.
void WaveDisplay::RemoveLanes()
{
    m_lanes.RemoveAllObjects();
    if (m_lanesPanel) m_lanesPanel->RemoveAllChildren();
}

// Needs a file with an audio buffer; the callers check this. Every old lane is dropped first, so
// nothing is reused between files.
void WaveDisplay::RebuildLanes()
{
    RemoveLanes();
    const unsigned channels = m_audioFile->GetAudioBuffer()->GetChannelCount();
    // Also guards the two divisions below.
    if (channels == 0) return;
    const int laneHeight = std::max(m_waveRect.height, 0) / static_cast<int>(channels);
    const float share = 1.0f / static_cast<float>(channels);
    const VObjectRef<CtrlStyle> style = GetStyle();
    const std::string key = GetDrawingCacheUID().StdString();
    for (unsigned i = 0; i < channels; ++i)
    {
        VObjectRef<WaveDisplayChannel> lane = VFoundation::MakeRef<WaveDisplayChannel>(this);
        lane->SetDynamicCtrl(true);
        const int index = static_cast<int>(i);
        lane->Init(index, TRect<int>(0, index * laneHeight, m_waveRect.width, laneHeight), m_lanesPanel.get(),
                   nullptr);
        lane->SetStyle(style);
        // The top and bottom edges follow the panel's height as fractions, so lanes keep their
        // shares on resize. With two channels the first runs from 0 to 0.5 and the second from 0.5
        // to 1.
        lane->SetAxisResizeMode(Top, Relative, static_cast<float>(i) * share);
        lane->SetAxisResizeMode(Left, FixedNear, 0.0f);
        lane->SetAxisResizeMode(Bottom, Relative, static_cast<float>(i + 1) * share);
        lane->SetAxisResizeMode(Right, FixedNear, 0.0f);
        m_lanes.AddObject(VFoundation::VObjectRefCast<VFoundation::VObject>(lane));
        // Without a key of the display's own, lanes of two displays would
        // share one image of the same file; they then draw afresh.
        if (!key.empty()) lane->SetDrawingCacheUID(SString(key + "c" + std::to_string(i)));
        // The file comes last, when the lane already has its size, style and cache key.
        lane->SetAudioFile(m_audioFile.get(), i);
    }
}

// With recomputeLanes the lanes refresh their own data first. The cached images must go before the
// repaint, or the old picture could be shown again.
void WaveDisplay::UpdateDisplay(bool recomputeLanes)
{
    if (!m_audioFile) return;
    if (recomputeLanes)
        for (const VObjectRef<WaveDisplayChannel>& lane : m_lanes) lane->UpdateDisplay();
    ClearCachedImages();
    Invalidate();
}

// The mode changes which part of the file is in view, so lanes and cached layers are all
// refreshed. Setting the same value again does nothing.
void WaveDisplay::SetSamplingMode(bool sampling)
{
    if (sampling == m_samplingMode) return;
    m_samplingMode = sampling;
    UpdateChannelsSamplingMode();
    UpdateDisplay(true);
}

void WaveDisplay::UpdateChannelsSamplingMode()
{
    for (const VObjectRef<WaveDisplayChannel>& lane : m_lanes) lane->SetSamplingMode(m_samplingMode);
}

// Only empties the list and marks it stale; the search itself waits until GetZeroCrossings is
// first called. A file whose zero crossings are not asked for therefore costs no search.
void WaveDisplay::BuildZeroCrossingSearchMap()
{
    m_zeroCrossings.clear();
    m_zeroCrossingsStale = m_audioFile && m_audioFile->HasAudioBuffer();
}

// Fills the list on the first call after it was marked stale and returns the stored one
// afterwards. The reference is to the member itself, so its contents change when another file is
// set.
const std::vector<uint32_t>& WaveDisplay::GetZeroCrossings() const
{
    if (m_zeroCrossingsStale)
    {
        // Lowered before the work, so the search runs once even when there is no audio or nothing
        // is found.
        m_zeroCrossingsStale = false;
        if (m_audioFile && m_audioFile->HasAudioBuffer())
        {
            const VObjectRef<SliceAnalysis> analysis = SliceAnalysis::NewTyped();
            SliceAnalyzer::GetZeroCrossingPoints(*m_audioFile->GetAudioBuffer(), *analysis);
            m_zeroCrossings = std::move(analysis->GetZeroCrossings());
        }
    }
    return m_zeroCrossings;
}

// --- Zoom

int WaveDisplay::GetAutoZoomMode() const
{
    // Without the button group, or with a value outside 1 to 3, the answer is 0, for which
    // ApplyAutoZoom leaves the view alone.
    if (!m_zoomModeGroup) return 0;
    const int mode = m_zoomModeGroup->IntValue();
    return mode >= 1 && mode <= 3 ? mode : 0;
}

void WaveDisplay::ApplyAutoZoom(int mode)
{
    switch (mode)
    {
    case 1: DoZoomToStartAndEndMarkers(); break;
    case 2: DoZoomToStartMarker(); break;
    case 3: DoZoomToEndMarker(); break;
    default: break;
    }
}

// Moves the slider only if the start or the size really differs, and returns whether it did. With
// refresh false, redrawing is left to the caller.
bool WaveDisplay::ChangeZoom(float start, float size, bool refresh)
{
    if (!m_zoomSlider) return false;
    if (!Differs(start, m_zoomSlider->GetStart()) && !Differs(size, m_zoomSlider->GetVisibleSize())) return false;
    m_zoomSlider->UpdateToMatchStartPercentageAndSize(start, size);
    if (refresh) UpdateDisplay(true);
    return true;
}

void WaveDisplay::DoZoomToStartAndEndMarkers()
{
    if (!m_audioFile || !m_audioFile->HasAudioBuffer())
    {
        ChangeZoom(0.0f, 1.0f, true);
        return;
    }
    const int64_t length = m_audioFile->GetNumberOfFrames();
    // The fractions below are measured against length - 1, which must not be 0.
    if (length < 2)
    {
        ChangeZoom(0.0f, 1.0f, false);
        return;
    }
    // Signed 64-bit arithmetic lets the marker minus the margin fall below 0 before it is clamped;
    // unsigned values would wrap to a huge position.
    const int64_t lo = std::max<int64_t>(static_cast<int64_t>(m_startMarker) - kMarkerZoomMargin, 0);
    const int64_t hi = std::min<int64_t>(static_cast<int64_t>(m_endMarker) + kMarkerZoomMargin, length - 1);
    const float last = static_cast<float>(length - 1);
    const float start = m_startMarker != 0 ? static_cast<float>(lo - 1) / last : 0.0f;
    // The window is measured from first to last frame: in a file of 1001 frames, markers whose
    // margins reach both ends give 1000 / 1000, the whole file.
    const float size = static_cast<float>(hi - lo) / last;
    ChangeZoom(start, size, true);
}

void WaveDisplay::DoZoomToStartMarker() { ZoomAroundMarker(m_startMarker); }

void WaveDisplay::DoZoomToEndMarker() { ZoomAroundMarker(m_endMarker); }

// A window of the file centred on the marker; a marker at 0 shows the start.
void WaveDisplay::ZoomAroundMarker(uint64_t marker)
{
    if (!m_audioFile || !m_audioFile->HasAudioBuffer())
    {
        ChangeZoom(0.0f, 1.0f, true);
        return;
    }
    const int64_t length = m_audioFile->GetNumberOfFrames();
    if (length < 2)
    {
        ChangeZoom(0.0f, 1.0f, false);
        return;
    }
    // The window is a fixed fraction of the file, so its length in frames grows with the file.
    // Half of it is taken off the marker to place the marker in the middle.
    const int window = static_cast<int>(static_cast<float>(length) * kMarkerWindow);
    float start = marker != 0 ? static_cast<float>(static_cast<int64_t>(marker) - window / 2 - 1) /
                                    static_cast<float>(length - 1)
                              : 0.0f;
    // A marker closer to the beginning than half a window shows the first window of the file and
    // is then left of the middle.
    if (start < 0.0f) start = 0.0f;
    ChangeZoom(start, kMarkerWindow, true);
}

// Writes to the slider without the comparison ChangeZoom makes, and redraws even if the whole file
// was already in view.
void WaveDisplay::DoResetZoom()
{
    if (m_zoomSlider) m_zoomSlider->UpdateToMatchStartPercentageAndSize(0.0f, 1.0f);
    UpdateDisplay(true);
}

void WaveDisplay::ZoomIn(float factor, float anchor)
{
    // A factor of 1 changes nothing, and 0 would divide by zero.
    if (factor == 1.0f || factor == 0.0f) return;
    if (!m_audioFile || !m_audioFile->HasAudioBuffer() || !m_zoomSlider) return;
    const uint32_t length = m_audioFile->GetNumberOfFrames();
    if (length == 0) return;
    const float oldSize = m_zoomSlider->GetVisibleSize();
    // At least one frame per pixel of the slider.
    const float size =
        std::max(oldSize / factor, static_cast<float>(m_zoomSlider->Width()) / static_cast<float>(length));
    const float start = m_zoomSlider->GetStart() + (oldSize - size) * anchor;
    if (!ChangeZoom(start, size, true)) return;
    Invalidate(m_markerRect, this);
}

// The handle's width stands for the zoom depth: the button is disabled once the handle is no wider
// than kZoomInMinHandleWidth.
void WaveDisplay::EnableZoomInForHandle()
{
    if (m_zoomInButton && m_zoomSlider)
        m_zoomInButton->SetEnabled(m_zoomSlider->GetHandleRect().width > kZoomInMinHandleWidth);
}

// Replaces the slider made at construction with the owner's. Passing null leaves the display
// without one, and the time conversions then answer 0.
void WaveDisplay::SetScrollBar(const VObjectRef<WaveDisplayZoomSlider>& slider)
{
    m_zoomSlider = slider;
    if (!m_zoomSlider) return;
    const std::weak_ptr<WaveDisplay*> self = m_self;
    m_zoomSlider->SetListener(CtrlEvent::eValueChanged, [self](const CtrlEvent&) {
        const auto cell = self.lock();
        WaveDisplay* display = cell ? *cell : nullptr;
        if (!display) return;
        // The display is redrawn before its listeners are told, so they find the new view in
        // place.
        display->UpdateDisplay(true);
        display->NotifyListeners(CtrlEvent::eCustom);
        display->EnableZoomInForHandle();
    });
    // While the slider is held the lanes draw without cached images, since each step changes what
    // they show. Releasing it switches caching back on.
    m_zoomSlider->SetListener(CtrlEvent::eMouseLButtonDown, [self](const CtrlEvent&) {
        const auto cell = self.lock();
        if (cell && *cell) (*cell)->SetChannelRenderState(false);
    });
    m_zoomSlider->SetListener(CtrlEvent::eMouseLButtonUp, [self](const CtrlEvent&) {
        const auto cell = self.lock();
        if (cell && *cell) (*cell)->SetChannelRenderState(true);
    });
}

void WaveDisplay::SetZoomButtons(const VObjectRef<VCtrl::CtrlButton>& zoomIn,
                                 const VObjectRef<VCtrl::CtrlButton>& zoomOut)
{
    m_zoomInButton = zoomIn;
    m_zoomOutButton = zoomOut;
    const std::weak_ptr<WaveDisplay*> self = m_self;
    if (m_zoomInButton)
        m_zoomInButton->SetListener(CtrlEvent::eValueChanged, [self](const CtrlEvent&) {
            const auto cell = self.lock();
            WaveDisplay* display = cell ? *cell : nullptr;
            if (!display) return;
            // Factor 2 halves the visible part around its centre; the zoom-out button below passes
            // 0.5 and doubles it. The handle is checked afterwards because its width follows the
            // new size.
            display->ZoomIn(2.0f, 0.5f);
            // Greyed once the handle is down to its narrowest.
            display->EnableZoomInForHandle();
            display->NotifyListeners(CtrlEvent::eCustom);
        });
    if (m_zoomOutButton)
        m_zoomOutButton->SetListener(CtrlEvent::eValueChanged, [self](const CtrlEvent&) {
            const auto cell = self.lock();
            WaveDisplay* display = cell ? *cell : nullptr;
            if (!display) return;
            display->ZoomIn(0.5f, 0.5f);
            display->EnableZoomInForHandle();
            display->NotifyListeners(CtrlEvent::eCustom);
        });
}

void WaveDisplay::SetZoomModeButtons(const VObjectRef<VCtrl::CtrlButtonGroup>& group)
{
    m_zoomModeGroup = group;
    if (!m_zoomModeGroup) return;
    const std::weak_ptr<WaveDisplay*> self = m_self;
    // One handler serves both the press and the value change, so a press that leaves the value as
    // it was can still apply the mode again. The choice is stored before anything else happens,
    // even when no file is loaded.
    const VCtrl::Ctrl::EventFunction handler = [self](const CtrlEvent&) {
        const auto cell = self.lock();
        WaveDisplay* display = cell ? *cell : nullptr;
        if (!display || !display->m_zoomModeGroup) return;
        const int mode = display->m_zoomModeGroup->IntValue();
        Options::WriteInteger(SString(display->m_zoomModeOptionKey.StdString()), mode);
        if (display->m_audioFile && display->m_dragElement == kDragNone) display->ApplyAutoZoom(mode);
        display->NotifyListeners(kZoomModeChangedEvent);
    };
    m_zoomModeGroup->SetListener(CtrlEvent::eMouseLButtonDown, handler);
    m_zoomModeGroup->SetListener(CtrlEvent::eValueChanged, handler);
    // Restores the stored mode, or 0 if none was saved. This comes after the handlers are
    // attached.
    m_zoomModeGroup->SetValue(Options::ReadInteger(SString(m_zoomModeOptionKey.StdString()), 0));
}

// --- Render state

void WaveDisplay::ConnectedToRoot()
{
    CtrlPanel::ConnectedToRoot();
    if (VCtrl::CtrlRoot* root = RootCtrlInterface()) root->AddListener(this, CtrlEvent::eLiveResize);
}

void WaveDisplay::AboutToBeDisconnectedFromRoot()
{
    // Removed while the root can still be reached, before the base class takes the display out of
    // the tree. This mirrors ConnectedToRoot, where the base class goes first.
    if (VCtrl::CtrlRoot* root = RootCtrlInterface()) root->RemoveListener(this);
    CtrlPanel::AboutToBeDisconnectedFromRoot();
}

// The event's direction is not read here, so the current renderer decides: a cached one switches
// to direct drawing, and any other switches to cached.
void WaveDisplay::HandleControlEvent(const CtrlEvent& event)
{
    if (event.GetEventID() != CtrlEvent::eLiveResize) return;
    const bool cached = GetRenderer() && GetRenderer()->IsKindOfClass(VCtrl::CachedGraphicsRenderer::TheClass());
    SetChannelRenderState(!cached);
}

// Switches between cached and direct drawing. The display itself changes renderer only if it has a
// cache key, while the lanes change in either case.
void WaveDisplay::SetChannelRenderState(bool cached)
{
    const VObjectRef<VCtrl::GraphicsRenderer> renderer(
        cached ? static_cast<VCtrl::GraphicsRenderer*>(VCtrl::CachedGraphicsRenderer::SharedRenderer())
               : VCtrl::GraphicsRenderer::DefaultRenderer());
    if (!GetDrawingCacheUID().IsEmpty()) SetRenderer(renderer);
    for (const VObjectRef<WaveDisplayChannel>& lane : m_lanes)
    {
        lane->SetRenderer(renderer);
        // Images kept from before would be of no use while the lanes draw directly.
        if (!cached) lane->ClearCachedImages();
    }
}

// --- Playback cursor

void WaveDisplay::SetPlaybackPosition(double frame)
{
    // The same position while the cursor is shown needs no work.
    if (m_cursorShown && frame == m_playbackPosition) return;
    // A negative frame hides the cursor: DrawCursor tests the flag, and the position is kept as
    // -1.
    if (frame < 0.0)
    {
        m_playbackPosition = -1.0;
        m_cursorShown = false;
    }
    else
    {
        m_playbackPosition = frame;
        m_cursorShown = true;
    }
    if (!m_audioFile || !m_audioFile->HasAudioBuffer()) return;
    // A position at or past the end of the file leaves the column where it was.
    if (!(frame < static_cast<double>(m_audioFile->GetNumberOfFrames()))) return;
    const int x = ConvertTimeToX(m_playbackPosition / static_cast<double>(m_audioFile->GetSampleRate()));
    // Playback often advances by less than one column; no repaint is needed then.
    if (x == m_cursorColumn) return;
    const int height = m_waveRect.height < 0 ? Height() : m_waveRect.height;
    // Both strips lead by the same margin: the 2-pixel line covers part of
    // the column left of its own, which a strip starting at the old column
    // would leave painted after a jump.
    Invalidate(m_cursorColumn - kLineStripLead, m_waveRect.y, kLineStripWidth, height, this);
    Invalidate(x - kLineStripLead, m_waveRect.y, kLineStripWidth, height, this);
    // Stored last, because the first strip above still needs the old column.
    m_cursorColumn = x;
}

// --- Drawing

SString WaveDisplay::LayerKey(const char* name) const
{
    // The display's own key comes first, which keeps equally named layers of two displays apart as
    // long as their keys differ.
    return SString(GetDrawingCacheUID().StdString() + GetDefaultLayerStateInfoPostfix().StdString() + name);
}

// An empty list means there is nothing to cache, either for lack of a key or of a file. Otherwise
// the order of kLayerKeys must match the cases in DrawLayer, as the position is the index.
VCtrl::Ctrl::LayerStateInfo WaveDisplay::GetLayerStateInfo() const
{
    if (GetDrawingCacheUID().IsEmpty() || !m_audioFile) return {};
    LayerStateInfo layers;
    layers.reserve(kLayerCount);
    const TRect<int> bounds(0, 0, Width(), Height());
    for (const char* name : kLayerKeys) layers.emplace_back(*name ? LayerKey(name) : SString(), bounds);
    return layers;
}

void WaveDisplay::Draw(GraphicsContext& context)
{
    for (int layer = 0; layer < kLayerCount; ++layer) DrawLayer(context, layer);
}

// The indices run from back to front, so the centre line and the cursor lie over the lanes. An
// unknown index draws nothing.
void WaveDisplay::DrawLayer(GraphicsContext& context, int layer)
{
    switch (layer)
    {
    case 0: DrawBackground(context); break;
    // The lanes are child controls; painting them as a layer of their own allows other layers on
    // top of them.
    case 1: DrawChildren(context); break;
    case 2:
        // Without a file the marker strip shows only the background.
        if (!m_audioFile) break;
        DrawStripFill(context, m_markerRect);
        DrawStartAndEndMarkers(context);
        DrawLoopMarkers(context);
        break;
    case 3: DrawTimeline(context); break;
    case 4: DrawCenterLine(context); break;
    case 5: DrawCursor(context); break;
    default: break;
    }
}

void WaveDisplay::DrawBackground(GraphicsContext& context)
{
    const SColour fill = CtrlStyle::GetColour(this, CtrlStyle::colFill, Purple());
    const SColour altFill = CtrlStyle::GetColour(this, CtrlStyle::colAltFill, Purple());
    const float w = static_cast<float>(Width());
    const float h = static_cast<float>(Height());
    const VCtrl::GraphicsRect bounds(0.0f, 0.0f, w, h);
    // Two equal colours need no gradient. Otherwise the fill colour sits at the top and bottom
    // edges and the alternative one in the middle.
    if (fill == altFill)
    {
        context.DrawRectSolid(bounds, fill);
        return;
    }
    context.DrawRectLinearFill(bounds, VCtrl::GraphicsPoint(w * 0.5f, 0.0f), VCtrl::GraphicsPoint(w * 0.5f, h),
                               GraphicsContext::StopList{{0.0f, fill}, {0.5f, altFill}, {1.0f, fill}});
}

void WaveDisplay::DrawStripFill(GraphicsContext& context, const TRect<int>& rect)
{
    context.DrawRectSolid(rect, CtrlStyle::GetColour(this, WaveDisplayStyle::colTimelineBackground, Purple()));
}

void WaveDisplay::DrawCenterLine(GraphicsContext& context)
{
    if (!m_audioFile || !m_audioFile->HasAudioBuffer()) return;
    // The line separates the two lanes of a stereo file, so other channel counts get none. In a
    // wave area 200 high it lies 100 below the top, where the second lane begins.
    if (m_audioFile->GetAudioBuffer()->GetChannelCount() != 2) return;
    const int y = m_waveRect.y + m_waveRect.height / 2;
    context.DrawLine(0, y, m_waveRect.width, y, CtrlStyle::GetColour(this, WaveDisplayStyle::colCenterLine, Pink()),
                     1.0f, GraphicsContext::kLineStyleDashed);
}

void WaveDisplay::DrawCursor(GraphicsContext& context)
{
    // A negative column lies left of the view, for instance after zooming past the playback
    // position.
    if (!m_cursorShown || m_cursorColumn < 0) return;
    context.DrawLine(m_cursorColumn, m_waveRect.y, m_cursorColumn, m_waveRect.y + m_waveRect.height,
                     CtrlStyle::GetColour(this, WaveDisplayStyle::colPlaybackMarker, White()), 2.0f,
                     GraphicsContext::kLineStyleSolid);
}

// Falls back to kDefaultTempo when there is no delegate or the delegate has no song information,
// so callers need no check of their own.
double WaveDisplay::GetTempo() const
{
    if (!m_delegate) return kDefaultTempo;
    const VDSP::SongInfo* info = m_delegate->GetSongInfo();
    if (!info) return kDefaultTempo;
    // The audio thread writes the tempo while the editor draws.
    return static_cast<double>(LoadRelaxed(info->tempo));
}
