/*
 * Shows a level in dB as a bar with a peak mark that is held and then falls, and a clip state that
 * expires. The setters store values and start or stop stopwatches; ATC_Tick reads those watches,
 * ages the peak and clip and invalidates when something changed. Ticking runs while the control is
 * connected to a root, so without one held peaks and clips stay as they are. Draw turns dB into
 * pixels through Distance for bar, peak and markings alike, which keeps these on one scale. A
 * second class adds the strip's own attributes to the common style.
 */
#include "CtrlLevelStrip.h"

#include "CtrlStyleRows.h"
#include "CtrlValueKeys.h"
#include "GraphicsContext.h"
#include "GraphicsContextScopes.h"
#include "VColour.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace VCtrl {

using VFoundation::SString;
using Style = CtrlLevelStripStyle;

namespace {

// Rows are found by position, counted from kNumBaseAttributes, so their order must follow the
// attribute numbers. Colour defaults are functions, called on demand, which keeps VColour out of
// the table's static initialisation.
const CtrlStyleRow kRows[] = {
    {"intInnerInset", CtrlStyleAttribute::kInt, 2.0f, nullptr},
    {"colPeak", CtrlStyleAttribute::kColour, 0.0f, [] { return SColour(VColour::Green()); }},
    {"colClip", CtrlStyleAttribute::kColour, 0.0f, [] { return SColour(VColour::Red()); }},
    {"colMinDB", CtrlStyleAttribute::kColour, 0.0f, [] { return SColour(VColour::Green()); }},
    {"colMidDB", CtrlStyleAttribute::kColour, 0.0f, [] { return SColour(VColour::Yellow()); }},
    {"colMaxDB", CtrlStyleAttribute::kColour, 0.0f, [] { return SColour(VColour::Red()); }},
    {"optDrawInsetMarkings", CtrlStyleAttribute::kBool, 1.0f, nullptr},
};

// Whole milliseconds, as the timings count them.
int ElapsedMs(const VFoundation::VStopWatch& watch)
{
    // Rounds down: 0.0167 seconds give 16.
    return static_cast<int>(std::floor(watch.GetElapsedTime() * 1000.0));
}

} // namespace

V_IMPLEMENT_CLASS(CtrlLevelStripStyle, CtrlStyle)

CtrlLevelStripStyle::CtrlLevelStripStyle(VFoundation::VClass* cls) : CtrlStyle(cls ? cls : TheClass()) {}

const char* CtrlLevelStripStyle::GetAttributeInformation(unsigned index, Type* type,
                                                         CtrlStyleAttribute* defaultValue) const
{
    // The strip's own rows are tried first; an index that is not among them goes on to the base
    // style.
    if (const char* key = LookUpStyleRow(kRows, std::size(kRows), kNumBaseAttributes, index, type, defaultValue))
        return key;
    return CtrlStyle::GetAttributeInformation(index, type, defaultValue);
}

void CtrlLevelStripStyle::GetAttributeRange(unsigned& first, unsigned& end) const
{
    first = kNumBaseAttributes;
    end = kEnd;
}

V_IMPLEMENT_CLASS(CtrlLevelStrip, Ctrl)

CtrlLevelStrip::CtrlLevelStrip(VClass* cls) : CtrlLevelStrip(VObjectRef<CtrlLevelStripStyle>(), cls) {}

// Construction does not start the ticking; ConnectedToRoot does, once the object is complete.
CtrlLevelStrip::CtrlLevelStrip(const VObjectRef<CtrlLevelStripStyle>& style, VClass* cls)
    : Ctrl(VObjectRef<CtrlStyle>(style), cls ? cls : TheClass()), CAutoTimerCallback(1)
{
}

CtrlLevelStrip::~CtrlLevelStrip()
{
    // First: a pass elsewhere must not find it half destroyed.
    SetTicking(false);
}

VObjectRef<CtrlStyle> CtrlLevelStrip::GetClassStyle()
{
    auto s = VFoundation::MakeRef<Style>();
    s->SetAttribute(Style::intInnerInset, 2);
    s->SetAttribute(Style::colPeak, SColour(VColour::Green()));
    s->SetAttribute(Style::colClip, SColour(VColour::Red()));
    s->SetAttribute(Style::colMinDB, SColour(VColour::Green()));
    s->SetAttribute(Style::colMidDB, SColour(VColour::Yellow()));
    s->SetAttribute(Style::colMaxDB, SColour(VColour::Red()));
    s->SetAttribute(Style::optDrawInsetMarkings, false);
    return s;
}

void CtrlLevelStrip::ConnectedToRoot()
{
    Ctrl::ConnectedToRoot();
    // Only a control in a root ticks; joined last, so a pass finds it whole.
    SetTicking(true);
}

void CtrlLevelStrip::AboutToBeDisconnectedFromRoot()
{
    // The reverse of ConnectedToRoot: ticking ends before the base class starts to let go of the
    // root.
    SetTicking(false);
    Ctrl::AboutToBeDisconnectedFromRoot();
}

void CtrlLevelStrip::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    VObject::Serialize(node, mode);
    ValueKeys::Serialize(node, "intPeakHoldMsec", m_peakHoldMs, mode, 500);
    ValueKeys::Serialize(node, "intDecayInMsec", m_decayMs, mode, 300);
    ValueKeys::Serialize(node, "intClipHoldMsec", m_clipHoldMs, mode, 2000);
    // The maximum has to lie above the minimum, since Distance clamps between the two and divides
    // by their difference.
    ValueKeys::Serialize(node, "realMaxLevelDB", m_maxLevel, mode, 3.0f);
    ValueKeys::Serialize(node, "realMinLevelDB", m_minLevel, mode, -48.0f);
    // A decay time of 0 or less counts as 1 ms: the rate must stay finite.
    if (!VFoundation::IsStoring(mode))
        m_decayRate = (m_maxLevel - m_minLevel) / static_cast<float>(std::max(1, m_decayMs));
}

// Leaves the peak and its watches alone; the level meets the peak in ATC_Tick, where it is the
// floor of the fall.
void CtrlLevelStrip::SetLevel(float db)
{
    if (db == m_level) return;
    m_level = db;
    Invalidate();
}

// A higher value restarts the hold and ends any fall in progress. An equal one changes nothing, so
// it does not prolong the hold. A lower one replaces the peak at once and leaves the watches as
// they were.
void CtrlLevelStrip::SetPeak(float db)
{
    if (db > m_peak)
    {
        // A new peak is held before it falls.
        m_decayWatch.StopTimer();
        m_peakHoldWatch.RestartTimer();
    }
    if (db == m_peak) return;
    m_peak = db;
    Invalidate();
}

void CtrlLevelStrip::SetClip(bool clip)
{
    // The watch is handled before the equality test, so a clip reported again while one is showing
    // starts its hold time afresh.
    if (clip)
        m_clipHoldWatch.RestartTimer();
    else
        m_clipHoldWatch.StopTimer();
    if (clip == m_clip) return;
    m_clip = clip;
    Invalidate();
}

// The order matters: a hold that ends here starts the decay watch, and the decay block below sees
// it running in the same tick. That first pass measures next to no time, so the visible fall
// begins with the following tick.
void CtrlLevelStrip::ATC_Tick()
{
    bool redraw = false;
    if (m_clipHoldWatch.IsRunning() && ElapsedMs(m_clipHoldWatch) >= m_clipHoldMs)
    {
        m_clipHoldWatch.StopTimer();
        m_clip = false;
        redraw = true;
    }
    if (m_peakHoldWatch.IsRunning() && ElapsedMs(m_peakHoldWatch) >= m_peakHoldMs)
    {
        m_peakHoldWatch.StopTimer();
        m_decayWatch.StartTimer();
    }
    if (m_decayWatch.IsRunning())
    {
        // With the default rate a tick of 17 ms lowers the peak by 2.89 dB. The maximum stops the
        // fall at the current level.
        m_peak = std::max(m_level, m_peak - static_cast<float>(ElapsedMs(m_decayWatch)) * m_decayRate);
        m_decayWatch.StopTimer();
        // Each tick measures the time since the previous one.
        if (m_peak > m_minLevel && std::fabs(m_peak - m_level) >= 1e-6f) m_decayWatch.StartTimer();
        Invalidate();
    }
    else if (redraw)
    {
        Invalidate();
    }
}

// Cubing the linear share gives the loud end most of the length. For -48 to 3 dB on 200 pixels, 0
// dB lies at 166.7, -24 dB at 20.8 and -48 dB at 0. Levels outside the range are clamped to its
// ends.
float CtrlLevelStrip::Distance(float db, float length) const
{
    const float q = (std::clamp(db, m_minLevel, m_maxLevel) - m_minLevel) / (m_maxLevel - m_minLevel);
    return length * q * q * q;
}

void CtrlLevelStrip::Draw(GraphicsContext& context)
{
    const SColour fill = CtrlStyle::GetColour(this, CtrlStyle::colFill, VColour::StandardControlBackground());
    const SColour border = CtrlStyle::GetColour(this, CtrlStyle::colBorder, VColour::StandardControlBorder());
    const SColour text = CtrlStyle::GetColour(this, CtrlStyle::colText, VColour::StandardControlText());
    const SColour peakC = CtrlStyle::GetColour(this, Style::colPeak, VColour::Green());
    const SColour clipC = CtrlStyle::GetColour(this, Style::colClip, VColour::Red());
    const SColour maxC = CtrlStyle::GetColour(this, Style::colMaxDB, VColour::Orange());
    const SColour midC = CtrlStyle::GetColour(this, Style::colMidDB, VColour::Yellow());
    const SColour minC = CtrlStyle::GetColour(this, Style::colMinDB, VColour::Green());
    const SColour minDark = minC.GetDarkerCopy(0.4f);

    const GraphicsRect bounds = GetBoundsAsGraphicsRect(false);
    const float rounding = CtrlStyle::GetRounding(this, 0.0f);
    context.DrawRoundedRectSolid(bounds, rounding, fill);
    context.DrawRoundedRect(bounds, rounding, border, CtrlStyle::GetBorderWidth(this, 1.0f),
                            GraphicsContext::kLineStyleSolid);

    const VObjectRef<CtrlStyle> style = GetEffectiveStyle();
    const float inset = style ? static_cast<float>(style->GetIntAttribute(Style::intInnerInset)) : 0.0f;
    const GraphicsRect inner(bounds.x + inset, bounds.y + inset, bounds.width - 2.0f * inset,
                             bounds.height - 2.0f * inset);
    const bool horizontal = IsHorizontal();
    const float length = horizontal ? inner.width : inner.height;

    const float range = m_maxLevel - m_minLevel;
    // Gives the position of the level n dB below 0 as a share of the range, counted from the loud
    // end. For -48 to 3 dB, t(0) is 0.059, t(6) 0.176 and t(18) 0.412. The two stops at t(0) make
    // a hard edge between the clip colour and the colour below it.
    const auto t = [&](float n) { return (m_maxLevel + n) / range; };
    const GradientMap::StopList stops = {{0.0f, clipC}, {t(0), clipC}, {t(0), maxC},
                                         {t(6), midC},  {t(18), minC}, {1.0f, minDark}};

    // A peak at or below the bottom of the scale gets no mark.
    if (m_peak > m_minLevel)
    {
        const float d = Distance(m_peak, length);
        // The clip state recolours the peak mark alone; the bar keeps its gradient.
        const SColour c = m_clip ? clipC : peakC;
        if (horizontal)
            context.DrawRectSolid(
                GraphicsRect(static_cast<float>(static_cast<int>(d - 1.0f)), inner.y, 2.0f, inner.height), c);
        else
            context.DrawRectSolid(
                GraphicsRect(inner.x, static_cast<float>(static_cast<int>(inner.Bottom() - d - 1.0f)), inner.width, 2.0f),
                c);
    }

    const float bar = Distance(m_level, length);
    const GraphicsRect barRect = horizontal ? GraphicsRect(inner.x, inner.y, bar, inner.height)
                                            : GraphicsRect(inner.x, inner.Bottom() - bar, inner.width, bar);
    const float cross = horizontal ? inner.height : inner.width;
    if (bar != 0.0f || cross != 0.0f)
    {
        // The gradient is laid over the whole inner rectangle and the clip lets the bar's part
        // through, so a given spot keeps its colour whatever the level. Filling barRect itself
        // would squeeze all the colours into a short bar. The clip ends with this block, before
        // the markings are drawn.
        ClipRectContext clip(context, barRect);
        // Starts at the loud end, right or top, because the stops are counted from there.
        const GraphicsPoint start = horizontal ? GraphicsPoint(inner.Right(), inner.y + inner.height / 2)
                                               : GraphicsPoint(inner.x + inner.width / 2, inner.y);
        const GraphicsPoint end = horizontal ? GraphicsPoint(inner.x, inner.y + inner.height / 2)
                                             : GraphicsPoint(inner.x + inner.width / 2, inner.Bottom());
        context.DrawRectLinearFill(inner, start, end, stops);
        context.DrawRect(barRect, minDark, 1.0f, GraphicsContext::kLineStyleSolid);
    }

    if (!style || !style->GetBoolAttribute(Style::optDrawInsetMarkings)) return;
    const VObjectRef<VFont> font = CtrlStyle::GetFont(this, CtrlStyle::font);
    const auto h = static_cast<GraphicsContext::eStringHorizontalAlignment>(
        CtrlStyle::GetHorizontalTextAlignment(this, GraphicsContext::kAlignHCenter));
    const auto v = static_cast<GraphicsContext::eStringVerticalAlignment>(
        CtrlStyle::GetVerticalTextAlignment(this, GraphicsContext::kAlignVCenter));
    // Fixed marks, whatever the range: Distance clamps those outside it, so with a minimum of -24
    // the marks for -24 and -48 fall on the same spot.
    for (int db : {0, -3, -6, -12, -24, -48})
    {
        const float d = Distance(static_cast<float>(db), length);
        const SString label(std::to_string(db));
        if (horizontal)
        {
            const float x = static_cast<float>(static_cast<int>(d));
            context.DrawLine(GraphicsPoint(x, bounds.y), GraphicsPoint(x, bounds.Bottom()), border, 1.0f,
                             GraphicsContext::kLineStyleSolid);
            context.DrawText(GraphicsRect(d, bounds.y, 15.0f, bounds.height), label, text, font, h, v);
        }
        else
        {
            // Cut to a whole pixel, and the label below uses the same y, so its 15 pixel box
            // stands directly on the line.
            const float y = static_cast<float>(static_cast<int>(inner.Bottom() - d));
            context.DrawLine(GraphicsPoint(bounds.x, y), GraphicsPoint(bounds.Right(), y), border, 1.0f,
                             GraphicsContext::kLineStyleSolid);
            context.DrawText(GraphicsRect(bounds.x, y - 15.0f, bounds.width, 15.0f), label, text, font, h, v);
        }
    }
}

} // namespace VCtrl
