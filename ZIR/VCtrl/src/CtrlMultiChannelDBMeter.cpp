/*
 * Smooths incoming amplitudes per channel and paints them as bars with peak marks and clip lights.
 * Update turns one vector of amplitudes into the level, peak and clip state in m_channels and
 * requests a repaint if something moved; the drawing code only reads that state. Painting is split
 * in two layers, a background with the scale and the bars above it, which share ComputeLayout for
 * the cells and DecibelsToPosition for the pixels, so a change to either moves both layers
 * together. Colours and sizes come from the style, with kRows as the fallback.
 */
#include "CtrlMultiChannelDBMeter.h"

#include "CtrlStyleRows.h"
#include "CtrlValueKeys.h"
#include "GraphicsContext.h"
#include "VColour.h"
#include "VFont.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace VCtrl {

using VFoundation::SString;
using Style = CtrlMultiChannelDBMeterStyle;

namespace {

// The rows must stand in the order of the Attributes enum, because they are found by index minus
// kNumBaseAttributes; a new attribute needs an entry at the same place in both. The colours are
// functions, so each is built when asked for and not during static initialisation.
const CtrlStyleRow kRows[] = {
    {"intMarkingSize", CtrlStyleAttribute::kInt, 12.0f, nullptr},
    {"intClipDimension", CtrlStyleAttribute::kInt, 10.0f, nullptr},
    {"intChannelSpacing", CtrlStyleAttribute::kInt, 2.0f, nullptr},
    {"colChannelBack", CtrlStyleAttribute::kColour, 0.0f, [] { return SColour(VColour::StandardControlBackground()); }},
    {"colPeak", CtrlStyleAttribute::kColour, 0.0f, [] { return SColour(VColour::StandardControlHighlight()); }},
    {"colClip", CtrlStyleAttribute::kColour, 0.0f, [] { return SColour(VColour::Red()); }},
    {"colClipArea", CtrlStyleAttribute::kColour, 0.0f, [] { return SColour(VColour::Red()).GetDarkerCopy(0.4f); }},
    {"colMinDB", CtrlStyleAttribute::kColour, 0.0f, [] { return SColour(VColour::Green()); }},
    {"colMidDB", CtrlStyleAttribute::kColour, 0.0f, [] { return SColour(VColour::Yellow()); }},
    {"colMaxDB", CtrlStyleAttribute::kColour, 0.0f, [] { return SColour(VColour::Orange()); }},
    {"colMarkingText", CtrlStyleAttribute::kColour, 0.0f, [] { return SColour(VColour::StandardControlBorder()); }},
    {"colMarkingLines", CtrlStyleAttribute::kColour, 0.0f,
     [] { return SColour(VColour::StandardControlBorder()).GetAlphaCopy(0.25f); }},
    {"optHideMarkingText", CtrlStyleAttribute::kBool, 0.0f, nullptr},
};

// The style's value, the attribute default without a style.
int IntOf(const Ctrl& c, unsigned index)
{
    const VObjectRef<CtrlStyle> style = c.GetEffectiveStyle();
    if (style) return style->GetIntAttribute(index);
    // Without a style the row's default is read through the same lookup that
    // GetAttributeInformation uses, so both give the same number.
    CtrlStyleAttribute fallback;
    LookUpStyleRow(kRows, std::size(kRows), Style::kNumBaseAttributes, index, nullptr, &fallback);
    return fallback.GetIntAttribute();
}

SColour ColourOf(const Ctrl& c, unsigned index)
{
    const VObjectRef<CtrlStyle> style = c.GetEffectiveStyle();
    if (style) return style->GetColourAttribute(index);
    // Calls the row's function directly, so the index must name a colour row; the others hold a
    // null pointer there.
    return kRows[index - Style::kNumBaseAttributes].colour();
}

bool BoolOf(const Ctrl& c, unsigned index)
{
    const VObjectRef<CtrlStyle> style = c.GetEffectiveStyle();
    // False without a style, which agrees with the 0 in the table's only bool row.
    return style && style->GetBoolAttribute(index);
}

} // namespace

V_IMPLEMENT_CLASS(CtrlMultiChannelDBMeterStyle, CtrlStyle)

CtrlMultiChannelDBMeterStyle::CtrlMultiChannelDBMeterStyle(VFoundation::VClass* cls) : CtrlStyle(cls ? cls : TheClass())
{
}

const char* CtrlMultiChannelDBMeterStyle::GetAttributeInformation(unsigned index, Type* type,
                                                                  CtrlStyleAttribute* defaultValue) const
{
    // The own rows are tried first; a null key means the index is not one of them and the base
    // class answers.
    if (const char* key = LookUpStyleRow(kRows, std::size(kRows), kNumBaseAttributes, index, type, defaultValue))
        return key;
    return CtrlStyle::GetAttributeInformation(index, type, defaultValue);
}

void CtrlMultiChannelDBMeterStyle::GetAttributeRange(unsigned& first, unsigned& end) const
{
    first = kNumBaseAttributes;
    // One past the last attribute; it grows by itself when an entry is added before kEnd.
    end = kEnd;
}

V_IMPLEMENT_CLASS(CtrlMultiChannelDBMeter, Ctrl)

CtrlMultiChannelDBMeter::CtrlMultiChannelDBMeter(VClass* cls)
    : Ctrl(VObjectRef<CtrlStyle>(), cls ? cls : TheClass()), m_channels(2)
{
}

VObjectRef<CtrlStyle> CtrlMultiChannelDBMeter::GetClassStyle()
{
    // Each call builds a new style, so a meter that changes its own does not affect another. The
    // values set here come before the defaults in kRows: the peak colour is green here but the
    // highlight colour in the table. Spacing, channel background, clip area and the option to hide
    // the text are left unset.
    auto s = VFoundation::MakeRef<Style>();
    s->SetAttribute(Style::intMarkingSize, 12);
    s->SetAttribute(Style::intClipDimension, 10);
    s->SetAttribute(Style::colPeak, SColour(VColour::Green()));
    s->SetAttribute(Style::colClip, SColour(VColour::Red()));
    s->SetAttribute(Style::colMinDB, SColour(VColour::Green()));
    s->SetAttribute(Style::colMidDB, SColour(VColour::Yellow()));
    s->SetAttribute(Style::colMaxDB, SColour(VColour::Orange()));
    s->SetAttribute(Style::colMarkingText, SColour(VColour::StandardControlBorder()));
    s->SetAttribute(Style::colMarkingLines, SColour(VColour::StandardControlBorder()).GetAlphaCopy(0.25f));
    s->SetAttribute(CtrlStyle::font, VFoundation::MakeRef<VFont>(SString(VFont::kDefaultFontName), 8));
    return s;
}

void CtrlMultiChannelDBMeter::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    VObject::Serialize(node, mode);
    // Only the scale is stored. Levels, peaks and clip flags are live state that Update builds up
    // again.
    ValueKeys::Serialize(node, "optIsLinear", m_linear, mode, false);
    ValueKeys::Serialize(node, "realMinLevel", m_minLevel, mode, -90.0f);
    ValueKeys::Serialize(node, "realMaxLevel", m_maxLevel, mode, 0.0f);
}

bool CtrlMultiChannelDBMeter::OnMouseLButtonDown(const TPoint<int>& point, int modifiers)
{
    ClearClip();
    return Ctrl::OnMouseLButtonDown(point, modifiers);
}

void CtrlMultiChannelDBMeter::Update(const std::vector<float>& levels)
{
    // Channels that stay keep their state; added ones start from the MeterInfo defaults, and
    // removed ones lose their peak and clip flag.
    m_channels.resize(levels.size());
    // The coefficients start at -1 as a sign that they are not set yet, so their getters return -1
    // until the first Update.
    if (m_attack < 0.0f)
    {
        m_attack = kAttack;
        m_release = kRelease;
    }
    bool changed = false;
    for (size_t i = 0; i < levels.size(); ++i)
    {
        MeterInfo& c = m_channels[i];
        // The sign is dropped, so a negative half-wave counts as much as a positive one.
        const float x = std::fabs(levels[i]);
        const float oldLevel = c.level;
        const float oldPeak = c.peak;
        const bool oldClip = c.clip;
        const float e = c.envelope;
        if (m_linear)
        {
            // A rise is taken over at once and only the fall is smoothed. From 1 with silent input
            // the envelope goes to 0.815, then 0.664.
            c.envelope = x >= e ? x : x + (e - x) * m_release;
            c.level = std::fabs(c.envelope);
        }
        else
        {
            // The envelope starts at -90, below any amplitude, so the first update always takes
            // the attack branch and lands practically on the input.
            const float k = x >= e ? m_attack : m_release;
            c.envelope = (e - x) * k + x;
            // The absolute value matters on a silent first update: -90 times the attack factor
            // leaves about -4e-32, and the logarithm of a negative number is NaN. An envelope of
            // exactly 0 gives minus infinity, which the clamp below lifts to m_minLevel. In
            // release with silent input the level drops by about 1.78 dB per update.
            const float db = 20.0f * std::log10(std::fabs(c.envelope));
            c.level = std::max(std::min(db, m_maxLevel), m_minLevel);
        }
        // Reaching the old peak again also restarts the hold, so a steady level never lets its
        // mark fall.
        if (c.level >= c.peak)
        {
            c.peak = c.level;
            c.holdCount = kPeakHoldUpdates;
        }
        else if (c.holdCount > 1)
        {
            // The count starts at 30 and stops at 1, so 29 lower updates keep the mark still and
            // the 30th is the first to move it.
            --c.holdCount;
        }
        else
        {
            c.holdCount = 0;
            // The mark falls in steps but never below the bar: from -6 with a level of -20 it goes
            // to -6.6, and with a level of -6.2 it stops at -6.2.
            c.peak = std::max(c.peak - kPeakFall, c.level);
        }
        // Once set, the flag stays until ClearClip. In decibels the level is already clamped here,
        // so the flag can only be set if m_maxLevel is 0 or higher.
        c.clip = oldClip || (m_linear ? c.level >= 1.0f : c.level >= 0.0f);
        // Changes under a millionth count as none, so a settled meter stops asking for repaints.
        if (std::fabs(c.level - oldLevel) >= 1e-6f || std::fabs(c.peak - oldPeak) >= 1e-6f || c.clip != oldClip)
            changed = true;
    }
    if (changed) Invalidate();
}

void CtrlMultiChannelDBMeter::ClearClip()
{
    bool any = false;
    for (MeterInfo& c : m_channels)
    {
        // Noted before the flag is cleared; the loop still visits every channel, so all the flags
        // go in one click.
        any = any || c.clip;
        c.clip = false;
    }
    if (any) Invalidate();
}

float CtrlMultiChannelDBMeter::DecibelsToPosition(float value, bool normalised) const
{
    // Maps the range to 0..1 without clamping; a normalised value is used as that fraction
    // directly, which is how linear levels come in.
    const float f = normalised ? value : (value - m_minLevel) / (m_maxLevel - m_minLevel);
    const float d = static_cast<float>(std::max(0, IntOf(*this, Style::intClipDimension)));
    const float w = static_cast<float>(Width());
    const float h = static_cast<float>(Height());
    // The clip area is kept free at the far end. For a range of -90 to 0, a length of 190 and a
    // clip size of 10, 0 dB lies at 180 when horizontal. A square control counts as vertical, as
    // in IsVertical.
    if (Width() > Height()) return std::floor(f * (w - d));
    // Turned over because y grows downwards: in the same example 0 dB lies at 10, just under the
    // clip area, -45 dB at 100 and -90 dB at the bottom, 190.
    return std::floor(h - f * (h - d));
}

float CtrlMultiChannelDBMeter::LevelToValue(float level)
{
    // Zero and negative levels have no logarithm and go to the bottom of the fader.
    if (level <= 0.0f) return 0.0f;
    const float db = 20.0f * std::log10(level);
    if (db <= -1000.0f) return 0.0f;
    // At 0 dB the exponential is 1 and the result 0.8; about +6 dB reaches 1.0.
    return std::exp(db / 26.888344f) / 1.25f;
}

float CtrlMultiChannelDBMeter::ValueToLevel(float value)
{
    // The limit is the fader position of -1000 dB, the same cut as in LevelToValue. It also keeps
    // zero and negative values away from the logarithm.
    if (static_cast<double>(value) <= 5.64045724672641e-17) return 0.0f;
    // The inverse of LevelToValue, since 6 / 4.4629 * 20 is about 26.888. For 0.8 the logarithm is
    // 0 and the level 1; for 1.0 the exponent is 0.3 and the level about 1.995.
    const float exponent = std::log(1.25f * value) * 6.0f / 4.4629f * 20.0f / 20.0f;
    return std::pow(10.0f, exponent);
}

// --- Layers ---------------------------------------------------------------------

Ctrl::LayerStateInfo CtrlMultiChannelDBMeter::GetLayerStateInfo() const
{
    const SString description = GetDefaultLayerStateInfoDescription();
    // No description to build a key from means that no layers are reported.
    if (description.IsEmpty()) return {};
    const TRect<int> all(0, 0, Width(), Height());
    // Two entries in the order of DrawLayer's numbers, each covering the whole control.
    return {{GetLayerStateInfoPrefix(), all}, {SString(), all}};
}

SString CtrlMultiChannelDBMeter::GetLayerStateInfoPrefix() const
{
    const SString description = GetDefaultLayerStateInfoDescription();
    if (description.IsEmpty()) return {};
    char suffix[24];
    // The background has one cell per channel, so the count must be part of its key: two channels
    // add "_m2". Without it a changed count would keep the same key as the old picture.
    std::snprintf(suffix, sizeof(suffix), "_m%d", static_cast<int>(m_channels.size()));
    return SString(description.StdString() + suffix);
}

void CtrlMultiChannelDBMeter::Draw(GraphicsContext& context)
{
    // Layer 0 fills the whole meter area and would cover the bars if it came second.
    DrawLayer(context, 0);
    DrawLayer(context, 1);
}

void CtrlMultiChannelDBMeter::DrawLayer(GraphicsContext& context, int layer)
{
    const bool vertical = IsVertical();
    if (layer == 0)
        vertical ? DrawVerticalBackground(context) : DrawHorizontalBackground(context);
    else
        vertical ? DrawVerticalMeters(context) : DrawHorizontalMeters(context);
}

CtrlMultiChannelDBMeter::Layout CtrlMultiChannelDBMeter::ComputeLayout(bool vertical) const
{
    Layout l;
    const float w = static_cast<float>(Width());
    const float h = static_cast<float>(Height());
    const float m = static_cast<float>(std::max(0, IntOf(*this, Style::intMarkingSize)));
    l.spacing = static_cast<float>(IntOf(*this, Style::intChannelSpacing));
    l.clip = static_cast<float>(std::max(0, IntOf(*this, Style::intClipDimension)));
    // The label strip may take at most half of the control; beyond that the text goes, even if the
    // style wants it.
    l.hideText = 2.0f * m > (vertical ? w : h) || BoolOf(*this, Style::optHideMarkingText);
    l.strip = l.hideText ? 0.0f : m;
    const float n = static_cast<float>(m_channels.size());
    if (vertical)
    {
        l.area = GraphicsRect(l.strip, 0.0f, std::max(0.0f, w - l.strip), h);
        // The spacing appears n + 1 times: before, between and after the cells. With a width of
        // 60, a strip of 12, a spacing of 2 and two channels, the area is 48 and a cell (48 - 6) /
        // 2 = 21. No channels gives 0 instead of a division by zero, and a spacing too large for
        // the area also ends at 0.
        l.cell = n > 0 ? std::max(0.0f, (l.area.width - (n + 1.0f) * l.spacing) / n) : 0.0f;
    }
    else
    {
        l.area = GraphicsRect(0.0f, l.strip, w, std::max(0.0f, h - l.strip));
        l.cell = n > 0 ? std::max(0.0f, (l.area.height - (n + 1.0f) * l.spacing) / n) : 0.0f;
    }
    return l;
}

void CtrlMultiChannelDBMeter::DrawVerticalBackground(GraphicsContext& context) { DrawBackground(context, true); }

void CtrlMultiChannelDBMeter::DrawHorizontalBackground(GraphicsContext& context) { DrawBackground(context, false); }

void CtrlMultiChannelDBMeter::DrawBackground(GraphicsContext& context, bool vertical)
{
    // Everything below follows this layout; the bar methods compute the same one, so the bars land
    // in these cells.
    const Layout l = ComputeLayout(vertical);
    const GraphicsRect& a = l.area;
    context.DrawRectSolid(a, CtrlStyle::GetColour(this, CtrlStyle::colFill, VColour::StandardControlBackground()));
    const SColour back = ColourOf(*this, Style::colChannelBack);
    const SColour clipArea = ColourOf(*this, Style::colClipArea);
    const SColour border = CtrlStyle::GetColour(this, CtrlStyle::colBorder, VColour::StandardControlBorder());
    const size_t n = m_channels.size();
    const float w = static_cast<float>(Width());
    for (size_t i = 0; i < n; ++i)
    {
        // The offset from the start of the area: for a cell of 21 and a spacing of 2 the channels
        // begin at 2 and 25.
        const float at = l.spacing + static_cast<float>(i) * (l.cell + l.spacing);
        GraphicsRect cell = vertical ? GraphicsRect(a.x + at, a.y, l.cell, a.height)
                                     : GraphicsRect(a.x, a.y + at, a.width, l.cell);
        context.DrawRectSolid(cell, back);
        if (vertical)
            context.DrawRectSolid(GraphicsRect(cell.x, cell.y, cell.width, l.clip), clipArea);
        else
            context.DrawRectSolid(GraphicsRect(w - l.clip - l.spacing, cell.y, l.clip, cell.height), clipArea);
        // Separators belong between channels, so the last one draws none.
        if (i + 1 == n) continue;
        // Aligned only after the fills, so that the one pixel separator is placed from whole pixel
        // edges while the fills keep the exact cell.
        cell.PixelAlign();
        if (vertical)
        {
            const float x = cell.x + 1.0f + cell.width;
            context.DrawLine(GraphicsPoint(x, cell.y), GraphicsPoint(x, cell.Bottom()), border, 1.0f,
                             GraphicsContext::kLineStyleSolid);
        }
        else
        {
            const float y = cell.y + 1.0f + cell.height;
            context.DrawLine(GraphicsPoint(cell.x, y), GraphicsPoint(cell.Right(), y), border, 1.0f,
                             GraphicsContext::kLineStyleSolid);
        }
    }
    // After the cells, whose fills would hide the scale lines; the outline follows so that it
    // stays unbroken.
    DrawScale(context, l, vertical);
    GraphicsRect outline = a;
    outline.PixelAlign();
    context.DrawRect(outline, border, 1.0f, GraphicsContext::kLineStyleSolid);
}

void CtrlMultiChannelDBMeter::DrawScale(GraphicsContext& context, const Layout& l, bool vertical)
{
    const SColour lines = ColourOf(*this, Style::colMarkingLines);
    // With transparent lines and no text there is nothing to see.
    if (lines.iAlpha() == 0 && l.hideText) return;
    // The first mark is at -3 dB, so a range that starts there or higher has none.
    if (m_minLevel >= -3.0f) return;
    const float size = vertical ? l.area.height : l.area.width;
    // The less room there is, the wider the steps, so that the labels do not run into each other.
    // A length of 190 gives steps of 9: marks at -3, -12, -21 and on to -84 for a minimum of -90.
    const float step = size < 50 ? 18.0f : size < 100 ? 12.0f : size < 200 ? 9.0f : size < 250 ? 6.0f : 3.0f;
    const SColour text = ColourOf(*this, Style::colMarkingText);
    const VObjectRef<VFont> font = CtrlStyle::GetFont(this, CtrlStyle::font);
    // Only vertical labels use the offset: it shortens their right-aligned box and so keeps the
    // numbers away from the meter area.
    const float offset = vertical ? [&] {
        const VObjectRef<CtrlStyle> style = GetEffectiveStyle();
        return style ? style->GetFloatAttribute(CtrlStyle::realTextOffset) : 0.0f;
    }()
                                  : 0.0f;
    const float m = l.strip;
    for (float db = -3.0f; db > m_minLevel; db -= step)
    {
        const float p = DecibelsToPosition(db, false);
        char label[16];
        // Labels carry no minus sign: -12 dB reads "12".
        std::snprintf(label, sizeof(label), "%d", static_cast<int>(std::floor(std::fabs(db))));
        if (vertical)
        {
            context.DrawRectSolid(GraphicsRect(l.area.x, p, l.area.width, 1.0f), lines);
            // The box is 14 high and starts 7 above the line, which centres the number on it.
            if (!l.hideText)
                context.DrawText(GraphicsRect(0.0f, p - 7.0f, m - offset, 14.0f), SString(label), text, font,
                                 GraphicsContext::kAlignRight, GraphicsContext::kAlignVCenter);
        }
        else
        {
            context.DrawRectSolid(GraphicsRect(p, l.area.y, 1.0f, l.area.height), lines);
            if (!l.hideText)
                context.DrawText(GraphicsRect(p - 7.0f, 0.0f, 14.0f, m), SString(label), text, font,
                                 GraphicsContext::kAlignHCenter, GraphicsContext::kAlignVCenter);
        }
    }
}

void CtrlMultiChannelDBMeter::DrawVerticalMeters(GraphicsContext& context)
{
    const Layout l = ComputeLayout(true);
    // The borders of the colour zones as pixels. They are fixed in decibels, whatever the range of
    // the scale.
    const float p30 = DecibelsToPosition(-30.0f, false);
    const float p9 = DecibelsToPosition(-9.0f, false);
    const float bottom = static_cast<float>(Height());
    const SColour minC = ColourOf(*this, Style::colMinDB);
    const SColour midC = ColourOf(*this, Style::colMidDB);
    const SColour maxC = ColourOf(*this, Style::colMaxDB);
    const SColour clipC = ColourOf(*this, Style::colClip);
    const SColour peakC = ColourOf(*this, Style::colPeak);
    // Leaves a margin of 2 pixels on both sides of the bar, matching the x + 2 at each call.
    const float bw = l.cell - 4.0f;
    // From top to bottom, a height of 0 when the end lies above the start.
    const auto part = [&](float x, float top, float end, const SColour& c) {
        context.DrawRectSolid(GraphicsRect(x, top, bw, std::max(0.0f, end - top)), c);
    };
    for (size_t i = 0; i < m_channels.size(); ++i)
    {
        const MeterInfo& c = m_channels[i];
        const float x = l.area.x + l.spacing + static_cast<float>(i) * (l.cell + l.spacing);
        if (c.clip) context.DrawRectSolid(GraphicsRect(x + 2.0f, 2.0f, bw, l.clip - 4.0f), clipC);
        // In linear mode the level is already a fraction of the length: 0.5 fills half of the bar.
        const float pos = DecibelsToPosition(c.level, m_linear);
        // One colour for a linear bar or a quiet one. Otherwise the zones are stacked: with a
        // height of 190, a clip size of 10 and a range of -90 to 0, a level of -18 gives the
        // middle colour from 46 to 70 and the low colour from 70 to 190.
        if (m_linear || c.level < -30.0f)
        {
            part(x + 2.0f, pos, bottom, minC);
        }
        else if (c.level < -9.0f)
        {
            part(x + 2.0f, pos, p30, midC);
            part(x + 2.0f, p30, bottom, minC);
        }
        else
        {
            part(x + 2.0f, pos, p9, maxC);
            part(x + 2.0f, p9, p30, midC);
            part(x + 2.0f, p30, bottom, minC);
        }
        // A silent channel gets no mark: its peak rests at m_minLevel in decibels and at 0 in
        // linear mode. The mark is a quarter of the bar wide and centred, as 0.375 is left on each
        // side.
        if (std::fabs(c.peak) >= 1e-6f && std::fabs(c.peak - m_minLevel) >= 1e-6f)
            context.DrawRectSolid(GraphicsRect(x + 2.0f + 0.375f * bw, DecibelsToPosition(c.peak, m_linear),
                                               0.25f * bw, 2.0f),
                                  peakC);
    }
}

void CtrlMultiChannelDBMeter::DrawHorizontalMeters(GraphicsContext& context)
{
    const Layout l = ComputeLayout(false);
    const float p30 = DecibelsToPosition(-30.0f, false);
    const float p9 = DecibelsToPosition(-9.0f, false);
    const float w = static_cast<float>(Width());
    const SColour minC = ColourOf(*this, Style::colMinDB);
    const SColour midC = ColourOf(*this, Style::colMidDB);
    const SColour maxC = ColourOf(*this, Style::colMaxDB);
    const SColour clipC = ColourOf(*this, Style::colClip);
    const SColour peakC = ColourOf(*this, Style::colPeak);
    const float bh = l.cell - 4.0f;
    const auto part = [&](float y, float from, float to, const SColour& c) {
        // Bars grow from the left here; an end before the start gives a width of 0 instead of a
        // negative one.
        context.DrawRectSolid(GraphicsRect(from, y, std::max(0.0f, to - from), bh), c);
    };
    for (size_t i = 0; i < m_channels.size(); ++i)
    {
        const MeterInfo& c = m_channels[i];
        const float y = l.area.y + l.spacing + static_cast<float>(i) * (l.cell + l.spacing);
        // Set 2 pixels inside the clip area that DrawBackground painted at the right end, so a rim
        // of it stays visible.
        if (c.clip) context.DrawRectSolid(GraphicsRect(w - l.clip - l.spacing + 2.0f, y + 2.0f, l.clip - 4.0f, bh), clipC);
        const float pos = DecibelsToPosition(c.level, m_linear);
        // The zone is chosen by pixel position and not by level, so a linear bar is split into
        // colours here too.
        if (pos < p30)
        {
            part(y + 2.0f, 0.0f, pos, minC);
        }
        else if (pos < p9)
        {
            part(y + 2.0f, p30, pos, midC);
            part(y + 2.0f, 0.0f, p30, minC);
        }
        else
        {
            part(y + 2.0f, p9, pos, maxC);
            part(y + 2.0f, p30, p9, midC);
            part(y + 2.0f, 0.0f, p30, minC);
        }
        // The same rule as for vertical bars, with the mark turned: 2 pixels wide and a quarter of
        // the bar high.
        if (std::fabs(c.peak) >= 1e-6f && std::fabs(c.peak - m_minLevel) >= 1e-6f)
            context.DrawRectSolid(GraphicsRect(DecibelsToPosition(c.peak, m_linear), y + 2.0f + 0.375f * bh, 2.0f,
                                               0.25f * bh),
                                  peakC);
    }
}

} // namespace VCtrl
