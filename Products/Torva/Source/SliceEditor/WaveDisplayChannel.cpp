/*
 * Draws one channel of an audio file as a filled waveform. Two parallel point arrays hold the
 * lowest and the highest sample level per pixel column, and neighbouring columns are joined into
 * quads. The setters only drop the cached images and mark the points stale; the next DrawLayer
 * recomputes them before it draws. Columns become times through the delegate, so when its visible
 * range changes the old points are wrong until UpdateDisplay is called.
 */
#include "WaveDisplayChannel.h"

#include "CtrlStyle.h"
#include "GraphicsContext.h"
#include "VAudioBuffer.h"
#include "VColour.h"
#include "WaveDisplayStyle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

using VCtrl::GraphicsContext;
using VCtrl::GraphicsPoint;
using VCtrl::SColour;
using VFoundation::SString;

V_IMPLEMENT_CLASS(WaveDisplayChannel, VCtrl::Ctrl)

namespace {

// A time in seconds as a frame, truncated toward zero; a view far past the
// file (or a broken conversion) pins to the int range instead of wrapping.
int FrameAt(double seconds, double rate)
{
    const double frame = seconds * rate;
    // Only NaN differs from itself. It fails both range tests below, and casting it to int is
    // undefined, so it becomes frame 0 here.
    if (!(frame == frame)) return 0;
    if (frame >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (frame <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(frame);
}

// Two pinned frames can lie almost 2^32 apart, so their difference is taken in 64 bits and
// narrowed here without wrapping.
int ClampToInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

} // namespace

// The four corners of m_quad are allocated once here, so drawing a column needs no new vector.
WaveDisplayChannel::WaveDisplayChannel(IWaveDisplayChannelDelegate* delegate, VFoundation::VClass* cls)
    : Ctrl(cls ? cls : TheClass()), m_delegate(delegate), m_quad(4)
{
    SetEnabled(false);
}

WaveDisplayChannel::~WaveDisplayChannel() = default;

// Sets a flag and nothing more: several changes before the next draw cost a single recompute.
void WaveDisplayChannel::MarkForRecompute()
{
    m_needsRecompute = true;
}

void WaveDisplayChannel::SetAudioFile(AudioFile* file, unsigned int channel)
{
    ClearCachedImages();
    // The reference is replaced only for a different file, but the points go stale either way,
    // since the channel or the audio behind the same object may differ.
    if (m_audioFile.get() != file) m_audioFile = VFoundation::VObjectRef<AudioFile>(file);
    m_channelIndex = static_cast<int>(channel);
    MarkForRecompute();
}

// The point arrays keep their size, because the lane's width has not changed; only their values
// are worked out again.
void WaveDisplayChannel::UpdateDisplay()
{
    ClearCachedImages();
    MarkForRecompute();
}

void WaveDisplayChannel::SetSamplingMode(bool sampling)
{
    if (sampling == m_samplingMode) return;
    m_samplingMode = sampling;
    ClearCachedImages();
    MarkForRecompute();
}

// The points do not depend on the centre line, so dropping the images is enough.
void WaveDisplayChannel::SetHideCenterLine(bool hide)
{
    if (hide == m_hideCenterLine) return;
    m_hideCenterLine = hide;
    ClearCachedImages();
}

void WaveDisplayChannel::SetRect(int x, int y, int width, int height)
{
    Ctrl::SetRect(x, y, width, height);
    // Empty arrays tell DrawLayer to count the columns again from the new width. Marking the
    // points stale alone would refill arrays of the old length.
    m_minimumPoints.clear();
    m_maximumPoints.clear();
    ClearCachedImages();
    MarkForRecompute();
}

void WaveDisplayChannel::Draw(GraphicsContext& context)
{
    DrawLayer(context, 0);
}

VCtrl::Ctrl::LayerStateInfo WaveDisplayChannel::GetLayerStateInfo() const
{
    const SString& key = GetDrawingCacheUID();
    if (key.IsEmpty() || !m_audioFile) return {};
    std::string handle = key.StdString();
    handle += GetDefaultLayerStateInfoPostfix().StdString();
    // The path is part of the key so that an image drawn for one file is not shown for another.
    handle += m_audioFile->GetPath().StdString();
    return {{SString(handle), VCtrl::TRect<int>(0, 0, Width(), Height())}};
}

// The count must be set in m_pointCount beforehand. A negative one gives empty arrays, and old
// values are overwritten with default points.
void WaveDisplayChannel::AllocateSamplePoints()
{
    const size_t count = static_cast<size_t>(std::max(m_pointCount, 0));
    m_minimumPoints.reserve(count);
    m_maximumPoints.reserve(count);
    m_minimumPoints.assign(count, GraphicsPoint());
    m_maximumPoints.assign(count, GraphicsPoint());
}

void WaveDisplayChannel::ComputeDataPositions()
{
    // The early returns leave the recompute flag set, so the points are tried again at a later
    // draw.
    if (!m_audioFile || !m_delegate) return;
    const VAudio::VAudioBuffer* buffer = m_audioFile->GetAudioBuffer().get();
    if (!buffer) return;
    const int h = Height();
    // The same integer half height places the centre line in DrawLayer, so a silent passage lies
    // exactly on it. A full-scale sample of 1.0 ends at y = kEdgeMargin.
    const float centre = static_cast<float>(h / 2);
    const double scale = static_cast<double>(h / 2 - kEdgeMargin);
    const double rate = buffer->GetSampleRate();
    const int count = std::min(m_pointCount, static_cast<int>(m_minimumPoints.size()));
    // Index i - 1 holds the point at x = i, built from the frames between columns i - 1 and i. At
    // 44100 Hz, times of 1.0 and 1.01 seconds give frames 44100 to 44541, a count of 441.
    for (int i = 1; i <= count; ++i)
    {
        const double t0 = m_delegate->ConvertXToTime(i - 1);
        const double t1 = m_delegate->ConvertXToTime(i);
        const int f0 = FrameAt(t0, rate);
        double minimum = 0.0;
        double maximum = 0.0;
        if (m_samplingMode)
        {
            minimum = buffer->GetNormalizedSample(m_channelIndex, f0);
            // Sampling mode reads one frame per column and mirrors it about the centre, so for a
            // negative sample the "maximum" is the larger value and for a positive one the
            // smaller.
            maximum = -minimum;
        }
        else
        {
            const int frames = ClampToInt(static_cast<int64_t>(FrameAt(t1, rate)) - f0);
            GetNormalizedSampleMinMaxOverRangeStepped(buffer, m_channelIndex, f0, frames, minimum, maximum,
                                                      kStepLimit);
        }
        const float x = static_cast<float>(i);
        m_minimumPoints[static_cast<size_t>(i - 1)] = {x, centre - static_cast<float>(minimum * scale)};
        m_maximumPoints[static_cast<size_t>(i - 1)] = {x, centre - static_cast<float>(maximum * scale)};
    }
    m_needsRecompute = false;
}

// Short ranges are read exactly; from steps frames upwards only evenly spaced frames are read, so
// the cost per column stays bounded however far the view is zoomed out. A peak between two reads
// can be missed. With a null buffer or no steps the outputs are left untouched, so the caller must
// initialise them.
void WaveDisplayChannel::GetNormalizedSampleMinMaxOverRangeStepped(const VAudio::VAudioBuffer* buffer, int channel,
                                                                   int first, int count, double& minimum,
                                                                   double& maximum, int steps)
{
    // A negative step limit would walk backwards for ever.
    if (!buffer || steps <= 0) return;
    const int64_t length = buffer->GetLengthInSampleFrames();
    // Summed in 64 bits, since first may be pinned near the top of the int range. An empty buffer
    // gives last = -1, and the stepped loop then reads nothing.
    int64_t last = static_cast<int64_t>(first) + count;
    if (last < 0) last = 0;
    if (last >= length) last = length - 1;
    minimum = 0.0;
    maximum = 0.0;
    if (count < steps)
    {
        // An empty range, or one wholly outside the buffer, reads 0: the
        // buffer's exact read would answer the nearest frame instead.
        const int64_t end = static_cast<int64_t>(first) + count;
        if (count <= 0 || end <= 0 || first >= length) return;
        buffer->GetNormalizedSampleMinMaxOverRange(channel, first, count, minimum, maximum);
        // The buffer's read skips the frames outside it; they read 0.
        if (first < 0 || end > length)
        {
            minimum = std::min(minimum, 0.0);
            maximum = std::max(maximum, 0.0);
        }
        return;
    }
    // The step in single precision as the spacing is defined; the position
    // in double, so that past 2^24 frames it still lands on the right frame
    // and always moves on.
    const double step = static_cast<double>(static_cast<float>(count) / static_cast<float>(steps));
    double pos = static_cast<double>(std::max(first, 0));
    bool firstRead = true;
    // The loaded files' layout (planar 32-bit float) is read in place; any
    // other goes through the buffer's normalised read.
    const bool planarFloat = channel >= 0 && static_cast<unsigned>(channel) < buffer->GetChannelCount() &&
                             buffer->GetFormat() == VAudio::VAudioBuffer::kAudioFormatFloat &&
                             buffer->GetBitDepth() == 32 &&
                             buffer->GetSampleInterleaveStepForChan(static_cast<unsigned>(channel)) == 1;
    const float* data = planarFloat ? buffer->ChanDataAsFloat32s(static_cast<unsigned>(channel)) : nullptr;
    // A channel may hold fewer frames than the buffer reports, so direct reads are checked against
    // the channel's own length and give 0 past it.
    const int64_t channelFrames =
        data ? static_cast<int64_t>(buffer->GetLengthInSampleFramesForChan(static_cast<unsigned>(channel))) : 0;
    // The bound is inclusive: first 0, count 1000 and step 10 read frames 0, 10 and so on to 1000,
    // which is also where the next column starts.
    while (pos <= static_cast<double>(last))
    {
        const int64_t frame = static_cast<int64_t>(pos);
        const double s = data ? (frame < channelFrames ? static_cast<double>(data[frame]) : 0.0)
                              : buffer->GetNormalizedSample(channel, static_cast<int>(pos));
        // The first sample replaces the initial zeros; otherwise a range lying wholly between 0.2
        // and 0.5 would report a minimum of 0.
        if (firstRead)
        {
            minimum = s;
            maximum = s;
            firstRead = false;
        }
        else
        {
            maximum = std::max(maximum, s);
            minimum = std::min(minimum, s);
        }
        pos += step;
    }
}

void WaveDisplayChannel::DrawLayer(GraphicsContext& context, int)
{
    if (!m_audioFile || !m_audioFile->GetAudioBuffer() || !m_delegate) return;
    if (m_minimumPoints.empty())
    {
        // Points cover x = 1 to Width() - 1, so a lane 200 pixels wide has 199.
        m_pointCount = std::max(Width() - 1, 0);
        AllocateSamplePoints();
        MarkForRecompute();
        ComputeDataPositions();
    }
    else if (m_needsRecompute)
    {
        ComputeDataPositions();
    }

    const VCtrl::TRect<int>& update = context.GetLocalUpdateRect();
    const int x0 = update.x;
    const int uw = update.width;
    const int h = Height();
    const SColour pink(VCtrl::VColour::Pink());
    const SColour line = VCtrl::CtrlStyle::GetColour(this, WaveDisplayStyle::colLine, pink);
    const SColour looping = VCtrl::CtrlStyle::GetColour(this, WaveDisplayStyle::colLineLooping, pink);
    const SColour outside = VCtrl::CtrlStyle::GetColour(this, WaveDisplayStyle::colLineDisabled, pink);

    if (!m_hideCenterLine)
        context.DrawLine(GraphicsPoint(static_cast<float>(x0), static_cast<float>(h / 2)),
                         GraphicsPoint(static_cast<float>(x0 + uw), static_cast<float>(h / 2)),
                         line.GetAlphaCopy(0.5f), 1.0f, GraphicsContext::kLineStyleSolid);

    int start = 0;
    int end = 0;
    int loopStart = 0;
    int loopEnd = 0;
    bool loopShown = false;
    const bool markersShown = m_delegate->GetStartAndEndPositions(start, end, loopStart, loopEnd, loopShown);

    const int points = static_cast<int>(std::min(m_minimumPoints.size(), m_maximumPoints.size()));
    // Only segments touching the update rectangle are drawn. With x0 = 10, a width of 50 and
    // enough points, e runs from 9 to 59, which covers x = 10 to 61 and leaves no gap at either
    // edge.
    const int stop = std::min(x0 + uw + 1, points);
    for (int e = std::max(x0 - 1, 0); e + 1 < stop; ++e)
    {
        const int c = e + 1;
        const SColour* colour = &line;
        if (markersShown)
        {
            // The loop is tested first and wins over the outside colour. With markers 100 to 300
            // and a loop 150 to 200, column 99 is outside, 150 looping, 200 plain and 300 outside
            // again, as the ends are exclusive.
            if (c >= loopStart && c < loopEnd)
                colour = &looping;
            else if (c < start || c >= end)
                colour = &outside;
        }
        const size_t a = static_cast<size_t>(e);
        // The corners go round the outline: down one column's pair and back along the next one's.
        m_quad[0] = m_minimumPoints[a];
        m_quad[1] = m_maximumPoints[a];
        m_quad[2] = m_maximumPoints[a + 1];
        m_quad[3] = m_minimumPoints[a + 1];
        float top = m_quad[0].y;
        float bottom = m_quad[0].y;
        // All four corners are compared, because in sampling mode either point of a pair can be
        // the upper one.
        for (const GraphicsPoint& p : m_quad)
        {
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        // A quad less than a pixel high could vanish when filled, so quiet passages get a line one
        // pixel thick instead.
        if (bottom - top >= 1.0f)
            context.DrawPolyLineSolid(m_quad, *colour);
        else
            context.DrawLine(m_minimumPoints[a], m_maximumPoints[a + 1], *colour, 1.0f,
                             GraphicsContext::kLineStyleSolid);
    }
}
