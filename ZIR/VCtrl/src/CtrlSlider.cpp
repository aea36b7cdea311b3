#include "CtrlSlider.h"

#include "CtrlValueKeys.h"
#include "GraphicsContext.h"
#include "VColour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace VCtrl {

using namespace ValueKeys;

V_IMPLEMENT_CLASS(CtrlSlider, Ctrl)

CtrlSlider::CtrlSlider(VClass* cls) : Ctrl(VObjectRef<CtrlStyle>(), cls ? cls : TheClass()) {}

VObjectRef<CtrlStyle> CtrlSlider::GetClassStyle()
{
    auto s = VFoundation::MakeRef<CtrlStyle>();
    s->SetAttribute(CtrlStyle::optDrawBorder, false);
    s->SetAttribute(CtrlStyle::colAltFill, static_cast<const SColour&>(VColour::StandardControlBackgroundDark()));
    return s;
}

void CtrlSlider::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    VObject::Serialize(node, mode);
    ValueKeys::Serialize(node, "realSliderPortion", m_sliderPortion, mode, 1.0f);
    // A skin without the key gets 0, not the 0.3 of a slider made in code.
    ValueKeys::Serialize(node, "realTrackInset", m_trackInset, mode, 0.0f);
    ValueKeys::Serialize(node, "realWheelDelta", m_wheelDelta, mode, 0.05f);
    if (!VFoundation::IsStoring(mode)) CalcKnobRect();
}

void CtrlSlider::SetRect(int x, int y, int width, int height)
{
    Ctrl::SetRect(x, y, width, height);
    CalcKnobRect();
    ClearCachedImages();
}

void CtrlSlider::SetValue(float value)
{
    if (value == m_value) return;
    m_value = value;
    CalcKnobRect();
    Invalidate();
}

void CtrlSlider::CalcKnobRect()
{
    const float w = static_cast<float>(Width());
    const float h = static_cast<float>(Height());
    if (IsVertical())
    {
        const float length = w * m_sliderPortion;
        m_handleRect = TRect<int>(0, static_cast<int>((1.0f - m_value) * (h - length)), Width(),
                                  static_cast<int>(length));
    }
    else
    {
        const float length = h * m_sliderPortion;
        m_handleRect = TRect<int>(static_cast<int>((w - length) * m_value), 0, static_cast<int>(length), Height());
    }
}

void CtrlSlider::SetValueForMousePoint(const TPoint<int>& point)
{
    if (IsVertical())
        m_value = Height() > 0 ? 1.0f - Clamp01(static_cast<float>(point.y) / static_cast<float>(Height())) : 0.0f;
    else
        m_value = Width() > 0 ? Clamp01(static_cast<float>(point.x) / static_cast<float>(Width())) : 0.0f;
    CalcKnobRect();
    Invalidate();
    NotifyListeners(CtrlEvent::eValueChanged, point, 0);
}

// --- Input ----------------------------------------------------------------------

bool CtrlSlider::OnMouseLButtonDown(const TPoint<int>& point, int modifiers)
{
    if (m_handleRect.width == 0 && m_handleRect.height == 0) CalcKnobRect();
    BecomeModal();
    m_pressPoint = point;
    m_startValue = m_value;
    m_startModifiers = modifiers;
    const TRect<int>& k = m_handleRect;
    const bool inHandle = point.x >= k.x && point.x < k.x + k.width && point.y >= k.y && point.y < k.y + k.height;
    if (!inHandle)
    {
        SetValueForMousePoint(point);
        m_startValue = m_value;
    }
    Invalidate();
    Ctrl::OnMouseLButtonDown(point, modifiers);
    return true;
}

bool CtrlSlider::OnMouseMove(const TPoint<int>& point, int modifiers)
{
    if (!IsEnabled()) return Ctrl::OnMouseMove(point, modifiers);
    if (!IsModal()) return true;
    if (modifiers != m_startModifiers)
    {
        // Re-anchored here: a modifier pressed mid-drag changes the rate only.
        m_pressPoint = point;
        m_startValue = m_value;
        m_startModifiers = modifiers;
    }
    const bool vertical = IsVertical();
    const float delta = static_cast<float>(vertical ? point.y - m_pressPoint.y : point.x - m_pressPoint.x);
    const float divisor = SliderDragDivisor(*this, modifiers);
    const int range = vertical ? Height() - m_handleRect.height : Width() - m_handleRect.width;
    // No travel (the handle as long as the control): nothing to drag over.
    if (range != 0)
    {
        const float step = delta / divisor / static_cast<float>(range);
        m_value = Clamp01(vertical ? m_startValue - step : m_startValue + step);
    }
    CalcKnobRect();
    NotifyListeners(CtrlEvent::eValueChanged, point, modifiers);
    Invalidate();
    Ctrl::OnMouseMove(point, modifiers);
    return true;
}

bool CtrlSlider::OnMouseLButtonUp(const TPoint<int>& point, int modifiers)
{
    ResignModal();
    Invalidate();
    Ctrl::OnMouseLButtonUp(point, modifiers);
    return true;
}

bool CtrlSlider::OnMouseWheel(const TPoint<int>& point, float delta, int modifiers)
{
    if (!m_wheelEnabled) return false;
    m_value = Clamp01(m_value + m_wheelDelta * delta);
    CalcKnobRect();
    NotifyListeners(CtrlEvent::eValueChanged, point, modifiers);
    Invalidate();
    Ctrl::OnMouseWheel(point, delta, modifiers);
    return true;
}

// --- Drawing --------------------------------------------------------------------

void CtrlSlider::Draw(GraphicsContext& context)
{
    DrawBackground(context);
    DrawHandle(context);
}

void CtrlSlider::DrawLayer(GraphicsContext& context, int layer)
{
    if (layer == 0)
        DrawBackground(context);
    else
        DrawHandle(context);
}

void CtrlSlider::DrawBackground(GraphicsContext& context)
{
    if (m_handleRect.width == 0 && m_handleRect.height == 0) CalcKnobRect();
    const float radius = static_cast<float>(Round(CtrlStyle::GetRounding(this, 0.0f)));
    const SColour fill = CtrlStyle::GetColour(this, CtrlStyle::colFill, VColour::StandardControlBackground());
    const SColour highlight = CtrlStyle::GetColour(this, CtrlStyle::colFillHighlight, fill.GetDarkerCopy(0.7f));
    const int w = Width();
    const int h = Height();
    const auto part = [](int x, int y, int width, int height) {
        return GraphicsRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                            static_cast<float>(height));
    };
    if (IsVertical())
    {
        const int c = m_handleRect.y + m_handleRect.height / 2;
        const int i = Round(static_cast<float>(w) * m_trackInset);
        context.DrawRoundedRectSolid(part(i, 0, w - 2 * i, std::max(0, c)), radius, fill);
        context.DrawRoundedRectSolid(part(i, c, w - 2 * i, std::max(0, h - c)), radius, highlight);
    }
    else
    {
        const int c = m_handleRect.x + m_handleRect.width / 2;
        const int i = Round(static_cast<float>(h) * m_trackInset);
        const int from = std::max(0, c);
        context.DrawRoundedRectSolid(part(from, i, std::max(0, w - from), h - 2 * i), radius, fill);
        context.DrawRoundedRectSolid(part(0, i, from, h - 2 * i), radius, highlight);
    }
}

void CtrlSlider::DrawHandle(GraphicsContext& context)
{
    const TRect<int>& k = m_handleRect;
    const float cross = static_cast<float>(IsVertical() ? Width() : Height());
    const float inset = std::ceil(cross * 0.125f);
    const GraphicsRect handle(static_cast<float>(k.x), static_cast<float>(k.y), static_cast<float>(k.width),
                              static_cast<float>(k.height));
    context.DrawEllipseSolid(handle, CtrlStyle::GetColour(this, CtrlStyle::colAltBorder, VColour::White()));
    context.DrawEllipseSolid(GraphicsRect(handle.x + inset, handle.y + inset, handle.width - 2.0f * inset,
                                          handle.height - 2.0f * inset),
                             CtrlStyle::GetColour(this, CtrlStyle::colAltFill, VColour::Black()));
}

// --- Layer state ----------------------------------------------------------------

Ctrl::LayerStateInfo CtrlSlider::GetLayerStateInfo() const
{
    const std::string description = GetDefaultLayerStateInfoDescription().StdString();
    if (description.empty()) return {};
    char value[32];
    std::snprintf(value, sizeof value, "%0.3f", static_cast<double>(m_value));
    LayerStateInfo layers;
    layers.emplace_back(VFoundation::SString(description + value), TRect<int>(0, 0, Width(), Height()));
    layers.emplace_back(VFoundation::SString(description + "handle"), m_handleRect);
    return layers;
}

} // namespace VCtrl
