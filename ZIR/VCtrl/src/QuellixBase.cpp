/*
 * Holds the value and modulation state that a control shares with its drawing and mouse code, and
 * supplies the matching cursors and style colours. The primary value and the secondary end are
 * stored as two absolute numbers, and depth is derived as their difference. StorePartValue may
 * store numbers outside 0 to 1, so the readers clamp where they need that range. Flag setters
 * redraw by themselves; the value helpers leave redrawing and notifying to their caller.
 */
#include "QuellixBase.h"

#include "Ctrl.h"
#include "CtrlValueKeys.h"
#include "VColour.h"
#include "VMouse.h"

#include <cmath>

namespace VCtrl {

const char* const QuellixBase::cursorNames[3] = {"cursorPrimary", "cursorSecondary", "cursorBoth"};
// Shared by all controls and empty until the first SetClassCursor, which gives it three slots.
std::vector<VFoundation::VObjectRef<VMouseCursor>> QuellixBase::ms_cursors;

QuellixBase::~QuellixBase() = default;

void QuellixBase::ShouldDrawSecondary(bool on)
{
    if (on == m_drawSecondary) return;
    m_drawSecondary = on;
    Redraw();
}

void QuellixBase::SetPolarState(bool polar)
{
    if (polar == m_polar) return;
    m_polar = polar;
    Redraw();
}

void QuellixBase::SetIsModulated(bool on)
{
    if (on == m_isModulated) return;
    m_isModulated = on;
    Redraw();
}

void QuellixBase::SetModulationPosition(float position)
{
    // The comparison uses the position before clamping. No redraw follows, so a caller that needs
    // the new position shown must ask for it.
    if (std::fabs(position - m_modulationPosition) < 1e-6f) return;
    m_modulationPosition = ValueKeys::Clamp01(position);
}

bool QuellixBase::GetValues(float& a, float& b, float& c) const
{
    a = ValueKeys::Clamp01(m_primaryValue);
    b = ValueKeys::Clamp01(m_secondary);
    // The mirror lies as far from the value as the secondary, on the other side: value 0.6 and
    // secondary 0.9 give 0.3. It is clamped last, so value 0.9 and secondary 0.6 give 1, not 1.2.
    c = ValueKeys::Clamp01(2.0f * m_primaryValue - m_secondary);
    return std::fabs(a - b) > 1e-6f || std::fabs(a - c) > 1e-6f || std::fabs(b - c) > 1e-6f;
}

int QuellixBase::PartForDragMode(DragMode mode)
{
    switch (mode)
    {
    case eDragPrimary: return ePartPrimary;
    case eDragSecondary: return ePartDepth;
    case eDragBoth: return ePartBoth;
    default: return 0;
    }
}

float QuellixBase::PartValue(ControlPartID part) const
{
    // Depth is signed and unclamped: value 0.7 with secondary 0.5 gives about -0.2. Any other part
    // answers with the clamped value.
    if (part == ePartDepth) return m_secondary - m_primaryValue;
    return ValueKeys::Clamp01(m_primaryValue);
}

bool QuellixBase::StorePartValue(float value, ControlPartID part)
{
    if (part == ePartBoth) return false;
    if (part == ePartDepth)
    {
        // Depth is stored as an end point: value 0.5 and depth 0.2 give secondary 0.7. Setting the
        // primary later leaves that end in place, so the depth changes with it.
        const float secondary = m_primaryValue + value;
        const bool moved = std::fabs(secondary - m_secondary) >= 1e-6f;
        m_secondary = secondary;
        return moved;
    }
    const bool moved = std::fabs(value - m_primaryValue) >= 1e-6f;
    m_primaryValue = value;
    SetModulationPosition(value);
    return moved;
}

void QuellixBase::ApplyWheel(DragMode zone, float delta, int modifiers)
{
    const float d = delta / ((modifiers & CtrlEvent::kShift) ? 300.0f : 150.0f);
    // Both tests exclude a single zone, so eDragBoth and eDragNone move both numbers. A delta of
    // 15 adds 0.1, or 0.05 with Shift. Because each is clamped separately, 0.8 and 0.95 become 0.9
    // and 1, which shortens the depth.
    if (zone != eDragPrimary) m_secondary = ValueKeys::Clamp01(m_secondary + d);
    if (zone != eDragSecondary) m_primaryValue = ValueKeys::Clamp01(m_primaryValue + d);
}

void QuellixBase::NotifyPart(Ctrl& control, CtrlEvent::eEventID id, DragMode mode)
{
    const int part = PartForDragMode(mode);
    // Part 0 means there is nothing to report, so listeners hear nothing for eDragNone.
    if (part == 0) return;
    control.NotifyListeners(id, VFoundation::SValue(part), 0);
}

// --- Cursors --------------------------------------------------------------------

void QuellixBase::SetCursorForDragMode(DragMode mode)
{
    switch (mode)
    {
    case eDragNone:
    case eDragPrimary: SetCursor(eCursorPrimary); break;
    case eDragSecondary: SetCursor(eCursorSecondary); break;
    // Without a drawn secondary, dragging both looks like dragging the value, so the primary
    // cursor is shown.
    case eDragBoth: SetCursor(m_drawSecondary ? eCursorBoth : eCursorPrimary); break;
    default: break;
    }
}

void QuellixBase::SetCursor(ModCursor index)
{
    if (index < 0 || index > 2) return;
    VMouseCursor* cursor = nullptr;
    // The choice falls on a whole set, not on a slot: once the control has one cursor of its own,
    // its empty slots no longer fall back to the class cursors.
    if (!m_cursors.empty())
        cursor = m_cursors[static_cast<size_t>(index)].get();
    else if (!ms_cursors.empty())
        cursor = ms_cursors[static_cast<size_t>(index)].get();
    if (cursor) VMouse::SetCursor(cursor);
}

void QuellixBase::SetCursor(const VFoundation::VObjectRef<VMouseCursor>& cursor, ModCursor index)
{
    if (index < 0 || index > 2) return;
    // All three slots are made at once, so the lookup can index any of them whenever the vector is
    // not empty.
    if (m_cursors.empty()) m_cursors.resize(3);
    m_cursors[static_cast<size_t>(index)] = cursor;
}

void QuellixBase::SetClassCursor(const VFoundation::VObjectRef<VMouseCursor>& cursor, ModCursor index)
{
    if (index < 0 || index > 2) return;
    if (ms_cursors.empty()) ms_cursors.resize(3);
    ms_cursors[static_cast<size_t>(index)] = cursor;
}

void QuellixBase::SerializeCursors(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    for (size_t i = 0; i < 3; ++i)
    {
        const VFoundation::SString key(cursorNames[i]);
        if (VFoundation::IsStoring(mode))
        {
            // Just the control's own cursors are stored; a slot that relies on the class cursor is
            // written as an empty name, which loading skips.
            const VMouseCursor* cursor = m_cursors.empty() ? nullptr : m_cursors[i].get();
            const VFoundation::SString name = cursor ? VMouseCursor::GetMouseCursorName(cursor) : VFoundation::SString();
            node.SetAttribute(key, name, "");
            continue;
        }
        const VFoundation::SString& name = node.GetAttributeAsString(key);
        if (name.IsEmpty()) continue;
        // A name the pool does not hold leaves the slot as it was.
        if (VMouseCursor* cursor = VMouseCursor::GetMouseCursor(name))
            SetCursor(VFoundation::VObjectRef<VMouseCursor>(cursor), static_cast<ModCursor>(i));
    }
}

// --- Style ----------------------------------------------------------------------

V_IMPLEMENT_CLASS(CtrlQuellixStyle, CtrlStyle)

CtrlQuellixStyle::CtrlQuellixStyle(VFoundation::VClass* cls) : CtrlStyle(cls ? cls : TheClass()) {}

const char* CtrlQuellixStyle::GetAttributeInformation(unsigned index, Type* type,
                                                      CtrlStyleAttribute* defaultValue) const
{
    // The order must match the Attributes enumeration, because the index less kNumBaseAttributes
    // picks the key.
    static const char* const keys[] = {"colHandleBorder", "colHandleFill", "colModTrackFill",
                                       "colDepth", "colModulationPos", "colModulationIndication"};
    if (index < kNumBaseAttributes || index >= kEnd) return CtrlStyle::GetAttributeInformation(index, type, defaultValue);
    if (type) *type = CtrlStyleAttribute::kColour;
    if (defaultValue)
    {
        // The highlight colour stands for the three attributes not named below: colDepth,
        // colModulationPos and colModulationIndication.
        const VColour* colour = &VColour::StandardControlHighlight();
        if (index == colHandleBorder) colour = &VColour::White();
        if (index == colHandleFill) colour = &VColour::Black();
        if (index == colModTrackFill) colour = &VColour::Grey();
        defaultValue->SetAttribute(static_cast<const SColour&>(*colour));
    }
    return keys[index - kNumBaseAttributes];
}

void CtrlQuellixStyle::GetAttributeRange(unsigned& first, unsigned& end) const
{
    first = kNumBaseAttributes;
    end = kEnd;
}

} // namespace VCtrl
