/*
 * Shows one layer of the current pad on top of WaveDisplay: it copies the layer's markers into the
 * display, paints envelope and loop overlays, and turns drags into synth messages with undo
 * entries. UpdateDisplay brings in model changes; while the control is modal it repaints only
 * parts, otherwise it hands over to the base. A marker press records the stored frames, later
 * changes go out through OnDraggableElementChanged, and GetRedoObject builds the counterpart of an
 * entry. Envelope drags pass through the same mouse methods but depend on the hovered handle, the
 * dragging flag and the frozen timeline length.
 */
#include "LayerWaveDisplay.h"

#include "AllocationManager.h"
#include "CtrlScrollView.h"
#include "CtrlStyle.h"
#include "EngineState.h"
#include "PadState.h"
#include "WaveDisplayStyle.h"
#include "AudioFileMarkers.h"
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "Defines.h"
#include "GraphicsContext.h"
#include "IEditorDelegate.h"
#include "Layer.h"
#include "MessageType.h"
#include "MultiMessageUndoObject.h"
#include "Options.h"
#include "Pad.h"
#include "UndoManager.h"
#include "UndoObject.h"
#include "VMouse.h"
#include "VAudioBuffer.h"
#include "VColour.h"
#include "WaveDisplayZoomSlider.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <vector>

using VCtrl::GraphicsContext;
using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
namespace MT = MessageType;

V_IMPLEMENT_CLASS(LayerWaveDisplay, WaveDisplay)

LayerWaveDisplay::LayerWaveDisplay(VFoundation::VClass* cls)
    : WaveDisplay(cls ? cls : TheClass()), m_disabledOverlay(80, 80, 80, 120),
      m_self(std::make_shared<LayerWaveDisplay*>(this))
{
    m_ampEnvShown = Options::ReadBoolean(SString(kAmpEnvVisibleKey), true);
    m_freeEnvShown = Options::ReadBoolean(SString(kFreeEnvVisibleKey), true);
    m_decayLocked = Options::ReadBoolean(SString(kLockDecayKey), false);
    m_holdLocked = Options::ReadBoolean(SString(kLockReleaseKey), false);
    SetDisplayListener(this);
    SetToolTipProvider(this);
}

// Empties the shared cell first, so that a lock menu callback still holding it finds null and not
// a destroyed display. The listener and tooltip registrations from the constructor are then
// withdrawn.
LayerWaveDisplay::~LayerWaveDisplay()
{
    *m_self = nullptr;
    SetDisplayListener(nullptr);
    SetToolTipProvider(nullptr);
}

// The default case covers the start marker and also kDragNone, so callers have to rule out
// kDragNone first or they would address the start sample.
uint32_t LayerWaveDisplay::MessageTypeOf(EDraggableElements element)
{
    switch (element)
    {
    case kDragEndMarker: return MT::e_setLayerAudioFileEndSample;
    case kDragLoopStartMarker: return MT::e_setLayerAudioFileLoopStartSample;
    case kDragLoopEndMarker: return MT::e_setLayerAudioFileLoopEndSample;
    default: return MT::e_setLayerAudioFileStartSample;
    }
}

const char* LayerWaveDisplay::UndoDescriptionOf(EDraggableElements element)
{
    switch (element)
    {
    case kDragEndMarker: return "Setting layer audio file end sample";
    case kDragLoopStartMarker: return "Setting layer audio file loop start sample";
    case kDragLoopEndMarker: return "Setting layer audio file loop end sample";
    default: return "Setting layer audio file start sample";
    }
}

// Resolved anew on each call from the delegate's current engine and pad, so the answer follows the
// selection. Empty without a delegate or pad, or when the layer index is out of range.
VObjectRef<Layer> LayerWaveDisplay::GetLayer() const
{
    if (!m_delegate || m_layerIndex >= Pad::kNumberOfLayers) return {};
    const VObjectRef<Pad> pad =
        m_delegate->GetPad(m_delegate->GetCurrentEngineIndex(), m_delegate->GetCurrentPadOfCurrentEngineIndex());
    return pad ? pad->GetLayer(m_layerIndex) : VObjectRef<Layer>();
}

// Rereads only the two visibility options. The lock flags are left alone, as ToggleLock changes
// each together with its stored option.
void LayerWaveDisplay::UpdateDisplayOptions()
{
    m_ampEnvShown = Options::ReadBoolean(SString(kAmpEnvVisibleKey), true);
    m_freeEnvShown = Options::ReadBoolean(SString(kFreeEnvVisibleKey), true);
    UpdateDisplay(false);
}

void LayerWaveDisplay::LayerEnvelopeChanged(int)
{
    // With both envelopes hidden, GetDurationAndStartPosition leaves their lengths out of the
    // timeline, so a change to them needs no refresh.
    if (m_ampEnvShown || m_freeEnvShown) UpdateDisplay(false);
}

void LayerWaveDisplay::UpdateDisplay(bool recomputeLanes)
{
    // Taken before the layer's values are copied in; InvalidateMovedMarkers compares against them
    // to find what to repaint.
    const uint32_t before[4] = {m_startMarker, m_endMarker, m_loopStartMarker, m_loopEndMarker};
    const bool shownBefore[2] = {m_showStartAndEnd, m_showLoop};
    if (!IsInSamplingMode())
    {
        const VObjectRef<Layer> layer = GetLayer();
        if (layer && m_delegate && m_audioFile)
        {
            ShowStartAndEndMarkers(true);
            SetStartMarkerPosition(layer->GetStartEndMarkers().GetStartSample(), false);
            SetEndMarkerPosition(layer->GetStartEndMarkers().GetEndSample(), false);
            const bool looping = layer->GetLayerPlaybackMode() == Layer::Looping;
            // Outside looping the loop positions are not refreshed. They keep their last values
            // until the layer loops again, so they must not be read as the layer's own while
            // m_showLoop is false.
            ShowLoopMarkers(looping);
            if (looping)
            {
                SetLoopStartMarkerPosition(layer->GetLoopMarkers().GetStartSample(), false);
                SetLoopEndMarkerPosition(layer->GetLoopMarkers().GetEndSample(), false);
            }
        }
    }
    if (IsModal())
    {
        // A drag holds the mouse: only the marker image goes (and, while a
        // handle is dragged, the envelope's, which the audio side has just
        // changed), and only what moved is drawn again.
        if (!GetDrawingCacheUID().IsEmpty())
            if (VCtrl::CtrlRoot* root = RootCtrlInterface()) root->RemoveCachedImageIfExists(LayerKey("mks"));
        if (m_envelopeDragging)
        {
            DropEnvelopeImage();
            const TRect<int> r = GetEnvelopeRect(m_hoveredEnvelope == 0);
            Invalidate(r.x, r.y - 5, r.width, r.height + 10, this);
        }
        InvalidateMovedMarkers(before, shownBefore);
        return;
    }
    WaveDisplay::UpdateDisplay(recomputeLanes);
}

void LayerWaveDisplay::InvalidateMovedMarkers(const uint32_t* before, const bool* shownBefore)
{
    const float rate = m_audioFile && m_audioFile->HasAudioBuffer() ? m_audioFile->GetSampleRate() : 0.0f;
    // Without a rate the markers have no columns to compute, and a change of visibility is not
    // seen by comparing positions, so both cases repaint everything.
    if (!(rate > 0.0f) || shownBefore[0] != m_showStartAndEnd || shownBefore[1] != m_showLoop)
    {
        Invalidate();
        return;
    }
    const uint32_t after[4] = {m_startMarker, m_endMarker, m_loopStartMarker, m_loopEndMarker};
    for (int i = 0; i < 4; ++i)
    {
        if (before[i] == after[i]) continue;
        // The bar, its handle and the lanes' shading between the columns;
        // the end markers stand on their last frame.
        const uint32_t back = i % 2 == 1 ? 1u : 0u;
        // Indices 1 and 3 are the exclusive end markers. An end moving from 1000 to 1200 is
        // measured at the columns of frames 999 and 1199, and an end of 0 stays at 0 instead of
        // wrapping around as an unsigned value.
        const int a = MarkerColumn(before[i] >= back ? before[i] - back : 0u);
        const int b = MarkerColumn(after[i] >= back ? after[i] - back : 0u);
        // One strip covers the old and the new column and all between them, whichever way the
        // marker went.
        Invalidate(std::min(a, b) - kLineStripLead, 0, std::abs(a - b) + kLineStripWidth, Height(), this);
    }
}

bool LayerWaveDisplay::GetDurationAndStartPosition(double& start, double& duration) const
{
    if (IsInSamplingMode()) return WaveDisplay::GetDurationAndStartPosition(start, duration);
    // Without a file, samples or a rate there is no time to show: the
    // conversions then answer 0, as the base's do.
    const float rate = m_audioFile && m_audioFile->HasAudioBuffer() ? m_audioFile->GetSampleRate() : 0.0f;
    if (!m_zoomSlider || !(rate > 0.0f))
    {
        start = 0.0;
        duration = 0.0;
        return false;
    }
    double total = static_cast<double>(m_audioFile->GetNumberOfFrames()) / static_cast<double>(rate);
    // An envelope longer than the sample widens the timeline; a handle drag
    // freezes the length it started with, so the view never shrinks under it.
    if (m_delegate && (m_ampEnvShown || m_freeEnvShown))
    {
        float amp = 0.0f;
        float free = 0.0f;
        double longest = 0.0;
        GetEnvelopeDurations(amp, free, longest);
        // A file of 2 s with a longest envelope of 3.5 s and the start marker at 0.5 s gives a
        // timeline of 3 s. OnMouseLButtonUp sets the frozen length to -1, which can't win here.
        total = std::max({total, longest - GetStartMarkerTime(), m_frozenTimelineLength});
    }
    // The slider works in fractions of the whole timeline: with a total of 4 s, a visible size of
    // 0.25 and a value of 0.5, the view is 1 s long and starts at 2 s.
    duration = total * static_cast<double>(m_zoomSlider->GetVisibleSize());
    start = total * static_cast<double>(m_zoomSlider->FloatValue());
    return true;
}

// --- Drawing

void LayerWaveDisplay::Draw(GraphicsContext& context)
{
    for (int layer = 0; layer < kLayerCount; ++layer) DrawLayer(context, layer);
}

// The base paints the lower layers. The literals 6, 7 and 8 have to match the order in which
// GetLayerStateInfo appends its three entries, and they fit only while the base has six layers; a
// new base layer means changing them here.
void LayerWaveDisplay::DrawLayer(GraphicsContext& context, int layer)
{
    if (layer < WaveDisplay::kLayerCount)
    {
        WaveDisplay::DrawLayer(context, layer);
        return;
    }
    if (layer == 6) DrawEnvelope(context);
    if (layer == 7) DrawLoopGraphics(context);
    if (layer == 8 && !IsEnabled()) context.DrawRectSolid(0, 0, Width(), Height(), m_disabledOverlay);
}

VCtrl::Ctrl::LayerStateInfo LayerWaveDisplay::GetLayerStateInfo() const
{
    LayerStateInfo layers = WaveDisplay::GetLayerStateInfo();
    // Nothing cached by the base (no key or no file): nothing here either,
    // or the entries would stand for the wrong layers.
    if (layers.empty()) return layers;
    const TRect<int> bounds(0, 0, Width(), Height());
    layers.emplace_back(LayerKey("env"), bounds);
    layers.emplace_back(LayerKey("lpg"), bounds);
    layers.emplace_back(SString(), bounds);
    return layers;
}

// --- Loop graphics (layer 7)

float LayerWaveDisplay::LoopPointValue(Layer& layer, int parameter) const
{
    // The live modulated value only while a voice plays the layer.
    const int engine = m_delegate->GetCurrentEngineIndex();
    const int pad = m_delegate->GetCurrentPadOfCurrentEngineIndex();
    if (m_delegate->GetNumberOfVoicesPlayingLayer(engine, pad, static_cast<int>(m_layerIndex)) > 0)
        if (const EngineState* state = m_delegate->GetEngineState(engine); state && pad >= 0)
            return state->GetPadState(static_cast<unsigned>(pad)).GetLayerQuellixValue(static_cast<int>(m_layerIndex),
                                                                                      parameter);
    // Also the answer when there is no engine state or the pad index is negative. m_delegate is
    // used above without a check, so callers test it first, as DrawLoopGraphics does.
    return layer.GetLayerParameter(static_cast<Layer::LayerParameters>(parameter), Defines::ActualParameter);
}

// Draws the loop crossfade as two curves in the lower half of the lanes area, each followed by a
// bar that shows how far modulation shifts its loop point. Times are in seconds until
// ConvertTimeToX turns them into columns; marker values are in frames.
void LayerWaveDisplay::DrawLoopGraphics(GraphicsContext& context)
{
    if (!m_delegate || !m_audioFile || !m_audioFile->HasAudioBuffer() || !m_showLoop || IsInSamplingMode()) return;
    const VObjectRef<Layer> layer = GetLayer();
    if (!layer || layer->GetLayerPlaybackMode() != Layer::Looping) return;
    const double sr = static_cast<double>(m_audioFile->GetSampleRate());
    if (!(sr > 0.0)) return;
    double viewStart = 0.0;
    double viewLength = 0.0;
    if (!GetDurationAndStartPosition(viewStart, viewLength)) return;
    const double loopStart = m_loopStartMarker;
    const double loopEnd = m_loopEndMarker;
    const double startMarker = m_startMarker;
    const double endMarker = m_endMarker;
    const double S = loopStart / sr;
    // The loop end is exclusive, so the last frame that sounds lies one before it.
    const double E = (loopEnd - 1.0) / sr;
    const double fade = layer->GetLayerParameter(Layer::XFadeLoopTime, Defines::ActualParameter);
    // The fade takes up to half the loop but no more than the audio between the start marker and
    // the loop start. At 48000 Hz with start 0, loop 12000 to 60001 and fade 0.8, the half loop
    // gives 0.4 s, the audio before it 0.25 s, so X is 0.25.
    const double X = std::min(0.5 * fade * (loopEnd - 1.0 - loopStart) / sr, (loopStart - startMarker) / sr);
    const double c = layer->GetLayerParameter(Layer::XFadeLoopCurve, Defines::ActualParameter);
    // Maps the curve parameter to an exponent: 0 gives 0.5, 0.5 gives 1 (a straight line), 0.75
    // gives 2 and 1 gives 3. Both branches meet at 1, so the shape doesn't jump at the centre.
    const double p = std::fabs(c - 0.5) <= 0.000001 ? 1.0 : c >= 0.5 ? 4.0 * c - 1.0 : c + 0.5;
    const TRect<int> area = m_lanesScrollView->GetRect();
    const int yc = area.y + area.height / 2;
    const int yb = area.y + area.height - 1;
    const VCtrl::SColour purple(VCtrl::VColour::Purple());
    const VCtrl::SColour first = VCtrl::CtrlStyle::GetColour(this, WaveDisplayStyle::colLoopStartMarker, purple);
    const VCtrl::SColour second = VCtrl::CtrlStyle::GetColour(this, WaveDisplayStyle::colLoopEndMarker, purple);
    const auto style = static_cast<GraphicsContext::eLineStyle>(1);

    // One curve over the columns of t0 .. t1, or one line when they meet.
    const auto curve = [&](double t0, double t1, bool rising, bool isFirst, const VCtrl::SColour& colour) {
        const int x0 = ConvertTimeToX(t0);
        const int x1 = ConvertTimeToX(t1);
        if (x1 <= x0)
        {
            if (isFirst)
                context.DrawLine(x0, yb, x1, yc, colour, 1.0f, style);
            else
                context.DrawLine(x1, yb, x0, yc, colour, 1.0f, style);
            return x1;
        }
        std::vector<VCtrl::GraphicsPoint> points;
        points.reserve(static_cast<size_t>(x1 - x0 + 1));
        const double span = static_cast<double>(yb - yc);
        for (int x = x0; x <= x1; ++x)
        {
            // The early return above guarantees x1 > x0, so the division is defined and u runs
            // from 0 to 1. A rising curve climbs from yb to yc, a falling one drops from yc to yb.
            const double u = static_cast<double>(x - x0) / static_cast<double>(x1 - x0);
            const double k = std::pow(u, p) * span;
            points.emplace_back(static_cast<float>(x), static_cast<float>(rising ? yb - k : yc + k));
        }
        context.DrawPolyLine(points, colour, 1.0f, style);
        return x1;
    };
    // How far modulation moves the loop point, after its curve.
    const auto bar = [&](int fromX, bool loopStartBar, const VCtrl::SColour& colour) {
        const double v = LoopPointValue(*layer, loopStartBar ? Layer::SampleLoopStartPoint : Layer::SampleLoopEndPoint);
        // Centres the value: 0.5 means no shift and draws no bar, 0 and 1 become the full shifts
        // -1 and 1.
        const double f = 2.0 * v - 1.0;
        if (std::fabs(f) < 0.000001) return;
        const double g = std::pow(1.0 - std::fabs(f), 3.0);
        double target = 0.0;
        // Upward shifts go towards the last frame before the end marker: loop start 10000, end
        // marker 50001 and f 0.5 give 10000 + 40000 * 0.125 = 15000. Downward, the loop start
        // heads for the start marker, while the loop end stops 64 frames after the loop start,
        // which it reaches at f = -1 where g is 0.
        if (loopStartBar)
            target = f >= 0.0 ? std::floor(loopStart + (endMarker - 1.0 - loopStart) * f * f * f)
                              : std::floor(startMarker + (loopStart - startMarker) * g);
        else
            target = f >= 0.0 ? std::floor(loopEnd + (endMarker - 1.0 - loopEnd) * f * f * f)
                              : std::floor(loopStart + 64.0 + (loopEnd - loopStart - 64.0) * g);
        const int y = loopStartBar ? m_waveRect.y + 3 : m_waveRect.y + m_waveRect.height - 6;
        context.DrawLine(fromX, y, ConvertTimeToX(target / sr), y, colour.GetAlphaCopy(0.4f), 6.0f,
                         GraphicsContext::kLineStyleSolid);
    };
    // Half-open, and tests only the time a curve ends at, so a curve that begins in the view but
    // ends past it counts as outside.
    const auto inView = [&](double t1) { return viewStart <= t1 && t1 < viewStart + viewLength; };

    const bool alternate = layer->GetLayerParameter(Layer::AltLoopMode, Defines::ActualParameter) >= 0.5f;
    const bool reversed = layer->IsReversed();
    struct Curve
    {
        double t0, t1;
        bool rising;
    };
    Curve curves[2];
    // With S 1, E 3 and X 0.25: plain forward fades lie before each point, at 0.75 to 1 and 2.75
    // to 3; reversed ones lie after them, at 1 to 1.25 and 3 to 3.25. Alternating loops have both
    // curves around a single point, E when forward (3 to 3.25 and 2.75 to 3) and S when reversed
    // (0.75 to 1 and 1 to 1.25).
    if (!alternate && !reversed)
        curves[0] = {S - X, S, true}, curves[1] = {E - X, E, false};
    else if (!alternate)
        curves[0] = {S, S + X, true}, curves[1] = {E, E + X, false};
    else if (!reversed)
        curves[0] = {E, E + X, false}, curves[1] = {E - X, E, false};
    else
        curves[0] = {S - X, S, true}, curves[1] = {S, S + X, false};
    // Plain forward looping draws both even outside the view.
    const bool always = !alternate && !reversed;
    // The index and not the position decides colour and bar: curve 0 carries the loop start's,
    // curve 1 the loop end's, even where both surround the same point. A curve skipped for being
    // out of view takes its bar with it.
    for (int i = 0; i < 2; ++i)
    {
        if (!always && !inView(curves[i].t1)) continue;
        const VCtrl::SColour& colour = i == 0 ? first : second;
        const int x1 = curve(curves[i].t0, curves[i].t1, curves[i].rising, i == 0, colour);
        bar(x1, i == 0, colour);
    }
}

// --- Marker drags

unsigned int LayerWaveDisplay::StoredFrameOf(EDraggableElements element, int engine, int pad, int layerIndex) const
{
    // The live layer's own value: an undo or redo lands on the frame the
    // layer held, whether or not the display has caught up with it yet.
    const VObjectRef<Pad> owner = m_delegate ? m_delegate->GetPad(engine, pad) : VObjectRef<Pad>();
    // Found through the indices passed in and not through GetLayer, because an undo entry may
    // belong to a pad that is no longer the current one.
    const VObjectRef<Layer> layer =
        owner && layerIndex >= 0 ? owner->GetLayer(static_cast<unsigned>(layerIndex)) : VObjectRef<Layer>();
    if (layer)
        switch (element)
        {
        case kDragEndMarker: return layer->GetStartEndMarkers().GetEndSample();
        case kDragLoopStartMarker: return layer->GetLoopMarkers().GetStartSample();
        case kDragLoopEndMarker: return layer->GetLoopMarkers().GetEndSample();
        default: return layer->GetStartEndMarkers().GetStartSample();
        }
    // The display holds the end markers exclusive too: their first frame + 1.
    const int first = GetStartPositionOfMarker(element);
    if (element == kDragEndMarker || element == kDragLoopEndMarker) return static_cast<unsigned int>(first) + 1u;
    return static_cast<unsigned int>(first);
}

// Builds an entry that holds the frames stored at the time of the call, but does not add it to the
// manager; that is left to the caller. Empty without a delegate or undo manager, or when a pair
// can't be completed.
VObjectRef<UndoObject> LayerWaveDisplay::MakeMarkerEntry(uint32_t type, int engine, int pad, int layer,
                                                         bool withPartner)
{
    UndoManager* undo = m_delegate ? m_delegate->GetUndoManager() : nullptr;
    if (!undo) return {};
    // An unknown type would end up as the start marker. RecordMarkerUndo takes its type from
    // MessageTypeOf and GetRedoObject filters first, so only the four marker types arrive here.
    const auto element = static_cast<EDraggableElements>(
        type == MT::e_setLayerAudioFileEndSample        ? kDragEndMarker
        : type == MT::e_setLayerAudioFileLoopStartSample ? kDragLoopStartMarker
        : type == MT::e_setLayerAudioFileLoopEndSample   ? kDragLoopEndMarker
                                                         : kDragStartMarker);
    const SString description(UndoDescriptionOf(element));
    const auto one = [&](EDraggableElements e) {
        VObjectRef<UndoObject> entry;
        undo->GetUndoObject(entry, this, description, MessageTypeOf(e), engine, pad, layer,
                            SValue(static_cast<int>(StoredFrameOf(e, engine, pad, layer))), SValue(0), SValue(0));
        return entry;
    };
    if (!withPartner) return one(element);
    // Both markers of an option drag in one entry: undo restores both.
    VObjectRef<UndoObject> first = one(element);
    VObjectRef<UndoObject> second = one(GetPartner(element));
    // A pair is built whole or not at all, so an option drag never leaves an entry that restores
    // just one marker.
    if (!first || !second || !m_delegate->GetMessagePort())
    {
        if (first) first->ClearMessage();
        if (second) second->ClearMessage();
        return {};
    }
    VObjectRef<MultiMessageUndoObject> pair = MultiMessageUndoObject::NewTyped();
    pair->SetPort(m_delegate->GetMessagePort());
    pair->SetRedoProvider(this);
    pair->SetDescription(description);
    pair->SetTag(static_cast<int32_t>(element));
    // The two single entries exist only to have their messages built. Each message is given to the
    // pair before its single entry drops it; the other way round the pair would receive an empty
    // one.
    pair->SetMessage(first->GetMessage());
    first->SetMessage({});
    pair->AddMessage(second->GetMessage());
    second->SetMessage({});
    return VFoundation::VObjectRefCast<UndoObject>(pair);
}

void LayerWaveDisplay::RecordMarkerUndo(EDraggableElements element, bool withPartner)
{
    UndoManager* undo = m_delegate ? m_delegate->GetUndoManager() : nullptr;
    if (!undo) return;
    VObjectRef<UndoObject> entry = MakeMarkerEntry(MessageTypeOf(element), m_delegate->GetCurrentEngineIndex(),
                                                   m_delegate->GetCurrentPadOfCurrentEngineIndex(),
                                                   static_cast<int>(m_layerIndex), withPartner);
    if (entry && !undo->AddUndoObject(entry)) entry->ClearMessage();
}

// An envelope handle under the pointer takes the press before the base can start a marker drag.
// Otherwise the base handles it, and the drag element it leaves behind tells whether there is a
// marker to record.
bool LayerWaveDisplay::OnMouseLButtonDown(const TPoint<int>& point, int modifiers)
{
    if (CanEditEnvelopesAt(point))
    {
        int envelope = -1;
        int handle = -1;
        GetEnvelopeHandlesForMousePosition(point, envelope, handle);
        SetHover(envelope, handle);
        if (m_hoveredHandle >= 0)
        {
            // The view keeps at least the length it had: the pointer stays
            // over the handle while the envelope shrinks under it.
            float amp = 0.0f;
            float free = 0.0f;
            double longest = 0.0;
            GetEnvelopeDurations(amp, free, longest);
            const float rate = m_audioFile->HasAudioBuffer() ? m_audioFile->GetSampleRate() : 0.0f;
            const double fileLength =
                rate > 0.0f ? static_cast<double>(m_audioFile->GetNumberOfFrames()) / static_cast<double>(rate) : 0.0;
            m_frozenTimelineLength = std::max(longest, fileLength);
            m_envelopeDragging = true;
            // Comes before the first move can reach HandleEnvelopeDrag, so the undo is set up
            // ahead of any change the drag makes.
            DoSetupUndo(modifiers, m_hoveredHandle, m_hoveredEnvelope == 0);
            BecomeModal();
            VCtrl::VMouse::HideCursor();
            return true;
        }
    }
    const bool handled = WaveDisplay::OnMouseLButtonDown(point, modifiers);
    // The Option key at the moment of the press decides whether the partner marker goes into the
    // entry; pressing or releasing it later doesn't alter what was recorded.
    if (GetDragElement() != kDragNone) RecordMarkerUndo(GetDragElement(), (modifiers & VCtrl::CtrlEvent::kOption) != 0);
    return handled;
}

// Ends envelope and marker drags alike. The modal state has to be cleared before UpdateDisplay,
// which would otherwise take its partial path and skip the base's full update. Dropping the frozen
// length first lets that update use the timeline's real length.
bool LayerWaveDisplay::OnMouseLButtonUp(const TPoint<int>& point, int modifiers)
{
    m_frozenTimelineLength = -1.0;
    VCtrl::VMouse::ShowCursor();
    m_envelopeDragging = false;
    ClearModalCtrl();
    // The virtual: a deriving editor refreshes its own way.
    UpdateDisplay(true);
    return WaveDisplay::OnMouseLButtonUp(point, modifiers);
}

bool LayerWaveDisplay::OnMouseMove(const TPoint<int>& point, int modifiers)
{
    // During an envelope drag the move stops here even when there is nothing to change, so neither
    // the hover nor the base's marker handling can switch to another element.
    if (m_envelopeDragging)
    {
        if (AnEnvelopeIsShown() && m_delegate && m_audioFile) HandleEnvelopeDrag(point, modifiers);
        return true;
    }
    if (CanEditEnvelopesAt(point))
    {
        int envelope = -1;
        int handle = -1;
        GetEnvelopeHandlesForMousePosition(point, envelope, handle);
        SetHover(envelope, handle);
    }
    else if (m_hoveredHandle >= 0)
    {
        // Off the waveform area nothing is hovered: a right click on the
        // strips above must not open a handle's lock menu.
        SetHover(-1, -1);
    }
    return WaveDisplay::OnMouseMove(point, modifiers);
}

bool LayerWaveDisplay::OnMouseExited()
{
    // Remembered before the reset, so that leaving the display without a hovered handle costs no
    // redraw.
    const bool hovered = m_hoveredEnvelope >= 0 || m_hoveredHandle >= 0;
    m_hoveredEnvelope = -1;
    m_hoveredHandle = -1;
    if (hovered && AnEnvelopeIsShown())
    {
        DropEnvelopeImage();
        Invalidate(m_waveRect, this);
    }
    WaveDisplay::OnMouseExited();
    return true;
}

bool LayerWaveDisplay::OnDraggableElementChanged(EDraggableElements element, unsigned int frame)
{
    // Has to be ruled out before MessageTypeOf, which would turn it into a start marker message.
    if (element == kDragNone) return true;
    if (!m_delegate) return false;
    m_delegate->SendMessageToSynth(MessageTypeOf(element), m_delegate->GetCurrentEngineIndex(),
                                   m_delegate->GetCurrentPadOfCurrentEngineIndex(), static_cast<int32_t>(m_layerIndex),
                                   -1, -1, -1, SValue(static_cast<int>(frame)), SValue(0), SValue(0));
    return true;
}

// Builds the opposite entry from the indices in the old entry's message and the values the layer
// holds now. It must therefore be asked before that message is applied, or the redo would store
// the undone value. Handles layer parameters and the four marker types; other types give an empty
// result.
VObjectRef<UndoObject> LayerWaveDisplay::GetRedoObject(const UndoObject& entry)
{
    UndoManager* undo = m_delegate ? m_delegate->GetUndoManager() : nullptr;
    const VObjectRef<VMessaging::Message>& message = entry.GetMessage();
    if (!undo || !message) return {};
    const uint32_t type = message->GetMessageType();
    const int engine = message->GetMessageIndex(0);
    const int pad = message->GetMessageIndex(1);
    const int layerIndex = message->GetMessageIndex(2);
    if (type == MT::e_setLayerParameter)
    {
        float now = 0.0f;
        const VObjectRef<Pad> owner = m_delegate->GetPad(engine, pad);
        const VObjectRef<Layer> layer =
            owner && layerIndex >= 0 ? owner->GetLayer(static_cast<unsigned>(layerIndex)) : VObjectRef<Layer>();
        if (layer)
            now = layer->GetLayerParameter(static_cast<Layer::LayerParameters>(message->GetMessageValue(0).ValueAsInt()),
                                           static_cast<Defines::QuellixSources>(message->GetMessageValue(2).ValueAsInt()));
        VObjectRef<UndoObject> redo;
        // Values 0 and 2, the parameter and its source, are carried over, and only value 1 is
        // replaced by the current reading. Without a layer that reading stays 0.
        undo->GetUndoObject(redo, this, entry, message->GetMessageValue(0), SValue(now), message->GetMessageValue(2));
        return redo;
    }
    // Needed because MakeMarkerEntry would treat a foreign type as the start marker.
    if (type != MT::e_setLayerAudioFileStartSample && type != MT::e_setLayerAudioFileEndSample &&
        type != MT::e_setLayerAudioFileLoopStartSample && type != MT::e_setLayerAudioFileLoopEndSample)
        return {};
    // The markers as they stand now, from the layer the display shows.
    VObjectRef<UndoObject> redo =
        MakeMarkerEntry(type, engine, pad, layerIndex, entry.IsKindOfClass(MultiMessageUndoObject::TheClass()));
    // MakeMarkerEntry sets a description of its own; copying the old one keeps the same wording on
    // both sides of undo and redo.
    if (redo) redo->SetDescription(entry.GetDescription());
    return redo;
}

// --- Right click and tooltips

bool LayerWaveDisplay::OnMouseRButtonDown(const TPoint<int>& point, int modifiers)
{
    if (OpenLockMenu(point)) return true;
    return WaveDisplay::OnMouseRButtonDown(point, modifiers);
}

// Goes by the hover that OnMouseMove left, while point only places the menu. Handle 1 is the decay
// and 3 the hold; for others it returns false and the right click goes on to the base.
bool LayerWaveDisplay::OpenLockMenu(const TPoint<int>& point)
{
    if (m_hoveredEnvelope < 0 || (m_hoveredHandle != 1 && m_hoveredHandle != 3)) return false;
    // The length-bound envelope's decay and hold move no sustain: nothing to lock.
    if (const VObjectRef<Layer> layer = GetLayer(); layer && layer->GetLayerPlaybackMode() == Layer::OneShotLengthBound)
        return false;
    VCtrl::CtrlRoot* root = RootCtrlInterface();
    if (!root) return false;
    const VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, nullptr);
    if (!menu) return false;
    const bool decay = m_hoveredHandle == 1;
    const bool locked = decay ? m_decayLocked : m_holdLocked;
    const char* text = decay ? (locked ? "Unlock decay vertical positioning" : "Lock decay vertical positioning")
                             : (locked ? "Unlock hold vertical positioning" : "Lock hold vertical positioning");
    // The callback can run after the display is gone, so it holds a weak reference to the cell and
    // not this. Either the lock fails or the cell contains null, and the click then does nothing.
    const std::weak_ptr<LayerWaveDisplay*> self = m_self;
    menu->AddCheckItem(locked, SString(text),
                       [self, decay](const VCtrl::CtrlEvent&) {
                           const auto cell = self.lock();
                           if (cell && *cell) (*cell)->ToggleLock(decay);
                       },
                       true);
    menu->Appear(point, this, 0);
    return true;
}

void LayerWaveDisplay::ToggleLock(bool decay)
{
    // Written at once; the crosses show at the next draw of the overlay.
    bool& flag = decay ? m_decayLocked : m_holdLocked;
    flag = !flag;
    // The hold lock is stored under kLockReleaseKey, the same key the constructor reads it from;
    // changing one place alone would lose the setting at the next start.
    Options::WriteBoolean(SString(decay ? kLockDecayKey : kLockReleaseKey), flag);
}

void LayerWaveDisplay::OnZoneMouseButtonRightDown(const TPoint<int>&, EZone zone, unsigned int, int)
{
    if (zone != kZoneWave || !m_audioFile || !m_delegate) return;
    AllocationManager* allocation = m_delegate->GetAllocationManager();
    if (!allocation) return;
    const VObjectRef<Layer> layer = GetLayer();
    // The preview covers the layer's start to end markers, not the whole file; without a layer the
    // region passed on is 0 to 0.
    const AudioFileMarkers region = layer ? AudioFileMarkers(layer->GetStartEndMarkers().GetStartSample(),
                                                             layer->GetStartEndMarkers().GetEndSample())
                                          : AudioFileMarkers(0, 0);
    allocation->DoPreviewAudioFile(m_audioFile, region, false, AudioFileMarkers(), true);
}

void LayerWaveDisplay::GetToolTipText(const VCtrl::CToolTipProviderRequest& request, VFoundation::VString& text,
                                      TRect<int>&)
{
    // A hovered handle takes precedence over a marker at the same spot, and returns even with an
    // empty readout so that no marker name replaces it.
    if (m_hoveredHandle >= 0)
    {
        // A handle's readout; without a pad or layer the text stays.
        const VFoundation::VString readout = GetEnvelopeReadout();
        if (!readout.StdString().empty()) text = readout;
        return;
    }
    // Goes by the position in the request, not by a running drag; away from the markers the
    // caller's text is left as it came.
    switch (GetDragObject(request.GetMousePosition()))
    {
    case kDragStartMarker: text = VFoundation::VString("Start marker"); break;
    case kDragEndMarker: text = VFoundation::VString("End marker"); break;
    case kDragLoopStartMarker: text = VFoundation::VString("Loop start marker"); break;
    case kDragLoopEndMarker: text = VFoundation::VString("Loop end marker"); break;
    default: break;
    }
}
