// The envelope overlay of the layer waveform: the amplitude and free
// envelopes drawn on the sample's time axis through the voice engine's own
// curve functions, their handles hit-tested, hovered and dragged, each drag
// step one layer-parameter message after one snapshot undo entry.
#include "LayerWaveDisplay.h"

#include "AHREnvelope.h"
#include "CtrlRoot.h"
#include "CtrlStyle.h"
#include "Envelope.h"
#include "GraphicsContext.h"
#include "IEditorDelegate.h"
#include "Layer.h"
#include "MessageType.h"
#include "Pad.h"
#include "UndoAllocator.h"
#include "VColour.h"
#include "VMouse.h"
#include "WaveDisplayStyle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using VCtrl::GraphicsContext;
using VCtrl::SColour;
using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;

namespace {

// The literal 5 in the handle positions and in the drag's redraw margin is half of this size, so
// the two have to change together.
constexpr int kHandleSize = 10;
// Outline points are sampled this many pixels apart.
constexpr int kCurveStep = 5;

// Turns a stored 0 .. 1 value into a share of an envelope time's maximum, which gives short times
// most of the handle's travel: 0.5 becomes 0.0625. The drag code undoes it with a fourth root, so
// a change here needs the same change there.
float FourthPower(float v)
{
    const float square = v * v;
    return square * square;
}

// The right and bottom edges are outside: a rectangle at 0 with width 10 holds columns 0 to 9. A
// width or height of 0 or less holds no point.
bool Contains(const TRect<int>& r, const TPoint<int>& p)
{
    return r.x <= p.x && p.x < r.x + r.width && r.y <= p.y && p.y < r.y + r.height;
}

// Comparing corners is enough for two handles, because they share one size.
bool SamePlace(const TRect<int>& a, const TRect<int>& b)
{
    return a.x == b.x && a.y == b.y;
}

// The overlap of two rectangles; empty (width or height 0 or less) when
// they do not meet.
TRect<int> Overlap(const TRect<int>& a, const TRect<int>& b)
{
    // Rectangles that miss each other give a negative size: columns 0 to 9 against a rectangle
    // starting at 15 give left 15, right 10 and width -5. Callers test with IsEmptyRect before
    // they use the result.
    const int left = std::max(a.x, b.x);
    const int top = std::max(a.y, b.y);
    const int right = std::min(a.x + a.width, b.x + b.width);
    const int bottom = std::min(a.y + a.height, b.y + b.height);
    return TRect<int>(left, top, right - left, bottom - top);
}

bool IsEmptyRect(const TRect<int>& r)
{
    return r.width <= 0 || r.height <= 0;
}

// A length-bound curve exponent back to 0 .. 1 for its handle's height.
double CurveShare(double c)
{
    // Two straight pieces meet at 1: exponents 0.5 .. 1 become 0 .. 0.5, and 1 .. 3 become 0.5 ..
    // 1, so 2 gives 0.75. The share counts downwards from the top of the curve's segment.
    if (c < 1.0) return c - 0.5;
    if (c == 1.0) return 0.5;
    return 0.5 + (c - 1.0) * 0.25;
}

bool IsOneShotLike(int mode)
{
    return mode == Layer::OneShot || mode == Layer::OneShotLengthBound;
}

} // namespace

void LayerWaveDisplay::GetEnvelopeParameters(float* out, bool amp) const
{
    // Zeroed first, so that each early return below leaves a defined block.
    std::fill(out, out + kEnvelopeBlockSize, 0.0f);
    const VObjectRef<Layer> layer = GetLayer();
    if (!layer) return;
    const int base = amp ? kAmpEnvelopeBase : kFreeEnvelopeBase;
    float v[kEnvelopeBlockSize];
    // Reads the eight parameters by adding the offset to the base, so the layer's parameter
    // enumeration must keep them adjacent and in the block's order for both envelopes.
    for (int i = 0; i < kEnvelopeBlockSize; ++i)
        v[i] = layer->GetLayerParameter(static_cast<Layer::LayerParameters>(base + i), Defines::ActualParameter);
    if (layer->GetLayerPlaybackMode() != Layer::OneShotLengthBound)
    {
        // Only the four times are scaled; the sustain and the three curves pass through as the 0
        // .. 1 values the layer stores.
        out[0] = Envelope::kMaxAttackInSeconds * FourthPower(v[0]);
        out[1] = Envelope::kMaxDecayInSeconds * FourthPower(v[1]);
        out[2] = v[2];
        out[3] = Envelope::kMaxHoldInSeconds * FourthPower(v[3]);
        out[4] = Envelope::kMaxReleaseInSeconds * FourthPower(v[4]);
        out[5] = v[5];
        out[6] = v[6];
        out[7] = v[7];
        return;
    }
    // Length-bound: attack and release are shares of half the region, the
    // hold a share of what they leave. Without a file it stays all zeros.
    const float rate = m_audioFile && m_audioFile->HasAudioBuffer() ? m_audioFile->GetSampleRate() : 0.0f;
    if (!(rate > 0.0f)) return;
    // The region's length in frames, taken as a difference of doubles so that it may come out
    // negative instead of wrapping.
    const double len = static_cast<double>(layer->GetStartEndMarkers().GetEndSample()) -
                       static_cast<double>(layer->GetStartEndMarkers().GetStartSample());
    const double sr = static_cast<double>(rate);
    // With a region of 2 seconds and a stored attack of 0.5, the attack is 0.5 of the 1 second
    // half, thus 0.5 seconds. Attack and release can each fill at most half the region, so
    // together they never exceed it.
    out[0] = static_cast<float>(static_cast<double>(v[0]) * (len / 2.0) / sr);
    out[1] = 0.0f;
    out[2] = 1.0f;
    out[4] = static_cast<float>(static_cast<double>(v[4]) * (len / 2.0) / sr);
    // Attack and release at 0.5 each take a quarter of the region, which leaves the factor 1 - 1.0
    // / 2 = 0.5. In a 2 second region a stored hold of 1 is then 1 second, and the three parts add
    // up to the whole region.
    out[3] = static_cast<float>(static_cast<double>(v[3]) * (1.0 - static_cast<double>(v[4] + v[0]) / 2.0) * len / sr);
    // The stored curve is inverted before the conversion, and the result is an exponent for powf,
    // not a 0 .. 1 curve. Code that reads entries 5 and 7 has to know the playback mode.
    out[5] = AHREnvelope::ConvertCurve(1.0f - v[5]);
    // The decay has no length in this mode, so its curve is a neutral filler that the length-bound
    // drawing does not read.
    out[6] = 0.5f;
    out[7] = AHREnvelope::ConvertCurve(1.0f - v[7]);
}

// The zero point of the envelopes on the time axis: corners, durations and drags all add their
// times to this one.
double LayerWaveDisplay::GetStartMarkerTime() const
{
    const float rate = m_audioFile && m_audioFile->HasAudioBuffer() ? m_audioFile->GetSampleRate() : 0.0f;
    if (!m_delegate || !(rate > 0.0f)) return 0.0;
    const VObjectRef<Layer> layer = GetLayer();
    return layer ? static_cast<double>(layer->GetStartEndMarkers().GetStartSample()) / static_cast<double>(rate) : 0.0;
}

// The results are positions on the file's time axis, not lengths, since the start marker's time is
// included.
void LayerWaveDisplay::GetEnvelopeDurations(float& amp, float& free, double& longest) const
{
    amp = 0.0f;
    free = 0.0f;
    longest = 0.0;
    if (!m_delegate || !m_audioFile || (!m_ampEnvShown && !m_freeEnvShown)) return;
    const double t0 = GetStartMarkerTime();
    const VObjectRef<Layer> layer = GetLayer();
    const int mode = layer ? layer->GetLayerPlaybackMode() : Layer::Gated;
    const float rate = m_audioFile->HasAudioBuffer() ? m_audioFile->GetSampleRate() : 0.0f;
    // Gated and looping voices hold the sustain to the frame before the loop
    // end (or the end marker).
    const double sustainEnd =
        rate > 0.0f ? (static_cast<double>(m_showLoop ? m_loopEndMarker : m_endMarker) - 1.0) / static_cast<double>(rate)
                    : 0.0;
    // The one-shot modes add up all their parts, while the others release from the later of the
    // decay's end and the sustain's end. With a start at 1, attack and decay of 0.5 each, a
    // sustain end at 3 and a release of 1, the second form gives max(2, 3) + 1 = 4 seconds.
    const auto length = [&](bool which) {
        float block[kEnvelopeBlockSize];
        GetEnvelopeParameters(block, which);
        if (mode == Layer::OneShot || mode == Layer::OneShotLengthBound)
            return t0 + static_cast<double>(block[0]) + static_cast<double>(block[1]) + static_cast<double>(block[3]) +
                   static_cast<double>(block[4]);
        return std::max(t0 + static_cast<double>(block[0]) + static_cast<double>(block[1]), sustainEnd) +
               static_cast<double>(block[4]);
    };
    if (m_ampEnvShown) amp = static_cast<float>(length(true));
    if (m_freeEnvShown) free = static_cast<float>(length(false));
    longest = std::max(amp, free);
}

// With both envelopes shown an odd height leaves its last row unused: 101 rows become two halves
// of 50. Drawing, hit test and drag all take their rectangle from here, which keeps a handle under
// the mouse where it was painted.
TRect<int> LayerWaveDisplay::GetEnvelopeRect(bool amp) const
{
    const bool shown = amp ? m_ampEnvShown : m_freeEnvShown;
    if (!shown) return TRect<int>();
    const TRect<int>& area = m_waveRect;
    if (!(m_ampEnvShown && m_freeEnvShown)) return area;
    const int half = area.height / 2;
    return amp ? TRect<int>(area.x, area.y, area.width, half) : TRect<int>(area.x, area.y + half, area.width, half);
}

// Corner 0 is the start at the bottom and corner 1 the attack's peak at the top; the rest depends
// on the playback mode. The last corner repeats the first, so that the outline closes for filling.
// Times become columns through ConvertTimeToX.
void LayerWaveDisplay::GetEnvelopeXYPositions(const float* block, int* x, int* y, const TRect<int>& rect,
                                              float) const
{
    const double t0 = GetStartMarkerTime();
    const VObjectRef<Layer> layer = GetLayer();
    const int mode = layer ? layer->GetLayerPlaybackMode() : Layer::Gated;
    const int top = rect.y;
    const int bottom = rect.y + rect.height;
    const double attack = block[0], decay = block[1], hold = block[3], release = block[4];
    x[0] = ConvertTimeToX(t0), y[0] = bottom;
    x[1] = ConvertTimeToX(t0 + attack), y[1] = top;
    if (mode == Layer::OneShotLengthBound)
    {
        // No decay corner here: 2 is the hold's end and 3 the release's end, one index lower than
        // in the other modes. Entry 5 stays as the caller gave it.
        x[2] = ConvertTimeToX(t0 + attack + hold), y[2] = top;
        x[3] = ConvertTimeToX(t0 + attack + hold + release), y[3] = bottom;
        x[4] = x[0], y[4] = y[0];
        return;
    }
    // The sustain level's row, counted down from the top: a height of 100 and a sustain of 0.75
    // put it 25 rows below the top. Both drawers repeat this formula to make their curves meet the
    // corners.
    const int ys = static_cast<int>(static_cast<float>(rect.height) * (1.0f - block[2])) + top;
    x[2] = ConvertTimeToX(t0 + attack + decay), y[2] = ys;
    if (mode == Layer::OneShot)
    {
        x[3] = ConvertTimeToX(t0 + attack + decay + hold), y[3] = ys;
        x[4] = ConvertTimeToX(t0 + attack + decay + hold + release), y[4] = bottom;
    }
    else
    {
        // Gated and looping voices sustain to the frame before the loop end
        // (or the end marker), or to the decay's end when that is later.
        const float rate = m_audioFile && m_audioFile->HasAudioBuffer() ? m_audioFile->GetSampleRate() : 0.0f;
        // The same sustain end as in GetEnvelopeDurations and in the release drag. The three must
        // agree, or the release handle would be drawn at one time and dragged from another.
        const double ts =
            rate > 0.0f
                ? (static_cast<double>(m_showLoop ? m_loopEndMarker : m_endMarker) - 1.0) / static_cast<double>(rate)
                : 0.0;
        // Keeps corner 3 from falling left of corner 2 when the region is shorter than attack plus
        // decay.
        const double te = std::max(ts, t0 + attack + decay);
        x[3] = ConvertTimeToX(te), y[3] = ys;
        x[4] = ConvertTimeToX(te + release), y[4] = bottom;
    }
    x[5] = x[0], y[5] = y[0];
}

// Places the handles from corners that GetEnvelopeXYPositions has already filled for the same
// rectangle and playback mode. Corner handles are centred on their column, and curve handles sit
// halfway along their segment at a height that stands for the curve's value.
void LayerWaveDisplay::DetermineEnvelopeHandles(const float* block, const int* x, const int* y, TRect<int>* handles,
                                                const TRect<int>& rect, float) const
{
    const int top = rect.y;
    const int low = rect.y + rect.height - kHandleSize;
    // The top is applied last, so it wins in a rectangle lower than one handle, where the lower
    // limit lies above the top.
    const auto clamp = [&](int v) { return std::max(std::min(v, low), top); };
    const auto at = [&](int handle, int left, int upper) {
        handles[handle] = TRect<int>(left, upper, kHandleSize, kHandleSize);
    };
    const VObjectRef<Layer> layer = GetLayer();
    if (layer && layer->GetLayerPlaybackMode() == Layer::OneShotLengthBound)
    {
        at(0, x[1] - 5, top);
        at(3, x[2] - 5, top);
        // The release's end, which is corner 3 in this mode.
        at(4, x[3] - 5, top);
        at(5, x[0] - 5 + (x[1] - x[0]) / 2,
           clamp(top - 5 + static_cast<int>(CurveShare(block[5]) * static_cast<double>(rect.height))));
        at(7, x[2] - 5 + std::abs(x[3] - x[2]) / 2,
           clamp(y[2] - 5 + static_cast<int>(static_cast<double>(y[3] - y[2]) * CurveShare(block[7]))));
        return;
    }
    // Limited at the top only. With a sustain of 0 in a rectangle of rows 0 to 99 the level is 95,
    // and the handle covers rows 95 to 104, 5 past the rectangle. The drag's redraw area allows
    // for that.
    const int level = std::max(y[2] - 5, top);
    at(0, x[1] - 5, top);
    at(1, x[2] - 5, level);
    // Centred in the gap between the decay's end and the sustain's end. When the gap is narrower
    // than a handle it overlaps both neighbours, and the visibility rules then drop it.
    at(2, x[2] + (x[3] - x[2] - kHandleSize) / 2, level);
    at(3, x[3] - 5, level);
    at(4, x[4] - 5, low);
    // A curve of 0.5 puts the handle at half height, and a larger value moves it up. The decay and
    // release curves do the same within the rows their own segment spans.
    at(5, x[0] - 5 + (x[1] - x[0]) / 2,
       clamp(top - 5 + static_cast<int>(static_cast<float>(rect.height) * (1.0f - block[5]))));
    at(6, x[1] - 5 + (x[2] - x[1]) / 2,
       clamp(top - 5 + static_cast<int>(static_cast<float>(y[2] - y[1]) * (1.0f - block[6]))));
    at(7, x[3] - 5 + std::abs(x[4] - x[3]) / 2,
       clamp(y[3] - 5 + static_cast<int>(static_cast<float>(y[4] - y[3]) * (1.0f - block[7]))));
}

// Judges by the handles' positions, so these must be final before the call. The answer changes
// with zoom and with the envelope's shape, not only with the playback mode.
void LayerWaveDisplay::CanEnvelopeCurvesBeSeenAndEdited(const TRect<int>* h, bool* shown) const
{
    const VObjectRef<Layer> layer = GetLayer();
    const int mode = layer ? layer->GetLayerPlaybackMode() : -1;
    if (mode == Layer::OneShotLengthBound)
    {
        for (int i = 0; i < kEnvelopeBlockSize; ++i) shown[i] = i == 0 || i == 3 || i == 4 || i == 5 || i == 7;
        // The attack's curve handle needs an attack at least 9 pixels wide: at 8 the two handles
        // are 4 apart and it is dropped. The release's curve handle needs 12 pixels.
        if (h[0].x < h[5].x + 5) shown[5] = false;
        if (h[7].x <= h[3].x + 5) shown[7] = false;
        return;
    }
    // The general rules start from all shown and only clear flags, so a handle that one rule drops
    // is not brought back by another.
    for (int i = 0; i < kEnvelopeBlockSize; ++i) shown[i] = true;
    // In this order: a later rule sees the earlier ones' drops.
    if (SamePlace(h[1], h[0])) shown[0] = false;
    if (SamePlace(h[3], h[0])) shown[1] = false;
    if (SamePlace(h[1], h[2]) && SamePlace(h[3], h[2])) shown[2] = false;
    if (h[0].x < h[5].x + 5) shown[5] = false;
    // The decay curve has nothing to bend when both ends are at the same height, and no room when
    // they are less than 20 pixels apart, the width of two handles.
    if (h[0].y == h[1].y || h[1].x - h[0].x < 20) shown[6] = false;
    if (h[7].x <= h[3].x + 5) shown[7] = false;
    if (h[3].x - h[1].x < 20) shown[2] = false;
    // In these modes the sustain's end follows the markers or the decay, not the hold parameter,
    // so there is nothing for this handle to edit.
    if (!layer || mode == Layer::Gated || mode == Layer::Looping) shown[3] = false;
}

// Runs the whole chain for one envelope: parameters, corners, handles, visibility. The hit test
// uses it and the drawers run the same steps, so what is painted and what can be grabbed follow
// from the same live values.
void LayerWaveDisplay::GetEnvelopeHandles(bool amp, TRect<int>* handles, bool* shown) const
{
    float block[kEnvelopeBlockSize];
    int x[6] = {};
    int y[6] = {};
    const TRect<int> rect = GetEnvelopeRect(amp);
    GetEnvelopeParameters(block, amp);
    GetEnvelopeXYPositions(block, x, y, rect, 0.0f);
    // The length-bound mode does not set handles 1, 2 and 6, and a zero size keeps them from
    // containing a point or overlapping another handle.
    for (int i = 0; i < kEnvelopeBlockSize; ++i) handles[i] = TRect<int>(0, 0, 0, 0);
    DetermineEnvelopeHandles(block, x, y, handles, rect, 0.0f);
    CanEnvelopeCurvesBeSeenAndEdited(handles, shown);
}

// --- Drawing (layer 6)

void LayerWaveDisplay::DrawEnvelope(GraphicsContext& context)
{
    if (!m_delegate || !m_audioFile || IsInSamplingMode()) return;
    VObjectRef<Layer> layer = GetLayer();
    const bool lengthBound = layer && layer->GetLayerPlaybackMode() == Layer::OneShotLengthBound;
    // Amplitude first, as in the hit test. With one envelope hidden its rectangle is empty and the
    // other has the whole area.
    for (const bool amp : {true, false})
    {
        const TRect<int> rect = GetEnvelopeRect(amp);
        if (IsEmptyRect(rect)) continue;
        if (lengthBound)
            DrawAnEnvelopeLengthBound(layer, amp, rect, context);
        else
            DrawAnEnvelope(layer, amp, rect, context);
    }
}

namespace {

// What both drawers share after the outline: fill, stroke, the hover ring,
// the lock crosses and the label.
struct EnvelopeLook
{
    SColour back, line, grab, label, text;
    GraphicsContext::FontRef font;
};

EnvelopeLook LookOf(const VCtrl::Ctrl* control)
{
    const SColour pink(VCtrl::VColour::Pink());
    EnvelopeLook look;
    look.back = VCtrl::CtrlStyle::GetColour(control, WaveDisplayStyle::colEnvelopeBack, pink);
    look.line = VCtrl::CtrlStyle::GetColour(control, WaveDisplayStyle::colEnvelopeLine, pink);
    look.grab = VCtrl::CtrlStyle::GetColour(control, WaveDisplayStyle::colEnvelopeGrab, pink);
    look.label = VCtrl::CtrlStyle::GetColour(control, WaveDisplayStyle::colLine, SColour(VCtrl::VColour::DarkGrey()));
    look.text = VCtrl::CtrlStyle::GetColour(control, VCtrl::CtrlStyle::colText, SColour(VCtrl::VColour::White()));
    look.font = VCtrl::CtrlStyle::GetFont(control, VCtrl::CtrlStyle::font);
    return look;
}

// Fill and line take the same points, so their edges match. The fill is drawn first at an opacity
// of 0.2, which leaves the waveform visible and the line on top.
void DrawOutline(GraphicsContext& context, std::vector<int>& xs, std::vector<int>& ys, const EnvelopeLook& look)
{
    const auto count = static_cast<unsigned>(xs.size());
    context.DrawPolyLineSolid(xs.data(), ys.data(), count, look.back.GetAlphaCopy(0.2f));
    context.DrawPolyLine(xs.data(), ys.data(), count, look.line, 1.0f, GraphicsContext::kLineStyleSolid);
}

void DrawHandle(GraphicsContext& context, const TRect<int>& r, const SColour& inner)
{
    // A white disc with a smaller one inset by 2 pixels: a handle of 10 shows a 6 pixel centre in
    // a 2 pixel ring.
    context.DrawEllipseSolid(r, SColour(VCtrl::VColour::White()));
    context.DrawEllipseSolid(r.x + 2, r.y + 2, r.width - 4, r.height - 4, inner);
}

void DrawCross(GraphicsContext& context, const TRect<int>& r, bool hovered)
{
    const SColour colour(hovered ? VCtrl::VColour::Grey() : VCtrl::VColour::White());
    context.DrawLine(r.x, r.y, r.x + r.width - 1, r.y + r.height - 1, colour, 1.0f, GraphicsContext::kLineStyleSolid);
    context.DrawLine(r.x, r.y + r.height - 1, r.x + r.width - 1, r.y, colour, 1.0f, GraphicsContext::kLineStyleSolid);
}

void DrawLabel(GraphicsContext& context, const TRect<int>& rect, bool amp, const EnvelopeLook& look)
{
    const SString text(amp ? "AMP ENVELOPE" : "FREE ENVELOPE");
    // Without a font the extent is 0 by 0 and the box shrinks to its padding, 10 by 10.
    const VCtrl::TSize<int> extent = look.font ? context.GetTextExtent(text, *look.font) : VCtrl::TSize<int>(0, 0);
    const TRect<int> box(rect.x + rect.width / 2 - (extent.width + 10) / 2, rect.y + 10, extent.width + 10,
                         extent.height + 10);
    context.DrawRoundedRectSolid(box, 3, look.label.GetAlphaCopy(0.5f));
    context.DrawText(box, text, look.text, look.font, GraphicsContext::kAlignHCenter, GraphicsContext::kAlignVCenter);
}

} // namespace

// Builds one closed list of points, each corner followed by the sampled curve that leads to the
// next, and then paints fill, line, handles, hover ring, lock crosses and label in that order. The
// layer reference may be empty and is tested before use.
void LayerWaveDisplay::DrawAnEnvelope(VObjectRef<Layer>& layer, bool amp, TRect<int> rect, GraphicsContext& context)
{
    float block[kEnvelopeBlockSize];
    int x[6] = {};
    int y[6] = {};
    GetEnvelopeParameters(block, amp);
    GetEnvelopeXYPositions(block, x, y, rect, 0.0f);
    // Rows from the top to the sustain level, without the rectangle's offset. The decay curve
    // spans these rows and the release curve the rest.
    const int s0 = static_cast<int>(static_cast<float>(rect.height) * (1.0f - block[2]));
    std::vector<int> xs;
    std::vector<int> ys;
    // Room for one point per 5 columns, plus spare for the corners and each segment's rounding up.
    xs.reserve(static_cast<size_t>(std::abs(x[4] - x[0]) / kCurveStep + 16));
    ys.reserve(xs.capacity());
    // One segment of the engine's own curve, every 5 columns from its start.
    const auto segment = [&](int from, int to, float curve, bool rising, const auto& row) {
        const int span = std::abs(to - from);
        // A segment of no width adds no points, which also avoids dividing by zero for the step.
        // The corners alone then join as a vertical line.
        if (span <= 0) return;
        float a = 0.0f, b = 0.0f, c = 0.0f;
        Envelope::CalculateQuadtraticCoefficients(curve, a, b, c, false);
        // A span of 50 columns gives a step of 0.1 and ten points, t from 0 to 0.9 when rising and
        // from 1 down to 0.1 when falling. The end itself is the next corner, which the loop below
        // adds.
        const float step = static_cast<float>(kCurveStep) / static_cast<float>(span);
        float t = rising ? 0.0f : 1.0f;
        for (int k = 0; k < span; k += kCurveStep)
        {
            xs.push_back(from + k);
            ys.push_back(row(Envelope::CalculateCurve(a, b, c, t, false, curve)));
            t += rising ? step : -step;
        }
    };
    const float h = static_cast<float>(rect.height);
    // The corner has to go in before its segment to keep the points in order along the outline.
    // Corners 2 and 4 have no curve: the sustain and the closing edge are straight.
    for (int i = 0; i < 6; ++i)
    {
        xs.push_back(x[i]);
        ys.push_back(y[i]);
        if (i == 0)
            segment(x[0], x[1], block[5], true,
                    [&](float v) { return static_cast<int>((1.0f - v) * h + static_cast<float>(rect.y)); });
        else if (i == 1)
            segment(x[1], x[2], block[6], false, [&](float v) {
                return static_cast<int>((1.0f - v) * static_cast<float>(s0) + static_cast<float>(rect.y));
            });
        else if (i == 3)
            segment(x[3], x[4], block[7], false, [&](float v) {
                // Value 1 lies on the sustain level and 0 at the bottom. With a height of 100 and
                // 25 rows above the sustain, 0.5 gives 75 * 0.5 + 25 = 62.5, cut to row 62 of the
                // rectangle when it starts at 0.
                return static_cast<int>((h - static_cast<float>(s0)) * (1.0f - v) + static_cast<float>(rect.y) +
                                        static_cast<float>(s0));
            });
    }
    const EnvelopeLook look = LookOf(this);
    DrawOutline(context, xs, ys, look);

    TRect<int> handles[kEnvelopeBlockSize] = {};
    bool shown[kEnvelopeBlockSize] = {};
    // Uses the block and corners of the outline just drawn, which puts the handles on that outline
    // without reading the layer's parameters again.
    DetermineEnvelopeHandles(block, x, y, handles, rect, 0.0f);
    CanEnvelopeCurvesBeSeenAndEdited(handles, shown);
    const SColour black(VCtrl::VColour::Black());
    // Painting order: the sustain handle goes first so that its neighbours cover it where they
    // overlap, and the curve handles follow in the grab colour.
    for (const int i : {2, 0, 1, 3, 4})
        if (shown[i]) DrawHandle(context, handles[i], black);
    for (const int i : {6, 7, 5})
        if (shown[i]) DrawHandle(context, handles[i], look.grab);
    const int self = amp ? 0 : 1;
    const bool hoveredHere = m_hoveredEnvelope == self;
    // The hit test can report a corner handle without asking whether it is shown, so the ring
    // tests that here as well as the index range.
    if (hoveredHere && m_hoveredHandle >= 0 && m_hoveredHandle < kEnvelopeBlockSize && shown[m_hoveredHandle])
        context.DrawEllipseSolid(handles[m_hoveredHandle], look.grab.GetAlphaCopy(0.5f));
    // The locks belong to the display, not to one envelope, so both envelopes carry the cross. It
    // goes over the hover ring and turns grey under the mouse to stay visible.
    if (m_decayLocked && shown[1]) DrawCross(context, handles[1], hoveredHere && m_hoveredHandle == 1);
    if (m_holdLocked && shown[3] && layer && layer->GetLayerPlaybackMode() == Layer::OneShot)
        DrawCross(context, handles[3], hoveredHere && m_hoveredHandle == 3);
    DrawLabel(context, rect, amp, look);
}

// Differs from the general drawer in having five corners and in bending its curves with powf,
// since the block holds exponents here. An exponent of 1 is a straight line, and 2 gives 0.25 at
// the middle.
void LayerWaveDisplay::DrawAnEnvelopeLengthBound(VObjectRef<Layer>&, bool amp, TRect<int> rect,
                                                 GraphicsContext& context)
{
    float block[kEnvelopeBlockSize];
    int x[6] = {};
    int y[6] = {};
    GetEnvelopeParameters(block, amp);
    GetEnvelopeXYPositions(block, x, y, rect, 0.0f);
    // The sustain is full: the release falls from the top.
    const int s1 = static_cast<int>(static_cast<float>(rect.height) * (1.0f - block[2]));
    const float h = static_cast<float>(rect.height);
    std::vector<int> xs;
    std::vector<int> ys;
    const auto segment = [&](int from, int to, float exponent, bool rising, const auto& row) {
        const int span = std::abs(to - from);
        if (span <= 0) return;
        const float step = static_cast<float>(kCurveStep) / static_cast<float>(span);
        float t = rising ? 0.0f : 1.0f;
        for (int k = 0; k < span; k += kCurveStep)
        {
            xs.push_back(from + k);
            ys.push_back(row(powf(t, exponent)));
            t += rising ? step : -step;
        }
    };
    // Only attack and release are curved; the hold between corners 1 and 2 is the straight top
    // edge.
    for (int i = 0; i < 5; ++i)
    {
        xs.push_back(x[i]);
        ys.push_back(y[i]);
        if (i == 0)
            segment(x[0], x[1], block[5], true,
                    [&](float v) { return static_cast<int>((1.0f - v) * h + static_cast<float>(rect.y)); });
        else if (i == 2)
            segment(x[2], x[3], block[7], false, [&](float v) {
                return static_cast<int>((h - static_cast<float>(s1)) * (1.0f - v) + static_cast<float>(rect.y) +
                                        static_cast<float>(s1));
            });
    }
    const EnvelopeLook look = LookOf(this);
    DrawOutline(context, xs, ys, look);

    TRect<int> handles[kEnvelopeBlockSize] = {};
    bool shown[kEnvelopeBlockSize] = {};
    DetermineEnvelopeHandles(block, x, y, handles, rect, 0.0f);
    CanEnvelopeCurvesBeSeenAndEdited(handles, shown);
    const SColour black(VCtrl::VColour::Black());
    // Handle 4 is left out because the release is edited through handle 3, which sits where the
    // release begins.
    for (const int i : {0, 3, 7, 5})
        if (shown[i]) DrawHandle(context, handles[i], black);
    const int self = amp ? 0 : 1;
    const bool hoveredHere = m_hoveredEnvelope == self;
    // Handle 4 is never drawn here, so it is never hovered either.
    if (hoveredHere && m_hoveredHandle >= 0 && m_hoveredHandle < kEnvelopeBlockSize && m_hoveredHandle != 4 &&
        shown[m_hoveredHandle])
        context.DrawEllipseSolid(handles[m_hoveredHandle], look.grab.GetAlphaCopy(0.5f));
    if (m_holdLocked && shown[3]) DrawCross(context, handles[3], hoveredHere && m_hoveredHandle == 3);
    DrawLabel(context, rect, amp, look);
}

// --- Hit test

bool LayerWaveDisplay::CanEditEnvelopesAt(const TPoint<int>& point) const
{
    // The point must be inside the waveform area itself, so the part of a handle that sticks out
    // of it cannot be grabbed.
    return AnEnvelopeIsShown() && Contains(m_waveRect, point) && m_delegate && m_audioFile && !IsInSamplingMode();
}

bool LayerWaveDisplay::GetEnvelopeHandlesForMousePosition(const TPoint<int>& point, int& envelope, int& handle)
{
    // Cleared before the first return, so the caller can store both as "no handle" when the result
    // is false.
    envelope = -1;
    handle = -1;
    if (!CanEditEnvelopesAt(point)) return false;
    for (const bool amp : {true, false})
    {
        // Needed although a hidden envelope has an empty rectangle: its handles would still get
        // their full size around row 0 and could catch the mouse.
        if (!(amp ? m_ampEnvShown : m_freeEnvShown)) continue;
        TRect<int> handles[kEnvelopeBlockSize] = {};
        bool shown[kEnvelopeBlockSize] = {};
        GetEnvelopeHandles(amp, handles, shown);
        int found = -1;
        if (DetermineEnvelopePointUnderMouse(found, point, handles))
        {
            envelope = amp ? 0 : 1;
            handle = found;
            return true;
        }
    }
    return false;
}

// The order of the tests decides who wins where handles overlap: shared areas first, then the
// single corner handles, and the sustain and curve handles last. Only that last group asks whether
// the handle is shown; the hold and release handles go by the playback mode.
bool LayerWaveDisplay::DetermineEnvelopePointUnderMouse(int& handle, const TPoint<int>& point,
                                                        const TRect<int>* handles) const
{
    bool shown[kEnvelopeBlockSize] = {};
    CanEnvelopeCurvesBeSeenAndEdited(handles, shown);
    const VObjectRef<Layer> layer = GetLayer();
    const int mode = layer ? layer->GetLayerPlaybackMode() : -1;
    const bool oneShot = IsOneShotLike(mode);
    // Overlapping handles split their overlap at its middle.
    const TRect<int> holdDecay = Overlap(handles[3], handles[1]);
    if (oneShot && !IsEmptyRect(holdDecay) && Contains(holdDecay, point))
    {
        // Decay at column 100 and hold at 104 overlap in columns 104 to 109. The middle is 107, so
        // 104 to 106 pick the decay and 107 to 109 the hold, and both stay reachable even when
        // they coincide.
        handle = point.x < holdDecay.x + holdDecay.width / 2 ? 1 : 3;
        return true;
    }
    TRect<int> attackDecay = Overlap(handles[0], handles[1]);
    // Cuts off the part left of the control before the split: an overlap from -4 with width 10
    // becomes 0 with width 6, divided at column 3. Without this the left handle would get too
    // little of the reachable part.
    if (attackDecay.x < 0)
    {
        attackDecay.width += attackDecay.x;
        attackDecay.x = 0;
    }
    if (!IsEmptyRect(attackDecay) && Contains(attackDecay, point))
    {
        handle = point.x < attackDecay.x + attackDecay.width / 2 ? 0 : 1;
        return true;
    }
    if (oneShot && Contains(handles[3], point))
    {
        handle = 3;
        return true;
    }
    for (const int i : {1, 0})
        if (Contains(handles[i], point))
        {
            handle = i;
            return true;
        }
    // The length-bound release handle is neither drawn nor given a drag.
    if (mode != Layer::OneShotLengthBound && Contains(handles[4], point))
    {
        handle = 4;
        return true;
    }
    // These come last, so a corner handle lying over one of them is the one that is picked.
    for (const int i : {2, 5, 6, 7})
        if (shown[i] && Contains(handles[i], point))
        {
            handle = i;
            return true;
        }
    return false;
}

// --- Hover, drag and release

void LayerWaveDisplay::DropEnvelopeImage()
{
    // Without a cache identifier there is no image to remove.
    if (GetDrawingCacheUID().IsEmpty()) return;
    if (VCtrl::CtrlRoot* root = RootCtrlInterface()) root->RemoveCachedImageIfExists(LayerKey("env"));
}

void LayerWaveDisplay::SetHover(int envelope, int handle)
{
    // Mouse moves within the same handle end here and cost no redraw.
    if (envelope == m_hoveredEnvelope && handle == m_hoveredHandle) return;
    m_hoveredEnvelope = envelope;
    m_hoveredHandle = handle;
    // The image has to go before the redraw is requested, or the old ring could be painted again
    // from the cache.
    DropEnvelopeImage();
    Invalidate(m_waveRect, this);
}

// Must run before the drag sends its first value, because the snapshot holds the state that undo
// returns to. The scope comes from the delegate, not from the modifiers passed in.
void LayerWaveDisplay::DoSetupUndo(int, int handle, bool amp)
{
    UndoAllocator* undo = m_delegate ? m_delegate->GetUndoAllocator() : nullptr;
    if (!undo || handle < 0 || handle >= kEnvelopeBlockSize) return;
    const int engine = m_delegate->GetCurrentEngineIndex();
    const int pad = m_delegate->GetCurrentPadOfCurrentEngineIndex();
    // Handle numbers equal the offsets in the parameter block: handle 1 is parameter 15 for the
    // amplitude envelope and 23 for the free one.
    const auto parameter = static_cast<Layer::LayerParameters>((amp ? kAmpEnvelopeBase : kFreeEnvelopeBase) + handle);
    char name[96];
    std::snprintf(name, sizeof name, "%s env %s", amp ? "Amp" : "Free", Layer::ToString(parameter).c_str());
    bool allLayers = false;
    bool allPads = false;
    m_delegate->GetModifiers(allLayers, allPads);
    const bool severalLayers = m_delegate->AreMultipleLayersSelected();
    char description[160];
    // The widest scope is tested first: edits on all pads need a snapshot of the engine, several
    // selected layers one of the pad, and otherwise the single layer is enough. The texts count
    // from 1 while the indices passed on count from 0.
    if (allPads)
    {
        std::snprintf(description, sizeof description, "Engine %d Multiple pads%s %s", engine + 1,
                      severalLayers ? " Multiple layers" : " ", name);
        undo->CreateEngineUndo(SString(description), engine);
    }
    else if (severalLayers)
    {
        std::snprintf(description, sizeof description, "Engine %d Pads %d Multiple layers %s", engine + 1, pad + 1,
                      name);
        undo->CreatePadUndo(SString(description), engine, pad);
    }
    else
    {
        // The layer the drag edits, whatever identifier the skin gave.
        std::snprintf(description, sizeof description, "Engine %d Pad %d Layer %d %s", engine + 1, pad + 1,
                      static_cast<int>(m_layerIndex) + 1, name);
        undo->CreateLayerUndo(SString(description), engine, pad, static_cast<int>(m_layerIndex));
    }
}

void LayerWaveDisplay::SendEnvelopeValue(int parameter, float value)
{
    // A value that is not a number never reaches the voices.
    if (!std::isfinite(value)) return;
    // The clamp lets a drag run past the rectangle and still land on 0 or 1. It would pass a NaN
    // through, which is why that is tested before. The delegate is used untested here, so callers
    // check it first.
    m_delegate->SendMessageToSynth(MessageType::e_setLayerParameter, m_delegate->GetCurrentEngineIndex(),
                                   m_delegate->GetCurrentPadOfCurrentEngineIndex(), static_cast<int32_t>(m_layerIndex),
                                   -1, -1, -1, SValue(parameter), SValue(std::clamp(value, 0.0f, 1.0f)), SValue(0));
}

void LayerWaveDisplay::SendSustainChangeMessage(const TPoint<int>& point, const TRect<int>& rect)
{
    if (!m_delegate || rect.height <= 0) return;
    // Rows grow downwards, hence the inversion: with the rectangle at row 20 and 100 high, row 45
    // gives 1 - 25 / 100 = 0.75.
    const float v = 1.0f - static_cast<float>(point.y - rect.y) / static_cast<float>(rect.height);
    SendEnvelopeValue(m_hoveredEnvelope == 0 ? Layer::AmpEnvSustain : Layer::FreeEnvSustain, v);
}

// Inverts the drawing: the mouse position is turned back into the stored 0 .. 1 value of the
// hovered handle's parameter. The layer is read anew at each step, so the other parameters count
// with their current values. Without a hovered handle nothing is sent, and the result still tells
// whether there is a layer.
bool LayerWaveDisplay::HandleEnvelopeDrag(const TPoint<int>& point, int modifiers)
{
    const VObjectRef<Layer> layer = GetLayer();
    if (m_hoveredHandle < 0 || m_hoveredEnvelope < 0 || !m_audioFile || !m_delegate) return static_cast<bool>(layer);
    if (!layer) return false;
    const bool amp = m_hoveredEnvelope == 0;
    const TRect<int> r = GetEnvelopeRect(amp);
    const int base = amp ? kAmpEnvelopeBase : kFreeEnvelopeBase;
    const auto value = [&](int offset) {
        return layer->GetLayerParameter(static_cast<Layer::LayerParameters>(base + offset), Defines::ActualParameter);
    };
    // Stored values between 0 and 1, not seconds: the times still need the fourth power before
    // they can be added to the start time.
    const double A = value(0), D = value(1), S = value(2), H = value(3), R = value(4);
    const double t0 = GetStartMarkerTime();
    const double T = ConvertXToTime(point.x);
    const bool shift = (modifiers & VCtrl::CtrlEvent::kShift) != 0;
    // Inverse of the fourth power; a negative share counts as 0, since its root would not be a
    // number.
    const auto root4 = [](double share) { return std::pow(std::max(share, 0.0), 0.25); };
    const auto fourth = [](double v) { return v * v * v * v; };
    const auto heightShare = [&](int top, double height) {
        // With no height there is no share to compute, and the NaN makes SendEnvelopeValue drop
        // the step.
        return height > 0.0 ? 1.0 - static_cast<double>(point.y - top) / height : std::nan("");
    };
    const int sustainTop = static_cast<int>(static_cast<float>(r.height) * (1.0f - static_cast<float>(S)));
    int parameter = base + m_hoveredHandle;
    double v = std::nan("");
    const int mode = layer->GetLayerPlaybackMode();
    if (mode == Layer::OneShotLengthBound)
    {
        const double s = layer->GetStartEndMarkers().GetStartSample();
        const double e = layer->GetStartEndMarkers().GetEndSample();
        const double half = (e - s) / 2.0;
        const auto X = [&](double frame) {
            // Floored and held at 0 or more before the cast, because converting a negative double
            // to unsigned is undefined.
            return static_cast<double>(ConvertSamplePositionToX(static_cast<unsigned>(std::floor(std::max(frame, 0.0)))));
        };
        switch (m_hoveredHandle)
        {
        // Measured in columns: with the start at 100 and the region's middle at 300, a mouse at
        // 200 gives 0.5. When both fall on one column the quotient is not finite and nothing is
        // sent.
        case 0: v = (point.x - X(s)) / (X(s + half) - X(s)); break;
        case 3:
            if (shift)
            {
                // With shift the handle sets the hold itself, as a share of the space between the
                // attack's end and the release's start.
                const double o = X(s + A * half);
                const double j = X(e - R * half);
                v = (point.x - o) / (j - o);
            }
            else
            {
                // Without shift the same handle sets the release, whose start it marks. The mouse
                // is held to the control and then to the region's second half. With that half from
                // column 300 to 500, a mouse at 450 gives 1 - 150 / 200 = 0.25, and the parameter
                // changes to match.
                double m = std::clamp(static_cast<double>(point.x), 0.0, static_cast<double>(Width()));
                m = std::max(std::min(m, X(e)), X(e - half));
                v = 1.0 - (m - X(e - half)) / (X(e) - X(e - half));
                parameter = base + 4;
            }
            break;
        case 5: v = heightShare(r.y, r.height); break;
        case 7: v = heightShare(sustainTop + r.y, static_cast<double>(r.height - sustainTop)); break;
        default: return true; // no rule: nothing is sent
        }
    }
    else
    {
        // The decay's end in seconds. The limits of 10, 60 and 15 seconds in these cases have to
        // match the maxima that GetEnvelopeParameters scales with, or the handle would drift from
        // the mouse.
        const double d = t0 + 10.0 * fourth(A) + 10.0 * fourth(D);
        switch (m_hoveredHandle)
        {
        // A mouse 0.625 seconds after the start marker gives 0.625 / 10 = 0.0625, whose fourth
        // root is 0.5.
        case 0: v = root4((std::min(std::max(T, t0), t0 + 10.0) - t0) / 10.0); break;
        case 1:
        {
            const double a = t0 + 10.0 * fourth(A);
            v = root4((std::clamp(T, a, a + 10.0) - a) / 10.0);
            // The decay handle also moves the sustain by its height, as a message of its own.
            // Shift or the decay lock leaves the sustain alone, and the readout follows the same
            // rule.
            if (!shift && !m_decayLocked) SendSustainChangeMessage(point, r);
            break;
        }
        case 2: v = heightShare(r.y, r.height); break;
        case 3:
            v = root4((std::clamp(T, d, d + 60.0) - d) / 60.0);
            if (!m_holdLocked) SendSustainChangeMessage(point, r);
            break;
        case 4:
        {
            // The release is measured from where the drawing starts it: the hold's end in a
            // one-shot, otherwise the later of the sustain's end and the decay's end.
            double from = d;
            if (mode == Layer::OneShot)
                from = d + 60.0 * fourth(H);
            else
            {
                const float rate = m_audioFile->HasAudioBuffer() ? m_audioFile->GetSampleRate() : 0.0f;
                const double ts = rate > 0.0f ? (static_cast<double>(m_showLoop ? m_loopEndMarker : m_endMarker) - 1.0) /
                                                    static_cast<double>(rate)
                                              : 0.0;
                from = std::max(ts, d);
            }
            v = root4((std::clamp(T, from, from + 15.0) - from) / 15.0);
            break;
        }
        case 5: v = heightShare(r.y, r.height); break;
        // The share is taken between the top and the sustain level. At full sustain that height is
        // 0, so nothing is sent.
        case 6: v = heightShare(r.y, static_cast<double>(sustainTop)); break;
        case 7: v = heightShare(sustainTop + r.y, static_cast<double>(r.height - sustainTop)); break;
        default: break;
        }
    }
    // A case that set no value leaves the NaN, which is not sent; the redraw below still happens,
    // as the sustain may have been sent already.
    SendEnvelopeValue(parameter, static_cast<float>(v));
    DropEnvelopeImage();
    // Only the dragged envelope changes; its handles reach 5 pixels past
    // its rectangle.
    Invalidate(r.x, r.y - 5, r.width, r.height + 10, this);
    return true;
}

// Reads the live layer again, so during a drag the text shows the values the layer holds at that
// moment.
VFoundation::VString LayerWaveDisplay::GetEnvelopeReadout() const
{
    if (m_hoveredHandle < 0 || m_hoveredHandle >= kEnvelopeBlockSize || m_hoveredEnvelope < 0 || !GetLayer())
        return VFoundation::VString();
    const bool amp = m_hoveredEnvelope == 0;
    float block[kEnvelopeBlockSize];
    GetEnvelopeParameters(block, amp);
    const int sustain = static_cast<int>(block[2] * 100.0f);
    // Maps 0 to -100, 0.5 to 0 and 1 to +100 percent.
    const auto curve = [&](int i) { return static_cast<int>(block[i] * 200.0f - 100.0f); };
    const VCtrl::CtrlRoot* root = RootCtrlInterface();
    const bool shift = root && (root->GetModifiers() & VCtrl::CtrlEvent::kShift) != 0;
    char readout[96] = {};
    switch (m_hoveredHandle)
    {
    case 0: std::snprintf(readout, sizeof readout, "Attack: %0.2f sec", static_cast<double>(block[0])); break;
    case 1:
        // The sustain is named only when dragging this handle would change it, the same condition
        // as in HandleEnvelopeDrag. For the hold handle only the lock counts, not shift.
        if (m_decayLocked || shift)
            std::snprintf(readout, sizeof readout, "Decay: %0.2f sec", static_cast<double>(block[1]));
        else
            std::snprintf(readout, sizeof readout, "Decay: %0.2f sec, Sustain: %03d%%", static_cast<double>(block[1]),
                          sustain);
        break;
    case 2: std::snprintf(readout, sizeof readout, "Sustain: %03d%%", sustain); break;
    case 3:
        if (m_holdLocked)
            std::snprintf(readout, sizeof readout, "Hold: %0.2f sec", static_cast<double>(block[3]));
        else
            std::snprintf(readout, sizeof readout, "Hold: %0.2f sec, Sustain: %03d%%", static_cast<double>(block[3]),
                          sustain);
        break;
    case 4: std::snprintf(readout, sizeof readout, "Release: %0.2f sec", static_cast<double>(block[4])); break;
    case 5: std::snprintf(readout, sizeof readout, "Attack Curve: %+3d%%", curve(5)); break;
    case 6: std::snprintf(readout, sizeof readout, "Decay Curve: %+3d%%", curve(6)); break;
    // Only handle 7 gets here, since the range was tested at the top.
    default: std::snprintf(readout, sizeof readout, "Release Curve: %+3d%%", curve(7)); break;
    }
    return VFoundation::VString((std::string(amp ? "Amp Envelope " : "Free Envelope ") + readout).c_str());
}
