#include "CtrlSplitFader.h"

#include "CtrlValueKeys.h"
#include "GraphicsContext.h"
#include "GraphicsContextPath.h"
#include "VColour.h"

#include <algorithm>
#include <cstdlib>

namespace VCtrl {

using namespace ValueKeys;

namespace {

bool Contains(const TRect<int>& r, const TPoint<int>& p)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

} // namespace

V_IMPLEMENT_CLASS(CtrlSplitFader, Ctrl)

CtrlSplitFader::CtrlSplitFader(VClass* cls) : Ctrl(VObjectRef<CtrlStyle>(), cls ? cls : TheClass()) {}

VObjectRef<CtrlStyle> CtrlSplitFader::GetClassStyle()
{
    auto s = VFoundation::MakeRef<CtrlStyle>();
    s->SetAttribute(CtrlStyle::optDrawBorder, false);
    return s;
}

void CtrlSplitFader::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    VObject::Serialize(node, mode);
    ValueKeys::Serialize(node, "intClickZone", m_clickZone, mode, 8);
    ValueKeys::Serialize(node, "optValIndependent", m_valuesIndependent, mode, false);
    if (!VFoundation::IsStoring(mode)) ComputeZones();
}

void CtrlSplitFader::SetRect(int x, int y, int width, int height)
{
    Ctrl::SetRect(x, y, width, height);
    ComputeZones();
}

void CtrlSplitFader::ComputeZones()
{
    const int w = Width();
    const int h = Height();
    const int z = m_clickZone;
    if (IsHorizontal())
    {
        m_firstZone = TRect<int>(0, 0, w, z);
        m_secondZone = TRect<int>(0, h - z, w, z);
    }
    else
    {
        m_firstZone = TRect<int>(0, 0, z, h);
        m_secondZone = TRect<int>(w - z, 0, z, h);
    }
    ComputeRects();
}

void CtrlSplitFader::ComputeRects()
{
    const int w = Width();
    const int h = Height();
    const int z = m_clickZone;
    const float a = Clamp01(m_firstValue);
    const float b = Clamp01(m_secondValue);
    if (IsHorizontal())
    {
        const float travel = static_cast<float>(w - z);
        m_firstHandle = TRect<int>(Round(a * travel), 0, z, z);
        m_secondHandle = TRect<int>(Round(b * travel), h - z, z, z);
        const int ca = m_firstHandle.x + z / 2;
        const int cb = m_secondHandle.x + z / 2;
        m_band = TRect<int>(std::min(ca, cb), z, std::abs(cb - ca), h - 2 * z);
    }
    else
    {
        const float travel = static_cast<float>(h - z);
        m_firstHandle = TRect<int>(0, (h - z) - Round(a * travel), z, z);
        m_secondHandle = TRect<int>(w - z, (h - z) - Round(b * travel), z, z);
        const int ca = m_firstHandle.y + z / 2;
        const int cb = m_secondHandle.y + z / 2;
        m_band = TRect<int>(z, std::min(ca, cb), w - 2 * z, std::abs(cb - ca));
    }
    Invalidate();
}

CtrlSplitFader::Part CtrlSplitFader::HitTest(const TPoint<int>& point) const
{
    if (Contains(m_firstHandle, point)) return eFirstHandle;
    if (Contains(m_secondHandle, point)) return eSecondHandle;
    if (Contains(m_band, point)) return eBand;
    return eNone;
}

// --- Input ----------------------------------------------------------------------

bool CtrlSplitFader::OnMouseLButtonDown(const TPoint<int>& point, int modifiers)
{
    m_dragPart = eNone;
    m_lastPoint = point;
    const Part hit = HitTest(point);
    if (hit == eFirstHandle || hit == eSecondHandle)
    {
        const TRect<int>& cell = hit == eFirstHandle ? m_firstHandle : m_secondHandle;
        m_dragPart = hit;
        m_grabOffset = TPoint<int>{point.x - cell.x, point.y - cell.y};
    }
    else if (hit == eBand)
    {
        m_dragPart = eBand;
    }
    Invalidate();
    BecomeModal();
    Ctrl::OnMouseLButtonDown(point, modifiers);
    return true;
}

bool CtrlSplitFader::OnMouseMove(const TPoint<int>& point, int modifiers)
{
    if (m_dragPart == eNone)
    {
        m_hoverPart = HitTest(point);
        Invalidate();
        return true;
    }
    const bool horizontal = IsHorizontal();
    const int travel = horizontal ? Width() - m_clickZone : Height() - m_clickZone;
    // No travel (a fader no longer than its click zone): the values stay.
    if (travel > 0)
    {
        const float span = static_cast<float>(travel);
        if (m_dragPart == eBand)
        {
            float d = horizontal ? static_cast<float>(point.x - m_lastPoint.x) / span
                                 : -static_cast<float>(point.y - m_lastPoint.y) / span;
            // The band stops at either end with its width kept: both values
            // stay inside 0..1, so the owner never reads a range past them.
            const float low = std::min(m_firstValue, m_secondValue);
            const float high = std::max(m_firstValue, m_secondValue);
            d = std::clamp(d, std::min(0.0f, -low), std::max(0.0f, 1.0f - high));
            m_firstValue += d;
            m_secondValue += d;
            m_lastPoint = point;
        }
        else
        {
            float& value = m_dragPart == eFirstHandle ? m_firstValue : m_secondValue;
            if (horizontal)
            {
                const int x = std::clamp(point.x - m_grabOffset.x, 0, travel);
                value = Clamp01(static_cast<float>(x) / span);
            }
            else
            {
                const int y = std::clamp(point.y - m_grabOffset.y, 0, travel);
                value = 1.0f - Clamp01(static_cast<float>(y) / span);
            }
        }
    }
    ComputeRects();
    NotifyListeners(CtrlEvent::eValueChanged);
    Ctrl::OnMouseMove(point, modifiers);
    return true;
}

bool CtrlSplitFader::OnMouseLButtonUp(const TPoint<int>& point, int modifiers)
{
    ClearModalCtrl();
    m_dragPart = eNone;
    m_hoverPart = HitTest(point);
    Invalidate();
    Ctrl::OnMouseLButtonUp(point, modifiers);
    NotifyListeners(CtrlEvent::eValueChanged);
    return true;
}

bool CtrlSplitFader::OnMouseExited()
{
    m_hoverPart = eNone;
    Invalidate();
    return true;
}

// --- Drawing --------------------------------------------------------------------

void CtrlSplitFader::Draw(GraphicsContext& context)
{
    DrawDefaultFill(context, CtrlStyle::colFill, CtrlStyle::colBorder, true);
    const int w = Width();
    const int h = Height();
    const int z = m_clickZone;
    const bool horizontal = IsHorizontal();
    const SColour bar = CtrlStyle::GetColour(this, CtrlStyle::colBorder, VColour::StandardControlBorder());
    const SColour band = CtrlStyle::GetColour(this, CtrlStyle::colAltFill, VColour::StandardControlHighlight());
    const auto rect = [](int x, int y, int width, int height) {
        return GraphicsRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                            static_cast<float>(height));
    };
    if (horizontal)
        context.DrawRectSolid(rect(0, m_band.y, w, m_band.height), bar);
    else
        context.DrawRectSolid(rect(m_band.x, 0, m_band.width, h), bar);
    SColour bandColour = band;
    if (m_hoverPart != eBand) bandColour.fSetAlpha(0.7f);
    context.DrawRectSolid(rect(m_band.x, m_band.y, m_band.width, m_band.height), bandColour);

    const auto triangle = [&](const TRect<int>& cell, bool first, Part part) {
        const int x = cell.x;
        const int y = cell.y;
        TPoint<int> p[3];
        if (horizontal && first)
            p[0] = {x, y}, p[1] = {x + z, y}, p[2] = {x + z / 2, y + z};
        else if (horizontal)
            p[0] = {x, y + z}, p[1] = {x + z, y + z}, p[2] = {x + z / 2, y};
        else if (first)
            p[0] = {x, y}, p[1] = {x + z, y + z / 2}, p[2] = {x, y + z};
        else
            p[0] = {x + z, y}, p[1] = {x, y + z / 2}, p[2] = {x + z, y + z};
        GraphicsContext::PathHandle handle = context.CreateGraphicsPath();
        if (auto path = handle.lock())
        {
            path->OpenSubpath(p[0]);
            path->AddLine(p[1]);
            path->AddLine(p[2]);
            path->Close();
        }
        context.DrawPathSolid(handle, m_hoverPart == part ? band : SColour(VColour::StandardControlBorder()));
    };
    triangle(m_firstHandle, true, eFirstHandle);
    triangle(m_secondHandle, false, eSecondHandle);
    Ctrl::Draw(context);
}

} // namespace VCtrl
