/*
 * Keeps a float within a range and in step with the text shown for it. Typed text, wheel steps and
 * drags all end in SetValue(float), which clamps, stores and then calls RefreshText; that asks the
 * convertor for the text and hands it to the text box. SetValue itself is silent, so the
 * user-driven paths raise the value changed event afterwards. Dragging runs across three mouse
 * handlers: the press makes the box modal and notes the point, moves work from that point, and the
 * release ends the modal state.
 */
#include "CtrlValueBox.h"

#include "CtrlStyle.h"
#include "CtrlValueKeys.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace VCtrl {

using VFoundation::SString;
using VFoundation::VString;

// With 2 the format asks for three significant digits. Boxes start out pointing at this shared
// object, so it must outlive them.
CtrlValueBoxFloatConvertor CtrlValueBoxFloatConvertor::ms_defaultConvertor(2);
CtrlValueBoxIntConvertor CtrlValueBoxIntConvertor::ms_defaultConvertor;

namespace {

// atof reads a leading number and ignores what follows, so "12 dB" gives 12. Text without a number
// gives 0, which is then clamped: "abc" in the range 1 to 5 becomes 1.
float ReadClamped(const VString& text, float min, float max)
{
    return CtrlValueBox::Clamp(static_cast<float>(std::atof(text.StdString().c_str())), min, max);
}

} // namespace

VString CtrlValueBoxFloatConvertor::ConvertValueBoxValueToString(const CtrlValueBox*, float, float,
                                                                 float value) const
{
    // %g drops trailing zeros and the point, and switches to exponent form
    // outside -4 .. precision - 1.
    char text[64];
    // With m_digits 2, 0.5 prints as "0.5" and 1234 as "1.23e+03", so text read back can be
    // coarser than the stored value.
    std::snprintf(text, sizeof text, "%.*g", m_digits + 1, static_cast<double>(value));
    return VString(text);
}

float CtrlValueBoxFloatConvertor::ConvertValueBoxStringToValue(const CtrlValueBox*, float min, float max,
                                                               const VString& text) const
{
    return ReadClamped(text, min, max);
}

VString CtrlValueBoxIntConvertor::ConvertValueBoxValueToString(const CtrlValueBox*, float, float, float value) const
{
    // Only the text is rounded: a stored 2.7 shows "3" and stays 2.7.
    return VString(std::to_string(CtrlValueBox::NearestInt(value)).c_str());
}

float CtrlValueBoxIntConvertor::ConvertValueBoxStringToValue(const CtrlValueBox*, float min, float max,
                                                             const VString& text) const
{
    return ReadClamped(text, min, max);
}

V_IMPLEMENT_CLASS(CtrlValueBox, CtrlTextBox)

CtrlValueBox::CtrlValueBox(VClass* cls) : CtrlTextBox(cls ? cls : TheClass()) { SetShouldEditOnSingleClick(false); }

float CtrlValueBox::Clamp(float value, float min, float max)
{
    // The lower limit is tested last and wins when the limits are crossed: 5 with min 10 and max 0
    // goes to 0, then to 10.
    if (value > max) value = max;
    if (value < min) value = min;
    return value;
}

// The cast truncates towards zero, so half is added away from zero first: 2.4 becomes 2.9 and
// gives 2, -2.5 becomes -3.
int CtrlValueBox::NearestInt(float value) { return static_cast<int>(value + (value < 0.0f ? -0.5f : 0.5f)); }

void CtrlValueBox::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    CtrlTextBox::Serialize(node, mode);
    bool dragged = m_canBeDragged;
    node.SerializeAttribute(SString("optCanBeDragged"), dragged, mode, true);
    m_canBeDragged = dragged;
    // The table holds references to the members, so the restoring branch below writes straight
    // into them. A missing key puts the fallback in place, and a limit set earlier does not
    // survive a restore.
    const struct
    {
        const char* key;
        float& value;
        float fallback;
    } numbers[] = {{"realMinValue", m_min, 0.0f}, {"realMaxValue", m_max, 1.0f}, {"realIncDecRange", m_step, 0.1f}};
    for (const auto& n : numbers)
    {
        const SString key(n.key);
        if (VFoundation::IsStoring(mode))
            node.SetAttribute(key, n.value, n.fallback, 3);
        else
            n.value = node.HasAttributeNamed(key) ? node.GetAttribute<float>(key) : n.fallback;
    }
}

bool CtrlValueBox::Init(int id, const TRect<int>& rect, Ctrl* parent, ICtrlListener* listener)
{
    const bool done = CtrlTextBox::Init(id, rect, parent, listener);
    // Shows the initial number even if nobody calls SetValue; the base's result is returned
    // unchanged either way.
    RefreshText();
    return done;
}

void CtrlValueBox::RefreshText()
{
    if (!m_convertor) return;
    const VString text = m_convertor->ConvertValueBoxValueToString(this, m_min, m_max, m_value);
    // The qualified call matters. This class's own SetValue(VString) would parse the text and come
    // back here before the text box had received it, without end.
    if (text.StdString() != StringValue().StdString()) CtrlTextBox::SetValue(text);
}

int CtrlValueBox::IntValue() const { return NearestInt(m_value); }

void CtrlValueBox::SetValue(float value)
{
    m_value = Clamp(value, m_min, m_max);
    RefreshText();
}

void CtrlValueBox::SetValue(const VString& text)
{
    // The result passes through SetValue(float), so a convertor that does not clamp still cannot
    // push the value out of range.
    SetValue(m_convertor ? m_convertor->ConvertValueBoxStringToValue(this, m_min, m_max, text)
                         : ReadClamped(text, m_min, m_max));
}

float CtrlValueBox::FloatValue01() const
{
    // Written as a negation so that equal limits and NaN also return here, before the division.
    if (!(m_max > m_min)) return 0.0f;
    return (m_value - m_min) / (m_max - m_min);
}

void CtrlValueBox::Increment()
{
    // Near the end the step is cut short: 0.95 plus 0.1 with a max of 1 gives 1.
    SetValue(m_value + m_step);
    NotifyListeners(CtrlEvent::eValueChanged);
}

void CtrlValueBox::Decrement()
{
    SetValue(m_value - m_step);
    NotifyListeners(CtrlEvent::eValueChanged);
}

void CtrlValueBox::SetMinMax(float min, float max, float step)
{
    m_min = min;
    m_max = max;
    m_step = step;
    // The convertor is given the limits too, so the text may change although the value did not.
    RefreshText();
}

// The number of pixels that covers the whole range; a larger result means a slower drag.
float CtrlValueBox::DragScalar(int modifiers) const
{
    const bool fine = ValueKeys::IsFine(modifiers);
    const VObjectRef<CtrlStyle> style = GetStyle();
    if (!style) return fine ? 200.0f : 20.0f;
    return style->GetFloatAttribute(fine ? CtrlStyle::realMicroValueScaler : CtrlStyle::realMacroValueScalar);
}

bool CtrlValueBox::OnMouseLButtonDown(const TPoint<int>& point, int modifiers)
{
    if (!IsEnabled())
    {
        CtrlTextBox::OnMouseLButtonDown(point, modifiers);
        return true;
    }
    // Editing takes precedence over dragging. The constructor turns single-click editing off, so
    // by default a press starts a drag.
    if (IsEditable() && ShouldEditOnSingleClick())
    {
        StartEdit();
        return true;
    }
    if (m_canBeDragged)
    {
        // OnMouseMove takes the modal state as the sign of a running drag and measures from
        // m_lastPoint, so both are set here.
        BecomeModal();
        m_lastPoint = point;
        Invalidate();
    }
    Ctrl::OnMouseLButtonDown(point, modifiers);
    return true;
}

bool CtrlValueBox::OnMouseLButtonUp(const TPoint<int>& point, int modifiers)
{
    if (IsEnabled())
    {
        ResignModal();
        Invalidate();
    }
    Ctrl::OnMouseLButtonUp(point, modifiers);
    return true;
}

bool CtrlValueBox::OnMouseMove(const TPoint<int>& point, int modifiers)
{
    if (!IsEnabled())
    {
        Ctrl::OnMouseMove(point, modifiers);
        return false;
    }
    if (IsToolTipEnabled()) UpdateToolTip(nullptr);
    // A range with max not above min has no length to drag along.
    if (IsModal() && m_canBeDragged && m_max > m_min)
    {
        const float dy = static_cast<float>(point.y - m_lastPoint.y);
        // Works on the 0 to 1 position, and the minus makes an upward drag raise the value. In a
        // range of 0 to 10 at 5, moving up 4 pixels with a scalar of 20 gives 0.5 + 0.2 = 0.7, so
        // 7.
        SetValue((m_max - m_min) * ((m_value - m_min) / (m_max - m_min) - dy / DragScalar(modifiers)) + m_min);
        NotifyListeners(CtrlEvent::eValueChanged, point, modifiers);
        // Each move counts from the previous one. Pressing Shift midway therefore changes the
        // speed without a jump, and after overshooting a limit the value reacts as soon as the
        // pointer turns back.
        m_lastPoint = point;
        Invalidate();
    }
    Ctrl::OnMouseMove(point, modifiers);
    return true;
}

bool CtrlValueBox::OnMouseWheel(const TPoint<int>& point, float delta, int modifiers)
{
    if (!IsEnabled())
    {
        Ctrl::OnMouseWheel(point, delta, modifiers);
        return false;
    }
    if (IsToolTipEnabled()) UpdateToolTip(nullptr);
    // Turning dragging off also turns off wheel stepping; the event then gets the plain control's
    // answer.
    if (!m_canBeDragged) return Ctrl::OnMouseWheel(point, delta, modifiers);
    if (delta < 0.0f)
        Decrement();
    else
        Increment();
    Ctrl::OnMouseWheel(point, delta, modifiers);
    return true;
}

} // namespace VCtrl
