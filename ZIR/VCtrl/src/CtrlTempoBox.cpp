/*
 * Changes a tempo by drag, option-click or typing, and all three go through ApplyTempo, which
 * clamps the value and keeps its normalised copy in step. ApplyTempo notifies no one, so the input
 * handlers send value changed themselves. A press chooses tapping or dragging, moves apply small
 * steps, and the release reports once more. A double click shows the child text box, whose commit
 * or cancel comes back through HandleControlEvent.
 */
#include "CtrlTempoBox.h"

#include "CtrlStyle.h"
#include "CtrlValueKeys.h"
#include "GraphicsContext.h"
#include "SColour.h"
#include "VColour.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace VCtrl {

using VFoundation::SString;
using VFoundation::VString;

V_IMPLEMENT_CLASS(CtrlTempoBox, Ctrl)

VObjectRef<CtrlStyle> CtrlTempoBox::GetClassStyle() { return VFoundation::MakeRef<CtrlStyle>(); }

namespace {

VString TwoDecimals(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%0.2f", static_cast<double>(value));
    return VString(text);
}

// Half open: the right and bottom edges lie outside, so the two halves share no pixel where they
// meet.
bool Inside(const TRect<int>& r, const TPoint<int>& p)
{
    return r.x <= p.x && p.x < r.x + r.width && r.y <= p.y && p.y < r.y + r.height;
}

} // namespace

CtrlTempoBox::CtrlTempoBox(VClass* cls) : Ctrl(cls ? cls : TheClass()), m_textBox(CtrlTextBox::NewTyped())
{
    m_tempo = std::fmax(std::fmin(m_tempo, m_max), m_min);
    m_normalisedTempo = (m_tempo - m_min) / (m_max - m_min);
    m_textBox->SetVisible(false);
    m_textBox->SetDynamicCtrl(true);
    m_textBox->SetValue(TwoDecimals(m_tempo));
    // Escape hides the entry: the cancel reaches this control as focus lost.
    m_textBox->SetNotifiesCancel(true);
    m_tapTempo.Reset();
}

CtrlTempoBox::~CtrlTempoBox() { m_textBox->RemoveListener(this); }

// The one place that changes m_tempo after construction. 120 in the range 20 to 250 normalises to
// 100 / 230, about 0.435; m_max must stay above m_min for the division.
void CtrlTempoBox::ApplyTempo(float tempo)
{
    if (tempo > m_max) tempo = m_max;
    if (tempo < m_min) tempo = m_min;
    m_tempo = tempo;
    m_normalisedTempo = (m_tempo - m_min) / (m_max - m_min);
    Invalidate();
}

void CtrlTempoBox::SetTempo(float tempo) { ApplyTempo(tempo); }

void CtrlTempoBox::EndTapSeries() { m_tapTempo.Reset(); }

void CtrlTempoBox::SetRect(int x, int y, int width, int height)
{
    Ctrl::SetRect(x, y, width, height);
    // Integer halving drops an odd last column: at width 101 both halves are 50 wide and x = 100
    // is in neither, so a press there drags the hundredths.
    m_integerRect = TRect<int>(0, 0, width / 2, height);
    m_decimalRect = TRect<int>(width / 2, 0, width / 2, height);
    m_textBox->Init(0, TRect<int>(0, 0, width, height), this, this);
    // EndEdit sends nothing, so HandleControlEvent will not hide the entry; the next line has to.
    if (m_textBox->IsVisible()) m_textBox->EndEdit();
    m_textBox->SetVisible(false);
}

// A divisor for mouse travel: at 200, 200 pixels cross the whole normalised range, and at 2000 the
// same travel counts a tenth.
float CtrlTempoBox::DragScalar(int modifiers) const
{
    const bool fine = ValueKeys::IsFine(modifiers);
    const VObjectRef<CtrlStyle> style = GetStyle();
    if (!style) return fine ? 2000.0f : 200.0f;
    return style->GetFloatAttribute(fine ? CtrlStyle::realMicroValueScaler : CtrlStyle::realMacroValueScalar);
}

bool CtrlTempoBox::OnMouseLButtonDown(const TPoint<int>& point, int modifiers)
{
    // Fixed at the press, so letting go of option in mid-gesture does not start a drag. It
    // outlives the release because a following double click reads it.
    m_tapping = (modifiers & CtrlEvent::kOption) != 0;
    m_pressed = true;
    m_lastPoint = point;
    BecomeModal();
    if (m_tapping)
    {
        if (m_tapTempo.Tap())
        {
            ApplyTempo(m_tapTempo.GetTempo());
            NotifyListeners(CtrlEvent::eValueChanged, point, modifiers);
        }
    }
    else
    {
        // An ordinary click ends a tap series.
        EndTapSeries();
        m_inIntegerHalf = Inside(m_integerRect, point);
    }
    Ctrl::OnMouseLButtonDown(point, modifiers);
    return true;
}

bool CtrlTempoBox::OnMouseMove(const TPoint<int>& point, int modifiers)
{
    if (m_pressed && !m_tapping)
    {
        const float d = static_cast<float>(point.y - m_lastPoint.y) / DragScalar(modifiers);
        float candidate;
        if (m_inIntegerHalf)
        {
            // Moving up makes d negative and raises the value, and the fraction is carried over.
            // At a scalar of 200, 2 pixels up from 120.50 give 122.8, floored to 122, so 122.50.
            m_normalisedTempo = std::fmax(0.0f, std::fmin(1.0f, m_normalisedTempo - d));
            candidate = std::floor(m_normalisedTempo * (m_max - m_min) + m_min) + (m_tempo - std::floor(m_tempo));
        }
        else
        {
            // The factor 0.99 ends the drag at .99, so the hundredths do not carry into the
            // integer part.
            m_hundredthsDrag = std::fmax(0.0f, std::fmin(1.0f, m_hundredthsDrag - d));
            candidate = std::floor(m_tempo) + m_hundredthsDrag * 0.99f;
        }
        // Each step is measured from the last point, not from the press, so a change of scalar in
        // mid-drag affects only later movement.
        m_lastPoint = point;
        ApplyTempo(candidate);
        NotifyListeners(CtrlEvent::eValueChanged, point, modifiers);
        Invalidate();
    }
    Ctrl::OnMouseMove(point, modifiers);
    return true;
}

bool CtrlTempoBox::OnMouseLButtonUp(const TPoint<int>& point, int modifiers)
{
    m_pressed = false;
    ClearModalCtrl();
    // The release after a double click arrives with the entry open, and a report then would come
    // while the tempo is still being typed.
    if (!m_textBox->IsVisible()) NotifyListeners(CtrlEvent::eValueChanged, point, modifiers);
    Ctrl::OnMouseLButtonUp(point, modifiers);
    return true;
}

bool CtrlTempoBox::OnMouseLButtonDblClick(const TPoint<int>& point, int modifiers)
{
    if ((modifiers & CtrlEvent::kOption) != 0 || m_tapping)
    {
        // Fast taps arrive as double clicks: each still counts.
        OnMouseLButtonDown(point, modifiers);
    }
    else
    {
        EndTapSeries();
        m_pressed = false;
        m_textBox->Init(0, TRect<int>(0, 0, Width(), Height()), this, this);
        m_textBox->SetVisible(true);
        // Has to be set before StartEdit, which hands this text to the edit box.
        m_textBox->SetValue(TwoDecimals(m_tempo));
        m_textBox->StartEdit();
    }
    Ctrl::OnMouseLButtonDblClick(point, modifiers);
    return true;
}

void CtrlTempoBox::HandleControlEvent(const CtrlEvent& event)
{
    if (!event.GetSender()) return;
    if (event.GetEventID() == CtrlEvent::eValueChanged)
    {
        // The text box stores the typed text before it notifies, so StringValue is already the new
        // one. Text without a leading number reads as 0 and ends at 20; 300 ends at 250.
        float typed = static_cast<float>(std::atof(m_textBox->StringValue().StdString().c_str()));
        typed = std::fmax(std::fmin(typed, m_max), 0.0f);
        ApplyTempo(std::fmax(std::fmin(typed, m_max), m_min));
        NotifyListeners(CtrlEvent::eValueChanged, event.GetPoint(), event.GetModifiers());
        m_textBox->SetVisible(false);
        Invalidate();
    }
    else if (event.GetEventID() == CtrlEvent::eFocusLost)
    {
        m_textBox->SetVisible(false);
        Invalidate();
    }
}

void CtrlTempoBox::Draw(GraphicsContext& context)
{
    DrawBackground(context);
    DrawText(context);
}

void CtrlTempoBox::DrawLayer(GraphicsContext& context, int layer)
{
    if (layer == 0)
        DrawBackground(context);
    else
        DrawText(context);
}

// The text box's background, drawn for this control's bounds and style.
void CtrlTempoBox::DrawBackground(GraphicsContext& context)
{
    DrawDefaultFill(context, CtrlStyle::colFill, CtrlStyle::colBorder, false);
    const VObjectRef<CtrlStyle> style = GetStyle();
    if (!style || !style->GetBoolAttribute(CtrlStyle::optDrawShadow)) return;
    CtrlTextBox::DrawInnerShadow(*this, context);
}

void CtrlTempoBox::DrawText(GraphicsContext& context)
{
    const SColour colour = CtrlStyle::GetColour(this, CtrlStyle::colText, SColour(VColour::StandardControlText()));
    const auto font = CtrlStyle::GetFont(this, CtrlStyle::font);
    const auto v = static_cast<GraphicsContext::eStringVerticalAlignment>(
        CtrlStyle::GetVerticalTextAlignment(this, GraphicsContext::kAlignVCenter));
    // The point is centred and the digits are aligned towards it from both sides, so it keeps its
    // place as they change. 120.0625 splits into 120 and 0.0625, drawn as 06 through the zero
    // padding.
    float integer = 0.0f;
    const float fraction = std::modf(m_tempo, &integer);
    const float w = static_cast<float>(Width()), h = static_cast<float>(Height());
    context.DrawText(GetBoundsAsGraphicsRect(true), SString("."), colour, font, GraphicsContext::kAlignHCenter, v);
    context.DrawText(GraphicsRect(0.0f, 0.0f, 0.5f * w, h), SString(std::to_string(static_cast<int>(integer)).c_str()),
                     colour, font, GraphicsContext::kAlignRight, v);
    char hundredths[16];
    std::snprintf(hundredths, sizeof hundredths, "%02d", static_cast<int>(fraction * 100.0f));
    context.DrawText(GraphicsRect(0.5f * w + 1.0f, 0.0f, 0.5f * w - 1.0f, h), SString(hundredths), colour, font,
                     GraphicsContext::kAlignLeft, v);
}

Ctrl::LayerStateInfo CtrlTempoBox::GetLayerStateInfo() const
{
    const std::string description = GetDefaultLayerStateInfoDescription().StdString();
    if (description.empty()) return {};
    const TRect<int> bounds(0, 0, Width(), Height());
    LayerStateInfo layers;
    layers.emplace_back(SString(description), bounds);
    // The tempo is part of this name, so a new value names a new text layer while the background
    // keeps its own.
    layers.emplace_back(SString(description + kCachedDrawStringTitle + TwoDecimals(m_tempo).StdString()), bounds);
    return layers;
}

} // namespace VCtrl
