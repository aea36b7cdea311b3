// The waveform display's time ruler: bars and beats at the instrument's
// tempo or minutes, seconds and milliseconds, counted from the start marker
// while it is shown; its mode is a setting of the display's owner.
#include "WaveDisplay.h"

#include "CtrlRoot.h"
#include "CtrlStyle.h"
#include "GraphicsContext.h"
#include "Options.h"
#include "VColour.h"
#include "WaveDisplayStyle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

using VCtrl::CtrlStyle;
using VCtrl::GraphicsContext;
using VCtrl::SColour;
using VFoundation::SString;

namespace {

SColour White()
{
    return SColour(VCtrl::VColour::White());
}

constexpr const char kBeatsText[] = "Beats";
constexpr const char kMsecText[] = "Msec";

// The time-mode step and unit (milliseconds) of a visible duration.
struct TimeRow
{
    double step;
    double unit;
};

// A label's box starts 2 pixels after its tick and is this wide.
constexpr int kLabelBox = 50;
// Pixels kept clear between one label's text and the next label.
constexpr int kLabelGap = 4;

// Dense ticks keep their lines but get a label only where the label before
// leaves room: labels over labels read as nothing, and each one costs a
// text layout (an hour's ruler has 181 ticks). The first label's width,
// measured once, stands for all of one draw; they differ by a digit or so.
struct LabelRoom
{
    int end = std::numeric_limits<int>::min();
    int width = -1;
    bool HasRoom(int x) const { return x + 2 >= end; }
    void Take(int x) { end = x + 2 + std::min(width, kLabelBox) + kLabelGap; }
};

// Labels kept beyond this many are replaced rather than added.
constexpr size_t kKeptLabels = 128;

TimeRow TimeRowFor(double durationMs)
{
    const double d = durationMs / 1000.0;
    if (durationMs > 20000.0) return {d * 0.0005, 20000.0};
    if (durationMs > 10000.0) return {d * 0.1, 2000.0};
    if (durationMs > 5000.0) return {d * 0.25, 1000.0};
    if (durationMs > 4000.0) return {1000.0, 250.0};
    if (durationMs > 3000.0) return {750.0, 100.0};
    if (durationMs > 2000.0) return {500.0, 100.0};
    if (durationMs > 1000.0) return {200.0, 10.0};
    if (durationMs > 500.0) return {100.0, 10.0};
    if (durationMs > 200.0) return {50.0, 10.0};
    if (durationMs > 100.0) return {20.0, 10.0};
    if (durationMs > 50.0) return {10.0, 10.0};
    return {5.0, 10.0};
}

} // namespace

// --- The mode and its setting

void WaveDisplay::SetTimelineRegistryName(const VFoundation::VString& name)
{
    m_timelineRegistryName = name;
    LoadTimelineMode();
}

void WaveDisplay::LoadTimelineMode()
{
    if (m_timelineRegistryName.IsEmpty()) return;
    const SString key(m_timelineRegistryName.StdString() + kTimelineModeKey);
    m_timelineInBeats = Options::ReadString(key, SString()).StdString() == kBeatsText;
}

void WaveDisplay::SaveTimelineMode()
{
    if (m_timelineRegistryName.IsEmpty()) return;
    const SString key(m_timelineRegistryName.StdString() + kTimelineModeKey);
    Options::WriteString(key, SString(m_timelineInBeats ? kBeatsText : kMsecText));
}

void WaveDisplay::ChooseTimelineMode(bool beats)
{
    m_timelineInBeats = beats;
    SaveTimelineMode();
    if (!GetDrawingCacheUID().IsEmpty())
        if (VCtrl::CtrlRoot* root = RootCtrlInterface()) root->RemoveCachedImageIfExists(LayerKey("tlne"));
    Invalidate(m_timelineRect, this);
}

// --- The ruler

void WaveDisplay::FormatTimeLabel(int milliseconds, char* text, size_t size)
{
    const int minutes = milliseconds / 60000;
    const int seconds = (milliseconds - minutes * 60000) / 1000;
    const int rest = milliseconds - minutes * 60000 - seconds * 1000;
    std::snprintf(text, size, "%d:%02d:%02d", minutes, seconds, rest);
}

void WaveDisplay::GetTimeTicks(double startMs, double durationMs, std::vector<double>& out)
{
    out.clear();
    if (!(durationMs > 0.0) || !std::isfinite(startMs) || !std::isfinite(durationMs)) return;
    const TimeRow row = TimeRowFor(durationMs);
    const double s = row.step;
    const double u = row.unit;
    const double h0 = std::floor(std::floor(startMs) / s) * s;
    const double end = h0 + durationMs + s;
    double last = -1.0;
    const auto take = [&](double q) {
        const double t = q / 1000.0;
        if (std::fabs(t - last) < 0.000001) return;
        last = t;
        out.push_back(t);
    };
    if (s < u && durationMs > 5000.0)
    {
        // The step is far below the unit: a scan would pass every multiple
        // of the unit, up to two million steps for an hour. Visit them.
        for (double k = std::floor(std::floor(h0) / u);; k += 1.0)
        {
            const double q = k * u;
            if (!(q < end)) break;
            take(q);
        }
        return;
    }
    for (double h = h0; h < end; h += s) take(std::floor(std::floor(h) / u) * u);
}

void WaveDisplay::DrawTimeline(GraphicsContext& context)
{
    DrawStripFill(context, m_timelineRect);
    if (!m_audioFile || !m_audioFile->HasAudioBuffer()) return;
    double start = 0.0;
    double duration = 0.0;
    if (!GetDurationAndStartPosition(start, duration)) return;
    const double startMs = start * 1000.0;
    const double durationMs = duration * 1000.0;
    const double rate = static_cast<double>(m_audioFile->GetSampleRate());
    // The ruler counts from the start marker while it is shown.
    const double offset = m_showStartAndEnd && rate > 0.0 ? static_cast<double>(m_startMarker) / rate : 0.0;
    if (m_timelineInBeats)
        DrawBeatsRuler(context, startMs, durationMs, offset);
    else
        DrawTimeRuler(context, startMs, durationMs, offset);
}

void WaveDisplay::StartRulerLabels()
{
    // Reserved once: a copied label starts without its layout.
    if (m_rulerLabels.capacity() < kKeptLabels) m_rulerLabels.reserve(kKeptLabels);
    for (RulerLabel& label : m_rulerLabels) label.used = false;
}

void WaveDisplay::DrawRulerLabel(GraphicsContext& context, int x, const char* text, const SColour& colour,
                                 const GraphicsContext::FontRef& font, int& width)
{
    RulerLabel* label = nullptr;
    for (RulerLabel& kept : m_rulerLabels)
        if (std::strcmp(kept.layout.GetString().CString(), text) == 0)
        {
            label = &kept;
            break;
        }
    if (!label)
    {
        if (m_rulerLabels.size() < kKeptLabels)
            label = &m_rulerLabels.emplace_back();
        else
            for (RulerLabel& kept : m_rulerLabels)
                if (!kept.used)
                {
                    label = &kept;
                    break;
                }
    }
    // A kept label's width stands while its text and font do.
    const bool measured = label && label->width >= 0 && label->layout.GetFont().get() == font.get() &&
                          std::strcmp(label->layout.GetString().CString(), text) == 0;
    const int textWidth =
        measured ? label->width : font ? context.GetTextExtent(SString(text), *font).width : kLabelBox;
    if (width < 0) width = textWidth;
    VCtrl::GraphicsRect box(static_cast<float>(x + 2), static_cast<float>(m_timelineRect.y + 1),
                            static_cast<float>(kLabelBox), static_cast<float>(m_timelineRect.height));
    box.PixelAlign();
    if (!label)
    {
        context.DrawText(box, SString(text), colour, font, GraphicsContext::kAlignLeft, GraphicsContext::kAlignVCenter);
        return;
    }
    label->used = true;
    label->width = textWidth;
    VCtrl::LayoutString& layout = label->layout;
    // Each setter marks the layout for making again only on a real change.
    if (std::strcmp(layout.GetString().CString(), text) != 0) layout.SetString(SString(text));
    layout.SetFont(font);
    layout.SetBounds(VCtrl::GraphicsSize(box.width, box.height));
    layout.SetColour(colour);
    layout.SetHAlignment(static_cast<uint8_t>(GraphicsContext::kAlignLeft));
    layout.SetVAlignment(static_cast<uint8_t>(GraphicsContext::kAlignVCenter));
    context.DrawText(layout, VCtrl::GraphicsPoint(box.x, box.y));
}

void WaveDisplay::DrawBeatsRuler(GraphicsContext& context, double startMs, double durationMs, double offset)
{
    const double tempo = GetTempo();
    if (!(tempo > 0.0) || !(durationMs > 0.0)) return;
    const SColour tick = CtrlStyle::GetColour(this, WaveDisplayStyle::colTimelineMarkers, White());
    const SColour text = CtrlStyle::GetColour(this, WaveDisplayStyle::colTimelineText, White());
    const GraphicsContext::FontRef font = CtrlStyle::GetFont(this, WaveDisplayStyle::fontTimeline);
    const double beatMs = 60000.0 / tempo;
    const double beats = durationMs / beatMs;
    const bool wholeBeats = beats > 4.0;
    const double stepMs = wholeBeats ? beatMs : beatMs / 4.0;
    const double count = wholeBeats ? std::ceil(beats) : std::ceil(beats) * 4.0;
    const double firstTick = std::ceil(startMs / stepMs);
    if (!(count > 0.0) || !std::isfinite(count) || !(firstTick < 1e9)) return;
    const int64_t first = static_cast<int64_t>(firstTick);
    const int64_t end = first + static_cast<int64_t>(std::min(count, 1e9));
    const int64_t n = durationMs > 500000.0 ? 500 : durationMs > 200000.0 ? 200 : 1;
    const int top = m_timelineRect.y;
    const int waveTop = m_waveRect.y;
    const int waveBottom = m_waveRect.y + m_waveRect.height;
    char label[32];
    LabelRoom room;
    StartRulerLabels();
    for (int64_t i = first; i < end; i += n)
    {
        const int x = ConvertTimeToX(static_cast<double>(i) * stepMs / 1000.0 + offset);
        // Past the right edge nothing of a tick shows.
        if (x >= Width()) break;
        // The first beat is the start marker's own line.
        if (i != 0)
        {
            context.DrawLine(x, top, x, waveTop, tick, 1.0f, GraphicsContext::kLineStyleSolid);
            context.DrawLine(x, waveTop, x, waveBottom, tick, 1.0f, GraphicsContext::kLineStyleSolid);
        }
        if (!room.HasRoom(x)) continue;
        if (wholeBeats)
            std::snprintf(label, sizeof label, "%d.%d", static_cast<int>(1 + i / 4), static_cast<int>(1 + i % 4));
        else
            std::snprintf(label, sizeof label, "%d.%d.%d", static_cast<int>(1 + i / 16),
                          static_cast<int>(1 + (i / 4) % 4), static_cast<int>(1 + i % 4));
        DrawRulerLabel(context, x, label, text, font, room.width);
        room.Take(x);
    }
}

void WaveDisplay::DrawTimeRuler(GraphicsContext& context, double startMs, double durationMs, double offset)
{
    const SColour text = CtrlStyle::GetColour(this, WaveDisplayStyle::colTimelineText, White());
    const GraphicsContext::FontRef font = CtrlStyle::GetFont(this, WaveDisplayStyle::fontTimeline);
    GetTimeTicks(startMs, durationMs, m_timeTicks);
    const int top = m_timelineRect.y;
    const int bottom = top + m_timelineRect.height;
    char label[32];
    LabelRoom room;
    StartRulerLabels();
    for (const double t : m_timeTicks)
    {
        const int x = ConvertTimeToX(t + offset);
        if (x < 0) continue;
        if (x >= Width()) break;
        context.DrawLine(x, top, x, bottom, text, 1.0f, GraphicsContext::kLineStyleSolid);
        if (!room.HasRoom(x)) continue;
        FormatTimeLabel(static_cast<int>(std::lround(t * 1000.0)), label, sizeof label);
        DrawRulerLabel(context, x, label, text, font, room.width);
        room.Take(x);
    }
}
